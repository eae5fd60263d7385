#pragma once

// Tool windows the user may resize and that answer keyboard shortcuts (the
// effect window, the preview player, the transcript dialog). They open
// through LLayoutKeyWindow::ShowResizable (a modeless panel) or
// RunModalResizable, sized in characters of their dialog font and placed
// where the settings section last left them.

#include "toolkit/window/frames/layout_key_window.h"
#include "toolkit/window/base/window_manager.h"

class LResizableKeyWindow : public LLayoutKeyWindow, public LResizable
{
public:
    LResizableKeyWindow() = default;
    ~LResizableKeyWindow() override;

    // 'ok  ' for a panel, 'not!' for a dialog.
    void Close() override;
    // Keeps a restored position through the show sequence, which would
    // otherwise centre the window again.
    void Create() override;
    // The root table between the tool bar and the status bar.
    virtual void RelayoutToSize(int width, int height);
    void OnSize(int32_t clientWidth, int32_t clientHeight) override
    {
        RelayoutToSize(clientWidth, clientHeight);
    }

    const char* section = "";
    // Set while a position restored from the section should survive the show.
    bool keepRestoredPosition = false;
};

// A modal dialog sized in character units of the window (rounded to pixels),
// titled and closable, OK on close when it is made as a panel; runs over the
// window bound to the parent view. True when it ended with 'ok  '.
bool CreateInDialogUnits(LLayoutWindow* window, platform::View* parentView, float width, float height);
