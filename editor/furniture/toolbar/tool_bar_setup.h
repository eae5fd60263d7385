#pragma once

// Filling the main window's tabbed tool bar at window creation: the tabs
// from the built-in table, the share icons, the shortcut texts, and the
// adaptation of buttons to the install theme, the A/B variant flags, the
// system version and the run count; later the tab order, the starting tab
// and the Join image. Settings read: "Settings"/"Runs", "ShowCustomTab",
// "TabbedToolBar"/"DefaultTab"; the theme from the referral data.

#include "toolkit/window/base/keys.h"

#include <cstddef>

class LTabbedToolBarModel;

struct ToolBarSetupInput
{
    // The main window's default shortcut table, walked from its last entry.
    const LKeyToCommandMap* keys = nullptr;
    size_t keyCount = 0;
    // The speech analysis feature (which Navigate button stays).
    bool speechFeature = false;
};

struct ToolBarSetupResult
{
    // The system predates 10.15: the Navigate Speech item (7011) leaves
    // the main menu too.
    bool removeNavigateSpeechMenuItem = false;
};

// The tutorial button's label and tool tip for a theme; false when the
// theme has no tutorial.
bool ToolBarTutorialTexts(int theme, const char** label, const char** toolTip);

// Tabs, share icons, shortcut texts, button rules, the Favorites tab and the
// drop-down commands, in that order.
ToolBarSetupResult BuildTabbedToolBarContents(LTabbedToolBarModel& bar, const ToolBarSetupInput& input);
// "Analysis" to the third place for the fft theme variant; "Record" for the
// record theme variant or the podcast theme with "P1vj".
void ApplyToolBarTabOrder(LTabbedToolBarModel& bar);
// Tab 1 when "Settings"/"ShowCustomTab" is "0", else "TabbedToolBar"/
// "DefaultTab" (default 1); 0 leaves the selection.
void SelectStartingToolBarTab(LTabbedToolBarModel& bar);
// With "LSEg" every Join button shows image 881.
void ApplyJoinButtonImage(LTabbedToolBarModel& bar);
