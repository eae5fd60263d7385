// Under X (xvfb-run): a view dialog of a label, a separator, a link and OK
// and Cancel buttons runs modally in its own window. A person's click
// (XTest) on OK ends it with true, on Cancel with false, and a press dragged
// well off OK before the release sends nothing. The first run is
// photographed into the build folder. A person's Return (XTest) presses the
// dialog's default button unless the focused view takes the key itself or
// the button is greyed.

#include "platform/graphics/image.h"
#include "platform/graphics/raster.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/screen.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/controls/dark/scaled_gtk_fixture.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/dialogs/view_dialog.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/paint/widgets/button_views.h"
#include "toolkit/paint/widgets/text_edit.h"
#include "toolkit/window/base/command_routing.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;

// A dialog whose OK and Cancel answers are counted and accepted. The paint counter tells the
// fixture when there is something on screen, and the two button pointers give the tests their
// click targets.
class SmallDialog : public LViewWindow
{
public:
    void OnCreate() override
    {
        LViewWindow::OnCreate();
        viewtest::SetColourOf(this, 0x22, 0x22, 0x28);
        float w = bounds.Width(), h = bounds.Height();
        // One character cell in pixels. The boxes below are multiples of it, measured from the
        // dialog's edges, so the layout follows the font and the size the dialog is run with.
        float cw = float(UnitsToPixelsX(1.0f)), lh = float(UnitsToPixelsY(1.0f));
        LViewLabel* label = AddLabelView(1, {2 * cw, lh / 2, w - 2 * cw, lh * 2.5f});
        Caption(label, "Normalize the selection so that its peak reaches -1 dB.");
        LViewLink* link = AddLinkView(2, {2 * cw, lh * 3, w - 2 * cw, lh * 4.2f});
        Text(link, kSetLinkText, "More about levels");
        AddSeparatorView(9501, {2 * cw, h - lh * 2.8f, w - 2 * cw, h - lh * 2.2f});
        // Twelve cells wide, ending two cells from the right edge. In a dialog 50 cells wide it
        // covers cells 36 to 48.
        ok = AddButtonView(kCmdOK, {w - 2 * cw - 12 * cw, h - lh * 1.9f, w - 2 * cw, h - lh * 0.5f});
        Caption(ok, "OK");
        SetAccentButtonColours(ok);
        // Placed from OK's box, so OK has to be added first. With OK starting at cell 36, Cancel
        // covers cells 23 to 35, leaving a gap of one cell.
        cancel = AddButtonView(
            kCmdCancel, {ok->bounds.x1 - cw - 12 * cw, ok->bounds.y1, ok->bounds.x1 - cw, ok->bounds.y2});
        Caption(cancel, "Cancel");
    }
    void Paint(LPaintContext& c) override
    {
        // Run does not act before this has risen above zero.
        ++paints;
        LViewWindow::Paint(c);
    }
    bool ValidateOK() override
    {
        ++okAsked;
        return true;
    }
    bool ValidateCancel() override
    {
        ++cancelAsked;
        return true;
    }
    static void Text(LView* v, uint32_t code, const char* text)
    {
        // The text travels as an address inside the message's integer value. The callers pass
        // string literals, which stay valid for the whole program, so the view may keep the
        // address or copy the text.
        LTypedValue m(code, uint64_t(reinterpret_cast<uintptr_t>(text)), 0);
        v->HandleEvent(m);
    }
    static void Caption(LView* v, const char* text) { Text(v, kSetCaption, text); }

    LViewButton* ok = nullptr;
    LViewButton* cancel = nullptr;
    int paints = 0, okAsked = 0, cancelAsked = 0;
};

class ViewDialogGui : public GtkDisplayGui
{
protected:
    // Runs the dialog; once it is on screen and painted, `act` gets the
    // screen pixel of a point of the dialog's control.
    bool Run(SmallDialog& dialog,
             const std::function<void(const std::function<std::array<int, 2>(float, float)>&)>& act)
    {
        // Set once the dialog was found on screen. It is checked after the run, so a dialog that
        // never appeared fails even if the result happens to be the expected one.
        bool acted = false;
        std::function<void()> poll;
        platform::RunLoop::Id timer{};
        // Checks for readiness from inside the modal loop and arms itself again until the dialog
        // is up. It captures itself and the timer id by reference, so both must outlive the last
        // call.
        poll = [&] {
            GtkWidget* area =
                dialog.adapter.view ? platform::gtk::ControlWidget(dialog.adapter.view.get()) : nullptr;
            int ox = 0, oy = 0;
            // The tests run from left to right: the widget must exist before it is asked whether
            // it is mapped, and the origin is read last, when the other conditions hold.
            if (!acted && area && gtk_widget_get_mapped(area) && dialog.paints > 0 &&
                xtest::WidgetOrigin(area, &ox, &oy)) {
                // This path returns without arming the timer again, so the action runs once for
                // each dialog.
                acted = true;
                EXPECT_TRUE(xtest::AwaitRedrawn(area)) << "the dialog was never drawn";
                // The origin is copied and only it is multiplied by the scale; the point is added
                // as it stands. With an origin of 100, 50 and a scale of 2, the point 10, 5
                // becomes 210, 105.
                auto at = [&, ox, oy](float x, float y) {
                    return std::array<int, 2>{int(ox * scale + x), int(oy * scale + y)};
                };
                act(at);
                return;
            }
            timer = platform::RunLoop::AddTimer(50, poll);
        };
        // Both timers have to be set before the modal call below, which does not return until the
        // dialog has ended.
        timer = platform::RunLoop::AddTimer(50, poll);
        // A guard: nothing may keep the modal loop up for ever.
        auto guard = platform::RunLoop::AddTimer(20000, [&] {
            // The host pointer is null when the dialog is not hosted, so it is checked before use.
            // Ending with Cancel makes the run return false.
            if (dialog.host)
                dialog.host->EndDialog(kCmdCancel);
        });
        bool result = RunViewDialogModal(&dialog, nullptr, 50, 9);
        // Both callbacks refer to locals of this function and to the caller's dialog, so neither
        // may stay armed after the return.
        platform::RunLoop::Cancel(guard);
        platform::RunLoop::Cancel(timer);
        EXPECT_TRUE(acted) << "the dialog came up";
        return result;
    }
};

// The result is in the dialog's own coordinates, the ones the point conversion in Run expects. A
// button from 36 to 48 gives 42.
std::array<float, 2> Centre(const LView* v)
{
    return {(v->bounds.x1 + v->bounds.x2) / 2, (v->bounds.y1 + v->bounds.y2) / 2};
}

TEST_F(ViewDialogGui, RealClicksOnOkAndCancelAndADragOffOk)
{
    // OK, photographed first.
    SmallDialog first;
    std::string shot = testfonts::SnapshotPath("view_dialog_gui.png");
    bool shotTaken = false;
    // A screen point with the colour expected there. Points are worked out while the dialog is up,
    // because they need its position, and compared with the saved picture after it has closed.
    struct Probe
    {
        std::array<int, 2> at;
        std::array<int, 3> rgb;
        const char* what;
    };
    std::vector<Probe> probes;
    bool ok = Run(first, [&](const auto& at) {
        // Taken before the click, which closes the dialog. The outcome is only stored here: a
        // fatal check would leave just this lambda, skip the click and keep the dialog up until
        // the guard ends it.
        shotTaken = platform::gtk::SaveScreenshot(shot.c_str());
        // Three pixels in from the corner lies on a button's face, while the box's very first
        // column lies on its frame. The frame is expected in the same colour as the dialog's
        // background.
        probes = {
            {at(first.ok->bounds.x1 + 3, first.ok->bounds.y1 + 3), {0x4c, 0x76, 0xc8}, "OK, accent face"},
            {at(first.ok->bounds.x1, first.ok->bounds.y1 + 3), {0x22, 0x22, 0x28}, "OK, frame"},
            {at(first.cancel->bounds.x1 + 3, first.cancel->bounds.y1 + 3),
             {0x41, 0x43, 0x4c},
             "Cancel, face"},
            {at(3, 3), {0x22, 0x22, 0x28}, "the dialog's background"},
        };
        auto c = Centre(first.ok);
        auto p = at(c[0], c[1]);
        input.Click(p[0], p[1]);
    });
    EXPECT_TRUE(ok);
    // Exactly one question shows that the click sent a single OK.
    EXPECT_EQ(first.okAsked, 1);
    EXPECT_EQ(first.host, nullptr) << "detached after the run";
    ASSERT_TRUE(shotTaken);
    {
        // The accent face of OK and the plain face of Cancel on the screen.
        auto image = platform::Image::FromFile(shot);
        ASSERT_TRUE(image);
        ASSERT_FALSE(image->Representations().empty());
        // A reference into the image, which stays alive to the end of this block.
        const auto& raster = image->Representations()[0].raster;
        for (const Probe& p : probes) {
            // Four bytes are read but only the first three are compared, so the last one has no
            // influence.
            uint8_t px[4];
            raster->ReadPixel(p.at[0], p.at[1], px);
            EXPECT_EQ((std::array<int, 3>{px[0], px[1], px[2]}), p.rgb) << p.what;
        }
    }

    // Cancel.
    SmallDialog second;
    // False is the expected answer here, hence the negation. The guard also ends a run with
    // kCmdCancel, so the counters below are checked as well as the result.
    bool cancelled = !Run(second, [&](const auto& at) {
        auto c = Centre(second.cancel);
        auto p = at(c[0], c[1]);
        input.Click(p[0], p[1]);
    });
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(second.cancelAsked, 1);
    EXPECT_EQ(second.okAsked, 0);

    // A press on OK dragged well off it sends nothing; Cancel then ends it.
    SmallDialog third;
    bool result = Run(third, [&](const auto& at) {
        auto c = Centre(third.ok);
        auto p = at(c[0], c[1]);
        input.MoveTo(p[0], p[1]);
        // Press and release are sent separately so that the pointer can move in between. Waiting
        // for the button to report itself pressed makes sure the press has arrived before the drag
        // begins.
        input.Button(1, true);
        xtest::Await([&] { return third.ok->pressed; }, 3000);
        // Sixty pixels up from the centre. The button is 1.4 lines high, about 24 pixels with a
        // 17-pixel line, so its top edge is only some 12 pixels from the centre.
        auto off = at(c[0], c[1] - 60);
        input.MoveTo(off[0], off[1]);
        // The button drops its pressed look as soon as the pointer has left it, though the mouse
        // button is still down. Releasing before that was seen could still count as a click.
        xtest::Await([&] { return !third.ok->pressed; }, 3000);
        input.Button(1, false);
        xtest::RunFor(300); // fixed wait: the release far off OK must send nothing
        // Checked before Cancel is clicked, so a wrongly sent OK is reported at this point and not
        // mixed up with the way the dialog ends.
        EXPECT_EQ(third.okAsked, 0) << "the release far off OK sends nothing";
        auto k = Centre(third.cancel);
        auto q = at(k[0], k[1]);
        input.Click(q[0], q[1]);
    });
    EXPECT_FALSE(result);
    EXPECT_EQ(third.okAsked, 0);
    EXPECT_EQ(third.cancelAsked, 1);
}

} // namespace

// A field dialog as the program's are built: a label, a time field that takes
// the focus when the dialog opens, a view that keeps Return (a multi-line
// text), OK and Cancel.
class ReturnKeeper : public LViewTextEdit
{
public:
    using LViewTextEdit::LViewTextEdit;
    uint32_t HandleEvent(LTypedValue& m) override
    {
        // The value is the address of the answer byte, so zero means there is nowhere to write and
        // the question goes to the base class.
        if (m.code == kWantsReturn && m.value) {
            *static_cast<uint8_t*>(m.Pointer()) = 1;
            return kHandled;
        }
        return LViewTextEdit::HandleEvent(m);
    }
    uint32_t OnInput(LTypedValue& m) override
    {
        // Only the low 16 bits hold the character compared here; higher bits are ignored. A value
        // of 0x2400000D still counts as a carriage return. Other input is edited as usual by the
        // base class.
        if (m.code == kChar && uint16_t(m.value) == '\r') {
            ++returns;
            return kHandled;
        }
        return LViewTextEdit::OnInput(m);
    }
    int returns = 0;
};

// Built through LViewDialog's layout step where SmallDialog uses OnCreate. OK is the button that
// Return is expected to press, and the keeper counts the Returns it took for itself.
class FieldDialog : public LViewDialog
{
public:
    void BuildLayout() override
    {
        viewtest::SetColourOf(this, 0x22, 0x22, 0x28);
        float w = bounds.Width(), h = bounds.Height();
        float cw = float(UnitsToPixelsX(1.0f)), lh = float(UnitsToPixelsY(1.0f));
        SmallDialog::Caption(AddLabelView(1, {2 * cw, lh / 2, 14 * cw, lh * 1.9f}), "Start Time:");
        field = AddTextEditView(2, {15 * cw, lh / 2, w - 2 * cw, lh * 1.9f});
        // Added after the field and given the focus by the test only in the case that needs it.
        keeper = AddChild<ReturnKeeper>(3, LViewBox{2 * cw, lh * 2.5f, w - 2 * cw, lh * 4});
        ok = AddButtonView(kCmdOK, {w - 2 * cw - 12 * cw, h - lh * 1.9f, w - 2 * cw, h - lh * 0.5f});
        SmallDialog::Caption(ok, "Crossfade");
        SetAccentButtonColours(ok);
        cancel = AddButtonView(
            kCmdCancel, {ok->bounds.x1 - cw - 12 * cw, ok->bounds.y1, ok->bounds.x1 - cw, ok->bounds.y2});
        SmallDialog::Caption(cancel, "Cancel");
    }
    bool ValidateOK() override
    {
        // Only OK is counted. Cancel shows itself through the false result together with a count
        // of zero here.
        ++okAsked;
        return true;
    }
    void Paint(LPaintContext& c) override
    {
        ++paints;
        LViewDialog::Paint(c);
    }

    LViewTextEdit* field = nullptr;
    ReturnKeeper* keeper = nullptr;
    LViewButton* ok = nullptr;
    LViewButton* cancel = nullptr;
    int paints = 0, okAsked = 0;
};

TEST_F(ViewDialogGui, ReturnPressesTheDefaultButtonUnlessTheFocusTakesItOrTheButtonIsGreyed)
{
    // Which view holds the focus when Return is tapped. AsOpened leaves it where the dialog put
    // it.
    enum class Focus
    {
        AsOpened,
        Cancel,
        Keeper
    };
    struct Case
    {
        const char* what;
        Focus focus;
        bool okEnabled;
        bool endsOnReturn; // else the dialog stays and a click on Cancel ends it
        bool result;
        int okAsked;
        int keeperReturns;
    };
    // Read across, the second case says that with Cancel focused, Return ends the dialog with
    // false and OK is never asked. In the last two, Return ends nothing, so the later click on
    // Cancel gives the false result.
    const Case cases[] = {
        {"the field focused as the dialog opens", Focus::AsOpened, true, true, true, 1, 0},
        {"the focused Cancel button presses itself", Focus::Cancel, true, true, false, 0, 0},
        {"a view that keeps Return", Focus::Keeper, true, false, false, 0, 1},
        {"the default button greyed", Focus::AsOpened, false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case, so counters, focus and the greyed state start afresh.
        FieldDialog d;
        bool focusedOnOpen = false, stayed = false;
        bool acted = false;
        std::function<void()> poll;
        platform::RunLoop::Id timer{};
        // Waits for the dialog in the same way as the fixture's Run, then prepares focus, button
        // state and pointer before the key is tapped.
        poll = [&] {
            GtkWidget* area = d.adapter.view ? platform::gtk::ControlWidget(d.adapter.view.get()) : nullptr;
            int ox = 0, oy = 0;
            if (!acted && area && gtk_widget_get_mapped(area) && d.paints > 0 &&
                xtest::WidgetOrigin(area, &ox, &oy)) {
                acted = true;
                // Must be read before the case moves the focus, or the check on the opening focus
                // would see the test's own change.
                focusedOnOpen = d.field->hasFocus;
                if (c.focus == Focus::Cancel)
                    d.cancel->SetFocus(d.cancel->handle, true);
                else if (c.focus == Focus::Keeper)
                    d.keeper->SetFocus(d.keeper->handle, true);
                // Sent in each case, with 1 or 0, so the button's state is set explicitly before
                // Return.
                LTypedValue enable(kSetEnabled, c.okEnabled ? 1 : 0, 0);
                d.ok->HandleEvent(enable);
                // Without a window manager the keyboard follows the pointer:
                // it rests on the dialog's face.
                input.MoveTo(int(ox * scale + 2), int(oy * scale + 2));
                GtkWidget* top = gtk_widget_get_toplevel(area);
                // The key goes to the window under the pointer, so it may be tapped only once the
                // dialog's top-level window is found there.
                EXPECT_TRUE(xtest::AwaitPolling([&] {
                    return input.WindowUnderPoint(int(ox * scale + 2), int(oy * scale + 2),
                                                  GDK_WINDOW_XID(gtk_widget_get_window(top)));
                })) << "the dialog never came under the pointer";
                input.Tap(0xff0d /* Return */);
                // Return closes the dialog in these cases, leaving nothing to click.
                if (c.endsOnReturn)
                    return;
                // Also stops waiting when the host has gone, so a Return that wrongly closed the
                // dialog does not use up the full wait.
                if (c.keeperReturns > 0)
                    xtest::AwaitPolling([&] { return d.keeper->returns > 0 || !d.host; }, 3000);
                xtest::RunFor(400); // fixed wait: a Return that ends nothing is known by its absence
                // Taken before the click below, which ends the dialog. It needs both a host and no
                // end code, so a dialog that has been told to end does not count as having stayed.
                stayed = d.host != nullptr && d.endCode == LViewDialog::kNoEndCode;
                auto centre = Centre(d.cancel);
                input.Click(int(ox * scale + centre[0]), int(oy * scale + centre[1]));
                return;
            }
            timer = platform::RunLoop::AddTimer(50, poll);
        };
        timer = platform::RunLoop::AddTimer(50, poll);
        // Ends with a code of its own. A click on Cancel returns false as well, so only this code
        // tells a timeout from the expected end.
        auto guard = platform::RunLoop::AddTimer(20000, [&] {
            if (d.host)
                d.host->EndDialog(int32_t(FourCharCode("late")));
        });
        bool result = RunViewDialogModal(&d, nullptr, 50, 9);
        platform::RunLoop::Cancel(guard);
        platform::RunLoop::Cancel(timer);
        // A fatal check leaves the function, so it comes after both timers are cancelled; their
        // callbacks refer to locals of this loop.
        ASSERT_TRUE(acted) << "the dialog came up";
        EXPECT_TRUE(focusedOnOpen) << "the first field has the focus when the dialog opens";
        EXPECT_NE(d.endCode, uint32_t(FourCharCode("late"))) << "nothing ended the dialog";
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(d.okAsked, c.okAsked);
        EXPECT_EQ(d.keeper->returns, c.keeperReturns);
        if (!c.endsOnReturn) {
            EXPECT_TRUE(stayed) << "Return left the dialog open";
        }
    }
}
