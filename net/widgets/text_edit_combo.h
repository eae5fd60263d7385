#pragma once

// The single-line text field with a list of earlier entries: a click in the
// field opens a popup over it holding a copy of the field and the list (below
// the copy, or above it when the popup would leave the work area). Choosing a
// row, or typing in the copy, writes the text back into the field.

#include "toolkit/paint/widgets/drop_down_list.h"
#include "toolkit/paint/widgets/popup_window.h"
#include "toolkit/paint/widgets/text_edit.h"

namespace viewmsg {
constexpr uint32_t kComboAppendItem = 0x0A000403;
constexpr uint32_t kComboAppendItems = 0x12000403;
constexpr uint32_t kComboGetCount = 0x0C000403;
constexpr uint32_t kComboOpen = 0x06000C99;
constexpr uint32_t kComboClose = 0x06000C9A;
constexpr uint32_t kComboDeleteAll = 0x06000C9B;
constexpr uint32_t kComboIsOpen = 0x18000C99;
} // namespace viewmsg

class TextEditComboView;

// Where the popup goes, relative to the field's top-left corner (ox, oy the
// parent's scroll offsets): the field and the list together, capped to a
// share of the work area, downward from the field's top when that ends
// inside the work area, else upward from its bottom.
struct LComboPlacement
{
    LViewBox rect;
    bool upward = false;
};
LComboPlacement PlaceComboPopup(float listHeight, const LViewBox& fieldScreen, float fieldWidth,
                                float fieldHeight, int32_t ox, int32_t oy, const LRectangle& workArea,
                                int32_t units60x, int32_t units30y);

// The popup's content window: the copy of the field (110) and the list's
// scroller (101) holding the rows (100).
class ComboDropDownWindow : public LViewPopupWindow
{
public:
    static constexpr int32_t kFieldId = 110;

    ~ComboDropDownWindow() override;
    void OnChildCommand(int32_t childId, uint64_t extra) override;
    void OnResized() override;
    void OnDestroy() override;

    TextEditComboView* field = nullptr;
};

class TextEditComboView : public LViewTextEdit
{
public:
    TextEditComboView(LViewContainer* parent, int32_t id, const LViewBox& rect);
    ~TextEditComboView() override;

    uint32_t HandleEvent(LTypedValue& m) override;
    uint32_t OnInput(LTypedValue& m) override;
    void OnCreate() override;
    void OnDestroy() override;

    // Nothing without items.
    void OpenList();
    // Closes the popup, repaints and tells the host.
    void CloseList();
    // A press outside closes the popup without a word to the field.
    bool IsListOpen() const { return listHandle != 0 && dropDown.IsOpen(); }
    // The field's text as UTF-8, set as the set-text message does.
    void SetFieldText(const char* utf8);

    LViewDropDownItemList items;
    ComboDropDownWindow dropDown;
    float fieldHeight = 0;
    bool opensUpward = false;
    LHandle listHandle = 0;
    float rowHeight = 0;
    LComboPlacement lastPlacement;
};

// The field at the rectangle (local coordinates of the container), appended,
// registered and created.
TextEditComboView* AddTextEditComboView(LViewContainer* container, int32_t id, const LViewBox& rect);

// A label with its text and a single-line field, both with empty frames, for
// a dialog that lays them out later.
void AddLabelAndTextEdit(LViewContainer* container, int32_t editId, int32_t labelId, const char* labelText);
