/*
 * Starts other programs, finds them on PATH and opens documents, pages and sound settings through
 * them. Most launches go through OpenShellPipe, which wires up the requested streams and hands
 * back a pid that the caller must reap: RunAsAdministrator waits for it, the others pass it to
 * ReapInBackground. The administrator launcher sits behind a mutex and the URL opener in an
 * atomic, so both can be swapped while other threads read them.
 */
#include "core/files/process.h"

#include "core/settings/unattended_run.h"
#include "platform/system/signal_stack.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr size_t kPathMax = 260;
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecRefused = 127;

std::mutex launcherLock;
std::string administratorLauncher = "pkexec";

// Copies at most size - 1 bytes and always ends the text with a zero. The size must be at least 1,
// or the subtraction wraps around.
void CopyCut(char* out, size_t size, const char* text)
{
    size_t n = strnlen(text, size - 1);
    memcpy(out, text, n);
    out[n] = 0;
}

// Blocks until the child ends. Gives its exit code, or -1 when a signal ended it or it cannot be
// waited for.
int WaitExit(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Works byte by byte, so a character of several bytes becomes several escapes. A space, 0x20, has
// the halves 2 and 0 and turns into "%20"; '/' is kept so the path keeps its parts.
std::string PercentEncodePath(const char* path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p) {
        if (isalnum(*p) || strchr("/-._~!$&'()*+,;=:@", *p)) {
            out.push_back(char(*p));
        } else {
            out.push_back('%');
            out.push_back(kHex[*p >> 4]);
            out.push_back(kHex[*p & 15]);
        }
    }
    return out;
}

} // namespace

// Takes over the pid: the caller must not wait for it as well, since a child's status can be
// collected only once.
void ReapInBackground(pid_t pid)
{
    platform::StartThread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

bool FindProgramOnPath(const char* program, std::string* out)
{
    out->clear();
    if (!program || !*program)
        return false;
    if (strchr(program, '/')) {
        *out = program;
        return access(program, X_OK) == 0;
    }
    const char* path = getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // With "/a:/bin", 7 characters long, start goes 0, 3, 8, and 8 ends the loop.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        start = end + 1;
        // An empty or relative entry means the working folder: never look there.
        if (dir.empty() || dir[0] != '/')
            continue;
        std::string candidate = dir + "/" + program;
        struct stat st;
        // Folders usually carry the execute bit too, so access alone would accept a folder of the
        // program's name.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
            *out = std::move(candidate);
            return true;
        }
    }
    return false;
}

bool LaunchProgram(const char* path)
{
    if (!path || !*path)
        return false;
    char* const argv[] = {const_cast<char*>(path), nullptr};
    pid_t pid;
    // posix_spawn, unlike posix_spawnp, does not search PATH: a bare name means a file in the
    // working folder.
    if (posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0)
        return false;
    ReapInBackground(pid);
    return true;
}

bool OpenShellPipe(int* pid, int* readEnd, int* writeEnd, const char* const argv[])
{
    *pid = -1;
    if (!argv || !argv[0])
        return false;
    // Noted before anything is written, because the same variables carry the request in and the
    // descriptor out.
    bool wantRead = *readEnd < 0;
    bool wantWrite = *writeEnd < 0;
    int out[2] = {-1, -1}, in[2] = {-1, -1};
    if (wantRead && pipe2(out, O_CLOEXEC) != 0)
        return false;
    if (wantWrite && pipe2(in, O_CLOEXEC) != 0) {
        if (wantRead) {
            close(out[0]);
            close(out[1]);
        }
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate made by dup2 does not inherit close-on-exec, so the child keeps its standard
    // stream while the original pipe ends close when the program starts.
    if (wantRead)
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (wantWrite)
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    // An unattended run's standard error holds only its own lines; what a
    // helper tool complains of is dropped (its status still counts).
    if (IsUnattendedRun())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child;
    int rc = posix_spawnp(&child, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copies of the child's ends. While it held the write end open, a
    // reader of the child's output would never see the end of the file.
    if (wantRead)
        close(out[1]);
    if (wantWrite)
        close(in[0]);
    if (rc != 0) {
        if (wantRead)
            close(out[0]);
        if (wantWrite)
            close(in[1]);
        return false;
    }
    *pid = child;
    if (wantRead)
        *readEnd = out[0];
    if (wantWrite)
        *writeEnd = in[1];
    return true;
}

void EscapeShellQuotes(const char* text, char out[260])
{
    size_t n = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        bool escape = *p == '`' || *p == '"';
        size_t need = escape ? 2 : 1;
        // At n = 258 a quote would need 2 places and is dropped whole, so no lone backslash is
        // left; a plain character after it still fits.
        if (n + need > kPathMax - 1)
            continue;
        if (escape)
            out[n++] = '\\';
        out[n++] = *p;
    }
    out[n] = 0;
}

void ParseBundleVersion(const char* text, int* major, int* minor)
{
    char buffer[kPathMax];
    CopyCut(buffer, kPathMax, text ? text : "");
    const char* v = buffer;
    // "V 9.31" goes on from "9.31" and gives 9 and 31. A 'V' with no blank after it leaves an
    // empty text and gives 0 and 0.
    if (v[0] == 'V') {
        const char* blank = strchr(v, ' ');
        v = blank ? blank + 1 : "";
    }
    *major = int(strtol(v, nullptr, 10));
    const char* dot = strchr(v, '.');
    *minor = dot ? int(strtol(dot + 1, nullptr, 10)) : 0;
}

void SetAdministratorLauncher(const char* path)
{
    std::lock_guard<std::mutex> hold(launcherLock);
    administratorLauncher = path ? path : "pkexec";
}

// Searches for the program and the launcher, runs one through the other, copies the output and
// then sorts the launcher's exit code into the three results. exitStatus stays -1 unless the
// result is 0.
int RunAsAdministrator(const char* const argv[], int* exitStatus)
{
    *exitStatus = -1;
    if (!argv || !argv[0])
        return 2;
    std::string program;
    // A program about to run with raised rights never comes from the working folder.
    if (!FindProgramOnPath(argv[0], &program) || program[0] != '/')
        return 2;
    std::string launcherName;
    {
        // Copied under the lock, so the search and the run do not hold it.
        std::lock_guard<std::mutex> hold(launcherLock);
        launcherName = administratorLauncher;
    }
    // The launcher too is looked up without the working folder.
    std::string launcher;
    if (!FindProgramOnPath(launcherName.c_str(), &launcher))
        return 2;
    // pkexec wants an absolute program path and passes the rest through untouched.
    std::vector<const char*> args = {launcher.c_str(), program.c_str()};
    for (int i = 1; argv[i]; ++i)
        args.push_back(argv[i]);
    // The vector borrows the text of launcher and program, which must stay unchanged until the
    // start. The null ends the argument list.
    args.push_back(nullptr);
    int pid, readEnd = -1, writeEnd = 0;
    if (!OpenShellPipe(&pid, &readEnd, &writeEnd, args.data()))
        return 2;
    char piece[kPathMax];
    // Read to the end before waiting: a child that fills the pipe blocks until someone reads, so
    // waiting first could hang both sides.
    for (;;) {
        ssize_t got = read(readEnd, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        fwrite(piece, 1, size_t(got), stdout);
    }
    fflush(stdout);
    close(readEnd);
    int status = WaitExit(pid);
    if (status == kPkexecDismissed)
        return 1;
    if (status == kPkexecRefused || status < 0)
        return 2;
    *exitStatus = status;
    return 0;
}

void MakeOpenableUrl(const char* text, char out[2048])
{
    std::string url;
    if (!text)
        text = "";
    if (strncmp(text, "file://", 7) == 0)
        url = "file://" + PercentEncodePath(text + 7);
    else if (text[0] == '/')
        url = "file://" + PercentEncodePath(text);
    else if (!strstr(text, "://"))
        url = std::string("http://") + text;
    else
        url = text;
    CopyCut(out, 2048, url.c_str());
}

namespace {
std::atomic<bool (*)(const char*)> g_urlOpener{nullptr};
} // namespace

void SetURLOpener(bool (*opener)(const char* url))
{
    g_urlOpener = opener;
}

bool OpenURL(const char* text)
{
    // Nobody would read the page.
    if (IsUnattendedRun())
        return false;
    // Loaded once, so the pointer that is tested is also the one called, even if SetURLOpener runs
    // in between.
    if (auto opener = g_urlOpener.load())
        return opener(text);
    char url[2048];
    MakeOpenableUrl(text, url);
    const char* argv[] = {"xdg-open", url, nullptr};
    int pid, readEnd = 0, writeEnd = 0;
    if (!OpenShellPipe(&pid, &readEnd, &writeEnd, argv))
        return false;
    ReapInBackground(pid);
    // Tells only that xdg-open started, not that it managed to open anything.
    return true;
}

namespace {

// pavucontrol first, then the desktops' own sound settings.
const char* const kSoundSettingsPrograms[][3] = {
    {"pavucontrol", nullptr, nullptr},
    {"gnome-control-center", "sound", nullptr},
    {"systemsettings", "kcm_pulseaudio", nullptr},
};

} // namespace

bool CanOpenSoundPreferences()
{
    std::string found;
    // Each row is a complete argument vector ending in null, with the program's name first.
    for (const auto& argv : kSoundSettingsPrograms)
        if (FindProgramOnPath(argv[0], &found))
            return true;
    return false;
}

bool OpenSoundPreferences()
{
    std::string found;
    for (const auto& argv : kSoundSettingsPrograms) {
        if (!FindProgramOnPath(argv[0], &found))
            continue;
        int pid, readEnd = 0, writeEnd = 0;
        // A program that is found but fails to start does not end the search; the next row gets
        // its turn.
        if (OpenShellPipe(&pid, &readEnd, &writeEnd, argv)) {
            ReapInBackground(pid);
            return true;
        }
    }
    return false;
}
