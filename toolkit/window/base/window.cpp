#include "toolkit/window/base/window.h"

#include "core/formats/rounding.h"

#include "toolkit/window/frames/embedded_window.h"

#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/view_base.h"

#include <cmath>

const char kWindowBindingKey = 0;
const char kOwnerWindowKey = 0;
const char kOwnerViewKey = 0;
const char kRememberedParentKey = 0;
const char kTabItemKey = 0;

namespace {
HelpTopicOpener gHelpOpener = nullptr;
CaptionToolbarLookup gCaptionLookup = nullptr;

// In a superview, or installed as its window's content view.
bool IsInstalled(const platform::View* v)
{
    return v->Superview() || (v->GetWindow() && v->GetWindow()->ContentView() == v);
}
} // namespace

void DeleteAllItems(LList<LWindowDeleteChildSafeListItemBase>& list)
{
    while (LWindowDeleteChildSafeListItemBase* item = list.head) {
        list.head = item->next;
        item->next = nullptr;
        delete item;
    }
}

void LAssociatedData::SetData(platform::Object* object, uint64_t value, const void* key)
{
    if (object)
        object->SetAssociatedValue(key, value);
}

uint64_t LAssociatedData::GetData(const platform::Object* object, const void* key)
{
    return object ? object->AssociatedValue(key) : 0;
}

void LAssociatedData::SetDataDirect(platform::Object* value, platform::Object* object, const void* key)
{
    if (!object)
        return;
    if (value)
        object->SetAssociatedObject(key, value);
    else
        object->RemoveAssociation(key);
}

platform::Object* LAssociatedData::GetDataDirect(const platform::Object* object, const void* key)
{
    return object ? object->AssociatedObject(key) : nullptr;
}

LWindow* GetBoundWindow(const platform::View* view)
{
    return reinterpret_cast<LWindow*>(LAssociatedData::GetData(view, &kWindowBindingKey));
}

void BindWindow(platform::View* view, LWindow* window)
{
    if (!view)
        return;
    if (window)
        view->SetAssociatedValue(&kWindowBindingKey, reinterpret_cast<uint64_t>(window));
    else
        view->RemoveAssociation(&kWindowBindingKey); // a value of 0 unbinds
}

void SetHelpTopicOpener(HelpTopicOpener opener)
{
    gHelpOpener = opener;
}

void OpenHelpTopic(const char* topic)
{
    if (gHelpOpener)
        gHelpOpener(topic);
}

void SetCaptionToolbarLookup(CaptionToolbarLookup lookup)
{
    gCaptionLookup = lookup;
}

platform::View* CaptionToolbarViewForWindow(LWindow* window)
{
    return gCaptionLookup ? gCaptionLookup(window) : nullptr;
}

void LWindowBase::Close()
{
    EndDialog(kCmdCancel);
}

LWindow::LWindow()
{
    // Pixel cell sizes follow the main screen's scale when there is one.
    if (const platform::Screen* main = platform::Screen::Main()) {
        double s = main->BackingScale();
        charWidthPixels = float(charWidthPixels * s);
        charHeightPixels = float(charHeightPixels * s);
    }
}

void LWindow::Close()
{
    EndDialog(kCmdCancel);
}

void LWindow::ShowHelp()
{
    OpenHelpTopic("index");
}

bool LWindow::IsAlive() const
{
    return view && IsInstalled(view.get()) && !closing;
}

bool LWindow::IsShown() const
{
    // Embedded panes with a scroll view answer through their scroll state.
    if (!isTopLevel && scrollView) {
        platform::View* v = view.get();
        if (!v || !v->Superview() || v->IsHiddenOrHasHiddenAncestor())
            return false;
        for (platform::View* a = v; a; a = a->Superview())
            if (a->HasAssociation(&kTabItemKey) && a->AssociatedValue(&kTabItemKey) != 0)
                return false; // a tab page that is not the selected one
        return true;
    }
    return nsWindow && nsWindow->IsVisible();
}

bool LWindow::IsActive() const
{
    if (!isTopLevel && scrollView) {
        platform::View* v = view.get();
        return !v || !v->AnswersEnabled() || v->IsEnabled();
    }
    if (!nsWindow || !nsWindow->IsEnabled())
        return false;
    auto& app = platform::Application::Shared();
    if (app.IsActive())
        return nsWindow->IsKeyWindow();
    return nsWindow->Children().empty();
}

LWindow* LWindow::HostWindow() const
{
    if (!nsWindow || !nsWindow->ContentView())
        return nullptr;
    return GetBoundWindow(nsWindow->ContentView());
}

void LWindow::EndDialog(int code)
{
    closing = true;
    LWindow* host = !isTopLevel ? HostWindow() : nullptr;
    bool modal = inModalLoop || (host && host->inModalLoop);
    if (modal) {
        // The code that ran the loop destroys the window.
        platform::Window* loopWindow = inModalLoop ? nsWindow.get() : host->nsWindow.get();
        platform::Application::Shared().StopModal(loopWindow, code);
        inModalLoop = false;
        if (host)
            host->inModalLoop = false;
        return;
    }
    DestroyWindow();
}

void LWindow::DestroyWindow()
{
    // A pane must not close the window it lives in.
    if (auto* pane = dynamic_cast<LEmbeddedWindow*>(this)) {
        pane->DestroyWindow();
        return;
    }
    isOpen = false;
    LWindow* owner = nullptr;
    platform::Ref<platform::View> v = view;
    if (v) {
        platform::View* caption = CaptionToolbarViewForWindow(this);
        if (nsWindow)
            nsWindow->MakeFirstResponder(nullptr);
        auto* base = dynamic_cast<LCocoaViewBase*>(v.get());
        auto& capture = LCocoaMouseCaptureImpl::SharedMouseCapture();
        if (base && base->MouseHandler() && capture.GetCapture() == base->MouseHandler())
            capture.ReleaseCapture();
        OnDestroy();
        platform::NotificationCenter::Default().Post({kLMacWindowDestroyNotification, v.get(), 0});
        if (caption)
            DetachPaintControlsInView(caption);
        DetachPaintControlsInView(v.get());
        if (nsWindow && nsWindow->IsPanel() && nsWindow->Parent() && nsWindow->Parent()->IsPanel())
            nsWindow->Parent()->MakeKey();
        owner = reinterpret_cast<LWindow*>(LAssociatedData::GetData(v.get(), &kOwnerWindowKey));
    }
    DeleteAllItems(deleteList);
    if (v) {
        BindWindow(v.get(), nullptr);
        SetOwner(nullptr);
    }
    if (nsWindow)
        nsWindow->RemoveAssociation(&kRememberedParentKey);
    if (windowManager)
        windowManager->CloseWindow(nsWindow.get());
    windowManager = platform::Ref<LWindowManagerBase>();
    view = platform::Ref<platform::View>();
    nsWindow = platform::Ref<platform::Window>();
    darkTitleLabel = platform::Ref<platform::View>();
    closing = false;
    if (owner && owner->IsAlive() && owner->nsWindow)
        owner->nsWindow->SetEnabled(true);
}

void LWindow::SetOwner(LWindow* owner)
{
    if (!view)
        return;
    if (owner) {
        view->SetAssociatedValue(&kOwnerWindowKey, reinterpret_cast<uint64_t>(owner));
        LAssociatedData::SetDataDirect(owner->view.get(), view.get(), &kOwnerViewKey);
    } else {
        view->RemoveAssociation(&kOwnerWindowKey);
        view->RemoveAssociation(&kOwnerViewKey);
    }
}

void LWindow::Redraw()
{
    if (!isTopLevel && scrollView) {
        if (view)
            view->SetNeedsDisplay();
        return;
    }
    if (windowManager && windowManager->IsTogglingFullScreen()) {
        windowManager->RedrawAfterFullScreen();
        return;
    }
    if (view && view->Superview())
        view->Superview()->SetNeedsDisplay();
    else if (view)
        view->SetNeedsDisplay();
}

void LWindow::HideBubbleTip(LWindow* window, BubbleTip* tip)
{
    if (!window || !window->IsAlive() || !tip || !tip->tip)
        return;
    tip->control = platform::Ref<platform::Object>();
    tip->tip->Hide();
}

void LWindow::BindTopLevel(platform::Window* window, LWindowManagerBase* manager, bool panel)
{
    nsWindow = window;
    windowManager = manager;
    isTopLevel = true;
    isPanel = panel;
    view = window->ContentView();
    BindWindow(view.get(), this);
}

LLayoutWindow::~LLayoutWindow()
{
    if (createAsPanel && IsAlive())
        DestroyWindow();
    if (view && GetBoundWindow(view.get()) == this)
        BindWindow(view.get(), nullptr);
    if (windowManager)
        windowManager->ForgetWindowObject();
    title.clear();
    bubbleTip.tip = platform::Ref<LTipObject>();
    DeleteAllItems(deleteList);
}

int LLayoutWindow::GetButtonAreaHeight()
{
    return RoundAddHalfTruncate(charHeightPixels * 1.23) + RoundAddHalfTruncate(charHeightPixels * 0.94);
}

platform::View* GetOwnerView(platform::View* view)
{
    if (!view)
        return nullptr;
    if (auto* direct = dynamic_cast<platform::View*>(view->AssociatedObject(&kOwnerViewKey)))
        return direct;
    for (platform::View* v = view->Superview(); v; v = v->Superview()) {
        if (GetBoundWindow(v))
            return v;
        if (auto* base = dynamic_cast<LCocoaViewBase*>(v); base && base->CanRouteCommands())
            return v;
    }
    return nullptr;
}

void BringToFront(platform::View* view)
{
    platform::Window* w = view ? view->GetWindow() : nullptr;
    if (!w)
        return;
    // Top-most panels drop back to the normal level when brought forward.
    if (!w->IsPanel() || w->Level() != platform::kLevelNormal)
        w->SetLevel(platform::kLevelNormal);
    w->MakeKeyAndOrderFront();
}
