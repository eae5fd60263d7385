#pragma once

// The recent files merged with the desktop's recently used documents: the
// main window's record of its own list, the desktop's list of the last four
// hours and the order the two are shown in.

#include "app/shell/recent_files.h"

#include <ctime>
#include <string>
#include <vector>

class LWindow;

// What a desktop document must end in to be merged: ".krp", then the
// openable audio extensions; compared without case.
bool IsMergeableRecentFile(const std::string& path);

// "$XDG_DATA_HOME/recently-used.xbel" ($HOME/.local/share without it), read
// afresh on every call.
std::string DesktopRecentFilesPath();

// Up to 20 local files of the desktop's list, most recently used first:
// mergeable names of existing regular files with a modification time of 1 or
// later. The first file modified more than four hours before now ends the
// scan. A missing or unreadable list gives none.
std::vector<std::string> ReadDesktopRecentFiles(time_t now);

// The program's own list merged with the desktop's: own 1, own 2, desktop 1,
// own 3, desktop 2 ... in ten steps.
std::vector<std::string> InterleaveRecentFiles(const std::vector<std::string>& own,
                                               const std::vector<std::string>& desktop);

// The main window's record: the program's own list (newest first, for the
// whole run) and whether the desktop's documents are still merged in. The
// merged list exists only in the store while the program runs; shut-down
// writes the own list back.
class RecentFileRecord
{
public:
    // Reads the ten places as the own list (unless own-list-only) and merges.
    void Bind(LWindow* owner);
    void Unbind() { owner = nullptr; }
    bool IsBoundTo(const LWindow* window) const { return owner && owner == window; }

    // Merges the desktop's documents into the shown list; true when one was
    // merged. changed: the own list changed, so the shown list is built even
    // without desktop documents.
    bool Merge(bool changed);
    // Puts path at the top of the own list and of the store.
    void AddFile(const char* path);
    // Merges again and writes and shows the result when something was merged.
    void Refresh();
    // "Clear Recent Files List": empties the own list and the store's section
    // and merges no more desktop documents in this run.
    void Clear();
    // The own list's first ten into the store, unless own-list-only.
    void WriteAtShutDown();
    // Rebuilds the submenu of 9049 and the side bar's items 9050 + place
    // (in its first topic) from the stored places.
    void RefreshMenus();

    LWindow* owner = nullptr;
    std::vector<std::string> own;
    std::vector<std::string> shown;
    bool stopMerging = false;
    bool ownListOnly = false;

private:
    void UpdateStoreDirectly(const std::string& path);
};

// The record of the process's main window.
RecentFileRecord& MainRecentFileRecord();
