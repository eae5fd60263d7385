#include "image/codecs/raster_formats.h"
#include "core/threads/task_context.h"
#include "image/codecs/image_encoder.h"
#include "image/codecs/image_files.h"
#include "image/processing/image_buffer.h"
#include "tests/audio/io/private_caches_fixture.h"
#include "tests/image/codecs/codec_fixtures_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Decoder = int (*)(LTaskContext*, LMemoryReader*, LImageBuffer*, uint32_t*);

struct Decoded
{
    int result = -1;
    uint32_t bits = 0;
    LImageBuffer image;
};

void Decode(Decoder decode, const std::string& bytes, Decoded* out)
{
    LMemoryReader in(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    LNullTaskContext ctx;
    out->result = decode(&ctx, &in, &out->image, &out->bits);
}

// The decoded pixels as 0xAARRGGBB (alpha 0xFF for pictures without it), row by row.
std::vector<uint32_t> Colours(const LImageBuffer& image)
{
    std::vector<uint32_t> out;
    const int bpp = LImageFormat::BitsPerPixel(image.format.pixelFormat) / 8;
    for (int y = 0; y < image.format.height; ++y)
        for (int x = 0; x < image.format.width; ++x) {
            const uint8_t* p = image.Pixels() + size_t(y) * image.format.rowStride + size_t(x) * size_t(bpp);
            const uint32_t a = bpp == 4 ? p[3] : 0xFF;
            out.push_back(a << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        }
    return out;
}

std::string Encode(int (*encode)(LTaskContext*, const LImageBuffer*, LImageOutputStream*), const LImageBuffer& image)
{
    LByteBlock block;
    LMemoryOutputStream out(&block);
    LNullTaskContext ctx;
    EXPECT_EQ(encode(&ctx, &image, &out), 0);
    return std::string(reinterpret_cast<const char*>(block.data), size_t(block.count));
}

std::string EncodePnm(const LImageBuffer& image, int variant, int threshold = 32)
{
    ImageEncodeOptions options;
    options.pnmVariant = variant;
    options.bitmapThreshold = threshold;
    LByteBlock block;
    LMemoryOutputStream out(&block);
    LNullTaskContext ctx;
    EXPECT_EQ(EncodePnmImage(&ctx, &image, &options, &out), 0);
    return std::string(reinterpret_cast<const char*>(block.data), size_t(block.count));
}

// A BGR24 picture of 0xRRGGBB colours, row by row.
void MakeRgb(LImageBuffer* image, int width, int height, const std::vector<uint32_t>& colours)
{
    ASSERT_TRUE(image->Create(LImageFormat::Make(kPixelFormatBGR24, width, height)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colours[size_t(y * width + x)];
            uint8_t* p = image->GetPixels() + size_t(y) * image->format.rowStride + size_t(x) * 3;
            p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
        }
}

struct ReadCase
{
    const char* name;
    std::string bytes;
    int result;
    int width, height;
    uint32_t bits;
    std::vector<uint32_t> pixels; // 0xRRGGBB, opaque
};

void RunReadCases(Decoder decode, const std::vector<ReadCase>& cases)
{
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d;
        Decode(decode, c.bytes, &d);
        ASSERT_EQ(d.result, c.result);
        if (c.result != 0)
            continue;
        EXPECT_EQ(d.image.format.width, c.width);
        EXPECT_EQ(d.image.format.height, c.height);
        EXPECT_EQ(d.bits, c.bits);
        std::vector<uint32_t> want;
        for (uint32_t p : c.pixels)
            want.push_back(p | (p >> 24 ? 0 : 0xFF000000u));
        EXPECT_EQ(Colours(d.image), want);
    }
}

class RasterFilesTest : public PrivateCachesTest
{
protected:
    std::string Out(const std::string& name) const { return dir_ + "/" + name; }
    void WriteFile(const std::string& path, const std::string& bytes) const
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string ReadFile(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A picture an outside tool wrote, decoded by ours, against ImageMagick's RGB.
    void ExpectSameAsImageMagick(Decoder decode, const std::string& path, uint32_t bits)
    {
        SCOPED_TRACE(path);
        Decoded d;
        Decode(decode, ReadFile(path), &d);
        ASSERT_EQ(d.result, 0);
        EXPECT_EQ(d.bits, bits);
        const ToolResult rgb = RunToolCapture({"convert", path, "-depth", "8", "rgb:-"});
        ASSERT_EQ(rgb.status, 0);
        const std::vector<uint32_t> ours = Colours(d.image);
        ASSERT_EQ(rgb.out.size(), ours.size() * 3);
        for (size_t i = 0; i < ours.size(); ++i) {
            const auto* p = reinterpret_cast<const uint8_t*>(rgb.out.data()) + i * 3;
            ASSERT_EQ(ours[i] & 0xFFFFFF, uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) << i;
        }
    }
};

// ---- PNM ----

TEST(PnmImage, ReaderFollowsTheMagicAndRefusesWhatItCannotHold)
{
    const std::vector<ReadCase> cases = {
        {"P7 refused", "P7\n1 1\n255\n\x01", 2, 0, 0, 0, {}},
        {"other letter", "Q1\n1 1\n1", 2, 0, 0, 0, {}},
        {"comments anywhere", "P1\n# a\n3 # b\n1\n1 # c\n0 1", 0, 3, 1, 1, {0x000000, 0xFFFFFF, 0x000000}},
        {"unbroken digits", "P1 4 1 0110", 0, 4, 1, 1, {0xFFFFFF, 0, 0, 0xFFFFFF}},
        {"bad bitmap digit", "P1 2 1 02", 2, 0, 0, 0, {}},
        {"text gray", "P2 2 1 100 100 50", 0, 2, 1, 8, {0xFFFFFF, 0x7F7F7F}},
        {"text colour", "P3 1 1 255 1 2 3", 0, 1, 1, 24, {0x010203}},
        {"maxval 65536", "P2 1 1 65536 7", 2, 0, 0, 0, {}},
        {"maxval 0", "P5 1 1 0\n\x01", 2, 0, 0, 0, {}},
        {"maxval 255: 8 bits", "P5 1 1 255\n\x80", 0, 1, 1, 8, {0x808080}},
        {"maxval 256: 16 bits big-endian", std::string("P5 2 1 256\n\x01\x00\x00\x80", 15), 0, 2, 1, 16,
         {0xFFFFFF, 0x7F7F7F}},
        {"CR then LF: the LF is a pixel", "P5 2 1 255\r\n\x40", 0, 2, 1, 8, {0x0A0A0A, 0x404040}},
        {"raw colour 16 bits", std::string("P6 1 1 65535\n\xFF\xFF\x80\x00\x00\x00", 19), 0, 1, 1, 48, {0xFF7F00}},
        {"raw bitmap", std::string("P4 10 1\n\xA5\xC0", 10), 0, 10, 1, 1,
         {0, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0}},
        {"text ends inside a comment", "P2 2 1 255 7 #", 2, 0, 0, 0, {}},
        {"last text pixel then a comment", "P2 2 1 255 7 8 # end", 0, 2, 1, 8, {0x070707, 0x080808}},
        {"raw one byte short", "P6 2 1 255\n\x01\x02\x03\x04\x05", 2, 0, 0, 0, {}},
        {"huge size, little data", "P6 60000 60000 255\n\x01\x02\x03", 2, 0, 0, 0, {}},
        {"width past 32 bits", "P5 99999999999 1 255\n\x01", 2, 0, 0, 0, {}},
        {"zero width", "P5 0 1 255\n", 2, 0, 0, 0, {}},
        {"raw separator not white", "P5 1 1 255x\x01", 2, 0, 0, 0, {}},
    };
    RunReadCases(DecodePnmImage, cases);
}

TEST(PnmImage, WriterHeadersGrayAndBitPacking)
{
    // Gray = (76 R + 155 G + 25 B) / 256: 200, 100, 50 gives 124 (31950); 10, 20, 30 gives 18 (4610).
    LImageBuffer image;
    MakeRgb(&image, 2, 1, {0xC86432, 0x0A141E});
    struct Case
    {
        int variant;
        std::string bytes;
    };
    const Case cases[] = {
        {0, "P1\n2 1\n0 1\n"},
        {1, "P2\n2 1\n255\n124 18\n"},
        {2, "P3\n2 1\n255\n200 100 50 10 20 30\n"},
        {3, std::string("P4\n2 1\n\x40", 8)},
        {4, std::string("P5\n2 1\n255\n\x7C\x12", 13)},
        {5, std::string("P6\n2 1\n255\n\xC8\x64\x32\x0A\x14\x1E", 17)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodePnm(image, c.variant), c.bytes) << c.variant;
    // The threshold decides black: below it only.
    EXPECT_EQ(EncodePnm(image, 0, 125), "P1\n2 1\n1 1\n");
    EXPECT_EQ(EncodePnm(image, 0, 124), "P1\n2 1\n0 1\n");

    // Nine pixels a row pack into two bytes, the padding bits zero.
    LImageBuffer nine;
    MakeRgb(&nine, 9, 2, std::vector<uint32_t>(18, 0x000000));
    EXPECT_EQ(EncodePnm(nine, 3), std::string("P4\n9 2\n\xFF\x80\xFF\x80", 11));
}

TEST_F(RasterFilesTest, PnmFilesOfNetpbmReadAndOursReadInNetpbm)
{
    // Outside fixtures: a colour ramp through netpbm in each raw and text form.
    const std::string png = Out("ramp.png");
    ASSERT_EQ(RunToolCapture({"convert", "-size", "23x7", "gradient:#1080F0-#F02010", "-depth", "8", png}).status, 0);
    struct Fixture
    {
        std::string name;
        std::vector<std::string> pipeline; // after pngtopnm
        uint32_t bits;
    };
    const Fixture fixtures[] = {
        {"ramp.ppm", {}, 24},
        {"ramp_plain.ppm", {"pnmtoplainpnm"}, 24},
        {"ramp.pgm", {"ppmtopgm"}, 8},
        {"ramp.pbm", {"ppmtopgm", "pgmtopbm"}, 1},
        {"ramp_plain.pbm", {"ppmtopgm", "pgmtopbm", "pnmtoplainpnm"}, 1},
    };
    for (const Fixture& f : fixtures) {
        std::string command = "pngtopnm " + png;
        for (const std::string& step : f.pipeline)
            command += " | " + step;
        command += " > " + Out(f.name) + " 2>/dev/null";
        ASSERT_EQ(RunToolCapture({"sh", "-c", command}).status, 0) << command;
        ExpectSameAsImageMagick(DecodePnmImage, Out(f.name), f.bits);
    }

    // Ours, read by netpbm's plain-text converter: the samples as written.
    LImageBuffer image;
    MakeRampImage(&image, 11, 4, false);
    for (int variant : {3, 4, 5}) {
        SCOPED_TRACE(variant);
        const std::string path = Out("ours" + std::to_string(variant) + ".pnm");
        WriteFile(path, EncodePnm(image, variant));
        const ToolResult plain = RunToolCapture({"pnmtoplainpnm", path});
        ASSERT_EQ(plain.status, 0);
        std::istringstream text(plain.out);
        std::string magic;
        int w = 0, h = 0, maxval = 1;
        text >> magic >> w >> h;
        if (variant != 3)
            text >> maxval;
        EXPECT_EQ(magic, variant == 3 ? "P1" : variant == 4 ? "P2" : "P3");
        ASSERT_EQ(w, 11);
        ASSERT_EQ(h, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 11; ++x) {
                const uint8_t* p = PixelAt(image, x, y);
                const int gray = (76 * p[2] + 155 * p[1] + 25 * p[0]) / 256;
                if (variant == 5) {
                    int r, g, b;
                    text >> r >> g >> b;
                    ASSERT_EQ(r, p[2]);
                    ASSERT_EQ(g, p[1]);
                    ASSERT_EQ(b, p[0]);
                } else if (variant == 4) {
                    int v;
                    text >> v;
                    ASSERT_EQ(v, gray);
                } else {
                    char v;
                    text >> v;
                    ASSERT_EQ(v, gray < 32 ? '1' : '0') << x << "," << y;
                }
            }
    }
}

TEST_F(RasterFilesTest, OwnFormatsSaveAndLoadThroughTheEntryPoints)
{
    LImageBuffer image;
    MakeRampImage(&image, 12, 5, false);
    for (const char* name : {"a.ppm", "a.pnm"}) {
        SCOPED_TRACE(name);
        const std::string path = Out(name);
        ASSERT_EQ(SaveImageFile(&image, path.c_str()), 0);
        LImageBuffer back;
        ASSERT_EQ(LoadImageFile(&back, path.c_str()), 24u);
        ASSERT_EQ(back.format.width, 12);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ(std::memcmp(back.Pixels() + size_t(y) * back.format.rowStride + size_t(x) * 3,
                                      PixelAt(image, x, y), 3),
                          0);
    }
    // A failed read leaves the caller's picture as it was.
    WriteFile(Out("bad.ppm"), "P6 2 2 255\n\x01");
    LImageBuffer kept;
    MakeRampImage(&kept, 3, 3, false);
    EXPECT_EQ(LoadImageFile(&kept, Out("bad.ppm").c_str()), 0u);
    EXPECT_EQ(kept.format.width, 3);
}

} // namespace
