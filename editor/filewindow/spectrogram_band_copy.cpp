/*
 * Turns the panel's and the document's selections into the form the effect operations read, and
 * runs their band copy on the window's document. Every route goes through ToEffectSelection, so
 * edge order and limits are settled in one place.
 */
#include "editor/filewindow/spectrogram_band_copy.h"

#include "audio/storage/cut_list.h"
#include "editor/filewindow/file_window.h"

#include <algorithm>

EffectSelection ToEffectSelection(const SelectionRange& selection, LSoundTime length)
{
    EffectSelection s;
    s.start = std::clamp<LSoundTime>(std::min(selection.start, selection.end), 0, length);
    // Ordering comes before clamping: in a sound of 500 frames, a selection running from 900 back
    // to -20 becomes 0 to 500.
    s.end = std::clamp<LSoundTime>(std::max(selection.start, selection.end), 0, length);
    s.lowFrequency = std::min(selection.lowFrequency, selection.highFrequency);
    s.highFrequency = std::max(selection.lowFrequency, selection.highFrequency);
    s.band = selection.spectral && s.lowFrequency != s.highFrequency;
    return s;
}

EffectSelection DocumentEffectSelection(const KREditDocument& d)
{
    const SelectionRange range{d.selectionStart, d.selectionEnd, d.lowFrequency, d.highFrequency,
                               d.spectralSelection};
    return ToEffectSelection(range, d.sound.GetLength());
}

int CopySpectrogramBand(LTaskContext* task, KRFileWindow& window, LCutListAudio* out)
{
    const KREditDocument* document = window.Document();
    if (!document)
        return 2;
    const LCutListAudio& sound = document->sound;
    return CopySelectionAudio(out, ToEffectSelection(window.spectrogram.selection, sound.GetLength()), task,
                              sound);
}
