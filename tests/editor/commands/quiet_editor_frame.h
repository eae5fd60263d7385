/*
 * Implements the frame and the service interfaces it hands out in one class, so code under test
 * can ask for a service and get the same object back. Public fields carry the test's side: active,
 * allFiles, list and containers go in, stops and regionShifts come out. Other queries mostly
 * answer with false, 0 or null, while StopTransport reports success. The window pointers in the
 * fields are not owned, so a test must keep those windows alive while the frame is in use.
 */
#pragma once

// An editor frame whose services do nothing: the active window is the one a
// test sets, all-files mode and the open windows are the test's, and the
// project-region shifts are recorded.

#include "editor/commands/editor_frame.h"

#include <memory>
#include <utility>
#include <vector>

// Each service accessor can return *this only because the class derives from the interface it
// returns, so a new service needs both a base here and an accessor. Calls through different
// interfaces reach the same fields.
class QuietEditorFrame : public KREditorFrame,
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
    void AutoTrim() override {}
    void DisableAutoTrimRegions() override {}
    void RunSilenceDetection() override {}
    void RunTrimAnalysis() override {}
    bool RunSelectRegionDialog(KRFileWindow*, const char*) override { return false; }
    bool SynthesizeSpeechToFile(const char*, const char*) override { return false; }
    void PreviewSavedFile() override {}
    void BookmarkInsertedFile(KRFileWindow*, LSoundTime, LSoundTime) override {}
    // Hands out the test's own vector by reference and takes no lock, which is why the unlock has
    // nothing to do. Whatever a caller adds or removes stays visible to the test.
    std::vector<KRTabbedFileWindow*>& LockFileWindowList() override { return list; }
    void UnlockFileWindowList() override {}
    int32_t GetCloseState() const override { return 0; }
    bool IsAllFilesSelected() override { return allFiles; }
    bool ConformToSaveFormat(const char*, LCutListAudio*) override { return false; }
    int BuildSoundCacheForSave(const char*, KRFileWindow*, LCutListAudio*, LMP3LosslessContext*) override
    {
        // The same result whatever the arguments; no cache is built, so a caller must not expect a
        // file at the given path.
        return 2;
    }
    void NotifyTranscriptEditor(KRFileWindow*) override {}
    void RenameProjectFile(const char*, const char*) override {}
    int AutoSaveProject() override { return 0; }
    // The active and the current window are the same pointer here, so a test cannot tell from the
    // result which of the two was asked for. Both are null until active is set.
    KRFileWindow* GetActiveFileWindow() override { return active; }
    KRFileWindow* GetCurrentFileWindow() override { return active; }
    // There is no project, and ProjectRegions is null to match, so code under test takes its path
    // for a missing project.
    KRProject* GetProject() override { return nullptr; }
    const KRProject* GetProject() const override { return nullptr; }
    RegionList* ProjectRegions() override { return nullptr; }
    // Counts the request and reports success, so a command that stops the transport first can
    // carry on. The argument is not recorded, and IsPlaying is false before and after.
    bool StopTransport(bool) override
    {
        ++stops;
        return true;
    }
    void PlayFromCursor() override {}
    bool IsPlaying() override { return false; }
    bool IsLoopPlay() override { return false; }
    void SetLoopPlay(bool) override {}
    bool IsRecording() override { return false; }
    void UpdateFileDependentViews(bool) override {}
    void RefreshActiveFileState(KRFileWindow*) override {}
    void RefreshActiveFileState(bool, KRFileWindow*) override {}
    void AddRecentFile(const char*) override {}
    void UpdateUndoRedoLabels() override {}
    void UpdateSelectionStatus() override {}
    void UpdateCommandBarStates() override {}
    void UpdatePlaySpeedChecks() override {}
    void RefreshRegions() override {}
    bool SaveProject() override { return false; }
    bool SaveProjectToPath(const char*) override { return false; }
    bool SaveProjectAs() override { return false; }
    void ExportToVideo() override {}
    void DeleteRegionsInRange(LSoundTime, LSoundTime) override {}
    // Ownership arrives with the argument and is not kept, so the window is destroyed once the
    // call is over. A test must not hold a raw pointer to it beyond that.
    bool ShowNewFileWindow(std::unique_ptr<KRFileWindow>) override { return false; }
    void NoteAction(uint32_t) override {}
    void ShowLowDiskSpaceMessage() override {}
    // Appends the pair in call order and moves no region, so a test can check place, sign and
    // number of shifts: two calls with deltas 500 and -200 leave two entries in that order.
    void ShiftProjectRegions(LSoundTime at, int64_t delta) override { regionShifts.push_back({at, delta}); }
    // Returns a copy of the grouping, but the window pointers inside are the test's own. Changing
    // the returned vectors leaves containers as it was.
    std::vector<std::vector<KRFileWindow*>> FileWindowsByContainer() override { return containers; }

    std::vector<KRTabbedFileWindow*> list;
    std::vector<std::vector<KRFileWindow*>> containers;
    KRFileWindow* active = nullptr;
    bool allFiles = false;
    // Grows by one with each StopTransport call and is not reset here, so a test that reuses a
    // frame should compare against the earlier count.
    int stops = 0;
    std::vector<std::pair<LSoundTime, int64_t>> regionShifts;
};
