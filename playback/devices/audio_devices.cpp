/*
 * Turns the platform's device table into fixed-size device records and channel names. Nothing is
 * kept between calls: the table is asked anew, so an index taken from one call can mean another
 * device once devices come or go. GetRecordDeviceInfo walks the list that EnumerateRecordDevices
 * builds, while ListRecordDeviceChannels finds its device by id.
 */
#include "playback/devices/audio_devices.h"

#include "platform/audio/device_table.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// out needs room for 260 bytes: up to 259 of text and the closing zero.
void Copy259(char* out, const std::string& text)
{
    // Cut on a character boundary.
    size_t n = std::min<size_t>(text.size(), 259);
    // Steps back while the first byte left out is a UTF-8 continuation byte. If byte 259 of a
    // 300-byte text is the second of a two-byte character, n drops to 258 and the whole character
    // is left out. Text that fits has n equal to its size and is not shortened.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

LAudioDeviceRecord Record(const platform::audio::Device& d)
{
    LAudioDeviceRecord r;
    r.deviceId = d.id;
    Copy259(r.uid, d.uid);
    Copy259(r.name, d.name);
    return r;
}

bool HasInput(const platform::audio::Device& d)
{
    for (const auto& b : d.inputBuffers)
        if (b.channels > 0)
            return true;
    return false;
}

} // namespace

void EnumeratePlaybackDevices(std::vector<LAudioDeviceRecord>& list)
{
    list.clear();
    for (const auto& d : platform::audio::ListDevices())
        if (d.outputChannels > 0)
            list.push_back(Record(d));
}

uint32_t EnumerateRecordDevices(std::vector<LAudioDeviceRecord>& list)
{
    list.clear();
    for (const auto& d : platform::audio::ListDevices())
        if (HasInput(d))
            list.push_back(Record(d));
    return uint32_t(list.size());
}

void GetRecordDeviceInfo(int32_t index, uint32_t* deviceId, char uid[260], char name[260])
{
    if (uid)
        uid[0] = 0;
    if (name)
        name[0] = 0;
    if (index < 0)
        return;
    std::vector<LAudioDeviceRecord> list;
    EnumerateRecordDevices(list);
    int32_t position = 0;
    for (const auto& r : list) {
        if (!r.uid[0])
            continue;
        // Records without a UID were skipped before position moved, so in a list with UIDs A,
        // none, B, index 1 gives B.
        if (position++ != index)
            continue;
        if (deviceId)
            *deviceId = r.deviceId;
        if (uid)
            std::memcpy(uid, r.uid, sizeof r.uid);
        if (name)
            std::memcpy(name, r.name, sizeof r.name);
        return;
    }
}

uint32_t ListRecordDeviceChannels(uint32_t deviceId, std::vector<LAudioChannelRecord>& list)
{
    list.clear();
    for (const auto& d : platform::audio::ListDevices()) {
        if (d.id != deviceId)
            continue;
        for (const auto& buffer : d.inputBuffers) {
            // Buffers of two and one unnamed channels give channel 0, 1, 0 and the names Channel
            // 1, Channel 2, Default.
            for (int k = 1; k <= buffer.channels; ++k) {
                LAudioChannelRecord r;
                r.channel = uint8_t(k - 1);
                // The names may be fewer than the channels; a channel past their end counts as
                // unnamed.
                std::string named = size_t(k - 1) < buffer.names.size() ? buffer.names[size_t(k - 1)] : "";
                char text[600];
                if (named.empty()) {
                    if (buffer.channels == 1)
                        std::snprintf(text, sizeof text, "Default");
                    else
                        std::snprintf(text, sizeof text, "Channel %d", k);
                } else if (buffer.channels == 1) {
                    std::snprintf(text, sizeof text, "%s", named.c_str());
                } else {
                    std::snprintf(text, sizeof text, "%s (Channel %d)", named.substr(0, 255).c_str(), k);
                }
                Copy259(r.name, text);
                list.push_back(r);
            }
        }
        break;
    }
    return uint32_t(list.size());
}
