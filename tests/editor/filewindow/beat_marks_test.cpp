// Beat marks of a file window placed headless in a host window.

#include "editor/filewindow/file_window.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Runs a real file window inside a recording host, without a screen. SetUp builds host, take and
// window in that order, since the window is given both of the others, and TearDown takes the
// window down before its host.
class BeatMarks : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        host.Open({100, 100, 900, 700});
        MakeTake(20000, &take);
        window = std::make_unique<KRFileWindow>(host.view.get(), (root_ + "/take.wav").c_str(), &take);
        window->AttachToParent(&host);
        window->SetRect(0, 0, 800, 600);
        window->Create();
        window->isOpen = true;
        ASSERT_NE(window->mainView.view, nullptr);
    }
    void TearDown() override
    {
        window->DestroyWindow();
        window.reset();
        host.DestroyWindow();
        // Posts still queued are run here, before the base fixture is torn down.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        DocumentFixture::TearDown();
    }
    // Clears the redraw flags of both views, so that a flag seen afterwards comes from the call
    // under test.
    void Settle()
    {
        for (KRWaveformView* v : {&window->mainView, &window->overviewView})
            v->view->SetNeedsDisplay(false);
    }

    RecordingWindow host;
    LCutListAudio take;
    std::unique_ptr<KRFileWindow> window;
};

TEST_F(BeatMarks, TheBeatsOfARangeAreMovedToTheOffsetAndReplaceTheMarks)
{
    const std::vector<LSoundTime> beats{100, 200, 300, 400, 500};
    window->mainView.beatMarks = {7, 8, 9};
    Settle();
    // Both ends of the range count: 200, 300 and 400 are taken and moved by 1000 - 200 = 800. The
    // old marks 7, 8 and 9 are gone.
    window->SetBeatMarks(beats, 200, 400, 1000);
    EXPECT_EQ(window->mainView.beatMarks, (std::vector<LSoundTime>{1000, 1100, 1200}));
    EXPECT_TRUE(window->mainView.view->NeedsDisplay());

    // Placed before the range's start (an insert earlier in the file).
    window->SetBeatMarks(beats, 300, 10000, 50);
    // The shift is 50 - 300 = -250, so 300, 400 and 500 become 50, 150 and 250.
    EXPECT_EQ(window->mainView.beatMarks, (std::vector<LSoundTime>{50, 150, 250}));
    // No beat lies in this range, and the old marks are still cleared.
    window->SetBeatMarks(beats, 600, 900, 0);
    EXPECT_TRUE(window->mainView.beatMarks.empty());

    window->mainView.view->SetHidden(true);
    Settle();
    window->SetBeatMarks(beats, 0, 1000, 0);
    EXPECT_EQ(window->mainView.beatMarks.size(), 5u);
    EXPECT_FALSE(window->mainView.view->NeedsDisplay()) << "a hidden view is not redrawn";
}

TEST_F(BeatMarks, ShowingSetsBothViewsAndRedrawsTheShownOnes)
{
    for (bool on : {true, false}) {
        // `on` also decides whether the overview is hidden. The first pass sets the flag on a
        // hidden view, which must not ask for a redraw; the second clears it on a visible one,
        // which must.
        window->overviewView.view->SetHidden(on);
        Settle();
        window->ShowBeatMarks(on);
        EXPECT_EQ(window->mainView.showBeatMarks, on);
        EXPECT_EQ(window->overviewView.showBeatMarks, on);
        EXPECT_TRUE(window->mainView.view->NeedsDisplay());
        EXPECT_EQ(window->overviewView.view->NeedsDisplay(), !on);
    }
}

} // namespace
