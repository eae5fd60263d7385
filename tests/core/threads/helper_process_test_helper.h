#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* kChannelTestMode = "ChannelTest";
// Answers at once with its process id in `sum`, then hangs for stepMs without
// looking at its input.
inline constexpr const char* kChannelLingerMode = "ChannelLinger";

// Request and result of the test run mode (one record for both, as the
// plug-in validator does).
struct ChannelTestRecord
{
    uint32_t steps;
    uint32_t stepMs;
    uint32_t fail;
    uint32_t crash;
    uint64_t sum;
    char label[32];
};

std::string CurrentTestBinary();
