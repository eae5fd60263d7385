/*
 * Drives a Preview button that starts and stops the dialog's own player, in two variants. A press
 * reaches OnCommand, which either stops the player or has the derived dialog build a stream and
 * plays it; the player's reports then come back through the listener and set the button's text.
 * Both variants share the closing flag's rule: once it is set, no report touches the button.
 */
#include "effects/framework/dialogs/preview_dialogs.h"

#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "playback/devices/audio_devices.h"
#include "toolkit/window/base/controls.h"

#include <cstring>

namespace {

// Playing from Play on: the started report reaches the main thread later.
bool Playing(const LSoundPlayer& player)
{
    // With IsPlaying alone, a second press right after Play could start the preview again instead
    // of stopping it.
    return player.IsPlaying() || player.output.state.load() != 0;
}

} // namespace

// ---- resuming preview ----

KRPreviewDialog::KRPreviewDialog()
{
    player.listener = this;
}

KRPreviewDialog::~KRPreviewDialog()
{
    // The window goes first, while this class's own overrides can still be called. The listener is
    // then pointed at the player itself, so that a later report does not reach a dialog that is
    // gone.
    if (IsAlive())
        DestroyWindow();
    closing = true;
    player.Stop();
    player.listener = &player;
}

void KRPreviewDialog::Destroy()
{
    // Timers end before the player stops, since a tick calls StartPreview and would set it playing
    // again.
    KillAllTimers();
    // Set first: the stop report must not relabel a button going away.
    closing = true;
    player.Stop();
}

void KRPreviewDialog::ShowButtonState()
{
    if (closing || !view || previewButtonId == 0)
        return;
    LButton::SetText(view.get(), int32_t(previewButtonId),
                     Playing(player) ? kPreviewStopText : kPreviewButtonText);
}

void KRPreviewDialog::OnCommand(int command, int extra)
{
    if (previewButtonId == 0 || uint32_t(command) != previewButtonId) {
        LWindow::OnCommand(command, extra);
        return;
    }
    if (Playing(player)) {
        // The position is read before Stop and kept for StartPreview. A press that starts playback
        // does not use it: that preview begins at 0.
        resumePosition = player.output.position.load();
        player.Stop();
    } else {
        LSoundSource s;
        MakePreviewStream(s, sound);
        if (!s.IsEmpty() && s->GetStatus() == kStreamOk)
            s->Seek(0);
        player.Play(s, LSoundPlayer::kPlayNow);
    }
    ShowButtonState();
}

// The position is set after Play, on the stream just handed over. Until the user has stopped a
// preview once, resumePosition is 0 and this plays from the beginning.
void KRPreviewDialog::StartPreview()
{
    LSoundSource s;
    MakePreviewStream(s, sound);
    player.Play(s, LSoundPlayer::kPlayNow);
    player.SetPosition(resumePosition);
    if (!closing && view && previewButtonId)
        LButton::SetText(view.get(), int32_t(previewButtonId), kPreviewStopText);
}

void KRPreviewDialog::OnPlaybackStarted()
{
    if (!closing && view && previewButtonId)
        LButton::SetText(view.get(), int32_t(previewButtonId), kPreviewStopText);
}

void KRPreviewDialog::OnPlaybackStopped()
{
    if (!closing && view && previewButtonId)
        LButton::SetText(view.get(), int32_t(previewButtonId), kPreviewButtonText);
}

// ---- device preview ----

KRDevicePreviewDialog::KRDevicePreviewDialog()
{
    player.listener = this;
}

KRDevicePreviewDialog::~KRDevicePreviewDialog()
{
    if (IsAlive())
        DestroyWindow();
    closing = true;
    player.Stop();
    player.listener = &player;
}

void KRDevicePreviewDialog::Destroy()
{
    closing = true;
    player.Stop();
}

int32_t KRDevicePreviewDialog::SettingsDeviceIndex()
{
    char name[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Player", "Device", "", name);
    // The settings hold a display text for the default device, which is exchanged for the name the
    // device search expects.
    const char* device = std::strcmp(name, "[Default Sound Out]") == 0 ? kDefaultPlaybackDevice : name;
    if (!device[0])
        return 0;
    return int32_t(FindPlaybackDeviceIndex(device));
}

void KRDevicePreviewDialog::ShowButtonState()
{
    if (closing || !view || previewButtonId == 0)
        return;
    LButton::SetText(view.get(), int32_t(previewButtonId),
                     Playing(player) ? kPreviewStopText : kPreviewButtonText);
}

void KRDevicePreviewDialog::OnCommand(int command, int extra)
{
    if (previewButtonId == 0 || uint32_t(command) != previewButtonId) {
        LWindow::OnCommand(command, extra);
        return;
    }
    if (Playing(player)) {
        // A press while playing only stops. Otherwise CanStartPreview decides, and if it refuses,
        // the button just gets its present text again.
        player.Stop();
    } else if (CanStartPreview(command, extra)) {
        LSoundPlayDevice device;
        device.deviceIndex = SettingsDeviceIndex();
        // The player is stopped before its output changes device, and the device is set before
        // Play so that this preview already uses it.
        player.Stop();
        player.output.SetDevice(device);
        // A copy: the dialog may change its list while the copy plays.
        const LCutListAudio copy(sound);
        LSoundSource source, s;
        CreateCutListSource(source, copy);
        MakePreviewStream(s, source);
        player.Play(s, LSoundPlayer::kPlayNow);
    }
    ShowButtonState();
}

void KRDevicePreviewDialog::OnPlaybackStarted()
{
    if (!closing && view && previewButtonId)
        LButton::SetText(view.get(), int32_t(previewButtonId), kPreviewStopText);
}

void KRDevicePreviewDialog::OnPlaybackStopped()
{
    if (!closing && view && previewButtonId)
        LButton::SetText(view.get(), int32_t(previewButtonId), kPreviewButtonText);
}
