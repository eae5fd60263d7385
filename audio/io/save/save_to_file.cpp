#include "audio/io/save/save_to_file.h"

#include "audio/io/save/save_registry.h"
#include "audio/stream/write_source_to_sink.h"
#include "core/files/replace_file.h"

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
    const std::string resolved = ResolveWriteTarget(path);
    const char* target = resolved.c_str();
    // The format is the name's as given: a link to a file of another name
    // is written in the format the user chose. Every writer reaches the
    // temporary through the descriptor it was made with, never its name: a
    // link another user puts at the name must not carry our bytes away.
    int descriptor = -1;
    const std::string hidden = MakeSiblingTempFile(path, &descriptor);
    if (hidden.empty())
        return kSaveCannotCreate;
    const char* temp = hidden.c_str();
    struct Closer
    {
        int fd;
        ~Closer() { close(fd); }
    } closer{descriptor};
    TargetNote note(temp, target);
    bool taken = false;
    bool failed = true;
    uint8_t result = kWriteFailed;
    {
        LHeldTemporary held(hidden, descriptor);
        LSoundSink sink;
        if (options.makeSink)
            options.makeSink(&sink, temp);
        else
            CreateSoundFileSink(&sink, temp, uint32_t(source->GetRate()), source->GetChannels(),
                                options.sourceFormat);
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
        result = WriteSourceToSink(task, &job);
        // The final header (or the encoder's end) is part of the outcome.
        sink->Finish();
        failed = sink->HasFailed();
        sink.Release();
        // A writer that opened the name instead wrote somewhere we cannot vouch for.
        taken = held.Taken();
    }
    if (result == kWriteCancelled) {
        unlink(temp);
        return kSaveCancelled;
    }
    if (result != kWriteDone || failed || !taken) {
        unlink(temp);
        return kSaveWriteFailed;
    }
    if (!CommitSiblingDescriptor(descriptor, temp, target))
        return kSaveWriteFailed;
    bool companionsMoved = true;
    for (const auto& c : note.Take())
        if (!CommitSiblingFile(c.first.c_str(), c.second.c_str()))
            companionsMoved = false;
    return companionsMoved ? kSaveDone : kSaveWriteFailed;
}
