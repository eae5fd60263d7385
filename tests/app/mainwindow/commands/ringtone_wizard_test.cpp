// The ringtone wizard run modally without a display and driven from inside
// its loop: the title's replacements, the options dialogs and the folder
// chooser that gate Next, real saves checked by ffprobe, and the failures
// with their messages and "UsageStats" records.

#include "app/mainwindow/commands/ringtone_wizard.h"

#include "app/mainwindow/commands/send_email_dialog.h"
#include "app/media_tools_helper.h"
#include "app/shell/scripted_dialogs_helper.h"
#include "app/shell/shell_sandbox_helper.h"
#include "app/startup/save_writers.h"
#include "audio/analysis/cache_retention.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "editor/files/file_loader.h"
#include "editor/files/save_format_dialogs.h"
#include "effects/framework/dialogs/mp3_encoder_options.h"
#include "net/mail/email_settings.h"
#include "net/widgets/text_edit_control.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/run_loop_wait.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/paint/widgets/text_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the ringtone wizard modally without a display and checks its pages, the files it makes, the
// settings it stores and the mail it sends. The fixture RingtoneWizardRun replaces the folder
// chooser, the free space probe and, where needed, sendmail. ScriptedRingtoneWizard hands control
// to a test's script from OnReady, inside the modal loop, so the script must arrange answers for
// nested dialogs in advance and end the wizard itself, or Run does not return. Results come back
// through RingtoneWizardState and captured locals, checked after Run. The Step 4 test goes through
// RunRingtoneWizards instead and finds both wizards by their type.
struct ScriptedRingtoneWizard : RingtoneWizard
{
    using RingtoneWizard::RingtoneWizard;
    // Must be set before Run; an empty script leaves the wizard open with nobody to answer it.
    std::function<void(ScriptedRingtoneWizard&)> script;
    void OnReady() override
    {
        RingtoneWizard::OnReady();
        if (script)
            script(*this);
    }
    // The command is carried out within the call, nested dialogs included, so Current read right
    // after it already tells whether the page changed.
    void Press(int32_t command) { SendCommandToWindow(command, 0, this); }
    int Current() { return tabView->getCurrentTab(); }
    std::string PageTitle() { return tabView->getCurrentWizardPage()->pageViewItem->title->text; }
    // An id that is not on the page does nothing, so a test notices a missing button through the
    // effect that fails to come.
    void Click(LWizardPage& page, int32_t id)
    {
        if (auto* b = dynamic_cast<platform::Button*>(LControl::Find(page.view.get(), id)))
            b->PerformClick();
    }
    // A button that is missing counts as disabled.
    bool Enabled(int32_t id)
    {
        platform::View* v = LControl::Find(view.get(), id);
        return v && v->IsEnabled();
    }
    // Waits for the export started by the last Next.
    bool AwaitExport(uint32_t runs = 1)
    {
        // finishedRuns goes on counting across Back and Next and includes failed runs. A retry
        // therefore waits for 2, as 1 is already met by the first run. Waiting also lets the run
        // loop turn, which the export's timer needs.
        return xtest::Await([&] { return exportPage.finishedRuns >= runs; }, 120000);
    }
};

// Free space: none in a folder whose path holds the marker, else unknown.
std::string& FullMarker()
{
    // The probe is handed over as a plain function and cannot capture anything, so the marker
    // lives in a static that tests and probe share. Being static it outlasts a test, and SetUp
    // clears it.
    static std::string marker;
    return marker;
}

uint64_t ProbeFreeSpace(const char* path)
{
    const std::string& marker = FullMarker();
    // With the marker "/chosen" a path such as /tmp/x/chosen/tone.mp3 reports 0 bytes, and a path
    // in the caches folder reports unknown. The check for an empty marker is needed because an
    // empty string is found in every path, which would make all folders full.
    return !marker.empty() && std::string(path).find(marker) != std::string::npos ? 0 : kFreeSpaceUnknown;
}

// A missing key and an empty value both read as "", so a test that must tell them apart uses
// SettingExists.
std::string Stored(const char* section, const char* key)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "", value);
    return value;
}

// lstat does not follow links, so a link counts as existing even if the file it names is gone.
bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A folder that cannot be read gives an empty list and no exception. The order of the names is not
// defined, which is why the callers compare with lists of one name.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(folder, ignored))
        names.push_back(e.path().filename().string());
    return names;
}

// Files below folder whose name starts with stem.
int FilesNamedLike(const std::string& folder, const std::string& stem)
{
    // The search goes down into subfolders because private folders lie below the caches folder.
    // rfind from position 0 is a prefix test: the stem "a-b_c" matches a-b_c.mp3 and a-b_c.m4r but
    // not old-a-b_c.mp3.
    int n = 0;
    std::error_code ignored;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ignored))
        if (e.path().filename().string().rfind(stem, 0) == 0)
            ++n;
    return n;
}

// Gives each test a sandbox, a loaded one-second sound and a recording folder chooser. The wizard
// states point at sound_, which is a member and so outlives them.
class RingtoneWizardRun : public ShellSandbox
{
protected:
    void SetUp() override
    {
        // The base call comes first because folder_, used by the paths below, is the sandbox it
        // makes.
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        saved_ = GetSaveWriterFactories();
        InstallSaveWriterFactories();
        InstallSaveFormatPages();
        SetCacheFolder((folder_ + "/soundcache").c_str());
        std::filesystem::create_directories(folder_ + "/soundcache");
        const std::string source = folder_ + "/source.wav";
        // One second of a 440 Hz tone at 44100 Hz, two channels.
        ASSERT_TRUE(RunMediaTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", "1",
                                  "sine", "440", "vol", "0.5"}));
        LNullTaskContext task;
        FileLoadRequest request;
        request.path = source;
        request.sound = &sound_;
        ASSERT_EQ(LoadAudioFileIntoCutList(&task, &request), kLoadDone);
        // The length counts samples per channel: one second at 44100 Hz is 44100, and the second
        // channel does not double it.
        ASSERT_EQ(sound_.GetLength(), 44100);
        state_.sound = &sound_;
        state_.title = RingtoneTitle("a@b:c.wav");
        FullMarker().clear();
        SetFreeDiskSpaceProbe(ProbeFreeSpace);
    }
    void TearDown() override
    {
        // The replaced hooks are withdrawn before the loop is emptied, so nothing that runs late
        // can reach the sendmail script, the probe or the chooser of this test.
        SetSendmailProgramPath(nullptr);
        SetFreeDiskSpaceProbe(nullptr);
        platform::SetFilePanelPresenter(nullptr);
        // Posted work is run to its end before windows are counted, so a window whose closing is
        // still queued is not reported as left open.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        EXPECT_TRUE(platform::Application::Shared().Windows().empty()) << "a window was left open";
        SetSaveWriterFactories(saved_);
        SetCacheFolder("");
        ShellSandbox::TearDown();
    }
    // The folder chooser confirms folder (recording its title and start).
    void ChooseFolder(const std::string& folder)
    {
        // The folder is captured by value because the presenter is called long after this function
        // has returned. An empty folder stands for a user who cancels. The records grow with each
        // chooser opened, so their sizes tell how often the wizard asked.
        platform::SetFilePanelPresenter([this, folder](platform::FilePanel& panel) {
            panelTitles.push_back(panel.title);
            panelStarts.push_back(panel.directory);
            if (folder.empty())
                panel.Cancel();
            else
                panel.Confirm({folder});
        });
    }
    // Step 1 with the phone's radio, its options dialog confirmed.
    static void PassStep1(ScriptedRingtoneWizard& w, int32_t radio)
    {
        // The radio decides which options dialog the OK below opens, so the matching responder
        // must be in place first: SaveFormatOptionsDialog for an iPhone, MP3EncoderOptionsDialog
        // for the other two. A responder for the wrong type would leave the dialog unanswered.
        w.Click(w.phonePage, radio);
        if (radio == kRingtonePhoneIphoneId)
            rawdialogs::Respond<SaveFormatOptionsDialog>(
                [](SaveFormatOptionsDialog& d) { rawdialogs::Press(d, kCmdOK); });
        else
            rawdialogs::Respond<MP3EncoderOptionsDialog>(
                [](MP3EncoderOptionsDialog& d) { rawdialogs::Press(d, kCmdOK); });
        w.Press(kCmdOK);
    }
    // A capture script as sendmail: it records its arguments and input in
    // the folder returned and exits with the code in its "exit" file.
    std::string UseCaptureSendmail()
    {
        // The script looks up its exit code at each run, so a test can turn a failing send into a
        // working one by rewriting rec/exit. That file has to exist before the first send.
        const std::string bin = folder_ + "/bin", rec = folder_ + "/rec";
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(rec);
        const std::string sendmail = bin + "/sendmail";
        // Records its arguments and input; exits with the code in rec/exit.
        std::ofstream(sendmail) << "#!/bin/sh\n"
                                   "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                                << rec << "/argv'\n/bin/cat > '" << rec << "/stdin'\nexit $(/bin/cat '" << rec
                                << "/exit')\n";
        // The file has to be executable to be started as a program.
        EXPECT_EQ(chmod(sendmail.c_str(), 0700), 0);
        SetSendmailProgramPath(sendmail.c_str());
        // These settings are read by the e-mail code, so they are in place before a wizard opens.
        // The reply address comes back as the argument after -f, and the footer address as the
        // last line of the text part.
        WriteSettingString(kSettingsCurrentUser, kEmailSection, kEmailUseMailProgram, "0");
        WriteSettingString(kSettingsCurrentUser, kEmailSection, kEmailUseSendmail, "1");
        WriteSettingString(kSettingsCurrentUser, kEmailSection, kEmailSettingsViewed, "1");
        WriteSettingString(kSettingsCurrentUser, kEmailSection, kEmailReplyTo, "me@example.org");
        WriteSettingString(kSettingsCurrentUser, kEmailSection, kEmailFooterAddressName,
                           "https://example.org/tones");
        return rec;
    }
    // The wizard makes its private folders here; tests search it to prove that nothing was left
    // behind or that the iPhone file was.
    std::string ReadCachesFolder() const { return folder_ + "/cache/klangor"; }

    LCutListAudio sound_;
    RingtoneWizardState state_;
    LSaveWriterFactories saved_;
    // The chooser's presenter adds one entry to both lists each time a panel opens.
    std::vector<std::string> panelTitles, panelStarts;
};

} // namespace

TEST(RingtoneTitles, AtSignsAndColonsAreReplacedEverywhere)
{
    // Characters are replaced one for one, so "@@::x" becomes "--__x" with its length kept. The
    // file title loses just the last extension: "me-home.example_8.mp3" drops ".mp3" and keeps
    // ".example_8". A leading dot does not begin an extension, so ".hidden" stays whole, and an
    // empty name stays empty.
    const struct
    {
        const char* name;
        const char* title;
        const char* fileTitle;
    } cases[] = {
        {"a@b:c", "a-b_c", "a-b_c"},
        {"a@b:c.wav", "a-b_c.wav", "a-b_c"},
        {"@@::x", "--__x", "--__x"},
        {"me@home.example:8.mp3", "me-home.example_8.mp3", "me-home.example_8"},
        {"plain.flac", "plain.flac", "plain"},
        {".hidden", ".hidden", ".hidden"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RingtoneTitle(c.name), c.title) << c.name;
        // The file title is taken from the replaced title, so the third column shows both steps
        // together.
        EXPECT_EQ(RingtoneFileTitle(RingtoneTitle(c.name)), c.fileTitle) << c.name;
    }
}

// Each phone's options dialog: its cancel keeps step 1, its OK leads to step
// 2 with the phone kind in the title and the first delivery's text.
TEST_F(RingtoneWizardRun, TheOptionsDialogGatesStepOne)
{
    // The mp3 column picks the type of options dialog that must open; if the other type opened,
    // the responder would not find it.
    const struct
    {
        int32_t radio;
        bool mp3;
        uint32_t kind;
        const char* title;
        const char* firstAction;
    } cases[] = {
        {kRingtonePhoneIphoneId, false, kRingtoneIphone, "Step 2: Select Action (iPhone)",
         "Set ringtone on iPhone"},
        {kRingtonePhoneAndroidId, true, kRingtoneAndroid, "Step 2: Select Action (Android)", "Email as mp3"},
        {kRingtonePhoneOtherId, true, kRingtoneOtherPhone, "Step 2: Select Action (Others)", "Email as mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radio);
        RingtoneWizardState state;
        state.sound = &sound_;
        ScriptedRingtoneWizard wizard(&state);
        // The start value -1 is no page, so a script that did not get this far cannot be mistaken
        // for one that stayed on page 0.
        int afterCancel = -1, afterOk = -1, initialRadio = -1;
        std::string dialogTitle, firstTitle, title, action;
        wizard.script = [&](ScriptedRingtoneWizard& w) {
            firstTitle = w.PageTitle();
            // Read before any click, this shows that the iPhone is preselected.
            initialRadio = LButton::GetState(w.phonePage.view.get(), kRingtonePhoneIphoneId);
            w.Click(w.phonePage, c.radio);
            // The parameter is the base class of both options dialogs, so one function can cancel
            // either.
            auto cancel = [&](LLayoutWindow& d) {
                dialogTitle = d.nsWindow->Title();
                rawdialogs::Press(d, kCmdCancel);
            };
            if (c.mp3)
                rawdialogs::Respond<MP3EncoderOptionsDialog>(cancel);
            else
                rawdialogs::Respond<SaveFormatOptionsDialog>(cancel);
            // This Next meets the cancelled dialog and has to stay on page 0. PassStep1 then
            // presses Next again with the dialog confirmed, which proves that a cancel does not
            // block a later try.
            w.Press(kCmdOK);
            afterCancel = w.Current();
            PassStep1(w, c.radio);
            afterOk = w.Current();
            title = w.PageTitle();
            char text[260];
            action = LControl::GetText(&w.actionPage, kRingtoneActionFirstId, text);
            // Ending by Cancel is what makes Run return false below.
            w.Press(kCmdCancel);
        };
        EXPECT_FALSE(wizard.Run(nullptr, kRingtoneWizardTitle));
        EXPECT_STREQ(wizard.wizardTitle, kRingtoneWizardTitle);
        EXPECT_EQ(firstTitle, "Step 1: Select target phone type for ringtone");
        EXPECT_EQ(initialRadio, 1);
        EXPECT_EQ(dialogTitle, c.mp3 ? "MP3 Encoder Options" : "M4A Encoder Options");
        EXPECT_EQ(afterCancel, 0);
        EXPECT_EQ(afterOk, 1);
        EXPECT_EQ(state.phoneKind, c.kind);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(action, c.firstAction);
    }
}

TEST_F(RingtoneWizardRun, CancellingTheFolderChooserKeepsStepTwoAndStoresNothing)
{
    // Both kinds are tried because they store their folder under different keys.
    for (int32_t radio : {kRingtonePhoneIphoneId, kRingtonePhoneOtherId}) {
        SCOPED_TRACE(radio);
        ChooseFolder("");
        RingtoneWizardState state;
        state.sound = &sound_;
        ScriptedRingtoneWizard wizard(&state);
        int after = -1;
        wizard.script = [&](ScriptedRingtoneWizard& w) {
            PassStep1(w, radio);
            w.Click(w.actionPage, kRingtoneActionSaveId);
            w.Press(kCmdOK);
            // Next has already opened the chooser and been refused, so the page read here is the
            // final one for this press.
            after = w.Current();
            w.Press(kCmdCancel);
        };
        EXPECT_FALSE(wizard.Run(nullptr, kRingtoneWizardTitle));
        EXPECT_EQ(after, 1);
        // The choice to save must not be taken over into the state when the chooser is cancelled.
        EXPECT_NE(state.action, uint32_t(kRingtoneSaveToFolder));
        for (const char* key : {"ExportRingtoneFolder", "ExportRingtoneIphoneFolder"}) {
            char full[kSettingKeySize];
            MakeSettingKey(full, "Settings", key);
            // Existence is tested and not the value, as Stored would give "" for an empty folder
            // written by mistake as well.
            EXPECT_FALSE(SettingExists(kSettingsCurrentUser, full)) << key;
        }
        EXPECT_TRUE(state.ringtoneFolder.empty());
    }
    // Two passes with one chooser each: a wizard that asked again after the cancel would give more
    // than 2.
    ASSERT_EQ(panelTitles.size(), 2u);
    EXPECT_EQ(panelTitles[0], "Locate Output Folder");
    EXPECT_EQ(panelTitles[1], "Locate Output Folder");
}

// A save of either phone kind: the file in the chosen folder with the
// replaced name, the codec ffprobe reads, the chosen folder stored, the
// private folder gone, only Finish left.
TEST_F(RingtoneWizardRun, SavedRingtonesArriveInTheChosenFolder)
{
    const struct
    {
        int32_t radio;
        const char* key;
        const char* file;
        const char* codec;
    } cases[] = {
        {kRingtonePhoneIphoneId, "ExportRingtoneIphoneFolder", "a-b_c.m4r", "aac"},
        {kRingtonePhoneAndroidId, "ExportRingtoneFolder", "a-b_c.mp3", "mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The name holds a space, as in "chosen aac", so the move, the probe and the stored
        // setting are also tried with a blank in the path.
        const std::string chosen = folder_ + "/chosen " + c.codec;
        std::filesystem::create_directories(chosen);
        ChooseFolder(chosen);
        RingtoneWizardState state;
        state.sound = &sound_;
        state.title = RingtoneTitle("a@b:c");
        ScriptedRingtoneWizard wizard(&state);
        // The button flags start as the opposite of what is expected, so a script that did not run
        // fails the checks.
        bool exported = false, finishEnabled = false, backEnabled = true, nextEnabled = true;
        std::string stepTitle;
        wizard.script = [&](ScriptedRingtoneWizard& w) {
            PassStep1(w, c.radio);
            w.Click(w.actionPage, kRingtoneActionSaveId);
            // Next asks for the folder and, once it is confirmed, moves to step 3; the title read
            // on the following line belongs to that page before the export has ended.
            w.Press(kCmdOK);
            stepTitle = w.PageTitle();
            exported = w.AwaitExport();
            finishEnabled = w.Enabled(kCmdWizardFinish);
            backEnabled = w.Enabled(kCmdWizardBack);
            nextEnabled = w.Enabled(kCmdOK);
            w.Press(kCmdWizardFinish);
        };
        EXPECT_TRUE(wizard.Run(nullptr, kRingtoneWizardTitle));
        ASSERT_TRUE(exported);
        EXPECT_EQ(stepTitle, "Step 3: Create ringtone and export it...");
        EXPECT_EQ(state.result, 0u);
        EXPECT_TRUE(state.created);
        EXPECT_EQ(state.action, uint32_t(kRingtoneSaveToFolder));
        EXPECT_TRUE(finishEnabled);
        EXPECT_FALSE(backEnabled);
        EXPECT_FALSE(nextEnabled);
        // The whole listing is compared, so a temporary file left beside the ringtone would fail
        // the test too.
        EXPECT_EQ(Entries(chosen), std::vector<std::string>{c.file});
        EXPECT_EQ(ProbeAudioStream(chosen + "/" + c.file, "codec_name"), c.codec);
        EXPECT_EQ(Stored("Settings", c.key), chosen);
        // The private folder is gone in both senses: its path is cleared in the state, and no file
        // with the ringtone's name is left below the caches folder.
        EXPECT_TRUE(state.ringtoneFolder.empty());
        EXPECT_EQ(FilesNamedLike(ReadCachesFolder(), "a-b_c"), 0);
        EXPECT_EQ(Stored("UsageStats", "LastFailedReason"), "");
    }
    // One chooser for each of the two phone kinds.
    EXPECT_EQ(panelStarts.size(), 2u);
}

// A ringtone of the same name already in the folder is replaced by the file
// rule: a plain file keeps its mode (0640 here), and a link stays a link,
// the file it names getting the new ringtone and keeping its mode.
TEST_F(RingtoneWizardRun, ASameNamedRingtoneKeepsItsModeAndALinkStaysALink)
{
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link" : "a plain file");
        const std::string chosen = folder_ + (link ? "/linked" : "/plain");
        const std::string elsewhere = folder_ + (link ? "/elsewhere" : "/unused");
        std::filesystem::create_directories(chosen);
        std::filesystem::create_directories(elsewhere);
        const std::string target = chosen + "/a-b_c.mp3";
        // This is the file that holds the bytes: in the link case /elsewhere/old ringtone.mp3,
        // otherwise the target itself. Its name differs from the ringtone's, so a save that
        // replaced the link would leave it untouched and be noticed.
        const std::string real = link ? elsewhere + "/old ringtone.mp3" : target;
        // The old content is no audio, so a codec read from this file later proves that the new
        // ringtone was written into it.
        std::ofstream(real) << "old bytes";
        // chmod sets the mode exactly, whatever the umask did when the file was created.
        ASSERT_EQ(chmod(real.c_str(), 0640), 0);
        if (link)
            ASSERT_EQ(symlink(real.c_str(), target.c_str()), 0);
        ChooseFolder(chosen);
        RingtoneWizardState state;
        state.sound = &sound_;
        state.title = RingtoneTitle("a@b:c");
        ScriptedRingtoneWizard wizard(&state);
        bool exported = false;
        wizard.script = [&](ScriptedRingtoneWizard& w) {
            PassStep1(w, kRingtonePhoneAndroidId);
            w.Click(w.actionPage, kRingtoneActionSaveId);
            w.Press(kCmdOK);
            exported = w.AwaitExport();
            w.Press(kCmdWizardFinish);
        };
        EXPECT_TRUE(wizard.Run(nullptr, kRingtoneWizardTitle));
        ASSERT_TRUE(exported);
        EXPECT_EQ(state.result, 0u);
        struct stat st;
        // lstat describes the entry in the chosen folder itself, link or file, while the stat
        // below looks at the file that received the bytes.
        ASSERT_EQ(lstat(target.c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), link);
        ASSERT_EQ(stat(real.c_str(), &st), 0);
        // The mask 07777 takes in the set-id and sticky bits, so those must still be clear as
        // well.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(ProbeAudioStream(real, "codec_name"), "mp3");
        // In both cases the entry in the folder is the one ringtone, with no second copy beside
        // it.
        EXPECT_EQ(Entries(chosen), std::vector<std::string>{"a-b_c.mp3"});
    }
}

// Set on an iPhone: the ".m4r" stays in the private folder (0700, in the
// caches folder) for the user to copy, and nothing is delivered.
TEST_F(RingtoneWizardRun, SetOnIphoneLeavesTheFileInItsPrivateFolder)
{
    // No chooser is set up, because this delivery does not ask for a folder.
    RingtoneWizardState state;
    state.sound = &sound_;
    state.title = RingtoneTitle("x@y:z.wav");
    ScriptedRingtoneWizard wizard(&state);
    bool exported = false;
    wizard.script = [&](ScriptedRingtoneWizard& w) {
        PassStep1(w, kRingtonePhoneIphoneId);
        w.Press(kCmdOK); // "Set ringtone on iPhone" is chosen
        exported = w.AwaitExport();
        w.Press(kCmdWizardFinish);
    };
    EXPECT_TRUE(wizard.Run(nullptr, kRingtoneWizardTitle));
    ASSERT_TRUE(exported);
    EXPECT_EQ(state.result, 0u);
    EXPECT_EQ(state.action, uint32_t(kRingtoneSetOnIphone));
    ASSERT_FALSE(state.ringtoneFolder.empty());
    // The folder is a direct child of the caches folder, its name begins with 0 and is 7
    // characters long.
    EXPECT_EQ(std::filesystem::path(state.ringtoneFolder).parent_path().string(), ReadCachesFolder());
    EXPECT_EQ(std::filesystem::path(state.ringtoneFolder).filename().string().rfind('0', 0), 0u);
    EXPECT_EQ(std::filesystem::path(state.ringtoneFolder).filename().string().size(), 7u);
    struct stat st;
    ASSERT_EQ(stat(state.ringtoneFolder.c_str(), &st), 0);
    // Just the owner may enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(Entries(state.ringtoneFolder), std::vector<std::string>{"x-y_z.m4r"});
    EXPECT_EQ(ProbeAudioStream(state.ringtoneFolder + "/x-y_z.m4r", "codec_name"), "aac");
    // The wizard leaves this folder in place for the user, so the test removes it.
    std::filesystem::remove_all(state.ringtoneFolder);
}

// The failures: the message shown (or none), the record and the result;
// Back is offered again after a failure.
TEST_F(RingtoneWizardRun, FailuresAreToldAndRecorded)
{
    // The result and the message go together here: 2 comes with an error box, while 1 shows the
    // low disk warning and no box of its own. The reason is what gets stored under
    // LastFailedReason.
    const struct
    {
        const char* what;
        // ProbeFreeSpace looks for this text anywhere in a path. "/cache/" matches the caches
        // folder at /cache/klangor but not /soundcache/, since the slash must stand right before
        // the word.
        const char* full;   // marker of the folder without free space
        bool missingFolder; // the chosen folder is gone by the time of the move
        uint32_t result;
        const char* reason;
        const char* message; // the error box's text, or null for none
        bool lowDiskWarning;
    } cases[] = {
        {"no room for the encode", "/cache/", false, 2, "Encode", kRingtoneEncodeFailedMessage, true},
        {"no room in the chosen folder", "/chosen", false, 1, "NoFreeSpace", nullptr, true},
        {"chosen folder removed", nullptr, true, 2, "MoveToHD", kRingtoneMoveFailedMessage, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The record of the case before is blanked, so the values checked below must come from
        // this run.
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "");
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "");
        const std::string chosen = folder_ + "/chosen";
        std::filesystem::create_directories(chosen);
        ChooseFolder(chosen);
        // Collects the alerts and answers the task dialogs for one case. More answers are queued
        // than the single prompt expected, so a surplus prompt is closed and then caught by the
        // count below.
        ScriptedDialogs dialogs;
        // Any low-disk prompt is closed without a choice: the user gives up.
        for (int i = 0; i < 4; ++i)
            dialogs.taskAnswers.push_back({TaskDialogAnswer::kEscape, 0});
        RingtoneWizardState state;
        state.sound = &sound_;
        state.title = "tone.wav";
        bool exported = false, backEnabled = false, finished = true;
        std::string privateFolder;
        {
            // The wizard lives in an inner block because its private folder is removed with it,
            // and the checks after the block look for that.
            ScriptedRingtoneWizard wizard(&state);
            wizard.script = [&](ScriptedRingtoneWizard& w) {
                PassStep1(w, kRingtonePhoneOtherId);
                w.Click(w.actionPage, kRingtoneActionSaveId);
                w.Press(kCmdOK);
                exported = false;
                // Set after Next, when step 2 has already accepted the folder, so that the export
                // meets the full disk and the chooser does not.
                FullMarker() = c.full ? c.full : "";
                if (c.missingFolder)
                    std::filesystem::remove_all(chosen);
                // True for a failed run as well; the failure itself is read from the result.
                exported = w.AwaitExport();
                FullMarker().clear();
                backEnabled = w.Enabled(kCmdWizardBack);
                // Copied while the wizard is still alive, because the path in the state is cleared
                // when the wizard goes.
                privateFolder = state.ringtoneFolder;
                w.Press(kCmdCancel);
            };
            // The export starts from a timer after the script returns to the
            // loop, so the marker set in the script is in place for it.
            finished = wizard.Run(nullptr, kRingtoneWizardTitle);
        }
        EXPECT_FALSE(finished);
        ASSERT_TRUE(exported);
        EXPECT_EQ(state.result, c.result);
        EXPECT_EQ(Stored("UsageStats", "LastFailed"), "Ringtone");
        EXPECT_EQ(Stored("UsageStats", "LastFailedReason"), c.reason);
        std::vector<std::string> boxes, warnings;
        // Low disk warnings are told from error boxes by their heading, so that a case can expect
        // one kind and rule out the other.
        for (const ShownAlert& a : dialogs.alerts)
            (a.message == "Low Disk Space" ? warnings : boxes).push_back(a.informative);
        if (c.message)
            EXPECT_EQ(boxes, std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(boxes.empty());
        if (c.lowDiskWarning) {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find("because there is not enough free disk space"), std::string::npos);
            // The first escape was enough: the wizard did not ask a second time.
            EXPECT_EQ(dialogs.taskDialogs.size(), 1u);
            // When the chosen folder is the full one, the warning names the final path there, not
            // the file in the private folder.
            if (c.result == 1)
                EXPECT_EQ(warnings[0],
                          "Cannot save the file \"" + chosen +
                              "/tone.mp3\" because there is not enough free disk space. Please try "
                              "saving the file to a different location or making more space by "
                              "removing unwanted files then try again.");
        } else {
            EXPECT_TRUE(warnings.empty());
        }
        // Back follows the result: it is enabled after 2 and stays disabled after 1.
        EXPECT_EQ(backEnabled, c.result == 2);
        // Nothing was delivered: the private folder went with the wizard.
        EXPECT_FALSE(privateFolder.empty());
        // The folder did exist during the run, as the check above shows, so its absence now means
        // it was removed.
        EXPECT_FALSE(Exists(privateFolder));
        EXPECT_TRUE(state.ringtoneFolder.empty());
        std::filesystem::remove_all(chosen);
    }
}

namespace {

// The e-mail dialog's field with the id set as typing would leave it.
void Type(SendEmailDialog& d, int32_t id, const char* text)
{
    // The ASSERT after this leaves Type alone; the caller's script goes on and still closes the
    // dialog.
    LView* v = d.layoutOwner.FindChild(id);
    ASSERT_NE(v, nullptr) << id;
    // The multi-line body takes its text through a different message from the single-line fields.
    const bool multiLine = dynamic_cast<TextEditControl*>(v) != nullptr;
    // The message carries the bare address of the text, so the text must stay valid until
    // HandleEvent has returned; the callers pass literals.
    LTypedValue m(multiLine ? viewmsg::kSetLongText : viewmsg::kSetText,
                  uint64_t(reinterpret_cast<uintptr_t>(text)), 0);
    v->HandleEvent(m);
}

// Reads the bytes unchanged; a file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What python's e-mail parser finds in the message: the recipients, the
// text part and each attachment's name; the attachments are written into
// folder under their names.
std::string ParseMessage(const std::string& message, const std::string& folder)
{
    // The script is written beside the captured message. It passes over multipart containers and
    // prints one line for each part inside them, with line breaks in the text shown as "|" so that
    // a text part stays on one line. Decoded attachments land in the same folder, where the caller
    // can probe them.
    const std::string script = folder + "/parse.py";
    std::ofstream(script)
        << "import email, sys, os\n"
           "m = email.message_from_binary_file(open(sys.argv[1], 'rb'))\n"
           "print('To: ' + str(m['To']))\n"
           "print('Subject: ' + str(m['Subject']))\n"
           "for part in m.walk():\n"
           "    if part.is_multipart():\n"
           "        continue\n"
           "    name = part.get_filename()\n"
           "    if name:\n"
           "        open(os.path.join(sys.argv[2], name), 'wb').write(part.get_payload(decode=True))\n"
           "        print('Attachment: ' + name)\n"
           "    else:\n"
           "        print('Text: ' + part.get_payload(decode=True).decode().replace('\\n', '|'))\n";
    std::string out;
    // A captured message that is missing makes the parser fail, which is reported here.
    EXPECT_TRUE(RunMediaTool({"python3", script, message, folder}, &out));
    return out;
}

} // namespace

// "Email as mp3": the e-mail dialog asks before the export (a cancel keeps
// step 2, and the instructions show once when asked again); the export
// sends the MP3 through sendmail as the only attachment, or records a
// failed send.
TEST_F(RingtoneWizardRun, EmailedRingtoneGoesThroughSendmailAsTheOnlyAttachment)
{
    // The script and the settings serve both cases; what changes between them is the number in
    // rec/exit.
    const std::string rec = UseCaptureSendmail();

    // Exit code 0 gives result 0 and no reason; 75 makes the send fail with result 2 and
    // "SendToMail".
    const struct
    {
        int exit;
        uint32_t result;
        const char* reason;
    } cases[] = {{0, 0, ""}, {75, 2, "SendToMail"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exit);
        std::ofstream(rec + "/exit") << c.exit << "\n";
        // Without this the second case could be checked against the message the first one left.
        std::filesystem::remove(rec + "/stdin");
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "");
        ScriptedDialogs dialogs;
        RingtoneWizardState state;
        state.sound = &sound_;
        state.title = RingtoneTitle("a@b:c.wav");
        std::vector<std::string> bodies, attachments;
        int afterCancel = -1;
        bool exported = false, finishEnabled = false;
        {
            ScriptedRingtoneWizard wizard(&state);
            wizard.script = [&](ScriptedRingtoneWizard& w) {
                PassStep1(w, kRingtonePhoneAndroidId);
                // Called on both openings of the dialog, so the two entries in each list can be
                // compared afterwards.
                auto look = [&](SendEmailDialog& d) {
                    LStringLongTemplate<char> body;
                    d.ReadLongText(kSendEmailBodyId, &body);
                    bodies.push_back(body.Text());
                    char text[260];
                    d.ReadShortText(kSendEmailAttachmentId, text);
                    attachments.push_back(text);
                };
                // The e-mail dialog runs inside a host window, so the host is what is found and
                // closed, and the cast tells which dialog it holds.
                rawdialogs::Respond<LViewDialogHostWindow>([&](LViewDialogHostWindow& host) {
                    if (auto* d = dynamic_cast<RingtoneEmailDialog*>(host.dialog))
                        look(*d);
                    host.EndDialog(kCmdCancel);
                });
                // No action is clicked first: e-mail is preselected for this phone, so Next opens
                // its dialog, and the cancel leaves page 1 showing.
                w.Press(kCmdOK);
                afterCancel = w.Current();
                rawdialogs::Respond<LViewDialogHostWindow>([&](LViewDialogHostWindow& host) {
                    auto* d = dynamic_cast<RingtoneEmailDialog*>(host.dialog);
                    // A different dialog is closed with Cancel, so that the checks fail instead of
                    // the test waiting for an answer.
                    if (!d)
                        return host.EndDialog(kCmdCancel);
                    look(*d);
                    Type(*d, kSendEmailToId, "friend@example.com");
                    // The blanks around the subject are there to be trimmed; the message must
                    // carry "Your tone".
                    Type(*d, kSendEmailSubjectId, "  Your tone  ");
                    // OK goes through the dialog's own handling, so the typed fields are taken up;
                    // ending the host directly, as the cancel does, would skip that.
                    d->OnChildCommand(kCmdOK, 0);
                });
                w.Press(kCmdOK);
                exported = w.AwaitExport();
                finishEnabled = w.Enabled(kCmdWizardFinish);
                // A failed run does not enable Finish, so it is left by Cancel, and Run returns
                // false for it.
                w.Press(c.result == 0 ? kCmdWizardFinish : kCmdCancel);
            };
            EXPECT_EQ(wizard.Run(nullptr, kRingtoneWizardTitle), c.result == 0);
        }
        ASSERT_TRUE(exported);
        EXPECT_EQ(afterCancel, 1);
        ASSERT_EQ(bodies.size(), 2u);
        EXPECT_EQ(bodies[0], bodies[1]) << "the instructions do not grow";
        EXPECT_FALSE(bodies[0].empty());
        EXPECT_EQ(attachments, (std::vector<std::string>{"a-b_c.mp3", "a-b_c.mp3"}));
        EXPECT_EQ(state.result, c.result);
        EXPECT_EQ(state.action, uint32_t(kRingtoneEmail));
        EXPECT_EQ(Stored("UsageStats", "LastFailedReason"), c.reason);
        // One argument to a line: the sender after -f is the reply address from the settings, and
        // -t makes sendmail take the recipients from the message's own headers.
        EXPECT_EQ(Slurp(rec + "/argv"), "-f\nme@example.org\n-oi\n-t\n");
        // The message as sent, read by an outside parser; the attachment
        // decoded is an MP3 ffprobe reads.
        const std::string parsed = ParseMessage(rec + "/stdin", rec);
        // The three bars are the line breaks between the body and the footer. The body is the one
        // the dialog showed, so the instructions were sent as they stood.
        EXPECT_EQ(parsed, "To: friend@example.com\nSubject: Your tone\nText: " + bodies[0] +
                              "|||https://example.org/tones\nAttachment: a-b_c.mp3\n");
        // Probed from the copy ParseMessage decoded, which shows the attachment survived the
        // encoding for mail. The message is complete even when sendmail then reports a failure.
        EXPECT_EQ(ProbeAudioStream(rec + "/a-b_c.mp3", "codec_name,sample_rate,channels"), "mp3,44100,2");
        std::vector<std::string> boxes;
        for (const ShownAlert& a : dialogs.alerts)
            boxes.push_back(a.informative);
        if (c.result == 0) {
            EXPECT_TRUE(finishEnabled);
            EXPECT_EQ(state.deliveredTo, "friend@example.com");
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_FALSE(boxes.empty());
            // The last box is the one compared, as others may come before it.
            EXPECT_EQ(boxes.back(), kRingtoneSendFailedMessage);
        }
        // Mailed or not, nothing of it is left in the caches folder.
        EXPECT_TRUE(state.ringtoneFolder.empty());
        EXPECT_EQ(FilesNamedLike(ReadCachesFolder(), "a-b_c"), 0);
    }
    SetSendmailProgramPath(nullptr);
}

namespace {

// Null both for an id that is missing and for a control that is no link.
platform::HyperLink* FindLink(LWindow& page, int32_t id)
{
    return dynamic_cast<platform::HyperLink*>(LControl::Find(page.view.get(), id));
}

// Runs the script once a wizard of type T shows its first page.
template <class T> void RespondOnFirstPage(std::function<void(T&)> script)
{
    // The script is copied into the posted callback, which outlives this call, but whatever it
    // captures by reference must last until the wizard has shown. Until then the callback returns
    // false and is tried again.
    xtest::PostUntil([script] {
        T* w = rawdialogs::FindOpenDialog<T>();
        if (!w || !w->IsShown() || w->tabView->getCurrentTab() != 0)
            return false;
        script(*w);
        return true;
    });
}

} // namespace

// Both wizards as the command runs them: an iPhone ringtone set on the phone
// is followed by "Step 4", where the program that would take it is never
// found ("Launch iTunes" stays disabled) and "Ringtone folder" opens the
// folder that holds the ".m4r".
TEST_F(RingtoneWizardRun, SetOnIphoneIsFollowedByStepFour)
{
    RingtoneWizardState state;
    state.sound = &sound_;
    state.title = RingtoneTitle("a@b:c.wav");
    bool exported = false, stepFour = false, launchEnabled = true;
    std::string title, subtitle, folderAtStepFour, wizardTitle;
    std::vector<int> markers;
    std::vector<std::string> texts, urls, openedByLaunch;
    std::vector<platform::Rect> frames;
    // Both responders are set up before RunRingtoneWizards, which returns after the second wizard
    // has closed. They go by type, so the one for step 4 keeps waiting while the first wizard
    // runs.
    RespondOnFirstPage<RingtoneWizard>([&](RingtoneWizard& w) {
        auto* radio =
            dynamic_cast<platform::Button*>(LControl::Find(w.phonePage.view.get(), kRingtonePhoneIphoneId));
        if (radio)
            radio->PerformClick();
        rawdialogs::Respond<SaveFormatOptionsDialog>(
            [](SaveFormatOptionsDialog& d) { rawdialogs::Press(d, kCmdOK); });
        // The first OK passes the options dialog and reaches step 2; the second takes the
        // preselected action and starts the export.
        SendCommandToWindow(kCmdOK, 0, &w);
        SendCommandToWindow(kCmdOK, 0, &w); // "Set ringtone on iPhone"
        exported = xtest::Await([&] { return w.exportPage.finishedRuns > 0; }, 120000);
        SendCommandToWindow(kCmdWizardFinish, 0, &w);
    });
    RespondOnFirstPage<RingtoneIphoneWizard>([&](RingtoneIphoneWizard& w) {
        stepFour = true;
        wizardTitle = w.wizardTitle;
        title = w.page.pageViewItem->title->text;
        subtitle = w.page.pageViewItem->subtitle->text;
        // The folder must be known while step 4 is showing, since its folder link opens it.
        folderAtStepFour = state.ringtoneFolder;
        platform::View* v = w.page.view.get();
        // Neither marker is expected to be set, hence the two zeros checked below.
        for (int32_t id : {kIphoneInstalledMarkerId, kIphoneLaunchedMarkerId})
            markers.push_back(dynamic_cast<platform::Button*>(LControl::Find(v, id))->state);
        platform::HyperLink* launch = FindLink(w.page, kIphoneLaunchLinkId);
        launchEnabled = launch && launch->linkEnabled;
        // The order of these ids has to match expectedTexts and the places table below, which are
        // compared by position. A label that is missing still adds an entry to both lists, so the
        // later ones do not shift.
        for (int32_t id : {64602, 64605, 64607, 64608, 64609, 64610, 64611, 64612, 64614, 64615, 64616, 64617,
                           64618, 64619, 64622}) {
            auto* label = dynamic_cast<platform::TextLabel*>(LControl::Find(v, id));
            texts.push_back(label ? label->text : "<missing>");
            frames.push_back(label ? label->Frame() : platform::Rect{});
        }
        for (int32_t id :
             {kIphoneInstallLinkId, kIphoneVideoLinkId, kIphoneLaunchLinkId, kIphoneFolderLinkId})
            urls.push_back(FindLink(w.page, id)->url);
        // The action is called directly, past the disabled state, so the handler itself must
        // refuse to open anything.
        if (launch)
            launch->action(launch);
        // Taken before the folder link is used, so that what the launch link opened can be told
        // apart from what the folder link opens.
        openedByLaunch = OpenedShellUrls();
        if (platform::HyperLink* folder = FindLink(w.page, kIphoneFolderLinkId))
            folder->action(folder);
        SendCommandToWindow(kCmdWizardFinish, 0, &w);
    });
    // True covers both wizards, since the one for step 4 is finished as well.
    EXPECT_TRUE(RunRingtoneWizards(nullptr, &state));
    ASSERT_TRUE(exported);
    ASSERT_TRUE(stepFour);
    EXPECT_EQ(wizardTitle, kRingtoneWizardTitle);
    EXPECT_EQ(title, "Step 4: Set ringtone on iPhone");
    EXPECT_EQ(subtitle, "Set Ringtone on iPhone");
    EXPECT_EQ(markers, (std::vector<int>{0, 0}));
    EXPECT_FALSE(launchEnabled);
    EXPECT_TRUE(openedByLaunch.empty()) << "a disabled link opens nothing";
    const std::vector<std::string> expectedTexts = {
        "Install iTunes",
        "Launch iTunes",
        "1. Connect your iPhone.",
        "2. On your iPhone, click the iPhone button next to the drop-down menu",
        "    on the top bar.",
        "3. Scroll down to the Options section on the Summary page and click",
        "    'Manually manage music and videos'. Hit the Done button then Apply.",
        "4. On your computer, browse to the ringtone file you created then copy it.",
        "Ringtone folder",
        "5. Return to iTunes. Click your device on the left-hand side bar then click 'Tones'.",
        "    Paste your file on the right side panel using Ctrl+V (Cmd+V on Mac).",
        "    Your custom ringtone will now be available on your iPhone.",
        "6. Go to Settings > Sound and Haptics > Ringtone, then choose your",
        "     ringtone on the list.",
        "Watch video tutorial",
    };
    EXPECT_EQ(texts, expectedTexts);
    // The columns are x, y and width. The right edge is 590 in each row: 43 + 547, 42 + 548, 58 +
    // 532 and 18 + 572, so an indented label is narrower by its indent.
    const double places[][3] = {{43, 14, 547},  {43, 46, 547},  {42, 78, 548},  {42, 104, 548},
                                {42, 130, 548}, {42, 156, 548}, {42, 182, 548}, {42, 208, 548},
                                {58, 234, 532}, {42, 266, 548}, {42, 292, 548}, {42, 318, 548},
                                {42, 344, 548}, {42, 370, 548}, {18, 444, 572}};
    // The loop indexes both lists with one counter, so the sizes must agree first.
    ASSERT_EQ(frames.size(), std::size(places));
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].x, places[i][0]) << expectedTexts[i];
        EXPECT_EQ(frames[i].y, places[i][1]) << expectedTexts[i];
        EXPECT_EQ(frames[i].width, places[i][2]) << expectedTexts[i];
    }
    ASSERT_EQ(urls.size(), 4u);
    // Just the scheme is fixed for the two web links; an empty address below means that the link
    // runs an action of its own.
    EXPECT_EQ(urls[0].rfind("https://", 0), 0u);
    EXPECT_EQ(urls[1].rfind("https://", 0), 0u);
    EXPECT_EQ(urls[2], "") << "Launch iTunes is a command";
    EXPECT_EQ(urls[3], "") << "Ringtone folder is a command";
    ASSERT_FALSE(folderAtStepFour.empty());
    // One entry in all: the folder was opened once and the launch link added nothing.
    EXPECT_EQ(OpenedShellUrls(), std::vector<std::string>{folderAtStepFour});
    EXPECT_EQ(Entries(folderAtStepFour), std::vector<std::string>{"a-b_c.m4r"});
    // The iPhone delivery leaves its folder behind, so the test clears it.
    std::filesystem::remove_all(folderAtStepFour);
}

// Back after a failed send and Next again: the e-mail is asked afresh, the
// new ringtone is sent with the new fields and the footer once, and neither
// run leaves its file behind.
TEST_F(RingtoneWizardRun, ASendRetriedAfterAFailureAsksAgainAndSendsTheNewFields)
{
    const std::string rec = UseCaptureSendmail();
    // The first send is to fail; the script below changes this file before the retry.
    std::ofstream(rec + "/exit") << "75\n";
    ScriptedDialogs dialogs;
    RingtoneWizardState state;
    state.sound = &sound_;
    state.title = "retry.wav";
    bool failed = false, retried = false;
    int afterBack = -1;
    // Shared by both openings of the dialog. It fills in the recipient and subject each time, so
    // the retry does not depend on what the dialog kept from the first run.
    auto accept = [](LViewDialogHostWindow& host) {
        auto* d = dynamic_cast<RingtoneEmailDialog*>(host.dialog);
        if (!d)
            return host.EndDialog(kCmdCancel);
        Type(*d, kSendEmailToId, "friend@example.com");
        Type(*d, kSendEmailSubjectId, "Tone");
        LStringLongTemplate<char> body;
        d->ReadLongText(kSendEmailBodyId, &body);
        // The retry types "Hello again" before it calls this function, and that text must stand;
        // any other body, such as the instructions, is replaced by "Hi".
        if (std::string(body.Text()) != "Hello again")
            Type(*d, kSendEmailBodyId, "Hi");
        d->OnChildCommand(kCmdOK, 0);
    };
    {
        ScriptedRingtoneWizard wizard(&state);
        wizard.script = [&](ScriptedRingtoneWizard& w) {
            PassStep1(w, kRingtonePhoneOtherId);
            rawdialogs::Respond<LViewDialogHostWindow>(accept);
            w.Press(kCmdOK);
            // Both halves are needed: the first run has ended, and it ended with result 2. It is
            // read before Back, as the retry overwrites the result.
            failed = w.AwaitExport(1) && state.result == 2;
            // The sendmail script reads the file when it is started, so changing it now is enough
            // for the next send to succeed.
            std::ofstream(rec + "/exit") << "0\n";
            w.Press(kCmdWizardBack);
            afterBack = w.Current();
            // A new answer is needed because Next opens the dialog again. The body is typed first,
            // so that accept finds it and leaves it alone.
            rawdialogs::Respond<LViewDialogHostWindow>([&](LViewDialogHostWindow& host) {
                if (auto* d = dynamic_cast<RingtoneEmailDialog*>(host.dialog))
                    Type(*d, kSendEmailBodyId, "Hello again");
                accept(host);
            });
            w.Press(kCmdOK);
            // The first run has already brought the count to 1, so waiting for 2 waits for the
            // retry itself.
            retried = w.AwaitExport(2);
            w.Press(kCmdWizardFinish);
        };
        EXPECT_TRUE(wizard.Run(nullptr, kRingtoneWizardTitle));
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(afterBack, 1);
    ASSERT_TRUE(retried);
    EXPECT_EQ(state.result, 0u);
    // The script overwrites its capture at each run, so this file holds the retried message alone.
    const std::string parsed = ParseMessage(rec + "/stdin", rec);
    // The new body has replaced "Hi", and the footer follows it once, so the failed run's text was
    // not carried over.
    EXPECT_EQ(parsed, "To: friend@example.com\nSubject: Tone\nText: Hello again|||https://example.org/tones\n"
                      "Attachment: retry.mp3\n");
    // Both runs made a file called retry.mp3, so a search for this one stem covers the failed run
    // and the successful one.
    EXPECT_EQ(FilesNamedLike(ReadCachesFolder(), "retry"), 0) << "neither run left its file behind";
}
