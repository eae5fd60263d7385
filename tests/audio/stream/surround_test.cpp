/*
 * Checks how a mono sound is spread over speakers, from the gain formula through the paths that
 * move a sound to the streams that apply them, and then the streams that place, extract, mute,
 * fold and sum channels. Gains are judged by the sum of their squares, which must be 1 unless no
 * speaker can play. Output buffers are interleaved, so channel c of frame f sits at f x channels +
 * c. Inputs are mostly constant, which lets a sample be read directly as gain times a known value.
 */
#include "audio/stream/surround.h"

#include "tests/audio/stream/test_sources.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

LSoundSource Mono(LSoundTime frames, float value)
{
    return LSoundSource(new TestBufferSource(44100, 1, std::vector<float>(frames, value)));
}

double SquaredSum(const std::vector<double>& g)
{
    double s = 0;
    for (double x : g)
        s += x * x;
    return s;
}

} // namespace

TEST(SurroundGains, ConstantPowerAndNearestDominates)
{
    // The second and third fields are the position, the fourth a weight and the last a flag that
    // excludes the speaker from panning. The origin is equally far from both speakers, so each
    // gets 1 / sqrt(2).
    const SpeakerPosition pair[] = {{0, -1.0, 0.0, 1.0, 0}, {0, 1.0, 0.0, 1.0, 0}};
    std::vector<double> g(2);
    ComputeSpeakerGains(0, 0, pair, 2, g.data(), 0.0);
    EXPECT_NEAR(g[0], 0.70710678, 1e-6);
    EXPECT_NEAR(g[1], 0.70710678, 1e-6);

    const SpeakerPosition five[] = {
        {0, -1, 1, 1, 0}, {0, 1, 1, 1, 0}, {0, 0, 1, 1, 0}, {0, 0, 0, 1, 1}, {0, -1, -1, 1, 0}};
    // Filled with -1 so that a gain the function failed to write would show. This matters most for
    // the excluded speaker, which must get an explicit 0.
    g.assign(5, -1.0);
    ComputeSpeakerGains(0.9, 0.9, five, 5, g.data(), 0.5);
    EXPECT_NEAR(SquaredSum(g), 1.0, 1e-9);
    EXPECT_EQ(g[3], 0.0); // excluded
    EXPECT_GT(g[1], g[0]);
    EXPECT_GT(g[1], g[2]);
    for (int i : {0, 2, 4})
        EXPECT_GT(g[i], 0.0);
}

TEST(SurroundGains, PathPositionAtAndFlatPath)
{
    // Each point pairs a position along the path with a value. Half the height, 127, is the centre
    // and larger values give smaller coordinates: at 50 the y value is 63.5, giving (127 - 63.5) /
    // 127 = 0.5, and at 150 it is 190.5, giving -0.5.
    SurroundPath path;
    path.height = 255;
    path.width = 255;
    path.x.count = 2;
    path.x.points[0] = {0, 127};
    path.x.points[1] = {255, 127};
    path.y.count = 3;
    path.y.points[0] = {0, 0};
    path.y.points[1] = {100, 127};
    path.y.points[2] = {200, 254};
    for (double t : {0.0, 50.0, 254.0}) {
        // Starting from 9 proves that the exact 0 was written by the call.
        double x = 9, y = 9;
        path.PositionAt(t, &x, &y);
        EXPECT_EQ(x, 0.0) << t;
    }
    double x = 0, y = 0;
    path.PositionAt(50, &x, &y);
    EXPECT_NEAR(y, (127 - 63.5) / 127, 1e-12);
    path.PositionAt(150, &x, &y);
    EXPECT_NEAR(y, (127 - 190.5) / 127, 1e-12);
}

TEST(SurroundPannerStream, FixedAndMovingTracks)
{
    SpeakerPosition speakers[] = {{0, -1, 0, 1, 0}, {0, 1, 0, 1, 0}, {0, 0, 0, 1, 1}};
    SurroundPannerProcess fixed;
    fixed.speakers = speakers;
    fixed.speaker_count = 3;
    LSoundSource out;
    fixed.CreateStream(out, Mono(1000, 0.5f));
    ASSERT_EQ(out->GetStatus(), kStreamOk);
    ASSERT_EQ(out->GetChannels(), 3);
    std::vector<float> got(3 * 10);
    out->Read(got.data(), 10);
    // Index 27 is the first channel of the tenth frame. With no position set the sound sits in the
    // centre, so the two side speakers share it equally and the flagged third one stays silent.
    EXPECT_NEAR(got[27], 0.5 * 0.70710678, 1e-6);
    EXPECT_NEAR(got[28], 0.5 * 0.70710678, 1e-6);
    EXPECT_EQ(got[29], 0.0f);

    // From left (value 254) to right (value 0) over the sound.
    SurroundPannerProcess moving;
    moving.speakers = speakers;
    moving.speaker_count = 3;
    moving.moving = 1;
    // The width spans the path's positions and matches the sound's 1000 frames. With a height of
    // 254 the centre is 127, so x goes from (127 - 254) / 127 = -1 to +1 and passes 0 at frame
    // 500, where both gains must agree.
    moving.path.width = 1000;
    moving.path.height = 254;
    moving.path.x.count = 2;
    moving.path.x.points[0] = {0, 254};
    moving.path.x.points[1] = {1000, 0};
    moving.path.y.count = 2;
    moving.path.y.points[0] = {0, 127};
    moving.path.y.points[1] = {1000, 127};
    moving.height = 0.1;
    moving.CreateStream(out, Mono(1000, 1.0f));
    got.assign(3 * 1000, 0.0f);
    out->Read(got.data(), 1000);
    EXPECT_GT(got[0], 0.9f); // starts at the left speaker
    EXPECT_LT(got[1], 0.1f);
    EXPECT_GT(got[3 * 999 + 1], 0.9f); // ends at the right one
    EXPECT_NEAR(got[3 * 500], got[3 * 500 + 1], 0.01f);
    for (int f = 0; f < 1000; f += 37)
        ASSERT_EQ(got[3 * f + 2], 0.0f);

    // Without any speakers there is no output layout, so creation still yields a stream, but one
    // with a bad format status.
    SurroundPannerProcess none;
    none.CreateStream(out, Mono(10, 1.0f));
    EXPECT_EQ(out->GetStatus(), kStreamBadFormat);
}

TEST(SurroundChannelStreams, PlaceAndExtract)
{
    ChannelPlaceProcess place(2, 4);
    LSoundSource placed;
    place.CreateStream(placed, Mono(100, 0.5f));
    std::vector<float> got(4 * 2);
    placed->Read(got.data(), 2);
    EXPECT_EQ(got, (std::vector<float>{0, 0, 0.5f, 0, 0, 0, 0.5f, 0}));

    // Channel index 5 does not exist among 4 outputs, and the result is silence. The buffer still
    // holds 0.5 values from the read before, so the zeros must really be written.
    ChannelPlaceProcess beyond(5, 4);
    beyond.CreateStream(placed, Mono(100, 0.5f));
    placed->Read(got.data(), 2);
    for (float x : got)
        EXPECT_EQ(x, 0.0f);

    std::vector<float> stereo(2 * 300);
    for (int f = 0; f < 300; ++f) {
        stereo[2 * f] = static_cast<float>(f);
        stereo[2 * f + 1] = -static_cast<float>(f);
    }
    // Both extractors draw on this one input and take turns reading. Each has to continue from its
    // own place: in the second round index 7 must be frame 107 in both, however far the other has
    // read.
    LSoundSource input(new TestBufferSource(44100, 2, stereo));
    LSoundSource left, right;
    // The process object is a temporary that is gone after this statement, so the stream must not
    // depend on it.
    ChannelExtractProcess(0).CreateStream(left, input);
    ChannelExtractProcess(1).CreateStream(right, input);
    std::vector<float> l(100), r(100);
    for (int round = 0; round < 3; ++round) {
        left->Read(l.data(), 100);
        right->Read(r.data(), 100);
        EXPECT_EQ(l[7], static_cast<float>(round * 100 + 7));
        EXPECT_EQ(r[7], -static_cast<float>(round * 100 + 7));
    }
}

TEST(SurroundChannelStreams, SumOfTracks)
{
    LSoundSource tracks[] = {Mono(1000, 0.25f), Mono(3000, 0.5f)};
    // Leaves the first track at 400 on purpose. If the sum did not rewind it, that track would run
    // out after 600 frames and the check at frame 999 would find 0.5 instead of 0.75.
    tracks[0]->Seek(400);
    LSoundSource sum;
    CreateSumSource(sum, SourceArray{tracks, 2});
    ASSERT_EQ(sum->GetStatus(), kStreamOk);
    EXPECT_EQ(sum->GetLength(), 3000);
    const std::vector<float> all = ReadAll(*sum, 3000, 700);
    EXPECT_EQ(all[0], 0.75f); // every stream starts from 0
    EXPECT_EQ(all[999], 0.75f);
    EXPECT_EQ(all[1000], 0.5f);

    // The rates agree but the channel counts are 1 and 2. The sum refuses this instead of
    // converting.
    LSoundSource mixed[] = {Mono(10, 0.1f),
                            LSoundSource(new TestBufferSource(44100, 2, std::vector<float>(20)))};
    CreateSumSource(sum, SourceArray{mixed, 2});
    EXPECT_EQ(sum->GetStatus(), kStreamBadFormat);
}

TEST(SurroundChannelStreams, MutedChannelPlaysSilence)
{
    LSoundSource stereo(new TestBufferSource(44100, 2, std::vector<float>(2 * 100, 0.5f)));
    LSoundSource out;
    // With nothing to mute the input itself is handed back, so callers may get the same object and
    // not a wrapper.
    CreateMutedChannelsSource(out, stereo, {false, false});
    EXPECT_EQ(out.Get(), stereo.Get());
    CreateMutedChannelsSource(out, stereo, {false, true});
    ASSERT_NE(out.Get(), stereo.Get());
    std::vector<float> got(2 * 50);
    out->Read(got.data(), 50);
    for (int f = 0; f < 50; ++f) {
        ASSERT_EQ(got[2 * f], 0.5f);
        ASSERT_EQ(got[2 * f + 1], 0.0f);
    }
    EXPECT_EQ(out->GetPosition(), 50);
    EXPECT_EQ(out->GetLength(), 100);

    // A map may also fold channels together; entries beyond the output drop.
    const int32_t map[] = {0, 0};
    LChannelRouteSource fold(stereo, 1, map, 2);
    stereo->Seek(0);
    float one = 0;
    fold.Read(&one, 1);
    EXPECT_EQ(one, 1.0f);
}

// Where the distance formula has no value: every gain stays finite and the
// non-excluded squares sum to 1, or all are 0 when no speaker can play.
TEST(SurroundGains, DegenerateCasesStayFinite)
{
    struct Case
    {
        const char* what;
        double x, y, blur;
        std::vector<SpeakerPosition> speakers;
        std::vector<double> expected; // empty: only the sum of squares is checked
    };
    // At distance 0 with no blur, a gain based on inverse distance would divide by zero, so the
    // speaker at that spot takes everything, and the first one wins if two coincide. A weight of 0
    // bars a speaker even there. Normalising cancels the size of a lone weight, so 0.5 still gives
    // a gain of 1.
    const std::vector<Case> cases = {
        {"on a speaker, blur 0", 1, 0, 0, {{0, -1, 0, 1, 0}, {0, 1, 0, 1, 0}}, {0, 1}},
        {"on two stacked speakers: the first", 1, 0, 0, {{0, 1, 0, 1, 0}, {0, 1, 0, 1, 0}}, {1, 0}},
        {"on a weight-0 speaker", 1, 0, 0, {{0, -1, 0, 1, 0}, {0, 1, 0, 0, 0}}, {1, 0}},
        {"weight 0 elsewhere", 0.3, 0.2, 0.1, {{0, -1, 0, 0.5, 0}, {0, 1, 0, 0, 0}}, {1, 0}},
        {"all weights 0", 0, 0, 0.1, {{0, -1, 0, 0, 0}, {0, 1, 0, 0, 0}}, {0, 0}},
        {"all LFE", 0, 0, 0.1, {{0, -1, 0, 1, 1}, {0, 1, 0, 1, 1}}, {0, 0}},
        {"on an LFE speaker", 0, 0.75, 0, {{0, 0, 0.75, 1, 1}, {0, 0, 1, 1, 0}, {0, 1, 0, 1, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The filler of -7 is finite, so an unwritten gain would pass the first check and be
        // caught by the exact values or the sum of squares.
        std::vector<double> g(c.speakers.size(), -7.0);
        ComputeSpeakerGains(c.x, c.y, c.speakers.data(), int(c.speakers.size()), g.data(), c.blur);
        for (double v : g)
            EXPECT_TRUE(std::isfinite(v));
        // Only the last case comes here: its first speaker is the excluded one, so it must be
        // exactly 0 while the other two share the full power.
        if (c.expected.empty()) {
            EXPECT_EQ(g[0], 0.0);
            EXPECT_NEAR(SquaredSum(g), 1.0, 1e-9);
        } else {
            for (size_t i = 0; i < g.size(); ++i)
                EXPECT_EQ(g[i], c.expected[i]) << i;
        }
    }
}
