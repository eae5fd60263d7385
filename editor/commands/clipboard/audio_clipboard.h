#pragma once

// The audio clipboard: a ring of the last ten copied sounds, announced on the
// system clipboard as promised flavours (AIFF audio and the program's own),
// and the paste task that inserts a sound into a document, converting its
// format once when it differs.

#include "audio/storage/cut_list.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <cstdint>

class KREditDocument;
class LTaskContext;

inline constexpr int kClipboardRingSize = 10;
// The program's own flavour; the GTK clipboard carries it as the
// "application/x-klangor-internal" target.
extern const char kKlangorInternalFlavor[];

// Ten slots (empty, 44100 Hz mono until written), from first use to exit.
struct LAudioClipboardRing
{
    LCutListAudio slots[kClipboardRingSize];
    int writeIndex = 0;
    int lastWritten = -1; // none yet
    int count = 0;

    // The slot a paste reads; null before the first copy.
    const LCutListAudio* Last() const { return lastWritten < 0 ? nullptr : &slots[lastWritten]; }
};
LAudioClipboardRing& GetAudioClipboardRing();

// Stores a copy in the ring and announces the audio on the clipboard (which
// is cleared once per *pasteboardCleared).
void CopyAudioToClipboard(bool* pasteboardCleared, const LCutListAudio& sound);

struct PasteAudioRequest
{
    KREditDocument* document = nullptr; // its selection for a negative position
    LCutListAudio* target = nullptr;
    const LCutListAudio* sound = nullptr;
    LSoundTime position = -1; // frames; negative: the document's selection
};
// Replaces the range by the sound, converted first to the target's rate and
// channels when they differ (the converted copy then goes on the clipboard).
// 0 done, 1 cancelled, 2 failed; the target is unchanged unless done.
int PasteAudio(LTaskContext* task, const PasteAudioRequest& request);

class PasteAudioTask : public LTaskWorker
{
public:
    PasteAudioTask(LWindow* owner, const PasteAudioRequest& request)
        : LTaskWorker(owner, "Paste", 0), request(request)
    {
    }
    void Run() override { result = PasteAudio(this, request); }

    PasteAudioRequest request;
    int result = 2;
};
