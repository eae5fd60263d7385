#pragma once

// The player window over a sound provider that may stand for a list of
// tracks: with the provider's track flags its "|<" and ">|" buttons (and
// Home and End) become previous and next track, which end the window and
// tell the caller which way to go.

#include "playback/preview/play_dlg.h"

class KRSourcePlayDlg : public PlayDlg
{
public:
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
    void OnCommand(int command, int extra) override;

    int* trackResult;
    bool trackChosen = false;

private:
    bool trackButtons_;
};
