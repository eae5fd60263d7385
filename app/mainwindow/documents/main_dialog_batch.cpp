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

class MainDialogBatch : public LBatchConvertHost
{
public:
    MainDialogBatch(MainDialogPasteCommandsFacet& facet, LMainWindow& window, KREditorFrame& frame,
                    MainDialogCmdlineFacet& cmdline, MainDialogPasteDialogs& dialogs)
        : w_(facet), window_(window), frame_(frame), cmdline_(cmdline), dialogs_(dialogs)
    {
    }
    bool StopTransport() override { return frame_.StopTransport(true); }
    std::vector<std::string>& PendingBatchFiles() override { return w_.pendingBatchFiles; }
    void AddBatchFile(const std::string& path) override { cmdline_.AddBatchFile(path.c_str()); }
    void RunBatchWizard() override
    {
        w_.quitAskedDuringBatch = false;
        dialogs_.RunBatchWizard();
    }
    bool QuitRequestedMeanwhile() override { return w_.quitAskedDuringBatch; }
    void TryClose() override
    {
        w_.quitAskedDuringBatch = false;
        LWindow::TryClose(&window_);
    }
    void DestroyBatchWizard() override { w_.runningBatchConverter = nullptr; }

private:
    MainDialogPasteCommandsFacet& w_;
    LMainWindow& window_;
    KREditorFrame& frame_;
    MainDialogCmdlineFacet& cmdline_;
    MainDialogPasteDialogs& dialogs_;
};

} // namespace

void MainDialogPasteCommandsFacet::BatchConvertCommand(bool takePendingFiles)
{
    MainDialogBatch host(*this, window_, frame_, facets_.cmdline, *dialogs_);
    RunBatchConvertCommand(host, takePendingFiles);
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
