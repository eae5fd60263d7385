/*
 * Finds a user folder in two steps: the user-dirs.dirs entry for the requested kind wins, and
 * without one the path is built from the home folder and the caller's fallback name. GetUserFolder
 * drives both steps and writes the answer into the caller's 260-byte buffer. ReadUserDir may leave
 * a rejected path in that buffer when it fails, so its contents count only after a true result or
 * once the fallback has overwritten them.
 */
#include "audio/storage/user_folders.h"

#include "core/files/app_folders.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include <string>

namespace {

const char* VariableOf(LUserFolderKind kind)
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
std::string Home()
{
    char home[260];
    return GetHomeFolder(home) ? home : "";
}

// One line of user-dirs.dirs: NAME="$HOME/Folder" or NAME="/absolute".
bool ReadUserDir(const char* variable, char out[260])
{
    char file[260];
    const std::string home = Home();
    const char* config = getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is treated as unset, so the lookup moves on to .config under
    // home.
    if (config && config[0] == '/')
        FormatToBuffer(file, sizeof file, "%s/user-dirs.dirs", config);
    else if (!home.empty())
        FormatToBuffer(file, sizeof file, "%s/.config/user-dirs.dirs", home.c_str());
    else
        return false;
    FILE* f = fopen(file, "r");
    if (!f)
        return false;
    char line[1024];
    bool found = false;
    size_t nameLength = strlen(variable);
    while (!found && fgets(line, sizeof line, f)) {
        if (strncmp(line, variable, nameLength) != 0 || line[nameLength] != '=' ||
            line[nameLength + 1] != '"')
            continue;
        char* value = line + nameLength + 2;
        char* end = strchr(value, '"');
        if (!end)
            continue;
        *end = '\0';
        // With home /home/u, $HOME/Music becomes /home/u/Music, while $HOMEX/Music is skipped
        // because the sixth character must be a slash or the end.
        if (strncmp(value, "$HOME", 5) == 0 && (value[5] == '/' || value[5] == '\0') && !home.empty())
            FormatToBuffer(out, 260, "%s%s", home.c_str(), value + 5);
        else if (value[0] == '/')
            FormatToBuffer(out, 260, "%s", value);
        else
            continue;
        size_t n = strlen(out);
        // Stopping at one character keeps a bare / intact.
        while (n > 1 && out[n - 1] == '/')
            out[--n] = '\0';
        // A user directory set to the home folder itself means "none".
        found = home != out;
    }
    fclose(f);
    return found;
}

} // namespace

void GetUserFolder(char out[260], LUserFolderKind kind, const char* fallback)
{
    if (ReadUserDir(VariableOf(kind), out))
        return;
    const std::string home = Home();
    if (home.empty()) {
        out[0] = '\0';
        return;
    }
    JoinPath(out, home.c_str(), fallback ? fallback : "", "");
    struct stat st;
    if (stat(out, &st) != 0)
        mkdir(out, 0777);
}
