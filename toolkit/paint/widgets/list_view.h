#pragma once

// The custom-drawn report list of view dialogs: a header row with one title
// per column and a sort arrow over a vertically scrolling area of text rows
// with hover and multiple selection. Four views: the list (header, titles,
// row data, sorting and the messages dialogs use), its scroller (id 1) below
// the header, and the rows view (id 10) inside the scroller. Every command of
// a child reaches the dialog as the list's own command with the child's
// extra value (0 clicks, 1 or 2 scrolling).

#include "toolkit/paint/views/scroll_container.h"
#include "toolkit/paint/widgets/container_control.h"
#include "toolkit/window/base/window.h"

#include <vector>

namespace viewmsg {
// The list. Row messages carry a pointer to {int row} (or {int row, int
// column}) in the size field.
constexpr uint32_t kListSetTitles = 0x360007EA;
constexpr uint32_t kListAppendRow = 0x360007E9;
constexpr uint32_t kListAppendRowWithData = 0x360007EB;
constexpr uint32_t kListDeleteAll = 0x060007E9;
constexpr uint32_t kListDeleteSelected = 0x060007EB;
constexpr uint32_t kListDeleteRow = 0x0E0007EC;
constexpr uint32_t kListGetCellText = 0x080007E9;
constexpr uint32_t kListGetRowCount = 0x0C0007E9;
constexpr uint32_t kListGetFirstSelected = 0x0C0007EA;
constexpr uint32_t kListGetColumnCount = 0x0C0007EB;
constexpr uint32_t kListCopyRows = 0x100007E9;
constexpr uint32_t kListGetUserData = 0x100007EA;
constexpr uint32_t kListSetUserData = 0x120007EC;
constexpr uint32_t kListSetCellText = 0x120007ED;
constexpr uint32_t kListSetHeaderBackground = 0x160007E9;
constexpr uint32_t kListIsEmpty = 0x180007E9;
constexpr uint32_t kListIsRowSelected = 0x180007EA;
constexpr uint32_t kListSetRowSelected = 0x1A0007E9;
constexpr uint32_t kListSetTitleAlignment = 0x0E0007EA;
constexpr uint32_t kListSetRowAlignment = 0x0E0007EB;
constexpr uint32_t kListSetRowHeightFactor = 0x220007E9;
// The scroller: lay out again.
constexpr uint32_t kListRelayout = 0x060007EA;
// The rows view.
constexpr uint32_t kListSetColumnCount = 0x0E0007E9;
constexpr uint32_t kListSetRows = 0x120007E9;
constexpr uint32_t kGetContentHeight = 0x1C000101;
} // namespace viewmsg

struct LViewListCell
{
    char text[260] = {};
    uint64_t value = 0;
};

struct LViewListRow
{
    LViewListRow* next = nullptr;
    std::vector<LViewListCell> cells; // the cell count is cells.size()
    uint64_t userData = 0;
    bool selected = false;

    // One cell per string, each value 0.
    void SetCellTexts(const std::vector<LStringShortTemplate<char>>& texts);
    // The text sorting reads: a column beyond the cells reads the first
    // cell, a row without cells reads "".
    const char* SortText(uint64_t column) const;
};

// The list's rows in display order; owns them.
class LViewListRowList
{
public:
    LViewListRowList() = default;
    ~LViewListRowList() { Clear(); }
    LViewListRowList(const LViewListRowList&) = delete;
    LViewListRowList& operator=(const LViewListRowList&) = delete;

    void Append(LViewListRow* row);
    void Clear();
    // Frees the rows the predicate picks; the others keep their order.
    template <class F> void RemoveIf(F pick)
    {
        LViewListRow** link = &head;
        tail = nullptr;
        while (*link) {
            LViewListRow* r = *link;
            if (pick(r)) {
                *link = r->next;
                delete r;
                --count;
            } else {
                tail = r;
                link = &r->next;
            }
        }
    }
    LViewListRow* At(int64_t index) const;
    // Relinks the rows in this order (the same rows).
    void Relink(const std::vector<LViewListRow*>& order);

    LViewListRow* head = nullptr;
    LViewListRow* tail = nullptr;
    uint64_t count = 0;
};

// Case-insensitive comparison of list texts: ASCII letters fold, other bytes
// compare by value. Below, at or above zero.
int CompareListTexts(const char* a, const char* b);
// Orders the rows by the column's texts, ascending or descending; rows that
// compare equal keep their order.
void SortListRows(LViewListRowList& rows, uint64_t column, bool ascending);
// Frees a caller's row list (rows the list handed out).
void FreeListRows(LList<LViewListRow>& rows);

class LViewListRows : public LView
{
public:
    static constexpr int32_t kId = 10;

    LViewListRows(LViewContainer* parent, int32_t id);

    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;
    void OnCreate() override;
    virtual void PaintRowBackground(LPaintContext& context, int64_t row, bool selected, float y);
    virtual void OnMove(int32_t x, int32_t y);
    virtual void OnPress(int32_t x, int32_t y);
    virtual void OnRelease(int32_t x, int32_t y);
    virtual void OnDoubleClick(int32_t x, int32_t y);

    // The row under a local y; 0 while the row height is 0.
    int64_t RowAt(int32_t y) const;
    uint64_t RowCount() const { return rows ? rows->count : 0; }
    float ContentHeight() const { return rowHeight * float(RowCount()); }
    void InvalidateRow(int64_t row);

    LViewListRowList* rows = nullptr;
    LFontSpec font{{}, 1.0f, kFontSizeSystemMultiple, 1.0f, 0};
    float rowHeight = 0;
    float columnWidth = 0;
    uint64_t columnCount = 0;
    int64_t hoverRow = -1;
    int64_t pressedRow = -1;
    LGuiColor hoverColour = viewcolours::Rgb(0x30, 0x31, 0x37);
    LGuiColor selectedColour = viewcolours::Rgb(0x41, 0x43, 0x4c);
    int32_t textAlignment = 0;
    // The list's enabled state reaches here by its broadcast.
    bool enabled = true;
};

class LViewListScroller : public LViewScrollContainer
{
public:
    static constexpr int32_t kId = 1;

    LViewListScroller(LViewContainer* parent, int32_t id);

    uint32_t HandleEvent(LTypedValue& m) override;
    void OnCreate() override;
    void OnResized() override;
    void NeedsScrollBars(bool* vertical, bool* horizontal) override;
    virtual void CreateContent();

    LHandle rowsHandle = 0;
};

class LViewList : public LViewContainerControl
{
public:
    LViewList(LViewContainer* parent, int32_t id, const LViewBox& rect);
    ~LViewList() override;

    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;
    void OnCreate() override;
    void OnChildCommand(int32_t childId, uint64_t extra) override;
    void OnResized() override;

    // The header's height: 0.7 units and the font size.
    int32_t HeaderHeight();
    // The header column under a local x (0 without columns).
    int32_t ColumnAt(int32_t x) const;
    // Sorts by the sorted column and redraws.
    void SortRows();
    // Lays the scroller out again and redraws, after the rows changed.
    void RowsChanged();
    LView* Scroller() const;
    LView* RowsView() const;

    std::vector<LStringShortTemplate<char>> titles;
    LViewListRowList rows;
    uint64_t columnCount = 0;
    int32_t columnUnderPointer = -1;
    int32_t pressedColumn = -1;
    LHandle scrollerHandle = 0;
    LHandle rowsHandle = 0;
    int32_t sortedColumn = -1;
    bool ascending = true;
    int32_t titleAlignment = 1;
    LGuiColor headerBackground;
    LGuiColor separatorColour = viewcolours::Rgb(0x64, 0x64, 0x64);

private:
    uint32_t AppendRow(LTypedValue& m, bool withData);
};
