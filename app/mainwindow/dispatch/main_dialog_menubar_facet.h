#pragma once

// The main window's menu bar, creation step 6 (main_dialog_menubar.cpp): the
// menu description filled from the feature tests, every menu of the bar built
// from it, then Window, Help and the recent files.

#include "app/mainwindow/dispatch/menubar_facet_host.h"
#include "editor/furniture/menus/main_menu_table.h"

#include <memory>

class LMainWindow;
class MainDialogCreationFacet;
class MainDialogRefreshFacet;

class MainDialogMenubarFacet
{
public:
    // The refresh facet keeps the keys fresh submenus show; the creation facet
    // keeps the delegate installed for the bar.
    MainDialogMenubarFacet(LMainWindow& window, MainDialogMenubarHost& host, MainDialogRefreshFacet& refresh,
                           MainDialogCreationFacet& creation);

    // Fills the menu description from the feature tests and builds every
    // menu of the bar from it, then Window, Help and the recent files; a
    // second build leaves one copy of each menu.
    void BuildMenuBar();
    // The answers of the feature tests the description depends on.
    static MainMenuFlags AskMainMenuFlags();
    // A fresh Window menu (Maximize, Minimize, Minimize All, then the
    // arrangement items of the one built from the description).
    void BuildWindowMenu();
    // What the menu bar was built from; the feature search walks it.
    std::unique_ptr<LMenuDescription> menuDescription;

private:
    LMainWindow& window_;
    MainDialogMenubarHost& host_;
    MainDialogRefreshFacet& refresh_;
    MainDialogCreationFacet& creation_;
};
