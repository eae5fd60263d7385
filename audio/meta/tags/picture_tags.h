#pragma once

// The picture list of a tag set ("image_count", "image_data%u", "image_desc%u",
// "image_type%u" from 0, "IMAGE" the newest copy) and the comment list kept in
// the group "ID3" ("comment_count", "comment_%zu_desc", "comment_%zu_text"
// from 1).

#include <cstddef>
#include <cstdint>
#include <string>

class TagSet;

// Copies the picture into the set and appends it; types from 21 are stored as
// 0. False when the copy could not be made (nothing is added then).
bool AddPicture(TagSet* tags, const char* sourcePath, const char* description, uint8_t type);
// Writes the bytes to a temporary file in the caches folder (named with the
// extension, ".jpg" for example), adds it as above and deletes the temporary file.
bool AddPictureData(TagSet* tags, const uint8_t* data, uint64_t size, const char* extension,
                    const std::string& description, uint8_t type);
// Picture index: path, description cut to 64 bytes and type (3 when unset).
// False for an index past the list or a copy that no longer exists.
bool GetPicture(const TagSet& tags, uint32_t index, std::string* path, std::string* description,
                uint8_t* type);
// Puts a copy of sourcePath in the place of picture index; "IMAGE" follows
// only when it named the replaced copy.
void ReplacePicture(TagSet* tags, uint32_t index, const char* sourcePath, const char* description,
                    uint8_t type);
int32_t GetImageCount(const TagSet& tags);
void SetImageCount(TagSet* tags, int32_t count);

int32_t GetCommentCount(const TagSet& tags);
void SetCommentCount(TagSet* tags, uint32_t count);
// The full keys ("ID3/comment_%zu_desc", "ID3/comment_%zu_text").
std::string FormatCommentDescKey(size_t n);
std::string FormatCommentTextKey(size_t n);
// Appends a comment with both parts; nothing for an empty text.
void AddComment(TagSet* tags, const char* description, const char* text);
