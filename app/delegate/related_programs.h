#pragma once

// The maker's related programs and optional extras. They are macOS
// applications installed from disk images, which have no Linux form: no
// offer is shown, nothing is counted as available, and an install or launch
// request ends with the failure status, never with a pretended success.

#include <cstdint>

class LTaskContext;

struct RelatedProgramRequest
{
    uint64_t waitFlag = 0;
    const char* name = "";
    const char* arguments = "";
    const char* installedByMarker = "";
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
// 2: the program is not installed.
int LaunchRelatedProgram(LTaskContext* task, const RelatedProgramRequest& request);
// The "-installrelated" job: installs the selected offers; 0.
int InstallSelectedRelatedPrograms(uint32_t selection);
