/*
 * Moves and clicks a synthetic pointer over two touching hot spots and checks the cursor, the
 * tooltip and the posted commands. Commands arrive through the run loop, so the log is read after
 * draining it.
 */
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/hot_spots.h"

#include "platform/ui/cursor.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

namespace {

namespace hl = platform::headless;
using ToolkitHotSpots = ToolkitUi;

struct CountingTip : LTipObject
{
    int hides = 0;
    void Hide() override { ++hides; }
};

// Loops until nothing is queued, so posts made by other posts run too.
void Drain()
{
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
}

TEST_F(ToolkitHotSpots, MovingBetweenAdjacentSpotsPostsEachHoverOnceAndKeepsTheHand)
{
    RecordingWindow w;
    w.Open();
    {
        LHotSpotMouseHandler spots;
        // The last two numbers are the click and the hover command. Moves to 10 and 20 post 201
        // once, the move to 60 posts 202, and the click at 55 posts 102.
        spots.AddSpot({nullptr, 1, 0, 0, 50, 20, 101, 201});
        spots.AddSpot({nullptr, 2, 50, 0, 50, 20, 102, 202});
        auto tip = platform::MakeRef<CountingTip>();
        spots.toolTip = tip;
        spots.Attach(&w);
        platform::View* v = w.view.get();
        auto move = [&](double x) { hl::Move(w.nsWindow.get(), hl::PixelPoint(v, int(x), 5)); };
        move(10);
        move(20);
        move(60);
        EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::Kind::PointingHand);
        EXPECT_EQ(tip->hides, 1) << "leaving the last spot hides the tip";
        move(150);
        EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::Kind::Arrow);
        EXPECT_EQ(spots.lastId, 0);
        hl::Press(w.nsWindow.get(), hl::PixelPoint(v, 55, 5));
        hl::Release(w.nsWindow.get(), hl::PixelPoint(v, 55, 5));
        // Both spots end at x 100, so this click posts nothing.
        hl::Press(w.nsWindow.get(), hl::PixelPoint(v, 300, 5), hl::Button::Left, 0, 10);
        hl::Release(w.nsWindow.get(), hl::PixelPoint(v, 300, 5));
        Drain();
        std::vector<std::string> commands;
        for (auto& line : w.log)
            if (line.rfind("command", 0) == 0)
                commands.push_back(line);
        EXPECT_EQ(commands, (std::vector<std::string>{"command 201", "command 202", "command 102"}));
        // Brings the hand back before the handler is destroyed; otherwise the arrow check below
        // would prove nothing.
        move(10);
    }
    EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::Kind::Arrow) << "the destructor restores the arrow";
    EXPECT_EQ(static_cast<LCocoaViewBase*>(w.view.get())->MouseHandler(), nullptr);
}

} // namespace
