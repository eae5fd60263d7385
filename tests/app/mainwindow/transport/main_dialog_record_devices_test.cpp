// The device checks before a take over the null input devices of a fixed
// device table (a stereo, a mono-only and a 44100-only microphone), real
// recorders and sox-made documents in real caches: the format search's order
// and progress, the conversion offer and its posted restart, the rate
// question, the free-space refusal and the failure paths with their usage
// records. Message boxes are answered by a script.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/transport/record_device_checks.h"
#include "audio/analysis/cache_retention.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "editor/files/format_conversion.h"
#include "editor/filewindow/file_window.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "playback/devices/audio_devices.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace pa = platform::audio;

// Builds a table entry with one input buffer. The first rate given is also the nominal rate, so
// {8000, 16000, 44100, 48000} starts at 8000, and an empty list falls back to 44100.
pa::Device Mic(uint32_t id, const char* uid, const char* name, int channels, std::vector<double> rates)
{
    pa::Device d;
    d.id = id;
    d.uid = uid;
    d.name = name;
    d.inputBuffers.push_back({channels, {}});
    d.rates = std::move(rates);
    // This must read d.rates, because the parameter has already been moved from.
    d.nominalRate = d.rates.empty() ? 44100 : d.rates.front();
    return d;
}

// A real main dialog with two seams for the tests: commands that would start a take or open the
// options are only noted, and the record dialogs go through Answers, which forwards to the shown
// ones unless a test has scripted the answer.
class DeviceCheckWindow : public MainDialog
{
public:
    DeviceCheckWindow() { recordFacet.SetDialogs(&answers_); }
    // The facet belongs to the base class and outlives answers_, so the pointer is taken back
    // before the member is destroyed.
    ~DeviceCheckWindow() override { recordFacet.SetDialogs(nullptr); }
    void OnCommand(int command, int extraDetail) override
    {
        // The first three are the restart commands for modes 3, 0 and 1, and 3029 opens the
        // options. They stop here, so a posted restart doesn't begin a second take by itself; a
        // test that wants one calls StartRecorder again.
        if (command == 3001 || command == 3021 || command == 3026 || command == 3029) {
            posted.push_back(command);
            return;
        }
        MainDialog::OnCommand(command, extraDetail);
    }

    std::vector<int> posted;
    std::vector<std::string> noInputDialogs;
    bool noInputAnswer = false;
    // Counts requested searches, including those that searchClosed ends at once.
    int searches = 0;
    bool searchClosed = false;

private:
    // A person's answers: the no-input dialog's and a closed search window;
    // the search itself runs as shown.
    struct Answers : MainDialogRecordDialogs
    {
        Answers(DeviceCheckWindow& window, MainDialogRecordDialogs& shown) : window(window), shown(shown) {}
        void OpenInitializingRecorder() override { shown.OpenInitializingRecorder(); }
        bool InitializingRecorderStep() override { return shown.InitializingRecorderStep(); }
        void CloseInitializingRecorder() override { shown.CloseInitializingRecorder(); }
        bool RunRecordFormatSearch(int32_t wantedRate, uint8_t wantedChannels, int32_t* rate,
                                   uint8_t* channels) override
        {
            ++window.searches;
            // A closed window returns false and leaves rate and channels unwritten.
            if (window.searchClosed)
                return false;
            return shown.RunRecordFormatSearch(wantedRate, wantedChannels, rate, channels);
        }
        bool ShowNoAudioInputDialog(const char* deviceText) override
        {
            window.noInputDialogs.push_back(deviceText);
            return window.noInputAnswer;
        }
        AudioCacheSink* MakeTakeSink(LCutListAudio* recorded) override
        {
            return shown.MakeTakeSink(recorded);
        }
        DeviceCheckWindow& window;
        MainDialogRecordDialogs& shown;
    };
    // The window is still under construction when this reference is bound, so the Answers
    // constructor may only store it and must not call into it.
    Answers answers_{*this, shownRecordDialogs};
};

// Reads a user setting as text. A missing key gives "<absent>", which lets a test tell a setting
// that was never written from one written as an empty string.
std::string Setting(const char* section, const char* key)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "<absent>", text);
    return text;
}

// Gives each test a shown main window, its own cache folder, a replaceable device table and
// scripted message boxes. The hooks it installs are global, so whatever SetUp or a test installs
// has to be taken out again in TearDown.
class RecordDeviceChecks : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        pa::testing::ResetAll();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Each alert is flattened to "message|informative text|button|button..." and answered at
        // once, so no test blocks on a box and one string comparison covers the text and the
        // buttons' order.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            std::string line = alert.messageText + "|" + alert.informativeText;
            for (const std::string& b : alert.buttons)
                line += "|" + b;
            alerts_.push_back(line);
            // The position in alerts_ selects the answer. Clearing alerts_ therefore restarts the
            // script at answers_[0], and tests that loop over cases clear the one and set the
            // other together.
            const size_t n = alerts_.size() - 1;
            // An alert beyond the script gets the second button, which is Cancel in the two-button
            // offers, so an unexpected question doesn't agree to anything.
            alert.Respond(n < answers_.size() ? answers_[n] : platform::kAlertFirstButton + 1);
        });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
        // The default table has one stereo device with all standard rates; tests that need a
        // limited device replace it.
        UseDevices({Mic(60, "stereo-mic", "Stereo Mic", 2, pa::Device::StandardRates())});
        // The variant is a static member, so it is set back to -1 here and in TearDown to keep a
        // test's 0 or 1 from reaching the next one.
        MainDialogRecordFacet::suggestOtherRecordDevice = -1;
    }
    void TearDown() override
    {
        // The order matters: the target is dropped and a running recorder stopped while the window
        // still exists, then the window goes, and only then are the remaining posts run and the
        // hooks removed.
        window_.notificationsFacet.recordingTarget = nullptr;
        if (window_.notificationsFacet.recorder)
            window_.notificationsFacet.recorder->Stop();
        window_.DestroyWindow();
        // Runs whatever is still posted, so that a command left by one test isn't delivered during
        // the next.
        while (platform::RunLoop::Step(false)) {
        }
        SetCacheFolder("");
        SetFreeDiskSpaceProbe(nullptr);
        // The presenter captures this fixture, so it may not stay installed after the test.
        platform::SetAlertPresenter(nullptr);
        // The device layer was handed the address of table_, which dies with the fixture.
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        MainDialogRecordFacet::suggestOtherRecordDevice = -1;
        ShellSandbox::TearDown();
    }
    // Replaces the whole device table. The layer gets a pointer to the member and not to the
    // argument, so the table stays valid until TearDown; positions in the vector are the device
    // indexes the tests use.
    void UseDevices(std::vector<pa::Device> devices)
    {
        table_ = std::move(devices);
        pa::testing::SetDeviceTable(&table_);
    }
    // Makes a 16-bit file in the sandbox folder from sox's null input and returns its path. For
    // example "-r 48000 -c 2" with "synth 0.5 sine 440" gives half a second of a stereo tone. A
    // failed run is reported but the path is still returned, so the open that follows fails too.
    std::string Sox(const char* name, const std::string& format, const std::string& effects)
    {
        const std::string path = folder_ + "/" + name;
        EXPECT_EQ(system(("sox -n " + format + " -b 16 '" + path + "' " + effects + " 2>/dev/null").c_str()),
                  0)
            << "sox is missing";
        return path;
    }
    // Opens a file and makes its window the recording target. It returns a value, so it can only
    // use EXPECT, not ASSERT; callers check the result for null before they use it.
    KRFileWindow* Open(const std::string& path)
    {
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        KRFileWindow* w = window_.Documents().GetActiveFileWindow();
        EXPECT_TRUE(w && w->Document());
        window_.notificationsFacet.recordingTarget = w;
        return w;
    }
    // The device is marked as tested, so a start probes only the window.
    void MarkTested(const char* name)
    {
        // The key is the device's name, not its uid, so the text has to match the name given to
        // Mic.
        WriteSettingString(kSettingsCurrentUser, "RecordingTest", name, "1");
    }
    // Posted commands reach OnCommand only when the loop is stepped. Tests can therefore check
    // that nothing was posted early or started directly, then call this and look at
    // window_.posted.
    void DrainPosts()
    {
        while (platform::RunLoop::Step(false)) {
        }
    }

    DeviceCheckWindow window_;
    std::vector<pa::Device> table_;
    std::vector<std::string> alerts_;
    // Button codes for the alerts, in the order they appear. The window's member of the same name
    // is a different thing: it answers the record dialogs.
    std::vector<int> answers_;
};

// Records what the search shows and cancels after a number of tests.
class SearchContext : public LNullTaskContext
{
public:
    // Says no cancelAfter times and then yes: with 1, the first question gives false and the
    // second true, and with 0 the first already gives true. At the default of -1 it never cancels
    // and tests stays 0.
    bool IsCancelled() override { return cancelAfter >= 0 && ++tests > cancelAfter; }
    void SetStatusText(const char* text, int line) override
    {
        // Keeps only the first status line, so the expected list isn't mixed with text for other
        // lines.
        if (line == 0)
            status.push_back(text);
    }
    void SetProgress(double fraction) override { progress = fraction; }

    int cancelAfter = -1;
    int tests = 0;
    std::vector<std::string> status;
    double progress = 0;
};

// The usable rates a device with these offered rates gives for the
// standard ones: the first offered at or above, else the last (a formula
// of the device layer, worked out by hand here).
TEST_F(RecordDeviceChecks, SearchTriesUsableRatesFromTheWantedUpThenDownWantedChannelsFirst)
{
    UseDevices({Mic(61, "four", "Four Rates", 2, {8000, 16000, 44100, 48000})});
    // Standard rates:   6000 8000 11025 12000 16000 22050 24000 32000 44100 48000 64000 ... 192000
    // usable:           8000 8000 16000 16000 16000 44100 44100 44100 44100 48000 48000 ... 48000
    // k = 8 (the last usable 44100); from 8 up, then 7 down; (44100, 2) itself is skipped.
    std::vector<std::pair<int32_t, int>> expected = {{44100, 2}};
    // Positions 8 to 14 of the 15 standard rates. Repeated usable rates stay in the list, so 48000
    // is expected six times in a row.
    const std::vector<int32_t> up = {44100, 48000, 48000, 48000, 48000, 48000, 48000};
    const std::vector<int32_t> down = {44100, 44100, 44100, 16000, 16000, 16000, 8000, 8000};
    // The wanted channel count goes through all rates before the other count begins. Each count
    // has 7 + 8 = 15 entries, and stereo loses the four that equal (44100, 2), so 1 + 11 + 15 = 27
    // tries are expected.
    for (int c : {2, 1}) {
        for (int32_t r : up)
            if (!(r == 44100 && c == 2))
                expected.push_back({r, c});
        for (int32_t r : down)
            if (!(r == 44100 && c == 2))
                expected.push_back({r, c});
    }
    std::vector<std::pair<int32_t, int>> tried;
    SearchContext task;
    int32_t rate = 0;
    uint8_t channels = 0;
    // The trial refuses every format and only logs it, which makes the search run through its
    // whole order.
    const bool found = SearchRecordFormat(
        &task, {0, 0, 1}, 44100, 2,
        [&](int32_t r, uint8_t c, int32_t*, uint8_t*) {
            tried.push_back({r, c});
            return false;
        },
        &rate, &channels);
    EXPECT_FALSE(found);
    // Compares the order as well as the contents, duplicates included.
    EXPECT_EQ(tried, expected);
    // 1 at the start, 15 rate look-ups, one per failed try after the first.
    EXPECT_NEAR(task.progress, double(1 + 15 + expected.size() - 1) / 46, 1e-12);
    // Fatal, because the lines below index the first three entries.
    ASSERT_GE(task.status.size(), 3u);
    EXPECT_EQ(task.status[0], "Checking Sample rate: 44100 Channels: Stereo");
    EXPECT_EQ(task.status[1], "Checking other configuration");
    EXPECT_EQ(task.status[2], "Checking Sample rate: 48000 Channels: Stereo");
    EXPECT_EQ(task.status.back(), "Checking Sample rate: 8000 Channels: Mono");
}

TEST_F(RecordDeviceChecks, SearchEndsAtTheFirstStartWithWhatTheDeviceDelivered)
{
    struct Case
    {
        const char* what;
        int succeedAt; // index of the try that starts
        int cancelAfter;
        bool found;
        int32_t rate;
        uint8_t channels;
        int tries;
    };
    // The trial reports 22050 mono although 44100 stereo was asked for, so a search that returned
    // its own request instead of the delivered format would fail the first two rows.
    const Case cases[] = {
        {"the wanted format starts", 0, -1, true, 22050, 1, 1},
        {"the fourth try starts", 3, -1, true, 22050, 1, 4},
        {"the window closes after the wanted try", 3, 1, false, 0, 0, 1},
        {"the window closes at once", 0, 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SearchContext task;
        task.cancelAfter = c.cancelAfter;
        int tries = 0;
        int32_t rate = 0;
        uint8_t channels = 0;
        const bool found = SearchRecordFormat(
            &task, {0, 0, 1}, 44100, 2,
            [&](int32_t, uint8_t, int32_t* gotRate, uint8_t* gotChannels) {
                // The comparison uses the count before this call and the increment includes it:
                // with succeedAt 3 the fourth call succeeds and tries ends at 4.
                if (tries++ != c.succeedAt)
                    return false;
                *gotRate = 22050;
                *gotChannels = 1;
                return true;
            },
            &rate, &channels);
        EXPECT_EQ(found, c.found) << c.what;
        EXPECT_EQ(tries, c.tries) << c.what;
        // The rows that find nothing expect 0, so a cancelled search must leave both outputs as
        // they were.
        EXPECT_EQ(rate, c.rate) << c.what;
        EXPECT_EQ(channels, c.channels) << c.what;
    }
}

// Uses TryRecordFormat on the null devices instead of a scripted trial. The mono microphone turns
// a stereo request into one channel, and the 44100-only one turns 48000 and 22050 into 44100 while
// keeping the channels asked for.
TEST_F(RecordDeviceChecks, RealTrialsReadTheDevicesFormatBack)
{
    UseDevices({Mic(62, "mono", "Mono Mic", 1, pa::Device::StandardRates()),
                Mic(63, "cd", "CD Rate Mic", 2, {44100})});
    struct Case
    {
        LSoundRecordDevice device;
        int32_t rate;
        uint8_t channels;
        int32_t gotRate;
        uint8_t gotChannels;
    };
    const Case cases[] = {
        {{0, 0, 0}, 44100, 2, 44100, 1},
        {{0, 0, 0}, 48000, 1, 48000, 1},
        {{1, 0, 1}, 48000, 2, 44100, 2},
        {{1, 0, 1}, 22050, 1, 44100, 1},
    };
    for (const Case& c : cases) {
        SearchContext task;
        int32_t rate = 0;
        uint8_t channels = 0;
        ASSERT_TRUE(SearchRecordFormat(
            &task, c.device, c.rate, c.channels,
            [&](int32_t r, uint8_t ch, int32_t* gr, uint8_t* gc) {
                return TryRecordFormat(c.device, r, ch, gr, gc);
            },
            &rate, &channels))
            << c.device.deviceIndex << " " << c.rate;
        EXPECT_EQ(rate, c.gotRate) << c.device.deviceIndex << " " << c.rate;
        EXPECT_EQ(channels, c.gotChannels) << c.device.deviceIndex << " " << c.rate;
    }
    int32_t r = 0;
    uint8_t ch = 0;
    // The table has two entries, so index 5 names no device and the trial must fail.
    EXPECT_FALSE(TryRecordFormat({5, 0, 0}, 44100, 2, &r, &ch)) << "no such device";
}

// Follows the conversion path from start to restart: the first start finds a mismatch, asks,
// converts the document, posts a command and returns false; the second start, on the converted
// document, has to run without a question.
TEST_F(RecordDeviceChecks, AStereoDocumentOnAMonoOnlyDeviceIsOfferedMonoAndRestartsThroughTheCommand)
{
    UseDevices({Mic(62, "mono", "Mono Mic", 1, pa::Device::StandardRates())});
    MarkTested("Mono Mic");
    struct Case
    {
        int32_t mode;
        int command;
    };
    // Each recording mode has its own restart command, and a wrong pairing would restart in
    // another mode.
    for (const Case& c : {Case{3, 3001}, Case{1, 3026}, Case{0, 3021}}) {
        alerts_.clear();
        window_.posted.clear();
        // Accepts both boxes, first Apply Changes and then Continue Recording.
        answers_ = {platform::kAlertFirstButton, platform::kAlertFirstButton};
        // The mode is part of the file name, so each round opens a fresh stereo file such as
        // s3.wav and not the one already converted to mono.
        KRFileWindow* w = Open(Sox(("s" + std::to_string(c.mode) + ".wav").c_str(), "-r 44100 -c 2",
                                   "synth 0.5 sine 440 vol 0.5"));
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(
            window_.recordFacet.StartRecorder(w, c.mode, LSoundSink(new LNullSoundSink(44100, 2, false))))
            << "the take waits for the posted command";
        ASSERT_EQ(alerts_.size(), 2u);
        EXPECT_EQ(alerts_[0],
                  "Record|In order to record using the selected device, your channels/sample rate need to be "
                  "adjusted. To proceed, your configuration needs to be changed to:\n\nSample Rate: 44100 "
                  "Hz\nChannels: Mono\n\nWould you like Klangor to apply changes?|Apply Changes|Cancel");
        EXPECT_EQ(alerts_[1],
                  "Record|Configuration has been applied successfully!|Continue Recording|Cancel");
        // The document is converted before the restart command has run.
        EXPECT_EQ(w->Document()->sound.GetChannels(), 1);
        EXPECT_EQ(w->Document()->sound.GetRate(), 44100);
        EXPECT_EQ(window_.RecorderState(), 0);
        EXPECT_TRUE(window_.posted.empty()) << "not started at once";
        DrainPosts();
        EXPECT_EQ(window_.posted, std::vector<int>{c.command}) << c.mode;

        // The command's second start finds the format the device records.
        alerts_.clear();
        // OnCommand only noted the command, so the test makes the second start itself, now with a
        // mono sink.
        EXPECT_TRUE(
            window_.recordFacet.StartRecorder(w, c.mode, LSoundSink(new LNullSoundSink(44100, 1, false))));
        EXPECT_TRUE(alerts_.empty());
        EXPECT_NE(window_.RecorderState(), 0);
        // The next round expects the recorder state to be 0 after its first start.
        window_.notificationsFacet.recorder->Stop();
    }
}

TEST_F(RecordDeviceChecks, CancellingTheOfferLeavesTheDocumentAndStartsNothing)
{
    UseDevices({Mic(62, "mono", "Mono Mic", 1, pa::Device::StandardRates())});
    MarkTested("Mono Mic");
    answers_ = {platform::kAlertFirstButton + 1};
    KRFileWindow* w = Open(Sox("c.wav", "-r 48000 -c 2", "synth 0.5 sine 440 vol 0.5"));
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(window_.recordFacet.StartRecorder(w, 3, LSoundSink(new LNullSoundSink(48000, 2, false))));
    ASSERT_EQ(alerts_.size(), 1u);
    // Only the channels differ from the document: the device has 48000, so the offer keeps that
    // rate.
    EXPECT_NE(alerts_[0].find("Sample Rate: 48000 Hz\nChannels: Mono"), std::string::npos) << alerts_[0];
    EXPECT_EQ(w->Document()->sound.GetChannels(), 2);
    EXPECT_EQ(window_.RecorderState(), 0);
    DrainPosts();
    EXPECT_TRUE(window_.posted.empty());
    EXPECT_TRUE(window_.noInputDialogs.empty()) << "the user decided: no failure dialog";
}

TEST_F(RecordDeviceChecks, ADocumentInTheDevicesFormatRecordsWithoutAQuestion)
{
    MarkTested("Stereo Mic");
    KRFileWindow* w = Open(Sox("ok.wav", "-r 48000 -c 2", "synth 0.5 sine 440 vol 0.5"));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(window_.recordFacet.StartRecorder(w, 3, LSoundSink(new LNullSoundSink(48000, 2, false))));
    EXPECT_TRUE(alerts_.empty());
    EXPECT_EQ(w->recordProbeState, kRecordProbeMatches);
    // A running take in mode 3 is state 2, a waiting one in mode 0 is state 1, and 0 means that
    // nothing runs.
    EXPECT_EQ(window_.RecorderState(), 2) << "normal mode records at once";
    // The first take has to end here so that the state read below belongs to the mode 0 start.
    window_.notificationsFacet.recorder->Stop();
    // Voice activation waits for a voice.
    ASSERT_TRUE(window_.recordFacet.StartRecorder(w, 0, LSoundSink(new LNullSoundSink(48000, 2, false))));
    EXPECT_EQ(window_.RecorderState(), 1);
    window_.notificationsFacet.recorder->Stop();
}

// One failed probe is not final. The search tries the document's own format first, that try works,
// and since the format then matches there is no conversion offer.
TEST_F(RecordDeviceChecks, ADeviceThatFailedOnceIsSearchedAndStarts)
{
    MarkTested("Stereo Mic");
    KRFileWindow* w = Open(Sox("f.wav", "-r 44100 -c 2", "synth 0.5 sine 440 vol 0.5"));
    ASSERT_NE(w, nullptr);
    pa::testing::FailNextCreate(true); // the window's probe fails; the device is there
    ASSERT_TRUE(window_.recordFacet.StartRecorder(w, 3, LSoundSink(new LNullSoundSink(44100, 2, false))));
    EXPECT_EQ(window_.searches, 1);
    EXPECT_EQ(w->recordProbeState, kRecordProbeMatches);
    EXPECT_TRUE(alerts_.empty());
    EXPECT_TRUE(window_.noInputDialogs.empty());
    window_.notificationsFacet.recorder->Stop();
}

TEST_F(RecordDeviceChecks, AClosedSearchWindowLeadsToTheFailureDialog)
{
    MarkTested("Stereo Mic");
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "CmRecord", "3"); // no device offer
    KRFileWindow* w = Open(Sox("x.wav", "-r 44100 -c 2", "synth 0.5 sine 440 vol 0.5"));
    ASSERT_NE(w, nullptr);
    window_.searchClosed = true;
    // Answers the failure dialog with its Settings choice, which is what posts 3029 at the end.
    window_.noInputAnswer = true;
    pa::testing::FailNextCreate(true);
    EXPECT_FALSE(window_.recordFacet.StartRecorder(w, 3, LSoundSink(new LNullSoundSink(44100, 2, false))));
    EXPECT_EQ(window_.searches, 1);
    EXPECT_EQ(window_.noInputDialogs, std::vector<std::string>{"\"Stereo Mic\""});
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "Recfail");
    // The usage record holds the device's uid, while the dialog above shows its quoted name.
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "stereo-mic");
    DrainPosts();
    EXPECT_EQ(window_.posted, std::vector<int>{3029}) << "Settings opens the options";
}

TEST_F(RecordDeviceChecks, SampleRateQuestionOnlyForADocumentWithAudio)
{
    UseDevices({Mic(63, "cd", "CD Rate Mic", 2, {44100})});
    struct Case
    {
        const char* effects; // sox: a tone; null: a new empty document
        int answer;
        bool result;
        int32_t rate;
        size_t alerts;
    };
    // In the first row the scripted Cancel is never used, because an empty document changes to
    // 44100 without a question. The other two rows have audio and differ only in the answer;
    // Cancel must leave the document at 48000.
    const Case cases[] = {
        {nullptr, platform::kAlertFirstButton + 1, true, 44100, 0},
        {"synth 0.5 sine 440", platform::kAlertFirstButton, true, 44100, 1},
        {"synth 0.5 sine 440", platform::kAlertFirstButton + 1, false, 48000, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        alerts_.clear();
        answers_ = {c.answer};
        KRFileWindow* w = nullptr;
        if (c.effects) {
            w = Open(Sox(("r" + std::to_string(n++) + ".wav").c_str(), "-r 48000 -c 2", c.effects));
        } else {
            LCutListAudio empty;
            empty.SetFormat(48000, 2);
            window_.filesFacet.NewFileWindowForSound(empty);
            // Open isn't used for the new document, so the recording target is set here.
            w = window_.notificationsFacet.recordingTarget = window_.Documents().GetActiveFileWindow();
        }
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->Document()->sound.GetRate(), 48000);
        // Starts as the opposite of the expected value, so a call that forgot to write the flag
        // would be noticed, also in the cancelled case.
        bool converted = !c.result;
        EXPECT_EQ(window_.recordFacet.CheckRecordSampleRate(&converted), c.result)
            << (c.effects ? c.effects : "empty");
        EXPECT_EQ(converted, c.result) << (c.effects ? c.effects : "empty");
        EXPECT_EQ(window_.notificationsFacet.recordingTarget->Document()->sound.GetRate(), c.rate)
            << (c.effects ? c.effects : "empty");
        ASSERT_EQ(alerts_.size(), c.alerts) << (c.effects ? c.effects : "empty");
        if (c.alerts) {
            EXPECT_EQ(
                alerts_[0],
                "Continue recording at 44100 samples per second?|This recording device does not support "
                "recording at 48000 samples per second. Would you like to continue recording, at 44100 "
                "samples per second? Existing audio will also be converted. You can convert the "
                "samplerate afterwards if required.|Convert and Record at 44100|Cancel");
        }
    }
    // A rate the device has: nothing asked, nothing converted.
    alerts_.clear();
    KRFileWindow* w = Open(Sox("same.wav", "-r 44100 -c 1", "synth 0.5 sine 440"));
    // Starts true for the same reason: the call has to clear it. The document is mono on a
    // two-channel device, which shows that this check looks at the rate alone.
    bool converted = true;
    EXPECT_TRUE(window_.recordFacet.CheckRecordSampleRate(&converted));
    EXPECT_FALSE(converted);
    EXPECT_EQ(w->Document()->sound.GetRate(), 44100);
    EXPECT_TRUE(alerts_.empty());
}

uint64_t gFreeBytes = 0;

TEST_F(RecordDeviceChecks, DiskSpaceMustExceedHundredSecondsOfTheTake)
{
    // The probe reads the global on each call, so a row only has to set gFreeBytes before the
    // check.
    SetFreeDiskSpaceProbe([](const char*) { return gFreeBytes; });
    struct Case
    {
        int32_t rate;
        uint8_t channels;
        uint64_t free;
        bool ok;
    };
    // rate x channels x 4 bytes x 100 s
    const Case cases[] = {
        {44100, 2, 35280001, true},  {44100, 2, 35280000, false},          {48000, 1, 19200001, true},
        {48000, 1, 19200000, false}, {44100, 2, kFreeSpaceUnknown, false}, {8000, 2, 0, false},
    };
    for (const Case& c : cases) {
        alerts_.clear();
        // Blanks the reason left by the row before, so "LowMemory" can only come from this check.
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "");
        window_.notificationsFacet.recordingEditList = LCutListAudio();
        // The space needed is worked out from this list's format, so no document has to be open.
        window_.notificationsFacet.recordingEditList.SetFormat(c.rate, c.channels);
        gFreeBytes = c.free;
        EXPECT_EQ(window_.recordFacet.CheckRecordDiskSpace(), c.ok) << c.rate << " " << c.free;
        if (c.ok) {
            EXPECT_TRUE(alerts_.empty());
            continue;
        }
        ASSERT_EQ(alerts_.size(), 1u);
        EXPECT_EQ(alerts_[0],
                  "Failed to start recording|Failed to start the recording due to low disk space. "
                  "Please free up some space or change your working directory in order to be "
                  "able to record.|OK");
        // Low disk space is recorded under another name than a failed start, which writes
        // "Recfail".
        EXPECT_EQ(Setting("UsageStats", "LastFailed"), "CmRecord");
        EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "LowMemory");
    }
}

TEST_F(RecordDeviceChecks, AnotherDeviceIsOfferedOnlyUnderAllFourConditions)
{
    // The default input (the first) fails; "Beta" records the document's format.
    struct Case
    {
        const char* what;
        bool usedRecorder, choseDevice, variantOn, noDevices;
        bool offered;
    };
    // The first row meets all the conditions and each later row breaks just one, so every refusal
    // has a single cause.
    const Case cases[] = {
        {"first failure of a new user", false, false, true, false, true},
        {"has recorded before", true, false, true, false, false},
        {"chose a device before", false, true, true, false, false},
        {"the variant is off", false, false, false, false, false},
        {"no input device at all", false, false, true, true, false},
    };
    for (const Case& c : cases) {
        UseDevices(c.noDevices ? std::vector<pa::Device>{}
                               : std::vector<pa::Device>{Mic(70, "alpha-uid", "Alpha", 2, {44100}),
                                                         Mic(71, "beta-uid", "Beta", 2, {44100})});
        alerts_.clear();
        window_.noInputDialogs.clear();
        window_.posted.clear();
        answers_ = {platform::kAlertFirstButton + 1}; // Cancel
        const char* cleared[][2] = {{"UsageStats", "CmRecord"}, {"Settings", "RecordDevice"}};
        // Both settings would otherwise carry over from an earlier row and suppress the offer for
        // the wrong reason.
        for (auto& key : cleared)
            DeleteSetting(key[0], key[1]);
        if (c.usedRecorder)
            WriteSettingString(kSettingsCurrentUser, "UsageStats", "CmRecord", "1");
        if (c.choseDevice)
            WriteSettingString(kSettingsCurrentUser, "Settings", "RecordDevice", "alpha-uid");
        MainDialogRecordFacet::suggestOtherRecordDevice = c.variantOn ? 1 : 0;

        // Called directly, so no recorder has to fail first; the argument is the recording mode to
        // restart in.
        window_.recordFacet.HandleRecordStartFailure(3);
        EXPECT_EQ(Setting("UsageStats", "LastFailed"), "Recfail") << c.what;
        // Without a device the reason is written as an empty string; had it not been written at
        // all, a missing key would read "<absent>".
        EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), c.noDevices ? "" : "alpha-uid") << c.what;
        if (c.offered) {
            ASSERT_EQ(alerts_.size(), 1u) << c.what;
            EXPECT_EQ(
                alerts_[0],
                "Recorder Error|The recording has failed to start on device \"Alpha\". You may choose one "
                "of the options:\n\n* [Change] - To select \"Beta\" as recording device and restart "
                "recording.\n\n* [Open Options] - To select another audio input device in the Recording "
                "tab of Klangor Options.\n\n* [Cancel] - To cancel recording|Change|Cancel|Open Options")
                << c.what;
            EXPECT_TRUE(window_.noInputDialogs.empty()) << c.what;
        } else {
            EXPECT_TRUE(alerts_.empty()) << c.what;
            EXPECT_EQ(window_.noInputDialogs, std::vector<std::string>{c.noDevices ? "\"\"" : "\"Alpha\""})
                << c.what;
        }
        DrainPosts();
        // Neither Cancel in the offer nor the unanswered no-input dialog, whose answer is false by
        // default, may post a command.
        EXPECT_TRUE(window_.posted.empty()) << c.what;
    }
}

TEST_F(RecordDeviceChecks, TheOffersAnswersChangeTheDeviceOrOpenTheOptions)
{
    UseDevices({Mic(70, "alpha-uid", "Alpha", 2, {44100}), Mic(71, "beta-uid", "Beta", 2, {44100})});
    struct Case
    {
        int answer;
        int32_t mode;
        std::vector<int> posted;
        const char* device;
    };
    // Change stores the other device's uid and posts the restart for the failed mode. The third
    // button, Open Options, posts 3029 and writes no device.
    const Case cases[] = {
        {platform::kAlertFirstButton, 1, {3026}, "beta-uid"},
        {platform::kAlertFirstButton, 0, {3021}, "beta-uid"},
        {platform::kAlertFirstButton + 2, 3, {3029}, "<absent>"},
    };
    for (const Case& c : cases) {
        // The row before stored a device, and a stored choice rules out the offer.
        DeleteSetting("Settings", "RecordDevice");
        MainDialogRecordFacet::suggestOtherRecordDevice = 1;
        alerts_.clear();
        window_.posted.clear();
        answers_ = {c.answer};
        window_.recordFacet.HandleRecordStartFailure(c.mode);
        ASSERT_EQ(alerts_.size(), 1u);
        EXPECT_EQ(Setting("Settings", "RecordDevice"), c.device);
        DrainPosts();
        EXPECT_EQ(window_.posted, c.posted);
    }
    EXPECT_EQ(window_.notificationsFacet.recordDevice.deviceIndex, 0)
        << "Open Options leaves the failing device chosen";
}

} // namespace
