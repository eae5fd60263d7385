// The floor for start_to_window_bench: the least GTK 3 program that maps a
// window of the main window's size and paints it, built with the same
// compiler and options as klangor. Ends on SIGTERM like klangor.

#include <gtk/gtk.h>

#include <glib-unix.h>

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Plain GTK window");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    gtk_container_add(GTK_CONTAINER(window), gtk_label_new("Plain GTK window"));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_unix_signal_add(
        SIGTERM,
        [](gpointer) -> gboolean {
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
