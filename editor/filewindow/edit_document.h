#pragma once

// The editable state of one open sound: its audio as an edit list, the
// selection, cursor, bookmarks, visible range, the undo ring of 32 states and
// the file it belongs to. Four classes: the state an undo slot restores is the
// part shared by KREditState and KREditSnapshot.

#include "audio/io/save/source_format.h"
#include "audio/meta/tags/tag_set.h"
#include "audio/storage/bookmark_node.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/counted_ptr.h"
#include "audio/stream/sound_source.h"
#include "core/files/sdf_types.h"

#include <cstdint>
#include <ctime>
#include <list>
#include <string>

// One region of the project's region list as an undo slot keeps it.
struct RegionNode
{
    std::string name;
    std::string fileName;
    int32_t colourId = 0;
    int32_t value1 = 0;
    int32_t value2 = 0;
    uint32_t id = 0;
    LSoundTime start = 0;
    LSoundTime end = 0;
    uint32_t rate = 0;
    int64_t startMilliseconds = 0;
    int64_t endMilliseconds = 0;
    LSDFKeptChunks kept;
    // Its place among the project file's regions when read; all ones for none.
    uint32_t order = 0xFFFFFFFFu;
};

using BookmarkList = std::list<BookmarkNode>;
using RegionList = std::list<RegionNode>;

// dst becomes a deep copy of src; the copies get no place in a project list yet.
void CopyBookmarkList(BookmarkList* dst, const BookmarkList& src);
void CopyRegionList(RegionList* dst, const RegionList& src);

class KREditState
{
public:
    KREditState() = default;
    virtual ~KREditState() = default;
    virtual void ClearModified() { modified = 0; }

    // The one test every reader of the selection applies: an empty band is
    // no selection either.
    bool IsSelectionEffective() const
    {
        return selectionStart != selectionEnd && (!spectralSelection || lowFrequency != highFrequency);
    }

    LCutListAudio sound;
    uint8_t modified = 0;
    uint8_t projectModified = 1;
    LSoundTime selectionStart = 0;
    LSoundTime selectionEnd = 0;
    int32_t lowFrequency = 0;
    int32_t highFrequency = 0;
    uint8_t spectralSelection = 0;
    LSoundTime cursor = 0;
};

class KREditSnapshot : public KREditState
{
public:
    BookmarkList bookmarks;
    RegionList regions;
    LSoundTime viewStart = 0;
    LSoundTime viewEnd = 0;
};

constexpr int kUndoTextSize = 260;

class UndoSlot : public KREditSnapshot
{
public:
    void ClearModified() override { modified = 0; }
    bool HoldsState() const { return actionName[0] != 0; }
    // Name and time emptied, segments released, kept chunks freed.
    void Empty();

    char actionName[kUndoTextSize] = {}; // the action that follows this state
    char timeText[kUndoTextSize] = {};
};

constexpr uint32_t kUndoRingSize = 32;
constexpr uint64_t kNoRevertTarget = 32;
constexpr int kDocumentPathSize = 520;

// Host events after an undo or redo: the restored document is modified or not.
constexpr int kEventRestoredModified = 132;
constexpr int kEventRestoredUnmodified = 133;

class KREditDocument : public KREditSnapshot
{
public:
    // The reference count stays 0: the first owner sets it (LCountedPtr::Adopt).
    KREditDocument(const char* path, const LCutListAudio& sound);
    KREditDocument(const KREditDocument&) = delete;
    KREditDocument& operator=(const KREditDocument&) = delete;
    ~KREditDocument() override;

    // Clears modified and marks the slot the next undo lands in as the saved state.
    void ClearModified() override;
    // The step the main window takes on a document's saved-state mark before
    // it copies the present state into the undo slot before the mark.
    // False when there is nothing to copy into: the mark stands just past the
    // newest slot, or there is no mark and the slot before the newest is unused.
    // A mark on a used slot stays; otherwise the mark moves to the newest slot,
    // then back (wrapping from 0 to 31) past slots whose state was modified.
    static bool StepUndoMark(KREditDocument* document);
    // Renames within the present folder, keeping the extension.
    void SetFilePath(const char* name);
    void RecordFileModTime();
    // Whether the file on disk changed since it was last seen (whole seconds;
    // a failed stat or a time of 0 is no change); the new time is kept and
    // the answer goes through the alert's feature variant.
    bool CheckModifiedOnDisk();
    // The selection end when the selection is effective, else the sound's length.
    LSoundTime GetProcessEnd() const;

    // Saves the present state as the newest slot of the ring, named by the
    // action that follows; projectRegions is the open project's region list.
    void PushUndoState(const char* actionName, bool markModified, const RegionList* projectRegions = nullptr);
    bool CanUndo() const;
    bool CanRedo() const;
    // The action an Undo takes back and the one a Redo does again; empty
    // when there is none.
    const char* UndoActionName() const;
    const char* RedoActionName() const;
    // Each restores a slot and answers the host event (132 or 133), or 0 when
    // there was nothing to restore.
    int Undo(const RegionList* projectRegions = nullptr);
    int Redo();
    // Forgets the newest state (its action failed).
    void DiscardLastUndoState();
    // Audio, flags, selection, cursor, view, bookmarks and regions from a slot.
    void CopyStateFrom(const UndoSlot& slot);

    LAtomicCounter& RefCount() { return referenceCount; }

    // Undo and Redo of the editor frame: the state of slot s (sound, changed
    // bytes, view, bookmarks, the project's regions); selection, channels and
    // cursor from the slot before s for a jump of the history list.
    void CopyStateFrom(uint32_t s, bool fromHistory, RegionList* projectRegions);
    // The oldest state moves on when its slot was emptied.
    void AdvanceOldestIfEmpty();

    const UndoSlot& Slot(uint32_t i) const { return undoRing[i % kUndoRingSize]; }
    uint32_t UndoIndex() const { return uint32_t(undoIndex); }
    uint32_t OldestUndoSlot() const { return uint32_t(oldestUndoSlot); }
    uint64_t RevertTarget() const { return revertTarget; }
    const char* Path() const { return path.c_str(); }

    // Bookmarks by name. Names compare without regard to case.
    bool BookmarkNameExists(const char* name) const;
    // The largest bookmark id, 0 for an empty list.
    uint32_t GetMaxBookmarkId() const;
    // Adds a bookmark at position under name, or "name (2)", "name (3)" ...
    // when that is taken, after every bookmark at the same position; marks the
    // project part changed.
    const BookmarkNode& AddBookmark(const char* name, LSoundTime position);

    // Clipboard edits: shifts, the channel selection, whole copies.
    // Bookmarks after at move by delta; with a negative delta those inside
    // (at, at - delta) were cut out and go. One at at stays.
    void ShiftBookmarks(LSoundTime at, int64_t delta);
    // A selection the clipboard commands act on: not empty and, in channel
    // mode, first and last channel differ.
    bool IsSelectionValid() const
    {
        return selectionStart != selectionEnd && (!channelMode || firstChannel != lastChannel);
    }
    // Everything of source but the reference count: sound, flags (the second
    // set), selection, channels, cursor, view, bookmarks, all undo slots and
    // both ring indexes, the paths and the channel edit mode.
    void CopyWholeFrom(const KREditDocument& source);

    LAtomicCounter referenceCount;
    uint64_t undoIndex = 0;
    uint64_t oldestUndoSlot = 0;
    UndoSlot undoRing[kUndoRingSize];
    int32_t projectValues[4] = {};
    uint8_t projectFlags[2] = {};
    uint8_t openFailed = 0;
    uint8_t readOnly = 0;
    std::string path; // whole; the project writer cuts it to its own field
    // The sample format of the file the sound came from, kept across saves
    // (a save under another name keeps a 24-bit sound 24 bits); unknown for
    // a lossy decode or a sound no file gave.
    LSampleFormat sampleFormat;
    char keyText[kUndoTextSize] = {};
    int32_t channelEditMode = 0;
    LSoundTime firstMark = 0;
    LSoundTime secondMark = 0;
    TagSet tags;
    uint64_t revertTarget = kNoRevertTarget;
    int64_t fileTimeAtLoad = 0;
    int64_t fileTimeLastSeen = 0;
    int32_t projectIndex = -1;
    LSDFKeptChunks keptProjectChunks;
    LSDFKeptChunks keptBookmarkChunks;
    // Places of the project record and its children when the project was
    // read (kProjectOrder* indexes); all ones for none.
    uint32_t chunkOrder[18];
    // Clipboard edits: the channel selection (channel mode: only some channels).
    int32_t firstChannel = 0;
    int32_t lastChannel = 0;
    uint8_t channelMode = 0;
    // Silence suggestions: a document that takes none (its suggestions empty the list).
    uint8_t noSuggestions = 0;
};

using KREditDocumentPtr = LCountedPtr<KREditDocument>;

// Indexes of KREditDocument::chunkOrder: the file record and its children.
enum : int
{
    kProjectOrderRecord = 0,
    kProjectOrderPath = 1,
    kProjectOrderCursor = 2,
    kProjectOrderSelectionStart = 3,
    kProjectOrderSelectionEnd = 4,
    kProjectOrderViewStart = 5,
    kProjectOrderViewEnd = 6,
    kProjectOrderModified = 7,
    kProjectOrderProjectModified = 8,
    kProjectOrderSound = 9,
    kProjectOrderBookmarks = 10,
    kProjectOrderGroup = 11,
};

// The document's sound, or for no document one shared empty list (44100 Hz,
// mono) that callers only read.
const LCutListAudio* GetDocumentCutList(const KREditDocument* document);

// The local time of an undo push, "YYYY-MM-DD hh:mm:ss"; empty for a clock of 0.
void FormatUndoTime(time_t now, char out[kUndoTextSize]);

// The process-wide file-modification alert: once the setting was seen off,
// RecordFileModTime does nothing until the options turn it on again.
void SetFileModAlertEnabled(bool on);
bool IsFileModAlertEnabled();
