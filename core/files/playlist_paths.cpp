/*
 * Recognises playlist files, converts entry paths between relative and absolute, picks display
 * titles and keeps entries in a singly linked list. The path functions work on the text alone and
 * do not check that a file exists. Titles depend on the reader set through SetPlaylistTagReader,
 * the one piece of shared state.
 */
#include "core/files/playlist_paths.h"

#include "core/text/formatter.h"
#include "core/text/paths.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

PlaylistTagReader g_tagReader = nullptr;

} // namespace

void SetPlaylistTagReader(PlaylistTagReader reader)
{
    g_tagReader = reader;
}

bool IsPlaylistFile(const char* path)
{
    char ext[260];
    GetFileExtension(ext, path);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be.
    for (char* p = ext; *p; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    for (const char* known : {".pls", ".m3u", ".xml", ".wpl"}) {
        if (std::strcmp(ext, known) == 0)
            return true;
    }
    return false;
}

std::string MakePlaylistRelativePath(const char* entryPath, const char* playlistPath)
{
    const char* slash = std::strrchr(playlistPath, '/');
    std::string folder = slash ? std::string(playlistPath, static_cast<size_t>(slash - playlistPath)) : "";
    // Only a path inside the folder becomes relative: a match elsewhere in the
    // path, or an empty folder, would name another file.
    size_t n = folder.size();
    // For "/music/list.pls" the folder is "/music" and n is 6: "/music/a/b.mp3" gives "a/b.mp3",
    // while "/musical/b.mp3" has 'a' at index 6 and stays whole. The prefix match comes first, so
    // index n is still within the string.
    if (n && std::strncmp(entryPath, folder.c_str(), n) == 0 && entryPath[n] == '/' && entryPath[n + 1])
        return entryPath + n + 1;
    return entryPath;
}

std::string MakePlaylistAbsolutePath(const char* entryText, const char* playlistFolder)
{
    if (entryText[0] == '/' || entryText[0] == '\\' || (entryText[0] && entryText[1] == ':'))
        return entryText;
    return JoinPath(playlistFolder, entryText, nullptr);
}

void GetPlaylistEntryTitle(char* out, const char* path)
{
    if (!path || !*path)
        return;
    char artist[260] = {};
    char title[260] = {};
    if (g_tagReader && g_tagReader(path, artist, title) && artist[0] && title[0]) {
        FormatToBuffer(out, 260, "%s - %s", artist, title);
        return;
    }
    GetFileTitle(out, path);
}

PlaylistEntry* AppendPlaylistEntry(PlaylistEntry** head, const char* path)
{
    uint32_t index = 0;
    // Points at the link to fill, the head or some entry's next, so an empty list needs no special
    // case.
    PlaylistEntry** link = head;
    while (*link) {
        link = &(*link)->next;
        ++index;
    }
    auto* entry = new PlaylistEntry;
    entry->path = path;
    entry->index = index;
    *link = entry;
    return entry;
}

void FreePlaylist(PlaylistEntry** head)
{
    while (*head) {
        // Read before the delete, as the entry is gone afterwards. The head ends up null and can
        // be used for a new list.
        PlaylistEntry* next = (*head)->next;
        delete *head;
        *head = next;
    }
}
