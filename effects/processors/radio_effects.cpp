/*
 * Chains the streams of other processes into two fixed effects. Each CreateStream sets up local
 * processes from constants and hands the source made by one stage to the next, ending with the
 * distortion, which fills the caller's out. The telephone first turns the input's rate into a
 * range of response bins. Neither effect has settings, so reading accepts no chunk of its own.
 */
#include "effects/processors/radio_effects.h"

#include "audio/stream/one_pole_filter.h"
#include "effects/processors/distortion.h"
#include "effects/processors/frequency_response.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr float kRadioLevel = 0.3981071710586548f; // -8 dB
constexpr double kAMRadioDegree = 0.05;
constexpr double kTelephoneDegree = 0.1;
constexpr int32_t kTelephoneLow = 614700;   // about 300 Hz as a bin, times the nyquist
constexpr int32_t kTelephoneHigh = 7376400; // about 3600 Hz

} // namespace

void TelephoneBand(bool has_input, int32_t rate, int32_t* lo, int32_t* hi)
{
    // The division below needs a nyquist of at least 1, so rates under 2 take a fixed value. At
    // 44100 Hz it is 22050, which gives lo = 27 and hi = 334.
    const int32_t nyquist = !has_input ? 22050 : rate < 2 ? 44100 : rate / 2;
    *lo = std::min(kTelephoneLow / nyquist, kResponseBins - 1);
    *hi = std::min(kTelephoneHigh / nyquist, kResponseBins - 1);
}

void FillTelephoneResponse(LFrequencyResponseProcess& response, int32_t lo, int32_t hi)
{
    // When both limits are held to the last bin, the range is empty and every gain is 0.
    for (int32_t k = 0; k < kResponseBins; ++k)
        response.gains[k] = k >= lo && k < hi ? 100.0 : 0.0;
}

void AMRadioProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    HighPassProcess high;
    high.frequency = 100;
    high.percent = 100;
    LowPassProcess low;
    low.frequency = 5000;
    DistortionProcess distortion;
    distortion.degree = kAMRadioDegree;
    distortion.level = kRadioLevel;
    distortion.gain = 100;
    LSoundSource a, b;
    high.CreateStream(a, input);
    low.CreateStream(b, a);
    distortion.CreateStream(out, b);
}

void AMRadioProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "AM Radio");
}

void AMRadioProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadLevel(reader, level, [](const LSDFChunk&) { return false; });
}

void TelephoneProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    int32_t lo = 0, hi = 0;
    // The empty test comes first so that the rate is not asked of a missing source.
    TelephoneBand(!input.IsEmpty(), input.IsEmpty() ? 0 : input->GetRate(), &lo, &hi);
    LFrequencyResponseProcess response;
    FillTelephoneResponse(response, lo, hi);
    LSoundSource band;
    response.CreateStream(band, input);
    DistortionProcess distortion;
    distortion.degree = kTelephoneDegree;
    distortion.level = kRadioLevel;
    distortion.gain = 100;
    distortion.CreateStream(out, band);
}

void TelephoneProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "Telephone");
}

void TelephoneProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadLevel(reader, level, [](const LSDFChunk&) { return false; });
}
