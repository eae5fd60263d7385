#pragma once

// The application object: windows, key and main window, the modal stack, the
// current event, local event monitors and the dispatch of input events. Both
// backends hand every input event to SendEvent.

#include "platform/ui/event_keys.h"
#include "platform/ui/menu.h"
#include "platform/ui/object.h"
#include "platform/ui/view.h"

#include <functional>
#include <optional>
#include <vector>

namespace platform {

class Window;

class Application : public Object
{
public:
    static Application& Shared();

    // Input entry of both backends.
    void SendEvent(Event event);

    // Queries.
    Window* KeyWindow() const { return key_; }
    Window* MainWindow() const { return main_; }
    Window* ModalWindow() const { return modal_.empty() ? nullptr : modal_.back(); }
    const std::vector<Window*>& ModalWindows() const { return modal_; } // outermost first
    std::vector<Window*> OrderedWindows() const; // visible ones, front first
    const std::vector<Window*>& Windows() const { return all_; }
    const Event* CurrentEvent() const { return current_ ? &*current_ : nullptr; }
    uint32_t CurrentModifierFlags() const { return modifierFlags_; }
    Point MouseLocation() const { return mouse_; } // screen points
    bool IsActive() const { return active_; }
    // Posts the will- and did- notices of the change.
    void SetActive(bool active);

    // Local monitors: the handler returns the event, a replacement, or nothing
    // to swallow it. Global monitors do not exist on Linux.
    using Monitor = std::function<std::optional<Event>(const Event&)>;
    uint64_t AddLocalMonitor(uint64_t mask, Monitor handler);
    void RemoveMonitor(uint64_t token);
    uint64_t AddGlobalMonitor(uint64_t, Monitor) { return 0; }
    size_t MonitorCount() const { return monitors_.size(); }

    // The modal stack.
    void PushModal(Window* window);
    void PopModal(Window* window);
    // Makes the window key and front and runs the loop until StopModal for
    // that window; an outer loop stopped under an inner one returns once the
    // inner one has ended.
    int RunModalForWindow(Window* window);
    // Null stops the innermost loop. False when no loop runs for the window.
    bool StopModal(Window* window, int code);
    // The process is ending (a termination signal): every running modal loop
    // stops with code, and one started later returns it at once, so nothing
    // on screen holds the way out. Modal sessions are asked IsEnding.
    void EndModalLoopsForTermination(int code);
    bool IsEnding() const { return ending_; }
    void ResetEndingForTesting() { ending_ = false; }

    // The main menu's key equivalents, when menus exist: asked for every key
    // press the key window's own key equivalents left; true takes it.
    void SetMenuKeyEquivalentHandler(std::function<bool(const Event&)> handler)
    {
        menuKeys_ = std::move(handler);
    }
    // The menu bar, and the window whose frame shows it (a Linux menu bar
    // lives in a window; null: none shows).
    Menu* MainMenu() const { return mainMenu_.get(); }
    void SetMainMenu(Menu* menu)
    {
        mainMenu_ = menu;
        ModelChanged();
    }
    Window* MenuBarWindow() const { return menuBarWindow_; }
    void SetMenuBarWindow(Window* window)
    {
        menuBarWindow_ = window;
        ModelChanged();
    }

    // Window bookkeeping, called by Window.
    void WindowCreated(Window* w);
    void WindowDestroyed(Window* w);
    void WindowOrderedFront(Window* w);
    void WindowOrderedOut(Window* w);
    void MakeKeyWindow(Window* w);
    void ViewRemoved(View* v);
    void TrackingAreaAdded(TrackingArea* area);
    void TrackingAreaRemoved(TrackingArea* area);
    void ScreensChanged();

    // The view that received the press whose release is still due.
    View* PressedView() const { return pressed_.get(); }

private:
    Application() = default;
    bool PassesModalFilter(const Event& e) const;
    void RouteMouse(const Event& e);
    void RouteKey(const Event& e);
    void UpdateTracking(const Event& e, bool dragging);

    std::vector<Window*> all_;
    std::vector<Window*> order_; // visible, front first
    std::vector<Window*> modal_;
    struct ModalRun
    {
        Window* window;
        bool stopped;
        int code;
    };
    std::vector<ModalRun*> runs_;
    bool ending_ = false;
    int endingCode_ = 0;
    Window* key_ = nullptr;
    Window* main_ = nullptr;
    std::optional<Event> current_;
    uint32_t modifierFlags_ = 0;
    Point mouse_;
    bool active_ = true;
    struct MonitorEntry
    {
        uint64_t token;
        uint64_t mask;
        Monitor handler;
    };
    std::vector<MonitorEntry> monitors_;
    uint64_t nextMonitor_ = 1;
    Ref<View> pressed_;
    struct Inside
    {
        Ref<TrackingArea> area;
        bool sendExit;
    };
    std::vector<Inside> inside_;
    std::function<bool(const Event&)> menuKeys_;
    Ref<Menu> mainMenu_;
    Window* menuBarWindow_ = nullptr;
};

} // namespace platform
