#include "platform/audio/capture.h"

#include "platform/audio/audio_unit.h"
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

std::unique_ptr<InputCapture> InputCapture::Create(uint32_t deviceId, uint32_t channels, int* status)
{
    auto fail = [status](int code) {
        if (status)
            *status = code;
        return std::unique_ptr<InputCapture>();
    };
    Device device;
    if (!FindDevice(deviceId, device))
        return fail(kUnitDeviceGone);
    int deviceChannels = 0;
    for (const InputBuffer& b : device.inputBuffers)
        deviceChannels += b.channels;
    if (deviceChannels <= 0)
        return fail(kUnitBadParam);
    int created = kUnitOk;
    std::unique_ptr<Unit> unit = Unit::Create(Unit::Kind::kHalInput, &created);
    if (!unit)
        return fail(created ? created : kUnitUnavailable);
    std::unique_ptr<InputCapture> c(new InputCapture);
    c->channels_ = channels ? channels : uint32_t(deviceChannels);
    c->rate_ = device.nominalRate > 0 ? device.nominalRate : 44100;
    Format f;
    f.rate = c->rate_;
    f.flags = kFormatFloat | kFormatPacked;
    f.bits = 32;
    f.channels = c->channels_;
    f.bytesPerFrame = f.bytesPerPacket = c->channels_ * 4;
    // Client channel k reads device channel k; channels the device lacks read zeros.
    std::vector<int32_t> map(c->channels_);
    for (uint32_t k = 0; k < c->channels_; k++)
        map[k] = int32_t(k) < deviceChannels ? int32_t(k) : -1;
    int rc = unit->EnableIO(Scope::kInput, 1, true);
    if (rc == kUnitOk)
        rc = unit->EnableIO(Scope::kOutput, 0, false);
    if (rc == kUnitOk)
        rc = unit->SetCurrentDevice(deviceId);
    if (rc == kUnitOk)
        rc = unit->SetStreamFormat(Scope::kOutput, 1, f);
    if (rc == kUnitOk)
        rc = unit->SetChannelMap(Scope::kOutput, 1, map);
    if (rc == kUnitOk)
        rc = unit->SetInputCallback(&InputCapture::Input, c.get());
    if (rc == kUnitOk)
        rc = unit->Initialize();
    if (rc != kUnitOk)
        return fail(rc);
    c->unit_ = std::move(unit);
    if (status)
        *status = kUnitOk;
    return c;
}

InputCapture::~InputCapture()
{
    if (unit_)
        unit_->Stop();
}

int InputCapture::Start()
{
    return unit_->Start();
}

int InputCapture::Stop()
{
    return unit_->Stop();
}

bool InputCapture::IsRunning() const
{
    return unit_->IsRunning();
}

int InputCapture::Input(void* context, uint32_t frames)
{
    auto* self = static_cast<InputCapture*>(context);
    self->slice_.resize(size_t(frames) * self->channels_);
    BufferList list;
    list.buffers.push_back({self->channels_, frames * self->channels_ * 4, self->slice_.data()});
    if (self->unit_->Render(frames, list) != kUnitOk)
        return 1;
    const uint32_t got = list.buffers[0].byteSize / (self->channels_ * 4);
    if (got && self->handler_)
        self->handler_(CapturedAudio{self->channels_, got, self->slice_.data()});
    return 0;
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
