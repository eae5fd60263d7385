// Snapping pointer positions to good places to cut, the hit tests of what is
// drawn over the waveform, and the hover of the idle gesture.

#include "audio/storage/cut_point.h"
#include "audio/storage/peak_file.h"
#include "core/formats/rounding.h"
#include "core/settings/feature_flags.h"
#include "core/text/time_text.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/waveform_gestures.h"
#include "platform/ui/application.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/keys.h"

#include <cmath>
#include <cstdlib>

// Turns a pointer position into a sample position to cut at, and finds which drawn item lies under
// the pointer. The snap calls derive a search window from the zoom and pass it to FindSnapPoint,
// or ask the cut list for a frame position in lossless mode; an overview gets its position back
// unchanged. The hit tests compare the pointer with columns computed from sample positions and
// change nothing in the view. IdleGesture::OnMouseMove runs them in a fixed order and keeps the
// hovered bookmark or beat in the view, so hover messages go out on changes and not on every move.
bool IsOverviewPointerVariantOn()
{
    static const bool on = IsFeatureVariantOn("Bc6e");
    return on;
}

bool IsCrosshairVariantOn()
{
    // Chosen at the first call and kept for the life of the process, so the pointer shape can't
    // switch midway.
    static const bool on = ChooseFeatureVariant("KLANGORCrosscrsron", "KLANGORCrosscrsroff");
    return on;
}

// Counts n down from a zero-based index, so n = 2 gives the third bookmark. The result 0 also
// stands for a null list, a negative n or one past the end, and can't be told from a bookmark at
// position 0.
int64_t GetBookmarkPosition(const BookmarkList* list, int32_t n)
{
    if (!list || n < 0)
        return 0;
    for (const BookmarkNode& b : *list)
        if (n-- == 0)
            return b.position;
    return 0;
}

float KRWaveformView::DialogUnitX() const
{
    return window ? window->charWidthPixels : hostDux;
}

float KRWaveformView::DialogUnitY() const
{
    return window ? window->charHeightPixels : hostDuy;
}

// A list set on the view itself wins over the document's. The result is null when there is
// neither, which callers must check.
BookmarkList* KRWaveformView::Bookmarks() const
{
    if (bookmarkList)
        return bookmarkList;
    return owner && owner->document ? &owner->document->bookmarks : nullptr;
}

// Replaces the view's own copies, numbered from 1, whereas HitBookmark returns an index from 0
// into the list of Bookmarks().
void KRWaveformView::ShowBookmarks(const BookmarkList& list, int32_t rate)
{
    bookmarks.clear();
    int32_t number = 1;
    for (const BookmarkNode& b : list)
        bookmarks.push_back(WaveformBookmark{number++, BookmarkMilliseconds(b.position, rate)});
}

// Snapping -------------------------------------------------------------------------

LSoundTime KRWaveformView::SnapPosition(LSoundTime p, bool force, bool boundaries)
{
    if (overview)
        return p;
    // Samples per column: 1,000,000 visible samples over 1,000 columns give 1,000. Below 2 a
    // column is about one sample, so the pointer is already exact and snapping happens just when
    // forced. The check on columnCount avoids a division by zero.
    const LSoundTime spp = columnCount < 1 ? 0 : RoundDiv(visibleLength, columnCount);
    if (spp < 2 && !force)
        return p;
    if (IsLosslessOn() && !sampleEditCopy) {
        LSoundTime out = p;
        cutList.SnapToMP3Frame(p, true, true, &out);
        return out;
    }
    // Searches both sides of p: one column's worth of samples each way, or five seconds when
    // forced, which is 220,500 samples at 44,100 Hz.
    const LSoundTime w = force ? 5 * LSoundTime(SoundRate()) : spp;
    return FindSnapPoint(p, p - w, p + w, boundaries);
}

// Looks forward: the window starts at p, so FindSnapPoint is given nothing earlier, and boundaries
// are always considered. A forced search reaches ten seconds ahead.
LSoundTime KRWaveformView::SnapToPoint(LSoundTime p, bool force)
{
    if (overview)
        return p;
    const LSoundTime spp = columnCount < 1 ? 0 : RoundDiv(visibleLength, columnCount);
    if (spp < 2 && !force)
        return p;
    if (IsLosslessOn() && !sampleEditCopy) {
        LSoundTime out = p;
        cutList.SnapToMP3Frame(p, false, false, &out);
        return out;
    }
    const LSoundTime w = force ? 10 * LSoundTime(SoundRate()) : spp;
    return FindSnapPoint(p, p, p + w, true);
}

// The mirror of SnapToPoint, with a window that ends at p.
LSoundTime KRWaveformView::SnapToPointBack(LSoundTime p, bool force)
{
    if (overview)
        return p;
    const LSoundTime spp = columnCount < 1 ? 0 : RoundDiv(visibleLength, columnCount);
    if (spp < 2 && !force)
        return p;
    if (IsLosslessOn() && !sampleEditCopy) {
        LSoundTime out = p;
        cutList.SnapToMP3Frame(p, true, false, &out);
        return out;
    }
    const LSoundTime w = force ? 10 * LSoundTime(SoundRate()) : spp;
    return FindSnapPoint(p, p - w, p, true);
}

LSoundTime KRWaveformView::FindSnapPoint(LSoundTime p, LSoundTime a, LSoundTime b, bool boundaries)
{
    if (overview)
        return p;
    // Near either end of the sound the window is cut short, so it needn't be centred on p any
    // more.
    a = std::max<LSoundTime>(a, 0);
    b = std::min(b, cutList.GetLength());
    if (boundaries) {
        const LSoundTime M = cutList.GetRate() > 0 ? 10 * LSoundTime(cutList.GetRate()) : 0;
        // Limits the search to ten seconds of audio. At 44,100 Hz M is 441,000; with a = 0, b =
        // 882,000 and p = 220,500 the window becomes 110,250 to 551,250, and p is still a quarter
        // of the way in.
        if (b - a > M) {
            // The same relative place of p in a window of M samples.
            const LSoundTime narrowed = p - ((p - a) * M) / (b - a);
            a = narrowed;
            b = narrowed + M;
        }
        // Must live until the call below returns, since beats may point to it.
        std::vector<LSoundTime> temporary;
        const std::vector<LSoundTime>* beats = &beatMarks;
        if (beatMarks.empty()) {
            cutList.GetBeatPositions(&temporary);
            beats = &temporary;
        }
        LSoundTime out = p;
        return SnapToCutPoint(cutList, stream.IsEmpty() ? nullptr : stream.Get(), p, a, b, *beats, &out);
    }
    if (cutList.GetSegments().empty())
        return 0;
    LSoundTime out = p;
    // With no crossing in the window the position stays where it was.
    if (!FindZeroCrossing(stream.IsEmpty() ? nullptr : stream.Get(), p, a, b, &out))
        return p;
    return out;
}

// Hit tests --------------------------------------------------------------------------

int32_t KRWaveformView::HitBookmark(int32_t x, int32_t y) const
{
    const BookmarkList* list = Bookmarks();
    if (!list)
        return -1;
    const int32_t w = RoundHalfAwayFromZero(0.5 * DialogUnitX()),
                  h = RoundHalfAwayFromZero(0.35 * DialogUnitY());
    const int32_t W = width, H = height;
    int32_t index = 0;
    for (const BookmarkNode& b : *list) {
        // Keeps a marker near the right edge fully in view: with W = 800 and w = 4 it starts at
        // column 795 at the latest and ends at 799.
        const int32_t c = std::min(SampleToColumn(b.position), W - w - 1);
        // Bookmarks react in a strip along the top and one along the bottom. Where markers
        // overlap, the earlier one in the list wins.
        if (c <= x && x <= c + w && ((0 <= y && y <= h) || (H - h <= y && y <= H)))
            return index;
        ++index;
    }
    return -1;
}

// Returns the beat's sample position and not an index. Position 0 is a valid hit, so callers must
// test for >= 0.
LSoundTime KRWaveformView::HitBeatMark(int32_t x, int32_t y) const
{
    const double dux = DialogUnitX(), duy = DialogUnitY();
    const int32_t w = std::max(RoundHalfAwayFromZero(2.13 * dux), RoundHalfAwayFromZero(0.5 * dux));
    const int32_t h = std::max(RoundHalfAwayFromZero(0.82 * duy), RoundHalfAwayFromZero(0.35 * duy));
    for (LSoundTime beat : beatMarks) {
        const int32_t c = std::min(SampleToColumn(beat), width - w - 1);
        if (c <= x && x <= c + w && 0 <= y && y <= h)
            return beat;
    }
    return -1;
}

namespace {

// The centres of the overview window's handles.
void HandleCentres(const KRWaveformView& v, int32_t* start, int32_t* end, int32_t* t)
{
    *t = v.window || v.hostDux > 0 ? RoundHalfAwayFromZero(1.85 * v.DialogUnitX()) / 2 : 0;
    // When the range covers the whole sound, handles drawn outside it would fall off the view, so
    // they move inwards while the mouse is inside. With 8 pixels per unit, 1.85 * 8 rounds to 15
    // and t is 7: the start handle is centred at column 7 and not at -7.
    const bool whole = v.mouseInside && v.overviewStart == 0 && v.overviewEnd == v.SoundLength();
    const int32_t a = v.SampleToColumn(v.overviewStart), b = v.SampleToColumn(v.overviewEnd);
    *start = whole ? a + *t : a - *t;
    *end = whole ? b - *t : b + *t;
}

} // namespace

bool KRWaveformView::HitOverviewStartHandle(int32_t x) const
{
    if (!overview)
        return false;
    int32_t start, end, t;
    HandleCentres(*this, &start, &end, &t);
    // The comparison is strict, so t = 7 accepts six columns to each side, and t = 0 accepts none.
    return std::abs(x - start) < t;
}

bool KRWaveformView::HitOverviewEndHandle(int32_t x) const
{
    if (!overview)
        return false;
    int32_t start, end, t;
    HandleCentres(*this, &start, &end, &t);
    return std::abs(x - end) < t;
}

bool KRWaveformView::IsInSelectionColumns(int32_t x) const
{
    // The end column is excluded, so an empty selection contains no column.
    return SampleToColumn(selection.start) <= x && x < SampleToColumn(selection.end);
}

bool KRWaveformView::IsNearSelectionStart(int32_t x) const
{
    return std::abs(x - SampleToColumn(selection.start)) < 5;
}

bool KRWaveformView::IsNearSelectionEnd(int32_t x) const
{
    return std::abs(x - SampleToColumn(selection.end)) < 5;
}

bool KRWaveformView::HitSuggestionLabel(int32_t x, int32_t y) const
{
    if (overview)
        return false;
    for (const WaveformSuggestion& s : suggestions)
        if (s.visible && s.label.left <= x && x < s.label.right && s.label.top <= y && y < s.label.bottom)
            return true;
    return false;
}

// Pointer, tips, messages ----------------------------------------------------------------

void KRWaveformView::SetPointer(platform::Cursor::Kind kind)
{
    pointer = kind;
    platform::Cursor::Set(kind);
}

void KRWaveformView::SetViewToolTip(const char* text)
{
    // Hover sets the same tip on every move; the control hears of changes only.
    if (toolTip == (text ? text : ""))
        return;
    toolTip = text ? text : "";
    if (window)
        LControl::SetToolTip(window, controlId, toolTip.c_str(), nullptr, 0);
}

void KRWaveformView::SendViewMessage(int32_t id, int64_t p1, int64_t p2, bool posted)
{
    if (!window || !window->view)
        return;
    if (posted)
        PostCommandToViewWindow(window->view.get(), id, p1, p2);
    else
        SendInterWinMessage(window->view.get(), id, p1, p2);
}

void KRWaveformView::SendHostEvent(int32_t id, int64_t p1, int64_t p2)
{
    if (owner && owner->host)
        SendInterWinMessage(owner->host, id, p1, p2);
}

// The idle gesture ------------------------------------------------------------------------

namespace {

bool IsCapsLockDown()
{
    return platform::Application::Shared().CurrentModifierFlags() & platform::kFlagCapsLock;
}

platform::Cursor::Kind FreePointer()
{
    return IsCrosshairVariantOn() ? platform::Cursor::Kind::Crosshair : platform::Cursor::Kind::Arrow;
}

} // namespace

// The first match returns, so the order of the tests is their priority: bookmarks, beats, then the
// cursor, labels, trim edges, buttons and selection edges. State kept by a later step isn't
// updated when an earlier one returns.
void IdleGesture::OnMouseMove(int32_t x, int32_t y)
{
    KRWaveformView& v = *view;
    using Kind = platform::Cursor::Kind;
    if (v.overview) {
        if (!IsOverviewPointerVariantOn())
            v.SetPointer(Kind::Arrow);
        else if (v.HitOverviewStartHandle(x) || v.HitOverviewEndHandle(x))
            v.SetPointer(Kind::ResizeLeftRight);
        else if (v.SampleToColumn(v.overviewStart) <= x && x <= v.SampleToColumn(v.overviewEnd))
            v.SetPointer(Kind::OpenHand);
        else
            v.SetPointer(Kind::PointingHand);
        return;
    }
    int sx = 0, sy = 0;
    if (v.window && v.view)
        v.window->GetViewScreenPosition(v.view.get(), &sx, &sy);
    LPoint tipAt{sx + x + 5, sy + y + 5};

    const int32_t i = v.HitBookmark(x, y);
    if (i >= 0) {
        // Still on the same bookmark: its message was sent when the pointer arrived.
        if (i == v.hoveredBookmark)
            return;
        v.SetPointer(Kind::PointingHand);
        // Ends the previous hover before the new one is announced.
        if (v.hoveredBookmark >= 0 || v.hoveredBeat >= 0)
            v.SendViewMessage(10, 0, 0, false);
        v.hoveredBeat = -1;
        v.hoveredBookmark = i;
        // The message carries the address of a local, so it must be sent and not posted; a posted
        // one could be read after this function has returned.
        v.SendViewMessage(9, i, int64_t(intptr_t(&tipAt)), false);
        return;
    }
    if (v.hoveredBookmark >= 0) {
        v.SendViewMessage(10, 0, 0, false);
        v.hoveredBookmark = -1;
    }
    const LSoundTime b = v.showBeatMarks && !v.beatMarks.empty() ? v.HitBeatMark(x, y) : -1;
    if (b >= 0) {
        if (b == v.hoveredBeat)
            return;
        v.SetPointer(Kind::PointingHand);
        if (v.hoveredBeat >= 0)
            v.SendViewMessage(10, 0, 0, false);
        v.hoveredBeat = b;
        const int64_t r = v.SoundRate();
        char text[260];
        // Converts samples to milliseconds: beat 66,150 at 44,100 Hz gives 1,500. An unknown rate
        // shows as 0.
        FormatTimeCentis(r > 0 ? b * 1000 / r : 0, text);
        v.SendViewMessage(12, int64_t(intptr_t(text)), int64_t(intptr_t(&tipAt)), false);
        return;
    }
    if (v.hoveredBeat >= 0) {
        v.SendViewMessage(10, 0, 0, false);
        v.hoveredBeat = -1;
    }
    if (v.pointerLine && v.owner) {
        v.playShown = true;
        // When stopped, the line follows the pointer, so both the old and the new column need
        // repainting. During playback just the column is stored here.
        if (!v.owner->playing) {
            v.InvalidatePixels(v.playColumn - 1, 0, 2, v.height);
            v.playColumn = x;
            v.InvalidatePixels(x, 0, 1, v.height);
        } else {
            v.playColumn = x;
        }
    }
    if (IsCapsLockDown() && v.IsInSelectionColumns(x)) {
        v.SetPointer(Kind::PointingHand);
        return;
    }
    // The cursor can be grabbed in the top nine pixel rows, up to four columns to either side.
    if (y < 9 && std::abs(x - v.SampleToColumn(v.cursor)) < 5) {
        v.SetPointer(Kind::PointingHand);
        return;
    }
    if (v.HitSuggestionLabel(x, y)) {
        v.SetPointer(Kind::PointingHand);
        return;
    }
    if (!v.focusMode) {
        for (WaveformSuggestion& s : v.suggestions) {
            // Type 0 can be trimmed at both edges, type 1 at its end and type 2 at its start. A
            // type 2 with just its end nearby therefore falls through to the code that clears the
            // tip.
            const bool startEdge = s.nearStart && (s.type == 0 || s.type == 2 || (s.type == 1 && s.nearEnd));
            const bool endEdge = s.nearEnd && (s.type == 0 || s.type == 1);
            if (startEdge || endEdge) {
                // The flag makes the tip change once, while the pointer shape is set on every
                // move.
                if (s.tipPending) {
                    s.tipPending = false;
                    v.SetViewToolTip("Drag to adjust trim region");
                }
                v.SetPointer(Kind::ResizeLeftRight);
                return;
            }
            if (s.tipPending) {
                v.SetViewToolTip(nullptr);
                s.tipPending = false;
            }
        }
    }
    if (v.overlayHooks && v.overlayHooks->IsOverButton(v, x, y)) {
        v.SetPointer(Kind::PointingHand);
        return;
    }
    if (IsVariantQwaiOn() && v.owner) {
        for (size_t lane = 0; lane < v.muteButtons.size(); ++lane) {
            MuteButtonRecord& m = v.muteButtons[lane];
            // The lane index doubles as the channel number. A hovered button of a channel that
            // isn't muted gets no hand pointer, and the search goes on.
            if (m.hovered && v.owner->IsChannelMuted(uint8_t(lane))) {
                if (m.changed) {
                    m.changed = 0;
                    v.SetViewToolTip("Click to Unmute");
                }
                v.SetPointer(Kind::PointingHand);
                return;
            }
            if (!m.hovered && m.changed) {
                v.SetViewToolTip(nullptr);
                m.changed = 0;
            }
        }
    }
    // Without a selection there are no edges to test; the hint to select audio is offered until
    // detailWindowClicked is set.
    if (v.selection.end <= v.selection.start) {
        v.SetPointer(FreePointer());
        if (!v.detailWindowClicked)
            v.SetViewToolTip("Click to Select Audio");
        return;
    }
    if (v.IsNearSelectionStart(x) || v.IsNearSelectionEnd(x))
        v.SetPointer(Kind::ResizeLeftRight);
    else
        v.SetPointer(FreePointer());
}
