// The custom-drawn text field on the headless backend: messages and injected
// input drive it, a second program (the clipboard peer) copies and pastes
// beside it, and its drawing is checked pixel by pixel in a bitmap.

#include "toolkit/paint/widgets/text_edit.h"

#include "platform/ui/clipboard.h"
#include "platform/ui/cursor.h"
#include "platform/ui/headless/clipboard_peer.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "toolkit/paint/views/view_window.h"
#include "toolkit/paint/widgets/focus_traversal.h"
#include "toolkit/window/transfer/clipboard.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;
using viewtest::Bitmap;
using viewtest::TestRoot;
using Rgb = std::array<int, 3>;

// Fixes the size so that the fixture can hold the root as a plain member. The drawing tests use
// bitmaps of the same 300 x 100, so root coordinates are pixel coordinates there.
struct EditRoot : viewtest::FocusRoot
{
    EditRoot() : FocusRoot(300, 100) {}
};

// The key code sits in the top byte and the modifiers below it: 0x10000 is command, 0x20000 shift,
// 0x100000 control. Shortcuts carry their letter in the low bits, so 0x10041 is command+A.
uint32_t Key(LViewTextEdit* e, uint32_t key)
{
    LTypedValue m(kKeyDown, key, 0);
    return e->OnInput(m);
}

// Takes 32 bits because a character message may also carry a shortcut's modifier or a bare key
// code, as the table of the dialog's keys shows.
uint32_t Char(LViewTextEdit* e, uint32_t c)
{
    LTypedValue m(kChar, c, 0);
    return e->OnInput(m);
}

// Sends one character per byte, so only ASCII works: the two bytes of "é" would arrive as two
// characters.
void Type(LViewTextEdit* e, const char* ascii)
{
    for (const char* p = ascii; *p; ++p)
        Char(e, uint8_t(*p));
}

// The size stays 0; the text is passed by address alone and ends at its NUL.
void Send(LViewTextEdit* e, uint32_t code, const char* text)
{
    LTypedValue m(code, uint64_t(reinterpret_cast<uintptr_t>(text)), 0);
    e->HandleEvent(m);
}

// The long form also puts the caret at the end, which the short form does not. Tests use it to
// start from a known state.
void SetLong(LViewTextEdit* e, const char* text)
{
    Send(e, kSetLongText, text);
}

std::string Text(LViewTextEdit* e)
{
    return e->TextUtf8().Text();
}

// For the switches whose message carries just 1 or 0: read-only, digits only, enabled.
void SetFlag(LViewTextEdit* e, uint32_t code, bool on)
{
    LTypedValue m(code, on ? 1 : 0, 0);
    e->HandleEvent(m);
}

// Calls the field directly with a point in its own coordinates, so the root does no hit testing.
// The default y of 10 lies inside the field's height of 29.
uint32_t Mouse(LViewTextEdit* e, uint32_t code, int x, int y = 10)
{
    LTypedValue m = LTypedValue::Point(code, x, y);
    return e->OnInput(m);
}

std::vector<uint8_t> Bytes(const std::string& s)
{
    return {s.begin(), s.end()};
}

// Copies the units in the machine's own byte order, two bytes each, to compare them with clipboard
// data.
std::vector<uint8_t> Bytes16(const std::u16string& s)
{
    std::vector<uint8_t> out(s.size() * 2);
    std::memcpy(out.data(), s.data(), out.size());
    return out;
}

// Steps the loop until a step reports that nothing was left to do, so that posted clipboard work
// is finished before a test looks at the result.
void Drain()
{
    while (platform::RunLoop::Step(false)) {
    }
}

class TextEdit : public testing::Test
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        // The height of 29 comes back in the drawing tests, where the band and the caret leave out
        // 15 percent, 0.15 * 29 = 4.35, at the top and at the bottom.
        edit = root.AddTextEditView(42, {10, 10, 209, 39});
    }
    EditRoot root;
    LViewTextEdit* edit = nullptr;
};

TEST_F(TextEdit, KeyTable)
{
    // Marks a row without a selection; as a position it could not occur.
    constexpr int kNone = -1;
    struct Row
    {
        const char* what;
        const char* text;
        int caret, extendTo; // the state before the key
        uint32_t key;
        // Command+Backspace at the end of "hello world" takes "world" and the space before it,
        // leaving "hello". Right after a space it takes that space only, so "one two" with the
        // caret at 4 becomes "onetwo".
        const char* wantText;
        // Equal start and end mean that no selection is expected; the zeros in such rows are not
        // positions.
        uint32_t wantCaret, wantStart, wantEnd;
        // An editing key sends one command even if it finds nothing to delete. Moving and
        // selecting send none, nor does an editing key in a read-only field.
        size_t commands;
        bool readOnly;
    } rows[] = {
        {"command+backspace after a word", "hello world", 11, kNone, 0x33010000, "hello", 5, 0, 0, 1, false},
        {"command+backspace right after a space", "hello ", 6, kNone, 0x33010000, "hello", 5, 0, 0, 1, false},
        {"command+backspace right after an inner space", "one two", 4, kNone, 0x33010000, "onetwo", 3, 0, 0, 1,
         false},
        {"command+backspace without a space", "hello", 5, kNone, 0x33010000, "", 0, 0, 0, 1, false},
        {"backspace", "abc", 2, kNone, 0x33000000, "ac", 1, 0, 0, 1, false},
        {"backspace at 0 still sends", "abc", 0, kNone, 0x33000000, "abc", 0, 0, 0, 1, false},
        {"backspace takes the selection", "abc", 1, 3, 0x33000000, "a", 1, 0, 0, 1, false},
        {"forward delete", "abc", 1, kNone, 0x75000000, "ac", 1, 0, 0, 1, false},
        {"forward delete at the end", "abc", 3, kNone, 0x75000000, "abc", 3, 0, 0, 1, false},
        {"command+forward delete: word and spaces", "one  two three", 0, kNone, 0x75010000, "two three", 0, 0, 0, 1,
         false},
        {"command+forward delete at a space", "one two", 3, kNone, 0x75010000, "onetwo", 3, 0, 0, 1, false},
        {"home", "hello", 3, kNone, 0x73000000, "hello", 0, 0, 0, 0, false},
        {"shift+home", "hello", 3, kNone, 0x73020000, "hello", 0, 0, 3, 0, false},
        {"end", "hello", 1, kNone, 0x77000000, "hello", 5, 0, 0, 0, false},
        {"shift+end", "hello", 1, kNone, 0x77020000, "hello", 5, 1, 5, 0, false},
        {"left goes to the selection's start", "hello", 4, 2, 0x7B000000, "hello", 2, 0, 0, 0, false},
        {"right clears the selection and steps", "hello", 4, 2, 0x7C000000, "hello", 3, 0, 0, 0, false},
        {"left at 0", "hello", 0, kNone, 0x7B000000, "hello", 0, 0, 0, 0, false},
        {"right at the end", "hello", 5, kNone, 0x7C000000, "hello", 5, 0, 0, 0, false},
        {"shift+left", "hello", 2, kNone, 0x7B020000, "hello", 1, 1, 2, 0, false},
        {"shift+right", "hello", 4, kNone, 0x7C020000, "hello", 5, 4, 5, 0, false},
        {"shift+right at the end", "hello", 5, kNone, 0x7C020000, "hello", 5, 0, 0, 0, false},
        {"command+left from the end", "one two three", 13, kNone, 0x7B010000, "one two three", 8, 0, 0, 0, false},
        {"command+left over trailing spaces", "one two  ", 9, kNone, 0x7B010000, "one two  ", 4, 0, 0, 0, false},
        {"command+left inside the first word", "one two", 2, kNone, 0x7B010000, "one two", 0, 0, 0, 0, false},
        {"command+right from 0", "one two three", 0, kNone, 0x7C010000, "one two three", 4, 0, 0, 0, false},
        {"command+right from a word start", "one two three", 4, kNone, 0x7C010000, "one two three", 8, 0, 0, 0,
         false},
        {"command+right in the last word", "one two three", 8, kNone, 0x7C010000, "one two three", 13, 0, 0, 0,
         false},
        {"shift+command+right", "one two", 0, kNone, 0x7C030000, "one two", 4, 0, 4, 0, false},
        {"shift+command+left", "one two", 7, kNone, 0x7B030000, "one two", 4, 4, 7, 0, false},
        {"command+A", "hello", 2, kNone, 0x10041, "hello", 5, 0, 5, 0, false},
        {"read-only backspace", "abc", 2, kNone, 0x33000000, "abc", 2, 0, 0, 0, true},
        {"read-only command+backspace", "a b", 3, kNone, 0x33010000, "a b", 3, 0, 0, 0, true},
        {"read-only forward delete", "abc", 0, kNone, 0x75000000, "abc", 0, 0, 0, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Set before the text on purpose or not, read-only does not stop SetLong below: the flag
        // blocks the user's edits, not messages.
        SetFlag(edit, kSetReadOnly, r.readOnly);
        SetLong(edit, r.text);
        // Places the caret without a selection. A following move with `true` keeps this position
        // as the fixed end, so 4 and then 2 select 2..4 with the caret at 2. Right then steps from
        // 2 to 3, not from 4.
        edit->MoveCaret(uint32_t(r.caret), false, false);
        if (r.extendTo != kNone)
            edit->MoveCaret(uint32_t(r.extendTo), true, false);
        // Cleared after the setup, so that only the key's own commands are counted.
        root.commands.clear();
        EXPECT_EQ(kHandled, Key(edit, r.key));
        EXPECT_EQ(r.wantText, Text(edit));
        EXPECT_EQ(r.wantCaret, edit->caret);
        // The band is the drawn rectangle of the selection and is kept beside the positions, so
        // both have to be checked: a band left over would still be painted.
        if (r.wantStart == r.wantEnd) {
            EXPECT_FALSE(edit->HasSelection());
            EXPECT_TRUE(edit->band.IsEmpty()) << "no band is left behind";
        } else {
            EXPECT_FALSE(edit->band.IsEmpty());
            EXPECT_EQ(r.wantStart, edit->SelectionStart());
            EXPECT_EQ(r.wantEnd, edit->SelectionEnd());
        }
        EXPECT_EQ(r.commands, root.commands.size());
        for (auto& c : root.commands)
            EXPECT_EQ((std::pair<int32_t, uint64_t>{42, 0}), c);
    }
}

TEST_F(TextEdit, TypedCharactersAndTheKeysTheDialogKeeps)
{
    float x0 = edit->caretX;
    // Widths measured without trailing blanks would leave the caret where it was in the empty
    // field.
    Char(edit, ' ');
    Char(edit, ' ');
    EXPECT_GT(edit->caretX, x0 + 4) << "a trailing space moves the caret";
    SetLong(edit, "");
    root.commands.clear();
    Type(edit, "ab1");
    EXPECT_EQ("ab1", Text(edit));
    EXPECT_EQ(3u, edit->caret);
    EXPECT_EQ(3u, root.commands.size()) << "every typed character is a user edit";

    struct Row
    {
        const char* what;
        uint32_t code; // input code
        uint64_t value;
        // kNotHandled lets the key travel on to the dialog. kHandled without a change means that
        // the field swallowed it, as with control character 7.
        uint32_t result;
        bool digitsOnly, readOnly;
        const char* want;
        size_t commands;
    } rows[] = {
        {"return as a character", kChar, '\r', kNotHandled, false, false, "ab1", 0},
        {"tab as a character", kChar, '\t', kNotHandled, false, false, "ab1", 0},
        {"return by its key code", kChar, 0x24000000, kNotHandled, false, false, "ab1", 0},
        {"return key down", kKeyDown, 0x24000000, kNotHandled, false, false, "ab1", 0},
        {"tab key down", kKeyDown, 0x30000000, kNotHandled, false, false, "ab1", 0},
        {"another control character", kChar, 7, kHandled, false, false, "ab1", 0},
        {"a shortcut the field does not take", kChar, 0x10058, kNotHandled, false, false, "ab1", 0},
        {"a control shortcut", kChar, 0x100051, kNotHandled, false, false, "ab1", 0},
        {"a letter, digits only", kChar, 'x', kHandled, true, false, "ab1", 0},
        {"a digit, digits only", kChar, '7', kHandled, true, false, "ab17", 1},
        {"a letter, read-only", kChar, 'x', kHandled, false, true, "ab1", 0},
        {"backspace as a character", kChar, 8, kHandled, false, false, "a1", 1},
        {"backspace as a character, read-only", kChar, 8, kHandled, false, true, "ab1", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The filters are set before the text, which shows that "ab1" set by message passes a
        // field taking digits only.
        SetFlag(edit, kSetDigitsOnly, r.digitsOnly);
        SetFlag(edit, kSetReadOnly, r.readOnly);
        SetLong(edit, "ab1");
        // SetLong left the caret at the end. At 2, Backspace takes the 'b' and gives "a1"; from
        // the end it would give "ab".
        if (r.value == 8)
            edit->MoveCaret(2, false, false);
        root.commands.clear();
        LTypedValue m(r.code, r.value, 0);
        EXPECT_EQ(r.result, edit->OnInput(m));
        EXPECT_EQ(r.want, Text(edit));
        EXPECT_EQ(r.commands, root.commands.size());
    }

    // A typed character replaces the selection.
    SetFlag(edit, kSetDigitsOnly, false);
    // The last row left the field read-only, which would swallow the 'A' typed below.
    SetFlag(edit, kSetReadOnly, false);
    SetLong(edit, "hello");
    // Selects 1..4, the "ell" of "hello"; the typed letter takes its place, and the caret lands
    // behind it at 2.
    edit->MoveCaret(1, false, false);
    edit->MoveCaret(4, true, false);
    Char(edit, 'A');
    EXPECT_EQ("hAo", Text(edit));
    EXPECT_EQ(2u, edit->caret);
    EXPECT_FALSE(edit->HasSelection());
}

TEST_F(TextEdit, TextSetByMessage)
{
    Type(edit, "hello");
    root.commands.clear();

    // The same text: nothing moves, nothing is redrawn.
    root.invalidated.clear();
    // With the caret at 5 and the list of redrawn boxes empty, any reaction to the unchanged text
    // would be visible.
    Send(edit, kSetText, "hello");
    EXPECT_TRUE(root.invalidated.empty());
    EXPECT_EQ(5u, edit->caret);

    // A shorter text pulls the caret to its end; no command either way. The
    // field has no focus, so no caret shows up or blinks there.
    edit->blinkTimer.Stop();
    // Typing has moved the caret before, so its state is reset by hand; a caret seen further down
    // could then only come from the messages.
    edit->caretShown = false;
    Send(edit, kSetText, "hi");
    EXPECT_EQ("hi", Text(edit));
    EXPECT_EQ(2u, edit->caret);
    EXPECT_FALSE(edit->caretShown);
    EXPECT_FALSE(edit->blinkTimer.IsInstalled());
    LTypedValue selectAll(kTextEditSelectAll, 0, 0);
    // Selecting by message works without the focus, but must not start the blinking either.
    edit->HandleEvent(selectAll);
    EXPECT_EQ(2u, edit->SelectionEnd());
    EXPECT_FALSE(edit->blinkTimer.IsInstalled());
    // Drops the selection again and leaves the caret at 2, inside the next, longer text, where it
    // is expected to stay.
    edit->MoveCaret(2, false, false);
    EXPECT_FALSE(root.invalidated.empty());
    // A longer one leaves the caret.
    Send(edit, kSetText, "hi there");
    EXPECT_EQ(2u, edit->caret);
    EXPECT_TRUE(root.commands.empty());

    struct Row
    {
        const char* what;
        uint32_t code;
        // Some literals in the rows are split because a hex escape runs on as long as hex digits
        // follow: "\xFFcd" would be read as one escape.
        std::string in;
        std::string want;
    } rows[] = {
        {"a bad byte ends the text", kSetText, "ab\xFF" "cd", "ab"},
        {"an encoded surrogate ends it", kSetText, "ok\xED\xA0\x80" "x", "ok"},
        {"a sequence cut at the end is dropped", kSetLongText, "abc\xE2\x82", "abc"},
        {"an overlong form ends it", kSetLongText, "a\xC0\xAF" "b", "a"},
        {"the short form keeps everything too", kSetText, std::string(300, 'q'), std::string(300, 'q')},
        {"the long form keeps everything", kSetLongText, std::string(5000, 'w'), std::string(5000, 'w')},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Send(edit, r.code, r.in.c_str());
        EXPECT_EQ(r.want, Text(edit));
        // The short form only promises a caret within the text; the exact end belongs to the long
        // form.
        if (r.code == kSetLongText)
            EXPECT_EQ(edit->Length(), edit->caret) << "the long form puts the caret at the end";
        else
            EXPECT_LE(edit->caret, edit->Length());
    }
    // Checks the whole test at once: no message so far has counted as a user edit.
    EXPECT_TRUE(root.commands.empty());

    // No payload: empty.
    LTypedValue none(kSetLongText, 0, 0);
    // An address of 0 is a valid way to clear the field and not an error.
    EXPECT_EQ(kHandled, edit->HandleEvent(none));
    EXPECT_EQ("", Text(edit));
}

TEST_F(TextEdit, TextReadBackInUnitsAndUtf8)
{
    std::string e1000;
    for (int i = 0; i < 1000; ++i)
        e1000 += "\xC3\xA9"; // é: one unit, two bytes
    // Makes 1000 units of two bytes each plus one character of four bytes that takes two units,
    // hence the length of 1002.
    SetLong(edit, (e1000 + "\xF0\x9F\x8E\xB5").c_str()); // and one pair

    int32_t length = 0;
    LTypedValue len(kGetTextLength, uint64_t(reinterpret_cast<uintptr_t>(&length)), 4);
    EXPECT_EQ(kHandled, edit->HandleEvent(len));
    EXPECT_EQ(1002, length) << "code units, the pair counting two";

    // The long form fills a string object that grows with the text, so all 2004 bytes come back.
    LStringLongTemplate<char> whole;
    LTypedValue longText = LTypedValue::Record(kGetLongText, &whole, sizeof whole);
    EXPECT_EQ(kHandled, edit->HandleEvent(longText));
    EXPECT_EQ(e1000 + "\xF0\x9F\x8E\xB5", std::string(whole.Text()));

    // The short form: whole characters within the caller's buffer.
    char out[300];
    // Filled with 'z' so that a missing end of the string would show in the comparison.
    std::memset(out, 'z', sizeof out);
    LTypedValue shortText(kGetText, uint64_t(reinterpret_cast<uintptr_t>(out)), sizeof out);
    EXPECT_EQ(kHandled, edit->HandleEvent(shortText));
    // Of the 300 bytes one is needed for the NUL. The remaining 299 hold 149 characters of two
    // bytes, 298 bytes; half a character is not written.
    EXPECT_EQ(e1000.substr(0, 298), std::string(out));

    // The getter refuses another value type and stores nothing.
    LStringLongTemplate<char> untouched("before");
    LTypedValue wrong = LTypedValue::Record(kGetText, &untouched, sizeof untouched);
    const uint16_t units[] = {'x', 0};
    // The message announces kGetText but carries a string object. The refusal is noted in the
    // message's error field, and the object keeps its "before".
    LTypedValue::GetLongText(wrong, units);
    EXPECT_EQ(kErrorWrongType, wrong.error);
    EXPECT_STREQ("before", untouched.Text());
}

// A text past 259 bytes set by the short message comes back whole by it.
TEST_F(TextEdit, ALongTextSetAndReadByTheShortMessagesStaysWhole)
{
    // 150 units but 300 bytes: the limit to get past is one of bytes, so the two-byte characters
    // reach it with a shorter text.
    std::string e150;
    for (int i = 0; i < 150; ++i)
        e150 += "\xC3\xA9"; // 300 bytes of two-byte characters
    Send(edit, kSetText, e150.c_str());
    // Larger than the 301 bytes needed with the NUL, so the caller's buffer does not cut the text
    // here.
    std::vector<char> out(1024, 'z');
    LTypedValue read(kGetText, uint64_t(reinterpret_cast<uintptr_t>(out.data())), out.size());
    EXPECT_EQ(kHandled, edit->HandleEvent(read));
    EXPECT_EQ(e150, std::string(out.data()));
    EXPECT_EQ(150u, edit->Length());
}

TEST_F(TextEdit, FocusByKeyboardSelectsAllAndAClickOnlyPlacesTheCaret)
{
    SetLong(edit, "hello world");
    edit->MoveCaret(0, false, false);
    // The second argument says that the focus comes from the keyboard; only then is the text
    // selected, here all 11 units.
    root.SetFocus(edit->handle, true);
    EXPECT_TRUE(edit->hasFocus);
    EXPECT_EQ(0u, edit->SelectionStart());
    EXPECT_EQ(11u, edit->SelectionEnd());
    EXPECT_TRUE(edit->caretShown);
    EXPECT_TRUE(edit->blinkTimer.IsInstalled());

    // Losing it stops the blink, hides the caret and clears the selection.
    root.SetFocus(0, false);
    EXPECT_FALSE(edit->hasFocus);
    EXPECT_FALSE(edit->HasSelection());
    EXPECT_FALSE(edit->caretShown);
    EXPECT_FALSE(edit->blinkTimer.IsInstalled());

    // A click: the press places the caret and captures, the release focuses
    // without selecting.
    float x = edit->OffsetOf(5); // local: between "hello" and " world"
    // OffsetOf gives a fraction while the mouse has whole pixels. The nearest pixel stays closest
    // to the boundary at 5, so the press finds that position.
    EXPECT_EQ(kHandled, Mouse(edit, kLButtonDown, int(std::lround(x))));
    // The capture keeps moves and the release coming to the field while the button is down, which
    // the drag below depends on.
    EXPECT_TRUE(root.HasCapture(edit->handle));
    EXPECT_EQ(5u, edit->caret);
    EXPECT_EQ(kHandled, Mouse(edit, kLButtonUp, int(std::lround(x))));
    EXPECT_FALSE(root.capturing);
    EXPECT_TRUE(edit->hasFocus);
    EXPECT_FALSE(edit->HasSelection());
    EXPECT_EQ(5u, edit->caret);
    EXPECT_TRUE(root.commands.empty()) << "a click is no edit";

    // A drag selects from the press to the pointer.
    Mouse(edit, kLButtonDown, int(edit->OffsetOf(0)) - 3);
    // While the button is held, a move extends the selection from the pressed position. The press
    // three pixels left of the text counted as position 0.
    Mouse(edit, kMouseMove, int(std::lround(edit->OffsetOf(5))));
    Mouse(edit, kLButtonUp, int(std::lround(edit->OffsetOf(5))));
    EXPECT_EQ(0u, edit->SelectionStart());
    EXPECT_EQ(5u, edit->SelectionEnd());

    // A double click takes the word around the caret.
    edit->MoveCaret(8, false, false);
    // The word is found from the caret, not from the pointer: x = 0 lies at "hello", yet the caret
    // at 8 makes it 6..11, "world".
    Mouse(edit, kLButtonDblClk, 0);
    EXPECT_EQ(6u, edit->SelectionStart());
    EXPECT_EQ(11u, edit->SelectionEnd());

    // Disabling acts as losing the focus first; a disabled field's release
    // sends its command and places nothing.
    SetFlag(edit, kSetEnabled, false);
    EXPECT_FALSE(edit->HasSelection());
    EXPECT_FALSE(edit->blinkTimer.IsInstalled());
    // A disabled field takes no capture, so the press leaves nothing behind for the release to
    // undo.
    Mouse(edit, kLButtonDown, 2);
    EXPECT_FALSE(root.capturing);
    Mouse(edit, kLButtonUp, 2);
    // The list has not been cleared in this test, so the one command also shows that the drag and
    // the double click sent none.
    EXPECT_EQ(1u, root.commands.size());
}

TEST_F(TextEdit, TabbingIntoAFieldOfAViewWindowSelectsItAll)
{
    // A view window of its own in place of the fixture's root, because MoveFocus walks the
    // children of a real one.
    LViewWindow window;
    LViewTextEdit* first = window.AddTextEditView(1, {10, 10, 200, 30});
    LViewTextEdit* second = window.AddTextEditView(2, {10, 40, 200, 60});
    SetLong(first, "one");
    SetLong(second, "two words");
    // Nothing has the focus yet, so the first step lands on the first field and the next one moves
    // on to the second.
    ASSERT_TRUE(MoveFocus(&window, true, true));
    EXPECT_TRUE(first->hasFocus);
    EXPECT_EQ(3u, first->SelectionEnd() - first->SelectionStart());
    ASSERT_TRUE(MoveFocus(&window, true, true));
    EXPECT_FALSE(first->hasFocus);
    EXPECT_FALSE(first->HasSelection()) << "leaving clears the selection";
    EXPECT_FALSE(first->blinkTimer.IsInstalled());
    EXPECT_TRUE(second->hasFocus);
    EXPECT_EQ(0u, second->SelectionStart());
    // The 9 units of "two words".
    EXPECT_EQ(9u, second->SelectionEnd());
    EXPECT_TRUE(second->blinkTimer.IsInstalled());
}

TEST_F(TextEdit, TheCaretBlinksOnTheLoopUntilTheFocusGoes)
{
    root.SetFocus(edit->handle, true);
    ASSERT_TRUE(edit->caretShown);
    // The limit of 3000 ms only ends a failing run; the wait returns once the caret has changed.
    EXPECT_TRUE(viewtest::RunUntil([&] { return !edit->caretShown; }, 3000)) << "first firing hides it";
    EXPECT_TRUE(viewtest::RunUntil([&] { return edit->caretShown; }, 3000)) << "re-armed, it shows it again";
    EXPECT_TRUE(edit->blinkTimer.IsInstalled());
    root.SetFocus(0, false);
    // Lets the loop run on, so that a timer still armed would have the chance to show the caret
    // again.
    viewtest::RunFor(700);
    EXPECT_FALSE(edit->caretShown) << "no firing after the focus went";

    // A field destroyed while its timer is armed is never called again.
    root.SetFocus(edit->handle, true);
    ASSERT_TRUE(edit->blinkTimer.IsInstalled());
    // Destroys the field with its timer armed. `edit` dangles from here on and must not be used;
    // the test passes if the loop then runs without touching the freed field.
    root.RemoveAllChildren();
    viewtest::RunFor(700);
}

TEST_F(TextEdit, TheCaretStaysVisibleAndScrollsBackFourAtATime)
{
    // Narrow enough that the thirty letters typed below do not fit and the text has to scroll.
    LViewTextEdit* narrow = root.AddTextEditView(43, {0, 50, 99, 79});
    float limit = narrow->bounds.x2 - narrow->margin;
    for (int i = 0; i < 30; ++i) {
        Char(narrow, 'a' + i % 26);
        // One pixel of tolerance on both sides, as the caret may stand on the edge of the visible
        // area with a fraction.
        EXPECT_LE(narrow->caretX, limit + 1) << "after " << i + 1 << " characters";
        EXPECT_GE(narrow->caretX, narrow->bounds.x1 + narrow->margin - 1);
    }
    uint32_t first = narrow->firstVisible;
    // At least 12 hidden characters guarantee three or more steps on the way back; with fewer, the
    // rule of four would hardly be tested.
    ASSERT_GE(first, 12u) << "thirty characters do not fit";

    // Back to within two characters of the left edge: four at a time.
    int scrolls = 0;
    while (narrow->caret > 0) {
        uint32_t before = narrow->firstVisible;
        Key(narrow, 0x7B000000);
        if (narrow->firstVisible != before) {
            ++scrolls;
            // With fewer than four characters hidden the step goes to 0, as firstVisible is
            // unsigned and must not drop below it.
            EXPECT_EQ(before >= 4 ? before - 4 : 0, narrow->firstVisible) << "caret " << narrow->caret;
            EXPECT_EQ(before + 1, narrow->caret) << "it scrolls once the caret is one past the edge";
        }
        EXPECT_LE(narrow->firstVisible, narrow->caret);
    }
    // Rounds up. With 13 hidden characters the text scrolls at caret 14, 10, 6 and 2, leaving 9,
    // 5, 1 and 0: four steps, and (13 + 3) / 4 = 4.
    EXPECT_EQ(int((first + 3) / 4), scrolls);
    EXPECT_EQ(0u, narrow->firstVisible);
}

TEST_F(TextEdit, CaretRectangleCursorAndArrowKeys)
{
    SetLong(edit, "abc");
    float r[4] = {};
    // The answer is four floats, left, top, right and bottom, 16 bytes in all. It is one pixel
    // wide and spans the field's full height from 10 to 39, although the drawn caret is shorter.
    LTypedValue rect = LTypedValue::Record(kGetCaretRect, r, 16);
    EXPECT_EQ(kHandled, edit->HandleEvent(rect));
    EXPECT_FLOAT_EQ(edit->caretX, r[0]);
    EXPECT_FLOAT_EQ(10, r[1]);
    EXPECT_FLOAT_EQ(edit->caretX + 1, r[2]);
    EXPECT_FLOAT_EQ(39, r[3]);
    EXPECT_GT(edit->caretX, 10 + edit->margin + 10) << "after three letters";
    // Room for two floats only: the request is refused, and the reason stands in the message's
    // error field.
    LTypedValue small = LTypedValue::Record(kGetCaretRect, r, 8);
    EXPECT_EQ(kPayloadError, edit->HandleEvent(small));
    EXPECT_EQ(kErrorWrongSize, small.error);

    uint8_t wants = 0;
    LTypedValue arrows = LTypedValue::Record(kWantsArrows, &wants, 1);
    edit->HandleEvent(arrows);
    // With this answer the field claims the arrow keys for its caret.
    EXPECT_EQ(1, wants);

    for (bool hosted : {true, false}) {
        root.answersHost = hosted;
        // Each round starts from the arrow, so an I-beam left by the round before cannot be taken
        // for this one's. With no host to answer, the cursor stays as it is, but the request still
        // counts as handled.
        platform::Cursor::Set(platform::Cursor::Kind::Arrow);
        LTypedValue request(kCursorRequest, 0, 0);
        EXPECT_EQ(kHandled, edit->HandleEvent(request));
        EXPECT_EQ(hosted ? platform::Cursor::Kind::IBeam : platform::Cursor::Kind::Arrow, platform::Cursor::Current());
    }
}

// ---- drawing ----

// Pixels of the rectangle (inclusive) that pass the test.
int Count(const Bitmap& bmp, int x1, int y1, int x2, int y2, const std::function<bool(const Rgb&)>& test)
{
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            n += test(bmp.Rgb(x, y));
    return n;
}

// The highest value of a single channel in the rectangle, edges included. For grey text that is
// its level, since smoothing on a darker ground only lowers it.
int Brightest(const Bitmap& bmp, int x1, int y1, int x2, int y2)
{
    int most = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            for (int c : bmp.Rgb(x, y))
                most = std::max(most, c);
    return most;
}

// Letters are smoothed: their edges blend into what lies below, so they are
// told apart by hue rather than by exact colour.
bool Whitish(const Rgb& p)
{
    return p[0] > 0xc0 && p[1] > 0xc0 && p[2] > 0xc0;
}
// Looks at red and green only, which is enough to tell the red letters from the blue band, the
// white letters and the dark box.
bool Reddish(const Rgb& p)
{
    return p[0] > 0x80 && p[1] < 0x60;
}
bool Exactly(const Rgb& p, const Rgb& want)
{
    return p == want;
}

// Compared exactly, so these colours fit filled areas and the caret; the smoothed edges of letters
// need the looser tests above.
const Rgb kBackground{0x22, 0x22, 0x28};
const Rgb kBlue{0x1e, 0x90, 0xff};
const Rgb kWhite{0xff, 0xff, 0xff};

TEST_F(TextEdit, SelectedTextIsWhiteInsideTheBlueBand)
{
    SetLong(edit, "hello world");
    // Text colours have 16 bits per channel, six bytes together; 0xff00 is full red once reduced
    // to eight bits.
    uint16_t red[3] = {0xff00, 0, 0};
    LTypedValue colour = LTypedValue::Record(kSetTextColour, red, 6);
    edit->HandleEvent(colour);
    edit->MoveCaret(0, false, false);
    edit->MoveCaret(5, true, false);
    // The caret is white too and would be counted as part of a letter.
    edit->caretShown = false;
    LViewBox band = edit->band;
    ASSERT_FALSE(band.IsEmpty());
    // 10 + 4.35 = 14.35 at the top and 39 - 4.35 = 34.65 at the bottom.
    EXPECT_FLOAT_EQ(10 + 0.15f * 29, band.y1);
    EXPECT_FLOAT_EQ(39 - 0.15f * 29, band.y2);

    Bitmap bmp(300, 100);
    root.Paint(bmp.ctx);
    auto blue = [](const Rgb& p) { return Exactly(p, kBlue); };
    // Shrinks the band to pixels it covers wholly, because its edge pixels are blended: 14.35 to
    // 34.65 becomes the rows 15 to 33.
    int bx1 = int(std::ceil(band.x1)), bx2 = int(band.x2) - 1;
    int by1 = int(std::ceil(band.y1)), by2 = int(band.y2) - 1;
    // More than half is demanded and not all, since the letters and their smoothed edges lie on
    // the blue.
    EXPECT_GT(Count(bmp, bx1, by1, bx2, by2, blue), (bx2 - bx1) * (by2 - by1) / 2) << "the band is mostly blue";
    EXPECT_GT(Count(bmp, bx1, by1, bx2, by2, Whitish), 20) << "the selected letters are white";
    EXPECT_EQ(0, Count(bmp, bx1, by1, bx2, by2, Reddish)) << "no letter in the text colour inside the band";
    // Right of the band: the unselected letters in the text colour, no white.
    int tx1 = int(band.x2) + 2, tx2 = int(edit->bounds.x2 - edit->margin);
    EXPECT_GT(Count(bmp, tx1, 11, tx2, 38, Reddish), 20);
    EXPECT_EQ(0, Count(bmp, tx1, 11, tx2, 38, Whitish));
    EXPECT_EQ(0, Count(bmp, tx1, 11, tx2, 38, blue));
    // Above and below the band: no blue.
    EXPECT_EQ(0, Count(bmp, bx1, 11, bx2, by1 - 2, blue));
    // The same distance is kept below the band, up to row 38, the last one inside the box.
    EXPECT_EQ(0, Count(bmp, bx1, by2 + 2, bx2, 38, blue));
    // The box itself.
    EXPECT_EQ(kBackground, bmp.Rgb(12, 12));
}

TEST_F(TextEdit, TheCaretIsOneColumnOfTheMiddleSeventyPercent)
{
    SetLong(edit, "ab");
    root.SetFocus(edit->handle, true);
    // Has to follow SetFocus: focus by keyboard selects the text, and this move clears the
    // selection again, so that no band lies under the caret.
    edit->MoveCaret(1, false, true);
    ASSERT_TRUE(edit->caretShown);
    Bitmap bmp(300, 100);
    root.Paint(bmp.ctx);
    int x = int(std::floor(edit->caretX));
    // The rows covered wholly, 15 to 33, worked out in the same way as for the band.
    int top = int(std::ceil(10 + 0.15f * 29)), bottom = int(39 - 0.15f * 29) - 1;
    for (int y = top; y <= bottom; ++y)
        EXPECT_EQ(kWhite, bmp.Rgb(x, y)) << "y " << y;
    EXPECT_EQ(kBackground, bmp.Rgb(x, 12)) << "not in the top 15 percent";
    EXPECT_EQ(kBackground, bmp.Rgb(x, 37)) << "nor in the bottom 15 percent";

    // Hidden, the column is the box again where no letter is.
    edit->caretShown = false;
    Bitmap hidden(300, 100);
    root.Paint(hidden.ctx);
    // One differing row is enough, because smoothed parts of the letters beside the caret may
    // reach into this column.
    int differing = 0;
    for (int y = top; y <= bottom; ++y)
        differing += hidden.Rgb(x, y) != kWhite;
    EXPECT_GT(differing, 0);
}

TEST_F(TextEdit, PlaceholderWhileEmptyOnly)
{
    // Grey: the three channels equal, between the box and white.
    auto grey = [](const Rgb& p) { return p[0] == p[1] && p[1] == p[2] && p[0] > 0x80 && p[0] <= 0xcd; };
    // The box itself does not pass as grey, since its blue channel is 0x28 and the other two are
    // 0x22.
    Send(edit, kSetPlaceholder, "Search");
    Bitmap empty(300, 100);
    root.Paint(empty.ctx);
    int textLeft = int(10 + edit->margin);
    EXPECT_GT(Count(empty, textLeft, 11, 208, 38, grey), 20);
    // The largest strokes are not blended, so the exact colour must occur, and nothing brighter
    // may.
    EXPECT_EQ(0xcd, Brightest(empty, textLeft, 11, 208, 38)) << "drawn in the placeholder colour";

    root.invalidated.clear();
    Char(edit, 'H');
    bool wholeBox = false;
    // One of the redrawn boxes must span the field's full width: the vanishing placeholder reaches
    // far beyond the new letter, and redrawing only around that letter would leave the rest of it
    // on the screen.
    for (const LViewBox& b : root.invalidated)
        wholeBox |= b.x1 <= 10 && b.x2 >= 209;
    EXPECT_TRUE(wholeBox) << "the placeholder's area is redrawn";
    Bitmap typed(300, 100);
    root.Paint(typed.ctx);
    // Three pixels past the caret, so that neither the caret nor the edge of the letter is
    // searched for remains of the placeholder.
    int afterCaret = int(edit->caretX) + 3;
    EXPECT_EQ(0, Count(typed, afterCaret, 11, 208, 38, grey)) << "no placeholder after the letter";
    EXPECT_GE(Brightest(typed, textLeft, 11, afterCaret, 38), 0xf0) << "the letter is white";

    // Disabled: its own background and grey text.
    SetLong(edit, "Hill");
    SetFlag(edit, kSetEnabled, false);
    Bitmap disabled(300, 100);
    root.Paint(disabled.ctx);
    // A point far to the right of the short text "Hill", where only the background can be.
    EXPECT_EQ((Rgb{0x40, 0x40, 0x40}), disabled.Rgb(200, 24));
    int brightest = Brightest(disabled, textLeft, 11, 208, 38);
    // A range, because thin smoothed strokes may not reach the full text colour; the upper end
    // rules out the white of an enabled field.
    EXPECT_GE(brightest, 0x90);
    EXPECT_LE(brightest, 0xa0) << "the disabled text colour, nothing whiter";
}

// ---- the clipboard ----

class TextEditClipboard : public TextEdit
{
protected:
    void SetUp() override
    {
        // The field comes first, then the peer that plays the other program. The promise keeper is
        // taken away and pending work is run, so the test starts with nothing waiting.
        TextEdit::SetUp();
        peer = std::make_unique<platform::headless::ClipboardPeer>();
        SetClipboardPromiseKeeper(nullptr);
        Drain();
    }
    void TearDown() override
    {
        // Runs what is still posted while the peer exists, and only then removes it.
        Drain();
        peer.reset();
    }
    std::vector<uint8_t> PeerPaste(const char* uti)
    {
        std::vector<uint8_t> out;
        // Paste returns 0 on success; a failure is reported with the type asked for, and the
        // caller's comparison still runs.
        EXPECT_EQ(0, peer->Paste(uti, &out)) << uti;
        return out;
    }
    std::unique_ptr<platform::headless::ClipboardPeer> peer;
};

TEST_F(TextEditClipboard, CopyPutsTheSelectionInThreeFlavoursInOrder)
{
    SetLong(edit, "héllo wörld");
    edit->MoveCaret(0, false, false);
    edit->MoveCaret(5, true, false);
    root.commands.clear();
    // 0x10043 is command+C.
    EXPECT_EQ(kHandled, Key(edit, 0x10043));
    // The order is compared as well as the set: UTF-16 is offered first, then UTF-8, then the
    // legacy type.
    EXPECT_EQ((std::vector<std::string>{kUTTypeUTF16PlainText, kUTTypeUTF8PlainText, kUTTypeTraditionalMacText}),
              peer->Offered());
    // The copied text includes its closing NUL: "héllo" is 5 units and 6 with it. In UTF-8 the é
    // takes two bytes, which makes 6 and 7.
    EXPECT_EQ(Bytes16(std::u16string(u"héllo", 6)), PeerPaste(kUTTypeUTF16PlainText));
    EXPECT_EQ(Bytes(std::string("héllo", 7)), PeerPaste(kUTTypeUTF8PlainText));
    EXPECT_EQ(Bytes(std::string("héllo", 7)), PeerPaste(kUTTypeTraditionalMacText));
    EXPECT_TRUE(root.commands.empty()) << "copying changes nothing";
    EXPECT_EQ("héllo wörld", Text(edit));
}

TEST_F(TextEditClipboard, CopyWithNothingSelectedLeavesTheClipboard)
{
    peer->CopyText(kUTTypeUTF8PlainText, "copied elsewhere");
    Drain();
    // Counted after the peer's own copy has been worked off, so a later change can only come from
    // the field.
    int announcements = peer->Announcements();
    SetLong(edit, "abc");
    Key(edit, 0x10043);
    Drain();
    EXPECT_TRUE(peer->OwnsClipboard());
    // Contents alone would not be enough: taking the clipboard and writing the same text back
    // would raise this count.
    EXPECT_EQ(announcements, peer->Announcements());
    EXPECT_EQ(Bytes("copied elsewhere"), PeerPaste(kUTTypeUTF8PlainText));
}

TEST_F(TextEditClipboard, PastePrefersUtf16ThenUtf8ThenLegacyText)
{
    using Flavor = platform::headless::ClipboardPeer::Flavor;
    struct Row
    {
        const char* what;
        // Rows with two types name the less preferred one first, so taking simply the first type
        // offered would fail.
        std::vector<Flavor> flavors;
        std::string want; // between the brackets
    } rows[] = {
        {"utf-16 before utf-8",
         {{kUTTypeUTF8PlainText, Bytes("eight")}, {kUTTypeUTF16PlainText, Bytes16(u"sixteen")}},
         "sixteen"},
        {"utf-8 before legacy",
         {{kUTTypeTraditionalMacText, Bytes("legacy")}, {kUTTypeUTF8PlainText, Bytes("eight")}},
         "eight"},
        {"legacy alone", {{kUTTypeTraditionalMacText, Bytes("legacy")}}, "legacy"},
        {"utf-16 ends at its first NUL", {{kUTTypeUTF16PlainText, Bytes16(std::u16string(u"a\0b", 3))}}, "a"},
        {"utf-8 ends at its first NUL", {{kUTTypeUTF8PlainText, Bytes(std::string("c\0d", 3))}}, "c"},
        {"utf-8 ends at a bad byte", {{kUTTypeUTF8PlainText, Bytes("ok\xFFno")}}, "ok"},
        {"non-ASCII utf-8", {{kUTTypeUTF8PlainText, Bytes("Grüße 🎵")}}, "Grüße 🎵"},
        {"no text", {{kUTTypeRTF, Bytes("{\\rtf1 x}")}}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        peer->Copy(r.flavors);
        Drain();
        SetLong(edit, "[sel]");
        // Selects "sel" between the brackets; the brackets then show that the paste replaced
        // exactly that.
        edit->MoveCaret(1, false, false);
        edit->MoveCaret(4, true, false);
        root.commands.clear();
        EXPECT_EQ(kHandled, Key(edit, 0x10056));
        EXPECT_EQ("[" + r.want + "]", Text(edit)) << "the selection gives way";
        // Only the closing bracket is left behind the caret, whatever length was pasted.
        EXPECT_EQ(edit->Length() - 1, edit->caret) << "the caret follows the pasted text";
        // In the last row the clipboard holds no text at all: the selection still goes, "[]"
        // remains, and the command is sent.
        EXPECT_EQ(1u, root.commands.size()) << "a paste is a user edit, even of nothing";
    }
}

TEST_F(TextEditClipboard, PastedLettersPassTheDigitsFilterButNotReadOnly)
{
    peer->CopyText(kUTTypeUTF8PlainText, "a1b2");
    Drain();
    SetFlag(edit, kSetDigitsOnly, true);
    // Shows that the filter is on: the typed letter is dropped, while the same field takes the
    // letters of "a1b2" from the clipboard.
    Char(edit, 'z');
    EXPECT_EQ("", Text(edit));
    Key(edit, 0x10056);
    EXPECT_EQ("a1b2", Text(edit));

    // Read-only stops the paste altogether: the text stays, and no command is sent, unlike the
    // paste of nothing in a writable field.
    SetFlag(edit, kSetReadOnly, true);
    root.commands.clear();
    Key(edit, 0x10056);
    EXPECT_EQ("a1b2", Text(edit));
    EXPECT_TRUE(root.commands.empty());
}

} // namespace
