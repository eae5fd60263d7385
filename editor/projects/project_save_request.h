#pragma once

// What a save hands the project writer: the target, the project and the walk
// over the main window's documents. Apart from the writer so that the
// window's documents can offer the walk without the writer's headers.

#include "audio/stream/counted_ptr.h"

#include <cstddef>
#include <string>

class KREditDocument;
class KRProject;
using KREditDocumentPtr = LCountedPtr<KREditDocument>;

// The main window's document containers in order, each with its file windows.
// The writer locks the walk for the whole file loop: a window closed meanwhile
// is only marked closing and goes at the unlock.
class KRProjectWindowWalk
{
public:
    virtual ~KRProjectWindowWalk() = default;
    virtual void LockWindows() = 0;
    virtual void UnlockWindows() = 0;
    virtual size_t ContainerCount() = 0;
    virtual size_t WindowCount(size_t container) = 0;
    // The window's document, or null while the window is being closed.
    virtual KREditDocumentPtr DocumentAt(size_t container, size_t window) = 0;
};

struct KRProjectSaveRequest
{
    std::string path;
    KRProject* project = nullptr;
    KRProjectWindowWalk* windows = nullptr;
    bool autoSave = false;
};
