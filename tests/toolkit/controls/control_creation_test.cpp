// Creating native controls by id: where each kind starts, its fixed sizes
// and which kinds take the dark appearance; finding them again by id.

#include "platform/ui/controls.h"
#include "platform/ui/text_field.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/controls/hyper_link.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/scroll_view.h"

#include <cmath>
#include <functional>

namespace {

// Each test runs once per screen scale. The expected frames are in points, so most of them are the
// same at both scales, and a size that was wrongly left in pixels shows up at scale 2.
class ControlCreation : public ToolkitUi, public testing::WithParamInterface<double>
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        // Has to come before the window is made, and the window is held by pointer for that
        // reason: as a plain member it would be constructed before the screens are set.
        platform::headless::SetScreens({1920, 1080}, GetParam());
        // The window's cell size follows the screen it is made on.
        owned_ = std::make_unique<RecordingWindow>();
        win = owned_.get();
        win->Open({100, 100, 600, 400});
        // Tests start in a dark window; those that need the light look switch before they create
        // their controls.
        SetDark(true);
    }
    void TearDown() override
    {
        // A test may already have destroyed its window. The object itself goes before the base
        // class tears down the toolkit, and win points to nothing valid from then on.
        if (win->IsAlive())
            win->DestroyWindow();
        owned_.reset();
        ToolkitUi::TearDown();
    }
    void SetDark(bool dark)
    {
        // The dark state is held twice, as a flag of the window and as one of its content view.
        // Both are set together here; changing just one would leave controls with a mixed answer.
        win->darkTheme = dark;
        if (auto* content = dynamic_cast<LCocoaWindowContentView*>(win->view.get()))
            content->SetHasDarkBackground(dark);
    }
    // Searches from the content view by id. The create calls in these tests hand nothing back that
    // is used, so this is how a test gets hold of its control.
    platform::View* Get(int32_t id) { return LControl::Find(win->view.get(), id); }
    double scale() const { return GetParam(); }
    // round(1.29 x line height) pixels, the line height being 17 points.
    double UpDownHeightPoints() const { return std::round(1.29 * 17 * scale()) / scale(); }
    std::unique_ptr<RecordingWindow> owned_;
    RecordingWindow* win = nullptr;
};

template <class T> std::function<bool(platform::View*)> Is()
{
    // A dynamic_cast accepts subclasses as well and turns a null view into false, so the predicate
    // can be called on whatever the search returned.
    return [](platform::View* v) { return dynamic_cast<T*>(v) != nullptr; };
}

// The rows share one dark window and their controls pile up in it, so each id has to be unique. An
// up-down also gives the next id to its text field, which is why 19 and 21 are left out: 18 and 20
// are up-downs.
TEST_P(ControlCreation, EachKindStartsAtItsRectangleAndOnlyTheDarkKindsTurnDark)
{
    struct Case
    {
        const char* name;
        std::function<void(LWindow*)> create;
        // The id to search for afterwards. It normally repeats the one in the create call; the
        // effect slider takes none and is found under its own fixed 7001.
        int32_t id;
        platform::Rect frame; // NaN: not checked
        // The window is dark for the whole table, so false means that this kind keeps its plain
        // appearance even there.
        bool dark;
        std::function<bool(platform::View*)> kind;
    };
    const double kAny = NAN;
    // 1.29 x 17 is 21.93, which rounds to 22 pixels at scale 1; at scale 2 it is 43.86, rounded to
    // 44 pixels, again 22 points. The rounding is done in pixels, so a scale such as 1.25 would
    // give 27 / 1.25 = 21.6 instead.
    const double upDown = UpDownHeightPoints();
    const double sw = platform::ScrollView::kScrollerWidth;
    // Kinds created without a rectangle start at a placeholder such as (0, -300, 500, 30) and are
    // expected to be moved later. The image control is the one row whose arguments are pixels: 40,
    // 60, 100, 50 become 20, 30, 50, 25 points at scale 2.
    const Case cases[] = {
        {"mixed check box",
         [](LWindow* w) { LButton::CreateMixedCheckBox(w, 10, 5, 6); },
         10,
         {5, 6, 19, 20},
         true,
         Is<LCocoaButtonImpl>()},
        {"check box",
         [](LWindow* w) { LButton::CreateCheckBox(w, 11, "Loop", 30, 40, 90, 18); },
         11,
         {30, 40, 90, 18},
         true,
         Is<LCocoaButtonImpl>()},
        {"cool button",
         [](LWindow* w) { LButton::CreateCoolButton(w, 12, "Cool"); },
         12,
         {0, -300, 500, 30},
         true,
         Is<LCocoaButtonImpl>()},
        {"cool image button",
         [](LWindow* w) { LButton::CreateCoolImageButton(w, 13); },
         13,
         {0, -300, 500, 30},
         true,
         Is<LCocoaButtonImpl>()},
        {"cool text button",
         [](LWindow* w) { LButton::CreateCoolTextButton(w, 14, "Text"); },
         14,
         {0, -300, 500, 30},
         true,
         Is<LCocoaButtonImpl>()},
        {"static text",
         [](LWindow* w) {
             // The pair is truncation first, then alignment.
             LTextStatic::CreateAt(w, 15, "Gain", {2, 1}, 10, 12, 100, 17);
         },
         15,
         {10, 12, 100, 17},
         true,
         Is<platform::TextLabel>()},
        {"text input",
         [](LWindow* w) { LTextInput::CreateAt(w, 16, 0, 10, 40, 120); },
         16,
         {10, 40, 120, 21},
         true,
         Is<LCocoaTextInputImpl>()},
        {"password input",
         [](LWindow* w) { LTextInput::CreateAt(w, 17, kTextInputPassword, 10, 70, 120); },
         17,
         {10, 70, 120, 21},
         true,
         Is<LCocoaTextInputPasswdImpl>()},
        {"up-down",
         [](LWindow* w) { LInputUpDown::Create(w, 18, 0); },
         18,
         {0, -300, 13, upDown},
         true,
         Is<LCocoaInputUpDownImpl>()},
        {"up-down at",
         [](LWindow* w) { LInputUpDown::CreateAt(w, 20, 0, 10, 100, 80, 0); },
         20,
         {10, 100, 80, upDown},
         true,
         Is<LCocoaInputUpDownImpl>()},
        {"pull-down",
         [](LWindow* w) { LPullDownList::CreateAt(w, 22, 10, 130, 150); },
         22,
         {10, 130, 150, 21},
         true,
         Is<LCocoaPullDownListImpl>()},
        {"pull-down placeholder",
         [](LWindow* w) { LPullDownList::Create(w, 23); },
         23,
         {0, -300, 500, 30},
         true,
         Is<LCocoaPullDownListImpl>()},
        {"combo box",
         [](LWindow* w) { LComboBox::CreateAt(w, 24, 10, 160, 150); },
         24,
         {10, 160, 150, 21},
         true,
         Is<LCocoaComboBoxImpl>()},
        {"separator",
         [](LWindow* w) { LSeparator::CreateAt(w, 25, 10, 190, 200); },
         25,
         {10, 190, 200, 1},
         true,
         Is<LCocoaSeparatorImpl>()},
        {"horizontal scroll bar",
         [](LWindow* w) { LScrollBar::CreateHorizontal(w, 26); },
         26,
         {0, -300, 500, sw},
         true,
         Is<LCocoaScrollBarImpl>()},
        {"vertical scroll bar",
         [](LWindow* w) { LScrollBar::CreateVertical(w, 27); },
         27,
         {0, 0, sw, 500},
         true,
         Is<LCocoaScrollBarImpl>()},
        {"track bar",
         [](LWindow* w) { LTrackBar::Create(w, 28, {}); },
         28,
         {0, -300, 500, 20},
         true,
         Is<LCocoaTrackBarImpl>()},
        // round(1.29 x line height) is a pixel height: the same points at
        // every scale, as the up-down's.
        {"track bar at",
         [](LWindow* w) { LTrackBar::CreateAt(w, 36, {}, 10, 200, 150); },
         36,
         {10, 200, 150, upDown},
         true,
         Is<LCocoaTrackBarImpl>()},
        {"vertical track bar",
         [](LWindow* w) { LTrackBar::CreateVertical(w, 29, {}); },
         29,
         {0, 0, 20, 500},
         false,
         Is<LCocoaTrackBarImpl>()},
        {"effect slider",
         [](LWindow* w) { LTrackBar::CreateEffectSlider(w); },
         7001,
         {0, -300, 500, 20},
         true,
         Is<LCocoaTrackBarImpl>()},
        {"volume slider",
         [](LWindow* w) { LVolumeSlider::Create(w, 30); },
         30,
         {0, -300, 500, 30},
         false,
         Is<LCocoaVolumeSliderImpl>()},
        {"image control",
         [](LWindow* w) { LImageControl::CreateAt(w, 31, 40, 60, 100, 50); },
         31,
         {40 / scale(), 60 / scale(), 100 / scale(), 50 / scale()},
         false,
         Is<platform::ImageView>()},
        {"progress bar",
         [](LWindow* w) { LProgressBar::CreateAt(w, 32, 10, 220, 200); },
         32,
         {10, 220, 200, 16},
         false,
         Is<platform::ProgressIndicator>()},
        {"hyperlink",
         [](LWindow* w) { LHyperLink::CreateAt(w, 33, "Site", "http://a.b", 2, 10, 250, 90, 17); },
         33,
         {10, 250, 90, 17},
         false,
         Is<platform::HyperLink>()},
        {"group box",
         [](LWindow* w) { LGroup::Create(w, 34, "Options"); },
         34,
         {0, 0, 0, 0},
         true,
         Is<platform::GroupBox>()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.create(win);
        platform::View* v = Get(c.id);
        // Fatal, because the checks below read through v. It ends the whole test, so the rows
        // after a missing control are not tried.
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(c.kind(v));
        if (!std::isnan(c.frame.height)) {
            EXPECT_EQ(v->Frame(), c.frame);
        }
        EXPECT_EQ(IsDarkThemeEnabled(v), c.dark);
        (void)kAny;
    }
}

TEST_P(ControlCreation, PullDownsAndCombosAreTallerInALightWindow)
{
    // Must come before the create calls: a control takes its height and appearance from the window
    // as it is at that moment.
    SetDark(false);
    LPullDownList::CreateAt(win, 1, 0, 0, 100);
    LComboBox::CreateAt(win, 2, 0, 40, 100);
    // The 0 after the id is the style flags, so this field sits at (0, 80) and is 100 wide.
    LTextInput::CreateAt(win, 3, 0, 0, 80, 100);
    // In a dark window the same two kinds are 21 high, as the table above expects; the text input
    // keeps 21 in both.
    EXPECT_EQ(Get(1)->Frame().height, 24);
    EXPECT_EQ(Get(2)->Frame().height, 24);
    EXPECT_EQ(Get(3)->Frame().height, 21);
    for (int id : {1, 2, 3})
        EXPECT_FALSE(IsDarkThemeEnabled(Get(id))) << id;
}

TEST_P(ControlCreation, ButtonSetUpByKind)
{
    LButton::CreateMixedCheckBox(win, 1, 0, 0);
    LButton::CreateCheckBox(win, 2, "Loop", 0, 30, 80, 18);
    LButton::CreateCoolButton(win, 3, "Cool");
    LButton::CreateCoolImageButton(win, 4);
    LButton::CreateCoolTextButton(win, 5, "Text");
    auto* mixed = dynamic_cast<LCocoaButtonImpl*>(Get(1));
    auto* check = dynamic_cast<LCocoaButtonImpl*>(Get(2));
    // Both casts are checked before either pointer is used, since a missing control or another
    // kind gives null.
    ASSERT_TRUE(mixed && check);
    EXPECT_TRUE(mixed->isTypeCheckBox());
    EXPECT_TRUE(mixed->allowsMixedState);
    EXPECT_EQ(mixed->title, "");
    EXPECT_FALSE(check->allowsMixedState);
    EXPECT_EQ(check->alignment, 0); // left-aligned title
    struct Cool
    {
        int32_t id;
        const char* title;
        int imagePosition; // 0 no image, 4 image only, 5 image left of the text
        int alignment;
    } cools[] = {{3, "Cool", 0, 1}, {4, "", 4, 1}, {5, "Text", 5, 0}};
    for (const Cool& c : cools) {
        auto* b = dynamic_cast<LCocoaButtonImpl*>(Get(c.id));
        ASSERT_NE(b, nullptr) << c.id;
        EXPECT_TRUE(b->isTypeCoolButton()) << c.id;
        EXPECT_EQ(b->title, c.title);
        EXPECT_EQ(b->imagePosition, c.imagePosition) << c.id;
        EXPECT_EQ(b->alignment, c.alignment) << c.id;
        // Cool buttons sit directly in the content view, with no group view in between.
        EXPECT_EQ(b->Superview(), win->view.get());
    }
}

TEST_P(ControlCreation, StaticTextTakesAlignmentTruncationAndTheDarkColours)
{
    LTextStatic::CreateAt(win, 1, "Gain", {2, 1}, 0, 0, 80, 17);
    // Each number is beyond its range, and both fall back to 0 independently of the first label's
    // settings.
    LTextStatic::CreateAt(win, 2, "Pan", {7, 9}, 0, 20, 80, 17); // out of range: left, none
    // The two labels made so far keep their dark colours after this switch, as the checks on the
    // first one below show; only the third is created light.
    SetDark(false);
    // Unequal numbers, in the reverse order of the first label's, so that a mix-up of truncation
    // and alignment would be noticed.
    LTextStatic::CreateAt(win, 3, "Mix", {1, 2}, 0, 40, 80, 17);
    auto* a = dynamic_cast<platform::TextLabel*>(Get(1));
    auto* b = dynamic_cast<platform::TextLabel*>(Get(2));
    auto* light = dynamic_cast<platform::TextLabel*>(Get(3));
    ASSERT_TRUE(a && b && light);
    EXPECT_EQ(a->text, "Gain");
    EXPECT_EQ(a->truncation, 2);
    EXPECT_EQ(a->alignment, 1);
    EXPECT_EQ(b->truncation, 0);
    EXPECT_EQ(b->alignment, 0);
    EXPECT_EQ(light->truncation, 1);
    EXPECT_EQ(light->alignment, 2);
    // White on the window's (55, 56, 64).
    EXPECT_TRUE(a->hasTextColor);
    // The channels are fractions from 0 to 1. Each is scaled to 0..255 and rounded, then packed as
    // red, green, blue: 255 x 65536 + 255 x 256 + 255 is 0xFFFFFF.
    EXPECT_EQ(std::lround(a->textRed * 255) * 65536 + std::lround(a->textGreen * 255) * 256 +
                  std::lround(a->textBlue * 255),
              0xFFFFFF);
    EXPECT_TRUE(a->drawsBackground);
    EXPECT_EQ(std::lround(a->backgroundRed * 255), 55);
    EXPECT_EQ(std::lround(a->backgroundGreen * 255), 56);
    EXPECT_EQ(std::lround(a->backgroundBlue * 255), 64);
    // A light label gets no colours of its own, so both flags stay off.
    EXPECT_FALSE(light->hasTextColor);
    EXPECT_FALSE(light->drawsBackground);
    EXPECT_FALSE(IsDarkThemeEnabled(light));
}

TEST_P(ControlCreation, RadioGroupsStartWithAGroupBoxOrTheFirstRadioButton)
{
    // No group yet: the first radio button starts one covering the view.
    LButton::CreateRadioButton(win, 1, "A", 10, 10, 60, 18);
    // Joins the group that the first button started. Creation order decides membership: the group
    // box made next begins a new group, and the button after it belongs there.
    LButton::CreateRadioButton(win, 2, "B", 10, 30, 60, 18);
    LGroup::Create(win, 3, "Mode");
    LButton::CreateRadioButton(win, 4, "C", 10, 60, 60, 18);
    auto* a = dynamic_cast<LCocoaButtonImpl*>(Get(1));
    auto* b = dynamic_cast<LCocoaButtonImpl*>(Get(2));
    auto* c = dynamic_cast<LCocoaButtonImpl*>(Get(4));
    ASSERT_TRUE(a && b && c);
    LCocoaRadioButtonGroupImpl* first = a->getRadioButtonGroup();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Superview(), win->view.get());
    // The group view spans the full content area, so the buttons' positions play no part in which
    // group they are in.
    EXPECT_TRUE(first->Frame().Contains(win->view->Bounds()));
    EXPECT_EQ(b->getRadioButtonGroup(), first);
    EXPECT_NE(c->getRadioButtonGroup(), first);
    // Needed besides the check above, since a button with no group would also differ from the
    // first group.
    EXPECT_NE(c->getRadioButtonGroup(), nullptr);
    // The group box goes behind every other control.
    EXPECT_EQ(win->view->Subviews().front().get(), Get(3));
    for (auto* r : {a, b, c})
        EXPECT_TRUE(IsDarkThemeEnabled(r));
    // Selecting in one group leaves the other alone.
    LButton::SetState(win->view.get(), 1, 1);
    // Turns C on while A is on. Both must then read 1, which a single shared group would not
    // allow.
    LButton::SetState(win->view.get(), 4, 1);
    EXPECT_EQ(LButton::GetState(win->view.get(), 1), 1);
    EXPECT_EQ(LButton::GetState(win->view.get(), 4), 1);
    // B shares A's group, so A goes off, while C in the other group stays on.
    LButton::SetState(win->view.get(), 2, 1);
    EXPECT_EQ(LButton::GetState(win->view.get(), 1), 0);
    EXPECT_EQ(LButton::GetState(win->view.get(), 4), 1);
}

TEST_P(ControlCreation, UpDownPartsAreFoundByIdAndTurnDarkWithIt)
{
    LInputUpDown::CreateAt(win, 40, 0, 10, 10, 80, 0);
    auto* u = dynamic_cast<LCocoaInputUpDownImpl*>(Get(40));
    ASSERT_NE(u, nullptr);
    // The text field answers to the up-down's id plus one, here 41. Another control with that id
    // in the same window would make the search ambiguous.
    EXPECT_EQ(Get(41), u->textField.get());
    // The field and the stepper are views of their own, so the dark appearance has to reach each
    // of them and not just the up-down around them.
    EXPECT_TRUE(IsDarkThemeEnabled(u->textField.get()));
    EXPECT_TRUE(IsDarkThemeEnabled(u->stepper.get()));
}

TEST_P(ControlCreation, TrackBarAtTakesTheUpDownHeightAndARangeOfAHundred)
{
    LTrackBar::CreateAt(win, 50, LTrackBarFlags{}, 10, 20, 200);
    auto* bar = dynamic_cast<LCocoaTrackBarImpl*>(Get(50));
    ASSERT_NE(bar, nullptr);
    // The create call names no range; 0 to 100 is what a new bar starts with, and code that needs
    // another range has to set it.
    EXPECT_EQ(bar->minValue, 0);
    EXPECT_EQ(bar->maxValue, 100);
    EXPECT_TRUE(IsDarkThemeEnabled(bar));
}

// Tests that compare frames divide by the scale where pixels are involved, so a further value can
// be added here without new tables.
INSTANTIATE_TEST_SUITE_P(Scales, ControlCreation, testing::Values(1.0, 2.0));

} // namespace
