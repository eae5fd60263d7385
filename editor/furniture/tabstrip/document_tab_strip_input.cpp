/*
 * Turns pointer events into hover and press state, scrolling, selection and commands to the owner.
 * Hit tests read the rectangles from the last Layout, and the scroll arrows win over tabs and
 * crosses beneath them. A press on a tab or cross is recorded and takes the mouse capture; the
 * release compares against that record before a close is sent. Commands carry no tab, so the
 * handlers fill closeClicked, contextTab or dropX and dropY first for the owner to read.
 */
#include "editor/furniture/tabstrip/document_tab_strip.h"

#include "core/formats/rounding.h"

#include "core/text/formatter.h"
#include "platform/ui/view.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/menus/menu.h"

#include <cmath>
#include <cstdlib>

namespace {

bool Contains(const LRectangle& r, int x, int y)
{
    return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

} // namespace

// At height 40 the arrow takes x and y from 1 to 35, and nothing once the row is at its left end.
bool DocumentTabStrip::HitLeftArrow(int x, int y) const
{
    const int h = height;
    return CanScrollLeft() && 1 <= x && x < RoundHalfAwayFromZero(0.9 * h) && 1 <= y &&
           y < h - RoundHalfAwayFromZero(0.1 * h);
}

bool DocumentTabStrip::HitRightArrow(int x, int y) const
{
    const int h = height;
    if (!CanScrollRight())
        return false;
    // Here the arrow sits just left of the tab limit: with a limit of 560 and height 40, x from
    // 525 to 559 hits. Without the button it ends at the strip's right edge.
    if (showNewTab) {
        const int e = GetTabAreaRight();
        return e - RoundHalfAwayFromZero(0.9 * h) < x && x < e;
    }
    return width - RoundHalfAwayFromZero(0.9 * h) < x && x < width && 1 <= y &&
           y < h - RoundHalfAwayFromZero(0.1 * h);
}

bool DocumentTabStrip::HitScrollArrow(int x, int y) const
{
    return HitLeftArrow(x, y) || HitRightArrow(x, y);
}

DocumentTab* DocumentTabStrip::HitTestTab(int x, int y) const
{
    if (HitScrollArrow(x, y))
        return nullptr;
    // Both ends inclusive: a shared edge belongs to the earlier tab.
    for (DocumentTab* t = tabs; t; t = t->next)
        if (Contains(t->tabRect, x, y))
            return t;
    return nullptr;
}

DocumentTab* DocumentTabStrip::HitTestCloseButton(int x, int y) const
{
    if (!showCloseButtons || HitScrollArrow(x, y))
        return nullptr;
    for (DocumentTab* t = tabs; t; t = t->next)
        if (t->hasCloseButton && Contains(t->closeRect, x, y))
            return t;
    return nullptr;
}

bool DocumentTabStrip::InsideNewTab(int x, int y) const
{
    // Right and bottom edges are outside, unlike in Contains, so an empty rectangle is never hit.
    const LRectangle& b = newTabRect;
    return b.left <= x && x < b.right && b.top <= y && y < b.bottom;
}

void DocumentTabStrip::SetToolTip(const char* text)
{
    LControl::SetToolTip(owner, int(controlId), text, nullptr, 0);
}

void DocumentTabStrip::ClearToolTip()
{
    if (!owner || controlId == 0 || !owner->view)
        return;
    if (platform::View* control = LControl::Find(owner->view.get(), int(controlId)))
        control->SetToolTip("");
}

void DocumentTabStrip::ReleaseMouseCapture()
{
    auto& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
    // A capture held by another handler is left alone.
    if (capture.GetCapture() == &mouseHandler)
        capture.ReleaseCapture();
}

void DocumentTabStrip::SendCommand(uint16_t command)
{
    if (owner)
        owner->OnCommand(command, 0);
}

void DocumentTabStrip::OnMouseMove(int x, int y)
{
    // A change of hover ends the handler, so the parts below react only at the next move.
    if (CanScrollLeft()) {
        const bool in = HitLeftArrow(x, y);
        if (in != leftArrowHovered) {
            leftArrowHovered = in;
            Redraw();
            return;
        }
        if (!in)
            leftArrowPressed = false; // the repeat snaps at its next firing
    }
    if (CanScrollRight()) {
        const bool in = HitRightArrow(x, y);
        if (in != rightArrowHovered) {
            rightArrowHovered = in;
            Redraw();
            return;
        }
        if (!in)
            rightArrowPressed = false;
    }
    if (showNewTab) {
        const bool in = InsideNewTab(x, y);
        if (in != newTabHovered) {
            // newTabHovered still holds the old state, so true here means the pointer is leaving.
            if (newTabHovered)
                ClearToolTip();
            else
                SetToolTip(newTabToolTip);
            newTabHovered = in;
            newTabPressed = false;
            InvalidateRectangle(newTabRect);
            return;
        }
    }
    DocumentTab* c = HitTestCloseButton(x, y);
    // While a cross is held no cross gains hover, and an existing hover is cleared in the else
    // branch.
    if (c && !closePressed) {
        if (c != closeHovered) {
            closeHovered = c;
            char shortcut[kMenuTitleSize] = {};
            if (closeShortcut.code)
                FormatShortcutText(closeShortcut, shortcut);
            // Only the selected tab's tip names the shortcut, in brackets after closeToolTip. The
            // text is rebuilt when the hovered cross changes, not on each move.
            if (shortcut[0] && c == selected) {
                char tip[260];
                FormatToBuffer(tip, sizeof tip, "%s (%s)", closeToolTip, shortcut);
                SetToolTip(tip);
            } else {
                SetToolTip(closeToolTip);
            }
            Redraw();
        }
    } else if (closeHovered) {
        closeHovered = nullptr;
        Redraw();
    }
    if (showNewTab && x >= GetTabAreaRight())
        return;
    if (!c && !closePressed) {
        DocumentTab* t = HitTestTab(x, y);
        if (t != hovered) {
            hovered = t;
            if (t && t->toolTip[0])
                SetToolTip(t->toolTip);
            else
                ClearToolTip();
            Redraw();
        }
    } else if (hovered) {
        hovered = nullptr;
        Redraw();
    }
    // A drag starts strictly beyond the threshold.
    const int threshold = window ? RoundHalfAwayFromZero(1.25 * window->charWidthPixels) : 0;
    // With characters 8 pixels wide the threshold is 10: a move of 10 does nothing, 11 starts the
    // drag. dragStarted keeps the command from being sent again during the same drag.
    if (tabPressPending && !dragStarted &&
        (std::abs(pressX - x) > threshold || std::abs(pressY - y) > threshold)) {
        dragStarted = true;
        SendCommand(cmdDragStart);
    }
}

// Leaves pressed, closePressed and a pending drag as they are for the button release to settle.
void DocumentTabStrip::OnMouseLeave()
{
    if (leftArrowHovered) {
        leftArrowHovered = false;
        Redraw();
    }
    if (rightArrowHovered) {
        rightArrowHovered = false;
        Redraw();
    }
    // Without the repeat flags an auto-repeat stops at its next firing, unsnapped.
    leftArrowPressed = rightArrowPressed = false;
    leftRepeating = rightRepeating = false;
    if (showNewTab && (newTabHovered || newTabPressed)) {
        newTabHovered = newTabPressed = false;
        InvalidateRectangle(newTabRect);
    }
    if (hovered) {
        hovered = nullptr;
        Redraw();
    }
    if (closeHovered) {
        closeHovered = nullptr;
        Redraw();
    }
    ClearToolTip();
}

void DocumentTabStrip::OnLButtonDown(int x, int y)
{
    // OnTimer tests the left flag first, so a leftover one would send the right arrow's repeat to
    // the left.
    leftRepeating = rightRepeating = false;
    if (HitLeftArrow(x, y)) {
        leftArrowPressed = true;
        RepeatScrollLeft();
        return;
    }
    if (HitRightArrow(x, y)) {
        rightArrowPressed = true;
        RepeatScrollRight();
        return;
    }
    if (showNewTab) {
        const bool in = InsideNewTab(x, y);
        if (in != newTabPressed) {
            newTabPressed = in;
            InvalidateRectangle(newTabRect);
            return;
        }
    }
    // Tested before the tab because closeRect lies inside tabRect; a press on the cross therefore
    // does not select the tab.
    if (DocumentTab* c = HitTestCloseButton(x, y)) {
        closePressed = c;
        SetCapture();
        Redraw();
        return;
    }
    if (showNewTab && x >= GetTabAreaRight())
        return;
    DocumentTab* t = HitTestTab(x, y);
    if (t && t == selected) {
        MakeTabVisible(t);
    } else if (t) {
        // Sent while the old tab is still selected; cmdAfterSelect follows once selected points to
        // the new one. A command of 0 is not sent.
        if (cmdBeforeSelect)
            SendCommand(cmdBeforeSelect);
        SelectTab(t);
        if (cmdAfterSelect)
            SendCommand(cmdAfterSelect);
        t = HitTestTab(x, y); // the layout may have scrolled
    }
    if (t != pressed) {
        pressed = t;
        if (t)
            SetCapture();
        Redraw();
    }
    tabPressPending = true;
    pressX = x;
    pressY = y;
}

void DocumentTabStrip::OnLButtonUp(int x, int y)
{
    ReleaseMouseCapture();
    // Clears just the pressed flag; the repeat flag stays, so the next timer firing calls
    // RepeatScrollLeft once more and it snaps.
    if (HitLeftArrow(x, y)) {
        leftArrowPressed = false;
        return;
    }
    if (HitRightArrow(x, y)) {
        rightArrowPressed = false;
        return;
    }
    // Moving off the cross before release cancels the close. closeClicked keeps its tab after the
    // command, until another close or RemoveTab changes it.
    if (showCloseButtons && closePressed && HitTestCloseButton(x, y) == closePressed) {
        closeClicked = closePressed;
        if (cmdClose)
            SendCommand(cmdClose);
    }
    if (showNewTab) {
        newTabPressed = false;
        if (InsideNewTab(x, y)) {
            SendCommand(IsModifierKeyDown(kLKeyCommand) ? cmdNewTabAlt : cmdNewTab);
            return;
        }
    }
    // Tested afresh, since RemoveTab called during the close command sets these pointers to null.
    if (closePressed) {
        closePressed = nullptr;
        Redraw();
    }
    if (pressed) {
        pressed = nullptr;
        Redraw();
    }
    tabPressPending = false;
    if (dragStarted) {
        // The point is stored before the command so that the owner can read it there; dragStarted
        // is still true while the command runs.
        dropX = x;
        dropY = y;
        SendCommand(cmdDrop);
        dragStarted = false;
    }
}

void DocumentTabStrip::OnLButtonDblClk(int x, int y)
{
    if (HitLeftArrow(x, y))
        ScrollLeftStep();
    else if (HitRightArrow(x, y))
        ScrollRightStep();
}

void DocumentTabStrip::OnRButtonDown(int, int) {}

void DocumentTabStrip::OnRButtonUp(int x, int y)
{
    if (!cmdContext)
        return;
    if (DocumentTab* t = HitTestTab(x, y)) {
        contextTab = t;
        SendCommand(cmdContext);
    }
}

void DocumentTabStrip::OnAuxButtonDown(int x, int y)
{
    if (!closeOnAuxPress)
        return;
    // The whole tab acts as the cross, even where hasCloseButton is false. closePressed is shared
    // with the left button, so OnMouseMove holds back hover in the same way.
    DocumentTab* t = HitTestTab(x, y);
    if (t && t != closePressed) {
        closePressed = t;
        hovered = nullptr;
        SetCapture();
        Redraw();
    }
}

void DocumentTabStrip::OnAuxButtonUp(int x, int y)
{
    // A release over another tab, an arrow or empty space closes nothing; the press is still
    // cleared below.
    if (closeOnAuxPress && closePressed && HitTestTab(x, y) == closePressed) {
        closeClicked = closePressed;
        if (cmdClose)
            SendCommand(cmdClose);
    }
    if (closePressed) {
        closePressed = nullptr;
        Redraw();
    }
    if (pressed) {
        pressed = nullptr;
        Redraw();
    }
    ReleaseMouseCapture();
}

void DocumentTabStrip::OnKillFocus()
{
    if (pressed) {
        pressed = nullptr;
        Redraw();
    }
}
