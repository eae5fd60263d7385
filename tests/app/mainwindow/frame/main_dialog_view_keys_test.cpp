// The main window's view toggles, keys and layout over files opened into
// real caches: each setting's empty-value rule, the mute and multicolour
// rules, the separate-channel hint, the command bar toggle and its stored
// state, the modified tab mark; the key steps in their order (keys without
// a file, macros, the active file's keys, repeats, releases) with the seams
// they call, also through injected key events; the layout's stored command
// bar state and the automatic arrangement.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/mainwindow/editor_transport_over.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using KeyKind = MainDialogKeyWindowTargets::KeyWindowKind;

// Packs a key the way LKey::Raw takes it here: key code from bit 24 up, modifiers from bit 16,
// character in the low 16 bits. K(0x7B, 2) gives 0x7B020000 and K(0, 8, 'A') gives 0x00080041. In
// the tables below modifier 1 is Command, 2 Shift and 8 Option, so 3 is Command-Shift and 9
// Command-Option. Nothing is masked: a modifier above 0xFF would spill into the key code.
uint32_t K(uint32_t vk, uint32_t mod, uint32_t ch = 0)
{
    return vk << 24 | mod << 16 | ch;
}

// The key targets logged under the operations they stand for; the rest are
// the window's own (its facets').
class LoggedKeyTargets : public MainDialogKeyWindowTargets,
                         public MainDialogKeyTargets,
                         public MainDialogPasteKeyTargets,
                         public MainDialogSelectionKeyTargets,
                         public MainDialogTransportKeyTargets,
                         public MainDialogRegionKeyTargets,
                         public MainDialogSpeechKeyTargets
{
public:
    // Keeps references only, so the window and the log must outlive this object. KeyDialog makes
    // it from its own members and calls nothing on the window while still being built.
    LoggedKeyTargets(MainDialog& window, Strings& log) : window_(window), log_(log) {}
    // Every concern's targets at once, as the keys facet is handed them.
    MainDialogKeyTargetSet Set() { return {this, this, this, this, this, this}; }

    // A test that sets keyKind decides which kind of window the keys are meant for, whatever has
    // the focus. With keyKind null the window's own answer counts.
    KeyWindowKind ActiveKeyWindowKind() override
    {
        return keyKind ? *keyKind : window_.keysFacet.ActiveKeyWindowKind();
    }
    // Logs the packed key in decimal, so a test must compare with std::to_string(K(...)) and not
    // with a hex text. Returning true tells the caller the key was taken.
    bool SearchBarKey(LKey key) override
    {
        log_.push_back("search " + std::to_string(key.code));
        return true;
    }
    bool FocusIsTextField() override { return textField; }
    void ReleasePlayerButton(int32_t id) override { log_.push_back("release " + std::to_string(id)); }

// Defines a target without arguments or result that logs its own name; #name turns the method name
// into the text, so log entry and method cannot drift apart. Targets that take a value or return
// one are written out by hand. The fade targets below use the macro too, which is why it is
// undefined only after them.
#define SEAM(name)                                                                                           \
    void name() override                                                                                     \
    {                                                                                                        \
        log_.push_back(#name);                                                                               \
    }
    SEAM(JoinFiles)
    SEAM(PasteMixCommand)
    SEAM(PasteCycleCommand)
    SEAM(SelectNone)
    SEAM(ReplayFromLastStart)
    SEAM(ZoomIn)
    SEAM(ZoomOut)
    SEAM(BeginRegionRename)
    bool SelectToStart() override
    {
        // Logged before the result is returned, so a refused move leaves its entry as well.
        log_.push_back("SelectToStart");
        return selectResult;
    }
    bool SelectToEnd() override
    {
        log_.push_back("SelectToEnd");
        return selectResult;
    }
    void PlayFromCursorAtRate(double speed) override
    {
        char text[32];
        // %g drops trailing zeros: 64.0 is logged as "speed 64" and -0.5 as "speed -0.5". The key
        // table is written in that form.
        snprintf(text, sizeof text, "speed %g", speed);
        log_.push_back(text);
    }
    // This and the three below go to the window's facets unlogged, so the window's own rules
    // decide and the log holds no entry for having asked.
    bool MayStartRecordingFromKey() override { return window_.playFacet.MayStartRecordingFromKey(); }
    void BeginBookmarkRename() override { window_.regionsFacet.BeginBookmarkRename(); }
    bool SpeechWindowKey(LKey key) override { return window_.speechFacet.SpeechWindowKey(key); }
    bool BookmarkListKey(LKey key) override { return window_.regionsFacet.BookmarkListKey(key); }

    bool textField = false;
    bool selectResult = true;
    // Null means "ask the window". Calling reset() on it returns to that after a test has forced a
    // kind.
    std::unique_ptr<KeyWindowKind> keyKind;

private:
    MainDialog& window_;
    Strings& log_;
};

// The Option-key fades logged the same way.
class LoggedFadeKeyTargets : public MainDialogFadeKeyTargets
{
public:
    // Shares the log of the other targets, so fades and other operations appear in one sequence.
    explicit LoggedFadeKeyTargets(Strings& log) : log_(log) {}
    SEAM(AutoFade)
    SEAM(CrossFade)
    SEAM(FadeIn)
    SEAM(FadeOut)
    SEAM(FadeInAndTrim)
    SEAM(FadeOutAndTrim)
    SEAM(CrossFadeToClip)
#undef SEAM

private:
    Strings& log_;
};

// The tips shown on a file window, logged; the rest is the window's own.
class LoggedTips : public MainDialogRefreshFurniture
{
public:
    // Stands in for the refresh facet's furniture but asks that same facet for everything except
    // the tips, so layouts under test still see the window's real state.
    LoggedTips(MainDialogRefreshFacet& refresh, Strings& log) : refresh_(refresh), log_(log) {}
    bool HideStartScreenOnce() override { return refresh_.HideStartScreenOnce(); }
    int VisibleToolBarTab() override { return refresh_.VisibleToolBarTab(); }
    bool IsTranscriptThemeVariant() override { return refresh_.IsTranscriptThemeVariant(); }
    bool IsSpeechNavigationOpen() override { return refresh_.IsSpeechNavigationOpen(); }
    void ShowFileWindowTip(KRFileWindow*, int32_t control, const char* text) override
    {
        // The entry is "tip", the control number and the full text. The file window is left out,
        // so a test can't tell from the log which file showed the tip.
        log_.push_back("tip " + std::to_string(control) + " " + text);
    }

private:
    MainDialogRefreshFacet& refresh_;
    Strings& log_;
};

// A real main window whose outward effects are replaced by entries in one shared log, while its
// facets stay the real ones. A key goes through keysFacet to the targets, a command or the
// transport, and each of these adds its line, so a test compares both what happened and in which
// order. Plain fields such as playing, recorder and startScreen let a test set the state that the
// facets ask about.
class KeyDialog : public MainDialog
{
public:
    KeyDialog()
    {
        // The members declared below are complete by the time this body runs, so the facet gets
        // pointers to finished objects.
        refreshFacet.SetAnswers(&answers);
        refreshFacet.SetFurniture(&tips);
    }
    ~KeyDialog() override
    {
        // The refresh facet belongs to the base class and outlives answers and tips, so its
        // pointers to them are cleared before those members are destroyed.
        refreshFacet.SetFurniture(nullptr);
        refreshFacet.SetAnswers(nullptr);
    }
    // The refresh after a handled key shows up as "controls"; the key tables mark with a flag
    // which keys cause it.
    void UpdateControls() override { log.push_back("controls"); }
    void OnCommand(int command, int) override
    {
        // Commands are logged and not carried out. When the command equals stopAt, setting the
        // macro state to 2 plays the part of a stop request that arrives while a macro is running.
        log.push_back("command " + std::to_string(command));
        if (command == stopAt)
            keysFacet.macroKeys.state = 2;
    }
    void CheckMenuItem(int command, bool on) override { checks[command] = on; }
    // Keeps the latest call only, as first, last and checked item.
    void CheckMenuRadioItem(int first, int last, int checked) override { radio = {first, last, checked}; }
    void UpdateFileWindowLayout() override { log.push_back("layout"); }
    void TileHorizontally() override { log.push_back("tile"); }
    int32_t RecorderState() override { return recorder; }
    bool IsPlayerPlaying() override { return playing; }
    bool StopTransport(bool user) override
    {
        // The two texts let a test tell a stop the user asked for from one that is a side effect
        // of another key, as with Escape.
        log.push_back(user ? "stop (user)" : "stop");
        return true;
    }
    // The stop an edit or a command asks of the editor frame reaches the one above.
    StopThroughWindow stopOver{*this};
    KREditorTransport& EditorTransport() override { return stopOver; }
    // The transport calls logged under the operations they stand for.
    void CallTransport(TransportCall call, int value) override
    {
        using C = TransportCall;
        // Calls in this table are logged by name and their value is dropped. The ones whose value
        // matters are handled before the lookup.
        static const std::map<C, const char*> kNames = {{C::kRewind, "Rewind"},
                                                        {C::kFastForward, "FastForward"},
                                                        {C::kPageBack, "PageBack"},
                                                        {C::kPageForward, "PageForward"},
                                                        {C::kStepBackFine, "StepBackFine"},
                                                        {C::kStepForwardFine, "StepForwardFine"},
                                                        {C::kInchBack, "InchBack"},
                                                        {C::kInchForward, "InchForward"},
                                                        {C::kPreviousCutPoint, "GoToPreviousCutPoint"},
                                                        {C::kNextCutPoint, "GoToNextCutPoint"},
                                                        {C::kPreviousBookmark, "GoToPreviousBookmark"},
                                                        {C::kNextBookmark, "GoToNextBookmark"}};
        // The value becomes part of the text here: mode 3 is logged as "record mode 3 1", where
        // the final 1 is fixed text. For kRewindOrForward any value but zero adds "step". A call
        // without a name falls through to "transport" and its number, so an unexpected one still
        // makes a comparison fail.
        if (call == C::kSetRecordMode)
            log.push_back("record mode " + std::to_string(value) + " 1");
        else if (call == C::kRewindOrForward)
            log.push_back(value ? "seek end step" : "seek end");
        else if (kNames.count(call))
            log.push_back(kNames.at(call));
        else
            log.push_back("transport " + std::to_string(int(call)));
    }

    // Has to stay above targets, fadeTargets and tips. Members are built in declaration order and
    // destroyed in reverse, so the log exists for as long as the objects that refer to it.
    Strings log;
    std::map<int, bool> checks;
    std::vector<int> radio;
    bool startScreen = false;
    int32_t recorder = 0;
    bool playing = false;
    // No command in these tests is -1, so by default nothing asks for a stop.
    int stopAt = -1;
    // The keys reach their targets through these.
    LoggedKeyTargets targets{*this, log};
    LoggedFadeKeyTargets fadeTargets{log};
    // The start screen's window answered from startScreen; the speech strip is the window's.
    struct Answers : MainDialogRefreshAnswers
    {
        // Holds only a reference to the window that contains it, so it reads startScreen afresh on
        // each question and a test can change the flag at any time.
        explicit Answers(KeyDialog& w) : w(w) {}
        bool HasStartScreenWindow() override { return w.startScreen; }
        bool IsSpeechAnalysisShown() override { return w.refreshFacet.IsSpeechAnalysisShown(); }
        bool SpeechPhrasesSuggestVoice(KRFileWindow* f) override { return w.refreshFacet.SpeechPhrasesSuggestVoice(f); }
        KeyDialog& w;
    } answers{*this};
    LoggedTips tips{refreshFacet, log};
};

// Passes "<unset>" as the fallback, so a test can tell a value that was never written from a
// stored "0".
std::string Setting(const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", name, "<unset>", value);
    return value;
}

void Store(const char* name, const char* value)
{
    // Null removes the value, while "" stores an empty one. The test of the empty-value rules
    // needs both states.
    if (value)
        WriteSettingString(kSettingsCurrentUser, "Settings", name, value);
    else
        RemoveSettingValue(kSettingsCurrentUser, "Settings", name);
}

// The window's flags of the file's channels.
std::vector<uint8_t> Mutes(const KRFileWindow* w)
{
    // Copies just the first channelMuteCount flags, so the result has one entry per channel: {0,
    // 1} for a stereo file with its right channel muted.
    return std::vector<uint8_t>(w->channelMutes.begin(), w->channelMutes.begin() + long(w->channelMuteCount));
}

void SetMutes(KRFileWindow* w, std::vector<uint8_t> flags)
{
    // Writes the flags directly, past the toggle and its rules, to give a test its starting state.
    // It does not change channelMuteCount, so pass one flag per channel.
    std::copy(flags.begin(), flags.end(), w->channelMutes.begin());
}

// Gives each test a fresh shown KeyDialog over a sandbox folder, with the logging targets plugged
// into its keys facet. Tests open generated files with Open, send keys with Down or events with
// OnEvent, then compare the window's log, its flags or the stored settings. Set-up goes from
// sandbox to screens, alerts, cache folder and window, and tear-down closes the window before the
// things it relies on.
class MainDialogViewKeys : public ShellSandbox
{
protected:
    void SetUp() override
    {
        // Must come first: folder_ is inherited, and the cache path below is built from it.
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Answers each alert at once with its first button, as nobody is there to click.
        platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        // Set before the window exists, so that files opened later find their cache folder inside
        // the sandbox.
        SetCacheFolder(cache.c_str());
        window_ = std::make_unique<KeyDialog>();
        ASSERT_TRUE(
            LWindow::CreateTopLevelWindow(window_.get(), 1200, 800, platform::kStyleTitled, false, nullptr));
        LWindow::Show(window_.get(), true);
        RegisterWindowEventHandler(window_.get(), window_.get());
        const MainDialogKeyTargetSet targets = window_->targets.Set();
        // One object serves as the whole target set and as the key window targets, and the fades
        // have their own. All of it is owned by window_, and so goes away with it.
        window_->keysFacet.SetTargets(&targets);
        window_->keysFacet.SetKeyWindowTargets(&window_->targets);
        window_->keysFacet.SetFadeTargets(&window_->fadeTargets);
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp failed, possibly before the window was
        // made, hence the check.
        if (window_) {
            window_->DestroyWindow();
            window_.reset();
        }
        // Runs what closing the window left queued while the cache folder and the alert presenter
        // are still in place.
        Pump();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    static void Pump()
    {
        // Steps until a step reports that nothing was done, so work queued by other work runs too.
        // Work that kept queuing itself would never let this return.
        while (platform::RunLoop::Step(false)) {
        }
    }
    // A 2 s sine of the given channels made by sox, opened into the window.
    KRFileWindow* Open(const char* name, int channels)
    {
        // At 8000 samples a second, 2 s make 16000 samples per channel. The select-all test relies
        // on that number, so rate and length can't be changed here alone.
        const std::string path = folder_ + "/" + name;
        const std::string command = "sox -n -r 8000 -c " + std::to_string(channels) + " -b 16 '" + path +
                                    "' synth 2 sine 440 2>/dev/null";
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // a pointer. Callers check the pointer themselves.
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        EXPECT_TRUE(window_->filesFacet.OpenFile(path.c_str(), false, true));
        // Lets work queued by the opening finish before the active file is asked for. The window
        // owns the file window that is returned.
        Pump();
        return window_->Documents().GetActiveFileWindow();
    }
    // Goes straight to the keys facet, without a platform key event. The result tells whether the
    // key was taken.
    bool Down(uint32_t code) { return window_->keysFacet.OnKeyDown(LKey::Raw(code)); }

    std::unique_ptr<KeyDialog> window_;
};

// View toggles ------------------------------------------------------------------

TEST_F(MainDialogViewKeys, EachSettingHasItsOwnEmptyValueRule)
{
    // Both files stay open throughout, so each setting is seen to reach every open file and not
    // just the active one.
    KRFileWindow* mono = Open("mono.wav", 1);
    KRFileWindow* stereo = Open("stereo.wav", 2);
    ASSERT_NE(mono, nullptr);
    ASSERT_NE(stereo, nullptr);
    ASSERT_NE(mono, stereo);
    struct Case
    {
        const char* value; // null: never written
        bool dbLines, multicolour, clipTypes, editMarkers;
    };
    // Unset and "" give the same result, but it differs by setting: dB lines and multicolour are
    // then off, clip colours and edit markers on. "0" turns all four off, and other text, even
    // "yes", turns them on.
    const Case cases[] = {
        {nullptr, false, false, true, true}, {"", false, false, true, true},
        {"0", false, false, false, false},   {"1", true, true, true, true},
        {"yes", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        for (const char* name : {"ShowDBLines", "MulticolorMode", "ColoringClipTypes", "ShowEditMarkers"})
            Store(name, c.value);
        // Despite two of the names, none of these flips a state: each call applies the value
        // stored just before, so the cases don't depend on their order.
        window_->layoutFacet.ApplyDbLinesSetting();
        window_->layoutFacet.ToggleMulticolorMode();
        window_->layoutFacet.ToggleClipTypeColouring();
        window_->layoutFacet.ApplyEditMarkersSetting();
        for (KRFileWindow* w : {mono, stereo}) {
            EXPECT_EQ(w->mainView.showDbLines, c.dbLines);
            EXPECT_EQ(w->mainView.clipTypeColouring, c.clipTypes);
            EXPECT_EQ(w->overviewView.clipTypeColouring, c.clipTypes);
            EXPECT_EQ(w->mainView.showEditMarkers, c.editMarkers);
            EXPECT_EQ(w->overviewView.showEditMarkers, c.editMarkers);
        }
        // Multicolour reaches stereo files only.
        EXPECT_EQ(stereo->mainView.multicolour, c.multicolour);
        EXPECT_FALSE(mono->mainView.multicolour);
    }
    // One count per call and not per file: five cases give 5 although two files are open, and the
    // cases that turn the colours off count as well.
    EXPECT_EQ(ReadSettingInt("UsageStats", "Multicolor", 0), 5);
    EXPECT_EQ(ReadSettingInt("UsageStats", "ColrClpTyp", 0), 5);
    // Four of the five cases show the markers: unset, "", "1" and "yes".
    EXPECT_EQ(ReadSettingInt("UsageStats", "Shwchgln", 0), 4); // only while markers are on
}

TEST_F(MainDialogViewKeys, AStereoFileMutesOneChannelAtMost)
{
    KRFileWindow* w = Open("stereo.wav", 2);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->channelMuteCount, 2u);
    // Event 153 flips the right channel; then the left: only the left stays muted.
    window_->OnEvent(153, 1, 0);
    // The flags go {0, 1}, then {1, 0} as muting the left channel frees the right, then {0, 0} as
    // the same channel is flipped back.
    EXPECT_EQ(Mutes(w), (std::vector<uint8_t>{0, 1}));
    window_->OnEvent(153, 0, 0);
    EXPECT_EQ(Mutes(w), (std::vector<uint8_t>{1, 0}));
    window_->OnEvent(153, 0, 0);
    EXPECT_EQ(Mutes(w), (std::vector<uint8_t>{0, 0}));
    // Three flips, three counts; the unmuting of the right channel as a side effect is not counted
    // separately.
    EXPECT_EQ(ReadSettingInt("UsageStats", "MuteChan", 0), 3);
    // A channel the file lacks changes nothing. (What playback hears of
    // each change is the play tests' part, on the null device.)
    EXPECT_TRUE(window_->layoutFacet.ToggleChannelMute(5));
    EXPECT_EQ(Mutes(w), (std::vector<uint8_t>{0, 0}));
    // 145 unmutes a channel, 144 every channel.
    SetMutes(w, {1, 0});
    window_->OnEvent(145, 0, 0);
    EXPECT_EQ(Mutes(w), (std::vector<uint8_t>{0, 0}));
    // The right channel is the muted one this time. Event 145 above was given channel 0, while 144
    // has to clear this flag whatever channel it is given.
    SetMutes(w, {0, 1});
    window_->OnEvent(144, 0, 0);
    EXPECT_EQ(Mutes(w), (std::vector<uint8_t>{0, 0}));
}

TEST_F(MainDialogViewKeys, FourChannelsKeepSeveralMutes)
{
    KRFileWindow* w = Open("quad.wav", 4);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->channelMuteCount, 4u);
    // With four channels a second mute leaves the first alone, unlike in a stereo file.
    window_->layoutFacet.ToggleChannelMute(1);
    window_->layoutFacet.ToggleChannelMute(3);
    EXPECT_EQ(Mutes(w), (std::vector<uint8_t>{0, 1, 0, 1}));
}

TEST_F(MainDialogViewKeys, ViewMenuChecksAndTheSeparateChannelHintAtMostThreeTimes)
{
    // Without a file every check is cleared.
    window_->layoutFacet.LayoutCommandBar();
    for (int command : {5012, 5013, 5014, 5018, 5019})
        EXPECT_FALSE(window_->checks[command]) << command;
    // This test has stored nothing yet, so both bar settings take their default: bar shown, on the
    // left. The radio check is then on 10002, and a stored "0" for the left setting moves it to
    // 10003.
    EXPECT_TRUE(window_->checks[10001]);
    EXPECT_EQ(window_->radio, (std::vector<int>{10002, 10003, 10002}));
    Store("ShowCommandBar", "0");
    Store("ShowCommandBarLeft", "0");
    window_->layoutFacet.LayoutCommandBar();
    EXPECT_FALSE(window_->checks[10001]);
    EXPECT_EQ(window_->radio, (std::vector<int>{10002, 10003, 10003}));

    KRFileWindow* w = Open("stereo.wav", 2);
    ASSERT_NE(w, nullptr);
    // Channel edit mode 2 with the separate view off is the state in which the hint is due.
    w->Document()->channelEditMode = 2;
    w->separateChannelView = false;
    w->spectrogramShown = true;
    w->spectrogramScale = 1;
    int tips = 0;
    for (int i = 0; i < 5; ++i) {
        // Cleared in each round, so a tip from an earlier round is not counted again.
        window_->log.clear();
        window_->OnEvent(225, 0, 0); // the view buttons changed the mode
        for (const std::string& line : window_->log)
            tips += line == "tip 107 Use this button to enable separate channel editing mode.";
    }
    // Five rounds show three tips. The count is kept in the settings, so it carries on from one
    // round to the next and stops at 3.
    EXPECT_EQ(tips, 3);
    EXPECT_EQ(ReadSettingInt("Settings", "SeparateChannelHintRunCount", 0), 3);
    // The layout also stores the document's mode. Of the mode checks, 5014 goes with mode 2 and
    // 5013 with mode 1; 5019 goes with spectrogram scale 1 and 5018 with scale 0.
    EXPECT_EQ(Setting("DisplayMode"), "2");
    EXPECT_FALSE(window_->checks[5012]);
    EXPECT_FALSE(window_->checks[5013]);
    EXPECT_TRUE(window_->checks[5014]);
    EXPECT_FALSE(window_->checks[5018]);
    EXPECT_TRUE(window_->checks[5019]);
    w->Document()->channelEditMode = 1;
    w->spectrogramScale = 0;
    window_->layoutFacet.LayoutCommandBar();
    EXPECT_EQ(Setting("DisplayMode"), "1");
    EXPECT_TRUE(window_->checks[5013]);
    EXPECT_TRUE(window_->checks[5018]);
    EXPECT_FALSE(window_->checks[5019]);
}

TEST_F(MainDialogViewKeys, CommandBarToggleTwiceRestoresOne)
{
    // Unset counts as shown, so the first toggle stores "0" and the second "1". Each direction has
    // its own usage counter, and both end at 1.
    Store("ShowCommandBar", nullptr);
    window_->OnEvent(23, 0, 0); // the close box
    EXPECT_EQ(Setting("ShowCommandBar"), "0");
    window_->layoutFacet.ToggleCommandBar();
    EXPECT_EQ(Setting("ShowCommandBar"), "1");
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmdBarHide", 0), 1);
    EXPECT_EQ(ReadSettingInt("UsageStats", "CmdBarShow", 0), 1);
}

TEST_F(MainDialogViewKeys, EditMarkersNoteTheFirstMultiSegmentFileOnce)
{
    KRFileWindow* w = Open("mono.wav", 1);
    ASSERT_NE(w, nullptr);
    Store("ShowEditMarkers", nullptr);
    window_->layoutFacet.ApplyEditMarkersSetting();
    EXPECT_EQ(Setting("ShowEditMarkersBbT"), "<unset>"); // one segment
    // Cutting 1000 to 2000 out of the middle leaves a piece on each side, so the cut list has at
    // least two segments. The note needs that as well as the markers being on, and the steps below
    // bring in one condition at a time.
    w->Document()->selectionStart = 1000;
    w->Document()->selectionEnd = 2000;
    ASSERT_TRUE(window_->DeleteSelectionIn(w, false));
    ASSERT_GE(GetDocumentCutList(w->Document())->SegmentCount(), 2u);
    Store("ShowEditMarkers", "0");
    window_->layoutFacet.ApplyEditMarkersSetting();
    EXPECT_EQ(Setting("ShowEditMarkersBbT"), "<unset>"); // markers off
    Store("ShowEditMarkers", "1");
    window_->layoutFacet.ApplyEditMarkersSetting();
    EXPECT_EQ(Setting("ShowEditMarkersBbT"), "0");
    Store("ShowEditMarkersBbT", "7"); // written once: an existing value stays
    window_->layoutFacet.ApplyEditMarkersSetting();
    EXPECT_EQ(Setting("ShowEditMarkersBbT"), "7");
}

TEST_F(MainDialogViewKeys, ChangedAndSavedEventsMarkTheTab)
{
    KRFileWindow* w = Open("mono.wav", 1);
    ASSERT_NE(w, nullptr);
    KRTabbedFileWindow* container = window_->creationFacet.activeContainer;
    const int tab = container->TabIndexOf(w);
    ASSERT_GE(tab, 0);
    // The event carries the file window's address in its first parameter. The star is put in front
    // of the tab's name, and event 133 takes it away again.
    window_->OnEvent(132, reinterpret_cast<int64_t>(w), 0);
    EXPECT_EQ(container->tabs[size_t(tab)].fileName, "*mono.wav");
    window_->OnEvent(133, reinterpret_cast<int64_t>(w), 0);
    EXPECT_EQ(container->tabs[size_t(tab)].fileName, "mono.wav");
    window_->OnEvent(132, 0, 0); // no window: nothing
    EXPECT_EQ(container->tabs[size_t(tab)].fileName, "mono.wav");
}

// Layout --------------------------------------------------------------------------

TEST_F(MainDialogViewKeys, NarrowWindowStoresTheCommandBarHiddenAndArrangesOnChange)
{
    // The side bar content may or may not exist at this point, and the test needs the command
    // bar's view either way.
    if (!window_->furnitureFacet.IsCommandBarAlive())
        window_->furnitureFacet.BuildSideBarContent();
    ASSERT_TRUE(window_->furnitureFacet.IsCommandBarAlive());
    platform::View* bar = LControl::Find(window_->view.get(), 11001);
    ASSERT_NE(bar, nullptr);
    // Neither the recent files nor a new user's wizards shown: the narrow bar.
    window_->refreshFacet.SetSideBarTopicHidden(0, true);
    window_->refreshFacet.SetSideBarTopicHidden(2, true);
    Store("ShowCommandBar", "1");
    // Too narrow for the bar, and the layout writes that into the setting itself. Widening the
    // window alone can't bring the bar back for this reason: the next layout reads the stored "0".
    window_->LayoutFrame(599, 700);
    EXPECT_EQ(Setting("ShowCommandBar"), "0");
    EXPECT_FALSE(window_->layoutFacet.commandBarDocked);
    EXPECT_TRUE(bar->IsHidden());
    window_->LayoutFrame(1400, 700); // stays hidden until turned on again
    EXPECT_EQ(Setting("ShowCommandBar"), "0");
    EXPECT_TRUE(bar->IsHidden());
    Store("ShowCommandBar", "1");
    window_->LayoutFrame(1400, 700);
    EXPECT_TRUE(window_->layoutFacet.commandBarDocked);
    EXPECT_EQ(Setting("ShowCommandBar"), "1");
    EXPECT_FALSE(bar->IsHidden());
    EXPECT_EQ(bar->Frame().x, 0);
    EXPECT_EQ(bar->Frame().width, 220);
    window_->refreshFacet.SetSideBarTopicHidden(2, false); // the wizards open: the wide bar
    window_->LayoutFrame(1400, 700);
    EXPECT_EQ(bar->Frame().width, 320);
    Store("ShowCommandBarLeft", "0");
    window_->LayoutFrame(1400, 700);
    // On the right the bar ends at the window's edge: 1400 - 320 puts its left edge at 1080.
    EXPECT_EQ(bar->Frame().x, 1400 - 320);
    Store("ShowCommandBarLeft", nullptr);

    // Auto-arrange off: never tiled; on: a new size or a new container tiles.
    auto tiles = [&] {
        // Counts the tile entries and empties the log, so each call answers for the layouts since
        // the one before.
        int n = 0;
        for (const std::string& line : window_->log)
            n += line == "tile";
        window_->log.clear();
        return n;
    };
    Store("AutoArrangeWindows", nullptr);
    window_->log.clear();
    window_->LayoutFrame(1300, 700);
    EXPECT_EQ(tiles(), 0);
    Store("AutoArrangeWindows", "1");
    // Ten wider than the layout before, which is enough of a change to tile once. Repeating the
    // same size below must not tile.
    window_->LayoutFrame(1310, 700);
    EXPECT_EQ(tiles(), 1);
    window_->LayoutFrame(1310, 700); // same size, same containers
    EXPECT_EQ(tiles(), 0);
    Open("mono.wav", 1);
    // Drops whatever the opening itself logged. The layout below keeps the size 1310 by 700, so
    // its one tile is due to the new container.
    window_->log.clear();
    window_->LayoutFrame(1310, 700);
    EXPECT_EQ(tiles(), 1);
}

TEST_F(MainDialogViewKeys, StatusEdgesAndBandOnTheHeadlessBackendAtScaleOneAndTwo)
{
    for (double s : {1.0, 2.0}) {
        SCOPED_TRACE(s);
        // Set before the window is created, so the window comes up at this scale; the check of the
        // backing scale below confirms it.
        platform::headless::SetScreens({1920, 1080}, s);
        auto w = std::make_unique<KeyDialog>();
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(w.get(), 1400, 800, platform::kStyleTitled, false, nullptr));
        LWindow::Show(w.get(), true);
        // The status bar, the player panel and its buttons must exist before LayoutFrame, which
        // places them.
        w->refreshFacet.BuildStatusBarAndPanel();
        w->refreshFacet.BuildPlayerPanelButtons();
        ASSERT_DOUBLE_EQ(GetBackingScaleFactor(w->view.get()), s);
        int W = 0, H = 0;
        w->GetSize(&W, &H);
        w->LayoutFrame(W, H);
        const double c = w->charWidthPixels;
        // Each width is rounded by itself and then added up. With c = 7 the edges are 315, 511,
        // 637 and 819. The fifth is measured from the right: 27.5 * 7 + 0.5 is 193, so it lies at
        // W - 193.
        const int e1 = int(45 * c + 0.5), e2 = e1 + int(28 * c + 0.5), e3 = e2 + int(18 * c + 0.5),
                  e4 = e3 + int(26 * c + 0.5), e5 = W - int(27.5 * c + 0.5);
        const int want[5] = {e1, e2, e3, e4, e5};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(w->statusBar.Part(i)->rightEdge, want[i]) << "edge " << i + 1;
        // The band sits trunc(52 s) pixels above the status bar.
        platform::View* bar = w->statusBar.BarView();
        ASSERT_NE(bar, nullptr);
        // Frames are in points and bandTop is in pixels, so the bar's y is multiplied by the scale
        // first. The band takes 52 pixels at scale one and 104 at scale two.
        EXPECT_EQ(w->layoutFacet.bandTop, int(std::lround(bar->Frame().y * s)) - int(52 * s));
        // Margin m and button height h are 4 and 44 pixels at scale one, 8 and 88 at scale two.
        const int m = int(4 * s), h = int(52 * s) - 2 * m,
                  n = int(w->refreshFacet.playerPanel->created.size());
        platform::View* panel = LControl::Find(w->view.get(), 11005);
        platform::View* cursor = LControl::Find(w->view.get(), 11002);
        ASSERT_TRUE(panel && cursor);
        EXPECT_DOUBLE_EQ(panel->Frame().x * s, m);
        EXPECT_DOUBLE_EQ(panel->Frame().height * s, h);
        // Square buttons with a margin between neighbours and none outside: three buttons at scale
        // one would take 3 * 44 + 2 * 4 = 140 pixels.
        EXPECT_DOUBLE_EQ(panel->Frame().width * s, n * h + (n - 1) * m);
        EXPECT_DOUBLE_EQ(cursor->Frame().width * s, int(186 * s));
        // Closed and drained in each round, before the next one changes the screen scale.
        w->DestroyWindow();
        w.reset();
        Pump();
    }
    platform::headless::SetScreens({1920, 1080}, 1.0);
}

TEST_F(MainDialogViewKeys, OnlyTheStartScreenWhenNoFileOrToolWindowIsOpen)
{
    window_->startScreen = true;
    EXPECT_TRUE(window_->layoutFacet.IsStartScreenOnly());
    // Each slot is filled alone and emptied again, so every one of the four windows is shown to be
    // enough by itself to end the start-screen-only state.
    for (std::unique_ptr<LWindow>* slot : {&window_->eventsFacet.bookmarkListWindow, &window_->windowTabsFacet.historyWindow,
                                           &window_->eventsFacet.speechWindow, &window_->eventsFacet.liveFftWindow}) {
        *slot = std::make_unique<LWindow>();
        EXPECT_FALSE(window_->layoutFacet.IsStartScreenOnly());
        slot->reset();
    }
    ASSERT_NE(Open("start.wav", 1), nullptr);
    EXPECT_FALSE(window_->layoutFacet.IsStartScreenOnly());
    window_->startScreen = false;
    EXPECT_FALSE(window_->layoutFacet.IsStartScreenOnly());
}

// Keys ------------------------------------------------------------------------------

TEST_F(MainDialogViewKeys, KeysOfTheActiveFileCallTheirTargets)
{
    ASSERT_NE(Open("stereo.wav", 2), nullptr);
    // Forces the kind, so the keys count as typed over a file window without depending on the
    // headless focus.
    window_->targets.keyKind = std::make_unique<KeyKind>(KeyKind::FileWindow);
    struct Case
    {
        // The packed key, the operations it must log in order, and whether a refresh of the
        // controls has to follow them.
        uint32_t key;
        Strings log; // without the refresh
        bool refresh;
    };
    // The modifier picks the operation on one key: 0x7B alone or with Shift rewinds, with Command
    // goes to the previous cut point, with Option steps back finely and with both inches back.
    // Rows with an empty list are keys that are taken and only refresh. Q with Command-Option logs
    // two operations, a fine step back and then the reverse play.
    const Case cases[] = {
        {K(0x62, 0), {"Rewind"}, false},
        {K(0x62, 2), {"Rewind"}, false},
        {K(0x7B, 0), {"Rewind"}, false},
        {K(0x7B, 2), {"Rewind"}, false},
        {K(0x64, 0), {"FastForward"}, false},
        {K(0x7C, 2), {"FastForward"}, false},
        {K(0x74, 0), {"PageBack"}, true},
        {K(0x79, 2), {"PageForward"}, true},
        {K(0x7B, 1), {"GoToPreviousCutPoint"}, true},
        {K(0x7C, 3), {"GoToNextCutPoint"}, true},
        {K(0x7B, 8), {"StepBackFine"}, false},
        {K(0x7C, 0xA), {"StepForwardFine"}, false},
        {K(0x7B, 9), {"InchBack"}, true},
        {K(0x7C, 0xB), {"InchForward"}, true},
        {K(0, 8, 'L'), {"GoToPreviousBookmark"}, false},
        {K(0, 0xA, 'R'), {"GoToNextBookmark"}, false},
        {K(0, 8, 'A'), {"AutoFade"}, true},
        {K(0, 8, 'C'), {"CrossFade"}, true},
        {K(0, 8, 'I'), {"FadeIn"}, true},
        {K(0, 8, 'J'), {"FadeInAndTrim"}, true},
        {K(0, 8, 'K'), {"FadeOutAndTrim"}, true},
        {K(0, 8, 'O'), {"FadeOut"}, true},
        {K(0, 8, 'X'), {"CrossFadeToClip"}, true},
        {K(0, 8, ' '), {"record mode 3 1"}, true},
        {K(0, 0x10, ' '), {"ReplayFromLastStart"}, true},
        {K(0, 2, '['), {"SelectToStart"}, true},
        {K(0, 2, ']'), {"SelectToEnd"}, true},
        {K(0, 3, '/'), {}, true},
        {K(0x35, 0), {"SelectNone"}, true},
        {K(0x78, 0), {}, true},
        {K(0, 9, '3'), {"speed 64"}, true},
        {K(0, 9, '4'), {"speed 12"}, true},
        {K(0, 9, '5'), {"speed 8"}, true},
        {K(0, 9, '6'), {"speed 4"}, true},
        {K(0, 9, '7'), {"speed 2"}, true},
        {K(0, 9, '8'), {"speed 1"}, true},
        {K(0, 9, '9'), {"speed 0.5"}, true},
        {K(0, 9, 'J'), {"speed -4"}, true},
        {K(0, 9, 'K'), {"speed -12"}, true},
        {K(0, 9, 'L'), {"speed -64"}, true},
        {K(0, 9, 'Q'), {"StepBackFine", "speed -0.5"}, true},
        {K(0, 9, 'U'), {"speed -2"}, true},
        {K(0, 9, 'W'), {"speed -1"}, true},
        {K(0, 9, 'Y'), {"speed -8"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.key);
        window_->log.clear();
        // Every key in the table has to be reported as taken, also those that log no operation.
        EXPECT_TRUE(Down(c.key));
        Strings want = c.log;
        if (c.refresh)
            want.push_back("controls");
        EXPECT_EQ(window_->log, want);
    }
    // Escape while playing stops the transport (not as a user request).
    window_->playing = true;
    // With playing set, Escape gives "stop", where the table above has "SelectNone" for the same
    // key.
    window_->log.clear();
    EXPECT_TRUE(Down(K(0x35, 0)));
    EXPECT_EQ(window_->log, (Strings{"stop", "controls"}));
    window_->playing = false;
    // A refused selection move returns false.
    window_->targets.selectResult = false;
    EXPECT_FALSE(Down(K(0, 2, '[')));
    // Shift alone anchors the selection at the cursor.
    window_->Documents().GetActiveFileWindow()->Document()->cursor = 1234;
    EXPECT_TRUE(Down(K(0, 2)));
    // The anchor is the cursor position at the moment Shift goes down.
    EXPECT_EQ(window_->keysFacet.selectionAnchor, 1234);
    EXPECT_EQ(window_->creationFacet.activeWindowLookup, 2);
    // Plain keys in a text field go back to the toolkit.
    window_->targets.textField = true;
    window_->log.clear();
    EXPECT_FALSE(Down(K(0x7B, 0)));
    EXPECT_EQ(window_->log, Strings{});
    // The text field keeps plain keys only: a Command-Option key still reaches its target while
    // the field has the focus.
    EXPECT_TRUE(Down(K(0, 9, '8')));
}

TEST_F(MainDialogViewKeys, KeysWithoutAFileAndSelectAllEverywhere)
{
    struct Case
    {
        uint32_t key;
        bool result;
        Strings log;
    };
    // No file is open yet. Joining, opening, pasting and recording work without one, while seeks,
    // fades and speeds must be refused and leave the log empty. No row expects "controls".
    const Case cases[] = {
        {K(0, 1, 'J'), true, {"JoinFiles"}},
        {K(0, 1, 'O'), true, {"command 1002"}},
        {K(0, 1, 'V'), true, {"PasteMixCommand"}},
        {K(0, 2, 'V'), true, {"PasteCycleCommand"}},
        {K(0, 3, 'O'), false, {}}, // the options dialog's key, unclaimed until the dialog exists
        {K(0x60, 0), true, {"command 3001"}},
        {K(0x60, 2), true, {"command 3021"}},
        {K(0x60, 3), true, {"command 3026"}},
        {K(0x60, 8), true, {"command 3022"}},
        {K(0x7B, 0), false, {}},
        {K(0x7C, 0), false, {}},
        {K(0, 8, 'A'), false, {}},
        {K(0, 9, '8'), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.key);
        window_->log.clear();
        EXPECT_EQ(Down(c.key), c.result);
        EXPECT_EQ(window_->log, c.log);
    }
    // During a take the record keys start nothing and are still taken (the
    // variant that also stops the take is drawn off here).
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORRckyStpPrmptoff");
    // The window reports this through RecorderState. The key below is still taken, but "command
    // 3001" from the table above must not appear.
    window_->recorder = 1;
    window_->log.clear();
    EXPECT_TRUE(Down(K(0x60, 0)));
    EXPECT_EQ(window_->log, Strings{});
    window_->recorder = 0;
    // The speech window pastes itself.
    window_->targets.keyKind = std::make_unique<KeyKind>(KeyKind::Speech);
    // Not taken, so the key is left for the speech window; over another window the same key logs
    // "PasteMixCommand".
    EXPECT_FALSE(Down(K(0, 1, 'V')));
    window_->targets.keyKind.reset();

    // Command-Shift-A selects all of every open file.
    KRFileWindow* a = Open("mono.wav", 1);
    KRFileWindow* b = Open("stereo.wav", 2);
    ASSERT_NE(a, b);
    window_->creationFacet.activeContainer = nullptr; // even without an active file
    // The files are reached although no container is active, so the key can't depend on the active
    // file.
    EXPECT_TRUE(Down(K(0, 3, 'A')));
    for (KRFileWindow* w : {a, b}) {
        EXPECT_EQ(w->Document()->selectionStart, 0);
        // The full length of Open's files: 2 s at 8000 samples a second.
        EXPECT_EQ(w->Document()->selectionEnd, 16000);
    }
    EXPECT_TRUE(window_->frameFacet.allFilesSelected);
}

TEST_F(MainDialogViewKeys, MacrosRunInOrderStopOnRequestAndCountOnce)
{
    ASSERT_NE(Open("mono.wav", 1), nullptr);
    // Binds three commands to one key. KeyDialog logs commands without running them, so the
    // numbers need no meaning here.
    window_->keysFacet.macroKeys.macros.push_back({LKey::Raw(K(0, 0x10, 'M')), {4001, 4002, 4003}});
    window_->log.clear();
    EXPECT_TRUE(Down(K(0, 0x10, 'M')));
    EXPECT_EQ(window_->log, (Strings{"command 4001", "command 4002", "command 4003"}));
    // Back at 0 after the run, so the next press can start the macro again.
    EXPECT_EQ(window_->keysFacet.macroKeys.state, 0);
    EXPECT_EQ(ReadSettingInt("UsageStats", "MacroKey", 0), 1);
    // The first command asks to stop: nothing more runs, one use is counted.
    window_->stopAt = 4001;
    window_->log.clear();
    EXPECT_TRUE(Down(K(0, 0x10, 'M')));
    EXPECT_EQ(window_->log, Strings{"command 4001"});
    // The state 2 set by the stop request is cleared too, and would otherwise still be there at
    // the next press.
    EXPECT_EQ(window_->keysFacet.macroKeys.state, 0);
    // The count goes from 1 to 2: a macro that was cut short counts as one use, just like a
    // complete one.
    EXPECT_EQ(ReadSettingInt("UsageStats", "MacroKey", 0), 2);
    // Releasing a macro key is left to the toolkit.
    EXPECT_FALSE(window_->keysFacet.OnKeyUp(LKey::Raw(K(0, 0x10, 'M'))));
}

TEST_F(MainDialogViewKeys, RepeatsOnlyOverAFileOrAnalysisWindowAndReleasesEndTheSeek)
{
    ASSERT_NE(Open("mono.wav", 1), nullptr);
    using Kind = KeyKind;
    struct Case
    {
        Kind kind;
        uint32_t key;
        bool result;
        Strings log;
    };
    // Seeks, zooms, pages and bookmarks repeat over file and analysis windows; a fade does not, so
    // holding its key down can't apply it again and again. A repeat logs no refresh: PageBack
    // stands alone here, while its first press is followed by "controls".
    const Case cases[] = {
        {Kind::FileWindow, K(0x7B, 0), true, {"Rewind"}},
        {Kind::Fft, K(0x7C, 2), true, {"FastForward"}},
        {Kind::TemporalFft, K(0x7D, 0), true, {"ZoomOut"}},
        {Kind::FileWindow, K(0x7E, 0), true, {"ZoomIn"}},
        {Kind::FileWindow, K(0, 8, 'L'), true, {"GoToPreviousBookmark"}},
        {Kind::FileWindow, K(0x74, 0), true, {"PageBack"}},
        {Kind::FileWindow, K(0, 8, 'A'), false, {}},
        {Kind::Other, K(0x7B, 0), false, {}},
        {Kind::BookmarkList, K(0x7B, 0), false, {}},
        {Kind::Main, K(0x7B, 0), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << std::hex << c.key);
        window_->targets.keyKind = std::make_unique<Kind>(c.kind);
        window_->log.clear();
        EXPECT_EQ(window_->keysFacet.OnKeyRepeat(LKey::Raw(c.key)), c.result);
        EXPECT_EQ(window_->log, c.log);
    }
    struct Up
    {
        uint32_t key;
        bool result;
        Strings log;
    };
    // The kind is still Main from the last case above, so these releases are handled even where
    // repeats are refused. Player button 115 belongs to the backward keys and 116 to the forward
    // ones. The arrows end the seek with a step, 0x62 and 0x64 without one, and 0x7D, which zooms
    // on repeat, has nothing to end.
    const Up ups[] = {
        {K(0x7B, 0), true, {"release 115", "seek end step", "controls"}},
        {K(0x62, 0), true, {"release 115", "seek end", "controls"}},
        {K(0x7C, 0), true, {"release 116", "seek end step", "controls"}},
        {K(0x64, 0), true, {"release 116", "seek end", "controls"}},
        {K(0x7D, 0), false, {}},
    };
    for (const Up& u : ups) {
        SCOPED_TRACE(testing::Message() << std::hex << u.key);
        window_->log.clear();
        EXPECT_EQ(window_->keysFacet.OnKeyUp(LKey::Raw(u.key)), u.result);
        EXPECT_EQ(window_->log, u.log);
    }
}

TEST_F(MainDialogViewKeys, SearchFieldTakesKeysWhileTypedIn)
{
    ASSERT_NE(Open("mono.wav", 1), nullptr);
    LAppSearchBar bar;
    bar.editing = true;
    bar.hintShown = true; // the hint goes before the first character
    // The facet holds a plain pointer to this local bar, so it is cleared at the end of the test
    // before the bar goes away.
    window_->keysFacet.searchBar = &bar;
    window_->log.clear();
    EXPECT_TRUE(Down(K(0x7B, 0)));
    // The key goes to the search bar alone: without the bar, this key over a file window logs
    // "Rewind".
    EXPECT_EQ(window_->log, Strings{"search " + std::to_string(K(0x7B, 0))});
    EXPECT_TRUE(window_->keysFacet.OnCharacter('n'));
    // Taken all the same, so the character goes nowhere else, but the text stays "n".
    EXPECT_TRUE(window_->keysFacet.OnCharacter(8)); // control characters add nothing
    EXPECT_TRUE(window_->keysFacet.OnCharacter('o'));
    EXPECT_STREQ(bar.layout.text.Text(), "no") << "typed into the box's text";
    EXPECT_FALSE(bar.hintShown);
    EXPECT_TRUE(window_->keysFacet.OnCharacter(0xE9));
    // 0xE9 is above 0x7F and so takes two bytes: the top bits 00011 give 0xC3 and the low six bits
    // 101001 give 0xA9.
    EXPECT_STREQ(bar.layout.text.Text(), "no\xC3\xA9") << "as UTF-8";
    bar.editing = false;
    // The bar is still set, so it is the editing flag that decides whether characters are taken.
    EXPECT_FALSE(window_->keysFacet.OnCharacter('x'));
    window_->keysFacet.searchBar = nullptr;
}

TEST_F(MainDialogViewKeys, InjectedKeysAndEvent222ReachTheKeySteps)
{
    ASSERT_NE(Open("mono.wav", 1), nullptr);
    // The other tests call the facet directly. Injected platform events reach it through this
    // handler, so it must be installed before the first one.
    window_->keysFacet.InstallKeyHandler();
    window_->targets.keyKind = std::make_unique<KeyKind>(KeyKind::FileWindow);
    window_->log.clear();
    platform::headless::KeyDown(0x7B); // Left
    Pump();
    // The last argument marks the event as a repeat, which accounts for the second "Rewind" in the
    // log.
    platform::headless::KeyDown(0x7B, 0, true);
    Pump();
    platform::headless::KeyUp(0x7B);
    Pump();
    EXPECT_EQ(window_->log, (Strings{"Rewind", "Rewind", "release 115", "seek end step", "controls"}));
    // A child window hands a key over.
    window_->log.clear();
    const LKey key = LKey::Raw(K(0, 8, 'I'));
    // The event carries the address of a key on the stack. That works because the event is handled
    // within the call: the log is compared right after it, without pumping.
    window_->OnEvent(222, reinterpret_cast<int64_t>(&key), 0);
    EXPECT_EQ(window_->log, (Strings{"FadeIn", "controls"}));
}

} // namespace
