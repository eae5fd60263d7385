// The assistant's guides in the main window's assistant bar.

#include "app/mainwindow/commands/main_dialog_paste_commands_facet.h"
#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/frame/main_dialog_layout_facet.h"

#include "editor/commands/editor_frame.h"
#include "editor/commands/menus/assistant_guides.h"
#include "toolkit/window/base/window_manager.h"
#include "toolkit/window/frames/main_window.h"

LAssistantBar& MainDialogPasteCommandsFacet::GetAssistantBar()
{
    if (!assistantBar) {
        assistantBar = std::make_unique<LAssistantBar>();
        if (window_.view) {
            assistantBar->AttachToParent(&window_);
            static_cast<LEmbeddedWindow*>(assistantBar.get())->Create();
            assistantBar->isOpen = true;
        }
    }
    return *assistantBar;
}

void MainDialogPasteCommandsFacet::StartAssistant(uint32_t id)
{
    // The panes the last guide queued had their windows destroyed then.
    if (assistantBar)
        assistantBar->DeleteQueuedPanels();
    // A new guide starts from no noted actions.
    facets_.frame.assistantActions.ForgetAll();
    CountGuideUse(id);
    if (!GuideStopsTransport(id) || frame_.StopTransport(true)) {
        ShowGuideInBar(GetAssistantBar(), id);
        RelayoutForAssistant();
        CountAssistantRun(id);
        window_.Redraw();
    }
    // The scroll view the bar sits in, not only its document.
    if (assistantBar && assistantBar->OuterView())
        assistantBar->OuterView()->SetHidden(!assistantBar->shown);
    // Commands note what the user did while a guide is shown.
    facets_.creation.assistantBarAttached = host_.IsAssistantBarShown();
    // The guide finds its first step.
    host_.RefreshAssistantBar();
}

void MainDialogPasteCommandsFacet::RelayoutForAssistant()
{
    if (window_.view) {
        host_.UpdateFileWindowLayout();
        LResizable::FitToScreen(&window_, &window_);
        // The bar fills the side strip the layout keeps for it.
        const MainDialogLayoutFacet& layout = facets_.layout;
        if (assistantBar && assistantBar->view && layout.sideStripWidth > 0)
            assistantBar->SetRect(layout.sideStripLeft, layout.lastLayout.areaY, layout.sideStripWidth,
                                  layout.fileAreaHeight);
    }
    window_.UpdateControls();
}
