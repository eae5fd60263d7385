/*
 * Draws the side bar's items and turns mouse input on them into actions. A topic's header strip
 * folds on a press, after which the owning bar recomputes its layout, while a link sends its
 * command to the bar's view on release. Hover handlers only record state and ask for a redraw; the
 * painting code picks its colours from that state. Margins and the header height come from the
 * bar's character size, so the items scale with its font, and wheel movement over an item is
 * passed to the bar.
 */
#include "toolkit/paint/meters/explorer_bar_items.h"

#include "core/formats/rounding.h"

#include "platform/ui/cursor.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>

namespace {

// Without a bar the metric is 0, so margins collapse and the header gets no height.
double CharWidth(const LExplorerBar* bar)
{
    return bar ? bar->charWidthPixels : 0;
}

double CharHeight(const LExplorerBar* bar)
{
    return bar ? bar->charHeightPixels : 0;
}

LGuiColorAlpha Opaque(LGuiColor c)
{
    return LGuiColorAlpha{c.rgb, 255};
}

template <class T> void DeleteItems(LList<T>& list)
{
    // The head moves on before the delete because the link to the next item lives inside the item
    // being freed. The list ends empty.
    while (T* item = list.head) {
        list.head = item->next;
        delete item;
    }
}

// Selects the font for the drawing and puts the previous one back after.
struct FontScope
{
    FontScope(LPaintContext& c, const LGuiFont& font) : c(c), saved(c.font)
    {
        // An empty font leaves the context's current one in use; the destructor's restore is then
        // harmless.
        if (font.font)
            c.font = font;
    }
    ~FontScope() { c.font = saved; }
    LPaintContext& c;
    LGuiFont saved;
};

} // namespace

// Topic ------------------------------------------------------------------------

LExplorerBarTopic::~LExplorerBarTopic()
{
    DeleteItems(items);
    collapsedImage.Release();
    expandedImage.Release();
    font = LGuiFont();
    Detach();
}

int32_t LExplorerBarTopic::HeaderHeight() const
{
    // A character height of 14.5 gives a header of 29 pixels. The mouse handlers test against this
    // same value, so the strip that is painted is the strip that reacts.
    return RoundAddHalfTruncate(2 * CharHeight(owner));
}

void LExplorerBarTopic::OnMouseMove(int, int y)
{
    bool now = y >= 0 && y < HeaderHeight();
    // Moves that stay on the same side of the header's edge cost no redraw.
    if (now == hover)
        return;
    hover = now;
    Redraw();
}

void LExplorerBarTopic::OnMouseLeave()
{
    if (!hover)
        return;
    hover = false;
    Redraw();
}

void LExplorerBarTopic::OnLButtonDown(int, int y)
{
    if (y < 0 || y >= HeaderHeight())
        return;
    collapsed = !collapsed;
    // The group's flag is set before the layout call, so a layout that reads it finds the new
    // state.
    if (group)
        group->collapsed = collapsed;
    if (owner)
        owner->UpdateLayout();
}

void LExplorerBarTopic::OnMouseWheel(int, int, int delta)
{
    if (owner)
        owner->ScrollBy(delta);
}

void LExplorerBarTopic::PaintContent(LPaintContext& c)
{
    const int32_t W = int32_t(c.area.width), hh = HeaderHeight();
    const double cw = CharWidth(owner);
    c.FillGradient(Opaque(headerLeft), Opaque(headerRight), false, 0, 0, W, hh);
    c.StrokeRect(0.5f, 0.5f, float(W) - 0.5f, float(hh) - 0.5f,
                 LGuiSolidBrush(LGuiColorAlpha{LRGBColor::FromBytes(55, 56, 64), 255}), nullptr);
    const LGuiJPG& arrow = collapsed ? collapsedImage : expandedImage;
    if (!arrow.IsEmpty())
        arrow.Draw(c, W - RoundAddHalfTruncate(0.5 * cw) - imageWidth, (hh - imageHeight) / 2, 1.0f);
    {
        FontScope scope(c, font);
        c.textColour = Opaque(hover ? hoverTextColour : textColour);
        int32_t left = RoundAddHalfTruncate(1.44 * cw);
        // The title stops short of the arrow, and a narrow bar gives width 0 instead of a negative
        // one. With W 200, a character width of 7 and a 16-pixel image, the title starts at 10 and
        // is 200 - 3 - 4 - 16 - 10 = 167 wide, ending 3 pixels before the arrow at 180.
        int32_t w = std::max(
            W - RoundAddHalfTruncate(0.36 * cw) - RoundAddHalfTruncate(0.5 * cw) - imageWidth - left, 0);
        c.DrawText(title.c_str(), 0, 1, 1, 1, true, float(left), 0, float(w), float(hh));
    }
    if (!collapsed)
        c.FillRect(bodyBrush, 0, float(hh), float(W), float(height - hh));
}

// Links ------------------------------------------------------------------------

LExplorerBarLink::~LExplorerBarLink()
{
    font = LGuiFont();
    Detach();
}

void LExplorerBarLink::OnMouseEnter()
{
    platform::Cursor::Set(platform::Cursor::Kind::PointingHand);
    hover = true;
    Redraw();
}

void LExplorerBarLink::OnMouseLeave()
{
    // The pointing hand set on entry stays until something replaces it, so leaving must put the
    // arrow back.
    platform::Cursor::Set(platform::Cursor::Kind::Arrow);
    hover = false;
    Redraw();
}

void LExplorerBarLink::OnLButtonUp(int, int)
{
    if (owner && owner->view)
        SendCommandToView(owner->view.get(), commandId);
}

void LExplorerBarLink::OnMouseWheel(int, int, int delta)
{
    if (owner)
        owner->ScrollBy(delta);
}

void LExplorerBarLink::PaintContent(LPaintContext& c)
{
    const int32_t W = int32_t(c.area.width), H = int32_t(c.area.height);
    // The margin applies on both sides: a character width of 7 gives 13, leaving 174 of 200 pixels
    // for the text.
    const int32_t m = RoundAddHalfTruncate(1.8 * CharWidth(owner));
    FontScope scope(c, font);
    c.textColour = Opaque(hover ? hoverTextColour : textColour);
    c.DrawText(text.c_str(), 0, 0, 1, 0, true, float(m), 0, float(std::max(W - 2 * m, 0)), float(H));
}

LExplorerBarImageLink::~LExplorerBarImageLink()
{
    // The base destructor runs after this one and does the detaching.
    captionFont = LGuiFont();
    image.Release();
}

void LExplorerBarImageLink::PaintContent(LPaintContext& c)
{
    const int32_t W = int32_t(c.area.width);
    const int32_t cu = RoundAddHalfTruncate(CharWidth(owner));
    // The tile is a square of side W, with the image and the caption stacked inside. For W 100 and
    // a character width of 7 the image is 40 square at (30, 7), and the caption runs from 54 to
    // 94.
    const int32_t s = int32_t(W / 2.5);
    c.FillRect(background, 0, 0, float(c.area.width), float(c.area.height));
    c.FillRect(LGuiSolidBrush(Opaque(hover ? tileHoverColour : tileColour)), 0, 0, float(W), float(W));
    LStrokeStyle dashes;
    static const float kDash[2] = {3, 2};
    if (framePen.dashed) {
        dashes.dashStyle = kDashCustom;
        // The style refers to the array without owning it, so the array must outlive the stroke
        // call.
        dashes.customDash = kDash;
        dashes.customDashCount = 2;
    }
    c.StrokeRect(0.5f, 0.5f, float(W) - 0.5f, float(W) - 0.5f, LGuiSolidBrush(Opaque(framePen.colour)),
                 framePen.dashed ? &dashes : nullptr);
    if (!image.IsEmpty())
        image.DrawStretched(c, (W - s) / 2, cu, s, s, 1.0f);
    FontScope scope(c, captionFont);
    c.textColour = Opaque(hover ? hoverTextColour : textColour);
    c.DrawText(text.c_str(), 1, 0, 1, 0, true, float(cu), float(2 * cu + s), float(W - 2 * cu), float(s));
}
