#include "core/files/app_folders.h"

#include "core/text/formatter.h"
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
    for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
        mkdir(folder.substr(0, at).c_str(), 0700);
}

// Empty when folder may hold the program's files, else why not.
std::string WhyNotPrivate(const std::string& folder)
{
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0)
        return std::string("cannot be created (") + strerror(errno) + ")";
    if (S_ISLNK(st.st_mode))
        return "is a symbolic link";
    if (!S_ISDIR(st.st_mode))
        return "is not a folder";
    if (st.st_uid != geteuid())
        return "belongs to another user";
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return "can be written by others";
    return std::string();
}

struct StandIn
{
    const char* kind; // for the message
    const char* tag;  // in the folder's name
    char path[260];
    std::string lastWarning;
};

std::mutex gStandInLock;
StandIn gCachesStandIn{"caches", "caches", {}, {}};
StandIn gSupportStandIn{"application data", "data", {}, {}};

void RemoveStandIns()
{
    // Only empty ones go; whatever a run left behind stays for the user to see.
    for (StandIn* s : {&gCachesStandIn, &gSupportStandIn})
        if (s->path[0])
            rmdir(s->path);
}

// A fresh folder in the sticky /tmp: mkdtemp makes it 0700 and nobody else can
// rename it away. Made once per run; empty when it cannot be made.
void UseStandIn(StandIn* standIn, const std::string& folder, const std::string& reason, char out[260])
{
    std::lock_guard<std::mutex> lock(gStandInLock);
    if (!standIn->path[0]) {
        char pattern[260];
        FormatToBuffer(pattern, sizeof pattern, "/tmp/klangor-%s-XXXXXX", standIn->tag);
        if (mkdtemp(pattern)) {
            if (!gCachesStandIn.path[0] && !gSupportStandIn.path[0])
                atexit(RemoveStandIns);
            memcpy(standIn->path, pattern, sizeof pattern);
        }
    }
    std::string warning = folder.empty() ? reason : "refusing the folder " + folder + ": it " + reason;
    if (warning != standIn->lastWarning) {
        standIn->lastWarning = warning;
        fprintf(stderr, "klangor: %s (the %s go to %s for this run)\n", warning.c_str(), standIn->kind,
                standIn->path[0] ? standIn->path : "nowhere");
    }
    FormatToBuffer(out, 260, "%s", standIn->path);
}

bool ProgramFolder(char out[260], const char* variable, const char* fallback, StandIn* standIn)
{
    std::string folder;
    const char* base = getenv(variable);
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
    std::string reason;
    if (folder.size() > 259) {
        reason = "has a path longer than 259 bytes";
    } else {
        struct stat st;
        if (lstat(folder.c_str(), &st) != 0) {
            MakeParents(folder);
            mkdir(folder.c_str(), 0700);
        }
        reason = WhyNotPrivate(folder);
    }
    if (!reason.empty()) {
        UseStandIn(standIn, folder, reason, out);
        return false;
    }
    FormatToBuffer(out, 260, "%s", folder.c_str());
    return true;
}

} // namespace

bool GetHomeFolder(std::string& out)
{
    out = platform::HomeFolder();
    return !out.empty();
}

bool GetCachesFolder(char out[260])
{
    return ProgramFolder(out, "XDG_CACHE_HOME", ".cache", &gCachesStandIn);
}

bool GetAppSupportFolder(char out[260])
{
    return ProgramFolder(out, "XDG_DATA_HOME", ".local/share", &gSupportStandIn);
}

namespace {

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

// One line of user-dirs.dirs: NAME="$HOME/Folder" or NAME="/absolute". An
// entry too long for the buffer counts as none (a cut path names another folder).
bool ReadUserDir(const char* variable, char out[260])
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
    char line[1024];
    bool found = false;
    size_t nameLength = strlen(variable);
    while (!found && fgets(line, sizeof line, f)) {
        if (strncmp(line, variable, nameLength) != 0 || line[nameLength] != '=' || line[nameLength + 1] != '"')
            continue;
        char* value = line + nameLength + 2;
        char* end = strchr(value, '"');
        if (!end)
            continue;
        *end = '\0';
        std::string folder;
        if (strncmp(value, "$HOME", 5) == 0 && (value[5] == '/' || value[5] == '\0') && !home.empty())
            folder = home + (value + 5);
        else if (value[0] == '/')
            folder = value;
        else
            continue;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        // A user directory set to the home folder itself means "none".
        if (folder == home || folder.size() > 259)
            continue;
        memcpy(out, folder.c_str(), folder.size() + 1);
        found = true;
    }
    fclose(f);
    return found;
}

} // namespace

void GetUserFolder(char out[260], LUserFolderKind kind, const char* fallback)
{
    if (ReadUserDir(UserDirVariable(kind), out))
        return;
    const std::string home = HomeText();
    out[0] = '\0';
    if (home.empty())
        return;
    std::string folder = home;
    if (fallback && fallback[0])
        folder += (folder.back() == '/' ? "" : "/") + std::string(fallback);
    if (folder.size() > 259)
        return;
    memcpy(out, folder.c_str(), folder.size() + 1);
    struct stat st;
    if (stat(out, &st) != 0)
        mkdir(out, 0777);
}

std::string GetApplicationPath()
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return std::string();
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
    if (bundle.size() <= 1 || slash == std::string::npos)
        return bundle;
    return slash == 0 ? std::string("/") : bundle.substr(0, slash);
}

void AddApplicationToDock()
{
}

std::string MakePrivateCacheFolder(const char* prefix)
{
    char caches[260] = {};
    GetCachesFolder(caches); // false still names a private stand-in folder
    if (caches[0] == '\0')
        return std::string();
    std::string pattern = std::string(caches) + "/" + prefix + "XXXXXX";
    if (!mkdtemp(pattern.data()))
        return std::string();
    return pattern;
}
