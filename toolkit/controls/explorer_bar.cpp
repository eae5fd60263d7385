/*
 * Lays out a vertical panel of collapsible groups below a close button, and passes its commands on
 * to the owner window. Groups and their items are singly linked lists owned by the bar; they hold
 * control ids, through which the layout finds, shows and moves the actual controls. UpdateLayout()
 * drives the work: OnLayout() places everything in pixels and records the content size, which is
 * then converted to points for the view or its scroll document. Closing hides the panel in the
 * owner's view and sends a message.
 */
#include "toolkit/controls/explorer_bar.h"

#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cmath>

namespace {

// Scales a character unit to whole pixels, rounding halves up for the non-negative values used
// here: 7 * 1.5 = 10.5 gives 11.
int Units(double unit, double factor)
{
    return int(unit * factor + 0.5);
}

// Moves the head on before each delete, so no freed item is read, and leaves the list empty, so a
// second call does nothing.
template <class T> void DeleteList(LList<T>& list)
{
    while (T* item = list.head) {
        list.head = item->next;
        delete item;
    }
}

// Walks the links themselves rather than the items, so an empty list needs no special case. The
// new item's next must be null, as it becomes the end of the list.
template <class T> void Append(LList<T>& list, T* item)
{
    T** p = &list.head;
    while (*p)
        p = &(*p)->next;
    *p = item;
}

} // namespace

LExplorerBarGroup::~LExplorerBarGroup()
{
    DeleteList(items);
}

// The group owns the item and deletes it with itself; the returned pointer is for further setup
// only.
LExplorerBarItem* LExplorerBarGroup::AddItem(int32_t id, bool visible)
{
    auto* item = new LExplorerBarItem;
    item->id = id;
    item->visible = visible;
    Append(items, item);
    return item;
}

// Close button --------------------------------------------------------------------

LExplorerBarButton::~LExplorerBarButton()
{
    normalPicture.Release();
    hoverPicture.Release();
    Detach();
}

void LExplorerBarButton::OnMouseEnter()
{
    hover = true;
    Redraw();
}

void LExplorerBarButton::OnMouseLeave()
{
    hover = false;
    Redraw();
}

// Hides the panel before the message goes out, so the receiver finds it already hidden. Without a
// bar the click does nothing.
void LExplorerBarButton::OnLButtonDown(int, int)
{
    if (!bar)
        return;
    if (bar->owner && bar->owner->view)
        LControl::ShowView(LControl::Find(bar->owner->view.get(), bar->panelId), false);
    if (bar->view)
        SendInterWinMessage(GetOwnerView(bar->view.get()), kExplorerBarClosedMessage, 0, 0);
}

// The wheel over the button scrolls the bar's content.
void LExplorerBarButton::OnMouseWheel(int, int, int delta)
{
    if (bar)
        bar->ScrollBy(delta);
}

void LExplorerBarButton::Paint(LPaintContext& context)
{
    context.FillRect(background, float(context.area.x), float(context.area.y), float(context.area.width),
                     float(context.area.height));
    (hover ? hoverPicture : normalPicture).Draw(context, 0, 0, 1.0f);
}

// Panel ---------------------------------------------------------------------------------

LExplorerBar::LExplorerBar() = default;

// Button and mouse are detached here, while the bar's members still exist; those are destroyed
// only after this body.
LExplorerBar::~LExplorerBar()
{
    closeButton.normalPicture.Release();
    closeButton.hoverPicture.Release();
    closeButton.Detach();
    DeleteList(groups);
    mouse.Detach();
}

// The host view for the button is added first, because the button then attaches by that same id.
void LExplorerBar::Create()
{
    mouse.Attach(this);
    AddPaintControlHost(this, kExplorerBarCloseButtonId);
    closeButton.Attach(this, kExplorerBarCloseButtonId);
}

// The ready notice stops here, command 0 gets the base handling, and the rest go to the owner's
// view by number alone, without the extra detail.
void LExplorerBar::OnCommand(int command, int extraDetail)
{
    if (command == kCmdWindowReady)
        return;
    if (command == 0) {
        LWindow::OnCommand(command, extraDetail);
        return;
    }
    if (owner && owner->view)
        SendCommandToView(owner->view.get(), command);
}

LExplorerBarGroup* LExplorerBar::AddGroup(int32_t headerId, LWindow* headerWindow)
{
    auto* group = new LExplorerBarGroup;
    group->headerId = headerId;
    group->headerWindow = headerWindow;
    Append(groups, group);
    return group;
}

// Works from top to bottom in pixels. With character units 8 by 16 and width 300, the margin m is
// 16, the button b 12, the gap g 9 and the inner width 268, so the first group starts at y = 15 +
// 12 + 9 = 36.
void LExplorerBar::OnLayout(int y0, int width)
{
    const double ux = charWidthPixels, uy = charHeightPixels;
    const int m = Units(ux, 2), b = Units(ux, 1.5), g = Units(uy, 0.59), inner = width - 2 * m;
    platform::View* v = view.get();
    auto show = [v](int32_t id, bool on) {
        if (v)
            LControl::ShowView(LControl::Find(v, id), on);
    };

    if (closeButton.view)
        PlaceSubview(closeButton.view.get(), width - m - b, Units(uy, 0.94) + y0, b, b);
    int y = y0 + Units(uy, 0.94) + b + g;

    for (LExplorerBarGroup* group = groups.head; group; group = group->next) {
        // A hidden group takes no space, but its controls must be hidden one by one, since they
        // are not children of the group object.
        if (!group->visible) {
            show(group->headerId, false);
            for (LExplorerBarItem* item = group->items.head; item; item = item->next)
                show(item->id, false);
            continue;
        }
        show(group->headerId, true);
        // The header's height follows its own window's character height when it has one, otherwise
        // the bar's.
        const double headerUnit = group->headerWindow ? group->headerWindow->charHeightPixels : uy;
        const int hh = Units(headerUnit, 2);
        if (group->collapsed) {
            for (LExplorerBarItem* item = group->items.head; item; item = item->next)
                show(item->id, false);
            MoveControl(this, group->headerId, m, y, inner, hh);
            y += g + hh;
            continue;
        }
        int groupHeight = g + hh;
        if (group->items.head) {
            const int rowTop = y + g + hh;
            int rowY = rowTop, visibleCount = 0;
            if (group->grid) {
                const int step = Units(ux, 1);
                // Three square cells share the inner width, less an inset b on both sides and two
                // steps between them: (268 - 2 * (12 + 8)) / 3 = 76, at x = 28, 112 and 196.
                const int s = (inner - 2 * (b + step)) / 3;
                int column = 0;
                for (LExplorerBarItem* item = group->items.head; item; item = item->next) {
                    if (!item->visible) {
                        show(item->id, false);
                        continue;
                    }
                    show(item->id, true);
                    MoveControl(this, item->id, m + b + column * (s + step), rowY, s, s);
                    ++visibleCount;
                    if (++column == 3) {
                        column = 0;
                        rowY += s + g;
                    }
                }
                // Counts started rows, because rowY has moved on only after full ones. Five items
                // make two rows: (76 + 9) * 2 + 32 + 9 = 211.
                if (visibleCount > 0)
                    groupHeight = int((s + g) * std::ceil(visibleCount / 3.0) + hh + g);
            } else {
                const int rowHeight = Units(uy, 1.23);
                for (LExplorerBarItem* item = group->items.head; item; item = item->next) {
                    if (!item->visible) {
                        show(item->id, false);
                        continue;
                    }
                    show(item->id, true);
                    MoveControl(this, item->id, m, rowY, inner, rowHeight);
                    rowY += g / 2 + rowHeight;
                    ++visibleCount;
                }
            }
            // For list rows, and for a grid showing nothing, rowY is already the bottom. Two rows
            // of 20 with half gaps of 4 end at 77 + 48 = 125, a height of 89 from y = 36.
            if (!group->grid || visibleCount == 0)
                groupHeight = rowY - y;
        }
        // The header spans the whole group as its frame.
        MoveControl(this, group->headerId, m, y, inner, groupHeight);
        y += g + groupHeight;
    }
    contentWidth = width;
    contentHeight = y + g;
}

// The delta is in pixels and the scroll view works in points. At factor 2, a top of 50 points and
// a delta of 30 give (100 - 30) / 2 = 35, so a positive delta moves towards the top.
void LExplorerBar::ScrollBy(int delta)
{
    if (!scroll.owner || !scroll.scrollView || !scroll.documentView)
        return;
    const double factor = GetBackingScaleFactor(view.get());
    platform::Rect visible = scroll.documentView->VisibleRect();
    const int current = int(visible.y * factor);
    scroll.scrollView->ScrollPoint({visible.x, (current - delta) / factor});
}

// While layout is suspended the request is only noted as pending, so many changes cost no layout
// runs.
void LExplorerBar::UpdateLayout()
{
    if (layoutSuspended) {
        layoutPending = true;
        return;
    }
    ++layoutRuns;
    if (!view)
        return;
    const double s = GetBackingScaleFactor(view.get());
    OnLayout(0, int(view->Bounds().width * s));
    // Valid only after OnLayout(), which sets both. An empty result leaves the frames as they are.
    const int w = contentWidth, h = contentHeight;
    if (w == 0 || h == 0)
        return;
    // With neither side fixed, the view itself takes the content size; otherwise the scroll
    // document does and the view keeps its frame.
    if (!fixedWidth && !fixedHeight) {
        platform::Rect frame = view->Frame();
        view->SetFrame({frame.x, frame.y, w / s, h / s});
        view->SetNeedsDisplay();
    } else if (scroll.scrollView) {
        scroll.contentWidth = w;
        scroll.contentHeight = h;
        if (scroll.documentView) {
            platform::Rect doc = scroll.documentView->Frame();
            double clipWidth = scroll.scrollView->ContentSize().width;
            // At least as wide as the visible area, so a narrow content leaves no uncovered strip
            // beside it.
            scroll.documentView->SetFrame({doc.x, doc.y, std::max(w / s, clipWidth), h / s});
            scroll.documentView->SetNeedsDisplay();
        }
        scroll.scrollView->SetNeedsDisplay();
        scroll.Redraw();
    }
}

void LExplorerBar::Painter::Paint(LPaintContext& context)
{
    // Both ends are made opaque, whatever alpha the bar's colours carry.
    LGuiColorAlpha left{bar->gradientLeft.rgb, 255}, right{bar->gradientRight.rgb, 255};
    context.FillGradient(left, right, false, 0, 0, width, height);
}
