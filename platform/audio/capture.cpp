#include "platform/audio/capture.h"

#include "platform/runloop/run_loop.h"

#include <mutex>

namespace platform::audio {

namespace {

std::mutex gLock;
bool gInjected[2] = {false, false};
uint32_t gStatus[2] = {kAccessAuthorized, kAccessRestricted};
bool gAnswer[2] = {true, false};

int Index(MediaKind kind)
{
    return kind == MediaKind::kAudio ? 0 : 1;
}

} // namespace

uint32_t CaptureAuthorization(MediaKind kind)
{
    std::lock_guard<std::mutex> hold(gLock);
    return gStatus[Index(kind)];
}

void RequestCaptureAccess(MediaKind kind, std::function<void(bool)> completion)
{
    bool answer;
    {
        std::lock_guard<std::mutex> hold(gLock);
        answer = gAnswer[Index(kind)];
    }
    if (completion)
        platform::RunLoop::Post([completion, answer] { completion(answer); });
}

bool OpenPrivacySettings(MediaKind)
{
    return false;
}

namespace testing {

void SetCaptureAuthorization(MediaKind kind, uint32_t status, bool answer)
{
    std::lock_guard<std::mutex> hold(gLock);
    gInjected[Index(kind)] = true;
    gStatus[Index(kind)] = status;
    gAnswer[Index(kind)] = answer;
}

void ResetCaptureAuthorization()
{
    std::lock_guard<std::mutex> hold(gLock);
    gInjected[0] = gInjected[1] = false;
    gStatus[0] = kAccessAuthorized;
    gStatus[1] = kAccessRestricted;
    gAnswer[0] = true;
    gAnswer[1] = false;
}

} // namespace testing

} // namespace platform::audio
