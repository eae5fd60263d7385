// Under X (xvfb-run), in a German locale whose decimal point is ',': the
// number dialog of "Remove long silences" for a 90-second sound. Real typing
// reads '.' as the point; 0.5 below the minimum goes back to 1.0 at OK with
// the slider left at 1.0; a drag to the slider's end gives the maximum,
// which the stepper's up part does not pass; Cancel gives nothing. The first
// run is photographed into the build folder.

#include "app/mainwindow/editing/number_slider_dialog.h"
#include "tests/installed_package.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/screen.h"
#include "tests/input_handled.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/controls/dark/scaled_gtk_fixture.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/paint/widgets/control_views.h"
#include "toolkit/window/base/command_routing.h"

#include <X11/keysym.h>

#include <array>
#include <clocale>
#include <functional>
#include <string>

namespace {

using namespace viewmsg;
using At = std::function<std::array<int, 2>(float, float)>;

std::string FieldText(KRNumberSliderDialog& d)
{
    return d.Field() && d.Field()->Text() ? std::string(d.Field()->Text()->TextUtf8().Text()) : "";
}

double SliderValue(KRNumberSliderDialog& d)
{
    double v = -1;
    LTypedValue m = LTypedValue::Record(kNumberValueGet, &v, sizeof v);
    d.Slider()->HandleEvent(m);
    return v;
}

// Notes what the views show once OK was accepted (the views go with the
// host when the dialog ends).
class RecordingDialog : public KRNumberSliderDialog
{
public:
    RecordingDialog() : KRNumberSliderDialog("Minimum Silence Length (sec):", "Remove long silences", 1.0, 90.0, 1.0)
    {
    }
    bool ValidateOK() override
    {
        const bool accepted = KRNumberSliderDialog::ValidateOK();
        fieldAtOk = FieldText(*this);
        sliderAtOk = SliderValue(*this);
        return accepted;
    }
    std::string fieldAtOk;
    double sliderAtOk = -1;
};

class NumberDialogGui : public GtkDisplayGui
{
protected:
    void SetUp() override
    {
        const char* old = setlocale(LC_ALL, nullptr);
        oldLocale_ = old ? old : "C";
        KLANGOR_NEED_PACKAGE(setlocale(LC_ALL, "de_DE.UTF-8"), "the de_DE.UTF-8 locale");
        GtkDisplayGui::SetUp();
    }
    void TearDown() override
    {
        GtkDisplayGui::TearDown();
        setlocale(LC_ALL, oldLocale_.c_str());
    }

    // Runs the dialog in its 65 x 5 host; once it is on screen and painted,
    // `act` gets the screen pixel of a point of the dialog.
    bool Run(KRNumberSliderDialog& dialog, const std::function<void(const At&)>& act)
    {
        bool acted = false;
        std::function<void()> poll;
        platform::RunLoop::Id timer{};
        poll = [&] {
            GtkWidget* area = dialog.adapter.view ? platform::gtk::ControlWidget(dialog.adapter.view.get()) : nullptr;
            int ox = 0, oy = 0;
            if (!acted && area && gtk_widget_get_mapped(area) && dialog.Field() &&
                xtest::WidgetOrigin(area, &ox, &oy)) {
                acted = true;
                EXPECT_TRUE(xtest::AwaitRedrawn(area)) << "the dialog was never drawn";
                act([&, ox, oy](float x, float y) {
                    return std::array<int, 2>{int(ox * scale + x), int(oy * scale + y)};
                });
                return;
            }
            timer = platform::RunLoop::AddTimer(50, poll);
        };
        timer = platform::RunLoop::AddTimer(50, poll);
        auto guard = platform::RunLoop::AddTimer(20000, [&] {
            if (dialog.host)
                dialog.host->EndDialog(kCmdCancel);
        });
        const bool result = RunViewDialogModal(&dialog, nullptr, 65, 5);
        platform::RunLoop::Cancel(guard);
        platform::RunLoop::Cancel(timer);
        EXPECT_TRUE(acted) << "the dialog came up";
        return result;
    }

    // The centre of a view whose parent lies at (dx, dy) in the dialog.
    void ClickView(LView* v, const At& at, float dx = 0, float dy = 0)
    {
        ASSERT_NE(v, nullptr);
        auto p = at(dx + (v->bounds.x1 + v->bounds.x2) / 2, dy + (v->bounds.y1 + v->bounds.y2) / 2);
        input.Click(p[0], p[1]);
        // The click and what it posted have been handled.
        EXPECT_TRUE(xtest::AwaitInputHandled() &&
                    xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; }))
            << "the click was never handled";
    }
    // Selects the field's text and types over it.
    void TypeInto(KRNumberSliderDialog& d, const At& at, const std::string& text)
    {
        KRNumberFieldView* field = d.Field();
        ClickView(field->Text(), at, field->bounds.x1, field->bounds.y1);
        EXPECT_TRUE(xtest::Await([&] { return field->Text()->hasFocus; }, 3000)) << "the click focuses";
        input.Tap('a', true);
        input.Type(text);
        xtest::Await([&] { return FieldText(d) == text; }, 3000);
    }

    std::string oldLocale_;
};

constexpr const char* kLabel = "Minimum Silence Length (sec):";
constexpr const char* kTitle = "Remove long silences";

TEST_F(NumberDialogGui, TypedValuesBelowTheMinimumGoBackToItAtOk)
{
    RecordingDialog dialog;
    std::string shot = testfonts::SnapshotPath("number_slider_dialog_gui.png");
    bool shotTaken = false;
    double sliderWhileTyped = -1;
    std::string typed;
    const bool ok = Run(dialog, [&](const At& at) {
        EXPECT_EQ(dialog.host->nsWindow ? dialog.host->nsWindow->Title() : std::string(), kTitle);
        shotTaken = platform::gtk::SaveScreenshot(shot.c_str());
        TypeInto(dialog, at, "0.5");
        typed = FieldText(dialog);
        sliderWhileTyped = SliderValue(dialog);
        ClickView(dialog.layoutOwner.FindChild(kCmdOK), at);
    });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(shotTaken);
    EXPECT_EQ(typed, "0.5") << "'.' is accepted although the locale's point is ','";
    EXPECT_EQ(sliderWhileTyped, 1.0);
    EXPECT_EQ(dialog.value, 1.0);
    EXPECT_EQ(dialog.fieldAtOk, "1.00");
    EXPECT_EQ(dialog.sliderAtOk, 1.0);
}

TEST_F(NumberDialogGui, TypingMovesTheSliderAndOkGivesTheValue)
{
    RecordingDialog dialog;
    double slider = -1;
    const bool ok = Run(dialog, [&](const At& at) {
        TypeInto(dialog, at, "42.5");
        slider = SliderValue(dialog);
        ClickView(dialog.layoutOwner.FindChild(kCmdOK), at);
    });
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(slider, 42.5);
    EXPECT_DOUBLE_EQ(dialog.value, 42.5);
}

TEST_F(NumberDialogGui, DraggingToTheEndGivesTheMaximumAndSteppingUpStaysThere)
{
    RecordingDialog dialog;
    std::string afterDrag, afterStep;
    const bool ok = Run(dialog, [&](const At& at) {
        KRSliderView* s = dialog.Slider();
        const float y = (s->bounds.y1 + s->bounds.y2) / 2;
        auto from = at(s->bounds.x1 + s->marginStart, y);
        auto to = at(s->bounds.x2 + 40, y); // past the end: clamped
        // Each step reaches the slider before the next goes.
        input.MoveTo(from[0], from[1]);
        EXPECT_TRUE(xtest::AwaitInputHandled());
        input.Button(1, true);
        EXPECT_TRUE(xtest::AwaitInputHandled());
        input.MoveTo((from[0] + to[0]) / 2, to[1]);
        EXPECT_TRUE(xtest::AwaitInputHandled());
        input.MoveTo(to[0], to[1]);
        xtest::Await([&] { return dialog.value == 90.0; }, 3000);
        input.Button(1, false);
        afterDrag = FieldText(dialog);
        auto* field = dialog.Field();
        LView* up = field->table->Lookup(field->upHandle);
        auto p = at(up->bounds.x1 + field->bounds.x1 + up->bounds.Width() / 2,
                    up->bounds.y1 + field->bounds.y1 + up->bounds.Height() / 2);
        input.Click(p[0], p[1]);
        xtest::Await([&] { return FieldText(dialog) != afterDrag; }, 3000);
        afterStep = FieldText(dialog);
        ClickView(dialog.layoutOwner.FindChild(kCmdOK), at);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(afterDrag, "90.00");
    EXPECT_EQ(afterStep, "90.00");
    EXPECT_EQ(dialog.value, 90.0);
}

TEST_F(NumberDialogGui, CancelGivesNothing)
{
    double value = 7.0;
    bool acted = false;
    // Through the caller's entry point: Cancel leaves the caller's value.
    auto timer = platform::RunLoop::AddTimer(300, [&] {
        acted = true;
        input.Tap(XK_Escape);
    });
    EXPECT_FALSE(RunNumberSliderDialog(nullptr, kLabel, kTitle, 1.0, 90.0, &value));
    platform::RunLoop::Cancel(timer);
    EXPECT_TRUE(acted);
    EXPECT_EQ(value, 7.0);
}

} // namespace
