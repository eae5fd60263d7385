// The Graphic Compressor: its curve kept in ascending input order, the six
// built-in curves, chunks (assembled by hand from the file format), the
// chain window's editor kind and size, and the stream it builds.

#include "audio/stream/test_sources.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effect_files_helper.h"
#include "effects/processors/effect_registry.h"
#include "effects/processors/graphic_compressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using GraphicCompressorChunks = EffectFiles;

// Pairs can be compared as a whole list, so order and count are checked along with the values. In
// this effect a point's frequency field holds the input level and its gain field the output level,
// both in dB.
std::vector<std::pair<float, float>> PairsOf(const std::vector<LEQPoint>& p)
{
    std::vector<std::pair<float, float>> v;
    for (const LEQPoint& q : p)
        v.push_back({q.frequency, q.gain});
    return v;
}

// One curve point as it stands in a file: a container of its own with the input level first, then
// the output level.
std::string Point(float in, float out)
{
    return sdf::Container(8192, sdf::Float(4097, in) + sdf::Float(4098, out));
}

// A new point goes behind those with the same input level: (-30, -25) lands after (-30, -20), and
// (0, -12) after (0, 0), although all arrive out of order.
TEST(GraphicCompressor, PointsKeepAscendingInputAndArrivalOrder)
{
    GraphicCompressorProcess p;
    // Needed first, because a new object already holds the points (-60, -60) and (0, 0).
    p.ClearPoints();
    p.AddPoint(0, 0);
    p.AddPoint(-60, -60);
    p.AddPoint(-30, -20);
    p.AddPoint(0, -12);
    p.AddPoint(-30, -25);
    using P = std::vector<std::pair<float, float>>;
    EXPECT_EQ(PairsOf(p.Points()), (P{{-60, -60}, {-30, -20}, {-30, -25}, {0, 0}, {0, -12}}));
}

TEST(GraphicCompressor, BuiltInCurves)
{
    using P = std::vector<std::pair<float, float>>;
    GraphicCompressorProcess p;
    // Set before the preset is applied, to show which of the two it resets: low goes back to 0,
    // middle keeps its -5.
    p.middle = LdB<signed char>(-5);
    p.low = LdB<signed char>(3);
    p.ApplyPreset(4);
    // Equal input levels are kept, not merged. Of the two points at 0 dB the first, with -12 out,
    // is the one that counts.
    EXPECT_EQ(PairsOf(p.Points()), (P{{-60, -60}, {-60, -60}, {-40, -40}, {-20, -20}, {-12, -12}, {0, -12}, {0, 0}}));
    EXPECT_EQ(p.preset, 4u);
    EXPECT_EQ(p.block_mode, 0) << "a peak response: a gain per sample";
    EXPECT_EQ(p.attack, 1u);
    EXPECT_EQ(p.release, 20u);
    EXPECT_EQ(p.lookahead, 0u);
    EXPECT_EQ(p.window, 20u);
    EXPECT_EQ(p.low.value, 0);
    EXPECT_EQ(p.middle.value, -5); // stays

    // What 0 dB in gives (the fifth point), the expander's knee, and the times.
    struct Case
    {
        int index;
        float out_at_0;
        uint32_t attack, release;
        uint8_t peak;
    } cases[] = {{1, -13.333333f, 1, 500, 1}, {2, -10, 200, 500, 0}, {3, -24, 20, 500, 0},
                 {4, -12, 1, 20, 1},          {5, -6, 20, 500, 0},   {6, 0, 20, 500, 0}};
    for (const Case& c : cases) {
        const std::vector<LEQPoint> pts = DRCFactoryPresetPoints(c.index);
        // Stops here on a wrong size, so that the scan below does not run on an empty list.
        ASSERT_EQ(pts.size(), 7u) << c.index;
        // The first point at 0 dB in ends the last pair the table uses.
        size_t first0 = 0;
        // The scan ends only at an input level of exactly 0, so every built-in curve must contain
        // such a point.
        while (pts[first0].frequency != 0.0f)
            ++first0;
        EXPECT_NEAR(pts[first0].gain, c.out_at_0, 1e-4) << c.index;
        // The table of times is indexed directly by the same 1 to 6 as the curves, with no shift
        // by one.
        const DRCFactoryPreset& row = DRCFactoryPresets()[c.index];
        EXPECT_EQ(row.attack, c.attack) << c.index;
        EXPECT_EQ(row.release, c.release) << c.index;
        EXPECT_EQ(row.peak_response, c.peak) << c.index;
    }
    const std::vector<LEQPoint> expander = DRCFactoryPresetPoints(6);
    EXPECT_NEAR(expander[1].frequency, -44.0f, 1e-5);
    EXPECT_EQ(expander[1].gain, -60.0f);

    // Indexes outside 1..6 change nothing.
    for (int bad : {0, -1, 7, 100, 1 << 30}) {
        // 0 and 7 lie just outside the range, and 1 << 30 would reach far beyond the table if it
        // were used as an index. The object keeps its two default points and kNoPreset.
        GraphicCompressorProcess q;
        q.ApplyPreset(bad);
        EXPECT_EQ(PairsOf(q.Points()), (P{{-60, -60}, {0, 0}})) << bad;
        EXPECT_EQ(q.preset, GraphicCompressorProcess::kNoPreset) << bad;
        EXPECT_TRUE(DRCFactoryPresetPoints(bad).empty()) << bad;
    }
}

TEST(GraphicCompressor, IdentityCloneAndEditor)
{
    std::unique_ptr<LSoundProcess> made(CreateSoundProcess(23));
    // A dynamic_cast, so that an object of another class made for id 23 gives null and not a wrong
    // read.
    auto* p = dynamic_cast<GraphicCompressorProcess*>(made.get());
    ASSERT_NE(p, nullptr);
    char name[260];
    p->GetName(name, sizeof name);
    EXPECT_STREQ(name, "Graphic Compressor");
    EXPECT_EQ(p->GetEditorKind(), 5);
    uint32_t w = 0, h = 0;
    p->GetEditorSize(&w, &h);
    EXPECT_EQ(w, 500u);
    EXPECT_EQ(h, 250u);

    p->ApplyPreset(3);
    p->second_flag = 1;
    p->lookahead = 7;
    p->high = LdB<signed char>(-9);
    std::unique_ptr<LSoundProcess> c(p->Clone());
    auto* q = dynamic_cast<GraphicCompressorProcess*>(c.get());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(PairsOf(q->Points()), PairsOf(p->Points()));
    EXPECT_EQ(q->preset, 3u);
    EXPECT_EQ(q->block_mode, 1);
    EXPECT_EQ(q->second_flag, 1);
    EXPECT_EQ(q->attack, 20u);
    EXPECT_EQ(q->release, 500u);
    EXPECT_EQ(q->lookahead, 7u);
    EXPECT_EQ(q->window, 20u);
    EXPECT_EQ(q->high.value, -9);
}

TEST(GraphicCompressor, StreamTableFromTheCurve)
{
    GraphicCompressorProcess p;
    LSoundSource in(new TestBufferSource(44100, 2, Noise(4000, 1), 1.0f));
    LSoundSource out;
    p.CreateStream(out, in);
    auto* s = dynamic_cast<CurveCompressorStream*>(out.Get());
    ASSERT_NE(s, nullptr);
    // The default window of 20 ms at 44100 Hz is 44100 * 20 / 1000 = 882 frames. The default curve
    // gives out what comes in, so each gain in the table is 1.
    EXPECT_EQ(s->BlockFrames(), 882);
    for (int k = 0; k < kCurveTableSize; ++k)
        ASSERT_FLOAT_EQ(s->GainTable()[k], 1.0f) << k;

    // Three points between -30 and -10 dB: still a whole table of finite gains.
    p.ClearPoints();
    p.AddPoint(-30, -30);
    p.AddPoint(-20, -26);
    p.AddPoint(-10, -10);
    // A window of 0 must still give blocks of one frame, not none.
    p.window = 0; // one-frame blocks
    p.CreateStream(out, in);
    // The earlier pointer belonged to the stream that out held before, so it has to be fetched
    // again after CreateStream replaces it.
    s = dynamic_cast<CurveCompressorStream*>(out.Get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->BlockFrames(), 1);
    for (int k = 0; k < kCurveTableSize; ++k)
        ASSERT_TRUE(std::isfinite(s->GainTable()[k])) << k;
    // Two channels, interleaved, for 100 frames.
    std::vector<float> y(2 * 100);
    s->Read(y.data(), 100);
    for (float v : y)
        ASSERT_TRUE(std::isfinite(v));
}

TEST_F(GraphicCompressorChunks, WrittenInOrderAndRead)
{
    GraphicCompressorProcess p;
    Write("a", [&](LSDFWriter& w) { p.WriteSettings(w); });
    // The bytes of a new object. The preset 4294967295 is the unsigned form of -1 and stands for
    // no preset. Each curve point follows the plain values in a container of its own.
    EXPECT_EQ(Bytes("a"),
              sdf::File(sdf::Header(0, 0) + sdf::UInt32(12288, 4294967295u) + sdf::Byte(12289, 1) +
                        sdf::Byte(12290, 0) + sdf::UInt32(12291, 20) + sdf::UInt32(12292, 500) +
                        sdf::UInt32(12293, 0) + sdf::UInt32(12294, 20) + sdf::UInt32(12295, 0) +
                        sdf::UInt32(12296, 0) + sdf::UInt32(12297, 0) + Point(-60, -60) + Point(0, 0)));

    // The points are out of order and mixed with the other chunks, one of them has no output
    // level, 9999 is an id the effect does not know, and the header comes last. None of this may
    // stop the rest from being read.
    Put("b", sdf::File(sdf::Container(
                 1, Point(0, 0) + sdf::UInt32(12295, uint32_t(-200)) + Point(-60, -60) + sdf::UInt32(12296, 300) +
                        sdf::Raw(12297, "\x05") + Point(-30, -20) + sdf::UInt32(12288, 2) + sdf::Byte(12289, 0) +
                        sdf::Byte(12290, 7) + sdf::UInt32(12291, 3) + sdf::UInt32(12292, 4) +
                        sdf::UInt32(12293, 5) + sdf::UInt32(12294, 6) +
                        sdf::Container(8192, sdf::Float(4097, -10)) + sdf::UInt32(9999, 1) + sdf::Header(1, 8))));
    GraphicCompressorProcess q;
    // Not 0 beforehand, so the 0 expected below shows that the one-byte chunk overwrites the old
    // level and does not leave it alone.
    q.high = LdB<signed char>(-4);
    Read("b", [&](LSDFReader& r, LSDFChunkIterator& it) { q.ReadSettings(r, it.Current()); });
    using P = std::vector<std::pair<float, float>>;
    // The points read replace the default ones: (-60, -60) and (0, 0) appear once each. The point
    // without an output level gets 0.
    EXPECT_EQ(PairsOf(q.Points()), (P{{-60, -60}, {-30, -20}, {-10, 0}, {0, 0}}));
    // Levels are limited to -127..127 before they go into a signed char: -200 becomes -127, not
    // -128, and 300 becomes 127.
    EXPECT_EQ(q.low.value, -127);
    EXPECT_EQ(q.middle.value, 127);
    EXPECT_EQ(q.high.value, 0); // a short chunk reads 0
    EXPECT_EQ(q.preset, 2u);
    EXPECT_EQ(q.block_mode, 0);
    // Any byte other than 0 is expected to read as 1; the file holds 7.
    EXPECT_EQ(q.second_flag, 1);
    EXPECT_EQ(q.attack, 3u);
    EXPECT_EQ(q.release, 4u);
    EXPECT_EQ(q.lookahead, 5u);
    EXPECT_EQ(q.window, 6u);
    EXPECT_EQ(q.bypass, 1);
    EXPECT_EQ(q.value, 8u);

    // Round trip of a built-in curve.
    GraphicCompressorProcess r;
    r.ApplyPreset(6);
    r.middle = LdB<signed char>(-127);
    // WriteSettings opens no container itself, so one is put around it here. That container is
    // what the iterator's Current() then hands to ReadSettings.
    Write("c", [&](LSDFWriter& w) {
        w.BeginContainer(1);
        r.WriteSettings(w);
        w.EndContainer(1);
    });
    GraphicCompressorProcess back;
    Read("c", [&](LSDFReader& rd, LSDFChunkIterator& it) { back.ReadSettings(rd, it.Current()); });
    // Exact equality is right even for computed points such as the knee near -44 dB, because the
    // floats are stored bit for bit.
    EXPECT_EQ(PairsOf(back.Points()), PairsOf(r.Points()));
    EXPECT_EQ(back.preset, 6u);
    EXPECT_EQ(back.middle.value, -127);
}

} // namespace
