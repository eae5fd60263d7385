// The time-code overlay over solid frames with a sox-made sine as the meter's
// sound (fonts pinned to DejaVu), the scale filter and the display aspect.
// The 25th frame of a 25 fps export is kept as a PNG in snapshots/ for a
// person to look at.

#include "video/export/timecode_overlay.h"

#include "audio/io/wave/wave_file.h"
#include "image/codecs/image_files.h"
#include "image/processing/software_gl_fixture.h"
#include "pinned_fonts.h"
#include "run_tool.h"
#include "video/pipeline/solid_color_frame_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(TimecodeOverlayText, FormatAndLevel)
{
    // The counter is the frame's one-based number, so the text tells when that frame ends: frame
    // 26 at 25 fps reads 1.04 s. The row of 30 at 29.97 expects .03 although 30 / 29.97 is about
    // 1.001 s, so the hundredths are not the plain quotient.
    const struct
    {
        int32_t counter;
        double rate;
        const char* text;
    } codes[] = {
        {1, 25, "00:00:00.04"}, {25, 25, "00:00:01.00"},    {26, 25, "00:00:01.04"},
        {1, 30, "00:00:00.03"}, {91538, 25, "01:01:01.52"}, {30, 29.97, "00:00:01.03"},
    };
    for (const auto& c : codes)
        EXPECT_EQ(FormatTimeCode(c.counter, c.rate), c.text) << c.counter << " at " << c.rate;

    // trunc(10 log10(2 x mean square)) within -127..127.
    const struct
    {
        // A full-scale sine has a mean square of 0.5, and the factor 2 puts it at level 0. 0.004
        // gives 10 log10(0.008) = -20.97 and must read -20, so the cut is towards zero, not down.
        // A mean square of 0 has no finite logarithm and lands on the lower limit.
        float meanSquare;
        int level;
    } levels[] = {{0.0f, -127},  {0.5f, 0},      {0.25f, -3}, {0.00005f, -40},
                  {0.004f, -20}, {1e-20f, -127}, {50.0f, 20}, {1e20f, 127}};
    for (const auto& l : levels)
        EXPECT_EQ(MeterLevelOf(l.meanSquare), l.level) << l.meanSquare;
}

class ToolFolder
{
public:
    ToolFolder()
    {
        // mkdtemp writes the final letters into this array, so it cannot be a pointer to a string
        // literal.
        char name[] = "/tmp/klangor-overlay-XXXXXX";
        path_ = mkdtemp(name) ? name : "";
    }
    // A copy of the object would also remove the folder when it ends, so pass it by reference.
    ~ToolFolder() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A stereo float WAV by sox: a full-scale 1 kHz sine, or silence.
LSoundSource Sound(const ToolFolder& dir, bool sine)
{
    const std::string path = dir.File(sine ? "sine.wav" : "silence.wav");
    std::vector<std::string> args = {"sox", "-n", "-r", "44100", "-c", "2",    "-e",  "floating-point",
                                     "-b",  "32", path, "synth", "3",  "sine", "1000"};
    // Full scale (sox's synth alone peaks at 0.705), or silence.
    if (sine)
        args.insert(args.end(), {"gain", "-n"});
    else
        args.insert(args.end(), {"vol", "0"});
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(RunTool(args));
    LSoundSource s;
    OpenWaveFile(s, path.c_str());
    EXPECT_EQ(s->GetStatus(), kStreamOk);
    return s;
}

LFrameSourceRef Black(int64_t lengthMs)
{
    // The 40.0 ms interval matches the 25 fps the overlays are made with.
    return LFrameSourceRef(new LSolidColorFrameSource(LImageFormat::Make(kPixelFormatBGRA32, 1280, 720), {},
                                                      lengthMs, 40.0, false, 0));
}

const uint8_t* Pixel(LImageBuffer& image, int x, int y)
{
    // Valid only for 32-bit pixels inside the image, as nothing is checked here. The bytes come in
    // the order blue, green, red, alpha.
    return image.PrepareAndGetPixels() + uint64_t(y) * image.strides[0] + 4 * uint64_t(x);
}

class TimecodeOverlay : public BothRoads
{
};

TEST_F(TimecodeOverlay, TwentyFiveFramesAtTwentyFiveWithTheMeter)
{
    ToolFolder dir;
    for (bool sine : {true, false}) {
        SCOPED_TRACE(sine);
        LSoundSource sound = Sound(dir, sine);
        sound->Seek(12345); // the overlay must put this back
        LTimecodeOverlayOptions options;
        options.showMeter = options.showScale = true;
        LTimecodeOverlaySource overlay(Black(1000), sound, 1000, 25.0, options);
        // Declared outside the read loop because the pixel checks further down look at the 25th
        // picture. They rely on the last read, the one that returns false, leaving that picture in
        // place.
        LFrameRecord frame;
        std::vector<int64_t> times;
        std::string text;
        while (overlay.ReadFrame(nullptr, &frame, 0)) {
            times.push_back(frame.timeMs);
            if (times.size() == 1)
                EXPECT_EQ(overlay.LastText(), "00:00:00.04");
            EXPECT_EQ(sound->GetPosition(), 12345);
            // Stops an overlay that never reports its end from looping for ever.
            ASSERT_LE(times.size(), 25u);
        }
        ASSERT_EQ(times.size(), 25u);
        EXPECT_EQ(times.front(), 0);
        // The last frame starts at 24 x 40 = 960 ms, while its text names the moment it ends.
        EXPECT_EQ(times.back(), 960);
        EXPECT_EQ(overlay.LastText(), "00:00:01.00");
        EXPECT_EQ(overlay.LastLevel(), sine ? 0 : -127);
        ASSERT_EQ(frame.image.format.width, 1280);

        // The meter: m = 512; a bar of 48 m / 60 = 409.6 for the sine, none
        // for silence; the time code's grey somewhere in the bottom right.
        int barEnd = -1;
        // Keeps the last bright column of one row, 12 pixels above the bottom edge, so a gap
        // inside the bar would not show here.
        for (int x = 0; x < 900; ++x) { // left of the time code
            const uint8_t* p = Pixel(frame.image, x, 720 - 12);
            if (p[0] + p[1] + p[2] > 60)
                barEnd = x;
        }
        if (sine) {
            // The bar starts past x0 = th / 4 + 10 and ends near x0 + 409.6.
            EXPECT_GT(barEnd, 409);
            // With the bar ending at x0 + 409.6, this bound allows an x0 of up to 39.
            EXPECT_LT(barEnd, 409 + 40);
            const uint8_t* start = Pixel(frame.image, 30, 720 - 12);
            EXPECT_GT(start[1], 150); // green first: (50, 200, 0)
            EXPECT_LT(start[2], 120);
        } else {
            EXPECT_EQ(barEnd, -1);
        }
        int grey = 0;
        for (int y = 600; y < 720; ++y)
            for (int x = 1000; x < 1280; ++x)
                if (Pixel(frame.image, x, y)[0] > 150)
                    grey++;
        EXPECT_GT(grey, 100);
        // Only one of the two passes may save, since both would use the same file name.
        if (sine)
            EXPECT_EQ(
                SaveImageFile(&frame.image, testfonts::SnapshotPath("overlay_25fps_frame25.png").c_str()), 0);
    }
}

TEST_F(TimecodeOverlay, EndsAtTheLengthAndSeeksByFrames)
{
    // Shorter than one frame interval: one picture at 0, then the end.
    LTimecodeOverlaySource shortOne(Black(30), LSoundSource(), 30, 25.0, {});
    LFrameRecord frame;
    ASSERT_TRUE(shortOne.ReadFrame(nullptr, &frame, 0));
    EXPECT_EQ(frame.timeMs, 0);
    EXPECT_FALSE(shortOne.ReadFrame(nullptr, &frame, 0));
    // A second read past the end must fail as well: the end is lasting.
    EXPECT_FALSE(shortOne.ReadFrame(nullptr, &frame, 0));

    // A seek goes back to the start of the frame that holds the time. 1980 / 40 is 49.5, so frame
    // index 49 comes next, at 49 x 40 = 1960 ms, and its one-based counter 50 reads 2.00 s.
    const struct
    {
        int64_t seek, length, nextTime;
        const char* text;
    } rows[] = {{1000, 2000, 1000, "00:00:01.04"},
                {1010, 2000, 1000, "00:00:01.04"},
                {1980, 2000, 1960, "00:00:02.00"}};
    for (const auto& r : rows) {
        LTimecodeOverlaySource overlay(Black(r.length), LSoundSource(), r.length, 25.0, {});
        EXPECT_TRUE(overlay.Seek(r.seek));
        ASSERT_TRUE(overlay.ReadFrame(nullptr, &frame, 0)) << r.seek;
        EXPECT_EQ(frame.timeMs, r.nextTime) << r.seek;
        EXPECT_EQ(overlay.LastText(), r.text) << r.seek;
    }
}

class ScaleFrameFilter : public BothRoads
{
};

TEST_F(ScaleFrameFilter, EqualSizesMoveOthersScaleAndUnusableFails)
{
    struct OneStore : LFrameSource
    {
        OneStore() { format_.image = LImageFormat::Make(kPixelFormatBGRA32, 1280, 720); }
        bool ReadFrame(LTaskContext*, LFrameRecord* frame, uint32_t) override
        {
            EXPECT_TRUE(frame->image.Create(LImageFormat::Make(kPixelFormatBGRA32, 1280, 720)));
            // Read as little-endian bytes this is 80 40 20 FF, which gives the blue, green and red
            // expected after scaling.
            const uint32_t colour = 0xFF204080;
            frame->image.Fill(nullptr, &colour);
            frame->timeMs = 440;
            // The address of the pixel store is kept so the test can tell a frame that was moved
            // from one that was copied.
            made = frame->image.Store();
            return true;
        }
        bool Seek(int64_t) override { return true; }
        const LImageBufferStore* made = nullptr;
    };
    // The reference owns the source. This plain pointer only reads the recorded address and is
    // valid while the reference lives.
    auto* input = new OneStore;
    LFrameSourceRef ref(input);
    LScaleFrameFilter same(ref, 1280, 720);
    LFrameRecord frame;
    ASSERT_TRUE(same.ReadFrame(nullptr, &frame, 0));
    EXPECT_EQ(frame.image.Store(), input->made); // passed without copying
    EXPECT_EQ(frame.timeMs, 440);

    LScaleFrameFilter half(ref, 640, 360);
    ASSERT_TRUE(half.ReadFrame(nullptr, &frame, 0));
    EXPECT_EQ(frame.image.format.width, 640);
    EXPECT_EQ(frame.image.format.height, 360);
    EXPECT_EQ(frame.image.format.pixelFormat, kPixelFormatBGRA32);
    EXPECT_EQ(frame.timeMs, 440);
    // The centre lies away from the borders, and a solid colour should come through scaling
    // unchanged but for rounding, hence the tolerance of 1.
    const uint8_t* p = Pixel(frame.image, 320, 180);
    EXPECT_NEAR(p[0], 0x80, 1);
    EXPECT_NEAR(p[1], 0x40, 1);
    EXPECT_NEAR(p[2], 0x20, 1);

    // A width of zero fails at the read and in the status, but the filter still answers with a
    // frame rate of 30.
    LScaleFrameFilter zero(ref, 0, 360);
    EXPECT_FALSE(zero.ReadFrame(nullptr, &frame, 0));
    EXPECT_EQ(zero.GetStatus(), kNodeCannotWork);
    EXPECT_EQ(zero.Format().image.pixelFormat, kPixelFormatNone);
    EXPECT_EQ(zero.FrameRate(), 30.0);
}

TEST(DisplayAspect, ReducedRatios)
{
    // The pixel aspect multiplies the sides before reducing: 720 x 16 to 576 x 15 is 11520 to
    // 8640, or 4 to 3. A numerator of 0 counts as square pixels, and a side of 0 gives 0 / 0.
    const struct
    {
        int32_t w, h, n, d;
        int32_t num, den;
    } rows[] = {
        {1920, 1080, 1, 1, 16, 9}, {720, 576, 16, 15, 4, 3}, {720, 480, 0, 1, 3, 2},
        {0, 480, 1, 1, 0, 0},      {640, 0, 1, 1, 0, 0},     {1440, 1080, 4, 3, 16, 9},
    };
    for (const auto& r : rows) {
        // The fields are set one by one after Make, so sizes of zero reach ComputeDisplayAspect as
        // they are.
        LImageFormat f = LImageFormat::Make(kPixelFormatBGRA32, 1, 1);
        f.width = r.w, f.height = r.h, f.aspectNumerator = r.n, f.aspectDenominator = r.d;
        LRational out;
        ComputeDisplayAspect(out, f);
        EXPECT_EQ(out.num, r.num) << r.w << "x" << r.h;
        EXPECT_EQ(out.den, r.den) << r.w << "x" << r.h;
    }
}

TEST(SetResultFailed, ReplacesTheWriterWithANullOne)
{
    // The first writer has a different status, so kNodeCannotWork below can only come from the
    // replacement.
    FrameWriterHolder holder(new LNullFrameWriter(kNodeOutOfMemory));
    LFrameWriter* old = holder.Get();
    SetResultFailed(holder);
    EXPECT_NE(holder.Get(), old);
    EXPECT_EQ(holder->GetStatus(), kNodeCannotWork);
}

} // namespace
