#pragma once

// Musical key estimation: instantaneous frequencies between 100 and 2000 Hz
// folded into one octave of 48 quarter-semitone bins, matched against a major
// and a natural-minor profile on 12 tonics and 4 tunings.

#include "audio/stream/sound_source.h"

#include <cstdint>

class LTaskContext;

constexpr int kKeyChromaBins = 48;
constexpr int32_t kKeyDetectRate = 11025;
constexpr uint32_t kKeyFFTOrder = 10;             // N = 1024
constexpr LSoundTime kKeyPassFrames = 15 * 11025; // 165,375
constexpr double kKeyConfidenceEnough = 0.0332;

struct KeyProfile
{
    const char* name;
    uint32_t count;
    uint32_t degrees[7];
    uint32_t weights[7];
};
extern const KeyProfile kKeyProfiles[2];       // "Major", "Minor (Natural)"
extern const char* const kKeyNoteNames[12];    // tonic 0 is A
extern const double KeyPreferenceTable[2][12]; // [mode][tonic]

// Bin range and lag of the analysis: 9, 186 and 170 for N = 1024.
struct KeyAnalysisShape
{
    int lo;
    int hi;
    int lag;
    int block; // N + lag
};
KeyAnalysisShape GetKeyAnalysisShape();

// Adds the magnitude a of an instantaneous frequency f (> 0) to the three
// neighbouring bins of the accumulator.
void AddKeyChroma(double accumulator[kKeyChromaBins], double f, double a);

// The best candidate of an accumulator (strictly greater replaces; tonic,
// step, mode order) and the sum of all 96 scores.
struct KeyCandidate
{
    int tonic = 0;
    int step = 0;
    int mode = 0;
    double best = 0.0;
    double total = 0.0;
};
KeyCandidate ScoreKeyCandidates(const double accumulator[kKeyChromaBins]);
// Key text ("%s %s", at most 259 characters) and tuning of a candidate.
void NameKeyCandidate(const KeyCandidate& candidate, char text[260], double* tuning);

// 0 finished (a result is written), 1 cancelled, 2 failed. The outputs start
// empty, 0 and 0; the handle holds the 11025 Hz mono stream afterwards.
int DetectMusicalKey(LTaskContext* task, char keyText[260], double* tuning, double* confidence,
                     LSoundSource& source);
