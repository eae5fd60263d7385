#pragma once

// The parameter blocks of command-list commands: one little-endian layout
// per command id. A block is used only when it holds at least its layout;
// bytes past the layout are never read. Fields that stood for in-memory
// objects of the writing process (the silence list of Trim Silences, the
// split record's list, a plug-in reference) are never followed.

#include "editor/commands/lists/command_data_item.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The layout size of a command id; -1 for an id without a layout.
int64_t CommandBlockLayoutSize(uint32_t commandId);
// The item's block when it holds at least `size` bytes, else null. Amplify's
// block counts from 2 bytes.
const uint8_t* UsableCommandBlock(const CommandDataItem& item, size_t size);

template <class T> T BlockValue(const uint8_t* block, size_t offset)
{
    T v;
    memcpy(&v, block + offset, sizeof v);
    return v;
}
template <class T> void PutBlockValue(std::vector<uint8_t>* block, size_t offset, T v)
{
    if (block->size() < offset + sizeof v)
        block->resize(offset + sizeof v, 0);
    memcpy(block->data() + offset, &v, sizeof v);
}

// A NUL-terminated path of at most 260 bytes at the start of a block.
std::string BlockPath(const uint8_t* block);

// The fade commands' 32-byte block.
struct FadeCommandBlock
{
    uint64_t fadeMs = 0;
    uint32_t curve = 0;
    uint64_t trimMs = 0;
    bool lengthsGiven = false;
};
FadeCommandBlock ReadFadeBlock(const CommandDataItem& item);

// One point of the Envelope (gain) or Stereo Pan (pan byte) blocks: time in
// 1/44100 of the span the points are applied over.
struct CommandCurvePoint
{
    int64_t time = 0;
    float gain = 1.0f;
    int8_t pan = 0;
};
constexpr size_t kEnvelopeBlockSize = 1552;
constexpr size_t kPanBlockSize = 1544;
constexpr uint64_t kMaxCurvePoints = 64;
// part begins with the u64 count (the Envelope block from its byte 8, the
// Stereo Pan block from its start); false for a count above 64.
bool ReadEnvelopePoints(const uint8_t* part, std::vector<CommandCurvePoint>* out);
bool ReadPanPoints(const uint8_t* part, std::vector<CommandCurvePoint>* out);
