#include "app/mainwindow/main_dialog.h"

#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/string_long.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "tests/app/shell/shell_sandbox_helper.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

std::string Setting(const char* section, const char* name)
{
    LStringLongTemplate<char> value;
    ReadSettingLongString(kSettingsCurrentUser, section, name, "", &value);
    return value.IsEmpty() ? std::string() : std::string(value.Text());
}

// Records what each request asks of the rest of the window, in order.
class RequestDialog : public MainDialog
{
public:
    RequestDialog()
    {
        cmdlineFacet.SetDialogs(&handOvers);
        filesFacet.SetProjectLoader(&projects);
    }
    ~RequestDialog() override
    {
        filesFacet.SetProjectLoader(nullptr);
    }
    // The request is noted before the answer, so a refused stop still leaves its entry. The two
    // texts keep the flag visible: "stop" for a true argument, "stop now" for a false one.
    bool StopTransport(bool user) override
    {
        calls.push_back(user ? "stop" : "stop now");
        return !refuseStop;
    }
    void OpenDocument(const char* path) override { calls.push_back("open " + std::string(path)); }
    // The start time becomes part of the text, so the expected "play -1" also checks the argument
    // that was passed.
    void Play(LSoundTime from) override { calls.push_back("play " + std::to_string(from)); }
    bool RecorderActive() override { return recording; }
    void StopPlayback() override { calls.push_back("stop player"); }

    // The desktop, the recovery offer, the converter, the player and the
    // transport the requests hand over to: noted, not run.
    struct HandOvers : MainDialogCmdlineDialogs
    {
        explicit HandOvers(RequestDialog& w) : w(w) {}
        void BringForward() override { w.calls.push_back("front"); }
        bool IsActiveWindow() override { return w.active; }
        void OfferCrashRecovery() override { w.calls.push_back("recover"); }
        bool LoadRecoveryProject(const char* path) override
        {
            w.calls.push_back("load " + std::string(path));
            // The answer is false because nothing was loaded; the entry above is all a test can
            // observe.
            return false;
        }
        void OpenProjectWindows() override { w.calls.push_back("windows"); }
        void OpenBatchConverter(int) override { w.calls.push_back("batch"); }
        bool OpenPreviewPlayer(const char* path) override
        {
            w.calls.push_back("preview " + std::string(path));
            return true;
        }
        void RecordCommand() override { w.calls.push_back("record"); }
        void MoveToStart(int) override { w.calls.push_back("start"); }
        RequestDialog& w;
    } handOvers{*this};
    // The project loads a request hands over to: noted, not run.
    struct ProjectsStandIn : MainDialogProjectLoader
    {
        explicit ProjectsStandIn(RequestDialog& w) : w(w) {}
        bool LoadProject(const char* path) override
        {
            w.calls.push_back("project " + std::string(path));
            // Reports no loaded project. Expectations that follow a "project ..." entry therefore
            // hold with a loader that answered false.
            return false;
        }
        RequestDialog& w;
    } projects{*this};
    // The editor frame's transport: whether it plays is the test's answer,
    // its stop the window's stand-in above, the rest the frame facet's.
    struct TransportStandIn : KREditorTransport
    {
        explicit TransportStandIn(RequestDialog& w) : w(w) {}
        // Goes through the window's own override, so refuseStop and the "stop" entries apply to
        // both ways of reaching the transport.
        bool StopTransport(bool user) override { return w.StopTransport(user); }
        void PlayFromCursor() override { w.frameFacet.PlayFromCursor(); }
        bool IsPlaying() override { return w.playing; }
        bool IsLoopPlay() override { return w.frameFacet.IsLoopPlay(); }
        void SetLoopPlay(bool on) override { w.frameFacet.SetLoopPlay(on); }
        bool IsRecording() override { return w.frameFacet.IsRecording(); }
        RequestDialog& w;
    } transport{*this};
    KREditorTransport& EditorTransport() override { return transport; }

    // The four flags are the answers a test chooses before it sends a request; the defaults
    // describe an idle, active window whose transport agrees to stop.
    bool refuseStop = false;
    bool active = true;
    bool recording = false;
    bool playing = false;
    Calls calls;
};

class MainDialogCommandLine : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        // Responding inside the presenter means no test waits for a button. Title and text are
        // joined with "|", so an expected alert is one string.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
    }
    void TearDown() override
    {
        // The presenter captures the fixture's this pointer, so it is removed before the fixture
        // goes away.
        platform::SetAlertPresenter(nullptr);
        ShellSandbox::TearDown();
    }
    static void Run(MainDialog& window, const std::vector<std::string>& args)
    {
        // The first word takes the place of the program name, so the arguments under test begin at
        // index 1. The pointers borrow from args, which outlives the call.
        std::vector<const char*> words{"klangor"};
        for (auto& a : args)
            words.push_back(a.c_str());
        window.ProcessCommandLine(words.data(), int(words.size()));
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        std::string path = folder_ + "/" + name;
        // Binary mode keeps the mixed line ends exactly as given. The temporary stream closes at
        // the end of the statement, so the content is written out before a window reads the path.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Attaches kMaxOpenFiles windows straight through the creation facet. The /music paths are
    // just names, and the call list stays empty, so what a test sees afterwards comes from its own
    // request.
    static void FillToLimit(MainDialog& window)
    {
        LCutListAudio sound;
        sound.SetFormat(44100, 1);
        for (int i = 0; i < kMaxOpenFiles; ++i)
            window.creationFacet.AttachFileWindow(std::make_unique<KRFileWindow>(
                nullptr, ("/music/f" + std::to_string(i) + ".wav").c_str(), &sound));
    }

    // Shared by all windows of one test. Expected sizes are therefore running totals unless a test
    // clears the vector in between.
    std::vector<std::string> alerts_;
};

TEST_F(MainDialogCommandLine, EachOptionDoesWhatItNamesAndConsumesItsValues)
{
    // The list mixes CR LF, a blank line, LF CR, a lone CR, a lone LF and a last line without an
    // end. Five names must come out, with no empty one between them.
    std::string list = Write("files.txt", "one.wav\r\n\r\ntwo.flac\n\rthree.ogg\rfour.mp3\nfive.wav");
    struct Case
    {
        // The rows fill these fields by position. A row that ends in "false, true, true" lets the
        // stop succeed and keeps the window active, but has the recorder running.
        std::vector<std::string> args;
        Calls calls;
        bool refuseStop = false;
        bool active = true;
        bool recording = false;
    } cases[] = {
        // Transport options act at once; the ones of a first start do nothing.
        {{"-PLAY", "-record", "-stop", "-restart", "-block", "-minimize", "-maximize", "-restore",
          "-runedit"},
         {"recover", "play -1", "record", "stop now", "start"}},
        // The path after "-saveas" is never a file to open, saved or not.
        {{"-saveas", "out.wav", "-play"}, {"recover", "front", "play -1"}},
        {{"-saveas"}, {"recover", "front"}},
        // "-window" takes up to two values, whatever they look like.
        {{"-window", "800", "a.wav"}, {"recover", "front"}},
        {{"-window", "800"}, {"recover", "front"}},
        // Names: by extension; none, nothing.
        {{"noext", "dir.d/noext", "a.WAV"}, {"recover", "front", "front", "front", "stop", "open a.WAV"}},
        {{"song.krp", "old.AUP", "mix.vtkp"},
         {"recover", "front", "stop", "project song.krp", "front", "stop", "project old.AUP", "front", "stop",
          "project mix.vtkp"}},
        // A batch script only while the window is the active one.
        {{"jobs.krb"}, {"recover", "front", "stop", "batch"}},
        {{"jobs.krb"}, {"recover", "front", "stop"}, false, false},
        {{"jobs.krb"}, {"recover", "front", "stop"}, false, true, true},
        // A take that will not stop abandons the rest of the line.
        {{"a.wav", "b.wav", "-play"}, {"recover", "front", "stop"}, true},
        {{"-list", list, "c.wav"}, {"recover", "front", "stop"}, true},
        // "-list": the files of the list, then nothing more.
        {{"-list", list, "after.wav", "-play"},
         {"recover", "front", "stop", "open one.wav", "open two.flac", "open three.ogg", "open four.mp3",
          "open five.wav"}},
        {{"-LIST", "-play", "c.wav"}, {"recover", "front", "front", "stop", "open c.wav"}},
        {{"-list"}, {"recover", "front"}},
        {{"-list", folder_ + "/missing.txt", "d.wav"},
         {"recover", "front", "stop", "front", "stop", "open d.wav"}},
    };
    for (const Case& c : cases) {
        // A new window per row gives an empty call list. In the row with "noext", "dir.d/noext"
        // and "a.WAV", the three names give three "front" entries, but the last alone goes on to
        // "stop" and "open".
        RequestDialog window;
        window.refuseStop = c.refuseStop;
        window.active = c.active;
        window.recording = c.recording;
        Run(window, c.args);
        EXPECT_EQ(window.calls, c.calls) << testing::PrintToString(c.args);
        // Three rows start with this script name. The setting is expected in the one where the
        // window is active and not recording, which is also the one that lists "batch".
        const bool script = c.args[0] == "jobs.krb" && c.active && !c.recording;
        EXPECT_EQ(Setting("BatchConverter", "LoadedFile"), script ? "jobs.krb" : "") << c.args[0];
        // The rows share one settings store, so the value is reset here; otherwise the next script
        // row would see the name left by this one.
        WriteSettingString(kSettingsCurrentUser, "BatchConverter", "LoadedFile", "");
    }
    // Covers the whole table: a refused stop, an option without its value and a list file that
    // does not exist all pass without a prompt.
    EXPECT_TRUE(alerts_.empty());
}

// Inside a modal loop (a progress window, a question) "-exit" would be
// refused and files would open under it: a later start's line waits.
TEST_F(MainDialogCommandLine, ALaterStartsLineWaitsForTheModalLoopToEnd)
{
    RequestDialog window;
    window.cmdlineFacet.ready = true;
    auto message = std::make_unique<SingleInstanceMessage>();
    // The count includes the program name in args[0], as it does for a real command line.
    message->count = 3;
    strcpy(message->args[0], "klangor");
    strcpy(message->args[1], "late.wav");
    strcpy(message->args[2], "-play");
    Calls insideModal;
    bool quitTimerRan = false;
    // Two loops are nested. The outer task posts the inner one and then enters a second Run, so
    // the messages arrive while that inner loop is running, as they would under a modal dialog.
    platform::RunLoop::Post([&] {
        platform::RunLoop::Post([&] {
            window.OnSingleInstanceMessage(*message);
            window.OnSingleInstanceMessage(*message);
            // The snapshot has to be taken here, before the inner loop ends; later the waiting
            // lines will have run and the list is no longer empty.
            insideModal = window.calls;
            platform::RunLoop::Quit();
        });
        platform::RunLoop::Run(); // the modal loop
        // Armed after the modal loop has returned. It leaves the outer loop 1500 ms to carry out
        // the waiting lines and then ends it.
        platform::RunLoop::AddTimer(1500, [&] {
            quitTimerRan = true;
            platform::RunLoop::Quit();
        });
    });
    platform::RunLoop::Run();
    // Shows that the outer loop ended through the timer, and not through the Quit meant for the
    // modal loop.
    EXPECT_TRUE(quitTimerRan);
    EXPECT_TRUE(insideModal.empty());
    // Both lines, in the order they came, once the modal loop was over.
    const Calls one{"recover", "front", "stop", "open late.wav", "play -1"};
    // Two copies of the same five entries, ten in all. Lines that were merged, dropped or
    // interleaved would not match.
    Calls both = one;
    both.insert(both.end(), one.begin(), one.end());
    EXPECT_EQ(window.calls, both);
    EXPECT_TRUE(window.cmdlineFacet.laterCommandLines.empty());
}

TEST_F(MainDialogCommandLine, AListFileIsReadUnderASharedLockLineByLineAndKeepsWholeNames)
{
    // With its extension the name has 304 characters. The open is just noted, so no file of that
    // name has to exist.
    std::string longName(300, 'x');
    std::string list = Write("long.txt", longName + ".wav\n\nshort.wav");
    RequestDialog window;
    Run(window, {"-list", list});
    // Three entries come before the first file: "recover", "front" and "stop". The assertion also
    // protects the fixed indexes 3 and 4 below.
    ASSERT_EQ(window.calls.size(), 5u);
    EXPECT_EQ(window.calls[3], "open " + longName + ".wav") << "a cut name would open another file";
    EXPECT_EQ(window.calls[4], "open short.wav");

    // Another reader's shared lock does not keep the list away...
    int reader = open(list.c_str(), O_RDONLY);
    // flock ties a lock to the opened file description, so this second open conflicts with the
    // window's own open just as another process would.
    ASSERT_EQ(flock(reader, LOCK_SH), 0);
    RequestDialog shared;
    Run(shared, {"-list", list});
    EXPECT_EQ(shared.calls.size(), 5u);
    // Closing drops the shared lock. The exclusive lock below is requested without LOCK_NB and
    // would otherwise wait forever on this descriptor.
    close(reader);
    // ...a writer's lock does: the walk goes on after the list, and never waits.
    int writer = open(list.c_str(), O_RDWR);
    ASSERT_EQ(flock(writer, LOCK_EX), 0);
    RequestDialog locked;
    Run(locked, {"-list", list, "next.wav"});
    // The first "front" and "stop" belong to the unreadable list, the second pair to next.wav. The
    // run returning at all shows that the window did not wait for the lock.
    EXPECT_EQ(locked.calls, (Calls{"recover", "front", "stop", "front", "stop", "open next.wav"}));
    close(writer);
}

// A line longer than any path (a list without line ends, a device) is not
// read on until memory runs out: it is refused and named, and the list ends.
TEST_F(MainDialogCommandLine, AListLineLongerThanAPathIsRefusedAndNamed)
{
    // The middle line exceeds PATH_MAX by 1000 characters, with a good name on either side to show
    // where reading ends.
    const std::string list =
        Write("huge.txt", "one.wav\n" + std::string(size_t(PATH_MAX) + 1000, 'a') + "\nafter.wav\n");
    RequestDialog window;
    Run(window, {"-list", list, "next.wav"});
    // Neither after.wav, which follows in the list, nor next.wav, which follows on the command
    // line, is opened.
    EXPECT_EQ(window.calls, (Calls{"recover", "front", "stop", "open one.wav"}));
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find("Line 2 of the list \"" + list + "\""), std::string::npos) << alerts_[0];

    // A line of exactly the limit is still a line.
    const std::string edge = Write("edge.txt", std::string(size_t(PATH_MAX), 'b') + "\nlast.wav");
    RequestDialog atLimit;
    Run(atLimit, {"-list", edge});
    EXPECT_EQ(atLimit.calls, (Calls{"recover", "front", "stop", "open " + std::string(size_t(PATH_MAX), 'b'),
                                    "open last.wav"}));
    // Still the one alert from the first window, so the line of exactly PATH_MAX characters raised
    // none.
    EXPECT_EQ(alerts_.size(), 1u);
}

TEST_F(MainDialogCommandLine, ListedFilesStopAtTheOpenFileLimitOnePromptEach)
{
    std::string list = Write("files.txt", "one.wav\ntwo.wav\n");
    RequestDialog window;
    FillToLimit(window);
    Run(window, {"-list", list, "three.wav"});
    // The transport is stopped before the limit turns the files away, so "stop" appears although
    // nothing opens.
    EXPECT_EQ(window.calls, (Calls{"recover", "front", "stop"}));
    // One prompt for one.wav and one for two.wav. Three would mean that the walk had gone on to
    // three.wav after the list.
    EXPECT_EQ(alerts_.size(), 2u);
    RequestDialog names;
    FillToLimit(names);
    Run(names, {"four.wav"});
    // The total was 2, so the name given directly added exactly one prompt.
    EXPECT_EQ(alerts_.size(), 3u);
    EXPECT_EQ(names.calls, (Calls{"recover", "front", "stop"}));
}

TEST_F(MainDialogCommandLine, BatchTakesTheRestOfTheLineIntoTheConverterState)
{
    // A relative script path is expected in absolute form: "jobs/list.KRB" becomes the working
    // directory followed by "/jobs/list.KRB". The expectation is built from the directory the test
    // runs in.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const char* inputBox =
        "Input folder name not given|No input folder name is given for batch conversion in "
        "command-line arguments, but '-inpdir' command has been used.";
    const char* outputBox =
        "Output folder name not given|No output folder name is given for batch conversion "
        "in command-line arguments, but '-destdir' command has been used.";
    const char* formatBox =
        "Output format type not given|No output format type is given for batch conversion "
        "in command-line arguments, but '-output' command has been used.";
    struct Case
    {
        // In the first row all three flags are set although "-run" is not given, so "-quit" is
        // enough to request the run as well. In the second, "-play" ends up among the files
        // instead of starting playback.
        std::vector<std::string> args;
        MainDialogCmdlineFacet::BatchState state;
        std::vector<std::string> alerts;
    } cases[] = {
        {{"-batch", "song.mp3", "jobs/list.KRB", "-output", "mp3", "-quit", "later.wav"},
         {{"song.mp3", "later.wav"}, std::string(cwd) + "/jobs/list.KRB", "", "", "mp3", true, true, true},
         {}},
        {{"-batch", "/abs/list.krb", "", "-run", "-inpdir", "/in", "-destdir", "/out", "-play"},
         {{"-play"}, "/abs/list.krb", "/in", "/out", "", true, false, true},
         {}},
        {{"-batch", "-inpdir"}, {{}, "", "", "", "", false, false, false}, {inputBox}},
        {{"-batch", "-destdir"}, {{}, "", "", "", "", false, false, false}, {outputBox}},
        {{"-batch", "-output"}, {{}, "", "", "", "", false, false, false}, {formatBox}},
    };
    for (const Case& c : cases) {
        // The alerts are compared as a whole list for each row, so those of the row before must go
        // first.
        alerts_.clear();
        RequestDialog window;
        Run(window, c.args);
        const MainDialogCmdlineFacet::BatchState& s = window.cmdlineFacet.batchState;
        const std::string at = testing::PrintToString(c.args);
        EXPECT_EQ(s.files, c.state.files) << at;
        EXPECT_EQ(s.script, c.state.script) << at;
        EXPECT_EQ(s.inputFolder, c.state.inputFolder) << at;
        EXPECT_EQ(s.outputFolder, c.state.outputFolder) << at;
        EXPECT_EQ(s.outputFormat, c.state.outputFormat) << at;
        EXPECT_EQ(s.run, c.state.run) << at;
        EXPECT_EQ(s.quit, c.state.quit) << at;
        EXPECT_EQ(s.filesGiven, c.state.filesGiven) << at;
        EXPECT_EQ(alerts_, c.alerts) << at;
        // The converter opens even after a missing value; nothing else runs.
        EXPECT_EQ(window.calls, (Calls{"recover", "front", "batch"})) << at;
    }
}

// The rule applies to the argument plus one: 6 gives 7, 13 gives 14, and 895 gives 896, which is 7
// times 128. 20 gives 21 and 83 gives 84, multiples of 7 whose other factor, 3 or 12, is no power
// of two. -1 gives 0, and 2147483646 is the largest value that can be raised by one without
// overflow.
TEST_F(MainDialogCommandLine, TheMultitrackOfferComesOnRunsSevenTimesAPowerOfTwo)
{
    struct Case
    {
        int32_t runs;
        bool offer;
    } cases[] = {{6, true},   {13, true},  {27, true},  {55, true},         {111, true},
                 {20, false}, {41, false}, {0, false},  {5, false},         {7, false},
                 {-1, false}, {83, false}, {895, true}, {2147483646, false}};
    for (const Case& c : cases)
        EXPECT_EQ(MainDialogCmdlineFacet::IsMultitrackOfferRun(c.runs), c.offer) << c.runs;
}

TEST_F(MainDialogCommandLine, OpenDocumentRequestsOpenProjectsOrFilesBehindAStoppedTransport)
{
    struct Case
    {
        const char* path;
        bool refuseStop;
        Calls calls;
    } cases[] = {
        {"/m/set.KRP", false, {"recover", "stop", "project /m/set.KRP"}},
        // Only the own project type loads as a project here.
        {"/m/old.aup", false, {"recover", "stop", "open /m/old.aup"}},
        {"/m/a.wav", false, {"recover", "stop", "open /m/a.wav"}},
        {"/m/a.wav", true, {"recover", "stop"}},
    };
    for (const Case& c : cases) {
        RequestDialog window;
        window.refuseStop = c.refuseStop;
        // Unlike a name on the command line, this request records no "front" entry.
        window.cmdlineFacet.OnOpenDocumentEvent(c.path);
        EXPECT_EQ(window.calls, c.calls) << c.path;
    }
    // Not even the limit keeps the desktop's request out: the open checks itself.
    RequestDialog full;
    FillToLimit(full);
    full.cmdlineFacet.OnOpenDocumentEvent("/m/b.wav");
    // The last entry alone is compared: being handed to the open is what matters here, not the
    // steps before it.
    EXPECT_EQ(full.calls.back(), "open /m/b.wav");
    EXPECT_TRUE(alerts_.empty());
}

TEST_F(MainDialogCommandLine, DroppedFoldersOpenTheirAudioFilesAndProjects)
{
    std::string dropped = folder_ + "/drop";
    ASSERT_EQ(mkdir(dropped.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dropped + "/sub").c_str(), 0700), 0);
    // The one-letter content is enough because the opens are noted, not run; names decide what is
    // taken. notes.txt, .hidden.wav and noext must be missing from the calls.
    for (const char* name : {"b.MP3", "a.wav", "notes.txt", ".hidden.wav", "set.krp", "noext", "sub/c.wav"})
        std::ofstream(dropped + "/" + name) << "x";
    RequestDialog window;
    window.playing = true;
    // The dropped folder is walked in name order, whatever order the files were created in. The
    // two /elsewhere paths do not come from the sandbox and go by their extension; here old.aup is
    // loaded as a project, unlike in an open-document request.
    window.OnFilesDropped({dropped, "/elsewhere/x.flac", "/elsewhere/old.aup"});
    // "stop player" comes first because playing was set; the drop stops the player, not the
    // transport.
    EXPECT_EQ(window.calls, (Calls{"stop player", "open " + dropped + "/a.wav", "open " + dropped + "/b.MP3",
                                   "project " + dropped + "/set.krp", "open " + dropped + "/sub/c.wav",
                                   "open /elsewhere/x.flac",
                                   "project /elsewhere/old.aup"}));

    // At the limit the first refusal ends the drop, with one prompt.
    RequestDialog full;
    FillToLimit(full);
    full.OnFilesDropped({"/elsewhere/x.flac", "/elsewhere/y.flac"});
    EXPECT_TRUE(full.calls.empty());
    // Two files were dropped at the limit, so a single alert shows that the second was not tried.
    EXPECT_EQ(alerts_.size(), 1u);
}

TEST_F(MainDialogCommandLine, RecentEntriesOpenOnlyBehindAStoppedTransportAndCountWhenOpened)
{
    RequestDialog window;
    window.OpenRecentFile("/m/set.krp");
    EXPECT_EQ(window.calls, (Calls{"stop", "project /m/set.krp"}));
    EXPECT_EQ(ReadSettingInt("UsageStats", "OpenRcntF", 0), 1);

    // A file that cannot be opened is not counted.
    std::vector<std::string> before = alerts_;
    window.OpenRecentFile((folder_ + "/gone.wav").c_str());
    EXPECT_EQ(ReadSettingInt("UsageStats", "OpenRcntF", 0), 1);
    ASSERT_EQ(alerts_.size(), before.size() + 1);
    EXPECT_EQ(alerts_.back(), "File Not Found.|File Not Found: \"" + folder_ + "/gone.wav\".");

    RequestDialog refusing;
    refusing.refuseStop = true;
    refusing.OpenRecentFile("/m/set.krp");
    EXPECT_EQ(refusing.calls, (Calls{"stop"}));
    RequestDialog full;
    FillToLimit(full);
    full.OpenRecentFile("/m/set.krp");
    // The limit holds for projects too: the transport has been stopped, but no project is
    // requested.
    EXPECT_EQ(full.calls, (Calls{"stop"}));
    // The refused stop and the full window have both left the count at 1.
    EXPECT_EQ(ReadSettingInt("UsageStats", "OpenRcntF", 0), 1);
}

TEST_F(MainDialogCommandLine, ThePreviewOfTheLastSavedFileNeedsTheFile)
{
    RequestDialog window;
    // Nothing has been saved yet, so the command does nothing and does not even stop the
    // transport.
    window.fileCommandsFacet.PreviewPreviousSave();
    EXPECT_TRUE(window.calls.empty());

    window.saveFacet.saveState.lastSavedPath = folder_ + "/gone.wav";
    window.fileCommandsFacet.PreviewPreviousSave();
    // The file is looked for before the transport is touched: a missing one costs an alert, not a
    // "stop".
    EXPECT_TRUE(window.calls.empty());
    EXPECT_EQ(alerts_,
              (std::vector<std::string>{"File Not Found.|File Not Found: \"" + folder_ + "/gone.wav\"."}));

    window.saveFacet.saveState.lastSavedPath = Write("saved.wav", "RIFF");
    window.fileCommandsFacet.PreviewPreviousSave();
    EXPECT_EQ(window.calls, (Calls{"stop", "preview " + folder_ + "/saved.wav"}));
    window.calls.clear();
    window.refuseStop = true;
    window.fileCommandsFacet.PreviewPreviousSave();
    // A refused stop ends the request before the player is asked for.
    EXPECT_EQ(window.calls, (Calls{"stop"}));
}

} // namespace
