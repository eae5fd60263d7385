/*
 * Turns a preset number and its stored settings into equaliser gains. Raw settings pass through
 * MakeShapeNumbers, and the limited numbers feed either MakeShapePoints, for the Visual curve, or
 * ShapeGainAt, for the sliders of a bank. ApplyBuiltInPreset picks the route by the active tab and
 * then lays the panel out again. The second half builds the option dialogs: ShowPresetOptions has
 * PreparePresetOptions fill in a reused dialog object, then creates its window from Record and
 * runs it, so the title must be set before Record is called.
 */
#include "effects/framework/equaliser/eq_presets.h"

#include "core/settings/settings_store.h"
#include "effects/framework/equaliser/eq_editor_panel.h"
#include "effects/framework/equaliser/slider_bank.h"
#include "effects/processors/eq_curve.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <algorithm>
#include <cstdio>

namespace {

int32_t Clamp(int32_t x, int32_t lo, int32_t hi)
{
    return std::max(std::min(x, hi), lo);
}

// k must be 1..8: entry 0 has a null section and the table is indexed without a check, so the
// callers test the range first.
int32_t Read(int k, const char* key, int32_t def)
{
    return ReadSettingInt(kEQBuiltInPresets[k].section, key, def);
}

// Unused numbers go in as 0. With nothing stored, a band stop comes out with edges 8000 and 12000,
// gain -50 and ramp 1000.
EQShapeNumbers ReadShape(int k)
{
    if (k == 3 || k == 4)
        return MakeShapeNumbers(k, Read(k, "Freq", 4000), 0, Read(k, "Slope", 1000), 0);
    if (k == 7 || k == 8)
        return MakeShapeNumbers(k, Read(k, "Freq", 4000), 0, Read(k, "Slope", 1000), Read(k, "Amp", 50));
    if (k == 5)
        return MakeShapeNumbers(k, Read(k, "StartFreq", 8000), Read(k, "EndFreq", 12000), 0, 0);
    return MakeShapeNumbers(k, Read(k, "StartFreq", 8000), Read(k, "EndFreq", 12000), Read(k, "Slope", 1000),
                            Read(k, "Amp", 50));
}

// Each slider of the bank to the gain of its frequency.
template <class Gain> void ShapeBank(EQSliderPanel& bank, Gain gain)
{
    // Values are written straight into the sliders without a change message, so the caller has to
    // carry them on to the curve; the dialog does that with CommitSliders.
    for (auto& s : bank.sliders) {
        if (!s)
            continue;
        const int32_t v = EQBandSlider::ValueOfGain(gain(s->frequency));
        if (v != s->value) {
            s->value = v;
            s->Redraw();
        }
    }
}

} // namespace

// The gain is the negated amplitude except for Boost: 50 gives -50 dB, while Boost's +50 is cut to
// +20.
EQShapeNumbers MakeShapeNumbers(int k, int32_t start, int32_t end, int32_t slope, int32_t amp)
{
    if (k == 3 || k == 4)
        return {std::min(start, 20000), 0, 0, slope};
    if (k == 7 || k == 8) {
        const int32_t f = std::min(start, 20000);
        // The high shelf's ramp lies below its corner: at 600 Hz a slope of 1000 is cut to 600,
        // ending at 0 Hz. The low shelf's lies above: a corner of 19500 leaves 500 of it.
        return {f, 0, Clamp(-amp, -60, 20), f < slope && k == 7 ? f : std::min(slope, 20000 - f)};
    }
    int32_t g, e, s0;
    if (k != 5) {
        g = Clamp(k == 6 ? amp : -amp, -60, 20);
        e = std::max(end, start);
        s0 = slope;
    } else {
        e = end > start ? end : start + 1;
        s0 = 0;
        g = -60;
    }
    // One ramp length serves both sides, so it must fit below the start and above the end: 8000 to
    // 19500 with slope 1000 leaves 500. The end is cut to 20000 before that, or 20000 - e could go
    // negative.
    int32_t s = std::min(start, s0);
    e = std::min(e, 20000);
    s = s + e <= 20000 ? s : 20000 - e;
    return {start, e, g, s};
}

// Expects numbers already limited by MakeShapeNumbers. Fractions are cut towards zero, so -12.5 on
// a ramp gives -12.
int32_t ShapeGainAt(int k, const EQShapeNumbers& n, int32_t F)
{
    if (k == 3 || k == 4) {
        const bool highPass = k == 3;
        const int32_t f = n.a, s = n.s;
        if (highPass ? F > f : F < f)
            return 0;
        // Without a ramp the corner itself is at -60; returning here also avoids dividing by zero.
        if (s == 0)
            return -60;
        // High pass at 4000 Hz with slope 1000: 3500 Hz gives t = 0.5 and -30 dB; from 3000 Hz
        // down t stays at 1, so -60.
        const float t = std::min(float(highPass ? f - F : F - f) / float(s), 1.0f);
        return int32_t(t * -60.0f);
    }
    if (k == 7 || k == 8) {
        const bool highShelf = k == 7;
        const int32_t f = n.a, g = n.g, s = n.s;
        if (highShelf ? F > f : F < f)
            return 0;
        if (s == 0 || (highShelf ? F <= f - s : F >= f + s))
            return g;
        const float t = float(highShelf ? f - F : F - f) / float(s);
        return int32_t(t * float(g));
    }
    if (k < 1 || k > 6)
        return 0;
    // Band Pass turns the other three inside out; a notch is a band stop
    // of -60 dB without ramps.
    const bool bandPass = k == 1;
    const int32_t a = n.a, e = n.e, g = n.g, s = n.s;
    if (F < a - s)
        return bandPass ? g : 0;
    if (s > 0 && a - s <= F && F <= a) {
        // Lower ramp, t running from 1 at a - s to 0 at a. With a 8000, s 1000 and g -50, 7250 Hz
        // gives t = 0.75: -37 for a band pass, -12 for a band stop.
        const float t = float(a - F) / float(s);
        return bandPass ? int32_t(t * float(g)) : int32_t((1.0f - t) * float(g));
    }
    // Without a ramp F == a has to land here; frequencies below a have already returned.
    if ((s == 0 || F > a) && F <= e)
        return bandPass ? 0 : g;
    if (s > 0 && F > e && F <= e + s) {
        const float t = float(F - e) / float(s);
        return bandPass ? int32_t(t * float(g)) : int32_t((1.0f - t) * float(g));
    }
    return bandPass ? g : 0;
}

int MakeBuiltInPresetPoints(int k, float f[6], float d[6])
{
    if (k <= 0 || k >= kEQBuiltInPresetCount)
        return 0;
    return MakeShapePoints(k, ReadShape(k), f, d);
}

int MakeShapePoints(int k, const EQShapeNumbers& numbers, float f[6], float d[6])
{
    if (k <= 0 || k >= kEQBuiltInPresetCount)
        return 0;
    int n = 0;
    auto put = [&](double hz, double db) {
        f[n] = float(hz);
        d[n] = float(db);
        ++n;
    };
    if (k == 1 || k == 2 || k == 5 || k == 6) {
        const int32_t a = numbers.a, e = numbers.e, g = numbers.g, s = numbers.s;
        // The default band pass becomes (10, -50), (7000, -50), (8000, 0), (12000, 0), (13000,
        // -50), (20000, -50). A notch has s 0, so two points share each edge frequency and its
        // sides are vertical.
        const int32_t out = k == 1 ? g : 0, in = k == 1 ? 0 : g;
        put(10, out);
        put(a - s, out);
        put(a, in);
        put(e, in);
        put(e + s, out);
        put(20000, out);
    } else if (k == 3 || k == 4) {
        const int32_t f0 = numbers.a, s = numbers.s;
        const bool high = k == 3;
        // A pass keeps its full slope, so the ramp can run off the axis and stop part way: a high
        // pass at 500 Hz with slope 1000 starts at -60 * 500 / 1000 = -30 dB.
        if (high ? f0 < s : 20000 - f0 < s) {
            if (high) {
                put(10, float(-60 * f0) / float(s));
                put(f0, 0);
                put(20000, 0);
            } else {
                put(10, 0);
                put(f0, 0);
                put(20000, float(-60 * (20000 - f0)) / float(s));
            }
        } else if (high) {
            put(10, -60);
            put(f0 - s, -60);
            put(f0, 0);
            put(20000, 0);
        } else {
            put(10, 0);
            put(f0, 0);
            put(f0 + s, -60);
            put(20000, -60);
        }
    } else {
        // Shelves need no such case, as their ramp was already cut to fit.
        const int32_t f0 = numbers.a, g = numbers.g, s = numbers.s;
        if (k == 7) {
            put(10, g);
            put(f0 - s, g);
            put(f0, 0);
            put(20000, 0);
        } else {
            put(10, 0);
            put(f0, 0);
            put(f0 + s, g);
            put(20000, g);
        }
    }
    return n;
}

// Shape 2 stands for Boost and the notch too, since ShapeGainAt treats them alike: g above 0 lifts
// the band, s of 0 gives hard edges.
void ApplyBandPresetToSliders(EQSliderPanel& bank, bool bandPass, int32_t a, int32_t e, int32_t g, int32_t s)
{
    const EQShapeNumbers n{a, e, g, s};
    ShapeBank(bank, [&](int32_t F) { return ShapeGainAt(bandPass ? 1 : 2, n, F); });
}

void ApplyPassPresetToSliders(EQSliderPanel& bank, bool highPass, int32_t f, int32_t s)
{
    const EQShapeNumbers n{f, 0, 0, s};
    ShapeBank(bank, [&](int32_t F) { return ShapeGainAt(highPass ? 3 : 4, n, F); });
}

void ApplyShelfPresetToSliders(EQSliderPanel& bank, bool highShelf, int32_t f, int32_t g, int32_t s)
{
    const EQShapeNumbers n{f, 0, g, s};
    ShapeBank(bank, [&](int32_t F) { return ShapeGainAt(highShelf ? 7 : 8, n, F); });
}

void ApplyBuiltInPreset(EQEditorPanel& panel, int k)
{
    if (k <= 0 || k >= kEQBuiltInPresetCount)
        return;
    if (panel.tab == 0) {
        float f[6], d[6];
        const int n = MakeBuiltInPresetPoints(k, f, d);
        panel.curve.PointCount = uint64_t(n);
        for (int i = 0; i < n; ++i)
            panel.curve.Points[i] = {f[i], d[i]};
        // The stored points change at once, even while an option dialog is open;
        // EqualizerDialog::CanClose later writes the caller's curve over them.
        WriteEQPointsSettings(panel.curve);
    } else {
        EQSliderPanel& bank = panel.tab == 1 ? panel.graphicBank : panel.parametricBank;
        const EQShapeNumbers n = ReadShape(k);
        ShapeBank(bank, [&](int32_t F) { return ShapeGainAt(k, n, F); });
    }
    if (panel.view) {
        int width = 0, height = 0;
        panel.GetContentSize(&width, &height);
        panel.OnLayout(0, 0, width, height);
    }
}

// ---- option dialogs ----

namespace {

// One value line of an option dialog. Ids are private to a layout: input 107 is the slope for band
// and pass but the rejection for the shelf.
struct OptionRow
{
    int32_t label;
    const char* text;
    int32_t input;
};

// Labels at x 18, inputs at inputX, rows 32 points apart; separator, help,
// Reset Defaults, Cancel and OK below.
void BuildOptions(LWindow* window, int x, int y, bool create, const OptionRow* rows, int count,
                  int labelWidth, int inputX, int inputWidth, int separatorY, int separatorWidth, int buttonY,
                  int32_t resetId, int resetX, int resetWidth, int cancelX, int okX, int dialogWidth)
{
    if (!window)
        return;
    for (int i = 0; i < count; ++i) {
        // The input starts 2 higher and is 4 taller than its label, which puts both on the same
        // middle line.
        LTextStatic::CreateAt(window, rows[i].label, rows[i].text, LTextStaticStyle{}, x + 18,
                              y + 16 + 32 * i, labelWidth, 21);
        LInputUpDown::CreateAt(window, rows[i].input, 0, x + inputX, y + 14 + 32 * i, inputWidth, 25);
    }
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + separatorY, separatorWidth);
    if (!create)
        return;
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + buttonY, 21, 21);
    LButton::CreatePushButtonAt(window, resetId, "Reset Defaults", x + resetX, y + buttonY, resetWidth, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + cancelX, y + buttonY, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "OK", x + okX, y + buttonY, 100, 21);
    if (window->view) {
        LButton::SetDefaultKey(window->view.get(), kCmdOK);
        LButton::SetCancelKey(window->view.get());
    }
    LWindow::LayoutDialogButtonsWithExtra(window, resetId, 0, buttonY, dialogWidth, 21);
}

} // namespace

void CreateBandOptionsControls(LWindow* window, int x, int y, bool create)
{
    static const OptionRow rows[] = {{103, "Start Frequency (Hz):", 101},
                                     {106, "End Frequency (Hz):", 104},
                                     {109, "Slope Length (Hz):", 107},
                                     {112, "Rejection (dB):", 110}};
    BuildOptions(window, x, y, create, rows, 4, 334, 360, 342, 142, 684, 158, 113, 276, 200, 490, 604, 720);
}

void CreateNotchOptionsControls(LWindow* window, int x, int y, bool create)
{
    static const OptionRow rows[] = {{103, "Start Frequency (Hz):", 101}, {106, "End Frequency (Hz):", 104}};
    BuildOptions(window, x, y, create, rows, 2, 254, 280, 262, 102, 524, 118, 108, 140, 176, 330, 444, 560);
}

void CreatePassOptionsControls(LWindow* window, int x, int y, bool create)
{
    static const OptionRow rows[] = {{105, "Start Frequency (Hz):", 103}, {109, "Slope (Hz):", 107}};
    BuildOptions(window, x, y, create, rows, 2, 314, 340, 322, 94, 644, 110, 111, 236, 200, 450, 564, 680);
}

void CreateShelfOptionsControls(LWindow* window, int x, int y, bool create)
{
    static const OptionRow rows[] = {
        {103, "Start Frequency (Hz):", 101}, {106, "Slope (Hz):", 104}, {109, "Rejection (dB):", 107}};
    BuildOptions(window, x, y, create, rows, 3, 254, 280, 262, 126, 524, 142, 111, 116, 200, 330, 444, 560);
}

namespace {

LDialogGenData MakeRecord(int w, int h, const char* title, LDialogBuildFunction build)
{
    LDialogGenData record;
    SetDialogGenData(&record, w, h, title, true, build);
    return record;
}

} // namespace

// The height follows the builder's button row: 158 + 21 + 16 = 195. The other three records keep
// the same sum, so moving a button row means changing the height as well.
LDialogGenData EQBandOptionsDialog::Record() const
{
    return MakeRecord(720, 195, title, CreateBandOptionsControls);
}

LDialogGenData EQNotchOptionsDialog::Record() const
{
    return MakeRecord(560, 155, title, CreateNotchOptionsControls);
}

LDialogGenData EQPassOptionsDialog::Record() const
{
    return MakeRecord(680, 147, title, CreatePassOptionsControls);
}

LDialogGenData EQShelfOptionsDialog::Record() const
{
    return MakeRecord(560, 179, title, CreateShelfOptionsControls);
}

EQPresetOptionsDialog* PreparePresetOptions(EQPresetOptionDialogs& dialogs, int k, double soundRate,
                                            LEQCurve& curve, LEQCurve& backup, platform::View* ownerView)
{
    if (k <= 0 || k >= kEQBuiltInPresetCount)
        return nullptr;
    EQPresetOptionsDialog* d = nullptr;
    switch (k) {
    case 1:
    case 2:
    case 6:
        // One object serves three shapes, so it has to be told which one it shows.
        dialogs.band.presetIndex = k;
        d = &dialogs.band;
        break;
    case 5:
        d = &dialogs.notch;
        break;
    case 3:
    case 4:
        d = &dialogs.pass;
        break;
    default:
        d = &dialogs.shelf;
        break;
    }
    std::snprintf(d->title, sizeof d->title, "%s Options", kEQBuiltInPresets[k].text);
    std::snprintf(d->section, sizeof d->section, "%s", kEQBuiltInPresets[k].section);
    d->sampleRate = soundRate > 0 ? int32_t(soundRate) : 44100;
    d->ownerView = ownerView;
    d->closed = false;
    // Copied before the dialog can change anything, because a cancel restores the curve from here.
    // A k out of range returns earlier and leaves the backup as it was.
    backup = curve;
    return d;
}

bool ShowPresetOptions(EQPresetOptionDialogs& dialogs, int k, double soundRate, LEQCurve& curve,
                       LEQCurve& backup, LWindow* owner)
{
    platform::View* ownerView = owner ? owner->view.get() : nullptr;
    EQPresetOptionsDialog* d = PreparePresetOptions(dialogs, k, soundRate, curve, backup, ownerView);
    // The null test must come first, as Record is called on the dialog; a window that can't be
    // created also gives false.
    if (!d || !d->CreateFromGenData(d->Record()))
        return false;
    return d->DoModal(owner, 2);
}
