#pragma once

// The recorder: an input unit fills a ring of capture buffers (enough for
// 4 s) from the device's thread, and the recorder thread turns each buffer
// into float frames (with the record volume and a DC filter), measures it,
// handles voice activation and writes it to a sink. The listener hears about
// it on the main thread only.

#include "audio/stream/decibel.h"
#include "audio/stream/sound_sink.h"
#include "core/threads/main_thread_handoff.h"
#include "core/threads/signal_object.h"
#include "core/threads/thread.h"
#include "platform/audio/audio_unit.h"
#include "playback/devices/audio_devices.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using LRecorderLevels = LDBMultiChannel<float>;

class LSoundRecLLCA
{
public:
    static constexpr int32_t kErrorNoMemory = 10;
    static constexpr uint32_t kWaitMs = 3000;

    LSoundRecLLCA() = default;
    ~LSoundRecLLCA() { Close(); }
    LSoundRecLLCA(const LSoundRecLLCA&) = delete;
    LSoundRecLLCA& operator=(const LSoundRecLLCA&) = delete;

    // Opens and configures the unit for the device and the sink; may put
    // rate and channel adapters in front of the sink.
    bool Open(LSoundSink& sink);
    void Close();
    void SetDevice(const LSoundRecordDevice& choice);
    static int InputCallback(void* context, uint32_t frames);
    // The next buffer, waiting up to 3000 ms; false on a stop (also with a
    // buffer waiting) or time-out.
    bool ReadBuffer(LThread& owner, float* out);
    // The next buffer without waiting: its frames (0 when empty).
    int64_t ReadAvailable(float* out);

    struct Buffer
    {
        std::vector<int32_t> samples;
        std::atomic<int64_t> filled{0};
        LSignalObject filledPipe;
        LSignalObject freePipe;
    };

    LSoundRecordDevice device;
    // The device's UID as Open found it: the record volume is looked up by
    // it for every buffer.
    std::string deviceUid;
    std::unique_ptr<platform::audio::Unit> unit;
    std::atomic<int32_t> error{0};
    std::atomic<bool> running{false};
    uint32_t savedRate = 0;
    int32_t rate = 0;
    uint32_t channels = 0;
    int64_t framesPerBuffer = 0;
    int64_t samplesPerBuffer = 0;
    uint32_t bufferCount = 0;
    bool duplicateFirst = false;
    std::vector<std::unique_ptr<Buffer>> buffers;
    uint32_t writeIndex = 0;
    uint32_t readIndex = 0;

private:
    int64_t Convert(Buffer& b, float* out);
    void FreeBuffers();
};

class LSoundRecorderNotify
{
public:
    virtual ~LSoundRecorderNotify() = default;
    virtual void OnRecordActive(int64_t /*context*/) {}
    virtual void OnRecordWaiting(int64_t /*context*/) {}
    virtual void OnRecordStopped(int64_t /*context*/) {}
    virtual void OnRecordTime(const int64_t* /*milliseconds*/, int64_t /*context*/) {}
    virtual void OnRecordLevels(const LRecorderLevels* /*levels*/, int64_t /*context*/) {}
    virtual void OnRecordFailed(int32_t /*error*/, int64_t /*context*/) {}
};

template <class Input>
class LSoundRecorderTemplate : public LThread, public LThreadQueuedNotify, public LSoundRecorderNotify
{
public:
    enum : int32_t
    {
        kIdle = 0,
        kWaiting = 1,
        kRecording = 2,
    };
    enum : uint16_t
    {
        kFlagStandby = 1,  // open the device, then wait for the go pipe
        kFlagRecordNow = 2, // no voice activation
    };
    static constexpr int64_t kTrimTailMs = 450;

    // Construct and destroy on the main thread.
    LSoundRecorderTemplate();
    ~LSoundRecorderTemplate() override;

    // Main thread. False when the sink is refused or the device does not open.
    bool Start(const LSoundSink& sink, LSoundTime limitMs, float activationDb, int64_t holdMs, uint16_t flags);
    void Stop();
    // In standby: begin capturing.
    void Go() { go_.Signal(); }

    int32_t State() const { return state_; }
    LSoundTime RecordedTime() const { return recordedTime_; }

    Input input;
    LSoundRecorderNotify* listener = this;
    int64_t listenerContext = 0;

protected:
    void Run() override;
    void OnNotify() override { HandleQueuedNotify(); }
    void HandleQueuedNotify();

private:
    void Measure(const float* samples, int64_t frames, LRecorderLevels& out, float& loudness);
    void DcFilter(float* samples, int64_t frames);
    void End();

    std::atomic<int32_t> state_{kIdle};
    LSoundSink sink_;
    std::atomic<LSoundTime> recordedTime_{0};
    LSoundTime lastLoudTime_ = 0;
    bool loudThisTake_ = false;
    LSignalObject startedPipe_;
    LSignalObject go_;
    LLockObject levelsLock_;
    LRecorderLevels levels_;
    float activation_ = 0;
    float release_ = 0;
    LSoundTime limit_ = 0;
    int64_t hold_ = 0;
    std::atomic<bool> limitReached_{false};
    std::atomic<bool> updatePending_{false};
    std::atomic<bool> stateChanged_{false};
    uint16_t flags_ = 0;
    std::vector<float> dc_;
    float k_ = 1;
};

using LSoundRecorder = LSoundRecorderTemplate<LSoundRecLLCA>;
