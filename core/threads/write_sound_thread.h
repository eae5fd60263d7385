#pragma once

// Runs an audio write job on a worker thread while a progress window on the
// main thread stays responsive: the job reports through a posting context,
// and its status, progress and messages are replayed on the target context
// on the main thread. The job and the writer come from the audio library
// (SoundWriteJob, WriteSourceToSink); this thread only passes them on.

#include "core/threads/main_thread_handoff.h"
#include "core/threads/thread.h"

#include <cstdint>

struct SoundWriteJob;
using LSoundWriteFunction = uint8_t (*)(LTaskContext* task, const SoundWriteJob* job);

class LWriteSoundThread : public LThread, public LQueuedNotifyDataHandler
{
public:
    // Create and destroy on the main thread; the target outlives the thread.
    LWriteSoundThread(LTaskContext* target, const SoundWriteJob* job, LSoundWriteFunction write);
    ~LWriteSoundThread() override;

    // Set when the job has returned; result holds its code (2 until then).
    const LSignalObject& DoneSignal() const { return done_; }
    int Result() const { return result_; }

    void OnNotifyData(uint32_t code, const void* data, uint64_t lengthOrValue) override;

protected:
    void Run() override;

private:
    LTaskContext* target_;
    const SoundWriteJob* job_;
    LSoundWriteFunction write_;
    LSignalObject done_;
    int result_ = 2;
};
