/*
 * Presents the model's file panels as modal GTK file chooser dialogs and reports the result back.
 * PresentFilePanel sets up the dialog from the panel's fields and returns at once; the choice
 * arrives later in OnResponse, which ends in Confirm or Cancel. What one dialog needs meanwhile
 * lives in a PanelRun tied to its "response" connection. gDialog points to the dialog on show, for
 * the group pop-up and for StopFilePanels, which cancels a panel still open.
 */
#include "platform/ui/gtk/gtk_file_panel.h"

#include "platform/ui/file_panel.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/gtk/gtk_menus.h"
#include "platform/ui/window.h"

#include <strings.h>

#include <string>
#include <vector>

namespace platform::gtk {

namespace {

// Everything that must live as long as one dialog. The signal closure owns it, and FreeRun deletes
// it when the closure is finalized.
struct PanelRun
{
    Ref<FilePanel> panel;
    std::vector<GtkFileFilter*> filters; // one per group, owned
    // Allocated one by one, because GTK keeps the address of each list as filter data and it must
    // not move when this vector grows.
    std::vector<std::vector<std::string>*> extensions;
    ~PanelRun()
    {
        for (GtkFileFilter* f : filters)
            g_object_unref(f);
        for (auto* e : extensions)
            delete e;
    }
};

GtkWidget* gDialog = nullptr;

// GtkFileFilter patterns are case-sensitive; extensions are not.
gboolean ListsExtension(const GtkFileFilterInfo* info, gpointer data)
{
    const char* name = info->display_name;
    if (!name)
        return FALSE;
    // Only the part after the last dot counts: "a.tar.gz" is compared as "gz", and "PHOTO.JPG"
    // matches "jpg". The list holds extensions without the dot.
    const char* dot = strrchr(name, '.');
    if (!dot)
        return FALSE;
    for (const std::string& e : *static_cast<std::vector<std::string>*>(data))
        if (strcasecmp(e.c_str(), dot + 1) == 0)
            return TRUE;
    return FALSE;
}

GtkFileFilter* MakeFilter(PanelRun* run, const std::string& name, const std::vector<std::string>& extensions)
{
    GtkFileFilter* filter = gtk_file_filter_new();
    // A new filter has a floating reference. Sinking it gives the run a reference of its own, so a
    // filter survives the chooser switching to another one.
    g_object_ref_sink(filter);
    gtk_file_filter_set_name(filter, name.c_str());
    // A group without extensions lists every file.
    if (extensions.empty())
        gtk_file_filter_add_pattern(filter, "*");
    else {
        auto* list = new std::vector<std::string>(extensions);
        run->extensions.push_back(list);
        gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_DISPLAY_NAME, ListsExtension, list, nullptr);
    }
    run->filters.push_back(filter);
    return filter;
}

void OnGroupChanged(GtkComboBox* combo, gpointer data)
{
    auto* run = static_cast<PanelRun*>(data);
    int index = gtk_combo_box_get_active(combo);
    // The combo and the filters are filled from panel.groups in the same order, so one index
    // serves both. GTK gives -1 when no row is active.
    if (index < 0 || index >= int(run->filters.size()))
        return;
    run->panel->SelectGroup(index);
    gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(gDialog), run->filters[size_t(index)]);
}

void OnResponse(GtkDialog* dialog, gint response, gpointer data)
{
    auto* run = static_cast<PanelRun*>(data);
    std::vector<std::string> paths;
    if (response == GTK_RESPONSE_ACCEPT) {
        GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
        for (GSList* n = names; n; n = n->next)
            paths.emplace_back(static_cast<char*>(n->data));
        g_slist_free_full(names, g_free);
    }
    // Holds the panel on its own, as the run that refers to it goes with the dialog destroyed
    // below.
    Ref<FilePanel> panel = run->panel;
    // Cleared before the model hears the result, so a panel it opens in answer can take the
    // variable over.
    if (gDialog == GTK_WIDGET(dialog))
        gDialog = nullptr;
    gtk_widget_destroy(GTK_WIDGET(dialog));
    // Cancel also covers the window being closed, which GTK reports as another response, and an
    // accept that yielded no path.
    if (response == GTK_RESPONSE_ACCEPT && !paths.empty())
        panel->Confirm(std::move(paths));
    else
        panel->Cancel();
}

void FreeRun(gpointer data, GClosure*)
{
    delete static_cast<PanelRun*>(data);
}

void PresentFilePanel(FilePanel& panel)
{
    bool save = panel.Kind() == FilePanelKind::Save;
    // Folders alone get the folder chooser. A panel that takes both files and folders opens as a
    // file chooser.
    GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : panel.canChooseDirectories && !panel.canChooseFiles
                                      ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                      : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkWindow* parent = nullptr;
    if (Window* owner = panel.GetWindow()->Parent())
        if (GtkWidget* mirror = MirrorWidget(owner))
            parent = GTK_WINDOW(mirror);
    // The panel's own prompt wins. In the fallbacks the underscore marks the button's mnemonic.
    std::string accept = !panel.prompt.empty() ? panel.prompt : save ? "_Save" : "_Open";
    GtkWidget* dialog = gtk_file_chooser_dialog_new(panel.title.c_str(), parent, action, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, accept.c_str(), GTK_RESPONSE_ACCEPT,
                                                    nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // The result is read as file names, which places without a local path don't have.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, panel.allowsMultipleSelection && !save);
    gtk_file_chooser_set_create_folders(chooser, save || panel.canCreateDirectories);
    if (save)
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!panel.directory.empty())
        gtk_file_chooser_set_current_folder(chooser, panel.directory.c_str());
    if (save && !panel.nameFieldValue.empty())
        gtk_file_chooser_set_current_name(chooser, panel.nameFieldValue.c_str());

    auto* run = new PanelRun{&panel, {}, {}};
    if (!panel.groups.empty()) {
        for (const FileTypeGroup& g : panel.groups)
            MakeFilter(run, g.name, g.extensions);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
        GtkWidget* label = gtk_label_new(panel.groupLabel.c_str());
        GtkWidget* combo = gtk_combo_box_text_new();
        for (const FileTypeGroup& g : panel.groups)
            gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), g.name.c_str());
        // An index outside the groups falls back to the first one: 5 with three groups selects 0.
        int selected = panel.selectedGroup >= 0 && panel.selectedGroup < int(panel.groups.size())
                           ? panel.selectedGroup
                           : 0;
        if (panel.groupPopupWidth > 0)
            gtk_widget_set_size_request(combo, int(panel.groupPopupWidth), -1);
        // Done before "changed" is connected, so the initial choice isn't reported as the
        // person's. OnGroupChanged also relies on gDialog, which is set further down.
        gtk_combo_box_set_active(GTK_COMBO_BOX(combo), selected);
        gtk_file_chooser_set_filter(chooser, run->filters[size_t(selected)]);
        g_signal_connect(combo, "changed", G_CALLBACK(OnGroupChanged), run);
        gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), combo, FALSE, FALSE, 0);
        gtk_widget_show_all(box);
        gtk_file_chooser_set_extra_widget(chooser, box);
    } else if (!panel.allowedExtensions.empty()) {
        gtk_file_chooser_set_filter(chooser, MakeFilter(run, "", panel.allowedExtensions));
    }
    // Both limits must be positive for either to apply.
    if (panel.maxSize.width > 0 && panel.maxSize.height > 0) {
        GdkGeometry hints{};
        hints.max_width = int(panel.maxSize.width);
        hints.max_height = int(panel.maxSize.height);
        gtk_window_set_geometry_hints(GTK_WINDOW(dialog), nullptr, &hints, GDK_HINT_MAX_SIZE);
    }
    // From here on the connection owns the run.
    g_signal_connect_data(dialog, "response", G_CALLBACK(OnResponse), run, FreeRun, GConnectFlags(0));
    gDialog = dialog;
    gtk_widget_show_all(dialog);
    // Where the model placed the panel (centred), at its size: the chooser
    // sizes itself while it maps, for 40 lines of text, more than many
    // screens hold.
    Rect root = ScreenRectToRoot(panel.GetWindow()->Frame());
    gtk_window_resize(GTK_WINDOW(dialog), int(root.width), int(root.height));
    gtk_window_move(GTK_WINDOW(dialog), int(root.x), int(root.y));
}

} // namespace

void StartFilePanels()
{
    SetFilePanelPresenter(PresentFilePanel);
}

void StopFilePanels()
{
    // The presenter goes first, so a panel requested while this one is being cancelled isn't shown
    // by this backend. The response runs OnResponse within the call, which clears gDialog and
    // cancels the model's panel.
    SetFilePanelPresenter(nullptr);
    if (gDialog)
        gtk_dialog_response(GTK_DIALOG(gDialog), GTK_RESPONSE_CANCEL);
}

// Null while no file panel is open.
GtkWidget* FilePanelDialog()
{
    return gDialog;
}

} // namespace platform::gtk
