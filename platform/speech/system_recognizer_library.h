#pragma once

// Loads a system recognizer component with dlopen and asks its factory for
// the class. The program never links a component.

#include "platform/speech/system_recognizer_api.h"

enum : int
{
    kRecognizerLibraryOk = 0,
    kRecognizerLibraryMissing = 1,  // no such file
    kRecognizerLibraryUnloadable = 2,
    kRecognizerLibraryNoClass = 3,
};

// On success handle and cls are set; the class stays usable while the handle
// is open (components are never unloaded while a process runs).
int OpenSystemRecognizerLibrary(const char* path, void** handle, const LSystemRecognizerClass** cls);
