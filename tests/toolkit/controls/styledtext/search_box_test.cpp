// The search box editor: caret moves by whole UTF-8 characters, the key map
// with its exact key values, typing attributes, the owner's messages, the
// caret blink on the run loop and attaching the box to a window.

#include "toolkit/controls/styledtext/styled_text_editor.h"

#include "core/text/string_long.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/paint/paint_context.h"
#include "toolkit/window/transfer/clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

struct Messages : LWindowEventHandler
{
    std::vector<int> ids;
    void OnMessage(int32_t id, int64_t, int64_t) override { ids.push_back(id); }
};

// Records the search operations the keys call.
struct RecordingSearchBar : LAppSearchBar
{
    std::vector<std::string> calls;
    void RefreshResults() override { calls.push_back("refresh"); }
    void RunSearch() override { calls.push_back("run"); }
    void RepeatLastSearch() override { calls.push_back("repeat"); }
    void EndSearch() override { calls.push_back("end"); }
    void RunFeatureSearch() override { calls.push_back("feature"); }
};

class SearchBox : public ToolkitUi
{
protected:
    static void SetUpTestSuite() { testfonts::PinDejaVu(); }
    void SetUp() override
    {
        ToolkitUi::SetUp();
        owner.Open();
        RegisterWindowEventHandler(&owner, &messages);
        owner.charHeightPixels = 16; // a 12-point text (0.75 of the line)
        bar.Attach(&owner, 1000, 1001, 1002);
        bar.editor.box[2] = 400;
        bar.editor.box[3] = 30;
        bar.editing = true;
    }
    void TearDown() override
    {
        bar.editor.StopBlinking();
        UnregisterWindowEventHandler(&owner);
        if (owner.IsAlive())
            owner.DestroyWindow();
        ToolkitUi::TearDown();
    }
    // Replaces the text and puts the caret; clears the records.
    void Set(const char* text, uint64_t caret)
    {
        bar.editor.SelectAll();
        bar.editor.Delete(true);
        bar.editor.InsertText(text);
        bar.editor.caret = caret;
        bar.editor.anchor = kStyledTextNone;
        messages.ids.clear();
        bar.calls.clear();
    }
    std::string Text() const { return bar.layout.text.Text(); }
    bool Key(uint32_t code) { return bar.HandleKey(LKey::Raw(code)); }

    RecordingWindow owner;
    Messages messages;
    RecordingSearchBar bar;
};

TEST_F(SearchBox, StartsWithThePlaceholderInTwelvePointBlack)
{
    RecordingSearchBar fresh;
    EXPECT_EQ(std::string(fresh.layout.text.Text()), "Search");
    EXPECT_STREQ(fresh.layout.text.FontName(0), "Arial");
    int a[6];
    fresh.layout.text.GetStartAttributes(a);
    EXPECT_EQ(std::vector<int>(a, a + 6), (std::vector<int>{0, 24, 0, 0, 0, 0}));
    EXPECT_EQ(fresh.editor.caret, 6u);
    EXPECT_FALSE(fresh.editor.HasSelection());
}

TEST_F(SearchBox, KeysMoveAndEditByWholeCharacters)
{
    struct Case
    {
        const char* text;
        uint64_t caret;
        std::vector<uint32_t> keys;
        std::string expected;
        uint64_t caretAfter;
        uint64_t anchorAfter;
    } cases[] = {
        {"hello world", 5, {0x7B020000, 0x7B020000}, "hello world", 3, 5}, // Shift+Left twice
        {"hello world", 5, {0x7B020000, 0x7B020000, 0x7B000000}, "hello world", 2, kStyledTextNone},
        {"h\xc3\xa9llo", 3, {0x7B000000}, "h\xc3\xa9llo", 1, kStyledTextNone}, // back over both bytes
        {"h\xc3\xa9llo", 1, {0x7C000000}, "h\xc3\xa9llo", 3, kStyledTextNone},
        {"h\xc3\xa9llo", 1, {0x7C020000}, "h\xc3\xa9llo", 3, 1},   // Shift+Right
        {"abcdef", 3, {0x33000000}, "abdef", 2, kStyledTextNone},  // Delete
        {"abcdef", 0, {0x33000000}, "abcdef", 0, kStyledTextNone}, // at the start
        {"abcdef", 3, {0x75000000}, "abcef", 3, kStyledTextNone},  // forward delete
        {"a\xc3\xa9"
         "b",
         3,
         {0x33000000},
         "ab",
         1,
         kStyledTextNone},
        {"one two", 7, {0x33010000}, "one ", 4, kStyledTextNone},    // Command+Delete
        {"one two", 7, {0x7B010000}, "one two", 4, kStyledTextNone}, // Command+Left
        {"one two", 4, {0x7B010000}, "one two", 0, kStyledTextNone},
        {"one two", 0, {0x7C010000}, "one two", 4, kStyledTextNone}, // Command+Right
        {"one two", 4, {0x7C030000}, "one two", 7, 4},               // Command+Shift+Right
        {"one two", 3, {0x73000000}, "one two", 0, kStyledTextNone}, // Home
        {"one two", 3, {0x77020000}, "one two", 7, 3},               // Shift+End
        {"one two", 3, {0x73010000}, "one two", 0, kStyledTextNone}, // Command+Home
        {"one two", 3, {0x77030000}, "one two", 7, 3},               // Command+Shift+End
        {"one two", 3, {0x10041}, "one two", 7, 0},                  // Command+A
        {"one two", 3, {0x10058}, "one two", 3, kStyledTextNone},    // Command+X, nothing selected
        {"one two", 3, {0x10041, 0x10058}, "", 0, kStyledTextNone},  // cut all
        {"ab", 2, {0x30000000}, "ab     ", 7, kStyledTextNone},      // Tab
    };
    for (const Case& c : cases) {
        Set(c.text, c.caret);
        for (uint32_t key : c.keys)
            EXPECT_TRUE(Key(key)) << std::hex << key;
        EXPECT_EQ(Text(), c.expected) << c.text << " " << std::hex << c.keys.back();
        EXPECT_EQ(bar.editor.caret, c.caretAfter) << c.text << " " << std::hex << c.keys.back();
        EXPECT_EQ(bar.editor.anchor, c.anchorAfter) << c.text << " " << std::hex << c.keys.back();
    }
}

TEST_F(SearchBox, ClicksAndVerticalMovesFindCharacters)
{
    bar.layout.text.SetFont(0, "DejaVu Sans");
    Set("aaa bbb", 0);
    LMeasuringPaintContext own(bar.layout.MakeFontSpec(bar.layout.GetStartAttributes()));
    float wa = 0, wb = 0, h = 0;
    own.MeasureTextN(&wa, &h, "a", 1);
    own.MeasureTextN(&wb, &h, "b", 1);
    // Wide enough for "aaa b" only: "bbb" goes to the second row.
    bar.editor.box[0] = 10;
    bar.editor.box[1] = 4;
    bar.editor.box[2] = 10 + 4 * wa + 2 * wb;
    bar.layout.dirty = true;
    bar.layout.Layout(bar.editor.box[2] - bar.editor.box[0], 30);
    ASSERT_EQ(bar.layout.rows.Count(), 2u);
    const float row0 = 4 + bar.layout.rows[0].bottom / 2, row1 = 4 + bar.layout.rows[0].bottom + 1;
    struct Case
    {
        float x, y;
        uint64_t caret;
    } cases[] = {
        {10 + 0.70f * wa, row0, 1},
        {10 + 0.69f * wa, row0, 0},
        {10 + wa + 0.70f * wa, row0, 2},
        {10 + 0.70f * wb, row1, 5},
        {10 + 0.69f * wb, row1, 4},
        {500, row1, 7},
        {500, 500, 7},
        {-5, row0, 0},
    };
    for (const Case& c : cases) {
        bar.editor.ClickAt(c.x, c.y, false);
        EXPECT_EQ(bar.editor.caret, c.caret) << c.x << "," << c.y;
    }
    bar.editor.ClickAt(10 + 1.8f * wb, row1, false);
    ASSERT_EQ(bar.editor.caret, 6u);
    EXPECT_TRUE(Key(0x7E000000)); // Up keeps the x of the click
    EXPECT_EQ(bar.editor.caret, 2u);
    EXPECT_TRUE(Key(0x7D020000)); // Shift+Down
    EXPECT_EQ(bar.editor.caret, 6u);
    EXPECT_EQ(bar.editor.anchor, 2u);
    EXPECT_TRUE(Key(0x7D000000));
    EXPECT_EQ(bar.editor.caret, 6u) << "nothing below the last row";
}

TEST_F(SearchBox, WhichKeysReachTheSearchOperations)
{
    struct Case
    {
        bool hint;
        uint32_t key;
        bool handled;
        std::vector<std::string> calls;
    } cases[] = {
        {false, 0x24000000, true, {"run"}}, // Return
        {true, 0x24000000, true, {"repeat"}},
        {true, 0x30000000, true, {"repeat"}},   // Tab with the hint
        {false, 0x35000000, true, {"end"}},     // Escape
        {false, 0x7B000000, true, {"refresh"}}, // every editing key refreshes
        {false, 0x10058, true, {"refresh"}},
        {false, 0x51, false, {}},       // a typed letter is no key of the map
        {false, 0x7B100000, false, {}}, // Control+Left is not Command+Left
        {false, 0x30046, false, {}},    // Command+Shift+F while editing
    };
    for (const Case& c : cases) {
        Set("one two", 3);
        bar.hintShown = c.hint;
        EXPECT_EQ(Key(c.key), c.handled) << std::hex << c.key;
        EXPECT_EQ(bar.calls, c.calls) << std::hex << c.key;
    }
    // With the hint shown an editing key leaves the caret at the start.
    Set("one two", 3);
    bar.hintShown = true;
    Key(0x7C000000);
    EXPECT_EQ(bar.editor.caret, 0u);

    // Not editing: only Command+Shift+F, and only with a result list.
    bar.hintShown = false;
    bar.editing = false;
    bar.calls.clear();
    EXPECT_FALSE(Key(0x30046));
    EXPECT_FALSE(Key(0x7B000000));
    RecordingWindow results;
    results.Open({500, 100, 200, 200});
    bar.resultList = &results;
    bar.searchString = "old";
    bar.selectedResult = 4;
    EXPECT_TRUE(Key(0x30046));
    EXPECT_EQ(bar.calls, (std::vector<std::string>{"feature"}));
    EXPECT_EQ(bar.searchString, "");
    EXPECT_EQ(bar.selectedResult, -1);
    bar.busy = true;
    EXPECT_FALSE(Key(0x30046)) << "a busy box takes no keys";
    bar.resultList = nullptr;
}

TEST_F(SearchBox, ChangeThenRedrawReachTheOwner)
{
    Set("abc", 0);
    Key(0x33000000); // Delete at the start deletes nothing but still tells
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(messages.ids, (std::vector<int>{1001, 1002, 1001})) << "the move, then change and redraw";
    messages.ids.clear();
    bar.editor.InsertText("x");
    EXPECT_EQ(messages.ids, (std::vector<int>{1002, 1001}));
    messages.ids.clear();
    bar.editor.MoveRight(false);
    EXPECT_EQ(messages.ids, (std::vector<int>{1001}));
    // Without an owner nothing is sent.
    messages.ids.clear();
    bar.editor.owner = nullptr;
    bar.editor.MoveLeft(false);
    EXPECT_TRUE(messages.ids.empty());
}

TEST_F(SearchBox, InsertedTextTakesPendingTypingAttributes)
{
    using Change = std::tuple<uint64_t, uint32_t, uint32_t>;
    auto changes = [this] {
        std::vector<Change> out;
        for (const LStyledTextChange* c = bar.layout.text.changes; c; c = c->next)
            out.emplace_back(c->position, c->kind, c->value);
        return out;
    };
    auto block = [](uint64_t at, uint32_t colour) {
        return std::vector<Change>{{at, 0, 0}, {at, 1, 24}, {at, 2, colour},
                                   {at, 3, 0}, {at, 4, 0},  {at, 5, 0}};
    };
    const LRGBColor red{0xFF00, 0, 0};

    // In the middle: red from 2, the old attributes again after the insertion.
    Set("abcd", 2);
    bar.editor.SetTypingColour(red);
    bar.editor.InsertText("X");
    EXPECT_EQ(Text(), "abXcd");
    // Attaching put the size last among the changes at 0.
    std::vector<Change> expected = {{0, 0, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}, {0, 5, 0}, {0, 1, 24}};
    for (auto v : {block(2, 1), block(3, 0)})
        expected.insert(expected.end(), v.begin(), v.end());
    EXPECT_EQ(changes(), expected);
    EXPECT_FALSE(bar.editor.typingPending);
    EXPECT_TRUE(bar.editor.typingApplied);
    // Not pending any more: the next letter just extends the red run.
    bar.editor.InsertText("Y");
    EXPECT_EQ(Text(), "abXYcd");
    EXPECT_EQ(bar.layout.GetAttributesAt(3).colour.red, 0xFF00);
    EXPECT_EQ(bar.layout.GetAttributesAt(5).colour.red, 0);

    // Replacing the whole text drops every change for the typing attributes.
    Set("abcd", 0);
    bar.editor.SetTypingColour(red);
    bar.editor.SelectAll();
    bar.editor.InsertText("new");
    EXPECT_EQ(changes(), block(0, 1));

    // A caret move with the reset flag drops pending attributes.
    Set("abcd", 2);
    bar.editor.SetResetTypingOnMove(true);
    bar.editor.SetTypingColour(LRGBColor{0, 0xFF00, 0});
    bar.editor.MoveLeft(false);
    EXPECT_FALSE(bar.editor.typingPending);
}

TEST_F(SearchBox, InvalidUTF8IsCutAtTheFirstBadByte)
{
    Set("", 0);
    bar.editor.InsertText("ab\xff"
                          "cd");
    EXPECT_EQ(Text(), "ab");
    bar.editor.InsertText("\xc3");
    EXPECT_EQ(Text(), "ab") << "a character cut short is not taken";
    // Pasted text follows the same rule; a hint is replaced first.
    Set("Press TAB", 4);
    bar.hintShown = true;
    const char pasted[] = "xy\xc3\xa9z\xe2\x28"
                          "tail";
    bool cleared = false;
    ClipboardBeginWrite(&cleared);
    ClipboardPutData(kUTTypeUTF8PlainText, pasted, sizeof pasted);
    if (!ClipboardHasText())
        GTEST_SKIP() << "no clipboard here";
    EXPECT_TRUE(Key(0x10056));
    EXPECT_EQ(Text(), "xy\xc3\xa9z");
    EXPECT_FALSE(bar.hintShown);
    EXPECT_EQ(bar.editor.caret, 5u);
}

TEST_F(SearchBox, AttachSetsTheSizeFromTheWindowLineHeight)
{
    RecordingSearchBar box;
    box.layout.text.AddChange(3, kStyleSize, 40);
    box.layout.text.AddChange(kStyledTextNone, kStyleSize, 50);
    box.layout.text.AddChange(kStyledTextNone, kStyleBold, 1);
    RecordingWindow w;
    w.Open();
    w.charHeightPixels = 16;
    box.Attach(nullptr, 1000, 1001, 1002);
    EXPECT_EQ(box.window, nullptr);
    box.Attach(&w, 1000, 1001, 1002);
    EXPECT_EQ(box.window, &w);
    EXPECT_EQ(box.id, 1000);
    EXPECT_EQ(box.controlId, 1000);
    EXPECT_EQ(box.length, 160);
    EXPECT_EQ(box.editor.owner, &w);
    EXPECT_EQ(box.editor.redrawMessage, 1001);
    EXPECT_EQ(box.editor.changeMessage, 1002);
    EXPECT_TRUE(box.needsUpdate);
    std::vector<std::pair<uint64_t, uint32_t>> sizes;
    for (const LStyledTextChange* c = box.layout.text.changes; c; c = c->next)
        if (c->kind == kStyleSize)
            sizes.emplace_back(c->position, c->value);
    EXPECT_EQ(sizes, (std::vector<std::pair<uint64_t, uint32_t>>{{0, 24}, {kStyledTextNone, 50}}));
    EXPECT_EQ(box.attributes[kStyleSize], 24) << "the start attributes before the new size";
    // A fractional line height rounds to the nearest pixel and point.
    w.charHeightPixels = 16.8f;
    box.Attach(&w, 902, 903, 904);
    EXPECT_EQ(box.length, 168);
    EXPECT_EQ(box.layout.GetStartAttributes()[kStyleSize], 2 * 13) << "0.75 x 16.8 = 12.6 points";
}

TEST_F(SearchBox, TheCaretBlinksEveryHalfSecondUntilTheViewIsGone)
{
    Set("abc", 1);
    bool phase = bar.editor.caretPhase;
    bar.editor.StartBlinking();
    xtest::RunFor(300); // fixed wait: the caret must not change within it
    EXPECT_EQ(bar.editor.caretPhase, phase) << "not before half a second";
    EXPECT_TRUE(xtest::Await([&] { return messages.ids.size() >= 2; }, 3000)) << "two blinks";
    EXPECT_EQ(messages.ids[0], 1001);
    UnregisterWindowEventHandler(&owner);
    owner.DestroyWindow();
    phase = bar.editor.caretPhase;
    xtest::RunFor(1200); // fixed wait: the caret must not change within it
    EXPECT_EQ(bar.editor.caretPhase, phase) << "the timer stops once the view is gone";
}

} // namespace
