#pragma once

// Media access. Linux has no per-program microphone consent outside
// sandboxes: audio answers authorised (the sound server decides when the
// device is opened) and a request completes with true; the camera is not
// modelled (restricted, a request completes with false). Tests inject other
// answers.

#include <cstdint>
#include <functional>

namespace platform::audio {

enum class MediaKind
{
    kAudio,
    kVideo,
};

enum : uint32_t
{
    kAccessNotDetermined = 0,
    kAccessRestricted = 1,
    kAccessDenied = 2,
    kAccessAuthorized = 3,
};

uint32_t CaptureAuthorization(MediaKind kind);
// Returns at once; the answer is posted to the main loop.
void RequestCaptureAccess(MediaKind kind, std::function<void(bool)> completion);
// Not available on Linux: false.
bool OpenPrivacySettings(MediaKind kind);

namespace testing {
// Status and the answer of the next request for a kind until reset.
void SetCaptureAuthorization(MediaKind kind, uint32_t status, bool answer);
void ResetCaptureAuthorization();
} // namespace testing

} // namespace platform::audio
