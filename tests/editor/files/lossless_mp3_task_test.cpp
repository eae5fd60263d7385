/*
 * Makes a real MP3 with command-line encoders, runs the lossless save task on a cut from its
 * decoded audio, and has ffmpeg and ffprobe judge the output file.
 */
#include "editor/files/lossless_mp3_task.h"

#include "audio/storage/lossless_mp3.h"
#include "audio/storage/storage_fixture.h"
#include "tests/editor/files/commands_test_helper.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using cmdtest::Shell;

class LosslessMP3Task : public StorageFixture
{
};

TEST_F(LosslessMP3Task, SavesACopyOfTheSoundAndReportsItsResult)
{
    const std::string wav = root_ + "/a.wav", mp3 = root_ + "/a.mp3", out = root_ + "/out.mp3";
    const uint16_t id = AllocateCacheFileId();
    Shell("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 1 sine 440 && lame --quiet -b 160 '" + wav + "' '" + mp3 +
          "' && ffmpeg -nostdin -v error -i '" + mp3 + "' -f f32le -c:a pcm_f32le '" + PathOf(id, ".aud") + "'");
    // One second of stereo floats is 44100 * 8 = 352800 bytes; the decoder may fall short by up to
    // 1024 frames of 8 bytes.
    ASSERT_GT(SizeOf(PathOf(id, ".aud")), 44100 * 8 - 8192);
    WriteBytes(PathOf(id, ".grf"), {});
    WriteFormat(id, 44100, 2);
    CopyLosslessSideFile(id, mp3.c_str());

    LCutListAudio sound;
    sound.SetFormat(44100, 2);
    LCutListSegment s;
    s.id = id;
    // An MP3 frame holds 1152 samples here, so the cut starts 100 samples inside a frame, not on a
    // boundary.
    s.offset = 1152 * 3 + 100;
    s.length = 1152 * 20;
    sound.AppendSegment(s);
    KRLosslessMP3SaveTask task(nullptr, sound, out.c_str());
    EXPECT_STREQ(task.title, "Saving losslessly to MP3");
    sound.Clear(); // the task has its own copy
    task.Run();
    EXPECT_EQ(task.result, 0);
    EXPECT_EQ(Shell("ffmpeg -nostdin -v error -i '" + out + "' -f null - 2>&1"), "");
    EXPECT_EQ(Shell("ffprobe -v error -show_entries stream=codec_name -of default=nw=1:nk=1 '" + out + "'"), "mp3\n");

    // The sound was cleared above, so this task has nothing to save and reports 2.
    KRLosslessMP3SaveTask empty(nullptr, sound, out.c_str());
    empty.Run();
    EXPECT_EQ(empty.result, 2);
}

} // namespace
