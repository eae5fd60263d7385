#include "batch/speech_settings_dialog.h"

#include "core/settings/settings_store.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/dialog.h"

#include <algorithm>
#include <strings.h>

namespace {

SpeechLanguageLister gLister = nullptr;

constexpr int32_t kLanguageList = 102, kLanguageLabel = 103, kSeparator = 9501;

} // namespace

void SetSpeechLanguageLister(SpeechLanguageLister lister)
{
    gLister = lister;
}

void SpeechRecognitionSettingsDialog::Layout(LWindow* window, int, int, bool)
{
    if (!window || !window->view)
        return;
    auto* self = dynamic_cast<SpeechRecognitionSettingsDialog*>(window);
    LTextStatic::CreateAt(window, kLanguageLabel, "Select Language", LTextStaticStyle{}, 18, 16, 203, 21);
    LPullDownList::CreateAt(window, kLanguageList, 222, 14, 400);
    LSeparator::CreateAt(window, kSeparator, 18, 44, 604);
    if (self && self->withButtons) {
        LButton::CreatePushButtonAt(window, kCmdHelp, "", 18, 60, 21, 21);
        LButton::CreatePushButtonAt(window, kCmdOK, "OK", 522, 60, 100, 21);
        LButton::SetDefaultKey(window->view.get(), kCmdOK);
        LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", 408, 60, 100, 21);
        LButton::SetCancelKey(window->view.get());
    }
}

void SpeechRecognitionSettingsDialog::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    LPullDownList::DeleteAllItems(v, kLanguageList);
    std::vector<SpeechLanguage> languages = gLister ? gLister() : std::vector<SpeechLanguage>{};
    std::sort(languages.begin(), languages.end(), [](const SpeechLanguage& a, const SpeechLanguage& b) {
        return strcasecmp(a.first.c_str(), b.first.c_str()) < 0;
    });
    std::string fallback = "English (United States)";
    for (const SpeechLanguage& l : languages) {
        LPullDownList::AddItem(v, kLanguageList, l.first.c_str());
        if (l.second == "en-US")
            fallback = l.first;
    }
    LPullDownList::AddItem(v, kLanguageList, kNeuralRecognizerEntry);
    char chosen[kSettingTextSize] = {};
    ReadSettingString(kSettingsCurrentUser, "SpeechCommand", "Language", fallback.c_str(), chosen);
    char ml[kSettingTextSize] = {};
    ReadSettingString(kSettingsCurrentUser, "SpeechCommand", "EngineML", "0", ml);
    const int count = LPullDownList::GetItemCount(v, kLanguageList);
    int index = ml[0] == '1' ? count - 1 : LPullDownList::FindItem(v, kLanguageList, chosen);
    LPullDownList::SetSelectedIndex(v, kLanguageList, index >= 0 ? index : 0);
    UpdateControls();
}

void SpeechRecognitionSettingsDialog::UpdateControls()
{
    if (view)
        LControl::Enable(this, kCmdOK, LPullDownList::GetItemCount(view.get(), kLanguageList) > 0);
}

bool SpeechRecognitionSettingsDialog::OnOK()
{
    platform::View* v = view.get();
    if (!v)
        return false;
    const int index = LPullDownList::GetSelectedIndex(v, kLanguageList);
    const int count = LPullDownList::GetItemCount(v, kLanguageList);
    if (index < 0)
        return false;
    if (index == count - 1) {
        WriteSettingString(kSettingsCurrentUser, "SpeechCommand", "EngineML", "1");
        WriteSettingString(kSettingsCurrentUser, "Analyzers", "UseSpeechAI", "1");
        return true;
    }
    char text[260] = {};
    LPullDownList::GetItemText(v, kLanguageList, index, text);
    WriteSettingString(kSettingsCurrentUser, "SpeechCommand", "EngineML", "0");
    WriteSettingString(kSettingsCurrentUser, "Analyzers", "UseSpeechAI", "0");
    WriteSettingString(kSettingsCurrentUser, "SpeechCommand", "Language", text);
    return true;
}

void SpeechRecognitionSettingsDialog::OnCommand(int command, int extraDetail)
{
    if (command == 2000)
        return;
    LLayoutWindow::OnCommand(command, extraDetail);
}

void SpeechRecognitionSettingsDialog::ShowHelp()
{
    OpenHelpTopic("navigatespeech");
}

bool RunSpeechRecognitionSettings(platform::View* owner, bool withButtons)
{
    SpeechRecognitionSettingsDialog dialog(withButtons);
    LDialogGenData record;
    SetDialogGenData(&record, 640, withButtons ? 97 : 60, "Speech Recognition Settings", true,
                     &SpeechRecognitionSettingsDialog::Layout);
    return dialog.RunDialog(owner, record);
}
