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
    // Input scope nominal rate; 0 when the query fails.
    double nominalRate = 44100;
    bool rateSettable = true;
    // One rate per range (minimum = maximum), ascending; empty: no list.
    std::vector<double> rates = StandardRates();
    // Channels of the preferred output layout; 0 when the query fails.
    int preferredOutputChannels = 0;
    uint32_t bufferFrames = 512, bufferFramesMin = 64, bufferFramesMax = 8192;

    static std::vector<double> StandardRates();
};

enum class Scope
{
    kGlobal,
    kInput,
    kOutput,
};

constexpr uint32_t kNoDevice = 0xFFFFFFFFu;

// Scanned once and kept until RescanDevices (device_scan.h) asks again.
// Devices lost while a unit ran are left out.
std::vector<Device> ListDevices();
// The device with that id; false for an unknown or gone id.
bool FindDevice(uint32_t id, Device& out);
// The default output or input device (0 ok, 1 none): the first device with
// channels of that scope unless a test names one.
int DefaultDevice(Scope scope, uint32_t& id);
// The input nominal rate; only a listed rate is taken (status 1 otherwise).
int SetNominalRate(uint32_t id, double rate);
// A device disappears: queries fail from now on and running units on it stop.
void MarkDeviceGone(uint32_t id);
bool IsDeviceGone(uint32_t id);

// "Null Output" (2 outputs) and "Null Input" (2 inputs), ids 1 and 2.
std::vector<Device> NullDevices();

// PortAudio's devices (ALSA hardware, the sound server, "default", JACK);
// empty when PortAudio does not start. One scan at a time.
std::vector<Device> ScanPortAudio();

namespace testing {
// The table ListDevices answers with while set; null goes back to the system.
void SetDeviceTable(const std::vector<Device>* table);
// kNoDevice makes the query fail; 0 goes back to the first device.
void SetDefaultDevice(Scope scope, uint32_t id);
// Forgets gone marks, set rates and named defaults.
void ResetDeviceState();
} // namespace testing

} // namespace platform::audio
