// The Equalizer entry: its chunk layout, counts from a file held to the
// arrays, and its stream at the input's rate.

#include "audio/stream/test_sources.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effect_files_helper.h"
#include "effects/processors/equalizer.h"
#include "effects/processors/frequency_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using EqualizerChunks = EffectFiles;

// The count-and-character constructor is needed: a string made from a "\0" literal would end at
// the first zero byte and come out empty.
std::string Zeros(size_t n)
{
    return std::string(n, '\0');
}

// The first and last elements of the arrays are set, so a wrong element size, count or field order
// moves bytes that the comparison sees.
TEST_F(EqualizerChunks, WrittenInTheChunkLayout)
{
    EqualizerProcess p;
    // All four bytes differ, so swapped bytes or swapped x and y would show.
    p.curve.ScreenPoints[0] = {0x0102, 0x0304};
    p.curve.ScreenPoints[63] = {7, 8};
    p.curve.Bands[0] = {1000, -6, 1.5f};
    p.curve.Bands[19] = {-1, 3, 0.25f};
    p.curve.BandCount = 3;
    p.curve.BandMode = 1;
    Write("a", [&](LSDFWriter& w) { p.WriteSettings(w); });

    // 64 screen points of 4 bytes: one set, 62 zero, one set, which is 4 + 248 + 4 = 256.
    std::string screen = sdf::U16(0x0102) + sdf::U16(0x0304) + Zeros(62 * 4) + sdf::U16(7) + sdf::U16(8);
    std::string points =
        sdf::F32(10.0f) + sdf::F32(0.0f) + sdf::F32(20000.0f) + sdf::F32(0.0f) + Zeros(62 * 8);
    // 20 bands of 12 bytes each, in the order centre, gain, q. All 20 are written although
    // BandCount is 3.
    std::string bands = sdf::U32(1000) + sdf::U32(uint32_t(-6)) + sdf::F32(1.5f) + Zeros(18 * 12) +
                        sdf::U32(uint32_t(-1)) + sdf::U32(3) + sdf::F32(0.25f);
    // These sizes check the hand-built blocks themselves, before they are used to judge the
    // writer.
    ASSERT_EQ(screen.size(), 256u);
    ASSERT_EQ(points.size(), 512u);
    ASSERT_EQ(bands.size(), 240u);
    const std::string expected =
        sdf::File(sdf::Header() + sdf::UInt32(8192, 2) + sdf::Raw(8193, screen) + sdf::Raw(8194, points) +
                  sdf::Byte(8195, 1) + sdf::UInt32(8196, 3) + sdf::Raw(8197, bands) + sdf::UInt32(8198, 255) +
                  sdf::UInt32(8199, 255) + sdf::Byte(8200, 1));
    EXPECT_EQ(Bytes("a"), expected);

    EqualizerProcess back;
    // The settings were written at the top level with no container around them, so they are read
    // from the root.
    Read("a", [&](LSDFReader& r, LSDFChunkIterator&) { back.ReadSettings(r, r.Root()); });
    EXPECT_EQ(back.curve.ScreenPoints[0].x, 0x0102);
    EXPECT_EQ(back.curve.ScreenPoints[63].y, 8);
    EXPECT_EQ(back.curve.Bands[0].gain, -6);
    EXPECT_EQ(back.curve.Bands[19].centre, -1);
    EXPECT_EQ(back.curve.Bands[19].q, 0.25f);
    EXPECT_EQ(back.curve.BandCount, 3);
    EXPECT_EQ(back.curve.BandMode, 1);
    EXPECT_EQ(back.curve.Points[1].frequency, 20000.0f);
}

TEST_F(EqualizerChunks, FileValuesStayInsideTheRecord)
{
    // Counts past the arrays, raw blocks shorter and longer than their fields.
    const std::string one_point = sdf::F32(440.0f) + sdf::F32(-12.0f);
    // 4 + 252 + 44 = 300 bytes, 44 more than the 64 screen points hold. The tail is 0x7f so that
    // any of it landing in the record would be noticeable.
    const std::string long_screen = sdf::U16(1) + sdf::U16(2) + Zeros(252) + std::string(44, '\x7f');
    Put("a", sdf::File(sdf::Container(
                 4096, sdf::UInt32(8192, 1000) + sdf::UInt32(8196, 999) + sdf::Raw(8194, one_point) +
                           sdf::Raw(8193, long_screen) + sdf::Byte(8195, 0) + sdf::Raw(8197, "\x05") +
                           sdf::Raw(8198, "\x01") + sdf::UInt32(8199, 0x12345) + sdf::Header(1))));
    EqualizerProcess p;
    // Set beforehand so that a one-byte block shows which bytes it replaces: 0x44 becomes 0x05 and
    // the other three stay.
    p.curve.Bands[0] = {0x11223344, 0, 0.0f};
    Read("a", [&](LSDFReader& r, LSDFChunkIterator& it) { p.ReadSettings(r, it.Current()); });
    // Held to the array sizes: 1000 becomes 64 points and 999 becomes 20 bands.
    EXPECT_EQ(p.curve.PointCount, 64u);
    EXPECT_EQ(p.GetParamCount(), 64);
    EXPECT_EQ(p.curve.BandCount, 20);
    EXPECT_EQ(p.curve.Points[0].frequency, 440.0f);
    EXPECT_EQ(p.curve.Points[0].gain, -12.0f);
    EXPECT_EQ(p.curve.Points[1].frequency, 20000.0f); // beyond the short block
    EXPECT_EQ(p.curve.ScreenPoints[0].y, 2);
    EXPECT_EQ(p.curve.ScreenPoints[63].x, 0); // the long block fills 256 bytes only
    EXPECT_EQ(p.curve.LogFrequencyScale, 0);
    EXPECT_EQ(p.curve.Bands[0].centre, 0x11223305); // one byte replaced
    EXPECT_EQ(p.curve.GraphValues[0], 255);         // too short to read
    // Only the low 16 bits are kept: 0x12345 becomes 0x2345.
    EXPECT_EQ(p.curve.GraphValues[1], 0x2345);
    EXPECT_EQ(p.bypass, 1);

    // Filling the response and rebuilding points from the screen stay in the arrays.
    LFrequencyResponseProcess response;
    // Both walk the arrays by the counts just read, so they depend on those counts having been
    // limited.
    p.curve.FillFrequencyResponse(response, 44100);
    p.curve.ScreenToCurve(500, 250, 10);
}

TEST(EqualizerProcess, StreamsAtTheInputsRate)
{
    EqualizerProcess p;
    EXPECT_EQ(p.GetEditorKind(), 2);
    // Flat to 5 kHz, silent from 5.2 kHz: a 3 kHz sine at 16 kHz passes only
    // when the curve is laid out for 16 kHz.
    p.curve.PointCount = 4;
    // Laid out for 44100 Hz instead, the 5 kHz edge would fall at 5000 * 16000 / 44100, about 1814
    // Hz, and the 3 kHz sine would be lost.
    p.curve.Points[0] = {10, 0};
    p.curve.Points[1] = {5000, 0};
    p.curve.Points[2] = {5200, -60};
    p.curve.Points[3] = {20000, -60};
    const std::vector<float> x = Sine(3000, 16000, 48000, 0.5f);
    LSoundSource out;
    p.CreateStream(out, LSoundSource(new TestBufferSource(16000, 1, x)));
    const std::vector<float> y = ReadFrames(*out, 48000, 8192);
    double in = 0, got = 0;
    // The kernel reaches 2047 frames to each side, so frames near the ends mix in silence.
    // Skipping 8192 at the start and 8000 at the end leaves only the steady part.
    for (size_t i = 8192; i < 40000; ++i) {
        in += double(x[i]) * x[i];
        got += double(y[i]) * y[i];
    }
    EXPECT_NEAR(10 * std::log10(got / in), 0.0, 0.5);

    // A single point at -6 dB scales everything.
    EqualizerProcess half;
    half.curve.PointCount = 1;
    half.curve.Points[0] = {500, -6};
    const std::vector<float> n = Noise(6000, 2);
    half.CreateStream(out, LSoundSource(new TestBufferSource(44100, 1, n)));
    const std::vector<float> z = ReadFrames(*out, 6000, 1000);
    // -6 dB is 10^(-6/20) = 0.50118723. A constant response is a single scaled impulse, so even
    // the first and last frames can be compared.
    for (size_t i = 0; i < n.size(); ++i)
        ASSERT_NEAR(z[i], n[i] * 0.50118723f, 1e-5) << i;

    std::unique_ptr<LSoundProcess> copy(half.Clone());
    EXPECT_EQ(static_cast<EqualizerProcess&>(*copy).curve.Points[0].gain, -6.0f);
    EXPECT_EQ(copy->GetTypeId(), 9);
}

} // namespace
