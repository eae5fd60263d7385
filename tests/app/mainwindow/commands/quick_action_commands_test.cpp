// The quick-action and information-bar commands over files sox made and
// opened into real caches: the toggles of the automatic actions with their
// defaults, the per-file dismissed and ignored flags, the settings the links
// write, the exported video and article opened through the URL recorder, the
// volume slider on the null device with the region list told, the spectrum
// panel's dB rows, and the tools that run only after the open panel opened a file.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "audio/storage/cache_ids.h"
#include "batch/join_dialog.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/quick_actions.h"
#include "effects/framework/dialogs/auto_normalize_settings.h"
#include "effects/framework/dialogs/noise_wizard_pages.h"
#include "effects/framework/dialogs/reduce_reverb_dialog.h"
#include "effects/framework/dialogs/vocal_separation_dialogs.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/property_sheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pa = platform::audio;

namespace {

// Sends the commands behind the quick-action buttons and information-bar links to a main window
// that logs each one, then checks flags, settings, opened URLs, help topics or dialogs. A command
// that leads to another goes through the same OnCommand, so the log shows both in order with the
// number of files open at each. Effects that would leave the program are caught by replaced hooks
// for alerts, file panels and help, which TearDown withdraws. Dialogs run modally inside a
// command, so their responders are set before it is sent. Help topics are kept in this global
// because a plain callback collects them.
std::vector<std::string> gHelpTopics;

// Records the commands it is sent and how many files were open then.
class QuickDialog : public MainDialog
{
public:
    // Left empty, so commands run here without refreshing the controls.
    void UpdateControls() override {}
    // The entry is made before the command is handled. A tool started from inside a handler is
    // therefore logged after its starter, for example {4066, 0} and then {4029, 1} once a file was
    // opened in between.
    void OnCommand(int command, int extra) override
    {
        received.push_back({command, creationFacet.GetOpenFileCount()});
        MainDialog::OnCommand(command, extra);
    }
    QuickDialog() { editCommandsFacet.SetDialogs(&dialogs_); }
    // dialogs_ is destroyed before the MainDialog part of this object, so the facet has to give up
    // its pointer first.
    ~QuickDialog() override { editCommandsFacet.SetDialogs(nullptr); }
    std::vector<std::pair<int, int>> received;

private:
    // The tools' own dialogs are not tested here: the vocal, reverb and noise
    // dialogs open for real and are cancelled below.
    class Dialogs : public ShownEditDialogs
    {
    public:
        using ShownEditDialogs::ShownEditDialogs;
        // Answers the prompt as declined without showing anything, so the command that asks comes
        // back at once.
        bool RunRepeatLoopPrompt(int32_t) override { return false; }
    };
    Dialogs dialogs_{*this, *this};
};

// A window that notes the messages sent to it.
class MessageWindow : public LWindow, public LWindowEventHandler
{
public:
    // Both parameters are added into one number, which is enough to tell a message sent with zeros
    // from others.
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override { messages.push_back({id, int(p1 + p2)}); }
    std::vector<std::pair<int32_t, int>> messages;
};

// A missing value reads as "<unset>", which keeps it apart from one that is stored but empty.
std::string Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "<unset>", value);
    return value;
}

// Null removes the value and "" stores an empty one. The Auto Normalize cases need both, as each
// must count as on.
void Store(const char* section, const char* name, const char* value)
{
    if (value)
        WriteSettingString(kSettingsCurrentUser, section, name, value);
    else
        RemoveSettingValue(kSettingsCurrentUser, section, name);
}

class QuickActions : public ShellSandbox
{
protected:
    // Hooks, cache folder and device table are set before the window is created, so it starts with
    // the replacements in place.
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        pa::testing::ResetAll();
        pa::Device d;
        d.id = 30;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 2;
        table_ = {d};
        pa::testing::SetDeviceTable(&table_);
        gHelpTopics.clear();
        SetHelpTopicOpener([](const char* topic) { gHelpTopics.push_back(topic); });
        // Drops the variants remembered from an earlier test, which would otherwise decide the
        // defaults here.
        ResetQuickActionVariantsForTesting();
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 1200, 800, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
        // The window is its own event handler, so messages posted to it come back to its own
        // methods.
        RegisterWindowEventHandler(&window_, &window_);
    }
    // The player goes before the window and the window before the device table. The queue is run
    // dry after that, while the cache folder is still set, so late work does not meet a missing
    // folder.
    void TearDown() override
    {
        window_.notificationsFacet.player.reset();
        window_.DestroyWindow();
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        platform::SetFilePanelPresenter(nullptr);
        SetHelpTopicOpener(nullptr);
        ResetQuickActionVariantsForTesting();
        Pump();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    static void Pump()
    {
        while (platform::RunLoop::Step(false)) {
        }
    }
    // One second at 8000 Hz in mono keeps the files small, as some tests open several of them.
    std::string MakeFile(const std::string& name)
    {
        const std::string path = folder_ + "/" + name;
        const std::string command = "sox -n -r 8000 -c 1 -b 16 '" + path + "' synth 1 sine 440 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        return path;
    }
    // The queue is run dry after the open, so work posted by it is finished before the caller
    // looks at the window.
    KRFileWindow* Open(const std::string& name)
    {
        EXPECT_TRUE(window_.filesFacet.OpenFile(MakeFile(name).c_str(), false, true));
        Pump();
        return window_.Documents().GetActiveFileWindow();
    }
    void Command(int id) { window_.OnCommand(id, 0); }

    QuickDialog window_;
    std::vector<pa::Device> table_;
};

} // namespace

TEST_F(QuickActions, TogglesInvertTheirActionFromItsDefault)
{
    struct Case
    {
        int command;
        const char* section;
        const char* variants; // "Software"/"SVar"
        const char* first;
        const char* second;
    };
    // Each row gives the value stored after the first and the second press, starting with nothing
    // stored. A default of on gives "0" and then "1"; a default of off, as in the first 4617 row,
    // gives "1" and then "0".
    const Case cases[] = {
        {4444, "AutoDereverb", "", "0", "1"},  {4446, "AutoDenoise", "", "0", "1"},
        {4449, "TranscriptBtn", "", "0", "1"}, {4615, "AutoEnhancer", "", "0", "1"},
        {4617, "ExportBtn", "VPOs", "1", "0"}, // the variant off: off by default
        {4617, "ExportBtn", "VPOg", "0", "1"},
    };
    for (bool withFile : {false, true}) {
        // The second round repeats every row with a file open, to show that the toggles do not
        // depend on one.
        if (withFile) {
            ASSERT_NE(Open("one.wav"), nullptr);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.command) + (withFile ? " with a file" : " without a file"));
            Store("Software", "SVar", c.variants);
            // The variant is remembered once it was read, so it must be forgotten after "SVar"
            // changes or the row would run with the previous default.
            ResetQuickActionVariantsForTesting();
            // Removes what the previous row stored; rows that share a section would otherwise
            // start from that value and not from the default.
            Store(c.section, "bEnabled", nullptr);
            Command(c.command);
            EXPECT_EQ(Setting(c.section, "bEnabled"), c.first);
            Command(c.command);
            EXPECT_EQ(Setting(c.section, "bEnabled"), c.second);
        }
    }
    // Auto Normalize detection: empty counts as on.
    const std::pair<const char*, const char*> normalize[] = {
        {nullptr, "0"}, {"", "0"}, {"0", "1"}, {"1", "0"}};
    for (const auto& [before, after] : normalize) {
        Store("AutoNormalize", "bEnabled", before);
        Command(4441);
        EXPECT_EQ(Setting("AutoNormalize", "bEnabled"), after);
    }
}

TEST_F(QuickActions, DismissedAndIgnoredFlagsBelongToTheActiveFileOnly)
{
    // Without a file the flag commands end silently.
    for (int command : {4059, 4064, 4065, 4440, 4445, 4448, 4616, 4618})
        Command(command);
    // The file opened last is the active one, so the commands below must reach second and leave
    // first alone.
    KRFileWindow* first = Open("first.wav");
    KRFileWindow* second = Open("second.wav");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    struct Case
    {
        int command;
        int button;
    };
    const Case cases[] = {{4064, kQuickDereverb},
                          {4445, kQuickDenoise},
                          {4448, kQuickTranscript},
                          {4616, kQuickEnhancer},
                          {4618, kQuickExport}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Both files' buttons are held by reference, so the checks after the command read their
        // live state.
        QuickActionButton& mine = second->mainView.quickActions[c.button];
        QuickActionButton& other = first->mainView.quickActions[c.button];
        // Offered on both files, the setting on.
        Store(mine.setting.section, "bEnabled", "1");
        mine.visible = other.visible = 1;
        // Both buttons were prepared alike, so the state of this one before the command is what
        // the other file's button must still have after it.
        const bool shownBefore = mine.IsShown();
        Command(c.command);
        EXPECT_EQ(mine.dismissed, 1);
        EXPECT_FALSE(mine.IsShown());
        EXPECT_EQ(other.dismissed, 0);
        EXPECT_EQ(other.IsShown(), shownBefore);
    }
    Command(4440);
    Command(4059);
    Command(4065);
    // Three separate flags, one for each of the commands 4440, 4059 and 4065.
    EXPECT_TRUE(second->normaliseWidgetDismissed && second->channelInversionIgnored &&
                second->dcOffsetIgnored);
    EXPECT_FALSE(first->normaliseWidgetDismissed || first->channelInversionIgnored || first->dcOffsetIgnored);

    // The inverted-channels check of an ignoring file says nothing more.
    second->OnMessage(148, 0, 0);
    Pump();
    EXPECT_FALSE(window_.messageBar.IsShown());
    // The other file is made active before its check runs, so the bar can speak for it.
    window_.creationFacet.ActivateFileWindow(first);
    first->OnMessage(148, 0, 0);
    Pump();
    EXPECT_TRUE(window_.messageBar.IsShown()) << "a file that does not ignore it still tells";
}

TEST_F(QuickActions, MultipleFilesHighlightsClearForOneOrEveryOpenFile)
{
    KRFileWindow* a = Open("a.wav");
    KRFileWindow* b = Open("b.wav");
    KRFileWindow* c = Open("c.wav");
    ASSERT_TRUE(a && b && c);
    auto set = [&] {
        // Raises all three highlights again before each command. c was opened last and is the
        // active file.
        a->multipleFilesHighlight = b->multipleFilesHighlight = c->multipleFilesHighlight = true;
    };
    set();
    Command(4701);
    // 4701 clears the highlight of the active file alone.
    EXPECT_TRUE(a->multipleFilesHighlight && b->multipleFilesHighlight);
    EXPECT_FALSE(c->multipleFilesHighlight);
    set();
    Command(4702);
    EXPECT_FALSE(a->multipleFilesHighlight || b->multipleFilesHighlight || c->multipleFilesHighlight);
    // 4702 clears every file but leaves the setting untouched; 4703 below clears them too and also
    // stores "0", which turns the button off.
    EXPECT_EQ(Setting("Settings", "MultipleFilesButtonEnabled"), "<unset>");
    set();
    Command(4703);
    EXPECT_FALSE(a->multipleFilesHighlight || b->multipleFilesHighlight || c->multipleFilesHighlight);
    EXPECT_EQ(Setting("Settings", "MultipleFilesButtonEnabled"), "0");
}

TEST_F(QuickActions, InformationBarLinks)
{
    struct Case
    {
        int command;
        const char* section;
        const char* name;
    };
    const Case settings[] = {{11011, "DeviceAdded", "Prompt"},
                             {11020, "Settings", "InfoBarWarnNoInput"},
                             {11021, "Settings", "InfoBarWarnRecordingTooLoud"}};
    for (const Case& c : settings) {
        // Starts from "1", so the "0" read afterwards must have been written by the link.
        Store(c.section, c.name, "1");
        Command(c.command);
        EXPECT_EQ(Setting(c.section, c.name), "0") << c.command;
    }
    Command(11007);
    Command(11014);
    EXPECT_EQ(gHelpTopics, (std::vector<std::string>{"noaudioinput", "equalizer"}));

    window_.messageBar.shown = true; // the prologue leaves the state alone while a message shows
    // 24 is only a starting value that differs from the expected 27, so the check shows that the
    // command changed it. It is set again before the second command.
    window_.creationFacet.infoBarSuggestion = 24;
    Command(11001);
    EXPECT_EQ(window_.creationFacet.infoBarSuggestion, 27);
    window_.creationFacet.infoBarSuggestion = 24;
    window_.quickActionCommandsFacet.batchConverterSuggestionFiles = {"/a.wav", "/b.wav"};
    Command(11013);
    EXPECT_EQ(window_.creationFacet.infoBarSuggestion, 27);
    EXPECT_TRUE(window_.quickActionCommandsFacet.batchConverterSuggestionFiles.empty());
    // The flag was raised by hand and not by a real message, so it is lowered again before the
    // remaining links run.
    window_.messageBar.shown = false;

    // The exported video opens as a file URL; a path that is none opens nothing.
    const struct
    {
        std::string path;
        const char* url;
    } videos[] = {
        {"", nullptr}, {"video.mp4", nullptr}, {"/tmp/my video#1.mp4", "file:///tmp/my%20video%231.mp4"}};
    // In the full path the space becomes %20 and the # becomes %23, while the slashes stay. An
    // empty or relative path opens nothing.
    for (const auto& v : videos) {
        OpenedShellUrls().clear();
        window_.quickActionCommandsFacet.exportedVideoPath = v.path;
        Command(11008);
        if (v.url)
            EXPECT_EQ(OpenedShellUrls(), (std::vector<std::string>{v.url}));
        else
            EXPECT_TRUE(OpenedShellUrls().empty()) << v.path;
    }
    OpenedShellUrls().clear();
    Command(11015);
    ASSERT_EQ(OpenedShellUrls().size(), 1u);
    // rfind with position 0 can match only at the start, so this asks whether the address begins
    // with https.
    EXPECT_EQ(OpenedShellUrls()[0].rfind("https://", 0), 0u) << OpenedShellUrls()[0];
    EXPECT_NE(OpenedShellUrls()[0].find("1923"), std::string::npos) << OpenedShellUrls()[0];
}

// The level is spread evenly over the range and the results agree with rounding down. Level 3
// gives -48 + 1.44 = -46.56, so -47; level 99 gives -0.48, so -1. Level 2 gives -47.04, which
// rounds to the minimum of -48 and so becomes -127.
TEST_F(QuickActions, VolumeSliderLevelsBecomePlayerDecibels)
{
    // Levels over the range -48..0 dB; the minimum itself is silence.
    const std::pair<int, int> levels[] = {{0, -127}, {1, -127}, {2, -127}, {3, -47},
                                          {50, -24}, {99, -1},  {100, 0}};
    for (const auto& [level, db] : levels)
        EXPECT_EQ(MainDialogQuickActionCommandsFacet::VolumeDbForLevel(level, -48, 0), db) << "level " << level;
    // Clamped to a signed byte's range and to the range's ends.
    EXPECT_EQ(MainDialogQuickActionCommandsFacet::VolumeDbForLevel(100, -120, 20), 20);
    // A level above 100 is held at the top of the range.
    EXPECT_EQ(MainDialogQuickActionCommandsFacet::VolumeDbForLevel(150, -48, 0), 0);

    // Through the slider: the player takes it and an open region list is told.
    LVolumeSlider::Create(&window_, 11100);
    LVolumeSlider::Initialize(&window_, 11100);
    // The list is open (in its slot) only for level 3.
    auto made = std::make_unique<MessageWindow>();
    // The reference stays valid while ownership moves between closed and the slot, because moving
    // a unique_ptr does not move the window itself.
    MessageWindow& regions = *made;
    std::unique_ptr<LWindow> closed = std::move(made);
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&regions, 300, 200, platform::kStyleTitled, false, nullptr));
    RegisterWindowEventHandler(&regions, &regions);
    std::unique_ptr<LWindow>& slot = window_.eventsFacet.regionListWindow;
    for (const auto& [level, db] : levels) {
        SCOPED_TRACE(level);
        // An empty slot means that the list is closed. The window is put in for level 3 and taken
        // out again at the next level.
        if (level == 3)
            slot = std::move(closed);
        else if (slot)
            closed = std::move(slot);
        // Set without a command, so the test sends 11100 itself and each level is handled once.
        LVolumeSlider::SetLevel(window_.view.get(), 11100, level);
        ASSERT_EQ(LVolumeSlider::GetLevel(window_.view.get(), 11100), level);
        Command(11100);
        EXPECT_EQ(window_.Player().output.volume, db);
        EXPECT_EQ(window_.refreshFacet.playerVolumeDb, db);
    }
    // Takes the window back if the last level left it in the slot, so that closed owns it through
    // the cleanup below.
    if (slot)
        closed = std::move(slot);
    // Seven levels were set but one message arrived, as the list was open for one of them.
    EXPECT_EQ(regions.messages, (std::vector<std::pair<int32_t, int>>{{122, 0}}));
    // The counter follows each slider command, whether or not the list was open.
    EXPECT_EQ(ReadSettingInt("UsageStats", "VolChange", 0), 7);
    UnregisterWindowEventHandler(&regions);
    regions.DestroyWindow();
}

// With nothing stored row 1086 is ticked, as for "-90". A value without a row of its own, such as
// "-75", falls back to the same row.
TEST_F(QuickActions, SpectrumPanelMenuTicksTheStoredRange)
{
    const std::pair<const char*, int32_t> cases[] = {{nullptr, 1086}, {"-120", 1087}, {"-90", 1086},
                                                     {"-60", 1085},   {"-45", 1084},  {"-75", 1086}};
    for (const auto& [stored, ticked] : cases) {
        SCOPED_TRACE(stored ? stored : "(unset)");
        Store("FreqSpectrum", "MinDB", stored);
        Command(11102);
        std::vector<int32_t> ids, tickedIds;
        for (const auto& [id, title, tick] : window_.quickActionCommandsFacet.lastSpectrumMenu) {
            ids.push_back(id);
            // Ticked rows are gathered apart from the order of all rows, so a wrong tick and a
            // wrong row fail separately.
            if (tick)
                tickedIds.push_back(id);
        }
        EXPECT_EQ(ids, (std::vector<int32_t>{7001, 7021, 0, -1, 1084, 1085, 1086, 1087, -2, 0, 5027}));
        // 5027 is ticked in every case too, whatever range is stored.
        EXPECT_EQ(tickedIds, (std::vector<int32_t>{ticked, 5027}));
    }
}

TEST_F(QuickActions, ToolsRunOnlyAfterTheOpenPanelOpenedAFile)
{
    // Each pair is the command that asks for a file and the tool it starts once one is open.
    const std::pair<int, int> tools[] = {{4066, 4029}, {4078, 4061}, {4079, 4046}, {4080, 4610},
                                         {4085, 2016}, {4086, 2041}, {4088, 2037}};
    platform::SetFilePanelPresenter([](platform::FilePanel& panel) { panel.Cancel(); });
    for (const auto& [command, tool] : tools) {
        window_.received.clear();
        Command(command);
        // After a cancelled panel the log holds the command itself and nothing else, so the tool
        // was not started.
        EXPECT_EQ(window_.received, (std::vector<std::pair<int, int>>{{command, 0}}))
            << "cancelled: " << command;
    }
    // Files stay open from one tool to the next, so n is also the number of open files the tool
    // must find: 1 for the first, 7 for the last.
    int n = 0;
    for (const auto& [command, tool] : tools) {
        const std::string path = MakeFile("open" + std::to_string(++n) + ".wav");
        // The path is captured by value, since the presenter stays installed beyond this
        // statement.
        platform::SetFilePanelPresenter([path](platform::FilePanel& panel) { panel.Confirm({path}); });
        window_.received.clear();
        // Set by the responders to the tool they belong to, and left at 0 when no dialog came up.
        int dialogShown = 0;
        if (tool == 4046)
            rawdialogs::Respond<NoiseRemovalWizard>([&dialogShown](NoiseRemovalWizard& wizard) {
                dialogShown = 4046;
                SendCommandToWindow(kCmdCancel, 0, &wizard);
            });
        if (tool == 4029)
            rawdialogs::Respond<ReduceVocalsDialog>([&dialogShown](ReduceVocalsDialog& dialog) {
                dialogShown = 4029;
                dialog.OnCommand(kCmdCancel, 0);
            });
        if (tool == 4061)
            rawdialogs::Respond<ReduceReverbDialog>([&dialogShown](ReduceReverbDialog& dialog) {
                dialogShown = 4061;
                dialog.OnCommand(kCmdCancel, 0);
            });
        if (tool == 2041) {
            // The two-list join dialog, whichever variant the draw gave.
            WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "Fg6x");
            rawdialogs::Respond<BatchJoinDialog>([&dialogShown](BatchJoinDialog& dialog) {
                dialogShown = 2041;
                rawdialogs::Press(dialog, kCmdCancel);
            });
        }
        // The responder matches any property sheet, so the title decides whether this was the
        // right one. It is cancelled in either case, so the command can return.
        if (tool == 2037)
            rawdialogs::Respond<LPropertySheet>([&dialogShown](LPropertySheet& sheet) {
                if (std::string(sheet.sheetTitle) == "Trim Silences")
                    dialogShown = 2037;
                SendCommandToWindow(kCmdCancel, 0, &sheet);
            });
        Command(command);
        // The two tools not listed, 4610 and 2016, must run without any of these dialogs, so 0 is
        // expected for them.
        const bool hasDialog = tool == 4046 || tool == 4029 || tool == 4061 || tool == 2037 || tool == 2041;
        EXPECT_EQ(dialogShown, hasDialog ? tool : 0) << command;
        // Exactly two entries: the command and the one tool it started. A second start would show
        // as a third.
        ASSERT_EQ(window_.received.size(), 2u) << command;
        EXPECT_EQ(window_.received[1].first, tool);
        EXPECT_EQ(window_.received[1].second, n) << "the tool starts with the chosen file open";
        Pump();
    }
}

TEST_F(QuickActions, AutoNormalizeSettingsRunOverTheFileAndStoreOnlyOnOk)
{
    bool shown = false;
    {
        // The responder is withdrawn at the end of this block. It allows for no dialog coming, but
        // if one did it would press Cancel, so the test fails below and does not hang.
        rawdialogs::MayRespond<AutoNormalizeOptionsPage> unwanted([&](AutoNormalizeOptionsPage& page) {
            shown = true;
            rawdialogs::Press(page, kCmdCancel);
        });
        Command(4438); // the dialog would be modal in here
    }
    Pump(); // the withdrawn responder's last retry, so the loop runs dry
    EXPECT_FALSE(shown) << "no file: no dialog";

    ASSERT_NE(Open("n.wav"), nullptr);
    // Cancel comes first, while nothing is stored yet, so "<unset>" proves that it wrote nothing.
    // OK then stores the cleared box as "0".
    const struct
    {
        int32_t button;
        const char* stored;
    } cases[] = {{kCmdCancel, "<unset>"}, {kCmdOK, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        shown = false;
        rawdialogs::Respond<AutoNormalizeOptionsPage>([&](AutoNormalizeOptionsPage& page) {
            shown = true;
            // The box is cleared in both cases, so the button pressed is the only difference
            // between them.
            LButton::SetState(page.panel.view.get(), kAutoNormalizeEnableId, 0);
            rawdialogs::Press(page, c.button);
        });
        Command(4438);
        EXPECT_TRUE(shown);
        EXPECT_EQ(Setting("AutoNormalize", "bEnabled"), c.stored);
    }
}
