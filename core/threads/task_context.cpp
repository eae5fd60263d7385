#include "core/threads/task_context.h"

#include "core/threads/main_thread_handoff.h"
#include "core/threads/poll_resuming.h"
#include "core/threads/signal_object.h"

#include <time.h>

#include <cerrno>
#include <climits>
#include <cstring>

bool IsPollEntryReady(short revents)
{
    if (revents == 0 || (revents & POLLNVAL))
        return false;
    if ((revents & POLLERR) && !(revents & (POLLIN | POLLHUP)))
        return false;
    return true;
}

int PollSetOutcome(const pollfd* entries, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        if (IsPollEntryReady(entries[i].revents))
            return kWaitReady;
    return kWaitTimedOut;
}

int PollResumingAfterSignals(pollfd* entries, nfds_t count, uint32_t ms)
{
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int timeout = -1;
        if (ms != kWaitForever) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            // In nanoseconds, and the rest rounded up: taking whole
            // milliseconds of each part apart could count a millisecond not
            // yet spent and end the wait before its time.
            const int64_t spentNs =
                int64_t(now.tv_sec - start.tv_sec) * 1000000000 + (now.tv_nsec - start.tv_nsec);
            const int64_t leftNs = int64_t(ms) * 1000000 - spentNs;
            const int64_t left = leftNs <= 0 ? 0 : (leftNs + 999999) / 1000000;
            timeout = left > INT_MAX ? INT_MAX : static_cast<int>(left);
        }
        const int n = poll(entries, count, timeout);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

int LTaskContext::WaitForCancel()
{
    return Sleep(kWaitForever);
}

int LTaskContext::WaitSignal(const LSignalObject& signal)
{
    return Wait(signal, kWaitForever);
}

int LTaskContext::WaitAnyForever(LPollSet* set)
{
    return WaitAny(set, kWaitForever);
}

void LTaskContext::ShowMessage(const char*) {}
void LTaskContext::SetStatusText(const char*, int) {}
void LTaskContext::SetProgress(double) {}
void LTaskContext::BeginIndeterminateProgress() {}
void LTaskContext::EndIndeterminateProgress() {}

// ShowMessageFormatted ---------------------------------------------------------

void ShowMessageFormattedArgs(LTaskContext* context, const char* format, const LFormatArg* args)
{
    constexpr int32_t kMaxMessage = 8191;
    char text[kMaxMessage + 1];
    FormatToBuffer(text, sizeof text, format, args);
    context->ShowMessage(text);
}

// LNullTaskContext ---------------------------------------------------------------

int LNullTaskContext::Sleep(uint32_t ms)
{
    timespec want{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    timespec left{};
    while (nanosleep(&want, &left) != 0 && errno == EINTR)
        want = left;
    return kWaitReady;
}

int LNullTaskContext::Wait(const LSignalObject& signal, uint32_t ms)
{
    // A signal without descriptor would make poll sleep out the whole time
    // and still report nothing: answer at once.
    if (signal.ReadFd() < 0)
        return kWaitTimedOut;
    // A signal delivered to this thread must not end the wait early: a caller
    // waiting for another thread's result would go on before it is there.
    pollfd entry{signal.ReadFd(), POLLIN, 0};
    return PollResumingAfterSignals(&entry, 1, ms) > 0 ? PollSetOutcome(&entry, 1) : kWaitTimedOut;
}

int LNullTaskContext::WaitAny(LPollSet* set, uint32_t ms)
{
    if (!set || set->count == 0)
        return kWaitTimedOut;
    if (PollResumingAfterSignals(set->entries, static_cast<nfds_t>(set->count), ms) <= 0)
        return kWaitTimedOut;
    return PollSetOutcome(set->entries, set->count);
}

// LPostingTaskContext --------------------------------------------------------------

bool LPostingTaskContext::IsCancelled()
{
    return parent_->IsCancelled();
}
int LPostingTaskContext::Sleep(uint32_t ms)
{
    return parent_->Sleep(ms);
}
int LPostingTaskContext::Wait(const LSignalObject& signal, uint32_t ms)
{
    return parent_->Wait(signal, ms);
}
int LPostingTaskContext::WaitAny(LPollSet* set, uint32_t ms)
{
    return parent_->WaitAny(set, ms);
}
int LPostingTaskContext::WaitForCancel()
{
    return parent_->WaitForCancel();
}
int LPostingTaskContext::WaitSignal(const LSignalObject& signal)
{
    return parent_->WaitSignal(signal);
}
int LPostingTaskContext::WaitAnyForever(LPollSet* set)
{
    return parent_->WaitAnyForever(set);
}

void LPostingTaskContext::Post(uint32_t code, const void* data, uint64_t length)
{
    if (handler_)
        handler_->PostData(code, data, length);
}

void LPostingTaskContext::ShowMessage(const char* text)
{
    parent_->ShowMessage(text);
    Post(kPostedShowMessage, text, std::strlen(text) + 1);
}

void LPostingTaskContext::SetStatusText(const char* text, int line)
{
    parent_->SetStatusText(text, line);
    LPostedStatusText record{};
    std::strncpy(record.text, text, sizeof record.text - 1);
    record.line = line;
    Post(kPostedStatusText, &record, sizeof record);
}

void LPostingTaskContext::SetProgress(double fraction)
{
    parent_->SetProgress(fraction);
    Post(kPostedProgress, &fraction, sizeof fraction);
}

void LPostingTaskContext::BeginIndeterminateProgress()
{
    parent_->BeginIndeterminateProgress();
    Post(kPostedBeginIndeterminate, nullptr, 0);
}

void LPostingTaskContext::EndIndeterminateProgress()
{
    parent_->EndIndeterminateProgress();
    Post(kPostedEndIndeterminate, nullptr, 0);
}

// LSubTaskContext -------------------------------------------------------------------

bool LSubTaskContext::IsCancelled()
{
    return parent_->IsCancelled();
}
int LSubTaskContext::Sleep(uint32_t ms)
{
    return parent_->Sleep(ms);
}
int LSubTaskContext::Wait(const LSignalObject& signal, uint32_t ms)
{
    return parent_->Wait(signal, ms);
}
int LSubTaskContext::WaitAny(LPollSet* set, uint32_t ms)
{
    return parent_->WaitAny(set, ms);
}
int LSubTaskContext::WaitForCancel()
{
    return parent_->WaitForCancel();
}
int LSubTaskContext::WaitSignal(const LSignalObject& signal)
{
    return parent_->WaitSignal(signal);
}
int LSubTaskContext::WaitAnyForever(LPollSet* set)
{
    return parent_->WaitAnyForever(set);
}
void LSubTaskContext::ShowMessage(const char* text)
{
    parent_->ShowMessage(text);
}
void LSubTaskContext::SetStatusText(const char* text, int line)
{
    parent_->SetStatusText(text, line + 1);
}
void LSubTaskContext::SetProgress(double fraction)
{
    parent_->SetProgress(fraction * scale_ + offset_);
}
void LForwardingTaskContext::SetStatusText(const char* text, int line)
{
    Parent()->SetStatusText(text, line);
}
void LQuietTaskContext::ShowMessage(const char*)
{
}
