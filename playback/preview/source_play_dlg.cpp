/*
 * Adds track buttons, a resizable layout and an output device check to the base player window. The
 * provider's flags are read at construction and decide whether there is a second stream for the
 * strip and whether the two end buttons change tracks. Arrange only computes places, while
 * ArrangeControls applies them, both from Create and on each size change. Create also registers
 * the window as the resizable handler and starts a timer for the device check; Destroy takes the
 * registration back.
 */
#include "playback/preview/source_play_dlg.h"
#include "core/formats/rounding.h"
#include "platform/ui/event_keys.h"

#include "toolkit/window/base/geometry.h"

#include <algorithm>
#include <cmath>

namespace {

uint32_t FlagsOf(PlayDlgSoundProvider* provider)
{
    return provider ? provider->Flags() : 0;
}

} // namespace

// A null provider counts as flags 0: two streams and no track buttons. Either track flag alone is
// enough to turn both end buttons into track buttons.
KRSourcePlayDlg::KRSourcePlayDlg(PlayDlgSoundProvider* p, int* result)
    : PlayDlg(p, (FlagsOf(p) & kSingleSource) == 0), trackResult(result),
      trackButtons_((FlagsOf(p) & (kPreviousTrack | kNextTrack)) != 0)
{
    LResizable::window = this;
}

void KRSourcePlayDlg::Create()
{
    PlayDlg::Create();
    if (view) {
        int width = 0, height = 0;
        GetSize(&width, &height);
        ArrangeControls(width, height);
        if (LMacWindowManager* manager = GetWindowManager(this))
            manager->SetResizableHandler(this);
        if (hasStrip) {
            // The strip was sized by the arrangement: its columns start over
            // at that width, computed in the background, on the strip's own
            // stream (a provider may hand out its streams in turn, so asking
            // again could give the player's).
            SetPlayPosition(0);
            // An empty or failed strip stream is not handed over; the worker is then restarted
            // with null.
            const bool usable = !stripSound.IsEmpty() && stripSound->GetStatus() == kStreamOk;
            strip.RestartWorker(usable ? &stripSound : nullptr, kThreadPriorityBackground);
        }
    }
    // On the next pass of the run loop, once the window is on screen.
    SetTimer(kDeviceCheckTimer, 0);
    if (!trackButtons_ || !view)
        return;
    LControl::SetToolTip(this, kPlayDlgToStart, "Previous Track", nullptr, 0);
    LControl::SetToolTip(this, kPlayDlgToEnd, "Next Track", nullptr, 0);
}

void KRSourcePlayDlg::OnCommand(int command, int extra)
{
    if (trackButtons_ && (command == kPlayDlgToStart || command == kPlayDlgToEnd)) {
        // The direction is stored before the dialog ends, so the caller finds it when the modal
        // call returns. trackChosen records the choice even when trackResult is null.
        if (trackResult)
            *trackResult = command == kPlayDlgToStart ? kTrackPrevious : kTrackNext;
        trackChosen = true;
        EndDialog(int(('o' << 24) | ('k' << 16) | (' ' << 8) | ' '));
        return;
    }
    PlayDlg::OnCommand(command, extra);
}

void KRSourcePlayDlg::Destroy()
{
    // Unregisters only itself: if another handler has been set since, it stays in place.
    if (LMacWindowManager* manager = GetWindowManager(this); manager && manager->ResizableHandler() == this)
        manager->SetResizableHandler(nullptr);
    PlayDlg::Destroy();
}

bool KRSourcePlayDlg::TranslateKey(LKey key)
{
    if (key.KeyCode() == platform::kKeyF5 && key.Modifiers() == 0)
        return true;
    return PlayDlg::TranslateKey(key);
}

void KRSourcePlayDlg::OnTimer(uint32_t id)
{
    if (id == kDeviceCheckTimer) {
        // Killed on its first tick, so the check runs once for each Create.
        KillTimer(id);
        CheckPlaybackDevice();
        return;
    }
    PlayDlg::OnTimer(id);
}

std::vector<PlayerControlPlace> KRSourcePlayDlg::Arrange(int W, int H, double cw, double F, bool withPreview)
{
    // u is the margin, Ls the slider height and Lb the height of a text row. With cw 8 and F 16
    // they are 4, 21 and 29 pixels.
    const int u = RoundHalfAwayFromZero(0.5 * cw), Ls = RoundHalfAwayFromZero(1.29 * F),
              Lb = RoundHalfAwayFromZero(1.8 * F);
    const bool tall = W < H && H > RoundHalfAwayFromZero(17 * F);
    if (tall)
        H -= RoundHalfAwayFromZero(1.25 * F);
    // The controls take up to 12 character heights, or 25 in the tall layout, and the strip gets
    // the rest. A 640 x 480 window with F 16 gives 192 and 288.
    const int below = std::min(H, RoundHalfAwayFromZero((tall ? 25 : 12) * F));
    const int wh = withPreview ? H - below : 0;
    const int Wc = W - 2 * u;
    std::vector<PlayerControlPlace> out;
    if (wh > 0) {
        const int pw = std::min(Wc, 2048);
        out.push_back({kPlayDlgStrip, Wc > 2048 ? u + (Wc - 2048) / 2 : u, u, pw, wh, true});
    } else {
        out.push_back({kPlayDlgStrip, 0, 0, 0, 0, false});
    }
    out.push_back({kPlayDlgPosition, u, wh + 2 * u, Wc, Ls, true});
    const int y1 = wh + 3 * u + Ls;

    // In the wide layout the buttons take the left half and the information column the right. For
    // W 640 and u 4, hw is 316, x 328 and cwid 308, so the column ends at 636, one margin from the
    // edge.
    const int hw = Wc / 2;
    const int x = tall ? 2 * u : hw + 3 * u;
    const int cwid = tall ? Wc - 2 * u : hw - 2 * u;
    const int rowWidth = tall ? Wc : hw;
    const int rows = (H - y1 - 2 * u) / (tall ? 2 : 1);
    // Time, meter and volume share equally what the margins and the device row leave over.
    const int h3 = (rows - 2 * u - Lb) / 3;

    const int yI = tall ? y1 : y1 + RoundHalfAwayFromZero(0.13 * F);
    out.push_back({kPlayDlgTime, x, yI, cwid, h3, true});
    const int yA = yI + h3 + u;
    out.push_back({kPlayDlgMeter, x, yA, cwid, std::min(h3, H - 4 * u - yA), true});
    const int yB = yA + h3 + u;
    const int hv = tall ? Lb : h3;
    out.push_back({kPlayDlgVolume, x, yB, cwid, hv, true});
    const int yC = yB + hv + u;
    out.push_back({kPlayDlgDevice, x, yC, cwid, Lb, true});

    const int yT = tall ? yC + 2 * u + Lb : y1;
    // The two button rows split the remaining height 55 to 45; 151 pixels give 83 and 67 after
    // truncation.
    const int a = H - 2 * u - yT;
    const int first = int(0.55 * a), second = int(0.45 * a);
    const int w3 = cwid / 3;
    out.push_back({kPlayDlgPlay, u, yT, w3, first, true});
    out.push_back({kPlayDlgPause, w3 + 2 * u, yT, w3, first, true});
    out.push_back({kPlayDlgStop, 2 * w3 + 3 * u, yT, w3, first, true});
    const int y2 = yT + u + first;
    const int w4 = (rowWidth - 3 * u) / 4;
    out.push_back({kPlayDlgToStart, u, y2, w4, second, true});
    out.push_back({kPlayDlgRewind, w4 + 2 * u, y2, w4, second, true});
    out.push_back({kPlayDlgForward, 2 * w4 + 3 * u, y2, w4, second, true});
    out.push_back({kPlayDlgToEnd, 3 * w4 + 4 * u, y2, w4, second, true});
    return out;
}

void KRSourcePlayDlg::ArrangeControls(int width, int height)
{
    if (!view)
        return;
    // A hidden strip is not moved and keeps its old rectangle.
    for (const PlayerControlPlace& p : Arrange(width, height, charWidthPixels, charHeightPixels, hasStrip)) {
        if (p.id == kPlayDlgStrip)
            ShowControls(this, p.id, p.id, p.shown);
        if (p.shown)
            MoveControl(this, p.id, p.x, p.y, p.width, p.height);
    }
}
