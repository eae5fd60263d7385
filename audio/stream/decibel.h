#pragma once

// Whole-decibel levels in a signed byte and the one pair of lookup tables the
// whole program shares for them (built once, on first use, on any thread).

#include <cstdint>

template <typename T> class LdB;

template <> class LdB<signed char>
{
public:
    // -127 (stored as the byte 129) and -128 mean silence.
    static constexpr signed char kSilence = -127;

    constexpr LdB() = default;
    constexpr explicit LdB(signed char db) : value(db) {}

    // 20 log10(amplitude) to the nearest whole dB, halves away from zero, at
    // most +127; silence for amplitudes of 0 or less (or not a number) and
    // for levels that round below -126.
    static LdB FromAmplitude(double amplitude);

    bool IsSilence() const { return value <= kSilence; }
    // 10^(dB/20), 0 for silence.
    float Amplitude() const;
    // 10^(dB/10), 0 for silence.
    float Power() const;

    signed char value = 0;
};

// 256 entries each, indexed by the level plus 128.
const float* DecibelAmplitudeTable();
const float* DecibelPowerTable();

// A channel count and one level per channel (the owner writes both).
template <class T> struct LDBMultiChannel
{
    uint8_t count = 0;
    T levels[256] = {};
};
