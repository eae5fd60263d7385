#pragma once

// Resizable layout windows: a layout window that is its own resize handler
// and lays its table out between the tool bar and the status bar.

#include "toolkit/window/base/window.h"
#include "toolkit/window/base/window_manager.h"

class LResizableLayoutWindow : public LLayoutWindow, public LResizable
{
public:
    LResizableLayoutWindow() { LResizable::window = this; }
    ~LResizableLayoutWindow() override;

    // The client size (pixels, as the window manager reports it) to the
    // table's rectangle, then OnLayout.
    virtual void RelayoutToSize(int width, int height);
    // x = 0, y = the tool bar height; the status bar takes its place at the
    // bottom; width and height become what is left between them.
    virtual void GetClientRect(int* x, int* y, int* width, int* height);

    void OnSize(int32_t clientWidth, int32_t clientHeight) override
    {
        RelayoutToSize(clientWidth, clientHeight);
    }
    // Makes this the window manager's resize handler.
    void AttachResizeHandler();
};
