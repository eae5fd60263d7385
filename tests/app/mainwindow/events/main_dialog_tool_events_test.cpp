// Analysis results (450) over sox-made files opened by the headless main
// window, with results written into the real ".audinfo" by the analyzers'
// own writers: the order in which one event picks its analysis, the silence
// settings, the single-segment rule, the voice class, beat marks per window
// and the key; then the tool-window, start-screen and settings events.

#include "app/mainwindow/main_dialog.h"

#include "audio/analysis/analysis_readers.h"
#include "audio/analysis/analyzer_registry.h"
#include "audio/analysis/analyzer_thread.h"
#include "audio/analysis/channel_analyzers.h"
#include "audio/analysis/key_analyzer.h"
#include "audio/analysis/result_append.h"
#include "audio/analysis/type_analyzer.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/mainwindow/editor_transport_over.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tools/analysis/tfft_window.h"
#include "platform/ui/application.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// The overlays an analysis result redraws, logged.
class LoggedOverlays : public MainDialogRegionOverlays
{
public:
    // The log is held by reference, so the list handed in has to outlive this object. In the
    // dialog below, overlays, projects and the dialog's own overrides write to one list, which
    // keeps their relative order visible to the tests.
    explicit LoggedOverlays(Strings& log) : log_(log) {}
    void SyncRegionOverlays(KRFileWindow*) override { log_.push_back("sync"); }

private:
    Strings& log_;
};

// The project a start-screen choice loads, logged.
class LoggedProjects : public MainDialogProjectLoader
{
public:
    explicit LoggedProjects(Strings& log) : log_(log) {}
    // Reports success without touching the disk, so a test may name a project path that does not
    // exist.
    bool LoadProject(const char* path) override
    {
        log_.push_back(std::string("project ") + path);
        return true;
    }

private:
    Strings& log_;
};

class ToolEventDialog : public MainDialog
{
public:
    // The body runs after all members are built, so the facets receive pointers to finished
    // objects.
    ToolEventDialog()
    {
        toolEventsFacet.SetRegionOverlays(&overlays);
        activeRefreshFacet.SetReadings(&readings);
        filesFacet.SetProjectLoader(&projects);
    }
    // The facets live in the base class and outlive this class's members. Clearing the pointers
    // here keeps the base destructor from reaching readings, overlays or projects after they are
    // gone.
    ~ToolEventDialog() override
    {
        filesFacet.SetProjectLoader(nullptr);
        activeRefreshFacet.SetReadings(nullptr);
        toolEventsFacet.SetRegionOverlays(nullptr);
    }
    // The trim reader notes the id it is asked for and finds nothing; the
    // clipboard is the system's.
    struct TrimReadings : MainDialogActiveRefreshReadings
    {
        explicit TrimReadings(ToolEventDialog& w) : w(w) {}
        // Returning false means no ranges were found, so the list stays untouched; the log entry
        // alone proves the reader was asked, and for which id.
        bool ReadTrimSuggestionRanges(uint16_t id, int8_t, SilenceRangeList*) override
        {
            w.log.push_back("trim " + std::to_string(id));
            return false;
        }
        bool ClipboardCanPaste() override { return w.shownActiveRefreshReadings.ClipboardCanPaste(); }
        ToolEventDialog& w;
    } readings{*this};
    void ShowFrequencyAnalysis(bool on) override { log.push_back(on ? "analysis 1" : "analysis 0"); }
    // The flag prints as a number, so a call with false logs "standby 0". Nothing is started, and
    // the caller is told so by the false result.
    bool StartRecordStandby(bool flag) override
    {
        log.push_back("standby " + std::to_string(flag));
        return false;
    }
    // Two calls are logged and the others are dropped. The base is not called for any of them, so
    // a test that needs another transport call to take effect has to extend this override.
    void CallTransport(TransportCall call, int value) override
    {
        if (call == TransportCall::kShowSettingsDialog)
            log.push_back("settings " + std::to_string(value));
        else if (call == TransportCall::kApplyRecordDeviceChange)
            log.push_back("record device");
    }
    void ShowHelp() override { log.push_back("help"); }
    // With stops set to false the base is never asked and the stop is refused, which is how a test
    // plays a recording that cannot be interrupted.
    bool StopTransport(bool user) override { return stops && MainDialog::StopTransport(user); }
    // The stop an edit or a command asks of the editor frame reaches the one above.
    StopThroughWindow stopOver{*this};
    KREditorTransport& EditorTransport() override { return stopOver; }
    bool stops = true;
    // Declared ahead of overlays and projects, which bind to it: members are built in this order
    // and destroyed in reverse, so the list exists as long as they do.
    Strings log;
    LoggedOverlays overlays{log};
    LoggedProjects projects{log};
};

// The start screen's window as the main window sees it.
class ScriptedStartScreen : public KRViewMDIStartScreen
{
public:
    // Counts into the test's own variable. deaths starts as null and must be set before the object
    // dies, and the variable it points to must still exist then.
    ~ScriptedStartScreen() override { ++*deaths; }
    std::string ChosenPath() const override { return chosen; }
    bool IsViewShown() const override { return shown; }
    void Detach() override { shown = false, detached = true; }
    void SetControlValue(int32_t id, int32_t value) override { values.emplace_back(id, value); }
    // The control's id is returned as the x coordinate, so that Relayout, which records x, reveals
    // whose frame was used: control 2011 gives 2011.0.
    platform::Rect ControlFrame(int32_t id) const override { return {double(id), 1, 2, 3}; }
    void Relayout(const platform::Rect& frame) override { relayouts.push_back(frame.x); }
    std::string chosen;
    bool shown = true, detached = false;
    std::vector<std::pair<int32_t, int32_t>> values;
    std::vector<double> relayouts;
    int* deaths = nullptr;
};

// Opens one headless main window per test over a sandbox folder. The helpers make sound files,
// open them, write results and send the result event, so the tests read as a sequence of those
// steps.
class MainDialogToolEvents : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Answers each alert with its first button, so no test waits for a user.
        platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
        const std::string cache = folder_ + "/cache/sounds";
        // A fatal failure here makes the test body be skipped, while TearDown still runs.
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        // The clipboard ring is shared by the process, and the beats test copies into it. This
        // copy is put back in TearDown so that later tests find it as it was.
        saved_ = GetAudioClipboardRing();
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    // The window goes first, then the run loop is drained so that work it deferred runs while the
    // cache folder and the alert presenter are still in place. The sandbox is taken down last,
    // since the steps before it depend on it.
    void TearDown() override
    {
        window_.DestroyWindow();
        Pump();
        GetAudioClipboardRing() = saved_;
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    // Steps the loop until a step returns false. Work that kept posting itself again would keep
    // this from returning.
    static void Pump()
    {
        while (platform::RunLoop::Step(false)) {
        }
    }
    // Makes a mono 16-bit sine at 8000 frames a second, so "4" gives 32000 frames and "2" gives
    // 16000; the frame positions in the tests rest on that rate. The path stands in single quotes
    // in the shell command, so a name must not contain one.
    std::string MakeWav(const std::string& name, const char* seconds = "4")
    {
        const std::string path = folder_ + "/" + name;
        const std::string command =
            "sox -n -r 8000 -c 1 -b 16 '" + path + "' synth " + seconds + " sine 440 2>/dev/null";
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot
        // stand in a function that returns one.
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        return path;
    }
    // Hands back the active window even when a check fails, so callers test the pointer for null
    // before using it.
    KRFileWindow* Open(const std::string& path)
    {
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        KRFileWindow* w = window_.Documents().GetActiveFileWindow();
        EXPECT_TRUE(IsUsableFileWindow(w));
        return w;
    }
    // Takes the first segment's id, so the sound needs at least one segment. After a cut or a
    // paste that leaves the beginning alone, this is still the window's own file.
    static uint16_t IdOf(KRFileWindow* w) { return w->Document()->sound.GetSegments().front().id; }
    // Calls the handler directly on the test's thread, so its effects can be checked on the next
    // line without pumping.
    void Result(uint16_t id, uint32_t mask) { window_.OnEvent(450, id, mask); }
    // An empty value is written like any other. A test that needs the entry to be absent calls
    // RemoveSettingValue instead.
    static void Set(const char* section, const char* name, const char* value)
    {
        WriteSettingString(kSettingsCurrentUser, section, name, value);
    }
    // An absent entry reads as "", the same as an empty one.
    static std::string Get(const char* section, const char* name)
    {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, name, "", value);
        return value;
    }
    // Appends a beats container to the results of the id, with its chunks between BeginChunk and
    // EndContainer. The positions are frames of the file, stored raw at 8 bytes each, so four
    // beats take 32 bytes. The result must be checked, as a failed append leaves nothing for the
    // event to read.
    static bool WriteBeats(uint16_t id, const std::vector<uint64_t>& positions)
    {
        return AppendAnalysisResult(id, [&](LAudInfoAppender& writer) {
            writer.BeginChunk(kAudInfoBeats, kSDFContainer);
            writer.WriteFloatChunk(kAudInfoBeats + 1, 120.0f);
            writer.WriteUInt32Chunk(kAudInfoBeats + 2, 3);
            writer.WriteByteChunk(kAudInfoBeats + 4, 0);
            writer.WriteRawChunk(kAudInfoBeats + 3, positions.data(), positions.size() * sizeof(uint64_t));
            writer.EndContainer(kAudInfoBeats);
        });
    }
    // Removes [start, end) of the window's sound: two segments remain.
    void Cut(KRFileWindow* w, LSoundTime start, LSoundTime end)
    {
        // DeleteCommand takes no window and works on the active one, so the activation and the
        // selection have to come first.
        window_.creationFacet.ActivateFileWindow(w);
        window_.SetActiveSelection(w, start, end, start);
        window_.clipboardFacet.DeleteCommand();
        // The range must lie inside the sound and touch neither end, or fewer than two pieces
        // would remain. A failure here leaves this helper only, not the calling test.
        ASSERT_EQ(w->Document()->sound.SegmentCount(), 2u);
    }

    ToolEventDialog window_;
    LAudioClipboardRing saved_;
};

// Read together, the pairs fix the whole order: 16, 1024, 8, 4, 2, 64, 128, 2048, 256, 512. Bits 1
// and 32 give 0 alone and do not hide a handled bit, so 1 | 32 | 512 still gives 512. The function
// is static, so no window is needed.
TEST(AnalysisResultOrder, OnlyTheFirstBitOfTheOrderIsHandled)
{
    const struct
    {
        uint32_t mask, handled;
    } cases[] = {
        {16 | 8, 16},
        {1024 | 8, 1024},
        {16 | 1024, 16},
        {8 | 4, 8},
        {4 | 2, 4},
        {2 | 64, 2},
        {64 | 128, 64},
        {128 | 2048, 128},
        {2048 | 256, 2048},
        {256 | 512, 256},
        {512, 512},
        {0xFFFF, 16},
        {1, 0},
        {32, 0},
        {0, 0},
        {1 | 32 | 512, 512},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainDialogToolEventsFacet::FirstAnalysisResultBit(c.mask), c.handled) << c.mask;
}

TEST_F(MainDialogToolEvents, SilenceResultsFollowTheirSettingsAndTheFilesWindow)
{
    KRFileWindow* w = Open(MakeWav("a.wav"));
    ASSERT_NE(w, nullptr);
    const uint16_t id = IdOf(w);
    const std::string trim = "trim " + std::to_string(id);
    // The two settings have different defaults. The trim runs unless its setting is "0", so an
    // empty one counts as on. The middle silence needs "1" of its own and is also stopped by a "0"
    // in the silence setting. It redraws without asking the trim reader, hence "sync" alone.
    const struct
    {
        const char* what;
        const char* silence;
        const char* middle;
        uint32_t mask;
        Strings log;
    } cases[] = {
        {"trim, settings unset", "", "", 16, {trim, "sync"}},
        {"trim with the type: only the trim", "", "", 16 | 8, {trim, "sync"}},
        {"trim turned off", "0", "1", 16, {}},
        {"middle, its setting unset", "1", "", 1024, {}},
        {"middle turned off", "1", "0", 1024, {}},
        {"middle on", "", "1", 1024, {"sync"}},
        {"middle on, silences off", "0", "1", 1024, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Set("Settings", "SilenceDetectionEnable", c.silence);
        Set("Settings", "MiddleSilenceDetectionEnable", c.middle);
        window_.log.clear();
        Result(id, c.mask);
        EXPECT_EQ(window_.log, c.log);
    }
    // The second row carried the type bit 8 along with 16. The default of 0 stands for a counter
    // that was never written.
    EXPECT_EQ(ReadSettingInt("UsageStats", "ClipType4", 0), 0) << "the type went unhandled";
    // The last row left this at "0", which would stop the trim by itself. With it empty again, the
    // silent log below can only come from suggestionsDismissed.
    Set("Settings", "SilenceDetectionEnable", "");
    // Turned off for the window.
    w->suggestionsDismissed = true;
    window_.log.clear();
    Result(id, 16);
    EXPECT_EQ(window_.log, Strings{});
    // Set back so that the checks after it fail for the id or the segments and not for the
    // dismissal.
    w->suggestionsDismissed = false;
    // Another id, and then this file edited into several segments: no
    // window is the file's any more.
    Result(uint16_t(id + 1), 16);
    Result(uint16_t(id + 1), 256);
    EXPECT_EQ(window_.log, Strings{});
    // Leaves frames 0-8000 and 16000-32000, so the first segment still carries the same id. The
    // middle setting is still "1", so both masks below would redraw if the window were matched.
    Cut(w, 8000, 16000);
    // The edit may have logged effects of its own.
    window_.log.clear();
    for (uint32_t mask : {16u, 1024u})
        Result(id, mask);
    EXPECT_EQ(window_.log, Strings{}) << "a window of several segments is no longer the file's";
}

TEST_F(MainDialogToolEvents, TheVoiceClassIsNotedOnceAndEveryWindowTakesItsClass)
{
    KRFileWindow* music = Open(MakeWav("music.wav"));
    KRFileWindow* voice = Open(MakeWav("voice.wav"));
    ASSERT_NE(music, nullptr);
    ASSERT_NE(voice, nullptr);
    // The event carries just an id and a mask, so the class has to be in the side file before the
    // result is sent. In this test 1 is the voice class and 2 the music.
    ASSERT_TRUE(WriteAudioTypeClassChunk(IdOf(music), 2));
    ASSERT_TRUE(WriteAudioTypeClassChunk(IdOf(voice), 1));
    Result(IdOf(music), 8);
    EXPECT_EQ(Get("Analyzers", "VoiceTypeFound"), "") << "music is no voice";
    EXPECT_EQ(music->mainView.GetSegmentClipType(IdOf(music)), 2u);
    // A single result for the music file adds 2, because both open windows are counted, including
    // the one that does not hold it.
    EXPECT_EQ(ReadSettingInt("UsageStats", "ClipType2", 0), 2) << "once per open window";
    Result(IdOf(voice), 8);
    EXPECT_EQ(Get("Analyzers", "VoiceTypeFound"), "1");
    EXPECT_EQ(voice->mainView.GetSegmentClipType(IdOf(voice)), 1u);
    EXPECT_EQ(voice->overviewView.GetSegmentClipType(IdOf(voice)), 1u);
    // Written once: a later voice result leaves what the user set since.
    Set("Analyzers", "VoiceTypeFound", "2");
    Result(IdOf(voice), 8);
    EXPECT_EQ(Get("Analyzers", "VoiceTypeFound"), "2");
}

TEST_F(MainDialogToolEvents, TheSpeechAnalyzerKeepsTheOptionsChoiceOrComesOnWithTheFirstVoiceFile)
{
    // Profiles: fresh, ticked and unticked in the Options box. Each start is
    // a new process (the feature asked afresh) and the start's flag reset;
    // a voice file is found in the first.
    struct Case
    {
        const char* stored; // "" absent
        const char* afterVoice;
    } cases[] = {{"", "1"}, {"1", "1"}, {"0", "0"}};
    KRFileWindow* voice = Open(MakeWav("voice.wav"));
    ASSERT_NE(voice, nullptr);
    ASSERT_TRUE(WriteAudioTypeClassChunk(IdOf(voice), 1));
    // Set after the last ASSERT of this test. The checks that follow do not return early, so the
    // reset at the end is reached even when some of them fail.
    SetSpeechAnalyzerAvailable(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("stored '") + c.stored + "'");
        // Each profile starts without a voice file found. The previous row left "1" here, which
        // would count as found before the event.
        RemoveSettingValue(kSettingsCurrentUser, "Analyzers", "VoiceTypeFound");
        if (c.stored[0])
            Set("Analyzers", "EnableSpeechAnalyzer", c.stored);
        else
            RemoveSettingValue(kSettingsCurrentUser, "Analyzers", "EnableSpeechAnalyzer");
        // The first start receives the voice result; the second sends none, so what it finds must
        // come from the stored settings.
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            // Both resets come before any question is asked, because the state kept from the
            // previous start would otherwise answer it.
            ResetSpeechAnalyzerFeature();
            ResetAnalyzerFlags(); // the start step
            if (start == 1) {
                EXPECT_EQ(Get("Analyzers", "EnableSpeechAnalyzer"), c.stored);
                // Before any voice file only a ticked box runs it.
                EXPECT_EQ(IsSpeechAnalyzerEnabled(), c.stored[0] == '1');
                Result(IdOf(voice), 8);
            }
            EXPECT_EQ(Get("Analyzers", "VoiceTypeFound"), "1");
            EXPECT_TRUE(IsSpeechAnalyzerFeatureOn());
            // With nothing stored, the first voice file writes "1". A stored "0" survives it: the
            // feature is on, yet the analyzer stays disabled.
            EXPECT_EQ(Get("Analyzers", "EnableSpeechAnalyzer"), c.afterVoice);
            EXPECT_EQ(IsSpeechAnalyzerEnabled(), c.afterVoice[0] == '1');
        }
    }
    SetSpeechAnalyzerAvailable(false);
    ResetSpeechAnalyzerFeature();
}

TEST_F(MainDialogToolEvents, EachWindowGetsTheBeatsOfItsOwnStretchesOfTheFile)
{
    KRFileWindow* a = Open(MakeWav("beats.wav")); // 32000 frames
    ASSERT_NE(a, nullptr);
    const uint16_t id = IdOf(a);
    // b holds a's frames 8000-16000 pasted at its frame 4000.
    KRFileWindow* b = Open(MakeWav("other.wav", "2"));
    ASSERT_NE(b, nullptr);
    window_.creationFacet.ActivateFileWindow(a);
    window_.SetActiveSelection(a, 8000, 16000, 8000);
    window_.clipboardFacet.CopyCommand();
    window_.creationFacet.ActivateFileWindow(b);
    // Start equals end, so this is an insertion point and the paste adds frames without replacing
    // any.
    window_.SetActiveSelection(b, 4000, 4000, 4000);
    window_.clipboardFacet.PasteCommand();
    // 16000 frames of its own plus the 8000 pasted.
    ASSERT_EQ(b->Length(), 24000);
    // c holds nothing of a and keeps its marks.
    KRFileWindow* c = Open(MakeWav("third.wav", "1"));
    ASSERT_NE(c, nullptr);
    // A made-up mark tells a window left alone from one whose marks were cleared.
    c->mainView.beatMarks = {123};
    ASSERT_TRUE(WriteBeats(id, {1000, 9000, 12000, 20000}));
    Result(id, 2);
    EXPECT_EQ(a->mainView.beatMarks, (std::vector<LSoundTime>{1000, 9000, 12000, 20000}));
    // Marks in the copied stretch move by 4000 - 8000: 9000 becomes 5000 and 12000 becomes 8000.
    // The marks at 1000 and 20000 lie outside it and have no place in this window.
    EXPECT_EQ(b->mainView.beatMarks, (std::vector<LSoundTime>{5000, 8000}));
    EXPECT_EQ(c->mainView.beatMarks, (std::vector<LSoundTime>{123}));
}

TEST_F(MainDialogToolEvents, TheKeyGoesToTheFilesWindowOnly)
{
    KRFileWindow* a = Open(MakeWav("key.wav"));
    KRFileWindow* b = Open(MakeWav("other.wav"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(WriteKeyChunk(IdOf(a), "A minor", 0.0, 0.8));
    // 1024 is ahead of 512 in the order. Its setting is not turned on here, so it does nothing,
    // and still the key is not taken up in its place.
    Result(IdOf(a), 512 | 1024);
    EXPECT_STREQ(a->Document()->keyText, "") << "the middle silence comes first";
    Result(IdOf(a), 512);
    EXPECT_STREQ(a->Document()->keyText, "A minor");
    EXPECT_STREQ(b->Document()->keyText, "");
    // Edited into several segments: no file's window.
    Cut(a, 100, 200);
    // Clears the text left by the earlier result, so that an empty string afterwards proves
    // nothing was written.
    a->Document()->keyText[0] = 0;
    Result(IdOf(a), 512);
    EXPECT_STREQ(a->Document()->keyText, "");
}

TEST_F(MainDialogToolEvents, AResultPostedFromAnAnalyzerThreadReachesTheWindow)
{
    KRFileWindow* a = Open(MakeWav("posted.wav"));
    ASSERT_NE(a, nullptr);
    RegisterWindowEventHandler(&window_, &window_);
    // The listener is registered by the window's handler record, which exists only once the
    // handler has been registered above.
    LIOSEventHandlerRecord* record = FindWindowEventHandler(&window_);
    ASSERT_NE(record, nullptr);
    AddAnalysisListener(record, kAnalysisResultCommand);
    ASSERT_TRUE(WriteKeyChunk(IdOf(a), "C major", 0.0, 0.9));
    // The id is read on the test's thread when the lambda is built, so the analyzer thread never
    // touches the window or its document.
    std::thread analyzer([id = IdOf(a)] { PostAnalysisEvent(id, 512); });
    // After the join the event has certainly been posted. The text is still empty because the run
    // loop has not been stepped yet.
    analyzer.join();
    EXPECT_STREQ(a->Document()->keyText, "") << "delivered on the main thread";
    // Waits for at most 2000 rounds of a millisecond or more and stops as soon as the text
    // arrives, so a lost event fails the check below instead of hanging the test.
    for (int i = 0; i < 2000 && !a->Document()->keyText[0]; ++i) {
        Pump();
        usleep(1000);
    }
    EXPECT_STREQ(a->Document()->keyText, "C major");
    RemoveAnalysisListener(record);
}

// The analyzer's own answer over sox-made stereo: the right channel the left
// one negated, or the same. The result event checks every window holding the
// id; the checks after opening find an answer that came first.
TEST_F(MainDialogToolEvents, InvertedChannelAnswersShowTheNoticeFromTheEventAndAfterOpening)
{
    // "remix 1 1v-1" builds the left channel from channel 1 and the right from the same channel at
    // volume -1; "remix 1 1" makes both equal.
    auto stereo = [this](const char* name, const char* right) {
        const std::string path = folder_ + "/" + name;
        const std::string command = "sox -n -r 8000 -c 2 -b 16 '" + path + "' synth 2 sine 440 remix 1 " +
                                    right + " 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        return path;
    };
    KRFileWindow* inverted = Open(stereo("inv.wav", "1v-1"));
    KRFileWindow* same = Open(stereo("same.wav", "1"));
    ASSERT_TRUE(inverted && same);
    LAnalyzerManager manager;
    LInvertedLRChannelAnalyzer analyzer(&manager);
    // Runs on the test's thread after both files were opened, so the answer is ready for the event
    // and for the checks called by hand below.
    analyzer.Analyze(IdOf(inverted));
    analyzer.Analyze(IdOf(same));
    auto noticeShown = [this] {
        return window_.messageBar.IsShown() &&
               window_.messageBar.Text() == "The Left and Right Channels seem to be Inverted.";
    };
    const struct
    {
        const char* what;
        KRFileWindow* window;
        bool byEvent; // the result event, else the checks after opening
        bool shown;
    } cases[] = {
        {"inverted, event", inverted, true, true},
        {"same, event", same, true, false},
        {"inverted, after opening", inverted, false, true},
        {"same, after opening", same, false, false},
    };
    for (const auto& c : cases) {
        // This event hides the bar. Without it a notice left by the previous row would pass for
        // this one.
        window_.OnEvent(149, 0, 0);
        ASSERT_FALSE(window_.messageBar.IsShown()) << c.what;
        if (c.byEvent)
            Result(IdOf(c.window), 64 | 128);
        else
            window_.pasteCommandsFacet.RunPostOpenChecks(c.window);
        EXPECT_EQ(noticeShown(), c.shown) << c.what;
    }
}

TEST_F(MainDialogToolEvents, ToolWindowAndSettingsEvents)
{
    // The 401 rows show that the analysis is turned off only while its window exists. An empty log
    // alone could also mean an unknown code, which is why HandlesEvent is checked as well.
    const struct
    {
        int32_t code;
        bool fftOpen;
        Strings log;
    } cases[] = {
        {401, true, {"analysis 0"}},   {401, false, {}},
        {404, false, {"settings 2"}},  {405, false, {"record device"}},
        {2002, false, {"settings 6"}}, {504, false, {"help"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        if (c.fftOpen)
            window_.eventsFacet.fftWindow = std::make_unique<LWindow>();
        else
            window_.eventsFacet.fftWindow.reset();
        window_.log.clear();
        EXPECT_TRUE(MainDialogEventsFacet::HandlesEvent(c.code));
        window_.OnEvent(c.code, 0, 0);
        EXPECT_EQ(window_.log, c.log);
    }
    window_.eventsFacet.fftWindow.reset();
}

TEST_F(MainDialogToolEvents, TheStartScreenClosesOpensItsChosenFileAndShowsItsCheckBox)
{
    // The screens count into this local, so none may be left when the test returns. Event 500 and
    // the Pump near the end see to that for the last one.
    int deaths = 0;
    // Installing a screen replaces the one before it. The returned pointer is borrowed and holds
    // until the next install or until the window deletes the screen.
    auto install = [&](const std::string& chosen) {
        auto s = std::make_unique<ScriptedStartScreen>();
        s->deaths = &deaths;
        s->chosen = chosen;
        ScriptedStartScreen* raw = s.get();
        window_.startScreenFacet.startScreenView = std::move(s);
        return raw;
    };
    // 505: the box is ticked when the setting is empty or begins with '0'.
    ScriptedStartScreen* screen = install("");
    const struct
    {
        // Only the first character counts, so "00" ticks the box like "0", while "1" and "yes"
        // leave it clear.
        const char* setting;
        int32_t value;
    } boxes[] = {{"", 1}, {"0", 1}, {"00", 1}, {"1", 0}, {"yes", 0}};
    for (const auto& b : boxes) {
        Set("Settings", "ShowStartScreen", b.setting);
        screen->values.clear();
        window_.OnEvent(505, 0, 0);
        EXPECT_EQ(screen->values, (std::vector<std::pair<int32_t, int32_t>>{{2011, b.value}})) << b.setting;
    }
    EXPECT_EQ(screen->relayouts.back(), 2011.0) << "laid out with the box's frame";
    screen->shown = false;
    screen->values.clear();
    window_.OnEvent(505, 0, 0);
    EXPECT_TRUE(screen->values.empty()) << "not shown: nothing";

    // 501: projects by their extension in any case, other files opened.
    for (const char* project : {"/x/p.KRP", "/x/p.aup", "/x/p.VtKp"}) {
        install(project);
        window_.log.clear();
        window_.OnEvent(501, 0, 0);
        EXPECT_EQ(window_.log, Strings{std::string("project ") + project});
    }
    const std::string wav = MakeWav("chosen.wav");
    install(wav);
    window_.OnEvent(501, 0, 0);
    ASSERT_NE(window_.Documents().GetActiveFileWindow(), nullptr);
    EXPECT_STREQ(window_.Documents().GetActiveFileWindow()->Document()->Path(), wav.c_str());
    const int files = window_.creationFacet.GetOpenFileCount();
    // A file not opened before, so that opening it would raise the count.
    install(MakeWav("refused.wav"));
    window_.stops = false; // a take goes on
    window_.OnEvent(501, 0, 0);
    EXPECT_EQ(window_.creationFacet.GetOpenFileCount(), files);
    window_.stops = true;

    // 500: detached, deleted after the event, then the standby monitor.
    screen = install("");
    // Reset after the install, which has just replaced an earlier screen and may have counted it.
    deaths = 0;
    window_.log.clear();
    window_.OnEvent(500, 0, 0);
    // The pointer may still be read because the deletion waits for the run loop; after the Pump
    // below it must not be used.
    EXPECT_TRUE(screen->detached);
    EXPECT_EQ(window_.startScreenFacet.startScreenView, nullptr);
    EXPECT_EQ(deaths, 0) << "never inside the event";
    EXPECT_EQ(window_.log, Strings{"standby 0"});
    Pump();
    EXPECT_EQ(deaths, 1);
    window_.OnEvent(501, 0, 0); // no start screen: nothing
}

// 503: the Open File dialog titled "Open Audio File"; what it confirms opens.
TEST_F(MainDialogToolEvents, TheStartScreensOpenTileShowsTheOpenAudioFileDialog)
{
    const std::string wav = MakeWav("picked.wav");
    std::vector<std::string> titles;
    // Confirms at once with the prepared file. The lambda refers to locals of this test, so the
    // presenter is removed before they go.
    platform::SetFilePanelPresenter([&](platform::FilePanel& panel) {
        titles.push_back(panel.title);
        panel.Confirm({wav});
    });
    EXPECT_TRUE(MainDialogEventsFacet::HandlesEvent(503));
    window_.OnEvent(503, 0, 0);
    platform::SetFilePanelPresenter(nullptr);
    Pump();
    EXPECT_EQ(titles, Strings{"Open Audio File"});
    ASSERT_NE(window_.Documents().GetActiveFileWindow(), nullptr);
    EXPECT_STREQ(window_.Documents().GetActiveFileWindow()->Document()->Path(), wav.c_str());
}

} // namespace

TEST_F(MainDialogToolEvents, ClassifyingTheClipAtTheCursorWritesItsSideFileAndItsColours)
{
    KRFileWindow* a = Open(MakeWav("a.wav"));
    ASSERT_NE(a, nullptr);
    const uint16_t id = IdOf(a);
    // Stores a different class first, so that reading 1 afterwards proves the command wrote the
    // side file.
    ASSERT_TRUE(WriteAudioTypeClassChunk(id, 2));
    window_.creationFacet.ActivateFileWindow(a);
    // Frame 0 lies in the single segment of the file, which is the clip the command classifies.
    a->Document()->cursor = 0;
    window_.refreshFacet.SetClipTypeAtCursor(1);
    EXPECT_EQ(ReadAudioTypeClass(id), 1u) << "the side file still holds the old class";
    EXPECT_EQ(a->mainView.GetSegmentClipType(id), 1u);
    EXPECT_EQ(window_.refreshFacet.ClipTypeAtCursor(a), 1u);
}

// The temporal analysis of b.wav made key while a.wav is the active file:
// its activation (80) reaches the main window and makes b.wav current, and
// leaving it (81) changes nothing.
TEST_F(MainDialogToolEvents, ActivatingTheTemporalWindowMakesItsFileCurrent)
{
    // The window hears its panes as the real one does from its creation.
    RegisterWindowEventHandler(&window_, &window_);
    KRFileWindow* a = Open(MakeWav("a.wav"));
    KRFileWindow* b = Open(MakeWav("b.wav"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The file opened last is the active one, and the command below takes the active file as its
    // subject.
    ASSERT_EQ(window_.Documents().GetActiveFileWindow(), b);
    window_.toolCommandsFacet.TemporalFrequencyAnalysisCommand();
    auto* pane = dynamic_cast<LKRTFFTDlg*>(window_.eventsFacet.temporalFftWindow.get());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->view);
    platform::Window* native = pane->view->GetWindow();
    ASSERT_NE(native, nullptr);
    // With a shared native window, making the pane key would change nothing and no activation
    // would be sent.
    ASSERT_NE(native, window_.view->GetWindow()) << "the pane is meant to float in its own frame";

    window_.creationFacet.ActivateFileWindow(a);
    platform::Application::Shared().MakeKeyWindow(window_.view->GetWindow());
    Pump();
    // Confirms the starting point, so that the change to b.wav below can only come from the pane.
    ASSERT_EQ(window_.Documents().GetActiveFileWindow(), a);
    platform::Application::Shared().MakeKeyWindow(native);
    Pump();
    EXPECT_EQ(window_.Documents().GetActiveFileWindow(), b);

    // Leaving it for the main window keeps b.wav; a.wav chosen there stays.
    window_.creationFacet.ActivateFileWindow(a);
    // Takes the key state from the pane, which sends its leaving event during the Pump; a.wav must
    // still be current after it.
    platform::Application::Shared().MakeKeyWindow(window_.view->GetWindow());
    Pump();
    EXPECT_EQ(window_.Documents().GetActiveFileWindow(), a);
}
