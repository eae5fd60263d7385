#include "toolkit/paint/widgets/drop_down_list.h"

#include "platform/graphics/canvas.h"
#include "toolkit/paint/widgets/widget_paint.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace viewmsg;

namespace {

using widgetpaint::Opaque;
using widgetpaint::SetAntialias;

uint32_t SendTo(LView* view, uint32_t code, uint64_t value, uint64_t size)
{
    if (LView::IsSentinel(view))
        return kNotHandled;
    LTypedValue m(code, value, size);
    return view->HandleEvent(m);
}

uint64_t Address(const void* p)
{
    return uint64_t(reinterpret_cast<uintptr_t>(p));
}

// Items, left-aligned, vertically centred, one line cut at its end.
constexpr int kItemFormat[4] = {0, 1, 0, 3};

} // namespace

// ---- the item list ----

void LViewDropDownItemList::Clear()
{
    while (LViewDropDownItem* item = head) {
        head = item->next;
        delete item;
    }
}

LViewDropDownItem* LViewDropDownItemList::Append(const char* text, uint64_t data)
{
    auto* item = new LViewDropDownItem;
    std::snprintf(item->text, sizeof item->text, "%s", text ? text : "");
    item->data = data;
    LViewDropDownItem** link = &head;
    while (*link)
        link = &(*link)->next;
    *link = item;
    return item;
}

LViewDropDownItem* LViewDropDownItemList::At(int64_t index) const
{
    if (index < 0)
        return nullptr;
    LViewDropDownItem* item = head;
    for (int64_t i = 0; item && i < index; ++i)
        item = item->next;
    return item;
}

int64_t LViewDropDownItemList::Count() const
{
    int64_t n = 0;
    for (LViewDropDownItem* item = head; item; item = item->next)
        ++n;
    return n;
}

// ---- geometry ----

int64_t DropDownItemAtY(const LViewDropDownItem* first, const LDropDownRowHeights& rows, float y)
{
    if (!first)
        return -1;
    float bottom = 0;
    int64_t i = 0;
    bool previousSeparator = false;
    for (const LViewDropDownItem* item = first; item; item = item->next, ++i) {
        if (item->IsSeparator()) {
            if (!previousSeparator)
                bottom += rows.separator;
            previousSeparator = true;
        } else {
            bottom += rows.item;
            previousSeparator = false;
        }
        if (bottom >= y)
            return i;
    }
    return i - 1;
}

float DropDownListHeight(const LViewDropDownItem* first, float itemHeight, float separatorHeight,
                         float margin)
{
    float h = 0;
    bool previousSeparator = false;
    for (const LViewDropDownItem* item = first; item; item = item->next) {
        if (item->IsSeparator()) {
            if (!previousSeparator)
                h += separatorHeight + 2 * margin;
            previousSeparator = true;
        } else {
            h += itemHeight;
            previousSeparator = false;
        }
    }
    return h;
}

float DropDownHeightShare(const LRectangle& work, int32_t units60x, int32_t units30y)
{
    float sw = float(work.right - work.left), sh = float(work.bottom - work.top);
    return sw > float(units60x) && sh > float(units30y) ? 0.4f : 0.9f;
}

LDropDownPlacement PlaceDropDownPopup(float listHeight, const LViewBox& boxScreen, float boxWidth,
                                      float boxHeight, int32_t ox, int32_t oy, const LRectangle& work,
                                      int32_t units60x, int32_t units30y)
{
    float sh = float(work.bottom - work.top);
    LDropDownPlacement p;
    p.height = std::min(listHeight, DropDownHeightShare(work, units60x, units30y) * sh);
    float x = float(ox), y = float(oy);
    p.below = y + boxScreen.y2 + p.height < float(work.bottom);
    if (p.below)
        p.rect = {x, y + boxHeight + 1, x + boxWidth, y + boxHeight + 1 + p.height};
    else
        p.rect = {x, y - p.height, x + boxWidth, y};
    return p;
}

// ---- the rows ----

LViewDropDownItems::LViewDropDownItems(LViewContainer* parent, int32_t id, const LViewBox& rect)
    : LViewTextControl(parent, id, rect)
{
}

int64_t LViewDropDownItems::ItemAtY(float y)
{
    return DropDownItemAtY(items ? items->head : nullptr, {itemHeight, separatorHeight}, y);
}

void LViewDropDownItems::UpdateHover(int32_t y)
{
    if (!items || !items->head || itemHeight <= 0)
        return;
    int32_t now = int32_t(ItemAtY(float(y)));
    if (now != hoverIndex) {
        hoverIndex = now;
        Invalidate();
    }
}

void LViewDropDownItems::Paint(LPaintContext& c)
{
    c.FillRect(Opaque(background), bounds.x1, bounds.y1, bounds.Width() + 1, bounds.Height() + 1);
    itemHeight = float(UnitsToPixelsY(1.4f) + UnitsToPixelsY(0.4f));
    c.SelectFont(font);
    float inset = float(UnitsToPixelsX(2.0f));
    DrawItems(c, {bounds.x1 + inset, bounds.y1, bounds.x2 - inset, bounds.y1 + itemHeight});
}

void LViewDropDownItems::DrawItems(LPaintContext& c, LViewBox row)
{
    separatorHeight = float(UnitsToPixelsY(0.4f));
    if (!items)
        return;
    bool aa = c.antialias;
    SetAntialias(c, false);
    float inset = float(UnitsToPixelsX(1.0f)), margin = float(UnitsToPixelsY(0.2f));
    bool previousSeparator = false;
    int32_t i = 0;
    for (const LViewDropDownItem* item = items->head; item; item = item->next, ++i) {
        if (i == hoverIndex && !item->IsSeparator())
            c.FillRect(Opaque(highlightColour), bounds.x1, row.y1, bounds.Width() + 1, itemHeight);
        if (item->IsSeparator()) {
            if (!previousSeparator) {
                // At least one pixel, whatever the units round to.
                float top = row.y1 + margin;
                float height = std::max(1.0f, separatorHeight - 2 * margin);
                c.FillRect(Opaque(separatorColour), row.x1 + inset, top, row.Width() - 2 * inset, height);
                row = row.Offset(0, separatorHeight);
            }
            previousSeparator = true;
            continue;
        }
        previousSeparator = false;
        const float box[4] = {row.x1, row.y1, row.x2, row.y1 + itemHeight};
        c.DrawTextInRect(item->text, box, kItemFormat, Opaque(textColour));
        row = row.Offset(0, itemHeight);
    }
    SetAntialias(c, aa);
}

uint32_t LViewDropDownItems::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kDropDownGetSelectedText: {
        const LViewDropDownItem* item = nullptr;
        if (items && items->head) {
            item = items->head;
            for (int32_t i = 0; item && i < selected; ++i)
                item = item->next;
        }
        if (!item || selected < 0 || !m.value || m.size == 0)
            return kPayloadError5;
        std::snprintf(static_cast<char*>(m.Pointer()), size_t(std::min<uint64_t>(m.size, 260)), "%s",
                      item->text);
        return kHandled;
    }
    case kDropDownGetSelected:
        if (!m.value)
            return kPayloadError;
        std::memcpy(m.Pointer(), &selected, 4);
        return kHandled;
    case kDropDownSetSelected:
        selected = hoverIndex = int32_t(int64_t(m.value));
        return kHandled;
    case kDropDownSetItems:
        if (m.size != 8 || !m.value) {
            items = nullptr;
            return kHandled;
        }
        items = static_cast<const LList<LViewDropDownItem>*>(m.Pointer());
        return kHandled;
    default:
        return LViewTextControl::HandleEvent(m);
    }
}

uint32_t LViewDropDownItems::OnInput(LTypedValue& m)
{
    int32_t x = 0, y = 0;
    switch (m.code) {
    case kLButtonDown:
    case kLButtonDblClk:
        pressed = true;
        m.GetPoint(&x, &y);
        UpdateHover(y);
        return kHandled;
    case kMouseMove:
        m.GetPoint(&x, &y);
        UpdateHover(y);
        return kHandled;
    case kLButtonUp: {
        if (!pressed)
            return kHandled;
        pressed = false;
        selected = hoverIndex;
        const LViewDropDownItem* item = items ? items->head : nullptr;
        for (int32_t i = 0; item && i < selected; ++i)
            item = item->next;
        // A separator chooses nothing: the popup stays.
        if (!item || item->IsSeparator())
            return kHandled;
        SendCommand();
        return kHandled;
    }
    case kMouseLeft:
        pressed = false;
        return kHandled;
    default:
        return kNotHandled;
    }
}

void SetUpDropDownRows(LView* rows, const LGuiColor& background, const LControlFields& owner,
                       const LViewBox& frame, int32_t selected, const LViewDropDownItemList* items)
{
    uint16_t back[3] = {background.rgb.red, background.rgb.green, background.rgb.blue};
    uint16_t text[3] = {owner.textColour.rgb.red, owner.textColour.rgb.green, owner.textColour.rgb.blue};
    SendTo(rows, kSetBackground, Address(back), 6);
    SendTo(rows, kSetTextColour, Address(text), 6);
    SendTo(rows, kSetFont, Address(&owner.font), sizeof owner.font);
    float b[4] = {frame.x1, frame.y1, frame.x2, frame.y2};
    SendTo(rows, kSetBounds, Address(b), 16);
    SendTo(rows, kDropDownSetSelected, uint64_t(int64_t(selected)), 0);
    SendTo(rows, kDropDownSetItems, Address(items), 8);
}

// ---- the scroller ----

void LViewDropDownScroller::OnChildCommand(int32_t childId, uint64_t)
{
    if (childId == id + 1) {
        ScrollVertically();
        return;
    }
    if (childId == id + 2) {
        ScrollHorizontally();
        return;
    }
    if (LViewContainer* p = LiveParent())
        p->OnChildCommand(childId, 0);
}

void LViewDropDownScroller::OnResized()
{
    LView* rows = nullptr;
    for (LView* child : children)
        if (child->id == LViewDropDownItems::kId)
            rows = child;
    auto fit = [&] {
        if (!rows)
            return;
        LViewBox client = ClientRect();
        float b[4] = {rows->bounds.x1, rows->bounds.y1, rows->bounds.x1 + client.Width(),
                      rows->bounds.y1 + std::max(rows->bounds.Height(), client.Height())};
        LTypedValue m = LTypedValue::Record(kSetBounds, b, 16);
        rows->HandleEvent(m);
    };
    fit();
    float before = ClientRect().Width();
    LayoutScrollBars(this);
    // A bar that appeared narrows the rows once more.
    if (ClientRect().Width() != before) {
        fit();
        LayoutScrollBars(this);
    }
}

// ---- the box ----

LViewDropDownList::LViewDropDownList(LViewContainer* parent, int32_t id, const LViewBox& rect)
    : LViewTextControl(parent, id, rect)
{
}

LViewDropDownList::~LViewDropDownList()
{
    popup.ClosePopup();
    items.Clear();
}

void LViewDropDownList::OnCreate()
{
    value = float(UnitsToPixelsY(1.75f));
    LViewTextControl::OnCreate();
}

void LViewDropDownList::OnDestroy()
{
    // The popup view window stays registered until it dies with the box.
    popup.ClosePopup();
    popup.OnDestroy();
    popup.host = nullptr;
    itemsViewHandle = 0;
}

bool LViewDropDownList::IsPopupOpen() const
{
    for (LView* child : popup.children)
        if (child->id == LViewDropDownScroller::kId)
            return true;
    return false;
}

void LViewDropDownList::ClosePopup()
{
    popup.ClosePopup();
}

void LViewDropDownList::Paint(LPaintContext& c)
{
    bool aa = c.antialias;
    float x1 = float(int32_t(bounds.x1)), y1 = float(int32_t(bounds.y1));
    float w = float(int32_t(bounds.Width())), h = float(int32_t(bounds.Height()));
    const LGuiColor& back = enabled ? background : disabledBackground;
    const LGuiColor& frame = enabled ? foreground : disabledFrame;
    const LGuiColor& arrow = enabled ? secondTextColour : greyColour;
    c.FillRect(Opaque(back), bounds.x1, bounds.y1, bounds.Width(), bounds.Height());
    c.StrokeRect(x1 + 0.5f, y1 + 0.5f, x1 + 0.5f + (w - 2), y1 + 0.5f + (h - 2), Opaque(frame), nullptr);

    // The arrow: n rows, the bottom one a single pixel, each row above one
    // pixel further out on either side.
    int32_t a = UnitsToPixelsX(3.0f);
    int32_t n = UnitsToPixelsY(0.4f);
    int32_t cx = int32_t(std::lround(bounds.x2 - float(a / 2)));
    float cy = (bounds.y1 + bounds.y2) / 2;
    int32_t bottomRow = int32_t(std::ceil(cy + float(n) / 2));
    SetAntialias(c, false);
    for (int32_t k = 0; k < n; ++k)
        c.FillRect(Opaque(arrow), float(cx - k), float(bottomRow - k), float(2 * k + 1), 1);
    // The line between the text and the arrow.
    c.FillRect(Opaque(frame), bounds.x2 - float(a), bounds.y1, 1, bounds.Height());
    SetAntialias(c, aa);

    if (selected >= 0 && selected < Count()) {
        float inset = float(UnitsToPixelsX(2.0f));
        DrawSelectedItem(c, {bounds.x1 + inset, bounds.y1, bounds.x2 - float(a) - inset / 2, bounds.y2});
    }
    itemHeight = float(UnitsToPixelsY(1.4f) + UnitsToPixelsY(0.4f));
}

void LViewDropDownList::DrawSelectedItem(LPaintContext& c, const LViewBox& r)
{
    const LViewDropDownItem* item = items.At(selected);
    if (!item || item->IsSeparator())
        return;
    c.SelectFont(font);
    const float box[4] = {r.x1, r.y1, r.x2, r.y2};
    c.DrawTextInRect(item->text, box, kItemFormat, Opaque(enabled ? textColour : disabledTextColour));
}

uint32_t LViewDropDownList::OnInput(LTypedValue& m)
{
    switch (m.code) {
    case kLButtonDown:
        if (enabled)
            OpenPopup();
        else
            SendCommand();
        return kHandled;
    case kLButtonDblClk:
        SendCommand();
        return kHandled;
    case kMouseLeft:
        pressed = false;
        return kHandled;
    case kPopupDone: {
        LView* rows = table->Lookup(itemsViewHandle);
        if (IsSentinel(rows))
            return kHandled;
        int32_t chosen = selected;
        LTypedValue ask = LTypedValue::Record(kDropDownGetSelected, &chosen, 4);
        rows->HandleEvent(ask);
        selected = chosen;
        ClosePopup();
        Invalidate();
        SendCommand();
        return kHandled;
    }
    default:
        return kNotHandled;
    }
}

void LViewDropDownList::OpenPopup()
{
    if (!items.head)
        return;
    // Measured here too: a box opened before its first paint has no height yet.
    itemHeight = float(UnitsToPixelsY(1.4f) + UnitsToPixelsY(0.4f));
    float listHeight =
        DropDownListHeight(items.head, itemHeight, float(UnitsToPixelsY(0.4f)), float(UnitsToPixelsY(0.2f)));
    LWindow* window = GetViewHostWindow(this);
    LRectangle work{};
    GetScreenWorkArea(window && window->view ? window->view.get() : nullptr, &work);
    LViewContainer* p = LiveParent();
    int32_t ox = p ? p->GetScrollOffsetX() : 0, oy = p ? p->GetScrollOffsetY() : 0;
    float width = bounds.Width();
    lastPlacement = PlaceDropDownPopup(listHeight, GetScreenRect(), width, bounds.Height(), ox, oy, work,
                                       UnitsToPixelsX(60.0f), UnitsToPixelsY(30.0f));
    popup.OpenPopup(handle, lastPlacement.rect);
    if (!popup.IsOpen())
        return;
    popup.SetCapture(popup.handle);
    BuildPopupList({0, 0, width, listHeight}, {0, 0, width, lastPlacement.height});
}

void LViewDropDownList::BuildPopupList(const LViewBox& itemsRect, const LViewBox& popupRect)
{
    auto* scroller = popup.AddChild<LViewDropDownScroller>(LViewDropDownScroller::kId);
    auto* rows = scroller->AddChild<LViewDropDownItems>(LViewDropDownItems::kId, LViewBox{});
    itemsViewHandle = rows->handle;
    SetUpDropDownRows(rows, background, *this, itemsRect, selected, &items);
    float s[4] = {popupRect.x1, popupRect.y1, popupRect.x2, popupRect.y2};
    SendTo(scroller, kSetBounds, Address(s), 16);
}

uint32_t LViewDropDownList::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kDropDownDeleteAll:
        items.Clear();
        selected = 0;
        Invalidate();
        return kHandled;
    case kDropDownAppendSeparator:
        items.Append("", 0);
        return kHandled;
    case kDropDownClosePopup:
        if (IsPopupOpen())
            ClosePopup();
        return kHandled;
    case kDropDownOpenPopup:
        if (!IsPopupOpen())
            OpenPopup();
        return kHandled;
    case kDropDownGetSelectedText: {
        if (!m.value || m.size == 0)
            return kPayloadError;
        const LViewDropDownItem* item = items.At(selected);
        std::snprintf(static_cast<char*>(m.Pointer()), size_t(std::min<uint64_t>(m.size, 260)), "%s",
                      item ? item->text : "");
        return kHandled;
    }
    case kDropDownSelectText: {
        char text[260];
        LTypedValue::GetString(m, text);
        int32_t i = 0;
        for (LViewDropDownItem* item = items.head; item; item = item->next, ++i)
            if (strcasecmp(item->text, text) == 0) {
                if (i != selected) {
                    selected = i;
                    Invalidate();
                }
                return kHandled;
            }
        return kNotHandled;
    }
    case kDropDownAppendText: {
        char text[260];
        LTypedValue::GetString(m, text);
        items.Append(text, 0);
        return kHandled;
    }
    case kDropDownGetSelected:
    case kDropDownGetCount: {
        if (!m.value)
            return kPayloadError;
        int32_t v = m.code == kDropDownGetSelected ? selected : int32_t(Count());
        std::memcpy(m.Pointer(), &v, 4);
        return kHandled;
    }
    case kDropDownSetSelected: {
        int32_t v = int32_t(int64_t(m.value));
        if (v != selected) {
            selected = v;
            Invalidate();
        }
        return kHandled;
    }
    case kDropDownInsertSeparatorAfter: {
        LViewDropDownItem* at = items.At(int64_t(m.value));
        if (!at)
            return kPayloadError;
        auto* item = new LViewDropDownItem;
        item->next = at->next;
        at->next = item;
        return kHandled;
    }
    case kDropDownGetSelectedData: {
        const LViewDropDownItem* item = items.At(selected);
        if (!item || !m.value)
            return kPayloadError5;
        std::memcpy(m.Pointer(), &item->data, 8);
        return kHandled;
    }
    case kDropDownGetDataAt:
    case kDropDownGetTextAt: {
        // The index is where the size field points (-1 when it is null).
        int32_t index = -1;
        if (m.size)
            std::memcpy(&index, reinterpret_cast<const void*>(uintptr_t(m.size)), 4);
        const LViewDropDownItem* item = items.At(index);
        if (!item || !m.value)
            return kPayloadError5;
        if (m.code == kDropDownGetDataAt) {
            std::memcpy(m.Pointer(), &item->data, 8);
        } else {
            const char* text = item->text;
            std::memcpy(m.Pointer(), &text, sizeof text);
        }
        return kHandled;
    }
    case kDropDownAppendTexts: {
        if (m.size != 8) {
            m.error = kErrorWrongSize;
            return kNotHandled;
        }
        for (const char* const* t = static_cast<const char* const*>(m.Pointer()); t && *t; ++t)
            items.Append(*t, 0);
        return kHandled;
    }
    case kDropDownSetItem: {
        if (m.size != sizeof(LViewDropDownItem)) {
            m.error = kErrorWrongSize;
            return kErrorWrongSize;
        }
        if (!m.value)
            return kErrorWrongSize;
        LViewDropDownItem record;
        std::memcpy(static_cast<void*>(&record), m.Pointer(), sizeof record);
        record.text[sizeof record.text - 1] = 0;
        if (!record.IsSeparator())
            for (LViewDropDownItem* item = items.head; item; item = item->next)
                if (std::strcmp(item->text, record.text) == 0) {
                    item->data = record.data;
                    return kHandled;
                }
        items.Append(record.text, record.data);
        return kHandled;
    }
    case kDropDownIsOpen:
        if (!m.value)
            return kPayloadError;
        *static_cast<uint8_t*>(m.Pointer()) = IsPopupOpen() ? 1 : 0;
        return kHandled;
    default:
        return LViewTextControl::HandleEvent(m);
    }
}
