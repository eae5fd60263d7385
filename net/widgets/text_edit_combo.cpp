/*
 * Runs a text field's drop-down: OpenList measures the stored items, lets PlaceComboPopup choose
 * the side, then fills the popup with a second edit view and the scrolled rows. Text comes back
 * through ComboDropDownWindow::OnChildCommand, which reads the child that reported and passes the
 * string to SetFieldText. Field and popup share listHandle, fieldHeight and opensUpward; the last
 * two are set before the popup opens because OnResized lays out its children from them. Closing
 * zeroes listHandle, and both destructors cut the pointer from popup to field.
 */
#include "net/widgets/text_edit_combo.h"

#include "toolkit/window/base/geometry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace viewmsg;

namespace {

uint64_t Address(const void* p)
{
    return uint64_t(reinterpret_cast<uintptr_t>(p));
}

// A view that IsSentinel recognises gets no message and the answer is kNotHandled, so
// OnChildCommand can pass a table lookup straight in.
uint32_t SendTo(LView* view, uint32_t code, uint64_t value, uint64_t size)
{
    if (LView::IsSentinel(view))
        return kNotHandled;
    LTypedValue m(code, value, size);
    return view->HandleEvent(m);
}

void Place(LView* view, const LViewBox& r)
{
    // The array lives on this stack frame, so the receiver has to read the four floats during the
    // call.
    float b[4] = {r.x1, r.y1, r.x2, r.y2};
    SendTo(view, kSetBounds, Address(b), 16);
}

} // namespace

// The test for upward uses the screen position, while the rectangle stays relative to the field.
// With no scroll offset, a field at screen y 500 and 20 high, a list of 200 and a work area ending
// at 700, 500 + 220 passes 700, so the popup runs from 20 - 220 = -200 to 20 and its bottom meets
// the field's bottom.
LComboPlacement PlaceComboPopup(float listHeight, const LViewBox& fieldScreen, float fieldWidth,
                                float fieldHeight, int32_t ox, int32_t oy, const LRectangle& work,
                                int32_t units60x, int32_t units30y)
{
    float sh = float(work.bottom - work.top);
    // The cap applies to field and list together, so a long list loses height while the field part
    // keeps its own.
    float height = std::min(fieldHeight + listHeight, DropDownHeightShare(work, units60x, units30y) * sh);
    float x = float(ox), y = float(oy);
    LComboPlacement p;
    p.upward = y + fieldScreen.y1 + height > float(work.bottom);
    if (p.upward)
        p.rect = {x, y + fieldHeight - height, x + fieldWidth, y + fieldHeight};
    else
        p.rect = {x, y, x + fieldWidth, y + height};
    return p;
}

// ---- the popup's window ----

ComboDropDownWindow::~ComboDropDownWindow()
{
    // When the popup dies as a member of the field, the field's destructor body has already closed
    // it and nulled the pointer, so nothing here reaches back into a half-destroyed field.
    ClosePopup();
    field = nullptr;
}

void ComboDropDownWindow::OnDestroy()
{
    // A zero handle makes IsListOpen answer false from here on.
    if (field)
        field->listHandle = 0;
    LViewPopupWindow::OnDestroy();
}

void ComboDropDownWindow::OnResized()
{
    if (!field)
        return;
    // The field part keeps its height and the scroller takes the rest: in a window 200 high with a
    // field of 20, opening upward puts the copy at 180 to 200 and the scroller at 0 to 180.
    float w = bounds.Width(), h = bounds.Height(), fh = field->fieldHeight;
    bool up = field->opensUpward;
    for (LView* child : children) {
        if (child->id == kFieldId)
            Place(child, up ? LViewBox{0, h - fh, w, h} : LViewBox{0, 0, w, fh});
        else if (child->id == LViewDropDownScroller::kId)
            Place(child, up ? LViewBox{0, 0, w, h - fh} : LViewBox{0, fh, w, h});
    }
}

void ComboDropDownWindow::OnChildCommand(int32_t childId, uint64_t extra)
{
    if (!field)
        return;
    LView* copy = nullptr;
    for (LView* child : children)
        if (child->id == kFieldId)
            copy = child;
    if (childId == ComboDropDownWindow::kFieldId) {
        // Typing in the copy writes through; the list stays open.
        char text[260] = {};
        SendTo(copy, kGetText, Address(text), sizeof text);
        field->SetFieldText(text);
        return;
    }
    if (childId == LViewDropDownItems::kId) {
        char text[260] = {};
        // The rows sit inside the scroller and are not direct children of this window, so the loop
        // above cannot find them; the stored handle leads to them.
        LView* rows = table->Lookup(field->listHandle);
        if (SendTo(rows, kDropDownGetSelectedText, Address(text), sizeof text) == kHandled) {
            // The copy is updated as well as the field, so both show the chosen row; if the rows
            // do not answer, both keep their text.
            SendTo(copy, kSetText, Address(text), 0);
            field->SetFieldText(text);
        }
    }
    LViewPopupWindow::OnChildCommand(childId, extra);
}

// ---- the field ----

TextEditComboView::TextEditComboView(LViewContainer* parent, int32_t id, const LViewBox& rect)
    : LViewTextEdit(parent, id, rect)
{
    dropDown.field = this;
}

TextEditComboView::~TextEditComboView()
{
    // Close before cutting the link, so that an OnDestroy during the close can still reset
    // listHandle in a field whose members are alive.
    dropDown.ClosePopup();
    dropDown.field = nullptr;
    items.Clear();
}

void TextEditComboView::OnCreate()
{
    LViewTextEdit::OnCreate();
    rowHeight = float(UnitsToPixelsY(0.4f) + UnitsToPixelsY(1.4f));
}

void TextEditComboView::OnDestroy()
{
    // The popup was opened with this view's handle, so it is taken down before the base class
    // destroys the view.
    dropDown.ClosePopup();
    dropDown.OnDestroy();
    dropDown.host = nullptr;
    listHandle = 0;
    LViewTextEdit::OnDestroy();
}

void TextEditComboView::SetFieldText(const char* utf8)
{
    // Going through the virtual HandleEvent reaches the kSetText case below, which also resets the
    // scroll position and moves the caret to the end.
    LTypedValue m(kSetText, Address(utf8), 0);
    HandleEvent(m);
}

void TextEditComboView::OpenList()
{
    if (!items.head)
        return;
    LWindow* window = GetViewHostWindow(this);
    LRectangle work{};
    GetScreenWorkArea(window && window->view ? window->view.get() : nullptr, &work);
    fieldHeight = bounds.Height();
    float listHeight =
        DropDownListHeight(items.head, rowHeight, float(UnitsToPixelsY(0.4f)), float(UnitsToPixelsY(0.2f)));
    LViewContainer* p = LiveParent();
    int32_t ox = p ? p->GetScrollOffsetX() : 0, oy = p ? p->GetScrollOffsetY() : 0;
    float width = bounds.Width();
    lastPlacement = PlaceComboPopup(listHeight, GetScreenRect(), width, fieldHeight, ox, oy, work,
                                    UnitsToPixelsX(60.0f), UnitsToPixelsY(30.0f));
    opensUpward = lastPlacement.upward;
    dropDown.OpenPopup(handle, lastPlacement.rect);
    // If the window did not open, no children are added and no new listHandle is stored.
    if (!dropDown.IsOpen())
        return;
    dropDown.SetCapture(dropDown.handle);

    float h = lastPlacement.rect.Height();
    auto* scroller = dropDown.AddChild<LViewDropDownScroller>(LViewDropDownScroller::kId);
    auto* rows = scroller->AddChild<LViewDropDownItems>(LViewDropDownItems::kId, LViewBox{});
    listHandle = rows->handle;
    // The rows get the full list height even when the window was capped; the scroller shows the
    // part that fits. With a window of 300, a field of 20 and rows of 400, the scroller is 280
    // high.
    SetUpDropDownRows(rows, background, *this, {0, 0, width, listHeight}, -1, &items);

    LViewBox fieldBox = opensUpward ? LViewBox{0, h - fieldHeight, width, h} : LViewBox{0, 0, width, fieldHeight};
    LViewTextEdit* copy = dropDown.AddTextEditView(ComboDropDownWindow::kFieldId, fieldBox);
    LStringLongTemplate<char> now = TextUtf8();
    SendTo(copy, kSetText, Address(now.Text()), 0);
    Place(copy, fieldBox);
    SendTo(copy, kTextEditSelectAll, 0, 0);
    dropDown.SetFocus(copy->handle, true);
    Place(scroller, opensUpward ? LViewBox{0, 0, width, h - fieldHeight} : LViewBox{0, fieldHeight, width, h});
}

// There is no check for an open list: kComboDeleteAll on a closed one still repaints and sends the
// command.
void TextEditComboView::CloseList()
{
    dropDown.ClosePopup();
    listHandle = 0;
    Invalidate();
    SendCommand();
}

uint32_t TextEditComboView::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kComboAppendItem: {
        char text[260];
        LTypedValue::GetString(m, text);
        items.Append(text, 0);
        return kHandled;
    }
    case kComboAppendItems: {
        if (m.size != 8) {
            m.error = kErrorWrongSize;
            return kNotHandled;
        }
        if (!m.value)
            return kNotHandled;
        // The value is the address of a variable that holds the array, hence the two levels. The
        // array ends at its first null entry, and a null array appends nothing.
        const char* const* list = *static_cast<const char* const* const*>(m.Pointer());
        for (const char* const* t = list; t && *t; ++t)
            items.Append(*t, 0);
        return kHandled;
    }
    case kComboGetCount: {
        if (!m.value)
            return kPayloadError;
        int32_t n = int32_t(items.Count());
        std::memcpy(m.Pointer(), &n, 4);
        return kHandled;
    }
    case kSetText: {
        // The base stores the text first, because Length() below must count the new text.
        uint32_t r = LViewTextEdit::HandleEvent(m);
        firstVisible = 0;
        anchor = selectionEnd = 0;
        UpdateBand();
        MoveCaret(Length(), false, false);
        Invalidate();
        return r;
    }
    case kComboOpen:
        if (!IsListOpen())
            OpenList();
        return kHandled;
    case kComboClose:
        CloseList();
        return kHandled;
    case kComboDeleteAll:
        items.Clear();
        CloseList();
        return kHandled;
    case kComboIsOpen:
        if (!m.value)
            return kPayloadError;
        *static_cast<uint8_t*>(m.Pointer()) = IsListOpen() ? 1 : 0;
        return kHandled;
    default:
        return LViewTextEdit::HandleEvent(m);
    }
}

uint32_t TextEditComboView::OnInput(LTypedValue& m)
{
    switch (m.code) {
    case kLButtonUp: {
        // The field lets go of its capture first, or that release would
        // take the popup's capture with it.
        bool open = pressed && enabled && !IsListOpen();
        uint32_t r = LViewTextEdit::OnInput(m);
        if (open)
            OpenList();
        return r;
    }
    case kPopupDone:
        dropDown.ClosePopup();
        listHandle = 0;
        Invalidate();
        SendCommand();
        return kHandled;
    default:
        return LViewTextEdit::OnInput(m);
    }
}

TextEditComboView* AddTextEditComboView(LViewContainer* container, int32_t id, const LViewBox& rect)
{
    if (!container)
        return nullptr;
    return container->AddChild<TextEditComboView>(id, rect);
}

void AddLabelAndTextEdit(LViewContainer* container, int32_t editId, int32_t labelId, const char* labelText)
{
    if (!container)
        return;
    LViewLabel* label = container->AddLabelView(labelId, LViewBox{});
    char text[260];
    // A null label becomes an empty caption, and text beyond 259 bytes is cut.
    std::snprintf(text, sizeof text, "%s", labelText ? labelText : "");
    SendTo(label, kSetCaption, Address(text), 0);
    SendTo(label, kSetHorizontalAlign, 0, 0);
    SendTo(label, kSetVerticalAlign, 1, 0);
    container->AddTextEditView(editId, LViewBox{});
}
