// The slider-and-number rows of effect dialogs on the headless backend:
// steps, the slider's per cent of the range, typed-text checks with their
// bubble tips, the guard against echoes and one owner command per change.

#include "platform/ui/text_field.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/dialogs/slider_panel.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <clocale>
#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr int kPlaceholder = 101;

// A top-level window of the toolkit (with its window manager), logging commands.
struct HostWindow : LLayoutWindow
{
    std::vector<std::string> log;
    void OnCommand(int command, int extra) override
    {
        // Logs first and then passes the command on, so the window still handles it as usual.
        log.push_back("command " + std::to_string(command));
        LWindow::OnCommand(command, extra);
    }
    void Make(bool dark)
    {
        // The theme is set before the window is created, so that creation already sees it.
        darkTheme = dark;
        ASSERT_TRUE(CreateTopLevelWindow(this, 500, 300, platform::kStyleTitled, false, nullptr));
        isOpen = true;
        nsWindow->MakeKeyAndOrderFront();
    }
    ~HostWindow() override
    {
        // A test or TearDown may have destroyed the window already, so this acts only on one that
        // is still alive.
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

// Keeps one host window per test and owns the panels placed in it. The pointers that Place returns
// therefore stay valid until TearDown.
class SliderPanelTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        host.Make(false);
    }
    void TearDown() override
    {
        // Panels go first because they live inside the host's view. The loop is drained after the
        // window is gone, so nothing posted while closing is left for the next test.
        panels.clear();
        if (host.IsAlive())
            host.DestroyWindow();
        Settle();
        ToolkitUi::TearDown();
    }
    void Settle()
    {
        // Work that a callback posts in its turn is run too, since the count is read again before
        // each step.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
    }
    // Places the panel where a placeholder of 300 x 24 points was.
    template <class P> P* Place(std::unique_ptr<P> panel)
    {
        // The tag is how CreateAtPlaceholder finds the spot. Every panel uses the same id, so the
        // log cannot tell two panels of one test apart.
        auto placeholder = platform::MakeRef<platform::View>(platform::Rect{10, 10, 300, 24});
        placeholder->SetTag(kPlaceholder);
        host.view->AddSubview(placeholder.get());
        panel->CreateAtPlaceholder(&host, kPlaceholder);
        // Taken before the move; moving the unique_ptr into the vector leaves the panel itself at
        // the same address, also when the vector grows.
        P* p = panel.get();
        panels.push_back(std::move(panel));
        // Work posted during creation is run before the log is cleared, so that a late command is
        // not counted as a change by the user.
        Settle();
        host.log.clear();
        return p;
    }
    // Gives null when the control is missing or of another class, which the layout tests rely on
    // for their checks.
    static LCocoaInputUpDownImpl* Input(LWindow* p)
    {
        return dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(p->view.get(), kSliderPanelInput));
    }
    static LCocoaTrackBarImpl* Slider(LWindow* p)
    {
        return dynamic_cast<LCocoaTrackBarImpl*>(LControl::Find(p->view.get(), kSliderPanelSlider));
    }
    // The owner's commands since the last call.
    int OwnerCommands()
    {
        // Runs posted work first so that a command still under way is counted. As the log is
        // emptied afterwards, tests also call this just to discard what came before.
        Settle();
        int n = 0;
        for (auto& l : host.log)
            n += l == "command " + std::to_string(kPlaceholder);
        host.log.clear();
        return n;
    }
    // The text as typed: set in the field and reported as a change.
    void TypeText(LWindow* p, const char* text)
    {
        auto* field = Input(p)->textField.get();
        p->view->GetWindow()->MakeFirstResponder(field);
        // Selecting everything makes the insertion replace the old text in one change. Empty text
        // has nothing to insert, so the selection is deleted instead.
        field->SelectAll();
        if (*text)
            field->InsertText(platform::ToUtf16(text));
        else
            field->DeleteBackward();
    }
    static std::string TipText(LWindow* p)
    {
        LCocoaTooltipImpl* tip = GetTipWindow(&p->bubbleTip);
        // A tip that exists but is hidden counts as none, so HideBubbleTip is enough to get ""
        // here.
        return tip && tip->isShown() ? tip->text() : std::string();
    }

    HostWindow host;
    std::vector<std::unique_ptr<LEmbeddedWindow>> panels;
};

TEST_F(SliderPanelTest, IntegerStepIsAThirtySecondOfTheRangeAtLeastOne)
{
    // The step is the range divided by 32, cut to a whole number and at least 1: 2989 / 32 = 93.4
    // gives 93, 100 / 32 gives 3, and 10 / 32 would be 0, so it becomes 1.
    struct Case
    {
        int min, max;
        double step;
    } cases[] = {{0, 10, 1}, {0, 100, 3}, {10, 2999, 93}, {5, 5, 1}, {-20, 20, 1}};
    for (const Case& c : cases) {
        auto* p = Place(std::make_unique<KRSliderEditDialog>(c.min, c.max, kPlaceholder));
        ASSERT_TRUE(Input(p)) << c.max;
        EXPECT_EQ(Input(p)->step(), c.step) << c.min << ".." << c.max;
        EXPECT_EQ(Input(p)->min(), c.min);
        EXPECT_EQ(Input(p)->max(), c.max);
        ASSERT_TRUE(Slider(p));
        // The slider runs over per cent whatever the panel's range, so its limits are the same for
        // every row.
        EXPECT_EQ(Slider(p)->minValue, 0);
        EXPECT_EQ(Slider(p)->maxValue, 100);
    }
}

TEST_F(SliderPanelTest, SettersPlaceTheSliderAndTellTheOwnerNothing)
{
    struct Case
    {
        bool decimal;
        int min, max;
        double value;
        int slider;
    } cases[] = {
        {false, 0, 3, 1, 33},   // 33.3 + 0.5
        {false, 0, 3, 2, 67},   // 66.7 + 0.5
        {false, 10, 2999, 10, 0},
        {false, 7, 7, 7, 0},    // an empty range puts the slider at 0
        {true, 0, 3, 2, 66},    // no half added
        {true, -1, 1, 0.5, 75},
        {true, 2, 2, 2, 0},
    };
    for (const Case& c : cases) {
        // The base pointer lets the checks after the branches serve both kinds of panel.
        LSliderPanel* p;
        if (c.decimal) {
            auto* d = Place(std::make_unique<KRSliderDecimalDialog>(c.min, c.max, kPlaceholder, 2, true));
            d->SetValueDouble(c.value);
            EXPECT_DOUBLE_EQ(d->GetValueDouble(), c.value);
            p = d;
        } else {
            auto* i = Place(std::make_unique<KRSliderEditDialog>(c.min, c.max, kPlaceholder));
            i->SetValue(int(c.value));
            EXPECT_EQ(i->GetValue(), int(c.value));
            p = i;
        }
        EXPECT_EQ(LTrackBar::GetValue(p->view.get(), kSliderPanelSlider), c.slider) << c.value;
        EXPECT_FALSE(p->guard) << "the guard goes back to clear";
        EXPECT_EQ(OwnerCommands(), 0) << "a value set by the dialog is no user change";
    }
    // A guard already set stays set.
    auto* p = Place(std::make_unique<KRSliderEditDialog>(0, 10, kPlaceholder));
    // SetValue must put the guard back to what it found instead of clearing it; otherwise a caller
    // that had set it would lose its protection halfway through.
    p->guard = true;
    p->SetValue(4);
    EXPECT_TRUE(p->guard);
}

TEST_F(SliderPanelTest, DecimalRangeFromOneWithThreePlaces)
{
    auto* p = Place(std::make_unique<KRSliderDecimalDialog>(0.0, 2.0, kPlaceholder, 0, false));
    EXPECT_EQ(Input(p)->formatter()->maximumFractionDigits(), 0) << "whole numbers out of decimal mode";
    // The single argument is the new maximum; the minimum becomes 1 and the panel changes to
    // decimal mode with three places. The step is (4 - 1) / 32 = 0.09375.
    p->SetRangeDouble(4.0);
    EXPECT_EQ(Input(p)->min(), 1.0);
    EXPECT_EQ(Input(p)->max(), 4.0);
    EXPECT_EQ(Input(p)->step(), 0.09375);
    EXPECT_TRUE(Input(p)->formatter()->isDecimal());
    EXPECT_EQ(Input(p)->formatter()->maximumFractionDigits(), 3);
    EXPECT_TRUE(p->decimalMode);
    // The slider position comes from (2.125 - 1) / 3, which is 37.5 per cent.
    p->SetValueDouble(2.125);
    EXPECT_EQ(Input(p)->textField->StringValue(), "2.125");
    EXPECT_EQ(LTrackBar::GetValue(p->view.get(), kSliderPanelSlider), 37); // 37.5 truncated

    // Created in decimal mode with 0 places: 3 places, step a 32nd of the range.
    auto* q = Place(std::make_unique<KRSliderDecimalDialog>(0.0, 2.0, kPlaceholder, 0, true));
    // Asking for 0 places in decimal mode does not mean whole numbers: three places are used, and
    // the step of 2 / 32 = 0.0625 is not cut to them.
    EXPECT_EQ(Input(q)->formatter()->maximumFractionDigits(), 3);
    EXPECT_EQ(Input(q)->step(), 0.0625);
}

// A value the dialog read back shows the places it has, beyond the panel's
// two; computed values, steps and slider moves keep to the panel's places.
TEST_F(SliderPanelTest, ReadBackValuesShowTheirOwnPlaces)
{
    struct Case
    {
        double value;
        bool own;
        const char* shown;
        // What is read back is the number as shown, so rounding for display also changes the
        // value: 6.259 set the plain way comes back as 6.26.
        double read;
    } cases[] = {
        {6.259, true, "6.259", 6.259},       // a stored 6259 thousandths
        {6.259, false, "6.26", 6.26},        // the panel's two places
        {6.25, true, "6.25", 6.25},
        {1.0 / 3, true, "0.33", 0.33},       // no exact form: the panel's places
        {2.1234567, true, "2.12", 2.12},     // exact only past six places
        {0.000125, true, "0.000125", 0.000125},
        {-0.875, true, "-0.875", -0.875},
    };
    for (const Case& c : cases) {
        auto* d = Place(std::make_unique<KRSliderDecimalDialog>(-1.0, 10.0, kPlaceholder, 2, true));
        if (c.own)
            d->SetValueDoubleShowingOwnPlaces(c.value);
        else
            d->SetValueDouble(c.value);
        EXPECT_EQ(Input(d)->textField->StringValue(), c.shown) << c.value;
        EXPECT_DOUBLE_EQ(d->GetValueDouble(), c.read) << c.value;
        EXPECT_EQ(OwnerCommands(), 0);
    }
    // A step after a wide value goes back to two places.
    auto* d = Place(std::make_unique<KRSliderDecimalDialog>(0.0, 10.0, kPlaceholder, 2, true));
    d->SetValueDoubleShowingOwnPlaces(6.259);
    Input(d)->stepper->ClickUp();
    EXPECT_EQ(Input(d)->textField->StringValue(), "6.57"); // 6.259 + 10/32
    EXPECT_EQ(OwnerCommands(), 1);
    // So does a slider move.
    d->SetValueDoubleShowingOwnPlaces(6.259);
    // 33 per cent of 0..10 is 3.3. The two places are an upper limit, so no zero is added to make
    // "3.30".
    Slider(d)->PersonSetValue(33);
    EXPECT_EQ(Input(d)->textField->StringValue(), "3.3");
    // Whole numbers stay whole.
    auto* w = Place(std::make_unique<KRSliderDecimalDialog>(0.0, 10.0, kPlaceholder, 0, false));
    w->SetValueDoubleShowingOwnPlaces(6.25);
    // Only the missing '.' is checked, so the test leaves open to which whole number 6.25 goes.
    EXPECT_EQ(Input(w)->textField->StringValue().find('.'), std::string::npos);
}

TEST_F(SliderPanelTest, SliderMovesWriteTheNumberAndTellTheOwnerOnce)
{
    auto* i = Place(std::make_unique<KRSliderEditDialog>(10, 2999, kPlaceholder));
    // PersonSetValue plays a move by the user, which the owner must hear about, unlike SetValue on
    // the panel.
    Slider(i)->PersonSetValue(50);
    EXPECT_EQ(i->GetValue(), 1504); // 10 + 2989 / 2, truncated
    EXPECT_EQ(Input(i)->textField->StringValue(), "1504");
    EXPECT_EQ(OwnerCommands(), 1);
    EXPECT_EQ(LTrackBar::GetValue(i->view.get(), kSliderPanelSlider), 50) << "no echo moved the slider";

    auto* d = Place(std::make_unique<KRSliderDecimalDialog>(-1.0, 1.0, kPlaceholder, 2, true));
    // Starting from 0.5, which is 75 per cent, makes the move to 50 a real change: -1 + 2 * 0.5 =
    // 0. The command log is then emptied so that only the move is counted.
    d->SetValueDouble(0.5);
    OwnerCommands();
    Slider(d)->PersonSetValue(50);
    EXPECT_EQ(Input(d)->textField->StringValue(), "0");
    EXPECT_DOUBLE_EQ(d->GetValueDouble(), 0.0);
    EXPECT_EQ(OwnerCommands(), 1);
}

TEST_F(SliderPanelTest, IntegerTypingIsCheckedAgainstTheRange)
{
    struct Case
    {
        int min, max;
        const char* typed;
        bool valid;
        int read; // what the owner reads: the field clamped
        int slider;
    } cases[] = {
        {1, 400, "0", false, 1, 0},
        {1, 400, "abc", false, 1, 0},
        {1, 400, "", false, 1, 0},
        {1, 400, "200", true, 200, 50}, // 49.87 to the nearest
        {1, 400, "401", false, 400, 100},
        {-20, 20, "-5", true, -5, 38},  // 37.5, halves up
        {-20, 20, "5-", false, -20, 0}, // no number: the field reads its last value
        {-20, 20, "-", false, -20, 0},
        {0, 10, "-3", false, 0, 0},     // no sign without a negative minimum
    };
    for (const Case& c : cases) {
        auto* p = Place(std::make_unique<KRSliderEditDialog>(c.min, c.max, kPlaceholder));
        // The minimum becomes the last valid value, which is what texts without a number fall back
        // to: "abc" in 1..400 reads 1.
        p->SetValue(c.min);
        OwnerCommands();
        // The formatter lets only digits through typing; the text check
        // also guards text that arrives by other roads (a paste, a program).
        TypeText(p, c.typed);
        // When the field has filtered the typing, the text is set directly and the edit command
        // sent by hand. The count of one below then also shows that the filtered attempt did not
        // tell the owner anything.
        if (Input(p)->textField->StringValue() != c.typed) {
            Input(p)->textField->SetStringValue(c.typed);
            p->OnCommand(kSliderPanelTextEdited, 0);
        }
        char expected[64];
        std::snprintf(expected, sizeof expected, "Please enter values from %d to %d.", c.min, c.max);
        EXPECT_EQ(TipText(p), c.valid ? "" : expected) << "'" << c.typed << "'";
        // The owner is told about invalid text too, and then reads a value inside the range: 401
        // in 1..400 shows the tip and reads 400.
        EXPECT_EQ(OwnerCommands(), 1) << "'" << c.typed << "'";
        EXPECT_EQ(p->GetValue(), c.read) << "'" << c.typed << "'";
        EXPECT_EQ(LTrackBar::GetValue(p->view.get(), kSliderPanelSlider), c.slider) << "'" << c.typed << "'";
    }
}

TEST_F(SliderPanelTest, IntegerTextCheckTable)
{
    // Both ends of the range are valid, and the whole text must be the number: a leading blank or
    // a ".0" fails. The twenty-digit text is too large for a 64-bit integer and must be refused,
    // not wrapped into the range.
    struct Case
    {
        const char* text;
        int min, max;
        bool valid;
    } cases[] = {
        {"-5", -20, 20, true},  {"5-", -20, 20, false}, {"-", -20, 20, false}, {"", -20, 20, false},
        {"--5", -20, 20, false}, {"-21", -20, 20, false}, {"-20", -20, 20, true}, {"20", -20, 20, true},
        {"0", 1, 400, false},   {"abc", 1, 400, false}, {"400", 1, 400, true}, {"-1", 1, 400, false},
        {" 5", 1, 400, false},  {"5.0", 1, 400, false}, {"99999999999999999999", 1, 400, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KRSliderEditDialog::IsValidText(c.text, c.min, c.max), c.valid)
            << "'" << c.text << "' in " << c.min << ".." << c.max;
}

TEST_F(SliderPanelTest, StepperClampsWritesBackAndTellsTheOwnerOnce)
{
    auto* p = Place(std::make_unique<KRSliderEditDialog>(0, 100, kPlaceholder));
    // The step for 0..100 is 3, so one click from 98 would reach 101 and has to be cut to 100.
    p->SetValue(98);
    OwnerCommands();
    Input(p)->stepper->ClickUp();
    EXPECT_EQ(Input(p)->textField->StringValue(), "100") << "the stepper stops at the end";
    EXPECT_EQ(p->GetValue(), 100);
    EXPECT_EQ(LTrackBar::GetValue(p->view.get(), kSliderPanelSlider), 100);
    EXPECT_EQ(OwnerCommands(), 1);

    auto* d = Place(std::make_unique<KRSliderDecimalDialog>(0.0, 1.0, kPlaceholder, 2, true));
    d->SetValueDouble(0.5);
    OwnerCommands();
    Input(d)->stepper->ClickDown();
    EXPECT_EQ(Input(d)->textField->StringValue(), "0.47"); // 0.5 - 1/32 to two places
    EXPECT_DOUBLE_EQ(d->GetValueDouble(), 0.47);
    // The slider follows the rounded number that was written back: 0.47 gives 47, while the
    // unrounded 0.46875 would be truncated to 46.
    EXPECT_EQ(LTrackBar::GetValue(d->view.get(), kSliderPanelSlider), 47);
    EXPECT_EQ(OwnerCommands(), 1);
}

TEST_F(SliderPanelTest, DecimalTextThatIsNoNumberKeepsTheLastValueAndStillTellsTheOwner)
{
    auto* d = Place(std::make_unique<KRSliderDecimalDialog>(0.0, 3.0, kPlaceholder, 2, true));
    d->SetValueDouble(1.5);
    OwnerCommands();
    TypeText(d, "1.5x");
    EXPECT_EQ(TipText(d), "You can only type a number here.");
    EXPECT_DOUBLE_EQ(d->GetValueDouble(), 1.5);
    // The owner gets its command even though the text was refused and the value has not changed.
    EXPECT_EQ(OwnerCommands(), 1);
    // The tip left by "1.5x" is taken down first, so that the empty result after "-" shows that
    // this text raised none of its own.
    LWindow::HideBubbleTip(d, &d->bubbleTip);
    TypeText(d, "-");
    EXPECT_EQ(TipText(d), "") << "a lone '-' spares the bubble while typing";
    TypeText(d, "2.25");
    EXPECT_DOUBLE_EQ(d->GetValueDouble(), 2.25);
    EXPECT_EQ(LTrackBar::GetValue(d->view.get(), kSliderPanelSlider), 75);
    // One command is for the lone "-" and one for "2.25", as the log was last emptied before both.
    EXPECT_EQ(OwnerCommands(), 2);
    TypeText(d, "9");
    EXPECT_DOUBLE_EQ(d->GetValueDouble(), 3.0) << "read clamped";
}

// The separator the decimal check takes: the locale's first character, and
// the '.' the field itself writes.
TEST_F(SliderPanelTest, DecimalTextCheckUnderTwoLocales)
{
    // At most one separator may appear, of either kind, so "1.5,2" fails under both locales. A
    // lone "-" passes here because it may be the start of a negative number, while the prompt's
    // IsDecimalText refuses it.
    struct Case
    {
        const char* text;
        bool plain, german;
    } cases[] = {
        {"1.5", true, true},   {"1,5", false, true},   {"-", true, true},     {"", false, false},
        {"-2", true, true},    {"1.5.2", false, false}, {"1.5,2", false, false}, {"--1", false, false},
        {"1-", false, false},  {"1e3", false, false},  {".5", true, true},    {"1 5", false, false},
    };
    // Copied into a string because later setlocale calls may overwrite the text the returned
    // pointer refers to.
    std::string saved = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << "run scripts/install-deps.sh";
        bool german = std::string(locale) != "C";
        for (const Case& c : cases)
            EXPECT_EQ(KRSliderDecimalDialog::IsDecimalText(c.text), german ? c.german : c.plain)
                << "'" << c.text << "' under " << locale;
        // The panel's own round trip under the locale.
        auto* d = Place(std::make_unique<KRSliderDecimalDialog>(-1.0, 1.0, kPlaceholder, 2, true));
        // 75 per cent of -1..1 is 0.5, and the field writes it with '.' under both locales. If the
        // text check took just the German ',', the panel's own output would raise the tip.
        Slider(d)->PersonSetValue(75);
        EXPECT_EQ(Input(d)->textField->StringValue(), "0.5") << locale;
        EXPECT_EQ(TipText(d), "") << locale;
        EXPECT_EQ(OwnerCommands(), 1) << locale;
    }
    std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(SliderPanelTest, LayoutAndEnabling)
{
    for (double scale : {1.0, 2.0}) {
        // The screens are set before the window is made, so that it opens at the scale under test.
        platform::headless::SetScreens({1920, 1080}, scale);
        HostWindow dark;
        dark.Make(true);
        // Built step by step instead of through Place, so that the character size and the
        // rectangle can be fixed before the layout is checked.
        auto p = std::make_unique<KRSliderEditDialog>(0, 10, kPlaceholder);
        p->AttachToParent(&dark);
        p->Create();
        p->isOpen = true;
        // Fixed character sizes keep the expected numbers independent of the font in use. They are
        // set before SetRect because the layout is worked out from them.
        p->charWidthPixels = float(7 * scale);
        p->charHeightPixels = float(17 * scale);
        int w = int(400 * scale), h = int(30 * scale);
        p->SetRect(0, 0, w, h);
        // The number field is 12 characters wide: 12 * 7 = 84 pixels at scale 1 and 168 at scale
        // 2.
        int field = int(12 * 7 * scale + 0.5);
        int x, y, cw, ch;
        GetControlRect(p.get(), kSliderPanelInput, &x, &y, &cw, &ch);
        EXPECT_EQ(x, 5) << scale;
        EXPECT_EQ(y, 0);
        EXPECT_EQ(cw, field);
        // 1.29 * 17 = 21.93 rounds to 22 at scale 1, and 43.86 rounds to 44 at scale 2.
        EXPECT_EQ(ch, int(1.29 * 17 * scale + 0.5));
        GetControlRect(p.get(), kSliderPanelSlider, &x, &y, &cw, &ch);
        // The gaps of 5 pixels do not grow with the scale. At scale 1 the slider starts at 5 + 84
        // + 5 = 94 and is 400 - 15 - 84 = 301 wide, so it ends at 395, 5 before the edge.
        EXPECT_EQ(x, field + 10) << scale;
        EXPECT_EQ(cw, w - 15 - field) << scale;
        EXPECT_EQ(ch, h);
        // One call has to reach the text field, the stepper and the slider, which are separate
        // controls with their own enabled state.
        p->EnableControls(false);
        EXPECT_FALSE(Input(p.get())->textField->IsEnabled());
        EXPECT_FALSE(Input(p.get())->stepper->IsEnabled());
        EXPECT_FALSE(Slider(p.get())->IsEnabled());
        p->EnableControls(true);
        EXPECT_TRUE(Slider(p.get())->IsEnabled());
        EXPECT_TRUE(Input(p.get())->textField->IsEnabled());
        // The panel is released before its parent window, and posted work is run before the next
        // pass changes the screens.
        p.reset();
        dark.DestroyWindow();
        Settle();
    }
}

} // namespace
