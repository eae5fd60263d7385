// The transcript page in its scrolling container: the message table, a
// refresh that keeps an unchanged transcript, the fit with its scroll bar,
// and the pointer and keys as the user drives them: clicks, Command and
// Shift selections, drags with their threshold, drops over the gaps, the
// action bar and the gap markers.

#include "app/mainwindow/transcript/transcript_page.h"

#include "platform/ui/application.h"
#include "platform/ui/event_keys.h"
#include "platform/ui/headless/inject.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "toolkit/window/base/keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace viewmsg;
using namespace transcriptmsg;

using Word = std::tuple<const char*, int64_t, int64_t>;

// Builds a transcript page inside its scrolling container and checks what it does with messages
// and input. Table messages go through the container's HandleEvent, while pointer and key input
// goes straight to the page's OnInput. What the page reports comes back as commands collected by
// the root, and the times behind a report are then asked for with queries. A test has to fill the
// table before it asks for blocks, and block pointers hold just until a fill with different
// content. The modifier keys are state of the headless platform rather than of the fixture, so
// they are reset before and after each test.
class TranscriptPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::headless::FlagsChanged(0);
        container = root.AddChild<LSndTranscriptDlgContainerScrollable>(kTranscriptContainerId);
        SetFrame(container, 0, 0, 400, 300);
        page = container->page;
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to use a
        // null page.
        ASSERT_TRUE(page);
    }
    void TearDown() override { platform::headless::FlagsChanged(0); }

    static void SetFrame(LView* v, float x1, float y1, float x2, float y2)
    {
        float b[4] = {x1, y1, x2, y2};
        LTypedValue m = LTypedValue::Record(kSetBounds, b, sizeof b);
        v->HandleEvent(m);
    }
    uint32_t Send(uint32_t code, uint64_t value = 0, uint64_t size = 0)
    {
        LTypedValue m(code, value, size);
        return container->HandleEvent(m);
    }
    // Sends the table the way its owner does: clear, then text, start, end and append for each
    // word, then commit. The append closes one entry, so the three values have to come before it.
    // Filling with the same words again keeps the blocks, which the refresh test relies on.
    void Fill(const std::vector<Word>& words)
    {
        Send(kClear);
        for (const auto& [text, start, end] : words) {
            // The text travels as an address in the integer value, and the size counts the closing
            // zero: "alpha" is sent with size 6.
            Send(kText, uint64_t(reinterpret_cast<uintptr_t>(text)), std::strlen(text) + 1);
            Send(kStart, uint64_t(start));
            Send(kEnd, uint64_t(end));
            Send(kAppend);
        }
        Send(kCommit);
        // The tests read block positions right after a fill, so the layout pass has to be part of
        // it.
        Send(kFit);
    }
    int64_t Query(uint32_t code)
    {
        // The odd start value shows an unanswered query: the message writes through the pointer,
        // and 0 would look like the proper answer of an empty page.
        int64_t v = 12345;
        LTypedValue m = LTypedValue::Record(code, &v, sizeof v);
        container->HandleEvent(m);
        return v;
    }
    int32_t Rows()
    {
        // An empty page answers 1, so a 0 coming back means that nobody filled in the count.
        int32_t rows = 0;
        LTypedValue m = LTypedValue::Record(kRowCount, &rows, sizeof rows);
        page->HandleEvent(m); // the container's fit asks the page itself
        return rows;
    }
    // Input as the container hands it on (page at the top left, not scrolled).
    uint32_t Input(uint32_t code, float x, float y)
    {
        // Coordinates are cut to whole pixels. A whole-number offset survives this: from x = 60.5
        // a move by 6 goes from 60 to 66, so the drag distances in the tests stay exact.
        LTypedValue m = LTypedValue::Point(code, int32_t(x), int32_t(y));
        return page->OnInput(m);
    }
    void Press(float x, float y) { Input(kLButtonDown, x, y); }
    void MoveTo(float x, float y) { Input(kMouseMove, x, y); }
    void Release(float x, float y) { Input(kLButtonUp, x, y); }
    void Click(float x, float y)
    {
        MoveTo(x, y);
        Press(x, y);
        Release(x, y);
    }
    LSndTranscriptDlgBlock* Block(int i) { return page->BlockAt(i); }
    static float CX(const LSndTranscriptDlgBlock* b) { return (b->GetBounds().x1 + b->GetBounds().x2) / 2; }
    static float CY(const LSndTranscriptDlgBlock* b) { return (b->GetBounds().y1 + b->GetBounds().y2) / 2; }
    void ClickBlock(int i) { Click(CX(Block(i)), CY(Block(i))); }
    std::vector<uint64_t> Notes()
    {
        // Commands pile up in the root in order of arrival, so a test that wants the notes of one
        // action clears root.commands just before it.
        std::vector<uint64_t> out;
        for (const auto& [id, extra] : root.commands)
            if (id == kTranscriptPageId)
                out.push_back(extra);
        return out;
    }
    std::vector<int> Selected()
    {
        // The indices come out in ascending order whatever order the blocks were clicked in, so
        // results compare directly with a sorted list.
        std::vector<int> out;
        for (int i = 0; i < page->CountBlocks(); ++i)
            if (Block(i)->selected)
                out.push_back(i);
        return out;
    }
    uint32_t Key(uint32_t code)
    {
        LTypedValue m(kKeyDown, code, 0);
        return page->OnInput(m);
    }

    // GoogleTest makes a new fixture for each test, so blocks and collected commands start empty.
    // The two pointers below are borrowed from the view tree and are not deleted here.
    viewtest::FocusRoot root{400, 300};
    LSndTranscriptDlgContainerScrollable* container = nullptr;
    LSndTranscriptDlgPage* page = nullptr;
};

// Each word ends where the next begins, and block i starts at i * 1000, so a reported time tells
// which gap was meant: 3000 is the gap between blocks 2 and 3.
const std::vector<Word> kFive = {
    {"alpha", 0, 1000}, {"beta", 1000, 2000}, {"gamma", 2000, 3000}, {"delta", 3000, 4000}, {"epsilon", 4000, 5000}};

TEST_F(TranscriptPage, MetricsComeFromTheFontUnits)
{
    // The root converts 8 pixels a unit across and 16 down.
    EXPECT_EQ(page->metrics.leftMargin, 40);
    // Later tests count on this height: row n begins at n * 24.
    EXPECT_EQ(page->metrics.lineHeight, 24);
    EXPECT_EQ(page->metrics.padding, 2);
    EXPECT_EQ(page->metrics.gap, 8);
    EXPECT_EQ(page->metrics.markerWidth, 20);
    EXPECT_EQ(page->buttonSize, 32);
    EXPECT_EQ(page->buttonGap, 4);
    // Two buttons of 32 with a gap of 4 between them make the width of 68.
    EXPECT_EQ(page->barFrame, (LViewBox{0, 0, 68, 32}));
    ASSERT_EQ(page->buttons.size(), 2u);
    EXPECT_EQ(page->buttons[0].id, 2u) << "move first";
    EXPECT_EQ(page->buttons[1].id, 1u);
}

TEST_F(TranscriptPage, MessagesFillTheBlocksAndQueriesAnswerStoredValues)
{
    EXPECT_EQ(Rows(), 1) << "no blocks";
    EXPECT_EQ(Query(kSelectionStart), 0);
    EXPECT_EQ(Query(kSelectionEnd), 0);
    EXPECT_EQ(Query(kClickedTime), 0);
    EXPECT_EQ(Query(kDropTime), 0);
    Send(kFit);
    EXPECT_EQ(page->bounds, (LViewBox{0, 0, 400, 300})) << "an empty page is as high as the container";
    // A height of 30 is less than the two lines of 48 the page needs, so the scroll bar appears
    // and takes 24 of the 400 pixels.
    SetFrame(container, 0, 0, 400, 30);
    Send(kFit);
    EXPECT_EQ(page->bounds, (LViewBox{0, 0, 376, 48})) << "or two line heights, beside the scroll bar";
    EXPECT_TRUE(container->vBarShown);
    SetFrame(container, 0, 0, 400, 300);

    // The last entry starts and ends at 3000: an entry without length still gets its own block.
    Fill({{"hello world", 0, 900}, {"(Silence)", 900, 2500}, {"again", 2500, 3000}, {"still", 3000, 3000}});
    ASSERT_EQ(page->CountBlocks(), 4);
    EXPECT_FALSE(Block(0)->IsSilence());
    EXPECT_TRUE(Block(1)->IsSilence());
    EXPECT_EQ(Block(1)->start, 900);
    EXPECT_EQ(Block(1)->end, 2500);
    // The silence takes row 1 and pushes "again" to row 2; "still" follows on it.
    EXPECT_EQ(Rows(), 3);
    EXPECT_FLOAT_EQ(Block(1)->GetBounds().y1, 24);
    EXPECT_FLOAT_EQ(Block(2)->GetBounds().y1, 48);
    EXPECT_FLOAT_EQ(Block(2)->GetBounds().x1, 40) << "at the margin";
    // Blocks on one row are a gap apart; the markers sit in the middle.
    const LViewBox a = Block(2)->GetBounds(), b = Block(3)->GetBounds();
    EXPECT_FLOAT_EQ(b.x1 - a.x2, 8);
    EXPECT_FLOAT_EQ(Block(2)->endMarker.CentreX(), a.x2 + 4);
    EXPECT_FLOAT_EQ(Block(3)->startMarker.CentreX(), b.x1 - 4);

}

TEST_F(TranscriptPage, AnUnchangedRefreshKeepsBlocksSelectionAndSerials)
{
    Fill(kFive);
    ClickBlock(1);
    LSndTranscriptDlgBlock* before = Block(1);
    const uint32_t serial = before->serial;
    // The pointer is left over block 3 so that the hover, too, can be seen to outlast the refresh.
    MoveTo(CX(Block(3)), CY(Block(3)));
    ASSERT_TRUE(Block(3)->hovered);

    Fill(kFive);
    EXPECT_EQ(Block(1), before);
    EXPECT_EQ(Block(1)->serial, serial);
    EXPECT_EQ(Selected(), std::vector<int>{1});
    EXPECT_TRUE(Block(3)->hovered);
    EXPECT_FALSE(page->barShown) << "a rebuild hides the action bar";

    // Any difference (here one end time) replaces every block.
    std::vector<Word> changed = kFive;
    std::get<2>(changed[4]) = 5001;
    Fill(changed);
    // The serial is compared instead of the address, because a new block may be allocated where an
    // old one was.
    EXPECT_NE(Block(1)->serial, serial);
    EXPECT_TRUE(Selected().empty());
    // The times equal those of the fill before, 5001 included, and just one text differs, so this
    // shows that texts are compared as well as times.
    const std::vector<Word> otherText = {
        {"alpha", 0, 1000}, {"BETA", 1000, 2000}, {"gamma", 2000, 3000}, {"delta", 3000, 4000},
        {"epsilon", 4000, 5001}};
    const uint32_t s2 = Block(0)->serial;
    Fill(otherText);
    EXPECT_NE(Block(0)->serial, s2);
}

TEST_F(TranscriptPage, FitRunsAgainWhenTheScrollBarAppears)
{
    Fill(kFive);
    EXPECT_FALSE(container->vBarShown);
    EXPECT_FLOAT_EQ(page->bounds.Width(), 400);

    std::vector<Word> many;
    std::vector<std::string> texts;
    for (int i = 0; i < 60; ++i)
        texts.push_back("(Silence)");
    // The addresses are taken in a second loop, once texts has stopped growing: growth can move
    // the strings, and a short string's characters may move with it.
    for (int i = 0; i < 60; ++i)
        many.emplace_back(texts[i].c_str(), i * 10, i * 10 + 10);
    const int fits = container->fits;
    Fill(many);
    EXPECT_EQ(container->fits - fits, 2) << "one pass for the bar, one at the narrower width";
    EXPECT_TRUE(container->vBarShown);
    EXPECT_FLOAT_EQ(page->bounds.Width(), 400 - 24);
    EXPECT_EQ(Rows(), 61);
    // The page is one line higher than its row count: (61 + 1) * 24 = 1488, just as the empty page
    // with 1 row was 48 high.
    EXPECT_FLOAT_EQ(page->bounds.Height(), 62 * 24);
    // The silence runs to the page's width less the right margin.
    EXPECT_FLOAT_EQ(Block(0)->GetBounds().x2, 376 - 40);
}

TEST_F(TranscriptPage, AClickSelectsOneBlockAndShowsTheActionBar)
{
    Fill(kFive);
    ClickBlock(2);
    EXPECT_EQ(Selected(), std::vector<int>{2});
    EXPECT_EQ(Notes(), std::vector<uint64_t>{kTranscriptSelectionChanged});
    EXPECT_EQ(Query(kSelectionStart), 2000);
    EXPECT_EQ(Query(kSelectionEnd), 3000);
    ASSERT_TRUE(page->barShown);
    const LViewBox b = Block(2)->GetBounds();
    // 34 is half the bar's width of 68, so the bar is centred on the block.
    EXPECT_FLOAT_EQ(page->barFrame.x1, (b.x1 + b.x2) / 2 - 34);
    EXPECT_FLOAT_EQ(page->barFrame.y1, b.y2) << "no room above row 0: below";
    // Clicking another replaces the selection; nothing else is reported.
    ClickBlock(4);
    EXPECT_EQ(Selected(), std::vector<int>{4});
    // Clicking empty space clears it and hides the bar.
    root.commands.clear();
    // This point is below row 0, which ends at 24, and below the bar, which hangs from there to
    // 56.
    Click(200, 250);
    EXPECT_TRUE(Selected().empty());
    EXPECT_FALSE(page->barShown);
    EXPECT_TRUE(Notes().empty());
}

TEST_F(TranscriptPage, CommandAddsToTheSelectionAndShiftSelectsARange)
{
    Fill(kFive);
    ClickBlock(0);
    platform::headless::FlagsChanged(platform::kFlagCommand);
    ClickBlock(3);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 3}));
    EXPECT_EQ(Query(kSelectionStart), 3000) << "the reported range is the clicked word's";
    EXPECT_EQ(Query(kSelectionEnd), 4000);

    // Without Command the next click replaces the selection of 0 and 3, which gives the range
    // below a single block to start from.
    platform::headless::FlagsChanged(0);
    ClickBlock(1);
    platform::headless::FlagsChanged(platform::kFlagShift);
    MoveTo(CX(Block(1)), CY(Block(1)));
    Press(CX(Block(1)), CY(Block(1)));
    EXPECT_FALSE(page->barShown) << "a Shift press hides the bar again";
    MoveTo(CX(Block(3)), CY(Block(3)));
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(page->dragging) << "no drag during a range selection";
    // The range is worked out anew from the anchor at each move: crossing from block 3 to block 0
    // drops 2 and 3 and keeps the anchor, block 1.
    MoveTo(CX(Block(0)), CY(Block(0)));
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1}));
    MoveTo(CX(Block(2)), CY(Block(2)));
    root.commands.clear();
    Release(CX(Block(2)), CY(Block(2)));
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
    EXPECT_EQ(Notes(), std::vector<uint64_t>{kTranscriptSelectionChanged});
    // After a range selection the times span all of it, from the start of block 1 to the end of
    // block 2, unlike the Command click above.
    EXPECT_EQ(Query(kSelectionStart), 1000);
    EXPECT_EQ(Query(kSelectionEnd), 3000);
    EXPECT_TRUE(page->barShown) << "the bar comes back at the anchor";
}

TEST_F(TranscriptPage, ADragNeedsMoreThanFivePixels)
{
    Fill(kFive);
    const struct
    {
        int dx, dy;
        // The cases pin down a straight-line distance that must exceed 5. (3, 4) is exactly 5 and
        // does not drag, though its sum is 7; (4, 4) is about 5.7 and does, though neither side
        // passes 5.
        bool drags;
    } cases[] = {{3, 4, false}, {4, 4, true}, {0, 5, false}, {6, 0, true}};
    for (const auto& c : cases) {
        ClickBlock(1);
        const float x = CX(Block(1)), y = CY(Block(1));
        MoveTo(x, y);
        Press(x, y);
        MoveTo(x + float(c.dx), y + float(c.dy));
        EXPECT_EQ(page->dragging, c.drags) << c.dx << "," << c.dy;
        if (c.drags) {
            ASSERT_EQ(page->ghosts.size(), 1u);
            EXPECT_EQ(page->ghosts[0].dx, c.dx);
            EXPECT_EQ(page->ghosts[0].dy, c.dy);
            EXPECT_FALSE(page->barShown);
        }
        Release(x + float(c.dx), y + float(c.dy));
        EXPECT_FALSE(page->dragging);
    }
}

TEST_F(TranscriptPage, DraggingASelectedWordMovesTheWholeEarlierSelection)
{
    Fill(kFive);
    ClickBlock(1);
    platform::headless::FlagsChanged(platform::kFlagCommand);
    ClickBlock(2);
    platform::headless::FlagsChanged(0);
    ASSERT_EQ(Selected(), (std::vector<int>{1, 2}));

    // A plain click and release on a selected word leaves only that word.
    ClickBlock(2);
    EXPECT_EQ(Selected(), std::vector<int>{2});

    platform::headless::FlagsChanged(platform::kFlagCommand);
    // Block 2 alone is selected here, so adding block 1 restores the pair for the drag.
    ClickBlock(1);
    platform::headless::FlagsChanged(0);
    ASSERT_EQ(Selected(), (std::vector<int>{1, 2}));
    const float x = CX(Block(2)), y = CY(Block(2));
    MoveTo(x, y);
    Press(x, y);
    EXPECT_EQ(Selected(), std::vector<int>{2}) << "the press alone selects the word";
    // The move is about 14 pixels, past the threshold. Only now does the selection from before the
    // press come back, so a plain click can still narrow it to one word.
    MoveTo(x + 10, y + 10);
    ASSERT_TRUE(page->dragging);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
    EXPECT_EQ(page->ghosts.size(), 2u);
    Release(x + 10, y + 10);
}

TEST_F(TranscriptPage, ADropReportsTheStartOfTheBlockAfterTheNearestGapOutsideTheSelection)
{
    Fill(kFive);
    // Select 1..2: a Shift press on one, the pointer over the other, the release.
    platform::headless::FlagsChanged(platform::kFlagShift);
    MoveTo(CX(Block(1)), CY(Block(1)));
    Press(CX(Block(1)), CY(Block(1)));
    MoveTo(CX(Block(2)), CY(Block(2)));
    Release(CX(Block(2)), CY(Block(2)));
    platform::headless::FlagsChanged(0);
    ASSERT_EQ(Selected(), (std::vector<int>{1, 2}));
    struct Case
    {
        const char* name;
        const LSndTranscriptDlgEdgeMarker* target;
        int64_t drop;
    };
    // A drop gives the start of the block after the gap, and the last marker, with no block after
    // it, gives the last end, 5000. Inside the selection the answer moves to the gap before it,
    // 1000. The marker addresses stay good through the loop because nothing refills the table.
    const Case cases[] = {
        {"gap before the selection", &Block(0)->endMarker, 1000},
        {"inside the selection", &Block(1)->endMarker, 1000},
        {"gap after the selection", &Block(2)->endMarker, 3000},
        {"a later gap", &Block(3)->endMarker, 4000},
        {"the very first marker", &Block(0)->startMarker, 0},
        {"the very last marker", &Block(4)->endMarker, 5000},
    };
    for (const Case& c : cases) {
        const float x = CX(Block(1)), y = CY(Block(1));
        MoveTo(x, y);
        Press(x, y);
        // Eight pixels down is enough to start the drag, which brings back the selection of 1 and
        // 2 that the press had cut to block 1.
        MoveTo(x, y + 8);
        ASSERT_TRUE(page->dragging) << c.name;
        // Selecting block 1 by pressing it: put the range back for the drag.
        MoveTo(c.target->CentreX(), c.target->CentreY());
        // The marker under the pointer lights up even inside the selection, where the drop is
        // reported for another gap.
        EXPECT_TRUE(c.target->hot) << c.name;
        root.commands.clear();
        Release(c.target->CentreX(), c.target->CentreY());
        EXPECT_EQ(Query(kDropTime), c.drop) << c.name;
        EXPECT_EQ(Notes(), std::vector<uint64_t>{kTranscriptDropped}) << c.name;
        EXPECT_FALSE(c.target->hot);
        EXPECT_FALSE(page->dragging);
    }
}

TEST_F(TranscriptPage, TheActionBarArmsAMoveUntilTheSecondReleaseAndDeletes)
{
    Fill(kFive);
    ClickBlock(3);
    ASSERT_TRUE(page->barShown);
    const auto& move = page->buttons[0];
    // The button's centre is taken while the bar is shown, since its place follows the block that
    // was clicked.
    const float mx = (move.x1 + move.x2) / 2, my = (move.y1 + move.y2) / 2;
    MoveTo(mx, my);
    EXPECT_EQ(page->hoveredButton, 2u);
    // Pressing the move button starts the drag at once, with no distance to pass.
    Press(mx, my);
    EXPECT_TRUE(page->dragging);
    EXPECT_TRUE(page->dropOnSecondClick);
    EXPECT_FALSE(page->barShown);
    Release(mx, my);
    EXPECT_TRUE(page->dragging) << "the first release only arms the drop";
    root.commands.clear();
    const auto* target = &Block(0)->endMarker;
    MoveTo(target->CentreX(), target->CentreY());
    Press(target->CentreX(), target->CentreY());
    EXPECT_TRUE(Selected() == std::vector<int>{3}) << "the press that ends a move selects nothing";
    Release(target->CentreX(), target->CentreY());
    EXPECT_EQ(Notes(), std::vector<uint64_t>{kTranscriptDropped});
    EXPECT_EQ(Query(kDropTime), 1000);

    // The move hid the bar, so another click on a block is needed to bring it back, with its
    // buttons in their new place.
    ClickBlock(2);
    const auto& del = page->buttons[1];
    root.commands.clear();
    Click((del.x1 + del.x2) / 2, (del.y1 + del.y2) / 2);
    EXPECT_EQ(Notes(), std::vector<uint64_t>{kTranscriptDeleteWords});
    EXPECT_FALSE(page->barShown);
    // The page just asks for the deletion. Its own block stays, still selected, until the table is
    // filled again.
    EXPECT_EQ(Selected(), std::vector<int>{2});
}

TEST_F(TranscriptPage, GapMarkersToggleBetweenTheirTwoStates)
{
    Fill(kFive);
    LSndTranscriptDlgEdgeMarker& m = Block(2)->startMarker;
    Click(m.CentreX(), m.CentreY());
    EXPECT_EQ(Notes(), std::vector<uint64_t>{kTranscriptGapClicked});
    // 2000 is both the end of block 1 and the start of block 2, the one time that the gap's two
    // markers share.
    EXPECT_EQ(Query(kClickedTime), 2000);
    EXPECT_TRUE(Block(2)->startMarker.stateB);
    EXPECT_TRUE(Block(1)->endMarker.stateB) << "both markers of the gap";
    EXPECT_FALSE(Block(3)->startMarker.stateB);
    root.commands.clear();
    Click(m.CentreX(), m.CentreY());
    // The note tells the state before the click: the first click found state A and turned it to B,
    // and this one reports B and turns it back.
    EXPECT_EQ(Notes(), std::vector<uint64_t>{kTranscriptGapClickedB});
    EXPECT_TRUE(Block(1)->endMarker.stateA);
    EXPECT_FALSE(Block(1)->endMarker.stateB);
    EXPECT_TRUE(Selected().empty()) << "a marker click selects nothing";

    // The first block's start marker reports its time and keeps its state.
    root.commands.clear();
    LSndTranscriptDlgEdgeMarker& first = Block(0)->startMarker;
    Click(first.CentreX(), first.CentreY());
    EXPECT_EQ(Notes(), std::vector<uint64_t>{kTranscriptGapClicked});
    // The earlier click left 2000 here, so the 0 shows that this click stored its own time.
    EXPECT_EQ(Query(kClickedTime), 0);
    EXPECT_TRUE(first.stateA);
    // Hovering a gap marker lights it; the outer markers never hover.
    MoveTo(Block(3)->startMarker.CentreX(), Block(3)->startMarker.CentreY());
    // Two markers share the gap, and the test accepts either as the one that lights.
    EXPECT_TRUE(Block(2)->endMarker.hover || Block(3)->startMarker.hover);
    MoveTo(first.CentreX(), first.CentreY());
    EXPECT_FALSE(first.hover);
}

TEST_F(TranscriptPage, KeysBecomeNotifications)
{
    Fill(kFive);
    // Modifiers are bits combined with the key in a single code. They must match as well: the same
    // key that deletes alone is not handled with Command.
    const uint32_t cmd = kLKeyCommand, shift = kLKeyShift;
    const struct
    {
        uint32_t code;
        int64_t note; // -1: not handled
    } cases[] = {
        {cmd | 'Z', kTranscriptUndoKey},          {cmd | 'Y', kTranscriptRedoKey},
        {cmd | shift | 'Z', kTranscriptRedoKey},  {0x75000000, kTranscriptDeleteWords},
        {'Z', -1},                                {0x75000000 | cmd, -1},
        {0x33000000, -1},
    };
    for (const auto& c : cases) {
        root.commands.clear();
        const uint32_t r = Key(c.code);
        if (c.note < 0) {
            // A key the page does not use has to be returned as not handled and leave no note
            // behind; checking one without the other would miss half of that.
            EXPECT_EQ(r, kNotHandled) << std::hex << c.code;
            EXPECT_TRUE(Notes().empty());
        } else {
            EXPECT_EQ(r, kHandled) << std::hex << c.code;
            EXPECT_EQ(Notes(), std::vector<uint64_t>{uint64_t(c.note)}) << std::hex << c.code;
        }
    }
    // Entering the page asks for a refresh.
    root.commands.clear();
    LTypedValue enter = LTypedValue::Point(kMouseEntered, 0, 0);
    page->OnInput(enter);
    EXPECT_EQ(Notes(), std::vector<uint64_t>{kTranscriptPointerEntered});
}

} // namespace
