/*
 * Runs the main window's refresh, UpdateControls, and checks what it leaves on the tool bar, in
 * the real menu bar, in the submenus and in the settings. The window under test answers for its
 * neighbours from plain fields and logs the calls it receives, while a recording tool bar keeps
 * what each button was told. A test usually adds file windows over silence, sets fields, settings
 * or clipboard, refreshes, and compares. The main menu, the settings caches and the clipboard peer
 * are shared by the process, so the fixture sets them up and clears them around each test.
 */
#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/dispatch/command_state.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "audio/analysis/analyzer_registry.h"
#include "audio/analysis/speech_engines.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "editor/filewindow/file_window.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/clipboard_peer.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/window.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/controls/explorer_bar.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/frames/mdi_window.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/menus/tabbed_tool_bar.h"
#include "toolkit/window/transfer/clipboard.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

std::string Setting(const char* section, const char* name)
{
    // An absent setting and an empty one both come back as an empty string.
    LStringLongTemplate<char> value;
    ReadSettingLongString(kSettingsCurrentUser, section, name, "", &value);
    return value.IsEmpty() ? std::string() : std::string(value.Text());
}

// The tool bar as the refresh drives it.
class RecordingToolBar : public LTabbedToolBarPrivate
{
public:
    // The map keeps the last value told for a command, while the counter grows with each call of
    // any of the three kinds. A count of 0 therefore proves that the refresh left the bar alone.
    void EnableButton(int command, bool enabled) override
    {
        enabled_[command] = enabled;
        ++calls;
    }
    void CheckButton(int command, bool on) override
    {
        checked_[command] = on;
        ++calls;
    }
    void SetButtonHidden(int firstTab, int command, bool hidden) override
    {
        // Kept as a list and not a map, so a repeated call would be seen.
        hidden_.push_back({firstTab, command, hidden});
        ++calls;
    }
    // 1 enabled, 0 disabled, -1 never told.
    int Enabled(int command) const
    {
        // Tests compare the result with 0 or 1. A button the refresh forgot gives -1, matches
        // neither, and so cannot pass for a disabled one.
        auto found = enabled_.find(command);
        return found == enabled_.end() ? -1 : found->second;
    }
    int Checked(int command) const
    {
        auto found = checked_.find(command);
        return found == checked_.end() ? -1 : found->second;
    }
    // Gives the exact set of enabled buttons, so a comparison also catches a button that was
    // enabled by mistake.
    std::set<int> EnabledIds() const
    {
        std::set<int> ids;
        for (const auto& [id, on] : enabled_)
            if (on)
                ids.insert(id);
        return ids;
    }
    struct Hidden
    {
        int firstTab, command;
        bool hidden;
    };
    std::map<int, bool> enabled_, checked_;
    std::vector<Hidden> hidden_;
    int calls = 0;
};

// Neighbours of the refresh that are not built yet, answered by the test.
class RefreshDialog : public MainDialog, public KREditorUndoLabels
{
public:
    // The dialog serves as its own undo-label object, so the refresh ends up in
    // UpdateUndoRedoLabels below.
    KREditorUndoLabels& EditorUndoLabels() override { return *this; }
    int32_t RecorderState() override { return recorder; }
    // The neighbours log in the order they are called, so comparing the log checks the sequence as
    // well as the calls.
    void UpdatePauseScrubButton() override { log.push_back("pause/scrub"); }
    void UpdateUndoRedoLabels() override
    {
        // Logged first and closed afterwards, so the entry is there even when this step closes a
        // file in the middle of the refresh.
        log.push_back("undo labels");
        if (closeAtLabels)
            creationFacet.CloseFileWindow(closeAtLabels);
    }
    void UpdateCommandBar() override { log.push_back("command bar"); }
    void RefreshAssistantBar() override
    {
        log.push_back("assistant bar");
        if (closeAtLabels) {
            // Still in its container while the refresh holds the list.
            bool listed = false;
            // Looks for the window that UpdateUndoRedoLabels closed earlier in the same refresh.
            // It must still sit in a container, and the use count must be above zero, because the
            // refresh is still walking that list.
            for (KRTabbedFileWindow* c : creationFacet.containerList)
                listed = listed || c->Contains(closeAtLabels);
            stillListedLate = listed && creationFacet.listUseCount > 0;
        }
    }

    bool startScreen = false;
    bool startScreenHidden = false;
    int32_t recorder = 0;
    bool effects = true;
    int visibleTab = 0;
    bool transcriptTheme = false;
    bool speechNavigation = false, speechShown = false, suggestVoice = false;
    // Null for an ordinary refresh. Otherwise this is the file window to close while the refresh
    // runs; the window's containers own it, not this field.
    KRFileWindow* closeAtLabels = nullptr;
    // Written during the refresh, because afterwards the closed window is gone and the question
    // can no longer be asked.
    bool stillListedLate = false;
    // A refresh that runs to its end leaves four entries: undo labels, command bar, pause/scrub,
    // assistant bar. Several tests count them to tell how many refreshes ran.
    std::vector<std::string> log;
    std::vector<std::string> tips;

    // The effects sub-menu's fill: one item unless effects is off; the other
    // effect dialogs and menus are the window's own.
    struct EffectsMenuStandIn : MainDialogEffectMenuDialogs
    {
        explicit EffectsMenuStandIn(RefreshDialog& w) : w(w) {}
        bool RunEffectDialog(KRFileWindow* f, EffectDialogRequest* r) override
        {
            // Forwarded to the window's own dialogs, like the other calls here except
            // ShowEffectsMenu. Replacing the interface for one menu must not change the rest.
            return w.shownEffectMenuDialogs.RunEffectDialog(f, r);
        }
        bool RunCrossfadeLoopDialog(CrossfadeLoopRequest* r) override
        {
            return w.shownEffectMenuDialogs.RunCrossfadeLoopDialog(r);
        }
        std::unique_ptr<LWindow> CreateEffectToolWindow(int c) override
        {
            return w.shownEffectMenuDialogs.CreateEffectToolWindow(c);
        }
        void ShowVoiceEffectsMenu(LMenu* m, bool a, const char* v, int f) override
        {
            w.shownEffectMenuDialogs.ShowVoiceEffectsMenu(m, a, v, f);
        }
        void ShowSpeedPitchMenu(LMenu* m) override { w.shownEffectMenuDialogs.ShowSpeedPitchMenu(m); }
        void ShowEffectsMenu(LMenu* menu) override
        {
            // With effects off nothing is added, which gives the refresh an empty fill to deal
            // with.
            if (w.effects)
                LMenu::AddCommand(menu, 4046, "Noise Removal Wizard");
        }
        RefreshDialog& w;
    } effectsMenu{*this};
    // The start screen's window and the speech strip, answered from the fields above.
    struct Answers : MainDialogRefreshAnswers
    {
        // Holds a reference and reads the fields at the moment of the call, so a test can change
        // an answer between two refreshes.
        explicit Answers(RefreshDialog& w) : w(w) {}
        bool HasStartScreenWindow() override { return w.startScreen; }
        bool IsSpeechAnalysisShown() override { return w.speechShown; }
        bool SpeechPhrasesSuggestVoice(KRFileWindow*) override { return w.suggestVoice; }
        RefreshDialog& w;
    } answers{*this};
    // The start screen, the tool bar's tab and theme, the speech navigator
    // and the tips shown on a file window.
    struct FurnitureStandIn : MainDialogRefreshFurniture
    {
        explicit FurnitureStandIn(RefreshDialog& w) : w(w) {}
        bool HideStartScreenOnce() override
        {
            // True on the first call and false from then on: the first call finds
            // startScreenHidden false and sets it. That single true is what ends the first refresh
            // early.
            const bool first = !w.startScreenHidden;
            w.startScreenHidden = true;
            return first;
        }
        int VisibleToolBarTab() override { return w.visibleTab; }
        bool IsTranscriptThemeVariant() override { return w.transcriptTheme; }
        bool IsSpeechNavigationOpen() override { return w.speechNavigation; }
        void ShowFileWindowTip(KRFileWindow*, int32_t control, const char* text) override
        {
            // The control number and the text are joined into one string, so a tip on control 110
            // is compared as "110 Edited parts ...".
            w.tips.push_back(std::to_string(control) + " " + text);
        }
        RefreshDialog& w;
    } furniture{*this};
    RefreshDialog()
    {
        // The facets receive plain pointers to members of this object, which stay its property.
        effectMenuFacet.SetDialogs(&effectsMenu);
        refreshFacet.SetAnswers(&answers);
        refreshFacet.SetFurniture(&furniture);
    }
    ~RefreshDialog() override
    {
        refreshFacet.SetFurniture(nullptr);
        refreshFacet.SetAnswers(nullptr);
        effectMenuFacet.SetDialogs(nullptr);
    }
};

// The step-3 ids: the tool bar's share of the refresh.
const int kToolBarStepIds[] = {
    1004, 9401, 9402, 2005, 7001, kCmdCut, 2004, 2108,  2151, 8001,  2106,  2131, 2010, 2107, 2114, 2008,
    2007, 2046, 2130, 2016, 4019, 7013,    1018, 2024,  2047, 2109,  4001,  4442, 4012, 4009, 4003, 4052,
    4023, 4053, 4054, 4055, 4004, 4005,    4008, 4028,  2068, 2113,  2115,  4021, 4020, 7007, 3026, 2110,
    7012, 4046, 4061, 4029, 4610, 7020,    7029, 7030,  7050, 10006, 10011, 7005, 7011, 7031, 7032, 7033,
    7034, 7035, 7055, 7037, 7038, 2141,    7025, 10007, 1005, 1025,  1010,  1030, 1008, 2072, 2040, 2039,
};

// Menu items that follow only HasAudio (a sample of the 190).
const int kMenuAudioSample[] = {1004, 1005, 9401, 9402, kCmdCut, 2004, 9403,
                                3002, 7001, 4055, 5016, 5015,    2047, 7044};

// Every id the tests look at in the menu, plus the three submenu holders.
std::vector<int> MenuIds()
{
    // SetUp looks up each of these ids before a test starts, so an id that a new test reads from
    // the menu belongs in this list.
    std::vector<int> ids(std::begin(kMenuAudioSample), std::end(kMenuAudioSample));
    for (int id : {1029, 1003, 1034, 1012,  2072,  2005, 2043, 2009, 2066, 2053, 6015, 4027, 4400, 4070,
                   4071, 4072, 1033, 8006,  8009,  8004, 8000, 8011, 8040, 5023, 5020, 5025, 5027, 4073,
                   4074, 112,  2058, 10010, 10008, 3028, 3031, 3022, 7011, 7016, 7017, 2064})
        ids.push_back(id);
    return ids;
}

class MainDialogRefresh : public ShellSandbox
{
protected:
    void SetUp() override
    {
        // The sandbox comes first because the steps after it read settings. The caches are dropped
        // next, so no answer from an earlier test survives.
        ShellSandbox::SetUp();
        ResetCommandStateCaches();
        // Takes the place of another program's clipboard. Copying nothing empties it, so Paste is
        // not enabled by content left from elsewhere.
        peer_ = std::make_unique<platform::headless::ClipboardPeer>();
        peer_->Copy({});
        // The real menu bar, every flag on, so each id the refresh names is there.
        menu_ = LCocoaMenuImpl::CreateMenu("MainMenu");
        // This has to come before the build: BuildMainMenuBar is not handed menu_, yet the items
        // are looked for in menu_ right afterwards.
        SetMainMenu(menu_.get());
        MainMenuFlags all;
        all.fadeSubmenu = all.oneClickMaster = all.aiVocalCleanup = all.aiVoiceCleanup = true;
        all.removeClipping = all.updateBpm = all.onlineDrumIsolation = all.onlineDrumRemoval = true;
        all.speechSubmenu = true;
        description_ = std::make_unique<LMenuDescription>();
        ASSERT_TRUE(FillMainMenuDescription(all, description_.get()));
        const std::vector<LKeyToCommandMap> keys = MainWindowShortcutKeys();
        BuildMainMenuBar(nullptr, description_->begin(), size_t(description_->count), keys.data(),
                         keys.size());
        // Checked answers false for a missing item, so an expectation of false could pass on an id
        // that is not there. Stopping here rules that out.
        for (int id : MenuIds())
            ASSERT_NE(LCocoaMenuImpl::FindFirstItem(menu_.get(), id), nullptr)
                << id << " is not in the menu bar";
    }
    void TearDown() override
    {
        // The process-wide pointer is cleared before the reference is dropped, so it does not
        // point at a menu that is gone.
        SetMainMenu(nullptr);
        menu_ = nullptr;
        description_.reset();
        peer_.reset();
        while (platform::RunLoop::Step(false)) {
        }
        ResetCommandStateCaches();
        ShellSandbox::TearDown();
    }
    // A file window over silence: `frames` long in `pieces` segments.
    KRFileWindow* Add(MainDialog& window, LSoundTime frames = 1000, uint8_t channels = 2, int pieces = 1)
    {
        LCutListAudio sound;
        sound.SetFormat(44100, channels);
        // With 0 frames no segment is added, and the file window opens over an empty document.
        // Several tests need that: a file is open but there is no audio.
        if (frames > 0) {
            LCutListSegment silence;
            // Tests that give the audio a class pass this same id to SetSegmentClipType.
            silence.id = 65535;
            silence.length = frames;
            sound.SetSingleSegment(silence, 44100, channels);
            // Each further piece repeats the whole segment, so 1000 frames in 3 pieces give 3000
            // frames with two joins. More than one piece is what makes a file count as edited.
            for (int i = 1; i < pieces; ++i)
                sound.AppendSegment(silence);
        }
        auto w = std::make_unique<KRFileWindow>(nullptr, "/music/a.wav", &sound);
        // The plain pointer is taken before the move. The window owns the file from then on, and
        // the pointer is good until that file is closed.
        KRFileWindow* raw = w.get();
        window.creationFacet.AttachFileWindow(std::move(w));
        return raw;
    }
    // Asks whichever menu is the main menu now, not menu_, so it also works after a test has
    // swapped the menu. When several items share an id, a lookup like Checked's sees only the
    // first.
    static bool Enabled(int id) { return LCocoaMenuImpl::IsItemEnabled(GetMainMenu(), id); }
    static bool Checked(int id)
    {
        platform::MenuItem* item = LCocoaMenuImpl::FindFirstItem(GetMainMenu(), id);
        return item && item->IsChecked();
    }
    static std::string Title(int id)
    {
        // The buffer starts zeroed, so an id without an item gives an empty string.
        char title[kMenuTitleSize] = {};
        LCocoaMenuImpl::GetItemTitle(GetMainMenu(), id, title);
        return title;
    }
    // The titles of the submenu hung under the id ("title*" when ticked,
    // "title-" when disabled, "|" for a separator).
    static std::vector<std::string> Submenu(int id)
    {
        std::vector<std::string> out;
        platform::MenuItem* holder = LCocoaMenuImpl::FindFirstItem(GetMainMenu(), id);
        // A missing holder and a holder without a submenu both give an empty list, which the tests
        // use to state that no submenu was hung.
        if (!holder || !holder->Submenu())
            return out;
        platform::Menu* menu = holder->Submenu();
        for (int i = 0; i < menu->ItemCount(); ++i) {
            platform::MenuItem* item = menu->ItemAt(i);
            if (item->IsSeparator()) {
                out.push_back("|");
                continue;
            }
            // Both marks can stand together: a ticked and disabled "Music" reads "Music*-".
            out.push_back(item->Title() + (item->IsChecked() ? "*" : "") + (item->IsEnabled() ? "" : "-"));
        }
        return out;
    }

    std::unique_ptr<platform::headless::ClipboardPeer> peer_;
    platform::Ref<platform::Menu> menu_;
    std::unique_ptr<LMenuDescription> description_;
};

TEST_F(MainDialogRefresh, WithoutAFileOnlyFftAndTheClipboardsPasteAreEnabled)
{
    struct Case
    {
        const char* name;
        std::vector<platform::headless::ClipboardPeer::Flavor> clipboard;
        // The exact set of enabled buttons. 7001 is there in every row because it needs no file;
        // 2005 joins it as soon as the clipboard holds something to paste.
        std::set<int> toolBarEnabled;
        bool paste, pasteToNew;
    } cases[] = {
        {"empty clipboard", {}, {7001}, false, false},
        {"text", {{kUTTypeUTF8PlainText, {'h', 'i'}}}, {7001, 2005}, true, false},
        {"audio", {{kUTTypeAIFFAudio, {'F', 'O', 'R', 'M'}}}, {7001, 2005}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer_->Copy(c.clipboard);
        // The bar is declared before the window and so outlives it. The window's pointer is
        // cleared right after the refresh, so nothing later in the window's life reaches the bar.
        RecordingToolBar bar;
        RefreshDialog window;
        window.toolBar = &bar;
        window.UpdateControls();
        window.toolBar = nullptr;
        // Being disabled is not enough: each id must have been told something, so a button dropped
        // from the refresh fails here.
        for (int id : kToolBarStepIds)
            EXPECT_NE(bar.Enabled(id), -1) << "tool-bar id " << id << " not refreshed";
        EXPECT_EQ(bar.EnabledIds(), c.toolBarEnabled);
        for (int id : kMenuAudioSample)
            EXPECT_FALSE(Enabled(id)) << id;
        for (int id : {1003, 1034, 1012, 2072, 4400, 2009, 2066, 6015, 5023, 1029})
            EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_EQ(Enabled(2005), c.paste);
        EXPECT_EQ(Enabled(2043), c.paste);
        // Paste to a new file needs audio on the clipboard. Text enables the two ordinary Paste
        // items but not this one.
        EXPECT_EQ(Enabled(2053), c.pasteToNew);
        // A window closed during a refresh stays listed until this count is back at zero, so a
        // refresh that forgot to release it would keep closed windows around.
        EXPECT_EQ(window.creationFacet.listUseCount, 0u);
    }
}

TEST_F(MainDialogRefresh, ToolBarAndMenuDifferForSaveUndoAndRedo)
{
    // Tool bar and menu follow different rules. On the bar, Save needs just an open file, and Undo
    // and Redo follow the undo history; in the menu all three depend on the file holding audio.
    struct Case
    {
        const char* name;
        LSoundTime frames;
        int undoPushes; // undo states recorded
        int undos;      // of which undone again
        int barSave, barUndo, barRedo;
        bool menuSave, menuUndo;
    } cases[] = {
        {"empty document", 0, 0, 0, 1, 0, 0, false, false},
        {"fresh file", 1000, 0, 0, 1, 0, 0, true, true},
        {"after two edits", 1000, 2, 0, 1, 1, 0, true, true},
        {"after an undo", 1000, 3, 1, 1, 1, 1, true, true},
        {"after undoing all", 1000, 3, 2, 1, 0, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingToolBar bar;
        RefreshDialog window;
        window.toolBar = &bar;
        KRFileWindow* file = Add(window, c.frames);
        // With three recorded states and two undos the oldest state is reached, so the bar's Undo
        // goes off while Redo is on. With one undo both are on.
        for (int i = 0; i < c.undoPushes; ++i)
            file->Document()->PushUndoState("Amplify", true);
        for (int i = 0; i < c.undos; ++i)
            ASSERT_NE(file->Document()->Undo(), 0);
        window.UpdateControls();
        window.toolBar = nullptr;
        EXPECT_EQ(bar.Enabled(1004), c.barSave);
        EXPECT_EQ(bar.Enabled(9401), c.barUndo);
        EXPECT_EQ(bar.Enabled(9402), c.barRedo);
        EXPECT_EQ(Enabled(1004), c.menuSave);
        EXPECT_EQ(Enabled(9401), c.menuUndo);
        EXPECT_EQ(Enabled(9402), c.menuUndo) << "the menu Redo follows the audio too";
        // The file is open and shown either way.
        EXPECT_TRUE(Enabled(1003));
        // 2072 needs only an open file, so it is on even for the empty document, while Cut also
        // needs frames.
        EXPECT_EQ(bar.Enabled(2072), 1);
        EXPECT_EQ(bar.Enabled(kCmdCut), c.frames > 0);
    }
}

TEST_F(MainDialogRefresh, FadeClipItemsFollowTheSelection)
{
    struct Case
    {
        // The file is 1000 frames long. A selection 0 to 500 touches only the start and allows the
        // fade in; 500 to 1000 touches only the end and allows the fade out; 0 to 1000 allows just
        // the combined fade. Equal ends, such as 300 and 300, count as no selection.
        const char* name;
        LSoundTime start, end;
        bool fadeIn, fadeOut, fadeBoth;
    } cases[] = {
        {"no selection", 0, 0, true, true, true},      {"cursor only, inside", 300, 300, true, true, true},
        {"whole file", 0, 1000, false, false, true},   {"from the start", 0, 500, true, false, false},
        {"to the end", 500, 1000, false, true, false}, {"in the middle", 100, 200, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefreshDialog window;
        KRFileWindow* file = Add(window, 1000);
        file->Document()->selectionStart = c.start;
        file->Document()->selectionEnd = c.end;
        window.UpdateControls();
        EXPECT_EQ(Enabled(4070), c.fadeIn);
        EXPECT_EQ(Enabled(4071), c.fadeOut);
        EXPECT_EQ(Enabled(4072), c.fadeBoth);
    }
    // An empty frequency band is no selection: the whole-file test fails on
    // the spectral flag, and the fades act as without a selection.
    RefreshDialog window;
    KRFileWindow* file = Add(window, 1000);
    KREditDocument* d = file->Document();
    d->selectionStart = 0;
    d->selectionEnd = 1000;
    d->spectralSelection = 1;
    d->lowFrequency = d->highFrequency = 500;
    window.UpdateControls();
    // The same range of 0 to 1000 gave false for this item in the "whole file" row; here the empty
    // band from 500 to 500 turns the answer round.
    EXPECT_TRUE(Enabled(4070));
    EXPECT_TRUE(Enabled(4071));
    EXPECT_TRUE(Enabled(4072));
}

TEST_F(MainDialogRefresh, SeparateChannelsAndTheMuteSubmenuFollowTheChannelCount)
{
    struct Case
    {
        const char* name;
        uint8_t channels;
        bool separate;
        // The bar and the menu can disagree: the button needs separate mode and at least two
        // channels, the menu tick only the mode. A mono file in separate mode gives 0 on the bar
        // and a tick in the menu.
        int barToggle;
        bool menuTick;
        std::vector<std::string> muteMenu;
    } cases[] = {
        {"mono, separate mode", 1, true, 0, true, {}},
        {"stereo, separate mode",
         2,
         true,
         1,
         true,
         {"Unmute All", "|", "Mute Left Channel", "Mute Right Channel*"}},
        {"stereo, default mode",
         2,
         false,
         0,
         false,
         {"Unmute All", "|", "Mute Left Channel", "Mute Right Channel*"}},
        {"four channels",
         4,
         true,
         1,
         true,
         {"Unmute All", "|", "Mute Channel 1", "Mute Channel 2*", "Mute Channel 3", "Mute Channel 4"}},
    };
    // All rows share one menu bar, and a mono file leaves an earlier mute submenu in place. The
    // mono row therefore has to run first to find the holder empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingToolBar bar;
        RefreshDialog window;
        window.toolBar = &bar;
        KRFileWindow* file = Add(window, 1000, c.channels);
        // The view flag and the document's edit mode are set together, as the two sides of one
        // setting.
        file->separateChannelView = c.separate;
        file->Document()->channelEditMode = c.separate ? 2 : 0;
        if (c.channels >= 2) {
            file->channelMutes.assign(c.channels, 0);
            // Index 1 is the second channel, so "Mute Right Channel" or "Mute Channel 2" gets the
            // tick. One muted channel is also what keeps "Unmute All" enabled; the next test shows
            // it disabled with none muted.
            file->channelMutes[1] = 1;
            file->channelMuteCount = c.channels;
        }
        window.UpdateControls();
        window.toolBar = nullptr;
        EXPECT_EQ(bar.Checked(2047), c.barToggle);
        EXPECT_EQ(Checked(2047), c.menuTick);
        EXPECT_EQ(Submenu(4400), c.muteMenu);
    }
}

TEST_F(MainDialogRefresh, AMonoFileKeepsTheLastMuteSubmenu)
{
    RefreshDialog window;
    KRFileWindow* stereo = Add(window, 1000, 2);
    window.UpdateControls();
    ASSERT_EQ(Submenu(4400),
              (std::vector<std::string>{"Unmute All-", "|", "Mute Left Channel", "Mute Right Channel"}));
    // The stereo file goes first, so the next refresh sees the mono file alone. It finds the
    // submenu hung for the stereo file and must neither rebuild nor remove it.
    window.creationFacet.CloseFileWindow(stereo);
    Add(window, 1000, 1);
    window.UpdateControls();
    EXPECT_EQ(Submenu(4400),
              (std::vector<std::string>{"Unmute All-", "|", "Mute Left Channel", "Mute Right Channel"}));
}

TEST_F(MainDialogRefresh, AWindowClosedDuringTheRefreshStaysUntilItsEnd)
{
    RecordingToolBar bar;
    RefreshDialog window;
    window.toolBar = &bar;
    KRFileWindow* file = Add(window, 1000, 2);
    file->separateChannelView = true;
    file->Document()->channelEditMode = 2;
    window.closeAtLabels = file; // closed by a neighbour in step 7
    window.UpdateControls();
    window.toolBar = nullptr;
    // Set in the assistant bar step, the last one logged, although the file was closed in the undo
    // label step, the first one logged.
    EXPECT_TRUE(window.stillListedLate) << "removed before the refresh let go of the list";
    EXPECT_TRUE(window.creationFacet.containerList.empty()) << "not removed when the refresh ended";
    EXPECT_EQ(window.creationFacet.listUseCount, 0u);
    // Rules before the close saw the window, rules after it did not.
    EXPECT_EQ(bar.Checked(2047), 1);
    EXPECT_TRUE(Enabled(kCmdCut));
    EXPECT_FALSE(Checked(2047));
    EXPECT_TRUE(Submenu(4400).empty()) << "the mute submenu was built for a closed window";
    // Closing the only file half way does not cut the refresh short: all four neighbours are still
    // called.
    EXPECT_EQ(window.log,
              (std::vector<std::string>{"undo labels", "command bar", "pause/scrub", "assistant bar"}));
}

TEST_F(MainDialogRefresh, AnyFileHasAudioCountsOnlyOpenWindowsWithFrames)
{
    struct Case
    {
        const char* name;
        std::vector<LSoundTime> files; // frames of each open file
        int closing;                   // index of a window being closed, -1 none
        bool want;
    } cases[] = {
        {"nothing open", {}, -1, false},
        {"only an empty new file", {0}, -1, false},
        {"a file with audio", {1000}, -1, true},
        {"an empty file beside one with audio", {0, 5}, -1, true},
        {"the audio is in a closing window", {0, 1000}, 1, false},
    };
    for (const Case& c : cases) {
        MainDialog window;
        for (size_t i = 0; i < c.files.size(); ++i) {
            KRFileWindow* w = Add(window, c.files[i]);
            // An index of -1 matches no file, so nothing is marked as closing in that row.
            w->closing = int(i) == c.closing;
        }
        // One file with frames is enough: {0, 5} gives true. In the last row the 1000 frames
        // belong to a closing window and do not count, which leaves just the empty file.
        EXPECT_EQ(window.refreshFacet.AnyFileHasAudio(), c.want) << c.name;
        // The flag is put back so that the main window, on its way out, meets ordinary file
        // windows and not ones that claim to be closing already.
        for (KRTabbedFileWindow* container : window.creationFacet.containerList)
            for (const auto& w : container->windows)
                w->closing = false;
    }
}

TEST_F(MainDialogRefresh, TicksFollowTheirSettings)
{
    struct Case
    {
        const char* section;
        const char* name;
        // An absent value means "on" for some settings and "off" for others: without a value
        // ShowMagnifyWin is ticked and MetronomeEnabled is not. An empty Preroll counts as off,
        // and a value like "yes" for FadeOutPrompt counts as on.
        const char* value; // null: absent
        int menuId;
        int barId; // 0: none
        bool ticked;
        bool needsAudio;
    } cases[] = {
        {"Settings", "ShowMagnifyWin", nullptr, 5025, 0, true, false},
        {"Settings", "ShowMagnifyWin", "0", 5025, 0, false, false},
        {"FreqSpectrum", "Show", nullptr, 5027, 5027, true, false},
        {"FreqSpectrum", "Show", "0", 5027, 5027, false, false},
        {"Recorder", "Preroll", nullptr, 3031, 3031, false, false},
        {"Recorder", "Preroll", "", 3031, 3031, false, false},
        {"Recorder", "Preroll", "1", 3031, 3031, true, false},
        {"Recorder", "Standby", nullptr, 3022, 3022, false, false},
        {"Recorder", "Standby", "1", 3022, 3022, true, false},
        {"Effects", "FadeInPrompt", "1", 4073, 0, true, false},
        {"Effects", "FadeInPrompt", "0", 4073, 0, false, false},
        {"Effects", "FadeOutPrompt", "yes", 4074, 0, true, false},
        {"Settings", "ShowEditMarkers", nullptr, 10008, 0, true, false},
        {"Settings", "ShowEditMarkers", "0", 10008, 0, false, false},
        {"Settings", "MetronomeEnabled", nullptr, 3028, 0, false, false},
        {"Settings", "MetronomeEnabled", "1", 3028, 0, true, false},
        {"Settings", "MulticolorMode", "1", 5020, 0, true, true},
        {"Settings", "MulticolorMode", nullptr, 5020, 0, false, true},
        {"Settings", "SilenceDetectionEnable", nullptr, 2058, 0, true, true},
        {"Settings", "SilenceDetectionEnable", "0", 2058, 0, false, true},
        {"Settings", "ColoringClipTypes", nullptr, 10010, 0, true, true},
        {"Settings", "ColoringClipTypes", "0", 10010, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.name + "=" + (c.value ? c.value : "(absent)"));
        // Removed first, so a row with a null value really tests an absent setting and not what
        // the row before left.
        DeleteSetting(c.section, c.name);
        if (c.value)
            WriteSettingString(kSettingsCurrentUser, c.section, c.name, c.value);
        for (bool withFile : {true, false}) {
            RecordingToolBar bar;
            RefreshDialog window;
            window.toolBar = &bar;
            if (withFile)
                Add(window, 1000);
            // The item starts in the opposite state, so a refresh that never touches it fails
            // instead of passing by luck.
            LCocoaMenuImpl::CheckItem(GetMainMenu(), c.menuId, !c.ticked);
            window.UpdateControls();
            window.toolBar = nullptr;
            // Three of the four audio-bound ticks are cleared without a file. 5020 is not touched,
            // so it keeps the opposite state set just above.
            if (c.needsAudio && !withFile) {
                // 5020 is left as it was; the others need audio for a tick.
                EXPECT_EQ(Checked(c.menuId), c.menuId == 5020 ? !c.ticked : false) << c.menuId;
                continue;
            }
            EXPECT_EQ(Checked(c.menuId), c.ticked) << c.menuId << (withFile ? " with a file" : "");
            // Where the tool bar has a button of the same id, it must show the same state as the
            // menu, with and without a file.
            if (c.barId) {
                EXPECT_EQ(bar.Checked(c.barId), int(c.ticked)) << c.barId;
            }
        }
        DeleteSetting(c.section, c.name);
    }
}

// The class at the cursor is ticked and greyed (choosing it again would change nothing).
TEST_F(MainDialogRefresh, TheClassificationSubmenuTicksTheClassAtTheCursor)
{
    struct Case
    {
        // As the rows show, 2 is ticked as Music, 1 as Voice, 6 as Percussion and 8 as Other.
        uint32_t clipType;
        std::vector<std::string> menu;
    } cases[] = {
        {2, {"Music*-", "Voice", "Percussion", "Other", "|", "Change Colors Based on Classification*"}},
        {1, {"Music", "Voice*-", "Percussion", "Other", "|", "Change Colors Based on Classification*"}},
        {6, {"Music", "Voice", "Percussion*-", "Other", "|", "Change Colors Based on Classification*"}},
        {8, {"Music", "Voice", "Percussion", "Other*-", "|", "Change Colors Based on Classification*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipType);
        RefreshDialog window;
        KRFileWindow* file = Add(window, 1000);
        // 65535 is the id that Add gives its silent segment, so the class applies to the audio
        // under the cursor.
        file->mainView.SetSegmentClipType(65535, c.clipType);
        window.UpdateControls();
        EXPECT_EQ(Submenu(2064), c.menu);
        EXPECT_TRUE(Checked(10010));
    }
    // Without a file every class is disabled and "Other" is ticked.
    RefreshDialog window;
    window.UpdateControls();
    EXPECT_EQ(Submenu(2064), (std::vector<std::string>{"Music-", "Voice-", "Percussion-", "Other*-", "|",
                                                       "Change Colors Based on Classification-"}));
    // Coloring is on when the setting is absent, but its tick also needs audio, so without a file
    // it is cleared.
    EXPECT_FALSE(Checked(10010));
}

TEST_F(MainDialogRefresh, TheTranscriptButtonShowsOnTheSecondTabForVoiceWithTheVariant)
{
    struct Case
    {
        const char* name;
        int tab;
        uint32_t clipType;
        const char* variants; // "Software"/"SVar"
        bool theme;
        // The refresh speaks to the button only while the second tab is visible. On the first tab
        // it makes no call at all, and the hidden field of that row is not looked at.
        int calls; // SetButtonHidden calls
        // The button is shown in one combination only: clip type 1, the variant on, and no
        // transcript theme. Changing one of the three hides it.
        bool hidden;
    } cases[] = {
        {"voice, variant on", 1, 1, "V61d", false, 1, false},
        {"voice, variant off", 1, 1, "V61p", false, 1, true},
        {"music, variant on", 1, 2, "V61d", false, 1, true},
        {"voice, transcript theme", 1, 1, "V61d", true, 1, true},
        {"first tab visible", 0, 1, "V61d", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The variant answer is remembered, so it is dropped before each row writes its own
        // string.
        ResetCommandStateCaches();
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", c.variants);
        RecordingToolBar bar;
        RefreshDialog window;
        window.toolBar = &bar;
        window.visibleTab = c.tab;
        window.transcriptTheme = c.theme;
        KRFileWindow* file = Add(window, 1000);
        file->mainView.SetSegmentClipType(65535, c.clipType);
        window.UpdateControls();
        window.toolBar = nullptr;
        // Asserted, because the lines below read the first entry, which must exist.
        ASSERT_EQ(int(bar.hidden_.size()), c.calls);
        if (c.calls) {
            EXPECT_EQ(bar.hidden_[0].firstTab, 1);
            EXPECT_EQ(bar.hidden_[0].command, 7037);
            EXPECT_EQ(bar.hidden_[0].hidden, c.hidden);
        }
    }
}

TEST_F(MainDialogRefresh, TheStartScreenHandOverEndsTheRefreshOnce)
{
    struct Case
    {
        const char* name;
        bool file;
        int32_t recorder;
        // When the start screen gives way to a file, the refresh stops there. With the recorder at
        // 1 or 2 the pause/scrub button is still updated first; at 0 or 3 nothing is called.
        std::vector<std::string> firstLog;
    } cases[] = {
        {"nothing open yet", false, 0, {"undo labels", "command bar", "pause/scrub", "assistant bar"}},
        {"a file opened", true, 0, {}},
        {"a file opened while recording", true, 1, {"pause/scrub"}},
        {"a file opened while paused", true, 2, {"pause/scrub"}},
        {"a file opened, recorder stopped", true, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingToolBar bar;
        RefreshDialog window;
        window.toolBar = &bar;
        window.startScreen = true;
        window.recorder = c.recorder;
        if (c.file)
            Add(window, 1000);
        window.UpdateControls();
        EXPECT_EQ(window.log, c.firstLog);
        // With a file the bar must not have been called at all; without one the refresh runs
        // through and calls it.
        EXPECT_EQ(bar.calls == 0, c.file) << "items touched after the hand-over";
        // The screen hides only once; the next refresh runs whole.
        window.log.clear();
        // startScreen is still true for this second refresh. It runs whole because
        // HideStartScreenOnce now answers false.
        window.UpdateControls();
        window.toolBar = nullptr;
        EXPECT_EQ(window.log.size(), 4u);
        EXPECT_EQ(bar.Enabled(7001), 1);
    }
}

TEST_F(MainDialogRefresh, TheTutorialTopicIsHiddenOncePerProcess)
{
    struct Case
    {
        const char* name;
        // The rows sit on the limits: 10 runs hide nothing and 11 hide topic 1; 5 runs since the
        // install keep topic 1 and 6 change it to topic 7. A hidden command bar prevents it.
        // Without a run count, all five tutorials must be marked as watched.
        std::vector<std::pair<const char*, const char*>> settings; // section/name, value
        std::vector<std::string> log;
    } cases[] = {
        {"few runs", {{"Settings/Runs", "10"}}, {}},
        {"eleven runs", {{"Settings/Runs", "11"}}, {"topic 1 hidden"}},
        {"eleven runs, many since install",
         {{"Settings/Runs", "11"}, {"Settings/RunsSinceLastInstall", "6"}},
         {"topic 7 hidden"}},
        {"five runs since install",
         {{"Settings/Runs", "12"}, {"Settings/RunsSinceLastInstall", "5"}},
         {"topic 1 hidden"}},
        {"command bar hidden", {{"Settings/Runs", "11"}, {"Settings/ShowCommandBar", "0"}}, {}},
        {"all watched",
         {{"VideoTutorials/WatchedIntro", "1"},
          {"VideoTutorials/WatchedEditing", "1"},
          {"VideoTutorials/WatchedEffects", "1"},
          {"VideoTutorials/WatchedSplitting", "1"},
          {"VideoTutorials/WatchedRingtone", "1"}},
         {"topic 1 hidden"}},
        {"ringtone not watched",
         {{"VideoTutorials/WatchedIntro", "1"},
          {"VideoTutorials/WatchedEditing", "1"},
          {"VideoTutorials/WatchedEffects", "1"},
          {"VideoTutorials/WatchedSplitting", "1"}},
         {}},
        {"one not watched",
         {{"VideoTutorials/WatchedIntro", "1"},
          {"VideoTutorials/WatchedEditing", "0"},
          {"VideoTutorials/WatchedEffects", "1"},
          {"VideoTutorials/WatchedSplitting", "1"},
          {"VideoTutorials/WatchedRingtone", "1"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hiding happens once per process, so the memory of it is cleared to let each row start
        // fresh.
        ResetCommandStateCaches();
        // Rows name only the settings they need, so the ones from the row before are removed here
        // and in the next loop.
        for (const char* key : {"Runs", "RunsSinceLastInstall", "ShowCommandBar"})
            DeleteSetting("Settings", key);
        for (const char* key :
             {"WatchedIntro", "WatchedEditing", "WatchedEffects", "WatchedSplitting", "WatchedRingtone"})
            DeleteSetting("VideoTutorials", key);
        for (const auto& [key, value] : c.settings) {
            const std::string k = key;
            // The key is cut at the slash: "Settings/Runs" gives the section "Settings" and the
            // name "Runs".
            const size_t slash = k.find('/');
            WriteSettingString(kSettingsCurrentUser, k.substr(0, slash).c_str(), k.substr(slash + 1).c_str(),
                               value);
        }
        // The topics the refresh hid on the window's own side bar.
        auto hidden = [](const LExplorerBar& bar) {
            // A topic's number is its place in the side bar's linked list, counted from 0, so i
            // advances for visible groups too.
            std::vector<int> out;
            int i = 0;
            for (const LExplorerBarGroup* g = bar.groups.head; g; g = g->next, ++i)
                if (!g->visible)
                    out.push_back(i);
            return out;
        };
        std::vector<std::string> topics;
        // The second round uses a new window but the same process memory. It must hide nothing
        // more, so the list ends with at most one entry.
        for (int run = 0; run < 2; ++run) {
            RefreshDialog window;
            window.furnitureFacet.BuildSideBarContent();
            ASSERT_NE(window.furnitureFacet.sideBar, nullptr);
            // Groups that are already hidden when the side bar is built are noted first, so only
            // those hidden by the refresh are reported.
            const std::vector<int> before = hidden(*window.furnitureFacet.sideBar);
            window.UpdateControls();
            for (int topic : hidden(*window.furnitureFacet.sideBar))
                if (std::find(before.begin(), before.end(), topic) == before.end())
                    topics.push_back("topic " + std::to_string(topic) + " hidden");
        }
        EXPECT_EQ(topics, c.log) << "hidden more than once, or not as asked";
        // The process-wide flag must agree with what the side bar shows, and stay false where no
        // topic was hidden.
        EXPECT_EQ(IsTutorialTopicHidden(), !c.log.empty());
    }
}

TEST_F(MainDialogRefresh, TheEditMarkersTipIsOfferedOncePerUser)
{
    struct Case
    {
        const char* name;
        const char* showMarkers; // null: absent
        int pieces;
        bool tip;
    } cases[] = {
        {"edited file", nullptr, 2, true},
        {"markers shown", "1", 3, true},
        {"markers hidden", "0", 2, false},
        {"unedited file", nullptr, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings are cleared for each row: the first remembers that the tip was given, the
        // second says whether the markers are shown.
        DeleteSetting("Settings", "ShowEditMarkersBbT");
        DeleteSetting("Settings", "ShowEditMarkers");
        if (c.showMarkers)
            WriteSettingString(kSettingsCurrentUser, "Settings", "ShowEditMarkers", c.showMarkers);
        RefreshDialog window;
        Add(window, 1000, 2, c.pieces);
        // Refreshed twice on purpose: the tip must appear in the list once and not twice.
        window.UpdateControls();
        window.UpdateControls();
        const std::vector<std::string> once{
            "110 Edited parts are marked with vertical lines.\nClick here to show/hide."};
        EXPECT_EQ(window.tips, c.tip ? once : std::vector<std::string>{});
        char key[kSettingKeySize];
        MakeSettingKey(key, "Settings", "ShowEditMarkersBbT");
        // Offering the tip writes the setting. When the tip was not due the setting must stay
        // absent, or the user would miss the tip later.
        EXPECT_EQ(SettingExists(kSettingsCurrentUser, key), c.tip);
        if (c.tip) {
            EXPECT_EQ(Setting("Settings", "ShowEditMarkersBbT"), "0");
        }
        // Another window of the same user is not told again.
        RefreshDialog later;
        // The same edited file in a new window gives no tip, because the answer is stored in the
        // user's settings and not in the window.
        Add(later, 1000, 2, c.pieces);
        later.UpdateControls();
        EXPECT_TRUE(later.tips.empty());
    }
}

TEST_F(MainDialogRefresh, SubmenusAreRebuiltAndMissingItemsChangeNothing)
{
    {
        RefreshDialog window;
        Add(window, 1000, 2);
        window.UpdateControls();
        EXPECT_EQ(Submenu(4055), (std::vector<std::string>{"Noise Removal Wizard"}));
        // An effects fill that adds nothing leaves the last submenu.
        window.effects = false;
        window.UpdateControls();
        EXPECT_EQ(Submenu(4055), (std::vector<std::string>{"Noise Removal Wizard"}));
    }
    // A menu bar without the holders and items of the refresh, and no tool bar.
    auto bare = LCocoaMenuImpl::CreateMenu("MainMenu");
    auto file = LCocoaMenuImpl::CreateMenu("File");
    LCocoaMenuImpl::AddItem(file.get(), 1003, "Close File");
    LCocoaMenuImpl::AddSubmenu(bare.get(), "File", file.get());
    // From here on the refresh finds hardly any of the ids it wants to change, and no holder to
    // hang a submenu under.
    SetMainMenu(bare.get());
    RefreshDialog window;
    Add(window, 1000, 2);
    window.UpdateControls();
    // The refresh must not create what it does not find: both counts stay at 1 and no submenu
    // appears, while the one item it knows is still enabled for the open file.
    EXPECT_EQ(file->ItemCount(), 1);
    EXPECT_EQ(bare->ItemCount(), 1);
    EXPECT_EQ(file->ItemAt(0)->Submenu(), nullptr);
    EXPECT_TRUE(file->ItemAt(0)->IsEnabled());
    // Put back before the small menu goes out of scope, so the process-wide main menu does not
    // point at it.
    SetMainMenu(menu_.get());
}

TEST_F(MainDialogRefresh, SpeechItemsFollowTheSpeechFeature)
{
    SetSpeechFeatureVariantTest(IsFeatureVariantOn);
    // The variant string stays the same for all rows. VoiceTypeFound, written in the loop, is what
    // turns the speech feature on or off.
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "UBFj");
    struct Case
    {
        const char* name;
        bool feature, file, shown, suggest, navigation;
        const char* title; // 7017
    } cases[] = {
        {"feature off", false, true, true, true, true, "item 7017"},
        {"no file", true, false, true, true, false, "item 7017"},
        {"voice phrases", true, true, false, true, true, "Refresh Speech Phrases (Treat as Voice Type)"},
        {"plain phrases", true, true, true, false, false, "Refresh Speech Phrases"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The feature's answer is kept after the first question, so it is dropped before the
        // setting changes.
        ResetSpeechAnalyzerFeature();
        WriteSettingString(kSettingsCurrentUser, "Analyzers", "VoiceTypeFound", c.feature ? "1" : "0");
        // A marker title: if it is still there after the refresh, the item was left alone. That is
        // expected without the feature and also without a file.
        LCocoaMenuImpl::SetItemTitle(GetMainMenu(), 7017, "item 7017");
        // Set to the opposite of the wanted state, so both a missed update and an unwanted one
        // show up.
        LCocoaMenuImpl::CheckItem(GetMainMenu(), 7016, !c.shown);
        RefreshDialog window;
        window.speechShown = c.shown;
        window.suggestVoice = c.suggest;
        window.speechNavigation = c.navigation;
        if (c.file)
            Add(window, 1000);
        window.UpdateControls();
        EXPECT_EQ(Title(7017), c.title);
        EXPECT_EQ(Checked(7016), c.feature ? c.shown : !c.shown) << "untouched without the feature";
        // Follows the navigator in every row, even in the first one, where the feature is off.
        EXPECT_EQ(Checked(7011), c.navigation);
    }
    ResetSpeechAnalyzerFeature();
}

// The toolkit's command path refreshes a window that is attached, not being
// destroyed and shown, once the command was handled.
TEST_F(MainDialogRefresh, CommandsRefreshOnlyAnAttachedShownWindow)
{
    // The window is created for real in this test, so the headless platform is first given a
    // screen of known size.
    platform::headless::SetScreens({1920, 1080}, 1.0);
    RecordingToolBar bar;
    RefreshDialog window;
    window.toolBar = &bar;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 800, 600, platform::kStyleTitled, false, nullptr));
    LWindow::Show(&window, true);
    ASSERT_TRUE(window.IsShown());

    SendCommandToWindow(220, 0, &window); // handled by the main window itself
    EXPECT_EQ(window.dispatchFacet.noticesReceived, std::vector<int>{220});
    // One whole refresh logs four entries, so two refreshes for one command would give eight.
    EXPECT_EQ(window.log.size(), 4u) << "one refresh after the command";

    window.log.clear();
    LWindow::Show(&window, false);
    SendCommandToWindow(220, 0, &window);
    // The hidden window still handles the command, so the notice count goes from 1 to 2; it is
    // only the refresh that is left out.
    EXPECT_EQ(window.dispatchFacet.noticesReceived.size(), 2u);
    EXPECT_TRUE(window.log.empty()) << "a hidden window was refreshed";

    LWindow::Show(&window, true);
    // A stricter case than hiding: a closing window does not even receive the command, so the
    // notice count stays at 2.
    window.closing = true;
    SendCommandToWindow(220, 0, &window);
    EXPECT_EQ(window.dispatchFacet.noticesReceived.size(), 2u) << "a window being destroyed took a command";
    EXPECT_TRUE(window.log.empty());
    // Undone so that DestroyWindow below starts from an ordinary window, and the bar is unhooked
    // before the teardown can call it.
    window.closing = false;
    window.toolBar = nullptr;
    window.DestroyWindow();
    // Drained while the window object still exists, because queued work may refer to it.
    while (platform::RunLoop::Step(false)) {
    }
}

} // namespace

// Auto Trim and Trim Silences: enabled exactly while a file holds audio.
TEST_F(MainDialogRefresh, TheTrimsFollowTheOpenAudio)
{
    // A file is open in both rounds, so the items can differ only through the frames: with 0 they
    // stay off, with 1000 they come on.
    for (LSoundTime frames : {LSoundTime(0), LSoundTime(1000)}) {
        RefreshDialog window;
        Add(window, frames);
        window.UpdateControls();
        for (int id : {2020, 2055, 2056, 2037, 2076})
            EXPECT_EQ(Enabled(id), frames > 0) << id << " with " << frames << " frames";
    }
}

// Go To, Rename and Delete Bookmark work on the list window's rows: enabled
// exactly while it is open.
TEST_F(MainDialogRefresh, BookmarkListItemsFollowTheOpenListWindow)
{
    platform::headless::SetScreens({1920, 1080}, 1.0);
    RefreshDialog window;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 900, 700, platform::kStyleTitled, false, nullptr));
    LWindow::Show(&window, true);
    KRFileWindow* w = Add(window, 44100);
    BookmarkNode mark;
    mark.name = "Chorus";
    // At a rate of 44100 this lies half a second into the one-second file.
    mark.position = 22050;
    mark.rate = 44100;
    w->Document()->bookmarks.push_back(mark);
    const int ids[] = {8006, 8007, 8008};
    // The file already has a bookmark here, but the list is closed. The items staying disabled
    // shows that a bookmark alone is not enough.
    window.UpdateControls();
    for (int id : ids)
        EXPECT_FALSE(Enabled(id)) << id;
    window.regionsFacet.ShowBookmarkList();
    // Asserted first, so a list that failed to open is reported as that and not as a wrong item
    // state.
    ASSERT_TRUE(window.refreshFacet.IsBookmarkListOpen());
    window.UpdateControls();
    for (int id : ids)
        EXPECT_TRUE(Enabled(id)) << id;
    // Floating, its frame closes with it: left open, the frame would outlive
    // the pane and this window, and its next activation would reach both.
    auto* pane = dynamic_cast<LMDIWindow*>(window.eventsFacet.bookmarkListWindow.get());
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->frame, nullptr);
    // This reference keeps the platform window alive after the pane and its frame are gone, so its
    // visibility can still be asked below.
    platform::Ref<platform::Window> frameWindow = pane->frame->nsWindow;
    ASSERT_TRUE(frameWindow && frameWindow->IsVisible());
    window.eventsFacet.CloseToolWindow(window.eventsFacet.bookmarkListWindow);
    EXPECT_FALSE(window.refreshFacet.IsBookmarkListOpen());
    EXPECT_FALSE(frameWindow->IsVisible());
    // The pane may no longer exist here, so its address is compared but never followed.
    for (LMDIWindowDialog* f = window.mdiFrames.head; f; f = f->next)
        EXPECT_NE(f->child, pane) << "the host still lists the closed frame";
    window.UpdateControls();
    for (int id : ids)
        EXPECT_FALSE(Enabled(id)) << id;
    window.DestroyWindow();
    while (platform::RunLoop::Step(false)) {
    }
}

// The tool windows about the files close with the last file, not before;
// the emptied containers leave the host.
TEST_F(MainDialogRefresh, TheLastFileClosingClosesTheBookmarkListAndHistory)
{
    platform::headless::SetScreens({1920, 1080}, 1.0);
    RefreshDialog window;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 900, 700, platform::kStyleTitled, false, nullptr));
    LWindow::Show(&window, true);
    // Only the first file has a bookmark, yet closing it must leave the list open: the tool
    // windows depend on some file being open, not on the one they were opened for.
    KRFileWindow* first = Add(window, 44100);
    KRFileWindow* second = Add(window, 44100);
    BookmarkNode mark;
    mark.name = "Verse";
    mark.position = 100;
    mark.rate = 44100;
    first->Document()->bookmarks.push_back(mark);
    window.regionsFacet.ShowBookmarkList();
    ASSERT_TRUE(window.refreshFacet.IsBookmarkListOpen());
    window.playFacet.ShowHistoryManager();
    ASSERT_NE(window.windowTabsFacet.historyWindow, nullptr);

    window.creationFacet.CloseFileWindow(first);
    EXPECT_TRUE(window.refreshFacet.IsBookmarkListOpen()) << "a file is still open";
    EXPECT_NE(window.windowTabsFacet.historyWindow, nullptr);
    // Closing the first file must leave exactly one, or the next close would not be the last.
    ASSERT_EQ(window.creationFacet.GetOpenFileCount(), 1);

    window.creationFacet.CloseFileWindow(second);
    EXPECT_EQ(window.creationFacet.GetOpenFileCount(), 0);
    EXPECT_FALSE(window.refreshFacet.IsBookmarkListOpen());
    EXPECT_EQ(window.windowTabsFacet.historyWindow, nullptr);
    // No refresh is holding the window list at this point, so the emptied containers are removed
    // at once and no file window is left as the active one.
    EXPECT_TRUE(window.creationFacet.containerList.empty());
    EXPECT_EQ(window.Documents().GetActiveFileWindow(), nullptr);
    window.DestroyWindow();
    while (platform::RunLoop::Step(false)) {
    }
}

// Which tool window has the keyboard: none without tool windows, the
// bookmark list by its own frame, a pane by its frame's view, never while
// the main window is key.
TEST_F(MainDialogRefresh, AToolWindowIsKeyOnlyWhileItsFrameIsAndCloseTakesItFirst)
{
    platform::headless::SetScreens({1920, 1080}, 1.0);
    RefreshDialog window;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 900, 700, platform::kStyleTitled, false, nullptr));
    LWindow::Show(&window, true);
    platform::Window* main = window.view->GetWindow();
    ASSERT_NE(main, nullptr);
    // The main window is made key before the first question, so the answer does not depend on
    // which window the platform activated.
    main->MakeKeyAndOrderFront();
    KRFileWindow* w = Add(window, 44100);
    BookmarkNode mark;
    mark.name = "Bridge";
    mark.position = 10;
    mark.rate = 44100;
    w->Document()->bookmarks.push_back(mark);
    EXPECT_FALSE(window.keysFacet.IsToolWindowKey()) << "no tool window exists";

    window.regionsFacet.ShowBookmarkList();
    auto* list = dynamic_cast<LMDIWindow*>(window.eventsFacet.bookmarkListWindow.get());
    // The frames' platform windows are used directly as key windows in the table below, so the
    // whole chain must exist.
    ASSERT_TRUE(list && list->frame && list->frame->nsWindow);
    window.playFacet.ShowHistoryManager();
    auto* history = dynamic_cast<LMDIWindow*>(window.windowTabsFacet.historyWindow.get());
    ASSERT_TRUE(history && history->frame && history->frame->nsWindow);

    struct Case
    {
        const char* name;
        platform::Window* key;
        bool expected;
    };
    // The main window stands between the two tool windows, so the answer has to change from true
    // to false and back to true. An answer that is merely remembered would fail.
    const Case cases[] = {
        {"bookmark list", list->frame->nsWindow.get(), true},
        {"main window", main, false},
        {"undo history", history->frame->nsWindow.get(), true},
    };
    for (const Case& c : cases) {
        c.key->MakeKeyAndOrderFront();
        // First makes sure that the platform moved the key state; otherwise a wrong answer could
        // come from the activation and not from IsToolWindowKey.
        ASSERT_EQ(platform::Application::Shared().KeyWindow(), c.key) << c.name;
        EXPECT_EQ(window.keysFacet.IsToolWindowKey(), c.expected) << c.name;
    }

    // Close takes the key tool window first and leaves the file open.
    const int counted = ReadSettingInt("UsageStats", "ClsToolWin", 0);
    // The list is made key again because the loop above ended with the history window as key.
    list->frame->nsWindow->MakeKeyAndOrderFront();
    window.fileCommandsFacet.CloseFileCommand();
    EXPECT_EQ(window.eventsFacet.bookmarkListWindow, nullptr) << "the key bookmark list closes";
    EXPECT_NE(window.windowTabsFacet.historyWindow, nullptr) << "the other tool window stays";
    EXPECT_EQ(window.Documents().GetActiveFileWindow(), w) << "the file stays open";
    // The other tool window is made key explicitly; without that, this second Close could be meant
    // for the file.
    history->frame->nsWindow->MakeKeyAndOrderFront();
    window.fileCommandsFacet.CloseFileCommand();
    EXPECT_EQ(window.windowTabsFacet.historyWindow, nullptr) << "the key undo history closes";
    EXPECT_EQ(window.Documents().GetActiveFileWindow(), w) << "the file stays open";
    // The counter is compared with its value before the first Close: one for each tool window
    // closed.
    EXPECT_EQ(ReadSettingInt("UsageStats", "ClsToolWin", 0), counted + 2);
    EXPECT_FALSE(window.keysFacet.IsToolWindowKey()) << "both closed";
    window.DestroyWindow();
    while (platform::RunLoop::Step(false)) {
    }
}

// Scrub is ticked while the scrub plays on the main player; a player that
// stopped by itself clears the tick and drops the scrub's source.
TEST_F(MainDialogRefresh, ScrubIsTickedWhileTheScrubPlays)
{
    namespace pa = platform::audio;
    // Clears the fake audio devices of earlier tests before this test adds its own.
    pa::testing::ResetAll();
    pa::Device speakers;
    speakers.id = 30;
    speakers.uid = "speakers";
    speakers.name = "Speakers";
    speakers.outputChannels = 2;
    const std::vector<pa::Device> table = {speakers};
    // The table is passed by address, so it has to live until the pointer is taken back at the end
    // of the test.
    pa::testing::SetDeviceTable(&table);
    platform::headless::SetScreens({1920, 1080}, 1.0);
    {
        // The inner braces destroy the window and its player before the device table is withdrawn.
        RefreshDialog window;
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window, true);
        // Ten seconds of silence at 44100 frames a second, so the scrub does not run out of audio
        // while the checks are made.
        Add(window, 10 * 44100);
        window.UpdateControls();
        EXPECT_FALSE(Checked(112));
        window.windowTabsFacet.ScrubPlayer().StartScrub();
        ASSERT_TRUE(window.IsPlayerPlaying());
        window.UpdateControls();
        EXPECT_TRUE(Checked(112));
        // True while the scrub is still playing, so asking for the state must not end it.
        EXPECT_TRUE(window.playFacet.UpdateScrubState());

        // The player is stopped directly and not through the scrub command, so the window is not
        // told and has to notice it during a refresh.
        window.notificationsFacet.player->Stop();
        // The stop may take effect later on another thread. The wait looks every half millisecond,
        // up to 20000 times, which is about ten seconds, and ends as soon as the player is idle.
        for (int i = 0; i < 20000 && window.IsPlayerPlaying(); ++i)
            usleep(500);
        ASSERT_FALSE(window.IsPlayerPlaying());
        // The window learns of the stop in this refresh, which clears the tick, the active flag
        // and the source together.
        window.UpdateControls();
        EXPECT_FALSE(Checked(112));
        EXPECT_FALSE(window.windowTabsFacet.scrubActive);
        EXPECT_EQ(window.playFacet.scrubSource, nullptr);
        // The player goes first, while the window it works for still exists, and the run loop is
        // drained after that.
        window.notificationsFacet.player.reset();
        window.DestroyWindow();
        while (platform::RunLoop::Step(false)) {
        }
    }
    // The pointer is withdrawn before the local table goes out of scope.
    pa::testing::SetDeviceTable(nullptr);
    pa::testing::ResetAll();
}
