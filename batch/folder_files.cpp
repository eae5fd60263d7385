/*
 * Walks a folder tree recursively and returns the paths found, with one set of entered folders and
 * one result list shared by all levels.
 */
#include "batch/folder_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <utility>

namespace {

void Walk(const std::string& folder, bool (*skip)(const std::string&),
          std::set<std::pair<dev_t, ino_t>>* entered, std::vector<std::string>* files)
{
    struct stat st;
    // A folder reachable by two paths is listed only under the first one met.
    if (stat(folder.c_str(), &st) != 0 || !entered->insert({st.st_dev, st.st_ino}).second)
        return;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    // The names are copied and the handle closed before descending, so deep trees do not hold one
    // open directory per level.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        names.emplace_back(entry->d_name);
    closedir(dir);
    for (const std::string& name : names) {
        if (name == "." || name == ".." || (skip && skip(name)))
            continue;
        const std::string path = folder + "/" + name;
        struct stat entry;
        // stat follows links, so a linked folder is walked; an entry it cannot read, such as a
        // dangling link, is listed as a file.
        if (stat(path.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode))
            Walk(path, skip, entered, files);
        else
            files->push_back(path);
    }
}

} // namespace

std::vector<std::string> ListFilesBelow(const std::string& folder, bool (*skip)(const std::string& name))
{
    std::set<std::pair<dev_t, ino_t>> entered;
    std::vector<std::string> files;
    Walk(folder, skip, &entered, &files);
    return files;
}
