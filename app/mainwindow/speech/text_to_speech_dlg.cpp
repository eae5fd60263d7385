#include "app/mainwindow/speech/text_to_speech_dlg.h"

#include "audio/io/mp3/mp3_file_source.h"
#include "audio/io/wave/wave_file.h"
#include "core/files/app_folders.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "neural/service/ai_service.h"
#include "neural/speech/online_voices.h"
#include "neural/speech/speech_voices.h"
#include "playback/devices/audio_devices.h"
#include "toolkit/controls/edit_view.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>

bool (*KRTextToSpeechDlg::isOnline)() = nullptr;
bool (*KRTextToSpeechDlg::eliteVariant)() = nullptr;

namespace {

constexpr int kWidth = 560, kHeight = 300;
constexpr const char* kVoiceSetting = "TextToSpeechVoice";

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

void Message(platform::View* owner, const char* text, const char* title)
{
    LMessageBox box(owner, text, title);
    box.Show();
}

bool Online()
{
    return KRTextToSpeechDlg::isOnline ? KRTextToSpeechDlg::isOnline() : IsInternetReachable();
}

bool EliteVariantOn()
{
    return KRTextToSpeechDlg::eliteVariant ? KRTextToSpeechDlg::eliteVariant()
                                           : ChooseFeatureVariant("KLANGORTtsEliteon", "KLANGORTtsEliteoff");
}

void BuildTextToSpeechDialog(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    LGroup::CreateAt(window, kTtsGroupId, "Text of Speech to Synthesize", x + 12, y + 8, kWidth - 24, 172);
    LEditFlags flags;
    flags.border = 1;
    flags.verticalScroller = 1;
    LEditView::Create(window, kTtsTextId, flags, x + 24, y + 32, kWidth - 48, 136);
    const LTextStaticStyle style;
    LTextStatic::CreateAt(window, kTtsVoiceLabelId, "Voice or Speech Engine:", style, x + 18, y + 194, 170, 21);
    LPullDownList::CreateAt(window, kTtsVoiceListId, x + 190, y + 192, kWidth - 208);
    LTextStatic::CreateAt(window, kTtsBlankId, "", style, x + 18, y + 226, 170, 21);
    LButton::CreatePushButtonAt(window, kTtsPreviewId, "Preview Voice Sample", x + 190, y + 224, 200, 24);
    if (!buttons)
        return;
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 12, y + 256, kWidth - 24);
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 268, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 300, y + 268, 100, 24);
    LButton::CreatePushButtonAt(window, kCmdOK, "Synthesize Speech", x + 410, y + 268, 138, 24);
    if (!window->view)
        return;
    LButton::SetCancelKey(window->view.get());
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    const double s = GetBackingScaleFactor(window->view.get());
    LWindow::LayoutDialogButtons(window, int(kWidth * s + 0.5), int(kHeight * s + 0.5));
}

int RunInProgress(LWindow* owner, const char* title, const std::function<int(LTaskContext*)>& run)
{
    return RunFunctionWithProgress(owner, owner ? owner->view.get() : nullptr, title, run, 2);
}

// A voice's name as a file name: no folder separators, never empty.
std::string SampleFileName(std::string name, const char* ext)
{
    std::replace(name.begin(), name.end(), '/', '_');
    if (name.empty() || name[0] == '.')
        name = "voice" + name;
    return name + ext;
}

} // namespace

std::string UniqueSpeechFileName(const std::string& folder, const std::string& base, const char* ext)
{
    const std::string stem = folder.empty() ? base : folder + "/" + base;
    std::string path = stem + ext;
    for (unsigned n = 0; Exists(path) && n < 100000; n++) {
        char numbered[64];
        FormatToBuffer(numbered, sizeof numbered, "_%u", n);
        path = stem + numbered + ext;
    }
    return path;
}

void KRTextToSpeechDlg::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    if (LCocoaEditViewImpl* field = LEditView::Find(v, kTtsTextId)) {
        field->setText(request_ && request_->text ? request_->text->c_str() : "");
        field->setPrompt("Type text here");
    }
    const SpeechVoiceList* list = GetSpeechVoiceList();
    const int32_t installed = list ? int32_t(list->ids.size()) : 0;
    for (int32_t i = 0; i < installed; i++) {
        std::string name;
        GetSpeechVoiceDisplayName(i, &name);
        LPullDownList::AddItemWithData(v, kTtsVoiceListId, name.c_str(), 0);
    }
    firstPremium_ = LPullDownList::GetItemCount(v, kTtsVoiceListId);
    for (int i = 0; i < kPremiumVoiceCount; i++)
        LPullDownList::AddItemWithData(v, kTtsVoiceListId, PremiumVoiceLabel(i), 1);
    if (installed == 0)
        installedOffset_ = kPremiumVoiceCount;
    eliteOffered_ = Online() && EliteVariantOn();
    if (eliteOffered_) {
        for (int i = 0; i < kEliteVoiceCount; i++) {
            char label[260];
            FormatToBuffer(label, sizeof label, "Elite %s", kEliteVoices[i].name);
            LPullDownList::InsertItem(v, kTtsVoiceListId, label, i);
            LPullDownList::SetItemData(v, kTtsVoiceListId, i, kTtsEliteData + uint64_t(i));
        }
        firstPremium_ += kEliteVoiceCount;
        installedOffset_ += kEliteVoiceCount;
    }
    char key[kSettingKeySize];
    MakeSettingKey(key, "Settings", kVoiceSetting);
    if (!SettingExists(kSettingsCurrentUser, key))
        WriteSettingInt("Settings", kVoiceSetting, 6);
    if (list) {
        const int32_t english = int32_t(list->englishCount), preferred = int32_t(list->preferredCount);
        if (english >= 1 && english - 1 != installed - 1)
            LPullDownList::InsertSeparator(v, kTtsVoiceListId, installedOffset_ + english - 1);
        if (preferred >= 1 && english + preferred - 1 != installed - 1)
            LPullDownList::InsertSeparator(v, kTtsVoiceListId, installedOffset_ + english + preferred - 1);
    }
    const int32_t count = LPullDownList::GetItemCount(v, kTtsVoiceListId);
    const int32_t stored = ReadSettingInt("Settings", kVoiceSetting, 0);
    const int32_t position = std::clamp(stored, 0, std::max(0, count - 1));
    if (position != stored)
        WriteSettingInt("Settings", kVoiceSetting, position);
    LPullDownList::SetSelectedIndex(v, kTtsVoiceListId, position);
}

void KRTextToSpeechDlg::OnDestroy()
{
    previewPlayer_.Stop();
    LLayoutWindow::OnDestroy();
}

void KRTextToSpeechDlg::ApplyPlayerDeviceSetting()
{
    char name[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Player", "Device", "", name);
    const char* device = std::strcmp(name, "[Default Sound Output]") == 0 ? kDefaultPlaybackDevice : name;
    LSoundPlayDevice choice;
    choice.deviceIndex = device[0] ? int32_t(FindPlaybackDeviceIndex(device)) : 0;
    previewPlayer_.Stop();
    previewPlayer_.output.SetDevice(choice);
}

KRTextToSpeechDlg::Kind KRTextToSpeechDlg::KindAt(int32_t position) const
{
    if (eliteOffered_ && position < kEliteVoiceCount)
        return Kind::kElite;
    if (position >= firstPremium_)
        return Kind::kPremium;
    return Kind::kInstalled;
}

bool KRTextToSpeechDlg::SpeakPremium(const std::string& text, const std::string& path, bool preview)
{
    const int voice = LPullDownList::GetSelectedIndex(view.get(), kTtsVoiceListId) - firstPremium_;
    if (!preview && text.size() > kPremiumTextLimit) {
        Message(view.get(), "Text is too long. Maximum 4096 characters allowed.", "Synthesize Speech");
        Message(view.get(), "The text you are coverting is too long.", "Too many Characters");
        return false;
    }
    PremiumSpeechOutcome outcome = PremiumSpeechOutcome::kCancelled;
    RunInProgress(this, "Synthesize Speech", [&](LTaskContext* task) {
        outcome = SynthesizeWithPremiumVoice(task, voice, text.data(), text.size(), preview, path.c_str(), nullptr);
        return outcome == PremiumSpeechOutcome::kDone ? 0 : 2;
    });
    switch (outcome) {
    case PremiumSpeechOutcome::kDone:
        return true;
    case PremiumSpeechOutcome::kNoConnection:
        Message(view.get(), "Can't connect with server", "Server Unavailable");
        return false;
    case PremiumSpeechOutcome::kFailed:
        Message(view.get(), "Speech can't be generated right now.", "Generation failed");
        return false;
    case PremiumSpeechOutcome::kTooLong:
    case PremiumSpeechOutcome::kCancelled:
        return false;
    }
    return false;
}

bool KRTextToSpeechDlg::OnOK()
{
    platform::View* v = view.get();
    std::string text;
    if (LCocoaEditViewImpl* field = LEditView::Find(v, kTtsTextId))
        field->getTextLong(&text);
    if (text.empty()) {
        LWindow::ShowControlBubbleTip(this, &bubbleTip, kTtsTextId, "Please enter text here to convert to speech.");
        return false;
    }
    if (request_->text)
        *request_->text = text;
    int32_t position = LPullDownList::GetSelectedIndex(v, kTtsVoiceListId);
    WriteSettingInt("Settings", kVoiceSetting, position);
    Kind kind = KindAt(position);
    auto outputFor = [&](Kind k) {
        if (request_->outputPath)
            return std::string(request_->outputPath);
        return UniqueSpeechFileName(request_->folder, request_->baseName, k == Kind::kPremium ? ".mp3" : ".wav");
    };
    auto succeed = [&](const std::string& path, bool storeText) {
        if (request_->resultPath)
            *request_->resultPath = path;
        if (storeText)
            WriteSettingString(kSettingsCurrentUser, "Settings", "TextToConvert", text.c_str());
        return true;
    };

    if (kind == Kind::kElite) {
        if (!Online()) {
            Message(v,
                    "An internet connection is required to use Elite voices. Please check your internet and try "
                    "again.",
                    "Internet Required");
            return false;
        }
        const std::string path = outputFor(kind);
        const int32_t id = kEliteVoices[position].serviceId;
        const int result = RunInProgress(this, "Processing text-to-speech online", [&](LTaskContext* task) {
            return SynthesizeWithEliteVoice(task, text.data(), text.size(), id, path.c_str());
        });
        if (result == 0 && Exists(path))
            return succeed(path, true);
        if (result == 1)
            return false;
        char now[32];
        FormatToBuffer(now, sizeof now, "%lld", static_cast<long long>(time(nullptr)));
        WriteSettingString(kSettingsCurrentUser, "Settings", "TTSFailTime", now);
        char message[512];
        FormatToBuffer(message, sizeof message,
                       "Online voice selection could not be run at this time. Text-to-speech will attempt with "
                       "the voice %s instead.",
                       PremiumVoiceLabel(kPremiumOnyxIndex));
        Message(v, message, "Service Failed");
        position = firstPremium_ + kPremiumOnyxIndex;
        LPullDownList::SetSelectedIndex(v, kTtsVoiceListId, position);
        kind = Kind::kPremium;
    }
    if (kind == Kind::kInstalled) {
        const std::string path = outputFor(kind);
        KRSpeechJob job{text, path, position - installedOffset_, 1};
        if (RunInProgress(this, "Synthesize Voice", [&](LTaskContext* task) {
                return SynthesizeWithSystemVoice(task, &job);
            }) != 0)
            return false;
        return succeed(path, true);
    }
    std::string path = outputFor(kind);
    // A caller's path takes the MP3 extension a Premium voice answers in.
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".mp3") != 0)
        path += ".mp3";
    if (!SpeakPremium(text, path, false))
        return false;
    return succeed(path, false);
}

void KRTextToSpeechDlg::PlaySample()
{
    platform::View* v = view.get();
    const int32_t position = LPullDownList::GetSelectedIndex(v, kTtsVoiceListId);
    if (position < 0)
        return;
    const Kind kind = KindAt(position);
    const std::string folder = MakePrivateCacheFolder("0");
    if (folder.empty())
        return;
    std::string name;
    if (kind == Kind::kPremium) {
        char voice[260];
        GetPremiumVoiceName(position - firstPremium_, voice);
        name = SampleFileName(voice, ".mp3");
    } else if (kind == Kind::kElite) {
        name = SampleFileName(kEliteVoices[position].name, ".wav");
    } else {
        std::string display;
        GetSpeechVoiceDisplayName(position - installedOffset_, &display);
        name = SampleFileName(display, ".wav");
    }
    const std::string path = folder + "/" + name;
    const std::string sample = kSpeechSampleSentence;
    bool made = false;
    if (kind == Kind::kPremium) {
        made = SpeakPremium(sample, path, true);
    } else if (kind == Kind::kElite) {
        const int32_t id = kEliteVoices[position].serviceId;
        made = RunInProgress(this, "Processing text-to-speech online", [&](LTaskContext* task) {
                   return SynthesizeWithEliteVoice(task, sample.data(), sample.size(), id, path.c_str());
               }) == 0;
    } else {
        KRSpeechJob job{sample, path, position - installedOffset_, 1};
        made = RunInProgress(this, "Synthesize Voice",
                             [&](LTaskContext* task) { return SynthesizeWithSystemVoice(task, &job); }) == 0;
    }
    if (made) {
        LSoundSource stream;
        if (kind == Kind::kPremium)
            OpenMP3File(stream, path.c_str());
        else
            OpenWaveFile(stream, path.c_str());
        if (!stream.IsEmpty() && stream->GetStatus() == 0)
            previewPlayer_.Play(stream, LSoundPlayer::kPlayNow);
    }
    // The playing stream keeps its own descriptor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void KRTextToSpeechDlg::OnCommand(int command, int extraDetail)
{
    if (command == kTtsPreviewId) {
        PlaySample();
        return;
    }
    LLayoutWindow::OnCommand(command, extraDetail);
}

void KRTextToSpeechDlg::ShowHelp()
{
    OpenHelpTopic("texttospeech");
}

bool LoadSpeechVoiceList(platform::View* owner)
{
    if (GetSpeechVoiceList())
        return true;
    const int result = RunFunctionWithProgress(nullptr, owner, "Loading all voices", BuildSpeechVoiceList, 2);
    if (result == 2)
        Message(owner, "Failed to load voices.", "Error");
    return result == 0 && GetSpeechVoiceList();
}

bool RunTextToSpeechDialog(platform::View* owner, TextToSpeechRequest* request)
{
    if (!request || !LoadSpeechVoiceList(owner))
        return false;
    KRTextToSpeechDlg dialog(request);
    dialog.ApplyPlayerDeviceSetting();
    LDialogGenData record;
    SetDialogGenData(&record, kWidth, kHeight, "Synthesize Speech", true, BuildTextToSpeechDialog);
    return dialog.RunDialog(owner, record);
}
