#pragma once

// A bookmark as the document, the side file and the project keep it: plain
// data shared by the editor and the file commands.

#include "core/files/sdf_types.h"

#include <cstdint>
#include <string>

struct BookmarkNode
{
    std::string name;
    std::string fileName; // the file the bookmark belongs to
    uint8_t shown = 1;
    int64_t creationTime = 0; // seconds since 1970
    uint32_t id = 0;
    int64_t position = 0; // frames at rate
    uint32_t rate = 0;
    int64_t milliseconds = 0; // derived from position and rate
    uint16_t order = 0xFFFF;  // its place in an SDF list; 0xFFFF none
    LSDFKeptChunks kept;      // chunks of an SDF bookmark we do not interpret
};

// position / rate in milliseconds, truncating; 0 for a rate of 0 or below.
int64_t BookmarkMilliseconds(int64_t position, int64_t rate);
