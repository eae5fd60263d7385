#pragma once

// The tabbed tool bar at the top of the main window: a row of tabs over a row
// of buttons, drawn by itself as the paint control of its host view (control
// 2100). The furniture layer builds its contents and paints it; the frame
// only places it and takes its height off the client area.

#include "toolkit/paint/host/paint_control.h"

class LTabbedToolBarPrivate : public LPaintControl
{
public:
    ~LTabbedToolBarPrivate() override = default;
    // The frame's bar draws nothing; the furniture layer's bar draws itself.
    void Paint(LPaintContext&) override {}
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
    void OnCommand(int /*command*/, int /*extraDetail*/) override {}
    virtual void SetShareIconsShown(bool /*shown*/) {}

    // The main window's command-state refresh: every button with the id on
    // every tab; the toggle state of toggle buttons with the id; the first
    // button with the id from the given tab on. Ids without a button are ignored.
    virtual void EnableButton(int /*command*/, bool /*enabled*/) {}
    virtual void CheckButton(int /*command*/, bool /*on*/) {}
    virtual void SetButtonHidden(int /*firstTab*/, int /*command*/, bool /*hidden*/) {}
    // Runs the "Customize Toolbar" dialog; the furniture layer overrides it.
    virtual void Customize() {}

    // window and view (the bar's host view in the window's view) are the
    // paint control's.
    int tabRowHeight = 0, buttonRowHeight = 0; // pixels
};

class LTabbedToolBar
{
public:
    virtual ~LTabbedToolBar() = default;
    // The Favorites tab's "Customize" button (command 95) arrived.
    // The default hands it to the bar.
    virtual void Customize(int /*command*/, int /*extraDetail*/)
    {
        if (toolBar)
            toolBar->Customize();
    }
    LTabbedToolBarPrivate* toolBar = nullptr; // owned by the furniture layer
};
