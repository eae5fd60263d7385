/*
 * Keeps copied sounds in one ring shared by the whole program and pastes a sound over a range of
 * another. A copy fills the slot at the write index before the clipboard is told of it. A paste
 * that needed converting copies its result back into the ring.
 */
#include "editor/commands/clipboard/audio_clipboard.h"

#include "editor/filewindow/edit_document.h"
#include "toolkit/window/transfer/clipboard.h"

#include <algorithm>

const char kKlangorInternalFlavor[] = "Klangor Internal";

LAudioClipboardRing& GetAudioClipboardRing()
{
    static LAudioClipboardRing ring;
    return ring;
}

void CopyAudioToClipboard(bool* pasteboardCleared, const LCutListAudio& sound)
{
    LAudioClipboardRing& ring = GetAudioClipboardRing();
    ring.slots[ring.writeIndex] = sound;
    // Promises only: the data is made when another program asks for it.
    ClipboardBeginWrite(pasteboardCleared);
    ClipboardPutData(kUTTypeAIFFAudio, nullptr, 0);
    ClipboardBeginWrite(pasteboardCleared);
    ClipboardPutData(kKlangorInternalFlavor, nullptr, 0);
    ring.lastWritten = ring.writeIndex;
    // After slot 9 the index returns to 0, so an eleventh copy replaces the oldest while count
    // stays at 10.
    ring.writeIndex = (ring.writeIndex + 1) % kClipboardRingSize;
    ring.count = std::min(ring.count + 1, kClipboardRingSize);
}

int PasteAudio(LTaskContext* task, const PasteAudioRequest& request)
{
    if (!request.target || !request.sound)
        return 2;
    LSoundTime start = request.position, end = request.position;
    if (request.position < 0) {
        start = request.document ? request.document->selectionStart : 0;
        end = request.document ? request.document->selectionEnd : 0;
        if (start > end)
            std::swap(start, end);
    }
    const LSoundTime length = request.target->GetLength();
    // Pasting at 150 into 100 frames gives 100 for both ends, which appends.
    start = std::clamp<LSoundTime>(start, 0, length);
    end = std::clamp<LSoundTime>(end, start, length);
    LCutListAudio& target = *request.target;
    if (request.sound->GetRate() == target.GetRate() &&
        request.sound->GetChannels() == target.GetChannels()) {
        target.DeleteRange(start, end);
        target.Insert(start, *request.sound);
        return 0;
    }
    LCutListAudio converted(*request.sound);
    LConvertAudioRequest convert;
    convert.list = &converted;
    convert.rate = target.GetRate();
    convert.channels = target.GetChannels();
    // The conversion works on a copy and comes before the delete, so returning here has changed
    // neither the target nor the source sound.
    const int status = ConvertAudioFormat(task, convert);
    if (status != 0)
        return status;
    target.DeleteRange(start, end);
    target.Insert(start, converted);
    // The next paste of this clip needs no conversion.
    bool cleared = false;
    CopyAudioToClipboard(&cleared, converted);
    return 0;
}
