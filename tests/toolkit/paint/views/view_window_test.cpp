/*
 * Runs an LViewWindow inside a host window's paint control and checks the traffic both ways:
 * control operations become messages for the view tree, while invalidation, commands, unit
 * conversion, capture and tips go from the views to the host. Attached() must run first in a test,
 * since it opens the window, adds the control and fills the pointer that Dirty() and ClearDirty()
 * follow. TearDown detaches the view window, frees it and only then destroys the host. Tests that
 * inspect raw messages attach a LoggingWindow, which records input instead of acting on it.
 */
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/paint/views/view_window.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;
using viewtest::LogView;
using viewtest::SetBoundsOf;

// Also the id that the view window's own commands carry; a child's commands carry the child's id.
constexpr int32_t kControlId = 7;

struct CommandWindow : RecordingWindow
{
    void OnCommand(int command, int extra) override
    {
        commands.push_back({command, extra});
        RecordingWindow::OnCommand(command, extra);
    }
    std::vector<std::pair<int, int>> commands;
};

// Logs every message the paint adapter sends.
class LoggingWindow : public LViewWindow
{
public:
    uint32_t OnInput(LTypedValue& m) override
    {
        char line[96];
        // There are two payload forms: a point record holds three 32-bit integers behind the
        // pointer, and other messages carry their numbers directly in the value and size fields.
        if (m.PayloadForm() == kFormPointRecord && m.value) {
            int32_t r[3];
            std::memcpy(r, m.Pointer(), 12);
            std::snprintf(line, sizeof line, "%X {%d,%d,%d} %llu", m.code, r[0], r[1], r[2],
                          (unsigned long long)m.size);
        } else {
            // The signed casts bring negative coordinates back, so a right press at (-1, -2) logs
            // as "4404 -1 -2" instead of two huge numbers.
            std::snprintf(line, sizeof line, "%X %lld %lld", m.code, (long long)int64_t(m.value),
                          (long long)int64_t(m.size));
        }
        log.push_back(line);
        // The base is not called, so the window does nothing with the input, and a test picks the
        // answer the adapter sees.
        return answer;
    }
    std::vector<std::string> log;
    uint32_t answer = kHandled;
};

class ViewWindowTest : public ToolkitUi
{
protected:
    // A view window of type W in the host's paint control; the fixture owns
    // it, so it is still there when the tear-down detaches it.
    template <class W = LViewWindow> W& Attached()
    {
        auto owned = std::make_unique<W>();
        W& w = *owned;
        win.Open({100, 100, 400, 300});
        AddPaintControlHost(&win, kControlId);
        // The control is added under this id before the attach. Placing it comes after, so the 300
        // by 200 reaches the view window as a resize.
        w.AttachToHost(&win, kControlId);
        if (w.adapter.view)
            win.PlaceSubview(w.adapter.view.get(), 0, 0, 300, 200);
        // Moving the owner leaves the object where it is, so w stays valid.
        attached = std::move(owned);
        return w;
    }
    void TearDown() override
    {
        // Detach while the window and its control still exist. A test may have reset the pointer
        // itself, hence the check.
        if (attached)
            attached->DetachFromHost();
        attached.reset();
        if (win.IsAlive())
            win.DestroyWindow();
        ToolkitUi::TearDown();
    }
    LCocoaPaintControlImpl* Host() const
    {
        return dynamic_cast<LCocoaPaintControlImpl*>(LControl::Find(win.view.get(), kControlId));
    }
    platform::Rect Dirty() const { return attached->adapter.view->DirtyRect(); }
    void ClearDirty() { attached->adapter.view->SetNeedsDisplay(false); }

    CommandWindow win;
    std::unique_ptr<LViewWindow> attached;
};

TEST_F(ViewWindowTest, InvalidationCommandsUnitsAndTheHostQueries)
{
    LViewWindow& vw = Attached();
    ASSERT_TRUE(vw.adapter.view);
    EXPECT_EQ(vw.bounds, (LViewBox{0, 0, 300, 200})) << "the control's size reaches the window";
    EXPECT_EQ(win.nsWindow->FirstResponder(), vw.adapter.view.get()) << "attaching makes the control first responder";

    ClearDirty();
    vw.Invalidate();
    // The far edges are inclusive, so a 300 by 200 box dirties 301 by 201. The child's box of 9 by
    // 9 below dirties 11 by 11, two more each way instead of one.
    EXPECT_EQ(Dirty(), (platform::Rect{0, 0, 301, 201}));
    auto* child = vw.AddChild<LogView>(205);
    SetBoundsOf(child, 5, 5, 14, 14);
    ClearDirty();
    child->Invalidate();
    EXPECT_EQ(Dirty(), (platform::Rect{5, 5, 11, 11}));

    child->Notify(3);
    vw.Notify(4);
    vw.SendCommand();
    EXPECT_EQ(win.commands, (std::vector<std::pair<int, int>>{{205, 3}, {kControlId, 4}, {kControlId, 0}}));
    bool seenInCommand = false;
    // Reads the flag from inside the host's command handler; once SendCommand has returned it has
    // to be false again.
    win.onCommand = [&](int) { seenInCommand = vw.inCommand; };
    child->SendCommand();
    EXPECT_TRUE(seenInCommand);
    EXPECT_FALSE(vw.inCommand);

    win.charWidthPixels = 7;
    win.charHeightPixels = 15;
    EXPECT_EQ(child->UnitsToPixelsX(3.0f), 21);
    // 1.5 units of 15 pixels are 22.5, rounded to 23.
    EXPECT_EQ(child->UnitsToPixelsY(1.5f), 23);
    LViewWindow loose;
    EXPECT_EQ(loose.UnitsToPixelsX(3.0f), 0);
    EXPECT_EQ(loose.UnitsToPixelsY(3.0f), 0);
    EXPECT_TRUE(loose.GetScreenRect().IsEmpty());

    // The host only into a record of exactly eight bytes.
    uint64_t answer = 0;
    LTypedValue ask = LTypedValue::Record(kGetHostWindow, &answer, 8);
    EXPECT_EQ(child->HandleEvent(ask), kHandled);
    // The record holds the address as an LWindow pointer. The cast matters because a base may sit
    // at another address than the derived object.
    EXPECT_EQ(answer, uint64_t(reinterpret_cast<uintptr_t>(static_cast<LWindow*>(&win))));
    EXPECT_EQ(LView::GetHostPaintControl(child), static_cast<LPaintControl*>(&vw.adapter));
    // The buffer is larger than the 4 bytes announced, so a full 8-byte pointer written into it
    // would show.
    uint8_t small[16];
    std::memset(small, 0xAB, sizeof small);
    LTypedValue narrow = LTypedValue::Record(kGetHostWindow, small, 4);
    EXPECT_EQ(vw.HandleEvent(narrow), kPayloadError);
    EXPECT_EQ(narrow.error, kErrorWrongSize);
    EXPECT_TRUE(std::all_of(small, small + 16, [](uint8_t b) { return b == 0xAB; })) << "nothing written";

    // Screen positions: the control's origin on the screen plus the point.
    int sx = 0, sy = 0;
    win.GetViewScreenPosition(vw.adapter.view.get(), &sx, &sy);
    EXPECT_EQ(vw.GetScreenRect(), vw.bounds.Offset(float(sx), float(sy)));
    vw.ShowToolTip("a tip", 10, 20);
    LCocoaTooltipImpl* tip = GetTipWindow(&vw.toolTip);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text(), "a tip");
    EXPECT_TRUE(tip->isShown());
    // The tip is placed by a rectangle of one pixel at the view's point plus the control's screen
    // origin, converted to the platform's screen coordinates.
    platform::Rect expected = ConvertPixelsToScreenRect(LRectangle{sx + 10, sy + 20, sx + 11, sy + 21});
    EXPECT_EQ(tip->nsPoint.x, expected.x);
    EXPECT_EQ(tip->nsPoint.y, expected.y);
    // With an origin of 0 the x check above would pass even if the offset were left out.
    EXPECT_GT(sx, 0) << "the window is not at the screen's corner";
    vw.HideToolTip();
    EXPECT_FALSE(tip->isShown());
    vw.ShowBubbleTip("a bubble", 1, 2);
    // The bubble belongs to the host window, unlike the tool tip, which the view window holds.
    LCocoaTooltipImpl* bubble = GetTipWindow(&win.bubbleTip);
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->text(), "a bubble");
    platform::Rect bubbleAt = ConvertPixelsToScreenRect(LRectangle{sx + 1, sy + 2, sx + 2, sy + 3});
    EXPECT_EQ(bubble->nsPoint.x, bubbleAt.x);
    EXPECT_EQ(bubble->nsPoint.y, bubbleAt.y);
    EXPECT_TRUE(bubble->isShown());
    vw.HideBubbleTip();
    EXPECT_FALSE(bubble->isShown());
}

// A view window that goes while attached, a child holding the pointer
// capture, leaves nothing of itself in the host control or the capture:
// input to the control afterwards reaches no freed object.
TEST_F(ViewWindowTest, DestroyingAnAttachedViewWindowLeavesNothingOfItInTheHost)
{
    LViewWindow& vw = Attached<LoggingWindow>();
    LCocoaPaintControlImpl* host = Host();
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host->GetPaintControl(), static_cast<LPaintControl*>(&vw.adapter));
    ASSERT_NE(host->MouseHandler(), nullptr);
    auto* child = vw.AddChild<LogView>(1);
    ASSERT_TRUE(child->SetCapture(child->handle));
    ASSERT_TRUE(vw.adapter.HasCapture());

    // The window goes without a call to DetachFromHost, so its destructor has to clear the host's
    // links and the capture. vw dangles from here on; only host and win may still be used.
    attached.reset();
    EXPECT_EQ(host->GetPaintControl(), nullptr);
    EXPECT_EQ(host->MouseHandler(), nullptr);
    EXPECT_EQ(LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture(), nullptr);
    const platform::Point at = platform::headless::ViewPoint(host, {20, 20});
    platform::headless::Press(win.nsWindow.get(), at);
    platform::headless::Move(win.nsWindow.get(), at);
    platform::headless::Release(win.nsWindow.get(), at);
    // No expectation follows the input: the step passes when the calls return without reaching the
    // freed window.
    platform::headless::KeyDown(40);
    platform::headless::KeyUp(40);
}

TEST_F(ViewWindowTest, CaptureIsThePointerCaptureAndFocusMovesInOrder)
{
    LViewWindow& vw = Attached();
    ASSERT_TRUE(vw.adapter.view);
    std::vector<std::string> log;
    auto* a = vw.AddChild<LogView>(1, &log, "a");
    auto* b = vw.AddChild<LogView>(2, &log, "b");

    EXPECT_FALSE(vw.ReleaseCapture()) << "nothing to release";
    EXPECT_TRUE(a->SetCapture(a->handle));
    EXPECT_FALSE(b->SetCapture(b->handle)) << "a second capture";
    EXPECT_TRUE(vw.HasCapture(a->handle));
    EXPECT_TRUE(vw.adapter.HasCapture());
    EXPECT_TRUE(a->ReleaseCapture());
    EXPECT_FALSE(vw.adapter.HasCapture());
    EXPECT_FALSE(vw.ReleaseCapture());

    a->SetFocus(a->handle, true);
    // Takes the keyboard focus from the control but leaves a as the focus child, so the next
    // SetFocus must both tell a of the loss and make the control first responder again.
    win.nsWindow->MakeFirstResponder(nullptr);
    log.clear();
    b->SetFocus(b->handle, true);
    EXPECT_EQ(log, (std::vector<std::string>{"a ev 6000401", "b ev 6000402"}));
    EXPECT_EQ(win.nsWindow->FirstResponder(), vw.adapter.view.get());
    EXPECT_EQ(vw.focusChild, b->handle);
    log.clear();
    b->SetFocus(b->handle, false);
    EXPECT_EQ(log, (std::vector<std::string>{"b ev 6000401"}));
    // Having no focused child is stored as the null view's handle.
    EXPECT_EQ(vw.focusChild, LView::GetNullView()->handle);

    // The paint control losing the focus tells the focused view.
    b->SetFocus(b->handle, true);
    log.clear();
    vw.adapter.OnKillFocus();
    EXPECT_EQ(log, (std::vector<std::string>{"b ev 6000401"}));
}

TEST_F(ViewWindowTest, PaintAdapterTurnsEachOperationIntoItsMessage)
{
    LoggingWindow& vw = Attached<LoggingWindow>();
    ASSERT_TRUE(vw.adapter.view);
    vw.log.clear();
    LViewPaintAdapterP& p = vw.adapter;
    // 0x24000000 | 0x20000 | 0x41 is 604110913, the value expected in the key-down row. The second
    // argument arrives as the message's size, 1 for true and 0 for false.
    LKey flagged = LKey::Raw(0x24000000 | 0x20000 | 'A', true);
    LKey plain = LKey::Raw(0x7B000000, false);
    struct Row
    {
        std::function<void()> op;
        const char* message;
    } rows[] = {
        {[&] { p.OnMouseLeave(); }, "11408 0 0"},
        {[&] { p.OnMouseMove(3, 4); }, "4406 3 4"},
        {[&] { p.OnLButtonDown(5, 6); }, "4401 5 6"},
        {[&] { p.OnLButtonUp(7, 8); }, "4402 7 8"},
        {[&] { p.OnRButtonUp(9, 10); }, "4405 9 10"},
        {[&] { p.OnRButtonDown(-1, -2); }, "4404 -1 -2"},
        {[&] { p.OnMouseWheel(1, 2, -3); }, "5C09 {1,2,-3} 12"},
        {[&] { p.OnMouseHWheel(4, 5, 6); }, "5C20 {4,5,6} 12"},
        {[&] { p.OnLButtonDblClk(11, 12); }, "4403 11 12"},
        {[&] { p.OnKeyDown(flagged); }, "980C 604110913 1"},
        {[&] { p.OnKeyRepeat(plain); }, "980E 2063597568 0"},
        {[&] { p.OnKeyUp(plain); }, "980D 2063597568 0"},
        {[&] { p.OnChar('x'); }, "980F 120 0"},
        {[&] { p.OnKillFocus(); }, "11410 0 0"},
        {[&] { p.OnSize(); }, "1100A 300 200"},
    };
    for (const Row& r : rows) {
        vw.log.clear();
        r.op();
        EXPECT_EQ(vw.log, (std::vector<std::string>{r.message}));
    }
    // Key operations answer whether the window took the key.
    vw.answer = kHandled;
    EXPECT_TRUE(p.OnKeyDown(plain));
    EXPECT_TRUE(p.OnChar('x'));
    vw.answer = kNotHandled;
    EXPECT_FALSE(p.OnKeyDown(plain));
    EXPECT_FALSE(p.OnKeyUp(plain));
    EXPECT_FALSE(p.OnChar('x'));
}

TEST_F(ViewWindowTest, ResizingTheControlResizesTheTreeAndItsPaintFillsTheBackground)
{
    LViewWindow& vw = Attached();
    ASSERT_TRUE(vw.adapter.view);
    vw.OnCreate();
    viewtest::SetColourOf(&vw, 0x22, 0x22, 0x28);
    auto* child = vw.AddChild<LogView>(3);
    SetBoundsOf(child, 10, 10, 19, 19);
    viewtest::SetColourOf(child, 200, 40, 40);
    win.PlaceSubview(vw.adapter.view.get(), 0, 0, 120, 80);
    EXPECT_EQ(vw.bounds, (LViewBox{0, 0, 120, 80}));

    viewtest::Bitmap bmp(120, 80);
    vw.adapter.Paint(bmp.ctx);
    EXPECT_EQ(bmp.Rgb(0, 0), (std::array<int, 3>{0x22, 0x22, 0x28}));
    // (119, 79) is the last pixel of the bitmap, so the fill has to reach the far corner of the
    // new size.
    EXPECT_EQ(bmp.Rgb(119, 79), (std::array<int, 3>{0x22, 0x22, 0x28}));
    EXPECT_EQ(bmp.Rgb(15, 15), (std::array<int, 3>{200, 40, 40}));

    // Bars appear once the content outgrows the window; a wheel turn on the control scrolls.
    SetBoundsOf(child, 0, 0, 19, 300);
    // The content is now 300 high in a window 80 high, so the layout has to show the vertical bar.
    LayoutScrollBars(&vw);
    ASSERT_TRUE(vw.vBarShown);
    vw.scrollable = true;
    vw.adapter.OnMouseWheel(5, 5, -40);
    EXPECT_EQ(vw.contentOffsetY, -40);
}

} // namespace
