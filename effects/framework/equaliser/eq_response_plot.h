#pragma once

// The frame of a frequency-response plot drawn into a host control: grid
// lines and labels at the scale's frequencies and levels, ticks on both
// axes and the two axes, on the equaliser axis (four frequency quarters,
// -60 to +20 dB). The host paints its background first and its curve after,
// reading the margin the last paint chose.

#include <cstdint>

class FrequencyGraphScale;
class LPaintContext;
class LPaintControl;

class EQResponsePlot
{
public:
    virtual ~EQResponsePlot() = default;
    // Both only keep the pointer.
    virtual void SetHost(LPaintControl* control) { host = control; }
    virtual void SetScale(const FrequencyGraphScale* s) { scale = s; }
    // Nothing at all without a host or a scale.
    virtual void Paint(LPaintContext& c);

    LPaintControl* host = nullptr;
    const FrequencyGraphScale* scale = nullptr;
    int32_t margin = 20; // ceil of the width of "0dB", set by every paint
    uint8_t logarithmic = 0;
};
