#include "platform/ui/gtk/gtk_tab_view.h"

#include "platform/ui/tab_view.h"

#include <string>

namespace plat::gtk {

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

void ApplyDarkCss(GtkWidget* w, bool dark)
{
    auto* provider = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(w), "klangor-tabs-css"));
    if (!provider) {
        provider = gtk_css_provider_new();
        gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(provider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_set_data_full(G_OBJECT(w), "klangor-tabs-css", provider, g_object_unref);
    }
    // The dark window colour behind the pages, light tab labels.
    const char* css =
        dark ? "notebook, notebook > header, notebook > stack { background-color: rgb(55,56,64); }"
               " notebook > header tab label { color: rgb(232,232,232); }"
             : "";
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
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
    GtkWidget* w = gtk_notebook_new();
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
    ApplyDarkCss(w, tabs->darkTheme);
}

} // namespace plat::gtk
