#pragma once

// The user's standard folders. The caches and application-support folders
// are in core/files/app_folders.h; these are the XDG user directories.

enum class LUserFolderKind
{
    Documents,
    Downloads,
    Music,
    Videos,
};

// The folder from $XDG_CONFIG_HOME/user-dirs.dirs (XDG_DOCUMENTS_DIR, ...)
// when it names one; otherwise the home folder (GetHomeFolder) joined with
// fallback, created (0777) when missing; empty without a home folder. A
// folder the user-dirs file names is not created here.
void GetUserFolder(char out[260], LUserFolderKind kind, const char* fallback);
