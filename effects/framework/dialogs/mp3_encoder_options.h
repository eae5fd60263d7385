#pragma once

// The "MP3 Encoder Options" dialog: a page of encoder controls that edits an
// MP3EncoderSettings record in place, hosted by a plain frame or by the
// frame that also asks whether to re-encode an MP3 or keep lossless editing.
// The page keeps a private folder in the caches folder for its preview file
// and borrows the caller's player, handing its listener back when it goes.

#include "audio/io/save/encoder_settings.h"
#include "audio/stream/sound_source.h"
#include "core/threads/main_thread_handoff.h"
#include "core/threads/thread.h"
#include "playback/player/player.h"
#include "toolkit/paint/dialogs/effect_preview_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/frames/embedded_window.h"

#include <cstdint>
#include <string>

// What a caller hands the dialog.
struct MP3OptionsContext
{
    char okText[260] = "OK";
    // On entry: show the edit-mode frame with lossless editing chosen. After
    // OK there: 1 when lossless editing was chosen.
    uint8_t losslessMode = 0;
    uint8_t warnLowQuality = 0;
    uint16_t minimumKbps = 0;
    uint8_t meetsMinimum = 1; // written by the page
    uint8_t previewWanted = 0;
    LSoundSource previewSource;
    LSoundPlayer* player = nullptr;
};

// Page control ids.
enum : int32_t
{
    kMP3CbrRadioId = 10002,
    kMP3CbrRateId = 10004,
    kMP3CbrRateLabelId = 10005,
    kMP3VbrRadioId = 10007,
    kMP3VbrQualityId = 10009,
    kMP3VbrQualityLabelId = 10010,
    kMP3VbrMinId = 10011,
    kMP3VbrMinLabelId = 10012,
    kMP3VbrMaxId = 10013,
    kMP3VbrMaxLabelId = 10014,
    kMP3NoteId = 10015,
    kMP3ChannelModeId = 10019,
    kMP3ChannelModeLabelId = 10020,
    kMP3CrcId = 10021,
    kMP3HighQualityId = 10022,
    kMP3PreviewGroupId = 10023,
};

// Frame ids.
enum : int32_t
{
    kMP3RestoreDefaultsId = 102,     // plain frame
    kMP3ReencodeRadioId = 102,       // edit-mode frame
    kMP3LosslessRadioId = 104,       // edit-mode frame
    kMP3EditRestoreDefaultsId = 105, // edit-mode frame
};

inline constexpr const char* kMP3TooFarApartMessage =
    "Your VBR minimum and maximum bitrates are too far apart, which will cause problems with the encoder. "
    "The minimum rate must be above 32 or the maximum rate below 160.";
inline constexpr const char* kMP3LowQualityNote =
    "You are attempting to use a low quality compression setting which will make the audio deteriorate. "
    "Use %u kbps or higher for better quality.";
inline constexpr unsigned kMP3GoodQualityKbps = 192;
inline constexpr const char* kMP3MaxBelowMinMessage =
    "Your VBR maximum bitrate cannot be smaller than the minimum bitrate.";

// Preview strip ids.
enum : int32_t
{
    kMP3PreviewStripId = 9001,
    kMP3PreviewPlayId = 9002,
    kMP3PreviewReloadId = 9003,
};

// Preview button pictures. Play and reload switch between the first set
// (play/stop and the frames' dimming) and the second (the refresh of the
// buttons' state).
inline constexpr int kMP3PlayImage = 631;
inline constexpr int kMP3PlayDimmedImage = 632;
inline constexpr int kMP3StopImage = 633;
inline constexpr int kMP3ReloadImage = 634;
inline constexpr int kMP3ReloadDimmedImage = 635;
inline constexpr int kMP3RefreshPlayImage = 405;
inline constexpr int kMP3RefreshPlayDimmedImage = 406;
inline constexpr int kMP3RefreshStopImage = 407;
inline constexpr int kMP3RefreshReloadChangedImage = 409;
inline constexpr int kMP3RefreshReloadImage = 410;

// Player error codes the preview reports in a box.
enum : int32_t
{
    kMP3PlayErrorUnsupportedRate = 1,
    kMP3PlayErrorExclusiveMode = 11,
};

// The preview machinery's part of the page: whether a preview can be had,
// the private folder and file, the decoded preview and the borrowed player.
// The page is also the thread that makes the preview (and that thread's
// task context, so stopping it cancels the encoding); controls are touched
// on the main thread only, the thread handing its requests over.
class MP3PreviewPage : public LEmbeddedWindow,
                       public LSoundPlayerNotify,
                       public LThread,
                       public LWindowEventHandler,
                       private LQueuedNotifyDataHandler
{
public:
    explicit MP3PreviewPage(MP3OptionsContext* context);
    ~MP3PreviewPage() override;

    // When its frame is ready: applies the settings and makes the first
    // preview without playing it.
    void OnFrameReady();
    void OnDestroy() override;
    void OnCommand(int command, int extraDetail) override;

    // Creates the strip's controls in the preview group and takes the
    // player's listener.
    void SetupPreviewControls();
    // Applies the settings and makes a new preview on the thread (which
    // then asks for it to be played).
    void RegeneratePreview();
    void TogglePlay();
    // A click on the waveform: playing restarts there, stopped only moves.
    void SeekPreview(int64_t frame);
    // Reload only with changed settings; play only over a finished waveform.
    void UpdatePreviewButtons();
    // Stops the player and shows the box of a device error the player
    // reported when it started (codes 1 and 11; others pass).
    void ReportPlayError(int32_t code);
    // Frames of the preview at a player time, in integer steps so long
    // previews do not drift.
    static int64_t PlayLineFrames(int64_t milliseconds, int64_t rate);
    int ButtonImage(int32_t id) const;
    void SetButtonImage(int32_t id, int image);

    // Player and strip reports (main thread).
    void OnPlayStopped(int64_t context) override;
    void OnPlayTime(const int64_t* milliseconds, int64_t context) override;
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;
    // Makes and opens a new preview file; the derived page encodes.
    virtual bool CreatePreviewFile() { return false; }

    bool skipNextPlay = false;

    bool previewAvailable = false;
    // Set by every change of the settings and at creation; cleared when a
    // preview is started.
    bool settingsChanged = true;
    bool ready = false;
    int32_t previewX = 0, previewY = 0, previewWidth = 0;
    // "<caches>/0XXXXXX", owner-only; empty when it could not be made.
    std::string tempFolder;
    std::string previewFile;
    LSoundSource previewStream;
    KREffectPreviewView previewView;
    LSoundPlayer* player = nullptr;
    LSoundPlayerNotify* savedListener = nullptr;

protected:
    // Stops the player and gives it its listener back; once.
    void ReleasePlayer();
    void Run() override;
    // Replaces the preview (the old file deleted); any thread.
    void TakePreview(const LSoundSource& sound, const std::string& path);
    LLockObject previewLock_;

private:
    void OnNotifyData(uint32_t code, const void* data, uint64_t lengthOrValue) override;
    void HandOffRedraw();
    bool released_ = false;
    bool handoff_ = false;
    bool registered_ = false;
};

class MP3EncoderOptionsPage : public MP3PreviewPage
{
public:
    MP3EncoderOptionsPage(MP3EncoderSettings* settings, MP3OptionsContext* context);
    ~MP3EncoderOptionsPage() override;

    void Create() override;
    // Writes the controls into the record and stores it; false (and the
    // store untouched) for a VBR range the encoder cannot take.
    bool OnOK() override;
    bool CanClose() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    // Encodes the preview source with the page's settings into a new file
    // of the private folder and opens it; one channel for "Mono".
    bool CreatePreviewFile() override;

    void RestoreMP3Defaults();
    // The option rows under each bitrate radio: an indent of three average
    // characters, then a column of label and list rows with spacers between.
    void LayoutOptionColumns();
    // With a context that asks for it: the note under the lists while a rate
    // examined (the VBR pair for either VBR list, else the one list) is
    // below 192 kbps, and meetsMinimum cleared while one is below the
    // caller's minimum.
    void ShowLowQualityNote(int32_t id);
    // The text of the last refusal; empty after a success.
    const std::string& LastRefusal() const { return lastRefusal_; }

    MP3EncoderSettings* settings;
    MP3OptionsContext* context;
    bool cancelled = false;

private:
    int32_t SelectedKbps(int32_t id) const;
    std::string lastRefusal_;
    BubbleTip tip_;
};

// The page's controls at their places (560 x 550 points).
void BuildMP3EncoderOptionsPageControls(LWindow* window, int x, int y, bool create);
// The frames' builders: the dark appearance, the controls of the form (the
// standard buttons only when asked for), then the bottom row arranged over
// (x s, y s, W s, R s + n(1.23 L) + n(0.94 L)).
void BuildMP3OptionsDialogControls(LWindow* window, int x, int y, bool create);
void BuildMP3LosslessDialogControls(LWindow* window, int x, int y, bool create);
// That rectangle in device pixels for a frame of width W and row offset R.
void MP3ButtonRowRect(LWindow* window, int x, int y, int dialogWidth, int rowOffset, int* rx, int* ry,
                      int* rw, int* rh);
LDialogGenData MP3OptionsDialogRecord();
LDialogGenData MP3LosslessDialogRecord();

class MP3EncoderOptionsDialog : public LLayoutWindow
{
public:
    explicit MP3EncoderOptionsDialog(MP3EncoderOptionsPage* page);
    ~MP3EncoderOptionsDialog() override;

    void Create() override;
    bool OnOK() override;
    void OnReady() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void OnDestroy() override;
    void ShowHelp() override;

    char okLabel[260] = "OK";
    MP3EncoderOptionsPage* page;
};

class MP3EditModeDialog : public MP3EncoderOptionsDialog
{
public:
    MP3EditModeDialog(MP3EncoderOptionsPage* page, uint8_t* losslessMode);

    void Create() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;

    uint8_t* losslessMode;
};

// Runs the edit-mode frame when the context asks for lossless mode, else the
// plain one; true when it ended with OK.
bool ShowMP3EncoderOptionsDialog(MP3EncoderSettings* settings, platform::View* ownerView,
                                 MP3OptionsContext* context);
// The podcast's MP3 settings in the plain frame (no preview, no note); OK
// stores them.
bool ShowPodcastMP3Options(MP3EncoderSettings* settings, platform::View* parentView);
