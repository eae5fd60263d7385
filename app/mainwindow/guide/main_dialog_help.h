#pragma once

// The base of the main window's smaller tool windows that carry their own
// tool bar and status bar (the record settings window among them): a layout
// window whose command operation serves the Help menu's support commands, so
// they work from these windows as from the main window.

#include "toolkit/window/base/keys.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/menus/status_bar.h"
#include "toolkit/window/menus/tool_bar.h"

class KRToolBarWindow : public LLayoutWindow
{
public:
    KRToolBarWindow();
    // The key handler goes first, then the tool bar and the status bar,
    // before the window itself.
    ~KRToolBarWindow() override;

    // 98 the related-programs launcher, 801 close, 9002, 9005-9009 and 9014
    // the support pages; the rest as any window.
    void OnCommand(int command, int extraDetail) override;
    // Lays the window out for the new client size and puts the native
    // window's frame back as it was, without redisplay.
    virtual void OnResizeFrame(int width, int height);

    LKeyHandler keyHandler;
    LToolBar toolBar;
    LStatusBar statusBar;
};
