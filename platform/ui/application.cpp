/*
 * Keeps the process-wide window, modal and input state and carries input events from SendEvent to
 * a view or window. An event passes the local monitors, then the modal filter, and goes on to
 * RouteKey or RouteMouse; a mouse press is remembered in pressed_ so that its drags and release
 * reach the same view. Modal loops nest: RunModalForWindow registers a run of its own and steps
 * the run loop until StopModal or termination marks that run stopped. The window lists hold plain
 * pointers, so WindowDestroyed has to take a window out of them.
 */
#include "platform/ui/application.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/window.h"

#include <algorithm>

namespace platform {

Application& Application::Shared()
{
    static Application* app = [] {
        auto* a = new Application;
        a->Retain(); // lives for the process
        return a;
    }();
    return *app;
}

std::vector<Window*> Application::OrderedWindows() const
{
    return order_;
}

uint64_t Application::AddLocalMonitor(uint64_t mask, Monitor handler)
{
    // Tokens start at 1, so the 0 that AddGlobalMonitor returns never names a local monitor.
    uint64_t token = nextMonitor_++;
    monitors_.push_back({token, mask, std::move(handler)});
    return token;
}

void Application::RemoveMonitor(uint64_t token)
{
    monitors_.erase(std::remove_if(monitors_.begin(), monitors_.end(),
                                   [&](const MonitorEntry& m) { return m.token == token; }),
                    monitors_.end());
}

void Application::SetActive(bool active)
{
    if (active_ == active)
        return;
    auto& center = NotificationCenter::Default();
    // The will- notice goes out while IsActive still gives the old value, the did- notice after
    // the change.
    center.Post({active ? notify::kAppWillBecomeActive : notify::kAppWillResignActive, this, 0});
    active_ = active;
    center.Post({active ? notify::kAppDidBecomeActive : notify::kAppDidResignActive, this, 0});
}

void Application::PushModal(Window* window)
{
    modal_.push_back(window);
}

void Application::PopModal(Window* window)
{
    // Searches from the top, so a window pushed twice loses just its innermost entry: A, B, A
    // becomes A, B. The base() of the next reverse position is the forward iterator to the element
    // found.
    auto it = std::find(modal_.rbegin(), modal_.rend(), window);
    if (it != modal_.rend())
        modal_.erase(std::next(it).base());
}

int Application::RunModalForWindow(Window* window)
{
    if (ending_)
        return endingCode_;
    Ref<Window> keep(window);
    // The record lives in this frame while runs_ holds its address, so it has to leave runs_
    // before the function returns. Each loop watches its own flag; stopping an outer run leaves an
    // inner one going.
    ModalRun run{window, false, 0};
    runs_.push_back(&run);
    PushModal(window);
    window->MakeKeyAndOrderFront();
    while (!run.stopped)
        platform::RunLoop::Step(true);
    PopModal(window);
    runs_.erase(std::find(runs_.begin(), runs_.end(), &run));
    return run.code;
}

bool Application::StopModal(Window* window, int code)
{
    // Runs already stopped are passed over. With A outside B, a first call with a null window
    // stops B, and a second one made before B has returned stops A.
    for (auto it = runs_.rbegin(); it != runs_.rend(); ++it)
        if (!(*it)->stopped && (!window || (*it)->window == window)) {
            (*it)->stopped = true;
            (*it)->code = code;
            platform::RunLoop::Post([] {}); // wake the loop
            return true;
        }
    return false;
}

void Application::EndModalLoopsForTermination(int code)
{
    ending_ = true;
    endingCode_ = code;
    for (ModalRun* run : runs_) {
        if (!run->stopped) {
            run->stopped = true;
            run->code = code;
        }
    }
    platform::RunLoop::Post([] {}); // wake the loop
}

void Application::SendEvent(Event e)
{
    bool key =
        e.type == EventType::KeyDown || e.type == EventType::KeyUp || e.type == EventType::FlagsChanged;
    if (key && !e.window)
        e.window = key_;
    current_ = e;
    modifierFlags_ = e.modifierFlags;
    if (!key)
        mouse_ = e.window ? e.window->ConvertPointToScreen(e.location) : e.location;

    // Walks a copy because a handler may add or remove monitors. One added now waits for the next
    // event; one removed meanwhile is caught by the token check.
    std::vector<MonitorEntry> monitors = monitors_;
    for (auto& m : monitors) {
        if (!(m.mask & EventMask(e.type)))
            continue;
        bool stillInstalled = std::any_of(monitors_.begin(), monitors_.end(),
                                          [&](const MonitorEntry& x) { return x.token == m.token; });
        if (!stillInstalled)
            continue;
        std::optional<Event> out = m.handler(e);
        if (!out) {
            // A swallowed release still ends the implicit grab.
            if (e.type == EventType::LeftMouseUp || e.type == EventType::RightMouseUp ||
                e.type == EventType::OtherMouseUp)
                pressed_ = Ref<View>();
            return;
        }
        // Later monitors and the routing see the replacement, while key, modifierFlags_ and mouse_
        // still come from the event as it arrived.
        e = *out;
        current_ = e;
    }
    if (!PassesModalFilter(e))
        return;
    // A handler may close the window; this reference holds it until routing is done.
    Ref<Window> keep(e.window);
    if (key)
        RouteKey(e);
    else
        RouteMouse(e);
}

// Only the top of the modal stack counts. While a modal window is up, an event of an unfiltered
// type passes, and a filtered one without a window is held back. A filtered event for a window
// passes when that window is the modal one, has it among its parents, or says that it works when
// modal.
bool Application::PassesModalFilter(const Event& e) const
{
    Window* modal = ModalWindow();
    if (!modal)
        return true;
    int t = static_cast<int>(e.type);
    bool filtered = (t >= 1 && t <= 11) || t == 22 || (t >= 25 && t <= 27);
    if (!filtered || !e.window)
        return !filtered || e.window == modal;
    for (Window* w = e.window; w; w = w->Parent())
        if (w == modal)
            return true;
    return e.window->WorksWhenModal();
}

void Application::RouteMouse(const Event& e)
{
    Window* w = e.window;
    auto hitView = [&]() -> View* {
        if (!w || w->IgnoresMouseEvents() || !w->ContentView())
            return nullptr;
        View* content = w->ContentView();
        return content->HitTest(content->ConvertPointFromWindow(e.location));
    };
    switch (e.type) {
    case EventType::LeftMouseDown:
    case EventType::RightMouseDown:
    case EventType::OtherMouseDown: {
        Ref<View> hit(hitView());
        if (!hit)
            return;
        if (!w->IsKeyWindow() && w->CanBecomeKey())
            w->MakeKey();
        if (hit->AcceptsFirstResponder())
            w->MakeFirstResponder(hit.get());
        // Set before the handler runs, so that drags and a release arriving while MouseDown runs a
        // loop of its own already find their view.
        pressed_ = hit;
        if (e.type == EventType::LeftMouseDown)
            hit->MouseDown(e);
        else if (e.type == EventType::RightMouseDown)
            hit->RightMouseDown(e);
        else
            hit->OtherMouseDown(e);
        return;
    }
    case EventType::LeftMouseDragged:
    case EventType::RightMouseDragged:
    case EventType::OtherMouseDragged: {
        UpdateTracking(e, true);
        Ref<View> v = pressed_;
        if (!v)
            return;
        if (e.type == EventType::RightMouseDragged)
            v->RightMouseDragged(e);
        else
            v->MouseDragged(e);
        return;
    }
    case EventType::LeftMouseUp:
    case EventType::RightMouseUp:
    case EventType::OtherMouseUp: {
        Ref<View> v = std::move(pressed_);
        // Emptied before the handler runs, so a new press that arrives during MouseUp is not wiped
        // afterwards.
        pressed_ = Ref<View>();
        if (!v)
            return;
        if (e.type == EventType::LeftMouseUp)
            v->MouseUp(e);
        else if (e.type == EventType::RightMouseUp)
            v->RightMouseUp(e);
        else
            v->OtherMouseUp(e);
        return;
    }
    case EventType::MouseMoved: {
        // Exits and enters are called before the move. The climb that follows tests only the
        // kTrackMoved option, not whether the area's rectangle holds the pointer.
        UpdateTracking(e, false);
        // The innermost owner of a moved-area under the pointer.
        for (Ref<View> v(hitView()); v; v = Ref<View>(v->Superview()))
            for (auto& area : v->TrackingAreas())
                if (area->Options() & kTrackMoved) {
                    v->MouseMoved(e);
                    return;
                }
        return;
    }
    case EventType::MouseEntered:
    case EventType::MouseExited:
        // Events of these types sent in from outside go straight to the area's owner;
        // UpdateTracking calls the owners itself and does not come through here.
        if (e.trackingArea && e.trackingArea->Owner()) {
            Ref<View> owner(e.trackingArea->Owner());
            if (e.type == EventType::MouseEntered)
                owner->MouseEntered(e);
            else
                owner->MouseExited(e);
        }
        return;
    case EventType::ScrollWheel:
        if (Ref<View> hit{hitView()})
            hit->ScrollWheel(e);
        return;
    default:
        return;
    }
}

namespace {

// An area whose owner is gone, hidden or in another window contains nothing, so hiding a view or
// moving to another window counts as leaving it. With kTrackInVisibleRect the owner's visible
// rectangle replaces the stored one.
bool AreaContains(const TrackingArea* area, Window* window, Point inWindow)
{
    View* owner = area->Owner();
    if (!owner || owner->GetWindow() != window || owner->IsHiddenOrHasHiddenAncestor())
        return false;
    Point p = owner->ConvertPointFromWindow(inWindow);
    Rect r = (area->Options() & kTrackInVisibleRect) ? owner->VisibleRect() : area->GetRect();
    return r.Contains(p);
}

// A view's areas come before those of its subviews, so enters are called from the outside in.
void CollectAreas(View* v, std::vector<TrackingArea*>& out)
{
    for (auto& a : v->TrackingAreas())
        out.push_back(a.get());
    for (auto& s : v->Subviews())
        CollectAreas(s.get(), out);
}

} // namespace

// First brings inside_ up to date, then calls the owners from two local lists, so a handler that
// adds or removes areas does not disturb the walk. When the pointer moves from area A to area B,
// inside_ already holds B instead of A by the time A's owner gets its exit and B's owner its
// enter.
void Application::UpdateTracking(const Event& e, bool dragging)
{
    Window* w = e.window;
    std::vector<TrackingArea*> areas;
    if (w && w->ContentView())
        CollectAreas(w->ContentView(), areas);
    // During a drag, areas without kTrackEnabledDuringDrag neither enter nor leave; the next plain
    // move settles them.
    auto quiet = [&](const TrackingArea* a) { return dragging && !(a->Options() & kTrackEnabledDuringDrag); };

    std::vector<Inside> left;
    for (auto it = inside_.begin(); it != inside_.end();) {
        if (!quiet(it->area.get()) && !AreaContains(it->area.get(), w, e.location)) {
            left.push_back(*it);
            it = inside_.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<Ref<TrackingArea>> entered;
    for (TrackingArea* a : areas) {
        bool known =
            std::any_of(inside_.begin(), inside_.end(), [&](const Inside& i) { return i.area.get() == a; });
        if (!known && !quiet(a) && AreaContains(a, w, e.location)) {
            inside_.push_back({Ref<TrackingArea>(a), true});
            entered.push_back(Ref<TrackingArea>(a));
        }
    }
    for (auto& i : left) {
        // sendExit is false for an area that appeared under the pointer without
        // kTrackAssumeInside: its owner got no enter, so it gets no exit. The owner is checked
        // here because an earlier handler may have detached it.
        if (!i.sendExit || !(i.area->Options() & kTrackEnterExit) || !i.area->Owner())
            continue;
        Event ex = e;
        ex.type = EventType::MouseExited;
        ex.trackingArea = i.area.get();
        Ref<View> owner(i.area->Owner());
        owner->MouseExited(ex);
    }
    for (auto& a : entered) {
        if (!(a->Options() & kTrackEnterExit) || !a->Owner())
            continue;
        Event en = e;
        en.type = EventType::MouseEntered;
        en.trackingArea = a.get();
        Ref<View> owner(a->Owner());
        owner->MouseEntered(en);
    }
}

// A key press is offered to the window's key equivalents, then to the menu, and only then to the
// first responder, or to the window when there is none. Releases and modifier changes skip the
// first two steps.
void Application::RouteKey(const Event& e)
{
    Window* w = e.window;
    if (!w)
        return;
    View* fr = w->FirstResponder();
    switch (e.type) {
    case EventType::KeyDown:
        if (w->PerformKeyEquivalent(e))
            return;
        if (menuKeys_ && menuKeys_(e))
            return;
        if (fr)
            fr->KeyDown(e);
        else
            w->KeyDown(e);
        return;
    case EventType::KeyUp:
        if (fr)
            fr->KeyUp(e);
        else
            w->KeyUp(e);
        return;
    default:
        if (fr)
            fr->FlagsChanged(e);
        else
            w->FlagsChanged(e);
        return;
    }
}

void Application::WindowCreated(Window* w)
{
    all_.push_back(w);
}

void Application::WindowDestroyed(Window* w)
{
    all_.erase(std::remove(all_.begin(), all_.end(), w), all_.end());
    order_.erase(std::remove(order_.begin(), order_.end(), w), order_.end());
    modal_.erase(std::remove(modal_.begin(), modal_.end(), w), modal_.end());
    // Unlike WindowOrderedOut, this only clears the pointers: no successor is chosen and no notice
    // is posted.
    if (key_ == w)
        key_ = nullptr;
    if (main_ == w)
        main_ = nullptr;
    if (menuBarWindow_ == w)
        menuBarWindow_ = nullptr;
    // The last event stays in current_ after its dispatch, so CurrentEvent would otherwise hand
    // out a pointer to a destroyed window.
    if (current_ && current_->window == w)
        current_->window = nullptr;
}

void Application::WindowOrderedFront(Window* w)
{
    order_.erase(std::remove(order_.begin(), order_.end(), w), order_.end());
    // Goes in ahead of the first window whose level is not higher. With levels 8, 3, 0 from the
    // front, a window of level 3 lands between the 8 and the old 3.
    auto pos =
        std::find_if(order_.begin(), order_.end(), [&](Window* o) { return o->Level() <= w->Level(); });
    order_.insert(pos, w);
    // Children are inserted after their parent, so at an equal level they end up in front of it.
    for (Window* child : w->Children())
        if (child->IsVisible())
            WindowOrderedFront(child);
}

void Application::WindowOrderedOut(Window* w)
{
    order_.erase(std::remove(order_.begin(), order_.end(), w), order_.end());
    // Settled before the key window, because MakeKeyWindow may replace this choice when the new
    // key window can also be main.
    if (main_ == w) {
        main_ = nullptr;
        for (Window* o : order_)
            if (o->CanBecomeMain()) {
                main_ = o;
                break;
            }
    }
    if (key_ == w) {
        Window* next = nullptr;
        for (Window* o : order_)
            if (o->CanBecomeKey()) {
                next = o;
                break;
            }
        if (next) {
            // key_ is still w at this point, so MakeKeyWindow sends the resign call and notice for
            // it; the other branch has to send them itself.
            MakeKeyWindow(next);
        } else {
            key_ = nullptr;
            if (w->Delegate())
                w->Delegate()->DidResignKey(w);
            NotificationCenter::Default().Post({notify::kWindowDidResignKey, w, 0});
        }
    }
}

void Application::MakeKeyWindow(Window* w)
{
    if (key_ == w)
        return;
    Window* old = key_;
    // Changed before the callbacks, so a delegate told of the loss already sees the new key
    // window.
    key_ = w;
    if (old) {
        if (old->Delegate())
            old->Delegate()->DidResignKey(old);
        NotificationCenter::Default().Post({notify::kWindowDidResignKey, old, 0});
    }
    if (w && w->CanBecomeMain())
        main_ = w;
    if (w && w->Delegate())
        w->Delegate()->DidBecomeKey(w);
}

// Forgets the areas of the removed view tree, and those without an owner, without calling any
// exit.
void Application::ViewRemoved(View* v)
{
    inside_.erase(std::remove_if(inside_.begin(), inside_.end(),
                                 [&](const Inside& i) {
                                     return !i.area->Owner() || i.area->Owner()->IsDescendantOf(v);
                                 }),
                  inside_.end());
}

void Application::TrackingAreaAdded(TrackingArea* area)
{
    // Being listed in inside_ makes the area known, which keeps the next UpdateTracking from
    // calling an enter for it.
    View* owner = area->Owner();
    Window* w = owner ? owner->GetWindow() : nullptr;
    if (!w)
        return;
    // Created under the pointer: no enter; an exit only when assumed inside.
    if (AreaContains(area, w, w->ConvertPointFromScreen(mouse_)))
        inside_.push_back({Ref<TrackingArea>(area), (area->Options() & kTrackAssumeInside) != 0});
}

void Application::TrackingAreaRemoved(TrackingArea* area)
{
    inside_.erase(
        std::remove_if(inside_.begin(), inside_.end(), [&](const Inside& i) { return i.area.get() == area; }),
        inside_.end());
}

void Application::ScreensChanged()
{
    // Copied because a window's reaction may change all_.
    for (Window* w : std::vector<Window*>(all_))
        w->BackingPropertiesMayHaveChanged();
}

} // namespace platform
