#pragma once

// Float frames to file codes for the writers: the rounding and clamping
// integer conversions, the deterministic noise-shaped dither of the 8- and
// 16-bit writers, and the G.711 encoders. Every conversion clamps: a sample
// above full scale clips, it never wraps; NaN becomes silence.

#include <cstdint>

// R(y): nearest integer, halves away from zero, as a double.
double RoundHalfAway(double y);

// One sample to a code (the plain quantisers).
int32_t QuantiseInt16(float x);          // R(x * 32767), -32768..32767
int32_t QuantiseUnsigned8(float x);      // truncate(x * 127 + 128), 0..255
int32_t QuantiseSigned8(float x);        // truncate(x * 127), -128..127
int32_t QuantiseSigned8Rounded(float x); // R(x * 127), -127..127
int32_t QuantiseInt32(float x);          // R(x * 2147483647.0) in double, full 32-bit range
int32_t QuantiseInt24(float x);          // QuantiseInt32 rounded to its top 24 bits

uint8_t EncodeMuLaw(float x);
uint8_t EncodeALaw(float x);

// Only the first 16 channels have dither state; wider writers never dither.
constexpr int kDitherMaxChannels = 16;

struct DitherState
{
    bool enabled = false;
    float previousError[kDitherMaxChannels] = {};
    float errorBefore[kDitherMaxChannels] = {};
    uint32_t zeroRun[kDitherMaxChannels];

    DitherState();
    // Dithering needs it switched on, a rate above 8000 Hz and at most 16 channels.
    void Enable(bool on, int32_t rate, int channels);
};

// Which quantiser the shaped requantisation uses.
enum class LDitherQuantiser : uint8_t
{
    kInt16,     // code R(v * 32767), value code / 32767, zero 0
    kUnsigned8, // code truncate(v * 127 + 128), value (code - 128) / 127, zero 128
    kSigned8,   // code truncate(v * 127), value code / 127, zero 0
};

// Requantises frames x channels samples into codes with the state carried
// over from the previous call. No random numbers: the output is a function of
// the input and the state alone.
void DitherSamples(DitherState& state, LDitherQuantiser quantiser, int channels, const float* in,
                   int32_t* codes, int64_t frames);

// Byte stores of codes.
inline void StoreLE16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void StoreLE24(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}
inline void StoreLE32(uint8_t* p, uint32_t v)
{
    StoreLE16(p, v);
    StoreLE16(p + 2, v >> 16);
}
inline void StoreBE16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void StoreBE24(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 16);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v);
}
inline void StoreBE32(uint8_t* p, uint32_t v)
{
    StoreBE16(p, v >> 16);
    StoreBE16(p + 2, v);
}
inline void StoreBE64(uint8_t* p, uint64_t v)
{
    StoreBE32(p, uint32_t(v >> 32));
    StoreBE32(p + 4, uint32_t(v));
}
