/*
 * Keeps a map from keys to paths, along with a private folder that is created when the first file
 * copy needs it. Copies get unique names in that folder, while Add only records a path that lies
 * anywhere. Destruction touches the private folder alone, so files mapped from elsewhere stay.
 */
#include "core/files/temp_file_set.h"

#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/files/folders.h"
#include "core/text/paths.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kTemplate = "0XXXXXX";

} // namespace

bool LTempFileSet::EnsureFolder()
{
    if (!folder_.empty())
        return true;
    std::string caches;
    GetCachesFolder(caches);
    std::string path = caches + "/" + kTemplate;
    // mkdtemp makes it 0700: the copies may be private documents.
    if (!mkdtemp(path.data()))
        return false;
    // Set only once mkdtemp has filled in the name and made the folder, so after a failure the
    // next call tries again.
    folder_ = path;
    return true;
}

bool LTempFileSet::AddFileCopy(const char* key, const char* sourcePath)
{
    if (!EnsureFolder())
        return false;
    char extension[260];
    GetFileExtension(extension, sourcePath);
    std::string path = folder_ + "/" + kTemplate + extension;
    // The suffix length tells mkstemps where the X's end. It creates the file as well, which
    // reserves the name until the copy replaces it.
    int fd = mkstemps(path.data(), int(strlen(extension)));
    if (fd < 0)
        return false;
    close(fd);
    if (!CopyFileReplacing(sourcePath, path.c_str())) {
        unlink(path.c_str());
        return false;
    }
    if (key)
        map_.Set(key, path.c_str());
    return true;
}

void LTempFileSet::Add(const char* name, const char* path, const char* folder)
{
    std::string key = std::string(folder ? folder : "") + "/" + (name ? name : "");
    map_.Set(key.c_str(), path);
}

void LTempFileSet::Lookup(const char* key, LStringLongTemplate<char>* out, char folderOut[260],
                          char nameOut[260]) const
{
    out->Clear();
    folderOut[0] = nameOut[0] = 0;
    const char* slash = key ? strchr(key, '/') : nullptr;
    if (!slash)
        return;
    // "docs/a/b.txt" gives folder "docs" and name "a/b.txt". Both are cut to 259 bytes, but the
    // map is asked for the full key.
    snprintf(folderOut, 260, "%.*s", int(slash - key), key);
    snprintf(nameOut, 260, "%s", slash + 1);
    if (const char* path = map_.Get(key))
        out->Assign(path);
}

LTempFileSet::LTempFileSet(const LTempFileSet& other)
{
    if (other.folder_.empty()) {
        map_.CopyFrom(other.map_);
        return;
    }
    if (EnsureFolder())
        CopyDirectoryTree(other.folder_.c_str(), folder_.c_str());
    const size_t otherLength = other.folder_.size();
    for (LStringMapNode* n = other.map_.First(); n; n = LStringMap::Next(n)) {
        std::string path = n->value ? *n->value : "";
        // With folders "/c/0abc" (other) and "/c/0xyz" (ours), "/c/0abc/f.txt" becomes
        // "/c/0xyz/f.txt". The '/' test keeps a path such as "/c/0abcd/f.txt" from matching.
        if (!folder_.empty() && path.compare(0, otherLength, other.folder_) == 0 &&
            path.size() > otherLength && path[otherLength] == '/')
            path = folder_ + path.substr(otherLength);
        map_.Set(n->key.c_str(), path.c_str());
    }
}

LTempFileSet::~LTempFileSet()
{
    if (!folder_.empty())
        RemoveDirectoryFiles(folder_.c_str());
}
