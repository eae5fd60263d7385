// The assistant's guides in the main window's assistant bar.

#include "app/mainwindow/main_dialog.h"

#include "editor/commands/menus/assistant_guides.h"

namespace {

class MainDialogGuides : public LAssistantGuideHost
{
public:
    explicit MainDialogGuides(MainDialog& w) : w_(w) {}
    bool StopTransport() override { return w_.StopTransport(true); }
    LAssistantBar& AssistantBar() override { return w_.GetAssistantBar(); }
    void RelayoutForAssistant() override { w_.RelayoutForAssistant(); }
    void Redraw() override { w_.Redraw(); }

private:
    MainDialog& w_;
};

} // namespace

LAssistantBar& MainDialog::GetAssistantBar()
{
    if (!assistantBar) {
        assistantBar = std::make_unique<LAssistantBar>();
        if (view) {
            assistantBar->AttachToParent(this);
            static_cast<LEmbeddedWindow*>(assistantBar.get())->Create();
            assistantBar->isOpen = true;
        }
    }
    return *assistantBar;
}

void MainDialog::StartAssistant(uint32_t id)
{
    // The panes the last guide queued had their windows destroyed then.
    if (assistantBar)
        assistantBar->DeleteQueuedPanels();
    MainDialogGuides host(*this);
    // A new guide starts from no noted actions.
    frameFacet.assistantActions.ForgetAll();
    ::StartAssistant(host, id);
    // The scroll view the bar sits in, not only its document.
    if (assistantBar && assistantBar->OuterView())
        assistantBar->OuterView()->SetHidden(!assistantBar->shown);
    // Commands note what the user did while a guide is shown.
    assistantBarAttached = IsAssistantBarShown();
    // The guide finds its first step.
    RefreshAssistantBar();
}

void MainDialog::RelayoutForAssistant()
{
    if (view) {
        UpdateFileWindowLayout();
        LResizable::FitToScreen(this, this);
        // The bar fills the side strip the layout keeps for it.
        if (assistantBar && assistantBar->view && sideStripWidth > 0)
            assistantBar->SetRect(sideStripLeft, lastLayout.areaY, sideStripWidth, fileAreaHeight);
    }
    UpdateControls();
}
