/*
 * Puts child cells on one shared rectangle and, for pages, shows one of them at a time. The
 * overlay is as large as its largest visible child, first in Measure and again in FitToWidth,
 * while searches by id also reach invisible children. Selecting a page changes just what is shown;
 * the other pages are still measured and laid out, so a switch needs no new layout.
 */
#include "toolkit/window/layout/layout_page_stack.h"

#include <algorithm>

// Null children stay null in the copy, so page indexes keep their meaning.
LGUILayoutOverlay::LGUILayoutOverlay(const LGUILayoutOverlay& other) : LGUILayoutCell(other)
{
    for (const LGUILayoutCell* c : other.children)
        children.push_back(c ? c->Clone() : nullptr);
}

LGUILayoutOverlay::~LGUILayoutOverlay()
{
    for (LGUILayoutCell* c : children)
        delete c;
}

LGUILayoutCell* LGUILayoutOverlay::AddChild(LGUILayoutCell* cell)
{
    if (!cell)
        cell = new LGUILayoutCell();
    // A root cell would search for its own threshold in Layout; a child follows the overlay's.
    cell->isRoot = false;
    children.push_back(cell);
    return cell;
}

void LGUILayoutOverlay::Measure(double threshold)
{
    int32_t w = 0, h = 0;
    for (LGUILayoutCell* c : children) {
        if (!c || !c->visible)
            continue;
        c->Measure(threshold);
        w = std::max(w, c->minWidth);
        h = std::max(h, c->minHeight);
    }
    minWidth = w;
    minHeight = h;
}

void LGUILayoutOverlay::FitToWidth(int32_t width)
{
    int32_t h = 0;
    for (LGUILayoutCell* c : children) {
        if (!c || !c->visible)
            continue;
        c->FitToWidth(width);
        h = std::max(h, c->minHeight);
    }
    // Replaces the measured height, which can change once the real width is known.
    minHeight = h;
}

void LGUILayoutOverlay::Layout(LWindow* owner, int32_t x, int32_t y, int32_t width, int32_t height)
{
    for (LGUILayoutCell* c : children)
        if (c && c->visible)
            c->Layout(owner, x, y, width, height);
}

void LGUILayoutOverlay::Show(LWindow* owner, bool show)
{
    for (LGUILayoutCell* c : children)
        if (c && c->visible)
            c->Show(owner, show);
}

bool LGUILayoutOverlay::IsShown(LWindow* owner)
{
    for (LGUILayoutCell* c : children)
        if (c && c->visible && c->IsShown(owner))
            return true;
    return false;
}

LGUILayoutCell* LGUILayoutOverlay::FindCell(int32_t id)
{
    for (LGUILayoutCell* c : children)
        if (LGUILayoutCell* found = c ? c->FindCell(id) : nullptr)
            return found;
    return nullptr;
}

void LGUILayoutOverlay::CollectCellsWithId(int32_t id, std::vector<LGUILayoutCell*>* list)
{
    for (LGUILayoutCell* c : children)
        if (c)
            c->CollectCellsWithId(id, list);
}

void LGUILayoutOverlay::CollectIds(std::vector<int32_t>* list)
{
    for (LGUILayoutCell* c : children)
        if (c)
            c->CollectIds(list);
}

void LGUILayoutPageStack::Show(LWindow* owner, bool show)
{
    // Hidden first, so two pages are never shown together.
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i] && (!show || i != page))
            children[i]->Show(owner, false);
    // An index past the last child shows nothing.
    if (show && page < children.size() && children[page])
        children[page]->Show(owner, true);
}

void LGUILayoutPageStack::SelectPage(uint64_t index, LWindow* owner)
{
    if (index == page)
        return;
    // Asked before the index changes: while the stack is hidden just the index is stored, and a
    // later Show uses it.
    const bool shown = IsShown(owner);
    page = index;
    if (shown)
        Show(owner, true);
}
