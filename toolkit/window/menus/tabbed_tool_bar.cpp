/*
 * Stacks the tabbed tool bar at the given top offset, refreshing it before its height is read and
 * again once the offset has moved down.
 */
#include "toolkit/window/menus/tabbed_tool_bar.h"

#include "platform/ui/view.h"
#include "toolkit/window/base/window.h"

void LTabbedToolBarPrivate::PositionInWindow(LTabbedToolBarPrivate* bar, int* top, int* width, bool display)
{
    if (!bar || !bar->window)
        return;
    bar->Refresh();
    int h = bar->Height();
    if (bar->view) {
        bar->window->PlaceSubview(bar->view.get(), 0, *top, *width, h);
        if (display)
            bar->view->SetNeedsDisplay();
    }
    *top += h;
    bar->Refresh();
}
