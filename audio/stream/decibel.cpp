/*
 * Converts whole-decibel bytes to linear factors through two tables filled once under call_once,
 * and amplitudes back to bytes with a logarithm, rounding and clamping.
 */
#include "audio/stream/decibel.h"

#include <cmath>
#include <mutex>

namespace {

struct DecibelTables
{
    float amplitude[256];
    float power[256];
};

const DecibelTables& Tables()
{
    static DecibelTables tables;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < 256; ++i) {
            // Entry 128 is 0 dB; a level of 20 sits at entry 148 with amplitude 10 and power 100.
            const int db = i - 128;
            const bool silence = db <= LdB<signed char>::kSilence;
            tables.amplitude[i] = silence ? 0.0f : std::pow(10.0f, static_cast<float>(db) / 20.0f);
            tables.power[i] = silence ? 0.0f : std::pow(10.0f, static_cast<float>(db) / 10.0f);
        }
    });
    return tables;
}

} // namespace

const float* DecibelAmplitudeTable()
{
    return Tables().amplitude;
}

const float* DecibelPowerTable()
{
    return Tables().power;
}

float LdB<signed char>::Amplitude() const
{
    return DecibelAmplitudeTable()[value + 128];
}

float LdB<signed char>::Power() const
{
    return DecibelPowerTable()[value + 128];
}

LdB<signed char> LdB<signed char>::FromAmplitude(double amplitude)
{
    // The negated comparison also catches NaN, which a plain test for <= 0 would let through.
    if (!(amplitude > 0.0))
        return LdB(kSilence);
    const double d = 20.0 * std::log10(amplitude);
    // -2.5 becomes -3 and 2.5 becomes 3.
    const double rounded = d < 0.0 ? std::ceil(d - 0.5) : std::floor(d + 0.5);
    // Both limits are tested before the cast, which is undefined for values outside the target's
    // range.
    if (rounded > 127.0)
        return LdB(127);
    if (rounded < -126.0)
        return LdB(kSilence);
    return LdB(static_cast<signed char>(rounded));
}
