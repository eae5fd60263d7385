// Region export: the "Export Region(s)" dialog's stored folder and format,
// and the export of region-list rows through the real save registry into a
// temporary folder (WAV and AIFF checked with ffprobe), with its questions
// answered by script. The host saves as the main window's does, minus its
// low-disk and downmix steps.

#include "editor/commands/regions/region_export.h"

#include "audio/io/save/save_to_file.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "editor/commands/regions/region_commands.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/alert.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/editor/commands/quiet_editor_frame.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs a command and returns its standard output with the trailing line ends removed, so a count
// that soxi prints with a newline compares equal to "22050". The exit status is dropped: a command
// that cannot be started gives an empty string and a failed one gives whatever it printed, so the
// caller's comparison has to catch both.
std::string Shell(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, p))
        out += buffer;
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::string Codec(const std::string& path)
{
    // Error output is folded into the result, so when ffprobe fails its message shows up in the
    // failed comparison.
    return Shell("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + path + "' 2>&1");
}

// True for a folder as well as a file, so the tests can also ask whether a destination folder was
// made.
bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

struct HostWindow : LLayoutWindow
{
    // ASSERT_TRUE returns only from Make and not from the SetUp that calls it; after a failure
    // isOpen stays as it was.
    void Make(int w, int h)
    {
        ASSERT_TRUE(CreateTopLevelWindow(this, w, h, platform::kStyleTitled, false, nullptr));
        isOpen = true;
    }
    ~HostWindow() override
    {
        // TearDown normally destroys the window first; this covers one that is still alive when
        // the fixture goes.
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

// Saves through the save registry in a "Saving..." window; a format whose
// writer is not there reports like the main window's save task.
class SavingTask : public LTaskWorker
{
public:
    // Keeps a reference to the sound but a copy of the path, so the sound must outlive the task.
    // SaveSoundToFile meets this because its task is a local that ends before the call does.
    SavingTask(const LCutListAudio& sound, const char* path)
        : LTaskWorker(nullptr, "Saving...", 0), sound_(sound), path_(path)
    {
    }
    void Run() override
    {
        LSoundSource stream;
        CreateCutListSource(stream, sound_);
        const LSaveResult r = SaveSourceToFile(this, stream.Get(), path_.c_str());
        // Only this result puts up a message here; a cancel or another failure is passed on by its
        // code alone.
        if (r == kSaveCannotCreate)
            ShowMessage(("Unable to create file \"" + path_ + "\" for saving.").c_str());
        // 0 is done, 1 is cancelled and 2 is any other outcome. The .mov case, whose file cannot
        // be created, gives 2 and ends the export.
        result = r == kSaveDone ? 0 : r == kSaveCancelled ? 1 : 2;
    }
    // Starts as a failure, so a task whose Run never reached its last line does not report
    // success.
    int result = 2;

private:
    const LCutListAudio& sound_;
    std::string path_;
};

// Takes the main window's place for the export: it owns the region list and the frame, and
// SaveSoundToFile really writes files. The calls for playing, moving the cursor and marking the
// project do nothing.
class ExportHost : public KRBookmarkRegionHost
{
public:
    KREditorFrame& EditorFrame() override { return frame; }
    RegionList* Regions() override { return &regions; }
    void MarkProjectModified() override {}
    std::vector<std::vector<KRFileWindow*>> OpenFileWindows() override { return frame.containers; }
    platform::View* CommandView() override { return view; }
    void ActivateFileWindow(KRFileWindow* w) override { frame.active = w; }
    void Play(LSoundTime) override {}
    void MoveCursorTo(LSoundTime) override {}
    BookmarkDlg* BookmarkListWindow() override { return nullptr; }
    int SaveSoundToFile(const LCutListAudio& sound, const char* path) override
    {
        // Recorded before the save is tried, so saves counts attempts: the .mov case expects one
        // entry although no file was written.
        saves.push_back(path);
        SavingTask task(sound, path);
        task.RunWithProgress(view);
        return task.result;
    }
    void OpenSoundAsNewFile(const LCutListAudio&, const char*) override {}

    QuietEditorFrame frame;
    RegionList regions;
    // Null until SetUp points it at the host window's view, which the progress window of a save
    // then gets.
    platform::View* view = nullptr;
    std::vector<std::string> saves;
};

// The rows of a region list: one per region, with its selection.
class Rows : public KRRegionListRows
{
public:
    // Takes the regions' addresses once. A region added later has no row, while a name changed
    // later is seen through the pointer, which the "Movie" case relies on. The list must outlive
    // the rows.
    Rows(RegionList& list, platform::View* view) : view_(view)
    {
        for (RegionNode& r : list)
            rows.push_back({&r, false});
    }
    size_t RowCount() override { return rows.size(); }
    const RegionNode* RowRegion(size_t row) override { return rows[row].first; }
    bool IsRowSelected(size_t row) override { return rows[row].second; }
    // Changes the same flags that IsRowSelected reads, so a test can see afterwards that exporting
    // all regions went through the selection.
    void SelectAllRows() override
    {
        for (auto& r : rows)
            r.second = true;
    }
    platform::View* ListView() override { return view_; }

    std::vector<std::pair<const RegionNode*, bool>> rows;

private:
    platform::View* view_;
};

// Each test has one open file, take1.wav, and a region list that starts empty. A test adds
// regions, builds Rows over them, queues the answers for the dialog and the alerts, and only then
// calls the export, which uses them all up before it returns.
class RegionExport : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        hostWindow.Make(900, 700);
        host.view = hostWindow.view.get();
        // Each alert is recorded as "title|text" and answered at once. An answer is a button
        // position taken from the front of the queue; an empty queue presses the first button.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            int answer = 0;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            alert.Respond(platform::kAlertFirstButton + answer);
        });
        MakeTake(44100, &take);
        // The last part of this path has to match the fileName that AddRegion gives, since a
        // region whose file is not open ends the export.
        auto w = std::make_unique<KRFileWindow>(hostWindow.view.get(), (root_ + "/take1.wav").c_str(), &take);
        w->AttachToParent(&hostWindow);
        w->SetRect(0, 0, 800, 600);
        w->Create();
        w->isOpen = true;
        // The frame holds plain pointers. They stay valid when w is moved into window below,
        // because the object itself does not move.
        host.frame.active = w.get();
        host.frame.containers = {{w.get()}};
        window = std::move(w);
        // Only a path: SetUp does not create the folder. A test that needs it calls mkdir, and the
        // others meet the question about a missing folder.
        out = root_ + "/out";
    }
    void TearDown() override
    {
        // The file window sits in the host window, so it is destroyed first.
        if (window)
            window->DestroyWindow();
        window.reset();
        if (hostWindow.IsAlive())
            hostWindow.DestroyWindow();
        // The presenter captured this fixture and would point at a dead object if it stayed.
        platform::SetAlertPresenter(nullptr);
        // Work still posted is run now, while the fixture's data exists, and does not spill into
        // the next test.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        DocumentFixture::TearDown();
    }

    // Start and end are sample positions, with the end left out: 0 to 22050 at a rate of 44100 is
    // half a second and gives a file of 22050 samples.
    void AddRegion(const char* name, LSoundTime start, LSoundTime end)
    {
        RegionNode r;
        r.name = name;
        r.fileName = "take1.wav";
        r.start = start;
        r.end = end;
        r.rate = 44100;
        host.regions.push_back(r);
    }
    // The next export dialog gets folder and format index, and Export.
    void AnswerDialog(const std::string& folder, int format)
    {
        // The answer is stored now and runs when the dialog opens, after this function has
        // returned, so folder and format are captured by copy. It has to be queued before the
        // export is called.
        rawdialogs::Respond<ExportRegionsDialog>([folder, format](ExportRegionsDialog& d) {
            LTextField::SetText(&d, kExportFolderId, folder.c_str());
            LPullDownList::SetSelectedIndex(d.view.get(), kExportFormatListId, format);
            rawdialogs::Press(d, kCmdOK);
        });
    }

    HostWindow hostWindow;
    ExportHost host;
    LCutListAudio take;
    std::unique_ptr<KRFileWindow> window;
    std::vector<std::string> alerts;
    std::deque<int> answers; // 0 first button, 1 second
    std::string out;
};

TEST(RegionExportFormats, TheListItsEndAndOutsideIndexes)
{
    const char* expected[] = {".flac", ".wav", ".mov",  ".aifc", ".caf", ".aac", ".m4a",  ".m4r", ".mp3",
                              ".amr",  ".ogg", ".opus", ".mpc",  ".spx", ".wma", ".aiff", ".aif", ".au",
                              ".gsm",  ".raw", ".rss",  ".vox",  ".dct", ".txt", ".srt"};
    // The loop below indexes expected by the format count, so a different count stops the test
    // before it can read past the array.
    ASSERT_EQ(std::size(expected), size_t(kRegionExportFormatCount));
    for (int i = 0; i < kRegionExportFormatCount; ++i)
        EXPECT_STREQ(RegionExportExtension(i), expected[i]) << i;
    // The 25 entries have the indexes 0 to 24, so 25 is the first one past the end. That index, a
    // negative one and a far one all fall back to the first format.
    EXPECT_STREQ(RegionExportExtension(25), ".flac");
    EXPECT_STREQ(RegionExportExtension(-1), ".flac");
    EXPECT_STREQ(RegionExportExtension(1000), ".flac");
}

TEST_F(RegionExport, TheDialogShowsTheStoredChoiceAndKeepsAnEmptyFolderOpen)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", "ExportRegionFolder", "/tmp/old");
    WriteSettingString(kSettingsCurrentUser, "Settings", "ExportRegionFormat", "18"); // .gsm
    std::string shownFolder, shownFormat, message;
    // Each flag starts at the opposite of what is expected, so a dialog that never opened makes
    // the checks fail.
    bool settingsEnabledForGsm = true, settingsEnabledForWav = false, stayedOpen = false, storedEmpty = false;
    rawdialogs::Respond<ExportRegionsDialog>([&](ExportRegionsDialog& d) {
        char text[260] = {};
        LTextField::GetText(&d, kExportFolderId, text, sizeof text);
        shownFolder = text;
        LPullDownList::GetItemText(d.view.get(), kExportFormatListId,
                                   LPullDownList::GetSelectedIndex(d.view.get(), kExportFormatListId), text);
        shownFormat = text;
        settingsEnabledForGsm = LControl::Find(d.view.get(), kExportFormatSettingsId)->IsEnabled();
        LPullDownList::SetSelectedIndex(d.view.get(), kExportFormatListId, 1);
        // The change command is sent by hand once the index is set, so the dialog takes in the new
        // format, here .wav, and enables the settings button.
        d.OnCommand(kExportFormatChanged, 0);
        settingsEnabledForWav = LControl::Find(d.view.get(), kExportFormatSettingsId)->IsEnabled();
        LTextField::SetText(&d, kExportFolderId, "");
        rawdialogs::Press(d, kCmdOK);
        // OK without a folder leaves the dialog on screen, so this same responder can go on,
        // correct the field and press OK again.
        stayedOpen = d.IsShown();
        message = d.lastMessage;
        char stored[260];
        // "x" is the fallback for a missing value. Reading either that or an empty text shows that
        // /tmp/old is no longer stored, although the dialog is still open.
        ReadSettingString(kSettingsCurrentUser, "Settings", "ExportRegionFolder", "x", stored);
        storedEmpty = std::string(stored) == "x" || stored[0] == 0;
        LTextField::SetText(&d, kExportFolderId, "/tmp/new folder");
        rawdialogs::Press(d, kCmdOK);
    });
    EXPECT_TRUE(RunExportRegionsDialog(host.view));
    EXPECT_EQ(shownFolder, "/tmp/old");
    EXPECT_EQ(shownFormat, ".gsm");
    EXPECT_FALSE(settingsEnabledForGsm);
    EXPECT_TRUE(settingsEnabledForWav);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(storedEmpty);
    EXPECT_EQ(message, "The export folder is invalid. Please select a valid folder.");
    EXPECT_EQ(alerts,
              std::vector<std::string>{
                  "Klangor Audio Editor|The export folder is invalid. Please select a valid folder."});
    char stored[260];
    ReadSettingString(kSettingsCurrentUser, "Settings", "ExportRegionFolder", "", stored);
    EXPECT_STREQ(stored, "/tmp/new folder");
    // The format is stored as its index in the list, 1 for .wav; the fallback of -1 would show
    // that nothing was stored.
    EXPECT_EQ(ReadSettingInt("Settings", "ExportRegionFormat", -1), 1);

    // Cancel stores nothing.
    rawdialogs::Respond<ExportRegionsDialog>([](ExportRegionsDialog& d) {
        LTextField::SetText(&d, kExportFolderId, "/elsewhere");
        rawdialogs::Press(d, kCmdCancel);
    });
    EXPECT_FALSE(RunExportRegionsDialog(host.view));
    ReadSettingString(kSettingsCurrentUser, "Settings", "ExportRegionFolder", "", stored);
    EXPECT_STREQ(stored, "/tmp/new folder");

    // The stored end of the list shows ".flac".
    WriteSettingString(kSettingsCurrentUser, "Settings", "ExportRegionFormat", "25");
    rawdialogs::Respond<ExportRegionsDialog>([&](ExportRegionsDialog& d) {
        char text[260] = {};
        LPullDownList::GetItemText(d.view.get(), kExportFormatListId,
                                   LPullDownList::GetSelectedIndex(d.view.get(), kExportFormatListId), text);
        shownFormat = text;
        rawdialogs::Press(d, kCmdCancel);
    });
    RunExportRegionsDialog(host.view);
    EXPECT_EQ(shownFormat, ".flac");
}

TEST_F(RegionExport, AllRegionsAreWrittenAsAiffNamedWithoutPathCharacters)
{
    // The slash and the colon are dropped, not replaced, so this name becomes ab.aiff. Left in,
    // the slash would make the path point into a folder named a.
    AddRegion("a/b:", 0, 22050);
    AddRegion("Intro", 22050, 44100);
    Rows rows(host.regions, host.view);
    answers = {0}; // "Create" the missing folder (and its parent)
    const std::string folder = out + "/new";
    AnswerDialog(folder, 15); // .aiff
    // The result is the number of regions written. Both out and out/new are missing, yet a single
    // question covers the two.
    EXPECT_EQ(ExportRegionsToFolder(host, rows, true), 2);
    EXPECT_EQ(alerts, std::vector<std::string>{
                          "Destination Folder|The destination folder does not exist. Create it?"});
    EXPECT_EQ(Codec(folder + "/ab.aiff"), "pcm_s16be");
    EXPECT_EQ(Codec(folder + "/Intro.aiff"), "pcm_s16be");
    // 22050 samples show that only the region was written and not the whole take of 44100.
    EXPECT_EQ(Shell("soxi -s '" + folder + "/ab.aiff'"), "22050");
    EXPECT_TRUE(rows.rows[0].second && rows.rows[1].second) << "every row was selected";
}

TEST_F(RegionExport, OnlySelectedRowsAndTheQuestionsEndTheExport)
{
    AddRegion("One", 0, 4410);
    AddRegion("One", 4410, 8820); // the same name: asks before replacing
    AddRegion("Two", 8820, 13230);
    Rows rows(host.regions, host.view);
    ASSERT_EQ(mkdir(out.c_str(), 0700), 0);

    // Nothing selected: no dialog, nothing written.
    EXPECT_EQ(ExportRegionsToFolder(host, rows, false), 0);
    EXPECT_TRUE(host.saves.empty());

    // The second "One" asks; "Cancel" ends the export before "Two".
    rows.rows[0].second = rows.rows[1].second = rows.rows[2].second = true;
    // The first "One" finds no file and is written without a question. The second finds One.wav
    // and takes this 1 as "Cancel", so the export returns 1 for the one file written.
    answers = {1};
    AnswerDialog(out, 1); // .wav
    EXPECT_EQ(ExportRegionsToFolder(host, rows, false), 1);
    EXPECT_EQ(alerts,
              std::vector<std::string>{"Klangor Audio Editor|The region \"One.wav\" already exists in the "
                                       "output folder. Do you want to replace it?"});
    EXPECT_EQ(Codec(out + "/One.wav"), "pcm_s16le");
    EXPECT_EQ(Shell("soxi -s '" + out + "/One.wav'"), "4410");
    EXPECT_FALSE(Exists(out + "/Two.wav"));

    // "Replace" writes over it and goes on.
    alerts.clear();
    // One answer serves two questions: the first takes this 0, and the second finds the queue
    // empty and gets the first button too.
    answers = {0};
    AnswerDialog(out, 1);
    EXPECT_EQ(ExportRegionsToFolder(host, rows, false), 3);
    // The first "One" meets the file left by the run before, the second the file just written.
    // Both count in the 3 above although they end up in one file.
    EXPECT_EQ(alerts.size(), 2u) << "both One files met an existing file";
    EXPECT_TRUE(Exists(out + "/Two.wav"));

    // Only the selected row.
    rows.rows[0].second = rows.rows[1].second = false;
    host.saves.clear();
    alerts.clear();
    answers = {0};
    AnswerDialog(out, 15);
    EXPECT_EQ(ExportRegionsToFolder(host, rows, false), 1);
    // The list was cleared before this run, so a single entry shows that the unselected rows were
    // not even tried.
    EXPECT_EQ(host.saves, std::vector<std::string>{out + "/Two.aiff"});
}

TEST_F(RegionExport, RefusalsEndTheExportAndKeepWhatWasWritten)
{
    // The regions are tried in this order. The refused name stands between two good ones, so the
    // test sees that the one before is kept and the one after is not reached.
    AddRegion("First", 0, 4410);
    AddRegion("...", 4410, 8820);
    AddRegion("Last", 8820, 13230);
    Rows rows(host.regions, host.view);
    ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
    // The cases run in order on the same regions and folder, so what prepare changes stays: from
    // the second case on, the first region is called "Movie".
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        int format;
        int written;
        std::string alert;
    } cases[] = {
        {"a name of dots only", [] {}, 1, 1,
         "Invalid File Name|The name of the region \"...\" contains characters that are not valid for a file "
         "name. Please rename it with a new name that contains text only and try again."},
        {"a writer that has not come", [&] { host.regions.front().name = "Movie"; }, 2, 0,
         "Saving...|Unable to create file \"" + out + "/Movie.mov\" for saving."},
    };
    for (const Case& c : cases) {
        alerts.clear();
        host.saves.clear();
        c.prepare();
        AnswerDialog(out, c.format);
        EXPECT_EQ(ExportRegionsToFolder(host, rows, true), c.written) << c.what;
        ASSERT_FALSE(alerts.empty()) << c.what;
        EXPECT_EQ(alerts.back(), c.alert) << c.what;
        // One attempt in both cases: with the dots, "First" was saved and the bad name was refused
        // before any save; with .mov the very first save failed.
        EXPECT_EQ(host.saves.size(), 1u) << c.what << ": the first refusal ends it";
    }
    EXPECT_TRUE(Exists(out + "/First.wav"));
    EXPECT_FALSE(Exists(out + "/Last.wav"));
    EXPECT_FALSE(Exists(out + "/Movie.mov"));

    // "No" to creating the folder ends it before anything is written.
    alerts.clear();
    host.saves.clear();
    answers = {1};
    AnswerDialog(out + "/missing", 1);
    EXPECT_EQ(ExportRegionsToFolder(host, rows, true), 0);
    EXPECT_TRUE(host.saves.empty());
    EXPECT_FALSE(Exists(out + "/missing"));

    // A folder that cannot be made.
    alerts.clear();
    answers = {0};
    // A plain file stands where the parent folder would have to be, so file/sub cannot be created
    // whatever the user's rights are.
    ASSERT_EQ(system(("touch '" + out + "/file'").c_str()), 0);
    AnswerDialog(out + "/file/sub", 1);
    EXPECT_EQ(ExportRegionsToFolder(host, rows, true), 0);
    // The first alert is the question whether to create the folder, answered yes, and the second
    // is the failure compared below.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1],
              "Unable to create directory|Unable to create '" + out + "/file/sub'. Region export failed.");
}

TEST_F(RegionExport, ARegionWhoseFileIsNotOpenEndsTheExport)
{
    AddRegion("Gone", 0, 4410);
    // Only this region is changed: no open window holds other.wav, while "Here" still refers to
    // the open take.
    host.regions.back().fileName = "other.wav";
    AddRegion("Here", 0, 4410);
    Rows rows(host.regions, host.view);
    ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
    AnswerDialog(out, 1);
    // "Here" could be exported but comes after "Gone", so a count of 0 shows that the export stops
    // at the region without an open file and does not skip it.
    EXPECT_EQ(ExportRegionsToFolder(host, rows, true), 0);
    EXPECT_TRUE(host.saves.empty());
    EXPECT_FALSE(Exists(out + "/Here.wav"));
}

} // namespace
