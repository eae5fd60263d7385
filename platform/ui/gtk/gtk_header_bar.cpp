#include "platform/ui/gtk/gtk_header_bar.h"

#include "platform/ui/application.h"
#include "platform/ui/event_keys.h"
#include "platform/ui/gtk/gtk_controls.h"
#include "platform/ui/gtk/gtk_keys.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <unordered_map>

namespace platform::gtk {

namespace {

struct AreaState
{
    Window* window = nullptr;
};

std::unordered_map<Window*, GtkWidget*>& Areas()
{
    static std::unordered_map<Window*, GtkWidget*> areas;
    return areas;
}

// The accessory of a live window, null once either has gone.
View* AccessoryOf(AreaState* state)
{
    const auto& all = Application::Shared().Windows();
    if (std::find(all.begin(), all.end(), state->window) == all.end())
        return nullptr;
    return state->window->TitlebarAccessory();
}

Event MakeEvent(AreaState* state, EventType type, double x, double y, guint modifiers, guint32 time)
{
    Event e;
    e.type = type;
    e.window = state->window;
    // Window base space with the frame's top as the title bar's top.
    e.location = {x, state->window->Frame().height - y};
    e.clickCount = 1;
    e.modifierFlags = ModelFlags(modifiers);
    e.timestamp = time / 1000.0;
    return e;
}

gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer data)
{
    View* view = AccessoryOf(static_cast<AreaState*>(data));
    if (!view)
        return FALSE;
    Ref<View> keep(view);
    // The header bar gives the area the room between the window's buttons:
    // the view draws at that width.
    const int width = gtk_widget_get_allocated_width(widget);
    const Rect f = view->Frame();
    if (width > 0 && int(f.width + 0.5) != width)
        view->SetFrame({f.x, f.y, double(width), f.height});
    return PaintViewOnWidgetPixels(view, widget, cr);
}

gboolean OnButton(GtkWidget* widget, GdkEventButton* event, gpointer data)
{
    auto* state = static_cast<AreaState*>(data);
    View* view = AccessoryOf(state);
    // While a press lasts the area holds the pointer within GTK, so the
    // window's title-bar drag (which would move the window) never sees it.
    if (event->type == GDK_BUTTON_PRESS && event->button == 1 && !gtk_widget_has_grab(widget))
        gtk_grab_add(widget);
    else if (event->type == GDK_BUTTON_RELEASE && gtk_widget_has_grab(widget))
        gtk_grab_remove(widget);
    if (!view || event->button != 1 || (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE))
        return TRUE;
    Ref<View> keep(view);
    Ref<Window> keepWindow(state->window);
    if (event->type == GDK_BUTTON_PRESS)
        view->MouseDown(
            MakeEvent(state, EventType::LeftMouseDown, event->x, event->y, event->state, event->time));
    else
        view->MouseUp(
            MakeEvent(state, EventType::LeftMouseUp, event->x, event->y, event->state, event->time));
    return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data)
{
    auto* state = static_cast<AreaState*>(data);
    View* view = AccessoryOf(state);
    if (!view)
        return TRUE;
    Ref<View> keep(view);
    const bool dragging = event->state & GDK_BUTTON1_MASK;
    Event e = MakeEvent(state, dragging ? EventType::LeftMouseDragged : EventType::MouseMoved, event->x,
                        event->y, event->state, event->time);
    if (dragging)
        view->MouseDragged(e);
    else
        view->MouseMoved(e);
    return TRUE;
}

gboolean OnLeave(GtkWidget*, GdkEventCrossing* event, gpointer data)
{
    auto* state = static_cast<AreaState*>(data);
    View* view = AccessoryOf(state);
    if (!view || event->mode != GDK_CROSSING_NORMAL)
        return FALSE;
    Ref<View> keep(view);
    view->MouseExited(
        MakeEvent(state, EventType::MouseExited, event->x, event->y, event->state, event->time));
    return FALSE;
}

void OnDestroy(GtkWidget* widget, gpointer data)
{
    auto* state = static_cast<AreaState*>(data);
    auto it = Areas().find(state->window);
    if (it != Areas().end() && it->second == widget)
        Areas().erase(it);
}

} // namespace

GtkWidget* InstallHeaderBar(Window* window, GtkWidget* gtkWindow)
{
    if (!window->TitlebarAccessory() || gtk_widget_get_realized(gtkWindow))
        return nullptr;
    GtkWidget* header = gtk_header_bar_new();
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), TRUE);
    gtk_header_bar_set_title(GTK_HEADER_BAR(header), window->Title().c_str());
    GtkWidget* area = gtk_drawing_area_new();
    auto* state = new AreaState{window};
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_LEAVE_NOTIFY_MASK);
    gtk_widget_set_valign(area, GTK_ALIGN_CENTER);
    g_signal_connect(area, "draw", G_CALLBACK(OnDraw), state);
    g_signal_connect(area, "button-press-event", G_CALLBACK(OnButton), state);
    g_signal_connect(area, "button-release-event", G_CALLBACK(OnButton), state);
    g_signal_connect(area, "motion-notify-event", G_CALLBACK(OnMotion), state);
    g_signal_connect(area, "leave-notify-event", G_CALLBACK(OnLeave), state);
    g_signal_connect(area, "destroy", G_CALLBACK(OnDestroy), state);
    g_object_set_data_full(G_OBJECT(area), "klangor-accessory", state,
                           [](gpointer p) { delete static_cast<AreaState*>(p); });
    // Presses on it are the accessory's.
    g_object_set_data(G_OBJECT(area), kRoutesPointerKey, GINT_TO_POINTER(1));
    // The title's place, stretched over the free width: the view draws the
    // title itself, after the decoration layout's buttons.
    gtk_widget_set_hexpand(area, TRUE);
    gtk_header_bar_set_custom_title(GTK_HEADER_BAR(header), area);
    gtk_widget_show_all(header);
    gtk_window_set_titlebar(GTK_WINDOW(gtkWindow), header);
    Areas()[window] = area;
    // The header bar sits inside the window, above the content the model
    // lays out: the model's title bar grows by its height.
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(header, &minimum, &natural);
    window->SetClientTitleBarHeight(natural);
    UpdateHeaderBar(window, area);
    return area;
}

void UpdateHeaderBar(Window* window, GtkWidget* area)
{
    View* view = area ? window->TitlebarAccessory() : nullptr;
    if (!view)
        return;
    GtkWidget* header = gtk_widget_get_parent(area);
    if (header && GTK_IS_HEADER_BAR(header)) {
        const char* shown = gtk_header_bar_get_title(GTK_HEADER_BAR(header));
        if (!shown || window->Title() != shown)
            gtk_header_bar_set_title(GTK_HEADER_BAR(header), window->Title().c_str());
    }
    // Only the height is asked for: the width is what the header bar gives.
    const Rect f = view->Frame();
    int w = 1, h = std::max(1, int(f.height + 0.5));
    int oldW = 0, oldH = 0;
    gtk_widget_get_size_request(area, &oldW, &oldH);
    if (oldW != w || oldH != h)
        gtk_widget_set_size_request(area, w, h);
    if (bool(gtk_widget_get_visible(area)) == view->IsHidden())
        gtk_widget_set_visible(area, !view->IsHidden());
    if (view->NeedsDisplay())
        gtk_widget_queue_draw(area);
}

GtkWidget* TitlebarAccessoryWidget(Window* window)
{
    auto it = Areas().find(window);
    return it == Areas().end() ? nullptr : it->second;
}

} // namespace platform::gtk
