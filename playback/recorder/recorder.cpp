/*
 * Records from an audio input unit into a sink on a thread of its own. Open adapts the sink to the
 * device and builds a ring of buffers; the device callback fills the one at writeIndex and the
 * recorder thread converts the one at readIndex, with the filled count and two pipes handing each
 * buffer over. Run filters and measures the input, switches between waiting and recording by
 * loudness, and posts. HandleQueuedNotify turns the flags Run leaves into listener calls, and also
 * ends the take on an error or at the time limit.
 */
#include "playback/recorder/recorder.h"

#include "audio/stream/device_adapters.h"
#include "audio/stream/resample.h"
#include "audio/stream/stream_time.h"
#include "core/settings/settings_store.h"
#include "playback/player/output_layer.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace pa = platform::audio;

namespace {

bool AutoTrimOn()
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Recorder", "Autotrim", "", text);
    // Text starting with '0' or empty text means off; anything else, such as "1" or "yes", means
    // on.
    return text[0] && text[0] != '0';
}

} // namespace

// Input layer ----------------------------------------------------------------------

void LSoundRecLLCA::SetDevice(const LSoundRecordDevice& choice)
{
    device = choice;
    if (choice.deviceIndex < 0 || uint32_t(choice.deviceIndex) >= GetRecordDeviceCount())
        device = LSoundRecordDevice{-1, 0, 0};
}

void LSoundRecLLCA::FreeBuffers()
{
    buffers.clear();
    bufferCount = 0;
}

bool LSoundRecLLCA::Open(LSoundSink& sink)
{
    error = 0;
    if (device.deviceIndex < 0 || uint32_t(device.deviceIndex) >= GetRecordDeviceCount())
        return false;
    if (GetMediaAuthorizationStatus(kMediaTypeAudio) == 0)
        RequestMediaAccess(kMediaTypeAudio, nullptr, nullptr);
    unit = pa::Unit::Create(pa::Unit::Kind::kHalInput);
    if (!unit)
        return false;
    // Device, format and channel map are set while the unit is uninitialized; Initialize comes
    // last, once the ring and the callback are in place.
    unit->Uninitialize();
    // Remembered so that Close can put the device back to the rate it had; 0 means there is
    // nothing to restore.
    savedRate = GetRecordDeviceSampleRate(device.deviceIndex);
    int32_t wanted = int32_t(GetSupportedRecordRate(&device, sink->GetRate()));
    SetRecordDeviceSampleRate(&device, wanted);
    // The device may refuse the rate: work at the one in effect.
    uint32_t inEffect = GetRecordDeviceSampleRate(device.deviceIndex);
    rate = inEffect ? int32_t(inEffect) : wanted;
    uint32_t id = 0;
    char uid[260], name[260];
    GetRecordDeviceInfo(device.deviceIndex, &id, uid, name);
    deviceUid = uid;
    // On a HAL unit element 1 is the input side and element 0 the output side, so this turns
    // capture on and playback off.
    if (unit->EnableIO(pa::Scope::kInput, 1, true) != pa::kUnitOk) {
        unit.reset();
        return false;
    }
    unit->EnableIO(pa::Scope::kOutput, 0, false);
    if (unit->SetCurrentDevice(id) != pa::kUnitOk) {
        unit.reset();
        return false;
    }
    // Never more client channels than the device has: the adapter below
    // turns them into the sink's count, or fails for a pair it cannot build.
    uint32_t deviceChannels = std::max<uint32_t>(1, GetRecordDeviceChannelCount(device.deviceIndex));
    channels = std::min<uint32_t>(sink->GetChannels(), deviceChannels);
    pa::Format f;
    f.rate = rate;
    f.flags = pa::kFormatSignedInteger | pa::kFormatPacked;
    f.bits = 32;
    f.channels = channels;
    f.bytesPerFrame = f.bytesPerPacket = channels * 4;
    f.framesPerPacket = 1;
    // The output scope of element 1 is where captured audio leaves the unit, so this is the format
    // the callback receives: interleaved 32-bit integers, 8 bytes per frame for stereo.
    unit->SetStreamFormat(pa::Scope::kOutput, 1, f);
    // An entry of -1 leaves that client channel without a device channel. When both sides name the
    // same device channel, the second stays at -1 and Convert copies the first into it.
    std::vector<int32_t> map(channels, -1);
    map[0] = device.firstChannel;
    if (channels >= 2)
        map[1] = device.secondChannel == device.firstChannel ? -1 : device.secondChannel;
    duplicateFirst = channels > 1 && device.firstChannel == device.secondChannel;
    unit->SetChannelMap(pa::Scope::kOutput, 1, map);
    // sink is a reference, so the caller ends up with the wrapped sink. The channel adapter goes
    // on last and therefore sees the samples first, followed by the resampler and then the
    // original sink.
    if (sink->GetRate() != rate)
        sink = CreateResampleSink(rate, sink);
    if (sink->GetChannels() != channels) {
        sink = CreateChannelAdapterSink(sink, uint8_t(channels));
        if (sink->HasFailed()) {
            unit.reset();
            return false;
        }
    }
    pa::Device info;
    pa::FindDevice(id, info);
    // Aims at a tenth of a second, then fits that to the device's limits: 44100 Hz asks for 4410
    // frames, while 96000 Hz is capped at 8192.
    int64_t frames = std::clamp<int64_t>(rate / 10, 512, 8192);
    frames = frames > int64_t(info.bufferFramesMin) ? std::min<int64_t>(frames, info.bufferFramesMax)
                                                    : int64_t(info.bufferFramesMin);
    unit->SetBufferFrames(uint32_t(frames));
    // The size is read back because the unit may settle on another one; the buffers and their
    // number depend on it.
    framesPerBuffer = unit->BufferFrames();
    samplesPerBuffer = int64_t(channels) * framesPerBuffer;
    FreeBuffers();
    // Enough buffers for at least four seconds: 4096 frames at 44100 Hz last about 93 ms, which
    // gives 44.
    uint32_t count = uint32_t(std::ceil(4.0 / (double(framesPerBuffer) / double(rate))));
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<Buffer> b(new (std::nothrow) Buffer);
        if (b) {
            try {
                b->samples.resize(size_t(samplesPerBuffer));
            } catch (const std::bad_alloc&) {
                b.reset();
            }
        }
        if (!b || b->filledPipe.ReadFd() < 0 || b->freePipe.ReadFd() < 0) {
            error = kErrorNoMemory;
            running = false;
            unit.reset();
            FreeBuffers();
            if (savedRate)
                SetRecordDeviceSampleRate(&device, int32_t(savedRate));
            return false;
        }
        buffers.push_back(std::move(b));
    }
    bufferCount = count;
    writeIndex = readIndex = 0;
    unit->SetInputCallback(&LSoundRecLLCA::InputCallback, this);
    return unit->Initialize() == pa::kUnitOk;
}

void LSoundRecLLCA::Close()
{
    if (unit) {
        // The unit must be stopped before the buffers are freed, since its callback writes into
        // them.
        unit->Stop();
        unit->Uninitialize();
        unit.reset();
    }
    FreeBuffers();
    if (savedRate) {
        SetRecordDeviceSampleRate(&device, int32_t(savedRate));
        savedRate = 0;
    }
    running = false;
}

int LSoundRecLLCA::InputCallback(void* context, uint32_t frames)
{
    auto* self = static_cast<LSoundRecLLCA*>(context);
    if (self->buffers.empty())
        return 1;
    Buffer& b = *self->buffers[self->writeIndex];
    // A count other than 0 means the reader has not emptied this buffer. The count is tested again
    // after the wait, because the pipe may still hold a signal from an earlier round.
    if (b.filled.load(std::memory_order_acquire) != 0) {
        pollfd entry{b.freePipe.ReadFd(), POLLIN, 0};
        if (::poll(&entry, 1, int(kWaitMs)) <= 0 || b.filled.load(std::memory_order_acquire) != 0)
            return 1; // the reader is 4 s behind: this input is dropped
    }
    uint32_t n = std::min<uint32_t>(uint32_t(self->framesPerBuffer), frames);
    pa::BufferList list;
    list.buffers.push_back({self->channels, n * self->channels * 4, b.samples.data()});
    if (self->unit->Render(n, list) != pa::kUnitOk) {
        // A failed render leaves the buffer empty and writeIndex where it was, so the next
        // callback uses the same buffer.
        b.filledPipe.Drain();
        b.freePipe.Drain();
        b.filled = 0;
        return 1;
    }
    // The release store publishes the samples together with their count, in frames, to the acquire
    // load in the reader. Only then is the reader woken.
    b.filled.store(list.buffers[0].byteSize / (self->channels * 4), std::memory_order_release);
    b.freePipe.Drain();
    b.filledPipe.Signal();
    self->writeIndex = (self->writeIndex + 1) % self->bufferCount;
    return 0;
}

int64_t LSoundRecLLCA::Convert(Buffer& b, float* out)
{
    float gain = VolumeGain(GetRecordVolumeByUid(deviceUid.c_str(), uint32_t(device.firstChannel)));
    int64_t frames = b.filled.load(std::memory_order_acquire);
    int64_t count = frames * channels;
    // Scales full-range integers to about -1 to 1 and applies the device's record volume, looked
    // up anew for each buffer.
    for (int64_t i = 0; i < count; ++i)
        out[i] = float(b.samples[size_t(i)] / 2147483647.0) * gain;
    if (duplicateFirst)
        for (int64_t f = 0; f < frames; ++f)
            out[f * channels + 1] = out[f * channels];
    // The count is cleared before the signal, so a callback waiting on freePipe finds the buffer
    // empty when it tests again.
    b.filled = 0;
    b.filledPipe.Drain();
    b.freePipe.Signal();
    readIndex = (readIndex + 1) % bufferCount;
    return frames;
}

bool LSoundRecLLCA::ReadBuffer(LThread& owner, float* out)
{
    if (buffers.empty())
        return false;
    // A reader behind the device always finds a full buffer: a stop must
    // not wait for an empty one.
    if (owner.IsCancelled())
        return false;
    Buffer& b = *buffers[readIndex];
    if (b.filled.load(std::memory_order_acquire) == 0) {
        // No input within kWaitMs ends the read as a cancel does, and false makes Run leave its
        // loop.
        if (owner.Wait(b.filledPipe, kWaitMs) != kWaitReady)
            return false;
        if (owner.IsCancelled())
            return false;
    }
    Convert(b, out);
    return true;
}

int64_t LSoundRecLLCA::ReadAvailable(float* out)
{
    if (buffers.empty())
        return 0;
    // Does not wait: an unfilled buffer converts to 0 frames, which tells the draining loop in Run
    // to stop.
    return Convert(*buffers[readIndex], out);
}

// Recorder thread ----------------------------------------------------------------------

template <class Input> LSoundRecorderTemplate<Input>::LSoundRecorderTemplate()
{
    sink_ = LSoundSink(new LNullSoundSink(44100, 1, false));
    LThreadQueuedNotify::Create();
}

template <class Input> LSoundRecorderTemplate<Input>::~LSoundRecorderTemplate()
{
    Stop();
    // Stop returns at once when the state is idle, but the thread may still be winding down then.
    // This waits for it before the input is closed.
    StopAndWait();
    LThreadQueuedNotify::Destroy();
    input.Close();
}

template <class Input>
bool LSoundRecorderTemplate<Input>::Start(const LSoundSink& sink, LSoundTime limitMs, float activationDb,
                                          int64_t holdMs, uint16_t flags)
{
    Stop();
    input.error = 0;
    if (sink.IsEmpty() || sink->HasFailed())
        return false;
    sink_ = sink;
    {
        LLockGuard hold(levelsLock_);
        levels_.count = sink_->GetChannels();
    }
    limit_ = limitMs;
    activation_ = activationDb;
    // Recording starts at the activation level but counts as quiet only 4 dB below it, so a level
    // hovering around the threshold does not toggle the state. With -30 dB, anything from -34 dB
    // up keeps it going.
    release_ = activationDb - 4.0f;
    hold_ = holdMs;
    // Times continue from what the sink already holds, so they are positions in the sink, not in
    // this take.
    recordedTime_ = FramesToMilliseconds(sink_->GetFramesWritten(), sink_->GetRate());
    lastLoudTime_ = recordedTime_;
    loudThisTake_ = false;
    flags_ = flags;
    state_ = (flags & kFlagRecordNow) ? kRecording : kWaiting;
    limitReached_ = updatePending_ = false;
    // The listener hears the state the take starts in too.
    stateChanged_ = true;
    // An old signal would end the wait below before the new thread has opened the device.
    startedPipe_.Drain();
    if (flags & kFlagStandby)
        go_.Drain();
    else
        go_.Signal();
    LThread::Start(GetCurrentThreadPriority());
    pollfd entry{startedPipe_.ReadFd(), POLLIN, 0};
    // Waits up to five seconds for Run to signal. An idle state after the signal means that
    // opening failed or the take has already ended.
    if (::poll(&entry, 1, 5000) <= 0 || state_ == kIdle) {
        StopAndWait();
        state_ = kIdle;
        sink_.Reset();
        return false;
    }
    return true;
}

template <class Input> void LSoundRecorderTemplate<Input>::DcFilter(float* samples, int64_t frames)
{
    uint32_t ch = uint32_t(dc_.size());
    for (uint32_t c = 0; c < ch; ++c) {
        // s follows the channel's average and is subtracted from each sample. It is kept in dc_
        // between buffers, so there is no jump where they meet. With k_ at 4 / rate, a constant
        // offset fades to about a third in a quarter of a second.
        float s = dc_[c];
        for (int64_t f = 0; f < frames; ++f) {
            float& x = samples[f * ch + c];
            float d = x - s;
            x = d;
            s += d * k_;
        }
        dc_[c] = s;
    }
}

template <class Input>
void LSoundRecorderTemplate<Input>::Measure(const float* samples, int64_t frames, LRecorderLevels& out, float& loudness)
{
    uint32_t ch = uint32_t(dc_.size());
    out.count = uint8_t(ch);
    for (uint32_t c = 0; c < ch; ++c) {
        float peak = 0;
        for (int64_t f = 0; f < frames; ++f)
            peak = std::max(peak, std::fabs(samples[f * ch + c]));
        // Silence has no logarithm and is reported as -127 dB; a peak of 0.5 gives about -6 dB.
        out.levels[c] = peak > 0 ? float(20.0 * std::log10(peak)) : -127.0f;
    }
    // Loudness is the higher of the first two channels; further ones are measured but do not
    // affect the switching.
    loudness = ch == 1 ? out.levels[0] : std::max(out.levels[0], out.levels[1]);
}

template <class Input> void LSoundRecorderTemplate<Input>::Run()
{
    // Open replaces this local handle with the adapted sink, while sink_ keeps the one given to
    // Start.
    LSoundSink sink = sink_;
    if (!input.Open(sink)) {
        state_ = kIdle;
        startedPipe_.Signal();
        return;
    }
    // The sink as the input layer adapted it, written from here on.
    uint32_t ch = input.channels;
    int32_t rate = sink->GetRate();
    dc_.assign(ch, 0.0f);
    k_ = rate < 1 ? 1.0f : 4.0f / float(rate);
    std::vector<float> work(size_t(input.samplesPerBuffer)), saved(size_t(input.samplesPerBuffer));
    bool haveSaved = false;
    auto finish = [&] { End(); };
    if (flags_ & kFlagStandby) {
        startedPipe_.Signal();
        // In standby the device is open but not running until go_ is signalled, and Start has
        // already returned by then.
        if (Wait(go_, kWaitForever) != kWaitReady) {
            input.Close();
            finish();
            return;
        }
    } else if (IsCancelled()) {
        input.Close();
        startedPipe_.Signal();
        finish();
        return;
    }
    SetPriority(kThreadPriorityHigh);
    // Callback and reader must begin at the same empty buffer, so the ring is reset before the
    // unit starts.
    input.readIndex = input.writeIndex = 0;
    for (auto& b : input.buffers) {
        b->filledPipe.Drain();
        b->freePipe.Drain();
        b->filled = 0;
    }
    input.unit->Reset(pa::Scope::kGlobal, 0);
    input.unit->Reset(pa::Scope::kInput, 1);
    input.running = input.unit->Start() == pa::kUnitOk;
    if (!(flags_ & kFlagStandby))
        startedPipe_.Signal();
    auto toMs = [&](LSoundTime frames) { return FramesToMilliseconds(frames, rate); };
    bool ok = input.ReadBuffer(*this, work.data());
    if (!(flags_ & kFlagRecordNow)) {
        // While waiting for sound, the first five buffers only settle the DC filter and are
        // dropped; the sixth is the first to be measured for activation.
        for (int skipped = 0; ok && skipped < 5; ++skipped) {
            DcFilter(work.data(), input.framesPerBuffer);
            ok = input.ReadBuffer(*this, work.data());
        }
    }
    LRecorderLevels levels;
    while (ok) {
        int64_t frames = std::min<int64_t>(input.framesPerBuffer, 8192);
        DcFilter(work.data(), frames);
        float loudness = -127;
        Measure(work.data(), frames, levels, loudness);
        {
            LLockGuard hold(levelsLock_);
            levels_ = levels;
        }
        if (state_ == kWaiting) {
            if (loudness < activation_) {
                std::copy(work.begin(), work.end(), saved.begin());
                haveSaved = true;
            } else {
                LRecorderLevels half;
                float halfLoudness = -127;
                Measure(work.data(), frames / 2, half, halfLoudness);
                // If the first half is already loud, the sound may have begun in the buffer
                // before, so the second half of that one is written first. With 4096 stereo frames
                // this is 2048 frames from sample 4096 on. Otherwise the quiet first half of this
                // buffer serves as the lead-in.
                if (haveSaved && halfLoudness >= activation_)
                    sink->Write(saved.data() + (frames / 2) * ch, frames - frames / 2);
                sink->Write(work.data(), frames);
                recordedTime_ = lastLoudTime_ = toMs(sink->GetFramesWritten());
                loudThisTake_ = true;
                state_ = kRecording;
                stateChanged_ = true;
            }
        } else {
            sink->Write(work.data(), frames);
            LSoundTime now = toMs(sink->GetFramesWritten());
            if (loudness >= release_) {
                lastLoudTime_ = recordedTime_ = now;
                loudThisTake_ = true;
            } else if (now - lastLoudTime_ > hold_) {
                // recordedTime_ still holds the end of the previous buffer, so the pause stays in
                // the take up to the hold time. With a hold of 1000 ms, the last loud buffer at
                // 5000 and 100 ms buffers, the cut comes at 6100 and goes back to 6000 plus the
                // tail.
                sink->Truncate(MillisecondsToFrames(recordedTime_ + kTrimTailMs, rate));
                state_ = kWaiting;
                std::copy(work.begin(), work.end(), saved.begin());
                haveSaved = true;
                stateChanged_ = true;
            } else {
                recordedTime_ = now;
            }
            // Only flagged here: Stop waits for this thread to end, so it has to be called from
            // HandleQueuedNotify.
            if (limit_ > 0 && now > limit_)
                limitReached_ = true;
        }
        updatePending_ = true;
        Post();
        ok = input.ReadBuffer(*this, work.data());
    }
    if (input.error != 0) {
        Post();
        // Stays alive until HandleQueuedNotify has seen the error and cancels the thread.
        WaitForCancel();
    }
    // The unit stops first, so the loop below empties a ring that no longer grows. Input left over
    // in the waiting state is not written.
    input.unit->Stop();
    input.running = false;
    if (state_ == kRecording) {
        for (;;) {
            int64_t got = input.ReadAvailable(work.data());
            if (got <= 0)
                break;
            DcFilter(work.data(), got);
            sink->Write(work.data(), got);
        }
    }
    // Only a take that had a loud buffer is trimmed to its last loud one.
    if (AutoTrimOn() && loudThisTake_)
        sink->Truncate(MillisecondsToFrames(lastLoudTime_ + kTrimTailMs, rate));
    input.Close();
    finish();
}

template <class Input> void LSoundRecorderTemplate<Input>::End()
{
    limitReached_ = false;
    updatePending_ = false;
    state_ = kIdle;
    stateChanged_ = true;
    input.running = false;
}

template <class Input> void LSoundRecorderTemplate<Input>::HandleQueuedNotify()
{
    // The error is handled before everything else, so pending times and state changes of a failed
    // take are not reported.
    if (input.error != 0) {
        StopAndWait();
        sink_.Reset();
        state_ = kIdle;
        recordedTime_ = 0;
        listener->OnRecordFailed(input.error, listenerContext);
        return;
    }
    if (limitReached_) {
        Stop();
        return;
    }
    // Cleared before the values are read, so an update arriving meanwhile sets it again. Several
    // posts may be served by one report.
    if (updatePending_.exchange(false)) {
        int64_t ms = recordedTime_;
        listener->OnRecordTime(&ms, listenerContext);
        LRecorderLevels copy;
        {
            // Copied under the lock and reported after it is released, so a slow listener does not
            // hold up the recorder thread.
            LLockGuard hold(levelsLock_);
            copy = levels_;
        }
        listener->OnRecordLevels(&copy, listenerContext);
    }
    if (stateChanged_.exchange(false)) {
        int32_t s = state_;
        if (s == kWaiting)
            listener->OnRecordWaiting(listenerContext);
        else if (s == kRecording)
            listener->OnRecordActive(listenerContext);
    }
}

template <class Input> void LSoundRecorderTemplate<Input>::Stop()
{
    // Makes repeated calls harmless: OnRecordStopped is not sent again once the state is idle.
    if (state_ == kIdle)
        return;
    StopAndWait();
    sink_.Reset();
    recordedTime_ = 0;
    state_ = kIdle;
    listener->OnRecordStopped(listenerContext);
}

// The member bodies are in this source file, so an input type used elsewhere needs its own
// instantiation here.
template class LSoundRecorderTemplate<LSoundRecLLCA>;
