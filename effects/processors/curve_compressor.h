#pragma once

// The transfer-curve compressor: a curve of (input dB, output dB) points from
// -60 to 0 dB baked into a table of 256 linear gains, a side chain (the input
// weighted by three bands and read a little ahead) that picks the gain, and
// either one gain per block with linear ramps or a gain per sample. The
// Graphic Compressor builds it; the compressor dialogs build it from the curve
// kept in the settings section "DRCPoints".

#include "audio/stream/decibel.h"
#include "audio/stream/sound_source.h"
#include "effects/processors/eq_curve.h"

#include <cstdint>
#include <vector>

// The settings section of the compressor dialogs' curve.
extern const char* const kDRCPointsSection;

// Reads the curve from `section`: 2 to 64 points, every level within -60..0
// dB, the first input exactly -60 and the last exactly 0. Anything else gives
// the line (-60, -60), (0, 0); points read before the failure stay in the
// array past the count. Never fails.
void ReadDRCCurvePoints(LEQCurve& curve, const char* section);
// Writes the count and each level truncated to whole dB into "DRCPoints";
// nothing for more than 64 points.
void WriteDRCCurvePoints(const LEQCurve& curve);

constexpr int kCurveTableSize = 256;
constexpr float kCurveTableStep = 0.234375f; // 60 dB / 256

// Entry k: the linear gain that takes k x 0.234375 - 60 dB to the curve's
// output level. Inputs are held within -60..0 dB; entries no pair reaches take
// the nearest one that was set; fewer than two points (or none set) give 1.0.
void FillCurveGainTable(const LEQPoint* points, uint64_t count, float table[kCurveTableSize]);
// The table's gain in dB for a level in dB (-127 for a gain of 0 or less).
float CurveGainDb(const float table[kCurveTableSize], float level_db);

// The one meaning of the compressor's Peak/RMS choice: an RMS response
// measures each block's mean square (block mode), a peak response each
// sample. Every reader of a stored or built-in choice goes through here.
constexpr bool BlockModeForResponse(bool peakResponse)
{
    return !peakResponse;
}

struct CurveCompressorSettings
{
    bool block_mode = true;
    uint32_t attack = 20;   // ms per 10 dB of falling gain
    uint32_t release = 500; // ms per 10 dB of rising gain
    int32_t lookahead = 0;  // ms
    int32_t window = 20;    // ms per block
    LdB<signed char> low{0}, middle{0}, high{0}; // side-chain weighting
};

class CurveCompressorStream : public LSoundFilterSource
{
public:
    static constexpr float kPeakBound = 4194303.0f;
    static constexpr LSoundTime kMaxBlockFrames = 4096;

    // The dialogs' form. A curve of more than 64 points gives a table of 1.0;
    // with `output_gain_enabled` every sample is divided by 10^(attenuation/20).
    CurveCompressorStream(const LSoundSource& input, const LEQCurve* curve, uint32_t block_mode,
                          uint32_t attack, uint32_t release, int32_t lookahead, int32_t window,
                          const LdB<signed char>* low, const LdB<signed char>* middle,
                          const LdB<signed char>* high, uint8_t output_gain_enabled,
                          const float* attenuation_db);
    // The Graphic Compressor's form: a ready table, no output gain.
    CurveCompressorStream(const LSoundSource& input, const float table[kCurveTableSize],
                          const CurveCompressorSettings& settings);

    void Read(float* buffer, LSoundTime frames) override;
    // The dry position less the two blocks read ahead, through the input's mapping.
    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    // Restarts at frame; the gains stay.
    void Seek(LSoundTime frame) override;

    LSoundTime BlockFrames() const { return block_; }
    bool BlockMode() const { return block_mode_; }
    LSoundTime LookaheadFrames() const { return lookahead_; }
    const float* GainTable() const { return table_; }
    float OutputGain() const { return output_gain_enabled_ ? output_gain_ : 1.0f; }
    // 10 log10(2m) of the mean square m over all channels; -127 for silence.
    float BlockLevel(const float* block) const;

private:
    void Init(const CurveCompressorSettings& settings);
    void ReadDry(float* into);
    void ReadSide(float* into);
    void Refill();

    float table_[kCurveTableSize];
    LSoundSource side_;
    bool has_side_ = false;
    LSoundTime block_ = 1;
    LSoundTime position_ = 0;
    std::vector<float> dry_, dry_next_, side_block_, side_next_;
    float previous_block_gain_ = 1.0f;
    float next_block_gain_ = 1.0f;
    float gain_ = 1.0f;
    float increment_ = 0.0f;
    bool restart_ = true;
    LdB<signed char> bands_[3];
    int32_t attack_ = 20;
    int32_t release_ = 500;
    LSoundTime lookahead_ = 0;
    int32_t window_ = 20;
    bool block_mode_ = true;
    float output_gain_ = 1.0f;
    bool output_gain_enabled_ = false;
    LSoundTime dry_position_ = 0;
    LSoundTime side_position_ = 0;
    float previous_level_ = 0.0f;
    float previous_gain_ = 0.0f;
    std::vector<float> channel_gains_;
};

// The names the compressor dialogs use for the stream and its curve.
using DRCStream = CurveCompressorStream;
using DRCCurve = LEQCurve;
