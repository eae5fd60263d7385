#pragma once

// A native window placed over a view, for code that draws into a window of
// its own (a hosted plug-in's editor): under the GTK backend on X11 an X
// window inside the view's window at the view's place, named by its X id.
// Backends without native windows (headless) offer none: 0.

#include <cstdint>

namespace platform {

class View;

struct NativeChildBackend
{
    uint64_t (*create)(View* view);
    void (*destroy)(uint64_t id);
};

// The backend that makes them; null takes them away.
void SetNativeChildBackend(const NativeChildBackend* backend);
bool NativeChildWindowsAvailable();
// 0 when none can be made (no backend, no window, the view not in one).
uint64_t CreateNativeChildWindow(View* view);
void DestroyNativeChildWindow(uint64_t id);

} // namespace platform
