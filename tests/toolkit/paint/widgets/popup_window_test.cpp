// Popup view windows in a window of the headless backend: the host is a
// borderless child window at screen pixels next to its owner view; while open
// the popup holds the mouse capture, a press outside or the loss of the focus
// closes it without telling the owner, a command from its content tells the
// owner, and neither the popup's nor the owner window's end leaves a window
// or a capture behind.

#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/widgets/popup_window.h"
#include "toolkit/window/base/view_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;
using viewtest::LogView;

constexpr int32_t kControlId = 7;

int CountItems(const LWindow& w)
{
    int n = 0;
    for (auto* i = w.deleteList.head; i; i = i->next)
        ++n;
    return n;
}

LMouseHandler* Capture()
{
    return LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture();
}

bool Shown(platform::Window* w)
{
    return w->IsVisible();
}

class PopupWindowTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        // Content at (100, 100) points, 400 x 300, on a 1920 x 1080 screen
        // at scale 1: its top-left pixel is (100, 1080 - 400) = (100, 680);
        // the box's at (110, 700), the popup 21 pixels further down.
        win = std::make_unique<RecordingWindow>();
        win->Open({100, 100, 400, 300});
        AddPaintControlHost(win.get(), kControlId);
        tree = std::make_unique<LViewWindow>();
        tree->AttachToHost(win.get(), kControlId);
        win->PlaceSubview(tree->adapter.view.get(), 0, 0, 400, 300);
        box = tree->AddChild<LogView>(30, &ownerLog, "owner");
        box->SetBounds(10, 20, 130, 40);
    }
    void TearDown() override
    {
        popup.reset();
        if (tree)
            tree->DetachFromHost();
        tree.reset();
        win.reset();
        ToolkitUi::TearDown();
    }
    // Opens below the box and fills it with one child that sends its command.
    LogView* Open()
    {
        popup->OpenPopup(box->handle, {0, 21, 120, 101});
        if (!popup->IsOpen())
            return nullptr;
        popup->SetCapture(popup->handle);
        auto* item = popup->AddChild<LogView>(100, &popupLog, "item");
        item->SetBounds(0, 0, 120, 40);
        item->onInput = [item](LTypedValue& m) {
            if (m.code == kLButtonUp)
                item->SendCommand();
            return kHandled;
        };
        return item;
    }
    std::vector<std::string> PopupDone() const
    {
        std::vector<std::string> out;
        for (const auto& line : ownerLog)
            if (line.find(" in 1140B") != std::string::npos)
                out.push_back(line);
        return out;
    }

    std::unique_ptr<RecordingWindow> win;
    std::unique_ptr<LViewWindow> tree;
    std::unique_ptr<LViewPopupWindow> popup = std::make_unique<LViewPopupWindow>();
    LogView* box = nullptr;
    std::vector<std::string> ownerLog, popupLog;
};

TEST_F(PopupWindowTest, OpensABorderlessChildWindowAtScreenPixelsBesideItsOwner)
{
    ASSERT_TRUE(Open());
    LViewPopupHostWindow* host = popup->popupHost;
    ASSERT_TRUE(host && host->nsWindow);
    platform::Window* native = host->nsWindow.get();
    EXPECT_EQ(native->Style() & ~uint32_t(platform::kStyleTextured), uint32_t(platform::kStyleBorderless));
    EXPECT_EQ(native->Parent(), win->nsWindow.get()) << "a child of the owner's window, ordered above it";
    EXPECT_TRUE(native->IsVisible());
    EXPECT_FALSE(host->inModalLoop);
    int x = 0, y = 0, w = 0, h = 0;
    host->GetScreenPosition(&x, &y);
    host->GetFrameSize(&w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{110, 721, 120, 80}));
    EXPECT_EQ(popup->bounds, (LViewBox{0, 0, 120, 80}));
    EXPECT_EQ(popup->host, static_cast<LWindow*>(host));
    EXPECT_EQ(native->FirstResponder(), popup->adapter.view.get());
    const LRGBColor& back = popup->background.rgb;
    EXPECT_EQ((std::vector<int>{back.Red8(), back.Green8(), back.Blue8()}), (std::vector<int>{55, 56, 64}))
        << "dark owner, dark popup";

    // The capture stays with the popup: a release hands it back to the popup.
    EXPECT_EQ(Capture(), &popup->adapter.mouseHandler);
    popup->ReleaseCapture();
    EXPECT_EQ(Capture(), &popup->adapter.mouseHandler);
    EXPECT_TRUE(popup->HasCapture(popup->handle));
}

TEST_F(PopupWindowTest, APressOutsideClosesWithoutTellingTheOwnerAndLeavesNoCapture)
{
    ASSERT_TRUE(Open());
    platform::Ref<platform::Window> native = popup->popupHost->nsWindow;
    // A press on the owner window, away from the popup: the capture brings it
    // to the popup, which closes; the owner's view never sees it.
    platform::headless::Press(win->nsWindow.get(), platform::headless::PixelPoint(tree->adapter.view.get(), 300, 200));
    platform::headless::Release(win->nsWindow.get(), platform::headless::PixelPoint(tree->adapter.view.get(), 300, 200));
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_FALSE(Shown(native.get())) << "the host window closed";
    EXPECT_EQ(Capture(), nullptr);
    EXPECT_FALSE(popup->capturing);
    EXPECT_TRUE(PopupDone().empty()) << "an outside press is no choice";
    EXPECT_TRUE(std::none_of(ownerLog.begin(), ownerLog.end(),
                             [](const std::string& l) { return l.find(" in 4401") != std::string::npos; }));
    EXPECT_EQ(CountItems(*win), 1) << "the host waits in the owner window's delete list";

    popup->ClosePopup();
    EXPECT_EQ(CountItems(*win), 1) << "a second close does nothing";

    // The owner window takes presses as before.
    platform::headless::Press(win->nsWindow.get(), platform::headless::PixelPoint(tree->adapter.view.get(), 20, 30));
    platform::headless::Release(win->nsWindow.get(), platform::headless::PixelPoint(tree->adapter.view.get(), 20, 30));
    EXPECT_TRUE(std::any_of(ownerLog.begin(), ownerLog.end(),
                            [](const std::string& l) { return l == "owner in 4401 10,10"; }));
}

TEST_F(PopupWindowTest, AChoiceInsideTellsTheOwnerOnce)
{
    LogView* item = Open();
    ASSERT_TRUE(item);
    platform::Window* native = popup->popupHost->nsWindow.get();
    platform::Point p = platform::headless::PixelPoint(popup->adapter.view.get(), 30, 10);
    platform::headless::Press(native, p);
    EXPECT_TRUE(popup->IsOpen()) << "a press inside stays open";
    platform::headless::Release(native, p);
    EXPECT_EQ(PopupDone().size(), 1u);
    EXPECT_TRUE(std::any_of(popupLog.begin(), popupLog.end(),
                            [](const std::string& l) { return l == "item in 4401 30,10"; }));

    // Scroll commands of a scrolling content are no choice.
    popup->OnChildCommand(101, 1);
    popup->OnChildCommand(101, 2);
    EXPECT_EQ(PopupDone().size(), 1u);
    popup->ClosePopup();
    EXPECT_EQ(Capture(), nullptr);
}

TEST_F(PopupWindowTest, LosingTheFocusCloses)
{
    ASSERT_TRUE(Open());
    platform::Ref<platform::Window> native = popup->popupHost->nsWindow;
    native->MakeFirstResponder(nullptr);
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_FALSE(Shown(native.get()));
    EXPECT_EQ(Capture(), nullptr);
    EXPECT_TRUE(PopupDone().empty());

    // It opens again afterwards, with a fresh host.
    ASSERT_TRUE(Open());
    EXPECT_NE(popup->popupHost->nsWindow.get(), native.get());
    popup->ClosePopup();
    EXPECT_EQ(CountItems(*win), 2);
}

TEST_F(PopupWindowTest, DestroyingAnOpenPopupOrItsOwnerWindowClosesTheHostAndTheCapture)
{
    ASSERT_TRUE(Open());
    platform::Ref<platform::Window> native = popup->popupHost->nsWindow;
    popup.reset();
    EXPECT_FALSE(Shown(native.get())) << "the host window dies with the popup";
    EXPECT_EQ(Capture(), nullptr);
    EXPECT_EQ(CountItems(*win), 1);

    // The owner window goes while a popup is open.
    popup = std::make_unique<LViewPopupWindow>();
    ASSERT_TRUE(Open());
    native = popup->popupHost->nsWindow;
    win->DestroyWindow();
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_FALSE(Shown(native.get()));
    EXPECT_EQ(Capture(), nullptr);
    EXPECT_EQ(popup->host, nullptr);
    // Opening needs an owner in a window.
    popup->OpenPopup(box->handle, {0, 21, 120, 101});
    EXPECT_FALSE(popup->IsOpen());
}

} // namespace
