#include "platform/ui/gtk/gtk_backend.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/gtk/gtk_clipboard.h"
#include "platform/ui/gtk/gtk_cursor.h"
#include "platform/ui/gtk/gtk_controls.h"
#include "platform/ui/gtk/gtk_drag_drop.h"
#include "platform/ui/gtk/gtk_screen_capture.h"
#include "platform/ui/gtk/gtk_menus.h"
#include "platform/ui/gtk/gtk_scroll_view.h"
#include "platform/ui/gtk/gtk_tool_bar.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

namespace plat::gtk {

namespace {

struct Mirror
{
    GtkWidget* window = nullptr;
    GtkWidget* fixed = nullptr;
    GtkWidget* box = nullptr; // the tool bar above the content
    GtkWidget* toolbar = nullptr;
    std::unordered_map<View*, GtkWidget*> controls;
};

// A style sheet of one widget, replaced only when its text changes.
void ApplyCss(GtkWidget* w, const std::string& text)
{
    auto* old = static_cast<std::string*>(g_object_get_data(G_OBJECT(w), "klangor-css-text"));
    if (old && *old == text)
        return;
    auto* provider = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(w), "klangor-css"));
    if (!provider) {
        provider = gtk_css_provider_new();
        gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(provider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_set_data_full(G_OBJECT(w), "klangor-css", provider, g_object_unref);
    }
    gtk_css_provider_load_from_data(provider, text.c_str(), -1, nullptr);
    g_object_set_data_full(G_OBJECT(w), "klangor-css-text", new std::string(text),
                           [](gpointer p) { delete static_cast<std::string*>(p); });
}

std::string Rgb(double r, double g, double b)
{
    auto c = [](double v) { return std::to_string(int(std::clamp(v, 0.0, 1.0) * 255 + 0.5)); };
    return "rgb(" + c(r) + "," + c(g) + "," + c(b) + ")";
}

struct State
{
    bool running = false;
    platform::RunLoop::Id timer = 0;
    std::unordered_map<Window*, Mirror> windows;
    GtkWidget* alertDialog = nullptr;
};

State& S()
{
    static State state;
    return state;
}

GtkWidget* MakeWidget(View* view)
{
    GtkWidget* w = MakeControlWidget(view);
    // The model sizes buttons to the dialog's text line; GTK's theme
    // would make them taller than the row they sit in.
    if (w && dynamic_cast<Button*>(view) && !GTK_IS_TOGGLE_BUTTON(w))
        ApplyCss(w, "button { min-height: 0; padding-top: 1px; padding-bottom: 1px; }");
    return w;
}

// A control's frame in its content view's (flipped) space.
Rect FrameInContent(View* view, View* content)
{
    Rect f = view->Frame();
    for (View* v = view->Superview(); v && v != content; v = v->Superview()) {
        f.x += v->Frame().x - v->Bounds().x;
        f.y += v->Frame().y - v->Bounds().y;
    }
    return f;
}

void UpdateWidget(View* view, GtkWidget* w, GtkWidget* fixed, View* content)
{
    Rect f = FrameInContent(view, content);
    int width = std::max(1, int(f.width + 0.5)), height = std::max(1, int(f.height + 0.5));
    gtk_widget_set_size_request(w, width, height);
    gtk_fixed_move(GTK_FIXED(fixed), w, int(std::floor(f.x + 0.5)), int(std::floor(f.y + 0.5)));
    gtk_widget_set_visible(w, MirrorShowsView(view));
    // GTK keeps the size a widget measured while hidden; one resized then
    // would show at its old, smaller size.
    if (gtk_widget_get_visible(w) && gtk_widget_get_realized(w)) {
        GtkAllocation shown;
        gtk_widget_get_allocation(w, &shown);
        if (shown.width < width || shown.height < height)
            gtk_widget_queue_resize(w);
    }
    UpdateControlWidget(view, w);
    if (auto* label = dynamic_cast<TextLabel*>(view)) {
        std::string rules;
        if (label->hasTextColor)
            rules = "color: " + Rgb(label->textRed, label->textGreen, label->textBlue) + "; ";
        else if (label->darkTheme)
            rules = "color: rgb(232,232,232); ";
        if (label->bold)
            rules += "font-weight: bold; ";
        if (label->pointSize > 0)
            rules += "font-size: " + std::to_string(int(label->pointSize + 0.5)) + "px; ";
        ApplyCss(w, rules.empty() ? "" : "label { " + rules + "}");
    } else if (auto* button = dynamic_cast<Button*>(view)) {
        if (button->keyEquivalent == "\r") {
            gtk_widget_set_can_default(w, TRUE);
            if (GtkWidget* top = gtk_widget_get_toplevel(w); GTK_IS_WINDOW(top))
                gtk_window_set_default(GTK_WINDOW(top), w);
        }
    }
}

void CollectControls(View* view, std::vector<View*>* out)
{
    for (auto& sub : view->Subviews()) {
        bool mirrored = IsMirroredControl(sub.get());
        if (mirrored)
            out->push_back(sub.get());
        // A container's widget goes first, so the controls inside draw above it.
        if (!mirrored || IsContainerControl(sub.get()))
            CollectControls(sub.get(), out);
    }
}

// The close box asks the model; GTK never destroys a mirror by itself.
gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* window = static_cast<Window*>(data);
    const auto& all = Application::Shared().Windows();
    if (std::find(all.begin(), all.end(), window) != all.end()) {
        Ref<Window> keep(window);
        window->PerformClose();
    }
    return TRUE;
}

// Escape reaches the model window as a key press (Cancel buttons, the
// window manager's Escape handling); Return activates GTK's default button.
gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer data)
{
    auto* window = static_cast<Window*>(data);
    if (event->keyval != GDK_KEY_Escape)
        return ForwardKeyToModel(window, widget, event);
    const auto& all = Application::Shared().Windows();
    if (std::find(all.begin(), all.end(), window) == all.end())
        return FALSE;
    Ref<Window> keep(window);
    Event e = headless::KeyEvent(EventType::KeyDown, kKeyEscape, 0);
    e.window = window;
    Application::Shared().SendEvent(e);
    return TRUE;
}

// Tips: the light grey rounded panel with a thin frame, text at the small
// system size the model measured it in.
void StyleTipWindow(GtkWidget* window)
{
    static GtkCssProvider* css = [] {
        GtkCssProvider* p = gtk_css_provider_new();
        gtk_css_provider_load_from_data(p,
                                        "window.klangor-tip { background-color: rgb(235,235,235);"
                                        " border: 1px solid rgb(160,160,160); border-radius: 3px; }"
                                        "window.klangor-tip label { font-size: 11px; color: black; }",
                                        -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(p),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return p;
    }();
    (void)css;
    gtk_style_context_add_class(gtk_widget_get_style_context(window), "klangor-tip");
}

void SyncWindow(Window* window, Mirror& m)
{
    View* content = window->ContentView();
    if (!m.window) {
        // Borderless panels (tips) are pop-up windows the window manager leaves alone.
        bool popup = window->Style() == kStyleBorderless && window->IsPanel();
        m.window = gtk_window_new(popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
        if (popup)
            StyleTipWindow(m.window);
        m.fixed = gtk_fixed_new();
        m.box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        m.toolbar = MakeToolbarWidget(window);
        gtk_box_pack_start(GTK_BOX(m.box), m.toolbar, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(m.box), m.fixed, TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(m.window), m.box);
        gtk_window_set_resizable(GTK_WINDOW(m.window), (window->Style() & kStyleResizable) != 0);
        g_signal_connect(m.window, "delete-event", G_CALLBACK(OnDeleteEvent), window);
        g_signal_connect(m.window, "key-press-event", G_CALLBACK(OnKeyPress), window);
        AttachDropSite(m.window, window);
    }
    // Child windows (tool windows, document frames) stay above their parent.
    if (Window* parent = window->Parent()) {
        auto it = S().windows.find(parent);
        GtkWidget* p = it != S().windows.end() ? it->second.window : nullptr;
        if (p && gtk_window_get_transient_for(GTK_WINDOW(m.window)) != GTK_WINDOW(p))
            gtk_window_set_transient_for(GTK_WINDOW(m.window), GTK_WINDOW(p));
    } else if (gtk_window_get_transient_for(GTK_WINDOW(m.window))) {
        gtk_window_set_transient_for(GTK_WINDOW(m.window), nullptr);
    }
    gtk_window_set_title(GTK_WINDOW(m.window), window->Title().c_str());
    gtk_window_set_deletable(GTK_WINDOW(m.window), (window->Style() & kStyleClosable) != 0);
    if (window->HasBackgroundColour()) {
        const double* c = window->BackgroundColour();
        ApplyCss(m.window, "window { background-color: " + Rgb(c[0], c[1], c[2]) + "; }");
    }
    UpdateToolbarWidget(window, m.toolbar);
    if (content) {
        Rect f = content->Frame();
        gtk_widget_set_size_request(m.fixed, int(f.width + 0.5), int(f.height + 0.5));
        std::vector<View*> controls;
        CollectControls(content, &controls);
        for (auto it = m.controls.begin(); it != m.controls.end();) {
            if (std::find(controls.begin(), controls.end(), it->first) == controls.end()) {
                gtk_widget_destroy(it->second);
                it = m.controls.erase(it);
            } else
                ++it;
        }
        for (View* v : controls) {
            GtkWidget*& w = m.controls[v];
            if (!w) {
                w = MakeWidget(v);
                gtk_fixed_put(GTK_FIXED(m.fixed), w, 0, 0);
            }
            UpdateWidget(v, w, m.fixed, content);
        }
    }
    Rect frame = window->Frame();
    const Screen* screen = Screen::All().empty() ? nullptr : &Screen::All()[0];
    double top = screen ? screen->Frame().height : 0;
    gtk_window_move(GTK_WINDOW(m.window), int(frame.x), int(top - frame.y - frame.height));
    if (window->Style() == kStyleBorderless)
        gtk_window_resize(GTK_WINDOW(m.window), std::max(1, int(frame.width + 0.5)),
                          std::max(1, int(frame.height + 0.5)));
    SyncMenuBar(window, m.window);
    gtk_widget_show_all(m.window);
    for (auto& [v, w] : m.controls)
        gtk_widget_set_visible(w, MirrorShowsView(v));
    // The model's first responder has the GTK focus.
    View* fr = window->FirstResponder();
    auto it = fr ? m.controls.find(fr) : m.controls.end();
    if (it != m.controls.end()) {
        GtkWidget* focus = FocusWidget(fr, it->second);
        if (!gtk_widget_has_focus(focus))
            gtk_widget_grab_focus(focus);
    } else if (gtk_window_get_focus(GTK_WINDOW(m.window))) {
        // No control edits: a later activation of the window must not hand
        // the focus back to the entry that had it.
        gtk_window_set_focus(GTK_WINDOW(m.window), nullptr);
    }
}

void SyncAll()
{
    State& s = S();
    const auto& all = Application::Shared().Windows();
    for (auto it = s.windows.begin(); it != s.windows.end();) {
        bool listed = std::find(all.begin(), all.end(), it->first) != all.end();
        if (!listed || !it->first->IsVisible()) {
            ForgetMenuBar(it->second.window);
            gtk_widget_destroy(it->second.window);
            it = s.windows.erase(it);
        } else
            ++it;
    }
    for (Window* w : all) {
        // Alerts show through their own dialog.
        if (!w->IsVisible() || (w->Level() == kLevelModalPanel && w->IsPanel()))
            continue;
        SyncWindow(w, s.windows[w]);
    }
}

struct AlertRun
{
    Ref<Alert> alert;
    GtkWidget* check = nullptr;
};

void OnAlertResponse(GtkDialog* dialog, gint response, gpointer data)
{
    auto* run = static_cast<AlertRun*>(data);
    if (run->check)
        run->alert->suppressionState = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(run->check));
    int result = response >= 0 && response < int(run->alert->buttons.size()) ? kAlertFirstButton + response
                                                                             : kAlertDismissed;
    if (S().alertDialog == GTK_WIDGET(dialog))
        S().alertDialog = nullptr;
    Ref<Alert> alert = run->alert;
    gtk_widget_destroy(GTK_WIDGET(dialog));
    alert->Respond(result);
}

void FreeAlertRun(gpointer data, GClosure*)
{
    delete static_cast<AlertRun*>(data);
}

void PresentAlert(Alert& alert)
{
    GtkMessageType type = alert.style == kAlertCritical        ? GTK_MESSAGE_ERROR
                          : alert.style == kAlertInformational ? GTK_MESSAGE_INFO
                                                               : GTK_MESSAGE_WARNING;
    GtkWindow* parent = nullptr;
    if (Window* p = alert.GetWindow()->Parent()) {
        auto it = S().windows.find(p);
        if (it != S().windows.end())
            parent = GTK_WINDOW(it->second.window);
    }
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                                               alert.messageText.c_str());
    if (!alert.informativeText.empty())
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                                 alert.informativeText.c_str());
    // GTK lays buttons out left to right; the first (default) goes rightmost.
    for (int i = int(alert.buttons.size()) - 1; i >= 0; --i)
        gtk_dialog_add_button(GTK_DIALOG(dialog), alert.buttons[size_t(i)].c_str(), i);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
    auto* run = new AlertRun{&alert};
    if (alert.showsSuppressionButton) {
        run->check = gtk_check_button_new_with_label(alert.suppressionTitle.c_str());
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(run->check), alert.suppressionState);
        gtk_container_add(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))),
                          run->check);
    }
    g_signal_connect_data(dialog, "response", G_CALLBACK(OnAlertResponse), run, FreeAlertRun,
                          GConnectFlags(0));
    gtk_window_set_position(GTK_WINDOW(dialog), parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    S().alertDialog = dialog;
    gtk_widget_show_all(dialog);
}

} // namespace

void UseDisplayScreens()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return;
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    if (!primary && gdk_display_get_n_monitors(display) > 0)
        primary = gdk_display_get_monitor(display, 0);
    if (!primary)
        return;
    GdkRectangle top;
    gdk_monitor_get_geometry(primary, &top);
    std::vector<Screen> screens;
    auto add = [&](GdkMonitor* monitor) {
        GdkRectangle g, w;
        gdk_monitor_get_geometry(monitor, &g);
        gdk_monitor_get_workarea(monitor, &w);
        double base = top.y + top.height;
        Rect frame{double(g.x - top.x), base - (g.y + g.height), double(g.width), double(g.height)};
        Rect visible{double(w.x - top.x), base - (w.y + w.height), double(w.width), double(w.height)};
        screens.emplace_back(frame, visible, double(gdk_monitor_get_scale_factor(monitor)),
                             int(screens.size()));
    };
    add(primary);
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
        if (GdkMonitor* m = gdk_display_get_monitor(display, i); m != primary)
            add(m);
    Screen::SetScreens(std::move(screens));
}

namespace {

void Pump()
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

} // namespace

bool Start()
{
    State& s = S();
    if (s.running)
        return true;
    if (!gtk_init_check(nullptr, nullptr))
        return false;
    s.running = true;
    SetAlertPresenter(PresentAlert);
    StartMenus();
    StartClipboard();
    StartScreenCapture();
    StartCursors();
    s.timer = platform::RunLoop::AddRepeatingTimer(20, [] {
        SyncAll();
        return true;
    });
    return true;
}

void Stop()
{
    State& s = S();
    if (!s.running)
        return;
    platform::RunLoop::Cancel(s.timer);
    SetAlertPresenter(nullptr);
    StopMenus();
    StopClipboard();
    StopScreenCapture();
    StopCursors();
    for (auto& [w, m] : s.windows)
        gtk_widget_destroy(m.window);
    s.windows.clear();
    s.running = false;
    Pump();
}

bool IsRunning()
{
    return S().running;
}

void Sync()
{
    if (!S().running)
        return;
    SyncAll();
    // Let the X server map and GTK draw what changed.
    for (int i = 0; i < 5; ++i) {
        Pump();
        gdk_display_sync(gdk_display_get_default());
        g_usleep(20000);
    }
    Pump();
}

bool SaveScreenshot(const char* path)
{
    if (!S().running)
        return false;
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
    if (!shot)
        return false;
    gboolean ok = gdk_pixbuf_save(shot, path, "png", nullptr, nullptr);
    g_object_unref(shot);
    return ok;
}

bool ClickButton(Button* button)
{
    for (auto& [w, m] : S().windows) {
        auto it = m.controls.find(button);
        if (it != m.controls.end()) {
            gtk_button_clicked(GTK_BUTTON(it->second));
            return true;
        }
    }
    return false;
}

bool CloseWindow(Window* window)
{
    auto it = S().windows.find(window);
    if (it == S().windows.end())
        return false;
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(it->second.window)));
    gtk_main_do_event(event);
    gdk_event_free(event);
    return true;
}

bool PressEscape(Window* window)
{
    auto it = S().windows.find(window);
    if (it == S().windows.end())
        return false;
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(it->second.window)));
    event->key.keyval = GDK_KEY_Escape;
    event->key.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
    return true;
}

GtkWidget* MirrorWidget(Window* window)
{
    auto it = S().windows.find(window);
    return it == S().windows.end() ? nullptr : it->second.window;
}

bool RespondToAlert(int buttonIndex)
{
    if (!S().alertDialog)
        return false;
    gtk_dialog_response(GTK_DIALOG(S().alertDialog), buttonIndex);
    return true;
}

namespace {

GtkWidget* WidgetOf(View* view)
{
    for (auto& [w, m] : S().windows) {
        auto it = m.controls.find(view);
        if (it != m.controls.end())
            return it->second;
    }
    return nullptr;
}

bool SendKey(GtkWidget* target, guint keyval, guint state)
{
    GdkWindow* gdkWindow = gtk_widget_get_window(target);
    if (!gdkWindow)
        return false;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    guint16 hardware = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval,
                                          &keys, &count) &&
        count > 0) {
        hardware = guint16(keys[0].keycode);
        if (keys[0].level == 1)
            state |= GDK_SHIFT_MASK;
    }
    g_free(keys);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* ev = gdk_event_new(type);
        ev->key.window = GDK_WINDOW(g_object_ref(gdkWindow));
        ev->key.send_event = TRUE;
        ev->key.time = GDK_CURRENT_TIME;
        ev->key.state = state;
        ev->key.keyval = keyval;
        ev->key.hardware_keycode = hardware;
        gdk_event_set_device(ev,
                             gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_widget_event(target, ev);
        gdk_event_free(ev);
    }
    return true;
}

} // namespace

bool TypeText(View* field, const char* utf8)
{
    GtkWidget* w = WidgetOf(field);
    if (!w || !utf8)
        return false;
    GtkWidget* target = FocusWidget(field, w);
    gtk_widget_grab_focus(target);
    for (const char* p = utf8; *p; p = g_utf8_next_char(p))
        if (!SendKey(target, gdk_unicode_to_keyval(g_utf8_get_char(p)), 0))
            return false;
    return true;
}

bool PressKey(View* field, unsigned keysym, bool ctrl, bool shift)
{
    GtkWidget* w = WidgetOf(field);
    if (!w)
        return false;
    GtkWidget* target = FocusWidget(field, w);
    return SendKey(target, keysym, (ctrl ? GDK_CONTROL_MASK : 0) | (shift ? GDK_SHIFT_MASK : 0));
}

bool PressKeyInWindow(Window* window, unsigned keysym, bool ctrl, bool shift)
{
    GtkWidget* w = MirrorWidget(window);
    return w && SendKey(w, keysym, (ctrl ? GDK_CONTROL_MASK : 0) | (shift ? GDK_SHIFT_MASK : 0));
}

bool PickRow(View* list, int row)
{
    GtkWidget* w = WidgetOf(list);
    if (!w || !GTK_IS_COMBO_BOX(w))
        return false;
    gtk_combo_box_set_active(GTK_COMBO_BOX(w), row);
    return true;
}

bool ClickStepper(View* stepper, bool up)
{
    GtkWidget* w = WidgetOf(stepper);
    GdkWindow* gdkWindow = w ? gtk_widget_get_window(w) : nullptr;
    if (!gdkWindow)
        return false;
    GdkEvent* ev = gdk_event_new(GDK_BUTTON_PRESS);
    ev->button.window = GDK_WINDOW(g_object_ref(gdkWindow));
    ev->button.send_event = TRUE;
    ev->button.button = 1;
    ev->button.x = gtk_widget_get_allocated_width(w) / 2.0;
    ev->button.y = up ? 1 : gtk_widget_get_allocated_height(w) - 1;
    gdk_event_set_device(ev, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(w, ev);
    gdk_event_free(ev);
    return true;
}

bool SwitchTab(View* tabView, int index)
{
    GtkWidget* w = WidgetOf(tabView);
    if (!w || !GTK_IS_NOTEBOOK(w))
        return false;
    gtk_notebook_set_current_page(GTK_NOTEBOOK(w), index);
    return true;
}

} // namespace plat::gtk
