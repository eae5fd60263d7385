#pragma once

// The program's desktop entry ("klangor.desktop" in the user's applications
// folder): menus list the editor through it, file managers open audio files
// and projects with it, and it registers the URL scheme of the sign-in
// redirects (x-scheme-handler/orvo.klangor), so a browser starts
// `klangor <url>` and the URL reaches the running editor as one argument.

#include <string>

class LTaskContext;

constexpr const char* kUrlSchemeMimeType = "x-scheme-handler/orvo.klangor";

// $XDG_DATA_HOME/applications/klangor.desktop (else ~/.local/share/...);
// empty without a home folder.
std::string GetDesktopEntryPath();
// The entry's text for the executable at path.
void FormatDesktopEntry(const char* executable, char* out, unsigned size);
// Writes the entry for this executable through a temporary file and a rename.
bool WriteDesktopEntry();
// Makes the entry the handler of the URL scheme (xdg-mime, argument vector).
bool RegisterUrlSchemeHandler(LTaskContext* task);

