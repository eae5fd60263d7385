/*
 * Lets the user look a keyword up in the feature index and hands the chosen hit to the main
 * window. BuildLayout creates the views with empty boxes and fills them by a first search, and
 * Layout places them from the dialog's size. The Search button, Return and the opening all go
 * through ShowResults, which replaces `results` and the list rows together. A row holds just its
 * index into `results`, so the two must change together for ActivateResult to pick the right
 * entry.
 */
#include "app/mainwindow/furniture/feature_search_dialog.h"

#include "app/mainwindow/furniture/feature_search.h"
#include "core/text/formatter.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/paint/views/view_sends.h"
#include "toolkit/paint/widgets/button_views.h"
#include "toolkit/paint/widgets/control_views.h"
#include "toolkit/paint/widgets/list_view.h"
#include "toolkit/paint/widgets/text_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"

#include <algorithm>
#include <cstring>

using namespace viewmsg;

namespace {

const LGuiColor kViewColour = viewcolours::Rgb(48, 48, 48);
const LGuiColor kLinkColour = viewcolours::Rgb(75, 170, 255);

} // namespace

// Views are looked up by id at each call instead of being kept as pointers; the cast gives null
// when the id is absent or belongs to another kind of view.
LViewTextEdit* LAppSearchDialog::KeywordField() const
{
    return dynamic_cast<LViewTextEdit*>(layoutOwner.FindChild(kSearchKeywordFieldId));
}

LViewList* LAppSearchDialog::ResultsList() const
{
    return dynamic_cast<LViewList*>(layoutOwner.FindChild(kSearchResultsListId));
}

LViewLabel* LAppSearchDialog::ResultsLabel() const
{
    return dynamic_cast<LViewLabel*>(layoutOwner.FindChild(kSearchResultsLabelId));
}

void LAppSearchDialog::BuildLayout()
{
    if (host)
        host->SetTitle("Search");
    const LViewBox none{0, 0, 0, 0};
    SendViewText(AddLabelView(kSearchKeywordLabelId, none), kSetCaption, "Find Effect or Tool:");
    LViewTextEdit* field = AddTextEditView(kSearchKeywordFieldId, none);
    SendViewText(field, kSetPlaceholder, "Keyword");
    // Must be set before ShowResults below, which reads the field back into searchText; with the
    // field left empty the caller's text would be lost.
    SendViewText(field, kSetLongText, searchText.c_str());
    field->background = kViewColour;
    LViewButton* search = AddButtonView(kSearchButtonId, none);
    SendViewText(search, kSetCaption, "Search");
    SetAccentButtonColours(search);
    SendViewText(AddLabelView(kSearchResultsLabelId, none), kSetCaption, "Search Results (0 item/s):");
    LViewList* list = AddChild<LViewList>(kSearchResultsListId, none);
    const char* titles[] = {"Feature", "Location", nullptr};
    LTypedValue setTitles(kListSetTitles, uint64_t(reinterpret_cast<uintptr_t>(titles)), 0);
    list->HandleEvent(setTitles);
    list->background = kViewColour;
    LViewLink* online = AddLinkView(kSearchOnlineLinkId, none);
    SendViewText(online, kSetLinkText, "+Search More on Help Pages");
    online->normalColour = kLinkColour;
    LViewSeparator* line = AddSeparatorView(kSearchSeparatorId, none);
    line->lineColour = kViewColour;
    LViewButton* close = AddButtonView(kCmdCancel, none);
    SendViewText(close, kSetCaption, "Close");
    close->background = kViewColour;
    LViewButton* help = AddButtonView(kCmdHelp, none);
    SendViewText(help, kSetCaption, "Help");
    help->background = kViewColour;

    // Needs the field, the list and the label in place, since it reads the first and fills the
    // other two.
    ShowResults();
    if (focusKeyword) {
        field->SetFocus(field->handle, true);
        focusKeyword = false;
    }
}

// Everything is measured in cw and lh, the pixel size of one dialog unit across and down. For a
// width of 100 cw the inner width is 96 cw; label, field and button take 30 + 43 + 20 = 93, which
// leaves two gaps of 1.5 cw.
void LAppSearchDialog::Layout()
{
    const float cw = float(UnitsToPixelsX(1.0f)), lh = float(UnitsToPixelsY(1.0f));
    if (cw <= 0 || lh <= 0)
        return;
    auto find = [this](int32_t id) { return layoutOwner.FindChild(id); };
    const float w = bounds.Width(), h = bounds.Height();
    const float left = 2 * cw, right = w - 2 * cw, rowH = 2.5f * lh, gap = 0.1f * lh;
    float y = lh;
    // Label, field and button with the spare width shared between them.
    const float spare = std::max(0.0f, (right - left) - 93 * cw) / 2;
    float x = left;
    PlaceView(find(kSearchKeywordLabelId), x, y, x + 30 * cw, y + rowH);
    x += 30 * cw + spare;
    PlaceView(find(kSearchKeywordFieldId), x, y, x + 43 * cw, y + rowH);
    x += 43 * cw + spare;
    PlaceView(find(kSearchButtonId), x, y, x + 20 * cw, y + rowH);
    y += rowH + gap;
    PlaceView(find(kSearchResultsLabelId), left, y, right, y + rowH);
    y += rowH + gap;
    // Below the list: link, separator and buttons, each with its spacer row.
    const float bottom = h - lh;
    // Placed upwards from the bottom edge, so the list takes whatever height remains. With h at 30
    // lh the buttons start at 26.4, the separator at 23.8 and the link at 21.2, and the list runs
    // from 6.2 to 21.1.
    const float buttonsTop = bottom - gap - rowH;
    const float lineTop = buttonsTop - gap - rowH;
    const float linkTop = lineTop - gap - rowH;
    // In a very low window linkTop lies above y; max then gives the list no height instead of a
    // reversed box.
    PlaceView(find(kSearchResultsListId), left, y, right, std::max(y, linkTop - gap));
    PlaceView(find(kSearchOnlineLinkId), left, linkTop, right, linkTop + rowH);
    PlaceView(find(kSearchSeparatorId), left, lineTop, right, lineTop + rowH);
    PlaceView(find(kCmdCancel), left, buttonsTop, left + 13.5f * cw, buttonsTop + rowH);
    const float helpLeft = left + 14.5f * cw;
    PlaceView(find(kCmdHelp), helpLeft, buttonsTop, helpLeft + 13.5f * cw, buttonsTop + rowH);
}

void LAppSearchDialog::ShowResults()
{
    if (LViewTextEdit* field = KeywordField())
        searchText = field->TextUtf8().Text();
    results = index ? SearchFeatures(*index, searchText.c_str(), -1) : std::vector<AppSearchItem>{};
    if (LViewList* list = ResultsList()) {
        list->rows.Clear();
        for (size_t i = 0; i < results.size(); ++i) {
            auto* row = new LViewListRow;
            row->cells.resize(2);
            std::strncpy(row->cells[0].text, results[i].name, sizeof row->cells[0].text - 1);
            std::strncpy(row->cells[1].text, results[i].path, sizeof row->cells[1].text - 1);
            row->userData = i;
            list->rows.Append(row);
        }
        list->RowsChanged();
    }
    char label[260];
    FormatToBuffer(label, sizeof label, "Search Results (%u item/s):", unsigned(results.size()));
    SendViewText(ResultsLabel(), kSetCaption, label);
    // Logged at each call, so the opening search counts too, and pressing Search twice on one text
    // logs it twice.
    LogFeatureSearch(searchText.c_str());
}

void LAppSearchDialog::ActivateResult()
{
    if (!host)
        return;
    LViewList* list = ResultsList();
    const LViewListRow* chosen = nullptr;
    for (const LViewListRow* r = list ? list->rows.head : nullptr; r && !chosen; r = r->next)
        if (r->selected)
            chosen = r;
    if (!chosen || chosen->userData >= results.size())
        return;
    // A copy: the next search frees this list before the window reads it.
    if (mainWindow && mainWindow->view && targetId >= 0) {
        auto* copy = new AppSearchItem(results[chosen->userData]);
        PostCommandToViewWindow(mainWindow->view.get(), targetId, int64_t(reinterpret_cast<intptr_t>(copy)),
                                0);
    }
    // Reached without a target as well: the dialog then closes with OK and nothing has been
    // posted.
    if (host->IsAlive())
        EndDialog(uint32_t(kCmdOK));
}

void LAppSearchDialog::OnChildCommand(int32_t childId, uint64_t extra)
{
    switch (childId) {
    case kSearchButtonId:
        ShowResults();
        return;
    case kSearchOnlineLinkId:
        // Takes the text as typed now, which need not be the one the listed results belong to.
        if (LViewTextEdit* field = KeywordField())
            searchText = field->TextUtf8().Text();
        SearchFeaturesOnline(searchText.c_str());
        return;
    case kSearchResultsListId:
        // 1 and 2 are the list's scrolling.
        if (extra == 0)
            ActivateResult();
        return;
    default:
        LViewDialog::OnChildCommand(childId, extra);
    }
}

bool LAppSearchDialog::ValidateOK()
{
    ShowResults();
    return false;
}

void LAppSearchDialog::ShowHelp()
{
    OpenHelpTopic("appsearchdialoghelp");
}

void RunFeatureSearchDialog(LAppSearchDialog* dialog, LWindow* owner, const char* text, bool focusKeyword)
{
    if (!dialog)
        return;
    // Set before the modal run, because BuildLayout reads both searchText and focusKeyword. A null
    // text becomes the empty one. targetId is not touched: the caller sets it, and at -1 a chosen
    // row just closes the dialog.
    dialog->searchText = text ? text : "";
    dialog->focusKeyword = focusKeyword;
    dialog->mainWindow = owner;
    RunViewDialogModal(dialog, owner, 100, 30);
}
