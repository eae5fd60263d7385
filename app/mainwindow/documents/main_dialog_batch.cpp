// The Batch Convert command around the batch converter's wizard.

#include "app/mainwindow/commands/main_dialog_paste_commands_facet.h"
#include "app/mainwindow/documents/main_dialog_cmdline_facet.h"
#include "app/mainwindow/commands/shown_paste_dialogs.h"

#include "batch/batch_converter.h"
#include "core/settings/unattended_run.h"
#include "editor/commands/editor_frame.h"
#include "editor/commands/lists/batch_wizard.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/dialogs/message_box.h"

namespace {

// The batch converter's files, commands and flags. The commands outlive each
// run of the wizard and go with the process; there is one main window.
KRBatchStateData& BatchData()
{
    static KRBatchStateData data;
    return data;
}

} // namespace

void MainDialogPasteCommandsFacet::BatchConvertCommand(bool takePendingFiles)
{
    if (!frame_.StopTransport(true))
        return;
    if (takePendingFiles) {
        for (const std::string& path : pendingBatchFiles)
            facets_.cmdline.AddBatchFile(path.c_str());
        pendingBatchFiles.clear();
    }
    LBatchConvertRun run;
    quitAskedDuringBatch = false;
    dialogs_->RunBatchWizard();
    run.WizardClosed();
    if (quitAskedDuringBatch) {
        quitAskedDuringBatch = false;
        LWindow::TryClose(&window_);
    }
    runningBatchConverter = nullptr;
}

void ShownPasteDialogs::RunBatchWizard()
{
    KRBatchStateData& batchData = BatchData();
    TakeBatchCommandLine(cmdline_.batchState, &batchData);
    cmdline_.batchState = MainDialogCmdlineFacet::BatchState{};
    {
        BatchConverterWizard wizard(&batchData);
        commands_.runningBatchConverter = &wizard;
        wizard.Run(window_.view.get());
        commands_.runningBatchConverter = nullptr;
    }
    // A run with nobody at the screen ends with the wizard, also when a page
    // stopped it (and cleared the flag): nothing would close the window.
    if (batchData.quitWhenDone || IsUnattendedRun())
        commands_.quitAskedDuringBatch = true;
    // The pages let go of the files; the command line's values were for this run.
    batchData.files.clear();
    batchData.inputFolder.clear();
    batchData.outputFolder.clear();
    batchData.outputFormat.clear();
    batchData.runImmediately = batchData.quitWhenDone = batchData.autoAdvance = false;
    batchData.selectedFileIndex = -1;
}
