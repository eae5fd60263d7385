#pragma once

// Copying a selection that the spectrogram panel limited to a frequency band:
// the selected time range is rendered through a band-pass into a new cache.

#include "editor/filewindow/waveform_view.h"

class LCutListAudio;
class LTaskContext;
class KRFileWindow;

// out := the selected time range of source; with a frequency band (spectral
// and two different edges) rendered band-limited into a new cache. 0 done,
// 1 cancelled, 2 failed.
int CopySelectionAudio(LCutListAudio* out, const SelectionRange& selection, LTaskContext* task,
                       const LCutListAudio& source);

// The band copy CopySelectedFrequencies waits for: the window's document
// sound over the panel's selection.
int CopySpectrogramBand(LTaskContext* task, KRFileWindow& window, LCutListAudio* out);
