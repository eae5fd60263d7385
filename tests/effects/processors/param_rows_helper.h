#pragma once

// Parameter descriptions checked row by row against a table.

#include "audio/stream/sound_process.h"

#include <gtest/gtest.h>

struct ParamRow
{
    int32_t index;
    int32_t kind;
    const char* name;
    const char* unit;
    double minimum, maximum;
};

// Each row's kind, name, unit and range; reals compare as doubles, every
// other kind as a 32-bit integer of 4 bytes.
inline void ExpectParamRows(const LSoundProcess& p, std::initializer_list<ParamRow> rows)
{
    EXPECT_EQ(p.GetParamCount(), int32_t(rows.size()));
    for (const ParamRow& r : rows) {
        LSoundProcessParamInfo info;
        p.GetParamInfo(r.index, info);
        EXPECT_EQ(info.kind, r.kind) << r.name;
        EXPECT_STREQ(info.name, r.name);
        EXPECT_STREQ(info.unit, r.unit) << r.name;
        if (r.kind == LSoundProcessParamInfo::kReal) {
            EXPECT_EQ(info.size, 8u) << r.name;
            EXPECT_EQ(info.minimum.As<double>(), r.minimum) << r.name;
            EXPECT_EQ(info.maximum.As<double>(), r.maximum) << r.name;
        } else {
            EXPECT_EQ(info.size, 4u) << r.name;
            EXPECT_EQ(info.minimum.As<int32_t>(), int32_t(r.minimum)) << r.name;
            EXPECT_EQ(info.maximum.As<int32_t>(), int32_t(r.maximum)) << r.name;
        }
    }
}

// The names of the factory presets in order.
inline std::vector<std::string> PresetNames(const LSoundProcess& p)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < p.GetPresetCount(); ++i) {
        char name[kPresetNameSize] = "?";
        p.GetPresetName(i, name);
        names.emplace_back(name);
    }
    return names;
}
