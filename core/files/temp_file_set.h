#pragma once

// A set of named temporary copies in a private folder of the caches folder,
// removed with the set.

#include "core/formats/string_map.h"
#include "core/text/string_long.h"

#include <string>

class LTempFileSet
{
public:
    LTempFileSet() = default;
    // Copies the other set's folder into a new one and maps the copied files.
    LTempFileSet(const LTempFileSet& other);
    LTempFileSet& operator=(const LTempFileSet&) = delete;
    virtual ~LTempFileSet();

    // Copies source into a new unique file of the set's folder (same
    // extension); maps key to it when key is given. False when the copy failed.
    bool AddFileCopy(const char* key, const char* sourcePath);
    // Maps "folder/name" to path.
    void Add(const char* name, const char* path, const char* folder);
    // Splits key at its first '/' into folder and name; out receives the mapped
    // path or is emptied. A key without '/' empties all three.
    void Lookup(const char* key, LStringLongTemplate<char>* out, char folderOut[260],
                char nameOut[260]) const;

    const char* Folder() const { return folder_.c_str(); }

private:
    bool EnsureFolder();

    LStringMap map_;
    std::string folder_;
};
