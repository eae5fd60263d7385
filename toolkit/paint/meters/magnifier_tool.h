#pragma once

// The small box of the main window that shows a magnified stretch of the
// waveform around the pointer: polyline groups over a dark gradient, the
// groups inside the selection in a lighter pen, centre lines across. The
// waveform view fills the points; the box only paints them.

#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/explorer_bar_items.h"
#include "toolkit/window/paint/brush.h"

#include <cstdint>
#include <vector>

class KRMagnifierTool : public LPaintControlPrePaint
{
public:
    // The most groups drawn.
    static constexpr int32_t kMaxGroups = 20;

    // Pen A takes its second colour when the variant flag "FPJf" is on.
    KRMagnifierTool();
    void PaintContent(LPaintContext& context) override;

    // Shows the groups: each of counts[i] takes that many points of the
    // array in turn; groups [selectedFirst, selectedEnd) are the selection.
    void SetGroups(std::vector<LPoint> points, std::vector<int32_t> counts, uint64_t selectedFirst,
                   uint64_t selectedEnd);
    // Nothing to magnify: the plain box.
    void SetIdle();

    std::vector<LPoint> points;
    std::vector<int32_t> groupCounts;
    bool idle = true;
    int32_t groupCount = 0;
    LGuiSolidPen penA;
    LGuiSolidPen penC;
    LGuiColor topColour;
    LGuiColor bottomColour;
    LGuiSolidBrush frameBrush;
    uint64_t selectedFirst = 0;
    uint64_t selectedEnd = 0;
    LGuiSolidPen penB;
};
