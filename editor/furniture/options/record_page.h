#pragma once

// The "Record" page of the options: device, input and volume, the standby
// meter, voice activation, safe recording and what follows a take. While the
// page lives it records the chosen input into a sink that keeps nothing,
// shows the level and warns once per start when the input is too quiet or
// clips. The two small dialogs it opens, "Punch and Roll Settings" and
// "Listen while Recording", are here too.

#include "playback/recorder/recorder.h"
#include "toolkit/paint/meters/level_meter.h"
#include "toolkit/window/base/event_timer_owner.h"
#include "editor/furniture/options/options_sheet.h"

#include <cstdint>
#include <memory>

class KRSliderDecimalDialog;

inline constexpr int32_t kRecordPageWidth = 588;
inline constexpr int32_t kRecordPageHeight = 558;

inline constexpr int32_t kRecDeviceHeadingId = 38601;
inline constexpr int32_t kRecDeviceSeparatorId = 38600;
inline constexpr int32_t kRecDeviceLabelId = 38604;
inline constexpr int32_t kRecDeviceListId = 38603;
inline constexpr int32_t kRecInputLabelId = 38606;
inline constexpr int32_t kRecInputListId = 38605;
inline constexpr int32_t kRecVolumeLabelId = 38609;
inline constexpr int32_t kRecVolumeId = 38608;
inline constexpr int32_t kRecVolumeLinkId = 38611;
inline constexpr int32_t kRecMeterId = 38612;
inline constexpr int32_t kRecStandbyId = 38614;
inline constexpr int32_t kRecListenLinkId = 38615;
inline constexpr int32_t kRecPrivacyLinkId = 38616;
inline constexpr int32_t kRecSoundLinkId = 38617;
inline constexpr int32_t kRecSettingsHeadingId = 38620;
inline constexpr int32_t kRecSettingsSeparatorId = 38619;
inline constexpr int32_t kRecVoiceLabelId = 38622;
inline constexpr int32_t kRecThresholdLabelId = 38625;
inline constexpr int32_t kRecThresholdId = 38624;
inline constexpr int32_t kRecPauseLabelId = 38628;
inline constexpr int32_t kRecPauseDelayId = 38627;
inline constexpr int32_t kRecSafeId = 38630;
inline constexpr int32_t kRecBookmarksId = 38631;
inline constexpr int32_t kRecShowMenuId = 38632;
inline constexpr int32_t kRecAutoSplitId = 38634;
inline constexpr int32_t kRecPunchAndRollId = 38636;

// Control commands of the page.
inline constexpr int32_t kRecDeviceChanged = 1001;
inline constexpr int32_t kRecInputChanged = 1002;
inline constexpr int32_t kRecVolumeEdited = 1003;
// The one-shot timer that starts the level test.
inline constexpr uint32_t kRecTestTimer = 2;

inline constexpr const char* kRecordQuietTip = "Recording is quiet.\nTry adjusting volume";
inline constexpr const char* kRecordLoudTip = "Recording is too loud and clipping.\nTry reducing volume";
inline constexpr const char* kRecordStartFailedTip =
    "Recording device failed to start.\nPlease check access to device.";

// The pause delay's range in seconds.
inline constexpr double kMinPauseDelay = 0.002;
inline constexpr double kMaxPauseDelay = 3600;

// "VorDeactivateDelay" in milliseconds for the control's seconds: clamped to
// 0.002 ... 3600, times 1000, cut to an integer.
int32_t PauseDelayMilliseconds(double seconds);
// A level in float dB as a signed dB byte: 127 at most, below -126 silence.
int8_t RecordLevelByte(float db);
// The input choice shown first: "Master Volume" when the device offers it
// beside "Windows Record Mixer", nothing was chosen before and the variant
// draw is on; else -1.
int DefaultInputChoice(const char* const* inputs, int count, bool storedChoiceExists, bool variantOn);

class KRRecordOptionsPage : public KROptionsPage, public LEventTimerOwner, public LSoundRecorderNotify
{
public:
    KRRecordOptionsPage();
    ~KRRecordOptionsPage() override;

    using LPropertyPage::Create;
    void Create() override;
    void OnReady() override;
    void OnDestroy() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    // The test starts the first time the tab shows, not while the sheet is
    // being built behind another tab.
    void OnPageShown() override;

    void BuildControls(int x, int y) override { Build(this, x, y, false); }
    // The page on its own (tests): 588 x 558, "Record", Build.
    static LDialogGenData Record();
    static void Build(LWindow* window, int x, int y, bool buttons);

    // After the family's operations: a timer fired, levels arrived.
    virtual void OnTimerFired(uint32_t id);
    virtual void OnInputLevels(const LRecorderLevels& levels);

    void StartLevelTest();
    void StopLevelTest();
    // The chosen device from the two lists.
    LSoundRecordDevice ChosenDevice() const;
    // The control the level warnings point at.
    int32_t WarningControl() const;

    // The recorder's reports (main thread).
    void OnRecordLevels(const LRecorderLevels* levels, int64_t context) override;
    void OnRecordFailed(int32_t error, int64_t context) override;

    LSoundRecorder recorder;
    LDBDisplayHorizontal meter{false};
    std::unique_ptr<KRSliderDecimalDialog> pauseDelay;
    int8_t highest = int8_t(-127);
    bool quietWarned = false;
    bool loudWarned = false;
    bool testRunning = false;
    bool recorderFailed = false;
    bool testStarted = false;
    // Set by the platform: the record volume cannot be set here (it belongs
    // to the sound server's mixer).
    bool volumeSettable = false;
    bool soundSettingsAvailable = false;

protected:
    void OnTimer(uint32_t id) override { OnTimerFired(id); }

private:
    void FillInputs();
    void ApplyDefaultInputChoice();
    void ShowTip(int32_t id, const char* text);
};

// "Punch and Roll Settings": the record time mode and the seconds played
// before and after; true on OK.
bool RunPunchAndRollDialog(platform::View* ownerView);
// "Listen while Recording": how to hear the input while recording.
void RunListenWhileRecordingDialog(platform::View* ownerView);
// The steps shown in the listening help, one a line, each ending in '\n'.
const char* ListenWhileRecordingSteps();

class KRPunchAndRollDialog : public LLayoutWindow
{
public:
    void Create() override;
    bool OnOK() override;
    void ShowHelp() override;
    static void BuildControls(LWindow* window, int x, int y, bool buttons);
};

class KRListenWhileRecordingDialog : public LLayoutWindow
{
public:
    void Create() override;
    bool OnOK() override;
    static void BuildControls(LWindow* window, int x, int y, bool buttons);
};
