// "Select to Bookmark" and "Bookmark New File".

#include "editor/commands/bookmarks/bookmark_list.h"
#include "editor/commands/dialogs/small_param_dialogs.h"

#include "editor/filewindow/file_window.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"

#include <strings.h>

#include <algorithm>

namespace {

// Runs two small dialogs, one to pick a bookmark from a list and one to name the bookmarks put at
// the start and end of an inserted file. Each Run function pairs a dialog object with a record
// holding the size, title and builder; the builder places the controls, Create fills them and OnOK
// checks them. Results leave through the caller's pointers, written in OnOK alone, so these must
// stay valid until the dialog has ended.
constexpr int32_t kSelectLabelId = 102;
constexpr int32_t kSelectListId = 101;

// Blanks inside the text stay: " a b " becomes "a b". The early return for text that is all blanks
// means that the second search is sure to find a character.
std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Places the controls relative to x and y; without buttons only the label and list are made. The
// list, the separator and the last button all end at x + 542, an edge that Create relies on when
// it moves the list.
void BuildSelectToBookmark(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LTextStatic::CreateAt(window, kSelectLabelId, "Bookmark:", LTextStaticStyle(), x + 18, y + 16, 120, 21);
    LPullDownList::CreateAt(window, kSelectListId, x + 140, y + 14, 402);
    if (!buttons)
        return;
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 46, 524);
    LButton::CreatePushButtonAt(window, kCmdHelp, "Help", x + 18, y + 62, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 328, y + 62, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "Select", x + 442, y + 62, 100, 21);
    if (!window->view)
        return;
    LButton::SetCancelKey(window->view.get());
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    // The size in points must match the one RunSelectToBookmarkDialog passes. Adding 0.5 rounds to
    // the nearest pixel: at a scale of 1.5, a height of 97 gives 146.
    const double s = GetBackingScaleFactor(window->view.get());
    LWindow::LayoutDialogButtons(window, int(560 * s + 0.5), int(97 * s + 0.5));
}

class SelectToBookmarkDlg : public KRSmallParamDialog
{
public:
    SelectToBookmarkDlg(const BookmarkList& bookmarks, const char* selected, bool includeSelected,
                        int32_t* index)
        : items_(SelectToBookmarkItems(bookmarks, selected, includeSelected)), index_(index)
    {
        helpTopic = kBookmarkHelpTopic;
    }
    void Create() override
    {
        platform::View* v = view.get();
        // Each row carries its bookmark's place in the full list, which differs from the row
        // number once an entry has been left out.
        for (const auto& item : items_)
            LPullDownList::AddItemWithData(v, kSelectListId, item.first.c_str(), uint64_t(item.second));
        if (!items_.empty())
            LPullDownList::SetSelectedIndex(v, kSelectListId, 0);
        // The label shrinks to its text; the list moves up to 1.25 characters after it.
        char text[260];
        LControl::GetText(this, kSelectLabelId, text);
        const int needed = LControl::MeasureLabelTextWidth(text);
        const double scale = GetBackingScaleFactor(view.get());
        auto px = [scale](double points) { return int(points * scale + 0.5); };
        // A label that is empty or at least as wide as its 120 point box keeps the builder's
        // layout.
        if (needed > 0 && needed < px(120)) {
            LWindow::MoveControl(this, kSelectLabelId, px(18), px(16), needed, px(21));
            // The width is taken from the fixed right edge, so the list grows by as much as it
            // moves left. At scale 1, with a 70 pixel label and charWidthPixels of 8, it starts at
            // 18 + 70 + 10 = 98 and is 444 wide, still ending at 542.
            const int nx = px(18) + needed + int(1.25 * charWidthPixels + 0.5);
            LWindow::MoveControl(this, kSelectListId, nx, px(14), px(140 + 402) - nx, px(21));
        }
    }
    bool OnOK() override
    {
        const int i = LPullDownList::GetSelectedIndex(view.get(), kSelectListId);
        // With an empty list Create selects nothing, so there may be no row to read; *index_ is
        // then left as it was.
        if (i < 0)
            return false;
        *index_ = int32_t(LPullDownList::GetItemData(view.get(), kSelectListId, i));
        return true;
    }

private:
    std::vector<std::pair<std::string, int32_t>> items_;
    int32_t* index_;
};

enum : int32_t
{
    // The value 101 also serves as kSelectListId; ids need to differ only within one dialog.
    kNewFileTextId = 101,
    kStartBoxId = 103,
    kStartEditId = 105,
    kStartLabelId = 106,
    kEndBoxId = 108,
    kEndEditId = 110,
    kEndLabelId = 111,
    kDefaultsId = 112,
};

// The end controls repeat the start controls 60 points lower, so a change to one group needs the
// same change in the other.
void BuildBookmarkNewFile(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    const LTextStaticStyle style;
    LTextStatic::CreateAt(window, kNewFileTextId,
                          "Would you like to add bookmarks at start and end of inserted file?", style, x + 18,
                          y + 14, 524, 21);
    LButton::CreateCheckBox(window, kStartBoxId, "Add at Start", x + 18, y + 44, 300, 21);
    LTextStatic::CreateAt(window, kStartLabelId, "Bookmark name:", style, x + 38, y + 72, 120, 21);
    LTextInput::CreateAt(window, kStartEditId, 0, x + 160, y + 70, 382);
    LButton::CreateCheckBox(window, kEndBoxId, "Add at End", x + 18, y + 104, 300, 21);
    LTextStatic::CreateAt(window, kEndLabelId, "Bookmark name:", style, x + 38, y + 132, 120, 21);
    LTextInput::CreateAt(window, kEndEditId, 0, x + 160, y + 130, 382);
    if (!buttons)
        return;
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 174, 524);
    LButton::CreatePushButtonAt(window, kCmdHelp, "Help", x + 18, y + 190, 100, 21);
    LButton::CreatePushButtonAt(window, kDefaultsId, "Default Settings", x + 126, y + 190, 130, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 328, y + 190, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "OK", x + 442, y + 190, 100, 21);
    if (!window->view)
        return;
    LButton::SetCancelKey(window->view.get());
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    const double s = GetBackingScaleFactor(window->view.get());
    // 560 by 241 must match the size given in RunBookmarkNewFileDialog.
    LWindow::LayoutDialogButtons(window, int(560 * s + 0.5), int(241 * s + 0.5));
}

class BookmarkNewFileDlg : public KRSmallParamDialog
{
public:
    // start and end must not be null: they bring in the suggested names, which are copied here so
    // that Default Settings can restore them after edits. windows is kept by reference and must
    // outlive the dialog.
    BookmarkNewFileDlg(const KRFileWindowGroups& windows, std::string* start, std::string* end)
        : windows_(windows), start_(start), end_(end), suggestedStart_(*start), suggestedEnd_(*end)
    {
        helpTopic = kBookmarkHelpTopic;
    }
    void Create() override { Defaults(); }
    void OnCommand(int command, int extra) override
    {
        if (command == kDefaultsId) {
            Defaults();
            return;
        }
        if (command == kStartBoxId || command == kEndBoxId) {
            UpdateControls();
            return;
        }
        KRSmallParamDialog::OnCommand(command, extra);
    }
    // Each name field and its label follow their own check box. Only the enabled state changes, so
    // a typed name is still there when the box is ticked again.
    void UpdateControls() override
    {
        const bool a = LButton::GetState(view.get(), kStartBoxId) == 1;
        const bool b = LButton::GetState(view.get(), kEndBoxId) == 1;
        LControl::Enable(this, kStartEditId, a);
        LControl::Enable(this, kStartLabelId, a);
        LControl::Enable(this, kEndEditId, b);
        LControl::Enable(this, kEndLabelId, b);
    }
    // Both names are checked before either is stored, so a refused end name leaves the caller's
    // start name alone. An unticked box skips the check and yields an empty name, which tells the
    // caller that no bookmark is wanted there.
    bool OnOK() override
    {
        std::string names[2];
        const int32_t boxes[2] = {kStartBoxId, kEndBoxId}, edits[2] = {kStartEditId, kEndEditId};
        for (int i = 0; i < 2; ++i) {
            if (LButton::GetState(view.get(), boxes[i]) != 1)
                continue;
            std::string text;
            LTextField::GetTextLong(this, edits[i], &text);
            names[i] = Trim(text);
            const std::string refusal = CheckNewFileBookmarkName(names[i].c_str(), windows_);
            if (!refusal.empty()) {
                ShowBubble(edits[i], refusal.c_str());
                return false;
            }
        }
        *start_ = names[0];
        *end_ = names[1];
        return true;
    }

private:
    // Serves both the first filling and the Default Settings button. UpdateControls comes last
    // because it reads the box states set just before.
    void Defaults()
    {
        LTextField::SetText(this, kStartEditId, suggestedStart_.c_str());
        LTextField::SetText(this, kEndEditId, suggestedEnd_.c_str());
        LButton::SetState(view.get(), kStartBoxId, 1);
        LButton::SetState(view.get(), kEndBoxId, 1);
        UpdateControls();
    }

    const KRFileWindowGroups& windows_;
    std::string* start_;
    std::string* end_;
    std::string suggestedStart_, suggestedEnd_;
};

} // namespace

// Lists names with their positions in bookmarks, optionally without the selected one. The
// comparison ignores case and drops every match; a null selected keeps them all.
std::vector<std::pair<std::string, int32_t>> SelectToBookmarkItems(const BookmarkList& bookmarks,
                                                                   const char* selected, bool includeSelected)
{
    std::vector<std::pair<std::string, int32_t>> items;
    int32_t index = 0;
    for (const BookmarkNode& b : bookmarks) {
        if (includeSelected || !selected || strcasecmp(b.name.c_str(), selected) != 0)
            items.emplace_back(b.name, index);
        // Counts skipped bookmarks too: for A, B, C with "b" left out the items are A with 0 and C
        // with 2.
        ++index;
    }
    return items;
}

bool RunSelectToBookmarkDialog(platform::View* ownerView, const BookmarkList& bookmarks, const char* selected,
                               bool includeSelected, int32_t* index)
{
    SelectToBookmarkDlg dialog(bookmarks, selected, includeSelected, index);
    LDialogGenData record;
    SetDialogGenData(&record, 560, 97, "Select to Bookmark", true, BuildSelectToBookmark);
    return dialog.RunDialog(ownerView, record);
}

// Returns the message to show, or an empty string when the name can be used. A null name counts as
// empty, and trimming here means callers may pass raw text.
std::string CheckNewFileBookmarkName(const char* name, const KRFileWindowGroups& windows)
{
    const std::string trimmed = Trim(name ? name : "");
    if (trimmed.empty())
        return "Please input a valid name.";
    // Looks through the documents of all groups, not just one window's. The order of the tests
    // matters: null windows, closing ones and those without a document are passed over before the
    // name lookup.
    for (const auto& group : windows)
        for (KRFileWindow* w : group)
            if (w && !w->closing && w->Document() && w->Document()->BookmarkNameExists(trimmed.c_str()))
                return "A Bookmark by this name already exists.";
    return std::string();
}

// start and end carry the suggestions in and the accepted names out.
bool RunBookmarkNewFileDialog(platform::View* ownerView, const KRFileWindowGroups& windows, std::string* start,
                              std::string* end)
{
    BookmarkNewFileDlg dialog(windows, start, end);
    LDialogGenData record;
    SetDialogGenData(&record, 560, 241, "Bookmark New File", true, BuildBookmarkNewFile);
    return dialog.RunDialog(ownerView, record);
}
