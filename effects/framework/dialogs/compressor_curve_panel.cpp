/*
 * Edits the curve of one borrowed effect object through a graph, a preset list and a default
 * button. Commands from the list and the button change the effect, and Refresh then redraws the
 * graph and reports the change at once. Messages about drags and outside value changes set a timer
 * instead, and its tick makes the report. Reports climb the view hierarchy to the nearest other
 * window. The effect must be set before Create, which otherwise builds nothing and leaves the
 * layout and the panel's own commands inactive.
 */
#include "effects/framework/dialogs/compressor_curve_panel.h"

#include "core/formats/rounding.h"

#include "effects/framework/dialogs/drc_settings_panel.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

CompressorCurvePanel::~CompressorCurvePanel()
{
    // Stopped before the members go, since a tick would call OnTimer on this object.
    KillAllTimers();
    if (IsAlive())
        DestroyWindow();
}

void CompressorCurvePanel::SetEffect(GraphicCompressorProcess* e)
{
    const bool changed = e != effect;
    effect = e;
    // The graph's own pointer is compared too, so a graph that lacks the curve receives it even
    // when the effect is unchanged.
    if (changed || graph.curve != e)
        graph.SetCurve(e);
}

void CompressorCurvePanel::Create()
{
    platform::View* v = view.get();
    if (!effect || !v)
        return;
    if (!registered_) {
        RegisterWindowEventHandler(this, this);
        registered_ = true;
    }
    graph.curve = effect;
    AddPaintControlHost(this, kCurvePanelGraphId);
    graph.Attach(this, kCurvePanelGraphId);
    LTextStatic::CreateStyled(this, kCurvePanelPresetLabelId, "Presets: ", LTextStaticStyle{});
    LPullDownList::Create(this, kCurvePanelPresetListId);
    for (const char* name : kDRCPresetNames)
        LPullDownList::AddItem(v, kCurvePanelPresetListId, name);
    // Row 0 also stands for no match: a result of -1, or one beyond the table, selects the first
    // row.
    const int32_t match = effect->FindMatchingPreset();
    LPullDownList::SetSelectedIndex(v, kCurvePanelPresetListId,
                                    match >= 0 && match < kDRCPresetRows ? int(match) : 0);
    LPullDownList::SetSelectionChangeCommand(v, kCurvePanelPresetListId, kCurvePanelPresetCommand);
    LButton::CreateCoolButton(this, kCurvePanelDefaultId, "Default");
    // Set last, because OnLayout takes this flag to mean that all the controls exist.
    created_ = true;
}

void CompressorCurvePanel::OnDestroy()
{
    KillAllTimers();
    graph.Detach();
    if (registered_) {
        UnregisterWindowEventHandler(this);
        registered_ = false;
    }
    created_ = false;
}

void CompressorCurvePanel::PostChanged()
{
    platform::View* outer = OuterView();
    // The walk starts above the panel's outer view and passes over views bound to no window or to
    // this panel.
    for (platform::View* v = outer ? outer->Superview() : nullptr; v; v = v->Superview())
        if (LWindow* owner = GetBoundWindow(v); owner && owner != this) {
            if (owner->view)
                PostCommandToViewWindow(owner->view.get(), kEffectObjectChangedMessage, 0, 0);
            // The first other window ends the walk even if it has no view, so no farther ancestor
            // hears the change.
            return;
        }
}

void CompressorCurvePanel::Refresh()
{
    // The points come first; a redraw before them would still show the curve from before the
    // change.
    graph.RebuildPixelPoints();
    graph.Redraw();
    PostChanged();
}

void CompressorCurvePanel::OnCommand(int command, int extraDetail)
{
    if (created_ && effect) {
        if (command == kCurvePanelPresetCommand) {
            // The list is filled from kDRCPresetNames in order, so its index serves directly as
            // the preset number.
            effect->ApplyPreset(LPullDownList::GetSelectedIndex(view.get(), kCurvePanelPresetListId));
            Refresh();
            return;
        }
        if (command == kCurvePanelDefaultId) {
            effect->ApplyPreset(-1);
            effect->Reset();
            Refresh();
            return;
        }
    }
    LEmbeddedWindow::OnCommand(command, extraDetail);
}

void CompressorCurvePanel::OnMessage(int32_t id, int64_t p1, int64_t p2)
{
    switch (id) {
    // Only the low 16 bits of each parameter count, read as unsigned: 0x10005 becomes 5 and -1
    // becomes 65535.
    case kCurveMoveMessage: {
        const int32_t w = graph.width, h = graph.height, m = graph.plotMargin;
        // Levels of -12.5 and -6 give "-12.50 dB In, -6.00 dB Out". When the conversion fails, the
        // earlier caption stays.
        float in = 0, out = 0;
        // A graph without room to plot has no levels to show.
        if (CompressorPixelToLevel(int32_t(uint16_t(p1)), int32_t(uint16_t(p2)), w, h, m, &in, &out))
            std::snprintf(graph.caption, sizeof graph.caption, "%5.2f dB In, %5.2f dB Out", in, out);
        graph.Redraw();
        return;
    }
    case kCurveReleaseMessage:
        if (view)
            LPullDownList::SetSelectedIndex(view.get(), kCurvePanelPresetListId, 0);
        // The report waits for the timer, so that several drags in quick succession need not each
        // trigger one.
        SetTimer(kCurvePanelNotifyTimer, kCurvePanelNotifyDelayMs);
        return;
    case kCurvePanelValueMessage:
        SetTimer(kCurvePanelNotifyTimer, kCurvePanelNotifyDelayMs);
        return;
    default:
        return;
    }
}

void CompressorCurvePanel::OnTimer(uint32_t id)
{
    if (id == kCurvePanelNotifyTimer)
        PostChanged();
}

void CompressorCurvePanel::OnLayout(int x, int, int w, int h)
{
    if (!created_)
        return;
    const double C = charWidthPixels, L = charHeightPixels;
    const double scale = view ? std::max(1.0, GetBackingScaleFactor(view.get())) : 1.0;
    const int top = RoundHalfAwayFromZero(0.94 * L), rowH = RoundHalfAwayFromZero(1.23 * L);
    char text[260];
    const int labelW = LControl::MeasureTextWidth(this, kCurvePanelPresetLabelId,
                                                  LControl::GetText(this, kCurvePanelPresetLabelId, text));
    const int labelX = x + RoundHalfAwayFromZero(2 * C);
    LWindow::MoveControl(this, kCurvePanelPresetLabelId, labelX, top, labelW, rowH);
    const int listX = labelX + labelW + RoundHalfAwayFromZero(1.25 * C);
    // This width is in points, unlike its neighbours, which follow the character size: a scale of
    // 2 makes it 320 pixels.
    const int listW = RoundHalfAwayFromZero(160 * scale);
    LWindow::MoveControl(this, kCurvePanelPresetListId, listX, top + 1, listW, rowH);
    const int buttonX = listX + listW + RoundHalfAwayFromZero(1.25 * C);
    LWindow::MoveControl(this, kCurvePanelDefaultId, buttonX, top,
                         LButton::GetIdealWidth(this, kCurvePanelDefaultId), rowH);
    // The sum is rounded once: lines of 16 pixels give 44.16, so 44. A height of 300 then leaves
    // 300 - 44 - 15 = 241 for the graph.
    const int graphTop = RoundHalfAwayFromZero(0.94 * L + 1.23 * L + 0.59 * L);
    const int graphW = std::max(1, w - RoundHalfAwayFromZero(4 * C));
    const int graphH = std::max(1, h - graphTop - top);
    if (graph.view) {
        PlaceSubview(graph.view.get(), RoundHalfAwayFromZero(2 * C), graphTop, graphW, graphH);
        // The graph must take over the view's new size before it is told of it and redrawn, or it
        // would draw with the old one.
        graph.UpdateSizeFromView();
        graph.OnSize();
        graph.Redraw();
    }
}
