// Under X (xvfb-run): the two crossfade clip views hosted in a paint control
// of a real window, over clips made by sox. A person drags the fade-out's
// start point with the mouse (XTest): the view reports while dragging and on
// release, the pointer turns to a hand over the point, and the screenshot
// shows both views.

#include "audio/io/open/open_sound_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_writer.h"
#include "audio/storage/cut_list.h"
#include "core/threads/task_context.h"
#include "platform/graphics/image.h"
#include "platform/ui/cursor.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/screen.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/controls/dark/scaled_gtk_fixture.h"
#include "tests/toolkit/paint/views/hosted_root_helper.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/widgets/crossfade_clip_view.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;

// Two rendered clips feed a fade-out and a fade-in view that share one paint control, and real
// pointer events then drive the fade-out view. The fade-out view has to be set up first, because
// the fade-in view takes its mix point and view range from it. Input and painting arrive
// asynchronously, so the test polls the views' fields before each check that depends on them. The
// fixture owns the window, control, clips and cache folder, which outlive the root view built in
// the test body.
constexpr int32_t kHostId = 6;

using viewtest::HostedRoot;
using viewtest::TreeControl;

class CrossfadeClipViewsGui : public GtkDisplayGui
{
protected:
    void SetUp() override
    {
        GtkDisplayGui::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it is
        // checked again here before anything is created.
        if (IsSkipped() || HasFatalFailure())
            return;
        // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
        // string literal.
        char tmpl[] = "/tmp/klangor-crossfade-gui-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder = tmpl;
        SetCacheFolder((folder + "/soundcache").c_str());
    }
    // This also runs after a skipped or failed SetUp, hence the checks for a live window and a
    // non-empty folder. The control is detached before its window goes, and the clips are cleared
    // before the folder holding their cache is deleted.
    void TearDown() override
    {
        control.Detach();
        if (win.IsAlive())
            win.DestroyWindow();
        StopGtkDisplay();
        outClip.Clear();
        inClip.Clear();
        SetCacheFolder("");
        if (!folder.empty())
            (void)std::system(("rm -rf '" + folder + "'").c_str());
        ToolkitUi::TearDown();
    }
    // Generates a stereo 16-bit tone with sox, one sine per channel, then opens it and renders it
    // into a new cache that backs the cut list in out.
    void MakeClip(const char* name, const char* seconds, LCutListAudio* out)
    {
        const std::string wav = folder + "/" + name + ".wav";
        const std::string command = "sox -V1 -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + seconds +
                                    " sine 300 sine 500 vol 0.6 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << "sox is missing";
        LNullTaskContext inner;
        LOpenTaskContext ctx(&inner);
        LSoundSource s;
        ASSERT_EQ(OpenSoundFile(s, wav.c_str(), &ctx, true, nullptr), kOpenDone);
        ASSERT_EQ(RenderStreamToNewCache(nullptr, s.Get(), out), 0);
    }
    RecordingWindow win;
    TreeControl control;
    std::string folder;
    LCutListAudio outClip, inClip;
};

TEST_F(CrossfadeClipViewsGui, DraggingTheFadeStartReportsAndShowsAHand)
{
    MakeClip("out", "60", &outClip);
    MakeClip("in", "32", &inClip);
    win.Open({100, 100, 440, 340});
    win.nsWindow->SetTitle("Crossfade");
    AddPaintControlHost(&win, kHostId);
    control.Attach(&win, kHostId);
    ASSERT_TRUE(control.view);
    win.PlaceSubview(control.view.get(), 20, 20, 400, 300);
    ASSERT_EQ(control.width, 400);

    HostedRoot root(&control);
    viewtest::SetBoundsOf(&root, 0, 0, 400, 300);
    // Wave rectangles 22..378 across: the fade-out's 48..63 s at 356 / 15000 pixels a millisecond.
    auto* out = root.AddChild<KRFadeOutClipView>(11, LViewBox{0, 0, 400, 150});
    auto* in = root.AddChild<KRFadeInClipView>(12, LViewBox{0, 150, 400, 300});
    out->SetClip(&outClip);
    out->SetCurveTypes(kFadeCurveSinusoidal, kFadeCurveSinusoidal);
    // The fade runs from 53000 to 57000 ms with the mix point at 54000. The 30000 is what the 32 s
    // clip has left after its own fade start at 2000.
    out->SetFade(53000, 4000, 54000, 30000, 4000);
    out->SetViewRange(0, 0);
    in->SetClip(&inClip);
    in->SetCurveTypes(kFadeCurveSinusoidal, kFadeCurveSinusoidal);
    // The 57000 is the fade-out's end, 53000 + 4000, so both views describe the same crossfade.
    in->SetFade(2000, 4000, out->mixPoint, 57000, 4000);
    in->SetViewRange(out->viewStart, out->viewSpan);
    control.root = &root;

    platform::gtk::Sync();
    GtkWidget* area = platform::gtk::ControlWidget(control.view.get());
    ASSERT_NE(area, nullptr);
    // Handles get their places when painted, so the pointer must not move before both views have
    // drawn them.
    ASSERT_TRUE(
        xtest::Await([&] { return gtk_widget_get_mapped(area) && out->handlesDrawn && in->handlesDrawn; }));
    ASSERT_TRUE(xtest::AwaitRedrawn(area)) << "the views were never drawn";
    int ox = 0, oy = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(area, &ox, &oy));
    // The widget origin is multiplied by the display scale, while view coordinates are already
    // device pixels and are added as they are.
    auto dev = [&](double px, int origin) { return int(origin * scale + px); };

    // The fade start's top point: x of 53 s, the wave's top row.
    const float startX = out->TimeToX(53000);
    const float topY = out->waveRect.y1;
    // Starting from the arrow proves that the hover itself sets the open hand.
    platform::Cursor::Set(platform::Cursor::Kind::Arrow);
    input.MoveTo(dev(startX, ox), dev(topY, oy));
    ASSERT_TRUE(xtest::Await([&] { return out->hoverPart == kPartStartPoint; }));
    EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::Kind::OpenHand);
    EXPECT_STREQ(out->hintText, "Fade-Out Start (drag to adjust position)");

    input.Button(1, true);
    ASSERT_TRUE(xtest::Await([&] { return out->pressed; })) << "the press never reached the view";
    input.MoveTo(dev(180, ox), dev(topY, oy));
    input.MoveTo(dev(200, ox), dev(topY, oy));
    // x 200 lies 178 pixels into the wave: 178 * 15000 / 356 = 7500 ms after the range start of
    // 48000, giving 55500.
    ASSERT_TRUE(xtest::Await([&] { return out->fadeStart == 55500; }));
    EXPECT_EQ(platform::Cursor::Current(), platform::Cursor::Kind::ClosedHand);
    input.Button(1, false);
    ASSERT_TRUE(xtest::Await([&] { return !root.commands.empty() && root.commands.back().second == 500; }));
    for (const auto& c : root.commands)
        EXPECT_EQ(c.first, 11);
    // How many drag reports come depends on how the moves are delivered, so only a minimum is
    // checked.
    EXPECT_GE(std::count(root.commands.begin(), root.commands.end(), std::pair<int32_t, uint64_t>{11, 0}), 1);
    EXPECT_EQ(out->fadeEnd, 57000);
    EXPECT_EQ(out->mixPoint, 54000); // still within the fade
    ASSERT_TRUE(xtest::AwaitRedrawn(area)) << "the dragged fade was never drawn";

    std::string shot = testfonts::SnapshotPath("crossfade_clip_views_gui.png");
    ASSERT_TRUE(platform::gtk::SaveScreenshot(shot.c_str()));
    auto image = platform::Image::FromFile(shot);
    ASSERT_TRUE(image);
    // root is local to this test while control is used again in TearDown, so the pointer is
    // dropped before root is destroyed.
    control.root = nullptr;
}

} // namespace
