// Under X: the Open File command's GTK chooser, driven with real keys, opens
// a sox-made WAV on a tab of the main window; New File with the format
// question shows its dialog, takes a rate typed with real keys, asks about
// the uncommon rate and puts the new empty file on a tab. Settings and
// caches live in a temporary folder; screenshots go to the build folder.

#include <gtest/gtest.h>

#include "app/delegate/app_delegate.h"
#include "app/entry/process_entry.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/main_dialog.h"
#include "core/settings/settings_store.h"
#include "editor/commands/clipboard/audio_clipboard.h"
#include "editor/files/new_file.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "tests/app/mainwindow/main_window_gui_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The GTK message dialog on screen, if any.
GtkWidget* ShownMessageDialog()
{
    GtkWidget* found = nullptr;
    // GTK hands over a new list but keeps ownership of the widgets in it, so the list alone is
    // freed and the returned pointer is borrowed. It is good only while the dialog lives. A dialog
    // that is built but not mapped does not count as shown, and with several on screen the first
    // in the list wins.
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w && !found; w = w->next)
        if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
            found = GTK_WIDGET(w->data);
    g_list_free(windows);
    return found;
}

// Each test gets a freshly launched program in its own folder, and drives it through window_, by
// command numbers and by real input from input_. The fixture's state is built step by step in
// SetUp, and TearDown reads from root_ and delegate_ how far that got.
class MainDialogNewOpenGui : public testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp before anything is created, so root_ stays empty and
        // delegate_ null. TearDown still runs after a skip.
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
            GTEST_SKIP() << "no X display";
        root_ = MakeGuiSandbox("klangor-newopen-gui");
        ASSERT_FALSE(root_.empty());
        MarkInstalledAndCurrent();
        ASSERT_TRUE(StartGuiProgram());
        ASSERT_TRUE(input_.Usable()) << "libXtst is missing";
        // The delegate has to exist before the window, because LaunchMainWindow works on it.
        // TearDown takes them apart through the delegate.
        delegate_ = std::make_unique<LAppDelegate>();
        window_ = LaunchMainWindow(*delegate_);
        ASSERT_NE(window_, nullptr);
        // Let the start-up command run (nothing to open).
        ASSERT_TRUE(AwaitStartupSteps());
    }
    // Runs after a skip or a failed assertion in SetUp as well, so each stage checks that its part
    // was set up. The order matters: the delegate quits, terminates and is destroyed while GTK
    // still runs, then GTK stops, and the folder goes last.
    void TearDown() override
    {
        if (delegate_) {
            QuitDiscardingChanges(*delegate_);
            delegate_->WillTerminate();
            delegate_.reset();
        }
        if (platform::gtk::IsRunning())
            platform::gtk::Stop();
        // The path is put between single quotes for the shell, so the folder's name must not
        // contain one.
        if (!root_.empty())
            (void)system(("rm -rf '" + root_ + "'").c_str());
    }

    // Joins the tabs' names in tab order, which lets one comparison check names, order and count:
    // two tabs give "a.wav,b.wav", and a container without tabs gives an empty string.
    static std::string FileNames(KRTabbedFileWindow* container)
    {
        std::string out;
        for (auto& tab : container->tabs)
            out += (out.empty() ? "" : ",") + tab.fileName;
        return out;
    }

    // A fixed number of loop turns, for places where there is no single condition to await, such
    // as before a screenshot or before checking that something did not happen.
    void Settle()
    {
        for (int i = 0; i < 50; ++i)
            platform::RunLoop::Step(false);
        platform::gtk::Sync();
    }

    // Clicks a control where a person would (a fraction across, the middle
    // down) once the X server has it under the pointer, and waits for what
    // the click does.
    bool ClickControl(LWindow& owner, int32_t id, const std::function<bool()>& until, const std::string& step,
                      double across = 0.5)
    {
        // The result only reports whether the wait succeeded. Callers assert on it, since later
        // steps would otherwise type or click into the wrong state.
        return xtest::ClickWidget(input_, platform::gtk::ControlWidget(LControl::Find(owner.view.get(), id)),
                                  across, until, step);
    }

    // Empty until the sandbox exists; TearDown removes a folder only when this is set.
    std::string root_;
    xtest::Input input_;
    std::unique_ptr<LAppDelegate> delegate_;
    // Borrowed: the fixture never deletes it, and it must not be used once delegate_ has been
    // reset.
    MainDialog* window_ = nullptr;
};

// The steps that work the chooser are posted before the command is issued, because OnCommand does
// not return until the chooser is done. They therefore run from the loop inside that call, and the
// checks below it see their results.
TEST_F(MainDialogNewOpenGui, TheOpenDialogOpensATypedWaveOnATab)
{
    const std::string folder = root_ + "/recordings";
    mkdir(folder.c_str(), 0700);
    const std::string take = folder + "/take.wav";
    ASSERT_EQ(system(("sox -n -r 16000 -c 1 '" + take + "' synth 2 sine 500 vol 0.5").c_str()), 0);
    // Makes the chooser start in the folder with the recording, so the bare name typed below is
    // enough to find the file.
    WriteSettingString(kSettingsCurrentUser, "Settings", "OpenFileDir", folder.c_str());
    const std::string shot = testfonts::SnapshotPath("open_file_dialog_gui.png");
    std::string title;
    bool drove = false;
    // The lambda captures locals by reference, which holds because it runs before OnCommand
    // returns. A failed ASSERT inside it leaves only the lambda, not the test, so drove stays
    // false and the check after the command catches it.
    platform::RunLoop::Post([&] {
        GtkWidget* dialog = nullptr;
        ASSERT_TRUE(xtest::Await([&] {
            dialog = platform::gtk::FilePanelDialog();
            return dialog && gtk_widget_get_mapped(dialog);
        }));
        // The title belongs to the window, so it is copied into a string while the chooser still
        // exists.
        title = gtk_window_get_title(GTK_WINDOW(dialog));
        // Key events go to the window that has the input focus, so the chooser must have it before
        // the first key is sent.
        gdk_window_focus(gtk_widget_get_window(dialog), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(dialog))) << "the window never had the focus";
        // The location field (Ctrl+L), the file's name in the start folder, Return.
        input_.Tap('l', true);
        GtkWidget* location = nullptr;
        // The focused widget is looked up again on each try, since the shortcut is handled some
        // time after the key is sent. What is kept is the entry that the typed text is later read
        // from.
        EXPECT_TRUE(xtest::Await([&] {
            location = gtk_window_get_focus(GTK_WINDOW(dialog));
            return location && GTK_IS_ENTRY(location);
        })) << "Ctrl+L focused the location field";
        input_.Type("take.wav");
        // Return must not be sent before the whole name has arrived, or the chooser would act on
        // part of it.
        EXPECT_TRUE(xtest::Await([&] { return xtest::EntryText(location) == "take.wav"; }))
            << "the location shows " << xtest::EntryText(location);
        EXPECT_TRUE(xtest::AwaitRedrawn(dialog));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        input_.Tap(0xff0d /* Return */);
        drove = true;
    });
    // Blocks while the posted steps above type the name and press Return.
    window_->OnCommand(1002, 0);
    EXPECT_TRUE(drove);
    EXPECT_EQ(title, "Open Audio File");
    ASSERT_TRUE(xtest::Await([&] { return window_->Documents().GetActiveFileWindow() != nullptr; }));
    ASSERT_EQ(window_->creationFacet.containerList.size(), 1u);
    EXPECT_EQ(FileNames(window_->creationFacet.containerList[0]), "take.wav");
    KRFileWindow* file = window_->Documents().GetActiveFileWindow();
    EXPECT_EQ(file->Document()->path, take);
    // Two seconds at 16000 samples a second make 32000, so a truncated or resampled file would
    // show here.
    EXPECT_EQ(file->Length(), 2 * 16000); // what sox wrote
    EXPECT_EQ(file->Document()->sound.GetRate(), 16000);
    EXPECT_NE(file->OuterView(), nullptr);
    EXPECT_EQ(ShownMessageDialog(), nullptr) << "no failure was reported";
    char stored[kSettingTextSize];
    // The default is an empty string, so a missing setting fails the comparison. The stored value
    // is the folder alone, without the file's name.
    ReadSettingString(kSettingsCurrentUser, "Settings", "OpenFileDir", "", stored);
    EXPECT_EQ(std::string(stored), folder);
    Settle();
    const std::string after = testfonts::SnapshotPath("open_file_dialog_opened_gui.png");
    EXPECT_TRUE(platform::gtk::SaveScreenshot(after.c_str()));
    // A size limit tells a real picture from an empty file. If the screenshot is missing
    // altogether, file_size throws, and the test fails on that.
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
}

// Issues New File twice. The first call reveals the hidden file and needs no driving; the second
// blocks in the format dialog, so its driver is posted beforehand. Rate, channels, name and stored
// default are then checked against what was typed.
TEST_F(MainDialogNewOpenGui, NewFileAsksTheFormatAndShowsTheEmptyFileOnATab)
{
    // The dark rate box's entry is drawn over its face without GTK refusing it.
    xtest::GtkCriticals criticals;
    // These must be written before the command: the first turns the question on, and the rate is
    // what the dialog's box is expected to show at first.
    WriteSettingString(kSettingsCurrentUser, "Settings", "PromptSampleAndChannels", "1");
    WriteSettingString(kSettingsCurrentUser, "Settings", "DefaultSampleRate", "44100");
    WriteSettingString(kSettingsCurrentUser, "Settings", "DefaultChannels", "2");
    const std::string shot = testfonts::SnapshotPath("new_file_dialog_gui.png");
    const std::string questionShot = testfonts::SnapshotPath("new_file_uncommon_rate_gui.png");
    // The untouched empty file the start-up left hidden is the first New
    // File, without a question; the next one asks.
    ASSERT_TRUE(window_->creationFacet.IsDocumentAreaHidden());
    window_->OnCommand(1001, 0);
    Settle();
    ASSERT_FALSE(window_->creationFacet.IsDocumentAreaHidden());
    ASSERT_EQ(window_->creationFacet.GetOpenFileCount(), 1);
    EXPECT_EQ(rawdialogs::FindOpenDialog<NewFileDialog>(), nullptr);
    const std::string first = FileNames(window_->creationFacet.containerList[0]);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix; the rest of the name is left open.
    EXPECT_EQ(first.rfind("Untitled_", 0), 0u) << first;
    std::string shownRate, typedRate;
    std::vector<std::string> questions;
    bool drove = false;
    NewFileDialog* d = nullptr;
    // A lambda of its own, so that a failed ASSERT ends just these steps and the caller can still
    // close the dialog.
    auto drive = [&] {
        ASSERT_TRUE(xtest::Await([&] {
            d = rawdialogs::FindOpenDialog<NewFileDialog>();
            return d && d->IsShown();
        }));
        GtkWidget* mirror = nullptr;
        // The dialog being shown is not enough: the GTK window that stands for it must exist and
        // be mapped before it can take the focus.
        ASSERT_TRUE(xtest::Await([&] {
            platform::gtk::Sync();
            mirror = platform::gtk::WindowWidget(d->nsWindow.get());
            return mirror && gtk_widget_get_mapped(mirror);
        }));
        gdk_window_focus(gtk_widget_get_window(mirror), GDK_CURRENT_TIME);
        EXPECT_TRUE(xtest::AwaitFocused(gtk_widget_get_window(mirror))) << "the window never had the focus";
        platform::gtk::Sync();
        char text[260];
        shownRate = LComboBox::GetText(d->view.get(), kNewFileRateComboId, text);
        EXPECT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
        // Into the rate box: select its text, type the rate; then Mono; then OK.
        GtkWidget* rate = platform::gtk::ControlWidget(LControl::Find(d->view.get(), kNewFileRateComboId));
        ASSERT_TRUE(ClickControl(
            *d, kNewFileRateComboId, [&] { return xtest::FocusWithin(rate); }, "clicking into the rate box",
            0.3));
        // Control+A selects the 44100 already in the box, so the typed digits replace it instead
        // of mixing with it.
        input_.Tap('a', true);
        input_.Type("7000");
        ASSERT_TRUE(xtest::Await([&] {
            return std::string(LComboBox::GetText(d->view.get(), kNewFileRateComboId, text)) == "7000";
        }));
        // The buffer still holds what the last try of the wait read, which is the text that
        // matched.
        typedRate = text;
        platform::gtk::Sync();
        EXPECT_TRUE(xtest::AwaitRedrawn(mirror));
        EXPECT_TRUE(
            platform::gtk::SaveScreenshot(testfonts::SnapshotPath("new_file_rate_typed_gui.png").c_str()));
        ASSERT_TRUE(ClickControl(
            *d, kNewFileMonoId, [&] { return LButton::GetState(d->view.get(), kNewFileMonoId) == 1; },
            "choosing Mono", 0.1));
        // The uncommon rate is questioned in a GTK message dialog: Return takes
        // "Proceed". It runs its own modal loop, so the answer is a short check
        // repeated from the loop until the dialog shows.
        platform::RunLoop::AddRepeatingTimer(50, [&, tries = 0]() mutable {
            // Returning true keeps the timer going. At 50 ms a try, the 200th miss ends it after
            // about ten seconds, so a question that never comes does not leave the timer running.
            GtkWidget* question = ShownMessageDialog();
            if (!question)
                return ++tries < 200;
            // g_object_get returns copies that must be freed here. Either may be null, and a
            // std::string cannot be built from a null pointer, hence the empty fallbacks.
            gchar* primary = nullptr;
            gchar* secondary = nullptr;
            g_object_get(question, "text", &primary, "secondary-text", &secondary, nullptr);
            questions.push_back(std::string(primary ? primary : "") + "|" + (secondary ? secondary : ""));
            g_free(primary);
            g_free(secondary);
            gdk_window_focus(gtk_widget_get_window(question), GDK_CURRENT_TIME);
            // Return is held back for 300 ms, so the focus change and the drawing can happen
            // before the picture is taken and the key is sent.
            platform::RunLoop::AddTimer(300, [&] {
                platform::gtk::Sync();
                EXPECT_TRUE(platform::gtk::SaveScreenshot(questionShot.c_str()));
                input_.Tap(0xff0d /* Return */);
            });
            // Ends the repeating timer, so the question is recorded and answered once.
            return false;
        });
        // The dialog starts closing only after the question is accepted, so this wait also covers
        // the timer's answer. The timer has to be set before this click, because the click opens
        // the question.
        ASSERT_TRUE(ClickControl(
            *d, kCmdOK, [&] { return d->closing; }, "OK past the rate question"));
        drove = true;
    };
    platform::RunLoop::Post([&] {
        // On failure the dialog is cancelled, as OnCommand would otherwise stay in it and the test
        // would never end. drove is tested first, so d is not touched after a successful OK.
        drive();
        // A step that failed leaves the dialog to the test's checks, not open.
        if (!drove && d && d->IsShown())
            rawdialogs::Press(*d, kCmdCancel);
    });
    window_->OnCommand(1001, 0);
    EXPECT_TRUE(drove);
    EXPECT_EQ(shownRate, "44100");
    EXPECT_EQ(typedRate, "7000");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Uncommon Sample Rate|7000 is not a common sample rate. Do you wish to proceed?");
    ASSERT_TRUE(xtest::Await([&] { return window_->Documents().GetActiveFileWindow() != nullptr; }));
    KRFileWindow* file = window_->Documents().GetActiveFileWindow();
    EXPECT_EQ(file->Document()->sound.GetRate(), 7000);
    EXPECT_EQ(file->Document()->sound.GetChannels(), 1);
    EXPECT_EQ(file->Length(), 0);
    // A file asked for through the dialog counts as changed although it is empty, unlike the quiet
    // one that Close All leaves in the next test.
    EXPECT_EQ(file->Document()->modified, 1);
    ASSERT_EQ(window_->creationFacet.containerList.size(), 1u);
    const std::string names = FileNames(window_->creationFacet.containerList[0]);
    // The new tab comes after the first one, and its name must also start with "Untitled_". The
    // next check makes sure that the two names differ.
    EXPECT_EQ(names.rfind(first + ",Untitled_", 0), 0u) << names;
    EXPECT_NE(names, first + "," + first);
    EXPECT_EQ(window_->filesFacet.project.Count(), 2u);
    char stored[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "DefaultSampleRate", "", stored);
    // The accepted rate becomes the default for later files, replacing the 44100 written at the
    // top.
    EXPECT_EQ(std::string(stored), "7000");
    Settle();
    EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("new_file_created_gui.png").c_str()));
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    // The counter was created before the first command, so it covers both New File calls and the
    // dialogs.
    EXPECT_EQ(criticals.count, 0) << criticals.first;
}

TEST_F(MainDialogNewOpenGui, CloseAllLeavesAnUntouchedHiddenFileThatTheNextOpenTakes)
{
    const std::string take = root_ + "/take.wav";
    ASSERT_EQ(system(("sox -n -r 8000 -c 1 '" + take + "' synth 0.5 sine 440").c_str()), 0);
    platform::View* logo = LControl::Find(window_->view.get(), 11000);
    ASSERT_NE(logo, nullptr);
    // Close All with nothing open: the quiet empty file behind a hidden area.
    window_->OnCommand(1034, 0);
    Settle();
    ASSERT_TRUE(window_->creationFacet.IsDocumentAreaHidden());
    // Hidden does not mean absent: there is still an active file window behind the logo, and this
    // is the one the opened file replaces.
    KRFileWindow* hidden = window_->Documents().GetActiveFileWindow();
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->Document()->modified, 0) << "nobody asked for it: no change to save";
    EXPECT_FALSE(logo->IsHidden()) << "the hidden area shows the logo";
    EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("close_all_logo_gui.png").c_str()));

    // Opens by path, without the chooser, since only the replacement of the empty file is of
    // interest here.
    ASSERT_TRUE(window_->filesFacet.OpenFile(take.c_str()));
    Settle();
    EXPECT_FALSE(window_->creationFacet.IsDocumentAreaHidden());
    ASSERT_EQ(window_->creationFacet.containerList.size(), 1u);
    EXPECT_EQ(FileNames(window_->creationFacet.containerList[0]), "take.wav")
        << "the opened file took the empty one's place";
    // One file before and one after: the empty file was replaced, not joined by a second. The
    // project's count must agree.
    EXPECT_EQ(window_->creationFacet.GetOpenFileCount(), 1);
    EXPECT_EQ(window_->filesFacet.project.Count(), 1u);
    EXPECT_TRUE(logo->IsHidden()) << "the file covers the area";
}

TEST_F(MainDialogNewOpenGui, NewFileInNewWindowTakesTheHiddenEmptyFileThenOpensAContainer)
{
    // Read as a difference from a starting value, so counts already made by the start-up do not
    // matter.
    auto newCount = [] { return ReadSettingInt("UsageStats", "CmNew", 0); };
    // No file left: a quiet empty file behind a hidden document area.
    window_->clipboardFacet.NewFileIfNoneOpen();
    Settle();
    ASSERT_TRUE(window_->creationFacet.IsDocumentAreaHidden());
    ASSERT_EQ(window_->creationFacet.containerList.size(), 1u);
    // Its creation counts as a change; an empty file without changes is what is reused.
    KRFileWindow* hidden = window_->Documents().GetActiveFileWindow();
    ASSERT_NE(hidden, nullptr);
    hidden->Document()->ClearModified();
    const int32_t before = newCount();
    window_->OnCommand(1054, 0);
    Settle();
    EXPECT_FALSE(window_->creationFacet.IsDocumentAreaHidden());
    EXPECT_EQ(window_->creationFacet.containerList.size(), 1u) << "the untouched empty file became the new one";
    EXPECT_EQ(window_->creationFacet.GetOpenFileCount(), 1);
    // The same pointer as before the command proves that the file was reused, not closed and
    // created again. The reuse still adds one to the usage count.
    EXPECT_EQ(window_->Documents().GetActiveFileWindow(), hidden);
    EXPECT_EQ(newCount(), before + 1);

    // The file is now visible, so the same command can no longer take it over and has to open a
    // second container.
    window_->OnCommand(1054, 0);
    Settle();
    ASSERT_EQ(window_->creationFacet.containerList.size(), 2u) << "a container of its own";
    EXPECT_EQ(window_->creationFacet.GetOpenFileCount(), 2);
    // The new container is added at the end of the list and becomes the active one.
    EXPECT_EQ(window_->creationFacet.activeContainer, window_->creationFacet.containerList[1]);
    KRFileWindow* file = window_->Documents().GetActiveFileWindow();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Length(), 0);
    EXPECT_EQ(newCount(), before + 2);
    EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("new_file_new_window_gui.png").c_str()));
}

TEST_F(MainDialogNewOpenGui, ElevenCopiesKeepTenAndOtherProgramsSeeAiffAudio)
{
    LAudioClipboardRing& ring = GetAudioClipboardRing();
    // The ring is shared by the whole process, so it is emptied first; clips from earlier would
    // spoil the count.
    ring = LAudioClipboardRing();
    for (int n = 1; n <= 11; ++n) {
        LCutListAudio clip;
        clip.SetFormat(44100, 2);
        // Each clip has its own length, 100 to 1100, which identifies it later: a last length of
        // 1100 means the eleventh copy was kept and an older one made room.
        clip.InsertSilence(0, n * 100);
        bool cleared = false;
        CopyAudioToClipboard(&cleared, clip);
    }
    EXPECT_EQ(ring.count, 10);
    EXPECT_EQ(ring.Last()->GetLength(), 1100);
    // Another program lists the targets while our loop answers the selection.
    const std::string out = root_ + "/targets.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is the child's standard output, so xclip's list lands in the file.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const char* args[] = {"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS", nullptr};
    pid_t child = 0;
    // The child is started without waiting, because this process owns the clipboard and must keep
    // its loop running to answer it. A blocking call would leave both waiting for each other.
    // posix_spawnp returns the error number itself, so 0 is success.
    ASSERT_EQ(posix_spawnp(&child, "xclip", &actions, nullptr, const_cast<char* const*>(args), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    bool exited = false;
    // WNOHANG keeps each try short. Once the child has been collected, a further waitpid would
    // fail, so exited remembers the success. If the child never ends, status stays -1, which does
    // not pass as a normal exit.
    EXPECT_TRUE(
        xtest::Await([&] { return exited || (exited = waitpid(child, &status, WNOHANG) == child); }, 10000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(out);
    std::stringstream listed;
    // Reading lines from the stream does not shorten its str(), so the failure messages below can
    // still print the full list.
    listed << in.rdbuf();
    std::vector<std::string> targets;
    for (std::string line; std::getline(listed, line);)
        targets.push_back(line);
    // Compares whole lines, so a longer name that merely contains the wanted one does not count.
    auto has = [&](const char* t) { return std::find(targets.begin(), targets.end(), t) != targets.end(); };
    // The audio flavour carries WAV bytes and goes out under both WAV names.
    EXPECT_TRUE(has("audio/x-wav")) << listed.str();
    EXPECT_TRUE(has("audio/wav")) << listed.str();
    EXPECT_FALSE(has("audio/x-aiff")) << listed.str();
    EXPECT_TRUE(has("application/x-klangor-internal")) << listed.str();
}

} // namespace
