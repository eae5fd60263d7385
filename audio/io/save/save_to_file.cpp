#include "audio/io/save/save_to_file.h"

#include "audio/io/save/save_registry.h"
#include "audio/stream/write_source_to_sink.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process umask, read without changing it (other threads may create files).
mode_t CurrentUmask()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    mode_t mask = 022;
    if (!f)
        return mask;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        unsigned value;
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
            mask = mode_t(value);
            break;
        }
    }
    std::fclose(f);
    return mask;
}

bool SyncFile(const char* path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

struct SaveInProgress
{
    std::string target;
    std::vector<std::pair<std::string, std::string>> companions; // hidden file, target
};
std::mutex gTargetsLock;
std::map<std::string, SaveInProgress> gSaves; // by hidden sibling

struct TargetNote
{
    std::string temp;
    TargetNote(const char* t, const char* target) : temp(t)
    {
        std::lock_guard<std::mutex> lock(gTargetsLock);
        gSaves[temp].target = target;
    }
    ~TargetNote()
    {
        // Whatever was not moved into place is not kept.
        for (const auto& c : Take())
            unlink(c.first.c_str());
    }
    std::vector<std::pair<std::string, std::string>> Take()
    {
        std::lock_guard<std::mutex> lock(gTargetsLock);
        auto it = gSaves.find(temp);
        if (it == gSaves.end())
            return {};
        auto companions = std::move(it->second.companions);
        gSaves.erase(it);
        return companions;
    }
};

} // namespace

std::string GetSaveTargetOf(const char* path)
{
    std::lock_guard<std::mutex> lock(gTargetsLock);
    auto it = gSaves.find(path);
    return it == gSaves.end() ? std::string(path) : it->second.target;
}

bool AddSaveCompanion(const char* path, const char* companionTemp, const char* companionTarget)
{
    std::lock_guard<std::mutex> lock(gTargetsLock);
    auto it = gSaves.find(path);
    if (it == gSaves.end())
        return false;
    it->second.companions.emplace_back(companionTemp, companionTarget);
    return true;
}

bool MakeSiblingTempFile(const char* path, char out[4096])
{
    std::string p(path);
    size_t slash = p.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    std::string ext = (dot == std::string::npos || dot == 0) ? std::string() : name.substr(dot);
    std::string title = name.substr(0, name.size() - ext.size());
    std::string temp = folder + "." + title + ".XXXXXX" + ext;
    if (temp.size() >= 4096 || name.size() > NAME_MAX - 8)
        return false;
    std::memcpy(out, temp.c_str(), temp.size() + 1);
    int fd = mkostemps(out, int(ext.size()), O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

LSaveResult SaveSourceToFile(LTaskContext* task, LSoundSourceBase* source, const char* path,
                             const char* title)
{
    LSaveOptions options;
    options.title = title;
    return SaveSourceToFile(task, source, path, options);
}

LSaveResult SaveSourceToFile(LTaskContext* task, LSoundSourceBase* source, const char* path,
                             const LSaveOptions& options)
{
    // Saving through a link replaces what it points at, not the link.
    char resolved[PATH_MAX];
    struct stat st;
    const char* target = path;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && realpath(path, resolved))
        target = resolved;
    bool existed = stat(target, &st) == 0;
    mode_t mode = existed ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());

    char temp[4096];
    if (!MakeSiblingTempFile(target, temp))
        return kSaveCannotCreate;
    TargetNote note(temp, target);
    LSoundSink sink;
    if (options.makeSink)
        options.makeSink(&sink, temp);
    else
        CreateSoundFileSink(&sink, temp, uint32_t(source->GetRate()), source->GetChannels());
    if (!sink.Get() || sink->HasFailed()) {
        sink.Release();
        unlink(temp);
        return kSaveCannotCreate;
    }
    SoundWriteJob job;
    job.title = options.title;
    job.limit = options.limit;
    job.source = source;
    job.sink = sink.Get();
    uint8_t result = WriteSourceToSink(task, &job);
    // The final header (or the encoder's end) is part of the outcome.
    sink->Finish();
    bool failed = sink->HasFailed();
    sink.Release();
    if (result == kWriteCancelled) {
        unlink(temp);
        return kSaveCancelled;
    }
    if (result != kWriteDone || failed || !SyncFile(temp) || chmod(temp, mode) != 0 ||
        rename(temp, target) != 0) {
        unlink(temp);
        return kSaveWriteFailed;
    }
    bool companionsMoved = true;
    for (const auto& c : note.Take())
        if (rename(c.first.c_str(), c.second.c_str()) != 0) {
            unlink(c.first.c_str());
            companionsMoved = false;
        }
    return companionsMoved ? kSaveDone : kSaveWriteFailed;
}
