/*
 * Measures and places a grid of spacers, child views and nested grids, and talks to the views by
 * message. Rows are built first; Measure then derives minimum boundaries, weights and the next
 * smaller scale worth trying, and Layout turns these into positions. A root grid repeats Measure
 * at falling scales until its width fits, then settles row heights, while a nested grid is
 * measured by its parent. The boundary vectors link the steps: Measure fills them, HeightForWidth
 * rewrites the row ones, and Distribute stretches them to the space given.
 */
#include "editor/furniture/startscreen/view_layout_grid.h"

#include "toolkit/paint/views/view_container.h"

#include <algorithm>

using namespace viewmsg;

namespace {

// Looks the id up on every call, so items hold no view pointers and a removed child is simply not
// found. With duplicate ids the first child wins.
LView* FindChildView(LViewLayoutContext* context, int32_t id)
{
    if (!context)
        return nullptr;
    for (LView* v : context->Children())
        if (v->id == id)
            return v;
    return nullptr;
}

// Unbounded weights count as nothing in the sums.
int32_t WeightOf(int32_t w)
{
    return w == kLayoutUnbounded ? 0 : w;
}

} // namespace

double LayoutScaleForUnits(int32_t width, int32_t unitPixels)
{
    // Guards the division below; ScaleForWidth passes 0 when it has no context and so gets 0.3.
    if (unitPixels <= 0)
        return 0.3;
    // The division drops the remainder: with 8-pixel units, 807 pixels are 100 units and give 1.0,
    // while 808 are 101 and give 1.25.
    const int32_t units = width / unitPixels;
    if (units < 31)
        return 0.3;
    if (units < 61)
        return 0.6;
    if (units < 101)
        return 1.0;
    if (units < 126)
        return 1.25;
    return 1.5;
}

double LViewLayoutItem::ScaleForWidth(LViewLayoutContext* context, int32_t w)
{
    return LayoutScaleForUnits(w, context ? context->UnitsToPixelsX(1.0f) : 0);
}

// View items ---------------------------------------------------------------

void LViewLayoutViewItem::Place(LViewLayoutContext* context, int32_t x, int32_t y, int32_t w, int32_t h)
{
    LView* v = FindChildView(context, viewId);
    if (!v)
        return;
    // The message carries edges, not a size: x 10 with w 50 is sent as 10 and 60.
    float box[4] = {float(x), float(y), float(x + w), float(y + h)};
    LTypedValue m = LTypedValue::Record(kSetBounds, box, sizeof box);
    v->HandleEvent(m);
}

void LViewLayoutViewItem::Show(LViewLayoutContext* context, bool shown)
{
    if (LView* v = FindChildView(context, viewId)) {
        LTypedValue m(kSetVisible, shown ? 1 : 0, 0);
        v->HandleEvent(m);
    }
}

bool LViewLayoutViewItem::IsShown(LViewLayoutContext* context)
{
    LView* v = FindChildView(context, viewId);
    if (!v)
        return true;
    uint8_t shown = 1;
    // The view writes its answer into the one byte of shown. A view that does not handle the query
    // counts as shown.
    LTypedValue m(kGetVisible, uint64_t(reinterpret_cast<uintptr_t>(&shown)), 1);
    if (v->HandleEvent(m) != kHandled)
        return true;
    return shown != 0;
}

void LViewLayoutViewItem::CollectById(int32_t id, std::vector<LViewLayoutItem*>& out)
{
    if (GetId() != id)
        return;
    // Doubles a full vector before the push: capacity 0 becomes 1, and 4 becomes 8. Matches are
    // appended, so what the caller already collected stays.
    if (out.size() == out.capacity())
        out.reserve(std::max(2 * out.capacity(), out.size() + 1));
    out.push_back(this);
}

// Rows ---------------------------------------------------------------------

void LViewLayoutRow::Show(LViewLayoutContext* c, bool shown)
{
    for (auto& item : items)
        item->Show(c, shown);
}

// One shown item is enough. Plain spacers answer false, so a row made of them alone is not shown.
bool LViewLayoutRow::IsShown(LViewLayoutContext* c)
{
    for (auto& item : items)
        if (item->IsShown(c))
            return true;
    return false;
}

// Grids --------------------------------------------------------------------

LViewLayoutTable::LViewLayoutTable(const LViewLayoutTable& other)
    : LViewLayoutItem(other), context(other.context), lastWidth(other.lastWidth),
      lastHeight(other.lastHeight), columnFlags(other.columnFlags), collapseEnabled(other.collapseEnabled),
      collapseThreshold(other.collapseThreshold)
{
    // Clone is virtual, so a nested grid is copied with its own rows and the two grids share no
    // items. The context pointers are shared.
    auto copyRow = [](const LViewLayoutRow& row) {
        auto copy = std::make_unique<LViewLayoutRow>();
        copy->context = row.context;
        for (const auto& item : row.items)
            copy->items.push_back(item->Clone());
        return copy;
    };
    for (const auto& row : other.rows)
        rows.push_back(copyRow(*row));
    if (other.pendingRow)
        pendingRow = copyRow(*other.pendingRow);
    // Boundaries and weight positions are not copied, so the copy has to be measured before they
    // can be used.
    measured = false;
    collapsed = false;
}

// Takes a new context and drops the rows, including an unfinished one. Column flags and collapse
// settings survive.
void LViewLayoutTable::Reset(LViewLayoutContext* c)
{
    context = c;
    rows.clear();
    pendingRow.reset();
    rowCount = 0;
    measured = false;
}

void LViewLayoutTable::Clear()
{
    rows.clear();
    pendingRow.reset();
}

void LViewLayoutTable::BeginRow()
{
    // Opening a row closes the one before it, so calls to EndRow between rows are optional.
    EndPendingRow();
    pendingRow = std::make_unique<LViewLayoutRow>();
    pendingRow->context = context;
}

void LViewLayoutTable::EndRow()
{
    // The move leaves pendingRow null, so a second EndRow adds nothing. Until a row gets here,
    // searches and visits do not see it.
    if (pendingRow)
        rows.push_back(std::move(pendingRow));
}

void LViewLayoutTable::EndPendingRow()
{
    if (pendingRow)
        EndRow();
}

// The row takes ownership; the returned pointer stays good while the row keeps the item, since
// growing the vector moves the owners and not the items.
LViewLayoutItem* LViewLayoutTable::AddItem(std::unique_ptr<LViewLayoutItem> item)
{
    if (!pendingRow)
        BeginRow();
    if (!item)
        item = std::make_unique<LViewLayoutItem>();
    // Clearing root stops a nested grid from choosing its own scale in Layout; it follows the one
    // its parent measures with.
    item->root = false;
    LViewLayoutItem* raw = item.get();
    pendingRow->items.push_back(std::move(item));
    return raw;
}

LViewLayoutTable* LViewLayoutTable::AddNestedTable()
{
    auto table = std::make_unique<LViewLayoutTable>();
    table->context = context;
    return static_cast<LViewLayoutTable*>(AddItem(std::move(table)));
}

LViewLayoutViewItem* LViewLayoutTable::AddViewItem(int32_t viewId, int32_t w, int32_t h, int32_t hw, int32_t vw,
                                                   int32_t ha, int32_t va)
{
    auto item = std::make_unique<LViewLayoutViewItem>(viewId);
    item->width = w;
    item->height = h;
    item->hweight = hw;
    item->vweight = vw;
    item->halign = ha;
    item->valign = va;
    return static_cast<LViewLayoutViewItem*>(AddItem(std::move(item)));
}

LViewLayoutItem* LViewLayoutTable::AddGap(int32_t w, int32_t h, int32_t hw, int32_t vw)
{
    LViewLayoutItem* item = AddItem(nullptr);
    item->width = w;
    item->height = h;
    item->hweight = hw;
    item->vweight = vw;
    return item;
}

// The reference is good until the vector grows again, which a call for a higher column or a
// Measure can cause. Entries added by growth start as shown.
LViewLayoutColumnFlags& LViewLayoutTable::ColumnFlags(int32_t column)
{
    if (column >= int32_t(columnFlags.size()))
        columnFlags.resize(size_t(column) + 1);
    return columnFlags[size_t(column)];
}

// Columns are counted from the visible items: spans 2, 1, 1 start at columns 0, 2, 3, and hiding
// the first moves the others to 0 and 1. A row span reserves no cells in the rows below, and a row
// with nothing visible still uses up its index.
void LViewLayoutTable::ForEachVisible(const std::function<void(LViewLayoutItem&, int32_t, int32_t)>& f) const
{
    int32_t r = 0;
    for (const auto& row : rows) {
        int32_t c = 0;
        for (const auto& item : row->items) {
            if (!item->visible)
                continue;
            f(*item, r, c);
            c += std::max(item->colspan, 1);
        }
        ++r;
    }
}

double LViewLayoutTable::ScaleForWidth(LViewLayoutContext* c, int32_t w)
{
    return LViewLayoutItem::ScaleForWidth(c ? c : context, w);
}

void LViewLayoutTable::Measure(double scale)
{
    // 1.
    EndPendingRow();
    if (collapseEnabled)
        collapsed = scale <= collapseThreshold;

    // 2. The next scale to try: the largest bound below this one.
    double next = scale;
    // While next equals scale, no bound has been found. At scale 1.0 the bounds 0.3, 0.8 and 1.25
    // give 0.3, then 0.8, and the last is ignored for not being smaller.
    auto consider = [&](double bound) {
        if (bound < scale)
            next = next == scale ? bound : std::max(next, bound);
    };
    for (auto& row : rows)
        for (auto& item : row->items)
            if (item->visible) {
                // Items go first because measuring a nested grid sets the size, weights and limits
                // that the steps below read.
                item->Measure(scale);
                consider(item->scaleBound);
            }
    // Dropping to the threshold would switch to the stacked form, so it is a scale worth trying.
    if (collapseEnabled && !collapsed)
        consider(collapseThreshold);

    // 3.
    columnCount = 0;
    rowCount = int32_t(rows.size());
    ForEachVisible([&](LViewLayoutItem& item, int32_t r, int32_t c) {
        columnCount = std::max(columnCount, c + std::max(item.colspan, 1));
        // Counts reach past the last row or column when a span does, so the vectors sized from
        // them have room for every start index below.
        rowCount = std::max(rowCount, r + std::max(item.rowspan, 1));
    });

    // 4. Column thresholds.
    if (int32_t(columnFlags.size()) < columnCount)
        columnFlags.resize(size_t(columnCount));
    // Flags are settled before any size is summed, because ColumnShown decides which items count.
    // A threshold equal to the scale still shows its column.
    double largest = 0;
    for (LViewLayoutColumnFlags& f : columnFlags)
        if (f.hasThreshold) {
            f.shown = f.threshold <= scale;
            largest = std::max(largest, f.threshold);
        }
    // Goes just under the threshold so that the next try drops the column: at scale 1.5, a
    // threshold of 1.25 with no other bound gives 1.2499.
    if (largest > 0 && (next == scale || next < largest))
        next = largest - 0.0001;

    if (collapsed) {
        // 5. One stacked column.
        colBounds.clear();
        colWeightPos.clear();
        colPlaced.clear();
        rowBounds.clear();
        rowWeightPos.clear();
        rowPlaced.clear();
        width = 0;
        height = 0;
        maxWidth = 0;
        ForEachVisible([&](LViewLayoutItem& item, int32_t, int32_t c) {
            if (!ColumnShown(c))
                return;
            // Stacking needs the widest item and the sum of the heights; the boundary vectors stay
            // empty, and Layout does not read them in this form.
            width = std::max(width, item.width);
            height += item.height;
            maxWidth = std::max(maxWidth, item.OwnWidth());
        });
        scaleBound = next;
        measured = true;
        return;
    }

    // 6. Weights and limits per row and column.
    std::vector<int32_t> rowWeight(size_t(rowCount), kLayoutUnbounded), rowLimit(size_t(rowCount), 0);
    std::vector<int32_t> colWeight(size_t(columnCount), kLayoutUnbounded), colLimit(size_t(columnCount), 0);
    // The smallest weight wins, so one fixed item, with weight 0, keeps its whole row or column
    // from stretching, while the limit follows the largest item. A spanning item counts toward its
    // first row and column. Where no item starts, the weight stays unbounded and adds nothing
    // later.
    ForEachVisible([&](LViewLayoutItem& item, int32_t r, int32_t c) {
        rowWeight[size_t(r)] = std::min(rowWeight[size_t(r)], item.vweight);
        rowLimit[size_t(r)] = std::max(rowLimit[size_t(r)], item.OwnHeight());
        colWeight[size_t(c)] = std::min(colWeight[size_t(c)], item.hweight);
        colLimit[size_t(c)] = std::max(colLimit[size_t(c)], item.OwnWidth());
    });
    for (int32_t c = 0; c < columnCount; ++c)
        if (!ColumnShown(c))
            colWeight[size_t(c)] = 0;

    // 7. The grid's own weights and limits.
    auto sums = [](const std::vector<int32_t>& weights, const std::vector<int32_t>& limits, int32_t* weight,
                   int32_t* limit) {
        // Sums run in 64 bits and stop at the unbounded mark: limits 100 and 50 give 150, and 100
        // with an unbounded one gives unbounded. The weight is capped one below the mark, so a
        // real sum cannot be mistaken for it.
        int64_t w = 0, l = 0;
        for (size_t i = 0; i < weights.size(); ++i) {
            if (weights[i] == kLayoutUnbounded)
                continue;
            w += weights[i];
            if (l != kLayoutUnbounded)
                l = limits[i] == kLayoutUnbounded ? kLayoutUnbounded : std::min<int64_t>(l + limits[i], kLayoutUnbounded);
        }
        *weight = int32_t(std::min<int64_t>(w, kLayoutUnbounded - 1));
        *limit = int32_t(l);
    };
    sums(rowWeight, rowLimit, &vweight, &maxHeight);
    sums(colWeight, colLimit, &hweight, &maxWidth);

    // 8. Minimum boundaries: single spans first, then all.
    colBounds.assign(size_t(columnCount) + 1, 0);
    rowBounds.assign(size_t(rowCount) + 1, 0);
    // Single spans fix the boundaries first, so a wide item adds just what is still lacking.
    // Columns of 50 and 30 give 0, 50, 80; an item 100 wide across both lacks 20, which goes to
    // the last boundary and makes 0, 50, 100.
    for (int pass = 1; pass <= 2; ++pass)
        ForEachVisible([&](LViewLayoutItem& item, int32_t r, int32_t c) {
            // An item that starts in a hidden column asks for neither width nor height.
            if (!ColumnShown(c))
                return;
            const int32_t k = std::max(item.colspan, 1), rk = std::max(item.rowspan, 1);
            if ((pass == 1 && k == 1) || pass == 2) {
                if (c + k <= columnCount) {
                    const int32_t need = item.width - (colBounds[size_t(c + k)] - colBounds[size_t(c)]);
                    if (need > 0)
                        for (size_t i = size_t(c + k); i < colBounds.size(); ++i)
                            colBounds[i] += need;
                }
            }
            if ((pass == 1 && rk == 1) || pass == 2) {
                if (r + rk <= rowCount) {
                    const int32_t need = item.height - (rowBounds[size_t(r + rk)] - rowBounds[size_t(r)]);
                    if (need > 0)
                        for (size_t i = size_t(r + rk); i < rowBounds.size(); ++i)
                            rowBounds[i] += need;
                }
            }
        });

    // 9.
    colWeightPos.assign(size_t(columnCount) + 1, 0);
    // Running totals, one per boundary: weights 1, 0, 3 become 0, 1, 1, 4, the form Distribute
    // expects.
    for (int32_t c = 0; c < columnCount; ++c)
        colWeightPos[size_t(c) + 1] = colWeightPos[size_t(c)] + WeightOf(colWeight[size_t(c)]);
    rowWeightPos.assign(size_t(rowCount) + 1, 0);
    for (int32_t r = 0; r < rowCount; ++r)
        rowWeightPos[size_t(r) + 1] = rowWeightPos[size_t(r)] + WeightOf(rowWeight[size_t(r)]);
    // Each vector has one entry more than its count, so back() works for an empty grid too and
    // gives 0.
    width = colBounds.back();
    height = rowBounds.back();

    // 10.
    scaleBound = next;
    measured = true;
}

// Moves each boundary by its share of the spare room. Boundaries 0, 50, 80, 100 with weight
// positions 0, 1, 1, 4 and size 140 have 40 to share and become 0, 60, 90, 140. Working from
// running totals keeps rounding from adding up, and the last boundary lands on size.
void LViewLayoutTable::Distribute(std::vector<int32_t>& placed, const std::vector<int32_t>& bounds,
                                  const std::vector<int32_t>& weightPos, int32_t size) const
{
    placed = bounds;
    if (bounds.empty())
        return;
    const int64_t extra = int64_t(size) - bounds.back();
    const int64_t total = weightPos.empty() ? 0 : weightPos.back();
    // With no spare room or no weights the minimum boundaries stand; nothing is shrunk.
    if (extra <= 0 || total <= 0)
        return;
    for (size_t i = 0; i < placed.size(); ++i)
        placed[i] = int32_t(bounds[i] + int64_t(weightPos[i]) * extra / total);
}

void LViewLayoutTable::HeightForWidth(int32_t w)
{
    if (!measured || collapsed)
        return;
    Distribute(colPlaced, colBounds, colWeightPos, w);
    // Heights may depend on the width an item gets, so the rows are built again from zero once the
    // columns are placed. Measured row heights are replaced, not added to.
    std::fill(rowBounds.begin(), rowBounds.end(), 0);
    ForEachVisible([&](LViewLayoutItem& item, int32_t r, int32_t c) {
        if (!ColumnShown(c))
            return;
        const int32_t k = std::max(item.colspan, 1), rk = std::max(item.rowspan, 1);
        if (c + k > columnCount || r + rk > rowCount)
            return;
        item.HeightForWidth(colPlaced[size_t(c + k)] - colPlaced[size_t(c)]);
        const int32_t need = item.height - (rowBounds[size_t(r + rk)] - rowBounds[size_t(r)]);
        if (need > 0)
            for (size_t i = size_t(r + rk); i < rowBounds.size(); ++i)
                rowBounds[i] += need;
    });
    if (!rowBounds.empty())
        height = rowBounds.back();
}

void LViewLayoutTable::Layout(LViewLayoutContext* c, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (c)
        context = c;
    // 1. The root tries smaller scales until its content fits.
    if (root) {
        double s = ScaleForWidth(context, w);
        for (;;) {
            Measure(s);
            if (width <= w)
                break;
            const double next = scaleBound;
            // The next scale must be strictly smaller, or the loop would not end. When there is
            // none, the content stays wider than w.
            if (!(next < s))
                break;
            s = next;
        }
        // Has to follow the last Measure, which resets the row boundaries to their minimum.
        HeightForWidth(w);
    } else if (!measured) {
        // Reached when no parent has measured this grid; 2.0 lies above every scale
        // LayoutScaleForUnits returns.
        Measure(2.0);
    }

    if (!collapsed) {
        // 2.
        Distribute(colPlaced, colBounds, colWeightPos, w);
        Distribute(rowPlaced, rowBounds, rowWeightPos, h);
        // 3.
        auto align = [](int32_t slot, int32_t own, int32_t how, int32_t* size) {
            // An item 60 wide in a slot of 100 keeps its 60 and moves by 20 when centred or 40
            // when set to the far side. One as large as the slot or larger gets the slot's size
            // and no offset.
            if (slot > own) {
                *size = own;
                return how == 1 ? (slot - own) / 2 : how == 2 ? slot - own : 0;
            }
            *size = slot;
            return 0;
        };
        ForEachVisible([&](LViewLayoutItem& item, int32_t r, int32_t col) {
            const int32_t k = std::max(item.colspan, 1), rk = std::max(item.rowspan, 1);
            if (col + k > columnCount || r + rk > rowCount)
                return;
            const int32_t slotW = colPlaced[size_t(col + k)] - colPlaced[size_t(col)];
            const int32_t slotH = rowPlaced[size_t(r + rk)] - rowPlaced[size_t(r)];
            int32_t iw = 0, ih = 0;
            // A stretching item answers its maximum here, unbounded by default, and so fills the
            // slot.
            const int32_t dx = align(slotW, item.OwnWidth(), item.halign, &iw);
            const int32_t dy = align(slotH, item.OwnHeight(), item.valign, &ih);
            // Overwritten for each item, so the grid ends up holding the size of the item placed
            // last.
            lastWidth = iw;
            lastHeight = ih;
            item.Place(context, x + colPlaced[size_t(col)] + dx, y + rowPlaced[size_t(r)] + dy, iw, ih);
        });
    } else {
        // 4. Stacked, each line narrowed to the grid.
        int32_t top = y;
        ForEachVisible([&](LViewLayoutItem& item, int32_t, int32_t col) {
            if (!ColumnShown(col))
                return;
            // Height h plays no part in stacking: each item takes its own height and pushes the
            // next one down.
            const int32_t iw = std::min(item.OwnWidth(), w);
            const int32_t dx = item.halign == 1 ? (w - iw) / 2 : item.halign == 2 ? w - iw : 0;
            lastWidth = iw;
            lastHeight = item.height;
            item.Place(context, x + dx, top, iw, item.height);
            top += item.height;
        });
    }

    // 5. Columns whose flags changed show or hide their items.
    ForEachVisible([&](LViewLayoutItem& item, int32_t, int32_t col) {
        if (col >= int32_t(columnFlags.size()))
            return;
        const LViewLayoutColumnFlags& f = columnFlags[size_t(col)];
        // Measure changes shown without setting dirty, so threshold columns are sent their state
        // on every layout; other columns are sent it just when marked.
        if (f.hasThreshold || f.dirty)
            item.Show(context, f.shown);
    });
    // Cleared after the walk, since one flag serves the items of all rows.
    for (LViewLayoutColumnFlags& f : columnFlags)
        f.dirty = false;
}

// Showing the grid does not bring back hidden columns, because both flags must agree.
void LViewLayoutTable::Show(LViewLayoutContext* c, bool shown)
{
    ForEachVisible([&](LViewLayoutItem& item, int32_t, int32_t col) {
        if (col < int32_t(columnFlags.size()))
            item.Show(c, columnFlags[size_t(col)].shown && shown);
        else
            item.Show(c, shown);
    });
}

bool LViewLayoutTable::IsShown(LViewLayoutContext* c)
{
    for (auto& row : rows)
        if (row->IsShown(c))
            return true;
    return false;
}

// Searches depth first and tests an item before its contents. Spacers and nested grids answer -1,
// so that id finds the first of them.
LViewLayoutItem* LViewLayoutTable::FindItem(int32_t id)
{
    for (auto& row : rows)
        for (auto& item : row->items) {
            if (item->GetId() == id)
                return item.get();
            if (LViewLayoutItem* inner = item->FindItem(id))
                return inner;
        }
    return nullptr;
}

void LViewLayoutTable::CollectById(int32_t id, std::vector<LViewLayoutItem*>& out)
{
    for (auto& row : rows)
        for (auto& item : row->items)
            item->CollectById(id, out);
}

// Reaches invisible items too, each grid before its contents. The visitor must not add or remove
// rows or items, as the loops are still walking those vectors.
void LViewLayoutTable::Visit(const std::function<void(LViewLayoutItem&)>& visitor)
{
    for (auto& row : rows)
        for (auto& item : row->items) {
            visitor(*item);
            item->Visit(visitor);
        }
}
