#pragma once

// The decisions the application delegate takes while the program launches:
// whether this is the first start of the installed version, and whether a
// newer version must or may be offered before the editor opens.

#include <cstdint>

// ---- First run ----------------------------------------------------------

struct FirstRunFacts
{
    int64_t installDate = -1;      // "Settings"/"InstallDate"; -1 when absent
    char currentVersion[260] = {}; // "Settings"/"CurrentVersion"
    int64_t executableTime = 0;    // modification time of the program; 0 when unknown
    bool launchedByInstaller = false;
};

// The facts from the settings, the executable and the process entry.
FirstRunFacts ReadFirstRunFacts();
// False only when all of these hold: an install date is recorded, the
// recorded version is this one, the executable is not newer than the install
// date, and the installer did not start the program.
bool IsFirstRunOfVersion(const FirstRunFacts& facts);

// ---- Version and system check ------------------------------------------

struct VersionCheckInput
{
    int64_t now = 0;       // seconds since 1970
    int64_t buildDate = 0; // local midnight of the program's own date
    uint8_t systemMajor = 0, systemMinor = 0;
};

// The program's own date used by the check: 27 October 2026, local midnight.
int64_t GetVersionCheckBuildDate();
// The release date (local midnight) of a system version; 0 for 16 and later.
int64_t GetSystemReleaseDate(uint8_t major, uint8_t minor);

// Runs the check: may consult the update check (through its runner) and ask
// the user. False means the launch must end: the update check was cancelled,
// the system needs a newer version, or the user went for the new version.
bool RunVersionAndSystemCheck(const VersionCheckInput& input);
