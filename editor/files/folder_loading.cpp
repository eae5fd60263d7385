#include "editor/files/folder_loading.h"

#include "audio/io/open/openable_extensions.h"
#include "core/settings/usage_counter.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

using FolderKey = std::pair<dev_t, ino_t>;

class FolderWalk
{
public:
    explicit FolderWalk(LFolderLoadHost& host) : host_(host) {}

    // False when the open-file limit ended the walk.
    bool Walk(const std::string& path)
    {
        std::string folder = path, pattern;
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            const size_t cut = path.find_last_of("/\\");
            folder = cut == std::string::npos ? std::string()
                     : cut == 0               ? std::string("/")
                                              : path.substr(0, cut);
            pattern = cut == std::string::npos ? path : path.substr(cut + 1);
        }
        const std::string listed = folder.empty() ? std::string(".") : folder;
        if (stat(listed.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            // A link back up the tree would otherwise be walked without end.
            if (!entered_.insert({st.st_dev, st.st_ino}).second)
                return true;
        }
        const bool whole = Entries(listed, folder, pattern);
        IncrementUsageCounter("LdFoldRecv");
        return whole;
    }

private:
    bool Entries(const std::string& listed, const std::string& folder, const std::string& pattern)
    {
        struct stat st;
        DIR* dir = opendir(listed.c_str());
        if (!dir)
            return true;
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir))
            names.emplace_back(entry->d_name);
        closedir(dir);
        // Listed in name order, as the desktop's file manager shows them
        // (readdir's own order is the file system's hash order).
        std::sort(names.begin(), names.end());

        for (const std::string& name : names) {
            if (!host_.CheckOpenFileLimit())
                return false;
            if (name[0] == '.' || name.compare(0, 8, "__MACOSX") == 0)
                continue;
            if (!pattern.empty() && name != pattern)
                continue;
            const std::string full = (folder.empty()  ? std::string()
                                      : folder == "/" ? folder
                                                      : folder + "/") +
                                     name;
            if (stat(full.c_str(), &st) != 0)
                continue;
            if (S_ISDIR(st.st_mode)) {
                if (!Walk(full))
                    return false;
                continue;
            }
            // A FIFO or device named like a sound file would block the
            // opener or read without end: only regular files are opened.
            if (!S_ISREG(st.st_mode))
                continue;
            const std::string extension = LowerExtensionOf(full);
            if (IsProjectFileExtension(extension))
                host_.LoadProject(full);
            else if (IsOpenableAudioExtension(extension))
                host_.OpenFile(full);
        }
        return true;
    }

    LFolderLoadHost& host_;
    std::set<FolderKey> entered_;
};

} // namespace

void LoadFolderOfFiles(LFolderLoadHost& host, const char* path)
{
    if (!path)
        return;
    FolderWalk(host).Walk(path);
}
