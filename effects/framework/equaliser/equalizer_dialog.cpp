/*
 * Runs the equaliser dialog: a preset list and two buttons above a panel that edits a curve as
 * points (tab 0) or through one of two slider banks (tabs 1 and 2). Preview streams are built from
 * panel.curve, so a shape applied to sliders goes through CommitSliders before ValuesChanged
 * reports it. Built-in shapes are applied from their settings by number; user presets are read by
 * name into the curve and from there into a bank. An option dialog reports back through OnMessage,
 * which applies the selected shape again or restores panel.backup. OnOK copies the result to the
 * caller's curve.
 */
#include "effects/framework/equaliser/equalizer_dialog.h"

#include "core/formats/rounding.h"

#include "core/settings/settings_store.h"
#include "effects/processors/equalizer.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/resizable_key_window.h"
#include "toolkit/window/dialogs/tab_view.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/layout_table.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int32_t kMaxPresetBands = LEQCurve::kMaxBands;
constexpr uint64_t kMaxPresetPoints = LEQCurve::kMaxPoints;

} // namespace

EqualizerDialog::EqualizerDialog(const LSoundSource& play, const LSoundSource& waveform, LSoundPlayer* player,
                                 LEQCurve* stored)
    : KREffectDialog(play, waveform, player, kEqualizerDialogTitle, true),
      panel(stored, ReadSettingInt("Settings", "EQDisplay", 0))
{
}

// The window is closed in the body, while panel and options still exist; members are destroyed
// after it.
EqualizerDialog::~EqualizerDialog()
{
    if (IsAlive())
        DestroyWindow();
}

std::function<void(EqualizerDialog&)>& EqualizerDialog::ReadyHookForTesting()
{
    // One hook shared by all dialogs of this class, empty until set. OnReady tests it because
    // calling an empty std::function throws.
    static std::function<void(EqualizerDialog&)> hook;
    return hook;
}

void EqualizerDialog::OnReady()
{
    KREffectDialog::OnReady();
    if (ReadyHookForTesting())
        ReadyHookForTesting()(*this);
}

void EqualizerDialog::Destroy()
{
    KREffectDialog::Destroy();
    // The base may already have taken the panel down with the dialog, hence the test.
    if (panel.IsAlive())
        panel.DestroyWindow();
}

void EqualizerDialog::ShowHelp()
{
    OpenHelpTopic("equalizer");
}

// 44100 stands in when there is no input, its status is not OK or its rate isn't positive, so
// callers get a rate above 0.
double EqualizerDialog::SoundRate() const
{
    if (playInput.IsEmpty() || playInput->GetStatus() != kStreamOk)
        return 44100;
    return playInput->GetRate() > 0 ? playInput->GetRate() : 44100;
}

// Answers -1 without a view. Callers that need a built-in shape test the range, and BuildControls
// turns a stored -1 back into 0.
int EqualizerDialog::SelectedPreset() const
{
    return view ? LPullDownList::GetSelectedIndex(view.get(), kEQPresetListId) : -1;
}

void EqualizerDialog::SelectPreset(int index)
{
    if (view)
        LPullDownList::SetSelectedIndex(view.get(), kEQPresetListId, index);
}

void EqualizerDialog::RelayoutPanel()
{
    if (!panel.view)
        return;
    int width = 0, height = 0;
    panel.GetContentSize(&width, &height);
    panel.OnLayout(0, 0, width, height);
}

void EqualizerDialog::RedrawGraphWhenVisual()
{
    if (panel.tab == 0)
        panel.graph.Redraw();
}

void EqualizerDialog::MakePreviewStream(LSoundSource& out, const LSoundSource* input)
{
    // A null input becomes an empty source, so the stream is requested either way.
    MakeEqualizerStream(out, input ? *input : LSoundSource(), panel.curve);
}

void EqualizerDialog::BuildControls()
{
    platform::View* v = view.get();
    // 1.
    panel.AttachToParent(this);
    panel.Create();
    panel.isOpen = true;
    // 2.
    LTextStatic::CreateStyled(this, kEQPresetLabelId, "Preset:", LTextStaticStyle{});
    LPullDownList::Create(this, kEQPresetListId);
    for (const EQBuiltInPreset& p : kEQBuiltInPresets)
        LPullDownList::AddItem(v, kEQPresetListId, p.text);
    if (offersPresets)
        AddUserPresets();
    // 3.
    int i = ReadSettingInt("StoredValues", "EQPreset", 0);
    // The user presets had to be added before this test, because the remembered index may lie past
    // the nine built-in entries. An index beyond the end falls back to entry 0.
    if (i < 0 || i >= LPullDownList::GetItemCount(v, kEQPresetListId))
        i = 0;
    rememberedPreset = i;
    SelectPreset(i);
    // 4.
    if (i >= kEQBuiltInPresetCount) {
        // User presets are looked up by name, so the entry's text is needed rather than its index.
        char text[260] = {};
        LPullDownList::GetItemText(v, kEQPresetListId, i, text);
        ReadPresetValues(text);
        RedrawGraphWhenVisual();
    } else {
        ApplyBuiltInPreset();
        // The bank a shape reshaped is what the preview should hear.
        panel.CommitSliders();
    }
    // 5.
    LButton::CreatePushButton(this, kEQSettingsButtonId, "Settings...");
    LButton::CreatePushButton(this, kEQSetFlatButtonId, "Set Flat");
    if (!FindWindowEventHandler(this))
        RegisterWindowEventHandler(this, this);
    // Bound after the list is filled and its selection restored, so that neither step passes for a
    // choice by the user.
    LPullDownList::SetSelectionChangeCommand(v, kEQPresetListId, kEffectPresetChangedCommand);
}

void EqualizerDialog::LayoutControls()
{
    // 6.
    const double C = charWidthPixels, L = charHeightPixels;
    // Sizes follow the font: with C 7 and L 16 the side margin is 14 and the panel below is given
    // a height of 320.
    const int side = RoundAddHalfTruncate(2 * C), top = RoundAddHalfTruncate(0.94 * L),
              high = RoundAddHalfTruncate(1.23 * L);
    int w = 0, h = 0;
    GetSize(&w, &h);
    LGUILayoutTable* table = rootTable.AddMarginTable(side, top, side, top);
    table->BeginRow();
    LGUILayoutTable* row = table->AddNestedTable(this);
    row->BeginRow();
    char text[260];
    const int labelWidth =
        LControl::MeasureTextWidth(this, kEQPresetLabelId, LControl::GetText(this, kEQPresetLabelId, text)) +
        RoundAddHalfTruncate(C);
    row->AddControl(kEQPresetLabelId, labelWidth, high, 0, 0);
    row->AddControl(kEQPresetListId, RoundAddHalfTruncate(30 * C), high, 100, 0);
    row->AddStandardSpacing();
    row->AddControl(kEQSettingsButtonId, LButton::GetIdealWidth(this, kEQSettingsButtonId), high, 0, 0);
    row->AddStandardSpacing();
    row->AddControl(kEQSetFlatButtonId, LButton::GetIdealWidth(this, kEQSetFlatButtonId), high, 0, 0);
    row->CloseRow();
    table->BeginRow();
    table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * L), 100, 0));
    table->BeginRow();
    // The window may be narrower than its two margins, hence the floor of 1.
    table->AddCell(
        new LGUILayoutWindowCell(&panel, std::max(1, w - 2 * side), RoundAddHalfTruncate(20 * L), 100, 100));
    table->EndRow();
}

void EqualizerDialog::UpdateControls()
{
    if (view) {
        const int k = SelectedPreset();
        LControl::Enable(this, kEQSettingsButtonId, k >= 1 && k < kEQBuiltInPresetCount);
    }
    KREffectDialog::UpdateControls();
}

// Entry 0 and user presets change nothing here, so the message handlers may call this whatever is
// selected. The leading :: is needed because this member hides the free function of the same name.
void EqualizerDialog::ApplyBuiltInPreset()
{
    const int k = SelectedPreset();
    if (k > 0 && k < kEQBuiltInPresetCount)
        ::ApplyBuiltInPreset(panel, k);
}

void EqualizerDialog::ShowPresetOptions()
{
    // Tested here although the button is disabled for other entries, because a choice from the
    // list arrives here too, entry 0 included.
    const int k = SelectedPreset();
    if (k <= 0 || k >= kEQBuiltInPresetCount)
        return;
    ::ShowPresetOptions(options, k, SoundRate(), panel.curve, panel.backup, this);
}

void EqualizerDialog::SetFlat()
{
    if (panel.tab == 2) {
        panel.parametricBank.SetFlat();
    } else if (panel.tab == 1) {
        panel.graphicBank.SetFlat();
    } else {
        panel.curve.PointCount = 2;
        panel.curve.Points[0] = {10.0f, 0.0f};
        panel.curve.Points[1] = {20000.0f, 0.0f};
    }
    // Committed before ValuesChanged, so the preview is built from the flat values. The list goes
    // to entry 0, as the chosen preset no longer describes the curve.
    panel.CommitSliders();
    RelayoutPanel();
    SelectPreset(0);
    panel.graph.Redraw();
    ValuesChanged();
}

void EqualizerDialog::OnCommand(int command, int extra)
{
    switch (command) {
    case kEffectPresetChangedCommand: {
        KREffectDialog::OnCommand(command, extra);
        platform::View* v = view.get();
        // Read after the base has handled the command, since saving or deleting a preset can
        // change the list.
        const int k = SelectedPreset();
        if (k < kEQBuiltInPresetCount) {
            // The shape isn't applied here: the option dialog posts 69 when it is created, and
            // OnMessage applies it then.
            ShowPresetOptions();
        } else if (k < LPullDownList::GetItemCount(v, kEQPresetListId) - 2) {
            // A user preset; the save and delete entries are the layer's.
            char text[260] = {};
            // With three user presets the list has 9 + 3 + 2 = 14 entries, so 9 to 11 come here
            // and 12 and 13 don't.
            LPullDownList::GetItemText(v, kEQPresetListId, k, text);
            ReadPresetValues(text);
            // Tab, bank and curve messages put the list on entry 0, so the preset's entry is
            // selected again by its text.
            LPullDownList::SelectItemWithText(v, kEQPresetListId, text);
            RedrawGraphWhenVisual();
        }
        return;
    }
    case kEQSettingsButtonId:
        ShowPresetOptions();
        return;
    case kEQSetFlatButtonId:
        SetFlat();
        return;
    default:
        KREffectDialog::OnCommand(command, extra);
    }
}

void EqualizerDialog::OnMessage(int32_t id, int64_t p1, int64_t p2)
{
    switch (id) {
    case int32_t(kPreviewPlayPositionMessage):
        KREffectDialog::OnMessage(id, p1, p2);
        return;
    case kEQCurveChangedMessage:
    case kBankChangedMessage:
        // A change by hand no longer matches the chosen preset, so the list returns to entry 0 and
        // the Settings button follows.
        ValuesChanged();
        SelectPreset(0);
        UpdateControls();
        return;
    case kEQOptionsChangedMessage:
        // The order matters: reshape, carry the sliders into the curve, lay out, then report.
        // Reporting earlier would let the preview use the old curve.
        ApplyBuiltInPreset();
        panel.CommitSliders();
        RelayoutPanel();
        ValuesChanged();
        panel.graph.Redraw();
        return;
    case kEQTabChangedMessage:
        SelectPreset(0);
        UpdateControls();
        return;
    case kEQOptionsCancelledMessage: {
        // The option dialog posts 69 right after this message, and that applies the selected
        // shape, so the selection must be back first. If 3 was accepted earlier and 5 is
        // cancelled, the list returns to 3 and 3 is applied.
        SelectPreset(rememberedPreset);
        LEQCurve& c = panel.curve;
        const LEQCurve& b = panel.backup;
        c.BandCount = b.BandCount;
        c.PointCount = b.PointCount;
        c.LogFrequencyScale = b.LogFrequencyScale;
        c.BandMode = b.BandMode;
        c.GraphValues[0] = b.GraphValues[0];
        c.GraphValues[1] = b.GraphValues[1];
        std::copy(std::begin(b.ScreenPoints), std::end(b.ScreenPoints), std::begin(c.ScreenPoints));
        std::copy(std::begin(b.Points), std::end(b.Points), std::begin(c.Points));
        std::copy(std::begin(b.Bands), std::end(b.Bands), std::begin(c.Bands));
        ValuesChanged();
        return;
    }
    case kEQOptionsAcceptedMessage: {
        // Accepting makes this the preset that a later cancel goes back to.
        const int k = SelectedPreset();
        if (k > 0 && k < kEQBuiltInPresetCount)
            rememberedPreset = k;
        return;
    }
    case kEQCountChangedMessage:
        // A selected built-in shape is worked out again for the bank's present sliders; with
        // another entry selected they are just committed.
        ApplyBuiltInPreset();
        panel.CommitSliders();
        RelayoutPanel();
        ValuesChanged();
        return;
    default:
        return;
    }
}

// The sliders are committed first, because both the saved settings and the caller's curve are
// taken after that. The tab decides which settings are written; with no caller's curve the copy is
// skipped.
bool EqualizerDialog::OnOK()
{
    // 1.
    panel.CommitSliders();
    // 2.
    if (panel.tab == 2)
        panel.parametricBank.SaveSettings();
    else if (panel.tab == 1)
        panel.graphicBank.SaveSettings();
    else
        WriteEQPointsSettings(panel.curve);
    // 3.
    if (panel.stored)
        *panel.stored = panel.curve;
    // 4.
    WriteSettingInt("StoredValues", "EQPreset", SelectedPreset());
    return true;
}

// Visual shapes reach the stored points as soon as they are tried. Writing the caller's curve over
// them drops a trial that wasn't accepted, while after OnOK that curve already holds the accepted
// values.
bool EqualizerDialog::CanClose()
{
    if (panel.stored)
        WriteEQPointsSettings(*panel.stored);
    return true;
}

void EqualizerDialog::WritePresetValues()
{
    const LEQCurve& c = panel.curve;
    char section[260];
    MakePresetKey(section, currentName);
    WriteSettingInt(section, "EQDisplay", panel.tab);
    if (panel.tab == 1 || panel.tab == 2) {
        // Keeps n within the local arrays whatever count the curve holds. The arrays share one
        // index, and ReadPresetValues pairs them again by it.
        const int32_t n = std::clamp(c.BandCount, 0, kMaxPresetBands);
        int32_t gains[kMaxPresetBands] = {}, frequencies[kMaxPresetBands] = {};
        double qs[kMaxPresetBands] = {};
        for (int32_t i = 0; i < n; ++i) {
            gains[i] = c.Bands[i].gain;
            frequencies[i] = c.Bands[i].centre;
            qs[i] = c.Bands[i].q;
        }
        WriteValueArray("DB", gains, n);
        WriteValueArray("Frequency", frequencies, n);
        if (panel.tab == 2)
            WriteValueArrayDouble("Q", qs, n);
    } else if (panel.tab == 0) {
        const uint64_t n = std::min(c.PointCount, kMaxPresetPoints);
        double xs[kMaxPresetPoints] = {}, ys[kMaxPresetPoints] = {};
        for (uint64_t i = 0; i < n; ++i) {
            xs[i] = c.Points[i].frequency;
            ys[i] = c.Points[i].gain;
        }
        WriteValueArrayDouble("PointsX", xs, int32_t(n));
        WriteValueArrayDouble("PointsY", ys, int32_t(n));
    }
}

void EqualizerDialog::ReadPresetValues(const char* name)
{
    // 1.
    std::snprintf(currentName, sizeof currentName, "%s", name ? name : "");
    // The key is made from currentName, so the name had to be stored first.
    char section[260];
    MakePresetKey(section, currentName);
    LEQCurve& c = panel.curve;
    // 2.
    const int32_t t = ReadSettingInt(section, "EQDisplay", panel.tab);
    // A preset without this key answers the current tab, so nothing switches. A value outside 0..2
    // loads nothing, and the steps below go on with the present tab and bands.
    if (t != panel.tab && t >= 0 && t <= 2) {
        if (panel.view)
            LTabView::SelectTab(panel.view.get(), kEQTabViewId, t);
        panel.SetTab(t);
    }
    if (t == 1 || t == 2) {
        // 3.
        c.BandMode = t == 2 ? 1 : 0;
        int32_t gains[kMaxPresetBands] = {}, frequencies[kMaxPresetBands] = {};
        double qs[kMaxPresetBands] = {};
        // nq starts at the maximum so that it doesn't hold the count down when no Q values are
        // read.
        uint64_t ng = 0, nf = 0, nq = kMaxPresetBands;
        ReadValueArray("DB", gains, &ng, 0, kMaxPresetBands);
        ReadValueArray("Frequency", frequencies, &nf, 0, kMaxPresetBands);
        if (t == 2)
            ReadValueArrayDouble("Q", qs, &nq, 0.0, kMaxPresetBands);
        // The shortest array decides: 10 gains with 8 frequencies give 8 bands, so no band is left
        // half filled.
        const int32_t n = int32_t(std::min({ng, nf, nq, uint64_t(kMaxPresetBands)}));
        c.BandCount = n;
        for (int32_t i = 0; i < n; ++i) {
            c.Bands[i].centre = frequencies[i];
            c.Bands[i].gain = gains[i];
            if (t == 2)
                c.Bands[i].q = float(qs[i]);
        }
    } else if (t == 0) {
        // 4.
        double xs[kMaxPresetPoints] = {}, ys[kMaxPresetPoints] = {};
        uint64_t nx = 0, ny = 0;
        ReadValueArrayDouble("PointsX", xs, &nx, 0.0, kMaxPresetPoints);
        ReadValueArrayDouble("PointsY", ys, &ny, 0.0, kMaxPresetPoints);
        // An X without its Y is dropped in the same way; with neither array stored the count
        // becomes 0.
        const uint64_t n = std::min({nx, ny, kMaxPresetPoints});
        for (uint64_t i = 0; i < n; ++i)
            c.Points[i] = {float(xs[i]), float(ys[i])};
        c.PointCount = n;
    }
    // 5.
    if (panel.tab == 1 || panel.tab == 2) {
        // The bank is rebuilt for the new count before LoadBands, which needs one slider per band
        // to fill, and the count input is brought into line in between.
        EQSliderPanel& bank = panel.tab == 2 ? panel.parametricBank : panel.graphicBank;
        if (panel.tab == 2)
            bank.RebuildParametric(c.BandCount);
        else
            bank.RebuildGraphic(c.BandCount);
        if (panel.view)
            LInputUpDown::SetValue(panel.view.get(),
                                   panel.tab == 2 ? kEQParametricCountId : kEQGraphicCountId, c.BandCount);
        bank.LoadBands(c);
        // The preview follows the bands just loaded, not the points.
        panel.CommitSliders();
    }
    // 6.
    RelayoutPanel();
    // Reported last, once curve, bank and layout agree.
    ValuesChanged();
}
