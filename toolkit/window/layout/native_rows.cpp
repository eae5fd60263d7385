#include "toolkit/window/layout/native_rows.h"

#include "platform/graphics/font.h"
#include "platform/ui/native_height.h"
#include "platform/ui/view.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The owner's controls. A layer that spans them all from above the first to
// below the last (a radio group, transparent between its buttons) is in no
// row: its buttons are, where it lies at the page's origin so that their
// places are the page's.
std::vector<platform::View*> PlacedControls(LWindow* owner)
{
    std::vector<platform::View*> out;
    if (!owner || !owner->view)
        return out;
    const auto& subs = owner->view->Subviews();
    for (const auto& sub : subs) {
        const platform::Rect f = sub->Frame();
        bool spans = subs.size() >= 2;
        for (const auto& other : subs) {
            const platform::Rect o = other->Frame();
            if (other != sub && (o.y < f.y || o.y + o.height > f.y + f.height)) {
                spans = false;
                break;
            }
        }
        if (!spans)
            out.push_back(sub.get());
        else if (f.x == 0 && f.y == 0)
            for (const auto& button : sub->Subviews())
                out.push_back(button.get());
    }
    return out;
}

// How tall the platform draws a control: a label whose words are wider than
// its place wraps onto as many lines as they need.
double NativeTall(platform::View* view)
{
    const platform::Rect f = view->Frame();
    double tall = std::max(f.height, double(TallestNativeControl(view)));
    const double words = platform::NativeWidth(view);
    if (f.width > 0 && words > f.width + 0.5) {
        // A label says no height of its own: a line of the system font.
        const double line =
            std::max({platform::NativeHeight(view), f.height, std::ceil(1.6 * platform::SystemFontSize())});
        tall = std::max(tall, std::ceil(words / f.width) * line);
    }
    return std::ceil(tall);
}

bool SameRow(const platform::Rect& a, const platform::Rect& b)
{
    return a.y < b.y + b.height && b.y < a.y + a.height;
}

} // namespace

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
    for (platform::View* sub : PlacedControls(owner)) {
        const platform::Rect f = sub->Frame();
        placed.push_back({sub, f, NativeTall(sub)});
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

void FollowNativeRowWidths(LWindow* owner, int32_t gap)
{
    const std::vector<platform::View*> controls = PlacedControls(owner);
    for (platform::View* c : controls) {
        if (c->IsHidden())
            continue;
        const platform::Rect f = c->Frame();
        const double words = std::ceil(platform::NativeWidth(c));
        if (words <= f.width)
            continue;
        // The next control on the row bounds it; the last one on its row
        // takes its words' width and the page widens to hold it. A rule is
        // a line a point or two high, moved rather than bounding.
        double room = f.x + words;
        std::vector<platform::View*> rules, after;
        for (platform::View* o : controls) {
            const platform::Rect of = o->Frame();
            if (o == c || of.x < f.x + f.width / 2 || !SameRow(f, of))
                continue;
            if (of.height <= 2) {
                rules.push_back(o);
            } else {
                room = std::min(room, of.x - gap);
                after.push_back(o);
            }
        }
        // A label with one control after it, the last on its row: the
        // control moves right rather than the label wrapping.
        if (room < f.x + words && after.size() == 1) {
            const platform::Rect of = after[0]->Frame();
            after[0]->SetFrame({f.x + words + gap, of.y, of.width, of.height});
            room = f.x + words;
        }
        const double width = std::max(f.width, room - f.x);
        if (width == f.width)
            continue;
        c->SetFrame({f.x, f.y, width, f.height});
        for (platform::View* rule : rules) {
            const platform::Rect rf = rule->Frame();
            const double start = std::max(rf.x, f.x + width);
            rule->SetFrame({start, rf.y, std::max(0.0, rf.x + rf.width - start), rf.height});
        }
    }
}

int32_t RightmostControlEdge(LWindow* owner)
{
    double right = 0;
    for (platform::View* c : PlacedControls(owner))
        if (!c->IsHidden())
            right = std::max(right, c->Frame().x + c->Frame().width);
    return int32_t(std::ceil(right));
}

int32_t LowestControlBottom(LWindow* owner)
{
    double bottom = 0;
    for (platform::View* c : PlacedControls(owner))
        if (!c->IsHidden())
            bottom = std::max(bottom, c->Frame().y + c->Frame().height);
    return int32_t(std::ceil(bottom));
}
