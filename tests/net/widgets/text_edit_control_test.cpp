// The multi-line editor on the headless backend: the run and line model under
// a measure with known widths, then the control itself with pango in the
// pinned DejaVu face, driven by messages and injected keys and mouse, with
// the undo clock set by the test, a second program on the clipboard and its
// drawing read back from a bitmap.

#include "net/widgets/text_edit_control.h"

#include "core/settings/system_info.h"
#include "core/text/string_functions.h"
#include "core/text/string_long.h"
#include "platform/ui/application.h"
#include "platform/ui/event_keys.h"
#include "platform/ui/headless/clipboard_peer.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/transfer/clipboard.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;
using viewtest::Bitmap;
using viewtest::TestRoot;
using Rgb = std::array<int, 3>;

// ---- the model under a measure with known widths ----

// Space 4, 'i' 6, 'W' 17, every other character 10 (é counts once); height 12.
void TableMeasure(const char* b, uint64_t n, float* w, float* h)
{
    // The width adds up once per character, since the step is the length given by the lead byte:
    // "é " is two steps, 10 + 4 = 14, though it is three bytes. A lead byte that promises more
    // than is left carries i past n and ends the loop, so nothing beyond the n bytes is read.
    float width = 0;
    for (uint64_t i = 0; i < n; i += uint64_t(textlayout::CharLength(static_cast<unsigned char>(b[i])))) {
        char c = b[i];
        width += c == ' ' ? 4 : c == 'i' ? 6 : c == 'W' ? 17 : 10;
    }
    *w = width;
    *h = 12;
}

// Left and top margins in pixels, used by the expectations below as the origin of the first line.
// The 4 in the margins equals the width TableMeasure gives a space, and five of those make the 20
// pixels between tab stops.
constexpr float kL = 16, kT = 16;
const textlayout::Margins kMargins{kL, kT, 4};

// One finished layout. Tests keep reading it after the text passed to Lay() is gone, so they use
// only offsets, lengths, widths and boxes from it and don't look up characters.
struct Laid
{
    std::vector<TextRun> runs;
    std::vector<TextLine> lines;
    LViewBox bounds;
};

// Cuts the text into runs, with 8 as the width of a break, and then wraps these runs into lines.
// Both calls must get the same bytes, because the runs refer to the text by byte offset. The width
// is the x coordinate of the right limit and not the room for text: kL + 30 leaves 30 pixels
// beside the margin.
Laid Lay(const std::string& text, float width)
{
    Laid l;
    l.runs = textlayout::CutRuns(text.c_str(), text.size(), TableMeasure, 8);
    l.bounds = textlayout::Wrap(text.c_str(), l.runs, width, kMargins, TableMeasure, &l.lines);
    return l;
}

// Writes the runs as one string, so that a table row can state a whole result: "a\r\nb" gives
// "[0+1][1+2 break][3+1]", each pair being byte offset and length.
std::string RunsOf(const std::string& text)
{
    std::string out;
    // The loop binds to a member of the temporary that Lay() returns, which keeps the whole Laid
    // alive until the loop ends. Going through a function that returns a reference to the runs
    // would not extend its life in the same way.
    for (const TextRun& r : Lay(text, 1000).runs) {
        out += "[" + std::to_string(r.offset) + "+" + std::to_string(r.length);
        out += r.isBreak ? " break" : r.isTab ? " tab" : "";
        out += "]";
    }
    return out;
}

TEST(TextLayout, RunsSplitByBlankClassAndStandAloneTabsAndBreaks)
{
    struct Row
    {
        const char* text;
        const char* want;
    } rows[] = {
        {"", ""},
        {"ab  cd", "[0+2][2+2][4+2]"},
        {"a\tb", "[0+1][1+1 tab][2+1]"},
        {"a\nb", "[0+1][1+1 break][2+1]"},
        {"a\rb", "[0+1][1+1 break][2+1]"},
        {"a\r\nb", "[0+1][1+2 break][3+1]"},
        {"\n\n", "[0+1 break][1+1 break]"},
        {"a \t b", "[0+1][1+1][2+1 tab][3+1][4+1]"},
        // Control characters other than the three are blanks beside spaces.
        {"a\x01 b", "[0+1][1+2][3+1]"},
        // A two-byte character stays inside its word.
        {"é b", "[0+2][2+1][3+1]"},
    };
    // PrintToString escapes the control characters, so a failing row with a tab, CR or LF can
    // still be told apart in the output.
    for (const Row& r : rows)
        EXPECT_EQ(r.want, RunsOf(r.text)) << "text " << testing::PrintToString(std::string(r.text));
}

TEST(TextLayout, RunsAreMeasuredAndBreaksHaveTheirOwnWidth)
{
    // The five characters make four runs: "éi" is 10 + 6 = 16, the blank 4, "W" 17. The line feed
    // is not measured by TableMeasure, which would give 10, but takes the 8 that Lay() hands to
    // CutRuns.
    Laid l = Lay("éi W\n", 1000);
    ASSERT_EQ(4u, l.runs.size());
    EXPECT_EQ(16, l.runs[0].width) << "é is one character of 10, i is 6";
    EXPECT_EQ(4, l.runs[1].width);
    EXPECT_EQ(17, l.runs[2].width);
    EXPECT_EQ(8, l.runs[3].width) << "a break takes the break width";
}

// With kL at 16 the stops are at 36, 56, 76 and so on. "W" ends at 33, only 3 before the stop at
// 36 and so less than a space of 4, which sends the tab on to 56. "aa" ends exactly at 36, and a
// tab must have some width, so it also goes to 56.
TEST(TextLayout, TabStopsAreFiveSpacesFromTheLeftMarginSkippingOneCloserThanASpace)
{
    struct Row
    {
        const char* text;
        float tabEnd;
    } rows[] = {
        {"i\tx", kL + 20},  // 6 wide: the stop at L + 20 is 14 away
        {"W\tx", kL + 40},  // 17 wide: L + 20 is 3 away, less than a space
        {"\tx", kL + 20},   // at the margin itself the next stop is beyond it
        {"aa\tx", kL + 40}, // 20 wide: exactly on a stop, the next one
    };
    for (const Row& r : rows) {
        Laid l = Lay(r.text, 1000);
        ASSERT_EQ(1u, l.lines.size()) << r.text;
        const std::vector<LineSegment>& segs = l.lines[0].segments;
        ASSERT_GE(segs.size(), 2u);
        // Each row ends in a tab and one word, so the tab is the last segment but one, whether or
        // not a word stands before it. The size check above keeps this index from going below
        // zero.
        const LineSegment& tab = segs[segs.size() - 2];
        EXPECT_EQ(r.tabEnd, tab.rect.x2) << r.text;
        EXPECT_EQ(r.tabEnd, segs.back().rect.x1) << r.text << ": the next run follows the tab";
    }
    // Never beyond the width.
    Laid l = Lay("aaaa\tx", kL + 50);
    // "aaaa" ends at 56 and the next stop would be 76, but the right limit is 66. The tab has to
    // end there at the latest, while the "x" after it may go elsewhere.
    EXPECT_LE(l.lines[0].segments[1].rect.x2, kL + 50);
}

TEST(TextLayout, WrapsWordsToTheNextLineAndBreaksWordsWiderThanTheLine)
{
    // "aa aa": 20, 4, 20. At a width of L + 30 the second word moves down.
    Laid moved = Lay("aa aa", kL + 30);
    // The first word and the blank take 24 of the 30 pixels, and the second word would reach 44.
    // The blank stays on the upper line, so the second line starts at byte 3 with a letter and at
    // the left margin.
    ASSERT_EQ(2u, moved.lines.size());
    EXPECT_EQ(0u, moved.lines[0].offset);
    EXPECT_EQ(3u, moved.lines[0].length) << "the word and the blank after it";
    EXPECT_EQ(3u, moved.lines[1].offset);
    EXPECT_EQ(kL, moved.lines[1].rect.x1);
    EXPECT_EQ(kT + 12, moved.lines[1].rect.y1) << "below the first line";

    // A word of 7 characters (70) at a width of L + 30 is cut into 3, 3 and 1.
    Laid broken = Lay("aaaaaaa", kL + 30);
    // Three characters of 10 fill the 30 pixels exactly, so a piece that ends right on the limit
    // still fits. The offsets 0, 3 and 6 show that the cuts neither drop nor repeat a character.
    ASSERT_EQ(3u, broken.lines.size());
    EXPECT_EQ(3u, broken.lines[0].length);
    EXPECT_EQ(3u, broken.lines[1].offset);
    EXPECT_EQ(3u, broken.lines[1].length);
    EXPECT_EQ(6u, broken.lines[2].offset);
    EXPECT_EQ(1u, broken.lines[2].length);
    for (const TextLine& line : broken.lines)
        EXPECT_LE(line.rect.x2, kL + 30);

    // A two-byte character is never cut.
    Laid accents = Lay("éééé", kL + 25);
    // There is room for 25 pixels, which is two characters and a half. The cut therefore falls
    // after 20 pixels, at byte 4, and not in the middle of the third character's two bytes.
    ASSERT_EQ(2u, accents.lines.size());
    EXPECT_EQ(4u, accents.lines[0].length) << "two characters of two bytes";

    // A break ends the line; CR LF ends one line, not two.
    Laid crlf = Lay("ab\r\ncd", 1000);
    ASSERT_EQ(2u, crlf.lines.size());
    EXPECT_EQ(4u, crlf.lines[1].offset);

    // An empty text keeps one empty line at the margins.
    Laid empty = Lay("", 100);
    ASSERT_EQ(1u, empty.lines.size());
    EXPECT_TRUE(empty.lines[0].segments.empty());
    // The empty line has no width and no height, yet it exists. Code that looks up the caret or a
    // click can thus count on at least one line even when there is no text.
    EXPECT_EQ((LViewBox{kL, kT, kL, kT}), empty.lines[0].rect);
    EXPECT_EQ((LViewBox{kL, kT, kL, kT}), empty.bounds);

    // A text ending with a break has an empty last line below it.
    Laid trailing = Lay("ab\n", 1000);
    ASSERT_EQ(2u, trailing.lines.size());
    EXPECT_EQ(3u, trailing.lines[1].offset);
    EXPECT_EQ(kT + 12, trailing.lines[1].rect.y1);
}

TEST(TextLayout, MalformedBytesAreCoveredOnceAtAnyWidth)
{
    // Lead bytes that promise more than follows, stray continuation bytes,
    // six-byte leads at the end: every byte lands in exactly one line, in order.
    const std::string texts[] = {
        std::string("ab\xFF"), std::string("\xC3"), std::string("x\x80\x80y z"),
        std::string("\xFC\x80\n\xF0\x9F"), std::string("\r"), std::string("a\r\n\r\n\t\xE2\x82"),
    };
    // At kL + 5 not even one character of 10 fits, so wrapping must still put at least one
    // character on a line to get forward. The middle width mixes wrapped and cut words, and at
    // 1000 only the breaks end lines.
    for (const std::string& t : texts)
        for (float width : {kL + 5.0f, kL + 25.0f, 1000.0f}) {
            Laid l = Lay(t, width);
            // The offset that the next line and the next segment must start at. A gap, an overlap
            // or a change of order shows up at the first wrong segment, and the check against the
            // size after the loops finds bytes lost at the end.
            uint64_t next = 0;
            for (const TextLine& line : l.lines) {
                EXPECT_EQ(next, line.offset) << testing::PrintToString(t) << " at " << width;
                for (const LineSegment& s : line.segments) {
                    EXPECT_EQ(next, s.offset);
                    next = s.offset + s.length;
                }
            }
            EXPECT_EQ(t.size(), next) << testing::PrintToString(t) << " at " << width;
        }
}

TEST(TextLayout, Utf8StepsByLeadByte)
{
    // The characters are 1, 2, 3, 4 and 1 bytes long, so they start at 0, 1, 3, 6 and 10. Both
    // directions must stop at exactly these offsets. PreviousChar gets no length, since walking
    // back is bounded by the start of the text.
    const std::string t = "aé€😀b";
    EXPECT_EQ(1u, textlayout::NextChar(t.c_str(), t.size(), 0));
    EXPECT_EQ(3u, textlayout::NextChar(t.c_str(), t.size(), 1));
    EXPECT_EQ(6u, textlayout::NextChar(t.c_str(), t.size(), 3));
    EXPECT_EQ(10u, textlayout::NextChar(t.c_str(), t.size(), 6));
    EXPECT_EQ(6u, textlayout::PreviousChar(t.c_str(), 10));
    EXPECT_EQ(3u, textlayout::PreviousChar(t.c_str(), 6));
    EXPECT_EQ(1u, textlayout::PreviousChar(t.c_str(), 3));
    EXPECT_EQ(0u, textlayout::PreviousChar(t.c_str(), 1));
    EXPECT_TRUE(textlayout::SameWidth(100.0f, 100.0f));
    EXPECT_FALSE(textlayout::SameWidth(100.0f, 100.01f));
}

// ---- the control ----

struct EditRoot : viewtest::FocusRoot
{
    // The size matches the 400 by 200 bitmaps the painting tests draw into, so a root coordinate
    // is also a pixel coordinate.
    EditRoot() : FocusRoot(400, 200) {}
};

// The clock the undo history reads.
uint32_t gNow = 1000;

// Each test gets one editor with the id 7 inside a root that records focus, mouse capture,
// commands and invalidated boxes. The editor's top left is at (10, 10) in the root. Its lines,
// caret and selection boxes count from its own corner, so the tests add 10 before they compare
// them with pixels or invalidated boxes.
class TextEditControlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The face is pinned before the editor is made, because the editor lays out with the font
        // it finds. The clock is replaced before any edit too, so that the times in the undo
        // history come from gNow alone.
        testfonts::PinDejaVu();
        gNow = 1000;
        TextEditControl::SetClock([] { return gNow; });
        edit = AddMultiLineTextEdit(&root, 7, {10, 10, 310, 150});
        ASSERT_NE(nullptr, edit);
        // Built from the editor's own font, so that Width() measures in the face and size the
        // layout used and expected positions can be compared with real ones.
        measure = std::make_unique<LMeasuringPaintContext>(edit->font);
    }
    // The clock belongs to the class and not to one editor, so without this call the replacement
    // would stay in force for later tests in the same process.
    void TearDown() override { TextEditControl::SetClock(nullptr); }

    // Goes through the message a container would send, with the text pointer carried as an
    // integer. It is also the reset between table rows: it collapses the selection and clamps the
    // caret, but leaves earlier undo steps alone, and setting a text adds no step of its own.
    void SetText(const char* t)
    {
        LTypedValue m(kTextEditSetLongText, uint64_t(reinterpret_cast<uintptr_t>(t)), 0);
        edit->HandleEvent(m);
    }
    // The top byte is the key, the bits below it are the modifiers, and the lowest byte is a
    // letter for shortcuts. Going by the rows of the key table, 0x00010000 is Command, 0x00020000
    // Shift, 0x00080000 Option and 0x00100000 Control. 0x7B030000 is thus the left arrow with
    // Shift and Command.
    uint32_t Key(uint32_t key)
    {
        LTypedValue m(kKeyDown, key, 0);
        return edit->OnInput(m);
    }
    uint32_t Char(uint32_t c)
    {
        LTypedValue m(kChar, c, 0);
        return edit->OnInput(m);
    }
    // The point is in the editor's own coordinates, like the boxes of its lines, and not in those
    // of the root. It goes straight to the editor, so no hit test or capture in the root has a
    // part in it.
    uint32_t Mouse(uint32_t code, int x, int y)
    {
        LTypedValue m = LTypedValue::Point(code, x, y);
        return edit->OnInput(m);
    }
    // The first call puts the caret down and drops any selection, and the second extends from
    // there. The caret ends at the second argument, so Select(3, 1) makes a backward selection
    // with its anchor at 3. With equal arguments the second call is left out and no selection
    // exists.
    void Select(uint64_t from, uint64_t to)
    {
        edit->SetCaret(from, false);
        if (to != from)
            edit->SetCaret(to, true);
    }
    // The length handed over is a count of characters, not of bytes: for "hé" it is 2, although
    // the string has 3 bytes.
    float Width(const char* s)
    {
        float w = 0, h = 0;
        measure->MeasureTextN(&w, &h, s, UTF8CharCount(s));
        return w;
    }
    // The expected left margin of two horizontal units. With T() it gives the corner where the
    // first line starts, in the editor's coordinates.
    float L() { return float(edit->UnitsToPixelsX(2.0f)); }
    float T() { return float(edit->UnitsToPixelsY(1.0f)); }
    // Only commands that carry the id of the fixture's editor count, so the extra editors with ids
    // 8 and 9 don't disturb the number. The list grows through the whole test, which is why tests
    // clear it before the step they want to count.
    size_t CommandsFromEdit()
    {
        size_t n = 0;
        for (auto& c : root.commands)
            n += c.first == 7;
        return n;
    }

    EditRoot root;
    // The root owns the editor, and removing the root's children destroys it. This pointer is only
    // borrowed and must not be used after that.
    TextEditControl* edit = nullptr;
    std::unique_ptr<LMeasuringPaintContext> measure;
};

// The caret rounds its edges half down.
float Round(float v)
{
    // A half goes down and anything above it goes up: 10.5 becomes 10 and 10.6 becomes 11.
    // std::round would give 11 for both and put expected caret edges one pixel off.
    return std::ceil(v - 0.5f);
}

TEST_F(TextEditControlTest, MessagesSetAndReadTheTextAndAnswerTheContainer)
{
    SetText("hello world");
    Select(2, 8);
    // The caret stands at 8 from the selection just made, beyond the end of the new three-byte
    // text. Left there, it would point outside the text at the next edit.
    SetText("hey");
    EXPECT_EQ("hey", edit->Text());
    EXPECT_FALSE(edit->HasSelection()) << "the selection collapses";
    EXPECT_EQ(3u, edit->caret) << "the caret is clamped to the new length";
    EXPECT_TRUE(edit->selectionRects.empty());

    LStringLongTemplate<char> out;
    LTypedValue get = LTypedValue::Record(kTextEditGetLongText, &out, 0);
    EXPECT_EQ(kHandled, edit->HandleEvent(get));
    EXPECT_STREQ("hey", out.Text());

    LTypedValue clear(kTextEditSetLongText, 0, 0);
    edit->HandleEvent(clear);
    EXPECT_EQ("", edit->Text()) << "a null text empties the control";
    EXPECT_EQ(0u, edit->caret);

    LTypedValue step(kTextEditSetPageStep, 120, 0);
    edit->HandleEvent(step);
    EXPECT_EQ(120, edit->pageStep);

    for (uint32_t code : {kWantsReturn, kWantsTab, kWantsArrows}) {
        // Starts at 0 so that the 1 checked below must have been written by the editor.
        uint8_t answer = 0;
        LTypedValue ask = LTypedValue::Record(code, &answer, 1);
        EXPECT_EQ(kHandled, edit->HandleEvent(ask));
        EXPECT_EQ(1, answer) << std::hex << code;
    }

    // Buffer queries: 16 bytes or refused.
    struct Row
    {
        uint32_t code;
        uint64_t size;
        bool null;
        // The two failures differ in the error field. A wrong size sets kErrorWrongSize, while a
        // null buffer of the right size gives the same result code but leaves the error at
        // kErrorSent, as a successful query does.
        uint32_t result, error;
    } rows[] = {
        {kTextEditGetContentBounds, 16, false, kHandled, kErrorSent},
        {kTextEditGetContentBounds, 12, false, kPayloadError, kErrorWrongSize},
        {kTextEditGetContentBounds, 16, true, kPayloadError, kErrorSent},
        {kGetClientRect, 16, false, kHandled, kErrorSent},
        {kGetClientRect, 12, false, kPayloadError, kErrorWrongSize},
        {kGetClientRect, 8, false, kPayloadError, kErrorWrongSize},
    };
    for (const Row& r : rows) {
        float b[4] = {-1, -1, -1, -1};
        LTypedValue q = LTypedValue::Record(r.code, r.null ? nullptr : b, r.size);
        EXPECT_EQ(r.result, edit->HandleEvent(q)) << std::hex << r.code << " " << r.size;
        EXPECT_EQ(r.error, q.error) << std::hex << r.code << " " << r.size;
    }
    float area[4];
    LTypedValue q = LTypedValue::Record(kGetClientRect, area, 16);
    edit->HandleEvent(q);
    // The client box is the editor's bounds less one pixel on each side: 10 to 310 becomes 11 to
    // 309, and 10 to 150 becomes 11 to 149. It is in the parent's coordinates, unlike the boxes of
    // the lines.
    EXPECT_EQ(11, area[0]);
    EXPECT_EQ(11, area[1]);
    EXPECT_EQ(309, area[2]);
    EXPECT_EQ(149, area[3]);
}

TEST_F(TextEditControlTest, TheTextBoxTableLeavesKeysToTheContainerAndTakesPixelFontsOnly)
{
    auto* box = root.AddChild<TextBoxView>(11, LViewBox{10, 160, 110, 190});
    auto ask = [&](LView* v, uint32_t code) {
        // Neither 0 nor 1, so a handler that reports the message as handled without writing an
        // answer is noticed.
        uint8_t answer = 9;
        LTypedValue m = LTypedValue::Record(code, &answer, 1);
        EXPECT_EQ(kHandled, v->HandleEvent(m)) << std::hex << code;
        return int(answer);
    };
    for (uint32_t code : {kWantsReturn, kWantsTab, kWantsArrows})
        EXPECT_EQ(0, ask(box, code)) << "a plain text box leaves " << std::hex << code << " to the container";
    EXPECT_EQ(1, ask(box, kAcceptsKeyboardFocus));
    EXPECT_EQ(1, ask(box, kTextBoxGetInheritBackground));
    EXPECT_EQ(1, ask(box, kCanTakeFocus));
    LTypedValue off(kTextBoxSetInheritBackground, 0, 0);
    box->HandleEvent(off);
    EXPECT_EQ(0, ask(box, kTextBoxGetInheritBackground));
    EXPECT_EQ(0, ask(box, kCanTakeFocus)) << "follows the inherited background";

    LTypedValue label(kSetCaption, uint64_t(reinterpret_cast<uintptr_t>("Body")), 0);
    box->HandleEvent(label);
    char out[260] = {};
    LTypedValue get = LTypedValue::Record(kGetCaption, out, sizeof out);
    box->HandleEvent(get);
    EXPECT_STREQ("Body", out);

    // Fonts: 276 bytes in pixels, else ignored or refused; the editor lays out again.
    SetText("wide text");
    float before = edit->textBounds.Width();
    LFontSpec font = edit->font;
    // The size is doubled before the unit is tried, so taking the record in points by mistake
    // would change the width of the text and fail the comparison below.
    font.size = edit->font.size * 2;
    font.sizeUnit = kFontSizePoints;
    LTypedValue points = LTypedValue::Record(kSetFont, &font, sizeof font);
    EXPECT_EQ(kHandled, edit->HandleEvent(points));
    EXPECT_FLOAT_EQ(before, edit->textBounds.Width()) << "a size in points is ignored";
    font.sizeUnit = kFontSizePixels;
    LTypedValue shortRecord = LTypedValue::Record(kSetFont, &font, 100);
    EXPECT_EQ(kPayloadError, edit->HandleEvent(shortRecord));
    EXPECT_EQ(kErrorWrongSize, shortRecord.error);
    LTypedValue pixels = LTypedValue::Record(kSetFont, &font, sizeof font);
    EXPECT_EQ(kHandled, edit->HandleEvent(pixels));
    // The factor stays a little under 2 because glyph widths need not grow in exact proportion
    // when a face is drawn at another size.
    EXPECT_GT(edit->textBounds.Width(), 1.8f * before) << "twice the size, about twice as wide";
    LFontSpec back;
    LTypedValue read = LTypedValue::Record(kGetFont, &back, sizeof back);
    EXPECT_EQ(kHandled, edit->HandleEvent(read));
    EXPECT_EQ(font.size, back.size);
}

TEST_F(TextEditControlTest, ContentBoundsHoldTheLinesFromTheMargins)
{
    float b[4];
    LTypedValue q = LTypedValue::Record(kTextEditGetContentBounds, b, 16);
    edit->HandleEvent(q);
    EXPECT_EQ(L(), b[0]) << "an empty text is one line at (L, T)";
    EXPECT_EQ(T(), b[1]);

    SetText("one\ntwo words");
    // The same message is sent a second time and writes into the same four floats, so what is
    // checked below are the bounds of the new text.
    edit->HandleEvent(q);
    EXPECT_EQ(L(), b[0]);
    EXPECT_FLOAT_EQ(L() + Width("two words"), b[2]) << "the wider line";
    ASSERT_EQ(2u, edit->lines.size());
    EXPECT_EQ(edit->lines[1].rect.y2, b[3]);
}

TEST_F(TextEditControlTest, CaretRectangles)
{
    SetText("héllo\nab");
    // Inside a word: after the measured prefix, one pixel wide.
    LViewBox r = edit->CaretRectFor(3);
    // Caret positions are byte offsets: 3 is behind "h" with one byte and "é" with two. The
    // expected x comes from measuring this prefix.
    EXPECT_EQ(Round(L() + Width("hé")), r.x1) << "é is one character";
    EXPECT_EQ(r.x1 + 1, r.x2);
    EXPECT_EQ(Round(T()), r.y1);
    // End of the text: the right edge of the last character.
    r = edit->CaretRectFor(9);
    // "héllo" takes 6 bytes and the line feed one, so the second line starts at 7 and the text
    // ends at 9. No character starts at 9, hence the caret takes the right edge of the last one.
    EXPECT_EQ(Round(L() + Width("ab")), r.x1);
    EXPECT_EQ(Round(edit->lines[1].rect.y1), r.y1);
    // At the break: the break segment itself.
    r = edit->CaretRectFor(6);
    EXPECT_EQ(Round(L() + Width("héllo")), r.x1);

    // A wrapped line's end is the start of the next line.
    SetText("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm");
    ASSERT_GE(edit->lines.size(), 2u);
    // This offset is both the end of the first line and the start of the second. The caret has one
    // place for it, the lower line, and key and mouse handling must agree with that.
    uint64_t wrapAt = edit->lines[1].offset;
    r = edit->CaretRectFor(wrapAt);
    EXPECT_EQ(Round(L()), r.x1);
    EXPECT_EQ(Round(edit->lines[1].rect.y1), r.y1);

    // An empty line: at its left and top, as high as "A".
    SetText("a\n");
    r = edit->CaretRectFor(2);
    EXPECT_EQ(Round(L()), r.x1);
    EXPECT_EQ(Round(edit->lines[1].rect.y1), r.y1);
    float aw = 0, ah = 0;
    measure->MeasureTextN(&aw, &ah, "A", 0);
    EXPECT_EQ(Round(edit->lines[1].rect.y1 + ah), r.y2);
}

TEST_F(TextEditControlTest, PositionFromPoint)
{
    SetText("ab\tcd\nxy");
    const TextLine& first = edit->lines[0];
    // The first line holds "ab" at 0, the tab at 2, "cd" at 3 and the break at 5, and the second
    // line starts at 6. A click far to the right of the first line must give 5, since 6 would put
    // the caret on the line below.
    ASSERT_EQ(4u, first.segments.size());
    const LineSegment& tab = first.segments[1];
    float y = first.rect.y1 + 2;
    float wa = Width("a"), wab = Width("ab");
    struct Row
    {
        const char* what;
        float x, y;
        uint64_t want;
    } rows[] = {
        {"left of everything", 0, y, 0},
        {"nearer the boundary after a", L() + wa + 1, y, 1},
        {"nearer the start", L() + wa / 4, y, 0},
        {"left half of the tab", tab.rect.x1 + 1, y, 2},
        {"right half of the tab", tab.rect.x2 - 1, y, 3},
        {"the break gives its own offset", first.segments[3].rect.x2 + 50, y, 5},
        {"above the text: the first line", L() + wab, -20, 2},
        {"below the text: the last line", 1000, 1000, 8},
        {"second line start", L() - 5, edit->lines[1].rect.y1 + 1, 6},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.want, edit->PositionAt(r.x, r.y)) << r.what;
}

TEST_F(TextEditControlTest, KeyTable)
{
    constexpr int64_t kNone = -1;
    struct Row
    {
        const char* what;
        const char* text;
        uint64_t caret;
        int64_t anchor; // kNone: no selection
        uint32_t key;
        const char* wantText;
        uint64_t wantCaret;
        int64_t wantAnchor;
        uint32_t wantResult;
        // Follows the kind of key and not whether the text changed: a delete at the start and a
        // forward delete at the end expect one command though nothing is removed. Keys that only
        // move or select expect none.
        bool notifies;
    } rows[] = {
        {"select all", "abc", 1, kNone, 0x00010041, "abc", 3, 0, kHandled, false},
        {"return inserts a line feed", "ab", 1, kNone, 0x24000000, "a\nb", 2, kNone, kHandled, true},
        {"tab inserts a tab", "ab", 1, kNone, 0x30000000, "a\tb", 2, kNone, kHandled, true},
        {"return replaces the selection", "abcd", 1, 3, 0x24000000, "a\nd", 2, kNone, kHandled, true},
        {"delete removes a whole é", "aé", 3, kNone, 0x33000000, "a", 1, kNone, kHandled, true},
        {"delete removes the selection", "abcd", 3, 1, 0x33000000, "ad", 1, kNone, kHandled, true},
        {"delete at the start", "ab", 0, kNone, 0x33000000, "ab", 0, kNone, kHandled, true},
        {"forward delete", "aéb", 1, kNone, 0x75000000, "ab", 1, kNone, kHandled, true},
        {"forward delete at the end", "ab", 2, kNone, 0x75000000, "ab", 2, kNone, kHandled, true},
        {"command-forward delete to the run end", "hello world", 2, kNone, 0x75010000, "he world", 2, kNone,
         kHandled, true},
        {"left steps over é", "é", 2, kNone, 0x7B000000, "é", 0, kNone, kHandled, false},
        {"right steps over é", "é", 0, kNone, 0x7C000000, "é", 2, kNone, kHandled, false},
        {"shift-left extends", "abc", 2, kNone, 0x7B020000, "abc", 1, 2, kHandled, false},
        {"left collapses a selection", "abc", 3, 1, 0x7B000000, "abc", 2, kNone, kHandled, false},
        {"command-left to the run start", "hello world", 8, kNone, 0x7B010000, "hello world", 6, kNone, kHandled,
         false},
        {"command-left at a run start", "hello world", 6, kNone, 0x7B010000, "hello world", 5, kNone, kHandled,
         false},
        {"shift-command-left extends", "hello world", 8, kNone, 0x7B030000, "hello world", 6, 8, kHandled, false},
        {"command-right to the run end", "hello world", 6, kNone, 0x7C010000, "hello world", 11, kNone, kHandled,
         false},
        {"command-right in the blank", "hello world", 5, kNone, 0x7C010000, "hello world", 6, kNone, kHandled,
         false},
        {"up keeps x", "ab\ncd\nef", 4, kNone, 0x7E000000, "ab\ncd\nef", 1, kNone, kHandled, false},
        {"down keeps x", "ab\ncd\nef", 4, kNone, 0x7D000000, "ab\ncd\nef", 7, kNone, kHandled, false},
        {"up from the first line", "ab\ncd", 1, kNone, 0x7E000000, "ab\ncd", 0, kNone, kHandled, false},
        {"down from the last line", "ab\ncd", 4, kNone, 0x7D000000, "ab\ncd", 5, kNone, kHandled, false},
        {"shift-down extends", "ab\ncd", 1, kNone, 0x7D020000, "ab\ncd", 4, 1, kHandled, false},
        {"home", "ab\ncd\nef", 4, kNone, 0x73000000, "ab\ncd\nef", 3, kNone, kHandled, false},
        {"end stops before the line feed", "ab\ncd\nef", 3, kNone, 0x77000000, "ab\ncd\nef", 5, kNone, kHandled,
         false},
        {"end of the last line", "ab\ncd", 3, kNone, 0x77000000, "ab\ncd", 5, kNone, kHandled, false},
        {"shift-end extends", "ab\ncd", 3, kNone, 0x77020000, "ab\ncd", 5, 3, kHandled, false},
        // Combinations outside the table are the host's.
        {"shift-page up", "ab\ncd", 4, kNone, 0x74020000, "ab\ncd", 4, kNone, kNotHandled, false},
        {"option-left", "ab", 1, kNone, 0x7B080000, "ab", 1, kNone, kNotHandled, false},
        {"command-up", "ab\ncd", 4, kNone, 0x7E010000, "ab\ncd", 4, kNone, kNotHandled, false},
        {"shift-return", "ab", 1, kNone, 0x24020000, "ab", 1, kNone, kNotHandled, false},
        {"shift-delete", "ab", 1, kNone, 0x33020000, "ab", 1, kNone, kNotHandled, false},
        {"command-b", "ab", 1, kNone, 0x00010042, "ab", 1, kNone, kNotHandled, false},
        {"control-a", "ab", 1, kNone, 0x00100041, "ab", 1, kNone, kNotHandled, false},
        {"escape", "ab", 1, kNone, 0x35000000, "ab", 1, kNone, kNotHandled, false},
    };
    // All rows run on the same editor, so each one sets its text and selection anew. The commands
    // are cleared last, directly before the key, so that only what the key itself causes is
    // counted.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SetText(r.text);
        if (r.anchor == kNone)
            Select(r.caret, r.caret);
        else
            Select(uint64_t(r.anchor), r.caret);
        root.commands.clear();
        EXPECT_EQ(r.wantResult, Key(r.key));
        EXPECT_EQ(r.wantText, edit->Text());
        EXPECT_EQ(r.wantCaret, edit->caret);
        // Without a selection only the caret has a meaning worth checking. With one, the anchor
        // must stay where the selection began and the end must be where the caret is.
        if (r.wantAnchor == kNone) {
            EXPECT_FALSE(edit->HasSelection());
        } else {
            EXPECT_EQ(uint64_t(r.wantAnchor), edit->anchor);
            EXPECT_EQ(r.wantCaret, edit->end);
        }
        EXPECT_EQ(r.notifies ? 1u : 0u, CommandsFromEdit());
    }
}

TEST_F(TextEditControlTest, CommandDeleteTakesOneRunAtATime)
{
    SetText("hello world");
    Select(11, 11);
    // The runs are "hello", the blank and "world", so the deletions remove bytes 6 to 11, then 5
    // to 6, then 0 to 5. The blank is a step of its own and doesn't go together with a word.
    const char* want[] = {"hello ", "hello", ""};
    for (const char* w : want) {
        EXPECT_EQ(kHandled, Key(0x33010000));
        EXPECT_EQ(w, edit->Text());
        EXPECT_EQ(edit->Text().size(), edit->caret);
    }
}

TEST_F(TextEditControlTest, PageKeysMoveByThePageStep)
{
    SetText("1\n2\n3\n4\n5\n6\n7\n8");
    // The step is in pixels. Three and a half line heights land in the middle of a line, so
    // rounding can't tip the result to a neighbouring one. Each line is a digit and a line feed,
    // so three lines down from 0 is offset 6.
    LTypedValue step(kTextEditSetPageStep, uint64_t(3.5f * edit->lines[0].rect.Height()), 0);
    edit->HandleEvent(step);
    Select(0, 0);
    EXPECT_EQ(kHandled, Key(0x79000000));
    EXPECT_EQ(6u, edit->caret) << "three lines down";
    EXPECT_EQ(kHandled, Key(0x74000000));
    EXPECT_EQ(0u, edit->caret);
}

TEST_F(TextEditControlTest, CharactersAreInsertedAsUtf8AndShortcutsAreNot)
{
    SetText("");
    root.commands.clear();
    EXPECT_EQ(kHandled, Char('a'));
    EXPECT_EQ(kHandled, Char(0xE9));
    EXPECT_EQ(kHandled, Char(0x20AC));
    EXPECT_EQ("aé€", edit->Text());
    // One byte for "a", two for U+00E9 and three for U+20AC. The caret counts bytes, while the
    // three commands below count characters typed.
    EXPECT_EQ(6u, edit->caret);
    EXPECT_EQ(3u, CommandsFromEdit());
    EXPECT_EQ(kNotHandled, Char(13)) << "controls below 32 are left alone";
    EXPECT_EQ(kNotHandled, Char(9));
    // Command-A arriving as a character selects instead of typing.
    EXPECT_EQ(kHandled, Char(0x00010041));
    EXPECT_EQ("aé€", edit->Text());
    EXPECT_EQ(0u, edit->anchor);
    EXPECT_EQ(6u, edit->end);
    EXPECT_EQ(kNotHandled, Char(0x00100062)) << "a Control combination outside the table";
    EXPECT_EQ("aé€", edit->Text());
}

// ---- undo ----

TEST_F(TextEditControlTest, EditsWithinThreeHundredMillisecondsUndoTogether)
{
    struct Row
    {
        const char* what;
        uint32_t start;
        // Each gap counts from the letter before, not from the first one: with 100 and 300 the
        // third letter comes 400 ms after the first and still joins. Exactly 300 joins and 301
        // starts a new step. In the last row the clock goes from 0xFFFFFF80 to 0x10, and only an
        // unsigned difference gives the true 0x90.
        uint32_t gaps[2]; // before the second and the third letter
        const char* afterUndo;
    } rows[] = {
        {"all under 300 ms", 1000, {100, 300}, ""},
        {"a 400 ms pause before the third", 1000, {100, 400}, "ab"},
        {"a pause before the second", 1000, {301, 10}, "a"},
        {"across the clock's wrap", 0xFFFFFF00u, {0x80, 0x90}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto* fresh = AddMultiLineTextEdit(&root, 8, {10, 10, 310, 150});
        // Char() and Key() act on the member edit, so the new editor takes its place for this row
        // and starts with an empty history. The second swap at the end of the loop puts the
        // fixture's editor back.
        std::swap(edit, fresh);
        gNow = r.start;
        Char('a');
        gNow += r.gaps[0];
        Char('b');
        gNow += r.gaps[1];
        Char('c');
        ASSERT_EQ("abc", edit->Text());
        // A long pause before the undo, to show that the age of a step has no influence on whether
        // it can be undone.
        gNow += 5000;
        Key(0x0001005A);
        EXPECT_EQ(r.afterUndo, edit->Text());
        EXPECT_EQ(std::strlen(r.afterUndo), edit->caret) << "the caret comes back through the undo";
        Key(0x0003005A);
        EXPECT_EQ("abc", edit->Text()) << "redo";
        EXPECT_EQ(3u, edit->caret);
        std::swap(edit, fresh);
    }
}

TEST_F(TextEditControlTest, UndoHistoryRules)
{
    // Typing after an undo drops the undone step.
    Char('a');
    // Pauses of a second keep the letters in separate undo steps. Without them "a" and "b" would
    // join, and the first undo would empty the text instead of leaving "a".
    gNow += 1000;
    Char('b');
    gNow += 1000;
    Key(0x0001005A);
    EXPECT_EQ("a", edit->Text());
    gNow += 1000;
    Char('x');
    EXPECT_EQ("ax", edit->Text());
    gNow += 1000;
    Key(0x0003005A);
    EXPECT_EQ("ax", edit->Text()) << "nothing left to redo";
    // Option-Delete undoes too.
    Key(0x33080000);
    EXPECT_EQ("a", edit->Text());

    // An empty history: text and caret stay, the selection goes.
    auto* other = AddMultiLineTextEdit(&root, 9, {10, 10, 310, 150});
    LTypedValue set(kTextEditSetLongText, uint64_t(reinterpret_cast<uintptr_t>("hello")), 0);
    other->HandleEvent(set);
    other->SetCaret(1, false);
    other->SetCaret(4, true);
    LTypedValue undo(kKeyDown, 0x0001005A, 0);
    EXPECT_EQ(kHandled, other->OnInput(undo));
    EXPECT_EQ("hello", other->Text()) << "setting the text is not in the history";
    EXPECT_EQ(4u, other->caret);
    EXPECT_FALSE(other->HasSelection());

    // Each action names itself.
    ASSERT_NE(nullptr, edit->undo.first);
    // The history holds groups, and each group holds the actions undone together, so the name is
    // read from the first action inside the first group. The "x" has been undone by now, and the
    // group left is the one that typed "a".
    char name[260];
    static_cast<LUndoGroup*>(edit->undo.first)->first->GetName(name);
    EXPECT_STREQ("Insert text", name);
}

// ---- the mouse ----

TEST_F(TextEditControlTest, MouseClicksDragsAndDoubleClicks)
{
    SetText("ab   cd");
    float y = edit->lines[0].rect.y1 + 3;
    // A point inside the run of three blanks, after the second of them. The blanks cover bytes 2
    // to 5, which is the selection the double click has to give.
    float spaces = L() + Width("ab  ");
    root.commands.clear();
    // One pixel beyond the edge keeps the click nearest to the boundary at 2 even after the cast
    // has cut off the fraction of the coordinate.
    Mouse(kLButtonDown, int(L() + Width("ab") + 1), int(y));
    EXPECT_EQ(2u, edit->caret);
    EXPECT_TRUE(root.capturing) << "the press captures the mouse";
    Mouse(kMouseMove, int(L() + Width("ab   c") + 1), int(y));
    EXPECT_EQ(2u, edit->anchor);
    EXPECT_EQ(6u, edit->end) << "a drag extends";
    Mouse(kLButtonUp, int(L() + Width("ab   c") + 1), int(y));
    EXPECT_EQ(edit->handle, root.focused) << "the release asks for the focus";
    EXPECT_EQ(1u, CommandsFromEdit());
    EXPECT_FALSE(root.capturing);

    // A double click in the blanks selects the whole run of them.
    Mouse(kLButtonDblClk, int(spaces), int(y));
    EXPECT_EQ(2u, edit->anchor);
    EXPECT_EQ(5u, edit->end);

    // Shift held: the click extends from the caret.
    Select(1, 1);
    // The mouse message carries no modifiers, so the held Shift has to reach the editor through
    // the application's state. That state is shared by the whole process, and the flags are set
    // back to 0 after the click so that later tests don't run with Shift down.
    platform::Event flags;
    flags.type = platform::EventType::FlagsChanged;
    flags.modifierFlags = platform::kFlagShift;
    platform::Application::Shared().SendEvent(flags);
    Mouse(kLButtonDown, int(L() + Width("ab   cd") + 5), int(y));
    Mouse(kLButtonUp, int(L() + Width("ab   cd") + 5), int(y));
    flags.modifierFlags = 0;
    platform::Application::Shared().SendEvent(flags);
    EXPECT_EQ(1u, edit->anchor);
    EXPECT_EQ(7u, edit->end);
}

// ---- the clipboard ----

void Drain()
{
    // Handles what is waiting without blocking and stops at the first step that finds nothing to
    // do.
    while (platform::RunLoop::Step(false)) {
    }
}

TEST_F(TextEditControlTest, ClipboardWithAnotherProgram)
{
    platform::headless::ClipboardPeer peer;
    SetClipboardPromiseKeeper(nullptr);
    Drain();
    SetText("héllo world");
    Select(0, 6);
    root.commands.clear();
    EXPECT_EQ(kHandled, Key(0x00010043));
    std::vector<uint8_t> got;
    EXPECT_EQ(0, peer.Paste(kUTTypeUTF8PlainText, &got));
    std::string utf8(got.begin(), got.end());
    // Six bytes are the five characters of "héllo", as "é" takes two. Only these are compared, so
    // anything the clipboard data has after the text doesn't matter here.
    EXPECT_EQ(std::string("héllo", 6), utf8.substr(0, 6));
    EXPECT_EQ(1u, CommandsFromEdit()) << "copy notifies";

    // Cut removes what it copied.
    Select(7, 12);
    Key(0x00010058);
    EXPECT_EQ("héllo ", edit->Text());
    got.clear();
    peer.Paste(kUTTypeUTF8PlainText, &got);
    EXPECT_EQ("world", std::string(reinterpret_cast<const char*>(got.data())));

    // A paste over a selection is one undo step.
    peer.CopyText(kUTTypeUTF8PlainText, "moon");
    Drain();
    // Puts the paste well outside the 300 ms of the cut, so that the two can't join. The paste
    // itself removes the selection and inserts "moon" at one moment, and one undo must bring back
    // the text as the cut left it.
    gNow += 1000;
    Select(0, 7);
    Key(0x00010056);
    EXPECT_EQ("moon", edit->Text());
    EXPECT_EQ(4u, edit->caret);
    gNow += 50;
    Key(0x0001005A);
    EXPECT_EQ("héllo ", edit->Text()) << "remove and insert undone together";
    Drain();
}

// ---- painting ----

Rgb At(Bitmap& b, float x, float y)
{
    return b.Rgb(int(x), int(y));
}

TEST_F(TextEditControlTest, PaintsBackgroundCueSelectionCaretAndBorder)
{
    LTypedValue cue(kTextEditSetCue, uint64_t(reinterpret_cast<uintptr_t>("Message")), 0);
    edit->HandleEvent(cue);
    {
        // Each state is painted into a new bitmap, so no pixel of an earlier painting can make a
        // later check pass.
        Bitmap bmp(400, 200);
        root.Paint(bmp.ctx);
        EXPECT_EQ((Rgb{34, 34, 40}), At(bmp, 200, 120)) << "the common background";
        int cuePixels = 0;
        for (int y = 10; y < 150; ++y)
            for (int x = 10; x < 120; ++x)
                cuePixels += bmp.Rgb(x, y) == Rgb{205, 205, 205};
        EXPECT_GT(cuePixels, 10) << "the cue in (205, 205, 205)";
    }
    Char('W');
    {
        Bitmap bmp(400, 200);
        root.Paint(bmp.ctx);
        int cuePixels = 0;
        for (int y = 10; y < 150; ++y)
            for (int x = 10; x < 120; ++x)
                cuePixels += bmp.Rgb(x, y) == Rgb{205, 205, 205};
        EXPECT_EQ(0, cuePixels) << "typing hides the cue";
    }

    SetText("select me please");
    root.SetFocus(edit->handle, true);
    Select(0, 9);
    // A copy and not a reference, because the box is still used after the focus has changed and
    // the editor may have rebuilt its rectangles.
    const LViewBox band = edit->selectionRects.at(0).rect;
    // Near the upper right corner of the band, where no part of the last letter lies, so the pixel
    // shows the plain selection colour. The 10 leads from the editor's coordinates to those of the
    // bitmap.
    float bx = 10 + band.x2 - 2, by = 10 + band.y1 + 1;
    {
        Bitmap bmp(400, 200);
        root.Paint(bmp.ctx);
        EXPECT_EQ((Rgb{30, 144, 255}), At(bmp, bx, by)) << "the focused selection";
        EXPECT_EQ((Rgb{34, 34, 40}), At(bmp, 10 + 0.5f, 60)) << "the border in the common colour";
    }
    root.SetFocus(0, false);
    {
        Bitmap bmp(400, 200);
        root.Paint(bmp.ctx);
        EXPECT_EQ((Rgb{143, 143, 143}), At(bmp, bx, by)) << "the average grey without the focus";
    }

    // The caret, in the text colour.
    SetText("ab");
    root.SetFocus(edit->handle, true);
    edit->SetCaret(2, false);
    ASSERT_TRUE(edit->caretVisible);
    {
        Bitmap bmp(400, 200);
        root.Paint(bmp.ctx);
        LViewBox c = edit->caretRect;
        EXPECT_EQ((Rgb{255, 255, 255}), At(bmp, 10 + c.x1, 10 + (c.y1 + c.y2) / 2));
    }

    // Without the inherited background: its own (64, 64, 64).
    LTypedValue own(kTextBoxSetInheritBackground, 0, 0);
    edit->HandleEvent(own);
    {
        Bitmap bmp(400, 200);
        root.Paint(bmp.ctx);
        EXPECT_EQ((Rgb{64, 64, 64}), At(bmp, 200, 120));
    }
}

TEST_F(TextEditControlTest, APartlySelectedWordIsWhiteOnlyInsideTheBand)
{
    SetText("WWWWWWWW");
    root.SetFocus(edit->handle, true);
    Select(0, 4);
    // The caret is drawn in the text colour and would be counted among the glyph pixels below, so
    // it is hidden for both paintings.
    edit->caretVisible = false;
    Bitmap bmp(400, 200);
    root.Paint(bmp.ctx);
    const LViewBox band = edit->selectionRects.at(0).rect;
    int whiteInside = 0, whiteOutside = 0, other = 0;
    for (int y = int(band.y1) + 10; y < int(band.y2) + 10; ++y)
        for (int x = int(L()) + 10; x < int(L() + Width("WWWWWWWW")) + 10; ++x) {
            Rgb p = bmp.Rgb(x, y);
            bool inside = x >= band.x1 + 10 && x < band.x2 + 10;
            if (p == Rgb{255, 255, 255})
                (inside ? whiteInside : whiteOutside)++;
            else if (!inside && p != Rgb{34, 34, 40})
                ++other;
        }
    EXPECT_GT(whiteInside, 20) << "white glyphs on the band";
    EXPECT_GT(whiteOutside, 20) << "the text colour is white too outside";
    // With a text colour that is not white the two halves differ.
    uint16_t red[3] = {0xFF00, 0, 0};
    LTypedValue colour = LTypedValue::Record(kSetTextColour, red, 6);
    edit->HandleEvent(colour);
    Bitmap two(400, 200);
    root.Paint(two.ctx);
    int redInside = 0, redOutside = 0, whiteOut = 0;
    for (int y = int(band.y1) + 10; y < int(band.y2) + 10; ++y)
        for (int x = int(L()) + 10; x < int(L() + Width("WWWWWWWW")) + 10; ++x) {
            Rgb p = two.Rgb(x, y);
            bool inside = x >= band.x1 + 10 && x < band.x2 + 10;
            if (p == Rgb{255, 0, 0})
                (inside ? redInside : redOutside)++;
            if (!inside && p == Rgb{255, 255, 255})
                ++whiteOut;
        }
    // Cutting the word at the band must be exact to the pixel column: no red may show inside it,
    // and no white outside. A word drawn in a single colour would fail one of the two checks.
    EXPECT_EQ(0, redInside) << "inside the band the glyphs are white";
    EXPECT_GT(redOutside, 20);
    EXPECT_EQ(0, whiteOut) << "outside it they keep the text colour";
}

TEST_F(TextEditControlTest, OnlyChangedSelectionRectanglesRepaint)
{
    SetText("one\ntwo\nthree\nfour");
    Select(0, 2);
    Select(0, 10); // lines 0..2
    // Cleared after the setup, so that only the boxes caused by the next step are looked at. The
    // lines start at 0, 4, 8 and 14, so going from 10 to 11 changes the selection within "three"
    // alone.
    root.invalidated.clear();
    edit->SetCaret(11, true);
    // Line 2's rectangle grew; lines 0 and 1 are unchanged and stay as painted.
    ASSERT_FALSE(root.invalidated.empty());
    for (const LViewBox& b : root.invalidated)
        EXPECT_GE(b.y1, 10 + edit->lines[1].rect.y2 - 1) << b.y1;
    bool lineTwo = false;
    for (const LViewBox& b : root.invalidated)
        lineTwo |= b.y1 <= 10 + edit->lines[2].rect.y1 + 1 && b.y2 >= 10 + edit->lines[2].rect.y2 - 1;
    EXPECT_TRUE(lineTwo);
}

// The process's data limit set to what it already maps: the guarded
// allocation then refuses anything above its threshold.
class DataLimit
{
public:
    DataLimit()
    {
        getrlimit(RLIMIT_DATA, &saved_);
        std::ifstream statm("/proc/self/statm");
        uint64_t pages = 0;
        statm >> pages;
        // Only the soft limit is lowered. The hard limit stays as it was, and so the destructor
        // may raise the soft one again without special rights.
        struct rlimit tight = saved_;
        tight.rlim_cur = rlim_t(pages * uint64_t(sysconf(_SC_PAGESIZE)));
        set_ = setrlimit(RLIMIT_DATA, &tight) == 0;
    }
    // Restoring here also covers a test that leaves early through a failed ASSERT, which returns
    // from the function. A limit left in place would make allocations fail in later tests.
    ~DataLimit() { setrlimit(RLIMIT_DATA, &saved_); }
    bool Set() const { return set_; }

private:
    struct rlimit saved_;
    bool set_ = false;
};

TEST_F(TextEditControlTest, WithTheLineArraysRefusedASelectionChangeRepaintsTheWholeView)
{
    // 125,001 lines: two arrays of 8 bytes a line are over a million bytes each.
    std::string lines(125000, '\n');
    SetText(lines.c_str());
    // Each line feed ends a line and an empty one follows the last, hence one line more than there
    // are characters. An array of 8 bytes a line takes 125,001 * 8 = 1,000,008 bytes, the size
    // tried under the limit below.
    ASSERT_EQ(125001u, edit->lines.size());
    auto whole = [&] {
        return std::find(root.invalidated.begin(), root.invalidated.end(), edit->bounds) != root.invalidated.end();
    };
    Select(0, 2);
    root.invalidated.clear();
    edit->SetCaret(3, true);
    // The same kind of step with memory available, as the comparison: without it a control that
    // repaints itself whole on every change would also pass the check under the limit.
    EXPECT_FALSE(whole()) << "with memory to spare only the changed lines";
    {
        DataLimit limit;
        ASSERT_TRUE(limit.Set());
        ASSERT_EQ(nullptr, AllocateLimited(1000008)) << "the limit refuses the arrays";
        root.invalidated.clear();
        edit->SetCaret(4, true);
        EXPECT_TRUE(whole()) << "refused: the whole view";
    }
    EXPECT_EQ(4u, edit->end);
    // The selection from 0 to 4 covers four line feeds, each on its own line, and so needs four
    // rectangles. The shortage changes only how much is repainted, not the state of the selection.
    EXPECT_EQ(4u, edit->selectionRects.size()) << "the new rectangles are kept all the same";
}

// ---- the caret blink ----

TEST_F(TextEditControlTest, TheCaretBlinksOnTheLoopUntilTheFocusGoes)
{
    root.SetFocus(edit->handle, true);
    ASSERT_TRUE(edit->caretVisible);
    EXPECT_TRUE(edit->blinkTimer.IsInstalled());
    EXPECT_TRUE(viewtest::RunUntil([&] { return !edit->caretVisible; }, 3000)) << "the first firing hides it";
    EXPECT_TRUE(viewtest::RunUntil([&] { return edit->caretVisible; }, 3000)) << "re-armed, it shows it again";
    root.SetFocus(0, false);
    EXPECT_FALSE(edit->blinkTimer.IsInstalled());
    EXPECT_FALSE(edit->caretVisible);
    // The loop has to run for a while, since a timer still armed would show itself only when the
    // loop calls it.
    viewtest::RunFor(700);
    EXPECT_FALSE(edit->caretVisible) << "no firing after the focus went";
    // Destroyed while armed: never called again.
    root.SetFocus(edit->handle, true);
    ASSERT_TRUE(edit->blinkTimer.IsInstalled());
    root.RemoveAllChildren();
    // The editor was destroyed with the root's children, so the pointer is cleared and the loop
    // below runs with only the question whether a firing still comes.
    edit = nullptr;
    viewtest::RunFor(700);
}

TEST_F(TextEditControlTest, TallTextScrollsAndWrapsBesideTheBar)
{
    std::string many;
    // Thirty lines and an empty one after the last line feed, far more than the 140 pixels of the
    // editor's height hold.
    for (int i = 0; i < 30; ++i)
        many += "line " + std::to_string(i) + "\n";
    SetText(many.c_str());
    EXPECT_TRUE(edit->vBarShown);
    float area[4];
    LTypedValue q = LTypedValue::Record(kGetClientRect, area, 16);
    edit->HandleEvent(q);
    EXPECT_EQ(310 - edit->UnitsToPixelsX(3.0f), area[2]) << "the bar takes three units";
    // The caret at the end scrolled into view.
    edit->SetCaret(many.size(), false);
    EXPECT_LT(edit->contentOffsetY, 0);
    // Leads from the parent's coordinates to those of the text: 10 takes off the editor's origin,
    // and the offset, negative once scrolled, is subtracted. With an offset of -200 the lowest
    // visible line of pixels is 149 - 10 + 200 = 339.
    float visibleBottom = area[3] - 10 - float(edit->contentOffsetY);
    EXPECT_LE(edit->caretRect.y2, visibleBottom + 1);
    edit->SetCaret(0, false);
    EXPECT_GE(edit->caretRect.y1, area[1] - 10 - float(edit->contentOffsetY)) << "back at the top";
    // The offset need not be exactly 0 at the top, because scrolling goes only as far as the caret
    // needs, but less than one caret height may remain.
    EXPECT_GT(edit->contentOffsetY, -edit->caretRect.Height());
}

} // namespace
