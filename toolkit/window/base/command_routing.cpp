/*
 * Carries command ids and window messages from views, controls and other threads to the window
 * that handles them, and gives a key handler first look at key events. Sent commands go straight
 * through SendCommandToWindow to OnCommand; posted ones are queued with a reference to the
 * window's view, and HandlePostCommand looks the window up again on delivery. Messages with their
 * own ids use a linked list of handler records, which also decides where a control's action stops
 * on its way up the view tree. That list has no lock, so registering, searching and removing
 * belong to the main thread.
 */
#include "toolkit/window/base/command_routing.h"

#include "core/text/utf_conversion.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

// Used by address as a key for associated values; the content is not read.
const char kIsWindowViewKey = 0;
const char kControlContainerKey = 0;
// Head of the list, newest registration first. The list owns its records but not the handlers they
// point to.
LIOSEventHandlerRecord* gMessageList = nullptr; // main thread only

bool IsInstalled(const platform::View* v)
{
    // A content view counts as installed even without a superview, provided its window still names
    // it as the content view.
    return v && (v->Superview() || (v->GetWindow() && v->GetWindow()->ContentView() == v));
}

// Runs work on the main thread and waits for it; inline on the main thread.
void RunOnMainAndWait(std::function<void()> work)
{
    // Posting and then waiting here would block the very thread that has to run the work.
    if (platform::RunLoop::IsMainThread()) {
        work();
        return;
    }
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    // Capturing the locals by reference works because this function does not return before the
    // work has finished.
    platform::RunLoop::Post([&] {
        work();
        // The lock is held across the notify, so the waiting thread cannot wake, return and
        // destroy the condition variable while it is still being used.
        std::lock_guard<std::mutex> guard(lock);
        finished = true;
        done.notify_one();
    });
    std::unique_lock<std::mutex> guard(lock);
    // The predicate covers work that finished before the wait began, as well as spurious wake-ups.
    done.wait(guard, [&] { return finished; });
}

void DeliverMessage(const platform::View* view, int32_t id, int64_t p1, int64_t p2)
{
    // The casts to unsigned are undone in OnInterWinMessage, so an id of -2 travels as 0xFFFFFFFE
    // and arrives as -2.
    DeliverWindowEvent(FindWindowEventHandlerRecord(view), uint32_t(id), uint64_t(p1), uint64_t(p2));
}

// What the core hand-off asks of the list before it delivers.
bool RecordListed(const LIOSEventHandlerRecord* record)
{
    // Only compares addresses and never reads through the pointer it is given, so it can be asked
    // about a record that has already been deleted.
    for (const LIOSEventHandlerRecord* r = gMessageList; r; r = r->next)
        if (r == record)
            return true;
    return false;
}

bool WindowCanReceive(LWindow* window)
{
    return window->IsAlive();
}

} // namespace

void LWindow::OnCommand(int command, int)
{
    switch (command) {
    case kCmdOK:
        // Commits a field being edited before OnOK looks at it.
        if (view && view->GetWindow())
            view->GetWindow()->MakeFirstResponder(nullptr);
        // OnOK() returning false keeps the dialog open; CanClose() has the same say over Cancel.
        if (OnOK())
            EndDialog(kCmdOK);
        break;
    case kCmdCancel:
        if (CanClose())
            EndDialog(kCmdCancel);
        break;
    case kCmdHelp:
        ShowHelp();
        return;
    case kCmdWindowReady:
        OnReady();
        break;
    case kCmdToggleToolbar:
        if (view && view->GetWindow())
            if (platform::Toolbar* bar = view->GetWindow()->GetToolbar())
                bar->SetVisible(!bar->IsVisible());
        break;
    default:
        break;
    }
    // The command may have ended the dialog, so the controls are refreshed only if the window is
    // still alive and shown.
    if (IsAlive() && IsShown())
        UpdateControls();
}

void SendCommandToWindow(int32_t command, int32_t extraDetail, LWindow* window)
{
    if (!window || !window->IsAlive())
        return;
    window->OnCommand(command, extraDetail);
    // Checked again because OnCommand may have closed the window.
    if (window->IsAlive() && window->IsShown())
        window->UpdateControls();
}

// True means the command was delivered. False covers a missing or dead window, a view outside a
// window, and a negative id, which still refreshes a window that is shown.
bool SendCommandWithExtraDetail(platform::View* view, int32_t command, int32_t extraDetail, LWindow* window)
{
    if (!view || !view->GetWindow() || !window || !window->IsAlive())
        return false;
    if (command >= 0) {
        SendCommandToWindow(command, extraDetail, window);
        return true;
    }
    // A negative id only refreshes.
    if (window->IsShown())
        window->UpdateControls();
    return false;
}

bool SendCommand(platform::View* view, int32_t command, LWindow* window)
{
    return SendCommandWithExtraDetail(view, command, 0, window);
}

bool SendCommandWithKey(platform::View* view, const void* key, LWindow* window)
{
    // A view with no id under this key yields -1, which ends up as a plain refresh.
    return SendCommandWithExtraDetail(view, GetCommandId(view, key), 0, window);
}

void PostCommandToWindowView(platform::View*, int32_t command, int32_t extraDetail, LWindow* window)
{
    // The queued data holds the view, not the window pointer, so a window that goes away before
    // delivery is not reached through a stale pointer. A null window gives an empty reference,
    // which HandlePostCommand ignores.
    LCommandData data{command, extraDetail, window ? window->view : platform::Ref<platform::View>()};
    platform::RunLoop::Post([data] { HandlePostCommand(data); });
}

bool PostCommand(int32_t command, LWindow* window)
{
    // Refused when the view is not installed, the id is negative or the window is already closing.
    // False means nothing was queued.
    if (!window || !window->view || !IsInstalled(window->view.get()) || command < 0 || window->closing)
        return false;
    PostCommandToWindowView(window->view.get(), command, 0, window);
    return true;
}

void HandlePostCommand(const LCommandData& data)
{
    platform::View* view = data.view.get();
    if (!view)
        return;
    if (LWindow* window = GetBoundWindow(view)) {
        // Dropped when the window died after posting.
        SendCommandToWindow(data.command, data.extraDetail, window);
        return;
    }
    // A content view without a window has lost its receiver. Other views may still host a paint
    // control, which then gets the command directly.
    if (dynamic_cast<LCocoaWindowContentView*>(view))
        return;
    auto* base = dynamic_cast<LCocoaViewBase*>(view);
    if (base && base->IsPaintControlView())
        if (LPaintControlInput* control = base->PaintControl())
            control->OnCommand(data.command, data.extraDetail);
}

void PostControlAction(platform::View* sender)
{
    // The tag serves as the command id, so a control whose tag is 0 posts nothing.
    if (sender)
        PostCommandInternal(sender, sender->Tag(), 0, false);
}

void PostCommandInternal(platform::View* view, int32_t id, int64_t notifyCode, bool)
{
    if (id == 0)
        return;
    // The first ancestor with a handler record takes the command, starting with the view itself.
    // For a button inside a frame inside a registered window view, the button and frame are passed
    // over and the window view posts it.
    for (platform::View* v = view; v; v = v->Superview()) {
        if (FindWindowEventHandlerRecord(v)) {
            if (LWindow* window = GetBoundWindow(v))
                PostCommandToWindowView(v, id, int32_t(notifyCode), window);
            return;
        }
        // A view marked as a window view ends the climb even without a record, so an action does
        // not leak into the window that hosts it.
        if (IsWindowView(v))
            return;
    }
}

bool IsWindowView(const platform::View* view)
{
    return view && view->AssociatedValue(&kIsWindowViewKey) != 0;
}

void SetIsWindowView(platform::View* view, bool isWindowView)
{
    if (view)
        view->SetAssociatedValue(&kIsWindowViewKey, isWindowView ? 1 : 0);
}

void SetCommandId(platform::View* view, int32_t id, const void* key)
{
    if (view)
        view->SetAssociatedObject(key, platform::MakeRef<LCommandAssoc>(id).get());
}

int32_t GetCommandId(const platform::View* view, const void* key)
{
    // An associated object of another class counts as absent.
    auto* assoc = view ? dynamic_cast<LCommandAssoc*>(view->AssociatedObject(key)) : nullptr;
    return assoc ? assoc->commandId : -1;
}

platform::View* GetControlContainer(platform::View* view)
{
    if (!view)
        return nullptr;
    auto* container = dynamic_cast<platform::View*>(view->AssociatedObject(&kControlContainerKey));
    // A view with no container stands for itself, so only a null view gives null.
    return container ? container : view;
}

void SetControlContainer(platform::View* view, platform::View* container)
{
    LAssociatedData::SetDataDirect(container, view, &kControlContainerKey);
}

void SetLWindowRect(platform::View* view, const platform::Rect& frame)
{
    if (view)
        view->SetFrame(frame);
}

void SendCommandToView(platform::View* view, int32_t id)
{
    if (LWindow* window = view ? GetBoundWindow(view) : nullptr)
        SendCommandToWindow(id, 0, window);
}

void PostCommandToView(platform::View* view, int32_t id)
{
    if (LWindow* window = view ? GetBoundWindow(view) : nullptr)
        PostCommandToWindowView(view, id, 0, window);
}

void SendCommandToOwner(platform::View* view, int32_t id)
{
    // Goes to the window bound to the owner view; without an owner or a bound window nothing is
    // sent.
    platform::View* owner = GetOwnerView(view);
    if (LWindow* window = owner ? GetBoundWindow(owner) : nullptr)
        SendCommandToWindow(id, 0, window);
}

void RegisterWindowEventHandler(LWindow* window, LWindowEventHandler* handler)
{
    // A static initialiser runs once, so the hooks are installed with the first registration and
    // not again.
    static const bool hooked = [] {
        SetWindowEventHooks({RecordListed, WindowCanReceive});
        return true;
    }();
    (void)hooked;
    // Duplicates are not checked. Registering a window twice leaves two records; searches find the
    // newer one, and each unregister removes one.
    auto* rec = new LIOSEventHandlerRecord{gMessageList, window, handler};
    gMessageList = rec;
}

LIOSEventHandlerRecord* FindWindowEventHandlerRecord(const platform::View* view)
{
    if (!view)
        return nullptr;
    // Matches the window's own view only, not views inside it. PostCommandInternal does the
    // climbing.
    for (LIOSEventHandlerRecord* r = gMessageList; r; r = r->next)
        if (r->window && r->window->view.get() == view)
            return r;
    return nullptr;
}

LIOSEventHandlerRecord* FindWindowEventHandler(const LWindow* window)
{
    for (LIOSEventHandlerRecord* r = gMessageList; r; r = r->next)
        if (r->window == window)
            return r;
    return nullptr;
}

void UnregisterWindowEventHandler(LWindow* window)
{
    if (!window)
        return;
    // Walks the links rather than the records, so removing the head needs no special case.
    for (LIOSEventHandlerRecord** p = &gMessageList; *p; p = &(*p)->next)
        if ((*p)->window == window) {
            LIOSEventHandlerRecord* rec = *p;
            rec->handler = nullptr;
            *p = rec->next;
            delete rec;
            return;
        }
}

void SendInterWinMessage(platform::View* view, int32_t id, int64_t p1, int64_t p2)
{
    if (!view)
        return;
    // Windows are main-thread state: other threads hand over and wait, and
    // the record is looked up on the main thread.
    platform::Ref<platform::View> keep(view);
    // The caller blocks until delivery, so it must not hold a lock that the main thread needs to
    // get there. An id of -1 means a plain command, with p1 as its id and p2 as its detail.
    RunOnMainAndWait([&] {
        if (id != -1)
            DeliverMessage(view, id, p1, p2);
        else if (LWindow* window = GetBoundWindow(view))
            SendCommandToWindow(int32_t(p1), int32_t(p2), window);
    });
}

void PostCommandToViewWindow(platform::View* view, int32_t id, int64_t p1, int64_t p2)
{
    if (!view)
        return;
    if (id == -1) {
        // The plain command p1 with extra p2, posted to the view's own window.
        if (LWindow* window = GetBoundWindow(view))
            PostCommandToWindowView(view, int32_t(p1), int32_t(p2), window);
        return;
    }
    // Queued through the hand-off, which drops it when the record has left
    // the list by the time it is delivered.
    if (LIOSEventHandlerRecord* record = FindWindowEventHandlerRecord(view))
        DispatchWindowEvent(record, uint32_t(id), uint64_t(p1), uint64_t(p2), false, true);
}

bool IsEditingText()
{
    platform::View* fr = GetFirstResponderView();
    auto* base = dynamic_cast<LCocoaViewBase*>(fr);
    return (base && base->IsEditableText()) || dynamic_cast<platform::TextField*>(fr);
}

platform::View* GetFirstResponderView()
{
    platform::Window* key = platform::Application::Shared().KeyWindow();
    return key ? key->FirstResponder() : nullptr;
}

char* StripMenuMnemonics(char* out, const char* in)
{
    constexpr size_t kMax = 259;
    size_t n = 0;
    // "&Save\tCtrl+S" becomes "Save" and the result points at the cut, with "Ctrl+S" right after
    // it; "A&&B" becomes "A&B". A lone '&' at the end is dropped. out needs room for 260 bytes,
    // including the terminator.
    for (size_t i = 0; in[i] && n < kMax; ++i) {
        if (in[i] == '&') {
            if (in[i + 1] != '&')
                continue;
            ++i;
        }
        out[n++] = in[i];
    }
    out[n] = 0;
    char* tab = std::strchr(out, '\t');
    if (tab)
        *tab = 0;
    return tab;
}

void GetKeyCharacterLower(const LKey& key, char* out, size_t size)
{
    if (!out || size == 0)
        return;
    const uint32_t one[2] = {uint32_t(platform::UnicharToLower(char16_t(LKey::GetCharacter(key)))), 0};
    char buf[8];
    size_t n = UTF32ToUTF8(buf, one, sizeof buf);
    // A character that takes 2 bytes needs a size of 3; with a size of 2 the result is an empty
    // string.
    if (n >= size)
        n = 0; // never a cut character
    std::memcpy(out, buf, n);
    out[n] = 0;
}

bool KeyHasShiftedForm(const LKey& key)
{
    // Looks up the same key with and without shift and compares the results in upper case. 'a' and
    // 'A' match, so a letter gives false, while a key giving '1' and '!' gives true. Control
    // characters are excluded.
    LKey plain = LKey::Raw(key.code & ~uint32_t(kLKeyShift), key.capsLock, false);
    LKey shifted = LKey::Raw(key.code | kLKeyShift, key.capsLock, true);
    char16_t a = LKey::GetCharacter(plain), b = LKey::GetCharacter(shifted);
    bool printable = a >= 0x20 && a != 0x7F;
    return printable && platform::UnicharToUpper(a) != platform::UnicharToUpper(b);
}

// Returning the event lets it continue to the application; returning nullopt consumes it. The
// handler is captured as a bare pointer and must outlive the monitor.
uint64_t InstallApplicationKeyMonitor(LKeyHandler* handler)
{
    auto mask = platform::EventMask(platform::EventType::KeyDown) | platform::EventMask(platform::EventType::KeyUp);
    return platform::Application::Shared().AddLocalMonitor(
        mask, [handler](const platform::Event& e) -> std::optional<platform::Event> {
            auto& app = platform::Application::Shared();
            if (app.ModalWindow() || !handler)
                return e;
            uint32_t chordFlags = platform::kFlagCommand | platform::kFlagOption | platform::kFlagControl;
            // While text is edited, plain and shifted keys belong to the text; only chords with
            // command, option or control go on to the handler.
            if (IsEditingText() && !(e.modifierFlags & chordFlags))
                return e;
            LKey key = LKey::Unpack(TranslateKeyEvent(e));
            if (e.type == platform::EventType::KeyDown) {
                // Stored before the handler runs, so code called from it already sees this key.
                LastKeyRecord() = key;
                bool taken = e.isRepeat ? handler->OnKeyRepeat(key) : handler->OnKeyDown(key);
                if (taken)
                    return std::nullopt;
                if (e.modifierFlags & platform::kFlagCommand)
                    return e; // the menus get it
                // The character is offered only after the key itself was declined and command is
                // not held.
                if (handler->OnChar(static_cast<signed char>(LKey::GetCharacter(key))))
                    return std::nullopt;
                return e;
            }
            // A release is reported without its modifiers. If nothing but modifier bits was in the
            // code, the last key record stays as it is; otherwise its key part is cleared and the
            // modifiers remain.
            LKey bare = LKey::Raw(key.code & ~uint32_t(kLKeyModifierMask), key.capsLock, key.shifted);
            if (bare.code != 0)
                LastKeyRecord().code &= kLKeyModifierMask;
            bool taken = e.isRepeat ? handler->OnKeyRepeat(bare) : handler->OnKeyUp(bare);
            return taken ? std::nullopt : std::optional<platform::Event>(e);
        });
}
