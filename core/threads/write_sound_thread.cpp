#include "core/threads/write_sound_thread.h"

#include <cstring>

LWriteSoundThread::LWriteSoundThread(LTaskContext* target, const SoundWriteJob* job,
                                     LSoundWriteFunction write)
    : target_(target), job_(job), write_(write)
{
    Create();
}

LWriteSoundThread::~LWriteSoundThread()
{
    StopAndWait();
    Destroy();
}

void LWriteSoundThread::Run()
{
    LPostingTaskContext context(this, this);
    result_ = write_ ? write_(&context, job_) : 2;
    context.SetHandler(nullptr);
    done_.Signal();
}

void LWriteSoundThread::OnNotifyData(uint32_t code, const void* data, uint64_t lengthOrValue)
{
    // Once stopped, whatever is still queued is stale.
    if (IsCancelled() || code > kPostedEndIndeterminate || !target_)
        return;
    switch (code) {
    case kPostedShowMessage:
        if (data && lengthOrValue > 0 && static_cast<const char*>(data)[lengthOrValue - 1] == '\0')
            target_->ShowMessage(static_cast<const char*>(data));
        break;
    case kPostedStatusText:
        if (data && lengthOrValue == sizeof(LPostedStatusText)) {
            LPostedStatusText record;
            std::memcpy(&record, data, sizeof record);
            record.text[sizeof record.text - 1] = '\0';
            target_->SetStatusText(record.text, record.line);
        }
        break;
    case kPostedProgress:
        if (data && lengthOrValue == sizeof(double)) {
            double fraction;
            std::memcpy(&fraction, data, sizeof fraction);
            target_->SetProgress(fraction);
        }
        break;
    case kPostedBeginIndeterminate:
        target_->BeginIndeterminateProgress();
        break;
    case kPostedEndIndeterminate:
        target_->EndIndeterminateProgress();
        break;
    }
}
