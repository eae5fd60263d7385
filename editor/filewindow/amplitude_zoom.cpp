/*
 * Converts vertical zooms to slider positions, and scroll offsets to scroll bar values and back,
 * for the waveform and the spectrogram. Zooms are powers of a base, so the sliders are linear in
 * the exponent and run downwards, with position 0 at the highest zoom. Waveform offsets are signed
 * from the centre of the content, while the spectrogram keeps a band of bins that SetZoom and
 * ScrollTo move.
 */
#include "editor/filewindow/amplitude_zoom.h"

#include "core/formats/rounding.h"

#include <algorithm>

void AmplitudeZoomLimits::Reset()
{
    eMin = 0.0f;
    zMin = 1.0f;
    eMax = 18.0f;
    zMax = std::pow(base, 18.0f);
}

float AmplitudeMaxExponent(int channels, int mode)
{
    if ((mode != 1 && mode != 2) || channels < 3)
        return 19.0f;
    if (channels == 3)
        return 19.5f;
    if (channels == 4)
        return 20.0f;
    if (channels <= 6)
        return 20.5f;
    if (channels <= 12)
        return 21.0f;
    return 21.6f;
}

int AmplitudePresetPercent(int value, int channels, int mode)
{
    static const struct
    {
        int value;
        int percent[6]; // C <= 2 or mode 0, 3-5, 6-9, 10-15, 16-20, > 20
    } kTable[] = {
        {0, {0, 0, 0, 0, 0, 0}},        {45, {39, 45, 47, 49, 52, 54}},        {60, {50, 55, 57, 59, 61, 63}},
        {90, {78, 82, 82, 83, 84, 86}}, {120, {100, 100, 100, 100, 100, 100}},
    };
    // Column 0 serves one or two channels and the other modes. Value 60 with 8 channels in mode 1
    // picks column 2 and gives 57; an unlisted value gives 0, like preset 0.
    int column = 0;
    if (channels >= 3 && (mode == 1 || mode == 2)) {
        if (channels <= 5)
            column = 1;
        else if (channels <= 9)
            column = 2;
        else if (channels <= 15)
            column = 3;
        else if (channels <= 20)
            column = 4;
        else
            column = 5;
    }
    for (const auto& row : kTable)
        if (row.value == value)
            return row.percent[column];
    return 0;
}

int32_t CentredLaneOffset(int32_t contentHeight, int32_t lanes, int32_t lane)
{
    if (lanes < 1)
        return 0;
    int32_t m;
    if (lane == 0)
        m = lanes - 1;
    else if (lane < lanes / 2.0)
        m = lanes - 1 - 2 * lane;
    else
        m = 2 * (lanes - 1 - lane) - (lanes - 1);
    // The multiplier counts half lanes from the centre. Content 800 with 4 lanes has a half lane
    // of 100, so lanes 0 to 3 give 300, 100, -100 and -300.
    return contentHeight / (2 * lanes) * m;
}

int AmplitudeSliderPosition(float zoom, const AmplitudeZoomLimits& limits)
{
    const float span = limits.eMax - limits.eMin;
    if (span <= 0 || limits.lnBase == 0 || zoom <= 0)
        return 100;
    // With the default limits zoom 512 is 2^9, half of the 18 steps, so the slider stands at 50.
    return 100 - RoundHalfAwayFromZero((100.0 * (std::log(zoom) / limits.lnBase) - limits.eMin) / span);
}

AmplitudeScrollBarState AmplitudeScrollBar(int32_t visible, int32_t content, int32_t offset)
{
    AmplitudeScrollBarState s;
    if (visible != 0 && content != 0)
        s.page = std::clamp<int32_t>(int32_t(int64_t(visible) * 100 / content), 1, 100);
    const int32_t range = content - visible;
    if (range <= 0) {
        s.position = 0;
        return s;
    }
    // The offset runs from -range/2 to range/2, the highest at position 0. Visible 200 of 800
    // gives page 25 and range 600, so offset 0 gives 75 - 37 = 38.
    const double fraction = (offset + 0.5 * range) / range;
    s.position = (100 - s.page) - int32_t(std::trunc(fraction * (100 - s.page)));
    return s;
}

int32_t OffsetFromAmplitudeScrollBar(int32_t page, int32_t position, int32_t visible, int32_t content)
{
    // A full page leaves nothing to scroll and would divide by zero below. Whole percents make the
    // way back coarse: page 25 and position 38 with visible 200 of 800 give -4, not 0.
    if (page >= 100)
        return 0;
    const double R = content - visible;
    return RoundHalfAwayFromZero(double(100 - page - position) / (100 - page) * R - R / 2);
}

// Spectrogram ------------------------------------------------------------------------

int32_t SpectrogramTransformOrder(int32_t rate)
{
    // Rate 44100 asks for 1470 points, so 2^11 = 2048 is the first size that reaches it and the
    // order is 11.
    const int64_t wanted = rate / 30;
    for (int32_t k = 5; k < 16; ++k)
        if ((int64_t(1) << k) >= wanted)
            return k;
    return 16;
}

void SpectrogramZoomState::SetZoom(float z)
{
    zoom = std::clamp(z, zMin, zMax);
    if (rate <= 0 || order <= 0) {
        lowBin = highBin = 0;
        return;
    }
    // ceil(total / zoom) bins from the low bin, moved down to end at the last one.
    const uint64_t last = logarithmic && totalBins > 0 ? totalBins - 1 : totalBins;
    // The span is capped at last so that last - span cannot wrap below zero. On a linear scale
    // 1024 bins at zoom 4 span 256, and from low bin 900 the band moves down to 768..1024.
    const uint64_t span = std::min<uint64_t>(uint64_t(std::ceil(double(totalBins) / double(zoom))), last);
    uint64_t low = std::min(lowBin, last);
    if (low + span > last)
        low = last - span;
    lowBin = low;
    highBin = std::min(low + span, last);
}

void SpectrogramZoomState::SetPercent(int percent)
{
    // With the default range percent 50 gives exponent 3 and zoom 8. The percentage rises with the
    // zoom, opposite to the slider.
    const float e = std::clamp(eMin + (eMax - eMin) * float(percent) / 100.0f, eMin, eMax);
    SetZoom(std::pow(base, e));
}

int SpectrogramZoomState::SliderPosition() const
{
    const float span = eMax - eMin;
    if (span <= 0 || lnBase == 0 || zoom <= 0)
        return 100;
    return 100 - RoundHalfAwayFromZero((100.0 * (std::log(zoom) / lnBase) - eMin) / span);
}

AmplitudeScrollBarState SpectrogramZoomState::ScrollBar() const
{
    AmplitudeScrollBarState s;
    if (totalBins == 0) {
        s.page = 100;
    } else {
        const uint64_t page = (highBin - lowBin) * 100 / totalBins;
        s.page = page < 2 ? 1 : page >= 99 ? 100 : int32_t(page);
    }
    s.position = totalBins == 0 ? s.page : int32_t(s.page + 100 - int64_t(lowBin * 100 / totalBins));
    return s;
}

void SpectrogramZoomState::ScrollTo(int32_t position)
{
    const uint64_t height = highBin - lowBin;
    const int64_t low = int64_t(100 - position - ScrollBar().page) * int64_t(totalBins) / 100;
    lowBin = low < 0 ? 0 : uint64_t(low);
    highBin = lowBin + height;
}
