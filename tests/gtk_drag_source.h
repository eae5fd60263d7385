#pragma once

// Another program's drag source for drag-and-drop GUI tests: a plain GTK
// popup window that offers its URIs as text/uri-list when dragged with the
// first button, and notes when it is mapped and when a drag begins and ends.

#include <gtk/gtk.h>

#include <string>
#include <vector>

struct GtkUriDragSource
{
    std::vector<std::string> uris;
    GtkWidget* window = nullptr;
    bool mapped = false;
    bool began = false;
    bool ended = false;

    // Creates and shows the 100 x 100 window with its top-left at (x, y) on
    // the X screen; the caller destroys window.
    void Show(int x, int y)
    {
        window = gtk_window_new(GTK_WINDOW_POPUP);
        gtk_window_move(GTK_WINDOW(window), x, y);
        gtk_window_resize(GTK_WINDOW(window), 100, 100);
        static GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
        gtk_drag_source_set(window, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_COPY);
        g_signal_connect(window, "drag-data-get", G_CALLBACK(OnDataGet), this);
        g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer s) {
                             static_cast<GtkUriDragSource*>(s)->mapped = true;
                             return FALSE;
                         }),
                         this);
        g_signal_connect(window, "drag-begin", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer s) {
                             static_cast<GtkUriDragSource*>(s)->began = true;
                         }),
                         this);
        g_signal_connect(window, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer s) {
                             static_cast<GtkUriDragSource*>(s)->ended = true;
                         }),
                         this);
        gtk_widget_show_all(window);
    }

private:
    static void OnDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint,
                          gpointer data)
    {
        auto* source = static_cast<GtkUriDragSource*>(data);
        std::vector<const gchar*> list;
        for (const std::string& uri : source->uris)
            list.push_back(uri.c_str());
        list.push_back(nullptr);
        gtk_selection_data_set_uris(selection, const_cast<gchar**>(list.data()));
    }
};
