#pragma once

// A rate curve over the input's time line drives a tape-like variable-rate
// resampler (third-order Lagrange interpolation), and the pitch/speed profile
// built on it and on the variable time stretch. A rate is the number of input
// frames consumed per output frame.

#include "audio/stream/sample_array.h"
#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"
#include "audio/stream/time_stretch.h"

#include <cstdint>
#include <vector>

// An owned list of rate points, linked through their next pointers so the
// streams can walk it from its head field.
class LRatePointList
{
public:
    LRatePointList() = default;
    LRatePointList(const LRatePointList& other) { Assign(other); }
    LRatePointList& operator=(const LRatePointList& other)
    {
        if (this != &other)
            Assign(other);
        return *this;
    }
    ~LRatePointList() { Clear(); }

    void Add(int64_t position, double rate);
    // Frees the nodes, then appends copies of other's in order.
    void Assign(const LRatePointList& other);
    void Clear();

    RatePoint* const* HeadField() const { return &head_; }
    RatePoint* Head() const { return head_; }
    bool Empty() const { return head_ == nullptr; }
    int64_t Count() const;

private:
    RatePoint* head_ = nullptr;
    RatePoint* tail_ = nullptr;
};

using ResampleRateCallback = TimeStretchRateCallback;

class LVariableResampleSource : public LSoundFilterSource
{
public:
    // Without a callback the rate comes from the list (ResampleRateFromList).
    LVariableResampleSource(const LSoundSource& input, RatePoint* const* list, int64_t quantum,
                            ResampleRateCallback callback, void* context);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return output_position_; }
    LSoundTime GetLength() override { return output_length_; }
    // Walks the rates from the start, so its cost grows with the target.
    void Seek(LSoundTime frame) override;

    double Rate(int64_t output_position, double input_position)
    {
        return callback_(output_position, context_, input_position);
    }

    friend double ResampleRateFromList(int64_t, void*, double);
    friend LSoundTime VariableResampleLength(LVariableResampleSource& stream);

private:
    const RatePoint* left_ = nullptr;
    const RatePoint* right_ = nullptr;
    double input_position_ = 0.0;
    int64_t output_position_ = 0;
    LSampleArray buffer_;
    RatePoint* const* list_ = nullptr;
    int64_t quantum_ = 1;
    int64_t output_length_ = 0;
    double matrix_[4][4];
    ResampleRateCallback callback_ = nullptr;
    void* context_ = nullptr;
};

// Rate of the list at input position p: 1.0 before 0 and for an empty list,
// a ramp from (0, 1.0) to the first point, the last rate after the last
// point; a rate of (almost) 0 counts as 1.0. context is the resampler.
double ResampleRateFromList(int64_t output_position, void* context, double input_position);

// Output frames until the summed rates cover the input; 0 when they never
// become positive within as many calls as the input has frames. A curve that
// stalls or turns back stops at 1024 times the input's length.
LSoundTime VariableResampleLength(LVariableResampleSource& stream);

class VariableResampleProcess : public LSoundProcess
{
public:
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

    RatePoint* const* list = nullptr; // not owned
    int64_t quantum = 1;
    ResampleRateCallback callback = nullptr;
    void* context = nullptr;
};

enum : uint32_t
{
    kProfilePitchAndSpeed = 0,
    kProfilePitch = 1,
    kProfileSpeed = 2,
};

// Holds the rate points that its inner chain walks, so it outlives the chain.
class LPitchSpeedProfileSource : public LSoundFilterSource
{
public:
    LPitchSpeedProfileSource(const LSoundSource& input, const LRatePointList& points, uint32_t mode,
                             uint8_t stretched);

    void Read(float* buffer, LSoundTime frames) override;

    void SetChain(const LSoundSource& chain);
    const LRatePointList& Points() const { return points_; }
    int64_t Quantum() const { return quantum_; }
    int64_t PitchQuantum() const { return pitch_quantum_; }

    friend double InverseRateFromProfile(int64_t, void*, double);
    friend class PitchSpeedProfileProcess;

private:
    LRatePointList points_;
    uint32_t mode_;
    int64_t pitch_quantum_ = 1;
    int64_t quantum_ = 0;
    uint8_t stretched_;
};

// 1 / the profile's rate at output position o (lowered to a multiple of the
// pitch-only quantum); end rates hold outside the curve, and a rate that is
// not positive answers 1.0. context is the profile stream.
double InverseRateFromProfile(int64_t output_position, void* context, double input_position);

class PitchSpeedProfileProcess : public LSoundProcess
{
public:
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

    LRatePointList points;
    uint32_t mode = kProfilePitchAndSpeed;
    uint8_t stretched = 1;
};
