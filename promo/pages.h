#pragma once

// The maker's pages opened at fixed points of the program's life: the
// post-install page once after installation (where a sample of
// installations also schedules the first survey launch) and the
// thanks-for-the-week page once in the second week.

#include <string>

// Opens the post-install page once ("Settings"/"Thanks" is set first).
void ShowPostInstallPage();
// Opens the thanks-for-the-week page once, from day 7 to before day 14 after
// "Settings"/"InstallDate", never for a launch with "-sevendays",
// "-surveysched" or "-downgrade" as its second argument.
void ShowThanksForTheWeek();

// The referrer value of "Software"/"RefData" for a key ("ref", "refdate"):
// after "key=" at the start or after the first "&key=", up to the next "&",
// at most 259 bytes.
std::string FindRefDataValue(const char* refData, const char* key);
