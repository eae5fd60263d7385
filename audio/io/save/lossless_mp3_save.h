#pragma once

// Saving a sound that still consists of stretches of the MP3 frames it was
// opened from without re-encoding them: the frames of every untouched
// stretch are copied from the segment's ".orvomp3" side file and only what
// lies between (edits, and the samples up to a frame boundary) is encoded.
// The file is written beside the target and renamed over it only when
// complete, so a failure or cancel keeps the old file.

#include "audio/io/save/encoder_settings.h"
#include "audio/storage/cut_list.h"

class LTaskContext;

enum : int
{
    kLosslessSaveDone = 0,
    kLosslessSaveCancelled = 1,
    kLosslessSaveFailed = 2,
};

// Whether a side file's settings can be merged (bit rates 8..320 and so on).
bool IsValidLosslessSettings(const MP3EncoderSettings& s);
// Folds next into merged: CBR only when both are CBR at one rate; the larger
// CBR rate, VBR maximum, method, lowpass and ABR rate; the smaller VBR
// minimum, VBR quality, channel mode and quality; flags stay set once set.
void MergeLosslessSettings(MP3EncoderSettings* merged, const MP3EncoderSettings& next);

int SaveLosslessMP3(LTaskContext* task, const LCutListAudio& sound, const char* target);
