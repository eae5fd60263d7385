// The Record page: its controls and settings, the live level test and its
// warnings, and the punch-and-roll and listening-help dialogs.

#include "editor/furniture/options/record_page.h"

#include "audio/stream/sound_sink.h"
#include "core/files/process.h"
#include "core/settings/auto_action_setting.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "playback/devices/audio_devices.h"
#include "playback/devices/device_lists.h"
#include "playback/devices/record_device_setting.h"
#include "toolkit/controls/hyper_link.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/dialogs/slider_panel.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/paint/meters/db_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/message_box.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// 1.23 times the system font's 13 points.
constexpr int kLinkHeight = 16;
// The recorder's hold that never ends a take by silence, and no activation.
constexpr int64_t kNoSilenceHold = 216000000;
constexpr float kActivationOff = -127.0f;
// The lowest level this page works with. StoredDb and RecordLevelByte both stop here, so -128,
// which would still fit a signed char, never comes out of either.
constexpr int8_t kSilenceByte = -127;

// Makes an empty host at a fixed place. Create later puts the volume edit, the meter, the
// threshold edit or the pause slider into it by the same id, so Build has to run before Create.
void AddHost(LWindow* window, int32_t id, int x, int y, int width, int height)
{
    AddPaintControlHost(window, id);
    LWindow::MoveControl(window, id, x, y, width, height);
}

// A stored dB value; -128 (and anything lower) is silence.
LdB<signed char> StoredDb(const char* section, const char* key, int32_t def)
{
    // Clamped while still 32 bits wide, because the cast alone would wrap: a stored 200 becomes
    // 127 here and not -56, and a stored -300 becomes -127.
    const int32_t v = ReadSettingInt(section, key, def);
    return LdB<signed char>(static_cast<signed char>(v <= -127 ? -127 : v > 127 ? 127 : v));
}

// Tells a missing setting from one that is off: an empty text gives the default, a text starting
// with '0' gives false, and any other text gives true. Only the first character is looked at.
bool StoredFlag(const char* section, const char* key, bool def)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "", value);
    if (!value[0])
        return def;
    return value[0] != '0';
}

// Writes the "1" or "0" that StoredFlag reads back. Off is written out too, since an empty value
// would bring back the default, which is true for "ShowMenu".
void WriteFlag(const char* section, const char* key, bool on)
{
    WriteSettingString(kSettingsCurrentUser, section, key, on ? "1" : "0");
}

// Only state 1 counts as ticked; whatever else GetState may return is stored as off.
bool IsChecked(platform::View* v, int32_t id)
{
    return LButton::GetState(v, id) == 1;
}

// Drawn once per run, and only when it matters.
bool MasterVolumeVariantOn()
{
    // The static keeps the first answer for the rest of the run, so each call after that returns
    // the same variant.
    static const bool on = ChooseFeatureVariant("KLANGORMstrvolon", "KLANGORMstrvoloff");
    return on;
}

} // namespace

// Turns the slider's seconds into the stored whole milliseconds, limited to the allowed delay
// first. The fraction of a millisecond is cut off and not rounded: 1234.5 becomes 1234.
int32_t PauseDelayMilliseconds(double seconds)
{
    // A NaN or anything not above the minimum is the minimum.
    const double v = seconds > kMinPauseDelay ? std::min(seconds, kMaxPauseDelay) : kMinPauseDelay;
    return int32_t(std::trunc(v * 1000));
}

// Rounds a measured level to a whole dB byte. The result lies in -127 ... 127, and -127 itself
// only stands for "below -126 or not a number".
int8_t RecordLevelByte(float db)
{
    // Written as a negated comparison so that a NaN, which fails every comparison, also ends up as
    // silence and never reaches lround.
    if (!(db >= -126.0f))
        return kSilenceByte;
    if (db >= 127.0f)
        return 127;
    // Halves go away from zero: -48.5 gives -49, 0.5 gives 1 and 0.4 gives 0. The limits of the
    // two warnings in OnInputLevels are compared with these rounded values.
    return int8_t(std::lround(db));
}

// Gives the index of the input to preselect, or -1 to leave the list as it is. With the inputs
// "Microphone", "Master Volume" and "Windows Record Mixer", nothing stored and the variant on, the
// result is 1. Without the mixer entry, or with a stored choice, it is -1.
int DefaultInputChoice(const char* const* inputs, int count, bool storedChoiceExists, bool variantOn)
{
    if (storedChoiceExists)
        return -1;
    int master = -1;
    bool mixer = false;
    for (int i = 0; i < count; ++i) {
        // The first "Master Volume" wins when the name occurs twice. The loop still runs to the
        // end, since the mixer entry may stand before or after it.
        if (master < 0 && strcmp(inputs[i], "Master Volume") == 0)
            master = i;
        if (strcmp(inputs[i], "Windows Record Mixer") == 0)
            mixer = true;
    }
    return master >= 0 && mixer && variantOn ? master : -1;
}

// ---- the page

KRRecordOptionsPage::KRRecordOptionsPage()
    : KROptionsPage(kOptionsRecordPage), soundSettingsAvailable(CanOpenSoundPreferences())
{
    // The recorder reports to the page through OnRecordLevels and OnRecordFailed. The page must
    // therefore outlive a running test, which is why the destructor stops it.
    recorder.listener = this;
}

KRRecordOptionsPage::~KRRecordOptionsPage()
{
    // Repeats what OnDestroy does, for a page that goes away without it. Stopping twice is
    // expected: StartLevelTest also calls this with no test running.
    StopLevelTest();
    KillAllTimers();
}

LDialogGenData KRRecordOptionsPage::Record()
{
    LDialogGenData record;
    SetDialogGenData(&record, kRecordPageWidth, kRecordPageHeight, "Record", false, Build);
    return record;
}

// Places the bare controls; their contents come in Create. The unnamed last parameter is the flag
// by which the dialogs further down add OK and Cancel; this page adds no such buttons whatever its
// value.
void KRRecordOptionsPage::Build(LWindow* w, int x, int y, bool)
{
    if (!w)
        return;
    ApplyDarkTheme(w);
    const LTextStaticStyle plain{};
    LTextStatic::CreateAt(w, kRecDeviceHeadingId, "Recording Device", plain, x + 18, y + 14, 144, 21);
    LSeparator::CreateAt(w, kRecDeviceSeparatorId, x + 162, y + 22, 408);
    LTextStatic::CreateAt(w, kRecDeviceLabelId, "Device:", plain, x + 18, y + 45, 275, 21);
    LPullDownList::CreateAt(w, kRecDeviceListId, x + 294, y + 43, 276);
    LTextStatic::CreateAt(w, kRecInputLabelId, "Input:", plain, x + 18, y + 75, 275, 21);
    LPullDownList::CreateAt(w, kRecInputListId, x + 294, y + 73, 276);
    LTextStatic::CreateAt(w, kRecVolumeLabelId, "Volume:", plain, x + 18, y + 105, 276, 21);
    AddHost(w, kRecVolumeId, x + 294, y + 103, 276, 25);
    // Lies on the same spot as the volume host above. UpdateControls shows at most one of the two.
    LHyperLink::CreateAt(w, kRecVolumeLinkId, "Open Sound Recording Settings", "", 2, x + 294, y + 103, 276,
                         kLinkHeight);
    AddHost(w, kRecMeterId, x + 18, y + 135, 552, 34);
    LButton::CreateCheckBox(w, kRecStandbyId, "Display levels while recording is on standby", x + 18, y + 181,
                            552, 21);
    LHyperLink::CreateAt(w, kRecListenLinkId, "Click here to enable listening while recording", "", 0, x + 18,
                         y + 207, 552, kLinkHeight);
    LHyperLink::CreateAt(w, kRecPrivacyLinkId, "Open Microphone Privacy Settings to allow access to device",
                         "", 0, x + 18, y + 239, 552, kLinkHeight);
    LHyperLink::CreateAt(w, kRecSoundLinkId, "Open Sound Recording Settings", "", 0, x + 18, y + 271, 552,
                         kLinkHeight);
    LTextStatic::CreateAt(w, kRecSettingsHeadingId, "Recording Settings", plain, x + 18, y + 303, 160, 21);
    LSeparator::CreateAt(w, kRecSettingsSeparatorId, x + 178, y + 311, 392);
    LTextStatic::CreateAt(w, kRecVoiceLabelId, "Voice activated recording:", plain, x + 18, y + 332, 552, 21);
    LTextStatic::CreateAt(w, kRecThresholdLabelId, "Silence Threshold:", plain, x + 42, y + 360, 254, 21);
    AddHost(w, kRecThresholdId, x + 296, y + 358, 274, 25);
    LTextStatic::CreateAt(w, kRecPauseLabelId, "Pause after silence longer than (sec):", plain, x + 42,
                          y + 392, 253, 21);
    AddHost(w, kRecPauseDelayId, x + 296, y + 390, 274, 25);
    LButton::CreateCheckBox(w, kRecSafeId, "Safe record (prohibit any action except 'Stop' when recording)",
                            x + 18, y + 422, 552, 21);
    LButton::CreateCheckBox(w, kRecBookmarksId, "Add a bookmark to new recordings in existing files", x + 18,
                            y + 448, 552, 21);
    LButton::CreateCheckBox(w, kRecShowMenuId, "Display popup menu after recording stops", x + 18, y + 474,
                            552, 21);
    LButton::CreateCheckBox(w, kRecAutoSplitId, " Enable Auto Split Detection", x + 18, y + 500, 552, 21);
    LButton::CreatePushButtonAt(w, kRecPunchAndRollId, "Punch and Roll Settings...", x + 18, y + 526, 320,
                                21);
}

// Fills the controls from the settings. The device and input lists come first, because the default
// input and the recorder's device are both worked out from what is selected in them.
void KRRecordOptionsPage::Create()
{
    if (!view)
        return;
    platform::View* v = view.get();
    // 1.
    KRRecordDeviceChoice stored;
    ReadRecordDeviceSetting(&stored);
    FillRecordDeviceLists(this, kRecDeviceListId, kRecInputListId, stored);
    LPullDownList::SetSelectionChangeCommand(v, kRecDeviceListId, kRecDeviceChanged);
    LPullDownList::SetSelectionChangeCommand(v, kRecInputListId, kRecInputChanged);
    // 2.
    ApplyDefaultInputChoice();
    // 3.
    recorder.input.SetDevice(ChosenDevice());
    for (int32_t id : {kRecVolumeLinkId, kRecListenLinkId, kRecPrivacyLinkId, kRecSoundLinkId})
        LHyperLink::SetURL(v, id, "");
    // 4.
    LDBEdit::Create(this, kRecVolumeId);
    const LdB<signed char> volume = StoredDb("Settings", "RecordVolume", 0);
    LDBEdit::SetValueOrSilence(v, kRecVolumeId, &volume);
    LDBEdit::SetCommand(v, kRecVolumeId, kRecVolumeEdited);
    // 5.
    meter.Attach(this, kRecMeterId);
    // One bar at silence, so that the meter has something to draw before the first levels arrive.
    meter.levels.count = 1;
    meter.levels.levels[0] = LdB<signed char>(kSilenceByte);
    meter.Redraw();
    // 6.
    LButton::SetState(v, kRecStandbyId, IsRecordStandbyEnabled() ? 1 : 0);
    pauseDelay =
        std::make_unique<KRSliderDecimalDialog>(kMinPauseDelay, kMaxPauseDelay, kRecPauseDelayId, 3, true);
    pauseDelay->CreateAtPlaceholder(this, kRecPauseDelayId);
    // Stored in milliseconds and shown in seconds: the default 5000 appears as 5. OnOK converts
    // back with PauseDelayMilliseconds.
    pauseDelay->SetValueDoubleShowingOwnPlaces(
        double(ReadSettingInt("Recorder", "VorDeactivateDelay", 5000)) / 1000.0);
    LWindow::Show(pauseDelay.get(), true);
    // 7.
    LDBEdit::Create(this, kRecThresholdId);
    const LdB<signed char> threshold = StoredDb("Recorder", "Threshold", -24);
    LDBEdit::SetValueOrSilence(v, kRecThresholdId, &threshold);
    // 8.
    LButton::SetState(v, kRecBookmarksId, StoredFlag("Recorder", "RecordingBookmarks", false) ? 1 : 0);
    LButton::SetState(v, kRecSafeId, IsSafeRecordModeOn() ? 1 : 0);
    LButton::SetState(v, kRecShowMenuId, StoredFlag("Record", "ShowMenu", true) ? 1 : 0);
    const AutoActionSetting autoSplit("AutoRecSplit", true, true);
    LButton::SetState(v, kRecAutoSplitId, autoSplit.IsEnabled() ? 1 : 0);
}

// Runs after each filling of the input list, at creation and after a change of device, and moves
// the selection only while the user has no stored input.
void KRRecordOptionsPage::ApplyDefaultInputChoice()
{
    platform::View* v = view.get();
    const int count = LPullDownList::GetItemCount(v, kRecInputListId);
    std::vector<std::string> texts;
    std::vector<const char*> items;
    for (int i = 0; i < count; ++i) {
        char text[260] = {};
        LPullDownList::GetItemText(v, kRecInputListId, i, text);
        texts.push_back(text);
    }
    // The pointers are taken only once all texts are in place. Growing the vector moves its
    // strings, and a short string keeps its characters inside itself, so a pointer taken in the
    // loop above could dangle.
    for (const std::string& t : texts)
        items.push_back(t.c_str());
    char key[kSettingKeySize];
    MakeSettingKey(key, "Settings", "RecordDeviceChannel");
    // Any stored channel counts, even one the present device doesn't have; a choice the user has
    // saved is not replaced by the default.
    const bool stored = SettingExists(kSettingsCurrentUser, key);
    // The variant is drawn only when the lists could use it.
    if (DefaultInputChoice(items.data(), count, stored, true) < 0)
        return;
    const int choice = DefaultInputChoice(items.data(), count, stored, MasterVolumeVariantOn());
    if (choice >= 0)
        LPullDownList::SetSelectedIndex(v, kRecInputListId, choice);
}

void KRRecordOptionsPage::OnReady()
{
    KROptionsPage::OnReady();
}

void KRRecordOptionsPage::OnPageShown()
{
    // The test starts by itself only at the first showing. Later ones come from a change of device
    // or input. OnOK reads the same flag, so a page that was never shown doesn't complain about a
    // failed recording.
    if (testStarted)
        return;
    testStarted = true;
    // After the showing has finished.
    SetTimer(kRecTestTimer, 0);
}

void KRRecordOptionsPage::OnTimerFired(uint32_t id)
{
    if (id == kRecTestTimer)
        StartLevelTest();
}

// Turns the two list selections into a device and a channel pair. On a device with 4 channels,
// input 2 gives the pair 2 and 3, while input 3, the last, gives 3 and 3. Without a view the
// device is returned as constructed.
LSoundRecordDevice KRRecordOptionsPage::ChosenDevice() const
{
    LSoundRecordDevice device;
    if (!view)
        return device;
    platform::View* v = view.get();
    device.deviceIndex = LPullDownList::GetSelectedIndex(v, kRecDeviceListId);
    // No selection is -1 and counts as the first channel.
    const int channel = std::max(0, LPullDownList::GetSelectedIndex(v, kRecInputListId));
    // The channel count is asked only for a real device index; otherwise it is 0 and both channels
    // come out the same.
    const int count = device.deviceIndex >= 0 ? GetRecordDeviceChannelCount(device.deviceIndex) : 0;
    device.firstChannel = channel;
    // The pair's second channel only when the device has it.
    device.secondChannel = count > 1 && channel + 1 < count ? channel + 1 : channel;
    return device;
}

// Ends the test and clears testRunning, so that the flag speaks only of the latest start. May be
// called when nothing is running.
void KRRecordOptionsPage::StopLevelTest()
{
    recorder.Stop();
    testRunning = false;
}

// Restarts the test from the current selections. The running test is stopped first, then the new
// device is probed if needed, the meter and warnings are reset, the volume is set, and only then
// does recording start.
void KRRecordOptionsPage::StartLevelTest()
{
    if (!view)
        return;
    // 1.
    StopLevelTest();
    // Cleared after the stop, so that a failure of the previous device is not held against the one
    // now chosen.
    recorderFailed = false;
    // 2.
    const LSoundRecordDevice device = ChosenDevice();
    // 3. Once per device name and installation, the device is opened and
    // closed again (a first open may ask the system for access).
    uint32_t deviceId = 0;
    char uid[260] = {}, name[260] = {};
    if (device.deviceIndex >= 0)
        GetRecordDeviceInfo(device.deviceIndex, &deviceId, uid, name);
    // The name is the key under "RecordingTest". Without a device or a name there is nothing to
    // remember the probe by, and it is left out.
    if (name[0]) {
        char probed[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "RecordingTest", name, "", probed);
        if (strcmp(probed, "1") != 0) {
            const int32_t stored = ReadSettingInt("Settings", "RecordVolume", 0);
            // The same limits as in StoredDb, applied before narrowing to a byte.
            const int8_t volume = int8_t(stored <= -127 ? -127 : stored > 127 ? 127 : stored);
            SetRecordDeviceVolume(&device, &volume);
            // A recorder of its own without a listener, so that nothing from the probe reaches the
            // page's meter or its failure flag.
            LSoundRecorder probe;
            probe.input.SetDevice(device);
            if (probe.Start(LSoundSink(new LNullSoundSink(44100, 2, false)), 0, kActivationOff,
                            kNoSilenceHold, LSoundRecorder::kFlagRecordNow))
                probe.Stop();
            // Written whether or not the probe could start, so a device that fails is not probed
            // again at each test. The real start below still reports the failure.
            WriteSettingString(kSettingsCurrentUser, "RecordingTest", name, "1");
        }
    }
    // 4.
    meter.Reset();
    meter.levels.count = 1;
    meter.levels.levels[0] = LdB<signed char>(kSilenceByte);
    meter.Redraw();
    // Back to the bottom, so that peaks of the earlier device or input don't suppress or cause a
    // warning for this one. Both tips may then appear once more.
    highest = kSilenceByte;
    quietWarned = loudWarned = false;
    // 5.
    recorder.input.SetDevice(device);
    // Where the volume can't be set here the edit is hidden, and its value is not sent to the
    // device.
    if (volumeSettable) {
        LdB<signed char> db;
        LDBEdit::GetValue(&db, view.get(), kRecVolumeId);
        const int8_t volume = db.value;
        SetRecordDeviceVolume(&device, &volume);
    }
    // 6.
    testRunning = recorder.Start(LSoundSink(new LNullSoundSink(44100, 2, false)), 0, kActivationOff,
                                 kNoSilenceHold, LSoundRecorder::kFlagRecordNow);
    // Only a tip at this point; the user can pick another device, which starts a new test. OnOK
    // asks again if the last test didn't run.
    if (!testRunning)
        ShowTip(kRecDeviceListId, kRecordStartFailedTip);
}

void KRRecordOptionsPage::OnRecordLevels(const LRecorderLevels* levels, int64_t)
{
    if (levels)
        OnInputLevels(*levels);
}

void KRRecordOptionsPage::OnRecordFailed(int32_t, int64_t)
{
    // Only noted here. The question to the user waits until OnOK, and the next StartLevelTest
    // clears the flag.
    recorderFailed = true;
}

// Chooses where the level tips point: the first of the volume link and the volume edit that is
// visible, otherwise the meter. The bubble thus never hangs on a hidden control.
int32_t KRRecordOptionsPage::WarningControl() const
{
    platform::View* v = view.get();
    for (int32_t id : {kRecVolumeLinkId, kRecVolumeId})
        if (platform::View* control = LControl::Find(v, id); control && !control->IsHidden())
            return id;
    return kRecMeterId;
}

void KRRecordOptionsPage::ShowTip(int32_t id, const char* text)
{
    ShowBubbleAt(id, text);
}

// Shows each report on the meter and keeps the highest level since the test began, over all
// channels. Both warnings go by that peak and not by the current level.
void KRRecordOptionsPage::OnInputLevels(const LRecorderLevels& levels)
{
    if (!view)
        return;
    meter.levels.count = levels.count;
    for (int i = 0; i < levels.count; ++i) {
        const int8_t byte = RecordLevelByte(levels.levels[i]);
        meter.levels.levels[i] = LdB<signed char>(byte);
        if (byte > highest)
            highest = byte;
    }
    meter.Redraw();
    const int32_t at = WarningControl();
    // The peak only rises during a test, so once -48 has been reached this tip can no longer
    // appear. With the rounding, -48.4 counts as -48 and is not quiet, while -48.5 counts as -49
    // and is.
    if (highest < -48 && !quietWarned) {
        ShowTip(at, kRecordQuietTip);
        quietWarned = true;
    }
    // Needs a rounded level of at least 1, so a peak of exactly 0 dB, or up to just under 0.5,
    // gives no tip.
    if (highest > 0 && !loudWarned) {
        ShowTip(at, kRecordLoudTip);
        loudWarned = true;
    }
}

void KRRecordOptionsPage::FillInputs()
{
    LPullDownList::FillRecordChannels(this, kRecDeviceListId, kRecInputListId);
}

// Settles what shares the volume's row: the edit with its label if the volume can be set,
// otherwise the link if the sound settings can be opened, otherwise nothing.
void KRRecordOptionsPage::UpdateControls()
{
    if (!view)
        return;
    platform::View* v = view.get();
    // The record volume belongs to the sound server's mixer here: the link
    // to its settings takes the volume's place.
    LControl::ShowView(LControl::Find(v, kRecVolumeLabelId), volumeSettable);
    LControl::ShowView(LControl::Find(v, kRecVolumeId), volumeSettable);
    LControl::ShowView(LControl::Find(v, kRecVolumeLinkId), !volumeSettable && soundSettingsAvailable);
    LControl::ShowView(LControl::Find(v, kRecSoundLinkId), soundSettingsAvailable);
    // Access to the microphone is not a setting of the desktop.
    LControl::ShowView(LControl::Find(v, kRecPrivacyLinkId), false);
}

void KRRecordOptionsPage::OnCommand(int command, int extraDetail)
{
    platform::View* v = view.get();
    switch (command) {
    case kRecDeviceChanged:
        // The order matters: ChosenDevice reads both lists, so the inputs must belong to the new
        // device and the default must be selected before the test opens it.
        FillInputs();
        ApplyDefaultInputChoice();
        StartLevelTest();
        UpdateControls();
        break;
    case kRecInputChanged:
        // The input list stays as it is; only the test has to move to the new channels.
        StartLevelTest();
        UpdateControls();
        break;
    case kRecVolumeEdited:
        // Sets the volume on the device while the test goes on. No restart is needed, so the peak
        // and the shown warnings are kept as well.
        if (v && volumeSettable) {
            LdB<signed char> db;
            LDBEdit::GetValue(&db, v, kRecVolumeId);
            const int8_t volume = db.value;
            const LSoundRecordDevice device = ChosenDevice();
            SetRecordDeviceVolume(&device, &volume);
        }
        break;
    case kRecVolumeLinkId:
    case kRecSoundLinkId:
        OpenSoundPreferences();
        break;
    case kRecPrivacyLinkId:
        // UpdateControls keeps this link hidden, so there is nothing to open.
        break;
    case kRecListenLinkId:
        RunListenWhileRecordingDialog(v);
        break;
    case kRecPunchAndRollId:
        RunPunchAndRollDialog(v);
        break;
    default:
        KROptionsPage::OnCommand(command, extraDetail);
        break;
    }
}

// Checks first and writes afterwards: each return of false comes before the first write, so a
// refused OK leaves the settings untouched.
bool KRRecordOptionsPage::OnOK()
{
    if (!view)
        return false;
    platform::View* v = view.get();
    // 1. A machine without any input device has nothing to choose: the
    // other settings are still kept (every page is asked on OK).
    const bool anyDevice = LPullDownList::GetItemCount(v, kRecDeviceListId) > 0;
    const int device = LPullDownList::GetSelectedIndex(v, kRecDeviceListId);
    if (anyDevice && device < 0) {
        ShowTip(kRecDeviceListId, "Invalid Recording Device");
        return false;
    }
    const int inputs = LPullDownList::GetItemCount(v, kRecInputListId);
    const int input = LPullDownList::GetSelectedIndex(v, kRecInputListId);
    if (anyDevice && inputs > 0 && input < 0) {
        ShowTip(kRecInputListId, "Invalid Recording Input");
        return false;
    }
    // 2. Only a test that ran on a device can have failed.
    if (anyDevice && testStarted && (!testRunning || recorderFailed)) {
        LMessageBox box(v, "Recording failed with current settings. Do you want to change settings?",
                        "Recorder Error");
        snprintf(box.button1, sizeof box.button1, "%s", "Change");
        snprintf(box.button2, sizeof box.button2, "%s", "Ignore");
        // 1 is the first button, "Change". Any other answer goes on and stores the settings
        // although the test failed.
        if (box.Show() == 1)
            return false;
    }
    // 3.
    if (anyDevice) {
        KRRecordDeviceChoice choice;
        choice.deviceIndex = device;
        // A device that lists no inputs is stored with channel 0, as there is no selection to
        // take.
        choice.channel = inputs > 0 ? input : 0;
        choice.stereo = GetRecordDeviceChannelCount(device) > 1 ? 1 : 0;
        WriteRecordDeviceSetting(choice);
    }
    // 4.
    LdB<signed char> db;
    LDBEdit::GetValue(&db, v, kRecVolumeId);
    // The volume is stored whether or not its edit is shown; the next opening of the page and the
    // probe in StartLevelTest read it from here.
    WriteSettingInt("Settings", "RecordVolume", db.value);
    WriteFlag("Recorder", "Standby", IsChecked(v, kRecStandbyId));
    // The fallback equals the default of 5000 ms that Create reads.
    const double seconds = pauseDelay ? pauseDelay->GetValueDouble() : 5.0;
    WriteSettingInt("Recorder", "VorDeactivateDelay", PauseDelayMilliseconds(seconds));
    LDBEdit::GetValue(&db, v, kRecThresholdId);
    WriteSettingInt("Recorder", "Threshold", db.value);
    WriteFlag("Recorder", "RecordingBookmarks", IsChecked(v, kRecBookmarksId));
    WriteFlag("Record", "Safe", IsChecked(v, kRecSafeId));
    WriteFlag("Record", "ShowMenu", IsChecked(v, kRecShowMenuId));
    WriteFlag("AutoRecSplit", "bEnabled", IsChecked(v, kRecAutoSplitId));
    return true;
}

void KRRecordOptionsPage::OnDestroy()
{
    // The slider is a window of its own inside the page, so it is taken down first, and only if it
    // still exists.
    if (pauseDelay && pauseDelay->IsAlive())
        pauseDelay->DestroyWindow();
    StopLevelTest();
    // A first showing may have left the test timer pending; it must not start a test on a page
    // that is being destroyed.
    KillAllTimers();
    KROptionsPage::OnDestroy();
}

// ---- "Punch and Roll Settings"

namespace {

constexpr int32_t kPunchGroupId = 101;
constexpr int32_t kPunchAutoId = 103;
constexpr int32_t kPunchFixedId = 104;
constexpr int32_t kPunchFlexibleId = 105;
constexpr int32_t kPunchBeforeId = 107;
constexpr int32_t kPunchBeforeLabelId = 109;
constexpr int32_t kPunchAfterId = 110;
constexpr int32_t kPunchAfterLabelId = 112;

// The three offsets count from x, and a negative helpX leaves out the help button. The
// punch-and-roll dialog passes 18, 442 and 328: Cancel covers 328 to 428 and OK 442 to 542, flush
// with the end of the separator (18 + 524).
void AddDialogButtons(LWindow* w, int x, int y, int helpX, int okX, int cancelX)
{
    if (helpX >= 0)
        LButton::CreatePushButtonAt(w, kCmdHelp, "", x + helpX, y, 21, 21);
    LButton::CreatePushButtonAt(w, kCmdOK, "OK", x + okX, y, 100, 21);
    LButton::CreatePushButtonAt(w, kCmdCancel, "Cancel", x + cancelX, y, 100, 21);
    if (w->view) {
        LButton::SetCancelKey(w->view.get());
        LButton::SetDefaultKey(w->view.get(), kCmdOK);
    }
}

} // namespace

void KRPunchAndRollDialog::BuildControls(LWindow* w, int x, int y, bool buttons)
{
    if (!w)
        return;
    ApplyDarkTheme(w);
    LGroup::CreateAt(w, kPunchGroupId, "Record time mode", x + 18, y + 14, 524, 108);
    // Comes before the three radio buttons so that they form one group, in which choosing one
    // clears the others.
    LButton::StartRadioGroup(w);
    LButton::CreateRadioButton(w, kPunchAutoId, "Auto (Use fixed time for music, flexible time for voice)",
                               x + 54, y + 40, 474, 21);
    LButton::CreateRadioButton(w, kPunchFixedId, "Fixed (Keep exact time, insert silence if stopped before)",
                               x + 54, y + 66, 474, 21);
    LButton::CreateRadioButton(w, kPunchFlexibleId,
                               "Flexible (Adjust length if the new recording is longer or shorter)", x + 54,
                               y + 92, 474, 21);
    LTextStatic::CreateAt(w, kPunchBeforeLabelId, "Playback time before recording (s):", {}, x + 18, y + 134,
                          316, 21);
    LInputUpDown::CreateAt(w, kPunchBeforeId, 0, x + 342, y + 132, 80, 21);
    LTextStatic::CreateAt(w, kPunchAfterLabelId, "Playback time after recording  (s):", {}, x + 18, y + 166,
                          316, 21);
    LInputUpDown::CreateAt(w, kPunchAfterId, 0, x + 342, y + 164, 80, 21);
    LSeparator::CreateAt(w, kDialogSeparatorId, x + 18, y + 196, 524);
    if (buttons)
        AddDialogButtons(w, x, y + 212, 18, 442, 328);
}

void KRPunchAndRollDialog::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    const int32_t mode = ReadSettingInt("PunchAndRoll", "RecordMode", 0);
    // 1 is fixed and 2 is flexible; any other stored number falls back to auto, so one button is
    // always selected. OnOK writes the same numbers.
    LButton::SetState(v, mode == 1 ? kPunchFixedId : mode == 2 ? kPunchFlexibleId : kPunchAutoId, 1);
    for (int32_t id : {kPunchBeforeId, kPunchAfterId}) {
        // The range is set before the values are put in below, so that a stored time outside 0 ...
        // 10 meets the limits.
        LInputUpDown::SetRange(v, id, 0, 10);
        LInputUpDown::SetStep(v, id, 1);
        LInputUpDown::SetDecimalPlaces(v, id, 0);
    }
    LInputUpDown::SetValue(v, kPunchBeforeId, ReadSettingInt("PunchAndRoll", "PlaybackBefore", 3));
    LInputUpDown::SetValue(v, kPunchAfterId, ReadSettingInt("PunchAndRoll", "PlaybackAfter", 3));
}

bool KRPunchAndRollDialog::OnOK()
{
    platform::View* v = view.get();
    // Without a view there are no controls to read; OK is accepted and nothing is written.
    if (!v)
        return true;
    const int32_t mode = IsChecked(v, kPunchAutoId)       ? 0
                         : IsChecked(v, kPunchFixedId)    ? 1
                         : IsChecked(v, kPunchFlexibleId) ? 2
                                                          : 0;
    WriteSettingInt("PunchAndRoll", "RecordMode", mode);
    // The inputs hold their values inside 0 ... 10.
    WriteSettingInt("PunchAndRoll", "PlaybackBefore",
                    std::clamp(LInputUpDown::GetValue(v, kPunchBeforeId), 0, 10));
    WriteSettingInt("PunchAndRoll", "PlaybackAfter",
                    std::clamp(LInputUpDown::GetValue(v, kPunchAfterId), 0, 10));
    return true;
}

void KRPunchAndRollDialog::ShowHelp()
{
    OpenHelpTopic("recording");
}

// The dialog stores its settings itself in OnOK, so a caller may ignore the result, as the Record
// page does.
bool RunPunchAndRollDialog(platform::View* ownerView)
{
    LDialogGenData record;
    SetDialogGenData(&record, 560, 249, "Punch and Roll Settings", true, KRPunchAndRollDialog::BuildControls);
    KRPunchAndRollDialog dialog;
    return dialog.RunDialog(ownerView, record);
}

// ---- "Listen while Recording"

namespace {

constexpr int32_t kListenIntroId = 101;
constexpr int32_t kListenStepsId = 102;
constexpr int32_t kListenOpenPlayerId = 103;

} // namespace

// Returns a string literal: it stays valid for the whole run and must not be freed. The steps are
// one text with line breaks, shown in a single static control.
const char* ListenWhileRecordingSteps()
{
    // The sound server plays the input back through its loopback module.
    return "1. Open a terminal.\n"
           "2. Type: pactl load-module module-loopback latency_msec=50\n"
           "3. In your sound settings, make sure the loopback listens to your microphone/input device.\n"
           "4. You should now hear your input audio through your selected output device.\n"
           "5. Keep the loopback loaded while recording in Klangor.\n"
           "6. When finished, type: pactl unload-module module-loopback\n";
}

void KRListenWhileRecordingDialog::BuildControls(LWindow* w, int x, int y, bool buttons)
{
    if (!w)
        return;
    ApplyDarkTheme(w);
    LTextStatic::CreateAt(w, kListenIntroId,
                          "To enable listening while recording, please follow these steps:", {}, x + 18,
                          y + 14, 524, 21);
    // Created empty; Create fills in the steps.
    LTextStatic::CreateAt(w, kListenStepsId, "", {}, x + 18, y + 40, 524, 140);
    LSeparator::CreateAt(w, kDialogSeparatorId, x + 18, y + 192, 524);
    LButton::CreatePushButtonAt(w, kListenOpenPlayerId, "Open Player", x + 100, y + 208, 200, 21);
    // The -1 leaves out the small help button, because OK itself serves as "Help" here. Cancel
    // starts at 314, just past "Open Player", which ends at 300.
    if (buttons)
        AddDialogButtons(w, x, y + 208, -1, 428, 314);
}

void KRListenWhileRecordingDialog::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    LTextStatic::SetText(this, kListenStepsId, ListenWhileRecordingSteps());
    // Only the captions change. The buttons keep their commands, so "Help" arrives in OnOK and
    // "Close" acts as Cancel.
    LButton::SetText(v, kCmdOK, "Help");
    LButton::SetText(v, kCmdCancel, "Close");
    // No separate program is needed to listen here.
    LControl::Enable(this, kListenOpenPlayerId, false);
}

// Reached through the button that reads "Help". It opens the same topic as the help of the
// punch-and-roll dialog and stores nothing.
bool KRListenWhileRecordingDialog::OnOK()
{
    OpenHelpTopic("recording");
    return true;
}

void RunListenWhileRecordingDialog(platform::View* ownerView)
{
    LDialogGenData record;
    SetDialogGenData(&record, 560, 245, "Listen while Recording", true,
                     KRListenWhileRecordingDialog::BuildControls);
    KRListenWhileRecordingDialog dialog;
    // The result is dropped, since the dialog only shows instructions and has no settings to take
    // over.
    dialog.RunDialog(ownerView, record);
}
