#pragma once

// The fade and trim parameter dialogs of the fade commands and the command
// list: the curve, the fade length (with an end trim) and the automatic
// trim threshold. Settings are written only on OK.

#include "editor/commands/dialogs/small_param_dialogs.h"

#include <cstdint>

// Fade kinds: 0 fade in, 1 fade in and trim, 2 fade in at a clip start,
// 3 fade out, 4 fade out and trim, 5 fade out at a clip end.
constexpr int32_t kFadeKindCount = 6;
extern const char* const kFadeCurveNames[4];

// The command list's fade record (32 bytes in the command's buffer).
struct FadeParams
{
    int64_t lengthMs = 0;
    int32_t curve = 0;
    int32_t reserved = 0;
    int64_t endTrimMs = 0;
    uint8_t confirmed = 0; // set by the command-list editor after OK
    uint8_t padding[7] = {};
};
static_assert(sizeof(FadeParams) == 32);

// Ids.
constexpr int32_t kFadeTypeListId = 101;
constexpr int32_t kFadeLengthInputId = 104;
constexpr int32_t kFadeLengthCurveListId = 106;
constexpr int32_t kFadeTrimInputId = 110;
constexpr int32_t kTrimThresholdInputId = 102;

// Whether the kind's prompt setting is on ("Effects"/"FadeInPrompt" or
// "FadeOutPrompt": set and not starting with '0').
bool IsFadePromptOn(int32_t kind);
// The stored curve of the kind ("FadeInType" / "FadeOutType", default 0).
int32_t StoredFadeType(int32_t kind);

// The trim threshold the trim itself accepts.
constexpr int32_t kTrimThresholdMin = -40;
constexpr int32_t kTrimThresholdMax = -12;
constexpr int32_t kTrimThresholdDefault = -30;

class FadeTypeDlg : public KRSmallParamDialog
{
public:
    FadeTypeDlg(int32_t kind, const char* title) : kind_(kind), title_(title ? title : "") {}
    void Create() override;
    bool OnOK() override;
    bool listShown = false;

private:
    int32_t kind_;
    std::string title_;
};

class FadeLengthDlg : public KRSmallParamDialog
{
public:
    FadeLengthDlg(int32_t kind, FadeParams* params, bool trim) : kind_(kind), params_(params), trim_(trim)
    {
        helpTopic = "fading";
    }
    void Create() override;
    bool OnOK() override;

private:
    int32_t kind_;
    FadeParams* params_;
    bool trim_;
};

class AutoTrimThresholdDlg : public KRSmallParamDialog
{
public:
    AutoTrimThresholdDlg() { helpTopic = "trim"; }
    void Create() override;
    bool OnOK() override;
};

// The fade prompt without a selection: the duration (and for the trims the
// start) typed as times, the curve row while the kind's prompt is on.
constexpr int32_t kFadePromptTextId = 101;
constexpr int32_t kFadeDurationId = 104;
constexpr int32_t kFadeStartId = 107;
constexpr int32_t kFadeEndId = 110;
constexpr int32_t kFadePromptCurveListId = 113;
constexpr int32_t kFadePromptWidth = 560;
constexpr int32_t kFadePromptHeight = 301;

// How far the prompt closes up for a kind at font height fh (points): the
// curve row moves up by (a + b) per hidden time row, the button row by
// c x a, and the height shrinks by b + (c + 1) x a, with a = round(1.29 fh),
// b = round(0.59 fh) and c = 1 + the hidden rows (curve row included).
struct FadePromptCloseUp
{
    int hiddenTimeRows = 0;
    int curveShift = 0;
    int buttonShift = 0;
    int heightLoss = 0;
};
FadePromptCloseUp ComputeFadePromptCloseUp(int32_t kind, bool curveShown, double fh);
const char* FadePromptTitle(int32_t kind);

class FadePromptDlg : public KRSmallParamDialog
{
public:
    FadePromptDlg(int32_t kind, int64_t endMs) : kind(kind), endMs(endMs) { helpTopic = "fading"; }
    void Create() override;
    bool OnOK() override;

    int32_t kind;
    int64_t startMs = 0;
    int64_t endMs;
    int64_t durationMs = 0;
    FadePromptCloseUp applied; // what Create moved
};

// True on "Fade"; the typed duration and start in ms.
bool RunFadePromptDialog(platform::View* owner, int32_t kind, int64_t endMs, int64_t* startMs,
                         int64_t* durationMs);

// "Fade Settings" (or title): the kind's curve.
bool RunFadeTypeDialog(platform::View* owner, int32_t kind, const char* title);
// "Fade Setting": kind 0 fade in, 1 fade out; length and curve in params.
bool RunFadeLengthDialog(platform::View* owner, int32_t kind, FadeParams* params);
// The same with the end-trim length.
bool RunFadeLengthTrimDialog(platform::View* owner, int32_t kind, FadeParams* params);
// "Auto Trim Threshold": "Settings"/"AutoTrimThreshold".
bool RunAutoTrimThresholdDialog(platform::View* owner);
