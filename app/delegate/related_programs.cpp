#include "app/delegate/related_programs.h"

#include "core/threads/task_context.h"

#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <unistd.h>
#include <vector>

namespace {

struct ProgramRow
{
    const char* shortName;
    const char* applicationName;
};

// The maker's other programs by their short names.
const ProgramRow kPrograms[] = {
    {"burner", "Klangor Disc Burner"},
    {"mixer", "Voltrack"},
    {"converter", "Klangor Converter"},
};

} // namespace

bool IsRootUser()
{
    const char* user = getenv("USER");
    return getuid() == 0 || (user && strcmp(user, "root") == 0);
}

bool IsAdminUser()
{
    if (IsRootUser())
        return true;
    long most = sysconf(_SC_NGROUPS_MAX);
    std::vector<gid_t> groups(size_t(most > 0 ? most : 64) + 1);
    int count = getgroups(int(groups.size()), groups.data());
    for (int i = 0; i < count; ++i) {
        const group* g = getgrgid(groups[size_t(i)]);
        if (g && (strcmp(g->gr_name, "admin") == 0 || strcmp(g->gr_name, "sudo") == 0))
            return true;
    }
    return false;
}

const char* GetRelatedProgramAppName(const char* shortName)
{
    for (const ProgramRow& row : kPrograms)
        if (strcmp(row.shortName, shortName) == 0)
            return row.applicationName;
    return shortName;
}

int CountAvailableExtras()
{
    return 0;
}

int DownloadAndInstallRelatedProgram(LTaskContext* task, const RelatedProgramRequest& request)
{
    if (task) {
        task->SetStatusText("Download install-on-demand", 0);
        task->SetStatusText(request.name, 1);
    }
    return 2;
}

int LaunchRelatedProgram(LTaskContext*, const RelatedProgramRequest&)
{
    return 2;
}

int InstallSelectedRelatedPrograms(uint32_t)
{
    // No offer row exists, so no selection bit names a program.
    return 0;
}
