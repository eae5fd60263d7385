/*
 * Multiplies a stream by a gain curve drawn through a list of points. LFadeSource::Read finds the
 * two points around the current position, reads the input up to the nearer of the right point and
 * the end of the request, and lets the virtual ApplySegment shape those frames. The subclasses
 * replace only the shape, and FadeEffect picks the class from its curve value. The points must be
 * in ascending order, as the search stops at the first one beyond the position.
 */
#include "audio/stream/fade.h"

#include <algorithm>
#include <cmath>
#include <numbers>

LFadeSource::LFadeSource(const LSoundSource& input, const LFadePointList& points)
    : LSoundFilterSource(input), points_(points)
{
}

void LFadeSource::Read(float* buffer, LSoundTime frames)
{
    if (frames < 1 || input_.IsEmpty())
        return;
    const int ch = GetChannels();
    // Before the first point the curve starts from gain 1 at position 0, so a first point of
    // (1000, 0.5) gives a ramp from 1 to 0.5. The search starts over on each call, so a seek
    // leaves nothing stale.
    LFadePoint left{0, 1.0f};
    size_t cursor = 0;
    LSoundTime remaining = frames;
    while (remaining > 0) {
        const LSoundTime p = GetPosition();
        // Of several points at one position the last wins, which makes a sudden jump. The point
        // left as `right` lies strictly after p, so m is at least 1.
        while (cursor < points_.size() && points_[cursor].position <= p)
            left = points_[cursor++];
        if (cursor >= points_.size()) {
            // Past the last point the input passes unchanged.
            input_->Read(buffer, remaining);
            return;
        }
        const LFadePoint& right = points_[cursor];
        const LSoundTime m = std::min(right.position - p, remaining);
        input_->Read(buffer, m);
        ApplySegment(buffer, left, right, m);
        buffer += m * ch;
        remaining -= m;
    }
}

void LFadeSource::ApplySegment(float* frames, const LFadePoint& left, const LFadePoint& right, LSoundTime n)
{
    const LSoundTime d = right.position - left.position;
    if (d == 0)
        return;
    const int ch = GetChannels();
    const float delta = right.gain - left.gain;
    const double slope = static_cast<double>(delta) / static_cast<double>(d);
    // The input has already moved past these frames, so the first one lies n back. From (0, 1) to
    // (1000, 0), a piece starting at 250 begins with gain 0.75.
    const LSoundTime p0 = GetPosition() - n;
    float g = static_cast<float>(static_cast<double>(p0 - left.position) * slope) + left.gain;
    const float step = static_cast<float>(slope);
    for (LSoundTime f = 0; f < n; ++f) {
        for (int c = 0; c < ch; ++c)
            frames[f * ch + c] *= g;
        g += step;
    }
}

void LExponentialFadeSource::ApplySegment(float* frames, const LFadePoint& left, const LFadePoint& right,
                                          LSoundTime n)
{
    const LSoundTime d = right.position - left.position;
    if (d == 0)
        return;
    const int ch = GetChannels();
    const float delta = right.gain - left.gain;
    const bool rising = delta > 0;
    const double scale = 4.0 / static_cast<double>(d);
    LSoundTime p = GetPosition() - n;
    for (LSoundTime f = 0; f < n; ++f, ++p) {
        const LSoundTime dist = rising ? RisingDistance(p, left.position, right.position)
                                       : FallingDistance(p, left.position, right.position);
        // e runs from e^-4 (about 0.018) at distance 0 to 1 at the full length. A rise from 0 to 1
        // thus starts at 0.018 and has reached only 0.135 halfway.
        const float e = static_cast<float>(std::exp(static_cast<double>(dist) * scale + -4.0));
        const float g = rising ? left.gain + ScaleDelta(delta, e) : right.gain - ScaleDelta(delta, e);
        for (int c = 0; c < ch; ++c)
            frames[f * ch + c] *= g;
    }
}

LSoundTime LExponentialFadeSource::RisingDistance(LSoundTime p, LSoundTime left, LSoundTime) const
{
    return p - left;
}

LSoundTime LExponentialFadeSource::FallingDistance(LSoundTime p, LSoundTime, LSoundTime right) const
{
    return right - p;
}

float LExponentialFadeSource::ScaleDelta(float delta, float e) const
{
    return delta * e;
}

LSoundTime LLogarithmicFadeSource::RisingDistance(LSoundTime p, LSoundTime, LSoundTime right) const
{
    return right - p;
}

LSoundTime LLogarithmicFadeSource::FallingDistance(LSoundTime p, LSoundTime left, LSoundTime) const
{
    return p - left;
}

float LLogarithmicFadeSource::ScaleDelta(float delta, float e) const
{
    // Gives delta - delta * e. With the distances swapped, a rise from 0 to 1 is at 0.865 halfway
    // and stops near 0.982, so the small step falls at the right point.
    const float de = delta * e;
    return std::copysign(std::fabs(delta), de) - de;
}

void LSinusoidalFadeSource::ApplySegment(float* frames, const LFadePoint& left, const LFadePoint& right,
                                         LSoundTime n)
{
    const LSoundTime d = right.position - left.position;
    if (d == 0)
        return;
    const int ch = GetChannels();
    const float delta = right.gain - left.gain;
    // Maps the segment onto a quarter period. Fades 0 to 1 and 1 to 0 over the same span both pass
    // 0.707 halfway, and their squares add up to 1.
    const double k = std::numbers::pi / (2.0 * static_cast<double>(d));
    LSoundTime p = GetPosition() - n;
    for (LSoundTime f = 0; f < n; ++f, ++p) {
        float g;
        if (delta > 0)
            g = left.gain + delta * static_cast<float>(std::sin(static_cast<double>(p - left.position) * k));
        else
            g = right.gain -
                delta * static_cast<float>(std::sin(static_cast<double>(right.position - p) * k));
        for (int c = 0; c < ch; ++c)
            frames[f * ch + c] *= g;
    }
}

// The stream copies the points, so later changes to this object don't reach it. An unknown curve
// value hands back the input itself.
void FadeEffect::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    LSoundSourceBase* s = nullptr;
    switch (curve) {
    case kFadeLinear:
        s = new LFadeSource(input, points);
        break;
    case kFadeLogarithmic:
        s = new LLogarithmicFadeSource(input, points);
        break;
    case kFadeExponential:
        s = new LExponentialFadeSource(input, points);
        break;
    case kFadeSinusoidal:
        s = new LSinusoidalFadeSource(input, points);
        break;
    default:
        out = input;
        return;
    }
    out = LSoundSource(s);
}
