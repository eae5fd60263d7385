/*
 * Keeps two numbered lists inside a TagSet's plain string keys: pictures counted from 0 and
 * comments counted from 1. The stored count decides which entries exist, so an appended entry
 * takes its number from the count. Picture files are copied into the set first, and the texts are
 * written only after the copy succeeds. AddPictureData puts raw bytes in a temporary file so that
 * they take the same path through AddPicture.
 */
#include "audio/meta/tags/picture_tags.h"

#include "audio/meta/tags/tag_set.h"
#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/text/formatter.h"
#include "core/text/number_text.h"

#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

std::string PictureKey(const char* field, uint32_t index)
{
    char key[64];
    FormatToBuffer(key, sizeof key, "image_%s%u", field, index);
    return key;
}

// A null description is stored as an empty text, so the key gets a value either way. Type 20 is
// kept, while 21 becomes 0.
void SetDescriptionAndType(TagSet* tags, uint32_t index, const char* description, uint8_t type)
{
    tags->Set(PictureKey("desc", index).c_str(), description ? description : "");
    char text[16];
    FormatToBuffer(text, sizeof text, "%d", type < 21 ? int(type) : 0);
    tags->Set(PictureKey("type", index).c_str(), text);
}

bool FileExists(const char* path)
{
    struct stat st;
    return path && *path && stat(path, &st) == 0;
}

// Absent and empty texts count as 0 here and do not reach the parser.
int64_t Number(const char* text)
{
    return text && *text ? ParseInt64(text) : 0;
}

} // namespace

int32_t GetImageCount(const TagSet& tags)
{
    const int64_t n = Number(tags.Get("image_count"));
    // The stored text may hold any number, so it is clamped: "-3" gives 0 and "3000000000" gives
    // INT32_MAX.
    return n < 0 ? 0 : n > INT32_MAX ? INT32_MAX : int32_t(n);
}

void SetImageCount(TagSet* tags, int32_t count)
{
    char text[16];
    FormatToBuffer(text, sizeof text, "%d", count);
    tags->Set("image_count", text);
}

bool AddPicture(TagSet* tags, const char* sourcePath, const char* description, uint8_t type)
{
    const int32_t n = GetImageCount(*tags);
    // Indexes start at 0, so the count is also the next index: with two pictures the new one
    // becomes "image_data2".
    const std::string dataKey = PictureKey("data", uint32_t(n));
    if (!tags->AddFileCopy(dataKey.c_str(), sourcePath))
        return false;
    tags->Set("IMAGE", tags->Get(dataKey.c_str()));
    SetDescriptionAndType(tags, uint32_t(n), description, type);
    SetImageCount(tags, n + 1);
    return true;
}

bool GetPicture(const TagSet& tags, uint32_t index, std::string* path, std::string* description,
                uint8_t* type)
{
    // The outputs get their defaults before any check, so a false return leaves empty texts and
    // type 3.
    path->clear();
    description->clear();
    *type = 3;
    if (int64_t(index) >= GetImageCount(tags))
        return false;
    const char* data = tags.Get(PictureKey("data", index).c_str());
    if (!FileExists(data))
        return false;
    *path = data;
    const char* desc = tags.Get(PictureKey("desc", index).c_str());
    *description = std::string(desc ? desc : "").substr(0, 64);
    // Only the low byte of the number counts: 259 reads as 3, while 277 leaves 21 and so becomes
    // 0.
    const uint64_t t = uint64_t(Number(tags.Get(PictureKey("type", index).c_str())));
    *type = (t & 0xFF) < 21 ? uint8_t(t & 0xFF) : 0;
    return true;
}

void ReplacePicture(TagSet* tags, uint32_t index, const char* sourcePath, const char* description,
                    uint8_t type)
{
    if (int64_t(index) >= GetImageCount(*tags))
        return;
    const std::string dataKey = PictureKey("data", index);
    const char* old = tags->Get(dataKey.c_str());
    // The old path is copied and compared with "IMAGE" before AddFileCopy, which stores the new
    // path under the same key. Afterwards the old value could no longer be read from the set.
    const std::string oldPath = FileExists(old) ? old : "";
    const char* image = tags->Get("IMAGE");
    const bool wasImage = strcasecmp(oldPath.c_str(), image ? image : "") == 0;
    if (!tags->AddFileCopy(dataKey.c_str(), sourcePath))
        return;
    if (wasImage)
        tags->Set("IMAGE", tags->Get(dataKey.c_str()));
    SetDescriptionAndType(tags, index, description, type);
}

int32_t GetCommentCount(const TagSet& tags)
{
    const int64_t n = Number(tags.GetGroupValue("ID3", "comment_count"));
    return n < 0 ? 0 : n > INT32_MAX ? INT32_MAX : int32_t(n);
}

void SetCommentCount(TagSet* tags, uint32_t count)
{
    char text[16];
    FormatToBuffer(text, sizeof text, "%u", count);
    // SetGroupValue takes the name first and the group last, whereas GetGroupValue takes the group
    // first.
    tags->SetGroupValue("comment_count", text, "ID3");
}

std::string FormatCommentDescKey(size_t n)
{
    char key[64];
    FormatToBuffer(key, sizeof key, "ID3/comment_%zu_desc", n);
    return key;
}

std::string FormatCommentTextKey(size_t n)
{
    char key[64];
    FormatToBuffer(key, sizeof key, "ID3/comment_%zu_text", n);
    return key;
}

void AddComment(TagSet* tags, const char* description, const char* text)
{
    if (!text || !*text)
        return;
    // Comments are numbered from 1, so the first one added to an empty list is number 1.
    const uint32_t n = uint32_t(GetCommentCount(*tags)) + 1;
    SetCommentCount(tags, n);
    tags->Set(FormatCommentDescKey(n).c_str(), description ? description : "");
    tags->Set(FormatCommentTextKey(n).c_str(), text);
}

bool AddPictureData(TagSet* tags, const uint8_t* data, uint64_t size, const char* extension,
                    const std::string& description, uint8_t type)
{
    std::string caches;
    if (!extension || !GetCachesFolder(caches))
        return false;
    std::string path = caches + "/0XXXXXX" + extension;
    // mkstemps fills in the six X's in place and needs the suffix length to leave the extension
    // alone, 4 for ".jpg".
    const int fd = mkstemps(path.data(), int(strlen(extension)));
    if (fd < 0)
        return false;
    const bool written = WriteFully(fd, data, size);
    close(fd);
    // AddPicture stores a copy of its own, so the temporary file is deleted whether or not the add
    // succeeded.
    const bool added = written && AddPicture(tags, path.c_str(), description.c_str(), type);
    unlink(path.c_str());
    return added;
}
