#include "editor/files/save_sound.h"

#include "audio/analysis/cache_retention.h"
#include "audio/io/flac/flac_sink.h"
#include "audio/io/save/save_registry.h"
#include "audio/io/save/sound_file_sink.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/storage_fixture.h"
#include "core/files/low_disk_space.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/files/commands_test_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

using cmdtest::Shell;

// A file that can't be opened comes back as an empty string, so a size check on the result also
// catches a missing file.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "<none>", value);
    return value;
}

// Filled by position in the alert presenter, so the order of these fields must match the braces
// there.
struct SeenAlert
{
    std::string title, message;
    std::vector<std::string> buttons;
    bool suppressionShown;
    std::string suppressionTitle;
};

// Collects what the save tells the user.
class RecordingTask : public LNullTaskContext
{
public:
    void ShowMessage(const char* text) override { messages.push_back(text); }
    // A negative limit never cancels and leaves the counter alone. With a limit of 3 the first
    // three calls answer false, and the fourth (4 > 3) and later ones answer true, which stops a
    // save partway through.
    bool IsCancelled() override { return cancelAfterChecks >= 0 && ++checks > cancelAfterChecks; }
    std::vector<std::string> messages;
    int cancelAfterChecks = -1;
    int checks = 0;
};

// Takes its answers from a deque owned by the fixture, so successive dialogs in one save continue
// the same script. An exhausted script answers cancel, so a retry loop can't spin forever on an
// unplanned question.
class ScriptedLowDisk : public LLowDiskSpaceDialog
{
public:
    explicit ScriptedLowDisk(std::deque<int>* answers) : answers_(answers) {}
    int Run() override
    {
        if (answers_->empty())
            return kLowDiskCancel;
        int a = answers_->front();
        answers_->pop_front();
        return a;
    }
    const char* Folder() const override { return ""; }
    // Points into this dialog, so the context is valid only while the dialog lives.
    LTaskContext* BeginProgress(const char*, bool) override { return &task_; }
    void EndProgress() override {}

private:
    std::deque<int>* answers_;
    LNullTaskContext task_;
};

// These live at file level because captureless lambdas and the plain function RawWriter have to
// reach them. SetUp puts back the starting values.
uint64_t gFreeBytes = kFreeSpaceUnknown;
std::vector<int64_t> gCues;
uint32_t gFactoryChannels = 0;

// Stands in for an encoder: it notes the channel count the save passes on, after any downmix, and
// writes plain 16-bit samples. A gFactoryChannels still at 0 means this writer never ran.
void RawWriter(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels)
{
    gFactoryChannels = channels;
    CreateRawAudioSink(out, path, rate, channels, kRawCodecInt16LE);
}

class SaveSound : public StorageFixture
{
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Default factories hold no test writer, so a test that needs a format installs its own
        // and nothing carries over from the test before.
        SetSaveWriterFactories(LSaveWriterFactories());
        gFreeBytes = kFreeSpaceUnknown;
        // The probe reads the global on each call, so a test changes the free space by assigning
        // gFreeBytes without installing a new probe.
        SetFreeDiskSpaceProbe([](const char*) { return gFreeBytes; });
        gCues.clear();
        gFactoryChannels = 0;
        out_ = root_ + "/out";
        mkdir(out_.c_str(), 0700);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back({alert.messageText, alert.informativeText, alert.buttons,
                               alert.showsSuppressionButton, alert.suppressionTitle});
            // Answers count buttons from 1 and are used front first. With none queued the answer
            // is 2, which is Cancel in the downmix question, so an unexpected question makes the
            // save fail instead of passing unnoticed.
            int answer = answers_.empty() ? 2 : answers_.front();
            if (!answers_.empty())
                answers_.pop_front();
            // Set before Respond, so the tick is already in place when the answer is delivered.
            alert.suppressionState = tick_;
            alert.Respond(platform::kAlertFirstButton + answer - 1);
        });
        // An empty panelPick_ plays a user who cancels; anything else is confirmed as the single
        // chosen path. Title and group names are recorded either way.
        platform::SetFilePanelPresenter([this](platform::FilePanel& panel) {
            panelTitles_.push_back(panel.title);
            for (auto& g : panel.groups)
                panelGroups_.push_back(g.name);
            if (panelPick_.empty())
                panel.Cancel();
            else
                panel.Confirm({panelPick_});
        });
    }
    void TearDown() override
    {
        // Both presenters capture this fixture, so they must be gone before it is destroyed.
        platform::SetAlertPresenter(nullptr);
        platform::SetFilePanelPresenter(nullptr);
        SetFreeDiskSpaceProbe(nullptr);
        SetSaveWriterFactories(LSaveWriterFactories());
        // Runs what the test left posted while the fixture's members still exist and before the
        // storage is torn down.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        StorageFixture::TearDown();
    }

    // A cached sound of quiet sines, one frequency per channel.
    LCutListAudio Sound(LSoundTime frames, uint8_t channels, uint32_t rate = 44100)
    {
        uint16_t id = AllocateCacheFileId();
        std::vector<float> data(size_t(frames) * channels);
        for (size_t i = 0; i < data.size(); ++i) {
            // Samples are interleaved: with two channels, index 7 is frame 3 of channel 1, whose
            // sine advances 0.02 radians per frame against 0.01 for channel 0. Distinct channels
            // make the data differ from one to the next.
            size_t frame = i / channels, ch = i % channels;
            data[i] = 0.25f * std::sin(float(frame) * 0.01f * float(ch + 1));
        }
        // The cache file takes the floats as raw bytes, four to a sample.
        std::vector<uint8_t> bytes(data.size() * 4);
        memcpy(bytes.data(), data.data(), bytes.size());
        WriteBytes(PathOf(id, ".aud"), bytes);
        WriteBytes(PathOf(id, ".grf"), {});
        WriteFormat(id, rate, channels);
        LCutListAudio list;
        MakeCacheFileCutList(id, &list);
        return list;
    }

    // The request keeps only the sound's address and its dialog callback captures the fixture, so
    // both must outlive it. Callers hold the cut list in a local variable for that reason.
    SaveRequest Request(const LCutListAudio& sound, const std::string& name)
    {
        SaveRequest r;
        r.sound = &sound;
        r.path = out_ + "/" + name;
        r.lowDiskDialog = [this](const char* folder, const char* title, const char* text) {
            // Joined with bars so that one string comparison checks folder, title and text
            // together.
            lowDiskCalls_.push_back(std::string(folder) + "|" + title + "|" + text);
            return std::unique_ptr<LLowDiskSpaceDialog>(new ScriptedLowDisk(&lowDiskAnswers_));
        };
        return r;
    }

    // The exact message expected when no writer can be had for the path.
    static std::string Unable(const std::string& path) { return "Unable to create file \"" + path + "\" for saving."; }

    std::string out_;
    RecordingTask task_;
    std::vector<SeenAlert> alerts_;
    std::deque<int> answers_;
    bool tick_ = false;
    std::deque<int> lowDiskAnswers_;
    std::vector<std::string> lowDiskCalls_;
    std::vector<std::string> panelTitles_, panelGroups_;
    std::string panelPick_;
};

TEST(SaveSoundTables, ChannelLimitsAskingAndTexts)
{
    struct Case
    {
        const char* extension;
        uint8_t channels;
        uint8_t kept;
    };
    // Each row gives the channels offered and the channels kept. Ten channels as .m4a become 8
    // while six stay six, .gsm and .amr always come down to one, and an empty extension keeps at
    // most two. The upper-case rows show that case doesn't matter.
    const Case cases[] = {
        {".gsm", 1, 1},  {".ogg", 1, 1},  {".gsm", 2, 1}, {".AMR", 6, 1}, {".flac", 2, 2}, {".mp3", 2, 2},
        {".wav", 6, 6},  {".WAV", 12, 12}, {".aiff", 6, 6}, {".aif", 6, 6}, {".dct", 3, 3}, {".raw", 8, 8},
        {".vox", 4, 4},  {".m4a", 6, 6},  {".m4a", 10, 8}, {".au", 8, 8}, {".aac", 9, 8}, {".m4r", 3, 3},
        {".rss", 6, 2},  {".spx", 6, 2},  {".mov", 4, 2}, {".mp3", 6, 2}, {".ogg", 6, 6}, {".opus", 8, 2},
        {".wma", 3, 2},  {".caf", 6, 6}, {".caf", 9, 8},  {".aifc", 6, 2}, {"", 6, 2},    {".flac", 3, 3}, {".FLAC", 8, 8},
        {".ogg", 3, 3},  {".flac", 9, 8}, {".ogg", 12, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveChannelLimit(c.extension, c.channels), c.kept) << c.extension << " " << int(c.channels);

    // Having a limit doesn't imply a question: .mp3 and .mov drop from 6 channels to 2 in the
    // table above, yet they are downmixed without asking.
    for (const char* e : {".wav", ".aiff", ".AIF", ".au", ".raw", ".rss", ".vox", ".dct", ".mp3", ".mov"})
        EXPECT_FALSE(SaveAsksBeforeDownmix(e)) << e;
    // FLAC and Ogg downmix only past eight channels, and ask first.
    for (const char* e : {".gsm", ".amr", ".m4a", ".m4r", ".aac", ".mpc", ".spx", ".opus", ".wma", ".flac", ".ogg"})
        EXPECT_TRUE(SaveAsksBeforeDownmix(e)) << e;

    // Only 1, 2, 6 and 8 channels carry a layout name. Other counts show the bare number, and zero
    // takes the plural.
    const std::pair<int, const char*> texts[] = {{0, "0 channels"},
                                                 {1, "1 channel (Mono)"},
                                                 {2, "2 channels (Stereo)"},
                                                 {3, "3 channels"},
                                                 {6, "6 channels (5.1 Surround)"},
                                                 {7, "7 channels"},
                                                 {8, "8 channels (7.1 Surround)"},
                                                 {10, "10 channels"}};
    for (auto& [n, text] : texts)
        EXPECT_EQ(GetChannelCountText(uint8_t(n)), text);

    const char* order = ".flac .wav .mov .aifc .caf .aac .m4a .m4r .mp3 .amr .ogg .opus .mpc .spx .wma .aiff .aif "
                        ".au .gsm .raw .rss .vox .m3u .pls .wpl .dct";
    std::string joined;
    for (const char* e : kWritableSaveExtensions)
        joined += std::string(joined.empty() ? "" : " ") + e;
    // Comparing the joined list pins the order as well as the contents, so adding, removing or
    // moving an extension fails here.
    EXPECT_EQ(joined, order);
    EXPECT_TRUE(IsWritableSaveExtension(".FLAC"));
    EXPECT_FALSE(IsWritableSaveExtension(".mpp"));
    EXPECT_FALSE(IsWritableSaveExtension(".txt"));
}

TEST(SaveSoundTables, FlacSeekHintsAndCuePositions)
{
    struct Hint
    {
        int64_t frames;
        uint32_t rate, outputRate, count, distance;
    };
    const Hint hints[] = {
        {441000, 44100, 44100, 100, 4096}, // 10 s: 107 blocks, capped at 100 points
        {2205, 44100, 44100, 1, 0},        // 0.05 s: no whole block
        {441000, 44100, 22050, 53, 4096},  // 220500 frames at the output rate
        {44100 * 60, 44100, 44100, 100, 6 * 4096}, // 646 blocks over 100 points
        {1000, 0, 44100, 1, 0},
        {1000, 44100, 0, 1, 0},
    };
    for (const Hint& h : hints) {
        // Preset to values no row expects, so a call that left its outputs untouched would fail.
        // The last two rows have a zero rate and must still give one point at distance 0.
        uint32_t count = 99999, distance = 99999;
        FlacSeekHints(h.frames, h.rate, h.outputRate, &count, &distance);
        EXPECT_EQ(count, h.count) << h.frames << " at " << h.outputRate;
        EXPECT_EQ(distance, h.distance) << h.frames << " at " << h.outputRate;
    }
    // Kept below the end and unless equal to the last kept one, after the move to the output rate
    // through whole milliseconds (100 frames: 2 ms, 88 frames).
    EXPECT_EQ(FlacCuePositions({0, 44100, 44100, 88200, 100, 441000, 500000}, 441000, 44100, 44100),
              (std::vector<int64_t>{0, 44100, 88200, 88}));
    // 44100 -> 22050: 1 and 2 frames are 0 ms, both land on 0; 88199 is 1999 ms, 44077 frames,
    // below the end of 44100.
    EXPECT_EQ(FlacCuePositions({1, 2, 44100, 88199, 88200}, 88200, 44100, 22050),
              (std::vector<int64_t>{0, 22050, 44077}));
}

// Covers a cut list with nothing in it and a null sound pointer. Messages and alerts pile up over
// both calls, so the checks at the end speak for both.
TEST_F(SaveSound, AnEmptySoundFailsWithoutAWord)
{
    LCutListAudio empty;
    SaveRequest r = Request(empty, "empty.wav");
    EXPECT_EQ(SaveSoundAsFile(&task_, &r), kSaveSoundFailed);
    SaveRequest none = Request(empty, "none.wav");
    none.sound = nullptr;
    EXPECT_EQ(SaveSoundAsFile(&task_, &none), kSaveSoundFailed);
    EXPECT_TRUE(task_.messages.empty());
    EXPECT_TRUE(alerts_.empty());
    EXPECT_FALSE(Exists(r.path));
}

TEST_F(SaveSound, StereoAsGsmAsksAndCancelWritesNothing)
{
    LSaveWriterFactories f;
    f.gsm = RawWriter;
    SetSaveWriterFactories(f);
    LCutListAudio sound = Sound(4410, 2);
    SaveRequest r = Request(sound, "talk.gsm");
    // Button 2 is Cancel.
    answers_ = {2};
    EXPECT_EQ(SaveSoundAsFile(&task_, &r), kSaveSoundFailed);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0].title, "Downmix to 1 channel (Mono)?");
    EXPECT_EQ(alerts_[0].message, "Your audio has 2 channels (Stereo), but Klangor can only save up to 1 channel "
                                  "(Mono) in .gsm format. In order to save to this format, the audio must be "
                                  "downmixed.");
    EXPECT_EQ(alerts_[0].buttons, (std::vector<std::string>{"Downmix to Save", "Cancel"}));
    EXPECT_TRUE(alerts_[0].suppressionShown);
    EXPECT_EQ(alerts_[0].suppressionTitle, "Don't ask again for this format");
    EXPECT_TRUE(task_.messages.empty());
    EXPECT_FALSE(Exists(r.path));
    // The key ends in the extension without its dot, so the choice is remembered per format.
    // Cancelling must not store it.
    EXPECT_EQ(Setting("Settings", "DontAskToDownmixgsm"), "<none>");

    // Downmix with the box ticked: saved, remembered, and not asked again.
    answers_ = {1};
    tick_ = true;
    EXPECT_EQ(SaveSoundAsFile(&task_, &r), kSaveSoundDone);
    EXPECT_EQ(Setting("Settings", "DontAskToDownmixgsm"), "1");
    EXPECT_TRUE(Exists(r.path));
    EXPECT_EQ(alerts_.size(), 2u);
    // No answer is queued now, so a repeated question would be cancelled and the save would fail.
    // Success with the alert count still at 2 shows that the stored setting was honoured.
    EXPECT_EQ(SaveSoundAsFile(&task_, &r), kSaveSoundDone);
    EXPECT_EQ(alerts_.size(), 2u);
    // Unticked, the question stays.
    SaveRequest many = Request(sound, "talk.m4a");
    // Ten channels exceed the .m4a limit of 8. The choice remembered for .gsm doesn't silence this
    // question, which comes up although this test installs no .m4a writer.
    LCutListAudio ten = Sound(100, 10);
    many.sound = &ten;
    answers_ = {2};
    tick_ = false;
    EXPECT_EQ(SaveSoundAsFile(&task_, &many), kSaveSoundFailed);
    ASSERT_EQ(alerts_.size(), 3u);
    EXPECT_EQ(alerts_[2].title, "Downmix to 8 channels (7.1 Surround)?");
    EXPECT_NE(alerts_[2].message.find("Your audio has 10 channels, but"), std::string::npos);
    EXPECT_EQ(Setting("Settings", "DontAskToDownmixm4a"), "<none>");
}

TEST_F(SaveSound, SixChannelsKeptByWaveAiffAndOgg)
{
    LCutListAudio sound = Sound(22050, 6);
    for (const char* name : {"six.wav", "six.aiff"}) {
        SaveRequest r = Request(sound, name);
        ASSERT_EQ(SaveSoundAsFile(&task_, &r), kSaveSoundDone) << name;
        EXPECT_EQ(Shell("soxi -c '" + r.path + "'"), "6\n") << name;
        // soxi -s counts samples per channel, so 22050 is expected and not six times that.
        EXPECT_EQ(Shell("soxi -s '" + r.path + "'"), "22050\n") << name;
        EXPECT_EQ(Shell("soxi -r '" + r.path + "'"), "44100\n") << name;
    }
    LSaveWriterFactories f;
    // Says yes to any component name, so the Ogg save can't fail for lack of an encoder program.
    f.findProgram = [](const char*, std::string& out) {
        out = "/bin/true";
        return true;
    };
    f.ogg = RawWriter;
    SetSaveWriterFactories(f);
    SaveRequest r = Request(sound, "six.ogg");
    EXPECT_EQ(SaveSoundAsFile(&task_, &r), kSaveSoundDone);
    // The writer received all six channels, so no downmix took place. The empty alert list below
    // covers the three saves of this test.
    EXPECT_EQ(gFactoryChannels, 6u);
    EXPECT_TRUE(alerts_.empty());
}

namespace {
// Count first, then distance.
uint32_t gSeekHints[2];
} // namespace

// The hints go to this file's writer only: nothing is stored that the next
// FLAC writer (an upload, another save) would read.
TEST_F(SaveSound, FlacHandsItsSeekHintsToItsWriterAndFailsWithoutOne)
{
    struct Case
    {
        LSoundTime frames;
        uint32_t count;
        uint32_t distance;
    };
    for (const Case& c : {Case{441000, 100, 4096}, Case{2205, 1, 0}}) {
        LSaveWriterFactories f;
        f.flac = [](LSoundSink* out, const char* path, uint32_t rate, uint8_t channels, const int64_t*, uint64_t,
                    const LSampleFormat&, uint32_t count, uint32_t distance) {
            gSeekHints[0] = count;
            gSeekHints[1] = distance;
            CreateRawAudioSink(out, path, rate, channels, kRawCodecInt16LE);
        };
        SetSaveWriterFactories(f);
        LCutListAudio sound = Sound(c.frames, 2);
        SaveRequest r = Request(sound, "song.flac");
        // Overwritten before each save, so values left by the previous round can't satisfy the
        // checks.
        gSeekHints[0] = gSeekHints[1] = 12345;
        ASSERT_EQ(SaveSoundAsFile(&task_, &r), kSaveSoundDone);
        EXPECT_EQ(gSeekHints[0], c.count);
        EXPECT_EQ(gSeekHints[1], c.distance);
        EXPECT_EQ(Setting("FlacEncode", "SeekpointCount"), "<none>");
        EXPECT_EQ(Setting("FlacEncode", "SeekpointDistance"), "<none>");

        // With no FLAC writer installed, .flac is still a known extension, but the save has to
        // report failure and leave no file.
        SetSaveWriterFactories(LSaveWriterFactories());
        r = Request(sound, "none.flac");
        task_.messages.clear();
        EXPECT_EQ(SaveSoundAsFile(&task_, &r), kSaveSoundFailed);
        // Never a WAV in disguise.
        EXPECT_EQ(task_.messages, std::vector<std::string>{Unable(r.path)});
        EXPECT_FALSE(Exists(r.path));
    }
}

TEST_F(SaveSound, FlacCueSheetGoesToTheFlacWriter)
{
    LSaveWriterFactories f;
    f.flac = [](LSoundSink* out, const char* path, uint32_t rate, uint8_t channels, const int64_t* cues,
                uint64_t count, const LSampleFormat&, uint32_t, uint32_t) {
        gCues.assign(cues, cues + count);
        CreateRawAudioSink(out, path, rate, channels, kRawCodecInt16LE);
    };
    SetSaveWriterFactories(f);
    LCutListAudio sound = Sound(44100, 1);
    SaveRequest r = Request(sound, "cues.flac");
    r.cuePositions = {0, 22050, 22050, 44100, 50000, 100};
    r.writeCueSheet = 1;
    ASSERT_EQ(SaveSoundAsFile(&task_, &r), kSaveSoundDone);
    // Of the six positions the second 22050 is a duplicate, 44100 equals the sound's length and
    // 50000 lies past it, so three remain. The order given is kept: 100 comes last and so does its
    // 88.
    EXPECT_EQ(gCues, (std::vector<int64_t>{0, 22050, 88})); // 100 frames are 2 ms
    // One channel of 44100 frames at two bytes each, so the raw file has no header.
    EXPECT_EQ(Slurp(r.path).size(), 44100u * 2);
    // Without the cue sheet the same writer gets none.
    gCues = {7};
    r.writeCueSheet = 0;
    ASSERT_EQ(SaveSoundAsFile(&task_, &r), kSaveSoundDone);
    // gCues held a 7 before this save, so an empty list means the writer ran and was given a count
    // of zero.
    EXPECT_TRUE(gCues.empty());
}

// Our FLAC writer takes the seek hints and cue positions the save computed
// at the writer's rate: the seek-point rule placed against them.
TEST_F(SaveSound, FlacWriterPlacesSeekPointsFromTheSaveHints)
{
    LSaveWriterFactories f;
    f.flac = CreateFlacSinkFromSettings;
    SetSaveWriterFactories(f);
    struct Case
    {
        LSoundTime frames;
        const char* outputRate; // "FlacEncoder"/"SampleRate", "0" the sound's
        int points;
        int64_t lastPoint;
        int64_t written;
    };
    // The last point is (points - 1) times the spacing: 53 points 4096 apart end at 52 * 4096 =
    // 212992, inside the 220500 frames written.
    const Case cases[] = {
        {441000, "0", 100, 99 * 4096, 441000},        // 107 frames, the table fills
        {441000, "22050", 53, 52 * 4096, 220500},     // 54 frames at the output rate
        {44100 * 60, "0", 100, 99 * 24576, 2646000},  // every sixth frame
        {2205, "0", 1, 0, 2205},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        // Written on each round, "0" included, so the rate of one case doesn't carry over to the
        // next.
        WriteSettingString(kSettingsCurrentUser, "FlacEncoder", "SampleRate", c.outputRate);
        LCutListAudio sound = Sound(c.frames, 1);
        SaveRequest r = Request(sound, "seek.flac");
        r.cuePositions = {44100, 88200};
        r.writeCueSheet = 1;
        ASSERT_EQ(SaveSoundAsFile(&task_, &r), kSaveSoundDone);
        const std::string quoted = "'" + r.path + "'";
        // The -s switch keeps flac quiet on success and error output is folded in, so any
        // complaint, or a failing exit code, spoils the exact "ok".
        EXPECT_EQ(Shell("flac -t -s " + quoted + " 2>&1 && echo ok"), "ok\n");
        EXPECT_EQ(Shell("metaflac --show-total-samples " + quoted), std::to_string(c.written) + "\n");
        const std::string table = Shell("metaflac --list --block-type=SEEKTABLE " + quoted);
        // The newline in the searched text keeps "1" from matching "100"; the comma after the
        // sample number below does the same job.
        EXPECT_NE(table.find("seek points: " + std::to_string(c.points) + "\n"), std::string::npos) << table;
        EXPECT_NE(table.find("point " + std::to_string(c.points - 1) + ": sample_number=" +
                             std::to_string(c.lastPoint) + ","),
                  std::string::npos)
            << table;
        // A placeholder would mean that more points were reserved than the writer could fill.
        EXPECT_EQ(table.find("PLACEHOLDER"), std::string::npos);
        const std::string cues = Shell("metaflac --list --block-type=CUESHEET " + quoted);
        // Asks whether the second cue, scaled to the output rate, falls inside the sound. At 22050
        // it is 88200 * 220500 / 441000 = 44100, below 220500. For the 2205-frame sound both cues
        // lie past the end.
        if (c.written > 88200 * c.written / c.frames) {
            const int64_t second = 88200 * c.written / c.frames;
            EXPECT_NE(cues.find("offset: " + std::to_string(second) + "\n"), std::string::npos) << cues;
            // Track 170 is the lead-out of a CD cue sheet and must start exactly where the sound
            // ends.
            EXPECT_NE(cues.find("offset: " + std::to_string(c.written) + "\n      number: 170"), std::string::npos)
                << cues;
        } else {
            EXPECT_EQ(cues, "") << "no cue point lies inside the sound";
        }
    }
}

TEST_F(SaveSound, ExtensionsWithoutAWriterOrComponentFailWithTheMessage)
{
    LSaveWriterFactories f;
    f.mp3 = RawWriter;
    // An MP3 writer is installed, but its component is reported missing, so a.mp3 has to fail like
    // the unknown extensions.
    f.findProgram = [](const char*, std::string&) { return false; };
    SetSaveWriterFactories(f);
    LCutListAudio sound = Sound(1000, 2);
    for (const char* name : {"a.txt", "a.mpp", "noextension", "a.mp3"}) {
        SaveRequest r = Request(sound, name);
        task_.messages.clear();
        EXPECT_EQ(SaveSoundAsFile(&task_, &r), kSaveSoundFailed) << name;
        EXPECT_EQ(task_.messages, std::vector<std::string>{Unable(r.path)}) << name;
        EXPECT_FALSE(Exists(r.path)) << name;
    }
    // Still zero after the loop: the MP3 writer wasn't even called for a.mp3.
    EXPECT_EQ(gFactoryChannels, 0u);
    // With the component present the MP3 writer is used.
    f.findProgram = [](const char* component, std::string& out) {
        out = std::string("/opt/") + component;
        return strcmp(component, kComponentMp3EncoderName) == 0;
    };
    SetSaveWriterFactories(f);
    SaveRequest r = Request(sound, "a.mp3");
    EXPECT_EQ(SaveSoundAsFile(&task_, &r), kSaveSoundDone);
    EXPECT_EQ(gFactoryChannels, 2u);
}

// A real write failure (the file size limit) in a child process, and a
// cancelled save: the file that was there stays byte for byte.
TEST_F(SaveSound, FailedOrCancelledSavesLeaveTheTargetByteIdentical)
{
    // Even at one byte per sample this makes 400000 bytes, well over the 131072 allowed in the
    // child, so the write is bound to hit the limit.
    LCutListAudio sound = Sound(200000, 2);
    std::string target = out_ + "/keep.wav";
    // Kept outside out_, because the last check lists that folder and expects the target alone.
    std::string copy = root_ + "/keep.copy";
    std::string original = "RIFF an older file that must survive\n";
    std::ofstream(target, std::ios::binary) << original;
    std::ofstream(copy, std::ios::binary) << original;

    // The size limit and the ignored signal last for the life of a process, so they are confined
    // to a child.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal kills the process at the limit. Ignored, it lets the write return
        // an error that the save can handle.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = {128 * 1024, 128 * 1024};
        setrlimit(RLIMIT_FSIZE, &small);
        SaveRequest r = Request(sound, "keep.wav");
        RecordingTask task;
        const int result = SaveSoundAsFile(&task, &r);
        // The user is told the write failed, once.
        const std::vector<std::string> told{"Unable to write file \"" + r.path + "\". The file was not saved."};
        // _exit skips the test framework's and the parent's cleanup in the child. The exit code
        // carries both facts: the result times ten, plus 1 if the one expected message was shown.
        // Only eight bits survive, so the result must stay small.
        _exit(result * 10 + (task.messages == told ? 1 : 0));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status has a meaning only if the child ended normally.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kSaveSoundFailed * 10 + 1) << "failed, with the message";
    EXPECT_EQ(system(("cmp -s '" + target + "' '" + copy + "'").c_str()), 0);

    SaveRequest r = Request(sound, "keep.wav");
    // The fourth cancellation check answers yes, so the save has already begun when it is stopped.
    task_.cancelAfterChecks = 3;
    EXPECT_EQ(SaveSoundAsFile(&task_, &r), kSaveSoundCancelled);
    EXPECT_EQ(system(("cmp -s '" + target + "' '" + copy + "'").c_str()), 0);
    // The -A switch lists dot files too, so a leftover temporary file from the failed or the
    // cancelled save would show up here.
    EXPECT_EQ(Shell("ls -A '" + out_ + "'"), "keep.wav\n");
}

TEST_F(SaveSound, LowDiskSpaceGivesUpRetriesOrMovesTheSave)
{
    LCutListAudio sound = Sound(1000, 2); // needs 8000 bytes
    const std::string warning = "Cannot save the file \"" + out_ +
                                "/low.wav\" because there is not enough free disk space. Please try saving the file "
                                "to a different location or making more space by removing unwanted files then try "
                                "again.";
    // Exactly the 1000 * 2 * 4 bytes needed, and still too little: the free space must exceed the
    // need, as the 8001 further down does.
    gFreeBytes = 8000;

    // Give up.
    SaveRequest r = Request(sound, "low.wav");
    lowDiskAnswers_ = {kLowDiskCancel};
    EXPECT_EQ(SaveSoundAsFile(&task_, &r), kSaveSoundFailed);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0].title, "Low Disk Space");
    EXPECT_EQ(alerts_[0].message, warning);
    EXPECT_EQ(alerts_[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(lowDiskCalls_,
              std::vector<std::string>{out_ + "|Save Failed|Save failed due to insufficient free space."});
    EXPECT_FALSE(Exists(r.path));

    // Another place, then the panel is cancelled.
    lowDiskAnswers_ = {kLowDiskChooseLocation};
    // panelPick_ is still empty, so the panel is cancelled. The save fails and the request keeps
    // its old path.
    EXPECT_EQ(SaveSoundAsFile(&task_, &r), kSaveSoundFailed);
    EXPECT_EQ(panelTitles_, std::vector<std::string>{"Save Select Region As"});
    EXPECT_EQ(panelGroups_, std::vector<std::string>{"Wave (*.wav)"});
    EXPECT_EQ(r.path, out_ + "/low.wav");

    // Another place chosen: the check runs for it and the path follows.
    std::string other = root_ + "/elsewhere";
    mkdir(other.c_str(), 0700);
    panelPick_ = other + "/moved.wav";
    lowDiskAnswers_ = {kLowDiskChooseLocation};
    // Only the new folder has room; the first one still reports 8000, so success depends on the
    // check being repeated for the chosen place.
    SetFreeDiskSpaceProbe([](const char* folder) {
        return std::string(folder).find("elsewhere") != std::string::npos ? kFreeSpaceUnknown : gFreeBytes;
    });
    EXPECT_EQ(SaveSoundAsFile(&task_, &r), kSaveSoundDone);
    EXPECT_EQ(r.path, panelPick_);
    EXPECT_EQ(Shell("soxi -s '" + r.path + "'"), "1000\n");
    EXPECT_FALSE(Exists(out_ + "/low.wav"));

    // Try again once space was freed.
    SaveRequest again = Request(sound, "low.wav");
    SetFreeDiskSpaceProbe([](const char*) { return gFreeBytes; });
    lowDiskAnswers_ = {kLowDiskTryAgain};
    lowDiskCalls_.clear();
    // Alerts accumulate over the whole test, so the new one is counted from here.
    size_t before = alerts_.size();
    // The dialog's answer frees the space.
    static int calls;
    // The counter is static so that the captureless probe can use it, and it needs resetting in
    // case the test runs again in the same process.
    calls = 0;
    // The first check sees 0 bytes and brings up the dialog; after Try Again the second sees 8001
    // and the save goes through. That leaves one dialog and one new alert.
    SetFreeDiskSpaceProbe([](const char*) { return ++calls > 1 ? uint64_t(8001) : uint64_t(0); });
    EXPECT_EQ(SaveSoundAsFile(&task_, &again), kSaveSoundDone);
    EXPECT_EQ(lowDiskCalls_.size(), 1u);
    EXPECT_EQ(alerts_.size(), before + 1);
    EXPECT_TRUE(Exists(again.path));
}

} // namespace
