#pragma once

// Laying a copied clip over a document: the direct mix (the clip summed in
// with a gain and a pan), and the time plan of a background bed laid under a
// voice with a lead-in, a lead-out and levels per section.

#include "audio/storage/cut_list.h"
#include "audio/stream/fade.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <cstdint>

class KREditDocument;
class LTaskContext;

// Whole decibels; -127 is silence.
constexpr int8_t kSilentDb = -127;
double DbToGain(int8_t db);

// Integer conversions at a rate, truncating; 0 for a rate that is not positive.
int64_t FramesFromMs(int64_t ms, int32_t rate);
int64_t MsFromFrames(int64_t frames, int32_t rate);

// What the user chose for a background bed; the plan is built from it.
struct BackgroundMixChoices
{
    bool fixedVolume = false;
    int8_t bodyLevel = 0;
    int8_t duckLevel = 0;
    bool duck = false;
    int32_t leadInMode = 0; // 0 none, 1 fixed lead-in, 2 lead-in adjusted for a total
    int64_t leadInMs = 0;
    int8_t leadInLevel = 0;
    int32_t leadOutMode = 0;   // 0 none, 1 with the background's end, 2 fixed, 3 adjusted for a total
    int32_t leadOutAdjust = 0; // mode 3: 0 move the start, 1 shorten, 2 fade out
    int64_t leadOutMs = 0;
    int8_t leadOutLevel = 0;
};

// A stored level as a signed byte: above 127 is 127, below -126 silence.
int8_t ClampDbSetting(int64_t value);
// The "PasteBackground" choices as stored (defaults where absent).
BackgroundMixChoices ReadBackgroundMixChoices();

// Times in ms on the finished mix, 0 at the background's first frame.
struct BackgroundMixPlan
{
    uint8_t fixedVolume = 0;
    int8_t bodyLevel = 0;
    int8_t duckLevel = 0;
    uint8_t duck = 0;
    int32_t leadInMode = 0;
    int64_t leadInMs = 0;
    int8_t leadInLevel = 0;
    int32_t leadOutMode = 0;
    int32_t leadOutAdjust = 0;
    int64_t leadOutMs = 0;
    int8_t leadOutLevel = 0;
    int64_t totalMs = 0;
    int64_t voiceMs = 0;
    int64_t extraMs = 0;
    int64_t voiceStartMs = 0;
    int64_t voiceEndMs = 0;
    int64_t mixEndMs = 0;
    uint8_t shortenBackground = 0;
    uint8_t fadeOutBackground = 0;
    int64_t backgroundPadMs = 0;

    // The plan for a background of backgroundMs under a voice of voiceMs.
    static BackgroundMixPlan Build(const BackgroundMixChoices& choices, int64_t backgroundMs,
                                   int64_t voiceMs);

    // The plan from the stored "PasteBackground" choices for the clip under
    // a voice of voiceMs.
    static BackgroundMixPlan FromSettings(const LCutListAudio& clip, int64_t voiceMs);

    static void PlaceLeadIn(BackgroundMixPlan* plan);
    static void ApplyLeadOut(BackgroundMixPlan* plan);
    // The background must reach ms: pads it and grows the total.
    void Extend(int64_t ms);

private:
    int64_t backgroundMs_ = 0; // the background's own length before padding
};

// The ducking stage of a background bed: the section [vs, ve) of the
// background is rendered ducked by duckLevel under the voice (the document's
// sound over its selection) and put back; a failed render puts the section
// back as it was. 0 done, 1 cancelled, 2 failed.
int DuckBackgroundUnderVoice(LTaskContext* task, LCutListAudio* background, LSoundTime vs, LSoundTime ve,
                             const KREditDocument& voice, int8_t duckLevel);

struct PasteMixRequest
{
    KREditDocument* document = nullptr;
    LCutListAudio* clip = nullptr;
    int8_t volume = 0; // dB
    int32_t pan = 50;  // 0 full left, 50 centre, 100 full right
};

// The gain of each channel for a clip mixed in: g x sqrt(2) x cos and sin of
// pan / 100 x pi / 2 on two channels, g on every channel otherwise.
void PasteMixGains(int8_t volume, int32_t pan, uint8_t channels, float* gains);

// Sums the clip into the document from the selection start for the clip's
// length (silence added at the selection end for a longer clip) and puts the
// mix in place of that range. 0 done, 1 cancelled, 2 failed; the document is
// unchanged unless 0.
int ApplyPasteMix(LTaskContext* task, const PasteMixRequest& request);

// The direct mix in a progress window titled by its command ("Paste Mix",
// "Mix File").
class PasteMixTask : public LTaskWorker
{
public:
    PasteMixTask(LWindow* owner, PasteMixRequest* request, const char* title = "Paste Mix")
        : LTaskWorker(owner, title, 0), request(request)
    {
    }
    void Run() override { result = request ? ApplyPasteMix(this, *request) : 2; }

    PasteMixRequest* request;
    int32_t result = 0;
};

struct CrossfadeRequest
{
    KREditDocument* document = nullptr;
    int64_t fadeOutStartMs = 0;
    int64_t fadeOutLengthMs = 0;
    int64_t fadeInStartMs = 0;
    int64_t fadeInLengthMs = 0;
    int64_t gapMs = 0; // negative: the two regions overlap
    uint32_t fadeOutCurve = kFadeLinear;
    uint32_t fadeInCurve = kFadeLinear;
    bool replaceWhole = false;
    FadeEffect fadeIn;  // filled by the call
    FadeEffect fadeOut; // filled by the call
};

// Fades the fade-out region down and the fade-in region up over one stretch
// (limited above at full scale) and puts it in place of everything from the
// fade-out start to the fade-in region's end, or of the whole sound; the mix
// is selected. 0 done, 1 cancelled, 2 failed; the document is unchanged
// unless 0.
int ApplyCrossfade(LTaskContext* task, CrossfadeRequest* request);
