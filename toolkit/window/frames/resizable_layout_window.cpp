#include "toolkit/window/frames/resizable_layout_window.h"

#include "toolkit/window/base/geometry.h"
#include "toolkit/window/menus/status_bar.h"

LResizableLayoutWindow::~LResizableLayoutWindow()
{
    if (LMacWindowManager* manager = GetWindowManager(this); manager && manager->ResizableHandler() == this)
        manager->SetResizableHandler(nullptr);
}

void LResizableLayoutWindow::AttachResizeHandler()
{
    if (LMacWindowManager* manager = GetWindowManager(this))
        manager->SetResizableHandler(this);
}

void LResizableLayoutWindow::RelayoutToSize(int width, int height)
{
    int x = 0, y = 0;
    GetClientRect(&x, &y, &width, &height);
    OnLayout(x, y, width, height);
}

void LResizableLayoutWindow::GetClientRect(int* x, int* y, int* width, int* height)
{
    *x = 0;
    *y = view && isTopLevel ? GetToolbarHeight(view.get()) : 0;
    if (view)
        LStatusBar::PositionInWindow(view.get(), width, height);
    // The client height counts from the top of the tool bar; the table
    // starts below it, so it must end the tool bar's height earlier too.
    *height -= *y;
    if (*height < 0)
        *height = 0;
}
