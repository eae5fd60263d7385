/*
 * Mirrors a model scroll view as a frame with two scroll bars laid over it in a GtkOverlay.
 * Updates write the document size, visible size and position into the bars' adjustments. When the
 * person moves a bar, its adjustment reports the new value and the model is scrolled to it. A
 * counter silences that report during updates, so the model is not scrolled by its own state. A
 * map from view to overlay serves the lookup functions at the end.
 */
#include "platform/ui/gtk/gtk_scroll_view.h"

#include "platform/ui/gtk/gtk_controls.h"
#include "platform/ui/scroll_view.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <unordered_map>

namespace platform::gtk {

namespace {

// Above zero while an update writes to the adjustments. OnValueChanged runs inside those writes
// and returns at once.
int gUpdatingScrollbars = 0;

// The mirror of each live scroll view (GUI tests look them up).
std::unordered_map<View*, GtkWidget*>& Mirrors()
{
    static std::unordered_map<View*, GtkWidget*> mirrors;
    return mirrors;
}

GtkWidget* Scrollbar(GtkWidget* widget, bool vertical)
{
    return static_cast<GtkWidget*>(
        g_object_get_data(G_OBJECT(widget), vertical ? "klangor-vbar" : "klangor-hbar"));
}

void OnValueChanged(GtkAdjustment* adjustment, gpointer data)
{
    if (gUpdatingScrollbars)
        return;
    auto* view = static_cast<ScrollView*>(data);
    bool vertical = g_object_get_data(G_OBJECT(adjustment), "klangor-vertical") != nullptr;
    Ref<View> keep(view);
    // A bar knows only its own axis, so the other coordinate is kept from the model. At (30, 0),
    // moving the vertical bar to 120 scrolls to (30, 120).
    Point p = view->ScrollPosition();
    double value = gtk_adjustment_get_value(adjustment);
    view->ScrollPoint(vertical ? Point{p.x, value} : Point{value, p.y});
}

void ReleaseView(gpointer data, GClosure*)
{
    static_cast<View*>(data)->Release();
}

void OnDestroy(GtkWidget* widget, gpointer data)
{
    auto& mirrors = Mirrors();
    auto it = mirrors.find(static_cast<View*>(data));
    // If a newer widget has been made for the same view, the entry already points at that one and
    // must survive the old widget's end. The view pointer serves only as a key here and is not
    // followed.
    if (it != mirrors.end() && it->second == widget)
        mirrors.erase(it);
}

// A scroller object that draws itself (a dark one) paints the bar in place
// of the theme, as the other controls' draw hand-over does.
gboolean DrawScrollbar(GtkWidget* bar, cairo_t* cr, gpointer data)
{
    auto* view = static_cast<ScrollView*>(data);
    bool vertical = g_object_get_data(G_OBJECT(bar), "klangor-vertical") != nullptr;
    Ref<View> scroller(vertical ? view->VerticalScroller() : view->HorizontalScroller());
    // FALSE lets the theme draw the bar; TRUE, after painting, stops it from drawing over the
    // result.
    if (!scroller || !scroller->DrawsOverWidget())
        return FALSE;
    PaintViewOnWidget(scroller.get(), bar, cr);
    return TRUE;
}

// The adjustment and the bar each carry the vertical mark, because each handler receives only one
// of the two. Each connection also takes its own reference to the view, released with its closure.
GtkWidget* MakeScrollbar(ScrollView* view, bool vertical)
{
    GtkAdjustment* adjustment = gtk_adjustment_new(0, 0, 1, 10, 100, 1);
    if (vertical)
        g_object_set_data(G_OBJECT(adjustment), "klangor-vertical", GINT_TO_POINTER(1));
    view->Retain();
    g_signal_connect_data(adjustment, "value-changed", G_CALLBACK(OnValueChanged), view, ReleaseView,
                          GConnectFlags(0));
    GtkWidget* bar =
        gtk_scrollbar_new(vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, adjustment);
    gtk_widget_set_halign(bar, vertical ? GTK_ALIGN_END : GTK_ALIGN_FILL);
    gtk_widget_set_valign(bar, vertical ? GTK_ALIGN_FILL : GTK_ALIGN_END);
    // Keeps a show-all on a parent from revealing a bar that Configure has hidden.
    gtk_widget_set_no_show_all(bar, TRUE);
    if (vertical)
        g_object_set_data(G_OBJECT(bar), "klangor-vertical", GINT_TO_POINTER(1));
    view->Retain();
    g_signal_connect_data(bar, "draw", G_CALLBACK(DrawScrollbar), view, ReleaseView, GConnectFlags(0));
    return bar;
}

// The bar takes the scroller object's place and thickness over the frame;
// the theme's own bar keeps its own thickness.
void Place(GtkWidget* bar, ScrollView* view, bool vertical)
{
    View* scroller = vertical ? view->VerticalScroller() : view->HorizontalScroller();
    if (!bar || !scroller)
        return;
    Rect f = scroller->Frame(), b = view->Bounds();
    int thickness = scroller->DrawsOverWidget() ? int(ScrollView::kScrollerWidth) : -1;
    // The scroller's frame becomes margins at the two ends of the bar. In bounds 200 high, a
    // vertical scroller at y 0 with height 185 gives a top margin of 0 and a bottom margin of 15.
    // GTK margins cannot be negative, so overhang counts as 0.
    int before = int(vertical ? f.y : f.x);
    int after = int(vertical ? b.height - (f.y + f.height) : b.width - (f.x + f.width));
    before = std::max(0, before), after = std::max(0, after);
    if (vertical) {
        gtk_widget_set_size_request(bar, thickness, -1);
        if (gtk_widget_get_margin_top(bar) != before)
            gtk_widget_set_margin_top(bar, before);
        if (gtk_widget_get_margin_bottom(bar) != after)
            gtk_widget_set_margin_bottom(bar, after);
    } else {
        gtk_widget_set_size_request(bar, -1, thickness);
        if (gtk_widget_get_margin_start(bar) != before)
            gtk_widget_set_margin_start(bar, before);
        if (gtk_widget_get_margin_end(bar) != after)
            gtk_widget_set_margin_end(bar, after);
    }
    // GTK does not know when a scroller object that paints itself has changed, so the redraw is
    // asked for here.
    if (scroller->DrawsOverWidget() && scroller->NeedsDisplay())
        gtk_widget_queue_draw(bar);
}

void Configure(GtkWidget* bar, double size, double page, double value, bool show)
{
    if (!bar)
        return;
    GtkAdjustment* a = gtk_range_get_adjustment(GTK_RANGE(bar));
    // The upper limit is at least one page, so a document smaller than the view leaves nothing to
    // scroll. With size 1000 and page 200, the value can reach 800, a step is 20 and a page step
    // is 180.
    gtk_adjustment_configure(a, value, 0, std::max(size, page), std::max(1.0, page / 10),
                             std::max(1.0, page * 0.9), page);
    gtk_widget_set_visible(bar, show);
}

} // namespace

bool IsScrollView(View* view)
{
    return dynamic_cast<ScrollView*>(view) != nullptr;
}

// The view must be a ScrollView, as the cast is unchecked. Both bars are stored on the overlay
// under the keys Scrollbar reads, and the bars' ranges and visibility wait for the first update.
GtkWidget* MakeScrollViewWidget(View* view)
{
    auto* scroll = static_cast<ScrollView*>(view);
    GtkWidget* overlay = gtk_overlay_new();
    GtkWidget* frame = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
    gtk_container_add(GTK_CONTAINER(overlay), frame);
    GtkWidget* vbar = MakeScrollbar(scroll, true);
    GtkWidget* hbar = MakeScrollbar(scroll, false);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), vbar);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), hbar);
    g_object_set_data(G_OBJECT(overlay), "klangor-vbar", vbar);
    g_object_set_data(G_OBJECT(overlay), "klangor-hbar", hbar);
    Mirrors()[view] = overlay;
    g_signal_connect(overlay, "destroy", G_CALLBACK(OnDestroy), view);
    return overlay;
}

void UpdateScrollViewWidget(View* view, GtkWidget* widget)
{
    auto* scroll = static_cast<ScrollView*>(view);
    ++gUpdatingScrollbars;
    Size clip = scroll->ContentSize();
    View* doc = scroll->DocumentView();
    // With no document the visible size stands for it, which gives the bars an empty scroll range.
    Size docSize = doc ? Size{doc->Frame().width, doc->Frame().height} : clip;
    Point p = scroll->ScrollPosition();
    Configure(Scrollbar(widget, true), docSize.height, clip.height, p.y,
              scroll->ScrollerVisible(ScrollView::Axis::Vertical));
    Configure(Scrollbar(widget, false), docSize.width, clip.width, p.x,
              scroll->ScrollerVisible(ScrollView::Axis::Horizontal));
    Place(Scrollbar(widget, true), scroll, true);
    Place(Scrollbar(widget, false), scroll, false);
    --gUpdatingScrollbars;
}

// Answers from the model alone and asks no widget. A view that is partly clipped still counts as
// shown; an empty overlap with any one clip view above it is enough to say no.
bool MirrorShowsView(View* view)
{
    if (view->IsHiddenOrHasHiddenAncestor())
        return false;
    Rect r = view->ConvertRectToWindow(view->Bounds());
    for (View* v = view->Superview(); v; v = v->Superview())
        if (dynamic_cast<ClipView*>(v) && r.Intersection(v->ConvertRectToWindow(v->Bounds())).IsEmpty())
            return false;
    return true;
}

bool MirrorShowsScroller(View* scrollView, bool vertical)
{
    auto it = Mirrors().find(scrollView);
    if (it == Mirrors().end())
        return false;
    GtkWidget* bar = Scrollbar(it->second, vertical);
    // Visible is the bar's own flag, set by Configure; mapped also requires the widgets around it
    // to be shown.
    return bar && gtk_widget_get_visible(bar) && gtk_widget_get_mapped(bar);
}

bool ScrollMirrorTo(View* scrollView, bool vertical, double position)
{
    auto it = Mirrors().find(scrollView);
    if (it == Mirrors().end())
        return false;
    GtkWidget* bar = Scrollbar(it->second, vertical);
    if (!bar)
        return false;
    // The counter is not raised here, so a changed value reaches the model through OnValueChanged,
    // just as a drag does. GTK clamps the position to the bar's range, and the result is true even
    // if nothing moved.
    gtk_range_set_value(GTK_RANGE(bar), position);
    return true;
}

} // namespace platform::gtk
