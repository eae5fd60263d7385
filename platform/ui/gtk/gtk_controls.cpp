#include "platform/ui/gtk/gtk_controls.h"

#include "platform/ui/gtk/gtk_passive_controls.h"
#include "platform/ui/gtk/gtk_scroll_view.h"

#include "platform/ui/gtk/gtk_date_picker.h"
#include "platform/ui/gtk/gtk_outline_view.h"
#include "platform/ui/gtk/gtk_tab_view.h"
#include "platform/ui/gtk/gtk_text_view.h"

#include "platform/graphics/canvas.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/appearance.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace platform::gtk {

namespace {

// Set while the mirror writes into a widget, so its signals stay quiet.
int gUpdating = 0;

struct Updating
{
    Updating() { ++gUpdating; }
    ~Updating() { --gUpdating; }
};

void ReleaseView(gpointer data, GClosure*)
{
    static_cast<View*>(data)->Release();
}

template <class F> void Connect(GtkWidget* w, const char* signal, F callback, View* view)
{
    view->Retain();
    g_signal_connect_data(w, signal, G_CALLBACK(callback), view, ReleaseView, GConnectFlags(0));
}

// Positions in a GTK entry count characters; the model counts UTF-16 units.
size_t UnitsForChars(const std::u16string& text, int chars)
{
    size_t i = 0;
    for (int c = 0; c < chars && i < text.size(); ++c)
        i += (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) ? 2 : 1;
    return i;
}

int CharsForUnits(const std::u16string& text, size_t units)
{
    int c = 0;
    for (size_t i = 0; i < units && i < text.size(); ++c)
        i += (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) ? 2 : 1;
    return c;
}

// The selection the model and the entry last agreed on. The entry owns the
// caret and the selection while it edits; the mirror hands it the model's
// only when the model changed them itself (a select-all on Tab, a new text).
struct AgreedSelection
{
    size_t start = 0, end = 0;
    bool valid = false;
};

AgreedSelection& Agreed(GtkWidget* entry)
{
    auto* a = static_cast<AgreedSelection*>(g_object_get_data(G_OBJECT(entry), "klangor-selection"));
    if (!a) {
        a = new AgreedSelection;
        g_object_set_data_full(G_OBJECT(entry), "klangor-selection", a,
                               [](gpointer p) { delete static_cast<AgreedSelection*>(p); });
    }
    return *a;
}

void EntrySelection(GtkWidget* entry, const std::u16string& text, size_t* start, size_t* end)
{
    gint s = 0, e = 0;
    if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &s, &e))
        s = e = gtk_editable_get_position(GTK_EDITABLE(entry));
    *start = UnitsForChars(text, std::min(s, e));
    *end = UnitsForChars(text, std::max(s, e));
}

void GiveSelection(GtkWidget* entry, const std::u16string& text, size_t start, size_t end)
{
    Updating quiet;
    int s = CharsForUnits(text, start), e = CharsForUnits(text, end);
    if (s != e)
        gtk_editable_select_region(GTK_EDITABLE(entry), s, e);
    else
        gtk_editable_set_position(GTK_EDITABLE(entry), s);
}

// The caret or the selection the person made in the entry becomes the
// field's (a click, Shift and the arrows, a drag, a double click).
void TakeSelection(GtkWidget* entry, TextField* field)
{
    if (gUpdating || !field->IsEditing() || !gtk_widget_has_focus(entry))
        return;
    std::u16string text = ToUtf16(gtk_entry_get_text(GTK_ENTRY(entry)));
    if (text != field->Text16())
        return; // the change itself reports first
    size_t start = 0, end = 0;
    EntrySelection(entry, text, &start, &end);
    AgreedSelection& a = Agreed(entry);
    a = {start, end, true};
    if (field->SelectionStart() != start || field->SelectionEnd() != end) {
        Ref<View> keep(field);
        field->SetSelection(start, end);
    }
}

void OnEntrySelectionNotify(GObject* entry, GParamSpec*, gpointer data)
{
    TakeSelection(GTK_WIDGET(entry), static_cast<TextField*>(data));
}

// A press in a field is the model's press (focus, the click command, a
// right click's command, the monitors) before GTK places the caret; the
// caret GTK placed is taken once GTK is done with the press.
gboolean OnEntryPress(GtkWidget* entry, GdkEventButton* ev, gpointer data)
{
    auto* field = static_cast<TextField*>(data);
    if (ev->type != GDK_BUTTON_PRESS)
        return FALSE; // double and triple clicks select in the entry
    Ref<View> keep(field);
    SendPointerToModel(field, entry, ev);
    // The window decides what a right click does; no GTK menu.
    if (ev->button == 3)
        return TRUE;
    // A middle click pastes the selection: refused like any paste.
    if (ev->button == 2 && !field->AcceptsPasteFromUser())
        return TRUE;
    g_object_ref(entry);
    platform::RunLoop::Post([entry, keep] {
        if (gtk_widget_get_parent(entry))
            TakeSelection(entry, static_cast<TextField*>(keep.get()));
        g_object_unref(entry);
    });
    return FALSE;
}

gboolean OnPointerRelease(GtkWidget* widget, GdkEventButton* ev, gpointer data)
{
    Ref<View> keep(static_cast<View*>(data));
    SendPointerToModel(keep.get(), widget, ev);
    return FALSE;
}

gboolean OnFieldFocusIn(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* view = static_cast<View*>(data);
    if (Window* w = view->GetWindow(); w && w->FirstResponder() != view && !gUpdating) {
        Ref<View> keep(view);
        w->MakeFirstResponder(view);
    }
    return FALSE;
}

// The entry edits (its input method, caret and selection); what it changed
// while handling one event (typing over a selection is a deletion and an
// insertion) goes as one change through the field's formatter and undo
// history, and a refused change is put back.
void SettleEntry(GtkWidget* entry, TextField* field)
{
    g_object_set_data(G_OBJECT(entry), "klangor-change-due", nullptr);
    if (!gtk_widget_get_parent(entry))
        return;
    std::u16string now = ToUtf16(gtk_entry_get_text(GTK_ENTRY(entry)));
    const std::u16string& old = field->Text16();
    if (now != old) {
        // GTK moves its caret after it reports the change: the caret is
        // where the new text stops matching the old one at the end.
        size_t prefix = 0;
        while (prefix < old.size() && prefix < now.size() && old[prefix] == now[prefix])
            ++prefix;
        size_t suffix = 0;
        while (suffix < old.size() - prefix && suffix < now.size() - prefix &&
               old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix])
            ++suffix;
        field->ReplaceAllFromUser(now, now.size() - suffix);
    }
    if (field->Text16() != now) {
        Updating u;
        gtk_entry_set_text(GTK_ENTRY(entry), field->StringValue().c_str());
        GiveSelection(entry, field->Text16(), field->SelectionStart(), field->SelectionEnd());
    }
    if (field->IsEditing())
        Agreed(entry) = {field->SelectionStart(), field->SelectionEnd(), true};
}

void OnEntryChanged(GtkEditable* editable, gpointer data)
{
    if (gUpdating)
        return;
    // A row picked in a combo's list fills the entry; the pick reports it.
    GtkWidget* combo = gtk_widget_get_ancestor(GTK_WIDGET(editable), GTK_TYPE_COMBO_BOX);
    if (combo && gtk_combo_box_get_active(GTK_COMBO_BOX(combo)) >= 0)
        return;
    GtkWidget* entry = GTK_WIDGET(editable);
    if (g_object_get_data(G_OBJECT(entry), "klangor-change-due"))
        return;
    g_object_set_data(G_OBJECT(entry), "klangor-change-due", GINT_TO_POINTER(1));
    g_object_ref(entry);
    Ref<View> keep(static_cast<TextField*>(data));
    platform::RunLoop::Post([entry, keep] {
        SettleEntry(entry, static_cast<TextField*>(keep.get()));
        g_object_unref(entry);
    });
}

void OnPasteClipboard(GtkEntry* entry, gpointer data)
{
    auto* field = static_cast<TextField*>(data);
    // The model pastes (or refuses) from its own clipboard.
    g_signal_stop_emission_by_name(entry, "paste-clipboard");
    Ref<View> keep(field);
    field->Paste();
}

// Copy and cut go through the model too: one clipboard, the general
// pasteboard, which the clipboard backend offers to other programs.
void OnCopyClipboard(GtkEntry* entry, gpointer data)
{
    g_signal_stop_emission_by_name(entry, "copy-clipboard");
    Ref<View> keep(static_cast<TextField*>(data));
    static_cast<TextField*>(data)->Copy();
}

void OnCutClipboard(GtkEntry* entry, gpointer data)
{
    g_signal_stop_emission_by_name(entry, "cut-clipboard");
    Ref<View> keep(static_cast<TextField*>(data));
    static_cast<TextField*>(data)->Cut();
}

// A text dropped on the entry is a paste.
void OnEntryDrop(GtkWidget* entry, GdkDragContext* context, gint, gint, GtkSelectionData*, guint, guint time,
                 gpointer data)
{
    auto* field = static_cast<TextField*>(data);
    Ref<View> keep(field);
    if (field->AcceptsPasteFromUser())
        return;
    g_signal_stop_emission_by_name(entry, "drag-data-received");
    gtk_drag_finish(context, FALSE, FALSE, time);
}

void WireEntry(GtkWidget* entry, TextField* field)
{
    g_object_set_data(G_OBJECT(entry), kRoutesPointerKey, GINT_TO_POINTER(1));
    Connect(entry, "focus-in-event", OnFieldFocusIn, field);
    Connect(entry, "button-press-event", OnEntryPress, field);
    Connect(entry, "button-release-event", OnPointerRelease, field);
    Connect(entry, "changed", OnEntryChanged, field);
    Connect(entry, "paste-clipboard", OnPasteClipboard, field);
    Connect(entry, "copy-clipboard", OnCopyClipboard, field);
    Connect(entry, "cut-clipboard", OnCutClipboard, field);
    Connect(entry, "drag-data-received", OnEntryDrop, field);
    Connect(entry, "notify::cursor-position", OnEntrySelectionNotify, field);
    Connect(entry, "notify::selection-bound", OnEntrySelectionNotify, field);
}

// Presses and releases on a button are the model button's: the down
// command on the press, the up command on the release wherever it is, the
// right button's commands.
gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* ev, gpointer data)
{
    if (ev->type != GDK_BUTTON_PRESS)
        return FALSE;
    Ref<View> keep(static_cast<View*>(data));
    SendPointerToModel(keep.get(), widget, ev);
    // GTK shows the left button pressed; the others are no GTK click.
    return ev->button != 1;
}

gboolean OnButtonRelease(GtkWidget* widget, GdkEventButton* ev, gpointer data)
{
    Ref<View> keep(static_cast<View*>(data));
    SendPointerToModel(keep.get(), widget, ev);
    return ev->button != 1;
}

void OnButtonClicked(GtkButton*, gpointer data)
{
    if (gUpdating)
        return;
    auto* button = static_cast<Button*>(data);
    Ref<View> keep(button);
    // A click of the pointer reached the model as its press and release.
    GdkEvent* current = gtk_get_current_event();
    bool pointer = current && (current->type == GDK_BUTTON_RELEASE || current->type == GDK_TOUCH_END);
    if (current)
        gdk_event_free(current);
    if (!pointer)
        button->PerformClick();
    // The model decides the check state; GTK toggled on its own.
    ControlChanged(button);
}

void OnPopUpChanged(GtkComboBox* combo, gpointer data)
{
    if (gUpdating)
        return;
    auto* popup = static_cast<PopUpButton*>(data);
    Ref<View> keep(popup);
    int row = gtk_combo_box_get_active(combo);
    // Rows are menu positions; a pull-down's title item has no row.
    popup->Pick(row < 0 ? -1 : row + (popup->pullsDown ? 1 : 0));
    ControlChanged(popup);
}

void OnComboChanged(GtkComboBox* combo, gpointer data)
{
    if (gUpdating)
        return;
    int row = gtk_combo_box_get_active(combo);
    if (row < 0)
        return; // typing: the entry reports it
    auto* box = static_cast<ComboBox*>(data);
    Ref<View> keep(box);
    box->PickRow(row);
    ControlChanged(box);
}

void StylePopupList(GtkComboBox* combo, View* view);

void OnComboPopupShown(GObject* combo, GParamSpec*, gpointer data)
{
    if (gUpdating)
        return;
    auto* box = static_cast<ComboBox*>(data);
    gboolean shown = FALSE;
    g_object_get(combo, "popup-shown", &shown, nullptr);
    Ref<View> keep(box);
    if (shown)
        StylePopupList(GTK_COMBO_BOX(combo), box);
    if (shown)
        box->OpenPopup();
    else
        box->ClosePopup();
}

gboolean IsSeparatorRow(GtkTreeModel* model, GtkTreeIter* iter, gpointer)
{
    gchar* text = nullptr;
    gtk_tree_model_get(model, iter, 0, &text, -1);
    bool sep = text && strcmp(text, "\x1f") == 0;
    g_free(text);
    return sep;
}

gboolean DrawStepper(GtkWidget* w, cairo_t* cr, gpointer data)
{
    auto* stepper = static_cast<Stepper*>(data);
    int width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
    GtkStyleContext* style = gtk_widget_get_style_context(w);
    gtk_render_background(style, cr, 0, 0, width, height);
    gtk_render_frame(style, cr, 0, 0, width, height);
    double alpha = stepper->IsEnabled() ? 0.8 : 0.3;
    cairo_set_source_rgba(cr, 0, 0, 0, alpha);
    double cx = width / 2.0, q = height / 4.0, a = std::min(width, height / 2) * 0.3;
    cairo_move_to(cr, cx - a, q + a / 2);
    cairo_line_to(cr, cx + a, q + a / 2);
    cairo_line_to(cr, cx, q - a / 2);
    cairo_close_path(cr);
    cairo_move_to(cr, cx - a, 3 * q - a / 2);
    cairo_line_to(cr, cx + a, 3 * q - a / 2);
    cairo_line_to(cr, cx, 3 * q + a / 2);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
    cairo_stroke(cr);
    return TRUE;
}

// The stepper's own press decides which arrow was hit.
gboolean OnStepperPress(GtkWidget* w, GdkEventButton* ev, gpointer data)
{
    if (ev->type != GDK_BUTTON_PRESS)
        return FALSE;
    Ref<View> keep(static_cast<View*>(data));
    SendPointerToModel(keep.get(), w, ev);
    return TRUE;
}

} // namespace

// The view's draw pass on a bitmap of the widget's device pixels, shown at
// the widget's scale.
gboolean PaintViewOnWidget(View* view, GtkWidget* w, cairo_t* cr)
{
    int scale = std::max(1, gtk_widget_get_scale_factor(w));
    Rect bounds = view->Bounds();
    int width = int(std::ceil(bounds.width * scale)), height = int(std::ceil(bounds.height * scale));
    if (width <= 0 || height <= 0)
        return FALSE;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return FALSE;
    }
    cairo_surface_flush(surface);
    {
        auto canvas = platform::Canvas::ForPixels(cairo_image_surface_get_data(surface), width, height,
                                                  size_t(cairo_image_surface_get_stride(surface)),
                                                  platform::PixelLayout::PremultipliedBGRA());
        if (canvas) {
            // Top-down points, as a window system hands a view its context.
            canvas->Translate(0, height);
            canvas->Scale(1, -1);
            canvas->Scale(scale, scale);
            view->DrawRect(bounds, canvas.get());
            canvas->Flush();
        } else {
            view->DrawRect(bounds, nullptr);
        }
    }
    // A draw clipped to a strip (a neighbour's caret, a focus ring) leaves
    // the rest of the widget as it was: only a whole draw settles a change.
    GdkRectangle clip;
    if (!gdk_cairo_get_clip_rectangle(cr, &clip) ||
        (clip.x <= 0 && clip.y <= 0 && clip.x + clip.width >= int(std::ceil(bounds.width)) &&
         clip.y + clip.height >= int(std::ceil(bounds.height))))
        view->SetNeedsDisplay(false);
    cairo_surface_mark_dirty(surface);
    cairo_surface_set_device_scale(surface, scale, scale);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(surface);
    return TRUE;
}

namespace {

// A view's frame in the space of its outermost ancestor (flipped).
Rect FrameInRoot(View* view)
{
    Rect f = view->Frame();
    for (View* v = view->Superview(); v; v = v->Superview()) {
        f.x += v->Frame().x - v->Bounds().x;
        f.y += v->Frame().y - v->Bounds().y;
    }
    return f;
}

// A view that draws itself. The mirror's widgets lie side by side in the
// window, so one that a scroll view shows only in part would draw past the
// scroll view's edge: its painting is clipped to the visible part.
gboolean DrawSelfDrawnView(GtkWidget* w, cairo_t* cr, gpointer data)
{
    Ref<View> view(static_cast<View*>(data));
    const Rect r = FrameInRoot(view.get());
    Rect shown = r;
    for (View* v = view->Superview(); v; v = v->Superview())
        if (dynamic_cast<ClipView*>(v))
            shown = shown.Intersection(FrameInRoot(v));
    if (shown.width != r.width || shown.height != r.height) {
        cairo_rectangle(cr, shown.x - r.x, shown.y - r.y, std::max(0.0, shown.width), std::max(0.0, shown.height));
        cairo_clip(cr);
    }
    return PaintViewOnWidget(view.get(), w, cr);
}

// A control the toolkit draws over: its painting replaces the theme's (and
// the widget's children's, but for an editor that edits on top).
gboolean DrawOverWidget(GtkWidget* w, cairo_t* cr, gpointer data)
{
    Ref<View> view(static_cast<View*>(data));
    if (!view->DrawsOverWidget())
        return FALSE;
    PaintViewOnWidget(view.get(), w, cr);
    if (view->ShowsWidgetEditor() && GTK_IS_BIN(w))
        if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(w))) {
            // A combo box keeps its entry in an inner box, not as its own
            // child: the entry is drawn from that box, at the box's offset.
            GtkWidget* parent = gtk_widget_get_parent(child);
            int x = 0, y = 0;
            if (GTK_IS_CONTAINER(parent) && gtk_widget_translate_coordinates(parent, w, 0, 0, &x, &y)) {
                cairo_save(cr);
                cairo_translate(cr, x, y);
                gtk_container_propagate_draw(GTK_CONTAINER(parent), child, cr);
                cairo_restore(cr);
            }
        }
    return TRUE;
}

gboolean OnOverCrossing(GtkWidget*, GdkEventCrossing* ev, gpointer data)
{
    auto* view = static_cast<View*>(data);
    if (view->DrawsOverWidget())
        SendHoverToModel(view, ev->x_root, ev->y_root, ev->time, ev->state);
    return FALSE;
}

gboolean OnOverMotion(GtkWidget*, GdkEventMotion* ev, gpointer data)
{
    auto* view = static_cast<View*>(data);
    // Drags belong to the press; only the hover is the model's move here.
    constexpr guint kButtons = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK;
    if (view->DrawsOverWidget() && !(ev->state & kButtons))
        SendHoverToModel(view, ev->x_root, ev->y_root, ev->time, ev->state);
    return FALSE;
}

void WatchCrossings(GtkWidget* w, View* view)
{
    gtk_widget_add_events(w, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_POINTER_MOTION_MASK);
    Connect(w, "enter-notify-event", OnOverCrossing, view);
    Connect(w, "leave-notify-event", OnOverCrossing, view);
    Connect(w, "motion-notify-event", OnOverMotion, view);
    // The windows of a widget's inner parts (a combo box's button) see the
    // pointer first.
    if (GTK_IS_CONTAINER(w))
        gtk_container_forall(
            GTK_CONTAINER(w),
            [](GtkWidget* child, gpointer v) { WatchCrossings(child, static_cast<View*>(v)); }, view);
}

// The list a combo widget opens takes the dark variant when the control
// asks for a dark appearance.
void StylePopupList(GtkComboBox* combo, View* view)
{
    static GtkCssProvider* css = [] {
        GtkCssProvider* p = gtk_css_provider_new();
        gtk_css_provider_load_from_data(
            p,
            ".klangor-dark-list, .klangor-dark-list menu, .klangor-dark-list treeview,"
            " .klangor-dark-list menuitem { background-color: rgb(48,48,48);"
            " color: rgb(255,255,255); }"
            " .klangor-dark-list menuitem:hover, .klangor-dark-list treeview:selected"
            " { background-color: rgb(75,75,75); }",
            -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(p),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return p;
    }();
    (void)css;
    AtkObject* accessible = gtk_combo_box_get_popup_accessible(combo);
    GtkWidget* list = accessible && GTK_IS_ACCESSIBLE(accessible)
                          ? gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible))
                          : nullptr;
    if (!list)
        return;
    bool dark = IsDarkAppearance(GetAppearance(view));
    for (GtkWidget* w : {list, gtk_widget_get_toplevel(list)}) {
        GtkStyleContext* style = gtk_widget_get_style_context(w);
        if (dark)
            gtk_style_context_add_class(style, "klangor-dark-list");
        else
            gtk_style_context_remove_class(style, "klangor-dark-list");
    }
}

// A pull-down list's own list opening and closing.
void OnPopUpShown(GObject* combo, GParamSpec*, gpointer data)
{
    gboolean shown = FALSE;
    g_object_get(combo, "popup-shown", &shown, nullptr);
    Ref<View> keep(static_cast<View*>(data));
    if (shown)
        StylePopupList(GTK_COMBO_BOX(combo), keep.get());
    static_cast<PopUpButton*>(data)->ListShown(shown);
}

gboolean OnSelfDrawnPress(GtkWidget* w, GdkEventButton* ev, gpointer data)
{
    if (ev->type != GDK_BUTTON_PRESS && ev->type != GDK_BUTTON_RELEASE)
        return TRUE; // the model counts double clicks itself
    Ref<View> keep(static_cast<View*>(data));
    SendPointerToModel(keep.get(), w, ev);
    return TRUE;
}

gboolean OnSelfDrawnMotion(GtkWidget* w, GdkEventMotion* ev, gpointer data)
{
    Ref<View> keep(static_cast<View*>(data));
    SendMotionToModel(keep.get(), w, ev);
    return TRUE;
}

gboolean OnSelfDrawnScroll(GtkWidget* w, GdkEventScroll* ev, gpointer data)
{
    Ref<View> keep(static_cast<View*>(data));
    SendScrollToModel(keep.get(), w, ev);
    return TRUE;
}

gboolean OnSelfDrawnScaleChanged(GtkWidget* w, GParamSpec*, gpointer)
{
    gtk_widget_queue_draw(w);
    return FALSE;
}

void SetComboItems(GtkComboBoxText* combo, const std::vector<std::string>& rows)
{
    gtk_combo_box_text_remove_all(combo);
    for (const auto& r : rows)
        gtk_combo_box_text_append_text(combo, r.c_str());
}

std::vector<std::string> CurrentRows(GtkComboBox* combo)
{
    std::vector<std::string> rows;
    GtkTreeModel* model = gtk_combo_box_get_model(combo);
    GtkTreeIter iter;
    for (gboolean ok = gtk_tree_model_get_iter_first(model, &iter); ok;
         ok = gtk_tree_model_iter_next(model, &iter)) {
        gchar* text = nullptr;
        gtk_tree_model_get(model, &iter, 0, &text, -1);
        rows.push_back(text ? text : "");
        g_free(text);
    }
    return rows;
}

} // namespace

bool IsMirroredControl(View* v)
{
    return dynamic_cast<TextLabel*>(v) || dynamic_cast<Button*>(v) || dynamic_cast<ProgressIndicator*>(v) ||
           dynamic_cast<TextField*>(v) || dynamic_cast<PopUpButton*>(v) || dynamic_cast<Stepper*>(v) ||
           dynamic_cast<Separator*>(v) || IsTabView(v) || IsScrollView(v) || IsPassiveControl(v) ||
           IsTextView(v) || IsDatePicker(v) || IsOutlineView(v) || v->DrawsItself();
}

bool IsContainerControl(View* view)
{
    return IsTabView(view) || IsScrollView(view);
}

namespace {
GtkWidget* MakeWidgetOfKind(View* view);
}

GtkWidget* MakeControlWidget(View* view)
{
    GtkWidget* w = MakeWidgetOfKind(view);
    // Containers and self-drawn views keep their own painting.
    if (w && !view->DrawsItself() && !IsContainerControl(view)) {
        Connect(w, "draw", DrawOverWidget, view);
        WatchCrossings(w, view);
    }
    return w;
}

namespace {

GtkWidget* MakeWidgetOfKind(View* view)
{
    if (IsTabView(view))
        return MakeTabViewWidget(view);
    if (IsScrollView(view))
        return MakeScrollViewWidget(view);
    if (IsPassiveControl(view))
        return MakePassiveControlWidget(view);
    if (IsTextView(view))
        return MakeTextViewWidget(view);
    if (IsDatePicker(view))
        return MakeDatePickerWidget(view);
    if (IsOutlineView(view))
        return MakeOutlineViewWidget(view);
    if (auto* label = dynamic_cast<TextLabel*>(view))
        return gtk_label_new(label->text.c_str());
    if (auto* button = dynamic_cast<Button*>(view)) {
        GtkWidget* w = button->buttonType == 3 ? gtk_check_button_new_with_label(button->title.c_str())
                       : button->buttonType == 4
                           ? gtk_radio_button_new_with_label(nullptr, button->title.c_str())
                       : button->buttonType == 1 ? gtk_toggle_button_new_with_label(button->title.c_str())
                                                 : gtk_button_new_with_label(button->title.c_str());
        if (button->buttonType == 4) {
            // The model groups radio buttons; a hidden partner in the widget's
            // own GTK group lets it show off.
            GtkWidget* partner = gtk_radio_button_new_from_widget(GTK_RADIO_BUTTON(w));
            g_object_ref_sink(partner);
            g_object_set_data_full(G_OBJECT(w), "klangor-off", partner, g_object_unref);
        }
        Connect(w, "clicked", OnButtonClicked, button);
        Connect(w, "button-press-event", OnButtonPress, button);
        Connect(w, "button-release-event", OnButtonRelease, button);
        g_object_set_data(G_OBJECT(w), kRoutesPointerKey, GINT_TO_POINTER(1));
        // The model decides which control has the keyboard.
        gtk_widget_set_focus_on_click(w, FALSE);
        return w;
    }
    if (dynamic_cast<ProgressIndicator*>(view))
        return gtk_progress_bar_new();
    if (auto* combo = dynamic_cast<ComboBox*>(view)) {
        GtkWidget* w = gtk_combo_box_text_new_with_entry();
        WireEntry(gtk_bin_get_child(GTK_BIN(w)), combo);
        Connect(w, "changed", OnComboChanged, combo);
        Connect(w, "notify::popup-shown", OnComboPopupShown, combo);
        return w;
    }
    if (auto* field = dynamic_cast<TextField*>(view)) {
        GtkWidget* w = gtk_entry_new();
        gtk_entry_set_has_frame(GTK_ENTRY(w), TRUE);
        gtk_entry_set_width_chars(GTK_ENTRY(w), 1);
        WireEntry(w, field);
        return w;
    }
    if (auto* popup = dynamic_cast<PopUpButton*>(view)) {
        GtkWidget* w = gtk_combo_box_text_new();
        gtk_combo_box_set_row_separator_func(GTK_COMBO_BOX(w), IsSeparatorRow, nullptr, nullptr);
        Connect(w, "changed", OnPopUpChanged, popup);
        Connect(w, "notify::popup-shown", OnPopUpShown, popup);
        return w;
    }
    if (auto* stepper = dynamic_cast<Stepper*>(view)) {
        GtkWidget* w = gtk_drawing_area_new();
        gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
        Connect(w, "draw", DrawStepper, stepper);
        Connect(w, "button-press-event", OnStepperPress, stepper);
        Connect(w, "button-release-event", OnPointerRelease, stepper);
        g_object_set_data(G_OBJECT(w), kRoutesPointerKey, GINT_TO_POINTER(1));
        return w;
    }
    if (dynamic_cast<Separator*>(view))
        return gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
    if (view->DrawsItself()) {
        GtkWidget* w = gtk_drawing_area_new();
        gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                     GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
        Connect(w, "draw", DrawSelfDrawnView, view);
        Connect(w, "button-press-event", OnSelfDrawnPress, view);
        Connect(w, "button-release-event", OnSelfDrawnPress, view);
        Connect(w, "motion-notify-event", OnSelfDrawnMotion, view);
        Connect(w, "scroll-event", OnSelfDrawnScroll, view);
        Connect(w, "notify::scale-factor", OnSelfDrawnScaleChanged, view);
        g_object_set_data(G_OBJECT(w), kRoutesPointerKey, GINT_TO_POINTER(1));
        return w;
    }
    return nullptr;
}

} // namespace

gboolean PaintViewOnWidgetPixels(View* view, GtkWidget* widget, cairo_t* cr)
{
    return PaintViewOnWidget(view, widget, cr);
}

void GrabFocusQuietly(GtkWidget* widget)
{
    Updating quiet;
    gtk_widget_grab_focus(widget);
}

GtkWidget* FocusWidget(View* view, GtkWidget* widget)
{
    if (dynamic_cast<ComboBox*>(view))
        return gtk_bin_get_child(GTK_BIN(widget));
    if (IsTextView(view))
        return TextViewOf(widget);
    if (IsOutlineView(view))
        return TreeViewOf(widget);
    return widget;
}

namespace {

// Indeterminate bars move on a timer of their own while any shows.
std::vector<GtkWidget*>& PulsingBars()
{
    static std::vector<GtkWidget*> bars;
    return bars;
}

platform::RunLoop::Id gPulseTimer = 0;

void ForgetBar(gpointer data, GObject* gone)
{
    (void)data;
    auto& bars = PulsingBars();
    bars.erase(std::remove(bars.begin(), bars.end(), reinterpret_cast<GtkWidget*>(gone)), bars.end());
}

void Pulse(GtkWidget* bar, bool on)
{
    auto& bars = PulsingBars();
    bool listed = std::find(bars.begin(), bars.end(), bar) != bars.end();
    if (on && !listed) {
        bars.push_back(bar);
        g_object_weak_ref(G_OBJECT(bar), ForgetBar, nullptr);
        gtk_progress_bar_pulse(GTK_PROGRESS_BAR(bar));
    } else if (!on && listed) {
        g_object_weak_unref(G_OBJECT(bar), ForgetBar, nullptr);
        bars.erase(std::remove(bars.begin(), bars.end(), bar), bars.end());
    }
    if (!bars.empty() && !gPulseTimer)
        gPulseTimer = platform::RunLoop::AddRepeatingTimer(100, [] {
            for (GtkWidget* b : PulsingBars())
                if (gtk_widget_get_mapped(b))
                    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(b));
            if (PulsingBars().empty()) {
                gPulseTimer = 0;
                return false;
            }
            return true;
        });
}

// The text, prompt and, when the model changed it, the selection of a field.
void UpdateEntry(TextField* field, GtkWidget* entry)
{
    // A change of the person's is on its way to the model.
    if (g_object_get_data(G_OBJECT(entry), "klangor-change-due"))
        return;
    bool textSet = false;
    if (field->StringValue() != gtk_entry_get_text(GTK_ENTRY(entry))) {
        gtk_entry_set_text(GTK_ENTRY(entry), field->StringValue().c_str());
        textSet = true;
    }
    const char* prompt = gtk_entry_get_placeholder_text(GTK_ENTRY(entry));
    if (field->placeholder != (prompt ? prompt : ""))
        gtk_entry_set_placeholder_text(GTK_ENTRY(entry), field->placeholder.c_str());
    AgreedSelection& a = Agreed(entry);
    if (!field->IsEditing()) {
        a.valid = false;
        return;
    }
    size_t start = field->SelectionStart(), end = field->SelectionEnd();
    if (!textSet && a.valid && a.start == start && a.end == end)
        return;
    size_t shownStart = 0, shownEnd = 0;
    EntrySelection(entry, field->Text16(), &shownStart, &shownEnd);
    if (shownStart != start || shownEnd != end)
        GiveSelection(entry, field->Text16(), start, end);
    a = {start, end, true};
}

} // namespace

void UpdateControlWidget(View* view, GtkWidget* w)
{
    Updating quiet;
    if (view->DrawsOverWidget() && view->NeedsDisplay())
        gtk_widget_queue_draw(w);
    if (view->DrawsItself()) {
        if (view->NeedsDisplay())
            gtk_widget_queue_draw(w);
        return;
    }
    if (IsTabView(view)) {
        UpdateTabViewWidget(view, w);
        return;
    }
    if (IsScrollView(view)) {
        UpdateScrollViewWidget(view, w);
        return;
    }
    if (IsPassiveControl(view)) {
        UpdatePassiveControlWidget(view, w);
        return;
    }
    if (IsTextView(view)) {
        UpdateTextViewWidget(view, w);
        return;
    }
    if (IsDatePicker(view)) {
        UpdateDatePickerWidget(view, w);
        return;
    }
    if (IsOutlineView(view)) {
        UpdateOutlineViewWidget(view, w);
        return;
    }
    if (auto* label = dynamic_cast<TextLabel*>(view)) {
        if (label->text != gtk_label_get_text(GTK_LABEL(w)))
            gtk_label_set_text(GTK_LABEL(w), label->text.c_str());
        if (bool(gtk_widget_get_sensitive(w)) != label->enabled)
            gtk_widget_set_sensitive(w, label->enabled);
        PangoEllipsizeMode ellipsize = label->truncation == 1   ? PANGO_ELLIPSIZE_MIDDLE
                                       : label->truncation == 2 ? PANGO_ELLIPSIZE_END
                                                                : PANGO_ELLIPSIZE_NONE;
        if (gtk_label_get_ellipsize(GTK_LABEL(w)) != ellipsize)
            gtk_label_set_ellipsize(GTK_LABEL(w), ellipsize);
        float xalign = label->alignment == 1 ? 0.5f : label->alignment == 2 ? 1.0f : 0.0f;
        if (gtk_label_get_xalign(GTK_LABEL(w)) != xalign)
            gtk_label_set_xalign(GTK_LABEL(w), xalign);
        if (bool(gtk_label_get_line_wrap(GTK_LABEL(w))) != (label->truncation == 0))
            gtk_label_set_line_wrap(GTK_LABEL(w), label->truncation == 0);
        float yalign = DrawsOnOneLine(*label) ? 0.5f : 0.0f;
        if (gtk_label_get_yalign(GTK_LABEL(w)) != yalign)
            gtk_label_set_yalign(GTK_LABEL(w), yalign);
    } else if (auto* button = dynamic_cast<Button*>(view)) {
        if (bool(gtk_widget_get_sensitive(w)) != button->enabled)
            gtk_widget_set_sensitive(w, button->enabled);
        // A push button without a title is a dialog's Help button.
        std::string title = button->title.empty() && !GTK_IS_TOGGLE_BUTTON(w) ? "?" : button->title;
        if (title != gtk_button_get_label(GTK_BUTTON(w)))
            gtk_button_set_label(GTK_BUTTON(w), title.c_str());
        // A button the toolkit paints over takes the frame it is given: GTK's
        // hidden label must not widen it over its neighbours.
        if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(w));
            child && GTK_IS_LABEL(child) && view->DrawsOverWidget() &&
            gtk_label_get_ellipsize(GTK_LABEL(child)) != PANGO_ELLIPSIZE_END)
            gtk_label_set_ellipsize(GTK_LABEL(child), PANGO_ELLIPSIZE_END);
        if (auto* partner = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(w), "klangor-off")))
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button->state ? w : partner), TRUE);
        else if (GTK_IS_TOGGLE_BUTTON(w))
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), button->state != 0);
    } else if (auto* bar = dynamic_cast<ProgressIndicator*>(view)) {
        Pulse(w, bar->indeterminate);
        if (!bar->indeterminate) {
            double range = bar->maxValue - bar->minValue;
            double fraction = std::clamp(range > 0 ? (bar->value - bar->minValue) / range : 0, 0.0, 1.0);
            if (gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(w)) != fraction)
                gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(w), fraction);
        }
    } else if (auto* combo = dynamic_cast<ComboBox*>(view)) {
        std::vector<std::string> rows;
        int n = combo->numberOfItems ? combo->numberOfItems() : 0;
        for (int i = 0; i < n; ++i)
            rows.push_back(combo->itemText ? combo->itemText(i) : std::string());
        if (rows != CurrentRows(GTK_COMBO_BOX(w)))
            SetComboItems(GTK_COMBO_BOX_TEXT(w), rows);
        GtkWidget* entry = gtk_bin_get_child(GTK_BIN(w));
        UpdateEntry(combo, entry);
        if (bool(gtk_widget_get_sensitive(w)) != combo->IsEnabled())
            gtk_widget_set_sensitive(w, combo->IsEnabled());
    } else if (auto* field = dynamic_cast<TextField*>(view)) {
        if (bool(gtk_entry_get_visibility(GTK_ENTRY(w))) != !field->secure)
            gtk_entry_set_visibility(GTK_ENTRY(w), !field->secure);
        if (bool(gtk_editable_get_editable(GTK_EDITABLE(w))) != field->editable)
            gtk_editable_set_editable(GTK_EDITABLE(w), field->editable);
        float align = field->alignment == 1 ? 0.5f : field->alignment == 2 ? 1.0f : 0.0f;
        if (gtk_entry_get_alignment(GTK_ENTRY(w)) != align)
            gtk_entry_set_alignment(GTK_ENTRY(w), align);
        if (bool(gtk_widget_get_sensitive(w)) != field->IsEnabled())
            gtk_widget_set_sensitive(w, field->IsEnabled());
        UpdateEntry(field, w);
    } else if (auto* popup = dynamic_cast<PopUpButton*>(view)) {
        std::vector<std::string> rows;
        for (size_t i = popup->pullsDown ? 1 : 0; i < popup->items.size(); ++i)
            rows.push_back(popup->items[i].separator ? "\x1f" : popup->items[i].title);
        if (rows != CurrentRows(GTK_COMBO_BOX(w)))
            SetComboItems(GTK_COMBO_BOX_TEXT(w), rows);
        int sel = popup->SelectedItem();
        int row = sel < 0 ? -1 : sel - (popup->pullsDown ? 1 : 0);
        if (gtk_combo_box_get_active(GTK_COMBO_BOX(w)) != row)
            gtk_combo_box_set_active(GTK_COMBO_BOX(w), row);
        if (bool(gtk_widget_get_sensitive(w)) != popup->IsEnabled())
            gtk_widget_set_sensitive(w, popup->IsEnabled());
    } else if (auto* stepper = dynamic_cast<Stepper*>(view)) {
        if (bool(gtk_widget_get_sensitive(w)) != stepper->IsEnabled())
            gtk_widget_set_sensitive(w, stepper->IsEnabled());
        gtk_widget_queue_draw(w);
    }
}

} // namespace platform::gtk
