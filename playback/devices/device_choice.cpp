// Device choices, rates, record volumes and media access over the device table.

#include "playback/devices/audio_devices.h"
#include "platform/audio/capture.h"
#include "platform/audio/device_table.h"

#include <cstring>
#include <mutex>
#include <strings.h>
#include <string>
#include <vector>

namespace pa = platform::audio;

namespace {

// Drops the records without a UID and keeps the order of the rest. Device indexes in this program
// are positions in this shorter list, so an index must not be applied to the unfiltered one.
std::vector<LAudioDeviceRecord> Counted(const std::vector<LAudioDeviceRecord>& all)
{
    std::vector<LAudioDeviceRecord> kept;
    for (const auto& r : all)
        if (r.uid[0])
            kept.push_back(r);
    return kept;
}

// One volume in dB for a pair of device UID and first channel. The UID is the key because a
// device's index can shift when other devices come or go.
struct VolumeEntry
{
    std::string uid;
    uint32_t channel;
    int8_t volume;
};

// Guards the list behind Volumes(). Hold it for as long as a reference into the list is in use,
// since a push_back may move the entries.
std::mutex gVolumeLock;
std::vector<VolumeEntry>& Volumes()
{
    // Allocated once and never deleted, so the list still exists for a thread that asks for a
    // volume while the process is shutting down.
    static auto* v = new std::vector<VolumeEntry>;
    return *v;
}

// Gives an empty text for a null device or an index without a record: GetRecordDeviceInfo empties
// uid before it searches, which is why the buffers need no initial value here.
std::string RecordUid(const LSoundRecordDevice* device)
{
    uint32_t id = 0;
    char uid[260], name[260];
    GetRecordDeviceInfo(device ? device->deviceIndex : -1, &id, uid, name);
    return uid;
}

// Fetches the full table entry behind a counted input index. GetRecordDeviceInfo leaves id alone
// when there is no such record, so an id still at 0 means not found.
bool RecordDevice(int32_t index, pa::Device& out)
{
    uint32_t id = 0;
    char uid[260], name[260];
    if (index < 0)
        return false;
    GetRecordDeviceInfo(index, &id, uid, name);
    return id != 0 && pa::FindDevice(id, out);
}

} // namespace

uint32_t GetPlaybackDeviceIdByIndex(uint32_t index)
{
    if (index == 0) {
        uint32_t id = 0;
        // DefaultDevice returns 0 for success, not the id; the id comes back through its second
        // argument.
        return pa::DefaultDevice(pa::Scope::kOutput, id) == 0 ? id : 0;
    }
    std::vector<LAudioDeviceRecord> list;
    EnumeratePlaybackDevices(list);
    auto counted = Counted(list);
    // Index 0 was handled above, so index - 1 cannot wrap. With three counted records, index 3
    // reads counted[2] and index 4 gives kNoAudioDeviceId.
    return index <= counted.size() ? counted[index - 1].deviceId : kNoAudioDeviceId;
}

uint32_t GetPlaybackDeviceCount()
{
    std::vector<LAudioDeviceRecord> list;
    EnumeratePlaybackDevices(list);
    return 1 + uint32_t(list.size());
}

uint32_t FindPlaybackDeviceIndex(const char* text)
{
    if (!text || std::strcmp(text, kDefaultPlaybackDevice) == 0)
        return 0;
    std::vector<LAudioDeviceRecord> list;
    EnumeratePlaybackDevices(list);
    auto counted = Counted(list);
    // UID and name are compared record by record, so a name match in an earlier record wins over a
    // UID match in a later one. ResolveRecordDevice searches differently: all UIDs first, then
    // names.
    for (size_t i = 0; i < counted.size(); ++i)
        if (strcasecmp(counted[i].uid, text) == 0 || strcasecmp(counted[i].name, text) == 0)
            return uint32_t(i + 1);
    return 0;
}

void GetPlaybackDeviceUID(int32_t index, char out[260])
{
    out[0] = 0;
    if (index == 0) {
        // The default device is given as its label, not its UID, and FindPlaybackDeviceIndex turns
        // that label back into 0. A stored choice of the default therefore keeps following the
        // system's default.
        std::strcpy(out, kDefaultPlaybackDevice);
        return;
    }
    std::vector<LAudioDeviceRecord> list;
    EnumeratePlaybackDevices(list);
    auto counted = Counted(list);
    // A negative index or one past the end leaves out empty.
    if (index > 0 && size_t(index) <= counted.size())
        std::memcpy(out, counted[size_t(index) - 1].uid, 260);
}

uint32_t GetPlaybackDeviceChannels(uint32_t deviceId)
{
    pa::Device d;
    if (!pa::FindDevice(deviceId, d) || d.preferredOutputChannels < 1)
        return 2;
    return uint32_t(d.preferredOutputChannels);
}

uint32_t GetRecordDeviceCount()
{
    std::vector<LAudioDeviceRecord> list;
    return EnumerateRecordDevices(list);
}

void GetDefaultRecordDevice(int32_t* index, char uid[260])
{
    if (index)
        *index = -1;
    if (uid)
        uid[0] = 0;
    uint32_t id = 0;
    if (pa::DefaultDevice(pa::Scope::kInput, id) != 0)
        return;
    std::vector<LAudioDeviceRecord> list;
    EnumerateRecordDevices(list);
    auto counted = Counted(list);
    // The position is 0-based, as GetRecordDeviceInfo expects it, while output indexes start at 1
    // because 0 means the default device there.
    for (size_t i = 0; i < counted.size(); ++i)
        if (counted[i].deviceId == id) {
            if (index)
                *index = int32_t(i);
            if (uid)
                std::memcpy(uid, counted[i].uid, 260);
            return;
        }
}

// Counts the channels over all input buffers: a device with two buffers of two channels gives 4.
uint8_t GetRecordDeviceChannelCount(int32_t index)
{
    uint32_t id = 0;
    char uid[260], name[260];
    if (index < 0)
        return 0;
    GetRecordDeviceInfo(index, &id, uid, name);
    if (id == 0)
        return 0;
    std::vector<LAudioChannelRecord> channels;
    return uint8_t(ListRecordDeviceChannels(id, channels));
}

uint32_t GetRecordDeviceSampleRate(int32_t index)
{
    pa::Device d;
    if (!RecordDevice(index, d) || d.nominalRate <= 0)
        return 0;
    // The fraction is dropped, so 44100.5 reads as 44100.
    return uint32_t(d.nominalRate);
}

void SetRecordDeviceSampleRate(const LSoundRecordDevice* device, int32_t rate)
{
    pa::Device d;
    if (!device || !RecordDevice(device->deviceIndex, d))
        return;
    // A device already at the rate is left alone, so it is not set again for nothing.
    if (d.nominalRate != double(rate) && d.rateSettable)
        pa::SetNominalRate(d.id, double(rate));
}

uint32_t GetSupportedRecordRate(const LSoundRecordDevice* device, int32_t wanted)
{
    uint32_t current = GetRecordDeviceSampleRate(device ? device->deviceIndex : -1);
    // A null device was looked up as index -1 and gives 0, so past this return device is not null.
    if (current == 0)
        return uint32_t(wanted);
    pa::Device d;
    // The device is looked up a second time and may have gone since; the rate read before is then
    // the answer.
    if (!RecordDevice(device->deviceIndex, d) || d.rates.empty())
        return current;
    double chosen = -1;
    // The order of the list decides. With minimums 44100, 48000 and 96000, a wanted 50000 gives
    // 96000, and a wanted 192000 finds none and takes the last, 96000.
    for (double r : d.rates)
        if (r >= double(wanted)) {
            chosen = r;
            break;
        }
    if (chosen <= 0)
        chosen = d.rates.back();
    uint32_t value = uint32_t(chosen);
    return value ? value : current;
}

void ResolveRecordDevice(LSoundRecordDevice* out, const char* text, uint32_t channel)
{
    *out = LSoundRecordDevice{-1, 0, 0};
    if (!text || !text[0])
        return;
    std::vector<LAudioDeviceRecord> list;
    EnumerateRecordDevices(list);
    auto counted = Counted(list);
    int32_t found = -1;
    // Every UID is tried before any name, so a device whose name happens to equal another's UID
    // cannot take its place. The found < 0 test stops both loops at the first match.
    for (size_t i = 0; i < counted.size() && found < 0; ++i)
        if (std::strcmp(counted[i].uid, text) == 0)
            found = int32_t(i);
    for (size_t i = 0; i < counted.size() && found < 0; ++i)
        if (std::strcmp(counted[i].name, text) == 0)
            found = int32_t(i);
    if (found < 0)
        return;
    out->deviceIndex = found;
    std::vector<LAudioChannelRecord> channels;
    ListRecordDeviceChannels(counted[size_t(found)].deviceId, channels);
    // channel is a position in the list over all buffers, not the number inside a buffer. One past
    // the end leaves firstChannel at 0.
    if (channel < channels.size() && channels[channel].name[0])
        out->firstChannel = int32_t(channel);
    // A first channel of 0 on a device with more than one input is paired with channel 1;
    // otherwise the second channel is 0.
    out->secondChannel = out->firstChannel == 0 && GetRecordDeviceChannelCount(found) > 1 ? 1 : 0;
}

void SetRecordDeviceVolume(const LSoundRecordDevice* device, const int8_t* volume)
{
    // The UID is found before the lock is taken, so the recorder's GetRecordVolumeByUid does not
    // have to wait while the device list is read.
    std::string uid = RecordUid(device);
    uint32_t channel = device ? uint32_t(device->firstChannel) : 0;
    std::lock_guard<std::mutex> hold(gVolumeLock);
    // An existing entry is overwritten, so there is at most one for each pair of UID and channel.
    for (auto& e : Volumes())
        if (e.uid == uid && e.channel == channel) {
            e.volume = *volume;
            return;
        }
    Volumes().push_back({uid, channel, *volume});
}

// Takes no lock itself: GetRecordVolumeByUid does, and locking a std::mutex twice on one thread is
// not allowed.
void GetRecordDeviceVolume(int8_t* volume, const LSoundRecordDevice* device)
{
    *volume = GetRecordVolumeByUid(RecordUid(device).c_str(), device ? uint32_t(device->firstChannel) : 0);
}

int8_t GetRecordVolumeByUid(const char* uid, uint32_t channel)
{
    std::lock_guard<std::mutex> hold(gVolumeLock);
    for (const auto& e : Volumes())
        if (e.uid == uid && e.channel == channel)
            return e.volume;
    return 0;
}

uint32_t GetMediaAuthorizationStatus(uint32_t mediaType)
{
    // Any value other than kMediaTypeVideo is treated as audio.
    return pa::CaptureAuthorization(mediaType == kMediaTypeVideo ? pa::MediaKind::kVideo : pa::MediaKind::kAudio);
}

void RequestMediaAccess(uint32_t mediaType, void (*callback)(bool, void*), void* context)
{
    // The callback and context are copied into the lambda, so context must stay valid until the
    // answer arrives, which can be after this function has returned.
    pa::RequestCaptureAccess(mediaType == kMediaTypeVideo ? pa::MediaKind::kVideo : pa::MediaKind::kAudio,
                             [callback, context](bool granted) {
                                 if (callback)
                                     callback(granted, context);
                             });
}
