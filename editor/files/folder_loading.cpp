#include "editor/files/folder_loading.h"

#include "audio/io/open/openable_extensions.h"
#include "core/settings/usage_counter.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

LFolderWalk::LFolderWalk(const char* path) : start_(path ? path : ""), started_(!path) {}

void LFolderWalk::Enter(const std::string& path)
{
    Level level;
    level.folder = path;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        const size_t cut = path.find_last_of("/\\");
        level.folder = cut == std::string::npos ? std::string()
                       : cut == 0               ? std::string("/")
                                                : path.substr(0, cut);
        level.pattern = cut == std::string::npos ? path : path.substr(cut + 1);
    }
    const std::string listed = level.folder.empty() ? std::string(".") : level.folder;
    if (stat(listed.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // A link back up the tree would otherwise be walked without end.
        if (!entered_.insert({st.st_dev, st.st_ino}).second)
            return;
    }
    DIR* dir = opendir(listed.c_str());
    if (!dir) {
        // Nothing to list: the folder is done at once.
        IncrementUsageCounter("LdFoldRecv");
        return;
    }
    while (dirent* entry = readdir(dir))
        level.names.emplace_back(entry->d_name);
    closedir(dir);
    // Listed in name order, as the desktop's file manager shows them
    // (readdir's own order is the file system's hash order).
    std::sort(level.names.begin(), level.names.end());
    levels_.push_back(std::move(level));
}

LFolderEntry::Kind LFolderWalk::Classify(const Level& level, const std::string& name, std::string* full) const
{
    full->clear();
    if (name[0] == '.' || name.compare(0, 8, "__MACOSX") == 0)
        return LFolderEntry::Skipped;
    if (!level.pattern.empty() && name != level.pattern)
        return LFolderEntry::Skipped;
    *full = (level.folder.empty()  ? std::string()
             : level.folder == "/" ? level.folder
                                   : level.folder + "/") +
            name;
    struct stat st;
    if (stat(full->c_str(), &st) != 0)
        return LFolderEntry::Skipped;
    if (S_ISDIR(st.st_mode))
        return LFolderEntry::Folder;
    // A FIFO or device named like a sound file would block the opener or
    // read without end: only regular files are opened.
    if (!S_ISREG(st.st_mode))
        return LFolderEntry::Skipped;
    const std::string extension = LowerExtensionOf(*full);
    if (IsProjectFileExtension(extension))
        return LFolderEntry::Project;
    if (IsOpenableAudioExtension(extension))
        return LFolderEntry::Audio;
    return LFolderEntry::Skipped;
}

bool LFolderWalk::Next(LFolderEntry* entry)
{
    if (!started_) {
        started_ = true;
        Enter(start_);
    }
    if (!folderToEnter_.empty()) {
        const std::string folder = std::move(folderToEnter_);
        folderToEnter_.clear();
        Enter(folder);
    }
    while (!levels_.empty()) {
        Level& level = levels_.back();
        if (level.next == level.names.size()) {
            levels_.pop_back();
            IncrementUsageCounter("LdFoldRecv");
            continue;
        }
        const std::string& name = level.names[level.next++];
        entry->kind = Classify(level, name, &entry->path);
        if (entry->kind == LFolderEntry::Folder)
            folderToEnter_ = entry->path;
        return true;
    }
    return false;
}

void LFolderWalk::EndAtLimit()
{
    started_ = true;
    folderToEnter_.clear();
    // Every folder still being listed is counted, as one whose names ran out.
    for (size_t i = 0; i < levels_.size(); ++i)
        IncrementUsageCounter("LdFoldRecv");
    levels_.clear();
}
