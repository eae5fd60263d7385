/*
 * Maps command ids to block sizes and reads typed values out of raw parameter blocks.
 * UsableCommandBlock checks the size once, and reads at fixed offsets follow with no further
 * check, so every offset used must stay inside the size that was asked for.
 */
#include "batch/command_blocks.h"

namespace {

struct LayoutRow
{
    uint32_t first, last;
    int64_t size;
};

// Ids and sizes; a range row covers first..last.
constexpr LayoutRow kLayouts[] = {
    {2011, 2011, 0}, {7014, 7014, 0}, {9403, 9403, 0}, {4009, 4009, 0}, {4018, 4019, 0}, {4027, 4027, 0},
    {4039, 4040, 0}, {4057, 4058, 0}, {1016, 1017, 1}, {1015, 1015, 4}, {2010, 2010, 4}, {2017, 2019, 4},
    {2025, 2025, 4}, {2014, 2014, 24}, {2016, 2016, 4}, {2020, 2020, 0}, {2055, 2056, 0}, {2022, 2023, 872},
    {2050, 2050, 872}, {2052, 2052, 872}, {2027, 2029, 4}, {2030, 2032, 260}, {2037, 2037, 64},
    {2076, 2076, 64}, {2044, 2044, 264}, {4001, 4001, 4}, {4002, 4002, 16}, {4003, 4003, 1032},
    {4004, 4004, 8}, {4005, 4005, 12}, {4006, 4007, 32}, {4013, 4013, 32}, {4051, 4051, 32},
    {4008, 4008, 1552}, {4010, 4010, 1}, {4011, 4011, 4}, {4012, 4012, 1032}, {4015, 4017, 8},
    {4021, 4021, 272}, {4022, 4022, 144}, {4023, 4023, 1544}, {4024, 4024, 1}, {4029, 4030, 8},
    {4031, 4031, 8}, {4032, 4032, 24}, {4037, 4037, 24}, {4033, 4036, 16}, {4038, 4038, 8},
    {4042, 4042, 16}, {4043, 4043, 16}, {4067, 4067, 16}, {4045, 4045, 4}, {7009, 7009, 8},
};

// The caller must have made sure of room for the longest list, 8 + 64 x 24 = 1544 bytes, since
// only the count is checked here.
bool ReadPoints(const uint8_t* part, std::vector<CommandCurvePoint>* out, bool pan)
{
    out->clear();
    const uint64_t count = BlockValue<uint64_t>(part, 0);
    if (count > kMaxCurvePoints)
        return false;
    for (uint64_t i = 0; i < count; ++i) {
        // A record is 24 bytes with its time at 8 and its value at 16; the first 8 bytes are not
        // used. Record 2 starts at 8 + 48 = 56.
        const uint8_t* p = part + 8 + i * 24;
        CommandCurvePoint point;
        point.time = BlockValue<int64_t>(p, 8);
        if (pan)
            point.pan = int8_t(p[16]);
        else
            point.gain = BlockValue<float>(p, 16);
        out->push_back(point);
    }
    return true;
}

} // namespace

// Id 4016 falls in the row 4015 to 4017 and gives 8. A result of 0 is a listed command without
// parameters, unlike -1.
int64_t CommandBlockLayoutSize(uint32_t commandId)
{
    for (const LayoutRow& row : kLayouts)
        if (commandId >= row.first && commandId <= row.last)
            return row.size;
    return -1;
}

const uint8_t* UsableCommandBlock(const CommandDataItem& item, size_t size)
{
    if (!item.Data() || item.DataSize() < size)
        return nullptr;
    return item.Data();
}

// The block must have 260 readable bytes unless a NUL comes sooner; a path that fills all 260
// needs no terminator.
std::string BlockPath(const uint8_t* block)
{
    return std::string(reinterpret_cast<const char*>(block), strnlen(reinterpret_cast<const char*>(block), 260));
}

// A missing or short block leaves the defaults, with lengthsGiven false.
FadeCommandBlock ReadFadeBlock(const CommandDataItem& item)
{
    FadeCommandBlock fade;
    if (const uint8_t* b = UsableCommandBlock(item, 32)) {
        fade.fadeMs = BlockValue<uint64_t>(b, 0);
        fade.curve = BlockValue<uint32_t>(b, 8);
        fade.trimMs = BlockValue<uint64_t>(b, 16);
        fade.lengthsGiven = b[24] != 0;
    }
    return fade;
}

bool ReadEnvelopePoints(const uint8_t* part, std::vector<CommandCurvePoint>* out)
{
    return ReadPoints(part, out, false);
}

bool ReadPanPoints(const uint8_t* part, std::vector<CommandCurvePoint>* out)
{
    return ReadPoints(part, out, true);
}
