// Spin edits: the field and the two arrows laid out from the height, the
// arrows stepping the value up to the limits (also at the ends of the 32-bit
// range), the value read clamped into the limits, the number field keeping
// out whatever is no number (under the user's locale's decimal separator),
// and a disabled spin edit passing its children's commands on unchanged.

#include "tests/installed_package.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "toolkit/paint/widgets/spin_edit.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <clocale>
#include <locale.h>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;
using viewtest::Bitmap;
using viewtest::TestRoot;
using Commands = std::vector<std::pair<int32_t, uint64_t>>;

// The root records this id with the value 0 for a command the spin edit sends, so the tests
// compare root.commands with {kSpinId, 0}.
constexpr int32_t kSpinId = 50;

// Messages carry pointers in their 64-bit value field. Going through uintptr_t makes the widening
// well defined on a 32-bit build too.
uint64_t Address(const void* p)
{
    return uint64_t(reinterpret_cast<uintptr_t>(p));
}

// The calling thread in a locale for the test's length.
class ScopedLocale
{
public:
    // newlocale returns null where the system lacks the locale. The thread then keeps the locale
    // it had, and Ok() tells the test so.
    explicit ScopedLocale(const char* name) : locale_(newlocale(LC_ALL_MASK, name, nullptr))
    {
        if (locale_)
            before_ = uselocale(locale_);
    }
    ~ScopedLocale()
    {
        if (locale_) {
            // The old locale goes back before the new one is freed, because freeing a locale that
            // a thread still uses is undefined.
            uselocale(before_);
            freelocale(locale_);
        }
    }
    bool Ok() const { return locale_ != nullptr; }

private:
    locale_t locale_;
    // Overwritten with what uselocale returns once the switch succeeds; the destructor reads it
    // only in that case.
    locale_t before_ = LC_GLOBAL_LOCALE;
};

// A lone "-" or "." passes although it is no number yet, since typing "-5" goes through "-". The
// empty text does not pass.
TEST(NumberText, DigitsAfterAnOptionalMinusWithOneSeparator)
{
    struct Case
    {
        const char* text;
        char separator;
        bool passes;
    } cases[] = {
        {"", '.', false},    {"-", '.', true},    {"12", '.', true},   {"-12", '.', true},
        {"1.5", '.', true},  {".", '.', true},    {"-.5", '.', true},  {"1.2.3", '.', false},
        {"1-2", '.', false}, {"--1", '.', false}, {"a", '.', false},   {"1 ", '.', false},
        {"1,5", '.', false}, {"1,5", ',', true},  {"1.5", ',', false}, {"+1", '.', false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNumberText(c.text, c.separator), c.passes) << c.text << " " << c.separator;
        // The overload for 16-bit units must agree with the one for char. Widening char by char is
        // enough because the cases are ASCII; for "" it is called with a length of 0.
        std::vector<uint16_t> units(c.text, c.text + std::strlen(c.text));
        EXPECT_EQ(IsNumberText(units.data(), uint32_t(units.size()), c.separator), c.passes) << c.text;
    }
}

class SpinEdit : public testing::Test
{
protected:
    void SetUp() override
    {
        // The font is pinned before the views exist, so that nothing is measured with another one.
        testfonts::PinDejaVu();
        spin = root.AddChild<LViewIntSpinEdit>(kSpinId, LViewBox{10, 10, 110, 30});
        field = spin->Field();
        ASSERT_TRUE(field);
    }
    // The value is either a plain number or the address of a payload; size is that payload's
    // length in bytes and stays 0 for plain numbers.
    uint32_t Send(LView* v, uint32_t code, uint64_t value = 0, uint64_t size = 0)
    {
        LTypedValue m(code, value, size);
        return v->HandleEvent(m);
    }
    int32_t Int(LView* v, uint32_t code, uint32_t* result = nullptr)
    {
        // None of the cases expects -99, so a message that stores nothing shows up as a wrong
        // value.
        int32_t out = -99;
        uint32_t r = Send(v, code, Address(&out), 4);
        if (result)
            *result = r;
        return out;
    }
    std::string Text()
    {
        char buffer[260] = {};
        Send(spin, kGetText, Address(buffer), sizeof buffer);
        return buffer;
    }
    // A click at the centre of an arrow, through the root.
    void Click(int32_t arrowId)
    {
        LView* arrow = arrowId == LViewSpinEdit::kUpId ? root.table->Lookup(spin->upHandle)
                                                       : root.table->Lookup(spin->downHandle);
        // The arrow's bounds are relative to the spin edit, whose own corner is added to get root
        // coordinates. For the box of SetUp the up arrow's centre is x = 10 + (86 + 100) / 2 = 103
        // and y = 10 + (0 + 10) / 2 = 15.
        int32_t x = int32_t(spin->bounds.x1 + (arrow->bounds.x1 + arrow->bounds.x2) / 2);
        int32_t y = int32_t(spin->bounds.y1 + (arrow->bounds.y1 + arrow->bounds.y2) / 2);
        LTypedValue down = LTypedValue::Point(kLButtonDown, x, y);
        root.OnInput(down);
        LTypedValue up = LTypedValue::Point(kLButtonUp, x, y);
        root.OnInput(up);
    }
    uint32_t Type(uint16_t c)
    {
        // Goes straight to the field, so typing needs no focus, and the result shows whether the
        // field kept the key or left it to its surroundings.
        LTypedValue m(kChar, c, 0);
        return field->OnInput(m);
    }
    std::string FieldText() { return field->TextUtf8().Text(); }

    TestRoot root{240, 60};
    LViewIntSpinEdit* spin = nullptr;
    LViewNumberField* field = nullptr;
};

TEST_F(SpinEdit, TheArrowsTakeHalfTheHeightEachAndAreOnePointFourTimesAsWide)
{
    // 100 x 20: h = 10, a = 14.
    auto boundsOf = [&](LHandle h) { return root.table->Lookup(h)->bounds; };
    // The box is 100 wide and 20 high: h = 20 / 2 and a = 1.4 * 10, which leaves 100 - 14 = 86 for
    // the field. The children's boxes start at 0 although the spin edit stands at (10, 10).
    EXPECT_EQ(boundsOf(spin->fieldHandle), (LViewBox{0, 0, 86, 20}));
    EXPECT_EQ(boundsOf(spin->upHandle), (LViewBox{86, 0, 100, 10}));
    EXPECT_EQ(boundsOf(spin->downHandle), (LViewBox{86, 10, 100, 20}));
    // A new size lays the children out again: h = 20, a = 28, and the field ends at 200 - 28 =
    // 172.
    viewtest::SetBoundsOf(spin, 0, 0, 200, 40);
    EXPECT_EQ(boundsOf(spin->fieldHandle), (LViewBox{0, 0, 172, 40}));
    EXPECT_EQ(boundsOf(spin->upHandle), (LViewBox{172, 0, 200, 20}));
    EXPECT_EQ(boundsOf(spin->downHandle), (LViewBox{172, 20, 200, 40}));
}

// 2147483600 + 250 does not fit into 32 bits, so the sum has to stop at INT_MAX instead of
// wrapping to a negative number. From 5 in steps of 2, four clicks down give 3, 1, 0, 0.
TEST_F(SpinEdit, TheArrowsStepTheValueAndStopAtTheLimits)
{
    struct Case
    {
        const char* what;
        int32_t value, step, minimum, maximum;
        int clicks; // up when positive
        int32_t expected;
    } cases[] = {
        {"up past the top of the 32-bit range", 2147483600, 250, INT_MIN, INT_MAX, 1, INT_MAX},
        {"down past the bottom of it", -2147483600, 250, INT_MIN, INT_MAX, -1, INT_MIN},
        {"up stops at the maximum", 5, 1, 0, 10, 7, 10},
        {"down stops at the minimum", 5, 2, 0, 10, -4, 0},
        {"at the maximum up stays", 10, 1, 0, 10, 1, 10},
        {"at the minimum down stays", 0, 3, 0, 10, -1, 0},
        {"plain steps", 3, 4, -100, 100, 2, 11},
    };
    // The limits start at the ends of the 32-bit range.
    EXPECT_EQ(Int(spin, kSpinGetMaximum), INT_MAX);
    EXPECT_EQ(Int(spin, kSpinGetMinimum), INT_MIN);
    for (const Case& c : cases) {
        root.commands.clear();
        // The cast through int64_t extends the sign, so a negative number fills the whole 64-bit
        // value. The cases share one spin edit, which is why each sets both limits, the step and
        // the value.
        Send(spin, kSpinSetMinimum, uint64_t(int64_t(c.minimum)));
        Send(spin, kSpinSetMaximum, uint64_t(int64_t(c.maximum)));
        Send(spin, kSpinSetStep, uint64_t(int64_t(c.step)));
        Send(spin, kSpinSetValue, uint64_t(int64_t(c.value)));
        for (int i = 0; i < std::abs(c.clicks); ++i)
            Click(c.clicks > 0 ? LViewSpinEdit::kUpId : LViewSpinEdit::kDownId);
        EXPECT_EQ(spin->value, c.expected) << c.what;
        EXPECT_EQ(FieldText(), std::to_string(c.expected)) << c.what;
        EXPECT_EQ(Int(spin, kSpinGetValue), c.expected) << c.what;
        // One command per click, also for a click at a limit that changes nothing. The four
        // messages above send none, or the count would be higher.
        EXPECT_EQ(root.commands, Commands(size_t(std::abs(c.clicks)), {kSpinId, 0})) << c.what;
    }
}

// A text that is no whole number counts as 0, and that 0 is then clamped: "1.5" reads as 10 within
// 10..100 but as 0 within -5..100. A number too large for 32 bits reads as INT_MAX.
TEST_F(SpinEdit, TheValueReadIsClampedIntoTheLimits)
{
    struct Case
    {
        const char* text;
        uint32_t fieldResult;
        int32_t fieldInteger;
        int32_t minimum, maximum, value;
    } cases[] = {
        {"1.5", kPayloadError5, 0, 10, 100, 10},
        {"1.5", kPayloadError5, 0, -5, 100, 0},
        {"abc", kPayloadError5, 0, 3, 100, 3},
        {"", kPayloadError5, 0, 0, 100, 0},
        {"-", kPayloadError5, 0, -5, 5, 0},
        {"42", kHandled, 42, 0, 40, 40},
        {"-7", kHandled, -7, -5, 5, -5},
        {"-7", kHandled, -7, -10, 5, -7},
        {"99999999999", kHandled, INT_MAX, 0, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        // Straight into the edit, past the number check.
        Send(field, kSetLongText, Address(c.text));
        Send(spin, kSpinSetMinimum, uint64_t(int64_t(c.minimum)));
        Send(spin, kSpinSetMaximum, uint64_t(int64_t(c.maximum)));
        uint32_t result = 0;
        EXPECT_EQ(Int(field, kNumberGetInteger, &result), c.fieldInteger) << c.text;
        EXPECT_EQ(result, c.fieldResult) << c.text;
        // The spin edit hands on the field's own integer and result unclamped: with "42" and a
        // maximum of 40 this gives 42, while kSpinGetValue gives 40.
        EXPECT_EQ(Int(spin, kSpinGetFieldInteger, &result), c.fieldInteger) << c.text;
        EXPECT_EQ(result, c.fieldResult) << c.text;
        EXPECT_EQ(Int(spin, kSpinGetValue), c.value) << c.text << " in " << c.minimum << ".." << c.maximum;
    }
}

TEST_F(SpinEdit, SettingATextTakesOnlyNumberText)
{
    // The separator comes from the thread's locale; "C" makes it '.', which "1.5" and the two
    // decimals below rely on.
    ScopedLocale c("C");
    struct Case
    {
        const char* set;
        const char* after;
    } cases[] = {{"12", "12"}, {"1-2", "12"}, {"abc", "12"}, {"", "12"}, {"-", "-"}, {"1.5", "1.5"}};
    // The rows build on each other: a refused text leaves the "12" of the first row standing, and
    // the message still answers kHandled.
    for (const Case& k : cases) {
        EXPECT_EQ(Send(spin, kSetText, Address(k.set)), kHandled);
        EXPECT_EQ(Text(), k.after) << k.set;
        EXPECT_EQ(field->caret, field->Length()) << "the caret at the end";
    }
    double v = 2.5;
    Send(field, kNumberSetDouble, Address(&v));
    EXPECT_EQ(FieldText(), "2.50");
    // An address of 0 counts as the number 0 and is written with two decimals like any other.
    Send(field, kNumberSetDouble, 0);
    EXPECT_EQ(FieldText(), "0.00");
}

// One key press in a chain: `after` is the whole text once it is handled, so a row depends on the
// rows before it.
struct Typed
{
    uint16_t c;
    const char* after;
    bool command; // the field reported a change
};

TEST_F(SpinEdit, TypingKeepsOutWhatIsNoNumber)
{
    ScopedLocale c("C");
    ASSERT_TRUE(c.Ok());
    Send(spin, kSetText, Address("12"));
    // Refusal takes two forms. 'a', ',' and ' ' are dropped with no command; a second '.' or a '-'
    // behind digits goes in and is undone, so the text stays but a command is sent. Code 8 is
    // Backspace.
    const Typed steps[] = {
        {'a', "12", false},    {'3', "123", true},  {'-', "123", true},
        {'.', "123.", true},   {'.', "123.", true}, {'4', "123.4", true},
        {',', "123.4", false}, {8, "123.", true},   {' ', "123.", false},
    };
    for (const Typed& t : steps) {
        root.commands.clear();
        EXPECT_EQ(Type(t.c), kHandled) << char(t.c);
        EXPECT_EQ(FieldText(), t.after) << "after " << char(t.c);
        EXPECT_EQ(!root.commands.empty(), t.command) << "after " << char(t.c);
    }
    // The field's command sets the spin edit's value from the text.
    Send(field, kSetLongText, Address(""));
    // In an empty field the minus is accepted, a second one is undone, and the 5 completes -5,
    // which reaches spin->value through the field's command.
    Type('-');
    EXPECT_EQ(FieldText(), "-");
    Type('-');
    EXPECT_EQ(FieldText(), "-");
    Type('5');
    EXPECT_EQ(FieldText(), "-5");
    EXPECT_EQ(spin->value, -5);
    // Return stays the dialog's.
    EXPECT_EQ(Type('\r'), kNotHandled);
    // Return also arrives as a key code, 0x24 in the top byte with no character below it, and must
    // be left alone in that form as well.
    LTypedValue ret(kChar, 0x24000000, 0);
    EXPECT_EQ(field->OnInput(ret), kNotHandled);
    EXPECT_EQ(FieldText(), "-5");
}

TEST_F(SpinEdit, UnderACommaLocaleNoFractionCanBeTyped)
{
    // Made on the spot where the system allows; the image ships de_DE.utf8.
    ScopedLocale german("de_DE.UTF-8");
    KLANGOR_NEED_PACKAGE(german.Ok(), "the de_DE.UTF-8 locale");
    Send(spin, kSetText, Address("12"));
    // Neither character gives a fraction here: ',' is stopped as a character, '.' gets in but
    // fails the number check under this locale.
    EXPECT_EQ(Type(','), kHandled);
    EXPECT_EQ(FieldText(), "12") << "',' is dropped";
    EXPECT_EQ(Type('.'), kHandled);
    EXPECT_EQ(FieldText(), "12") << "'.' is undone: the separator here is ','";
    Type('5');
    EXPECT_EQ(FieldText(), "125");
    // A text set by message meets only the number check and not the filter for typed characters,
    // so "1,5" gets through.
    EXPECT_EQ(Send(spin, kSetText, Address("1,5")), kHandled);
    EXPECT_EQ(FieldText(), "1,5") << "set by message the locale's separator passes";
}

TEST_F(SpinEdit, ADisabledSpinEditOnlyPassesCommandsOn)
{
    Send(spin, kSpinSetValue, 7);
    Send(spin, kSetEnabled, 0);
    // Starts as 1, so that the 0 checked below must have been written by the arrow.
    uint8_t enabled = 1;
    LTypedValue ask = LTypedValue::Record(kGetEnabled, &enabled, 1);
    root.table->Lookup(spin->upHandle)->HandleEvent(ask);
    EXPECT_EQ(enabled, 0) << "the arrows are disabled with it";
    Click(LViewSpinEdit::kUpId);
    Click(LViewSpinEdit::kDownId);
    EXPECT_EQ(spin->value, 7);
    EXPECT_EQ(FieldText(), "7");
    // Both clicks reach the root as the spin edit's command although neither steps the value.
    EXPECT_EQ(root.commands, (Commands{{kSpinId, 0}, {kSpinId, 0}}));

    // The arrows' triangles turn grey.
    Bitmap bitmap(240, 60);
    spin->Paint(bitmap.ctx);
    // Up arrow at (96, 10)-(110, 20) of the root: its triangle around (103, 15).
    EXPECT_EQ(bitmap.Rgb(103, 15), (std::array<int, 3>{135, 135, 135}));
    // The down arrow covers (96, 20) to (110, 30) of the root; this pixel lies one row above its
    // centre.
    EXPECT_EQ(bitmap.Rgb(103, 24), (std::array<int, 3>{135, 135, 135}));
    Send(spin, kSetEnabled, 1);
    Bitmap lit(240, 60);
    spin->Paint(lit.ctx);
    EXPECT_EQ(lit.Rgb(103, 15), (std::array<int, 3>{235, 235, 235}));
    // Enabled again, the arrow steps from 7 to 8: the step is 1 while no message has set another.
    Click(LViewSpinEdit::kUpId);
    EXPECT_EQ(spin->value, 8);
}

} // namespace
