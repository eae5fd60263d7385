#include "batch/batch_engine.h"

#include "batch/command_blocks.h"
#include "effects/processors/flanger.h"
#include "tests/batch/batch_test_helper.h"
#include "tests/lock_holder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

using batchtest::Command;
using batchtest::CountingTask;
using batchtest::PutLE;
using batchtest::Set;
using batchtest::Shell;

namespace {

std::vector<uint8_t> U32Block(uint32_t v)
{
    std::vector<uint8_t> b;
    PutLE<uint32_t>(&b, 0, v);
    return b;
}

std::vector<uint8_t> SelectBlock(int64_t startMs, int64_t endMs, int64_t cursorMs)
{
    std::vector<uint8_t> b;
    PutLE<int64_t>(&b, 0, startMs);
    PutLE<int64_t>(&b, 8, endMs);
    PutLE<int64_t>(&b, 16, cursorMs);
    return b;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

class BatchEngineRun : public BatchFixture
{
};

// A stereo 44.1 kHz tone through Convert Sample Rate (block 22050) and
// Convert to Mono comes out at 22050 Hz with one channel.
TEST_F(BatchEngineRun, RateAndMonoConversionsReachTheSavedFile)
{
    KRBatchStateData state;
    state.files = {Tone("tone.wav")};
    state.commands.push_back(Command(1015, U32Block(22050)));
    state.commands.push_back(Command(1016));
    OutputFormat(1);
    CountingTask task;
    BatchRunReport report;
    ASSERT_EQ(BatchEngine(&task, &state, &report), kBatchDone);
    const std::string out = out_ + "/tone.wav";
    ASSERT_EQ(report.written, std::vector<std::string>{out});
    EXPECT_EQ(Soxi("-r", out), "22050");
    EXPECT_EQ(Soxi("-c", out), "1");
    EXPECT_EQ(Soxi("-s", out), "44100");
}

// Select, Amplify 200, Repeat Loop 2 and Trim Start only move segments: the
// reopened source's cache is the only cache file before and after the run,
// while a rate conversion does render one.
TEST_F(BatchEngineRun, EditListCommandsRenderNothing)
{
    KRBatchStateData state;
    state.files = {Tone("tone.wav", 2.0, 2, "0.25")};
    OutputFormat(1);
    CountingTask first;
    ASSERT_EQ(BatchEngine(&first, &state, nullptr), kBatchDone); // decodes the source once
    const int caches = CacheFileCount();
    ASSERT_GE(caches, 1);

    state.commands.push_back(Command(2014, SelectBlock(500, 2000, 0)));
    std::vector<uint8_t> amplify;
    PutLE<int32_t>(&amplify, 0, 200); // written as 4 bytes, read from 2
    state.commands.push_back(Command(4001, amplify));
    state.commands.push_back(Command(2016, U32Block(2)));
    state.commands.push_back(Command(2018));
    CountingTask task;
    int most = 0;
    task.probe = [&] { most = std::max(most, CacheFileCount()); };
    ASSERT_EQ(BatchEngine(&task, &state, nullptr), kBatchDone);
    EXPECT_EQ(most, caches);
    EXPECT_EQ(CacheFileCount(), caches);

    const std::string out = out_ + "/tone.wav";
    // 0.5 s cut from the front of 2 s with [0.5, 2) heard three times: 4.5 s,
    // all of it at twice the level.
    EXPECT_EQ(Soxi("-s", out), std::to_string(44100 * 9 / 2));
    const double peak =
        std::stod(Shell("sox '" + out + "' -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}'"));
    EXPECT_NEAR(peak, 0.5, 0.01);

    // The probe sees a render: a rate conversion's cache lives until its file is saved.
    state.commands = {Command(1015, U32Block(22050))};
    CountingTask converting;
    most = 0;
    converting.probe = [&] { most = std::max(most, CacheFileCount()); };
    ASSERT_EQ(BatchEngine(&converting, &state, nullptr), kBatchDone);
    EXPECT_GT(most, caches);
}

TEST_F(BatchEngineRun, SilenceLengthsFollowTheMillisecondRule)
{
    KRBatchStateData state;
    state.files = {Tone("tone.wav", 1.0, 1)};
    state.commands.push_back(Command(1015, U32Block(22050)));
    state.commands.push_back(Command(2027, U32Block(1999))); // 22050 + 1999 x 22050 / 1000 mod part
    state.commands.push_back(Command(2029));                 // "SilenceTimes" 250
    Set("StoredValues", "SilenceTimes", "250");
    OutputFormat(1);
    CountingTask task;
    ASSERT_EQ(BatchEngine(&task, &state, nullptr), kBatchDone);
    const int64_t expected = 22050 + (1 * 22050 + (999 * 22050) / 1000) + (250 * 22050) / 1000;
    EXPECT_EQ(Soxi("-s", out_ + "/tone.wav"), std::to_string(expected));
}

TEST_F(BatchEngineRun, ConflictsFollowTheOverwriteOption)
{
    Set("Software", "SVar", "KLANGOROvrwrtbchon");
    const std::string source = Tone("song.wav", 0.2, 1);
    OutputFormat(1);
    for (const char* name : {"song.wav", "song_1.wav", "song_2.wav"})
        ASSERT_TRUE(std::ofstream(out_ + "/" + name) << "keep");
    KRBatchStateData state;
    state.files = {source};

    // 0 (the default) appends the first free number.
    CountingTask task;
    BatchRunReport report;
    ASSERT_EQ(BatchEngine(&task, &state, &report), kBatchDone);
    EXPECT_EQ(report.written, std::vector<std::string>{out_ + "/song_3.wav"});
    EXPECT_EQ(Slurp(out_ + "/song.wav"), "keep");
    EXPECT_EQ(Soxi("-s", out_ + "/song_3.wav"), "8820");

    // 2 overwrites.
    Set("BatchConverter", "OverwriteOption", "2");
    ASSERT_EQ(BatchEngine(&task, &state, nullptr), kBatchDone);
    EXPECT_EQ(Soxi("-s", out_ + "/song.wav"), "8820");
    EXPECT_TRUE(alerts_.empty());

    // With the flag off an existing output is overwritten whatever the option.
    Set("Software", "SVar", "KLANGOROvrwrtbchoff");
    Set("BatchConverter", "OverwriteOption", "0");
    ASSERT_TRUE(std::ofstream(out_ + "/song.wav") << "keep");
    ASSERT_EQ(BatchEngine(&task, &state, nullptr), kBatchDone);
    EXPECT_EQ(Soxi("-s", out_ + "/song.wav"), "8820");
    EXPECT_FALSE(Exists(out_ + "/song_4.wav"));
}

TEST_F(BatchEngineRun, ThePromptAsksUntilItsBoxIsTicked)
{
    Set("Software", "SVar", "KLANGOROvrwrtbchon");
    Set("BatchConverter", "OverwriteOption", "1");
    OutputFormat(1);
    KRBatchStateData state;
    state.files = {Tone("a.wav", 0.1, 1), Tone("b.wav", 0.1, 1), Tone("c.wav", 0.1, 1)};
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        ASSERT_TRUE(std::ofstream(out_ + "/" + name) << "keep");

    // Skip, unticked: every conflict asks.
    answers_ = {2, 2, 2};
    CountingTask task;
    BatchRunReport report;
    ASSERT_EQ(BatchEngine(&task, &state, &report), kBatchDone);
    ASSERT_EQ(alerts_.size(), 3u);
    EXPECT_TRUE(report.written.empty());
    EXPECT_EQ(alerts_[0].title, "Overwrite file");
    EXPECT_EQ(alerts_[0].text,
              "The output file " + out_ + "/a.wav already exists. Do you want to overwrite it?");
    EXPECT_EQ(alerts_[0].buttons, (std::vector<std::string>{"Overwrite", "Skip", "Rename"}));
    EXPECT_EQ(alerts_[0].box, "Repeat this action for any remaining conflicts");
    EXPECT_EQ(Slurp(out_ + "/c.wav"), "keep");

    // Rename with the box ticked: one question settles all three.
    alerts_.clear();
    answers_ = {3};
    tick_ = true;
    ASSERT_EQ(BatchEngine(&task, &state, &report), kBatchDone);
    EXPECT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(report.written,
              (std::vector<std::string>{out_ + "/a_1.wav", out_ + "/b_1.wav", out_ + "/c_1.wav"}));
}

TEST_F(BatchEngineRun, UnusableSettingsAndPathsEndTheRunWithTwo)
{
    const std::string source = Tone("tone.wav", 0.1, 1);
    KRBatchStateData state;
    state.files = {source};
    CountingTask task;
    for (const char* index : {"25", "99", "-1"}) {
        OutputFormat(0);
        Set("BatchConverter", "SaveFileFormat", index);
        EXPECT_EQ(BatchEngine(&task, &state, nullptr), kBatchFailed) << index;
    }
    // An output path over 259 bytes is refused, not cut into another name.
    OutputFormat(1);
    std::string deep = out_;
    while (deep.size() < 250) {
        deep += "/folder";
        mkdir(deep.c_str(), 0700);
    }
    Set("BatchConverter", "OutputFolder", deep);
    BatchRunReport report;
    EXPECT_EQ(BatchEngine(&task, &state, &report), kBatchFailed);
    EXPECT_TRUE(report.written.empty());
    EXPECT_EQ(Shell("find '" + out_ + "' -type f | wc -l"), "0");
}

TEST_F(BatchEngineRun, AnUnopenableFileIsSkippedAndReported)
{
    const std::string broken = in_ + "/broken.wav";
    ASSERT_TRUE(std::ofstream(broken) << "not audio at all");
    KRBatchStateData state;
    state.files = {broken, in_ + "/missing.wav", Tone("good.wav", 0.1, 1)};
    OutputFormat(1);
    CountingTask task;
    BatchRunReport report;
    EXPECT_EQ(BatchEngine(&task, &state, &report), kBatchDone);
    EXPECT_EQ(report.skipped, (std::vector<std::string>{broken, in_ + "/missing.wav"}));
    EXPECT_EQ(report.written, std::vector<std::string>{out_ + "/good.wav"});
    EXPECT_EQ(Shell("ls '" + out_ + "'"), "good.wav");
}

// Every cancellation test of a run, whichever it is, ends the run with 1 and
// leaves no output for the file being worked on.
TEST_F(BatchEngineRun, CancellationAtAnyTestGivesOne)
{
    KRBatchStateData state;
    state.files = {Tone("tone.wav", 0.5, 1)};
    state.commands = {Command(9403), Command(2011)};
    OutputFormat(1);
    CountingTask whole;
    ASSERT_EQ(BatchEngine(&whole, &state, nullptr), kBatchDone);
    const int total = whole.checks;
    ASSERT_GE(total, 5); // before the file, after opening, per command, before writing
    unlink((out_ + "/tone.wav").c_str());
    for (int n = 1; n <= total; ++n) {
        CountingTask task;
        task.cancelAt = n;
        const int status = BatchEngine(&task, &state, nullptr);
        if (status == kBatchDone)
            unlink((out_ + "/tone.wav").c_str()); // the save's own late tests may let it finish
        else
            EXPECT_EQ(status, kBatchCancelled) << n;
        if (status == kBatchCancelled) {
            EXPECT_FALSE(Exists(out_ + "/tone.wav")) << n;
        }
    }
}

TEST_F(BatchEngineRun, CommandsThatNeedTheirBlockFailWithoutIt)
{
    KRBatchStateData state;
    state.files = {Tone("tone.wav", 0.2, 2)};
    OutputFormat(1);
    std::vector<uint8_t> unknownPlugin(272, 0);
    PutLE<uint64_t>(&unknownPlugin, 264, 0x1234);
    const struct
    {
        const char* what;
        CommandDataItem command;
    } cases[] = {
        {"Envelope without a block", Command(4008)},
        {"Envelope with a short block", Command(4008, std::vector<uint8_t>(1551, 0))},
        {"Stereo Pan without a block", Command(4023)},
        {"VST without a block", Command(4021)},
        {"VST naming no live plug-in", Command(4021, unknownPlugin)},
        {"Insert File without a block", Command(2030)},
        {"Mix with File without a block", Command(2044)},
    };
    for (const auto& c : cases) {
        state.commands = {c.command};
        CountingTask task;
        EXPECT_EQ(BatchEngine(&task, &state, nullptr), kBatchFailed) << c.what;
        EXPECT_FALSE(Exists(out_ + "/tone.wav")) << c.what;
    }
    // A handle the editor registered names a live effect object: the command
    // runs it; once the object is gone the same block fails again.
    FlangerProcess live;
    RegisterBatchPlugin(0x1234, &live, 2);
    state.commands = {Command(4021, unknownPlugin)};
    {
        CountingTask task;
        EXPECT_EQ(BatchEngine(&task, &state, nullptr), kBatchDone);
        EXPECT_NE(std::find(task.status0.begin(), task.status0.end(), "VST"), task.status0.end());
    }
    UnregisterBatchPlugin(0x1234);
    {
        CountingTask task;
        unlink((out_ + "/tone.wav").c_str());
        EXPECT_EQ(BatchEngine(&task, &state, nullptr), kBatchFailed);
        EXPECT_FALSE(Exists(out_ + "/tone.wav"));
    }

    // An envelope block with too many points is refused too.
    std::vector<uint8_t> envelope(kEnvelopeBlockSize, 0);
    PutLE<uint64_t>(&envelope, 8, 65);
    state.commands = {Command(4008, envelope)};
    CountingTask task;
    EXPECT_EQ(BatchEngine(&task, &state, nullptr), kBatchFailed);
}

TEST_F(BatchEngineRun, EnvelopePointsScaleOverTheSelection)
{
    KRBatchStateData state;
    state.files = {Tone("tone.wav", 1.0, 1, "0.5")};
    OutputFormat(1);
    // Full gain to silence: a span of 44100 units is the whole selection, so
    // the middle of the file is at half gain.
    std::vector<uint8_t> envelope(kEnvelopeBlockSize, 0);
    PutLE<uint64_t>(&envelope, 8, 2);
    PutLE<int64_t>(&envelope, 16 + 8, 0);
    PutLE<float>(&envelope, 16 + 16, 1.0f);
    PutLE<int64_t>(&envelope, 16 + 24 + 8, 44100);
    PutLE<float>(&envelope, 16 + 24 + 16, 0.0f);
    state.commands = {Command(4008, envelope)};
    CountingTask task;
    ASSERT_EQ(BatchEngine(&task, &state, nullptr), kBatchDone);
    const std::string out = out_ + "/tone.wav";
    auto peak = [&](const char* trim) {
        return std::stod(
            Shell("sox '" + out + "' -n trim " + trim + " stat 2>&1 | awk '/Maximum amplitude/ {print $3}'"));
    };
    EXPECT_NEAR(peak("0 0.01"), 0.5, 0.01);
    EXPECT_NEAR(peak("0.495 0.01"), 0.25, 0.01);
    EXPECT_LT(peak("0.99 0.01"), 0.01);
}

TEST_F(BatchEngineRun, RepeatLoopRefusesCountsBeyondItsLimit)
{
    KRBatchStateData state;
    state.files = {Tone("tone.wav", 0.1, 1)};
    state.commands = {Command(2016, U32Block(2000000000u))};
    OutputFormat(1);
    CountingTask task;
    EXPECT_EQ(BatchEngine(&task, &state, nullptr), kBatchFailed);
    ASSERT_EQ(task.messages.size(), 1u);
    const std::string& m = task.messages[0];
    EXPECT_EQ(m.rfind("The specified repeat number of times 2000000000 has reached the maximum limit ", 0),
              0u)
        << m;
    EXPECT_EQ(m.substr(m.size() - 29), ".Please specify a lower limit");
    EXPECT_FALSE(Exists(out_ + "/tone.wav"));

    // A count of 0 plays the loop once: nothing changes.
    state.commands = {Command(2016, U32Block(0))};
    ASSERT_EQ(BatchEngine(&task, &state, nullptr), kBatchDone);
    EXPECT_EQ(Soxi("-s", out_ + "/tone.wav"), "4410");
}

TEST_F(BatchEngineRun, FadeOutAndTrimCutsTheTail)
{
    KRBatchStateData state;
    state.files = {Tone("tone.wav", 1.0, 1, "0.5")};
    OutputFormat(1);
    std::vector<uint8_t> fade(32, 0);
    PutLE<uint64_t>(&fade, 0, 200);  // fade
    PutLE<uint64_t>(&fade, 16, 300); // trim
    fade[24] = 1;
    state.commands = {Command(4013, fade)};
    CountingTask task;
    ASSERT_EQ(BatchEngine(&task, &state, nullptr), kBatchDone);
    const std::string out = out_ + "/tone.wav";
    EXPECT_EQ(Soxi("-s", out), "30870"); // 44100 - 300 ms
    auto peak = [&](const char* trim) {
        return std::stod(
            Shell("sox '" + out + "' -n trim " + trim + " stat 2>&1 | awk '/Maximum amplitude/ {print $3}'"));
    };
    EXPECT_NEAR(peak("0 0.4"), 0.5, 0.02);
    EXPECT_LT(peak("0.68 0.02"), 0.1);
}

TEST_F(BatchEngineRun, UsageCounterAndPreview)
{
    KRBatchStateData state;
    CountingTask task;
    OutputFormat(8);
    Set("BatchConverter", "SameOutputFolder", "1");
    ASSERT_EQ(BatchEngine(&task, &state, nullptr), kBatchDone);
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "UsageStats", "Batch.mp3", "", value);
    EXPECT_STREQ(value, "1");
    EXPECT_FALSE(Exists(shown_)); // outputs beside their sources: no folder to show
    state.previewOnly = true;
    Set("BatchConverter", "SameOutputFolder", "0");
    ASSERT_EQ(BatchEngine(&task, &state, nullptr), kBatchDone);
    EXPECT_FALSE(Exists(shown_));
    ReadSettingString(kSettingsCurrentUser, "UsageStats", "Batch.mp3", "", value);
    EXPECT_STREQ(value, "1");
    Set("BatchConverter", "SaveSameFileFormat", "");
    state.previewOnly = false;
    ASSERT_EQ(BatchEngine(&task, &state, nullptr), kBatchDone);
    ReadSettingString(kSettingsCurrentUser, "UsageStats", "Batch.same", "", value);
    EXPECT_STREQ(value, "1");
    EXPECT_NE(Shell("cat '" + shown_ + "'").find("out"), std::string::npos);
}

// Both settings empty: the output replaces its source in place.
TEST_F(BatchEngineRun, EmptySettingsKeepFolderAndFormat)
{
    Set("BatchConverter", "OutputFolder", "");
    const std::string source = Tone("tone.wav", 0.5, 1);
    KRBatchStateData state;
    state.files = {source};
    state.commands = {Command(1015, U32Block(8000))};
    CountingTask task;
    BatchRunReport report;
    ASSERT_EQ(BatchEngine(&task, &state, &report), kBatchDone);
    EXPECT_EQ(report.written, std::vector<std::string>{source});
    EXPECT_EQ(Soxi("-r", source), "8000");

    // A write-protected source is still replaced: the save renames its new
    // file over it.
    ASSERT_EQ(chmod(source.c_str(), 0444), 0);
    state.commands = {Command(1015, U32Block(16000))};
    ASSERT_EQ(BatchEngine(&task, &state, &report), kBatchDone);
    EXPECT_EQ(Soxi("-r", source), "16000");
}

TEST(BatchFrames, MillisecondsBecomeFramesByTheIntegerRule)
{
    const struct
    {
        int64_t ms;
        int32_t rate;
        int64_t frames;
    } cases[] = {
        {1000, 44100, 44100}, {1500, 44100, 66150},     {999, 22050, 22027}, {1, 44100, 44},
        {300, 48000, 14400},  {3723004, 1000, 3723004}, {500, 0, 0},         {500, -5, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BatchMsToFrames(c.ms, c.rate), c.frames) << c.ms << " at " << c.rate;
}

#include "editor/commands/split/split_request.h"

// Equal parts by count: the parts are written by the split engine, the file
// itself goes on unchanged; the record's run-time fields are never followed.
TEST_F(BatchEngineRun, SplitWritesPartsAndLeavesTheSoundAlone)
{
    KRBatchStateData state;
    state.files = {Tone("tone.wav", 1.5, 1)};
    OutputFormat(1);
    const std::string parts = root_ + "/parts";
    KRSplitRequest request;
    request.kind = kSplitFixedLength;
    request.folder = parts;
    request.extension = ".wav";
    request.partCount = 3;
    request.byQuantity = 1;
    std::vector<uint8_t> block(kSplitRequestBlobSize);
    ASSERT_TRUE(SplitRequestToBlob(request, block.data()));
    memset(block.data() + 840, 0x41, 8); // a stale list pointer from another process
    memset(block.data() + 824, 0x42, 8);
    block.resize(900, 0x43); // longer than the layout: the rest is not read
    state.commands = {Command(2050, block)};
    CountingTask task;
    ASSERT_EQ(BatchEngine(&task, &state, nullptr), kBatchDone);
    EXPECT_EQ(Shell("ls '" + parts + "'"), "tone_1.wav\ntone_2.wav\ntone_3.wav");
    for (const char* name : {"tone_1.wav", "tone_2.wav", "tone_3.wav"})
        EXPECT_EQ(Soxi("-s", parts + "/" + name), "22050") << name;
    EXPECT_EQ(Soxi("-s", out_ + "/tone.wav"), "66150");

    // Without its record the split cannot run: the run says so.
    state.commands = {Command(2050)};
    EXPECT_EQ(BatchEngine(&task, &state, nullptr), kBatchFailed);
}

// Commands checked against sox doing the same.
TEST_F(BatchEngineRun, ReverseAndChannelSwapMatchSox)
{
    const std::string source = in_ + "/two.wav";
    ASSERT_EQ(system(("sox -V1 -n -r 44100 -c 2 -b 16 '" + source +
                      "' synth 0.5 sine 300 sine 700 fade 0.2 0.5 0 vol 0.5 2>/dev/null")
                         .c_str()),
              0);
    OutputFormat(1);
    const struct
    {
        int32_t id;
        const char* soxEffect;
    } cases[] = {{4019, "reverse"}, {4057, "remix 2 1"}};
    for (const auto& c : cases) {
        KRBatchStateData state;
        state.files = {source};
        state.commands = {Command(c.id)};
        CountingTask task;
        ASSERT_EQ(BatchEngine(&task, &state, nullptr), kBatchDone) << c.id;
        const std::string expected = root_ + "/expected.wav";
        ASSERT_EQ(system(("sox '" + source + "' '" + expected + "' " + c.soxEffect).c_str()), 0);
        const std::string diff = Shell("sox -m '" + out_ + "/two.wav' -v -1 '" + expected +
                                       "' -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}'");
        EXPECT_LT(std::stod(diff), 0.001) << c.id;
    }
}

// Every effect command of the list changes the sound it runs over; none is
// passed over quietly.
TEST_F(BatchEngineRun, EffectCommandsProcessTheSound)
{
    const std::string source = Tone("fx.wav", 1.5, 2, "0.5");
    OutputFormat(1);
    std::vector<uint8_t> percent;
    PutLE<double>(&percent, 0, 150.0);
    const std::vector<CommandDataItem> commands = {
        Command(4004),          Command(4005),          Command(4010), Command(4011), Command(4015, percent),
        Command(4016, percent), Command(4017, percent), Command(4029), Command(4031), Command(4032),
        Command(4033),          Command(4034),          Command(4036), Command(4037), Command(4038),
        Command(4039),          Command(4040),          Command(4042), Command(4058)};
    for (const CommandDataItem& command : commands) {
        const int32_t id = command.command;
        KRBatchStateData state;
        state.files = {source};
        state.commands = {command};
        CountingTask task;
        ASSERT_EQ(BatchEngine(&task, &state, nullptr), kBatchDone) << id;
        const std::string out = out_ + "/fx.wav";
        const std::string same = Soxi("-s", out) == Soxi("-s", source)
                                     ? Shell("sox -m '" + out + "' -v -1 '" + source +
                                             "' -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}'")
                                     : "1";
        EXPECT_GT(std::stod(same), 0.001) << id;
        unlink(out.c_str());
    }
}

TEST(BatchState, TheFilesPageAddsEachPathOnce)
{
    KRBatchStateData state;
    EXPECT_TRUE(state.AddFileOnce("/music/a.wav"));
    EXPECT_FALSE(state.AddFileOnce("/music/a.wav"));
    EXPECT_TRUE(state.AddFileOnce("/music/A.wav")); // another letter case is another file
    EXPECT_EQ(state.files, (std::vector<std::string>{"/music/a.wav", "/music/A.wav"}));
    EXPECT_EQ(state.selectedFileIndex, -1);
    EXPECT_FALSE(state.previewOnly);
}

#include "effects/processors/silence_tools.h"

// The trims cut silence away; a Trim Silences block's list field is never
// followed, whatever it holds.
TEST_F(BatchEngineRun, TrimsCutSilenceAndIgnoreTheStoredList)
{
    const std::string source = in_ + "/padded.wav";
    ASSERT_EQ(system(("sox -V1 -n -r 44100 -c 1 -b 16 '" + source +
                      "' synth 0.5 sine 440 vol 0.5 pad 1 1 2>/dev/null")
                         .c_str()),
              0);
    OutputFormat(1);
    AutoTrimSettings settings;
    ReadAutoTrimSettings(&settings);
    std::vector<uint8_t> block(64, 0);
    block[0] = uint8_t(settings.threshold);
    block[1] = settings.thresholdIsAbsolute;
    PutLE<int64_t>(&block, 8, settings.shortestSilence);
    PutLE<int64_t>(&block, 16, 0); // keep nothing of a treated silence
    PutLE<double>(&block, 40, 0.0);
    block[48] = 1; // start and end only
    block[49] = 1;
    block[50] = 1;
    memset(block.data() + 56, 0x5A, 8);
    const struct
    {
        const char* what;
        CommandDataItem command;
        int64_t atMost, atLeast;
    } cases[] = {
        {"Auto Trim Start", Command(2055), 44100 * 3 / 2 + 441, 44100 * 3 / 2 - 4410},
        {"Auto Trim End", Command(2056), 44100 * 3 / 2 + 441, 44100 * 3 / 2 - 4410},
        {"Auto Trim Start and End", Command(2020), 22050 + 4410, 22050 - 4410},
        {"Trim Silences with a block", Command(2037, block), 22050 + 4410, 22050 - 4410},
    };
    for (const auto& c : cases) {
        KRBatchStateData state;
        state.files = {source};
        state.commands = {c.command};
        CountingTask task;
        ASSERT_EQ(BatchEngine(&task, &state, nullptr), kBatchDone) << c.what;
        const int64_t frames = std::stoll(Soxi("-s", out_ + "/padded.wav"));
        EXPECT_LE(frames, c.atMost) << c.what;
        EXPECT_GE(frames, c.atLeast) << c.what;
    }
}

// Insert File goes to the larger format; Mix with File lengthens the sound to
// the clip's length; both open their file by the block's path.
TEST_F(BatchEngineRun, InsertAndMixOpenTheNamedFile)
{
    const std::string clip = in_ + "/clip.wav";
    ASSERT_EQ(
        system(
            ("sox -V1 -n -r 48000 -c 2 -b 16 '" + clip + "' synth 0.5 sine 300 vol 0.3 2>/dev/null").c_str()),
        0);
    const std::string source = Tone("main.wav", 1.0, 1, "0.3");
    OutputFormat(1);
    std::vector<uint8_t> path(260, 0);
    memcpy(path.data(), clip.c_str(), clip.size());
    std::vector<uint8_t> mixPath = path;
    mixPath.resize(264, 0);
    const struct
    {
        const char* what;
        std::vector<CommandDataItem> commands;
        const char* rate;
        const char* channels;
        int64_t frames;
    } cases[] = {
        {"Insert File at the End", {Command(2032, path)}, "48000", "2", 72000},
        {"Insert File at Beginning", {Command(2030, path)}, "48000", "2", 72000},
        {"Mix with File over a short selection",
         {Command(2014, SelectBlock(800, 900, 0)), Command(2044, mixPath)},
         "44100",
         "1",
         44100 + 22050 - 4410}, // silence for the clip past the selection
    };
    for (const auto& c : cases) {
        KRBatchStateData state;
        state.files = {source};
        state.commands = c.commands;
        CountingTask task;
        ASSERT_EQ(BatchEngine(&task, &state, nullptr), kBatchDone) << c.what;
        const std::string out = out_ + "/main.wav";
        EXPECT_EQ(Soxi("-r", out), c.rate) << c.what;
        EXPECT_EQ(Soxi("-c", out), c.channels) << c.what;
        EXPECT_EQ(Soxi("-s", out), std::to_string(c.frames)) << c.what;
    }
    // A path that names nothing fails the run.
    std::vector<uint8_t> missing(260, 0);
    memcpy(missing.data(), "/nonexistent/x.wav", 18);
    KRBatchStateData state;
    state.files = {source};
    state.commands = {Command(2031, missing)};
    CountingTask task;
    EXPECT_EQ(BatchEngine(&task, &state, nullptr), kBatchFailed);
}

// The four fades with the lengths-given flag set and clear, measured by sox
// at the points the envelope passes.
TEST_F(BatchEngineRun, FadesFollowTheirFlag)
{
    const std::string source = Tone("fade.wav", 1.0, 1, "0.5");
    OutputFormat(1);
    auto fade = [](uint64_t fadeMs, uint64_t trimMs, bool given) {
        std::vector<uint8_t> b(32, 0);
        PutLE<uint64_t>(&b, 0, fadeMs);
        PutLE<uint64_t>(&b, 16, trimMs);
        b[24] = given ? 1 : 0;
        return b;
    };
    const struct
    {
        const char* what;
        std::vector<CommandDataItem> commands;
        int64_t frames;
        std::vector<std::pair<const char*, double>> peaks; // sox trim, expected peak
    } cases[] = {
        {"Fade In, lengths given",
         {Command(4006, fade(200, 0, true))},
         44100,
         {{"0 0.005", 0.0125}, {"0.098 0.004", 0.25}, {"0.5 0.01", 0.5}}},
        {"Fade In over a selection",
         {Command(2014, SelectBlock(0, 500, 0)), Command(4006, fade(0, 0, false))},
         44100,
         {{"0.248 0.004", 0.25}, {"0.7 0.01", 0.5}}},
        {"Fade Out over a selection",
         {Command(2014, SelectBlock(500, 1000, 0)), Command(4007, fade(0, 0, false))},
         44100,
         {{"0.2 0.01", 0.5}, {"0.748 0.004", 0.25}, {"0.995 0.005", 0.0125}}},
        {"Fade In and Trim, lengths given",
         {Command(4051, fade(200, 300, true))},
         44100 - 13230,
         {{"0 0.002", 0.3}, {"0.25 0.01", 0.5}}},
    };
    for (const auto& c : cases) {
        KRBatchStateData state;
        state.files = {source};
        state.commands = c.commands;
        CountingTask task;
        ASSERT_EQ(BatchEngine(&task, &state, nullptr), kBatchDone) << c.what;
        const std::string out = out_ + "/fade.wav";
        EXPECT_EQ(Soxi("-s", out), std::to_string(c.frames)) << c.what;
        for (auto [trim, expected] : c.peaks) {
            const double peak = std::stod(Shell("sox '" + out + "' -n trim " + trim +
                                                " stat 2>&1 | awk '/Maximum amplitude/ {print $3}'"));
            EXPECT_NEAR(peak, expected, 0.02) << c.what << " at " << trim;
        }
    }
}
