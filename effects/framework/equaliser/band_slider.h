#pragma once

// One band of an equaliser bank: a custom-drawn vertical slider whose knob
// is the band's gain (value 0 at the top is +20 dB, 100 at the bottom -60 dB)
// with the gain, frequency and, for a parametric band, Q written below the
// track. Dragging, clicking the track or turning the wheel moves the knob; a
// parametric band's frequency or Q text opens an entry dialog. Changes reach
// the hosting window as messages with the view's tag.

#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>
#include <string>

inline constexpr int32_t kBandValueMessage = 9122;
inline constexpr int32_t kBandQMessage = 9300;
inline constexpr int32_t kBandFrequencyMessage = 9301;
inline constexpr int32_t kBandPressMessage = 9303;

class EQBandSlider : public LPaintControl
{
public:
    static constexpr int32_t kMinGain = -60;
    static constexpr int32_t kMaxGain = 20;

    // A graphic band: gain and frequency, Q fixed at 5.
    EQBandSlider(int32_t gain, int32_t frequency, int32_t labelSize);
    // A parametric band: also shows and edits its Q.
    EQBandSlider(int32_t gain, int32_t frequency, int32_t labelSize, float q);

    // Value 0..100 to whole dB and back, in 32-bit float as the stored
    // settings were always made.
    static int32_t GainOfValue(int32_t value);
    static int32_t ValueOfGain(int32_t gain);
    // "999Hz", "1.0kHz", "12.5kHz".
    static std::string FrequencyText(int32_t frequency);

    // Nothing when unchanged; else redraws and, with notify, sends 9122.
    void SetValue(int32_t value, bool notify);
    int32_t Value() const { return value; }
    int32_t Gain() const { return GainOfValue(value); }
    bool IsParametric() const { return showQ; }

    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnMouseWheel(int x, int y, int delta) override;
    void OnSetFocus() override { Redraw(); }
    void OnKillFocus() override { Redraw(); }
    void Paint(LPaintContext& c) override;

    // The value a press or drag at row y gives.
    int32_t ValueAtY(int y) const;
    // The caption, or its short form when the caption's width (whole
    // pixels) does not fit the slider.
    const char* Caption(const char* whole, const char* shortText) const;
    // Line height L and average character width C of the hosting window.
    double LineHeight() const;
    double CharWidth() const;
    // Where the track starts: nearest(1.54 L).
    int32_t TrackTop() const;

    LRGBColor knobColour = LRGBColor::FromBytes(180, 180, 180);
    LRGBColor background = {0x3700, 0x3800, 0x4000};
    LGuiFont labelFont;
    int32_t value = -1;
    int32_t frequency = 0;
    float q = 5.0f;
    int32_t trackLength = 0;
    bool showGain = true, showFrequency = true, showQ = false;
    bool dragging = false;
    int32_t qTop = 0, frequencyTop = 0;

protected:
    // The entry dialogs, modal over the window; true on OK with the new value.
    virtual bool RunFrequencyEntry(int32_t* value);
    virtual bool RunBandwidthEntry(float* value);
    // To the window hosting the slider: (tag, 0).
    virtual void Send(int32_t message);

private:
    void EnterFrequency();
    void EnterBandwidth();
    // Rows from the bottom; answers the top of the highest row's gap.
    int32_t PaintRows(LPaintContext* c);
};
