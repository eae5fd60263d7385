/*
 * Runs the writer on the worker with a posting context and replays its posted calls on the target
 * in OnNotifyData, so Run itself leaves the target alone.
 */
#include "core/threads/write_sound_thread.h"

#include "core/threads/posted_calls.h"

LWriteSoundThread::LWriteSoundThread(LTaskContext* target, const SoundWriteJob* job,
                                     LSoundWriteFunction write)
    : target_(target), job_(job), write_(write)
{
    Create();
}

LWriteSoundThread::~LWriteSoundThread()
{
    // Run uses job_, result_ and done_, so the thread must finish before Destroy.
    StopAndWait();
    Destroy();
}

void LWriteSoundThread::Run()
{
    LPostingTaskContext context(this, this);
    result_ = write_ ? write_(&context, job_) : 2;
    context.SetHandler(nullptr);
    // Signalled after result_ is stored, so a waiter on DoneSignal reads the final code.
    done_.Signal();
}

void LWriteSoundThread::OnNotifyData(uint32_t code, const void* data, uint64_t lengthOrValue)
{
    // Once stopped, whatever is still queued is stale.
    if (IsCancelled() || code > kPostedEndIndeterminate || !target_)
        return;
    ReplayPostedCall(target_, code, data, lengthOrValue);
}
