#pragma once

// The copy of a file window's selection that Copy puts on the clipboard,
// including a frequency band selected in the spectrogram panel.

#include <cstdint>

class KRFileWindow;
class LCutListAudio;
class LTaskContext;

// Copies the spectrogram panel's band (its time range and channels) into
// out; 0 done, 1 cancelled, 2 failed. The panel's code installs it.
using FrequencyBandCopy = int (*)(LTaskContext* task, KRFileWindow& window, LCutListAudio* out);
void SetFrequencyBandCopy(FrequencyBandCopy copy);

// Without a frequency band selected in the spectrogram panel: out := the
// document's sound cropped to the selection, all channels. With one: the
// band copy runs in a progress window "Isolating Selected Frequencies" shown
// only when it takes long. False with out empty when the band copy failed,
// was cancelled, or is not installed.
bool CopySelectedFrequencies(LCutListAudio* out, KRFileWindow* window);
