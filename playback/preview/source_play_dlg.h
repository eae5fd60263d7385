#pragma once

// The player window over a sound provider that may stand for a list of
// tracks: with the provider's track flags its "|<" and ">|" buttons (and
// Home and End) become previous and next track, which end the window and
// tell the caller which way to go.

#include "playback/preview/play_dlg.h"
#include "toolkit/window/base/window_manager.h"

#include <vector>

// Where one of the player's controls goes, in client pixels.
struct PlayerControlPlace
{
    int32_t id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool shown = true;
};

// Also the resizable stand-alone player of the last saved file: its controls
// follow the window's size, and it says once, right after it opens, when
// there is no output device.
class KRSourcePlayDlg : public PlayDlg, public LResizable
{
public:
    static constexpr uint32_t kDeviceCheckTimer = 200;

    // Provider flags beside PlayDlgSoundProvider::kWideVolumeRange.
    static constexpr uint32_t kSingleSource = 4; // no second stream: no waveform strip
    static constexpr uint32_t kPreviousTrack = 0x20;
    static constexpr uint32_t kNextTrack = 0x40;
    // Written into the track result.
    static constexpr int kTrackPrevious = 2;
    static constexpr int kTrackNext = 3;

    // trackResult may be null.
    KRSourcePlayDlg(PlayDlgSoundProvider* provider, int* trackResult);

    bool HasTrackButtons() const { return trackButtons_; }
    void Create() override;
    void Destroy() override;
    void OnCommand(int command, int extra) override;
    // F5 is taken and does nothing (it would reach the main window).
    bool TranslateKey(LKey key) override;
    void OnTimer(uint32_t id) override;
    void OnSize(int32_t clientWidth, int32_t clientHeight) override { ArrangeControls(clientWidth, clientHeight); }

    // Places controls 102 to 114 for a client size in pixels.
    void ArrangeControls(int width, int height);
    // The places for a client W x H with character width cw and height F in
    // pixels: the waveform (105) on top, capped at 2048 pixels and centred,
    // the position slider, then the information column (time, meter,
    // volume, device) beside the two button rows, or above them in a
    // portrait window taller than 17 character heights.
    static std::vector<PlayerControlPlace> Arrange(int W, int H, double cw, double F, bool withPreview);

    int* trackResult;
    bool trackChosen = false;

private:
    bool trackButtons_;
};
