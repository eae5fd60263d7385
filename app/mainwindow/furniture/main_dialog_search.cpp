// The main window carries out a feature the search found.

#include "app/mainwindow/furniture/feature_search_dialog.h"

#include "app/mainwindow/main_dialog.h"
#include "core/text/string_long.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "toolkit/window/menus/menu.h"

#include <cstring>
#include <string>

namespace {

// "Menu - Effects - Basic Effects" as "Menu > Effects > Basic Effects".
std::string MenuPathText(const char* path)
{
    // Each step resumes three characters on, past the " > " just written, which is as long as the
    // " - " it replaces.
    std::string out = path;
    for (size_t at = out.find(" - "); at != std::string::npos; at = out.find(" - ", at + 3))
        out.replace(at, 3, " > ");
    return out;
}

} // namespace

void CarryOutFeatureSearchResult(MainDialog* window, const AppSearchItem* item)
{
    if (!window)
        return;
    // No item means no single feature was picked, so the search field's own text is searched in
    // full.
    if (!item) {
        if (window->searchField)
            window->searchField->RunSearch();
        return;
    }
    if (std::strncmp(item->path, "Menu", 4) == 0) {
        LStringLongTemplate<char> text;
        text.Format("\"%s\" is in %s", item->name, MenuPathText(item->path).c_str());
        // The notice comes before the enabled check, so a command that is greyed out still tells
        // the user where it lives.
        window->ShowMessageBarNotice(text.Text(), nullptr, 0, 0);
        if (LCocoaMenuImpl::IsItemEnabled(GetMainMenu(), item->command))
            window->OnCommand(item->command, 0);
        return;
    }
    if (std::strncmp(item->path, "Toolbar", 7) != 0 || !window->toolBarModel)
        return;
    LTabbedToolBarModel& bar = *window->toolBarModel;
    // The prefix is 10 characters long, so "Toolbar - Effects" gives "Effects". A bare "Toolbar"
    // gives an empty name, which matches only a tab without one.
    const char* tabName = std::strncmp(item->path, "Toolbar - ", 10) == 0 ? item->path + 10 : "";
    int tab = -1;
    for (size_t i = 0; i < bar.tabs.size(); ++i)
        if (bar.tabs[i].name == tabName) {
            tab = int(i);
            break;
        }
    if (tab < 0)
        return;
    // The tab is brought up first, since the callout points at a button on it.
    bar.SelectTabAndShow(tab);
    window->ShowToolbarButtonCallout(item->command, tab, item->description);
    LTabbedToolBarButton* button = bar.FindButton(item->command, tab);
    if (button && button->enabled && !button->disabledByWindow)
        window->OnCommand(item->command, 0);
}
