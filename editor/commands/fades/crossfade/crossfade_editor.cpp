/*
 * Lets the user place a fade-out and a fade-in over two clips, hear the mix and accept it. The
 * clip views and the number fields show the same values: a change in one is copied to the other,
 * and the Refresh functions raise the changed flag when a view had to move. That flag decides
 * whether preview and OK process the job again or reuse its result. Beat and phase matching work
 * by moving the gap. While the dialog lives it is the player's listener, so playback comes back to
 * it as callbacks.
 */
#include "editor/commands/fades/crossfade/crossfade_editor.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cut_point.h"
#include "audio/storage/peak_file.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "core/threads/task_context.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/paint/widgets/button_views.h"
#include "toolkit/paint/widgets/control_views.h"
#include "toolkit/paint/widgets/crossfade_clip_view.h"
#include "toolkit/paint/widgets/spin_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <algorithm>
#include <cstring>
#include <functional>

using namespace viewmsg;

const char* const kCrossfadeStartsTip = "Enter your Fade Out and Fade In start times or adjust by moving the "
                                        "points in the above waveform. You can "
                                        "also cancel to highlight a selection on the main waveform first";

namespace {

constexpr int32_t kGapStep = 250; // the gap field's arrow step

// A box with a tick and its caption; a click turns it over before the
// command goes out, so the owner reads the new state.
class CrossfadeCheckBox : public LViewButton
{
public:
    CrossfadeCheckBox(LViewContainer* parent, int32_t id, const LViewBox& rect)
        : LViewButton(parent, id, rect, 0)
    {
    }
    void SendCommand() override
    {
        toggled = !toggled;
        Invalidate();
        LViewButton::SendCommand();
    }
    void Paint(LPaintContext& c) override
    {
        const float h = float(int32_t(bounds.Height()));
        // The box is 60% of the height but at least 8 pixels: a height of 20 gives a side of 12.
        const float side = std::max(8.0f, float(int32_t(h * 0.6f)));
        const float x = float(int32_t(bounds.x1)) + 0.5f,
                    y = float(int32_t(bounds.y1 + (h - side) / 2)) + 0.5f;
        const LGuiColorAlpha white{textColour.rgb, 255};
        c.FillRect(LGuiSolidBrush(LGuiColorAlpha{(hover ? hoverBackground : background).rgb, 255}), x, y,
                   side, side);
        c.StrokeRect(x, y, x + side, y + side, LGuiSolidBrush(white), nullptr);
        if (toggled) {
            c.DrawLineWithBrush(LGuiSolidBrush(white), x + side * 0.2f, y + side * 0.5f, x + side * 0.42f,
                                y + side * 0.75f, 2);
            c.DrawLineWithBrush(LGuiSolidBrush(white), x + side * 0.42f, y + side * 0.75f, x + side * 0.82f,
                                y + side * 0.22f, 2);
        }
        c.SelectFont(font);
        float box[4] = {x + side + side * 0.6f, bounds.y1, bounds.x2, bounds.y2};
        const int f[4] = {0, 1, 0, 0};
        c.DrawTextInRect(caption, box, f, LGuiSolidBrush(white));
    }
};

// Runs a callback as a worker task. The status starts as cancelled, so a task that ends before Run
// has finished counts as cancelled by the user.
class EditorTask : public LTaskWorker
{
public:
    EditorTask(LWindow* owner, const char* title, std::function<uint32_t(LTaskContext*)> run)
        : LTaskWorker(owner, title, 0), run_(std::move(run))
    {
    }
    void Run() override { status = run_(this); }
    uint32_t status = kCrossfadeCancelled;

private:
    std::function<uint32_t(LTaskContext*)> run_;
};

// A null view is ignored, which lets callers pass the result of FindChild unchecked.
void Send(LView* v, uint32_t code, uint64_t value)
{
    if (!v)
        return;
    LTypedValue m(code, value, 0);
    v->HandleEvent(m);
}

void SendText(LView* v, uint32_t code, const char* text)
{
    Send(v, code, uint64_t(reinterpret_cast<uintptr_t>(text)));
}

void Place(LView* v, float x1, float y1, float x2, float y2)
{
    if (!v)
        return;
    float b[4] = {x1, y1, x2, y2};
    // The record is the four floats of b, hence 16 bytes.
    LTypedValue m = LTypedValue::Record(kSetBounds, b, 16);
    v->HandleEvent(m);
}

// Empty or missing settings are off, and so is text starting with 0.
bool ReadOn(const char* section, const char* key)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "", text);
    return text[0] && text[0] != '0';
}

} // namespace

CrossfadeEditorDialog::CrossfadeEditorDialog(const LCutListAudio* outSound, const char* outName,
                                             const LCutListAudio* inSound, const char* inName, int32_t r,
                                             uint8_t c, LSoundPlayer* p, const char* section)
    : CrossfadeDialog(section), player(p), fadeOutSound(outSound), fadeInSound(inSound),
      fadeOutName(outName ? outName : ""), fadeInName(inName ? inName : ""), job(r, c), rate(r), channels(c)
{
    // The player has a single listener, so the previous one is remembered here and put back by the
    // destructor.
    if (player) {
        previousListener = player->listener;
        previousContext = player->listenerContext;
        player->listener = this;
        player->listenerContext = 0;
    }
}

CrossfadeEditorDialog::~CrossfadeEditorDialog()
{
    // Set before Stop, because the stop callback can still arrive here and must not touch the
    // child views during teardown. The old listener is restored after that.
    closing = true;
    if (player) {
        if (player->IsPlaying())
            player->Stop();
        player->listener = previousListener;
        player->listenerContext = previousContext;
    }
}

// A missing clip counts as 0 ms, which makes ClampToClips bring its start and length down to 0.
int64_t CrossfadeEditorDialog::FadeOutSoundMs() const
{
    return fadeOutSound ? CrossfadeFramesToMs(fadeOutSound->GetLength(), fadeOutSound->GetRate()) : 0;
}

int64_t CrossfadeEditorDialog::FadeInSoundMs() const
{
    return fadeInSound ? CrossfadeFramesToMs(fadeInSound->GetLength(), fadeInSound->GetRate()) : 0;
}

// ---- creation and layout ----

void CrossfadeEditorDialog::OnCreate()
{
    CrossfadeDialog::OnCreate();
    // The base focuses the first child that can take it, here Beat Match
    // (built before the fields), and Return toggled the box instead of
    // pressing "Crossfade". The fade-out start is the plain dialog's first.
    if (LView* start = layoutOwner.FindChild(kXfFadeOutStartId))
        start->SetFocus(start->handle, true);
}

// Creates the views with empty boxes, which Layout places later. The clip views have to exist
// before the base builds its fields and the refreshes at the end read both.
void CrossfadeEditorDialog::BuildControls()
{
    const LViewBox none{0, 0, 0, 0};
    char text[600];
    auto name = [&](int32_t id, const char* title, const char* file) {
        FormatToBuffer(text, sizeof text, "%s %s", title, file);
        LViewLabel* label = AddLabelView(id, none);
        SendText(label, kSetCaption, text);
        Send(label, kSetVerticalAlign, 1);
    };
    name(kXfFadeOutNameId, "Fade Out Clip:", fadeOutName);
    fadeOutView = AddChild<KRFadeOutClipView>(kXfFadeOutViewId, none);
    fadeOutView->SetClip(fadeOutSound);
    name(kXfFadeInNameId, "Fade In Clip:", fadeInName);
    fadeInView = AddChild<KRFadeInClipView>(kXfFadeInViewId, none);
    fadeInView->SetClip(fadeInSound);
    // One scale for both, so equal levels look equal.
    LNullTaskContext quiet;
    // A clip that is missing or whose scan yields nothing leaves its peak at 0, so the other clip
    // sets the scale.
    float a = 0, b = 0;
    if (fadeOutSound)
        ScanPeakFromPeakFiles(&quiet, *fadeOutSound, &a);
    if (fadeInSound)
        ScanPeakFromPeakFiles(&quiet, *fadeInSound, &b);
    fadeOutView->SetVerticalScale(std::max(a, b));
    fadeInView->SetVerticalScale(std::max(a, b));
    SendText(AddChild<CrossfadeCheckBox>(kXfBeatMatchId, none), kSetCaption, "Beat Match");
    SendText(AddChild<CrossfadeCheckBox>(kXfPhaseMatchId, none), kSetCaption, "Phase Match");
    SendText(AddButtonView(kXfPreviewId, none), kSetCaption, "Preview");
    CrossfadeDialog::BuildControls();
    // From here on OnChildCommand acts on the editor's controls. Commands sent while the fields
    // were being built were dropped, as the views were not ready to follow them.
    created = true;
    // Beat positions are fetched once per clip, and BeatMatch later searches the list of the
    // fade-out view.
    for (KRFadeOutClipView* v :
         {static_cast<KRFadeOutClipView*>(fadeOutView), static_cast<KRFadeOutClipView*>(fadeInView)})
        if (v->sound && v->beatList.empty())
            v->sound->GetBeatPositions(&v->beatList);
    // The baseline against which the next change of the gap field is tested for being an arrow
    // step.
    shownGap = GetNumber(kXfGapId);
    RefreshFadeOutView();
    RefreshFadeInView();
    SyncViewRanges();
}

void CrossfadeEditorDialog::Layout()
{
    // Distances below are multiples of one horizontal and one vertical layout unit in pixels, so
    // the dialog scales as a whole. Nothing can be placed while either is not positive.
    const float cw = float(UnitsToPixelsX(1.0f)), lh = float(UnitsToPixelsY(1.0f));
    if (cw <= 0 || lh <= 0)
        return;
    auto find = [this](int32_t id) { return layoutOwner.FindChild(id); };
    const float w = bounds.Width(), h = bounds.Height();
    const float left = 2 * cw, right = w - 2 * cw, gapY = lh * 0.7f, labelH = lh * 1.5f;
    const float viewH = 10 * lh;
    float y = gapY;
    Place(find(kXfFadeOutNameId), left, y, right, y + labelH);
    y += labelH + gapY * 0.5f;
    Place(fadeOutView, left, y, right, y + viewH);
    y += viewH + gapY;
    Place(find(kXfFadeInNameId), left, y, right, y + labelH);
    y += labelH + gapY * 0.5f;
    Place(fadeInView, left, y, right, y + viewH);
    y += viewH + gapY;

    // Three columns below: the fade-out, the gap with the snaps, the fade-in.
    const float column = (right - left) / 3, rowH = lh * 1.4f, step = lh * 1.7f;
    // Lays rows down one column. A zero field id makes the first id a title across the column, a
    // zero label id gives the field the label's space too, and two ids make a label with its
    // field.
    auto columnRows = [&](int col, std::initializer_list<std::pair<int32_t, int32_t>> rows) {
        const float x = left + column * float(col), labelX = x + 2 * cw, fieldX = x + 14 * cw;
        const float fieldRight = x + column - 3 * cw;
        float ry = y;
        for (const auto& [labelId, fieldId] : rows) {
            if (fieldId == 0) {
                Place(find(labelId), x, ry, x + column - cw, ry + rowH);
            } else if (labelId == 0) {
                Place(find(fieldId), labelX, ry, fieldRight, ry + rowH);
            } else {
                Place(find(labelId), labelX, ry, fieldX - cw, ry + rowH);
                Place(find(fieldId), fieldX, ry, fieldRight, ry + rowH);
            }
            ry += step;
        }
    };
    columnRows(0, {{kXfFadeOutTitleId, 0},
                   {kXfFadeOutStartLabelId, kXfFadeOutStartId},
                   {kXfFadeOutLengthLabelId, kXfFadeOutLengthId},
                   {kXfFadeOutCurveLabelId, kXfFadeOutCurveId}});
    columnRows(1, {{kXfGapTitleId, 0}, {kXfGapLabelId, kXfGapId}});
    columnRows(2, {{kXfFadeInTitleId, 0},
                   {kXfFadeInStartLabelId, kXfFadeInStartId},
                   {kXfFadeInLengthLabelId, kXfFadeInLengthId},
                   {kXfFadeInCurveLabelId, kXfFadeInCurveId}});
    {
        // Beat Match and Phase Match side by side under the gap, then Preview.
        const float x = left + column + 2 * cw, x2 = left + 2 * column - 3 * cw, mid = (x + x2) / 2;
        // The gap title and the gap field take the first two rows of the middle column, so the
        // boxes go on the third and Preview on the fourth.
        const float ry = y + 2 * step;
        Place(find(kXfBeatMatchId), x, ry, mid - cw, ry + rowH);
        Place(find(kXfPhaseMatchId), mid, ry, x2, ry + rowH);
        Place(find(kXfPreviewId), x, ry + step, x + 14 * cw, ry + step + rowH);
    }
    // The preset list and the buttons share the bottom row.
    const float buttonTop = h - lh * 2.2f, buttonBottom = buttonTop + rowH;
    const float separatorY = buttonTop - lh * 0.8f;
    Place(find(kXfSeparatorId), left, separatorY, right, separatorY + 2);
    const float buttonW = 12 * cw;
    Place(find(kCmdHelp), left, buttonTop, left + 8 * cw, buttonBottom);
    Place(find(kXfPresetListId), left + 10 * cw, buttonTop, left + 44 * cw, buttonBottom);
    Place(find(kCmdOK), right - buttonW, buttonTop, right, buttonBottom);
    Place(find(kCmdCancel), right - 2 * buttonW - cw, buttonTop, right - buttonW - cw, buttonBottom);
}

// ---- values ----

bool CrossfadeEditorDialog::IsChecked(int32_t id)
{
    // Stays 0 when the box is not there, so a missing box reads as unchecked.
    uint8_t on = 0;
    if (LView* v = layoutOwner.FindChild(id)) {
        LTypedValue m = LTypedValue::Record(kGetToggled, &on, 1);
        v->HandleEvent(m);
    }
    return on != 0;
}

void CrossfadeEditorDialog::LoadSettings(const char* fromSection)
{
    CrossfadeDialog::LoadSettings(fromSection);
    Send(layoutOwner.FindChild(kXfBeatMatchId), kSetToggled, ReadOn(fromSection, "BeatMatch") ? 1 : 0);
    Send(layoutOwner.FindChild(kXfPhaseMatchId), kSetToggled, ReadOn(fromSection, "PhaseMatch") ? 1 : 0);
}

void CrossfadeEditorDialog::InitValues(bool keepStarts)
{
    LoadSettings(section);
    // The caller's starts take precedence over the stored ones unless the present starts are to be
    // kept.
    if (!keepStarts && startsFromCaller) {
        SetTimeField(kXfFadeOutStartId, callerFadeOutStart);
        SetTimeField(kXfFadeInStartId, callerFadeInStart);
    }
    // Stored values may come from longer clips, so they are fitted to these ones.
    ClampToClips();
}

void CrossfadeEditorDialog::RestoreDefaults()
{
    CrossfadeDialog::RestoreDefaults();
    Send(layoutOwner.FindChild(kXfBeatMatchId), kSetToggled, 0);
    Send(layoutOwner.FindChild(kXfPhaseMatchId), kSetToggled, 0);
    if (startsFromCaller) {
        SetTimeField(kXfFadeOutStartId, callerFadeOutStart);
        SetTimeField(kXfFadeInStartId, callerFadeInStart);
        const int64_t d = callerFadeInStart - callerFadeOutStart;
        // The distance between the caller's starts becomes the fade length when it is 1 to 1000
        // ms: starts at 2000 and 2600 give 600. Equal, reversed or wider starts give 1000.
        const int32_t length = d > 0 && d <= 1000 ? int32_t(d) : 1000;
        SetNumber(kXfFadeOutLengthId, length);
        SetNumber(kXfFadeInLengthId, length);
        SetNumber(kXfGapId, 0);
    }
    ClampToClips();
}

// Fits both fades into their clips and the gap into the fade-out. The fade-out goes first, because
// its corrected start and length are the limits of the gap.
void CrossfadeEditorDialog::ClampToClips()
{
    auto clamp = [this](int32_t startId, int32_t lengthId, int64_t total) {
        int64_t s = GetTimeField(startId);
        const int64_t l = GetNumber(lengthId);
        // The start gives way before the length. In a clip of 5000 ms, start 4500 with length 1000
        // becomes start 4000; in a clip of 600 ms it becomes start 0 with length 600.
        if (s + l > total || s < 0) {
            s = s + l > total ? total - l : s;
            s = std::max<int64_t>(s, 0);
            const int64_t e = s + l;
            SetTimeField(startId, s);
            SetNumber(lengthId, int32_t(e > total ? total - s : l));
        }
        return s;
    };
    const int64_t s = clamp(kXfFadeOutStartId, kXfFadeOutLengthId, FadeOutSoundMs());
    const int64_t g = GetNumber(kXfGapId);
    // The gap lies between minus the fade-out start and the fade-out length, so the second clip
    // cannot enter before time 0. With start 300, a gap of -500 becomes -300.
    const int64_t written = g > -s ? std::min<int64_t>(g, GetNumber(kXfFadeOutLengthId)) : -s;
    if (written != g)
        SetNumber(kXfGapId, int32_t(written));
    clamp(kXfFadeInStartId, kXfFadeInLengthId, FadeInSoundMs());
    shownGap = GetNumber(kXfGapId);
}

// Equal starts are taken to mean that the user has not placed the fades yet: selecting a preset
// then shows the tip, and OK is refused.
bool CrossfadeEditorDialog::StartsAreEqual()
{
    return GetTimeField(kXfFadeOutStartId) == GetTimeField(kXfFadeInStartId);
}

void CrossfadeEditorDialog::RefreshFadeOutView()
{
    if (!fadeOutView)
        return;
    const CrossfadeValues v = ShownValues();
    // Has to be compared before SetCurveTypes overwrites the shapes, or a change of curve alone
    // would go unnoticed and leave an old preview in use.
    const bool types = fadeOutView->fadeOutShape.curveType != uint32_t(v.fadeOutCurve) ||
                       fadeOutView->fadeInShape.curveType != uint32_t(v.fadeInCurve);
    fadeOutView->SetCurveTypes(v.fadeOutCurve, v.fadeInCurve);
    // The point where the second clip enters, on the first clip's time, no later than the end of
    // the fade-out. Start 2000 and length 1000 give 2250 for a gap of 250, and 3000 for a gap of
    // 1500.
    const int64_t mix = std::min<int64_t>(v.gapMs, v.fadeOutMs) + v.fadeOutStartMs;
    if (fadeOutView->SetFade(v.fadeOutStartMs, v.fadeOutMs, mix, FadeInSoundMs() - v.fadeInStartMs,
                             v.fadeInMs) ||
        types) {
        changed = true;
        fadeOutView->Invalidate();
    }
}

void CrossfadeEditorDialog::RefreshFadeInView()
{
    if (!fadeInView)
        return;
    const CrossfadeValues v = ShownValues();
    const bool types = fadeInView->fadeOutShape.curveType != uint32_t(v.fadeOutCurve) ||
                       fadeInView->fadeInShape.curveType != uint32_t(v.fadeInCurve);
    fadeInView->SetCurveTypes(v.fadeOutCurve, v.fadeInCurve);
    const int64_t mix = std::min<int64_t>(v.gapMs, v.fadeOutMs) + v.fadeOutStartMs;
    // The mirror of the other view: it gets the fade-in's own start and length first, then the
    // same entry point and the end and length of the fade-out.
    if (fadeInView->SetFade(v.fadeInStartMs, v.fadeInMs, mix, v.fadeOutStartMs + v.fadeOutMs, v.fadeOutMs) ||
        types) {
        changed = true;
        fadeInView->Invalidate();
    }
}

// Keeps both views on one time range. The fade-out view settles its range first and the fade-in
// view copies the outcome, so the two calls cannot be swapped.
void CrossfadeEditorDialog::SyncViewRanges()
{
    if (!changed || !fadeOutView || !fadeInView)
        return;
    fadeOutView->SetViewRange(0, 0);
    fadeInView->SetViewRange(fadeOutView->viewStart, fadeOutView->viewSpan);
}

void CrossfadeEditorDialog::RedrawClipViews()
{
    if (!created)
        return;
    fadeOutView->Invalidate();
    fadeInView->Invalidate();
    for (int32_t id : {kXfFadeOutStartId, kXfFadeOutLengthId, kXfFadeInStartId, kXfFadeInLengthId, kXfGapId})
        if (LView* v = layoutOwner.FindChild(id))
            v->Invalidate();
}

// Takes the values from the fields, so any snapping must be done before this. A missing clip
// becomes an empty cut list.
void CrossfadeEditorDialog::FillJob()
{
    const CrossfadeValues v = ShownValues();
    job.fadeOutSound = fadeOutSound ? *fadeOutSound : LCutListAudio();
    job.fadeOutStart = v.fadeOutStartMs;
    job.fadeOutLength = v.fadeOutMs;
    job.fadeOutType = uint32_t(v.fadeOutCurve);
    // Gap and start add up to a position on the first clip's time, held at 0 or later: start 300
    // with gap -500 gives 0.
    job.fadeInPosition = std::max<int64_t>(v.gapMs + v.fadeOutStartMs, 0);
    job.fadeInSound = fadeInSound ? *fadeInSound : LCutListAudio();
    job.fadeInStart = v.fadeInStartMs;
    job.fadeInLength = v.fadeInMs;
    job.fadeInType = uint32_t(v.fadeInCurve);
}

// ---- beat and phase ----

void CrossfadeEditorDialog::SetGap(int32_t value, bool clamp)
{
    // The same limits as in ClampToClips, applied on request.
    if (clamp) {
        const int64_t start = GetTimeField(kXfFadeOutStartId);
        const int32_t length = GetNumber(kXfFadeOutLengthId);
        if (value <= -start)
            value = int32_t(-start);
        else if (value > length)
            value = length;
    }
    SetNumber(kXfGapId, value);
    // Kept in step with the field, so that a gap written by the program is not taken for an arrow
    // step later.
    shownGap = value;
}

// Moves the gap so that the second clip enters on a beat of the first. Returns true if the gap was
// changed.
bool CrossfadeEditorDialog::BeatMatch(uint32_t mode)
{
    if (!IsChecked(kXfBeatMatchId) || !fadeOutView || !fadeOutSound)
        return false;
    const int32_t l = GetNumber(kXfFadeOutLengthId), g = GetNumber(kXfGapId);
    // With the entry at or past the end of the fade-out there is no stretch left to search.
    if (g >= l)
        return false;
    const int64_t start = GetTimeField(kXfFadeOutStartId);
    const int32_t soundRate = fadeOutSound->GetRate();
    // The search runs between a, the frame where the second clip enters, and e, the end of the
    // fade-out; the mode decides which range around them is used.
    const LSoundTime a = CrossfadeMsToFrames(std::max<int64_t>(start + g, 0), soundRate);
    const LSoundTime e = CrossfadeMsToFrames(start + l, soundRate);
    LSoundTime low = 0, high = 0;
    BeatSearchRange(mode, a, e, &low, &high);
    const LSoundTime beat = fadeOutView->FindNearestBeat(a, low, high);
    // Getting the start point back means there is nothing to move to.
    if (beat == a)
        return false;
    // Back from a clip position to a gap: with start 2000, a beat at 2400 ms gives a gap of 400.
    const int64_t gap = CrossfadeFramesToMs(beat, soundRate) - start;
    // Two different frames can fall on the same millisecond, and then the field would not change.
    if (gap == g)
        return false;
    SetGap(int32_t(gap), mode == kBeatSearchForward);
    return true;
}

// Detects a clip that would be mixed with an identical stretch of itself and shifts the gap by 20
// ms to pull the two apart. Returns true if it did so.
bool CrossfadeEditorDialog::PhaseMatch(uint32_t mode)
{
    if (!IsChecked(kXfPhaseMatchId) || !fadeOutSound || !fadeInSound)
        return false;
    const int64_t start = GetTimeField(kXfFadeOutStartId);
    const int32_t l = GetNumber(kXfFadeOutLengthId), g = GetNumber(kXfGapId);
    const int64_t anchor = std::max<int64_t>(start + g, 0);
    const int64_t end = std::min<int64_t>(FadeOutSoundMs(), start + l);
    LCutListAudio a, b;
    fadeOutSound->CopyRangeTo(CrossfadeMsToFrames(anchor, rate), CrossfadeMsToFrames(end, rate), &a);
    const int64_t s = std::max<int64_t>(GetTimeField(kXfFadeInStartId), 0);
    // The second stretch is as long as the overlap in the first clip, cut short at the end of its
    // own clip. With the entry at 2250 and the fade-out ending at 3000, 750 ms from the fade-in
    // start are compared.
    const int64_t inEnd = std::min<int64_t>(FadeInSoundMs(), s + (end - anchor));
    fadeInSound->CopyRangeTo(CrossfadeMsToFrames(s, rate), CrossfadeMsToFrames(inEnd, rate), &b);
    // Two empty stretches are no audio summed with itself.
    if (a.GetLength() < 1 || !(a == b))
        return false;
    // A backward move goes on backward, 250 to 230; the other modes go forward, 250 to 270. The
    // limits are applied for the two directional modes.
    SetGap(mode == kBeatSearchBackward ? g - 20 : g + 20,
           mode == kBeatSearchForward || mode == kBeatSearchBackward);
    return true;
}

// Applies both matches in an order that depends on the mode and returns true if the gap was moved.
// Modes other than forward and backward, such as a check box id, take the last path.
bool CrossfadeEditorDialog::SnapToBeatAndPhase(uint32_t mode)
{
    if (mode == kBeatSearchBackward) {
        const bool beat = BeatMatch(mode);
        // PhaseMatch stands first so that it runs even when the beat match has already moved the
        // gap.
        return PhaseMatch(mode) || beat;
    }
    if (mode == kBeatSearchForward)
        return BeatMatch(mode);
    const bool beat = BeatMatch(mode);
    if (PhaseMatch(mode)) {
        // The phase shift may have pushed the entry off its beat, so the next beat is sought
        // forward from there.
        BeatMatch(kBeatSearchForward);
        return true;
    }
    return beat;
}

// ---- commands ----

void CrossfadeEditorDialog::OnChildCommand(int32_t id, uint64_t extra)
{
    // The editor's own controls are recognised by an id range, so new ids must be numbered with
    // care: outside these bounds a command goes to the base dialog.
    if (id < kXfFadeOutViewId || id > kXfPresetListId) {
        CrossfadeDialog::OnChildCommand(id, extra);
        return;
    }
    // The preset list is let through during creation, because the base handles it without the clip
    // views.
    if (!created && id != kXfPresetListId)
        return;
    switch (id) {
    case kXfFadeOutViewId:
    case kXfFadeInViewId: {
        KRFadeOutClipView* view = id == kXfFadeOutViewId ? static_cast<KRFadeOutClipView*>(fadeOutView)
                                                         : static_cast<KRFadeOutClipView*>(fadeInView);
        if (extra == kCrossfadeLockedClick) {
            if (player && player->IsPlaying()) {
                // Both views have the same time range and horizontal extent, so the fade-out view
                // converts a click in either of them to a time in the mix.
                const int64_t ms = fadeOutView->XToTime(view->clickX + view->bounds.x1);
                const LSoundTime frames = CrossfadeMsToFrames(ms, rate);
                if (frames != lastPreviewPosition)
                    player->SetPosition(frames);
            }
            return;
        }
        const int32_t startId = id == kXfFadeOutViewId ? kXfFadeOutStartId : kXfFadeInStartId;
        const int32_t lengthId = id == kXfFadeOutViewId ? kXfFadeOutLengthId : kXfFadeInLengthId;
        bool any = false;
        // The view already holds the dragged values, and the ones that differ are copied to the
        // fields.
        if (GetTimeField(startId) != view->fadeStart) {
            SetTimeField(startId, view->fadeStart);
            any = true;
        }
        if (GetNumber(lengthId) != view->fadeLength) {
            SetNumber(lengthId, int32_t(view->fadeLength));
            any = true;
        }
        if (id == kXfFadeOutViewId) {
            const int32_t gap = int32_t(view->GetMixOffset()), old = GetNumber(kXfGapId);
            if (gap != old) {
                SetNumber(kXfGapId, gap);
                shownGap = gap;
                any = true;
                // The direction of the drag sets the direction of the search, so snapping does not
                // work against the hand. If it moved the gap again, the dragged view must be
                // redrawn from the fields.
                if (SnapToBeatAndPhase(gap > old ? kBeatSearchForward : kBeatSearchBackward))
                    RefreshFadeOutView();
            }
        }
        if (!any)
            return;
        changed = true;
        // The dragged view is up to date, so the other one is brought into line.
        if (id == kXfFadeOutViewId)
            RefreshFadeInView();
        else
            RefreshFadeOutView();
        // Rescaling and restarting wait for the release; done during the drag, they would shift
        // the time scale under the pointer and restart playback at every move.
        if (extra == kCrossfadePointReleased) {
            SyncViewRanges();
            RestartPreviewIfPlaying();
        }
        return;
    }
    case kXfFadeOutStartId:
    case kXfFadeOutLengthId:
    case kXfFadeOutCurveId:
    case kXfFadeInStartId:
    case kXfFadeInLengthId:
    case kXfFadeInCurveId:
        // Both views are refreshed whichever field changed, since each draws the two fades.
        RefreshFadeOutView();
        RefreshFadeInView();
        SyncViewRanges();
        RestartPreviewIfPlaying();
        return;
    case kXfGapId: {
        // The field tells no arrow from typing: a move by exactly its step is a step.
        const int32_t gap = GetNumber(kXfGapId);
        // With 500 shown, a field that now reads 750 searches forward and one that reads 250
        // searches backward; other values are kept as typed.
        if (gap == shownGap + kGapStep)
            SnapToBeatAndPhase(kBeatSearchForward);
        else if (gap == shownGap - kGapStep)
            SnapToBeatAndPhase(kBeatSearchBackward);
        // Read again rather than taken from gap, because the snap may have written another value.
        shownGap = GetNumber(kXfGapId);
        RefreshFadeOutView();
        RefreshFadeInView();
        SyncViewRanges();
        changed = true;
        RestartPreviewIfPlaying();
        return;
    }
    case kXfBeatMatchId:
    case kXfPhaseMatchId:
        RedrawClipViews();
        // Ticking a box snaps at once, with the box's id as the mode; clearing it leaves the gap
        // where it is.
        if (fadeOutView && fadeInView && IsChecked(id))
            SnapToBeatAndPhase(uint32_t(id));
        RefreshFadeOutView();
        RefreshFadeInView();
        SyncViewRanges();
        RestartPreviewIfPlaying();
        return;
    case kXfPreviewId:
        TogglePreview();
        return;
    case kXfPresetListId:
        CrossfadeDialog::OnChildCommand(id, extra);
        return;
    default:
        return;
    }
}

void CrossfadeEditorDialog::OnPresetSelected()
{
    CrossfadeDialog::OnPresetSelected();
    // A preset applied during creation finds no finished views; BuildControls refreshes them
    // itself at the end.
    if (!created)
        return;
    if (StartsAreEqual())
        ShowBubbleTipAtChild(kXfFadeOutStartId, kCrossfadeStartsTip);
    shownGap = GetNumber(kXfGapId);
    RefreshFadeOutView();
    RefreshFadeInView();
    SyncViewRanges();
}

// ---- preview ----

void CrossfadeEditorDialog::TogglePreview(int64_t startAt)
{
    if (!player)
        return;
    // The same command stops a running preview. The gap is snapped here too, so fields and views
    // agree once playback has ended.
    if (player->IsPlaying()) {
        player->Stop();
        SnapToBeatAndPhase(kXfPreviewId);
        RefreshFadeOutView();
        RefreshFadeInView();
        SyncViewRanges();
        return;
    }
    // Snapping and refreshing come before the test of changed, because the refreshes are what
    // raise it when a value has moved.
    SnapToBeatAndPhase(kXfPreviewId);
    RefreshFadeOutView();
    RefreshFadeInView();
    SyncViewRanges();
    // A negative startAt means no explicit start, so the preferred position is used. Either one is
    // held to the length of the source.
    auto from = [&](const LSoundSource& s, LSoundTime preferred) {
        const LSoundTime length = s->GetLength();
        return startAt >= 0 ? std::min<LSoundTime>(startAt, length) : std::min<LSoundTime>(preferred, length);
    };
    if (changed) {
        FillJob();
        LNullTaskContext quiet;
        ++processCount;
        // Built apart from previewSource, so a failed run leaves the earlier preview playable.
        LSoundSource fresh;
        if (ProcessCrossfade(&job, &quiet) == kCrossfadeDone)
            CreateCutListSource(fresh, job.result);
        if (!fresh.IsEmpty() && fresh->GetStatus() == kStreamOk) {
            previewSource = fresh;
            const LSoundTime viewStart = fadeOutView ? CrossfadeMsToFrames(fadeOutView->viewStart, rate) : 0;
            // Playback resumes where it last was, unless that lies before the visible range; then
            // it starts at the left edge of the view.
            const LSoundTime at =
                from(previewSource, lastPreviewPosition > viewStart ? lastPreviewPosition : viewStart);
            previewSource->Seek(at);
            player->Play(previewSource, LSoundPlayer::kPlayNow);
            // Cleared only after success, since ValidateOK takes a clear flag to mean that
            // job.result matches the fields.
            changed = false;
            return;
        }
    }
    // Unchanged values, or a failed processing: what was heard before.
    if (previewSource.IsEmpty() || previewSource->GetStatus() != kStreamOk)
        return;
    previewSource->Seek(from(previewSource, lastPreviewPosition < 1 ? 0 : lastPreviewPosition));
    player->Play(previewSource, LSoundPlayer::kPlayNow);
}

void CrossfadeEditorDialog::RestartPreviewIfPlaying()
{
    if (!player || !player->IsPlaying())
        return;
    // Saved first, because the playback callbacks overwrite lastPreviewPosition.
    const LSoundTime remembered = lastPreviewPosition;
    player->Stop();
    // Saved as well, because TogglePreview clears the flag after processing.
    const bool wasChanged = changed;
    TogglePreview(-1);
    // After an edit, playback goes back to job.previewStart if it had passed it, so the altered
    // crossfade is heard; an earlier position is kept.
    if (player->IsPlaying() && wasChanged)
        player->SetPosition(std::min<LSoundTime>(job.previewStart, remembered));
}

void CrossfadeEditorDialog::OnPlayStarted(int64_t)
{
    if (LView* v = layoutOwner.FindChild(kXfPreviewId); v && !closing) {
        auto* button = static_cast<LViewButton*>(v);
        if (std::strcmp(button->caption, "Stop") != 0)
            SendText(button, kSetCaption, "Stop");
    }
    if (fadeOutView && !closing) {
        // Locked while playing, when a click in a view moves playback instead of the fades.
        fadeOutView->SetLocked(true);
        fadeInView->SetLocked(true);
    }
}

void CrossfadeEditorDialog::OnPlayStopped(int64_t)
{
    if (closing)
        return;
    if (LView* v = layoutOwner.FindChild(kXfPreviewId)) {
        auto* button = static_cast<LViewButton*>(v);
        if (std::strcmp(button->caption, "Preview") != 0)
            SendText(button, kSetCaption, "Preview");
    }
    if (fadeOutView) {
        fadeOutView->SetLocked(false);
        fadeInView->SetLocked(false);
        // A cursor position of -1 stands for no cursor.
        fadeOutView->SetPlayCursor(-1);
        fadeInView->SetPlayCursor(-1);
    }
}

void CrossfadeEditorDialog::OnPlayPosition(int64_t p, int64_t)
{
    if (closing)
        return;
    // Remembered even before the views exist, as the next preview resumes from it.
    lastPreviewPosition = p;
    if (!fadeOutView)
        return;
    const CrossfadeValues v = ShownValues();
    const LSoundTime x = CrossfadeMsToFrames(v.fadeOutStartMs + v.fadeOutMs, rate);
    // The first clip has faded out at x, so its cursor disappears from there on.
    fadeOutView->SetPlayCursor(p < x ? p : -1);
    if (p > job.previewStart) {
        const LSoundTime y = CrossfadeMsToFrames(v.fadeOutStartMs + v.gapMs, rate);
        // Converts the position in the mix to one in the second clip. If that clip enters at 2250
        // ms with a fade-in start of 1000, playback at 2500 shows the cursor at 1250.
        fadeInView->SetPlayCursor(y < p ? p - y + CrossfadeMsToFrames(v.fadeInStartMs, rate) : -1);
    }
}

// ---- OK and Cancel ----

bool CrossfadeEditorDialog::ValidateOK()
{
    // Playback is stopped before the job is filled and processed again.
    if (player && player->IsPlaying())
        player->Stop();
    SnapToBeatAndPhase(kXfSnapForOk);
    if (StartsAreEqual()) {
        ShowBubbleTipAtChild(kXfFadeOutStartId, kCrossfadeStartsTip);
        return false;
    }
    // Stored before processing, so the choices are kept even if the user cancels the progress
    // window.
    CrossfadeDialog::StoreSettings();
    WriteSettingString(kSettingsCurrentUser, section, "BeatMatch", IsChecked(kXfBeatMatchId) ? "1" : "0");
    WriteSettingString(kSettingsCurrentUser, section, "PhaseMatch", IsChecked(kXfPhaseMatchId) ? "1" : "0");
    // A preview already processed exactly these values.
    RefreshFadeOutView();
    // The refreshes bring changed up to date with the snapped gap before it is tested below.
    RefreshFadeInView();
    if (job.result.SegmentCount() > 0 && !changed)
        return true;
    auto run = [this](LTaskContext* task) {
        FillJob();
        ++processCount;
        return ProcessCrossfade(&job, task);
    };
    uint32_t status;
    // With a host window the work runs as a task under a progress window; without one it runs
    // here, with no way to cancel.
    if (host) {
        EditorTask task(host, "Processing Crossfade", run);
        task.RunWithProgress(host->view.get());
        status = task.status;
    } else {
        LNullTaskContext quiet;
        status = run(&quiet);
    }
    if (status == kCrossfadeDone)
        changed = false;
    else if (status != kCrossfadeCancelled)
        job.result.Clear(); // an earlier preview's result is not what OK asked for
    // Only cancelling refuses the OK. After a failure the dialog is accepted with an empty result,
    // which RunCrossfadeTask does not copy out.
    return status != kCrossfadeCancelled;
}

bool CrossfadeEditorDialog::ValidateCancel()
{
    if (player && player->IsPlaying())
        player->Stop();
    return true;
}

bool RunCrossfadeTask(LWindow* owner, LCutListAudio* out, const LCutListAudio* fadeOutSound,
                      const char* fadeOutName, const LCutListAudio* fadeInSound, const char* fadeInName,
                      int32_t rate, uint8_t channels, LSoundPlayer* player, const char* section)
{
    CrossfadeEditorDialog editor(fadeOutSound, fadeOutName, fadeInSound, fadeInName, rate, channels, player,
                                 section);
    const bool ok = RunViewDialogModal(&editor, owner, 140.0f, 39.64f);
    if (ok && out && editor.job.result.SegmentCount() > 0) {
        *out = editor.job.result;
        out->SetFormat(editor.job.result.GetRate(), editor.job.result.GetChannels());
    }
    // out is left alone when there is no result, so it should be passed in empty for the return
    // value to mean that a crossfade was made.
    return ok && out && out->SegmentCount() > 0;
}
