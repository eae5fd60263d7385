#pragma once

// DSS dictation files (".ds2"): 512-byte blocks with their byte pairs
// swapped, header blocks, then data blocks of CELP frames in SP (12000 Hz)
// or QP (16000 Hz) mode. The file layout, the frame fields and the decoder's
// arithmetic are built; the codebook and gain tables are not available to
// us, so `DecodeDssFile` parses a file and then refuses it (result 2).

#include "core/threads/task_context.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int kDssBlockBytes = 512;
constexpr int kDssBlockHeaderBytes = 6;
constexpr int kDssMaxOrder = 16;
constexpr int kDssMaxPulses = 11;

struct DssMode
{
    int code;        // 0 SP, 6 QP
    int32_t rate;
    int frameBytes;
    int frameSamples;
    int subframeLength;
    int order;
    int coefficientBits[kDssMaxOrder];
    int minLag;
    int maxLag;
    int lagBase;
    int pitchGainBits;
    int pulsePositionBits;
    int fixedGainBits;
    int pulses;
};

// The mode of a block header's mode byte; null for any other.
const DssMode* DssModeFor(int code);

// The next bits of a frame, most significant first.
class DssBitReader
{
public:
    DssBitReader(const uint8_t* data, int bytes) : data_(data), bits_(bytes * 8) {}
    uint64_t Read(int width);
    int Left() const { return bits_ - at_; }

private:
    const uint8_t* data_;
    int bits_;
    int at_ = 0;
};

struct DssFrameFields
{
    int coefficients[kDssMaxOrder] = {};
    struct SubFrame
    {
        int lagField = 0;
        int pitchGain = 0;
        uint64_t pulsePositions = 0;
        int fixedGain = 0;
        int amplitudes[kDssMaxPulses] = {};
    } sub[4];
    int lags[4] = {};
};

// The fields of one whole frame, lags decided by the lag rules.
DssFrameFields ReadDssFrame(const DssMode& mode, const uint8_t* frame);

// Lags of the four sub-frames from their fields (QP) or the combined field
// (SP, in fields[0]).
void DecodeDssLags(const DssMode& mode, const int fields[4], uint32_t combined, int lags[4]);

// Pulse positions by the combinatorial number system: for k = pulses down
// to 1 the largest n with C(n, k) not above what is left of the index. SP
// first clamps the index below C(72, 7).
void DecodeDssPulsePositions(const DssMode& mode, uint64_t index, int positions[kDssMaxPulses]);
uint64_t DssBinomial(int n, int k);

// The all-pole lattice synthesis filter; state holds order + 1 values.
void DssSynthesisFilter(const double* excitation, int length, int order, const double* k, double* state,
                        double* out);
// y[n] = x[n] + 0.1 y[n-1], rounded and limited to 16 bits.
void DssDeemphasis(const double* in, int length, double* carried, int16_t* out);

// Frames from the block stream: a frame split over two blocks is carried.
class DssFrameDecoder
{
public:
    // Counts a whole frame, or holds a piece and completes it with the next
    // call whose count makes up the rest; other counts are ignored.
    void Decode(const DssMode& mode, const uint8_t* bytes, int count);
    void DropCarry() { carried_.clear(); }
    int Carried() const { return int(carried_.size()); }
    int64_t Frames() const { return frames_; }
    const DssFrameFields& Last() const { return last_; }

private:
    std::vector<uint8_t> carried_;
    DssFrameFields last_;
    int64_t frames_ = 0;
};

struct DssFileInfo
{
    bool encrypted = false;
    bool valid = false; // "ds2" with at least one data block
    int headerBlocks = 0;
    int64_t dataBlocks = 0;
    int64_t frames = 0;
    int32_t rate = 12000; // of the last data block's mode
};

// Walks the blocks and frames of a file without decoding audio.
DssFileInfo ParseDssFile(const char* path);

// The open's "dss" stage: shows the Part's progress lines, parses, and
// refuses (2): "This file is encrypted" for encrypted files.
int DecodeDssFile(LTaskContext* ctx, const char* path, const char* tempPath, int32_t* rate);
