// Export to Video (1030): the wizard, the pictures and the document's sound
// into a video file inside a progress window, and the report of the result.

#include "app/mainwindow/commands/main_dialog_video_export_facet.h"
#include "app/mainwindow/events/message_bar_kind.h"

#include "app/mainwindow/commands/main_dialog_quick_action_commands_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"

#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/feature_flags.h"
#include "core/settings/usage_counter.h"
#include "editor/commands/editor_frame.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/frames/main_window.h"
#include "video/export/animated_frame_sources.h"
#include "video/export/export_video_wizard.h"
#include "video/export/video_export.h"

namespace {

constexpr const char* kLowDiskText =
    "The current action cannot be performed because you have very low free disk space. Please try making more "
    "space by removing unwanted files then try again.";

} // namespace

// The wizard edits the caller's options in place. A null or empty folder leaves the properties
// page with the folder it already has.
bool MainDialogVideoExportFacet::RunVideoExportWizard(ExportVideoOptions* options, const char* folder)
{
    ExportVideoWizard wizard(options);
    if (folder && *folder)
        wizard.propertiesPage.folder = folder;
    return wizard.Run(window_.view.get(), "Export to Video");
}

void MainDialogVideoExportFacet::ExportToVideo(const char* fileName, const char* outputPath, bool fixedOutput)
{
    // Blocks a second export while the wizard or the progress window of the first is still up. The
    // flag is raised just before the wizard and has to be lowered on both ways out below, or later
    // exports would return here.
    if (videoExportRunning)
        return;
    if (!documents_.RequireOpenFile(true, 1030))
        return;
    if (!documents_.ActiveContainer())
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!IsUsableFileWindow(window) || !FileWindowHasAudio(window))
        return;
    // The space check looks at the working folder, before the user has chosen where the video
    // goes.
    std::string working = GetWorkingFolder();
    if (!window->HasEnoughDiskSpace(working.c_str(), kLowDiskText))
        return;

    ExportVideoOptions options;
    options.fixedOutput = fixedOutput ? 1 : 0;
    KREditDocument* document = window->Document();
    options.fileName = fileName && *fileName ? fileName : ExportFileNameOf(document->Path());
    videoExportRunning = true;
    const bool accepted = RunVideoExportWizard(&options, outputPath);
    // The window is tested again because the file may have been closed while the wizard was open;
    // the document pointer taken earlier is used further only once this test passes.
    if (!accepted || !IsUsableFileWindow(window)) {
        videoExportRunning = false;
        return;
    }

    window_.messageBar.Hide();
    LSoundSource sound;
    CreateCutListSource(sound, document->sound);
    // The meter reads a sound of its own so the written audio is never moved.
    LSoundSource meterSound;
    CreateCutListSource(meterSound, document->sound);
    // Without readable sound the duration is worked out from 0 frames, and the rate of 44100 just
    // keeps the calculation valid.
    const bool hasSound = !sound.IsEmpty() && sound->GetStatus() == kStreamOk;
    const int64_t durationMs =
        SoundDurationMs(hasSound ? sound->GetLength() : 0, hasSound ? sound->GetRate() : 44100);

    // Starting from failure means that a progress window that can't be created ends in the error
    // box below, the same as a failed export.
    int outcome = kVideoExportFailed;
    LTaskWorker progress(&window_, "Exporting video from the audio", 0);
    if (window_.view && progress.CreateProgressWindow(window_.view.get())) {
        progress.BeginProgress();
        LFrameSourceRef background;
        // These two backgrounds follow the audio and need the file window; any other type is built
        // from the options and the duration alone.
        if (options.backgroundType == kExportBackgroundWaveform || options.backgroundType == kExportBackgroundSpectrum) {
            // The spectrum reads a sound of its own as well.
            LSoundSource spectrumSound;
            CreateCutListSource(spectrumSound, document->sound);
            background = MakeAnimatedBackground(window, options, spectrumSound, durationMs);
        } else {
            background = MakeStillBackground(options, durationMs);
        }
        LFrameSourceRef frames = AddExportOverlays(background, options, meterSound, durationMs);
        progress.SetStatusText("Processing the video", 0);
        outcome = RunVideoExport(&progress, options, frames, sound, "Converting video file...");
        progress.EndProgress();
    }
    // Lowered before the result is reported, so a new export can start from the message bar.
    videoExportRunning = false;

    if (outcome == kVideoExportDone) {
        // Kept for the actions offered in the message bar; the other outcomes clear it, so a path
        // from an earlier export does not linger.
        quickActions_.exportedVideoPath = options.outputPath;
        if (IsFeatureVariantOn("Kv1g"))
            window_.messageBar.Show("Make more of your video: add titles, cuts and effects in our video editor, or "
                            "convert it for any device.",
                            "Edit the video", 6006, "Convert the video", 6017, nullptr, -1, 1, 0);
        else
            window_.messageBar.Show("Your video file has been successfully exported to video.", "Open video", 11008,
                            nullptr, -1, nullptr, -1, 11001, 1);
        IncrementUsageCounter("Expt2Video");
        messageBar_.SetMessageBarKind(15);
        return;
    }
    quickActions_.exportedVideoPath.clear();
    // An outcome that is neither done nor failed ends without a message.
    if (outcome == kVideoExportFailed)
        ShowErrorBox(window_.view.get(), "Failed to convert audio to video", "Export to Video");
}
