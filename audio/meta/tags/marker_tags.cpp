#include "audio/meta/tags/marker_tags.h"

#include "core/text/formatter.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

std::string Key(int32_t index, const char* field)
{
    char key[64];
    FormatToBuffer(key, sizeof key, "marker_%u_%s", unsigned(index), field);
    return key;
}

int64_t Number(const TagSet& tags, const std::string& key, int64_t def = 0)
{
    const char* text = tags.Get(key.c_str());
    return text && *text ? std::strtoll(text, nullptr, 10) : def;
}

void SetNumber64(TagSet* tags, const std::string& key, int64_t value)
{
    char text[32];
    FormatToBuffer(text, sizeof text, "%lld", (long long)value);
    tags->Set(key.c_str(), text);
}

} // namespace

void ClearMarkerTags(TagSet* tags)
{
    auto isMarkerKey = [](const std::string& key) {
        if (key == "marker_count" || key == "marker_samplerate" || key == "marker_postype")
            return true; // the set's description goes with its entries
        return key.compare(0, 7, "marker_") == 0 && key.size() > 7 && key[7] >= '0' && key[7] <= '9';
    };
    // The map has no removal: keep the other values and set them again.
    std::vector<std::pair<std::string, std::string>> kept;
    bool found = false;
    for (LStringMapNode* n = tags->Map().First(); n; n = LStringMap::Next(n)) {
        if (isMarkerKey(n->key))
            found = true;
        else
            kept.emplace_back(n->key, n->value ? *n->value : std::string());
    }
    if (!found)
        return;
    LStringMap& map = const_cast<LStringMap&>(tags->Map()); // TagSet owns it mutable
    map.Clear();
    for (const auto& [key, value] : kept)
        map.Set(key.c_str(), value.c_str());
}

int32_t MarkerTagCount(const TagSet& tags)
{
    const int64_t n = Number(tags, "marker_count");
    return n < 0 ? 0 : int32_t(n);
}

bool GetMarkerTag(const TagSet& tags, int32_t index, MarkerTag* out)
{
    if (index < 0 || index >= MarkerTagCount(tags))
        return false;
    out->id = uint32_t(Number(tags, Key(index, "id")));
    const char* name = tags.Get(Key(index, "name").c_str());
    out->name = name ? name : "";
    out->position = Number(tags, Key(index, "pos"));
    out->end = Number(tags, Key(index, "end"), out->position);
    out->positionType = uint32_t(Number(tags, Key(index, "postype")));
    out->rate = uint32_t(Number(tags, Key(index, "rate")));
    return true;
}

uint32_t NextMarkerId(const TagSet& tags)
{
    std::set<uint32_t> used;
    MarkerTag m;
    for (int32_t i = 0; GetMarkerTag(tags, i, &m); ++i)
        used.insert(m.id);
    uint32_t id = 1;
    while (used.count(id))
        ++id;
    return id;
}

void SetTagNumber(TagSet* tags, const char* key, uint32_t value)
{
    SetNumber64(tags, key, value);
}

void SetMarkerSampleRate(TagSet* tags, int32_t rate)
{
    SetNumber64(tags, "marker_samplerate", rate);
}

int32_t FindMarkerTag(const TagSet& tags, const MarkerTag& marker)
{
    MarkerTag m;
    for (int32_t i = 0; GetMarkerTag(tags, i, &m); ++i)
        if (m.name == marker.name && m.position == marker.position)
            return i;
    return -1;
}

void AddMarkerTag(TagSet* tags, const MarkerTag& marker)
{
    if (FindMarkerTag(*tags, marker) >= 0)
        return;
    const char* rateText = tags->Get("marker_samplerate");
    if (rateText && *rateText && std::strtoll(rateText, nullptr, 10) != int64_t(marker.rate))
        return;
    const int32_t index = MarkerTagCount(*tags);
    SetNumber64(tags, Key(index, "id"), marker.id);
    tags->Set(Key(index, "name").c_str(), marker.name.c_str());
    SetNumber64(tags, Key(index, "pos"), marker.position);
    SetNumber64(tags, Key(index, "end"), marker.end);
    SetNumber64(tags, Key(index, "postype"), marker.positionType);
    SetNumber64(tags, Key(index, "rate"), marker.rate);
    SetNumber64(tags, "marker_count", index + 1);
}
