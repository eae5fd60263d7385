#include "platform/ui/gtk/gtk_tab_view.h"

#include "platform/ui/appearance.h"
#include "platform/ui/tab_view.h"

#include <algorithm>
#include <string>

namespace platform::gtk {

namespace {

// Set while the mirror changes the notebook, so its switches stay quiet.
int gQuiet = 0;

struct Quiet
{
    Quiet() { ++gQuiet; }
    ~Quiet() { --gQuiet; }
};

// The model decides: a refused switch stops the notebook's own handler, so
// GTK keeps showing the tab the model still has selected.
void OnSwitchPage(GtkNotebook* notebook, GtkWidget*, guint pageNum, gpointer data)
{
    if (gQuiet)
        return;
    auto* tabs = static_cast<TabView*>(data);
    Ref<TabView> keep(tabs);
    if (tabs->SelectedIndex() == int(pageNum))
        return;
    if (!tabs->SelectItemAt(int(pageNum)) || tabs->SelectedIndex() != int(pageNum))
        g_signal_stop_emission_by_name(notebook, "switch-page");
}

void ReleaseTabView(gpointer data, GClosure*)
{
    static_cast<TabView*>(data)->Release();
}

// One style sheet for every mirrored notebook: compact tabs like the
// platform's, and the dark window colour with light labels when dark.
void InstallTabCss()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        css,
        "notebook.klangor-tabs > header > tabs > tab { min-height: 0; padding: 3px 10px; }"
        // Every state's face and label are ours, so none is left to a theme
        // that may draw light words on a light face; each pair keeps at
        // least 4.5:1 contrast.
        "notebook.klangor-tabs > header > tabs > tab { background-color: rgb(226,226,226);"
        " background-image: none; }"
        "notebook.klangor-tabs > header > tabs > tab label { color: rgb(32,32,32); }"
        "notebook.klangor-tabs > header > tabs > tab:hover { background-color: rgb(204,212,226); }"
        "notebook.klangor-tabs > header > tabs > tab:hover label { color: rgb(16,16,16); }"
        "notebook.klangor-tabs > header > tabs > tab:checked { background-color: rgb(250,250,250); }"
        "notebook.klangor-tabs > header > tabs > tab:checked label { color: rgb(0,0,0); }"
        "notebook.klangor-dark, notebook.klangor-dark > header, notebook.klangor-dark > stack"
        " { background-color: rgb(55,56,64); }"
        "notebook.klangor-dark > header > tabs > tab { background-color: rgb(55,56,64); }"
        "notebook.klangor-dark > header > tabs > tab label { color: rgb(200,200,204); }"
        "notebook.klangor-dark > header > tabs > tab:hover { background-color: rgb(80,82,94); }"
        "notebook.klangor-dark > header > tabs > tab:hover label { color: rgb(240,240,240); }"
        "notebook.klangor-dark > header > tabs > tab:checked { background-color: rgb(36,37,44); }"
        "notebook.klangor-dark > header > tabs > tab:checked label { color: rgb(240,240,240); }",
        -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
}

} // namespace

bool IsTabView(View* view)
{
    return dynamic_cast<TabView*>(view) != nullptr;
}

GtkWidget* MakeTabViewWidget(View* view)
{
    auto* tabs = dynamic_cast<TabView*>(view);
    if (!tabs)
        return nullptr;
    InstallTabCss();
    GtkWidget* w = gtk_notebook_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(w), "klangor-tabs");
    gtk_notebook_set_scrollable(GTK_NOTEBOOK(w), TRUE);
    tabs->Retain();
    g_signal_connect_data(w, "switch-page", G_CALLBACK(OnSwitchPage), tabs, ReleaseTabView, GConnectFlags(0));
    return w;
}

void UpdateTabViewWidget(View* view, GtkWidget* w)
{
    auto* tabs = dynamic_cast<TabView*>(view);
    if (!tabs || !GTK_IS_NOTEBOOK(w))
        return;
    Quiet quiet;
    GtkNotebook* notebook = GTK_NOTEBOOK(w);
    while (gtk_notebook_get_n_pages(notebook) > tabs->Count())
        gtk_notebook_remove_page(notebook, -1);
    while (gtk_notebook_get_n_pages(notebook) < tabs->Count()) {
        GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_widget_show(page);
        gtk_notebook_append_page(notebook, page, gtk_label_new(""));
    }
    for (int i = 0; i < tabs->Count(); ++i) {
        GtkWidget* page = gtk_notebook_get_nth_page(notebook, i);
        const std::string& label = tabs->ItemAt(i)->Label();
        const char* shown = gtk_notebook_get_tab_label_text(notebook, page);
        if (!shown || label != shown)
            gtk_notebook_set_tab_label_text(notebook, page, label.c_str());
    }
    gtk_notebook_set_show_tabs(notebook, tabs->ShowsTabs());
    gtk_notebook_set_show_border(notebook, tabs->Type() != kTabViewNoTabsNoBorder);
    int selected = tabs->SelectedIndex();
    if (selected >= 0 && gtk_notebook_get_current_page(notebook) != selected)
        gtk_notebook_set_current_page(notebook, selected);
    GtkStyleContext* style = gtk_widget_get_style_context(w);
    // Dark tabs and labels for a dark window, or a dark appearance asked for.
    if (tabs->darkTheme || IsDarkAppearance(GetAppearance(tabs)))
        gtk_style_context_add_class(style, "klangor-dark");
    else
        gtk_style_context_remove_class(style, "klangor-dark");
    // The bezel lies inside the frame, around the pages, as the model's
    // content rectangle says; the backend sized the widget to the frame.
    int side = 0, bottom = 0;
    if (tabs->Type() != kTabViewNoTabsNoBorder) {
        side = int(TabView::kBezelInset) - 1;
        bottom = int(TabView::kBottomInset) - 1;
    }
    Rect f = tabs->Frame();
    gtk_widget_set_margin_start(w, side);
    gtk_widget_set_margin_end(w, side);
    gtk_widget_set_margin_bottom(w, bottom);
    gtk_widget_set_size_request(w, std::max(1, int(f.width + 0.5) - 2 * side),
                                std::max(1, int(f.height + 0.5) - bottom));
}

} // namespace platform::gtk
