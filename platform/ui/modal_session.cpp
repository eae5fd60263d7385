/*
 * A session keeps its window on the application's modal stack and holds one reference for its
 * caller, from begin to end, while the caller steps the run loop in between.
 */
#include "platform/ui/modal_session.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace platform {

ModalSession* BeginModalSession(Window* window)
{
    if (!window)
        return nullptr;
    auto* session = new ModalSession;
    session->Retain();
    session->window_ = window;
    Application::Shared().PushModal(window);
    window->MakeKeyAndOrderFront();
    return session;
}

bool RunModalSession(ModalSession* session)
{
    if (!session || session->IsEnded())
        return false;
    platform::RunLoop::Step(false);
    return true;
}

void EndModalSession(ModalSession* session)
{
    if (!session || session->ended_)
        return;
    // Set before the pop, so a nested call to end the same session returns at once.
    session->ended_ = true;
    Application::Shared().PopModal(session->window_.get());
    session->window_ = nullptr;
    session->Release();
}

} // namespace platform
