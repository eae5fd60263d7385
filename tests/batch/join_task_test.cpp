// Batch Join: the format tallies, the settings, loading the pieces and the
// join itself over real caches of sox-made sounds and files in a temporary
// folder, and the task in its (headless) progress window.

#include "batch/join_task.h"

#include "audio/storage/cache_ids.h"
#include "audio/storage/mp3_lossless_context.h"
#include "core/settings/settings_store.h"
#include "editor/files/file_loader.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/commands/effects/operation_test_helper.h"
#include "tests/editor/commands/sox_sound_fixture.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts the cancellation tests (cancelling from the n-th on when n > 0)
// and keeps the progress and line-0 texts.
struct RecordingTask : LNullTaskContext
{
    explicit RecordingTask(int cancelFrom = 0) : cancelFrom(cancelFrom) {}
    // The count goes up before anything else is looked at, so asked is right even when cancelling
    // is off. With cancelFrom 2 the first test passes and the second and later ones cancel; with 0
    // none does.
    bool IsCancelled() override { return ++asked >= cancelFrom && cancelFrom > 0; }
    void SetProgress(double fraction) override { progress.push_back(fraction); }
    void SetStatusText(const char* text, int line) override
    {
        (line == 0 ? lines : sublines).push_back(std::to_string(line) + " " + text);
    }
    int cancelFrom;
    int asked = 0;
    std::vector<double> progress;
    std::vector<std::string> lines;    // line 0, "0 <text>"
    std::vector<std::string> sublines; // the steps' lines, "<line> <text>", in order
};

// A segment reduced to the cache it reads from and its length. Gain and offset are left out, so a
// test that cares about them checks them on the real segments.
struct Seg
{
    uint16_t id;
    LSoundTime length;
    bool operator==(const Seg&) const = default;
};

// GoogleTest finds this by its name and argument type and prints segments readably when a
// comparison fails.
void PrintTo(const Seg& s, std::ostream* os)
{
    *os << "{" << s.id << "," << s.length << "}";
}

std::vector<Seg> Shape(const LCutListAudio& sound)
{
    std::vector<Seg> out;
    for (const LCutListSegment& s : sound.GetSegments())
        out.push_back({s.id, s.length});
    return out;
}

// The name points at no real file, so a join that succeeds must have used the sound pointer. The
// item does not own the sound, which has to outlive it; a null sound stands for an open file whose
// audio is gone.
BatchJoinItem OpenItem(const LCutListAudio* sound, uint32_t kind = kJoinItemSavedFile)
{
    BatchJoinItem item;
    item.name = "/nowhere/open.wav";
    item.sound = sound;
    item.kind = kind;
    item.id = NextBatchJoinItemId();
    return item;
}

// No sound is set, so the path is the single way to the audio and loading has to go through the
// file.
BatchJoinItem FileItem(const std::string& path)
{
    BatchJoinItem item;
    item.name = path;
    item.kind = kJoinItemDiskFile;
    item.id = NextBatchJoinItemId();
    return item;
}

// Start and end are frames of the sound, with the end not included: 1000 to 2000 is 1000 frames.
BatchJoinItem RegionItem(const LCutListAudio* sound, LSoundTime start, LSoundTime end)
{
    BatchJoinItem item = OpenItem(sound, kJoinItemRegion);
    item.name = "Region 1";
    item.start = start;
    item.end = end;
    return item;
}

class BatchJoin : public SoxSoundFixture
{
protected:
    void SetUp() override
    {
        SoxSoundFixture::SetUp();
        ResetBatchJoinItemCounter();
    }

    // An open file's sound: a sine of ms milliseconds in a real cache.
    LCutListAudio* Sound(int32_t rate, int channels, int64_t ms)
    {
        // The vector owns the sounds while the items hold plain pointers to them. Keeping them
        // behind unique_ptr means that a growing vector does not move a sound already handed out.
        sounds_.push_back(std::make_unique<LCutListAudio>());
        const std::string name = "s" + std::to_string(sounds_.size());
        const std::string wav = File(name.c_str(), rate, channels, JoinMsToFrames(ms, rate));
        LSoundSource source;
        OpenWaveFile(source, wav.c_str());
        // Rendering gives the sound a cache segment of its own, which the tests recognise by its
        // id. The length is checked at once, so a wrong source fails here and not in a later sum.
        EXPECT_EQ(RenderStreamToNewCache(nullptr, source.Get(), sounds_.back().get()), 0);
        EXPECT_EQ(sounds_.back()->GetLength(), JoinMsToFrames(ms, rate));
        return sounds_.back().get();
    }

    // A WAV file on disk written by sox.
    std::string File(const char* name, int32_t rate, int channels, LSoundTime frames)
    {
        const std::string path = root_ + "/" + name + ".wav";
        const std::string r = std::to_string(rate);
        // The "s" after the count makes sox take it as samples, so the file has exactly that many
        // frames instead of a length rounded from seconds.
        const std::string command = "sox -V1 -r " + r + " -n -r " + r + " -c " + std::to_string(channels) +
                                    " -b 16 '" + path + "' synth " + std::to_string(frames) +
                                    "s sine 330 vol 0.5 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0) << command;
        return path;
    }

    // Counts the names in the cache folder that end in ".aud" and have something before it. A
    // folder that does not exist yet counts as 0. Comparing two counts shows whether a step
    // created a cache.
    int CacheFileCount() const
    {
        int count = 0;
        DIR* dir = opendir((root_ + "/soundcache").c_str());
        if (!dir)
            return 0;
        while (dirent* entry = readdir(dir)) {
            const size_t n = std::strlen(entry->d_name);
            count += n > 4 && std::strcmp(entry->d_name + n - 4, ".aud") == 0;
        }
        closedir(dir);
        return count;
    }

    std::vector<std::unique_ptr<LCutListAudio>> sounds_;
};

TEST(BatchJoinTally, TheHeaviestValueWinsAndTiesGoToTheLaterFirstAdded)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<uint32_t, int64_t>> added;
        uint32_t heaviest;
    };
    // Weights are summed per value and the largest sum wins. On a tie the value that was first
    // added later wins: with 2, 1, 2 and sums of 1000 each the answer is 1, because the second 2
    // does not move its first place. A weight of 0 still beats an empty tally, which answers 0.
    const Case cases[] = {
        {"nothing added", {}, 0},
        {"20 s against 15 s", {{44100, 10000}, {44100, 10000}, {48000, 15000}}, 44100},
        {"a tie: the later piece's rate", {{44100, 10000}, {48000, 10000}}, 48000},
        {"the same tie the other way", {{48000, 10000}, {44100, 10000}}, 44100},
        {"totals add up across the list", {{2, 500}, {1, 1000}, {2, 501}}, 2},
        {"a repeated value keeps its first place", {{2, 500}, {1, 1000}, {2, 500}}, 1},
        {"weights of nothing still name a value", {{22050, 0}}, 22050},
    };
    for (const Case& c : cases) {
        BatchJoinTally tally;
        for (const auto& [value, weight] : c.added)
            tally.Add(value, weight);
        EXPECT_EQ(tally.Heaviest(), c.heaviest) << c.what;
    }
}

TEST(BatchJoinArithmetic, MillisecondsAndFramesTruncate)
{
    struct Case
    {
        int64_t ms;
        int32_t rate;
        LSoundTime frames;
    };
    // One millisecond at 44100 Hz is 44.1 frames and becomes 44. A rate of zero or below gives 0
    // frames.
    const Case toFrames[] = {
        {300, 48000, 14400}, {1, 44100, 44}, {0, 44100, 0},    {1500, 44100, 66150},
        {2999, 8000, 23992}, {300, 0, 0},    {300, -44100, 0},
    };
    for (const Case& c : toFrames)
        EXPECT_EQ(JoinMsToFrames(c.ms, c.rate), c.frames) << c.ms << " ms at " << c.rate;
    // 44099 frames are 999.98 ms and become 999; 183 frames at 8000 Hz are 22.875 ms and become
    // 22. A rate of 0 gives 0 instead of a division by zero.
    const Case toMs[] = {
        {10000, 44100, 441000}, {999, 44100, 44099}, {0, 44100, 44},
        {15000, 48000, 720000}, {0, 0, 441000},      {22, 8000, 183},
    };
    for (const Case& c : toMs)
        EXPECT_EQ(JoinFramesToMs(c.frames, c.rate), c.ms) << c.frames << " frames at " << c.rate;
    // The plain product would not fit 64 bits, so the result stops at the largest value.
    EXPECT_EQ(JoinMsToFrames(INT64_MAX, 192000), INT64_MAX) << "saturates";
}

TEST_F(BatchJoin, SettingsReadAsStoredAndWrittenBack)
{
    struct Case
    {
        const char* value;
        bool normalize; // "Normalize" and "BatchJoinSilence" holding value
        bool automatic; // "AutoChannels" and "AutoSampleRate" holding value
    };
    // An absent and an empty value both mean the default, which is off for normalizing and silence
    // but on for the two automatic choices. "0" and "0x" turn a switch off, while "yes" turns it
    // on just like "1".
    const Case cases[] = {
        {nullptr, false, true}, {"", false, true},    {"0", false, false},
        {"1", true, true},      {"0x", false, false}, {"yes", true, true},
    };
    for (const Case& c : cases) {
        // The null case has to remove the values rather than write something, because an absent
        // key and a stored one take different paths.
        for (const char* name : {"Normalize", "AutoChannels", "AutoSampleRate"})
            c.value ? WriteSettingString(kSettingsCurrentUser, "BatchJoin", name, c.value)
                    : RemoveSettingValue(kSettingsCurrentUser, "BatchJoin", name);
        c.value ? WriteSettingString(kSettingsCurrentUser, "Settings", "BatchJoinSilence", c.value)
                : RemoveSettingValue(kSettingsCurrentUser, "Settings", "BatchJoinSilence");
        BatchJoinParameters p;
        ReadBatchJoinSettings(&p);
        ReadBatchJoinSilenceSettings(&p);
        const std::string what = c.value ? std::string("\"") + c.value + "\"" : "absent";
        EXPECT_EQ(p.normalize, c.normalize) << what;
        EXPECT_EQ(p.insertSilence, c.normalize) << what;
        EXPECT_EQ(p.autoChannels, c.automatic) << what;
        EXPECT_EQ(p.autoSampleRate, c.automatic) << what;
        // None of the number settings is stored yet, so these are the defaults, whatever the
        // switches say.
        EXPECT_EQ(p.sampleRate, 44100);
        EXPECT_EQ(p.channels, 2);
        EXPECT_EQ(p.silenceMs, 300);
    }

    // "Channels" keeps its low 8 bits.
    WriteSettingString(kSettingsCurrentUser, "BatchJoin", "Channels", "258");
    WriteSettingString(kSettingsCurrentUser, "BatchJoin", "SampleRate", "22050");
    WriteSettingString(kSettingsCurrentUser, "Settings", "BatchJoinSilenceTime", "1250");
    BatchJoinParameters p;
    ReadBatchJoinSettings(&p);
    ReadBatchJoinSilenceSettings(&p);
    // 258 is 256 + 2, so its low 8 bits are 2.
    EXPECT_EQ(p.channels, 2);
    EXPECT_EQ(p.sampleRate, 22050);
    EXPECT_EQ(p.silenceMs, 1250);

    // The numbers differ from the defaults and from what was stored just above, and the automatic
    // switches are the opposite of the "yes" left by the loop. A field that is not written back
    // would therefore show its old value.
    BatchJoinParameters written;
    written.normalize = true;
    written.autoChannels = false;
    written.autoSampleRate = false;
    written.sampleRate = 96000;
    written.channels = 6;
    written.insertSilence = true;
    written.silenceMs = 4500;
    WriteBatchJoinSettings(written);
    WriteBatchJoinSilenceSettings(written);
    BatchJoinParameters read;
    ReadBatchJoinSettings(&read);
    ReadBatchJoinSilenceSettings(&read);
    EXPECT_TRUE(read.normalize);
    EXPECT_FALSE(read.autoChannels);
    EXPECT_FALSE(read.autoSampleRate);
    EXPECT_EQ(read.sampleRate, 96000);
    EXPECT_EQ(read.channels, 6);
    EXPECT_TRUE(read.insertSilence);
    EXPECT_EQ(read.silenceMs, 4500);
}

TEST_F(BatchJoin, ItemIdsCountFromTheReset)
{
    ResetBatchJoinItemCounter();
    EXPECT_EQ(NextBatchJoinItemId(), 0u);
    EXPECT_EQ(NextBatchJoinItemId(), 1u);
    BatchJoinItem item = FileItem("/a.wav");
    // Copying an item takes no new number, so the copy keeps 2 and the counter does not move.
    BatchJoinItem copy = item;
    EXPECT_EQ(item.id, 2u);
    EXPECT_EQ(copy.id, item.id);
    ResetBatchJoinItemCounter();
    EXPECT_EQ(NextBatchJoinItemId(), 0u);
}

TEST_F(BatchJoin, AnEmptyListJoinsNothingAt44100HzMono)
{
    for (bool automatic : {true, false}) {
        BatchJoinParameters p;
        p.autoSampleRate = p.autoChannels = automatic;
        p.sampleRate = 8000;
        p.channels = 2;
        // This task would cancel at its very first test, so a status of 0 and a count of 0 show
        // that an empty list returns before asking.
        RecordingTask task(1);
        EXPECT_EQ(JoinBatchItems(&task, &p), 0);
        // The requested 8000 Hz and two channels are not used when there is nothing to join,
        // whether the choice is automatic or fixed.
        EXPECT_EQ(p.result.GetRate(), 44100);
        EXPECT_EQ(p.result.GetChannels(), 1);
        EXPECT_EQ(p.result.SegmentCount(), 0u);
        EXPECT_EQ(task.asked, 0);
    }
}

TEST_F(BatchJoin, TheFormatFollowsTheLongestMaterial)
{
    // Each piece: rate, channels, length in ms, and for a region its frames
    // [start, end) (end 0: the whole sound).
    struct Piece
    {
        int32_t rate;
        int channels;
        int64_t ms;
        LSoundTime start = 0, end = 0;
    };
    struct Case
    {
        const char* what;
        std::vector<Piece> pieces;
        int32_t rate;
        uint8_t channels;
    };
    // A piece weighs its length in milliseconds, not frames, so high rates gain nothing. Frames
    // 22050 to 110250 at 44100 Hz are 2000 ms and beat 1500; 22050 to 66150 are 1000 ms and do
    // not. The region from 100000 back to 40000 must weigh 0: counted as -1250 ms it would pull
    // 48000 Hz down to -250 and let 44100 Hz win.
    const Case cases[] = {
        {"20 s at 44100 Hz against 15 s at 48000 Hz",
         {{44100, 2, 10000}, {44100, 2, 10000}, {48000, 2, 15000}},
         44100,
         2},
        {"a tie goes to the later piece's rate", {{44100, 1, 1000}, {48000, 1, 1000}}, 48000, 1},
        {"and the other way", {{48000, 1, 1000}, {44100, 1, 1000}}, 44100, 1},
        {"2 s of mono against 1 s of stereo", {{22050, 2, 1000}, {22050, 1, 2000}}, 22050, 1},
        {"a channel tie goes to the later piece", {{22050, 1, 500}, {22050, 2, 500}}, 22050, 2},
        {"a 2 s region outweighs 1.5 s", {{44100, 1, 3000, 22050, 110250}, {48000, 1, 1500}}, 44100, 1},
        {"a 1 s region does not", {{44100, 1, 3000, 22050, 66150}, {48000, 1, 1500}}, 48000, 1},
        {"a region that ends before it starts weighs nothing",
         {{48000, 1, 1000}, {44100, 1, 500}, {48000, 1, 3000, 100000, 40000}},
         48000,
         1},
        {"a region over the whole sound counts all of it",
         {{44100, 1, 2000, 0, 99999999}, {48000, 1, 1500}},
         44100,
         1},
    };
    for (const Case& c : cases) {
        BatchJoinParameters p;
        p.sampleRate = 8000; // unused: both choices are automatic
        p.channels = 4;
        LSoundTime expected = 0;
        for (const Piece& piece : c.pieces) {
            const LCutListAudio* sound = Sound(piece.rate, piece.channels, piece.ms);
            const LSoundTime whole = sound->GetLength();
            // Works out what the piece should contribute. A region that covers the sound counts as
            // the sound itself and is not padded to its end, and one that ends before it starts
            // contributes nothing.
            LSoundTime frames = whole;
            if (piece.end > 0) {
                p.items.push_back(RegionItem(sound, piece.start, piece.end));
                frames = piece.start <= 0 && piece.end >= whole
                             ? whole
                             : std::max<LSoundTime>(piece.end - piece.start, 0);
            } else {
                p.items.push_back(OpenItem(sound));
            }
            // The resampler keeps whole-number ratios exact, as sox does.
            expected += frames * c.rate / piece.rate;
        }
        RecordingTask task;
        ASSERT_EQ(JoinBatchItems(&task, &p), 0) << c.what;
        EXPECT_EQ(p.result.GetRate(), c.rate) << c.what;
        EXPECT_EQ(p.result.GetChannels(), c.channels) << c.what;
        // In the first case the two 44100 Hz pieces give 441000 frames each and the 720000 frames
        // at 48000 Hz become 661500, so the join is 1543500 frames long.
        EXPECT_EQ(p.result.GetLength(), expected) << c.what;
        EXPECT_EQ(task.lines, (std::vector<std::string>{"0 Analyzing Files", "0 Joining Files"})) << c.what;
        // The items point into sounds_, so it may be emptied only after the case's join has been
        // checked.
        sounds_.clear();
    }
}

TEST_F(BatchJoin, ConvertedPiecesSoundAsSoxResamplesThem)
{
    // A stereo 44100 Hz tone joined at a fixed 22050 Hz mono: sox's own
    // conversion of the same file is the reference.
    const std::string wav = File("tone", 44100, 2, 44100);
    BatchJoinParameters p;
    p.autoSampleRate = p.autoChannels = false;
    p.sampleRate = 22050;
    p.channels = 1;
    p.items.push_back(FileItem(wav));
    RecordingTask task;
    ASSERT_EQ(JoinBatchItems(&task, &p), 0);
    EXPECT_EQ(p.result.GetRate(), 22050);
    EXPECT_EQ(p.result.GetChannels(), 1);
    // One second stays one second: 44100 frames become 22050 at half the rate.
    EXPECT_EQ(p.result.GetLength(), 22050);
    const std::string joined = Save(p.result, "joined");
    const std::string reference = root_ + "/reference.wav";
    // The two channels are added without scaling, so two tones at half volume reach full scale.
    // Writing the reference as floating point keeps that sum from being rounded to 16 bits before
    // the comparison.
    ASSERT_EQ(system(("sox -V1 '" + wav + "' -e floating-point '" + reference +
                      "' remix -m 1-2 rate 22050 2>/dev/null")
                         .c_str()),
              0);
    // Mono is the sum of the two channels, as sox's manual remix makes it.
    EXPECT_NEAR(Stat(joined, "0", "RMS     amplitude"), Stat(reference, "0", "RMS     amplitude"), 0.01);
    // The limit applies to the largest difference of single samples, which also catches a shift in
    // time that the RMS comparison would miss. It leaves room for the two converters to differ
    // slightly.
    EXPECT_LT(MaxDifference(joined, reference), 0.05);
}

TEST_F(BatchJoin, RatesBelowOneAndNoChannelsFallBackToDefaults)
{
    struct Case
    {
        const char* what;
        bool automatic;
        int32_t rate;
        uint8_t channels;
        bool piecesLoad;
        int32_t joinedRate;
        uint8_t joinedChannels;
    };
    // A rate below 1 becomes 44100 Hz and a channel count of 0 becomes stereo. When every piece
    // fails, the automatic choice has nothing to weigh and uses the same pair, which differs from
    // an empty list, where the result is mono.
    const Case cases[] = {
        {"a fixed rate of 0", false, 0, 1, true, 44100, 1},
        {"a negative fixed rate", false, -22050, 1, true, 44100, 1},
        {"no channels", false, 22050, 0, true, 22050, 2},
        {"automatic with every piece failing", true, 8000, 1, false, 44100, 2},
    };
    for (const Case& c : cases) {
        BatchJoinParameters p;
        p.autoSampleRate = p.autoChannels = c.automatic;
        p.sampleRate = c.rate;
        p.channels = c.channels;
        const LCutListAudio* sound = c.piecesLoad ? Sound(22050, 1, 500) : nullptr;
        p.items.push_back(c.piecesLoad ? OpenItem(sound) : FileItem(root_ + "/missing.wav"));
        // This second piece fails in all the cases, yet the join still returns 0: a piece that
        // cannot be loaded is skipped and adds no length.
        p.items.push_back(OpenItem(nullptr));
        RecordingTask task;
        ASSERT_EQ(JoinBatchItems(&task, &p), 0) << c.what;
        EXPECT_EQ(p.result.GetRate(), c.joinedRate) << c.what;
        EXPECT_EQ(p.result.GetChannels(), c.joinedChannels) << c.what;
        // 11025 frames at 22050 Hz are half a second, so at the fallback rate of 44100 Hz 22050
        // frames are expected. With no piece loaded the length is 0.
        const LSoundTime expected = c.piecesLoad ? 11025 * c.joinedRate / 22050 : 0;
        EXPECT_EQ(p.result.GetLength(), expected) << c.what;
        sounds_.clear();
    }
}

TEST_F(BatchJoin, SilenceGoesOnlyBetweenAppendedPieces)
{
    // Pieces: 'a' loads, 'f' is a file that does not exist, 'n' an open
    // file whose sound is gone.
    struct Case
    {
        const char* pieces;
        bool insert;
        int64_t ms;
        int32_t rate;
        int gaps;
        LSoundTime gap;
    };
    // A gap is the milliseconds turned into frames at the joined rate: 300 ms at 48000 Hz are
    // 14400 frames, 1 ms at 44100 Hz is 44. With 0 ms no silence segment is added at all, not even
    // an empty one.
    const Case cases[] = {
        {"aaa", true, 300, 48000, 2, 14400},   {"aa", true, 1, 44100, 1, 44},
        {"aa", true, 0, 44100, 0, 0},          {"aa", false, 300, 44100, 0, 0},
        {"faana", true, 300, 48000, 1, 14400}, {"nf", true, 300, 48000, 0, 0},
    };
    for (const Case& c : cases) {
        BatchJoinParameters p;
        p.autoSampleRate = p.autoChannels = false;
        p.sampleRate = c.rate;
        p.channels = 1;
        p.insertSilence = c.insert;
        p.silenceMs = c.ms;
        std::vector<Seg> expected;
        const LCutListAudio* piece = Sound(c.rate, 1, 250);
        // The piece already has the joined rate and channel count, so it needs no conversion and
        // the result must refer to the same cache id.
        const uint16_t id = piece->GetSegments().front().id;
        for (const char* k = c.pieces; *k; ++k) {
            if (*k == 'a') {
                p.items.push_back(OpenItem(piece));
                // Silence goes in front of a loaded piece when something has been appended before
                // it. Failed pieces add neither audio nor silence, so a list that begins with one
                // does not begin with a gap, and "nf" stays empty.
                if (!expected.empty() && c.gaps > 0)
                    expected.push_back({kSilenceCacheId, c.gap});
                expected.push_back({id, piece->GetLength()});
            } else {
                p.items.push_back(*k == 'f' ? FileItem(root_ + "/missing.wav") : OpenItem(nullptr));
            }
        }
        RecordingTask task;
        ASSERT_EQ(JoinBatchItems(&task, &p), 0) << c.pieces;
        EXPECT_EQ(Shape(p.result), expected) << c.pieces << " " << c.ms << " ms";
        // Without normalizing, the joined segments play at unchanged gain and from the start of
        // their cache, the silence included.
        for (const LCutListSegment& s : p.result.GetSegments()) {
            EXPECT_EQ(s.gain, 1.0f);
            EXPECT_EQ(s.offset, 0);
        }
        sounds_.clear();
    }
}

TEST_F(BatchJoin, RegionsAreCutOutOrTakenWhole)
{
    const LCutListAudio* sound = Sound(44100, 1, 1000);
    const std::vector<float> source = operationtest::Samples(*sound);
    struct Case
    {
        LSoundTime start, end;
        LSoundTime length;
        bool whole;
    };
    // A region that starts at or before 0 and ends at or after the sound's 44100 frames is taken
    // whole, so 0 to 50000 gives 44100 frames. Otherwise its own length counts: 1000 to 50000
    // gives 49000 frames, of which 43100 are sound and the last 5900 silence.
    const Case cases[] = {
        {0, 44100, 44100, true},   {0, 50000, 44100, true},     // ends after the sound: still the whole
        {-10, 44100, 44100, true},                              // starts before it
        {1000, 2000, 1000, false}, {1000, 50000, 49000, false}, // padded with silence past the end
        {0, 20000, 20000, false},
    };
    for (const Case& c : cases) {
        LCutListAudio out;
        ASSERT_EQ(LoadBatchJoinItem(RegionItem(sound, c.start, c.end), &out, nullptr), 0);
        EXPECT_EQ(out.GetLength(), c.length) << c.start << ".." << c.end;
        EXPECT_EQ(out.GetRate(), 44100);
        EXPECT_EQ(out.GetChannels(), 1);
        if (c.whole) {
            // A whole region must equal the source cut list, not just sound the same, so the
            // sample loop is not needed.
            EXPECT_TRUE(out == *sound);
            continue;
        }
        const std::vector<float> samples = operationtest::Samples(out);
        const LSoundTime from = std::max<LSoundTime>(c.start, 0);
        for (LSoundTime i = 0; i < c.length; ++i) {
            const float want = from + i < 44100 ? source[size_t(from + i)] : 0.0f;
            // The comparison is exact because cutting does not compute new sample values. The
            // assertion stops at the first wrong frame instead of reporting thousands.
            ASSERT_EQ(samples[size_t(i)], want) << "frame " << i << " of " << c.start << ".." << c.end;
        }
    }

    // The same region twice is joined twice.
    BatchJoinParameters p;
    p.autoSampleRate = p.autoChannels = true;
    p.items.push_back(RegionItem(sound, 1000, 2000));
    // The copy has the same id as the first item, so the join must not treat equal ids as one
    // piece: 1000 frames twice give 2000.
    p.items.push_back(p.items.front());
    RecordingTask task;
    ASSERT_EQ(JoinBatchItems(&task, &p), 0);
    EXPECT_EQ(p.result.GetLength(), 2000);
    EXPECT_EQ(p.result.GetRate(), 44100);
}

TEST_F(BatchJoin, LoadingAnItem)
{
    const LCutListAudio* sound = Sound(16000, 2, 500);
    // A copy taken before any loading, to compare the open sound with after all the cases.
    const LCutListAudio before = *sound;
    // The sound that is loaded into starts with one context, and the caller offers a second one to
    // share. The test follows which of them it ends up in.
    LMP3LosslessContext shared;
    LMP3LosslessContext own;

    struct Case
    {
        const char* what;
        BatchJoinItem item;
        int status;
    };
    const std::string wav = File("disk", 32000, 1, 8000);
    BatchJoinItem unknown = OpenItem(sound, 7);
    // Status 0 means loaded and 2 that the piece is unusable, whether the file is missing, the
    // sound is null or the kind is unknown; 1 is left for cancelling, tested at the end.
    const Case cases[] = {
        {"a file that does not exist", FileItem(root_ + "/missing.wav"), 2},
        {"an open file without a sound", OpenItem(nullptr, kJoinItemModifiedFile), 2},
        {"a region without a sound", RegionItem(nullptr, 0, 100), 2},
        {"an unknown kind", unknown, 2},
        {"a saved open file", OpenItem(sound, kJoinItemSavedFile), 0},
        {"a modified open file", OpenItem(sound, kJoinItemModifiedFile), 0},
        {"a file on disk", FileItem(wav), 0},
    };
    for (const Case& c : cases) {
        LCutListAudio out;
        out.SetContext(&own);
        RecordingTask task;
        EXPECT_EQ(LoadBatchJoinItem(c.item, &out, &task, &shared), c.status) << c.what;
        if (c.status != 0)
            continue;
        if (c.item.kind == kJoinItemDiskFile) {
            EXPECT_EQ(out.GetRate(), 32000);
            EXPECT_EQ(out.GetChannels(), 1);
            EXPECT_EQ(out.GetLength(), 8000);
            EXPECT_EQ(out.GetContext(), &shared) << "a disk file moves to the shared context";
            // Moving to the shared context has to sign off from the old one as well; a listener
            // left behind would point at a sound that is destroyed at the end of this pass.
            EXPECT_EQ(own.ListenerCount(), 0u);
        } else {
            EXPECT_TRUE(out == *sound) << c.what;
        }
    }
    EXPECT_TRUE(*sound == before) << "the open file's sound is never changed";

    // Cancelled while decoding.
    LCutListAudio out;
    RecordingTask cancelling(1);
    // The file has not been opened before, so it must be decoded, and the decoder is what asks the
    // task. The answer is 1 for cancelled, not 2 for failed.
    EXPECT_EQ(LoadBatchJoinItem(FileItem(File("other", 8000, 1, 800)), &out, &cancelling), 1);
}

TEST_F(BatchJoin, DiskFilesWithACacheAreMeasuredWithoutDecoding)
{
    const std::string a = File("a", 48000, 2, 72000); // 1.5 s
    const std::string b = File("b", 48000, 2, 48000); // 1 s
    // Opened once before: each file has its cache.
    std::vector<uint16_t> ids;
    // Loading each file once leaves its cache behind although the sound itself goes away at the
    // end of the pass. The ids are kept to recognise those caches in the joined result.
    for (const std::string& path : {a, b}) {
        LCutListAudio opened;
        FileLoadRequest request;
        request.path = path;
        request.sound = &opened;
        LNullTaskContext task;
        ASSERT_EQ(LoadAudioFileIntoCutList(&task, &request), kLoadDone);
        ids.push_back(opened.GetSegments().front().id);
    }
    const int caches = CacheFileCount();
    ASSERT_EQ(caches, 2);

    BatchJoinParameters p;
    p.items.push_back(FileItem(a));
    p.items.push_back(FileItem(b));
    // The first file is listed again, so the join has to cope with two pieces that share one
    // cache.
    p.items.push_back(FileItem(a));
    RecordingTask task;
    ASSERT_EQ(JoinBatchItems(&task, &p), 0);
    EXPECT_EQ(p.result.GetRate(), 48000);
    EXPECT_EQ(p.result.GetChannels(), 2);
    // Only the task's own test at the 4th of six counted items: neither the
    // choice nor the join decoded anything.
    EXPECT_EQ(task.asked, 1);
    // Choosing loaded nothing: the files show only while they are joined.
    EXPECT_EQ(task.sublines, (std::vector<std::string>{"1 a.wav", "2 Please Wait...", "1 b.wav",
                                                       "2 Please Wait...", "1 a.wav", "2 Please Wait..."}));
    // Moved from the files' own caches: no new cache, no copy of a segment.
    EXPECT_EQ(Shape(p.result), (std::vector<Seg>{{ids[0], 72000}, {ids[1], 48000}, {ids[0], 72000}}));
    EXPECT_EQ(CacheFileCount(), caches);
    // The first cache is used by two segments of the result and the second by one. Higher numbers
    // would mean that a loaded piece had not released its use.
    EXPECT_EQ(GetCacheUseCount(ids[0]), 2);
    EXPECT_EQ(GetCacheUseCount(ids[1]), 1);
    // Progress runs through the first half while choosing, the second while joining.
    ASSERT_EQ(task.progress.size(), 6u);
    // Three items are counted twice, which makes six steps. Progress is reported as a step starts,
    // so it runs from 0 to 5/6 and does not reach 1 here.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(task.progress[i], double(i) / 6) << i;

    // A file met for the first time is decoded once, while choosing, and
    // its new cache serves the join.
    const std::string c = File("c", 44100, 1, 22050);
    BatchJoinParameters fresh;
    fresh.items.push_back(FileItem(c));
    RecordingTask decoding;
    ASSERT_EQ(JoinBatchItems(&decoding, &fresh), 0);
    EXPECT_GT(decoding.asked, 0) << "decoding tests for cancellation";
    // One new cache, not two: the join finds the one that was made while choosing the format.
    EXPECT_EQ(CacheFileCount(), caches + 1);
    EXPECT_EQ(fresh.result.GetRate(), 44100);
    EXPECT_EQ(fresh.result.GetLength(), 22050);
}

TEST_F(BatchJoin, TheTaskTestsForCancellationEveryFourthItem)
{
    struct Case
    {
        const char* what;
        int items;
        bool automatic;
        int cancelFrom;
        int status;
        int asked;
    };
    // The count runs on through choosing and joining and is tested at 4, 8 and so on. Two items
    // with an automatic format are counted four times and reach a test, while three items at a
    // fixed format do not. Eight items with cancelFrom 2 pass the first test and stop at the
    // second.
    const Case cases[] = {
        {"three items are never tested", 3, false, 1, 0, 0},
        {"the fourth item is", 4, false, 1, 1, 1},
        {"choosing counts too: two items give four counts", 2, true, 1, 1, 1},
        {"a test that passes goes on to the eighth", 8, false, 2, 1, 2},
        {"seven items pass their one test", 7, false, 2, 0, 1},
    };
    const LCutListAudio* sound = Sound(8000, 1, 100);
    for (const Case& c : cases) {
        BatchJoinParameters p;
        p.autoSampleRate = p.autoChannels = c.automatic;
        // The fixed format equals the sound's own, so no conversion runs and the tests counted are
        // those of the join loop alone.
        p.sampleRate = 8000;
        p.channels = 1;
        for (int i = 0; i < c.items; ++i)
            p.items.push_back(OpenItem(sound));
        RecordingTask task(c.cancelFrom);
        EXPECT_EQ(JoinBatchItems(&task, &p), c.status) << c.what;
        EXPECT_EQ(task.asked, c.asked) << c.what;
        // A cancelled join leaves nothing half built.
        EXPECT_EQ(p.result.GetLength(), c.status == 0 ? 800 * c.items : 0) << c.what;
    }
}

TEST_F(BatchJoin, CancellingWhileAPieceLoadsOrConvertsStopsTheJoin)
{
    const LCutListAudio* sound = Sound(8000, 1, 1000);
    const std::string wav = File("late", 8000, 1, 8000);
    struct Case
    {
        const char* what;
        bool automatic;
        int32_t rate;
    };
    // The disk file is new: choosing or joining decodes it. The fixed rate
    // of the last case makes the open piece convert.
    const Case cases[] = {
        {"while choosing", true, 8000},
        {"while joining", false, 8000},
        {"while converting", false, 16000},
    };
    for (const Case& c : cases) {
        BatchJoinParameters p;
        p.autoSampleRate = p.autoChannels = c.automatic;
        p.sampleRate = c.rate;
        p.channels = 1;
        p.items.push_back(OpenItem(sound));
        // The converting case leaves the disk file out, so that the conversion of the open piece
        // is the one thing that can ask for cancellation.
        if (c.rate == 8000)
            p.items.push_back(FileItem(wav));
        // With a fixed format there are at most two counted items, too few for the loop's own test
        // at the fourth, so the cancellation has to come from decoding or converting. The second
        // case also depends on the first: a cancelled decode must leave no usable cache for the
        // same file.
        RecordingTask task(1);
        EXPECT_EQ(JoinBatchItems(&task, &p), 1) << c.what;
        EXPECT_EQ(p.result.SegmentCount(), 0u) << c.what;
        EXPECT_GT(task.asked, 0) << c.what;
    }
}

// Runs the same join inside the progress window, which needs a screen to be placed on even when
// headless.
class BatchJoinWindow : public BatchJoin
{
protected:
    void SetUp() override
    {
        BatchJoin::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
    }
};

TEST_F(BatchJoinWindow, JoinsInItsProgressWindowAndEscapeCancels)
{
    const LCutListAudio* sound = Sound(8000, 1, 100);
    for (bool escape : {false, true}) {
        BatchJoinParameters p;
        p.autoSampleRate = p.autoChannels = false;
        p.sampleRate = 8000;
        p.channels = 1;
        // Four items are the smallest number that reaches the test for cancellation at a fixed
        // format; with three, Escape would go unnoticed.
        for (int i = 0; i < 4; ++i)
            p.items.push_back(OpenItem(sound));
        BatchJoinTask task(nullptr, &p);
        // The status is 2 before the task has run, so a window that closes without running it does
        // not look like a finished join.
        EXPECT_EQ(task.status, 2);
        EXPECT_STREQ(task.title, "Batch Join");
        // Served by the window's session at the task's first test.
        if (escape)
            platform::RunLoop::Post([] { platform::headless::KeyDown(53); });
        // The key press has to be posted before this call, which does not return until the task
        // has ended.
        task.RunWithProgress(nullptr);
        EXPECT_EQ(task.status, escape ? 1 : 0);
        // Four pieces of 800 frames give 3200, and a cancelled join gives 0.
        EXPECT_EQ(p.result.GetLength(), escape ? 0 : 3200);
    }
}

} // namespace
