// The repeat limit with the figures of its two bounds, and the insert task
// over sox-made sounds in real caches: both lists end in the larger rate and
// channel count, and the audio goes where the kind says.

#include "editor/commands/edits/insert_repeat_trim_edit.h"

#include "audio/storage/cache_ids.h"
#include "core/threads/task_context.h"
#include "tests/editor/commands/sox_sound_fixture.h"
#include "tests/toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

// The top of the LSoundTime range, used to place a selection end so close to it that the range,
// not the disk, sets the answer.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

TEST(RepeatLoopLimit, SmallerOfTheLengthAndTheDiskBound)
{
    struct Case
    {
        const char* what;
        LSoundTime end, n;
        uint32_t channels;
        uint64_t freeBytes;
        int64_t want;
    };
    // 4 bytes a sample, 2 channels and 44100 frames make 352800 bytes, the size of one copy in the
    // stereo cases.
    const uint64_t second = 4ull * 2 * 44100; // one stereo second as floats
    // The loop itself takes one copy of the room: 11 / 1 - 1 = 10, exactly one copy gives 0, and a
    // byte less gives 0 - 1 = -1, so callers can get a negative limit. In the range case 441000
    // frames are left and 441000 / (44100 * 2) = 5, so channels count there as well. A loop of
    // length 0 gives 0.
    const Case cases[] = {
        {"no loop", 44100, 0, 2, UINT64_MAX, 0},
        {"unknown free space: the length cap", 88200, 44100, 2, UINT64_MAX, 10000},
        {"room for 11 copies: 10 besides the loop", 88200, 44100, 2, second * 11, 10},
        {"room for exactly one copy: none", 88200, 44100, 2, second, 0},
        {"less than one copy", 88200, 44100, 2, second - 1, -1},
        {"five copies from the end of the range", kMax - 44100 * 2 * 5, 44100, 2, UINT64_MAX, 5},
        {"mono counts one channel", 10, 80000, 1, 4ull * 80000 * 2881, 2880},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RepeatLoopLimit(c.end, c.n, c.channels, c.freeBytes), c.want) << c.what;
}

// Both lists refer to audio in a cache folder below the fixture's own folder, so the folder is set
// before a sound is made.
class InsertSoundTaskTest : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        SetCacheFolder((folder_ + "/cache").c_str());
    }
    void TearDown() override
    {
        // The lists let go of their audio while the cache folder is still set; the folder setting
        // and then the base fixture follow, the reverse of SetUp.
        document.Clear();
        sound.Clear();
        SetCacheFolder("");
        ToolkitUiWithSettings::TearDown();
    }
    // Sign changes of the first channel in [from, to).
    static int Crossings(const LCutListAudio& list, LSoundTime from, LSoundTime to)
    {
        LSoundSource source;
        CreateCutListSource(source, list);
        // The whole list is read from frame 0, so from and to index the buffer directly as frame
        // numbers.
        std::vector<float> frames(size_t(list.GetLength()) * list.GetChannels());
        source->Read(frames.data(), list.GetLength());
        const size_t c = list.GetChannels();
        int n = 0;
        // Starting at from + 1 keeps each compared pair inside the range. Zero counts as positive,
        // so a sine changes sign twice a cycle: 440 Hz over half a second gives about 440.
        for (LSoundTime i = from + 1; i < to; ++i)
            n += (frames[size_t(i - 1) * c] < 0) != (frames[size_t(i) * c] < 0);
        return n;
    }
    LCutListAudio document, sound;
};

TEST_F(InsertSoundTaskTest, BothListsGoToTheLargerFormatAndTheSoundGoesWhereTheKindSays)
{
    struct Case
    {
        int32_t kind;
        LSoundTime position; // at 44100 Hz
        LSoundTime wantAt;   // at 48000 Hz
    };
    // The start and end cases carry positions that must be ignored. The cursor is given at the
    // document's old rate and comes back at the new one: 22050 * 48000 / 44100 = 24000.
    const Case cases[] = {
        {kInsertAtStart, 30000, 0},
        {kInsertAtCursor, 22050, 24000}, // 500 ms
        {kInsertAtEnd, 0, 96000},
    };
    // The task changes the lists it is given, so both sounds are made anew for each kind.
    for (const Case& c : cases) {
        soxsound::Make(folder_, "-r 44100 -c 1", "synth 2 sine 440 vol 0.5", &document, "doc");
        soxsound::Make(folder_, "-r 48000 -c 2", "synth 0.5 sine 660 vol 0.5", &sound, "clip");
        InsertSoundRequest request;
        request.document = &document;
        request.sound = &sound;
        request.kind = c.kind;
        request.position = c.position;
        // No valid result is -1, so a value the task failed to write shows up in the checks below.
        LSoundTime at = -1, length = -1;
        LNullTaskContext task;
        // A failure must stop here, because at is used below as an index into the samples.
        ASSERT_EQ(InsertSoundTask(&task, request, &at, &length), 0) << c.kind;
        EXPECT_EQ(document.GetRate(), 48000);
        EXPECT_EQ(document.GetChannels(), 2);
        EXPECT_EQ(at, c.wantAt) << c.kind;
        EXPECT_EQ(length, 24000) << c.kind;
        EXPECT_EQ(document.GetLength(), 96000 + 24000) << c.kind;
        // The inserted stretch is the 660 Hz clip (330 crossings a half
        // second), the rest the 440 Hz file.
        EXPECT_NEAR(Crossings(document, at, at + 24000), 660, 4) << c.kind;
        // A stretch free of the clip: after it when it went to the start, otherwise the first half
        // second, which ends at or before the clip in the other two cases.
        const LSoundTime other = at == 0 ? 24000 : 0;
        EXPECT_NEAR(Crossings(document, other, other + 24000), 440, 4) << c.kind;
    }
}

TEST_F(InsertSoundTaskTest, AHigherDocumentRateIsKept)
{
    soxsound::Make(folder_, "-r 48000 -c 2", "synth 1 sine 440 vol 0.5", &document, "doc");
    soxsound::Make(folder_, "-r 22050 -c 1", "synth 1 sine 660 vol 0.5", &sound, "clip");
    InsertSoundRequest request;
    request.document = &document;
    request.sound = &sound;
    request.kind = kInsertAtCursor;
    // The document is already at 48000 Hz, so the position comes back unchanged, while the
    // one-second clip grows from 22050 to 48000 frames.
    request.position = 12000;
    LSoundTime at = -1, length = -1;
    LNullTaskContext task;
    ASSERT_EQ(InsertSoundTask(&task, request, &at, &length), 0);
    EXPECT_EQ(document.GetRate(), 48000);
    EXPECT_EQ(at, 12000);
    EXPECT_EQ(length, 48000);
    EXPECT_EQ(document.GetLength(), 96000);
}

} // namespace
