/*
 * Lays out tables of rows and cells by measuring them at falling thresholds: the threshold decides
 * which optional columns appear and which form a cell takes, and it is lowered until the table
 * fits its width. A root table runs this search, then fits row heights to the final column widths
 * and turns minimum positions and weights into rectangles. Nested cells are measured with the
 * root's threshold and report in priority the next value worth trying. Rows own their cells,
 * tables their rows and two-form cells both forms. Small overloads hide the difference between the
 * two owner kinds.
 */
#include "toolkit/window/layout/layout_table.h"

#include "core/formats/rounding.h"

#include "platform/ui/view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <cmath>

namespace {

// Sums that saturate at the unlimited marker.
int32_t SaturatingAdd(int32_t a, int32_t b)
{
    if (a == kLayoutUnlimited || b == kLayoutUnlimited)
        return kLayoutUnlimited;
    // Widened so that two large values cannot overflow before the comparison.
    int64_t s = int64_t(a) + b;
    return s >= kLayoutUnlimited ? kLayoutUnlimited : int32_t(s);
}

// Moves every boundary from the index on, so later tracks keep their size when an earlier one
// grows. Positions 0, 50, 90 with 10 added from index 1 become 0, 60, 100.
void AddFrom(std::vector<int32_t>& pos, size_t from, int32_t amount)
{
    for (size_t k = from; k < pos.size(); ++k)
        pos[k] += amount;
}

} // namespace

// Characters across the width -> the threshold the search starts from.
struct StartStep
{
    // An exclusive bound; the entries must ascend, because the first match wins.
    int32_t belowCharacters;
    double threshold;
};
// 30 characters still start at 0.3, 31 start at 0.6, and 126 or more pass every entry and start at
// kWidestStart.
constexpr StartStep kStartSteps[] = {{31, 0.3}, {61, 0.6}, {101, 1.0}, {126, 1.25}};
constexpr double kWidestStart = 1.5;

double LayoutStartThresholdForUnit(int32_t k, int32_t width)
{
    // A missing owner gives the unit 0, which must not reach the division below.
    if (k == 0)
        return kStartSteps[0].threshold;
    // 800 pixels at a unit of 7 hold 114 whole characters, so the search starts at 1.25.
    int32_t n = width / k;
    for (const StartStep& step : kStartSteps)
        if (n < step.belowCharacters)
            return step.threshold;
    return kWidestStart;
}

double LayoutStartThreshold(float charWidthPixels, int32_t width)
{
    // The width is rounded to a whole unit first, so 6.5 counts as 7.
    return LayoutStartThresholdForUnit(int32_t(charWidthPixels + 0.5f), width);
}

// What the engine needs of its owner, for each of the two kinds. A window
// stores its metrics and holds native controls; a view container answers
// its character width itself and places its own children.
namespace {

int32_t CharUnit(LWindow* w)
{
    return w ? int32_t(w->charWidthPixels + 0.5f) : 0;
}
int32_t CharUnit(LControlLayoutOwner* v)
{
    return v ? v->GetAverageCharWidth(0.5f) : 0;
}
double CharWidth(LWindow* w)
{
    // Not rounded, unlike CharUnit, and the window must not be null; callers test their owner
    // first.
    return w->charWidthPixels;
}
double CharWidth(LControlLayoutOwner* v)
{
    return v->GetAverageCharWidth(0.5f);
}
double LineHeight(LWindow* w)
{
    return w->charHeightPixels;
}
double LineHeight(LControlLayoutOwner* v)
{
    return v->GetLineHeight();
}

platform::View* ControlOf(LWindow* w, int32_t id)
{
    // Answers null for an unknown id, so placing and showing skip a control that the window does
    // not have.
    return w && w->view ? LControl::Find(w->view.get(), id) : nullptr;
}
void PlaceControl(LWindow* w, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (platform::View* control = ControlOf(w, id))
        w->PlaceSubview(control, x, y, width, height);
}
void PlaceControl(LControlLayoutOwner* v, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (v)
        v->PlaceControl(id, x, y, width, height);
}
void ShowControl(LWindow* w, int32_t id, bool show)
{
    if (platform::View* control = ControlOf(w, id))
        LControl::ShowView(control, show);
}
void ShowControl(LControlLayoutOwner* v, int32_t id, bool show)
{
    if (v)
        v->ShowControl(id, show);
}
bool IsControlShown(LWindow* w, int32_t id)
{
    platform::View* control = ControlOf(w, id);
    // A control inside a hidden panel counts as not shown, even when its own flag says otherwise.
    return control && control->Superview() && !control->IsHiddenOrHasHiddenAncestor();
}
bool IsControlShown(LControlLayoutOwner* v, int32_t id)
{
    return v && v->IsControlShown(id);
}

} // namespace

// ---- cell ----

template <class TOwner>
LLayoutCellT<TOwner>::LLayoutCellT(int32_t minW, int32_t minH, int32_t hWeight, int32_t vWeight,
                                   int32_t hAlign, int32_t vAlign)
    : minWidth(minW), minHeight(minH), horizontalWeight(hWeight), verticalWeight(vWeight),
      horizontalAlignment(hAlign), verticalAlignment(vAlign)
{
}

// The copy is in no row yet, so next starts null. isRoot is copied, and a cloned root stays one
// until a table or another cell takes it.
template <class TOwner>
LLayoutCellT<TOwner>::LLayoutCellT(const LLayoutCellT<TOwner>& o)
    : minWidth(o.minWidth), minHeight(o.minHeight), horizontalWeight(o.horizontalWeight),
      verticalWeight(o.verticalWeight), horizontalAlignment(o.horizontalAlignment),
      verticalAlignment(o.verticalAlignment), columnSpan(o.columnSpan), rowSpan(o.rowSpan),
      maxWidth(o.maxWidth), maxHeight(o.maxHeight), next(nullptr), priority(o.priority), isRoot(o.isRoot),
      visible(o.visible)
{
}

template <class TOwner> void LLayoutCellT<TOwner>::Measure(double)
{
    // Cells whose size does not depend on the threshold need just the plain Measure. A class that
    // forwards Measure() to Measure(2.0) must override this one as well, or the two would call
    // each other without end.
    Measure();
}

template <class TOwner> LLayoutCellT<TOwner>* LLayoutCellT<TOwner>::Clone() const
{
    // A derived class has to override this, or cloning it yields a plain cell without its own
    // fields.
    return new LLayoutCellT<TOwner>(*this);
}

template <class TOwner> double LLayoutCellT<TOwner>::GetStartThreshold(TOwner* owner, int32_t width)
{
    return LayoutStartThresholdForUnit(CharUnit(owner), width);
}

// ---- control cell ----

template <class TOwner>
void LLayoutControlCellT<TOwner>::Layout(TOwner* owner, int32_t x, int32_t y, int32_t width, int32_t height)
{
    PlaceControl(owner, controlId, x, y, width, height);
}

template <class TOwner> void LLayoutControlCellT<TOwner>::Show(TOwner* owner, bool show)
{
    ShowControl(owner, controlId, show);
}

template <class TOwner> bool LLayoutControlCellT<TOwner>::IsShown(TOwner* owner)
{
    return IsControlShown(owner, controlId);
}

template <class TOwner>
void LLayoutControlCellT<TOwner>::CollectCellsWithId(int32_t id, std::vector<LLayoutCellT<TOwner>*>* list)
{
    // Each match is added, so a control that stands in both forms of a two-form cell is listed
    // twice.
    if (id == controlId)
        list->push_back(this);
}

// ---- row ----

template <class TOwner> LLayoutRowT<TOwner>::~LLayoutRowT()
{
    while (firstCell) {
        LLayoutCellT<TOwner>* c = firstCell;
        // The link is read before the cell that holds it is deleted.
        firstCell = c->next;
        delete c;
    }
}

template <class TOwner> void LLayoutRowT<TOwner>::Show(TOwner* window, bool show)
{
    // Passes the call to every cell, without the checks for invisible cells and hidden columns
    // that the table's Show makes.
    for (LLayoutCellT<TOwner>* c = firstCell; c; c = c->next)
        c->Show(window, show);
}

template <class TOwner> bool LLayoutRowT<TOwner>::IsShown(TOwner* window)
{
    for (LLayoutCellT<TOwner>* c = firstCell; c; c = c->next)
        if (c->IsShown(window))
            return true;
    return false;
}

template <class TOwner> void LLayoutRowT<TOwner>::Measure()
{
    for (LLayoutCellT<TOwner>* c = firstCell; c; c = c->next)
        if (c->visible)
            c->Measure();
}

// Invisible cells are not measured and keep their earlier sizes and priority.
template <class TOwner> void LLayoutRowT<TOwner>::Measure(double threshold)
{
    for (LLayoutCellT<TOwner>* c = firstCell; c; c = c->next)
        if (c->visible)
            c->Measure(threshold);
}

template <class TOwner> LLayoutRowT<TOwner>* LLayoutRowT<TOwner>::Clone() const
{
    auto* row = new LLayoutRowT<TOwner>(owner);
    // Each cell clones itself, so derived kinds survive and nested tables are copied in depth.
    for (LLayoutCellT<TOwner>* c = firstCell; c; c = c->next)
        row->Append(c->Clone());
    return row;
}

template <class TOwner> int32_t LLayoutRowT<TOwner>::CellCount() const
{
    int32_t n = 0;
    for (LLayoutCellT<TOwner>* c = firstCell; c; c = c->next)
        ++n;
    return n;
}

template <class TOwner> void LLayoutRowT<TOwner>::Append(LLayoutCellT<TOwner>* cell)
{
    // Cuts the cell from any old followers. The cell must not still stand in another row, since
    // both rows would then delete it.
    cell->next = nullptr;
    // Walking the links instead of the cells lets an empty row take the same path as a filled one.
    LLayoutCellT<TOwner>** p = &firstCell;
    while (*p)
        p = &(*p)->next;
    *p = cell;
}

// ---- table ----

template <class TOwner> LLayoutTableT<TOwner>::LLayoutTableT(TOwner* owner) : owner(owner) {}

template <class TOwner>
LLayoutTableT<TOwner>::LLayoutTableT(const LLayoutTableT<TOwner>& o)
    : LLayoutCellT<TOwner>(o), owner(o.owner), stackingEnabled(o.stackingEnabled),
      stackThreshold(o.stackThreshold), columns(o.columns)
{
    // Counts and computed positions are not taken over, so the copy needs its own Measure.
    LLayoutRowT<TOwner>** tail = &rows;
    for (LLayoutRowT<TOwner>* r = o.rows; r; r = r->next) {
        LLayoutRowT<TOwner>* copy = r->Clone();
        *tail = copy;
        tail = &copy->next;
        // The open row is carried over just when it is already linked, as in a nested table. A
        // plain table's open row is not in the list and is not copied, so end it before cloning.
        if (r == o.openRow)
            openRow = copy;
    }
}

template <class TOwner> LLayoutTableT<TOwner>::~LLayoutTableT()
{
    DeleteRows();
}

template <class TOwner> void LLayoutTableT<TOwner>::Reset(TOwner* window)
{
    // The column attributes survive a reset; rows, counts and the measured state do not.
    owner = window;
    DeleteRows();
    rowCount = columnCount = 0;
    measured = false;
}

template <class TOwner> void LLayoutTableT<TOwner>::DeleteRows()
{
    // A nested table's open row is already in the list, a plain table's is not. The flag makes
    // sure that the open row is deleted exactly once in both cases.
    bool openListed = false;
    while (rows) {
        LLayoutRowT<TOwner>* r = rows;
        rows = r->next;
        if (r == openRow)
            openListed = true;
        delete r;
    }
    if (openRow && !openListed)
        delete openRow;
    openRow = nullptr;
}

template <class TOwner> void LLayoutTableT<TOwner>::BeginRow()
{
    // Finishes the row before it; the new one stays outside the list until EndRow links it.
    EndRow();
    openRow = NewRow();
}

template <class TOwner> void LLayoutTableT<TOwner>::EndRow()
{
    if (!openRow)
        return;
    // Linking at the tail keeps rows in the order they were begun. Before this step searches and
    // counts do not see the row.
    LLayoutRowT<TOwner>** p = &rows;
    while (*p)
        p = &(*p)->next;
    *p = openRow;
    openRow = nullptr;
}

template <class TOwner> void LLayoutTableT<TOwner>::CloseRow()
{
    if (openRow)
        EndRow();
}

template <class TOwner> LLayoutCellT<TOwner>* LLayoutTableT<TOwner>::AddCell(LLayoutCellT<TOwner>* cell)
{
    if (!openRow)
        BeginRow();
    // A null cell becomes an empty one, so the columns after it keep their places.
    if (!cell)
        cell = new LLayoutCellT<TOwner>;
    openRow->Append(cell);
    // A cell left as root would run its own threshold search in Layout and could undo the choice
    // made for the whole table.
    cell->isRoot = false;
    return cell;
}

template <class TOwner> void LLayoutNestedTableT<TOwner>::BeginRow()
{
    // Repeated calls keep filling the same row, so building functions that begin a row still put
    // their cells side by side here.
    if (openRow)
        return;
    // Linked at once, so cells can be found while the row is open. Such a row must not go through
    // the plain table's EndRow, which would append it behind itself and turn the list into a loop.
    openRow = NewRow();
    LLayoutRowT<TOwner>** p = &rows;
    while (*p)
        p = &(*p)->next;
    *p = openRow;
}

template <class TOwner>
LGUILayoutTableColumnAttributes* LLayoutTableT<TOwner>::ColumnAttributes(int32_t column)
{
    if (column < 0)
        return nullptr;
    // The list grows on demand. Growing moves its records, so the pointer returned holds just
    // until a later call or a Measure enlarges the list.
    if (size_t(column) >= columns.size())
        columns.resize(size_t(column) + 1);
    return &columns[size_t(column)];
}

template <class TOwner> bool LLayoutTableT<TOwner>::ColumnShown(int32_t column) const
{
    // Columns without a record count as shown, so a table needs none for its ordinary columns.
    return column < 0 || size_t(column) >= columns.size() || columns[size_t(column)].visible;
}

template <class TOwner> LLayoutCellT<TOwner>* LLayoutTableT<TOwner>::FindCell(int32_t id)
{
    for (LLayoutRowT<TOwner>* r = rows; r; r = r->next)
        for (LLayoutCellT<TOwner>* c = r->firstCell; c; c = c->next) {
            // A cell is tested before its contents, and the first match in row order wins.
            if (c->GetId() == id)
                return c;
            if (LLayoutCellT<TOwner>* found = c->FindCell(id))
                return found;
        }
    return nullptr;
}

template <class TOwner>
void LLayoutTableT<TOwner>::CollectCellsWithId(int32_t id, std::vector<LLayoutCellT<TOwner>*>* list)
{
    for (LLayoutRowT<TOwner>* r = rows; r; r = r->next)
        for (LLayoutCellT<TOwner>* c = r->firstCell; c; c = c->next)
            c->CollectCellsWithId(id, list);
}

template <class TOwner> void LLayoutTableT<TOwner>::CollectIds(std::vector<int32_t>* list)
{
    for (LLayoutRowT<TOwner>* r = rows; r; r = r->next)
        for (LLayoutCellT<TOwner>* c = r->firstCell; c; c = c->next)
            c->CollectIds(list);
}

template <class TOwner> void LLayoutTableT<TOwner>::Show(TOwner* window, bool show)
{
    for (LLayoutRowT<TOwner>* r = rows; r; r = r->next) {
        int32_t column = 0;
        for (LLayoutCellT<TOwner>* c = r->firstCell; c; c = c->next) {
            if (c->visible) {
                // Cells of a hidden column are hidden even when the table is being shown.
                bool hiddenColumn = size_t(column) < columns.size() && !columns[size_t(column)].visible;
                c->Show(window, hiddenColumn ? false : show);
            }
            // Invisible cells still take up their columns, or the cells after them would be
            // checked against the wrong ones.
            column += c->columnSpan;
        }
    }
}

template <class TOwner> bool LLayoutTableT<TOwner>::IsShown(TOwner* window)
{
    for (LLayoutRowT<TOwner>* r = rows; r; r = r->next)
        if (r->IsShown(window))
            return true;
    return false;
}

template <class TOwner> int32_t LLayoutTableT<TOwner>::GetMaxCellsPerRow() const
{
    int32_t most = 0;
    // Counts cells and not columns: a cell that spans three columns counts once.
    for (LLayoutRowT<TOwner>* r = rows; r; r = r->next)
        most = std::max(most, r->CellCount());
    return most;
}

// Measures everything for one threshold: chooses stacking and columns, gives the cells their grid
// slots, combines weights and builds the minimum positions. Afterwards priority holds the next
// lower threshold worth trying, or t itself when nothing would change, which ends the search.
template <class TOwner> void LLayoutTableT<TOwner>::Measure(double t)
{
    // Cells of a row that is not yet linked would otherwise be missed.
    EndRow();
    if (stackingEnabled)
        stacked = stackThreshold >= t;

    double nextThreshold = t;
    // Keeps the largest candidate below t, so the search skips no step. At t 1.25, priorities of
    // 0.3, 1.0 and 1.5 leave 1.0: the first is replaced by the larger second, and the third is not
    // below t.
    auto consider = [&](double p) {
        if (t > p)
            nextThreshold = nextThreshold == t ? p : std::max(nextThreshold, p);
    };
    for (LLayoutRowT<TOwner>* r = rows; r; r = r->next) {
        // Must come before the priorities are read, because measuring a nested table or a two-form
        // cell sets its priority.
        r->Measure(t);
        for (LLayoutCellT<TOwner>* c = r->firstCell; c; c = c->next)
            consider(c->priority);
    }
    // Offers stacking as a later step. At stack threshold 0.6 the cells stand side by side at t
    // 1.0 and are stacked once t falls to 0.6.
    if (stackingEnabled && !stacked)
        consider(stackThreshold);

    // Counts.
    columnCount = 0;
    rowCount = 0;
    int32_t index = 0;
    for (LLayoutRowT<TOwner>* r = rows; r; r = r->next, ++index) {
        int32_t spans = 0, tallest = 0;
        bool any = false;
        for (LLayoutCellT<TOwner>* c = r->firstCell; c; c = c->next) {
            spans += c->columnSpan;
            tallest = std::max(tallest, c->rowSpan);
            any = true;
        }
        columnCount = std::max(columnCount, spans);
        // A row span may reach below the last row: a cell in row 1 that spans 2 makes the count 3.
        // An empty row still counts as one.
        rowCount = any ? std::max(rowCount, index + tallest) : rowCount + 1;
    }

    // Optional columns.
    if (columns.size() < size_t(columnCount))
        columns.resize(size_t(columnCount));
    double highest = 0;
    for (auto& col : columns)
        if (col.hasPriority) {
            // A column with a priority shows while t is at least that high and disappears once the
            // search goes below it.
            col.visible = t >= col.priority;
            if (col.visible)
                highest = std::max(highest, col.priority);
        }
    // Going just below the highest priority shown removes that column next. With columns of 0.6
    // and 1.0 shown at t 1.25 the candidate is 0.9999, unless a cell already offered a step of 1.0
    // or more.
    if (highest > 0) {
        double candidate = highest - 0.0001;
        if (nextThreshold == t || nextThreshold < highest)
            nextThreshold = candidate;
    }

    // Counted cells with their grid slot.
    struct Counted
    {
        LLayoutCellT<TOwner>* cell;
        int32_t row, column;
    };
    std::vector<Counted> counted;
    std::vector<bool> hiddenStart(size_t(columnCount), false);
    index = 0;
    for (LLayoutRowT<TOwner>* r = rows; r; r = r->next, ++index) {
        int32_t column = 0;
        for (LLayoutCellT<TOwner>* c = r->firstCell; c; c = c->next) {
            if (c->visible) {
                // The column in which a cell starts decides; a cell that merely spans into a
                // hidden column still counts.
                if (ColumnShown(column))
                    counted.push_back({c, index, column});
                else if (column < columnCount)
                    hiddenStart[size_t(column)] = true;
            }
            column += c->columnSpan;
        }
    }

    if (stacked) {
        // Positions from an earlier unstacked pass would not match the stacked form.
        columnMinPos.clear(), columnWeights.clear(), columnPos.clear();
        rowMinPos.clear(), rowWeights.clear(), rowPos.clear();
        int32_t w = 0, h = 0, most = 0;
        for (auto& k : counted) {
            // Stacked cells share the width and add up their heights: 100 by 20 and 140 by 30 need
            // 140 by 50.
            w = std::max(w, k.cell->minWidth);
            h = SaturatingAdd(h, k.cell->minHeight);
            most = std::max(most, k.cell->WantedWidth());
        }
        minWidth = w;
        minHeight = h;
        // A stacked table takes spare width but asks for no spare height.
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
            // The smallest weight in a track wins, but the largest wanted size does. Weights of
            // 100 and 0 in one column give 0, so a single fixed cell keeps its column from
            // growing.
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

        // A track without a counted cell still holds the marker and must weigh nothing, not the
        // largest possible amount.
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
        // Summed in 64 bits and capped, so large weights cannot wrap to negative ones.
        horizontalWeight = int32_t(std::min<int64_t>(hw, kLayoutUnlimited));
        verticalWeight = int32_t(std::min<int64_t>(vw, kLayoutUnlimited));
        maxWidth = mw;
        maxHeight = mh;

        // Entry k is where track k starts, so there is one entry more than tracks and the last is
        // the total minimum.
        columnMinPos.assign(size_t(columnCount) + 1, 0);
        rowMinPos.assign(size_t(rowCount) + 1, 0);
        // Cells of one column set the widths first; spanning cells then add what is still lacking,
        // to their last column. Over columns of 40 and 50 a cell that needs 120 lacks 30, so the
        // second column grows to 80. In a single pass a spanning cell met early would widen a
        // column that later cells widen anyway.
        for (int pass = 0; pass < 2; ++pass)
            for (auto& k : counted) {
                LLayoutCellT<TOwner>* cell = k.cell;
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
        // Running sums that match the positions: weights 0, 0, 100 become 0, 0, 0, 100.
        for (size_t c = 0; c < size_t(columnCount); ++c)
            columnWeights[c + 1] = columnWeights[c] + weightOf(colW[c]);
        rowWeights.assign(size_t(rowCount) + 1, 0);
        for (size_t r = 0; r < size_t(rowCount); ++r)
            rowWeights[r + 1] = rowWeights[r] + weightOf(rowW[r]);
        minWidth = columnMinPos.back();
        minHeight = rowMinPos.back();
    }
    // A value equal to t tells the search that no lower threshold would help.
    priority = nextThreshold;
    measured = true;
}

template <class TOwner>
void LLayoutTableT<TOwner>::Positions(const std::vector<int32_t>& minPos,
                                      const std::vector<int32_t>& cumWeights, int32_t total, int32_t minTotal,
                                      int32_t weight, std::vector<int32_t>* out) const
{
    *out = minPos;
    // Without spare space or weight the minimum positions stand, even if they reach past the
    // total.
    if (total > minTotal && weight > 0) {
        int64_t extra = int64_t(total) - minTotal;
        // Minimum positions 0, 50, 90 with running weights 0, 0, 100 and a total of 190 give 0,
        // 50, 190: the second column gets all 100 spare pixels. Dividing the running sums and not
        // the single weights leaves no rounding gap, provided that weight equals the last sum. The
        // product is formed in 64 bits, as it can exceed 32.
        for (size_t k = 0; k < out->size() && k < cumWeights.size(); ++k)
            (*out)[k] = int32_t(minPos[k] + int64_t(cumWeights[k]) * extra / weight);
    }
}

template <class TOwner> void LLayoutTableT<TOwner>::FitToWidth(int32_t width)
{
    // Needs the positions that Measure builds. A stacked table has none and keeps its measured
    // heights.
    if (!measured || stacked)
        return;
    Positions(columnMinPos, columnWeights, width, minWidth, horizontalWeight, &columnPos);
    // Heights start again from zero, because the loop below can only raise them and a row may have
    // become lower at this width.
    std::fill(rowMinPos.begin(), rowMinPos.end(), 0);
    int32_t index = 0;
    for (LLayoutRowT<TOwner>* r = rows; r; r = r->next, ++index) {
        int32_t column = 0;
        for (LLayoutCellT<TOwner>* c = r->firstCell; c; c = c->next) {
            int32_t start = column;
            column += c->columnSpan;
            if (!c->visible || !ColumnShown(start) || column > columnCount)
                continue;
            // The cell gets the full width of its columns here; alignment to its wanted width
            // follows in Layout.
            c->FitToWidth(columnPos[size_t(column)] - columnPos[size_t(start)]);
            int32_t end = index + c->rowSpan;
            if (end <= rowCount) {
                // Just the height missing in the spanned rows is added, to the last of them: rows
                // of 20 and 20 under a cell of 50 lack 10, so the second becomes 30.
                int32_t deficit = rowMinPos[size_t(index)] + c->minHeight - rowMinPos[size_t(end)];
                if (deficit > 0)
                    AddFrom(rowMinPos, size_t(end), deficit);
            }
        }
    }
    minHeight = rowMinPos.empty() ? 0 : rowMinPos.back();
}

template <class TOwner> void LLayoutTableT<TOwner>::SearchThreshold(TOwner* window, int32_t width)
{
    // Starting near the width's own threshold avoids trying forms meant for much wider windows.
    double t = GetStartThreshold(window, width);
    for (;;) {
        Measure(t);
        // Each turn lowers t strictly, so the loop ends. A table too wide at 1.25 that offers 0.6
        // is measured once more at 0.6. When nothing lower is offered, it stays wider than the
        // space given.
        if (minWidth <= width || !(priority < t))
            break;
        t = priority;
    }
    FitToWidth(width);
}

template <class TOwner> void LLayoutTableT<TOwner>::ShowChangedColumns(TOwner* window)
{
    std::vector<bool> touched(columns.size(), false);
    for (LLayoutRowT<TOwner>* r = rows; r; r = r->next) {
        int32_t column = 0;
        for (LLayoutCellT<TOwner>* c = r->firstCell; c; c = c->next) {
            if (c->visible && size_t(column) < columns.size()) {
                auto& col = columns[size_t(column)];
                // Columns with a priority may have changed with the new threshold, so they are
                // applied on each layout; others follow just after their changed flag was set.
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

template <class TOwner>
void LLayoutTableT<TOwner>::Layout(TOwner* window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // A nested table keeps the form that the outer search measured for it.
    if (isRoot)
        SearchThreshold(window, width);
    lastPlacedWidth = width;
    lastPlacedHeight = height;
    if (stacked) {
        int32_t top = y;
        for (LLayoutRowT<TOwner>* r = rows; r; r = r->next) {
            int32_t column = 0;
            for (LLayoutCellT<TOwner>* c = r->firstCell; c; c = c->next) {
                int32_t start = column;
                column += c->columnSpan;
                if (!c->visible || !ColumnShown(start))
                    continue;
                // A cell narrower than the table keeps its wanted width and is moved by its
                // alignment: 100 pixels in 300, centred, start at x + 100.
                int32_t ww = c->WantedWidth(), cx = x, cw = width;
                if (ww < width) {
                    cw = ww;
                    if (c->horizontalAlignment == 1)
                        cx = x + (width - ww) / 2;
                    else if (c->horizontalAlignment == 2)
                        cx = x + width - ww;
                }
                // Stacked cells get their minimum heights, and any height left over stays empty
                // below them.
                c->Layout(window, cx, top, cw, c->minHeight);
                top += c->minHeight;
            }
        }
    } else if (measured) {
        // Computed again, because the width placed can differ from the one fitted. The row
        // positions build on the heights that FitToWidth left behind.
        Positions(columnMinPos, columnWeights, width, minWidth, horizontalWeight, &columnPos);
        Positions(rowMinPos, rowWeights, height, minHeight, verticalWeight, &rowPos);
        int32_t index = 0;
        for (LLayoutRowT<TOwner>* r = rows; r; r = r->next, ++index) {
            int32_t column = 0;
            for (LLayoutCellT<TOwner>* c = r->firstCell; c; c = c->next) {
                int32_t start = column;
                column += c->columnSpan;
                int32_t rowEnd = index + c->rowSpan;
                // Hidden columns are not skipped here; ShowChangedColumns deals with their cells
                // afterwards.
                if (!c->visible || column > columnCount || rowEnd > rowCount)
                    continue;
                int32_t sx = x + columnPos[size_t(start)],
                        sw = columnPos[size_t(column)] - columnPos[size_t(start)];
                int32_t sy = y + rowPos[size_t(index)], sh = rowPos[size_t(rowEnd)] - rowPos[size_t(index)];
                auto align = [](int32_t& pos, int32_t& size, int32_t wanted, int32_t alignment) {
                    // Shrinks a slot that is larger than wanted and shifts it by the spare part. A
                    // slot of 200 for a wanted 80 starts 60 further on when centred and 120
                    // further on with alignment 2. Smaller slots are passed on as they are.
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
    // Comes last, so a column that returns is already in place when it appears.
    ShowChangedColumns(window);
}

// ---- building ----

template <class TOwner>
LLayoutControlCellT<TOwner>* LLayoutTableT<TOwner>::AddControl(int32_t id, int32_t width, int32_t height,
                                                               int32_t hWeight, int32_t vWeight)
{
    // Gives the control a row of its own in a plain table; in a nested one BeginRow keeps the open
    // row.
    BeginRow();
    auto* cell = new LLayoutControlCellT<TOwner>(id, width, height, hWeight, vWeight);
    AddCell(cell);
    EndRow();
    return cell;
}

template <class TOwner> LLayoutCellT<TOwner>* LLayoutTableT<TOwner>::AddStandardSpacing()
{
    int32_t w = 10, h = 10;
    if (owner) {
        w = RoundAddHalfTruncate(1.25 * CharWidth(owner));
        h = RoundAddHalfTruncate(0.59 * LineHeight(owner));
    }
    return AddCell(new LLayoutCellT<TOwner>(w, h, 0, 0));
}

template <class TOwner> LLayoutCellT<TOwner>* LLayoutTableT<TOwner>::AddSpacer(int32_t width, int32_t vWeight)
{
    // The second argument becomes the vertical weight. Since the smallest weight in a row wins, a
    // spacer beside a growing cell needs a weight of its own or it would hold the row at its
    // minimum.
    return AddCell(new LLayoutCellT<TOwner>(width, 0, 0, vWeight));
}

namespace {
template <class T> T* GroupLike(T* table)
{
    // Weights of 100 let the table take spare space both ways; alignment 1 centres it where its
    // slot is larger than wanted.
    table->horizontalWeight = table->verticalWeight = 100;
    table->horizontalAlignment = table->verticalAlignment = 1;
    return table;
}
} // namespace

template <class TOwner> LLayoutTableT<TOwner>* LLayoutTableT<TOwner>::AddNestedTable(TOwner* window)
{
    BeginRow();
    auto* table = GroupLike(new LLayoutNestedTableT<TOwner>(window));
    AddCell(table);
    EndRow();
    return table;
}

template <class TOwner>
LLayoutTableT<TOwner>* LLayoutTableT<TOwner>::AddStackingTable(TOwner* window, double threshold)
{
    BeginRow();
    auto* table = GroupLike(new LLayoutStackingTableT<TOwner>(window, threshold));
    AddCell(table);
    EndRow();
    return table;
}

template <class TOwner>
LLayoutAlternativeCellT<TOwner>*
LLayoutTableT<TOwner>::AddAlternativeControl(int32_t id, const LLayoutCellT<TOwner>& a,
                                             const LLayoutCellT<TOwner>& b, double threshold)
{
    auto* alt = new LLayoutAlternativeCellT<TOwner>(threshold);
    // Joins the open row, whereas AddAlternativeCell makes a row of its own.
    AddCell(alt);
    auto make = [id](const LLayoutCellT<TOwner>& g) {
        // The two cells passed in are just patterns and stay the caller's. Both new cells name the
        // same control, which is placed by whichever form is active.
        auto* cell =
            new LLayoutControlCellT<TOwner>(id, g.minWidth, g.minHeight, g.horizontalWeight, g.verticalWeight,
                                            g.horizontalAlignment, g.verticalAlignment);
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

template <class TOwner>
LLayoutAlternativeCellT<TOwner>* LLayoutTableT<TOwner>::AddAlternativeCell(double threshold)
{
    BeginRow();
    auto* alt = new LLayoutAlternativeCellT<TOwner>(threshold);
    AddCell(alt);
    EndRow();
    return alt;
}

template <class TOwner>
LLayoutTableT<TOwner>* LLayoutTableT<TOwner>::ResetWithMargins(int32_t left, int32_t top, int32_t right,
                                                               int32_t bottom)
{
    // Deletes all earlier rows, so an inner table returned by a previous call is gone as well.
    Reset(owner);
    BeginRow();
    AddCell(new LLayoutCellT<TOwner>(0, top, 100, 0));
    BeginRow();
    // This cell shares the first column with the top and bottom margins. Its horizontal weight of
    // 0 wins over their 100, so the left margin stays fixed and the inner table gets the spare
    // width. The vertical 100 lets the middle row grow.
    AddSpacer(left, 100);
    auto* inner = GroupLike(new LLayoutTableT<TOwner>(owner));
    AddCell(inner);
    AddSpacer(right, 100);
    BeginRow();
    AddCell(new LLayoutCellT<TOwner>(0, bottom, 100, 0));
    CloseRow();
    return inner;
}

template <class TOwner>
LLayoutTableT<TOwner>* LLayoutTableT<TOwner>::AddMarginTable(int32_t left, int32_t top, int32_t right,
                                                             int32_t bottom)
{
    auto* table = GroupLike(new LLayoutTableT<TOwner>(owner));
    AddCell(table);
    // Without an owner no margins are made and the added table itself is answered; otherwise it is
    // the inner one, and content belongs in whichever is returned.
    if (!owner)
        return table;
    return table->ResetWithMargins(left, top, right, bottom);
}

template <class TOwner>
void LLayoutTableT<TOwner>::AddDialogButtonRow(bool ok, bool cancel, bool help, int32_t extraId,
                                               int32_t okWidth, int32_t cancelWidth, int32_t extraWidth)
{
    // All sizes below come from the owner's character width and line height.
    if (!owner)
        return;
    double a = CharWidth(owner), l = LineHeight(owner);
    int32_t b = RoundAddHalfTruncate(1.23 * l), gap = RoundAddHalfTruncate(1.25 * a);
    // A negative width asks for the default of 12 characters, 84 pixels at 7 each; 0 is taken
    // literally.
    auto widthOr = [&](int32_t w) { return w < 0 ? RoundAddHalfTruncate(12 * a) : w; };
    okWidth = widthOr(okWidth);
    cancelWidth = widthOr(cancelWidth);
    extraWidth = widthOr(extraWidth);

    BeginRow();
    // Asked after BeginRow, so the previous row is already linked and counted while the new one is
    // not. The button row then spans as many columns as the fullest row has cells.
    int32_t span = std::max(1, GetMaxCellsPerRow());
    auto* margins = GroupLike(new LLayoutTableT<TOwner>(owner));
    margins->columnSpan = span;
    AddCell(margins);
    int32_t side = RoundAddHalfTruncate(2 * a);
    LLayoutTableT<TOwner>* inner =
        margins->ResetWithMargins(side, RoundAddHalfTruncate(0.94 * l), side, RoundAddHalfTruncate(0.94 * l));
    // The wide form is used until the search falls to 0.3; from there on the narrow one.
    LLayoutAlternativeCellT<TOwner>* alt = inner->AddAlternativeCell(0.3);

    auto button = [&](LLayoutTableT<TOwner>* t, int32_t id, int32_t w, int32_t hAlign) {
        t->AddCell(new LLayoutControlCellT<TOwner>(id, w, b, 0, 0, hAlign, 1));
    };
    // The buttons right of the stretch, with their gaps; answers their width.
    auto trailing = [&](LLayoutTableT<TOwner>* t) {
        int32_t used = 0;
        if (extraId > 0) {
            button(t, extraId, extraWidth, 1);
            used += extraWidth;
            // Gaps are added just between buttons, so the last one ends flush with the margin.
            // Cancel and OK at 84 pixels each with a gap of 9 use 177.
            if (ok || cancel) {
                t->AddCell(new LLayoutCellT<TOwner>(gap, 0, 0, 0));
                used += gap;
            }
        }
        if (cancel) {
            button(t, kCmdCancel, cancelWidth, 1);
            used += cancelWidth;
            if (ok) {
                t->AddCell(new LLayoutCellT<TOwner>(gap, 0, 0, 0));
                used += gap;
            }
        }
        if (ok) {
            button(t, kCmdOK, okWidth, 1);
            used += okWidth;
        }
        return used;
    };

    auto* wide = GroupLike(new LLayoutNestedTableT<TOwner>(owner));
    int32_t used = 0;
    if (help) {
        button(wide, kCmdHelp, b, 1);
        used += b;
    }
    LLayoutCellT<TOwner>* stretch = wide->AddCell(new LLayoutCellT<TOwner>(0, 0, 100, 0));
    used += trailing(wide);
    // Makes the wide form, margins included, at least 60 characters wide, so a narrower dialog
    // moves on to the narrow form. At 7 pixels a character that is 420, less margins of 28, help
    // of 21 and buttons of 177, which leaves 194. Buttons that already need more leave 0.
    stretch->minWidth = std::max(0, RoundAddHalfTruncate(60 * a) - 2 * side - used);
    alt->SetFirst(wide);

    auto* narrow = GroupLike(new LLayoutNestedTableT<TOwner>(owner));
    if (help)
        button(narrow, kCmdHelp, b, 0);
    // Just one gap is required here, and the weight still pushes the buttons to the right edge.
    narrow->AddCell(new LLayoutCellT<TOwner>(gap, 0, 100, 0));
    trailing(narrow);
    alt->SetSecond(narrow);

    inner->CloseRow();
    margins->CloseRow();
    EndRow();
}

// ---- two-form cell ----

template <class TOwner>
LLayoutTwoFormCellT<TOwner>::LLayoutTwoFormCellT(const LLayoutTwoFormCellT<TOwner>& o)
    : LLayoutCellT<TOwner>(o), first(o.first ? o.first->Clone() : nullptr),
      second(o.second ? o.second->Clone() : nullptr), useSecond(o.useSecond), measured(o.measured)
{
}

template <class TOwner> LLayoutTwoFormCellT<TOwner>::~LLayoutTwoFormCellT()
{
    // Both forms are owned, whichever is active; deleting a null form does nothing.
    delete first;
    delete second;
}

namespace {

template <class TOwner>
LLayoutCellT<TOwner>* TakeForm(LLayoutCellT<TOwner>*& slot, LLayoutCellT<TOwner>* cell)
{
    // The first cell put into a slot stays and a later one is deleted, unless it is the same
    // object. Callers must therefore go on with the returned pointer and not with the one they
    // passed.
    if (slot) {
        if (cell != slot)
            delete cell;
        return slot;
    }
    slot = cell;
    if (cell)
        cell->isRoot = false;
    return cell;
}

} // namespace

template <class TOwner>
LLayoutCellT<TOwner>* LLayoutTwoFormCellT<TOwner>::SetFirst(LLayoutCellT<TOwner>* cell)
{
    return TakeForm(first, cell);
}

template <class TOwner>
LLayoutCellT<TOwner>* LLayoutTwoFormCellT<TOwner>::SetSecond(LLayoutCellT<TOwner>* cell)
{
    return TakeForm(second, cell);
}

template <class TOwner> void LLayoutTwoFormCellT<TOwner>::CopyActiveSize()
{
    // Both forms must be set before this is called.
    LLayoutCellT<TOwner>* active = Active();
    if (active->visible) {
        minWidth = active->minWidth;
        minHeight = active->minHeight;
        horizontalWeight = active->horizontalWeight;
        verticalWeight = active->verticalWeight;
    } else {
        // An invisible form takes no room, so leftover sizes must not reach the table.
        minWidth = minHeight = horizontalWeight = verticalWeight = 0;
    }
}

template <class TOwner> void LLayoutTwoFormCellT<TOwner>::Show(TOwner* owner, bool show)
{
    // Just the active form is shown or hidden; the controls of the other are not touched.
    if (HasBothForms())
        Active()->Show(owner, show);
}

template <class TOwner> bool LLayoutTwoFormCellT<TOwner>::IsShown(TOwner* owner)
{
    return HasBothForms() && Active()->IsShown(owner);
}

template <class TOwner> LLayoutCellT<TOwner>* LLayoutTwoFormCellT<TOwner>::FindCell(int32_t id)
{
    if (!HasBothForms())
        return nullptr;
    // Finds cells of the form in use, while the collecting functions below list both forms.
    LLayoutCellT<TOwner>* active = Active();
    return active->GetId() == id ? active : active->FindCell(id);
}

template <class TOwner>
void LLayoutTwoFormCellT<TOwner>::CollectCellsWithId(int32_t id, std::vector<LLayoutCellT<TOwner>*>* list)
{
    if (!HasBothForms())
        return;
    // Cells of the second form come first in the list, then those of the first.
    second->CollectCellsWithId(id, list);
    first->CollectCellsWithId(id, list);
}

template <class TOwner> void LLayoutTwoFormCellT<TOwner>::CollectIds(std::vector<int32_t>* list)
{
    if (!HasBothForms())
        return;
    second->CollectIds(list);
    first->CollectIds(list);
}

// ---- alternative cell ----

template <class TOwner>
LLayoutAlternativeCellT<TOwner>::LLayoutAlternativeCellT(double changeOver) : changeOverThreshold(changeOver)
{
}

// Uses the second form from the change-over threshold downwards and works out which threshold
// could change the result next, for the search of the table around it.
template <class TOwner> void LLayoutAlternativeCellT<TOwner>::Measure(double t)
{
    if (!first || !second)
        return;
    useSecond = changeOverThreshold >= t;
    Active()->Measure(t);
    this->CopyActiveSize();
    // The second form is the last step, so what remains is its own next value, held at or below t.
    if (useSecond)
        priority = std::min(t, second->priority);
    else if (first->priority < t && first->priority > changeOverThreshold)
        priority = first->priority;
    else
        priority = changeOverThreshold;
    measured = true;
}

template <class TOwner> void LLayoutAlternativeCellT<TOwner>::FitToWidth(int32_t width)
{
    if (!first || !second)
        return;
    LLayoutCellT<TOwner>* active = Active();
    if (active->visible) {
        active->FitToWidth(width);
        // The height at the real width replaces the measured one, so the table can size the row by
        // it.
        minHeight = active->minHeight;
    }
}

template <class TOwner>
void LLayoutAlternativeCellT<TOwner>::Layout(TOwner* owner, int32_t x, int32_t y, int32_t width,
                                             int32_t height)
{
    if (!first || !second)
        return;
    // A cell outside any table runs the same search as a root table. Starting at 1.0 with
    // change-over 0.3, a first form that is too wide and has no steps of its own leads straight to
    // the second. Inside a table the form from the last Measure is used.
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
    LLayoutCellT<TOwner>* active = Active();
    if (active->visible)
        active->Layout(owner, x, y, width, height);
}

// The members are defined in this source, so other sources can link just the owner kinds
// instantiated here. A new kind also needs its own set of the small overloads above, from CharUnit
// to IsControlShown.
#define KLANGOR_LAYOUT_ENGINE(TOwner)                                                                        \
    template class LLayoutCellT<TOwner>;                                                                     \
    template class LLayoutRowT<TOwner>;                                                                      \
    template class LLayoutControlCellT<TOwner>;                                                              \
    template class LLayoutTableT<TOwner>;                                                                    \
    template class LLayoutNestedTableT<TOwner>;                                                              \
    template class LLayoutStackingTableT<TOwner>;                                                            \
    template class LLayoutTwoFormCellT<TOwner>;                                                              \
    template class LLayoutAlternativeCellT<TOwner>;
KLANGOR_LAYOUT_ENGINE(LWindow)
KLANGOR_LAYOUT_ENGINE(LControlLayoutOwner)
#undef KLANGOR_LAYOUT_ENGINE
