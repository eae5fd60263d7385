#pragma once

// mpg123 as the reference decoder of the MP3 tests, the accuracy rule of
// ISO/IEC 11172-4 (full accuracy, full scale 1.0) and the whole-stream read
// through OpenMP3File.

#include <cstdint>
#include <string>
#include <vector>

// mpg123's float output (-e f32 -s): interleaved, its own channel count,
// gapless trimming where the LAME tag asks for it. Empty when it fails.
std::vector<float> DecodeWithMpg123(const std::string& path);

// The rule: rms of the difference below 2^-15 / sqrt(12), no sample off by
// more than 2^-14.
constexpr double kFullAccuracyRms = 8.8099910e-6; // 2^-15 / sqrt(12)
constexpr double kFullAccuracyMax = 6.1035156e-5; // 2^-14

struct Mp3Accuracy
{
    double rms = 1;
    double max = 1;
    size_t compared = 0;
    bool Meets() const { return compared > 0 && rms < kFullAccuracyRms && max <= kFullAccuracyMax; }
};
std::ostream& operator<<(std::ostream& out, const Mp3Accuracy& a);

// ours[i] against ref[i + refOffset] over min of both, leaving out the
// sample frames [skipFrom, skipTo) of ours (channels interleaved).
Mp3Accuracy CompareSamples(const std::vector<float>& ours, const std::vector<float>& ref, size_t refOffset,
                           int channels, int64_t skipFrom = 0, int64_t skipTo = 0);

// What OpenMP3File gives: the length asked before the first Read, the
// samples read to that length, the length after, the channels and rate.
struct Mp3Read
{
    bool opened = false;
    int64_t lengthAtOpen = -1;
    int64_t lengthAtEnd = -1;
    int channels = 0;
    int32_t rate = 0;
    std::vector<float> samples;
};
Mp3Read ReadThroughOpenMP3File(const std::string& path);
