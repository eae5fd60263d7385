/*
 * Runs the equaliser's three-tab editor around one working curve, which is copied from the stored
 * one when the window is created. The point graph reads that curve directly, while the two slider
 * banks hold their own values until CommitSliders copies the current tab's bank into it. Commands
 * from the tabs, radio buttons and count inputs change the panel's state first, then the curve,
 * and only then is the owning window told, so it finds the curve up to date. Layout runs last and
 * also places the curve's points on screen, so a change of size or scale has to go through
 * OnLayout. Create must have run before commands are acted on.
 */
#include "effects/framework/equaliser/eq_editor_panel.h"

#include "core/formats/rounding.h"

#include "core/settings/settings_store.h"
#include "effects/framework/equaliser/band_frequencies.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/tab_view.h"
#include "toolkit/window/layout/layout_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

EQEditorPanel::EQEditorPanel(LEQCurve* stored, int32_t tab) : stored(stored), tab(tab)
{
    // Both curves start in the same empty state, with band mode off and no bands, but only the
    // working curve gets the two screen end points below.
    for (LEQCurve* c : {&curve, &backup}) {
        c->LogFrequencyScale = 1;
        c->BandMode = 0;
        c->BandCount = 0;
        c->GraphValues[0] = c->GraphValues[1] = 255;
    }
    curve.ScreenPoints[0] = {0, 127};
    curve.ScreenPoints[1] = {255, 127};
}

EQEditorPanel::~EQEditorPanel()
{
    // The window is closed here, while the graph and the banks still exist: members are destroyed
    // as soon as this body ends, before the base destructor runs.
    if (IsAlive())
        DestroyWindow();
}

bool EQEditorPanel::StoredScaleIsLog()
{
    // Only the first character counts: "0" selects the linear scale, "1" or other text the
    // logarithmic one.
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "EQScaleUseLog", "", text);
    return text[0] != '0';
}

// Turns a pointer position into gain and frequency text. The plot height spans 80 dB, from +20 at
// the top edge to -60 at the bottom. A plot without height reads 0 dB and one without width reads
// 10 Hz, which also avoids dividing by zero.
std::string EQEditorPanel::Readout(int x, int y, int w, int h, int m, bool log)
{
    const int32_t H = h - 2 * m, W = w - 2 * m;
    int32_t d = 0;
    double f = 10;
    if (H > 0) {
        // With h = 120 and m = 10, H is 100: y = 10 gives num 8000 and +20 dB, y = 35 gives 6000
        // and 0 dB, and y = 110 gives 0 and -60 dB.
        const int32_t num = 80 * (H + m - y);
        const int32_t half = H / 2;
        // Integer division truncates towards zero, so half the divisor is added or subtracted
        // according to the sign to round to the nearest whole dB.
        int8_t db = static_cast<int8_t>((num >= 0 ? num + half : num - half) / H - 60);
        d = db == -128 ? -127 : db;
    }
    if (W > 0) {
        float p = float(x - m) / float(W);
        // Positions left of the plot are held just above zero and those to the right at 1, so a
        // pointer in the margin reads the nearest end of the axis.
        p = p <= 0.0001f ? 0.0001f : std::min(p, 1.0f);
        f = float(GraphAxisFrequency(p, log));
    }
    char gain[32], text[128];
    std::snprintf(gain, sizeof gain, d >= 1 ? "+%ddB" : "%3ddB", d);
    // The percentage is the gain as an amplitude ratio: +20 dB shows 1000.00%, 0 dB shows 100.00%
    // and -60 dB shows 0.10%.
    std::snprintf(text, sizeof text, "%5.2fHz, %5.2f%% (%s)", f, 100.0 * std::pow(10.0, d / 20.0), gain);
    return text;
}

void EQEditorPanel::SendToOwner(int32_t message)
{
    // The walk starts above the panel's own outer view and stops at the first view bound to
    // another window. Plain container views between the two are passed over, and without such a
    // window the message is dropped.
    platform::View* outer = OuterView();
    for (platform::View* v = outer ? outer->Superview() : nullptr; v; v = v->Superview())
        if (LWindow* owner = GetBoundWindow(v); owner && owner != this) {
            if (owner->view)
                SendInterWinMessage(owner->view.get(), message, 0, 0);
            return;
        }
}

void EQEditorPanel::Create()
{
    platform::View* v = view.get();
    const double C = charWidthPixels, L = charHeightPixels;
    LTabView::Create(this, kEQTabViewId);
    static const char* const kTabs[] = {"Visual", "Graphic", "Parametric", nullptr};
    LTabView::AddTabs(v, kEQTabViewId, kTabs);
    LTabView::SetSelectedCommand(v, kEQTabViewId, kEQTabCommand);
    LTextStatic::CreateStyled(this, kEQScaleLabelId, "Frequency Scale:", LTextStaticStyle{});
    LButton::StartRadioGroup(this);
    LButton::CreateRadioButton(this, kEQLinearRadioId, "Linear", 0, 0, 80, 20);
    LButton::CreateRadioButton(this, kEQLogRadioId, "Log", 0, 0, 80, 20);
    // The scale comes from the user's setting and later overrides the flag in the stored curve, so
    // the radio buttons, the setting and the working curve agree from the start.
    const bool log = StoredScaleIsLog();
    LButton::SetState(v, log ? kEQLogRadioId : kEQLinearRadioId, 1);
    LButton::SetState(v, log ? kEQLinearRadioId : kEQLogRadioId, 0);
    LTextStatic::CreateStyled(this, kEQBandsLabelId, "Number of Bands:", LTextStaticStyle{});
    for (int32_t id : {kEQGraphicCountId, kEQParametricCountId}) {
        LInputUpDown::Create(this, id, 0);
        LInputUpDown::SetRange(v, id, kMinBands, kMaxEQBands);
        LInputUpDown::SetStep(v, id, 1);
    }
    char hint[128];
    std::snprintf(hint, sizeof hint, "Please input number between %d and %d.", kMinBands, kMaxEQBands);
    LTextStatic::CreateStyled(this, kEQCountHintId, hint, LTextStaticStyle{});
    // The hint stays hidden until CountChanged meets a number outside the range.
    LWindow::ShowControls(this, kEQCountHintId, kEQCountHintId, false);
    AddPaintControlHost(this, kEQGraphViewId);

    if (stored)
        curve = *stored;
    // This has to follow the copy from the stored curve, which would otherwise bring its own scale
    // flag back.
    curve.LogFrequencyScale = log ? 1 : 0;

    graph.Attach(this, kEQGraphViewId);
    graph.margin = graph.plotMargin;

    graphicBank.CreateAtPlaceholder(this, 9139); // no such control: placed by the layout
    parametricBank.CreateAtPlaceholder(this, 9159);
    // The banks must exist by now, since on tabs 1 and 2 their sliders replace the bands just
    // copied from the stored curve. On the Visual tab this only switches band mode off.
    CommitSliders();

    if (!registered_) {
        RegisterWindowEventHandler(this, this);
        registered_ = true;
    }
    // The tab and the counts are set while created is still false, so commands they cause during
    // Create go to the base class and neither write settings nor message the owner.
    LTabView::SelectTab(v, kEQTabViewId, tab);
    LInputUpDown::SetValue(v, kEQGraphicCountId, ReadSettingInt("GraphicEQ", "NumSliders", kMaxEQBands));
    LInputUpDown::SetValue(v, kEQParametricCountId,
                           ReadSettingInt("ParametricEQ", "NumSliders", kMaxEQBands));

    LGUILayoutTable* root = rootTable.ResetWithMargins(0, 0, 0, 0);
    root->BeginRow();
    // The block keeps its controls at their widths; the filler beside it
    // lets the editors below (spanning both columns) take the panel's width.
    auto* block = new LGUILayoutNestedTable(this);
    block->horizontalAlignment = block->verticalAlignment = 1;
    block->verticalWeight = 30;
    root->AddCell(block);
    root->AddCell(new LGUILayoutCell(0, 0, 100, 0));
    block->BeginRow();
    block->AddControl(kEQTabViewId, RoundAddHalfTruncate(30 * C), RoundAddHalfTruncate(2 * L), 0, 0);
    block->AddStandardSpacing();
    scaleRow_ = block->AddNestedTable(this);
    scaleRow_->BeginRow();
    char text[260];
    // The label is as wide as its measured text plus one character width, so a longer text widens
    // the row by itself.
    const int scaleWidth =
        LControl::MeasureTextWidth(this, kEQScaleLabelId, LControl::GetText(this, kEQScaleLabelId, text)) +
        RoundAddHalfTruncate(C);
    scaleRow_->AddControl(kEQScaleLabelId, scaleWidth, RoundAddHalfTruncate(1.23 * L), 0, 0);
    scaleRow_->AddStandardSpacing();
    scaleRow_->AddControl(kEQLinearRadioId, LButton::GetCheckBoxIdealWidth(this, kEQLinearRadioId),
                          RoundAddHalfTruncate(1.23 * L), 0, 0);
    scaleRow_->AddStandardSpacing();
    scaleRow_->AddControl(kEQLogRadioId, LButton::GetCheckBoxIdealWidth(this, kEQLogRadioId),
                          RoundAddHalfTruncate(1.23 * L), 0, 0);
    scaleRow_->CloseRow();
    countRow_ = block->AddNestedTable(this);
    countRow_->BeginRow();
    const int countWidth =
        LControl::MeasureTextWidth(this, kEQBandsLabelId, LControl::GetText(this, kEQBandsLabelId, text)) +
        RoundAddHalfTruncate(C);
    countRow_->AddControl(kEQBandsLabelId, countWidth, RoundAddHalfTruncate(1.23 * L), 0, 0);
    countRow_->AddStandardSpacing();
    graphicInput_ = countRow_->AddControl(kEQGraphicCountId, RoundAddHalfTruncate(7 * C),
                                          RoundAddHalfTruncate(1.29 * L), 0, 0);
    parametricInput_ = countRow_->AddControl(kEQParametricCountId, RoundAddHalfTruncate(7 * C),
                                             RoundAddHalfTruncate(1.29 * L), 0, 0);
    countRow_->CloseRow();
    block->CloseRow();
    // The graph and each bank get a row of their own. ShowTabCells keeps one of the three visible,
    // and the hidden two give up their height.
    root->BeginRow();
    graphCell_ = root->AddControl(kEQGraphViewId, 0, 0, 100, 100);
    graphCell_->columnSpan = 2;
    root->BeginRow();
    graphicCell_ = root->AddCell(new LGUILayoutWindowCell(&graphicBank, 0, 0, 100, 100));
    graphicCell_->columnSpan = 2;
    root->BeginRow();
    parametricCell_ = root->AddCell(new LGUILayoutWindowCell(&parametricBank, 0, 0, 100, 100));
    parametricCell_->columnSpan = 2;
    root->BeginRow();
    // A gap below the editor that leaves the column free to stretch.
    root->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * L), 100, 0))->columnSpan = 2;
    root->CloseRow();

    // The cells and rows must all be assigned before this call, because ShowTabCells returns
    // without doing anything while one of them is null.
    ShowTabCells(tab);
    // From here on OnCommand acts on the panel's controls.
    created = true;
}

void EQEditorPanel::OnDestroy()
{
    // Timers stop first, so the hint timer can't reach for inputs that are being torn down.
    KillAllTimers();
    graph.Detach();
    if (graphicBank.IsAlive())
        graphicBank.DestroyWindow();
    if (parametricBank.IsAlive())
        parametricBank.DestroyWindow();
    if (registered_) {
        UnregisterWindowEventHandler(this);
        registered_ = false;
    }
    // With these null, a later ShowTabCells returns early instead of touching cells of the closed
    // layout.
    graphCell_ = graphicCell_ = parametricCell_ = graphicInput_ = parametricInput_ = nullptr;
    scaleRow_ = countRow_ = nullptr;
}

void EQEditorPanel::ShowHelp()
{
    OpenHelpTopic("equalizer");
}

// Tab 0 shows the graph and the scale row, tab 1 the graphic bank and tab 2 the parametric bank,
// the last two with the count row. That row holds both count inputs, so a second step picks the
// one that belongs to the bank.
void EQEditorPanel::ShowTabCells(int32_t t)
{
    if (!graphCell_ || !graphicCell_ || !parametricCell_ || !scaleRow_ || !countRow_ || !graphicInput_ ||
        !parametricInput_)
        return;
    // A hidden cell also leaves the layout, so the shown editor takes its room.
    auto show = [this](LGUILayoutCell* cell, bool shown) {
        cell->Show(this, shown);
        cell->visible = shown;
    };
    show(graphCell_, t == 0);
    show(graphicCell_, t == 1);
    show(parametricCell_, t == 2);
    show(scaleRow_, t == 0);
    show(countRow_, t != 0);
    if (t != 0) {
        show(graphicInput_, t == 1);
        show(parametricInput_, t == 2);
    } else {
        graph.Redraw();
        LWindow::ShowControls(this, kEQCountHintId, kEQCountHintId, false);
    }
}

// Reads the tab field, not the tab control, so the field must be set before the call. Leaving band
// mode keeps the old bands and their count in the curve; only the flag changes.
void EQEditorPanel::CommitSliders()
{
    if (tab != 1 && tab != 2) {
        curve.BandMode = 0;
        return;
    }
    const EQSliderPanel& bank = tab == 1 ? graphicBank : parametricBank;
    curve.BandMode = 1;
    // The bank's count is capped at the size of the curve's band array, which keeps the writes
    // below in bounds.
    const int32_t n = std::min<int32_t>(bank.count, LEQCurve::kMaxBands);
    for (int32_t i = 0; i < n; ++i) {
        const EQBandSlider* s = bank.sliders[size_t(i)].get();
        if (s)
            curve.Bands[i] = {s->frequency, s->Gain(), s->q};
    }
    curve.BandCount = n;
}

// Lays the panel out again at its present size, which also recalculates the screen points. Without
// a view there is no size to ask for, so nothing happens.
void EQEditorPanel::Relayout()
{
    if (!view)
        return;
    int width = 0, height = 0;
    GetContentSize(&width, &height);
    OnLayout(0, 0, width, height);
}

void EQEditorPanel::SetTab(int32_t t)
{
    // The field changes first because CommitSliders picks the bank by it, and the commit comes
    // before the message so that the owner reads the new tab's curve.
    tab = t;
    ShowTabCells(t);
    WriteSettingInt("Settings", "EQDisplay", t);
    CommitSliders();
    SendToOwner(kBankChangedMessage);
    Relayout();
}

void EQEditorPanel::SetLogScale(bool log)
{
    // A click on the scale already in use ends here, without a settings write or a redraw.
    if (StoredScaleIsLog() == log)
        return;
    curve.LogFrequencyScale = log ? 1 : 0;
    LButton::SetState(view.get(), kEQLogRadioId, log ? 1 : 0);
    LButton::SetState(view.get(), kEQLinearRadioId, log ? 0 : 1);
    WriteSettingString(kSettingsCurrentUser, "Settings", "EQScaleUseLog", log ? "1" : "0");
    graph.Redraw();
    // A point's place on the graph depends on the scale, so the layout pass has to place them all
    // again.
    Relayout();
}

// Applies a new band count only if the typed number lies within the range. With the minimum of 3,
// typing 2 makes the raw value 2 and the clamped one 3: the hint appears for two seconds and the
// bank keeps its sliders.
void EQEditorPanel::CountChanged(int32_t inputId, EQSliderPanel& bank)
{
    platform::View* v = view.get();
    const int32_t typed = LInputUpDown::GetRawValue(v, inputId);
    const int32_t clamped = LInputUpDown::GetValue(v, inputId);
    if (typed != clamped) {
        LWindow::ShowControls(this, kEQCountHintId, kEQCountHintId, true);
        SetTimer(kHintTimer, kHintDelayMs);
        return;
    }
    // The input and its stepper both lead here, so a repeated report of the same count must not
    // rebuild the bank.
    if (clamped == bank.count)
        return;
    if (&bank == &graphicBank)
        bank.RebuildGraphic(clamped);
    else
        bank.RebuildParametric(clamped);
    // The rebuilt sliders go into the curve before the owner hears of the new count.
    CommitSliders();
    Relayout();
    SendToOwner(kEQCountChangedMessage);
}

void EQEditorPanel::OnCommand(int command, int extraDetail)
{
    if (!created) {
        LEmbeddedWindow::OnCommand(command, extraDetail);
        return;
    }
    switch (command) {
    case kEQTabCommand:
        // SetTab has already sent the bank message when the tab message goes out, so the owner
        // gets two messages for one tab change, in that order.
        SetTab(LTabView::GetCurrentTab(view.get(), kEQTabViewId));
        SendToOwner(kEQTabChangedMessage);
        return;
    case kEQLogRadioId:
        SetLogScale(true);
        return;
    case kEQLinearRadioId:
        SetLogScale(false);
        return;
    case kEQGraphicCountId:
    case kEQGraphicStepperId:
        // OnTimer is writing the clamped number back, and that must not count as an edit by the
        // user.
        if (settingBack_)
            return;
        CountChanged(kEQGraphicCountId, graphicBank);
        return;
    case kEQParametricCountId:
    case kEQParametricStepperId:
        if (settingBack_)
            return;
        CountChanged(kEQParametricCountId, parametricBank);
        return;
    }
    LEmbeddedWindow::OnCommand(command, extraDetail);
}

void EQEditorPanel::OnTimer(uint32_t id)
{
    if (id != kHintTimer)
        return;
    platform::View* v = view.get();
    // Both inputs are checked, as the one with the bad number may be hidden by a tab change before
    // the timer fires.
    for (int32_t input : {kEQGraphicCountId, kEQParametricCountId}) {
        const int32_t clamped = LInputUpDown::GetValue(v, input);
        if (LInputUpDown::GetRawValue(v, input) != clamped) {
            // Only shown: setting the input reports it as edited, and the
            // out-of-range count was never applied.
            settingBack_ = true;
            LInputUpDown::SetValue(v, input, clamped);
            settingBack_ = false;
        }
    }
    LWindow::ShowControls(this, kEQCountHintId, kEQCountHintId, false);
}

void EQEditorPanel::OnLayout(int x, int y, int width, int height)
{
    // The base layout moves the graph's view first; the graph then takes its size from that view,
    // and the points are placed by that size. Another order would place them for the old size.
    LEmbeddedWindow::OnLayout(x, y, width, height);
    graph.UpdateSizeFromView();
    graph.OnSize();
    const uint16_t w = uint16_t(std::max(0, graph.width)), h = uint16_t(std::max(0, graph.height));
    const uint64_t n = std::min<uint64_t>(curve.PointCount, LEQCurve::kMaxPoints);
    for (uint64_t i = 0; i < n; ++i) {
        int32_t px = 0, py = 0;
        CurveToScreen(curve.Points[i].frequency, curve.Points[i].gain, curve.LogFrequencyScale != 0, w, h,
                      graph.plotMargin, &px, &py);
        // Negative coordinates are raised to 0 before the cast, since -1 would turn into 65535 as
        // an unsigned 16-bit value.
        curve.ScreenPoints[i] = {uint16_t(std::max(0, px)), uint16_t(std::max(0, py))};
    }
}

void EQEditorPanel::OnMessage(int32_t id, int64_t p1, int64_t p2)
{
    // A bank message is passed on only after the commit. A pointer move changes just the graph's
    // title, so the owner isn't told.
    if (id == kBankChangedMessage) {
        CommitSliders();
        SendToOwner(kBankChangedMessage);
    } else if (id == kCurveMoveMessage) {
        const std::string text = Readout(int(p1), int(p2), graph.width, graph.height, graph.plotMargin,
                                         curve.LogFrequencyScale != 0);
        std::snprintf(graph.title, sizeof graph.title, "%s", text.c_str());
        graph.Redraw();
    }
}
