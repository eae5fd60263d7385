// The main window's furniture after creation, headless: the tool bar's
// contents with the real shortcut table, the stored volume through the
// player seam, the spectrum floor, the cleared level meter and the player
// panel's descriptors; settings in temporary XDG folders.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/dispatch/command_table.h"
#include "app/shell/application_commands.h"
#include "audio/analysis/analyzer_registry.h"
#include "core/settings/feature_flags.h"
#include "core/settings/install_theme.h"
#include "core/settings/settings_store.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/menus/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A constant seed source, so that choices drawn from the seed come out the same on every run.
int32_t NoBits()
{
    return 0;
}

// RecordVolume is a free function with no object of its own; this pointer leads it to the running
// test's vector. It must be set whenever the seam is installed, as RecordVolume does not check it.
std::vector<int>* gVolumes = nullptr;
void RecordVolume(LMainWindow*, int8_t db)
{
    gVolumes->push_back(db);
}

// GoogleTest builds a new fixture object for each test, so volumes_ starts empty every time. The
// settings a test writes must be in place before it calls Create() on its window.
class MainDialogFurniture : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        // The base set-up runs first, so whatever is read after these resets comes from the
        // sandbox's settings and not from an earlier test.
        SetVariantSeedSource(NoBits);
        ResetInstallThemeCache();
        ResetSpeechAnalyzerFeature();
        gVolumes = &volumes_;
        MainDialogRefreshFacet::playerVolumeSeam = RecordVolume;
    }
    void TearDown() override
    {
        // The seam goes before the pointer it relies on, so no call can reach RecordVolume while
        // gVolumes is null.
        MainDialogRefreshFacet::playerVolumeSeam = nullptr;
        gVolumes = nullptr;
        ResetInstallThemeCache();
        ResetSpeechAnalyzerFeature();
        ShellSandbox::TearDown();
    }
    static void Set(const char* section, const char* name, const char* value)
    {
        WriteSettingString(kSettingsCurrentUser, section, name, value);
    }
    std::vector<int> volumes_;
};

TEST_F(MainDialogFurniture, StoredVolumeIsClampedForThePlayerAndTheSlider)
{
    const struct
    {
        const char* stored;
        // The seam takes an int8_t, so clamping has to come before narrowing: a bare cast would
        // turn 300 into 44 and -200 into 56. The lower limit is -127, not -128, and an empty
        // setting counts as 0 dB.
        int db;
    } cases[] = {{"-200", -127}, {"300", 127}, {"-24", -24}, {nullptr, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        // The vector outlives the window of each pass; without clearing, the check for exactly one
        // call would see the earlier passes too.
        volumes_.clear();
        Set("Player", "Volume", c.stored ? c.stored : "");
        MainDialog window;
        window.creationFacet.presetFolder = folder_ + "/none";
        window.Create();
        EXPECT_EQ(window.refreshFacet.playerVolumeDb, c.db);
        EXPECT_EQ(volumes_, std::vector<int>{c.db}) << "the player gets the clamped value once";
        // The level meter: one silent channel ("off" level 129).
        ASSERT_TRUE(window.refreshFacet.levelMeter);
        EXPECT_EQ(window.refreshFacet.levelMeter->levels.count, 1);
        // The cast makes the comparison independent of signedness: a signed -127 and an unsigned
        // 129 are the same byte.
        EXPECT_EQ(uint8_t(window.refreshFacet.levelMeter->levels.levels[0].value), 129);
    }
    // The slider's range is -48..0 dB: below it the lowest position, above
    // it the highest, between them (dB + 48) x 100 / 48.
    const struct
    {
        // Integer division truncates: -47 dB gives 1 x 100 / 48 = 2, and -12 dB gives 36 x 100 /
        // 48 = 75. The player's range of -127 to 127 is wider than the slider's, hence the cases
        // pinned to either end.
        int db, level;
    } slider[] = {{-127, 0}, {-48, 0}, {-24, 50}, {-12, 75}, {0, 100}, {127, 100}, {-47, 2}};
    for (const auto& s : slider)
        EXPECT_EQ(MainDialogRefreshFacet::VolumeSliderLevel(s.db, -48, 0), s.level) << s.db;
}

TEST_F(MainDialogFurniture, TheToolBarCarriesTheTablesAndTheDefaultShortcuts)
{
    // Both settings are written before the window exists, because the tool bar is filled during
    // Create().
    Set("Software", "RefData", "theme=noise");
    Set("Settings", "Runs", "1");
    MainDialog window;
    window.creationFacet.presetFolder = folder_ + "/none";
    window.Create();
    ASSERT_TRUE(window.refreshFacet.toolBarModel);
    EXPECT_EQ(window.toolBar, window.refreshFacet.toolBarModel.get());
    LTabbedToolBarModel& bar = *window.refreshFacet.toolBarModel;
    // Stops the test here if the count is off, since tabs 9 and 10 are indexed next.
    ASSERT_EQ(bar.TabCount(), 11);
    EXPECT_EQ(bar.tabs[9].name, "Help");
    EXPECT_EQ(bar.tabs[10].name, "Favorites");
    // A first run with the noise theme: Remove Noise and its tutorial.
    EXPECT_FALSE(bar.FindButton(4081, 1)->hidden);
    EXPECT_STREQ(bar.FindButton(1092, 1)->label, "Remove Noise");
    // Repeat Loop has two default keys; its buttons show the first.
    const std::vector<LKeyToCommandMap> table = MainWindowShortcutKeys();
    ASSERT_EQ(table.size(), 112u);
    // Starts one past the end as a "not found" mark. The && means entries grows on 2016 rows
    // alone, so the first match sets the index and the second just counts. The assertion of two
    // entries then guarantees that table[first] is valid.
    size_t first = table.size();
    int entries = 0;
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].command == 2016 && entries++ == 0)
            first = i;
    ASSERT_EQ(entries, 2);
    char text[kMenuTitleSize];
    FormatShortcutText(table[first].key, text);
    for (int tab : {1, 2}) {
        // t goes in as the tab to search and comes back as the tab of the button found, so
        // comparing it with tab afterwards proves the button was not taken from another tab.
        int t = tab, b = 0;
        ASSERT_TRUE(bar.FindButton(2016, &t, &b));
        EXPECT_EQ(t, tab);
        // Both the key and its ready-made text are checked, as the button stores them separately.
        EXPECT_EQ(bar.tabs[size_t(t)].buttons[size_t(b)].shortcut.code, table[first].key.code);
        EXPECT_STREQ(bar.tabs[size_t(t)].buttons[size_t(b)].shortcutText, text);
    }
    // The dispatcher counts the use of the ids on the tabs.
    for (int32_t id : {4081, 2016, int32_t(0x70726566)})
        EXPECT_NE(std::find(window.creationFacet.toolBarCommandIds.begin(), window.creationFacet.toolBarCommandIds.end(), id),
                  window.creationFacet.toolBarCommandIds.end())
            << id;
    EXPECT_EQ(std::find(window.creationFacet.toolBarCommandIds.begin(), window.creationFacet.toolBarCommandIds.end(), 0),
              window.creationFacet.toolBarCommandIds.end());
}

TEST_F(MainDialogFurniture, ShareIconCommandsSwitchTheToolBarsStrip)
{
    MainDialog window;
    window.creationFacet.presetFolder = folder_ + "/none";
    window.Create();
    ASSERT_TRUE(window.refreshFacet.toolBarModel);
    LTabbedToolBarModel& bar = *window.refreshFacet.toolBarModel;
    // The order makes the test independent of the starting state: after 9301 both flags must be
    // false, so 9302 has to change them to pass.
    for (int command : {9301, 9302}) {
        SCOPED_TRACE(command);
        EXPECT_TRUE(HandleApplicationCommand(&window, command, 0));
        EXPECT_EQ(bar.shareVisible, command == 9302);
        EXPECT_EQ(bar.shareAllowed, command == 9302);
    }
    // The Favorites tab's Customize button is one of the bar's ids.
    EXPECT_NE(std::find(window.creationFacet.toolBarCommandIds.begin(), window.creationFacet.toolBarCommandIds.end(), 95),
              window.creationFacet.toolBarCommandIds.end());
}

TEST_F(MainDialogFurniture, SpectrumFloorAndPlayerPanelDescriptors)
{
    // Two runs cover two unrelated settings at once: the empty string stands for no stored floor
    // and no variant, with -90 expected, and "-60" goes together with "Xcqd". A new window per
    // pass reads them afresh.
    for (const char* minDb : {"", "-60"}) {
        SCOPED_TRACE(minDb);
        Set("FreqSpectrum", "MinDB", minDb);
        Set("Software", "SVar", minDb[0] ? "Xcqd" : "");
        MainDialog window;
        window.creationFacet.presetFolder = folder_ + "/none";
        window.Create();
        ASSERT_TRUE(window.refreshFacet.spectrumDisplay);
        EXPECT_EQ(window.refreshFacet.spectrumDisplay->rangeLow.value, minDb[0] ? -60 : -90);
        ASSERT_TRUE(window.refreshFacet.playerPanel);
        // Each new descriptor went to the head: the list runs backwards.
        std::vector<int> ids;
        for (const KRPlayerButtonInfo& info : window.refreshFacet.playerPanel->buttons)
            ids.push_back(info.id);
        // Read from the right, this is the order in which the buttons were recorded: 111 first,
        // 116 last.
        EXPECT_EQ(ids, (std::vector<int>{116, 115, 119, 117, 114, 118, 112, 113, 111}));
        const KRPlayerButtonInfo* play = window.refreshFacet.playerPanel->FindInfo(111);
        ASSERT_NE(play, nullptr);
        // The tip is the label followed by the shortcut in brackets, so a changed default key
        // alters these strings too.
        EXPECT_EQ(play->toolTip, "Play (Space)");
        EXPECT_EQ(play->secondId, 130);
        const KRPlayerButtonInfo* loop = window.refreshFacet.playerPanel->FindInfo(119);
        EXPECT_EQ(loop->toolTip, "Turn loop on or off (Ctrl+Alt+R)");
        const KRPlayerButtonInfo* rewind = window.refreshFacet.playerPanel->FindInfo(115);
        // A hold button sends one command when pressed and another when released, here 44 and 45,
        // so both ids must be present.
        EXPECT_TRUE(rewind->hold);
        EXPECT_EQ(rewind->pressCommand, 44);
        EXPECT_EQ(rewind->releaseCommand, 45);
        EXPECT_EQ(rewind->toolTip, "Rewind (\u2190)");
        EXPECT_EQ(window.refreshFacet.playerPanel->FindInfo(116)->pressCommand, 42);
        // Colours: the light pair with "Xcqd".
        const KRPlayerButtonInfo* record = window.refreshFacet.playerPanel->FindInfo(118);
        const LRGBColor expectRecord =
            minDb[0] ? LRGBColor::FromBytes(245, 109, 111) : LRGBColor::FromBytes(212, 0, 0);
        const LRGBColor expectPlay =
            minDb[0] ? LRGBColor::FromBytes(157, 232, 145) : LRGBColor::FromBytes(0, 128, 0);
        // For each colour the channels compared are ones that differ between the two pairs, such
        // as green 109 against 0, so a mix-up of the pairs cannot pass.
        EXPECT_EQ(record->colour.red, expectRecord.red);
        EXPECT_EQ(record->colour.green, expectRecord.green);
        EXPECT_EQ(play->colour.green, expectPlay.green);
        EXPECT_EQ(play->colour.blue, expectPlay.blue);
    }
}

TEST_F(MainDialogFurniture, ARecordedIdIsOverwrittenInPlace)
{
    KRPlayerPanel panel;
    panel.SetButtonInfo(111, "Play", 130);
    panel.SetButtonInfo(113, "Stop", 0);
    // The third call finds 111 already recorded. Had it added a new entry there would be three,
    // and had it moved the old one to the head, 111 would be in front instead of 113.
    panel.SetButtonInfo(111, "Play again", 131);
    ASSERT_EQ(panel.buttons.size(), 2u);
    EXPECT_EQ(panel.buttons.front().id, 113);
    // Label and second id are both replaced; nothing of the first call's values remains in them.
    EXPECT_EQ(panel.buttons.back().toolTip, "Play again");
    EXPECT_EQ(panel.buttons.back().secondId, 131);
}

} // namespace
