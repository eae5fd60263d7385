#pragma once

// "Find Effect or Tool": a modal list of every feature a keyword finds, with
// its place in the interface; an activated row is handed to the main window
// as a copy, and a link sends the keyword to the help site's search page.

#include "toolkit/controls/styledtext/app_search_item.h"
#include "toolkit/paint/dialogs/view_dialog.h"

#include <string>
#include <vector>

class LViewList;
class LViewTextEdit;
class LViewLabel;

inline constexpr int32_t kSearchKeywordLabelId = 2000;
inline constexpr int32_t kSearchKeywordFieldId = 2001;
inline constexpr int32_t kSearchButtonId = 2002;
inline constexpr int32_t kSearchResultsLabelId = 2003;
inline constexpr int32_t kSearchResultsListId = 2004;
inline constexpr int32_t kSearchOnlineLinkId = 2005;
inline constexpr int32_t kSearchSeparatorId = 2006;
// The message a chosen result reaches the main window with: the first
// parameter is a heap copy of the entry (the receiver frees it), or 0 for
// "search in full".
inline constexpr int32_t kFeatureSearchResultMessage = 902;

class LAppSearchDialog : public LViewDialog
{
public:
    explicit LAppSearchDialog(const std::vector<AppSearchItem>* index) : index(index) {}

    // Title, views and layout; shows the results of the search text at once.
    void BuildLayout() override;
    void FitToContent() override { Layout(); }
    void Layout();
    void OnChildCommand(int32_t childId, uint64_t extra) override;
    // Return searches again; the dialog stays open.
    bool ValidateOK() override;
    void ShowHelp() override;

    // Searches the keyword field's text without limit, lists the results with
    // their count and logs the text.
    void ShowResults();
    // Hands the first selected row to the main window and closes.
    void ActivateResult();

    LViewTextEdit* KeywordField() const;
    LViewList* ResultsList() const;
    LViewLabel* ResultsLabel() const;

    const std::vector<AppSearchItem>* index;
    std::string searchText;
    std::vector<AppSearchItem> results;
    // The window chosen results are posted to, under targetId (-1: none).
    LWindow* mainWindow = nullptr;
    int32_t targetId = -1;
    // Set: the keyword field takes the focus when the dialog opens.
    bool focusKeyword = false;
};

// Runs the dialog modally over the window (100 x 30 dialog units) with the
// text; returns when it has closed.
void RunFeatureSearchDialog(LAppSearchDialog* dialog, LWindow* owner, const char* text, bool focusKeyword);
