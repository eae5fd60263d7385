#pragma once

// The interactive guides, the Quick Start Wizard menu, the video tutorials
// and the suggestion page.

#include <cstdint>
#include <vector>

// The guide an id opens: 12101 and every tenth id 12110-12270 open
// themselves, the side bar's second entries 12113, 12123, 12175 and 12232
// their twins; 0 for any other id.
int32_t GuideForCommand(int32_t command);

// What chooses the menu's featured row.
struct GuideMenuConditions
{
    int32_t theme = 0;
    bool karaokeVariant = false; // theme 22 and "Vmgc"
    bool speedVariant = false;   // theme 24 and "Nypk"
    bool eqVariant = false;      // theme 1 and "KHGb"
    bool joinVariant = false;    // theme 9 and "K8vb"
    bool podcastVariant = false; // theme 7 and "Bntg"
};

// The process's theme and cached theme-variant flags.
GuideMenuConditions ProcessGuideMenuConditions();

struct GuideMenuRow
{
    int32_t command;
    const char* text;
};

// The featured row (when a rule holds) then the list without it.
std::vector<GuideMenuRow> QuickStartWizardRows(const GuideMenuConditions& conditions);

struct TutorialCommand
{
    const char* value;   // under "VideoTutorials"
    const char* section; // of the tutorial page; empty: the page itself
    const char* usageKey;
};

// The tutorial of an id 13000-13022; null for ids without one.
const TutorialCommand* FindTutorialCommand(int32_t command);
