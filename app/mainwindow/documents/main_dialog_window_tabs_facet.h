#pragma once

// The main window's tab bar, scrub toggle and cursor moves
// (main_dialog_window_tabs.cpp): one toggle button per open tool window and
// per document container, what choosing one does to the transport, and what
// the scrub and a cursor move do to the players.

#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/scrub_player.h"
#include "app/mainwindow/documents/window_tabs_facet_host.h"
#include "app/mainwindow/events/tool_windows.h"
#include "toolkit/window/frames/main_window.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MainDialogPlayFacet;
class MainDialogDispatchFacet;
class KREditorTransport;
class MainDialogRefreshFacet;
class MainDialogSelectionStatus;
class MainDialogToolCommandsFacet;
namespace platform {
class View;
}

// Where the window tab bar's buttons go: x from the bar's left edge.
struct WindowTabPlan
{
    struct Button
    {
        int32_t id;
        int x;
        int width;
    };
    bool shown = false;
    bool overflow = false;
    int width = 0;
    int height = 0;
    std::vector<Button> buttons;
    int32_t firstHiddenDocument = -1; // the document button after the last shown
};
// Tool tabs 200-207 in their fixed order, then document tabs from 400, then
// the overflow button 210; sizes in points times scale, truncated.
WindowTabPlan PlanWindowTabs(int available, double scale, int containers,
                             const std::vector<int32_t>& openTools, bool singleEmptyWindow);

class MainDialogWindowTabsFacet
{
public:
    // The play facet is the scrub player and answers the player's holds; the
    // tool windows are the events facet's; the refresh answers whether any
    // file has audio; the tool commands refresh the frequency analysis after a
    // cursor move; the transport (the frame facet) tells whether a take runs.
    MainDialogWindowTabsFacet(LDocumentHostMainWindow& window, MainDialogWindowTabsHost& host,
                              MainDialogDocuments& documents, MainDialogPlayFacet& play,
                              MainDialogToolWindows& toolWindows, MainDialogRefreshFacet& refresh,
                              MainDialogToolCommandsFacet& toolCommands, MainDialogDispatchFacet& dispatch,
                              MainDialogSelectionStatus& selectionStatus, KREditorTransport& transport);

    std::unique_ptr<LWindow>* ToolWindowSlot(int32_t id);
    // The open tool windows' tab ids in the bar's order.
    std::vector<int32_t> OpenToolWindowTabs();
    int CountTabbedWindows();
    bool IsSingleEmptyWindow();
    // Tab titles and selection; lays the bar out when needed (true then).
    bool UpdateWindowTabs();
    void LayoutFileWindows();
    void SelectWindowTab(int32_t id, bool activate);
    void ToggleScrub(bool start);
    void OnCursorMoved(LSoundTime position, bool restart);
    // The main player is held: a live re-render holds its feeder, or the
    // play-position follower holds still.
    bool IsPlayerHeld();

    // Who answers for the scrub on the main player (null: the window's own).
    MainDialogScrubPlayer& ScrubPlayer() { return *scrubPlayer_; }
    void SetScrubPlayer(MainDialogScrubPlayer* player) { scrubPlayer_ = player ? player : &windowScrubPlayer_; }

    // Tests: the key window's view (null: the toolkit's).
    static platform::View* (*keyWindowSeam)();
    std::unique_ptr<LWindow> historyWindow;
    bool scrubActive = false;
    LSoundTime scrubPosition = 0;
    // The bar's place, set by the layout; a width of 0 takes the document area's.
    int tabBarLeft = 0, tabBarTop = 0, tabBarWidth = 0;
    bool tabBarShown = false;
    WindowTabPlan windowTabPlan;
    std::map<int32_t, std::string> windowTabTitles;

private:
    LDocumentHostMainWindow& window_;
    MainDialogWindowTabsHost& host_;
    MainDialogDocuments& documents_;
    MainDialogToolWindows& toolWindows_;
    // The time displays a cursor move refreshes.
    MainDialogSelectionStatus& selectionStatus_;
    // Whether a take runs (the frame facet).
    KREditorTransport& transport_;
    MainDialogRefreshFacet& refresh_;
    MainDialogPlayFacet& play_;
    MainDialogDispatchFacet& dispatch_;
    MainDialogScrubPlayer& windowScrubPlayer_;
    MainDialogToolCommandsFacet& toolCommands_;
    MainDialogScrubPlayer* scrubPlayer_;
};
