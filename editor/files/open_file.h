#pragma once

// The user-level open of a path (the Open File dialog, recent files, dropped
// files, the command line): screening, the queue that lets an open arriving
// while another runs be handled by the running loop, files already open, and
// playlists.

#include "core/files/playlist_paths.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

class KRFileWindow;
class LFileCommandHost;
class LTaskContext;

// Names of the first history entry of a new window, by kind (0..5).
const char* FirstHistoryName(int kind);
// Names the active window's current history entry.
void SetFirstHistoryName(LFileCommandHost* host, int kind);
// Renames the window's document to title + suffix + extension, made unique.
void SuffixDuplicateName(LFileCommandHost* host, KRFileWindow* window, const char* suffix);

class LOpenFileCommand
{
public:
    // True when a load of this call succeeded.
    bool OpenFile(LFileCommandHost* host, const char* path, bool promptSettings, bool newTabContainer,
                  bool readOnly);
    // False at once for a path that is not a playlist; otherwise true when
    // the whole list was processed.
    bool OpenPlaylist(LFileCommandHost* host, const char* path, bool promptSettings, bool separately);

    std::deque<std::string> pending; // the head is being opened
    bool renameDuplicate = false;
};

// One playlist entry: its path, and for XML playlists the item's other
// elements.
struct PlaylistItem
{
    std::string path;
    std::map<std::string, std::string> properties;
    uint32_t position = 0;
};

// The entries of a ".pls", ".m3u", ".xml" or ".wpl" file in file order,
// relative paths resolved against its folder. M3U lines starting "http://"
// or "https://" are downloaded into the caches folder through task (a
// failed download is skipped).
std::vector<PlaylistItem> ReadPlaylist(const char* path, LTaskContext* task);
