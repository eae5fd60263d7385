#pragma once

// Opening a whole folder: every project and audio file in it and in its
// sub-folders, in name order, until the open-file limit is reached.

#include <sys/types.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

// A name the walk met, with what opening the folder does with it.
struct LFolderEntry
{
    enum Kind
    {
        Skipped, // a hidden or "__MACOSX" name, another file's name, no regular file, no sound
        Folder,  // entered at the next step
        Project,
        Audio,
    };
    Kind kind = Skipped;
    std::string path;
};

// The walk, one name at a time, so the caller checks the open-file limit
// before each name (those skipped too) and opens what it is handed:
//   while (walk.Next(&entry)) { limit reached: walk.EndAtLimit(), stop;
//                               open a Project or Audio entry }
// The path is a folder, or a file: then only that file of its folder is
// taken. Names starting with '.' or "__MACOSX" are skipped; a folder met
// again (the same device and inode, e.g. through a symbolic link) is not
// entered again. Each folder walked counts "LdFoldRecv" once its names are
// done, also when the limit ended it.
class LFolderWalk
{
public:
    // A null path walks nothing.
    explicit LFolderWalk(const char* path);

    // The next name; false once the walk is over.
    bool Next(LFolderEntry* entry);
    // The open-file limit ends the walk at every level.
    void EndAtLimit();

private:
    struct Level
    {
        std::string folder, pattern;
        std::vector<std::string> names;
        size_t next = 0;
    };
    void Enter(const std::string& path);
    LFolderEntry::Kind Classify(const Level& level, const std::string& name, std::string* full) const;

    std::string start_;
    bool started_ = false;
    std::string folderToEnter_;
    std::vector<Level> levels_;
    std::set<std::pair<dev_t, ino_t>> entered_;
};
