#pragma once

// The settings dialog shown before a file is saved in a format with options:
// chosen by extension, filled from the settings the save registry reads
// afterwards, run modally; true when the user confirmed. Raw and VOX use the
// panel of raw_settings_dialogs.h; the other formats' panels are plugged in
// through SetSaveFormatPanelMaker and their windows stay empty until then.

#include "editor/files/raw_settings_dialogs.h"
#include "audio/io/save/encoder_settings.h"
#include "audio/io/save/source_format.h"
#include "audio/io/wave/wave_sink.h"
#include "audio/stream/sound_source.h"
#include "toolkit/window/dialogs/dialog.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class View;
}
template <class Output> class LSoundPlayerTemplate;
class LSoundPlayerLLCA;
using LSoundPlayer = LSoundPlayerTemplate<LSoundPlayerLLCA>;

struct SaveFormatDialogInfo
{
    const char* extension;
    const char* title;        // null: known, but no dialog (".gsm")
    int32_t width, height;    // points
    int32_t restoreId;        // the "Restore Defaults" button
};

// The 25 extensions in the order they are compared (case-insensitively);
// null when the extension has no entry.
const SaveFormatDialogInfo* FindSaveFormatDialog(const char* extension);
const SaveFormatDialogInfo* SaveFormatDialogTable(int* count);

// What the caller hands over: the confirming button's text, and for ".mp3"
// (and the feed's MP3 settings) the MP3 options record it saves with.
struct SaveFormatOptionsRequest
{
    const char* okLabel = nullptr; // null: "OK"
    MP3EncoderSettings* mp3 = nullptr;
    // For ".mp3": non-zero on entry asks whether to keep the compressed
    // frames (lossless editing) or encode anew; 1 after OK when kept.
    uint8_t* losslessMode = nullptr;
    // For ".mp3": the sound to preview with the settings and the player for
    // it; without both the window has no preview.
    LSoundSource previewSource;
    LSoundPlayer* player = nullptr;
    // For ".mp3": the note under rates below good quality, and the rate
    // (kbit/s) a choice must reach; meetsMinimum, when given, gets 1 after
    // OK when the chosen rates reach it and is left as it was when no
    // window was shown.
    uint8_t warnLowQuality = 0;
    uint16_t minimumKbps = 0;
    uint8_t* meetsMinimum = nullptr;
    // The sample format of the sound being saved, as the save hands it to
    // the writer; when not known, the settings source file's. The WAV window
    // shows under Auto the depth a save with it writes.
    LSampleFormat sourceFormat;
};

// The test that lets a save skip its dialog when the show flag is off: true
// when the extension is one of the nine that may skip and its stored
// settings pass (values that follow the source are not tested). For ".mp3"
// the record is adjusted to the sound's channels first.
bool SaveFormatSettingsPass(const char* extension, uint32_t rate, uint8_t channels, MP3EncoderSettings* mp3);

// "WavCodec.wff" in the application-support folder.
bool GetWaveSaveFormatPath(std::string& out);
// The WAV dialog's record: the default for the sound, the source file's own
// format over it when the source is a PCM WAV, then the stored record.
WaveSaveFormat LoadWaveSaveFormatForDialog(const char* settingsSource, uint32_t rate, uint8_t channels);
// Replaces the stored record (1029 bytes) under an exclusive lock, retried
// for 100 ms; false, the file unchanged, when the lock or the write fails.
bool StoreWaveSaveFormat(const WaveSaveFormat& format, const char* path);

bool ShowSaveFormatOptionsDialog(const char* extension, const char* settingsSource, platform::View* ownerView,
                                 uint32_t rate, uint8_t channels, bool showAlways,
                                 const SaveFormatOptionsRequest& request);

// A format's settings panel, embedded in its dialog window.
class LSaveFormatPanel : public LEmbeddedWindow
{
public:
    using LEmbeddedWindow::Create;
    // Stores the panel's values; false keeps the dialog open.
    virtual bool Save() = 0;
    virtual void RestoreDefaults() = 0;
    // The panel's size in points.
    virtual void GetPanelSize(int32_t* width, int32_t* height) const = 0;
    // Builds the panel's controls (called with the pane, x, y).
    virtual LDialogBuildFunction BuildFunction() const = 0;
};

struct SaveFormatPanelContext
{
    const char* extension;
    uint32_t rate;
    uint8_t channels;
    MP3EncoderSettings* mp3;     // ".mp3" and ".rss"
    WaveSaveFormat* waveFormat;  // ".wav"
    OggEncoderSettings* ogg;     // ".ogg", read through its loader
    SpeexEncoderSettings* speex; // ".spx", read through its loader
    FlacEncoderSettings* flac;   // ".flac"
    OpusEncoderSettings* opus;   // ".opus"
    // ".wav": what a save under Auto writes (the sound's own encoding and depth).
    const WaveSaveFormat* waveAuto = nullptr;
};

// Makes the panel of a format, or null while that format has none.
using LSaveFormatPanelMaker = std::unique_ptr<LSaveFormatPanel> (*)(const SaveFormatPanelContext& context);
void SetSaveFormatPanelMaker(LSaveFormatPanelMaker maker);

// The window of a format's dialog: its panel (when one is plugged in), a
// row with Restore Defaults, a gap and the button row. The QuickTime and
// Opus windows keep the places their builders give (and QuickTime's OK
// always reads "OK").
class SaveFormatOptionsDialog : public KROkCaptionDialog
{
public:
    explicit SaveFormatOptionsDialog(const SaveFormatDialogInfo* info, std::unique_ptr<LSaveFormatPanel> panel);

    void Create() override;
    void OnDestroy() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    // Whether this window lays its rows out (all but QuickTime and Opus).
    bool AddsLayoutRows() const;

    const SaveFormatDialogInfo* info;
    std::unique_ptr<LSaveFormatPanel> panel;
    // Runs after the panel accepted OK (the WAV record's store).
    std::function<void()> onConfirmed;
};

// The feed dialog: the root URL and the MP3 settings of the feed's MP3.
inline constexpr const char* kRssPodcastTitle = "RSS Podcast File Settings";
inline constexpr int32_t kRssUrlInputId = 101;
inline constexpr int32_t kRssUrlLabelId = 102;
inline constexpr int32_t kRssMp3SettingsId = 103;
inline constexpr int32_t kRssRestoreDefaultsId = 104;

// The feed's root URL: a scheme, "://", a host, an all-digit port when one is
// given, and a path of unquoted link characters.
bool IsValidFeedRootUrl(const char* url);

class RssPodcastOptionsDialog : public KROkCaptionDialog
{
public:
    RssPodcastOptionsDialog(MP3EncoderSettings* mp3, uint32_t rate, uint8_t channels);
    void Create() override;
    bool OnOK() override;
    void OnCommand(int command, int extraDetail) override;

    MP3EncoderSettings* mp3;
    uint32_t rate;
    uint8_t channels;
};

// Every format window's building function: the separator and the bottom row
// at the window's height (and the feed dialog's own controls).
void LayoutSaveFormatWindow(LWindow* window, int x, int y, bool standAlone);
// The WAV window's bottom: the separator, Restore Defaults (104) and, with
// withButtons, Help, Cancel (Escape) and OK (Return), laid out as one row.
void AddWaveEncoderOptionsButtons(LWindow* dialog, int x, int y, bool withButtons);
void LayoutRssPodcastWindow(LWindow* window, int x, int y, bool standAlone);
