#pragma once

// The marker entries of a tag set: "marker_count", then per marker n from 0
// "marker_%u_id", "marker_%u_name", "marker_%u_pos", "marker_%u_end",
// "marker_%u_postype" and "marker_%u_rate"; "marker_samplerate" and
// "marker_postype" describe the set. Position type 1 counts frames at the
// marker rate, 0 milliseconds.

#include "audio/meta/tags/tag_set.h"

#include <cstdint>
#include <string>

struct MarkerTag
{
    uint32_t id = 0;
    std::string name;
    int64_t position = 0;
    int64_t end = 0;
    uint32_t positionType = 0;
    uint32_t rate = 0;
};

// Removes every marker entry and the marker count.
void ClearMarkerTags(TagSet* tags);
int32_t MarkerTagCount(const TagSet& tags);
// False for an index without an entry.
bool GetMarkerTag(const TagSet& tags, int32_t index, MarkerTag* out);
// The smallest id from 1 that no marker uses.
uint32_t NextMarkerId(const TagSet& tags);
void SetTagNumber(TagSet* tags, const char* key, uint32_t value);
void SetMarkerSampleRate(TagSet* tags, int32_t rate);
// The index of a marker with the same name and position, or -1.
int32_t FindMarkerTag(const TagSet& tags, const MarkerTag& marker);
// Appends the marker and raises "marker_count"; nothing when an equal marker
// exists or its rate differs from "marker_samplerate".
void AddMarkerTag(TagSet* tags, const MarkerTag& marker);
