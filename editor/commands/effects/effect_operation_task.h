#pragma once

// Progress tasks of the effect commands: one runs an operation over the
// selection of the active file, one takes the noise sample from it.

#include "editor/commands/effects/noise_reduction.h"
#include "editor/commands/effects/stream/stream_effect_operation.h"
#include "editor/filewindow/edit_document.h"
#include "toolkit/window/dialogs/progress_window.h"

class KREffectOperationTask : public LTaskWorker
{
public:
    // The flag is set for stream operations, which carry their document.
    KREffectOperationTask(LWindow* owner, const char* title, KREffectOperation* operation)
        : LTaskWorker(owner, title, 0), operation(operation),
          copySelectionEnd(dynamic_cast<KRStreamEffectOperation*>(operation) != nullptr)
    {
    }
    // Applies the operation with this task as its progress; on success with
    // the flag set the document's selection end follows the operation's.
    void Run() override;

    KREffectOperation* operation;
    int status = 2;
    bool copySelectionEnd;
};

class NoiseSampleTask : public LTaskWorker
{
public:
    NoiseSampleTask(LWindow* owner, const KREditDocument* document)
        : LTaskWorker(owner, "Get Noise Sample", 0), document(document)
    {
    }
    // Takes the sample from the document's selection.
    void Run() override;

    const KREditDocument* document;
    int status = 2;
};
