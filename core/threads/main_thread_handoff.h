#pragma once

// Carrying work from any thread to the main thread, on the run loop's posted
// work queue:
// - window events for the message handler registered for a window;
// - LQueuedNotifyDataHandler: copies of (code, data, length), in order;
// - LThreadQueuedNotify: a "something happened" call.
// Posts from one thread to one handler arrive in the order they were made,
// also inside nested (modal) loops. After Destroy nothing reaches the handler,
// not even what was queued before.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class LWindow;
struct LNotifyMessageDispatcher;

// Queued data ------------------------------------------------------------------

class LQueuedNotifyDataHandler
{
public:
    LQueuedNotifyDataHandler() = default;
    virtual ~LQueuedNotifyDataHandler();
    LQueuedNotifyDataHandler(const LQueuedNotifyDataHandler&) = delete;
    LQueuedNotifyDataHandler& operator=(const LQueuedNotifyDataHandler&) = delete;

    // Runs on the main thread. data is null when none was posted; then
    // lengthOrValue carries the posted integer.
    virtual void OnNotifyData(uint32_t code, const void* data, uint64_t lengthOrValue) = 0;

    // Creates the main-thread object; called by the owner on the main thread.
    void Create();
    // Drops everything queued and all later posts. Main thread.
    void Destroy();
    bool HasMainThreadObject();

    // Any thread. The data is copied now; the caller may reuse its buffer.
    void PostData(uint32_t code, const void* data, uint64_t lengthOrValue);

private:
    std::mutex lock_;
    std::shared_ptr<LNotifyMessageDispatcher> dispatcher_;
};

// Thread notification -----------------------------------------------------------

class LThreadQueuedNotify
{
public:
    LThreadQueuedNotify() = default;
    virtual ~LThreadQueuedNotify();
    LThreadQueuedNotify(const LThreadQueuedNotify&) = delete;
    LThreadQueuedNotify& operator=(const LThreadQueuedNotify&) = delete;

    virtual void OnNotify() = 0;

    void Create();
    void Destroy();
    // On the main thread OnNotify runs at once, ahead of queued posts.
    void Post();

private:
    std::mutex lock_;
    std::shared_ptr<LNotifyMessageDispatcher> dispatcher_;
};

// Window events -------------------------------------------------------------------

class LInterWinMessageHandler
{
public:
    virtual void OnInterWinMessage(uint32_t eventId, uint64_t data1, uint64_t data2) = 0;

protected:
    ~LInterWinMessageHandler() = default;
};

// One entry of the window message-handler list the toolkit keeps.
struct LIOSEventHandlerRecord
{
    LIOSEventHandlerRecord* next = nullptr;
    LWindow* window = nullptr;
    LInterWinMessageHandler* handler = nullptr;
};

// What the hand-off needs to know of windows, supplied by the toolkit (main
// thread only): whether a record is still in the global list, and whether
// its window can take events (it has a view in a superview and is not being
// destroyed). Without hooks every record counts as listed and a record with
// a window as able to receive.
struct LWindowEventHooks
{
    bool (*isListed)(const LIOSEventHandlerRecord* record) = nullptr;
    bool (*canReceive)(LWindow* window) = nullptr;
};
void SetWindowEventHooks(const LWindowEventHooks& hooks);

constexpr uint32_t kNoWindowEvent = 0xFFFFFFFFu;

// Calls the record's handler when its window can take the event and the id
// is not kNoWindowEvent. Main thread.
void DeliverWindowEvent(LIOSEventHandlerRecord* record, uint32_t eventId, uint64_t data1, uint64_t data2);

// Any thread. On the main thread without alwaysQueue the event is delivered at
// once; otherwise it is queued for the main thread, where it reaches the
// handler only if the record is still listed. With wait the caller blocks
// until it has been handled; a waiting LThread is released by its stop signal
// instead, so a main thread that stops and waits for that worker (at shut-down)
// never deadlocks with it. Answers false when the wait was given up that way.
bool DispatchWindowEvent(LIOSEventHandlerRecord* record, uint32_t eventId, uint64_t data1, uint64_t data2,
                         bool wait, bool alwaysQueue);

// Waiting on the main thread -----------------------------------------------------

// Runs the loop one handled source at a time, dispatching pending events in
// between, until the predicate holds or ms have passed.
void RunLoopWaitUntil(const std::function<bool()>& predicate, uint32_t ms);

// Dispatches everything that is ready without waiting.
void DispatchPendingEvents();
// True while DispatchPendingEvents runs.
bool IsDispatchingPendingEvents();
