// File and window commands: Close All, New File in New Window, the spectrum
// range, the previous-save preview, key detection, the recent files, the
// floating document windows and the export to video; the split-marker lists
// (2080, 2081); and Send File's preview.

#include "app/mainwindow/commands/file_window_commands_b.h"
#include "app/mainwindow/documents/main_dialog_creation_facet.h"

#include "app/mainwindow/commands/main_dialog_file_commands_facet.h"
#include "app/mainwindow/commands/main_dialog_effect_commands_facet.h"
#include "app/mainwindow/dispatch/active_file_refresh.h"
#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/main_dialog_files_facet.h"
#include "app/mainwindow/documents/main_dialog_save_facet.h"
#include "app/mainwindow/editing/main_dialog_clipboard_facet.h"
#include "app/mainwindow/events/main_dialog_events_facet.h"
#include "editor/commands/editor_frame.h"
#include "editor/files/close_files.h"
#include "toolkit/paint/meters/spectrum_display.h"
#include "toolkit/window/frames/main_window.h"
#include "editor/files/new_file.h"
#include "audio/storage/cache_streams.h"
#include "audio/stream/key_detection.h"
#include "core/settings/auto_action_setting.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "editor/commands/clipboard/frequency_copy.h"
#include "editor/commands/dialogs/key_detection_dialog.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/dialogs/message_box.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

int MakeSendFilePreview(LTaskContext* task, const LCutListAudio& sound, LCutListAudio* preview)
{
    // Emptied and given its format first, so an empty sound or a failed conversion leaves a valid
    // empty preview and nothing from an earlier call.
    preview->Clear();
    preview->SetFormat(kSendPreviewRate, 1);
    const LSoundTime frames = std::min(kSendPreviewFrames, sound.GetLength());
    if (frames <= 0)
        return 0;
    LCutListAudio head;
    sound.CopyRangeTo(0, frames, &head);
    // A sound already in the preview's format is handed over as cut, without a conversion pass.
    if (head.GetRate() == kSendPreviewRate && head.GetChannels() == 1) {
        *preview = head;
        return 0;
    }
    const int status = ConvertAudioFormat(task, {&head, kSendPreviewRate, 1});
    // Only a finished conversion is handed over; after a cancel or a failure the preview stays
    // empty.
    if (status == 0)
        *preview = head;
    return status;
}

int32_t SpectrumRangeCommandDb(int32_t command)
{
    switch (command) {
    case 1084:
        return -45;
    case 1085:
        return -60;
    case 1086:
        return -90;
    case 1087:
        return -120;
    default:
        // Not reached from HandleFileWindowCommandB, which passes 1084 to 1087 only.
        return 0;
    }
}

void WriteSpectrumMinDbSetting(int32_t db)
{
    // Sixteen characters hold any 32-bit value: the longest, -2147483648, takes 11 and the
    // terminator.
    char text[16];
    snprintf(text, sizeof text, "%d", db);
    WriteSettingString(kSettingsCurrentUser, "FreqSpectrum", "MinDB", text);
}

// The window must exist and have a document, as neither is checked. The result reports the preview
// alone; the other fields are filled in even when it is false.
bool MainDialogFileCommandsFacet::PrepareSendFileRequest(KRFileWindow* window, const std::string& folder,
                                        KRSendFileRequest* request)
{
    const KREditDocument& d = *window->Document();
    request->path = d.path;
    request->sound = d.sound;
    LoadMP3EncoderSettings(&request->mp3, nullptr);
    request->rate = d.sound.GetRate();
    request->channels = d.sound.GetChannels();
    request->tempFolder = folder;
    const LSoundTime total = d.sound.GetLength();
    // The ratio compares the fixed limit with the full length: 200000 frames give 0.25, and a
    // sound shorter than the limit gives more than 1. An empty sound gets 0.0 in place of a
    // division by zero.
    request->previewRatio = total > 0 ? double(kSendPreviewFrames) / double(total) : 0.0;
    return MakeSendFilePreview(nullptr, d.sound, &request->preview) == 0;
}

// The answers start fresh with one file to ask about, so no reply given for another window carries
// over into this one.
bool MainDialogFileCommandsFacet::ConfirmSaveChanges(KRFileWindow* window)
{
    CloseAnswers answers;
    answers.toAsk = 1;
    return PromptSaveChanges(facets_.save.SaveHost(), &facets_.save.saveState, window, &answers);
}

void MainDialogFileCommandsFacet::CloseAllCommand()
{
    facets_.save.CloseAll();
    facets_.clipboard.NewFileIfNoneOpen();
}

// Takes one of two routes: the hidden document area comes back and its untouched window serves as
// the new file, or a new container is made for it. False means that the format question or the
// creation didn't go through; the arranging and the usage count are then skipped.
bool MainDialogFileCommandsFacet::NewFileInNewWindowCommand()
{
    bool reuse = false;
    if (documents_.IsDocumentAreaHidden()) {
        facets_.files.ShowDocumentArea();
        // The untouched empty window the area was hiding becomes the new file.
        KRFileWindow* active = documents_.GetActiveFileWindow();
        // Tested only after the area is shown again. A window with audio or with changes isn't
        // reused, and the ordinary route below runs instead.
        reuse = !documents_.HasActiveAudioFile() && active && active->Document() && !active->Document()->modified;
    }
    if (!reuse) {
        // The format is asked before the container is made, so cancelling the question leaves no
        // empty container behind.
        if (!::AskNewFileFormat(&commands_))
            return false;
        // A container of its own: the new file's window.
        facets_.files.CreateTabContainer();
        if (!CreateNewFileWindow(&commands_, false))
            return false;
        facets_.events.UpdateFileWindowLayout();
    }
    char arrange[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "AutoArrangeWindows", "", arrange);
    // Here an absent value counts as off: the text must be present and must not begin with '0'.
    if (arrange[0] && arrange[0] != '0')
        host_.TileHorizontally();
    // The per-file work starts for a sound with segments; an empty one has none to do.
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (window && window->Document() && window->Document()->sound.SegmentCount() > 0)
        frame_.EditorActiveFileRefresh().RefreshActiveFileState(true, window);
    IncrementUsageCounter("CmNew");
    return true;
}

void MainDialogFileCommandsFacet::SetSpectrumRange(int32_t db)
{
    // The display may not exist yet. The setting is written either way, so the choice isn't lost.
    if (LSndSpectrumDisplay* display = facets_.refresh.spectrumDisplay.get())
        display->SetRangeLow(db);
    WriteSpectrumMinDbSetting(db);
}

// Playback is stopped only after the path has proved to be there, so a missing file gives its
// message without interrupting what is playing.
bool MainDialogFileCommandsFacet::PreviewPreviousSave()
{
    const std::string& path = facets_.save.saveState.lastSavedPath;
    if (path.empty())
        return false;
    struct stat st;
    // Only a regular file will do; a folder at that path is reported as not found as well.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::string text = "File Not Found: \"" + path + "\".";
        LMessageBox box(facets_.files.CommandView(), text.c_str(), "File Not Found.");
        box.Show();
        return false;
    }
    if (!frame_.StopTransport(true))
        return false;
    frame_.EditorSavedFilePreview().PreviewSavedFile();
    return true;
}

// Returns true once a key has been found, even if the person then declines the dialog. A nonzero
// useSelection asks for the selection, but without a valid one the whole file is analysed.
bool MainDialogFileCommandsFacet::DetectKey(int useSelection)
{
    if (!documents_.RequireOpenFile(true, 10011))
        return false;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window || !window->Document() || window->Length() <= 0)
        return false;
    KREditDocument& d = *window->Document();
    // A selection's key is only offered; the document keeps the key of the whole.
    const bool part = useSelection && d.IsSelectionValid();
    LCutListAudio selected;
    if (part && !CopySelectedFrequencies(&selected, window))
        return false;
    // Refers to the selection's copy or to the document's own sound, so the whole file isn't
    // copied just to be read.
    const LCutListAudio& analysed = part ? selected : d.sound;
    char key[260] = {};
    // The task writes key and reads analysed through references to locals, so it has to be
    // finished when RunEffectTask returns.
    const int status = host_.RunEffectTask("Detecting Key", [&](LTaskContext* task) {
        LSoundSource source;
        CreateCutListSource(source, analysed);
        // The detector needs somewhere to put these two values; they are not used afterwards.
        double tuning = 0, confidence = 0;
        return DetectMusicalKey(task, key, &tuning, &confidence, source);
    });
    if (status != 0)
        return false;
    if (!part) {
        snprintf(d.keyText, sizeof d.keyText, "%s", key);
        facets_.activeFile.UpdateKeyStatus(d.keyText);
    }
    IncrementUsageCounter("KeyDetect");
    // Only a call with useSelection offers the key, and 10012 is sent only if the dialog is
    // accepted. Command 1031 passes 0 and so stores the key without a dialog.
    if (useSelection && facets_.effectCommands.Dialogs().RunKeyDetectorDialog(key))
        window_.OnCommand(10012, 0);
    return true;
}

void MainDialogFileCommandsFacet::RefreshRecentFiles()
{
    // A refresh that arrives while the list is being reloaded returns at once and doesn't start a
    // second reload inside the first.
    if (recentFilesRefreshing)
        return;
    recentFilesRefreshing = true;
    facets_.creation.ReloadRecentFiles();
    recentFilesRefreshing = false;
}

void MainDialogFileCommandsFacet::AcceptPendingMarkers()
{
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window)
        return;
    for (KRMarkerItem& item : window->markerItems) {
        item.accepted = true;
        RedrawMarkerItem(window->mainView, item);
    }
    // Splice moves the items without copying them and leaves the pending list empty, so the free
    // that follows finds none of them. After the swap markerItems is empty and pendingMarkerItems
    // holds the joined list: 2 and 3 items end as 0 and 5.
    window->markerItems.splice(window->markerItems.end(), window->pendingMarkerItems);
    FreeMarkerList(&window->pendingMarkerItems);
    window->markerItems.swap(window->pendingMarkerItems);
    window->Redraw();
}

void MainDialogFileCommandsFacet::ToggleAutoRecordSplit()
{
    // The setting flips even with no file open; only the redrawing below needs a window.
    AutoActionSetting("AutoRecSplit", true, true).Toggle();
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window)
        return;
    for (const KRMarkerItem& item : window->markerItems)
        RedrawMarkerItem(window->mainView, item);
    window->Redraw();
}

// The bool results of the preview, the key detection and the new window are dropped here. True
// says only that the number was one of these.
bool MainDialogFileCommandsFacet::HandleFileWindowCommandB(int command)
{
    switch (command) {
    case 1029:
        PreviewPreviousSave();
        return true;
    case 1030:
        frame_.EditorVideoExport().ExportToVideo();
        return true;
    case 1031:
        DetectKey(0);
        return true;
    case 1034:
        CloseAllCommand();
        return true;
    case 1054:
        NewFileInNewWindowCommand();
        return true;
    case 1057:
        window_.ReattachDocumentWindows();
        return true;
    case 1062:
        RefreshRecentFiles();
        return true;
    case 1084:
    case 1085:
    case 1086:
    case 1087:
        SetSpectrumRange(SpectrumRangeCommandDb(command));
        return true;
    case 2080:
        AcceptPendingMarkers();
        return true;
    case 2081:
        ToggleAutoRecordSplit();
        return true;
    default:
        return false;
    }
}
