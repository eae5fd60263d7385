#include "audio/meta/tags/tag_set.h"

#include <string>

TagSet::~TagSet()
{
    Clear();
}

bool TagSet::AddPicture(const char* key, const char* sourcePath)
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
    pictures_->Lookup(setKey.c_str(), &path, folder, name);
    map_.Set(key, path.Text());
    return true;
}

const char* TagSet::PictureFolder() const
{
    return pictures_ ? pictures_->Folder() : "";
}

void TagSet::Clear()
{
    // The temporary set deletes its own folder (plain unlink of each entry).
    pictures_.reset();
    map_.Clear();
}
