#pragma once

// How far the main view is zoomed vertically and where it is scrolled, and
// the spectrogram's frequency zoom: the arithmetic of the zoom column's slider,
// buttons and scroll bar, kept apart from the controls so it can be checked
// by itself.

#include <cmath>
#include <cstdint>

// The zoom steps of the main view: Z = B^e with e in eMin..eMax.
struct AmplitudeZoomLimits
{
    float base = 2.0f;
    float lnBase = std::log(2.0f);
    float eMin = 0.0f;
    float zMin = 1.0f;
    float eMax = 18.0f;
    float zMax = 262144.0f;
    // Set by a preset zoom on a display of several lanes until the next
    // rescale centres the chosen lane and puts the limits back to 18 steps.
    bool pending = false;
    int32_t laneToCentre = 0;

    void Reset();
};

// The highest exponent while a preset zoom is pending: more lanes may zoom further.
float AmplitudeMaxExponent(int channels, int mode);
// The slider percentage of a preset value (0, 45, 60, 90, 120) for the layout.
int AmplitudePresetPercent(int value, int channels, int mode);
// The vertical offset that centres lane k of L in the content.
int32_t CentredLaneOffset(int32_t contentHeight, int32_t lanes, int32_t lane);
// Track bar 88's position for the zoom.
int AmplitudeSliderPosition(float zoom, const AmplitudeZoomLimits& limits);

// Scroll bar 80: page and position from the offset (0 = centred).
struct AmplitudeScrollBarState
{
    int32_t page = 100;
    int32_t position = 0;
};
AmplitudeScrollBarState AmplitudeScrollBar(int32_t visible, int32_t content, int32_t offset);
// The offset a moved scroll bar asks for.
int32_t OffsetFromAmplitudeScrollBar(int32_t page, int32_t position, int32_t visible, int32_t content);

// The spectrogram's transform order k: the smallest of 5..16 with
// 2^k >= rate / 30 (integer division).
int32_t SpectrogramTransformOrder(int32_t rate);

// The spectrogram's frequency zoom and the band it shows; the panel's
// renderer reads it.
struct SpectrogramZoomState
{
    float zoom = 1.0f;
    float base = 2.0f;
    float lnBase = std::log(2.0f);
    float eMin = 0.0f;
    float zMin = 1.0f;
    float eMax = 6.0f;
    float zMax = 64.0f;
    uint64_t totalBins = 0;
    uint64_t lowBin = 0, highBin = 0;
    int32_t order = 0; // log2 of the transform size
    int32_t rate = 0;
    bool logarithmic = false;

    // Zoom kept in range, then the band: ceil(total / zoom) bins from the
    // low bin, moved down so it ends at the last bin at most.
    void SetZoom(float z);
    void SetPercent(int percent);
    int SliderPosition() const;
    // Scroll bar 95.
    AmplitudeScrollBarState ScrollBar() const;
    void ScrollTo(int32_t position);
};
