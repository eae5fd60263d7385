// Native controls on the headless backend: injected clicks and keys reach
// the window object as commands in the order the controls promise.

#include "platform/ui/list_controls.h"
#include "platform/ui/text_field.h"
#include "tests/installed_package.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/tab_view.h"
#include "toolkit/window/frames/scroll_view.h"

#include <clocale>
#include <cstring>

namespace {

using Log = std::vector<std::string>;

// Builds the log entry expected for one command id: Cmd(10) gives "command 10". Commands() filters
// on the same prefix and the tests compare whole strings, so both must keep to the wording that
// RecordingWindow logs.
std::string Cmd(int id)
{
    return "command " + std::to_string(id);
}

// Commands only, without the control updates between them.
Log Commands(const Log& log)
{
    Log out;
    // rfind with position 0 can only match at the start of the entry, so this is a prefix test.
    // Matching entries keep their order, which the tests rely on.
    for (auto& l : log)
        if (l.rfind("command ", 0) == 0)
            out.push_back(l);
    return out;
}

// Gives each test a fresh light window of 500 by 400. The usual course of a test is to create
// controls under an integer id, fetch them back with LControl::Find, clear win.log, inject input
// and compare what the log then holds. Clearing just before the input matters, because creating,
// focusing and filling controls can log entries too.
class ControlsTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        // The font is pinned before the window opens, because tests below check text heights and
        // glyph coverage that depend on the face in use.
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        win.darkTheme = false;
        win.Open({100, 100, 500, 400});
    }
    void TearDown() override
    {
        // A test may already have destroyed the window itself, as the one for dropped commands
        // does, so destroying it here depends on its still being alive.
        if (win.IsAlive())
            win.DestroyWindow();
        // Posts left over from closing the window run while the fixture still exists, before the
        // base class takes its part down.
        Settle();
        ToolkitUi::TearDown();
    }
    void Settle()
    {
        // A step may post further work, so the count is read again before each one. A callback
        // that kept posting itself would keep this loop from ending.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
    }
    platform::Window* native() { return win.view->GetWindow(); }
    // Controls turn dark only in a window whose content view is dark.
    void SetDark(bool dark)
    {
        // The window's flag and the content view's background change together. If the content view
        // is of another class, the cast gives null and only the flag changes.
        win.darkTheme = dark;
        if (auto* content = dynamic_cast<LCocoaWindowContentView*>(win.view.get()))
            content->SetHasDarkBackground(dark);
    }
    void Click(platform::View* v, platform::Point at = {5, 5},
               platform::headless::Button b = platform::headless::Button::Left)
    {
        // The point is given relative to the view, so a test need not know where the control sits
        // in the window.
        platform::Point p = platform::headless::ViewPoint(v, at);
        // Each press carries a time one later than the last, so two clicks in a row never share a
        // time stamp.
        platform::headless::Press(native(), p, b, 0, clock += 1);
        platform::headless::Release(native(), p, b);
        // Draining the posts here means that commands sent through the run loop are already in the
        // log when Click returns. Type and Key do not do this, so tests call Settle themselves
        // where it matters.
        Settle();
    }
    void Type(const std::string& text)
    {
        for (char c : text) {
            // Each byte is taken as one character, so this suits ASCII text only.
            uint16_t code = platform::KeyboardLayout::FindKeyCode(char16_t(c));
            // If the key without modifiers yields a different character, Shift is added. For 'H'
            // the key yields 'h', so it goes out with Shift; for 'i' it yields 'i' and no flag is
            // set.
            bool shifted = platform::KeyboardLayout::Translate(code, 0) != char16_t(c);
            platform::headless::KeyDown(code, shifted ? uint32_t(platform::kFlagShift) : 0u);
        }
    }
    void Key(uint16_t code, uint32_t flags = 0) { platform::headless::KeyDown(code, flags); }
    // Passing null takes the focus from the current control, which is how tests end an edit and
    // set off its final checks.
    void Focus(platform::View* v) { native()->MakeFirstResponder(v); }

    RecordingWindow win;
    double clock = 100;
};

// Buttons.

TEST_F(ControlsTest, ButtonsSendTheirCommandsInPressAndReleaseOrder)
{
    // In this table up -2 and down -1 mean that the setter is not called at all. -1 would not do
    // for up, since setCommandUp(-1) is a real call with its own meaning, tested further down.
    struct Case
    {
        int up, down;
        bool releaseInside;
        Log expected;
    };
    const Case cases[] = {
        {-2, -1, true, {Cmd(10)}},                    // plain: the id once
        {77, -1, true, {Cmd(77), Cmd(10)}},           // changed up command, then the id
        {77, 55, true, {Cmd(55), Cmd(77), Cmd(10)}},  // down on press, up and id on release
        {77, 55, false, {Cmd(55), Cmd(77), Cmd(10)}}, // a down command makes release anywhere count
        {-2, -1, false, {}},                          // released outside: no click
    };
    for (const auto& c : cases) {
        // A new button is made for each case, because the commands set on it would otherwise carry
        // over into the next one.
        LButton::CreatePushButtonAt(&win, 10, "Apply", 20, 20, 80, 21);
        auto* b = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(win.view.get(), 10));
        ASSERT_NE(b, nullptr);
        if (c.up != -2)
            b->setCommandUp(c.up);
        if (c.down != -1)
            b->setCommandDown(c.down);
        win.log.clear();
        platform::Point in = platform::headless::ViewPoint(b, {10, 10});
        // The button is 80 by 21, so (300, 200) in its own coordinates is well outside it.
        platform::Point out = platform::headless::ViewPoint(b, {300, 200});
        platform::headless::Press(native(), in, platform::headless::Button::Left, 0, clock += 1);
        platform::headless::Release(native(), c.releaseInside ? in : out);
        Settle();
        EXPECT_EQ(Commands(win.log), c.expected) << "up " << c.up << " down " << c.down;
        // The old button must go before the next case creates another with id 10, or Find could
        // return the wrong one.
        b->RemoveFromSuperview();
    }
}

TEST_F(ControlsTest, CreateMakesAStyledButtonAtThePlaceholderThatSendsItsIdAtOnce)
{
    struct Case
    {
        int32_t id;
        LButtonStyle style;
        bool dark;
        const char* type; // "cool", "help", "check"
    } cases[] = {
        {10, {}, false, "cool"},
        {kCmdHelp, {}, false, "help"},
        {11, {0, true, 1}, false, "check"},
        {12, {}, true, "cool"},
    };
    for (const Case& c : cases) {
        // The theme is set before the button is created, since creation is when the button takes
        // it over; darkTheme is checked below.
        SetDark(c.dark);
        LButton::Create(&win, c.id, "Apply", c.style);
        auto* b = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(win.view.get(), c.id));
        ASSERT_NE(b, nullptr) << c.id;
        EXPECT_EQ(b->Superview(), win.view.get());
        // The placeholder spans y from -300 to -270, so the button stays out of sight until a
        // layout call gives it a real place.
        EXPECT_EQ(b->Frame(), (platform::Rect{0, -300, 500, 30})) << c.id;
        EXPECT_EQ(b->title, "Apply");
        EXPECT_EQ(b->darkTheme, c.dark);
        std::string type = c.type;
        // The three checks together prove that the button has the expected type and neither of the
        // other two.
        EXPECT_EQ(b->isTypeCoolButton(), type == "cool") << c.id;
        EXPECT_EQ(b->isTypeHelpButton(), type == "help") << c.id;
        EXPECT_EQ(b->isTypeCheckButton(), type == "check") << c.id;
        // The click's command reaches the window before the click returns.
        win.log.clear();
        b->PerformClick();
        EXPECT_EQ(Commands(win.log), (Log{Cmd(c.id)})) << c.id;
        b->RemoveFromSuperview();
        // Settling comes only after the log was checked. Doing it earlier would hide a command
        // that was posted instead of sent directly.
        Settle();
    }
}

TEST_F(ControlsTest, NegativeCommandOnlyRefreshesAndSetCommandUpMinusOneKeepsTheOld)
{
    LButton::CreatePushButtonAt(&win, 11, "More", 20, 20, 80, 21);
    auto* b = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(win.view.get(), 11));
    b->setCommandUp(-1); // no down command: keeps 11
    EXPECT_EQ(GetCommandId(b, &kCommandKeyUp), 11);
    win.log.clear();
    Click(b, {5, 5}, platform::headless::Button::Right);
    // The whole log is compared here, not just the commands: the press and the release each leave
    // one control update, and no command entry stands between them.
    EXPECT_EQ(win.log, (Log{"update", "update"})) << "right press and release without commands";
    LButton::SetRightClickCommand(&win, 11, 600);
    win.log.clear();
    Click(b, {5, 5}, platform::headless::Button::Right);
    EXPECT_EQ(Commands(win.log), (Log{Cmd(600)}));
}

TEST_F(ControlsTest, EditFocusIsGivenUpBeforeTheClickCommand)
{
    LTextInput::CreateAt(&win, 20, 0, 20, 60, 200, 22);
    LButton::CreatePushButtonAt(&win, 21, "OK", 20, 120, 80, 21);
    auto* field = LControl::Find(win.view.get(), 20);
    Click(field);
    // Without a running edit the button click would have nothing to end and the order below would
    // prove nothing, hence the fatal check.
    ASSERT_TRUE(static_cast<platform::TextField*>(field)->IsEditing());
    Type("ab");
    // Typing has logged the field's id for each character. With those entries gone, the Cmd(20)
    // found below can only come from the end of the edit.
    win.log.clear();
    Click(LControl::Find(win.view.get(), 21));
    // The field's end-of-edit command (its id) comes first.
    EXPECT_EQ(Commands(win.log), (Log{Cmd(20), Cmd(21)}));
}

TEST_F(ControlsTest, CommandsToADestroyedWindowAreDropped)
{
    LButton::CreatePushButtonAt(&win, 12, "Go", 20, 20, 80, 21);
    // The reference keeps the button alive after its window is destroyed, so that it can still be
    // clicked.
    platform::Ref<LCocoaButtonImpl> b(dynamic_cast<LCocoaButtonImpl*>(LControl::Find(win.view.get(), 12)));
    win.DestroyWindow();
    win.log.clear();
    // Both ways in are tried, the complete click and the handler called directly; neither may log
    // anything.
    b->PerformWholeClick();
    b->handleClick();
    EXPECT_TRUE(win.log.empty());
    EXPECT_EQ(b->pWindow, nullptr);
    EXPECT_FALSE(b->IsEnabled());
}

TEST_F(ControlsTest, RadioGroupSelectsOneAndRemembersButtonsDisabledOnTheirOwn)
{
    // The group has to be started first, as the radio buttons created after it are placed inside
    // it.
    LButton::StartRadioGroup(&win);
    LButton::CreateRadioButton(&win, 31, "Left", 20, 20, 100, 18);
    LButton::CreateRadioButton(&win, 32, "Right", 20, 40, 100, 18);
    LButton::CreateRadioButton(&win, 33, "Both", 20, 60, 100, 18);
    auto* r1 = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(win.view.get(), 31));
    auto* r2 = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(win.view.get(), 32));
    auto* r3 = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(win.view.get(), 33));
    ASSERT_TRUE(r1 && r2 && r3) << "radio buttons are found one level into their group";
    win.log.clear();
    Click(r2);
    Click(r2); // already selected: still one command
    // Each click sends one command, including the second one, which changes no selection.
    EXPECT_EQ(Commands(win.log), (Log{Cmd(32), Cmd(32)}));
    EXPECT_EQ(LButton::GetState(win.view.get(), 32), 1);
    Click(r1);
    EXPECT_EQ(LButton::GetState(win.view.get(), 31), 1);
    EXPECT_EQ(LButton::GetState(win.view.get(), 32), 0);

    // This one is disabled before the group is. The group must tell it apart from buttons that are
    // off only because the group is, or enabling the group would wrongly turn it on again.
    r3->setEnabled(false);
    auto* group = r1->getRadioButtonGroup();
    group->setEnabled(false);
    EXPECT_FALSE(r1->IsEnabled());
    group->setEnabled(true);
    EXPECT_TRUE(r1->IsEnabled());
    EXPECT_FALSE(r3->IsEnabled()) << "disabled on its own stays disabled";
}

TEST_F(ControlsTest, CheckBoxTogglesAndClickOnAnEmptySpotReachesControlsUnderTheGroup)
{
    LButton::CreateCheckBox(&win, 40, "Loop", 300, 20, 100, 18);
    // The group is added after the check box, so wherever the two overlap, a click must pass
    // through the group to reach the box.
    LButton::StartRadioGroup(&win);
    LButton::CreateRadioButton(&win, 41, "A", 20, 20, 60, 18);
    auto* check = LControl::Find(win.view.get(), 40);
    Click(check);
    EXPECT_EQ(LButton::GetState(win.view.get(), 40), 1);
    Click(check);
    EXPECT_EQ(LButton::GetState(win.view.get(), 40), 0);
}

// Text inputs.

TEST_F(ControlsTest, TextInputReportsEveryChangeAndSetTextLikeTyping)
{
    LTextInput::CreateAt(&win, 50, 0, 20, 20, 200, 22);
    LTextInput::CreateAt(&win, 51, kTextInputPassword, 20, 60, 200, 22);
    auto* input = LControl::Find(win.view.get(), 50);
    Click(input);
    // Drops whatever the focusing click logged, leaving only the text changes to be counted.
    win.log.clear();
    Type("Hi");
    LTextField::SetText(&win, 50, "Hello");
    LTextField::SetText(&win, 51, "secret");
    // One command each for "H" and "i", and a third for SetText on input 50. SetText on the
    // password input adds none, though its text does change, as the last check shows.
    EXPECT_EQ(Commands(win.log), (Log{Cmd(50), Cmd(50), Cmd(50)})) << "the password input sends no id";
    char buf[260];
    EXPECT_STREQ(LTextField::GetText(&win, 51, buf, sizeof buf), "secret");
}

TEST_F(ControlsTest, MaximumLengthCountsUtf16Units)
{
    LTextInput::CreateAt(&win, 52, 0, 20, 20, 200, 22);
    LTextInput::SetMaxLength(&win, 52, 5);
    auto* f = static_cast<platform::TextField*>(LControl::Find(win.view.get(), 52));
    Focus(f);
    Type("abcd");
    EXPECT_FALSE(f->InsertText(u"\U0001F600")) << "an emoji is two units: six is too many";
    // Four units are in the field, so 'e' makes five and 'f' is refused. The result also shows
    // that the refused emoji left no half of itself behind.
    Type("ef");
    EXPECT_EQ(f->StringValue(), "abcde");
    // Without a formatter, 0 installs nothing.
    LTextInput::CreateAt(&win, 53, 0, 20, 60, 200, 22);
    auto* g = static_cast<LCocoaTextInputImpl*>(LControl::Find(win.view.get(), 53));
    g->setMaximumTextLength(0);
    EXPECT_EQ(g->GetFormatter(), nullptr);
}

TEST_F(ControlsTest, EachFieldKeepsItsOwnUndoHistory)
{
    LTextInput::CreateAt(&win, 54, 0, 20, 20, 200, 22);
    LTextInput::CreateAt(&win, 55, 0, 20, 60, 200, 22);
    auto* a = static_cast<platform::TextField*>(LControl::Find(win.view.get(), 54));
    auto* b = static_cast<platform::TextField*>(LControl::Find(win.view.get(), 55));
    Focus(a);
    Type("one");
    Focus(b);
    Type("two");
    Focus(a);
    // The undo key goes to the focused field. A history shared by both would take back "two"
    // first, as that was typed last. One undo removes the whole typed run "one", not just its last
    // letter.
    Key(platform::KeyboardLayout::FindKeyCode(u'z'), platform::kFlagCommand);
    EXPECT_EQ(a->StringValue(), "");
    EXPECT_EQ(b->StringValue(), "two");
    // With Shift added, the same key redoes the run that was just undone.
    Key(platform::KeyboardLayout::FindKeyCode(u'z'), platform::kFlagCommand | platform::kFlagShift);
    EXPECT_EQ(a->StringValue(), "one");
}

TEST_F(ControlsTest, BlockedPasteInsertsNothingAndSendsItsCommand)
{
    LTextInput::CreateAt(&win, 56, 0, 20, 20, 200, 22);
    LTextInput::CreateAt(&win, 57, 0, 20, 60, 200, 22);
    // Only the first field gets the command, and setting it is what blocks the paste there.
    LTextInput::SetPasteBlockedCommand(&win, 56, 901);
    platform::WriteTextClipboard(u"pasted");
    auto* a = static_cast<platform::TextField*>(LControl::Find(win.view.get(), 56));
    auto* b = static_cast<platform::TextField*>(LControl::Find(win.view.get(), 57));
    Focus(a);
    win.log.clear();
    Key(platform::KeyboardLayout::FindKeyCode(u'v'), platform::kFlagCommand);
    EXPECT_EQ(a->StringValue(), "");
    EXPECT_EQ(Commands(win.log), (Log{Cmd(901)}));
    // The second field gets the same key and the same clipboard, and the paste works. This rules
    // out that the first field stayed empty merely because the clipboard was.
    Focus(b);
    Key(platform::KeyboardLayout::FindKeyCode(u'v'), platform::kFlagCommand);
    EXPECT_EQ(b->StringValue(), "pasted");
}

TEST_F(ControlsTest, TabMovesTheFocusAlongTheKeyViewLoop)
{
    LTextInput::CreateAt(&win, 60, 0, 20, 20, 200, 22);
    LTextInput::CreateAt(&win, 61, 0, 20, 60, 200, 22);
    // Placed to the right of input 60 and in the same row, so the loop by position is 60, 62, 61.
    // Following the order of creation would give 60, 61, 62 and fail.
    LTextInput::CreateAt(&win, 62, 0, 240, 20, 200, 22);
    Focus(LControl::Find(win.view.get(), 60));
    Key(platform::kKeyTab);
    EXPECT_EQ(native()->FirstResponder(), LControl::Find(win.view.get(), 62)) << "same row, to the right";
    Key(platform::kKeyTab);
    EXPECT_EQ(native()->FirstResponder(), LControl::Find(win.view.get(), 61));
    Key(platform::kKeyTab, platform::kFlagShift);
    EXPECT_EQ(native()->FirstResponder(), LControl::Find(win.view.get(), 62));
    EXPECT_EQ(static_cast<platform::TextField*>(LControl::Find(win.view.get(), 60))->StringValue(), "")
        << "no tab character";
}

TEST_F(ControlsTest, ReadOnlyInputStaysUneditableAcrossDisableAndEnable)
{
    LTextInput::CreateAt(&win, 63, kTextInputReadOnly, 20, 20, 200, 22);
    auto* f = static_cast<LCocoaTextInputImpl*>(LControl::Find(win.view.get(), 63));
    // Enabling must return to the read-only state rather than simply make the field editable. Its
    // text stays selectable throughout that state.
    f->setEnabled(false);
    f->setEnabled(true);
    EXPECT_FALSE(f->editable);
    EXPECT_TRUE(f->selectable);
}

// Accepts text made only of the letters a to z. Empty text passes too, because the loop never
// runs.
bool OnlyLower(LWindow*, const char* text)
{
    for (; *text; ++text)
        if (*text < 'a' || *text > 'z')
            return false;
    return true;
}

TEST_F(ControlsTest, FilterFunctionDecidesEachEdit)
{
    LTextInput::CreateAt(&win, 64, 0, 20, 20, 200, 22);
    LTextInput::SetFilter(&win, 64, OnlyLower);
    auto* f = static_cast<platform::TextField*>(LControl::Find(win.view.get(), 64));
    Focus(f);
    // The '1' is refused as an edit of its own. What was typed before it stays, and the 'c' after
    // it is judged afresh.
    Type("ab1c");
    EXPECT_EQ(f->StringValue(), "abc");
}

// Numeric inputs.

class NumericInput : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        LInputUpDown::CreateAt(&win, 70, 0, 20, 20, 120, 22);
        updown = dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(win.view.get(), 70));
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests below
        // may use updown without checking it.
        ASSERT_NE(updown, nullptr);
        LInputUpDown::SetRange(win.view.get(), 70, 0, 100);
    }
    // Gives an empty string both when no tip exists and when one exists but is hidden, so
    // comparing with "" means that nothing is shown to the user.
    std::string TipText()
    {
        LCocoaTooltipImpl* tip = GetTipWindow(&win.bubbleTip);
        return tip && tip->isShown() ? tip->text() : std::string();
    }
    LCocoaInputUpDownImpl* updown = nullptr;
};

TEST_F(NumericInput, StepperClickSendsTheFieldIdBeforeTheInputId)
{
    updown->setValue(5);
    win.log.clear();
    updown->stepper->ClickUp();
    // The text field inside the input has a command id of its own, 71, one above the input's 70. A
    // step reports the field first and then the input.
    EXPECT_EQ(Commands(win.log), (Log{Cmd(71), Cmd(70)}));
    EXPECT_EQ(updown->textField->StringValue(), "6");
    EXPECT_TRUE(updown->textField->IsEditing());
}

TEST_F(NumericInput, TypingReportsTheInputIdAndArrowsStepUnclamped)
{
    Focus(updown->textField.get());
    win.log.clear();
    Type("99");
    // Typed characters report the input's id 70, one command for each digit, while the arrow keys
    // below report the field's id 71 and nothing else.
    EXPECT_EQ(Commands(win.log), (Log{Cmd(70), Cmd(70)}));
    win.log.clear();
    Key(platform::kKeyUp);
    Key(platform::kKeyUp);
    EXPECT_EQ(Commands(win.log), (Log{Cmd(71), Cmd(71)}));
    EXPECT_EQ(updown->textField->StringValue(), "101") << "arrows do not clamp";
    // Two steps took 99 to 100 and then 101. Ending the edit shows the range message and leaves
    // 101 in the field for the user to correct, yet GetValue answers with the upper limit 100.
    Focus(nullptr);
    EXPECT_EQ(TipText(), "Please input a number between 0 and 100");
    EXPECT_EQ(updown->textField->StringValue(), "101");
    EXPECT_EQ(LInputUpDown::GetValue(win.view.get(), 70), 100);
}

// Sets the format for each case, types over a known value and ends the edit. 150 is far beyond the
// limit and stays with a message, while 100.00000005 exceeds it so slightly that it is quietly
// clamped to 100. The limits in the message follow the format: "100.0" with one digit, but "100"
// for integers.
TEST_F(NumericInput, EndOfEditingClampsOrAnswersWithTheRangeMessage)
{
    struct Case
    {
        int digits;
        const char* typed;
        const char* shown;
        const char* tip;
    };
    const Case cases[] = {
        {1, "150", "150", "Please input a number between 0.0 and 100.0"},
        {8, "100.00000005", "100", ""},
        {0, "42", "42", ""},
        {1, "-", "-", "Please input a number between 0.0 and 100.0"}, // not 0
        {1, ".", ".", "Please input a number between 0.0 and 100.0"},
    };
    for (const auto& c : cases) {
        if (c.digits)
            updown->setFormatDouble(c.digits);
        else
            updown->setFormatInteger();
        // Every case starts from the valid value 7, which is also what the check after the loop
        // expects to read back.
        updown->setValue(7);
        // A tip left from the case before would otherwise be taken for this one's. The second case
        // expects none and follows one that shows a tip.
        LWindow::HideBubbleTip(&win, &win.bubbleTip);
        Focus(updown->textField.get());
        // With everything selected, the inserted text replaces the 7 instead of joining it.
        updown->textField->SelectAll();
        updown->textField->InsertText(platform::ToUtf16(c.typed));
        Focus(nullptr);
        Settle();
        EXPECT_EQ(updown->textField->StringValue(), c.shown) << c.typed;
        EXPECT_EQ(TipText(), c.tip) << c.typed;
    }
    EXPECT_EQ(LInputUpDown::GetValue(win.view.get(), 70), 7) << "a lone '.' reads as the last value";
}

TEST_F(NumericInput, IntegerModeRefusesLettersWithATipAndAcceptsALoneMinus)
{
    auto* f = updown->textField.get();
    Focus(f);
    f->SelectAll();
    // A minus alone is no number yet, but refusing it would make "-1" impossible to type. The
    // range of 0 to 100 is not applied at this point either; that waits for the end of the edit.
    EXPECT_TRUE(f->InsertText(u"-"));
    EXPECT_TRUE(f->InsertText(u"1"));
    EXPECT_FALSE(f->InsertText(u"a"));
    Settle();
    EXPECT_EQ(f->StringValue(), "-1");
    EXPECT_EQ(TipText(), kNotANumberMessage);
    updown->setFormatDouble(2);
    f->SelectAll();
    EXPECT_TRUE(f->InsertText(u"abc")) << "decimal mode parses later";
}

TEST_F(NumericInput, NumbersAreWrittenWithAPointUnderAnyLocale)
{
    const char* old = setlocale(LC_NUMERIC, nullptr);
    // The returned text belongs to the C library and a later setlocale call may overwrite it, so
    // it is copied before the locale changes.
    std::string saved = old ? old : "C";
    KLANGOR_NEED_PACKAGE(setlocale(LC_NUMERIC, "de_DE.UTF-8"), "the de_DE.UTF-8 locale");
    updown->setFormatDouble(2);
    updown->setValue(2.5);
    // German writes a decimal comma, so number formatting that followed the locale would give
    // "2,5" here, and parsing "12.25" below could stop at the point.
    EXPECT_EQ(updown->textField->StringValue(), "2.5");
    Focus(updown->textField.get());
    updown->textField->SelectAll();
    updown->textField->InsertText(u"12.25");
    Focus(nullptr);
    EXPECT_DOUBLE_EQ(LInputUpDown::GetValueDouble(win.view.get(), 70), 12.25);
    // The locale applies to the whole process and would reach later tests. The checks above are
    // not fatal, so a failed one still gets to this line.
    setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(NumericInput, TypingInAnotherInputHidesTheTipOfTheFirst)
{
    LTextInput::CreateAt(&win, 80, 0, 20, 200, 200, 22);
    Focus(updown->textField.get());
    updown->textField->SelectAll();
    updown->textField->InsertText(u"500");
    Focus(LControl::Find(win.view.get(), 80));
    // The tip must be up at this point, or the last check would pass without anything having been
    // hidden. It also shows that moving the focus alone does not hide the tip; typing does.
    ASSERT_FALSE(TipText().empty());
    Type("x");
    EXPECT_EQ(TipText(), "");
}

// Pull-down lists.

class PullDown : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        LPullDownList::CreateAt(&win, 90, 20, 20, 160);
        list = dynamic_cast<LCocoaPullDownListImpl*>(LControl::Find(win.view.get(), 90));
        ASSERT_NE(list, nullptr);
    }
    // Short form of the content view, which most of the list functions take; a few take the window
    // instead.
    platform::View* v() { return win.view.get(); }
    LCocoaPullDownListImpl* list = nullptr;
};

TEST_F(PullDown, IndicesStayDenseAroundTheHiddenTitleItemAndSeparators)
{
    // An empty text adds no item and is answered with -1.
    EXPECT_EQ(LPullDownList::AddItem(v(), 90, ""), -1);
    EXPECT_EQ(LPullDownList::AddItem(v(), 90, "Mono"), 0);
    EXPECT_EQ(LPullDownList::GetItemCount(v(), 90), 1);
    // One real item makes two entries, as the hidden title item comes first. Without separators,
    // item i is therefore entry i + 1.
    EXPECT_EQ(list->items.size(), 2u) << "title item";
    LPullDownList::AddSeparator(v(), 90);
    EXPECT_EQ(LPullDownList::AddItemWithData(v(), 90, "Stereo", 2), 1);
    EXPECT_EQ(LPullDownList::InsertItem(v(), 90, "Joint", 1), 1);
    EXPECT_EQ(LPullDownList::InsertItem(v(), 90, "Last", 9), 3) << "a missing index appends";
    char buf[260];
    // The items now count 0 "Mono", 1 "Joint", 2 "Stereo" and 3 "Last"; the separator among them
    // takes no number.
    EXPECT_STREQ(LPullDownList::GetItemText(v(), 90, 2, buf), "Stereo");
    EXPECT_EQ(LPullDownList::FindItemWithData(v(), 90, 2), 2);
    // There is no item 7, so nothing is deleted and the count stays at four.
    LPullDownList::DeleteItem(v(), 90, 7);
    EXPECT_EQ(LPullDownList::GetItemCount(v(), 90), 4);
    LPullDownList::SetSelectedIndex(v(), 90, 0);
    // Deleting the selected item leaves the selection at index 0, where "Joint" has moved up.
    LPullDownList::DeleteItem(v(), 90, 0);
    EXPECT_EQ(LPullDownList::GetSelectedIndex(v(), 90), 0);
    EXPECT_STREQ(LPullDownList::GetSelectedText(&win, 90, buf), "Joint");
    LPullDownList::SelectItemWithText(v(), 90, "Nothing");
    EXPECT_EQ(LPullDownList::GetSelectedIndex(v(), 90), 0);
    // The count is 3 because one of the four items was deleted above. Removing separators does not
    // change it, as they were never counted.
    LPullDownList::ClearSeparators(v(), 90);
    EXPECT_EQ(LPullDownList::GetItemCount(v(), 90), 3);
}

TEST_F(PullDown, PickSendsMenuOpenSelectionAndCloseCommands)
{
    LPullDownList::AddItem(v(), 90, "Linear");
    LPullDownList::AddItem(v(), 90, "Logarithmic");
    SetCommandId(list, 501, &kCommandKeyMenuOpen);
    SetCommandId(list, 502, &kCommandKeyMenuClose);
    win.log.clear();
    // Pick takes an entry number with the title item at 0, so 2 means "Logarithmic", whose item
    // index is 1. The menu's close command comes before the command for the selection.
    list->Pick(2);
    EXPECT_EQ(Commands(win.log), (Log{Cmd(501), Cmd(502), Cmd(90)}));
    EXPECT_EQ(LPullDownList::GetSelectedIndex(v(), 90), 1);
    EXPECT_EQ(list->items[2].state, 1) << "check mark on the chosen item";
}

TEST_F(PullDown, LongTitlesAreCutForShowButReturnedWhole)
{
    const char* longTitle = "A very long preset name that cannot fit the control";
    LPullDownList::AddItem(v(), 90, longTitle);
    LPullDownList::SetSelectedIndex(v(), 90, 0);
    std::string shown = list->getSelectedItemTitle();
    EXPECT_LT(shown.size(), strlen(longTitle));
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    char buf[260];
    // The list hands back the full text although the control shows a shortened one, so callers can
    // compare or store it without regard to the control's width.
    EXPECT_STREQ(LPullDownList::GetSelectedText(&win, 90, buf), longTitle);
}

TEST_F(PullDown, EmptyListsIgnoreIndexSettersAndTitlesAreCutOnACharacter)
{
    LPullDownList::SetSelectedIndex(v(), 90, 0);
    LPullDownList::SetItemData(v(), 90, 0, 9);
    EXPECT_EQ(LPullDownList::GetSelectedIndex(v(), 90), -1);
    // A missing item reads as 0, which a caller cannot tell from an item whose data really is 0.
    EXPECT_EQ(LPullDownList::GetItemData(v(), 90, 0), 0u);
    EXPECT_EQ(LPullDownList::GetItemCount(v(), 90), 0);
    EXPECT_EQ(LPullDownList::GetItemCount(v(), 91), -1) << "missing, not empty";
    // 258 ASCII bytes and a two-byte character: 260 bytes, cut before the character.
    std::string title = std::string(258, 'x') + "\xc3\xa9";
    LPullDownList::AddItem(v(), 90, title.c_str());
    LPullDownList::AddItem(v(), 90, (std::string(259, 'y') + "z").c_str());
    // Room for 259 bytes and the terminating zero. Of the first title that would be 258 letters
    // plus half of the two-byte character, so the character is dropped whole; the second title
    // loses only its "z".
    char buf[260];
    EXPECT_EQ(std::string(LPullDownList::GetItemText(v(), 90, 0, buf)), std::string(258, 'x'));
    EXPECT_EQ(std::string(LPullDownList::GetItemText(v(), 90, 1, buf)), std::string(259, 'y'));
}

TEST_F(PullDown, FontItemsShowTheFamilyInItsFaceWhenItHasTheFirstCharacter)
{
    struct Case
    {
        const char* text;
        const char* family;
        bool styled;
    } cases[] = {
        {"DejaVu Serif", "DejaVu Serif", true},
        {"\xc3\x84rger", "DejaVu Sans", true}, // U+00C4 as decoded; its first byte alone is no letter
        {"\xe4\xb8\xad\xe6\x96\x87", "DejaVu Sans", false}, // no CJK glyphs in that face
        {"Nowhere", "No Such Family 123", false},
        {"", "DejaVu Sans", false}, // no item at all
    };
    for (const Case& c : cases) {
        int index = list->addItemWithFont(c.text, c.family);
        if (!*c.text) {
            EXPECT_EQ(index, -1);
            continue;
        }
        ASSERT_GE(index, 0) << c.text;
        // Adding one to the index is enough here only because the list holds no separators.
        const platform::PopUpItem& item = list->items[size_t(index) + 1]; // after the title item
        EXPECT_EQ(item.title, c.text);
        // An item that cannot be shown in the face is still added with its full title; only its
        // font name stays empty.
        EXPECT_EQ(item.fontName, c.styled ? c.family : "") << c.text;
        EXPECT_EQ(item.baselineOffset, 0) << "DejaVu capitals stay below the ascender";
    }
}

// The offset is the ascender minus the capital height when that is negative, and 0 otherwise: 7 -
// 10 gives -3, while 10 - 7 gives 0. It is plain arithmetic, so no window fixture is needed.
TEST(FontItemBaseline, RaisedOnlyWhenCapitalsOutgrowTheAscender)
{
    struct Case
    {
        double ascender, cap, offset;
    } cases[] = {{10, 7, 0}, {7, 10, -3}, {8, 8, 0}, {0, 0.5, -0.5}};
    for (const Case& c : cases)
        EXPECT_EQ(FontItemBaselineOffset(c.ascender, c.cap), c.offset) << c.ascender << " " << c.cap;
}

// Combo boxes.

class Combo : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        LComboBox::CreateAt(&win, 110, 20, 20, 160);
        combo = dynamic_cast<LCocoaComboBoxImpl*>(LControl::Find(win.view.get(), 110));
        ASSERT_NE(combo, nullptr);
    }
    platform::View* v() { return win.view.get(); }
    LCocoaComboBoxImpl* combo = nullptr;
};

TEST_F(Combo, SeparatorRowHasNoIndex)
{
    LComboBox::AddItem(v(), 110, "44100");
    LComboBox::AddSeparator(v(), 110);
    LComboBox::AddSeparator(v(), 110);
    LComboBox::AddItem(v(), 110, "48000");
    EXPECT_EQ(combo->manager()->getItemCount(), 2);
    // Two items and one separator: the second separator, added directly after the first, makes no
    // row.
    EXPECT_EQ(combo->manager()->numberOfItemsInComboBox(), 3);
    LComboBox::SetSelectedIndex(v(), 110, 1);
    char buf[260];
    EXPECT_STREQ(LComboBox::GetText(v(), 110, buf), "48000");
    EXPECT_EQ(LComboBox::GetSelectedIndex(v(), 110), 1);
    // PickRow counts rows including separators. Row 1 is the separator, which has no index, so the
    // selection reads as -1.
    combo->PickRow(1);
    EXPECT_EQ(LComboBox::GetSelectedIndex(v(), 110), -1);
}

TEST_F(Combo, AppendedRowsMayRepeatATextThatAddedRowsMayNot)
{
    LComboBox::AddItem(v(), 110, "Gmail");
    LComboBox::AddItem(v(), 110, "Gmail");
    EXPECT_EQ(combo->manager()->numberOfItemsInComboBox(), 1);
    LComboBox::AddSeparator(v(), 110);
    // AppendItem answers with the row, not the index. The rows are "Gmail", separator, "Gmail",
    // "Yandex", so it gives 2 although the item's index is 1.
    EXPECT_EQ(LComboBox::AppendItem(v(), 110, "Gmail"), 2);
    EXPECT_EQ(LComboBox::AppendItem(v(), 110, "Yandex"), 3);
    EXPECT_EQ(combo->manager()->numberOfItemsInComboBox(), 4);
    EXPECT_EQ(combo->manager()->getItemCount(), 3);
    // The repeated row is picked as itself; setting its text selects the first.
    combo->PickRow(2);
    EXPECT_EQ(LComboBox::GetSelectedIndex(v(), 110), 1);
    // Setting a text that is already current does nothing, so the field is emptied first;
    // otherwise the picked row would stay selected.
    combo->SetStringValue("");
    LComboBox::SetText(&win, 110, "Gmail");
    EXPECT_EQ(LComboBox::GetSelectedIndex(v(), 110), 0);
}

TEST_F(Combo, SetTextSelectsTheFirstEqualItemUnlessTheTextIsCurrent)
{
    // AddItems reads up to the null entry, so the array must end with one.
    const char* texts[] = {"8000", "16000", nullptr};
    LComboBox::AddItems(v(), 110, texts);
    LComboBox::AddSeparator(v(), 110);
    LComboBox::AddItem(v(), 110, "22050");
    LComboBox::AddItem(v(), 110, "16000");
    LComboBox::SetSelectedIndex(v(), 110, 0);
    char buf[260];
    // The current text again: neither set nor selected anew.
    combo->SetStringValue("16000");
    LComboBox::SetText(&win, 110, "16000");
    EXPECT_EQ(LComboBox::GetSelectedIndex(v(), 110), 0);
    // Separators do not count: "22050" is index 2.
    LComboBox::SetText(&win, 110, "22050");
    EXPECT_EQ(LComboBox::GetSelectedIndex(v(), 110), 2);
    EXPECT_STREQ(LComboBox::GetText(v(), 110, buf), "22050");
    LComboBox::SetText(&win, 110, "16000");
    EXPECT_EQ(LComboBox::GetSelectedIndex(v(), 110), 1) << "the first equal item";
    // No equal item: the text changes, the selection stays.
    LComboBox::SetText(&win, 110, "11025");
    EXPECT_STREQ(LComboBox::GetText(v(), 110, buf), "11025");
    EXPECT_EQ(LComboBox::GetSelectedIndex(v(), 110), 1);
}

TEST_F(Combo, SelectionCommandAndTypedTextsAccumulateOnce)
{
    const char* texts[] = {"8000", "16000", nullptr};
    LComboBox::AddItems(v(), 110, texts);
    LComboBox::SetSelectionChangeCommand(v(), 700);
    SetCommandId(combo, 701, &kCommandKeyTextChange);
    SetCommandId(combo, 702, &kCommandKeyKillFocus);
    win.log.clear();
    combo->OpenPopup();
    combo->PickRow(1);
    combo->ClosePopup();
    // Picking from the list sends the selection command and neither of the two set for text
    // changes and for losing the focus.
    EXPECT_EQ(Commands(win.log), (Log{Cmd(700)}));
    // The same text is typed twice. The first time, it joins the list as a third item; the second
    // time, it is already there, so the count after the loop is 3 and not 4.
    for (int i = 0; i < 2; ++i) {
        Focus(combo);
        combo->SelectAll();
        win.log.clear();
        Type("22050");
        Focus(nullptr);
        // Five typed characters give five text commands, and losing the focus adds its own at the
        // end.
        EXPECT_EQ(Commands(win.log), (Log{Cmd(701), Cmd(701), Cmd(701), Cmd(701), Cmd(701), Cmd(702)}));
    }
    EXPECT_EQ(combo->manager()->getItemCount(), 3);
}

TEST_F(Combo, NumericComboRefusesLettersWithTheBubbleTip)
{
    LComboBox::SetNumeric(v(), 110);
    Focus(combo);
    Type("12a");
    // The refused letter leaves the digits before it untouched.
    EXPECT_EQ(combo->StringValue(), "12");
    LCocoaTooltipImpl* tip = GetTipWindow(&win.bubbleTip);
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isShown());
    EXPECT_EQ(tip->text(), kNotANumberMessage);
    combo->SelectAll();
    EXPECT_TRUE(combo->DeleteBackward()) << "deleting all text is accepted";
}

TEST_F(Combo, SetTextSelectsTheMatchingItemCountingWithoutSeparators)
{
    LComboBox::AddItem(v(), 110, "Mono");
    LComboBox::AddSeparator(v(), 110);
    LComboBox::AddItem(v(), 110, "Stereo");
    LComboBox::SetText(&win, 110, "Stereo");
    // "Stereo" stands in row 2 but has index 1, because the separator before it is not counted.
    EXPECT_EQ(LComboBox::GetSelectedIndex(v(), 110), 1);
}

// Layout arithmetic.

TEST_F(ControlsTest, MoveControlWidensFramesByTheBezelAllowance)
{
    // Requests are in pixels and frames in points, so the request is divided by the scale before
    // the allowance is added. For a push button at scale 2, (100, 50, 80, 21) becomes (50, 25, 40,
    // 10.5), and 6 points at each side, 1 on y and 3 in height make (44, 24, 52, 13.5). The
    // allowance itself is not scaled, and in the dark theme the push button and the tabs get none.
    struct Case
    {
        const char* kind;
        double scale;
        bool dark;
        platform::Rect expected; // points
    };
    const Case cases[] = {
        {"push", 1, false, {94, 49, 92, 24}},
        {"push", 1, true, {100, 50, 80, 21}},
        {"push", 2, false, {44, 24, 52, 13.5}},
        {"check", 1, false, {98, 49, 84, 24}},
        {"cool", 1, false, {98, 48, 84, 25}},
        {"radio", 1, false, {100, 50, 80, 21}},
        {"combo", 1, false, {100, 50, 83, 24}},
        {"pulldown", 1, false, {97, 50, 86, 24}},
        {"combo", 2, false, {50, 25, 43, 13.5}},
        // Requested (100, 50, 80, 21); V = 17, so a volume slider moves down 9.
        {"tabs", 1, false, {93, 44, 94, 37}},
        {"tabs", 1, true, {100, 50, 80, 21}},
        {"tabs", 2, false, {43, 19, 54, 26.5}},
        {"group", 1, false, {97, 50, 86, 21}},
        {"group", 2, false, {47, 25, 46, 10.5}},
        {"volume", 1, false, {100, 59, 80, 21}},
        {"slider", 1, false, {100, 50, 80, 21}},
        {"hbar", 1, false, {100, 47, 80, 21}},
        {"hbar", 2, false, {50, 25, 40, 10.5}}, // no higher than the 30-pixel scroller
        // A bar higher than wide: requested (100, 50, 21, 80), moved left.
        {"vbar", 1, false, {97, 50, 21, 80}},
    };
    for (const auto& c : cases) {
        platform::headless::SetScreens({1920, 1080}, c.scale);
        SetDark(c.dark);
        std::string kind = c.kind;
        auto add = [&](platform::Ref<platform::View> v) {
            // The shared tag lets Find return the control by the same id, whether it was built by
            // hand here or by one of the create functions.
            v->SetTag(120);
            win.view->AddSubview(v.get());
        };
        if (kind == "tabs") {
            auto tabs = platform::MakeRef<LCocoaTabViewImpl>();
            // This view is built directly, so its theme has to be set by hand; the create
            // functions read it from the window.
            tabs->darkTheme = c.dark;
            add(tabs);
        } else if (kind == "group")
            add(platform::MakeRef<platform::GroupBox>());
        else if (kind == "volume")
            add(platform::MakeRef<LCocoaVolumeSliderImpl>());
        else if (kind == "slider")
            add(platform::MakeRef<platform::Slider>());
        else if (kind == "hbar" || kind == "vbar")
            add(platform::MakeRef<platform::Scroller>());
        else if (kind == "push")
            LButton::CreatePushButtonAt(&win, 120, "OK", 0, 0, 10, 10);
        else if (kind == "check")
            LButton::CreateCheckBox(&win, 120, "On", 0, 0, 10, 10);
        else if (kind == "cool") {
            LButton::CreateAt(&win, 120, "Cool", LButtonStyle{}, 0, 0, 10, 10);
        } else if (kind == "radio") {
            LButton::StartRadioGroup(&win);
            LButton::CreateRadioButton(&win, 120, "R", 0, 0, 10, 10);
        } else if (kind == "combo")
            LComboBox::CreateAt(&win, 120, 0, 0, 10);
        else
            LPullDownList::CreateAt(&win, 120, 0, 0, 10);
        if (kind == "vbar")
            LWindow::MoveControl(&win, 120, 100, 50, 21, 80);
        else
            LWindow::MoveControl(&win, 120, 100, 50, 80, 21);
        platform::View* v = LControl::Find(win.view.get(), 120);
        platform::Rect f = v->Frame();
        EXPECT_EQ(f.x, c.expected.x) << c.kind << " @" << c.scale;
        EXPECT_EQ(f.y, c.expected.y) << c.kind << " @" << c.scale;
        EXPECT_EQ(f.width, c.expected.width) << c.kind << " @" << c.scale;
        EXPECT_EQ(f.height, c.expected.height) << c.kind << " @" << c.scale;
        // A radio button lies one level down inside its group. The group is removed with it, so
        // that no empty group stays behind in the window.
        platform::View* top = v->Superview() == win.view.get() ? v : v->Superview();
        top->RemoveFromSuperview();
    }
    platform::headless::SetScreens({1920, 1080}, 1.0);
}

TEST_F(ControlsTest, MoveControlHandsAToolkitScrollViewItsRequestAndSkipsUnknownIds)
{
    // Notes the rectangle exactly as MoveControl passes it on, then lets the base class place the
    // view, so both the request and the resulting frame can be checked.
    struct PlacedScroll : LScrollView
    {
        std::vector<int> placed;
        void SetRect(int x, int y, int width, int height) override
        {
            placed = {x, y, width, height};
            LScrollView::SetRect(x, y, width, height);
        }
    } state;
    platform::headless::SetScreens({1920, 1080}, 2.0);
    state.owner = &win;
    state.scrollView = platform::MakeRef<LCustomCocoaScrollView>(platform::Rect{0, 0, 10, 10}, 130);
    state.scrollView->SetTag(130);
    state.scrollView->SetScrollState(&state);
    win.view->AddSubview(state.scrollView.get());
    // The odd width of 81 pixels gives 40.5 points at scale 2, which shows that frames are not
    // rounded to whole points. The scroll state itself receives the pixels unchanged.
    LWindow::MoveControl(&win, 130, 100, 50, 81, 21);
    EXPECT_EQ(state.placed, (std::vector<int>{100, 50, 81, 21}));
    EXPECT_EQ(state.scrollView->Frame(), (platform::Rect{50, 25, 40.5, 10.5}));
    LWindow::MoveControl(&win, 131, 1, 2, 3, 4); // no such control: nothing
    state.scrollView->RemoveFromSuperview();
    // The state is a local object that the scroll view was given a pointer to, so the link is cut
    // before it goes out of scope.
    state.Unbind();
    platform::headless::SetScreens({1920, 1080}, 1.0);
}

// At scale 1 the row starts at 300 - 21 - 16 = 263, the separator 17 higher at 246, and OK ends at
// 580. Cancel ends at 470: OK's 96 pixels, a gap of 10 and another 4 to its left. At scale 2 every
// size doubles except the 4, which stays 4 pixels.
TEST_F(ControlsTest, DialogButtonRowAtScaleOneAndTwo)
{
    struct Case
    {
        double scale;
        int rowY, helpSide, sepY, sepH, okRight, cancelRight;
    };
    // w = 600, h = 300 pixels; OK ends 4 + margin from the right edge.
    const Case cases[] = {
        {1, 300 - 21 - 16, 21, 300 - 21 - 16 - 17, 2, 600 - 16 - 4, 600 - 16 - 4 - 96 - 10 - 4},
        {2, 300 - 42 - 32, 42, 300 - 42 - 32 - 34, 4, 600 - 32 - 4, 600 - 32 - 4 - 192 - 20 - 4},
    };
    for (const auto& c : cases) {
        platform::headless::SetScreens({1920, 1080}, c.scale);
        SetDark(true); // exact placement: the row's own numbers
        // The character size is set in pixels and must follow the scale, since the layout is
        // expected to double along with it.
        win.charWidthPixels = float(8 * c.scale);
        win.charHeightPixels = float(17 * c.scale);
        LButton::CreatePushButton(&win, kCmdOK, "OK");
        LButton::CreatePushButton(&win, kCmdCancel, "Cancel");
        LButton::CreatePushButton(&win, kCmdHelp, "?");
        LSeparator::Create(&win, kControlIdSeparator);
        LWindow::LayoutDialogButtons(&win, 600, 300);
        int x, y, w, h;
        GetControlRect(&win, kCmdOK, &x, &y, &w, &h);
        EXPECT_EQ(y, c.rowY);
        EXPECT_EQ(x + w, c.okRight);
        // Cancel's expected edge counts on OK being exactly 96 wide, so the caption has to fit
        // within that minimum.
        EXPECT_GE(w, int(96 * c.scale));
        GetControlRect(&win, kCmdCancel, &x, &y, &w, &h);
        EXPECT_EQ(x + w, c.cancelRight);
        GetControlRect(&win, kCmdHelp, &x, &y, &w, &h);
        // The help button is square, with the height of the row as its side.
        EXPECT_EQ(w, c.helpSide);
        EXPECT_EQ(h, c.helpSide);
        GetControlRect(&win, kControlIdSeparator, &x, &y, &w, &h);
        EXPECT_EQ(y, c.sepY);
        EXPECT_EQ(h, c.sepH);
        // The next pass creates controls with the same ids, so all four have to be gone by then.
        for (int id : {kCmdOK, kCmdCancel, kCmdHelp, kControlIdSeparator})
            LControl::Find(win.view.get(), id)->RemoveFromSuperview();
    }
    platform::headless::SetScreens({1920, 1080}, 1.0);
}

TEST_F(ControlsTest, WizardRowPlacesBackAndCancelLeftOfTheSharedSlot)
{
    SetDark(true);
    LButton::CreatePushButton(&win, kCmdOK, "Next");
    LButton::CreatePushButton(&win, FourCharCode("fin!"), "Finish");
    LButton::CreatePushButton(&win, FourCharCode("Back"), "Back");
    LButton::CreatePushButton(&win, kCmdCancel, "Cancel");
    // OK and Finish are given the same place, so ox stands for both below. From there the row runs
    // to the left, with gaps of 10: first Back, then Cancel.
    LWindow::LayoutWizardButtons(&win, 500, 300);
    int ox, oy, ow, oh, fx, fy, fw, fh, bx, by, bw, bh, cx, cy, cw, ch;
    GetControlRect(&win, kCmdOK, &ox, &oy, &ow, &oh);
    GetControlRect(&win, FourCharCode("fin!"), &fx, &fy, &fw, &fh);
    GetControlRect(&win, FourCharCode("Back"), &bx, &by, &bw, &bh);
    GetControlRect(&win, kCmdCancel, &cx, &cy, &cw, &ch);
    EXPECT_EQ(ox + ow, 500 - 16) << "no 4-pixel gap";
    EXPECT_EQ(ox, fx);
    EXPECT_GE(ow, 64) << "at least 8 character widths";
    EXPECT_EQ(bx + bw, ox - 10);
    EXPECT_EQ(cx + cw, bx - 10);
}

TEST_F(ControlsTest, WrappedTextHeightFromPangoLines)
{
    // An empty text takes no height at all, not even the margins of a single line.
    EXPECT_EQ(LWindow::MeasureWrappedTextHeight(&win, 13, "", 200), 0);
    EXPECT_EQ(LWindow::MeasureWrappedTextHeight(&win, 13, "One line", 400), 21);
    int two = LWindow::MeasureWrappedTextHeight(
        &win, 13, "A sentence long enough to wrap onto a second line in a narrow box", 200);
    // A line is 13 high with 4 above, below and between, so n lines take 17n + 4: one gives 21 and
    // two give 38. Taking off 4 must leave a multiple of 17, however many lines the text wraps
    // into.
    EXPECT_EQ((two - 4) % 17, 0) << "n x 13 + (n + 1) x 4";
    EXPECT_GE(two, 38);
    platform::headless::SetScreens({1920, 1080}, 2.0);
    // The width is doubled with the scale, while the font size is still passed as 13; the height
    // comes out as twice the 21 from before.
    EXPECT_EQ(LWindow::MeasureWrappedTextHeight(&win, 13, "One line", 800), 42);
    platform::headless::SetScreens({1920, 1080}, 1.0);
    EXPECT_EQ(LWindow::MeasureTextHeight(&win, 999, "x", 100), 0) << "no control with that id";
}

// Tips.

TEST_F(ControlsTest, BubbleTipPlacesItselfWhereItFitsTheScreen)
{
    platform::headless::SetScreens({1000, 800}, 1.0);
    LCocoaTooltipImpl tip("Please input a number", true);
    // Far from every edge the tip fits in its first place. The points that follow crowd it against
    // the bottom and then the corner, and each makes it take another place.
    tip.moveToScreenPoint({500, 400});
    EXPECT_EQ(tip.tooltipPlace, 0);
    EXPECT_EQ(tip.tooltipView->arrowSide, 3);
    tip.moveToScreenPoint({500, 5}); // near the bottom: above
    EXPECT_EQ(tip.tooltipPlace, 3);
    // Placed above, the tip starts right at the height of the point, so it reaches upwards from
    // there.
    EXPECT_EQ(tip.Frame().y, 5);
    tip.moveToScreenPoint({995, 5}); // bottom right corner: above and to the left
    EXPECT_EQ(tip.tooltipPlace, 5);
    tip.moveToScreenPoint({5000, 5000}); // off every screen: place 0
    EXPECT_EQ(tip.tooltipPlace, 0);
    platform::Size t = tip.tooltipView->sizeTextContainer();
    platform::Size top = tip.tooltipView->getSizeWithArrow(1);
    // An arrow on this side adds 7 to the height and nothing to the width.
    EXPECT_EQ(top.height, t.height + 7);
    EXPECT_EQ(top.width, t.width);
    LCocoaTooltipImpl plain("Tip", false);
    // A tip made with false as its second argument has no arrow and a text margin of 2.
    EXPECT_EQ(plain.tooltipView->fArrowSize, 0);
    EXPECT_EQ(plain.tooltipView->fTextMargin, 2);
    plain.setMaxWidthPts(3);
    EXPECT_EQ(plain.tooltipView->fMaxTextWidthPts, 290) << "too small a width is ignored";
    platform::headless::SetScreens({1920, 1080}, 1.0);
}

TEST_F(ControlsTest, ControlBubbleTipPointsAtTheControlAndHidesOnAPress)
{
    LTextInput::CreateAt(&win, 130, 0, 20, 20, 200, 22);
    LWindow::ShowControlBubbleTip(&win, &win.bubbleTip, 130, "Too long");
    LCocoaTooltipImpl* tip = GetTipWindow(&win.bubbleTip);
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isShown());
    EXPECT_EQ(tip->tooltipPlace, 1) << "below the control, centred";
    EXPECT_EQ(tip->Parent(), native());
    // The field covers x from 20 to 220 and y from 20 to 42, so this press lands on the bare
    // content view. It hides the tip even though it hits no control.
    Click(win.view.get(), {300, 200});
    EXPECT_FALSE(tip->isShown());
}

} // namespace
