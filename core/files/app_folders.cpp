#include "core/files/app_folders.h"

#include "core/text/formatter.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kProductFolder = "klangor";
constexpr const char* kRunLockName = "klangor.run";

int gRunLockFd = -1;
char gRunLockPath[260] = {};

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

bool CreateRunLockFile()
{
    RemoveRunLockFile();
    char folder[260];
    GetCachesFolder(folder);
    FormatToBuffer(gRunLockPath, sizeof gRunLockPath, "%s/%s", folder, kRunLockName);
    bool leftBehind = access(gRunLockPath, F_OK) == 0;
    int fd = open(gRunLockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        gRunLockPath[0] = '\0';
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Another instance is running and owns the file.
        close(fd);
        gRunLockPath[0] = '\0';
        return false;
    }
    gRunLockFd = fd;
    return leftBehind;
}

void RemoveRunLockFile()
{
    if (gRunLockFd < 0)
        return;
    unlink(gRunLockPath);
    close(gRunLockFd);
    gRunLockFd = -1;
    gRunLockPath[0] = '\0';
}

int RunLockFileDescriptor()
{
    return gRunLockFd;
}

const char* RunLockFilePath()
{
    return gRunLockPath;
}
