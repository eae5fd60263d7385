#pragma once

// The tabbed tool bar at the top of the main window: a row of tabs over a row
// of buttons. The furniture layer builds its contents; the frame only places
// it and takes its height off the client area.

#include "platform/ui/object.h"

class LWindow;
namespace plat {
class View;
}

class LTabbedToolBarPrivate
{
public:
    virtual ~LTabbedToolBarPrivate() = default;
    // Brings the bar's own state (tabs, button states) up to date; the
    // furniture layer overrides it.
    virtual void Refresh() {}
    // Nothing without data or without a window; otherwise moves the bar to
    // (0, top, width, tab row + button row height), moves top down by that
    // height and, when asked, marks the bar for display. The bar refreshes
    // itself before and after.
    static void PositionInWindow(LTabbedToolBarPrivate* bar, int* top, int* width, bool display = true);

    int Height() const { return tabRowHeight + buttonRowHeight; }
    // The bar's own commands (95: customise) and its share strip: the
    // "share icons shown" flags, the strip menu's 9301/9302 items and the
    // strip's layout; the furniture layer overrides them.
    virtual void OnCommand(int /*command*/, int /*extraDetail*/) {}
    virtual void SetShareIconsShown(bool /*shown*/) {}

    // The main window's command-state refresh: every button with the id on
    // every tab; the toggle state of toggle buttons with the id; the first
    // button with the id from the given tab on. Ids without a button are ignored.
    virtual void EnableButton(int /*command*/, bool /*enabled*/) {}
    virtual void CheckButton(int /*command*/, bool /*on*/) {}
    virtual void SetButtonHidden(int /*firstTab*/, int /*command*/, bool /*hidden*/) {}

    LWindow* window = nullptr;
    plat::Ref<plat::View> view;                // the bar's control in the window's view
    int tabRowHeight = 0, buttonRowHeight = 0; // pixels
};

class LTabbedToolBar
{
public:
    virtual ~LTabbedToolBar() = default;
    // The Favorites tab's "Customize" button (command 95) arrived.
    virtual void Customize(int /*command*/, int /*extraDetail*/) {}
    LTabbedToolBarPrivate* toolBar = nullptr; // owned by the furniture layer
};
