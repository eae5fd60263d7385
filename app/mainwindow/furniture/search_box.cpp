#include "app/mainwindow/furniture/search_box.h"

#include "app/mainwindow/furniture/feature_search.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "toolkit/window/base/window.h"

#include <cmath>

namespace {

constexpr int kQuickLimit = 5;

} // namespace

void KRSearchBox::SetText(const char* text)
{
    editor.SelectAll();
    editor.Delete(false);
    editor.InsertText(text ? text : "");
}

void KRSearchBox::RefreshResults()
{
    if (hintShown)
        return;
    const std::string text = Text();
    quickResults = SearchFeatures(items, text.c_str(), kQuickLimit);
    lastQuickText = text;
}

std::vector<SearchDropDownRow> KRSearchBox::DropDownRows() const
{
    std::vector<SearchDropDownRow> rows;
    if (!quickResults.empty()) {
        for (size_t i = 0; i < quickResults.size() && i < size_t(kQuickLimit); ++i) {
            LStringLongTemplate<char> row;
            row.Format("%s [%s]", quickResults[i].name, quickResults[i].path);
            rows.push_back({row.Text(), int(i)});
        }
        rows.push_back({"See more results...", -1});
        return rows;
    }
    LStringLongTemplate<char> none, online;
    none.Format("No results found for '%s'", lastQuickText.c_str());
    online.Format("Search for '%s' in online help...", lastQuickText.c_str());
    rows.push_back({none.Text(), -1});
    rows.push_back({online.Text(), -1});
    return rows;
}

AppSearchItem* KRSearchBox::TakeRowResult(int row) const
{
    const std::vector<SearchDropDownRow> rows = DropDownRows();
    if (row < 0 || size_t(row) >= rows.size() || rows[size_t(row)].result < 0)
        return nullptr;
    return new AppSearchItem(quickResults[size_t(rows[size_t(row)].result)]);
}

void KRSearchBox::RunSearch()
{
    if (!window)
        return;
    const std::string text = Text();
    if (SearchFeatures(items, text.c_str(), -1).empty()) {
        LogFeatureSearch(text.c_str());
        SearchFeaturesOnline(text.c_str());
    } else {
        dialog.targetId = id;
        RunFeatureSearchDialog(&dialog, window, text.c_str(), false);
    }
    if (editing)
        EndSearch();
}

void KRSearchBox::RepeatLastSearch()
{
    char last[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Search", "LastSearch", "", last);
    hintShown = false;
    editor.SetTypingColour(LRGBColor{});
    SetText(last);
    RunSearch();
}

void KRSearchBox::EndSearch()
{
    if (!editing)
        return;
    editor.SelectAll();
    editor.Delete(false);
    editor.SetResetTypingOnMove(false);
    editor.SetTypingColour(LRGBColor{});
    editor.InsertText("Search");
    editing = false;
    hintShown = false;
}

void KRSearchBox::RunFeatureSearch()
{
    if (!window)
        return;
    dialog.targetId = id;
    RunFeatureSearchDialog(&dialog, window, "", true);
}

bool KRSearchBox::HitTest(int x, int y, double scale) const
{
    const double icon = std::lround(16 * scale);
    return x >= rect[0] && x < rect[2] + (icon - 3) / 2 && y >= rect[1] && y < rect[3];
}
