#pragma once

// Modal sessions: a window made modal while the caller keeps control and
// turns the run loop one non-blocking step at a time (a long operation on
// the main thread with a progress window).

#include "platform/ui/object.h"

namespace platform {

class Window;

class ModalSession : public Object
{
public:
    Window* GetWindow() const { return window_.get(); }
    bool IsEnded() const { return ended_; }

private:
    friend ModalSession* BeginModalSession(Window*);
    friend void EndModalSession(ModalSession*);
    Ref<Window> window_;
    bool ended_ = false;
};

// Pushes the window onto the modal stack and makes it key and front. The
// caller owns the returned session until EndModalSession.
ModalSession* BeginModalSession(Window* window);
// One non-blocking run-loop iteration; false once the session has ended.
bool RunModalSession(ModalSession* session);
// Pops the window and releases the session.
void EndModalSession(ModalSession* session);

} // namespace platform
