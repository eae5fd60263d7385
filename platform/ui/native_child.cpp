/*
 * Forwards the making and destroying of native child windows to one installed backend table, held
 * by pointer, so the table must outlive its installation.
 */
#include "platform/ui/native_child.h"

namespace platform {

namespace {
const NativeChildBackend* gBackend = nullptr;
}

void SetNativeChildBackend(const NativeChildBackend* backend)
{
    gBackend = backend;
}

bool NativeChildWindowsAvailable()
{
    return gBackend != nullptr;
}

uint64_t CreateNativeChildWindow(View* view)
{
    return gBackend && view ? gBackend->create(view) : 0;
}

void DestroyNativeChildWindow(uint64_t id)
{
    if (gBackend && id)
        gBackend->destroy(id);
}

} // namespace platform
