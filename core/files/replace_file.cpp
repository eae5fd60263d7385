#include "core/files/replace_file.h"

#include "core/files/file_io.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>


namespace {

constexpr mode_t kCacheFileMode = 0600;

bool SyncPath(const char* path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

} // namespace

mode_t CurrentUmask()
{
    FILE* f = fopen("/proc/self/status", "re");
    mode_t mask = 022;
    if (!f)
        return mask;
    char line[256];
    while (fgets(line, sizeof line, f)) {
        unsigned value;
        if (sscanf(line, "Umask: %o", &value) == 1) {
            mask = mode_t(value);
            break;
        }
    }
    fclose(f);
    return mask;
}

mode_t ModeForWriting(const char* target, LFileModeRule rule)
{
    if (rule == LFileModeRule::kCacheFile)
        return kCacheFileMode;
    struct stat st;
    if (stat(target, &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    return 0666 & ~CurrentUmask();
}

std::string ResolveWriteTarget(const char* target)
{
    struct stat st;
    if (lstat(target, &st) != 0 || !S_ISLNK(st.st_mode))
        return target;
    char* resolved = realpath(target, nullptr);
    if (!resolved)
        return target;
    std::string out(resolved);
    free(resolved);
    return out;
}

std::string MakeSiblingTempFile(const char* target)
{
    std::string p(target);
    size_t slash = p.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    std::string ext = (dot == std::string::npos || dot == 0) ? std::string() : name.substr(dot);
    std::string title = name.substr(0, name.size() - ext.size());
    // The sibling adds 8 bytes to the name: a long title is cut in the
    // sibling's name only, so any name the folder takes can be written.
    constexpr size_t kAdded = 8;
    if (ext.size() > NAME_MAX / 2)
        ext.clear();
    if (title.size() + ext.size() + kAdded > NAME_MAX)
        title.resize(NAME_MAX - kAdded - ext.size());
    std::string temp = folder + "." + title + ".XXXXXX" + ext;
    int fd = mkostemps(temp.data(), int(ext.size()), O_CLOEXEC);
    if (fd < 0)
        return {};
    close(fd);
    return temp;
}

bool CommitSiblingFile(const char* temp, const char* target, LFileModeRule rule)
{
    if (SyncPath(temp) && chmod(temp, ModeForWriting(target, rule)) == 0 && rename(temp, target) == 0)
        return true;
    unlink(temp);
    return false;
}

bool WriteFileReplacing(const char* target, const void* data, uint64_t length, LFileModeRule rule)
{
    const std::string resolved = ResolveWriteTarget(target);
    const std::string temp = MakeSiblingTempFile(resolved.c_str());
    if (temp.empty())
        return false;
    int fd = open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    bool ok = fd >= 0 && WriteFully(fd, data, length);
    if (fd >= 0)
        ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    return CommitSiblingFile(temp.c_str(), resolved.c_str(), rule);
}
