#pragma once

// Copying a selection that the spectrogram panel limited to a frequency band:
// the effect operations' band copy over the panel's selection.

#include "editor/filewindow/waveform_view.h"
#include "effects/framework/effect_operation.h"

class LCutListAudio;
class LTaskContext;
class KRFileWindow;
class KREditDocument;

// The panel's selection as an operation reads it: edges in order and within
// the sound; a band only when spectral with two different edges.
EffectSelection ToEffectSelection(const SelectionRange& selection, LSoundTime length);

// The document's selection, with its band when one is drawn.
EffectSelection DocumentEffectSelection(const KREditDocument& d);

// The band copy CopySelectedFrequencies waits for: the window's document
// sound over the panel's selection. 0 done, 1 cancelled, 2 failed.
int CopySpectrogramBand(LTaskContext* task, KRFileWindow& window, LCutListAudio* out);
