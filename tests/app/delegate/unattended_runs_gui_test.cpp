// The real program run from a script, as a new user would: `klangor IN
// -saveas OUT -exit` and `klangor -batch ... -quit` must end by themselves,
// with no window waiting for a person, one standard-error line per failed
// file or answered question, and an exit status that says how it went.
// Every run has a settings folder of its own and a stand-in xdg-open first on
// PATH that records what it was asked to open. Each run is watched from
// outside: its exit status, its standard error, its windows on the X server.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "platform/prefs/preferences.h"
#include "tests/app/program_on_display_helper.h"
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

#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kDomain = "com.orvosoftware.klangor";
// Catches a hang; not a speed figure.
constexpr int kRunGuardMs = 30000;

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteWhole(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Bytes no reader takes for sound, the same on every run.
std::string NoiseBytes(size_t n, uint32_t seed)
{
    std::string bytes(n, '\0');
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return bytes;
}

// A complete 44-byte WAV header whose format gives 0 channels.
std::string ZeroChannelWave()
{
    std::string b = "RIFF";
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b += char(v >> (8 * i));
    };
    auto u16 = [&](uint16_t v) {
        b += char(v);
        b += char(v >> 8);
    };
    u32(36);
    b += "WAVEfmt ";
    u32(16);
    u16(1);     // PCM
    u16(0);     // channels
    u32(44100); // rate
    u32(0);     // bytes per second
    u16(0);     // block align
    u16(16);    // bits
    b += "data";
    u32(0);
    return b;
}

// 51 bytes: a type-8 block whose stereo byte makes 0 channels, then a sound block.
std::string ZeroChannelVoc()
{
    std::string b("Creative Voice File\x1A\x1A\x00\x0A\x01\x29\x11", 26);
    const unsigned char extended[] = {0x08, 0x04, 0x00, 0x00, 0x34, 0xD2, 0x00, 0xFF};
    const unsigned char sound[] = {0x01, 0x0C, 0x00, 0x00, 0x9C, 0x00};
    b.append(reinterpret_cast<const char*>(extended), sizeof extended);
    b.append(reinterpret_cast<const char*>(sound), sizeof sound);
    b += std::string(10, '\x80');
    b += std::string(1, '\0');
    return b;
}

// The files under a folder, by path below it, with their sizes; folders end in "/".
std::map<std::string, long long> FilesUnder(const std::string& folder, const std::string& below = "")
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

std::string Listing(const std::map<std::string, long long>& files)
{
    std::string text;
    for (const auto& [path, size] : files)
        text += path + " " + std::to_string(size) + "\n";
    return text;
}

// The window that has the keyboard now, as X says.
unsigned long FocusedWindow()
{
    Display* display = onscreen::XDisplay();
    auto getFocus = onscreen::X11<int (*)(Display*, ::Window*, int*)>("XGetInputFocus");
    if (!display || !getFocus)
        return 0;
    ::Window focus = 0;
    int revert = 0;
    getFocus(display, &focus, &revert);
    return focus;
}

// The screen and the window list kept for a guard that ran out.
std::string KeepScene(const std::string& name)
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
bool AwaitReadyForKeys(xtest::Input& input, onscreen::TopWindow& window, int guardMs = 10000)
{
    return onscreen::Within(guardMs, [&] {
        bool mapped = false;
        for (const onscreen::TopWindow& w : onscreen::TopWindows())
            if (w.id == window.id) {
                window = w;
                mapped = true;
            }
        if (!mapped)
            return false;
        const int cx = window.x + window.width / 2, cy = window.y + window.height / 2;
        input.MoveTo(cx, cy);
        if (!input.WindowUnderPoint(cx, cy, window.id))
            return false;
        if (FocusedWindow() != window.id)
            onscreen::Focus(window);
        return FocusedWindow() == window.id;
    });
}

// The first-start page that covers the main window of a new user, when it
// comes within the guard: a click passes it, as a person's does.
bool PassFirstStartPage(xtest::Input& input, const std::function<std::vector<onscreen::TopWindow>()>& windows,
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
    if (!onscreen::AwaitSettled(page))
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
bool TabReads(const onscreen::TopWindow& main, const std::string& text, const std::string& scratch)
{
    onscreen::Shot shot;
    const onscreen::TopWindow at = onscreen::Now(main);
    for (const onscreen::Word& w : onscreen::ReadWords(shot, at.x, at.y, at.width, 250, scratch))
        if (w.text == text)
            return true;
    return false;
}

// Every line of an unattended run's standard error is the program's own.
void ExpectOwnLines(const std::string& text)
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
                                 "DBUS_SESSION_BUS_ADDRESS"})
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
        ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", song_, "synth", "10", "sine",
                                  "100-8000", "gain", "-6"}));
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
        RunMediaTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=sample_rate,channels",
                      "-of", "csv=p=0", path},
                     &out);
        int rate = 0, channels = 0;
        if (sscanf(out.c_str(), "%d,%d", &rate, &channels) != 2 || rate <= 0 || channels <= 0)
            return -1;
        return double(DecodeToFloats(path).size()) / channels / rate;
    }
    static double FormatDuration(const std::string& path)
    {
        std::string out;
        RunMediaTool({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path}, &out);
        return out.empty() ? -1 : atof(out.c_str());
    }

    // Six conversions to MP3 started half a second apart; each must have
    // written its file when it ends, and say nothing.
    void RunSixConversions()
    {
        std::vector<std::string> inputs, outputs;
        std::vector<std::unique_ptr<ChildRun>> runs;
        for (int i = 1; i <= 6; ++i) {
            inputs.push_back(Tone("in" + std::to_string(i) + ".wav", i + 1));
            outputs.push_back(File("out" + std::to_string(i) + ".mp3"));
        }
        for (int i = 0; i < 6; ++i) {
            runs.push_back(std::make_unique<ChildRun>(
                std::vector<std::string>{inputs[i], "-saveas", outputs[i], "-exit"},
                File("stderr" + std::to_string(i + 1) + ".txt")));
            std::this_thread::sleep_for(std::chrono::milliseconds(500)); // fixed wait: the starts' pace
        }
        std::vector<int> writtenAtEnd(6, -1);
        const bool all = onscreen::Within(kRunGuardMs, [&] {
            bool done = true;
            for (int i = 0; i < 6; ++i) {
                if (writtenAtEnd[i] < 0 && runs[i]->Exited())
                    writtenAtEnd[i] = Exists(outputs[i]);
                done = done && writtenAtEnd[i] >= 0;
            }
            return done;
        });
        EXPECT_TRUE(all) << "not every run ended within 30 s";
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE("run " + std::to_string(i + 1));
            if (writtenAtEnd[i] < 0)
                continue;
            EXPECT_EQ(runs[i]->Code(), 0) << runs[i]->Stderr();
            EXPECT_EQ(writtenAtEnd[i], 1) << "ended before its file existed";
            EXPECT_NEAR(FormatDuration(outputs[i]), i + 2, 0.05);
            EXPECT_EQ(runs[i]->Stderr(), "");
        }
    }

    MediaTestFolder folder_;
    std::string root_, opened_, song_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Windows that wait on a person, by the names they map with.
const char* const kQuestionWindows[] = {"Rate Klangor",         "Batch Converter", "MPC Encoder Options",
                                        "AMR Encoder Options", "Survey",          "Save As"};

void ExpectNoQuestionWindow(const ChildRun& run)
{
    for (const std::string& name : run.Seen())
        for (const char* question : kQuestionWindows)
            EXPECT_EQ(name.find(question), std::string::npos) << "window \"" << name << "\" was mapped";
}

TEST_F(UnattendedRuns, ConversionsEndByThemselvesWithTheirOutputWritten)
{
    const std::string ran = File("ran");
    struct Row
    {
        const char* what;
        const char* presetKey; // null: fresh settings
        const char* presetValue;
        const char* output;
    };
    const Row rows[] = {
        {"fresh", nullptr, nullptr, "out.wav"},
        {"the ninth counted run", "Settings/Runs", "8", "o9.wav"},
        {"a survey pending", "Software/ShowSurvey", "1", "out.wav"},
        {"a stereo source saved where one channel fits", nullptr, nullptr, "out.amr"},
        {"a format whose settings window opens in a fresh profile", nullptr, nullptr, "out.mpc"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A settings folder and outputs of its own for every row.
        ASSERT_EQ(system(("rm -rf '" + root_ + "' '" + ran + "' && mkdir -p '" + root_ + "' '" + ran + "'").c_str()),
                  0);
        unlink(opened_.c_str());
        if (row.presetKey)
            Preset(row.presetKey, row.presetValue);
        const std::string out = ran + "/" + row.output;
        ChildRun run({song_, "-saveas", out, "-exit"}, File("stderr.txt"));
        if (!run.Ends()) {
            ADD_FAILURE() << "still running after 30 s; stderr: " << run.Stderr();
            continue; // the next row still runs
        }
        EXPECT_EQ(run.Code(), 0) << run.Stderr();
        ExpectNoQuestionWindow(run);
        ExpectOwnLines(run.Stderr());
        EXPECT_EQ(Opened(), "") << "a page was opened";
        const std::string bytes = ReadWhole(out);
        const std::string extension = std::string(row.output).substr(std::string(row.output).rfind('.'));
        if (extension == ".wav") {
            std::string outInfo;
            RunMediaTool({"soxi", out}, &outInfo);
            EXPECT_TRUE(Samples(out) == Samples(song_)) << "out.wav differs from song.wav:\n" << outInfo;
            EXPECT_FALSE(Samples(song_).empty());
        } else if (extension == ".amr") {
            EXPECT_EQ(bytes.substr(0, 6), "#!AMR\n");
            EXPECT_EQ(ProbeAudioStream(out), "amr_nb,8000,1");
            EXPECT_NEAR(FormatDuration(out), 10.0, 0.02);
            EXPECT_NE(run.Stderr().find("Downmix"), std::string::npos)
                << "no line tells of the downmix: " << run.Stderr();
        } else {
            EXPECT_EQ(bytes.substr(0, 4), "MPCK");
            // ffprobe's header figure for these streams is an estimate (8.36 s
            // for the reference encoder's own file of song.wav): ffmpeg
            // decodes the whole stream instead.
            EXPECT_NEAR(DecodedSeconds(out), 10.0, 0.05);
        }
        if (row.presetKey)
            EXPECT_EQ(Setting(row.presetKey), row.presetValue) << "the quit counted the unattended run";
    }
}

TEST_F(UnattendedRuns, AFileThatDoesNotOpenFailsTheRunWithOneLineNamingIt)
{
    const struct
    {
        const char* name;
        std::string bytes;
    } inputs[] = {
        {"junk.wav", NoiseBytes(2000, 7)},
        {"nochannels.wav", ZeroChannelWave()},
        {"nochannels.voc", ZeroChannelVoc()},
    };
    ASSERT_EQ(ZeroChannelWave().size(), 44u);
    ASSERT_EQ(ZeroChannelVoc().size(), 51u);
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.name);
        const std::string in = File(input.name), out = File("out.wav");
        WriteWhole(in, input.bytes);
        unlink(out.c_str());
        ChildRun run({in, "-saveas", out, "-exit"}, File("stderr.txt"));
        if (!run.Ends()) {
            ADD_FAILURE() << "still running after 30 s; stderr: " << run.Stderr();
            continue; // the next row still runs
        }
        EXPECT_EQ(run.Code(), 1) << run.Stderr();
        EXPECT_FALSE(Exists(out));
        int naming = 0;
        for (const std::string& line : Lines(run.Stderr()))
            if (line.find(in) != std::string::npos) {
                ++naming;
                EXPECT_EQ(line.rfind("klangor: " + in + ": ", 0), 0u) << line;
            }
        EXPECT_EQ(naming, 1) << run.Stderr();
        ExpectOwnLines(run.Stderr());
    }
}

TEST_F(UnattendedRuns, ABatchRunSkipsTheFileItCannotOpenAndSaysSo)
{
    const std::string in = File("in"), out = File("out");
    ASSERT_EQ(mkdir(in.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
    ASSERT_TRUE(RunMediaTool(
        {"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", in + "/tone.wav", "synth", "6", "sine", "440"}));
    WriteWhole(in + "/bad.wav", NoiseBytes(5000, 11));
    ChildRun run({"-batch", "-inpdir", in, "-destdir", out, "-output", ".wav", "-quit"}, File("stderr.txt"));
    ASSERT_TRUE(run.Ends()) << "still running after 30 s; stderr: " << run.Stderr();
    EXPECT_EQ(run.Code(), 1) << run.Stderr();
    std::string duration;
    EXPECT_TRUE(RunMediaTool({"soxi", "-D", out + "/tone.wav"}, &duration));
    EXPECT_EQ(duration, "6.000000\n");
    EXPECT_FALSE(Exists(out + "/bad.wav"));
    int naming = 0;
    for (const std::string& line : Lines(run.Stderr()))
        naming += line.find("bad.wav") != std::string::npos;
    EXPECT_EQ(naming, 1) << run.Stderr();
    ExpectOwnLines(run.Stderr());
    EXPECT_EQ(Opened(), "") << "a page was opened";
}

// Files named after "-batch" instead of a folder: the run converts them and
// ends; with nothing named, it ends at once with a line and status 1.
TEST_F(UnattendedRuns, ABatchOfNamedFilesConvertsThemAndEndsWithoutAFolder)
{
    const std::string out = File("named-out");
    ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
    const std::string tone = File("tone.wav");
    ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", tone, "synth", "3", "sine", "440"}));
    struct Row
    {
        const char* what;
        std::vector<std::string> args;
        int code;
        const char* written; // null: nothing is written
        const char* line;    // a line standard error must hold
    };
    const Row rows[] = {
        {"one file and a folder", {"-batch", tone, "-destdir", out, "-quit"}, 0, "3.000000\n", nullptr},
        {"two files, the format named", {"-batch", tone, song_, "-destdir", out, "-output", ".wav", "-quit"}, 0,
         "3.000000\n", nullptr},
        {"no file", {"-batch", "-destdir", out, "-quit"}, 1, nullptr,
         "klangor: batch conversion: no files to convert were found"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(system(("rm -f '" + out + "'/*").c_str()), 0);
        ChildRun run(row.args, File("stderr.txt"));
        if (!run.Ends()) {
            ADD_FAILURE() << "still running after 30 s; stderr: " << run.Stderr();
            continue;
        }
        EXPECT_EQ(run.Code(), row.code) << run.Stderr();
        ExpectOwnLines(run.Stderr());
        // A wizard going through its pages by itself shows them; one left
        // for a person must not come up.
        if (!row.written)
            ExpectNoQuestionWindow(run);
        if (row.written) {
            std::string duration;
            EXPECT_TRUE(RunMediaTool({"soxi", "-D", out + "/tone.wav"}, &duration)) << run.Stderr();
            EXPECT_EQ(duration, row.written);
            EXPECT_FALSE(Samples(out + "/tone.wav").empty());
        } else {
            EXPECT_EQ(system(("test -z \"$(ls -A '" + out + "')\"").c_str()), 0) << "something was written";
        }
        if (row.args.size() > 6) {
            std::string duration;
            EXPECT_TRUE(RunMediaTool({"soxi", "-D", out + "/song.wav"}, &duration));
            EXPECT_EQ(duration, "10.000000\n");
        }
        if (row.line) {
            bool found = false;
            for (const std::string& l : Lines(run.Stderr()))
                found = found || l == row.line;
            EXPECT_TRUE(found) << run.Stderr();
        }
    }
}

TEST_F(UnattendedRuns, ABatchOptionWithoutItsValueRefusesTheCommandLine)
{
    ChildRun run({"-batch", "-quit", "-inpdir"}, File("stderr.txt"));
    ASSERT_TRUE(run.Ends()) << "still running after 30 s; stderr: " << run.Stderr();
    EXPECT_EQ(run.Code(), 3) << run.Stderr();
    bool usage = false;
    for (const std::string& line : Lines(run.Stderr()))
        usage = usage || line.rfind("usage: klangor", 0) == 0;
    EXPECT_TRUE(usage) << run.Stderr();
    ExpectNoQuestionWindow(run);
    for (const std::string& name : run.Seen())
        EXPECT_EQ(name.find("not given"), std::string::npos) << "window \"" << name << "\" was mapped";
}

TEST_F(UnattendedRuns, AfterAKilledRunTheStartUpQuestionsWaitForAPerson)
{
    // A run with a document open, killed once it has auto-saved its work.
    {
        ChildRun killed({song_}, File("killed-stderr.txt"));
        ASSERT_TRUE(onscreen::Within(kRunGuardMs, [&] { return Exists(root_ + "/data/klangor/autosave"); }))
            << "the document was never auto-saved";
        killed.Kill();
    }
    ASSERT_TRUE(Exists(RunMarker())) << RunMarker();
    const std::string marker = ReadWhole(RunMarker());
    // Whatever auto-save files the killed run left stay as they are.
    std::string before;
    RunMediaTool({"sh", "-c", "cd '" + root_ + "' && find . -name 'autosave*' | sort"}, &before);

    const std::string out = File("out.wav");
    ChildRun run({song_, "-saveas", out, "-exit"}, File("stderr.txt"));
    ASSERT_TRUE(run.Ends()) << "still running after 30 s; stderr: " << run.Stderr();
    EXPECT_EQ(run.Code(), 0) << run.Stderr();
    EXPECT_TRUE(Samples(out) == Samples(song_)) << "out.wav differs from song.wav";
    ExpectNoQuestionWindow(run);
    for (const std::string& name : run.Seen())
        for (const char* question : {"Abnormal Termination Detected", "Recover work from last time?"})
            EXPECT_EQ(name.find(question), std::string::npos) << "window \"" << name << "\" was mapped";
    EXPECT_TRUE(Exists(RunMarker())) << "the killed run's marker went";
    EXPECT_EQ(ReadWhole(RunMarker()), marker);
    std::string after;
    RunMediaTool({"sh", "-c", "cd '" + root_ + "' && find . -name 'autosave*' | sort"}, &after);
    EXPECT_EQ(after, before);
    EXPECT_NE(run.Stderr().find(RunMarker()), std::string::npos) << "stderr does not tell of the marker kept";
}

// With a person there: the box about a file that did not open comes above
// every window of the program, the progress window has gone, a click on OK
// closes it, and the program then takes the next command.
TEST_F(UnattendedRuns, InteractiveFailedOpenBoxComesOnTopAndAnswers)
{
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    const struct
    {
        const char* name;
        std::string bytes;
    } inputs[] = {
        {"junk.wav", NoiseBytes(2000, 7)},
        {"nochannels.wav", ZeroChannelWave()},
        {"nochannels.voc", ZeroChannelVoc()},
    };
    for (const auto& bad : inputs) {
        SCOPED_TRACE(bad.name);
        ASSERT_EQ(system(("rm -rf '" + root_ + "' && mkdir -p '" + root_ + "'").c_str()), 0);
        const std::string in = File(bad.name);
        WriteWhole(in, bad.bytes);
        ChildRun run({in}, File("stderr.txt"));
        // The box: the small window on top, with no progress window mapped.
        // A failed open may tell its failure in more than one box; each
        // comes on top and is answered in turn.
        std::vector<onscreen::TopWindow> windows;
        auto boxOnTop = [&](onscreen::TopWindow* box, unsigned long after) {
            windows = run.Windows();
            if (windows.empty())
                return false;
            const onscreen::TopWindow& top = windows.back();
            if (top.width > 700 || top.height > 500 || top.id == after)
                return false;
            for (const onscreen::TopWindow& w : windows)
                if (w.name.find("Loading") != std::string::npos || w.name.find("Please Wait") != std::string::npos)
                    return false;
            *box = top;
            return true;
        };
        int answered = 0;
        unsigned long last = 0;
        for (int n = 0; n < 3; ++n) {
            onscreen::TopWindow box;
            if (!onscreen::Within(n == 0 ? 10000 : 3000, [&] { return boxOnTop(&box, last); })) {
                if (n > 0)
                    break; // no further box
                std::string names;
                for (const onscreen::TopWindow& w : windows)
                    names += "\"" + w.name + "\" " + std::to_string(w.width) + "x" + std::to_string(w.height) + "; ";
                FAIL() << "no box on top of the program's windows with no progress window; bottom first: " << names;
            }
            // OK on the box, found on the screen as a person finds it.
            const onscreen::Word* ok = nullptr;
            std::vector<onscreen::Word> words;
            onscreen::Within(10000, [&] {
                onscreen::Shot shot;
                words = onscreen::ReadWords(shot, box.x, box.y, box.width, box.height, folder_.File(""));
                ok = onscreen::FindWord(words, "OK");
                return ok != nullptr;
            });
            ASSERT_NE(ok, nullptr) << "no OK on the box";
            input.Click(ok->CentreX(), ok->CentreY());
            ASSERT_TRUE(onscreen::Within(10000, [&] {
                for (const onscreen::TopWindow& w : run.Windows())
                    if (w.id == box.id)
                        return false;
                return true;
            })) << "a click on OK did not close the box";
            ++answered;
            last = box.id;
        }
        EXPECT_GE(answered, 1);
        // The program takes the next command: Ctrl+O, given once to the main
        // window when it is mapped, under the pointer and has the keyboard,
        // maps the Open panel.
        auto panelShown = [&] {
            for (const onscreen::TopWindow& w : run.Windows())
                if (w.name.find("Open") != std::string::npos)
                    return true;
            return false;
        };
        onscreen::TopWindow main;
        for (const onscreen::TopWindow& w : run.Windows())
            if (w.name == "Klangor" && w.width * w.height > main.width * main.height)
                main = w;
        ASSERT_NE(main.id, 0u) << "no main window; " << KeepScene(std::string("no_main_") + bad.name);
        ASSERT_TRUE(PassFirstStartPage(
            input, [&] { return run.Windows(); }, main, 3000))
            << "the first-start page stayed; " << KeepScene(std::string("page_") + bad.name);
        ASSERT_TRUE(AwaitReadyForKeys(input, main))
            << "the main window never had the pointer and the keyboard; "
            << KeepScene(std::string("no_focus_") + bad.name);
        input.Tap(XK_o, true);
        EXPECT_TRUE(onscreen::Within(10000, panelShown))
            << "Ctrl+O mapped no Open panel; " << KeepScene(std::string("no_open_panel_") + bad.name);
    }
}

// A person's Klangor in the same settings folder: other.wav open with a
// second cut out through XTest, so an unsaved edit is at stake. What it
// holds is noted before the unattended runs and looked at after them.
class WithAPerson : public UnattendedRuns
{
protected:
    void SetUp() override
    {
        UnattendedRuns::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(input_.Usable()) << "libXtst is missing";
        other_ = Tone("other.wav", 6);
    }

    // The cache files in the working folder, by name, with their sizes.
    std::map<std::string, long long> CacheFiles() const
    {
        std::map<std::string, long long> out;
        for (const auto& [path, size] : FilesUnder(CacheFolder())) {
            const std::string name = path.substr(1);
            const size_t dot = name.find('.');
            if (name.find('/') == std::string::npos && dot != std::string::npos && dot > 0 &&
                name.find_first_not_of("0123456789") == dot)
                out[name] = size;
        }
        return out;
    }

    bool TabReads(const onscreen::TopWindow& main, const std::string& text)
    {
        return ::TabReads(main, text, folder_.File(""));
    }

    // Starts the person's program on other.wav and makes the cut.
    void StartPerson()
    {
        person_ = std::make_unique<ChildRun>(std::vector<std::string>{other_}, File("person-stderr.txt"));
        auto mainWindow = [&] {
            bool found = false;
            for (const onscreen::TopWindow& w : person_->Windows())
                if (w.name == "Klangor" && (!found || w.width * w.height > main_.width * main_.height)) {
                    main_ = w;
                    found = true;
                }
            return found;
        };
        ASSERT_TRUE(onscreen::Within(30000, mainWindow)) << "no main window; " << KeepScene("person_no_main");
        ASSERT_TRUE(PassFirstStartPage(
            input_, [&] { return person_->Windows(); }, main_))
            << "the first-start page stayed; " << KeepScene("person_page");
        ASSERT_TRUE(onscreen::Within(30000, [&] { return TabReads(main_, "other.wav"); }))
            << "no tab \"other.wav\"; " << KeepScene("person_no_tab");
        // The cut: a drag over the waveform's middle, then Delete, until the
        // tab tells of the unsaved change.
        const bool cut = onscreen::Within(60000, [&] {
            if (!AwaitReadyForKeys(input_, main_))
                return false;
            const int y = main_.y + main_.height / 2;
            const int from = main_.x + main_.width * 3 / 10, to = main_.x + main_.width * 9 / 20;
            input_.MoveTo(from, y);
            std::this_thread::sleep_for(std::chrono::milliseconds(100)); // fixed wait: a hand's pace
            input_.Button(1, true);
            for (int x = from; x < to; x += 20) {
                input_.MoveTo(x, y);
                std::this_thread::sleep_for(std::chrono::milliseconds(15)); // fixed wait: paces the drag
            }
            input_.MoveTo(to, y);
            std::this_thread::sleep_for(std::chrono::milliseconds(100)); // fixed wait: a hand's pace
            input_.Button(1, false);
            input_.Tap(XK_Delete);
            return onscreen::Within(5000, [&] { return TabReads(main_, "*other.wav"); });
        });
        ASSERT_TRUE(cut) << "the tab never read \"*other.wav\"; " << KeepScene("person_no_cut");
        for (const onscreen::TopWindow& w : person_->Windows())
            personWindows_.insert(w.id);
        // Its cache files as they stand once the program has settled on them.
        std::map<std::string, long long> last;
        ASSERT_TRUE(onscreen::Within(20000,
                                     [&] {
                                         const std::map<std::string, long long> now = CacheFiles();
                                         const bool same = !now.empty() && now == last;
                                         last = now;
                                         if (!same)
                                             std::this_thread::sleep_for(std::chrono::seconds(1)); // fixed wait: a look a second apart
                                         return same;
                                     }))
            << "no cache files, or they kept changing:\n"
            << Listing(last);
        caches_ = last;
        // The program may have written to other.wav as it opened it; what it holds now is theirs.
        otherBytes_ = ReadWhole(other_);
        ASSERT_TRUE(Exists(RunMarker())) << "the person's program holds no run marker";
        marker_ = ReadWhole(RunMarker());
        runsBefore_ = Setting("Settings/KlangorRuns");
    }

    // Nothing of the person's was touched.
    void ExpectPersonUntouched()
    {
        ASSERT_TRUE(person_);
        EXPECT_FALSE(person_->Exited()) << "the person's program ended";
        std::set<unsigned long> now;
        for (const onscreen::TopWindow& w : person_->Windows())
            now.insert(w.id);
        EXPECT_EQ(now, personWindows_) << "the person's windows changed; " << KeepScene("person_windows");
        EXPECT_TRUE(TabReads(main_, "*other.wav"))
            << "the tab no longer reads \"*other.wav\"; " << KeepScene("person_tab");
        EXPECT_TRUE(ReadWhole(other_) == otherBytes_) << "other.wav changed";
        EXPECT_EQ(Listing(CacheFiles()), Listing(caches_)) << "the person's cache files changed";
        EXPECT_EQ(ReadWhole(RunMarker()), marker_) << "the person's run marker changed or went";
    }

    xtest::Input input_;
    std::unique_ptr<ChildRun> person_;
    onscreen::TopWindow main_;
    std::set<unsigned long> personWindows_;
    std::string other_, otherBytes_, marker_, runsBefore_;
    std::map<std::string, long long> caches_;
};

TEST_F(WithAPerson, AFileThatFailsBesideAPersonsProgramFailsOnlyItsOwnRun)
{
    ASSERT_NO_FATAL_FAILURE(StartPerson());
    const std::string junk = File("junk.wav"), out = File("out.wav");
    WriteWhole(junk, NoiseBytes(2000, 7));
    ChildRun run({junk, "-saveas", out, "-exit"}, File("stderr.txt"));
    ASSERT_TRUE(run.Ends()) << "still running after 30 s; stderr: " << run.Stderr();
    EXPECT_EQ(run.Code(), 1) << run.Stderr();
    EXPECT_FALSE(Exists(out));
    int naming = 0;
    for (const std::string& line : Lines(run.Stderr()))
        naming += line.find(junk) != std::string::npos;
    EXPECT_EQ(naming, 1) << run.Stderr();
    ExpectOwnLines(run.Stderr());
    ExpectPersonUntouched();
}

TEST_F(WithAPerson, SixConversionsBesideAPersonsProgramEachWriteTheirOwnFile)
{
    ASSERT_NO_FATAL_FAILURE(StartPerson());
    RunSixConversions();
    ExpectPersonUntouched();
    EXPECT_EQ(Setting("Settings/KlangorRuns"), runsBefore_) << "the unattended runs were counted";
}

TEST_F(UnattendedRuns, SixConversionsAtOnceEachWriteTheirOwnFileAndLeaveNoCache)
{
    const std::string runsBefore = Setting("Settings/KlangorRuns");
    RunSixConversions();
    // No cache file ("<number>.<extension>") anywhere under the working
    // folder, nor a folder a run kept its caches in.
    std::string left;
    for (const auto& [path, size] : FilesUnder(CacheFolder())) {
        const std::string name = path.substr(path.rfind('/', path.size() - 2) + 1);
        const size_t dot = name.find('.');
        const bool cacheName =
            dot != std::string::npos && dot > 0 && name.find_first_not_of("0123456789") == dot;
        const bool runFolder = path.back() == '/' && path.rfind("/run-", 0) == 0;
        if (cacheName || runFolder)
            left += path + " " + std::to_string(size) + "\n";
    }
    EXPECT_EQ(left, "") << "files of the runs left in the cache folder";
    EXPECT_EQ(Setting("Settings/KlangorRuns"), runsBefore) << "the unattended runs were counted";
}

// A person's start while a long unattended run works gets a window of its
// own: the run took nobody's words and the person's file stays theirs.
TEST_F(UnattendedRuns, APersonsStartDuringALongRunGetsItsOwnWindow)
{
    const std::string longWav = Tone("long.wav", 180), other = Tone("other.wav", 6);
    const std::string longMp3 = File("long.mp3");
    ChildRun run({longWav, "-saveas", longMp3, "-exit"}, File("stderr.txt"));
    std::this_thread::sleep_for(std::chrono::seconds(1)); // fixed wait: the second start comes a second later
    ChildRun second({other}, File("second-stderr.txt"));
    bool mapped = onscreen::Within(10000, [&] {
        for (const onscreen::TopWindow& w : second.Windows())
            if (w.name == "Klangor" && w.width >= 400 && w.height >= 300)
                return true;
        return false;
    });
    EXPECT_TRUE(mapped) << "the second start mapped no window of its own (exited: " << second.Exited()
                        << "); " << KeepScene("second_start");
    // Holding other.wav: its tab reads the name.
    if (mapped) {
        xtest::Input input;
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        onscreen::TopWindow main;
        for (const onscreen::TopWindow& w : second.Windows())
            if (w.name == "Klangor" && w.width * w.height > main.width * main.height)
                main = w;
        EXPECT_TRUE(PassFirstStartPage(
            input, [&] { return second.Windows(); }, main))
            << "the first-start page stayed; " << KeepScene("second_page");
        EXPECT_TRUE(onscreen::Within(20000, [&] { return TabReads(main, "other.wav", folder_.File("")); }))
            << "its window shows no tab \"other.wav\"; " << KeepScene("second_tab");
    }
    second.Kill();
    ASSERT_TRUE(run.Ends(120000)) << "still running; stderr: " << run.Stderr();
    EXPECT_EQ(run.Code(), 0) << run.Stderr();
    EXPECT_NEAR(FormatDuration(longMp3), 180.0, 0.05);
    EXPECT_EQ(run.Stderr(), "");
}

// An option whose value is missing or is another option refuses the whole
// command line before anything opens: one line naming it, the usage line,
// status 3, no window, nothing written.
TEST_F(UnattendedRuns, AnOptionTakingAnOptionAsItsValueRefusesTheCommandLine)
{
    const std::string in = File("in");
    ASSERT_EQ(mkdir(in.c_str(), 0700), 0);
    ASSERT_TRUE(RunMediaTool(
        {"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", in + "/tone.wav", "synth", "2", "sine", "440"}));
    const struct
    {
        std::vector<std::string> args;
        const char* option;
    } rows[] = {
        {{song_, "-saveas", "-exit"}, "-saveas"},
        {{"-batch", "-inpdir", "-quit"}, "-inpdir"},
        {{"-batch", "-inpdir", in, "-destdir", "-output", ".wav", "-quit"}, "-destdir"},
    };
    char* cwd = getcwd(nullptr, 0);
    const std::string here = cwd ? cwd : ".";
    free(cwd);
    for (const auto& row : rows) {
        std::string line;
        for (const std::string& a : row.args)
            line += a + " ";
        SCOPED_TRACE(line);
        const std::map<std::string, long long> before = FilesUnder(File("")), beforeHere = FilesUnder(here);
        ChildRun run(row.args, File("refused-stderr.txt"));
        if (!run.Ends()) {
            ADD_FAILURE() << "still running after 30 s; stderr: " << run.Stderr() << KeepScene("refused");
            continue;
        }
        EXPECT_EQ(run.Code(), 3) << run.Stderr();
        const std::vector<std::string> lines = Lines(run.Stderr());
        ASSERT_EQ(lines.size(), 2u) << run.Stderr();
        EXPECT_EQ(lines[0].rfind("klangor: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(std::string("\"") + row.option + "\""), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1].rfind("usage: klangor ", 0), 0u) << lines[1];
        EXPECT_TRUE(run.Seen().empty()) << "a window was mapped: " << *run.Seen().begin();
        // Nothing written: beside the test's files only the settings folder and the run's stderr moved.
        std::string written;
        for (const auto& [path, size] : FilesUnder(File("")))
            if (!before.count(path) && path.rfind("/user/", 0) != 0 && path != "/refused-stderr.txt")
                written += path + "\n";
        for (const auto& [path, size] : FilesUnder(here))
            if (!beforeHere.count(path))
                written += here + path + "\n";
        EXPECT_EQ(written, "");
    }
}

// A run whose words are worked through ends even when "-exit" was not
// reached: the words after a list are not read.
TEST_F(UnattendedRuns, ARunEndsOnceItsCommandLineIsWorkedThrough)
{
    const std::string list = File("files.txt");
    WriteWhole(list, song_ + "\n");
    ChildRun run({"-list", list, "-exit"}, File("stderr.txt"));
    ASSERT_TRUE(run.Ends()) << "still running after 30 s; stderr: " << run.Stderr() << KeepScene("list_run");
    EXPECT_EQ(run.Code(), 0) << run.Stderr();
    ExpectNoQuestionWindow(run);
    ExpectOwnLines(run.Stderr());
}

// An outside encoder's banner stays off the run's standard error.
TEST_F(UnattendedRuns, AnEncodersOwnOutputStaysOffTheRunsStandardError)
{
    const std::string out = File("out.mpc");
    ChildRun run({song_, "-saveas", out, "-exit"}, File("stderr.txt"));
    ASSERT_TRUE(run.Ends()) << "still running after 30 s; stderr: " << run.Stderr();
    EXPECT_EQ(run.Code(), 0) << run.Stderr();
    EXPECT_EQ(ReadWhole(out).substr(0, 4), "MPCK");
    const std::string text = run.Stderr();
    for (size_t i = 0; i < text.size(); ++i)
        EXPECT_FALSE(static_cast<unsigned char>(text[i]) < 0x20 && text[i] != '\n')
            << "control byte " << int(static_cast<unsigned char>(text[i])) << " at " << i << " in: " << text;
    ExpectOwnLines(text);
}

// With no session bus to reach, a batch run that needs none says nothing of it.
TEST_F(UnattendedRuns, ABatchRunWithoutASessionBusSaysNothingOfIt)
{
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // PATH without any folder that holds dbus-launch.
    std::string path, kept = getenv("PATH") ? getenv("PATH") : "";
    std::istringstream parts(kept);
    for (std::string dir; std::getline(parts, dir, ':');)
        if (!dir.empty() && !Exists(dir + "/dbus-launch"))
            path += (path.empty() ? "" : ":") + dir;
    setenv("PATH", path.c_str(), 1);
    const std::string in = File("in"), out = File("out");
    ASSERT_EQ(mkdir(in.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
    ASSERT_TRUE(RunMediaTool(
        {"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", in + "/tone.wav", "synth", "6", "sine", "440"}));
    ChildRun run({"-batch", "-inpdir", in, "-destdir", out, "-output", ".wav", "-quit"}, File("stderr.txt"));
    ASSERT_TRUE(run.Ends()) << "still running after 30 s; stderr: " << run.Stderr();
    EXPECT_EQ(run.Code(), 0) << run.Stderr();
    std::string duration;
    EXPECT_TRUE(RunMediaTool({"soxi", "-D", out + "/tone.wav"}, &duration));
    EXPECT_EQ(duration, "6.000000\n");
    ExpectOwnLines(run.Stderr());
}

} // namespace
