/*
 * Edits wrapped multi-line UTF-8 text that is held as one byte string. Typing, pasting and
 * deleting build action objects that change the string, report the new caret through OnTextChanged
 * and then enter the undo history. That callback cuts the text into runs, wraps them into lines,
 * fits the scroll bars and sets the caret, and this order matters because each step reads the
 * result of the one before. Positions are byte offsets into the string, while line, selection and
 * caret rectangles are in content coordinates, before scrolling. TextBoxView underneath handles
 * the general control messages and passes the rest to the scrolling container.
 */
#include "net/widgets/text_edit_control.h"

#include "core/settings/system_info.h"
#include "core/text/string_long.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/cursor.h"
#include "toolkit/paint/widgets/widget_paint.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/paint/vector_path.h"
#include "toolkit/window/transfer/clipboard.h"

#include <sys/time.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace viewmsg;
using widgetpaint::Opaque;
using widgetpaint::SetAntialias;

namespace {

// Key codes: virtual key << 24 | modifiers << 16 | character.
constexpr uint32_t kVKReturn = 0x24;
constexpr uint32_t kVKTab = 0x30;
constexpr uint32_t kVKDelete = 0x33;
constexpr uint32_t kVKHome = 0x73;
constexpr uint32_t kVKPageUp = 0x74;
constexpr uint32_t kVKForwardDelete = 0x75;
constexpr uint32_t kVKEnd = 0x77;
constexpr uint32_t kVKPageDown = 0x79;
constexpr uint32_t kVKLeft = 0x7B;
constexpr uint32_t kVKRight = 0x7C;
constexpr uint32_t kVKDown = 0x7D;
constexpr uint32_t kVKUp = 0x7E;
constexpr uint32_t kModCommand = 1;
constexpr uint32_t kModShift = 2;
constexpr uint32_t kModOption = 8;

const LGuiColor kCueColour = viewcolours::Rgb(205, 205, 205);
const LGuiColor kWhite = viewcolours::Rgb(255, 255, 255);

// One clock serves all the controls in the process. While it is empty, NowMs reads the system
// time.
std::function<uint32_t()>& ClockSeam()
{
    static std::function<uint32_t()> clock;
    return clock;
}

uint32_t AnswerBool(LTypedValue& m, bool answer)
{
    if (!m.value)
        return kPayloadError;
    *static_cast<uint8_t*>(m.Pointer()) = answer ? 1 : 0;
    return kHandled;
}

// Half-way values go down, as the caret and the scroll steps round.
float RoundEdge(float v)
{
    // 2.5 gives ceil(2.0) = 2 and 2.6 gives 3. Below zero a half also moves toward zero: -2.5
    // gives floor(-2.0) = -2.
    return v < 0 ? std::floor(v + 0.5f) : std::ceil(v - 0.5f);
}

void AddRect(LVectorPath& path, const LViewBox& b)
{
    path.MoveTo(b.x1, b.y1);
    path.LineTo(b.x2, b.y1);
    path.LineTo(b.x2, b.y2);
    path.LineTo(b.x1, b.y2);
    path.Close();
}

// UTF-8 of one typed character.
std::string Utf8Of(uint32_t c)
{
    // OnCharacter passes at most 16 bits, so three bytes are the longest form. 0xE9 becomes C3 A9
    // (0xC0 | 3, then 0x80 | 0x29), and 0x20AC becomes E2 82 AC.
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

} // namespace

// ---- the text box ----

TextBoxView::TextBoxView(LViewContainer* parent, int32_t id, const LViewBox& rect)
    : LViewContainerScrollable(parent, id)
{
    InitControlFields(*this, *this, rect);
    customPainted = true;
    scrollable = true;
}

void TextBoxView::OnCreate()
{
    LViewContainerScrollable::OnCreate();
    SetControlFontSize(*this, *this);
}

void TextBoxView::OnChildCommand(int32_t childId, uint64_t)
{
    // The bars report under this control's id plus one (vertical) and plus two (horizontal), so
    // sibling ids should leave those two numbers free.
    if (childId == id + 1)
        ScrollVertically();
    else if (childId == id + 2)
        ScrollHorizontally();
}

uint32_t TextBoxView::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kTextBoxSetInheritBackground: {
        bool on = m.value != 0;
        if (on != inheritBackground) {
            inheritBackground = on;
            Invalidate();
        }
        return kHandled;
    }
    case kTextBoxGetInheritBackground:
        return AnswerBool(m, inheritBackground);
    case kCanTakeFocus:
        // The background flag does double duty: it selects the fill colour in Paint and, together
        // with visibility, decides whether the control accepts focus.
        return AnswerBool(m, inheritBackground && visible);
    case kSetValue:
        if (!m.value)
            return kPayloadError;
        {
            int32_t n = 0;
            std::memcpy(&n, m.Pointer(), 4);
            value = float(n);
        }
        return kHandled;
    case kFocusGained:
    case kFocusLost: {
        bool on = m.code == kFocusGained;
        hasFocus = on;
        LViewContainer* p = LiveParent();
        if (focusCueWanted && p && p->focusChild == handle)
            Invalidate();
        return kHandled;
    }
    case kGetClientRect:
        // The scrolling base answers with its own rule for a wrong size (5).
        if (m.size != 16 || !m.value) {
            if (m.size != 16)
                m.error = kErrorWrongSize;
            return kPayloadError;
        }
        break;
    default:
        break;
    }
    // The shared control handler gets its turn before the scrolling base, which sees a message
    // only when that handler answers kNotHandled.
    uint32_t r = HandleControlMessage(*this, *this, m);
    return r != kNotHandled ? r : LViewContainerScrollable::HandleEvent(m);
}

uint32_t TextBoxView::OnInput(LTypedValue& m)
{
    uint32_t r = HandleControlClick(*this, *this, m);
    return r != kNotHandled ? r : LViewContainerScrollable::OnInput(m);
}

// ---- the actions ----

InsertTextAction::InsertTextAction(std::string* text, uint64_t position, std::string inserted,
                                   TextChangeListener* listener)
    : text(text), position(position), inserted(std::move(inserted)), listener(listener)
{
}

void InsertTextAction::Redo()
{
    // The clamped position is stored back, so that Undo removes from where the text really went:
    // position 9 in a text of 5 bytes becomes 5.
    position = std::min<uint64_t>(position, text->size());
    text->insert(size_t(position), inserted);
    if (listener)
        listener->OnTextChanged(position + inserted.size());
}

void InsertTextAction::Undo()
{
    // A temporary removal does the work with no listener, so the change is reported once, from
    // here, with the caret at the insertion point.
    RemoveTextAction remove(text, position, inserted.size(), nullptr);
    remove.Redo();
    if (listener)
        listener->OnTextChanged(position);
}

void InsertTextAction::GetName(char out[260])
{
    std::snprintf(out, 260, "%s", "Insert text");
}

RemoveTextAction::RemoveTextAction(std::string* text, uint64_t position, uint64_t length,
                                   TextChangeListener* listener)
    : text(text), position(position), length(length), listener(listener)
{
}

void RemoveTextAction::Redo()
{
    uint64_t size = text->size();
    uint64_t start = std::min(position, size);
    // Both ends are clamped, so a range reaching past the text removes what exists: position 3
    // with length 10 in 5 bytes removes bytes 3 and 4.
    uint64_t stop = std::min(position + length, size);
    // The bytes are saved before the erase because Undo has no other source for them.
    removed = text->substr(size_t(start), size_t(stop - start));
    text->erase(size_t(start), size_t(stop - start));
    if (listener)
        listener->OnTextChanged(start);
}

void RemoveTextAction::Undo()
{
    // Nothing was removed, or an earlier Undo already put it back and cleared the copy; a second
    // call then changes nothing.
    if (removed.empty())
        return;
    InsertTextAction insert(text, position, removed, nullptr);
    insert.Redo();
    removed.clear();
    if (listener)
        listener->OnTextChanged(position + length);
}

void RemoveTextAction::GetName(char out[260])
{
    std::snprintf(out, 260, "%s", "Remove text");
}

// ---- the control ----

TextEditControl::TextEditControl(LViewContainer* parent, int32_t id, const LViewBox& rect)
    : TextBoxView(parent, id, rect), blinkTimer(this, &TextEditControl::Blink)
{
}

TextEditControl::~TextEditControl()
{
    // The timer holds a pointer to this control, so it must not fire once destruction has begun.
    blinkTimer.Stop();
}

void TextEditControl::OnCreate()
{
    TextBoxView::OnCreate();
    highlightColour = viewcolours::Rgb(30, 144, 255);
    format.horizontal = 0;
    format.wrap = 1;
    // Runs come first, then lines, then the caret rectangle, which is read from the lines. The
    // wrap is forced because no lines exist yet for the width test to stand for.
    RebuildRuns();
    UpdateScrollLayout(true);
    caretRect = CaretRectFor(caret);
    desiredX = caretRect.x1;
}

void TextEditControl::SetClock(std::function<uint32_t()> clock)
{
    ClockSeam() = std::move(clock);
}

uint32_t TextEditControl::NowMs()
{
    if (ClockSeam())
        return ClockSeam()();
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    // The 32-bit count wraps about every 49.7 days. AddToHistory subtracts with unsigned
    // arithmetic, so a difference across the wrap is still right.
    return uint32_t(uint64_t(tv.tv_sec) * 1000 + uint64_t(tv.tv_usec) / 1000);
}

// ---- measuring ----

void TextEditControl::Measure(const char* bytes, uint64_t n, float* width, float* height)
{
    // The layout runs on every change: words repeat, pango is slow.
    if (std::memcmp(&measuredFont, &font, sizeof font) != 0) {
        // Cached sizes hold for one font. The comparison covers the whole font structure, so a
        // change in any field drops them.
        measureCache.clear();
        measuredFont = font;
    }
    std::string key(bytes, size_t(n));
    auto it = measureCache.find(key);
    if (it != measureCache.end()) {
        *width = it->second.first;
        *height = it->second.second;
        return;
    }
    LMeasuringPaintContext measure(font);
    // MeasureTextN is given a count of characters, not bytes: a two-byte letter counts as one.
    uint64_t chars = 0;
    for (uint64_t i = 0; i < n; i = textlayout::NextChar(key.c_str(), n, i))
        ++chars;
    float w = 0, h = 0;
    measure.MeasureTextN(&w, &h, key.c_str(), chars);
    if (h <= 0)
        measure.MeasureTextN(&w, &h, "A", 0), w = 0;
    // Tabs and breaks have no glyph width of their own.
    if (n > 0 && (key[0] == '\t' || key[0] == '\n' || key[0] == '\r')) {
        // Asking for zero characters still yields a line height, which is all that is wanted here.
        // The width is zeroed, so layout has to give tabs and breaks their extent itself.
        measure.MeasureTextN(&w, &h, "A", 0);
        w = 0;
    }
    // The cache is emptied whole when it passes 100000 entries, which bounds its memory at the
    // price of measuring again.
    if (measureCache.size() > 100000)
        measureCache.clear();
    measureCache.emplace(std::move(key), std::make_pair(w, h));
    *width = w;
    *height = h;
}

float TextEditControl::MeasureWidth(uint64_t from, uint64_t to)
{
    // The lengths are unsigned, so a reversed range would otherwise become a huge byte count.
    if (to <= from)
        return 0;
    float w = 0, h = 0;
    Measure(text.data() + from, to - from, &w, &h);
    return w;
}

float TextEditControl::LineHeight()
{
    float w = 0, h = 0;
    Measure("A", 1, &w, &h);
    return h;
}

// ---- layout ----

void TextEditControl::RebuildRuns()
{
    // Until the next wrap, the lines still hold offsets into the previous text. That is why
    // callers follow this with a forced UpdateScrollLayout.
    TextMeasureFn measure = [this](const char* b, uint64_t n, float* w, float* h) { Measure(b, n, w, h); };
    runs = textlayout::CutRuns(text.c_str(), text.size(), measure, float(UnitsToPixelsX(1.0f)));
}

LViewBox TextEditControl::TextArea()
{
    // The result is in the parent's coordinates, like bounds. One pixel on each side is kept for
    // the frame, and a shown bar replaces that pixel: bounds 0 to 100 give 1 to 99, or 1 to 82
    // when three units are 18 pixels.
    LViewBox r{bounds.x1 + 1, bounds.y1 + 1, bounds.x2 - 1, bounds.y2 - 1};
    if (vBarShown)
        r.x2 = bounds.x2 - float(UnitsToPixelsX(3.0f));
    if (hBarShown)
        r.y2 = bounds.y2 - float(UnitsToPixelsX(3.0f));
    return r;
}

float TextEditControl::WrapWidth()
{
    return TextArea().Width();
}

bool TextEditControl::WrapFor(float width, bool force)
{
    // Without force, an equal width means the lines still fit. Callers must force the wrap when
    // the text or the font changed, since the width alone cannot show that.
    if (!force && textlayout::SameWidth(width, textBounds.Width()))
        return false;
    TextMeasureFn measure = [this](const char* b, uint64_t n, float* w, float* h) { Measure(b, n, w, h); };
    textlayout::Margins margins;
    margins.left = float(std::lround(UnitsToPixelsX(2.0f)));
    margins.top = float(std::lround(UnitsToPixelsY(1.0f)));
    float sw = 0, sh = 0;
    Measure(" ", 1, &sw, &sh);
    margins.space = sw;
    std::vector<TextLine> old;
    // The old lines are kept aside so that the result can be compared with them.
    old.swap(lines);
    textBounds = textlayout::Wrap(text.c_str(), runs, width, margins, measure, &lines);
    // Only line starts and boxes are compared. An edit that leaves both as they were counts as
    // unchanged, so callers that change the text invalidate the view themselves.
    bool changed = old.size() != lines.size();
    for (size_t i = 0; !changed && i < lines.size(); ++i)
        changed = old[i].offset != lines[i].offset || old[i].rect != lines[i].rect;
    // Both are derived from the lines and would point at old places after a wrap.
    if (changed && !inUndo) {
        selectionRects = ComputeSelectionRects();
        caretRect = CaretRectFor(caret);
    }
    return changed;
}

void TextEditControl::ComputeContentBounds()
{
    contentBounds = {0, 0, textBounds.x2, textBounds.y2 + 2 * float(UnitsToPixelsY(1.0f))};
    if (textBounds.IsEmpty() && textBounds.y2 <= 0)
        contentBounds = {};
}

// Text is wrapped to the width of the view, so a horizontal bar is not asked for. The vertical
// test uses the full height of the view, not the smaller text area.
void TextEditControl::NeedsScrollBars(bool* vertical, bool* horizontal)
{
    *horizontal = false;
    *vertical = contentBounds.Height() > bounds.Height();
}

void TextEditControl::UpdateScrollLayout(bool force)
{
    bool hadBar = vBarShown;
    bool changed = WrapFor(WrapWidth(), force);
    LayoutScrollBars(this);
    // The bar takes its width from the text, which then wraps once more.
    if (vBarShown != hadBar) {
        // The call stands before the "||" so that it runs even when the first pass already found a
        // change. There is no third pass, so a bar that appears and vanishes in turn cannot loop.
        changed = WrapFor(WrapWidth(), true) || changed;
        LayoutScrollBars(this);
    }
    if (changed)
        Invalidate();
}

// ---- caret geometry ----

LViewBox TextEditControl::CaretRectFor(uint64_t p)
{
    // The work splits by what stands at the position: an empty line, a tab or break, an ordinary
    // character, or nothing because the text or line ends there. The branches may give boxes of
    // different widths, since only the left edge and the height are used at the end.
    p = std::min<uint64_t>(p, text.size());
    if (lines.empty())
        return {};
    const TextLine& line = lines[textlayout::LineOf(lines, p)];
    LViewBox r;
    // An empty line has no segment to take a height from, so the height of a measured letter
    // stands in.
    if (line.segments.empty()) {
        r = {line.rect.x1, line.rect.y1, line.rect.x1, line.rect.y1 + LineHeight()};
    } else {
        const LineSegment* seg = nullptr;
        for (const LineSegment& s : line.segments)
            if (p >= s.offset && p < s.offset + s.length) {
                seg = &s;
                break;
            }
        unsigned char c = seg ? static_cast<unsigned char>(text[p]) : 0;
        if (seg && (c == '\t' || c == '\n' || c == '\r')) {
            r = seg->rect;
        } else if (seg) {
            // Measuring the segment from its start to the position keeps the caret in step with
            // the text, which Paint draws segment by segment.
            float x0 = seg->rect.x1 + MeasureWidth(seg->offset, p);
            r = {x0, seg->rect.y1, x0 + MeasureWidth(p, textlayout::NextChar(text.c_str(), text.size(), p)),
                 seg->rect.y2};
        } else if (p == 0) {
            return {};
        } else {
            // No character at p: the right edge of the one before.
            uint64_t before = textlayout::PreviousChar(text.c_str(), p);
            // The last segment is the fallback when none contains the character before the
            // position.
            const LineSegment* prev = &line.segments.back();
            for (const LineSegment& s : line.segments)
                if (before >= s.offset && before < s.offset + s.length)
                    prev = &s;
            unsigned char b = static_cast<unsigned char>(text[before]);
            // Tabs and breaks measure as zero wide, so their right edge comes from the box that
            // the layout gave them; for other characters the prefix is measured.
            float x1 = (b == '\t' || b == '\n' || b == '\r')
                           ? prev->rect.x2
                           : prev->rect.x1 + MeasureWidth(prev->offset, std::min(p, prev->offset + prev->length));
            r = {x1, prev->rect.y1, x1, prev->rect.y2};
        }
    }
    // Whatever the width of the box above, the caret is one pixel wide: a left edge of 10.5 gives
    // 10, and the right edge 11.5 gives 11.
    float x = RoundEdge(r.x1);
    return {x, RoundEdge(r.y1), RoundEdge(r.x1 + 1), RoundEdge(r.y2)};
}

uint64_t TextEditControl::PositionAt(float x, float y)
{
    if (lines.empty())
        return 0;
    // The last line is the answer for points below the text, and the first for points above it, so
    // a drag outside still finds a position.
    size_t li = lines.size() - 1;
    if (y < lines.front().rect.y1)
        li = 0;
    else
        for (size_t i = 0; i < lines.size(); ++i)
            if (y >= lines[i].rect.y1 && y < lines[i].rect.y2) {
                li = i;
                break;
            }
    const TextLine& line = lines[li];
    if (line.segments.empty())
        return line.offset;
    const LineSegment* seg = &line.segments.back();
    if (x < line.segments.front().rect.x1)
        seg = &line.segments.front();
    else
        for (const LineSegment& s : line.segments)
            if (x >= s.rect.x1 && x < s.rect.x2) {
                seg = &s;
                break;
            }
    unsigned char lead = static_cast<unsigned char>(text[seg->offset]);
    // A line break gives the position before it, even for points to its right, because the
    // position after it belongs to the next line.
    bool isBreak = lead == '\n' || lead == '\r';
    if (x < seg->rect.x1)
        return seg->offset;
    if (x >= seg->rect.x2)
        return isBreak ? seg->offset : seg->offset + seg->length;
    if (isBreak)
        return seg->offset;
    // A tab has two possible positions, split at its middle: for one from 40 to 80, x = 55 gives
    // the position before it and x = 65 the one after.
    if (lead == '\t')
        return x < (seg->rect.x1 + seg->rect.x2) / 2 ? seg->offset : seg->offset + seg->length;
    // The boundary nearest to x: prefixes grow until the distance stops shrinking.
    uint64_t best = seg->offset;
    float bestDistance = std::fabs(x - seg->rect.x1);
    uint64_t stop = seg->offset + seg->length;
    for (uint64_t e = textlayout::NextChar(text.c_str(), stop, seg->offset); e <= stop && e > best;) {
        unsigned char c = static_cast<unsigned char>(text[e - 1]);
        if (c == '\n' || c == '\r')
            break;
        float d = std::fabs(x - (seg->rect.x1 + MeasureWidth(seg->offset, e)));
        // A tie stops the search too, so the earlier boundary wins: with boundaries at 0, 8 and
        // 16, x = 12 is 4 away from both 8 and 16 and stays at 8.
        if (!(d < bestDistance))
            break;
        best = e;
        bestDistance = d;
        if (e == stop)
            break;
        e = textlayout::NextChar(text.c_str(), stop, e);
    }
    return best;
}

// ---- selection ----

std::vector<SelectionRect> TextEditControl::ComputeSelectionRects()
{
    std::vector<SelectionRect> out;
    if (!HasSelection())
        return out;
    uint64_t s = SelectionStart(), e = SelectionEnd();
    // Lines before the one holding the start are skipped, and the loop ends at the first line that
    // begins at or after the selection's end.
    for (size_t i = textlayout::LineOf(lines, s); i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        if (line.offset >= e)
            break;
        uint64_t lineEnd = line.offset + line.length;
        // An empty line has its end equal to its start, so it needs the exception to stay in when
        // the selection begins on it.
        if (lineEnd <= s && !(line.length == 0 && line.offset == s))
            continue;
        float x1 = s > line.offset ? CaretRectFor(s).x1 : line.rect.x1;
        float x2 = e < lineEnd ? CaretRectFor(e).x1 : line.rect.x2;
        if (s > line.offset && s >= lineEnd)
            x1 = line.rect.x2;
        out.push_back({{x1, line.rect.y1, x2, line.rect.y2}, uint64_t(i)});
    }
    return out;
}

void TextEditControl::UpdateSelectionRects()
{
    std::vector<SelectionRect> now = ComputeSelectionRects();
    // One pointer per line for each list, through the guarded allocation;
    // refused, the whole view repaints instead.
    uint64_t bytes = uint64_t(lines.size()) * sizeof(void*);
    void* a = AllocateLimited(bytes);
    void* b = a ? AllocateLimited(bytes) : nullptr;
    if (!a || !b) {
        std::free(a);
        std::free(b);
        selectionRects = std::move(now);
        Invalidate();
        return;
    }
    auto** oldByLine = static_cast<const SelectionRect**>(a);
    auto** newByLine = static_cast<const SelectionRect**>(b);
    std::memset(a, 0, size_t(bytes));
    std::memset(b, 0, size_t(bytes));
    // The old rectangles may come from an earlier layout with more lines; those beyond the present
    // count are skipped.
    for (const SelectionRect& r : selectionRects)
        if (r.line < lines.size())
            oldByLine[r.line] = &r;
    for (const SelectionRect& r : now)
        if (r.line < lines.size())
            newByLine[r.line] = &r;
    // Lines whose band is the same before and after are left alone, so dragging through a long
    // selection repaints just the lines that changed.
    for (size_t i = 0; i < lines.size(); ++i) {
        const SelectionRect* o = oldByLine[i];
        const SelectionRect* n = newByLine[i];
        if (o && n && *o == *n)
            continue;
        if (o)
            InvalidateContent(o->rect);
        if (n)
            InvalidateContent(n->rect);
    }
    std::free(a);
    std::free(b);
    // This must stay last: the first table points into the old selectionRects and the second into
    // the new list, and the move would change what they refer to.
    selectionRects = std::move(now);
}

// ---- invalidation ----

void TextEditControl::InvalidateContent(const LViewBox& box)
{
    LViewBox b = box.Offset(bounds.x1 + float(contentOffsetX), bounds.y1 + float(contentOffsetY));
    // The box is rounded outward and given a further pixel at the right and bottom, so fractional
    // edges do not leave a strip unpainted.
    b = {std::floor(b.x1), std::floor(b.y1), std::ceil(b.x2) + 1, std::ceil(b.y2) + 1};
    if (!b.Overlaps(bounds))
        return;
    InvalidateRect(b.Intersect(bounds));
}

// ---- caret ----

void TextEditControl::StartBlink()
{
    blinkTimer.Start(kBlinkSeconds);
}

void TextEditControl::Blink(TextEditControl* c)
{
    c->caretVisible = !c->caretVisible;
    LViewBox r = c->caretRect;
    // The margin of one pixel covers the caret's edges after scrolling and rounding.
    c->InvalidateContent({r.x1 - 1, r.y1 - 1, r.x2 + 1, r.y2 + 1});
    // The timer is started again after each toggle; this is what keeps the blink going until
    // SetFocused or the destructor stops it.
    c->blinkTimer.Start(kBlinkSeconds);
}

void TextEditControl::SetCaret(uint64_t position, bool extend)
{
    uint64_t len = text.size();
    position = std::min(position, len);
    // The first extending move fixes the anchor at the old caret, and later ones move just the
    // end: from caret 3, two shifted steps give anchor 3 and end 4, then anchor 3 and end 5.
    if (extend) {
        if (!HasSelection())
            anchor = caret;
        end = position;
        UpdateSelectionRects();
    } else if (HasSelection()) {
        anchor = end = position;
        UpdateSelectionRects();
    }
    // The old place is invalidated before caretRect is overwritten, or the old caret would stay on
    // the screen.
    if (caretVisible)
        InvalidateContent(caretRect);
    caret = position;
    caretRect = CaretRectFor(caret);
    // This forgets the column a vertical move was following. MoveVertically and the page keys save
    // it before calling here and put it back afterwards.
    desiredX = caretRect.x1;
    caretVisible = true;
    InvalidateContent(caretRect);
    StartBlink();
    ScrollCaretIntoView();
}

void TextEditControl::ScrollCaretIntoView()
{
    LViewBox area = TextArea();
    // The visible band is turned into content coordinates. With the view at 0, a text area from 1
    // to 101, no scroll and a caret from 95 to 110, the bottom is 101, the distance 9 and the new
    // offset -9.
    float top = area.y1 - bounds.y1 - float(contentOffsetY);
    float bottom = top + area.Height();
    float d = 0;
    if (caretRect.y2 > bottom)
        d = caretRect.y2 - bottom;
    else if (caretRect.y1 < top)
        d = caretRect.y1 - top;
    if (d == 0)
        return;
    int32_t step = int32_t(RoundEdge(d));
    if (step == 0)
        return;
    // The offset is negative once the text is scrolled down; the signed widening keeps its sign
    // inside the unsigned message value.
    LTypedValue set(kSetContentOffsetY, uint64_t(int64_t(contentOffsetY - step)), 0);
    HandleEvent(set);
    Invalidate();
}

void TextEditControl::SetFocused(bool on)
{
    if (on) {
        caretVisible = true;
        StartBlink();
        highlightColour = viewcolours::Rgb(30, 144, 255);
    } else {
        blinkTimer.Stop();
        caretVisible = false;
        // Channels are brought down to 8 bits before averaging. The blue becomes (30 + 144 + 255)
        // / 3 = 143 in each channel, and a second loss of focus leaves that grey as it is.
        uint32_t r = highlightColour.rgb.red >> 8, g = highlightColour.rgb.green >> 8,
                 b = highlightColour.rgb.blue >> 8;
        uint8_t grey = uint8_t((r + g + b) / 3);
        highlightColour = viewcolours::Rgb(grey, grey, grey);
    }
    LViewBox r = caretRect;
    InvalidateContent({r.x1 - 1, r.y1 - 1, r.x2 + 1, r.y2 + 1});
    for (const SelectionRect& s : selectionRects)
        InvalidateContent(s.rect);
}

// ---- editing ----

void TextEditControl::AddToHistory(LUndoRecord* action)
{
    uint32_t now = NowMs();
    // The list has its newest entry first, with undone entries at the front. Stepping over them
    // finds the newest edit still in effect.
    LUndoRecord* newest = undo.first;
    for (uint64_t i = 0; newest && i < undo.undoneCount; ++i)
        newest = newest->next;
    // An edit joins the current group when it comes within kJoinMs of the last one and that group
    // is still the newest in effect. After an undo it is not, so the next edit starts a new group
    // and the redoable entries are dropped first.
    if (!(currentGroup && uint32_t(now - lastEditMs) <= kJoinMs && newest == currentGroup)) {
        undo.DiscardRedo();
        currentGroup = new LUndoGroup;
        undo.Push(currentGroup);
    }
    currentGroup->Push(action);
    lastEditMs = now;
}

void TextEditControl::InsertText(uint64_t position, const std::string& inserted)
{
    if (inserted.empty())
        return;
    // Replacing a selection is two actions, a removal and an insertion. They come close together,
    // so they normally share a group and one undo takes back both.
    if (HasSelection()) {
        uint64_t s = SelectionStart();
        RemoveText(s, SelectionEnd() - s);
        position = s;
    }
    auto* action = new InsertTextAction(&text, position, inserted, this);
    // The action performs the edit itself, so the first run and a later redo share one path.
    // Through OnTextChanged this call also updates the layout and the caret.
    action->Redo();
    AddToHistory(action);
}

void TextEditControl::RemoveText(uint64_t position, uint64_t length)
{
    if (length == 0)
        return;
    // The selection is collapsed while the text still has its old length; afterwards its ends
    // could lie beyond the shortened text.
    if (HasSelection())
        SetCaret(caret, false);
    auto* action = new RemoveTextAction(&text, position, length, this);
    action->Redo();
    AddToHistory(action);
}

void TextEditControl::OnTextChanged(uint64_t position)
{
    // A group can replay many actions in one step. The last position reported is kept, and
    // StepHistory lays the text out once at the end.
    if (inUndo) {
        undoCaret = position;
        return;
    }
    RebuildRuns();
    UpdateScrollLayout(true);
    Invalidate();
    // The caret is set last because its rectangle and the scrolling read the new lines.
    SetCaret(position, false);
}

void TextEditControl::Copy()
{
    if (!HasSelection())
        return;
    std::string selected = text.substr(size_t(SelectionStart()), size_t(SelectionEnd() - SelectionStart()));
    bool cleared = false;
    ClipboardBeginWrite(&cleared);
    PutClipboardText(selected.c_str());
}

void TextEditControl::Cut()
{
    if (!HasSelection())
        return;
    Copy();
    uint64_t s = SelectionStart();
    // The length is worked out before the call, since RemoveText collapses the selection as its
    // first step.
    RemoveText(s, SelectionEnd() - s);
}

void TextEditControl::Paste()
{
    LStringLongTemplate<char> pasted;
    GetClipboardText(&pasted);
    InsertText(caret, pasted.Text());
}

void TextEditControl::Undo()
{
    StepHistory(false);
}

void TextEditControl::Redo()
{
    StepHistory(true);
}

void TextEditControl::StepHistory(bool redo)
{
    // The actions report their caret into undoCaret; the layout follows once.
    inUndo = true;
    // With nothing to undo or redo no action reports, and the caret then stays where it was.
    undoCaret = caret;
    if (redo)
        undo.Redo();
    else
        undo.Undo();
    inUndo = false;
    RebuildRuns();
    UpdateScrollLayout(true);
    Invalidate();
    SetCaret(undoCaret, false);
}

// Key and mouse handling tell the host through here. Cut, paste, undo and redo that arrive as
// messages change the text without this command.
void TextEditControl::Notify()
{
    SendCommand();
}

uint64_t TextEditControl::RunStartBefore(uint64_t p) const
{
    // The run test includes the end and excludes the start, the reverse of RunEndAfter, so
    // repeated steps keep moving. With runs 0 to 5 and 5 to 6, position 5 goes back to 0 here and
    // forward to 6 there.
    for (const TextRun& r : runs)
        if (p > r.offset && p <= r.offset + r.length)
            return r.offset;
    return 0;
}

uint64_t TextEditControl::RunEndAfter(uint64_t p) const
{
    for (const TextRun& r : runs)
        if (p >= r.offset && p < r.offset + r.length)
            return r.offset + r.length;
    return text.size();
}

uint64_t TextEditControl::LineEndForCaret(size_t li) const
{
    const TextLine& line = lines[li];
    uint64_t e = line.offset + line.length;
    // A line that ends in a break stops before it: for "ab" plus a newline starting at 0, the
    // result is 2 and not 3, which would be on the next line.
    if (!line.segments.empty()) {
        const LineSegment& last = line.segments.back();
        unsigned char c = static_cast<unsigned char>(text[last.offset]);
        if (c == '\n' || c == '\r')
            return last.offset;
    }
    return e;
}

void TextEditControl::MoveVertically(int direction, bool extend)
{
    size_t li = textlayout::LineOf(lines, caret);
    // SetCaret resets desiredX, so it is held here and put back at the end. The caret can then
    // pass through a short line and return to its column on a longer one.
    float keepX = desiredX;
    if (direction < 0) {
        if (li == 0) {
            SetCaret(0, extend);
        } else {
            const TextLine& above = lines[li - 1];
            // The middle of the line is used as the target, with a height of at least one pixel,
            // so that PositionAt lands inside that line and not on an edge.
            SetCaret(PositionAt(keepX, (above.rect.y1 + std::max(above.rect.y2, above.rect.y1 + 1)) / 2), extend);
        }
    } else {
        size_t next = li + 1;
        // Lines that do not start beyond the caret are skipped, so a downward move cannot return
        // to the start of the line it came from.
        while (next < lines.size() && lines[next].offset <= caret)
            ++next;
        if (next >= lines.size()) {
            SetCaret(text.size(), extend);
        } else {
            const TextLine& below = lines[next];
            float h = std::max(below.rect.y2 - below.rect.y1, 1.0f);
            SetCaret(PositionAt(keepX, below.rect.y1 + h / 2), extend);
        }
    }
    desiredX = keepX;
}

uint32_t TextEditControl::OnKeyDown(uint32_t key)
{
    uint32_t vk = key >> 24;
    // For example, 0x7B020000 splits into key 0x7B (left), modifiers 2 (shift) and no character.
    uint32_t mods = (key >> 16) & 0xFF;
    uint32_t ch = key & 0xFFFF;
    // Letters are compared in upper case so that shift does not matter. Characters beyond ASCII
    // are kept away from toupper, whose argument must fit an unsigned char.
    uint32_t letter = ch < 0x80 ? uint32_t(std::toupper(int(ch))) : ch;
    bool shift = (mods & kModShift) != 0;
    // Shift is taken out here because for the movement keys it decides whether to extend the
    // selection, not which move is made.
    uint32_t plain = mods & ~kModShift;
    uint64_t len = text.size();

    // Letter shortcuts carry a character and no key code.
    if (vk == 0 && ch != 0) {
        if (mods == kModCommand) {
            switch (letter) {
            case 'A':
                // The first call drops an existing selection. Extending straight to the end would
                // keep its old anchor and select from there.
                SetCaret(0, false);
                SetCaret(len, true);
                anchor = 0;
                return kHandled;
            case 'C':
                Copy();
                Notify();
                return kHandled;
            case 'X':
                Cut();
                Notify();
                return kHandled;
            case 'V':
                Paste();
                Notify();
                return kHandled;
            case 'Z':
                Undo();
                Notify();
                return kHandled;
            default:
                return kNotHandled;
            }
        }
        if (mods == (kModCommand | kModShift) && letter == 'Z') {
            Redo();
            Notify();
            return kHandled;
        }
        // Plain letters are not inserted from a key press; OnCharacter does that.
        return kNotHandled;
    }

    switch (vk) {
    case kVKDelete:
        if (mods == kModOption) {
            Undo();
        } else if (mods == 0) {
            if (HasSelection())
                RemoveText(SelectionStart(), SelectionEnd() - SelectionStart());
            else if (caret > 0) {
                // The step back covers a whole character, so a two-byte letter goes in one piece
                // and the text stays valid UTF-8.
                uint64_t prev = textlayout::PreviousChar(text.c_str(), caret);
                RemoveText(prev, caret - prev);
            }
        } else if (mods == kModCommand) {
            if (HasSelection())
                RemoveText(SelectionStart(), SelectionEnd() - SelectionStart());
            else {
                // Without a selection, this removes from the start of the run that holds or ends
                // at the caret.
                uint64_t from = RunStartBefore(caret);
                RemoveText(from, caret - from);
            }
        } else {
            return kNotHandled;
        }
        // The host is told even when nothing could be removed, such as at the start of the text.
        Notify();
        return kHandled;
    case kVKForwardDelete:
        if (mods == 0) {
            if (HasSelection())
                RemoveText(SelectionStart(), SelectionEnd() - SelectionStart());
            else if (caret < len)
                RemoveText(caret, textlayout::NextChar(text.c_str(), len, caret) - caret);
        } else if (mods == kModCommand) {
            // At the end of the text RunEndAfter returns the caret's own position, the length is
            // zero and RemoveText does nothing.
            if (HasSelection())
                RemoveText(SelectionStart(), SelectionEnd() - SelectionStart());
            else
                RemoveText(caret, RunEndAfter(caret) - caret);
        } else {
            return kNotHandled;
        }
        Notify();
        return kHandled;
    case kVKReturn:
    case kVKTab:
        if (mods != 0)
            return kNotHandled;
        InsertText(caret, vk == kVKReturn ? "\n" : "\t");
        Notify();
        return kHandled;
    case kVKLeft:
    case kVKRight:
        if (plain == 0) {
            SetCaret(vk == kVKLeft ? textlayout::PreviousChar(text.c_str(), caret)
                                   : textlayout::NextChar(text.c_str(), len, caret),
                     shift);
            return kHandled;
        }
        if (plain == kModCommand) {
            SetCaret(vk == kVKLeft ? RunStartBefore(caret) : RunEndAfter(caret), shift);
            return kHandled;
        }
        return kNotHandled;
    case kVKUp:
    case kVKDown:
        if (plain != 0)
            return kNotHandled;
        MoveVertically(vk == kVKUp ? -1 : 1, shift);
        return kHandled;
    case kVKHome:
    case kVKEnd: {
        if (plain != 0)
            return kNotHandled;
        size_t li = textlayout::LineOf(lines, caret);
        if (li >= lines.size())
            return kHandled;
        SetCaret(vk == kVKHome ? lines[li].offset : LineEndForCaret(li), shift);
        return kHandled;
    }
    case kVKPageUp:
    case kVKPageDown: {
        if (mods != 0)
            return kNotHandled;
        float keepX = desiredX;
        // The step is taken from the top of the caret. A target above or below the text is brought
        // to the first or last line by PositionAt.
        float y = caretRect.y1 + (vk == kVKPageUp ? -pageStep : pageStep);
        SetCaret(PositionAt(keepX, y), false);
        desiredX = keepX;
        return kHandled;
    }
    default:
        return kNotHandled;
    }
}

uint32_t TextEditControl::OnCharacter(uint32_t key)
{
    // A shortcut can arrive as a character too: the table goes first.
    uint32_t mods = (key >> 16) & 0xFF;
    // The key code is masked off so that OnKeyDown takes its letter branch, which requires a zero
    // key code.
    if (mods & (kModCommand | 0x10))
        return OnKeyDown(key & 0xFFFFFF);
    uint32_t c = key & 0xFFFF;
    // Return and tab are inserted from OnKeyDown; refusing control characters here keeps them from
    // going in twice.
    if (c < 32 || c == 127)
        return kNotHandled;
    InsertText(caret, Utf8Of(c));
    Notify();
    return kHandled;
}

// ---- messages ----

uint32_t TextEditControl::HandleEvent(LTypedValue& m)
{
    switch (m.code) {
    case kTextEditSetLongText: {
        // The old bands are invalidated first, while their rectangles still match what is on the
        // screen.
        if (HasSelection()) {
            std::vector<SelectionRect> old;
            old.swap(selectionRects);
            anchor = end = caret;
            for (const SelectionRect& r : old)
                InvalidateContent(r.rect);
        }
        text = m.value ? static_cast<const char*>(m.Pointer()) : "";
        // The caret keeps its offset where it can and moves to the end when the new text is
        // shorter. The host gets no command for text set this way.
        caret = std::min<uint64_t>(caret, text.size());
        anchor = end = caret;
        RebuildRuns();
        UpdateScrollLayout(true);
        caretRect = CaretRectFor(caret);
        desiredX = caretRect.x1;
        Invalidate();
        return kHandled;
    }
    case kTextEditGetLongText:
        if (!m.value)
            return kPayloadError;
        static_cast<LStringLongTemplate<char>*>(m.Pointer())->Assign(text.c_str());
        return kHandled;
    case kTextEditSetCue: {
        std::string cue;
        LTypedValue::GetString(m, &cue);
        if (cueText && *cueText == cue)
            return kHandled;
        cueText = std::make_unique<std::string>(cue);
        // The cue is drawn just while the text is empty, so otherwise there is nothing to repaint.
        if (text.empty())
            Invalidate();
        return kHandled;
    }
    case kTextEditSetPageStep:
        pageStep = float(int32_t(uint32_t(m.value)));
        return kHandled;
    case kTextEditGetContentBounds: {
        if (!m.value)
            return kPayloadError;
        if (m.size != 16) {
            m.error = kErrorWrongSize;
            return kPayloadError;
        }
        float b[4] = {textBounds.x1, textBounds.y1, textBounds.x2, textBounds.y2};
        std::memcpy(m.Pointer(), b, 16);
        return kHandled;
    }
    case kGetClientRect: {
        if (!m.value)
            return kPayloadError;
        if (m.size != 16) {
            m.error = kErrorWrongSize;
            return kPayloadError;
        }
        // This is the text area without the frame and the shown bars, so the answer changes when a
        // bar appears.
        LViewBox r = TextArea();
        float b[4] = {r.x1, r.y1, r.x2, r.y2};
        std::memcpy(m.Pointer(), b, 16);
        return kHandled;
    }
    case kSetBounds: {
        if (m.size != 16 || !m.value)
            return TextBoxView::HandleEvent(m);
        // The base overwrites bounds, so the old value is copied first to tell whether anything
        // moved.
        LViewBox old = bounds;
        uint32_t r = TextBoxView::HandleEvent(m);
        // The wrap is not forced: a change of height alone keeps the lines but still lays out the
        // bars again.
        if (bounds != old)
            UpdateScrollLayout(false);
        return r;
    }
    case kWantsReturn:
    case kWantsTab:
    case kWantsArrows:
        // OnKeyDown uses return, tab and the arrows for editing, so the control claims all three.
        return AnswerBool(m, true);
    case kSetFont: {
        // New widths: the runs, lines, selection and caret follow the font.
        uint32_t r = TextBoxView::HandleEvent(m);
        if (r == kHandled) {
            RebuildRuns();
            UpdateScrollLayout(true);
            // This is repeated here because UpdateScrollLayout renews both only when lines
            // changed, while a new font can shift positions inside lines that keep their boxes.
            selectionRects = ComputeSelectionRects();
            caretRect = CaretRectFor(caret);
            Invalidate();
        }
        return r;
    }
    case kCursorRequest:
        if (overText && GetHostPaintControl(this))
            platform::Cursor::Set(platform::Cursor::Kind::IBeam);
        return kHandled;
    case kFocusGained:
    case kFocusLost:
        TextBoxView::HandleEvent(m);
        SetFocused(m.code == kFocusGained);
        return kHandled;
    case kTextEditCut:
        Cut();
        return kHandled;
    case kTextEditCopy:
        Copy();
        return kHandled;
    case kTextEditPaste:
        Paste();
        return kHandled;
    case kTextEditUndo:
        Undo();
        return kHandled;
    case kTextEditRedo:
        Redo();
        return kHandled;
    default:
        return TextBoxView::HandleEvent(m);
    }
}

uint32_t TextEditControl::OnInput(LTypedValue& m)
{
    int32_t x = 0, y = 0;
    bool point = m.code == kLButtonDown || m.code == kLButtonUp || m.code == kLButtonDblClk ||
                 m.code == kMouseMove || m.code == kRButtonDown || m.code == kRButtonUp;
    if (point) {
        m.GetPoint(&x, &y);
        // A bar holding the capture, or under the point, takes it.
        if ((capturing && IsBar(captureChild)) || (vBarShown && PointInBar(vBarHandle, x, y)) ||
            (hBarShown && PointInBar(hBarHandle, x, y))) {
            if (m.code == kMouseMove)
                return RouteScrolledMove(m);
            return RouteButton(m);
        }
        if (vBarShown)
            UpdateBarHover(vBarHandle, x, y);
    }
    // Points arrive relative to the view. Taking off the scroll offset gives content coordinates:
    // y = 10 at an offset of -40 is content y 50.
    float cx = float(x - contentOffsetX), cy = float(y - contentOffsetY);
    switch (m.code) {
    case kKeyDown:
    case kKeyRepeat:
        return OnKeyDown(uint32_t(m.value));
    case kChar:
        return OnCharacter(uint32_t(m.value));
    case kLButtonDown:
        // With shift held, the press extends the selection from the caret; without it, the press
        // collapses the selection.
        SetCaret(PositionAt(cx, cy), IsModifierKeyDown(kLKeyShift));
        // With the capture held, moves outside the view still arrive and the drag goes on
        // selecting.
        if (LViewContainer* p = LiveParent())
            p->SetCapture(handle);
        pressed = true;
        return kHandled;
    case kLButtonUp:
        if (LViewContainer* p = LiveParent())
            p->ReleaseCapture();
        // A release without a press begun here neither takes focus nor tells the host.
        if (pressed) {
            SetFocus(handle, true);
            Notify();
            pressed = false;
        }
        return kHandled;
    case kLButtonDblClk: {
        // The double click selects the run under the point, and at the very end of the text the
        // last run. If no run matches, start and end stay equal and nothing is selected.
        uint64_t p = PositionAt(cx, cy);
        uint64_t s = p, e = p;
        for (const TextRun& r : runs)
            if ((p >= r.offset && p < r.offset + r.length) || (p == text.size() && p == r.offset + r.length)) {
                s = r.offset;
                e = r.offset + r.length;
                break;
            }
        // The first call collapses to the run's start, which the second then takes as its anchor.
        SetCaret(s, false);
        SetCaret(e, true);
        Notify();
        return kHandled;
    }
    case kMouseMove: {
        LViewBox area = TextArea();
        // The text area is in the parent's coordinates and the point is relative to the view, so
        // the view's origin is added back.
        bool over = area.Contains(float(x) + bounds.x1, float(y) + bounds.y1);
        if (over != overText) {
            overText = over;
            LTypedValue cursor(kCursorRequest, 0, 0);
            HandleEvent(cursor);
        }
        if (pressed)
            SetCaret(PositionAt(cx, cy), true);
        return kHandled;
    }
    case kVerticalWheel:
    case kHorizontalWheel:
        return LViewContainerScrollable::OnInput(m);
    case kMouseLeft:
        // Once the mouse has left, later moves must not extend the selection, even if the release
        // was not seen.
        pressed = false;
        return TextBoxView::OnInput(m);
    default:
        return TextBoxView::OnInput(m);
    }
}

// ---- painting ----

void TextEditControl::Paint(LPaintContext& c)
{
    platform::Canvas* canvas = c.canvas;
    if (!canvas)
        return;
    bool aa = c.antialias;
    canvas->SaveState();
    canvas->Translate(bounds.x1, bounds.y1);
    SetAntialias(c, false);
    float w = bounds.Width(), h = bounds.Height();
    c.FillRect(Opaque(inheritBackground ? background : disabledBackground), 0, 0, w, h);

    // The content, scrolled, clipped to the view.
    canvas->Translate(float(contentOffsetX), float(contentOffsetY));
    // The area to repaint is moved into content coordinates to compare it with the lines: a top of
    // 100, with the view at 80 and an offset of -50, becomes 70.
    LViewBox dirty{float(c.area.x) - bounds.x1 - float(contentOffsetX),
                   float(c.area.y) - bounds.y1 - float(contentOffsetY), 0, 0};
    dirty.x2 = dirty.x1 + float(c.area.width);
    dirty.y2 = dirty.y1 + float(c.area.height);
    // The bands go down before the text, since a later fill would cover the glyphs.
    for (const SelectionRect& s : selectionRects)
        c.FillRect(Opaque(highlightColour), s.rect.x1, s.rect.y1, s.rect.Width(), s.rect.Height());
    c.SelectFont(font);
    const int fmt[4] = {format.horizontal, format.vertical, format.wrap, format.lineBreak};
    // These margins have to match the ones WrapFor passes to the layout, or the cue would not
    // stand where typed text begins.
    float left = float(std::lround(UnitsToPixelsX(2.0f))), top = float(std::lround(UnitsToPixelsY(1.0f)));
    if (text.empty() && cueText) {
        const float box[4] = {left, top, WrapWidth(), h - top};
        c.DrawTextInRect(cueText->c_str(), box, fmt, Opaque(kCueColour));
    }
    static const int kSegmentFormat[4] = {0, 0, 0, 0};
    uint64_t s0 = SelectionStart(), s1 = SelectionEnd();
    for (size_t li = 0; li < lines.size(); ++li) {
        const TextLine& line = lines[li];
        if (line.rect.y2 < dirty.y1 || line.rect.y1 > dirty.y2)
            continue;
        const SelectionRect* band = nullptr;
        for (const SelectionRect& s : selectionRects)
            if (s.line == li)
                band = &s;
        for (const LineSegment& seg : line.segments) {
            if (seg.offset >= text.size())
                continue;
            unsigned char lead = static_cast<unsigned char>(text[seg.offset]);
            if (lead == '\t' || lead == '\n' || lead == '\r')
                continue;
            std::string piece = text.substr(size_t(seg.offset), size_t(seg.length));
            const float box[4] = {seg.rect.x1, seg.rect.y1, seg.rect.x2 + 2, seg.rect.y2};
            uint64_t e = seg.offset + seg.length;
            // A segment is wholly selected, wholly unselected or cut by an edge of the selection.
            // The first two need one drawing call, the last needs two.
            bool inside = HasSelection() && seg.offset >= s0 && e <= s1;
            bool outside = !HasSelection() || e <= s0 || seg.offset >= s1 || !band;
            if (inside && band) {
                c.DrawTextInRect(piece.c_str(), box, kSegmentFormat, Opaque(kWhite));
            } else if (outside) {
                c.DrawTextInRect(piece.c_str(), box, kSegmentFormat, Opaque(textColour));
            } else {
                // The segment is drawn twice at the same place, in the normal colour outside the
                // band and in white inside it. Drawing it whole keeps the glyphs from shifting at
                // the selection's edge.
                LVectorPath path;
                AddRect(path, band->rect);
                c.ExcludeClipShape(path);
                c.DrawTextInRect(piece.c_str(), box, kSegmentFormat, Opaque(textColour));
                // The first clip is removed before the next is set; with both in force their
                // common area would be empty.
                c.PopClip();
                c.ClipToShape(path);
                c.DrawTextInRect(piece.c_str(), box, kSegmentFormat, Opaque(kWhite));
                c.PopClip();
            }
        }
    }
    if (caretVisible && !caretRect.IsEmpty())
        c.FillRect(Opaque(textColour), caretRect.x1, caretRect.y1, caretRect.Width(), caretRect.Height());
    // Only the scroll is taken back. The shift to the view's origin stays, because the bars are
    // drawn relative to the view.
    canvas->Translate(-float(contentOffsetX), -float(contentOffsetY));

    // The bars in the view's own coordinates.
    platform::Rect saved = c.area;
    // The bars read the area to repaint from the context, so it is moved to the view's coordinates
    // for them and put back afterwards.
    c.area = {saved.x - double(int32_t(bounds.x1)), saved.y - double(int32_t(bounds.y1)), saved.width, saved.height};
    if (vBarShown && vBar && vBar->visible)
        vBar->Paint(c);
    if (hBarShown && hBar && hBar->visible)
        hBar->Paint(c);
    if (vBarShown && hBarShown && corner && corner->visible)
        corner->Paint(c);
    c.area = saved;
    canvas->RestoreState();

    SetAntialias(c, true);
    // The view's shift is gone after RestoreState, so the frame uses bounds directly. The half
    // pixel centres a one-pixel line on the pixels: for bounds 0 to 100 it runs from 0.5 to 99.5
    // and stays inside the view.
    c.StrokeRectangle(foreground.rgb.red, foreground.rgb.green, foreground.rgb.blue, bounds.x1 + 0.5f,
                      bounds.y1 + 0.5f, w - 1, h - 1);
    SetAntialias(c, aa);
}

TextEditControl* AddMultiLineTextEdit(LViewContainer* container, int32_t id, const LViewBox& rect)
{
    if (!container)
        return nullptr;
    return container->AddChild<TextEditControl>(id, rect);
}
