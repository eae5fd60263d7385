#pragma once

// Finding a GTK menu item by its label and clicking a widget with real X
// input. Apart from the main-window fixture, which must stay free of X headers
// (they define None and Success, which the headless injection header uses).

#include "tests/xtest_input.h"

#include <gtk/gtk.h>

#include <string>

// The item of a GTK menu shell with that label.
inline GtkWidget* FindItem(GtkWidget* shell, const std::string& label)
{
    if (!shell)
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    GtkWidget* found = nullptr;
    for (GList* c = children; c && !found; c = c->next)
        if (GTK_IS_MENU_ITEM(c->data)) {
            const char* text = gtk_menu_item_get_label(GTK_MENU_ITEM(c->data));
            if (text && label == text)
                found = GTK_WIDGET(c->data);
        }
    g_list_free(children);
    return found;
}

// A real click in the middle of a GTK widget.
using xtest::ClickWidget;
