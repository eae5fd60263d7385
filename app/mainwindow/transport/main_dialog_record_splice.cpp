// Record modes and the take's way into the document: where the take goes,
// the splice that runs again and again while it grows (timer 6 and once more
// at the stop), punch and roll with its pre-roll and post-roll, and the
// bookmarks that mark a take. The recorder thread appends to the take's list
// meanwhile; the splice reads it only through the cut-list sink's lock.

#include "app/mainwindow/transport/main_dialog_record_facet.h"

#include "app/mainwindow/editing/main_dialog_clipboard_facet.h"
#include "app/mainwindow/events/main_dialog_notifications_facet.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/transport/main_dialog_play_facet.h"

#include "audio/storage/cache_writer.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/commands/bookmarks/bookmark_names.h"
#include "editor/commands/editor_frame.h"
#include "editor/filewindow/file_window.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

namespace {

bool RecorderSettingOn(const char* section, const char* key)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "", value);
    return value[0] != 0 && value[0] != '0';
}

void WriteIntSetting(const char* section, const char* key, int32_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    WriteSettingString(kSettingsCurrentUser, section, key, text);
}

void SelectRange(KRFileWindow* window, LSoundTime start, LSoundTime end)
{
    SelectionRange range;
    range.start = start;
    range.end = end;
    window->SetSelection(range, kSourceOther);
}

} // namespace

void MainDialogRecordFacet::WriteRecordModeSetting(int32_t mode)
{
    WriteIntSetting("Recorder", "Mode", mode);
}

void MainDialogRecordFacet::WriteRecordWriteModeSetting(int32_t mode)
{
    WriteIntSetting("Recorder", "WriteMode", mode);
}

bool MainDialogRecordFacet::ApplyWriteMode()
{
    KRFileWindow* target = notifications_.recordingTarget;
    if (!target || !target->Document())
        return false;
    overwriteLength = 0;
    splicedLength = 0;
    KREditDocument& d = *target->Document();
    if (!d.IsSelectionEffective()) {
        recordPosition = d.cursor;
        clipFlag = 0;
        return true;
    }
    const int32_t mode = ReadSettingInt("Recorder", "WriteMode", 2);
    // Automatic continues a take just made: the last undo step is its "Record".
    const bool afterTake =
        mode == 2 && !target->appendBlocked && strcasecmp(d.Slot(d.UndoIndex()).actionName, "Record") == 0;
    if (mode == 1 || afterTake) {
        const LSoundTime end = d.selectionEnd;
        recordPosition = end;
        target->SetCursorPosition(end, kSourceOther);
        SelectRange(target, end, end);
    } else {
        overwriteLength = d.selectionEnd - d.selectionStart;
        recordPosition = d.selectionStart;
    }
    clipFlag = target->SelectionHasOnlyClipType1() ? 1 : 0;
    return true;
}

void MainDialogRecordFacet::MergeRecordedAudio()
{
    KRFileWindow* target = notifications_.recordingTarget;
    if (!target || !target->Document())
        return;
    KREditDocument& d = *target->Document();
    LCutListAudio take;
    if (cutListSink)
        cutListSink->CopyTarget(&take);
    else
        take = notifications_.recordingEditList;
    const LSoundTime length = take.GetLength();
    if (length == 0)
        return;
    const LSoundTime s = d.selectionStart, e = d.selectionEnd;
    const int32_t mode = MainDialogFrameFacet::RecordMode();
    LSoundTime end = s + length;
    // [s, s + removed) of the document is replaced by inserted frames of the take.
    LSoundTime removed = -1, inserted = length;
    if (mode == 1) {
        removed = length;
    } else if (play_.punchPhase == 2) {
        const LSoundTime in = play_.punchPositions[2], out = play_.punchPositions[3], t = in + length;
        end = std::min(t, out);
        if (notifications_.punchOutMode == 1) {
            // The stretch up to the punch-out takes the take's first frames
            // even when the take passed it between two splices.
            if (t <= out || !punchOutSpliced) {
                removed = end - s;
                inserted = end - s;
                if (t > out) {
                    take.Crop(0, inserted);
                    punchOutSpliced = true;
                }
            }
        } else {
            removed = end - s;
            end = t;
            if (t > out)
                play_.punchPositions[3] = t;
        }
    } else if (overwriteLength == 0) {
        removed = e - s;
    } else {
        // Once the take outgrows the overwritten selection, everything of it
        // goes, not only what the previous splice covered.
        // A take cut back (voice activation) still removes all of its previous splice.
        removed =
            length <= overwriteLength ? std::max(length, splicedLength) : std::max(e - s, overwriteLength);
    }
    if (removed >= 0 && inserted > 0) {
        d.sound.DeleteRange(s, s + removed);
        d.sound.Insert(s, take);
        d.modified = 1;
        splicedLength = inserted;
        // What lay behind the replaced stretch moves by what the document
        // gained; a bookmark at the splice point stays.
        const int64_t growth = inserted - removed;
        if (mode != 1 && growth != 0) {
            const LSoundTime at = s + std::min(removed, inserted);
            clipboard_.ShiftBookmarksOfActiveFile(at, growth);
            frame_.EditorProjectRegions().ShiftProjectRegions(at, growth);
        }
    }
    SelectRange(target, s, end);

    // Follow the take in the view.
    const int32_t rate = d.sound.GetRate();
    LSoundTime vs = d.viewStart, ve = d.viewEnd;
    const LSoundTime w = ve - vs;
    const LSoundTime minimum =
        target->minimumVisibleLength ? target->minimumVisibleLength : 15 * LSoundTime(rate);
    if (w < minimum) {
        ve = vs + std::min(w + (end - e), minimum);
        target->SetVisibleRange(vs, ve, kSourceOther, false);
    } else if (end > ve) {
        ve = end;
        vs = end - w;
        target->SetVisibleRange(vs, ve, kSourceOther, false);
    }

    if (d.cursor != end) {
        target->SetCursorPosition(end, kSourceOther);
        if (s == end || (d.spectralSelection && d.lowFrequency == d.highFrequency))
            SelectRange(target, end, end);
    }
    frame_.EditorActiveFileRefresh().RefreshActiveFileState(target);
}

void MainDialogRecordFacet::AddRecordingBookmarks()
{
    KRFileWindow* target = notifications_.recordingTarget;
    if (!target || !target->Document())
        return;
    const KREditDocument& d = *target->Document();
    const LSoundTime length = d.sound.GetLength();
    if (length > 0 && RecorderSettingOn("Recorder", "RecordingBookmarks")) {
        if (d.selectionStart == 0 && d.selectionEnd == length) {
            endBookmarkFlag = 0;
        } else {
            endBookmarkFlag = 1;
            AddBookmarkAtSelectionEdge(true);
        }
    } else {
        endBookmarkFlag = 0;
    }
}

void MainDialogRecordFacet::AddBookmarkAtSelectionEdge(bool atStart)
{
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window || !window->Document())
        return;
    KREditDocument& d = *window->Document();
    // One frame before the take: a take inserted behind it leaves it in place.
    const LSoundTime p = (atStart ? d.selectionStart : d.selectionEnd) - 1;
    for (const BookmarkNode& b : d.bookmarks)
        if (b.position == p)
            return;
    d.AddBookmark(MakeBookmarkName(d, 0).c_str(), p);
    window->RefreshBookmarks();
}

void MainDialogRecordFacet::EndPunchTake()
{
    KRFileWindow* target = notifications_.recordingTarget;
    if (!target || !target->Document())
        return;
    KREditDocument& d = *target->Document();
    char showMenu[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Record", "ShowMenu", "", showMenu);
    play_.ShowRecordMenu(target, showMenu[0] != '0', d.selectionEnd, 0);
    const LSoundTime takeEnd = d.selectionEnd;
    const LSoundTime out = play_.punchPositions[3];
    if (notifications_.punchOutMode == 1 && out > takeEnd) {
        // Silence takes the rest of the punched stretch: what the take did not
        // reach is replaced, not pushed behind the punch-out.
        d.sound.DeleteRange(takeEnd, out);
        d.sound.InsertSilence(takeEnd, out - takeEnd);
        d.modified = 1;
        SelectRange(target, d.selectionStart, out);
    }
    if (takeEnd < d.sound.GetLength()) {
        play_.punchPhase = 3;
        host_.Play(-1);
    } else {
        play_.punchPhase = 0;
    }
}
