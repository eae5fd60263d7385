#pragma once

// MPEG audio tags: the ID3v2 tag at the start of the file and the 128-byte
// ID3v1 tag at its end, read into a tag set (ID3v2 values first) and
// written back after a save.

#include <cstdint>

class TagSet;

constexpr uint64_t kID3v1Size = 128;

// True when the file has an ID3v2 or an ID3v1 tag.
bool ReadMP3Tags(TagSet* tags, const char* path);

// When the key has no value: the field's width bytes (NUL-ended) from
// WINDOWS-1252 into the key.
void SetID3v1Field(TagSet* tags, const char* key, const uint8_t* field, uint32_t width);
// The key's value (empty when absent) in WINDOWS-1252 into the field, at most
// min(width, length + 1) bytes; it ends at the first character the code page
// lacks, and a NUL follows only where room is left.
void WriteID3v1Field(const TagSet& tags, const char* key, uint8_t* field, uint32_t width);

// Where the audio starts: behind an ID3v2 tag at the start whose header is
// valid (its footer too) and whose end lies within the file, else at 0.
uint64_t ID3v2TagEnd(int fd, uint64_t fileSize);

// The ID3v1 tag of the tag set over base (the file's old tag or zeros).
void BuildID3v1Tag(const TagSet& tags, uint8_t tag[kID3v1Size]);

// Writes both tags: the file is rewritten under an exclusive lock (waited for
// at most 1000 ms) through a temporary file beside it, as a new ID3v2 tag,
// the audio after the old tag and the new ID3v1 tag, and renamed over the
// file only when whole. False, the file unchanged, on any failure.
bool UpdateMP3Tags(const TagSet& tags, const char* path);
