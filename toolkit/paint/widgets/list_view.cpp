#include "toolkit/paint/widgets/list_view.h"

#include "platform/graphics/canvas.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace viewmsg;

namespace {

LGuiSolidBrush Opaque(const LGuiColor& c)
{
    return LGuiSolidBrush(LGuiColorAlpha{c.rgb, 255});
}

const LGuiColor kWhite = viewcolours::Rgb(0xff, 0xff, 0xff);

uint32_t AnswerBool(LTypedValue& m, bool answer)
{
    if (!m.value)
        return kPayloadError;
    *static_cast<uint8_t*>(m.Pointer()) = answer ? 1 : 0;
    return kHandled;
}

uint32_t AnswerInt(LTypedValue& m, int32_t answer)
{
    if (!m.value)
        return kPayloadError;
    std::memcpy(m.Pointer(), &answer, 4);
    return kHandled;
}

// The row (and column) a row message names through its size field.
bool RowArgument(const LTypedValue& m, int32_t* row, int32_t* column = nullptr)
{
    if (!m.size)
        return false;
    const int32_t* p = reinterpret_cast<const int32_t*>(uintptr_t(m.size));
    *row = p[0];
    if (column)
        *column = p[1];
    return true;
}

// A UTF-8 text cut to 259 bytes on a character boundary.
void CopyCut(char* dst, const char* text)
{
    LTypedValue m(kTypeSetText, uint64_t(reinterpret_cast<uintptr_t>(text)), 0);
    LTypedValue::GetString(m, dst);
}

void SendTo(LView* v, uint32_t code, uint64_t value, uint64_t size)
{
    if (LView::IsSentinel(v))
        return;
    LTypedValue m(code, value, size);
    v->HandleEvent(m);
}

} // namespace

// ---- rows ----

void LViewListRow::SetCellTexts(const std::vector<LStringShortTemplate<char>>& texts)
{
    cells.assign(texts.size(), LViewListCell{});
    for (size_t i = 0; i < texts.size(); ++i)
        std::memcpy(cells[i].text, texts[i].data, sizeof cells[i].text);
}

const char* LViewListRow::SortText(uint64_t column) const
{
    if (cells.empty())
        return "";
    return column < cells.size() ? cells[column].text : cells[0].text;
}

void LViewListRowList::Append(LViewListRow* row)
{
    row->next = nullptr;
    if (tail)
        tail->next = row;
    else
        head = row;
    tail = row;
    ++count;
}

void LViewListRowList::Clear()
{
    while (head) {
        LViewListRow* next = head->next;
        delete head;
        head = next;
    }
    tail = nullptr;
    count = 0;
}

LViewListRow* LViewListRowList::At(int64_t index) const
{
    if (index < 0 || uint64_t(index) >= count)
        return nullptr;
    LViewListRow* r = head;
    for (int64_t i = 0; i < index; ++i)
        r = r->next;
    return r;
}

void LViewListRowList::Relink(const std::vector<LViewListRow*>& order)
{
    head = tail = nullptr;
    for (LViewListRow* r : order) {
        if (tail)
            tail->next = r;
        else
            head = r;
        tail = r;
    }
    if (tail)
        tail->next = nullptr;
}

int CompareListTexts(const char* a, const char* b)
{
    auto fold = [](char c) {
        unsigned char u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
    };
    for (size_t i = 0;; ++i) {
        int ca = fold(a[i]), cb = fold(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

void SortListRows(LViewListRowList& rows, uint64_t column, bool ascending)
{
    std::vector<LViewListRow*> order;
    order.reserve(rows.count);
    for (LViewListRow* r = rows.head; r; r = r->next)
        order.push_back(r);
    // Stable: equal rows never pass each other, in either direction.
    std::stable_sort(order.begin(), order.end(), [column, ascending](const LViewListRow* a, const LViewListRow* b) {
        int c = CompareListTexts(a->SortText(column), b->SortText(column));
        return ascending ? c < 0 : c > 0;
    });
    rows.Relink(order);
}

void FreeListRows(LList<LViewListRow>& rows)
{
    while (rows.head) {
        LViewListRow* next = rows.head->next;
        delete rows.head;
        rows.head = next;
    }
}

// ---- the rows view ----

LViewListRows::LViewListRows(LViewContainer* parent, int32_t id) : LView(parent, id) {}

void LViewListRows::OnCreate()
{
    font = LFontSpec{{}, float(UnitsToPixelsY(1.0f)), kFontSizePixels, 1.0f, 0};
    rowHeight = font.size + float(2 * UnitsToPixelsY(0.3f));
}

int64_t LViewListRows::RowAt(int32_t y) const
{
    if (rowHeight == 0)
        return 0;
    return int64_t(float(y) / rowHeight);
}

void LViewListRows::InvalidateRow(int64_t row)
{
    if (row < 0 || uint64_t(row) >= RowCount())
        return;
    float top = bounds.y1 + float(row) * rowHeight;
    InvalidateRect({bounds.x1, top, bounds.x2, top + rowHeight});
}

void LViewListRows::PaintRowBackground(LPaintContext& c, int64_t row, bool selected, float y)
{
    if (selected)
        c.FillRect(Opaque(selectedColour), bounds.x1, y + 1, bounds.Width(), rowHeight - 1);
    else if (row == hoverRow)
        c.FillRect(Opaque(hoverColour), bounds.x1, y + 1, bounds.Width(), rowHeight - 1);
}

void LViewListRows::Paint(LPaintContext& c)
{
    if (!rows || rowHeight <= 0)
        return;
    c.SelectFont(font);
    float cw = bounds.Width() / float(std::max<uint64_t>(1, columnCount));
    float p = float(UnitsToPixelsX(0.8f));
    const int format[4] = {textAlignment, 1, 0, 3};
    // Only the rows the dirty area reaches.
    double top = c.area.y, bottom = c.area.y + c.area.height;
    int64_t i = 0;
    for (LViewListRow* r = rows->head; r; r = r->next, ++i) {
        float y = bounds.y1 + float(i) * rowHeight;
        if (y + rowHeight < top)
            continue;
        if (y > bottom)
            break;
        PaintRowBackground(c, i, r->selected, y);
        for (size_t k = 0; k < r->cells.size(); ++k) {
            float left = bounds.x1 + float(k) * cw + p;
            const float box[4] = {left, y, left + (cw - 2 * p), y + rowHeight};
            c.DrawTextInRect(r->cells[k].text, box, format, Opaque(kWhite));
        }
    }
}

uint32_t LViewListRows::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kListSetColumnCount:
        columnCount = m.value;
        Invalidate();
        return kHandled;
    case kListSetRowAlignment:
        textAlignment = int32_t(int64_t(m.value));
        Invalidate();
        return kHandled;
    case kSetFont:
        // Any size unit: the list hands over its own pixel font.
        if (!m.value)
            return kPayloadError;
        if (m.size != sizeof(LFontSpec)) {
            m.error = kErrorWrongSize;
            return kPayloadError;
        }
        std::memcpy(&font, m.Pointer(), sizeof font);
        font.face[sizeof font.face - 1] = 0;
        Invalidate();
        return kHandled;
    case kListSetRowHeightFactor: {
        uint32_t bits = uint32_t(m.value);
        float factor;
        std::memcpy(&factor, &bits, 4);
        rowHeight = font.size + float(2 * UnitsToPixelsY(factor));
        Invalidate();
        return kHandled;
    }
    case kGetContentHeight: {
        if (!m.value)
            return kPayloadError;
        float h = ContentHeight();
        std::memcpy(m.Pointer(), &h, 4);
        return kHandled;
    }
    case kListSetRows:
        rows = m.size == 8 ? static_cast<LViewListRowList*>(m.Pointer()) : nullptr;
        Invalidate();
        return kHandled;
    case kSetEnabled:
        enabled = m.value != 0;
        return kHandled;
    default:
        return LView::HandleEvent(m);
    }
}

uint32_t LViewListRows::OnInput(LTypedValue& m)
{
    int32_t x = 0, y = 0;
    m.GetPoint(&x, &y);
    switch (m.code) {
    case kMouseLeft:
        // The highlight leaves with the pointer.
        if (hoverRow >= 0) {
            InvalidateRow(hoverRow);
            hoverRow = -1;
        }
        return kHandled;
    case kMouseMove:
    case kLButtonDown:
    case kLButtonUp:
    case kLButtonDblClk:
        break;
    default:
        return kNotHandled;
    }
    // A disabled list changes nothing on the user's clicks.
    if (!enabled)
        return kHandled;
    switch (m.code) {
    case kMouseMove:
        OnMove(x, y);
        break;
    case kLButtonDown:
        OnPress(x, y);
        break;
    case kLButtonUp:
        OnRelease(x, y);
        break;
    default:
        OnDoubleClick(x, y);
        break;
    }
    return kHandled;
}

void LViewListRows::OnMove(int32_t, int32_t y)
{
    int64_t row = RowAt(y);
    if (row == hoverRow)
        return;
    int64_t old = hoverRow;
    hoverRow = row;
    InvalidateRow(old);
    InvalidateRow(row);
}

void LViewListRows::OnPress(int32_t, int32_t y)
{
    hoverRow = pressedRow = RowAt(y);
}

void LViewListRows::OnRelease(int32_t, int32_t y)
{
    int64_t row = RowAt(y);
    if (row == pressedRow && rows) {
        if (IsModifierKeyDown(kLKeyCommand)) {
            if (LViewListRow* r = rows->At(row))
                r->selected = !r->selected;
        } else if (IsModifierKeyDown(kLKeyShift)) {
            // The anchor: the last selected row at or above the click, else
            // the first selected one below it, else the first row.
            int64_t anchor = -1, below = -1, i = 0;
            for (LViewListRow* r = rows->head; r; r = r->next, ++i) {
                if (!r->selected)
                    continue;
                if (i <= row)
                    anchor = i;
                else if (below < 0)
                    below = i;
            }
            if (anchor < 0)
                anchor = below >= 0 ? below : 0;
            int64_t lo = std::min(anchor, row), hi = std::max(anchor, row);
            i = 0;
            for (LViewListRow* r = rows->head; r; r = r->next, ++i)
                if (i >= lo && i <= hi)
                    r->selected = true;
        } else {
            int64_t i = 0;
            for (LViewListRow* r = rows->head; r; r = r->next, ++i)
                r->selected = i == row;
        }
        Invalidate();
    }
    pressedRow = -1;
    SendCommand();
}

void LViewListRows::OnDoubleClick(int32_t, int32_t y)
{
    int64_t row = RowAt(y), i = 0;
    if (rows)
        for (LViewListRow* r = rows->head; r; r = r->next, ++i)
            r->selected = i == row;
    Invalidate();
    SendCommand();
}

// ---- the scroller ----

LViewListScroller::LViewListScroller(LViewContainer* parent, int32_t id) : LViewScrollContainer(parent, id) {}

void LViewListScroller::CreateContent()
{
    rowsHandle = Adopt(new LViewListRows(this, LViewListRows::kId));
}

void LViewListScroller::OnCreate()
{
    CreateContent();
    LViewScrollContainer::OnCreate();
}

void LViewListScroller::NeedsScrollBars(bool* vertical, bool* horizontal)
{
    *vertical = contentBounds.Height() > bounds.Height();
    *horizontal = false;
}

void LViewListScroller::OnResized()
{
    LView* rowsView = table->Lookup(rowsHandle);
    if (!IsSentinel(rowsView)) {
        float h = 0;
        LTypedValue ask = LTypedValue::Record(kGetContentHeight, &h, 4);
        rowsView->HandleEvent(ask);
        float b[4] = {0, 0, bounds.Width(), h};
        LTypedValue place = LTypedValue::Record(kSetBounds, b, 16);
        rowsView->HandleEvent(place);
    }
    LayoutScrollBars(this);
}

uint32_t LViewListScroller::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kListSetRowHeightFactor:
    case kListSetRowAlignment: {
        LView* rowsView = table->Lookup(rowsHandle);
        return IsSentinel(rowsView) ? kNotHandled : rowsView->HandleEvent(m);
    }
    case kListRelayout:
        OnResized();
        return kHandled;
    default:
        return LViewScrollContainer::HandleEvent(m);
    }
}

// ---- the list ----

LViewList::LViewList(LViewContainer* parent, int32_t id, const LViewBox& rect)
    : LViewContainerControl(parent, id, rect), headerBackground(background)
{
}

LViewList::~LViewList()
{
    // The rows view still points at the rows; it goes with the children.
    if (LView* v = RowsView(); !IsSentinel(v))
        static_cast<LViewListRows*>(v)->rows = nullptr;
    rows.Clear();
    titles.clear();
}

LView* LViewList::Scroller() const
{
    return table->Lookup(scrollerHandle);
}

LView* LViewList::RowsView() const
{
    return table->Lookup(rowsHandle);
}

void LViewList::OnCreate()
{
    LViewContainerControl::OnCreate();
    auto* scroller = new LViewListScroller(this, LViewListScroller::kId);
    scrollerHandle = Adopt(scroller);
    LView* rowsView = table->Lookup(scroller->rowsHandle);
    if (!IsSentinel(rowsView)) {
        LTypedValue setRows = LTypedValue::Record(kListSetRows, &rows, 8);
        rowsView->HandleEvent(setRows);
        LTypedValue setFont = LTypedValue::Record(kSetFont, &font, sizeof font);
        rowsView->HandleEvent(setFont);
        LHandle h = 0;
        LTypedValue ask = LTypedValue::Record(kGetHandle, &h, 8);
        rowsView->HandleEvent(ask);
        rowsHandle = h;
    }
    // A list built with its rectangle is laid out at once.
    OnResized();
}

int32_t LViewList::HeaderHeight()
{
    return UnitsToPixelsY(0.7f) + int32_t(font.size);
}

int32_t LViewList::ColumnAt(int32_t x) const
{
    if (columnCount == 0 || bounds.Width() <= 0)
        return 0;
    float c = bounds.Width() / float(columnCount);
    int32_t column = int32_t(float(x) / c);
    return std::clamp(column, 0, int32_t(columnCount) - 1);
}

void LViewList::OnResized()
{
    float h = float(HeaderHeight());
    float w = bounds.Width(), ht = bounds.Height();
    float b[4] = {0, h, std::max(w - 1, 0.0f), h + std::max(ht - 1 - h, 0.0f)};
    LTypedValue place = LTypedValue::Record(kSetBounds, b, 16);
    if (LView* s = Scroller(); !IsSentinel(s))
        s->HandleEvent(place);
}

void LViewList::OnChildCommand(int32_t, uint64_t extra)
{
    Notify(extra);
}

void LViewList::RowsChanged()
{
    SendTo(Scroller(), kListRelayout, 0, 0);
    Invalidate();
}

void LViewList::SortRows()
{
    if (sortedColumn >= 0)
        SortListRows(rows, uint64_t(sortedColumn), ascending);
    Invalidate();
}

uint32_t LViewList::OnInput(LTypedValue& m)
{
    // The children move the point into their own coordinates: read it first.
    int32_t x = 0, y = 0;
    m.GetPoint(&x, &y);
    uint32_t code = m.code;
    uint32_t routed = LViewContainerControl::OnInput(m);
    int32_t header = HeaderHeight();
    bool inHeader = y > 0 && y <= header;
    switch (code) {
    case kLButtonDown:
        if (!enabled) {
            SendCommand();
        } else if (inHeader) {
            pressedColumn = columnUnderPointer = ColumnAt(x);
        } else {
            pressedColumn = -1;
        }
        return kNotHandled;
    case kMouseMove:
        if (enabled)
            columnUnderPointer = ColumnAt(x);
        return kNotHandled;
    case kLButtonUp:
        if (enabled && inHeader) {
            int32_t column = ColumnAt(x);
            columnUnderPointer = column;
            if (column == pressedColumn) {
                if (column == sortedColumn) {
                    ascending = !ascending;
                } else {
                    sortedColumn = column;
                    ascending = true;
                }
                SortRows();
            }
        }
        // The release ends the press.
        pressedColumn = -1;
        return kNotHandled;
    default:
        return routed;
    }
}

uint32_t LViewList::AppendRow(LTypedValue& m, bool withData)
{
    std::vector<LStringShortTemplate<char>> texts;
    uint64_t n = LTypedValue::GetStringList(m, &texts);
    if (n != columnCount)
        return kNotHandled;
    uint64_t data = 0;
    if (withData) {
        if (!m.size)
            return kNotHandled;
        std::memcpy(&data, reinterpret_cast<const void*>(uintptr_t(m.size)), 8);
    }
    auto* row = new LViewListRow;
    row->SetCellTexts(texts);
    row->userData = data;
    rows.Append(row);
    RowsChanged();
    return kHandled;
}

uint32_t LViewList::HandleEvent(LTypedValue& m)
{
    int32_t rowIndex = -1, column = -1;
    switch (m.code) {
    case kListSetTitles: {
        columnCount = LTypedValue::GetStringList(m, &titles);
        SendTo(RowsView(), kListSetColumnCount, columnCount, 0);
        Invalidate();
        return kHandled;
    }
    case kListAppendRow:
        return AppendRow(m, false);
    case kListAppendRowWithData:
        return AppendRow(m, true);
    case kListDeleteAll:
        rows.Clear();
        RowsChanged();
        return kHandled;
    case kListDeleteSelected:
        rows.RemoveIf([](const LViewListRow* r) { return r->selected; });
        RowsChanged();
        return kHandled;
    case kListDeleteRow: {
        LViewListRow* victim = rows.At(int64_t(m.value));
        if (!victim)
            return kHandled;
        rows.RemoveIf([victim](const LViewListRow* r) { return r == victim; });
        RowsChanged();
        return kHandled;
    }
    case kListGetCellText: {
        if (!RowArgument(m, &rowIndex, &column))
            return kNotHandled;
        LViewListRow* r = rows.At(rowIndex);
        if (!r || column < 0 || size_t(column) >= r->cells.size())
            return kNotHandled;
        if (!m.value)
            return kPayloadError;
        std::memcpy(m.Pointer(), r->cells[size_t(column)].text, 260);
        return kHandled;
    }
    case kListGetRowCount:
        return AnswerInt(m, int32_t(rows.count));
    case kListGetFirstSelected: {
        int32_t first = -1, i = 0;
        for (LViewListRow* r = rows.head; r; r = r->next, ++i)
            if (r->selected) {
                first = i;
                break;
            }
        return AnswerInt(m, first);
    }
    case kListGetColumnCount:
        return AnswerInt(m, int32_t(columnCount));
    case kListCopyRows: {
        if (!m.value)
            return kPayloadError;
        if (m.size != 8) {
            m.error = kErrorWrongSize;
            return kPayloadError;
        }
        auto* out = static_cast<LList<LViewListRow>*>(m.Pointer());
        FreeListRows(*out);
        LViewListRow** link = &out->head;
        for (LViewListRow* r = rows.head; r; r = r->next) {
            auto* copy = new LViewListRow(*r);
            copy->next = nullptr;
            *link = copy;
            link = &copy->next;
        }
        return kHandled;
    }
    case kListGetUserData: {
        LViewListRow* r = RowArgument(m, &rowIndex) ? rows.At(rowIndex) : nullptr;
        if (!r)
            return kHandled;
        if (!m.value)
            return kPayloadError;
        std::memcpy(m.Pointer(), &r->userData, 8);
        return kHandled;
    }
    case kListSetUserData: {
        if (!m.value)
            return kPayloadError;
        LViewListRow* r = RowArgument(m, &rowIndex) ? rows.At(rowIndex) : nullptr;
        if (r)
            std::memcpy(&r->userData, m.Pointer(), 8);
        return kHandled;
    }
    case kListSetCellText: {
        if (!m.value)
            return kPayloadError;
        struct CellText
        {
            uint64_t column;
            const char* text;
        };
        const CellText* record = *static_cast<const CellText* const*>(m.Pointer());
        if (!record)
            return kPayloadError;
        LViewListRow* r = RowArgument(m, &rowIndex) ? rows.At(rowIndex) : nullptr;
        if (!r || record->column >= r->cells.size())
            return kHandled;
        CopyCut(r->cells[record->column].text, record->text ? record->text : "");
        Invalidate();
        return kHandled;
    }
    case kSetFont: {
        LView* v = RowsView();
        uint32_t result = IsSentinel(v) ? kHandled : v->HandleEvent(m);
        Invalidate();
        return result;
    }
    case kListSetHeaderBackground:
        LTypedValue::GetColor(m, &headerBackground);
        Invalidate();
        return kHandled;
    case kListIsEmpty:
        return AnswerBool(m, rows.count == 0);
    case kListIsRowSelected: {
        LViewListRow* r = RowArgument(m, &rowIndex) ? rows.At(rowIndex) : nullptr;
        return r ? AnswerBool(m, r->selected) : kHandled;
    }
    case kListSetRowSelected: {
        LViewListRow* r = RowArgument(m, &rowIndex) ? rows.At(rowIndex) : nullptr;
        if (r) {
            r->selected = m.value != 0;
            RowsChanged();
        }
        return kHandled;
    }
    case kListSetTitleAlignment:
        titleAlignment = int32_t(int64_t(m.value));
        Invalidate();
        return kHandled;
    case kListSetRowAlignment:
    case kListSetRowHeightFactor: {
        LView* s = Scroller();
        uint32_t result = IsSentinel(s) ? kNotHandled : s->HandleEvent(m);
        // A new row height moves every row: lay the rows out again.
        if (m.code == kListSetRowHeightFactor)
            RowsChanged();
        return result;
    }
    case kSetEnabled: {
        LTypedValue forChildren = m;
        uint32_t result = LViewContainerControl::HandleEvent(m);
        LViewContainer::HandleEvent(forChildren); // broadcast to the children
        return result;
    }
    default:
        return LViewContainerControl::HandleEvent(m);
    }
}

// ---- painting ----

void LViewList::Paint(LPaintContext& c)
{
    float x1 = bounds.x1, y1 = bounds.y1, w = bounds.Width(), h = bounds.Height();
    c.FillRect(Opaque(enabled ? background : disabledBackground), x1, y1, w, h);
    if (columnCount == 0)
        return;
    float header = float(HeaderHeight());
    c.FillRect(Opaque(headerBackground), float(int32_t(x1)), float(int32_t(y1)), float(int32_t(w)), header);
    LViewContainer::Paint(c);

    c.SelectFont(font);
    float cw = w / float(columnCount);
    float p = float(UnitsToPixelsX(0.8f));
    int32_t a = UnitsToPixelsX(2.0f);
    int32_t hh = int32_t(header);
    const int format[4] = {titleAlignment, 1, 1, 3};
    for (uint64_t i = 0; i < columnCount; ++i) {
        float left = x1 + float(i) * cw;
        float boxLeft = left + p, boxWidth = cw - 2 * p;
        if (int64_t(i) == int64_t(sortedColumn)) {
            boxWidth -= float(a);
            int32_t ax = int32_t(boxLeft + boxWidth);
            int32_t mid = int32_t(y1) + hh / 2;
            int32_t tip = ascending ? mid + hh / 4 : mid - hh / 4;
            c.FillTriangle(Opaque(textColour), ax, mid, ax + a, mid, ax + a / 2, tip);
        }
        const float box[4] = {boxLeft, y1, boxLeft + boxWidth, y1 + header};
        const char* title = i < titles.size() ? titles[i].data : "";
        c.DrawTextInRect(title, box, format, Opaque(kWhite));
        if (i > 0) {
            float lx = float(int32_t(left));
            c.DrawLineWithBrush(Opaque(separatorColour), lx, y1, lx, y1 + h, 1.0f);
        }
    }
    const LGuiColor& frame = enabled ? foreground : disabledFrame;
    c.DrawLineWithBrush(Opaque(frame), x1, y1 + header - 1, x1 + w, y1 + header - 1, 1.0f);
    c.StrokeRect(x1 + 0.5f, y1 + 0.5f, x1 + 0.5f + (w - 2), y1 + 0.5f + (h - 2), Opaque(frame), nullptr);
}
