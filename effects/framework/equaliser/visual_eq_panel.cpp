/*
 * Keeps two forms of one curve in step: the process's points in hertz and decibels, and the
 * graph's pixel points that the mouse works on. CurveToScreen rebuilds the pixels after a resize,
 * a scale change or a new set of points; ScreenToCurve goes the other way when a mouse button is
 * released. The panel turns list, button and settings-window events into changes of the process
 * points, redraws, and schedules a host notice when the curve itself has changed. Its created flag
 * is set at the end of Create and holds back handlers that need finished controls.
 */
#include "effects/framework/equaliser/visual_eq_panel.h"

#include "core/formats/rounding.h"

#include "core/settings/settings_store.h"
#include "effects/processors/eq_curve.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/layout/layout_table.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

uint16_t U16(int v)
{
    // Clamped before narrowing, since a plain cast would turn -1 into 65535.
    return uint16_t(std::clamp(v, 0, 65535));
}

} // namespace

// ---- graph ----

VisualEQGraph::VisualEQGraph(VisualEQProcess* process) : process(process)
{
    // This and the painter's host and scale point into the object itself, so a graph has to stay
    // at one address.
    points = &pixelPoints;
    gradientTop = LRGBColor::FromBytes(58, 81, 87);
    gradientBottom = LRGBColor::FromBytes(122, 158, 167);
    painter.SetHost(this);
    painter.SetScale(&scale);
}

bool VisualEQGraph::InsidePlot(int x, int y) const
{
    // The top edge is left out, the other three count as inside: margin 20 in a 400 by 200 view
    // accepts x 20 to 380 and y 21 to 180.
    const int m = painter.margin;
    return x >= m && x <= width - m && y > m && y <= height - m;
}

void VisualEQGraph::OnLButtonDown(int x, int y)
{
    // A press in the margin is dropped unless handOver is set.
    if (InsidePlot(x, y) || handOver)
        KRTransferCurveGraph::OnLButtonDown(x, y);
}

void VisualEQGraph::OnLButtonUp(int x, int y)
{
    // Stores the pixels in the process before the base handles the release, so whatever reacts to
    // it reads the new points. There is no plot test, because a drag may end outside the plot and
    // must still be stored.
    ScreenToCurve();
    KRTransferCurveGraph::OnLButtonUp(x, y);
}

void VisualEQGraph::OnRButtonUp(int x, int y)
{
    if (!InsidePlot(x, y))
        return;
    ScreenToCurve();
    KRTransferCurveGraph::OnRButtonUp(x, y);
}

void VisualEQGraph::OnRButtonDown(int x, int y)
{
    if (InsidePlot(x, y) || handOver)
        KRTransferCurveGraph::OnRButtonDown(x, y);
}

void VisualEQGraph::OnSize()
{
    CurveToScreen();
}

void VisualEQGraph::CurveToScreen()
{
    // Without a size, a process or any process points, the pixel points stay as they were.
    if (width < 1 || height < 1 || !process || process->Points().empty())
        return;
    pixelPoints.Clear();
    for (const LEQPoint& p : process->Points()) {
        // The leading :: below is needed: inside this method the plain name would find the member,
        // not the conversion function.
        int32_t x = 0, y = 0;
        ::CurveToScreen(p.frequency, p.gain, process->log_scale != 0, U16(width), U16(height),
                        U16(painter.margin), &x, &y);
        pixelPoints.Insert({x, y});
    }
}

void VisualEQGraph::ScreenToCurve()
{
    if (!process)
        return;
    // Nothing to read from a graph without a plot: the points stay.
    if (width - 2 * painter.margin <= 0 || height - 2 * painter.margin <= 0)
        return;
    // Replaces the whole set from whole pixels, so even a point that was not dragged can come back
    // with a slightly different frequency or gain.
    process->ClearPoints();
    for (uint64_t i = 0; i < pixelPoints.count; ++i) {
        float f = 0, d = 0;
        ScreenToCurvePoint(pixelPoints[i].x, pixelPoints[i].y, process->log_scale != 0, U16(width),
                           U16(height), U16(painter.margin), &f, &d);
        process->AddPoint(f, d);
    }
}

std::string VisualEQGraph::Readout(int x, int y) const
{
    float f = 0, d = 0;
    // Outside what the conversion accepts the text is empty, which also empties the caption.
    if (!ScreenToCurvePoint(x, y, process && process->log_scale != 0, U16(width), U16(height),
                            U16(painter.margin), &f, &d))
        return {};
    char text[260];
    // The percentage is the amplitude ratio, so -20 dB shows as 10.00%. The level is cut towards
    // zero: -5.7 dB shows as -5.
    std::snprintf(text, sizeof text, "%5.2fHz, %5.2f%% (%+3ddB)", double(f), 100.0 * std::pow(10.0, d / 20.0),
                  int(d));
    return text;
}

void VisualEQGraph::DrawContent(LPaintContext& c)
{
    if (!c.canvas)
        return;
    PaintCaption(c);
    // Copied at each paint, because the scale can change between paints.
    painter.logarithmic = process && process->log_scale != 0 ? 1 : 0;
    painter.Paint(c);
    // Covers a paint that comes before any resize or redraw has filled the pixels.
    if (pixelPoints.count == 0)
        CurveToScreen();
    // Taken from the painter so that grid and curve share one margin. The curve is painted last
    // and lies over the grid.
    margin = painter.margin;
    PaintCurve(c);
}

// ---- panel ----

VisualEQPanel::VisualEQPanel(VisualEQProcess* process) : EQDialogBase(process), graph(process) {}

VisualEQPanel::~VisualEQPanel()
{
    // Here, while this class's OnDestroy still runs: the base's cannot.
    if (IsAlive())
        DestroyWindow();
}

void VisualEQPanel::Create()
{
    platform::View* v = view.get();
    if (!process || !v)
        return;
    // Sizes below are multiples of the character width and line height, so the layout follows the
    // font.
    const double C = charWidthPixels, L = charHeightPixels;
    // The host control has to exist before the graph can attach to it.
    AddPaintControlHost(this, kVisualPanelGraphId);
    graph.Attach(this, kVisualPanelGraphId);
    CreateEQPanelPresetRow(this, "EqBandDispVisual", Process()->FindMatchingPreset());
    LTextStatic::CreateStyled(this, kVisualPanelScaleLabelId, "Frequency Scale:", LTextStaticStyle{});
    LButton::StartRadioGroup(this);
    LButton::CreateRadioButton(this, kVisualPanelLinearId, "Linear", 0, 0, 80, 20);
    LButton::CreateRadioButton(this, kVisualPanelLogId, "Log", 0, 0, 80, 20);
    const bool log = Process()->log_scale != 0;
    LButton::SetState(v, kVisualPanelLogId, log ? 1 : 0);
    LButton::SetState(v, kVisualPanelLinearId, log ? 0 : 1);
    EQDialogBase::Create();

    char text[260];
    // A 16 pixel line gives 19.68, rounded to 20.
    const int rowH = RoundAddHalfTruncate(1.23 * L);
    // Both buttons get the wider of their two ideal widths, but no less than 12 characters.
    const int buttonW =
        std::max({LButton::GetIdealWidth(this, kEQPanelSettingsId),
                  LButton::GetIdealWidth(this, kEQPanelResetId), RoundAddHalfTruncate(12 * C)});
    const int radioW = std::max(LButton::GetCheckBoxIdealWidth(this, kVisualPanelLinearId),
                                LButton::GetCheckBoxIdealWidth(this, kVisualPanelLogId)) +
                       RoundAddHalfTruncate(2.63 * C);
    LGUILayoutTable* root =
        rootTable.ResetWithMargins(RoundAddHalfTruncate(C), RoundAddHalfTruncate(0.59 * L),
                                   RoundAddHalfTruncate(C), RoundAddHalfTruncate(0.59 * L));
    root->BeginRow();
    root->AddControl(kVisualPanelGraphId, RoundAddHalfTruncate(30 * C), RoundAddHalfTruncate(10 * L), 100,
                     100);
    root->BeginRow();
    root->AddSpacer(0, 0);
    root->BeginRow();
    LGUILayoutTable* row = root->AddNestedTable(this);
    row->BeginRow();
    // Measured from the text the control holds, so a different caption needs no change here.
    row->AddControl(kEQPanelPresetLabelId,
                    LControl::MeasureTextWidth(this, kEQPanelPresetLabelId,
                                               LControl::GetText(this, kEQPanelPresetLabelId, text)) +
                        RoundAddHalfTruncate(C),
                    rowH, 0, 0);
    row->AddControl(kEQPanelPresetListId, RoundAddHalfTruncate(18 * C), rowH, 0, 0);
    row->AddStandardSpacing();
    row->AddControl(kEQPanelSettingsId, buttonW, rowH, 0, 0);
    row->AddStandardSpacing();
    row->AddControl(kEQPanelResetId, buttonW, rowH, 0, 0);
    row->AddSpacer(RoundAddHalfTruncate(2 * C), 0);
    row->AddControl(kVisualPanelScaleLabelId,
                    LControl::MeasureTextWidth(this, kVisualPanelScaleLabelId,
                                               LControl::GetText(this, kVisualPanelScaleLabelId, text)),
                    rowH, 0, 0);
    row->AddSpacer(RoundAddHalfTruncate(1.25 * C), 0);
    // A nested table of two rows stacks the radio buttons within the single row of controls.
    LGUILayoutTable* radios = row->AddMarginTable(0, 0, 0, 0);
    radios->BeginRow();
    radios->AddControl(kVisualPanelLinearId, radioW, rowH, 0, 0);
    radios->BeginRow();
    radios->AddControl(kVisualPanelLogId, radioW, rowH, 0, 0);
    radios->CloseRow();
    row->AddSpacer(0, 0);
    row->CloseRow();
    root->CloseRow();
    // Must be set before UpdateControls, which does nothing while it is false, and after the
    // controls and the table are complete, because OnLayout and OnCommand rely on it.
    created = true;
    UpdateControls();
}

void VisualEQPanel::OnDestroy()
{
    EQDialogBase::OnDestroy();
    // The settings windows were opened with this panel as their owner and post to its view, so
    // they are closed along with it.
    options.CloseAll();
    graph.Detach();
    created = false;
}

void VisualEQPanel::UpdateControls()
{
    // Settings is off for entry 0 and for no selection, as neither has anything to set.
    if (created)
        LControl::Enable(this, kEQPanelSettingsId, SelectedPreset() >= 1);
}

void VisualEQPanel::Redraw()
{
    // The pixels are rebuilt first; a bare graph redraw would paint the old curve after the
    // process points or the scale changed.
    graph.CurveToScreen();
    graph.Redraw();
}

void VisualEQPanel::OnLayout(int x, int y, int width, int height)
{
    LEmbeddedWindow::OnLayout(x, y, width, height);
    if (created && graph.view) {
        // OnSize maps the points with the graph's width and height, so these have to be refreshed
        // first.
        graph.UpdateSizeFromView();
        graph.OnSize();
        graph.Redraw();
    }
}

void VisualEQPanel::SetLogScale(bool log)
{
    // Set before Redraw, which maps with it. The points keep their hertz and decibels, so the
    // sound is the same and no host notice is scheduled.
    Process()->log_scale = log ? 1 : 0;
    LButton::SetState(view.get(), kVisualPanelLogId, log ? 1 : 0);
    LButton::SetState(view.get(), kVisualPanelLinearId, log ? 0 : 1);
    Redraw();
}

void VisualEQPanel::ShapePoints(int k)
{
    // Entry 0 and the user presets have no built-in shape and leave the points alone.
    if (k < 1 || k >= kEQBuiltInPresetCount)
        return;
    // Room for six points; a shape that yields more needs larger arrays here.
    float f[6], d[6];
    const int n = MakeShapePoints(k, options.Numbers(k), f, d);
    Process()->ClearPoints();
    for (int i = 0; i < n; ++i)
        Process()->AddPoint(f[i], d[i]);
}

void VisualEQPanel::OnCommand(int command, int extraDetail)
{
    if (!created || !process) {
        LEmbeddedWindow::OnCommand(command, extraDetail);
        return;
    }
    switch (command) {
    case kVisualPanelLogId:
        // A click on the scale already in use changes nothing and causes no redraw.
        if (Process()->log_scale == 0)
            SetLogScale(true);
        return;
    case kVisualPanelLinearId:
        if (Process()->log_scale != 0)
            SetLogScale(false);
        return;
    case kEQPanelResetId:
        SelectPreset(0);
        Process()->ClearPoints();
        // Flat is a line of two points at 0 dB, from 10 Hz to 20000 Hz.
        Process()->AddPoint(10.0f, 0.0f);
        Process()->AddPoint(20000.0f, 0.0f);
        Redraw();
        ScheduleHostNotify();
        return;
    // Choosing a list entry and pressing Settings take the same path, so picking a built-in shape
    // also opens its window.
    case kEQPanelPresetCommand:
    case kEQPanelSettingsId: {
        const int i = SelectedPreset();
        if (i <= 0)
            return;
        // Entries from this count on are user presets, which have no settings window.
        if (i >= kEQBuiltInPresetCount) {
            ChooseEQPanelUserEntry(this, i);
            return;
        }
        UpdateControls();
        Process()->ApplyPreset(i);
        // No redraw here: a settings window posts kFilterSettingsChangedMessage from its Create
        // and after each edit, and that message shapes and redraws the curve.
        options.Open(i, this);
        return;
    }
    default:
        LEmbeddedWindow::OnCommand(command, extraDetail);
    }
}

void VisualEQPanel::OnMessage(int32_t id, int64_t p1, int64_t p2)
{
    if (!created || !process)
        return;
    switch (id) {
    // Moving the mouse changes only the caption, so there is no host notice.
    case kCurveMoveMessage: {
        const std::string text = graph.Readout(int(p1), int(p2));
        std::snprintf(graph.caption, sizeof graph.caption, "%s", text.c_str());
        graph.Redraw();
        return;
    }
    case kFilterSettingsChangedMessage:
        // The shape comes from the list, not from the message. The message is posted, so it may
        // arrive after the selection went back to 0, and then the points stay as they are.
        ShapePoints(SelectedPreset());
        Redraw();
        ScheduleHostNotify();
        return;
    case kCurveReleaseMessage:
        // A curve edited by hand no longer matches the chosen preset, so the list returns to entry
        // 0. The graph stored the new points before it passed the release on.
        SelectPreset(0);
        Process()->ApplyPreset(0);
        UpdateControls();
        ScheduleHostNotify();
        return;
    default:
        return;
    }
}

void VisualEQPanel::WritePresetValues()
{
    // An empty curve writes nothing, so a section stored earlier under this name stays as it is.
    if (!process || Process()->Points().empty())
        return;
    char section[260], key[300], text[64];
    MakePresetKey(section, currentName);
    WriteSettingInt(section, "EQDisplay", 0);
    const auto& points = Process()->Points();
    for (const char* name : {"PointsX", "PointsY"}) {
        // Index 6 is the letter after "Points", X for frequencies and Y for gains.
        const bool x = name[6] == 'X';
        std::snprintf(key, sizeof key, "%s_Count", name);
        // Entries left by a longer earlier curve are not removed here, but the smaller count keeps
        // them from being read.
        WriteSettingInt(section, key, int32_t(points.size()));
        for (size_t i = 0; i < points.size(); ++i) {
            std::snprintf(key, sizeof key, "%s_%d", name, int(i));
            std::snprintf(text, sizeof text, "%.8f", double(x ? points[i].frequency : points[i].gain));
            WriteSettingString(kSettingsCurrentUser, section, key, text);
        }
    }
}

void VisualEQPanel::ReadPresetValues(const char* name)
{
    if (!name || !name[0] || !process)
        return;
    // Kept because WritePresetValues builds its section from this name.
    std::snprintf(currentName, sizeof currentName, "%s", name);
    char section[260], key[300];
    MakePresetKey(section, currentName);
    std::vector<float> values[2];
    const char* names[2] = {"PointsX", "PointsY"};
    for (int a = 0; a < 2; ++a) {
        std::snprintf(key, sizeof key, "%s_Count", names[a]);
        const int64_t stored = ReadSettingInt(section, key, 0);
        // A negative count reads as none and a huge one is capped, so a damaged entry cannot cause
        // an endless read.
        const uint64_t n = stored < 0 ? 0 : std::min<uint64_t>(uint64_t(stored), kMaxPresetPoints);
        for (uint64_t i = 0; i < n; ++i) {
            char text[kSettingTextSize];
            std::snprintf(key, sizeof key, "%s_%d", names[a], int(i));
            // A missing entry reads as 0.0 and still takes its place, so later values stay paired
            // with the right partner.
            ReadSettingString(kSettingsCurrentUser, section, key, "0.0", text);
            values[a].push_back(float(std::strtod(text, nullptr)));
        }
    }
    // A point needs both numbers, so the shorter list decides: 5 frequencies and 3 gains give 3
    // points.
    const size_t n = std::min(values[0].size(), values[1].size());
    Process()->ClearPoints();
    for (size_t i = 0; i < n; ++i)
        Process()->AddPoint(values[0][i], values[1][i]);
    Redraw();
    ScheduleHostNotify();
}
