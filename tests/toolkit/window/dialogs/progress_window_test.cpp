#include "toolkit/window/dialogs/progress_window.h"

#include "platform/ui/controls.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/button.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Rect4
{
    int x, y, w, h;
    bool operator==(const Rect4&) const = default;
};

Rect4 ControlRect(LWindow* w, int32_t id)
{
    Rect4 r;
    GetControlRect(w, id, &r.x, &r.y, &r.w, &r.h);
    return r;
}

// A task whose body is the test's.
struct ScriptedTask : LTaskWorker
{
    std::function<void(ScriptedTask&)> body;
    bool ran = false;
    ScriptedTask(const char* title) : LTaskWorker(nullptr, title, 0) {}
    void Run() override
    {
        ran = true;
        if (body)
            body(*this);
    }
};

using ProgressWindowTest = ToolkitUi;

TEST_F(ProgressWindowTest, GeometryFollowsTheCharacterMetrics)
{
    RecordingWindow owner;
    owner.Open({300, 300, 800, 600});
    ScriptedTask task("Saving");
    task.body = [&](ScriptedTask& t) {
        int w, h;
        t.GetSize(&w, &h);
        EXPECT_EQ(w, 440); // 55 x 8
        EXPECT_EQ(h, 128); // 7.5 x 17, rounded
        EXPECT_EQ(ControlRect(&t, kProgressIcon), (Rect4{16, 16, 64, 64}));
        EXPECT_EQ(ControlRect(&t, kProgressStatusLine1), (Rect4{90, 16, 334, 21}));
        EXPECT_EQ(ControlRect(&t, kProgressStatusLine2), (Rect4{90, 37, 334, 21}));
        EXPECT_EQ(ControlRect(&t, kProgressBar), (Rect4{90, 68, 334, 6}));
        // The standard row: 96 wide ending 4 + 16 from the right, 21 high
        // above a 16 margin; a dark window's button takes it exactly.
        EXPECT_EQ(ControlRect(&t, kCmdCancel), (Rect4{324, 91, 96, 21}));
        EXPECT_EQ(t.nsWindow->Title(), "Saving");
        EXPECT_EQ(t.nsWindow->Style() & platform::kStyleClosable, 0u);
        EXPECT_EQ(t.nsWindow->Level(), platform::kLevelModalPanel);
        EXPECT_EQ(t.nsWindow->Parent(), owner.nsWindow.get());
        EXPECT_EQ(platform::Application::Shared().ModalWindow(), t.nsWindow.get());
        // Centred over the owner.
        platform::Rect o = owner.nsWindow->Frame(), p = t.nsWindow->Frame();
        EXPECT_NEAR(p.x + p.width / 2, o.x + o.width / 2, 0.5);
        EXPECT_NEAR(p.y + p.height / 2, o.y + o.height / 2, 0.5);
        t.SetStatusText("file.wav", 0);
        t.SetProgress(0.25);
        auto* bar = dynamic_cast<platform::ProgressIndicator*>(LControl::Find(t.view.get(), kProgressBar));
        ASSERT_NE(bar, nullptr);
        EXPECT_DOUBLE_EQ(bar->value, 25); // the bar runs from 0 to 100
        EXPECT_FALSE(t.IsCancelled());
    };
    task.RunWithProgress(owner.view.get());
    EXPECT_TRUE(task.ran);
    EXPECT_TRUE(task.done);
    EXPECT_FALSE(task.IsAlive());
    EXPECT_TRUE(owner.nsWindow->Children().empty());
    EXPECT_EQ(platform::Application::Shared().ModalWindow(), nullptr);
}

TEST_F(ProgressWindowTest, LightWindowsWidenTheCancelButtonByItsBezel)
{
    // The same row in a light window: a push button's frame grows by its
    // bezel (6, 1, 12, 3) around the visible rectangle.
    ScriptedTask task("Saving");
    task.darkTheme = false;
    Rect4 cancel{};
    bool push = false;
    task.body = [&](ScriptedTask& t) {
        cancel = ControlRect(&t, kCmdCancel);
        auto* b = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(t.view.get(), kCmdCancel));
        push = b && b->isTypePushButton() && b->keyEquivalent == "\x1b";
    };
    task.RunWithProgress(nullptr);
    EXPECT_EQ(cancel, (Rect4{318, 90, 108, 24}));
    EXPECT_TRUE(push) << "Escape makes it a push button";
}

TEST_F(ProgressWindowTest, CancelButtonAndEscapeStopTheTask)
{
    for (bool byKey : {false, true}) {
        ScriptedTask task("Converting");
        int steps = 0;
        task.body = [&](ScriptedTask& t) {
            if (byKey)
                platform::headless::KeyDown(53); // Escape
            else
                dynamic_cast<platform::Button*>(LControl::Find(t.view.get(), kCmdCancel))->PerformClick();
            while (!t.IsCancelled() && steps < 100)
                ++steps;
        };
        task.RunWithProgress(nullptr);
        EXPECT_TRUE(task.ran);
        EXPECT_LT(steps, 100) << (byKey ? "Escape" : "click");
    }
}

TEST_F(ProgressWindowTest, WithoutOwnerItIsCentredOnTheScreenAndAttachedNowhere)
{
    ScriptedTask task("Opening");
    task.body = [&](ScriptedTask& t) {
        EXPECT_EQ(t.nsWindow->Parent(), nullptr);
        platform::Rect s = platform::Screen::Main()->VisibleFrame(), p = t.nsWindow->Frame();
        EXPECT_NEAR(p.x + p.width / 2, s.x + s.width / 2, 0.5);
        EXPECT_NEAR(p.y + p.height / 2, s.y + s.height / 2, 0.5);
    };
    task.RunWithProgress(nullptr);
    EXPECT_TRUE(task.ran);
}

TEST_F(ProgressWindowTest, OwnerInsideAResizeRefusesAndTheTaskDoesNotRun)
{
    RecordingWindow owner;
    owner.Open();
    owner.layoutIdle = false;
    ScriptedTask task("Saving");
    task.RunWithProgress(owner.view.get());
    EXPECT_FALSE(task.ran);
    EXPECT_TRUE(task.IsCancelled());
    EXPECT_TRUE(platform::Application::Shared().Windows().size() == 1u);
}

} // namespace
