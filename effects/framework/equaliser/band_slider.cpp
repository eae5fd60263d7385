/*
 * Turns mouse input on a vertical band slider into a value of 0 to 100 and reports it to the
 * hosting window as tagged messages. Painting lays out the text rows and the track, and stores
 * trackLength, qTop and frequencyTop; the mouse handlers read these back, so hit testing follows
 * the last painted layout. Presses, drags and the wheel go through SetValue, which redraws and
 * sends only when the value changes. Text entry works on a copy, and the field changes and its
 * message goes out only once the dialog is accepted.
 */
#include "effects/framework/equaliser/band_slider.h"

#include "core/formats/rounding.h"

#include "effects/framework/equaliser/band_entry_dialogs.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/colour.h"
#include "platform/ui/window.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const LRGBColor kValueText = LRGBColor::FromBytes(205, 205, 205);
const LRGBColor kCaptionText = LRGBColor::FromBytes(160, 160, 160);

// One pixel wide, solid, pixel-exact: a line is a filled run of pixels.
void HLine(LPaintContext& c, LRGBColor colour, int x1, int x2, int y)
{
    // Both ends are inclusive and may come in either order: 2 and 5 fill four pixels, and equal
    // ends fill one.
    if (x2 < x1)
        std::swap(x1, x2);
    c.FillRectRGBA(colour.red, colour.green, colour.blue, 255, float(x1), float(y), float(x2 - x1 + 1), 1.0f);
}

void VLine(LPaintContext& c, LRGBColor colour, int x, int y1, int y2)
{
    if (y2 < y1)
        std::swap(y1, y2);
    c.FillRectRGBA(colour.red, colour.green, colour.blue, 255, float(x), float(y1), 1.0f, float(y2 - y1 + 1));
}

} // namespace

EQBandSlider::EQBandSlider(int32_t gain, int32_t frequency, int32_t labelSize)
    : value(ValueOfGain(gain)), frequency(frequency)
{
    // A label size of zero or less becomes 1, so the font never gets a size below one.
    labelFont.SetSystemFont(std::max(1, labelSize), 0);
}

EQBandSlider::EQBandSlider(int32_t gain, int32_t frequency, int32_t labelSize, float q)
    : EQBandSlider(gain, frequency, labelSize)
{
    this->q = q;
    showQ = true;
}

// The cast drops the fraction towards zero, so neighbouring values can share a gain: 75 gives -40,
// and 76 gives -40.8, also cut to -40.
int32_t EQBandSlider::GainOfValue(int32_t v)
{
    const float range = float(kMaxGain - kMinGain);
    return static_cast<int32_t>(float(kMinGain) + float(100 - v) * range / 100.0f);
}

// Adding a half before the cast rounds to the nearest value: 0 dB gives 25.5, cut to 25, which
// GainOfValue turns back into 0. Nothing is clamped here, so a gain outside -60 to 20 gives a
// value outside 0 to 100.
int32_t EQBandSlider::ValueOfGain(int32_t g)
{
    const float range = float(kMaxGain - kMinGain);
    return static_cast<int32_t>(100.0f - 100.0f / range * float(g - kMinGain) + 0.5f);
}

std::string EQBandSlider::FrequencyText(int32_t f)
{
    char text[64];
    if (f < 1000)
        std::snprintf(text, sizeof text, "%iHz", f);
    else
        std::snprintf(text, sizeof text, "%2.1fkHz", double(float(f) / 1000.0f));
    return text;
}

double EQBandSlider::LineHeight() const
{
    return window ? window->charHeightPixels : 17.0;
}

double EQBandSlider::CharWidth() const
{
    return window ? window->charWidthPixels : 8.0;
}

int32_t EQBandSlider::TrackTop() const
{
    return RoundAddHalfTruncate(1.54 * LineHeight());
}

// The tag tells the host which band changed. Without a window, its view or the slider's own view
// the message is dropped.
void EQBandSlider::Send(int32_t message)
{
    if (window && window->view && view)
        SendInterWinMessage(window->view.get(), message, view->Tag(), 0);
}

// Stores v unclamped; the mouse handlers pass 0 to 100. The value is set before the message goes
// out, so a host that reads the slider in response sees the new one.
void EQBandSlider::SetValue(int32_t v, bool notify)
{
    if (v == value)
        return;
    value = v;
    Redraw();
    if (notify)
        Send(kBandValueMessage);
}

int32_t EQBandSlider::ValueAtY(int y) const
{
    // Before the first paint trackLength is 0, and 1 stands in to avoid dividing by zero. With a
    // track top of 26 and a length of 200, row 126 gives 0.5 and so value 50.
    const double length = trackLength == 0 ? 1.0 : double(trackLength);
    const double p = double(y - TrackTop()) / length;
    if (p < 0)
        return 0;
    if (p > 1)
        return 100;
    return static_cast<int32_t>(p * 100);
}

void EQBandSlider::OnMouseMove(int, int y)
{
    if (dragging)
        SetValue(ValueAtY(y), true);
}

void EQBandSlider::OnLButtonDown(int, int y)
{
    // On a parametric band, rows below frequencyTop are text: down to qTop they belong to the
    // frequency, further down to Q. Returning here keeps a click on text from moving the knob or
    // starting a drag. A graphic band has no such split, so its whole height acts as the track.
    if (showQ && y > frequencyTop) {
        if (y <= qTop)
            EnterFrequency();
        else
            EnterBandwidth();
        return;
    }
    if (window && window->nsWindow && view)
        window->nsWindow->MakeFirstResponder(view.get());
    SetCapture();
    dragging = true;
    SetValue(ValueAtY(y), true);
    // Follows any value message and goes out even when the press left the value unchanged.
    Send(kBandPressMessage);
}

void EQBandSlider::OnLButtonUp(int, int)
{
    if (HasCapture())
        LCocoaMouseCaptureImpl::SharedMouseCapture().ReleaseCapture();
    dragging = false;
}

void EQBandSlider::OnMouseWheel(int, int, int delta)
{
    // A quarter of delta, so 10 gives 2.5 and moves three steps. The step is subtracted because
    // value 0 is the top: a positive delta raises the gain.
    const double s = std::round(delta * 0.125 * 2); // halves away from zero
    SetValue(std::clamp(value - static_cast<int32_t>(s), 0, 100), true);
}

void EQBandSlider::EnterFrequency()
{
    int32_t f = frequency;
    if (RunFrequencyEntry(&f)) {
        frequency = f;
        Send(kBandFrequencyMessage);
    }
    Redraw();
}

void EQBandSlider::EnterBandwidth()
{
    float v = q;
    if (RunBandwidthEntry(&v)) {
        q = v;
        Send(kBandQMessage);
    }
    Redraw();
}

const char* EQBandSlider::Caption(const char* whole, const char* shortText) const
{
    int32_t tw = 0, th = 0;
    labelFont.MeasureText(whole, -1, &tw, &th);
    return tw >= width ? shortText : whole;
}

// Works upwards from six pixels above the bottom, so y is the top of the latest row. The positions
// are computed even without a context or font; only the drawing is skipped. With L 17, height 300
// and all three groups shown, h is 16 and gap 17: qTop is 262, frequencyTop 213 and the result
// 147.
int32_t EQBandSlider::PaintRows(LPaintContext* c)
{
    const double L = LineHeight();
    const int32_t h = RoundAddHalfTruncate(0.923 * L);
    const int32_t gap = RoundAddHalfTruncate(L);
    int32_t y = height - 6;
    auto row = [&](const char* text, LRGBColor colour) {
        y -= h;
        if (c && labelFont.font) {
            c->textColour = {colour, 255};
            c->DrawText(text, 1, 1, 0, 0, true, 0.0f, float(y), float(width), float(h));
        }
    };
    char text[64];
    if (showQ) {
        std::snprintf(text, sizeof text, "%2.1f", double(q));
        row(text, kValueText);
        row("Q", kCaptionText);
        qTop = y;
        y -= gap;
    }
    if (showFrequency) {
        row(FrequencyText(frequency).c_str(), kValueText);
        row(Caption("FREQ", "F."), kCaptionText);
        frequencyTop = y;
        y -= gap;
    }
    if (showGain) {
        std::snprintf(text, sizeof text, "%idB", Gain());
        row(text, kValueText);
        row(Caption("DEPTH", "D."), kCaptionText);
        y -= gap;
    }
    return y;
}

void EQBandSlider::Paint(LPaintContext& c)
{
    if (!c.canvas)
        return;
    c.FillRectRGBA(background.red, background.green, background.blue, 255, 0, 0, float(width), float(height));
    // PaintRows changes the context's text colour, so font and colour are put back for whoever
    // draws next.
    const LGuiFont savedFont = c.font;
    const LGuiColorAlpha savedColour = c.textColour;
    c.font = labelFont;
    const int32_t rowsTop = PaintRows(&c);
    c.font = savedFont;
    c.textColour = savedColour;

    const double L = LineHeight(), C = CharWidth();
    const int32_t T = TrackTop(), B = RoundAddHalfTruncate(0.77 * L);
    // Kept as a member because ValueAtY needs it between paints. Continuing the L 17 example: 147
    // - 26 - 13 leaves 108 pixels.
    trackLength = rowsTop - T - B;
    const int32_t length = trackLength;
    const int32_t cx = width / 2;
    if (length > 0) {
        VLine(c, LRGBColor::FromBytes(30, 30, 30), cx, T + 1, T + 1 + length);
        VLine(c, LRGBColor::FromBytes(140, 140, 140), cx + 1, T + 1, T + 1 + length);
        VLine(c, LRGBColor::FromBytes(100, 100, 100), cx - 1, T + 1, T + 1 + length);
    }

    // Ticks: dark on the row, light just below.
    const int32_t a = RoundAddHalfTruncate(0.5 * C), b = RoundAddHalfTruncate(1.33 * C);
    const int32_t x1 = cx + 1 - a - b, x2 = cx + a - 1;
    const LRGBColor dark = LRGBColor::FromBytes(40, 40, 40), light = LRGBColor::FromBytes(150, 150, 150);
    for (int32_t y : {T, T + length - 1}) {
        HLine(c, dark, x1, x2 + b, y);
        HLine(c, light, x1, x2 + b, y + 1);
    }
    // The quarter ticks break around the track, unlike the end ticks. With C 8 and cx 30 they
    // cover columns 16 to 27 and 33 to 44.
    for (int32_t y : {T + length / 4, T + length / 2, T + 3 * length / 4}) {
        HLine(c, dark, x1, x1 + b, y);
        HLine(c, dark, x2, x2 + b, y);
        HLine(c, light, x1, x1 + b, y + 1);
        HLine(c, light, x2, x2 + b, y + 1);
    }

    // Knob.
    const int32_t kw = RoundAddHalfTruncate(2.67 * C), kh = RoundAddHalfTruncate(0.54 * L);
    // Dividing by 101 keeps the knob's centre short of the track's end: with length 108, value 100
    // sits 106 pixels down. The clamp covers values outside the scale, and the 64-bit product
    // cannot overflow.
    const int32_t centre = T + static_cast<int32_t>(int64_t(length) * std::clamp(value, 0, 100) / 101);
    const int32_t left = (width - kw) / 2, top = centre - kh / 2;
    c.FillRectRGBA(knobColour.red, knobColour.green, knobColour.blue, 255, float(left), float(top), float(kw),
                   float(kh));
    const LRGBColor white = LRGBColor::FromBytes(255, 255, 255), shade = LRGBColor::FromBytes(80, 80, 80);
    HLine(c, white, left, left + kw - 1, top);
    VLine(c, white, left, top, top + kh - 1);
    VLine(c, shade, left + kw - 1, top, top + kh - 1);
    HLine(c, shade, left, left + kw, top + kh - 1);
    HLine(c, shade, left + 3, left + kw - 2, centre);
    HLine(c, LRGBColor::FromBytes(230, 230, 230), left + 3, left + kw - 2, centre + 1);
    HLine(c, LRGBColor::FromBytes(160, 160, 160), left + 3, left + kw - 2, centre - 1);

    // Focus ring just inside the bounds.
    if (view && window && window->nsWindow && window->nsWindow->FirstResponder() == view.get()) {
        const platform::Colour f = platform::GetSystemColour(platform::SystemColour::KeyboardFocus);
        const LRGBColor ring = LRGBColor::FromComponents(f.r, f.g, f.b);
        HLine(c, ring, 0, width - 1, 0);
        HLine(c, ring, 0, width - 1, height - 1);
        VLine(c, ring, 0, 0, height - 1);
        VLine(c, ring, width - 1, 0, height - 1);
    }
}

bool EQBandSlider::RunFrequencyEntry(int32_t* f)
{
    // The dialog starts from the caller's value, and *f is written only after it is accepted, so a
    // false result leaves it untouched.
    EQFrequencyEntryDialog dialog(*f);
    if (!window || !window->view || !dialog.RunDialog(window->view.get(), FrequencyEntryRecord()))
        return false;
    *f = dialog.frequency;
    return true;
}

bool EQBandSlider::RunBandwidthEntry(float* v)
{
    EQBandwidthEntryDialog dialog(*v);
    if (!window || !window->view || !dialog.RunDialog(window->view.get(), BandwidthEntryRecord()))
        return false;
    *v = dialog.q;
    return true;
}
