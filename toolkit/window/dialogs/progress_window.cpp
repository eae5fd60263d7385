#include "toolkit/window/dialogs/progress_window.h"

#include "core/formats/rounding.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "toolkit/window/base/cocoa_window.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/dialogs/message_box.h"

#include <cstring>

namespace {

// Centres the window over the rectangle (screen points).
void CentreOver(platform::Window* window, const platform::Rect& area)
{
    platform::Rect f = window->Frame();
    window->SetFrameOrigin({area.x + (area.width - f.width) / 2, area.y + (area.height - f.height) / 2});
}

} // namespace

LTaskWorker::LTaskWorker(LWindow* ownerWindow, const char* titleText, int32_t icon)
    : owner(ownerWindow), title(titleText ? titleText : ""), iconId(icon)
{
}

LTaskWorker::~LTaskWorker()
{
    if (!done || session)
        EndProgress();
    if (IsAlive())
        DestroyWindow();
}

bool LTaskWorker::CreateProgressWindow(platform::View* view)
{
    if (!view)
        if (platform::Window* modal = platform::Application::Shared().ModalWindow())
            view = modal->ContentView();
    ownerView = view;
    owner = nullptr;
    if (view) {
        owner = GetBoundWindow(view);
        if (owner && !owner->isTopLevel && owner->HostWindow())
            owner = owner->HostWindow();
        if (owner && !owner->layoutIdle)
            return false;
    }

    // A 1 x 1 titled window on the owner's screen.
    const platform::Screen* screen = nullptr;
    if (view && view->GetWindow())
        screen = view->GetWindow()->GetScreen();
    if (!screen)
        screen = platform::Screen::Main();
    if (!CreateTopLevelWindow(this, 1, 1, platform::kStyleTitled | platform::kStyleClosable, false, view))
        return false;
    platform::Window* native = nsWindow.get();

    double cw = charWidthPixels, ch = charHeightPixels;
    double scale = GetBackingScaleFactor(this->view.get());
    int W = RoundAddHalfTruncate(55 * cw), H = RoundAddHalfTruncate(7.5 * ch);
    SetClientSize(this, W, H, false);
    native->SetStyle(native->Style() & ~uint32_t(platform::kStyleClosable));
    native->SetTitle(title);
    LWindow::title = title;

    int S = int(scale * 64);
    int margin = RoundAddHalfTruncate(2 * cw), gap = RoundAddHalfTruncate(1.25 * cw),
        top = RoundAddHalfTruncate(0.94 * ch), line = RoundAddHalfTruncate(1.23 * ch);
    AddImageControl(this, kProgressIcon, iconId, margin, top, S, S);
    int X = S + gap + margin;
    int TW = W - gap - S - 2 * margin;
    LTextStaticStyle tail{2, 0};
    LTextStatic::CreateStyled(this, kProgressStatusLine1, "", tail);
    LWindow::MoveControl(this, kProgressStatusLine1, X, top, TW, line);
    LTextStatic::CreateStyled(this, kProgressStatusLine2, "", tail);
    LWindow::MoveControl(this, kProgressStatusLine2, X, top + line, TW, line);
    LProgressBar::Create(this, kProgressBar);
    LWindow::MoveControl(this, kProgressBar, X, top + 2 * line + RoundAddHalfTruncate(0.59 * ch), TW,
                         RoundAddHalfTruncate(0.35 * ch));

    LButton::Create(this, kCmdCancel, "Cancel", LButtonStyle{});
    LButton::SetCancelKey(this->view.get());
    LWindow::LayoutDialogButtons(this, W, H);

    native->SetLevel(platform::kLevelModalPanel);
    native->SetEnabled(true);
    Create();
    isOpen = true;
    if (owner && owner->nsWindow)
        CentreOver(native, owner->nsWindow->Frame());
    else if (screen)
        CentreOver(native, screen->VisibleFrame());
    native->MakeKeyAndOrderFront();
    UpdateControls();
    return true;
}

void LTaskWorker::BeginProgress()
{
    if (owner && owner->isOpen && owner->nsWindow) {
        if (!owner->nsWindow->IsVisible())
            owner->nsWindow->OrderFront();
        if (nsWindow)
            owner->nsWindow->AddChildWindow(nsWindow.get());
    }
    modalWindow = this;
    BeginModalSession();
}

void LTaskWorker::EndProgress()
{
    if (owner && owner->isOpen && owner->IsAlive() && owner->nsWindow && nsWindow)
        owner->nsWindow->RemoveChildWindow(nsWindow.get());
    // Off the screen now: a box about how the task went comes next, and the
    // ended task's window must not stay over it.
    if (nsWindow)
        nsWindow->OrderOut();
    if (view) {
        EndModalSession();
        if (IsAlive())
            DestroyWindow();
    } else if (session) {
        EndModalSession();
    }
    done = true;
}

void LTaskWorker::RunWithProgress(platform::View* view)
{
    if (!CreateProgressWindow(view)) {
        done = true;
        return;
    }
    BeginProgress();
    Run();
    EndProgress();
}

void LTaskWorker::EndDialog(int)
{
    done = true; // the task sees it at its next cancellation test
}

void LTaskWorker::Close()
{
    done = true;
}

void LTaskWorker::ShowMessage(const char* text)
{
    LMessageBox box(view.get(), text, title);
    box.style = 2;
    strcpy(box.button1, "Continue");
    box.Show();
}

void LTaskWorker::SetStatusText(const char* text, int line)
{
    LTextStatic::SetText(this, line == 0 ? kProgressStatusLine1 : kProgressStatusLine2, text);
}

void LTaskWorker::SetProgress(double fraction)
{
    LProgressBar::SetValue(this, kProgressBar, fraction);
}

void LTaskWorker::BeginIndeterminateProgress()
{
    LProgressBar::SetIndeterminate(this, kProgressBar, true);
}

void LTaskWorker::EndIndeterminateProgress()
{
    LProgressBar::SetIndeterminate(this, kProgressBar, false);
}

namespace {

class FunctionTask : public LTaskWorker
{
public:
    FunctionTask(LWindow* owner, const char* title, const std::function<int(LTaskContext*)>& run, int notRun)
        : LTaskWorker(owner, title, 0), status(notRun), run_(run)
    {
    }
    void Run() override { status = run_(this); }
    int status;

private:
    const std::function<int(LTaskContext*)>& run_;
};

} // namespace

int RunFunctionWithProgress(LWindow* owner, platform::View* ownerView, const char* title,
                            const std::function<int(LTaskContext*)>& run, int notRun)
{
    FunctionTask task(owner, title, run, notRun);
    task.RunWithProgress(ownerView);
    return task.status;
}
