#pragma once

// The main window's side bar, guides and tutorials, the first-run help
// overlay's end, a tab moved into a window of its own, and the state of the
// file tab, plug-in and lossless events (furniture/side_bar.cpp,
// commands/guide_commands.cpp, furniture/help_overlay.cpp,
// events/main_dialog_tab_events.cpp).

#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/furniture/main_dialog_help_overlay.h"
#include "app/mainwindow/furniture/help_overlay.h"
#include "audio/storage/mp3_lossless_context.h"
#include "toolkit/controls/explorer_bar.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class KREditorProject;
class KRFileWindow;
class LMainWindow;
class MainDialogAssistantStarter;
class MainDialogFilesFacet;
class MainDialogLifeFacet;
class MainDialogRefreshFacet;
class MainDialogRegionOverlays;
class MainDialogSaveFacet;
class MainDialogStartScreenFacet;
class MainDialogToolCommandsFacet;
class MainDialogTransportCalls;

class MainDialogFurnitureFacet : public MainDialogHelpOverlay
{
public:
    // The overlay's hold is the life facet's, the tool bar the refresh
    // facet's, the menus under its buttons the tool commands'.
    struct Neighbours
    {
        MainDialogFilesFacet& files; // the second window's container
        MainDialogLifeFacet& life;
        MainDialogRefreshFacet& refresh;
        MainDialogSaveFacet& save;               // the overlay's deferred deletion
        MainDialogStartScreenFacet& startScreen; // what follows the overlay
        MainDialogToolCommandsFacet& toolCommands;
        MainDialogAssistantStarter& assistant; // the guides' starter
        KREditorProject& project; // a second window's document joins it
        MainDialogRegionOverlays& regionOverlays;
        MainDialogTransportCalls& transport; // the record stand-by after the overlay
    };
    MainDialogFurnitureFacet(LMainWindow& window, MainDialogDocuments& documents, Neighbours neighbours);

    // Creation's side-bar step: topics, items and the adaptation rules.
    void BuildSideBarContent();
    // The bar's view (control 11001, a scroll view holding the bar) in this
    // window's view, hidden until the layout docks it.
    void MakeSideBarView();
    // Shows the docked bar at the strip (pixels) and lays its topics out
    // over that width; hides it otherwise.
    void PlaceSideBar(bool docked, int x, int y, int width, int height);
    void DestroySideBarView();
    // The command bar's view exists (made with the window's view).
    bool IsCommandBarAlive();
    // The side bar's topic (creation order) is shown unfolded.
    bool IsCommandBarTopicExpanded(int topic);
    // The tool bar's tab order, once (the side bar's rules run it).
    void ApplyToolBarTabOrderOnce();
    // Who starts the guides from now on; null gives back the one handed to the constructor.
    void SetAssistantStarter(MainDialogAssistantStarter* assistant)
    {
        assistant_ = assistant ? assistant : &facets_.assistant;
    }
    // Guides 12100-12275, tutorials 13000-13022, 13018, 13019 and 'pref'; false: not ours.
    bool HandleGuideCommand(int command);
    void ShowQuickStartWizardMenu();
    // The first-run help overlay over the window's frame.
    bool ShowHelpOverlay(int width, int height, int x, int y) override;
    // Message 825: the overlay went; the start screen is offered.
    void OnHelpOverlayClosed();

    // A tab moved into a window of its own (main_dialog_tab_events.cpp).
    // A new window over source's document in a container of its own, the
    // document added to the project again; null when none was made.
    KRFileWindow* OpenSecondWindow(KRFileWindow* source);
    // Every open window shows the project's regions again.
    void RefreshRegionsInAllWindows();

    // Side bar, guides and help overlay: state.
    std::unique_ptr<LExplorerBar> sideBar;
    bool toolBarTabOrderApplied = false;
    // The Quick Start Wizard menu's ids as last built.
    std::vector<int32_t> lastWizardMenuRows;
    std::unique_ptr<LHelpOverlayWindow> helpOverlay;

    // File tab, plug-in and lossless events: state.
    LMP3LosslessContext losslessContext;
    // The effect chain and window utilities the events call: the window's
    // constructor sets them to its members of the same names; an empty one
    // does nothing.
    struct WindowUtilitySeams
    {
        std::function<void(KRFileWindow*)> applyEffectChain, previewEffectChain;
        std::function<void()> showChainTargetMenu, showEditContextMenu, refreshRegionsInAllWindows;
        std::function<void(bool)> setAutoArrange;
        // A new window over the same document in a container of its own; null when none was made.
        std::function<KRFileWindow*(KRFileWindow*)> openSecondWindow;
    } windowUtilities;

private:
    LMainWindow& window_;
    MainDialogDocuments& documents_;
    Neighbours facets_;
    MainDialogAssistantStarter* assistant_;
};
