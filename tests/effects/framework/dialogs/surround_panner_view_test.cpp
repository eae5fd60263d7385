// The surround panner without a display: picking and dragging with the
// messages the owner hears, routing by drops, a speaker added to follow the
// pointer, the coordinate text, and the picture painted into a cairo surface.

#include "effects/framework/dialogs/surround/surround_panner_view.h"

#include "tests/effects/framework/framework_test_helper.h"
#include "tests/effects/framework/graphs/curve_points_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/paint/paint_context.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

constexpr int kId = 4300;
constexpr int kPan = 256;

using curvetest::Listener;
using curvetest::Message;
using fwtest::Surface;
using Rgb = std::array<int, 3>;

const Rgb kBlue{59, 163, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0}, kGreen{128, 255, 128},
    kGrid{145, 180, 190}, kLfe{40, 57, 62};

class SurroundPanner : public ToolkitUi
{
protected:
    KRSurroundPannerView* Open(int sources)
    {
        model.SetSources(std::vector<KRSurroundSource>(size_t(sources)), kPan);
        win.charWidthPixels = 8;
        win.Open({100, 100, 400, 400});
        RegisterWindowEventHandler(&win, &listener);
        AddPaintControlHost(&win, kId);
        view = std::make_unique<KRSurroundPannerView>(&model);
        view->Create(&win, kId);
        EXPECT_TRUE(view->view);
        win.PlaceSubview(view->view.get(), 10, 10, kPan, kPan);
        view->UpdateSizeFromView();
        view->OnSize();
        listener.messages.clear();
        return view.get();
    }
    void TearDown() override
    {
        if (view)
            view->Detach();
        view.reset();
        if (win.IsAlive()) {
            UnregisterWindowEventHandler(&win);
            win.DestroyWindow();
        }
        ToolkitUi::TearDown();
    }
    void Paint(Surface& s)
    {
        LPaintContext c;
        c.canvas = s.canvas.get();
        c.baseTransform = s.canvas->GetCTM();
        c.area = {0, 0, double(s.w), double(s.h)};
        view->Paint(c);
    }
    void Click(int x, int y)
    {
        view->OnLButtonDown(x, y);
        view->OnLButtonUp(x, y);
    }

    KRSurroundModel model;
    RecordingWindow win;
    Listener listener;
    std::unique_ptr<KRSurroundPannerView> view;
};

} // namespace

TEST_F(SurroundPanner, PressesPickWithinTenPixelsAndTellTheOwner)
{
    KRSurroundPannerView* v = Open(2); // sources at (85, 128) and (170, 128)
    v->AddSpeaker(40, 40, false, false);  // point 2, ch 0
    v->AddSpeaker(200, 40, true, false);  // point 2 now (LFE first), ch 1
    ASSERT_EQ(model.PointAt(2).x, 200);
    model.sources[0].selected = false; // unticked: still picked by a press

    struct Case
    {
        int x, y;
        int source, speaker;
        std::vector<Message> messages;
    };
    const std::vector<Case> cases = {
        {95, 118, 0, -1, {{71, -1, 0}, {102, 95, 118}}},             // 10 off in both: hit
        {96, 128, -1, -1, {{71, 0, -1}, {102, 96, 128}}},            // 11 off: nothing
        {190, 50, -1, 2, {{73, -1, 2}, {102, 190, 50}}},             // the LFE speaker
        {160, 138, 1, 2, {{71, -1, 1}, {102, 160, 138}}},            // the speaker stays selected
        {165, 130, 1, 2, {{102, 165, 130}}},                         // the same again: no message
        {50, 50, 1, 3, {{73, 2, 3}, {102, 50, 50}}},                 // the normal speaker
        {250, 250, -1, -1, {{71, 1, -1}, {73, 3, -1}, {102, 250, 250}}},
    };
    for (const Case& c : cases) {
        listener.messages.clear();
        Click(c.x, c.y);
        EXPECT_EQ(model.selectedSource, c.source) << c.x << "," << c.y;
        EXPECT_EQ(model.selectedSpeaker, c.speaker) << c.x << "," << c.y;
        EXPECT_EQ(listener.messages, c.messages) << c.x << "," << c.y;
        EXPECT_FALSE(v->dragging);
    }
}

TEST_F(SurroundPanner, DraggingMovesThePointAndRoutesTickedSources)
{
    KRSurroundPannerView* v = Open(2);
    v->AddSpeaker(40, 40, false, false);  // ch 0, point 3 after the LFE
    v->AddSpeaker(45, 40, true, false);   // ch 1, point 2
    v->OnLButtonDown(85, 128);
    listener.messages.clear();
    v->OnMouseMove(48, 47); // within reach of both: the LFE one is first in the panner
    EXPECT_EQ(listener.messages, (std::vector<Message>{{67, 48, 47}}));
    EXPECT_EQ(model.PointAt(0).x, 48);
    EXPECT_EQ(model.PointAt(0).y, 47);
    EXPECT_EQ(model.AssignedChannel(0), 1);
    EXPECT_STREQ(v->coordinateText, "-0.625, +0.633"); // (48 - 128) / 128, (128 - 47) / 128
    v->OnMouseMove(30, 30);
    EXPECT_EQ(model.AssignedChannel(0), 0);
    v->OnMouseMove(300, -5); // held inside the view
    EXPECT_EQ(model.PointAt(0).x, kPan);
    EXPECT_EQ(model.PointAt(0).y, 0);
    EXPECT_EQ(model.AssignedChannel(0), -1);
    listener.messages.clear();
    v->OnLButtonUp(300, -5);
    EXPECT_EQ(listener.messages, (std::vector<Message>{{102, 300, -5}}));
    v->OnMouseMove(20, 20); // no longer dragging
    EXPECT_EQ(model.PointAt(0).x, kPan);
}

TEST_F(SurroundPanner, AnAddedSpeakerFollowsThePointerUntilTheRelease)
{
    KRSurroundPannerView* v = Open(1);
    ASSERT_EQ(v->AddSpeaker(128, 128, false, true), KRSurroundModel::AddResult::Added);
    ASSERT_EQ(v->AddSpeaker(128, 128, true, true), KRSurroundModel::AddResult::Added);
    v->OnMouseMove(60, 70); // the LFE speaker, the last added, follows
    EXPECT_EQ(model.PointAt(1).x, 60);
    EXPECT_EQ(model.PointAt(1).y, 70);
    EXPECT_EQ(model.PointAt(2).x, 128);
    v->OnLButtonUp(60, 70);
    v->OnMouseMove(90, 90);
    EXPECT_EQ(model.PointAt(1).x, 60);

    // With 32 sources the 31st speaker is the 63rd point; a 32nd is not added.
    KRSurroundModel full;
    full.SetSources(std::vector<KRSurroundSource>(32), kPan);
    KRSurroundPannerView fullView(&full);
    int added = 0;
    while (fullView.AddSpeaker(10, 10, false, false) == KRSurroundModel::AddResult::Added)
        ++added;
    EXPECT_EQ(added, 31);
}

TEST_F(SurroundPanner, PicturesOfGridSpeakersGainLinesAndSources)
{
    KRSurroundPannerView* v = Open(2);
    model.MovePoint(0, 200, 200);
    model.MovePoint(1, 60, 200);
    model.sources[1].selected = false; // not drawn
    v->AddSpeaker(128, 28, false, false); // ch 0: straight up, 100 from the centre
    v->AddSpeaker(28, 128, true, false);  // ch 1 LFE: straight left
    v->AddSpeaker(228, 128, false, false); // ch 2: straight right, routed below
    model.MovePoint(0, 230, 130);
    model.ReassignSources();
    ASSERT_EQ(model.AssignedChannel(0), 2);
    model.MovePoint(0, 200, 200); // drawn away from the symbol; the routing stays
    model.selectedSource = 0;
    model.selectedSpeaker = model.PointOfSpeaker(model.SpeakerOfChannel(0));
    v->gains[0] = 0.25;
    v->gains[2] = 1.0;

    Surface s(kPan, kPan);
    Paint(s);
    // Grid (antialiased, a one-pixel line between two columns): the vertical
    // centre line below the centre lightens the background towards its colour.
    const Rgb bg = s.At(150, 180), line = s.At(128, 180);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(line[size_t(i)], bg[size_t(i)]) << i;
        EXPECT_LE(line[size_t(i)], kGrid[size_t(i)]) << i;
    }
    // The gain line of ch 0 runs from the speaker a quarter of the way to the centre.
    EXPECT_EQ(s.At(128, 28 + 20), kBlue);
    EXPECT_EQ(s.At(128, 28 + 22), kBlue);
    EXPECT_NE(s.At(128, 28 + 30), kBlue);
    // Gain 1 on ch 2 draws the line all the way in.
    EXPECT_EQ(s.At(140, 128), kBlue);
    // Symbols: black for ch 0 (traced green, selected), LFE colour, blue when routed.
    EXPECT_EQ(s.At(128 + 4, 28), kBlack) << "the box behind the cone";
    EXPECT_GT(s.Count(kGreen), 20);
    EXPECT_EQ(s.At(28 - 4, 128), kLfe);
    EXPECT_EQ(s.At(228 + 4, 128), kBlue);
    // The selected source is a blue disc; the unticked one is not drawn.
    EXPECT_EQ(s.At(200, 200), kBlue);
    EXPECT_NE(s.At(60, 200), kWhite);
    model.selectedSource = -1;
    Surface again(kPan, kPan);
    Paint(again);
    EXPECT_EQ(again.At(200, 200), kWhite);
    EXPECT_EQ(again.Count(kGreen), s.Count(kGreen));
}
