// Whole seconds of sound files made by sox: n / r truncated, 0 for files
// that do not open.

#include "audio/io/open/file_duration.h"

#include "audio/io/mp4/media_file_audio.h"
#include "audio/io/open/open_sound_file.h"
#include "audio/io/reference_tools_helper.h"
#include "audio/io/wave_test_helper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(FileDuration, WholeSecondsTruncated)
{
    IoTestFolder dir;
    struct Case
    {
        const char* rate;
        const char* channels;
        const char* length; // sox's length: seconds, or samples with "s"
        uint32_t seconds;
    } cases[] = {
        {"8000", "1", "2.9", 2},
        {"44100", "2", "3", 3},
        {"8000", "1", "7999s", 0},
        {"22050", "1", "61.5", 61},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string path = dir.File("tone" + std::to_string(n++) + ".wav");
        std::string command = std::string("sox -n -r ") + c.rate + " -c " + c.channels + " -b 16 '" + path +
                              "' synth " + c.length + " sine 440 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        uint32_t seconds = 12345;
        GetFileDurationSeconds(nullptr, &seconds, path.c_str());
        EXPECT_EQ(seconds, c.seconds) << c.rate << " " << c.length;
    }
}

// Files the codec component reads come as their decoding stream, whose
// length is known once it is read to the end: a short file is not taken for
// the blocks a stream keeps ahead of its position while it decodes.
TEST(FileDuration, DecodingStreamsAreReadToTheirEnd)
{
    IoTestFolder dir;
    const LOpenStages saved = GetOpenStages();
    LOpenStages stages = saved;
    stages.video = OpenMediaFileAudio;
    SetOpenStages(stages);
    const struct
    {
        const char* name;
        const char* seconds; // the source's length
        uint32_t whole;
    } cases[] = {{"short.m4a", "0.9", 0}, {"tone.m4a", "3.5", 3}, {"tone.oga", "2.5", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        ASSERT_TRUE(RunReferenceTool(
            {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
             std::string("sine=f=440:r=22050:d=") + c.seconds, "-c:a",
             std::string(c.name).find(".oga") != std::string::npos ? "libvorbis" : "aac", path}));
        uint32_t seconds = 12345;
        GetFileDurationSeconds(nullptr, &seconds, path.c_str());
        EXPECT_EQ(seconds, c.whole);
    }
    SetOpenStages(saved);
}

TEST(FileDuration, FilesThatDoNotOpenLastNothing)
{
    IoTestFolder dir;
    const std::string paths[] = {dir.File("missing.wav"), dir.Write("notes.wav", "not a sound at all"), ""};
    for (const std::string& path : paths) {
        uint32_t seconds = 12345;
        GetFileDurationSeconds(nullptr, &seconds, path.c_str());
        EXPECT_EQ(seconds, 0u) << path;
    }
}

} // namespace
