#pragma once

// The marker entries of a tag set: "marker_count", then per marker n from 0
// "marker_%u_id", "marker_%u_name", "marker_%u_pos", "marker_%u_posend" and
// "marker_%u_postype"; "marker_samplerate" and "marker_postype" describe the
// list. Position type 1 counts frames at "marker_samplerate", 0 milliseconds.
// These are plain keys, so formats that store every key carry them as they are.

#include "audio/meta/tags/tag_set.h"

#include <cstdint>
#include <string>
#include <vector>

struct MarkerTag
{
    uint32_t id = 0;
    std::string name; // at most 259 bytes are stored
    int64_t position = 0;
    int64_t end = 0;
    uint32_t positionType = 0;
    uint32_t rate = 0; // the rate sample positions refer to
};

// A key's value as a number; 0 when absent or empty.
int64_t GetTagNumber(const TagSet& tags, const char* key);
void SetTagNumber(TagSet* tags, const char* key, uint32_t value);
void SetMarkerSampleRate(TagSet* tags, int32_t rate);

// A position in milliseconds: frames (type 1) at "marker_samplerate", 0 when
// that rate is below 1; other types pass unchanged.
int64_t PositionToMs(const TagSet& tags, int64_t position, uint32_t positionType);

// Removes every marker's entries and sets "marker_count" to "0"; the list's
// rate and position type stay.
void ClearMarkerTags(TagSet* tags);
int32_t MarkerTagCount(const TagSet& tags);
// False for an index without an entry; rate is the list's.
bool GetMarkerTag(const TagSet& tags, int32_t index, MarkerTag* out);
// The smallest id from 1 that no marker uses.
uint32_t NextMarkerId(const TagSet& tags);
// The index of a marker with the same name at the same time in milliseconds
// (ids and ends play no part), or -1.
int32_t FindMarkerTag(const TagSet& tags, const MarkerTag& marker);
// Appends the marker and raises "marker_count"; nothing when an equal marker
// exists or it counts frames at a rate other than "marker_samplerate".
void AddMarkerTag(TagSet* tags, const MarkerTag& marker);

// One chapter of an MP4 chapter list: start in 100 ns units, title cut to 254 bytes.
struct MarkerChapter
{
    uint64_t start = 0;
    std::string title;
};
// The markers as chapters, in marker order.
std::vector<MarkerChapter> MarkerChapterList(const TagSet& tags);
