#include "playback/preview/source_play_dlg.h"

#include "toolkit/window/base/geometry.h"

namespace {

uint32_t FlagsOf(PlayDlgSoundProvider* provider)
{
    return provider ? provider->Flags() : 0;
}

} // namespace

KRSourcePlayDlg::KRSourcePlayDlg(PlayDlgSoundProvider* p, int* result)
    : PlayDlg(p, (FlagsOf(p) & kSingleSource) == 0), trackResult(result),
      trackButtons_((FlagsOf(p) & (kPreviousTrack | kNextTrack)) != 0)
{
}

void KRSourcePlayDlg::Create()
{
    PlayDlg::Create();
    if (!trackButtons_ || !view)
        return;
    LControl::SetToolTip(this, kPlayDlgToStart, "Previous Track", nullptr, 0);
    LControl::SetToolTip(this, kPlayDlgToEnd, "Next Track", nullptr, 0);
}

void KRSourcePlayDlg::OnCommand(int command, int extra)
{
    if (trackButtons_ && (command == kPlayDlgToStart || command == kPlayDlgToEnd)) {
        if (trackResult)
            *trackResult = command == kPlayDlgToStart ? kTrackPrevious : kTrackNext;
        trackChosen = true;
        EndDialog(int(('o' << 24) | ('k' << 16) | (' ' << 8) | ' '));
        return;
    }
    PlayDlg::OnCommand(command, extra);
}
