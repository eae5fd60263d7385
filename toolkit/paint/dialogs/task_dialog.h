#pragma once

// The program's task dialog: a title, a large heading, a content text, one
// command link per choice (an arrow, a caption and a description) and a
// Cancel (or Close) button, drawn in the dark dialog colours. Run gives the
// id of the chosen link, or -1 when the user cancelled.

#include "toolkit/paint/dialogs/view_dialog.h"
#include "toolkit/paint/widgets/button_views.h"

namespace viewmsg {
constexpr uint32_t kGetSelected = 0x180008BB;
constexpr uint32_t kSetSelected = 0x1A0008BA;
} // namespace viewmsg

// One choice of the caller's table (not copied). The table ends at the
// first entry whose id is not positive.
struct TaskDialogButton
{
    int32_t id;
    const char* caption;
    const char* description;
};

// The ids of the dialog's views.
namespace taskdialog {
constexpr int32_t kHeadingId = 100;
constexpr int32_t kContentId = 101;
constexpr int32_t kSeparatorId = 110;
constexpr int32_t kCancelId = 111;
constexpr int32_t kFirstLinkId = 200;
// What a link reports with Notify.
constexpr uint64_t kPressed = 1;
constexpr uint64_t kActivated = 2;
constexpr uint64_t kUp = 3;
constexpr uint64_t kDown = 4;
} // namespace taskdialog

// "&" removed, "&&" turned into one "&"; at most 259 bytes, never half a
// character at the cut.
void StripAmpersands(const char* text, char out[260]);

class LViewCommandLink : public LViewButtonBase
{
public:
    LViewCommandLink(LViewContainer* parent, int32_t id, const LViewBox& rect);

    void Paint(LPaintContext& context) override;
    uint32_t HandleEvent(LTypedValue& m) override;
    // Up, Down and Return become notifications; a press notifies and is
    // taken, a release notifies and then goes to the button base.
    uint32_t OnInput(LTypedValue& m) override;

    // Fits the caption and description rectangles to the width and
    // answers the link's height for it.
    int32_t FitToWidth(int32_t width);

    const TaskDialogButton* entry = nullptr;
    bool selected = false;
    LFontSpec captionFont{{}, 0, kFontSizePixels, 1.0f, 0};
    LFontSpec descriptionFont{{}, 0, kFontSizePixels, 1.0f, 0};
    // Relative to the text origin.
    float captionRect[4] = {0, 0, 0, 0};
    float descriptionRect[4] = {0, 0, 0, 0};
    float insetX = 0, insetY = 0, arrowWidth = 0, arrowHeight = 0;
    LGuiColor fill = viewcolours::Rgb(65, 67, 76);
    LGuiColor hoverFill = viewcolours::Rgb(77, 80, 90);
    LGuiColor pressedFill = viewcolours::Rgb(48, 49, 55);
    LGuiColor selectedFrame = viewcolours::Rgb(85, 115, 175);
    LGuiColor hoverFrame = viewcolours::Rgb(110, 110, 110);
    LGuiColor pressedFrame = viewcolours::Rgb(60, 90, 150);
    LGuiColor linkText = viewcolours::Rgb(255, 255, 255);
};

// A layout cell whose height follows a label's wrapped text.
class LViewTextCell : public LControlLayoutViewCell
{
public:
    LViewTextCell(LViewLabel* label, int32_t id);
    void FitToWidth(int32_t width) override;
    LControlLayoutCell* Clone() const override { return new LControlLayoutViewCell(*this); }

    LViewLabel* label;
};

// A layout cell whose height is the command link's for the width.
class LViewCommandLinkCell : public LControlLayoutViewCell
{
public:
    LViewCommandLinkCell(LViewCommandLink* link, int32_t id);
    void FitToWidth(int32_t width) override;
    LControlLayoutCell* Clone() const override { return new LControlLayoutViewCell(*this); }

    LViewCommandLink* link;
};

class TaskDialog : public LViewDialog
{
public:
    static constexpr uint32_t kNoResult = 0xFFFFFFFFu;

    TaskDialog(LWindow* owner, const char* windowTitle, const char* heading, const char* content,
               const TaskDialogButton* buttons, int32_t defaultId);

    // Runs modally; the chosen entry's id, or -1 after Cancel, Close,
    // Escape or the close box.
    int32_t Run();

    void BuildLayout() override;
    void FitToContent() override;
    void OnChildCommand(int32_t childId, uint64_t kind) override;
    // Tab moves the focus; a link that gets the focus by key is selected.
    uint32_t OnInput(LTypedValue& m) override;
    // Keeps its own dark face when a host offers another: its links and
    // labels are drawn for it.
    uint32_t HandleEvent(LTypedValue& m) override;
    bool ValidateCancel() override { return cancellable; }

    // Deselects the link of the current result, selects the one with the
    // id and stores the id (also when no entry has it).
    void SelectButton(uint32_t id);
    // The link of entry i, or null.
    LViewCommandLink* LinkAt(int32_t index) const;

    LWindow* owner;
    const char* windowTitle;
    const char* heading;
    const char* content;
    float width = 88;
    float height = 0;
    int32_t buttonCount = 0;
    const TaskDialogButton* buttons;
    uint32_t result = kNoResult;
    uint32_t defaultId;
    bool cancellable = true;
    bool cancelRow = true;
    bool closeCaption = false;

private:
    int32_t IndexOf(uint32_t id) const;
    int32_t IndexOfLinkView(int32_t viewId) const;
    int32_t bottomMarginPixels = 0;
    bool built = false;
};
