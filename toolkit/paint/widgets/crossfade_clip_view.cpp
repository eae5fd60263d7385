/*
 * Places a clip's fade, the mix point and the other clip's fade on a pixel axis and lets the mouse
 * edit them. Positions are kept in milliseconds, turned into columns by TimeToX and back through
 * frames by XToFrame. OnInput lets HitTest choose the part under the pointer; a drag then moves
 * the positions, repaints and sends the command. SetClip has to come before the setters, which
 * clamp to the clip length, and the positions before SetViewRange, which reads them. The fade-in
 * view reuses this with the two shapes swapped and its own time formulas.
 */
#include "toolkit/paint/widgets/crossfade_clip_view.h"

#include "audio/storage/cut_list.h"
#include "audio/storage/cut_point.h"
#include "audio/stream/stream_time.h"
#include "core/text/time_text.h"
#include "platform/ui/cursor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace viewmsg;

namespace {

constexpr double kPi = 3.14159265358979323846;
// A wave drag starts only after the pointer went this far.
constexpr int32_t kWaveDragPixels = 10;

const char kIdleHint[] = "Move the points to adjust settings";
const char kEditedHint[] = "Hover on wave area for more info";
const char kDragLeftHint[] = "Dragging wave to the left";
const char kDragRightHint[] = "Dragging wave to the right";

// Per part 0, 1, 2, 4, 5: the hover and the pressed text.
const char* const kFadeOutHints[] = {
    "Fade-Out Start (drag to adjust position)",
    "Adjusting position of Fade-Out Start",
    "Fade-Out End (drag to adjust position)",
    "Adjusting position of Fade-Out End",
    "Gap (adjust where Fade-In clip starts to mix)",
    "Adjusting Gap length",
    "Fade-In clip is mixed on this area",
    "Fade-In clip is mixed on this area",
    "Audio is Fading-Out",
    "Audio is Fading-Out",
};
const char* const kFadeInHints[] = {
    "Fade-In Start (drag to adjust position)",
    "Adjusting position of Fade-In Start",
    "Fade-In End (drag to adjust position)",
    "Adjusting position of Fade-In End",
    "",
    "",
    "Fade-Out clip is mixed on this area",
    "Fade-Out clip is mixed on this area",
    "Audio is Fading-In",
    "Audio is Fading-In",
};

bool InsideGrown(const LViewBox& r, float t, float x, float y)
{
    return r.x1 - t <= x && x <= r.x2 + t && r.y1 - t <= y && y <= r.y2 + t;
}

} // namespace

int64_t CrossfadeMsToFrames(int64_t ms, int32_t rate)
{
    return MillisecondsToFrames(ms, rate);
}

int64_t CrossfadeFramesToMs(int64_t frames, int32_t rate)
{
    return FramesToMilliseconds(frames, rate);
}

// Pixel distance of the ramp's edge from the centre, at distance d from the ramp's tip. Drawing,
// wave clipping and hit tests all use it and so follow the same curve. With a half height of 50
// and d halfway along, the offset is about 43 logarithmic, 7 exponential, 35 sinusoidal and 25
// linear.
float FadeCurveOffset(const LFadeShape& shape, float d, float length)
{
    // A ramp under one pixel has no slope to show, and a zero length must not reach the division.
    if (length < 1)
        return 0;
    const double dc = std::clamp<double>(d, 0.0, length);
    const double t = dc / length;
    double value;
    switch (shape.curveType) {
    case kFadeCurveLogarithmic:
        value = 1.0 - std::exp(4.0 * (length - dc) / length - 4.0);
        break;
    case kFadeCurveExponential:
        value = std::exp(4.0 * t - 4.0);
        break;
    case kFadeCurveSinusoidal:
        value = std::sin(t * kPi / 2.0);
        break;
    default:
        value = t;
        break;
    }
    const double h = std::trunc(double(shape.centre - shape.top));
    return float(std::min(value * h, h));
}

// ---- shapes ----

void KRFadeOutShape::GetGeometry(float* outer, float* fullLevelEnd, float* rampEnd, float* t, float* b,
                                 float* c) const
{
    *outer = x0;
    *fullLevelEnd = x1;
    *rampEnd = x4;
    *t = top;
    *b = bottom;
    *c = centre;
}

bool KRFadeOutShape::HitTest(float x, float y) const
{
    if (!(top <= y && y <= bottom && InSpan(x)))
        return false;
    // Up to x1 the shape is a full-height block, so the box test was enough; on the ramp y must
    // lie between the two edges.
    if (x <= x1)
        return true;
    return UpperEdgeAt(x) <= y && y <= LowerEdgeAt(x);
}

// Defined for columns outside the span too, since DrawWave asks both shapes about a column that
// may be in just one. From the tip on, both edges return the centre and leave no rows between
// them. With x1 = 100, x4 = 200, top 0 and centre 50, a linear ramp gives 25 at x = 150.
float KRFadeOutShape::UpperEdgeAt(float x) const
{
    if (x < x1)
        return top;
    if (x >= x4)
        return centre;
    return centre - FadeCurveOffset(*this, x4 - x, x4 - x1);
}

float KRFadeOutShape::LowerEdgeAt(float x) const
{
    if (x < x1)
        return bottom;
    if (x >= x4)
        return centre;
    // The wave is filled up to this row but not on it, hence the extra one: an offset of 25 around
    // centre 50 gives 76, so rows 25 to 75 lie evenly around row 50.
    return centre + 1 + FadeCurveOffset(*this, x4 - x, x4 - x1);
}

void KRFadeInShape::GetGeometry(float* outer, float* fullLevelEnd, float* rampEnd, float* t, float* b,
                                float* c) const
{
    *outer = x1;
    *fullLevelEnd = x0;
    *rampEnd = x4;
    *t = top;
    *b = bottom;
    *c = centre;
}

bool KRFadeInShape::HitTest(float x, float y) const
{
    if (!(top <= y && y <= bottom && InSpan(x)))
        return false;
    if (x0 <= x && x <= x1)
        return true;
    return UpperEdgeAt(x) <= y && y <= LowerEdgeAt(x);
}

float KRFadeInShape::UpperEdgeAt(float x) const
{
    if (x > x0)
        return top;
    if (x < x4)
        return centre;
    // Mirrored: the tip x4 is on the left, so the distance grows to the right until the full block
    // starts at x0.
    return centre - FadeCurveOffset(*this, x - x4, x0 - x4);
}

float KRFadeInShape::LowerEdgeAt(float x) const
{
    if (x > x0)
        return bottom;
    if (x < x4)
        return centre;
    return centre + 1 + FadeCurveOffset(*this, x - x4, x0 - x4);
}

// ---- the fade-out view ----

KRFadeOutClipView::KRFadeOutClipView(LViewContainer* parent, int32_t id, const LViewBox& rect)
    : LView(parent, id), ownShape(&fadeOutShape), otherShape(&fadeInShape), hintText(kIdleHint)
{
    bounds = rect;
}

KRFadeOutClipView::~KRFadeOutClipView() = default;

uint32_t KRFadeOutClipView::HandleEvent(LTypedValue& m)
{
    // Comparing the bounds around the base call catches a move or resize whatever message caused
    // it. The layout itself is redone at the next paint.
    const LViewBox before = bounds;
    const uint32_t result = LView::HandleEvent(m);
    if (bounds != before)
        layoutDirty = true;
    return result;
}

// Null is allowed and gives zero rate and length. Mode kNone makes the next CheckPeakCache refill,
// since it compares the mode, and the emptied beat list makes the next SetFade that changes
// something load the beats of the new clip.
void KRFadeOutClipView::SetClip(const LCutListAudio* clip)
{
    sound = clip;
    sampleRate = clip ? clip->GetRate() : 0;
    clipLength = clip ? FramesToMs(clip->GetLength()) : 0;
    peakReader.SetList(clip);
    peakCache.mode = LCrossfadePeakCache::kNone;
    peakCache.count = 0;
    beatList.clear();
    Invalidate();
}

void KRFadeOutClipView::SetCurveTypes(uint32_t fadeOut, uint32_t fadeIn)
{
    fadeOutShape.curveType = fadeOut;
    fadeInShape.curveType = fadeIn;
}

// The end stays where it is and the length follows: moving the start from 2000 to 3000 with the
// end at 8000 cuts the length from 6000 to 5000. A start past the end would give a negative
// length, so DragFadeStart moves the end first.
void KRFadeOutClipView::SetFadeStart(int64_t ms)
{
    fadeStart = std::clamp<int64_t>(ms, 0, std::max<int64_t>(clipLength, 0));
    fadeLength = fadeEnd - fadeStart;
    if (fadeEnd > clipLength) {
        fadeEnd = clipLength;
        fadeLength = clipLength - fadeStart;
    }
    // Setting the same mix point again refreshes the values derived from it, which in the fade-in
    // view depend on the start.
    SetMixPoint(mixPoint);
}

// The end follows from the start and is cut at the clip's end: start 8000, length 5000 and a clip
// of 10000 give a length of 2000. The mix point is not limited again here, so it has to be set
// afterwards, as SetFade does.
void KRFadeOutClipView::SetFadeLength(int64_t ms)
{
    fadeLength = ms;
    fadeEnd = fadeStart + ms;
    if (fadeEnd > clipLength) {
        fadeEnd = clipLength;
        fadeLength = clipLength - fadeStart;
    }
}

// Returns whether one of the six values differs after clamping, and repaints just in that case.
// The mix point comes after start and length because this view limits it by the fade end they
// produce. No command is sent.
bool KRFadeOutClipView::SetFade(int64_t start, int64_t length, int64_t mix, int64_t otherA, int64_t otherB)
{
    const int64_t before[] = {fadeStart, fadeLength, fadeEnd, mixPoint, otherRemaining, otherFadeLength};
    SetFadeStart(start);
    SetFadeLength(length);
    SetMixPoint(mix);
    SetOtherFade(otherA, otherB);
    const int64_t after[] = {fadeStart, fadeLength, fadeEnd, mixPoint, otherRemaining, otherFadeLength};
    if (!std::equal(std::begin(before), std::end(before), std::begin(after))) {
        if (beatList.empty() && sound)
            sound->GetBeatPositions(&beatList);
        Invalidate();
        return true;
    }
    return false;
}

LSoundTime KRFadeOutClipView::FindNearestBeat(LSoundTime current, LSoundTime low, LSoundTime high) const
{
    return FindBeatNear(beatList, current, low, high, LBeatTie::kLater);
}

// This view works out its own range and ignores the arguments; the fade-in override uses them. The
// span counts the padding on both sides, the length just the part of the clip.
void KRFadeOutClipView::SetViewRange(int64_t, int64_t)
{
    if (!sound)
        return;
    ComputeViewRange();
    viewLength = viewEnd - viewStart;
    viewSpan = viewLength + padBefore + padAfter;
    Invalidate();
}

void KRFadeOutClipView::ComputeViewRange()
{
    const int64_t a = std::min(mixPoint, fadeStart);
    const int64_t b = std::max(otherFadeEnd, fadeEnd);
    // The margin is a twelfth of the clip in whole seconds, at least three: 240000 ms gives 20 s
    // and 30000 ms gives 3 s. Cutting it to a keeps the range from starting below zero, so the end
    // needs its own minimum of 3000 again.
    int64_t m = int64_t(std::max(3.0, double(clipLength / 1000 / 12)) * 1000);
    m = std::min(m, a);
    viewStart = a - m;
    padBefore = padAfter = 0;
    viewEnd = std::max<int64_t>(m, 3000) + b;
    const int64_t e = otherClipEnd;
    // The other clip reaches to the fade end or beyond, so the view may run past this clip. The
    // excess becomes padding: an end of 250000 on a clip of 240000 gives 10000 of padAfter.
    if (e >= fadeEnd) {
        viewEnd = std::min(viewEnd, e);
        if (viewEnd > clipLength) {
            padAfter = viewEnd - clipLength;
            viewEnd = clipLength;
        }
    } else {
        viewEnd = std::min(viewEnd, clipLength);
    }
}

void KRFadeOutClipView::SetLocked(bool lock)
{
    locked = lock;
    if (lock)
        SetPlayCursor(0);
}

// Kept between 0 and the fade end. The other clip begins at the mix point on this clip's time
// axis, so left and right are the same here.
void KRFadeOutClipView::SetMixPoint(int64_t ms)
{
    mixPoint = ms <= 0 ? 0 : std::min(ms, fadeEnd);
    mixLeft = mixRight = mixPoint;
    SetOtherFade(otherRemaining, otherFadeLength);
}

// Here a is how long the other clip lasts from the mix point on, and b its fade length. A mix at
// 7000 with 60000 and 4000 gives a fade end of 11000 and a clip end of 67000.
void KRFadeOutClipView::SetOtherFade(int64_t a, int64_t b)
{
    otherFadeLength = b;
    otherFadeEnd = mixRight + b;
    otherRemaining = a;
    otherClipEnd = mixRight + a;
}

void KRFadeOutClipView::LayoutShapes()
{
    KRFadeOutShape& own = fadeOutShape;
    own.x0 = TimeToX(0);
    own.x1 = TimeToX(fadeStart);
    own.top = waveRect.y1;
    own.bottom = waveRect.y2;
    own.SetRampEnd(TimeToX(std::min(fadeStart + fadeLength, clipLength)));
    own.centre = (own.top + own.bottom) / 2;
    own.noOuterEdge = viewStart > 0;
    KRFadeInShape& other = fadeInShape;
    other.x0 = TimeToX(mixPoint + otherFadeLength);
    other.x1 = TimeToX(mixPoint + otherRemaining);
    other.SetRampEnd(TimeToX(mixPoint));
    other.top = own.top;
    other.bottom = own.bottom;
    other.centre = own.centre;
}

// ---- time mapping ----

float KRFadeOutClipView::TimeToX(int64_t ms) const
{
    if (viewSpan < 1)
        return 0;
    double w = double(waveRect.x2) - waveRect.x1;
    // With fewer frames than pixels the used width shrinks to one pixel per frame. XToFrame must
    // do the same, or the two would disagree.
    const double f = double(MsToFrames(viewSpan));
    if (w > f)
        w = f; // one pixel per frame
    // The left edge stands for viewStart - padBefore. With viewStart 0, padding 1000 and a span of
    // 10000, time 4000 is halfway across.
    const double ratio = double(ms - viewStart + padBefore) / double(viewSpan);
    const double x = waveRect.x1 + w * ratio;
    return float(std::clamp<double>(x, waveRect.x1, waveRect.x2));
}

// Inverse of TimeToX, rounded to the nearest frame and not limited to the clip, so columns in the
// left padding can give negative frames. From viewStart 0, a span of 441000 frames over 500 pixels
// with 44100 of padding gives frame 176400 at pixel 250.
int64_t KRFadeOutClipView::XToFrame(float x) const
{
    const int64_t f = MsToFrames(viewSpan);
    double w = double(waveRect.x2) - waveRect.x1;
    if (f == 0 || w < 1)
        return MsToFrames(viewStart);
    if (x == waveRect.x1)
        return MsToFrames(viewStart - padBefore);
    if (w > double(f))
        w = double(f);
    return MsToFrames(viewStart) + int64_t((double(x) - waveRect.x1) * double(f) / w + 0.5) -
           MsToFrames(padBefore);
}

// At the edges and beyond them the answer is the clip's own range without padding, so the value
// can jump between an edge column and its neighbour.
int64_t KRFadeOutClipView::FrameAtX(float x) const
{
    if (x <= waveRect.x1)
        return MsToFrames(viewStart);
    if (x >= waveRect.x2)
        return MsToFrames(viewEnd);
    return XToFrame(x);
}

int64_t KRFadeOutClipView::XToTime(float x) const
{
    if (x <= waveRect.x1)
        return viewStart;
    if (x >= waveRect.x2)
        return viewEnd;
    return FramesToMs(XToFrame(x));
}

int64_t KRFadeOutClipView::ClampedTimeAtX(float x) const
{
    const int64_t t = XToTime(x);
    if (t < 1)
        return 0;
    return std::min(t, clipLength);
}

// ---- editing ----

void KRFadeOutClipView::NotifyEdit()
{
    Invalidate();
    SendCommand();
    edited = true;
}

void KRFadeOutClipView::DragFadeStart(float x, bool notify)
{
    int64_t t = ClampedTimeAtX(x);
    if (viewStart >= 1) {
        // Left of the wave area the start may go before the shown range.
        const int64_t raw = std::max<int64_t>(FramesToMs(XToFrame(x)), 0);
        t = std::min(t, raw);
    }
    if (t == fadeStart)
        return;
    // Pushing the start past the end takes the end along first. The inner call passes false, so
    // the gesture sends one command.
    if (t > fadeEnd)
        DragFadeEnd(x, false);
    SetFadeStart(t);
    if (notify)
        NotifyEdit();
}

void KRFadeOutClipView::DragFadeEnd(float x, bool notify)
{
    const int64_t t = ClampedTimeAtX(x);
    if (t == fadeEnd)
        return;
    // A mix point or a start that lies beyond the new end is dragged along first, without a
    // command of its own.
    if (t < mixPoint)
        DragGap(x, false);
    if (t < fadeStart)
        DragFadeStart(x, false);
    fadeLength = t - fadeStart;
    fadeEnd = t;
    if (fadeEnd > clipLength) {
        fadeEnd = clipLength;
        fadeLength = clipLength - fadeStart;
    }
    SetMixPoint(mixPoint);
    if (notify)
        NotifyEdit();
}

void KRFadeOutClipView::DragGap(float x, bool notify)
{
    const int64_t t = std::min(ClampedTimeAtX(x), fadeEnd);
    if (t == mixPoint)
        return;
    SetMixPoint(t);
    if (notify)
        NotifyEdit();
}

bool KRFadeOutClipView::ScrollByDrag()
{
    // dragDelta carries the wanted shift in and the possible shift out. OnInput then moves the
    // fade positions by it, so the fade stays put on the screen while the wave slides under it.
    // False means that nothing can move.
    if (!sound)
        return false;
    int64_t d = dragDelta;
    int64_t target;
    if (d < 1) {
        if (viewStart < 1)
            return false;
        target = fadeStart + d;
    } else {
        if (fadeEnd >= clipLength)
            return false;
        target = std::min(fadeStart + d, clipLength - fadeLength);
    }
    // Stops a shift to the left when viewStart reaches zero: fade start 5000, viewStart 2000 and a
    // wish of -3000 leave -2000.
    target = std::max(target, fadeStart - viewStart);
    if (target == fadeStart)
        return false;
    d = target - fadeStart;
    dragDelta = d;
    viewStart += d;
    viewEnd += d;
    // What passes the clip's end turns into padding, which keeps the total span, and so the zoom,
    // constant.
    if (viewEnd > clipLength) {
        padAfter += viewEnd - clipLength;
        viewEnd = clipLength;
    }
    return true;
}

// ---- handles ----

bool KRFadeOutClipView::HitStartHandle(float x, float y)
{
    // Handles are positioned while painting, so before the first paint none can be hit. The grab
    // area reaches 2 units beyond the square on each side.
    const float t = float(UnitsToPixelsX(2.0f));
    return handlesDrawn && (InsideGrown(handleA, t, x, y) || InsideGrown(handleB, t, x, y));
}

bool KRFadeOutClipView::HitEndHandle(float x, float y)
{
    return handlesDrawn && InsideGrown(handleC, float(UnitsToPixelsX(2.0f)), x, y);
}

bool KRFadeOutClipView::HitGapHandle(float x, float y)
{
    return handlesDrawn && InsideGrown(handleGap, float(UnitsToPixelsX(2.0f)), x, y);
}

// ---- mouse ----

void KRFadeOutClipView::HitTest(float x, float y)
{
    using Kind = platform::Cursor::Kind;
    Kind cursor;
    const Kind hand = pressed ? Kind::ClosedHand : Kind::OpenHand;
    // Handles win over areas, and start over end over gap where their grab areas overlap.
    if (HitStartHandle(x, y)) {
        hoverPart = kPartStartPoint;
        cursor = hand;
    } else if (HitEndHandle(x, y)) {
        hoverPart = kPartEndPoint;
        cursor = hand;
    } else if (HitGapHandle(x, y)) {
        hoverPart = kPartGapPoint;
        cursor = hand;
    } else {
        if (fadeOutShape.HitTest(x, y) && fadeInShape.HitTest(x, y))
            hoverPart = kPartOverlap;
        else if (ownShape->InRamp(x))
            hoverPart = kPartRamp;
        else if (waveRect.Contains(x, y))
            hoverPart = kPartWave;
        else
            hoverPart = kPartNothing;
        cursor = hoverPart != kPartNothing && CanDragWave() ? hand : Kind::Arrow;
    }
    if (GetHostPaintControl(this))
        platform::Cursor::Set(cursor);
    UpdateHint();
}

const char* const* KRFadeOutClipView::HintTexts() const
{
    return IsFadeIn() ? kFadeInHints : kFadeOutHints;
}

void KRFadeOutClipView::UpdateHint()
{
    const bool onWave = hoverPart == kPartWave || hoverPart == kPartOverlap || hoverPart == kPartRamp;
    if (pressed && onWave && CanDragWave()) {
        hintText = dragDelta >= 1 ? kDragLeftHint : kDragRightHint;
        return;
    }
    const char* const* texts = HintTexts();
    const int pressedIndex = pressed ? 1 : 0;
    switch (hoverPart) {
    case kPartStartPoint:
    case kPartEndPoint:
    case kPartGapPoint:
        // Texts come in pairs, hover then pressed: a pressed gap point, part 2, takes entry 5.
        hintText = texts[hoverPart * 2 + pressedIndex];
        break;
    case kPartOverlap:
        hintText = texts[6 + pressedIndex];
        break;
    case kPartRamp:
        hintText = texts[8 + pressedIndex];
        break;
    case kPartWave:
        hintText = kIdleHint;
        break;
    default:
        hintText = edited ? kEditedHint : kIdleHint;
        break;
    }
}

void KRFadeOutClipView::FormatCursorText(float x)
{
    const bool onWave = hoverPart == kPartWave || hoverPart == kPartOverlap || hoverPart == kPartRamp;
    if (pressed && onWave && CanDragWave()) {
        char a[64], b[64];
        FormatTimeMs(viewStart, a);
        FormatTimeMs(viewEnd, b);
        std::snprintf(cursorText, sizeof cursorText, "%s - %s", a, b);
    } else {
        FormatTimeMs(ClampedTimeAtX(x), cursorText);
    }
}

void KRFadeOutClipView::Release()
{
    // The part is still the one chosen at the press, so the caller must run HitTest after this,
    // not before.
    pressed = false;
    if (hoverPart < kPartWave)
        Notify(kCrossfadePointReleased);
}

uint32_t KRFadeOutClipView::OnInput(LTypedValue& m)
{
    int32_t vx = 0, vy = 0;
    m.GetPoint(&vx, &vy);
    const float x = float(vx) + bounds.x1;
    const float y = float(vy) + bounds.y1;
    switch (m.code) {
    case kLButtonDown: {
        pressed = true;
        // pressed is set first so that cursor and hint show the pressed form. The part found here
        // stays for the whole drag, since moves with the button down do not test again.
        HitTest(x, y);
        const bool onPoint = hoverPart <= kPartGapPoint || hoverPart == kPartNothing;
        if (locked) {
            if (!onPoint) {
                clickX = float(vx);
                Notify(kCrossfadeLockedClick);
            }
        } else if (!onPoint && (viewStart > 0 || viewEnd < clipLength)) {
            dragLastX = vx;
            UpdateDragMargin();
        }
        return kHandled;
    }
    case kMouseMove: {
        if (!pressed) {
            HitTest(x, y);
            cursorText[0] = 0;
            if (waveRect.Contains(x, y))
                FormatCursorText(x);
            Invalidate();
            return kHandled;
        }
        cursorText[0] = 0;
        if (waveRect.Contains(x, y)) {
            FormatCursorText(x);
            UpdateHint();
        }
        switch (hoverPart) {
        case kPartGapPoint:
            DragGap(x, true);
            return kHandled;
        case kPartEndPoint:
            DragFadeEnd(x, true);
            return kHandled;
        case kPartStartPoint:
            DragFadeStart(x, true);
            return kHandled;
        default:
            break;
        }
        const float w = waveRect.Width();
        if (hoverPart != kPartNothing && CanDragWave()) {
            const int32_t dx = dragLastX - vx;
            // Small moves change nothing: the last step is not applied again.
            if (std::abs(dx) >= kWaveDragPixels && w >= 1) {
                // Pixels become milliseconds: 25 pixels of 500 in a span of 10000 are 500. A
                // pointer going left gives a positive delta.
                dragDelta = int64_t(double(viewSpan) * dx / w);
                if (dragDelta != 0 && ScrollByDrag()) {
                    // Positions move by the shift ScrollByDrag allowed, while the lengths stay.
                    // dragLastX is renewed after a step that took effect, so shorter moves add up
                    // until they reach the minimum.
                    fadeStart += dragDelta;
                    fadeEnd += dragDelta;
                    mixPoint += dragDelta;
                    mixLeft += dragDelta;
                    mixRight += dragDelta;
                    otherFadeEnd += dragDelta;
                    otherClipEnd += dragDelta;
                    Invalidate();
                    SendCommand();
                    edited = true;
                    dragLastX = vx;
                }
            }
        }
        Invalidate();
        return kHandled;
    }
    case kLButtonUp:
        Release();
        HitTest(x, y);
        return kHandled;
    case kMouseLeft:
        cursorText[0] = 0;
        Release();
        // The view's corner lies outside the wave area, so this resets the part, cursor and hint.
        HitTest(bounds.x1, bounds.y1);
        Invalidate();
        return kHandled;
    default:
        return kNotHandled;
    }
}

void KRFadeOutClipView::SetPlayCursor(int64_t p)
{
    if (p == playCursor)
        return;
    // With no cursor shown before, the new position also serves as the old one, so just a narrow
    // strip is redrawn.
    if (playCursor == -1)
        playCursor = p;
    const float xa = std::max(TimeToX(FramesToMs(playCursor)) - 1, waveRect.x1);
    const float xb = std::min(TimeToX(FramesToMs(p == -1 ? playCursor : p)) + 1, waveRect.x2);
    playCursor = p;
    const LViewBox box{std::min(xa, xb), waveRect.y1, std::max(xa, xb), waveRect.y2};
    if (!box.IsEmpty())
        InvalidateRect(box);
}

// ---- the fade-in view ----

KRFadeInClipView::KRFadeInClipView(LViewContainer* parent, int32_t id, const LViewBox& rect)
    : KRFadeOutClipView(parent, id, rect)
{
    // Inherited painting and hit testing go through these pointers, so the swap is enough to turn
    // them round.
    ownShape = &fadeInShape;
    otherShape = &fadeOutShape;
}

void KRFadeInClipView::SetViewRange(int64_t start, int64_t span)
{
    if (!sound)
        return;
    // start lies on the axis of the other clip, where mixPoint coincides with this clip's fade
    // start. With a fade start of 1000, a mix at 50000 and a start of 45000 the view begins at
    // -4000, which becomes 4000 of padding before time 0.
    viewStart = fadeStart + start - mixPoint;
    if (viewStart < 0) {
        padBefore = -viewStart;
        viewStart = 0;
    } else {
        padBefore = 0;
    }
    // Measured from the unclipped left edge, so the length plus both paddings equals span: 4000 of
    // padding and a span of 20000 end the view at 16000.
    viewEnd = viewStart - padBefore + span;
    if (viewEnd > clipLength) {
        padAfter = viewEnd - clipLength;
        viewEnd = clipLength;
    } else {
        padAfter = 0;
    }
    viewLength = viewEnd - viewStart;
    viewSpan = viewLength + padBefore + padAfter;
    Invalidate();
}

void KRFadeInClipView::SetLocked(bool lock)
{
    locked = lock;
    if (lock)
        SetPlayCursor(-1);
}

void KRFadeInClipView::SetMixPoint(int64_t ms)
{
    mixPoint = ms;
    // Where the other clip's time zero falls on this clip, which may be negative: fade start 1000
    // and mix 50000 give -49000.
    mixLeft = fadeStart - ms;
    SetOtherFade(otherRemaining, otherFadeLength);
}

void KRFadeInClipView::SetOtherFade(int64_t a, int64_t b)
{
    // Here a is the other clip's end counted from its own start, not from the mix point as in the
    // base. With mixLeft at -49000, a = 60000 and b = 5000, the other fade runs from 6000 to
    // 11000.
    otherRemaining = a;
    otherClipEnd = a + mixLeft;
    otherFadeLength = b;
    mixRight = otherClipEnd - b;
}

void KRFadeInClipView::LayoutShapes()
{
    KRFadeInShape& own = fadeInShape;
    own.x0 = TimeToX(std::min(fadeStart + fadeLength, clipLength));
    own.x1 = TimeToX(clipLength);
    own.top = waveRect.y1;
    own.bottom = waveRect.y2;
    own.SetRampEnd(TimeToX(fadeStart));
    own.centre = (own.top + own.bottom) / 2;
    // The outer edge of a fade-in is the clip's end, so it is left out when the view stops
    // earlier.
    own.noOuterEdge = viewEnd < clipLength;
    KRFadeOutShape& other = fadeOutShape;
    other.x0 = TimeToX(mixLeft);
    other.x1 = TimeToX(mixRight);
    other.SetRampEnd(TimeToX(otherClipEnd));
    other.top = own.top;
    other.bottom = own.bottom;
    other.centre = own.centre;
}

bool KRFadeInClipView::ScrollByDrag()
{
    if (!sound)
        return false;
    int64_t d = dragDelta;
    int64_t target;
    if (d < 1) {
        if (fadeStart < 1)
            return false;
        target = std::max<int64_t>(fadeStart + d, 0);
    } else {
        if (viewEnd >= clipLength)
            return false;
        target = std::min(fadeStart + d, clipLength - dragMargin);
    }
    if (target == fadeStart)
        return false;
    d = target - fadeStart;
    dragDelta = d;
    viewStart += d;
    // Unlike the base, this view may scroll to before the clip: viewStart 500 moved by -2000
    // becomes 0 with 1500 more padding.
    if (viewStart < 0) {
        padBefore -= viewStart;
        viewStart = 0;
    }
    viewEnd += d;
    if (viewEnd > clipLength) {
        padAfter += viewEnd - clipLength;
        viewEnd = clipLength;
    }
    return true;
}

bool KRFadeInClipView::HitStartHandle(float x, float y)
{
    // C sits at the ramp's tip, where a fade-in starts, while A and B mark the point of full
    // level.
    return handlesDrawn && InsideGrown(handleC, float(UnitsToPixelsX(2.0f)), x, y);
}

bool KRFadeInClipView::HitEndHandle(float x, float y)
{
    const float t = float(UnitsToPixelsX(2.0f));
    return handlesDrawn && (InsideGrown(handleA, t, x, y) || InsideGrown(handleB, t, x, y));
}
