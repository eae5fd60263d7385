#pragma once

// Media access. Linux has no per-program microphone consent outside
// sandboxes: audio answers authorised (the sound server decides when the
// device is opened) and a request completes with true; the camera is not
// modelled (restricted, a request completes with false). Tests inject other
// answers.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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

class Unit;

// One slice of captured audio: frames of float samples, interleaved.
struct CapturedAudio
{
    uint32_t channels = 0;
    uint32_t frames = 0;
    const float* data = nullptr;
};

// Audio capture from an input device at its nominal rate: the handler is
// called on the capture thread once a slice with what arrived since the
// last one.
class InputCapture
{
public:
    using Handler = std::function<void(const CapturedAudio&)>;

    // channels 0: the device's count. Null (with status) for an unknown or
    // input-less device or a unit that cannot be made.
    static std::unique_ptr<InputCapture> Create(uint32_t deviceId, uint32_t channels, int* status = nullptr);
    ~InputCapture();
    InputCapture(const InputCapture&) = delete;
    InputCapture& operator=(const InputCapture&) = delete;

    // Set before Start.
    void SetHandler(Handler handler) { handler_ = std::move(handler); }
    int Start();
    // Returns after the last handler call has returned.
    int Stop();
    bool IsRunning() const;
    uint32_t Channels() const { return channels_; }
    double Rate() const { return rate_; }

private:
    InputCapture() = default;
    static int Input(void* context, uint32_t frames);

    std::unique_ptr<Unit> unit_;
    Handler handler_;
    uint32_t channels_ = 0;
    double rate_ = 0;
    std::vector<float> slice_;
};

namespace testing {
// Status and the answer of the next request for a kind until reset.
void SetCaptureAuthorization(MediaKind kind, uint32_t status, bool answer);
void ResetCaptureAuthorization();
} // namespace testing

} // namespace platform::audio
