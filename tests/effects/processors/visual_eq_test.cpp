// The Visual EQ effect: point order, the chunk layout inside a chain entry,
// the point-mode response and the untouched sound of an empty curve.

#include "audio/stream/test_sources.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effect_files_helper.h"
#include "effects/processors/effect_registry.h"
#include "effects/processors/frequency_response.h"
#include "effects/processors/sound_process_multi.h"
#include "effects/processors/visual_eq.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <utility>

namespace {

using VisualEQChunks = EffectFiles;
using Pairs = std::vector<std::pair<float, float>>;

Pairs PointsOf(const VisualEQProcess& p)
{
    Pairs v;
    for (const LEQPoint& q : p.Points())
        v.emplace_back(q.frequency, q.gain);
    return v;
}

std::string Point(float f, float g)
{
    return sdf::Container(8192, sdf::Float(4097, f) + sdf::Float(4098, g));
}

TEST(VisualEQProcess, MadeWithTwoFlatPointsAndKeepsArrivalOrder)
{
    VisualEQProcess p;
    EXPECT_EQ(PointsOf(p), (Pairs{{10, 0}, {20000, 0}}));
    EXPECT_EQ(p.log_scale, 0);
    EXPECT_EQ(p.preset, 0xFFFFFFFFu);
    EXPECT_EQ(p.GetEditorKind(), 4);
    char name[32];
    p.GetName(name, sizeof name);
    EXPECT_STREQ(name, "Visual EQ");

    p.ClearPoints();
    for (auto [f, g] : Pairs{{500, 1}, {100, 2}, {500, 3}, {20000, 4}, {500, 5}, {5, 6}})
        p.AddPoint(f, g);
    EXPECT_EQ(PointsOf(p), (Pairs{{5, 6}, {100, 2}, {500, 1}, {500, 3}, {500, 5}, {20000, 4}}));

    // The array grows past its first 128 entries.
    for (int i = 0; i < 300; ++i)
        p.AddPoint(float(1000 + i), -1);
    EXPECT_EQ(p.Points().size(), 306u);

    p.ApplyPreset(3);
    p.bypass = 1;
    p.log_scale = 1;
    std::unique_ptr<LSoundProcess> copy(p.Clone());
    auto& c = static_cast<VisualEQProcess&>(*copy);
    EXPECT_EQ(PointsOf(c), PointsOf(p));
    EXPECT_EQ(c.preset, 0xFFFFFFFFu);
    EXPECT_EQ(c.bypass, 0);
    EXPECT_EQ(c.log_scale, 0);
    EXPECT_EQ(p.FindMatchingPreset(), 3);
}

TEST_F(VisualEQChunks, ChainEntryWrittenDescendingReadsAscending)
{
    // No container of the effect's own: the entry's 4096 holds the chunks.
    const std::string body = sdf::Header(0, 7) + sdf::Container(4102, sdf::UInt32(4103, 2)) +
                             sdf::Byte(4099, 1) + Point(20000, -3) + Point(5000, 6) + Point(1000, -6) +
                             Point(50, 2);
    Put("chain.ecf", sdf::File(sdf::Entry(12, body)));
    KRSoundProcessMulti chain;
    Read("chain.ecf", [&](LSDFReader& r, LSDFChunkIterator& it) { chain.ReadProcesses(r, it); });
    ASSERT_EQ(chain.Count(), 1u);
    ASSERT_EQ(chain.First()->GetTypeId(), 12);
    auto& v = static_cast<VisualEQProcess&>(*chain.First());
    EXPECT_EQ(PointsOf(v), (Pairs{{50, 2}, {1000, -6}, {5000, 6}, {20000, -3}}));
    EXPECT_EQ(v.preset, 2u);
    EXPECT_EQ(v.log_scale, 1);
    EXPECT_EQ(v.value, 7u);

    // Written back: the ascending points after header, preset and axis.
    Write("again.ecf", [&](LSDFWriter& w) { chain.WriteProcesses(w); });
    EXPECT_EQ(Bytes("again.ecf"),
              sdf::File(sdf::Entry(12, sdf::Header(0, 7) + sdf::Container(4102, sdf::UInt32(4103, 2)) +
                                           sdf::Byte(4099, 1) + Point(50, 2) + Point(1000, -6) +
                                           Point(5000, 6) + Point(20000, -3))));

    // Without a preset there is no 4102; a missing 4099 keeps the axis; a
    // point with a missing or short value reads it as 0.
    VisualEQProcess fresh;
    Write("fresh.ecf", [&](LSDFWriter& w) { fresh.WriteSettings(w); });
    EXPECT_EQ(Bytes("fresh.ecf"),
              sdf::File(sdf::Header() + sdf::Byte(4099, 0) + Point(10, 0) + Point(20000, 0)));
    Put("odd.ecf", sdf::File(sdf::Container(8192, sdf::Float(4098, -4)) +
                             sdf::Container(8192, sdf::Float(4097, 300) + sdf::Raw(4098, "\x01")) +
                             sdf::UInt32(5000, 1)));
    VisualEQProcess odd;
    odd.log_scale = 1;
    Read("odd.ecf", [&](LSDFReader& r, LSDFChunkIterator&) { odd.ReadSettings(r, r.Root()); });
    EXPECT_EQ(PointsOf(odd), (Pairs{{0, -4}, {300, 0}}));
    EXPECT_EQ(odd.log_scale, 1);
}

TEST(VisualEQProcess, PointModeResponse)
{
    std::array<double, kResponseBins> g{};
    VisualEQProcess flat;
    flat.FillResponse(g.data(), 44100);
    for (double v : g)
        ASSERT_NEAR(v, 100.0, 1e-9);

    // Both points at -6 dB: every bin, those below 1000 Hz too.
    VisualEQProcess low;
    low.ClearPoints();
    low.AddPoint(1000, -6);
    low.AddPoint(20000, -6);
    low.FillResponse(g.data(), 44100);
    for (int k = 0; k < kResponseBins; ++k)
        ASSERT_NEAR(g[k], 100 * std::pow(10.0, -0.3), 1e-3) << k;

    // Equal frequencies make a step: bin k is k x 44100 / 4098 Hz, so 1000 Hz
    // is bin 92 and 990 Hz bin 91; the second segment restarts at bin 91.
    VisualEQProcess step;
    step.ClearPoints();
    step.AddPoint(100, 0);
    step.AddPoint(1000, 0);
    step.AddPoint(1000, -20);
    step.AddPoint(20000, -20);
    step.FillResponse(g.data(), 44100);
    EXPECT_NEAR(g[50], 100.0, 1e-3);
    EXPECT_NEAR(g[90], 100.0, 1e-3);
    for (int k : {91, 92, 500, 2048})
        EXPECT_NEAR(g[k], 10.0, 1e-3) << k;
}

TEST(VisualEQProcess, EmptyCurvePassesTheInputAndPointsFilter)
{
    const std::vector<float> x = Sine(440, 44100, 44100, 0.5f);
    LSoundSource input(new TestBufferSource(44100, 1, x));
    VisualEQProcess none;
    none.ClearPoints();
    LSoundSource out;
    none.CreateStream(out, input);
    EXPECT_EQ(out.Get(), input.Get());
    const std::vector<float> y = ReadFrames(*out, 44100, 1000);
    ASSERT_EQ(y.size(), x.size());
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(y[i], x[i]) << i;

    // A curve at -6 dB everywhere scales the sine by 10^(-6/20).
    VisualEQProcess low;
    low.ClearPoints();
    low.AddPoint(1000, -6);
    low.AddPoint(20000, -6);
    low.CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, x)));
    const std::vector<float> z = ReadFrames(*out, 44100, 4096);
    for (size_t i = 5000; i < 40000; i += 97)
        ASSERT_NEAR(z[i], x[i] * std::pow(10.0f, -0.3f), 2e-4) << i;
}

} // namespace
