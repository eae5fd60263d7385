#include "editor/furniture/assistant/assistant_bar.h"

#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/window.h"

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

void LAssistantBarItem::Create()
{
    LTextStaticStyle style;
    style.truncation = 2;
    LTextStatic::CreateAt(this, kTitleId, "", style, 8, 4, kWidth - 16, 18);
    LTextStatic::CreateAt(this, kTextId, "", LTextStaticStyle{}, 8, 24, kWidth - 16, kHeight - 28);
    Refresh();
}

void LAssistantBarItem::Refresh()
{
    if (!view)
        return;
    const LAssistantStep* step = Step();
    LTextStatic::SetText(this, kTitleId, step ? step->title.c_str() : "");
    LTextStatic::SetText(this, kTextId, step ? step->instruction.c_str() : "");
}

void LAssistantBar::Create()
{
    LTextStaticStyle style;
    style.truncation = 2;
    LTextStatic::CreateAt(this, kHeadingId, heading.c_str(), style, 10, 8, kWidth - 20, 36);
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
