#pragma once

// What another program gets when it pastes audio the editor copied: the
// clipboard ring's newest clip rendered on demand as a 16-bit dithered WAV
// file whose bytes go on the clipboard under the audio flavour.

#include "audio/stream/sound_source.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <cstdint>

namespace platform {
class View;
}

// Renders the stream into a private temporary WAV file, reads it back and
// puts the bytes on the clipboard; the file is always deleted. 0 done,
// 1 cancelled, 2 failed (nothing is put on the clipboard then).
int CopyStreamToSystemClipboard(LTaskContext* task, LSoundSourceBase* stream);

class SystemClipboardCopyTask : public LTaskWorker
{
public:
    SystemClipboardCopyTask(LWindow* owner, const LSoundSource& stream)
        : LTaskWorker(owner, "Copying audio to the system clipboard", 0), stream(stream)
    {
    }
    void Run() override { status = CopyStreamToSystemClipboard(this, stream.Get()); }

    LSoundSource stream;
    int status = 2;
};

// The ring's newest clip (an empty 44100 Hz mono one when none) for
// the program that asked; no message on failure. The task's status.
int CopyAudioToSystemClipboard(LWindow* owner, platform::View* ownerView);
