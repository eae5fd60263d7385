/*
 * Keeps a row of band sliders in step with the settings section or with a curve. Create and the
 * rebuild calls first set the count, which empties the bank and leaves null slots, then fill each
 * slot and lay the row out. A change made on a slider arrives in OnMessage, which redraws the bank
 * and tells the nearest window above. SaveSettings is a separate call and has to come before
 * OnDestroy, which empties the vector it indexes.
 */
#include "effects/framework/equaliser/slider_bank.h"

#include "core/settings/settings_store.h"
#include "effects/framework/equaliser/band_frequencies.h"
#include "effects/processors/eq_curve.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

EQSliderPanel::EQSliderPanel(const char* bankName, int32_t firstId, bool parametric)
    : firstId(firstId), parametric(parametric)
{
    std::snprintf(name, sizeof name, "%s", bankName ? bankName : "");
}

EQSliderPanel::~EQSliderPanel()
{
    // Done here because virtual calls still reach this class's OnDestroy; in a base destructor the
    // override is already gone.
    if (IsAlive())
        DestroyWindow();
}

int32_t EQSliderPanel::LabelSizeFor(int32_t n, double L)
{
    // With a 16 pixel line, 10 bands get 11 (11.36 rounded) and 20 bands get 8 (8.16 rounded).
    const double k = n < 15 ? 0.71 : n < 18 ? 0.61 : 0.51;
    return static_cast<int32_t>(k * L + 0.5);
}

EQBandSlider* EQSliderPanel::MakeSlider(int32_t gain, int32_t frequency, float q)
{
    return parametric ? new EQBandSlider(gain, frequency, labelSize, q)
                      : new EQBandSlider(gain, frequency, labelSize);
}

void EQSliderPanel::NotifyOwner()
{
    // The nearest window above the bank's own view: the editor.
    platform::View* outer = OuterView();
    // Views bound to no window are passed over. The walk stops at the first other window, even if
    // that one has no view to send to.
    for (platform::View* v = outer ? outer->Superview() : nullptr; v; v = v->Superview())
        if (LWindow* owner = GetBoundWindow(v); owner && owner != this) {
            if (owner->view)
                SendInterWinMessage(owner->view.get(), kBankChangedMessage, 0, 0);
            return;
        }
}

void EQSliderPanel::Create()
{
    if (!registered_) {
        RegisterWindowEventHandler(this, this);
        registered_ = true;
    }
    // Hosts are made for the largest bank whatever the stored count, since later count changes
    // only show, hide and attach to them.
    for (int32_t i = 0; i < kMaxEQBands; ++i)
        AddPaintControlHost(this, firstId + i);
    // Must come before the loop: it clamps the stored count, sizes the slots and computes the
    // default frequencies used as fallbacks.
    SetBandCount(ReadSettingInt(Section(), "NumSliders", kMaxEQBands));
    char key[64];
    for (int32_t i = 0; i < count; ++i) {
        std::snprintf(key, sizeof key, "Slider%iPosition", i);
        const int32_t gain = ReadSettingInt(Section(), key, 0);
        std::snprintf(key, sizeof key, "Slider%iFrequency", i);
        const int32_t frequency = ReadSettingInt(Section(), key, defaultFrequencies[size_t(i)]);
        // Q is stored in thousandths, so a stored 5000 reads as 5.0.
        float q = 5.0f;
        if (parametric) {
            std::snprintf(key, sizeof key, "Slider%iBandWidth", i);
            q = float(ReadSettingInt(Section(), key, 5000)) / 1000.0f;
        }
        AttachSlider(i, MakeSlider(gain, frequency, q));
    }
    Relayout();
}

void EQSliderPanel::OnDestroy()
{
    if (registered_) {
        UnregisterWindowEventHandler(this);
        registered_ = false;
    }
    // Each slider lets go of its host before the vector frees it.
    for (auto& s : sliders)
        if (s)
            s->Detach();
    sliders.clear();
}

void EQSliderPanel::ShowHelp()
{
    OpenHelpTopic("equalizer");
}

void EQSliderPanel::OnLayout(int, int, int width, int height)
{
    if (count <= 0)
        return;
    // A width of 1003 with 20 bands gives 50 each, and the last takes 1003 - 950 = 53, so no strip
    // is left over.
    const int32_t each = width / count;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t w = i == count - 1 ? width - each * (count - 1) : each;
        LWindow::MoveControl(this, firstId + i, i * each, 0, w, height);
        if (EQBandSlider* s = sliders[size_t(i)].get(); s && s->view) {
            s->UpdateSizeFromView();
            s->Redraw();
        }
    }
}

void EQSliderPanel::OnMessage(int32_t id, int64_t, int64_t)
{
    if (id != kBandValueMessage && id != kBandQMessage && id != kBandFrequencyMessage)
        return;
    for (auto& s : sliders)
        if (s)
            s->Redraw();
    NotifyOwner();
}

void EQSliderPanel::SetBandCount(int32_t n)
{
    n = std::clamp(n, 0, kMaxEQBands);
    defaultFrequencies = MakeDefaultBandFrequencies(n);
    // The vector still holds the old bank here, so the loop runs over the old count, not n.
    for (size_t i = 0; i < sliders.size(); ++i) {
        if (view)
            LWindow::ShowControls(this, firstId + int32_t(i), firstId + int32_t(i), false);
        if (sliders[i])
            sliders[i]->Detach();
    }
    sliders.clear();
    // The new slots are null until AttachSlider fills them, which is why the other methods test
    // each pointer.
    sliders.resize(size_t(n));
    count = n;
    labelSize = LabelSizeFor(n, charHeightPixels);
}

void EQSliderPanel::AttachSlider(int32_t i, EQBandSlider* slider)
{
    // The bank takes ownership. Without a view the slider is kept as plain data and not attached.
    sliders[size_t(i)].reset(slider);
    if (!view)
        return;
    slider->Attach(this, firstId + i);
    LWindow::ShowControls(this, firstId + i, firstId + i, true);
}

void EQSliderPanel::Relayout()
{
    if (!view)
        return;
    int width = 0, height = 0;
    GetContentSize(&width, &height);
    OnLayout(0, 0, width, height);
}

void EQSliderPanel::Rebuild(int32_t n)
{
    SetBandCount(n);
    for (int32_t i = 0; i < count; ++i)
        AttachSlider(i, MakeSlider(0, defaultFrequencies[size_t(i)], 5.0f));
    Relayout();
}

void EQSliderPanel::RebuildGraphic(int32_t n)
{
    // MakeSlider picks the slider kind from this flag, so it is switched for the rebuild only. It
    // has to be restored, because Section and SaveSettings use it to choose where and what to
    // store.
    const bool kind = parametric;
    parametric = false;
    Rebuild(n);
    parametric = kind;
}

void EQSliderPanel::RebuildParametric(int32_t n)
{
    const bool kind = parametric;
    parametric = true;
    Rebuild(n);
    parametric = kind;
}

void EQSliderPanel::SetFlat()
{
    const int32_t flat = EQBandSlider::ValueOfGain(0);
    for (auto& s : sliders)
        if (s && s->value != flat) {
            s->value = flat;
            s->Redraw();
        }
}

void EQSliderPanel::SaveSettings() const
{
    WriteSettingInt(Section(), "NumSliders", count);
    char key[64];
    for (int32_t i = 0; i < count; ++i) {
        const EQBandSlider* s = sliders[size_t(i)].get();
        // A skipped slot leaves whatever its keys held before.
        if (!s)
            continue;
        std::snprintf(key, sizeof key, "Slider%iPosition", i);
        WriteSettingInt(Section(), key, s->Gain());
        std::snprintf(key, sizeof key, "Slider%iFrequency", i);
        WriteSettingInt(Section(), key, s->frequency);
        if (parametric) {
            std::snprintf(key, sizeof key, "Slider%iBandWidth", i);
            // Cut, not rounded: a Q of 0.7071 is stored as 707.
            WriteSettingInt(Section(), key, static_cast<int32_t>(s->q * 1000.0f));
        }
    }
}

void EQSliderPanel::LoadBands(const LEQCurve& curve)
{
    const int32_t bands = std::clamp(curve.BandCount, 0, kMaxEQBands);
    // With an equal count the existing sliders are reused and only their values change; otherwise
    // the curve's mode decides which kind is built.
    if (count != bands) {
        if (curve.BandMode)
            RebuildParametric(bands);
        else
            RebuildGraphic(bands);
    }
    for (int32_t i = 0; i < bands && i < count; ++i) {
        EQBandSlider* s = sliders[size_t(i)].get();
        if (!s)
            continue;
        const int32_t v = EQBandSlider::ValueOfGain(curve.Bands[i].gain);
        if (v != s->value) {
            s->value = v;
            s->Redraw();
        }
        s->frequency = curve.Bands[i].centre;
        // A Graphic curve leaves the slider's own Q in place.
        if (curve.BandMode)
            s->q = curve.Bands[i].q;
    }
}
