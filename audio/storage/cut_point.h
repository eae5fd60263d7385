#pragma once

// Where to cut: the quiet valleys of an edit list's peak files, the nearest
// beat, and the waveform view's "snap to a good place to cut" that combines
// segment boundaries, beats, valleys and zero crossings.

#include <cstdint>
#include <vector>

class LCutListAudio;
class LSoundSourceBase;
using LSoundTime = int64_t;

// A valley of the merged positive peaks within [low, high]: the strongest
// one, or with nearest the one closest to position. Missing peak files read
// as no data.
bool FindQuietPoint(const LCutListAudio& list, LSoundTime position, LSoundTime low, LSoundTime high,
                    bool nearest, LSoundTime* out);

// The beat (list positions, ascending) closest to position within [low, high].
bool SnapToNearestBeat(const LCutListAudio& list, LSoundTime position, LSoundTime low, LSoundTime high,
                       const std::vector<LSoundTime>& beats, LSoundTime* out);

// A segment boundary near position, else a zero crossing near a quiet point
// by the nearest beat, else near the strongest valley. The snapped position
// (also in *out).
LSoundTime SnapToCutPoint(const LCutListAudio& list, LSoundSourceBase* stream, LSoundTime position,
                          LSoundTime low, LSoundTime high, const std::vector<LSoundTime>& beats,
                          LSoundTime* out);
