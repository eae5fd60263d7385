// Crossfade Selection: the active file crossfaded with itself, fading out at
// the selection start and in at its end, through the crossfade editor; the
// result replaces the file's sound as one undo step.

#include "app/mainwindow/commands/main_dialog_edit_commands_facet.h"
#include "app/mainwindow/commands/shown_edit_dialogs.h"

#include "app/mainwindow/commands/edit_commands_facet_host.h"
#include "app/mainwindow/commands/insert_repeat_trim.h"
#include "app/mainwindow/transport/safe_record_guard.h"

#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "editor/commands/clipboard/clipboard_edit.h"
#include "editor/commands/editor_frame.h"
#include "editor/commands/fades/crossfade/crossfade_editor.h"
#include "editor/commands/fades/crossfade_dialog.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/window/frames/main_window.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Mixes the active file's sound with itself and puts the mix in its place. Two routes fill one
// local result: RunCrossfadeTask on stored positions, or the editor dialog opened at positions
// taken from the selection. A result without segments means nothing has been made yet, so the same
// test first sends control to the editor and later ends the command. The dialog can outlast its
// window, so the document is held throughout and the window is fetched again before the undo point
// is taken and the sound is replaced.
constexpr int32_t kCrossfadeSelectionCommandId = 4022;
constexpr const char* kCrossfadeSelectionTitle = "Crossfade Selection";

} // namespace

// Turns a frame position into milliseconds and holds it at least one second before the clip's end.
// In a 10 second clip, a position at 9.5 seconds gives min(10000 - 1000, 9500) = 9000, while one
// at 4 seconds stays 4000. A position under 1 ms gives 0.
int64_t CrossfadeStartFromCaller(const LCutListAudio& clip, LSoundTime frames, int32_t rate)
{
    const int64_t ms = FramesToMilliseconds(frames, rate);
    if (ms < 1)
        return 0;
    // A clip at a rate below 1 counts as 0 ms long.
    return std::min(FramesToMilliseconds(clip.GetLength(), clip.GetRate()) - 1000, ms);
}

bool ShownEditDialogs::RunCrossfadeSelectionEditor(CrossfadeEditorDialog* editor)
{
    return RunViewDialogModal(editor, &window_, 140.0f, 39.64f);
}

void MainDialogEditCommandsFacet::CrossfadeSelectionCommand()
{
    if (!documents_.RequireOpenFile(true, -1) || facets_.safeRecord.IsBlockedBySafeRecordMode())
        return;
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    KREditDocumentPtr document = window->document; // held while the editor runs
    KREditDocument& d = *document;
    char key[kSettingKeySize];
    MakeSettingKey(key, "UsageStats", "CrossFade");
    // Read before the run, because the counter raised at the end of this command must not make a
    // first use look like a later one.
    const bool usedBefore = SettingExists(kSettingsCurrentUser, key);

    const int32_t rate = d.sound.GetRate();
    const uint8_t channels = d.sound.GetChannels();
    const LSoundTime length = d.sound.GetLength();
    const LSoundTime cursor = d.cursor;
    const bool usable = d.IsSelectionValid();
    // The rate is the number of frames in a second, so both tests mean "within one second". At
    // 44100 Hz a cursor at 30000 is near the start, and in a file of 441000 frames one past 396900
    // is near the end.
    const bool nearStart = cursor < rate;
    const bool nearEnd = cursor > length - rate;
    const bool whole = d.selectionStart == 0 && d.selectionEnd == length && !d.channelMode;
    const char* slash = strrchr(d.Path(), '/');
    const std::string name = slash ? slash + 1 : d.Path();

    LCutListAudio result;
    result.Clear();
    result.SetFormat(44100, 1);
    if (!usedBefore) {
        // First use: the editor opens at the middle, or a second in from the
        // end the cursor is near.
        if (whole) {
            // Start and end fall on one point, so the editor gets the same position for both
            // fades: 441000 frames at 44100 Hz give frame 220500, or 5000 ms.
            d.selectionStart = d.selectionEnd = length / 2;
        } else if ((nearStart || nearEnd) && !usable) {
            // When a short file puts the cursor near both ends, the start wins.
            d.selectionStart = d.selectionEnd = nearStart ? LSoundTime(rate) : length - rate;
        }
    } else if (((nearStart || nearEnd) && !usable) || whole) {
        // Later uses keep the editor's own stored positions.
        if (!RunCrossfadeTask(&window_, &result, &d.sound, name.c_str(), &d.sound, name.c_str(), rate, channels,
                              &host_.Player(), kCrossfadeSettingsSection))
            return;
    }
    // Reached with nothing made on a first use, and on later uses when part of the file is
    // selected or the cursor stands away from both ends.
    if (result.SegmentCount() == 0) {
        CrossfadeEditorDialog editor(&d.sound, name.c_str(), &d.sound, name.c_str(), rate, channels,
                                     &host_.Player(), kCrossfadeSettingsSection);
        editor.startsFromCaller = true;
        // The selection is read here, after the first-use branch may have moved it.
        editor.callerFadeOutStart = CrossfadeStartFromCaller(d.sound, d.selectionStart, rate);
        editor.callerFadeInStart = CrossfadeStartFromCaller(d.sound, d.selectionEnd, rate);
        if (!dialogs_->RunCrossfadeSelectionEditor(&editor))
            return;
        // The task writes to locals through references and the result is tested right after it, so
        // it has to finish before RunProgressTask returns. If the editor's job made no segments,
        // the result stays empty and the file is left alone.
        RunProgressTask(&frame_, "Processing Crossfade", [&editor, &result](LTaskContext*) {
            if (editor.job.result.SegmentCount() > 0) {
                result = editor.job.result;
                result.SetFormat(editor.job.result.GetRate(), editor.job.result.GetChannels());
            }
            return 0;
        });
    }
    if (result.SegmentCount() == 0)
        return;
    // The editor's preview may have let the window go meanwhile.
    window = frame_.EditorDocuments().GetActiveFileWindow();
    // The held pointer keeps the document alive, so its address cannot be reused by another one
    // and comparing addresses is enough to tell that the same file is still active.
    if (!IsUsableFileWindow(window) || window->Document() != document.Get())
        return;
    // Taken while the sound is still the old one; the task below empties it first.
    if (!frame_.CreateUndoPoint(window, kCrossfadeSelectionTitle, true, true, nullptr))
        return;
    RunProgressTask(&frame_, kCrossfadeSelectionTitle, [&d, &result](LTaskContext*) {
        d.sound.Clear();
        d.sound.KeptChunks().clear();
        // The file takes over the result's rate and channel count, and the format has to be set
        // while the sound is empty, before the insert.
        d.sound.SetFormat(result.GetRate(), result.GetChannels());
        d.sound.Insert(0, result);
        return 0;
    });
    d.modified = 1;
    d.projectModified = 1;
    window->SyncWithDocument();
    frame_.FinishEditAction(window, nullptr);
    frame_.EditorViews().UpdateFileDependentViews(false);
    IncrementUsageCounter("CrossFade");
    RecordRecentEffect(kCrossfadeSelectionCommandId);
}
