/*
 * Starts other programs from argument vectors and keeps the entry that starts this executable at
 * login. RunProgram cuts the program off the front of a command line, checks that the file exists,
 * then either waits through RunProgramAndWait or hands over to LaunchApplicationAndWait, which
 * spawns and returns. The login entry is written, checked and removed through the one path that
 * GetLaunchAgentPath builds. The check compares the entry with the running executable's own path,
 * so an entry left by a copy in another folder doesn't count as installed.
 */
#include "app/launch/program_launch.h"

#include "core/files/app_folders.h"
#include "core/files/folders.h"
#include "core/files/process.h"
#include "core/files/replace_file.h"
#include "core/files/shell_command.h"
#include "core/files/text_readers.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr uint32_t kProgramWaitLimitMs = 7200000;
constexpr const char* kAgentLabel = "com.orvosoftware.klangor";

void TitleOf(const char* path, char out[260])
{
    GetFileTitle(out, path);
}

std::vector<std::string> Words(const char* text)
{
    std::vector<std::string> words;
    // Null means no arguments, so callers may pass a missing argument text straight through.
    if (!text)
        return words;
    LCommandLineTokenizer tokens(text);
    while (tokens.Next())
        words.emplace_back(tokens.Token());
    return words;
}

// Quoted or up to the first space; at most 259 bytes of it.
void SplitCommandLine(const char* line, std::string* program, const char** rest)
{
    const char* end;
    // For "/opt/my app/x" -a b with the quotes, program becomes /opt/my app/x and rest points at
    // -a b. Without a closing quote the whole remainder is the program and rest is the empty end
    // of the line.
    if (*line == '"') {
        const char* start = line + 1;
        end = strchr(start, '"');
        program->assign(start, end ? size_t(end - start) : strlen(start));
        *rest = end ? end + 1 : start + strlen(start);
    } else {
        end = strchr(line, ' ');
        program->assign(line, end ? size_t(end - line) : strlen(line));
        *rest = end ? end : line + strlen(line);
    }
    if (program->size() > 259)
        program->resize(259);
    while (**rest == ' ')
        ++*rest;
}

bool StartDetached(const std::vector<std::string>& args)
{
    // These pointers borrow from the strings in args, which must stay unchanged until the spawn
    // has returned.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    // posix_spawn does not search PATH, so argv[0] has to be a path. It returns an error number
    // instead of setting errno, hence the test against 0.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // Reaped in the background so no zombie stays behind.
    ReapInBackground(pid);
    return true;
}

} // namespace

std::string GetExecutablePath()
{
    // readlink does not say the link was cut: grow until it fits.
    std::string path(256, '\0');
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n <= 0)
            return {};
        // A result that fills the buffer may have been cut, so only a shorter one is accepted. A
        // 300-byte path fills the first 256 bytes, the buffer doubles to 512, and 300 then fits.
        if (size_t(n) < path.size()) {
            path.resize(size_t(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string GetApplicationBundle()
{
    static const std::string bundle = [] {
        std::string exe = GetExecutablePath();
        size_t slash = exe.rfind('/');
        return slash == std::string::npos ? exe : exe.substr(0, slash);
    }();
    return bundle;
}

int LaunchApplicationAndWait(LTaskContext* task, const char* path, const char* arguments, bool)
{
    char title[260];
    TitleOf(path, title);
    char status[300];
    FormatToBuffer(status, sizeof status, "Launching %s", title);
    task->SetStatusText(status, 0);
    // The path goes in whole, so spaces in it survive; only the arguments are split.
    std::vector<std::string> args{path};
    for (std::string& word : Words(arguments))
        args.push_back(std::move(word));
    // A started process has launched; there is no separate "did launch" event.
    return StartDetached(args) ? 0 : 2;
}

int RunProgram(LTaskContext* task, const ProgramRunRequest* request)
{
    std::string program;
    const char* rest;
    // A null command line is treated as an empty one and ends in the "doesn't exist" message with
    // result 2.
    SplitCommandLine(request->commandLine ? request->commandLine : "", &program, &rest);
    if (program.empty() || !FileExists(program.c_str())) {
        ShowMessageFormatted(task, "%s doesn't exist", program.c_str());
        return 2;
    }
    std::vector<std::string> args{program};
    for (std::string& word : Words(rest))
        args.push_back(std::move(word));
    if (!request->wait)
        return LaunchApplicationAndWait(task, program.c_str(), rest, true);
    char title[260];
    TitleOf(program.c_str(), title);
    char line0[300], line1[600];
    FormatToBuffer(line0, sizeof line0, "Waiting for %s", title);
    FormatToBuffer(line1, sizeof line1, "%s will resume when %s has exited.", "Klangor", title);
    task->SetStatusText(line0, 0);
    task->SetStatusText(line1, 1);
    // The pointers refer to the strings in args, which must not change until RunProgramAndWait
    // returns.
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    int32_t exitStatus;
    return RunProgramAndWait(task, argv.data(), kProgramWaitLimitMs, &exitStatus);
}

std::string GetLaunchAgentPath()
{
    const char* config = getenv("XDG_CONFIG_HOME");
    std::string home, base;
    // Only an absolute folder is accepted; an unset, empty or relative value falls back to .config
    // in the home folder.
    if (config && *config == '/') {
        base = config;
    } else if (GetHomeFolder(home)) {
        base = home + "/.config";
    } else {
        return {}; // no home folder: no agent
    }
    return base + "/autostart/" + kAgentLabel + ".desktop";
}

bool WriteLaunchAtLoginAgent()
{
    std::string path = GetLaunchAgentPath();
    if (path.empty())
        return false;
    std::string exe = GetExecutablePath();
    std::string folder = path.substr(0, path.rfind('/'));
    CreateDirectoryPath(folder.c_str());
    // Exec quotes the path by the desktop-entry rules.
    std::string quoted;
    for (char c : exe) {
        // A path such as /opt/a$b is written as /opt/a\$b inside the quotes.
        if (strchr("\"`$\\", c))
            quoted += '\\';
        quoted += c;
    }
    const std::string entry = std::string("[Desktop Entry]\nType=Application\nName=Klangor\nX-Klangor-Label=") +
                              kAgentLabel + "\nExec=\"" + quoted + "\"\nX-GNOME-Autostart-enabled=true\n";
    if (!WriteFileReplacing(path.c_str(), entry.data(), entry.size()))
        return false;
    // Set only after the file is in place, so a failed write leaves the setting as it was.
    WriteSettingString(kSettingsCurrentUser, "Settings", "MacLaunchAtLogin", "1");
    return true;
}

bool IsLaunchAgentInstalled()
{
    std::string path = GetLaunchAgentPath();
    if (path.empty() || !FileExists(path.c_str()))
        return false;
    std::string exe = GetExecutablePath();
    std::ifstream in(path);
    // An entry counts as enabled unless a line turns it off, while the label and the program must
    // each be found. Exec has to split into exactly one word equal to this executable, so extra
    // arguments make the entry foreign.
    bool label = false, program = false, enabled = true;
    for (std::string line; std::getline(in, line);) {
        if (line == std::string("X-Klangor-Label=") + kAgentLabel)
            label = true;
        else if (line.rfind("Exec=", 0) == 0)
            program = Words(line.c_str() + 5) == std::vector<std::string>{exe};
        else if (line == "X-GNOME-Autostart-enabled=false" || line == "Hidden=true")
            enabled = false;
    }
    return label && program && enabled;
}

void RemoveLaunchAgentFile()
{
    std::string path = GetLaunchAgentPath();
    // The setting changes only when a file was really removed; a missing entry leaves it alone.
    if (!path.empty() && unlink(path.c_str()) == 0)
        WriteSettingString(kSettingsCurrentUser, "Settings", "DisableLaunchAtLogin", "1");
}
