// Crossfade to Other Clip: the crossfade-to-clip dialog joins a clip into the
// active file, and its result replaces the file's sound as one undo step.

#include "app/mainwindow/commands/main_dialog_effect_commands_facet.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"

#include "app/mainwindow/transport/safe_record_guard.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/time_text.h"
#include "editor/commands/clipboard/clipboard_edit.h"
#include "editor/commands/editor_frame.h"
#include "editor/commands/fades/crossfade/crossfade_to_clip.h"
#include "editor/files/file_loader.h"
#include "editor/files/open_dialog.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/frames/main_window.h"

#include <cstdio>
#include <cstring>

namespace {

// Runs the clip dialog on the active file and, when it yields a sound, replaces the file's sound
// with it. An empty result either ends the command or, when the dialog stored a reason in its
// settings section, puts up a message bar notice whose link carries this same command, so the user
// can pick in the main window and come back. After a replacement the stored Bookmark and Normalize
// options are applied, in that order, to the finished edit.
constexpr int32_t kCrossfadeToClipCommand = 4050;
constexpr const char* kCrossfadeToClipTitle = "Crossfade to Other Clip";

// Judges by the first character alone: a missing or empty value is off, "0" is off and "1" is on.
bool SettingOn(const char* key)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kCrossfadeToClipSection, key, "", text);
    return text[0] && text[0] != '0';
}

// A missing setting reads as "0" and gives frame 0. A stored time of 1500 ms at 44100 Hz gives
// frame 66150.
LSoundTime StoredTimeFrames(const char* key, int32_t rate)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kCrossfadeToClipSection, key, "0", text);
    int64_t ms = 0;
    ParseTimeMs(&ms, text);
    return MillisecondsToFrames(ms, rate);
}

} // namespace

void MainDialogEffectCommandsFacet::NormalizeAfterCrossfade()
{
    if (!documents_.RequireOpenFile(true, 4002))
        return;
    frame_.Normalize(false);
}

void MainDialogEffectCommandsFacet::CrossfadeToOtherClipCommand()
{
    // The tests run left to right, so playback is stopped only once a file is known to be open.
    if (!documents_.RequireOpenFile(true, -1) || !frame_.StopTransport(true) || safeRecord_.IsBlockedBySafeRecordMode())
        return;
    KRFileWindow* window = frame_.EditorDocuments().GetActiveFileWindow();
    if (!IsUsableFileWindow(window))
        return;
    KREditDocumentPtr document = window->document; // held while the dialog runs
    const char* slash = strrchr(document->Path(), '/');
    // Without a slash the whole path serves as the name.
    const std::string name = slash ? slash + 1 : document->Path();
    LCutListAudio result;
    result.Clear();
    result.SetFormat(44100, 1);
    CrossfadeToClipServices services;
    services.frame = &frame_;
    services.player = &host_.Player();
    services.openFilter = OpenAudioFilesFilter();
    // The dialog loads its other clip through this callback. It captures the facet by pointer and
    // writes into the list the dialog passes in, with that dialog's window as owner of the load.
    services.loadFile = [this](LTaskContext* task, const char* path, LCutListAudio* out, LWindow* owner) {
        FileLoadRequest request;
        request.path = path;
        request.sound = out;
        request.promptSettings = true;
        request.owner = owner;
        request.eventView = window_.view.get();
        return LoadAudioFileIntoCutList(task, &request);
    };
    RunCrossfadeToClipDialog(window_.view.get(), services, document.Get(), name.c_str(), &result);

    if (result.SegmentCount() == 0) {
        // Left to pick in the main window: the bar's link brings the dialog back.
        const int32_t reason = ReadSettingInt(kCrossfadeToClipSection, "TempCancel", kClipPickNone);
        const char* format = nullptr;
        int32_t kind = 0;
        // Any reason other than these two leaves the format null, and the command ends without a
        // notice.
        if (reason == kClipPickSelection) {
            format =
                "In file \"%s\", please select (highlight) Audio Clip to crossfade with. Once done, press "
                "button:";
            kind = 17;
        } else if (reason == kClipPickCursor) {
            format = "In file \"%s\", please move cursor to the position you want to insert the Audio Clip. "
                     "Once done, press button:";
            kind = 18;
        }
        if (format) {
            char text[260];
            // A long file name is cut to fit: the notice holds at most 259 characters and its
            // terminator.
            snprintf(text, sizeof text, format, name.c_str());
            frameFacet_.ShowMessageBarNotice(text, "Return to Crossfade to Clip settings", kCrossfadeToClipCommand,
                                       kind);
        }
        return;
    }
    // The dialog's picks may have closed the window meanwhile.
    window = frame_.EditorDocuments().GetActiveFileWindow();
    // If the file in front is now another one, the result is dropped, since it was made from the
    // held document.
    if (!IsUsableFileWindow(window) || window->Document() != document.Get())
        return;
    if (!frame_.CreateUndoPoint(window, kCrossfadeToClipTitle, true, true, nullptr))
        return;
    KREditDocument& d = *document;
    RunProgressTask(&frame_, "Processing Crossfade", [&d, &result](LTaskContext*) {
        d.sound.Clear();
        d.sound.KeptChunks().clear();
        d.sound.Insert(0, result);
        return 0;
    });
    d.modified = 1;
    d.projectModified = 1;
    window->SyncWithDocument();
    d.channelMode = 0;
    SelectionRange all;
    // Measured after the insert, so the selection spans the new sound and not the old length.
    all.end = d.sound.GetLength();
    window->SetSelection(all, kSourceOther);
    frame_.FinishEditAction(window, nullptr);
    frame_.EditorViews().UpdateFileDependentViews(false);
    if (SettingOn("Bookmark")) {
        // The bookmark times are stored as milliseconds, so they are converted at the rate the
        // sound has after the replacement.
        const int32_t rate = d.sound.GetRate();
        frame_.EditorTools().BookmarkInsertedFile(window, StoredTimeFrames("BookmarkStart", rate),
                                    StoredTimeFrames("BookmarkEnd", rate));
    }
    // Comes after FinishEditAction, when the crossfade's own undo step is already complete.
    if (SettingOn("Normalize"))
        NormalizeAfterCrossfade();
    IncrementUsageCounter("CFade2Clip");
    RecordRecentEffect(kCrossfadeToClipCommand);
}
