// Save Project and Save Project As on a headless main window: sox-made files
// opened through the window's own open, the real writer in a real progress
// task, file panels and alerts answered by script, the written project read
// back with the SDF reader.

#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/documents/project_load_task.h"
#include "app/mainwindow/documents/project_save_task.h"
#include "app/startup/open_stages.h"
#include "audio/io/open/open_sound_file.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "tests/editor/projects/project_tree.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The save task with its task context cancelling at a chosen test, or running
// a step (what an event handler would do) at the first progress report of the
// file loop.
class ScriptedSaveTask : public KRProjectSaveTask
{
public:
    using KRProjectSaveTask::KRProjectSaveTask;
    // With cancelAt at n, the first n tests get the base class's answer and test n + 1 and those
    // after it report a cancel: 0 cancels at once, and 4 lets four tests through. A negative value
    // turns this off, and then tests is not counted either.
    bool IsCancelled() override
    {
        if (cancelAt >= 0 && ++tests > cancelAt)
            return true;
        return KRProjectSaveTask::IsCancelled();
    }
    void SetProgress(double fraction) override
    {
        // The first report from inside the file loop (the opening 0 comes before it).
        if (onProgress && fraction > 0) {
            // The step is moved out and the member cleared before it runs, so it happens once even
            // if the step itself leads to another progress report. The explicit nullptr is needed
            // because a moved-from std::function has no specified content.
            auto step = std::move(onProgress);
            onProgress = nullptr;
            step();
        }
        KRProjectSaveTask::SetProgress(fraction);
    }
    // Negative means that the script never cancels.
    int cancelAt = -1;
    int tests = 0;
    std::function<void()> onProgress;
};

// A load task whose context reports a cancel from the first test on.
class CancelledLoadTask : public KRProjectLoadTask
{
public:
    using KRProjectLoadTask::KRProjectLoadTask;
    // The answer is fixed, so the load is cancelled at the first point where it asks.
    bool IsCancelled() override { return true; }
};

// The window whose project tasks are these: the save task scripted, the
// load task the save facet's own unless it cancels.
class ProjectDialog : public MainDialog, public MainDialogProjectTasks
{
public:
    // Makes the save facet ask this object for its tasks. The destructor takes the pointer back in
    // its own body, while the MainDialog base and its facet still exist.
    ProjectDialog() { saveFacet.SetProjectTasks(this); }
    ~ProjectDialog() override { saveFacet.SetProjectTasks(nullptr); }
    std::unique_ptr<KRProjectLoadTask> MakeProjectLoadTask(const ProjectLoadRequest& request) override
    {
        // Counted before the branch, so a cancelled load counts too. A load that is refused early
        // or handled by an import leaves the number unchanged, which tests use to tell the routes
        // apart.
        ++loadTasks;
        if (cancelLoad)
            return std::make_unique<CancelledLoadTask>(this, request);
        return saveFacet.MakeProjectLoadTask(request);
    }
    bool cancelLoad = false;
    int loadTasks = 0;
    std::unique_ptr<KRProjectSaveTask> MakeProjectSaveTask(const KRProjectSaveRequest& request) override
    {
        auto task = std::make_unique<ScriptedSaveTask>(this, request);
        // The script is copied from the window into each new task, so it has to be set before the
        // save starts. The task uses up only its own copy of onProgress: the window's stays set
        // and would run again in a later save.
        task->cancelAt = cancelAt;
        task->onProgress = onProgress;
        ++saveTasks;
        return task;
    }
    int cancelAt = -1;
    std::function<void()> onProgress;
    int saveTasks = 0;
};

// Runs a real main window inside the sandbox. Tests steer it through chosen_ and alertAnswer_, and
// read back what the user would have seen from panels_ and alerts_.
class MainDialogProject : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        // The suggested file name is built from these variables and tests change them. Only those
        // that are set are remembered, so TearDown can unset both and then restore just the ones
        // that existed.
        for (const char* name : {"LOGNAME", "USER"})
            if (const char* value = getenv(name))
                savedEnv_.push_back({name, value});
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // The answer is read when the alert appears, not when the presenter is installed, so a
        // test can change alertAnswer_ between two saves.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(alertAnswer_);
        });
        // An empty chosen_ plays a user who cancels the panel. The title, folder and suggested
        // name are recorded before the answer, so they can be checked in both cases.
        platform::SetFilePanelPresenter([this](platform::FilePanel& panel) {
            panels_.push_back(panel.title + "|" + panel.directory + "|" + panel.nameFieldValue);
            if (chosen_.empty())
                panel.Cancel();
            else
                panel.Confirm({chosen_});
        });
        const std::string cache = folder_ + "/cache/sounds";
        // A fatal failure in SetUp keeps the test body from running, but TearDown still runs.
        ASSERT_EQ(system(("mkdir -p '" + cache + "' '" + folder_ + "/Music'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        // The desktop's Music folder of this sandbox.
        const char* config = getenv("XDG_CONFIG_HOME");
        ASSERT_NE(config, nullptr);
        // Writes the XDG user directories file that names the Music folder, so the default save
        // folder lies in the sandbox and not in the real home. The single quotes keep the shell
        // from touching the double quotes that the file needs.
        ASSERT_EQ(system(("mkdir -p '" + std::string(config) + "' && echo 'XDG_MUSIC_DIR=\"" + folder_ +
                          "/Music\"' > '" + config + "/user-dirs.dirs'")
                             .c_str()),
                  0);
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
        // The handler is registered once the window exists, and TearDown unregisters it before
        // destroying the window.
        RegisterWindowEventHandler(&window_, &window_);
    }
    void TearDown() override
    {
        // These two list windows are closed through the main window while it still exists. A list
        // that was never created, or has no view, is skipped.
        for (std::unique_ptr<LWindow>* list : {&window_.eventsFacet.bookmarkListWindow, &window_.eventsFacet.regionListWindow})
            if (*list && (*list)->view)
                window_.CloseMDIChild((*list)->view.get());
        UnregisterWindowEventHandler(&window_);
        window_.DestroyWindow();
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        platform::SetFilePanelPresenter(nullptr);
        // Runs what is still queued before the sandbox is taken down, so that it does not carry
        // over into the next test.
        while (platform::RunLoop::Step(false)) {
        }
        unsetenv("LOGNAME");
        unsetenv("USER");
        for (const auto& [name, value] : savedEnv_)
            setenv(name.c_str(), value.c_str(), 1);
        ShellSandbox::TearDown();
    }
    KRFileWindow* Open(const char* name, const std::string& format, const std::string& effects)
    {
        const std::string path = folder_ + "/" + name;
        // sox takes the format options before the output name and the effects after it. Its error
        // output is dropped, so a failure prints the whole command instead.
        const std::string make = "sox -n -b 16 " + format + " '" + path + "' " + effects + " 2>/dev/null";
        EXPECT_EQ(system(make.c_str()), 0) << make;
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        // Returns the window that is active after the open, which is why callers test it for null
        // before they use it.
        return window_.Documents().GetActiveFileWindow();
    }
    static std::string Setting(const char* section, const char* name)
    {
        char text[kSettingTextSize];
        // The default is an empty string, so a setting that was never written reads as empty.
        ReadSettingString(kSettingsCurrentUser, section, name, "", text);
        return text;
    }
    static std::string Today()
    {
        char date[16];
        const time_t now = time(nullptr);
        struct tm local;
        localtime_r(&now, &local);
        // Gives local time in the form 2001-02-03. These ten characters and the terminating zero
        // fit the buffer of 16.
        strftime(date, sizeof date, "%Y-%m-%d", &local);
        return date;
    }

    ProjectDialog window_;
    std::vector<std::string> alerts_;
    std::vector<std::string> panels_;
    std::string chosen_;
    // The first button agrees to a question, so tests that don't set this behave like a user who
    // accepts.
    int alertAnswer_ = platform::kAlertFirstButton;
    std::vector<std::pair<std::string, std::string>> savedEnv_;
};

TEST_F(MainDialogProject, SaveProjectAsWritesTheChosenFileAndRemembersIt)
{
    // With this value the panel opens in the Music folder itself. The value ending in "on" leads
    // to a dated subfolder instead.
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORSvtoflderoff");
    ASSERT_NE(Open("stereo.wav", "-r 44100 -c 2", "synth 2 sine 440 sine 660"), nullptr);
    setenv("LOGNAME", "tester", 1);
    chosen_ = folder_ + "/Mine.krp";
    EXPECT_TRUE(window_.filesFacet.project.path.empty()) << "no project file open";

    ASSERT_TRUE(window_.saveFacet.SaveProjectAs());

    ASSERT_EQ(panels_.size(), 1u);
    // No save folder has been stored yet, so the panel starts in Music. The suggested name is the
    // date followed by the LOGNAME value set above.
    EXPECT_EQ(panels_[0], "Save Project As|" + folder_ + "/Music|" + Today() + " tester.krp");
    const std::string bytes = ReadProjectBytes(chosen_);
    ASSERT_GT(bytes.size(), 16u);
    // The length 12 is given explicitly because the header contains zero bytes, at which a plain C
    // string would end.
    EXPECT_EQ(bytes.substr(0, 12), std::string("lsdf\x01\x00\x1a\x00\x00\x00\x07\x00", 12));
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "lsdf");
    const ProjectChunk tree = ReadProjectTree(chosen_);
    const ProjectChunk* files = tree.Child(1001);
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->children.size(), 1u);
    EXPECT_EQ(files->children[0].Child(2001)->Text(), folder_ + "/stereo.wav");
    // Two seconds at 44100 frames in two channels are 176400 samples. At four bytes each that
    // makes 705600, so the samples are stored wider than the 16 bits of the source file.
    EXPECT_EQ(files->children[0].Child(2010)->Child(8202)->data.size(), 705600u);

    EXPECT_EQ(window_.filesFacet.project.path, chosen_);
    EXPECT_FALSE(window_.filesFacet.project.path.empty()) << "a project file is open";
    // The folder remembered is that of the chosen file, not the Music folder in which the panel
    // opened.
    EXPECT_EQ(Setting("Settings", "SaveProjectDir"), folder_);
    EXPECT_EQ(Setting("RecentFileList", "File0"), chosen_);
    EXPECT_FALSE(window_.filesFacet.project.modified);
    EXPECT_EQ(window_.filesFacet.project.documents[0]->projectModified, 0);
    EXPECT_TRUE(alerts_.empty());
}

TEST_F(MainDialogProject, SaveProjectOnAProjectWithAPathDoesNotAsk)
{
    ASSERT_NE(Open("a.wav", "-r 8000 -c 1", "synth 0.5 sine 300"), nullptr);
    // Setting the path by hand makes the project count as saved before. chosen_ is empty, so a
    // panel opened by mistake would cancel and no file would be written.
    window_.filesFacet.project.path = folder_ + "/known.krp";
    window_.OnCommand(1013, 0);
    EXPECT_TRUE(panels_.empty());
    EXPECT_EQ(window_.saveTasks, 1);
    EXPECT_EQ(ReadProjectTree(folder_ + "/known.krp").Child(1001)->children.size(), 1u);
}

TEST_F(MainDialogProject, AnEmptyProjectIsSavedOnlyAfterTheQuestion)
{
    struct Case
    {
        int answer;
        bool saved;
    } cases[] = {{platform::kAlertFirstButton + 1, false}, {platform::kAlertFirstButton, true}};
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORSvtoflderoff");
    // The refusal has to come first: both cases use the same path, and the file written by the
    // second would make the first one's check for a missing file fail.
    for (const Case& c : cases) {
        alerts_.clear();
        panels_.clear();
        alertAnswer_ = c.answer;
        chosen_ = folder_ + "/empty.krp";
        EXPECT_EQ(window_.saveFacet.SaveProject(), c.saved);
        ASSERT_EQ(alerts_.size(), 1u);
        EXPECT_EQ(alerts_[0],
                  "Klangor Audio Editor|This project does not contain any files. Do you want to continue to save it?");
        struct stat st;
        EXPECT_EQ(stat(chosen_.c_str(), &st) == 0, c.saved);
        // A refused question ends the save before the panel is shown. An accepted one leads on to
        // the panel as usual.
        EXPECT_EQ(panels_.size(), c.saved ? 1u : 0u);
        if (!c.saved) {
            EXPECT_EQ(Setting("UsageStats", "LastFailed"), "SaveProj");
            EXPECT_EQ(Setting("UsageStats", "LastFailedReason"), "UserCancelledSaveEmpty");
        }
    }
    const ProjectChunk tree = ReadProjectTree(chosen_);
    // The chunk for files is present even though it is empty, and there is no 1003, which the
    // auto-save adds.
    EXPECT_EQ(tree.Ids(), (std::vector<uint16_t>{1001, 1002, 1010, 3009}));
    EXPECT_TRUE(tree.Child(1001)->children.empty());
}

TEST_F(MainDialogProject, WithTheVariantOnTheDialogOpensInADatedSubFolder)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "KLANGORSvtoflderon");
    // The stored folder does not exist, so the dialog has to fall back to Music.
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveProjectDir", (folder_ + "/deleted").c_str());
    // An empty LOGNAME counts as missing, and the name is then taken from USER.
    setenv("LOGNAME", "", 1);
    setenv("USER", "someone", 1);
    ASSERT_NE(Open("a.wav", "-r 8000 -c 1", "synth 0.1 sine 300"), nullptr);
    EXPECT_FALSE(window_.saveFacet.SaveProjectAs()); // cancelled in the panel
    const std::string sub = folder_ + "/Music/" + Today() + " someone";
    ASSERT_EQ(panels_.size(), 1u);
    EXPECT_EQ(panels_[0], "Save Project As|" + sub + "|" + Today() + " someone.krp");
    struct stat st;
    // The dated folder is made before the panel opens, so it remains although the user cancels.
    EXPECT_TRUE(stat(sub.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    EXPECT_EQ(window_.saveTasks, 0);
    EXPECT_TRUE(window_.filesFacet.project.path.empty());
}

TEST_F(MainDialogProject, ACancelDuringTheSampleCopyKeepsTheFormerProject)
{
    ASSERT_NE(Open("long.wav", "-r 44100 -c 2", "synth 3 sine 440"), nullptr);
    const std::string path = folder_ + "/keep.krp";
    ASSERT_TRUE(window_.saveFacet.SaveProjectToPath(path.c_str()));
    const std::string former = ReadProjectBytes(path);
    // Moves the cursor, which is stored in the project, so that a second save would write
    // different bytes. Otherwise an overwritten file could not be told from one left alone.
    window_.Documents().GetActiveFileWindow()->Document()->cursor = 777;
    // One test in the file loop, then one before each block of samples.
    window_.cancelAt = 4;
    // The fifth test is the one that cancels. The file loop uses one of the four that pass and
    // three blocks of samples use the rest, so the save stops in the middle of the copy, with new
    // data already handled.
    EXPECT_FALSE(window_.saveFacet.SaveProjectToPath(path.c_str()));
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0], "Klangor Audio Editor|Klangor Audio Editor could not save the project.");
    EXPECT_EQ(ReadProjectBytes(path), former);
    EXPECT_EQ(window_.filesFacet.project.path, path);
}

TEST_F(MainDialogProject, AWindowClosedDuringTheSaveGoesAfterItAndIsNotInTheFile)
{
    KRFileWindow* first = Open("one.wav", "-r 44100 -c 1", "synth 1 sine 440");
    KRFileWindow* second = Open("two.wav", "-r 44100 -c 1", "synth 1 sine 550");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(window_.creationFacet.GetOpenFileCount(), 2);
    // At the first progress report the second window is closed, as a click
    // on its tab would during the save.
    size_t windowsAtClose = 0;
    // The step runs inside the save and captures locals by reference, so these have to live until
    // SaveProjectToPath returns. It counts the windows straight after the close request to see
    // whether the close took effect at once.
    window_.onProgress = [&] {
        window_.creationFacet.CloseFileWindow(second);
        for (KRTabbedFileWindow* container : window_.creationFacet.containerList)
            windowsAtClose += container->windows.size();
    };
    const std::string path = folder_ + "/two.krp";
    ASSERT_TRUE(window_.saveFacet.SaveProjectToPath(path.c_str()));
    const ProjectChunk tree = ReadProjectTree(path);
    ASSERT_EQ(tree.Child(1001)->children.size(), 1u);
    EXPECT_EQ(tree.Child(1001)->children[0].Child(2001)->Text(), folder_ + "/one.wav");
    // The close waited for the walk to end.
    EXPECT_EQ(windowsAtClose, 2u);
    size_t windowsAfter = 0;
    for (KRTabbedFileWindow* container : window_.creationFacet.containerList)
        windowsAfter += container->windows.size();
    EXPECT_EQ(windowsAfter, 1u);
}

TEST_F(MainDialogProject, TheAutoSaveWritesEditListsAndTheProjectPath)
{
    ASSERT_NE(Open("auto.wav", "-r 22050 -c 1", "synth 0.5 sine 440"), nullptr);
    window_.filesFacet.project.path = folder_ + "/real.krp";
    // The auto-save has its own target and backup paths. The project's path is set separately and
    // must come out inside the file, so that the real project can be found from the auto-saved
    // one.
    window_.frameFacet.autoSave.autoSavePath = folder_ + "/auto.krp";
    window_.frameFacet.autoSave.backupPath = folder_ + "/auto.bak";
    window_.frameFacet.autoSave.overwriteAllowed = true;
    KREditDocument* doc = window_.Documents().GetActiveFileWindow()->Document();
    // Marks the document as changed. Save Project As clears this flag, while an auto-save must
    // leave it, or the unsaved changes would no longer be known.
    doc->projectModified = 1;
    ASSERT_EQ(window_.frameFacet.AutoSaveProject(), 0);
    const ProjectChunk tree = ReadProjectTree(folder_ + "/auto.krp");
    EXPECT_EQ(tree.Ids(), (std::vector<uint16_t>{1001, 1002, 1003, 1010, 3009}));
    EXPECT_EQ(tree.Child(1003)->Text(), folder_ + "/real.krp");
    // An auto-save describes the sound by the edit list in 2009, whereas Save Project As stores
    // samples under 2010.
    const ProjectChunk* list = tree.Child(1001)->children[0].Child(2009);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Child(8192)->U64(), 22050u);
    ASSERT_NE(list->Child(4096), nullptr);
    // Half a second at 22050 frames a second is 11025 frames.
    EXPECT_EQ(list->Child(4096)->Child(8200)->U64(), 11025u);
    EXPECT_EQ(doc->projectModified, 1) << "an auto-save changes no flag";
}

TEST_F(MainDialogProject, LoadProjectReopensTheSavedWindowsInTheirGroups)
{
    ASSERT_NE(Open("one.wav", "-r 44100 -c 2", "synth 0.5 sine 440"), nullptr);
    ASSERT_NE(Open("two.wav", "-r 8000 -c 1", "synth 0.25 sine 300"), nullptr);
    // The window opened last is active, so the cursor is set in two.wav. The check after the load
    // finds it in documents[1].
    window_.Documents().GetActiveFileWindow()->Document()->cursor = 1234;
    const size_t containers = window_.creationFacet.containerList.size();
    const std::string path = folder_ + "/both.krp";
    ASSERT_TRUE(window_.saveFacet.SaveProjectToPath(path.c_str()));
    alerts_.clear();

    // Loads while the saved windows are still open. Ending with two documents and not four shows
    // that the load replaces them.
    ASSERT_TRUE(window_.saveFacet.LoadProject(path.c_str()));
    EXPECT_TRUE(alerts_.empty()) << alerts_[0];
    EXPECT_FALSE(window_.saveFacet.projectLoading);
    EXPECT_EQ(window_.filesFacet.project.path, path);
    EXPECT_FALSE(window_.filesFacet.project.path.empty()) << "a project file is open";
    ASSERT_EQ(window_.filesFacet.project.documents.size(), 2u);
    EXPECT_EQ(window_.creationFacet.containerList.size(), containers);
    // The names are collected container by container, so the comparison covers the order of the
    // windows as well as their number.
    std::vector<std::string> names;
    for (const auto& container : window_.filesFacet.OpenFileWindows())
        for (KRFileWindow* w : container) {
            KREditDocument* d = w->Document();
            names.push_back(d->path);
            EXPECT_EQ(d->projectIndex, -1);
            EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Load File");
        }
    EXPECT_EQ(names, (std::vector<std::string>{folder_ + "/one.wav", folder_ + "/two.wav"}));
    EXPECT_EQ(window_.filesFacet.project.documents[1]->cursor, 1234);
    EXPECT_EQ(window_.filesFacet.project.documents[1]->sound.GetRate(), 8000);
    EXPECT_EQ(Setting("RecentFileList", "File0"), path);
}

TEST_F(MainDialogProject, AFailedOrCancelledLoadOpensNoWindow)
{
    struct Case
    {
        const char* what;
        const char* name;
        std::string bytes;
        bool cancel;
        const char* alert;
    };
    const char* kCorrupted = "Klangor Audio Editor|Klangor Audio Editor cannot load the project. The project may be "
                             "corrupted or damaged. Please try again.";
    const Case cases[] = {
        {"damaged", "bad.krp", std::string(1, '\x09') + "junk", false, kCorrupted},
        // The extension test is exact: capitals go to our own reader.
        {"capital AUP", "song.AUP", "<project projname=\"x\"/>", false, kCorrupted},
        {"cancelled", "fine.krp", "", true, nullptr},
    };
    // Saved before any window is opened, this gives the cancelled case a well-formed project, so
    // only the cancel can make that load fail. It also means that any window found later was
    // opened by a load.
    ASSERT_TRUE(window_.saveFacet.SaveProjectToPath((folder_ + "/fine.krp").c_str()));
    for (const Case& c : cases) {
        alerts_.clear();
        const std::string path = folder_ + "/" + c.name;
        // The cancelled case has no bytes of its own, and skipping the write keeps the project
        // saved above from being emptied.
        if (!c.bytes.empty())
            std::ofstream(path, std::ios::binary) << c.bytes;
        window_.cancelLoad = c.cancel;
        const int tasks = window_.loadTasks;
        EXPECT_FALSE(window_.saveFacet.LoadProject(path.c_str())) << c.what;
        // Compared with the count before the load, this shows that each case got as far as its own
        // load task, "song.AUP" included.
        EXPECT_EQ(window_.loadTasks, tasks + 1) << c.what;
        EXPECT_FALSE(window_.saveFacet.projectLoading) << c.what;
        // No window may appear as no container, no group or an empty first group. The order
        // matters: element 0 is read only once the list is known to have one.
        EXPECT_TRUE(window_.creationFacet.containerList.empty() || window_.filesFacet.OpenFileWindows().empty() ||
                    window_.filesFacet.OpenFileWindows()[0].empty())
            << c.what;
        EXPECT_TRUE(window_.filesFacet.project.documents.empty()) << c.what;
        if (c.alert) {
            // The reader's own message may come first.
            ASSERT_FALSE(alerts_.empty()) << c.what;
            EXPECT_EQ(alerts_.back(), c.alert) << c.what;
            EXPECT_EQ(Setting("UsageStats", "LastFailed"), "LoadProject");
        } else {
            // A cancel is the user's own choice, so it is not reported as an error.
            EXPECT_TRUE(alerts_.empty()) << c.what;
        }
    }
}

TEST_F(MainDialogProject, ASecondLoadDuringALoadIsRefused)
{
    // Sets the flag by hand to stand for a load that is still running. The named file need not
    // exist, because the refusal comes before a task is made or a file is read.
    window_.saveFacet.projectLoading = true;
    EXPECT_FALSE(window_.saveFacet.LoadProject((folder_ + "/any.aup").c_str()));
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0], "Information|Klangor does not support to open two or more projects at the same time. "
                          "Please open new project after previous one is loaded");
    EXPECT_EQ(window_.loadTasks, 0);
    // Cleared again so that TearDown closes a window that is not in the middle of a load.
    window_.saveFacet.projectLoading = false;
}

TEST_F(MainDialogProject, AnAudacityProjectLoadsThroughItsImport)
{
    const std::string data = folder_ + "/take_data";
    ASSERT_EQ(system(("mkdir -p '" + data + "/e00/d01'").c_str()), 0);
    std::string block = "dns.";
    // Writes five header words with the low byte first, to match the reversed mark "dns.": 44100
    // is 0xAC44 and becomes 44 AC 00 00. The 44 is where the samples start: 4 bytes of mark, 20 of
    // words and 20 of text. The 8 is the size of two floats, 6 is the format for 32-bit floats,
    // and 1 is the channel count.
    for (uint32_t v : {44u, 8u, 6u, 44100u, 1u})
        for (int i = 0; i < 4; ++i)
            block.push_back(char(v >> (8 * i)));
    block += "AudacityBlockFile112";
    const float samples[] = {0.5f, -0.5f};
    // The floats are copied in the machine's own byte order, which fits the header on a
    // little-endian machine.
    block.append(reinterpret_cast<const char*>(samples), sizeof samples);
    std::ofstream(data + "/e00/d01/e0001abcd.au", std::ios::binary) << block;
    // The program's own start-up fills the ".au" and ".aup" slots.
    const LOpenStages saved = GetOpenStages();
    InstallOpenStages();
    const std::string aup = folder_ + "/take.aup";
    // The projname names the data folder, in which the block file lies two levels down although
    // the XML gives only its file name. The len of 2 matches the two samples written above.
    std::ofstream(aup) << "<?xml version=\"1.0\"?><project projname=\"take_data\"><wavetrack name=\"Voice\" "
                          "rate=\"44100\"><waveclip offset=\"0\"><sequence><waveblock start=\"0\">"
                          "<simpleblockfile filename=\"e0001abcd.au\" len=\"2\"/></waveblock></sequence>"
                          "</waveclip></wavetrack></project>";
    const bool loaded = window_.saveFacet.LoadProject(aup.c_str());
    // Put back before the first ASSERT, which would otherwise return with the program's stages
    // still installed for later tests.
    SetOpenStages(saved);
    ASSERT_TRUE(loaded);
    // The import does its work without the project load task, so the window was never asked to
    // make one.
    EXPECT_EQ(window_.loadTasks, 0);
    ASSERT_EQ(window_.filesFacet.project.documents.size(), 1u);
    // The document takes the track's name as its path, since the sound comes from block files and
    // not from one audio file.
    EXPECT_EQ(window_.filesFacet.project.documents[0]->path, "Voice");
    EXPECT_EQ(window_.filesFacet.project.documents[0]->sound.GetLength(), 2);
    ASSERT_NE(window_.Documents().GetActiveFileWindow(), nullptr);
    EXPECT_EQ(window_.Documents().GetActiveFileWindow()->Document(), window_.filesFacet.project.documents[0].Get());
}

} // namespace
