#include "toolkit/paint/dialogs/list_layout_cells.h"

#include "core/formats/rounding.h"

#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <cmath>

namespace {

// The control's rectangle in window pixels, as the placing functions take it.
bool PlacedRect(LWindow* window, platform::View* control, int32_t out[4])
{
    if (!window || !window->view || !control || !control->Superview())
        return false;
    platform::Rect f = control->Frame();
    platform::Point origin = control->Superview()->ConvertPointTo({f.x, f.y}, window->view.get());
    double s = GetBackingScaleFactor(window->view.get());
    int32_t toolbar = window->isTopLevel ? int32_t(GetToolbarHeight(window->view.get())) : 0;
    out[0] = RoundAddHalfTruncate(origin.x * s);
    out[1] = RoundAddHalfTruncate(origin.y * s) + toolbar;
    out[2] = RoundAddHalfTruncate(f.width * s);
    out[3] = RoundAddHalfTruncate(f.height * s);
    return true;
}

} // namespace

void LControlCell::Layout(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    LWindow::MoveControl(window, controlId, x, y, width, height);
}

LListViewColumnsCell::LListViewColumnsCell(int32_t id, int32_t minW, int32_t minH, int32_t hWeight,
                                           int32_t vWeight, bool move, const char* key)
    : LControlCell(id, minW, minH, hWeight, vWeight), moveControl(move), columnWidthsKey(key ? key : "")
{
}

void LListViewColumnsCell::Measure(double level)
{
    LControlCell::Measure(level);
    for (Column& c : columns)
        c.hidden = c.hideLevel != 2.0 && c.hideLevel >= level;
}

void LListViewColumnsCell::Layout(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    platform::View* view = window ? window->view.get() : nullptr;
    LCocoaListViewManager* m = LListView::Manager(view, controlId);
    if (m)
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].hideLevel != 2.0)
                m->showHideColumn(int(i), columns[i].hidden);
    if (!moveControl)
        return;
    if (columnWidthsKey.empty()) {
        LListView::SetRect(window, controlId, x, y, width, height);
        return;
    }
    platform::View* control = LControl::Find(view, controlId);
    int32_t now[4];
    if (!PlacedRect(window, control, now))
        return;
    if (now[0] == x && now[1] == y && now[2] == width && now[3] == height)
        return;
    // A resize lets the list fit its columns anew; the user's widths come back.
    if (m)
        m->saveColumnWidths(columnWidthsKey.c_str());
    window->PlaceSubview(control, x, y, width, height);
    if (m) {
        m->loadColumnWidths(columnWidthsKey.c_str());
        m->reloadAndRestoreSelections();
    }
}

LGroupBoxTable::LGroupBoxTable(LWindow* owner, int32_t id) : LGUILayoutTable(owner), groupBoxId(id) {}

void LGroupBoxTable::Begin(LWindow* window)
{
    if (window) {
        if (sideIndent == 0)
            sideIndent = RoundAddHalfTruncate(1.75 * window->charWidthPixels);
        if (topMargin == 0)
            topMargin = RoundAddHalfTruncate(1.29 * window->charHeightPixels);
        if (bottomMargin == 0)
            bottomMargin = RoundAddHalfTruncate(0.82 * window->charHeightPixels);
    }
    Reset(window);
    LGUILayoutTable::BeginRow();
    AddCell(new LGUILayoutCell(0, topMargin, 0, 0));
    LGUILayoutTable::EndRow();
}

void LGroupBoxTable::BeginRow()
{
    LGUILayoutTable::BeginRow();
    AddCell(new LGUILayoutCell(sideIndent, 0, 0, 0));
}

void LGroupBoxTable::EndRow()
{
    if (!openRow)
        return;
    AddCell(new LGUILayoutCell(sideIndent, 0, 0, 0));
    LGUILayoutTable::EndRow();
}

void LGroupBoxTable::End()
{
    EndRow();
    LGUILayoutTable::BeginRow();
    AddCell(new LGUILayoutCell(0, bottomMargin, 0, 0));
    LGUILayoutTable::EndRow();
}

void LGroupBoxTable::Layout(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    LWindow::MoveControl(window, groupBoxId, x, y, width, height);
    LGUILayoutTable::Layout(window, x, y, width, height);
}

void LGroupBoxTable::Show(LWindow* window, bool show)
{
    if (window && window->view)
        if (platform::View* box = LControl::Find(window->view.get(), groupBoxId))
            LControl::ShowView(box, show);
    LGUILayoutTable::Show(window, show);
}

void LGroupBoxTable::CollectIds(std::vector<int32_t>* list)
{
    list->push_back(groupBoxId);
    LGUILayoutTable::CollectIds(list);
}

LGroupBoxTable* AddSubTableRow(LGUILayoutTable* table, int32_t groupBoxId)
{
    if (!table)
        return nullptr;
    auto* group = new LGroupBoxTable(table->owner, groupBoxId);
    table->BeginRow();
    table->AddCell(group);
    table->EndRow();
    return group;
}
