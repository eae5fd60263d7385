#pragma once

// Whether a folder's volume can take a document's sound as 32-bit samples.
// The warning is shown by the caller's function (audio draws no windows).

#include <cstdint>
#include <functional>

// Shows the "Low Disk Space" warning with the given message.
using LLowDiskSpaceWarning = std::function<void(const char* title, const char* message)>;

// True when the folder is not an existing folder, or its volume has more free
// bytes than frames x 4 x channels. Otherwise warn (when given) gets "Low Disk
// Space" and message, and the answer is false.
bool HasEnoughDiskSpace(const char* folder, int64_t frames, uint32_t channels, const LLowDiskSpaceWarning& warn,
                        const char* message);
