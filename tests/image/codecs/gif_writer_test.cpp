/*
 * Checks the GIF writer byte by byte in memory and then through outside readers. A writer takes
 * its version, loop count and screen size before the first WriteFrame, appends frames, and closes
 * with Finish; EncodeGifImage does the whole job for a still picture. When no loop block is
 * written, the fixed offsets used here are the 13 bytes of signature and screen descriptor, the
 * control block at 13, the image descriptor at 21 with its flags at 30, and the local colour table
 * from 31. The file tests write real files and let gifsicle, file and ImageMagick judge them.
 */
#include "core/threads/task_context.h"
#include "image/codecs/gif_writer.h"
#include "image/codecs/image_files.h"
#include "image/processing/image_buffer.h"
#include "tests/audio/io/private_caches_fixture.h"
#include "tests/image/codecs/codec_fixtures_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// count colours, distinct at 6 bits per channel, in a row-major picture.
void MakeColours(LImageBuffer* image, int width, int height, int count)
{
    ASSERT_TRUE(image->Create(LImageFormat::Make(kPixelFormatBGR24, width, height)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixels cycle through the colours, so the picture needs at least count pixels for all
            // to appear, and count must not be zero.
            const int i = (y * width + x) % count;
            uint8_t* p = image->GetPixels() + size_t(y) * image->format.rowStride + size_t(x) * 3;
            // Steps of 16 stay distinct when the two low bits are dropped. Index 17 gives blue 16
            // and green 16; past 255 green would wrap round and colours repeat.
            p[0] = uint8_t((i % 16) * 16), p[1] = uint8_t((i / 16) * 16), p[2] = 0x80;
        }
}

std::vector<uint8_t> Bytes(const LByteBlock& block)
{
    return std::vector<uint8_t>(block.data, block.data + block.count);
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t at, size_t n)
{
    // An out-of-range request gives an empty vector, so the comparison in the test fails instead
    // of reading past the end.
    if (at + n > bytes.size())
        return {};
    return std::vector<uint8_t>(bytes.begin() + long(at), bytes.begin() + long(at + n));
}

uint16_t U16(const std::vector<uint8_t>& bytes, size_t at)
{
    // Low byte first, as GIF stores it; the index is not checked, so callers confirm the length
    // beforehand.
    return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

// A still picture's GIF bytes in memory.
std::vector<uint8_t> StillGif(const LImageBuffer& image)
{
    LByteBlock block;
    LMemoryOutputStream out(&block);
    LNullTaskContext ctx;
    // Not fatal, so the bytes written so far come back even after a failure.
    EXPECT_EQ(EncodeGifImage(&ctx, &image, &out), 0);
    return Bytes(block);
}

// The data sub-block lengths from a code-size byte on, up to the terminator.
std::vector<size_t> SubBlocks(const std::vector<uint8_t>& bytes, size_t codeSizeAt, size_t* end)
{
    std::vector<size_t> lengths;
    size_t at = codeSizeAt + 1;
    // Each step skips the length byte and its data. With the code size at c and blocks of 255 and
    // 90 bytes, the walk visits c + 1, c + 257 and c + 348, finds the zero there, and end becomes
    // c + 349.
    while (at < bytes.size() && bytes[at] != 0) {
        lengths.push_back(bytes[at]);
        at += bytes[at] + 1;
    }
    *end = at + 1;
    return lengths;
}

class CancelledTask : public LNullTaskContext
{
public:
    bool IsCancelled() override { return true; }
};

// Checks a whole still GIF for several colour counts. The table is rounded up to a power of two
// with at least 2 entries, and the low three flag bits hold its exponent less one: 5 colours need
// 8 entries, so 0x82. The code size follows that exponent but never falls below 2, which is why 1
// and 2 colours still give 2.
TEST(GifWriter, TableSizeAndCodeSizeFollowTheColourCount)
{
    struct Case
    {
        int colours;
        uint8_t packed;
        uint8_t codeSize;
    };
    const Case cases[] = {{1, 0x80, 2}, {2, 0x80, 2},  {3, 0x81, 2},
                          {5, 0x82, 3}, {17, 0x84, 5}, {256, 0x87, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colours);
        LImageBuffer image;
        MakeColours(&image, 16, 16, c.colours);
        const std::vector<uint8_t> gif = StillGif(image);
        ASSERT_GT(gif.size(), 40u);
        // The zero after the sizes means no global table; each frame brings its own.
        EXPECT_EQ(Slice(gif, 0, 13),
                  (std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 16, 0, 16, 0, 0, 0, 0}));
        // Graphic control: no disposal, 100 ms, opaque.
        EXPECT_EQ(Slice(gif, 13, 8), (std::vector<uint8_t>{0x21, 0xF9, 4, 0, 10, 0, 0, 0}));
        EXPECT_EQ(Slice(gif, 21, 9), (std::vector<uint8_t>{0x2C, 0, 0, 0, 0, 16, 0, 16, 0}));
        EXPECT_EQ(gif[30], c.packed);
        // Three bytes an entry: 0x82 gives 3 << 3 = 24 bytes.
        const size_t tableBytes = 3u << ((c.packed & 7) + 1);
        // Padding entries are zero.
        for (size_t i = size_t(c.colours) * 3; i < tableBytes; ++i)
            ASSERT_EQ(gif[31 + i], 0) << i;
        EXPECT_EQ(gif[31 + tableBytes], c.codeSize);
        size_t end = 0;
        SubBlocks(gif, 31 + tableBytes, &end);
        // One byte remains after the data terminator, the trailer checked next.
        EXPECT_EQ(end + 1, gif.size());
        EXPECT_EQ(gif.back(), 0x3B);
    }
    // The single colour, red, green, blue in the table.
    LImageBuffer one;
    MakeColours(&one, 4, 4, 1);
    EXPECT_EQ(Slice(StillGif(one), 31, 6), (std::vector<uint8_t>{0x80, 0, 0, 0, 0, 0}));
}

// Checks the control block's fields for opaque and partly transparent frames. The flags hold the
// disposal shifted left by two plus the transparency bit, so disposal 2 with transparency is 0x09
// and 9 is cut to 1, giving 0x04. Delays come in milliseconds and are rounded down to hundredths:
// 95 becomes 9 and 5 becomes 0.
TEST(GifWriter, ControlBlockCarriesDisposalDelayAndTransparentIndex)
{
    LImageBuffer opaque, clear;
    MakeColours(&opaque, 8, 8, 4);
    // The ramp's first row has green 0 and red 200, with blue 0 * 255 / 7 = 0 and 1 * 255 / 7 = 36
    // in the two pixels cleared below, which average to 18.
    MakeRampImage(&clear, 8, 8, false);
    // Two transparent pixels: the last palette entry is theirs.
    clear.GetPixels()[3] = 0;
    clear.GetPixels()[7] = 0;
    struct Case
    {
        const LImageBuffer* image;
        uint32_t delay, disposal;
        uint8_t packed;
        uint16_t hundredths;
    };
    const Case cases[] = {
        {&opaque, 95, 2, 0x08, 9}, {&opaque, 5, 0, 0x00, 0},  {&clear, 1000, 2, 0x09, 100},
        {&clear, 40, 1, 0x05, 4},  {&opaque, 30, 9, 0x04, 3}, // disposal keeps three bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay * 10 + c.disposal);
        LByteBlock block;
        LMemoryOutputStream out(&block);
        GifWriter writer(&out);
        writer.screen.width = 8;
        writer.screen.height = 8;
        LNullTaskContext ctx;
        ASSERT_EQ(writer.WriteFrame(&ctx, c.image, c.delay, c.disposal), 0);
        const std::vector<uint8_t> gif = Bytes(block);
        // U16 and the direct indexing below do not check bounds, so a short result must stop the
        // test here.
        ASSERT_GT(gif.size(), 31u);
        EXPECT_EQ(Slice(gif, 13, 3), (std::vector<uint8_t>{0x21, 0xF9, 4}));
        EXPECT_EQ(gif[16], c.packed);
        EXPECT_EQ(U16(gif, 17), c.hundredths);
        const uint8_t tableBits = (gif[30] & 7) + 1;
        EXPECT_EQ(gif[20], 0);
        if (c.packed & 1) {
            // The transparent index names the zero-alpha pixels' averaged entry.
            const size_t entry = 31 + size_t(gif[19]) * 3;
            EXPECT_LT(gif[19], 1 << tableBits);
            EXPECT_EQ(Slice(gif, entry, 3), (std::vector<uint8_t>{200, 0, 18})); // blues 0 and 36 averaged
        } else {
            EXPECT_EQ(gif[19], 0);
        }
    }
}

TEST(GifWriter, HeaderAndLoopComeOnceBeforeTheFirstFrame)
{
    struct Case
    {
        uint32_t version;
        int32_t loop;
        std::vector<uint8_t> afterScreen; // the bytes that follow the screen descriptor
    };
    // The application block with its repeat count, low byte first at index 16. The final 0x21
    // begins the frame's control block, so a match also shows that nothing stands between them.
    const std::vector<uint8_t> loopForever = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                              'E',  '2',  '.',  '0', 3,   1,   0,   0,   0,   0x21};
    std::vector<uint8_t> loopFive = loopForever;
    loopFive[16] = 5;
    const Case cases[] = {
        {2, 0, loopForever},   {2, 5, loopFive},      {1, 0, loopForever},
        {2, -1, {0x21, 0xF9}}, {1, -1, {0x21, 0xF9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version * 100 + c.loop);
        LImageBuffer image;
        MakeColours(&image, 4, 4, 2);
        LByteBlock block;
        LMemoryOutputStream out(&block);
        GifWriter writer(&out);
        // Version, loop count and screen must be set before the first frame, as the header goes
        // out with it.
        writer.version = c.version;
        writer.loopCount = c.loop;
        writer.screen.width = 4;
        writer.screen.height = 4;
        LNullTaskContext ctx;
        ASSERT_EQ(writer.WriteFrame(&ctx, &image, 100, 2), 0);
        // The size after one frame is the offset at which the second begins.
        const size_t first = block.count;
        ASSERT_EQ(writer.WriteFrame(&ctx, &image, 100, 2), 0);
        writer.Finish();
        const std::vector<uint8_t> gif = Bytes(block);
        EXPECT_EQ(
            Slice(gif, 0, 6),
            (std::vector<uint8_t>{'G', 'I', 'F', '8', c.version == 1 ? uint8_t('7') : uint8_t('9'), 'a'}));
        EXPECT_EQ(Slice(gif, 13, c.afterScreen.size()), c.afterScreen);
        // The second frame starts with its control block, and both frames are alike.
        EXPECT_EQ(Slice(gif, first, 2), (std::vector<uint8_t>{0x21, 0xF9}));
        // The 1 taken off is the trailer from Finish. Counting the same length back from first
        // leaves out the header and loop block, which belong to neither frame.
        const size_t frameBytes = gif.size() - 1 - first;
        EXPECT_EQ(Slice(gif, first, frameBytes), Slice(gif, first - frameBytes, frameBytes));
        EXPECT_EQ(writer.FrameCount(), 2u);
        // A finished writer takes nothing more.
        EXPECT_EQ(writer.WriteFrame(&ctx, &image, 100, 2), 2);
        // The refused frame must not have added bytes after the trailer.
        EXPECT_EQ(block.count, gif.size());
    }
}

TEST(GifWriter, CodedDataGoesOutInBlocksOf255)
{
    // Noise codes to well over 600 bytes.
    LImageBuffer image;
    ASSERT_TRUE(image.Create(LImageFormat::Make(kPixelFormatBGR24, 64, 64)));
    // Fixed-seed noise, the same on each run, has few repeats for the coder to shorten, which
    // yields enough data for several blocks.
    uint32_t state = 7;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64 * 3; ++x) {
            state = state * 1103515245u + 12345u;
            image.GetPixels()[size_t(y) * image.format.rowStride + size_t(x)] = uint8_t(state >> 16);
        }
    const std::vector<uint8_t> gif = StillGif(image);
    ASSERT_GT(gif.size(), 31u);
    const size_t table = 3u << ((gif[30] & 7) + 1);
    size_t end = 0;
    const std::vector<size_t> blocks = SubBlocks(gif, 31 + table, &end);
    ASSERT_GE(blocks.size(), 3u);
    // All blocks but the last must be full; writing the bound as i + 1 avoids an unsigned wrap for
    // an empty list.
    for (size_t i = 0; i + 1 < blocks.size(); ++i)
        ASSERT_EQ(blocks[i], 255u) << i;
    EXPECT_GE(blocks.back(), 1u);
    EXPECT_LE(blocks.back(), 255u);
    EXPECT_EQ(end + 1, gif.size());
}

TEST(GifWriter, RefusalsWriteNothing)
{
    LImageBuffer image, empty;
    MakeColours(&image, 4, 4, 2);
    LNullTaskContext ctx;
    CancelledTask cancelled;
    {
        LByteBlock block;
        LMemoryOutputStream out(&block);
        GifWriter writer(&out);
        EXPECT_EQ(writer.WriteFrame(&ctx, &empty, 100, 0), 2);
        EXPECT_EQ(writer.FrameCount(), 0u);
    }
    {
        // Cancellation before the palette is a failure; the header is out by then.
        LByteBlock block;
        LMemoryOutputStream out(&block);
        GifWriter writer(&out);
        EXPECT_EQ(writer.WriteFrame(&cancelled, &image, 100, 0), 2);
        // 6 bytes of signature and 7 of screen descriptor; the default loop count adds no loop
        // block.
        EXPECT_EQ(block.count, 13u);
    }
    {
        // A stream without a target accepts no bytes, so the frame fails; Finish is still called
        // afterwards to show that it copes.
        LMemoryOutputStream nowhere(nullptr);
        GifWriter writer(&nowhere);
        EXPECT_EQ(writer.WriteFrame(&ctx, &image, 100, 0), 2);
        writer.Finish();
        EXPECT_EQ(EncodeGifImage(&ctx, &image, &nowhere), 2);
    }
}

class GifFilesTest : public PrivateCachesTest
{
protected:
    std::string Out(const std::string& name) const { return dir_ + "/" + name; }
};

// Leaves the screen size unset and writes frames of 320 by 200 and 300 by 240. Width and height
// are taken separately, so the screen becomes 320 by 240, a size neither frame has. The writer and
// stream go out of scope before gifsicle opens the file.
TEST_F(GifFilesTest, AnUnsetScreenTakesTheLargestFrameAtTheEnd)
{
    const std::string path = Out("sizes.gif");
    {
        LFileOutputStream file(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
        ASSERT_GE(file.fd, 0);
        GifWriter writer(&file);
        writer.loopCount = 0;
        LImageBuffer wide, tall;
        MakeColours(&wide, 320, 200, 7);
        MakeColours(&tall, 300, 240, 9);
        LNullTaskContext ctx;
        ASSERT_EQ(writer.WriteFrame(&ctx, &wide, 200, 2), 0);
        ASSERT_EQ(writer.WriteFrame(&ctx, &tall, 200, 2), 0);
        writer.Finish();
    }
    const ToolResult info = RunToolCapture({"gifsicle", "--info", path});
    ASSERT_EQ(info.status, 0) << info.out;
    EXPECT_NE(info.out.find("2 images"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("logical screen 320x240"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("loop forever"), std::string::npos) << info.out;
    // gifsicle counts images from 0, so #1 is the second frame, which keeps its own size.
    EXPECT_NE(info.out.find("+ image #1 300x240"), std::string::npos) << info.out;
}

TEST_F(GifFilesTest, SavedStillPicturesReadBackWithTheirColoursAndTransparency)
{
    // Few colours give an exact palette; the transparent column reads back clear.
    LImageBuffer image;
    ASSERT_TRUE(image.Create(LImageFormat::Make(kPixelFormatBGRA32, 12, 5)));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 12; ++x) {
            uint8_t* p = image.GetPixels() + size_t(y) * image.format.rowStride + size_t(x) * 4;
            // Blue reaches 220 and green 200, so the 12 by 5 pixels all differ and fit a 256-entry
            // palette without merging; the last column is fully transparent.
            p[0] = uint8_t(x * 20), p[1] = uint8_t(y * 50), p[2] = 0x33, p[3] = x == 11 ? 0 : 255;
        }
    const std::string path = Out("still.gif");
    ASSERT_EQ(SaveImageFile(&image, path.c_str()), 0);
    EXPECT_NE(FileType(path).find("GIF image data, version 89a, 12 x 5"), std::string::npos)
        << FileType(path);
    const ToolResult rgba = RunToolCapture({"convert", path, "-depth", "8", "rgba:-"});
    ASSERT_EQ(rgba.status, 0);
    // The comparison below indexes the output directly, so its size has to be right first.
    ASSERT_EQ(rgba.out.size(), 12u * 5u * 4u);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 12; ++x) {
            SCOPED_TRACE(y * 100 + x);
            const auto* got = reinterpret_cast<const uint8_t*>(rgba.out.data()) + (y * 12 + x) * 4;
            const uint8_t* want = PixelAt(image, x, y);
            EXPECT_EQ(got[3], want[3]);
            // A transparent pixel's colour is not kept, since such pixels share one palette entry;
            // its alpha is all that counts.
            if (want[3] == 0)
                continue;
            // The tool gives red first while the picture stores blue first, hence the swapped
            // indices.
            EXPECT_EQ(got[0], want[2]);
            EXPECT_EQ(got[1], want[1]);
            EXPECT_EQ(got[2], want[0]);
        }
}

} // namespace
