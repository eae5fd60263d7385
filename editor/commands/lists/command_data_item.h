#pragma once

// One command of a command list: its id and the parameter buffer its dialog
// filled. The buffer belongs to the item.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

struct CommandDataItem
{
    int32_t command = 0;
    std::vector<uint8_t> data;

    // Drops the old buffer and gives a zeroed one of size bytes.
    void AllocateData(size_t size) { data.assign(size, 0); }
    size_t DataSize() const { return data.size(); }
    uint8_t* Data() { return data.empty() ? nullptr : data.data(); }
    const uint8_t* Data() const { return data.empty() ? nullptr : data.data(); }
};

// The "Select Specified Time" step's record: start, end and cursor in ms.
struct SelectTimeCommandRecord
{
    int64_t startMs = 0;
    int64_t endMs = 0;
    int64_t cursorMs = 0;
};
static_assert(sizeof(SelectTimeCommandRecord) == 24);
