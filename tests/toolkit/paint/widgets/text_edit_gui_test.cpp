// Under X (xvfb-run): a text field in a view window of a real dialog against
// a real second program, xclip. A person clicks into the field and presses
// Ctrl+A, Ctrl+C (XTest): xclip reads the copied "héllo" as UTF-8. What xclip
// put on the clipboard pastes with Ctrl+V; a Ctrl+C with nothing selected
// leaves xclip's text where it is. Typed keys and Backspace edit the field,
// Return goes on to the dialog. The selected field is photographed into the
// build folder.

#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/screen.h"
#include "tests/input_handled.h"
#include "tests/installed_package.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/controls/dark/scaled_gtk_fixture.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "tests/toolkit/paint/widgets/view_dialog_gui_runner.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xclip_child.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/paint/widgets/text_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/transfer/clipboard.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;

constexpr unsigned kGuardMs = 20000;

using xclip::Child;
using xclip::Spawn;
using xclip::Wait;

// What xclip prints of the clipboard, while the loop keeps serving our side.
std::string XclipOutput() { return xclip::ClipboardOutput(); }

class FieldDialog : public LViewWindow
{
public:
    explicit FieldDialog(const char* initial) : initial(initial) {}
    void OnCreate() override
    {
        LViewWindow::OnCreate();
        viewtest::SetColourOf(this, 0x22, 0x22, 0x28);
        float w = bounds.Width();
        float cw = float(UnitsToPixelsX(1.0f)), lh = float(UnitsToPixelsY(1.0f));
        edit = AddTextEditView(10, {2 * cw, lh, w - 2 * cw, lh * 3});
        LTypedValue m(kSetLongText, uint64_t(reinterpret_cast<uintptr_t>(initial)), 0);
        edit->HandleEvent(m);
    }
    void Paint(LPaintContext& c) override
    {
        ++paints;
        LViewWindow::Paint(c);
    }
    // Records what became of Return keys on their way through the tree.
    uint32_t OnInput(LTypedValue& m) override
    {
        uint32_t r = LViewWindow::OnInput(m);
        bool key = m.code == kKeyDown || m.code == kChar;
        if (key && (uint32_t(m.value) >> 24) == 0x24)
            returnResults.push_back(r);
        return r;
    }
    std::string Text() const { return edit->TextUtf8().Text(); }

    const char* initial;
    LViewTextEdit* edit = nullptr;
    int paints = 0;
    std::vector<uint32_t> returnResults;
};

class TextEditGui : public GtkDisplayGui
{
protected:
    void SetUp() override
    {
        KLANGOR_NEED_PACKAGE(system("command -v xclip >/dev/null 2>&1") == 0, "xclip");
        GtkDisplayGui::SetUp();
    }

    // Runs the dialog; once it is up, clicks into the field at the given
    // local x, lets `act` work, then ends the dialog.
    void Run(FieldDialog& dialog, float clickX, const std::function<void()>& act)
    {
        bool acted = RunViewDialogWhenShown(dialog, [&] { return dialog.paints > 0; }, scale, 40, 5, kGuardMs,
                                            [&](int ox, int oy) {
                                                const LViewBox& b = dialog.edit->bounds;
                                                input.Click(ox + int(b.x1 + clickX), oy + int((b.y1 + b.y2) / 2));
                                                EXPECT_TRUE(xtest::Await([&] { return dialog.edit->hasFocus; }, 3000))
                                                    << "the click focuses";
                                                act();
                                            });
        EXPECT_TRUE(acted) << "the dialog came up";
    }

};

constexpr unsigned long kKeyA = 'a', kKeyC = 'c', kKeyV = 'v';

TEST_F(TextEditGui, CopyAndPasteWithXclip)
{
    // Ctrl+A, Ctrl+C: xclip reads UTF-8.
    FieldDialog copying("héllo");
    std::string shot = testfonts::SnapshotPath("text_edit_gui.png");
    bool shotTaken = false;
    Run(copying, 4, [&] {
        EXPECT_FALSE(copying.edit->HasSelection()) << "a click selects nothing";
        input.Tap(kKeyA, true);
        EXPECT_TRUE(xtest::Await([&] { return copying.edit->SelectionEnd() == 5; }, 3000)) << "Ctrl+A selects all";
        input.Tap(kKeyC, true);
        // The copy is done when the key and what it posted have been handled.
        EXPECT_TRUE(xtest::AwaitInputHandled() && xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; })) << "Ctrl+C was never handled";
        shotTaken = platform::gtk::SaveScreenshot(shot.c_str());
    });
    EXPECT_TRUE(shotTaken);
    EXPECT_EQ("héllo", XclipOutput());

    // xclip's text pastes.
    bool changed = false;
    LCocoaPasteBoard watcher([&] {
        changed = true;
        platform::RunLoop::Quit();
    });
    watcher.ScheduleEventMonitorHandle();
    Child xclip = Spawn({"xclip", "-i", "-selection", "clipboard", "-quiet"}, true, false);
    ASSERT_GT(xclip.pid, 0);
    const std::string text = "from xclip: Ünïcødé ✓";
    ASSERT_EQ(ssize_t(text.size()), write(xclip.input, text.data(), text.size()));
    close(xclip.input);
    auto guard = platform::RunLoop::AddTimer(kGuardMs, [] { platform::RunLoop::Quit(); });
    platform::RunLoop::Run();
    platform::RunLoop::Cancel(guard);
    EXPECT_TRUE(changed);

    // The click lands elsewhere than the copying one: the two dialogs open at
    // one place and may follow within a double click's time.
    FieldDialog pasting("[]");
    Run(pasting, 17, [&] {
        // Between the brackets.
        pasting.edit->MoveCaret(1, false, true);
        input.Tap(kKeyV, true);
        EXPECT_TRUE(xtest::Await([&] { return pasting.Text() != "[]"; }, 3000)) << "Ctrl+V pastes";
    });
    EXPECT_EQ("[" + text + "]", pasting.Text());

    // Ctrl+C with nothing selected leaves xclip's text. (The click lands
    // elsewhere than the last one, or the two would make a double click.)
    FieldDialog nothing("abc");
    Run(nothing, 30, [&] {
        input.Tap(kKeyC, true);
        // The key and what it posted handled: a copy would have taken the clipboard by now.
        EXPECT_TRUE(xtest::AwaitInputHandled() && xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; })) << "Ctrl+C was never handled";
        EXPECT_FALSE(nothing.edit->HasSelection());
    });
    EXPECT_EQ(text, XclipOutput());

    kill(xclip.pid, SIGTERM);
    Wait(xclip.pid);
}

TEST_F(TextEditGui, RealKeysTypeDeleteAndLeaveReturnToTheDialog)
{
    FieldDialog typing("");
    Run(typing, 10, [&] {
        input.Type("ab1 x");
        input.Tap(0xff08); // BackSpace
        EXPECT_TRUE(xtest::Await([&] { return typing.Text() == "ab1 "; }, 3000)) << typing.Text();
        input.Tap(0xff0d); // Return
        EXPECT_TRUE(xtest::Await([&] { return !typing.returnResults.empty(); }, 3000));
    });
    EXPECT_EQ("ab1 ", typing.Text());
    ASSERT_FALSE(typing.returnResults.empty());
    for (uint32_t r : typing.returnResults)
        EXPECT_EQ(kNotHandled, r) << "the field leaves Return to the dialog";
}

} // namespace
