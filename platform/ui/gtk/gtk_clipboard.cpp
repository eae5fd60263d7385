#include "platform/ui/gtk/gtk_clipboard.h"

#include "platform/ui/clipboard.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace platform::gtk {

namespace {

// Type identifiers and the X targets that carry them. Text is offered under
// every text target GTK knows (UTF8_STRING, STRING, text/plain...).
struct TargetName
{
    const char* type;
    const char* target;
};
// A type may go out under several targets; a target found first names the
// type it carries. The audio flavour carries WAV bytes.
constexpr TargetName kTargets[] = {
    {uti::kUTF16PlainText, "text/plain;charset=utf-16"},
    {uti::kRTF, "text/rtf"},
    {uti::kFileURL, "text/uri-list"},
    {uti::kAIFFAudio, "audio/x-wav"},
    {uti::kAIFFAudio, "audio/wav"},
    {"Klangor Internal", "application/x-klangor-internal"},
};
// Types without an X counterpart travel under a name of our own.
constexpr const char kOwnPrefix[] = "application/x-klangor-";

std::string TargetForType(const std::string& type)
{
    for (const TargetName& t : kTargets)
        if (type == t.type)
            return t.target;
    return kOwnPrefix + type;
}

// Every target a type goes out under (at least one).
std::vector<std::string> TargetsForType(const std::string& type)
{
    std::vector<std::string> targets;
    for (const TargetName& t : kTargets)
        if (type == t.type)
            targets.push_back(t.target);
    if (targets.empty())
        targets.push_back(kOwnPrefix + type);
    return targets;
}

std::string TypeForTarget(const std::string& target)
{
    for (const TargetName& t : kTargets)
        if (target == t.target)
            return t.type;
    if (target.compare(0, strlen(kOwnPrefix), kOwnPrefix) == 0)
        return target.substr(strlen(kOwnPrefix));
    return {};
}

class GtkClipboardBackend : public ClipboardBackend
{
public:
    GtkClipboardBackend()
    {
        clipboard_ = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        owner_ = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
        ownerChange_ = g_signal_connect(clipboard_, "owner-change", G_CALLBACK(OnOwnerChange), this);
    }
    ~GtkClipboardBackend() override
    {
        g_signal_handler_disconnect(clipboard_, ownerChange_);
        // Stored already when the program's end asked for it while the data's
        // keeper lived; a late store would find the promises unkept.
        if (owned_ && !stored_)
            gtk_clipboard_store(clipboard_); // hand the content to a clipboard manager, if any
        if (gtk_clipboard_get_owner(clipboard_) == owner_)
            gtk_clipboard_clear(clipboard_);
        g_object_unref(owner_);
    }

    void Announce(const Pasteboard& pasteboard) override
    {
        types_ = pasteboard.ItemFlavors(1);
        GtkTargetList* list = gtk_target_list_new(nullptr, 0);
        for (guint i = 0; i < types_.size(); ++i) {
            if (types_[i] == uti::kUTF8PlainText)
                gtk_target_list_add_text_targets(list, i);
            else
                for (const std::string& target : TargetsForType(types_[i]))
                    gtk_target_list_add(list, gdk_atom_intern(target.c_str(), FALSE), 0, i);
        }
        gint count = 0;
        GtkTargetEntry* table = gtk_target_table_new_from_list(list, &count);
        // An empty offer still takes the selection: the clipboard is empty for everyone.
        static GtkTargetEntry none[1] = {};
        announcing_ = true;
        stored_ = false;
        owned_ = gtk_clipboard_set_with_owner(clipboard_, table ? table : none, guint(count), OnGet, OnClear,
                                              owner_);
        announcing_ = false;
        if (owned_)
            gtk_clipboard_set_can_store(clipboard_, nullptr, 0);
        gtk_target_table_free(table, count);
        gtk_target_list_unref(list);
    }

    void Store() override
    {
        if (!owned_)
            return;
        // Asks for every target now (OnGet), which keeps the promises.
        gtk_clipboard_store(clipboard_);
        stored_ = true;
    }

    std::vector<std::string> ForeignFlavors() override
    {
        std::vector<std::string> types;
        GdkAtom* atoms = nullptr;
        gint count = 0;
        if (!gtk_clipboard_wait_for_targets(clipboard_, &atoms, &count))
            return types;
        auto add = [&](const std::string& type) {
            if (!type.empty() && std::find(types.begin(), types.end(), type) == types.end())
                types.push_back(type);
        };
        if (gtk_targets_include_text(atoms, count))
            add(uti::kUTF8PlainText);
        for (gint i = 0; i < count; ++i) {
            gchar* name = gdk_atom_name(atoms[i]);
            add(TypeForTarget(name));
            g_free(name);
        }
        g_free(atoms);
        return types;
    }

    bool ForeignData(const std::string& type, std::vector<uint8_t>* out) override
    {
        out->clear();
        if (type == uti::kUTF8PlainText) {
            // GTK picks the best text target and converts it to UTF-8.
            gchar* text = gtk_clipboard_wait_for_text(clipboard_);
            if (!text)
                return false;
            out->assign(text, text + strlen(text));
            g_free(text);
            return true;
        }
        GtkSelectionData* data =
            gtk_clipboard_wait_for_contents(clipboard_, gdk_atom_intern(TargetForType(type).c_str(), FALSE));
        if (!data)
            return false;
        const guchar* bytes = gtk_selection_data_get_data(data);
        gint length = gtk_selection_data_get_length(data);
        bool ok = length >= 0;
        if (ok && bytes)
            out->assign(bytes, bytes + length);
        gtk_selection_data_free(data);
        return ok;
    }

private:
    // Another program asks for one of our targets.
    static void OnGet(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer)
    {
        GtkClipboardBackend* self = gBackend;
        if (!self || info >= self->types_.size())
            return;
        std::string type = self->types_[info];
        std::vector<uint8_t> bytes;
        if (Pasteboard::General().ProvideFlavorData(type, &bytes) != kPasteboardOk)
            return; // the requester sees a refusal
        if (type == uti::kUTF8PlainText) {
            size_t n = 0;
            while (n < bytes.size() && bytes[n] != 0)
                ++n;
            gtk_selection_data_set_text(selection, reinterpret_cast<const gchar*>(bytes.data()), gint(n));
            return;
        }
        gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8, bytes.data(),
                               gint(bytes.size()));
    }

    // The selection was lost to another owner (or replaced by our next offer).
    static void OnClear(GtkClipboard*, gpointer)
    {
        if (gBackend && !gBackend->announcing_)
            gBackend->owned_ = false;
    }

    static void OnOwnerChange(GtkClipboard*, GdkEvent* event, gpointer data)
    {
        auto* self = static_cast<GtkClipboardBackend*>(data);
        GdkWindow* owner = event->owner_change.owner;
        bool ours = owner && gdk_window_get_window_type(owner) != GDK_WINDOW_FOREIGN;
        if (ours && self->owned_)
            return;
        self->owned_ = false;
        Pasteboard::General().ForeignOwnerChanged();
    }

public:
    static inline GtkClipboardBackend* gBackend = nullptr;

private:
    GtkClipboard* clipboard_ = nullptr;
    GObject* owner_ = nullptr;
    gulong ownerChange_ = 0;
    std::vector<std::string> types_;
    bool owned_ = false;
    bool announcing_ = false;
    bool stored_ = false;
};

ClipboardBackend* gPrevious = nullptr;

} // namespace

void StartClipboard()
{
    if (GtkClipboardBackend::gBackend)
        return;
    GtkClipboardBackend::gBackend = new GtkClipboardBackend;
    gPrevious = Pasteboard::Backend();
    Pasteboard::SetBackend(GtkClipboardBackend::gBackend);
}

void StopClipboard()
{
    if (!GtkClipboardBackend::gBackend)
        return;
    Pasteboard::SetBackend(gPrevious);
    delete GtkClipboardBackend::gBackend;
    GtkClipboardBackend::gBackend = nullptr;
}

} // namespace platform::gtk
