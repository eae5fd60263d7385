/*
 * Shows a model date picker either as a row of spin buttons or, when the frame is low, as a single
 * text entry. Edits run from the widget's signal to a handler that reads the picker's value as
 * local time, overwrites the edited fields and hands the result to SetValueFromUser.
 * UpdateDatePickerWidget goes the other way and raises gSetting, so that the signals its own
 * writes cause are ignored. Child widgets are found again through object data on the box, which
 * also tells the two forms apart.
 */
#include "platform/ui/gtk/gtk_date_picker.h"

#include "platform/ui/date_picker.h"

#include <cstdio>
#include <string>

namespace platform::gtk {

namespace {

// Above zero while UpdateDatePickerWidget writes to the widgets. GTK emits "changed" and
// "value-changed" for program writes too, within the call, so the handlers test this first.
int gSetting = 0;

// The order is shared with the parts table and the values array: index 0 is the year, 5 the
// second.
constexpr const char* kSpinKeys[] = {"klangor-year", "klangor-month",  "klangor-day",
                                     "klangor-hour", "klangor-minute", "klangor-second"};

GtkWidget* Spin(GtkWidget* box, int index)
{
    return static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(box), kSpinKeys[index]));
}

int SpinValue(GtkWidget* box, int index)
{
    return gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(Spin(box, index)));
}

// Runs when a signal closure is finalized and gives back the Retain made for that one connection.
void ReleaseView(gpointer data, GClosure*)
{
    static_cast<View*>(data)->Release();
}

void OnSpinChanged(GtkSpinButton* spin, gpointer data)
{
    if (gSetting)
        return;
    GtkWidget* box = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(spin), "klangor-box"));
    auto* picker = static_cast<DatePicker*>(data);
    Ref<View> keep(picker);
    // Starting from the current value keeps what the spins don't show: a date-only picker standing
    // at 14:30 still has 14:30 after its day changes.
    LocalDateTime l = ToLocal(picker->Value());
    l.year = SpinValue(box, 0);
    l.month = SpinValue(box, 1);
    l.day = SpinValue(box, 2);
    if (picker->showsTime) {
        l.hour = SpinValue(box, 3);
        l.minute = SpinValue(box, 4);
        l.second = SpinValue(box, 5);
    }
    picker->SetValueFromUser(FromLocal(l));
}

// A picker placed in one line of a form has no room for the spin buttons'
// arrows above and below their fields: it is one text field then, holding
// "YYYY-MM-DD hh:mm:ss" (the date alone without the time); a text that
// reads as a moment sets it.
constexpr const char* kEntryKey = "klangor-date-entry";

std::string EntryText(DatePicker* picker)
{
    const LocalDateTime l = ToLocal(picker->Value());
    char text[64];
    if (picker->showsTime)
        snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", l.year, l.month, l.day, l.hour, l.minute,
                 l.second);
    else
        snprintf(text, sizeof text, "%04d-%02d-%02d", l.year, l.month, l.day);
    return text;
}

// Runs on each edit of the text, so unfinished input is normal: "2024-1" fills two fields of three
// and is ignored. Leading zeros aren't needed; "2024-1-5" reads as a date. A date-only picker
// keeps its time of day, since sscanf leaves those fields as they were.
void OnEntryChanged(GtkEditable* editable, gpointer data)
{
    if (gSetting)
        return;
    auto* picker = static_cast<DatePicker*>(data);
    Ref<View> keep(picker);
    LocalDateTime l = ToLocal(picker->Value());
    const char* text = gtk_entry_get_text(GTK_ENTRY(editable));
    int n = picker->showsTime
                ? sscanf(text, "%d-%d-%d %d:%d:%d", &l.year, &l.month, &l.day, &l.hour, &l.minute, &l.second)
                : sscanf(text, "%d-%d-%d", &l.year, &l.month, &l.day);
    if (n != (picker->showsTime ? 6 : 3) || l.month < 1 || l.month > 12 || l.day < 1 || l.day > 31 ||
        l.hour < 0 || l.hour > 23 || l.minute < 0 || l.minute > 59 || l.second < 0 || l.second > 59)
        return;
    picker->SetValueFromUser(FromLocal(l));
}

GtkWidget* MakeEntryPicker(View* view)
{
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    GtkWidget* entry = gtk_entry_new();
    // 19 is the length of "YYYY-MM-DD hh:mm:ss".
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 19);
    g_object_set_data(G_OBJECT(box), kEntryKey, entry);
    view->Retain();
    g_signal_connect_data(entry, "changed", G_CALLBACK(OnEntryChanged), view, ReleaseView, GConnectFlags(0));
    gtk_box_pack_start(GTK_BOX(box), entry, TRUE, TRUE, 0);
    return box;
}

} // namespace

bool IsDatePicker(View* view)
{
    return dynamic_cast<DatePicker*>(view) != nullptr;
}

// The form is chosen once, from the height at creation; a later resize doesn't change it.
GtkWidget* MakeDatePickerWidget(View* view)
{
    if (view->Frame().height < 48)
        return MakeEntryPicker(view);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    // One row for each spin: its range and the separator label packed after it, null for none.
    struct Part
    {
        double min, max;
        const char* after;
    } parts[] = {{1900, 9999, "-"}, {1, 12, "-"}, {1, 31, "  "},
                 {0, 23, ":"},      {0, 59, ":"}, {0, 59, nullptr}};
    for (int i = 0; i < 6; ++i) {
        GtkWidget* spin = gtk_spin_button_new_with_range(parts[i].min, parts[i].max, 1);
        // All but the year wrap around. Each spin turns on its own: minute 59 goes to 0 and the
        // hour stays.
        gtk_spin_button_set_wrap(GTK_SPIN_BUTTON(spin), i > 0);
        gtk_orientable_set_orientation(GTK_ORIENTABLE(spin), GTK_ORIENTATION_VERTICAL);
        gtk_entry_set_width_chars(GTK_ENTRY(spin), i == 0 ? 4 : 2);
        g_object_set_data(G_OBJECT(box), kSpinKeys[i], spin);
        // Lets OnSpinChanged get from the spin that moved to its siblings.
        g_object_set_data(G_OBJECT(spin), "klangor-box", box);
        // One reference for each connection, as ReleaseView runs once for each of the six
        // closures.
        view->Retain();
        g_signal_connect_data(spin, "value-changed", G_CALLBACK(OnSpinChanged), view, ReleaseView,
                              GConnectFlags(0));
        gtk_box_pack_start(GTK_BOX(box), spin, FALSE, FALSE, 0);
        if (parts[i].after) {
            GtkWidget* label = gtk_label_new(parts[i].after);
            g_object_set_data(G_OBJECT(spin), "klangor-after", label);
            gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
        }
    }
    return box;
}

void UpdateDatePickerWidget(View* view, GtkWidget* box)
{
    auto* picker = static_cast<DatePicker*>(view);
    ++gSetting;
    if (auto* entry = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(box), kEntryKey))) {
        // Not while the person types into it: a moment typed half-way stays as typed.
        const std::string text = EntryText(picker);
        // Rewriting equal text would move the caret and emit signals for nothing.
        if (!gtk_widget_has_focus(entry) && text != gtk_entry_get_text(GTK_ENTRY(entry)))
            gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
        if (bool(gtk_widget_get_sensitive(box)) != picker->IsEnabled())
            gtk_widget_set_sensitive(box, picker->IsEnabled());
        // This early return must lower the counter as well, or the person's later edits would all
        // be ignored.
        --gSetting;
        return;
    }
    LocalDateTime l = ToLocal(picker->Value());
    int values[] = {l.year, l.month, l.day, l.hour, l.minute, l.second};
    for (int i = 0; i < 6; ++i) {
        GtkWidget* spin = Spin(box, i);
        // The spins change one at a time. Going from 2023-12-31 to 2024-01-01, the year's signal
        // comes while month and day still read 12 and 31; without gSetting the model would be
        // given 2024-12-31.
        if (gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(spin)) != values[i])
            gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), values[i]);
        bool shown = i < 3 || picker->showsTime;
        gtk_widget_set_visible(spin, shown);
        // The separators after the day and inside the time go with the time.
        auto* label = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(spin), "klangor-after"));
        if (label && i >= 2)
            gtk_widget_set_visible(label, picker->showsTime);
    }
    if (bool(gtk_widget_get_sensitive(box)) != picker->IsEnabled())
        gtk_widget_set_sensitive(box, picker->IsEnabled());
    --gSetting;
}

} // namespace platform::gtk
