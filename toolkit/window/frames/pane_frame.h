#pragma once

// A pane's frame of a class of its own: made, registered with the host and
// docked or floated exactly as LMDIWindow::CreateFrame does with a stock
// frame. For panes whose frame must do more than the stock one (the stock
// frame drops every window message but its sizing one).

class LMDIWindow;
class LMDIWindowDialog;
namespace platform {
class View;
}

// frame: new, taken over (deleted here on failure, else with the pane as a
// stock frame is).
bool CreatePaneFrame(LMDIWindow* pane, LMDIWindowDialog* frame, platform::View* hostView, int width, int height,
                     const char* title);
