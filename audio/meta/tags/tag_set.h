#pragma once

// The tags of one document (texts, pictures, markers) as a string map kept in
// byte order of the keys, which is the order writers emit them in. A key held
// with a null value counts as absent. Pictures are copied into a private
// folder made inside the program's caches folder; the set removes that folder
// and its files when it goes, and only that folder: links planted inside it
// are removed as links, never followed.

#include "core/files/temp_file_set.h"
#include "core/formats/string_map.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TagSet
{
public:
    TagSet() = default;
    TagSet(const TagSet&) = delete;
    TagSet& operator=(const TagSet&) = delete;
    virtual ~TagSet();

    // Replaces every value of the key by this one.
    void Set(const char* key, const char* value)
    {
        map_.Set(key, value);
        if (!more_.empty())
            more_.erase(key);
    }
    // The (first) value's text, or null (absent or held without a value).
    const char* Get(const char* key) const { return map_.Get(key); }
    // False when the key was absent.
    bool Remove(const char* key)
    {
        if (!more_.empty())
            more_.erase(key);
        return map_.Remove(key);
    }
    // A further value of a key a file holds more than once (a Vorbis comment
    // list may name ARTIST twice); the first value of a key is Set's.
    void Add(const char* key, const char* value);
    // Every value of the key in order, the first one Get's; empty when absent.
    std::vector<std::string> Values(const char* key) const;
    // The values joined by sep (a format with one text per key).
    std::string Joined(const char* key, const char* sep) const;
    bool Empty() const { return map_.Empty(); }
    const LStringMap& Map() const { return map_; }

    // Group-qualified keys are "group/name".
    void SetGroupValue(const char* name, const char* value, const char* group);
    // The value of "group/name", or null.
    const char* GetGroupValue(const char* group, const char* name) const;
    // Splits a key at its first '/'; false (both emptied) for a key without one.
    static bool SplitGroupKey(const char* key, std::string* group, std::string* name);

    // Copies the file into the set's folder (made on demand) under a unique
    // name with the source's extension and stores the copy's path under key.
    // False when the folder or the copy could not be made.
    bool AddFileCopy(const char* key, const char* sourcePath);
    // The picture folder, empty until the first picture.
    const char* PictureFolder() const;

    // Replaces this set's values by the source's. When the source has a
    // picture folder, this set gets a folder of its own holding copies of its
    // files, and every value naming the source folder names the copy instead,
    // so the copy outlives its source.
    void CopyFrom(const TagSet& source);

    // Removes the picture folder and every value.
    void Clear();

private:
    LStringMap map_;
    std::map<std::string, std::vector<std::string>> more_; // the values after the first
    std::unique_ptr<LTempFileSet> pictures_;
};
