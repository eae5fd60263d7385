/*
 * Runs modal sessions, timed waits and message boxes against the test platform, checking what ends
 * them and how the main menu is switched. A session is begun on a context, its waits and
 * cancellation tests turn the run loop, so posted closures and timers run inside them, and ending
 * it gives the menus back. Alerts are answered by a presenter that takes its answers from a queue.
 * Menu switches are recorded in one file-wide list, and the fixture checks after a test that no
 * suspension or modal window is left.
 */
#include "toolkit/window/dialogs/modal_loop.h"

#include "core/threads/signal_object.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/dialogs/message_box.h"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <deque>

namespace {

// One entry per call of the menu enabler, so nested suspensions that switch the menus off once
// leave a single false.
std::vector<bool> gMenuStates;

// Answers alerts from a script, each entry seeing the alert it answers.
struct ScriptedAlerts
{
    // Used up from the front, one entry per alert; an alert that finds it empty is answered as
    // dismissed, so it cannot leave a test waiting.
    std::deque<std::function<int(platform::Alert&)>> script;
    // Button titles of the alerts presented, recorded before the answer is chosen, so unscripted
    // alerts count too.
    std::vector<std::vector<std::string>> seenButtons;
    ScriptedAlerts()
    {
        // The presenter holds this object's address, so the destructor has to take it out again.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            seenButtons.push_back(alert.buttons);
            if (script.empty()) {
                alert.Respond(platform::kAlertDismissed);
                return;
            }
            // Taken off the queue before it runs, so an alert raised from inside a step would get
            // the next entry, not the same one.
            auto step = std::move(script.front());
            script.pop_front();
            alert.Respond(step(alert));
        });
    }
    ~ScriptedAlerts() { platform::SetAlertPresenter(nullptr); }
};

class ModalLoopTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        gMenuStates.clear();
        SetMainMenuEnabler([](bool enabled) { gMenuStates.push_back(enabled); });
    }
    void TearDown() override
    {
        // The enabler goes first; a test must have ended its sessions by now, or the count below
        // is not 0.
        SetMainMenuEnabler(nullptr);
        EXPECT_EQ(MenuSuspensionCount(), 0);
        EXPECT_EQ(platform::Application::Shared().ModalWindow(), nullptr);
        ToolkitUi::TearDown();
    }
};

TEST_F(ModalLoopTest, SessionStepsAndEndsWithMenusSuspendedMeanwhile)
{
    RecordingWindow w;
    w.Open();
    LModalTaskContext context;
    context.modalWindow = &w;
    context.BeginModalSession();
    EXPECT_FALSE(context.done);
    EXPECT_EQ(platform::Application::Shared().ModalWindow(), w.nsWindow.get());
    EXPECT_EQ(gMenuStates, (std::vector<bool>{false}));

    bool ran = false;
    platform::RunLoop::Post([&] { ran = true; });
    EXPECT_FALSE(context.IsCancelled());
    EXPECT_TRUE(ran) << "a cancellation test turns the loop";

    platform::RunLoop::Post([&] { context.done = true; }); // what Cancel does
    // Returns long before the 10 s are up, because the closure posted above runs inside the wait
    // and sets done.
    EXPECT_EQ(context.Sleep(10000), kWaitCancelled);

    context.EndModalSession();
    EXPECT_EQ(gMenuStates, (std::vector<bool>{false, true}));
    bool later = false;
    platform::RunLoop::Post([&] { later = true; });
    EXPECT_TRUE(context.IsCancelled());
    EXPECT_FALSE(later) << "an ended session is not turned";
    // Runs the closure still queued while the local it writes to exists.
    platform::RunLoop::Step(false);
}

TEST_F(ModalLoopTest, WaitsKeepTheLoopTurningAndReportWhatEndedThem)
{
    RecordingWindow w;
    w.Open();
    LModalTaskContext context;
    context.modalWindow = &w;
    context.BeginModalSession();

    EXPECT_EQ(context.Sleep(0), kWaitReady);
    // Cancelled by its own step: the time had passed all the same for 0 ms,
    // not for 10 s.
    struct Case
    {
        uint32_t ms;
        int result;
    } cases[] = {{0, kWaitReady}, {10000, kWaitCancelled}};
    for (const Case& c : cases) {
        // The posted step sets done in each pass, so it is cleared before the next wait.
        context.done = false;
        platform::RunLoop::Post([&] { context.done = true; });
        // Both waits run the step, but with 0 ms the elapsed time decides the result, and with
        // 10000 ms the cancellation does.
        EXPECT_EQ(context.Sleep(c.ms), c.result) << c.ms;
        EXPECT_TRUE(context.done);
        context.done = false;
    }

    LSignalObject signal;
    ASSERT_EQ(write(signal.WriteFd(), "x", 1), 1);
    EXPECT_EQ(context.Wait(signal, 0), kWaitReady) << "already readable";
    char byte;
    // The wait leaves the byte in place; unless it is read here, the waits below would be ready at
    // once.
    ASSERT_EQ(read(signal.ReadFd(), &byte, 1), 1);

    // Written from the loop 20 ms later: the wait sees it.
    platform::RunLoop::AddTimer(20, [&] { (void)!write(signal.WriteFd(), "y", 1); });
    EXPECT_EQ(context.Wait(signal, 5000), kWaitReady);
    ASSERT_EQ(read(signal.ReadFd(), &byte, 1), 1);

    // Both bytes have been read, so nothing is readable and the full 30 ms pass.
    EXPECT_EQ(context.Wait(signal, 30), kWaitTimedOut);

    LPollSet empty;
    timeval start;
    gettimeofday(&start, nullptr);
    // With nothing to watch this passes the time like Sleep, but reports kWaitTimedOut where Sleep
    // reports kWaitReady.
    EXPECT_EQ(context.WaitAny(&empty, 40), kWaitTimedOut);
    EXPECT_GE(ElapsedMilliseconds(start), 40u);

    LPollSet set;
    set.entries[0] = {signal.ReadFd(), POLLIN, 0};
    set.count = 1;
    platform::RunLoop::AddTimer(5, [&] { context.done = true; });
    EXPECT_EQ(context.WaitAny(&set, 5000), kWaitCancelled);

    // A descriptor that is not open fails the wait; a hung-up peer is ready
    // (the read that follows sees the end).
    context.done = false;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Closing the write end hangs up the read end, which wakes the wait though no byte was
    // written.
    close(ends[1]);
    set.entries[0] = {ends[0], POLLIN, 0};
    EXPECT_EQ(context.WaitAny(&set, 3000), kWaitReady) << "hung up";
    close(ends[0]);
    // The entry still holds the closed number, so nothing may open a descriptor between the close
    // and this wait. The failure comes back as kWaitTimedOut.
    EXPECT_EQ(context.WaitAny(&set, 3000), kWaitTimedOut) << "closed descriptor";
    context.EndModalSession();
}

TEST_F(ModalLoopTest, NestedWaitsShareOneSessionAndTheInnerEndLeavesItOpen)
{
    RecordingWindow w;
    w.Open();
    LModalTaskContext outer, inner;
    outer.modalWindow = inner.modalWindow = &w;
    outer.BeginModalSession();
    inner.BeginModalSession();
    EXPECT_EQ(outer.session, inner.session);
    // Two suspensions are counted for one shared session, yet the menus were switched off once.
    EXPECT_EQ(MenuSuspensionCount(), 2);

    inner.EndModalSession();
    EXPECT_TRUE(inner.IsCancelled());
    EXPECT_EQ(platform::Application::Shared().ModalWindow(), w.nsWindow.get()) << "the outer wait still runs it";
    bool ran = false;
    platform::RunLoop::Post([&] { ran = true; });
    EXPECT_FALSE(outer.IsCancelled());
    EXPECT_TRUE(ran);
    EXPECT_EQ(gMenuStates, (std::vector<bool>{false}));

    outer.EndModalSession();
    EXPECT_EQ(platform::Application::Shared().ModalWindow(), nullptr);
    EXPECT_EQ(gMenuStates, (std::vector<bool>{false, true}));
}

TEST_F(ModalLoopTest, WindowWithoutNativeWindowOrDestroyedEndsAtOnce)
{
    LModalTaskContext none;
    none.BeginModalSession();
    EXPECT_TRUE(none.IsCancelled());

    RecordingWindow w;
    w.Open();
    w.DestroyWindow();
    LModalTaskContext dead;
    dead.modalWindow = &w;
    dead.BeginModalSession();
    EXPECT_TRUE(dead.done);
    // Neither context took a suspension, so neither needs EndModalSession.
    EXPECT_EQ(MenuSuspensionCount(), 0);
}

TEST_F(ModalLoopTest, MessageBoxResultsCountTheButtonsShown)
{
    ScriptedAlerts alerts;
    struct Case
    {
        // An empty title means the button is not shown. Results are positions among the shown
        // buttons: with no button2, pressing "Later" at index 1 gives 2, while with "No" present
        // it is index 2 and gives 3. Dismissing the three-button box gives 2.
        const char* button2;
        const char* button3;
        int pressed; // index among the shown buttons, -1 dismissed
        size_t shown;
        int result;
    } cases[] = {
        {"", "", 0, 1, 1},      {"No", "", 1, 2, 2},       {"No", "Later", 2, 3, 3},
        {"", "Later", 1, 2, 2}, {"No", "Later", -1, 3, 2}, {"No", "Later", 0, 3, 1},
    };
    for (const auto& c : cases) {
        // Holds the loop variable by reference, which is fine because Show uses the step up in the
        // same pass.
        alerts.script.push_back([&](platform::Alert&) {
            return c.pressed < 0 ? platform::kAlertDismissed : platform::kAlertFirstButton + c.pressed;
        });
        LMessageBox box(nullptr, nullptr, "Question");
        strcpy(box.button2, c.button2);
        strcpy(box.button3, c.button3);
        EXPECT_EQ(box.Show(), c.result) << c.button2 << "/" << c.button3 << " " << c.pressed;
        EXPECT_EQ(alerts.seenButtons.back().size(), c.shown);
    }
    // Index 3 is the case without button2: "Later" moves up beside the default "OK", leaving no
    // gap.
    EXPECT_EQ(alerts.seenButtons[3], (std::vector<std::string>{"OK", "Later"}));
}

TEST_F(ModalLoopTest, SuppressionStateComesBackWithAnyButton)
{
    ScriptedAlerts alerts;
    LMessageBox box(nullptr, "Details", std::string(400, 'm').c_str());
    // The 400 characters are cut to 259 and still terminated.
    EXPECT_EQ(strlen(box.messageText), 259u);
    strcpy(box.button2, "Cancel");
    box.showSuppression = true;
    strcpy(box.suppressionText, "Do not show again");
    box.suppressed = true;
    alerts.script.push_back([](platform::Alert& alert) {
        EXPECT_TRUE(alert.suppressionState);
        EXPECT_EQ(alert.suppressionTitle, "Do not show again");
        EXPECT_EQ(alert.informativeText, "Details");
        // The box passed true in; the alert's final state is copied back even though the second
        // button was pressed.
        alert.suppressionState = false;
        return platform::kAlertFirstButton + 1;
    });
    EXPECT_EQ(box.Show(), 2);
    EXPECT_FALSE(box.suppressed);

    alerts.script.push_back([](platform::Alert& alert) {
        alert.suppressionState = true;
        return platform::kAlertFirstButton + 1;
    });
    EXPECT_EQ(box.Show(), 2);
    EXPECT_TRUE(box.suppressed);

    // suppressed is still true from the last Show. Without the check box Show resets it, whatever
    // the alert's state says.
    box.showSuppression = false;
    alerts.script.push_back([](platform::Alert& alert) {
        alert.suppressionState = true;
        return platform::kAlertFirstButton;
    });
    EXPECT_EQ(box.Show(), 1);
    EXPECT_FALSE(box.suppressed) << "no check box reads as off";
}

TEST_F(ModalLoopTest, MessageBoxShowsAHiddenOwnerAndSitsAboveIt)
{
    ScriptedAlerts alerts;
    RecordingWindow owner;
    owner.Open({100, 100, 400, 300}, false);
    ASSERT_FALSE(owner.nsWindow->IsVisible());
    bool attached = false, ownerVisible = false;
    alerts.script.push_back([&](platform::Alert& alert) {
        // Read while the alert is up, since the box is no longer a child of the owner once
        // ShowErrorBox returns.
        attached = alert.GetWindow()->Parent() == owner.nsWindow.get();
        ownerVisible = owner.nsWindow->IsVisible();
        return platform::kAlertFirstButton;
    });
    ShowErrorBox(owner.view.get(), "It failed.", "Error");
    EXPECT_TRUE(attached);
    EXPECT_TRUE(ownerVisible);
    EXPECT_TRUE(owner.nsWindow->Children().empty());
}

TEST_F(ModalLoopTest, MenusStayOffAfterABoxInsideASessionUntilTheSessionEnds)
{
    ScriptedAlerts alerts;
    RecordingWindow w;
    w.Open();
    LModalTaskContext context;
    context.modalWindow = &w;
    context.BeginModalSession();
    alerts.script.push_back([](platform::Alert&) {
        // One suspension from the session and one from the box; the box gives back only its own,
        // so the menus stay off.
        EXPECT_EQ(MenuSuspensionCount(), 2);
        return platform::kAlertFirstButton;
    });
    EXPECT_TRUE(ShowAbnormalTerminationBox("The last run ended abnormally.", "Send Report", "Ignore"));
    EXPECT_EQ(alerts.seenButtons.back(), (std::vector<std::string>{"Send Report", "Ignore"}));
    EXPECT_EQ(MenuSuspensionCount(), 1);
    EXPECT_EQ(gMenuStates, (std::vector<bool>{false}));
    context.EndModalSession();
    EXPECT_EQ(gMenuStates, (std::vector<bool>{false, true}));
}

// A termination signal ends whatever modal loop is on screen, and those that
// would come after it, so the process can leave.
TEST_F(ModalLoopTest, EndingForTerminationStopsEveryModalLoopNowAndLater)
{
    ScriptedAlerts alerts;
    // The first box is never answered: the user is away.
    platform::SetAlertPresenter([&](platform::Alert& alert) {
        // Replaces the scripted presenter but still records into alerts, whose destructor removes
        // this one as well.
        alerts.seenButtons.push_back(alert.buttons);
        // Posted instead of answered, so the ending arrives from within the box's own loop, as it
        // would with the box left open.
        platform::RunLoop::Post(
            [] { platform::Application::Shared().EndModalLoopsForTermination(platform::kAlertDismissed); });
    });
    EXPECT_FALSE(
        ShowAbnormalTerminationBox("The last run ended abnormally.", "It Crashed", "Something Else"));
    EXPECT_EQ(alerts.seenButtons.size(), 1u);
    EXPECT_TRUE(platform::Application::Shared().IsEnding());

    // Later boxes end at once, never shown.
    LMessageBox box(nullptr, "Save the changes?", "Klangor");
    // Anything but 1, so a box that was never shown cannot pass for a press of its first button.
    EXPECT_NE(box.Show(), 1);
    EXPECT_EQ(alerts.seenButtons.size(), 1u);
    // Work in a progress window is cancelled.
    RecordingWindow w;
    w.Open();
    LModalTaskContext context;
    context.modalWindow = &w;
    context.BeginModalSession();
    EXPECT_TRUE(context.IsCancelled());
    EXPECT_EQ(context.Sleep(60000), kWaitCancelled);
    context.EndModalSession();
    // The application object is shared between tests; left in the ending state, it would end their
    // modal loops at once.
    platform::Application::Shared().ResetEndingForTesting();
}

} // namespace
