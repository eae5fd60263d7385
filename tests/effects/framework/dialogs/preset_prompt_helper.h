#pragma once

// Answers the modal prompts and message boxes a preset dialog shows: each
// prompt (found as the modal window of the next loop turns) gets the next
// queued text and OK or Cancel; each message box is recorded as
// "title | text" with its buttons and answered from a queue (0 the first
// button, 1 the second; the first when the queue is empty).

#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/paint/dialogs/prompt_dialog.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/window.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace fwtest {

class PresetPrompts
{
public:
    void Install()
    {
        platform::SetAlertPresenter([this](platform::Alert& a) {
            alerts.push_back(a.messageText + " | " + a.informativeText);
            alertButtons.push_back(a.buttons);
            int answer = answers.empty() ? 0 : answers.front();
            if (!answers.empty())
                answers.pop_front();
            a.Respond(platform::kAlertFirstButton + answer);
        });
    }
    void Uninstall() { platform::SetAlertPresenter(nullptr); }

    // Texts for the coming prompts: true presses OK, false Cancel.
    void Queue(std::vector<std::pair<std::string, bool>> texts)
    {
        for (auto& t : texts)
            prompts.push_back(std::move(t));
        platform::RunLoop::Post([this] { Poll(0); });
    }

    std::vector<std::string> alerts;
    std::vector<std::vector<std::string>> alertButtons;
    std::deque<int> answers;
    std::deque<std::pair<std::string, bool>> prompts;
    std::vector<std::string> promptTitles, promptOkCaptions;
    std::vector<std::string> promptOffered; // the text each prompt opened with

private:
    void Poll(int tries)
    {
        if (prompts.empty())
            return;
        platform::Window* modal = platform::Application::Shared().ModalWindow();
        LWindow* prompt = modal ? GetBoundWindow(modal->ContentView()) : nullptr;
        platform::View* input =
            prompt && prompt->view ? LControl::Find(prompt->view.get(), kPromptInputId) : nullptr;
        if (!input || modal == answered_.get()) {
            if (tries < 2000)
                platform::RunLoop::Post([this, tries] { Poll(tries + 1); });
            return;
        }
        // Held while more prompts are queued, so the next prompt's window
        // cannot take this one's address and pass for it.
        answered_ = platform::Ref<platform::Window>(modal);
        const auto [text, ok] = prompts.front();
        prompts.pop_front();
        promptTitles.push_back(modal->Title());
        if (auto* b = dynamic_cast<platform::Button*>(LControl::Find(prompt->view.get(), kCmdOK)))
            promptOkCaptions.push_back(b->title);
        std::string offered;
        LTextField::GetTextLong(prompt, kPromptInputId, &offered);
        promptOffered.push_back(offered);
        LTextField::SetText(prompt, kPromptInputId, text.c_str());
        dynamic_cast<platform::Button*>(LControl::Find(prompt->view.get(), ok ? kCmdOK : kCmdCancel))
            ->PerformClick();
        if (!prompts.empty())
            platform::RunLoop::Post([this] { Poll(0); });
        else
            answered_ = {};
    }
    platform::Ref<platform::Window> answered_;
};

} // namespace fwtest
