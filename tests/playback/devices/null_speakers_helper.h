#pragma once

// One stand-in output device ("Speakers", stereo) in the device table for as
// long as the object lives: players built meanwhile open the null device and
// no sound card is asked.

#include "platform/audio/device_table.h"

#include <vector>

class NullSpeakers
{
public:
    NullSpeakers()
    {
        platform::audio::testing::ResetAll();
        platform::audio::Device d;
        d.id = 30;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 2;
        devices_ = {d};
        platform::audio::testing::SetDeviceTable(&devices_);
    }
    ~NullSpeakers()
    {
        platform::audio::testing::SetDeviceTable(nullptr);
        platform::audio::testing::ResetAll();
    }
    NullSpeakers(const NullSpeakers&) = delete;
    NullSpeakers& operator=(const NullSpeakers&) = delete;

private:
    std::vector<platform::audio::Device> devices_;
};
