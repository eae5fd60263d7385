#include "core/files/app_folders.h"

#include "core/files/folders.h"

#include "platform/system/home_folder.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace {

constexpr const char* kProductFolder = "klangor";

// Creates the missing folders above folder, private as the XDG base folders are.
void MakeParents(const std::string& folder)
{
    // Starts past the leading slash and stops before the last name: /home/a/.cache/klangor tries
    // /home, /home/a and /home/a/.cache. Folders that exist just make mkdir fail, which is
    // harmless.
    for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
        mkdir(folder.substr(0, at).c_str(), 0700);
}

// Empty when folder may hold the program's files, else why not.
std::string WhyNotPrivate(const std::string& folder)
{
    struct stat st;
    // lstat looks at a link itself; stat would follow it and the link test below could never
    // match. ProgramFolder has already tried to create the folder, hence the wording.
    if (lstat(folder.c_str(), &st) != 0)
        return std::string("cannot be created (") + strerror(errno) + ")";
    if (S_ISLNK(st.st_mode))
        return "is a symbolic link";
    if (!S_ISDIR(st.st_mode))
        return "is not a folder";
    if (st.st_uid != geteuid())
        return "belongs to another user";
    // Only write permission counts: 0755 passes, 0775 is refused.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return "can be written by others";
    return std::string();
}

// State of one replacement folder. path stays empty until the folder is made; lastWarning holds
// the last message printed, so that it is not repeated.
struct StandIn
{
    const char* kind; // for the message
    const char* tag;  // in the folder's name
    std::string path;
    std::string lastWarning;
};

std::mutex gStandInLock;
StandIn gCachesStandIn{"caches", "caches", {}, {}};
StandIn gSupportStandIn{"application data", "data", {}, {}};

void RemoveStandIns()
{
    // Only empty ones go; whatever a run left behind stays for the user to see.
    for (StandIn* s : {&gCachesStandIn, &gSupportStandIn})
        if (!s->path.empty())
            rmdir(s->path.c_str());
}

// A fresh folder in the sticky /tmp: mkdtemp makes it 0700 and nobody else can
// rename it away. Made once per run; empty when it cannot be made.
void UseStandIn(StandIn* standIn, const std::string& folder, const std::string& reason, std::string& out)
{
    std::lock_guard<std::mutex> lock(gStandInLock);
    if (standIn->path.empty()) {
        std::string pattern = std::string("/tmp/klangor-") + standIn->tag + "-XXXXXX";
        if (mkdtemp(pattern.data())) {
            if (gCachesStandIn.path.empty() && gSupportStandIn.path.empty())
                atexit(RemoveStandIns);
            standIn->path = pattern;
        }
    }
    // An empty folder means there was no home to build a path from, and reason is then the whole
    // message.
    std::string warning = folder.empty() ? reason : "refusing the folder " + folder + ": it " + reason;
    if (warning != standIn->lastWarning) {
        standIn->lastWarning = warning;
        fprintf(stderr, "klangor: %s (the %s go to %s for this run)\n", warning.c_str(), standIn->kind,
                standIn->path.empty() ? "nowhere" : standIn->path.c_str());
    }
    // Still empty when mkdtemp failed; the next call then tries again.
    out = standIn->path;
}

bool ProgramFolder(std::string& out, const char* variable, const char* fallback, StandIn* standIn)
{
    std::string folder;
    const char* base = getenv(variable);
    // A relative value is ignored, as the XDG specification asks, and the home folder is used.
    if (base && base[0] == '/') {
        folder = std::string(base) + "/" + kProductFolder;
    } else {
        std::string home;
        if (!GetHomeFolder(home)) {
            UseStandIn(standIn, std::string(),
                       "no home folder: HOME is not an absolute path and the password database has none",
                       out);
            return false;
        }
        folder = home + "/" + fallback + "/" + kProductFolder;
    }
    struct stat st;
    // lstat also finds a dangling link, so nothing is created through one. The mkdir result is not
    // needed, because the check below judges whatever now stands there, even if another process
    // made it first.
    if (lstat(folder.c_str(), &st) != 0) {
        MakeParents(folder);
        mkdir(folder.c_str(), 0700);
    }
    const std::string reason = WhyNotPrivate(folder);
    if (!reason.empty()) {
        UseStandIn(standIn, folder, reason, out);
        return false;
    }
    out = folder;
    return true;
}

} // namespace

bool GetHomeFolder(std::string& out)
{
    out = platform::HomeFolder();
    return !out.empty();
}

bool GetCachesFolder(std::string& out)
{
    return ProgramFolder(out, "XDG_CACHE_HOME", ".cache", &gCachesStandIn);
}

bool GetAppSupportFolder(std::string& out)
{
    return ProgramFolder(out, "XDG_DATA_HOME", ".local/share", &gSupportStandIn);
}

bool GetUserComponentsFolder(std::string& out)
{
    GetAppSupportFolder(out);
    // Swaps the last name for the maker's folder: /home/a/.local/share/klangor gives
    // /home/a/.local/share/Orvo Software/Components.
    const size_t cut = out.rfind('/');
    if (cut != std::string::npos && cut != 0)
        out.resize(cut);
    out += "/Orvo Software/Components";
    if (access(out.c_str(), F_OK) == 0)
        return true;
    CreateDirectoryPath(out.c_str());
    // Success is judged by whether the folder exists now, not by who created it.
    return access(out.c_str(), F_OK) == 0;
}

namespace {

// Names must match the keys in user-dirs.dirs exactly; note the singular DOWNLOAD.
const char* UserDirVariable(LUserFolderKind kind)
{
    switch (kind) {
    case LUserFolderKind::Documents:
        return "XDG_DOCUMENTS_DIR";
    case LUserFolderKind::Downloads:
        return "XDG_DOWNLOAD_DIR";
    case LUserFolderKind::Music:
        return "XDG_MUSIC_DIR";
    case LUserFolderKind::Videos:
        return "XDG_VIDEOS_DIR";
    case LUserFolderKind::Pictures:
        return "XDG_PICTURES_DIR";
    }
    return "";
}

// The home folder, empty when there is none.
std::string HomeText()
{
    std::string home;
    GetHomeFolder(home);
    return home;
}

// One line of user-dirs.dirs: NAME="$HOME/Folder" or NAME="/absolute".
bool ReadUserDir(const char* variable, std::string& out)
{
    const std::string home = HomeText();
    const char* config = getenv("XDG_CONFIG_HOME");
    std::string file;
    if (config && config[0] == '/')
        file = std::string(config) + "/user-dirs.dirs";
    else if (!home.empty())
        file = home + "/.config/user-dirs.dirs";
    else
        return false;
    FILE* f = fopen(file.c_str(), "r");
    if (!f)
        return false;
    // getline allocates this buffer and enlarges it as needed, so it is reused for each line and
    // freed once after the loop.
    char* line = nullptr;
    size_t capacity = 0;
    bool found = false;
    size_t nameLength = strlen(variable);
    // getline: a line is read whole, however deep the folder it names.
    while (!found && getline(&line, &capacity, f) > 0) {
        // The order of the tests keeps the indexing inside the line: each character is looked at
        // only after the ones before it matched.
        if (strncmp(line, variable, nameLength) != 0 || line[nameLength] != '=' || line[nameLength + 1] != '"')
            continue;
        char* value = line + nameLength + 2;
        char* end = strchr(value, '"');
        if (!end)
            continue;
        *end = '\0';
        std::string folder;
        // The test of value[5] keeps "$HOMEWORK" from passing as $HOME. With home /home/a,
        // "$HOME/Music" becomes /home/a/Music.
        if (strncmp(value, "$HOME", 5) == 0 && (value[5] == '/' || value[5] == '\0') && !home.empty())
            folder = home + (value + 5);
        else if (value[0] == '/')
            folder = value;
        else
            continue;
        // Makes "$HOME/" equal to the home folder for the test below, while a lone "/" is kept.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        // A user directory set to the home folder itself means "none".
        if (folder == home)
            continue;
        out = folder;
        found = true;
    }
    free(line);
    fclose(f);
    return found;
}

} // namespace

void GetUserFolder(std::string& out, LUserFolderKind kind, const char* fallback)
{
    if (ReadUserDir(UserDirVariable(kind), out))
        return;
    out = HomeText();
    if (out.empty())
        return;
    // Avoids a double slash when the home folder is "/" itself.
    if (fallback && fallback[0])
        out += (out.back() == '/' ? "" : "/") + std::string(fallback);
    // stat follows links, so a link to a folder elsewhere counts as present. The mode passed to
    // mkdir is still narrowed by the umask.
    struct stat st;
    if (stat(out.c_str(), &st) != 0)
        mkdir(out.c_str(), 0777);
}

std::string GetApplicationPath()
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return std::string();
    // readlink adds no terminating zero, so the length it returned sets the end.
    std::string path(exe, size_t(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string GetApplicationsFolder()
{
    std::string bundle = GetApplicationPath();
    size_t slash = bundle.rfind('/');
    // An empty path or "/" has no parent to take and is returned as it is; /opt/klangor gives
    // /opt.
    if (bundle.size() <= 1 || slash == std::string::npos)
        return bundle;
    return slash == 0 ? std::string("/") : bundle.substr(0, slash);
}

void AddApplicationToDock()
{
}

std::string MakePrivateCacheFolder(const char* prefix)
{
    std::string caches;
    GetCachesFolder(caches); // false still names a private stand-in folder
    if (caches.empty())
        return std::string();
    std::string pattern = caches + "/" + prefix + "XXXXXX";
    if (!mkdtemp(pattern.data()))
        return std::string();
    return pattern;
}
