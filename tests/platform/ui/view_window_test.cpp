/*
 * Checks view geometry and hit testing first, then how windows pass on key status, resize their
 * content, carry child windows, change scale and keep a first responder. The two fixture names
 * stand for the same HeadlessUi and merely group the tests. Windows are held in local references
 * and must be gone when a test ends, since TearDown expects an empty window list. Recorder writes
 * delegate calls into a log that several windows can share, so the order between windows can be
 * compared.
 */
#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/ui_fixture_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::MakeRef;
using platform::Point;
using platform::Rect;
using platform::Ref;

using UiViewTree = HeadlessUi;

TEST_F(UiViewTree, FlippedViewsConvertThroughNestedFramesAndScrollOffsets)
{
    // The rectangle describes the content, not the frame: the content view gets the full 400 x 300
    // and the title bar is added outside it.
    auto w = MakeRef<platform::Window>(Rect{100, 100, 400, 300}, platform::kStyleTitled);
    platform::View* content = w->ContentView();
    EXPECT_EQ(content->Frame(), (Rect{0, 0, 400, 300}));
    auto outer = MakeRef<platform::View>(Rect{10, 20, 200, 100});
    auto inner = MakeRef<platform::View>(Rect{5, 7, 50, 50});
    content->AddSubview(outer.get());
    outer->AddSubview(inner.get());
    EXPECT_EQ(inner->GetWindow(), w.get());

    // Content top-left is window base (0, 300); y runs down in views.
    EXPECT_EQ(content->ConvertPointToWindow({0, 0}), (Point{0, 300}));
    // Frame origins add up on the way out: x is 1 + 5 + 10 = 16 and y is 2 + 7 + 20 = 29
    // downwards. Window coordinates run upwards, so 29 from the top becomes 300 - 29 = 271.
    EXPECT_EQ(inner->ConvertPointToWindow({1, 2}), (Point{16, 300 - 29}));
    EXPECT_EQ(inner->ConvertPointFromWindow({16, 271}), (Point{1, 2}));
    EXPECT_EQ(inner->ConvertPointTo({0, 0}, outer.get()), (Point{5, 7}));

    outer->SetBoundsOrigin({0, 60}); // scrolled down by 60
    // Scrolling lifts the contents by 60, so 29 becomes -31 and the point lands at 331, above the
    // top of the content view.
    EXPECT_EQ(inner->ConvertPointToWindow({1, 2}), (Point{16, 300 - (29 - 60)}));
    // The outer view now shows its rows 60 to 160, while the inner one covers 7 to 57.
    EXPECT_TRUE(inner->VisibleRect().IsEmpty()) << "scrolled out of its superview";
    outer->SetBoundsOrigin({0, 30});
    // Rows 30 to 130 show and the inner view covers 7 to 57, so 30 to 57 remains: 27 rows,
    // starting 30 - 7 = 23 down in its own coordinates.
    EXPECT_EQ(inner->VisibleRect(), (Rect{0, 23, 50, 27}));
}

TEST_F(UiViewTree, HitTestFindsFrontmostVisibleDeepestView)
{
    auto w = MakeRef<platform::Window>(Rect{0, 0, 300, 200}, platform::kStyleTitled);
    platform::View* content = w->ContentView();
    auto back = MakeRef<platform::View>(Rect{0, 0, 100, 100});
    auto front = MakeRef<platform::View>(Rect{50, 50, 100, 100});
    auto child = MakeRef<platform::View>(Rect{10, 10, 20, 20});
    content->AddSubview(back.get());
    content->AddSubview(front.get());
    front->AddSubview(child.get());
    // The point lies in both siblings; the one added later is in front and wins.
    EXPECT_EQ(content->HitTest({55, 55}), front.get());
    // Offsets nest here too: the child covers 60 to 80 on both axes of the content view.
    EXPECT_EQ(content->HitTest({65, 65}), child.get());
    EXPECT_EQ(content->HitTest({20, 20}), back.get());
    front->SetHidden(true);
    EXPECT_TRUE(child->IsHiddenOrHasHiddenAncestor());
    // Hiding the front view takes its child out as well, so the same point falls through to the
    // view behind.
    EXPECT_EQ(content->HitTest({65, 65}), back.get());
    back->AddSubview(front.get(), platform::View::Place::Below);
    EXPECT_EQ(front->Superview(), back.get());
    // Adding a view that already has a superview moves it, so the content view is left with one
    // subview.
    EXPECT_EQ(content->Subviews().size(), 1u);
}

struct Recorder : platform::WindowDelegate
{
    // Not owned; sharing one log between recorders keeps the calls of two windows in a single
    // order.
    std::vector<std::string>* log;
    std::string name;
    bool allowClose = true;
    Recorder(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    bool ShouldClose(platform::Window*) override
    {
        log->push_back(name + " shouldClose");
        return allowClose;
    }
    void WillClose(platform::Window*) override { log->push_back(name + " willClose"); }
    void DidBecomeKey(platform::Window*) override { log->push_back(name + " becomeKey"); }
    void DidResignKey(platform::Window*) override { log->push_back(name + " resignKey"); }
    void DidChangeBackingProperties(platform::Window*, double old) override
    {
        // Cut to a whole number so that a scale of 1.0 reads as "1" in the log.
        log->push_back(name + " backing from " + std::to_string(int(old)));
    }
    void Cancel(platform::Window*) override { log->push_back(name + " cancel"); }
};

using UiWindow = HeadlessUi;

TEST_F(UiWindow, KeyStatusMovesWithResignBeforeBecomeAndFallsBackOnClose)
{
    std::vector<std::string> log;
    Recorder ra(&log, "a"), rb(&log, "b");
    auto a = MakeRef<platform::Window>(Rect{0, 0, 200, 100}, platform::kStyleTitled | platform::kStyleClosable);
    auto b = MakeRef<platform::Window>(Rect{50, 50, 200, 100}, platform::kStyleTitled | platform::kStyleClosable);
    a->SetDelegate(&ra);
    b->SetDelegate(&rb);
    a->MakeKeyAndOrderFront();
    b->MakeKeyAndOrderFront();
    auto& app = platform::Application::Shared();
    EXPECT_EQ(app.KeyWindow(), b.get());
    EXPECT_EQ(app.MainWindow(), b.get());
    // The list runs from front to back.
    EXPECT_EQ(app.OrderedWindows(), (std::vector<platform::Window*>{b.get(), a.get()}));

    rb.allowClose = false;
    // PerformClose asks the delegate and can be refused, unlike the plain Close further down,
    // which adds no "shouldClose" entry.
    b->PerformClose();
    EXPECT_TRUE(b->IsVisible()) << "the delegate refused";
    rb.allowClose = true;
    b->PerformClose();
    b->Close(); // from code, already out: WillClose only again
    // The old key window resigns before the new one takes over, both when "b" comes forward and
    // when it closes and the status falls back to "a". The refused attempt leaves a lone
    // "shouldClose".
    EXPECT_EQ(log, (std::vector<std::string>{"a becomeKey", "a resignKey", "b becomeKey", "b shouldClose",
                                             "b shouldClose", "b willClose", "b resignKey", "a becomeKey",
                                             "b willClose"}));
    EXPECT_EQ(app.KeyWindow(), a.get());
    // Detached so that the recorders hear nothing more while the windows are torn down.
    a->SetDelegate(nullptr);
    b->SetDelegate(nullptr);
}

TEST_F(UiWindow, ToolbarTakesItsHeightFromTheContentView)
{
    auto w = MakeRef<platform::Window>(Rect{0, 0, 300, 238}, platform::kStyleTitled);
    EXPECT_EQ(w->Frame().height, 238 + platform::Window::kTitleBarHeight);
    // The temporary reference ends with this statement, so the window must retain the toolbar for
    // the later GetToolbar call to work. Its 38 points come off the 238, leaving 200.
    w->SetToolbar(MakeRef<platform::Toolbar>(38).get());
    EXPECT_EQ(w->ContentView()->Frame(), (Rect{0, 0, 300, 200}));
    // The content rectangle derived from the frame still includes the toolbar, so it differs from
    // the content view by 238 - 200 = 38.
    EXPECT_EQ(w->ContentRectForFrame(w->Frame()).height - w->ContentView()->Frame().height, 38);
    w->GetToolbar()->SetVisible(false);
    EXPECT_EQ(w->ContentView()->Frame().height, 238);
}

TEST_F(UiWindow, ChildrenMoveHideAndStayAboveTheirParent)
{
    auto parent = MakeRef<platform::Window>(Rect{100, 100, 300, 200}, platform::kStyleTitled);
    auto child = MakeRef<platform::Window>(Rect{150, 150, 50, 50}, platform::kStyleBorderless, true);
    auto other = MakeRef<platform::Window>(Rect{500, 500, 50, 50}, platform::kStyleTitled);
    parent->OrderFront();
    child->OrderFront();
    parent->AddChildWindow(child.get());
    other->OrderFront();
    // Ordering the parent front has to bring its child along, past the other window that was put
    // in front just before.
    parent->OrderFront();
    auto& app = platform::Application::Shared();
    EXPECT_EQ(app.OrderedWindows(), (std::vector<platform::Window*>{child.get(), parent.get(), other.get()}));
    // The parent moves by +10, -10 and the child by the same amount, from 150, 150 to 160, 140.
    parent->SetFrameOrigin({110, 90});
    EXPECT_EQ(child->Frame().x, 160);
    EXPECT_EQ(child->Frame().y, 140);
    parent->OrderOut();
    EXPECT_FALSE(child->IsVisible());
    // This is the last reference, so a parent that retained its children would keep the child
    // alive and still list it.
    child = Ref<platform::Window>(); // dies first: the parent forgets it
    EXPECT_TRUE(parent->Children().empty());
}

TEST_F(UiWindow, MovingToAScaleTwoScreenTellsTheDelegateTheOldScale)
{
    // The second screen starts at x = 1920, so moving the window to x = 2000 puts it there.
    platform::headless::SetScreens({1920, 1080}, 1.0, platform::headless::Second::Right, {1280, 800}, 2.0);
    std::vector<std::string> log;
    Recorder r(&log, "w");
    auto w = MakeRef<platform::Window>(Rect{100, 100, 300, 200}, platform::kStyleTitled);
    w->SetDelegate(&r);
    double noticed = 0;
    // Filtered by this window. The observer captures a local by reference, hence the removal
    // before the test returns.
    auto token = platform::NotificationCenter::Default().AddObserver(
        platform::notify::kWindowDidChangeBacking, w.get(),
        [&](const platform::Notification& n) { noticed = n.oldScale; });
    EXPECT_EQ(w->BackingScale(), 1.0);
    w->SetFrameOrigin({2000, 400});
    EXPECT_EQ(w->BackingScale(), 2.0);
    EXPECT_EQ(noticed, 1.0);
    // The window is not moved by the test; losing its screen alone must bring the scale back to 1
    // and report the old scale of 2.
    platform::headless::SetScreens({1920, 1080}, 1.0); // the second screen went away
    EXPECT_EQ(w->BackingScale(), 1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"w backing from 1", "w backing from 2"}));
    platform::NotificationCenter::Default().RemoveObserver(token);
    w->SetDelegate(nullptr);
}

TEST_F(UiWindow, FirstResponderRefusingToResignKeepsItsPlace)
{
    // A view that accepts the role and can be told to hold on to it, so one type serves as both
    // willing and refusing holder.
    struct Field : platform::View
    {
        bool refuse = false;
        bool AcceptsFirstResponder() const override { return true; }
        bool ResignFirstResponder() override { return !refuse; }
    };
    auto w = MakeRef<platform::Window>(Rect{0, 0, 300, 200}, platform::kStyleTitled);
    auto f1 = MakeRef<Field>(), f2 = MakeRef<Field>();
    auto plain = MakeRef<platform::View>();
    w->ContentView()->AddSubview(f1.get());
    w->ContentView()->AddSubview(f2.get());
    w->ContentView()->AddSubview(plain.get());
    EXPECT_TRUE(w->MakeFirstResponder(f1.get()));
    EXPECT_FALSE(w->MakeFirstResponder(plain.get())) << "does not accept";
    f1->refuse = true;
    EXPECT_FALSE(w->MakeFirstResponder(f2.get()));
    // Neither failed attempt moved it: the first was turned down by the target, the second by the
    // current holder.
    EXPECT_EQ(w->FirstResponder(), f1.get());
    f1->refuse = false;
    EXPECT_TRUE(w->MakeFirstResponder(f2.get()));
    f2->RemoveFromSuperview();
    EXPECT_EQ(w->FirstResponder(), nullptr) << "a removed view stops being first responder";
}

} // namespace
