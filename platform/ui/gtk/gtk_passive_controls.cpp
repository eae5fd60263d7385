/*
 * Builds and refreshes the GTK widgets for five kinds of model view: link texts, image views,
 * sliders, scrollers and group boxes. The dynamic type of the view picks the branch, both when a
 * widget is made and when it is updated. Making a widget connects its signals but leaves much of
 * its state, such as a slider's range and value, to the first update. After that, updates carry
 * model state to the widget, while signal handlers carry the person's actions back. gQuiet keeps
 * those two directions from feeding each other.
 */
#include "platform/ui/gtk/gtk_passive_controls.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls.h"
#include "platform/ui/gtk/gtk_controls.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace platform::gtk {

namespace {

// GLib runs this when a handler's closure is dropped, for example as the widget is destroyed. It
// gives back the one reference taken when that handler was connected.
void ReleaseView(gpointer data, GClosure*)
{
    static_cast<View*>(data)->Release();
}

// Each connection holds its own reference to the view, so a handler cannot outlive the view it
// points at. A link with two handlers is therefore retained twice and released twice.
template <class F> void Connect(GtkWidget* w, const char* signal, F callback, View* view)
{
    view->Retain();
    g_signal_connect_data(w, signal, G_CALLBACK(callback), view, ReleaseView, GConnectFlags(0));
}

gboolean OnLinkPointer(GtkWidget* widget, GdkEventButton* ev, gpointer data)
{
    // GTK reports a double click as an extra event on top of the plain presses. Swallowing the
    // extra one means the model gets each physical press once.
    if (ev->type != GDK_BUTTON_PRESS && ev->type != GDK_BUTTON_RELEASE)
        return TRUE;
    // The model may drop the view while it handles the press, so a reference is held until the
    // handler returns.
    Ref<View> keep(static_cast<View*>(data));
    SendPointerToModel(keep.get(), widget, ev);
    return TRUE;
}

// The image centred in the widget, scaled up or down to fit, proportions kept.
gboolean DrawImage(GtkWidget* widget, cairo_t* cr, gpointer data)
{
    auto* view = static_cast<ImageView*>(data);
    if (!view->image)
        return TRUE;
    int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
    platform::Size size = view->image->GetSize();
    if (w <= 0 || h <= 0 || size.width <= 0 || size.height <= 0)
        return TRUE;
    // The smaller ratio wins, so the whole image fits. A 50 by 50 image in a 200 by 100 widget
    // gives min(4, 2) = 2, is drawn at 100 by 100 and starts at x = (200 - 100) / 2 = 50.
    double k = std::min(w / size.width, h / size.height);
    double dw = size.width * k, dh = size.height * k;
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
    // The vector starts zeroed, which is fully transparent, so the parent shows through around the
    // image.
    std::vector<uint8_t> px(size_t(stride) * size_t(h));
    auto canvas = platform::Canvas::ForPixels(px.data(), w, h, size_t(stride),
                                              platform::PixelLayout::PremultipliedBGRA());
    if (!canvas)
        return TRUE;
    // The shift by h and the negated y put the origin at the bottom left with y growing upwards,
    // the way up in which the image is drawn.
    canvas->Translate(0, h);
    canvas->Scale(1, -1);
    canvas->DrawImage(*view->image, {(w - dw) / 2, (h - dh) / 2, dw, dh}, {}, 1.0,
                      platform::CompositeOp::SourceOver, true);
    canvas->Flush();
    // The surface reads px in place and copies nothing. The canvas must be flushed before this,
    // and px must stay alive until the paint is done.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(px.data(), CAIRO_FORMAT_ARGB32, w, h, stride);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(surface);
    return TRUE;
}

// Set while the mirror writes into a widget, so its signals stay quiet.
int gQuiet = 0;

// A scope guard around widget writes. It counts instead of setting a flag, so an inner guard that
// ends does not lift an outer one. GTK emits value-changed during the setter call, so the scope
// covers it.
struct Quiet
{
    Quiet() { ++gQuiet; }
    ~Quiet() { --gQuiet; }
};

// The scale owns the drag; the model hears the start, each value and the end.
gboolean OnScalePress(GtkWidget*, GdkEventButton* ev, gpointer data)
{
    if (ev->type == GDK_BUTTON_PRESS && ev->button == 1)
        static_cast<Slider*>(data)->BeginTracking();
    // FALSE lets the scale's own handler run next and start the drag, so tracking has begun before
    // the first dragged value arrives.
    return FALSE;
}

// Tracking ends before ControlChanged is called. The extra reference keeps the slider alive across
// both calls.
gboolean OnScaleRelease(GtkWidget*, GdkEventButton* ev, gpointer data)
{
    if (ev->button == 1) {
        Ref<View> keep(static_cast<View*>(data));
        auto* slider = static_cast<Slider*>(data);
        slider->EndTracking();
        ControlChanged(slider);
    }
    return FALSE;
}

// Runs for each new value, from the mouse or the keyboard. The update gives the scale the model's
// own limits, so the value needs no conversion.
void OnScaleValue(GtkRange* range, gpointer data)
{
    if (gQuiet)
        return;
    static_cast<Slider*>(data)->PersonSetValue(gtk_range_get_value(range));
}

// Tick marks below (or beside) the bar in grey 64 of 255, one pixel wide.
gboolean DrawTicks(GtkWidget* widget, cairo_t* cr, gpointer data)
{
    auto* slider = static_cast<Slider*>(data);
    // Fewer than two marks draw nothing, which also keeps the division by tickMarks - 1 below from
    // dividing by zero.
    if (slider->tickMarks < 2)
        return FALSE;
    int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
    GdkRectangle track;
    gtk_range_get_range_rect(GTK_RANGE(widget), &track);
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 64 / 255.0, 64 / 255.0, 64 / 255.0);
    // The knob's centre cannot reach the ends of the track, so the marks are inset by half a knob.
    // With track.x 10, width 100 and a knob of 20, the third of five marks has f = 0.5 and lands
    // at 10 + 10 + 0.5 * 80 = 60, drawn at 60.5 to fill exactly one pixel column.
    double half = slider->knobThickness / 2;
    for (int i = 0; i < slider->tickMarks; ++i) {
        double f = double(i) / (slider->tickMarks - 1);
        if (slider->IsVertical()) {
            double y = std::floor(track.y + half + f * (track.height - 2 * half)) + 0.5;
            cairo_move_to(cr, w - 5, y);
            cairo_line_to(cr, w - 1, y);
        } else {
            double x = std::floor(track.x + half + f * (track.width - 2 * half)) + 0.5;
            cairo_move_to(cr, x, h - 5);
            cairo_line_to(cr, x, h - 1);
        }
    }
    cairo_stroke(cr);
    cairo_restore(cr);
    return FALSE;
}

void OnScrollbarValue(GtkRange* range, gpointer data)
{
    if (gQuiet)
        return;
    auto* scroller = static_cast<Scroller*>(data);
    // The bar's value stops at 1 minus the knob's share, while the model counts from 0 to 1. With
    // a knob of 0.25 the travel is 0.75, so a bar value of 0.375 becomes 0.5. A knob that fills
    // the bar has no travel and reports 0.
    double travel = 1 - std::clamp(scroller->knobProportion, 0.0, 1.0);
    scroller->PersonMoved(travel > 0 ? gtk_range_get_value(range) / travel : 0);
}

GtkWidget* LinkLabel(GtkWidget* box)
{
    return gtk_bin_get_child(GTK_BIN(box));
}

} // namespace

// Must name the same types as the branches in the two functions below: a type listed only here
// would get a null widget.
bool IsPassiveControl(View* view)
{
    return dynamic_cast<HyperLink*>(view) || dynamic_cast<ImageView*>(view) || dynamic_cast<Slider*>(view) ||
           dynamic_cast<Scroller*>(view) || dynamic_cast<GroupBox*>(view);
}

GtkWidget* MakePassiveControlWidget(View* view)
{
    if (auto* link = dynamic_cast<HyperLink*>(view)) {
        GtkWidget* box = gtk_event_box_new();
        // Without a visible window the box only catches input, and the label is drawn straight
        // onto what lies behind it.
        gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
        GtkWidget* label = gtk_label_new(link->text.c_str());
        gtk_widget_set_valign(label, GTK_ALIGN_START);
        gtk_container_add(GTK_CONTAINER(box), label);
        gtk_widget_show(label);
        gtk_widget_add_events(box, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
        Connect(box, "button-press-event", OnLinkPointer, link);
        Connect(box, "button-release-event", OnLinkPointer, link);
        g_object_set_data(G_OBJECT(box), kRoutesPointerKey, GINT_TO_POINTER(1));
        return box;
    }
    if (auto* image = dynamic_cast<ImageView*>(view)) {
        GtkWidget* area = gtk_drawing_area_new();
        // Drawn into its parent's window in sibling order: a window of its
        // own would go under a tab view it lies on.
        gtk_widget_set_has_window(area, FALSE);
        Connect(area, "draw", DrawImage, image);
        return area;
    }
    if (auto* slider = dynamic_cast<Slider*>(view)) {
        GtkWidget* scale = gtk_scale_new_with_range(
            slider->IsVertical() ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
        gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
        // The maximum at the top, as the model counts.
        gtk_range_set_inverted(GTK_RANGE(scale), slider->IsVertical());
        Connect(scale, "button-press-event", OnScalePress, slider);
        Connect(scale, "button-release-event", OnScaleRelease, slider);
        Connect(scale, "value-changed", OnScaleValue, slider);
        // Connect has no flags argument, so this connection takes its reference by hand. It runs
        // after the scale's own drawing, which puts the tick marks on top.
        slider->Retain();
        g_signal_connect_data(scale, "draw", G_CALLBACK(DrawTicks), slider, ReleaseView, G_CONNECT_AFTER);
        return scale;
    }
    if (auto* scroller = dynamic_cast<Scroller*>(view)) {
        GtkWidget* bar = gtk_scrollbar_new(
            scroller->vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, nullptr);
        Connect(bar, "value-changed", OnScrollbarValue, scroller);
        return bar;
    }
    if (auto* box = dynamic_cast<GroupBox*>(view)) {
        GtkWidget* frame = gtk_frame_new(box->title.empty() ? nullptr : box->title.c_str());
        gtk_frame_set_label_align(GTK_FRAME(frame), 0.0f, 0.5f);
        return frame;
    }
    return nullptr;
}

// The widget must be the one made for this same view, since its GTK type is assumed from the
// view's type. Text, ranges, values and sensitivity are compared first and written only when they
// differ.
void UpdatePassiveControlWidget(View* view, GtkWidget* widget)
{
    if (auto* link = dynamic_cast<HyperLink*>(view)) {
        GtkLabel* label = GTK_LABEL(LinkLabel(widget));
        if (link->text != gtk_label_get_text(label))
            gtk_label_set_text(label, link->text.c_str());
        float xalign = link->alignment == 1 ? 0.5f : link->alignment == 2 ? 1.0f : 0.0f;
        if (gtk_label_get_xalign(label) != xalign)
            gtk_label_set_xalign(label, xalign);
        if (!gtk_label_get_line_wrap(label))
            gtk_label_set_line_wrap(label, TRUE);
        PangoAttrList* attrs = pango_attr_list_new();
        // Pango colour channels are 16 bits wide, so a model channel must lie within 0 to 1: 1.0
        // gives 65535. The list takes over each attribute inserted, and the label keeps its own
        // reference to the list, hence the unref below.
        pango_attr_list_insert(attrs, pango_attr_foreground_new(guint16(std::lround(link->linkRed * 65535)),
                                                                guint16(std::lround(link->linkGreen * 65535)),
                                                                guint16(std::lround(link->linkBlue * 65535))));
        if (link->underline)
            pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        gtk_label_set_attributes(label, attrs);
        pango_attr_list_unref(attrs);
    } else if (dynamic_cast<ImageView*>(view)) {
        // Nothing is copied here: DrawImage reads the model's current image when GTK next paints.
        gtk_widget_queue_draw(widget);
    } else if (auto* slider = dynamic_cast<Slider*>(view)) {
        Quiet quiet;
        // The model's limits may come in either order. If they are equal, the scale keeps the
        // range it had.
        double low = std::min(slider->minValue, slider->maxValue), high = std::max(slider->minValue, slider->maxValue);
        GtkAdjustment* a = gtk_range_get_adjustment(GTK_RANGE(widget));
        // The range goes before the value because GTK clamps a value to the current range: 300 set
        // on a 0 to 100 scale would end as 100.
        if (high > low && (gtk_adjustment_get_lower(a) != low || gtk_adjustment_get_upper(a) != high))
            gtk_range_set_range(GTK_RANGE(widget), low, high);
        if (gtk_range_get_value(GTK_RANGE(widget)) != slider->value)
            gtk_range_set_value(GTK_RANGE(widget), slider->value);
        if (bool(gtk_widget_get_sensitive(widget)) != slider->enabled)
            gtk_widget_set_sensitive(widget, slider->enabled);
    } else if (auto* scroller = dynamic_cast<Scroller*>(view)) {
        Quiet quiet;
        double page = std::clamp(scroller->knobProportion, 0.0, 1.0);
        // The reverse of OnScrollbarValue: model value 0.5 with a knob of 0.25 gives 0.5 * 0.75 =
        // 0.375. Value and page are then set in one call, so no mixed state is seen.
        double v = std::clamp(scroller->value, 0.0, 1.0) * (1 - page);
        GtkAdjustment* a = gtk_range_get_adjustment(GTK_RANGE(widget));
        if (gtk_adjustment_get_page_size(a) != page || gtk_adjustment_get_value(a) != v)
            gtk_adjustment_configure(a, v, 0, 1, 0.01, page, page);
        if (bool(gtk_widget_get_sensitive(widget)) != scroller->enabled)
            gtk_widget_set_sensitive(widget, scroller->enabled);
    } else if (auto* box = dynamic_cast<GroupBox*>(view)) {
        if (bool(gtk_widget_get_sensitive(widget)) != box->enabled)
            gtk_widget_set_sensitive(widget, box->enabled);
        const char* shown = gtk_frame_get_label(GTK_FRAME(widget));
        // A frame without a title returns null, which counts as the empty string here. Setting
        // null removes the label widget instead of leaving an empty one.
        if (box->title != (shown ? shown : ""))
            gtk_frame_set_label(GTK_FRAME(widget), box->title.empty() ? nullptr : box->title.c_str());
        // The title in the bold label font at the small system size.
        if (GtkWidget* title = gtk_frame_get_label_widget(GTK_FRAME(widget)); title && GTK_IS_LABEL(title)) {
            PangoAttrList* attrs = pango_attr_list_new();
            pango_attr_list_insert(attrs, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
            pango_attr_list_insert(attrs, pango_attr_size_new_absolute(11 * PANGO_SCALE));
            if (box->darkTheme) // the dark group title grey, 205
                pango_attr_list_insert(attrs, pango_attr_foreground_new(205 * 257, 205 * 257, 205 * 257));
            gtk_label_set_attributes(GTK_LABEL(title), attrs);
            pango_attr_list_unref(attrs);
        }
    }
}

} // namespace platform::gtk
