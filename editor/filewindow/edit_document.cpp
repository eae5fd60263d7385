/*
 * Holds an open document's editable state and its undo history, a ring of snapshots. PushUndoState
 * stores the state before an edit in the slot after undoIndex, under the edit's name. Undo
 * restores the slot at undoIndex and steps back, first storing the present state if needed so that
 * Redo finds it two slots ahead. ClearModified marks the slot that stands for the saved state,
 * which is how Undo and Redo can report an unmodified document. New bookmarks go in by position,
 * and a new path records its file's time for the later check on disk.
 */
#include "editor/filewindow/edit_document.h"

#include "core/files/folders.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// A cached switch: RecordFileModTime clears it when the setting starts with 0, and then no longer
// reads the setting until SetFileModAlertEnabled turns it on again.
std::atomic<bool> gFileModAlert{true};

uint32_t Next(uint64_t i, uint32_t step)
{
    return uint32_t((i + step) % kUndoRingSize);
}

uint32_t Previous(uint64_t i)
{
    // Adding the size less 1, rather than subtracting 1, keeps index 0 from wrapping below zero;
    // it gives the last slot.
    return uint32_t((i + kUndoRingSize - 1) % kUndoRingSize);
}

void CopyCut(char* out, size_t size, const char* text)
{
    size_t n = text ? strnlen(text, size - 1) : 0;
    if (n)
        memcpy(out, text, n);
    out[n] = 0;
}

} // namespace

void CopyBookmarkList(BookmarkList* dst, const BookmarkList& src)
{
    if (dst == &src)
        return;
    dst->clear();
    for (const BookmarkNode& b : src) {
        dst->push_back(b);
        dst->back().order = 0xFFFF; // the project writer numbers it anew
    }
}

void CopyRegionList(RegionList* dst, const RegionList& src)
{
    if (dst == &src)
        return;
    *dst = src;
}

void UndoSlot::Empty()
{
    // The empty name is what marks the slot as unused. Bookmarks, regions and selection stay until
    // the next push overwrites them.
    actionName[0] = 0;
    timeText[0] = 0;
    sound.Clear();
    sound.KeptChunks().clear();
}

void FormatUndoTime(time_t now, char out[kUndoTextSize])
{
    out[0] = 0;
    if (now == 0)
        return;
    struct tm t;
    if (!localtime_r(&now, &t))
        return;
    FormatToBuffer(out, kUndoTextSize, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", t.tm_year + 1900, t.tm_mon + 1,
                   t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

void SetFileModAlertEnabled(bool on)
{
    gFileModAlert = on;
}

bool IsFileModAlertEnabled()
{
    return gFileModAlert;
}

KREditDocument::KREditDocument(const char* pathText, const LCutListAudio& audio)
{
    for (uint32_t& n : chunkOrder)
        n = 0xFFFFFFFFu;
    // Set before the time is recorded, which looks up the file at path. A new document starts as
    // modified.
    path = pathText ? pathText : "";
    RecordFileModTime();
    modified = 1;
    projectModified = 1;
    sound = audio;
}

KREditDocument::~KREditDocument()
{
    keptBookmarkChunks.clear();
    keptProjectChunks.clear();
    tags.Clear();
    for (uint32_t i = kUndoRingSize; i-- > 0;) {
        undoRing[i].regions.clear();
        undoRing[i].bookmarks.clear();
        undoRing[i].sound.Clear();
    }
}

void KREditDocument::ClearModified()
{
    // Only the present state matches the saved file, so the slots are marked modified except the
    // one after undoIndex, where the next push stores this state. Saving at undoIndex 5 marks slot
    // 6, and undoing back to it then reports unmodified.
    modified = 0;
    for (UndoSlot& slot : undoRing)
        slot.modified = 1;
    uint32_t s = Next(undoIndex, 1);
    undoRing[s].modified = 0;
    revertTarget = s;
}

void KREditDocument::SetFilePath(const char* name)
{
    if (!name)
        name = "";
    // A document already in a folder keeps its folder and extension and changes only the name; one
    // without a folder takes the text whole.
    std::string folder = GetFolderOfPath(path.c_str());
    if (folder.empty()) {
        path = name;
    } else {
        char extension[260];
        GetFileExtension(extension, path.c_str());
        path = MakeAbsolutePath(folder.c_str(), name, extension);
    }
    RecordFileModTime();
}

void KREditDocument::RecordFileModTime()
{
    if (!gFileModAlert)
        return;
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "FileModAlert", "1", value);
    bool on = value[0] != '0';
    gFileModAlert = on;
    if (!on)
        return;
    struct stat st;
    // A file that cannot be found gives 0. Both times start equal, and CheckModifiedOnDisk
    // compares against the second.
    int64_t t = stat(path.c_str(), &st) == 0 ? int64_t(st.st_mtime) : 0;
    fileTimeAtLoad = t;
    fileTimeLastSeen = t;
}

LSoundTime KREditDocument::GetProcessEnd() const
{
    return IsSelectionEffective() ? selectionEnd : sound.GetLength();
}

void KREditDocument::PushUndoState(const char* actionName, bool markModified,
                                   const RegionList* projectRegions)
{
    uint32_t k = Next(undoIndex, 1);
    undoIndex = k;
    UndoSlot& slot = undoRing[k];
    slot.sound = sound;
    slot.projectModified = projectModified;
    // Without markModified the slot keeps the mark ClearModified gave it, so the flag of the saved
    // state survives the push.
    if (markModified)
        slot.modified = modified;
    slot.lowFrequency = lowFrequency;
    slot.highFrequency = highFrequency;
    slot.spectralSelection = spectralSelection;
    slot.cursor = cursor;
    if (IsSelectionEffective()) {
        slot.selectionStart = selectionStart;
        slot.selectionEnd = selectionEnd;
    } else {
        slot.selectionStart = slot.selectionEnd = cursor;
    }
    slot.viewStart = viewStart;
    slot.viewEnd = viewEnd;
    CopyBookmarkList(&slot.bookmarks, bookmarks);
    if (projectRegions)
        CopyRegionList(&slot.regions, *projectRegions);
    else
        slot.regions.clear();
    CopyCut(slot.actionName, sizeof slot.actionName, actionName);
    if (!slot.actionName[0])
        CopyCut(slot.actionName, sizeof slot.actionName, "Edit"); // an empty name would mark the slot empty
    FormatUndoTime(time(nullptr), slot.timeText);
    // Undo looks one slot ahead and redo two, so both are emptied: a new edit ends redo, and the
    // next undo stores a fresh present state.
    undoRing[Next(k, 1)].Empty();
    undoRing[Next(k, 2)].Empty();
    if (!undoRing[oldestUndoSlot % kUndoRingSize].HoldsState())
        oldestUndoSlot = Next(oldestUndoSlot, 1);
}

bool KREditDocument::CanUndo() const
{
    // The slot before undoIndex has to be filled as well as the one restored, so a single pushed
    // state cannot be undone.
    return undoRing[Previous(undoIndex)].HoldsState();
}

bool KREditDocument::CanRedo() const
{
    return undoRing[Next(undoIndex, 2)].HoldsState();
}

const char* KREditDocument::UndoActionName() const
{
    return CanUndo() ? undoRing[undoIndex % kUndoRingSize].actionName : "";
}

const char* KREditDocument::RedoActionName() const
{
    // Each name sits with the state before its action, so the name is one slot ahead while the
    // state Redo restores is two ahead.
    return CanRedo() ? undoRing[Next(undoIndex, 1)].actionName : "";
}

void KREditDocument::CopyStateFrom(const UndoSlot& slot)
{
    sound = slot.sound;
    modified = slot.modified;
    projectModified = slot.projectModified;
    selectionStart = slot.selectionStart;
    selectionEnd = slot.selectionEnd;
    lowFrequency = slot.lowFrequency;
    highFrequency = slot.highFrequency;
    spectralSelection = slot.spectralSelection;
    cursor = slot.cursor;
    viewStart = slot.viewStart;
    viewEnd = slot.viewEnd;
    CopyBookmarkList(&bookmarks, slot.bookmarks);
    CopyRegionList(&regions, slot.regions);
}

int KREditDocument::Undo(const RegionList* projectRegions)
{
    if (!CanUndo())
        return 0;
    // At undoIndex 5 with slot 6 empty, the present state goes to slot 6, slot 5 is restored and
    // undoIndex becomes 4. Redo then restores slot 6 and returns to 5. A further undo finds its
    // next slot filled and stores nothing.
    if (!undoRing[Next(undoIndex, 1)].HoldsState()) {
        PushUndoState("Redo", true, projectRegions);
        undoIndex = Previous(undoIndex);
    }
    CopyStateFrom(undoRing[undoIndex % kUndoRingSize]);
    undoIndex = Previous(undoIndex);
    return modified ? kEventRestoredModified : kEventRestoredUnmodified;
}

int KREditDocument::Redo()
{
    if (!CanRedo())
        return 0;
    CopyStateFrom(undoRing[Next(undoIndex, 2)]);
    undoIndex = Next(undoIndex, 1);
    return modified ? kEventRestoredModified : kEventRestoredUnmodified;
}

void KREditDocument::DiscardLastUndoState()
{
    // Drops the newest slot and the one after it without restoring either; the document's present
    // state is not changed.
    undoRing[undoIndex % kUndoRingSize].Empty();
    undoRing[Next(undoIndex, 1)].Empty();
    undoIndex = Previous(undoIndex);
}

void KREditDocument::CopyStateFrom(uint32_t s, bool fromHistory, RegionList* projectRegions)
{
    s %= kUndoRingSize;
    const UndoSlot& slot = undoRing[s];
    modified = 1;
    projectModified = 1;
    sound = slot.sound;
    modified = slot.modified;
    projectModified = slot.projectModified;
    // With fromHistory the sound and view come from slot s, but the cursor, selection and
    // frequency range from the slot before it.
    const UndoSlot& place = undoRing[fromHistory ? Previous(s) : s];
    lowFrequency = place.lowFrequency;
    highFrequency = place.highFrequency;
    spectralSelection = place.spectralSelection;
    cursor = place.cursor;
    selectionStart = place.selectionStart;
    selectionEnd = place.selectionEnd;
    if (!IsSelectionEffective())
        selectionStart = selectionEnd = cursor;
    viewStart = slot.viewStart;
    viewEnd = slot.viewEnd;
    CopyBookmarkList(&bookmarks, slot.bookmarks);
    CopyRegionList(&regions, slot.regions);
    if (projectRegions)
        CopyRegionList(projectRegions, slot.regions);
}

void KREditDocument::AdvanceOldestIfEmpty()
{
    if (!undoRing[oldestUndoSlot % kUndoRingSize].HoldsState())
        oldestUndoSlot = Next(oldestUndoSlot, 1);
}

bool KREditDocument::BookmarkNameExists(const char* name) const
{
    if (!name)
        return false;
    for (const BookmarkNode& b : bookmarks)
        if (strcasecmp(b.name.c_str(), name) == 0)
            return true;
    return false;
}

uint32_t KREditDocument::GetMaxBookmarkId() const
{
    uint32_t highest = 0;
    for (const BookmarkNode& b : bookmarks)
        highest = std::max(highest, b.id);
    return highest;
}

const BookmarkNode& KREditDocument::AddBookmark(const char* name, LSoundTime position)
{
    const std::string base = name ? name : "";
    // A taken name gets a number: with Verse and Verse (2) present, the new one is Verse (3).
    std::string unique = base;
    for (int n = 2; BookmarkNameExists(unique.c_str()); ++n)
        unique = base + " (" + std::to_string(n) + ")";

    BookmarkNode node;
    node.name = std::move(unique);
    node.fileName = GetFileNamePart(path.c_str());
    node.shown = 1;
    node.creationTime = int64_t(time(nullptr));
    node.id = GetMaxBookmarkId() + 1;
    node.position = position;
    node.rate = uint32_t(std::max<int32_t>(sound.GetRate(), 0));
    node.milliseconds = BookmarkMilliseconds(position, sound.GetRate());
    // Goes before the first later bookmark, so an ordered list stays in order and one at an equal
    // position follows those already there.
    auto after = std::find_if(bookmarks.begin(), bookmarks.end(),
                              [&](const BookmarkNode& b) { return b.position > position; });
    auto added = bookmarks.insert(after, std::move(node));
    projectModified = 1;
    return *added;
}

const LCutListAudio* GetDocumentCutList(const KREditDocument* document)
{
    // A null document gives a shared empty list, so the result can be read without a null test.
    if (document)
        return &document->sound;
    // Built once under the language's thread-safe static start, destroyed at exit.
    static const LCutListAudio empty;
    return &empty;
}

void KREditDocument::ShiftBookmarks(LSoundTime at, int64_t delta)
{
    for (auto it = bookmarks.begin(); it != bookmarks.end();) {
        // With at 1000 and delta -300, a bookmark at 1000 stays, one at 1200 lies in the removed
        // stretch and is erased, and one at 1500 moves to 1200.
        if (it->position <= at) {
            ++it;
            continue;
        }
        // Written as a difference so a huge delta cannot overflow.
        if (delta < 0 && it->position - at < -delta) {
            it = bookmarks.erase(it);
            projectModified = 1;
            continue;
        }
        it->position += delta;
        it->milliseconds = BookmarkMilliseconds(it->position, int64_t(it->rate));
        projectModified = 1;
        ++it;
    }
}

void KREditDocument::CopyWholeFrom(const KREditDocument& source)
{
    static_cast<KREditSnapshot&>(*this) = static_cast<const KREditSnapshot&>(source);
    CopyBookmarkList(&bookmarks, source.bookmarks);
    CopyRegionList(&regions, source.regions);
    projectModified = 1;
    undoIndex = source.undoIndex;
    oldestUndoSlot = source.oldestUndoSlot;
    for (uint32_t i = 0; i < kUndoRingSize; ++i) {
        undoRing[i] = source.undoRing[i];
        // Copied through the helper so that the order numbers are reset in each slot too. The
        // project flag set below keeps an undo in the copy from making the project look saved.
        CopyBookmarkList(&undoRing[i].bookmarks, source.undoRing[i].bookmarks);
        CopyRegionList(&undoRing[i].regions, source.undoRing[i].regions);
        undoRing[i].projectModified = 1;
    }
    path = source.path;
    memcpy(keyText, source.keyText, sizeof keyText);
    channelEditMode = source.channelEditMode;
    firstChannel = source.firstChannel;
    lastChannel = source.lastChannel;
    channelMode = source.channelMode;
}

bool KREditDocument::StepUndoMark(KREditDocument* document)
{
    if (!document)
        return false;
    KREditDocument& d = *document;
    const uint64_t latest = d.undoIndex % kUndoRingSize;
    // ClearModified leaves the target one past the latest slot; while that holds, nothing has been
    // pushed since and there is no mark to step to.
    if (d.revertTarget == latest + 1)
        return false;
    // A target slot that holds a state is kept. Otherwise the search below walks back from the
    // newest slot to the first unmodified one.
    if (d.revertTarget < kUndoRingSize && d.undoRing[d.revertTarget].HoldsState())
        return true;
    const uint64_t before = latest == 0 ? kUndoRingSize - 1 : latest - 1;
    if (!d.undoRing[before].HoldsState())
        return false;
    // One turn at most: a ring whose slots are all modified leaves the mark on the newest.
    uint64_t mark = latest;
    for (uint32_t step = 0; step < kUndoRingSize && d.undoRing[mark].modified != 0; ++step)
        mark = mark == 0 ? kUndoRingSize - 1 : mark - 1;
    d.revertTarget = mark;
    return true;
}
