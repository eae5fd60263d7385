// The tool bar's drop-down menus and adjustments, and the Bookmarks and
// Regions commands, over headless file windows hosted by a real MainDialog
// with the real settings file in a temporary XDG folder.

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/commands/shown_tool_dialogs.h"

#include "app/mainwindow/dispatch/dispatch_neighbours.h"
#include "app/mainwindow/dispatch/menu_variants.h"
#include "app/shell/web_links.h"
#include "audio/analysis/analyzer_registry.h"
#include "audio/analysis/speech_engines.h"
#include "core/settings/feature_flags.h"
#include "core/settings/install_theme.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "tests/app/shell/shell_sandbox_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A constant seed for the feature variants, so that which of them are on depends on the settings a
// test writes and not on the machine or the run.
int32_t NoBits()
{
    return 0;
}

// The region-list actions, recorded; the dispatcher's other neighbours are
// the window's own.
class RegionActionRecorder : public MainDialogDispatchNeighbours
{
public:
    // Keeps references only, so both the real neighbours and the list of actions must outlive this
    // object. In the initialiser list the name outside the brackets is the member and the one
    // inside is the parameter.
    RegionActionRecorder(MainDialogDispatchNeighbours& real, std::vector<int>& actions)
        : real(real), actions(actions)
    {
    }
    void RegionListCommand(int action) override { actions.push_back(action); }
    void ApplyEffectChainToFile(KRFileWindow* w) override { real.ApplyEffectChainToFile(w); }
    void PreviewEffectChainOnFile(KRFileWindow* w) override { real.PreviewEffectChainOnFile(w); }
    void ReloadRecentEffectItems() override { real.ReloadRecentEffectItems(); }
    void RefreshSelectionMenus() override { real.RefreshSelectionMenus(); }
    bool ApplyVoicePreset(int32_t id, const std::string& path, const char* name) override
    {
        return real.ApplyVoicePreset(id, path, name);
    }
    MainDialogDispatchNeighbours& real;
    std::vector<int>& actions;
};

// The region-list actions and name prompts, recorded.
class RecordingDialog : public MainDialog
{
public:
    // The members are complete when this body runs, so the dispatcher and the tool commands
    // receive pointers to finished objects.
    RecordingDialog()
    {
        dispatchFacet.SetNeighbours(&regionList);
        toolCommandsFacet.SetDialogs(&namePrompt);
    }
    // Both pointers are withdrawn while the recorder and the prompt still exist. The members are
    // destroyed right after this body and the MainDialog base after them.
    ~RecordingDialog() override
    {
        toolCommandsFacet.SetDialogs(nullptr);
        dispatchFacet.SetNeighbours(nullptr);
    }
    // The bookmark name prompt, counted and answered with the answer (cancelled when empty).
    class NamePrompt : public ShownToolDialogs
    {
    public:
        // Runs while RecordingDialog is still being built. Its MainDialog base is complete by
        // then, so its facets can be handed on; window_ is only stored here and read once a prompt
        // is asked for.
        explicit NamePrompt(RecordingDialog& window)
            : ShownToolDialogs(window, window, window.Documents(), window.toolCommandsFacet), window_(window)
        {
        }
        bool AskBookmarkName(std::string* name) override
        {
            // Counted before the answer is looked at, so a cancelled prompt counts as well.
            ++window_.namePrompts;
            // An empty answer plays the user cancelling: the caller gets false and its name is
            // left untouched.
            if (window_.answer.empty())
                return false;
            *name = window_.answer;
            return true;
        }

    private:
        RecordingDialog& window_;
    };
    std::vector<int> regionActions;
    int namePrompts = 0;
    std::string answer;
    // Initialised before the constructor body calls SetNeighbours, so Neighbours() still returns
    // the window's own. Fetched after that call it would return this recorder, and every forwarded
    // call would go round in a circle. It also has to follow regionActions, which it refers to.
    RegionActionRecorder regionList{dispatchFacet.Neighbours(), regionActions};
    NamePrompt namePrompt{*this};
};

// Menu variants, the install theme, the tool bar adjustments and the speech feature are remembered
// for the whole process. The fixture resets them on both sides of a test, so that neither the test
// before nor the one after shares its state.
class MainDialogDropDowns : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        // Flags not written below read as off.
        SetVariantSeedSource(NoBits);
        // The resets come after the sandbox is set up, so that the next reads take their values
        // from this test's settings.
        ResetInstallThemeCache();
        ResetMenuVariantCaches();
        ResetToolBarAdjustmentsForTesting();
        ResetSpeechAnalyzerFeature();
        SetSpeechFeatureVariantTest(IsFeatureVariantOn);
    }
    void TearDown() override
    {
        // Runs whatever is still queued until Step reports nothing more, while the sandbox and the
        // hooks the queued work may use are still in place.
        while (platform::RunLoop::Step(false)) {
        }
        SetSpeechFeatureVariantTest(nullptr);
        ResetSpeechAnalyzerFeature();
        ResetToolBarAdjustmentsForTesting();
        ResetInstallThemeCache();
        ResetMenuVariantCaches();
        // The hooks and caches are put back before the sandbox itself is taken down.
        SetVariantSeedSource(nullptr);
        ShellSandbox::TearDown();
    }
    // Writes a user setting only. For values kept in a cache, such as the theme, a test must also
    // reset that cache if it has been read before.
    static void Set(const char* section, const char* name, const char* value)
    {
        WriteSettingString(kSettingsCurrentUser, section, name, value);
    }
    // A file window over `frames` of silence (no segment for 0 frames).
    static KRFileWindow* Add(MainDialog& window, LSoundTime frames, const char* path = "/music/a.wav")
    {
        LCutListAudio sound;
        sound.SetFormat(44100, 2);
        // A sound without a segment has length 0, which the menus treat as a file with no audio.
        if (frames > 0) {
            LCutListSegment silence;
            silence.id = 65535;
            silence.length = frames;
            sound.SetSingleSegment(silence, 44100, 2);
        }
        auto w = std::make_unique<KRFileWindow>(nullptr, path, &sound);
        // The window takes over ownership on the next line; the pointer is for the test to adjust
        // the document and view afterwards.
        KRFileWindow* raw = w.get();
        window.creationFacet.AttachFileWindow(std::move(w));
        return raw;
    }
    // Sends the command and returns the menu as text, one string per row: the label, "@" and the
    // id, then "-" for a disabled row or "*" for a ticked one. A heading ends in ">" and its rows
    // are indented by two spaces.
    static std::vector<std::string> Rows(MainDialog& window, int command)
    {
        window.OnCommand(command, 0);
        // Makes sure that the rows read next belong to this command and are not left over from an
        // earlier one.
        EXPECT_EQ(window.toolCommandsFacet.lastDropDownCommand, command);
        return window.toolCommandsFacet.lastDropDownRows;
    }
    // The row of the id ("" when the menu has none).
    static std::string RowOf(const std::vector<std::string>& rows, int id)
    {
        const std::string tag = "@" + std::to_string(id);
        for (const std::string& row : rows) {
            // What follows the tag must be the end of the row or a state mark. Without that check
            // a search for 400 would also accept "@4001".
            const size_t at = row.find(tag);
            if (at != std::string::npos &&
                (at + tag.size() == row.size() || row[at + tag.size()] == '-' || row[at + tag.size()] == '*'))
                return row;
        }
        return "";
    }
};

TEST_F(MainDialogDropDowns, TrimMenuFollowsAudioCursorSelectionAndDetection)
{
    // With no audio every editing row is disabled and detection is not shown as ticked; only Close
    // File can be used.
    const std::vector<std::string> empty = {
        "Trim (Delete All but the Current Selection)@2017-",
        "Trim Start (Delete Everything Before the Selection)@2018-",
        "Trim End (Delete Everything After the Selection)@2019-",
        "---",
        "Auto Trim Start and End@2020-",
        "Auto Trim Start@2055-",
        "Auto Trim End@2056-",
        "Auto Delete All Silent Regions...@2076-",
        "---",
        "Ignore (Hide) Automatic Trim Regions@2057-",
        "Enable Automatic Trim Region Detection@2058-",
        "Close File@1003",
    };
    {
        // The empty file's window lives in its own block and is gone before the cases build
        // theirs.
        MainDialog window;
        Add(window, 0);
        EXPECT_EQ(Rows(window, 2107), empty);
    }
    struct Case
    {
        const char* name;
        LSoundTime cursor, start, end;
        const char* detection; // null: unset
        std::map<int, std::string> rows;
    };
    // The cases list just the rows they are about. With nothing selected and the cursor at 1000 of
    // 1000, for example, Trim Start is enabled while Trim and Trim End are disabled.
    const Case cases[] = {
        {"cursor at 0 with a selection: no Trim Start, no trim regions to hide",
         0,
         0,
         500,
         nullptr,
         {{2017, "@2017"}, {2018, "@2018-"}, {2019, "@2019"}, {2057, "@2057-"}, {2058, "@2058*"}}},
        {"cursor at the end, nothing selected",
         1000,
         0,
         0,
         nullptr,
         {{2017, "@2017-"}, {2018, "@2018"}, {2019, "@2019-"}}},
        {"detection off: 2057 off, 2058 on but not ticked",
         500,
         100,
         200,
         "0",
         {{2020, "@2020"}, {2057, "@2057-"}, {2058, "@2058"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting stays written for the rest of the test, so the case that turns detection off
        // has to come last. The earlier ones see it unset, where 2058 shows as ticked.
        if (c.detection)
            Set("Settings", "SilenceDetectionEnable", c.detection);
        MainDialog window;
        KRFileWindow* w = Add(window, 1000);
        w->Document()->cursor = c.cursor;
        w->Document()->selectionStart = c.start;
        w->Document()->selectionEnd = c.end;
        const std::vector<std::string> rows = Rows(window, 2107);
        for (const auto& [id, suffix] : c.rows) {
            const std::string row = RowOf(rows, id);
            ASSERT_FALSE(row.empty()) << id;
            // Compares from the "@" on, so only the id and its state count here; the labels are
            // covered by the full list above.
            EXPECT_EQ(row.substr(row.find('@')), suffix) << row;
        }
    }
}

TEST_F(MainDialogDropDowns, MenusOfTheTableWithTheirOrderAndStates)
{
    // Written before the menu is opened, and the reason the toggle row 3028 is expected with a
    // tick.
    Set("Settings", "MetronomeEnabled", "1");
    MainDialog window;
    KRFileWindow* w = Add(window, 1000);
    // The file has one bookmark, and the bookmark menu is expected with its list, delete and split
    // rows enabled.
    w->Document()->AddBookmark("one", 10);
    struct Case
    {
        int command;
        std::vector<std::string> rows;
    };
    // Whole lists are compared, so a changed label, order, id or state in a menu makes its row
    // fail.
    const Case cases[] = {
        {2106,
         {"Silence current selection@2025", "Insert silence at cursor...@2028",
          "Insert silence at beginning...@2027", "Insert silence at end...@2029", "Trim silences...@2037",
          "Silence Gaps with Noise Gates...@4043"}},
        {2110,
         {"Set new bookmark...@8001", "Open bookmarks list@8003", "Delete all bookmarks@8009",
          "Split into separate files at bookmarks@2023"}},
        {2113,
         {"Pitch Speed Profile...@4014", "Speed and Pitch Change...@4015", "Speed Change...@4016",
          "Pitch Change...@4017"}},
        {2129, {"New Tab@1001", "New Window@1054"}},
        {2130, {"At the beginning@2030", "At cursor@2031", "At the end@2032"}},
        {2131, {"Amplify...@4001", "Normalize...@4002", "Fade in...@4006", "Fade out...@4007"}},
        {2132, {"Open the FFT Window@7001", "Save FFT as Image File@2134-", "Live FFT Display@7021"}},
        {2133, {"Open the TFFT Window@7005", "Save TFFT as Image File@2135-"}},
        {2143, {"Automatic Gain Control (Quick)@4009", "Automatic Gain Control (Advanced)...@4060"}},
        {2146, {"Toggle metronome on or off@3028*", "Change metronome settings@3030"}},
        {2147, {"Punch@3055", "Punch and Roll Settings...@3048"}},
        {2067, {"Mix File Direct@2044", "Mix File as Background Music Bed@2068"}},
        {2152,
         {"Basic Effects@4053", "Popular Effects@4054", "Professional Effects@4055", "AI Effects@4077"}},
        {2128, {"Save File@1004", "Save File As...@1005", "Save All Files@1006", "Save Project@1013"}},
        {2127,
         {"Open File@1002", "Open File in New Window@1023", "---", "Open from ORVO Sound Library...@7006",
          "Download File from Cloud Service...@1026", "Open from Audio CD...@1007"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rows(window, c.command), c.rows) << c.command;

    // Without a file: the New menu's window row is 1001, and the menus that
    // require a file show none (the prompt instead).
    MainDialog bare;
    EXPECT_EQ(Rows(bare, 2129), (std::vector<std::string>{"New Tab@1001", "New Window@1001"}));
    // The call before left two rows behind. An empty list here shows that a refused menu clears
    // the old rows as well as opening none.
    EXPECT_TRUE(Rows(bare, 2131).empty());
    EXPECT_TRUE(Rows(bare, 2107).empty());
}

TEST_F(MainDialogDropDowns, CleanupAndVoiceMenusFollowTheirFlags)
{
    MainDialog window;
    Add(window, 1000);
    std::vector<std::string> cleanup = Rows(window, 2114);
    // Stops the test before the indexing below if the menu came out too short.
    ASSERT_GE(cleanup.size(), 3u);
    EXPECT_EQ(cleanup[0], "Noise Reduction>");
    EXPECT_NE(std::find(cleanup.begin(), cleanup.end(), "  Noise Removal Wizard...@4046"), cleanup.end());
    EXPECT_EQ(RowOf(cleanup, 4450), "") << "no Remove Clipping without ED7d";
    // High-pass follows the gain rows without the theme.
    auto at = [&](int id) {
        return std::find(cleanup.begin(), cleanup.end(), RowOf(cleanup, id)) - cleanup.begin();
    };
    // A greater position means further down the menu, so the high-pass filter stands below the
    // advanced gain row.
    EXPECT_GT(at(4011), at(4060));

    // Theme 13 with "Wpce" puts the filters first; "ED7d" and "Fgob" add rows.
    Set("Software", "RefData", "src=web&theme=highlowpass");
    // The flags are written one after another with no separator: "Wpce", "ED7d" and "Fgob" in a
    // single string.
    Set("Software", "SVar", "WpceED7dFgob");
    // The menu above was built under the old settings. The remembered theme has to be dropped for
    // the new one to count.
    ResetInstallThemeCache();
    cleanup = Rows(window, 2114);
    ASSERT_GE(cleanup.size(), 2u);
    EXPECT_EQ(cleanup[0], "High-Pass Filter...@4011");
    EXPECT_EQ(cleanup[1], "Low-Pass Filter...@4045");
    EXPECT_EQ(RowOf(cleanup, 4450), "Remove Clipping@4450");
    EXPECT_EQ(RowOf(cleanup, 4058), "L/R Channel Phase Inversion@4058");

    // The Voice menu: order by the variant; the autotune rows only on the voice tab.
    Set("Software", "SVar", "KLANGORRearrvceonKLANGORAutotnvceon");
    window.refreshFacet.BuildTabbedToolBar();
    // Tab 1 is any tab but the voice tab, so the autotune heading must be missing. The same menu
    // is opened again below with tab 7, where it must appear.
    window.refreshFacet.toolBarModel->currentTab = 1;
    std::vector<std::string> voice = Rows(window, 2115);
    ASSERT_GE(voice.size(), 8u);
    // Compares the first eight rows only, which are the ones the variant puts in order; the end of
    // the menu is checked separately below.
    EXPECT_EQ(std::vector<std::string>(voice.begin(), voice.begin() + 8),
              (std::vector<std::string>{"Speed Change...@4016", "Voice Change...@4042",
                                        "Pitch Change...@4017", "Speed and Pitch Change...@4015",
                                        "Reduce Vocals...@4029", "Isolate Vocals...@7020",
                                        "Amplify Vocals...@7029", "Anonymous Effect...@4048"}));
    EXPECT_EQ(std::find(voice.begin(), voice.end(), "  Autotune-like Effects>"), voice.end());
    window.refreshFacet.toolBarModel->currentTab = 7;
    voice = Rows(window, 2115);
    EXPECT_NE(std::find(voice.begin(), voice.end(), "  Autotune-like Effects>"), voice.end());
    EXPECT_EQ(voice.back(), "Remove long silences@7052");
}

// With a selection and no region under the cursor a region can be added but not changed. With a
// region under the cursor it is the other way round.
TEST_F(MainDialogDropDowns, RegionsMenuFollowsTheRegionUnderTheCursor)
{
    MainDialog window;
    KRFileWindow* w = Add(window, 1000);
    w->Document()->selectionStart = 100;
    w->Document()->selectionEnd = 300;
    const std::vector<std::string> none = Rows(window, 2109);
    EXPECT_EQ(RowOf(none, 8004), "Add new region...@8004");
    // A row that is missing gives an empty string and does not count as disabled, so the loop
    // below also proves that each of these rows exists.
    auto disabled = [](const std::string& row) { return !row.empty() && row.back() == '-'; };
    for (int id : {8000, 8011, 8015, 8016, 8018, 8005})
        EXPECT_TRUE(disabled(RowOf(none, id))) << id;

    // A region in the project, under the cursor, coloured Sky Blue (139).
    window.filesFacet.project.regions.emplace_back();
    w->mainView.regions.emplace_back();
    // The colour rows run in step with the colour ids: 8040 is 135, so 139 is four further on,
    // 8044, the row expected with the tick.
    w->mainView.regions.back().colourId = 139;
    // Taken after the region has been added, because it points at the element inside the view's
    // own container.
    w->mainView.hoveredRegion = &w->mainView.regions.back();
    const std::vector<std::string> here = Rows(window, 2109);
    EXPECT_EQ(RowOf(here, 8004), "Add new region...@8004-");
    for (int id : {8000, 8011, 8012, 8013, 8014, 8022, 8023, 8015, 8016, 8018, 8005})
        EXPECT_TRUE(!RowOf(here, id).empty() && !disabled(RowOf(here, id))) << id;
    // The checks below count back from the end of the list, so it must hold at least the eight
    // rows they reach for.
    ASSERT_GE(here.size(), 8u);
    // The colour block closes the menu: one heading and seven colours, which puts the heading
    // eighth from the end.
    EXPECT_EQ(here[here.size() - 8], "Color>");
    EXPECT_EQ(
        std::vector<std::string>(here.end() - 7, here.end()),
        (std::vector<std::string>{"  Butter@8040", "  Orange@8041", "  Chocolate@8042", "  Chameleon@8043",
                                  "  Sky Blue@8044*", "  Plum@8045", "  Scarlet Red@8046"}));
}

// Rows from the top level and from a submenu are both looked for, which shows that the fade group
// arrives with its nesting and not just its first entries.
TEST_F(MainDialogDropDowns, FadeMenuComesFromTheMenuBarsFadeGroup)
{
    MainDialog window;
    Add(window, 1000);
    const std::vector<std::string> rows = Rows(window, 2112);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "Fade In@4006");
    EXPECT_EQ(rows[1], "Fade Out@4007");
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Fade In Type>"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "  Sinusoidal@4605"), rows.end());
}

TEST_F(MainDialogDropDowns, MenusThatNeedAFileShowTheOpenAFilePromptInstead)
{
    struct Case
    {
        int command;
        bool needsFile;
    };
    const Case cases[] = {{2106, true}, {2107, true}, {2108, true}, {2109, true},  {2110, true},
                          {2131, true}, {2139, true}, {2152, true}, {2129, false}, {2146, false}};
    for (const Case& c : cases) {
        // A window per command, so the number of callouts is exactly what this one command caused.
        MainDialog window;
        window.refreshFacet.BuildTabbedToolBar(); // the open-a-file callout stands on its Open button
        window.OnCommand(c.command, 0);
        EXPECT_EQ(window.frameFacet.toolbarCallouts.size(), c.needsFile ? 1u : 0u) << c.command;
        // Some commands record their menu as drop-down rows and others as a pop-up menu. Both must
        // be empty when the file is missing, and at least one filled when none is needed.
        EXPECT_EQ(window.toolCommandsFacet.lastDropDownRows.empty() && window.dispatchFacet.lastPopupMenu.empty(), c.needsFile)
            << c.command;
    }
}

// Having a file open is not enough for this menu. Until there is an edit to take back, a callout
// at the Undo button replaces it.
TEST_F(MainDialogDropDowns, UndoMenuOrCalloutWhenNothingToUndo)
{
    MainDialog window;
    KRFileWindow* w = Add(window, 1000);
    EXPECT_TRUE(Rows(window, 2139).empty());
    ASSERT_FALSE(window.frameFacet.toolbarCallouts.empty());
    EXPECT_EQ(window.frameFacet.toolbarCallouts.back(),
              (std::pair<int, std::string>{9401, "No changes detected to Undo"}));

    // The first state recorded is the file as opened; the second is an edit.
    window.frameFacet.toolbarCallouts.clear();
    // A single recorded state is only the starting point. It takes the second one, the edit, to
    // give Undo something to return to.
    w->Document()->PushUndoState("Open", false);
    w->Document()->PushUndoState("Amplify", true);
    EXPECT_EQ(Rows(window, 2139),
              (std::vector<std::string>{"Undo Last Action@9401", "Revert to Last Saved Version@2070-"}));
    EXPECT_TRUE(window.frameFacet.toolbarCallouts.empty());
}

TEST_F(MainDialogDropDowns, OpenFilesMenuNumbersEveryWindowFrom400)
{
    MainDialog window;
    Add(window, 100, "/music/first.wav");
    KRFileWindow* second = Add(window, 100, "/music/second.wav");
    Add(window, 100, "/music/third.wav");
    // A window closing inside a walk keeps its number.
    second->closing = true;
    // The id is 400 plus the position among all windows. The second one is left out of the menu
    // but still uses up 401, so the third is 402 and an id keeps meaning the same window.
    EXPECT_EQ(Rows(window, 210), (std::vector<std::string>{"first.wav@400", "third.wav@402"}));
    // The flag was set without a real close, so it is taken back before the main window is torn
    // down.
    second->closing = false;
}

// A first 2104 hides a set of buttons and a second one does nothing. The theme moves the tabs, so
// both layouts are run to show that the adjustments find the right tab in each.
TEST_F(MainDialogDropDowns, ToolBarAdjustmentsRunOncePerProcess)
{
    struct Case
    {
        const char* name;
        bool fftTheme;
        int analysisTab; // where 2148 searches
        int toolsTab;
    };
    const Case cases[] = {{"plain", false, 8, 6}, {"fft theme", true, 2, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The adjustments are spent once per process. Without this reset the second case would
        // start with them already used up.
        ResetToolBarAdjustmentsForTesting();
        Set("Software", "RefData", c.fftTheme ? "src=web&theme=fft" : "src=web");
        // Both settings are written in each round, so the second case replaces what the first one
        // left.
        Set("Software", "SVar", c.fftTheme ? "Ukkd" : "");
        ResetInstallThemeCache();
        MainDialog window;
        window.refreshFacet.BuildTabbedToolBar();
        window.refreshFacet.FinishToolBarTabs();
        LTabbedToolBarModel& bar = *window.refreshFacet.toolBarModel;
        // Confirms the layout before the tab numbers are used, so that a moved tab is reported
        // here and not as a wrong button state.
        ASSERT_EQ(bar.tabs[size_t(c.toolsTab)].name, "Tools");
        ASSERT_EQ(bar.tabs[size_t(c.analysisTab)].name, "Analysis");
        // Finds the button by its command within one tab. An id that is not there is reported as a
        // failure, since the false returned alone would pass for a visible button.
        auto hidden = [&](int tab, int id) {
            for (const LTabbedToolBarButton& b : bar.tabs[size_t(tab)].buttons)
                if (b.command == id)
                    return b.hidden;
            ADD_FAILURE() << "no " << id << " in tab " << tab;
            return false;
        };
        // The buttons must be visible beforehand, otherwise finding them hidden after the command
        // would prove nothing.
        for (int id : {7029, 2110, 4077, 7024, 7045})
            ASSERT_FALSE(hidden(c.toolsTab, id)) << id;
        window.OnCommand(2104, 0);
        for (int id : {7029, 2110, 4077, 7024, 7045})
            EXPECT_TRUE(hidden(c.toolsTab, id)) << id;
        // Shown again by hand, a second post leaves them.
        for (int id : {7029, 2110, 4077, 7024, 7045})
            bar.SetButtonHidden(c.toolsTab, id, false);
        // The buttons were shown again by hand just above, so any that are hidden now would mean
        // that the adjustment ran a second time.
        window.OnCommand(2104, 0);
        for (int id : {7029, 2110, 4077, 7024, 7045})
            EXPECT_FALSE(hidden(c.toolsTab, id)) << id;

        // 2138: the Voice tab's pitch drop-down and the two vocal tools.
        const int voiceTab = c.toolsTab + 1;
        ASSERT_EQ(bar.tabs[size_t(voiceTab)].name, "Voice");
        for (int id : {2141, 7029, 7030})
            ASSERT_FALSE(hidden(voiceTab, id)) << id;
        window.OnCommand(2138, 0);
        for (int id : {2141, 7029, 7030})
            EXPECT_TRUE(hidden(voiceTab, id)) << id;

        // 2148 hides Detect Key in the Analysis tab, not in Tools.
        window.OnCommand(2148, 0);
        // The Tools tab carries a button with the same id, and it has to stay visible.
        EXPECT_TRUE(hidden(c.analysisTab, 10011));
        EXPECT_FALSE(hidden(c.toolsTab, 10011));
    }
}

TEST_F(MainDialogDropDowns, PunchButtonHiddenInEveryTabBy2136)
{
    MainDialog window;
    window.refreshFacet.BuildTabbedToolBar();
    window.refreshFacet.FinishToolBarTabs();
    // Counts the punch buttons of all tabs that are in the given state, since the same command can
    // have a button in several tabs.
    auto punch = [&](bool hidden) {
        int count = 0;
        for (const LTabbedToolBarTab& tab : window.refreshFacet.toolBarModel->tabs)
            for (const LTabbedToolBarButton& b : tab.buttons)
                count += b.command == 3055 && b.hidden == hidden ? 1 : 0;
        return count;
    };
    // There must be a visible one to begin with, or the count of 0 after the command would say
    // nothing.
    ASSERT_GT(punch(false), 0);
    window.OnCommand(2136, 0);
    EXPECT_EQ(punch(false), 0);
    EXPECT_GT(punch(true), 0);
    EXPECT_TRUE(window.toolCommandsFacet.lastDropDownRows.empty()) << "no menu";
}

TEST_F(MainDialogDropDowns, SpeechMenuFirstRowOnThisSystem)
{
    Set("Analyzers", "VoiceTypeFound", "1");
    Set("Software", "SVar", "UBFj");
    Set("Settings", "SpeechAnalysis", "0");
    MainDialog window;
    // All seven rows appear even with no file open. This menu does not ask for one; it disables
    // the rows that need audio.
    EXPECT_TRUE(Rows(window, 2145).size() == 7u);
    EXPECT_EQ(Rows(window, 2145)[0], "Navigate speech on separate window@7011-") << "no audio file";
    Add(window, 1000);
    const std::vector<std::string> rows = Rows(window, 2145);
    EXPECT_EQ(rows[0], "Navigate speech on separate window@7011");
    EXPECT_EQ(RowOf(rows, 7017), "Refresh Speech Phrases@7017-");
}

TEST_F(MainDialogDropDowns, ProblemReportQueryValuesAreEncoded)
{
    // Each of these characters has a meaning in a URL: "&" starts a new pair, "#" the fragment and
    // "=" the value. Left as they are, they would change how the address is read.
    Set("Software", "IID", "A&B#C=D");
    Set("RDF", "Time", "1700000000");
    Set("RDF", "ID", "crash&iid=forged");
    MainDialog window;
    // The list is shared by the whole process, so entries from earlier use are dropped before
    // counting.
    OpenedShellUrls().clear();
    window.OnCommand(2160, 0);
    ASSERT_EQ(OpenedShellUrls().size(), 1u);
    const std::string url = OpenedShellUrls()[0];
    // Searching backwards from position 0 can only match at the very start, so this tests for the
    // prefix.
    ASSERT_EQ(url.rfind("https://", 0), 0u) << url;
    EXPECT_EQ(url.find('#'), std::string::npos) << url;
    // The query's names are exactly the page's own.
    const std::string query = url.substr(url.find('?') + 1);
    std::vector<std::string> names;
    std::string iid;
    // Going up to and including the query's length means that a trailing "&" would yield one more,
    // empty name and fail the comparison. After the last pair start becomes size + 1 and the loop
    // ends.
    for (size_t start = 0; start <= query.size();) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(start, end - start);
        // A piece without "=" is kept whole as a name, because find then returns npos.
        names.push_back(pair.substr(0, pair.find('=')));
        if (names.back() == "iid")
            iid = pair.substr(4);
        start = end + 1;
    }
    // The value written for RDF ID contains "&iid=forged". If it went in unencoded, a second "iid"
    // would turn up in this list.
    EXPECT_EQ(names, (std::vector<std::string>{"software", "version", "iid", "data", "rdf", "appbits"}));
    EXPECT_EQ(iid, "A%26B%23C%3DD");
}

// Covers three routes: region commands that become region-list actions, colours written straight
// into the region under the cursor, and bookmarks set with or without asking for a name.
TEST_F(MainDialogDropDowns, BookmarkAndRegionCommandsPickTheirActions)
{
    {
        // No open file: a colour has nothing to go to.
        RecordingDialog bare;
        bare.OnCommand(8043, 0);
        EXPECT_TRUE(bare.regionActions.empty());
        EXPECT_EQ(bare.creationFacet.GetOpenFileCount(), 0);
    }
    RecordingDialog window;
    KRFileWindow* w = Add(window, 1000);
    // A region under the cursor of the main view takes the colour commands.
    w->mainView.owner = w; // as attaching the views sets it
    w->mainView.regions.emplace_back();
    // Points into the view's own regions, so no region may be added after this while the cases
    // run.
    w->mainView.hoveredRegion = &w->mainView.regions.back();
    struct Case
    {
        int command;
        int action; // region-list action, -1 none
        int colour; // region colour after, 0 unchanged
    };
    // 8012 to 8016 give the id less 8010, but 8017 and 8018 are crossed, giving 8 and 7. Colours
    // are the id less 7905, so 8043 gives 138. 8019 causes neither an action nor a colour.
    const Case cases[] = {
        {8011, 0, 0},    {8012, 2, 0},    {8013, 3, 0},    {8014, 4, 0}, {8015, 5, 0},
        {8016, 6, 0},    {8017, 8, 0},    {8018, 7, 0},    {8021, 9, 0}, {8019, -1, 0},
        {8040, -1, 135}, {8043, -1, 138}, {8046, -1, 141},
    };
    for (const Case& c : cases) {
        window.regionActions.clear();
        // Cleared for each case, so that a colour set by the one before is not taken for this
        // one's result.
        w->mainView.regions.back().colourId = 0;
        window.OnCommand(c.command, 0);
        if (c.action < 0)
            EXPECT_TRUE(window.regionActions.empty()) << c.command;
        else
            EXPECT_EQ(window.regionActions, std::vector<int>{c.action}) << c.command;
        EXPECT_EQ(w->mainView.regions.back().colourId, c.colour) << c.command;
    }

    // 8047 sets a bookmark at the cursor without asking; 8001 asks. (The
    // bookmark list, which a bookmark opens, stays closed here.)
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowBookmarkList", "0");
    w->Document()->cursor = 250;
    window.OnCommand(8047, 0);
    EXPECT_EQ(window.namePrompts, 0);
    ASSERT_EQ(w->Document()->bookmarks.size(), 1u);
    // The bookmark sits at the cursor position set above, and the prompt count of 0 shows that no
    // name was asked for.
    EXPECT_EQ(w->Document()->bookmarks.front().position, 250);
    // The spaces are there on purpose: the stored name is expected without them, as "Chorus".
    window.answer = "  Chorus ";
    window.OnCommand(8001, 0);
    EXPECT_EQ(window.namePrompts, 1);
    ASSERT_EQ(w->Document()->bookmarks.size(), 2u);
    // Searches the whole list, so the check does not depend on where the new bookmark is placed
    // among the others.
    EXPECT_TRUE(std::any_of(w->Document()->bookmarks.begin(), w->Document()->bookmarks.end(),
                            [](const BookmarkNode& b) { return b.name == "Chorus"; }));
    EXPECT_TRUE(w->Document()->CanUndo()) << "the bookmark is one undo step";
    // An empty answer makes the prompt report a cancel, so the command must leave the two
    // bookmarks as they are.
    window.answer.clear();
    window.OnCommand(8001, 0);
    EXPECT_EQ(w->Document()->bookmarks.size(), 2u) << "cancelled";
}

} // namespace
