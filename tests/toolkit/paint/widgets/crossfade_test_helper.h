#pragma once

// Shared set-up of the crossfade clip view tests: a root whose units are 5
// pixels across and 10 down, so a 336 x 150 view gets a 300-pixel wave
// rectangle from x 18 to 318 (rows 12 to 123), and the worked crossfade: a
// 60 s fading-out clip with its 4 s fade at 53 s and a 1 s gap, and a 32 s
// fading-in clip with its 4 s fade at 2 s.

#include "../views/views_test_helper.h"
#include "audio/storage/cut_list.h"
#include "toolkit/paint/widgets/crossfade_clip_view.h"

namespace crossfadetest {

class Root : public viewtest::TestRoot
{
public:
    Root() : viewtest::TestRoot(336, 150) {}
    int32_t UnitsToPixelsX(float u) override { return int32_t(u * 5 + 0.5f); }
    int32_t UnitsToPixelsY(float u) override { return int32_t(u * 10 + 0.5f); }
};

constexpr float kWaveLeft = 18;
constexpr float kWaveRight = 318;

// A silent edit list of the given length.
inline void MakeSilentClip(LCutListAudio* list, int32_t rate, int64_t ms)
{
    list->SetFormat(rate, 2);
    list->InsertSilence(0, CrossfadeMsToFrames(ms, rate));
}

// The owner's order: the clip, the fades, the fade-out view's range, then the
// fade-in view's range from it.
inline void SetUpWorkedCrossfade(KRFadeOutClipView* out, const LCutListAudio* outClip, KRFadeInClipView* in,
                                 const LCutListAudio* inClip)
{
    const int64_t fadeOutStart = 53000, fadeOutLength = 4000, gap = 1000;
    const int64_t fadeInStart = 2000, fadeInLength = 4000;
    out->SetClip(outClip);
    out->SetFade(fadeOutStart, fadeOutLength, fadeOutStart + std::min(gap, fadeOutLength),
                 32000 - fadeInStart, fadeInLength);
    out->SetViewRange(0, 0);
    if (in) {
        in->SetClip(inClip);
        in->SetFade(fadeInStart, fadeInLength, out->mixPoint, fadeOutStart + fadeOutLength, fadeOutLength);
        in->SetViewRange(out->viewStart, out->viewSpan);
    }
}

} // namespace crossfadetest
