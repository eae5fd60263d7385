/*
 * Paints a small box of polylines, or just a bordered fill while idle. SetGroups replaces the
 * points, the group sizes and the selection together and asks for a redraw; the paint then walks
 * the flat point array, using each count to find where the next group starts.
 */
#include "toolkit/paint/meters/magnifier_tool.h"

#include "core/settings/feature_flags.h"
#include "platform/graphics/canvas.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>

namespace {

LGuiColor Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return LGuiColor{LRGBColor::FromBytes(r, g, b)};
}

LGuiColorAlpha Opaque(LGuiColor c)
{
    return LGuiColorAlpha{c.rgb, 255};
}

void StrokeWith(LPaintContext& c, const LGuiSolidPen& pen, const LPoint* p, size_t n)
{
    if (!c.canvas || n == 0)
        return;
    static const float kDash[2] = {3, 2};
    LStrokeStyle dashes;
    if (pen.dashed) {
        dashes.dashStyle = kDashCustom;
        dashes.customDash = kDash;
        dashes.customDashCount = 2;
    }
    // The saved state confines the dash pattern, width and colour to this stroke, so a dashed pen
    // cannot affect the next one.
    c.canvas->SaveState();
    c.ApplyStrokeStyle(pen.dashed ? &dashes : nullptr, pen.width);
    c.SetStrokeColour(pen.colour.rgb, 255);
    c.DrawPolyline(p, n);
    c.canvas->RestoreState();
}

} // namespace

KRMagnifierTool::KRMagnifierTool()
{
    points.reserve(40);
    groupCounts.reserve(40);
    penA.colour = IsFeatureVariantOn("FPJf") ? Rgb(106, 189, 255) : Rgb(34, 177, 159);
    penC.colour = Rgb(126, 116, 124);
    penB.colour = Rgb(218, 231, 254);
    topColour = Rgb(55, 56, 64);
    bottomColour = Rgb(39, 39, 46);
    frameBrush = LGuiSolidBrush(LGuiColorAlpha{LRGBColor::FromBytes(33, 34, 36), 255});
}

void KRMagnifierTool::SetGroups(std::vector<LPoint> p, std::vector<int32_t> counts, uint64_t first,
                                uint64_t end)
{
    points = std::move(p);
    groupCounts = std::move(counts);
    groupCount = int32_t(groupCounts.size());
    selectedFirst = first;
    selectedEnd = end;
    idle = false;
    Redraw();
}

void KRMagnifierTool::SetIdle()
{
    idle = true;
    Redraw();
}

void KRMagnifierTool::PaintContent(LPaintContext& c)
{
    const int32_t w = width, h = height;
    // Bounded by the array as well as by kMaxGroups, since groupCount is a separate public field;
    // with 25 groups the first 20 are drawn.
    const int32_t groups =
        std::clamp(groupCount, 0, std::min<int32_t>(kMaxGroups, int32_t(groupCounts.size())));
    if (idle) {
        c.FillRect(LGuiSolidBrush(Opaque(bottomColour)), 0, 0, float(w), float(h));
        c.StrokeRect(0.5f, 0.5f, float(w) - 0.5f, float(h) - 0.5f, frameBrush, nullptr);
        return;
    }
    c.FillGradient(Opaque(topColour), Opaque(bottomColour), true, 0, 0, w, h);
    c.StrokeRect(0.5f, 0.5f, float(w) - 0.5f, float(h) - 0.5f, frameBrush, nullptr);
    const LPoint across[2] = {{0, h / 2}, {w, h / 2}};
    StrokeWith(c, penA, across, 2);
    // Both ends are cut to the groups drawn: [18, 30) with 20 groups marks 18 and 19. Equal ends
    // mean no selection.
    const uint64_t first = std::min<uint64_t>(selectedFirst, uint64_t(groups));
    const uint64_t end = std::min<uint64_t>(selectedEnd, uint64_t(groups));
    size_t at = 0;
    for (int32_t i = 0; i < groups; ++i) {
        const size_t n = size_t(std::max(0, groupCounts[size_t(i)]));
        // Stops at the first group that would read past the points. A negative count was taken as
        // 0 and draws nothing.
        if (at + n > points.size())
            break;
        const bool selected = first != end && uint64_t(i) >= first && uint64_t(i) < end;
        StrokeWith(c, selected ? penB : penA, points.data() + at, n);
        at += n;
    }
    // Drawn last, so this line lies over the groups, while the horizontal one lies under them.
    const LPoint down[2] = {{w / 2, 0}, {w / 2, h}};
    StrokeWith(c, penC, down, 2);
}
