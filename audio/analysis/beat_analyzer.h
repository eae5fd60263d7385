#pragma once

// Tempo and beat positions of music: each 10 s window (half overlap) gets a
// beat period from the autocorrelation of an energy-difference envelope and
// a phase from a pulse-train histogram; the windows are then reconciled into
// one beat list or a steady grid, stored as chunk 32 of the side file.

#include "audio/analysis/analyzer_thread.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <vector>

struct BeatPeak
{
    int64_t lag = 0;
    float value = 0.0f;
};

// d[k] = rms(k + 1) - rms(k), rms over 500 frames every 25 frames; d holds
// count values and stays zero for fewer than 525 frames.
void BeatEnergyDifferences(const float* x, int64_t frames, int64_t count, float* d);

// The local maxima of a normalised autocorrelation over lags 0 … lags - 1,
// in lag order, and those of them accepted as beat-period candidates.
std::vector<BeatPeak> FindAutocorrelationPeaks(const float* a, int64_t lags);
std::vector<BeatPeak> AcceptBeatPeaks(const std::vector<BeatPeak>& peaks);
// Twins 2 lags apart with nearly equal values become one peak a lag earlier.
void MergeTwinPeaks(std::vector<BeatPeak>* peaks);
// Peaks with no strictly greater peak within 299 lags.
std::vector<BeatPeak> DominantPeaks(const std::vector<BeatPeak>& peaks);
// The window tempo from its dominant peaks; 0 when there is none.
double TempoFromPeaks(const std::vector<BeatPeak>& dominant, int32_t rate);

// Frames from the window start to a beat; dn are the normalised energy
// differences of the 625 Hz high-passed window, period the beat period.
int64_t BeatPhaseOffset(const float* dn, int64_t count, int64_t period);

// The window's tempo (0 for none) from its filtered mono frames.
double WindowTempo(const float* x, int64_t frames, int32_t rate);

float AdjustTempoConfidence(float c, double s, double a, double b);

struct BeatSegment
{
    int64_t start = 0;
    int64_t end = 0;
    int64_t phase = 0;
    double tempo = 0.0;
    float confidence = 0.5f;
};

struct BeatResult
{
    float tempo = 1.0f;
    uint32_t quality = 0;
    uint8_t grid = 0;
    std::vector<uint64_t> positions;
};

// Reconciles the windows' segments; false when nothing is to be written.
bool ReconcileBeatSegments(std::vector<BeatSegment> segments, int32_t rate, int64_t length, BeatResult* out);

class LBeatAnalyzer : public LAnalyzerThread
{
public:
    explicit LBeatAnalyzer(LAnalyzerManager* manager = &TheAnalyzerManager());
    ~LBeatAnalyzer() override;

    void Analyze(uint16_t id) override;
    bool IsEnabled() override;
};

enum : uint32_t
{
    kAnalysisEventBeats = 2,
};
