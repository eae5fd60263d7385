#pragma once

// When the device table is scanned: once, then again after a device
// notice; and the lock PortAudio's set-up calls share.

#include <cstdint>
#include <mutex>

namespace platform::audio {

// A device arrived or left: the next query scans again.
void RescanDevices();
// Held around PortAudio's set-up calls (initialise, terminate, opening and
// closing streams), which are not safe on two threads at once.
std::mutex& PortAudioLock();

namespace testing {
// PortAudio scans made by this process so far.
uint64_t PortAudioScanCount();
} // namespace testing

} // namespace platform::audio
