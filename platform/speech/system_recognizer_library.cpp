/*
 * Opens a component in steps that each have their own failure answer: the file exists, it loads,
 * its factory gives a class.
 */
#include "platform/speech/system_recognizer_library.h"

#include <dlfcn.h>
#include <unistd.h>

int OpenSystemRecognizerLibrary(const char* path, void** handle, const LSystemRecognizerClass** cls)
{
    *handle = nullptr;
    *cls = nullptr;
    if (!path || !*path || access(path, F_OK) != 0)
        return kRecognizerLibraryMissing;
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return kRecognizerLibraryUnloadable;
    auto factory = reinterpret_cast<LSystemRecognizerFactory>(dlsym(library, kSystemRecognizerFactory));
    const LSystemRecognizerClass* found = factory ? factory() : nullptr;
    if (!found) {
        // Without a class the library is closed again, so a failure leaves both outputs null.
        dlclose(library);
        return kRecognizerLibraryNoClass;
    }
    *handle = library;
    *cls = found;
    return kRecognizerLibraryOk;
}
