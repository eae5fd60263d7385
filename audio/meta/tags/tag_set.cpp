/*
 * Stores the first value of a key in map_ and later ones in more_, so single-value readers need
 * only the map. Picture files belong to a temporary file set created at the first AddFileCopy, and
 * the map holds their paths as ordinary values. CopyFrom therefore duplicates the files as well
 * and rewrites paths in the map to the new folder. Clear drops files and values together.
 */
#include "audio/meta/tags/tag_set.h"

#include <cstring>
#include <string>

TagSet::~TagSet()
{
    Clear();
}

void TagSet::SetGroupValue(const char* name, const char* value, const char* group)
{
    // A null group or name counts as empty, but the slash is still written: group "ID3" and name
    // "x" give "ID3/x".
    const std::string key = std::string(group ? group : "") + "/" + (name ? name : "");
    map_.Set(key.c_str(), value);
}

const char* TagSet::GetGroupValue(const char* group, const char* name) const
{
    const std::string key = std::string(group ? group : "") + "/" + (name ? name : "");
    return map_.Get(key.c_str());
}

bool TagSet::SplitGroupKey(const char* key, std::string* group, std::string* name)
{
    group->clear();
    name->clear();
    // Only the first slash divides the key: "ID3/a/b" gives the group "ID3" and the name "a/b".
    const char* slash = key ? strchr(key, '/') : nullptr;
    if (!slash)
        return false;
    group->assign(key, size_t(slash - key));
    name->assign(slash + 1);
    return true;
}

void TagSet::Add(const char* key, const char* value)
{
    if (!key || !value)
        return;
    // A key held with a null value counts as absent, so the added value takes the first place.
    // Adding "A" and then "B" to a new key leaves "A" in map_ and "B" in more_.
    if (!map_.Get(key))
        map_.Set(key, value);
    else
        more_[key].push_back(value);
}

std::vector<std::string> TagSet::Values(const char* key) const
{
    std::vector<std::string> out;
    const char* first = map_.Get(key);
    if (!first)
        return out;
    out.push_back(first);
    const auto it = more_.find(key);
    if (it != more_.end())
        out.insert(out.end(), it->second.begin(), it->second.end());
    return out;
}

std::string TagSet::Joined(const char* key, const char* sep) const
{
    const std::vector<std::string> values = Values(key);
    std::string out;
    // The separator goes before every value but the first, so a single value comes back unchanged.
    for (size_t i = 0; i < values.size(); ++i)
        out += (i ? sep : "") + values[i];
    return out;
}

bool TagSet::AddFileCopy(const char* key, const char* sourcePath)
{
    if (!key || !*key)
        return false;
    if (!pictures_)
        pictures_ = std::make_unique<LTempFileSet>();
    std::string setKey = std::string("pictures/") + key;
    if (!pictures_->AddFileCopy(setKey.c_str(), sourcePath))
        return false;
    LStringLongTemplate<char> path;
    char folder[260], name[260];
    // The file set chooses the copy's name, so the path has to be looked up before it can be
    // stored under the key.
    pictures_->Lookup(setKey.c_str(), &path, folder, name);
    map_.Set(key, path.Text());
    return true;
}

const char* TagSet::PictureFolder() const
{
    return pictures_ ? pictures_->Folder() : "";
}

void TagSet::CopyFrom(const TagSet& source)
{
    // Copying a set onto itself must stop here, since Clear would empty the source as well.
    if (&source == this)
        return;
    Clear();
    map_.CopyFrom(source.map_);
    more_ = source.more_;
    const std::string oldFolder = source.PictureFolder();
    if (oldFolder.empty())
        return;
    // A non-empty folder name implies that source.pictures_ exists, so it can be dereferenced.
    pictures_ = std::make_unique<LTempFileSet>(*source.pictures_);
    const std::string newFolder = PictureFolder();
    if (newFolder.empty() || newFolder == oldFolder)
        return;
    // The trailing slash keeps a longer folder name from matching: "/c/12/" is not found in
    // "/c/123/a.jpg".
    const std::string prefix = oldFolder + "/";
    for (LStringMapNode* n = map_.First(); n; n = LStringMap::Next(n)) {
        if (!n->value)
            continue;
        std::string& v = *n->value;
        // The search resumes behind the inserted folder and its slash, so replaced text is not
        // matched again and the loop ends even if the new name contains the old one.
        for (size_t at = v.find(prefix); at != std::string::npos; at = v.find(prefix, at + newFolder.size() + 1))
            v.replace(at, oldFolder.size(), newFolder);
    }
}

void TagSet::Clear()
{
    // The temporary set deletes its own folder (plain unlink of each entry).
    pictures_.reset();
    map_.Clear();
    more_.clear();
}
