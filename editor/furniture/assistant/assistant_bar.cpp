#include "editor/furniture/assistant/assistant_bar.h"

#include "core/settings/feature_flags.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<int> gTipFeature{-1}; // -1: not asked yet

} // namespace

bool LAssistantTask::HasActionFlag(uint32_t flag) const
{
    for (const KRAssistantTaskActionFlag& node : actionFlags)
        if (node.action == flag)
            return true;
    return false;
}

bool IsAssistantTipFeatureOn()
{
    int known = gTipFeature.load();
    if (known < 0) {
        known = IsFeatureVariantOn("QT0d") ? 1 : 0;
        gTipFeature.store(known);
    }
    return known == 1;
}

void ResetAssistantTipFeatureForTesting()
{
    gTipFeature.store(-1);
}

LAssistantBarItem::LAssistantBarItem(LAssistantBar* bar, uint32_t stepId, int32_t remainingSteps)
    : bar(bar), stepId(stepId), remainingSteps(remainingSteps)
{
}

const LAssistantStep* LAssistantBarItem::Step() const
{
    if (!bar)
        return nullptr;
    // By place, not id: a guide may use one step id twice.
    const auto& steps = bar->assistant.Task().steps;
    const int64_t index = int64_t(steps.size()) - remainingSteps;
    if (index < 0 || index >= int64_t(steps.size()) || steps[size_t(index)].id != stepId)
        return nullptr;
    return &steps[size_t(index)];
}

int32_t LAssistantBarItem::Number() const
{
    const int64_t count = bar ? int64_t(bar->assistant.Task().steps.size()) : 0;
    return int32_t(count - remainingSteps + 1);
}

std::string LAssistantBarItem::TitleLine() const
{
    const LAssistantStep* step = Step();
    char line[300];
    std::snprintf(line, sizeof line, "Step %d.   %s", Number(), step ? step->title.c_str() : "");
    return line;
}

void LAssistantBarItem::Create()
{
    LTextStaticStyle style;
    style.truncation = 2;
    LTextStatic::CreateAt(this, kTitleId, "", style, 8, 4, kWidth - 16, 18);
    LTextStatic::CreateAt(this, int32_t(stepId), "", LTextStaticStyle{}, 8, 24, kWidth - 16, kHeight - 28);
    const LAssistantStep* step = Step();
    if (step && step->HasButton())
        LButton::CreatePushButtonAt(this, kActionId, step->actionCaption.c_str(), 8, kHeight - 24, 100, 21);
    if (step && step->HasLink())
        LButton::CreatePushButtonAt(this, kLinkId, step->showMeCaption.c_str(), kWidth - 108, kHeight - 24, 100, 21);
    else if (step && step->HasTip() && step->TipEnabled())
        LButton::CreatePushButtonAt(this, kLinkId, "Show Tip", kWidth - 108, kHeight - 24, 100, 21);
    activeShown = step && step->active;
    Refresh();
}

void LAssistantBarItem::Refresh()
{
    if (!view)
        return;
    const LAssistantStep* step = Step();
    LTextStatic::SetText(this, kTitleId, step ? TitleLine().c_str() : "");
    LTextStatic::SetText(this, int32_t(stepId), step ? step->instruction.c_str() : "");
    UpdateControls();
}

void LAssistantBarItem::UpdateControls()
{
    if (!view)
        return;
    const LAssistantStep* step = Step();
    const bool active = step && step->active;
    if (plat::View* link = LControl::Find(view.get(), kLinkId))
        LControl::ShowView(link, active && (step->HasLink() || (step->HasTip() && step->TipEnabled())));
    if (plat::View* action = LControl::Find(view.get(), kActionId))
        LControl::ShowView(action, active && step->HasButton());
}

void LAssistantBarItem::UpdateActiveLook()
{
    const LAssistantStep* step = Step();
    const bool active = step && step->active;
    if (active == activeShown)
        return;
    activeShown = active;
    if (view)
        view->SetNeedsDisplay();
    UpdateControls();
}

void LAssistantBarItem::OnCommand(int command, int extra)
{
    if (command == kActionId || command == kLinkId) {
        if (bar && bar->view)
            SendInterWinMessage(bar->view.get(), kAssistantItemMessage, int64_t(stepId), command);
        return;
    }
    LWindow::OnCommand(command, extra);
}

LAssistantBar::~LAssistantBar()
{
    if (handlerRegistered)
        UnregisterWindowEventHandler(this);
}

void LAssistantBar::Create()
{
    RegisterWindowEventHandler(this, this);
    handlerRegistered = true;
    LButton::CreatePushButtonAt(this, kCloseId, "", kWidth - 30, 8, 22, 22);
    LTextStaticStyle style;
    style.truncation = 2;
    LTextStatic::CreateAt(this, kHeadingId, heading.c_str(), style, 10, 8, kWidth - 44, 36);
    LButton::CreatePushButtonAt(this, kRestartId, "Restart", 10, 52, 80, 21);
    LButton::CreatePushButtonAt(this, kFinishId, "Finish", kWidth - 90, 52, 80, 21);
}

void LAssistantBar::OnDestroy()
{
    if (handlerRegistered)
        UnregisterWindowEventHandler(this);
    handlerRegistered = false;
    LEmbeddedWindow::OnDestroy();
}

plat::View* LAssistantBar::MessageTarget() const
{
    if (messageTarget)
        return messageTarget;
    if (parent)
        return parent->view.get();
    // Placed without a window manager of the owner's: the view it sits in.
    plat::View* outer = OuterView();
    return outer ? outer->Superview() : nullptr;
}

void LAssistantBar::OnCommand(int command, int extra)
{
    if (command == kCloseId || command == kFinishId) {
        SendInterWinMessage(MessageTarget(), kAssistantCloseMessage, 0, 0);
        return;
    }
    if (command == kRestartId) {
        SendInterWinMessage(MessageTarget(), kAssistantRestartMessage, 0, 0);
        return;
    }
    LWindow::OnCommand(command, extra);
}

void LAssistantBar::OnMessage(int32_t id, int64_t p1, int64_t p2)
{
    if (id != kAssistantItemMessage || (p2 != LAssistantBarItem::kActionId && p2 != LAssistantBarItem::kLinkId))
        return;
    const int32_t message = p2 == LAssistantBarItem::kActionId ? kAssistantStepActionMessage : kAssistantStepLinkMessage;
    SendInterWinMessage(MessageTarget(), message, int64_t(assistant.Task().guideId), p1);
}

void LAssistantBar::RefreshItems()
{
    for (auto& item : panels)
        item->UpdateActiveLook();
}

void LAssistantBar::UpdateRestart()
{
    const auto& steps = assistant.Task().steps;
    const bool lastActive = !steps.empty() && steps.back().active;
    if (view)
        LControl::Enable(this, kRestartId, !lastActive);
}

void LAssistantBar::OnLayout(int x, int y, int width, int height)
{
    LEmbeddedWindow::OnLayout(x, y, width, height);
    // Panels top down in step order: the list holds the newest (last step) first.
    int top = 52;
    for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
        if ((*it)->view)
            (*it)->SetRect(0, top, width, LAssistantBarItem::kHeight);
        top += LAssistantBarItem::kHeight;
    }
    if (view) {
        MoveControl(this, kCloseId, width - 30, 8, 22, 22);
        MoveControl(this, kRestartId, 10, top + 10, 80, 21);
        MoveControl(this, kFinishId, width - 90, top + 10, 80, 21);
    }
}

void LAssistantBar::ClearPanels()
{
    for (std::unique_ptr<LAssistantBarItem>& panel : panels) {
        if (panel->IsAlive())
            panel->DestroyWindow();
        deletionQueue.push_back(std::move(panel));
    }
    panels.clear();
}

void LAssistantBar::LoadTask(const LAssistantTask& task)
{
    assistant.SetTask(task);
    const auto& steps = assistant.Task().steps;
    for (size_t i = 0; i < steps.size(); ++i) {
        auto panel = std::make_unique<LAssistantBarItem>(this, steps[i].id, int32_t(steps.size() - i));
        if (view) {
            panel->AttachToParent(this);
            static_cast<LEmbeddedWindow*>(panel.get())->Create();
            panel->SetSize(LAssistantBarItem::kWidth, LAssistantBarItem::kHeight);
            panel->Refresh();
        }
        panels.push_front(std::move(panel));
    }
}

void LAssistantBar::SetHeading(const std::string& text)
{
    heading = text;
    if (view)
        LTextStatic::SetText(this, kHeadingId, heading.c_str());
}

void LAssistantBar::DeleteQueuedPanels()
{
    deletionQueue.clear();
}

void LAssistantBar::SetStep(uint32_t id, bool exclusive)
{
    LAssistantTask& task = assistant.Task();
    task.currentStep = int32_t(id);
    for (LAssistantStep& step : task.steps) {
        if (step.id == id) {
            step.active = true;
            step.flags[3] = 1;
            if (!exclusive)
                break;
        } else if (exclusive) {
            step.active = false;
            step.flags[3] = 0;
        }
    }
}

void LAssistantBar::MarkStep(uint32_t id)
{
    for (LAssistantStep& step : assistant.Task().steps)
        if (step.id == id) {
            step.active = true;
            step.flags[3] = 0;
            break;
        }
}

void LAssistantBar::FinishSteps()
{
    LAssistantTask& task = assistant.Task();
    task.currentStep = 0;
    for (LAssistantStep& step : task.steps) {
        step.active = false;
        step.flags[3] = 0;
    }
}

bool LAssistantBar::OnceFlag(int index) const
{
    return index >= 0 && index < 6 && assistant.Task().actions.flags[index];
}

void LAssistantBar::ClearOnceFlags()
{
    assistant.Task().actions = LAssistantTaskActions{};
}
