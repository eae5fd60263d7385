// The Batch Convert command around the batch converter's wizard.

#include "app/mainwindow/main_dialog.h"

#include "batch/batch_converter.h"
#include "core/settings/unattended_run.h"
#include "editor/commands/lists/batch_wizard.h"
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
    explicit MainDialogBatch(MainDialog& w) : w_(w) {}
    bool StopTransport() override { return w_.StopTransport(true); }
    std::vector<std::string>& PendingBatchFiles() override { return w_.pendingBatchFiles; }
    void AddBatchFile(const std::string& path) override { w_.AddBatchFile(path.c_str()); }
    void RunBatchWizard() override
    {
        w_.quitAskedDuringBatch = false;
        w_.RunBatchWizard();
    }
    bool QuitRequestedMeanwhile() override { return w_.quitAskedDuringBatch; }
    void TryClose() override
    {
        w_.quitAskedDuringBatch = false;
        LWindow::TryClose(&w_);
    }
    void DestroyBatchWizard() override { w_.runningBatchConverter = nullptr; }

private:
    MainDialog& w_;
};

} // namespace

void MainDialog::BatchConvertCommand(bool takePendingFiles)
{
    MainDialogBatch host(*this);
    RunBatchConvertCommand(host, takePendingFiles);
}

void MainDialog::RunBatchWizard()
{
    KRBatchStateData& batchData = BatchData();
    TakeBatchCommandLine(cmdlineFacet.batchState, &batchData);
    cmdlineFacet.batchState = MainDialogCmdlineFacet::BatchState{};
    {
        BatchConverterWizard wizard(&batchData);
        runningBatchConverter = &wizard;
        wizard.Run(view.get());
        runningBatchConverter = nullptr;
    }
    // A run with nobody at the screen ends with the wizard, also when a page
    // stopped it (and cleared the flag): nothing would close the window.
    if (batchData.quitWhenDone || IsUnattendedRun())
        quitAskedDuringBatch = true;
    // The pages let go of the files; the command line's values were for this run.
    batchData.files.clear();
    batchData.inputFolder.clear();
    batchData.outputFolder.clear();
    batchData.outputFormat.clear();
    batchData.runImmediately = batchData.quitWhenDone = batchData.autoAdvance = false;
    batchData.selectedFileIndex = -1;
}
