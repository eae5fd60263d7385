#pragma once

// MP4 tags: the items of "moov"/"udta"/"meta"/"ilst", the "chpl" chapter list
// (as markers) and the "Xtra" entries, and the atom search they share.

#include <cstdint>

class TagSet;

// From the descriptor's position (offset), the atom of the type among
// consecutive atoms before limit (capped at the file's size); true with
// offset at its start and its size. 64-bit sizes are not followed.
bool FindAtomBefore(const char* type, int fd, uint64_t* offset, uint64_t* size, uint64_t limit);
bool FindAtom(const char* type, int fd, uint64_t* offset, uint64_t* size);

bool ReadMP4Tags(TagSet* tags, const char* path);
