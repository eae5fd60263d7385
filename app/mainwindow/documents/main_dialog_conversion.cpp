// Channel and sample-rate conversion of the active file (or of the defaults
// for new files), the rescaling of regions, the record-device probe that
// follows every format change, and bringing a file into the format a save
// will have.

#include "app/mainwindow/dispatch/active_file_refresh.h"
#include "app/mainwindow/editing/main_dialog_conversion_facet.h"
#include "app/mainwindow/editing/shown_conversion_dialogs.h"
#include "app/mainwindow/main_dialog.h"

#include "app/mainwindow/commands/command_groups.h"
#include "audio/storage/cache_streams.h"
#include "audio/stream/resample.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "editor/commands/dialogs/rate_dialogs.h"
#include "editor/files/format_conversion.h"
#include "editor/files/new_file.h"
#include "editor/filewindow/file_window.h"
#include "effects/framework/dialogs/convert_channels_dialog.h"
#include "toolkit/window/dialogs/message_box.h"

#include <algorithm>
#include <cstring>

namespace {

// "not '0'": unset counts as on.
bool SilenceDetectionOn()
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "SilenceDetectionEnable", "", value);
    // The first character decides. An unset value reads as empty text, whose first character is
    // the terminator and not '0'.
    return value[0] != '0';
}

void RecordFailure(const char* code, const char* reason)
{
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", code);
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", reason);
}

// The extension with its dot, as a pointer into path, so it lasts no longer than path does. The
// search stays within the file name: "a.b/take" gives "", "take.final.wav" gives ".wav", and null
// gives "".
const char* ExtensionOf(const char* path)
{
    const char* name = GetFileNamePart(path ? path : "");
    const char* dot = strrchr(name, '.');
    return dot ? dot : "";
}

// Converts the sound in a progress window titled "Updating Sound Cache".
class SaveCacheTask : public LTaskWorker
{
public:
    SaveCacheTask(LWindow* owner, LCutListAudio* sound, int32_t rate, uint8_t channels)
        : LTaskWorker(owner, "Updating Sound Cache", 0), sound_(sound), rate_(rate), channels_(channels)
    {
    }
    // Leaves 0 in status when the sound ends up in the wanted format, else what the renderer
    // returned. A sound that already fits is not touched.
    void Run() override
    {
        if (sound_->GetRate() == rate_ && sound_->GetChannels() == channels_) {
            status = 0;
            return;
        }
        // There is nothing to resample in an empty sound, so changing its format fields is the
        // whole conversion.
        if (sound_->SegmentCount() == 0 || sound_->GetLength() == 0) {
            sound_->SetFormat(rate_, channels_);
            status = 0;
            return;
        }
        // The source reads the cut list through the format converter, and the result is rendered
        // back into the same sound object. Callers therefore keep their pointer and find the new
        // audio behind it.
        LSoundSource source;
        CreateCutListSource(source, *sound_);
        ConvertSourceFormat(rate_, channels_, source);
        status = RenderStreamToAudio(this, {sound_, source.Get()});
    }
    // Starts as a failure, so a task that ends before Run sets a result is not taken for a
    // success.
    int status = 2;

private:
    // Borrowed from the caller, and must outlive the task.
    LCutListAudio* sound_;
    int32_t rate_;
    uint8_t channels_;
};

} // namespace

// The status is read right after the progress window returns. Callers take 0 as converted and
// anything else as a sound to put back.
int ShownConversionDialogs::RunConversionTask(const char* title, LCutListAudio* sound, int32_t rate,
                                              uint8_t channels)
{
    KRConvertFormatTask task(&window_, title, {sound, rate, channels});
    task.RunWithProgress(window_.view.get());
    return task.status;
}

// The active file window if it can be converted, else null. Null sends ConvertChannels to the
// defaults for new files and makes ApplyRecordSettings do nothing.
KRFileWindow* MainDialogConversionFacet::ConversionTarget()
{
    KRFileWindow* window = documents_.GetActiveFileWindow();
    KRTabbedFileWindow* container = documents_.ActiveContainer();
    if (!window || window->closing || !window->Document() || !container || container->windows.empty())
        return nullptr;
    return window;
}

// Run after a successful change, because the record probe compares the device with the file's new
// rate and channel count.
void MainDialogConversionFacet::AfterFormatChange()
{
    ApplyRecordSettings();
    if (SilenceDetectionOn())
        frame_.EditorTools().RunSilenceDetection();
}

// Converts the active file, or sets the default for new files when there is none. -1 toggles: mono
// becomes stereo, and any other count becomes mono, so 6 gives 1. True also means the file already
// had that count, in which case no undo point is made.
bool MainDialogConversionFacet::ConvertChannels(int channels)
{
    int32_t target = channels;
    if (KRFileWindow* window = ConversionTarget()) {
        LCutListAudio& sound = window->Document()->sound;
        const uint8_t current = sound.GetChannels();
        if (channels == -1)
            target = current == 1 ? 2 : 1;
        if (target == current)
            return true;
        // The count is handed on as uint8_t below, where 256 would wrap to 0.
        if (target < 1 || target > 255)
            return false;
        if (!frame_.StopTransport(true))
            return false;
        // The undo point has to hold the sound as it was, so it comes before the conversion. Each
        // way out after this line must either finish the edit or discard the point.
        frame_.CreateUndoPoint(window, "Convert Channels", true, true, nullptr);
        const int status = Dialogs().RunConversionTask("Convert Channels", &sound, sound.GetRate(), uint8_t(target));
        if (status != 0) {
            // The sound was not replaced: only its channel count may have moved.
            sound.SetFormat(sound.GetRate(), current);
            frame_.DiscardLastUndoState(window);
            return false;
        }
        frame_.FinishEditAction(window, nullptr);
        frame_.EditorActiveFileRefresh().RefreshActiveFileState(window);
        // An open frequency window still shows the analysis of the old channels.
        if (events_.fftWindow || events_.liveFftWindow || events_.temporalFftWindow)
            toolCommands_.RefreshFrequencyAnalysis();
        window->ClearChannelMutes();
    } else {
        if (channels == -1)
            target = ReadSettingInt("Settings", "DefaultChannels", 2) == 1 ? 2 : 1;
        WriteSettingInt("Settings", "DefaultChannels", target);
        activeFile_.UpdateFormatStatus();
    }
    // The final count is part of the counter's name: a change to stereo counts under "ConvChan2".
    char key[64];
    FormatToBuffer(key, sizeof key, "ConvChan%d", target);
    IncrementUsageCounter(key);
    AfterFormatChange();
    return true;
}

// The count is read back at the end, because ConvertChannels also returns true when it has changed
// no more than the default for new files.
bool MainDialogConversionFacet::ConvertChannelsTo(KRFileWindow* window, int channels)
{
    // The conversion works on the active file only.
    if (!window || window != documents_.GetActiveFileWindow() || !ConvertChannels(channels))
        return false;
    return window->Document()->sound.GetChannels() == channels;
}

// With a usable active file this converts it, and confirm decides whether the person is asked.
// Without one it stores the default rate, asks nothing and returns true.
bool MainDialogConversionFacet::ConvertSampleRate(int32_t rate, bool confirm)
{
    if (KRFileWindow* window = documents_.GetActiveFileWindow(); window && !window->closing && window->Document())
        return ConvertSampleRateOf(window, rate, confirm);
    WriteSettingInt("Settings", "DefaultSampleRate", rate);
    activeFile_.UpdateFormatStatus();
    return true;
}

bool ShownConversionDialogs::ConfirmSampleRateConversion(KRFileWindow* window, int32_t newRate)
{
    const KREditDocument& d = *window->Document();
    const int32_t oldRate = d.sound.GetRate();
    char text[1200];
    if (oldRate <= newRate)
        FormatToBuffer(
            text, sizeof text,
            "Would you like to increase the sample rate of '%s' to %d samples per second? Note that "
            "the increased sample rate will not improve the quality of the existing audio, but audio "
            "added after the conversion will be able to take advantage of the higher sample rate.",
            GetFileNamePart(d.Path()), newRate);
    else
        FormatToBuffer(
            text, sizeof text,
            "Would you like to reduce the sample rate of '%s' to %d samples per second? This could "
            "result in a loss of quality as samples will be discarded in the conversion.",
            GetFileNamePart(d.Path()), newRate);
    LMessageBox box(window->view ? window->view.get() : window_.view.get(), text, "Confirm Sample Rate Conversion");
    FormatToBuffer(box.button1, sizeof box.button1, "Convert to %d", newRate);
    strcpy(box.button2, "Cancel");
    // Closing the box in any way other than with its first button counts as a refusal.
    return box.Show() == 1;
}

// Converts one window's sound and moves everything that is counted in samples to the new rate.
// Playback is stopped before the rates are compared, so it stops even when there is nothing to
// convert. False leaves the file at its old rate.
bool MainDialogConversionFacet::ConvertSampleRateOf(KRFileWindow* window, int32_t newRate, bool confirm)
{
    if (!window || !window->Document())
        return false;
    if (!frame_.StopTransport(true))
        return false;
    KREditDocument& d = *window->Document();
    const int32_t oldRate = d.sound.GetRate();
    if (oldRate == newRate)
        return true;
    if (newRate < 1)
        return false;
    // A file without audio has no quality to lose, so it is converted without a question.
    if (confirm && FileWindowHasAudio(window) && !Dialogs().ConfirmSampleRateConversion(window, newRate))
        return false;
    // Read before the conversion, while the positions still count samples at the old rate.
    const LSoundTime start = d.selectionStart, end = d.selectionEnd, cursor = d.cursor;
    frame_.CreateUndoPoint(window, "Convert Sample Rate", true, true, nullptr);
    const int status = Dialogs().RunConversionTask("Convert Sample Rate", &d.sound, newRate, d.sound.GetChannels());
    if (status != 0) {
        d.sound.SetFormat(oldRate, d.sound.GetChannels());
        frame_.DiscardLastUndoState(window);
        // Status 2 is recorded as a failed conversion. Other nonzero results return false without
        // a record.
        if (status == 2) {
            WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "ConvSmpRat");
            WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "ConversionFailed");
        }
        return false;
    }
    // The same moment has another sample number at the new rate: two seconds in is 88200 at 44100
    // and 96000 at 48000.
    frame_.SetActiveSelection(window, ConvertPositionThroughMs(start, oldRate, newRate),
                              ConvertPositionThroughMs(end, oldRate, newRate),
                              ConvertPositionThroughMs(cursor, oldRate, newRate));
    // Bookmarks, the view, speech words and beat marks keep their time.
    RescaleWindowMarksForRate(window, oldRate, newRate);
    RescaleRegionsForRate(window, newRate);
    frame_.EditorActiveFileRefresh().RefreshActiveFileState(window);
    frame_.FinishEditAction(window, nullptr);
    IncrementUsageCounter("ConvSmpRat");
    AfterFormatChange();
    return true;
}

// Regions live in the project, not in the document, so they are found by file name without its
// folder. They have to be rescaled along with the sound, or they would mark other moments.
void MainDialogConversionFacet::RescaleRegionsForRate(KRFileWindow* window, int32_t rate)
{
    if (!window || !window->Document())
        return;
    const std::string name = GetFileNamePart(window->Document()->Path());
    RegionList& regions = frame_.EditorProject().GetProject()->regions;
    for (RegionNode& region : regions)
        if (region.fileName == name)
            RescaleRegionToRate(&region, rate);
    window->RefreshRegions(regions, true, 0, true, 0);
}

// Windows whose recordProbeState is kRecordProbeNone are skipped, so a format change does not
// start a first probe.
void MainDialogConversionFacet::ApplyRecordSettings()
{
    KRFileWindow* window = ConversionTarget();
    if (!window || window->recordProbeState == kRecordProbeNone)
        return;
    ApplyRecordVolumeSetting(window);
    ApplyRecordRate(window);
}

// False when the stored device index is negative or beyond the devices present now, as after a
// device was unplugged.
bool MainDialogConversionFacet::ApplyRecordVolumeSetting(KRFileWindow*)
{
    KRRecordDeviceChoice choice;
    ReadRecordDeviceSetting(&choice);
    if (choice.deviceIndex < 0 || uint32_t(choice.deviceIndex) >= GetRecordDeviceCount())
        return false;
    // First and last channel of the input: stereo from channel 2 is the pair 2 and 3, mono is 2
    // and 2.
    const LSoundRecordDevice device{choice.deviceIndex, choice.channel,
                                    choice.stereo ? choice.channel + 1 : choice.channel};
    // Clamped before the narrowing, so a stored 300 becomes 127 instead of wrapping to 44.
    const int8_t volume = int8_t(std::clamp(ReadSettingInt("Settings", "RecordVolume", 0), -127, 127));
    SetRecordDeviceVolume(&device, &volume);
    return true;
}

void MainDialogConversionFacet::ApplyRecordRate(KRFileWindow* window)
{
    if (!window || !window->Document())
        return;
    KRRecordDeviceChoice choice;
    ReadRecordDeviceSetting(&choice);
    const LSoundRecordDevice device{choice.deviceIndex, choice.channel,
                                    choice.stereo ? choice.channel + 1 : choice.channel};
    const LCutListAudio& sound = window->Document()->sound;
    // The rate the device is said to support for this file, which can differ from the file's own.
    // The probe is judged against it: a 96000 file on a device limited to 48000 still counts as a
    // match when the probe returns 48000.
    const int32_t wanted = int32_t(GetSupportedRecordRate(&device, sound.GetRate()));
    KRRecordProbe probe = ProbeRecordFormat(device, wanted, sound.GetChannels());
    // The device is compared with what was asked of it.
    if (probe.state != kRecordProbeFailed)
        probe.state = probe.rate != wanted || probe.channels != sound.GetChannels() ? kRecordProbeDiffers
                                                                                    : kRecordProbeMatches;
    window->recordProbeState = probe.state;
    window->recordProbeRate = probe.rate;
    window->recordProbeChannels = probe.channels;
}

// True means that something was converted. A file already in the save format gives false too, so
// false is not a sign of failure.
bool MainDialogConversionFacet::ConformToSaveFormat(const char* path, LCutListAudio* sound)
{
    return MatchActiveToSaveFormat(path, sound) > 0;
}

// Brings the active file to the encoder's rate and channel count and returns how many of the two
// were changed. 48000 mono saved as 44100 stereo gives 2.
int MainDialogConversionFacet::MatchActiveToSaveFormat(const char* path, LCutListAudio* sound)
{
    int32_t rate = 44100;
    uint8_t channels = 2;
    GetEncoderTargetFormat(ExtensionOf(path), sound, &rate, &channels);
    int steps = 0;
    const KRFileWindow* active = documents_.GetActiveFileWindow();
    const LCutListAudio* current = active && active->Document() ? &active->Document()->sound : sound;
    if (!current)
        return 0;
    // The format is read again after the call. With no active file, current is the sound handed
    // in, which ConvertChannels does not touch though it returns true, and such a call must not
    // count as a step.
    if (current->GetChannels() != channels && ConvertChannels(channels) && current->GetChannels() == channels)
        ++steps;
    // No confirmation here: the rate follows from the format being saved to.
    if (current->GetRate() != rate && ConvertSampleRate(rate, false) && current->GetRate() == rate)
        ++steps;
    return steps;
}

void MainDialogConversionFacet::ApplyDefaultSurroundChannels()
{
    const int channels = ReadSettingInt("Settings", "DefaultSurroundChannels", 0);
    if (channels != 0)
        ConvertSurroundChannels(false, channels);
}

// Growing to three or more channels goes to the surround editor, and everything else to
// ConvertChannels: 2 to 6 opens the editor, 6 to 3 and 1 to 2 do not. Without a file the result is
// false even when the defaults were changed.
bool MainDialogConversionFacet::ConvertSurroundChannels(bool ask, int channels)
{
    if (!frame_.StopTransport(true))
        return false;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window || !window->Document()) {
        // Without a file the defaults of new files are what can change.
        Dialogs().AskNewFileDefaults();
        activeFile_.UpdateFormatStatus();
        return false;
    }
    // Asked before any dialog or conversion, so a refusal leaves the file as it is.
    if (window->separateChannelView && window->Document()->channelEditMode == 2 &&
        !dispatch_.ConfirmLeaveSeparateChannelMode(window, "Convert Channels"))
        return false;
    const int current = window->Document()->sound.GetChannels();
    int target = channels;
    if (ask && !Dialogs().RunConvertChannelsDialog(&target))
        return false;
    if (target >= 3 && target > current)
        return Dialogs().RunSurroundEditor(target);
    return ConvertChannels(target);
}

void MainDialogConversionFacet::ConvertSampleRateCommand()
{
    if (!frame_.StopTransport(true))
        return;
    KRFileWindow* window = documents_.GetActiveFileWindow();
    if (!window || !window->Document()) {
        Dialogs().AskNewFileDefaults();
        activeFile_.UpdateFormatStatus();
        return;
    }
    if (window->separateChannelView && window->Document()->channelEditMode == 2 &&
        !dispatch_.ConfirmLeaveSeparateChannelMode(window, "Convert Sample Rate"))
        return;
    // The dialog starts from the file's present rate and writes the chosen one back. Choosing the
    // same rate ends in ConvertSampleRateOf without a change.
    int32_t rate = window->Document()->sound.GetRate();
    if (Dialogs().AskSampleRate(&rate)) {
        ConvertSampleRate(rate, true);
        return;
    }
    RecordFailure("CvSmplRate", "UserCancelled");
}

bool ShownConversionDialogs::AskSampleRate(int32_t* rate)
{
    return RunSampleRateDialog(window_.view.get(), rate);
}

bool ShownConversionDialogs::AskNewFileDefaults()
{
    return RunNewFileDialog(window_.view.get(), false);
}

bool ShownConversionDialogs::RunConvertChannelsDialog(int* channels)
{
    if (!channels)
        return false;
    // The dialog works on a uint8_t, so the int is clamped into its range first. The caller's
    // value changes only when the dialog is accepted.
    uint8_t count = uint8_t(std::clamp(*channels, 0, 255));
    // The leading :: reaches the free function. Without it the name would find this method.
    if (!::RunConvertChannelsDialog(window_.view.get(), &count))
        return false;
    *channels = count;
    return true;
}

// Converts the sound handed in, in place and without an undo point, unlike
// MatchActiveToSaveFormat, which goes through the active file's commands. Returns 0 when the sound
// fits the encoder, and 2 for a null sound.
int MainDialogConversionFacet::BuildSoundCacheForSave(const char* path, KRFileWindow*, LCutListAudio* sound,
                                                      LMP3LosslessContext*)
{
    if (!sound)
        return 2;
    int32_t rate = 44100;
    uint8_t channels = 2;
    GetEncoderTargetFormat(ExtensionOf(path), sound, &rate, &channels);
    SaveCacheTask task(&window_, sound, rate, channels);
    task.RunWithProgress(window_.view.get());
    return task.status;
}
