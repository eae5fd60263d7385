#include "app/delegate/related_programs.h"

#include "app/launch/program_launch.h"
#include "core/files/app_folders.h"
#include "core/files/shell_command.h"
#include "core/files/text_readers.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "core/threads/task_context.h"
#include "platform/runloop/run_loop.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct ProgramRow
{
    const char* shortName;
    const char* applicationName;
};

// The maker's other programs by their short names.
const ProgramRow kPrograms[] = {
    {"burner", "Klangor Disc Burner"},
    {"mixer", "Voltrack"},
    {"converter", "Klangor Converter"},
    {"dictation", "Scribwell Dictation"},
    {"voicechanger", "Klangor Voice Changer"},
    // The running program's own desktop entry.
    {"Klangor", "klangor"},
};

} // namespace

bool IsRootUser()
{
    const char* user = getenv("USER");
    return getuid() == 0 || (user && strcmp(user, "root") == 0);
}

bool IsAdminUser()
{
    if (IsRootUser())
        return true;
    long most = sysconf(_SC_NGROUPS_MAX);
    std::vector<gid_t> groups(size_t(most > 0 ? most : 64) + 1);
    int count = getgroups(int(groups.size()), groups.data());
    for (int i = 0; i < count; ++i) {
        const group* g = getgrgid(groups[size_t(i)]);
        if (g && (strcmp(g->gr_name, "admin") == 0 || strcmp(g->gr_name, "sudo") == 0))
            return true;
    }
    return false;
}

const char* GetRelatedProgramAppName(const char* shortName)
{
    for (const ProgramRow& row : kPrograms)
        if (strcmp(row.shortName, shortName) == 0)
            return row.applicationName;
    return shortName;
}

int CountAvailableExtras()
{
    return 0;
}

int DownloadAndInstallRelatedProgram(LTaskContext* task, const RelatedProgramRequest& request)
{
    if (task) {
        task->SetStatusText("Download install-on-demand", 0);
        task->SetStatusText(request.name, 1);
    }
    return 2;
}

int InstallSelectedRelatedPrograms(uint32_t)
{
    // No offer row exists, so no selection bit names a program.
    return 0;
}

namespace {

constexpr const char* kLinksSection = "SuiteUsage\\Links";
constexpr int kInstallWaitAttempts = 30;
constexpr unsigned kInstallWaitStepMs = 1000;

struct DesktopEntry
{
    std::string name;
    std::string exec;
};

// The "Desktop Entry" group's Name and Exec; false when the file cannot be read.
bool ReadDesktopEntry(const std::string& path, DesktopEntry* entry)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    bool inMainGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        if (line.compare(0, 5, "Name=") == 0 && entry->name.empty())
            entry->name = line.substr(5);
        else if (line.compare(0, 5, "Exec=") == 0 && entry->exec.empty())
            entry->exec = line.substr(5);
    }
    return true;
}

bool PathExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string UserDataHome()
{
    const char* data = getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return data;
    std::string home;
    return GetHomeFolder(home) ? home + "/.local/share" : std::string();
}

std::vector<std::string> SystemDataFolders()
{
    const char* dirs = getenv("XDG_DATA_DIRS");
    std::string list = dirs && dirs[0] ? dirs : "/usr/local/share/:/usr/share/";
    std::vector<std::string> folders;
    size_t start = 0;
    while (start <= list.size()) {
        size_t colon = list.find(':', start);
        std::string folder = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // Relative entries are invalid and ignored.
        if (!folder.empty() && folder[0] == '/')
            folders.push_back(folder);
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return folders;
}

// A bare program name through PATH; a name with a slash as it stands.
std::string ResolveProgram(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = getenv("PATH");
    std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= list.size()) {
        size_t colon = list.find(':', start);
        std::string folder = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return program;
}

// The Exec line as words: field codes dropped, "%%" a percent sign.
std::vector<std::string> ExecWords(const std::string& exec)
{
    std::vector<std::string> words;
    LCommandLineTokenizer tokens(exec.c_str());
    while (tokens.Next()) {
        std::string word = tokens.Token();
        if (word.size() == 2 && word[0] == '%' && word[1] != '%')
            continue;
        std::string out;
        for (size_t i = 0; i < word.size(); ++i) {
            if (word[i] == '%' && i + 1 < word.size()) {
                if (word[i + 1] == '%')
                    out += '%';
                ++i; // a field code inside a word expands to nothing
                continue;
            }
            out += word[i];
        }
        words.push_back(out);
    }
    return words;
}

bool LinkMatches(const char* section, const char* key, const char* category, const char* task)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, "lk", "", value);
    if (strcmp(value, key) != 0)
        return false;
    ReadSettingString(kSettingsCurrentUser, section, "lt", "", value);
    if (strcmp(value, category) != 0)
        return false;
    ReadSettingString(kSettingsCurrentUser, section, "lf", "", value);
    return strcmp(value, task) == 0;
}

void ShowCannotLaunch(platform::View* ownerView)
{
    char host[260];
    GetMakerHost(MakerHost::kWebSite, host);
    char address[600];
    FormatToBuffer(address, sizeof address, "https://%s/software/index.html", host);
    std::string text = "Klangor Audio Editor cannot launch the program required to perform the selected "
                       "task. Please go to ";
    text += address;
    text += " to download it and try again.";
    LMessageBox box(ownerView, text.c_str(), "Klangor Audio Editor");
    box.style = 2;
    box.Show();
}

// Lets pending main-thread work run for up to ms, ending early once alive says no.
void RunPendingWork(unsigned ms, const std::function<bool()>& alive)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    bool due = false;
    platform::RunLoop::Id timer = platform::RunLoop::AddTimer(ms, [&due] { due = true; });
    while (!due && (!alive || alive()) && std::chrono::steady_clock::now() < end)
        platform::RunLoop::Step(true);
    if (!due)
        platform::RunLoop::Cancel(timer);
}

} // namespace

std::string FindApplicationPath(const char* name)
{
    if (!name || !name[0])
        return {};
    const char* appName = GetRelatedProgramAppName(name);
    // A name is one file name: nothing outside the applications folders is looked at.
    if (strchr(appName, '/') || strcmp(appName, "..") == 0 || strcmp(appName, ".") == 0)
        return {};
    const std::string file = std::string("/applications/") + appName + ".desktop";
    const std::string user = UserDataHome();
    if (!user.empty()) {
        DesktopEntry entry;
        std::string path = user + file;
        if (ReadDesktopEntry(path, &entry) && !entry.name.empty() && !entry.exec.empty())
            return path;
    }
    for (const std::string& folder : SystemDataFolders()) {
        std::string path = folder + file;
        if (PathExists(path))
            return path;
    }
    return {};
}

bool FindApplicationByName(const char* name)
{
    return !FindApplicationPath(name).empty();
}

int LaunchRelatedProgram(LTaskContext* task, const RelatedProgramRequest& request)
{
    const std::string entryPath = FindApplicationPath(request.name);
    DesktopEntry entry;
    if (entryPath.empty() || !ReadDesktopEntry(entryPath, &entry))
        return 2;
    const std::vector<std::string> words = ExecWords(entry.exec);
    if (words.empty())
        return 2;
    const std::string program = ResolveProgram(words[0]);
    if (access(program.c_str(), X_OK) != 0)
        return 2;
    std::vector<const char*> argv{program.c_str()};
    for (size_t i = 1; i < words.size(); ++i)
        argv.push_back(words[i].c_str());
    // Each as one element: no quoting, no shell.
    for (const std::string& a : request.argumentVector)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    int32_t status = -1;
    return RunProgramAndWait(task, argv.data(), request.waitFlag && task ? UINT32_MAX : 0, &status);
}

bool RunExternalApplication(platform::View* ownerView, const char* entryPath)
{
    auto run = [entryPath](LTaskContext* task) {
        DesktopEntry entry;
        if (!entryPath || !ReadDesktopEntry(entryPath, &entry))
            return 2;
        std::vector<std::string> words = ExecWords(entry.exec);
        if (words.empty())
            return 2;
        const std::string program = ResolveProgram(words[0]);
        std::string arguments;
        for (size_t i = 1; i < words.size(); ++i) {
            if (words[i].find('"') != std::string::npos)
                return 2; // the launcher's words cannot carry a quote
            arguments += (i > 1 ? " \"" : "\"") + words[i] + "\"";
        }
        return LaunchApplicationAndWait(task, program.c_str(), arguments.c_str(), false);
    };
    return RunFunctionWithProgress(nullptr, ownerView, "Running External Application", run, 2) == 0;
}

void CountRelatedLaunch(const char* key, const char* category, const char* task, char section[260])
{
    char after[kSettingTextSize] = "", name[kSettingTextSize];
    char prefix[260];
    FormatToBuffer(prefix, sizeof prefix, "%s/", kLinksSection);
    while (FindNextSettingsSubsection(kSettingsCurrentUser, prefix, after, name)) {
        FormatToBuffer(section, 260, "%s/%s", kLinksSection, name);
        if (LinkMatches(section, key, category, task)) {
            char count[kSettingTextSize];
            ReadSettingString(kSettingsCurrentUser, section, "lc", "", count);
            FormatToBuffer(count, sizeof count, "%d", int(strtol(count, nullptr, 10)) + 1);
            WriteSettingString(kSettingsCurrentUser, section, "lc", count);
            return;
        }
        FormatToBuffer(after, sizeof after, "%s", name);
    }
    const LSettingsKey links(kSettingsCurrentUser, kLinksSection);
    for (int n = 1;; ++n) {
        char number[16];
        FormatToBuffer(number, sizeof number, "%d", n);
        if (SettingsSectionHasChildren(links, number))
            continue;
        FormatToBuffer(section, 260, "%s/%d", kLinksSection, n);
        char parents[300];
        FormatToBuffer(parents, sizeof parents, "%s/", section);
        CreateSettingParents(kSettingsCurrentUser, parents);
        WriteSettingString(kSettingsCurrentUser, section, "lk", key);
        WriteSettingString(kSettingsCurrentUser, section, "lt", category);
        WriteSettingString(kSettingsCurrentUser, section, "lf", task);
        WriteSettingString(kSettingsCurrentUser, section, "lc", "1");
        return;
    }
}

void LaunchRelatedProgram(const RelatedLaunchRequest& request)
{
    if (!request.key || !request.key[0])
        return;
    const char* category = request.category ? request.category : "";
    const char* task = request.task ? request.task : "";
    const bool installed = FindApplicationByName(request.key);
    const char* counter = installed ? "ar" : "ai";
    WriteSettingInt("SuiteUsage", counter, ReadSettingInt("SuiteUsage", counter, 0) + 1);
    char section[260];
    CountRelatedLaunch(request.key, category, task, section);

    if (installed) {
        RunExternalApplication(request.ownerView, FindApplicationPath(request.key).c_str());
        return;
    }
    RelatedProgramRequest install;
    install.name = request.key;
    install.installedByMarker = "su";
    const int result = RunFunctionWithProgress(
        nullptr, request.ownerView, "Install Program",
        [&install](LTaskContext* t) { return DownloadAndInstallRelatedProgram(t, install); }, 2);
    if (result == 1)
        return;
    if (result != 0) {
        ShowCannotLaunch(request.ownerView);
        return;
    }
    for (int attempt = 0; attempt < kInstallWaitAttempts; ++attempt) {
        if (request.ownerAlive && !request.ownerAlive())
            return;
        std::string path = FindApplicationPath(request.key);
        if (!path.empty()) {
            RunExternalApplication(request.ownerView, path.c_str());
            return;
        }
        RunPendingWork(kInstallWaitStepMs, request.ownerAlive);
    }
}
