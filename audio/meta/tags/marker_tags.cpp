/*
 * Keeps a list of markers as flat text entries in a tag set: "marker_count" holds the length, and
 * each marker has numbered keys from 0 for its fields. Adding, finding and listing go through the
 * same key builder and number reader. Positions in sample frames share one "marker_samplerate",
 * which must be set before such markers are added or converted to milliseconds.
 */
#include "audio/meta/tags/marker_tags.h"

#include "core/text/formatter.h"
#include "core/text/number_text.h"

#include <set>
#include <vector>

namespace {

// Index 2 and field "pos" give "marker_2_pos".
std::string Key(int32_t index, const char* field)
{
    char key[64];
    FormatToBuffer(key, sizeof key, "marker_%u_%s", unsigned(index), field);
    return key;
}

// A missing or empty entry reads as 0, so callers cannot tell it from a stored zero.
int64_t Number(const TagSet& tags, const std::string& key)
{
    const char* text = tags.Get(key.c_str());
    return text && *text ? ParseInt64(text) : 0;
}

void SetNumber64(TagSet* tags, const std::string& key, int64_t value)
{
    char text[32];
    FormatToBuffer(text, sizeof text, "%lld", (long long)value);
    tags->Set(key.c_str(), text);
}

// A digit must follow the prefix: "marker_0_name" matches, "marker_count" and "marker_samplerate"
// do not, so clearing the list keeps the rate.
bool IsIndexedMarkerKey(const std::string& key)
{
    return key.compare(0, 7, "marker_") == 0 && key.size() > 7 && key[7] >= '0' && key[7] <= '9';
}

} // namespace

int64_t GetTagNumber(const TagSet& tags, const char* key)
{
    return Number(tags, key ? key : "");
}

void SetTagNumber(TagSet* tags, const char* key, uint32_t value)
{
    if (key)
        SetNumber64(tags, key, value);
}

void SetMarkerSampleRate(TagSet* tags, int32_t rate)
{
    SetNumber64(tags, "marker_samplerate", rate);
}

// Only type 1 counts sample frames and is converted; a position of another type comes back
// unchanged. At a rate of 44100, frame 66150 is 1 * 1000 + 22050 * 1000 / 44100 = 1500 ms.
int64_t PositionToMs(const TagSet& tags, int64_t position, uint32_t positionType)
{
    if (positionType != 1)
        return position;
    const int64_t rate = int32_t(Number(tags, "marker_samplerate"));
    // Without a usable rate the result is 0, which also avoids dividing by zero.
    if (rate < 1)
        return 0;
    // Split so that hours of frames do not overflow the product.
    return position / rate * 1000 + position % rate * 1000 / rate;
}

void ClearMarkerTags(TagSet* tags)
{
    // Keys are collected first, so that nothing is removed from the map while it is being walked.
    std::vector<std::string> gone;
    for (LStringMapNode* n = tags->Map().First(); n; n = LStringMap::Next(n))
        if (IsIndexedMarkerKey(n->key))
            gone.push_back(n->key);
    for (const std::string& key : gone)
        tags->Remove(key.c_str());
    tags->Set("marker_count", "0");
}

int32_t MarkerTagCount(const TagSet& tags)
{
    const int64_t n = Number(tags, "marker_count");
    // Clamped to 0 through INT32_MAX, so callers can use it as a loop bound.
    return n < 0 ? 0 : n > INT32_MAX ? INT32_MAX : int32_t(n);
}

bool GetMarkerTag(const TagSet& tags, int32_t index, MarkerTag* out)
{
    // An index out of range leaves out untouched.
    if (index < 0 || index >= MarkerTagCount(tags))
        return false;
    out->id = uint32_t(Number(tags, Key(index, "id")));
    const char* name = tags.Get(Key(index, "name").c_str());
    out->name = name ? name : "";
    out->position = Number(tags, Key(index, "pos"));
    const char* end = tags.Get(Key(index, "posend").c_str());
    // A marker without a stored end ends where it starts.
    out->end = end && *end ? ParseInt64(end) : out->position;
    out->positionType = uint32_t(Number(tags, Key(index, "postype")));
    out->rate = uint32_t(Number(tags, "marker_samplerate"));
    return true;
}

// The lowest free id from 1 up: with 1, 2 and 4 in use it is 3.
uint32_t NextMarkerId(const TagSet& tags)
{
    std::set<uint32_t> used;
    const int32_t count = MarkerTagCount(tags);
    for (int32_t i = 0; i < count; ++i)
        used.insert(uint32_t(Number(tags, Key(i, "id"))));
    uint32_t id = 1;
    while (used.count(id))
        ++id;
    return id;
}

int32_t FindMarkerTag(const TagSet& tags, const MarkerTag& marker)
{
    // Cut as AddMarkerTag cuts it when storing, or a longer name would never match its own entry.
    const std::string name = marker.name.substr(0, 259);
    // Compared in milliseconds, so frame 44100 at a rate of 44100 matches a marker at 1000 ms.
    const int64_t ms = PositionToMs(tags, marker.position, marker.positionType);
    const int32_t count = MarkerTagCount(tags);
    for (int32_t i = 0; i < count; ++i) {
        const char* n = tags.Get(Key(i, "name").c_str());
        if (name != (n ? n : ""))
            continue;
        const int64_t pos = Number(tags, Key(i, "pos"));
        if (PositionToMs(tags, pos, uint32_t(Number(tags, Key(i, "postype")))) == ms)
            return i;
    }
    return -1;
}

void AddMarkerTag(TagSet* tags, const MarkerTag& marker)
{
    // The list has one sample rate, so a marker measured at another rate is dropped without
    // notice.
    if (marker.positionType != 0 && int64_t(marker.rate) != Number(*tags, "marker_samplerate"))
        return;
    // A marker with the same name and time is not added twice.
    if (FindMarkerTag(*tags, marker) >= 0)
        return;
    const int32_t index = MarkerTagCount(*tags);
    SetNumber64(tags, Key(index, "id"), marker.id);
    tags->Set(Key(index, "name").c_str(), marker.name.substr(0, 259).c_str());
    SetNumber64(tags, Key(index, "pos"), marker.position);
    SetNumber64(tags, Key(index, "posend"), marker.end);
    SetNumber64(tags, Key(index, "postype"), marker.positionType);
    // Raised after the fields are set, since the count makes the new entry visible to readers.
    SetNumber64(tags, "marker_count", int64_t(index) + 1);
}

std::vector<MarkerChapter> MarkerChapterList(const TagSet& tags)
{
    std::vector<MarkerChapter> chapters;
    // One type for the whole list, not the "postype" of each marker.
    const uint32_t listType = uint32_t(Number(tags, "marker_postype"));
    const int32_t count = MarkerTagCount(tags);
    for (int32_t i = 0; i < count; ++i) {
        const char* name = tags.Get(Key(i, "name").c_str());
        int64_t pos = Number(tags, Key(i, "pos"));
        if (listType != 0)
            pos = PositionToMs(tags, pos, listType);
        MarkerChapter c;
        // 10000 units to the millisecond, that is 100 ns each: 1500 ms becomes 15000000.
        c.start = uint64_t(pos) * 10000;
        c.title = std::string(name ? name : "").substr(0, 254);
        chapters.push_back(std::move(c));
    }
    return chapters;
}
