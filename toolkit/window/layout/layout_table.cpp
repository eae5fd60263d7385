#include "toolkit/window/layout/layout_table.h"

#include "platform/ui/view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <cmath>

namespace {

int32_t RoundPixels(double v)
{
    return int32_t(v + 0.5);
}

// Sums that saturate at the unlimited marker.
int32_t SaturatingAdd(int32_t a, int32_t b)
{
    if (a == kLayoutUnlimited || b == kLayoutUnlimited)
        return kLayoutUnlimited;
    int64_t s = int64_t(a) + b;
    return s >= kLayoutUnlimited ? kLayoutUnlimited : int32_t(s);
}

void AddFrom(std::vector<int32_t>& pos, size_t from, int32_t amount)
{
    for (size_t k = from; k < pos.size(); ++k)
        pos[k] += amount;
}

} // namespace

double LayoutStartThreshold(float charWidthPixels, int32_t width)
{
    int32_t k = int32_t(charWidthPixels + 0.5f);
    if (k == 0)
        return 0.3;
    int32_t n = width / k;
    if (n < 31)
        return 0.3;
    if (n < 61)
        return 0.6;
    if (n < 101)
        return 1.0;
    if (n < 126)
        return 1.25;
    return 1.5;
}

// ---- cell ----

LGUILayoutCell::LGUILayoutCell(int32_t minW, int32_t minH, int32_t hWeight, int32_t vWeight, int32_t hAlign,
                               int32_t vAlign)
    : minWidth(minW), minHeight(minH), horizontalWeight(hWeight), verticalWeight(vWeight),
      horizontalAlignment(hAlign), verticalAlignment(vAlign)
{
}

LGUILayoutCell::LGUILayoutCell(const LGUILayoutCell& o)
    : minWidth(o.minWidth), minHeight(o.minHeight), horizontalWeight(o.horizontalWeight),
      verticalWeight(o.verticalWeight), horizontalAlignment(o.horizontalAlignment),
      verticalAlignment(o.verticalAlignment), columnSpan(o.columnSpan), rowSpan(o.rowSpan),
      maxWidth(o.maxWidth), maxHeight(o.maxHeight), next(nullptr), priority(o.priority), isRoot(o.isRoot),
      visible(o.visible)
{
}

void LGUILayoutCell::Measure(double)
{
    Measure();
}

LGUILayoutCell* LGUILayoutCell::Clone() const
{
    return new LGUILayoutCell(*this);
}

double LGUILayoutCell::GetStartThreshold(LWindow* owner, int32_t width)
{
    return LayoutStartThreshold(owner ? owner->charWidthPixels : 0.0f, width);
}

// ---- control cell ----

void LGUILayoutControlCell::Layout(LWindow* owner, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!owner || !owner->view)
        return;
    if (plat::View* control = LControl::Find(owner->view.get(), controlId))
        owner->PlaceSubview(control, x, y, width, height);
}

void LGUILayoutControlCell::Show(LWindow* owner, bool show)
{
    if (!owner || !owner->view)
        return;
    if (plat::View* control = LControl::Find(owner->view.get(), controlId))
        LControl::ShowView(control, show);
}

bool LGUILayoutControlCell::IsShown(LWindow* owner)
{
    if (!owner || !owner->view)
        return false;
    plat::View* control = LControl::Find(owner->view.get(), controlId);
    return control && control->Superview() && !control->IsHiddenOrHasHiddenAncestor();
}

void LGUILayoutControlCell::CollectCellsWithId(int32_t id, std::vector<LGUILayoutCell*>* list)
{
    if (id == controlId)
        list->push_back(this);
}

// ---- row ----

LGUILayoutRow::~LGUILayoutRow()
{
    while (firstCell) {
        LGUILayoutCell* c = firstCell;
        firstCell = c->next;
        delete c;
    }
}

void LGUILayoutRow::Show(LWindow* window, bool show)
{
    for (LGUILayoutCell* c = firstCell; c; c = c->next)
        c->Show(window, show);
}

bool LGUILayoutRow::IsShown(LWindow* window)
{
    for (LGUILayoutCell* c = firstCell; c; c = c->next)
        if (c->IsShown(window))
            return true;
    return false;
}

void LGUILayoutRow::Measure()
{
    for (LGUILayoutCell* c = firstCell; c; c = c->next)
        if (c->visible)
            c->Measure();
}

void LGUILayoutRow::Measure(double threshold)
{
    for (LGUILayoutCell* c = firstCell; c; c = c->next)
        if (c->visible)
            c->Measure(threshold);
}

LGUILayoutRow* LGUILayoutRow::Clone() const
{
    auto* row = new LGUILayoutRow(owner);
    for (LGUILayoutCell* c = firstCell; c; c = c->next)
        row->Append(c->Clone());
    return row;
}

int32_t LGUILayoutRow::CellCount() const
{
    int32_t n = 0;
    for (LGUILayoutCell* c = firstCell; c; c = c->next)
        ++n;
    return n;
}

void LGUILayoutRow::Append(LGUILayoutCell* cell)
{
    cell->next = nullptr;
    LGUILayoutCell** p = &firstCell;
    while (*p)
        p = &(*p)->next;
    *p = cell;
}

// ---- table ----

LGUILayoutTable::LGUILayoutTable(LWindow* owner) : owner(owner) {}

LGUILayoutTable::LGUILayoutTable(const LGUILayoutTable& o)
    : LGUILayoutCell(o), owner(o.owner), stackingEnabled(o.stackingEnabled), stackThreshold(o.stackThreshold),
      columns(o.columns)
{
    LGUILayoutRow** tail = &rows;
    for (LGUILayoutRow* r = o.rows; r; r = r->next) {
        LGUILayoutRow* copy = r->Clone();
        *tail = copy;
        tail = &copy->next;
        if (r == o.openRow)
            openRow = copy;
    }
}

LGUILayoutTable::~LGUILayoutTable()
{
    DeleteRows();
}

void LGUILayoutTable::Reset(LWindow* window)
{
    owner = window;
    DeleteRows();
    rowCount = columnCount = 0;
    measured = false;
}

void LGUILayoutTable::DeleteRows()
{
    bool openListed = false;
    while (rows) {
        LGUILayoutRow* r = rows;
        rows = r->next;
        if (r == openRow)
            openListed = true;
        delete r;
    }
    if (openRow && !openListed)
        delete openRow;
    openRow = nullptr;
}

void LGUILayoutTable::BeginRow()
{
    EndRow();
    openRow = NewRow();
}

void LGUILayoutTable::EndRow()
{
    if (!openRow)
        return;
    LGUILayoutRow** p = &rows;
    while (*p)
        p = &(*p)->next;
    *p = openRow;
    openRow = nullptr;
}

void LGUILayoutTable::CloseRow()
{
    if (openRow)
        EndRow();
}

LGUILayoutCell* LGUILayoutTable::AddCell(LGUILayoutCell* cell)
{
    if (!openRow)
        BeginRow();
    if (!cell)
        cell = new LGUILayoutCell;
    openRow->Append(cell);
    cell->isRoot = false;
    return cell;
}

void LGUILayoutNestedTable::BeginRow()
{
    if (openRow)
        return;
    openRow = NewRow();
    LGUILayoutRow** p = &rows;
    while (*p)
        p = &(*p)->next;
    *p = openRow;
}

LGUILayoutTableColumnAttributes* LGUILayoutTable::ColumnAttributes(int32_t column)
{
    if (column < 0)
        return nullptr;
    if (size_t(column) >= columns.size())
        columns.resize(size_t(column) + 1);
    return &columns[size_t(column)];
}

bool LGUILayoutTable::ColumnShown(int32_t column) const
{
    return column < 0 || size_t(column) >= columns.size() || columns[size_t(column)].visible;
}

LGUILayoutCell* LGUILayoutTable::FindCell(int32_t id)
{
    for (LGUILayoutRow* r = rows; r; r = r->next)
        for (LGUILayoutCell* c = r->firstCell; c; c = c->next) {
            if (c->GetId() == id)
                return c;
            if (LGUILayoutCell* found = c->FindCell(id))
                return found;
        }
    return nullptr;
}

void LGUILayoutTable::CollectCellsWithId(int32_t id, std::vector<LGUILayoutCell*>* list)
{
    for (LGUILayoutRow* r = rows; r; r = r->next)
        for (LGUILayoutCell* c = r->firstCell; c; c = c->next)
            c->CollectCellsWithId(id, list);
}

void LGUILayoutTable::CollectIds(std::vector<int32_t>* list)
{
    for (LGUILayoutRow* r = rows; r; r = r->next)
        for (LGUILayoutCell* c = r->firstCell; c; c = c->next)
            c->CollectIds(list);
}

void LGUILayoutTable::Show(LWindow* window, bool show)
{
    for (LGUILayoutRow* r = rows; r; r = r->next) {
        int32_t column = 0;
        for (LGUILayoutCell* c = r->firstCell; c; c = c->next) {
            if (c->visible) {
                bool hiddenColumn = size_t(column) < columns.size() && !columns[size_t(column)].visible;
                c->Show(window, hiddenColumn ? false : show);
            }
            column += c->columnSpan;
        }
    }
}

bool LGUILayoutTable::IsShown(LWindow* window)
{
    for (LGUILayoutRow* r = rows; r; r = r->next)
        if (r->IsShown(window))
            return true;
    return false;
}

int32_t LGUILayoutTable::GetMaxCellsPerRow() const
{
    int32_t most = 0;
    for (LGUILayoutRow* r = rows; r; r = r->next)
        most = std::max(most, r->CellCount());
    return most;
}

void LGUILayoutTable::Measure(double t)
{
    EndRow();
    if (stackingEnabled)
        stacked = stackThreshold >= t;

    double nextThreshold = t;
    auto consider = [&](double p) {
        if (t > p)
            nextThreshold = nextThreshold == t ? p : std::max(nextThreshold, p);
    };
    for (LGUILayoutRow* r = rows; r; r = r->next) {
        r->Measure(t);
        for (LGUILayoutCell* c = r->firstCell; c; c = c->next)
            consider(c->priority);
    }
    if (stackingEnabled && !stacked)
        consider(stackThreshold);

    // Counts.
    columnCount = 0;
    rowCount = 0;
    int32_t index = 0;
    for (LGUILayoutRow* r = rows; r; r = r->next, ++index) {
        int32_t spans = 0, tallest = 0;
        bool any = false;
        for (LGUILayoutCell* c = r->firstCell; c; c = c->next) {
            spans += c->columnSpan;
            tallest = std::max(tallest, c->rowSpan);
            any = true;
        }
        columnCount = std::max(columnCount, spans);
        rowCount = any ? std::max(rowCount, index + tallest) : rowCount + 1;
    }

    // Optional columns.
    if (columns.size() < size_t(columnCount))
        columns.resize(size_t(columnCount));
    double highest = 0;
    for (auto& col : columns)
        if (col.hasPriority) {
            col.visible = t >= col.priority;
            if (col.visible)
                highest = std::max(highest, col.priority);
        }
    if (highest > 0) {
        double candidate = highest - 0.0001;
        if (nextThreshold == t || nextThreshold < highest)
            nextThreshold = candidate;
    }

    // Counted cells with their grid slot.
    struct Counted
    {
        LGUILayoutCell* cell;
        int32_t row, column;
    };
    std::vector<Counted> counted;
    std::vector<bool> hiddenStart(size_t(columnCount), false);
    index = 0;
    for (LGUILayoutRow* r = rows; r; r = r->next, ++index) {
        int32_t column = 0;
        for (LGUILayoutCell* c = r->firstCell; c; c = c->next) {
            if (c->visible) {
                if (ColumnShown(column))
                    counted.push_back({c, index, column});
                else if (column < columnCount)
                    hiddenStart[size_t(column)] = true;
            }
            column += c->columnSpan;
        }
    }

    if (stacked) {
        columnMinPos.clear(), columnWeights.clear(), columnPos.clear();
        rowMinPos.clear(), rowWeights.clear(), rowPos.clear();
        int32_t w = 0, h = 0, most = 0;
        for (auto& k : counted) {
            w = std::max(w, k.cell->minWidth);
            h = SaturatingAdd(h, k.cell->minHeight);
            most = std::max(most, k.cell->WantedWidth());
        }
        minWidth = w;
        minHeight = h;
        horizontalWeight = 100;
        verticalWeight = 0;
        maxWidth = most;
    } else {
        const int32_t none = kLayoutUnlimited;
        std::vector<int32_t> rowW(size_t(rowCount), none), rowMax(size_t(rowCount), 0);
        std::vector<int32_t> colW(size_t(columnCount), none), colMax(size_t(columnCount), 0);
        std::vector<bool> rowUsed(size_t(rowCount), false), colUsed(size_t(columnCount), false);
        for (auto& k : counted) {
            size_t r = size_t(k.row), c = size_t(k.column);
            rowW[r] = std::min(rowW[r], k.cell->verticalWeight);
            rowMax[r] = std::max(rowMax[r], k.cell->WantedHeight());
            rowUsed[r] = true;
            colW[c] = std::min(colW[c], k.cell->horizontalWeight);
            colMax[c] = std::max(colMax[c], k.cell->WantedWidth());
            colUsed[c] = true;
        }
        for (size_t c = 0; c < size_t(columnCount); ++c)
            if (hiddenStart[c] && !colUsed[c])
                colW[c] = 0;

        auto weightOf = [&](int32_t w) { return w == none ? 0 : w; };
        int64_t hw = 0, vw = 0;
        int32_t mw = 0, mh = 0;
        for (size_t c = 0; c < colW.size(); ++c) {
            hw += weightOf(colW[c]);
            if (colUsed[c])
                mw = SaturatingAdd(mw, colMax[c]);
        }
        for (size_t r = 0; r < rowW.size(); ++r) {
            vw += weightOf(rowW[r]);
            if (rowUsed[r])
                mh = SaturatingAdd(mh, rowMax[r]);
        }
        horizontalWeight = int32_t(std::min<int64_t>(hw, kLayoutUnlimited));
        verticalWeight = int32_t(std::min<int64_t>(vw, kLayoutUnlimited));
        maxWidth = mw;
        maxHeight = mh;

        columnMinPos.assign(size_t(columnCount) + 1, 0);
        rowMinPos.assign(size_t(rowCount) + 1, 0);
        for (int pass = 0; pass < 2; ++pass)
            for (auto& k : counted) {
                LGUILayoutCell* cell = k.cell;
                if (pass == 0 && cell->columnSpan != 1)
                    continue;
                int32_t end = k.column + cell->columnSpan;
                if (end <= columnCount) {
                    int32_t deficit =
                        cell->minWidth - (columnMinPos[size_t(end)] - columnMinPos[size_t(k.column)]);
                    if (deficit > 0)
                        AddFrom(columnMinPos, size_t(end), deficit);
                }
                int32_t rowEnd = k.row + cell->rowSpan;
                if (rowEnd <= rowCount) {
                    int32_t deficit =
                        cell->minHeight - (rowMinPos[size_t(rowEnd)] - rowMinPos[size_t(k.row)]);
                    if (deficit > 0)
                        AddFrom(rowMinPos, size_t(rowEnd), deficit);
                }
            }
        columnWeights.assign(size_t(columnCount) + 1, 0);
        for (size_t c = 0; c < size_t(columnCount); ++c)
            columnWeights[c + 1] = columnWeights[c] + weightOf(colW[c]);
        rowWeights.assign(size_t(rowCount) + 1, 0);
        for (size_t r = 0; r < size_t(rowCount); ++r)
            rowWeights[r + 1] = rowWeights[r] + weightOf(rowW[r]);
        minWidth = columnMinPos.back();
        minHeight = rowMinPos.back();
    }
    priority = nextThreshold;
    measured = true;
}

void LGUILayoutTable::Positions(const std::vector<int32_t>& minPos, const std::vector<int32_t>& cumWeights,
                                int32_t total, int32_t minTotal, int32_t weight,
                                std::vector<int32_t>* out) const
{
    *out = minPos;
    if (total > minTotal && weight > 0) {
        int64_t extra = int64_t(total) - minTotal;
        for (size_t k = 0; k < out->size() && k < cumWeights.size(); ++k)
            (*out)[k] = int32_t(minPos[k] + int64_t(cumWeights[k]) * extra / weight);
    }
}

void LGUILayoutTable::FitToWidth(int32_t width)
{
    if (!measured || stacked)
        return;
    Positions(columnMinPos, columnWeights, width, minWidth, horizontalWeight, &columnPos);
    std::fill(rowMinPos.begin(), rowMinPos.end(), 0);
    int32_t index = 0;
    for (LGUILayoutRow* r = rows; r; r = r->next, ++index) {
        int32_t column = 0;
        for (LGUILayoutCell* c = r->firstCell; c; c = c->next) {
            int32_t start = column;
            column += c->columnSpan;
            if (!c->visible || !ColumnShown(start) || column > columnCount)
                continue;
            c->FitToWidth(columnPos[size_t(column)] - columnPos[size_t(start)]);
            int32_t end = index + c->rowSpan;
            if (end <= rowCount) {
                int32_t deficit = rowMinPos[size_t(index)] + c->minHeight - rowMinPos[size_t(end)];
                if (deficit > 0)
                    AddFrom(rowMinPos, size_t(end), deficit);
            }
        }
    }
    minHeight = rowMinPos.empty() ? 0 : rowMinPos.back();
}

void LGUILayoutTable::SearchThreshold(LWindow* window, int32_t width)
{
    double t = GetStartThreshold(window, width);
    for (;;) {
        Measure(t);
        if (minWidth <= width || !(priority < t))
            break;
        t = priority;
    }
    FitToWidth(width);
}

void LGUILayoutTable::ShowChangedColumns(LWindow* window)
{
    std::vector<bool> touched(columns.size(), false);
    for (LGUILayoutRow* r = rows; r; r = r->next) {
        int32_t column = 0;
        for (LGUILayoutCell* c = r->firstCell; c; c = c->next) {
            if (c->visible && size_t(column) < columns.size()) {
                auto& col = columns[size_t(column)];
                if (col.hasPriority || col.changed) {
                    c->Show(window, col.visible);
                    touched[size_t(column)] = true;
                }
            }
            column += c->columnSpan;
        }
    }
    // Cleared after the pass, so every cell of a changed column follows it.
    for (size_t k = 0; k < columns.size(); ++k)
        if (touched[k])
            columns[k].changed = false;
}

void LGUILayoutTable::Layout(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (isRoot)
        SearchThreshold(window, width);
    lastPlacedWidth = width;
    lastPlacedHeight = height;
    if (stacked) {
        int32_t top = y;
        for (LGUILayoutRow* r = rows; r; r = r->next) {
            int32_t column = 0;
            for (LGUILayoutCell* c = r->firstCell; c; c = c->next) {
                int32_t start = column;
                column += c->columnSpan;
                if (!c->visible || !ColumnShown(start))
                    continue;
                int32_t ww = c->WantedWidth(), cx = x, cw = width;
                if (ww < width) {
                    cw = ww;
                    if (c->horizontalAlignment == 1)
                        cx = x + (width - ww) / 2;
                    else if (c->horizontalAlignment == 2)
                        cx = x + width - ww;
                }
                c->Layout(window, cx, top, cw, c->minHeight);
                top += c->minHeight;
            }
        }
    } else if (measured) {
        Positions(columnMinPos, columnWeights, width, minWidth, horizontalWeight, &columnPos);
        Positions(rowMinPos, rowWeights, height, minHeight, verticalWeight, &rowPos);
        int32_t index = 0;
        for (LGUILayoutRow* r = rows; r; r = r->next, ++index) {
            int32_t column = 0;
            for (LGUILayoutCell* c = r->firstCell; c; c = c->next) {
                int32_t start = column;
                column += c->columnSpan;
                int32_t rowEnd = index + c->rowSpan;
                if (!c->visible || column > columnCount || rowEnd > rowCount)
                    continue;
                int32_t sx = x + columnPos[size_t(start)],
                        sw = columnPos[size_t(column)] - columnPos[size_t(start)];
                int32_t sy = y + rowPos[size_t(index)], sh = rowPos[size_t(rowEnd)] - rowPos[size_t(index)];
                auto align = [](int32_t& pos, int32_t& size, int32_t wanted, int32_t alignment) {
                    if (size > wanted) {
                        if (alignment == 1)
                            pos += (size - wanted) / 2;
                        else if (alignment == 2)
                            pos += size - wanted;
                        size = wanted;
                    }
                };
                align(sx, sw, c->WantedWidth(), c->horizontalAlignment);
                align(sy, sh, c->WantedHeight(), c->verticalAlignment);
                c->Layout(window, sx, sy, sw, sh);
            }
        }
    }
    ShowChangedColumns(window);
}

// ---- building ----

LGUILayoutControlCell* LGUILayoutTable::AddControl(int32_t id, int32_t width, int32_t height, int32_t hWeight,
                                                   int32_t vWeight)
{
    BeginRow();
    auto* cell = new LGUILayoutControlCell(id, width, height, hWeight, vWeight);
    AddCell(cell);
    EndRow();
    return cell;
}

LGUILayoutCell* LGUILayoutTable::AddStandardSpacing()
{
    int32_t w = 10, h = 10;
    if (owner) {
        w = RoundPixels(1.25 * owner->charWidthPixels);
        h = RoundPixels(0.59 * owner->charHeightPixels);
    }
    return AddCell(new LGUILayoutCell(w, h, 0, 0));
}

LGUILayoutCell* LGUILayoutTable::AddSpacer(int32_t width, int32_t vWeight)
{
    return AddCell(new LGUILayoutCell(width, 0, 0, vWeight));
}

namespace {
template <class T> T* GroupLike(T* table)
{
    table->horizontalWeight = table->verticalWeight = 100;
    table->horizontalAlignment = table->verticalAlignment = 1;
    return table;
}
} // namespace

LGUILayoutTable* LGUILayoutTable::AddNestedTable(LWindow* window)
{
    BeginRow();
    auto* table = GroupLike(new LGUILayoutNestedTable(window));
    AddCell(table);
    EndRow();
    return table;
}

LGUILayoutTable* LGUILayoutTable::AddStackingTable(LWindow* window, double threshold)
{
    BeginRow();
    auto* table = GroupLike(new LGUILayoutStackingTable(window, threshold));
    AddCell(table);
    EndRow();
    return table;
}

LGUILayoutAlternativeCell* LGUILayoutTable::AddAlternativeControl(int32_t id, const LGUILayoutCell& a,
                                                                  const LGUILayoutCell& b, double threshold)
{
    auto* alt = new LGUILayoutAlternativeCell(threshold);
    AddCell(alt);
    auto make = [id](const LGUILayoutCell& g) {
        auto* cell = new LGUILayoutControlCell(id, g.minWidth, g.minHeight, g.horizontalWeight,
                                               g.verticalWeight, g.horizontalAlignment, g.verticalAlignment);
        cell->columnSpan = g.columnSpan;
        cell->rowSpan = g.rowSpan;
        cell->maxWidth = g.maxWidth;
        cell->maxHeight = g.maxHeight;
        return cell;
    };
    alt->SetFirst(make(a));
    alt->SetSecond(make(b));
    return alt;
}

LGUILayoutAlternativeCell* LGUILayoutTable::AddAlternativeCell(double threshold)
{
    BeginRow();
    auto* alt = new LGUILayoutAlternativeCell(threshold);
    AddCell(alt);
    EndRow();
    return alt;
}

LGUILayoutTable* LGUILayoutTable::ResetWithMargins(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    Reset(owner);
    BeginRow();
    AddCell(new LGUILayoutCell(0, top, 100, 0));
    BeginRow();
    AddSpacer(left, 100);
    auto* inner = GroupLike(new LGUILayoutTable(owner));
    AddCell(inner);
    AddSpacer(right, 100);
    BeginRow();
    AddCell(new LGUILayoutCell(0, bottom, 100, 0));
    CloseRow();
    return inner;
}

LGUILayoutTable* LGUILayoutTable::AddMarginTable(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    auto* table = GroupLike(new LGUILayoutTable(owner));
    AddCell(table);
    if (!owner)
        return table;
    return table->ResetWithMargins(left, top, right, bottom);
}

void LGUILayoutTable::AddDialogButtonRow(bool ok, bool cancel, bool help, int32_t extraId, int32_t okWidth,
                                         int32_t cancelWidth, int32_t extraWidth)
{
    if (!owner)
        return;
    double a = owner->charWidthPixels, l = owner->charHeightPixels;
    int32_t b = RoundPixels(1.23 * l), gap = RoundPixels(1.25 * a);
    auto widthOr = [&](int32_t w) { return w < 0 ? RoundPixels(12 * a) : w; };
    okWidth = widthOr(okWidth);
    cancelWidth = widthOr(cancelWidth);
    extraWidth = widthOr(extraWidth);

    BeginRow();
    int32_t span = std::max(1, GetMaxCellsPerRow());
    auto* margins = GroupLike(new LGUILayoutTable(owner));
    margins->columnSpan = span;
    AddCell(margins);
    int32_t side = RoundPixels(2 * a);
    LGUILayoutTable* inner =
        margins->ResetWithMargins(side, RoundPixels(0.94 * l), side, RoundPixels(0.94 * l));
    LGUILayoutAlternativeCell* alt = inner->AddAlternativeCell(0.3);

    auto button = [&](LGUILayoutTable* t, int32_t id, int32_t w, int32_t hAlign) {
        t->AddCell(new LGUILayoutControlCell(id, w, b, 0, 0, hAlign, 1));
    };
    // The buttons right of the stretch, with their gaps; answers their width.
    auto trailing = [&](LGUILayoutTable* t) {
        int32_t used = 0;
        if (extraId > 0) {
            button(t, extraId, extraWidth, 1);
            used += extraWidth;
            if (ok || cancel) {
                t->AddCell(new LGUILayoutCell(gap, 0, 0, 0));
                used += gap;
            }
        }
        if (cancel) {
            button(t, kCmdCancel, cancelWidth, 1);
            used += cancelWidth;
            if (ok) {
                t->AddCell(new LGUILayoutCell(gap, 0, 0, 0));
                used += gap;
            }
        }
        if (ok) {
            button(t, kCmdOK, okWidth, 1);
            used += okWidth;
        }
        return used;
    };

    auto* wide = GroupLike(new LGUILayoutNestedTable(owner));
    int32_t used = 0;
    if (help) {
        button(wide, kCmdHelp, b, 1);
        used += b;
    }
    LGUILayoutCell* stretch = wide->AddCell(new LGUILayoutCell(0, 0, 100, 0));
    used += trailing(wide);
    stretch->minWidth = std::max(0, RoundPixels(60 * a) - 2 * side - used);
    alt->SetFirst(wide);

    auto* narrow = GroupLike(new LGUILayoutNestedTable(owner));
    if (help)
        button(narrow, kCmdHelp, b, 0);
    narrow->AddCell(new LGUILayoutCell(gap, 0, 100, 0));
    trailing(narrow);
    alt->SetSecond(narrow);

    inner->CloseRow();
    margins->CloseRow();
    EndRow();
}

// ---- alternative cell ----

LGUILayoutAlternativeCell::LGUILayoutAlternativeCell(double changeOver)
    : LGUILayoutCell(0, 0, 100, 100, 1, 1), changeOverThreshold(changeOver)
{
}

LGUILayoutAlternativeCell::LGUILayoutAlternativeCell(const LGUILayoutAlternativeCell& o)
    : LGUILayoutCell(o), first(o.first ? o.first->Clone() : nullptr),
      second(o.second ? o.second->Clone() : nullptr), changeOverThreshold(o.changeOverThreshold),
      useSecond(o.useSecond), measured(o.measured)
{
}

LGUILayoutAlternativeCell::~LGUILayoutAlternativeCell()
{
    delete first;
    delete second;
}

LGUILayoutCell* LGUILayoutAlternativeCell::SetFirst(LGUILayoutCell* cell)
{
    if (first) {
        if (cell != first)
            delete cell;
        return first;
    }
    first = cell;
    if (cell)
        cell->isRoot = false;
    return cell;
}

LGUILayoutCell* LGUILayoutAlternativeCell::SetSecond(LGUILayoutCell* cell)
{
    if (second) {
        if (cell != second)
            delete cell;
        return second;
    }
    second = cell;
    if (cell)
        cell->isRoot = false;
    return cell;
}

void LGUILayoutAlternativeCell::Measure(double t)
{
    if (!first || !second)
        return;
    useSecond = changeOverThreshold >= t;
    LGUILayoutCell* active = Active();
    active->Measure(t);
    if (active->visible) {
        minWidth = active->minWidth;
        minHeight = active->minHeight;
        horizontalWeight = active->horizontalWeight;
        verticalWeight = active->verticalWeight;
    } else {
        minWidth = minHeight = horizontalWeight = verticalWeight = 0;
    }
    if (useSecond)
        priority = std::min(t, second->priority);
    else if (first->priority < t && first->priority > changeOverThreshold)
        priority = first->priority;
    else
        priority = changeOverThreshold;
    measured = true;
}

void LGUILayoutAlternativeCell::FitToWidth(int32_t width)
{
    if (!first || !second)
        return;
    LGUILayoutCell* active = Active();
    if (active->visible) {
        active->FitToWidth(width);
        minHeight = active->minHeight;
    }
}

void LGUILayoutAlternativeCell::Layout(LWindow* owner, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!first || !second)
        return;
    if (isRoot) {
        double t = GetStartThreshold(owner, width);
        for (;;) {
            Measure(t);
            if (minWidth <= width || !(priority < t))
                break;
            t = priority;
        }
        FitToWidth(width);
    }
    LGUILayoutCell* active = Active();
    if (active->visible)
        active->Layout(owner, x, y, width, height);
}

void LGUILayoutAlternativeCell::Show(LWindow* owner, bool show)
{
    if (first && second)
        Active()->Show(owner, show);
}

bool LGUILayoutAlternativeCell::IsShown(LWindow* owner)
{
    return first && second && Active()->IsShown(owner);
}

LGUILayoutCell* LGUILayoutAlternativeCell::FindCell(int32_t id)
{
    if (!first || !second)
        return nullptr;
    LGUILayoutCell* active = Active();
    return active->GetId() == id ? active : active->FindCell(id);
}

void LGUILayoutAlternativeCell::CollectCellsWithId(int32_t id, std::vector<LGUILayoutCell*>* list)
{
    if (!first || !second)
        return;
    second->CollectCellsWithId(id, list);
    first->CollectCellsWithId(id, list);
}

void LGUILayoutAlternativeCell::CollectIds(std::vector<int32_t>* list)
{
    if (!first || !second)
        return;
    second->CollectIds(list);
    first->CollectIds(list);
}
