/*
 * Lays the tabs out from left to right, scrolls the row and keeps the linked list of tabs. Layout
 * turns titles, badges and scrollOffset into rectangles and widths; scroll limits, visibility
 * tests and snapping read those, so a change to the list, a title or the offset needs a Layout
 * first. scrollOffset is 0 at the left end and goes negative as the row moves left. A held arrow
 * steps through repeatTimer; after release the next firing picks a tab, and animTimer moves the
 * offset towards it.
 */
#include "editor/furniture/tabstrip/document_tab_strip.h"

#include "core/formats/rounding.h"

#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "image/processing/image_buffer.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int AtLeastOne(double x)
{
    return RoundHalfAwayFromZero(std::max(x, 1.0));
}

void CopyTabText(char (&field)[260], const char* text)
{
    if (!text) {
        field[0] = 0;
        return;
    }
    size_t n = std::strlen(text);
    // With 300 bytes and a three-byte character at 258 to 260, n starts at 259, text[259] is a
    // continuation byte, and n drops to 258.
    if (n > sizeof field - 1) {
        n = sizeof field - 1;
        // Back off to the lead byte of a character the cut would split.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(field, text, n);
    field[n] = 0;
}

DocumentTabStrip::DocumentTabStrip() = default;

DocumentTabStrip::~DocumentTabStrip()
{
    // Both timers call back into this object, so they stop before the tabs go.
    repeatTimer.Stop();
    animTimer.Stop();
    while (DocumentTab* tab = tabs) {
        tabs = tab->next;
        delete tab;
    }
}

void DocumentTabStrip::Attach(LWindow* ownerWindow, int32_t id)
{
    LPaintControl::Attach(ownerWindow, id);
    owner = ownerWindow;
    controlId = uint32_t(id);
}

int DocumentTabStrip::UnitWidth() const
{
    return window ? RoundHalfAwayFromZero(window->charWidthPixels) : 0;
}

float DocumentTabStrip::UnitHeight() const
{
    return window ? window->charHeightPixels : 0.0f;
}

int DocumentTabStrip::TotalWidth() const
{
    int total = 0;
    for (const DocumentTab* t = tabs; t; t = t->next)
        total += t->width;
    return total;
}

// Right limit of the space for tabs; the left limit is height / 2. With the new-tab button shown
// it depends on newTabRect, as the latest Layout left it.
int DocumentTabStrip::GetTabAreaRight() const
{
    if (showNewTab)
        return width - (newTabRect.right - newTabRect.left) - 2 * UnitWidth();
    return width - height / 2;
}

int DocumentTabStrip::MeasureText(const char* text, int pixelSize) const
{
    if (!owner || !text || !*text)
        return 0;
    // A fresh measuring context every time: there is no width cache.
    LImageBuffer buffer;
    // The 2 by 2 image just provides a paint context; if it cannot be created, the text counts as
    // zero wide.
    LImageFormat format;
    format.pixelFormat = kPixelFormatBGRA32;
    format.width = 2;
    format.height = 2;
    if (!buffer.Create(format))
        return 0;
    LImageBufferPaintContext measuring(&buffer);
    // The font size is a ratio to 1.23 character heights, times the backing scale: at a height of
    // 20, base is 25, and a 26-pixel title gives 1.04 at scale 1.
    const int base = RoundHalfAwayFromZero(1.23 * owner->charHeightPixels);
    const double scale = GetBackingScaleFactor(owner->view.get());
    LGuiFont font;
    LGuiFont::CreateVariant(&font, nullptr, "Arial", 0, 0, 0, 0,
                            float(double(pixelSize) / (base ? base : 1) * scale));
    measuring.paint.font = font;
    float w = 0, h = 0;
    const float box[4] = {0, 0, 0, 0};
    measuring.paint.MeasureText(&w, &h, text, box, measuring.paint.defaultFormat);
    return int(std::ceil(w));
}

int DocumentTabStrip::MeasureTitle(const char* title) const
{
    const double scale = textScale != 0 ? textScale : 1.3;
    return MeasureText(title, window ? RoundHalfAwayFromZero(scale * UnitHeight()) : 0);
}

// Without a positive width and height the old rectangles stay in place. badgeRect and closeRect
// are written just for tabs that have them, so check the badge text or the close flags before
// using either.
void DocumentTabStrip::Layout()
{
    if (width < 1 || height < 1)
        return;
    const int h = height;
    const int U = UnitWidth();
    const float F = UnitHeight();
    // For h = 40 these are A = 31, B = 4, C = 6 and D = 2: the selected tab spans 2 to 33, the
    // others 6 to 37.
    const int A = AtLeastOne(0.78 * h), B = AtLeastOne(0.1 * h), C = AtLeastOne(0.15 * h),
              D = AtLeastOne(0.05 * h);
    int x = std::min(h / 2, scrollOffset + h / 2);
    int total = 0;
    for (DocumentTab* t = tabs; t; t = t->next) {
        const bool isSelected = t == selected;
        const int top = isSelected ? D : C;
        const int textTop = isSelected ? D + B + (C - D) / 2 : C + B;
        const int bottom = top + A;
        const int textBottom = bottom - B;
        int closeAllowance = 0;
        if (showCloseButtons) {
            const int e = A - 2 * B;
            closeAllowance = AtLeastOne(0.2 * e) + AtLeastOne(0.7 * e);
        }
        const int badge = t->badge[0] ? MeasureText(t->badge, RoundHalfAwayFromZero(0.8 * F)) + B : 0;
        const int tw = MeasureTitle(t->title);
        const bool hasClose = showCloseButtons && t->hasCloseButton;
        int tabWidth, textWidth;
        // Fixed tabs give up text space for a cross even when this tab has none; otherwise a cross
        // widens the tab. With U = 8, a 60-pixel title, no badge and an allowance of 21, the width
        // is 8 + 60 + 8 + 21 = 97.
        if (fixedWidth) {
            tabWidth = fixedTabWidth;
            textWidth = fixedTabWidth - 2 * U - closeAllowance - badge;
        } else {
            tabWidth = U + tw + U + badge + (hasClose ? closeAllowance : 0);
            textWidth = tw + U;
        }
        t->textRect = {x + U, textTop, x + U + textWidth, textBottom};
        if (t->badge[0])
            t->badgeRect = {t->textRect.right + B, textTop, t->textRect.right + badge,
                            textTop + RoundHalfAwayFromZero(0.8 * F)};
        if (hasClose)
            t->closeRect = {x + tabWidth - closeAllowance - U, textTop, x + tabWidth - U, textBottom};
        t->tabRect = {x, top, x + tabWidth, bottom};
        t->width = tabWidth;
        x += tabWidth;
        total += tabWidth;
    }
    if (showNewTab) {
        const int side = showCloseButtons ? RoundHalfAwayFromZero(0.7 * h) : 0;
        // The fit test still sees the previous layout's button width.
        const int left = total <= GetTabAreaRight() - h / 2 ? h / 2 + total + U : width - U - side;
        const int top = (h - RoundHalfAwayFromZero(0.1 * h) - side) / 2;
        newTabRect = {left, top, left + side, top + side};
    }
    if (window)
        Redraw();
    selectedVisible =
        selected && selected->tabRect.right >= h / 2 && selected->tabRect.left <= GetTabAreaRight();
}

// Lowest offset allowed: with a right limit of 400, height 40 and 500 pixels of tabs it is 400 -
// 20 - 500 = -120; 0 when the tabs fit.
int DocumentTabStrip::MinScroll() const
{
    const int m = GetTabAreaRight() - height / 2 - TotalWidth();
    return m < 0 ? m : 0;
}

// Relies on the widths from the last Layout. When tabs get narrower or fewer the minimum rises,
// and the row is pulled back to the right to meet it.
void DocumentTabStrip::ClampScroll()
{
    const int minScroll = MinScroll();
    if (scrollOffset < minScroll) {
        scrollOffset = minScroll;
        Layout();
    }
    if (scrollOffset >= 1) {
        scrollOffset = 0;
        Layout();
    }
}

bool DocumentTabStrip::CanScrollLeft() const
{
    return TotalWidth() > GetTabAreaRight() - height / 2 && scrollOffset < 0;
}

bool DocumentTabStrip::CanScrollRight() const
{
    const int total = TotalWidth();
    return total > GetTabAreaRight() - height / 2 && scrollOffset > GetTabAreaRight() - height / 2 - total;
}

bool DocumentTabStrip::IsTabPartlyHidden(const DocumentTab* tab) const
{
    if (!tab || tab->tabRect.right < height / 2 || tab->tabRect.left > GetTabAreaRight())
        return false;
    return tab->tabRect.left < height / 2 || tab->tabRect.right > GetTabAreaRight();
}

void DocumentTabStrip::MakeTabVisible(DocumentTab* tab)
{
    if (!tab)
        return;
    // With a limit of 400 and a right edge at 450 the offset drops by 50. Layout then refreshes
    // tabRect before the left edge is tested.
    if (GetTabAreaRight() < tab->tabRect.right) {
        scrollOffset += GetTabAreaRight() - tab->tabRect.right;
        Layout();
    }
    // The left edge wins when the tab is wider than the area.
    if (height / 2 > tab->tabRect.left) {
        scrollOffset += height / 2 - tab->tabRect.left;
        Layout();
    }
}

void DocumentTabStrip::SelectTab(DocumentTab* tab)
{
    if (tab == selected)
        return;
    selected = tab;
    Layout();
    MakeTabVisible(tab);
}

DocumentTab* DocumentTabStrip::FindTab(uint64_t key) const
{
    for (DocumentTab* t = tabs; t; t = t->next)
        if (t->key == key)
            return t;
    return nullptr;
}

void DocumentTabStrip::SelectTabById(uint64_t key)
{
    if (DocumentTab* t = FindTab(key))
        SelectTab(t);
}

void DocumentTabStrip::SetTabTitle(uint64_t key, const char* text)
{
    DocumentTab* t = FindTab(key);
    if (!t)
        return;
    // Compared after cutting, so a long text that differs only past the cut counts as unchanged
    // and causes no new layout.
    char cut[260];
    CopyTabText(cut, text);
    if (std::strcmp(cut, t->title) == 0)
        return;
    std::memcpy(t->title, cut, sizeof cut);
    Layout();
    ClampScroll();
    if (window)
        Redraw();
}

void DocumentTabStrip::SetTabToolTip(uint64_t key, const char* text)
{
    DocumentTab* t = FindTab(key);
    if (!t)
        return;
    char cut[260];
    CopyTabText(cut, text);
    if (std::strcmp(cut, t->toolTip) == 0)
        return;
    std::memcpy(t->toolTip, cut, sizeof cut);
    if (window)
        Redraw();
}

void DocumentTabStrip::AppendTab(DocumentTab* tab)
{
    if (!tab)
        return;
    tab->next = nullptr;
    DocumentTab** end = &tabs;
    while (*end)
        end = &(*end)->next;
    *end = tab;
    Layout();
}

void DocumentTabStrip::RemoveTab(uint64_t key)
{
    DocumentTab* t = FindTab(key);
    if (!t)
        return;
    // Cleared before the delete because input handlers read these pointers again after sending a
    // command, and the owner may remove the tab during it. No other tab is selected in its place.
    for (DocumentTab** p : {&selected, &hovered, &closeHovered}) {
        if (*p == t) {
            *p = nullptr;
            Redraw();
        }
    }
    for (DocumentTab** p : {&pressed, &closePressed, &closeClicked, &contextTab})
        if (*p == t)
            *p = nullptr;
    for (DocumentTab** link = &tabs; *link; link = &(*link)->next) {
        if (*link == t) {
            *link = t->next;
            break;
        }
    }
    delete t;
    Layout();
    ClampScroll();
}

void DocumentTabStrip::ScrollLeftStep()
{
    const int next = std::min(scrollOffset + kScrollStep, 0);
    if (next == scrollOffset)
        return;
    scrollOffset = next;
    Layout();
    // OnMouseMove updates this flag only while the row can scroll left, so it has to be reset here
    // on reaching the end.
    if (!CanScrollLeft() && leftArrowHovered) {
        leftArrowHovered = false;
        Redraw();
    }
}

void DocumentTabStrip::ScrollRightStep()
{
    const int next = std::max(scrollOffset - kScrollStep, MinScroll());
    if (next == scrollOffset)
        return;
    scrollOffset = next;
    Layout();
    if (!CanScrollRight() && rightArrowHovered) {
        rightArrowHovered = false;
        Redraw();
    }
}

namespace {

int SnapMargin(const DocumentTabStrip& s)
{
    return s.fixedWidth ? s.fixedTabWidth / 2 : 64;
}

// True when the tab reaches at least margin past the left limit and starts at least margin before
// the right one; at height 40 and margin 64 its right edge must be 84 or more.
bool PassesMargin(const DocumentTabStrip& s, const DocumentTab* t, int margin)
{
    return t->tabRect.right - margin >= s.height / 2 && t->tabRect.left + margin <= s.GetTabAreaRight();
}

} // namespace

// Runs on the press and again at timer 1 firings while leftRepeating is set. leftArrowPressed
// decides the role: step and re-arm the timer, or, after release, snap without re-arming.
void DocumentTabStrip::RepeatScrollLeft()
{
    if (leftArrowPressed) {
        leftRepeating = true;
        ScrollLeftStep();
        // A running animation would overwrite the step with its own offset.
        animTimer.Stop();
        repeatTimer.Start(kStepSeconds);
        return;
    }
    // Released: snap to a tab boundary instead of stepping.
    const int margin = SnapMargin(*this);
    DocumentTab* candidate = nullptr;
    if (CanScrollLeft()) {
        for (DocumentTab* t = tabs; t && !candidate; t = t->next)
            if (PassesMargin(*this, t, margin))
                candidate = t;
    } else {
        candidate = tabs;
    }
    if (!candidate)
        return;
    // The target is the tab before the first one that passes; the first tab has none before it and
    // is its own target.
    DocumentTab* target = candidate;
    for (DocumentTab* t = tabs; t; t = t->next)
        if (t->next == candidate)
            target = t;
    AnimateToTab(target);
}

void DocumentTabStrip::RepeatScrollRight()
{
    if (rightArrowPressed) {
        rightRepeating = true;
        ScrollRightStep();
        animTimer.Stop();
        repeatTimer.Start(kStepSeconds);
        return;
    }
    const int margin = SnapMargin(*this);
    DocumentTab* candidate = nullptr;
    if (CanScrollRight()) {
        // Finds the last tab of the first passing run. The tab after it, which starts less than
        // margin before the right limit or beyond it, becomes the target.
        DocumentTab* passing = nullptr;
        bool stopped = false;
        for (DocumentTab* t = tabs; t; t = t->next) {
            if (PassesMargin(*this, t, margin)) {
                passing = t;
            } else if (passing) {
                stopped = true;
                break;
            }
        }
        // Reaching the end of the list gives no candidate.
        candidate = stopped ? passing : nullptr;
    } else {
        for (DocumentTab* t = tabs; t; t = t->next)
            candidate = t;
    }
    if (!candidate)
        return;
    AnimateToTab(candidate->next ? candidate->next : candidate);
}

// Keeps offsets and no pointer to the tab, so the tab may be removed while the animation runs.
void DocumentTabStrip::AnimateToTab(DocumentTab* tab)
{
    if (!tab)
        return;
    animSteps = kAnimationSteps;
    animStep = 1;
    animStart = scrollOffset;
    // A tab ending in the right half goes to the right limit, others to the left one. With width
    // 600, limit 560, right edge 640 and offset -100, the target is -100 - 640 + 560 = -180.
    if (tab->tabRect.right > width / 2)
        animTarget = scrollOffset - tab->tabRect.right + GetTabAreaRight();
    else
        animTarget = scrollOffset - tab->tabRect.left + height / 2;
    animTimer.Start(kStepSeconds);
}

void DocumentTabStrip::OnTimer(int timerId)
{
    if (timerId == 2) {
        // Ease-out cubic; the last step lands exactly on the target.
        const float t = float(animStep) / float(animSteps) - 1.0f;
        // Going from 0 to -200, step 25 of 50 has t = -0.5 and e = 0.875, which gives -175.
        const float e = t * t * t + 1.0f;
        scrollOffset = int32_t(float(animStart) * (1.0f - e) + float(animTarget) * e);
        const int64_t step = animStep++;
        if (step < animSteps)
            animTimer.Start(kStepSeconds);
        Layout();
    } else if (timerId == 1) {
        // The repeat flags outlast the button release so that this firing can do the snap.
        if (leftRepeating)
            RepeatScrollLeft();
        else if (rightRepeating)
            RepeatScrollRight();
    }
}

void DocumentTabStrip::OnSize()
{
    // Read before the layouts below overwrite it. A selected tab that was at least partly in view
    // is brought back; one scrolled entirely away stays there unless an edge now cuts through it.
    const bool wasVisible = selectedVisible;
    ClampScroll();
    Layout();
    if (!selected)
        return;
    if (wasVisible || IsTabPartlyHidden(selected))
        MakeTabVisible(selected);
}
