#pragma once

// The settings dialogs of headerless audio: a panel with the sample format,
// sample rate and channels over a RawAudioSettings record, hosted by the
// encoder-options form ("Raw Encoder Options", "VOX Encoder Options"; shown
// before a save and by an interactive open) and by the open-time form ("RAW
// Settings", "VOX Settings") with "Remember for next files". The panel writes
// the record to its section on OK only; Cancel writes nothing.

#include "audio/io/open/open_sound_file.h"
#include "toolkit/window/frames/embedded_window.h"
#include "toolkit/window/layout/layout_table.h"

#include <cstdint>

// Panel controls.
inline constexpr int32_t kRawFormatListId = 10001;
inline constexpr int32_t kRawFormatLabelId = 10002;
inline constexpr int32_t kRawRateComboId = 10003;
inline constexpr int32_t kRawRateLabelId = 10004;
inline constexpr int32_t kRawChannelsListId = 10005;
inline constexpr int32_t kRawChannelsLabelId = 10006;
// Dialog controls.
inline constexpr int32_t kRawRestoreDefaultsId = 103;
inline constexpr int32_t kRawRememberId = 104;

inline constexpr const char* kRawRateMessage = "Please select a sample rate between 6000 and 196000.";
inline constexpr const char* kRawEncoderOptionsTitle = "Raw Encoder Options";
inline constexpr const char* kVoxEncoderOptionsTitle = "VOX Encoder Options";
inline constexpr const char* kRawOpenSettingsTitle = "RAW Settings";
inline constexpr const char* kVoxOpenSettingsTitle = "VOX Settings";

// The format list's items; the index is the codec number.
extern const char* const kRawFormatNames[9];
// The rate combo's items ("Match Source" first) and the channels list's.
extern const char* const kRawRateItems[15];
extern const char* const kRawChannelItems[5];

// Whether a stored rate may be used: 6000..196000.
bool IsRawSampleRateValid(int32_t rate);

// The panel's control-building function: the three labels and lists in
// points from (x, y); the panel is 560 x 106.
void LayoutRawFormatControls(LWindow* panel, int x, int y, bool create);
// The encoder-options form's building function (560 x 171): Restore
// Defaults and the separator, with buttons also Help, Cancel and OK.
void LayoutEncoderOptionsButtons(LWindow* window, int x, int y, bool buttons);
// The open-time form's (560 x 203): the same with "Remember for next files".
void LayoutOpenSettingsButtons(LWindow* window, int x, int y, bool buttons);

class RawFormatSettingsPanel : public LEmbeddedWindow
{
public:
    // The VOX variant differs only in its defaults.
    RawFormatSettingsPanel(RawAudioSettings* settings, const char* section, bool vox);

    // Fills the lists from the record and lays the rows out.
    void Create() override;
    using LEmbeddedWindow::Create;
    void ShowHelp() override;
    // Reads the controls into the record and writes it to the section;
    // false (the record untouched) when the typed rate is refused.
    bool Save();
    // Only the controls change: raw 16-bit little-endian PCM, VOX ADPCM,
    // both with rate and channels following the source.
    void RestoreDefaults();

    bool IsVox() const { return vox_; }

private:
    void SelectRate(bool match, int32_t rate);

    RawAudioSettings* settings_;
    const char* section_;
    bool vox_;
};

// The base of the option dialogs (raw and VOX settings, save formats): OK
// carries the caption its creator sets ("OK" or their own word).
class KROkCaptionDialog : public LLayoutWindow
{
public:
    void Create() override;
    char okLabel[260] = "OK";
};

class RawAudioSettingsDialog : public KROkCaptionDialog
{
public:
    RawAudioSettingsDialog(RawAudioSettings* settings, const char* section);

    void Create() override;
    void OnDestroy() override;
    bool OnOK() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    // The table, then Restore Defaults and the button row with the extra id.
    void OnLayout(int x, int y, int width, int height) override;

    RawFormatSettingsPanel panel;

protected:
    RawAudioSettingsDialog(RawAudioSettings* settings, const char* section, bool vox);
    // The panel's row over a filler; OnLayout adds the button row.
    void BuildLayout();
    virtual int32_t ExtraButtonId() const { return 0; }
};

class VoxEncoderOptionsDialog : public RawAudioSettingsDialog
{
public:
    VoxEncoderOptionsDialog(RawAudioSettings* settings, const char* section);
    void Create() override;
};

class RawOpenSettingsDialog : public RawAudioSettingsDialog
{
public:
    RawOpenSettingsDialog(RawAudioSettings* settings, const char* section, bool* remember);
    void Create() override;
    bool OnOK() override;

protected:
    int32_t ExtraButtonId() const override;
    bool* remember_;
};

class VoxOpenSettingsDialog : public VoxEncoderOptionsDialog
{
public:
    VoxOpenSettingsDialog(RawAudioSettings* settings, const char* section, bool* remember);
    void Create() override;
    bool OnOK() override;

protected:
    int32_t ExtraButtonId() const override;
    bool* remember_;
};

// The encoder-options form over the owner; true on OK (the record and its
// section then hold the choice). okLabel null gives "OK".
bool RunRawEncoderOptionsDialog(platform::View* ownerView, RawAudioSettings* settings, const char* section, bool vox,
                                const char* okLabel);
// The open-time form; remember receives the check box at every OK press.
bool RunRawOpenSettingsDialog(platform::View* ownerView, RawAudioSettings* settings, const char* section, bool vox,
                              bool* remember);
// The open dispatch's settings stage: the encoder-options form over owner.
bool AskRawOpenSettings(LWindow* owner, RawAudioSettings* settings, const char* section, bool vox);
