// The four frame filters over scripted inputs: flattening, pixel formats
// with their failures, centring with borders, and the minimum interval.
// Run on both roads (software GL, then the processor).

#include "video/pipeline/frame_filters.h"

#include "core/threads/task_context.h"
#include "image/processing/software_gl_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Frames at the given times, each made by the painter; GetInfo(4) answers
// the next time while frames remain.
class TimedSource : public LFrameSource
{
public:
    using Painter = std::function<void(LImageBuffer&)>;
    // format_ announces 4 by 4 BGRA whatever the painter makes, so the real size and format of a
    // frame are known only from its image.
    TimedSource(std::vector<int64_t> times, Painter paint, int64_t extent = 1000)
        : times_(std::move(times)), paint_(std::move(paint))
    {
        timeExtent_ = extent;
        format_.image = LImageFormat::Make(kPixelFormatBGRA32, 4, 4);
    }
    bool ReadFrame(LTaskContext*, LFrameRecord* frame, uint32_t) override
    {
        if (next_ >= times_.size())
            return false;
        paint_(frame->image);
        frame->timeMs = times_[next_];
        // Marks the frame with its place in the list, 100 for the first, so a test can tell which
        // input frame came out after the filter has changed its time.
        frame->companion = uint32_t(100 + next_);
        next_++;
        return true;
    }
    // Only notes the time and leaves next_ alone: reading goes on with the following frame in the
    // list, wherever the seek pointed.
    bool Seek(int64_t t) override
    {
        sought = t;
        return true;
    }
    bool GetInfo(uint32_t id, LFrameQuery* query) override
    {
        if (id != kFrameInfoNextTime || next_ >= times_.size())
            return false;
        query->value = times_[next_];
        return true;
    }
    int64_t sought = -1;

private:
    std::vector<int64_t> times_;
    Painter paint_;
    size_t next_ = 0;
};

// Gives a painter and not an image, because the frame's buffer is there only when ReadFrame runs;
// the values are captured by copy since this call has ended by then.
TimedSource::Painter Bgra(int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t a)
{
    return [=](LImageBuffer& image) {
        ASSERT_TRUE(image.Create(LImageFormat::Make(kPixelFormatBGRA32, w, h)));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = image.GetPixels() + uint64_t(y) * image.strides[0] + 4 * x;
                p[0] = b, p[1] = g, p[2] = r, p[3] = a;
            }
    };
}

TimedSource::Painter Blank(int32_t format, int w, int h)
{
    return [=](LImageBuffer& image) { ASSERT_TRUE(image.Create(LImageFormat::Make(format, w, h))); };
}

LFrameSourceRef Source(std::vector<int64_t> times, TimedSource::Painter paint)
{
    return LFrameSourceRef(new TimedSource(std::move(times), std::move(paint)));
}

class FrameFilters : public BothRoads
{
};

TEST_F(FrameFilters, FlattenFilterBlendsOntoBlackOrEndsQuietly)
{
    LFlattenAlphaFilter flatten(Source({0}, Bgra(2, 2, 200, 100, 50, 128)));
    LFrameRecord frame;
    ASSERT_TRUE(flatten.ReadFrame(nullptr, &frame, 0));
    const uint8_t* p = frame.image.PrepareAndGetPixels();
    // At alpha 128 over black each colour is scaled by 128 / 255: 200, 100 and 50 become 100, 50
    // and 25, and alpha turns 255.
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{100, 50, 25, 255}));

    LFlattenAlphaFilter cannot(Source({0}, Blank(kPixelFormatRGB10A2, 2, 2)));
    EXPECT_FALSE(cannot.ReadFrame(nullptr, &frame, 0));
    EXPECT_FALSE(cannot.IsFailed()); // the end of the stream, not a failure
}

TEST_F(FrameFilters, PixelFormatFilterConvertsFlattensOrFails)
{
    const struct
    {
        int32_t target;
        // In the target's own byte order. The 24-bit rows hold the blended 100, 50 and 25, the
        // 32-bit ones keep the source's colours and its alpha of 128.
        std::vector<uint8_t> firstPixel; // bytes of pixel (0, 0)
    } rows[] = {
        {kPixelFormatRGBA32, {50, 100, 200, 128}}, // keeps alpha: not flattened
        {kPixelFormatBGR24, {100, 50, 25}},        // flattened first
        {kPixelFormatRGB24, {25, 50, 100}},
        {kPixelFormatBGRA32, {200, 100, 50, 128}}, // already there: unchanged
    };
    for (const auto& r : rows) {
        LPixelFormatFilter filter(Source({0, 40}, Bgra(3, 2, 200, 100, 50, 128)), r.target);
        // Asked before the first read: the filter announces the target format without having seen
        // a frame.
        EXPECT_EQ(filter.Format().image.pixelFormat, r.target);
        LFrameRecord frame;
        ASSERT_TRUE(filter.ReadFrame(nullptr, &frame, 0)) << r.target;
        EXPECT_EQ(frame.image.format.pixelFormat, r.target);
        EXPECT_EQ(frame.image.format.width, 3);
        const uint8_t* p = frame.image.PrepareAndGetPixels();
        EXPECT_EQ(std::vector<uint8_t>(p, p + r.firstPixel.size()), r.firstPixel) << r.target;
        EXPECT_EQ(filter.GetStatus(), kNodeOk);
    }

    // Failures stick: 2 when flattening fails, 7 when converting does.
    const struct
    {
        TimedSource::Painter paint;
        int32_t target;
        uint8_t status;
    } failures[] = {
        {Blank(kPixelFormatRGB10A2, 2, 2), kPixelFormatBGR24, kNodeCannotWork},
        {Bgra(2, 2, 1, 2, 3, 4), kPixelFormatRGB10A2, kNodeUnsupportedPixels},
        {Bgra(2, 2, 1, 2, 3, 255), kPixelFormatIndexed8, kNodeUnsupportedPixels},
    };
    for (const auto& f : failures) {
        // Two frames are on offer, so the second refused read below shows the lasting failure and
        // not the end of the input.
        LPixelFormatFilter filter(Source({0, 40}, f.paint), f.target);
        LFrameRecord frame;
        EXPECT_FALSE(filter.ReadFrame(nullptr, &frame, 0));
        EXPECT_EQ(filter.GetStatus(), f.status);
        // A failed filter stops announcing a picture: format none, width 0 and a rate of 30.
        EXPECT_EQ(filter.Format().image.pixelFormat, kPixelFormatNone);
        EXPECT_EQ(filter.Format().image.width, 0);
        EXPECT_EQ(filter.FrameRate(), 30.0);
        EXPECT_FALSE(filter.ReadFrame(nullptr, &frame, 0)); // failed for good
    }
}

TEST_F(FrameFilters, CentreFilterCutsOrBordersAroundTheMiddle)
{
    // Packed: 99 wide into 100: x0 = 0, one zero column on the right; 102
    // wide: x0 = 1, cut.
    const struct
    {
        int w;
        int firstSourceColumn; // source column shown at output column 0, -1 for border
        // 98 wide leaves a border column on each side: source column 0 lands in column 1 and
        // source column 97 in column 98.
        int lastSourceColumn;  // at column 99
    } rows[] = {{99, 0, -1}, {102, 1, 100}, {98, -1, -1}};
    for (const auto& r : rows) {
        auto paint = [w = r.w](LImageBuffer& image) {
            ASSERT_TRUE(image.Create(LImageFormat::Make(kPixelFormatBGRA32, w, 100)));
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < w; ++x) {
                    uint8_t* p = image.GetPixels() + uint64_t(y) * image.strides[0] + 4 * x;
                    // Blue carries the source column plus one, which leaves 0 to mean border; 102
                    // columns still fit in a byte.
                    p[0] = uint8_t(x + 1), p[1] = 7, p[2] = 9, p[3] = 255;
                }
        };
        LCentreFilter centre(Source({120}, paint), 100, 100);
        LFrameRecord frame;
        ASSERT_TRUE(centre.ReadFrame(nullptr, &frame, 0)) << r.w;
        EXPECT_EQ(frame.timeMs, 120);
        EXPECT_EQ(frame.companion, 100u);
        ASSERT_EQ(frame.image.format.width, 100);
        ASSERT_EQ(frame.image.format.height, 100);
        const uint8_t* p = frame.image.PrepareAndGetPixels();
        const uint64_t row = frame.image.strides[0] * 50;
        EXPECT_EQ(p[row + 0], r.firstSourceColumn < 0 ? 0 : r.firstSourceColumn + 1) << r.w;
        EXPECT_EQ(p[row + 4 * 99], r.lastSourceColumn < 0 ? 0 : r.lastSourceColumn + 1) << r.w;
        EXPECT_EQ(p[row + 4 * 50 + 1], 7);
    }

    // Planar borders are studio black: luma 16, chroma 128; YUY2 goes via I420.
    for (int32_t format : {kPixelFormatI420, kPixelFormatYUY2}) {
        // A 96-wide picture in 100 leaves two border columns on each side in luma and one in the
        // half-size chroma planes, where column 25 is inside the picture.
        auto paint = [format](LImageBuffer& image) {
            if (format == kPixelFormatI420) {
                FillPlanes(image, kPixelFormatI420, 96, 100,
                           [](int k, int, int) { return uint8_t(k == 0 ? 200 : 60); });
            } else {
                ASSERT_TRUE(image.Create(LImageFormat::Make(kPixelFormatYUY2, 96, 100)));
                // YUY2 alternates luma and chroma bytes, so even bytes get 200 and odd ones 60.
                // These are the values of the I420 planes, and one set of checks serves both.
                for (uint64_t i = 0; i < image.GetByteSize(); i += 2)
                    image.GetPixels()[i] = 200, image.GetPixels()[i + 1] = 60;
            }
        };
        LCentreFilter centre(Source({0}, paint), 100, 100);
        LFrameRecord frame;
        ASSERT_TRUE(centre.ReadFrame(nullptr, &frame, 0));
        ASSERT_EQ(frame.image.format.pixelFormat, kPixelFormatI420);
        ASSERT_TRUE(frame.image.PrepareStore());
        EXPECT_EQ(PlaneByte(frame.image, 0, 0, 40), 16); // border column
        EXPECT_EQ(PlaneByte(frame.image, 0, 99, 40), 16);
        EXPECT_EQ(PlaneByte(frame.image, 0, 50, 40), 200); // picture
        EXPECT_EQ(PlaneByte(frame.image, 1, 0, 20), 128);
        EXPECT_EQ(PlaneByte(frame.image, 2, 49, 20), 128);
        EXPECT_EQ(PlaneByte(frame.image, 1, 25, 20), 60);
    }

    // A zero size gives an unusable image with the input's time stamp.
    LCentreFilter zero(Source({77}, Bgra(10, 10, 1, 2, 3, 4)), 0, 100);
    LFrameRecord frame;
    // The read itself succeeds, so a caller has to look at the image's validity and not just at
    // the result.
    ASSERT_TRUE(zero.ReadFrame(nullptr, &frame, 0));
    EXPECT_FALSE(frame.image.IsValid());
    EXPECT_EQ(frame.timeMs, 77);
}

TEST_F(FrameFilters, CentreFilterMovesAMatchingFrameWithoutCopying)
{
    // The input hands out the same picture store each time; the filter must
    // pass that very store on.
    struct OneStore : LFrameSource
    {
        bool ReadFrame(LTaskContext*, LFrameRecord* frame, uint32_t) override
        {
            EXPECT_TRUE(frame->image.Create(LImageFormat::Make(kPixelFormatBGRA32, 100, 100)));
            // The address is kept because equal pixels would not reveal a copy, whereas a
            // different store does.
            made = frame->image.Store();
            return true;
        }
        bool Seek(int64_t) override { return true; }
        const LImageBufferStore* made = nullptr;
    };
    auto* input = new OneStore;
    LCentreFilter centre{LFrameSourceRef(input), 100, 100};
    LFrameRecord frame;
    ASSERT_TRUE(centre.ReadFrame(nullptr, &frame, 0));
    EXPECT_EQ(frame.image.Store(), input->made);
}

TEST_F(FrameFilters, MinIntervalFromTheRate)
{
    const struct
    {
        double rate, usedRate;
        // The interval is 1000 / rate, rounded: 33.3 gives 33 and 16.7 gives 17. A rate of 0 falls
        // back to 30, and 2e6 is held at 1e6, whose 0.001 ms rounds to 0.
        int64_t interval;
    } rows[] = {{0, 30, 33}, {25, 25, 40}, {29.97, 29.97, 33}, {60, 60, 17}, {1000, 1000, 1}, {2e6, 1e6, 0}};
    for (const auto& r : rows) {
        // Interval and rate are known from construction alone, so an empty input reference is
        // enough.
        LMinIntervalFilter filter(LFrameSourceRef(), r.rate);
        EXPECT_EQ(filter.IntervalMs(), r.interval) << r.rate;
        EXPECT_EQ(filter.FrameRate(), r.usedRate) << r.rate;
    }
}

TEST_F(FrameFilters, MinIntervalKeepsTheLastFrameOfEachInterval)
{
    // The first read passes a frame as it comes; then 0, 10, 20, 40 at 30
    // fps give the 20 frame stamped 33, and 40 is pushed to 66.
    auto* input = new TimedSource({0, 0, 10, 20, 40}, Bgra(2, 2, 1, 2, 3, 255));
    LMinIntervalFilter filter{LFrameSourceRef(input), 30.0};
    LFrameRecord frame;
    ASSERT_TRUE(filter.ReadFrame(nullptr, &frame, 0));
    EXPECT_EQ(frame.timeMs, 0);
    EXPECT_EQ(filter.LastTimeMs(), 0);
    // The interval is 33 ms. The second 0, 10 and 20 fall before 0 + 33, and the latest of them
    // wins; 40 is beyond it, so the 20 ms frame comes out, stamped with the interval's end.
    ASSERT_TRUE(filter.ReadFrame(nullptr, &frame, 0));
    EXPECT_EQ(frame.timeMs, 33);
    EXPECT_EQ(frame.companion, 103u); // the 20 ms frame
    EXPECT_EQ(filter.LastTimeMs(), 33);
    LFrameQuery query;
    // The answer matches the stamp the next read will give: the input says 40, but 33 + 33 is the
    // earliest time allowed.
    ASSERT_TRUE(filter.GetInfo(kFrameInfoNextTime, &query));
    EXPECT_EQ(query.value, 66); // the input's 40 raised to L + d
    ASSERT_TRUE(filter.ReadFrame(nullptr, &frame, 0));
    EXPECT_EQ(frame.timeMs, 66);
    EXPECT_FALSE(filter.ReadFrame(nullptr, &frame, 0));
    // The input has run out, and TimedSource then answers false before it touches the query, so
    // null is enough here.
    EXPECT_FALSE(filter.GetInfo(kFrameInfoNextTime, nullptr));

    // Seek starts again: the next frame passes as it comes.
    auto* again = new TimedSource({500, 510, 700}, Bgra(2, 2, 1, 2, 3, 255));
    LMinIntervalFilter seeking{LFrameSourceRef(again), 30.0};
    ASSERT_TRUE(seeking.ReadFrame(nullptr, &frame, 0));
    // Seek reaches the input and sets the last time as well, but TimedSource does not rewind, so
    // the next read gets 510 and not 500 again.
    EXPECT_TRUE(seeking.Seek(500));
    EXPECT_EQ(again->sought, 500);
    EXPECT_EQ(seeking.LastTimeMs(), 500);
    ASSERT_TRUE(seeking.ReadFrame(nullptr, &frame, 0));
    EXPECT_EQ(frame.timeMs, 510); // passed as it came, below L + d
    // 700 is already past 510 + 33, so it keeps its own time; only a frame that comes too early is
    // pushed forward.
    ASSERT_TRUE(seeking.ReadFrame(nullptr, &frame, 0));
    EXPECT_EQ(frame.timeMs, 700);

    // A cancelled task ends the read.
    struct Cancelled : LNullTaskContext
    {
        bool IsCancelled() override { return true; }
    } cancelled;
    LMinIntervalFilter stopped(Source({0, 100, 200}, Bgra(2, 2, 1, 2, 3, 255)), 30.0);
    ASSERT_TRUE(stopped.ReadFrame(&cancelled, &frame, 0)); // pass-next does not ask
    // Frames at 100 and 200 are still waiting, so this false comes from the cancelled task and not
    // from the end of the input.
    EXPECT_FALSE(stopped.ReadFrame(&cancelled, &frame, 0));
}

} // namespace
