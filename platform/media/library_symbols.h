#pragma once

// Functions of a library opened with dlopen, looked up into typed slots.

#include <dlfcn.h>

namespace platform {
namespace media {

// False when the library lacks the symbol (the slot is then null).
template <typename T> bool FindSymbol(void* library, const char* name, T& slot)
{
    slot = reinterpret_cast<T>(dlsym(library, name));
    return slot != nullptr;
}

} // namespace media
} // namespace platform
