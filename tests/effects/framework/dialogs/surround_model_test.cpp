// The surround editor's model: room and panner coordinates, channel numbers
// through additions and deletions, the layouts, the limits, hit tests and
// routing, the gains shown and mixed, and "SurroundSoundEdit" key by key in
// a sandboxed settings folder.

#include "effects/framework/dialogs/surround/surround_model.h"

#include "core/settings/settings_store.h"
#include "tests/audio/stream/test_sources.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/effects/processors/sox_reference_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kPan = 256; // 0.125 x 256 is whole: the LFE lands exactly on y = 0.75

std::vector<KRSurroundSource> Sources(int n)
{
    return std::vector<KRSurroundSource>(size_t(n));
}

// A panner of pan x pan pixels with its sources placed, and flat envelopes in a box of 400 x 100.
// Tests with exact pixel numbers rely on these sizes.
KRSurroundModel Model(int sources, int pan = kPan)
{
    KRSurroundModel m;
    m.SetSources(Sources(sources), pan);
    m.ResetEnvelopes(400, 100);
    return m;
}

// One room coordinate of a panner point. Points count the sources first and then the speakers, so
// a speaker's number must go through PointOfSpeaker before it comes here.
double Room(const KRSurroundModel& m, int point, bool wantY)
{
    double x = 0, y = 0;
    m.RoomOf(point, &x, &y);
    return wantY ? y : x;
}

std::string Stored(const std::string& section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section.c_str(), name, "<none>", value);
    return value;
}

// Writes raw text past the model, for values that its own WriteSettings would not produce.
void Put(const std::string& section, const char* name, const char* value)
{
    WriteSettingString(kSettingsCurrentUser, section.c_str(), name, value);
}

// Each test runs in its own settings folder, so keys written by one are not found by the next, and
// the user's settings are left alone.
class SurroundSettings : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sandbox.Enter("surround-model")); }
    void TearDown() override { sandbox.Leave(); }
    fwtest::ConfigSandbox sandbox;
};

} // namespace

TEST(SurroundCoordinates, IntegerConversionsBothWays)
{
    // The three results fit 32.5 pixels per unit plus 0.5, with the fraction cut: 8.0 gives 260.5
    // and then 260.
    EXPECT_EQ(SurroundPanSize(8.0), 260);  // trunc(260.5)
    EXPECT_EQ(SurroundPanSize(7.5), 244);  // trunc(244.25)
    EXPECT_EQ(SurroundPanSize(6.6), 215);  // trunc(215.0)

    struct Case
    {
        double x, y;
        int w;
        int px, py;
    };
    // Room units run from -1 to 1 with y upward, while panner pixels start at the top left, so
    // (-1, 1) is pixel (0, 0). The far edge is the full width, 260, not 259. The product is cut to
    // an integer before it is halved: 385 / 2 gives 192.
    const Case cases[] = {
        {-1, 1, 260, 0, 0},       {1, -1, 260, 260, 260},  {0, 0, 260, 130, 130},
        {0.5, 0.25, 257, 192, 96}, // trunc(385.5) / 2, trunc(192.75) / 2
        {0, 0, 257, 128, 128},    {-0.999, 0.999, 257, 0, 0},
    };
    for (const Case& c : cases) {
        uint16_t px = 0, py = 0;
        SurroundRoomToPanner(c.x, c.y, c.w, c.w, &px, &py);
        EXPECT_EQ(px, c.px) << c.x << "," << c.y << " in " << c.w;
        EXPECT_EQ(py, c.py) << c.x << "," << c.y << " in " << c.w;
    }
    double x = 0, y = 0;
    // The way back does not return the exact start: x = 0.5 became pixel 192 and comes back as 128
    // / 257, about 0.498. Tests that go through pixels therefore need a tolerance.
    SurroundPannerToRoom(192, 96, 257, 257, &x, &y);
    EXPECT_DOUBLE_EQ(x, 2.0 * 64 / 257); // W/2 = 128 in integers
    EXPECT_DOUBLE_EQ(y, 2.0 * 32 / 257);
}

TEST(SurroundModel, SourcesStartEvenlyAlongTheMiddle)
{
    const KRSurroundModel m = Model(3, 260);
    ASSERT_EQ(m.PointCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.PointAt(i).x, 65 * (i + 1)); // trunc(260 / 4) (i + 1)
        EXPECT_EQ(m.PointAt(i).y, 130);
    }
    // A fresh envelope is a flat line of two points, from the left edge to x = 400, at half the
    // box's height of 100.
    EXPECT_EQ(m.sources[0].horizontal.count, 2u);
    EXPECT_EQ(m.sources[0].horizontal.points[1].x, 400);
    EXPECT_EQ(m.sources[0].vertical.points[0].y, 50);
}

TEST(SurroundModel, LayoutsPlaceTheAngleTableInChannelOrder)
{
    // Expected room positions: the unit circle at the table's angles, LFE at (0, 0.75).
    const double s = std::sqrt(3.0) / 2, c20 = std::cos(20 * M_PI / 180), s20 = std::sin(20 * M_PI / 180);
    struct Case
    {
        SurroundLayout layout;
        int asked;
        std::vector<std::pair<double, double>> rooms; // by channel
    };
    const std::vector<std::pair<double, double>> five = {{-0.5, s}, {0.5, s},      {0, 1},
                                                         {0, 0.75}, {-c20, -s20}, {c20, -s20}};
    const std::vector<std::pair<double, double>> seven = {{-0.5, s}, {0.5, s},    {0, 1},       {0, 0.75},
                                                          {-0.5, -s}, {0.5, -s}, {-c20, -s20}, {c20, -s20}};
    // A request below the layout's size takes its first channels, and one above it stops at the
    // full layout: 40 speakers asked of 5.1 give 6. With 2 channels the LFE, channel 3, is not
    // reached.
    const Case cases[] = {
        {SurroundLayout::Surround51, 4, {five.begin(), five.begin() + 4}},
        {SurroundLayout::Surround51, 6, five},
        {SurroundLayout::Surround51, 40, five},
        {SurroundLayout::Surround71, 8, seven},
        {SurroundLayout::Surround71, 2, {seven.begin(), seven.begin() + 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << SurroundLayoutName(c.layout) << " asked for " << c.asked);
        KRSurroundModel m = Model(2);
        m.AddSpeaker(5, 5, false); // replaced by the layout
        m.PlaceLayout(c.layout, c.asked);
        ASSERT_EQ(m.SpeakerCount(), int(c.rooms.size()));
        EXPECT_EQ(m.LfeCount(), c.rooms.size() > 3 ? 1 : 0);
        for (int ch = 0; ch < int(c.rooms.size()); ++ch) {
            // The rooms are listed by channel while the panner keeps its own order, so each
            // channel is first turned into a speaker and then into a point.
            const int k = m.SpeakerOfChannel(ch);
            ASSERT_GE(k, 0) << ch;
            const int p = m.PointOfSpeaker(k);
            EXPECT_EQ(m.IsLfe(k), ch == 3) << ch;
            // Pixels are whole: within one pixel's worth of room units.
            EXPECT_NEAR(Room(m, p, false), c.rooms[ch].first, 2.0 / kPan) << ch;
            // The room is 2 units across kPan pixels, so one pixel is 2 / 256, about 0.008.
            EXPECT_NEAR(Room(m, p, true), c.rooms[ch].second, 2.0 / kPan) << ch;
        }
        if (c.rooms.size() > 3) {
            EXPECT_EQ(m.ChannelOf(0), 3); // the LFE speaker comes first in the panner
            EXPECT_EQ(Room(m, m.PointOfSpeaker(0), false), 0.0);
            EXPECT_EQ(Room(m, m.PointOfSpeaker(0), true), 0.75);
        }
    }
    KRSurroundModel custom = Model(1);
    custom.AddSpeaker(5, 5, false);
    // Custom has no table of its own, so the speaker placed by hand stays and the 6 asked for are
    // not added.
    custom.PlaceLayout(SurroundLayout::Custom, 6);
    EXPECT_EQ(custom.SpeakerCount(), 1);
}

TEST(SurroundModel, ChannelNumbersFollowAddingAndDeletionLowersTheRest)
{
    KRSurroundModel m = Model(2);
    // Panner order: sources, LFE speakers (each after the last), normal speakers.
    m.AddSpeaker(10, 10, false); // ch 0
    m.AddSpeaker(20, 20, true);  // ch 1
    m.AddSpeaker(30, 30, false); // ch 2
    m.AddSpeaker(40, 40, true);  // ch 3
    // Channels by panner position. The LFE speakers, channels 1 and 3, stand before channels 0 and
    // 2, though channel 0 was added first. Speaker 1 is therefore the one at x = 40, which is
    // point 3 after the two sources.
    const int order[] = {1, 3, 0, 2};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(m.ChannelOf(k), order[k]) << k;
    EXPECT_EQ(m.PointAt(m.PointOfSpeaker(1)).x, 40);

    // 5.1, delete channel 1: former 2..5 become 1..4 and the LFE stays LFE.
    KRSurroundModel five = Model(1);
    five.PlaceLayout(SurroundLayout::Surround51, 6);
    for (int ch = 0; ch < 6; ++ch)
        five.speakers[ch].weight = 0.1 * (ch + 1);
    // Positions are noted by channel because a deletion shifts both the speaker and the point
    // numbers. Former channel ch + 1 must turn up as channel ch.
    std::vector<std::pair<int, int>> before; // point position by channel
    for (int ch = 0; ch < 6; ++ch) {
        const auto& p = five.PointAt(five.PointOfSpeaker(five.SpeakerOfChannel(ch)));
        before.push_back({p.x, p.y});
    }
    // The selection is a point number, and the selected speaker is the one about to be deleted. It
    // must become -1, or it would point at whichever speaker moved into that place.
    five.selectedSpeaker = five.PointOfSpeaker(five.SpeakerOfChannel(1));
    ASSERT_TRUE(five.DeleteChannel(1));
    // Five channels are left, 0 to 4, so 5 is refused and the count below stays at five.
    EXPECT_FALSE(five.DeleteChannel(5));
    EXPECT_EQ(five.SpeakerCount(), 5);
    EXPECT_EQ(five.selectedSpeaker, -1);
    EXPECT_EQ(five.LfeCount(), 1);
    for (int ch = 1; ch < 5; ++ch) {
        const int k = five.SpeakerOfChannel(ch);
        const auto& p = five.PointAt(five.PointOfSpeaker(k));
        EXPECT_EQ(p.x, before[ch + 1].first) << ch;
        EXPECT_EQ(p.y, before[ch + 1].second) << ch;
        EXPECT_EQ(five.IsLfe(k), ch == 2) << ch;
    }
    // The records are not moved: the former channel 2 now uses weight 2's entry (0.2).
    five.SyncRecords();
    EXPECT_DOUBLE_EQ(five.speakers[1].weight, 0.2);
    EXPECT_NEAR(five.speakers[1].y, 1.0, 2.0 / kPan);
    EXPECT_TRUE(five.speakers[2].lfe);
    EXPECT_EQ(five.SpeakerPositions().size(), 5u);
}

TEST(SurroundModel, SpeakerAndPointLimits)
{
    struct Case
    {
        int sources;
        bool lfe;
        int added;
        KRSurroundModel::AddResult refusal;
    };
    // Two limits meet here: 32 speakers, and 63 points for sources and speakers together. 32
    // sources leave 31 places and 40 leave 23. With 31 sources and 32 speakers both are reached,
    // and the speaker limit is the one reported.
    const Case cases[] = {
        {0, false, 32, KRSurroundModel::AddResult::SpeakerLimit},
        {0, true, 32, KRSurroundModel::AddResult::SpeakerLimit},
        {31, false, 32, KRSurroundModel::AddResult::SpeakerLimit}, // both limits: the message wins
        {32, false, 31, KRSurroundModel::AddResult::PointLimit}, // the 31st fills the 63rd point
        {40, true, 23, KRSurroundModel::AddResult::PointLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sources << " sources, lfe " << c.lfe);
        KRSurroundModel m = Model(c.sources);
        int added = 0;
        while (m.AddSpeaker(100, 100, c.lfe) == KRSurroundModel::AddResult::Added)
            ++added;
        EXPECT_EQ(added, c.added);
        // The loop ended on a refusal, and this asks once more. The counts below show that neither
        // refused call left anything behind.
        EXPECT_EQ(m.AddSpeaker(100, 100, c.lfe), c.refusal);
        EXPECT_EQ(m.SpeakerCount(), c.added);
        EXPECT_EQ(m.PointCount(), c.sources + c.added);
    }
    // More than the panner's 64 source slots are not taken.
    EXPECT_EQ(Model(70).SourceCount(), KRSurroundModel::kMaxSources);
}

TEST(SurroundModel, HitTestAndRoutingTakeTheFirstInPannerOrder)
{
    KRSurroundModel m = Model(2);
    m.MovePoint(0, 100, 100);
    m.MovePoint(1, 200, 200);
    // In panner order the points are now source 0 at 100, source 1 at 200, the LFE speaker at x =
    // 106 as point 2 and channel 0 at x = 108 as point 3.
    m.AddSpeaker(108, 100, false); // ch 0
    m.AddSpeaker(106, 100, true);  // ch 1, before ch 0 in the panner

    struct Case
    {
        int x, y;
        bool tickedOnly;
        int point;
    };
    // A point is hit within 10 pixels on each axis, edge included, so the reach is a square: (110,
    // 110) hits source 0 although it is about 14 pixels away. At x = 111 source 0 is out of reach
    // and the LFE speaker takes it, and at 118 just channel 0 is left. At 119 nothing is.
    const Case cases[] = {
        {110, 110, false, 0}, {90, 90, false, 0},   {111, 100, false, 2}, {100, 89, false, -1},
        {210, 190, false, 1}, {211, 200, false, -1}, {200, 211, false, -1}, {116, 100, false, 2},
        {118, 100, false, 3}, {119, 100, false, -1}, {100, 100, true, 2},
    };
    // With ticked points only, (100, 100) passes over source 0, which lies right there, and
    // reaches the LFE speaker 6 pixels away.
    m.sources[0].selected = false; // unticked: picked, but not hovered
    for (const Case& c : cases)
        EXPECT_EQ(m.HitTest(c.x, c.y, c.tickedOnly), c.point) << c.x << "," << c.y << " ticked only " << c.tickedOnly;

    // Source 1 dropped within reach of both speakers goes to the LFE one (first in the panner).
    m.sources[0].selected = true;
    // Routing uses the same reach of 10. Here the LFE speaker is exactly 10 away and channel 0
    // only 8, so it is the order that decides and not the distance.
    m.MovePoint(1, 116, 110);
    m.ReassignSources();
    EXPECT_EQ(m.AssignedChannel(0), 1);
    EXPECT_EQ(m.AssignedChannel(1), 1);
    // Now the LFE speaker is 12 away and channel 0 is 10.
    m.MovePoint(1, 118, 110); // only ch 0 within reach
    m.ReassignSources();
    EXPECT_EQ(m.AssignedChannel(1), 0);
    // An unticked source keeps its routing through a drag.
    m.sources[1].selected = false;
    m.MovePoint(1, 200, 200);
    m.ReassignSources();
    EXPECT_EQ(m.AssignedChannel(1), 0);
    // Deleting the speaker a source is routed to pans it again.
    ASSERT_TRUE(m.DeleteChannel(0));
    EXPECT_EQ(m.AssignedChannel(1), -1);
    EXPECT_EQ(m.AssignedChannel(0), 0); // the LFE speaker, renumbered from 1
}

TEST(SurroundModel, ShownGainsSumOverTickedUnroutedSources)
{
    KRSurroundModel m = Model(3);
    m.PlaceLayout(SurroundLayout::Surround51, 6);
    m.blurSlider = 10;
    m.MoveSourceToRoom(0, -0.5, 0.5);
    m.MoveSourceToRoom(1, 0.5, -0.5);
    const auto& front = m.PointAt(m.PointOfSpeaker(m.SpeakerOfChannel(2)));
    // Source 2 is put exactly on channel 2's speaker. ReassignSources then routes it there, which
    // takes it out of the panned gains below.
    m.MovePoint(2, front.x, front.y);
    m.ReassignSources();
    // The gains are computed from the room positions in the records, so these must be brought up
    // to date after the moves.
    m.SyncRecords();
    ASSERT_EQ(m.AssignedChannel(2), 2);

    const std::vector<SpeakerPosition> sp = m.SpeakerPositions();
    // The gains of one source alone, as a reference. The slider is in percent: 10 means a blur of
    // 0.1.
    auto own = [&](int i) {
        std::vector<double> g(sp.size());
        ComputeSpeakerGains(m.sources[size_t(i)].x, m.sources[size_t(i)].y, sp.data(), int(sp.size()), g.data(), 0.1);
        return g;
    };
    const std::vector<double> g0 = own(0), g1 = own(1);
    std::vector<double> shown = m.DisplayGains();
    // There is an entry for each of the 32 possible speakers, not just for the six in the layout.
    ASSERT_EQ(shown.size(), 32u);
    for (size_t c = 0; c < sp.size(); ++c)
        EXPECT_NEAR(shown[c], g0[c] + g1[c], 1e-12) << c;
    // The LFE takes no part in panning, whatever the source's position.
    EXPECT_EQ(shown[3], 0.0);

    // Without a tick, source 1 drops out of the sum.
    m.sources[1].selected = false;
    shown = m.DisplayGains();
    for (size_t c = 0; c < sp.size(); ++c)
        EXPECT_NEAR(shown[c], g0[c], 1e-12) << c;

    // A selected source replaces the sum with its own gains.
    m.selectedSource = 1; // its own, ticked or not
    shown = m.DisplayGains();
    for (size_t c = 0; c < sp.size(); ++c)
        EXPECT_NEAR(shown[c], g1[c], 1e-12) << c;

    m.selectedSource = 2; // routed: nothing panned
    for (double g : m.DisplayGains())
        EXPECT_EQ(g, 0.0);
}

TEST(SurroundModel, PreviewPansAOneKilohertzSourceOntoTheSpeakerItStandsOn)
{
    // The process number keeps test runs at the same time from writing to the same file. At 44100
    // Hz, 0.25 seconds make 11025 samples.
    const std::string raw = "/tmp/klangor-surround-1k-" + std::to_string(getpid()) + ".f32";
    ASSERT_TRUE(RunSox("-n -r 44100 -c 1 -e floating-point -b 32 -t raw " + raw + " synth 0.25 sine 1000"));
    const std::vector<float> tone = ReadRawFloats(raw);
    std::remove(raw.c_str());
    ASSERT_EQ(tone.size(), 11025u);

    // Both blurs are needed: with 0 nothing widens the distance from the source to the speaker it
    // stands on, which is zero.
    for (double blurSlider : {10.0, 0.0}) {
        SCOPED_TRACE(::testing::Message() << "blur " << blurSlider / 100);
        KRSurroundModel m = Model(1);
        m.sources[0].stream = LSoundSource(new TestBufferSource(44100, 1, tone));
        m.PlaceLayout(SurroundLayout::Surround51, 6);
        m.blurSlider = blurSlider;
        // On speaker 2's position, but not routed: routing comes only with a drag.
        const auto& front = m.PointAt(m.PointOfSpeaker(m.SpeakerOfChannel(2)));
        m.MovePoint(0, front.x, front.y);
        m.SyncRecords();
        ASSERT_EQ(m.AssignedChannel(0), -1);

        const std::vector<SpeakerPosition> sp = m.SpeakerPositions();
        std::vector<double> g(sp.size());
        ComputeSpeakerGains(m.sources[0].x, m.sources[0].y, sp.data(), int(sp.size()), g.data(), m.Blur());
        double squares = 0;
        for (double v : g) {
            // A division by that zero distance would show up here as an infinity or a NaN.
            EXPECT_TRUE(std::isfinite(v));
            squares += v * v;
        }
        // Panning keeps the power: the squares of the gains add up to 1, wherever the source
        // stands.
        EXPECT_NEAR(squares, 1.0, 1e-9);

        LSoundSource mix;
        m.CreateMix(mix);
        ASSERT_FALSE(mix.IsEmpty());
        ASSERT_EQ(mix->GetStatus(), kStreamOk);
        ASSERT_EQ(mix->GetChannels(), 6);
        ASSERT_EQ(mix->GetLength(), 11025);
        std::vector<float> out(11025 * 6);
        mix->Seek(0);
        mix->Read(out.data(), 11025);
        // These are plain sums of squares, with no mean and no root. They are compared with each
        // other and with the tone's own sum over the same 11025 frames, so the length cancels out.
        std::vector<double> rms(6, 0.0);
        for (size_t f = 0; f < 11025; ++f)
            for (int c = 0; c < 6; ++c)
                rms[c] += double(out[f * 6 + c]) * out[f * 6 + c];
        for (int c : {0, 1, 3, 4, 5})
            EXPECT_LT(rms[c], rms[2]) << c;
        EXPECT_EQ(rms[3], 0.0); // the LFE is fed nothing
        // The loudest channel carries the tone at its gain.
        double toneEnergy = 0;
        for (float v : tone)
            toneEnergy += double(v) * v;
        // Energy grows with the square of the gain, hence g[2] * g[2].
        EXPECT_NEAR(rms[2] / toneEnergy, g[2] * g[2], 1e-4);
    }
}

TEST(SurroundModel, RoutedSourcesLandWholeOnTheirChannel)
{
    KRSurroundModel m = Model(2);
    m.sources[0].stream = LSoundSource(new TestBufferSource(44100, 1, std::vector<float>(100, 0.5f)));
    m.sources[1].stream = LSoundSource(new TestBufferSource(44100, 1, std::vector<float>(100, 0.25f)));
    m.AddSpeaker(20, 20, false);
    m.AddSpeaker(200, 20, false);
    // The source lies 5 pixels below the speaker of channel 1, well within the reach of 10, so it
    // is routed there.
    m.MovePoint(0, 200, 25);
    m.ReassignSources();
    m.sources[1].selected = false; // left out of the mix
    m.SyncRecords();
    LSoundSource mix;
    m.CreateMix(mix);
    ASSERT_EQ(mix->GetChannels(), 2);
    std::vector<float> out(200);
    mix->Seek(0);
    mix->Read(out.data(), 100);
    for (int f = 0; f < 100; ++f) {
        // Exact comparisons, as a routed source is copied at full level and not panned. Any share
        // of the 0.25 source would show in either channel.
        EXPECT_EQ(out[size_t(f) * 2], 0.0f);
        EXPECT_EQ(out[size_t(f) * 2 + 1], 0.5f);
    }
    // With no ticked source there is still a stream to ask, but its status is not kStreamOk.
    m.sources[0].selected = false;
    LSoundSource none;
    m.CreateMix(none);
    EXPECT_NE(none->GetStatus(), kStreamOk);
}

TEST_F(SurroundSettings, WritingEveryKeyAndReadingItBack)
{
    KRSurroundModel m = Model(3);
    m.layout = SurroundLayout::Surround51;
    m.PlaceLayout(SurroundLayout::Surround51, 6);
    // The later channels each move down by one, leaving five speakers, 0 to 4.
    ASSERT_TRUE(m.DeleteChannel(0)); // the LFE becomes channel 2
    m.speakers[4].weight = 0.25;
    m.MoveSourceToRoom(0, 0.5, -0.25);
    m.MoveSourceToRoom(1, -0.75, 0.5);
    const auto& sp = m.PointAt(m.PointOfSpeaker(m.SpeakerOfChannel(1)));
    // The offset of (3, -2) is within reach, so source 2 is routed to channel 1 without standing
    // exactly on the speaker.
    m.MovePoint(2, sp.x + 3, sp.y - 2);
    m.ReassignSources();
    // Unticked after ReassignSources, and given values unlike the defaults, so that a key not read
    // back shows up below.
    m.sources[1].selected = false;
    m.sources[1].panEnvelope = true;
    KRCurvePoints& h = m.sources[1].horizontal;
    h.count = 3;
    h.points[0] = {0, 10};
    h.points[1] = {200, 90};
    h.points[2] = {400, 30};
    m.sources[1].vertical.points[1].y = 70;
    m.selectedSource = 1;
    // Held in memory as a point number, here 7: three sources, then the LFE speaker, then channels
    // 0, 1, 3 and 4. The settings store the channel, 4, which does not depend on the number of
    // sources.
    m.selectedSpeaker = m.PointOfSpeaker(m.SpeakerOfChannel(4));
    m.panEnvelopes = true;
    m.blurSlider = 37;
    m.weightSlider = 25;
    // The records must take up the panner's positions first, since WriteSettings has to store the
    // moved points.
    m.SyncRecords();
    m.WriteSettings();

    // Texts as stored.
    const std::string top = "SurroundSoundEdit";
    EXPECT_EQ(Stored(top, "Type"), "Surround 5.1");
    EXPECT_EQ(Stored(top, "SourceNum"), "3");
    EXPECT_EQ(Stored(top, "SpeakerNum"), "5");
    EXPECT_EQ(Stored(top, "CurrentSelectedSource"), "1");
    EXPECT_EQ(Stored(top, "CurrentSelectedSpeaker"), "4");
    EXPECT_EQ(Stored(top, "PanEnvelopes"), "1");
    // Fractional values are stored as text with 16 decimals.
    EXPECT_EQ(Stored(top, "SpatialBlur"), "37.0000000000000000");
    EXPECT_EQ(Stored(top, "SpatialWeight"), "25.0000000000000000");
    EXPECT_EQ(Stored(top, "InitSpeakerPositions"), "0");
    const std::string s1 = "SurroundSoundEdit\\Source\\1";
    EXPECT_EQ(Stored(s1, "Selected"), "0");
    EXPECT_EQ(Stored(s1, "PanEnvelope"), "1");
    EXPECT_EQ(Stored(s1, "AssignedChannel"), "-1");
    EXPECT_EQ(Stored(s1, "MaxWidth"), "400");
    EXPECT_EQ(Stored(s1, "MaxHeight"), "100");
    EXPECT_EQ(Stored("SurroundSoundEdit\\Source\\0", "x"), "0.5000000000000000");
    EXPECT_EQ(Stored("SurroundSoundEdit\\Source\\0", "y"), "-0.2500000000000000");
    EXPECT_EQ(Stored("SurroundSoundEdit\\Source\\2", "AssignedChannel"), "1");
    EXPECT_EQ(Stored("SurroundSoundEdit\\Source\\1\\HorizontalPoints\\", "PointNum"), "3");
    EXPECT_EQ(Stored("SurroundSoundEdit\\Source\\1\\HorizontalPoints\\", "SurroundPanWidth"), "400");
    EXPECT_EQ(Stored("SurroundSoundEdit\\Source\\1\\HorizontalPoints\\1\\", "x"), "200");
    EXPECT_EQ(Stored("SurroundSoundEdit\\Source\\1\\VerticalPoints\\1\\", "y"), "70");
    EXPECT_EQ(Stored("SurroundSoundEdit\\Speaker\\2\\", "LFE"), "1");
    EXPECT_EQ(Stored("SurroundSoundEdit\\Speaker\\4\\", "Weight"), "0.2500000000000000");
    // The stored channels end at 4, so there must be no LFE key for a sixth speaker.
    EXPECT_EQ(Stored("SurroundSoundEdit\\Speaker\\5\\", "LFE"), "<none>");

    // A fresh editor with the same three sources (and a different envelope box).
    KRSurroundModel back = Model(3);
    // A box unlike the stored 400 x 100, so the checks on the width further down tell the stored
    // size from the one passed in.
    back.ResetEnvelopes(300, 80);
    ASSERT_TRUE(back.ReadSettings(300, 80));
    back.SyncRecords();
    EXPECT_EQ(back.layout, SurroundLayout::Surround51);
    ASSERT_EQ(back.SpeakerCount(), 5);
    for (int ch = 0; ch < 5; ++ch) {
        // Positions pass through whole pixels on the way back, so half a pixel's worth of room
        // units, 1 / 256, is allowed.
        EXPECT_NEAR(back.speakers[ch].x, m.speakers[ch].x, 1.0 / kPan) << ch;
        EXPECT_NEAR(back.speakers[ch].y, m.speakers[ch].y, 1.0 / kPan) << ch;
        EXPECT_EQ(back.speakers[ch].lfe, ch == 2) << ch;
        EXPECT_EQ(back.speakers[ch].weight, m.speakers[ch].weight) << ch;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(back.sources[size_t(i)].x, m.sources[size_t(i)].x, 1.0 / kPan) << i;
        EXPECT_NEAR(back.sources[size_t(i)].y, m.sources[size_t(i)].y, 1.0 / kPan) << i;
        EXPECT_EQ(back.sources[size_t(i)].selected, i != 1) << i;
        EXPECT_EQ(back.AssignedChannel(i), i == 2 ? 1 : -1) << i;
    }
    EXPECT_EQ(back.selectedSource, 1);
    // The stored channel 4 has to come back as a point number.
    EXPECT_EQ(back.selectedSpeaker, back.PointOfSpeaker(back.SpeakerOfChannel(4)));
    const KRCurvePoints& bh = back.sources[1].horizontal;
    ASSERT_EQ(bh.count, 3u);
    EXPECT_EQ(bh.width, 400);
    EXPECT_EQ(bh.points[1].x, 200);
    EXPECT_EQ(bh.points[2].y, 30);
    EXPECT_EQ(back.sources[1].vertical.points[1].y, 70);
    EXPECT_EQ(back.sources[1].envelopeWidth, 400);
    EXPECT_TRUE(back.sources[1].panEnvelope);
    EXPECT_FALSE(back.sources[0].panEnvelope);
    EXPECT_TRUE(back.panEnvelopes);
    EXPECT_EQ(back.blurSlider, 37);
    EXPECT_EQ(back.weightSlider, 25);
}

TEST_F(SurroundSettings, ReadRules)
{
    // No "Type": evenly placed sources, no speakers, nothing read.
    Put("SurroundSoundEdit", "SpeakerNum", "6");
    KRSurroundModel none = Model(3);
    // "Type" decides whether there is anything to read: a speaker count without it is ignored. The
    // second of three sources then stands where SetSources put it, at 256 / 4 * 2 = 128.
    EXPECT_FALSE(none.ReadSettings(400, 100));
    EXPECT_EQ(none.SpeakerCount(), 0);
    EXPECT_EQ(none.PointAt(1).x, 128);

    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> keys;
        int sources;
        int selectedSource;
        int speakers;
    };
    // A selection past the last source falls back to 0, while -1 is kept as no selection. A count
    // with the flag at 0 reads stored speakers, up to 32. With the flag at 1 or missing, a layout
    // is placed instead although the type is "Custom": 4 give four speakers, and 12 end at the
    // eight of the larger layout.
    const Case cases[] = {
        {"selection past the sources", {{"CurrentSelectedSource", "5"}}, 3, 0, 0},
        {"no selection", {{"CurrentSelectedSource", "-1"}}, 3, -1, 0},
        {"selection kept", {{"CurrentSelectedSource", "2"}}, 3, 2, 0},
        {"40 stored speakers read as 32", {{"SpeakerNum", "40"}, {"InitSpeakerPositions", "0"}}, 3, 0, 32},
        {"placed by layout below 7", {{"SpeakerNum", "4"}, {"InitSpeakerPositions", "1"}}, 3, 0, 4},
        {"placed by layout, no flag", {{"SpeakerNum", "12"}}, 3, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one settings folder, so keys left by the case before would count as
        // input for this one.
        for (const char* key : {"CurrentSelectedSource", "SpeakerNum", "InitSpeakerPositions"})
            DeleteSetting("SurroundSoundEdit", key);
        Put("SurroundSoundEdit", "Type", "Custom");
        for (const auto& [name, value] : c.keys)
            Put("SurroundSoundEdit", name, value);
        KRSurroundModel m = Model(c.sources, 512); // room for 32 speakers beside 3 sources
        ASSERT_TRUE(m.ReadSettings(400, 100));
        EXPECT_EQ(m.selectedSource, c.selectedSource);
        EXPECT_EQ(m.SpeakerCount(), c.speakers);
        // Of these cases, the one with 32 speakers is the one that reads stored positions. It has
        // no LFE keys, so none of its speakers may be an LFE one.
        const bool byLayout = c.speakers != 32;
        for (int k = 0; k < m.SpeakerCount(); ++k)
            EXPECT_EQ(byLayout && m.ChannelOf(k) == 3, m.IsLfe(k)) << k; // layouts put the LFE on channel 3
    }

    // Fewer than two stored points keep the flat envelope; a source past
    // "SourceNum" keeps what it has.
    Put("SurroundSoundEdit", "SourceNum", "1");
    // "Type" is still stored from the loop, so ReadSettings goes on to the sources. A single point
    // cannot form a line: the stored y = 3 must not appear, and the flat envelope at 50 stays.
    Put("SurroundSoundEdit\\Source\\0\\HorizontalPoints\\", "PointNum", "1");
    Put("SurroundSoundEdit\\Source\\0\\HorizontalPoints\\0\\", "y", "3");
    Put("SurroundSoundEdit\\Source\\0", "Selected", "0");
    // Stored, but beyond the one source that "SourceNum" announces, so source 1 must keep its
    // tick. The same key for source 0 is read.
    Put("SurroundSoundEdit\\Source\\1", "Selected", "0");
    KRSurroundModel m = Model(2);
    ASSERT_TRUE(m.ReadSettings(400, 100));
    EXPECT_EQ(m.sources[0].horizontal.count, 2u);
    EXPECT_EQ(m.sources[0].horizontal.points[0].y, 50);
    EXPECT_FALSE(m.sources[0].selected);
    EXPECT_TRUE(m.sources[1].selected);
}
