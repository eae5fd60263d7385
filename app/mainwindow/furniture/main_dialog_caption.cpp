// The caption tool bar in the main window's title bar, its search field and
// the field's feature index.

#include "app/mainwindow/commands/main_dialog_paste_commands_facet.h"
#include "app/mainwindow/dispatch/main_dialog_active_refresh_facet.h"
#include "app/mainwindow/dispatch/main_dialog_keys_facet.h"
#include "app/mainwindow/dispatch/main_dialog_menubar_facet.h"
#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "editor/furniture/menus/macro_keys.h"
#include "toolkit/window/frames/main_window.h"

#include "app/mainwindow/furniture/feature_search_index.h"
#include "app/mainwindow/furniture/search_box.h"
#include "core/settings/feature_flags.h"
#include "toolkit/window/paint/picture_ids.h"

namespace {

// One row per button: the picture id, the command the button sends and its tool tip, handed
// together to AddCaptionToolbarButton.
struct CaptionButton
{
    int image;
    int32_t command;
    const char* tip;
};

// The buttons are added in this order, so moving a row moves its button.
constexpr CaptionButton kCaptionButtons[] = {
    {345, 1001, "Create a new file"},
    {344, 1002, "Open an existing file"},
    {343, 1004, "Save selected file"},
    {348, kCmdCut, "Cut"},
    {351, 2004, "Copy"},
    {354, 2005, "Paste"},
    {341, 9401, "Undo the previous change to this file"},
    {342, 9402, "Redo the last undone change to this file"},
};

constexpr int32_t kSearchMagnifierImage = pictures::kSearchMagnifier;

} // namespace

namespace {
int gSearchBarVariant = -1; // not asked yet
}

bool IsSearchBarVariantOn()
{
    // Below zero means the choice has not been made yet. It is made once and kept as 0 or 1, so
    // later calls get the same answer until the cache is reset.
    if (gSearchBarVariant < 0)
        gSearchBarVariant = ChooseFeatureVariant("KLANGORSearchbarv3on", "KLANGORSearchbarv3off") ? 1 : 0;
    return gSearchBarVariant == 1;
}

void ResetSearchBarVariantCache()
{
    // The next IsSearchBarVariantOn call chooses again; a search field that is already built is
    // not touched.
    gSearchBarVariant = -1;
}

void MainDialogPasteCommandsFacet::BuildCaptionToolBar()
{
    if (IsSearchBarVariantOn()) {
        searchField = std::make_unique<KRSearchBox>();
        SetUpSearchBarText(searchField.get());
        searchField->iconId = kSearchMagnifierImage;
        searchField->Attach(&window_, 1000, 1001, 1002);
        // The window the box's dialog runs over and keys bring to the front.
        searchField->resultList = &window_;
        facets_.keys.searchBar = searchField.get();
    }

    // The title bar's accessory replaces the title on some systems: keep it
    // and set it again once the bar is in place.
    const std::string kept = window_.title;
    captionToolbar = std::make_unique<LCaptionToolbar>();
    if (captionToolbar->Create(&window_)) {
        // The field learns the bar's view before the accessory layout is updated, and only when
        // the bar could be created.
        if (searchField)
            searchField->toolbarView = captionToolbar->view.get();
        captionToolbar->view->UpdateTitlebarAccessoryLayout();
        window_.SetTitle(kept.c_str());
    }
    // The bar gets a bare pointer into this vector, which must outlive the function; a plain local
    // would leave shortcuts dangling.
    static const std::vector<LKeyToCommandMap> keys = MainWindowShortcutKeys();
    captionToolbar->shortcuts = keys.data();
    captionToolbar->shortcutCount = keys.size();
    for (const CaptionButton& b : kCaptionButtons)
        AddCaptionToolbarButton(captionToolbar.get(), b.image, b.command, b.tip);
    // Applied after the buttons are added, because each entry is matched to a button by its
    // command.
    for (const auto& [command, enabled] : facets_.activeRefresh.captionButtonsEnabled)
        SetCaptionToolbarButtonEnabled(captionToolbar.get(), command, enabled);

    if (!searchField)
        return;
    // This second Attach, with ids of its own, comes once the bar exists; the first ran before the
    // bar was made.
    searchField->Attach(&window_, 902, 903, 904);
    captionToolbar->searchBox = searchField.get();
    // The cast relies on the field having been made as a KRSearchBox above.
    static_cast<KRSearchBox*>(searchField.get())->WatchWindowClicks(captionToolbar.get());
    // The index is built from the tool bar, menu, presets and command table as they stand now, so
    // those should be filled before this runs.
    FeatureIndexSources sources;
    sources.toolBar = facets_.refresh.toolBarModel.get();
    sources.menu = facets_.menubar.menuDescription.get();
    sources.presets = &facets_.creation.voicePresets;
    sources.commandTable = &facets_.creation.commandTable;
    // Emptied first so that no entries from an earlier build can remain.
    searchField->items.clear();
    BuildFeatureSearchIndex(sources, &searchField->items);
}
