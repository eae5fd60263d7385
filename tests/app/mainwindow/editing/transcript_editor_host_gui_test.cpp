// Under X (xvfb-run): the transcript editor's host window as a real GTK
// window around a stand-in view. Keys typed by real input reach the view as
// characters; the photograph (the view's dark fill) goes to the snapshots.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "app/mainwindow/editing/transcript_editor_host.h"
#include "app/mainwindow/main_dialog.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/input_handled.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/views/view_window.h"

#include <X11/keysym.h>

#include <vector>

namespace {

class CharView : public LViewWindow
{
public:
    uint32_t OnInput(LTypedValue& m) override
    {
        if (m.code == viewmsg::kChar)
            chars.push_back(uint32_t(m.value) & 0xFFFF);
        return LViewWindow::OnInput(m);
    }
    std::vector<uint32_t> chars;
};

class StandInEditor : public KRTranscriptDlg
{
public:
    ~StandInEditor() override { CloseHost(); }
    bool SelectionTimes(int64_t*, int64_t*) override { return false; }
    int64_t CursorTime() override { return 0; }
    int64_t DropTime() override { return 0; }
    void RefreshView() override {}
    KRFileWindow* FileWindow() override { return nullptr; }
    LViewWindow* HostedView() override { return &view; }
    CharView view;
};

class TranscriptEditorHostGui : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        testfonts::PinDejaVu();
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    }
    void TearDown() override
    {
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        ToolkitUiWithSettings::TearDown();
    }
    xtest::Input input;
};

TEST_F(TranscriptEditorHostGui, TypedKeysReachTheViewInItsFloatingWindow)
{
    StandInEditor editor;
    ShowTranscriptEditor(&editor, nullptr);
    ASSERT_TRUE(editor.IsShown());
    editor.host->SetTitle("Transcript of speech.wav");
    editor.host->nsWindow->MakeKeyAndOrderFront();
    ASSERT_TRUE(xtest::Await([&] {
        platform::gtk::Sync();
        return editor.host->IsActive();
    }));
    // With no window manager the X server gives the keys to the window under
    // the pointer: the pointer goes into the window once it is on screen.
    GtkWidget* mirror = platform::gtk::WindowWidget(editor.host->nsWindow.get());
    ASSERT_NE(mirror, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(xtest::AwaitUnderPoint(input, mirror, 0.5, &x, &y)) << "the floating window never came on screen";
    input.MoveTo(x, y);
    ASSERT_TRUE(xtest::AwaitInputHandled());

    input.Type("ab");
    ASSERT_TRUE(xtest::Await([&] { return editor.view.chars.size() >= 2; }));
    EXPECT_EQ(editor.view.chars[0], uint32_t('a'));
    EXPECT_EQ(editor.view.chars[1], uint32_t('b'));

    ASSERT_TRUE(xtest::AwaitRedrawn(mirror));
    EXPECT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("transcript_editor_host_gui.png").c_str()));
    editor.CloseHost();
    EXPECT_FALSE(editor.IsShown());
    for (int i = 0; i < 20 && platform::RunLoop::PendingPosts() > 0; ++i)
        platform::RunLoop::Step(false);
}

} // namespace
