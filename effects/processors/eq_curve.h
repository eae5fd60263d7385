#pragma once

// The equaliser curve shared by the equaliser dialogs and effects: up to 64
// points in frequency and dB, or up to 20 Gaussian bands, with the rule that
// turns it into the 2049 gains of a frequency-response filter and the graph
// axis in which its points are edited. The arrays are stored in effect chunks
// byte for byte, so their little-endian layouts are part of the file format.

#include <cstddef>
#include <cstdint>

class LFrequencyResponseProcess;

struct LEQScreenPoint
{
    uint16_t x = 0;
    uint16_t y = 0;
};

struct LEQPoint
{
    float frequency = 0.0f; // Hz
    float gain = 0.0f;      // dB
};

struct LEQBand
{
    int32_t centre = 0; // Hz
    int32_t gain = 0;   // dB
    float q = 0.0f;
};

struct LEQCurve
{
    static constexpr uint64_t kMaxPoints = 64;
    static constexpr int32_t kMaxBands = 20;
    // Sizes of the arrays as chunks hold them.
    static constexpr size_t kScreenPointsBytes = kMaxPoints * 4; // 256
    static constexpr size_t kPointsBytes = kMaxPoints * 8;       // 512
    static constexpr size_t kBandsBytes = kMaxBands * 12;        // 240

    // Writes all 2049 gains of process for the sample rate (0 or less counts
    // as 44100): linear in percent between points, or summed Gaussians in dB
    // in band mode with at least three bands.
    void FillFrequencyResponse(LFrequencyResponseProcess& process, double rate) const;
    // Recomputes Points from ScreenPoints for a plot of w x h pixels with
    // margin m; nothing when the plot has no width or height.
    void ScreenToCurve(uint16_t w, uint16_t h, uint16_t m);

    // Little-endian byte forms of the arrays; the readers take `size` bytes at
    // most and leave the rest of the array as it was.
    void ScreenPointsToBytes(uint8_t out[kScreenPointsBytes]) const;
    void PointsToBytes(uint8_t out[kPointsBytes]) const;
    void BandsToBytes(uint8_t out[kBandsBytes]) const;
    void ScreenPointsFromBytes(const uint8_t* bytes, size_t size);
    void PointsFromBytes(const uint8_t* bytes, size_t size);
    void BandsFromBytes(const uint8_t* bytes, size_t size);

    uint64_t PointCount = 0;
    LEQScreenPoint ScreenPoints[kMaxPoints] = {};
    LEQPoint Points[kMaxPoints] = {};
    uint8_t LogFrequencyScale = 0;
    uint8_t BandMode = 0;
    int32_t BandCount = 0;
    LEQBand Bands[kMaxBands] = {};
    // Kept for the Equalizer dialog's graph; nothing here reads them.
    uint16_t GraphValues[2] = {};
};

// The point-mode rule over any number of points sorted by frequency: flat at
// the first gain up to 10 Hz below the first point, one linear segment (in
// percent) per pair of neighbours starting 10 Hz below the first of the pair,
// flat at the last gain above. No points: 100 everywhere.
void FillPointResponse(const LEQPoint* points, uint64_t count, double* gains, double rate);

// Adds to the 2049 bin gains (dB) one Gaussian band of `gain` dB around
// `centre` Hz whose width centre / q is taken in 32-bit float; bin k stands
// for k x rate / 4098 Hz. A band of no width adds nothing.
void AddGaussianBand(double* gains, int32_t gain, int32_t centre, float q, double rate);

// The frequency at position p (0 to 1) across the four quarters of the graph
// axis: 10-100, 100-1000, 1000-10000 and 10000-20000 Hz, each linear or
// logarithmic (the last logarithmic quarter starts at 11000 Hz).
double GraphAxisFrequency(double p, bool logarithmic);
// One pixel (x, y) of a plot of w x h pixels with margin m read as
// LEQCurve::ScreenToCurve reads each point; false, touching nothing, when
// the plot has no width or height.
bool ScreenToCurvePoint(int32_t x, int32_t y, bool logarithmic, uint16_t w, uint16_t h, uint16_t m, float* f,
                        float* d);
// Where a point (f Hz, d dB) sits on a plot of w x h pixels with margin m.
void CurveToScreen(double f, double d, bool logarithmic, uint16_t w, uint16_t h, uint16_t m, int32_t* x,
                   int32_t* y);

// Keeps the curve's points in the settings section "EQPoints" when there are
// at most 64; values of points beyond the count are left in the store.
void WriteEQPointsSettings(const LEQCurve& curve);
