#pragma once

// Paths, titles and entries of playlists (".pls", ".m3u", ".xml", ".wpl").

#include <cstdint>
#include <string>

struct PlaylistEntry
{
    PlaylistEntry* next = nullptr; // allocated with new; FreePlaylist frees the list
    std::string path;
    int64_t value = 0;
    uint32_t index = 0; // the number of entries before it
};

bool IsPlaylistFile(const char* path);

// The entry path relative to the playlist's folder when it lies below it,
// else unchanged; whole however long.
std::string MakePlaylistRelativePath(const char* entryPath, const char* playlistPath);
// An entry starting with '/' or '\', or with ':' as its second character,
// stays as it is; anything else is joined to the folder.
std::string MakePlaylistAbsolutePath(const char* entryText, const char* playlistFolder);

// "Artist - Title" from the file's tags when both are set, else the file
// title. Nothing is written for an empty path. out holds 260 bytes.
void GetPlaylistEntryTitle(char* out, const char* path);

// Links a new entry (value 0, next index) at the end of the list.
PlaylistEntry* AppendPlaylistEntry(PlaylistEntry** head, const char* path);
void FreePlaylist(PlaylistEntry** head);

// Seam for the tag reader of the metadata subsystem: fills artist and title
// (260 bytes each) of an audio file; false when it has none. Until one is
// installed no file has tags.
using PlaylistTagReader = bool (*)(const char* path, char* artist, char* title);
void SetPlaylistTagReader(PlaylistTagReader reader);
