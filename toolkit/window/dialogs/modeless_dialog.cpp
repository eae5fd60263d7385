#include "toolkit/window/dialogs/modeless_dialog.h"

#include "platform/ui/application.h"
#include "toolkit/window/base/cocoa_window.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window_manager.h"

#include <algorithm>

namespace {

platform::Window* OwnerNativeWindow(LWindow* dialog)
{
    platform::View* ownerView = dialog->view ? GetOwnerView(dialog->view.get()) : nullptr;
    return ownerView ? ownerView->GetWindow() : nullptr;
}

} // namespace

LModelessDialog::~LModelessDialog()
{
    if (IsAlive())
        EndDialog(kCmdOK);
    RemoveAutoCloseObservers();
    RemoveOwnerObservers();
    if (ownerDestroyObserver_)
        platform::NotificationCenter::Default().RemoveObserver(ownerDestroyObserver_);
}

bool LModelessDialog::ShowModeless(LWindow* owner, int position, bool activate)
{
    SetOwner(owner);
    if (auto* panel = dynamic_cast<LCocoaPanelImpl*>(nsWindow.get()))
        panel->SetFloatingPanel(true);
    // A child of the owner before it shows: the owner's auto-closing
    // windows see the new key window as their own child.
    if (owner && owner->IsAlive() && owner->nsWindow && nsWindow)
        owner->nsWindow->AddChildWindow(nsWindow.get());
    PrepareAndShow(position, activate);
    if (!IsAlive())
        return false;
    if (owner && owner->IsAlive() && owner->nsWindow && nsWindow &&
        nsWindow->Parent() != owner->nsWindow.get())
        owner->nsWindow->AddChildWindow(nsWindow.get());
    if (LMacWindowManager* manager = GetWindowManager(this))
        manager->SetCloseWindowByEsc(true);
    return !closing;
}

bool LModelessDialog::ShowAsPopupPanel(LWindow* owner, int x, int y)
{
    if (!nsWindow || !view)
        return false;
    nsWindow->SetLevel(platform::kLevelPopUpMenu);
    if (!ShowModeless(owner, 0, true))
        return false;
    int width = 0, height = 0;
    GetFrameSize(&width, &height);
    SetRect(x, y, width, height, true);
    return IsAlive() && !closing;
}

bool LModelessDialog::ShowBorderless(LWindow* owner, int x, int y, int width, int height, bool activate)
{
    if (!nsWindow && !CreateTopLevelWindow(this, std::max(1, width), std::max(1, height), platform::kStyleBorderless,
                                           false, owner ? owner->view.get() : nullptr))
        return false;
    if (!nsWindow || !view)
        return false;
    SetOwner(owner);
    if (owner && owner->IsAlive() && owner->nsWindow)
        owner->nsWindow->AddChildWindow(nsWindow.get());
    // Placed before it shows, so it never appears anywhere else.
    SetRect(x, y, width, height, false);
    if (ownerDestroyObserver_)
        platform::NotificationCenter::Default().RemoveObserver(ownerDestroyObserver_);
    ownerDestroyObserver_ = 0;
    if (owner && owner->view)
        ownerDestroyObserver_ = platform::NotificationCenter::Default().AddObserver(
            kLMacWindowDestroyNotification, owner->view.get(), [this](const platform::Notification&) {
                if (IsAlive())
                    OnOwnerDestroyed();
            });
    PrepareAndShow(0, activate);
    return IsAlive() && !closing;
}

void LModelessDialog::OnOwnerDestroyed()
{
    EndDialog(kCmdCancel);
}

bool LModelessDialog::DoModal(LWindow* owner, int position)
{
    if (!ShowModeless(owner, position, activateOnShow))
        return false;
    InstallAutoCloseObservers();
    RemoveOwnerObservers();
    if (owner && owner->nsWindow && !autoCloseOnFocusLost) {
        auto& center = platform::NotificationCenter::Default();
        platform::Window* ownerNative = owner->nsWindow.get();
        ownerObservers_[0] = center.AddObserver(platform::notify::kWindowWillClose, ownerNative,
                                                [this](const platform::Notification&) {
                                                    if (IsAlive() && nsWindow)
                                                        nsWindow->PerformClose();
                                                });
        if (!(nsWindow && (nsWindow->Style() & platform::kStyleMiniaturizable))) {
            ownerObservers_[1] = center.AddObserver(platform::notify::kWindowWillMiniaturize, ownerNative,
                                                    [this](const platform::Notification&) {
                                                        if (IsAlive() && nsWindow)
                                                            nsWindow->OrderOut();
                                                    });
            ownerObservers_[2] = center.AddObserver(platform::notify::kWindowDidDeminiaturize, ownerNative,
                                                    [this](const platform::Notification&) {
                                                        if (IsAlive() && nsWindow)
                                                            nsWindow->OrderFront();
                                                    });
        }
    }
    return true;
}

void LModelessDialog::EndDialog(int code)
{
    if (view)
        SetAutoClose(false);
    RemoveOwnerObservers();
    if (ownerDestroyObserver_)
        platform::NotificationCenter::Default().RemoveObserver(ownerDestroyObserver_);
    ownerDestroyObserver_ = 0;
    LWindow::EndDialog(code);
    rootTable.DeleteRows();
}

void LModelessDialog::Close()
{
    EndDialog(kCmdCancel);
}

void LModelessDialog::OnDeactivate()
{
    if (!autoCloseOnFocusLost || !IsAlive())
        return;
    platform::Window* key = platform::Application::Shared().KeyWindow();
    for (platform::Window* w = key ? key->Parent() : nullptr; w; w = w->Parent())
        if (w == nsWindow.get())
            return;
    if (nsWindow) {
        nsWindow->MakeFirstResponder(nullptr);
        Show(this, false);
    }
    SendCommandToWindow(kCmdCancel, 0, this);
}

void LModelessDialog::SetAutoClose(bool autoClose)
{
    if (autoClose == autoCloseOnFocusLost)
        return;
    autoCloseOnFocusLost = autoClose;
    if (IsAlive())
        InstallAutoCloseObservers();
}

void LModelessDialog::InstallAutoCloseObservers()
{
    platform::Window* owner = OwnerNativeWindow(this);
    if (autoCloseOnFocusLost && owner) {
        RemoveAutoCloseObservers();
        auto& center = platform::NotificationCenter::Default();
        auto cancel = [this](const platform::Notification&) {
            if (autoCloseOnFocusLost && IsAlive())
                SendCommandToWindow(kCmdCancel, 0, this);
        };
        autoCloseObservers_[0] = center.AddObserver(platform::notify::kWindowWillClose, owner, cancel);
        autoCloseObservers_[1] = center.AddObserver(platform::notify::kWindowWillMiniaturize, owner, cancel);
        autoCloseObservers_[2] = center.AddObserver(platform::notify::kWindowWillStartLiveResize, owner, cancel);
        if (nsWindow)
            autoCloseObservers_[3] =
                center.AddObserver(platform::notify::kWindowWillClose, nsWindow.get(),
                                   [this](const platform::Notification&) { RemoveAutoCloseObservers(); });
    }
    if (auto* panel = dynamic_cast<LCocoaPanelImpl*>(nsWindow.get()))
        panel->SetAutoCloseOnFocusLost(autoCloseOnFocusLost);
}

void LModelessDialog::RemoveAutoCloseObservers()
{
    auto& center = platform::NotificationCenter::Default();
    for (uint64_t& token : autoCloseObservers_) {
        if (token)
            center.RemoveObserver(token);
        token = 0;
    }
}

void LModelessDialog::RemoveOwnerObservers()
{
    auto& center = platform::NotificationCenter::Default();
    for (uint64_t& token : ownerObservers_) {
        if (token)
            center.RemoveObserver(token);
        token = 0;
    }
}

LModelessKeyDialog::LModelessKeyDialog()
{
    keyHandler.dialog = this;
    keyHandler.window = this;
}

LModelessKeyDialog::~LModelessKeyDialog()
{
    RemoveKeyHandler();
}

bool LModelessKeyDialog::TranslateKey(LKey key)
{
    return LWindow::TranslateKey(this, key, nullptr, 0);
}

void LModelessKeyDialog::InstallKeyHandler()
{
    auto* base = dynamic_cast<LCocoaViewBase*>(view.get());
    if (!base)
        return;
    keyHandler.view = base;
    keyView_ = base;
    base->SetKeyHandler(&keyHandler);
}

void LModelessKeyDialog::RemoveKeyHandler()
{
    auto* base = dynamic_cast<LCocoaViewBase*>(keyView_.get());
    if (base && base->KeyHandler() == &keyHandler)
        base->SetKeyHandler(nullptr);
    keyView_ = platform::Ref<platform::View>();
    keyHandler.view = nullptr;
}

bool LModelessKeyDialog::KeyHandler::OnKeyDown(LKey key)
{
    return dialog && dialog->TranslateKey(key);
}
