// Under X (xvfb-run): the multi-line editor and the field with its list of
// earlier entries in a view window of a real dialog. A person clicks into the
// editor and types two lines and a tab with real keys (XTest): Return and Tab
// stay in the editor. Ctrl+A and Ctrl+C put the text on the clipboard, where
// a real second program, xclip, reads it. A click on the field opens its list
// in a popup window; the dialog with the open list is photographed into the
// build folder.

#include "net/widgets/text_edit_combo.h"
#include "net/widgets/text_edit_control.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/input_handled.h"
#include "tests/installed_package.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/controls/dark/scaled_gtk_fixture.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "tests/toolkit/paint/widgets/view_dialog_gui_runner.h"
#include "tests/xclip_child.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/window/base/command_routing.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;

constexpr unsigned kGuardMs = 30000;

class MailDialog : public LViewWindow
{
public:
    void OnCreate() override
    {
        LViewWindow::OnCreate();
        viewtest::SetColourOf(this, 0x22, 0x22, 0x28);
        float w = bounds.Width(), h = bounds.Height();
        float cw = float(UnitsToPixelsX(1.0f)), lh = float(UnitsToPixelsY(1.0f));
        combo = AddTextEditComboView(this, 1000, {2 * cw, lh, w - 2 * cw, lh * 2.8f});
        for (const char* a : {"ann@example.org", "bob@example.org", "", "carol@example.org"}) {
            LTypedValue m(kComboAppendItem, uint64_t(reinterpret_cast<uintptr_t>(a)), 0);
            combo->HandleEvent(m);
        }
        editor = AddMultiLineTextEdit(this, 20, {2 * cw, lh * 3.5f, w - 2 * cw, h - lh});
        LTypedValue cue(kTextEditSetCue, uint64_t(reinterpret_cast<uintptr_t>("Message")), 0);
        editor->HandleEvent(cue);
    }
    void Paint(LPaintContext& c) override
    {
        ++paints;
        LViewWindow::Paint(c);
    }
    // What became of Return and Tab on their way through the tree.
    uint32_t OnInput(LTypedValue& m) override
    {
        uint32_t r = LViewWindow::OnInput(m);
        uint32_t vk = uint32_t(m.value) >> 24;
        if (m.code == kKeyDown && (vk == 0x24 || vk == 0x30))
            returnAndTab.push_back(r);
        return r;
    }

    TextEditComboView* combo = nullptr;
    TextEditControl* editor = nullptr;
    int paints = 0;
    std::vector<uint32_t> returnAndTab;
};

class TextEditControlGui : public GtkDisplayGui
{
protected:
    void SetUp() override
    {
        KLANGOR_NEED_PACKAGE(system("command -v xclip >/dev/null 2>&1") == 0, "xclip");
        testfonts::PinDejaVu();
        GtkDisplayGui::SetUp();
    }

    void Run(MailDialog& dialog, const std::function<void(int, int)>& act)
    {
        EXPECT_TRUE(RunViewDialogWhenShown(dialog, [&] { return dialog.paints > 0; }, scale, 60, 24, kGuardMs, act))
            << "the dialog came up";
    }
};

TEST_F(TextEditControlGui, TypeCopyToXclipAndOpenTheList)
{
    MailDialog dialog;
    std::string shot = testfonts::SnapshotPath("text_edit_control_gui.png");
    bool shotTaken = false, editorShot = false;
    std::string copied;
    Run(dialog, [&](int ox, int oy) {
        const LViewBox& e = dialog.editor->bounds;
        input.Click(ox + int(e.x1) + 20, oy + int(e.y1) + 10);
        ASSERT_TRUE(xtest::Await([&] { return dialog.editor->hasFocus; }, 3000)) << "the click focuses";
        input.Type("first line");
        input.Tap(0xff0d); // Return
        input.Tap(0xff09); // Tab
        input.Type("second");
        ASSERT_TRUE(xtest::Await([&] { return dialog.editor->Text() == "first line\n\tsecond"; }, 5000))
            << dialog.editor->Text();
        input.Tap('a', true);
        EXPECT_TRUE(xtest::Await([&] { return dialog.editor->SelectionEnd() == 18; }, 3000)) << "Ctrl+A";
        input.Tap('c', true);
        // The copy is done when the key and what it posted have been handled.
        EXPECT_TRUE(xtest::AwaitInputHandled() && xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; })) << "Ctrl+C was never handled";
        copied = xclip::ClipboardOutput();
        editorShot = platform::gtk::SaveScreenshot(testfonts::SnapshotPath("text_edit_control_typed_gui.png").c_str());

        const LViewBox& f = dialog.combo->bounds;
        input.Click(ox + int(f.x1) + 30, oy + int((f.y1 + f.y2) / 2));
        EXPECT_TRUE(xtest::Await([&] { return dialog.combo->IsListOpen(); }, 3000)) << "the click opens the list";
        LViewPopupHostWindow* host = dialog.combo->dropDown.popupHost;
        EXPECT_TRUE(host && xtest::AwaitWindowSettled(input, host->nsWindow.get())) << "the list never settled";
        EXPECT_TRUE(host && xtest::AwaitRedrawn(platform::gtk::WindowWidget(host->nsWindow.get())))
            << "the list was never drawn";
        shotTaken = platform::gtk::SaveScreenshot(shot.c_str());
        LTypedValue close(kComboClose, 0, 0);
        dialog.combo->HandleEvent(close);
    });
    EXPECT_EQ("first line\n\tsecond", copied);
    EXPECT_TRUE(shotTaken);
    EXPECT_TRUE(editorShot);
    ASSERT_EQ(2u, dialog.returnAndTab.size());
    for (uint32_t r : dialog.returnAndTab)
        EXPECT_EQ(kHandled, r) << "the editor keeps Return and Tab";
}

} // namespace
