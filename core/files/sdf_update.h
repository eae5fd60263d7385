#pragma once

// Changes one chunk of an existing SDF file in place, under an exclusive lock
// (3000 ms). Files that cannot be opened or locked, lack the magic, or whose
// chunk lengths run past their container or the file are left unchanged.

#include <cstdint>

// Rewrites the top-level chunk id in place when the length is unchanged;
// otherwise marks the old one deleted and writes the new one into a deleted
// chunk of the same length or appends it (new trailer and root length).
bool SDFPutChunk(const char* path, uint16_t id, uint16_t type, const void* data, uint64_t length);

// Overwrites the data of child ids[1] of the top-level container ids[0] when
// it has exactly this length; children of that id with another length are
// marked deleted. Nothing is appended.
bool SDFPutSubChunk(const char* path, const void* data, uint64_t length, const uint16_t ids[2]);
