/*
 * Feeds GTK's drag signals on a window mirror into the model's DragSession and answers GTK with
 * the outcome. Motion opens a session knowing just the offered types, a drop then requests the URI
 * list, and the received data replaces the placeholder item before the session performs the drop.
 * Each mirror owns one DropSite, which carries the session and context from signal to signal.
 * Leaves are handled later through the run loop, so a site's presence in LiveSites has to be
 * checked before it is used.
 */
#include "platform/ui/gtk/gtk_drag_drop.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/drag_drop.h"
#include "platform/ui/window.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace platform::gtk {

namespace {

constexpr const char kUriList[] = "text/uri-list";

// The drag over one mirror; GTK hands the same context to every signal of it.
struct DropSite
{
    Window* window = nullptr;
    GdkDragContext* context = nullptr;
    std::unique_ptr<DragSession> session;
    bool dropping = false;
};

// Sites whose mirror still exists (a posted leave may outlive its mirror).
std::vector<DropSite*>& LiveSites()
{
    static std::vector<DropSite*> sites;
    return sites;
}

// Compares addresses without following the pointer, so it can be asked about a window that has
// already been destroyed.
bool Listed(Window* window)
{
    const auto& all = Application::Shared().Windows();
    return std::find(all.begin(), all.end(), window) != all.end();
}

// GTK coordinates (client area, y down) to the window's base space (y up).
Point BasePoint(Window* window, int x, int y)
{
    Rect content = window->ContentView() ? window->ContentView()->Frame() : Rect{};
    // With a content frame at the origin and 600 high, a point 100 below the top becomes y = 0 +
    // 600 - 100 = 500.
    return {content.x + x, content.y + content.height - y};
}

// Can be called on a site that is already empty. It doesn't tell the session of a leave; OnLeave
// does that itself beforehand.
void EndSession(DropSite* site)
{
    site->session.reset();
    if (site->context)
        g_object_unref(site->context);
    site->context = nullptr;
    site->dropping = false;
}

// Until the drop the items are known only by their types; the data comes with the drop.
DragSession* SessionFor(DropSite* site, GdkDragContext* context)
{
    if (site->session && site->context == context)
        return site->session.get();
    EndSession(site);
    Ref<Pasteboard> pasteboard = Pasteboard::Create();
    bool files = false;
    for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
        gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(t->data));
        files = files || std::string(name) == kUriList;
        g_free(name);
    }
    // An empty file URL item stands in for the files, so that destinations can judge the type
    // while the drag is still moving.
    if (files)
        pasteboard->PutItemFlavor(1, uti::kFileURL, "", 0);
    // GTK knows the source widget only when the drag began in this application.
    bool fromUs = gtk_drag_get_source_widget(context) != nullptr;
    uint32_t operations = kDragOperationCopy | kDragOperationMove;
    site->session = std::make_unique<DragSession>(MakeRef<DraggingInfo>(pasteboard, fromUs, operations));
    // The reference keeps the context alive, so its address can't be reused by another drag while
    // the handlers compare against it.
    site->context = GDK_DRAG_CONTEXT(g_object_ref(context));
    return site->session.get();
}

gboolean OnMotion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer data)
{
    auto* site = static_cast<DropSite*>(data);
    if (!Listed(site->window)) {
        gdk_drag_status(context, GdkDragAction(0), time);
        return TRUE;
    }
    Ref<Window> keep(site->window);
    uint32_t op = SessionFor(site, context)->Move(site->window, BasePoint(site->window, x, y));
    // GTK hears either a refusal or a copy; a move chosen by the model is reported as a copy too.
    gdk_drag_status(context, op == kDragOperationNone ? GdkDragAction(0) : GDK_ACTION_COPY, time);
    return TRUE;
}

// GTK sends a leave before every drop; a leave stands only when no drop follows it.
void OnLeave(GtkWidget*, GdkDragContext* context, guint, gpointer data)
{
    auto* site = static_cast<DropSite*>(data);
    GdkDragContext* left = context;
    // Posting lets the "drag-drop" signal that may follow run first and set dropping. The captured
    // context is only compared, not followed, and the site is looked up in LiveSites before it is
    // touched.
    platform::RunLoop::Post([site, left] {
        auto& live = LiveSites();
        if (std::find(live.begin(), live.end(), site) == live.end())
            return;
        if (site->context == left && !site->dropping) {
            if (site->session)
                site->session->Leave();
            EndSession(site);
        }
    });
}

gboolean OnDrop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data)
{
    auto* site = static_cast<DropSite*>(data);
    // A drop without a session from an earlier motion of the same context is refused, but still
    // has to be finished for the source.
    if (!site->session || site->context != context) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        return TRUE;
    }
    site->dropping = true;
    // The answer comes to OnDataReceived, which finishes the drag.
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriList), time);
    return TRUE;
}

void OnDataReceived(GtkWidget*, GdkDragContext* context, gint x, gint y, GtkSelectionData* selection, guint,
                    guint time, gpointer data)
{
    auto* site = static_cast<DropSite*>(data);
    bool taken = false;
    if (site->session && site->context == context && Listed(site->window)) {
        Ref<Window> keep(site->window);
        Pasteboard* pasteboard = site->session->Info().GetPasteboard();
        // Removes the placeholder, so that ItemCount below counts real files. Two URIs become
        // items 1 and 2; data that holds no URIs leaves the count at 0 and the drop is refused.
        pasteboard->Clear();
        if (gchar** uris = gtk_selection_data_get_uris(selection)) {
            uint64_t item = 1;
            for (gchar** u = uris; *u; ++u, ++item)
                pasteboard->PutItemFlavor(item, uti::kFileURL, *u, strlen(*u));
            g_strfreev(uris);
        }
        site->session->Info().SetLocation(site->window, BasePoint(site->window, x, y));
        taken = pasteboard->ItemCount() > 0 && site->session->Drop();
    }
    // Reached on every path, since the source waits for the finish. The first FALSE tells it not
    // to delete its data, whatever the operation was.
    gtk_drag_finish(context, taken, FALSE, time);
    EndSession(site);
}

void FreeSite(gpointer data)
{
    auto* site = static_cast<DropSite*>(data);
    // Leaving the list first turns a leave still waiting in the run loop into a no-op.
    std::erase(LiveSites(), site);
    EndSession(site);
    delete site;
}

} // namespace

void AttachDropSite(GtkWidget* mirror, Window* window)
{
    static GtkTargetEntry targets[] = {{const_cast<gchar*>(kUriList), 0, 0}};
    // With no default behaviours GTK neither answers motion nor requests data nor finishes by
    // itself; the handlers below do all three.
    gtk_drag_dest_set(mirror, GtkDestDefaults(0), targets, 1,
                      GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE));
    auto* site = new DropSite;
    site->window = window;
    LiveSites().push_back(site);
    // The mirror owns the site and frees it through FreeSite when it is finalized.
    g_object_set_data_full(G_OBJECT(mirror), "klangor-drop-site", site, FreeSite);
    g_signal_connect(mirror, "drag-motion", G_CALLBACK(OnMotion), site);
    g_signal_connect(mirror, "drag-leave", G_CALLBACK(OnLeave), site);
    g_signal_connect(mirror, "drag-drop", G_CALLBACK(OnDrop), site);
    g_signal_connect(mirror, "drag-data-received", G_CALLBACK(OnDataReceived), site);
}

void DetachDropSite(GtkWidget* mirror)
{
    gtk_drag_dest_unset(mirror);
}

} // namespace platform::gtk
