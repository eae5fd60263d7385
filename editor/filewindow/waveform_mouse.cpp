// The waveform view's mouse operations: what each tests under the pointer, in
// which order, which gesture a press starts and what the release does itself.

#include "audio/stream/stream_time.h"
#include "core/formats/rounding.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/time_entry_popup.h"
#include "editor/filewindow/waveform_gestures.h"
#include "platform/ui/application.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/base/view_base.h"

#include <cmath>
#include <cstdlib>

namespace {

using Kind = platform::Cursor::Kind;

// The right and bottom edges are outside, so two rectangles that share an edge are never both hit,
// and one without width or height is never hit.
bool Inside(const LRectangle& r, int32_t x, int32_t y)
{
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

bool IsShiftDown()
{
    return IsModifierKeyDown(kLKeyShift);
}

bool IsCapsLockDown()
{
    return platform::Application::Shared().CurrentModifierFlags() & platform::kFlagCapsLock;
}

} // namespace

// Answers no for a mono sound, and also while the mute table does not match the document's channel
// count, so channelMutes is never read past its end.
bool KRFileWindow::HasMutedChannel() const
{
    const uint8_t channels = document->sound.GetChannels();
    if (channels < 2 || channelMuteCount != channels || channelMutes.size() < channels)
        return false;
    for (uint8_t c = 0; c < channels; ++c)
        if (channelMutes[c])
            return true;
    return false;
}

// The loop fails on the first channel whose state does not fit: the given one muted, or another
// one not muted. With mutes {0, 1}, channel 0 gives true; for channel 1 the loop stops at c = 0,
// which is neither the given channel nor muted.
bool KRFileWindow::IsOnlyUnmutedChannel(uint8_t channel) const
{
    const uint8_t channels = document->sound.GetChannels();
    if (channelMuteCount != channels || channel >= channels || channelMutes.size() < channels)
        return false;
    for (uint8_t c = 0; c < channels; ++c)
        if ((c == channel) == (channelMutes[c] != 0))
            return false;
    return true;
}

// The gesture is created on first use, so callers can use the result without a null test. The
// stored click setting is read at the same moment.
WaveformGesture& KRWaveformView::Gesture()
{
    if (!gesture) {
        // The first pointer event: whether the user has clicked a waveform before.
        if (!detailWindowClicked) {
            char value[kSettingTextSize];
            ReadSettingString(kSettingsCurrentUser, "Settings", "DetailWindowClicked", "", value);
            // Just the first character counts: an empty value or one starting with 0 means not
            // clicked yet.
            detailWindowClicked = value[0] && value[0] != '0';
        }
        gesture = std::make_unique<IdleGesture>(this);
    }
    return *gesture;
}

// Looks at the pointer directly instead of calling Gesture(), so asking the question neither
// creates a gesture nor reads settings.
bool KRWaveformView::IsDraggingSelection() const
{
    return gesture && gesture->kind == 5;
}

void KRWaveformView::CancelGesture()
{
    // The idle gesture is in place before the capture goes, so whatever the release sets off finds
    // no drag still running.
    StartGesture<IdleGesture>();
    if (HasCapture())
        LCocoaMouseCaptureImpl::SharedMouseCapture().ReleaseCapture();
}

void KRWaveformView::OnMouseEnter()
{
    if (!overview)
        return;
    mouseInside = true;
    // Redraws just when the overview range spans the whole sound; OnMouseLeave makes the same
    // test.
    if (overviewStart == 0 && overviewEnd == SoundLength())
        Redraw();
}

void KRWaveformView::OnMouseLeave()
{
    SendViewMessage(10, 0, 0, true);
    hoverLane = -1;
    if (overview) {
        mouseInside = false;
        if (overviewStart == 0 && overviewEnd == SoundLength())
            Redraw();
    }
    const bool playing = owner && owner->playing;
    if (playShown) {
        playShown = false;
        // Erases the two columns around the play marker. During playback they are left alone.
        if (!playing)
            Invalidate(playColumn - 1, 0, 2, height);
    }
    const int32_t kind = Gesture().kind;
    // A selection drag goes on outside the view. Returning here keeps its gesture and capture, and
    // also leaves the hover flags, the overlays and the quick menu as they are.
    if (kind == 5)
        return;
    // Noted before the cancel below, which ends this gesture as well, since 14 is not 0.
    if (kind == 14)
        leftDuringInsert = true;
    if (kind != 0)
        CancelGesture();
    for (WaveformRegion& r : regions)
        r.startHovered = r.endHovered = r.barHovered = false;
    for (WaveformSuggestion& s : suggestions)
        s.labelHovered = s.labelPartHovered = s.closeHovered = s.cornerHovered = s.nearStart = s.nearEnd = 0;
    if (!playing)
        Invalidate(0, 0, width, RoundHalfAwayFromZero(2.7 * DialogUnitX()));
    if (focusMode) {
        focusPointerX = focusPointerY = -1;
        Redraw();
    }
    char magnifier[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "ShowMagnifyWin", "", magnifier);
    // An empty value counts as off here, whereas the quick menu setting read in OnLButtonUp counts
    // as on when empty.
    if (magnifier[0] && magnifier[0] != '0')
        SendHostEvent(845, 0, 0);
    if (overlayHooks)
        overlayHooks->OnLeave(*this);
    CloseQuickMenu();
}

// Updates the hover flags first, then passes the move to the gesture, then settles tooltip,
// buttons and pointer shape. OnLButtonDown and OnLButtonUp act on the hover flags left here
// instead of testing most rectangles again, so a new clickable part needs its flag set in this
// method. An overlay that takes the move stops all of it.
void KRWaveformView::OnMouseMove(int x, int y)
{
    if (!owner)
        return;
    if (overlayHooks && overlayHooks->OnMove(*this, x, y))
        return;
    bool partHit = false;
    if (!overview && !focusMode) {
        WaveformSuggestion* current = nullptr;
        for (WaveformSuggestion& s : suggestions) {
            if (!s.visible)
                continue;
            const uint8_t hovered = Inside(s.label, x, y);
            if (hovered != s.labelHovered && !owner->playing)
                Invalidate(s.label.left, s.label.top, s.label.Width(), s.label.Height());
            s.labelHovered = hovered;
            if (!hovered)
                continue;
            // The three parts are tested in turn and exclude each other, so a press finds one
            // meaning at most. The first part hit ends the search and rules out suggestion edges
            // and regions for this move.
            s.labelPartHovered = Inside(s.labelPart, x, y);
            s.closeHovered = !s.labelPartHovered && Inside(s.closePart, x, y);
            s.cornerHovered = !s.labelPartHovered && !s.closeHovered && Inside(s.corner, x, y);
            if (s.labelPartHovered || s.closeHovered || s.cornerHovered) {
                current = &s;
                partHit = true;
                break;
            }
        }
        if (!partHit) {
            for (WaveformSuggestion& s : suggestions) {
                // An edge is near within 4 columns on either side: with the edge at column 200,
                // columns 196 to 204 count.
                const uint8_t nearStart = std::abs(x - SampleToColumn(s.start)) < 5;
                const uint8_t nearEnd = std::abs(x - SampleToColumn(s.end)) < 5;
                // Relayout is asked for only at an edge that can move: both for type 0, the start
                // for type 2, the end for type 1.
                if (nearStart != s.nearStart && (s.type == 0 || s.type == 2))
                    s.relayout = 1;
                if (nearEnd != s.nearEnd && (s.type == 0 || s.type == 1))
                    s.relayout = 1;
                s.nearStart = nearStart;
                s.nearEnd = nearEnd;
                // The first suggestion near the pointer wins, but the loop runs on so that the
                // flags of the later ones are brought up to date too.
                if (!current && (nearStart || nearEnd)) {
                    current = &s;
                    s.labelPartHovered = s.closeHovered = s.cornerHovered = 0;
                    s.tipPending = true;
                }
            }
            // With no part and no edge hit, a hovered label still makes its suggestion current; if
            // labels overlap, the last one counts.
            if (!current)
                for (WaveformSuggestion& s : suggestions)
                    if (s.labelHovered)
                        current = &s;
        }
        // Leaves hover flags on one suggestion at most, which the press code needs to pick the
        // right item.
        for (WaveformSuggestion& s : suggestions)
            if (&s != current)
                s.labelHovered = s.labelPartHovered = s.closeHovered = s.cornerHovered = s.nearStart =
                    s.nearEnd = 0;
        currentSuggestion = current;
    }
    bool regionHit = false;
    if (!partHit) {
        WaveformRegion* hovered = nullptr;
        for (WaveformRegion& r : regions) {
            r.startHovered = Inside(r.startHandle, x, y);
            // Handles come before the bar, so an edge can still be grabbed where the bar runs
            // beneath it.
            r.endHovered = !r.startHovered && Inside(r.endHandle, x, y);
            r.barHovered = !r.startHovered && !r.endHovered && Inside(r.bar, x, y);
            if (r.startHovered || r.endHovered || r.barHovered)
                hovered = &r;
        }
        hoveredRegion = hovered;
        regionHit = hovered != nullptr;
    }
    if (!drawing && !owner->playing)
        Invalidate(0, 0, width, RoundHalfAwayFromZero(2.7 * DialogUnitX()));
    InsertionDragState& insertion = SharedInsertionDrag();
    const int32_t kind = Gesture().kind;
    // The drag state is shared by the views, so one begun in another file window is picked up here
    // as soon as the pointer moves over this view. Kind 14 needs Shift and Caps Lock together;
    // otherwise it is 7.
    if (insertion.active && kind != 7 && kind != 14) {
        SendViewMessage(31, 0, 0, false);
        StartGesture<InsertDragGesture>(IsShiftDown() && IsCapsLockDown() ? 14 : 7);
    }
    Gesture().OnMouseMove(x, y);
    // Runs only when the pointer crosses into or out of the label part, so the tooltip is set once
    // per crossing and not on each move. That one move then skips the button and pointer work
    // below.
    if (!focusMode && currentSuggestion && (currentSuggestion->labelPartHovered != 0) != labelTipState) {
        labelTipState = currentSuggestion->labelPartHovered != 0;
        SetViewToolTip(labelTipState ? "Click to Auto Trim (Delete) Region" : nullptr);
        if (regionHit)
            SetPointer(Kind::PointingHand);
        return;
    }
    const bool onBookmark = !regionHit && HitBookmark(x, y) >= 0;
    if (!overview && channelDisplayMode == 2 && owner->HasMutedChannel()) {
        for (MuteButtonRecord& m : muteButtons) {
            const uint8_t over = m.left <= x && x < m.right && m.top <= y && y < m.bottom;
            if (over != m.hovered) {
                m.hovered = m.changed = over;
                Invalidate(m.left, m.top, m.right - m.left, m.bottom - m.top);
            }
        }
    }
    if (IsVariantQwaiOn() && !overview && channelDisplayMode == 2) {
        for (ChannelHeaderRecord& h : channelHeaders) {
            // Refreshed on each move, whether or not the pointer is on this header, since the
            // mutes may have changed meanwhile.
            h.state2 = owner->IsOnlyUnmutedChannel(h.channel);
            const uint8_t over = h.left <= x && x < h.right && h.top <= y && y < h.bottom;
            if (over != h.highlighted) {
                h.highlighted = over;
                h.state1 = 1;
                Invalidate(h.left, h.top, h.right - h.left, h.bottom - h.top);
            }
        }
    }
    // The drag preview is drawn centred on the pointer, so a move needs a new paint.
    if (kind == 7 || kind == 14)
        Redraw();
    if (focusMode) {
        focusPointerX = x;
        focusPointerY = y;
        Redraw();
    }
    lastPointerColumn = x;
    if (regionHit)
        SetPointer(Kind::PointingHand);
    else if (onBookmark)
        SetPointer(Kind::ResizeLeftRight);
}

// Works from the most specific target to the most general: overlays, regions, suggestions, channel
// buttons, then the chain that ends in a new selection. Each target that takes the press returns
// or starts one gesture, so moving a test changes what wins where targets overlap.
void KRWaveformView::OnLButtonDown(int x, int y)
{
    if (recordingLock) {
        SendViewMessage(42, 0, 0, false);
        return;
    }
    if (!detailWindowClicked) {
        WriteSettingString(kSettingsCurrentUser, "Settings", "DetailWindowClicked", "1");
        detailWindowClicked = true;
    }
    SetViewToolTip(nullptr);
    if (overlayHooks && overlayHooks->OnPress(*this, x, y))
        return;
    if (SoundLength() == 0 || !owner)
        return;
    for (WaveformRegion& r : regions) {
        if (!(r.barHovered || r.startHovered || r.endHovered))
            continue;
        // Both pressedRegion and the gesture hold the address of an element of regions, so that
        // container must not move its elements while the drag lasts.
        pressedRegion = &r;
        if (r.barHovered)
            StartGesture<RegionMoveGesture>(&r, x);
        else if (r.startHovered)
            StartGesture<RegionStartGesture>(&r, x);
        else
            StartGesture<RegionEndGesture>(&r, x);
        return;
    }
    if (!focusMode) {
        for (WaveformSuggestion& s : suggestions) {
            if (!s.visible || !(s.labelPartHovered || s.closeHovered || s.cornerHovered))
                continue;
            if (s.labelPartHovered) {
                SendHostEvent(126, int64_t(intptr_t(&s)), 0);
            } else if (s.closeHovered) {
                // The suggestion is announced before its menu opens. The press flag passed as true
                // opens the menu only because OnPress above has just armed the overlay for it.
                SendViewMessage(127, int64_t(intptr_t(&s)), 0, false);
                if (overlayHooks)
                    overlayHooks->OnContextMenu(*this, x, y, true);
            } else {
                SendHostEvent(128, int64_t(intptr_t(&s)), 0);
            }
            return;
        }
        const LSoundTime length = SoundLength();
        for (WaveformSuggestion& s : suggestions) {
            // An edge lying on the sound's own border cannot be dragged. The third argument tells
            // the gesture which edge was taken, 1 for the start and 2 for the end; type 0 uses
            // kind 17 for both.
            if (s.nearStart && s.start > 0) {
                if (s.type == 0)
                    StartGesture<SuggestionDragGesture>(17, &s, 1, x);
                else
                    StartGesture<SuggestionDragGesture>(15, &s, 1, x);
                return;
            }
            if (s.nearEnd && s.end < length) {
                if (s.type == 0)
                    StartGesture<SuggestionDragGesture>(17, &s, 2, x);
                else
                    StartGesture<SuggestionDragGesture>(16, &s, 2, x);
                return;
            }
            // A near edge that cannot move still swallows the press, so no selection starts there
            // by accident.
            if (s.nearStart || s.nearEnd)
                return;
        }
        for (const WaveformSuggestion& s : suggestions)
            if (s.labelHovered)
                return;
    }
    // These buttons act on release. Returning here keeps the press from replacing the selection
    // before then.
    if (IsVariantQwaiOn() && !overview) {
        for (const MuteButtonRecord& m : muteButtons)
            if (m.hovered)
                return;
        if (channelDisplayMode == 2)
            for (const ChannelHeaderRecord& h : channelHeaders)
                if (h.highlighted)
                    return;
    }
    pressedRegion = nullptr;

    // Two snapping modes: frameSnap is off while a sample edit copy exists, lossless is not. The
    // branches below pass one or the other, so they cannot be swapped freely.
    const bool frameSnap = IsLosslessOn() && !sampleEditCopy;
    const bool lossless = IsLosslessOn();
    const int32_t bookmark = HitBookmark(x, y);
    if (bookmark >= 0) {
        StartGesture<BookmarkDragGesture>(bookmark, x);
    } else if (!overview && y <= 8 && std::abs(x - SampleToColumn(cursor)) <= 4) {
        StartGesture<CursorDragGesture>();
    } else if (HitOverviewStartHandle(x)) {
        StartGesture<OverviewStartEdgeGesture>();
    } else if (HitOverviewEndHandle(x)) {
        StartGesture<OverviewEndEdgeGesture>();
    } else if (sampleEditCopy && !overview) {
        // While samples are being drawn this branch comes before the selection edges, so a press
        // near one draws instead of dragging it.
        StartGesture<SampleDrawGesture>(x, y);
    } else if (IsNearSelectionStart(x)) {
        // The grabbed end takes the snapped pointer position, and the opposite end of the
        // selection goes along to the gesture.
        const LSoundTime p = SnapPosition(ColumnToSample(x), frameSnap, true);
        SendViewMessage(32, 0, p, false);
        StartGesture<SelectionDragGesture>(x, p, selection.end, true);
    } else if (IsNearSelectionEnd(x)) {
        const LSoundTime p = SnapToPoint(ColumnToSample(x), lossless);
        SendViewMessage(32, 0, p, false);
        StartGesture<SelectionDragGesture>(x, p, selection.start, true);
    } else if (IsCapsLockDown() && IsInSelectionColumns(x)) {
        StartGesture<InsertDragGesture>(IsShiftDown() ? 14 : 7);
    } else if (IsShiftDown()) {
        const LSoundTime s = ColumnToSample(x);
        // Inside the selection the cursor decides which end moves, outside it the selection's end
        // does. With the selection at columns 100 to 200 and the cursor at 120, presses at 150 and
        // 250 keep the start, while 110 and 50 keep the end.
        const bool forwards =
            IsInSelectionColumns(x) ? x >= SampleToColumn(cursor) : x >= SampleToColumn(selection.end);
        if (forwards)
            StartGesture<SelectionDragGesture>(x, SnapToPoint(s, lossless), selection.start, false);
        else
            StartGesture<SelectionDragGesture>(x, SnapToPointBack(s, frameSnap), selection.end, false);
    } else {
        LSoundTime p = -1;
        if (!overview) {
            // A press close to a bookmark starts exactly on it: with a dialog unit of 10 the reach
            // is 3 columns. The first bookmark in the list within reach is taken, not the nearest.
            const int32_t reach = RoundHalfAwayFromZero(0.3 * DialogUnitX());
            if (const BookmarkList* list = Bookmarks())
                for (const BookmarkNode& b : *list)
                    if (std::abs(SampleToColumn(b.position) - x) <= reach) {
                        p = b.position;
                        break;
                    }
        }
        if (p < 0)
            p = SnapPosition(ColumnToSample(x), frameSnap, true);
        SendViewMessage(32, 0, p, false);
        SendViewMessage(29, 0, 0, false);
        // In the overview the press leaves the existing selection alone.
        if (!overview)
            SetSelection(SelectionRange{p, p, 0, 0, 0});
        StartGesture<SelectionDragGesture>(x, p, p, true);
        SendViewMessage(overview ? 36 : 16, 0, 0, false);
    }
    if (focusMode && channelDisplayMode == 2 && lanePitch > 0) {
        // Undoes the centring and scrolling of the lanes. With a content height of 600, a view
        // height of 400, no offset and a pitch of 200, y = 150 gives (150 + 100) / 200, lane 1.
        // The pitch test above prevents a division by zero.
        const int32_t lane = (y - verticalOffset + (contentHeight - height) / 2) / lanePitch;
        if (lane != focusedLane) {
            focusedLane = lane;
            Redraw();
        }
    }
    CloseQuickMenu();
}

void KRWaveformView::OnLButtonUp(int x, int y)
{
    // Has to be read before CancelGesture below puts the idle gesture in its place.
    const bool selectionDrag = Gesture().kind == 5;
    const bool lossless = IsLosslessOn() && !sampleEditCopy;
    InsertionDragState& insertion = SharedInsertionDrag();
    if (insertion.active) {
        // Source and target window go out together, then the shared state is cleared so that no
        // second release drops the same selection again.
        SendViewMessage(19, int64_t(intptr_t(insertion.source)), int64_t(intptr_t(owner)), false);
        insertion = InsertionDragState();
    } else if (selectionDrag) {
        const LSoundTime c = SnapPosition(cursor, lossless, true);
        if (c != cursor)
            MoveCursorTo(c);
        // A selection dragged backwards in time, or a spectral one with its frequencies reversed,
        // is not snapped.
        const bool ordered = selection.end >= selection.start &&
                             !(selection.spectral && selection.lowFrequency > selection.highFrequency);
        if (ordered) {
            const LSoundTime s = SnapPosition(selection.start, lossless, true);
            const LSoundTime e = SnapPosition(selection.end, lossless, true);
            // Snapping moves each end by itself, so the order is checked again before the range is
            // stored.
            if (e >= s)
                SetSelection(SelectionRange{s, e, 0, 0, 0});
        }
    }
    if (owner && IsVariantQwaiOn() && !overview && owner->HasMutedChannel()) {
        bool done = false;
        for (size_t lane = 0; lane < muteButtons.size() && !done; ++lane)
            if (muteButtons[lane].hovered && owner->IsChannelMuted(uint8_t(lane))) {
                SendHostEvent(145, int64_t(lane), 0);
                done = true;
            }
        if (!done && channelDisplayMode == 2)
            for (const ChannelHeaderRecord& h : channelHeaders)
                if (h.highlighted) {
                    // On the only unmuted channel a header click sends 144 without a channel; on
                    // another it sends 152 with the channel.
                    if (owner->IsOnlyUnmutedChannel(h.channel))
                        SendHostEvent(144, 0, 0);
                    else
                        SendHostEvent(152, h.channel, 0);
                }
    }
    CancelGesture();
    if (overlayHooks)
        overlayHooks->OnRelease(*this, x, y);
    if (!overview)
        SendViewMessage(33, 0, SnapPosition(ColumnToSample(x), lossless, selectionDrag), false);
    // Set by the overlay's OnPress and good for one release only.
    if (quickMenuClicked) {
        // The release of a click on a menu row: the menu does not come back
        // under the pointer.
        quickMenuClicked = false;
        return;
    }
    if (selection.IsEffective() && !quickMenuFlag) {
        // The quick menu opens here unless it is turned off.
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", "MSelContextMenu", "", value);
        // Only a stored 0 turns the menu off; an empty value leaves it on. The flag is set in the
        // overview too, though nothing opens there.
        quickMenuFlag = value[0] != '0';
        if (quickMenuFlag && !overview)
            OpenQuickMenu(x, y);
        return;
    }
    if (!overview && !focusMode)
        TypeSuggestionEdge(x, y);
}

// Lets the user type a time for a suggestion edge after a plain click on it. Both edges are tested
// against the sound's borders, the end before the start, and a click on a label does not count.
void KRWaveformView::TypeSuggestionEdge(int32_t x, int32_t y)
{
    const LSoundTime length = SoundLength();
    int32_t edge = 0;
    for (const WaveformSuggestion& s : suggestions) {
        if (std::abs(SampleToColumn(s.end) - x) < 5 && s.end < length) {
            edge = 2;
            break;
        }
        if (std::abs(SampleToColumn(s.start) - x) < 5 && s.start >= 1) {
            edge = 1;
            break;
        }
    }
    if (edge == 0 || HitSuggestionLabel(x, y) || !currentSuggestion)
        return;
    // Asked only here, so only users who meet the case draw the variant.
    static const bool typed = IsFeatureVariantOn("Ytxd");
    if (!typed)
        return;
    const int64_t rate = SoundRate();
    WaveformSuggestion& item = *currentSuggestion;
    const int32_t id = item.id;
    const LSoundTime value = item.nearStart ? item.start : item.end;
    // Keeps a tenth of a second clear at both ends of the sound, 4410 frames at a rate of 44100.
    // GetSuggestionBounds can then only narrow the range.
    const LSoundTime gap = LSoundTime(double(rate) * 0.1);
    LSoundTime low = gap, high = length - gap, lo = 0, hi = 0;
    GetSuggestionBounds(value, &lo, &hi);
    low = std::max(low, lo);
    high = std::min(high, hi);
    auto toMs = [rate](LSoundTime v) { return FramesToMilliseconds(v, int32_t(rate)); };
    TimeEntryPopup popup;
    if (!RunTimeEntryPopup(&popup, view.get(), toMs(low), toMs(value), toMs(high)) || !popup.changed)
        return;
    const int64_t ms = popup.valueMs;
    const LSoundTime entered = MillisecondsToFrames(ms, int32_t(rate));
    // Looks the suggestion up again by its id, so nothing depends on the earlier reference still
    // holding after the popup has run.
    for (WaveformSuggestion& s : suggestions) {
        if (s.id != id)
            continue;
        if (s.type == 0)
            SetSuggestionEdge(&s, entered, edge);
        else if (s.type == 1)
            SetSuggestionEnd(&s, entered, edge);
        else
            SetSuggestionStart(&s, entered, edge);
        SendHostEvent(129, int64_t(intptr_t(&s)), 0);
        break;
    }
}

void KRWaveformView::OnLButtonDblClk(int x, int y)
{
    if (!overview && overlayHooks && overlayHooks->OnDoubleClick(*this, x, y))
        return;
    SendViewMessage(102, 0, 0, false);
}

// Turns the wheel step into a zoom factor around the sample under the pointer: a delta of 120
// gives 1.12, and -120 gives 0.88. The message carries the addresses of two locals, so its
// receiver must be done with them before this method returns.
void KRWaveformView::OnMouseWheel(int x, int, int delta)
{
    LSoundTime position = ColumnToSample(x);
    float factor = float(delta) / 1000.0f + 1.0f;
    SendViewMessage(43, int64_t(intptr_t(&factor)), int64_t(intptr_t(&position)), false);
}

void KRWaveformView::OnRButtonDown(int x, int y)
{
    if (overlayHooks)
        overlayHooks->OnContextMenu(*this, x, y, true);
}

void KRWaveformView::OnRButtonUp(int x, int y)
{
    if (overlayHooks)
        overlayHooks->OnContextMenu(*this, x, y, false);
}
