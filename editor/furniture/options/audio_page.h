#pragma once

// The "Audio" tab of "Klangor Settings": the playback device, the automatic
// trim threshold, the background analyzers and suggestions, the audio
// working folder and how long unused cache files stay on disk.

#include "editor/furniture/options/options_sheet.h"
#include "effects/framework/dialogs/auto_normalize_settings.h"

#include <cstdint>
#include <string>

enum : int32_t
{
    kAudioDeviceId = 37600,
    kAudioDeviceLabelId = 37601,
    kAudioEditingRuleId = 37603,
    kAudioEditingTitleId = 37604,
    kAudioTrimId = 37605,
    kAudioTrimLabelId = 37606,
    kAudioSilenceId = 37609,
    kAudioMiddleSilenceId = 37610,
    kAudioDereverbId = 37613,
    kAudioDenoiseId = 37614,
    kAudioSpeechId = 37615,
    kAudioExportId = 37616,
    kAudioEnhancerId = 37618,
    kAudioFolderRuleId = 37621,
    kAudioFolderTitleId = 37622,
    kAudioDefaultFolderId = 37623,
    kAudioOwnFolderId = 37624,
    kAudioFolderId = 37626,
    kAudioBrowseId = 37627,
    kAudioRetentionId = 37629,
    kAudioRetentionLabelId = 37630,
    kAudioCleanUpId = 37631,
};

// Below this many free bytes a chosen folder gets the low-space bubble.
inline constexpr uint64_t kLowFolderSpace = 209715200;

// Retention choice (0 "Smart Max 28 Days", 1 "Smart Max 14 Days", 2 "Delete
// Everything On Exit") for stored days, and the days stored for a choice.
int RetentionChoiceForDays(int32_t days);
int32_t RetentionDaysForChoice(int choice);

// Free bytes (free blocks times fragment size) of the volume holding the
// folder, or of the root volume when the folder cannot be reached; false
// when neither can be measured.
bool MeasureFolderFreeSpace(const std::string& folder, uint64_t* bytes);

class KRAudioOptionsPage : public KROptionsPage
{
public:
    // The command's flag, set when the working folder choice changed.
    explicit KRAudioOptionsPage(bool* workingFolderChanged);
    ~KRAudioOptionsPage() override;

    void BuildControls(int x, int y) override;
    void Create() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;

    // After a folder was chosen: the folder into the input, and the bubble
    // when its volume is low on space.
    void TakeChosenFolder(const std::string& folder);

    bool* folderChanged;
    bool enhancerVariant = false;
    // The speech box as shown: without a stored choice an untouched box
    // stores none, so the first voice file can still switch the analyzer on.
    bool speechShown = false;
    // Made, confirmed and destroyed with the page, below the middle-silences
    // box at the page's width.
    AutoNormalizeSettingsPanel autoNormalize;
};
