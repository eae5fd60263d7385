/*
 * Checks that LDeclipSource rebuilds the clipped runs it is given and passes the other samples
 * through bit for bit. Crests of known shape are cut at 0.8, read through the source and compared
 * with the uncut curve; a table then spoils one property of the flanks at a time and expects the
 * run to stay as it was. Further tests show that neither the request size nor a seek changes the
 * output. The last ones cover ReadStreamBlocks: its block order, cancellation and return codes.
 */
#include "audio/analysis/declip_source.h"

#include "audio/stream/test_sources.h"
#include "core/threads/task_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

constexpr float kClip = 0.8f;

// A parabolic crest 1 - c (t - m)^2 clipped at 0.8, on a mono line of n frames.
struct Crest
{
    std::vector<float> truth;
    std::vector<float> clipped;
    LClipEvent run{0, 0};
};

// With the defaults the curve reaches 0.8 within about 6.3 frames of 40.3, so the run is frames 34
// to 46, 13 in all. The sign is applied after the comparison with kClip, so a trough gets the same
// run as the crest it mirrors.
Crest MakeCrest(LSoundTime n = 80, double m = 40.3, double c = 0.005, float sign = 1.0f)
{
    Crest k;
    for (LSoundTime i = 0; i < n; ++i) {
        const float v = float(1.0 - c * (double(i) - m) * (double(i) - m));
        k.truth.push_back(sign * v);
        k.clipped.push_back(sign * std::min(v, kClip));
        if (v >= kClip) {
            // The first frame is taken once. A parabola has one crest, so the frames counted after
            // it are contiguous.
            if (k.run.length == 0)
                k.run.firstFrame = i;
            ++k.run.length;
        }
    }
    return k;
}

// Reads the whole stream through an LDeclipSource in requests of the given block size and checks
// the status at the end, so callers need to compare samples only. The block size is in frames,
// while x holds interleaved samples.
std::vector<float> Declip(const std::vector<float>& x, uint8_t channels,
                          std::vector<std::vector<LClipEvent>> runs, LSoundTime block = 8192)
{
    LSoundSource in(new TestBufferSource(44100, channels, x));
    LDeclipSource s(in, std::move(runs));
    std::vector<float> out = ReadAll(s, LSoundTime(x.size() / channels), block);
    EXPECT_EQ(s.GetStatus(), kStreamOk);
    return out;
}

TEST(DeclipRepair, CrestIsRebuiltAboveTheClipLevelAndJoinsItsFlanks)
{
    // Multiplying by the sign turns a trough upwards again, so the same bounds serve both
    // polarities.
    for (float sign : {1.0f, -1.0f}) {
        Crest k = MakeCrest(80, 40.3, 0.005, sign);
        // Guards the loops below, which would prove nothing on an empty or tiny run.
        ASSERT_GT(k.run.length, 8);
        std::vector<float> y = Declip(k.clipped, 1, {{k.run}});
        const LSoundTime s = k.run.firstFrame, e = s + k.run.length;
        double top = 0;
        for (LSoundTime i = s; i < e; ++i) {
            EXPECT_GE(sign * y[size_t(i)], kClip) << i; // never below the clip level
            EXPECT_NEAR(y[size_t(i)], k.truth[size_t(i)], 0.03) << i;
            top = std::max(top, double(sign * y[size_t(i)]));
        }
        EXPECT_GT(top, 0.95); // the peak comes back
        for (LSoundTime i = 0; i < LSoundTime(y.size()); ++i) {
            if (i < s || i >= e) {
                ASSERT_EQ(y[size_t(i)], k.clipped[size_t(i)]) << i; // bit for bit outside the run
            }
        }
        // The join continues the flank's step on both ends.
        EXPECT_NEAR(sign * (y[size_t(s)] - y[size_t(s - 1)]), sign * (y[size_t(s - 1)] - y[size_t(s - 2)]),
                    0.02);
        // Both steps are taken walking outwards from the run. On the true curve they are about
        // 0.062 (frame 46 to 47) and 0.072 (47 to 48), so a join that follows it stays within
        // 0.02.
        EXPECT_NEAR(sign * (y[size_t(e - 1)] - y[size_t(e)]), sign * (y[size_t(e)] - y[size_t(e + 1)]), 0.02);
    }
}

TEST(DeclipRepair, EachShapeTestCanRefuseTheCurve)
{
    struct Case
    {
        const char* what;
        // May edit the samples or replace the whole crest. The run handed to Declip is read after
        // the change, so a replaced crest brings its own run along.
        std::function<void(Crest&)> change;
        bool repaired;
    };
    const Case cases[] = {
        {"baseline", [](Crest&) {}, true},
        {"run starts at frame 2",
         [](Crest& k) {
             // A crest centred on 8.3 reaches the clip level from frame 2 to 14, which leaves two
             // samples in front of the run; the edits below reach back four.
             k = MakeCrest(80, 8.3);
             EXPECT_EQ(k.run.firstFrame, 2);
         },
         false},
        {"end margin", [](Crest& k) { k.clipped.resize(size_t(k.run.firstFrame + k.run.length + 3)); },
         false},
        {"neighbour before at the clip level",
         [](Crest& k) { k.clipped[size_t(k.run.firstFrame - 1)] = kClip; }, false},
        {"neighbour after above the clip level",
         [](Crest& k) { k.clipped[size_t(k.run.firstFrame + k.run.length)] = 0.9f; }, false},
        {"flat slope before",
         [](Crest& k) { k.clipped[size_t(k.run.firstFrame - 3)] = k.clipped[size_t(k.run.firstFrame - 4)]; },
         false},
        {"slope after turns",
         [](Crest& k) {
             // The first frame after the run. Raising the fourth sample above the third makes a
             // flank that should keep falling turn upwards.
             const size_t a = size_t(k.run.firstFrame + k.run.length);
             k.clipped[a + 3] = k.clipped[a + 2] + 0.01f;
         },
         false},
        {"slopes beyond a factor of 2",
         [](Crest& k) {
             // The outermost step before the run gets much steeper.
             k.clipped[size_t(k.run.firstFrame - 4)] -= 0.2f;
         },
         false},
        {"measured curvature not a peak",
         [](Crest& k) {
             // Steps of 0.06, 0.07, 0.08 into the clip: convex, within a factor of 2.
             const size_t s = size_t(k.run.firstFrame);
             // Steps that grow towards the clip bend the flank upwards, while the side of a crest
             // has to bend downwards.
             k.clipped[s - 1] = 0.79f;
             k.clipped[s - 2] = 0.71f;
             k.clipped[s - 3] = 0.64f;
             k.clipped[s - 4] = 0.58f;
         },
         false},
        {"curvatures beyond a factor of 4",
         [](Crest& k) {
             // A straight flank before the run: measured curvature near 0.
             const size_t s = size_t(k.run.firstFrame);
             // The extra 0.0001 makes the steps into the clip 0.0701, 0.07 and 0.07. The bend
             // keeps the direction of a crest, so it is its size that is out of range: the
             // unspoiled flank changes by 0.01 from step to step.
             for (size_t j = 1; j <= 4; ++j)
                 k.clipped[s - j] = kClip - 0.01f - 0.07f * float(j - 1) - (j == 4 ? 0.0001f : 0.0f);
         },
         false},
    };
    for (const Case& c : cases) {
        // A fresh crest for each case, so that one change does not carry over into the next.
        Crest k = MakeCrest();
        c.change(k);
        std::vector<float> y = Declip(k.clipped, 1, {{k.run}});
        ASSERT_EQ(y.size(), k.clipped.size());
        // An exact comparison is enough here, because a refused run comes out with its samples
        // untouched.
        const bool changed = y != k.clipped;
        EXPECT_EQ(changed, c.repaired) << c.what;
    }
}

TEST(DeclipRepair, RunOfTheClippingScanOnAStereoSine)
{
    // Left: a slow sine clipped at 0.8; right: an unclipped tone that must pass untouched.
    const LSoundTime n = 4000;
    std::vector<float> x(static_cast<size_t>(n) * 2), truth(static_cast<size_t>(n));
    for (LSoundTime i = 0; i < n; ++i) {
        // A period of 400 frames gives ten periods and so 20 crests and troughs; the bound of 15
        // below leaves some slack.
        truth[size_t(i)] = float(std::sin(2 * std::numbers::pi * double(i) / 400.0));
        x[size_t(i) * 2] = std::clamp(truth[size_t(i)], -kClip, kClip);
        x[size_t(i) * 2 + 1] = 0.3f * float(std::sin(double(i) * 0.37));
    }
    LSoundSource scan(new TestBufferSource(44100, 2, x));
    std::vector<std::vector<LClipEvent>> lists;
    ASSERT_EQ(DetectClipping(nullptr, scan.Get(), &lists), 0);
    ASSERT_EQ(lists.size(), 2u);
    ASSERT_GE(lists[0].size(), 15u); // crests and troughs
    EXPECT_TRUE(lists[1].empty());
    const std::vector<std::vector<LClipEvent>> runs = lists;
    std::vector<float> y = Declip(x, 2, lists, 1000);
    int repaired = 0;
    for (const LClipEvent& r : runs[0]) {
        double top = 0;
        for (LSoundTime i = r.firstFrame; i < r.firstFrame + r.length; ++i) {
            EXPECT_NEAR(y[size_t(i) * 2], truth[size_t(i)], 0.05);
            top = std::max(top, double(std::fabs(y[size_t(i) * 2])));
        }
        // The input stops at 0.8 in magnitude, so a top above 0.9 shows that this run was rebuilt
        // and not passed through.
        repaired += top > 0.9 ? 1 : 0;
    }
    EXPECT_EQ(repaired, int(runs[0].size()));
    for (LSoundTime i = 0; i < n; ++i)
        ASSERT_EQ(y[size_t(i) * 2 + 1], x[size_t(i) * 2 + 1]);
}

TEST(DeclipRepair, RunsAcrossReadBoundariesJoinWithoutASeam)
{
    // The first run covers frames 34 to 46 and the second 141 to 160. The halves are joined at
    // frame 100, clear of both.
    Crest a = MakeCrest(200, 40.3), b = MakeCrest(200, 150.7, 0.002);
    std::vector<float> x(200);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = i < 100 ? a.clipped[i] : b.clipped[i];
    std::vector<LClipEvent> runs = {a.run, b.run};
    std::vector<float> whole = Declip(x, 1, {runs}, 200);
    // Without this check a source that repaired nothing would pass the comparisons below.
    ASSERT_NE(whole, x);
    // Requests of 41 and 45 frames end inside the first run and one of 150 inside the second; the
    // small sizes cut both runs many times.
    for (LSoundTime block : {1, 3, 7, 41, 45, 64, 150}) {
        EXPECT_EQ(Declip(x, 1, {runs}, block), whole) << block;
    }
}

TEST(DeclipRepair, SeekDropsWaitingSamplesAndFindsTheRun)
{
    Crest k = MakeCrest();
    std::vector<float> whole = Declip(k.clipped, 1, {{k.run}});
    LSoundSource in(new TestBufferSource(44100, 1, k.clipped));
    LDeclipSource s(in, {{k.run}});
    // 37 frames, so the read stops three frames into the run.
    std::vector<float> part(static_cast<size_t>(k.run.firstFrame + 3));
    s.Read(part.data(), LSoundTime(part.size())); // leaves repaired samples waiting
    // The targets are frame 38 inside the run, the start of the stream, and frame 49 just behind
    // the run. Samples still waiting from the earlier read would show up as a shifted result.
    for (LSoundTime at : {k.run.firstFrame + 4, LSoundTime(0), k.run.firstFrame + k.run.length + 2}) {
        s.Seek(at);
        EXPECT_EQ(s.GetPosition(), at);
        std::vector<float> y = ReadAll(s, LSoundTime(whole.size()) - at, 9);
        EXPECT_EQ(y, std::vector<float>(whole.begin() + at, whole.end())) << at;
    }
}

TEST(DeclipRepair, FailedInputPassesItsStatusOn)
{
    Crest k = MakeCrest();
    // The raw pointer is kept because FailWith has to be reached after the source has been
    // wrapped.
    auto* src = new TestBufferSource(44100, 1, k.clipped);
    LSoundSource in(src);
    LDeclipSource s(in, {{k.run}});
    src->FailWith(kStreamCannotOpen);
    std::vector<float> y(10);
    s.Read(y.data(), 10);
    EXPECT_EQ(s.GetStatus(), kStreamCannotOpen);
}

TEST(ReadStreamBlocksTest, RemainderFirstThenWholeBlocksWithCancellation)
{
    auto* src = new TestBufferSource(44100, 2, std::vector<float>(2 * 20000, 0.5f));
    LSoundSource in(src);
    std::vector<LSoundTime> requests;
    // Notes the frame count of each request, which shows how the read was divided.
    src->on_read = [&](TestBufferSource& s) { requests.push_back(s.last_request); };
    std::vector<float> buf(2 * 20000, 0.0f);
    TestCancelContext never;
    EXPECT_EQ(ReadStreamBlocks(&never, src, buf.data(), buf.size(), 20000), 0);
    // 20000 % 8192 is 3616, and 3616 + 8192 + 8192 makes 20000. With the remainder first, the
    // reads after it are whole blocks.
    EXPECT_EQ(requests, (std::vector<LSoundTime>{20000 % 8192, 8192, 8192}));
    // One cancellation question per block.
    EXPECT_EQ(never.asked, 3);
    EXPECT_EQ(buf.back(), 0.5f);

    src->Seek(0);
    requests.clear();
    // Lets one block through and then cancels, so the call returns 1 after a single request.
    TestCancelContext after_one(1);
    EXPECT_EQ(ReadStreamBlocks(&after_one, src, buf.data(), buf.size(), 20000), 1);
    EXPECT_EQ(requests.size(), 1u);
}

TEST(ReadStreamBlocksTest, RefusesWhatItCannotFill)
{
    auto* src = new TestBufferSource(44100, 2, std::vector<float>(200, 0.5f));
    LSoundSource in(src);
    std::vector<float> buf(200);
    EXPECT_EQ(ReadStreamBlocks(nullptr, nullptr, buf.data(), 200, 10), 2);
    EXPECT_EQ(ReadStreamBlocks(nullptr, src, nullptr, 200, 10), 2);
    EXPECT_EQ(ReadStreamBlocks(nullptr, src, buf.data(), 199, 100), 2); // 100 stereo frames need 200
    EXPECT_EQ(ReadStreamBlocks(nullptr, src, buf.data(), 200, 100), 0);
    src->FailWith(kStreamCannotOpen);
    EXPECT_EQ(ReadStreamBlocks(nullptr, src, buf.data(), 200, 10), 2);
}

} // namespace
