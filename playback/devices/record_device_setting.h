#pragma once

// The input the program records from, for all of it: "Settings"/"RecordDevice"
// names the device and its input is kept both per device ("<device>Channel")
// and as the last choice ("RecordDeviceChannel").

#include <cstdint>

struct KRRecordDeviceChoice
{
    int32_t deviceIndex = -1;
    int32_t channel = 0;
    int32_t stereo = 0;
};

// The stored device when it is still there, else the default input device
// with its first input.
void ReadRecordDeviceSetting(KRRecordDeviceChoice* out);
// The device's unique identifier (its name when it has none; empty for an
// index without a device) and the input as "%d".
void WriteRecordDeviceSetting(const KRRecordDeviceChoice& choice);

// "Record"/"Safe"; when missing, the feature flag "Ow8j" (tested once per
// process).
bool IsSafeRecordModeOn();
// "Recorder"/"Standby": input levels shown while not recording (off when
// missing).
bool IsRecordStandbyEnabled();
