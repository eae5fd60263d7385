// Guide progress events 410-431: a step's action, a hint on request, the end
// and restart of the running guide, and each guide's evaluation.

#include "app/mainwindow/guide/main_dialog_guide_progress.h"

#include "app/mainwindow/editing/main_dialog_clipboard_facet.h"
#include "app/mainwindow/editing/main_dialog_regions_facet.h"
#include "app/mainwindow/documents/main_dialog_save_facet.h"
#include "app/mainwindow/events/main_dialog_events_facet.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/guide/assistant_bar_owner.h"
#include "app/mainwindow/guide/main_dialog_guide_facet.h"
#include "editor/furniture/assistant/assistant_bar.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"

namespace {

// Routes guide events to the assistant bar and feeds the open guide's evaluation. OnGuideEvent
// serves step actions, requested hints, end and restart itself and hands the other codes to
// EvaluateGuide, which reaches the main window through the GuideProgressHost adapter declared
// here. RefreshAssistantBar works the other way round: it raises the open task's own event, so a
// change in the window comes back through the event handler and may move the current step. The
// noted actions, the bar's once flags and the task's current step are the state these paths share.
class MainDialogGuideProgress : public GuideProgressHost
{
public:
    MainDialogGuideProgress(MainDialogGuideFacet& guide, MainDialogGuideStepHints& hints,
                            MainDialogGuideFacet::Neighbours facets, MainDialogDocuments& documents)
        : guide_(guide), hints_(hints), facets_(facets), documents_(documents)
    {
    }
    LAssistantBar& Bar() override { return facets_.assistantBar.GetAssistantBar(); }
    LAssistantBarActions& Actions() override { return facets_.frame.assistantActions; }
    bool HasAudio() override { return documents_.HasActiveAudioFile(); }
    bool HasFileWindow() override { return documents_.GetActiveFileWindow() != nullptr; }
    bool HasSelection() override
    {
        // Both the window and its document may be missing; either case counts as no selection.
        KRFileWindow* window = documents_.GetActiveFileWindow();
        const KREditDocument* d = window ? window->Document() : nullptr;
        return d && d->IsSelectionValid();
    }
    void NoteAction(uint32_t action) override { facets_.frame.NoteAction(action); }
    void Hint(int32_t guide, int32_t step) override { hints_.ShowGuideStepHint(guide, step, true); }
    void RefreshTips() override
    {
        for (auto& panel : Bar().panels)
            panel->Refresh();
    }
    void RelayoutBar() override { facets_.assistantBar.RelayoutForAssistant(); }
    void EndGuide() override { guide_.EndGuide(); }

private:
    MainDialogGuideFacet& guide_;
    MainDialogGuideStepHints& hints_;
    MainDialogGuideFacet::Neighbours facets_;
    MainDialogDocuments& documents_;
};

// The refresh calls the event handler, which may refresh again.
bool gRefreshingAssistantBar = false;

constexpr int32_t kDeleteGuide = 12101;

} // namespace

MainDialogGuideFacet::MainDialogGuideFacet(LWindow& window, MainDialogGuideHost& host,
                                           MainDialogDocuments& documents, Neighbours neighbours)
    : window_(window), host_(host), documents_(documents), facets_(neighbours)
{
}

bool MainDialogGuideFacet::HandlesGuideEvent(int32_t code)
{
    // Both ends belong to the range, so 410 and 431 are accepted and 409 and 432 are left to other
    // handlers.
    return code >= kFirstGuideEvent && code <= kLastGuideEvent;
}

bool MainDialogGuideFacet::OnGuideEvent(int32_t code, int64_t p1, int64_t p2)
{
    if (!HandlesGuideEvent(code))
        return false;
    switch (code) {
    case kGuideStepActionEvent:
        RunGuideStepAction(int32_t(p1), int32_t(p2));
        return true;
    case kGuideHintEvent:
        // False marks a hint the user asked for; the evaluation's own hints pass true through the
        // host's Hint.
        stepHints_->ShowGuideStepHint(int32_t(p1), int32_t(p2), false);
        return true;
    case kGuideEndEvent:
        EndGuide();
        return true;
    case kGuideRestartEvent:
        RestartGuide();
        return true;
    default:
        break;
    }
    // The adapter holds references and lives for this one event, so nothing may keep it after
    // EvaluateGuide returns.
    MainDialogGuideProgress progress(*this, *stepHints_, facets_, documents_);
    EvaluateGuide(progress, code, p1);
    return true;
}

void MainDialogGuideFacet::RunGuideStepAction(int32_t guide, int32_t step)
{
    // Only the delete guide's steps carry actions.
    LAssistantBar* assistantBar = facets_.assistantBar.AssistantBarIfMade();
    // The event must name the guide that is running now: an event for 12101 that arrives after
    // another task was opened does nothing.
    if (!assistantBar || !assistantBar->guideRunning || guide != kDeleteGuide ||
        int32_t(assistantBar->assistant.Task().guideId) != guide)
        return;
    switch (step) {
    case 12001:
        facets_.save.ShowOpenDialog("Open Audio File", false, false);
        break;
    case 12002:
        host_.Play(-1);
        break;
    case 12003:
        facets_.save.SaveAsCommand("");
        break;
    case 12103:
        facets_.clipboard.DeleteCommand();
        break;
    default:
        break;
    }
}

void MainDialogGuideFacet::RestartGuide()
{
    // Actions and once flags must both be cleared before the refresh. A leftover action would skip
    // its step, and a leftover flag can stop an evaluation, as flag 0 does at the top of Play.
    facets_.regions.StopCommand();
    facets_.frame.assistantActions.ForgetAll();
    LAssistantBar& bar = facets_.assistantBar.GetAssistantBar();
    bar.ClearOnceFlags();
    bar.FinishSteps();
    host_.RefreshAssistantBar();
}

void MainDialogGuideFacet::RefreshAssistantBar()
{
    LAssistantBar* assistantBar = facets_.assistantBar.AssistantBarIfMade();
    if (!assistantBar || !assistantBar->shown || gRefreshingAssistantBar)
        return;
    const platform::Ref<platform::View>& view = window_.view;
    if (view && view->IsHiddenOrHasHiddenAncestor())
        return;
    // An iconified window is not in sight; a covered one still counts as shown.
    if (view && view->GetWindow() && view->GetWindow()->IsMiniaturized())
        return;
    LAssistantTask& task = assistantBar->assistant.Task();
    if (documents_.GetActiveFileWindow()) {
        // Hints suppressed: the guide stays where it is while a file is open.
        if (task.actions.flags[0])
            return;
    } else {
        // With no file window open the earlier actions no longer count, so the evaluation below
        // starts from the guide's opening step.
        facets_.frame.assistantActions.ForgetAll();
        assistantBar->ClearOnceFlags();
    }
    // The reference doubles as the event code raised below, for example 422 for the delete guide;
    // a negative one means there is no event to raise.
    if (task.reference < 0)
        return;
    const int32_t before = task.currentStep;
    gRefreshingAssistantBar = true;
    // The zero p1 makes the play guide run without force, so a refresh does not repeat the hint of
    // a step that is already current.
    facets_.events.OnEvent(task.reference, 0, 0);
    gRefreshingAssistantBar = false;
    task.evaluated = true;
    // Rows are rebuilt and scrolled only on a real step change, so repeated refreshes leave the
    // user's scroll position alone.
    if (task.currentStep != before) {
        assistantBar->RefreshItems();
        assistantBar->ScrollToActiveItems();
        assistantBar->UpdateRestart();
    }
}

int32_t MainDialogGuideFacet::GuideStep()
{
    const LAssistantBar* assistantBar = facets_.assistantBar.AssistantBarIfMade();
    // Zero stands for no running guide, but a running guide may also report it.
    return assistantBar && assistantBar->guideRunning ? assistantBar->CurrentStep() : 0;
}

bool MainDialogGuideFacet::IsGuideRunning()
{
    const LAssistantBar* assistantBar = facets_.assistantBar.AssistantBarIfMade();
    // The second test covers a running guide whose current step is still 0.
    return GuideStep() != 0 || (assistantBar && assistantBar->guideRunning);
}
