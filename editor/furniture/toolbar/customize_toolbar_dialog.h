#pragma once

// "Customize Toolbar": the user ticks the buttons of the other tabs that the
// Favorites tab shows, and whether the tool bar opens on Favorites.

#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "toolkit/window/base/window.h"

#include <vector>

inline constexpr int32_t kCustomizeListId = 1000;
inline constexpr int32_t kCustomizeDefaultTabId = 1001;
inline constexpr int32_t kCustomizeCheckChanged = 2000;
inline constexpr int kCustomizeHelpArticle = 10270;

// A button the Favorites tab can take: labelled, with a tool tip, shown,
// and neither separator nor spacer.
bool IsFavoriteCandidate(const LTabbedToolBarButton& button);

class LTabbedToolBarCustomizeDialog : public LLayoutWindow
{
public:
    void Create() override;
    bool OnOK() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    // Places the list, the check box and the button row in the client area.
    void LayOut(int width, int height);

    std::vector<LTabbedToolBarButton> candidates;
    std::vector<uint8_t> checked;
    std::vector<int32_t> order; // ticking order, 1 based; 0 not ticked
    int32_t nextOrder = 1;
    int32_t favoritesTab = kToolBarFavoritesTab;
};

// "https://<help host>/kb/10270.html" ("Servers"/"HelpSite").
void MakeCustomizeHelpUrl(char out[2048]);
