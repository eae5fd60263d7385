#pragma once

// Real X input for GUI tests: the X test extension moves the pointer,
// presses buttons and keys as a person would, and the keyboard layout of
// the display is switched with setxkbmap. libXtst is opened at run time (the
// build links no X libraries); libX11 is already loaded with GDK.

#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/run_loop_wait.h"

#include <dlfcn.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace xtest {

class Input
{
public:
    Input()
    {
        library_ = dlopen("libXtst.so.6", RTLD_NOW);
        if (library_) {
            motion_ = reinterpret_cast<Motion>(dlsym(library_, "XTestFakeMotionEvent"));
            button_ = reinterpret_cast<ButtonFn>(dlsym(library_, "XTestFakeButtonEvent"));
            key_ = reinterpret_cast<KeyFn>(dlsym(library_, "XTestFakeKeyEvent"));
        }
        flush_ = reinterpret_cast<Flush>(dlsym(RTLD_DEFAULT, "XFlush"));
        keycode_ = reinterpret_cast<KeysymToKeycode>(dlsym(RTLD_DEFAULT, "XKeysymToKeycode"));
        translate_ = reinterpret_cast<Translate>(dlsym(RTLD_DEFAULT, "XTranslateCoordinates"));
        root_ = reinterpret_cast<RootOf>(dlsym(RTLD_DEFAULT, "XDefaultRootWindow"));
    }
    ~Input()
    {
        if (library_)
            dlclose(library_);
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // GDK's own connection, once GDK has opened the display.
    bool Usable()
    {
        if (!display_)
            if (GdkDisplay* d = gdk_display_get_default(); d && GDK_IS_X11_DISPLAY(d))
                display_ = gdk_x11_display_get_xdisplay(d);
        return display_ && motion_ && button_ && key_ && flush_ && keycode_ && translate_ && root_;
    }

    // Whether the X server, asked now, has `window` on the path of windows
    // under the root point (x, y): mapped, there, and nothing stacked above
    // it at that point (another dialog, a menu, a window on its way out).
    bool WindowUnderPoint(int x, int y, ::Window window)
    {
        const ::Window root = root_(display_);
        ::Window at = root;
        for (int depth = 0; depth < 64; ++depth) {
            if (at == window)
                return true;
            int wx = 0, wy = 0;
            ::Window child = 0;
            if (!translate_(display_, root, at, x, y, &wx, &wy, &child) || child == 0)
                return false;
            at = child;
        }
        return false;
    }

    void MoveTo(int x, int y)
    {
        motion_(display_, -1, x, y, 0);
        flush_(display_);
    }
    void Button(unsigned button, bool down)
    {
        button_(display_, button, down, 0);
        flush_(display_);
    }
    void Click(int x, int y, unsigned button = 1)
    {
        MoveTo(x, y);
        Button(button, true);
        Button(button, false);
    }
    // The key typing the keysym on the display's current keymap (0: none).
    unsigned Keycode(unsigned long keysym) const { return keycode_(display_, keysym); }
    void KeycodeEvent(unsigned keycode, bool down)
    {
        key_(display_, keycode, down, 0);
        flush_(display_);
    }
    // Presses and releases a key by hardware code, with Ctrl and Shift held.
    void TapKeycode(unsigned keycode, bool ctrl = false, bool shift = false)
    {
        unsigned control = Keycode(0xffe3 /* Control_L */), shiftKey = Keycode(0xffe1 /* Shift_L */);
        if (ctrl)
            KeycodeEvent(control, true);
        if (shift)
            KeycodeEvent(shiftKey, true);
        KeycodeEvent(keycode, true);
        KeycodeEvent(keycode, false);
        if (shift)
            KeycodeEvent(shiftKey, false);
        if (ctrl)
            KeycodeEvent(control, false);
    }
    void Tap(unsigned long keysym, bool ctrl = false, bool shift = false)
    {
        TapKeycode(Keycode(keysym), ctrl, shift);
    }
    // Text of plain keys that need no Shift on the current layout.
    void Type(const std::string& lowercase)
    {
        for (char c : lowercase)
            Tap(static_cast<unsigned char>(c));
    }

private:
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    using ButtonFn = int (*)(Display*, unsigned, int, unsigned long);
    using KeyFn = int (*)(Display*, unsigned, int, unsigned long);
    using Flush = int (*)(Display*);
    using KeysymToKeycode = unsigned char (*)(Display*, unsigned long);
    using Translate = int (*)(Display*, ::Window, ::Window, int, int, int*, int*, ::Window*);
    using RootOf = ::Window (*)(Display*);
    void* library_ = nullptr;
    Motion motion_ = nullptr;
    ButtonFn button_ = nullptr;
    KeyFn key_ = nullptr;
    Flush flush_ = nullptr;
    KeysymToKeycode keycode_ = nullptr;
    Translate translate_ = nullptr;
    RootOf root_ = nullptr;
    Display* display_ = nullptr;
};

// Where a widget lies on the display (root coordinates of its top-left).
inline bool WidgetOrigin(GtkWidget* widget, int* x, int* y)
{
    GtkWidget* top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
    GdkWindow* gdk = top ? gtk_widget_get_window(top) : nullptr;
    if (!gdk)
        return false;
    int wx = 0, wy = 0;
    if (!gtk_widget_translate_coordinates(widget, top, 0, 0, &wx, &wy))
        return false;
    int ox = 0, oy = 0;
    gdk_window_get_origin(gdk, &ox, &oy);
    *x = ox + wx;
    *y = oy + wy;
    return true;
}

// The root point a person clicks the widget at: `across` of its width from
// the left, half its height down; false while it has no window or no size.
inline bool WidgetPoint(GtkWidget* widget, double across, int* x, int* y)
{
    int ox = 0, oy = 0;
    if (!widget || !gtk_widget_get_mapped(widget) || !WidgetOrigin(widget, &ox, &oy))
        return false;
    const int width = gtk_widget_get_allocated_width(widget),
              height = gtk_widget_get_allocated_height(widget);
    if (width <= 0 || height <= 0)
        return false;
    *x = ox + int(width * across);
    *y = oy + height / 2;
    return true;
}

// Waits until the X server has the widget's window under its click point,
// twice running at the same point (the window stack has settled: nothing
// that is closing or opening covers it and it has stopped moving). Answers
// the point in x and y.
inline bool AwaitUnderPoint(Input& input, GtkWidget* widget, double across, int* x, int* y,
                            unsigned guardMs = 10000)
{
    int lastX = -1, lastY = -1;
    bool seen = false;
    return AwaitPolling(
        [&] {
            GtkWidget* top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
            GdkWindow* gdk = top ? gtk_widget_get_window(top) : nullptr;
            int px = 0, py = 0;
            if (!gdk || !GDK_IS_X11_WINDOW(gdk) || !WidgetPoint(widget, across, &px, &py) ||
                !input.WindowUnderPoint(px, py, GDK_WINDOW_XID(gdk))) {
                seen = false;
                return false;
            }
            const bool settled = seen && px == lastX && py == lastY;
            seen = true;
            lastX = px;
            lastY = py;
            *x = px;
            *y = py;
            return settled;
        },
        guardMs);
}

// Waits until a model window has its GTK mirror and the X server has it
// under its middle, settled (a tip or a pop-up placed where it stays).
inline bool AwaitWindowSettled(Input& input, platform::Window* window, unsigned guardMs = 10000)
{
    GtkWidget* mirror = nullptr;
    int x = 0, y = 0;
    return window &&
           Await(
               [&] {
                   platform::gtk::Sync();
                   return (mirror = platform::gtk::WindowWidget(window)) != nullptr;
               },
               guardMs) &&
           AwaitUnderPoint(input, mirror, 0.5, &x, &y, guardMs);
}

// Clicks a widget where a person would (`across` of its width, half its
// height down) once the X server has it under the point, then waits for the
// state `until` names (what the click does), up to guardMs. A failure names
// `step` and what did not happen.
inline bool ClickWidget(Input& input, GtkWidget* widget, double across, const std::function<bool()>& until,
                        const std::string& step, unsigned guardMs = 10000)
{
    int x = 0, y = 0;
    if (!AwaitUnderPoint(input, widget, across, &x, &y)) {
        ADD_FAILURE() << step << ": the widget never came under the pointer (unmapped or covered)";
        return false;
    }
    input.Click(x, y);
    if (!AwaitPolling(until, guardMs)) {
        ADD_FAILURE() << step << ": the click at (" << x << ", " << y
                      << ") did not bring the state it waits for";
        return false;
    }
    return true;
}

// Whether the keyboard focus of the widget's window is on the widget or on
// a widget inside it (a combo box's entry): what a click into a field does.
inline bool FocusWithin(GtkWidget* widget)
{
    GtkWidget* top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
    GtkWidget* focus = top && GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
    return focus && (focus == widget || gtk_widget_is_ancestor(focus, widget));
}

// The text of the entry a widget is or holds (a combo box's, a spin
// button's), as typed keys leave it; "" when it has none.
inline std::string EntryText(GtkWidget* widget)
{
    if (widget && GTK_IS_BIN(widget) && !GTK_IS_ENTRY(widget))
        widget = gtk_bin_get_child(GTK_BIN(widget));
    return widget && GTK_IS_ENTRY(widget) ? gtk_entry_get_text(GTK_ENTRY(widget)) : "";
}

// Waits until the events of the input sent so far are handled, the mirror
// has no update pending and the widget has been drawn again since (a draw
// queued and run): a screenshot taken then shows the widget as it now is.
inline bool AwaitRedrawn(GtkWidget* widget, unsigned guardMs = 10000)
{
    if (!widget)
        return false;
    gdk_display_sync(gtk_widget_get_display(widget));
    if (!Await([] { return !gdk_events_pending() && !platform::gtk::SyncPending(); }, guardMs))
        return false;
    // An emission hook sees the draw even where a handler ends it early; GTK
    // emits the signal only to a widget with a handler, so one is connected.
    struct Seen
    {
        GtkWidget* widget;
        bool drawn;
    } seen{widget, false};
    const guint draw = g_signal_lookup("draw", GTK_TYPE_WIDGET);
    const gulong hook = g_signal_add_emission_hook(
        draw, 0,
        [](GSignalInvocationHint*, guint, const GValue* params, gpointer data) -> gboolean {
            auto* s = static_cast<Seen*>(data);
            if (g_value_get_object(&params[0]) == G_OBJECT(s->widget))
                s->drawn = true;
            return TRUE;
        },
        &seen, nullptr);
    const gulong handler = g_signal_connect(
        widget, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) { return gboolean(FALSE); }), nullptr);
    gtk_widget_queue_draw(widget);
    const bool held = AwaitPolling([&] { return seen.drawn; }, guardMs);
    g_signal_handler_disconnect(widget, handler);
    g_signal_remove_emission_hook(draw, hook);
    return held;
}

// The menu GTK has popped up and holds the grab for, once it is mapped (it
// then takes the keys); null when none.
inline GtkWidget* PoppedMenu()
{
    GtkWidget* grab = gtk_grab_get_current();
    return grab && GTK_IS_MENU(grab) && gtk_widget_get_mapped(grab) ? grab : nullptr;
}

// In the pop-up menu that holds the grab, moves the selection `downs` rows
// (up when negative) with the arrow keys and picks with Return: each key
// goes once the one before has moved the selection, and the pick is done when
// the pop-up has gone. A failure names `step` (and Escape closes the menu).
inline bool PickInPoppedMenu(Input& input, int downs, const std::string& step)
{
    GtkWidget* popped = nullptr;
    if (!Await([&] { return (popped = PoppedMenu()) != nullptr; })) {
        ADD_FAILURE() << step << ": no pop-up menu holds the grab";
        return false;
    }
    GtkMenuShell* menu = GTK_MENU_SHELL(popped);
    for (int i = 0; i < std::abs(downs); ++i) {
        GtkWidget* was = gtk_menu_shell_get_selected_item(menu);
        input.Tap(downs > 0 ? 0xff54 /* Down */ : 0xff52 /* Up */);
        if (!Await([&] {
                GtkWidget* now = gtk_menu_shell_get_selected_item(menu);
                return now && now != was;
            })) {
            ADD_FAILURE() << step << ": the arrow key did not move the pop-up's selection";
            input.Tap(0xff1b /* Escape */);
            return false;
        }
    }
    input.Tap(0xff0d /* Return */);
    if (!Await([] { return PoppedMenu() == nullptr; })) {
        ADD_FAILURE() << step << ": Return did not close the pop-up";
        return false;
    }
    return true;
}

// Waits until the top-level window of a GDK window has the keyboard focus
// (after gdk_window_focus: the X server answers when it answers).
inline bool AwaitFocused(GdkWindow* window, unsigned guardMs = 10000)
{
    return AwaitPolling(
        [window] {
            gpointer owner = nullptr;
            if (window)
                gdk_window_get_user_data(window, &owner);
            GtkWidget* top =
                owner && GTK_IS_WIDGET(owner) ? gtk_widget_get_toplevel(GTK_WIDGET(owner)) : nullptr;
            return top && GTK_IS_WINDOW(top) && gtk_window_is_active(GTK_WINDOW(top));
        },
        guardMs);
}

// The display's keyboard layout, as a person switches it; the "us" layout
// is put back at the end of the test.
inline bool SetLayout(const std::string& layout)
{
    if (!std::getenv("DISPLAY"))
        return false;
    return std::system(("setxkbmap -layout '" + layout + "' >/dev/null 2>&1").c_str()) == 0;
}

struct LayoutGuard
{
    ~LayoutGuard() { SetLayout("us"); }
};

// GTK's criticals logged while a test runs, and the first one's message.
class GtkCriticals
{
public:
    GtkCriticals()
    {
        id_ = g_log_set_handler(
            "Gtk", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
            [](const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
                auto* c = static_cast<GtkCriticals*>(self);
                if (c->count++ == 0)
                    c->first = message ? message : "";
            },
            this);
    }
    ~GtkCriticals() { g_log_remove_handler("Gtk", id_); }
    GtkCriticals(const GtkCriticals&) = delete;
    GtkCriticals& operator=(const GtkCriticals&) = delete;

    int count = 0;
    std::string first;

private:
    guint id_ = 0;
};

} // namespace xtest
