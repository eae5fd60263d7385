#pragma once

// The four playlist layouts (".pls", ".m3u", ".xml", ".wpl") and writing one
// to disk. The text is built whole in memory and lands through a temporary
// file and a rename, so a failed or cancelled write keeps any old playlist.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class LWindow;

enum class PlaylistType
{
    kNone,
    kPls,
    kM3u,
    kXml,
    kWpl,
};

// The type named by the path's extension, compared in lower case.
PlaylistType PlaylistTypeOf(const char* path);

// What the layouts need of one file: its title ("ARTIST - TITLE", else the
// file title) and its length in whole seconds (0 when it cannot be opened).
struct PlaylistItem
{
    std::string path;
    std::string title;
    uint32_t seconds = 0;
};

// Title and length of each path, read from the files. cancelled is asked
// before each entry; true from it stops with false.
bool DescribePlaylistFiles(const std::vector<std::string>& paths, std::vector<PlaylistItem>* out,
                           const std::function<bool()>& cancelled, LWindow* owner = nullptr);

// The whole text of the playlist at playlistPath; empty for kNone.
std::string BuildPlaylistText(PlaylistType type, const char* playlistPath,
                              const std::vector<PlaylistItem>& items);

enum class PlaylistWriteResult
{
    kWritten,
    kCancelled,
    kUnknownType,
    kFailed,
};

// Describes the files, builds the text for the path's type and writes it.
// Nothing is left at the path but a complete playlist.
PlaylistWriteResult WritePlaylistFile(const char* playlistPath, const std::vector<std::string>& paths,
                                      const std::function<bool()>& cancelled, LWindow* owner = nullptr);

// The file tags reader for playlist titles; called by the functions above.
void InstallPlaylistTagReader();
