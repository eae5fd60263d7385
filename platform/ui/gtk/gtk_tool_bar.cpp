/*
 * Shows a window's toolbar as a single GtkDrawingArea, with the items painted and hit-tested here
 * instead of being widgets. Drawing, presses and test clicks each ask the model for a layout at
 * the widget's current width, so they work from the same frames. A press picks an item, which then
 * gets the drags and the release through the state shared by the handlers. That state holds a
 * plain window pointer, so the handlers go through BarOf before using the window.
 * MakeToolbarWidget also enters the widget in a table by window, which ClickToolbarItem uses to
 * find it.
 */
#include "platform/ui/gtk/gtk_tool_bar.h"

#include "platform/graphics/canvas.h"
#include "platform/ui/application.h"
#include "platform/ui/tool_bar.h"
#include "platform/ui/window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace platform::gtk {

namespace {

// The press in progress on one bar: the item keeps the events until release.
struct BarState
{
    // Not owned and possibly stale: it is only compared with other pointers until BarOf has found
    // it among the open windows.
    Window* window = nullptr;
    Ref<ToolbarItem> pressed;
    // The frame as it was at the press, so drags and the release keep one origin even if the
    // layout changes meanwhile.
    Rect pressedFrame;
};

// Finds the toolbar widget of a window. The table owns neither side; OnDestroy removes the entry
// when the widget goes.
std::unordered_map<Window*, GtkWidget*>& Widgets()
{
    static std::unordered_map<Window*, GtkWidget*> widgets;
    return widgets;
}

// The model window behind a widget, null once it has gone.
Toolbar* BarOf(BarState* state)
{
    // Looks the pointer up without following it, as the window may already be deleted. A window
    // with no toolbar, or a hidden one, also gives null.
    const auto& all = Application::Shared().Windows();
    if (std::find(all.begin(), all.end(), state->window) == all.end())
        return nullptr;
    Toolbar* bar = state->window->GetToolbar();
    return bar && bar->IsVisible() ? bar : nullptr;
}

void PaintItem(cairo_t* cr, const ToolbarItem& item, const Rect& frame)
{
    // Rounds up so that a fractional item is not cut off: 23.4 wide gets 24 pixels. The minimum of
    // 1 keeps an empty frame from asking for an empty bitmap.
    int w = std::max(1, int(std::ceil(frame.width))), h = std::max(1, int(std::ceil(frame.height)));
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
    // The pixels start as zero, which is fully transparent, so the bar's background shows wherever
    // the item draws nothing.
    std::vector<uint8_t> px(size_t(stride) * size_t(h));
    auto canvas = platform::Canvas::ForPixels(px.data(), w, h, size_t(stride),
                                              platform::PixelLayout::PremultipliedBGRA());
    if (!canvas)
        return;
    // Items draw in flipped space.
    canvas->Translate(0, h);
    // Together with the shift this maps y to h - y: in a bitmap 30 high, the item's y = 0 lands on
    // the bottom edge and y = 30 on the top.
    canvas->Scale(1, -1);
    item.Draw(*canvas, {frame.width, frame.height});
    // Pending drawing has to be in the pixels before cairo reads them.
    canvas->Flush();
    // The surface uses px in place and makes no copy, so px has to outlive the painting.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(px.data(), CAIRO_FORMAT_ARGB32, w, h, stride);
    cairo_set_source_surface(cr, surface, frame.x, frame.y);
    cairo_paint(cr);
    cairo_surface_destroy(surface);
}

gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer data)
{
    auto* state = static_cast<BarState*>(data);
    Toolbar* bar = BarOf(state);
    int width = gtk_widget_get_allocated_width(widget), height = gtk_widget_get_allocated_height(widget);
    // Background and bottom line are drawn before the bar is checked, so the area is filled even
    // when its window or toolbar has gone.
    cairo_set_source_rgb(cr, 236 / 255.0, 236 / 255.0, 236 / 255.0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 200 / 255.0, 200 / 255.0, 200 / 255.0);
    cairo_rectangle(cr, 0, height - 1, width, 1);
    cairo_fill(cr);
    if (!bar)
        return TRUE;
    bool overflow = false;
    for (const Toolbar::Placed& placed : bar->Layout(width)) {
        if (placed.overflow) {
            overflow = true;
            continue;
        }
        // Flexible spaces and separators have a place in the layout but nothing is painted for
        // them.
        if (!placed.item->IsFlexibleSpace() && !placed.item->IsSeparator())
            PaintItem(cr, *placed.item, placed.frame);
    }
    if (overflow) {
        // The chevron: two small arrow heads at the right end.
        double x = width - Toolbar::kMargin - Toolbar::kOverflowWidth / 2 - 4, y = height / 2.0;
        cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
        cairo_set_line_width(cr, 1.5);
        // Each head is 4 wide and 8 high, and the second starts 5 further right, so the pair runs
        // from x to x + 9.
        for (double dx : {0.0, 5.0}) {
            cairo_move_to(cr, x + dx, y - 4);
            cairo_line_to(cr, x + dx + 4, y);
            cairo_line_to(cr, x + dx, y + 4);
        }
        cairo_stroke(cr);
    }
    return TRUE;
}

void OnOverflowActivate(GtkMenuItem*, gpointer data)
{
    // Choosing may run any command, so the item is held until that returns, apart from the
    // reference of the menu entry.
    Ref<MenuItem> item(static_cast<MenuItem*>(data));
    item->Choose();
}

// Builds a new GTK menu from the model's overflow menu at each press; without such a menu nothing
// opens.
void PopOverflow(GtkWidget* widget, Toolbar* bar, GdkEvent* event)
{
    Ref<Menu> menu = bar->OverflowMenu();
    if (!menu)
        return;
    GtkWidget* popup = gtk_menu_new();
    for (int i = 0; i < menu->ItemCount(); ++i) {
        MenuItem* item = menu->ItemAt(i);
        GtkWidget* entry = gtk_menu_item_new_with_label(item->Title().c_str());
        gtk_widget_set_sensitive(entry, item->IsEnabled());
        // The popup stays open after this function has returned and dropped the model menu, so
        // each entry holds its own item until its handler is destroyed.
        item->Retain();
        g_signal_connect_data(
            entry, "activate", G_CALLBACK(OnOverflowActivate), item,
            [](gpointer p, GClosure*) { static_cast<MenuItem*>(p)->Release(); }, GConnectFlags(0));
        gtk_menu_shell_append(GTK_MENU_SHELL(popup), entry);
    }
    gtk_widget_show_all(popup);
    gtk_menu_attach_to_widget(GTK_MENU(popup), widget, nullptr);
    // GTK deactivates the menu before it activates the chosen entry. Destroying the menu right
    // here would lose that choice, so it waits for an idle callback, which runs once.
    g_signal_connect(popup, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                         g_idle_add(
                             +[](gpointer p) -> gboolean {
                                 gtk_widget_destroy(GTK_WIDGET(p));
                                 return G_SOURCE_REMOVE;
                             },
                             shell);
                     }),
                     nullptr);
    gtk_menu_popup_at_pointer(GTK_MENU(popup), event);
}

gboolean OnPress(GtkWidget* widget, GdkEventButton* event, gpointer data)
{
    auto* state = static_cast<BarState*>(data);
    Toolbar* bar = BarOf(state);
    // Double and triple press events are dropped, because GTK sends an ordinary press for each of
    // those clicks as well.
    if (!bar || event->button != 1 || event->type != GDK_BUTTON_PRESS)
        return TRUE;
    double width = gtk_widget_get_allocated_width(widget);
    for (const Toolbar::Placed& placed : bar->Layout(width)) {
        // The search ends at the first overflowed item. The press opens the menu only in the strip
        // at the right end: with a width of 300, and if margin and chevron took 28 together, from
        // x = 272 on.
        if (placed.overflow) {
            if (event->x >= width - Toolbar::kMargin - Toolbar::kOverflowWidth)
                PopOverflow(widget, bar, reinterpret_cast<GdkEvent*>(event));
            return TRUE;
        }
        const Rect& f = placed.frame;
        if (placed.item->IsFlexibleSpace() || placed.item->IsSeparator() ||
            !f.Contains(Point{event->x, event->y}))
            continue;
        // Set before MouseDown, so the item is already the pressed one while its own code runs.
        state->pressed = placed.item;
        state->pressedFrame = f;
        Ref<ToolbarItem> keep = placed.item;
        // Items get points measured from the top left of their frame: a press at x = 47 on an item
        // starting at 40 arrives as 7.
        keep->MouseDown({event->x - f.x, event->y - f.y});
        gtk_widget_queue_draw(widget);
        return TRUE;
    }
    return TRUE;
}

gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer data)
{
    auto* state = static_cast<BarState*>(data);
    if (!state->pressed || !BarOf(state))
        return TRUE;
    Ref<ToolbarItem> item = state->pressed;
    // Sent outside the frame as well, where values go negative or past its size, so the item can
    // tell that the pointer has left it.
    item->MouseDragged({event->x - state->pressedFrame.x, event->y - state->pressedFrame.y});
    gtk_widget_queue_draw(widget);
    return TRUE;
}

gboolean OnRelease(GtkWidget* widget, GdkEventButton* event, gpointer data)
{
    auto* state = static_cast<BarState*>(data);
    // Taken out of the state before MouseUp runs, so events that arrive while the command is
    // running find no press in progress.
    Ref<ToolbarItem> item = std::move(state->pressed);
    state->pressed = nullptr;
    if (!item || event->button != 1 || !BarOf(state))
        return TRUE;
    gtk_widget_queue_draw(widget);
    // The release may run a command that closes the window: nothing after it.
    item->MouseUp({event->x - state->pressedFrame.x, event->y - state->pressedFrame.y});
    return TRUE;
}

gboolean OnQueryTooltip(GtkWidget*, gint x, gint y, gboolean, GtkTooltip* tooltip, gpointer data)
{
    Toolbar* bar = BarOf(static_cast<BarState*>(data));
    ToolbarItem* item = bar ? bar->ItemAtPoint({double(x), double(y)}) : nullptr;
    // FALSE tells GTK to show no tooltip, here for empty places, items without a text and a bar
    // that has gone.
    if (!item || item->ToolTip().empty())
        return FALSE;
    gtk_tooltip_set_text(tooltip, item->ToolTip().c_str());
    return TRUE;
}

void OnDestroy(GtkWidget* widget, gpointer data)
{
    auto* state = static_cast<BarState*>(data);
    auto it = Widgets().find(state->window);
    // Erases only its own entry: a newer widget made for the same window may have taken the place
    // in the table. The window pointer serves just as a key here, so it may be stale.
    if (it != Widgets().end() && it->second == widget)
        Widgets().erase(it);
}

void SendButton(GtkWidget* widget, GdkEventType type, double x, double y)
{
    GdkEvent* ev = gdk_event_new(type);
    // gdk_event_free drops a reference to the event's window, so one is added for it here. The
    // widget must be realized, which ClickToolbarItem checks first.
    ev->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    ev->button.send_event = TRUE;
    ev->button.button = 1;
    ev->button.time = GDK_CURRENT_TIME;
    ev->button.x = x;
    ev->button.y = y;
    gdk_event_set_device(ev, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    // Runs the handlers before it returns, so the effect of a press is complete when the release
    // is sent.
    gtk_widget_event(widget, ev);
    gdk_event_free(ev);
}

} // namespace

// Makes the drawing area, its state and its handlers. It stays hidden until UpdateToolbarWidget
// finds a visible toolbar.
GtkWidget* MakeToolbarWidget(Window* window)
{
    GtkWidget* area = gtk_drawing_area_new();
    auto* state = new BarState{window, nullptr, {}};
    // A drawing area gets no button events unless it asks for them. Motion is requested only while
    // the first button is down, which is all that a drag needs.
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON1_MOTION_MASK);
    gtk_widget_set_has_tooltip(area, TRUE);
    g_signal_connect(area, "draw", G_CALLBACK(OnDraw), state);
    g_signal_connect(area, "button-press-event", G_CALLBACK(OnPress), state);
    g_signal_connect(area, "motion-notify-event", G_CALLBACK(OnMotion), state);
    g_signal_connect(area, "button-release-event", G_CALLBACK(OnRelease), state);
    g_signal_connect(area, "query-tooltip", G_CALLBACK(OnQueryTooltip), state);
    g_signal_connect(area, "destroy", G_CALLBACK(OnDestroy), state);
    // The widget owns the state and deletes it when finalized, which comes after "destroy", so
    // OnDestroy can still read it.
    g_object_set_data_full(G_OBJECT(area), "klangor-bar", state,
                           [](gpointer p) { delete static_cast<BarState*>(p); });
    // The mirror decides when the bar shows.
    gtk_widget_set_no_show_all(area, TRUE);
    Widgets()[window] = area;
    return area;
}

// Matches visibility and size to the model and repaints; a hidden bar keeps its old size request
// until it shows again.
void UpdateToolbarWidget(Window* window, GtkWidget* widget)
{
    Toolbar* bar = window->GetToolbar();
    bool shown = bar && bar->IsVisible();
    gtk_widget_set_visible(widget, shown);
    if (!shown)
        return;
    // A resizable window may be made narrower than the bar: it lays its
    // items out in the width it gets.
    double width = (window->Style() & kStyleResizable) ? 1 : window->ContentRectForFrame(window->Frame()).width;
    // Rounds to the nearest pixel, at least 1: a content width of 640.5 requests 641.
    int w = std::max(1, int(width + 0.5)), h = std::max(1, int(bar->Height() + 0.5));
    int oldW = 0, oldH = 0;
    gtk_widget_get_size_request(widget, &oldW, &oldH);
    // Setting a size request makes GTK lay out again, so an unchanged one is left alone.
    if (oldW != w || oldH != h)
        gtk_widget_set_size_request(widget, w, h);
    // Repaints even at the same size, since items can change their look without changing the
    // bar's.
    gtk_widget_queue_draw(widget);
}

// Plays a click through the same signals as a real one. False if the window has no toolbar or no
// realized widget for it, or if the item is absent or overflowed; true says only that both events
// were sent.
bool ClickToolbarItem(Window* window, ToolbarItem* item, Point local)
{
    auto it = Widgets().find(window);
    if (it == Widgets().end() || !gtk_widget_get_window(it->second) || !window->GetToolbar())
        return false;
    GtkWidget* widget = it->second;
    for (const Toolbar::Placed& placed :
         window->GetToolbar()->Layout(gtk_widget_get_allocated_width(widget))) {
        if (placed.item != item || placed.overflow)
            continue;
        // Adds what OnPress takes off again: an item at x = 40 clicked at 5 is sent 45 and
        // receives 5.
        double x = placed.frame.x + local.x, y = placed.frame.y + local.y;
        SendButton(widget, GDK_BUTTON_PRESS, x, y);
        SendButton(widget, GDK_BUTTON_RELEASE, x, y);
        return true;
    }
    return false;
}

} // namespace platform::gtk
