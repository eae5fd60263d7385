#pragma once

// The program's per-user folders: caches ($XDG_CACHE_HOME/klangor, else
// ~/.cache/klangor) and application support ($XDG_DATA_HOME/klangor, else
// ~/.local/share/klangor).

#include <string>

// The home folder (platform::HomeFolder), whole: $HOME when absolute, else
// the password database's entry. False (out empty) when there is none.
bool GetHomeFolder(std::string& out);

// Paths are whole, however deep the home or XDG folder lies.
// Each folder is created 0700 when missing (with its missing parents). An
// existing one is used only when lstat shows a directory of this user that
// neither the group nor others may write: another user must not read what is
// kept there, plant files or replace the single-instance socket. Otherwise,
// or without a home folder, a message goes to standard error and a private
// folder made in /tmp for this run stands in; the answer is then false.
bool GetCachesFolder(std::string& out);

// A new folder "<prefix>XXXXXX" in the caches folder that only this user
// may enter (mkdtemp, 0700), for files a reader or writer keeps while it
// works; empty when none can be made. The caller removes it.
std::string MakePrivateCacheFolder(const char* prefix);
bool GetAppSupportFolder(std::string& out);
// The maker's per-user components folder: "Orvo Software/Components" beside
// the support folder, created when missing; false when it cannot be had.
bool GetUserComponentsFolder(std::string& out);

// The user's standard folders (XDG user directories).
enum class LUserFolderKind
{
    Documents,
    Downloads,
    Music,
    Videos,
    Pictures,
};

// The folder from $XDG_CONFIG_HOME/user-dirs.dirs (XDG_DOCUMENTS_DIR, ...)
// when it names one; otherwise the home folder (GetHomeFolder) joined with
// fallback, created (0777) when missing; empty without a home folder. A
// folder the user-dirs file names is not created here.
void GetUserFolder(std::string& out, LUserFolderKind kind, const char* fallback);

// The program's install folder (the folder that holds the executable, with
// resources/ beside it) and the folder that holds that; empty when the
// executable cannot be found.
std::string GetApplicationPath();
std::string GetApplicationsFolder();

// The installer's request to keep the program in the Dock: Linux desktops
// have no such list to write, so this does nothing.
void AddApplicationToDock();
