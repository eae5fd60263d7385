/*
 * Keeps the recording device, its input and two recording switches in the user's settings. The
 * reader turns the stored text back into an index through ResolveRecordDevice and falls back to
 * the default input device; the writer stores that text and the input number under the keys the
 * reader looks up. Apart from the feature flag nothing is remembered, so a changed setting counts
 * from the next call.
 */
#include "playback/devices/record_device_setting.h"

#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "playback/devices/audio_devices.h"

#include <cstdio>

namespace {

constexpr const char* kDeviceKey = "RecordDevice";

} // namespace

void ReadRecordDeviceSetting(KRRecordDeviceChoice* out)
{
    int32_t defaultIndex = -1;
    char defaultName[260] = {};
    GetDefaultRecordDevice(&defaultIndex, defaultName);
    char name[kSettingTextSize];
    // The default device's UID stands in for a missing setting, so the default device goes through
    // the same lookup and gets its own stored input.
    ReadSettingString(kSettingsCurrentUser, "Settings", kDeviceKey, defaultName, name);
    // The device's own input first; the last choice stands in for a device
    // chosen before inputs were kept per device.
    char key[kSettingTextSize + 16];
    snprintf(key, sizeof key, "%sChannel", name);
    char lastKey[32];
    snprintf(lastKey, sizeof lastKey, "%sChannel", kDeviceKey);
    const int32_t channel = ReadSettingInt("Settings", key, ReadSettingInt("Settings", lastKey, 0));
    LSoundRecordDevice found;
    if (name[0])
        ResolveRecordDevice(&found, name, uint32_t(channel < 0 ? 0 : channel));
    // found starts with index -1 and is not resolved for an empty name, so both cases end in the
    // default device below.
    if (name[0] && found.deviceIndex >= 0) {
        out->deviceIndex = found.deviceIndex;
        out->channel = channel;
        out->stereo = GetRecordDeviceChannelCount(found.deviceIndex) > 1 ? 1 : 0;
        return;
    }
    out->deviceIndex = defaultIndex;
    out->channel = 0;
    out->stereo = defaultIndex >= 0 && GetRecordDeviceChannelCount(defaultIndex) > 1 ? 1 : 0;
}

void WriteRecordDeviceSetting(const KRRecordDeviceChoice& choice)
{
    // The device by its UID (else name), as the reader resolves it.
    uint32_t id = 0;
    char uid[260] = {}, name[260] = {};
    if (choice.deviceIndex >= 0)
        GetRecordDeviceInfo(choice.deviceIndex, &id, uid, name);
    const char* device = uid[0] ? uid : name;
    WriteSettingString(kSettingsCurrentUser, "Settings", kDeviceKey, device);
    char value[32];
    snprintf(value, sizeof value, "%d", choice.channel);
    char key[300];
    // The longest device text, 259 bytes, and the 7 of "Channel" fit in key with the closing zero.
    // Without a device the key would be a bare "Channel", so just the last choice is written.
    snprintf(key, sizeof key, "%sChannel", device);
    if (device[0])
        WriteSettingString(kSettingsCurrentUser, "Settings", key, value);
    snprintf(key, sizeof key, "%sChannel", kDeviceKey);
    WriteSettingString(kSettingsCurrentUser, "Settings", key, value);
}

bool IsSafeRecordModeOn()
{
    static const bool byDefault = IsFeatureVariantOn("Ow8j");
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Record", "Safe", "", value);
    if (!value[0])
        return byDefault;
    // The first character decides: "0" and "00" are off, "1" and "yes" are on.
    return value[0] != '0';
}

bool IsRecordStandbyEnabled()
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Recorder", "Standby", "", value);
    return value[0] != 0 && value[0] != '0';
}
