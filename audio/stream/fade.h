#pragma once

// Gain envelopes over a stream: a list of (position, gain) points joined by a
// linear, logarithmic, exponential or quarter-sine curve.

#include "audio/stream/sound_process.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <vector>

struct LFadePoint
{
    LSoundTime position = 0; // in the input's own positions
    float gain = 1.0f;
};

using LFadePointList = std::vector<LFadePoint>; // ascending positions

enum FadeCurveType : uint32_t
{
    kFadeLinear = 0,
    kFadeLogarithmic = 1,
    kFadeExponential = 2,
    kFadeSinusoidal = 3,
};

// Linear curve; the base of the other three.
class LFadeSource : public LSoundFilterSource
{
public:
    LFadeSource(const LSoundSource& input, const LFadePointList& points);

    void Read(float* buffer, LSoundTime frames) override;

protected:
    // Multiplies n frames that the input has just delivered by the curve from
    // left to right.
    virtual void ApplySegment(float* frames, const LFadePoint& left, const LFadePoint& right, LSoundTime n);

    LFadePointList points_;
};

// Logarithmic and exponential curves share one segment routine and differ
// in which end the e^-4 tail sits.
class LExponentialFadeSource : public LFadeSource
{
public:
    using LFadeSource::LFadeSource;

protected:
    void ApplySegment(float* frames, const LFadePoint& left, const LFadePoint& right, LSoundTime n) override;
    virtual LSoundTime RisingDistance(LSoundTime p, LSoundTime left, LSoundTime right) const;
    virtual LSoundTime FallingDistance(LSoundTime p, LSoundTime left, LSoundTime right) const;
    virtual float ScaleDelta(float delta, float e) const;
};

class LLogarithmicFadeSource : public LExponentialFadeSource
{
public:
    using LExponentialFadeSource::LExponentialFadeSource;

protected:
    LSoundTime RisingDistance(LSoundTime p, LSoundTime left, LSoundTime right) const override;
    LSoundTime FallingDistance(LSoundTime p, LSoundTime left, LSoundTime right) const override;
    float ScaleDelta(float delta, float e) const override;
};

class LSinusoidalFadeSource : public LFadeSource
{
public:
    using LFadeSource::LFadeSource;

protected:
    void ApplySegment(float* frames, const LFadePoint& left, const LFadePoint& right, LSoundTime n) override;
};

// The fade effect object: points and curve; builds one of the streams above.
class FadeEffect : public LSoundProcess
{
public:
    void CreateStream(LSoundSource& out, const LSoundSource& input) override;

    LFadePointList points;
    uint32_t curve = kFadeLinear;
};
