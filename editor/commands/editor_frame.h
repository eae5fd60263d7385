#pragma once

// The main window as file windows, editing commands and dialogs see it. The
// editor sits below the application, so the main window implements this
// interface and the editing code calls it only through here. The frame side
// also keeps the undo machinery every edit goes through (undo points, Undo,
// Redo, the after-edit checks) and the guards that pick the window an edit
// may act on.

#include "audio/storage/cut_list.h"
#include "editor/filewindow/edit_document.h"

#include <cstdint>
#include <memory>
#include <vector>

class KRFileWindow;
class KRTabbedFileWindow;
class KRProject;
class LMP3LosslessContext;
class LTaskContext;
class LWindow;
struct NormalizeSettings;
namespace platform {
class View;
}

// Action bits the assistant bar records.
constexpr uint32_t kActionDelete = 32;
constexpr uint32_t kActionSplit = 1024;
constexpr uint32_t kActionCopy = 2048;
constexpr uint32_t kActionPaste = 4096;
constexpr uint32_t kActionFinishedEdit = 0x80000;

// The undo ring's "go back to the newest state" target.
constexpr int kUndoNewest = -1;

class KREditorFrame
{
public:
    KREditorFrame();
    virtual ~KREditorFrame();

    // The services, in their fixed order. Operations whose work comes with a
    // later part of the main window do nothing and answer "not done".
    virtual void AutoTrim() = 0;
    virtual void DisableAutoTrimRegions() = 0;
    virtual void PreviewSavedFile() = 0;
    virtual void BookmarkInsertedFile(KRFileWindow* window, LSoundTime start, LSoundTime end) = 0;
    virtual std::vector<KRTabbedFileWindow*>& LockFileWindowList() = 0;
    virtual void UnlockFileWindowList() = 0;
    virtual int32_t GetCloseState() const = 0;
    virtual bool IsAllFilesSelected() = 0;
    // Converts the active file to what the save path's format takes; false
    // when nothing was converted.
    virtual bool ConformToSaveFormat(const char* path, LCutListAudio* sound) = 0;
    // 0 done, 1 cancelled, 2 failed (or not done).
    virtual int BuildSoundCacheForSave(const char* path, KRFileWindow* window, LCutListAudio* sound,
                                       LMP3LosslessContext* context) = 0;
    virtual void NotifyTranscriptEditor(KRFileWindow* window) = 0;
    // A file of the project was renamed: its regions follow.
    virtual void RenameProjectFile(const char* newPath, const char* oldPath) = 0;
    // 0 on success, else an error number.
    virtual int AutoSaveProject() = 0;
    virtual KRFileWindow* GetActiveFileWindow() = 0;
    virtual KRFileWindow* GetCurrentFileWindow() = 0;
    virtual KRProject* GetProject() = 0;
    virtual const KRProject* GetProject() const = 0;
    // Stops recording and playback; false while recording goes on.
    virtual bool StopTransport(bool userRequest) = 0;
    virtual void PlayFromCursor() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsLoopPlay() = 0;
    virtual void SetLoopPlay(bool on) = 0;
    virtual bool IsRecording() = 0;
    virtual void UpdateFileDependentViews(bool newFile) = 0;
    virtual void RefreshActiveFileState(KRFileWindow* window) = 0;
    virtual void AddRecentFile(const char* path) = 0;
    virtual void UpdateUndoRedoLabels() = 0;
    virtual void UpdateSelectionStatus() = 0;
    virtual void UpdateCommandBarStates() = 0;
    virtual void UpdatePlaySpeedChecks() = 0;
    virtual void ReservedFrameSlot() {}
    virtual void RefreshRegions() = 0;
    virtual bool SaveProject() = 0;
    virtual bool SaveProjectToPath(const char* path) = 0;
    virtual bool SaveProjectAs() = 0;
    virtual void ExportToVideo() = 0;
    virtual void DeleteRegionsInRange(LSoundTime start, LSoundTime end) = 0;
    // Shows a window made for a new sound; false when it was not taken.
    virtual bool ShowNewFileWindow(std::unique_ptr<KRFileWindow> window) = 0;
    virtual void NoteAction(uint32_t action) = 0;
    virtual void ShowLowDiskSpaceMessage() = 0;

    // Steps of the main window the editing code runs; the refresh of the
    // active file fills them.
    virtual void RunSilenceDetection() {}
    virtual void RunTrimAnalysis() {}
    // The open project's region list (undo states keep a copy), or null.
    virtual RegionList* ProjectRegions() { return nullptr; }

    // Undo points ---------------------------------------------------------
    // Saves the window's state as the newest undo state; in separate-channel
    // editing also takes the edited channel out. False when the edit may not go on.
    bool CreateUndoPoint(KRFileWindow* window, const char* name, bool push, bool markModified, LTaskContext* task);
    bool CreateUndoPointForActive(const char* name, bool push, KRFileWindow** out);
    // Undo: back to the state before the last action, or to a slot of the
    // history list (target >= 0).
    bool RestoreUndoState(KRFileWindow* window, int target);
    bool RestoreUndoStateForActive(int target);
    bool RedoUndoState(int target);
    void DiscardLastUndoState(KRFileWindow* window);
    void DiscardLastUndoStateForActive();
    // An edit that was not committed: the state of its undo point comes back,
    // the point and the slot after it are emptied and the ring steps back, so
    // the states before it stay as they were.
    void RevertUncommittedEdit(KRFileWindow* window);
    // The checks after an edit; false when the user declined (the caller restores).
    bool FinishEditAction(KRFileWindow* window, LTaskContext* task);
    bool FinishEditForActive();

    // Edit guards ---------------------------------------------------------
    // The active window when it holds audio, its volume has room for an edit
    // and the transport stopped; its selection covers the file when empty.
    KRFileWindow* GetEditableFileWindow();

    // Clipboard edits (clipboard_edit.cpp) --------------------------------
    // The clip copied from the window's selection goes to the clipboard ring.
    bool CopySelection(KRFileWindow* window);
    // Copy, then Delete (its undo point is "Delete").
    bool CutSelection(KRFileWindow* window);
    // The clipboard's audio over the selection (position < 0) or inserted at
    // position; exactly the pasted audio is selected afterwards.
    bool Paste(KRFileWindow* window, LSoundTime position);
    // Paste at the active window's selection.
    bool PasteAtCursor();
    bool DeleteSelectionIn(KRFileWindow* window, bool recordUndo);
    bool DeleteSelection();
    // The pasted length fits beside the document's (and the disk has room).
    bool CheckPasteLength(LSoundTime pasted, KRFileWindow* window);
    // Parts of a split: [0, n) or [p, end) removed with bookmarks, regions,
    // cursor and selection following.
    void DeleteFromStart(KRFileWindow* window, LSoundTime n);
    void DeleteToEnd(KRFileWindow* window, LSoundTime p);
    void AdjustSelectionAfterDelete(LSoundTime start, LSoundTime end, KRFileWindow* window);
    // Selection [start, end] and the cursor of the window (change source 4),
    // keeping the channel range.
    void SetActiveSelection(KRFileWindow* window, LSoundTime start, LSoundTime end, LSoundTime cursor);
    // The main window's parts these reach; each does nothing until its part lands.
    virtual platform::View* ProgressOwnerView() { return nullptr; }
    virtual LWindow* ProgressOwnerWindow() { return nullptr; }
    // Moves the open project's regions of the active file after at by delta.
    virtual void ShiftProjectRegions(LSoundTime /*at*/, int64_t /*delta*/) {}
    // The select-region dialog with the action in its title; false when dismissed.
    virtual bool RunSelectRegionDialog(KRFileWindow* /*window*/, const char* /*action*/) { return false; }
    // Speech synthesis of text into a WAV file; false when cancelled or absent.
    virtual bool SynthesizeSpeechToFile(const char* /*text*/, const char* /*path*/) { return false; }
    // Whether the assistant bar is shown (Delete records its action only then).
    virtual bool IsAssistantBarActive() { return false; }

    // Normalize (normalize_command.cpp) -----------------------------------
    // Normalize (4002) or, automatic, Auto Normalize (4437) of the editable
    // window's selection; false when nothing was normalized.
    bool Normalize(bool automatic);
    // The Normalize dialog over the selection's copy; true on OK with the
    // record filled.
    virtual bool RunNormalizeDialog(KRFileWindow* window, const LCutListAudio& selection,
                                    NormalizeSettings* settings);
    // The open file windows of each container, closing ones left out.
    virtual std::vector<std::vector<KRFileWindow*>> FileWindowsByContainer() { return {}; }

    // One-click clean-up (one_click_cleanup.cpp) ------------------------------
    // Each is one undo step over the editable window's selection (the whole
    // file when nothing is selected) under a progress window named after it;
    // a failure or a cancel leaves the document as it was. False then.
    // Reduce Reverb: the dereverberation at -8 dB, after the transport stopped.
    bool ReduceReverb();
    // Remove noise: spectral subtraction with a profile estimated from the
    // selection itself at the percentile 15.
    bool RemoveNoise();

    // Inserted audio (cursor_shift.cpp) -------------------------------------
    // The active file's cursor and selection bounds after position move by
    // length (a negative length never takes them before position).
    void ShiftCursorAndSelection(LSoundTime position, int64_t length);

    // The full sound of a stereo file while one channel is edited on its own;
    // rate 0 while nothing is saved.
    LCutListAudio savedFullSound;
    // Whether the running edit works on one channel of the window.
    static bool IsSeparateChannelEdit(const KRFileWindow* window);

protected:
    // The separate-channel steps the edit runs: the channel is taken out at
    // the undo point and merged back after the edit (separate_channel.h).
    virtual bool ExtractSeparateChannel(KRFileWindow* window, LTaskContext* task);
    virtual bool MergeSeparateChannel(KRFileWindow* window, LTaskContext* task);
    virtual void DropSavedFullSound();
};

// A native view in a view tree, not being closed, with a document.
bool IsUsableFileWindow(const KRFileWindow* window);

// KRFileWindow's edit tests as the guards use them.
bool FileWindowHasAudio(const KRFileWindow* window);
// The working folder's volume has room for the document (the box tells when not).
bool CheckDiskSpaceForEdit(KRFileWindow* window);
void SelectAllIfEmpty(KRFileWindow* window);

// "ContextMenu"/"RecentEffect0" and "RecentEffect1": the two most recent effects.
void RecordRecentEffect(int32_t command);

// The assistant bar's list of performed actions in the order first done.
class LAssistantBarActions
{
public:
    // Appends a new bit; a known one only sets the already-done flag.
    void NoteAction(uint32_t action);
    const std::vector<uint32_t>& Actions() const { return actions_; }
    bool LastWasKnown() const { return lastWasKnown_; }
    bool Done(uint32_t action) const;
    // The entry equal to the action goes (nothing when absent).
    void Forget(uint32_t action);
    // Every action whose bits all lie in the mask goes: a guide sent back
    // to its start forgets the later actions the mask names.
    void ForgetMask(uint32_t mask);
    void ForgetAll() { actions_.clear(); }

private:
    std::vector<uint32_t> actions_;
    bool lastWasKnown_ = false;
};
