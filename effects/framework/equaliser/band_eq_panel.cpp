/*
 * Shows the bands of an equaliser as a row of sliders and keeps both in step. SyncSliders copies
 * from the process to the sliders and ApplySliders copies back, so after a change the direction
 * must be right or the new values are overwritten by old ones. Commands and slider messages are
 * handled only once `created` is set, and handlers that change bands end by scheduling a host
 * notification. Hosts for the largest number of bands are made at the start; a new count only
 * shows or hides them and attaches or detaches sliders.
 */
#include "effects/framework/equaliser/band_eq_panel.h"

#include "core/formats/rounding.h"

#include "core/settings/settings_store.h"
#include "platform/ui/object.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/layout/layout_table.h"

#include <algorithm>
#include <cstdio>

namespace {

// The id leads to a view inside the up-down control, so the search climbs through the superviews
// until it meets the control itself. Null when the panel is null or no such parent exists.
LCocoaInputUpDownImpl* FindCountInput(platform::View* panel)
{
    for (platform::View* v = panel ? LControl::Find(panel, kBandPanelCountId) : nullptr; v; v = v->Superview())
        if (auto* u = dynamic_cast<LCocoaInputUpDownImpl*>(v))
            return u;
    return nullptr;
}

} // namespace

BandEQPanel::BandEQPanel(BandEQProcess* process, int32_t firstId) : EQDialogBase(process), firstId(firstId) {}

BandEQPanel::~BandEQPanel()
{
    // Here, while this class's OnDestroy still runs: the base's cannot.
    if (IsAlive())
        DestroyWindow();
}

void BandEQPanel::Create()
{
    platform::View* v = view.get();
    // Without a process or a view nothing is built and `created` stays false, so the handlers
    // below fall back to the base class or return.
    if (!process || !v)
        return;
    const double C = charWidthPixels, L = charHeightPixels;
    const int index =
        CreateEQPanelPresetRow(this, Process()->IsParametric() ? "EqBandDispParametric" : "EqBandDispGraphic",
                               Process()->FindMatchingPreset());
    // Entry 0 means that no preset is chosen, and then there are no settings to open.
    LControl::Enable(this, kEQPanelSettingsId, index > 0);
    LTextStatic::CreateStyled(this, kBandPanelCountLabelId, "Number of Bands:", LTextStaticStyle{});
    LInputUpDown::Create(this, kBandPanelCountId, 0);
    LInputUpDown::SetRange(v, kBandPanelCountId, kBandPanelMinBands, kBandPanelMaxBands);
    LInputUpDown::SetStep(v, kBandPanelCountId, 1);
    // Band i has the host id firstId + 100 + i. SyncSliders and the layout cells below count the
    // same way, so the three must change together.
    for (int32_t i = 0; i < kBandPanelMaxBands; ++i)
        AddPaintControlHost(this, firstId + 100 + i);
    EQDialogBase::Create();
    // The count field's end of editing becomes a command of its own.
    if (LCocoaInputUpDownImpl* input = FindCountInput(v); input && !endEditToken_)
        endEditToken_ = platform::NotificationCenter::Default().AddObserver(
            kTextInputDidEndEditingNotification, input->textField.get(),
            [this](const platform::Notification&) { PostCommand(kBandPanelCountDoneCommand, this); });
    // Created enabled: its command must not change a count yet unset.
    created = true;
    // Should this raise the count command, CountChanged finds the field equal to the process's
    // count and returns without touching the preset.
    LInputUpDown::SetValue(v, kBandPanelCountId, Process()->GetBandCount());

    char text[260];
    // The width of the label's own text plus one character as a gap. The lambda shares the one
    // text buffer, which is free again after each call.
    auto labelWidth = [&](int32_t id) {
        return LControl::MeasureTextWidth(this, id, LControl::GetText(this, id, text)) +
               RoundAddHalfTruncate(C);
    };
    const int rowH = RoundAddHalfTruncate(1.23 * L);
    // Settings and Reset get one common width, the largest of three: ideal widths of 70 and 96
    // with 7 pixel characters (12 x 7 = 84) give 96 for both.
    const int buttonW =
        std::max({LButton::GetIdealWidth(this, kEQPanelSettingsId),
                  LButton::GetIdealWidth(this, kEQPanelResetId), RoundAddHalfTruncate(12 * C)});
    LGUILayoutTable* root =
        rootTable.ResetWithMargins(RoundAddHalfTruncate(C), RoundAddHalfTruncate(0.59 * L),
                                   RoundAddHalfTruncate(C), RoundAddHalfTruncate(0.59 * L));
    root->BeginRow();
    LGUILayoutTable* top = root->AddNestedTable(this);
    top->BeginRow();
    top->AddControl(kEQPanelPresetLabelId, labelWidth(kEQPanelPresetLabelId), rowH, 0, 0);
    top->AddControl(kEQPanelPresetListId, RoundAddHalfTruncate(18 * C), rowH, 0, 0);
    top->AddStandardSpacing();
    top->AddControl(kEQPanelSettingsId, buttonW, rowH, 0, 0);
    top->AddStandardSpacing();
    top->AddControl(kEQPanelResetId, buttonW, rowH, 0, 0);
    top->AddSpacer(RoundAddHalfTruncate(2 * C), 0);
    top->AddControl(kBandPanelCountLabelId, labelWidth(kBandPanelCountLabelId), rowH, 0, 0);
    top->AddControl(kBandPanelCountId, RoundAddHalfTruncate(7 * C), RoundAddHalfTruncate(1.29 * L), 0, 0);
    top->AddSpacer(0, 0);
    top->CloseRow();
    root->BeginRow();
    root->AddSpacer(0, RoundAddHalfTruncate(0.59 * L));
    root->BeginRow();
    LGUILayoutTable* row = root->AddNestedTable(this);
    row->BeginRow();
    // OnLayout takes cell i for band i, so cells of an earlier Create must not stay at the front
    // of the list.
    sliderCells_.clear();
    for (int32_t i = 0; i < kBandPanelMaxBands; ++i)
        sliderCells_.push_back(row->AddControl(firstId + 100 + i, RoundAddHalfTruncate(5 * C),
                                               RoundAddHalfTruncate(14 * L), 0, 0));
    row->CloseRow();
    root->CloseRow();
}

void BandEQPanel::OnDestroy()
{
    EQDialogBase::OnDestroy();
    options.CloseAll();
    // The observer's callback holds `this` and must be gone before the panel is. The token goes
    // back to 0 so that a later Create registers again.
    if (endEditToken_) {
        platform::NotificationCenter::Default().RemoveObserver(endEditToken_);
        endEditToken_ = 0;
    }
    // Sliders are detached from their hosts before the list destroys them.
    for (auto& s : sliders)
        if (s)
            s->Detach();
    sliders.clear();
    sliderCells_.clear();
    created = false;
}

// Brings number and values of the sliders in line with the process. Extra sliders are dropped from
// the end, so slider i goes on standing for band i.
void BandEQPanel::SyncSliders()
{
    if (!process)
        return;
    const size_t n = size_t(std::clamp(Process()->GetBandCount(), 0, int32_t(kBandPanelMaxBands)));
    while (sliders.size() > n) {
        if (sliders.back())
            sliders.back()->Detach();
        sliders.pop_back();
    }
    // 0.7 of the character height, rounded: 17 pixels give 11.9 and so a label size of 12.
    const int32_t labelSize = int32_t(0.7 * charHeightPixels + 0.5);
    while (sliders.size() < n) {
        auto s = std::make_unique<EQBandSlider>(0, 0, labelSize, 5.0f);
        // The size is read before the push, so the first slider gets firstId + 100, the next one
        // firstId + 101.
        if (view)
            s->Attach(this, firstId + 100 + int32_t(sliders.size()));
        sliders.push_back(std::move(s));
    }
    for (size_t i = 0; i < n; ++i) {
        const EQBand* band = Process()->GetBand(int32_t(i));
        EQBandSlider* s = sliders[i].get();
        const int32_t value = EQBandSlider::ValueOfGain(band->gain);
        // Compared in slider units, so only a slider whose position really changes is redrawn.
        // Frequency and Q are copied without a redraw; OnLayout redraws the attached sliders after
        // its own call here.
        if (value != s->value) {
            s->value = value;
            s->Redraw();
        }
        s->frequency = band->frequency;
        s->q = band->q;
    }
}

// Writes every slider's gain, frequency and Q into its band. The loop stops at the shorter of the
// two lists, as the counts may differ until SyncSliders has run.
void BandEQPanel::ApplySliders()
{
    if (!process)
        return;
    for (int32_t i = 0; i < Process()->GetBandCount() && size_t(i) < sliders.size(); ++i) {
        EQBand* band = Process()->GetBand(i);
        const EQBandSlider* s = sliders[size_t(i)].get();
        band->gain = EQBandSlider::GainOfValue(s->value);
        band->frequency = s->frequency;
        band->q = s->q;
    }
}

void BandEQPanel::ShapeSliders(int k)
{
    // Only the built-in presets 1 to kEQBuiltInPresetCount - 1 have a shape; 0 is no preset and
    // higher entries are the user's.
    if (k < 1 || k >= kEQBuiltInPresetCount)
        return;
    // The shape is sampled at each slider's own frequency, so it fits any number and spacing of
    // bands. Only the sliders change here: the caller must follow with ApplySliders.
    const EQShapeNumbers n = options.Numbers(k);
    for (auto& s : sliders) {
        const int32_t value = EQBandSlider::ValueOfGain(ShapeGainAt(k, n, s->frequency));
        if (value != s->value) {
            s->value = value;
            s->Redraw();
        }
    }
}

void BandEQPanel::Relayout()
{
    if (view)
        RelayoutToViewSize();
}

void BandEQPanel::OnLayout(int x, int y, int width, int height)
{
    if (!created || !process) {
        LEmbeddedWindow::OnLayout(x, y, width, height);
        return;
    }
    // The order matters: cells are shown or hidden first so that the base lays out the right ones,
    // then the sliders are matched to the bands, and only then do they take their sizes from the
    // placed views.
    const int32_t n = Process()->GetBandCount();
    for (int32_t i = 0; i < int32_t(sliderCells_.size()); ++i)
        sliderCells_[size_t(i)]->Show(this, i < n);
    LEmbeddedWindow::OnLayout(x, y, width, height);
    SyncSliders();
    for (auto& s : sliders) {
        s->showQ = Process()->IsParametric();
        if (s->view) {
            s->UpdateSizeFromView();
            s->Redraw();
        }
    }
}

void BandEQPanel::OpenOptions(int k)
{
    // The process has the preset before its options open. Both callers pass a built-in index only,
    // never 0 or a user entry.
    Process()->ApplyPreset(k);
    options.Open(k, this);
}

void BandEQPanel::ShowNoPresetMessage()
{
    LMessageBox box(view.get(), kEQPanelNoPresetText, kEQPanelNoPresetTitle);
    box.Show();
}

void BandEQPanel::CountChanged()
{
    platform::View* v = view.get();
    const int32_t clamped = LInputUpDown::GetValue(v, kBandPanelCountId);
    const int32_t raw = LInputUpDown::GetRawValue(v, kBandPanelCountId);
    // The two values differ only when the entry is outside the limits. The user gets a hint while
    // typing, and the process keeps its count.
    if (clamped != raw) {
        char text[128];
        std::snprintf(text, sizeof text, "Please enter values from %d to %d.", int(kBandPanelMinBands),
                      int(kBandPanelMaxBands));
        LWindow::ShowControlBubbleTip(this, &bubbleTip, kBandPanelStepperId, text);
        return;
    }
    const int32_t count = Process()->GetBandCount();
    if (clamped == count)
        return;
    // A new count leaves the chosen preset, so the preset is cleared before bands are added or
    // removed. From 10 bands, an entry of 13 adds 3 and an entry of 7 removes 3.
    SelectPreset(0);
    Process()->ApplyPreset(0);
    if (clamped > count)
        Process()->AddBands(clamped - count);
    else
        Process()->RemoveBands(count - clamped);
    SyncSliders();
    Relayout();
    ScheduleHostNotify();
}

void BandEQPanel::OnCommand(int command, int extraDetail)
{
    if (!created || !process) {
        LEmbeddedWindow::OnCommand(command, extraDetail);
        return;
    }
    platform::View* v = view.get();
    switch (command) {
    case kBandPanelCountId:
    case kBandPanelStepperId:
        CountChanged();
        return;
    case kBandPanelCountDoneCommand:
        // When editing ends with an entry outside the limits, the field returns to the count in
        // use. An entry within them is left to CountChanged.
        if (LInputUpDown::GetValue(v, kBandPanelCountId) != LInputUpDown::GetRawValue(v, kBandPanelCountId))
            LInputUpDown::SetValue(v, kBandPanelCountId, Process()->GetBandCount());
        return;
    case kEQPanelPresetCommand: {
        const int i = SelectedPreset();
        // The index picks one of three cases: 0 does nothing, a built-in preset is applied and
        // opens its options, and anything above is a user entry handled by ChooseEQPanelUserEntry.
        if (i <= 0)
            return;
        if (i < kEQBuiltInPresetCount) {
            OpenOptions(i);
            LControl::Enable(this, kEQPanelSettingsId, true);
            return;
        }
        ChooseEQPanelUserEntry(this, i);
        return;
    }
    case kEQPanelSettingsId: {
        const int i = SelectedPreset();
        if (i < 1) {
            ShowNoPresetMessage();
            return;
        }
        // User entries have no options, so the button does nothing for them.
        if (i < kEQBuiltInPresetCount)
            OpenOptions(i);
        return;
    }
    case kEQPanelResetId: {
        SelectPreset(0);
        // Only the gains go flat; every slider keeps its frequency and Q, and ApplySliders writes
        // all three back.
        const int32_t flat = EQBandSlider::ValueOfGain(0);
        for (auto& s : sliders)
            if (s->value != flat) {
                s->value = flat;
                s->Redraw();
            }
        ApplySliders();
        ScheduleHostNotify();
        return;
    }
    default:
        LEmbeddedWindow::OnCommand(command, extraDetail);
    }
}

void BandEQPanel::OnMessage(int32_t id, int64_t, int64_t)
{
    if (!created || !process)
        return;
    switch (id) {
    case kFilterSettingsChangedMessage:
        // Shapes the sliders anew from the changed options. With no built-in preset selected the
        // sliders stay as they are, and applying them writes the same values again.
        ShapeSliders(SelectedPreset());
        ApplySliders();
        ScheduleHostNotify();
        return;
    case kBandValueMessage:
        // A gain moved by hand no longer matches the preset, so the selection goes to 0. The
        // sliders are applied after ApplyPreset, which makes their values the ones that remain.
        // Changes of frequency or Q below keep the selection.
        SelectPreset(0);
        Process()->ApplyPreset(0);
        ApplySliders();
        ScheduleHostNotify();
        return;
    case kBandQMessage:
    case kBandFrequencyMessage:
        ApplySliders();
        ScheduleHostNotify();
        return;
    case kBandPressMessage:
        for (auto& s : sliders)
            s->Redraw();
        return;
    default:
        return;
    }
}

void BandEQPanel::WritePresetValues()
{
    if (!process || sliders.empty())
        return;
    char section[260];
    MakePresetKey(section, currentName);
    WriteSettingInt(section, "EQDisplay", Process()->IsParametric() ? 2 : 1);
    // The sliders are the source here, not the bands. The limit keeps the loop within the fixed
    // arrays.
    const int32_t n = int32_t(std::min<size_t>(sliders.size(), kBandPanelMaxBands));
    int32_t gains[kBandPanelMaxBands], frequencies[kBandPanelMaxBands];
    double qs[kBandPanelMaxBands];
    for (int32_t i = 0; i < n; ++i) {
        const EQBandSlider* s = sliders[size_t(i)].get();
        gains[i] = EQBandSlider::GainOfValue(s->value);
        frequencies[i] = s->frequency;
        qs[i] = double(s->q);
    }
    WriteValueArray("DB", gains, n);
    WriteValueArray("Frequency", frequencies, n);
    if (Process()->IsParametric())
        WriteValueArrayDouble("Q", qs, n);
}

void BandEQPanel::ReadPresetValues(const char* name)
{
    if (!name || !name[0] || !process)
        return;
    // The name is kept because WritePresetValues builds its section from it; a longer one is cut
    // to the buffer and still ends in a zero.
    std::snprintf(currentName, sizeof currentName, "%s", name);
    int32_t gains[kBandPanelMaxBands] = {}, frequencies[kBandPanelMaxBands] = {};
    double qs[kBandPanelMaxBands] = {};
    uint64_t nGains = 0, nFrequencies = 0, nQs = 0;
    ReadValueArray("DB", gains, &nGains, 0, kBandPanelMaxBands);
    ReadValueArray("Frequency", frequencies, &nFrequencies, 0, kBandPanelMaxBands);
    // The shortest list decides how many bands are complete: 10 gains, 10 frequencies and 8 Q
    // values make 8 bands in a parametric equaliser, but 10 in a graphic one, which reads no Q.
    uint64_t n = std::min(nGains, nFrequencies);
    if (Process()->IsParametric()) {
        ReadValueArrayDouble("Q", qs, &nQs, 0.0, kBandPanelMaxBands);
        n = std::min(n, nQs);
    }
    // The process gets the preset's number of bands before any is filled. The loop below checks
    // the count again, so it never asks for a band past the end.
    const int32_t count = Process()->GetBandCount();
    if (int32_t(n) > count)
        Process()->AddBands(int32_t(n) - count);
    else if (int32_t(n) < count)
        Process()->RemoveBands(count - int32_t(n));
    for (int32_t i = 0; i < int32_t(n) && i < Process()->GetBandCount(); ++i) {
        EQBand* band = Process()->GetBand(i);
        band->gain = gains[i];
        band->frequency = frequencies[i];
        if (Process()->IsParametric())
            band->q = float(qs[i]);
    }
    // Copies the loaded bands into the sliders. Calling ApplySliders at this point would put the
    // previous values back over them.
    SyncSliders();
    Relayout();
    ScheduleHostNotify();
}
