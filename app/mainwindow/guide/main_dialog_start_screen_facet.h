#pragma once

// The start screen the main window opens over its document area while
// nothing else is open (the settings' "ShowStartScreen" allowing), with up
// to three of the featured items, and the join entries of the file and
// context menus (guide/main_dialog_start_join.cpp).

#include "app/mainwindow/guide/start_screen_facet_host.h"
#include "app/mainwindow/guide/start_screen_frames.h"
#include "app/mainwindow/guide/start_screen_launch.h"

#include <list>
#include <memory>

class LDocumentHostMainWindow;
struct LMenu;
class MainDialogDocuments;
class MainDialogEventsFacet;

class MainDialogStartScreenFacet : public MainDialogStartScreenFrames
{
public:
    MainDialogStartScreenFacet(LDocumentHostMainWindow& window, MainDialogStartScreenHost& host,
                               MainDialogDocuments& documents, MainDialogEventsFacet& events)
        : window_(window), host_(host), documents_(documents), events_(events)
    {
    }
    MainDialogStartScreenFacet(const MainDialogStartScreenFacet&) = delete;
    MainDialogStartScreenFacet& operator=(const MainDialogStartScreenFacet&) = delete;

    void ShowStartScreen();
    // A document (not the untouched empty one), a tool window, a tutorial or a take.
    bool HasOpenWindows();
    void AddJoinMenuItems(LMenu* menu);
    // Builds the start screen's window over the document area.
    void CreateStartScreenFrame(KRViewMDIStartScreen* screen) override;
    // Who builds the window from now on; null gives back this facet.
    void SetFrames(MainDialogStartScreenFrames* frames) { frames_ = frames ? frames : this; }
    // Puts the start screen over the document area (after every layout).
    void LayoutStartScreen();

    std::unique_ptr<KRViewMDIStartScreen> startScreenView;
    std::list<KRFeaturedItem> featuredItems;

private:
    LDocumentHostMainWindow& window_;
    MainDialogStartScreenHost& host_;
    MainDialogDocuments& documents_;
    MainDialogEventsFacet& events_;
    MainDialogStartScreenFrames* frames_ = this;
};
