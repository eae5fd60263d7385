// The edit commands with logic of their own: Trim, Silence, Redact, Split
// into Component Channels, Revert to Last Save and Peak Limiter. The whole
// clipboard, split and effect commands they sit beside come with their own
// groups; until then those ids are refused here.

#include "app/mainwindow/commands/main_dialog_command_groups_facet.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/commands/command_groups.h"
#include "app/mainwindow/commands/shown_command_groups_dialogs.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/editing/main_dialog_regions_facet.h"
#include "app/mainwindow/editing/region_overlays.h"

#include "app/shell/low_disk_space_prompt.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/peak_file.h"
#include "audio/stream/peak_limiter.h"
#include "core/files/app_folders.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/number_text.h"
#include "core/text/paths.h"
#include "editor/commands/editor_frame.h"
#include "editor/files/file_command_window.h"
#include "editor/files/file_names.h"
#include "editor/commands/clipboard/frequency_copy.h"
#include "editor/commands/dialogs/jump_dialog.h"
#include "editor/commands/edits/separate_channel.h"
#include "editor/commands/effects/stream/peak_limiter_operation.h"
#include "editor/commands/undo/undo_transaction.h"
#include "editor/files/save_sound.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/suggestion_overlays.h"
#include "effects/framework/dialogs/peak_limiter_dialog.h"
#include "effects/framework/effect_operation.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/resizable_key_window.h"
#include "toolkit/window/frames/main_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Carries out edits on the active document; HandleEditCommand maps command ids to the methods here
// and returns false for ids it does not know. An edit typically checks the window, opens an undo
// step, changes the sound with its selection and bookmarks, then commits and refreshes the view.
// The trims, Silence and Peak Limiter use UndoTransaction, while Redact and the channel split
// create undo points on the frame and take them back themselves. RevertToLastSave works on the
// undo ring directly. Positions are frames, and several steps need values from before the edit, so
// their order matters.
bool HasEffectiveSelection(KRFileWindow* window)
{
    return window && window->Document() && window->Document()->IsSelectionEffective();
}

// Writes the document's fields and then tells the window, so both hold the same range. The
// frequency bounds are cleared too, because a spectral selection would otherwise stay attached to
// positions that have moved.
void SelectInWindow(KRFileWindow* window, LSoundTime start, LSoundTime end, LSoundTime cursor)
{
    KREditDocument* d = window->Document();
    d->selectionStart = start;
    d->selectionEnd = end;
    d->lowFrequency = d->highFrequency = 0;
    d->spectralSelection = 0;
    d->cursor = cursor;
    SelectionRange range;
    range.start = start;
    range.end = end;
    window->SetSelection(range, 4);
    window->SetCursorPosition(cursor, 4);
}

} // namespace

// Trim Start deletes what lies before the selection (before the cursor
// without one), Trim End what lies after it.
void MainDialogCommandGroupsFacet::TrimEdge(bool start)
{
    // The guards of GetEditableFileWindow without its select-all: the
    // cursor alone marks the edge.
    KRFileWindow* window = documents_.HasActiveAudioFile() ? frame_.EditorDocuments().GetActiveFileWindow() : nullptr;
    if (!FileWindowHasAudio(window) || !CheckDiskSpaceForEdit(window) || !frame_.StopTransport(true))
        return;
    KREditDocument* d = window->Document();
    const LSoundTime total = d->sound.GetLength();
    const bool selected = HasEffectiveSelection(window);
    // Without a selection both edges are the cursor, so the same formulas serve both cases.
    const LSoundTime low = selected ? std::min(d->selectionStart, d->selectionEnd) : d->cursor;
    const LSoundTime high = selected ? std::max(d->selectionStart, d->selectionEnd) : d->cursor;
    // For 1000 frames with 200 to 600 selected, Trim Start deletes 0 to 200 and Trim End deletes
    // 600 to 1000. The clamp keeps an edge beyond the sound inside it.
    const LSoundTime from = start ? 0 : std::clamp<LSoundTime>(high, 0, total);
    const LSoundTime to = start ? std::clamp<LSoundTime>(low, 0, total) : total;
    // With nothing beyond the edge, leave before an undo step is opened.
    if (to <= from)
        return;
    UndoTransaction edit(&frame_, window);
    if (!edit.Begin(start ? "Trim Start" : "Trim End"))
        return;
    d->sound.DeleteRange(from, to);
    d->ShiftBookmarks(from, -(to - from));
    // After Trim Start everything kept moves left by the deleted length: 200 to 600 becomes 0 to
    // 400, and a cursor at 100, inside the deleted part, goes to 0. After Trim End positions stay
    // put and are only held to the new end.
    if (start)
        SelectInWindow(window, low - to, high - to, std::max<LSoundTime>(0, d->cursor - to));
    else
        SelectInWindow(window, low, std::min(high, from), std::min(d->cursor, from));
    // The use is counted only for a committed edit, while End runs either way.
    if (edit.Commit())
        IncrementUsageCounter(start ? "CmTrimStart" : "CmTrimEnd");
    edit.End();
    window->SyncWithDocument();
    regions_.RefreshBookmarkListDialog();
}

void MainDialogCommandGroupsFacet::TrimCommand()
{
    // The selection is tested before GetEditableFileWindow, which selects everything when nothing
    // is selected; the crop would then keep the whole file and still leave an undo step.
    if (!documents_.HasActiveAudioFile() || !HasEffectiveSelection(frame_.EditorDocuments().GetActiveFileWindow()))
        return;
    KRFileWindow* window = frame_.GetEditableFileWindow();
    if (!window)
        return;
    UndoTransaction edit(&frame_, window);
    if (!edit.Begin("Trim"))
        return;
    KREditDocument* d = window->Document();
    const LSoundTime start = d->selectionStart, end = d->selectionEnd;
    // Read before the crop, because the shift of the tail needs the old length.
    const LSoundTime total = d->sound.GetLength();
    d->sound.Crop(start, end);
    // The tail first, in the positions before the edit; then the head.
    d->ShiftBookmarks(end, end - total);
    // When 1000 frames are cropped to 200 to 600, the first call is (600, -400) and this one is
    // (0, -200), so a bookmark at 300 lands at 100.
    d->ShiftBookmarks(0, -start);
    SelectInWindow(window, 0, 0, 0);
    if (edit.Commit())
        IncrementUsageCounter("CmTrim");
    edit.End();
    window->SyncWithDocument();
    // The list shows the moved bookmarks' times.
    regions_.RefreshBookmarkListDialog();
}

void MainDialogCommandGroupsFacet::SilenceSelectionCommand()
{
    KRFileWindow* active = frame_.EditorDocuments().GetActiveFileWindow();
    if (!HasEffectiveSelection(active)) {
        frameFacet_.ShowMessageBarNotice("Please select a region to silence before using the Silence effect.", nullptr,
                             11001, 2);
        return;
    }
    if (!FileWindowHasAudio(active) || !CheckDiskSpaceForEdit(active) || !CheckMayEdit(true))
        return;
    UndoTransaction edit(&frame_, active);
    if (!edit.Begin("Edit Silence"))
        return;
    KREditDocument* d = active->Document();
    const LSoundTime start = d->selectionStart, end = d->selectionEnd;
    // As many frames go back in as come out, so later audio keeps its place and the bookmarks need
    // no shift.
    d->sound.DeleteRange(start, end);
    d->sound.InsertSilence(start, end - start);
    if (edit.Commit()) {
        IncrementUsageCounter("SilenceSel");
        RecordRecentEffect(2025);
    }
    edit.End();
}

// Returns true only when the beep is in the file and the edit is finished. Failures before the
// sound is changed drop the undo point with DiscardLastUndoState; a failure after the change goes
// through RevertUncommittedEdit, which has an edit to take back.
bool MainDialogCommandGroupsFacet::RedactCommand()
{
    if (!frame_.StopTransport(true) || !documents_.RequireOpenFile(true, 2046))
        return false;
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!window || !frame_.CreateUndoPoint(window, "Redact", true, true, nullptr))
        return false;
    KREditDocument* d = window->Document();
    // The fallback keeps the division below from dividing by zero when the document has no rate.
    const int32_t rate = d->sound.GetRate() > 0 ? d->sound.GetRate() : 44100;
    const bool replace = d->IsSelectionEffective();
    LSoundTime start, length, beepFrames;
    if (replace) {
        start = std::min(d->selectionStart, d->selectionEnd);
        length = std::max(d->selectionStart, d->selectionEnd) - start;
        // The division rounds down, so one millisecond is added to make the beep long enough, and
        // the surplus is cropped later. At 44100 Hz, 10000 frames are 226 whole ms, so 227 ms are
        // rendered, slightly more than 10000 frames.
        const int64_t ms = length * 1000 / rate + 1;
        beepFrames = MillisecondsToFrames(ms, rate);
    } else {
        start = d->cursor;
        length = d->sound.GetRate() > 0 ? d->sound.GetRate() / 4 : 0;
        // Without a selection a quarter of a second at the cursor is marked while the beep is
        // made, 11025 frames at 44100 Hz. The mark is cleared again after the insert.
        d->selectionStart = start;
        d->selectionEnd = start + length;
        beepFrames = MillisecondsToFrames(250, rate);
    }
    // The beep is no louder than the loudest of the document.
    float peak = 1.0f;
    // A failed scan may have left something in peak, so it is set back to full level.
    if (ScanPeakFromPeakFiles(nullptr, d->sound, &peak) != 0)
        peak = 1.0f;
    LCutListAudio beep;
    if (RenderRedactionBeep(rate, beepFrames, peak, &beep) != 0) {
        frame_.DiscardLastUndoState(window);
        return false;
    }
    // The tone is rendered in mono, so for a stereo document it has to be converted before it can
    // go into the sound.
    if (beep.GetChannels() != d->sound.GetChannels() || beep.GetRate() != d->sound.GetRate()) {
        if (ConvertAudioFormat(nullptr, {&beep, d->sound.GetRate(), d->sound.GetChannels()}) != 0) {
            frame_.DiscardLastUndoState(window);
            return false;
        }
    }
    // With a selection the beep takes the place of exactly as many frames, so what follows does
    // not move. Without one the beep is inserted and later audio moves back.
    if (replace) {
        beep.Crop(0, length);
        d->sound.DeleteRange(start, start + length);
    }
    d->sound.Insert(start, beep);
    if (!replace)
        SelectInWindow(window, 0, 0, d->cursor);
    if (!frame_.FinishEditAction(window, nullptr)) {
        frame_.RevertUncommittedEdit(window);
        return false;
    }
    window->SyncWithDocument();
    IncrementUsageCounter("Redact");
    RecordRecentEffect(2046);
    return true;
}

// Opens one new window per channel. Each starts from the source's whole sound and is then reduced
// to its channel, so the source itself is not edited. A failed step ends the loop, and the windows
// attached before it stay open.
void MainDialogCommandGroupsFacet::SplitIntoComponentChannels()
{
    KRFileWindow* source = frame_.EditorDocuments().GetActiveFileWindow();
    if (!FileWindowHasAudio(source) || source->Document()->sound.GetChannels() < 2)
        return;
    const int channels = source->Document()->sound.GetChannels();
    const std::string path = source->Document()->path;
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A dot counts only in the last path part. "/a/take.wav" splits into "/a/take" and ".wav", so
    // the first part is named "/a/take - Left Channel.wav"; "/a.b/take" has no extension.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? path.substr(0, dot) : path;
    const std::string extension = hasExtension ? path.substr(dot) : "";
    for (int i = 0; i < channels; ++i) {
        const std::string name = stem + ComponentChannelSuffix(i) + extension;
        auto part = std::make_unique<KRFileWindow>(window_.view.get(), name.c_str(), &source->Document()->sound);
        part->Document()->path = name;
        // The raw pointer is taken first because the move below empties part; from then on the
        // window belongs to the documents facet.
        KRFileWindow* raw = part.get();
        KREditDocumentPtr document = part->document;
        documents_.AttachFileWindow(std::move(part));
        frame_.EditorProject().GetProject()->AddDocument(document, true);
        if (!frame_.CreateUndoPoint(raw, "Split into Component Channels", true, true, nullptr))
            break;
        if (ExtractChannelAudio(nullptr, &raw->Document()->sound, i) != 0) {
            frame_.DiscardLastUndoState(raw);
            break;
        }
        raw->SyncWithDocument();
        frame_.FinishEditAction(raw, nullptr);
    }
    files_.UpdateFileDependentViews(true);
    IncrementUsageCounter("SpChans");
}

// Goes back to the saved state held in the undo ring, while keeping the state being left as an
// undo step. With the saved slot at t, the present state is written to the slot before it, the
// saved one is copied into the document, and undoIndex points at the present state's slot. Returns
// false, with nothing changed, when the ring holds no saved state.
bool MainDialogCommandGroupsFacet::RevertToLastSave()
{
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    uint32_t t = 0;
    if (!window || window->closing || !window->Document() || !FindLastSavedState(window->Document(), &t))
        return false;
    KREditDocument* d = window->Document();
    // The ring size is added before the subtraction so that the unsigned value cannot wrap: t = 5
    // gives 4, and t = 0 gives the last slot.
    const uint32_t p = (t + kUndoRingSize - 1) % kUndoRingSize;
    UndoSlot& present = d->undoRing[p];
    // These copies have to come before CopyStateFrom, which overwrites the document with the saved
    // state.
    present.sound = d->sound;
    present.modified = d->modified;
    present.projectModified = d->projectModified;
    present.cursor = d->cursor;
    present.selectionStart = d->selectionStart;
    present.selectionEnd = d->selectionEnd;
    present.lowFrequency = d->lowFrequency;
    present.highFrequency = d->highFrequency;
    present.spectralSelection = d->spectralSelection;
    // A selection that is not effective is stored as an empty one at the cursor.
    if (!d->IsSelectionEffective())
        present.selectionStart = present.selectionEnd = d->cursor;
    present.viewStart = d->viewStart;
    present.viewEnd = d->viewEnd;
    CopyBookmarkList(&present.bookmarks, d->bookmarks);
    if (frame_.EditorProject().ProjectRegions())
        CopyRegionList(&present.regions, *frame_.EditorProject().ProjectRegions());
    snprintf(present.actionName, sizeof present.actionName, "%s", "Revert");
    // Empties the slots around the pair, so that states of the old history no longer border it.
    // With t = 5 and p = 4 these are slots 3, 6 and 7.
    for (uint32_t offset : {kUndoRingSize - 2, 1u, 2u})
        d->undoRing[(t + offset) % kUndoRingSize].Empty();
    d->CopyStateFrom(t, false, frame_.EditorProject().ProjectRegions());
    d->undoIndex = p;
    window->SyncWithDocument();
    frame_.EditorUndoLabels().UpdateUndoRedoLabels();
    frame_.EditorActiveFileRefresh().RefreshActiveFileState(window);
    IncrementUsageCounter("CmUndoSave");
    // A missing setting counts as on.
    if (ReadSettingInt("Settings", "SilenceDetectionEnable", 1) != 0)
        frame_.EditorTools().RunSilenceDetection();
    return true;
}

void MainDialogCommandGroupsFacet::PeakLimiterCommand()
{
    if (!documents_.RequireOpenFile(true, 2083))
        return;
    KRFileWindow* window = frame_.GetEditableFileWindow();
    if (!window)
        return;
    double percent = ClampPeakLimiterPercent(ReadSettingDouble("PeakLimiter", "PeakPercent", 100.0));
    if (!dialogs_->RunPeakLimiterDialog(window, &percent))
        return;
    char text[260];
    FormatDouble(text, 8, 'f', percent);
    // Stored as soon as the dialog is confirmed, so the level is remembered even if the edit does
    // not go through.
    WriteSettingString(kSettingsCurrentUser, "PeakLimiter", "PeakPercent", text);
    UndoTransaction edit(&frame_, window);
    if (!edit.Begin("Peak Limiter"))
        return;
    KREditDocument* d = window->Document();
    PeakLimiterOperation operation;
    // The percentage becomes a share of full scale: 50 gives half of kPeakLimiterFullScale.
    operation.threshold = float(percent / 100.0 * kPeakLimiterFullScale);
    operation.sound = &d->sound;
    operation.selectionStart = d->selectionStart;
    operation.selectionEnd = d->selectionEnd;
    // Channels count from 0 and this one is included, so a stereo sound gives 1.
    operation.lastChannel = d->sound.GetChannels() - 1;
    // Kept across the task and put back before the commit, so the finished step has the selection
    // end the user chose.
    const LSoundTime end = d->selectionEnd;
    if (host_.RunEffectTask("Peak Limiter", [&operation](LTaskContext* task) { return operation.ApplyToSelection(task); }) ==
        kEffectDone) {
        d->selectionEnd = end;
        if (edit.Commit()) {
            IncrementUsageCounter("PeakLimit");
            RecordRecentEffect(2083);
        }
    }
    // When the task did not finish, End is reached without a commit.
    edit.End();
}

// The dialog works on a float copy of the level, and percent is written only after confirmation,
// so cancelling leaves the caller's value alone. The edges are ordered before copying, since a
// selection may run backwards.
bool ShownCommandGroupsDialogs::RunPeakLimiterDialog(KRFileWindow* window, double* percent)
{
    // Two streams over a copy of the selection: one previews, the other
    // feeds the waveform.
    const KREditDocument& d = *window->Document();
    LCutListAudio selection;
    d.sound.CopyRangeTo(std::min(d.selectionStart, d.selectionEnd), std::max(d.selectionStart, d.selectionEnd),
                        &selection);
    LSoundSource play, waveform;
    CreateCutListSource(play, selection);
    CreateCutListSource(waveform, selection);
    float level = float(*percent);
    PeakLimiterDialog dialog(play, waveform, &host_.PreviewPlayer(), &level);
    if (!CreateInDialogUnits(&dialog, window_.view.get(), 50.0f, 22.5f))
        return false;
    *percent = level;
    return true;
}

// The result says whether the id belongs to this group, not whether the edit worked: a revert with
// no saved state still returns true.
bool MainDialogCommandGroupsFacet::HandleEditCommand(int command)
{
    switch (command) {
    case 2017:
        TrimCommand();
        return true;
    case 2018:
    case 2019:
        TrimEdge(command == 2018);
        return true;
    case 2057: {
        // The automatic trim regions go from every window; detection stays on.
        KRProject& project = *frame_.EditorProject().GetProject();
        // Looked for first, so that the command leaves no undo step when there is nothing to
        // delete.
        const bool any = std::any_of(project.regions.begin(), project.regions.end(),
                                     [](const RegionNode& r) { return IsSilenceSuggestion(r); });
        if (!any)
            return true;
        frame_.CreateUndoPointForActive("Delete Region", true, nullptr);
        project.regions.remove_if([](const RegionNode& r) { return IsSilenceSuggestion(r); });
        project.modified = true;
        frame_.FinishEditForActive();
        // The window list stays locked while it is walked and must be unlocked afterwards. Windows
        // that are closing are passed over.
        for (KRTabbedFileWindow* container : frame_.EditorDocuments().LockFileWindowList())
            for (auto& f : container->windows)
                if (!f->closing)
                    overlays_.SyncRegionOverlays(f.get());
        frame_.EditorDocuments().UnlockFileWindowList();
        return true;
    }
    case 2058: {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", "SilenceDetectionEnable", "", value);
        // A missing value reads as empty and counts as on, matching the default of 1 used
        // elsewhere, so the first toggle writes "0".
        WriteSettingString(kSettingsCurrentUser, "Settings", "SilenceDetectionEnable", value[0] != '0' ? "0" : "1");
        window_.UpdateControls();
        return true;
    }
    case 2048: {
        frame_.StopTransport(true);
        KRFileWindow* window = documents_.HasActiveAudioFile() ? frame_.EditorDocuments().GetActiveFileWindow() : nullptr;
        if (window && RunJumpToLocationDialog(window_.view.get(), window)) {
            frame_.EditorViews().UpdateSelectionStatus();
            IncrementUsageCounter("JumpTo");
        }
        return true;
    }
    case 2025:
        SilenceSelectionCommand();
        return true;
    case 2026:
        SaveSelectedRegionAs();
        return true;
    case 2033:
    case 2034:
        // The lines below use the active window and its document without checking them, so they
        // rely on this test.
        if (!documents_.HasActiveAudioFile())
            return true;
        if (command == 2033) {
            frame_.EditorDocuments().GetActiveFileWindow()->Document()->firstMark = frame_.EditorDocuments().GetActiveFileWindow()->Document()->cursor;
            IncrementUsageCounter("MarkFstPos");
        } else {
            frame_.EditorDocuments().GetActiveFileWindow()->Document()->secondMark = frame_.EditorDocuments().GetActiveFileWindow()->Document()->cursor;
        }
        // The marks are not drawn; the status bar says one was set.
        lastStatusText = command == 2033 ? "First Position Marked" : "Second Position Marked";
        if (window_.statusBar.Exists())
            window_.statusBar.SetPartText(lastStatusText.c_str(), 0);
        return true;
    case 2038:
        SplitIntoComponentChannels();
        return true;
    case 2046:
        RedactCommand();
        return true;
    case 2047: {
        if (!documents_.RequireOpenFile(true, 2047))
            return true;
        KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
        if (!FileWindowHasAudio(window) || window->Document()->sound.GetChannels() < 2)
            return true;
        // Coming from another mode, the window is first put into mode 2; the separate view flag
        // flips in both cases.
        if (window->Document()->channelEditMode != 2) {
            window->SetChannelEditMode(2);
            window->separateChannelView = !window->separateChannelView;
        } else {
            window->separateChannelView = !window->separateChannelView;
        }
        window->mainView.Redraw();
        return true;
    }
    case 2070:
        RevertToLastSave();
        return true;
    case 2083:
        PeakLimiterCommand();
        return true;
    default:
        return false;
    }
}

// Copies the selection into a sound of its own and saves it under a numbered title; the document
// is not changed. Returns true only after the file is written.
bool MainDialogCommandGroupsFacet::SaveSelectedRegionAs()
{
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!documents_.HasActiveAudioFile() || !HasEffectiveSelection(window)) {
        lastHint = {{"Please make a selection first", "cursor"}};
        return false;
    }
    if (!FileWindowHasAudio(window) || !HasEffectiveSelection(window) || !CheckMayEdit(true))
        return false;
    // "<title>-region-<count>" in the stored folder.
    std::string title = GetFileNamePart(window->Document()->path.c_str());
    const size_t dot = title.rfind('.');
    // A name that starts with its only dot is kept whole, and only the last extension goes:
    // "take.1.wav" becomes "take.1".
    if (dot != std::string::npos && dot > 0)
        title.erase(dot);
    std::string music;
    GetUserFolder(music, LUserFolderKind::Music, "Music");
    char folderText[kSettingTextSize], formatText[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "SaveAsDir", music.c_str(), folderText);
    ReadSettingString(kSettingsCurrentUser, "Settings", "SaveAsFormat", "wav", formatText);
    std::string folder = folderText;
    std::string path = SuggestRegionTitle(title.c_str());
    int32_t group = 0;
    // Label and pattern are separated by zero bytes, and the list ends with two: the one written
    // here and the literal's own terminator.
    static const char kWaveFilter[] = "Wave (*.wav)\0*.wav\0";
    if (!ShowSaveFileDialog(files_.CommandView(), &path, "Save Select Region As", &folder, kWaveFilter, formatText,
                            &group))
        return false;
    // Folder and format are remembered once a name is chosen, even if the save then fails.
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveAsDir", folder.c_str());
    std::string chosen = GetFileNamePart(path.c_str());
    const size_t chosenDot = chosen.rfind('.');
    if (chosenDot != std::string::npos) {
        WriteSettingString(kSettingsCurrentUser, "Settings", "SaveAsFormat", chosen.c_str() + chosenDot + 1);
        chosen.erase(chosenDot);
    }
    // The extension is already gone, so the digits stand at the end: "take-region-007" stores 3
    // digits and gives base 7, and a good save then stores 8 as the next count.
    const int32_t base = TakeRegionTitleNumber(chosen.c_str());
    LCutListAudio region;
    if (!CopySelectedFrequencies(&region, window))
        return false;
    SaveRequest request;
    // The request points at the local region, which has to live until the save returns.
    request.sound = &region;
    request.path = path;
    request.sourcePath = window->Document()->path;
    request.sourceFormat = window->Document()->sampleFormat;
    request.owner = files_.CommandView();
    request.lowDiskDialog = MakeLowDiskSpacePromptMaker(&window_);
    if (SaveSoundAsFile(nullptr, &request) != kSaveSoundDone)
        return false;
    // The running number moves on only after a good save.
    char count[32];
    snprintf(count, sizeof count, "%d", base + 1);
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveRegionCount", count);
    files_.AddRecentFile(request.path.c_str());
    IncrementUsageCounter("SaveSelAs");
    return true;
}
