#include "toolkit/window/frames/main_window.h"

#include "core/settings/settings_store.h"
#include "core/settings/unattended_run.h"
#include "core/threads/thread.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/tab_view.h"
#include "toolkit/window/menus/menu.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

static_assert(kCmdQuit == FourCharCode("quit") && kCmdPreferences == FourCharCode("pref") &&
              kCmdAbout == FourCharCode("abou") && kCmdHideApp == FourCharCode("hide") &&
              kCmdHideOthers == FourCharCode("hido") && kCmdShowAll == FourCharCode("shal") &&
              kCmdMiniaturize == FourCharCode("mini") && kCmdMiniaturizeAll == FourCharCode("mina") &&
              kCmdMaximize == FourCharCode("maxi") && kCmdCloseWindow == FourCharCode("clos") &&
              kCmdQuitNoClose == FourCharCode("QtNc"));

namespace {

LMainFrameServices gServices;
std::atomic<bool> gMinimizedMark{false};
const char kAcceptEventsKey = 0;
// Enough rounds for what is already waiting; a source that keeps itself
// ready cannot hold the quit.
constexpr int kMaxDrainSteps = 10000;

constexpr uint64_t kUserInputMask =
    platform::EventMask(platform::EventType::LeftMouseDown) | platform::EventMask(platform::EventType::LeftMouseUp) |
    platform::EventMask(platform::EventType::RightMouseDown) | platform::EventMask(platform::EventType::RightMouseUp) |
    platform::EventMask(platform::EventType::MouseMoved) | platform::EventMask(platform::EventType::LeftMouseDragged) |
    platform::EventMask(platform::EventType::RightMouseDragged) | platform::EventMask(platform::EventType::MouseEntered) |
    platform::EventMask(platform::EventType::MouseExited) | platform::EventMask(platform::EventType::KeyDown) |
    platform::EventMask(platform::EventType::KeyUp) | platform::EventMask(platform::EventType::ScrollWheel) |
    platform::EventMask(platform::EventType::OtherMouseDown) | platform::EventMask(platform::EventType::OtherMouseUp) |
    platform::EventMask(platform::EventType::OtherMouseDragged);

} // namespace

void SetMainFrameServices(const LMainFrameServices& services)
{
    gServices = services;
}

const LMainFrameServices& GetMainFrameServices()
{
    return gServices;
}

// Notification client, weekly timer ------------------------------------------------

LPushNotificationClient::~LPushNotificationClient()
{
    Stop();
}

void LPushNotificationClient::Start(std::unique_ptr<LThread> poller)
{
    Stop();
    if (!poller)
        return;
    poller_ = std::move(poller);
    poller_->Start(kThreadPriorityBackground);
}

void LPushNotificationClient::RequestStop()
{
    if (poller_)
        poller_->Stop();
}

void LPushNotificationClient::Stop()
{
    if (!poller_)
        return;
    poller_->StopAndWait();
    poller_.reset();
}

LThanksForTheWeekTimerHelper::~LThanksForTheWeekTimerHelper()
{
    Cancel();
}

void LThanksForTheWeekTimerHelper::SetOrMove()
{
    std::lock_guard<std::mutex> guard(lock_);
    // The run loop cannot move a deadline: a pending timer is replaced by
    // one firing 1800 s from now.
    if (timer_)
        platform::RunLoop::Cancel(timer_);
    timer_ = platform::RunLoop::AddTimer(kDelayMs, [this] { Fired(); });
}

void LThanksForTheWeekTimerHelper::Cancel()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (timer_)
        platform::RunLoop::Cancel(timer_);
    timer_ = 0;
}

platform::RunLoop::Id LThanksForTheWeekTimerHelper::TimerId() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return timer_;
}

void LThanksForTheWeekTimerHelper::Fired()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        timer_ = 0;
    }
    if (gServices.thanksForTheWeekCheck)
        gServices.thanksForTheWeekCheck();
    if (mainWindow)
        mainWindow->armed = false;
}

// LMainWindow ----------------------------------------------------------------------

LMainWindow::LMainWindow()
{
    LResizable::window = this;
    startTime = int64_t(time(nullptr));
}

void DrainPendingEvents()
{
    platform::Application& app = platform::Application::Shared();
    app.SetAssociatedValue(&kAcceptEventsKey, 0);
    const uint64_t token =
        app.AddLocalMonitor(kUserInputMask, [](const platform::Event& e) -> std::optional<platform::Event> {
            if (e.window != platform::Application::Shared().ModalWindow())
                return std::nullopt;
            return e;
        });
    for (int i = 0; i < kMaxDrainSteps && platform::RunLoop::Step(false); ++i) {
    }
    app.RemoveMonitor(token);
    app.SetAssociatedValue(&kAcceptEventsKey, 1);
}

bool AcceptsEvents()
{
    const platform::Application& app = platform::Application::Shared();
    return !app.HasAssociation(&kAcceptEventsKey) || app.AssociatedValue(&kAcceptEventsKey) != 0;
}

void LMainWindow::Close()
{
    // 1. A dialog over the window goes first; the close comes back through
    // 'QtNc' once it has. A dialog that never goes ends the attempt: the
    // window stays open rather than the quit looping for ever.
    platform::Application& app = platform::Application::Shared();
    platform::Window* modal = app.ModalWindow();
    if (modal && modal != nsWindow.get()) {
        if (++quitReposts_ > kMaxQuitReposts) {
            quitReposts_ = 0;
            return;
        }
        LWindow* dialog = modal->ContentView() ? GetBoundWindow(modal->ContentView()) : nullptr;
        if (dialog && dialog->view) {
            PostCommandToView(dialog->view.get(), kCmdCancel);
        } else {
            app.StopModal(modal, 0);
            modal->Close();
        }
        if (view)
            PostCommandToView(view.get(), kCmdQuitNoClose);
        return;
    }
    quitReposts_ = 0;
    if (closeRan_)
        return;
    closeRan_ = true;

    // 2.
    DrainPendingEvents();
    // 3.
    if (aboutBox.window && aboutBox.window->IsAlive())
        aboutBox.window->EndDialog(kCmdOK);
    // 4. Told now, waited for with the other threads.
    notificationClient.RequestStop();
    // 5. The window is hidden and its state saved; it is destroyed after the
    // quit steps, so the end of the window cannot end their dialogs' sessions.
    if (messageBar.BarView())
        messageBar.Hide();
    Show(this, false);
    if (LMacWindowManager* manager = GetWindowManager(this); manager && manager->ResizableHandler() == this)
        manager->SetResizableHandler(nullptr);
    if (view)
        SavePlacement("MainWindow");
    // 6.-10.
    if (systemQuit)
        countersDone[0] = countersDone[1] = true;
    if (gServices.quitSteps)
        gServices.quitSteps(this, systemQuit, startTime);
    LWindow::Close();
    // 11., 12. The listener closes its socket and deletes its file itself.
    socketListener.StopInOrder();
    notificationClient.Stop();
    // 13., 14.
    if (gServices.closeEnded)
        gServices.closeEnded(this);
}

LMainWindow::~LMainWindow()
{
    if (GetMainWindow() == this)
        SetMainWindow(nullptr);
    thanksTimer.Cancel();
    if (listening_)
        SetSingleInstanceReceiver(nullptr);
    if (LMacWindowManager* manager = GetWindowManager(this); manager && manager->ResizableHandler() == this)
        manager->SetResizableHandler(nullptr);
}

void LMainWindow::OnCommand(int command, int extraDetail)
{
    platform::Window* native = nsWindow.get();
    switch (command) {
    case kCmdCancel:
        if (CanClose())
            TryClose(this);
        return;
    case kCmdQuit:
        TryClose(this);
        return;
    case kCmdPreferences:
        ShowPreferences();
        return;
    case kCmdHelp:
        ShowHelp();
        return;
    case kCmdAbout:
        aboutBox.Show(this);
        return;
    case kCmdMiniaturize:
        if (native && !native->IsMiniaturized())
            native->Miniaturize();
        return;
    case kCmdMiniaturizeAll:
        for (platform::Window* w : std::vector<platform::Window*>(platform::Application::Shared().Windows()))
            if (w->IsVisible() && !w->IsMiniaturized())
                w->Miniaturize();
        return;
    case kCmdMaximize:
        if (!native)
            return;
        if (native->IsMiniaturized())
            native->Deminiaturize();
        else if (!native->IsVisible())
            native->MakeKeyAndOrderFront();
        else
            native->PerformZoom();
        return;
    case kCmdCloseWindow:
        Show(this, false);
        return;
    case kCmdQuitNoClose:
        Close();
        return;
    default:
        break;
    }
    if (gServices.applicationCommand && gServices.applicationCommand(this, command, extraDetail))
        return;
    LLayoutKeyWindow::OnCommand(command, extraDetail);
}

void LMainWindow::ShowHelp()
{
    OpenHelpTopic("index");
}

void LMainWindow::OnMinimize()
{
    gMinimizedMark = true;
}

bool LMainWindow::TakeMinimizedMark()
{
    return gMinimizedMark.exchange(false);
}

void LMainWindow::OnActivate()
{
    // While the timer is pending further activations change nothing.
    if (armed)
        return;
    thanksTimer.SetOrMove();
    armed = true;
}

void LMainWindow::SavePlacement(const char* section)
{
    if (!section)
        return;
    // The base stores the frame less the tool bar and the status bar, which
    // is what the restore adds back; storing the content view's height
    // instead would shrink the window by its title bar on every cycle.
    LWindow::SavePlacement(section);
    if (IsUnattendedRun())
        return;
    if (!view || GetBoundWindow(view.get()) != this)
        WriteSettingString(kSettingsCurrentUser, section, "Maximized", "0");
}

void LMainWindow::AttachResizeHandler()
{
    if (LMacWindowManager* manager = GetWindowManager(this))
        manager->SetResizableHandler(this);
}

void LMainWindow::LayoutFrame(int clientWidth, int clientHeight)
{
    // Client pixels start at the top of a native tool bar; nothing may go
    // under it.
    int top = view && isTopLevel ? GetToolbarHeight(view.get()) : 0;
    int width = clientWidth, bottom = clientHeight;
    LTabbedToolBarPrivate::PositionInWindow(toolBar, &top, &width);
    if (view)
        LStatusBar::PositionInWindow(view.get(), &width, &bottom);
    PositionMessageBar(0, &bottom, width);
    OnLayout(0, top, width, bottom - top);
}

void LMainWindow::PositionMessageBar(int left, int* bottom, int width)
{
    messageBar.Position(left, bottom, width);
}

void LMainWindow::ShowMessageBar(const char* text)
{
    if (!messageBar.BarView())
        messageBar.Create(this);
    if (text)
        messageBar.ShowMessage(text);
    else
        messageBar.Hide();
}

bool LMainWindow::StartSocketListener()
{
    if (listening_)
        return true;
    char path[260];
    if (!GetSingleInstanceSocketPath(path))
        return false;
    socketListener.SetPath(path);
    SetSingleInstanceReceiver(this);
    listening_ = true;
    socketListener.Start(kThreadPriorityNormal);
    return true;
}

void LMainWindow::OnSingleInstanceMessage(const SingleInstanceMessage& message)
{
    int count = message.count < 0                        ? 0
                : message.count > kSingleInstanceMaxArgs ? kSingleInstanceMaxArgs
                                                         : message.count;
    if (count == 1) {
        // A plain second start brings this instance forward.
        for (platform::Window* w : std::vector<platform::Window*>(platform::Application::Shared().Windows()))
            if (w->IsMiniaturized())
                w->Deminiaturize();
        if (nsWindow)
            nsWindow->OrderFront();
        platform::Application::Shared().SetActive(true);
        return;
    }
    if (count == 2 && std::string_view(message.args[1], strnlen(message.args[1], kSingleInstanceArgBytes)) ==
                          "-surveysched") {
        platform::Window* modal = platform::Application::Shared().ModalWindow();
        if (gServices.scheduledSurvey)
            gServices.scheduledSurvey(modal && modal != nsWindow.get());
        return;
    }
    // Each argument is terminated within its slot even when the sender's was not.
    std::vector<std::string> copies;
    std::vector<const char*> args;
    copies.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        copies.emplace_back(message.args[i], strnlen(message.args[i], kSingleInstanceArgBytes));
    for (auto& c : copies)
        args.push_back(c.c_str());
    ProcessCommandLine(args.data(), count);
}

// Menu operations on the main menu ---------------------------------------------------

void LMainWindow::EnableMenuItem(int command, bool enable)
{
    if (platform::Menu* menu = GetMainMenu())
        LCocoaMenuImpl::EnableItem(menu, command, enable);
}

void LMainWindow::EnableMenuItems(const int* commands, bool enable)
{
    for (const int* c = commands; c && *c; ++c)
        EnableMenuItem(*c, enable);
}

void LMainWindow::EnableMenuItemRange(int first, int last, bool enable)
{
    for (int64_t c = first; c <= last; ++c)
        EnableMenuItem(int(c), enable);
}

bool LMainWindow::IsMenuItemEnabled(int command)
{
    platform::Menu* menu = GetMainMenu();
    return menu && LCocoaMenuImpl::IsItemEnabled(menu, command);
}

void LMainWindow::CheckMenuItem(int command, bool check)
{
    if (platform::Menu* menu = GetMainMenu())
        LCocoaMenuImpl::CheckItem(menu, command, check);
}

void LMainWindow::CheckMenuRadioItem(int first, int last, int checked)
{
    for (int64_t c = first; c <= last; ++c)
        CheckMenuItem(int(c), false);
    CheckMenuItem(checked, true);
}

void LMainWindow::CheckMenuRadioItems(int first, int last, int checked)
{
    CheckMenuRadioItem(first, last, checked);
}

void LMainWindow::SetMenuItemText(int command, const char* text)
{
    if (platform::Menu* menu = GetMainMenu())
        LCocoaMenuImpl::SetItemTitle(menu, command, text);
}

void LMainWindow::SetMenuItemTitle(int command, const char* text)
{
    SetMenuItemText(command, text);
}

void LMainWindow::SetMenuItemTextAndShortcut(int command, const char* text, const void* shortcuts, int count)
{
    SetMenuItemText(command, text);
    platform::Menu* menu = GetMainMenu();
    const auto* table = static_cast<const LKeyToCommandMap*>(shortcuts);
    if (!menu || !table || count <= 0)
        return;
    if (const LKeyToCommandMap* entry = FindShortcutForCommand(table, size_t(count), command))
        LCocoaMenuImpl::SetItemShortcut(menu, command, entry->key);
}

void LMainWindow::SetMenuItemToolTip(int command, const char* text)
{
    if (platform::Menu* menu = GetMainMenu())
        LCocoaMenuImpl::SetItemToolTip(menu, command, text);
}

void LMainWindow::RemoveMenuItem(int command)
{
    if (platform::Menu* menu = GetMainMenu())
        LCocoaMenuImpl::RemoveItem(menu, command);
}

void LMainWindow::InsertMenuItem(int beforeCommand, int command, const char* text)
{
    if (platform::Menu* menu = GetMainMenu())
        LCocoaMenuImpl::InsertItemBefore(menu, command, beforeCommand, text);
}

void LMainWindow::InsertMenuItemAfter(int afterCommand, int command, const char* text)
{
    if (platform::Menu* menu = GetMainMenu())
        LCocoaMenuImpl::InsertItemAfter(menu, command, afterCommand, text);
}

void LMainWindow::InsertMenuSeparator(int beforeCommand)
{
    InsertMenuSeparatorWithId(beforeCommand, 0);
}

void LMainWindow::InsertMenuSeparatorWithId(int beforeCommand, int separatorCommand)
{
    if (platform::Menu* menu = GetMainMenu())
        LCocoaMenuImpl::InsertSeparatorBefore(menu, beforeCommand, separatorCommand);
}

// LBrandedMainWindow -----------------------------------------------------------------

void LBrandedMainWindow::OnCommand(int command, int extraDetail)
{
    if (command == kCmdFitToScreen) {
        LResizable::FitToScreen(this, this);
        return;
    }
    LMainWindow::OnCommand(command, extraDetail);
}

namespace {
std::atomic<LMainWindow*> gMainWindow{nullptr};
} // namespace

LMainWindow* GetMainWindow()
{
    return gMainWindow.load(std::memory_order_acquire);
}

void SetMainWindow(LMainWindow* window)
{
    gMainWindow.store(window, std::memory_order_release);
}
