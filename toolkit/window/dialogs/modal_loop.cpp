#include "toolkit/window/dialogs/modal_loop.h"

#include "core/threads/signal_object.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/modal_session.h"
#include "platform/ui/window.h"
#include "toolkit/window/base/window.h"

#include <poll.h>
#include <sys/time.h>

#include <vector>

namespace {
MainMenuEnabler gMenuEnabler = nullptr;
int gSuspensions = 0;
const char kSessionMarkKey = 0;
} // namespace

void SetMainMenuEnabler(MainMenuEnabler enabler)
{
    gMenuEnabler = enabler;
}

void EnterMenuSuspension()
{
    if (++gSuspensions == 1 && gMenuEnabler)
        gMenuEnabler(false);
}

void LeaveMenuSuspension()
{
    if (gSuspensions <= 0)
        return;
    if (--gSuspensions == 0 && gMenuEnabler)
        gMenuEnabler(true);
}

int MenuSuspensionCount()
{
    return gSuspensions;
}

uint32_t ElapsedMilliseconds(const timeval& start)
{
    timeval now;
    gettimeofday(&now, nullptr);
    return uint32_t(now.tv_sec - start.tv_sec) * 1000u + uint32_t(now.tv_usec / 1000) -
           uint32_t(start.tv_usec / 1000);
}

// The session of a window's content view, shared by the waits that join it.
// The last user ends it, so an inner wait never ends the session an outer
// wait still turns.
class LSessionMark : public platform::Object
{
public:
    platform::ModalSession* session = nullptr;
    platform::Ref<platform::View> view;
    int users = 0;
};

LModalTaskContext::~LModalTaskContext()
{
    if (session || suspended_)
        EndModalSession();
}

namespace {

platform::View* SessionView(LWindow* window)
{
    if (!window || !window->view)
        return nullptr;
    if (window->isTopLevel)
        return window->view.get();
    platform::Window* native = window->view->GetWindow();
    return native ? native->ContentView() : nullptr;
}

// Runs the loop until one source was handled or the time ran out; true when
// the time ran out.
bool RunLoopFor(uint32_t ms)
{
    bool expired = false;
    platform::RunLoop::Id timer = platform::RunLoop::AddTimer(ms, [&expired] { expired = true; });
    platform::RunLoop::Step(true);
    if (!expired)
        platform::RunLoop::Cancel(timer);
    return expired;
}

} // namespace

void LModalTaskContext::StepSession()
{
    if (session && session->session)
        platform::RunModalSession(session->session);
    // A process on its way out cancels the work its windows wait for.
    if (platform::Application::Shared().IsEnding())
        done = true;
}

bool LModalTaskContext::IsCancelled()
{
    if (done)
        return true;
    StepSession();
    return done;
}

int LModalTaskContext::Sleep(uint32_t ms)
{
    timeval start;
    gettimeofday(&start, nullptr);
    while (!done) {
        StepSession();
        // A step that cancels still reports the time as passed once it has.
        uint32_t elapsed = ElapsedMilliseconds(start);
        if (elapsed >= ms)
            return kWaitReady;
        if (done)
            break;
        if (RunLoopFor(ms - elapsed))
            return kWaitReady;
    }
    return kWaitCancelled;
}

int LModalTaskContext::WaitDescriptors(const int* fds, int count, uint32_t ms)
{
    // Watches only wake the loop; the descriptors are polled here.
    std::vector<platform::RunLoop::Id> watches;
    for (int i = 0; i < count; ++i)
        watches.push_back(platform::RunLoop::AddWatch(fds[i], platform::RunLoop::kReadable, 0,
                                                      [](int, unsigned) { return true; }));
    std::vector<pollfd> polls;
    for (int i = 0; i < count; ++i)
        polls.push_back({fds[i], POLLIN, 0});
    // kWaitReady, kWaitTimedOut when a descriptor failed (not open, or an
    // error without input), or -1 when nothing happened yet.
    auto readable = [&] {
        if (polls.empty())
            return -1;
        for (auto& p : polls)
            p.revents = 0;
        if (poll(polls.data(), polls.size(), 0) <= 0)
            return -1;
        return PollSetOutcome(polls.data(), polls.size());
    };
    timeval start;
    gettimeofday(&start, nullptr);
    int result;
    for (;;) {
        if (done) {
            result = kWaitCancelled;
            break;
        }
        StepSession();
        if (int state = readable(); state >= 0) {
            result = state;
            break;
        }
        if (done) {
            result = kWaitCancelled;
            break;
        }
        uint32_t elapsed = ElapsedMilliseconds(start);
        if (elapsed >= ms || RunLoopFor(ms - elapsed)) {
            result = kWaitTimedOut;
            break;
        }
        if (int state = readable(); state >= 0) {
            result = state;
            break;
        }
    }
    for (auto id : watches)
        platform::RunLoop::RemoveWatch(id);
    return result;
}

int LModalTaskContext::Wait(const LSignalObject& signal, uint32_t ms)
{
    int fd = signal.ReadFd();
    return WaitDescriptors(&fd, 1, ms);
}

int LModalTaskContext::WaitAny(LPollSet* set, uint32_t ms)
{
    std::vector<int> fds;
    if (set)
        for (uint64_t i = 0; i < set->count && i < uint64_t(LPollSet::kMaxEntries); ++i)
            fds.push_back(set->entries[i].fd);
    return WaitDescriptors(fds.data(), int(fds.size()), ms);
}

void LModalTaskContext::BeginModalSession()
{
    done = false;
    if (!modalWindow || !modalWindow->IsAlive()) {
        done = true;
        return;
    }
    if (!session) {
        platform::View* view = SessionView(modalWindow);
        platform::Window* native = modalWindow->view->GetWindow();
        if (!view || !native) {
            done = true;
            return;
        }
        auto* mark = static_cast<LSessionMark*>(view->AssociatedObject(&kSessionMarkKey));
        if (!mark || !mark->session) {
            auto fresh = platform::MakeRef<LSessionMark>();
            fresh->session = platform::BeginModalSession(native);
            fresh->view = view;
            view->SetAssociatedObject(&kSessionMarkKey, fresh.get());
            mark = fresh.get();
        }
        mark->Retain();
        ++mark->users;
        session = mark;
    }
    if (!suspended_) {
        EnterMenuSuspension();
        suspended_ = true;
    }
    StepSession();
}

void LModalTaskContext::EndModalSession()
{
    done = true;
    if (session) {
        LSessionMark* mark = session;
        session = nullptr;
        if (--mark->users == 0) {
            platform::EndModalSession(mark->session);
            mark->session = nullptr;
            if (mark->view && mark->view->AssociatedObject(&kSessionMarkKey) == mark)
                mark->view->RemoveAssociation(&kSessionMarkKey);
            mark->view = nullptr;
        }
        mark->Release();
    }
    if (suspended_) {
        suspended_ = false;
        LeaveMenuSuspension();
    }
}
