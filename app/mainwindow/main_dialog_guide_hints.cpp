// Guide hints: the callout or bubble that shows a guide's step, and the end
// of a guide.

#include "app/delegate/main_dialog.h"

#include "core/settings/feature_flags.h"
#include "toolkit/controls/tooltip.h"

namespace {

// The last (guide, step) shown, for the whole process.
int32_t gLastHintGuide = 0, gLastHintStep = 0;

bool TipShown(const BubbleTip& tip)
{
    const LCocoaTooltipImpl* window = GetTipWindow(&tip);
    return window && window->isShown();
}

} // namespace

bool MainDialog::IsGuideBubbleShown()
{
    return TipShown(bubbleTip) || TipShown(playerCalloutTip) || TipShown(guideTip);
}

bool MainDialog::IsMainWindowMiniaturized()
{
    // Linux reports no occlusion: only an iconified window hides the hints.
    plat::Window* window = view ? view->GetWindow() : nullptr;
    return window && window->IsMiniaturized();
}

void MainDialog::ShowGuideStepHint(int32_t guide, int32_t step, bool automatic)
{
    if (!assistantBar || !assistantBar->guideRunning ||
        int32_t(assistantBar->assistant.Task().guideId) != guide)
        return;
    if (automatic && ((IsFeatureVariantOn("QT0d") && guideHintsAutoSuppressed) || assistantBar->OnceFlag(0)))
        return;
    if (IsMainWindowMiniaturized())
        return;
    if (guide == gLastHintGuide && step == gLastHintStep && IsGuideBubbleShown())
        return;
    gLastHintGuide = guide;
    gLastHintStep = step;
    ShowGuideHint(guide, step);
}

void MainDialog::ShowGuideHint(int32_t, int32_t) {}

void MainDialog::EndGuide()
{
    assistantActions.ForgetAll();
    if (assistantBar) {
        assistantBar->guideRunning = false;
        assistantBar->ClearOnceFlags();
        assistantBar->FinishSteps();
        assistantBar->shown = false;
        assistantBar->ClearPanels();
        if (assistantBar->view)
            assistantBar->view->SetHidden(true);
    }
    assistantBarAttached = false;
    LWindow::HideBubbleTip(this, &bubbleTip);
    LWindow::HideBubbleTip(this, &guideTip);
    RelayoutForAssistant();
}

void ResetGuideHintPairForTesting()
{
    gLastHintGuide = gLastHintStep = 0;
}
