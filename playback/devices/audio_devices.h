#pragma once

// The program's view of the audio devices: output and input device records
// in the system's order, and the named channels of an input device. Records
// with an empty unique id stay in the lists but are never counted.

#include <cstdint>
#include <vector>

class LWindow;

struct LAudioDeviceRecord
{
    uint32_t deviceId = 0;
    char uid[260] = {};
    char name[260] = {};
};

struct LAudioChannelRecord
{
    uint8_t channel = 0; // inside its buffer, from 0
    char name[260] = {};
};

// Every device with at least one output channel.
void EnumeratePlaybackDevices(std::vector<LAudioDeviceRecord>& list);
// Every device with input channels; the count of records.
uint32_t EnumerateRecordDevices(std::vector<LAudioDeviceRecord>& list);
// The index-th counted input device (from 0). UID and name are emptied
// first; the id is left as the caller set it when there is none (-1 too).
void GetRecordDeviceInfo(int32_t index, uint32_t* deviceId, char uid[260], char name[260]);
// "Default" for the only channel of a buffer without a name, "Channel k"
// for one of several; a named channel keeps its name, "name (Channel k)"
// among several. k restarts at 1 in every buffer.
uint32_t ListRecordDeviceChannels(uint32_t deviceId, std::vector<LAudioChannelRecord>& list);

// Output device choice: index 0 the default output device, n > 0 the n-th
// counted output record, -1 none. Input choice: the counted input record
// from 0, -1 none. Channels are device channels.
struct LSoundPlayDevice
{
    int32_t deviceIndex = 0;
    int32_t firstChannel = 0;
    int32_t secondChannel = 0;
};

struct LSoundRecordDevice
{
    int32_t deviceIndex = -1;
    int32_t firstChannel = 0;
    int32_t secondChannel = 0;
};

constexpr uint32_t kNoAudioDeviceId = 0xFFFFFFFFu;
constexpr const char* kDefaultPlaybackDevice = "Default Playback Device";

// 0: the default output device (0 when there is none); n: the n-th counted
// record; kNoAudioDeviceId when there is no such record.
uint32_t GetPlaybackDeviceIdByIndex(uint32_t index);
// 1 + every output record (empty UIDs too): the entries of a menu whose
// first entry is the default device.
uint32_t GetPlaybackDeviceCount();
// 0 for "Default Playback Device" or no match; else the 1-based counted
// position of the first record whose UID or name equals text in any case.
uint32_t FindPlaybackDeviceIndex(const char* text);
void GetPlaybackDeviceUID(int32_t index, char out[260]);
// Channels of the device's preferred output layout; 2 when unknown.
uint32_t GetPlaybackDeviceChannels(uint32_t deviceId);

uint32_t GetRecordDeviceCount();
// -1 and "" when there is no default input device among the counted records.
void GetDefaultRecordDevice(int32_t* index, char uid[260]);
uint8_t GetRecordDeviceChannelCount(int32_t index);
// The nominal input rate as a whole number; 0 when unknown.
uint32_t GetRecordDeviceSampleRate(int32_t index);
// Sets the nominal rate when it differs and can be set; failures are ignored.
void SetRecordDeviceSampleRate(const LSoundRecordDevice* device, int32_t rate);
// The minimum of the first offered range at or above wanted (only minimums
// are compared), else of the last range; wanted when the rate is unknown.
uint32_t GetSupportedRecordRate(const LSoundRecordDevice* device, int32_t wanted);
// A stored device text (UID, else name; exact case) and channel to a choice.
void ResolveRecordDevice(LSoundRecordDevice* out, const char* text, uint32_t channel);
// Kept per (UID of the device, first channel) for the life of the process;
// unset reads 0 dB.
void SetRecordDeviceVolume(const LSoundRecordDevice* device, const int8_t* volume);
void GetRecordDeviceVolume(int8_t* volume, const LSoundRecordDevice* device);
// The same by the device's UID, without asking the device list: the
// recorder's per-buffer question.
int8_t GetRecordVolumeByUid(const char* uid, uint32_t channel);

// Media access: 0 not determined, 1 restricted, 2 denied, 3 authorised.
enum : uint32_t
{
    kMediaTypeAudio = 0,
    kMediaTypeVideo = 1,
};
uint32_t GetMediaAuthorizationStatus(uint32_t mediaType);
// Returns at once; the callback gets the answer on the main thread.
void RequestMediaAccess(uint32_t mediaType, void (*callback)(bool granted, void* context), void* context);
