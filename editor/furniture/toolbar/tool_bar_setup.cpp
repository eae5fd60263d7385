/*
 * Fills the tool bar model with its tabs, buttons, share strip, shortcuts and menus, and adapts
 * them to the install theme, feature flags, settings and system version.
 * BuildTabbedToolBarContents runs the steps on one shared model, and their order matters: the
 * table's tabs must exist before they are changed, and buttons are hidden before the Favorites tab
 * copies them. Several steps name a tab by its position in the table, so ApplyToolBarTabOrder,
 * which moves tabs, belongs after them. SelectStartingToolBarTab and ApplyJoinButtonImage also
 * work on a filled model.
 */
#include "editor/furniture/toolbar/tool_bar_setup.h"

#include "core/settings/feature_flags.h"
#include "core/settings/install_theme.h"
#include "core/settings/settings_store.h"
#include "core/settings/system_info.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/paint/picture_ids.h"

#include <cstring>

namespace {

constexpr int kHomeTab = kToolBarHomeTab;

bool IsFirstRun()
{
    // A missing count reads as 0, so it is a first run just like a count of 1.
    return ReadSettingInt("Settings", "Runs", 0) <= 1;
}

bool ShowCustomTabIsOff()
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "ShowCustomTab", "", value);
    // Only text that begins with the digit 0 turns the tab off; "no" does not.
    return value[0] == '0';
}

// Step 0: with "XMuf" the first "Home" row reads "Wizard" and the first
// Remove Noise row "Fix Noise".
void PatchHomeRows(LTabbedToolBarModel& bar)
{
    if (bar.TabCount() <= kHomeTab || !IsFeatureVariantOn("XMuf"))
        return;
    auto& buttons = bar.tabs[kHomeTab].buttons;
    if (!buttons.empty()) {
        snprintf(buttons[0].label, sizeof buttons[0].label, "%s", "Wizard");
        snprintf(buttons[0].toolTip, sizeof buttons[0].toolTip, "%s",
                 "Walk through a process with a Quick Start Wizard");
    }
    for (LTabbedToolBarButton& b : buttons)
        if (b.command == 4081) {
            snprintf(b.label, sizeof b.label, "%s", "Fix Noise");
            break;
        }
}

void AddShareStrip(LTabbedToolBarModel& bar)
{
    for (const ToolBarShareItem& item : kToolBarShareItems)
        bar.shareIcons.push_back({item.command, item.image, item.toolTip, true});
    // The table ends with a row that has command -1 and no text; a row lacking only the text is
    // kept with an empty one.
    for (const ToolBarShareMenuRow* row = kToolBarShareMenu; !(row->command == -1 && !row->text); ++row)
        bar.shareMenu.push_back({row->command, row->text ? row->text : "", row->image, row->command != 9302});
}

void WriteShortcutTexts(LTabbedToolBarModel& bar, const ToolBarSetupInput& input)
{
    if (!input.keys)
        return;
    // Runs backwards, so when several keys name one command the first in the list is handed over
    // last.
    for (size_t i = input.keyCount; i-- > 0;) {
        char text[kMenuTitleSize];
        FormatShortcutText(input.keys[i].key, text);
        bar.SetButtonShortcut(input.keys[i].command, input.keys[i].key, text);
    }
}

// Only ever hides: a true shown leaves the button as earlier steps left it.
void HideUnless(LTabbedToolBarModel& bar, int firstTab, int command, bool shown)
{
    if (!shown)
        bar.SetButtonHidden(firstTab, command, true);
}

void AdaptButtons(LTabbedToolBarModel& bar, const ToolBarSetupInput& input, ToolBarSetupResult* result)
{
    const int theme = ClassifyInstallTheme();
    // 5
    HideUnless(bar, 6, 2109, ChooseFeatureVariant("KLANGORTtreginon", "KLANGORTtreginoff"));
    // 6
    uint8_t major = 0, minor = 0, patch = 0;
    GetSystemVersion(&major, &minor, &patch);
    // Version 10.14 loses the command, 10.15 and 11.0 keep it; the minor number counts only for
    // major 10.
    if (major < 10 || (major == 10 && minor < 15)) {
        bar.HideCommand(7011);
        result->removeNavigateSpeechMenuItem = true;
    }
    // 7
    HideUnless(bar, 4, 2068, IsFeatureVariantOn("SUwk"));
    // 8
    const struct
    {
        int command, theme;
    } themed[] = {{4061, 2}, {4081, 3}, {4075, 1}, {7046, 4}, {7047, 5}, {4021, 16}, {4005, 18}};
    // The themes differ, so at most one of these commands is left alone: theme 3 spares 4081 and
    // hides the other six.
    for (const auto& t : themed)
        HideUnless(bar, kHomeTab, t.command, theme == t.theme);
    // 9
    if (!IsTranscriptThemeVariantOn()) {
        bar.SetButtonHidden(kHomeTab, 7025, true);
        bar.SetButtonHidden(6, 7025, true);
    }
    // 10
    HideUnless(bar, kHomeTab, 4610, IsThemeVariantOn(15, "XZjb"));
    // 11, 12
    HideUnless(bar, kHomeTab, 4802, IsThemeVariantOn(20, "AVta"));
    HideUnless(bar, kHomeTab, 4017, IsThemeVariantOn(21, "KTvf"));
    // 13
    if (IsThemeVariantOn(22, "Vmgc")) {
        if (IsFeatureVariantOn("Q8gk"))
            bar.SetButtonLabel(4029, "Karaoke");
    } else {
        // Command 4029 serves two themes, so it is hidden only when both tests fail.
        HideUnless(bar, kHomeTab, 4029, IsThemeVariantOn(11, "JBjj"));
    }
    // 14-23
    const struct
    {
        int command, theme;
        const char* flag;
    } themeFlag[] = {
        {4803, 13, "Evaj"}, {7001, 23, "LK1b"}, {2113, 24, "Vcik"}, {2016, 25, "Ur2g"}, {2151, 26, "Qzsg"},
        {7020, 27, "TZZb"}, {7012, 28, "Xpsf"}, {4019, 29, "WMZi"}, {2107, 12, "BN1a"}, {2152, 14, "Pvti"},
    };
    for (const auto& t : themeFlag)
        HideUnless(bar, kHomeTab, t.command, IsThemeVariantOn(t.theme, t.flag));
    // 24
    if (IsThemeVariantOn(17, "LRkd"))
        bar.SetButtonLabel(2120, "Merge");
    // 25
    const char* label = nullptr;
    const char* toolTip = nullptr;
    // The texts are set only when ToolBarTutorialTexts returns true, so a theme without a tutorial
    // hides the button even on a first run.
    if (IsFirstRun() && ToolBarTutorialTexts(theme, &label, &toolTip)) {
        bar.SetButtonLabel(1092, label);
        bar.SetButtonToolTip(1092, toolTip);
    } else {
        bar.HideCommand(1092);
    }
    // 26: Home's wizard greets a first run only, and only with "Byoi".
    HideUnless(bar, kHomeTab, 13019, IsFirstRun() && IsFeatureVariantOn("Byoi"));
    // One Navigate each on Tools, Voice and Analysis, before Favorites
    // copies them (tab order is still the table's here).
    const int hidden = input.speechFeature ? 7011 : 7022;
    // With speechFeature 7011 is hidden and 7022 is left; without it, the other way round.
    for (int from : {6, 7, 8})
        bar.SetButtonHidden(from, hidden, true);
}

void AddFavoritesTab(LTabbedToolBarModel& bar)
{
    // Added hidden, not left out, when the setting is off, so favoritesTab always has a tab to
    // point at.
    bar.AddTab(0, "Favorites", ShowCustomTabIsOff());
    bar.favoritesTab = bar.TabCount() - 1;
    bar.RebuildFavorites();
}

void SetMenuCommands(LTabbedToolBarModel& bar, const ToolBarSetupInput& input)
{
    // 28
    for (int command : {2106, 2107, 2108, 2151, 2120, 2109, 2110, 2113, 2114, 2115, 2141, 2130, 4053, 4054,
                        4055, 2116, 2131, 4802, 4803})
        bar.UseOwnMenuCommand(command);
    // 29
    const struct
    {
        int command;
        uint32_t dropDown;
    } arrows[] = {{1001, 2129}, {1002, 2127}, {1023, 2127}, {1004, 2128}, {2005, 2117},
                  {9401, 2139}, {4052, 2112}, {4009, 2143}, {2039, 2065}, {2040, 2067},
                  {7001, 2132}, {7005, 2133}, {7038, 7039}};
    // One menu can serve several buttons: 1002 and 1023 both get 2127.
    for (const auto& a : arrows)
        bar.SetButtonMenuCommand(a.command, a.dropDown);
    // 30
    if (input.speechFeature)
        bar.SetButtonMenuCommand(7022, 2145);
    // 31
    bar.SetButtonMenuCommand(3055, 2147);
    bar.SetButtonMenuCommand(3028, 2146);
}

} // namespace

bool ToolBarTutorialTexts(int theme, const char** label, const char** toolTip)
{
    static const struct
    {
        int themes[3];
        const char* label;
        const char* toolTip;
    } kTutorials[] = {
        {{3}, "Remove Noise", "Watch tutorial to easily remove noise from audio files"},
        {{6, 7}, "Recording", "Watch tutorial to easily record"},
        {{9}, "Combine", "Watch tutorial to combine audio files"},
        {{8, 17, 4}, "Edit MP3", "Watch tutorial to easily use MP3 track editor"},
        {{10}, "Convert Audio", "Watch tutorial to easily save and convert audio files"},
        {{11}, "Remove Voice", "Watch tutorial to easily remove vocals from audio files"},
        {{12}, "Trim Audio", "Watch tutorial to easily trim audio files"},
        {{1}, "Equalizer", "Watch tutorial to easily use equalizer"},
        {{13, 14}, "Effects", "Watch tutorial to easily add special effects on audio files"},
    };
    // The themes arrays are padded with zeros, so a theme of 0 would match the first row and bring
    // up Remove Noise. On false the two outputs are left as they were.
    if (theme <= 0)
        return false;
    for (const auto& t : kTutorials)
        for (int id : t.themes)
            if (id == theme) {
                *label = t.label;
                *toolTip = t.toolTip;
                return true;
            }
    return false;
}

ToolBarSetupResult BuildTabbedToolBarContents(LTabbedToolBarModel& bar, const ToolBarSetupInput& input)
{
    ToolBarSetupResult result;
    // 1, 2
    bar.ReserveTabs(12);
    // Takes index 0, so the table's tabs start at 1.
    bar.AddTab(0, "File", true);
    for (int i = 0; i < kToolBarTableTabCount; ++i)
        bar.AddTableTab(kToolBarTabTable[i]);
    PatchHomeRows(bar);
    // 3
    AddShareStrip(bar);
    // 4
    WriteShortcutTexts(bar, input);
    // 5-26
    AdaptButtons(bar, input, &result);
    // 27
    AddFavoritesTab(bar);
    // 28-31
    SetMenuCommands(bar, input);
    return result;
}

void ApplyToolBarTabOrder(LTabbedToolBarModel& bar)
{
    // At most one tab moves. The numbers are table positions, so this fits only a bar whose tabs
    // have not been moved yet; a second call would pick a different tab.
    if (IsFftThemeVariantOn())
        bar.MoveTabToThird(8);
    else if (IsRecordThemeVariantOn() || IsThemeVariantOn(7, "P1vj"))
        bar.MoveTabToThird(5);
}

void SelectStartingToolBarTab(LTabbedToolBarModel& bar)
{
    // With the custom tab off the saved choice is ignored and Home opens.
    int index = ShowCustomTabIsOff() ? kHomeTab : ReadSettingInt("TabbedToolBar", "DefaultTab", kHomeTab);
    // A value that names no visible tab ("abc", 0, -3, past the end) opens
    // on Home rather than on the hidden "File" tab.
    if (index <= 0 || index >= bar.TabCount() || bar.tabs[size_t(index)].IsHidden())
        index = kHomeTab;
    bar.SelectTabAndShow(index);
}

void ApplyJoinButtonImage(LTabbedToolBarModel& bar)
{
    if (!IsFeatureVariantOn("LSEg"))
        return;
    // Goes through each tab, so a copy of the button on Favorites changes too. The bar looks
    // pictures up by number when painting, so the new number is enough for the next paint.
    for (LTabbedToolBarTab& tab : bar.tabs)
        for (LTabbedToolBarButton& b : tab.buttons)
            if (b.command == 2120 && b.image != pictures::kToolBarJoin)
                b.image = pictures::kToolBarJoin;
}
