// Layout and painting of the tabbed tool bar: the tab row with the help icon
// and the share strip, and the button row of the current tab. Always in the
// bar's own dark colours. Lines are filled pixel by pixel so that every
// stroke lands on whole pixels whatever the backend's antialiasing.

#include "core/formats/rounding.h"
#include "core/settings/feature_flags.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "platform/graphics/canvas.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/paint/picture_ids.h"
#include "toolkit/window/transfer/image_states.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr uint32_t kSeparatorOrSpacer = kToolBarSeparator | kToolBarSpacer;
constexpr int kHelpIconImage = pictures::kToolBarHelp;

// Truncates toward zero: T(7 * 1.25) is 8.
int T(double v)
{
    return int(v);
}
LRGBColor Grey(int g)
{
    return LRGBColor::FromBytes(uint8_t(g), uint8_t(g), uint8_t(g));
}

void Fill(LPaintContext& pc, LRGBColor c, int x, int y, int w, int h)
{
    if (w > 0 && h > 0)
        pc.FillRectRGBA(c.red, c.green, c.blue, 255, float(x), float(y), float(w), float(h));
}

// A one-pixel line from (x1, y1) up to but not including (x2, y2).
void Line(LPaintContext& pc, LRGBColor c, int x1, int y1, int x2, int y2)
{
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    if (dy == 0) {
        // Drawn leftward, the strip starts one past x2, so that x1 is filled and x2 is not: from 5
        // to 2 it covers 3, 4 and 5.
        Fill(pc, c, x2 >= x1 ? x1 : x2 + 1, y1, dx, 1);
        return;
    }
    if (dx == 0) {
        if (y2 > y1)
            Fill(pc, c, x1, y1, 1, dy);
        else
            Fill(pc, c, x1, y2 + 1, 1, dy);
        return;
    }
    // Both tests use the e2 taken before either step, so one pass can move x and y together. From
    // (0, 0) to (3, 2) it fills (0, 0), (1, 1) and (2, 1).
    const int sx = x2 > x1 ? 1 : -1, sy = y2 > y1 ? 1 : -1;
    int err = dx - dy, x = x1, y = y1;
    while (x != x2 || y != y2) {
        Fill(pc, c, x, y, 1, 1);
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

// Each segment leaves out its end, which the next one paints as its start. An open path therefore
// lacks its last point, and a closed one must repeat its first point.
void Polyline(LPaintContext& pc, LRGBColor c, const LPoint* points, size_t count)
{
    for (size_t i = 1; i < count; ++i)
        Line(pc, c, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
}

void Gradient(LPaintContext& pc, int from, int to, int x, int y, int w, int h)
{
    if (w > 0 && h > 0)
        pc.FillGradient({Grey(from), 255}, {Grey(to), 255}, true, x, y, w, h);
}

void DrawIcon(LPaintContext& pc, const LGuiImage& image, int x, int y, int size)
{
    if (!image.IsEmpty() && size > 0)
        image.DrawStretchedOpaque(pc, x, y, size, size);
}

// The rounded outline of hover and pressed frames.
void FrameOutline(LPaintContext& pc, LRGBColor c, const LTabbedToolBarButton& b)
{
    // One pixel outside the area that HoverFrame and PressedFrame fill, so the insets of all three
    // must change together.
    const int l = b.left, t = b.top, w = b.width, h = b.height;
    const LPoint p[] = {{l + 3, t + 3},         {l + w - 3, t + 3},     {l + w - 1, t + 5},
                        {l + w - 1, t + h - 6}, {l + w - 3, t + h - 4}, {l + 3, t + h - 4},
                        {l + 1, t + h - 6},     {l + 1, t + 5},         {l + 3, t + 3}};
    Polyline(pc, c, p, sizeof p / sizeof p[0]);
}

void HoverFrame(LPaintContext& pc, const LTabbedToolBarButton& b)
{
    Gradient(pc, 75, 57, b.left + 2, b.top + 4, b.width - 3, b.height - 8);
    FrameOutline(pc, b.framePen.colour.rgb, b);
}

void PressedFrame(LPaintContext& pc, const LTabbedToolBarButton& b)
{
    const int x = b.left + 2, y = b.top + 4, w = b.width - 3, h = b.height - 8;
    Gradient(pc, 75, 51, x, y, w, h);
    // The reversed strip along the top and the dark left column make the button look sunken; they
    // must follow the full gradient, which would cover them.
    Gradient(pc, 51, 75, x, y, w, std::min(3, h));
    Fill(pc, Grey(51), x, y, 1, h);
    FrameOutline(pc, Grey(0), b);
}

// A downward triangle of horizontal rows, or with "Uyza" only each row's ends.
void DrawArrow(LPaintContext& pc, int left, int top, int n)
{
    const LRGBColor c = Grey(205);
    const bool open = LTabbedToolBarModel::OpenChevronArrows();
    const int end = std::max(2, RoundHalfAwayFromZero(n / 4.0));
    // Every row loses a pixel at both ends: n = 7 gives rows of 7, 5, 3 and 1.
    for (int k = 0; left + k < left + n - k; ++k) {
        const int y = top + k, a = left + k, b = left + n - k;
        if (!open) {
            Line(pc, c, a, y, b, y);
        } else {
            Line(pc, c, a, y, std::min(b, a + end), y);
            Line(pc, c, std::max(a, b - end), y, b, y);
        }
    }
}

int OddUp(int v)
{
    return v % 2 ? v : v + 1;
}

} // namespace

bool LTabbedToolBarModel::OpenChevronArrows()
{
    return IsFeatureVariantOn("Uyza");
}

// Loads a picture on first use and keeps the result under its number, failures included, so a
// missing picture costs one attempt, not one per paint. Callers must test for null.
LGuiImageStates* LTabbedToolBarModel::IconSet(int image)
{
    auto it = iconSets_.find(image);
    if (it == iconSets_.end()) {
        auto set = std::make_unique<LGuiImageStates>();
        if (image == kHelpIconImage) {
            if (set->image.LoadResourceById(image, 24, 24))
                set->BuildVariants();
        } else if (image > 0) {
            char name[16];
            snprintf(name, sizeof name, "%d", image);
            if (set->image.LoadResource(name) && set->image.ScaleTo(24, 24))
                set->BuildVariants();
            else
                set->Release();
        }
        it = iconSets_.emplace(image, std::move(set)).first;
    }
    return it->second->image.IsEmpty() ? nullptr : it->second.get();
}

// fontScale records the scale the fonts were made for; TabWidth, ButtonWidth and Paint call this
// again when it differs from scale.
void LTabbedToolBarModel::RebuildFonts()
{
    LGuiFont::CreateVariant(&tabFont, nullptr, nullptr, 0, 0, 0, 0, float(scale));
    LGuiFont::CreateVariant(&labelFont, nullptr, nullptr, 0, 0, 0, 0, float(0.9 * scale));
    fontScale = scale;
}

// Places are negative offsets from shareRight, which Paint adds, so a new window width needs no
// new layout here. With a width of 30 the items get -30, -60 and -90, the first one furthest
// right.
void LTabbedToolBarModel::LayOutShareItems()
{
    if (shareIcons.empty())
        return;
    int total = 0;
    for (LToolBarShareIcon& item : shareIcons) {
        total += shareItemWidth;
        item.x = -total;
        item.y = 0;
    }
    shareScale = scale;
}

void LTabbedToolBarModel::OnBackingScaleChanged(double newScale)
{
    if (shareScale > 0 && newScale != shareScale) {
        for (LToolBarShareIcon& item : shareIcons) {
            // Subtracting 0.5 before truncation rounds a negative offset to the nearest pixel: -45
            // taken from scale 1 to 1.5 is -67.5, then -68.
            item.x = T(item.x * newScale / shareScale - 0.5);
            item.y = T(item.y * newScale / shareScale - 0.5);
        }
        shareScale = newScale;
    }
    Refresh();
    scale = newScale;
    shareWidth = shareItemWidth * int(shareIcons.size());
    Redraw();
    RebuildFonts();
}

// Takes off the shrink that Paint last set. With scale 1, ux 10, no shrink and a name of 40 pixels
// the width is 40 + 8 + 2 * 4 = 56, provided minTabWidth is at most 48.
int LTabbedToolBarModel::TabWidth(const LTabbedToolBarTab& tab)
{
    if (!tabFont.font || fontScale != scale)
        RebuildFonts();
    int32_t w = 0, h = 0;
    tabFont.MeasureText(tab.name.c_str(), -1, &w, &h);
    return std::max(minTabWidth, w + T(8 * scale)) + 2 * RoundAddHalfTruncate(0.4 * ux) - tab.shrink;
}

// Counts the gaps between shown tabs but not the one before the first: three tabs of 50 with a
// spacing of 2 give 154.
int LTabbedToolBarModel::MeasureTabs()
{
    int total = 0, shown = 0;
    for (const LTabbedToolBarTab& tab : tabs) {
        if (tab.IsHidden())
            continue;
        total += TabWidth(tab);
        ++shown;
    }
    return total + std::max(0, shown - 1) * tabSpacing;
}

int LTabbedToolBarModel::ButtonWidth(const LTabbedToolBarButton& b)
{
    if (b.flags & kSeparatorOrSpacer)
        return T(10 * scale);
    if (b.overflow)
        return T(22 * scale);
    if (!labelFont.font || fontScale != scale)
        RebuildFonts();
    int32_t w = 0, h = 0;
    if (b.label[0])
        labelFont.MeasureText(b.label, -1, &w, &h);
    const int text = w + RoundAddHalfTruncate(2 * ux);
    const int base = std::max(text, T(24 * scale) + RoundAddHalfTruncate(4 * ux));
    const int a = RoundAddHalfTruncate(1.875 * ux);
    // The arrow of a split button may use spare room beside a short label, but the width never
    // falls below label plus arrow. With ux 8, scale 1 and a 30-pixel label, text is 46, base 56
    // and a 15, giving 56 + 15 - 10 = 61.
    if (b.flags & kToolBarSplit)
        return base + a - std::min(RoundAddHalfTruncate(2.5 * ux), base - text);
    if (b.flags & kToolBarDropDown)
        return base + a;
    return base;
}

// x is the running edge of the group and moves past the button placed. A hidden button takes no
// room and keeps its old left and width.
void LTabbedToolBarModel::LayoutButton(LTabbedToolBarButton& b, bool fromRight, int* x, int top, int height)
{
    if (b.hidden)
        return;
    b.top = top;
    b.height = height;
    b.width = ButtonWidth(b);
    if (fromRight || b.overflow) {
        *x -= b.width;
        b.left = *x;
    } else {
        b.left = *x;
        *x += b.width;
    }
}

int LTabbedToolBarModel::HelpIconHit(int x, int y) const
{
    return x >= helpIconLeft && x <= helpIconLeft + helpIconSize && y >= helpIconTop &&
                   y <= helpIconTop + helpIconSize
               ? 1
               : 0;
}

bool LTabbedToolBarModel::TabHit(int index, int x, int y, int tolerance) const
{
    // The bounds date from the last Paint, which skips hidden tabs, so a hidden tab may hold an
    // old place and is refused first.
    if (index < 0 || index >= TabCount() || tabs[size_t(index)].IsHidden())
        return false;
    const LTabbedToolBarTab& tab = tabs[size_t(index)];
    return y >= tabRowHeight - tolerance - tabHeight && y < tabRowHeight + tolerance &&
           x >= tab.left - tolerance && x < tab.left + tab.width + tolerance;
}

void LTabbedToolBarModel::InvalidateShareStrip()
{
    InvalidateRect(shareRight - shareWidth, shareTop, shareWidth + 1, helpIconSize + 1);
}

// Decides which entries of the row show and where, relying on the last entry being the overflow
// button. The order is fixed: separators first, as they depend on which buttons are hidden, then
// both groups, the overflow test, and last the choice by priority. Paint reads left and laidOut
// right afterwards.
void LTabbedToolBarModel::LayoutButtonRow(LTabbedToolBarTab& tab)
{
    auto& bs = tab.buttons;
    const int n = int(bs.size());
    if (n == 0)
        return;
    const int W = width;
    LTabbedToolBarButton& overflow = bs[size_t(n - 1)];
    // 1
    overflow.hidden = true;
    // 2: a separator shows only with a shown button after it before the
    // next separator.
    bool seen = false;
    int leftmostShown = -1;
    // Right to left: in A | B | C with B hidden, C brings up the second separator, while the first
    // finds nothing new to its right and is hidden, leaving A | C.
    for (int i = n - 1; i >= 0; --i) {
        LTabbedToolBarButton& b = bs[size_t(i)];
        if (!(b.flags & kSeparatorOrSpacer)) {
            if (!b.hidden)
                seen = true;
            continue;
        }
        if (seen) {
            b.hidden = false;
            seen = false;
            leftmostShown = i;
        } else if (b.flags & kToolBarSeparator) {
            b.hidden = true;
        }
    }
    // A separator with no shown button before it would open the row: in | A | B the first one
    // goes.
    if (leftmostShown >= 0) {
        int firstButton = n;
        for (int i = 0; i < n; ++i)
            if (!(bs[size_t(i)].flags & kSeparatorOrSpacer) && !bs[size_t(i)].hidden) {
                firstButton = i;
                break;
            }
        if (leftmostShown < firstButton)
            bs[size_t(leftmostShown)].hidden = true;
    }
    // 3: the left group ends with the first spacer.
    int spacer = -1;
    for (int i = 0; i < n - 1; ++i)
        if (bs[size_t(i)].flags & kToolBarSpacer) {
            spacer = i;
            break;
        }
    const int leftEnd = spacer >= 0 ? spacer : n - 2;
    int x = 0;
    for (int i = 0; i <= leftEnd; ++i)
        LayoutButton(bs[size_t(i)], false, &x, tabRowHeight, buttonRowHeight - 2);
    const int leftGroupEnd = spacer >= 0 ? bs[size_t(spacer)].left : x;
    // 4
    auto layoutRight = [&](bool overflowFirst) {
        int rx = W - 1;
        if (overflowFirst)
            LayoutButton(overflow, true, &rx, tabRowHeight, buttonRowHeight);
        for (int i = n - 2; i > leftEnd; --i)
            LayoutButton(bs[size_t(i)], true, &rx, tabRowHeight, buttonRowHeight);
        return rx;
    };
    // The first pass leaves the overflow button out, to see whether the row fits without it. It is
    // then placed beyond the group just to get a left, which serves as the limit when the right
    // group is empty.
    int rx = layoutRight(false);
    overflow.hidden = false;
    LayoutButton(overflow, true, &rx, tabRowHeight, buttonRowHeight);
    overflow.hidden = true;
    // 5
    int first = n - 1;
    for (int i = leftEnd + 1; i < n - 1; ++i)
        if (!bs[size_t(i)].hidden) {
            first = i;
            break;
        }
    // With no spacer, a width of 400 and scale 1 the overflow button sits at 399 - 22 = 377, so
    // buttons ending at 380 bring it up. Entries of a right group move left to make room, which
    // lowers the limit read next.
    if (bs[size_t(first)].left <= leftGroupEnd) {
        overflow.hidden = false;
        layoutRight(true);
    }
    // 6
    const int limit = bs[size_t(first)].left;
    // 7: rebuilt when the array changed.
    if (tab.fittingArray != bs.data() || tab.fittingCount != bs.size() ||
        tab.fittingOrder.size() != bs.size()) {
        tab.fittingOrder.resize(bs.size());
        for (int i = 0; i < n; ++i)
            tab.fittingOrder[size_t(i)] = i;
        // The stable sort keeps equal priorities in row order, so of two equals the left one is
        // placed first.
        std::stable_sort(tab.fittingOrder.begin(), tab.fittingOrder.end(),
                         [&](int a, int b) { return bs[size_t(a)].priority > bs[size_t(b)].priority; });
        tab.fittingArray = bs.data();
        tab.fittingCount = bs.size();
    }
    // A button that is no longer drawn must not keep its hover, press or tool tip state.
    auto dropOut = [](LTabbedToolBarButton& b) {
        b.laidOut = false;
        b.hovered = b.pressed = b.toolTipShown = false;
    };
    int total = 0;
    bool someDropped = false;
    for (int i : tab.fittingOrder) {
        LTabbedToolBarButton& b = bs[size_t(i)];
        if (i > leftEnd || b.hidden)
            continue;
        // A refusal does not end the search: with a limit of 100 and widths 60, 50 and 30 in order
        // of priority, 60 fits, 50 would make 110 and drops out, and 30 still fits at 90.
        if (total + b.width < limit) {
            b.laidOut = true;
            total += b.width;
        } else {
            dropOut(b);
            someDropped = true;
        }
    }
    // 8: close the gaps; a separator next to another goes with them.
    if (someDropped) {
        // With A | B | C, B 40 wide and dropped and separators 10 wide, the second separator would
        // follow the first, so it goes too and C moves left by 50.
        int shift = 0;
        bool previousWasSeparator = false;
        for (int i = 0; i <= leftEnd; ++i) {
            LTabbedToolBarButton& b = bs[size_t(i)];
            if (b.hidden)
                continue;
            const bool separator = (b.flags & kSeparatorOrSpacer) != 0;
            if (!b.laidOut) {
                shift += b.width;
                continue;
            }
            if (separator && previousWasSeparator) {
                dropOut(b);
                shift += b.width;
                continue;
            }
            b.left -= shift;
            previousWasSeparator = separator;
        }
    }
}

void LTabbedToolBarModel::PaintButton(LPaintContext& pc, LTabbedToolBarButton& b)
{
    if (b.flags & kToolBarSeparator) {
        Line(pc, separatorPen.colour.rgb, b.left + b.width / 2, b.top + T(4 * scale), b.left + b.width / 2,
             b.top + b.height - T(4 * scale));
        return;
    }
    if (b.overflow) {
        if (b.pressed)
            PressedFrame(pc, b);
        else if (b.hovered)
            HoverFrame(pc, b);
        const int cx = b.left + b.width / 2, cy = b.top + b.height / 2;
        const int a = RoundAddHalfTruncate(0.4 * ux), d = RoundAddHalfTruncate(0.5 * ux);
        const LRGBColor colours[3] = {Grey(255), Grey(0), LRGBColor::FromBytes(96, 96, 128)};
        // Two chevrons pointing right, each of three coloured strokes one pixel apart. An arm runs
        // a + k pixels both across and up or down, so it is a true diagonal.
        for (int k = 0; k < 3; ++k)
            for (int start : {cx, cx + d}) {
                Line(pc, colours[k], start + k, cy, start - a, cy - (a + k));
                Line(pc, colours[k], start + k, cy, start - a, cy + (a + k));
            }
        return;
    }
    const int i = iconSize;
    const bool split = (b.flags & kToolBarSplit) != 0, dropDown = (b.flags & kToolBarDropDown) != 0;
    const int a = split || dropDown ? RoundAddHalfTruncate(1.875 * ux) : 0;
    // Centred in the part left of the arrow, whose width a must match ButtonWidth: with left 100,
    // width 71, a 15 and an icon of 24 it is 100 - 12 + 28 = 116.
    const int iconLeft = b.left - i / 2 + (b.width - a) / 2, iconTop = b.top + T(8 * scale);
    const LGuiImageStates* icons = IconSet(b.image);
    // Checked buttons share the pressed frame and the moved icon and label; only a real press
    // moves the arrow.
    const bool down = b.pressed || b.checked;
    const int k = OddUp(RoundAddHalfTruncate(1.375 * ux));
    if (b.disabledByWindow) {
        if (icons)
            DrawIcon(pc, icons->disabledImage, iconLeft, iconTop, i);
    } else {
        if (b.pressed && dropDown) {
            const int px = iconLeft - T(4 * scale), py = iconTop - T(4 * scale);
            const int pw = T(16 * scale) + i, ph = T(6 * scale) + i;
            Gradient(pc, 160, 210, px, py, pw, ph);
            const LPoint r[] = {
                {px, py}, {px + pw - 1, py}, {px + pw - 1, py + ph - 1}, {px, py + ph - 1}, {px, py}};
            Polyline(pc, Grey(130), r, 5);
        }
        if (!down) {
            if (b.hovered) {
                HoverFrame(pc, b);
            } else if (b.arrowPressed) {
                HoverFrame(pc, b);
                const int right = b.left + b.width - 1;
                // Edge between the main part and the arrow part: left 0, width 61 and ux 8 give 60
                // - 11 - 4 = 45.
                const int d = right - RoundAddHalfTruncate(1.375 * ux) - RoundAddHalfTruncate(0.5 * ux);
                Line(pc, b.framePen.colour.rgb, d, b.top + 3, d, b.top + b.height - 5);
                Gradient(pc, 100, 51, d + 1, b.top + 4, right - d, b.height - 8);
                Gradient(pc, 51, 100, d + 1, b.top + 4, right - d, std::min(3, b.height - 8));
                Fill(pc, Grey(51), d + 1, b.top + 4, 1, b.height - 8);
            }
            if (icons)
                DrawIcon(pc, icons->image, iconLeft, iconTop, i);
        } else {
            PressedFrame(pc, b);
            if (icons)
                DrawIcon(pc, icons->image, iconLeft + T(scale), iconTop + T(scale), i);
        }
    }
    // Arrows.
    const int n = T(7 * scale);
    const int shift = b.pressed ? T(scale) : 0;
    const int arrowTop = (b.height - (T(scale) + n) / 2) / 2 + b.top + shift;
    if (split)
        DrawArrow(pc,
                  b.left + b.width - RoundAddHalfTruncate(0.5 * ux) - k +
                      RoundHalfAwayFromZero((a - n) / 2.0) + shift,
                  arrowTop, n);
    else if (dropDown)
        DrawArrow(pc, b.left + b.width / 2 + T(15 * scale) + shift, arrowTop, n);
    // Label.
    if (!b.label[0])
        return;
    const LGuiFont before = pc.font;
    pc.font = labelFont;
    int x = b.left + (down ? 1 : 0), boxWidth = b.width;
    if (split) {
        x = b.left + (down ? 5 : 4);
        // Ends short of the arrow part: width 61 and ux 8 leave 61 - 3 - 4 - 11 - 1 = 42.
        boxWidth = b.width - 3 - RoundAddHalfTruncate(0.5 * ux) - k - 1;
    }
    float mw = 0, mh = 0;
    const float box[4] = {0, 0, float(std::max(boxWidth, 1)), 10000.0f};
    pc.MeasureText(&mw, &mh, b.label, box, LDrawTextFormat{1, 0, 1, 0, 0, true, 0.0f});
    const int labelHeight = int(std::ceil(mh));
    const int y = b.top + b.height - labelHeight - RoundAddHalfTruncate(0.25 * uy);
    pc.textColour = {b.disabledByWindow ? Grey(160) : Grey(255), 255};
    pc.DrawText(b.label, 1, 0, 1, 0, true, float(x), float(y), float(boxWidth), float(labelHeight));
    pc.font = before;
}

// Lays out and paints in one pass, and stores the places that TabHit, HelpIconHit and
// InvalidateShareStrip read, so those are current only after a paint. It can also change
// currentTab, shareVisible and the share menu rows.
void LTabbedToolBarModel::Paint(LPaintContext& pc)
{
    if (!pc.canvas)
        return;
    if (!tabFont.font || fontScale != scale)
        RebuildFonts();
    const int W = width;
    // 1
    Fill(pc, background, 0, 0, W, tabRowHeight);
    // 2
    tabStripRight = W - RoundAddHalfTruncate(0.5 * ux) - helpIconSize - RoundAddHalfTruncate(0.5 * ux);
    // TabWidth subtracts shrink, so without this reset the tabs would be measured too narrow and
    // never regain their width in a wider window.
    for (LTabbedToolBarTab& tab : tabs)
        tab.shrink = 0;
    // 3
    Line(pc, tabRulePen.colour.rgb, 0, tabRowHeight - 1, W, tabRowHeight - 1);
    // 4
    if (currentTab >= 0 && currentTab < TabCount() && tabs[size_t(currentTab)].IsHidden()) {
        int next = currentTab + 1;
        while (next < TabCount() && tabs[size_t(next)].IsHidden())
            ++next;
        // Nothing is shown to the right, so look to the left; if that fails too, next ends at -1
        // and currentTab stays as it is.
        if (next >= TabCount()) {
            next = currentTab - 1;
            while (next >= 0 && tabs[size_t(next)].IsHidden())
                --next;
        }
        if (next >= 0)
            currentTab = next;
    }
    // 5: narrow the tabs from the last one.
    int excess = MeasureTabs() - tabStripRight;
    for (int t = TabCount() - 1; t >= 0 && excess > 0; --t) {
        LTabbedToolBarTab& tab = tabs[size_t(t)];
        if (tab.IsHidden() || tab.name.empty())
            continue;
        int32_t w = 0, h = 0;
        tabFont.MeasureText(tab.name.c_str(), -1, &w, &h);
        // A tab gives up padding but keeps 8 pixels more than its name: at a width of 70 and a
        // name of 45 it can lose 17, so an excess of 30 leaves 13 for the tabs before it.
        const int room = std::max(0, std::min(excess, TabWidth(tab) - 8 - w));
        tab.shrink = room;
        excess -= room;
    }
    // 6
    const int p = RoundAddHalfTruncate(0.4 * ux);
    const int ts = T(scale);
    const LGuiFont before = pc.font;
    pc.font = tabFont;
    int x = tabSpacing;
    for (int t = 0; t < TabCount(); ++t) {
        LTabbedToolBarTab& tab = tabs[size_t(t)];
        if (tab.IsHidden())
            continue;
        tab.left = x;
        tab.width = TabWidth(tab);
        x += tab.width + tabSpacing;
        const ToolBarTabStyle* style =
            t == currentTab ? &selectedTabStyle : (t == hoveredTab ? &hoveredTabStyle : nullptr);
        if (style) {
            // Reaches past the rule drawn earlier along the bottom of the row, so a selected or
            // hovered tab opens into the button row; the other order would leave the rule across
            // it.
            Fill(pc, style->fill, tab.left + ts, tabRowHeight + ts - tabHeight, tab.width - ts, tabHeight);
            const LPoint outline[] = {{tab.left, tabHeight},
                                      {tab.left, tabTopMargin},
                                      {tab.left + tab.width, tabTopMargin},
                                      {tab.left + tab.width, tabHeight + ts}};
            Polyline(pc, style->outline.colour.rgb, outline, 4);
        }
        pc.textColour = {Grey(255), 255};
        pc.DrawText(tab.name.c_str(), 1, 1, 0, 0, true, float(tab.left + p),
                    float(tabRowHeight + p - tabHeight), float(tab.width - 2 * p), float(tabHeight - 2 * p));
    }
    pc.font = before;
    // 7
    shareRight = tabStripRight - RoundAddHalfTruncate(0.5 * ux);
    shareTop = (tabRowHeight - helpIconSize) / 2;
    // Measured after the narrowing, with the gap before the first tab added: shareRight 768 and
    // shareWidth 150 let the tabs end at 618.
    const bool fits = MeasureTabs() + tabSpacing <= shareRight - shareWidth;
    // A strip on show goes away only for lack of room; shareAllowed counts only for bringing it
    // back. The menu rows follow each flip.
    if ((!shareVisible && shareAllowed && fits) || (shareVisible && !fits)) {
        shareVisible = !shareVisible;
        for (LToolBarMenuRow& row : shareMenu) {
            if (row.command == kToolBarHideShareIcons)
                row.enabled = shareVisible;
            else if (row.command == kToolBarShowShareIcons)
                row.enabled = !shareVisible;
        }
    }
    helpIconLeft = tabStripRight + RoundAddHalfTruncate(0.5 * ux);
    helpIconTop = shareTop;
    if (const LGuiImageStates* help = IconSet(kHelpIconImage))
        DrawIcon(pc, pressedHelpIcon == 1 && pressedInside ? help->pressedImage : help->image, helpIconLeft,
                 helpIconTop, helpIconSize);
    // 8
    Gradient(pc, 75, 65, 0, tabRowHeight, W, buttonRowHeight);
    Line(pc, Grey(65), 0, tabRowHeight + buttonRowHeight - 1, W, tabRowHeight + buttonRowHeight - 1);
    // 9
    if (currentTab >= 0 && currentTab < TabCount() && !tabs[size_t(currentTab)].buttons.empty()) {
        LTabbedToolBarTab& tab = tabs[size_t(currentTab)];
        LayoutButtonRow(tab);
        auto& bs = tab.buttons;
        const int n = int(bs.size());
        // Must find the same end of the left group as LayoutButtonRow, which sets laidOut for that
        // group only.
        int spacer = n - 2;
        for (int i = 0; i < n - 1; ++i)
            if (bs[size_t(i)].flags & kToolBarSpacer) {
                spacer = i;
                break;
            }
        for (int i = n - 1; i >= 0; --i) {
            LTabbedToolBarButton& b = bs[size_t(i)];
            const bool drawn = i > spacer || spacer == n - 1 || b.laidOut;
            if (!drawn) {
                b.laidOut = false;
                b.hovered = b.pressed = b.toolTipShown = false;
                continue;
            }
            // The fitting passes over hidden buttons, so a laidOut kept from an earlier paint is
            // cleared here; the right group gets its value here too.
            b.laidOut = !b.hidden;
            if (b.hidden || (b.flags & kToolBarSpacer))
                continue;
            PaintButton(pc, b);
        }
    }
    // 10
    if (shareVisible)
        for (const LToolBarShareIcon& item : shareIcons)
            if (const LGuiImageStates* icons = IconSet(item.image))
                DrawIcon(pc,
                         !item.enabled      ? icons->disabledImage
                         : item.highlighted ? icons->pressedImage
                                            : icons->image,
                         shareRight + item.x, shareTop + item.y, helpIconSize);
}
