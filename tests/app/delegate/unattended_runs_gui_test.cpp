// The real program run from a script, as a new user would: `klangor IN
// -saveas OUT -exit` and `klangor -batch ... -quit` must end by themselves,
// with no window waiting for a person, one standard-error line per failed
// file or answered question, and an exit status that says how it went.
// Every run has a settings folder of its own and a stand-in xdg-open first on
// PATH that records what it was asked to open. Each run is watched from
// outside: its exit status, its standard error, its windows on the X server.

#include "tests/app/delegate/unattended_runs_helper.h"

#include <sys/wait.h>

#include <X11/keysym.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace unattended;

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
        {{song_, "-window", "800", "-exit"}, "-window"},
        {{"-list", "-exit"}, "-list"},
        // The walk goes on past a list it cannot open.
        {{"-list", File("missing.txt"), "-saveas", "-exit"}, "-saveas"},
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

// Words the program does not take: an unknown option or an empty value
// refuses an unattended run (status 3, one line naming it, the usage line);
// "--help" and "--version" are answered on standard output without a display.
TEST_F(UnattendedRuns, UnknownWordsAndEmptyValuesAreRefusedAndHelpNeedsNoDisplay)
{
    const struct
    {
        std::vector<std::string> args;
        int code;
        const char* named; // the word the refusal names, or the whole answer
    } rows[] = {
        {{song_, "--frobnicate", "-saveas", File("j.wav"), "-exit"}, 3, "--frobnicate"},
        {{"-zzz", "-exit"}, 3, "-zzz"},
        {{song_, "-saveas", "", "-exit"}, 3, "-saveas"},
        {{"--help"}, 0, nullptr},
        {{"--version"}, 0, "Klangor 24.62\n"},
    };
    for (const auto& row : rows) {
        std::string line;
        for (const std::string& a : row.args)
            line += "[" + a + "] ";
        SCOPED_TRACE(line);
        if (row.code == 0) {
            // No display at all: the answer comes before any window could.
            std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" + KlangorBinary() + "'";
            for (const std::string& a : row.args)
                command += " '" + a + "'";
            FILE* pipe = popen((command + " 2>&1").c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            std::string out;
            char buffer[4096];
            for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                out.append(buffer, n);
            const int status = pclose(pipe);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << out;
            if (row.named)
                EXPECT_EQ(out, row.named);
            else
                EXPECT_EQ(out.rfind("usage: klangor ", 0), 0u) << out;
            EXPECT_FALSE(Exists(File("j.wav")));
            continue;
        }
        ChildRun run(row.args, File("words-stderr.txt"));
        if (!run.Ends()) {
            ADD_FAILURE() << "still running after 30 s; stderr: " << run.Stderr() << KeepScene("words");
            continue;
        }
        EXPECT_EQ(run.Code(), row.code) << run.Stderr();
        const std::vector<std::string> lines = Lines(run.Stderr());
        ASSERT_EQ(lines.size(), 2u) << run.Stderr();
        EXPECT_EQ(lines[0].rfind("klangor: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(std::string("\"") + row.named + "\""), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1].rfind("usage: klangor ", 0), 0u) << lines[1];
        EXPECT_TRUE(run.Seen().empty()) << "a window was mapped: " << *run.Seen().begin();
        EXPECT_FALSE(Exists(File("j.wav")));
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

// A folder of links to every program on PATH but the ones named: the
// programs stay where they are, those few are gone.
std::string PathWithout(const std::string& folder, const std::set<std::string>& left_out)
{
    EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::set<std::string> linked;
    std::istringstream parts(getenv("PATH") ? getenv("PATH") : "");
    for (std::string dir; std::getline(parts, dir, ':');) {
        DIR* d = dir.empty() ? nullptr : opendir(dir.c_str());
        if (!d)
            continue;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            // The first on PATH wins, as it would for a search.
            if (name == "." || name == ".." || left_out.count(name) || !linked.insert(name).second)
                continue;
            symlink((dir + "/" + name).c_str(), (folder + "/" + name).c_str());
        }
        closedir(d);
    }
    return folder;
}

// What outside programs say stays off an unattended run's standard error:
// the encoder's banner with its terminal escapes, and, with no session bus
// to reach, GLib's complaint about the bus launcher. The output is judged by
// another tool; the standard error holds nothing below 0x20 but line ends,
// and only the program's own lines.
TEST_F(UnattendedRuns, OutsideProgramsStayOffTheRunsStandardError)
{
    const std::string in = File("in"), out = File("out"), mpc = File("out.mpc");
    ASSERT_EQ(mkdir(in.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
    ASSERT_TRUE(RunMediaTool(
        {"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", in + "/tone.wav", "synth", "6", "sine", "440"}));
    const struct
    {
        const char* what;
        std::vector<std::string> args;
        bool noBus;
        std::function<void()> checkOutput;
    } rows[] = {
        {"the Musepack encoder's banner",
         {song_, "-saveas", mpc, "-exit"},
         false,
         [&] { EXPECT_EQ(ReadWhole(mpc).substr(0, 4), "MPCK"); }},
        {"a batch run without a session bus",
         {"-batch", "-inpdir", in, "-destdir", out, "-output", ".wav", "-quit"},
         true,
         [&] {
             std::string duration;
             EXPECT_TRUE(RunMediaTool({"soxi", "-D", out + "/tone.wav"}, &duration));
             EXPECT_EQ(duration, "6.000000\n");
         }},
    };
    const std::string path = getenv("PATH") ? getenv("PATH") : "";
    // The stand-in xdg-open's folder stays first.
    const std::string standIns = path.substr(0, path.find(':'));
    const std::string noLauncher = PathWithout(File("path-without-dbus-launch"), {"dbus-launch"});
    const std::string runtime = File("runtime");
    auto value = [](const char* name) {
        return getenv(name) ? std::optional<std::string>(getenv(name)) : std::nullopt;
    };
    const std::optional<std::string> bus = value("DBUS_SESSION_BUS_ADDRESS"), runtimeWas = value("XDG_RUNTIME_DIR");
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.noBus) {
            // No address, no bus socket in the runtime folder, and no
            // launcher to start one.
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            setenv("PATH", (standIns + ":" + noLauncher).c_str(), 1);
        }
        ChildRun run(row.args, File("stderr.txt"));
        // The next row starts from the test's own environment.
        setenv("PATH", path.c_str(), 1);
        bus ? setenv("DBUS_SESSION_BUS_ADDRESS", bus->c_str(), 1) : unsetenv("DBUS_SESSION_BUS_ADDRESS");
        runtimeWas ? setenv("XDG_RUNTIME_DIR", runtimeWas->c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
        if (!run.Ends()) {
            ADD_FAILURE() << "still running after 30 s; stderr: " << run.Stderr() << KeepScene("outside");
            continue;
        }
        EXPECT_EQ(run.Code(), 0) << run.Stderr();
        row.checkOutput();
        const std::string text = run.Stderr();
        for (size_t i = 0; i < text.size(); ++i)
            EXPECT_FALSE(static_cast<unsigned char>(text[i]) < 0x20 && text[i] != '\n')
                << "control byte " << int(static_cast<unsigned char>(text[i])) << " at " << i << " in: " << text;
        ExpectOwnLines(text);
    }
}

} // namespace
