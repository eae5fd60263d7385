#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"

#include "platform/runloop/run_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

namespace {

using ToolkitCommands = ToolkitUi;

std::string Cmd(int id)
{
    return "command " + std::to_string(id);
}

void DrainPosts()
{
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
}

TEST_F(ToolkitCommands, FourCharacterIdsPackFirstCharacterHigh)
{
    EXPECT_EQ(kCmdOK, 0x6F6B2020);
    EXPECT_EQ(kCmdCancel, 0x6E6F7421);
    EXPECT_EQ(kCmdHelp, 0x61686C70);
    EXPECT_EQ(kCmdWindowReady, 0x77726479);
}

TEST_F(ToolkitCommands, RefreshFollowsEveryCommandExceptHelpAndOnlyWhenShown)
{
    RecordingWindow w;
    w.Open();
    SendCommandToView(w.view.get(), 42);
    EXPECT_EQ(w.log, (std::vector<std::string>{Cmd(42), "update", "update"}));
    w.log.clear();
    w.OnCommand(kCmdHelp, 0);
    EXPECT_EQ(w.log, (std::vector<std::string>{Cmd(kCmdHelp)})) << "the default handler returns at once";
    w.log.clear();
    SendCommandToView(w.view.get(), kCmdHelp);
    EXPECT_EQ(w.log, (std::vector<std::string>{Cmd(kCmdHelp), "update"})) << "only the route's own refresh";
    w.log.clear();
    SendCommandToView(w.view.get(), kCmdWindowReady);
    EXPECT_EQ(w.log, (std::vector<std::string>{Cmd(kCmdWindowReady), "ready", "update", "update"}));
    w.log.clear();
    w.nsWindow->OrderOut();
    SendCommandToView(w.view.get(), 42);
    EXPECT_EQ(w.log, (std::vector<std::string>{Cmd(42)})) << "hidden: no refresh";
}

TEST_F(ToolkitCommands, ClosingOrEndedWindowsGetNothingMore)
{
    RecordingWindow w;
    w.Open();
    w.closing = true;
    SendCommandToView(w.view.get(), 42);
    EXPECT_TRUE(w.log.empty()) << "not even UpdateControls";
    w.closing = false;
    w.onCommand = [&](int id) {
        if (id == 77)
            w.EndDialog(77);
    };
    SendCommandToView(w.view.get(), 77);
    EXPECT_EQ(w.log, (std::vector<std::string>{Cmd(77), "destroy"}));
}

TEST_F(ToolkitCommands, NegativeIdsOnlyRefreshAndAnswerFalse)
{
    RecordingWindow w;
    w.Open();
    EXPECT_FALSE(SendCommandWithExtraDetail(w.view.get(), -1, 0, &w));
    EXPECT_EQ(w.log, (std::vector<std::string>{"update"}));
    EXPECT_TRUE(SendCommand(w.view.get(), 5, &w));
    auto loose = platform::MakeRef<platform::View>();
    EXPECT_FALSE(SendCommand(loose.get(), 5, &w)) << "a view without a native window";
    const char key = 0;
    EXPECT_EQ(GetCommandId(w.view.get(), &key), -1);
    SetCommandId(w.view.get(), 1234, &key);
    EXPECT_EQ(GetCommandId(w.view.get(), &key), 1234);
    w.log.clear();
    EXPECT_TRUE(SendCommandWithKey(w.view.get(), &key, &w));
    EXPECT_EQ(w.log.front(), Cmd(1234));
}

TEST_F(ToolkitCommands, OkCommitsTheEditedFieldBeforeAskingOnOK)
{
    struct Field : platform::View
    {
        std::vector<std::string>* log;
        bool AcceptsFirstResponder() const override { return true; }
        bool ResignFirstResponder() override
        {
            log->push_back("field commits");
            return true;
        }
    };
    RecordingWindow w;
    w.Open();
    auto field = platform::MakeRef<Field>();
    field->log = &w.log;
    w.view->AddSubview(field.get());
    ASSERT_TRUE(w.nsWindow->MakeFirstResponder(field.get()));
    w.okAnswer = false;
    SendCommandToView(w.view.get(), kCmdOK);
    EXPECT_EQ(w.log, (std::vector<std::string>{Cmd(kCmdOK), "field commits", "ok?", "update", "update"}));
    EXPECT_TRUE(w.IsAlive()) << "OnOK said no";
    w.canClose = false;
    SendCommandToView(w.view.get(), kCmdCancel);
    EXPECT_TRUE(w.IsAlive());
    w.canClose = true;
    SendCommandToView(w.view.get(), kCmdCancel);
    EXPECT_FALSE(w.IsAlive());
}

TEST_F(ToolkitCommands, ToolbarCommandTogglesTheToolbar)
{
    RecordingWindow w;
    w.Open();
    w.nsWindow->SetToolbar(platform::MakeRef<platform::Toolbar>().get());
    SendCommandToView(w.view.get(), kCmdToggleToolbar);
    EXPECT_FALSE(w.nsWindow->GetToolbar()->IsVisible());
    SendCommandToView(w.view.get(), kCmdToggleToolbar);
    EXPECT_TRUE(w.nsWindow->GetToolbar()->IsVisible());
}

TEST_F(ToolkitCommands, PostedCommandsWaitKeepOrderAndDropForDeadWindows)
{
    RecordingWindow w, gone;
    w.Open({0, 0, 200, 200});
    gone.Open({300, 0, 200, 200});
    EXPECT_TRUE(PostCommand(1, &w));
    EXPECT_TRUE(PostCommand(2, &gone));
    EXPECT_FALSE(PostCommand(-3, &w));
    // From another thread, in its own order.
    std::thread worker([&] {
        for (int i = 10; i < 15; ++i)
            PostCommandToView(w.view.get(), i);
    });
    worker.join();
    EXPECT_TRUE(PostCommand(3, &w));
    EXPECT_TRUE(w.log.empty()) << "posting never runs the command";
    gone.DestroyWindow();
    EXPECT_FALSE(PostCommand(4, &gone));
    gone.log.clear();
    DrainPosts();
    std::vector<std::string> commands;
    for (auto& line : w.log)
        if (line.rfind("command", 0) == 0)
            commands.push_back(line);
    EXPECT_EQ(commands,
              (std::vector<std::string>{Cmd(1), Cmd(10), Cmd(11), Cmd(12), Cmd(13), Cmd(14), Cmd(3)}));
    EXPECT_TRUE(gone.log.empty()) << "dropped: the window died before delivery";
}

struct Messages : LWindowEventHandler
{
    std::vector<std::string> got;
    std::atomic<bool> onMain{true};
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override
    {
        if (!platform::RunLoop::IsMainThread())
            onMain = false;
        got.push_back(std::to_string(id) + ":" + std::to_string(p1) + ":" + std::to_string(p2));
    }
};

TEST_F(ToolkitCommands, ControlActionsPostToTheNearestRegisteredAncestorAndStopAtWindowViews)
{
    RecordingWindow w, pane;
    w.Open();
    pane.view = platform::MakeRef<LCocoaViewBase>(platform::Rect{0, 0, 100, 100}, &pane);
    w.view->AddSubview(pane.view.get());
    BindWindow(pane.view.get(), &pane);
    auto box = platform::MakeRef<platform::View>();
    auto button = platform::MakeRef<platform::View>();
    pane.view->AddSubview(box.get());
    box->AddSubview(button.get());
    button->SetTag(901);
    Messages handler;
    RegisterWindowEventHandler(&pane, &handler);
    RegisterWindowEventHandler(&w, nullptr);
    PostControlAction(button.get());
    DrainPosts();
    EXPECT_EQ(pane.log.front(), Cmd(901));
    EXPECT_TRUE(w.log.empty());

    pane.log.clear();
    SetIsWindowView(box.get(), true);
    PostControlAction(button.get());
    PostCommandInternal(button.get(), 0, 0, false); // id 0 is ignored
    DrainPosts();
    EXPECT_TRUE(pane.log.empty()) << "the walk stops at a window view";

    EXPECT_EQ(FindWindowEventHandler(&pane)->handler, &handler);
    UnregisterWindowEventHandler(&pane);
    UnregisterWindowEventHandler(&w);
    EXPECT_EQ(FindWindowEventHandler(&pane), nullptr);
    BindWindow(pane.view.get(), nullptr);
    pane.view->RemoveFromSuperview();
    pane.view = platform::Ref<platform::View>();
}

TEST_F(ToolkitCommands, InterWindowMessagesFromAWorkerWaitForTheMainThread)
{
    RecordingWindow w;
    w.Open();
    Messages handler;
    RegisterWindowEventHandler(&w, &handler);
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        SendInterWinMessage(w.view.get(), 5, 6, 7);
        returned = true;
        platform::RunLoop::Post([] {}); // wake the main loop to see it
    });
    while (!returned)
        platform::RunLoop::Step(true);
    worker.join();
    EXPECT_EQ(handler.got, (std::vector<std::string>{"5:6:7"}));
    EXPECT_TRUE(handler.onMain);

    SendInterWinMessage(w.view.get(), -1, 88, 1);
    EXPECT_EQ(w.log.front(), Cmd(88)) << "id -1 sends p1 as a command";
    PostCommandToViewWindow(w.view.get(), 9, 1, 2);
    EXPECT_EQ(handler.got.size(), 1u) << "posting never waits";
    DrainPosts();
    EXPECT_EQ(handler.got.back(), "9:1:2");

    // Id -1 posts the plain command p1 with extra p2 to the view's window.
    w.log.clear();
    PostCommandToViewWindow(w.view.get(), -1, 77, 3);
    EXPECT_TRUE(w.log.empty()) << "posted, not sent";
    DrainPosts();
    ASSERT_FALSE(w.log.empty());
    EXPECT_EQ(w.log.front(), Cmd(77));
    EXPECT_EQ(handler.got.size(), 2u) << "not a message";
    // A view without a window object gets nothing, and nothing crashes.
    auto loose = platform::MakeRef<platform::View>();
    PostCommandToViewWindow(loose.get(), -1, 78, 0);
    PostCommandToViewWindow(loose.get(), 10, 1, 2);
    DrainPosts();
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), Cmd(78)), 0);
    EXPECT_EQ(handler.got.size(), 2u);
    UnregisterWindowEventHandler(&w);
}

TEST_F(ToolkitCommands, TheToolkitsRecordsAreTheOnesTheCoreHandOffDelivers)
{
    // Analyzer threads and other core code reach windows through the core
    // hand-off with the records this list holds.
    RecordingWindow w;
    w.Open();
    Messages handler;
    RegisterWindowEventHandler(&w, &handler);
    LIOSEventHandlerRecord* record = FindWindowEventHandler(&w);
    ASSERT_NE(record, nullptr);
    std::thread worker([&] { DispatchWindowEvent(record, 41, 2, 3, false, true); });
    worker.join();
    DispatchWindowEvent(record, 42, uint64_t(-5), 0, false, true);
    DrainPosts();
    EXPECT_EQ(handler.got, (std::vector<std::string>{"41:2:3", "42:-5:0"}));
    EXPECT_TRUE(handler.onMain);

    // Queued, then the window leaves the list: nothing is delivered.
    DispatchWindowEvent(record, 43, 0, 0, false, true);
    UnregisterWindowEventHandler(&w);
    DrainPosts();
    EXPECT_EQ(handler.got.size(), 2u);
}

TEST_F(ToolkitCommands, StripMenuMnemonicsDropsMarksAndCutsAtTheTab)
{
    struct Case
    {
        const char* in;
        const char* out;
        int tabAt; // -1: no tab
    } cases[] = {
        {"&Open\tCmd+O", "Open", 4},
        {"Save && Quit", "Save & Quit", -1},
        {"&&&File", "&File", -1},
        {"Trailing&", "Trailing", -1},
        {"", "", -1},
    };
    for (const Case& c : cases) {
        char out[260];
        char* tab = StripMenuMnemonics(out, c.in);
        EXPECT_STREQ(out, c.out) << c.in;
        EXPECT_EQ(tab ? int(tab - out) : -1, c.tabAt) << c.in;
    }
    std::string longText(400, 'x');
    char out[260];
    StripMenuMnemonics(out, longText.c_str());
    EXPECT_EQ(std::strlen(out), 259u);
}

} // namespace
