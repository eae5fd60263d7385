#include "platform/ui/gtk/gtk_backend.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace plat::gtk {

namespace {

struct Mirror
{
    GtkWidget* window = nullptr;
    GtkWidget* fixed = nullptr;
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

// The model button behind a GTK button; the reference keeps it alive while
// the widget exists.
void OnButtonClicked(GtkButton*, gpointer data)
{
    Ref<View> keep(static_cast<Button*>(data));
    static_cast<Button*>(data)->PerformClick();
}

void ReleaseView(gpointer data, GClosure*)
{
    static_cast<View*>(data)->Release();
}

GtkWidget* MakeWidget(View* view)
{
    if (auto* label = dynamic_cast<TextLabel*>(view)) {
        GtkWidget* w = gtk_label_new(label->text.c_str());
        return w;
    }
    if (auto* button = dynamic_cast<Button*>(view)) {
        GtkWidget* w = gtk_button_new_with_label(button->title.c_str());
        // The model sizes buttons to the dialog's text line; GTK's theme
        // would make them taller than the row they sit in.
        ApplyCss(w, "button { min-height: 0; padding-top: 1px; padding-bottom: 1px; }");
        button->Retain();
        g_signal_connect_data(w, "clicked", G_CALLBACK(OnButtonClicked), button, ReleaseView,
                              GConnectFlags(0));
        return w;
    }
    if (dynamic_cast<ProgressIndicator*>(view))
        return gtk_progress_bar_new();
    if (dynamic_cast<Separator*>(view))
        return gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
    return nullptr;
}

void UpdateWidget(View* view, GtkWidget* w, GtkWidget* fixed)
{
    Rect f = view->Frame();
    int width = std::max(1, int(f.width + 0.5)), height = std::max(1, int(f.height + 0.5));
    gtk_widget_set_size_request(w, width, height);
    gtk_fixed_move(GTK_FIXED(fixed), w, int(f.x + 0.5), int(f.y + 0.5));
    gtk_widget_set_visible(w, !view->IsHiddenOrHasHiddenAncestor());
    if (auto* label = dynamic_cast<TextLabel*>(view)) {
        if (label->text != gtk_label_get_text(GTK_LABEL(w)))
            gtk_label_set_text(GTK_LABEL(w), label->text.c_str());
        gtk_label_set_ellipsize(GTK_LABEL(w), label->truncation == 1   ? PANGO_ELLIPSIZE_MIDDLE
                                              : label->truncation == 2 ? PANGO_ELLIPSIZE_END
                                                                       : PANGO_ELLIPSIZE_NONE);
        gtk_label_set_xalign(GTK_LABEL(w), label->alignment == 1   ? 0.5f
                                           : label->alignment == 2 ? 1.0f
                                                                   : 0.0f);
        if (label->hasTextColor)
            ApplyCss(w, "label { color: " + Rgb(label->textRed, label->textGreen, label->textBlue) + "; }");
        else if (label->darkTheme)
            ApplyCss(w, "label { color: rgb(232,232,232); }");
        else
            ApplyCss(w, "");
    } else if (auto* button = dynamic_cast<Button*>(view)) {
        // A push button without a title is a dialog's Help button.
        std::string label = button->title.empty() ? "?" : button->title;
        if (label != gtk_button_get_label(GTK_BUTTON(w)))
            gtk_button_set_label(GTK_BUTTON(w), label.c_str());
        gtk_widget_set_sensitive(w, button->enabled);
        if (button->keyEquivalent == "\r") {
            gtk_widget_set_can_default(w, TRUE);
            if (GtkWidget* top = gtk_widget_get_toplevel(w); GTK_IS_WINDOW(top))
                gtk_window_set_default(GTK_WINDOW(top), w);
        }
    } else if (auto* bar = dynamic_cast<ProgressIndicator*>(view)) {
        if (bar->indeterminate)
            gtk_progress_bar_pulse(GTK_PROGRESS_BAR(w));
        else {
            double range = bar->maxValue - bar->minValue;
            double fraction = range > 0 ? (bar->value - bar->minValue) / range : 0;
            gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(w), std::clamp(fraction, 0.0, 1.0));
        }
    }
}

void CollectControls(View* view, std::vector<View*>* out)
{
    for (auto& sub : view->Subviews()) {
        if (dynamic_cast<TextLabel*>(sub.get()) || dynamic_cast<Button*>(sub.get()) ||
            dynamic_cast<ProgressIndicator*>(sub.get()) || dynamic_cast<Separator*>(sub.get()))
            out->push_back(sub.get());
        else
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
gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data)
{
    if (event->keyval != GDK_KEY_Escape)
        return FALSE;
    auto* window = static_cast<Window*>(data);
    const auto& all = Application::Shared().Windows();
    if (std::find(all.begin(), all.end(), window) == all.end())
        return FALSE;
    Ref<Window> keep(window);
    Event e = headless::KeyEvent(EventType::KeyDown, kKeyEscape, 0);
    e.window = window;
    Application::Shared().SendEvent(e);
    return TRUE;
}

void SyncWindow(Window* window, Mirror& m)
{
    View* content = window->ContentView();
    if (!m.window) {
        m.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        m.fixed = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(m.window), m.fixed);
        gtk_window_set_resizable(GTK_WINDOW(m.window), (window->Style() & kStyleResizable) != 0);
        g_signal_connect(m.window, "delete-event", G_CALLBACK(OnDeleteEvent), window);
        g_signal_connect(m.window, "key-press-event", G_CALLBACK(OnKeyPress), window);
    }
    gtk_window_set_title(GTK_WINDOW(m.window), window->Title().c_str());
    gtk_window_set_deletable(GTK_WINDOW(m.window), (window->Style() & kStyleClosable) != 0);
    if (window->HasBackgroundColour()) {
        const double* c = window->BackgroundColour();
        ApplyCss(m.window, "window { background-color: " + Rgb(c[0], c[1], c[2]) + "; }");
    }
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
            UpdateWidget(v, w, m.fixed);
        }
    }
    Rect frame = window->Frame();
    const Screen* screen = Screen::All().empty() ? nullptr : &Screen::All()[0];
    double top = screen ? screen->Frame().height : 0;
    gtk_window_move(GTK_WINDOW(m.window), int(frame.x), int(top - frame.y - frame.height));
    gtk_widget_show_all(m.window);
    for (auto& [v, w] : m.controls)
        gtk_widget_set_visible(w, !v->IsHiddenOrHasHiddenAncestor());
}

void SyncAll()
{
    State& s = S();
    const auto& all = Application::Shared().Windows();
    for (auto it = s.windows.begin(); it != s.windows.end();) {
        bool listed = std::find(all.begin(), all.end(), it->first) != all.end();
        if (!listed || !it->first->IsVisible()) {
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

bool RespondToAlert(int buttonIndex)
{
    if (!S().alertDialog)
        return false;
    gtk_dialog_response(GTK_DIALOG(S().alertDialog), buttonIndex);
    return true;
}

} // namespace plat::gtk
