#pragma once

// What the launcher keeps between openings: the tab it starts on and, when it
// closes, the tab to start on next time and the seconds it was open.

#include <ctime>
#include <string>
#include <vector>

struct SuiteLauncherSession
{
    // The constructor's choice; a caller empties it to start on the stored tab.
    std::string selected = "Audio";
    time_t opened = 0;

    // The index of the tab to select among titles (case-insensitive match);
    // an empty choice reads "Settings"/"SelectedTab" first. The first tab
    // when nothing matches (the stored tab may be gone); -1 without tabs.
    int ChooseTab(const std::vector<std::string>& titles);
    // Stores the current tab and adds the seconds since opened (rounded)
    // to "SuiteUsage"/"os".
    void Close(const char* currentTab, double secondsOpen);
};
