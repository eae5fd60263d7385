#include "app/mainwindow/transport/no_audio_input_dlg.h"

#include "core/files/process.h"
#include "core/text/formatter.h"
#include "platform/audio/capture.h"
#include "toolkit/controls/hyper_link.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/system_font.h"
#include "toolkit/window/dialogs/dialog.h"

#include <cmath>

namespace {

constexpr int kWidth = 480, kHeight = 327;
constexpr const char* kBullet = " \xE2\x97\x8F"; // " ●"

int LinkHeight()
{
    const double line = MeasureSystemFontSample().lineHeight;
    return line > 0 ? int(std::lround(1.23 * line)) : 21;
}

} // namespace

bool (*KRNoAudioInputDlg::openSoundSettings)() = nullptr;

void BuildNoAudioInputDialog(LWindow* window, int x, int y, bool buttons)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    const LTextStaticStyle style;
    const int link = LinkHeight();
    LTextStatic::CreateAt(window, kNoInputTitleId, "The recording failed on device %s", style, x + 18, y + 14,
                          444, 21);
    LTextStatic::CreateAt(window, kNoInputBullet1Id, kBullet, style, x + 18, y + 56, 30, 21);
    LTextStatic::CreateAt(window, kNoInputCheckId, "Check the device is connected and turned on.", style,
                          x + 48, y + 56, 416, 21);
    LTextStatic::CreateAt(window, kNoInputBullet2Id, kBullet, style, x + 18, y + 98, 30, 21);
    LHyperLink::CreateAt(window, kNoInputMixerLinkId, "Open Record Mixer to enable device.", nullptr, 0,
                         x + 48, y + 98, 414, link);
    LTextStatic::CreateAt(window, kNoInputBullet3Id, kBullet, style, x + 18, y + 146, 30, 21);
    LHyperLink::CreateAt(window, kNoInputOptionsLinkId, "Open Klangor Options to select proper device.",
                         nullptr, 0, x + 48, y + 146, 414, link);
    LTextStatic::CreateAt(window, kNoInputBullet4Id, kBullet, style, x + 18, y + 194, 30, 21);
    LHyperLink::CreateAt(window, kNoInputPrivacyLinkId,
                         "Open Microphone Privacy Settings to allow access to device.", nullptr, 0, x + 48,
                         y + 194, 414, link);
    LHyperLink::CreateAt(window, kNoInputMoreLinkId, "More...", nullptr, 0, x + 18, y + 242, 444, link);
    if (!buttons)
        return;
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 274, 444);
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + 290, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 248, y + 290, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "Settings", x + 362, y + 290, 100, 21);
    if (!window->view)
        return;
    LButton::SetCancelKey(window->view.get());
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
    const double s = GetBackingScaleFactor(window->view.get());
    LWindow::LayoutDialogButtons(window, int(kWidth * s + 0.5), int(kHeight * s + 0.5));
}

void KRNoAudioInputDlg::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    // The links send their ids here instead of opening an address.
    for (int32_t id : {kNoInputMixerLinkId, kNoInputOptionsLinkId, kNoInputPrivacyLinkId, kNoInputMoreLinkId})
        LHyperLink::SetURL(v, id, nullptr);
    char text[1400];
    FormatToBuffer(text, sizeof text, "The recording failed on device %s", deviceText_.c_str());
    LTextStatic::SetText(this, kNoInputTitleId, text);
    for (int32_t id : {kNoInputBullet1Id, kNoInputBullet2Id, kNoInputBullet3Id, kNoInputBullet4Id})
        LTextStatic::SetText(this, id, kBullet);
    // No per-program microphone consent exists on this desktop
    // (OpenPrivacySettings answers false): the link stays but is disabled.
    LHyperLink::SetEnabled(v, kNoInputPrivacyLinkId, false);
}

void KRNoAudioInputDlg::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case kNoInputMixerLinkId:
        if (openSoundSettings)
            openSoundSettings();
        else
            OpenSoundPreferences();
        return;
    case kNoInputOptionsLinkId:
        EndDialog(kCmdOK);
        return;
    case kNoInputPrivacyLinkId:
        platform::audio::OpenPrivacySettings(platform::audio::MediaKind::kAudio);
        return;
    case kNoInputMoreLinkId:
        ShowHelp();
        return;
    default:
        LLayoutWindow::OnCommand(command, extraDetail);
    }
}

void KRNoAudioInputDlg::ShowHelp()
{
    OpenHelpTopic("noaudioinput");
}

bool RunNoAudioInputDialog(platform::View* owner, const char* deviceText)
{
    KRNoAudioInputDlg dialog(deviceText);
    LDialogGenData record;
    SetDialogGenData(&record, kWidth, kHeight, "Recorder Error", false, BuildNoAudioInputDialog);
    return dialog.RunDialog(owner, record);
}
