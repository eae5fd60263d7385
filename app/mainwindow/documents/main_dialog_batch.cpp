// The Batch Convert command around the batch converter's wizard, and
// Batch Join.

#include "app/mainwindow/main_dialog.h"

#include "editor/commands/lists/batch_wizard.h"
#include "toolkit/window/dialogs/message_box.h"

namespace {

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
    // The pages' behaviour and the batch engine come with batch processing;
    // until then the wizard does not run.
    ShowProductNotice("The batch converter is not available yet.");
}

void MainDialog::BatchJoin()
{
    // The join window and its task come with batch processing; until then
    // the command says so rather than doing nothing.
    ShowProductNotice("Batch Join is not available yet.");
}
