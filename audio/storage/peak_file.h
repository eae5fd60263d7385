#pragma once

// Waveform peak files (".grf"): per 256 frames and per channel, the largest
// positive sample and the magnitude of the smallest one as two little-endian
// u16 values. 65535 saturates (16.0); a non-zero level never encodes as 0.

#include <cstdint>
#include <vector>

class LTaskContext;
class LCutListAudio;
class LSoundSourceBase;
using LSoundTime = int64_t;

constexpr int64_t kPeakBlockFrames = 256;
constexpr float kPeakScale = 4134.916f;

struct LPeakEntry
{
    uint16_t positive = 0;
    uint16_t negative = 0;
};

uint16_t EncodePeakLevel(float level);
float DecodePeakLevel(uint16_t value);

// Nothing for a gain of exactly 1.0.
void RescalePeakEntry(LPeakEntry* entry, float gain);
// One out entry per record: the maxima over its channels.
void MergePeakChannels(const LPeakEntry* in, uint8_t channels, int64_t count, LPeakEntry* out);

// The running block of a cache writer. Maximum and minimum start at 0 in
// every block, so the maximum is never below 0 nor the minimum above 0.
class LPeakBlock
{
public:
    void Init(uint8_t channels);
    // Folds interleaved frames in; the records of the blocks this completes
    // go to fd (when >= 0) in one write. False when that write was short.
    bool Fold(int fd, const float* frames, int64_t count);
    // The same, appending the records to out for the caller to write.
    void Fold(const float* frames, int64_t count, std::vector<uint8_t>* out);
    // The plain per-sample loop; Fold gives the same records bit for bit.
    void FoldScalar(const float* frames, int64_t count, std::vector<uint8_t>* out);
    // Writes the partial block, if any. False on a short write.
    bool Flush(int fd);
    // Appends the partial block's record, if any.
    void Flush(std::vector<uint8_t>* out);
    void Reset(int64_t framesInBlock);
    int64_t FramesInBlock() const { return frames_in_block_; }

private:
    void AppendRecord(std::vector<uint8_t>* out);

    uint8_t channels_ = 1;
    int64_t frames_in_block_ = 0;
    std::vector<float> max_;
    std::vector<float> min_;
    // The vector fold's step: its count of four-float vectors and the
    // channel of each of its lanes.
    int step_vectors_ = 4;
    std::vector<uint8_t> lane_channels_;

    friend bool WritePeakBlock(int fd, LPeakBlock* block);
};

// Writes one record from the block and clears it. False on a short write.
bool WritePeakBlock(int fd, LPeakBlock* block);

// The largest level in the list's peak files (gains not applied).
// 0 done, 1 cancelled, 2 read error.
int ScanPeakFromPeakFiles(LTaskContext* task, const LCutListAudio& list, float* peak);

// The frame nearest position where every channel crosses upward through
// zero together (else the middle of the narrowest group of the channels'
// latest crossings) within [low, high). A crossing is the frame above zero
// after one at or below it; of two equally near, the earlier wins.
bool FindZeroCrossing(LSoundSourceBase* stream, LSoundTime position, LSoundTime low, LSoundTime high,
                      LSoundTime* out);
