// The record device choice through the settings over a fixed device table:
// the device by its unique identifier, the input per device and as the last
// choice, and the default input device when the stored one is gone.

#include "playback/devices/record_device_setting.h"

#include "core/settings/settings_store.h"
#include "platform/audio/device_table.h"
#include "tests/toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pa = platform::audio;

namespace {

// Counted inputs: "Desk" (index 0, one input), "Interface" (index 1, three).
std::vector<pa::Device> Table()
{
    return {
        {10, "out", "Speakers", 2, {}},
        {11, "desk", "Desk", 0, {{1, {}}}},
        {12, "iface", "Interface", 0, {{2, {}}, {1, {"Mic"}}}},
    };
}

std::string Setting(const char* key)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", key, "<none>", value);
    return value;
}

class RecordDeviceSetting : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        table = Table();
        pa::testing::SetDeviceTable(&table);
        pa::testing::SetDefaultDevice(pa::Scope::kInput, 11);
    }
    void TearDown() override
    {
        pa::testing::SetDefaultDevice(pa::Scope::kInput, 0);
        pa::testing::SetDeviceTable(nullptr);
        ToolkitUiWithSettings::TearDown();
    }
    std::vector<pa::Device> table;
};

TEST_F(RecordDeviceSetting, WrittenChoiceReadsBack)
{
    WriteRecordDeviceSetting({1, 2, 0});
    EXPECT_EQ(Setting("RecordDevice"), "iface");
    EXPECT_EQ(Setting("RecordDeviceChannel"), "2");
    EXPECT_EQ(Setting("ifaceChannel"), "2");
    KRRecordDeviceChoice read;
    ReadRecordDeviceSetting(&read);
    EXPECT_EQ(read.deviceIndex, 1);
    EXPECT_EQ(read.channel, 2);
    EXPECT_EQ(read.stereo, 1) << "three inputs";

    // Each device keeps its own input; the last choice follows the latest.
    WriteRecordDeviceSetting({0, 0, 0});
    EXPECT_EQ(Setting("ifaceChannel"), "2");
    EXPECT_EQ(Setting("RecordDeviceChannel"), "0");
    ReadRecordDeviceSetting(&read);
    EXPECT_EQ(read.deviceIndex, 0);
    EXPECT_EQ(read.stereo, 0);
}

TEST_F(RecordDeviceSetting, ReadingFallsBack)
{
    struct Case
    {
        const char* device;
        const char* ownInput;  // "<device>Channel", null: not stored
        const char* lastInput; // "RecordDeviceChannel", null: not stored
        int32_t index, channel;
    };
    const Case cases[] = {
        {"iface", "1", "2", 1, 1},   // the device's own input first
        {"iface", nullptr, "2", 1, 2}, // else the last choice
        {"gone", "1", "1", 0, 0},    // a missing device: the default one, first input
        {nullptr, nullptr, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device ? c.device : "nothing stored");
        for (const char* key : {"RecordDevice", "RecordDeviceChannel", "ifaceChannel", "goneChannel"})
            DeleteSetting("Settings", key);
        if (c.device) {
            WriteSettingString(kSettingsCurrentUser, "Settings", "RecordDevice", c.device);
            if (c.ownInput)
                WriteSettingString(kSettingsCurrentUser, "Settings", (std::string(c.device) + "Channel").c_str(),
                                   c.ownInput);
            if (c.lastInput)
                WriteSettingString(kSettingsCurrentUser, "Settings", "RecordDeviceChannel", c.lastInput);
        }
        KRRecordDeviceChoice read;
        ReadRecordDeviceSetting(&read);
        EXPECT_EQ(read.deviceIndex, c.index);
        EXPECT_EQ(read.channel, c.channel);
    }
}

} // namespace
