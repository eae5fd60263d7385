/*
 * Edits a compressor curve in two ways, by thresholds and ratios on the "Simple" tab or by hand on
 * the "Graphic" tab, both working on the one curve that the graph draws. Changes on the simple
 * side, including presets and defaults, pass through the controls into ApplySimpleSettings, which
 * orders the thresholds, stores them, rebuilds the curve and tells the host window. A graph drag
 * reaches the host through OnMessage instead. Create must finish before commands are handled, and
 * OnLayout recomputes the curve's pixels because they depend on the graph's size. Settings are
 * written as they change; OnOK adds just the preset row.
 */
#include "effects/framework/dialogs/drc_settings_panel.h"

#include "core/formats/rounding.h"

#include "audio/stream/decibel.h"
#include "core/settings/settings_store.h"
#include "effects/framework/base/drc_settings.h"
#include "effects/framework/dialogs/drc_advanced_dialog.h"
#include "effects/processors/graphic_compressor.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/tab_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// The row number is at once the list index, the stored "Preset" value and the index into
// DRCFactoryPresets(), so the three must keep the same order.
const char* const kDRCPresetNames[kDRCPresetRows] = {
    "Select Preset", "Fast Compressor", "Smooth Compressor", "Heavy Compressor",
    "Hard Limit",    "Soft Limit",      "Noise Gate",
};

namespace {

constexpr int kRatioCount = 5;
constexpr int kGateRatioCount = 6;
// Both ratio lists draw on this array. The compressor offers the first five rows and the gate all
// six, so "Infinite" must stay last.
const char* const kRatios[kGateRatioCount] = {"1:1", "2:1", "3:1", "4:1", "5:1", "Infinite"};

// A stored level as a signed byte: 127 at most, silence at or below -127.
LdB<signed char> ByteLevel(int32_t db)
{
    // Both ends are handled before the cast, which would otherwise wrap: 300 becomes 127 and not
    // 44, and -500 becomes silence.
    if (db > 127)
        return LdB<signed char>(127);
    if (db <= -127)
        return LdB<signed char>(LdB<signed char>::kSilence);
    return LdB<signed char>(static_cast<signed char>(db));
}

} // namespace

// Builds the seven-point curve from the compressor threshold c, limiter threshold l and gate
// threshold g, in dB, and two list indexes. It expects g <= c <= l, which ApplySimpleSettings sets
// up; otherwise the points would not run from left to right.
void BuildDRCSimpleCurve(DRCCurve& curve, int32_t c, int32_t ratioIndex, int32_t l, int32_t g,
                         int32_t gateRatioIndex)
{
    // Index 0 is 1:1, so the ratio is the index plus one. Clamping keeps it from 1 to 5, also for
    // -1 from a list without a selection, and so rules out a division by zero below.
    const double n = std::clamp(ratioIndex, 0, kRatioCount - 1) + 1;
    const int k = std::clamp(gateRatioIndex, 0, kGateRatioCount - 1) + 1;
    // Share of the stretch from -60 to g that the gate flattens. With 2:1 and g = -40 it is 0.5:
    // the curve stays at -60 up to an input of -50, then climbs 20 dB over the next 10. "Infinite"
    // stops just short of 1, so the climb is very steep but its two ends keep different x values.
    const double f = k == 6 ? 0.999999 : 1.0 - 1.0 / k;
    // The input at which the compressor's slope meets the limiter, at most 0 dB. With c = -20,
    // ratio 2:1 and l = -15 it is -20 + 2 * 5 = -10, and the output there is -20 + 10 / 2 = -15,
    // the limiter's level.
    const double x4 = std::min(0.0, c + n * (l - c));
    // When the slope has not reached the limiter by 0 dB, the output stays lower: c = -20, 2:1 and
    // l = -5 give x4 = 0 and y4 = -10.
    const double y4 = std::min(double(l), c + (x4 - c) / n);
    const double points[7][2] = {{-60, -60},
                                 {-60 + f * (g + 60), -60},
                                 {double(g), double(g)},
                                 {double(c), double(c)},
                                 {x4, y4},
                                 {0, double(l)},
                                 {0, 0}};
    // The count is seven even where points coincide; a gate ratio of 1:1 puts the first two both
    // at -60, -60.
    curve.PointCount = 7;
    for (int i = 0; i < 7; ++i)
        curve.Points[i] = {float(points[i][0]), float(points[i][1])};
}

// Works on the caller's curve when one is given, which must then outlive the panel, and on its own
// otherwise. The straight line from -60 to 0, output equal to input, is set up in own_ alone; a
// given curve keeps its points.
DRCSettingsPanel::DRCSettingsPanel(DRCCurve* given) : curve(given ? given : &own_), graph(curve)
{
    own_.PointCount = 2;
    own_.Points[0] = {-60.0f, -60.0f};
    own_.Points[1] = {0.0f, 0.0f};
}

DRCSettingsPanel::~DRCSettingsPanel()
{
    // Destroys the window while this class's members and overrides still exist, so that OnDestroy
    // can detach the graph.
    if (IsAlive())
        DestroyWindow();
}

void DRCSettingsPanel::ShowHelp()
{
    OpenHelpTopic("effects");
}

int32_t DRCSettingsPanel::Threshold(int32_t id) const
{
    LdB<signed char> level;
    // The level comes from the control itself, so callers see what it holds after any limit of its
    // own.
    LDBEdit::GetValue(&level, view.get(), id);
    return level.value;
}

void DRCSettingsPanel::SetThreshold(int32_t id, int32_t db)
{
    const LdB<signed char> level = ByteLevel(db);
    LDBEdit::SetValue(view.get(), id, &level);
}

void DRCSettingsPanel::SendToHost(int32_t message)
{
    platform::View* outer = OuterView();
    // Climbs from the parent of the outer view to the nearest view bound to another window. Views
    // bound to this panel are passed over, or the message would come back to the panel.
    for (platform::View* v = outer ? outer->Superview() : nullptr; v; v = v->Superview())
        if (LWindow* owner = GetBoundWindow(v); owner && owner != this) {
            if (owner->view)
                SendInterWinMessage(owner->view.get(), message, 0, 0);
            // The search ends at the first such window, even when it has no view to receive the
            // message.
            return;
        }
}

void DRCSettingsPanel::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    const double C = charWidthPixels, L = charHeightPixels;
    const LTextStaticStyle plain{};

    // 1. Tabs and the graph.
    LTabView::Create(this, kDRCTabViewId);
    // The null pointer ends the list of tabs.
    static const char* const kTabs[] = {"Simple", "Graphic", nullptr};
    LTabView::AddTabs(v, kDRCTabViewId, kTabs);
    AddPaintControlHost(this, kDRCGraphId);
    // The graph attaches to the paint host made on the line before, so that order matters.
    graph.Attach(this, kDRCGraphId);
    graph.margin = graph.plotMargin;

    // 2. Presets and the two buttons.
    LTextStatic::CreateStyled(this, kDRCPresetLabelId, "Presets: ", plain);
    LPullDownList::Create(this, kDRCPresetListId);
    for (const char* name : kDRCPresetNames)
        LPullDownList::AddItem(v, kDRCPresetListId, name);
    const int32_t preset = ReadSettingInt(kDRCSettingsSection, "Preset", 0);
    // A stored row outside the list falls back to "Select Preset". Selecting it here does not
    // apply the preset; the stored thresholds below are used as they are.
    LPullDownList::SetSelectedIndex(v, kDRCPresetListId, preset >= 0 && preset < kDRCPresetRows ? preset : 0);
    LButton::CreatePushButton(this, kDRCAdvancedButtonId, "Advanced");
    LButton::CreatePushButton(this, kDRCDefaultButtonId, "Default");

    // 3. The three sections.
    struct Section
    {
        // Describes one section of the simple page. The limiter has no ratio: its ratio ids are 0
        // and its ratioKey is null, which ends its pass through the loop early.
        int32_t heading, separator, label, control, ratioLabel, ratio;
        const char* title;
        const char* key;
        int32_t def;
        const char* ratioKey;
        int ratios;
    };
    const Section sections[] = {
        {kDRCCompressorLabelId, kDRCCompressorSeparatorId, kDRCCompressorThresholdLabelId,
         kDRCCompressorThresholdId, kDRCCompressorRatioLabelId, kDRCCompressorRatioId, "Compressor",
         "CompressionThreshold", -20, "CompressionRatio", kRatioCount},
        {kDRCLimiterLabelId, kDRCLimiterSeparatorId, kDRCLimiterThresholdLabelId, kDRCLimiterThresholdId, 0,
         0, "Limiter", "LimiterThreshold", 0, nullptr, 0},
        {kDRCGateLabelId, kDRCGateSeparatorId, kDRCGateThresholdLabelId, kDRCGateThresholdId,
         kDRCGateRatioLabelId, kDRCGateRatioId, "Noise Gate", "NoiseGateThreshold", -40, "NoiseGateRatio",
         kGateRatioCount},
    };
    // The thresholds span the same -60 to 0 dB as the curve's axes. The range is set before the
    // value.
    const LdB<signed char> lo(-60), hi(0);
    for (const Section& s : sections) {
        LTextStatic::CreateStyled(this, s.heading, s.title, plain);
        LSeparator::Create(this, s.separator);
        LTextStatic::CreateStyled(this, s.label, "Threshold (dB): ", plain);
        AddPaintControlHost(this, s.control);
        LDBEdit::Create(this, s.control);
        LDBEdit::SetRange(v, s.control, &lo, &hi, nullptr);
        SetThreshold(s.control, ReadSettingInt(kDRCSettingsSection, s.key, s.def));
        if (!s.ratioKey)
            continue;
        LTextStatic::CreateStyled(this, s.ratioLabel, "Ratio: ", plain);
        LPullDownList::Create(this, s.ratio);
        for (int i = 0; i < s.ratios; ++i)
            LPullDownList::AddItem(v, s.ratio, kRatios[i]);
        const int32_t index = ReadSettingInt(kDRCSettingsSection, s.ratioKey, 0);
        // The same fallback as for the preset: an index outside this section's own list selects
        // 1:1.
        LPullDownList::SetSelectedIndex(v, s.ratio, index >= 0 && index < s.ratios ? index : 0);
    }

    // 4. Layout.
    const int line = RoundAddHalfTruncate(1.23 * L), inputH = RoundAddHalfTruncate(1.29 * L);
    char text[260];
    // Width of a control's text in pixels plus about one character of room. The calls share the
    // text buffer, so a measured text is not kept.
    auto textWidth = [&](int32_t id) {
        return LControl::MeasureTextWidth(this, id, LControl::GetText(this, id, text)) +
               RoundAddHalfTruncate(C);
    };
    LGUILayoutTable* root = rootTable.ResetWithMargins(0, 0, 0, 0);
    root->BeginRow();
    root->AddControl(kDRCTabViewId, RoundAddHalfTruncate(20 * C), RoundAddHalfTruncate(2 * L), 100, 0);
    root->EndRow();
    root->BeginRow();
    // Kept because SetDisplayMode shows and hides this cell; OnDestroy clears the pointer.
    graphCell_ =
        root->AddControl(kDRCGraphId, RoundAddHalfTruncate(30 * C), RoundAddHalfTruncate(8 * L), 100, 100);
    root->EndRow();
    root->BeginRow();
    // Rows of their own: a nested table is one row only.
    simpleTable_ = new LGUILayoutTable(this);
    simpleTable_->horizontalWeight = simpleTable_->verticalWeight = 100;
    root->AddCell(simpleTable_);
    // One width for the whole label column, wide enough for the three headings and the threshold
    // label, so that the controls beside them line up.
    const int labelWidth = std::max({textWidth(kDRCCompressorThresholdLabelId), textWidth(kDRCLimiterLabelId),
                                     textWidth(kDRCCompressorLabelId), textWidth(kDRCGateLabelId)});
    // Cells go straight into the row: AddControl would start a row of its own.
    auto cell = [&](int32_t id, int w, int h, int hWeight) {
        simpleTable_->AddCell(new LGUILayoutControlCell(id, w, h, hWeight, 0, 0, 1));
    };
    auto heading = [&](int32_t id, int32_t separator) {
        simpleTable_->BeginRow();
        cell(id, labelWidth, line, 0);
        // A hairline across the middle of the heading's row.
        simpleTable_->AddCell(
            new LGUILayoutControlCell(separator, RoundAddHalfTruncate(10 * C), 1, 100, 0, 0, 1));
        simpleTable_->EndRow();
    };
    // Adds a label and its control, then a small empty row as spacing. A weight above 0 lets the
    // control stretch; 0 keeps it at controlWidth.
    auto row = [&](int32_t label, int32_t control, int controlWidth, int weight) {
        simpleTable_->BeginRow();
        cell(label, labelWidth, line, 0);
        if (weight) {
            cell(control, controlWidth, inputH, weight);
        } else {
            // A list keeps its width; the column still stretches.
            auto* group = new LGUILayoutNestedTable(this);
            group->horizontalWeight = 100;
            group->BeginRow();
            group->AddCell(new LGUILayoutControlCell(control, controlWidth, inputH, 0, 0, 0, 1));
            // The weighted empty cell takes up the rest of the column to the right of the list.
            group->AddCell(new LGUILayoutCell(0, 0, 100, 0));
            simpleTable_->AddCell(group);
        }
        simpleTable_->EndRow();
        simpleTable_->BeginRow();
        simpleTable_->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.35 * L), 0, 0));
        simpleTable_->EndRow();
    };
    // The calls from here on set the order on screen: limiter, compressor, gate. The order of the
    // sections array above does not matter for that.
    heading(kDRCLimiterLabelId, kDRCLimiterSeparatorId);
    row(kDRCLimiterThresholdLabelId, kDRCLimiterThresholdId, RoundAddHalfTruncate(20 * C), 100);
    heading(kDRCCompressorLabelId, kDRCCompressorSeparatorId);
    row(kDRCCompressorThresholdLabelId, kDRCCompressorThresholdId, RoundAddHalfTruncate(20 * C), 100);
    row(kDRCCompressorRatioLabelId, kDRCCompressorRatioId, RoundAddHalfTruncate(12 * C), 0);
    heading(kDRCGateLabelId, kDRCGateSeparatorId);
    row(kDRCGateThresholdLabelId, kDRCGateThresholdId, RoundAddHalfTruncate(20 * C), 100);
    row(kDRCGateRatioLabelId, kDRCGateRatioId, RoundAddHalfTruncate(12 * C), 0);
    // An empty row with all the vertical weight takes the spare height and keeps the sections
    // together at the top.
    simpleTable_->BeginRow();
    simpleTable_->AddCell(new LGUILayoutCell(0, 0, 0, 100));
    simpleTable_->CloseRow();
    root->EndRow();
    root->BeginRow();
    root->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * L), 100, 0));
    root->EndRow();
    root->BeginRow();
    LGUILayoutTable* bottom = root->AddNestedTable(this);
    bottom->horizontalWeight = 100;
    bottom->BeginRow();
    bottom->AddControl(kDRCPresetLabelId, textWidth(kDRCPresetLabelId), line, 0, 0);
    bottom->AddControl(kDRCPresetListId, RoundAddHalfTruncate(20 * C), inputH, 0, 0);
    // Pushes the two buttons to the right and leaves the presets at the left.
    bottom->AddCell(new LGUILayoutCell(0, 0, 100, 0));
    bottom->AddControl(kDRCAdvancedButtonId, LButton::GetIdealWidth(this, kDRCAdvancedButtonId), inputH, 0,
                       0);
    bottom->AddStandardSpacing();
    bottom->AddControl(kDRCDefaultButtonId, LButton::GetIdealWidth(this, kDRCDefaultButtonId), inputH, 0, 0);
    bottom->CloseRow();
    root->CloseRow();

    // 5. The display mode.
    created = true;
    // Needs both cells from the layout above. The default of 1 opens the "Graphic" tab.
    SetDisplayMode(uint32_t(ReadSettingInt(kDRCSettingsSection, "DRCDisplay", 1)));

    // 6. Messages from the graph, and the commands of the controls.
    if (!registered_) {
        // The flag keeps the panel from registering twice; OnDestroy undoes the registration and
        // clears it.
        RegisterWindowEventHandler(this, this);
        registered_ = true;
    }
    // The commands are attached last, after the tab, the lists and the thresholds have their first
    // values, so that filling the controls does not arrive in OnCommand as a change by the user.
    LTabView::SetSelectedCommand(v, kDRCTabViewId, kDRCTabCommand);
    LPullDownList::SetSelectionChangeCommand(v, kDRCPresetListId, kDRCPresetCommand);
    LDBEdit::SetCommand(v, kDRCCompressorThresholdId, kDRCCompressorChangedCommand);
    LDBEdit::SetCommand(v, kDRCLimiterThresholdId, kDRCLimiterChangedCommand);
    LDBEdit::SetCommand(v, kDRCGateThresholdId, kDRCGateChangedCommand);
    // The ratio lists use their own ids as commands, which OnCommand handles together with the
    // threshold changes.
    LPullDownList::SetSelectionChangeCommand(v, kDRCCompressorRatioId, kDRCCompressorRatioId);
    LPullDownList::SetSelectionChangeCommand(v, kDRCGateRatioId, kDRCGateRatioId);
}

void DRCSettingsPanel::OnDestroy()
{
    graph.Detach();
    if (registered_) {
        UnregisterWindowEventHandler(this);
        registered_ = false;
    }
    // The cells belong to the layout of the window that is going away; with null pointers
    // SetDisplayMode leaves them alone.
    graphCell_ = nullptr;
    simpleTable_ = nullptr;
    // From here OnCommand passes everything to the base class until Create has run again.
    created = false;
}

bool DRCSettingsPanel::OnOK()
{
    // The thresholds, ratios and curve were stored by ApplySimpleSettings as they changed, so the
    // selected row is all that is left to write.
    WriteSettingInt(kDRCSettingsSection, "Preset",
                    LPullDownList::GetSelectedIndex(view.get(), kDRCPresetListId));
    return true;
}

void DRCSettingsPanel::Relayout()
{
    if (!view)
        return;
    int width = 0, height = 0;
    GetContentSize(&width, &height);
    OnLayout(0, 0, width, height);
}

void DRCSettingsPanel::SetDisplayMode(uint32_t mode)
{
    // Set before SelectTab below: should the tab view answer with its command, OnCommand finds the
    // tab equal to displayMode and stops, so the two do not call each other in a loop.
    displayMode = mode;
    WriteSettingInt(kDRCSettingsSection, "DRCDisplay", int32_t(mode));
    platform::View* v = view.get();
    // Tab numbers equal modes: 0 is "Simple", 1 is "Graphic". A negative stored value arrives here
    // as a huge unsigned number, which the test against 1 also rejects.
    if (v && mode <= 1 && LTabView::GetCurrentTab(v, kDRCTabViewId) != int(mode))
        LTabView::SelectTab(v, kDRCTabViewId, int(mode));
    if (graphCell_ && simpleTable_ && mode <= 1) {
        // A hidden cell also leaves its room to the shown one.
        LGUILayoutCell* shown = mode == 1 ? graphCell_ : static_cast<LGUILayoutCell*>(simpleTable_);
        LGUILayoutCell* hidden = mode == 1 ? static_cast<LGUILayoutCell*>(simpleTable_) : graphCell_;
        // One page is hidden before the other is shown, as both take the same area.
        hidden->Show(this, false);
        hidden->visible = false;
        shown->visible = true;
        shown->Show(this, true);
        if (mode == 1)
            graph.Redraw();
    }
    // Visibility alone moves nothing; the new layout gives the shown page its room.
    Relayout();
}

// Brings the controls, the store, the curve and the host into step. The controls are the source,
// so callers set them first and then call this.
void DRCSettingsPanel::ApplySimpleSettings()
{
    platform::View* v = view.get();
    if (!v)
        return;
    // 1. The compressor never above the limiter, the gate never above the compressor.
    int32_t c = Threshold(kDRCCompressorThresholdId), l = Threshold(kDRCLimiterThresholdId);
    // The compressor is lowered first and the gate is then compared with the result. With the
    // limiter at -30, compressor at -20 and gate at -25, both end at -30; the other order would
    // leave the gate at -25.
    if (c > l)
        SetThreshold(kDRCCompressorThresholdId, l);
    int32_t g = Threshold(kDRCGateThresholdId);
    c = Threshold(kDRCCompressorThresholdId);
    if (g > c)
        SetThreshold(kDRCGateThresholdId, c);
    // 2. Stored.
    c = Threshold(kDRCCompressorThresholdId);
    l = Threshold(kDRCLimiterThresholdId);
    g = Threshold(kDRCGateThresholdId);
    // These are list indexes, not ratios; BuildDRCSimpleCurve does the translation.
    const int32_t ratio = LPullDownList::GetSelectedIndex(v, kDRCCompressorRatioId);
    const int32_t gateRatio = LPullDownList::GetSelectedIndex(v, kDRCGateRatioId);
    WriteSettingInt(kDRCSettingsSection, "LimiterThreshold", l);
    WriteSettingInt(kDRCSettingsSection, "CompressionThreshold", c);
    WriteSettingInt(kDRCSettingsSection, "CompressionRatio", ratio);
    WriteSettingInt(kDRCSettingsSection, "NoiseGateThreshold", g);
    WriteSettingInt(kDRCSettingsSection, "NoiseGateRatio", gateRatio);
    // 3, 4. The curve, stored and placed on the graph.
    BuildDRCSimpleCurve(*curve, c, ratio, l, g, gateRatio);
    WriteDRCCurvePoints(*curve);
    // The graph draws from pixel positions, so the new points are converted at its present size
    // before it is redrawn.
    if (DRCCurveToPixels(*curve, graph.width, graph.height, graph.plotMargin))
        graph.Redraw();
    // 5.
    SendToHost(kDRCSettingsChangedMessage);
}

// Puts a factory preset into the controls and applies it. A row outside the table is ignored,
// which covers -1 from a list without a selection; row 0 is a valid row and is applied like the
// others.
void DRCSettingsPanel::ApplyPreset(int row)
{
    platform::View* v = view.get();
    if (!v || row < 0 || row >= kDRCPresetRows)
        return;
    const DRCFactoryPreset& p = DRCFactoryPresets()[row];
    // The cast drops any fraction, as the controls hold whole dB.
    SetThreshold(kDRCCompressorThresholdId, int32_t(p.knee));
    SetThreshold(kDRCGateThresholdId, int32_t(p.threshold));
    SetThreshold(kDRCLimiterThresholdId, int32_t(p.ceiling));
    LPullDownList::SetSelectedIndex(v, kDRCCompressorRatioId, int(p.ratio));
    LPullDownList::SetSelectedIndex(v, kDRCGateRatioId, int(p.expansion));
    // Values that have no control on this panel are set aside for the advanced dialog:
    // OpenAdvanced hands them over, and that dialog's OK stores them.
    pending.pending = true;
    pending.peakResponse = p.peak_response != 0;
    pending.attackMs = int32_t(p.attack);
    pending.releaseMs = int32_t(p.release);
    pending.rmsWindowMs = 20;
    pending.lookaheadMs = 0;
    pending.lowBandDb = pending.midBandDb = pending.highBandDb = 0;
    pending.makeupGain = p.makeup_gain != 0;
    // Called after all five controls are set, since it reads them back and would otherwise build a
    // curve from a mix of old and new values.
    ApplySimpleSettings();
    Relayout();
}

void DRCSettingsPanel::SetDefaults()
{
    platform::View* v = view.get();
    if (!v)
        return;
    // The same values that Create uses for absent settings: 0, -20 and -40 dB, with both ratios at
    // 1:1.
    SetThreshold(kDRCLimiterThresholdId, 0);
    SetThreshold(kDRCCompressorThresholdId, -20);
    SetThreshold(kDRCGateThresholdId, -40);
    LPullDownList::SetSelectedIndex(v, kDRCCompressorRatioId, 0);
    LPullDownList::SetSelectedIndex(v, kDRCGateRatioId, 0);
    LPullDownList::SetSelectedIndex(v, kDRCPresetListId, 0);
    auto text = [](const char* key, const char* value) {
        WriteSettingString(kSettingsCurrentUser, kDRCSettingsSection, key, value);
    };
    // The advanced settings have no controls here, so their defaults go straight into the store.
    // They match the defaults that DRCAdvancedDialog applies to absent keys.
    text("PeakNotRMSResponse", "1");
    WriteSettingInt(kDRCSettingsSection, "Attack", 20);
    WriteSettingInt(kDRCSettingsSection, "Release", 500);
    WriteSettingInt(kDRCSettingsSection, "RMSWindowLength", 20);
    WriteSettingInt(kDRCSettingsSection, "LookAhead", 0);
    WriteSettingInt(kDRCSettingsSection, "LowBandFilter", 0);
    WriteSettingInt(kDRCSettingsSection, "MidBandFilter", 0);
    WriteSettingInt(kDRCSettingsSection, "HighBandFilter", 0);
    text("MakeupGain", "0");
    // Stores the thresholds and ratios set above and rebuilds the curve from them.
    ApplySimpleSettings();
    Relayout();
    SendToHost(kDRCSettingsChangedMessage);
}

void DRCSettingsPanel::OpenAdvanced()
{
    DRCAdvancedDialog dialog;
    // Preset values are handed over once. The flag is cleared before the dialog runs, so the next
    // opening reads the store unless another preset has been chosen in between.
    if (pending.pending) {
        dialog.usePreset = true;
        dialog.peakResponse = pending.peakResponse;
        dialog.attackMs = pending.attackMs;
        dialog.releaseMs = pending.releaseMs;
        dialog.rmsWindowMs = pending.rmsWindowMs;
        dialog.lookaheadMs = pending.lookaheadMs;
        dialog.lowBandDb = pending.lowBandDb;
        dialog.midBandDb = pending.midBandDb;
        dialog.highBandDb = pending.highBandDb;
        dialog.makeupGain = pending.makeupGain;
        pending.pending = false;
    }
    LWindow* host = HostWindow();
    // The dialog opens over the host window when that has a view, and over this panel otherwise.
    platform::View* over = host && host->view ? host->view.get() : view.get();
    // The host hears of it just when the dialog returns true, after its OnOK.
    if (dialog.RunDialog(over, DRCAdvancedDialogRecord()))
        SendToHost(kDRCSettingsChangedMessage);
}

void DRCSettingsPanel::OnCommand(int command, int extraDetail)
{
    // Commands that arrive while Create is still building, or after OnDestroy, would reach
    // half-made controls, so they go to the base class alone.
    if (!created) {
        LEmbeddedWindow::OnCommand(command, extraDetail);
        return;
    }
    switch (command) {
    case kDRCTabCommand: {
        const int tab = LTabView::GetCurrentTab(view.get(), kDRCTabViewId);
        // Skips a missing selection and a tab that is already shown, which spares a needless write
        // and layout.
        if (tab >= 0 && uint32_t(tab) != displayMode)
            SetDisplayMode(uint32_t(tab));
        return;
    }
    case kDRCCompressorRatioId:
    case kDRCGateRatioId:
    case kDRCCompressorChangedCommand:
    case kDRCLimiterChangedCommand:
    case kDRCGateChangedCommand:
        // A change of any threshold or ratio reapplies all of them, because each threshold can
        // limit another.
        ApplySimpleSettings();
        return;
    case kDRCPresetCommand:
        ApplyPreset(LPullDownList::GetSelectedIndex(view.get(), kDRCPresetListId));
        return;
    case kDRCDefaultButtonId:
        SetDefaults();
        return;
    case kDRCAdvancedButtonId:
        OpenAdvanced();
        return;
    }
    LEmbeddedWindow::OnCommand(command, extraDetail);
}

void DRCSettingsPanel::OnLayout(int x, int y, int width, int height)
{
    // The base class places the views first; the dB edits and the graph then read their new sizes
    // from them.
    LEmbeddedWindow::OnLayout(x, y, width, height);
    for (int32_t id : {kDRCCompressorThresholdId, kDRCLimiterThresholdId, kDRCGateThresholdId})
        if (LDBEdit* edit = LDBEdit::Get(view.get(), id))
            edit->UpdateSizeFromView();
    // The graph has no view before Create attaches it, and then there is nothing to size.
    if (!graph.view)
        return;
    graph.UpdateSizeFromView();
    graph.OnSize();
    // The curve's points are in dB and their pixel places depend on width and height, so they are
    // computed anew at every layout before drawing.
    DRCCurveToPixels(*curve, graph.width, graph.height, graph.plotMargin);
    graph.Redraw();
}

void DRCSettingsPanel::OnMessage(int32_t id, int64_t p1, int64_t p2)
{
    if (id == kCurveReleaseMessage) {
        // The host is told when the drag ends, not at every step of it.
        SendToHost(kDRCSettingsChangedMessage);
    } else if (id == kCurveMoveMessage) {
        // p1 and p2 are used as the position in the graph; the text for it goes into the graph's
        // title, limited to that buffer's size, and shows with the redraw.
        DRCHoverText(graph.title, sizeof graph.title, int32_t(p1), int32_t(p2), graph.width, graph.height,
                     graph.plotMargin);
        graph.Redraw();
    }
}
