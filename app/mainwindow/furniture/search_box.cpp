/*
 * Turns the typed text into drop-down rows or a full search, and puts the box back to rest
 * afterwards. RefreshResults stores its outcome in quickResults and lastQuickText, and the row
 * methods rebuild their answers from those two, so a row number holds only until the next refresh.
 * The popup shows the rows and calls back with the chosen one. RunSearch closes the list, searches
 * without the quick limit and then ends the edit.
 */
#include "app/mainwindow/furniture/search_box.h"

#include "app/mainwindow/furniture/feature_search.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "toolkit/controls/caption/caption_geometry.h"
#include "toolkit/controls/caption/caption_toolbar.h"
#include "toolkit/window/base/window.h"

#include <cmath>
#include <optional>

namespace {

constexpr int kQuickLimit = 5;

} // namespace

// Goes through the editor rather than setting the layout's text. Null counts as empty text.
void KRSearchBox::SetText(const char* text)
{
    editor.SelectAll();
    editor.Delete(false);
    editor.InsertText(text ? text : "");
}

// The monitor's callback holds this box's address, so it must be removed before the box is gone.
KRSearchBox::~KRSearchBox()
{
    if (clickMonitor)
        platform::Application::Shared().RemoveMonitor(clickMonitor);
    if (popup && popup->IsAlive())
        popup->DestroyWindow();
}

// Replaces an earlier watch, so there is at most one monitor per box. A null toolbar just stops
// watching. The callback keeps the toolbar's address, so the toolbar must live until the watch is
// stopped or replaced.
void KRSearchBox::WatchWindowClicks(LCaptionToolbar* toolbar)
{
    if (clickMonitor)
        platform::Application::Shared().RemoveMonitor(clickMonitor);
    clickMonitor = 0;
    if (!toolbar)
        return;
    const uint64_t mask =
        platform::EventMask(platform::EventType::LeftMouseDown) | platform::EventMask(platform::EventType::RightMouseDown);
    clickMonitor = platform::Application::Shared().AddLocalMonitor(mask, [this, toolbar](const platform::Event& e) {
        platform::Window* host = window && window->nsWindow ? window->nsWindow.get() : nullptr;
        if (host && e.window == host && (editing || IsResultListShown())) {
            // Screen pixels, y up, as the tool bar's click rule takes them.
            const double s = host->BackingScale();
            const platform::Rect f = host->Frame();
            // With the window at x 100, a press at 20.5 and a scale of 2, the pixel is floor(120.5
            // x 2) = 241.
            HandleCaptionToolbarClick(toolbar, int(std::floor((f.x + e.location.x) * s)),
                                      int(std::floor((f.y + e.location.y) * s)));
        }
        // Handing the event back lets the press go on to the view it was meant for.
        return std::optional<platform::Event>(e);
    });
}

bool KRSearchBox::IsResultListShown() const
{
    return popup && popup->IsAlive() && popup->nsWindow && popup->nsWindow->IsVisible();
}

void KRSearchBox::CloseResultList()
{
    if (IsResultListShown())
        popup->nsWindow->OrderOut();
}

LRectangle KRSearchBox::DropDownRect() const
{
    int x = 0, y = 0;
    if (window)
        window->GetScreenPosition(&x, &y);
    // The box's bottom left in screen points (y up), then in the screen's
    // pixels from the top that windows are placed in.
    if (window && window->nsWindow && toolbarView) {
        double sx = 0, sy = 0;
        CaptionViewPixelToScreen(toolbarView, window->nsWindow.get(), scale, 0, 0, &sx, &sy);
        const platform::Rect f = window->nsWindow->Frame();
        // The x offset runs from the window's left edge, the y offset down from its top edge,
        // which flips the y-up screen points. At scale 2, a point 30 below the top adds 60 pixels.
        x += int(std::lround((sx - f.x) * scale));
        y += int(std::lround((f.MaxY() - sy) * scale));
    }
    const int left = x + int(std::lround(rect[0])) + int(std::lround(16 * scale / 2));
    const int top = y + int(std::lround(rect[3]));
    const int width = int(std::lround(rect[2] - rect[0]));
    return {left, top, left + width, top + length};
}

// While the hint is shown the box's text is not the user's, so it is not searched.
void KRSearchBox::RefreshResults()
{
    if (hintShown)
        return;
    const std::string text = Text();
    quickResults = SearchFeatures(items, text.c_str(), kQuickLimit);
    lastQuickText = text;
    if (!text.empty() && !IsResultListShown() && window) {
        const LRectangle r = DropDownRect();
        const bool placed = r.right > r.left && rect[3] > rect[1];
        // A hidden list opens only when the box has a real size and there are results. With none,
        // a popup made earlier is brought forward again for the "No results found" rows.
        if (placed && !quickResults.empty() && length > 0) {
            if (!popup)
                popup = std::make_unique<KRSearchPopup>(this);
            popup->Open(window, r.left, r.top, r.right - r.left, r.bottom - r.top);
        } else if (popup && popup->IsAlive() && popup->nsWindow) {
            popup->nsWindow->OrderFront();
        }
    }
    if (!IsResultListShown())
        return;
    std::vector<std::string> rows;
    for (const SearchDropDownRow& row : DropDownRows())
        rows.push_back(row.text);
    popup->Fill(rows);
    // Set on each refresh, after Open, which gives a newly made window the pop-up menu level.
    popup->nsWindow->SetLevel(platform::kLevelFloating);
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

// With five results only row 5 qualifies. With none, row 1 does and row 0, which merely informs,
// does not.
bool KRSearchBox::RowRunsFullSearch(int row) const
{
    // The last row: "See more results..." under results, the online-help
    // row under "No results found".
    const std::vector<SearchDropDownRow> rows = DropDownRows();
    return row >= 0 && size_t(row) + 1 == rows.size() && rows.back().result < 0;
}

// The caller owns the copy and must delete it or pass it on.
AppSearchItem* KRSearchBox::TakeRowResult(int row) const
{
    const std::vector<SearchDropDownRow> rows = DropDownRows();
    if (row < 0 || size_t(row) >= rows.size() || rows[size_t(row)].result < 0)
        return nullptr;
    return new AppSearchItem(quickResults[size_t(rows[size_t(row)].result)]);
}

void KRSearchBox::RunSearch()
{
    CloseResultList();
    if (!window)
        return;
    // Read before EndSearch, which overwrites the box's text with "Search".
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

// Does nothing unless an edit is under way, so a second call is harmless. The editor's colour is
// reset before "Search" goes in, and that word is the resting label, not a query.
void KRSearchBox::EndSearch()
{
    if (!editing)
        return;
    CloseResultList();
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

// At scale 2 the icon is 32 pixels, so the area reaches 14.5 pixels past the right edge.
bool KRSearchBox::HitTest(int x, int y, double scale) const
{
    const double icon = std::lround(16 * scale);
    return x >= rect[0] && x < rect[2] + (icon - 3) / 2 && y >= rect[1] && y < rect[3];
}
