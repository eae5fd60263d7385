/*
 * Keeps the recent-files list in ten settings places and mixes in documents from the desktop's own
 * list. The File menu, the side bar and the open command all read the store, so a change is
 * written there first and the menus are rebuilt after it. The record holds the program's own list
 * in memory beside the merged one: Bind loads it before the first merge can overwrite the store,
 * and WriteAtShutDown puts it back. AddFile, Refresh, Clear and WriteAtShutDown do nothing while
 * no owner is bound.
 */
#include "app/shell/recent_files.h"
#include "app/shell/recent_files_merge.h"

#include "audio/io/open/openable_extensions.h"
#include "core/files/app_folders.h"
#include "core/files/folders.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "core/settings/unattended_run.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "core/text/string_long.h"
#include "toolkit/controls/explorer_bar.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/menus/menu.h"

#include <glib.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kSection = "RecentFileList";
constexpr int kMessageBarClosed = 11001;
constexpr int kMovedStyle = 2; // red

// Sixteen bytes just hold "File", the longest int with its sign (11 characters) and the closing
// zero.
void PlaceName(int place, char out[16])
{
    FormatToBuffer(out, 16, "File%d", place);
}

// The later of the two separators wins, so "a/b\take.wav" gives "take.wav". The result points into
// path and is valid only as long as path is; a path ending in a separator gives an empty name.
const char* BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    if (backslash && (!slash || backslash > slash))
        slash = backslash;
    return slash ? slash + 1 : path;
}

} // namespace

// A place outside 0..9 reads like an empty one, so callers test only for an empty result.
std::string ReadRecentFilePlace(int place)
{
    if (place < 0 || place >= kRecentFilePlaces)
        return {};
    char name[16];
    PlaceName(place, name);
    LStringLongTemplate<char> value;
    ReadSettingLongString(kSettingsCurrentUser, kSection, name, "", &value);
    return value.IsEmpty() ? std::string() : std::string(value.Text());
}

// Paths after the tenth are dropped here, which matters for merged lists: InterleaveRecentFiles
// can return up to 19.
void WriteRecentFileList(const std::vector<std::string>& paths)
{
    // The list is the person's: a run nobody watches adds nothing to it, and
    // whole-list writes of runs side by side would lose each other's entries.
    if (IsUnattendedRun())
        return;
    for (int i = 0; i < kRecentFilePlaces; ++i) {
        char name[16];
        PlaceName(i, name);
        WriteSettingString(kSettingsCurrentUser, kSection, name,
                           size_t(i) < paths.size() ? paths[size_t(i)].c_str() : "");
    }
}

// Reads all ten places before writing, because the write replaces the whole list. The erase leaves
// nine entries and the writer then blanks the tenth place.
void RemoveRecentFilePlace(int place)
{
    if (place < 0 || place >= kRecentFilePlaces)
        return;
    std::vector<std::string> places;
    for (int n = 0; n < kRecentFilePlaces; ++n)
        places.push_back(ReadRecentFilePlace(n));
    places.erase(places.begin() + place);
    WriteRecentFileList(places);
}

void OpenRecentFile(LMainWindow* window, const char* path)
{
    if (!window || !path || !*path)
        return;
    // A host is a second base of the window's class, hence the run-time cast. Its branch returns
    // before the counter, so only direct opens are counted here.
    if (auto* host = dynamic_cast<LRecentFilesHost*>(window)) {
        host->OpenRecentFile(path);
        return;
    }
    IncrementUsageCounter("OpenRcntF");
    window->OpenDocument(path);
}

void OpenRecentFileCommand(LMainWindow* window, int place)
{
    std::string path = ReadRecentFilePlace(place);
    if (path.empty()) {
        // An empty place has nothing to open; the menu was out of date.
        ShowRecentFilesMenu(window);
        return;
    }
    // A null window is let through, since OpenRecentFile returns on it; the missing-file branch
    // tests it again before using the message bar.
    if (FileExists(path.c_str())) {
        OpenRecentFile(window, path.c_str());
        return;
    }
    if (window && window->view) {
        if (!window->messageBar.BarView())
            window->messageBar.Create(window);
        LStringLongTemplate<char> text;
        text.Format("%s has been moved and cannot be opened from the recent files list.",
                    BaseName(path.c_str()));
        window->messageBar.Show(text.Text(), nullptr, -1, nullptr, -1, nullptr, -1, kMessageBarClosed,
                                kMovedStyle);
        // The frame is laid out again at its unchanged size so that the bar gets its room.
        int width = 0, height = 0;
        window->GetSize(&width, &height);
        window->LayoutFrame(width, height);
    }
    // The place goes first because the menu is rebuilt from the store. The path is a local copy,
    // so it can still be opened afterwards.
    RemoveRecentFilePlace(place);
    ShowRecentFilesMenu(window);
    OpenRecentFile(window, path.c_str());
}

// Files that are missing are left out but keep their place's number: with place 1 gone, places 0
// and 2 still appear as commands 9050 and 9052, so a command leads back to the right place.
void ShowRecentFilesMenu(LWindow* window)
{
    platform::Menu* main = GetMainMenu();
    if (!main || !window)
        return;
    // Runs only while the main menu lacks the item; later calls just replace its submenu.
    if (!LCocoaMenuImpl::FindFirstItem(main, kCmdMoreRecentFiles)) {
        platform::Menu* file = LCocoaMenuImpl::GetSubmenu(main, "File");
        if (!file) {
            platform::Ref<platform::Menu> made = LCocoaMenuImpl::CreateMenu("File");
            if (platform::MenuItem* item = LCocoaMenuImpl::AddSubmenu(main, "File", made.get());
                item && main->ItemCount() > 1) {
                // "File" follows the application menu.
                platform::Ref<platform::MenuItem> keep(item);
                // The extra reference keeps the item alive between its removal from the menu and
                // its insertion at index 1.
                main->RemoveItem(item);
                main->InsertItem(item, 1);
            }
            // Looked up again rather than assumed, so a submenu that could not be added ends the
            // function below.
            file = LCocoaMenuImpl::GetSubmenu(main, "File");
        }
        if (!file)
            return;
        LCocoaMenuImpl::AddItem(file, kCmdMoreRecentFiles, "More Recent Files");
        AssociateWindowWithMenuTree(file, window);
    }
    platform::Ref<platform::Menu> list = LCocoaMenuImpl::CreateMenu("More Recent Files");
    // The holder only lends the new menu and the window to the LMenu calls; the reference in list
    // keeps the menu alive until it is attached at the end.
    LMenu holder;
    holder.menu = list.get();
    holder.window = window;
    int added = 0;
    for (int place = 0; place < kRecentFilePlaces; ++place) {
        std::string path = ReadRecentFilePlace(place);
        if (path.empty() || !FileExists(path.c_str()))
            continue;
        LMenu::AddCommand(&holder, kCmdFirstRecentFile + place, path.c_str());
        ++added;
    }
    if (!added) {
        // The placeholder takes the clear command's number so that it can be disabled by that
        // number.
        LMenu::AddCommand(&holder, kCmdClearRecentFiles, "No Recent Files");
        LCocoaMenuImpl::EnableItem(list.get(), kCmdClearRecentFiles, false);
    } else {
        LCocoaMenuImpl::AddSeparator(list.get());
        LMenu::AddCommand(&holder, kCmdClearRecentFiles, "Clear Recent Files List");
    }
    AddMainMenuSubmenu(window, kCmdMoreRecentFiles, &holder);
}

// --- the desktop's recent documents ---------------------------------------------

namespace {

constexpr size_t kDesktopCandidates = 20;
constexpr time_t kMergeWindowSeconds = 14400; // four hours
constexpr int kRecentFilesTopic = 0;
// Neither name is contained in the other, so a plain substring search tells them apart.
constexpr const char* kOwnListOnlyOn = "KLANGORRcntkronly4on";
constexpr const char* kOwnListOnlyOff = "KLANGORRcntkronly4off";

// The extension from the last '.' after the last '/', dot included.
std::string ExtensionOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot in a folder name does not count: "/takes.d/one" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot);
}

struct DesktopDocument
{
    std::string path;
    int64_t used; // the list's own time of the entry
};

// Gives the latest of the three times in microseconds, so 1.5 seconds is 1500000. A time the list
// lacks is passed over, and an entry with none gets 0 and sorts last. The GDateTime values belong
// to the bookmark file and must not be released here.
int64_t LastUse(GBookmarkFile* file, const char* uri)
{
    int64_t best = 0;
    for (GDateTime* (*get)(GBookmarkFile*, const char*, GError**) :
         {g_bookmark_file_get_modified_date_time, g_bookmark_file_get_visited_date_time,
          g_bookmark_file_get_added_date_time}) {
        if (GDateTime* t = get(file, uri, nullptr))
            best = std::max<int64_t>(best, g_date_time_to_unix(t) * 1000000 + g_date_time_get_microsecond(t));
    }
    return best;
}

bool ContainsToken(const char* list, const char* token)
{
    return list && token && std::strstr(list, token) != nullptr;
}

} // namespace

// Judges the name alone; ReadDesktopRecentFiles checks the file itself. A name without an
// extension is refused.
bool IsMergeableRecentFile(const std::string& path)
{
    const std::string extension = ExtensionOf(path);
    if (extension.empty())
        return false;
    if (strcasecmp(extension.c_str(), ".krp") == 0)
        return true;
    for (size_t i = 0; i < kOpenableAudioExtensionCount; ++i)
        if (strcasecmp(extension.c_str(), kOpenableAudioExtensions[i]) == 0)
            return true;
    return false;
}

std::string DesktopRecentFilesPath()
{
    const char* data = getenv("XDG_DATA_HOME");
    // A relative value counts as unset, as the XDG base directory rules ask.
    if (data && data[0] == '/')
        return std::string(data) + "/recently-used.xbel";
    std::string home;
    return GetHomeFolder(home) ? home + "/.local/share/recently-used.xbel" : std::string();
}

// Copies every local path with its time of use, sorts by that time, then filters in that order, so
// the limit of 20 keeps the most recently used.
std::vector<std::string> ReadDesktopRecentFiles(time_t now)
{
    std::vector<std::string> candidates;
    GBookmarkFile* file = g_bookmark_file_new();
    if (!g_bookmark_file_load_from_file(file, DesktopRecentFilesPath().c_str(), nullptr)) {
        g_bookmark_file_free(file);
        return candidates;
    }
    std::vector<DesktopDocument> documents;
    gsize count = 0;
    gchar** uris = g_bookmark_file_get_uris(file, &count);
    for (gsize i = 0; i < count; ++i) {
        gchar* path = g_filename_from_uri(uris[i], nullptr, nullptr);
        if (!path)
            continue; // not a local file
        // The paths are copied into strings, so the GLib memory can be released before the sort.
        documents.push_back({path, LastUse(file, uris[i])});
        g_free(path);
    }
    g_strfreev(uris);
    g_bookmark_file_free(file);
    // The desktop's list is kept in the order entries were added; newest first here.
    std::stable_sort(documents.begin(), documents.end(),
                     [](const DesktopDocument& a, const DesktopDocument& b) { return a.used > b.used; });

    for (const DesktopDocument& d : documents) {
        if (!IsMergeableRecentFile(d.path))
            continue;
        struct stat st;
        if (stat(d.path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || st.st_mtime < 1)
            continue;
        // The limit itself still passes: with now at 100000, a file modified at 85600 is kept and
        // one at 85599 ends the scan. A clock at or below 14400 turns the age test off.
        if (now > kMergeWindowSeconds && st.st_mtime < now - kMergeWindowSeconds)
            break; // older documents are never merged
        // Different URIs can decode to the same path; the most recently used one stays.
        if (std::find(candidates.begin(), candidates.end(), d.path) != candidates.end())
            continue;
        candidates.push_back(d.path);
        if (candidates.size() == kDesktopCandidates)
            break;
    }
    return candidates;
}

// Own A B C D and desktop x y give A B x C y D. With both lists long, the first ten, which are all
// the store keeps, are six own and four desktop entries. Duplicates are not looked for here; Merge
// removes them beforehand.
std::vector<std::string> InterleaveRecentFiles(const std::vector<std::string>& own,
                                               const std::vector<std::string>& desktop)
{
    std::vector<std::string> shown;
    size_t o = 0, d = 0;
    for (int step = 0; step < kRecentFilePlaces; ++step) {
        if (o < own.size())
            shown.push_back(own[o++]);
        if (step > 0 && d < desktop.size())
            shown.push_back(desktop[d++]);
    }
    return shown;
}

// --- the main window's record ----------------------------------------------------

RecentFileRecord& MainRecentFileRecord()
{
    static RecentFileRecord record;
    return record;
}

// The own list must be read before Refresh, whose write replaces the stored places with the merged
// list. In own-list-only mode it stays empty and the store alone is the list. Binding again also
// lifts the merge stop that Clear sets.
void RecentFileRecord::Bind(LWindow* window)
{
    LStringLongTemplate<char> variants;
    ReadSettingLongString(kSettingsCurrentUser, "Software", "SVar", "", &variants);
    owner = window;
    own.clear();
    shown.clear();
    stopMerging = false;
    ownListOnly = ContainsToken(variants.Text(), kOwnListOnlyOn);
    if (ownListOnly || !owner)
        return;
    for (int place = 0; place < kRecentFilePlaces; ++place) {
        std::string path = ReadRecentFilePlace(place);
        if (!path.empty())
            own.push_back(std::move(path));
    }
    Refresh();
}

bool RecentFileRecord::Merge(bool changed)
{
    if (stopMerging)
        return false;
    shown.clear();
    std::vector<std::string> candidates;
    if (!ownListOnly)
        candidates = ReadDesktopRecentFiles(time(nullptr));
    // Paths already in the own list are dropped so that the merged list shows none twice.
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [this](const std::string& c) {
                                        return std::find(own.begin(), own.end(), c) != own.end();
                                    }),
                     candidates.end());
    if (!candidates.empty()) {
        // The variant is asked for only when there is something to merge. A true answer ends
        // merging, and later calls no longer read the desktop's list.
        ownListOnly = ChooseFeatureVariant(kOwnListOnlyOn, kOwnListOnlyOff);
        if (ownListOnly)
            candidates.clear();
    }
    // Leaves shown empty; callers must not store it after a false result.
    if (candidates.empty() && !changed)
        return false;
    shown = InterleaveRecentFiles(own, candidates);
    return !candidates.empty();
}

// Shows what the store holds, so the list has to be written before this call.
void RecentFileRecord::RefreshMenus()
{
    if (!owner)
        return;
    ShowRecentFilesMenu(owner);
    auto* main = dynamic_cast<LMainWindow*>(owner);
    LExplorerBar* bar = main ? main->explorerBar : nullptr;
    if (!bar)
        return;
    // Up to ten items change below; the layout is held back until they are done.
    bar->SuspendLayout();
    for (int place = 0; place < kRecentFilePlaces; ++place) {
        const std::string path = ReadRecentFilePlace(place);
        const std::string name = BaseName(path.c_str());
        const int32_t command = kCmdFirstRecentFile + place;
        if (LExplorerBarItem* item = bar->FindItem(command)) {
            // An item whose place became empty is hidden, not removed, and comes back when the
            // place fills again. Unlike the menu, the bar does not check that the file exists.
            if (!path.empty()) {
                bar->SetItemText(command, name.c_str());
                item->toolTip = path;
            }
            bar->SetItemHidden(command, path.empty());
        } else if (!name.empty()) {
            bar->AddTopicItem(kRecentFilesTopic, command, name, path);
        }
    }
    bar->ResumeLayout();
}

void RecentFileRecord::UpdateStoreDirectly(const std::string& path)
{
    // Starts at the last place, so an unknown path pushes out the oldest entry: K added to A..J
    // gives K A..I. A known path only moves up: C added to A B C D gives C A B D.
    int found = kRecentFilePlaces - 1;
    for (int place = 0; place < kRecentFilePlaces; ++place)
        if (ReadRecentFilePlace(place) == path) {
            found = place;
            break;
        }
    if (found == 0)
        return; // already the newest: nothing to write or show
    std::vector<std::string> places;
    for (int place = 0; place < kRecentFilePlaces; ++place)
        places.push_back(ReadRecentFilePlace(place));
    places.erase(places.begin() + found);
    places.insert(places.begin(), path);
    WriteRecentFileList(places);
    RefreshMenus();
}

void RecentFileRecord::AddFile(const char* path)
{
    if (!owner)
        return;
    if (!path || !path[0]) {
        Refresh();
        return;
    }
    const std::string added = path;
    if (!ownListOnly) {
        auto at = std::find(own.begin(), own.end(), added);
        // On an empty list find returns begin(), which would look like "already first"; the second
        // test catches that.
        const bool changed = at != own.begin() || own.empty();
        if (at != own.end())
            own.erase(at);
        own.insert(own.begin(), added);
        // The path goes in before the merge, which filters the desktop's documents against the own
        // list and puts its first entry on top.
        const bool merged = Merge(changed);
        if (!ownListOnly && merged) {
            stopMerging = false;
            WriteRecentFileList(shown);
            RefreshMenus();
            return;
        }
    }
    // Reached when nothing was merged or merging is off. The stored list is edited in place, so
    // desktop entries merged earlier stay in it.
    UpdateStoreDirectly(added);
}

void RecentFileRecord::Refresh()
{
    static bool busy = false; // a menu rebuild must not merge again
    if (!owner || ownListOnly || busy)
        return;
    busy = true;
    // Merge may itself switch to own-list-only, so the flag is tested again after it.
    if (Merge(false) && !ownListOnly) {
        WriteRecentFileList(shown);
        RefreshMenus();
    }
    busy = false;
}

void RecentFileRecord::Clear()
{
    if (!owner)
        return;
    own.clear();
    shown.clear();
    DeleteSettingsSection(kSettingsCurrentUser, kSection);
    RefreshMenus();
    // Set before Refresh, whose merge then returns at once; otherwise the desktop's documents
    // would refill the list just cleared.
    stopMerging = true;
    Refresh();
}

// Replaces the merged list with the own one, so desktop entries do not become own entries in the
// next run. In own-list-only mode the own list is not kept up, and writing it would lose the
// stored entries.
void RecentFileRecord::WriteAtShutDown()
{
    if (!owner || ownListOnly)
        return;
    WriteRecentFileList(
        std::vector<std::string>(own.begin(), own.begin() + std::min<size_t>(own.size(), 10)));
}
