/*
 * Plays one pull stream through the output layer, with a feeder thread that fills the ring and a
 * watcher thread that turns meter signals into wake-ups. Play wraps the stream, opens the device
 * and starts the feeder, and Run then moves samples from source to ring under feederMutex. Both
 * threads report by setting pending flags and calling Post; HandleQueuedNotify turns the flags
 * into listener calls. A live re-render keeps feederMutex locked across several calls, so that
 * hold has to be released before anything waits for the feeder to end.
 */
#include "playback/player/player.h"

#include "audio/stream/channel_convert.h"
#include "audio/stream/loop_source.h"
#include "audio/stream/peak_limiter.h"

#include <poll.h>

#include <algorithm>
#include <climits>

template <class Output> void LSoundPlayerMeterThread<Output>::Run()
{
    player_->WatchMeters(*this);
}

template <class Output> LSoundPlayerTemplate<Output>::LSoundPlayerTemplate()
{
    output.dataReady = &dataWritten_;
    output.feederFinished = &feederFinished_;
    crossfade.AllocateRing();
    LThreadQueuedNotify::Create();
}

template <class Output> LSoundPlayerTemplate<Output>::~LSoundPlayerTemplate()
{
    // A held feederMutex would keep the feeder stuck in its Lock call, and the join in StopFeeder
    // would not return.
    if (feederHeld_) {
        feederHeld_ = false;
        feederMutex.Unlock();
    }
    StopFeeder();
    StopAndWait();
    LThreadQueuedNotify::Destroy();
    output.Stop();
    output.CloseDevice();
}

template <class Output> void LSoundPlayerTemplate<Output>::StopFeeder()
{
    if (!feederStarted_)
        return;
    LThread::StopAndWait();
    feederStarted_ = false;
}

// The stream plays from its current position, because -1 tells WrapForDevice not to seek; callers
// seek beforehand. Stop runs before the checks, so a missing or failed stream still ends the play
// in progress.
template <class Output> bool LSoundPlayerTemplate<Output>::Play(const LSoundSource& stream, uint32_t mode)
{
    Stop();
    if (stream.IsEmpty() || stream->GetStatus() != kStreamOk)
        return false;
    source_ = stream;
    LSoundSource faded = WrapForDevice(stream, kPeakBoundPcm, -1);
    if (faded.IsEmpty()) {
        source_.Reset();
        return false;
    }
    source_ = faded;
    output.error = 0;
    output.deviceId = kNoAudioDeviceId;
    output.playMode = uint16_t(mode);
    if (!output.OpenDevice()) {
        source_.Reset();
        return false;
    }
    output.position = source_->GetPosition();
    output.SetSource(source_);
    output.owner = this;
    output.deviceId = GetPlaybackDeviceIdByIndex(uint32_t(output.device.deviceIndex));
    // Run raises this signal when it ends, so it is still set from the previous play.
    feederFinished_.Drain();
    finishedPending_ = false;
    updatePending_ = false;
    feederStarted_ = true;
    Start(kThreadPriorityNormal);
    if (mode == kPlayPrepare) {
        if (output.unit)
            output.unit->Stop();
        output.state = uint16_t(output.state | LSoundPlayerLLCA::kStatePrepared);
    } else {
        output.StartOutput();
    }
    output.playMode = 0;
    if (!startedNotified_) {
        startedNotified_ = true;
        listener->OnPlayStarted(listenerContext);
    }
    return true;
}

// The feeder is joined before source_ is reset, because Run uses source_ without a null check. The
// started flag pairs the notices, one stopped call per started call, and the listener gets it
// before Stop returns.
template <class Output> void LSoundPlayerTemplate<Output>::Stop()
{
    if (feederHeld_) {
        feederHeld_ = false;
        feederMutex.Unlock();
    }
    StopFeeder();
    output.Stop();
    source_.Reset();
    {
        LLockGuard hold(feederMutex);
        if (crossfade.HasRing())
            std::fill(crossfade.ring.Get(), crossfade.ring.Get() + LCrossFadeSource::kRingSamples, 0.0f);
        crossfade.ring_index = 0;
    }
    finishedPending_ = false;
    updatePending_ = false;
    if (startedNotified_) {
        startedNotified_ = false;
        listener->OnPlayStopped(listenerContext);
    }
    output.error = 0;
}

// The feeder is joined rather than held, so source_ can be moved without feederMutex, and a new
// feeder starts at the end. The listener gets the new position directly instead of waiting for an
// update from the threads.
template <class Output> void LSoundPlayerTemplate<Output>::SetPosition(int64_t frames)
{
    if (output.state == 0 || feederHeld_)
        return;
    StopFeeder();
    source_->Seek(frames);
    {
        LLockGuard hold(output.mutex);
        // Equal indices mean an empty ring, so the old samples are dropped. One step is filled in
        // under the same lock, before the callback can read again.
        output.ring.readIndex.store(output.ring.writeIndex.load());
        output.FillBuffer(output.ring, source_, output.FeederStep());
        output.position = output.GetPosition();
    }
    finishedPending_ = false;
    updatePending_ = false;
    int64_t pos = source_->GetPosition();
    int32_t rate = source_->GetRate();
    int64_t ms = rate < 1 ? 0 : pos * 1000 / rate;
    listener->OnPlayPosition(pos, listenerContext);
    listener->OnPlayTime(&ms, listenerContext);
    feederStarted_ = true;
    Start(kThreadPriorityNormal);
}

// Only surplus channels are converted: six channels on a stereo device become two, while stereo on
// a six-channel device passes unchanged. The limiter follows, so it works on the channels that are
// played.
template <class Output>
LSoundSource LSoundPlayerTemplate<Output>::WrapForDevice(const LSoundSource& stream, float limitAt,
                                                         int64_t seekTo)
{
    uint32_t deviceChannels =
        GetPlaybackDeviceChannels(GetPlaybackDeviceIdByIndex(uint32_t(output.device.deviceIndex)));
    LSoundSource wrapped = stream;
    if (deviceChannels < wrapped->GetChannels()) {
        ChannelConvertProcess convert{static_cast<uint8_t>(deviceChannels)};
        LSoundSource converted;
        convert.CreateStream(converted, wrapped);
        wrapped = converted;
    }
    if (limit && wrapped->GetPeakBound() > kPeakBoundPcm) {
        PeakLimiterProcess limiter(limitAt);
        LSoundSource limited;
        // A loop keeps the limiter inside it: a limiter counts the frames it
        // delivered as its position, which over a loop run past the loop's
        // length and end the play after one round.
        if (auto* loop = dynamic_cast<LoopSoundSource*>(wrapped.Get()); loop && !loop->Input().IsEmpty()) {
            limiter.CreateStream(limited, loop->Input());
            CreateLoopSource(limited, limited, loop->LoopStart(), loop->LoopEnd());
        } else {
            limiter.CreateStream(limited, wrapped);
        }
        wrapped = limited;
    }
    if (seekTo >= 0)
        wrapped->Seek(seekTo);
    LSoundSource faded;
    CreateCrossFadeRingSource(faded, &crossfade, wrapped);
    if (faded.IsEmpty() || faded->GetStatus() != kStreamOk)
        return LSoundSource();
    return faded;
}

template <class Output> bool LSoundPlayerTemplate<Output>::ReplaceSource(const LSoundSource& stream)
{
    if (stream.IsEmpty() || stream->GetStatus() != kStreamOk)
        return false;
    HoldFeeder();
    LSoundSource faded = WrapForDevice(stream, kReplacementLimit, heldPosition_);
    if (faded.IsEmpty())
        return false;
    source_ = faded;
    output.SetSource(source_);
    RenderAgain();
    ReleaseFeeder();
    return true;
}

template <class Output> void LSoundPlayerTemplate<Output>::HoldFeeder()
{
    if (feederHeld_)
        return;
    feederMutex.Lock();
    heldPosition_ = source_.IsEmpty() ? 0 : source_->GetPosition();
    feederHeld_ = true;
}

// Takes the source back by the frames that are buffered but can still be replaced. With 20000
// frames buffered and 4000 to keep, it goes back 16000, and the feeder renders those again. The
// feeder must be held, or Run could read during the seek.
template <class Output> void LSoundPlayerTemplate<Output>::RenderAgain()
{
    if (!startedNotified_)
        return;
    output.BeginReposition();
    int64_t excess = output.GetBufferedFrames() - output.ring.repositionKeep;
    if (excess > 0)
        source_->Seek(source_->GetPosition() - excess);
    crossfade.crossfade_pending = true;
    output.EndReposition();
    // Taken before the unlock, so the callback cannot move the read index in between.
    output.position = output.GetPosition();
    output.mutex.Unlock();
}

template <class Output> void LSoundPlayerTemplate<Output>::ReleaseFeeder()
{
    if (!feederHeld_)
        return;
    feederHeld_ = false;
    feederMutex.Unlock();
}

template <class Output> void LSoundPlayerTemplate<Output>::RaiseFeeder()
{
    if (!feederRaised) {
        feederRaised = true;
        SetPriority(kThreadPriorityRealTime);
    }
}

template <class Output> void LSoundPlayerTemplate<Output>::LowerFeeder()
{
    if (feederRaised) {
        feederRaised = false;
        SetPriority(kThreadPriorityNormal);
    }
}

template <class Output> void LSoundPlayerTemplate<Output>::RaiseWatcher()
{
    if (!watcherRaised && watcher_) {
        watcherRaised = true;
        watcher_->SetPriority(kThreadPriorityRealTime);
    }
}

template <class Output> void LSoundPlayerTemplate<Output>::LowerWatcher()
{
    if (watcherRaised && watcher_) {
        watcherRaised = false;
        watcher_->SetPriority(kThreadPriorityNormal);
    }
}

template <class Output> void LSoundPlayerTemplate<Output>::Run()
{
    feederRaised = false;
    watcherRaised = false;
    meterEvents_ = 0;
    // The watcher lives in this stack frame, so the loop is left by break, not by return, to reach
    // the join below.
    LSoundPlayerMeterThread<Output> watcher(this);
    watcher_ = &watcher;
    watcher.Start(kThreadPriorityNormal);
    while (!IsCancelled()) {
        if (output.OutputLost()) {
            int32_t none = 0;
            // Only a zero error is replaced, so an earlier cause is kept.
            output.error.compare_exchange_strong(none, LSoundPlayerLLCA::kErrorDeviceGone);
        }
        if (output.error != 0) {
            updatePending_ = false;
            finishedPending_ = true;
            Post();
            break;
        }
        feederMutex.Lock();
        LSoundTime length = source_->GetLength(), pos = source_->GetPosition();
        // With length 10000 and position 8000 the step is 2000. The first case avoids signed
        // overflow: at position -10 and length INT64_MAX, length - pos does not fit in 64 bits.
        int64_t step = (pos < 0 && length > INT64_MAX + pos) ? 8192 : std::min<int64_t>(length - pos, 8192);
        if (step < 1) {
            if (source_->IsGrowing()) {
                if (IsCancelled()) {
                    feederMutex.Unlock();
                    break;
                }
                RaiseFeeder();
                LowerWatcher();
                source_->WaitForData(150);
                feederMutex.Unlock();
                Sleep(5);
                continue;
            }
            if (IsCancelled()) {
                updatePending_ = false;
                finishedPending_ = true;
                Post();
                feederMutex.Unlock();
                break;
            }
            output.position = output.GetPosition();
            output.ring.dataWritten.Drain();
            // The source is finished, but playback ends only when less than one whole frame is
            // left in the ring. Until then the loop goes on posting updates while the tail plays.
            if (output.ring.FilledSamples() < output.ring.channels) {
                updatePending_ = false;
                finishedPending_ = true;
                Post();
                feederMutex.Unlock();
                break;
            }
            updatePending_ = true;
            Post();
            Wait(wake_, 1000);
            wake_.Drain();
            feederMutex.Unlock();
            Sleep(5);
            continue;
        }
        if (IsCancelled()) {
            feederMutex.Unlock();
            Sleep(5);
            continue;
        }
        // A full ring means the feeder is ahead, so the meter count starts again. The mutex is
        // released before the wait, which lets HoldFeeder in meanwhile.
        if (!output.HasRoomForBlock()) {
            meterEvents_ = 0;
            RaiseWatcher();
            LowerFeeder();
            feederMutex.Unlock();
            Wait(wake_, 1000);
            wake_.Drain();
            continue;
        }
        // At 44100 Hz one pass reads at most 1470 frames before the mutex is released.
        output.FillBuffer(output.ring, source_, std::min<int64_t>(step, output.sampleRate / 30));
        output.position = output.GetPosition();
        dataWritten_.Signal();
        feederMutex.Unlock();
        Sleep(5);
    }
    feederFinished_.Signal();
    dataWritten_.Drain();
    // The watcher can call LowerWatcher, which uses watcher_, so it is joined before the pointer
    // is cleared.
    watcher.StopAndWait();
    watcher_ = nullptr;
}

// The wait ends on a meter signal, the player's stop signal or the timeout, but only a meter
// signal gets as far as waking the feeder and posting an update.
template <class Output> void LSoundPlayerTemplate<Output>::WatchMeters(LThread& watcher)
{
    while (!watcher.IsCancelled() && !IsCancelled()) {
        if (!output.owner)
            return;
        LPollSet set;
        set.entries[0] = {output.meterSignal.ReadFd(), POLLIN, 0};
        set.entries[1] = {StopSignal().ReadFd(), POLLIN, 0};
        set.count = 2;
        int r = watcher.WaitAny(&set, 1000);
        if (r == kWaitCancelled || IsCancelled())
            return;
        if (!output.meterSignal.IsSet())
            continue;
        output.meterSignal.Drain();
        wake_.Signal();
        updatePending_ = true;
        Post();
        // The default ring holds 131072 frames, or 16 blocks, which makes the limit 8. fetch_add
        // returns the old count, so the tenth signal since the last reset raises the feeder.
        uint32_t before = meterEvents_.fetch_add(1);
        if (before > uint32_t(output.ring.capacityFrames / 8192) / 2 && !feederRaised) {
            RaiseFeeder();
            LowerWatcher();
        }
    }
}

template <class Output> void LSoundPlayerTemplate<Output>::HandleQueuedNotify()
{
    if (!finishedPending_) {
        if (!updatePending_)
            return;
        int64_t pos = output.position;
        int32_t rate = source_.IsEmpty() ? 44100 : source_->GetRate();
        int64_t ms = rate < 1 ? 0 : pos * 1000 / rate;
        listener->OnPlayPosition(pos, listenerContext);
        listener->OnPlayTime(&ms, listenerContext);
        // The listener may have stopped the player in the two calls above, which clears the flag;
        // no levels are sent then.
        if (!updatePending_)
            return;
        LPlayerLevels levels = output.CopyLevels();
        int loudest = -127;
        for (int c = 0; c < levels.count; ++c)
            loudest = std::max<int>(loudest, levels.levels[c].value);
        uint8_t limited = 0;
        bool asked = false;
        // The source is asked only when a channel reaches the level of a full-scale sine. If it
        // reports limiting, each channel is shown as +1 dB.
        if (loudest >= 0 && !source_.IsEmpty()) {
            // The feeder reads the stream under this lock; so is the question.
            LLockGuard hold(feederMutex);
            asked = source_->Query(kQueryLimited, &limited);
        }
        if (asked && limited) {
            levels.count = source_.IsEmpty() ? 1 : source_->GetChannels();
            for (int c = 0; c < levels.count; ++c)
                levels.levels[c] = LdB<signed char>(1);
        }
        listener->OnPlayLevels(&levels, listenerContext);
        updatePending_ = false;
        return;
    }
    if (output.error != 0) {
        Stop();
        return;
    }
    // A natural end reports the full length as the last position, since the last update may lie
    // before it. After an error only the stop is sent.
    LSoundTime length = output.source.IsEmpty() ? 0 : output.source->GetLength();
    int32_t rate = output.source.IsEmpty() ? 44100 : output.source->GetRate();
    int64_t ms = rate < 1 ? 0 : length * 1000 / rate;
    listener->OnPlayPosition(length, listenerContext);
    listener->OnPlayTime(&ms, listenerContext);
    Stop();
}

// The member definitions are in this .cpp, so another output type needs its own pair of lines here
// to link.
template class LSoundPlayerMeterThread<LSoundPlayerLLCA>;
template class LSoundPlayerTemplate<LSoundPlayerLLCA>;
