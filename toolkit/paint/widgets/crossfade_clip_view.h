#pragma once

// The two clip views of the crossfade editor: the fading-out clip above, the
// fading-in clip below. Each draws its clip's waveform over a stretch of time
// with its own fade as a shape with draggable points, the other clip's fade
// where the two overlap, beat lines, a play cursor and a hint strip, and
// reports every edit to its owner (0 while dragging, 500 after a point drag,
// 501 for a click on the wave while locked).
//
// Times are 64-bit milliseconds of the shown clip; pixel values are floats in
// the parent's coordinates, as the view's bounds.

#include "audio/storage/peak_columns.h"
#include "toolkit/paint/views/view.h"

#include <cstdint>
#include <vector>

class LCutListAudio;
class LPaintContext;
using LSoundTime = int64_t;

// Integer conversions that truncate toward zero; 0 for a rate below 1.
int64_t CrossfadeMsToFrames(int64_t ms, int32_t rate);
int64_t CrossfadeFramesToMs(int64_t frames, int32_t rate);

enum LFadeCurveType : uint32_t
{
    kFadeCurveLinear = 0,
    kFadeCurveLogarithmic = 1,
    kFadeCurveExponential = 2,
    kFadeCurveSinusoidal = 3,
};

// The shared layout of the two mirror-image fade shapes.
class LFadeShape
{
public:
    virtual ~LFadeShape() = default;

    virtual void GetGeometry(float* outer, float* fullLevelEnd, float* rampEnd, float* top, float* bottom,
                             float* centre) const = 0;
    virtual bool HitTest(float x, float y) const = 0;
    virtual bool InSpan(float x) const = 0;
    virtual bool InRamp(float x) const = 0;
    virtual float UpperEdgeAt(float x) const = 0;
    virtual float LowerEdgeAt(float x) const = 0;
    virtual void Draw(LPaintContext& c) const = 0;
    virtual void SetRampEnd(float x) = 0;

    float x0 = 0;
    float x1 = 0;
    float top = 0;
    float bottom = 0;
    float x4 = 0;
    float centre = 0;
    bool noOuterEdge = false;
    uint32_t curveType = kFadeCurveLinear;
};

// Half-height of the shape at distance d from its zero end of a ramp of the
// given length; 0 for a length below 1.
float FadeCurveOffset(const LFadeShape& shape, float d, float length);

class KRFadeOutShape : public LFadeShape
{
public:
    void GetGeometry(float* outer, float* fullLevelEnd, float* rampEnd, float* top, float* bottom,
                     float* centre) const override;
    bool HitTest(float x, float y) const override;
    bool InSpan(float x) const override { return x0 <= x && x <= x4; }
    bool InRamp(float x) const override { return x1 <= x && x <= x4; }
    float UpperEdgeAt(float x) const override;
    float LowerEdgeAt(float x) const override;
    void Draw(LPaintContext& c) const override;
    void SetRampEnd(float x) override { x4 = x < x1 ? x1 : x; }
};

class KRFadeInShape : public LFadeShape
{
public:
    void GetGeometry(float* outer, float* fullLevelEnd, float* rampEnd, float* top, float* bottom,
                     float* centre) const override;
    bool HitTest(float x, float y) const override;
    bool InSpan(float x) const override { return x4 <= x && x <= x1; }
    bool InRamp(float x) const override { return x4 <= x && x <= x0; }
    float UpperEdgeAt(float x) const override;
    float LowerEdgeAt(float x) const override;
    void Draw(LPaintContext& c) const override;
    void SetRampEnd(float x) override { x4 = x > x0 ? x0 : x; }
};

// What lies under the pointer.
enum LCrossfadePart : uint32_t
{
    kPartStartPoint = 0,
    kPartEndPoint = 1,
    kPartGapPoint = 2,
    kPartWave = 3,
    kPartOverlap = 4,
    kPartRamp = 5,
    kPartNothing = 6,
};

// Extra values of the views' notifications.
constexpr uint64_t kCrossfadeChanged = 0;
constexpr uint64_t kCrossfadePointReleased = 500;
constexpr uint64_t kCrossfadeLockedClick = 501;

constexpr int64_t kCrossfadePeakRecords = 8192;
// From this many frames per column on the peaks come from the peak files.
constexpr int64_t kCrossfadePeakFileFrames = 256;

// The records the waveform is drawn from: one per column of frames.
struct LCrossfadePeakCache
{
    enum Mode : int
    {
        kNone = -1,
        kPeakFiles = 0,
        kComputed = 1,
    };

    std::vector<LPeakEntry> records = std::vector<LPeakEntry>(kCrossfadePeakRecords);
    LSoundTime first = 0;
    int64_t count = 0;
    LSoundTime framesPerRecord = 0;
    int mode = kNone;
    int fills = 0; // refills so far

    // The record holding frame, or null when it lies outside the filled ones.
    const LPeakEntry* Find(LSoundTime frame) const;
};

class KRFadeOutClipView : public LView
{
public:
    KRFadeOutClipView(LViewContainer* parent, int32_t id, const LViewBox& rect);
    ~KRFadeOutClipView() override;

    void Paint(LPaintContext& c) override;
    uint32_t OnInput(LTypedValue& m) override;
    // New bounds mark the layout for the next paint.
    uint32_t HandleEvent(LTypedValue& m) override;

    // The owner's set-up, in this order: the clip, then the fade, mix point
    // and other fade, then the view range and the shared scale.
    void SetClip(const LCutListAudio* sound);
    void SetCurveTypes(uint32_t fadeOut, uint32_t fadeIn);
    void SetFadeStart(int64_t ms);
    void SetFadeLength(int64_t ms);
    // SetFadeStart, SetFadeLength, SetMixPoint and SetOtherFade; when any
    // value changed the beats are read (once) and the view invalidated.
    // True when a value changed.
    bool SetFade(int64_t start, int64_t length, int64_t mixPoint, int64_t otherA, int64_t otherB);
    // The beat list's beat nearest to current within [low, high] (frames);
    // of two at the same distance the later one; current when none.
    LSoundTime FindNearestBeat(LSoundTime current, LSoundTime low, LSoundTime high) const;
    void SetVerticalScale(float scale) { verticalScale = scale == 0.0f ? 1.0f : scale; }

    virtual int64_t GetMixOffset() const { return mixPoint - fadeStart; }
    virtual void SetViewRange(int64_t start, int64_t span);
    virtual void SetLocked(bool locked);
    virtual void SetPlayCursor(int64_t frames);
    virtual void UpdateHint();
    virtual void UpdateDragMargin() { dragMargin = fadeEnd - viewStart; }
    virtual void LayoutShapes();
    virtual void DrawOwnShape(LPaintContext& c);
    virtual void DrawGapMarker(LPaintContext& c);
    virtual void DragGap(float x, bool notify);
    virtual bool ScrollByDrag();
    virtual bool HitStartHandle(float x, float y);
    virtual bool HitEndHandle(float x, float y);
    virtual bool HitGapHandle(float x, float y);
    virtual void SetMixPoint(int64_t ms);
    virtual void SetOtherFade(int64_t a, int64_t b);
    virtual void ComputeViewRange();

    void DragFadeStart(float x, bool notify);
    void DragFadeEnd(float x, bool notify);

    // Time mapping over the wave rectangle.
    float TimeToX(int64_t ms) const;
    int64_t XToFrame(float x) const;
    int64_t FrameAtX(float x) const;
    int64_t XToTime(float x) const;
    int64_t ClampedTimeAtX(float x) const;
    int64_t MsToFrames(int64_t ms) const { return CrossfadeMsToFrames(ms, sampleRate); }
    int64_t FramesToMs(int64_t frames) const { return CrossfadeFramesToMs(frames, sampleRate); }

    // Sets HoverPart and the pointer for a point in the parent's coordinates.
    void HitTest(float x, float y);
    void FormatCursorText(float x);
    // The strip, frame and wave rectangles from the bounds.
    void ComputeLayout();
    bool CanDragWave() const { return !locked && (viewStart > 0 || viewEnd < clipLength); }

    // Painting steps.
    void FillFrame(LPaintContext& c);
    void DrawWave(LPaintContext& c);
    void DrawBeats(LPaintContext& c);
    void DrawStrip(LPaintContext& c);
    void DrawHandle(LPaintContext& c, LViewBox* rect, float cx, float cy);
    // Refills the cache when the frames per column or the mode changed.
    void CheckPeakCache();
    void FillPeakCache(LSoundTime first, LSoundTime framesPerRecord, int mode);
    // The record of a frame, refilling the cache when it lies outside.
    const LPeakEntry* LookUpPeak(LSoundTime frame);

    LViewBox handleA, handleB, handleC, handleGap;
    bool handlesDrawn = false;
    KRFadeOutShape fadeOutShape;
    KRFadeInShape fadeInShape;
    LFadeShape* ownShape;
    LFadeShape* otherShape;
    int64_t clipLength = 0;
    int64_t viewStart = 0, viewEnd = 0, viewLength = 0, viewSpan = 0;
    int64_t padBefore = 0, padAfter = 0;
    int64_t fadeStart = 0, fadeLength = 0, fadeEnd = 0;
    int64_t mixPoint = 0, mixLeft = 0, mixRight = 0;
    int64_t otherFadeLength = 0, otherFadeEnd = 0, otherClipEnd = 0, otherRemaining = 0;
    LViewBox waveRect, stripRect, frameRect;
    uint32_t hoverPart = kPartNothing;
    const char* hintText;
    bool pressed = false;
    const LCutListAudio* sound = nullptr;
    int32_t sampleRate = 0;
    int64_t dragDelta = 0;
    int64_t dragMargin = 0;
    bool locked = false;
    int64_t playCursor = -1;
    float clickX = 0;
    int32_t dragLastX = 0;
    char cursorText[260] = {};
    bool edited = false;
    bool layoutDirty = true;
    std::vector<LSoundTime> beatList;
    LCrossfadePeakCache peakCache;
    LPeakColumnReader peakReader;
    float verticalScale = 1.0f;

protected:
    // Invalidate, notification 0, Edited.
    void NotifyEdit();
    void Release();
    const char* const* HintTexts() const;
    virtual bool IsFadeIn() const { return false; }
};

class KRFadeInClipView : public KRFadeOutClipView
{
public:
    KRFadeInClipView(LViewContainer* parent, int32_t id, const LViewBox& rect);

    int64_t GetMixOffset() const override { return 0; }
    void SetViewRange(int64_t start, int64_t span) override;
    void SetLocked(bool locked) override;
    void UpdateDragMargin() override { dragMargin = viewEnd - fadeStart; }
    void LayoutShapes() override;
    void DrawOwnShape(LPaintContext& c) override;
    void DrawGapMarker(LPaintContext&) override {}
    void DragGap(float, bool) override {}
    bool ScrollByDrag() override;
    bool HitStartHandle(float x, float y) override;
    bool HitEndHandle(float x, float y) override;
    bool HitGapHandle(float, float) override { return false; }
    void SetMixPoint(int64_t ms) override;
    void SetOtherFade(int64_t a, int64_t b) override;
    void ComputeViewRange() override {}

protected:
    bool IsFadeIn() const override { return true; }
};
