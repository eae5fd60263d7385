// The styled-text store: change ordering and the editing primitives that
// keep attributes on their text, and the RTF export byte by byte.

#include "toolkit/controls/styledtext/styled_text.h"
#include "toolkit/controls/styledtext/styled_text_layout.h"

#include "tests/pinned_fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using Change = std::tuple<uint64_t, uint32_t, uint32_t>; // position, kind, value

// Copies the linked list in its own order, so a comparison also checks how changes at one position
// are arranged.
std::vector<Change> Changes(const LStyledText& t)
{
    std::vector<Change> out;
    for (const LStyledTextChange* c = t.changes; c; c = c->next)
        out.emplace_back(c->position, c->kind, c->value);
    return out;
}

void SetText(LStyledText& t, const char* text)
{
    t.SpliceText(0, t.length, text, strlen(text));
}

TEST(StyledText, ChangesSortByPositionAndKeepInsertionOrderAmongEquals)
{
    LStyledText t;
    t.AddChange(5, kStyleBold, 1);
    t.AddChange(0, kStyleSize, 24);
    t.AddChange(5, kStyleItalic, 1);
    t.AddChange(2, kStyleColour, 3);
    t.AddChange(0, kStyleFont, 0);
    // A second bold at 5 does not replace the first. It goes behind the others at 5, so a walk
    // from the front meets the later value last.
    t.AddChange(5, kStyleBold, 0);
    EXPECT_EQ(Changes(t), (std::vector<Change>{{0, kStyleSize, 24},
                                               {0, kStyleFont, 0},
                                               {2, kStyleColour, 3},
                                               {5, kStyleBold, 1},
                                               {5, kStyleItalic, 1},
                                               {5, kStyleBold, 0}}));
}

TEST(StyledText, RemovingARangeKeepsTheAttributesOfTheTextAfterIt)
{
    // "0123456789" bold from 5: removing [3, 7) leaves "012789" with bold from 3.
    LStyledTextLayout layout;
    SetText(layout.text, "0123456789");
    layout.text.AddChange(0, kStyleBold, 0);
    layout.text.AddChange(5, kStyleBold, 1);
    // Bold starts inside the removed part, but 7, 8 and 9 were bold too. Its change therefore
    // survives for the text after the range, which began at 7 and now begins 4 earlier, at 3. The
    // change at 0 lies before the range and stays.
    layout.ReplaceRange(3, 4, "", 0);
    EXPECT_STREQ(layout.text.Text(), "012789");
    EXPECT_EQ(Changes(layout.text), (std::vector<Change>{{0, kStyleBold, 0}, {3, kStyleBold, 1}}));

    // A kind that already changes at `to` keeps that change, not the removed one.
    LStyledText t;
    SetText(t, "abcdefghij");
    t.AddChange(2, kStyleItalic, 1);
    t.AddChange(4, kStyleBold, 1);
    t.AddChange(6, kStyleItalic, 0);
    // Both changes in [1, 6) go. Italic has its own change at 6, so its removed 1 is dropped; bold
    // has none, so bold 1 is put back at 6, behind the change already there. The text is not
    // shortened here, so 6 stays 6.
    t.RemoveChanges(1, 6);
    EXPECT_EQ(Changes(t), (std::vector<Change>{{6, kStyleItalic, 0}, {6, kStyleBold, 1}}));

    // Nothing is put back at the end of the text nor at the largest position.
    LStyledText u;
    SetText(u, "abc");
    u.AddChange(1, kStyleBold, 1);
    // The range ends at the length, 3, so no text is left for the bold to apply to.
    u.RemoveChanges(1, 3);
    EXPECT_TRUE(Changes(u).empty());
    u.AddChange(1, kStyleBold, 1);
    u.RemoveChanges(0, kStyledTextNone);
    EXPECT_TRUE(Changes(u).empty());
}

TEST(StyledText, ShiftingNeverMovesChangesAtTheStart)
{
    struct Case
    {
        // A change at or after `position` moves by inserted less removed, and one before it stays,
        // except that changes at 0 stay in any case. Bold at 2 goes to 5 with 3 inserted at 0 or
        // at 2, and to 1 with 1 removed at 2, but stays with 1 removed at 3.
        uint64_t position, removed, inserted;
        std::vector<Change> expected;
    } cases[] = {
        {0, 0, 3, {{0, kStyleFont, 0}, {5, kStyleBold, 1}, {UINT64_MAX, kStyleSize, 30}}},
        {2, 0, 3, {{0, kStyleFont, 0}, {5, kStyleBold, 1}, {UINT64_MAX, kStyleSize, 30}}},
        {2, 1, 0, {{0, kStyleFont, 0}, {1, kStyleBold, 1}, {UINT64_MAX, kStyleSize, 30}}},
        {3, 1, 0, {{0, kStyleFont, 0}, {2, kStyleBold, 1}, {UINT64_MAX, kStyleSize, 30}}}, // before it
        {0, 2, 0, {{0, kStyleFont, 0}, {0, kStyleBold, 1}, {UINT64_MAX, kStyleSize, 30}}},
        {2, 4, 4, {{0, kStyleFont, 0}, {2, kStyleBold, 1}, {UINT64_MAX, kStyleSize, 30}}}, // delta 0
    };
    for (const Case& c : cases) {
        LStyledText t;
        t.AddChange(0, kStyleFont, 0);
        t.AddChange(2, kStyleBold, 1);
        // The largest position is kept out of the shift: adding 3 would wrap it around to 2.
        t.AddChange(UINT64_MAX, kStyleSize, 30);
        t.ShiftChanges(c.position, c.removed, c.inserted);
        EXPECT_EQ(Changes(t), c.expected) << c.position << " " << c.removed << " " << c.inserted;
    }
}

TEST(StyledText, StartAttributesStopAtTheFirstOtherKind)
{
    LStyledText t;
    t.AddChange(0, kStyleSize, 24);
    t.AddChange(0, kStyleBold, 1);
    t.AddChange(0, 7, 9); // a picture word
    t.AddChange(0, kStyleItalic, 1);
    t.AddChange(3, kStyleUnderline, 1);
    int a[6];
    // The array starts unset, so the call has to fill all six: size lands at index 1, bold at 3,
    // and kinds without a change read 0. Reading stops at kind 7, so the italic behind it is not
    // taken though it is also at 0.
    t.GetStartAttributes(a);
    EXPECT_EQ(std::vector<int>(a, a + 6), (std::vector<int>{0, 24, 0, 1, 0, 0}));
}

TEST(StyledText, TablesGrowAndFindEntries)
{
    LStyledText t;
    // Entries 0 and 1 do not exist yet; the table grows to 3 and entry 0 reads as an empty name,
    // as does any index past the end.
    t.SetFont(2, "DejaVu Sans");
    EXPECT_EQ(t.fonts.Count(), 3u);
    EXPECT_STREQ(t.FontName(0), "");
    EXPECT_STREQ(t.FontName(2), "DejaVu Sans");
    EXPECT_STREQ(t.FontName(9), "");
    EXPECT_EQ(t.FindOrAddFont("DejaVu Sans"), 2u);
    EXPECT_EQ(t.FindOrAddFont("dejavu sans"), 3u) << "names compare byte by byte";
    std::string longName(400, 'x');
    t.SetFont(0, longName.c_str());
    // A longer name is cut to 259 characters rather than refused.
    EXPECT_EQ(strlen(t.FontName(0)), 259u);

    t.SetColour(1, LRGBColor{0xFF00, 0, 0});
    EXPECT_EQ(t.colours.Count(), 2u);
    // Setting entry 1 also made entry 0, with the default colour, so the search finds it there
    // instead of adding one.
    EXPECT_EQ(t.FindOrAddColour(LRGBColor{}), 0u);
    EXPECT_EQ(t.FindOrAddColour(LRGBColor{0xFF00, 0, 0}), 1u);
    // One step of blue is enough for a new entry, although the RTF export writes only the high
    // byte of a channel.
    EXPECT_EQ(t.FindOrAddColour(LRGBColor{0xFF00, 0, 1}), 2u);
    EXPECT_EQ(t.Colour(7).red, 0);
}

TEST(StyledText, SpliceRebuildsTheBuffer)
{
    LStyledText t;
    SetText(t, "hello world");
    EXPECT_GE(t.capacity, 260u);
    t.SpliceText(6, 5, "there", 5);
    EXPECT_STREQ(t.Text(), "hello there");
    t.SpliceText(0, 6, "", 0);
    EXPECT_STREQ(t.Text(), "there");
    EXPECT_EQ(t.length, 5u);
    // Both numbers lie past the end: the position comes back to the length, 5, and nothing is
    // removed, so the text is appended.
    t.SpliceText(99, 99, "!", 1);
    EXPECT_STREQ(t.Text(), "there!");
}

TEST(StyledText, ValidPrefixStopsAtTheFirstBadByte)
{
    struct Case
    {
        // Some literals are split because a hex escape takes in every hex digit that follows: \xff
        // and cd in one piece would be a single escape.
        std::string text;
        // Counts bytes, but whole characters only: where the third byte of a sequence is bad, the
        // two good ones before it do not count either, which leaves 1 for the a.
        uint64_t valid;
    } cases[] = {
        {"abc", 3},
        {"a\xc3\xa9z", 4},
        {"ab\xff"
         "cd",
         2},
        {"ab\xc3", 2}, // cut short
        {"a\xe2\x82"
         "b",
         1},                      // a bad continuation
        {"\xc0\xaf", 0},          // overlong
        {"x\xed\xa0\x80", 1},     // a surrogate
        {"\xf0\x9f\x8e\xb5!", 5}, // four bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidUTF8Prefix(c.text.data(), c.text.size()), c.valid) << c.text;
}

// --- RTF ---

class StyledTextRTF : public testing::Test
{
protected:
    static void SetUpTestSuite() { testfonts::PinDejaVu(); }

    // The document "text" in 12-point black DejaVu Sans.
    void Make(const char* text)
    {
        SetText(doc, text);
        doc.SetFont(0, "DejaVu Sans");
        doc.SetColour(0, LRGBColor{});
        // Zero picks entry 0 of the font and colour tables and turns bold, italic and underline
        // off.
        for (uint32_t kind = kStyleFont; kind <= kStyleUnderline; ++kind)
            doc.AddChange(0, kind, kind == kStyleSize ? 24 : 0);
    }
    LStyledTextAttributes At(uint64_t position)
    {
        // Gives the base style whatever the position, so a selection passed to Export must start
        // where that style still holds. The test with changes starts at 1, before the first of
        // them at 2.
        LStyledTextAttributes a;
        snprintf(a.fontName, sizeof a.fontName, "%s", "DejaVu Sans");
        a.size = 24;
        (void)position;
        return a;
    }
    std::string Export(uint64_t lo, uint64_t hi) { return ExportStyledTextRTF(doc, At(lo), lo, hi); }

    LStyledText doc;
};

// Ends before the start words. The font entry carries the PostScript name, without spaces, rather
// than the family name.
constexpr const char kHeader[] =
    "{\\rtf1\\ansi\\ansicpg1252\\cocoartf1348\\cocoasubrtf170\\cocoascreenfonts1{\\fonttbl{\\f0 "
    "DejaVuSans;}}{\\colortbl \\red0\\green0\\blue0;}";

TEST_F(StyledTextRTF, HiInTwelvePointBlackDejaVuSans)
{
    Make("Hi");
    // The start words come from the attributes handed in; the document's changes at 0 do not add
    // them a second time.
    EXPECT_EQ(Export(0, 2),
              "{\\rtf1\\ansi\\ansicpg1252\\cocoartf1348\\cocoasubrtf170\\cocoascreenfonts1{\\fonttbl{"
              "\\f0 DejaVuSans;}}{\\colortbl \\red0\\green0\\blue0;}\\f0\\fs24\\cf0\\b0\\i0\\ul0 Hi}");
}

TEST_F(StyledTextRTF, CharactersAndTheirControlWords)
{
    struct Case
    {
        const char* text;
        // Byte offsets: an accented e takes two, so two of them around a t end at 5.
        uint64_t lo, hi;
        std::string body; // after the header and the start words
    } cases[] = {
        {"a{b}c\\d", 0, 7, " a\\{b\\}c\\\\d"},
        {"x.,;:!?'\"<>()[]", 0, 15, " x.,;:!?'\"<>()[]"},
        {"a\r\nb", 0, 4, " a\\par b"},
        {"a\n\nb", 0, 4, " a\\par \\par b"},
        {"a\r\n\r\nb", 0, 6, " a\\par \\par b"},
        {"a\n\rb", 0, 4, " a\\par b"},
        {"\xc3\xa9t\xc3\xa9", 0, 5, "\\uc0 \\u233 t\\u233 "},
        {"caf\xc3\xa9", 0, 5, " caf\\uc0\\u233 "},
        {"\xf0\x9f\x8e\xb5", 0, 4, "\\uc0 \\u55356 \\u57269 "},
        {"\xe2\x82\xac"
         "5",
         0, 4, "\\uc0 \\u8364 5"},
        {"Hello", 1, 4, " ell"},
    };
    for (const Case& c : cases) {
        // AddChange keeps duplicates, so each case starts from a cleared document instead of
        // adding another set of changes at 0.
        doc.Clear();
        Make(c.text);
        EXPECT_EQ(Export(c.lo, c.hi), kHeader + std::string("\\f0\\fs24\\cf0\\b0\\i0\\ul0") + c.body + "}")
            << c.text;
    }
}

TEST_F(StyledTextRTF, ChangesInsideTheSelectionAreWrittenWhereTheyFall)
{
    // Bold from 2 and a red from the accented letter on.
    Make("ab\xc3\xa9"
         "c");
    doc.AddChange(2, kStyleBold, 1);
    // Channels have 16 bits and the export writes the high byte: 0xFF00 gives 255, 0x8000 gives
    // 128 and 0x0100 gives 1.
    doc.SetColour(1, LRGBColor{0xFF00, 0x8000, 0x0100});
    doc.AddChange(2, kStyleColour, 1);
    doc.AddChange(4, kStyleBold, 0);
    std::string expected =
        "{\\rtf1\\ansi\\ansicpg1252\\cocoartf1348\\cocoasubrtf170\\cocoascreenfonts1{\\fonttbl{\\f0 "
        "DejaVuSans;}}"
        "{\\colortbl \\red0\\green0\\blue0;\\red255\\green128\\blue1;}\\f0\\fs24\\cf0\\b0\\i0\\ul0 b"
        "\\b1\\cf1\\uc0 \\u233 \\b0 c}";
    // The accented letter takes bytes 2 and 3, so bold ends before the c at 4. The two changes at
    // 2 come out in the order they were added, bold before colour.
    EXPECT_EQ(Export(1, 5), expected);
}

TEST_F(StyledTextRTF, AFamilyTheFontListDoesNotKnowGivesAnEmptyEntry)
{
    SetText(doc, "x");
    // These attributes, not the document, decide the start of the output: the font change at 0
    // leaves no trace, and black is in the colour table although the document was given no colour.
    LStyledTextAttributes a;
    snprintf(a.fontName, sizeof a.fontName, "%s", "No Such Family");
    a.size = 20;
    doc.SetFont(1, "DejaVu Sans Mono");
    doc.AddChange(0, kStyleFont, 1);
    // The font table stays empty, yet the start words still name \f0.
    EXPECT_EQ(ExportStyledTextRTF(doc, a, 0, 1),
              "{\\rtf1\\ansi\\ansicpg1252\\cocoartf1348\\cocoasubrtf170\\cocoascreenfonts1{\\fonttbl{}}"
              "{\\colortbl \\red0\\green0\\blue0;}\\f0\\fs20\\cf0\\b0\\i0\\ul0 x}");
    // The export asks the list for the family's first member.
    EXPECT_EQ(FirstMemberPostScriptName("DejaVu Sans Mono"), "DejaVuSansMono");
    EXPECT_EQ(FirstMemberPostScriptName("No Such Family"), "");
}

} // namespace
