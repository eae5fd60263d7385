#include "core/threads/main_thread_handoff.h"

#include "core/threads/signal_object.h"
#include "core/threads/thread.h"
#include "platform/runloop/run_loop.h"

#include <poll.h>
#include <sys/time.h>

#include <atomic>
#include <cerrno>
#include <vector>

using platform::RunLoop;

// Shared by a handler and the messages it has queued; a message that runs
// after Destroy finds no receiver and does nothing.
struct LNotifyMessageDispatcher
{
    std::mutex lock;
    LQueuedNotifyDataHandler* dataReceiver = nullptr;
    LThreadQueuedNotify* notifyReceiver = nullptr;
    bool draining = false;

    bool Accepting()
    {
        std::lock_guard<std::mutex> guard(lock);
        return !draining;
    }

    void Drain()
    {
        std::lock_guard<std::mutex> guard(lock);
        draining = true;
        dataReceiver = nullptr;
        notifyReceiver = nullptr;
    }
};

namespace {

struct NotifyData
{
    uint32_t code = 0;
    uint64_t intData = 0;
    bool hasData = false;
    std::vector<unsigned char> data;
};

} // namespace

// Queued data ------------------------------------------------------------------

LQueuedNotifyDataHandler::~LQueuedNotifyDataHandler()
{
    Destroy();
}

void LQueuedNotifyDataHandler::Create()
{
    auto dispatcher = std::make_shared<LNotifyMessageDispatcher>();
    dispatcher->dataReceiver = this;
    std::lock_guard<std::mutex> guard(lock_);
    if (dispatcher_)
        dispatcher_->Drain();
    dispatcher_ = std::move(dispatcher);
}

void LQueuedNotifyDataHandler::Destroy()
{
    std::shared_ptr<LNotifyMessageDispatcher> dispatcher;
    {
        std::lock_guard<std::mutex> guard(lock_);
        dispatcher = std::move(dispatcher_);
    }
    if (dispatcher)
        dispatcher->Drain();
}

bool LQueuedNotifyDataHandler::HasMainThreadObject()
{
    std::lock_guard<std::mutex> guard(lock_);
    return dispatcher_ != nullptr;
}

void LQueuedNotifyDataHandler::PostData(uint32_t code, const void* data, uint64_t lengthOrValue)
{
    std::shared_ptr<LNotifyMessageDispatcher> dispatcher;
    {
        std::lock_guard<std::mutex> guard(lock_);
        dispatcher = dispatcher_;
    }
    if (!dispatcher || !dispatcher->Accepting())
        return;
    auto message = std::make_shared<NotifyData>();
    message->code = code;
    message->intData = lengthOrValue;
    if (data) {
        message->hasData = true;
        const auto* bytes = static_cast<const unsigned char*>(data);
        message->data.assign(bytes, bytes + lengthOrValue);
    }
    RunLoop::Post([dispatcher, message] {
        LQueuedNotifyDataHandler* receiver;
        {
            std::lock_guard<std::mutex> guard(dispatcher->lock);
            receiver = dispatcher->dataReceiver;
        }
        if (!receiver)
            return;
        if (message->hasData)
            receiver->OnNotifyData(message->code, message->data.data(), message->data.size());
        else
            receiver->OnNotifyData(message->code, nullptr, message->intData);
    });
}

// Thread notification -----------------------------------------------------------

LThreadQueuedNotify::~LThreadQueuedNotify()
{
    Destroy();
}

void LThreadQueuedNotify::Create()
{
    auto dispatcher = std::make_shared<LNotifyMessageDispatcher>();
    dispatcher->notifyReceiver = this;
    std::lock_guard<std::mutex> guard(lock_);
    if (dispatcher_)
        dispatcher_->Drain();
    dispatcher_ = std::move(dispatcher);
}

void LThreadQueuedNotify::Destroy()
{
    std::shared_ptr<LNotifyMessageDispatcher> dispatcher;
    {
        std::lock_guard<std::mutex> guard(lock_);
        dispatcher = std::move(dispatcher_);
    }
    if (dispatcher)
        dispatcher->Drain();
}

void LThreadQueuedNotify::Post()
{
    std::shared_ptr<LNotifyMessageDispatcher> dispatcher;
    {
        std::lock_guard<std::mutex> guard(lock_);
        dispatcher = dispatcher_;
    }
    if (!dispatcher || !dispatcher->Accepting())
        return;
    if (RunLoop::IsMainThread()) {
        OnNotify();
        return;
    }
    RunLoop::Post([dispatcher] {
        LThreadQueuedNotify* receiver;
        {
            std::lock_guard<std::mutex> guard(dispatcher->lock);
            receiver = dispatcher->notifyReceiver;
        }
        if (receiver)
            receiver->OnNotify();
    });
}

// Window events -------------------------------------------------------------------

namespace {

LWindowEventHooks gHooks; // main thread only

bool RecordListed(const LIOSEventHandlerRecord* record)
{
    return gHooks.isListed ? gHooks.isListed(record) : true;
}

// State of a blocking send, shared by the sender and the queued delivery.
struct PendingSend
{
    LSignalObject done;
};

void ProcessQueuedEvent(LIOSEventHandlerRecord* record, uint32_t eventId, uint64_t data1, uint64_t data2)
{
    // The record may have been unlisted (its window destroyed) while queued;
    // it is then compared by address only, never read.
    if (RecordListed(record))
        DeliverWindowEvent(record, eventId, data1, data2);
}

} // namespace

void SetWindowEventHooks(const LWindowEventHooks& hooks)
{
    gHooks = hooks;
}

void DeliverWindowEvent(LIOSEventHandlerRecord* record, uint32_t eventId, uint64_t data1, uint64_t data2)
{
    if (!record || !record->window || eventId == kNoWindowEvent || !record->handler)
        return;
    if (gHooks.canReceive && !gHooks.canReceive(record->window))
        return;
    record->handler->OnInterWinMessage(eventId, data1, data2);
}

bool DispatchWindowEvent(LIOSEventHandlerRecord* record, uint32_t eventId, uint64_t data1, uint64_t data2,
                         bool wait, bool alwaysQueue)
{
    if (RunLoop::IsMainThread()) {
        if (!alwaysQueue)
            DeliverWindowEvent(record, eventId, data1, data2);
        else if (wait)
            ProcessQueuedEvent(record, eventId, data1, data2);
        else
            RunLoop::Post([=] { ProcessQueuedEvent(record, eventId, data1, data2); });
        return true;
    }
    if (!wait) {
        RunLoop::Post([=] { ProcessQueuedEvent(record, eventId, data1, data2); });
        return true;
    }
    auto pending = std::make_shared<PendingSend>();
    RunLoop::Post([=] {
        ProcessQueuedEvent(record, eventId, data1, data2);
        pending->done.Signal();
    });
    LThread* self = LThread::Current();
    pollfd entries[2] = {{pending->done.ReadFd(), POLLIN, 0},
                         {self ? self->StopSignal().ReadFd() : -1, POLLIN, 0}};
    for (;;) {
        int n = poll(entries, 2, -1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (entries[0].revents & POLLIN)
            return true;
        if (entries[1].revents & POLLIN)
            return false; // stopped: the event may still run later, unwatched
    }
}

// Waiting on the main thread -----------------------------------------------------

namespace {

std::atomic<bool> gDispatching{false};

uint64_t NowMs()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_usec) / 1000u;
}

} // namespace

void RunLoopWaitUntil(const std::function<bool()>& predicate, uint32_t ms)
{
    if (predicate())
        return;
    const uint64_t start = NowMs();
    for (;;) {
        uint64_t spent = NowMs() - start;
        if (spent >= ms)
            return;
        // A timer for the time left bounds the blocking iteration.
        RunLoop::Id timer = RunLoop::AddTimer(static_cast<unsigned>(ms - spent), [] {});
        RunLoop::Step(true);
        RunLoop::Cancel(timer);
        DispatchPendingEvents();
        if (predicate() || NowMs() - start >= ms)
            return;
    }
}

void DispatchPendingEvents()
{
    // Bounded, so a source that is always ready (work that posts more work)
    // cannot keep the caller here.
    constexpr int kMaxDispatches = 10000;
    bool outer = !gDispatching.exchange(true);
    for (int i = 0; i < kMaxDispatches && RunLoop::Step(false); ++i) {
    }
    if (outer)
        gDispatching = false;
}

bool IsDispatchingPendingEvents()
{
    return gDispatching.load();
}
