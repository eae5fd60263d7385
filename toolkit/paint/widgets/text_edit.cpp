/*
 * Keeps one line of UTF-16 text and turns messages, keys and mouse events into edits, caret moves
 * and repaint requests. HandleEvent takes the messages and OnInput the keys and mouse. A user's
 * edit runs through Edit, which changes the buffer and clamps the selection, then MoveCaret, which
 * places the caret and scrolls, then SendCommand. Positions are measured from firstVisible, while
 * caretX and band hold results of that measuring and need refreshing when the text, the scroll
 * position or the bounds change. Paint draws from those stored values.
 */
#include "toolkit/paint/widgets/text_edit.h"

#include "core/settings/system_info.h"
#include "core/text/vector.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/cursor.h"
#include "toolkit/paint/widgets/widget_paint.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/paint/vector_path.h"
#include "toolkit/window/transfer/clipboard.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace viewmsg;

namespace {

// Virtual key codes of the keys the field looks at.
constexpr uint32_t kVKReturn = 0x24;
constexpr uint32_t kVKTab = 0x30;
constexpr uint32_t kVKBackspace = 0x33;

// A key code in the top byte, with modifier bits below it: 0x01 for Command, 0x02 for Shift, 0x03
// for both. Kept apart from the bare codes above because OnKeyDown compares the whole value.
constexpr uint32_t kKeyBackspace = 0x33000000;
constexpr uint32_t kKeyCommandBackspace = 0x33010000;
constexpr uint32_t kKeyForwardDelete = 0x75000000;
constexpr uint32_t kKeyCommandForwardDelete = 0x75010000;
constexpr uint32_t kKeyHome = 0x73000000;
constexpr uint32_t kKeyShiftHome = 0x73020000;
constexpr uint32_t kKeyEnd = 0x77000000;
constexpr uint32_t kKeyShiftEnd = 0x77020000;
constexpr uint32_t kKeyLeft = 0x7B000000;
constexpr uint32_t kKeyCommandLeft = 0x7B010000;
constexpr uint32_t kKeyShiftCommandLeft = 0x7B030000;
constexpr uint32_t kKeyShiftLeft = 0x7B020000;
constexpr uint32_t kKeyRight = 0x7C000000;
constexpr uint32_t kKeyCommandRight = 0x7C010000;
constexpr uint32_t kKeyShiftCommandRight = 0x7C030000;
constexpr uint32_t kKeyShiftRight = 0x7C020000;
// Letter shortcuts carry the character in the low 16 bits instead of a key code: 0x10041 is the
// Command bit plus 'A' (0x41).
constexpr uint32_t kKeyCommandA = 0x10041;
constexpr uint32_t kKeyCommandC = 0x10043;
constexpr uint32_t kKeyCommandV = 0x10056;

constexpr uint16_t kSpace = 0x20;

using widgetpaint::Opaque;
using widgetpaint::SetAntialias;

uint32_t AnswerBool(LTypedValue& m, bool answer)
{
    if (!m.value)
        return kPayloadError;
    *static_cast<uint8_t*>(m.Pointer()) = answer ? 1 : 0;
    return kHandled;
}

// UTF-8 of n units (3 bytes a unit cover every case, a pair takes 4 for 2).
std::vector<char> Utf8Of(const uint16_t* units, uint32_t n)
{
    // The converter gets no input length, so the units are copied to put a NUL after them; a slice
    // from the middle of the buffer has none of its own.
    std::vector<uint16_t> z(units, units + n);
    z.push_back(0);
    std::vector<char> out(size_t(n) * 3 + 1);
    UTF16ToUTF8(out.data(), z.data(), out.size());
    // The NUL stays inside the vector, so data() works as a C string and size() counts it: one
    // unit that becomes three bytes gives size 4.
    out.resize(std::strlen(out.data()) + 1);
    return out;
}

// Strict: ends at the first malformed sequence.
std::vector<uint16_t> Utf16Of(const char* utf8, size_t bytes)
{
    // UTF-16 never needs more units than UTF-8 has bytes, so bytes plus one for the NUL is enough.
    // The length serves only to size the output; the input must be NUL-terminated.
    std::vector<uint16_t> out(bytes + 1);
    uint64_t n = UTF8ToUTF16(out.data(), utf8, out.size());
    out.resize(n);
    return out;
}

// A rectangle as a path: a move to the top left, lines through the other
// three corners and the end of the figure.
void AddRect(LVectorPath& path, const LViewBox& b)
{
    path.MoveTo(b.x1, b.y1);
    path.LineTo(b.x2, b.y1);
    path.LineTo(b.x2, b.y2);
    path.LineTo(b.x1, b.y2);
    path.Close();
}

} // namespace

LViewTextEdit::LViewTextEdit(LViewContainer* parent, int32_t id, const LViewBox& rect)
    : LViewTextControl(parent, id, rect), blinkTimer(this, &LViewTextEdit::Blink)
{
    format = LDrawTextFormat{0, 1, 0, 0, 0, true, 0.0f};
    margin = float(UnitsToPixelsX(2.0f));
}

LViewTextEdit::~LViewTextEdit()
{
    // The timer was built with this field as its target, so it must not fire once the field is
    // gone.
    blinkTimer.Stop();
}

void LViewTextEdit::OnCreate()
{
    LViewTextControl::OnCreate();
    // caretX is in the parent's coordinates, so the left edge is added to the offset, here and
    // wherever it is recomputed.
    caretX = bounds.x1 + OffsetOf(0);
}

// ---- geometry ----

float LViewTextEdit::Width(uint32_t from, uint32_t to)
{
    // Indexes past the end are clamped, so a stale firstVisible or caret measures as the end of
    // the text instead of reading beyond the buffer.
    uint32_t len = Length();
    from = std::min(from, len);
    to = std::min(to, len);
    if (from == to || !text.Data())
        return 0;
    // A reversed range is measured forwards and negated: Width(5, 2) is minus the width of units 2
    // to 4. OffsetOf relies on this to give an index before firstVisible a place left of the
    // origin.
    bool negative = to < from;
    if (negative)
        std::swap(from, to);
    LMeasuringPaintContext measure(font, measureAntialias);
    float w = measure.MeasureTextWidthW(reinterpret_cast<const char16_t*>(text.Data() + from), to - from);
    return negative ? -w : w;
}

float LViewTextEdit::Origin()
{
    // Centred text starts at half the free space, but never left of the margin: in 200 pixels with
    // margin 8, a 60-pixel text starts at 70 and a 190-pixel text at 8.
    if (format.horizontal == 1)
        return std::max(margin, (bounds.Width() - Width(firstVisible, Length())) / 2);
    return margin;
}

float LViewTextEdit::OffsetOf(uint32_t i)
{
    return Width(firstVisible, i) + Origin();
}

uint32_t LViewTextEdit::IndexAt(float x)
{
    float dx = x - bounds.x1;
    // Left of the field there is nothing earlier to reach unless the text is scrolled; when it is,
    // a negative dx leads to an index before firstVisible, which lets a drag scroll back.
    if (dx < 0 && firstVisible == 0)
        return 0;
    uint32_t len = Length();
    float average = len ? Width(0, len) / float(len) : float(UnitsToPixelsX(1.0f));
    // Written as a negation so that NaN is caught as well as zero, before the division below.
    if (!(average > 0))
        average = 1;
    // A first guess from the average unit width; it ignores the origin and uneven glyphs, which
    // the walk below corrects. With ten 8-pixel units, margin 4 and dx 43, the guess is 5, whose
    // offset 44 is already nearest.
    double guess = double(firstVisible) + double(dx) / average;
    // Clamped while still a double, because converting a negative or too large value to an
    // unsigned integer is undefined.
    uint32_t i = uint32_t(std::clamp(guess, 0.0, double(len)));
    auto distance = [&](uint32_t k) { return std::fabs(OffsetOf(k) - dx); };
    float best = distance(i);
    int step = 0;
    if (i < len && distance(i + 1) < best)
        step = 1;
    else if (i > 0 && distance(i - 1) < best)
        step = -1;
    // Walks in the one direction that came closer and stops as soon as the distance no longer
    // shrinks. Offsets grow with the index, so the first such stop is the nearest boundary.
    while (step != 0) {
        if ((step > 0 && i >= len) || (step < 0 && i == 0))
            break;
        float d = distance(i + step);
        if (!(d < best))
            break;
        best = d;
        i += step;
    }
    return i;
}

uint32_t LViewTextEdit::VisibleCount()
{
    uint32_t len = Length();
    uint32_t most = len > firstVisible ? len - firstVisible : 0;
    float room = std::max(bounds.Width() - 2 * margin, 0.0f);
    // Widths grow with the count: the largest count that fits.
    uint32_t lo = 0, hi = most;
    while (lo < hi) {
        // Rounded up so that lo = mid always advances: with lo 3 and hi 4, rounding down would
        // give 3 again and never end.
        uint32_t mid = lo + (hi - lo + 1) / 2;
        if (Width(firstVisible, firstVisible + mid) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

LViewBox LViewTextEdit::TextArea() const
{
    return {bounds.x1 + margin, bounds.y1, bounds.x2 - margin, bounds.y2};
}

LViewBox LViewTextEdit::CaretRect() const
{
    return {caretX, bounds.y1, caretX + 1, bounds.y2};
}

LStringLongTemplate<char> LViewTextEdit::TextUtf8() const
{
    LStringLongTemplate<char> out;
    if (text.Data())
        out.AssignUTF16(text.Data());
    return out;
}

// ---- caret and selection ----

void LViewTextEdit::MoveCaret(uint32_t index, bool extend, bool show)
{
    // The index may lie past the end; it is clamped below. Call this after the buffer has changed,
    // since both the clamp and the measuring use the current text.
    uint32_t len = Length();
    uint32_t oldAnchor = anchor, oldEnd = selectionEnd;
    if (extend) {
        // A new selection is anchored where the caret stood: from caret 3, extending to 4 gives
        // anchor 3 and end 4. Extending back to 3 makes them equal, which counts as no selection.
        if (!HasSelection())
            anchor = caret;
        selectionEnd = std::min(index, len);
    } else if (HasSelection()) {
        anchor = selectionEnd = 0;
    }
    // CaretRect reads caretX, so the old caret has to be invalidated before caretX changes, or its
    // line would stay on screen.
    if (caretShown)
        InvalidateRect(CaretRect());
    caret = std::min(index, len);
    bool scrolled = false;
    // Scrolls back before the caret touches the left edge, by up to four units so that some text
    // before it shows. With firstVisible 10, caret 11 gives 6, while caret 3 gives 3.
    if (caret < firstVisible + 2) {
        uint32_t back = std::min(firstVisible, 4u);
        uint32_t first = caret < firstVisible - back ? caret : firstVisible - back;
        scrolled = first != firstVisible;
        firstVisible = first;
        InvalidateRect(TextArea());
    }
    caretX = bounds.x1 + OffsetOf(caret);
    if (bounds.Width() > 0 && bounds.Height() > 0 && caretX > bounds.x2 - margin) {
        // Skips as many units as the caret overshoots the right limit, plus one. With bounds 0 to
        // 102, margin 4 and 8-pixel units, caret 13 lies at 108, ten past the limit of 98;
        // IndexAt(14) is 1, so firstVisible becomes 2 and caretX 92.
        uint32_t first = IndexAt(caretX - (bounds.x2 - margin) + (bounds.x1 + margin)) + 1;
        // Never past the caret, whatever the measuring said.
        firstVisible = std::min(first, caret);
        scrolled = true;
        caretX = bounds.x1 + OffsetOf(caret);
        InvalidateRect(TextArea());
    }
    // Only a focused field shows and blinks its caret: text or selection set
    // by message elsewhere would otherwise leave a caret blinking there.
    if (show && hasFocus) {
        caretShown = true;
        InvalidateRect(CaretRect());
        StartBlink();
    }
    // The band depends on the selection and the scroll position, so a plain caret move leaves it
    // alone.
    if (scrolled || oldAnchor != anchor || oldEnd != selectionEnd)
        UpdateBand();
}

void LViewTextEdit::UpdateBand()
{
    LViewBox old = band;
    LViewBox now;
    if (HasSelection()) {
        float origin = Origin();
        float h = bounds.Height();
        // A selection may run beyond the visible text on either side, so its offsets are cut to
        // the text area.
        now.x1 = std::max(bounds.x1 + origin, bounds.x1 + OffsetOf(SelectionStart()));
        now.x2 = std::min(bounds.x1 + OffsetOf(SelectionEnd()), bounds.x2 - origin);
        now.y1 = bounds.y1 + 0.15f * h;
        now.y2 = bounds.y2 - 0.15f * h;
        // The whole selection is scrolled out of view. The band is then empty although
        // HasSelection is true, a case Paint tests for.
        if (now.x2 < now.x1)
            now = LViewBox{};
    }
    band = now;
    if (old == now)
        return;
    bool oldEmpty = old.IsEmpty(), nowEmpty = now.IsEmpty();
    if (oldEmpty || nowEmpty || !old.Overlaps(now)) {
        if (!oldEmpty)
            InvalidateRect(old);
        if (!nowEmpty)
            InvalidateRect(now);
        return;
    }
    // Only the strips one band covers and the other does not.
    float y1 = std::min(old.y1, now.y1), y2 = std::max(old.y2, now.y2);
    // When a drag grows the band from 10–50 to 10–70, only 50 to 70 is redrawn, since the left
    // edges agree.
    if (old.x1 != now.x1)
        InvalidateRect({std::min(old.x1, now.x1), y1, std::max(old.x1, now.x1), y2});
    if (old.x2 != now.x2)
        InvalidateRect({std::min(old.x2, now.x2), y1, std::max(old.x2, now.x2), y2});
}

void LViewTextEdit::SelectAll()
{
    // The first move drops any selection and puts the caret at 0, so the second one anchors there.
    // The caret ends up behind the last unit, which may scroll a long text.
    MoveCaret(0, false, true);
    MoveCaret(Length(), true, true);
}

void LViewTextEdit::StartBlink()
{
    blinkTimer.Start(kBlinkSeconds);
}

void LViewTextEdit::StopBlink()
{
    blinkTimer.Stop();
}

void LViewTextEdit::Blink(LViewTextEdit* edit)
{
    edit->caretShown = !edit->caretShown;
    // Each tick starts the timer again, so the blinking lasts until StopBlink.
    edit->blinkTimer.Start(kBlinkSeconds);
    edit->InvalidateRect(edit->CaretRect());
}

void LViewTextEdit::LoseFocus()
{
    StopBlink();
    if (caretShown) {
        caretShown = false;
        InvalidateRect(CaretRect());
    }
    // While the mouse button is held the selection stays, so a focus change in the middle of a
    // drag does not discard it.
    if (!pressed) {
        anchor = selectionEnd = 0;
        UpdateBand();
    }
}

// ---- editing ----

void LViewTextEdit::Edit(uint32_t at, uint32_t removed, const uint16_t* units, uint32_t n)
{
    // Leaves caret, caretX and firstVisible to the caller; the editing methods follow it with
    // MoveCaret. This flag and the two positions below must be taken before Replace, as they
    // describe the old text.
    bool wasEmpty = Length() == 0;
    // The text from the edit point to the end, before and after.
    float from = bounds.x1 + OffsetOf(std::min(at, Length()));
    float endBefore = bounds.x1 + OffsetOf(Length());
    text.Replace(at, removed, units, n);
    float endAfter = bounds.x1 + OffsetOf(Length());
    float left = std::max(bounds.x1, std::floor(from) - 1);
    // Reaches to the longer of the two texts, so that a deletion also clears the pixels of the old
    // tail. The extra pixel on each side covers antialiased edges.
    float right = std::min(bounds.x2, std::ceil(std::max(endBefore, endAfter)) + 1);
    if (right > left)
        InvalidateRect({left, bounds.y1, right, bounds.y2});
    // The placeholder appears or disappears here and may cover more than the edited span, so the
    // whole field is redrawn.
    if (wasEmpty || Length() == 0)
        Invalidate();
    // Indexes past the new end are no longer valid, nor is the band.
    uint32_t len = Length();
    anchor = std::min(anchor, len);
    selectionEnd = std::min(selectionEnd, len);
    UpdateBand();
}

bool LViewTextEdit::DeleteSelection()
{
    if (!HasSelection())
        return false;
    // Copied first because Edit clamps anchor and selectionEnd: removing 2 to 5 from a five-unit
    // text leaves both at 2. If text follows the selection they survive Edit, and MoveCaret then
    // clears them.
    uint32_t start = SelectionStart(), end = SelectionEnd();
    Edit(start, end - start, nullptr, 0);
    MoveCaret(start, false, true);
    return true;
}

void LViewTextEdit::TypeCharacter(uint16_t c)
{
    // Leaves the caret at the start of the removed selection, which is where the character goes
    // in. Without a selection the caret stays put.
    DeleteSelection();
    Edit(caret, 0, &c, 1);
    MoveCaret(caret + 1, false, true);
    SendCommand();
}

void LViewTextEdit::DeleteBackward()
{
    // A selection takes the whole keystroke; only without one is the unit before the caret
    // removed. The command is sent even when the caret is at 0 and nothing changes.
    if (!DeleteSelection() && caret > 0) {
        Edit(caret - 1, 1, nullptr, 0);
        MoveCaret(caret - 1, false, true);
    }
    SendCommand();
}

void LViewTextEdit::DeleteForward()
{
    if (!DeleteSelection() && caret < Length()) {
        Edit(caret, 1, nullptr, 0);
        // The index stays the same, but the call recomputes caretX, which shifts in centred text,
        // and shows the caret again.
        MoveCaret(caret, false, true);
    }
    SendCommand();
}

void LViewTextEdit::DeletePreviousWord()
{
    const uint16_t* t = text.Data();
    uint32_t from = 0;
    // Finds the nearest space left of the caret and removes it with what follows: "one two" with
    // the caret at 7 becomes "one". Without a space everything back to 0 goes. At caret 0 the loop
    // never reads t, which may be null for empty text.
    for (uint32_t i = caret; i > 0; --i)
        if (t[i - 1] == kSpace) {
            from = i - 1;
            break;
        }
    if (caret > from) {
        uint32_t removed = caret - from;
        Edit(from, removed, nullptr, 0);
        MoveCaret(from, false, true);
    }
    SendCommand();
}

void LViewTextEdit::DeleteNextWord()
{
    const uint16_t* t = text.Data();
    uint32_t len = Length(), end = caret;
    // Takes the rest of the word, then the gap behind it: "one two" with the caret at 0 becomes
    // "two". Here every unit below 33 counts as gap, not just the space.
    while (end < len && t[end] >= 33)
        ++end;
    while (end < len && t[end] < 33)
        ++end;
    if (end > caret) {
        Edit(caret, end - caret, nullptr, 0);
        MoveCaret(caret, false, true);
    }
    SendCommand();
}

void LViewTextEdit::Paste()
{
    DeleteSelection();
    std::vector<uint16_t> units;
    LVector<uint8_t> bytes;
    if (ReadClipboardFlavor(kUTTypeUTF16PlainText, &bytes)) {
        // Counts whole units, so an odd last byte is dropped. The bytes are copied rather than
        // cast, which avoids relying on their alignment.
        size_t n = size_t(bytes.Count() / 2);
        units.resize(n);
        if (n)
            std::memcpy(units.data(), bytes.Data(), n * 2);
    } else if (ReadClipboardFlavor(kUTTypeUTF8PlainText, &bytes) ||
               ReadClipboardFlavor(kUTTypeTraditionalMacText, &bytes)) {
        // The clipboard bytes need not end in a NUL; the string supplies one, and strlen then cuts
        // at the first NUL inside them.
        std::string utf8(reinterpret_cast<const char*>(bytes.Data()), size_t(bytes.Count()));
        units = Utf16Of(utf8.c_str(), std::strlen(utf8.c_str()));
    }
    // The pasted text ends at its first NUL.
    size_t n = 0;
    // Copy puts a NUL at the end of its data, and without this cut it would be pasted into the
    // text.
    while (n < units.size() && units[n] != 0)
        ++n;
    if (n) {
        Edit(caret, 0, units.data(), uint32_t(n));
        MoveCaret(caret + uint32_t(n), false, true);
    }
    SendCommand();
}

void LViewTextEdit::Copy()
{
    // Nothing selected leaves the clipboard as it was rather than wiping
    // what the user copied elsewhere.
    if (!HasSelection())
        return;
    uint32_t start = SelectionStart(), n = SelectionEnd() - start;
    const uint16_t* units = text.Data() + start;
    std::vector<char> utf8 = Utf8Of(units, n);
    bool cleared = false;
    ClipboardBeginWrite(&cleared);
    auto put = [](const char* uti, const void* data, uint64_t size) {
        // A refused allocation leaves that flavour out.
        void* copy = AllocateLimited(size);
        if (!copy)
            return;
        std::memcpy(copy, data, size_t(size));
        ClipboardPutData(uti, copy, size);
        std::free(copy);
    };
    // The sizes put on the clipboard include the NUL: "ab" gives 6 bytes of UTF-16 and 3 of UTF-8.
    std::vector<uint16_t> utf16(units, units + n);
    utf16.push_back(0);
    put(kUTTypeUTF16PlainText, utf16.data(), utf16.size() * 2);
    put(kUTTypeUTF8PlainText, utf8.data(), utf8.size());
    put(kUTTypeTraditionalMacText, utf8.data(), utf8.size());
}

uint32_t LViewTextEdit::PreviousWord() const
{
    const uint16_t* t = text.Data();
    uint32_t b = 0, e = caret;
    // Trims spaces at the start of the text and just before the caret, so the scan finds the space
    // ahead of a word: "one two " with the caret at 8 gives 4. In the first word the result is 0,
    // even with leading spaces.
    while (b < e && t[b] == kSpace)
        ++b;
    while (e > b && t[e - 1] == kSpace)
        --e;
    for (uint32_t i = e; i > b; --i)
        if (t[i - 1] == kSpace)
            return i;
    return 0;
}

uint32_t LViewTextEdit::NextWord() const
{
    const uint16_t* t = text.Data();
    uint32_t len = Length(), b = caret, e = len;
    // Skips the spaces at the caret and ignores those at the end of the text, then returns the
    // index after the next space: "one two" from 0 gives 4. When no further word follows, the
    // result is the end of the text.
    while (b < e && t[b] == kSpace)
        ++b;
    while (e > b && t[e - 1] == kSpace)
        --e;
    for (uint32_t i = b; i < e; ++i)
        if (t[i] == kSpace)
            return i + 1;
    return len;
}

void LViewTextEdit::SelectWordAtCaret()
{
    const uint16_t* t = text.Data();
    uint32_t len = Length(), start = caret, end = caret;
    // Grows from the caret, which the earlier button press has set, to the nearest space on each
    // side: caret 5 in "one two" selects 4 to 7. Between two spaces both ends meet and nothing is
    // selected.
    while (start > 0 && t[start - 1] != kSpace)
        --start;
    while (end < len && t[end] != kSpace)
        ++end;
    MoveCaret(start, false, true);
    MoveCaret(end, true, true);
}

void LViewTextEdit::SetTextUnits(const uint16_t* units, uint32_t n)
{
    // Only the selection is brought within the new length; caret and firstVisible are still the
    // old ones, and each caller has to deal with them.
    text.Replace(0, Length(), units, n);
    anchor = std::min(anchor, n);
    selectionEnd = std::min(selectionEnd, n);
    UpdateBand();
}

// ---- messages ----

uint32_t LViewTextEdit::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kCursorRequest:
        if (GetHostPaintControl(this))
            platform::Cursor::Set(platform::Cursor::Kind::IBeam);
        return kHandled;
    case kFocusGained:
        LViewTextControl::HandleEvent(m);
        StartBlink();
        caretShown = true;
        InvalidateRect(CaretRect());
        // Focus arriving without a mouse press selects the whole text; during a press the caret or
        // selection set by the mouse is kept.
        if (!pressed)
            SelectAll();
        return kHandled;
    case kFocusLost:
        LViewTextControl::HandleEvent(m);
        LoseFocus();
        return kHandled;
    case kTextEditSelectAll:
        SelectAll();
        return kHandled;
    case kGetText: {
        if (!m.value || m.size == 0)
            return kPayloadError;
        static const uint16_t empty[1] = {0};
        // Whole characters only, as many as the caller's buffer holds with the NUL.
        UTF16ToUTF8(static_cast<char*>(m.Pointer()), text.Data() ? text.Data() : empty, m.size);
        return kHandled;
    }
    case kSetText: {
        std::string utf8;
        LTypedValue::GetString(m, &utf8);
        std::vector<uint16_t> units = Utf16Of(utf8.c_str(), utf8.size());
        uint32_t n = uint32_t(units.size());
        // The same text again changes nothing, so caret, selection and scroll position survive.
        // The test for n == 0 keeps memcmp away from a buffer that may be null.
        if (n == Length() && (n == 0 || std::memcmp(units.data(), text.Data(), n * 2) == 0))
            return kHandled;
        SetTextUnits(units.data(), n);
        if (caret > n)
            MoveCaret(n, false, true);
        Invalidate();
        return kHandled;
    }
    case kSetPlaceholder: {
        char utf8[260];
        LTypedValue::GetString(m, utf8);
        // Keeps only the valid start, so a sequence broken off at the end of the fixed buffer is
        // not passed on.
        utf8[UTF8ValidPrefixLength(utf8)] = 0;
        placeholder.Assign(utf8);
        if (Length() == 0)
            Invalidate();
        return kHandled;
    }
    case kGetTextLength: {
        if (!m.value)
            return kPayloadError;
        int32_t n = int32_t(Length());
        std::memcpy(m.Pointer(), &n, 4);
        return kHandled;
    }
    case kGetCaretRect: {
        if (!m.value)
            return kPayloadError;
        if (m.size != 16) {
            m.error = kErrorWrongSize;
            return kPayloadError;
        }
        float r[4] = {caretX, bounds.y1, caretX + 1, bounds.y2};
        std::memcpy(m.Pointer(), r, 16);
        return kHandled;
    }
    case kSetBounds: {
        uint32_t r = LViewTextControl::HandleEvent(m);
        // The base class handles the new bounds first; caretX is absolute and would otherwise
        // still refer to the old place.
        caretX = bounds.x1 + OffsetOf(caret);
        return r;
    }
    case kWantsArrows:
        return AnswerBool(m, true);
    case kSetEnabled:
        // Runs only on the change from enabled to disabled, and before the base class handles the
        // message, while the old state still holds.
        if (m.value == 0 && enabled)
            LoseFocus();
        return LViewTextControl::HandleEvent(m);
    case kSetReadOnly:
        readOnly = m.value != 0;
        return kHandled;
    case kSetDigitsOnly:
        digitsOnly = m.value != 0;
        return kHandled;
    case kGetLongText:
        if (!m.value)
            return kPayloadError;
        LTypedValue::GetLongText(m, text.Data());
        return kHandled;
    case kSetLongText: {
        const char* utf8 = m.value ? static_cast<const char*>(m.Pointer()) : "";
        std::vector<uint16_t> units = Utf16Of(utf8, std::strlen(utf8));
        uint32_t n = uint32_t(units.size());
        SetTextUnits(units.data(), n);
        // Resets the state directly so that MoveCaret measures from the start of the new text and
        // scrolls from there to its end.
        caret = n;
        firstVisible = 0;
        anchor = selectionEnd = 0;
        MoveCaret(n, false, false);
        // Needed on its own: the selection was already cleared before MoveCaret, which therefore
        // sees no change and may skip the band.
        UpdateBand();
        Invalidate();
        return kHandled;
    }
    default:
        return LViewTextControl::HandleEvent(m);
    }
}

uint32_t LViewTextEdit::OnInput(LTypedValue& m)
{
    int32_t x = 0, y = 0;
    switch (m.code) {
    case kKeyDown:
    case kKeyRepeat:
        return OnKeyDown(m);
    case kChar:
        return OnCharacter(m);
    case kLButtonDown:
        if (!enabled)
            return kHandled;
        m.GetPoint(&x, &y);
        pressed = true;
        // The point is relative to the field, while IndexAt expects the parent's coordinates.
        MoveCaret(IndexAt(bounds.x1 + float(x)), false, true);
        // With the capture, moves and the release still arrive when the pointer leaves the field
        // during a drag.
        if (LViewContainer* p = LiveParent())
            p->SetCapture(handle);
        return kHandled;
    case kMouseMove:
        if (!enabled || !pressed)
            return HandleClickMessage(m);
        m.GetPoint(&x, &y);
        if (!hasFocus)
            SetFocus(handle, true);
        MoveCaret(IndexAt(bounds.x1 + float(x)), true, true);
        return kHandled;
    case kLButtonUp:
        if (!enabled) {
            SendCommand();
            return kHandled;
        }
        if (pressed) {
            m.GetPoint(&x, &y);
            lastReleaseX = float(x);
            // Comes before pressed is cleared, so that a kFocusGained handled during this call
            // does not replace the mouse selection with the whole text.
            SetFocus(handle, true);
            pressed = false;
            if (LViewContainer* p = LiveParent())
                p->ReleaseCapture();
        }
        return kHandled;
    case kLButtonDblClk:
        if (!enabled)
            return kHandled;
        SelectWordAtCaret();
        return kHandled;
    default:
        return HandleClickMessage(m);
    }
}

uint32_t LViewTextEdit::OnKeyDown(LTypedValue& m)
{
    uint32_t key = uint32_t(m.value);
    uint32_t len = Length();
    switch (key) {
    case kKeyBackspace:
        // A read-only field still reports the editing keys as handled, so they go no further.
        if (!readOnly)
            DeleteBackward();
        return kHandled;
    case kKeyCommandBackspace:
        if (!readOnly)
            DeletePreviousWord();
        return kHandled;
    case kKeyForwardDelete:
        if (!readOnly)
            DeleteForward();
        return kHandled;
    case kKeyCommandForwardDelete:
        if (!readOnly)
            DeleteNextWord();
        return kHandled;
    case kKeyHome:
        MoveCaret(0, false, true);
        return kHandled;
    case kKeyShiftHome:
        MoveCaret(0, true, true);
        return kHandled;
    case kKeyEnd:
        MoveCaret(len, false, true);
        return kHandled;
    case kKeyShiftEnd:
        MoveCaret(len, true, true);
        return kHandled;
    case kKeyLeft:
        // Without Shift, Left collapses a selection to its start: with 2 to 5 selected the caret
        // goes to 2, not one unit beyond.
        if (HasSelection())
            MoveCaret(SelectionStart(), false, true);
        else if (caret > 0)
            MoveCaret(caret - 1, false, true);
        return kHandled;
    case kKeyCommandLeft:
    case kKeyShiftCommandLeft:
        MoveCaret(PreviousWord(), key == kKeyShiftCommandLeft, true);
        return kHandled;
    case kKeyShiftLeft:
        if (caret > 0)
            MoveCaret(caret - 1, true, true);
        return kHandled;
    case kKeyRight:
        MoveCaret(std::min(caret + 1, len), false, true);
        return kHandled;
    case kKeyCommandRight:
    case kKeyShiftCommandRight:
        MoveCaret(NextWord(), key == kKeyShiftCommandRight, true);
        return kHandled;
    case kKeyShiftRight:
        if (caret < len)
            MoveCaret(caret + 1, true, true);
        return kHandled;
    case kKeyCommandA:
        SelectAll();
        return kHandled;
    case kKeyCommandC:
        Copy();
        return kHandled;
    case kKeyCommandV:
        if (!readOnly)
            Paste();
        return kHandled;
    default:
        return HandleClickMessage(m);
    }
}

uint32_t LViewTextEdit::OnCharacter(LTypedValue& m)
{
    LKey key = LKey::Raw(uint32_t(m.value));
    uint16_t c = key.Character();
    uint32_t vk = key.KeyCode();
    if (vk == 0 && c != 0)
        vk = FindKeyCodeForCharacter(c);
    // Without a layout the control characters still name their keys.
    if (vk == 0) {
        if (c == '\r' || c == 3)
            vk = kVKReturn;
        else if (c == '\t')
            vk = kVKTab;
        else if (c == 8 || c == 127)
            vk = kVKBackspace;
    }
    // Left unhandled even in an editable field, so that Return and Tab can act on the dialog.
    if (vk == kVKReturn || vk == kVKTab)
        return kNotHandled;
    // A Command or Control combination is a shortcut for the dialog, not text.
    if (key.Modifiers() & ((kLKeyCommand | kLKeyControl) >> 16))
        return kNotHandled;
    if (vk == kVKBackspace) {
        if (!readOnly)
            DeleteBackward();
        return kHandled;
    }
    // Characters that are refused count as handled, so a letter typed into a digits-only field
    // simply has no effect.
    if (c < 32 || readOnly || (digitsOnly && (c < '0' || c > '9')))
        return kHandled;
    TypeCharacter(c);
    return kHandled;
}

// ---- painting ----

void LViewTextEdit::Paint(LPaintContext& c)
{
    bool aa = c.antialias;
    SetAntialias(c, false);
    float x1 = bounds.x1, y1 = bounds.y1, w = bounds.Width(), h = bounds.Height();
    c.FillRect(Opaque(enabled ? background : disabledBackground), x1, y1, w, h);
    // The half pixel puts the one-pixel line on pixel centres, so it fills one row or column
    // instead of straddling two.
    c.StrokeRectangle(foreground.rgb.red, foreground.rgb.green, foreground.rgb.blue, x1 + 0.5f, y1 + 0.5f,
                      std::floor(w - 2), std::floor(h - 2));
    c.SelectFont(font);
    float origin = Origin();
    const float box[4] = {x1 + origin, y1, bounds.x2 - origin, bounds.y2};
    const int fmt[4] = {format.horizontal, format.vertical, format.wrap, format.lineBreak};
    if (Length() == 0 && !placeholder.IsEmpty())
        c.DrawTextInRect(placeholder.Text(), box, fmt, Opaque(placeholderColour));
    // Filled before the text, which is drawn over it.
    if (!band.IsEmpty())
        c.FillRect(Opaque(selectionColour), band.x1, band.y1, band.Width(), band.Height());
    uint32_t n = VisibleCount();
    if (n > 0) {
        std::vector<char> visible = Utf8Of(text.Data() + firstVisible, n);
        if (!enabled) {
            c.DrawTextInRect(visible.data(), box, fmt, Opaque(disabledTextColour));
        } else if (!HasSelection() || band.IsEmpty()) {
            c.DrawTextInRect(visible.data(), box, fmt, Opaque(textColour));
        } else {
            // The same string is drawn twice in the same box, first outside the band and then in
            // white inside it. The glyphs coincide, so a letter crossing the band's edge changes
            // colour exactly there. Each clip is popped before the next step, or the two would
            // combine.
            LVectorPath bandPath;
            AddRect(bandPath, band);
            c.ExcludeClipShape(bandPath);
            c.DrawTextInRect(visible.data(), box, fmt, Opaque(textColour));
            c.PopClip();
            c.ClipToShape(bandPath);
            c.DrawTextInRect(visible.data(), box, fmt, Opaque(viewcolours::Rgb(0xff, 0xff, 0xff)));
            c.PopClip();
        }
    }
    if (caretShown && c.canvas) {
        float top = y1 + 0.15f * h, bottom = bounds.y2 - 0.15f * h;
        c.FillRect(Opaque(textColour), std::floor(caretX), std::floor(top), 1, std::floor(bottom) - std::floor(top));
    }
    // Gives the shared context back with the antialiasing setting it came with.
    SetAntialias(c, aa);
}

// ---- builder ----

LViewTextEdit* LViewContainer::AddTextEditView(int32_t viewId, const LViewBox& rect)
{
    return AddChild<LViewTextEdit>(viewId, rect);
}
