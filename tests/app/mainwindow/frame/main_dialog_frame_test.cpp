// The main window as the editor frame: help topics, the player band's
// background, loop and speed checks, the recording test, region renames,
// Undo and Redo over a file opened into a real cache, the transport stop and
// the project's auto-save with its backup.

#include "app/mainwindow/main_dialog.h"
#include "tests/app/mainwindow/editor_tools_over.h"
#include "tests/app/mainwindow/editor_views_over.h"
#include "batch/batch_converter.h"

#include "app/mainwindow/documents/tabbed_file_window.h"
#include "audio/analysis/cache_retention.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/commands/undo/undo_transaction.h"
#include "editor/filewindow/file_window.h"
#include "editor/furniture/menus/main_menu_table.h"
#include "platform/graphics/canvas.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/menus/tabbed_tool_bar.h"
#include "toolkit/window/paint/paint_context.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Topics handed to the help opener, in call order. The opener that MainDialogFrame installs is a
// lambda without captures and can't reach the fixture, so it records here. SetUp empties the list,
// so no test sees the topics of an earlier one.
std::vector<std::string> gHelpTopics;

// A tool bar that remembers check marks and swallows enabling and hiding, which the tests here
// don't ask about.
class CheckingToolBar : public LTabbedToolBarPrivate
{
public:
    void EnableButton(int, bool) override {}
    void CheckButton(int command, bool on) override { checked[command] = on; }
    void SetButtonHidden(int, int, bool) override {}
    // The last state set for each command. Reading a command that was never set through operator[]
    // gives false, so an expected false proves something only after a true was seen for the same
    // command.
    std::map<int, bool> checked;
};

// The region list's refills, logged.
class LoggedRegionList : public MainDialogRegionList
{
public:
    // Writes into the owner's log rather than one of its own, so that refills keep their place
    // among the other logged calls.
    explicit LoggedRegionList(std::vector<std::string>& log) : log_(log) {}
    void RefreshRegionListDialog() override { log_.push_back("region list"); }

private:
    std::vector<std::string>& log_;
};

// The main window with the neighbours the frame reaches answered by the test.
class FrameDialog : public MainDialog
{
public:
    // The members handed over here are declared further down, but they are constructed by the time
    // this body runs.
    FrameDialog()
    {
        frameFacet.SetRegionList(&regionList);
        frameFacet.SetProjectFileWriter(&writer);
    }
    // Takes the addresses back while both objects still exist. The facet belongs to the base class
    // and outlives regionList and writer, which are destroyed right after this body.
    ~FrameDialog() override
    {
        frameFacet.SetProjectFileWriter(nullptr);
        frameFacet.SetRegionList(nullptr);
    }
    int32_t RecorderState() override { return recorder; }
    // Plays the recorder's part. A stop that succeeds puts the state back to 0; one that refuses
    // leaves the state alone and returns false. The log entry tells whether the user asked for it.
    bool StopRecording(bool user) override
    {
        log.push_back(user ? "stop recording (user)" : "stop recording");
        if (recordingStops)
            recorder = 0;
        return recordingStops;
    }
    void StopPlayback() override { log.push_back("stop playback"); }
    void UpdatePauseScrubButton() override { log.push_back("pause/scrub"); }
    int32_t GuideStep() override { return guideStep; }
    // The refresh of the regions after an undo or a redo, watched; the edits'
    // deletes and shifts are the clipboard facet's.
    struct Regions : KREditorProjectRegions
    {
        // Binds references only. The log is declared further down and not yet constructed at this
        // point, so this constructor must not read or write it. The same goes for Views and Tools.
        Regions(MainDialogClipboardFacet& real, std::vector<std::string>& log) : real_(real), log_(log) {}
        // Logged and not forwarded, so the real refresh doesn't run in these tests.
        void RefreshRegions() override { log_.push_back("regions"); }
        // Deletes and shifts go on to the real facet, because an edit's effect on the regions must
        // still take place.
        void DeleteRegionsInRange(LSoundTime start, LSoundTime end) override { real_.DeleteRegionsInRange(start, end); }
        void ShiftProjectRegions(LSoundTime at, int64_t delta) override { real_.ShiftProjectRegions(at, delta); }
        MainDialogClipboardFacet& real_;
        std::vector<std::string>& log_;
    } regions{clipboardFacet, log};
    KREditorProjectRegions& EditorProjectRegions() override { return regions; }
    // The Undo and Redo labels' refreshes, counted.
    struct Labels : KREditorUndoLabels
    {
        explicit Labels(int& count) : count_(count) {}
        void UpdateUndoRedoLabels() override { ++count_; }
        int& count_;
    } labels{labelRefreshes};
    KREditorUndoLabels& EditorUndoLabels() override { return labels; }
    void TileHorizontally() override { log.push_back("tile"); }
    // The views' refresh watched, then the active-refresh facet's own.
    struct Views : EditorViewsOver
    {
        Views(KREditorViews& real, std::vector<std::string>& log) : EditorViewsOver(real), log_(log) {}
        // Logs first and forwards afterwards, so the entry stands before whatever the real refresh
        // logs itself, such as "pause/scrub". A new file gets an entry of its own, which lets a
        // test tell the two kinds of refresh apart.
        void UpdateFileDependentViews(bool newFile) override
        {
            log_.push_back(newFile ? "views (new file)" : "views");
            EditorViewsOver::UpdateFileDependentViews(newFile);
        }
        std::vector<std::string>& log_;
    } views{activeRefreshFacet, log};
    KREditorViews& EditorViews() override { return views; }
    // The silence detection after an undo or a redo, watched.
    struct Tools : EditorToolsOver
    {
        Tools(KREditorTools& real, std::vector<std::string>& log) : EditorToolsOver(real), log_(log) {}
        // Logged only: no detection runs, so a test learns that it was asked for without waiting
        // for a result.
        void RunSilenceDetection() override { log_.push_back("silence"); }
        std::vector<std::string>& log_;
    } tools{activeRefreshFacet, log};
    KREditorTools& EditorTools() override { return tools; }
    // The disk under the auto-save: the writes counted, an error on demand.
    struct Writer : MainDialogProjectFileWriter
    {
        explicit Writer(FrameDialog& owner) : owner_(owner) {}
        // Counts the attempt before looking at the error, so failed writes use up a number too:
        // one failure followed by a success leaves "project 2" in the file. With an error set it
        // returns before opening the path, so a failed write creates no file.
        int WriteProjectFile(const char* path) override
        {
            ++owner_.writes;
            if (owner_.writeError)
                return owner_.writeError;
            std::ofstream out(path, std::ios::trunc);
            out << "project " << owner_.writes << "\n";
            return out ? 0 : EIO;
        }
        FrameDialog& owner_;
    } writer{*this};

    // What RecorderState() answers. The tests use 0 for idle, 1 for a state that a stop must end
    // but that doesn't count as recording, and 2 for recording.
    int32_t recorder = 0;
    bool recordingStops = true;
    // What GuideStep() answers; 0 stands for no step that holds the transport back.
    int32_t guideStep = 0;
    int labelRefreshes = 0;
    int writes = 0;
    // An errno value that the next writes return, or 0 to let them go through.
    int writeError = 0;
    std::vector<std::string> log;
    // Has to stay below log: members are constructed in the order of their declaration and
    // destroyed in reverse, so the list never outlives the log it writes to.
    LoggedRegionList regionList{log};
};

// The base of the fixtures here: a headless screen, help topics and alerts recorded instead of
// shown, and helpers for a real menu bar and for sound files. What SetUp installs outside the
// object, TearDown removes again.
class MainDialogFrame : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        // Set anew for each test, since the background test changes the scale.
        platform::headless::SetScreens({1920, 1080}, 1.0);
        gHelpTopics.clear();
        SetHelpTopicOpener([](const char* topic) { gHelpTopics.push_back(topic); });
        // Records the alert as "message|informative text" and answers with the first button at
        // once, so no test waits for a user. The lambda captures the fixture, which is why
        // TearDown has to remove it.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts_.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
    }
    void TearDown() override
    {
        SetHelpTopicOpener(nullptr);
        platform::SetAlertPresenter(nullptr);
        // The menu bar was given the plain pointer, so it is cleared before menu_ drops its
        // reference.
        SetMainMenu(nullptr);
        menu_ = nullptr;
        description_.reset();
        // Runs what is still posted while the sandbox stands, so that nothing left over from this
        // test runs in the next.
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // The real menu bar, so the checked items can be read back.
    void BuildMenu()
    {
        menu_ = LCocoaMenuImpl::CreateMenu("MainMenu");
        SetMainMenu(menu_.get());
        MainMenuFlags flags;
        description_ = std::make_unique<LMenuDescription>();
        // A failed ASSERT returns from this helper only, not from the test that called it. The
        // caller therefore looks up the items it needs before it relies on their check marks.
        ASSERT_TRUE(FillMainMenuDescription(flags, description_.get()));
        const std::vector<LKeyToCommandMap> keys = MainWindowShortcutKeys();
        BuildMainMenuBar(nullptr, description_->begin(), size_t(description_->count), keys.data(),
                         keys.size());
    }
    // False means either unchecked or not in the menu at all, so a test that expects false must
    // first make sure the item exists.
    static bool Checked(int id)
    {
        platform::MenuItem* item = LCocoaMenuImpl::FindFirstItem(GetMainMenu(), id);
        return item && item->IsChecked();
    }
    // A sox-made WAV of the length in the sandbox folder.
    std::string MakeWav(const char* name, const char* seconds, int channels = 1)
    {
        const std::string path = folder_ + "/" + name;
        const std::string command = "sox -n -r 44100 -c " + std::to_string(channels) + " -b 16 '" + path +
                                    "' synth " + seconds + " sine 440 2>/dev/null";
        // A failure is recorded but doesn't stop the test, and the path is returned all the same;
        // opening the file then fails in the caller. At 44100 frames a second, "1" gives the 44100
        // frames the undo tests count from.
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        return path;
    }

    platform::Ref<platform::Menu> menu_;
    std::unique_ptr<LMenuDescription> description_;
    std::vector<std::string> alerts_;
};

TEST_F(MainDialogFrame, HelpOpensTheTopicOfTheRunningWizard)
{
    // The rows fix the order of precedence: batch wins over noise reduction, that over the
    // ringtone and that over the video export. Each row switches on its own wizard and the ones
    // ranked below it, so a wrong order opens another topic.
    struct Case
    {
        bool batch, noise, ringtone, video;
        const char* topic;
    } cases[] = {
        {false, false, false, false, "index"},       {true, true, true, true, "batch"},
        {false, true, true, true, "noisereduction"}, {false, false, true, true, "createringtone"},
        {false, false, false, true, "exportvideo"},
    };
    for (const Case& c : cases) {
        FrameDialog window;
        // Each wizard's owner as it holds its state while the wizard runs.
        KRBatchStateData data;
        // The wizard is not started here; the window merely has to hold a pointer to it.
        BatchConverterWizard wizard(&data);
        if (c.batch)
            window.pasteCommandsFacet.runningBatchConverter = &wizard;
        KRFileWindow denoised(nullptr, "/music/a.wav", nullptr);
        if (c.noise)
            window.effectCommandsFacet.noiseWizardWindow = &denoised;
        window.toolCommandsFacet.ringtoneWizardRunning = c.ringtone;
        window.videoExportFacet.videoExportRunning = c.video;
        gHelpTopics.clear();
        window.ShowHelp();
        // Comparing the whole list also catches a second topic opened by the same call.
        EXPECT_EQ(gHelpTopics, std::vector<std::string>{c.topic});
    }
}

using Pixel = std::array<int, 4>;

// The background drawn into a top-down bitmap of the window's pixel size.
struct Painted
{
    int width, height;
    std::vector<uint8_t> pixels;
    // Declared after pixels, so it is destroyed first and never points into a freed buffer.
    std::unique_ptr<platform::Canvas> canvas;

    // The buffer starts as zeros, so a pixel that nothing was painted on reads {0, 0, 0, 0}. That
    // is how the test tells unpainted places from painted ones.
    Painted(MainDialog& window, int w, int h) : width(w), height(h), pixels(size_t(w) * h * 4)
    {
        canvas = platform::Canvas::ForPixels(pixels.data(), w, h, size_t(w) * 4,
                                             platform::PixelLayout::PremultipliedBGRA());
        // The two calls flip the vertical axis, so that a y in the painting lands at h - y. The
        // transform is read into baseTransform after them and therefore includes the flip.
        canvas->Translate(0, h);
        canvas->Scale(1, -1);
        LPaintContext ctx;
        ctx.canvas = canvas.get();
        ctx.area = {0, 0, double(w), double(h)};
        ctx.baseTransform = canvas->GetCTM();
        window.frameFacet.PaintBackground(ctx);
        // Finishes the drawing before At() reads single pixels back.
        canvas->Flush();
    }
    Pixel At(int x, int y) const
    {
        uint8_t p[4];
        canvas->ReadPixel(x, y, p);
        return {p[0], p[1], p[2], p[3]};
    }
};

TEST_F(MainDialogFrame, BackgroundBandAndLineSitAboveTheBarsAtEachScale)
{
    const Pixel band = {65, 67, 76, 255};
    const Pixel line = {33, 34, 36, 255};
    const Pixel none = {0, 0, 0, 0};
    // The cases cover both scales without bars, the status bar alone, and both bars together at
    // scale 2, where a height left unscaled would shift the band.
    struct Case
    {
        double scale;
        bool statusBar, messageBar;
    } cases[] = {{1, false, false}, {2, false, false}, {1, true, false}, {2, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + (c.statusBar ? " status" : "") +
                     (c.messageBar ? " message" : ""));
        // Set before the window is created, so that it comes up at this scale.
        platform::headless::SetScreens({1920, 1080}, c.scale);
        FrameDialog window;
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 400, 300, platform::kStyleTitled, false, nullptr));
        if (c.statusBar)
            window.statusBar.Create(window.view.get());
        if (c.messageBar) {
            window.messageBar.Create(&window);
            window.messageBar.Show("Note", nullptr, -1, nullptr, -1, nullptr, -1, 11001, 0);
        }
        // Given in points while the bitmap is in pixels: the left edge is at pixel 10 at scale 1
        // and at pixel 20 at scale 2.
        window.documentArea.x = 10; // points
        const int w = int(400 * c.scale), h = int(300 * c.scale);
        Painted p(window, w, h);
        // Expected from the rule: band trunc(52 s), raised by trunc(30 s) and
        // by trunc(2.375 ch + 0.5).
        int top = h - int(52 * c.scale);
        // At scale 1 with the status bar, top is 300 - 52 - 30 = 218. At scale 2 it is 600 - 104 -
        // 60 = 436 before the message bar is taken off. The character height is in pixels already,
        // so the message bar's share isn't multiplied by the scale.
        if (c.statusBar)
            top -= int(30 * c.scale);
        if (c.messageBar)
            top -= int(2.375 * window.charHeightPixels + 0.5);
        const int left = int(10 * c.scale);
        // The line is part of the 52, not added to it: with top = 218 the band's last row is 218 +
        // 52 - 1 = 269.
        const int bottom = top + int(52 * c.scale) - 1;
        EXPECT_EQ(p.At(left + 3, top), line);
        EXPECT_EQ(p.At(w - 1, top), line);
        EXPECT_EQ(p.At(left + 3, top + 1), band);
        EXPECT_EQ(p.At(w / 2, bottom), band);
        EXPECT_EQ(p.At(left, top + 2), band);
        // The band begins exactly at the left edge: the pixel at left is painted, its neighbour is
        // not.
        EXPECT_EQ(p.At(left - 1, top + 2), none) << "left of the file-window area";
        EXPECT_EQ(p.At(w / 2, top - 1), none);
        // Without bars the band ends on the last row of the bitmap (248 + 52 = 300), and there is
        // no row below it to read.
        if (bottom + 1 < h) {
            EXPECT_EQ(p.At(w / 2, bottom + 1), none) << "below the band";
        }
        window.DestroyWindow();
        while (platform::RunLoop::Step(false)) {
        }
    }
}

TEST_F(MainDialogFrame, LoopPlayAndPlaySpeedAreCheckedInMenuAndToolBar)
{
    BuildMenu();
    // Checked() can't tell a missing item from an unchecked one, so all the items used below are
    // looked up first.
    for (int id : {119, 3033, 3034, 3035, 3036, 3037, 3038, 3003, 3004, 3005})
        ASSERT_NE(LCocoaMenuImpl::FindFirstItem(GetMainMenu(), id), nullptr) << id;
    FrameDialog window;
    CheckingToolBar bar;
    window.toolBar = &bar;
    // True comes first so that the false after it is a real change, not the default of an empty
    // map or of a fresh menu.
    for (bool on : {true, false, true}) {
        window.EditorTransport().SetLoopPlay(on);
        EXPECT_EQ(window.EditorTransport().IsLoopPlay(), on);
        EXPECT_EQ(Checked(119), on);
        EXPECT_EQ(bar.checked[119], on);
    }
    // The bar is declared after the window and is destroyed before it, so the window must let go
    // of the pointer here.
    window.toolBar = nullptr;

    // Indexed by the stored "PlaySpeed". The commands don't follow the index: 2 gives 3003 and 5
    // gives 3005, while normal speed, 3004, is index 3.
    const int speeds[] = {3033, 3034, 3003, 3004, 3035, 3005, 3036, 3037, 3038};
    // Starts at -1, where nothing has been written yet and the unset setting is tested; that only
    // works as the first round. 9 is the first index past the table.
    for (int index = -1; index <= 9; ++index) {
        if (index >= 0)
            WriteSettingInt("Settings", "PlaySpeed", index);
        // Unset and out-of-range indexes mean normal speed.
        const int expected = index >= 0 && index <= 8 ? speeds[index] : 3004;
        window.frameFacet.UpdatePlaySpeedChecks();
        // Looks at the whole group, so the mark of the previous round must have gone as well.
        for (int id : speeds)
            EXPECT_EQ(Checked(id), id == expected) << "index " << index << " item " << id;
    }
}

TEST_F(MainDialogFrame, RecordingFollowsTheRecorderStateAndTheTakeFlag)
{
    // State 1 alone is not recording, state 2 is. The take flag is enough by itself, even with the
    // recorder idle.
    struct Case
    {
        int32_t state;
        bool flag, recording;
    } cases[] = {{0, false, false}, {1, false, false}, {2, false, true}, {0, true, true}};
    for (const Case& c : cases) {
        FrameDialog window;
        window.recorder = c.state;
        window.frameFacet.recordingInProgress = c.flag;
        EXPECT_EQ(window.EditorTransport().IsRecording(), c.recording) << c.state << " " << c.flag;
    }
}

TEST_F(MainDialogFrame, RenamedFileCarriesItsRegionsByFileName)
{
    FrameDialog window;
    // Regions store the file's name without its folder; the frame's rename
    // hands whole paths, of any length.
    const std::string folder = "/music/" + std::string(300, 'o') + "/";
    // The name is free text and may mention the file, while fileName is what a rename matches on.
    // The two therefore have to be given separately.
    auto region = [](std::string name, std::string file) {
        RegionNode r;
        r.name = std::move(name);
        r.fileName = std::move(file);
        return r;
    };
    window.filesFacet.project.regions = {
        region("take.wav@0:00:01.00-0:00:02.00 of take.wav", "take.wav"),
        region("Other", "other.wav"),
        region("Case", "TAKE.WAV"), // letter case is not a different file here
    };
    // The new path comes first, the old one second.
    window.frameFacet.RenameProjectFile((folder + "take-final.wav").c_str(), (folder + "take.wav").c_str());
    auto it = window.filesFacet.project.regions.begin();
    EXPECT_EQ(it->fileName, "take-final.wav");
    // The old file name stands in the region's name twice, so replacing the first occurrence alone
    // would fail here.
    EXPECT_EQ(it->name, "take-final.wav@0:00:01.00-0:00:02.00 of take-final.wav") << "every occurrence";
    ++it;
    EXPECT_EQ(it->fileName, "other.wav");
    ++it;
    EXPECT_EQ(it->fileName, "take-final.wav");
    // Two regions changed, yet the list is refilled once for the whole rename.
    EXPECT_EQ(window.log, std::vector<std::string>{"region list"});
    window.log.clear();
    window.frameFacet.RenameFileInRegions("x.wav", "nothing.wav");
    EXPECT_TRUE(window.log.empty()) << "no region changed, no refresh";
}

// A shown main window with a sox-made file opened into a real cache.
class MainDialogUndo : public MainDialogFrame
{
protected:
    void SetUp() override
    {
        // The base comes first: it prepares the sandbox whose folder_ the cache path is built
        // from.
        MainDialogFrame::SetUp();
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
    }
    void TearDown() override
    {
        // The window goes before the cache folder is taken away and before the base runs the
        // remaining posts, so the open document is closed while its surroundings still stand.
        window_.DestroyWindow();
        SetCacheFolder("");
        MainDialogFrame::TearDown();
    }
    // Constructed together with the fixture, that is before SetUp runs. The top-level window
    // itself is made in SetUp, once the screens are set.
    FrameDialog window_;
};

TEST_F(MainDialogUndo, FortyEditsAllowTwentyEightUndosAndRedosBackToTheLastEdit)
{
    const std::string wav = MakeWav("forty.wav", "1");
    ASSERT_TRUE(window_.filesFacet.OpenFile(wav.c_str()));
    KRFileWindow* w = window_.Documents().GetActiveFileWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(IsUsableFileWindow(w));
    KREditDocument* d = w->Document();
    // Opening the file fills the first undo slot, which is the state that the edits below build
    // on.
    ASSERT_STREQ(d->Slot(d->UndoIndex()).actionName, "Load File");
    // Each edit deletes 100 frames at the start.
    std::vector<LSoundTime> lengths = {d->sound.GetLength()};
    for (int i = 0; i < 40; ++i) {
        // A new transaction for each round, so that each delete becomes an undo step of its own.
        UndoTransaction t(&window_);
        ASSERT_TRUE(t.Begin("Delete"));
        d->sound.DeleteRange(0, 100);
        ASSERT_TRUE(t.Commit());
        t.End();
        lengths.push_back(d->sound.GetLength());
    }
    // Stops here if an edit was lost, since the indexes below count on 41 entries.
    ASSERT_EQ(lengths.back(), 44100 - 4000);
    // A copy of the cut list after the last edit. Equal lengths don't prove equal content, so the
    // redone state is compared with this segment by segment.
    const LCutListAudio final = d->sound;

    for (int n = 1; n <= 28; ++n) {
        window_.OnCommand(9401, 0);
        // The first Undo gives lengths[39] = 40200, the 28th lengths[12] = 42900. The first twelve
        // edits can no longer be undone.
        EXPECT_EQ(d->sound.GetLength(), lengths[40 - n]) << "Undo " << n;
    }
    // The undos that worked must not have brought up a note; the one further Undo below then adds
    // exactly one.
    EXPECT_TRUE(window_.frameFacet.toolbarCallouts.empty());
    window_.OnCommand(9401, 0);
    ASSERT_EQ(window_.frameFacet.toolbarCallouts.size(), 1u);
    EXPECT_EQ(window_.frameFacet.toolbarCallouts[0], (std::pair<int, std::string>{9401, "No changes detected to Undo"}));
    EXPECT_EQ(d->sound.GetLength(), lengths[12]) << "the 29th Undo changed nothing";

    for (int n = 1; n <= 28; ++n) {
        window_.OnCommand(9402, 0);
        // The same steps in the other direction, from 42900 back to lengths[40] = 40100.
        EXPECT_EQ(d->sound.GetLength(), lengths[12 + n]) << "Redo " << n;
    }
    // Fatal on purpose: the loop moves an iterator over the one list while it walks the other, and
    // would run past the end if the counts differed.
    ASSERT_EQ(d->sound.SegmentCount(), final.SegmentCount());
    auto a = d->sound.GetSegments().begin();
    for (const LCutListSegment& b : final.GetSegments()) {
        EXPECT_EQ(a->id, b.id);
        EXPECT_EQ(a->offset, b.offset);
        EXPECT_EQ(a->length, b.length);
        ++a;
    }
    // One Redo past the last edit adds a second note and leaves the sound alone.
    window_.OnCommand(9402, 0);
    ASSERT_EQ(window_.frameFacet.toolbarCallouts.size(), 2u);
    EXPECT_EQ(window_.frameFacet.toolbarCallouts[1], (std::pair<int, std::string>{9402, "No changes detected to Redo"}));
    EXPECT_EQ(d->sound.GetLength(), lengths[40]);
}

TEST_F(MainDialogFrame, TransportStopRespectsTheGuideTheRecorderAndTheRecordMode)
{
    // The user's stop is refused during guide steps 12173 and 12174, before anything is called. A
    // stop not asked for by the user goes through at 12173. After a recording has ended, playback
    // stops too, unless the mode is 3 or unset; if the recorder refuses, the whole stop returns
    // false and playback isn't touched.
    struct Case
    {
        const char* name;
        int32_t recorder;
        bool takeFlag;
        int32_t guideStep;
        bool user;
        bool recordingStops;
        const char* mode; // "Recorder"/"Mode"; null unset (3)
        bool result;
        std::vector<std::string> log;
    } cases[] = {
        {"idle", 0, false, 0, true, true, nullptr, true, {"stop playback", "pause/scrub"}},
        {"guide level step", 1, false, 12173, true, true, nullptr, false, {}},
        {"guide stop step", 2, false, 12174, true, true, nullptr, false, {}},
        {"guide step, not asked by the user",
         1,
         false,
         12173,
         false,
         true,
         nullptr,
         true,
         {"stop recording"}},
        {"recording refuses", 1, false, 0, true, false, "1", false, {"stop recording (user)"}},
        {"mode 3 keeps playback", 1, false, 0, true, true, nullptr, true, {"stop recording (user)"}},
        {"other mode stops playback",
         2,
         false,
         0,
         true,
         true,
         "1",
         true,
         {"stop recording (user)", "stop playback", "pause/scrub"}},
        {"take flag alone",
         0,
         true,
         0,
         false,
         true,
         "0",
         true,
         {"stop recording", "stop playback", "pause/scrub"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting outlives the window, so a row that needs it unset has to delete what an
        // earlier row wrote.
        if (c.mode)
            WriteSettingString(kSettingsCurrentUser, "Recorder", "Mode", c.mode);
        else
            DeleteSetting("Recorder", "Mode");
        FrameDialog window;
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 400, 300, platform::kStyleTitled, false, nullptr));
        window.statusBar.Create(window.view.get());
        // A text that an idle status bar doesn't show, so the check below sees whether the stop
        // replaced it.
        window.statusBar.SetPartText("Recording...", 0);
        window.recorder = c.recorder;
        window.frameFacet.recordingInProgress = c.takeFlag;
        window.guideStep = c.guideStep;
        window.recordingStops = c.recordingStops;
        // Returns false in the rows where something held the stop back: the guide or the recorder.
        EXPECT_EQ(window.StopTransport(c.user), c.result);
        EXPECT_EQ(window.log, c.log);
        // The status text goes back to "Klangor" in just those rows where playback was stopped; in
        // the others the old text stays.
        const bool idle = std::find(c.log.begin(), c.log.end(), "stop playback") != c.log.end();
        EXPECT_STREQ(window.statusBar.GetText(0), idle ? "Klangor" : "Recording...");
        window.DestroyWindow();
        while (platform::RunLoop::Step(false)) {
        }
    }
}

TEST_F(MainDialogFrame, LowDiskSpaceNoticeLinksToTheAudioOptions)
{
    FrameDialog window;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 400, 300, platform::kStyleTitled, false, nullptr));
    window.frameFacet.ShowLowDiskSpaceMessage();
    // The same kind is expected after an edit with little space left, in
    // LowSpaceAfterAnEditWarnsAndShowsTheNotice.
    EXPECT_EQ(window.notificationsFacet.messageBarKind, 14);
    EXPECT_TRUE(window.messageBar.IsShown());
    EXPECT_EQ(window.messageBar.Text(),
              "You are running out of disk space. You can change your working folder to a "
              "different drive to load files or make changes to the currently open files.");
    EXPECT_EQ(window.messageBar.buttons[0].text, "Audio Options");
    EXPECT_EQ(window.messageBar.buttons[0].command, 9096);
    EXPECT_EQ(window.messageBar.closeButton.command, 11001);
    window.DestroyWindow();
}

// Gives "<missing>" for a file that can't be opened, which keeps an absent file apart from an
// empty one. The auto-save tests depend on that difference.
std::string Contents(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return "<missing>";
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text;
}

void Write(const std::string& path, const char* text)
{
    std::ofstream(path, std::ios::trunc) << text;
}

// Auto-save with the real file moves in the sandbox and the fake writer for the project itself. A
// is the auto-save, B its backup: an earlier A becomes B, the project is written to A, and B is
// deleted once that has succeeded.
class MainDialogAutoSave : public MainDialogFrame
{
protected:
    void SetUp() override
    {
        // folder_ is needed for both paths, so the base's SetUp runs first.
        MainDialogFrame::SetUp();
        // The project needs a document, because without one nothing is written, as the last
        // auto-save test shows.
        window_.filesFacet.project.AddDocument(
            KREditDocumentPtr::Adopt(new KREditDocument("/music/a.wav", LCutListAudio())), false);
        a_ = folder_ + "/autosave.krp";
        b_ = folder_ + "/autosave.bak.krp";
        window_.frameFacet.autoSave.autoSavePath = a_;
        window_.frameFacet.autoSave.backupPath = b_;
    }
    FrameDialog window_;
    std::string a_, b_;
};

TEST_F(MainDialogAutoSave, BackupOfAnUncleanExitSurvivesUntilOverwritingIsAllowed)
{
    Write(a_, "last auto-save\n");
    Write(b_, "backup left by a crash\n");
    // Two attempts, since a refusal must not use up the protection: the second has to be turned
    // down like the first, before the writer is reached.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(window_.frameFacet.AutoSaveProject(), EEXIST);
        EXPECT_EQ(Contents(a_), "last auto-save\n") << "not rewritten";
        EXPECT_EQ(Contents(b_), "backup left by a crash\n");
        EXPECT_EQ(window_.writes, 0);
    }
    // A write that fails still keeps the backup.
    window_.frameFacet.autoSave.overwriteAllowed = true;
    // With a backup already there, the earlier A is not moved over it. After the failed write A is
    // gone, and B still holds what the crash left.
    window_.writeError = ENOSPC;
    EXPECT_EQ(window_.frameFacet.AutoSaveProject(), ENOSPC);
    EXPECT_EQ(Contents(b_), "backup left by a crash\n");
    EXPECT_EQ(Contents(a_), "<missing>");
    window_.writeError = 0;
    EXPECT_EQ(window_.frameFacet.AutoSaveProject(), 0);
    // Number 2, because the failed attempt counted as the first write.
    EXPECT_EQ(Contents(a_), "project 2\n");
    EXPECT_EQ(Contents(b_), "<missing>") << "deleted after a good write";
}

TEST_F(MainDialogAutoSave, EarlierAutoSaveBecomesTheBackupUntilTheWriteSucceeds)
{
    struct Case
    {
        const char* name;
        bool otherDevice; // A on /dev/shm: the move is a copy and a deletion
    } cases[] = {{"same file system", false}, {"across file systems", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The backup stays in the sandbox while A moves to another device, where a plain rename
        // between the two can't work.
        if (c.otherDevice) {
            char tmpl[] = "/dev/shm/klangor-autosave-XXXXXX";
            if (!mkdtemp(tmpl))
                GTEST_SKIP() << "no /dev/shm";
            struct stat shm, tmp;
            ASSERT_EQ(stat(tmpl, &shm), 0);
            ASSERT_EQ(stat(folder_.c_str(), &tmp), 0);
            // On the same device the case would test nothing new, so it is skipped after removing
            // the folder just made. The first case has run in full by then.
            if (shm.st_dev == tmp.st_dev) {
                rmdir(tmpl);
                GTEST_SKIP() << "/dev/shm is on the same file system";
            }
            a_ = std::string(tmpl) + "/autosave.krp";
            window_.frameFacet.autoSave.autoSavePath = a_;
        }
        // Both cases share one window; counting from 0 again gives them the same "project"
        // numbers.
        window_.writes = 0;
        Write(a_, "earlier auto-save\n");
        window_.writeError = EIO;
        EXPECT_EQ(window_.frameFacet.AutoSaveProject(), EIO);
        // The move took A away and the failed write put nothing in its place, so the backup is the
        // one copy left.
        EXPECT_EQ(Contents(a_), "<missing>");
        EXPECT_EQ(Contents(b_), "earlier auto-save\n") << "kept while no good write exists";
        // The next attempt finds the backup: it waits for overwriting.
        window_.writeError = 0;
        // Refused before the writer is called, so this attempt doesn't raise the count; the next
        // good write is number 2.
        EXPECT_EQ(window_.frameFacet.AutoSaveProject(), EEXIST);
        window_.frameFacet.autoSave.overwriteAllowed = true;
        EXPECT_EQ(window_.frameFacet.AutoSaveProject(), 0);
        EXPECT_EQ(Contents(a_), "project 2\n");
        EXPECT_EQ(Contents(b_), "<missing>");
        // Put back so that the following save, and the next case, start under the stricter
        // setting.
        window_.frameFacet.autoSave.overwriteAllowed = false;
        // A good first write leaves no backup behind.
        Write(a_, "earlier auto-save\n");
        // Works without permission to overwrite, since no backup was in the way when it began.
        EXPECT_EQ(window_.frameFacet.AutoSaveProject(), 0);
        EXPECT_EQ(Contents(a_), "project 3\n");
        EXPECT_EQ(Contents(b_), "<missing>");
        if (c.otherDevice) {
            // This folder lies outside the sandbox, so the test removes it itself; the file goes
            // first, because rmdir takes empty folders only.
            unlink(a_.c_str());
            rmdir(a_.substr(0, a_.rfind('/')).c_str());
        }
    }
}

TEST_F(MainDialogAutoSave, WithoutDocumentsTheAutoSaveGoesOnlyWhenOverwritingIsAllowed)
{
    window_.filesFacet.project.documents.clear();
    Write(a_, "old\n");
    // Having nothing to save is a success, not an error, and by itself it doesn't remove the old
    // auto-save.
    EXPECT_EQ(window_.frameFacet.AutoSaveProject(), 0);
    EXPECT_EQ(Contents(a_), "old\n");
    window_.frameFacet.autoSave.overwriteAllowed = true;
    EXPECT_EQ(window_.frameFacet.AutoSaveProject(), 0);
    // Once overwriting is allowed, the old auto-save is deleted; the writer isn't called in either
    // round.
    EXPECT_EQ(Contents(a_), "<missing>");
    EXPECT_EQ(window_.writes, 0);
}

TEST_F(MainDialogUndo, LowSpaceAfterAnEditWarnsAndShowsTheNotice)
{
    const std::string wav = MakeWav("low.wav", "1");
    ASSERT_TRUE(window_.filesFacet.OpenFile(wav.c_str()));
    KRFileWindow* w = window_.Documents().GetActiveFileWindow();
    ASSERT_TRUE(IsUsableFileWindow(w));
    const std::string work = folder_ + "/work";
    mkdir(work.c_str(), 0700);
    // Points the program to a working folder inside the sandbox; both settings are written because
    // the first one turns the default folder off.
    WriteSettingString(kSettingsCurrentUser, "Settings", "UseDefaultWorkingDir", "0");
    WriteSettingString(kSettingsCurrentUser, "Settings", "WorkingFolder", work.c_str());
    // Installed after the file was opened, so only the edit meets the low figure.
    SetFreeDiskSpaceProbe([](const char*) { return uint64_t(1000); });
    // Drops whatever opening the file reported, so that the count below belongs to the edit.
    alerts_.clear();
    UndoTransaction t(&window_);
    ASSERT_TRUE(t.Begin("Delete"));
    w->Document()->sound.DeleteRange(0, 100);
    EXPECT_TRUE(t.Commit()) << "the edit stands; only saving it is in doubt";
    t.End();
    // Taken back before the checks, because a failing ASSERT would leave the test with the probe
    // still in place.
    SetFreeDiskSpaceProbe(nullptr);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0],
              "Low Disk Space|The last action you performed to the file \"" + wav +
                  "\" might not be saved because you have very low free disk space. Please try saving "
                  "the file to a different location or making more space by removing unwanted files "
                  "then try again.");
    EXPECT_EQ(window_.notificationsFacet.messageBarKind, 14);
    // 44100 - 100: the deletion was kept in spite of the warning.
    EXPECT_EQ(w->Document()->sound.GetLength(), 44000);
    // The edit is reported once as finished, with the warning making no difference.
    EXPECT_EQ(window_.frameFacet.assistantActions.Actions(), std::vector<uint32_t>{kActionFinishedEdit});
}

TEST_F(MainDialogFrame, NewFileWindowsRespectTheLimitAndTheArrangementSettings)
{
    // Unset means no tiling but silence detection. The second row turns both round, the third
    // writes the defaults out, so each setting is seen to act by itself.
    struct Case
    {
        const char* arrange;   // "Settings"/"AutoArrangeWindows"; null unset
        const char* detection; // "Settings"/"SilenceDetectionEnable"; null unset
        std::vector<std::string> log;
    } cases[] = {
        {nullptr, nullptr, {"views (new file)", "silence"}},
        {"1", "0", {"views (new file)", "tile"}},
        {"0", "1", {"views (new file)", "silence"}},
    };
    for (const Case& c : cases) {
        for (const auto& [name, value] :
             {std::pair<const char*, const char*>{"AutoArrangeWindows", c.arrange},
              {"SilenceDetectionEnable", c.detection}}) {
            if (value)
                WriteSettingString(kSettingsCurrentUser, "Settings", name, value);
            else
                DeleteSetting("Settings", name);
        }
        FrameDialog window;
        EXPECT_TRUE(window.frameFacet.AddFileWindow(std::make_unique<KRFileWindow>(nullptr, "/music/a.wav", nullptr)));
        // The views' own refresh is not what is asked here.
        window.log.erase(std::remove(window.log.begin(), window.log.end(), "pause/scrub"), window.log.end());
        EXPECT_EQ(window.log, c.log);
        EXPECT_EQ(window.creationFacet.GetOpenFileCount(), 1);
    }
    FrameDialog full;
    // AttachFileWindow fills the window directly up to the limit, without going through the
    // frame's own check and refreshes.
    for (int i = 0; i < 45; ++i)
        full.creationFacet.AttachFileWindow(std::make_unique<KRFileWindow>(nullptr, "/music/a.wav", nullptr));
    // Clears what the attaching left behind, so that the empty log below speaks for the refused
    // window alone.
    full.log.clear();
    alerts_.clear();
    // The 46th window is turned down with one alert, and neither the views nor the silence
    // detection is asked for anything.
    EXPECT_FALSE(full.frameFacet.AddFileWindow(std::make_unique<KRFileWindow>(nullptr, "/music/b.wav", nullptr)));
    EXPECT_TRUE(full.log.empty());
    EXPECT_EQ(full.creationFacet.GetOpenFileCount(), 45);
    ASSERT_EQ(alerts_.size(), 1u);
}

TEST_F(MainDialogFrame, CurrentWindowStaysVisibleWhileClosingAndUndoNeedsAFile)
{
    FrameDialog window;
    window.refreshFacet.BuildTabbedToolBar(); // the open-a-file callout stands on its Open button
    alerts_.clear();
    window.OnCommand(9401, 0);
    window.OnCommand(9402, 0);
    // Both commands point to 1002, the Open button, and not to 9401 or 9402 as they do when a file
    // is open but has no step left.
    EXPECT_EQ(window.frameFacet.toolbarCallouts,
              (std::vector<std::pair<int, std::string>>{{1002, "Open an audio file to use Undo"},
                                                        {1002, "Open an audio file to use Redo"}}))
        << "the open-a-file prompt for each, not the no-changes note";
    EXPECT_TRUE(alerts_.empty());
    window.frameFacet.toolbarCallouts.clear();

    window.creationFacet.AttachFileWindow(std::make_unique<KRFileWindow>(nullptr, "/music/a.wav", nullptr));
    KRFileWindow* w = window.Documents().GetCurrentFileWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(window.Documents().GetActiveFileWindow(), w);
    // While the list is locked a closed window stays in it, so code walking the list keeps valid
    // entries.
    window.Documents().LockFileWindowList();
    window.creationFacet.CloseFileWindow(w); // deferred while the list is held
    // The two calls differ exactly here: a window that is closing is no longer active, but it
    // remains current until it has really gone.
    EXPECT_EQ(window.Documents().GetActiveFileWindow(), nullptr);
    EXPECT_EQ(window.Documents().GetCurrentFileWindow(), w);
    window.Documents().UnlockFileWindowList();
    // Unlocking carries out the deferred close. w may no longer be dereferenced after this, so the
    // check asks the list instead.
    EXPECT_EQ(window.Documents().GetCurrentFileWindow(), nullptr);
}

} // namespace
