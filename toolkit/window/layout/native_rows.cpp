#include "toolkit/window/layout/native_rows.h"

#include "platform/ui/view.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <limits>
#include <vector>

void FollowNativeRowHeights(LWindow* owner, int32_t gap)
{
    if (!owner || !owner->view)
        return;
    struct Placed
    {
        platform::View* view;
        platform::Rect frame;
        double tall;
    };
    std::vector<Placed> placed;
    const double pageHeight = owner->view->Frame().height;
    for (const auto& sub : owner->view->Subviews()) {
        const platform::Rect f = sub->Frame();
        // A layer as tall as the page or taller lies behind every row.
        if (pageHeight > 0 && f.height >= pageHeight)
            continue;
        placed.push_back({sub.get(), f, std::max(f.height, double(TallestNativeControl(sub.get())))});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.frame.y < b.frame.y; });
    constexpr double kNone = std::numeric_limits<double>::lowest();
    double shift = 0, lastBottom = kNone;
    for (size_t first = 0; first < placed.size();) {
        // A label and its control sit a point or two apart; a rule beside a
        // title lies at its middle: both share the title's row.
        const double top = placed[first].frame.y, reach = top + placed[first].frame.height / 2;
        size_t end = first + 1;
        while (end < placed.size() && placed[end].frame.y < reach)
            ++end;
        double rowTop = top, bottom = kNone;
        for (size_t i = first; i < end; ++i) {
            rowTop = std::min(rowTop, placed[i].frame.y);
            bottom = std::max(bottom, placed[i].frame.y + placed[i].tall);
        }
        if (lastBottom != kNone && rowTop + shift < lastBottom + gap)
            shift = lastBottom + gap - rowTop;
        for (size_t i = first; i < end; ++i) {
            const Placed& p = placed[i];
            if (shift != 0 || p.tall != p.frame.height)
                p.view->SetFrame({p.frame.x, p.frame.y + shift, p.frame.width, p.tall});
        }
        lastBottom = bottom + shift;

        first = end;
    }
}
