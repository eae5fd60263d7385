#pragma once

// Every tag of an audio file into a tag set, by the file's extension (letter
// case ignored): WAV chunks, MPEG audio's ID3 tags, MP4 items, Ogg Vorbis and
// Opus comments, FLAC metadata and AIFF chunks. Other files have no tags.

#include <cstdint>
#include <string>

class TagSet;

void ReadFileTags(TagSet* tags, const char* path);

// The artist and title of a file (260 bytes each), for playlist entries;
// false when it has neither.
bool ReadArtistAndTitleTags(const char* path, char* artist, char* title);

// A u32 little-endian length L from the descriptor's position: L + 1 when L
// is at most 10000 or not larger than the file; 0 (the descriptor moved to
// the end) for an implausible length or a short read; 1 without a descriptor.
uint64_t ReadLE32Length(int fd);
// size - 1 bytes from the descriptor's position as text (cut at a NUL);
// false at a short read. Nothing is read for a size of 0 or 1.
bool ReadCountedString(int fd, std::string* out, uint64_t size);
// The AIFF text chunk with the id (searched from byte 12) into key, at most
// its first 259 bytes; true when the chunk exists.
bool ReadAiffTextChunk(TagSet* tags, int fd, uint32_t chunkId, const char* key);

// The readers the dispatch uses, by file kind.
bool ReadOggVorbisTags(TagSet* tags, const char* path);
bool ReadOpusTags(TagSet* tags, const char* path);
bool ReadFlacTags(TagSet* tags, const char* path);
bool ReadAiffTags(TagSet* tags, const char* path);
