#include "toolkit/paint/host/launch_application.h"

#include "core/files/process.h"
#include "core/text/paths.h"

#include <cstring>

namespace {

std::string& RecordedPath()
{
    static std::string path;
    return path;
}

} // namespace

void SetApplicationPathForLaunch(const std::string& path)
{
    RecordedPath() = path;
}

const std::string& ApplicationPathForLaunch()
{
    return RecordedPath();
}

bool LaunchApplicationPath()
{
    const std::string& path = RecordedPath();
    if (path.empty())
        return false;
    char extension[260];
    GetFileExtension(extension, path.c_str());
    // A bundle's executable would be whatever a folder listing gives first;
    // starting an arbitrary file is worse than starting nothing.
    if (std::strcmp(extension, ".app") == 0)
        return false;
    return LaunchProgram(path.c_str());
}
