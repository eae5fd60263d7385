// Commands that lengthen or shorten the active file in place: Repeat Loop,
// Insert Silence and Insert File at the start, the cursor or the end, Auto
// Trim Start and End, Trim Silences and Recall Mark Selection. Bookmarks,
// regions, cursor and selection follow every length change.

#include "app/mainwindow/commands/main_dialog_edit_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_effect_commands_facet.h"
#include "app/mainwindow/commands/shown_edit_dialogs.h"
#include "app/mainwindow/editing/main_dialog_clipboard_facet.h"
#include "app/mainwindow/editing/main_dialog_paste_mix_facet.h"
#include "app/mainwindow/editing/main_dialog_regions_facet.h"
#include "app/mainwindow/events/tool_windows.h"

#include "app/mainwindow/commands/insert_repeat_trim.h"

#include "core/files/app_folders.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "editor/commands/clipboard/clipboard_edit.h"
#include "editor/commands/clipboard/frequency_copy.h"
#include "editor/commands/dialogs/small_param_dialogs.h"
#include "editor/commands/edits/document_disk_space.h"
#include "editor/commands/editor_frame.h"
#include "editor/commands/edits/insert_repeat_trim_edit.h"
#include "editor/commands/effects/normalize_command.h"
#include "editor/commands/effects/stream/trim_silences_operation.h"
#include "editor/commands/fades/crossfade/crossfade_to_clip.h"
#include "editor/commands/marker_shift.h"
#include "editor/commands/undo/undo_transaction.h"
#include "editor/files/file_loader.h"
#include "editor/files/file_names.h"
#include "editor/files/format_conversion.h"
#include "editor/files/open_dialog.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/suggestion_overlays.h"
#include "effects/framework/dialogs/trim/trim_silences_dialog.h"
#include "effects/processors/silence_tools.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/frames/main_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <strings.h>

namespace {

constexpr double kLongResultSeconds = 28800.0; // 8 hours
// The assistant bar's record of an inserted file.
constexpr uint32_t kFeatureInsertFile = 256;

// Indexed by the insert kind, so the order must follow kInsertAtStart, the cursor and
// kInsertAtEnd. InsertSilence clamps the kind before it picks a title, which then names the undo
// step.
const char* const kInsertSilenceTitles[] = {
    "Insert Silence at the Start", "Insert Silence at Current Position", "Insert Silence at the End"};
// Same order and same indexing as the silence titles above; a new kind needs an entry in both
// arrays.
const char* const kInsertFileTitles[] = {"Insert File at Beginning", "Insert File at Current Position",
                                         "Insert File at the End"};

// Only the first character of the stored text is compared, so both "0" and "0.5" count as zero
// while "1" does not. The number itself is never parsed.
bool StartsWithZero(const char* section, const char* key)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "", text);
    return text[0] == '0';
}

// The answer of the box is dropped because there is nothing to choose. Both callers return right
// after it, and both run before their undo transaction exists, so no edit has to be taken back.
void ShowCriticalBox(platform::View* owner, const char* text, const char* title)
{
    LMessageBox box(owner, text, title);
    box.style = 2;
    box.Show();
}

} // namespace

// ---- Repeat Loop

bool ShownEditDialogs::RunRepeatLoopPrompt(int32_t limit)
{
    return RunRepeatLoopDialog(window_.view.get(), limit);
}

// Copies the selected loop once, inserts that copy in front of the original as often as asked,
// then moves whatever lay behind the loop. Each check that can refuse comes before the undo point,
// so refusing changes nothing in the sound.
void MainDialogEditCommandsFacet::RepeatLoopCommand()
{
    if (!frame_.StopTransport(true) || !documents_.RequireOpenFile(true, 2016))
        return;
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!FileWindowHasAudio(window))
        return;
    // Has to run before the selection ends are read below: with nothing selected, the loop is
    // taken from the selection this call sets.
    SelectAllIfEmpty(window);
    KREditDocument& d = *window->Document();
    const uint32_t channels = d.sound.GetChannels();
    if (channels == 0)
        return;
    // The selection ends may be stored in either order. Sorting them keeps the loop length n from
    // going negative in the limit and growth sums.
    const LSoundTime s = std::min(d.selectionStart, d.selectionEnd);
    const LSoundTime e = std::max(d.selectionStart, d.selectionEnd);
    const LSoundTime n = e - s;
    // The limit weighs the document's end, the loop length, the channel count and the free disk
    // space. A result under 1 means that not even one more copy fits.
    const int64_t limit = RepeatLoopLimit(d.GetProcessEnd(), n, channels, GetFreeDiskBytesForDocument(&d));
    if (limit < 1) {
        LMessageBox box(
            window_.view.get(),
            "Unable to repeat this loop, as this would cause the file to exceed the maximum length "
            "supported by Klangor.",
            "Maximum file length may exceed");
        box.Show();
        return;
    }
    // The dialog only reports whether to go on. The count itself travels through the
    // "RepeatNumTimes" setting and is read back below.
    if (!dialogs_->RunRepeatLoopPrompt(int32_t(limit)))
        return;
    // The dialog keeps the count inside the limit; a stored value outside it
    // is not taken on trust.
    const int64_t count = std::min<int64_t>(ReadSettingInt("StoredValues", "RepeatNumTimes", 1), limit);
    // The minimum above caps the count only from the top, so a stored zero or negative number ends
    // the command here.
    if (count < 1)
        return;
    const int32_t rate = d.sound.GetRate();
    // Example: a loop of 441000 frames at 44100 Hz repeated 3000 times adds 30000 seconds. That is
    // above 28800, so the question appears and names 8 hours, the fraction being cut off.
    const LSoundTime added = n * count;
    const double seconds = double(FramesToMilliseconds(added, rate)) / 1000.0;
    if (seconds > kLongResultSeconds) {
        char title[260], text[520];
        snprintf(title, sizeof title, "Please confirm that you want %d loops", int(count));
        snprintf(
            text, sizeof text,
            "You have chosen to repeat this loop %d times. This will result in over %d hours of audio. After "
            "this Klangor may start to respond more slowly. Would you like to continue?",
            int(count), int(seconds / 3600.0));
        LMessageBox box(window_.view.get(), text, title);
        snprintf(box.button1, sizeof box.button1, "%s", "Continue");
        snprintf(box.button2, sizeof box.button2, "%s", "Cancel");
        // Only the first button, "Continue", goes on; any other result leaves the file as it is.
        if (box.Show() != 1)
            return;
    }
    // Taken once the loops will be inserted, so a declined question leaves no
    // step that undoes nothing.
    if (!frame_.CreateUndoPoint(window, "Repeat Loop", true, true, nullptr))
        return;
    // Kept outside the task and captured by reference, so the code after a cancelled run knows how
    // many copies really went in.
    int64_t inserted = 0;
    const int status = host_.RunEffectTask("Repeat Looped Audio", [&](LTaskContext* task) {
        task->SetStatusText("Copying selected audio...", 0);
        task->SetStatusText("Please wait...", 1);
        LCutListAudio copy;
        // The copy is taken once, before the first insert, because every insert at s moves the
        // frames that s to e refers to.
        d.sound.CopyRangeTo(s, e, &copy);
        for (int64_t i = 0; i < count; ++i) {
            // Cancelling is looked at on every fifth pass, the first included. A cancel can
            // therefore arrive before any copy, or up to four more copies can still go in before
            // it is noticed.
            if (i % 5 == 0 && task->IsCancelled())
                return 1;
            d.sound.Insert(s, copy);
            ++inserted;
            // The bar stays below three quarters here: with a count of 4 it shows 0, 0.1875, 0.375
            // and 0.5625.
            task->SetProgress(double(i) / double(count) * 0.75);
        }
        return 0;
    });
    // Done before the status is looked at, since a cancelled run may have lengthened the sound as
    // well.
    d.modified = 1;
    d.projectModified = 1;
    window->SyncWithDocument();
    // Uses the copies inserted, not the count asked for. With n = 1000 and a cancel noticed at i =
    // 5, the file grew by 5000 frames, whatever the count was.
    const LSoundTime grown = n * inserted;
    if (status != 0 && grown == 0) {
        frame_.RevertUncommittedEdit(window); // cancelled before the first copy
        return;
    }
    // A partly finished repeat is kept as an edit, but the selection is not widened and the use is
    // not counted.
    if (status != 0) {
        // What was inserted stays; the marks after the loop still follow it.
        frame_.FinishEditAction(window, nullptr);
        if (grown > 0) {
            d.ShiftBookmarks(e, grown);
            frame_.EditorProjectRegions().ShiftProjectRegions(e, grown);
            window->RefreshBookmarks();
        }
        return;
    }
    frame_.FinishEditAction(window, nullptr);
    // The selection now spans the original loop and its copies. Example: s = 1000, e = 3000 and 2
    // copies give grown = 4000, so the selection becomes 1000 to 7000 and a bookmark at 5000 moves
    // to 9000.
    frame_.SetActiveSelection(window, s, e + grown, d.cursor);
    d.ShiftBookmarks(e, grown);
    window->RefreshBookmarks();
    frame_.EditorProjectRegions().ShiftProjectRegions(e, grown);
    IncrementUsageCounter("RepeatLoop");
}

// ---- Insert Silence and Insert File

bool ShownEditDialogs::RunInsertSilencePrompt(int32_t* ms)
{
    return RunInsertSilenceDialog(window_.view.get(), ms);
}

bool ShownEditDialogs::ChooseInsertFile(std::string* path, std::string* folder, const char* format)
{
    return ShowOpenFileDialog(window_.view.get(), path, "Open Audio File", folder, OpenAudioFilesFilter().c_str(),
                              format);
}

// The checks run in this order and stop at the first that fails, so playback is only interrupted
// once the window is usable and the disk check has passed. Null tells the caller to end the
// command.
KRFileWindow* MainDialogEditCommandsFacet::InsertTargetWindow()
{
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!IsUsableFileWindow(window) || !CheckDiskSpaceForEdit(window) || !frame_.StopTransport(true))
        return nullptr;
    return window;
}

// Every step after the dialog works from one position p and one length in frames. Sound,
// bookmarks, project regions, cursor and selection must all get the same pair, or they drift
// apart.
void MainDialogEditCommandsFacet::InsertSilence(int32_t kind)
{
    KRFileWindow* window = InsertTargetWindow();
    if (!window)
        return;
    // Pulls a kind outside the range to the nearest end, which keeps the title lookup below inside
    // its array.
    kind = std::clamp(kind, int32_t(kInsertAtStart), int32_t(kInsertAtEnd));
    int32_t ms = ReadSettingInt("StoredValues", "SilenceTimes", 1000);
    if (!dialogs_->RunInsertSilencePrompt(&ms))
        return;
    // The length is remembered only after the dialog was accepted, so cancelling keeps the earlier
    // stored value.
    char text[32];
    snprintf(text, sizeof text, "%d", ms);
    WriteSettingString(kSettingsCurrentUser, "StoredValues", "SilenceTimes", text);
    KREditDocument& d = *window->Document();
    // Must be read before the insert, as the sound's length changes with it. If the whole file was
    // in view, the view is stretched afterwards: 441000 frames plus 1000 ms at 44100 Hz shows 0 to
    // 485100.
    const bool wholeInView = d.viewStart == 0 && d.viewEnd == d.sound.GetLength();
    const LSoundTime p = InsertPositionFor(d, kind);
    UndoTransaction edit(&frame_, window);
    if (!edit.Begin(kInsertSilenceTitles[kind]))
        return;
    const LSoundTime frames = MillisecondsToFrames(ms, d.sound.GetRate());
    d.sound.InsertSilence(p, frames);
    d.ShiftBookmarks(p, frames);
    d.modified = 1;
    d.projectModified = 1;
    window->SyncWithDocument();
    // Project regions, cursor and selection are moved only after the commit succeeded, so a failed
    // one returns before they are touched.
    if (!edit.Commit())
        return;
    frame_.EditorProjectRegions().ShiftProjectRegions(p, frames);
    frame_.ShiftCursorAndSelection(p, frames);
    if (wholeInView)
        window->SetVisibleRange(0, d.sound.GetLength(), kSourceOther, false);
    IncrementUsageCounter("InsSilenc");
    edit.End();
}

// Asks for a file, loads it completely into a separate cut list and only then opens the undo
// transaction. A cancelled or failed load therefore never reaches the document.
void MainDialogEditCommandsFacet::InsertFile(int32_t kind)
{
    if (!InsertTargetWindow())
        return;
    kind = std::clamp(kind, int32_t(kInsertAtStart), int32_t(kInsertAtEnd));
    char stored[kSettingTextSize];
    std::string folder;
    ReadSettingString(kSettingsCurrentUser, "Settings", "InsertFileDir", "", stored);
    if (stored[0])
        folder = stored;
    else
        GetUserFolder(folder, LUserFolderKind::Music, "Music");
    char format[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "InsertFileFormat", "wav", format);
    std::string path;
    if (!dialogs_->ChooseInsertFile(&path, &folder, format))
        return;
    // Stored as soon as a file was chosen, so the folder is remembered even when loading that file
    // fails below.
    WriteSettingString(kSettingsCurrentUser, "Settings", "InsertFileDir", folder.c_str());
    WriteInsertFileFormat(path.c_str());
    // The panel ran the loop: the window may have gone meanwhile.
    KRFileWindow* window = InsertTargetWindow();
    if (!window)
        return;

    LCutListAudio sound;
    const int loaded = facets_.pasteMix.LoadAudioFileForEdit(path.c_str(), &sound);
    if (loaded == kLoadCancelled)
        return;
    // Cancelling the load ended the command silently above; every other result that is not a
    // finished load is reported with the path.
    if (loaded != kLoadDone) {
        char text[kSettingTextSize + 32];
        snprintf(text, sizeof text, "%s %s", "Can't Insert the file:", path.c_str());
        ShowCriticalBox(window_.view.get(), text, "Insert file error");
        return;
    }
    // Measured in milliseconds rather than frames, so a sound of a few frames also counts as
    // empty: 20 frames at 44100 Hz last less than half a millisecond.
    if (FramesToMilliseconds(sound.GetLength(), sound.GetRate()) == 0) {
        ShowCriticalBox(window_.view.get(), "File is empty", "Insert file error");
        return;
    }
    WriteSettingString(kSettingsCurrentUser, "Settings", "PastedClipName", path.c_str());

    KREditDocument& d = *window->Document();
    // Read before the insert because the task can raise the document's rate. A 48000 Hz file in a
    // 44100 Hz document gives a target of 48000; the other way round the document already has the
    // higher rate and its marks need no conversion.
    const int32_t oldRate = d.sound.GetRate();
    const int32_t target = std::max(oldRate, sound.GetRate());
    // This position counts frames at the old rate. The task returns its own start and length in at
    // and length, which are used below together with positions already at the target rate.
    const LSoundTime p = InsertPositionFor(d, kind);
    UndoTransaction edit(&frame_, window);
    if (!edit.Begin(kInsertFileTitles[kind]))
        return;
    InsertSoundRequest insert;
    insert.document = &d.sound;
    insert.sound = &sound;
    insert.kind = kind;
    insert.position = p;
    LSoundTime at = 0, length = 0;
    if (RunProgressTask(&frame_, "Insert File", [&insert, &at, &length](LTaskContext* task) {
            return InsertSoundTask(task, insert, &at, &length);
        }) != 0)
        return; // ending the transaction puts the document back
    d.modified = 1;
    d.projectModified = 1;

    // Bookmarks at or after the insert follow it; at a higher rate every one
    // goes there through milliseconds, so each keeps its time.
    const bool rose = target != oldRate;
    // Example: a 48000 Hz file of 96000 frames goes into a 44100 Hz document at p = 44100. A
    // bookmark at 88200 (2 seconds) converts to 96000, then moves by 96000 to 192000, which is 4
    // seconds at the new rate.
    for (BookmarkNode& b : d.bookmarks) {
        // Decided before the conversion, since p is still in old frames; comparing a converted
        // position with it would move bookmarks that lie before the insert.
        const bool after = b.position >= p;
        if (rose)
            b.position = ConvertPositionThroughMs(b.position, oldRate, target);
        if (after)
            b.position += length;
        // Refreshed for every bookmark, moved or not, so that rate, position and milliseconds
        // agree with each other.
        b.rate = uint32_t(target);
        b.milliseconds = BookmarkMilliseconds(b.position, target);
    }
    if (rose) {
        // All the document's own regions are rescaled, but of the project's only those carrying
        // this file's name, as the others belong to sounds whose rate did not change. This has to
        // come before ShiftProjectRegions below, which works with a start and length at the new
        // rate.
        const char* fileName = GetFileNamePart(d.Path());
        for (RegionNode& r : d.regions)
            RescaleRegionToRate(&r, target);
        for (RegionNode& r : frame_.EditorProject().GetProject()->regions)
            if (r.fileName == fileName)
                RescaleRegionToRate(&r, target);
        // Selection and view are frames too: the same times at the new rate.
        d.selectionStart = ConvertPositionThroughMs(d.selectionStart, oldRate, target);
        d.selectionEnd = ConvertPositionThroughMs(d.selectionEnd, oldRate, target);
        d.viewStart = ConvertPositionThroughMs(d.viewStart, oldRate, target);
        d.viewEnd = ConvertPositionThroughMs(d.viewEnd, oldRate, target);
        // The cursor is not converted like the selection and the view; it goes straight to the
        // start of the inserted sound.
        d.cursor = at;
        window->SyncWithDocument();
        window->MoveCursor(at);
    } else {
        window->SyncWithDocument();
    }
    frame_.EditorActiveFileRefresh().RefreshActiveFileState(window);
    frame_.EditorProjectRegions().ShiftProjectRegions(at, length);
    if (!edit.Commit())
        return;
    frame_.ShiftCursorAndSelection(at, length);
    facets_.effectCommands.NoteEffectFeature(kFeatureInsertFile);
    IncrementUsageCounter("InsertFile");
    frame_.EditorTools().BookmarkInsertedFile(window, at, at + length);
    edit.End();
}

// ---- Auto Trim and Trim Silences

void MainDialogEditCommandsFacet::AutoTrimCommand(int32_t kind)
{
    // Detection is skipped when its setting starts with a zero. Otherwise a stored suggestion is
    // tried first, and the edge search runs only if none matched: kind 1 trims the start, kind 2
    // the end.
    const bool detected =
        !StartsWithZero("Settings", "SilenceDetectionEnable") && trims_->TrimDetectedSilence(kind);
    if (!detected)
        trims_->AutoTrimEdges(kind == 1, kind == 2);
    if (facets_.toolWindows.BookmarkListWindow())
        facets_.regions.RefreshBookmarkListDialog();
}

// Looks for a silence suggestion of this kind for the active file, comparing file names without
// regard to case, and cuts its range out. False means no suggestion matched and nothing was
// changed, which lets AutoTrimCommand fall back to AutoTrimEdges.
bool MainDialogEditCommandsFacet::TrimDetectedSilence(int32_t kind)
{
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!window || !window->Document())
        return false;
    const char* name = GetFileNamePart(window->Document()->Path());
    for (const RegionNode& r : frame_.EditorProject().GetProject()->regions) {
        if (!IsSilenceSuggestion(r) || r.value2 != kind || strcasecmp(r.fileName.c_str(), name) != 0)
            continue;
        // The record goes with the region list, so keep what is needed.
        const LSoundTime start = r.start, end = r.end;
        frame_.SetActiveSelection(window, start, end, start);
        facets_.clipboard.DeleteRegion(r.id, true);
        frame_.DeleteSelection();
        // Leaves the loop at once: the region list being walked has just been changed, so going on
        // to the next element would not be valid. One call thus removes at most one suggestion.
        return true;
    }
    return false;
}

// Runs the same operation as Trim Silences on a selection, but with settings built for the chosen
// edges instead of read from a dialog.
bool MainDialogEditCommandsFacet::AutoTrimEdges(bool trimStart, bool trimEnd)
{
    KRFileWindow* window = frame_.GetEditableFileWindow();
    if (!window)
        return false;
    KREditDocument& d = *window->Document();
    AutoTrimSettings settings = AutoTrimEdgeSettings(trimStart, trimEnd);
    UndoTransaction edit(&frame_, window);
    if (!edit.Begin("Auto Trim"))
        return false;
    TrimSilencesOperation operation;
    // The operation holds pointers to the settings and the document, so both must outlive it. The
    // settings' regions are read again after the run to move the markers.
    operation.settings = &settings;
    operation.autoTrim = 1;
    operation.document = &d;
    TakeSelection(&operation, d);
    const int status = host_.RunEffectTask("Auto Trim", [&operation](LTaskContext* task) {
        return operation.ApplyToSelection(task);
    });
    // A cancelled or failed trim leaves the sound as it was: the uncommitted
    // step is dropped again rather than left empty in the undo ring.
    if (status != kEffectDone)
        return false;
    // The trim shortens the selection, so its new end comes from the operation. The start is
    // passed on as an offset: a cut at 500 in the copy of a selection starting at 10000 lies at
    // 10500 in the file.
    d.selectionEnd = operation.selectionEnd;
    // The silences were found in the selection's copy.
    ShiftMarkersAfterTrim(&frame_, window, settings.regions, operation.selectionStart);
    window->SyncWithDocument();
    frame_.EditorActiveFileRefresh().RefreshActiveFileState(window);
    if (!edit.Commit())
        return false;
    IncrementUsageCounter("CmAutoTrim");
    edit.End();
    return true;
}

void MainDialogEditCommandsFacet::AutoTrimStartCommand()
{
    AutoTrimCommand(1);
}

void MainDialogEditCommandsFacet::AutoTrimEndCommand()
{
    AutoTrimCommand(2);
}

// With an effective selection only that part is trimmed; otherwise the whole sound is. Both ways
// share the settings from the dialog and the same undo transaction, and the bookmark list is
// refreshed at the end even if the dialog was cancelled.
void MainDialogEditCommandsFacet::TrimSilencesCommand()
{
    if (!documents_.HasActiveAudioFile())
        return;
    KRFileWindow* window = frame_.GetEditableFileWindow();
    if (window) {
        AutoTrimSettings settings;
        ReadAutoTrimSettings(&settings);
        LCutListAudio preview;
        // The dialog plays from this separate copy, so trying out settings does not touch the
        // document.
        CopySelectedFrequencies(&preview, window);
        if (dialogs_->RunTrimSilencesDialog(&settings, preview)) {
            UndoTransaction edit(&frame_, window);
            KREditDocument& d = *window->Document();
            // The selection test is repeated in the other branch on purpose: if Begin fails here,
            // the code must not fall through to trimming the whole file.
            if (d.IsSelectionEffective() && edit.Begin("Trim Silences")) {
                // A selection is trimmed alone, as its preview showed it.
                TrimSilencesOperation operation;
                operation.settings = &settings;
                operation.document = &d;
                TakeSelection(&operation, d);
                const int status = host_.RunEffectTask("Trim Silences", [&operation](LTaskContext* task) {
                    return operation.ApplyToSelection(task);
                });
                if (status == kEffectDone) {
                    d.selectionEnd = operation.selectionEnd;
                    ShiftMarkersAfterTrim(&frame_, window, settings.regions, operation.selectionStart);
                    window->SyncWithDocument();
                    frame_.EditorActiveFileRefresh().RefreshActiveFileState(window);
                    if (edit.Commit())
                        IncrementUsageCounter("TrimSilenc");
                }
            } else if (!d.IsSelectionEffective() && edit.Begin("Trim Silences")) {
                TrimSilencesRequest request;
                request.settings = &settings;
                request.sound = &d.sound;
                const int status = host_.RunEffectTask("Trim Silences", [&request](LTaskContext* task) {
                    return int(TrimSilences(task, request));
                });
                // The order matters: the markers and the selection are adjusted only after a
                // successful trim, and the commit comes last so that it covers them.
                if (status == 0 && ApplyTrimSilencesResult(window, settings) && edit.Commit())
                    IncrementUsageCounter("TrimSilenc");
            }
            edit.End();
        }
    }
    if (facets_.toolWindows.BookmarkListWindow())
        facets_.regions.RefreshBookmarkListDialog();
}

bool ShownEditDialogs::RunTrimSilencesDialog(AutoTrimSettings* settings, const LCutListAudio& preview)
{
    // The leading colons pick the free function. Without them the name would resolve to this
    // method, which takes other arguments.
    return ::RunTrimSilencesDialog(window_.view.get(), settings, &preview, &host_.PreviewPlayer());
}

bool MainDialogEditCommandsFacet::ApplyTrimSilencesResult(KRFileWindow* window, const AutoTrimSettings& settings)
{
    if (!window || !window->Document())
        return false;
    KREditDocument& d = *window->Document();
    // The whole sound was trimmed: the marks move with the cuts, and the
    // selection and cursor stay inside the shorter sound.
    ShiftMarkersAfterTrim(&frame_, window, settings.regions, 0);
    const LSoundTime length = d.sound.GetLength();
    // The start is clamped first because it is the lower bound for the end. In a sound now 5000
    // frames long, 4000 to 9000 becomes 4000 to 5000, and 6000 to 9000 becomes an empty selection
    // at 5000.
    d.selectionStart = std::clamp<LSoundTime>(d.selectionStart, 0, length);
    d.selectionEnd = std::clamp<LSoundTime>(d.selectionEnd, d.selectionStart, length);
    d.cursor = std::clamp<LSoundTime>(d.cursor, 0, length);
    window->SyncWithDocument();
    frame_.EditorActiveFileRefresh().RefreshActiveFileState(window);
    return true;
}

// ---- Recall Mark Selection

void MainDialogEditCommandsFacet::SelectMarkedRange()
{
    // Read before the transport is stopped, since afterwards the answer would be lost and playback
    // could not be resumed at the end.
    const bool playing = frame_.EditorTransport().IsPlaying();
    frame_.StopTransport(true);
    if (!documents_.HasActiveAudioFile())
        return;
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    KREditDocument& d = *window->Document();
    const LSoundTime length = d.sound.GetLength();
    // The marks may lie beyond the end of the sound and in either order. With a length of 8000 and
    // marks at 9000 and 3000, the selection becomes 3000 to 8000, and the cursor stays where it
    // is.
    const LSoundTime a = std::clamp<LSoundTime>(d.firstMark, 0, length);
    const LSoundTime b = std::clamp<LSoundTime>(d.secondMark, 0, length);
    frame_.SetActiveSelection(window, std::min(a, b), std::max(a, b), d.cursor);
    frame_.EditorActiveFileRefresh().RefreshActiveFileState(window);
    if (playing)
        frame_.EditorTransport().PlayFromCursor();
    IncrementUsageCounter("SelMark");
}
