#pragma once

// The maker's related programs and optional extras. They are macOS
// applications installed from disk images, which have no Linux form: no
// offer is shown, nothing is counted as available, and an install request
// ends with the failure status, never with a pretended success. A launch
// starts a program only when it has a desktop entry (nothing here installs
// one).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class LTaskContext;
namespace platform {
class View;
}

struct RelatedProgramRequest
{
    uint64_t waitFlag = 0;
    const char* name = "";
    const char* arguments = "";
    const char* installedByMarker = "";
    // Handed to the program each as one argument as they stand: a path with
    // spaces or quotes stays one argument, no shell reads it.
    std::vector<std::string> argumentVector;
};

// The real user id is 0, or USER is "root".
bool IsRootUser();
// Root, or a member of the group "admin" (Debian's "sudo" as well).
bool IsAdminUser();
// The application name of a short name in the program table; else the name.
const char* GetRelatedProgramAppName(const char* shortName);
// Offers whose program is not installed, at most 4: none on Linux.
int CountAvailableExtras();
// 2: the program could not be installed (no disk-image installs here).
int DownloadAndInstallRelatedProgram(LTaskContext* task, const RelatedProgramRequest& request);
// Starts the program of the name's desktop entry (FindApplicationPath) with
// its Exec words and then the argument vector, waiting for its exit when
// asked: 0 started (or ran), 1 cancelled, 2 not installed or not started.
int LaunchRelatedProgram(LTaskContext* task, const RelatedProgramRequest& request);
// The "-installrelated" job: installs the selected offers; 0.
int InstallSelectedRelatedPrograms(uint32_t selection);

// Whether the application of a program key (or an application name) is
// installed: "<name>.desktop" in the user's applications folder counts when
// it has a Name and an Exec line; in a system data folder existing is enough.
bool FindApplicationByName(const char* name);
// The desktop entry FindApplicationByName found; empty when none.
std::string FindApplicationPath(const char* name);
// Starts the entry's program (argument vector, no shell) under the progress
// window "Running External Application"; true when it started.
bool RunExternalApplication(platform::View* ownerView, const char* entryPath);

// One launch from the related-programs launcher.
struct RelatedLaunchRequest
{
    platform::View* ownerView = nullptr;
    const char* key = "";      // the program's key
    const char* category = ""; // the launcher's selected tab
    const char* task = "";     // the task text; empty for a whole program
    // False once the launcher is gone; ends the wait after an install.
    std::function<bool()> ownerAlive;
};
// Counts the launch ("SuiteUsage" "ar" or "ai" and its link sub-section),
// then starts the installed program or installs it first.
void LaunchRelatedProgram(const RelatedLaunchRequest& request);
// The sub-section below "SuiteUsage" and "Links" the launch was counted in.
void CountRelatedLaunch(const char* key, const char* category, const char* task, char section[260]);
