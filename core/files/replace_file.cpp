#include "core/files/replace_file.h"

#include "core/files/file_io.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>


namespace {

constexpr mode_t kCacheFileMode = 0600;

struct HeldFile
{
    int descriptor = -1;
    bool taken = false;
};
std::mutex gHeldLock;
std::map<std::string, HeldFile> gHeld; // by the temporary's name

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
    // Followed by hand, not by realpath, so a link to a file not made yet
    // still names where the file goes.
    std::string path(target);
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::vector<char> link(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || size_t(n) >= link.size())
            return path;
        std::string next(link.data(), size_t(n));
        if (next[0] != '/') {
            const size_t slash = path.find_last_of('/');
            if (slash != std::string::npos)
                next = path.substr(0, slash + 1) + next;
        }
        path = next;
    }
    return path;
}

std::string MakeSiblingTempFile(const char* target)
{
    int fd = -1;
    std::string temp = MakeSiblingTempFile(target, &fd);
    if (fd >= 0)
        close(fd);
    return temp;
}

std::string MakeSiblingTempFile(const char* target, int* descriptor)
{
    *descriptor = -1;
    // Beside the file the commit will replace, so the rename stays on its
    // volume; the extension is the one the caller named, which is what a
    // writer picks its format by.
    const std::string p = ResolveWriteTarget(target);
    size_t slash = p.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    std::string title = slash == std::string::npos ? p : p.substr(slash + 1);
    const std::string given(target);
    const size_t givenSlash = given.find_last_of('/');
    const std::string givenName = givenSlash == std::string::npos ? given : given.substr(givenSlash + 1);
    size_t dot = givenName.find_last_of('.');
    std::string ext = (dot == std::string::npos || dot == 0) ? std::string() : givenName.substr(dot);
    if (title.size() >= ext.size() && title.compare(title.size() - ext.size(), ext.size(), ext) == 0)
        title.resize(title.size() - ext.size());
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
    *descriptor = fd;
    return temp;
}

namespace {

bool CommitTemporary(int descriptor, const char* temp, const char* target, LFileModeRule rule, bool sync)
{
    // Resolved here so that no caller can replace a link with a plain file;
    // only the target is resolved, never the temporary.
    const std::string resolved = ResolveWriteTarget(target);
    struct stat made = {};
    struct stat named = {};
    bool ok = fstat(descriptor, &made) == 0 && lstat(temp, &named) == 0;
    if (ok && (!S_ISREG(named.st_mode) || named.st_dev != made.st_dev || named.st_ino != made.st_ino)) {
        errno = EEXIST;
        ok = false;
    }
    ok = ok && (!sync || fsync(descriptor) == 0) &&
         fchmod(descriptor, ModeForWriting(resolved.c_str(), rule)) == 0 &&
         rename(temp, resolved.c_str()) == 0;
    if (ok)
        return true;
    const int error = errno;
    unlink(temp);
    errno = error;
    return false;
}

bool CommitNamed(const char* temp, const char* target, LFileModeRule rule, bool sync)
{
    // Opened without following, so a link put at the temporary's name is
    // neither synced, given a mode, nor renamed over the target.
    const int fd = open(temp, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        unlink(temp);
        errno = error;
        return false;
    }
    const bool ok = CommitTemporary(fd, temp, target, rule, sync);
    const int error = errno;
    close(fd);
    errno = error;
    return ok;
}

} // namespace

bool CommitSiblingDescriptor(int descriptor, const char* temp, const char* target, LFileModeRule rule)
{
    return CommitTemporary(descriptor, temp, target, rule, true);
}

bool CommitSiblingFile(const char* temp, const char* target, LFileModeRule rule)
{
    return CommitNamed(temp, target, rule, true);
}

bool CommitShippedCopy(const char* temp, const char* target)
{
    return CommitNamed(temp, target, LFileModeRule::kUserFile, false);
}

int OpenHandedTemporary(const LWriteTarget& target)
{
    const int fd = fcntl(target.descriptor, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // The copy shares the owner's offset: a writer taking over from one that
    // gave up starts on an empty file.
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

LHeldTemporary::LHeldTemporary(const std::string& path, int descriptor) : path_(path)
{
    std::lock_guard<std::mutex> lock(gHeldLock);
    gHeld[path_] = HeldFile{descriptor, false};
}

LHeldTemporary::~LHeldTemporary()
{
    std::lock_guard<std::mutex> lock(gHeldLock);
    gHeld.erase(path_);
}

bool LHeldTemporary::Taken() const
{
    std::lock_guard<std::mutex> lock(gHeldLock);
    auto it = gHeld.find(path_);
    return it != gHeld.end() && it->second.taken;
}

int TakeHeldTemporary(const char* path)
{
    std::lock_guard<std::mutex> lock(gHeldLock);
    auto it = path ? gHeld.find(path) : gHeld.end();
    if (it == gHeld.end()) {
        errno = ENOENT;
        return -1;
    }
    const int fd = OpenHandedTemporary(LWriteTarget(path, it->second.descriptor));
    if (fd >= 0)
        it->second.taken = true;
    return fd;
}

int OpenWriterOutput(const char* path, int flags, mode_t mode)
{
    const int held = TakeHeldTemporary(path);
    if (held >= 0 || errno != ENOENT)
        return held;
    return open(path, flags | O_CLOEXEC, mode);
}

bool WriteFileReplacing(const char* target, const void* data, uint64_t length, LFileModeRule rule)
{
    const std::string temp = MakeSiblingTempFile(target);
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
    return CommitSiblingFile(temp.c_str(), target, rule);
}

bool MoveFileReplacing(const char* from, const char* target)
{
    const std::string resolved = ResolveWriteTarget(target);
    if (chmod(from, ModeForWriting(resolved.c_str())) == 0 && rename(from, resolved.c_str()) == 0)
        return true;
    if (errno != EXDEV || !CopyFileReplacing(from, target))
        return false;
    unlink(from);
    return true;
}
