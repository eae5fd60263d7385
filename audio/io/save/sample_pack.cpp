#include "audio/io/save/sample_pack.h"

#include <algorithm>
#include <cmath>

double RoundHalfAway(double y)
{
    return std::trunc(y >= 0 ? y + 0.5 : y - 0.5);
}

namespace {

// Clamps before converting: a cast of an out-of-range double is undefined.
int32_t ClampToInt(double v, double lo, double hi)
{
    if (!(v == v))
        return 0;
    if (v < lo)
        return int32_t(lo);
    if (v > hi)
        return int32_t(hi);
    return int32_t(v);
}

} // namespace

int32_t QuantiseInt16(float x)
{
    return ClampToInt(RoundHalfAway(double(x) * 32767.0), -32768.0, 32767.0);
}

namespace {

// A sample read from an 8-bit file is code / 127 rounded to a float, which can
// lie just below the code; truncation must give that code back, so values within
// a float's rounding of a step count as on it.
double TruncateStep(double y)
{
    constexpr double kFloatRounding = 1e-5; // over 127 x 2^-24, far below a step
    return std::trunc(y + (y < 0 ? -kFloatRounding : kFloatRounding));
}

} // namespace

int32_t QuantiseUnsigned8(float x)
{
    return ClampToInt(TruncateStep(double(x) * 127.0 + 128.0), 0.0, 255.0);
}

int32_t QuantiseSigned8(float x)
{
    return ClampToInt(TruncateStep(double(x) * 127.0), -128.0, 127.0);
}

int32_t QuantiseSigned8Rounded(float x)
{
    // Symmetric: -128 has no positive twin, and x * 127 never reaches it in range.
    return ClampToInt(RoundHalfAway(double(x) * 127.0), -127.0, 127.0);
}

int32_t QuantiseInt32(float x)
{
    return ClampToInt(RoundHalfAway(double(x) * 2147483647.0), -2147483648.0, 2147483647.0);
}

int32_t QuantiseInt24(float x)
{
    // Rounded, not floored, to 24 bits: a 24-bit sample read as v / 2^23 then
    // scaled by 2^31 - 1 lands just below v x 256, and a plain shift would give
    // v - 1 for every sample above half scale.
    return int32_t(std::min<int64_t>((int64_t(QuantiseInt32(x)) + 128) >> 8, 8388607));
}

namespace {

// Linear magnitude with full scale 8064 x 64 (u-law) or 4096 x 128 (A-law);
// inputs far beyond full scale still land in the top segment.
uint32_t CompandMagnitude(float x)
{
    double a = std::fabs(double(x));
    if (!(a == a))
        a = 0;
    if (a > 4.0)
        a = 4.0;
    return uint32_t(std::trunc(a * 516096.0));
}

uint32_t MuLawSegmentStart(int s)
{
    return s == 0 ? 0 : ((1u << (s + 5)) - 33) * 64;
}

} // namespace

uint8_t EncodeMuLaw(float x)
{
    uint32_t m = CompandMagnitude(x);
    uint32_t sign = x < 0 ? 0x80 : 0;
    int s = 7;
    for (int i = 0; i < 7; ++i) {
        if (m < MuLawSegmentStart(i + 1)) {
            s = i;
            break;
        }
    }
    uint32_t step = (m - MuLawSegmentStart(s)) >> (s + 7);
    if (step > 15)
        step = 15;
    return uint8_t(~(sign | uint32_t(s) << 4 | step));
}

uint8_t EncodeALaw(float x)
{
    uint32_t m = CompandMagnitude(x);
    uint32_t sign = x < 0 ? 0 : 0x80;
    int s = 7;
    for (int i = 0; i < 7; ++i) {
        if (m < (4096u << i)) {
            s = i;
            break;
        }
    }
    uint32_t step = s == 0 ? m / 256 : (m - (1u << (s + 11))) / (1u << (s + 7));
    if (step > 15)
        step = 15;
    return uint8_t((sign | uint32_t(s) << 4 | step) ^ 0x55);
}

DitherState::DitherState()
{
    for (uint32_t& n : zeroRun)
        n = 1;
}

void DitherState::Enable(bool on, int32_t rate, int channels)
{
    enabled = on && rate > 8000 && channels <= kDitherMaxChannels;
}

namespace {

struct Quantiser
{
    int32_t (*code)(float);
    float scale;
    int32_t zero;
};

Quantiser QuantiserOf(LDitherQuantiser q)
{
    switch (q) {
    case LDitherQuantiser::kUnsigned8:
        return {QuantiseUnsigned8, 127.0f, 128};
    case LDitherQuantiser::kSigned8:
        return {QuantiseSigned8, 127.0f, 0};
    case LDitherQuantiser::kInt16:
    default:
        return {QuantiseInt16, 32767.0f, 0};
    }
}

} // namespace

void DitherSamples(DitherState& state, LDitherQuantiser quantiser, int channels, const float* in,
                   int32_t* codes, int64_t frames)
{
    Quantiser q = QuantiserOf(quantiser);
    if (!state.enabled || channels > kDitherMaxChannels) {
        for (int64_t i = 0; i < frames * channels; ++i)
            codes[i] = q.code(in[i]);
        return;
    }
    for (int64_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            float x = in[f * channels + c];
            if (!(x == x))
                x = 0.0f;
            float& e1 = state.previousError[c];
            float& e2 = state.errorBefore[c];
            uint32_t& n = state.zeroRun[c];
            int32_t code;
            // Inside a run of silence a quiet sample stays silent, so dither
            // never adds hiss to digital silence.
            if (n > 0) {
                float t = n > 4 ? x * 0.52f : x;
                code = q.code(t);
                if (code == q.zero) {
                    codes[f * channels + c] = code;
                    ++n;
                    e2 = e1;
                    e1 = x;
                    continue;
                }
            }
            float v = x + 0.9f * e1 + 0.45f * e2;
            code = q.code(v);
            codes[f * channels + c] = code;
            n = code == q.zero ? n + 1 : 0;
            e2 = e1;
            e1 = x - float(code - q.zero) / q.scale;
        }
    }
}
