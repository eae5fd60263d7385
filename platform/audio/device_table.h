#pragma once

// The audio devices of the machine as the rest of the system sees them:
// PortAudio's devices, or the built-in null devices when PortAudio has none
// (or KLANGOR_AUDIO=null). Tests put a fixed table in place of both.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::audio {

struct InputBuffer
{
    int channels = 0;
    // One per channel; an empty name is a channel without one.
    std::vector<std::string> names;
};

struct Device
{
    uint32_t id = 0; // never 0
    std::string uid; // stable across boots; may be empty
    std::string name;
    int outputChannels = 0;
    std::vector<InputBuffer> inputBuffers;
};

// Every call scans afresh; nothing is kept.
std::vector<Device> ListDevices();

// "Null Output" (2 outputs) and "Null Input" (2 inputs), ids 1 and 2.
std::vector<Device> NullDevices();

// PortAudio's devices (ALSA hardware, the sound server, "default", JACK);
// empty when PortAudio does not start.
std::vector<Device> ScanPortAudio();

namespace testing {
// The table ListDevices answers with while set; null goes back to the system.
void SetDeviceTable(const std::vector<Device>* table);
} // namespace testing

} // namespace platform::audio
