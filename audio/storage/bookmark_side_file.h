#pragma once

// The bookmark side file beside a saved audio file ("song.mp3.wbm"), so
// bookmarks survive formats that have no place for them. Written in the byte
// layout, version 6; read in versions 2 to 6 and in the SDF layout.

#include "audio/storage/bookmark_node.h"
#include "core/files/sdf_types.h"

#include <cstdint>
#include <string>
#include <vector>

class LTaskContext;

constexpr uint8_t kBookmarkSideFileVersion = 6;
constexpr uint32_t kBookmarkSideFileLockMs = 1000;

// The SDF layout's chunk ids.
enum : uint16_t
{
    kBookmarkChunk = 3000,
    kBookmarkNameChunk = 3001,
    kBookmarkFileNameChunk = 3002,
    kBookmarkPositionChunk = 3003,
    kBookmarkRateChunk = 3004,
    kBookmarkIdChunk = 3005,
    kBookmarkShownChunk = 3006,
    kBookmarkTimeChunk = 3007,
};

// What an SDF side file holds besides its bookmarks, for writing it back.
struct LBookmarkListKept
{
    int32_t containerOrder = -1; // the list container's index under the root
    LSDFKeptChunks chunks;       // children of the list we do not interpret
};

std::string BookmarkSideFilePath(const char* audioPath);

// Rewrites the side file of audioPath (deletes it when bookmarks is empty).
// A side file locked by someone else keeps its contents; false then, and on
// any write error.
bool WriteBookmarkSideFile(const std::vector<BookmarkNode>& bookmarks, const char* audioPath);

// Appends the side file's bookmarks to bookmarks in file order; nothing when
// there is none or it cannot be opened. kept may be null. A cancelled task
// ends an SDF read early.
void ReadBookmarkSideFile(std::vector<BookmarkNode>* bookmarks, const char* audioPath,
                          LBookmarkListKept* kept = nullptr, LTaskContext* task = nullptr);
