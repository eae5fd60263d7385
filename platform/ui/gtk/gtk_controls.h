#pragma once

// Private to the GTK backend: the GTK widget of each native control of the
// model (GtkButton, GtkCheckButton, GtkRadioButton, GtkEntry, GtkComboBoxText
// with and without entry, a drawn stepper, GtkSeparator, GtkLabel,
// GtkProgressBar). Input on a widget goes back into the model: key presses on
// entries as model key events, clicks and picks as the model's actions.

#include "platform/graphics/geometry.h"

#include <gtk/gtk.h>

namespace platform {
class View;
}

namespace platform::gtk {

bool IsMirroredControl(View* view);
// Controls whose subviews hold controls of their own (tab views).
bool IsContainerControl(View* view);
GtkWidget* MakeControlWidget(View* view);
// Brings the widget up to date with the model; never fires the widget's
// handlers back into the model.
void UpdateControlWidget(View* view, GtkWidget* widget);
// The widget that takes the keyboard focus for the control.
GtkWidget* FocusWidget(View* view, GtkWidget* widget);
// Gives the widget the focus for the model's first responder; the select-all
// a GTK entry does on focus is not the person's selection.
void GrabFocusQuietly(GtkWidget* widget);

// Marks widgets whose presses and releases the backend hands to the model
// as the control's own mouse events.
inline constexpr const char* kRoutesPointerKey = "klangor-routes-pointer";
// A press or release on the control's widget as the model's mouse event at
// that place of the window (gtk_backend.cpp); false when the control shows
// in no mirror.
bool SendPointerToModel(View* view, GtkWidget* widget, GdkEventButton* event);
// A move (a drag while a button is held) or a wheel turn over the widget as the
// model's event at that place of the window; smooth scrolling gives precise deltas.
bool SendMotionToModel(View* view, GtkWidget* widget, GdkEventMotion* event);
bool SendScrollToModel(View* view, GtkWidget* widget, GdkEventScroll* event);
// The pointer at a root position (entering, leaving or moving over a control
// the toolkit draws over) as the model's move, so its tracking areas hear it.
bool SendHoverToModel(View* view, double xRoot, double yRoot, guint32 time, guint state);
// A point of the widget in the model window's base space; false when the
// control shows in no mirror.
bool WindowPointOfWidget(View* view, GtkWidget* widget, double x, double y, platform::Point* inWindow);
// The view's draw pass on a bitmap of the widget's device pixels, painted
// at the widget's scale: the toolkit's drawing in place of the theme's.
gboolean PaintViewOnWidget(View* view, GtkWidget* widget, cairo_t* cr);

// The view's own drawing on the widget, at the widget's scale (views that
// draw themselves, and the title-bar accessory).
gboolean PaintViewOnWidgetPixels(View* view, GtkWidget* widget, cairo_t* cr);

} // namespace platform::gtk
