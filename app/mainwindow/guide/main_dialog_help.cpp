// The tool windows' support commands go through the same handlers as the
// main window's Help menu.

#include "app/mainwindow/guide/main_dialog_help.h"

#include "app/shell/application_commands.h"
#include "toolkit/window/base/command_routing.h"

namespace {

constexpr int kCmdCloseToolWindow = 801;

} // namespace

KRToolBarWindow::KRToolBarWindow()
{
    keyHandler.window = this;
}

KRToolBarWindow::~KRToolBarWindow()
{
    keyHandler.window = nullptr;
    keyHandler.view = nullptr;
    statusBar.Destroy();
}

void KRToolBarWindow::OnCommand(int command, int extraDetail)
{
    if (command == kCmdRelatedLauncher) {
        // Before the native window exists the launcher runs without an owner.
        RunRelatedLauncherCounted(nsWindow ? this : nullptr);
        return;
    }
    if (command == kCmdCloseToolWindow) {
        if (view)
            PostCommandToView(view.get(), kCmdCancel);
        return;
    }
    if (HandleSupportPageCommand(command))
        return;
    LLayoutWindow::OnCommand(command, extraDetail);
}

void KRToolBarWindow::OnResizeFrame(int width, int height)
{
    const platform::Rect before = nsWindow ? nsWindow->Frame() : platform::Rect{};
    OnLayout(0, 0, width, height);
    if (nsWindow)
        nsWindow->SetFrame(before, false);
}
