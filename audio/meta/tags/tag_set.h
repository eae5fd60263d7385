#pragma once

// The tags of one document (texts, pictures, markers) as a string map. Pictures
// are copied into a private folder made inside the program's caches folder;
// the set removes that folder and its files when it goes, and only that folder:
// links planted inside it are removed as links, never followed.

#include "core/files/temp_file_set.h"
#include "core/formats/string_map.h"

#include <memory>

class TagSet
{
public:
    TagSet() = default;
    TagSet(const TagSet&) = delete;
    TagSet& operator=(const TagSet&) = delete;
    ~TagSet();

    void Set(const char* key, const char* value) { map_.Set(key, value); }
    // The value's text, or null.
    const char* Get(const char* key) const { return map_.Get(key); }
    bool Empty() const { return map_.Empty(); }
    const LStringMap& Map() const { return map_; }

    // Copies the picture file into the set's folder and stores the copy's path
    // under key. False when the folder or the copy could not be made.
    bool AddPicture(const char* key, const char* sourcePath);
    // The picture folder, empty until the first picture.
    const char* PictureFolder() const;

    // Removes the picture folder and every value.
    void Clear();

private:
    LStringMap map_;
    std::unique_ptr<LTempFileSet> pictures_;
};
