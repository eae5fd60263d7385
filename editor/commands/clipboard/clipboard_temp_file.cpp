#include "editor/commands/clipboard/clipboard_temp_file.h"

#include "core/files/app_folders.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

std::string MakeClipboardTempFile(const char* suffix)
{
    std::string folder;
    if (!GetCachesFolder(folder))
        return {};
    std::string path = folder + "/0XXXXXX" + (suffix ? suffix : "");
    const int suffixLength = suffix ? int(strlen(suffix)) : 0;
    // mkstemps makes the file 0600: only this user reads the audio in it.
    const int fd = mkstemps(path.data(), suffixLength);
    if (fd < 0)
        return {};
    close(fd);
    return path;
}
