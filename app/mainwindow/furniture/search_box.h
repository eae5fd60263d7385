#pragma once

// The main window's search box: quick searches of five results for the
// drop-down while the user types, the full search that opens the "Find
// Effect or Tool" dialog (or the help site when nothing is found), the last
// search offered again, and ending the edit.

#include "app/mainwindow/furniture/feature_search_dialog.h"
#include "app/mainwindow/furniture/search_popup.h"
#include "toolkit/controls/styledtext/styled_text_editor.h"

#include <memory>
#include <string>
#include <vector>

// One row of the drop-down: its text and the result it stands for (-1: a
// row that runs the full search).
struct SearchDropDownRow
{
    std::string text;
    int result = -1;
    bool operator==(const SearchDropDownRow& o) const { return text == o.text && result == o.result; }
};

class LCaptionToolbar;

class KRSearchBox : public LAppSearchBar
{
public:
    KRSearchBox() = default;
    ~KRSearchBox() override;

    // The quick search of the typed text (at most five results); the
    // drop-down opens under the box with the first results and shows the
    // rows while it is open.
    void RefreshResults() override;
    bool IsResultListShown() const override;
    // Hides the drop-down; it comes back at its place with the next results.
    void CloseResultList() override;
    // Where the drop-down opens, in screen pixels: under the box, half an
    // icon in from its left edge, as wide as the box and 10 lines high.
    LRectangle DropDownRect() const;
    // The full search: the dialog with every result, or, with none, the log
    // and the help site's search page; then the box goes back to rest.
    void RunSearch() override;
    // Searches "Search"/"LastSearch" in full.
    void RepeatLastSearch() override;
    // Back to rest: no drop-down, the text "Search", not editing, no hint.
    void EndSearch() override;
    // Command+Shift+F: the dialog with an empty keyword field that has the focus.
    void RunFeatureSearch() override;

    // True when left <= x < right + (16 s - 3) / 2 and top <= y < bottom,
    // s the window's backing scale: the hit area reaches about half an icon
    // past the box's right edge.
    bool HitTest(int x, int y, double scale) const;
    using LAppSearchBar::HitTest;

    // The rows the drop-down shows for the last quick search: each result as
    // "name [location]" and "See more results...", or, without results,
    // "No results found for '<text>'" and "Search for '<text>' in online help...".
    std::vector<SearchDropDownRow> DropDownRows() const;
    // The row's result as a heap copy for message 902 (null for the other rows).
    AppSearchItem* TakeRowResult(int row) const;
    // Whether a row of the drop-down stands for the full search.
    bool RowRunsFullSearch(int row) const;

    // The box's text as typed.
    std::string Text() const { return layout.text.Text(); }
    void SetText(const char* text);

    LAppSearchDialog dialog{&items};
    std::vector<AppSearchItem> quickResults;
    std::string lastQuickText;
    std::unique_ptr<KRSearchPopup> popup; // made when it first opens

    // Presses anywhere in the host window end an active search unless they
    // are the box's or the drop-down's (HandleCaptionToolbarClick).
    void WatchWindowClicks(LCaptionToolbar* toolbar);
    uint64_t clickMonitor = 0;
};
