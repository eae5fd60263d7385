/*
 * Wraps GLib's default main context as the process's run loop and feeds it from three kinds of
 * source: posted work, timers and descriptor watches. Post may be called from another thread,
 * since its queue has a lock and it wakes the context; the loop stack and the watch table have no
 * lock and belong to the main thread. Callbacks may run nested loops or remove their own watch, so
 * state is detached or looked up again around each call. Run and Step both dispatch the same
 * sources.
 */
#include "platform/runloop/run_loop.h"

#include <glib-unix.h>
#include <glib.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform {
namespace {

// Atomic because other threads ask IsMainThread. Until MarkMainThread has run it holds the id of
// no thread, and the answer is false.
std::atomic<std::thread::id> gMainThread{};
// The innermost running loop is last.
std::vector<GMainLoop*> gLoops; // main thread only

GMainContext* Context()
{
    return g_main_context_default();
}

// Posted work ------------------------------------------------------------

struct PostQueue
{
    // Guards items. It is released before an item runs, so that work may post more work.
    std::mutex lock;
    std::deque<std::function<void()>> items;
};

PostQueue& Queue()
{
    static PostQueue* queue = new PostQueue; // outlives static destruction
    return *queue;
}

// Says whether work is ready before the poll. The -1 sets no time limit for the wait; Post ends it
// with a wakeup.
gboolean PostPrepare(GSource*, gint* timeout)
{
    *timeout = -1;
    std::lock_guard<std::mutex> guard(Queue().lock);
    return !Queue().items.empty();
}

// Asked again after the poll, for items that arrived while it waited.
gboolean PostCheck(GSource*)
{
    std::lock_guard<std::mutex> guard(Queue().lock);
    return !Queue().items.empty();
}

gboolean PostDispatch(GSource*, GSourceFunc, gpointer)
{
    // One item per dispatch keeps the order when an item runs a nested loop
    // (the source may recurse, and the nested level picks up the next item).
    std::function<void()> work;
    {
        std::lock_guard<std::mutex> guard(Queue().lock);
        // A nested loop may have taken the item since the check.
        if (Queue().items.empty())
            return G_SOURCE_CONTINUE;
        work = std::move(Queue().items.front());
        Queue().items.pop_front();
    }
    if (work)
        work();
    return G_SOURCE_CONTINUE;
}

GSourceFuncs gPostFuncs = {PostPrepare, PostCheck, PostDispatch, nullptr, nullptr, nullptr};

// Called from each entry point that posts or runs, so the order of first use does not matter and
// the source is attached once.
void EnsurePostSource()
{
    static std::once_flag once;
    std::call_once(once, [] {
        GSource* source = g_source_new(&gPostFuncs, sizeof(GSource));
        // GLib otherwise blocks a source while its own dispatch is running, and a nested loop
        // inside a posted item would get no posted work.
        g_source_set_can_recurse(source, TRUE);
        g_source_set_name(source, "klangor-posted-work");
        g_source_attach(source, Context());
        g_source_unref(source);
    });
}

// Timers -----------------------------------------------------------------

struct TimerData
{
    // Only one of the two is set. TimerFired tests repeat first and treats the timer as a single
    // shot when it is empty.
    std::function<void()> once;
    std::function<bool()> repeat;
};

gboolean TimerFired(gpointer data)
{
    auto* timer = static_cast<TimerData*>(data);
    if (timer->repeat)
        return timer->repeat() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    // Move out first: the callback may cancel this very timer.
    auto callback = std::move(timer->once);
    timer->once = nullptr;
    if (callback)
        callback();
    return G_SOURCE_REMOVE;
}

void TimerFree(gpointer data)
{
    delete static_cast<TimerData*>(data);
}

// Takes ownership of data: the source calls TimerFree when it is destroyed, whether the timer has
// finished or was cancelled. The context keeps its own reference, so ours can go at once.
RunLoop::Id AttachTimer(unsigned milliseconds, TimerData* data)
{
    GSource* source = g_timeout_source_new(milliseconds);
    g_source_set_callback(source, TimerFired, data, TimerFree);
    RunLoop::Id id = g_source_attach(source, Context());
    g_source_unref(source);
    return id;
}

// Descriptor watches -----------------------------------------------------

struct Watch
{
    // Drawn from gNextWatchId, not from GLib's source ids. A watch is ended with RemoveWatch;
    // Cancel looks only among the sources.
    RunLoop::Id id = 0;
    int fd = -1;
    int timeoutMs = 0;
    // The watch holds a reference of its own to both sources, released in DestroyWatch or when a
    // timeout ends.
    GSource* fdSource = nullptr;
    GSource* timeoutSource = nullptr;
    std::function<bool(int, unsigned)> callback;
};

std::unordered_map<RunLoop::Id, Watch*>& Watches()
{
    static auto* watches = new std::unordered_map<RunLoop::Id, Watch*>;
    return *watches;
}
RunLoop::Id gNextWatchId = 1;

// Frees the watch, so the pointer is dead afterwards. Taking it out of the table is what tells
// Deliver that it is gone.
void DestroyWatch(Watch* watch)
{
    Watches().erase(watch->id);
    if (watch->fdSource) {
        g_source_destroy(watch->fdSource);
        g_source_unref(watch->fdSource);
    }
    if (watch->timeoutSource) {
        g_source_destroy(watch->timeoutSource);
        g_source_unref(watch->timeoutSource);
    }
    delete watch;
}

gboolean WatchTimedOut(gpointer data);

// The time counts from the last delivery, not from the start. With 500 ms and an event at 300, the
// next timeout is due about 500 ms after that callback returns. A value of 0 or below means no
// timeout.
void RestartWatchTimeout(Watch* watch)
{
    if (watch->timeoutSource) {
        g_source_destroy(watch->timeoutSource);
        g_source_unref(watch->timeoutSource);
        watch->timeoutSource = nullptr;
    }
    if (watch->timeoutMs <= 0)
        return;
    watch->timeoutSource = g_timeout_source_new(static_cast<guint>(watch->timeoutMs));
    g_source_set_callback(watch->timeoutSource, WatchTimedOut, watch, nullptr);
    g_source_attach(watch->timeoutSource, Context());
}

// Runs the callback; the watch may be removed from inside it, so it is looked
// up again by id afterwards.
void Deliver(RunLoop::Id id, unsigned ready)
{
    auto it = Watches().find(id);
    if (it == Watches().end())
        return;
    Watch* watch = it->second;
    auto callback = watch->callback; // keep alive across a removal inside it
    bool keep = callback(watch->fd, ready);
    it = Watches().find(id);
    if (it == Watches().end())
        return;
    if (!keep)
        DestroyWatch(it->second);
    else
        RestartWatchTimeout(it->second);
}

gboolean WatchTimedOut(gpointer data)
{
    auto* watch = static_cast<Watch*>(data);
    // This source is finished either way; detach it before the callback runs.
    g_source_unref(watch->timeoutSource);
    // With the pointer cleared, DestroyWatch and RestartWatchTimeout leave this source alone. If
    // the callback returns true, a new timeout is started.
    watch->timeoutSource = nullptr;
    Deliver(watch->id, RunLoop::kTimedOut);
    return G_SOURCE_REMOVE;
}

// Several conditions go out in one call: data followed by a hang-up can arrive as kReadable and
// kHangUp together.
gboolean WatchReady(gint, GIOCondition condition, gpointer data)
{
    auto* watch = static_cast<Watch*>(data);
    unsigned ready = 0;
    if (condition & (G_IO_IN | G_IO_PRI))
        ready |= RunLoop::kReadable;
    if (condition & G_IO_OUT)
        ready |= RunLoop::kWritable;
    if (condition & G_IO_HUP)
        ready |= RunLoop::kHangUp;
    if (condition & (G_IO_ERR | G_IO_NVAL))
        ready |= RunLoop::kError;
    RunLoop::Id id = watch->id;
    Deliver(id, ready);
    // Removal happened (if at all) through DestroyWatch, which destroyed this source.
    return G_SOURCE_CONTINUE;
}

} // namespace

void RunLoop::MarkMainThread()
{
    gMainThread = std::this_thread::get_id();
    // Makes this thread the owner of the context, so another thread cannot iterate it.
    g_main_context_acquire(Context());
    EnsurePostSource();
}

bool RunLoop::IsMainThread()
{
    return gMainThread.load() == std::this_thread::get_id();
}

void RunLoop::Run()
{
    EnsurePostSource();
    GMainLoop* loop = g_main_loop_new(Context(), FALSE);
    gLoops.push_back(loop);
    g_main_loop_run(loop);
    // Loops nest through callbacks, so an inner Run returns before the outer one can, and the last
    // entry is this loop.
    gLoops.pop_back();
    g_main_loop_unref(loop);
}

void RunLoop::Quit()
{
    if (!gLoops.empty())
        g_main_loop_quit(gLoops.back());
}

// Marks every level to stop; each Run returns in turn as the callbacks above it finish.
void RunLoop::QuitAll()
{
    for (GMainLoop* loop : gLoops)
        g_main_loop_quit(loop);
}

int RunLoop::Depth()
{
    return static_cast<int>(gLoops.size());
}

// Adds no entry to gLoops, so Depth does not count it and Quit does not end it.
bool RunLoop::Step(bool mayBlock)
{
    EnsurePostSource();
    return g_main_context_iteration(Context(), mayBlock ? TRUE : FALSE);
}

RunLoop::Id RunLoop::AddTimer(unsigned milliseconds, std::function<void()> callback)
{
    auto* data = new TimerData;
    data->once = std::move(callback);
    return AttachTimer(milliseconds, data);
}

RunLoop::Id RunLoop::AddRepeatingTimer(unsigned milliseconds, std::function<bool()> callback)
{
    auto* data = new TimerData;
    data->repeat = std::move(callback);
    return AttachTimer(milliseconds, data);
}

// Zero stands for no timer, and the id of a timer that has finished finds no source, so both are
// ignored.
void RunLoop::Cancel(Id id)
{
    if (id == 0)
        return;
    if (GSource* source = g_main_context_find_source_by_id(Context(), id))
        g_source_destroy(source);
}

int64_t RunLoop::TimerRemainingMs(Id id)
{
    GSource* source = id ? g_main_context_find_source_by_id(Context(), id) : nullptr;
    if (!source || g_source_is_destroyed(source))
        return -1;
    gint64 ready = g_source_get_ready_time(source);
    if (ready < 0)
        return -1;
    gint64 left = ready - g_get_monotonic_time();
    // Microseconds are rounded up, so a timer not yet due does not report 0: 1500 left gives (1500
    // + 999) / 1000 = 2.
    return left > 0 ? (left + 999) / 1000 : 0;
}

bool RunLoop::FireTimerSoon(Id id)
{
    GSource* source = id ? g_main_context_find_source_by_id(Context(), id) : nullptr;
    if (!source || g_source_is_destroyed(source) || g_source_get_ready_time(source) < 0)
        return false;
    // Time 0 has already passed, so the timer is dispatched by a coming loop iteration and not
    // inside this call.
    g_source_set_ready_time(source, 0);
    return true;
}

RunLoop::Id RunLoop::AddWatch(int fd, unsigned conditions, int timeoutMs,
                              std::function<bool(int fd, unsigned ready)> callback)
{
    auto* watch = new Watch;
    watch->id = gNextWatchId++;
    // Keeps 0 out of use as an id after the counter wraps.
    if (gNextWatchId == 0)
        gNextWatchId = 1;
    watch->fd = fd;
    watch->timeoutMs = timeoutMs;
    watch->callback = std::move(callback);
    // Hang-up and errors are watched whatever the caller asked for.
    unsigned gio = G_IO_HUP | G_IO_ERR;
    if (conditions & kReadable)
        gio |= G_IO_IN | G_IO_PRI;
    if (conditions & kWritable)
        gio |= G_IO_OUT;
    watch->fdSource = g_unix_fd_source_new(fd, static_cast<GIOCondition>(gio));
    // The source gets the bare pointer without a free function, because DestroyWatch deletes the
    // watch.
    g_source_set_callback(watch->fdSource, G_SOURCE_FUNC(WatchReady), watch, nullptr);
    g_source_attach(watch->fdSource, Context());
    Watches()[watch->id] = watch;
    RestartWatchTimeout(watch);
    return watch->id;
}

void RunLoop::RemoveWatch(Id id)
{
    auto it = Watches().find(id);
    if (it != Watches().end())
        DestroyWatch(it->second);
}

void RunLoop::Post(std::function<void()> work)
{
    EnsurePostSource();
    {
        std::lock_guard<std::mutex> guard(Queue().lock);
        Queue().items.push_back(std::move(work));
    }
    // Must follow the push: a loop asleep in its poll would otherwise leave the item until
    // something else woke it.
    g_main_context_wakeup(Context());
}

// An item already being run is no longer counted, and other threads may change the number right
// after the return.
size_t RunLoop::PendingPosts()
{
    std::lock_guard<std::mutex> guard(Queue().lock);
    return Queue().items.size();
}

} // namespace platform
