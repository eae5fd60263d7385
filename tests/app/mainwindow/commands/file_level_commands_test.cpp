// Save All, Copy to CD, the tag editor, CD tracks, the surround conversion's
// settings and the key and BPM prompts, through OnCommand over file windows
// whose sounds are sox-made WAVs: saves land in temporary folders and are
// checked with ffprobe, the burner is a shell script that records its
// arguments, the dialogs of other parts are scripted.

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/commands/shown_effect_dialogs.h"
#include "app/mainwindow/commands/shown_command_groups_dialogs.h"

#include "app/mainwindow/dispatch/command_state.h"
#include "editor/files/save_format_dialogs.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/disc_drives.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "playback/devices/audio_devices.h"
#include "tests/app/mainwindow/commands/file_command_test_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/platform/system/cd_image_helper.h"
#include "tests/platform/system/scripted_drive_helper.h"
#include "tests/tools/cd/cd_track_samples.h"
#include "tools/cd/load_cd_dialog.h"
#include "platform/system/cd_drive.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using filecommandtest::HostWindow;
using filecommandtest::OpenPlacedFileWindow;
using filecommandtest::Setting;

// The window, and the dialogs its whole-file commands are handed.
class FileLevelDialog : public MainDialog, public ShownEffectDialogs, public ShownCommandGroupsDialogs
{
public:
    // MainDialog is the first base, so it is complete before the two dialog bases are built with
    // references to this object and its filesFacet. Moving it down the base list would hand them
    // parts that do not exist yet.
    FileLevelDialog() : ShownEffectDialogs(*this, *this, effectCommandsFacet), ShownCommandGroupsDialogs(*this, filesFacet, *this)
    {
        // The facets get their pointer in the body, once all three bases stand. From here on the
        // commands ask their questions through the overrides below, which record what they were
        // asked and answer from the public fields.
        effectCommandsFacet.SetDialogs(this);
        commandGroupsFacet.SetDialogs(this);
    }
    ~FileLevelDialog() override
    {
        // The body runs before the bases are taken down, and MainDialog goes last of them. Without
        // these two calls its facets would hold a pointer to dialogs that are already destroyed.
        effectCommandsFacet.SetDialogs(nullptr);
        commandGroupsFacet.SetDialogs(nullptr);
    }
    bool IsPlayerPlaying() override { return false; }
    int32_t RecorderState() override { return 0; }
    // Keeps folder and title as one string, so a test compares both at once: "a.wav" in the test
    // folder is noted as root_ + "|a". The answer is saveAllConfirms, where false stands for
    // Cancel.
    bool RunSaveAllDialog(const char* folder, const char* title) override
    {
        saveAllDialogs.push_back(std::string(folder) + "|" + title);
        return saveAllConfirms;
    }
    // Has two modes. With realCdDialog set the base class shows its own dialog and nothing is
    // noted here. Otherwise the drive count is noted and cdTracks handed over, and an empty list
    // counts as a cancelled dialog.
    bool RunCdTrackDialog(int drives, std::vector<KRCdTrack>* tracks) override
    {
        if (realCdDialog)
            return ShownEffectDialogs::RunCdTrackDialog(drives, tracks);
        cdDialogDrives.push_back(drives);
        *tracks = cdTracks;
        return !cdTracks.empty();
    }
    bool RunTagEditor(KRFileWindow* window, const char* extension) override
    {
        tagEditors.push_back(std::string(window->Document()->Path()) + "|" + extension);
        return tagConfirms;
    }
    bool RunSurroundSoundEdit() override
    {
        // What the editor would find in the settings.
        std::string seen;
        for (const char* name : {"SpeakerNum", "SourceNum", "Type", "InitSpeakerPositions"})
            seen += Setting("SurroundSoundEdit", name) + ",";
        for (int n = 0; n < 3; ++n)
            seen += Setting(SurroundSourceSection(size_t(n)).c_str(), "Selected") + ",";
        surroundSeen.push_back(seen);
        return surroundMixes;
    }
    // Notes the key and answers false. The tests still expect the use to be counted and a whole
    // file's key to be stored, so neither hangs on this answer.
    bool RunKeyDetectorDialog(const char* key) override
    {
        keyDialogs.push_back(key);
        return false;
    }
    bool RunBpmUpdatedPrompt(const char* value) override
    {
        bpmPrompts.push_back(value);
        return bpmConfirms;
    }
    // Ignores the question and confirms with lineAnswer, so a test must set that field before it
    // sends a command that asks for text.
    bool AskLineOfText(const char*, std::string* text) override
    {
        *text = lineAnswer;
        return true;
    }
    bool IsAssistantBarShown() override { return assistantBar; }
    bool assistantBar = false;

    bool realCdDialog = false;
    // By default the save and tag dialogs confirm, while the surround editor and the BPM prompt
    // decline. A test that needs the other outcome sets the flag before the command; the flag then
    // holds for later commands too.
    bool saveAllConfirms = true, tagConfirms = true, surroundMixes = false, bpmConfirms = false;
    std::vector<std::string> saveAllDialogs, tagEditors, surroundSeen, keyDialogs, bpmPrompts;
    std::vector<int> cdDialogDrives;
    std::vector<KRCdTrack> cdTracks;
    std::string lineAnswer;
};

// Gives each test a dialog, a host window and an alert presenter that answers by itself. Tests
// open WAVs with Open, send command numbers to the dialog, and then look at the files, the
// settings and the notes kept here.
class FileLevelCommands : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // Made here, not with the fixture: its settings belong in this test's folder.
        dialog = std::make_unique<FileLevelDialog>();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        host.Make(900, 700);
        // The presenter answers at once, so no alert waits for a user. It reads the answer field
        // when the alert comes up, not when it is installed, so a test can change the answer
        // between two commands.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText);
            buttons.push_back(alert.buttons);
            alert.Respond(answer);
        });
        // With "1" stored here, the automatic saves bring up no format dialog. The test that
        // counts format dialogs overwrites this value in each of its cases.
        WriteSettingString(kSettingsCurrentUser, "Settings", "uppressSaveAsFormatPrompt", "1");
        WriteSettingString(kSettingsCurrentUser, "Settings", "SaveFormatPrompt", "2");
    }
    void TearDown() override
    {
        // The dialog goes first because it owns the file windows, and those were created inside
        // the host's view. The host must outlive them.
        dialog.reset();
        platform::SetAlertPresenter(nullptr);
        if (host.IsAlive())
            host.DestroyWindow();
        // Posts still queued are run now, while the fixture's state exists, so that none of them
        // fires in the middle of a later test.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        ResetCommandStateCaches();
        DocumentFixture::TearDown();
    }

    KRFileWindow* Open(const std::string& wav) { return OpenPlacedFileWindow(*dialog, host, wav); }
    // sox -n -r <rate> -c <channels> -b 16 <name> synth <seconds> sine 440
    std::string Sox(const std::string& name, int channels, double seconds, int rate = 44100)
    {
        // The path stands in single quotes in the shell command, so a name given here must not
        // hold one; the test that needs such a name renames the file afterwards. A failure is an
        // EXPECT, since ASSERT cannot be used in a function that returns a value.
        const std::string path = root_ + "/" + name;
        const std::string command = "sox -V1 -n -r " + std::to_string(rate) + " -c " +
                                    std::to_string(channels) + " -b 16 '" + path + "' synth " +
                                    std::to_string(seconds) + " sine 440 vol 0.5 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        return path;
    }
    // "format,duration" from ffprobe; empty when the file does not read.
    static std::string Probe(const std::string& path)
    {
        // Asks for two values as bare CSV, so a WAV of 0.3 seconds gives "wav,0.300000". The path
        // is single-quoted here too. Errors are discarded, and a file that is missing or cannot be
        // parsed shows up as an empty string.
        const std::string command = "ffprobe -v error -show_entries format=format_name,duration "
                                    "-of csv=p=0 '" +
                                    path + "' 2>/dev/null";
        FILE* p = popen(command.c_str(), "r");
        if (!p)
            return {};
        std::string out;
        char line[256];
        while (fgets(line, sizeof line, p))
            out += line;
        pclose(p);
        // fgets keeps the line end; it is cut so that callers can compare the whole string.
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
    // True for a folder as well as for a file, since stat does not tell them apart here.
    static bool Exists(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    // A file that cannot be opened gives an empty string, so a missing file fails the comparison
    // instead of stopping the test. Line ends are kept as they are, which the check of the CRLF
    // list relies on.
    static std::string FileText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    HostWindow host;
    std::unique_ptr<FileLevelDialog> dialog;
    std::vector<std::string> alerts;
    std::vector<std::vector<std::string>> buttons;
    int answer = platform::kAlertFirstButton;
};

TEST_F(FileLevelCommands, AutomaticSaveAllNamesTheFilesInWindowOrder)
{
    // Both formats go through the same steps. The settings outlive the dialog, so the usage
    // counters add up over the two rounds: SaveAAuto is 1 after ".wav" and 2 after ".aif".
    struct Case
    {
        const char* format;
        const char* probe; // ffprobe's format name
    } cases[] = {{".wav", "wav"}, {".aif", "aiff"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // A new dialog drops the windows of the round before, which would otherwise be open
        // alongside the new ones. It also starts with an empty saveAllDialogs, so the check for
        // one entry holds in each round.
        dialog = std::make_unique<FileLevelDialog>();
        const std::string out = root_ + "/out" + c.format;
        ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
        // Each file has a length of its own, to tell them apart.
        KRFileWindow* a = Open(Sox("a.wav", 1, 0.3));
        KRFileWindow* b = Open(Sox("b.wav", 2, 0.5, 48000));
        KRFileWindow* unchanged = Open(Sox("c.wav", 1, 0.9));
        KRFileWindow* d = Open(Sox("d.wav", 2, 0.7));
        // c.wav is left out on purpose. The numbers count changed windows and not open ones, so
        // d.wav, fourth to be opened, becomes take2 and is known by its 0.7 seconds.
        for (KRFileWindow* w : {a, b, d})
            w->Document()->modified = 1;
        ASSERT_NE(unchanged, nullptr);
        // Has to be written in each round, because the command sets bSaveAllAuto back to "0" when
        // it is done.
        WriteSettingString(kSettingsCurrentUser, "Settings", "bSaveAllAuto", "1");
        WriteSettingString(kSettingsCurrentUser, "Settings", "SaveAllFolder", out.c_str());
        WriteSettingString(kSettingsCurrentUser, "Settings", "SaveAllName", "take");
        WriteSettingString(kSettingsCurrentUser, "Settings", "SaveAllFormat", c.format);

        dialog->OnCommand(1006, 0);
        ASSERT_EQ(dialog->saveAllDialogs.size(), 1u) << "three changed files ask first";
        // The dialog gets the folder the files are in and the name of a.wav without its extension,
        // not the SaveAllFolder and SaveAllName stored above.
        EXPECT_EQ(dialog->saveAllDialogs[0], root_ + "|a");
        const std::string p = std::string(c.probe);
        EXPECT_EQ(Probe(out + "/take0" + c.format), p + ",0.300000");
        EXPECT_EQ(Probe(out + "/take1" + c.format), p + ",0.500000");
        EXPECT_EQ(Probe(out + "/take2" + c.format), p + ",0.700000");
        EXPECT_FALSE(Exists(out + "/take3" + c.format)) << "the unchanged file is not saved";
        EXPECT_EQ(Setting("Settings", "bSaveAllAuto"), "0");
        EXPECT_EQ(Setting("UsageStats", "SaveAAuto"), c.format == std::string(".wav") ? "1" : "2");
    }
    EXPECT_EQ(Setting("UsageStats", "CmSaveAll"), "2");
}

TEST_F(FileLevelCommands, AFailedSaveStillUsesUpItsNumber)
{
    const std::string out = root_ + "/out";
    ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
    KRFileWindow* a = Open(Sox("a.wav", 1, 0.3));
    KRFileWindow* b = Open(Sox("b.wav", 1, 0.5));
    KRFileWindow* c = Open(Sox("c.wav", 1, 0.7));
    for (KRFileWindow* w : {a, b, c})
        w->Document()->modified = 1;
    // take1.wav cannot be written: a folder of that name is in the way.
    ASSERT_EQ(mkdir((out + "/take1.wav").c_str(), 0700), 0);
    WriteSettingString(kSettingsCurrentUser, "Settings", "bSaveAllAuto", "1");
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveAllFolder", out.c_str());
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveAllName", "take");
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveAllFormat", ".wav");
    // The three windows take the numbers 0, 1 and 2 in turn. The second save fails on the folder,
    // yet 1 is spent, so the 0.7 second file lands in take2.wav. Had the number been reused, the
    // third window would have run into the same folder.
    dialog->OnCommand(1006, 0);
    EXPECT_EQ(Probe(out + "/take0.wav"), "wav,0.300000");
    EXPECT_EQ(Probe(out + "/take2.wav"), "wav,0.700000") << "the third window takes number 2";
    EXPECT_FALSE(Exists(out + "/take3.wav"));
    EXPECT_EQ(Setting("Settings", "bSaveAllAuto"), "0");
}

// Counts the format dialogs the saves build and answers each with "Save".
int gFormatDialogs = 0;
// Called when a save builds its format dialog, which makes it the place to count and to script the
// answer for that dialog. Null means that no panel comes from this maker.
std::unique_ptr<LSaveFormatPanel> CountFormatDialog(const SaveFormatPanelContext&)
{
    ++gFormatDialogs;
    rawdialogs::Respond<SaveFormatOptionsDialog>(
        [](SaveFormatOptionsDialog& d) { rawdialogs::Press(d, kCmdOK); });
    return nullptr;
}

TEST_F(FileLevelCommands, AutomaticSaveAllAsksForTheFormatOnceAndOnlyWhenAllowed)
{
    // An empty value and "0" both let the dialog come, and it comes once for three files, not
    // three times. With "1" it stays away. In all three cases the files are written.
    struct Case
    {
        const char* suppress; // "Settings"/"uppressSaveAsFormatPrompt"
        int dialogs;
    } cases[] = {{"", 1}, {"0", 1}, {"1", 0}};
    SetSaveFormatPanelMaker(CountFormatDialog);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.suppress + "\"");
        dialog = std::make_unique<FileLevelDialog>();
        // The folder is numbered by case, since mkdir would fail on one that exists and takes left
        // by an earlier case would satisfy the checks below.
        const std::string out = root_ + "/format" + std::to_string(n++);
        ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            Open(Sox(name, 1, 0.2))->Document()->modified = 1;
        WriteSettingString(kSettingsCurrentUser, "Settings", "uppressSaveAsFormatPrompt", c.suppress);
        WriteSettingString(kSettingsCurrentUser, "Settings", "bSaveAllAuto", "1");
        WriteSettingString(kSettingsCurrentUser, "Settings", "SaveAllFolder", out.c_str());
        WriteSettingString(kSettingsCurrentUser, "Settings", "SaveAllName", "take");
        WriteSettingString(kSettingsCurrentUser, "Settings", "SaveAllFormat", ".wav");
        // The counter is a global, so it is cleared before each command.
        gFormatDialogs = 0;
        dialog->OnCommand(1006, 0);
        EXPECT_EQ(gFormatDialogs, c.dialogs);
        for (const char* name : {"take0.wav", "take1.wav", "take2.wav"})
            EXPECT_EQ(Probe(out + "/" + name), "wav,0.200000") << name;
    }
    // The maker is global as well and would stay in force for later tests if it were not taken
    // out.
    SetSaveFormatPanelMaker(nullptr);
}

TEST_F(FileLevelCommands, SaveAllAsksOnlyForSeveralChangedFilesAndAlwaysResetsAutomaticSaving)
{
    const std::string wav = Sox("one.wav", 1, 0.3);
    KRFileWindow* one = Open(wav);
    KRFileWindow* two = Open(Sox("two.wav", 1, 0.3));
    one->Document()->modified = 1;
    struct stat before;
    ASSERT_EQ(stat(wav.c_str(), &before), 0);

    // One changed file: no dialog; saved in place.
    dialog->OnCommand(1006, 0);
    EXPECT_TRUE(dialog->saveAllDialogs.empty());
    // Either outcome is accepted: the saved window is on its way out, or it stays and is no longer
    // marked as changed.
    EXPECT_EQ(one->closing || one->Document()->modified == 0, true);
    EXPECT_EQ(Probe(wav), "wav,0.300000");
    EXPECT_EQ(Setting("UsageStats", "CmSaveAll"), "1");

    // Two changed files, the dialog cancelled: nothing saved, the choice reset.
    KRFileWindow* active = dialog->Documents().GetActiveFileWindow();
    ASSERT_NE(active, nullptr);
    // Marks the windows that are open now instead of reusing the pointers from above, since the
    // first save may have closed a window. Closing ones are passed over, so that what gets marked
    // is what a new save would look at.
    for (const auto& container : dialog->creationFacet.containerList)
        for (const auto& w : container->windows)
            if (!w->closing)
                w->Document()->modified = 1;
    ASSERT_NE(two, nullptr);
    // The cancelled dialog saves nothing and leaves CmSaveAll at 1, but bSaveAllAuto still goes
    // from "1" to "0". Otherwise the choice would carry over to the next Save All.
    dialog->saveAllConfirms = false;
    WriteSettingString(kSettingsCurrentUser, "Settings", "bSaveAllAuto", "1");
    dialog->OnCommand(1006, 0);
    EXPECT_EQ(dialog->saveAllDialogs.size(), 1u);
    EXPECT_EQ(Setting("Settings", "bSaveAllAuto"), "0");
    EXPECT_EQ(Setting("UsageStats", "CmSaveAll"), "1");

    // Its feature code is noted only while the assistant bar shows.
    EXPECT_FALSE(dialog->frameFacet.assistantActions.Done(0x40000));
    dialog->assistantBar = true;
    // saveAllConfirms is still false, so this run is cancelled too. The feature code is noted all
    // the same: it depends on the assistant bar and not on a completed save.
    dialog->OnCommand(1006, 0);
    EXPECT_TRUE(dialog->frameFacet.assistantActions.Done(0x40000));
}

// The burner: a script that writes its argument count and each argument on a line.
std::string WriteBurnerScript(const std::string& folder, const std::string& record)
{
    // The blank in the script's name is deliberate, so the launch also has to cope with a burner
    // path that holds one.
    const std::string path = folder + "/burner script.sh";
    std::ofstream out(path);
    // The record is written under a temporary name and then renamed within the same folder, so a
    // reader finds either no file or a complete one. printf puts out each argument as it is, one
    // to a line, after a first line with their number.
    out << "#!/bin/sh\n"
        << "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" << record << ".tmp'\n"
        << "mv '" << record << ".tmp' '" << record << "'\n";
    out.close();
    // The script has to be executable by its owner, as it is started by its path.
    chmod(path.c_str(), 0700);
    return path;
}

// The burner runs as a process of its own, so its record can arrive after the command has
// returned. This looks up to 500 times, 10 milliseconds apart, thus for about five seconds, and
// gives an empty string if nothing came, which then fails the caller's comparison.
std::string WaitForFile(const std::string& path)
{
    for (int i = 0; i < 500; ++i) {
        std::ifstream in(path);
        if (in) {
            std::stringstream s;
            s << in.rdbuf();
            return s.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

TEST_F(FileLevelCommands, CopyToCdHandsTheBurnerFiveArgumentsAndTheListOfPaths)
{
    const std::string plain = Sox("plain.wav", 1, 0.2);
    const std::string odd = root_ + "/my 'take' \"one\".wav";
    // The file is made under a plain name and renamed, because the quotes in its final name would
    // break the shell command that Sox builds.
    ASSERT_EQ(rename(Sox("odd.wav", 2, 0.2).c_str(), odd.c_str()), 0);
    Open(plain);
    Open(odd);
    const std::string record = root_ + "/args.txt";
    WriteSettingString(kSettingsCurrentUser, "Settings", "DiscBurner",
                       WriteBurnerScript(root_, record).c_str());

    struct Case
    {
        int command;
        const char* type;
    } cases[] = {{1009, "data"}, {1008, "audio"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The record of the case before must go, or WaitForFile would return it at once and the
        // new launch would not be checked.
        unlink(record.c_str());
        dialog->OnCommand(c.command, 0);
        const std::string list = root_ + "/cache/klangor/burn.txt";
        EXPECT_EQ(dialog->effectCommandsFacet.lastBurnListPath, list);
        // Paths go into the list in window order, unquoted even when they hold blanks and quotes,
        // and each ends in CRLF, the last one included.
        EXPECT_EQ(FileText(list), plain + "\r\n" + odd + "\r\n");
        EXPECT_EQ(WaitForFile(record),
                  "5\n-clear\n-type\n" + std::string(c.type) + "\n-list\n" + list + "\n");
    }
    EXPECT_EQ(Setting("UsageStats", "CpyFile2CD"), "2");
    EXPECT_TRUE(alerts.empty());

    // A caches folder with blanks and quotes: the list's path is still one argument.
    const std::string caches = root_ + "/my caches 'a' \"b\"";
    ASSERT_EQ(mkdir(caches.c_str(), 0700), 0);
    // The list's place follows XDG_CACHE_HOME as it is when the command runs, so changing the
    // variable moves the list. It is set back at the end of the test because it belongs to the
    // whole process.
    setenv("XDG_CACHE_HOME", caches.c_str(), 1);
    unlink(record.c_str());
    dialog->OnCommand(1009, 0);
    const std::string list = caches + "/klangor/burn.txt";
    EXPECT_EQ(dialog->effectCommandsFacet.lastBurnListPath, list);
    EXPECT_EQ(FileText(list), plain + "\r\n" + odd + "\r\n");
    EXPECT_EQ(WaitForFile(record), "5\n-clear\n-type\ndata\n-list\n" + list + "\n");
    setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
}

TEST_F(FileLevelCommands, CopyToCdWithoutABurnerIsRecordedAsFailedAndSaid)
{
    Open(Sox("plain.wav", 1, 0.2));
    // The order matters: the case without a burner relies on no DiscBurner having been stored yet.
    // In the second reason the burner's path follows the word directly, with nothing between them.
    struct Case
    {
        const char* burner; // null: none set
        const char* reason;
    } cases[] = {{nullptr, "NoDiscBurner"},
                 {"/nonexistent/burner", "UserCancelledLaunch/nonexistent/burner"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        alerts.clear();
        if (c.burner)
            WriteSettingString(kSettingsCurrentUser, "Settings", "DiscBurner", c.burner);
        dialog->OnCommand(1009, 0);
        EXPECT_EQ(Setting("UsageStats", "LastFailed"), "CpyFile2CD");
        EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), c.reason);
        EXPECT_EQ(Setting("UsageStats", "CpyFile2CD"), "<none>") << "never counted as done";
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find("Copy to CD"), std::string::npos);
    }
}

TEST_F(FileLevelCommands, CopyToCdWithUnsavedFilesDoesNothingUnlessTheyAreSaved)
{
    KRFileWindow* w = Open(Sox("plain.wav", 1, 0.2));
    w->Document()->modified = 1;
    const std::string record = root_ + "/args.txt";
    WriteSettingString(kSettingsCurrentUser, "Settings", "DiscBurner",
                       WriteBurnerScript(root_, record).c_str());
    // The second button cancels. The alert is the only thing that happens: no list is written and
    // the document stays marked as changed.
    answer = platform::kAlertFirstButton + 1; // "Cancel"
    dialog->OnCommand(1009, 0);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("Saving files required"), std::string::npos);
    EXPECT_EQ(buttons[0], (std::vector<std::string>{"Save All Files", "Cancel"}));
    EXPECT_TRUE(dialog->effectCommandsFacet.lastBurnListPath.empty());
    EXPECT_EQ(w->Document()->modified, 1);

    answer = platform::kAlertFirstButton; // save them, then burn
    dialog->OnCommand(1009, 0);
    // Checking the first two characters is enough to show that the burner ran with five arguments.
    // If the wait times out, the string is empty and the comparison fails.
    EXPECT_EQ(WaitForFile(record).substr(0, 2), "5\n");
    EXPECT_EQ(Setting("UsageStats", "CmSaveAll"), "1");
}

TEST_F(FileLevelCommands, TagsAreEditedOnlyForASavedFile)
{
    const std::string wav = Sox("song.WAV", 1, 0.2);
    KRFileWindow* saved = Open(wav);
    dialog->OnCommand(1018, 0);
    ASSERT_EQ(dialog->tagEditors.size(), 1u);
    // Only the extension handed to the editor is lower-cased; the path keeps its "song.WAV". A
    // confirmed edit also marks the document as changed, which the next line checks.
    EXPECT_EQ(dialog->tagEditors[0], wav + "|.wav") << "the extension lower-cased";
    EXPECT_EQ(saved->Document()->modified, 1);
    EXPECT_EQ(Setting("UsageStats", "CmEditTags"), "1");
    EXPECT_TRUE(alerts.empty());
    EXPECT_FALSE(dialog->frameFacet.assistantActions.Done(0x20000)) << "the assistant bar is hidden";

    // Declined: nothing counted, the document as it was.
    dialog->tagConfirms = false;
    // The mark from the first edit is cleared, so that a 0 after the declined one shows that it
    // left the document alone.
    saved->Document()->ClearModified();
    dialog->OnCommand(1018, 0);
    EXPECT_EQ(saved->Document()->modified, 0);
    EXPECT_EQ(Setting("UsageStats", "CmEditTags"), "1");

    // Confirmed with the assistant bar shown: its feature code.
    dialog->tagConfirms = true;
    dialog->assistantBar = true;
    dialog->OnCommand(1018, 0);
    EXPECT_TRUE(dialog->frameFacet.assistantActions.Done(0x20000));
    EXPECT_EQ(Setting("UsageStats", "CmEditTags"), "2");

    // Never saved: the question, and "Don't Save" ends it.
    KRFileWindow* fresh = Open(Sox("fresh.wav", 1, 0.2));
    // A document without a path counts as one that was never saved, although its WAV exists on
    // disk.
    fresh->Document()->path.clear();
    dialog->tagConfirms = true;
    answer = platform::kAlertFirstButton + 1;
    dialog->OnCommand(1018, 0);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("File must be saved first"), std::string::npos);
    EXPECT_EQ(buttons[0], (std::vector<std::string>{"Save", "Don't Save"}));
    // Still the three runs from before: after "Don't Save" the tag editor is not opened at all,
    // even though it would have confirmed.
    EXPECT_EQ(dialog->tagEditors.size(), 3u);
}

TEST_F(FileLevelCommands, CdTracksCountTheDrivesAndOpenWhatTheDialogRead)
{
    // No drive on the test machine: the dialog is told 0; cancelled is recorded.
    dialog->OnCommand(1007, 0);
    ASSERT_EQ(dialog->cdDialogDrives.size(), 1u);
    // Compared with the system's own count and not with a fixed 0, so the test also holds on a
    // machine that has a drive.
    EXPECT_EQ(dialog->cdDialogDrives[0], platform::CountDiscDrives());
    EXPECT_EQ(Setting("UsageStats", "LastFailed"), "LdCDTrack");
    EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "UserCancelled");

    KRFileWindow* source = Open(Sox("track.wav", 2, 0.2));
    // A list that is not empty makes the scripted dialog confirm. Both tracks share the sound of
    // the open file, so they are told apart by name, and the later one ends up as the active
    // window.
    for (const char* name : {"Track 01", "Track 02"})
        dialog->cdTracks.push_back({source->Document()->sound, name});
    const int before = dialog->creationFacet.GetOpenFileCount();
    WriteSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", "1");
    dialog->OnCommand(1007, 0);
    EXPECT_EQ(dialog->creationFacet.GetOpenFileCount(), before + 2);
    KRFileWindow* last = dialog->Documents().GetActiveFileWindow();
    ASSERT_NE(last, nullptr);
    EXPECT_NE(std::string(last->Document()->Path()).find("Track 02"), std::string::npos)
        << last->Document()->Path();
    EXPECT_EQ(last->Document()->sound.GetLength(), source->Document()->sound.GetLength());
    EXPECT_EQ(Setting("UsageStats", "LdCDTrack"), "1");
}

TEST_F(FileLevelCommands, LoadAudioCdTracksOpensTheTracksOfTheDiscInTheDrive)
{
    cdimage::Folder images;
    cdimage::Image disc;
    // The disc has a data track of 60 sectors followed by audio tracks of 150 and 75. Only the
    // audio opens, hence two more windows, but the numbering follows the disc, so the last one is
    // "Track 03".
    ASSERT_TRUE(cdimage::Make(images.Path(), "disc", {{60, false}, {150, true, 440}, {75, true, 1000}}, &disc));
    platform::SetDiscDriveList([&disc] { return std::vector<std::string>{disc.cue}; });
    WriteSettingString(kSettingsCurrentUser, "Settings", "bUseCDDB", "0");
    dialog->realCdDialog = true;
    rawdialogs::Respond<LoadCDDialog>([](LoadCDDialog& d) { rawdialogs::Press(d, kCmdOK); });
    const int before = dialog->creationFacet.GetOpenFileCount();
    dialog->OnCommand(1007, 0);
    // The drive list refers to the local disc, so it is taken out before the test ends.
    platform::SetDiscDriveList(nullptr);
    EXPECT_EQ(dialog->creationFacet.GetOpenFileCount(), before + 2);
    KRFileWindow* last = dialog->Documents().GetActiveFileWindow();
    ASSERT_NE(last, nullptr);
    EXPECT_NE(std::string(last->Document()->Path()).find("Track 03"), std::string::npos)
        << last->Document()->Path();
    // A CD sector holds 588 stereo samples, so 75 sectors make 44100 samples, one second at the
    // CD's rate.
    EXPECT_EQ(last->Document()->sound.GetLength(), LSoundTime(75 * 588));
    EXPECT_EQ(last->Document()->sound.GetChannels(), 2);
    EXPECT_EQ(last->Document()->sound.GetRate(), 44100);
    EXPECT_EQ(Setting("UsageStats", "LdCDTrack"), "1");
}

TEST_F(FileLevelCommands, CdTracksReadBeforeAnUnreadableOneOpenAsWindows)
{
    cdimage::Folder images;
    cdimage::Image disc;
    ASSERT_TRUE(cdimage::Make(images.Path(), "three", {{75, true, 440}, {100, true, 1000}, {75, true, 660}}, &disc));
    platform::SetDiscDriveList([] { return std::vector<std::string>{"scripted drive"}; });
    WriteSettingString(kSettingsCurrentUser, "Settings", "bUseCDDB", "0");
    // Track 2 is damaged in the first case, so just track 1 opens and one box is shown. The second
    // case runs the same disc undamaged, which shows that the missing windows come from the bad
    // sector.
    const struct
    {
        const char* name;
        int32_t bad; // a sector of track 2, or none
        size_t windows;
        std::vector<std::string> boxes;
    } cases[] = {
        {"sector 50 of track 2 unreadable", 50, 1, {"Track 2 could not be read from the CD"}},
        {"every sector readable", -1, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialog = std::make_unique<FileLevelDialog>();
        dialog->realCdDialog = true;
        std::vector<std::string> boxes;
        // Replaces the fixture's presenter, as the text of interest here is informativeText. It
        // refers to the local boxes and is therefore removed before this round ends.
        platform::SetAlertPresenter([&boxes](platform::Alert& alert) {
            boxes.push_back(alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        auto damage = std::make_shared<scripted::DamagedRead>();
        // The bad sector is counted from the start of the disc, so the start of track 2, at index
        // 1, is added to 50. Without damage the range begins at -1 and ends at 0, which touches no
        // sector of the disc.
        damage->badFirst = c.bad < 0 ? -1 : int32_t(disc.starts[1]) + c.bad;
        damage->badEnd = damage->badFirst + 1;
        scripted::Device device("scripted drive", disc.cue, nullptr, damage);
        int dialogs = 0;
        bool leftOpen = false;
        rawdialogs::Respond<LoadCDDialog>([&](LoadCDDialog& d) {
            ++dialogs;
            rawdialogs::Press(d, kCmdOK);
            // A dialog that is still open after OK is noted and then cancelled, so a failure shows
            // up in the check on leftOpen and does not leave the command waiting.
            leftOpen = !d.closing;
            if (leftOpen)
                rawdialogs::Press(d, kCmdCancel);
        });
        EXPECT_TRUE(dialog->fileCommandsFacet.LoadCdTracks());
        platform::SetAlertPresenter(nullptr);
        EXPECT_EQ(dialogs, 1);
        EXPECT_FALSE(leftOpen) << "the dialog ends after the box";
        EXPECT_EQ(boxes, c.boxes);
        std::vector<KRFileWindow*> opened;
        for (const std::vector<KRFileWindow*>& group : dialog->filesFacet.OpenFileWindows())
            opened.insert(opened.end(), group.begin(), group.end());
        ASSERT_EQ(opened.size(), c.windows);
        for (size_t k = 0; k < opened.size(); ++k) {
            // Each window is the track its name says, sample for sample.
            const std::string path = opened[k]->Document()->Path();
            const size_t at = path.find("Track 0");
            ASSERT_NE(at, std::string::npos) << path;
            // "Track 0" has seven characters, so the digit stands at at + 7: "Track 02" gives
            // index 1. A '0' there would wrap round to a huge number and be stopped by the check
            // below, before it is used as an index.
            const size_t track = size_t(path[at + 7] - '1');
            ASSERT_LT(track, size_t(3)) << path;
            if (c.windows == 1) {
                EXPECT_EQ(track, 0u);
                // Track 1 has 75 sectors of 588 samples, 44100 in all, so the good track is there
                // at full length.
                EXPECT_EQ(opened[k]->Document()->sound.GetLength(), LSoundTime(44100));
            }
            EXPECT_EQ(cdimage::DifferingSamples(opened[k]->Document()->sound, disc.samples[track]), 0u) << path;
        }
    }
    platform::SetDiscDriveList(nullptr);
}

TEST_F(FileLevelCommands, ACancelledSurroundConversionPutsEverySurroundKeyBack)
{
    Open(Sox("stereo.wav", 2, 0.2));
    WriteSettingString(kSettingsCurrentUser, "SurroundSoundEdit", "SpeakerNum", "2");
    dialog->OnCommand(1022, 0);
    ASSERT_EQ(dialog->surroundSeen.size(), 1u);
    // The editor sees six speakers, the file's two channels as sources, and both of them selected.
    // The third source belongs to no channel and stays absent.
    EXPECT_EQ(dialog->surroundSeen[0], "6,2,Surround 5.1,1,1,1,<none>,");
    EXPECT_EQ(Setting("SurroundSoundEdit", "SpeakerNum"), "2");
    EXPECT_EQ(Setting("SurroundSoundEdit", "SourceNum"), "<none>");
    EXPECT_EQ(Setting("SurroundSoundEdit", "Type"), "<none>");
    // This key does not go back to missing: it reads "0" afterwards, where the editor saw 1.
    EXPECT_EQ(Setting("SurroundSoundEdit", "InitSpeakerPositions"), "0");
    EXPECT_EQ(Setting(SurroundSourceSection(0).c_str(), "Selected"), "<none>");
    EXPECT_EQ(Setting(SurroundSourceSection(1).c_str(), "Selected"), "<none>");

    // A layout stored before, with more sources than the file has: each key
    // comes back as it was.
    WriteSettingString(kSettingsCurrentUser, "SurroundSoundEdit", "SpeakerNum", "6");
    WriteSettingString(kSettingsCurrentUser, "SurroundSoundEdit", "Type", "Surround 5.1");
    WriteSettingString(kSettingsCurrentUser, "SurroundSoundEdit", "SourceNum", "3");
    const char* const kept[] = {"0", "1", "0"};
    for (size_t n = 0; n < 3; ++n)
        WriteSettingString(kSettingsCurrentUser, SurroundSourceSection(n).c_str(), "Selected", kept[n]);
    dialog->OnCommand(1024, 0);
    ASSERT_EQ(dialog->surroundSeen.size(), 2u);
    // The file has two channels, so sources 0 and 1 are set to "1" for the editor, while the third
    // shows its stored "0". The different values in kept let the checks below notice a key
    // restored from the wrong source.
    EXPECT_EQ(dialog->surroundSeen[1], "8,2,Surround 7.1,1,1,1,0,");
    EXPECT_EQ(Setting("SurroundSoundEdit", "SpeakerNum"), "6");
    EXPECT_EQ(Setting("SurroundSoundEdit", "Type"), "Surround 5.1");
    EXPECT_EQ(Setting("SurroundSoundEdit", "SourceNum"), "3");
    EXPECT_EQ(Setting("SurroundSoundEdit", "InitSpeakerPositions"), "0");
    for (size_t n = 0; n < 3; ++n)
        EXPECT_EQ(Setting(SurroundSourceSection(n).c_str(), "Selected"), kept[n]) << n;

    // A mix made keeps the layout the editor was given.
    dialog->surroundMixes = true;
    dialog->OnCommand(1024, 0);
    EXPECT_EQ(Setting("SurroundSoundEdit", "SpeakerNum"), "8");
    EXPECT_EQ(Setting("SurroundSoundEdit", "Type"), "Surround 7.1");

    // Fewer channels than the file has: the plain conversion, no editor.
    KRFileWindow* six = Open(Sox("six.wav", 6, 0.2));
    // The file has six channels and comes out with four. The editor's count stays at three, the
    // runs made by the commands before.
    dialog->OnCommand(1028, 0);
    EXPECT_EQ(dialog->surroundSeen.size(), 3u);
    EXPECT_EQ(six->Document()->sound.GetChannels(), 4);
}

TEST_F(FileLevelCommands, KeyOfASelectionIsOfferedButOnlyTheWholeFilesKeyIsStored)
{
    // Six seconds of the A major scale, then six of the C major scale, half a
    // second a note; sox without dither, so every run analyses the same samples.
    const double aMajor[] = {440.00, 493.88, 554.37, 587.33, 659.26, 739.99, 830.61};
    const double cMajor[] = {523.25, 587.33, 659.26, 698.46, 783.99, 880.00, 987.77};
    std::string notes;
    int n = 0;
    for (const double* scale : {aMajor, cMajor})
        for (int i = 0; i < 12; ++i) {
            // The counter runs on over both scales, giving n0 to n23, so no note overwrites
            // another and they are joined in the order they were made. Twelve notes from a scale
            // of seven wrap round, so the eighth is the first again.
            const std::string note = root_ + "/n" + std::to_string(n++) + ".wav";
            ASSERT_EQ(system(("sox -V1 -D -n -r 44100 -c 1 -b 16 '" + note + "' synth 0.5 sine " +
                              std::to_string(scale[i % 7]) + " vol 0.4 2>/dev/null")
                                 .c_str()),
                      0);
            notes += " '" + note + "'";
        }
    const std::string path = root_ + "/scales.wav";
    ASSERT_EQ(system(("sox -V1 -D" + notes + " '" + path + "' 2>/dev/null").c_str()), 0);
    KRFileWindow* w = Open(path);
    // A marker that no analysis would produce, so any write to the document's key shows.
    strcpy(w->Document()->keyText, "unchanged");
    // Each half is offered with its own key (or its relative minor, which has the same notes).
    for (LSoundTime start : {LSoundTime(0), LSoundTime(6 * 44100)}) {
        w->Document()->selectionStart = start;
        w->Document()->selectionEnd = start + 6 * 44100;
        dialog->OnCommand(10011, 0);
    }
    ASSERT_EQ(dialog->keyDialogs.size(), 2u);
    EXPECT_TRUE(dialog->keyDialogs[0] == "A Major" || dialog->keyDialogs[0] == "F# Minor (Natural)")
        << dialog->keyDialogs[0];
    EXPECT_TRUE(dialog->keyDialogs[1] == "C Major" || dialog->keyDialogs[1] == "A Minor (Natural)")
        << dialog->keyDialogs[1];
    EXPECT_STREQ(w->Document()->keyText, "unchanged") << "a selection's key is not the document's";
    EXPECT_EQ(Setting("UsageStats", "KeyDetect"), "2");

    // Nothing selected: the whole file, stored and shown.
    w->Document()->selectionStart = w->Document()->selectionEnd = 0;
    dialog->OnCommand(10011, 0);
    ASSERT_EQ(dialog->keyDialogs.size(), 3u);
    EXPECT_STRNE(w->Document()->keyText, "unchanged");
    EXPECT_EQ(dialog->keyDialogs[2], w->Document()->keyText);
    EXPECT_EQ(Setting("UsageStats", "KeyDetect"), "3");
}

TEST_F(FileLevelCommands, TheBpmPromptComesOnlyWithItsVariant)
{
    KRFileWindow* w = Open(Sox("beat.wav", 1, 0.2));
    // The first two cases show that the value and the tag are separate: without the prompt 120
    // becomes the active BPM but no tag is written, while a declined prompt changes neither.
    struct Case
    {
        const char* variant;
        const char* answer; // what is typed
        bool confirms;
        int prompts;
        const char* tag;
        double bpm;
    } cases[] = {
        {"VTtu", "120", false, 0, "<none>", 120.0}, // off: set without asking
        {"VTti", "130", false, 1, "<none>", 0.0},   // on and declined: nothing changes
        {"VTti", "140", true, 1, "140", 140.0},     // on and "Update": the tag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + " " + c.answer);
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", c.variant);
        // The caches are dropped after the new variant is written, so that nothing kept from the
        // case before can decide this one.
        ResetCommandStateCaches();
        w->Document()->tags.Clear();
        dialog->bpmPrompts.clear();
        // Set to 0 so that the declined case can tell "not changed" from the 120 left by the first
        // case.
        dialog->commandGroupsFacet.activeBpm = 0;
        dialog->bpmConfirms = c.confirms;
        dialog->lineAnswer = c.answer;
        dialog->OnCommand(1033, 0);
        EXPECT_EQ(int(dialog->bpmPrompts.size()), c.prompts);
        // With no prompt the vector is empty, and reading its first entry would be undefined.
        if (c.prompts) {
            EXPECT_EQ(dialog->bpmPrompts[0], c.answer);
        }
        const char* tag = w->Document()->tags.Get("BPM");
        // Get gives null for a missing tag, and a string must not be built from that.
        EXPECT_EQ(std::string(tag ? tag : "<none>"), c.tag);
        EXPECT_EQ(dialog->commandGroupsFacet.activeBpm, c.bpm);
    }
}

TEST_F(FileLevelCommands, RecentEffectSlotsCopyTheirCommandRowsAndEveryWindowRebuildsItsMenus)
{
    KRFileWindow* a = Open(Sox("a.wav", 1, 0.2));
    KRFileWindow* b = Open(Sox("b.wav", 1, 0.2));
    // The table is cut down to three known rows, so a slot can be filled from these and nothing
    // else.
    dialog->creationFacet.commandTable.clear();
    for (int32_t id : {4002, 4056, 2025}) {
        KRContextMenuItem row;
        row.id = id;
        row.name = id == 4002 ? "Normalize" : id == 4056 ? "Fade" : "Silence";
        row.flags = 1;
        dialog->creationFacet.commandTable.push_back(row);
    }
    // A slot keeps only the id in the settings; its name comes from the table row with that id. So
    // "4056" becomes "Fade", while 9999, which has no row, leaves the slot with id 0, as do "0"
    // and a missing value.
    struct Case
    {
        const char* first;  // "RecentEffect0", null: absent
        const char* second; // "RecentEffect1"
        int32_t slot0, slot1;
        const char* name0;
    } cases[] = {
        {"4056", "4002", 4056, 4002, "Fade"},
        {"2025", "9999", 2025, 0, "Silence"}, // no longer in the table: empty
        {"0", nullptr, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        WriteSettingString(kSettingsCurrentUser, "ContextMenu", "RecentEffect0", c.first);
        if (c.second)
            WriteSettingString(kSettingsCurrentUser, "ContextMenu", "RecentEffect1", c.second);
        else
            DeleteSetting("ContextMenu", "RecentEffect1");
        dialog->dispatchFacet.Neighbours().ReloadRecentEffectItems();
        EXPECT_EQ(dialog->effectCommandsFacet.recentEffectSlots[0].id, c.slot0);
        EXPECT_STREQ(dialog->effectCommandsFacet.recentEffectSlots[0].name, c.name0);
        EXPECT_EQ(dialog->effectCommandsFacet.recentEffectSlots[1].id, c.slot1);
    }

    // Both counters start at 0 in both windows. A single refresh must bring each to 1, which shows
    // that the window that is not active is reached too, and that no menu is rebuilt twice.
    for (KRFileWindow* w : {a, b})
        w->mainView.quickMenus[0].remeasureItems = w->mainView.quickMenus[0].remeasureSubitems = 0;
    dialog->dispatchFacet.Neighbours().RefreshSelectionMenus();
    for (KRFileWindow* w : {a, b}) {
        EXPECT_EQ(w->mainView.quickMenus[0].remeasureItems, 1);
        EXPECT_EQ(w->mainView.quickMenus[0].remeasureSubitems, 1);
    }
}

// The transport calls of 3200.
class DeviceCheckDialog : public FileLevelDialog
{
public:
    // Notes the call and does not pass it on, so the test can compare exactly which transport
    // calls a command made, while the audio devices are left alone.
    void CallTransport(TransportCall call, int value) override { calls.emplace_back(int(call), value); }
    std::vector<std::pair<int, int>> calls;
};

TEST_F(FileLevelCommands, APlaybackDeviceThatIsGoneIsAppliedAgain)
{
    auto checker = std::make_unique<DeviceCheckDialog>();
    // The absent case has to come first, because nothing deletes the setting once a later case has
    // stored it. The default's label is treated like a device that is gone: in all three cases the
    // setting is applied once more, by a single call with the value 0.
    struct Case
    {
        const char* stored; // "Player"/"Device", null: absent
    } cases[] = {{nullptr}, {"[Default Sound Out]"}, {"No Such Output Device 0xdead"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        if (c.stored)
            WriteSettingString(kSettingsCurrentUser, "Player", "Device", c.stored);
        checker->calls.clear();
        checker->OnCommand(3200, 0);
        const std::vector<std::pair<int, int>> expected = {
            {int(MainDialog::TransportCall::kApplyPlaybackDeviceSetting), 0}};
        EXPECT_EQ(checker->calls, expected);
    }
    // A connected output (when the machine has one) is left alone.
    std::vector<LAudioDeviceRecord> outputs;
    EnumeratePlaybackDevices(outputs);
    for (const LAudioDeviceRecord& r : outputs) {
        // An output without an identifier cannot be named in the settings, so it is passed over.
        // The first one that has an identifier is enough, and on a machine with no outputs the
        // loop checks nothing.
        if (!r.uid[0])
            continue;
        WriteSettingString(kSettingsCurrentUser, "Player", "Device", r.uid);
        checker->calls.clear();
        checker->OnCommand(3200, 0);
        EXPECT_TRUE(checker->calls.empty()) << r.uid;
        break;
    }
}

} // namespace
