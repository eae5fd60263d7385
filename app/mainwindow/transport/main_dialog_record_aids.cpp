// The record button's looks per record mode, the safe record mode and the
// record mode setting, and the spectrum of the input the live display shows
// while a take runs.

#include "app/mainwindow/transport/main_dialog_record_facet.h"

#include "app/mainwindow/commands/main_dialog_command_groups_facet.h"
#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/events/main_dialog_notifications_facet.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/transport/record_aids.h"

#include "audio/stream/fft.h"
#include "audio/stream/fft_buffer.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "playback/devices/record_device_setting.h"
#include "toolkit/window/paint/picture_ids.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int32_t kRecordButton = 118;
constexpr int kSpectrumOrder = 12; // 4096 points
constexpr int64_t kSpectrumFrames = int64_t(1) << kSpectrumOrder;
// Half of the 4096 points: the samples are real, so the upper half of the transform mirrors the
// lower. Has to stay half of kSpectrumFrames if the order changes.
constexpr int32_t kSpectrumBins = 2048;
// This is -127, one below the lowest level SpectrumLevelByte gives a sound, so "nothing there"
// stays distinct from "very quiet".
constexpr int8_t kLevelOff = int8_t(129 - 256);

} // namespace

void WriteRecordModeSetting(int32_t mode)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", mode);
    WriteSettingString(kSettingsCurrentUser, "Recorder", "Mode", text);
}

RecordButtonLook RecordButtonLookFor(int32_t mode, bool recordingImages)
{
    auto look = [recordingImages](const char* tip, const pictures::RecordModePictures& p) {
        return RecordButtonLook{tip, p.idle, recordingImages ? p.recordingVariant : p.recording};
    };
    // Values outside 0 to 2, negative ones included, fall to the plain button, so an unknown mode
    // still gets a usable look.
    switch (mode) {
    case 0:
        return look("Voice Activated", pictures::kRecordVoiceActivated);
    case 1:
        return look("Overdub", pictures::kRecordOverdub);
    case 2:
        return look("Punch and Roll", pictures::kRecordPunchAndRoll);
    default:
        return look("Record (F5)", pictures::kRecordPlain);
    }
}

void MainDialogRecordFacet::UpdateRecordButtonForMode(bool recording)
{
    // Both variants are asked once, on the first call, and hold until the program ends; a later
    // change of either does not reach the button.
    static const bool plainImageFirst = !IsFeatureVariantOn("Pucg");
    static const bool recordingImages = IsFeatureVariantOn("Xcqd");
    if (!refresh_.playerPanel)
        return;
    // The mode's image below replaces this one. recordButtonImage follows images the panel
    // accepted, so if the second is refused it still names the plain one.
    if (plainImageFirst &&
        refresh_.playerPanel->SetButtonImage(kRecordButton, GetPlayerButtonImageId(kRecordButton, recording)))
        recordButtonImage = GetPlayerButtonImageId(kRecordButton, recording);
    const RecordButtonLook look = RecordButtonLookFor(MainDialogFrameFacet::RecordMode(), recordingImages);
    if (refresh_.playerPanel->FindInfo(kRecordButton)) {
        recordButtonTip = look.toolTip;
        refresh_.playerPanel->SetButtonToolTip(kRecordButton, look.toolTip);
    }
    const int32_t image = recording ? look.recordingImage : look.idleImage;
    if (refresh_.playerPanel->SetButtonImage(kRecordButton, image))
        recordButtonImage = image;
}

int8_t SpectrumLevelByte(double magnitude)
{
    // Written as a negated comparison so that NaN ends here too, along with zero and negative
    // values that have no usable logarithm.
    if (!(magnitude > 0.0))
        return kLevelOff;
    // A magnitude of 1.0 gives 0, and 0.5 gives -6.02, stored as -6. The limits are checked before
    // the cast because int8_t cannot hold larger values.
    const double db = std::round(20.0 * std::log10(magnitude)); // halves away from zero
    if (db > 127.0)
        return 127;
    if (db < -126.0)
        return kLevelOff;
    return int8_t(db);
}

void ComputeFftSpectrum(const char* section, const LSoundSource& input, std::vector<SpectrumLevels>* out)
{
    out->clear();
    const bool hasInput = !input.IsEmpty() && input->GetChannels() > 0;
    const int channels = hasInput ? input->GetChannels() : 1;
    // Starts as silence, so without an input the transform runs over zeros for one channel and the
    // display still gets a spectrum.
    std::vector<float> frames(size_t(kSpectrumFrames) * channels, 0.0f);
    if (hasInput) {
        for (int64_t done = 0; done < kSpectrumFrames;) {
            // The last block is cut to what is left, so the reads end exactly at the end of the
            // buffer.
            const int64_t n = std::min<int64_t>(kStreamBlockFrames, kSpectrumFrames - done);
            input->Read(frames.data() + done * channels, n);
            done += n;
        }
    }
    const bool hann = ReadSettingInt(section, "FFTWindowType", 0) == 1;
    const std::vector<float> window =
        hann ? CreateHannWindow(uint64_t(kSpectrumFrames)) : MakeHammingWindow(uint64_t(kSpectrumFrames));
    LFFT fft;
    const bool ready = fft.Init(kSpectrumOrder);
    std::vector<float> re(static_cast<size_t>(kSpectrumFrames)), im(static_cast<size_t>(kSpectrumFrames));
    // Filled before the check below: if the transform cannot be set up, the caller still gets one
    // full set of "off" levels per channel.
    out->assign(size_t(channels), SpectrumLevels(kSpectrumBins, kLevelOff));
    if (!ready)
        return;
    for (int c = 0; c < channels; ++c) {
        for (int64_t i = 0; i < kSpectrumFrames; ++i) {
            // The frames are interleaved: with 2 channels, frame 3 of channel 1 is at 3 * 2 + 1 =
            // 7.
            re[size_t(i)] = frames[size_t(i * channels + c)] * window[size_t(i)];
            im[size_t(i)] = 0.0f;
        }
        fft.Forward(re.data(), im.data());
        SpectrumLevels& levels = (*out)[size_t(c)];
        for (int32_t k = 0; k < kSpectrumBins; ++k) {
            // Dividing by 0.7071 lifts every level by about 3 dB. The products are taken in
            // double, so squaring large floats does not overflow.
            const double m =
                std::sqrt(double(re[size_t(k)]) * re[size_t(k)] + double(im[size_t(k)]) * im[size_t(k)]) /
                0.70710677;
            levels[size_t(k)] = SpectrumLevelByte(m);
        }
    }
}

// Destructive edits wait while a safe take runs or is paused.
bool MainDialogRecordFacet::IsBlockedBySafeRecordMode()
{
    if (!(host_.RecorderActive() || commandGroups_.recordingPaused) || !refresh_.playerPanel ||
        !IsSafeRecordModeOn())
        return false;
    // Shown only when the action is really refused, so a true result means the user has already
    // been told why.
    ShowPlayerButtonCallout(113, "Safe Record Mode Enabled", "Action can't be completed.");
    return true;
}
