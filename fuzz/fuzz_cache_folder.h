#pragma once
// A private cache folder for the targets that read a cache id's side files,
// made under $TMPDIR on first use and emptied at exit.

#include "audio/storage/cache_ids.h"
#include "core/threads/task_context.h"
#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>

namespace fuzz {

inline void RemoveFolderFiles(const std::string& folder)
{
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' || (e->d_name[1] && e->d_name[1] != '.' && e->d_name[1]))
                unlink((folder + "/" + e->d_name).c_str());
        closedir(d);
    }
}

// The cache folder, set for the process; the path of id's file with ext.
inline std::string CacheFile(uint16_t id, const char* ext)
{
    static std::string folder = [] {
        std::string f = ScratchPath("cache_folder");
        mkdir(f.c_str(), 0700);
        SetCacheFolder(f.c_str());
        atexit([] {
            std::string f = ScratchPath("cache_folder");
            RemoveFolderFiles(f);
            rmdir(f.c_str());
        });
        return f;
    }();
    const std::string path = GetCacheFilePath(id, ext);
    return path;
}

// A person who cancels an import still running after it has asked this many
// times (a few million frames of rendering): a project whose clip lies
// minutes in is a real one, but its render under the sanitizers outlasts the
// engine's time-out. Counted, not timed, so a run repeats.
class CancelAfterAsking : public LNullTaskContext
{
public:
    explicit CancelAfterAsking(int asks = 20) : left_(asks) {}
    bool IsCancelled() override { return --left_ < 0; }

private:
    int left_;
};

} // namespace fuzz
