// Paste Mix and Mix with File of the main window: the clipboard's audio or
// an audio file laid over the active file through the paste-mix mode dialog,
// under one undo point the window's Undo takes back.

#include "app/mainwindow/editing/main_dialog_paste_mix_facet.h"
#include "app/mainwindow/main_dialog.h"

#include "editor/files/file_loader.h"
#include "editor/files/open_dialog.h"
#include "core/files/app_folders.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/paths.h"
#include "editor/commands/clipboard/clipboard_edit.h"
#include "editor/commands/clipboard/paste_mix_dialog.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/transfer/clipboard.h"

#include <algorithm>
#include <string>

void MainDialogPasteMixFacet::ShowPasteMixTip(KRFileWindow* window, const char* text)
{
    lastPasteMixTip = text;
    if (!window || !window->Document())
        return;
    KRWaveformView& wave = window->mainView;
    if (!wave.window || !wave.view)
        return;
    int x = 0, y = 0;
    wave.window->GetViewScreenPosition(wave.view.get(), &x, &y);
    x += std::max(0, wave.SampleToColumn(window->Document()->cursor));
    LWindow::ShowBubbleTipAt(wave.window, text, x, y + 20);
}

void MainDialogPasteMixFacet::PasteMix(bool background)
{
    if (!frame_.StopTransport(true) || !documents_.RequireOpenFile(false, 2039))
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!ClipboardHasType(kUTTypeAIFFAudio) && !ClipboardHasText()) {
        if (!documents_.HasActiveAudioFile())
            host_.ShowToolbarButtonCallout(1002, 0, "Please open a file and copy a selection");
        else
            ShowPasteMixTip(window, "Please make a selection and copy");
        return;
    }
    if (!IsUsableFileWindow(window) || !CheckDiskSpaceForEdit(window))
        return;
    // Nothing to mix over: an empty file takes the clip as a plain paste.
    if (window->Document()->sound.GetLength() == 0) {
        frame_.Paste(window, -1);
        return;
    }
    LCutListAudio clip;
    if (ReadClipboardAudio(&clip, &frame_) != 0 || clip.SegmentCount() == 0 || clip.GetLength() == 0)
        return;
    const int result = MixClipIntoFile(window, &clip, background, "Paste Mix");
    if (result >= 0)
        services_.ShowSiblingProductSuggestion();
    if (result == 0)
        IncrementUsageCounter("CmPasteMix");
}

void MainDialogPasteMixFacet::MixWithFile(bool background)
{
    if (!frame_.StopTransport(true) || !documents_.RequireOpenFile(false, 2040))
        return;
    std::string folder;
    char stored[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "MixFileDir", "", stored);
    if (stored[0])
        folder = stored;
    else
        GetUserFolder(folder, LUserFolderKind::Music, "Music");
    std::string path;
    if (!ShowOpenFileDialog(window_.view.get(), &path, "Open Audio File", &folder, OpenAudioFilesFilter().c_str(),
                            nullptr))
        return;
    WriteSettingString(kSettingsCurrentUser, "Settings", "MixFileDir", folder.c_str());
    MixFile(path.c_str(), background);
}

int MainDialogPasteMixFacet::LoadAudioFileForEdit(const char* path, LCutListAudio* sound)
{
    sound->SetFormat(44100, 1);
    FileLoadRequest request;
    request.path = path;
    request.sound = sound;
    request.promptSettings = true;
    request.owner = &window_;
    request.eventView = window_.view.get();
    return RunProgressTask(&frame_, "Loading Audio File Source", [&request](LTaskContext* task) {
        return LoadAudioFileIntoCutList(task, &request);
    });
}

bool MainDialogPasteMixFacet::MixFile(const char* path, bool background)
{
    LCutListAudio clip;
    const int status = LoadAudioFileForEdit(path, &clip);
    if (status == kLoadCancelled)
        return false;
    if (status != kLoadDone || clip.SegmentCount() == 0 || clip.GetLength() == 0) {
        const std::string text = std::string("Can't Mix the file: ") + path;
        LMessageBox box(window_.view.get(), text.c_str(), "Mix file error");
        box.Show();
        return false;
    }
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!IsUsableFileWindow(window) || !CheckDiskSpaceForEdit(window))
        return false;
    const int result = MixClipIntoFile(window, &clip, background, "Mix File");
    if (result < 0)
        return false;
    // Once the dialog has run, whatever came of it.
    services_.ShowSiblingProductSuggestion();
    if (result != 0)
        return false;
    IncrementUsageCounter("CmMixFile");
    return true;
}

int MainDialogPasteMixFacet::MixClipIntoFile(KRFileWindow* window, LCutListAudio* clip, bool background,
                                             const char* undoName)
{
    KREditDocument& d = *window->Document();
    const int32_t rate = d.sound.GetRate();
    const uint8_t channels = d.sound.GetChannels();
    // The dialog's previews and the bed are measured in the document's format.
    if (clip->GetRate() != rate || clip->GetChannels() != channels) {
        LConvertAudioRequest convert;
        convert.list = clip;
        convert.rate = rate;
        convert.channels = channels;
        if (RunProgressTask(&frame_, "Convert Channels", [&convert](LTaskContext* task) {
                return ConvertAudioFormat(task, convert);
            }) != 0)
            return -1;
    }
    const LSoundTime cursor = d.cursor;
    if (!d.IsSelectionValid())
        frame_.SetActiveSelection(window, cursor, d.sound.GetLength(), cursor);
    else if (d.selectionStart > d.selectionEnd)
        frame_.SetActiveSelection(window, d.selectionEnd, d.selectionStart, cursor);
    const LSoundTime start = d.selectionStart;

    // The frame's undo point keeps the project's regions and tells the
    // window and the Undo labels; a failed direct mix drops it again.
    bool taken = false;
    PasteMixUndo undo;
    undo.name = undoName;
    undo.take = [&] {
        taken = frame_.CreateUndoPoint(window, undoName, true, true, nullptr);
        if (!taken)
            frame_.RevertUncommittedEdit(window); // the point stood, its channel could not be taken out
        return taken;
    };
    undo.discard = [&] {
        // The point's state comes back with it: the window shows the file as it was.
        frame_.RevertUncommittedEdit(window);
        taken = false;
    };
    // The bed panel previews on the main player.
    const int result = RunPasteMixCommand(window_.view.get(), &d, clip, &host_.Player(), background ? 1 : 0, undo);
    if (result != 0 || !taken)
        return result != 0 ? result : 1;
    window->SyncWithDocument();
    // Exactly the mixed-in stretch is selected: the bed's own stretch in that
    // mode, which starts earlier when its lead-in made room before the voice.
    const LSoundTime from = background ? std::min(d.selectionStart, d.selectionEnd) : start;
    const LSoundTime end =
        std::min(background ? std::max(d.selectionStart, d.selectionEnd) : start + clip->GetLength(),
                 d.sound.GetLength());
    frame_.SetActiveSelection(window, from, end, cursor);
    frame_.FinishEditAction(window, nullptr);
    // The view reaches the mixed stretch's end when the file grew past it.
    if (d.viewEnd < end)
        window->SetVisibleRange(d.viewStart, end, kSourceOther, false);
    frame_.EditorViews().UpdateFileDependentViews(false);
    return 0;
}
