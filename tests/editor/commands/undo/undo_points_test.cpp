// Undo points, Undo and Redo and the edit guards on the frame side, driven
// through a recording frame over real file windows (headless views in a host
// window) whose sounds are sox-made WAVs rendered into real caches.

#include "editor/commands/editor_frame.h"
#include "editor/commands/edits/separate_channel.h"
#include "editor/commands/undo/undo_transaction.h"

#include "audio/analysis/cache_retention.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/alert.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks how edits, Undo, Redo and the guards before an edit behave when real file windows sit in
// a host window. A recording frame implements the editor's interfaces itself and writes the calls
// that matter into one log, so the order of steps can be compared across interfaces. The fixture
// opens a window over a sound, makes it the active one and runs deletions through an undo
// transaction. Tests then compare the sound, the undo slots, the events sent to the host and the
// log. The last part checks the recent-effects setting and the assistant bar's action list without
// a window.
struct HostWindow : LLayoutWindow
{
    // A separate method because a fatal assertion can't be used in a constructor.
    void Make(int w, int h)
    {
        ASSERT_TRUE(
            CreateTopLevelWindow(this, w, h, platform::kStyleTitled | platform::kStyleResizable, false, nullptr));
        isOpen = true;
    }
    ~HostWindow() override
    {
        // The fixture normally destroys the host in its teardown. This covers a host that is still
        // alive when the object goes.
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

struct HostEvents : LWindowEventHandler
{
    // The ids are kept in order of arrival and the two parameters are dropped. Tests clear the
    // list before a step to see just that step's events.
    std::vector<int32_t> codes;
    void OnMessage(int32_t id, int64_t, int64_t) override { codes.push_back(id); }
};

// The frame as the main window would be, recording what the editing code asks.
class RecordingFrame : public KREditorFrame,
                       public KREditorDocuments,
                       public KREditorWindowScope,
                       public KREditorProgressOwner,
                       public KREditorTranscriptNotice,
                       public KREditorUndoLabels,
                       public KREditorActiveFileRefresh,
                       public KREditorWindowNotes,
                       public KREditorProject,
                       public KREditorProjectRegions,
                       public KREditorProjectFile,
                       public KREditorSavedFilePreview,
                       public KREditorVideoExport,
                       public KREditorProjectSaves,
                       public KREditorSaveFormat,
                       public KREditorTools,
                       public KREditorRegionPicker,
                       public KREditorSpeechSynthesis,
                       public KREditorTransport,
                       public KREditorViews
{
public:
    // The accessors hand back this same object, so calls made through different interfaces end up
    // in one log in their true order.
    KREditorDocuments& EditorDocuments() override { return *this; }
    KREditorWindowScope& EditorWindowScope() override { return *this; }
    KREditorProject& EditorProject() override { return *this; }
    KREditorProgressOwner& EditorProgressOwner() override { return *this; }
    // No window: boxes and progress windows have no owner.
    platform::View* ProgressOwnerView() override { return nullptr; }
    LWindow* ProgressOwnerWindow() override { return nullptr; }
    KREditorTranscriptNotice& EditorTranscriptNotice() override { return *this; }
    KREditorUndoLabels& EditorUndoLabels() override { return *this; }
    KREditorActiveFileRefresh& EditorActiveFileRefresh() override { return *this; }
    KREditorWindowNotes& EditorWindowNotes() override { return *this; }
    KREditorProjectFile& EditorProjectFile() override { return *this; }
    KREditorProjectRegions& EditorProjectRegions() override { return *this; }
    KREditorSavedFilePreview& EditorSavedFilePreview() override { return *this; }
    KREditorVideoExport& EditorVideoExport() override { return *this; }
    KREditorProjectSaves& EditorProjectSaves() override { return *this; }
    KREditorSaveFormat& EditorSaveFormat() override { return *this; }
    KREditorTools& EditorTools() override { return *this; }
    KREditorRegionPicker& EditorRegionPicker() override { return *this; }
    KREditorSpeechSynthesis& EditorSpeechSynthesis() override { return *this; }
    KREditorTransport& EditorTransport() override { return *this; }
    KREditorViews& EditorViews() override { return *this; }
    bool RunSelectRegionDialog(KRFileWindow*, const char*) override { return false; }
    bool SynthesizeSpeechToFile(const char*, const char*) override { return false; }
    void AutoTrim() override {}
    void DisableAutoTrimRegions() override {}
    void PreviewSavedFile() override {}
    void BookmarkInsertedFile(KRFileWindow*, LSoundTime, LSoundTime) override {}
    std::vector<KRTabbedFileWindow*>& LockFileWindowList() override { return list; }
    void UnlockFileWindowList() override {}
    int32_t GetCloseState() const override { return 0; }
    bool IsAllFilesSelected() override { return false; }
    bool ConformToSaveFormat(const char*, LCutListAudio*) override { return false; }
    int BuildSoundCacheForSave(const char*, KRFileWindow*, LCutListAudio*, LMP3LosslessContext*) override
    {
        return 2;
    }
    void NotifyTranscriptEditor(KRFileWindow*) override {}
    void RenameProjectFile(const char*, const char*) override {}
    int AutoSaveProject() override
    {
        log.push_back("autosave");
        return 0;
    }
    // Active and current are the same window here, so a test need not care which of the two the
    // editing code asks for.
    KRFileWindow* GetActiveFileWindow() override { return active; }
    KRFileWindow* GetCurrentFileWindow() override { return active; }
    // There is no project, so the edits run as they would on a file opened alone.
    KRProject* GetProject() override { return nullptr; }
    const KRProject* GetProject() const override { return nullptr; }
    bool StopTransport(bool user) override
    {
        // Logged before the answer is given, so a refused stop leaves an entry too. The text tells
        // a stop on the user's behalf from an internal one.
        log.push_back(user ? "stop user" : "stop");
        return stopOk;
    }
    void PlayFromCursor() override { log.push_back("play"); }
    bool IsPlaying() override { return false; }
    bool IsLoopPlay() override { return false; }
    void SetLoopPlay(bool) override {}
    bool IsRecording() override { return false; }
    void UpdateFileDependentViews(bool) override { log.push_back("views"); }
    void RefreshActiveFileState(KRFileWindow*) override { log.push_back("refresh"); }
    void RefreshActiveFileState(bool, KRFileWindow*) override {}
    void AddRecentFile(const char*) override {}
    void UpdateUndoRedoLabels() override { log.push_back("labels"); }
    void UpdateSelectionStatus() override {}
    void UpdateCommandBarStates() override {}
    void UpdatePlaySpeedChecks() override {}
    void RefreshRegions() override { log.push_back("regions"); }
    void ShiftProjectRegions(LSoundTime, int64_t) override {}
    bool SaveProject() override { return false; }
    bool SaveProjectToPath(const char*) override { return false; }
    bool SaveProjectAs() override { return false; }
    void ExportToVideo() override {}
    void DeleteRegionsInRange(LSoundTime, LSoundTime) override {}
    bool ShowNewFileWindow(std::unique_ptr<KRFileWindow>) override { return false; }
    void NoteAction(uint32_t action) override { log.push_back("note " + std::to_string(action)); }
    void ShowLowDiskSpaceMessage() override { log.push_back("low disk bar"); }
    void RunSilenceDetection() override { log.push_back("silence"); }
    void RunTrimAnalysis() override { log.push_back("trim"); }
    RegionList* ProjectRegions() override { return &regions; }

    // The separate-channel steps, recorded instead of run when asked.
    bool fillChannelSteps = false;
    bool mergeOk = true; // false: the user declined the length change
    bool ExtractSeparateChannel(KRFileWindow* w, LTaskContext* task) override
    {
        if (!fillChannelSteps)
            return KREditorFrame::ExtractSeparateChannel(w, task);
        log.push_back("extract");
        return true;
    }
    bool MergeSeparateChannel(KRFileWindow* w, LTaskContext* task) override
    {
        if (!fillChannelSteps)
            return KREditorFrame::MergeSeparateChannel(w, task);
        log.push_back("merge");
        return mergeOk;
    }
    void DropSavedFullSound() override
    {
        // Unlike the two steps above, this one is logged and then also run for real, whatever the
        // switch says.
        log.push_back("drop");
        KREditorFrame::DropSavedFullSound();
    }

    std::vector<KRTabbedFileWindow*> list;
    KRFileWindow* active = nullptr;
    bool stopOk = true;
    RegionList regions;
    std::vector<std::string> log;
};

// Owns the host, the frame and the file windows of a test. The frame holds a plain pointer to the
// active window, so the windows have to outlive their use through the frame.
class UndoPoints : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The screen comes before the first window and is larger than the 900 x 700 host.
        platform::headless::SetScreens({1920, 1080}, 1.0);
        host.Make(900, 700);
        RegisterWindowEventHandler(&host, &events);
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
    }
    void TearDown() override
    {
        // The file windows are children of the host, so they are destroyed while it still exists.
        for (auto& w : windows)
            w->DestroyWindow();
        windows.clear();
        // The handler is taken off before the host is destroyed, so the recorder hears nothing of
        // the teardown.
        UnregisterWindowEventHandler(&host);
        if (host.IsAlive())
            host.DestroyWindow();
        platform::SetAlertPresenter(nullptr);
        // The disk test installs its own probe. Clearing it here keeps made-up figures from
        // reaching the next test.
        SetFreeDiskSpaceProbe(nullptr);
        // Work posted to the run loop outlives the windows. It is run off here so that none of it
        // fires in a later test.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        DocumentFixture::TearDown();
    }

    // A placed file window over the sound, loaded as the open command does
    // (first state "Load File"), and made the frame's active window.
    KRFileWindow* Open(const LCutListAudio& sound)
    {
        auto w = std::make_unique<KRFileWindow>(host.view.get(), (root_ + "/take.wav").c_str(), &sound);
        w->AttachToParent(&host);
        w->SetRect(0, 0, 800, 600);
        w->Create();
        w->isOpen = true;
        // This fills slot 1, the floor of the history. Later edits take slots 2, 3 and so on, and
        // the tests count on these numbers.
        w->Document()->PushUndoState("Load File", true, nullptr);
        // Cleared after the push so that loading doesn't count as a change to the document.
        w->Document()->modified = 0;
        frame.active = w.get();
        // Moving the owner into the list doesn't move the window itself, so the pointer given to
        // the frame stays valid.
        windows.push_back(std::move(w));
        // Events raised while opening are dropped, so tests see just what their own steps cause.
        events.codes.clear();
        return frame.active;
    }

    // One recorded edit: deletes the first `frames` of the sound.
    bool Delete(LSoundTime frames, bool commit = true)
    {
        // Begin stores the state, the sound is changed in place, Commit accepts the change and End
        // closes the edit. An End without a Commit puts the stored state back. A refused Begin
        // returns before anything has been changed.
        UndoTransaction t(&frame);
        if (!t.Begin("Delete"))
            return false;
        t.Window()->Document()->sound.DeleteRange(0, frames);
        // With commit false, Commit isn't called at all, which stands for an edit cancelled after
        // it has run.
        const bool ok = commit && t.Commit();
        t.End();
        return ok;
    }

    HostWindow host;
    HostEvents events;
    RecordingFrame frame;
    std::vector<std::unique_ptr<KRFileWindow>> windows;
    std::vector<std::string> alerts;
};

TEST_F(UndoPoints, CommittedEditKeepsItsStateAndRunsTheAfterEditStepsInOrder)
{
    LCutListAudio take;
    MakeTake(8000, &take);
    struct Case
    {
        const char* autoPlay; // "Settings"/"AutoPlaybackAfterEffects"; null unset
        bool plays;
    } cases[] = {{nullptr, false}, {"0", false}, {"1", true}};
    // The unset case has to come first, because the loop never removes the setting once it has
    // been written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.autoPlay ? c.autoPlay : "unset");
        if (c.autoPlay)
            WriteSettingString(kSettingsCurrentUser, "Settings", "AutoPlaybackAfterEffects", c.autoPlay);
        KRFileWindow* w = Open(take);
        frame.log.clear();
        ASSERT_TRUE(Delete(1000));
        // Playback starts after the autosave, and the note comes last whether or not the sound
        // plays.
        std::vector<std::string> expected = {"labels", "refresh", "autosave"};
        if (c.plays)
            expected.push_back("play");
        expected.push_back("note 524288");
        EXPECT_EQ(frame.log, expected);
        KREditDocument* d = w->Document();
        EXPECT_EQ(d->sound.GetLength(), 7000);
        EXPECT_EQ(d->modified, 1);
        EXPECT_EQ(events.codes, std::vector<int32_t>{132}) << "the host hears the document changed";
        // A slot holds the state from before an edit under the name of that edit, so the newest
        // slot carries the label for Undo.
        EXPECT_STREQ(d->Slot(d->UndoIndex()).actionName, "Delete");
        EXPECT_TRUE(d->CanUndo());
        EXPECT_FALSE(d->CanRedo());
    }
}

TEST_F(UndoPoints, UncommittedEditRestoresTheDocumentAndLeavesEarlierStatesAlone)
{
    LCutListAudio take;
    MakeTake(8000, &take);
    KRFileWindow* w = Open(take);
    KREditDocument* d = w->Document();
    ASSERT_TRUE(Delete(1000));
    ASSERT_TRUE(Delete(500));
    // Slot 1 is the load and the two deletions took slots 2 and 3, so this is 3.
    const uint32_t index = d->UndoIndex();
    // Copied into a string, because the slot's own text could change during the edit that follows.
    const std::string undoName = d->Slot(index).actionName;
    // A selection is set so that the restore has to bring back more than the sound.
    d->selectionStart = 100;
    d->selectionEnd = 900;
    d->cursor = 100;
    frame.log.clear();

    // Cancelled after the edit ran: End without Commit.
    EXPECT_FALSE(Delete(2000, false));
    // Two committed deletions leave 8000 - 1000 - 500 = 6500 frames, and the 2000 taken by the
    // cancelled edit are back.
    EXPECT_EQ(d->sound.GetLength(), 6500);
    EXPECT_EQ(d->selectionStart, 100);
    EXPECT_EQ(d->selectionEnd, 900);
    EXPECT_EQ(d->UndoIndex(), index);
    EXPECT_EQ(d->Slot(index).actionName, undoName) << "the Undo label stays";
    // A cancelled edit must leave nothing behind that could later be offered as Redo.
    EXPECT_FALSE(d->Slot(index + 1).HoldsState());
    EXPECT_FALSE(d->Slot(index + 2).HoldsState());
    EXPECT_FALSE(d->CanRedo());

    // Both earlier edits still undo, back to the loaded sound.
    EXPECT_TRUE(frame.RestoreUndoStateForActive(kUndoNewest));
    EXPECT_EQ(d->sound.GetLength(), 7000);
    EXPECT_TRUE(frame.RestoreUndoStateForActive(kUndoNewest));
    EXPECT_EQ(d->sound.GetLength(), 8000);
    // The load state is the floor: once it is reached, a further Undo is refused.
    EXPECT_FALSE(frame.RestoreUndoStateForActive(kUndoNewest));
}

TEST_F(UndoPoints, UndoAndRedoWalkTheRingAndRunTheSuggestionSteps)
{
    LCutListAudio take;
    MakeTake(8000, &take);
    KRFileWindow* w = Open(take);
    KREditDocument* d = w->Document();
    ASSERT_TRUE(Delete(1000));
    ASSERT_TRUE(Delete(1000));
    // The sound starts at 6000 frames after two deletions. The steps go back to 7000 and 8000,
    // then forward to 7000 and 6000, and each step relies on the one before.
    struct Step
    {
        bool undo;
        LSoundTime length;
        int32_t event;
        const char* suggestion; // silence detection or trim analysis
    } steps[] = {
        {true, 7000, 132, "silence"}, // one more Undo is left
        {true, 8000, 133, "trim"},    // back at the loaded (saved) state
        {false, 7000, 132, "silence"},
        {false, 6000, 132, "silence"},
    };
    for (const Step& s : steps) {
        frame.log.clear();
        events.codes.clear();
        ASSERT_TRUE(s.undo ? frame.RestoreUndoStateForActive(kUndoNewest) : frame.RedoUndoState(kUndoNewest));
        EXPECT_EQ(d->sound.GetLength(), s.length);
        EXPECT_EQ(events.codes, std::vector<int32_t>{s.event});
        // The transport is stopped before anything is restored, and labels and views are refreshed
        // afterwards.
        std::vector<std::string> expected = {"stop user", "labels", "refresh", "views"};
        // Redo saves the project automatically and Undo does not. The save falls between the view
        // update and the regions.
        if (!s.undo)
            expected.push_back("autosave");
        expected.push_back("regions");
        expected.push_back(s.suggestion);
        EXPECT_EQ(frame.log, expected) << (s.undo ? "undo" : "redo");
    }
    EXPECT_FALSE(frame.RedoUndoState(kUndoNewest)) << "nothing left to redo";

    // Suggestions off: none of the two steps runs.
    WriteSettingString(kSettingsCurrentUser, "Settings", "SilenceDetectionEnable", "0");
    frame.log.clear();
    ASSERT_TRUE(frame.RestoreUndoStateForActive(kUndoNewest));
    // With the setting off, the region refresh is the last step, where a suggestion used to
    // follow.
    EXPECT_EQ(frame.log.back(), "regions");

    // A refused stop keeps Redo from running.
    frame.stopOk = false;
    EXPECT_FALSE(frame.RedoUndoState(kUndoNewest));
    EXPECT_EQ(d->sound.GetLength(), 7000);
}

TEST_F(UndoPoints, HistoryJumpTakesTheSelectionFromTheSlotBefore)
{
    LCutListAudio take;
    MakeTake(8000, &take);
    KRFileWindow* w = Open(take);
    KREditDocument* d = w->Document();
    // Each edit starts from its own selection.
    const LSoundTime selections[3][2] = {{10, 20}, {30, 40}, {50, 60}};
    for (const auto& sel : selections) {
        d->selectionStart = sel[0];
        d->selectionEnd = sel[1];
        d->cursor = sel[0];
        ASSERT_TRUE(Delete(100));
    }
    // Slots: 1 Load, 2 before edit 1, 3 before edit 2, 4 before edit 3.
    ASSERT_EQ(d->UndoIndex(), 4u);
    // The flag picks where the selection comes from: true takes it from the slot before, false
    // from the slot itself. The sound comes from the given slot in both cases.
    d->CopyStateFrom(3, true, nullptr);
    EXPECT_EQ(d->sound.GetLength(), 7900) << "the sound of slot 3";
    EXPECT_EQ(d->selectionStart, 10) << "the selection of slot 2";
    EXPECT_EQ(d->selectionEnd, 20);
    d->CopyStateFrom(3, false, nullptr);
    EXPECT_EQ(d->selectionStart, 30);
    // An empty saved selection comes back as the cursor.
    d->selectionStart = d->selectionEnd = 0;
    d->cursor = 77;
    d->PushUndoState("Nothing selected", true, nullptr);
    // The push has just made this slot the newest, so the copy reads back the state saved one line
    // earlier.
    d->CopyStateFrom(d->UndoIndex(), false, nullptr);
    EXPECT_EQ(d->selectionStart, 77);
    EXPECT_EQ(d->selectionEnd, 77);
}

TEST_F(UndoPoints, SeparateChannelEditTakesTheChannelOutAndMergesItBack)
{
    // Left a constant, right a ramp: one second of stereo at 44100 Hz.
    constexpr LSoundTime kFrames = 44100;
    // 44100 / 4 = 11025 frames, the number that the alert reports as 250 milliseconds.
    constexpr LSoundTime kQuarter = kFrames / 4; // 250 ms
    // Samples are interleaved, left then right. The ramp repeats every 20000 frames, and 11025 is
    // no multiple of that, so a shifted right channel can't look like an unshifted one. The
    // constant left would show any mixing of the channels.
    std::vector<int16_t> samples;
    for (LSoundTime i = 0; i < kFrames; ++i) {
        samples.push_back(1000);
        samples.push_back(int16_t(i % 20000));
    }
    LCutListAudio take;
    MakeTakeFromSamples(samples, 2, &take);
    KRFileWindow* w = Open(take);
    KREditDocument* d = w->Document();
    w->separateChannelView = true;
    d->channelEditMode = 2;
    // Channels count from 0, so 1 is the right one.
    w->editedChannel = 1;

    // The right channel loses its first 250 ms; the question is answered "Proceed".
    ASSERT_TRUE(Delete(kQuarter));
    // The presenter answers with the first button, which lets the merge go ahead.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("shrink the audio in this channel by 250 milliseconds"), std::string::npos)
        << alerts[0];
    ASSERT_EQ(d->sound.GetChannels(), 2);
    // The right channel became 11025 frames shorter, yet the stereo sound keeps its length because
    // the merge fills the end of that channel with silence.
    ASSERT_EQ(d->sound.GetLength(), kFrames);
    // The full sound set aside during a channel edit must be let go once the edit is complete.
    EXPECT_FALSE(HoldsSavedFullSound(frame.savedFullSound));

    LSoundSource source;
    CreateCutListSource(source, d->sound);
    std::vector<float> merged(size_t(kFrames) * 2);
    for (LSoundTime done = 0; done < kFrames;) {
        // Reads are limited to one stream block, and the last one takes what is left. The target
        // offset is doubled because each frame holds two samples.
        const LSoundTime n = std::min(kFrames - done, kStreamBlockFrames);
        source->Read(merged.data() + done * 2, n);
        done += n;
    }
    for (LSoundTime i = 0; i < kFrames; ++i) {
        ASSERT_FLOAT_EQ(merged[i * 2], 1000 / 32767.0f) << "left at " << i;
        // Frame i of the right channel now holds what was at i + 11025. Frame 0 has 11025 / 32767,
        // frame 10000 has 21025 % 20000 = 1025 over 32767, and from frame 33075 on there is
        // silence.
        const float right = i < kFrames - kQuarter ? float((i + kQuarter) % 20000) / 32767.0f : 0.0f;
        ASSERT_FLOAT_EQ(merged[i * 2 + 1], right) << "right at " << i;
    }

    // Undo gives back the sound from before the edit, both channels.
    ASSERT_TRUE(frame.RestoreUndoStateForActive(kUndoNewest));
    EXPECT_EQ(d->sound.GetChannels(), 2);
    EXPECT_EQ(d->sound.GetLength(), kFrames);
}

TEST_F(UndoPoints, SeparateChannelStepsRunInTheirPlaces)
{
    LCutListAudio take;
    // 2000 samples in two channels are 1000 frames.
    MakeTakeFromSamples(std::vector<int16_t>(2000, 100), 2, &take);
    KRFileWindow* w = Open(take);
    KREditDocument* d = w->Document();
    w->separateChannelView = true;
    d->channelEditMode = 2;

    // Recorded instead of run: extraction after the push, the merge before the disk check.
    frame.fillChannelSteps = true;
    frame.log.clear();
    EXPECT_TRUE(Delete(100));
    EXPECT_EQ(frame.log,
              (std::vector<std::string>{"labels", "extract", "merge", "refresh", "autosave", "note 524288"}));
    // As the extraction was just recorded, the deletion worked on the stereo sound itself: 1000 -
    // 100 = 900 frames.
    EXPECT_EQ(d->sound.GetLength(), 900);

    // A declined merge ends the edit uncommitted: the sound comes back.
    frame.mergeOk = false;
    const uint32_t before = d->UndoIndex();
    frame.log.clear();
    EXPECT_FALSE(Delete(100));
    EXPECT_EQ(d->sound.GetLength(), 900);
    EXPECT_EQ(d->UndoIndex(), before);
    // Just the steps up to the declined merge are compared in order. What follows is checked by
    // counting, so the order of the clean-up is left open.
    EXPECT_EQ(std::vector<std::string>(frame.log.begin(), frame.log.begin() + 3),
              (std::vector<std::string>{"labels", "extract", "merge"}));
    EXPECT_EQ(std::count(frame.log.begin(), frame.log.end(), "drop"), 1) << "the saved full sound goes";
    // An edit that didn't commit must not save the project.
    EXPECT_EQ(std::count(frame.log.begin(), frame.log.end(), "autosave"), 0);
}

// The disk test needs more than length x 4 x channels free bytes.
uint64_t gFreeBytes = 0;

TEST_F(UndoPoints, EditableWindowNeedsAudioRoomAndAStoppedTransport)
{
    // The probe captures nothing, so it reads the figure from a global that the test can change
    // between calls.
    SetFreeDiskSpaceProbe([](const char*) { return gFreeBytes; });
    const std::string work = root_ + "/work";
    // The folder has to exist, because a path that is no folder skips the disk test, as the end of
    // this test shows.
    mkdir(work.c_str(), 0700);
    WriteSettingString(kSettingsCurrentUser, "Settings", "UseDefaultWorkingDir", "0");
    WriteSettingString(kSettingsCurrentUser, "Settings", "WorkingFolder", work.c_str());

    // 10 s of stereo at 44100 Hz.
    const std::string wav = root_ + "/ten.wav";
    ASSERT_EQ(system(("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 10 sine 440 2>/dev/null").c_str()), 0);
    LSoundSource source;
    OpenWaveFile(source, wav.c_str());
    LCutListAudio ten;
    ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &ten), 0);
    // The limit follows from this length: 441000 frames x 4 bytes x 2 channels = 3528000 bytes.
    // The cases lie on that number and one above it.
    ASSERT_EQ(ten.GetLength(), 441000);
    KRFileWindow* w = Open(ten);

    struct Case
    {
        uint64_t free;
        // True means that the log holds a user stop and nothing else.
        bool stops;
        bool editable;
        size_t boxes;
    } cases[] = {
        {3528000, false, false, 1}, // exactly the sound's size is not enough
        {3528001, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.free);
        gFreeBytes = c.free;
        // Both records are emptied for each case, so the counts belong to one call.
        alerts.clear();
        frame.log.clear();
        EXPECT_EQ(frame.GetEditableFileWindow() != nullptr, c.editable);
        EXPECT_EQ(alerts.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(alerts[0],
                      "Low Disk Space|The current action cannot be performed because you have very low "
                      "free disk space. Please try making more space by removing unwanted files then "
                      "try again.");
        }
        EXPECT_EQ(frame.log == std::vector<std::string>{"stop user"}, c.stops);
    }
    // Nothing selected: the whole file is selected for the edit.
    EXPECT_EQ(w->Document()->selectionStart, 0);
    // The successful call in the second case made this selection; the test itself set none.
    EXPECT_EQ(w->Document()->selectionEnd, 441000);

    // A refused stop leaves no editable window; the selection is untouched then.
    w->Document()->selectionStart = w->Document()->selectionEnd = 5;
    frame.stopOk = false;
    EXPECT_EQ(frame.GetEditableFileWindow(), nullptr);
    EXPECT_EQ(w->Document()->selectionEnd, 5);
    frame.stopOk = true;

    // A working folder that is no folder passes whatever the space.
    gFreeBytes = 0;
    const std::string file = root_ + "/plain-file";
    FILE* f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    WriteSettingString(kSettingsCurrentUser, "Settings", "WorkingFolder", file.c_str());
    alerts.clear();
    EXPECT_EQ(frame.GetEditableFileWindow(), w);
    EXPECT_TRUE(alerts.empty());

    // An empty document is not editable, and the transport is left alone.
    w->Document()->sound.DeleteRange(0, 441000);
    // Emptied so that a request to stop the transport would show up.
    frame.log.clear();
    EXPECT_EQ(frame.GetEditableFileWindow(), nullptr);
    EXPECT_TRUE(frame.log.empty());
}

TEST(EditRecords, RecentEffectsKeepTheLastTwoDistinctCommands)
{
    // A writable array, since mkdtemp replaces the trailing X characters in place.
    char tmpl[] = "/tmp/klangor-recent-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // This test has no fixture, so it points both variables at the temporary folder before the
    // first setting is read or written. The user's own settings stay out of it.
    setenv("XDG_CONFIG_HOME", tmpl, 1);
    setenv("HOME", tmpl, 1);
    auto read = [](const char* name) {
        char value[kSettingTextSize];
        // The default differs from "0", so the test can tell a written zero from a value that was
        // never written.
        ReadSettingString(kSettingsCurrentUser, "ContextMenu", name, "<none>", value);
        return std::string(value);
    };
    // The steps share the stored values. Repeating 4437 changes nothing, while going back to 4002
    // swaps the two, so a command never fills both places.
    struct Step
    {
        int32_t command;
        const char* newest;
        const char* before;
    } steps[] = {{4002, "4002", "0"}, {4437, "4437", "4002"}, {4437, "4437", "4002"}, {4002, "4002", "4437"}};
    for (const Step& s : steps) {
        RecordRecentEffect(s.command);
        EXPECT_EQ(read("RecentEffect0"), s.newest) << s.command;
        EXPECT_EQ(read("RecentEffect1"), s.before) << s.command;
    }
    (void)system((std::string("rm -rf '") + tmpl + "'").c_str());
}

TEST(EditRecords, AssistantBarKeepsEachActionOnceInFirstOrder)
{
    LAssistantBarActions bar;
    // The flag tells whether the action had been noted before. The second copy is the one that
    // counts as known.
    const struct
    {
        uint32_t bit;
        bool known;
    } steps[] = {
        {kActionCopy, false}, {kActionPaste, false}, {kActionCopy, true}, {kActionFinishedEdit, false}};
    for (const auto& s : steps) {
        bar.NoteAction(s.bit);
        EXPECT_EQ(bar.LastWasKnown(), s.known) << s.bit;
    }
    // The repeated copy neither adds an entry nor moves the first one.
    EXPECT_EQ(bar.Actions(), (std::vector<uint32_t>{kActionCopy, kActionPaste, kActionFinishedEdit}));
}

TEST_F(UndoPoints, HistoryListJumpsLandOnTheChosenStateAndHandOverToRedo)
{
    LCutListAudio take;
    MakeTake(8000, &take);
    KRFileWindow* w = Open(take);
    KREditDocument* d = w->Document();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Delete(1000));
    // Slots 1 to 4 hold sounds of 8000, 8000, 7000 and 6000 frames, and the current sound has
    // 5000.
    ASSERT_EQ(d->UndoIndex(), 4u); // slots 1..4: Load, before edits 1, 2 and 3
    // Back to the state from before edit 2 (slot 3).
    EXPECT_TRUE(frame.RestoreUndoState(w, 3));
    EXPECT_EQ(d->sound.GetLength(), 7000);
    // After a jump the index stands one below the chosen slot, 3 - 1 = 2, so a further Undo goes
    // on from there.
    EXPECT_EQ(d->UndoIndex(), 2u);
    // The jump stores the current 5000 frames in the slot after the newest, and the forward jump
    // below returns to that state.
    EXPECT_STREQ(d->Slot(5).actionName, "Redo") << "the state before the jump, for Redo";
    EXPECT_TRUE(frame.RestoreUndoState(w, 1));
    EXPECT_EQ(d->sound.GetLength(), 8000);
    // Jumping to slot 1 leaves index 0, so nothing remains to undo.
    EXPECT_EQ(d->UndoIndex(), 0u);
    // Nothing before the loaded state: a jump forward is handed to Redo.
    frame.log.clear();
    // The result is false even though the sound does change, since the work was done by Redo and
    // not by a restore.
    EXPECT_FALSE(frame.RestoreUndoState(w, 5));
    EXPECT_EQ(d->sound.GetLength(), 5000) << "Redo to the newest state";
    EXPECT_EQ(d->UndoIndex(), 4u);
    // The log was emptied just before, so this first entry shows that Redo asked the transport to
    // stop.
    EXPECT_EQ(frame.log.front(), "stop user");
}

} // namespace
