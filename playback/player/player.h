#pragma once

// The playback engine: plays one pull stream on the chosen output device.
// Play wraps the stream for the device (fewer channels, a peak limiter for
// streams that can pass full scale, the crossfade stage), the feeder thread
// keeps the output ring filled, the meter watcher wakes the feeder and asks
// for position and level reports, and the listener hears about it on the main
// thread only.
//
// Priorities: the feeder and the watcher run at 20; whichever side is behind
// gets 91 (the watcher while the ring is full, the feeder once more meter
// publications than half the ring's blocks pass without a full ring, and the
// feeder while it waits on a growing stream).

#include "audio/stream/crossfade_ring.h"
#include "core/threads/main_thread_handoff.h"
#include "core/threads/signal_object.h"
#include "core/threads/thread.h"
#include "playback/player/output_layer.h"

#include <atomic>
#include <cstdint>

class LSoundPlayerNotify
{
public:
    virtual ~LSoundPlayerNotify() = default;
    virtual void OnPlayStarted(int64_t /*context*/) {}
    virtual void OnPlayStopped(int64_t /*context*/) {}
    // Two places the player never calls.
    virtual void OnPlayReservedA(int64_t /*context*/) {}
    virtual void OnPlayReservedB(int64_t /*context*/) {}
    virtual void OnPlayTime(const int64_t* /*milliseconds*/, int64_t /*context*/) {}
    virtual void OnPlayPosition(int64_t /*frames*/, int64_t /*context*/) {}
    virtual void OnPlayLevels(const LPlayerLevels* /*levels*/, int64_t /*context*/) {}
};

template <class Output> class LSoundPlayerTemplate;

template <class Output> class LSoundPlayerMeterThread : public LThread
{
public:
    explicit LSoundPlayerMeterThread(LSoundPlayerTemplate<Output>* player) : player_(player) {}
    ~LSoundPlayerMeterThread() override { StopAndWait(); }

protected:
    void Run() override;

private:
    LSoundPlayerTemplate<Output>* player_;
};

template <class Output>
class LSoundPlayerTemplate : public LThread, public LThreadQueuedNotify, public LSoundPlayerNotify
{
public:
    enum : uint32_t
    {
        kPlayNow = 0,
        kPlayPrepare = 1, // feed the ring, hold output; the owner starts it
    };

    // Construct and destroy on the main thread.
    LSoundPlayerTemplate();
    ~LSoundPlayerTemplate() override;

    bool Play(const LSoundSource& stream, uint32_t mode);
    // Safe when idle (then nothing is sent).
    void Stop();
    // While playing and no live re-render holds the feeder.
    void SetPosition(int64_t frames);

    // Live re-render: hold the feeder, change what the stream produces, then
    // re-render what is buffered beyond what the device keeps, faded in over
    // one read, and release the feeder.
    void HoldFeeder();
    void RenderAgain();
    void ReleaseFeeder();
    // Live replacement of what plays (an effect's new values, bypass): the
    // feeder held, the stream wrapped as Play wraps it and sought to the held
    // position, what is buffered beyond the device's keep rendered again with
    // a crossfade, the feeder released. Never stops the output. A caller
    // whose new stream shares its input with the playing one holds the
    // feeder before building it (the held position is taken then). False
    // (nothing changed, the feeder still held) for a missing or failed stream.
    bool ReplaceSource(const LSoundSource& stream);
    static constexpr float kReplacementLimit = 0.99997f;

    bool IsPlaying() const { return startedNotified_; }
    // A live re-render holds the feeder (HoldFeeder until ReleaseFeeder).
    bool IsFeederHeld() const { return feederHeld_; }
    const LSoundSource& Source() const { return source_; }

    Output output;
    LSoundPlayerNotify* listener = this;
    int64_t listenerContext = 0;
    // A limiter in front of streams that can pass full scale.
    bool limit = true;
    LLockObject feederMutex;
    LCrossFadeSource crossfade;

    // Priority switches so far, for tests: feeder and watcher raised to 91.
    std::atomic<bool> feederRaised{false};
    std::atomic<bool> watcherRaised{false};

protected:
    void Run() override;
    void OnNotify() override { HandleQueuedNotify(); }
    void HandleQueuedNotify();

private:
    friend class LSoundPlayerMeterThread<Output>;
    void WatchMeters(LThread& watcher);
    // Channels cut to the device's, the limiter for streams that can pass
    // full scale, a seek (when at least 0), the crossfade stage; empty on failure.
    LSoundSource WrapForDevice(const LSoundSource& stream, float limitAt, int64_t seekTo);
    void StopFeeder();
    void RaiseFeeder();
    void LowerFeeder();
    void RaiseWatcher();
    void LowerWatcher();

    LSoundSource source_;
    LSoundPlayerMeterThread<Output>* watcher_ = nullptr;
    std::atomic<uint32_t> meterEvents_{0};
    LSignalObject wake_;
    LSignalObject dataWritten_;
    LSignalObject feederFinished_;
    std::atomic<bool> finishedPending_{false};
    std::atomic<bool> updatePending_{false};
    std::atomic<bool> feederHeld_{false};
    int64_t heldPosition_ = 0;
    bool startedNotified_ = false;
    bool feederStarted_ = false;
};

using LSoundPlayer = LSoundPlayerTemplate<LSoundPlayerLLCA>;
