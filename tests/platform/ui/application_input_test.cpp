#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/ui_fixture_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::EventType;
using platform::MakeRef;
using platform::Point;
using platform::Rect;
using platform::Ref;
namespace hl = platform::headless;

struct LogView : platform::View
{
    std::vector<std::string>* log;
    std::string name;
    bool responder = false;
    LogView(std::vector<std::string>* l, std::string n, Rect f) : platform::View(f), log(l), name(std::move(n)) {}
    void Add(const std::string& what, const platform::Event& e)
    {
        log->push_back(name + " " + what + (e.clickCount ? " x" + std::to_string(e.clickCount) : ""));
    }
    bool AcceptsFirstResponder() const override { return responder; }
    void MouseDown(const platform::Event& e) override { Add("down", e); }
    void MouseUp(const platform::Event& e) override { Add("up", e); }
    void MouseDragged(const platform::Event& e) override { Add("drag", e); }
    void MouseMoved(const platform::Event& e) override { Add("moved", e); }
    void MouseEntered(const platform::Event& e) override { Add("entered", e); }
    void MouseExited(const platform::Event& e) override { Add("exited", e); }
    void KeyDown(const platform::Event& e) override
    {
        if (e.keyCode == platform::kKeyEscape)
            return platform::View::KeyDown(e); // up the chain
        Add("key", e);
    }
};

struct Cancels : platform::WindowDelegate
{
    int cancels = 0;
    void Cancel(platform::Window*) override { ++cancels; }
};

using UiDispatch = HeadlessUi;

TEST_F(UiDispatch, PressMakesKeyAndResponderThenDragsAndReleaseFollowThePressedView)
{
    std::vector<std::string> log;
    auto other = MakeRef<platform::Window>(Rect{0, 600, 100, 100}, platform::kStyleTitled);
    auto w = MakeRef<platform::Window>(Rect{0, 0, 400, 300}, platform::kStyleTitled);
    other->MakeKeyAndOrderFront();
    w->OrderFront();
    auto a = MakeRef<LogView>(&log, "a", Rect{0, 0, 100, 100});
    auto b = MakeRef<LogView>(&log, "b", Rect{200, 0, 100, 100});
    a->responder = true;
    w->ContentView()->AddSubview(a.get());
    w->ContentView()->AddSubview(b.get());

    hl::Press(w.get(), hl::ViewPoint(a.get(), {10, 10}));
    EXPECT_EQ(platform::Application::Shared().KeyWindow(), w.get());
    EXPECT_EQ(w->FirstResponder(), a.get());
    hl::Drag(w.get(), hl::ViewPoint(b.get(), {10, 10}));
    hl::Release(w.get(), hl::ViewPoint(b.get(), {10, 10}));
    hl::Drag(w.get(), hl::ViewPoint(b.get(), {20, 10})); // no button: nobody
    EXPECT_EQ(log, (std::vector<std::string>{"a down x1", "a drag", "a up x1"}));
}

TEST_F(UiDispatch, ClickCountsFollowTimeAndDistance)
{
    std::vector<std::string> log;
    auto w = MakeRef<platform::Window>(Rect{0, 0, 400, 300}, platform::kStyleTitled);
    w->MakeKeyAndOrderFront();
    auto a = MakeRef<LogView>(&log, "a", Rect{0, 0, 200, 200});
    w->ContentView()->AddSubview(a.get());
    struct Case
    {
        Point at;
        double time;
        int count;
    } cases[] = {
        {{10, 10}, 0.0, 1}, {{12, 11}, 0.3, 2}, {{12, 11}, 0.6, 3}, {{12, 11}, 1.2, 1}, // too late
        {{12, 11}, 1.4, 2}, {{40, 11}, 1.5, 1},                                         // too far
    };
    for (const Case& c : cases) {
        log.clear();
        hl::Press(w.get(), hl::ViewPoint(a.get(), c.at), hl::Button::Left, 0, c.time);
        hl::Release(w.get(), hl::ViewPoint(a.get(), c.at));
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0], "a down x" + std::to_string(c.count)) << "press at " << c.time;
    }
}

TEST_F(UiDispatch, ModalWindowFiltersInputForOthersButNotForItsChildren)
{
    std::vector<std::string> log;
    auto main = MakeRef<platform::Window>(Rect{0, 0, 400, 300}, platform::kStyleTitled);
    auto modal = MakeRef<platform::Window>(Rect{500, 0, 200, 100}, platform::kStyleTitled);
    auto tip = MakeRef<platform::Window>(Rect{520, 20, 50, 50}, platform::kStyleBorderless, true);
    main->OrderFront();
    modal->MakeKeyAndOrderFront();
    modal->AddChildWindow(tip.get());
    auto inMain = MakeRef<LogView>(&log, "main", Rect{0, 0, 100, 100});
    auto inTip = MakeRef<LogView>(&log, "tip", Rect{0, 0, 50, 50});
    main->ContentView()->AddSubview(inMain.get());
    tip->ContentView()->AddSubview(inTip.get());
    auto& app = platform::Application::Shared();
    app.PushModal(modal.get());
    hl::Press(main.get(), hl::ViewPoint(inMain.get(), {5, 5}));
    hl::Press(tip.get(), hl::ViewPoint(inTip.get(), {5, 5}), hl::Button::Left, 0, 10);
    app.PopModal(modal.get());
    hl::Press(main.get(), hl::ViewPoint(inMain.get(), {5, 5}), hl::Button::Left, 0, 20);
    EXPECT_EQ(log, (std::vector<std::string>{"tip down x1", "main down x1"}));
    modal->RemoveChildWindow(tip.get());
}

TEST_F(UiDispatch, LocalMonitorsSeeEventsInOrderAndMaySwallowOrReplace)
{
    std::vector<std::string> log;
    auto w = MakeRef<platform::Window>(Rect{0, 0, 400, 300}, platform::kStyleTitled);
    w->MakeKeyAndOrderFront();
    auto a = MakeRef<LogView>(&log, "a", Rect{0, 0, 200, 200});
    w->ContentView()->AddSubview(a.get());
    auto& app = platform::Application::Shared();
    auto t1 = app.AddLocalMonitor(platform::EventMask(EventType::KeyDown), [&](const platform::Event& e) {
        log.push_back("monitor1");
        platform::Event r = e;
        r.keyCode = 7; // replaced
        return std::optional<platform::Event>(r);
    });
    auto t2 =
        app.AddLocalMonitor(platform::EventMask(EventType::KeyDown) | platform::EventMask(EventType::LeftMouseDown),
                            [&](const platform::Event& e) -> std::optional<platform::Event> {
                                log.push_back("monitor2 " + std::to_string(e.keyCode));
                                if (e.type == EventType::LeftMouseDown)
                                    return std::nullopt;
                                return e;
                            });
    w->MakeFirstResponder(nullptr);
    a->responder = true;
    w->MakeFirstResponder(a.get());
    hl::KeyDown(platform::kKeyA);
    hl::Press(w.get(), hl::ViewPoint(a.get(), {5, 5}));
    EXPECT_EQ(log, (std::vector<std::string>{"monitor1", "monitor2 7", "a key", "monitor2 0"}));
    EXPECT_EQ(app.CurrentEvent()->type, EventType::LeftMouseDown) << "a swallowed event is still current";
    app.RemoveMonitor(t1);
    app.RemoveMonitor(t2);
    EXPECT_EQ(app.MonitorCount(), 0u);
}

TEST_F(UiDispatch, UntakenEscapeReachesTheDelegateThroughTheResponderChain)
{
    std::vector<std::string> log;
    Cancels delegate;
    auto w = MakeRef<platform::Window>(Rect{0, 0, 400, 300}, platform::kStyleTitled);
    w->SetDelegate(&delegate);
    w->MakeKeyAndOrderFront();
    auto a = MakeRef<LogView>(&log, "a", Rect{0, 0, 200, 200});
    a->responder = true;
    w->ContentView()->AddSubview(a.get());
    w->MakeFirstResponder(a.get());
    hl::KeyDown(platform::kKeyEscape);
    EXPECT_EQ(delegate.cancels, 1);
    EXPECT_TRUE(log.empty());
    w->SetDelegate(nullptr);
}

TEST_F(UiDispatch, TrackingAreasEnterExitAndHoldBackDuringDragsWithoutTheDragOption)
{
    std::vector<std::string> log;
    auto w = MakeRef<platform::Window>(Rect{0, 0, 400, 300}, platform::kStyleTitled);
    w->MakeKeyAndOrderFront();
    auto a = MakeRef<LogView>(&log, "a", Rect{0, 0, 100, 100});
    auto b = MakeRef<LogView>(&log, "b", Rect{200, 0, 100, 100});
    w->ContentView()->AddSubview(a.get());
    w->ContentView()->AddSubview(b.get());
    a->AddTrackingArea(MakeRef<platform::TrackingArea>(Rect{},
                                                   platform::kTrackEnterExit | platform::kTrackMoved |
                                                       platform::kTrackInVisibleRect |
                                                       platform::kTrackEnabledDuringDrag,
                                                   a.get())
                           .get());
    b->AddTrackingArea(
        MakeRef<platform::TrackingArea>(Rect{0, 0, 100, 100}, platform::kTrackEnterExit, b.get()).get());
    hl::Move(w.get(), hl::ViewPoint(a.get(), {5, 5}));
    hl::Move(w.get(), hl::ViewPoint(a.get(), {6, 5}));
    hl::Press(w.get(), hl::ViewPoint(a.get(), {6, 5}));
    hl::Drag(w.get(), hl::ViewPoint(b.get(), {5, 5}));
    hl::Release(w.get(), hl::ViewPoint(b.get(), {5, 5}));
    hl::Move(w.get(), hl::ViewPoint(b.get(), {6, 5}));
    EXPECT_EQ(log, (std::vector<std::string>{"a entered", "a moved", "a moved", "a down x1", "a exited",
                                             "a drag", "a up x1", "b entered"}));
}

TEST_F(UiDispatch, AreaCreatedUnderThePointerSendsNoEnterAndExitsOnlyWhenAssumedInside)
{
    std::vector<std::string> log;
    auto w = MakeRef<platform::Window>(Rect{0, 0, 400, 300}, platform::kStyleTitled);
    w->MakeKeyAndOrderFront();
    auto a = MakeRef<LogView>(&log, "a", Rect{0, 0, 100, 100});
    auto b = MakeRef<LogView>(&log, "b", Rect{0, 0, 100, 100});
    w->ContentView()->AddSubview(a.get());
    w->ContentView()->AddSubview(b.get());
    hl::Move(w.get(), hl::ViewPoint(a.get(), {5, 5}));
    a->AddTrackingArea(MakeRef<platform::TrackingArea>(Rect{0, 0, 100, 100},
                                                   platform::kTrackEnterExit | platform::kTrackAssumeInside, a.get())
                           .get());
    b->AddTrackingArea(
        MakeRef<platform::TrackingArea>(Rect{0, 0, 100, 100}, platform::kTrackEnterExit, b.get()).get());
    hl::Move(w.get(), hl::ViewPoint(a.get(), {150, 5}));
    EXPECT_EQ(log, (std::vector<std::string>{"a exited"}));
}

} // namespace
