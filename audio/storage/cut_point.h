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

// Which of two beats at the same distance a search takes.
enum class LBeatTie
{
    kEarlier,
    kLater,
};

// Directions of a beat search from an anchor: forward looks from the anchor
// to the end, backward from the start to the anchor, any other value both.
constexpr uint32_t kBeatSearchForward = 1;
constexpr uint32_t kBeatSearchBackward = 2;

// One walk over ascending beats: beats below low are skipped, a beat at
// position answers at once, the last beat below and the first above (not
// past high) are the candidates, the nearer wins and a tie goes by the rule.
// Position itself when there is no candidate.
LSoundTime FindBeatNear(const std::vector<LSoundTime>& beats, LSoundTime position, LSoundTime low,
                        LSoundTime high, LBeatTie tie);
// The range a search in the direction covers: [0, anchor] backward,
// [anchor, end] forward, [0, end] otherwise.
void BeatSearchRange(uint32_t direction, LSoundTime anchor, LSoundTime end, LSoundTime* low,
                     LSoundTime* high);

// The beat (list positions, ascending) closest to position within [low, high].
bool SnapToNearestBeat(const LCutListAudio& list, LSoundTime position, LSoundTime low, LSoundTime high,
                       const std::vector<LSoundTime>& beats, LSoundTime* out);

// A segment boundary near position, else a zero crossing near a quiet point
// by the nearest beat, else near the strongest valley. The snapped position
// (also in *out).
LSoundTime SnapToCutPoint(const LCutListAudio& list, LSoundSourceBase* stream, LSoundTime position,
                          LSoundTime low, LSoundTime high, const std::vector<LSoundTime>& beats,
                          LSoundTime* out);
