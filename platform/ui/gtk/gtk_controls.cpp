#include "platform/ui/gtk/gtk_controls.h"

#include "platform/ui/gtk/gtk_scroll_view.h"

#include "platform/ui/gtk/gtk_tab_view.h"

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"

#include <algorithm>
#include <string>

namespace plat::gtk {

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

uint32_t ModelFlags(guint state)
{
    uint32_t f = 0;
    if (state & GDK_SHIFT_MASK)
        f |= kFlagShift;
    if (state & GDK_CONTROL_MASK)
        f |= kFlagCommand;
    if (state & GDK_MOD1_MASK)
        f |= kFlagOption;
    if (state & GDK_SUPER_MASK)
        f |= kFlagControl;
    return f;
}

// A key press on a mirrored field becomes the model's key event, so typing,
// Tab, undo and the numeric keys behave as the model says.
gboolean OnFieldKey(GtkWidget*, GdkEventKey* ev, gpointer data)
{
    auto* view = static_cast<View*>(data);
    Window* w = view->GetWindow();
    if (!w || ev->is_modifier)
        return FALSE;
    Ref<View> keep(view);
    if (w->FirstResponder() != view)
        w->MakeFirstResponder(view);
    Event e;
    e.type = ev->type == GDK_KEY_RELEASE ? EventType::KeyUp : EventType::KeyDown;
    e.window = w;
    e.modifierFlags = ModelFlags(ev->state);
    uint16_t code = KeyCodeFromEvdev(int(ev->hardware_keycode) - 8);
    e.keyCode = code == 0xFFFF ? 0 : code;
    guint32 ch = gdk_keyval_to_unicode(ev->keyval);
    if (ev->keyval == GDK_KEY_Tab || ev->keyval == GDK_KEY_ISO_Left_Tab) {
        e.keyCode = kKeyTab;
        ch = '\t';
    } else if (ev->keyval == GDK_KEY_Return || ev->keyval == GDK_KEY_KP_Enter) {
        e.keyCode = kKeyReturn;
        ch = '\r';
    } else if (ev->keyval == GDK_KEY_BackSpace) {
        e.keyCode = kKeyDelete;
        ch = 0x7F;
    }
    if (ch && ch < 0x10000) {
        e.characters = std::u16string(1, char16_t(ch));
        e.charactersIgnoringModifiers =
            std::u16string(1, char16_t(gdk_keyval_to_unicode(gdk_keyval_to_lower(ev->keyval))));
        if (e.charactersIgnoringModifiers[0] == 0)
            e.charactersIgnoringModifiers = e.characters;
    }
    if (e.modifierFlags & kFlagCommand)
        e.characters.clear();
    Application::Shared().SendEvent(e);
    return TRUE;
}

gboolean OnFieldFocusIn(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* view = static_cast<View*>(data);
    if (Window* w = view->GetWindow(); w && w->FirstResponder() != view && !gUpdating)
        w->MakeFirstResponder(view);
    return FALSE;
}

gboolean OnFieldRightPress(GtkWidget*, GdkEventButton* ev, gpointer data)
{
    if (ev->button != 3)
        return FALSE;
    // The window decides what a right click does; no GTK menu.
    Ref<View> keep(static_cast<View*>(data));
    keep->RightMouseDown(Event{});
    return TRUE;
}

// Changes GTK makes on its own (a middle-click paste, a drop) go through the
// model's edit path; a refused change is put back.
void OnEntryChanged(GtkEditable* editable, gpointer data)
{
    if (gUpdating)
        return;
    // A row picked in a combo's list fills the entry; the pick reports it.
    GtkWidget* combo = gtk_widget_get_ancestor(GTK_WIDGET(editable), GTK_TYPE_COMBO_BOX);
    if (combo && gtk_combo_box_get_active(GTK_COMBO_BOX(combo)) >= 0)
        return;
    auto* field = static_cast<TextField*>(data);
    Ref<View> keep(field);
    std::u16string now = ToUtf16(gtk_entry_get_text(GTK_ENTRY(editable)));
    if (now != field->Text16())
        field->ReplaceAllFromUser(now, size_t(std::max(0, gtk_editable_get_position(editable))));
    if (field->Text16() != now) {
        Updating u;
        gtk_entry_set_text(GTK_ENTRY(editable), field->StringValue().c_str());
    }
}

void OnPasteClipboard(GtkEntry* entry, gpointer data)
{
    auto* field = static_cast<TextField*>(data);
    // The model pastes (or refuses) from its own clipboard.
    g_signal_stop_emission_by_name(entry, "paste-clipboard");
    Ref<View> keep(field);
    field->Paste();
}

void WireEntry(GtkWidget* entry, TextField* field)
{
    Connect(entry, "key-press-event", OnFieldKey, field);
    Connect(entry, "focus-in-event", OnFieldFocusIn, field);
    Connect(entry, "button-press-event", OnFieldRightPress, field);
    Connect(entry, "changed", OnEntryChanged, field);
    Connect(entry, "paste-clipboard", OnPasteClipboard, field);
}

void OnButtonClicked(GtkButton*, gpointer data)
{
    if (gUpdating)
        return;
    auto* button = static_cast<Button*>(data);
    Ref<View> keep(button);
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

void OnComboPopupShown(GObject* combo, GParamSpec*, gpointer data)
{
    if (gUpdating)
        return;
    auto* box = static_cast<ComboBox*>(data);
    gboolean shown = FALSE;
    g_object_get(combo, "popup-shown", &shown, nullptr);
    Ref<View> keep(box);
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

gboolean OnStepperPress(GtkWidget* w, GdkEventButton* ev, gpointer data)
{
    if (ev->button != 1 || ev->type != GDK_BUTTON_PRESS)
        return FALSE;
    auto* stepper = static_cast<Stepper*>(data);
    Ref<View> keep(stepper);
    if (ev->y < gtk_widget_get_allocated_height(w) / 2.0)
        stepper->ClickUp();
    else
        stepper->ClickDown();
    return TRUE;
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
           dynamic_cast<Separator*>(v) || IsTabView(v) || IsScrollView(v);
}

bool IsContainerControl(View* view)
{
    return IsTabView(view) || IsScrollView(view);
}

GtkWidget* MakeControlWidget(View* view)
{
    if (IsTabView(view))
        return MakeTabViewWidget(view);
    if (IsScrollView(view))
        return MakeScrollViewWidget(view);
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
        return w;
    }
    if (auto* stepper = dynamic_cast<Stepper*>(view)) {
        GtkWidget* w = gtk_drawing_area_new();
        gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK);
        Connect(w, "draw", DrawStepper, stepper);
        Connect(w, "button-press-event", OnStepperPress, stepper);
        return w;
    }
    if (dynamic_cast<Separator*>(view))
        return gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
    return nullptr;
}

GtkWidget* FocusWidget(View* view, GtkWidget* widget)
{
    if (dynamic_cast<ComboBox*>(view))
        return gtk_bin_get_child(GTK_BIN(widget));
    return widget;
}

void UpdateControlWidget(View* view, GtkWidget* w)
{
    Updating quiet;
    if (IsTabView(view)) {
        UpdateTabViewWidget(view, w);
        return;
    }
    if (IsScrollView(view)) {
        UpdateScrollViewWidget(view, w);
        return;
    }
    if (auto* label = dynamic_cast<TextLabel*>(view)) {
        if (label->text != gtk_label_get_text(GTK_LABEL(w)))
            gtk_label_set_text(GTK_LABEL(w), label->text.c_str());
        gtk_label_set_ellipsize(GTK_LABEL(w), label->truncation == 1   ? PANGO_ELLIPSIZE_MIDDLE
                                              : label->truncation == 2 ? PANGO_ELLIPSIZE_END
                                                                       : PANGO_ELLIPSIZE_NONE);
        gtk_label_set_xalign(GTK_LABEL(w), label->alignment == 1   ? 0.5f
                                           : label->alignment == 2 ? 1.0f
                                                                   : 0.0f);
        gtk_label_set_line_wrap(GTK_LABEL(w), label->truncation == 0);
    } else if (auto* button = dynamic_cast<Button*>(view)) {
        gtk_widget_set_sensitive(w, button->enabled);
        // A push button without a title is a dialog's Help button.
        std::string title = button->title.empty() && !GTK_IS_TOGGLE_BUTTON(w) ? "?" : button->title;
        if (title != gtk_button_get_label(GTK_BUTTON(w)))
            gtk_button_set_label(GTK_BUTTON(w), title.c_str());
        if (auto* partner = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(w), "klangor-off")))
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button->state ? w : partner), TRUE);
        else if (GTK_IS_TOGGLE_BUTTON(w))
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), button->state != 0);
    } else if (auto* bar = dynamic_cast<ProgressIndicator*>(view)) {
        if (bar->indeterminate)
            gtk_progress_bar_pulse(GTK_PROGRESS_BAR(w));
        else {
            double range = bar->maxValue - bar->minValue;
            double fraction = range > 0 ? (bar->value - bar->minValue) / range : 0;
            gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(w), std::clamp(fraction, 0.0, 1.0));
        }
    } else if (auto* combo = dynamic_cast<ComboBox*>(view)) {
        std::vector<std::string> rows;
        int n = combo->numberOfItems ? combo->numberOfItems() : 0;
        for (int i = 0; i < n; ++i)
            rows.push_back(combo->itemText ? combo->itemText(i) : std::string());
        if (rows != CurrentRows(GTK_COMBO_BOX(w)))
            SetComboItems(GTK_COMBO_BOX_TEXT(w), rows);
        GtkWidget* entry = gtk_bin_get_child(GTK_BIN(w));
        if (combo->StringValue() != gtk_entry_get_text(GTK_ENTRY(entry)))
            gtk_entry_set_text(GTK_ENTRY(entry), combo->StringValue().c_str());
        gtk_entry_set_placeholder_text(GTK_ENTRY(entry), combo->placeholder.c_str());
        gtk_widget_set_sensitive(w, combo->IsEnabled());
        if (combo->IsEditing())
            gtk_editable_set_position(GTK_EDITABLE(entry), int(combo->SelectionEnd()));
    } else if (auto* field = dynamic_cast<TextField*>(view)) {
        if (field->StringValue() != gtk_entry_get_text(GTK_ENTRY(w)))
            gtk_entry_set_text(GTK_ENTRY(w), field->StringValue().c_str());
        gtk_entry_set_visibility(GTK_ENTRY(w), !field->secure);
        gtk_editable_set_editable(GTK_EDITABLE(w), field->editable);
        gtk_entry_set_placeholder_text(GTK_ENTRY(w), field->placeholder.c_str());
        gtk_entry_set_alignment(GTK_ENTRY(w), field->alignment == 1   ? 0.5f
                                              : field->alignment == 2 ? 1.0f
                                                                      : 0.0f);
        gtk_widget_set_sensitive(w, field->IsEnabled());
        if (field->IsEditing()) {
            if (field->SelectionStart() != field->SelectionEnd())
                gtk_editable_select_region(GTK_EDITABLE(w), int(field->SelectionStart()),
                                           int(field->SelectionEnd()));
            else
                gtk_editable_set_position(GTK_EDITABLE(w), int(field->SelectionEnd()));
        }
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
        gtk_widget_set_sensitive(w, popup->IsEnabled());
    } else if (auto* stepper = dynamic_cast<Stepper*>(view)) {
        gtk_widget_set_sensitive(w, stepper->IsEnabled());
        gtk_widget_queue_draw(w);
    }
}

} // namespace plat::gtk
