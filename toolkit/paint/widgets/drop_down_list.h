#pragma once

// The drop-down list of view dialogs: a dark box showing the selected item
// with a down arrow at its right. A click opens the list of all items in a
// popup window below the box (above it when there is no room below); a click
// on an item selects it, closes the popup and sends the box's command. An
// item with an empty text is a separator; two in a row show as one.

#include "toolkit/paint/views/scroll_container.h"
#include "toolkit/paint/widgets/control_views.h"
#include "toolkit/paint/widgets/popup_window.h"
#include "toolkit/window/base/window.h"

namespace viewmsg {
// The box.
constexpr uint32_t kDropDownDeleteAll = 0x0600084D;
constexpr uint32_t kDropDownAppendSeparator = 0x0600084E;
constexpr uint32_t kDropDownClosePopup = 0x0600084F;
constexpr uint32_t kDropDownOpenPopup = 0x06000859;
constexpr uint32_t kDropDownGetSelectedText = 0x08000402;
constexpr uint32_t kDropDownSelectText = 0x0A000401;
constexpr uint32_t kDropDownAppendText = 0x0A000403;
constexpr uint32_t kDropDownGetSelected = 0x0C000401;
constexpr uint32_t kDropDownGetCount = 0x0C000403;
constexpr uint32_t kDropDownSetSelected = 0x0E000409;
constexpr uint32_t kDropDownInsertSeparatorAfter = 0x0E00084D;
constexpr uint32_t kDropDownGetSelectedData = 0x10000857;
constexpr uint32_t kDropDownGetDataAt = 0x10000858;
constexpr uint32_t kDropDownGetTextAt = 0x10000859;
constexpr uint32_t kDropDownAppendTexts = 0x12000403;
constexpr uint32_t kDropDownSetItem = 0x12000856;
constexpr uint32_t kDropDownIsOpen = 0x1800085A;
// The items view in the popup.
constexpr uint32_t kDropDownSetItems = 0x12000860;
} // namespace viewmsg

// One item; an empty text is a separator. Exchanged whole (280 bytes) by the
// set-item message.
struct LViewDropDownItem
{
    LViewDropDownItem* next = nullptr;
    char text[260] = {};
    uint64_t data = 0;

    bool IsSeparator() const { return text[0] == 0; }
};
static_assert(sizeof(LViewDropDownItem) == 280, "the item record is 280 bytes");

// The box's items in order; owns them.
struct LViewDropDownItemList : LList<LViewDropDownItem>
{
    LViewDropDownItemList() = default;
    ~LViewDropDownItemList() { Clear(); }
    LViewDropDownItemList(const LViewDropDownItemList&) = delete;
    LViewDropDownItemList& operator=(const LViewDropDownItemList&) = delete;

    void Clear();
    // Appends a copy of the text (cut at 259 bytes) and the data.
    LViewDropDownItem* Append(const char* text, uint64_t data);
    LViewDropDownItem* At(int64_t index) const;
    int64_t Count() const;
};

// Heights of the rows of a list: items and separators, a separator directly
// after a separator taking no room (it still counts as an index).
struct LDropDownRowHeights
{
    float item = 0;
    float separator = 0;
};
// The item under y (the first whose running bottom reaches y); past the end
// the last one; -1 for an empty list.
int64_t DropDownItemAtY(const LViewDropDownItem* first, const LDropDownRowHeights& rows, float y);
// The whole list's height as the popup measures it: each item the item
// height, each separator the separator height plus twice the margin, a
// separator after a separator nothing.
float DropDownListHeight(const LViewDropDownItem* first, float itemHeight, float separatorHeight,
                         float margin);

// The share of the work area's height a popup list may take: 40 % on an
// ordinary screen, 90 % on one not wider than 60 units or not taller than 30.
float DropDownHeightShare(const LRectangle& workArea, int32_t units60x, int32_t units30y);

// Where the popup goes, relative to the box's top-left corner: below the box
// when it ends above the work area's bottom, else above. (ox, oy) are the
// parent's scroll offsets, boxScreen the box's screen rectangle.
struct LDropDownPlacement
{
    float height = 0; // the popup's height
    LViewBox rect;    // relative to the box
    bool below = true;
};
LDropDownPlacement PlaceDropDownPopup(float listHeight, const LViewBox& boxScreen, float boxWidth,
                                      float boxHeight, int32_t ox, int32_t oy, const LRectangle& workArea,
                                      int32_t units60x, int32_t units30y);

// The rows in the popup.
class LViewDropDownItems : public LViewTextControl
{
public:
    static constexpr int32_t kId = 100;

    LViewDropDownItems(LViewContainer* parent, int32_t id, const LViewBox& rect);

    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;
    // The rows from the first row rectangle down.
    virtual void DrawItems(LPaintContext& context, LViewBox row);

    int64_t ItemAtY(float y);
    void UpdateHover(int32_t y);

    const LList<LViewDropDownItem>* items = nullptr; // the box's, not owned
    float itemHeight = 1.0f;
    float separatorHeight = 0;
    int32_t selected = 0;
    int32_t hoverIndex = 0;
    LGuiColor highlightColour = viewcolours::Rgb(0x30, 0x31, 0x37);
    LGuiColor separatorColour = viewcolours::Rgb(0x4d, 0x50, 0x5a);
};

// Gives the rows of a popup the owner's background, text colour and font,
// their frame, the row shown as selected and the owner's items (kept by
// pointer, not copied).
void SetUpDropDownRows(LView* rows, const LGuiColor& background, const LControlFields& owner,
                       const LViewBox& frame, int32_t selected, const LViewDropDownItemList* items);

// The scrolling area of the popup holding the rows.
class LViewDropDownScroller : public LViewScrollContainer
{
public:
    static constexpr int32_t kId = 101;

    using LViewScrollContainer::LViewScrollContainer;

    void OnChildCommand(int32_t childId, uint64_t extra) override;
    void OnResized() override;
};

class LViewDropDownList : public LViewTextControl
{
public:
    LViewDropDownList(LViewContainer* parent, int32_t id, const LViewBox& rect);
    ~LViewDropDownList() override;

    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;
    void OnCreate() override;
    void OnDestroy() override;
    virtual void DrawSelectedItem(LPaintContext& context, const LViewBox& rect);
    virtual void BuildPopupList(const LViewBox& itemsRect, const LViewBox& popupRect);

    // Nothing without items.
    void OpenPopup();
    void ClosePopup();
    // The popup window holds the rows' scroller.
    bool IsPopupOpen() const;
    int64_t Count() const { return items.Count(); }

    LViewDropDownItemList items;
    int32_t selected = 0;
    LViewPopupWindow popup;
    LHandle itemsViewHandle = 0;
    bool framed = true;
    float itemHeight = 0;
    // Where the last popup went, relative to the box.
    LDropDownPlacement lastPlacement;
};
