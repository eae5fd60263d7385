/*
 * Builds a quoted file URL for a path and has a D-Bus command-line program ask the file manager to
 * select it. A folder is first replaced by its first visible entry, if it has one. When the
 * program cannot be started or does not exit with 0, the folder of the chosen path goes to OpenURL
 * instead. The program's name is shared by the whole process and read at each request.
 */
#include "core/files/show_in_folder.h"

#include "core/files/process.h"
#include "core/text/paths.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

std::string gCaller = "gdbus";

} // namespace

void SetFileManagerCaller(const char* program)
{
    gCaller = program ? program : "gdbus";
}

std::string FileManagerItemsArgument(const char* path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p) {
        if (std::isalnum(*p) || std::strchr("/-._~", *p)) {
            url.push_back(char(*p));
        } else {
            // The high four bits give the first digit and the low four the second: "/a b" becomes
            // "/a%20b", as a space is 0x20.
            url.push_back('%');
            url.push_back(kHex[*p >> 4]);
            url.push_back(kHex[*p & 15]);
        }
    }
    return "['" + url + "']";
}

std::string FirstFileOfFolder(const char* path)
{
    struct stat st;
    if (!path || stat(path, &st) != 0 || !S_ISDIR(st.st_mode))
        return path ? path : "";
    DIR* folder = opendir(path);
    if (!folder)
        return path;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    closedir(folder);
    if (names.empty())
        return path;
    // stat fails on an empty path, so back() has a character to read here. Names compare byte by
    // byte, so "B.txt" comes before "a.txt", and subfolders take part like files.
    const std::string base = path;
    return base + (base.back() == '/' ? "" : "/") + *std::min_element(names.begin(), names.end());
}

bool ShowFileInFolder(const char* path)
{
    if (!path || path[0] != '/')
        return false;
    // A folder is shown by selecting its first file in it.
    const std::string shown = FirstFileOfFolder(path);
    path = shown.c_str();
    const std::string items = FileManagerItemsArgument(path);
    const char* argv[] = {gCaller.c_str(),
                          "call",
                          "--session",
                          "--dest",
                          "org.freedesktop.FileManager1",
                          "--object-path",
                          "/org/freedesktop/FileManager1",
                          "--method",
                          "org.freedesktop.FileManager1.ShowItems",
                          items.c_str(),
                          "",
                          nullptr};
    int pid = -1, readEnd = -1, writeEnd = 0;
    if (OpenShellPipe(&pid, &readEnd, &writeEnd, argv)) {
        // Its answer ("()") is not ours to print.
        char buffer[256];
        // Reading up to the end before waitpid keeps the program from blocking on a full pipe
        // while we wait for it.
        while (read(readEnd, buffer, sizeof buffer) > 0) {
        }
        close(readEnd);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return true;
    }
    const std::string folder = GetFolderOfPath(path);
    return !folder.empty() && OpenURL(folder.c_str());
}
