#include "app/delegate/desktop_entry.h"

#include "app/launch/program_launch.h"
#include "app/startup/install_housekeeping.h"
#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/files/replace_file.h"
#include "core/files/shell_command.h"
#include "core/text/formatter.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A desktop entry's Exec argument: quoted, with the reserved characters
// escaped and '%' doubled, so any path reaches us as one argument.
std::string QuoteExecArgument(const char* text)
{
    std::string out = "\"";
    for (const char* p = text; *p; ++p) {
        // The string unescape runs first, so one escaping backslash is
        // written as two and a literal backslash as four.
        if (*p == '\\') {
            out += "\\\\\\\\";
            continue;
        }
        if (*p == '"' || *p == '`' || *p == '$')
            out += "\\\\";
        if (*p == '%')
            out += '%';
        out += *p;
    }
    return out + "\"";
}

void MakeFolders(const char* path)
{
    std::string p = path;
    for (size_t i = 1; i < p.size(); ++i)
        if (p[i] == '/')
            mkdir(p.substr(0, i).c_str(), 0700);
    mkdir(path, 0700);
}

} // namespace

std::string GetDesktopEntryPath()
{
    const char* data = getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/applications/" + kDesktopEntryName;
    // Without a home folder there is no entry (never one in a shared folder).
    std::string home;
    if (!GetHomeFolder(home))
        return {};
    return home + "/.local/share/applications/" + kDesktopEntryName;
}

void FormatDesktopEntry(const char* executable, char* out, unsigned size)
{
    std::string exec = QuoteExecArgument(executable);
    FormatToBuffer(out, size,
                   "[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=Klangor\n"
                   "GenericName=Audio Editor\n"
                   "Comment=Edit, record and analyse audio\n"
                   "Exec=%s %%U\n"
                   "Terminal=false\n"
                   "Categories=AudioVideo;Audio;AudioVideoEditing;\n"
                   "MimeType=%s;%s;audio/x-wav;audio/wav;audio/mpeg;audio/flac;audio/ogg;audio/x-aiff;"
                   "audio/basic;\n",
                   exec.c_str(), kUrlSchemeMimeType, kProjectMimeType);
}

bool WriteDesktopEntry()
{
    std::string exe = GetExecutablePath();
    std::string path = GetDesktopEntryPath();
    if (path.empty() || exe.empty())
        return false;
    // Quoting at most doubles the path; the rest of the entry is short.
    std::vector<char> buffer(2 * exe.size() + 1024);
    FormatDesktopEntry(exe.c_str(), buffer.data(), unsigned(buffer.size()));
    const char* text = buffer.data();
    std::string folder = path.substr(0, path.rfind('/'));
    MakeFolders(folder.c_str());
    return WriteFileReplacing(path.c_str(), text, strlen(text));
}

bool RegisterUrlSchemeHandler(LTaskContext* task)
{
    const char* argv[] = {"xdg-mime", "default", kDesktopEntryName, kUrlSchemeMimeType, nullptr};
    int32_t status = -1;
    return RunProgramAndWait(task, argv, 30000, &status, true) == 0 && status == 0;
}
