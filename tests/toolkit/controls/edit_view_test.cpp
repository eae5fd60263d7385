// The multi-line editor on the headless backend: filters, the length limit,
// its own undo (text and attribute changes), single-line behaviour, the
// selection kept across focus changes, clicks, line queries, RTF, and the
// one clipboard fields and editors share.

#include "platform/runloop/run_loop.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/text_field.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/edit_view.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/frames/scroll_view.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace {

using Log = std::vector<std::string>;

// Builds the text the window's log holds for a command, so Cmd(950) gives "command 950". The
// prefix has to match the one Commands() filters by.
std::string Cmd(int id)
{
    return "command " + std::to_string(id);
}

class EditViewTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        win.darkTheme = false;
        win.Open({100, 100, 500, 400});
    }
    void TearDown() override
    {
        // The double-click interval is global to the platform layer and one test lowers it to 80
        // ms, so it is put back here for the tests that follow.
        platform::SetDoubleClickIntervalMs(500);
        if (win.IsAlive())
            win.DestroyWindow();
        // Destroying the window can leave posted work behind, which is run before the base fixture
        // is torn down.
        Settle();
        ToolkitUi::TearDown();
    }
    // Steps the loop until no posts are left, including posts made by other posts. It does not
    // wait for timers to fall due; RunFor does that.
    void Settle()
    {
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
    }
    // Runs the loop for real time (timers).
    void RunFor(int ms)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            platform::RunLoop::Step(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    platform::Window* native() { return win.view->GetWindow(); }
    // The default y of 20 and the height of 80 end at 100, so tests that need a second editor
    // place it at 120 and the two do not overlap.
    LCocoaEditViewImpl* Make(int id, LEditFlags flags = {}, int y = 20)
    {
        return LEditView::Create(&win, id, flags, 20, y, 300, 80);
    }
    void Type(const std::string& text)
    {
        for (char c : text) {
            // Looks up the key for the character and translates it without modifiers; a different
            // result means Shift is needed. For 'A' the bare key gives 'a', so Shift is added.
            // This suits single-byte characters reachable with at most Shift.
            uint16_t code = platform::KeyboardLayout::FindKeyCode(char16_t(c));
            bool shifted = platform::KeyboardLayout::Translate(code, 0) != char16_t(c);
            platform::headless::KeyDown(code, shifted ? uint32_t(platform::kFlagShift) : 0u);
        }
    }
    void Key(uint16_t code, uint32_t flags = 0) { platform::headless::KeyDown(code, flags); }
    void Focus(platform::View* v) { native()->MakeFirstResponder(v); }
    // Returns the commands logged since the log was last cleared and then empties the whole log,
    // other entries included. A second call in a row therefore gives an empty list.
    Log Commands()
    {
        Log out;
        for (auto& l : win.log)
            if (l.rfind("command ", 0) == 0)
                out.push_back(l);
        win.log.clear();
        return out;
    }

    RecordingWindow win;
    // Event time in seconds, handed to Press. Adding 5 keeps a press apart from earlier ones,
    // while adding 0.05 places it inside the 80 ms double-click interval used below.
    double clock = 100;
};

TEST_F(EditViewTest, CreateBuildsAScrollViewWithTheIdHoldingTheEditor)
{
    LEditFlags flags;
    flags.verticalScroller = 1;
    LCocoaEditViewImpl* e = Make(40, flags);
    ASSERT_TRUE(e);
    // The id belongs to the scroll view, so LControl::Find returns that, while LEditView::Find
    // goes on to the editor inside it. Tests that remove an editor by id therefore remove its
    // scroll view.
    auto* scroller = dynamic_cast<LCustomCocoaScrollView*>(LControl::Find(win.view.get(), 40));
    ASSERT_TRUE(scroller);
    EXPECT_EQ(scroller->DocumentView(), e);
    EXPECT_EQ(LEditView::Find(win.view.get(), 40), e);
    EXPECT_TRUE(scroller->HasVerticalScroller());
    EXPECT_FALSE(scroller->HasHorizontalScroller());
    EXPECT_EQ(e->Frame().width, scroller->ContentSize().width);
    // A plain text input is no editor.
    LTextInput::CreateAt(&win, 41, 0, 20, 200, 100, 22);
    EXPECT_EQ(LEditView::Find(win.view.get(), 41), nullptr);
}

TEST_F(EditViewTest, FiltersPreferUpperOverLowerOverDigits)
{
    // The rows cover flags set together. Lower case with digits gives "ab1", so the digit filter
    // has no effect once a case filter is set, and all three flags give "AB1" because upper case
    // wins.
    struct Case
    {
        uint8_t lower, upper, digits;
        const char* expected; // after typing A, b, 1
    } cases[] = {
        {0, 0, 0, "Ab1"}, {0, 0, 1, "1"}, {0, 1, 0, "AB1"}, {1, 0, 0, "ab1"},
        {1, 1, 0, "AB1"}, {1, 0, 1, "ab1"}, {1, 1, 1, "AB1"},
    };
    int id = 100;
    for (const Case& c : cases) {
        LEditFlags flags;
        flags.lowerCase = c.lower;
        flags.upperCase = c.upper;
        flags.digitsOnly = c.digits;
        LCocoaEditViewImpl* e = Make(id, flags);
        Focus(e);
        Type("Ab1");
        EXPECT_EQ(e->StringValue(), c.expected) << int(c.lower) << int(c.upper) << int(c.digits);
        // Pasted text goes through the same filter.
        e->setText("");
        platform::WriteTextClipboard(u"xY9");
        Key(platform::KeyboardLayout::FindKeyCode(u'v'), platform::kFlagCommand);
        // Follows the same precedence as typing: "xY9" becomes "XY9" with the upper flag, else
        // "xy9" with the lower flag, else "9" with digits alone.
        std::string pasted = c.upper ? "XY9" : c.lower ? "xy9" : c.digits ? "9" : "xY9";
        EXPECT_EQ(e->StringValue(), pasted);
        // Takes the finished editor out of the window, since the next one is created at the same
        // place. The changing id keeps lookups apart.
        LControl::Find(win.view.get(), id)->RemoveFromSuperview();
        ++id;
    }
}

TEST_F(EditViewTest, TheLengthLimitRefusesReachingItAndSendsTheMaxTextCommand)
{
    // A refused character sends one command, and later characters are tried again. With a limit of
    // 5, typing "abcdef" accepts a to d, refuses e because it would reach 5, and refuses f for the
    // same reason: length 4 and two commands.
    struct Case
    {
        bool singleLine;
        uint32_t limit;   // 0: the editor's own
        size_t preset;    // characters set before typing
        const char* typed;
        size_t expectedLength;
        int maxTextCommands;
    } cases[] = {
        {true, 0, 32765, "x", 32766, 0},  // one below 32767 is fine
        {true, 0, 32765, "xy", 32766, 1}, // reaching 32767 is refused
        {false, 0, 40000, "x", 40001, 0}, // multi-line: no limit
        {false, 5, 0, "abcdef", 4, 2},    // a set limit: below it only
    };
    int id = 200;
    for (const Case& c : cases) {
        LEditFlags flags;
        flags.singleLine = c.singleLine;
        LCocoaEditViewImpl* e = Make(id, flags);
        if (c.limit)
            e->setMaximumTextLength(c.limit);
        LTextInput::SetCommand(&win, id, &kCommandKeyMaxText, 950);
        e->setText(std::string(c.preset, 'a').c_str());
        Focus(e);
        // Setting the text and moving the focus may log commands of their own, so the log is
        // emptied just before typing.
        win.log.clear();
        Type(c.typed);
        EXPECT_EQ(e->Length(), c.expectedLength) << id;
        Log got = Commands();
        EXPECT_EQ(std::count(got.begin(), got.end(), Cmd(950)), c.maxTextCommands) << id;
        LControl::Find(win.view.get(), id)->RemoveFromSuperview();
        ++id;
    }
}

TEST_F(EditViewTest, EachEditorHasItsOwnUndoOfTypingRuns)
{
    LCocoaEditViewImpl* a = Make(300);
    LCocoaEditViewImpl* b = Make(301, {}, 120);
    Focus(a);
    Type("one");
    Focus(b);
    Type("two");
    // A deletion ends the run of typing and opens a step of its own. The first undo below
    // therefore brings back the "o" alone, and the second removes the whole word.
    Key(platform::kKeyDelete);
    EXPECT_EQ(b->StringValue(), "tw");
    EXPECT_EQ(a->undoManager()->UndoCount(), 1u); // a run of typing is one step
    EXPECT_EQ(b->undoManager()->UndoCount(), 2u); // typing, then the deletion
    uint16_t z = platform::KeyboardLayout::FindKeyCode(u'z');
    Key(z, platform::kFlagCommand);
    EXPECT_EQ(b->StringValue(), "two");
    Key(z, platform::kFlagCommand);
    EXPECT_EQ(b->StringValue(), "");
    EXPECT_EQ(a->StringValue(), "one"); // the other editor's history is its own
    // Shift with the undo key redoes. One redo brings back the typing step, giving "two" and not
    // "tw", because the deletion is the later step.
    Key(z, platform::kFlagCommand | platform::kFlagShift);
    EXPECT_EQ(b->StringValue(), "two");
    // The focus decides whose history the key reaches: undo now empties the first editor, while
    // the second keeps the text it has just redone.
    Focus(a);
    Key(z, platform::kFlagCommand);
    EXPECT_EQ(a->StringValue(), "");
    EXPECT_EQ(b->StringValue(), "two");
}

TEST_F(EditViewTest, AttributeChangesUndoByTheirInverseCalls)
{
    LEditFlags flags;
    flags.richText = 1;
    LCocoaEditViewImpl* e = Make(310, flags);
    e->setText("abcdef");
    // The first two characters bold, without an undo step of their own.
    e->setBold(true, {0, 2});
    // Emptying the history keeps the bold of the first two characters as the starting state, so
    // the next undo reverses the wide change and not this one.
    e->undoManager()->RemoveAll();

    // Bold over the mixed range, then undone: the inverse is "not bold" over
    // the whole range, so the first two lose their bold as well.
    e->setBold(true, {0, 6});
    EXPECT_TRUE(e->getBoldForRange({0, 6}));
    ASSERT_TRUE(e->Undo());
    EXPECT_FALSE(e->getBoldForRange({0, 1}));
    EXPECT_FALSE(e->getBoldForRange({0, 2}));
    ASSERT_TRUE(e->Redo());
    EXPECT_TRUE(e->getBoldForRange({0, 6}));

    // Ranges are location and length, so {1, 3} covers "bcd". Alignment is set over the empty
    // range {2, 0} and read back at {0, 1}, because it belongs to the paragraph and not to single
    // characters.
    struct Case
    {
        const char* name;
        std::function<void()> set;
        // Is expected to be false again after Undo, so a new row has to set a value that the text
        // does not already have.
        std::function<bool()> changed;
    } cases[] = {
        {"italic", [&] { e->setItalic(true, {1, 3}); }, [&] { return e->getItalicForRange({1, 3}); }},
        {"underline", [&] { e->setUnderline(true, {1, 3}); }, [&] { return e->getUnderlineForRange({1, 3}); }},
        {"strike", [&] { e->setStrikeOut(true, {1, 3}); }, [&] { return e->getStrikeOutForRange({1, 3}); }},
        {"size", [&] { e->setFontSize(24, {1, 3}); }, [&] { return e->getFontSizeForRange({1, 3}) == 24; }},
        {"family", [&] { e->setFont("DejaVu Serif", {1, 3}); },
         [&] {
             char f[260];
             return e->getFontForRange({1, 3}, f) && std::string(f) == "DejaVu Serif";
         }},
        {"colour", [&] {
             platform::TextRgb red{1, 0, 0};
             e->setFontColor(&red, {1, 3});
         },
         [&] { return e->getFontColorForRange({1, 3}) == platform::TextRgb{1, 0, 0}; }},
        {"alignment", [&] { e->setAlignmentX(2, {2, 0}); }, [&] { return e->getAlignmentX({0, 1}) == 2; }},
        {"indent", [&] { e->setFirstLineHeadIndent(12, {0, 6}); },
         [&] { return e->getFirstLineHeadIndent({0, 1}) == 12; }},
    };
    for (const Case& c : cases) {
        // The count is taken afresh for each row because the closing Redo leaves the row's change
        // applied and its step in the history.
        size_t steps = e->undoManager()->UndoCount();
        c.set();
        EXPECT_TRUE(c.changed()) << c.name;
        EXPECT_EQ(e->undoManager()->UndoCount(), steps + 1) << c.name;
        ASSERT_TRUE(e->Undo()) << c.name;
        EXPECT_FALSE(c.changed()) << c.name;
        ASSERT_TRUE(e->Redo()) << c.name;
        EXPECT_TRUE(c.changed()) << c.name;
    }
    // A range past the text changes nothing and records nothing.
    size_t steps = e->undoManager()->UndoCount();
    // The range would end at 9 while the text has 6 characters. It is refused as a whole, not cut
    // down to the two characters that do exist.
    e->setItalic(false, {4, 5});
    EXPECT_EQ(e->undoManager()->UndoCount(), steps);
    EXPECT_FALSE(e->getBoldForRange({4, 5}));
}

int gEditorsGone = 0;

// Counts destructions in a global, since the object itself can't be asked once it is gone. The
// test sets the counter to 0 before it creates an editor.
struct CountedEditor : LCocoaEditViewImpl
{
    using LCocoaEditViewImpl::LCocoaEditViewImpl;
    ~CountedEditor() override { ++gEditorsGone; }
};

TEST(EditViewLifetime, AnEditorWithAnUndoHistoryIsReleased)
{
    gEditorsGone = 0;
    {
        // This is the one reference the test holds, and it ends with the inner scope. An undo step
        // that kept a strong reference to its editor would form a cycle, and the counter would
        // stay at 0.
        auto e = platform::MakeRef<CountedEditor>(platform::Rect{0, 0, 100, 40}, nullptr, LEditFlags{});
        e->ReplaceFromUser(0, 0, u"abc");
        e->InsertText(u"d");
        e->setBold(true, {0, 2});
        e->setAlignmentX(1, {0, 1});
        // Four edits were made, but the insertion may join the typing before it, so at least three
        // steps are asked for.
        ASSERT_GE(e->undoManager()->UndoCount(), 3u);
        // Moves one step over to the redo side, so that both directions hold entries when the
        // editor is released.
        e->Undo();
    }
    EXPECT_EQ(gEditorsGone, 1);
}

TEST_F(EditViewTest, SingleLineSwallowsReturnAndTabAndSetsLineFeedsAsSpaces)
{
    LEditFlags single;
    single.singleLine = 1;
    LCocoaEditViewImpl* s = Make(320, single);
    LCocoaEditViewImpl* m = Make(321, {}, 120);
    s->setText("a\nb");
    EXPECT_EQ(s->StringValue(), "a b");
    m->setText("a\nb");
    EXPECT_EQ(m->StringValue(), "a\nb");
    // Both editors get the same keys: x, Return, Tab, y. The single-line one drops the middle two
    // and ends with "xy"; the other inserts them as a line feed and a tab.
    for (LCocoaEditViewImpl* e : {s, m}) {
        e->setText("");
        Focus(e);
        Type("x");
        Key(platform::kKeyReturn);
        Key(platform::kKeyTab);
        Type("y");
        EXPECT_EQ(native()->FirstResponder(), e); // the focus stays
    }
    EXPECT_EQ(s->StringValue(), "xy");
    EXPECT_EQ(m->StringValue(), "x\n\ty");
}

TEST_F(EditViewTest, TheSelectionIsKeptAcrossFocusChanges)
{
    LCocoaEditViewImpl* e = Make(330);
    LCocoaEditViewImpl* other = Make(331, {}, 120);
    LTextInput::SetCommand(&win, 330, &kCommandKeyKillFocus, 960);
    LTextInput::SetCommand(&win, 330, &kCommandKeySetFocus, 961);
    e->setText("hello world");
    Focus(e);
    e->SetSelectionFromUser(6, 11);
    win.log.clear();

    // The saved selection is 6 to 11, the word "world". A proposed caret at 8 or at the end, 11,
    // leaves it alone, while one at 2 lies outside and replaces it.
    struct Case
    {
        const char* name;
        size_t proposeStart, proposeEnd;
        bool keyReleaseFirst;
        size_t start, end;
    } cases[] = {
        {"click inside keeps it", 8, 8, false, 6, 11},
        {"click at its end keeps it", 11, 11, false, 6, 11},
        {"click elsewhere places the caret", 2, 2, false, 2, 2},
        {"after a key release the click counts", 8, 8, true, 8, 8},
    };
    for (const Case& c : cases) {
        e->SetSelection(6, 11);
        // Leaving the editor sends 960 and saves the selection; coming back sends 961 and restores
        // it. Both commands are expected in that order.
        Focus(other);
        Focus(e);
        EXPECT_EQ(Commands(), (Log{Cmd(960), Cmd(961)})) << c.name;
        EXPECT_EQ(e->SelectionStart(), 6u) << c.name;
        EXPECT_EQ(e->SelectionEnd(), 11u) << c.name;
        // Releasing a key after the focus returns ends the protection of the saved selection, so
        // the same position 8 that was ignored in the first row now places the caret.
        if (c.keyReleaseFirst)
            platform::headless::KeyUp(platform::KeyboardLayout::FindKeyCode(u'q'));
        e->SetSelectionFromUser(c.proposeStart, c.proposeEnd);
        EXPECT_EQ(e->SelectionStart(), c.start) << c.name;
        EXPECT_EQ(e->SelectionEnd(), c.end) << c.name;
        // Clears the flag by hand, so that a selection still protected in one row does not affect
        // the next.
        e->bValidSavedSelectionRange = false;
        win.log.clear();
    }
    // A saved selection beyond a shortened text is forgotten.
    e->SetSelection(6, 11);
    // Losing the focus saves 6 to 11. The text is then cut to two characters, so that range no
    // longer fits when the focus returns.
    Focus(other);
    e->setText("hi");
    Focus(e);
    EXPECT_FALSE(e->bValidSavedSelectionRange);
}

TEST_F(EditViewTest, ASingleClickIsSentOnlyAfterTheDoubleClickInterval)
{
    platform::SetDoubleClickIntervalMs(80);
    LCocoaEditViewImpl* e = Make(340);
    LTextInput::SetCommand(&win, 340, &kCommandKeyClick, 970);
    LTextInput::SetCommand(&win, 340, &kCommandKeyDoubleClick, 971);
    platform::Point p = platform::headless::ViewPoint(e, {10, 10});
    win.log.clear();
    platform::headless::Press(native(), p, platform::headless::Button::Left, 0, clock += 5);
    platform::headless::Release(native(), p);
    // Runs posted work without waiting, which shows that the click command depends on the timer
    // and not on a post. The 200 ms run that follows is well past the 80 ms interval.
    Settle();
    EXPECT_EQ(Commands(), Log{}); // not yet
    RunFor(200);
    EXPECT_EQ(Commands(), (Log{Cmd(970)}));
    EXPECT_EQ(native()->FirstResponder(), e);

    // A second click within the interval: the double click at once, and no
    // single click after.
    platform::headless::Press(native(), p, platform::headless::Button::Left, 0, clock += 5);
    platform::headless::Release(native(), p);
    // Comes 0.05 s after the previous press, within the interval. The pending single click is
    // dropped, so the later 200 ms run finds nothing to send.
    platform::headless::Press(native(), p, platform::headless::Button::Left, 0, clock += 0.05);
    platform::headless::Release(native(), p);
    EXPECT_EQ(Commands(), (Log{Cmd(971)}));
    RunFor(200);
    EXPECT_EQ(Commands(), Log{});

    // A disabled editor ignores presses.
    LControl::Enable(&win, 340, false);
    platform::headless::Press(native(), p, platform::headless::Button::Left, 0, clock += 5);
    platform::headless::Release(native(), p);
    RunFor(200);
    EXPECT_EQ(Commands(), Log{});
}

TEST_F(EditViewTest, ARightClickSendsItsCommandElseAsksForTheContextMenu)
{
    LCocoaEditViewImpl* bound = Make(350);
    LCocoaEditViewImpl* unbound = Make(351, {}, 120);
    LTextInput::SetCommand(&win, 350, &kCommandKeyRightClick, 980);
    win.log.clear();
    platform::Point p = platform::headless::ViewPoint(bound, {10, 10});
    platform::headless::Press(native(), p, platform::headless::Button::Right, 0, clock += 5);
    platform::headless::Release(native(), p, platform::headless::Button::Right);
    EXPECT_EQ(Commands(), (Log{Cmd(980)}));
    EXPECT_FALSE(bound->wantsContextMenu);
    p = platform::headless::ViewPoint(unbound, {10, 10});
    platform::headless::Press(native(), p, platform::headless::Button::Right, 0, clock += 5);
    platform::headless::Release(native(), p, platform::headless::Button::Right);
    EXPECT_EQ(Commands(), Log{});
    // The flag is raised where no right-click command is bound; the bound editor above sends 980
    // and leaves its flag down.
    EXPECT_TRUE(unbound->wantsContextMenu);
}

TEST_F(EditViewTest, SelectionRangeAnswersTheCharacterBeforeTheCaret)
{
    struct Case
    {
        const char* text;
        size_t start, end;
        LRange expected;
    } cases[] = {
        {"abcd", 3, 3, {2, 1}}, // caret after the third character
        {"abcd", 0, 0, {0, 1}}, // at 0: the first character
        {"abcd", 4, 4, {3, 1}},
        {"abcd", 1, 3, {1, 2}}, // a real selection as it is
        {"", 0, 0, {0, 0}},     // empty text
    };
    LCocoaEditViewImpl* e = Make(360);
    for (const Case& c : cases) {
        e->setText(c.text);
        e->SetSelection(c.start, c.end);
        // The answer alone does not tell a caret from a selection: a caret at 3 gives {2, 1}, and
        // so does selecting the third character.
        LRange r = e->getSelectionRange();
        EXPECT_EQ(r.location, c.expected.location) << c.text << " " << c.start;
        EXPECT_EQ(r.length, c.expected.length) << c.text << " " << c.start;
    }
}

TEST_F(EditViewTest, LineQueriesCountUtf16Units)
{
    LCocoaEditViewImpl* e = Make(370);
    struct Case
    {
        const char* text;
        int lines;
        int line, charIndexOfLine;
        int index, lineLength, lineOfIndex;
    } cases[] = {
        {"ab\ncd", 2, 1, 3, 4, 2, 1},
        {"ab\ncd", 2, 5, 0, 1, 3, 0},          // line 5 of two lines: 0
        {"ab\ncd", 2, 0, 0, 99, 0, 0},         // an index beyond the text
        {"a\xF0\x9F\x98\x80\nb", 2, 1, 4, 1, 4, 0}, // the emoji is two units
        {"a\r\nb\n", 2, 1, 3, 2, 3, 0},        // CR LF is one break
        {"", 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        e->setText(c.text);
        EXPECT_EQ(e->getNumberOfLinesBasedOnLineBreaks(), c.lines) << c.text;
        EXPECT_EQ(e->getCharIndexOfLine(c.line), c.charIndexOfLine) << c.text;
        EXPECT_EQ(e->getLineLength(c.index), c.lineLength) << c.text;
        EXPECT_EQ(e->getLineFromCharIndex(c.index), c.lineOfIndex) << c.text;
    }
}

TEST_F(EditViewTest, TextChangesSendTheBoundCommandOrTheId)
{
    LEditFlags rich;
    rich.richText = 1;
    LCocoaEditViewImpl* plain = Make(380);
    LCocoaEditViewImpl* styled = Make(381, rich, 120);
    win.log.clear();
    // A plain editor counts only changes while it has the focus.
    plain->setText("x");
    EXPECT_EQ(Commands(), Log{});
    EXPECT_FALSE(plain->isTextChanged());
    // The rich editor reports a change made by code without having the focus, and with no command
    // bound it sends its own id, 381.
    styled->setText("x");
    EXPECT_EQ(Commands(), (Log{Cmd(381)}));
    EXPECT_TRUE(styled->isTextChanged());
    LTextInput::SetCommand(&win, 380, &kCommandKeyTextChange, 990);
    Focus(plain);
    win.log.clear();
    Type("y");
    Log got = Commands();
    // Looks for the bound command anywhere in the list, so other commands sent during typing do
    // not fail the test.
    EXPECT_NE(std::find(got.begin(), got.end(), Cmd(990)), got.end());
    EXPECT_TRUE(plain->isTextChanged());
}

TEST_F(EditViewTest, TextAccessorsTryTheEditorFirst)
{
    Make(390);
    // The id names the scroll view, yet the field accessors reach the text of the editor inside
    // it.
    LTextField::SetText(&win, 390, "12 apples");
    char buffer[260];
    EXPECT_STREQ(LTextField::GetText(&win, 390, buffer, sizeof buffer), "12 apples");
    EXPECT_EQ(LTextField::GetInt(&win, 390), 12);
    EXPECT_EQ(LControl::GetTextLength(&win, 390), 9u);
    LTextField::SetInt(&win, 390, -7);
    std::string text;
    LTextField::GetTextLong(&win, 390, &text);
    EXPECT_EQ(text, "-7");
    // 300 bytes are cut to 259, never inside a character.
    std::string longText;
    for (int i = 0; i < 150; ++i)
        longText += "\xC3\xA9"; // two bytes each
    LTextField::SetText(&win, 390, longText.c_str());
    // The buffer has room for 259 bytes and the terminator. Byte 259 would be the first half of
    // the 130th character, so 129 whole characters remain, which is 258 bytes.
    EXPECT_EQ(strlen(LTextField::GetText(&win, 390, buffer, sizeof buffer)), 258u);
}

TEST_F(EditViewTest, RtfRoundTripKeepsTheEditorsAttributes)
{
    LEditFlags rich;
    rich.richText = 1;
    LCocoaEditViewImpl* e = Make(400, rich);
    e->setText("Bold italic {x}\nCentred caf\xC3\xA9 \xE2\x82\xAC\nplain");
    // Offsets count UTF-16 units. The first paragraph with its break takes 16, so {16, 7} is
    // "Centred" and {24, 4} is the accented word, whose last letter is one unit. {12, 3}
    // underlines the braces, which RTF has to escape.
    e->setBold(true, {0, 4});
    e->setItalic(true, {5, 6});
    e->setUnderline(true, {12, 3});
    e->setStrikeOut(true, {0, 2});
    e->setFontSize(18, {5, 6});
    e->setFont("DejaVu Serif", {16, 7});
    // RTF stores colour components as whole numbers from 0 to 255. The grey is an exact multiple
    // of 1/255, so it can come back equal in the style comparison below.
    platform::TextRgb red{1, 0, 0}, grey{0x40 / 255.0, 0x40 / 255.0, 0x40 / 255.0};
    e->setFontColor(&red, {16, 7});
    e->setBackColor(&grey, {24, 4});
    e->setAlignmentX(1, {16, 1});
    e->setFirstLineHeadIndent(12, {16, 1});
    e->setParagraphSpaceBefore(6, {16, 1});
    // RTF measures paragraph spacing in twentieths of a point, so 3.5 is stored as 70 and returns
    // without rounding.
    e->setParagraphSpaceAfter(3.5, {16, 1});
    std::string rtf;
    e->getRTFTextLong(&rtf);
    ASSERT_EQ(rtf.rfind("{\\rtf1", 0), 0u);

    LCocoaEditViewImpl* back = Make(401, rich, 120);
    ASSERT_TRUE(back->setRTFText(rtf.data(), rtf.size()));
    EXPECT_EQ(back->Text16(), e->Text16());
    EXPECT_TRUE(back->CharStyles() == e->CharStyles());
    EXPECT_TRUE(back->ParaStyles() == e->ParaStyles());
    EXPECT_EQ(back->getAlignmentX({16, 1}), 1);
    EXPECT_EQ(back->getAlignmentX({0, 1}), -1); // the first paragraph has no style
    EXPECT_EQ(back->getParagraphSpaceAfter({17, 1}), 3.5);

    // Through a file as well; an unreadable file changes nothing.
    std::string path = testing::TempDir() + "klangor_edit_view.rtf";
    {
        // The inner scope closes the stream, which writes out its buffer before the editor reads
        // the file.
        std::ofstream out(path, std::ios::binary);
        out << rtf;
    }
    // Replaces the text first, so the comparison after loading can't pass on what was already
    // there.
    back->setText("gone");
    back->setRTFTextFromFile(path.c_str());
    EXPECT_EQ(back->Text16(), e->Text16());
    back->setRTFTextFromFile((path + ".missing").c_str());
    EXPECT_EQ(back->Text16(), e->Text16());
    std::remove(path.c_str());
    // Not RTF: nothing changes.
    EXPECT_FALSE(back->setRTFText("plain", 5));
    EXPECT_EQ(back->Text16(), e->Text16());
}

TEST_F(EditViewTest, RtfOfAnotherWriterReadsItsCommonControlWords)
{
    // Hand-written the way common word processors write: a font and colour
    // table, \plain, hex escapes, \u with a fallback, \line and a skipped
    // destination.
    const char* rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}{\\f1\\fswiss Arial;}}"
                      "{\\colortbl;\\red0\\green0\\blue255;}{\\*\\generator Writer;}"
                      "\\pard\\qr\\f1\\fs24 caf\\'e9 \\b bold\\b0  \\cf1 blue\\cf0 \\u8364?\\line x\\par}";
    LEditFlags rich;
    rich.richText = 1;
    LCocoaEditViewImpl* e = Make(410, rich);
    ASSERT_TRUE(e->setRTFText(rtf, strlen(rtf)));
    EXPECT_EQ(e->StringValue(), "caf\xC3\xA9 bold blue\xE2\x82\xAC\nx\n");
    // "bold" starts after the five units of the first word and its space, at 5 to 8. Unit 9 is the
    // space behind \b0, and "blue" is at 10 to 13.
    EXPECT_TRUE(e->getBoldForRange({5, 4}));
    EXPECT_FALSE(e->getBoldForRange({9, 1}));
    EXPECT_EQ(e->getFontColorForRange({10, 4}), (platform::TextRgb{0, 0, 1}));
    // \fs counts half points, so 24 means 12 points.
    EXPECT_EQ(e->getFontSizeForRange({0, 1}), 12);
    char family[260];
    ASSERT_TRUE(e->getFontForRange({0, 4}, family));
    EXPECT_STREQ(family, "Arial");
    // \qr aligns to the right, which the editor reports as 2.
    EXPECT_EQ(e->getAlignmentX({0, 1}), 2);
}

TEST_F(EditViewTest, FieldsAndEditorsShareTheGeneralPasteboard)
{
    LCocoaEditViewImpl* e = Make(420);
    LTextInput::CreateAt(&win, 421, 0, 20, 200, 100, 22);
    auto* field = static_cast<platform::TextField*>(LControl::Find(win.view.get(), 421));
    uint16_t c = platform::KeyboardLayout::FindKeyCode(u'c');
    uint16_t v = platform::KeyboardLayout::FindKeyCode(u'v');

    // Copied in a field: on the pasteboard as UTF-8 text.
    Focus(field);
    Type("from field");
    field->SelectAll();
    Key(c, platform::kFlagCommand);
    std::vector<uint8_t> bytes;
    // Reads the raw item instead of going through a paste, so the flavour and the bytes are
    // checked independently of the controls.
    ASSERT_EQ(platform::Pasteboard::General().CopyItemFlavorData(1, platform::uti::kUTF8PlainText, &bytes),
              platform::kPasteboardOk);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "from field");
    // Pasted into the editor.
    Focus(e);
    Key(v, platform::kFlagCommand);
    EXPECT_EQ(e->StringValue(), "from field");

    // Put on the pasteboard by someone else: both paste it.
    platform::Pasteboard::General().Clear();
    std::string text = "board";
    platform::Pasteboard::General().PutItemFlavor(1, platform::uti::kUTF8PlainText, text.data(), text.size());
    e->setText("");
    Key(v, platform::kFlagCommand);
    EXPECT_EQ(e->StringValue(), "board");
    Focus(field);
    // Selecting the field's old text makes the paste replace it; otherwise "board" would be added
    // to "from field".
    field->SelectAll();
    Key(v, platform::kFlagCommand);
    EXPECT_EQ(field->StringValue(), "board");

    // Copied in the editor: the field pastes it.
    Focus(e);
    // Units 1 up to but not including 4 of "board" are "oar", so the copy takes the selection and
    // not the whole text.
    e->SetSelection(1, 4);
    Key(c, platform::kFlagCommand);
    Focus(field);
    field->SelectAll();
    Key(v, platform::kFlagCommand);
    EXPECT_EQ(field->StringValue(), "oar");
}

} // namespace
