/*
 * Checks the image codecs' building blocks against fixed tables, byte layouts and outside
 * programs. Small cases compare results with values written out by hand; longer streams and the
 * SVG form go through command-line tools, which read files that the fixture writes into its
 * scratch folder. Contexts derived from the null task context either cancel after a set number of
 * questions or record messages and statuses, so the tests can see what a codec reports as well as
 * what it returns. In the encoder and decoder calls here 0 is success and 2 a refusal or failure,
 * while the cancelled LZW run gives 1.
 */
#include "image/codecs/image_decoder.h"
#include "image/codecs/image_encoder.h"
#include "image/codecs/image_file_type.h"
#include "image/codecs/lzw_coder.h"
#include "image/codecs/pixel_accessor.h"
#include "image/codecs/webp_converter.h"
#include "core/threads/task_context.h"
#include "tests/audio/io/private_caches_fixture.h"
#include "tests/image/codecs/codec_fixtures_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A scratch folder for the files the outside tools read.
class CodecFilesTest : public PrivateCachesTest
{
protected:
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

// Looks each path up by its final extension and then checks the table's own order. In
// "archive.zip.jpg" the last dot decides, giving type 4; in "fold.er/name" the last dot belongs to
// a folder, so the answer is -1, as it is for a bare trailing dot or an empty path.
TEST(ImageFileType, ExtensionsMapByTheirLastDotWithoutRegardToCase)
{
    struct Case
    {
        const char* path;
        int32_t type;
    };
    const Case cases[] = {
        {"a.bmp", 0},         {"x/IMG.JPG", 4},      {"x/a.Jpeg", 4},      {"a.JFIF", 4},     {"a.jpe", 4},
        {"a.TIFF", 30},       {"a.tif", 30},         {"a.heic", 3},        {"a.heif", 3},     {"a.srf", 27},
        {"a.sr2", 27},        {"a.arw", 27},         {"a.dng", 1},         {"a.cr2", 16},     {"a.crw", 16},
        {"a.webp", 32},       {"a.svg", 28},         {"a.wbmp", 31},       {"a.pbm", 10},     {"a.raw", 15},
        {"archive.zip.jpg", 4}, {"noextension", -1}, {"fold.er/name", -1}, {"a.jpeg1", -1},   {"a.", -1},
        {"a.txt", -1},        {"", -1},
    };
    for (const Case& c : cases) {
        // 99 is no expected result, so a lookup that leaves its output untouched fails even where
        // -1 is wanted.
        int32_t type = 99;
        GetImageFileType(&type, c.path);
        EXPECT_EQ(type, c.type) << c.path;
    }
    // 42 rows in type order, ".bmp" first and ".webp" last, all lower case.
    EXPECT_STREQ(kImageExtensionTable[0].extension, ".bmp");
    EXPECT_STREQ(kImageExtensionTable[kImageExtensionCount - 1].extension, ".webp");
    // Equal neighbours are allowed because several extensions share a type, as .jpg and .jpeg
    // share 4.
    for (int i = 1; i < kImageExtensionCount; ++i)
        EXPECT_LE(kImageExtensionTable[i - 1].type, kImageExtensionTable[i].type) << i;
}

TEST(ImageFileType, KindsMapOntoFileTypes)
{
    const int32_t expected[16] = {4, 0, 2, 6, 8, 9, 10, 11, 12, 13, 14, 28, 29, 30, 32, 31};
    for (uint32_t kind = 0; kind < 16; ++kind)
        EXPECT_EQ(ImageKindToFileType(kind), expected[kind]) << kind;
    // The first value past the table must give -1.
    EXPECT_EQ(ImageKindToFileType(16), -1);
}

// Packs codes of the given widths least significant bit first: the layout the
// coder must produce.
std::vector<uint8_t> Pack(const std::vector<std::pair<uint32_t, int>>& codes)
{
    // Codes are gathered in acc from the low end and leave it a byte at a time. For {4,3}, {3,3},
    // {5,3} acc becomes 4 + (3 << 3) + (5 << 6) = 0x15C with 9 bits: 0x5C goes out, and the one
    // bit left makes the final byte 0x01.
    std::vector<uint8_t> out;
    uint64_t acc = 0;
    int bits = 0;
    for (auto [code, width] : codes) {
        acc |= uint64_t(code) << bits;
        bits += width;
        while (bits >= 8) {
            out.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    // One to seven leftover bits still need a byte, with zeros above them; codes that end on a
    // byte boundary add nothing.
    if (bits)
        out.push_back(uint8_t(acc));
    return out;
}

// Compares the coder's output with hand-worked code lists. Code 4 opens each stream and 5 closes
// it, so new table entries start at 6. For 0,0,0,0 the coder sends 0 and assigns 6 to the pair
// 0,0, sends 6 for the next two symbols, and then the last 0 alone.
TEST(LzwCoder, SmallInputsGiveTheCodesOfTheTable)
{
    const LzwParameters gif2{3, 5, 4, 0}; // minimum code size 2
    struct Case
    {
        std::vector<uint8_t> symbols;
        std::vector<std::pair<uint32_t, int>> codes;
    };
    const Case cases[] = {
        {{3}, {{4, 3}, {3, 3}, {5, 3}}},
        {{0, 0, 0, 0}, {{4, 3}, {0, 3}, {6, 3}, {0, 3}, {5, 3}}},
        // Code 8 is assigned by the 4th symbol: the width is 4 from the next code on.
        {{0, 1, 2, 3, 0}, {{4, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 4}, {0, 4}, {5, 4}}},
    };
    for (const Case& c : cases) {
        LByteBlock out;
        ASSERT_EQ(LzwEncoder(&gif2, nullptr, &out, c.symbols.data(), c.symbols.size()), 0);
        const std::vector<uint8_t> expected = Pack(c.codes);
        // The sizes must agree before memcmp, which would otherwise read past the shorter block.
        ASSERT_EQ(out.count, expected.size());
        EXPECT_EQ(std::memcmp(out.data, expected.data(), expected.size()), 0);
    }
    EXPECT_EQ(Pack(cases[0].codes).size(), 2u);
    LByteBlock out;
    // A null pointer with a count and a valid pointer with a count of zero are both refused.
    EXPECT_EQ(LzwEncoder(&gif2, nullptr, &out, nullptr, 4), 2);
    const uint8_t one = 1;
    EXPECT_EQ(LzwEncoder(&gif2, nullptr, &out, &one, 0), 2);
}

class CancelAfter : public LNullTaskContext
{
public:
    // The first n questions are answered no and later ones yes. With n = 10 the counter reaches 0
    // on the tenth question and -1 on the eleventh.
    explicit CancelAfter(int n) : left_(n) {}
    bool IsCancelled() override { return --left_ < 0; }

private:
    int left_;
};

TEST(LzwCoder, CancellationIsAskedPerSymbol)
{
    const LzwParameters gif8{9, 257, 256, 0};
    std::vector<uint8_t> symbols(1000, 7);
    LByteBlock out;
    // Result 1 needs at least eleven questions during the 1000 symbols; a coder that asked only at
    // the start would finish with 0.
    CancelAfter cancel(10);
    EXPECT_EQ(LzwEncoder(&gif8, &cancel, &out, symbols.data(), symbols.size()), 1);
}

// A GIF around the coded data, 256 grey levels, read back by ImageMagick: the
// stream must survive the width steps 9 to 12 and the clear codes.
TEST_F(CodecFilesTest, LzwCodedLongInputsDecodeBackThroughAnOutsideReader)
{
    const int width = 200, height = 150;
    std::vector<uint8_t> symbols(size_t(width) * height);
    // A fixed seed makes the input the same on each run, so a failure can be repeated.
    uint32_t state = 12345;
    for (size_t i = 0; i < symbols.size(); ++i) {
        state = state * 1103515245u + 12345u;
        symbols[i] = i % 3 == 0 ? uint8_t(state >> 24) : uint8_t(i / 7); // distinct pairs and runs
    }
    // These parameters must agree with the code size byte 8 written into the GIF below: clear code
    // 1 << 8 = 256, end code 257, first width 8 + 1 = 9.
    const LzwParameters gif8{9, 257, 256, 0};
    LByteBlock coded;
    ASSERT_EQ(LzwEncoder(&gif8, nullptr, &coded, symbols.data(), symbols.size()), 0);
    std::string gif = "GIF89a";
    // GIF stores 16-bit values low byte first: 200 becomes C8 00.
    auto put16 = [&](int v) {
        gif += char(v & 0xff);
        gif += char(v >> 8);
    };
    put16(width);
    put16(height);
    gif += char(0xF7); // global table of 256 entries
    gif += char(0);
    gif += char(0);
    // Entry i is the grey (i, i, i), so a decoded grey value is the very symbol that was coded.
    for (int i = 0; i < 256; ++i)
        gif += std::string(3, char(i));
    // Image descriptor: placed at 0, 0 with the full size, no local colour table and no
    // interlacing.
    gif += ',';
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    gif += char(0);
    gif += char(8);
    // Each sub-block is a length byte and at most 255 data bytes; 600 coded bytes would go out as
    // 255, 255 and 90. The zero byte after the loop ends the chain.
    for (uint64_t at = 0; at < coded.count; at += 255) {
        const uint64_t n = std::min<uint64_t>(255, coded.count - at);
        gif += char(n);
        gif.append(reinterpret_cast<const char*>(coded.data + at), n);
    }
    gif += char(0);
    gif += ';';
    // The raw grey output has one byte per pixel and no header, hence 200 * 150 = 30000 bytes to
    // compare with the symbols.
    const ToolResult grey = RunToolCapture({"convert", Write("lzw.gif", gif), "-depth", "8", "gray:-"});
    ASSERT_EQ(grey.status, 0);
    ASSERT_EQ(grey.out.size(), symbols.size());
    EXPECT_EQ(std::memcmp(grey.out.data(), symbols.data(), symbols.size()), 0);
}

// Checks the capacity after one growing write. From 100, a write ending at 105 grows to 150, half
// as much again; one ending at 200 exceeds 150 and gets exactly 200; one ending at 100 fits and
// changes nothing. An empty stream has no half to add and takes just the need.
TEST(MemoryOutputStream, GrowsByHalfItsCapacityOrToTheNeed)
{
    struct Case
    {
        uint64_t capacity, position, length, grownTo;
    };
    const Case cases[] = {{100, 95, 10, 150}, {100, 0, 200, 200}, {100, 0, 100, 100}, {0, 0, 13, 13}};
    for (const Case& c : cases) {
        LByteBlock block;
        LMemoryOutputStream stream(&block);
        // The same buffer feeds the filling write and the tested one, so it must be as long as the
        // longer of the two.
        std::vector<uint8_t> bytes(std::max(c.capacity, c.position + c.length), 0x5A);
        if (c.capacity) {
            ASSERT_EQ(stream.Write(bytes.data(), c.capacity), c.capacity);
            // Moving the position back after filling lets the tested write overlap bytes already
            // stored.
            stream.position = c.position;
        }
        ASSERT_EQ(stream.Write(bytes.data(), c.length), c.length);
        EXPECT_EQ(stream.capacity, c.grownTo) << c.capacity << " " << c.position << " " << c.length;
        // The count is the furthest byte ever written, not the last position: 105 in the first
        // case, 100 in the third.
        EXPECT_EQ(block.count, std::max(c.capacity, c.position + c.length));
    }
    // Rewriting the start keeps the size; nothing is written without data or target.
    LByteBlock block;
    LMemoryOutputStream stream(&block);
    const char text[] = "0123456789abcdefghij";
    ASSERT_EQ(stream.Write(text, 20), 20u);
    stream.position = 0;
    ASSERT_EQ(stream.Write("XYZ", 3), 3u);
    EXPECT_EQ(block.count, 20u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data), 20), "XYZ3456789abcdefghij");
    EXPECT_EQ(stream.Write(nullptr, 3), 0u);
    EXPECT_EQ(stream.Write(text, 0), 0u);
    LMemoryOutputStream none(nullptr);
    EXPECT_EQ(none.Write(text, 3), 0u);
}

// Stores one colour, alpha 80, red 10, green 20, blue 30, into a 3 by 2 picture of each format and
// reads the last pixel's raw bytes. For RGB565 the channels shrink to 2, 8 and 6, giving 0x1106,
// which lies in memory as 06 11. The 1555 form keeps the top alpha bit and gives 0x8886. The
// indexed form keeps the low byte.
TEST(PixelAccessor, StoresEachFormatsOwnLayout)
{
    struct Case
    {
        int32_t format;
        std::vector<uint8_t> bytes; // stored in memory for 0x80102030
    };
    const Case cases[] = {
        {kPixelFormatARGB1555, {0x86, 0x88}}, {kPixelFormatRGB565, {0x06, 0x11}},
        {kPixelFormatIndexed8, {0x30}},       {kPixelFormatBGRA32, {0x30, 0x20, 0x10, 0x80}},
        {kPixelFormatRGBA32, {0x10, 0x20, 0x30, 0x80}}, {kPixelFormatRGB24, {0x10, 0x20, 0x30}},
        {kPixelFormatBGR24, {0x30, 0x20, 0x10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        LImageBuffer image;
        ASSERT_TRUE(image.Create(LImageFormat::Make(c.format, 3, 2)));
        LPixelAccessor a;
        ASSERT_NE(a.Attach(&image, 0), nullptr);
        ASSERT_EQ(a.count, 6u);
        for (uint32_t i = 0; i < a.count; ++i) {
            a.Store(0x80102030);
            a.Advance();
        }
        // The third pixel of the second row, found through rowStride, so Advance must have carried
        // on correctly from one row to the next.
        const uint8_t* last = image.Pixels() + image.format.rowStride + 2 * c.bytes.size();
        EXPECT_EQ(std::vector<uint8_t>(last, last + c.bytes.size()), c.bytes);
    }
}

TEST(PixelAccessor, EmptyAndPlanarPicturesStoreNothingAndReadMagenta)
{
    LImageBuffer empty;
    LPixelAccessor a;
    a.Attach(&empty, 0);
    EXPECT_EQ(a.count, 0u);
    // Opaque magenta is the answer when there is no pixel that can be read.
    EXPECT_EQ(a.Load(), 0xFFFF00FFu);

    LImageBuffer planar;
    ASSERT_TRUE(planar.Create(LImageFormat::Make(kPixelFormatI420, 4, 4)));
    // Snapshot of the first 16 bytes, compared after the Store below to show that it changed none
    // of them.
    std::vector<uint8_t> before(planar.Pixels(), planar.Pixels() + 16);
    a.Attach(&planar, 0);
    a.Store(0x80102030);
    EXPECT_EQ(a.Load(), 0xFFFF00FFu);
    EXPECT_EQ(std::vector<uint8_t>(planar.Pixels(), planar.Pixels() + 16), before);
}

// Checks the argument list alone; no converter is run. Quality 0 is raised to 1 and 150 lowered to
// 100. The segments option appears from 30000001 bytes on, so exactly 30000000 still goes without
// it.
TEST(WebpConverter, QualityIsClampedAndLargeInputsTakeOneSegment)
{
    struct Case
    {
        int32_t quality;
        uint64_t pngBytes;
        std::vector<std::string> argv;
    };
    const Case cases[] = {
        {0, 10, {"/c/cwebp", "-q", "1", "in.png", "-o", "out.webp"}},
        {150, 10, {"/c/cwebp", "-q", "100", "in.png", "-o", "out.webp"}},
        {90, 30000000, {"/c/cwebp", "-q", "90", "in.png", "-o", "out.webp"}},
        {90, 30000001, {"/c/cwebp", "-q", "90", "-segments", "1", "in.png", "-o", "out.webp"}},
    };
    for (const Case& c : cases) {
        WebpCommand command;
        BuildCwebpCommand(&command, "/c", c.quality, c.pngBytes, "in.png", "out.webp");
        std::vector<std::string> argv;
        // The argument array ends with a null pointer, which is what stops this loop.
        for (int i = 0; command.argv[i]; ++i)
            argv.emplace_back(command.argv[i]);
        EXPECT_EQ(argv, c.argv);
    }
}

// Records what the encoder and decoder report.
class RecordingContext : public LNullTaskContext
{
public:
    void ShowMessage(const char* text) override { messages.emplace_back(text); }
    void SetStatusText(const char* text, int) override { statuses.emplace_back(text); }
    std::vector<std::string> messages, statuses;
};

TEST(ImageEncoder, RefusedTypesAndPicturesWriteNothingAndSayNothing)
{
    LImageBuffer image, empty;
    MakeRampImage(&image, 4, 4);
    const ImageEncodeOptions options;
    // Among these, 1, 15 and 27 are raw types in the extension table; 33 lies just past its last
    // type and -1 is the lookup's answer for an unknown name.
    for (int32_t type : {1, 5, 7, 15, 20, 27, 33, -1}) {
        LByteBlock block;
        LMemoryOutputStream out(&block);
        RecordingContext ctx;
        const ImageEncodeRequest request{&image, type, &options, &out};
        EXPECT_EQ(ImageEncoder::EncodeToMemory(&ctx, &request), 2) << type;
        EXPECT_EQ(block.count, 0u);
        EXPECT_TRUE(ctx.messages.empty());
    }
    LByteBlock block;
    LMemoryOutputStream out(&block);
    RecordingContext ctx;
    const ImageEncodeRequest request{&empty, kImageTypePng, &options, &out};
    EXPECT_EQ(ImageEncoder::EncodeToMemory(&ctx, &request), 2);
    EXPECT_TRUE(ctx.messages.empty());
    EXPECT_EQ(EncodeImageAsPng(empty, &block), 2);
    // Neither refusal of the empty picture may even allocate the block.
    EXPECT_EQ(block.data, nullptr);
    EXPECT_EQ(block.count, 0u);
    // A failing route says so, without a full stop: TGA holds no width past 65535.
    LImageBuffer tooWide;
    ASSERT_TRUE(tooWide.Create(LImageFormat::Make(kPixelFormatBGR24, 70000, 1)));
    const ImageEncodeRequest tga{&tooWide, kImageTypeTga, &options, &out};
    EXPECT_EQ(ImageEncoder::EncodeToMemory(&ctx, &tga), 2);
    EXPECT_EQ(ctx.messages, std::vector<std::string>{"The image could not be saved"});
    // The same context served the empty picture above, so this single status also shows that the
    // earlier refusal reported no progress.
    EXPECT_EQ(ctx.statuses, std::vector<std::string>{"Encoding TGA image"});
}

// HEIF quality is clamped to 0..100 and the lossless option forces 100: the
// encoder's bytes show which quality it was given.
TEST(ImageEncoder, HeifQualityIsClampedAndLosslessMeansFull)
{
    LImageBuffer image;
    MakeRampImage(&image, 32, 16, false);
    // Returns the encoded bytes as a string, so that two settings can be compared whole. Options
    // and block are new on each call, and nothing carries over from one encoding to the next. The
    // comparisons rely on equal settings giving equal bytes.
    auto encode = [&](int32_t quality, int32_t lossless) {
        ImageEncodeOptions options;
        options.heicQuality = quality;
        options.heicLossless = lossless;
        LByteBlock block;
        LMemoryOutputStream out(&block);
        LNullTaskContext ctx;
        const ImageEncodeRequest request{&image, kImageTypeHeic, &options, &out};
        EXPECT_EQ(ImageEncoder::EncodeToMemory(&ctx, &request), 0);
        return std::string(reinterpret_cast<const char*>(block.data), block.count);
    };
    const std::string q0 = encode(0, 0), q100 = encode(100, 0);
    // Two failed encodings would both be empty and compare equal, so the result must hold data
    // first.
    ASSERT_FALSE(q0.empty());
    // Without a visible difference between 0 and 100 the clamping checks below would pass even if
    // the quality were ignored.
    EXPECT_NE(q0, q100);
    EXPECT_EQ(encode(-5, 0), q0);
    EXPECT_EQ(encode(250, 0), q100);
    EXPECT_EQ(encode(10, 1), q100);
}

// Builds the expected document around a separately encoded PNG and compares it whole, CRLF line
// ends included. The match requires the SVG route to embed the same PNG bytes that
// EncodeImageAsPng gives for this picture.
TEST_F(CodecFilesTest, SvgWrapsThePngFormInAFixedDocument)
{
    LImageBuffer image;
    MakeRampImage(&image, 2, 3);
    LByteBlock png;
    ASSERT_EQ(EncodeImageAsPng(image, &png), 0);
    ASSERT_GT(png.count, 0u);
    LByteBlock block;
    LMemoryOutputStream out(&block);
    LNullTaskContext ctx;
    const ImageEncodeOptions options;
    const ImageEncodeRequest request{&image, kImageTypeSvg, &options, &out};
    ASSERT_EQ(ImageEncoder::EncodeToMemory(&ctx, &request), 0);
    const std::string svg(reinterpret_cast<const char*>(block.data), block.count);
    const std::string pngPath = Write("png.bin", std::string(reinterpret_cast<const char*>(png.data), png.count));
    // A wrap width of 0 keeps the base64 text on one line, as it must be inside the attribute.
    const std::string base64 = RunToolCapture({"base64", "-w", "0", pngPath}).out;
    ASSERT_FALSE(base64.empty());
    const std::string expected = "<svg\r\n"
                                 " xmlns=\"http://www.w3.org/2000/svg\"\r\n"
                                 " xmlns:xlink=\"http://www.w3.org/1999/xlink\"\r\n"
                                 " version=\"1.1\"\r\n"
                                 " width=\"2\"\r\n"
                                 " height=\"3\">\r\n"
                                 " <g>\r\n"
                                 "    <image x=\"0\" y=\"0\" width=\"2\" height=\"3\"\r\n"
                                 "       xlink:href=\"data:image/png;base64," +
                                 base64 +
                                 "\"/>\r\n"
                                 " </g>\r\n"
                                 "</svg>\r\n";
    EXPECT_EQ(svg, expected);
}

TEST(ImageDecoder, RefusedTypesAndEmptyResultsFail)
{
    // A complete 1 by 1 binary greymap, so the input is a valid picture of a type other than those
    // requested.
    const uint8_t data[] = {'P', '5', ' ', '1', ' ', '1', ' ', '2', '5', '5', '\n', 7};
    LImageBuffer target;
    struct Case
    {
        int32_t type;
        int result;
        bool message;
    };
    // Types 5, 7 and 33 are turned away silently; 28 and 8 fail with one message.
    const Case cases[] = {{5, 2, false}, {7, 2, false}, {33, 2, false}, {28, 2, true}, {8, 2, true}};
    for (const Case& c : cases) {
        LMemoryReader reader(data, sizeof data);
        ImageDecodeRequest request;
        request.memory = &reader;
        request.type = c.type;
        request.target = &target;
        RecordingContext ctx;
        EXPECT_EQ(ImageDecoder::DecodeFromMemory(&ctx, &request), c.result) << c.type;
        EXPECT_EQ(ctx.messages.size(), c.message ? 1u : 0u) << c.type;
        if (c.message) {
            EXPECT_EQ(ctx.messages[0], "The image could not be loaded.");
        }
    }
}

} // namespace
