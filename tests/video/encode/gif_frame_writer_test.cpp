#include "video/encode/gif_frame_writer.h"

#include "tests/audio/io/private_caches_fixture.h"
#include "tests/image/codecs/codec_fixtures_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A frame of one grey level with a white square that moves by the level.
void MakeFrame(LFrameRecord* frame, int width, int height, uint8_t level, int64_t timeMs)
{
    ASSERT_TRUE(frame->image.Create(LImageFormat::Make(kPixelFormatBGRA32, width, height)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = frame->image.GetPixels() + size_t(y) * frame->image.format.rowStride + size_t(x) * 4;
            const bool square = x >= level && x < level + 20 && y >= 10 && y < 30;
            std::memset(p, square ? 255 : level, 3);
            p[3] = 255;
        }
    frame->timeMs = timeMs;
}

// The delays gifsicle lists, in order ("delay 0.15s").
std::vector<std::string> Delays(const std::string& info)
{
    std::vector<std::string> out;
    for (size_t at = info.find("delay "); at != std::string::npos; at = info.find("delay ", at + 1))
        out.push_back(info.substr(at + 6, info.find_first_of(" \n", at + 6) - at - 6));
    return out;
}

class GifFrameWriterTest : public PrivateCachesTest
{
protected:
    std::string File(const std::string& name) const { return dir_ + "/" + name; }
};

TEST_F(GifFrameWriterTest, ThreeFramesLoopForeverOnTheVideoScreen)
{
    const std::string path = File("three.gif");
    {
        GifFrameWriter writer(path, 320, 240, 25.0, 0);
        ASSERT_FALSE(writer.IsFailed());
        LFrameRecord frame;
        const int64_t times[] = {0, 100, 250};
        for (int i = 0; i < 3; ++i) {
            MakeFrame(&frame, 320, 240, uint8_t(40 + 60 * i), times[i]);
            ASSERT_TRUE(writer.WriteFrame(&frame));
            // Each frame waits for the next one to know its delay.
            EXPECT_EQ(writer.QueryWriter(), uint64_t(i));
        }
        writer.SetEndTime(400);
    }
    const ToolResult info = RunToolCapture({"gifsicle", "--info", path});
    ASSERT_EQ(info.status, 0) << info.out;
    EXPECT_NE(info.out.find("3 images"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("logical screen 320x240"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("loop forever"), std::string::npos) << info.out;
    EXPECT_EQ(Delays(info.out), (std::vector<std::string>{"0.10s", "0.15s", "0.15s"})) << info.out;
    EXPECT_NE(info.out.find("disposal background"), std::string::npos) << info.out;
    // The frames come back as drawn: the second frame's square starts at x 100.
    const ToolResult pixel =
        RunToolCapture({"convert", path + "[1]", "-crop", "1x1+100+20", "-depth", "8", "rgb:-"});
    ASSERT_EQ(pixel.status, 0);
    EXPECT_EQ(pixel.out, std::string(3, char(255)));
}

TEST_F(GifFrameWriterTest, TheLastFrameTakesTheEndTimeOrOneFramePeriod)
{
    struct Case
    {
        int32_t loopTimes;
        double frameRate;
        int64_t endTime;
        const char* lastDelay; // null: the last frame is not written
        bool loops;
    };
    const Case cases[] = {
        {-1, 10.0, 0, "0.10s", true},  // no end time: 1000 / 10 ms
        {3, 30.0, 0, "0.03s", false},  // 33 ms truncated to 3 hundredths; a count above 0 writes no loop
        {0, 25.0, 700, "0.50s", true}, // end time 700, last frame at 200
        {0, 0.0, 0, nullptr, true},    // no frame rate and no end: nothing to time it by
        {0, 25.0, 150, nullptr, true}, // an end before the frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.loopTimes) + " " + std::to_string(c.frameRate) + " " +
                     std::to_string(c.endTime));
        const std::string path = File("last.gif");
        {
            GifFrameWriter writer(path, 64, 48, c.frameRate, c.loopTimes);
            LFrameRecord frame;
            MakeFrame(&frame, 64, 48, 10, 0);
            ASSERT_TRUE(writer.WriteFrame(&frame));
            MakeFrame(&frame, 64, 48, 20, 200);
            ASSERT_TRUE(writer.WriteFrame(&frame));
            if (c.endTime)
                writer.SetEndTime(c.endTime);
        }
        const ToolResult info = RunToolCapture({"gifsicle", "--info", path});
        ASSERT_EQ(info.status, 0) << info.out;
        std::vector<std::string> expected{"0.20s"};
        if (c.lastDelay)
            expected.push_back(c.lastDelay);
        EXPECT_EQ(Delays(info.out), expected) << info.out;
        EXPECT_EQ(info.out.find("loop forever") != std::string::npos, c.loops) << info.out;
    }
}

TEST_F(GifFrameWriterTest, AnUnopenableFileOrAnEmptyFrameFails)
{
    GifFrameWriter nowhere(File("missing/x.gif"), 64, 48, 25.0, 0);
    EXPECT_TRUE(nowhere.IsFailed());
    LFrameRecord frame;
    MakeFrame(&frame, 64, 48, 10, 0);
    EXPECT_FALSE(nowhere.WriteFrame(&frame));

    GifFrameWriter writer(File("empty.gif"), 64, 48, 25.0, 0);
    LFrameRecord empty;
    EXPECT_FALSE(writer.WriteFrame(&empty));
    EXPECT_TRUE(writer.IsFailed());
}

} // namespace
