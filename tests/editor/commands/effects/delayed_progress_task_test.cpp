// The delayed progress window on a scripted clock, headless.

#include "editor/commands/effects/delayed_progress_task.h"

#include "platform/ui/controls.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The time in milliseconds that the task sees. It moves when a test sets it, so the real speed of
// the machine has no influence.
uint32_t gNow = 0;
uint32_t ScriptedClock()
{
    return gNow;
}

// A task whose work is supplied by the test. The body gets the task itself, so it can report
// progress and look at the window from inside the run.
struct ScriptedTask : LDelayedProgressTask
{
    std::function<void(ScriptedTask&)> body;
    explicit ScriptedTask(platform::View* owner) : LDelayedProgressTask(owner, "Isolating Selected Frequencies")
    {
    }
    void Run() override { body(*this); }
};

class DelayedProgress : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        // Set before a task is made, so its start time already comes from the scripted clock.
        LDelayedProgressTask::SetClock(ScriptedClock);
        owner.Open({100, 100, 800, 600});
    }
    void TearDown() override
    {
        // The clock setting is shared by the whole class of tasks and would otherwise reach into
        // later tests.
        LDelayedProgressTask::SetClock(nullptr);
        owner.DestroyWindow();
        ToolkitUi::TearDown();
    }
    RecordingWindow owner;
};

TEST_F(DelayedProgress, TheWindowAppearsOnlyWhenTheWorkIsProjectedPastTwoSeconds)
{
    struct Step
    {
        uint32_t elapsed; // ms after the start, wrapping
        double fraction;
    };
    struct Case
    {
        const char* name;
        uint32_t start;
        std::vector<Step> steps;
        int shownAt; // index of the step that shows the window, -1 never
    } cases[] = {
        {"quick", 1000, {{50, 0.1}, {300, 0.5}, {600, 1.0}}, -1},
        {"slow", 1000, {{50, 0.1}, {250, 0.1}, {400, 0.5}}, 1},
        {"too early to tell", 1000, {{5, 0.001}, {10, 0.001}, {11, 0.001}}, 2},
        {"no fraction yet", 1000, {{5000, 0.0}, {5001, 0.0}}, -1},
        {"exactly two seconds is not longer", 1000, {{1000, 0.5}, {1001, 0.5}}, 1},
        {"the clock went back", 0xFFFFFF00u, {{0x200, 0.0}}, 0},
    };
    for (const Case& c : cases) {
        // The start time has to be in place before the task is made and run, as the elapsed times
        // count from it.
        gNow = c.start;
        ScriptedTask task(owner.view.get());
        int shownAt = -1;
        std::vector<bool> cancelled;
        task.body = [&](ScriptedTask& t) {
            t.SetStatusText("Band 300-3000 Hz", 0);
            for (size_t i = 0; i < c.steps.size(); ++i) {
                // Unsigned addition, so the wrap in the last row is well defined.
                gNow = c.start + c.steps[i].elapsed;
                t.SetProgress(c.steps[i].fraction);
                // Records the first step at which a modal window exists, seen from the application
                // and not from the task's own word.
                if (shownAt < 0 && platform::Application::Shared().ModalWindow())
                    shownAt = int(i);
                EXPECT_EQ(t.WindowShown(), shownAt >= 0) << c.name << " " << i;
                cancelled.push_back(t.IsCancelled());
            }
            if (shownAt >= 0) {
                platform::Window* modal = platform::Application::Shared().ModalWindow();
                EXPECT_EQ(modal->Title(), "Isolating Selected Frequencies") << c.name;
                EXPECT_EQ(modal->Parent(), owner.nsWindow.get()) << c.name;
                auto* line =
                    dynamic_cast<platform::TextLabel*>(LControl::Find(t.view.get(), kProgressStatusLine1));
                ASSERT_NE(line, nullptr);
                EXPECT_EQ(line->text, "Band 300-3000 Hz") << "the text set before the window shows";
                auto* bar =
                    dynamic_cast<platform::ProgressIndicator*>(LControl::Find(t.view.get(), kProgressBar));
                ASSERT_NE(bar, nullptr);
                // The bar runs from 0 to 100, so a last fraction of 0.5 stands at 50.
                EXPECT_DOUBLE_EQ(bar->value, 100 * c.steps.back().fraction) << c.name;
            }
        };
        task.RunDelayed();
        EXPECT_EQ(shownAt, c.shownAt) << c.name;
        // The vector has one entry for each step, so this also proves that the body ran to its
        // end.
        EXPECT_EQ(cancelled, std::vector<bool>(c.steps.size(), false)) << c.name;
        EXPECT_EQ(platform::Application::Shared().ModalWindow(), nullptr) << c.name;
        EXPECT_EQ(platform::Application::Shared().Windows().size(), 1u) << c.name << ": only the owner is left";
    }
}

TEST_F(DelayedProgress, OnlyAShownWindowCanCancel)
{
    gNow = 0;
    ScriptedTask task(owner.view.get());
    std::vector<bool> cancelled;
    task.body = [&](ScriptedTask& t) {
        // Closing the task's window before it exists changes nothing.
        cancelled.push_back(t.IsCancelled());
        // 3000 / 0.5 = 6000 ms is past the two seconds, so the next progress call shows the
        // window.
        gNow = 3000;
        t.SetProgress(0.5);
        ASSERT_TRUE(t.WindowShown());
        cancelled.push_back(t.IsCancelled());
        // The click has no direct result here; the task learns of it at its next cancel test.
        dynamic_cast<platform::Button*>(LControl::Find(t.view.get(), kCmdCancel))->PerformClick();
        cancelled.push_back(t.IsCancelled());
    };
    task.RunDelayed();
    EXPECT_EQ(cancelled, (std::vector<bool>{false, false, true}));
}

} // namespace
