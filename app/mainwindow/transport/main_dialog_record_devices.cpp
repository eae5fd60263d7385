// Before a take: whether the input device records the document's format
// (probing it, searching another format and offering to convert the
// document), the device's rate for the document, room on the disk, and what
// the user is offered when the device fails.

#include "app/mainwindow/transport/main_dialog_record_facet.h"

#include "app/mainwindow/commands/main_dialog_command_groups_facet.h"
#include "app/mainwindow/commands/command_groups.h"
#include "app/mainwindow/editing/main_dialog_conversion_facet.h"
#include "app/mainwindow/events/main_dialog_notifications_facet.h"
#include "app/mainwindow/transport/record_device_checks.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "editor/commands/editor_frame.h"
#include "editor/files/format_conversion.h"
#include "editor/filewindow/file_window.h"
#include "platform/audio/device_table.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/frames/main_window.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Must stay in ascending order with 15 entries: SearchRecordFormat walks it by index, upwards and
// then downwards from the wanted rate, and sizes its own table to match.
const int32_t kStandardRecordRates[15] = {6000,  8000,  11025, 12000, 16000, 22050,  24000, 32000,
                                          44100, 48000, 64000, 88200, 96000, 176400, 192000};

// -1 until HandleRecordStartFailure first needs the answer, then 0 or 1 for the rest of the run.
int8_t MainDialogRecordFacet::suggestOtherRecordDevice = -1;

namespace {

// A probe never waits for a voice and never ends by itself.
constexpr float kActivationOff = -127.0f;
constexpr int64_t kNoSilenceHold = 216000000;

// Values of a window's recordDeviceStatus, with 0 for no trouble. StartRecorder searches for
// another format only after kDeviceRefusedFormat; a missing device goes straight to the failure
// dialog.
enum : int32_t
{
    kDeviceRefusedFormat = 1,
    kDeviceMissing = 2,
};

const char* ChannelsName(uint8_t channels)
{
    return channels == 1 ? "Mono" : "Stereo";
}

// A search takes at most 46 steps: 1 for the wanted format, 15 for the rate lookups and 30 for the
// trials. Trials that are skipped do not count, so the bar may end short of full.
void Advance(LTaskContext* task, int32_t* steps)
{
    ++*steps;
    if (task)
        task->SetProgress(double(*steps) / kRecordFormatSearchSteps);
}

void ShowTrial(LTaskContext* task, int32_t rate, uint8_t channels)
{
    if (!task)
        return;
    char text[160];
    FormatToBuffer(text, sizeof text, "Checking Sample rate: %d Channels: %s", rate, ChannelsName(channels));
    task->SetStatusText(text, 0);
}

bool Cancelled(LTaskContext* task)
{
    return task && task->IsCancelled();
}

// The channels count as well: the same device with another channel pair is a different choice.
bool SameDevice(const LSoundRecordDevice& a, const LSoundRecordDevice& b)
{
    return a.deviceIndex == b.deviceIndex && a.firstChannel == b.firstChannel &&
           a.secondChannel == b.secondChannel;
}

bool DeviceIsThere(const LSoundRecordDevice& device)
{
    // The negative check has to come first, since the cast would turn -1 into a huge index. The id
    // starts as "none", so a lookup that leaves it untouched reads as a missing device.
    if (device.deviceIndex < 0 || uint32_t(device.deviceIndex) >= GetRecordDeviceCount())
        return false;
    uint32_t id = kNoAudioDeviceId;
    char uid[260], name[260];
    GetRecordDeviceInfo(device.deviceIndex, &id, uid, name);
    return id != kNoAudioDeviceId && !platform::audio::IsDeviceGone(id);
}

// What the device delivers for a format, judged as a window's probe is:
// against the device's own rate for it.
int32_t ProbeStateFor(const LSoundRecordDevice& device, int32_t rate, uint8_t channels)
{
    // A match is measured against the device's rate, not the document's. If a 44100 Hz document
    // meets a device that offers 48000 for it, a probe delivering 48000 with the right channel
    // count still matches.
    const int32_t wanted = int32_t(GetSupportedRecordRate(&device, rate));
    const KRRecordProbe probe = ProbeRecordFormat(device, wanted, channels);
    if (probe.state == kRecordProbeFailed)
        return kRecordProbeFailed;
    return probe.rate != wanted || probe.channels != channels ? kRecordProbeDiffers : kRecordProbeMatches;
}

// The default "\x01" comes back only if the key is absent, so a key stored with empty text still
// counts as present.
bool SettingPresent(const char* section, const char* key)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "\x01", text);
    return strcmp(text, "\x01") != 0;
}

// An absent or empty setting reads as off, and so does text starting with '0'; other text, such as
// the "1" TestRecordDevice writes, reads as on.
bool SettingOnByDefault(const char* section, const char* key)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "", text);
    return text[0] && text[0] != '0';
}

} // namespace

// Trials and the search ---------------------------------------------------

bool TryRecordFormat(const LSoundRecordDevice& device, int32_t rate, uint8_t channels, int32_t* gotRate,
                     uint8_t* gotChannels)
{
    // A real start into a sink that discards the sound, stopped again at once. The two results are
    // optional and are written only on success, so after a false return they hold what the caller
    // put there.
    LSoundRecorder recorder;
    recorder.input.SetDevice(device);
    LSoundSink sink(new LNullSoundSink(rate, channels, false));
    if (!recorder.Start(sink, 0, kActivationOff, kNoSilenceHold, LSoundRecorder::kFlagStandby))
        return false;
    // The input layer adapts the sink to what the device works at.
    if (gotRate)
        *gotRate = recorder.input.rate;
    if (gotChannels)
        *gotChannels = uint8_t(recorder.input.channels);
    recorder.Stop();
    return true;
}

// Tries the wanted format, then the device's other rates with the wanted channel count, then all
// its rates with the other count. rate and channels are set only on true; false means either
// cancelled or nothing found.
bool SearchRecordFormat(LTaskContext* task, const LSoundRecordDevice& device, int32_t wantedRate,
                        uint8_t wantedChannels, const KRRecordTrial& trial, int32_t* rate, uint8_t* channels)
{
    int32_t gotRate = 0;
    uint8_t gotChannels = 0;
    auto found = [&] {
        *rate = gotRate;
        *channels = gotChannels;
        return true;
    };
    if (Cancelled(task))
        return false;
    ShowTrial(task, wantedRate, wantedChannels);
    // Whatever the device delivers for the wanted format is what it records:
    // an adapting input layer starts a mono device for a stereo request.
    if (trial(wantedRate, wantedChannels, &gotRate, &gotChannels))
        return found();
    if (Cancelled(task))
        return false;
    int32_t steps = 0;
    if (task)
        task->SetStatusText("Checking other configuration", 0);
    Advance(task, &steps);
    int32_t usable[15];
    size_t k = 0;
    for (size_t i = 0; i < 15; ++i) {
        if (Cancelled(task))
            return false;
        // Several standard rates may map to the same usable one. If more than one equals the
        // wanted rate, k keeps the last; if none does, k stays 0 and the search simply runs
        // upwards from the lowest.
        usable[i] = int32_t(GetSupportedRecordRate(&device, kStandardRecordRates[i]));
        if (usable[i] == wantedRate)
            k = i;
        Advance(task, &steps);
    }
    // Higher rates come before lower ones. For 44100 at index 8 the order is 44100, 48000 and on
    // up to 192000, then 32000, 24000 and on down to 6000.
    std::vector<size_t> order;
    for (size_t i = k; i < 15; ++i)
        order.push_back(i);
    // The test decrements after comparing, which lets the unsigned index reach 0 without wrapping;
    // with k at 0 nothing is added.
    for (size_t i = k; i-- > 0;)
        order.push_back(i);
    const uint8_t other = wantedChannels == 2 ? 1 : 2;
    for (uint8_t c : {wantedChannels, other}) {
        for (size_t i : order) {
            // This pair was the first trial. The wanted rate is still tried with the other channel
            // count.
            if (usable[i] == wantedRate && c == wantedChannels)
                continue;
            if (Cancelled(task))
                return false;
            ShowTrial(task, usable[i], c);
            if (trial(usable[i], c, &gotRate, &gotChannels))
                return found();
            Advance(task, &steps);
        }
    }
    return false;
}

// The mark is kept per device name, so choosing another input asks for a new test, and a device
// without a name never counts as tested.
bool IsRecordDeviceTested()
{
    KRRecordDeviceChoice choice;
    ReadRecordDeviceSetting(&choice);
    uint32_t id = kNoAudioDeviceId;
    char uid[260], name[260];
    GetRecordDeviceInfo(choice.deviceIndex, &id, uid, name);
    return name[0] && SettingOnByDefault("RecordingTest", name);
}

// Null means the device from the settings.
void TestRecordDevice(const LSoundRecordDevice* device)
{
    LSoundRecordDevice chosen;
    if (device) {
        chosen = *device;
    } else {
        KRRecordDeviceChoice choice;
        ReadRecordDeviceSetting(&choice);
        // Mono is expressed as the same channel twice: channel 2 gives 2 and 3 in stereo, but 2
        // and 2 in mono.
        chosen = {choice.deviceIndex, choice.channel, choice.stereo ? choice.channel + 1 : choice.channel};
    }
    // The result is not looked at: the mark written below says that the device has been tried
    // once, not that the trial worked.
    TryRecordFormat(chosen, 44100, 2, nullptr, nullptr);
    uint32_t id = kNoAudioDeviceId;
    char uid[260], name[260];
    GetRecordDeviceInfo(chosen.deviceIndex, &id, uid, name);
    if (name[0])
        WriteSettingString(kSettingsCurrentUser, "RecordingTest", name, "1");
}

// Maps a mode to the command that starts such a take again. Every mode other than 0 and 1 shares
// 3001.
int32_t RecordCommandForMode(int32_t mode)
{
    return mode == 1 ? 3026 : mode == 0 ? 3021 : 3001;
}

// Main window operations ----------------------------------------------------

const LSoundRecordDevice& MainDialogRecordFacet::CurrentRecordDevice()
{
    // The setting is read anew on each call and stored in the shared recordDevice, to which the
    // result refers. The next call overwrites it, so a caller that needs a steady value has to
    // copy it.
    KRRecordDeviceChoice choice;
    ReadRecordDeviceSetting(&choice);
    notifications_.recordDevice = {choice.deviceIndex, choice.channel,
                            choice.stereo ? choice.channel + 1 : choice.channel};
    return notifications_.recordDevice;
}

void MainDialogRecordFacet::PostRecordCommand(int32_t command)
{
    if (window_.view)
        PostCommandToView(window_.view.get(), command);
}

// Starts at once if the window's last probe matched. If that start fails, or there is no probe
// yet, the device is probed afresh and the new state decides: start, offer a conversion, or search
// for another format. False can also mean that the user declined or that a new record command has
// been posted.
bool MainDialogRecordFacet::StartRecorder(KRFileWindow* target, int32_t mode, const LSoundSink& sink)
{
    if (!target || !target->Document())
        return false;
    // The take has the input to itself.
    host_.StopRecordStandby();
    // A running countdown only puts the recorder on standby. Otherwise mode 0 passes no flag,
    // leaving the start to the threshold, and the other modes record immediately.
    uint16_t flags = LSoundRecorder::kFlagStandby;
    if (!commandGroups_.countdownRunning)
        flags = mode == 0 ? 0 : LSoundRecorder::kFlagRecordNow;
    int32_t threshold = ReadSettingInt("Recorder", "Threshold", -24);
    // Brings the setting into the range of a level byte: 200 becomes 127, and -200 becomes -127,
    // the same value as kActivationOff.
    threshold = threshold > 127 ? 127 : threshold < -126 ? -127 : threshold;
    // Only a voice activated take uses the delay from the settings; the others get the hold that
    // silence does not end.
    const int64_t hold = mode == 0 ? ReadSettingInt("Recorder", "VorDeactivateDelay", 5000) : kNoSilenceHold;
    LSoundRecorder& engine = notifications_.Recorder();
    engine.input.SetDevice(CurrentRecordDevice());
    auto start = [&] { return engine.Start(sink, 0, float(threshold), hold, flags); };

    if (target->recordProbeState == kRecordProbeMatches) {
        if (start())
            return true;
        // The old match no longer holds. Clearing the state sends this same call through the fresh
        // probe below instead of giving up.
        engine.Stop();
        target->recordProbeState = kRecordProbeNone;
    }
    if (target->recordProbeState == kRecordProbeNone) {
        if (!IsRecordDeviceTested())
            TestRecordDevice(nullptr);
        // The switch below relies on this call to renew recordProbeState for the window.
        conversion_.ApplyRecordRate(target);
        target->recordDeviceStatus = 0;
        // Tells a device that is present but refuses the format, where a search may help, from one
        // that is gone.
        if (target->recordProbeState == kRecordProbeFailed)
            target->recordDeviceStatus =
                DeviceIsThere(CurrentRecordDevice()) ? kDeviceRefusedFormat : kDeviceMissing;
    }
    bool started = false;
    switch (target->recordProbeState) {
    case kRecordProbeMatches:
        return start();
    case kRecordProbeDiffers:
        // The probe has already found what the device delivers, so no search is forced. If the
        // user declines or a conversion takes over, started stays false and this attempt ends
        // quietly.
        if (!CheckRecordFormat(mode, target, false, &started) || !started)
            return false;
        return start();
    default:
        if (target->recordDeviceStatus != kDeviceRefusedFormat) {
            HandleRecordStartFailure(mode);
            return false;
        }
        // False here covers an empty or cancelled search and a failed conversion, all of which
        // lead to the failure dialog. A declined conversion returns true with started false and
        // shows nothing more.
        if (!CheckRecordFormat(mode, target, true, &started)) {
            HandleRecordStartFailure(mode);
            return false;
        }
        return started && start();
    }
}

// The return value and started say different things. True with started set means the document
// already has the format and the take can go on. True without it means the user declined or the
// document was converted, and this attempt should end. False means no format was found or the
// conversion failed.
bool MainDialogRecordFacet::CheckRecordFormat(int32_t mode, KRFileWindow* target, bool force, bool* started)
{
    // Lets the rest write the flag without asking each time whether the caller passed one.
    bool ignored = false;
    bool& go = started ? *started : ignored;
    go = false;
    if (!target || !target->Document())
        return false;
    int32_t rate = 0;
    uint8_t channels = 0;
    if (!force && target->recordProbeRate > 0 && target->recordProbeChannels > 0) {
        rate = target->recordProbeRate;
        channels = target->recordProbeChannels;
    } else {
        // Stopped first so that the main recorder does not hold the input while formats are tried.
        if (LSoundRecorder* recorder = notifications_.recorder.get())
            recorder->Stop();
        // The probe's values, or 44100 Hz stereo, serve only if no active document supplies a
        // format. The channel count is held to 1 or 2, so a six channel document searches for
        // stereo.
        int32_t wantedRate = target->recordProbeRate > 0 ? target->recordProbeRate : 44100;
        uint8_t wantedChannels = target->recordProbeChannels > 0 ? target->recordProbeChannels : 2;
        if (KRFileWindow* active = documents_.GetActiveFileWindow(); active && active->Document()) {
            wantedRate = active->Document()->sound.GetRate();
            wantedChannels = uint8_t(std::clamp<int>(active->Document()->sound.GetChannels(), 1, 2));
        }
        if (!dialogs_->RunRecordFormatSearch(wantedRate, wantedChannels, &rate, &channels))
            return false;
    }
    const LCutListAudio& sound = target->Document()->sound;
    // The search may come back with the document's own format; then nothing needs converting and
    // the user is not asked.
    if (rate == sound.GetRate() && channels == sound.GetChannels()) {
        target->recordProbeState = kRecordProbeMatches;
        go = true;
        return true;
    }
    char text[600];
    FormatToBuffer(text, sizeof text,
                   "In order to record using the selected device, your channels/sample rate need to be "
                   "adjusted. To proceed, your configuration needs to be changed to:\n\nSample Rate: %d "
                   "Hz\nChannels: %s\n\nWould you like Klangor to apply changes?",
                   rate, ChannelsName(channels));
    LMessageBox ask(window_.view.get(), text, "Record");
    strcpy(ask.button1, "Apply Changes");
    strcpy(ask.button2, "Cancel");
    // Declining is not an error: true with go still false keeps StartRecorder from showing the
    // failure dialog.
    if (ask.Show() != 1)
        return true;
    // Stored before the conversion so that the next attempt finds it. That attempt compares this
    // format with the converted document and, if they are equal, starts without asking again.
    target->recordProbeState = kRecordProbeDiffers;
    target->recordProbeRate = rate;
    target->recordProbeChannels = channels;
    // Channels go first; if that fails, the rate is left alone.
    if (!conversion_.ConvertChannels(channels) || !conversion_.ConvertSampleRate(rate, false))
        return false;
    LMessageBox done(window_.view.get(), "Configuration has been applied successfully!", "Record");
    strcpy(done.button1, "Continue Recording");
    strcpy(done.button2, "Cancel");
    // The take starts again through the command, after this one has unwound.
    if (done.Show() == 1)
        PostRecordCommand(RecordCommandForMode(mode));
    return true;
}

// Makes sure the recording target has a rate the device supports, converting it if needed. A true
// result with converted set means recordingTarget was assigned again, so a pointer to the window
// taken earlier should not be used further.
bool MainDialogRecordFacet::CheckRecordSampleRate(bool* converted)
{
    if (converted)
        *converted = false;
    KRFileWindow* target = notifications_.recordingTarget;
    if (!target || !target->Document())
        return false;
    const int32_t r = target->Document()->sound.GetRate();
    // A copy, because CurrentRecordDevice returns a reference to shared state.
    const LSoundRecordDevice device = CurrentRecordDevice();
    const int32_t d = int32_t(GetSupportedRecordRate(&device, r));
    // Below 1 the device offers no rate at all for this document. Mode 2 makes a restart from the
    // failure dialogs use command 3001.
    if (d < 1) {
        HandleRecordStartFailure(2);
        return false;
    }
    if (d == r)
        return true;
    // Only existing audio is worth a question; an empty document changes its rate silently.
    if (FileWindowHasAudio(target)) {
        char title[260], text[600];
        FormatToBuffer(title, sizeof title, "Continue recording at %d samples per second?", d);
        FormatToBuffer(text, sizeof text,
                       "This recording device does not support recording at %d samples per second. Would you "
                       "like to continue recording, at %d samples per second? %sYou can convert the "
                       "samplerate afterwards if required.",
                       r, d, "Existing audio will also be converted. ");
        LMessageBox ask(window_.view.get(), text, title);
        FormatToBuffer(ask.button1, sizeof ask.button1, "Convert and Record at %d", d);
        strcpy(ask.button2, "Cancel");
        if (ask.Show() != 1)
            return false;
    }
    if (!conversion_.ConvertSampleRateOf(target, d, false))
        return false;
    notifications_.recordingTarget = documents_.GetActiveFileWindow();
    if (converted)
        *converted = true;
    return true;
}

bool MainDialogRecordFacet::CheckRecordDiskSpace()
{
    int32_t rate = notifications_.recordingEditList.GetRate();
    int32_t channels = notifications_.recordingEditList.GetChannels();
    // The edit list may have no format yet; the target document's then stands in.
    if ((rate < 1 || channels < 1) && notifications_.recordingTarget && notifications_.recordingTarget->Document()) {
        rate = notifications_.recordingTarget->Document()->sound.GetRate();
        channels = notifications_.recordingTarget->Document()->sound.GetChannels();
    }
    // 100 seconds of 32-bit float samples; an unknown free space is none.
    const uint64_t need = uint64_t(std::max(rate, 0)) * uint64_t(std::max(channels, 0)) * 400u;
    // Stereo at 44100 Hz needs 44100 * 2 * 400 = 35,280,000 bytes. The free space has to exceed
    // that; an equal amount is refused.
    if (notifications_.Dialogs().WorkingFolderFreeSpace() > need)
        return true;
    LMessageBox box(window_.view.get(),
                    "Failed to start the recording due to low disk space. Please free up some space or "
                    "change your working directory in order to be able to record.",
                    "Failed to start recording");
    box.style = 2;
    box.Show();
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "CmRecord");
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "LowMemory");
    return false;
}

void MainDialogRecordFacet::HandleRecordStartFailure(int32_t mode)
{
    // Copied, and read here for a second reason: the call also refreshes recordDevice, which
    // OfferOtherRecordDevice takes as the failing device.
    const LSoundRecordDevice failing = CurrentRecordDevice();
    uint32_t id = 0;
    char uid[260], name[260];
    GetRecordDeviceInfo(failing.deviceIndex, &id, uid, name);
    if (!uid[0])
        GetRecordDeviceInfo(failing.deviceIndex, &id, uid, name);
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "Recfail");
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", uid);

    // Another device is suggested only if the failing one has an identifier and neither a CmRecord
    // entry nor a chosen record device is in the settings. A user who picked a device gets the
    // general dialog instead.
    if (uid[0] && !SettingPresent("UsageStats", "CmRecord") && !SettingPresent("Settings", "RecordDevice")) {
        // Decided only once an offer is due, so users who never get this far are not given a
        // variant.
        if (suggestOtherRecordDevice < 0)
            suggestOtherRecordDevice =
                ChooseFeatureVariant("KLANGORSugrecdevon", "KLANGORSugrecdevoff") ? 1 : 0;
        // True means the offer was shown, even if it was cancelled, so the user does not face a
        // second dialog for the same failure.
        if (suggestOtherRecordDevice == 1 && OfferOtherRecordDevice(mode, uid, name))
            return;
    }
    char quoted[300];
    FormatToBuffer(quoted, sizeof quoted, "\"%s\"", name);
    // 3029 is also what the "Open Options" answer in OfferOtherRecordDevice posts.
    if (dialogs_->ShowNoAudioInputDialog(quoted))
        PostRecordCommand(3029);
}

// Looks for a device that can replace the failing one and asks whether to change to it. Returns
// false only if there was nothing to offer; after the box has been shown the result is true for
// every answer.
bool MainDialogRecordFacet::OfferOtherRecordDevice(int32_t mode, const char* failingUid,
                                                   const char* failingName)
{
    // What the trial start of another device is measured against.
    int32_t rate = 44100;
    uint8_t channels = 2;
    if (notifications_.recordingTarget && notifications_.recordingTarget->Document()) {
        rate = notifications_.recordingTarget->Document()->sound.GetRate();
        channels = notifications_.recordingTarget->Document()->sound.GetChannels();
    }
    const LSoundRecordDevice failing = notifications_.recordDevice;
    // The system's default device is the starting candidate and remains so if every probe fails.
    // It gets a stereo pair only if it has more than one channel; an index of -1 means there is no
    // default.
    LSoundRecordDevice candidate{-1, 0, 0};
    char defaultUid[260] = {};
    GetDefaultRecordDevice(&candidate.deviceIndex, defaultUid);
    candidate.secondChannel =
        candidate.deviceIndex >= 0 && GetRecordDeviceChannelCount(candidate.deviceIndex) > 1 ? 1 : 0;
    LSoundRecorder& engine = notifications_.Recorder();
    const uint32_t count = GetRecordDeviceCount();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        char uid[260], name[260];
        GetRecordDeviceInfo(int32_t(i), &id, uid, name);
        // The failing device is left out twice: by identifier here, and by index and channels
        // after resolving.
        if (strcmp(uid, failingUid) == 0)
            continue;
        LSoundRecordDevice device;
        ResolveRecordDevice(&device, uid, 0);
        if (device.deviceIndex < 0 || SameDevice(device, failing))
            continue;
        engine.input.SetDevice(device);
        const int32_t state = ProbeStateFor(device, rate, channels);
        // The last device that delivered anything wins, until an exact match ends the loop. If A
        // differs, B fails and C matches, C is offered; if C fails too, it is A.
        if (state != kRecordProbeFailed)
            candidate = device;
        if (state == kRecordProbeMatches)
            break;
    }
    uint32_t lastId = 0;
    char lastUid[260] = {}, lastName[260] = {};
    // The guard matters because count is unsigned: with no devices, count - 1 would wrap around.
    if (count > 0)
        GetRecordDeviceInfo(int32_t(count - 1), &lastId, lastUid, lastName);
    // Without a device to change to the offer would name nothing.
    if (!lastUid[0] || candidate.deviceIndex < 0) {
        // The loop has pointed the main recorder at other devices, so the failing one is put back
        // before the general dialog takes over.
        engine.input.SetDevice(failing);
        return false;
    }
    uint32_t candidateId = 0;
    char candidateUid[260], candidateName[260];
    GetRecordDeviceInfo(candidate.deviceIndex, &candidateId, candidateUid, candidateName);
    char text[1400];
    FormatToBuffer(
        text, sizeof text,
        "The recording has failed to start on device \"%s\". You may choose one of the "
        "options:\n\n* [Change] - To select \"%s\" as recording device and restart recording.\n\n* "
        "[Open Options] - To select another audio input device in the Recording tab of Klangor "
        "Options.\n\n* [Cancel] - To cancel recording",
        failingName, candidateName);
    LMessageBox box(window_.view.get(), text, "Recorder Error");
    strcpy(box.button1, "Change");
    strcpy(box.button2, "Cancel");
    strcpy(box.button3, "Open Options");
    const int answer = box.Show();
    if (answer == 1) {
        KRRecordDeviceChoice choice;
        choice.deviceIndex = candidate.deviceIndex;
        choice.channel = candidate.firstChannel;
        // The reverse of how CurrentRecordDevice builds the pair: equal channels mean mono.
        choice.stereo = candidate.secondChannel != candidate.firstChannel ? 1 : 0;
        // Has to be written before the command is posted, because the new take reads its device
        // from this setting.
        WriteRecordDeviceSetting(choice);
        notifications_.recordDevice = candidate;
        PostRecordCommand(RecordCommandForMode(mode));
    } else if (answer == 3) {
        // The user has yet to pick a device in the options, so the recorder goes back to the one
        // it had.
        engine.input.SetDevice(failing);
        PostRecordCommand(3029);
    }
    return true;
}
