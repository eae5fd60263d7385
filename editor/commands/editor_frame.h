#pragma once

// The main window as file windows, editing commands and dialogs see it. The
// editor sits below the application, so the main window implements the
// services this frame gathers (the documents, the transport, the project,
// the views an edit refreshes and the tools it calls on, each an interface
// of its own) and the editing code calls them only through here. The frame side
// also keeps the undo machinery every edit goes through (undo points, Undo,
// Redo, the after-edit checks) and the guards that pick the window an edit
// may act on.

#include "audio/storage/cut_list.h"
#include "editor/commands/editor_active_file_refresh.h"
#include "editor/commands/editor_documents.h"
#include "editor/commands/editor_progress_owner.h"
#include "editor/commands/editor_project.h"
#include "editor/commands/editor_project_file.h"
#include "editor/commands/editor_project_regions.h"
#include "editor/commands/editor_project_saves.h"
#include "editor/commands/editor_region_picker.h"
#include "editor/commands/editor_save_format.h"
#include "editor/commands/editor_saved_file_preview.h"
#include "editor/commands/editor_speech_synthesis.h"
#include "editor/commands/editor_tools.h"
#include "editor/commands/editor_transcript_notice.h"
#include "editor/commands/editor_transport.h"
#include "editor/commands/editor_undo_labels.h"
#include "editor/commands/editor_video_export.h"
#include "editor/commands/editor_views.h"
#include "editor/commands/editor_window_notes.h"
#include "editor/commands/editor_window_scope.h"
#include "editor/filewindow/edit_document.h"

#include <cstdint>
#include <memory>
#include <vector>

class KRFileWindow;
class LTaskContext;
struct NormalizeSettings;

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

    // Playback and recording: the stop before an edit, their state, loop play
    // and play from the cursor.
    virtual KREditorTransport& EditorTransport() = 0;
    // The stop before an edit; false while recording goes on.
    bool StopTransport(bool userRequest) { return EditorTransport().StopTransport(userRequest); }

    // The open documents, and the windows an edit reaches beyond the active one.
    virtual KREditorDocuments& EditorDocuments() = 0;
    virtual KREditorWindowScope& EditorWindowScope() = 0;
    // The open project and its region list.
    virtual KREditorProject& EditorProject() = 0;
    // The open project's file: its auto-save and renamed files.
    virtual KREditorProjectFile& EditorProjectFile() = 0;
    // The project's regions as edits move them.
    virtual KREditorProjectRegions& EditorProjectRegions() = 0;
    // The open project's saves.
    virtual KREditorProjectSaves& EditorProjectSaves() = 0;
    // The format a file's save conforms to.
    virtual KREditorSaveFormat& EditorSaveFormat() = 0;
    // The preview of the file last saved, and Export to Video.
    virtual KREditorSavedFilePreview& EditorSavedFilePreview() = 0;
    virtual KREditorVideoExport& EditorVideoExport() = 0;
    // The active file's status items and the command bar, after an edit.
    virtual KREditorActiveFileRefresh& EditorActiveFileRefresh() = 0;
    // What an edit refreshes around the document: the views, the recent
    // files and the selection's status.
    virtual KREditorViews& EditorViews() = 0;
    // The owner of an edit's message boxes and progress windows.
    virtual KREditorProgressOwner& EditorProgressOwner() = 0;
    // The transcript editor over an edited window.
    virtual KREditorTranscriptNotice& EditorTranscriptNotice() = 0;
    // The Undo and Redo labels.
    virtual KREditorUndoLabels& EditorUndoLabels() = 0;
    // The action record, the play-speed checks and the low-disk message.
    virtual KREditorWindowNotes& EditorWindowNotes() = 0;
    // The trims and analyses an edit calls on.
    virtual KREditorTools& EditorTools() = 0;
    // The select-region question before an edit of a typed range.
    virtual KREditorRegionPicker& EditorRegionPicker() = 0;
    // Speech synthesis into a file.
    virtual KREditorSpeechSynthesis& EditorSpeechSynthesis() = 0;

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

    // Normalize (normalize_command.cpp) -----------------------------------
    // Normalize (4002) or, automatic, Auto Normalize (4437) of the editable
    // window's selection; false when nothing was normalized.
    bool Normalize(bool automatic);
    // The Normalize dialog over the selection's copy; true on OK with the
    // record filled.
    virtual bool RunNormalizeDialog(KRFileWindow* window, const LCutListAudio& selection,
                                    NormalizeSettings* settings);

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
