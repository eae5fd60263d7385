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
