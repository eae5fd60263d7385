// Under X (xvfb-run): the key capture dialog comes up over its owner and is
// photographed into the build folder; real X key events (XTest) of Shift
// alone and Return leave it open, Ctrl+K ends it with that combination, and
// under a German layout the key in the US Y place gives Z.

#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/event_keys.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/toolkit/controls/dark/scaled_gtk_fixture.h"
#include "toolkit/paint/dialogs/key_capture_dialog.h"
#include "toolkit/window/base/command_routing.h"

#include <dlfcn.h>
#include <gdk/gdkx.h>

#include <functional>
#include <string>

namespace {

constexpr unsigned long kShiftL = 0xffe1, kReturn = 0xff0d;

// Earlier real clicks may leave X's focus elsewhere; pointer-root focus
// sends keys to the window under the pointer.
void FocusUnderPointer()
{
    GdkDisplay* d = gdk_display_get_default();
    if (!d || !GDK_IS_X11_DISPLAY(d))
        return;
    auto setFocus = reinterpret_cast<int (*)(Display*, ::Window, int, unsigned long)>(
        dlsym(RTLD_DEFAULT, "XSetInputFocus"));
    if (setFocus)
        setFocus(gdk_x11_display_get_xdisplay(d), PointerRoot, RevertToPointerRoot, CurrentTime);
}

platform::Window* CaptureWindow()
{
    for (platform::Window* w : platform::Application::Shared().Windows())
        if (w->Title() == kKeyCaptureTitle)
            return w;
    return nullptr;
}

class KeyCaptureGui : public GtkDisplayGui
{
protected:
    // Runs the capture over the owner; once the dialog is mapped `act` runs.
    bool Capture(RecordingWindow& owner, LKey* key, const std::function<void()>& act)
    {
        bool acted = false;
        std::function<void()> poll;
        platform::RunLoop::Id timer{};
        poll = [&] {
            platform::Window* w = CaptureWindow();
            GtkWidget* widget = w ? platform::gtk::WindowWidget(w) : nullptr;
            if (!acted && widget && gtk_widget_get_mapped(widget)) {
                acted = true;
                EXPECT_TRUE(xtest::AwaitRedrawn(widget)) << "the dialog was never drawn";
                // Keys go where a person points: the focus follows the
                // pointer, which rests on the dialog, once the X server has
                // the dialog there.
                FocusUnderPointer();
                int x = 0, y = 0;
                EXPECT_TRUE(xtest::AwaitPolling([&] {
                    return xtest::WidgetOrigin(widget, &x, &y) &&
                           input.WindowUnderPoint(x + gtk_widget_get_allocated_width(widget) / 2, y + 10,
                                                  GDK_WINDOW_XID(gtk_widget_get_window(widget)));
                })) << "the dialog never came under the pointer";
                input.MoveTo(x + gtk_widget_get_allocated_width(widget) / 2, y + 10);
                act();
                return;
            }
            timer = platform::RunLoop::AddTimer(50, poll);
        };
        timer = platform::RunLoop::AddTimer(50, poll);
        auto guard = platform::RunLoop::AddTimer(15000, [&] {
            if (platform::Window* w = CaptureWindow())
                if (LWindow* d = GetBoundWindow(w->ContentView()))
                    d->EndDialog(kCmdOK);
        });
        bool captured = CaptureKeyCombination(owner.view.get(), key);
        platform::RunLoop::Cancel(guard);
        platform::RunLoop::Cancel(timer);
        EXPECT_TRUE(acted) << "the dialog came up";
        return captured;
    }
};

TEST_F(KeyCaptureGui, ShiftAndReturnLeaveItOpenAndCtrlKEndsItWithThatCombination)
{
    RecordingWindow owner;
    owner.Open({200, 200, 500, 300});
    platform::gtk::Sync();
    bool openAfterShift = false, openAfterReturn = false, shotTaken = false;
    std::string shot = testfonts::SnapshotPath("key_capture_dialog_gui.png");
    LKey key;
    bool captured = Capture(owner, &key, [&] {
        platform::gtk::Sync();
        shotTaken = platform::gtk::SaveScreenshot(shot.c_str());
        input.Tap(kShiftL);
        xtest::RunFor(200); // fixed wait: Shift alone must not end the dialog
        openAfterShift = CaptureWindow() != nullptr;
        input.Tap(kReturn);
        xtest::RunFor(200); // fixed wait: Return must not end the dialog
        openAfterReturn = CaptureWindow() != nullptr;
        input.Tap('k', true);
    });
    EXPECT_TRUE(shotTaken);
    EXPECT_TRUE(openAfterShift);
    EXPECT_TRUE(openAfterReturn);
    EXPECT_TRUE(captured);
    // Ctrl is the Command modifier here; the key is the letter K.
    EXPECT_EQ(key.code, kLKeyCommand | 'K');
    EXPECT_EQ(CaptureWindow(), nullptr);
    owner.DestroyWindow();
}

TEST_F(KeyCaptureGui, TheCombinationFollowsTheKeyboardLayout)
{
    RecordingWindow owner;
    owner.Open({200, 200, 500, 300});
    platform::gtk::Sync();
    // The key that types Y on a US keyboard types Z on a German one.
    const unsigned keycode = input.Keycode('y');
    ASSERT_NE(keycode, 0u);
    xtest::LayoutGuard restore;
    ASSERT_TRUE(xtest::SetLayout("de"));
    ASSERT_TRUE(xtest::Await([] { return platform::KeyboardLayout::Current() == "de"; }));
    LKey key;
    bool captured = Capture(owner, &key, [&] { input.TapKeycode(keycode, true); });
    EXPECT_TRUE(captured);
    EXPECT_EQ(key.code, kLKeyCommand | 'Z');
    owner.DestroyWindow();
}

} // namespace
