#include "core/files/app_folders.h"

#include "core/text/formatter.h"

#include <stdlib.h>
#include <sys/stat.h>

namespace {

constexpr const char* kProductFolder = "klangor";

// Creates folder and its missing parents.
void MakeFolders(const char* folder, mode_t mode)
{
    char path[260];
    FormatToBuffer(path, sizeof path, "%s", folder);
    for (char* p = path + 1; *p; ++p) {
        if (*p != '/')
            continue;
        *p = '\0';
        mkdir(path, 0700);
        *p = '/';
    }
    mkdir(path, mode);
}

void XdgFolder(char out[260], const char* variable, const char* fallback, mode_t mode)
{
    const char* base = getenv(variable);
    if (base && base[0] == '/') {
        FormatToBuffer(out, 260, "%s/%s", base, kProductFolder);
    } else {
        const char* home = getenv("HOME");
        FormatToBuffer(out, 260, "%s/%s/%s", home && home[0] ? home : "/tmp", fallback, kProductFolder);
    }
    struct stat st;
    if (stat(out, &st) != 0)
        MakeFolders(out, mode);
}

} // namespace

void GetCachesFolder(char out[260])
{
    XdgFolder(out, "XDG_CACHE_HOME", ".cache", 0700);
}

void GetAppSupportFolder(char out[260])
{
    XdgFolder(out, "XDG_DATA_HOME", ".local/share", 0777);
}
