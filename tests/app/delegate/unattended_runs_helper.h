#pragma once

// The real program run from a script and watched from outside: its exit
// status, its standard error, its windows on the X server, the files it
// leaves. Every run has a settings folder of its own and a stand-in xdg-open
// first on PATH that records what it was asked to open.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "platform/prefs/preferences.h"
#include "tests/app/program_on_display_helper.h"
#include "tests/app/ready_for_input_helper.h"
#include "tests/app/startup/save_format_table_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace unattended {

inline const char* const kDomain = "com.orvosoftware.klangor";
// Catches a hang; not a speed figure.
inline constexpr int kRunGuardMs = 30000;

inline std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteWhole(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Bytes no reader takes for sound, the same on every run.
inline std::string NoiseBytes(size_t n, uint32_t seed)
{
    std::string bytes(n, '\0');
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return bytes;
}

// The files under a folder, by path below it, with their sizes; folders end in "/".
inline std::map<std::string, long long> FilesUnder(const std::string& folder, const std::string& below = "")
{
    std::map<std::string, long long> out;
    DIR* dir = opendir((folder + below).c_str());
    if (!dir)
        return out;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        const std::string rel = below + "/" + name;
        if (lstat((folder + rel).c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            out[rel + "/"] = 0;
            for (const auto& [path, size] : FilesUnder(folder, rel))
                out[path] = size;
        } else {
            out[rel] = st.st_size;
        }
    }
    closedir(dir);
    return out;
}

inline std::string Listing(const std::map<std::string, long long>& files)
{
    std::string text;
    for (const auto& [path, size] : files)
        text += path + " " + std::to_string(size) + "\n";
    return text;
}

// The screen and the window list kept for a guard that ran out.
inline std::string KeepScene(const std::string& name)
{
    onscreen::Shot shot;
    const std::string picture = testfonts::SnapshotPath("unattended_" + name + ".png");
    shot.Save(picture);
    std::string list;
    for (const onscreen::TopWindow& w : onscreen::TopWindows())
        list += "\"" + w.name + "\" pid " + std::to_string(w.pid) + " " + std::to_string(w.width) + "x" +
                std::to_string(w.height) + "+" + std::to_string(w.x) + "+" + std::to_string(w.y) + "\n";
    WriteWhole(testfonts::SnapshotPath("unattended_" + name + ".txt"), list);
    return "screen kept in " + picture + "; windows, bottom first:\n" + list;
}

// Until the window is mapped, under the pointer at its centre and has the
// keyboard, so one key goes where a person's would.
inline bool AwaitReadyForKeys(xtest::Input& input, onscreen::TopWindow& window, int guardMs = 10000)
{
    return onscreen::AwaitReadyForInput(input, window, window.x + window.width / 2,
                                        window.y + window.height / 2, guardMs);
}

// The first-start page that covers the main window of a new user, when it
// comes within the guard: a click passes it, as a person's does.
inline bool PassFirstStartPage(xtest::Input& input,
                               const std::function<std::vector<onscreen::TopWindow>()>& windows,
                               const onscreen::TopWindow& main, int guardMs = 10000)
{
    onscreen::TopWindow page;
    const bool paged = onscreen::Within(guardMs, [&] {
        for (const onscreen::TopWindow& w : windows())
            if (w.id != main.id && w.width >= main.width / 2 && w.height >= main.height / 2) {
                page = w;
                return true;
            }
        return false;
    });
    if (!paged)
        return true;
    // One click, once the page has settled in front with the keyboard.
    if (!onscreen::AwaitSettled(page, 20000) ||
        !onscreen::AwaitReadyForInput(input, page, page.x + page.width / 2, page.y + page.height / 2))
        return false;
    input.Click(page.x + page.width / 2, page.y + page.height / 2);
    return onscreen::Within(10000, [&] {
        for (const onscreen::TopWindow& w : windows())
            if (w.id == page.id)
                return false;
        return true;
    });
}

// The tab strip at the top of the main window shows a tab named text.
inline bool TabReads(const onscreen::TopWindow& main, const std::string& text, const std::string& scratch)
{
    onscreen::Shot shot;
    const onscreen::TopWindow at = onscreen::Now(main);
    for (const onscreen::Word& w : onscreen::ReadWords(shot, at.x, at.y, at.width, 250, scratch))
        if (w.text == text)
            return true;
    return false;
}

// Every line of an unattended run's standard error is the program's own.
inline void ExpectOwnLines(const std::string& text)
{
    for (const std::string& line : Lines(text))
        EXPECT_TRUE(line.rfind("klangor: ", 0) == 0 || line.rfind("usage: klangor", 0) == 0)
            << "a line that is not the program's: \"" << line << "\"";
}

// The program as a child with its standard error in a file, its windows
// watched until it ends.
class ChildRun
{
public:
    ChildRun(const std::vector<std::string>& args, const std::string& stderrPath) : stderrPath_(stderrPath)
    {
        std::string binary = KlangorBinary();
        std::vector<std::string> words = args;
        std::vector<char*> argv{binary.data()};
        for (std::string& a : words)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
            const int fd = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0)
                dup2(fd, 2);
            execv(binary.c_str(), argv.data());
            _exit(127);
        }
    }
    ~ChildRun()
    {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;

    // Waits until the program ends (true) or the guard passed; the names of
    // every window of it seen mapped meanwhile are kept.
    bool Ends(int guardMs = kRunGuardMs)
    {
        return onscreen::Within(guardMs, [&] {
            Look();
            return Exited();
        });
    }
    bool Exited()
    {
        int status = 0;
        if (!exited_ && pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return exited_;
    }
    void Look()
    {
        for (const onscreen::TopWindow& w : onscreen::TopWindows())
            if (w.pid == pid_ && w.width > 1 && w.height > 1)
                seen_.insert(w.name);
    }
    void Kill()
    {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        exited_ = true;
    }
    std::vector<onscreen::TopWindow> Windows() const
    {
        std::vector<onscreen::TopWindow> mine;
        for (const onscreen::TopWindow& w : onscreen::TopWindows())
            if (w.pid == pid_ && w.width > 1 && w.height > 1)
                mine.push_back(w);
        return mine;
    }
    int Code() const { return code_; }
    const std::set<std::string>& Seen() const { return seen_; }
    std::string Stderr() const { return ReadWhole(stderrPath_); }
    pid_t Pid() const { return pid_; }

private:
    std::string stderrPath_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int code_ = -1;
    std::set<std::string> seen_;
};

class UnattendedRuns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!onscreen::XDisplay())
            GTEST_SKIP() << "no X display";
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "PATH",
                                 "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
            saved_.emplace_back(name, getenv(name) ? std::optional<std::string>(getenv(name)) : std::nullopt);
        root_ = folder_.File("user");
        ASSERT_EQ(mkdir(root_.c_str(), 0700), 0);
        savetable::UseNewUserFolders(root_);
        // The stand-in browser: it records its arguments and opens nothing.
        const std::string bin = folder_.File("bin");
        ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
        opened_ = folder_.File("xdg-open.log");
        WriteWhole(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + opened_ + "'\n");
        ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
        setenv("PATH", (bin + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")).c_str(), 1);
        song_ = File("song.wav");
        ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", song_, "synth", "10",
                                  "sine", "100-8000", "gain", "-6"}));
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

    std::string File(const std::string& name) const { return folder_.File(name); }
    // Where the program keeps its caches: its working folder.
    std::string CacheFolder() const { return root_ + "/data/klangor"; }
    // A stereo sweep of the given length, made by sox.
    std::string Tone(const std::string& name, int seconds) const
    {
        const std::string path = File(name);
        EXPECT_TRUE(RunMediaTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth",
                                  std::to_string(seconds), "sine", "200-2000", "gain", "-6"}));
        return path;
    }
    // A setting written where the program reads it, before it starts.
    void Preset(const std::string& key, const std::string& value)
    {
        ASSERT_TRUE(platform::prefs::SetValue(kDomain, key, value));
    }
    std::string Setting(const std::string& key)
    {
        platform::prefs::Synchronize(kDomain);
        return platform::prefs::CopyValue(kDomain, key).value_or("");
    }
    std::string Opened() const { return ReadWhole(opened_); }
    std::string RunMarker() const
    {
        const char* login = getenv("LOGNAME");
        if (!login || !login[0])
            login = getenv("USER");
        return root_ + "/cache/klangor/_klangor_rl_" + (login ? login : "");
    }
    // The file's samples as sox decodes them.
    static std::string Samples(const std::string& path)
    {
        std::string out;
        RunMediaTool({"sox", path, "-t", "s16", "-"}, &out);
        return out;
    }
    static double DecodedSeconds(const std::string& path)
    {
        std::string out;
        RunMediaTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                      "stream=sample_rate,channels", "-of", "csv=p=0", path},
                     &out);
        int rate = 0, channels = 0;
        if (sscanf(out.c_str(), "%d,%d", &rate, &channels) != 2 || rate <= 0 || channels <= 0)
            return -1;
        return double(DecodeToFloats(path).size()) / channels / rate;
    }
    static double FormatDuration(const std::string& path)
    {
        std::string out;
        RunMediaTool({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path},
                     &out);
        return out.empty() ? -1 : atof(out.c_str());
    }

    MediaTestFolder folder_;
    std::string root_, opened_, song_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace unattended
