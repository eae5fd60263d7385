/*
 * Tests the readers and writers for PNM, TGA, PCX, Sun raster, WBMP, BMP and PSD against
 * hand-built bytes, their own round trips and outside tools. On the reading side Decode runs a
 * reader over bytes in memory, Colours turns the picture into plain 32-bit values, and
 * RunReadCases compares those with a table. On the writing side Encode, EncodePnm and EncodeBmp
 * return the bytes a writer produced, to be checked directly, decoded again or saved for another
 * program. RasterFilesTest adds the files on disk and the comparison with ImageMagick and netpbm.
 * Throughout, a result of 0 means success and 2 is the refusal the tables expect.
 */
#include "core/settings/feature_flags.h"
#include "core/threads/task_context.h"
#include "image/codecs/image_encoder.h"
#include "image/codecs/image_files.h"
#include "image/codecs/raster_formats.h"
#include "image/processing/image_buffer.h"
#include "tests/audio/io/private_caches_fixture.h"
#include "tests/image/codecs/codec_fixtures_helper.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Decoder = int (*)(LTaskContext*, LMemoryReader*, LImageBuffer*, uint32_t*);

// What one reader run leaves behind. The result starts at -1, so a run that never happened cannot
// pass for success. The bit count is the reader's report about the file and need not match the
// buffer: a 16-bit-per-sample P6 file reports 48, while the picture is compared at 8 bits a
// channel.
struct Decoded
{
    int result = -1;
    uint32_t bits = 0;
    LImageBuffer image;
};

// Asserts nothing itself, so that refusals can be examined by the caller as well as successes. The
// picture, the bit count and the return value all land in the same object, which should be fresh
// for a run.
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
    // Whole bytes a pixel, 3 for 24 bits and 4 for 32. The loop reads three colour bytes at every
    // position, so a buffer with fewer bytes a pixel must not be passed in.
    const int bpp = LImageFormat::BitsPerPixel(image.format.pixelFormat) / 8;
    for (int y = 0; y < image.format.height; ++y)
        for (int x = 0; x < image.format.width; ++x) {
            // Rows are found through the stride, because a row may be longer than its pixels. The
            // casts to size_t make the offset arithmetic run in the wider type instead of int.
            const uint8_t* p = image.Pixels() + size_t(y) * image.format.rowStride + size_t(x) * size_t(bpp);
            const uint32_t a = bpp == 4 ? p[3] : 0xFF;
            // The buffer holds blue, green, red and then alpha. Bytes 1, 2, 3 without alpha become
            // 0xFF030201; with an alpha byte of 0x40 they become 0x40030201.
            out.push_back(a << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        }
    return out;
}

std::string Encode(int (*encode)(LTaskContext*, const LImageBuffer*, LImageOutputStream*),
                   const LImageBuffer& image)
{
    // The output stream is built on this block, and the bytes are copied out of it before it goes
    // out of scope. The string is made with an explicit length because picture data contains zero
    // bytes.
    LByteBlock block;
    LMemoryOutputStream out(&block);
    LNullTaskContext ctx;
    // EXPECT rather than ASSERT, since the function returns a value. After a failed write the test
    // goes on with whatever reached the block.
    EXPECT_EQ(encode(&ctx, &image, &out), 0);
    return std::string(reinterpret_cast<const char*>(block.data), size_t(block.count));
}

// The variant is one less than the digit of the file's magic: 0 to 2 give the text forms P1 to P3,
// 3 to 5 the raw forms P4 to P6. The threshold matters to the two bitmap forms, where a gray below
// it becomes black.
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
    // ASSERT_TRUE needs a function returning void, so the picture is handed back through the
    // pointer. On failure it leaves this helper, not the calling test.
    ASSERT_TRUE(image->Create(LImageFormat::Make(kPixelFormatBGR24, width, height)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The list must hold at least width * height colours; the index is not checked.
            const uint32_t c = colours[size_t(y * width + x)];
            uint8_t* p = image->GetPixels() + size_t(y) * image->format.rowStride + size_t(x) * 3;
            // Low byte first gives the buffer's blue, green, red order: 0xC86432 is stored as
            // 0x32, 0x64, 0xC8.
            p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
        }
}

// One row of a reader table. When the expected result is not 0, the size, bits and pixels are
// ignored, which is why the refusal cases fill them with zeros.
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
        // Adds the case name to failures raised further down, as the assertions themselves do not
        // mention it.
        SCOPED_TRACE(c.name);
        Decoded d;
        Decode(decode, c.bytes, &d);
        // Fatal, because with the wrong result there is no sensible picture to compare. It ends
        // the whole table, so later cases do not run until this one passes.
        ASSERT_EQ(d.result, c.result);
        if (c.result != 0)
            continue;
        EXPECT_EQ(d.image.format.width, c.width);
        EXPECT_EQ(d.image.format.height, c.height);
        EXPECT_EQ(d.bits, c.bits);
        // Pictures without alpha read as opaque; with alpha the case gives it.
        const bool opaque = !LImageFormat::HasAlpha(d.image.format.pixelFormat);
        // The expected values depend on the format the reader chose. Without alpha, 0x030201 is
        // compared as 0xFF030201. With alpha it stays 0x00030201, so a case listed without an
        // alpha byte also fails if the reader returns an alpha channel holding 0xFF.
        std::vector<uint32_t> want;
        for (uint32_t p : c.pixels)
            want.push_back(opaque ? p | 0xFF000000u : p);
        EXPECT_EQ(Colours(d.image), want);
    }
}

// Gives the tests a folder for files, reached through the base class's dir_, and the means to
// compare our readers with other programs. Paths from Out go into shell commands mostly unquoted,
// so the names must contain no spaces or shell characters.
class RasterFilesTest : public PrivateCachesTest
{
protected:
    std::string Out(const std::string& name) const { return dir_ + "/" + name; }
    void WriteFile(const std::string& path, const std::string& bytes) const
    {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before an outside tool opens it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string ReadFile(const std::string& path) const
    {
        // A file that cannot be opened gives an empty string and no error here; the reader that
        // gets the string then has to refuse it.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A gradient as ramp.png (8 bits) and ramp.ppm; the PNG's path.
    std::string MakeRamp(const std::string& size = "21x9")
    {
        // The PPM is converted from the PNG, so both files hold the same pixels and either can
        // feed a tool. The depth of 8 keeps ImageMagick from writing 16-bit samples. Both files
        // have fixed names, so a second call in a test replaces the first ramp.
        const std::string png = Out("ramp.png");
        EXPECT_EQ(
            RunToolCapture({"convert", "-size", size, "gradient:#1080F0-#F02010", "-depth", "8", png}).status,
            0);
        EXPECT_EQ(RunToolCapture({"sh", "-c", "pngtopnm " + png + " > " + Out("ramp.ppm")}).status, 0);
        return png;
    }
    // Files the outside tools' shell commands print, each read by ours against
    // the reference command for it (ImageMagick's RGB when none).
    struct ShellFixture
    {
        // Must print the picture to standard output and carry no redirection of its own at the
        // end, as ReadShellFixtures appends the output file and silences the error output.
        std::string command;
        std::string file;
        // The bit count our reader should report for the file, not the depth of the decoded
        // buffer.
        uint32_t bits;
    };
    void ReadShellFixtures(Decoder decode, const std::vector<ShellFixture>& fixtures,
                           std::string (*reference)(const std::string& path) = nullptr)
    {
        for (const ShellFixture& f : fixtures) {
            // In a pipeline the appended redirections belong to the last command, and the shell's
            // status is that command's too. Earlier steps that talk on the error output therefore
            // silence it themselves, as the ppmquant ones do.
            ASSERT_EQ(RunToolCapture({"sh", "-c", f.command + " > " + Out(f.file) + " 2>/dev/null"}).status,
                      0)
                << f.command;
            // The reference function only builds a command from the path; ExpectSameAsReference
            // runs it. A plain function pointer is enough because the lambdas passed in capture
            // nothing.
            if (reference)
                ExpectSameAsReference(decode, Out(f.file), f.bits, reference(Out(f.file)));
            else
                ExpectSameAsImageMagick(decode, Out(f.file), f.bits);
        }
    }
    // A picture an outside tool wrote, decoded by ours, against ImageMagick's RGB.
    void ExpectSameAsImageMagick(Decoder decode, const std::string& path, uint32_t bits)
    {
        // The rgb:- output is bare samples without a header, three bytes a pixel, and the depth
        // option brings 16-bit pictures down to one byte a sample.
        ExpectSameAsReference(decode, path, bits, "convert " + path + " -depth 8 rgb:-");
    }
    // The same against the raw RGB a shell command prints.
    void ExpectSameAsReference(Decoder decode, const std::string& path, uint32_t bits,
                               const std::string& command)
    {
        SCOPED_TRACE(path);
        Decoded d;
        Decode(decode, ReadFile(path), &d);
        ASSERT_EQ(d.result, 0);
        EXPECT_EQ(d.bits, bits);
        const ToolResult rgb = RunToolCapture({"sh", "-c", command});
        ASSERT_EQ(rgb.status, 0);
        const std::vector<uint32_t> ours = Colours(d.image);
        // Has to come before the loop, which indexes the tool's output by our pixel count. A 21x9
        // picture must give 189 * 3 = 567 bytes; a tool that printed two images would fail here.
        ASSERT_EQ(rgb.out.size(), ours.size() * 3);
        for (size_t i = 0; i < ours.size(); ++i) {
            const auto* p = reinterpret_cast<const uint8_t*>(rgb.out.data()) + i * 3;
            // Our alpha byte is masked off, since the reference holds only colours. The streamed
            // number is the pixel's index counted row by row: 25 in a picture 21 wide is column 4
            // of the second row.
            ASSERT_EQ(ours[i] & 0xFFFFFF, uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) << i;
        }
    }
};

// ---- PNM ----

TEST(PnmImage, ReaderFollowsTheMagicAndRefusesWhatItCannotHold)
{
    // Samples are scaled to 0..255 and rounded down: 50 of 100 is 127.5 and gives 0x7F, and so do
    // 128 of 256 and 0x8000 of 65535. In bitmaps a 1 is black, so 0xA5 0xC0, bits 10100101 11,
    // starts black, white, black. Raw strings with zero bytes carry their length, as a plain
    // literal would stop at the first zero. In raw files one white byte ends the header, so after
    // CR the LF is already the pixel 0x0A.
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
        {"maxval 256: 16 bits big-endian",
         std::string("P5 2 1 256\n\x01\x00\x00\x80", 15),
         0,
         2,
         1,
         16,
         {0xFFFFFF, 0x7F7F7F}},
        {"CR then LF: the LF is a pixel", "P5 2 1 255\r\n\x40", 0, 2, 1, 8, {0x0A0A0A, 0x404040}},
        {"raw colour 16 bits",
         std::string("P6 1 1 65535\n\xFF\xFF\x80\x00\x00\x00", 19),
         0,
         1,
         1,
         48,
         {0xFF7F00}},
        {"raw bitmap",
         std::string("P4 10 1\n\xA5\xC0", 10),
         0,
         10,
         1,
         1,
         {0, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0}},
        {"text ends inside a comment", "P2 2 1 255 7 #", 2, 0, 0, 0, {}},
        {"last text pixel then a comment", "P2 2 1 255 7 8 # end", 0, 2, 1, 8, {0x070707, 0x080808}},
        {"raw one byte short", "P6 2 1 255\n\x01\x02\x03\x04\x05", 2, 0, 0, 0, {}},
        {"huge size, little data", "P6 60000 60000 255\n\x01\x02\x03", 2, 0, 0, 0, {}},
        {"width past 32 bits", "P5 99999999999 1 255\n\x01", 2, 0, 0, 0, {}},
        {"zero width", "P5 0 1 255\n", 2, 0, 0, 0, {}},
        {"raw separator not white", "P5 1 1 255x\x01", 2, 0, 0, 0, {}},
    };
    // The huge case claims 60000 * 60000 * 3 bytes, over ten billion, and supplies three; it must
    // come back as an ordinary refusal. Comments may interrupt the header or follow the last text
    // pixel, but one that begins before the second of two pixels was read leaves the picture
    // incomplete.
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
    // With the default threshold of 32 the gray 124 is white and 18 is black, hence 0 1 in the
    // text bitmap and the bits 01, packed from the top as 0x40, in the raw one. The raw gray bytes
    // 0x7C and 0x12 are the same 124 and 18.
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
    // The first pixel's gray equals the threshold here and stays white; with 125 it was below and
    // turned black.
    EXPECT_EQ(EncodePnm(image, 0, 124), "P1\n2 1\n0 1\n");

    // Nine pixels a row pack into two bytes, the padding bits zero.
    LImageBuffer nine;
    MakeRgb(&nine, 9, 2, std::vector<uint32_t>(18, 0x000000));
    EXPECT_EQ(EncodePnm(nine, 3), std::string("P4\n9 2\n\xFF\x80\xFF\x80", 11));
}

TEST_F(RasterFilesTest, PnmFilesOfNetpbmReadAndOursReadInNetpbm)
{
    // Outside fixtures: a colour ramp through netpbm in each raw and text form.
    const std::string png = MakeRamp("23x7");
    struct Fixture
    {
        std::string name;
        // Empty for the plain PPM, where the output of pngtopnm is already the wanted file.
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
        // The steps read the PNG and not an earlier fixture, so the order of the table does not
        // matter, even though the first entry writes ramp.ppm again.
        command += " > " + Out(f.name) + " 2>/dev/null";
        ASSERT_EQ(RunToolCapture({"sh", "-c", command}).status, 0) << command;
        ExpectSameAsImageMagick(DecodePnmImage, Out(f.name), f.bits);
    }

    // Ours, read by netpbm's plain-text converter: the samples as written.
    LImageBuffer image;
    MakeRampImage(&image, 11, 4, false);
    // Only the raw forms go through the converter. It turns P4, P5 and P6 into P1, P2 and P3,
    // whose numbers can be read with a text stream.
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
        // Bitmaps have no maxval in their header. Reading one for P1 would swallow the first
        // pixels.
        if (variant != 3)
            text >> maxval;
        EXPECT_EQ(magic, variant == 3 ? "P1" : variant == 4 ? "P2" : "P3");
        ASSERT_EQ(w, 11);
        ASSERT_EQ(h, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 11; ++x) {
                const uint8_t* p = PixelAt(image, x, y);
                // The same weights as in the writer's header test, applied to the source pixel,
                // whose bytes are blue, green, red. The weights add up to 256, so white stays 255.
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
                    // Read as a char, because bitmap digits may stand side by side: an int would
                    // take 0110 as a single number. Extraction still skips the line breaks between
                    // them.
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
    // Both extensions have to give a colour file that loads as 24 bits.
    for (const char* name : {"a.ppm", "a.pnm"}) {
        SCOPED_TRACE(name);
        const std::string path = Out(name);
        ASSERT_EQ(SaveImageFile(&image, path.c_str()), 0);
        LImageBuffer back;
        // LoadImageFile returns the bit count, with 0 for failure, whereas SaveImageFile returns 0
        // for success.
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
    // The bad file promises 2 * 2 * 3 = 12 bytes and has one. The picture loaded into is 3 wide
    // and the file says 2, so a width of 3 afterwards shows that the failed header did not get
    // through.
    LImageBuffer kept;
    MakeRampImage(&kept, 3, 3, false);
    EXPECT_EQ(LoadImageFile(&kept, Out("bad.ppm").c_str()), 0u);
    EXPECT_EQ(kept.format.width, 3);
}

// ---- TGA ----

std::string TgaHeader(int type, int mapType, int first, int mapLength, int entryBits, int width, int height,
                      int depth, int descriptor)
{
    // Two-byte fields go low byte first, so a width of 300 is 44, 1. The identification length in
    // the first byte is 0, which puts the colour map or the pixels directly at byte 18. In the
    // descriptor the low four bits count alpha bits, 16 means right to left and 32 means top to
    // bottom.
    const uint8_t h[18] = {0,
                           uint8_t(mapType),
                           uint8_t(type),
                           uint8_t(first),
                           uint8_t(first >> 8),
                           uint8_t(mapLength),
                           uint8_t(mapLength >> 8),
                           uint8_t(entryBits),
                           0,
                           0,
                           0,
                           0,
                           uint8_t(width),
                           uint8_t(width >> 8),
                           uint8_t(height),
                           uint8_t(height >> 8),
                           uint8_t(depth),
                           uint8_t(descriptor)};
    return std::string(reinterpret_cast<const char*>(h), 18);
}

// Builds a string from byte values, so that zeros and bytes above 127 can be written in a table
// without counting lengths. Values are cut to one byte.
std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}

TEST(TgaImage, ReaderKindsOriginsAndRefusals)
{
    // Four pixels A B / C D (24-bit blue, green, red) in each stored order.
    const std::string A = B({1, 2, 3}), Bp = B({4, 5, 6}), C = B({7, 8, 9}), D = B({10, 11, 12});
    // The first pixel's bytes 1, 2, 3 are blue, green, red and so read as 0x030201. The four
    // origin cases store the same picture in different orders and must all give this list.
    const std::vector<uint32_t> abcd = {0x030201, 0x060504, 0x090807, 0x0C0B0A};
    std::vector<uint32_t> map257;
    // In 16-bit pixels the top bit is not taken as alpha when the descriptor says 0: 0x7FFF is
    // opaque white and 0x8000 opaque black. For the map that starts at entry 1, three colours are
    // stored but the first is passed over, so index 0 means the second stored colour and index 1
    // the third. An index equal to the number of entries is already out of range.
    const std::vector<ReadCase> cases = {
        {"16-bit white and black, both opaque",
         TgaHeader(2, 0, 0, 0, 0, 2, 1, 16, 0) + B({0xFF, 0x7F, 0x00, 0x80}),
         0,
         2,
         1,
         16,
         {0xFFFFFF, 0x000000}},
        {"bottom left", TgaHeader(2, 0, 0, 0, 0, 2, 2, 24, 0) + C + D + A + Bp, 0, 2, 2, 24, abcd},
        {"top left", TgaHeader(2, 0, 0, 0, 0, 2, 2, 24, 32) + A + Bp + C + D, 0, 2, 2, 24, abcd},
        {"bottom right", TgaHeader(2, 0, 0, 0, 0, 2, 2, 24, 16) + D + C + Bp + A, 0, 2, 2, 24, abcd},
        {"top right", TgaHeader(2, 0, 0, 0, 0, 2, 2, 24, 48) + Bp + A + D + C, 0, 2, 2, 24, abcd},
        {"32 bits, alpha bits 8",
         TgaHeader(2, 0, 0, 0, 0, 1, 1, 32, 8) + B({1, 2, 3, 0x40}),
         0,
         1,
         1,
         32,
         {0x40030201}},
        {"32 bits, alpha bits 0: opaque",
         TgaHeader(2, 0, 0, 0, 0, 1, 1, 32, 0) + B({1, 2, 3, 0x40}),
         0,
         1,
         1,
         32,
         {0x030201}},
        {"32 bits, alpha bits 4", TgaHeader(2, 0, 0, 0, 0, 1, 1, 32, 4) + B({1, 2, 3, 0x40}), 2, 0, 0, 0, {}},
        {"gray with alpha",
         TgaHeader(3, 0, 0, 0, 0, 1, 1, 16, 8) + B({0x50, 0x20}),
         0,
         1,
         1,
         16,
         {0x20505050}},
        {"colour map, first entry skipped",
         TgaHeader(1, 1, 1, 3, 24, 2, 1, 8, 32) + A + Bp + C + B({1, 0}),
         0,
         2,
         1,
         8,
         {0x090807, 0x060504}},
        {"index equal to the entry count",
         TgaHeader(1, 1, 0, 2, 24, 1, 1, 8, 32) + A + Bp + B({2}),
         2,
         0,
         0,
         0,
         {}},
        {"colour-mapped without a map", TgaHeader(1, 0, 0, 0, 24, 1, 1, 8, 32) + B({0}), 2, 0, 0, 0, {}},
        {"map of 257 entries",
         TgaHeader(1, 1, 0, 257, 24, 1, 1, 8, 32) + std::string(257 * 3, '\1') + B({0}),
         2,
         0,
         0,
         0,
         {}},
        {"run across rows",
         TgaHeader(10, 0, 0, 0, 0, 2, 2, 24, 32) + B({0x82}) + A + B({0}) + D,
         0,
         2,
         2,
         24,
         {0x030201, 0x030201, 0x030201, 0x0C0B0A}},
        {"one byte short", TgaHeader(2, 0, 0, 0, 0, 2, 1, 24, 32) + A + B({4, 5}), 2, 0, 0, 0, {}},
        {"type above 15", TgaHeader(16, 0, 0, 0, 0, 1, 1, 24, 32) + A, 2, 0, 0, 0, {}},
        {"zero height", TgaHeader(2, 0, 0, 0, 0, 1, 0, 24, 32), 2, 0, 0, 0, {}},
        {"big size, no data", TgaHeader(2, 0, 0, 0, 0, 65535, 65535, 32, 40), 2, 0, 0, 0, {}},
    };
    // In the run case, 0x82 repeats one pixel three times, which fills the first row and starts
    // the second; the following 0 announces a single literal pixel. Readers must therefore accept
    // runs across rows, although our writer does not produce them. The 65535 by 65535 case asks
    // for about 17 billion bytes and has none.
    RunReadCases(DecodeTgaImage, cases);
}

// Pixel counts of the run-length packets of a TGA file's data, in order.
std::vector<int> TgaPackets(const std::string& file, int bytesPerPixel, size_t dataAt)
{
    std::vector<int> counts;
    for (size_t at = dataAt; at < file.size();) {
        const uint8_t h = uint8_t(file[at]);
        // The low seven bits hold the count less one, so a packet covers 1 to 128 pixels. Runs are
        // recorded as negative counts and literal packets as positive ones: 0x82 gives -3, 0x02
        // gives 3.
        const int n = (h & 127) + 1;
        counts.push_back(h & 128 ? -n : n);
        // A run stores one pixel whatever its length, a literal packet stores every pixel. With 3
        // bytes a pixel, 0x82 takes 4 bytes and 0x02 takes 10. The step is at least one byte, so
        // the loop ends.
        at += 1 + size_t(h & 128 ? 1 : n) * size_t(bytesPerPixel);
    }
    return counts;
}

TEST(TgaImage, WriterPicksTheSmallestFormAndKeepsPacketsInTheirRows)
{
    struct Case
    {
        const char* name;
        int width, height;
        uint32_t (*colour)(int x, int y);
        int kind; // image type without the run-length bit
    };
    // Two colours that are both gray give the gray type, and four colours fit a map. The third
    // picture has 300 different colours, more than a map of 256 can index, so it must be stored as
    // true colour. They stay different after being cut to 24 bits because the multiplier is odd.
    const Case cases[] = {
        {"black and white", 16, 16, [](int x, int y) { return (x * 7 + y * 3) % 5 < 2 ? 0xFFFFFFu : 0u; }, 3},
        {"four colours", 16, 16, [](int x, int y) { return uint32_t((x + y) % 4) * 0x300000u + 0x10u; }, 1},
        {"300 colours", 20, 15, [](int x, int y) { return uint32_t(y * 20 + x) * 0x010203u; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> colours;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                colours.push_back(c.colour(x, y));
        LImageBuffer image;
        MakeRgb(&image, c.width, c.height, colours);
        const std::string file = Encode(EncodeTgaImage, image);
        ASSERT_GE(file.size(), 18u);
        // Run-length types are the plain ones plus 8, so the mask maps 9, 10 and 11 to 1, 2 and 3.
        // The test leaves open whether the writer compressed.
        EXPECT_EQ(file[2] & 7, c.kind);
        EXPECT_EQ(uint8_t(file[17]), 32); // top left, no alpha
        Decoded d;
        Decode(DecodeTgaImage, file, &d);
        ASSERT_EQ(d.result, 0);
        // The last of the 300 colours run past 0xFFFFFF. MakeRgb drops those upper bits, and
        // setting the top byte to 0xFF covers them here, so both lists agree.
        std::vector<uint32_t> opaque;
        for (uint32_t v : colours)
            opaque.push_back(v | 0xFF000000u);
        EXPECT_EQ(Colours(d.image), opaque);
    }

    // Rows of one colour, 300 wide: runs of at most 128 pixels that end with their row.
    std::vector<uint32_t> rows;
    // A row changes colour at x = 150 and the next row starts with another one, which makes six
    // colours in total. A stretch of 150 equal pixels is longer than one packet can hold.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 300; ++x)
            rows.push_back(0x102030u * uint32_t(y + 1) + (x < 150 ? 0 : 0x0101));
    LImageBuffer striped;
    MakeRgb(&striped, 300, 3, rows);
    const std::string file = Encode(EncodeTgaImage, striped);
    ASSERT_EQ(file[2], 9); // colour-mapped, run-length
    // The pixel data follow the 18-byte header and the six map entries of three bytes. If the
    // number of colours above changes, this offset has to change with it, or map bytes would be
    // read as packets.
    const size_t dataAt = 18 + 6 * 3;
    int inRow = 0;
    for (int n : TgaPackets(file, 1, dataAt)) {
        EXPECT_LE(std::abs(n), 128);
        inRow += std::abs(n);
        // A packet that crossed into the next row would carry the sum past 300 without meeting it
        // exactly, so the sum may only reset on a row's last pixel.
        ASSERT_LE(inRow, 300);
        if (inRow == 300)
            inRow = 0;
    }
    EXPECT_EQ(inRow, 0);
}

TEST_F(RasterFilesTest, TgaFilesOfOutsideToolsReadAndOursReadInImageMagick)
{
    // Called for its files, not its return value: the commands below read ramp.ppm.
    MakeRamp();
    // netpbm's own reader is the reference: it keeps the bottom-up row order.
    ReadShellFixtures(DecodeTgaImage,
                      {
                          {"ppmtotga -rgb " + Out("ramp.ppm"), "rgb.tga", 24},
                          {"ppmtotga -rgb -norle " + Out("ramp.ppm"), "rgb_raw.tga", 24},
                          {"ppmtopgm " + Out("ramp.ppm") + " | ppmtotga -mono", "mono.tga", 8},
                          {"ppmquant 16 " + Out("ramp.ppm") + " 2>/dev/null | ppmtotga -cmap", "cmap.tga", 8},
                      },
                      [](const std::string& path) {
                          // tgatoppm does the decoding; ImageMagick only strips the PPM header so
                          // that bare samples come out.
                          return "tgatoppm " + path + " 2>/dev/null | convert ppm:- -depth 8 rgb:-";
                      });
    // Ours with alpha, read by ImageMagick.
    LImageBuffer image;
    MakeRampImage(&image, 17, 6, true);
    const std::string path = Out("ours.tga");
    WriteFile(path, Encode(EncodeTgaImage, image));
    const ToolResult rgba = RunToolCapture({"convert", path, "-depth", "8", "rgba:-"});
    ASSERT_EQ(rgba.status, 0);
    ASSERT_EQ(rgba.out.size(), 17u * 6u * 4u);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 17; ++x) {
            const auto* got = reinterpret_cast<const uint8_t*>(rgba.out.data()) + (y * 17 + x) * 4;
            const uint8_t* want = PixelAt(image, x, y);
            // ImageMagick prints red, green, blue, alpha and our buffer holds blue, green, red,
            // alpha, hence the swapped indices. Packing four bytes into a string lets one
            // assertion compare the whole pixel.
            ASSERT_EQ(B({got[0], got[1], got[2], got[3]}), B({want[2], want[1], want[0], want[3]}))
                << x << "," << y;
        }
}

// ---- PCX ----

std::string PcxHeader(int version, int encoding, int bits, int planes, int width, int height, int lineBytes)
{
    // Fields not set below stay zero, including the left and top edges. The right and bottom edges
    // are inclusive, so they are stored as size less one: a width of 200 becomes 199. Two-byte
    // values go low byte first.
    std::string h(128, '\0');
    h[0] = 10, h[1] = char(version), h[2] = char(encoding), h[3] = char(bits);
    h[8] = char(width - 1), h[9] = char((width - 1) >> 8);
    h[10] = char(height - 1), h[11] = char((height - 1) >> 8);
    h[65] = char(planes);
    h[66] = char(lineBytes), h[67] = char(lineBytes >> 8);
    return h;
}

TEST(PcxImage, ReaderVersionsRunsAndPalettes)
{
    std::string palette(768, '\0');
    palette[3] = char(0x11), palette[4] = char(0x22), palette[5] = char(0x33); // entry 1
    // A line holds its planes one after the other. In the first case 0xC2 9 is two reds of 9, then
    // come the greens 1 2 and the blues 5 6, so the pixels are 0x090105 and 0x090206. A run of 0
    // still uses up its value byte: 77 disappears. The 256-colour palette counts only if the byte
    // 12 stands before it.
    const std::vector<ReadCase> cases = {
        {"version 0, 24 bits",
         PcxHeader(0, 1, 8, 3, 2, 1, 2) + B({0xC2, 9, 1, 2, 5, 6}),
         0,
         2,
         1,
         24,
         {0x090105, 0x090206}},
        {"version 1 refused", PcxHeader(1, 1, 8, 3, 1, 1, 2) + B({1, 2, 3, 4, 5, 6}), 2, 0, 0, 0, {}},
        {"version 6 refused", PcxHeader(6, 1, 8, 3, 1, 1, 2) + B({1, 2, 3, 4, 5, 6}), 2, 0, 0, 0, {}},
        {"run of 0 gives nothing",
         PcxHeader(5, 1, 8, 3, 1, 1, 1) + B({0xC0, 77, 1, 2, 3}),
         0,
         1,
         1,
         24,
         {0x010203}},
        {"monochrome: set bits white",
         PcxHeader(5, 1, 1, 1, 10, 1, 2) + B({0xA0, 0x40}),
         0,
         10,
         1,
         1,
         {0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 0xFFFFFF}},
        {"256 colours",
         PcxHeader(5, 1, 8, 1, 2, 1, 2) + B({1, 0}) + B({12}) + palette,
         0,
         2,
         1,
         8,
         {0x112233, 0x000000}},
        {"256 colours without the 12",
         PcxHeader(5, 1, 8, 1, 2, 1, 2) + B({1, 0}) + B({13}) + palette,
         2,
         0,
         0,
         0,
         {}},
        {"run past the image", PcxHeader(5, 1, 8, 3, 1, 1, 1) + B({1, 2, 0xC3, 3}), 2, 0, 0, 0, {}},
        {"unencoded", PcxHeader(5, 0, 8, 3, 1, 1, 1) + B({0xC1, 2, 3}), 0, 1, 1, 24, {0xC10203}},
        {"truncated", PcxHeader(5, 1, 8, 3, 2, 2, 2) + B({1, 2, 3}), 2, 0, 0, 0, {}},
        {"width above the line", PcxHeader(5, 1, 8, 3, 3, 1, 2) + std::string(9, '\1'), 2, 0, 0, 0, {}},
    };
    // Without encoding, 0xC1 is an ordinary sample and not a run. A run must also fit what is left
    // of the image: after two bytes of a three-byte picture, a run of three is refused. Three
    // pixels in a line of two bytes are refused too, even with plenty of data.
    RunReadCases(DecodePcxImage, cases);
}

TEST(PcxImage, WriterRunsOfAtMost63AndOddWidthPadding)
{
    // Red 200 alone, then 100 twice; green 100 twice, then 7; blue three 5s.
    LImageBuffer image;
    MakeRgb(&image, 3, 1, {0xC86405, 0x646405, 0x640705});
    const std::string file = Encode(EncodePcxImage, image);
    // Twelve bytes after the header. A sample of 0xC8 has the run bits set, so even alone it is
    // written as a run of one, 0xC1 0xC8, while 7 can stand as it is. The three samples of a plane
    // are padded to four, and the zero is kept out of the run before it.
    ASSERT_EQ(file.size(), 128u + 12u);
    EXPECT_EQ(file.substr(0, 4), B({10, 5, 1, 8}));
    EXPECT_EQ(file.substr(65, 5), B({3, 4, 0, 1, 0})); // planes, 4 bytes a line, palette information
    EXPECT_EQ(file.substr(128), B({0xC1, 0xC8, 0xC2, 0x64, 0, 0xC2, 0x64, 7, 0, 0xC3, 5, 0}));

    // 200 equal bytes: 63, 63, 63, 11.
    LImageBuffer wide;
    MakeRgb(&wide, 200, 1, std::vector<uint32_t>(200, 0x102030));
    // 0xFF is a run of 63 and 0xCB a run of 11: 3 * 63 + 11 = 200. The width is even, so no
    // padding follows, and the runs start afresh for the red, green and blue planes.
    const std::string runs = Encode(EncodePcxImage, wide);
    EXPECT_EQ(runs.substr(128), B({0xFF, 0x10, 0xFF, 0x10, 0xFF, 0x10, 0xCB, 0x10, 0xFF, 0x20, 0xFF, 0x20,
                                   0xFF, 0x20, 0xCB, 0x20, 0xFF, 0x30, 0xFF, 0x30, 0xFF, 0x30, 0xCB, 0x30}));
}

TEST_F(RasterFilesTest, PcxFilesOfOutsideToolsReadAndOursReadInImageMagick)
{
    const std::string png = MakeRamp();
    ReadShellFixtures(DecodePcxImage,
                      {
                          {"ppmtopcx -24bit " + Out("ramp.ppm"), "rgb.pcx", 24},
                          {"ppmquant 40 " + Out("ramp.ppm") + " 2>/dev/null | ppmtopcx -8bit", "cmap.pcx", 8},
                          {"convert " + png + " pcx:-", "im.pcx", 8},
                      });
    LImageBuffer image;
    // An odd width, so the file has padded lines and ImageMagick must agree with us on skipping
    // the padding.
    MakeRampImage(&image, 13, 5, false);
    const std::string path = Out("ours.pcx");
    WriteFile(path, Encode(EncodePcxImage, image));
    ExpectSameAsImageMagick(DecodePcxImage, path, 24);
}

// ---- Sun raster ----

std::string RasHeader(uint32_t width, uint32_t height, uint32_t depth, uint32_t type, uint32_t mapType,
                      uint32_t mapLength, uint32_t magic = 0x59A66A95)
{
    // Eight words, high byte first. The fifth, the data length, is written as 0, so the reader has
    // to manage without it. The writer's test compares against this same header and so expects 0
    // there as well. The magic can be replaced to imitate a byte-swapped file.
    std::string h;
    for (uint32_t v : {magic, width, height, depth, 0u, type, mapType, mapLength})
        h += B({int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)});
    return h;
}

TEST(RasImage, ReaderEscapesMapsAndRefusals)
{
    // In encoded data 128 is the escape: followed by 0 it is one literal 128, otherwise by a count
    // less one and a value, so 128 3 7 is four sevens. The run across rows expands to 1 5 | 5 6.
    // The map stores its reds first, then greens, then blues: 255 0, 0 0, 0 255 makes entry 0 red
    // and entry 1 blue.
    const std::vector<ReadCase> cases = {
        {"escape 128 0 is one 128",
         RasHeader(2, 1, 8, 2, 0, 0) + B({128, 0, 9}),
         0,
         2,
         1,
         24,
         {0x808080, 0x090909}},
        {"128 3 7 is four 7s",
         RasHeader(4, 1, 8, 2, 0, 0) + B({128, 3, 7}),
         0,
         4,
         1,
         24,
         {0x070707, 0x070707, 0x070707, 0x070707}},
        {"a run goes on into the next row",
         RasHeader(2, 2, 8, 2, 0, 0) + B({1, 128, 1, 5, 6}),
         0,
         2,
         2,
         24,
         {0x010101, 0x050505, 0x050505, 0x060606}},
        {"little-endian magic", RasHeader(1, 1, 8, 1, 0, 0, 0x956AA659) + B({1, 0}), 2, 0, 0, 0, {}},
        {"1 bit without a map: set is black",
         RasHeader(3, 1, 1, 1, 0, 0) + B({0xA0, 0}),
         0,
         3,
         1,
         24,
         {0, 0xFFFFFF, 0}},
        {"8 bits, map entry 0 red",
         RasHeader(2, 1, 8, 1, 1, 6) + B({255, 0, 0, 0, 0, 255}) + B({0, 1}),
         0,
         2,
         1,
         24,
         {0xFF0000, 0x0000FF}},
        {"index beyond the map",
         RasHeader(2, 1, 8, 1, 1, 6) + B({255, 0, 0, 0, 0, 255}) + B({0, 2}),
         2,
         0,
         0,
         0,
         {}},
        {"24 bits as stored", RasHeader(1, 1, 24, 1, 0, 0) + B({1, 2, 3, 0}), 0, 1, 1, 24, {0x030201}},
        {"24 bits with a map", RasHeader(1, 1, 24, 1, 1, 3) + B({1, 2, 3}) + B({1, 2, 3, 0}), 2, 0, 0, 0, {}},
        {"type 4", RasHeader(1, 1, 8, 4, 0, 0) + B({1, 0}), 2, 0, 0, 0, {}},
        {"short row", RasHeader(3, 1, 8, 1, 0, 0) + B({1, 2, 3}), 2, 0, 0, 0, {}},
        {"huge map", RasHeader(1, 1, 8, 1, 1, 0xFFFFFFF0u), 2, 0, 0, 0, {}},
    };
    // Rows have an even number of bytes, which is why one 8-bit pixel comes with a spare byte and
    // why three bytes for a row of three are too few. The reader reports 24 bits for bitmaps,
    // grays and mapped pictures too. A set bit is black when there is no map: 0xA0 starts 101,
    // giving black, white, black.
    RunReadCases(DecodeRasImage, cases);
}

TEST_F(RasterFilesTest, RasRowsAreEvenAndOutsideFilesRead)
{
    LImageBuffer image;
    MakeRampImage(&image, 5, 3, false);
    const std::string file = Encode(EncodeRasImage, image);
    // Five pixels take 15 bytes and are rounded up to 16, so the file is 32 + 48 = 80 bytes. The
    // loop checks that the sixteenth byte is zero and that pixels keep the buffer's blue, green,
    // red order.
    ASSERT_EQ(file.size(), 32u + 3u * 16u);
    EXPECT_EQ(file.substr(0, 32), RasHeader(5, 3, 24, 1, 0, 0));
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(file[32 + size_t(y) * 16 + 15], 0);
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(file.substr(32 + size_t(y) * 16 + size_t(x) * 3, 3),
                      std::string(reinterpret_cast<const char*>(PixelAt(image, x, y)), 3));
    }
    // netpbm's reader is the reference for Sun rasters.
    WriteFile(Out("ours.ras"), file);
    ExpectSameAsReference(DecodeRasImage, Out("ours.ras"), 24,
                          "rasttopnm " + Out("ours.ras") + " 2>/dev/null | convert pnm:- -depth 8 rgb:-");

    MakeRamp();
    // The tools write uncompressed, run-length, mapped and one-bit files, and our reader has to
    // report 24 bits for them all.
    ReadShellFixtures(DecodeRasImage,
                      {
                          {"pnmtorast -standard " + Out("ramp.ppm"), "standard.ras", 24},
                          {"pnmtorast -rle " + Out("ramp.ppm"), "rle.ras", 24},
                          {"ppmquant 16 " + Out("ramp.ppm") + " 2>/dev/null | pnmtorast -rle", "map.ras", 24},
                          {"ppmtopgm " + Out("ramp.ppm") + " | pgmtopbm | pnmtorast", "mono.ras", 24},
                      },
                      [](const std::string& path) {
                          return "rasttopnm " + path + " 2>/dev/null | convert pnm:- -depth 8 rgb:-";
                      });
}

// ---- WBMP ----

TEST(WbmpImage, ReaderNumbersAndRefusals)
{
    // Numbers take seven bits a byte, with the top bit set while more follow: 0x81 0x48 is 1 * 128
    // + 72 = 200. The overlong number has five bits in its first byte and 28 in the next four, 33
    // together, one too many. A set bit is white, the reverse of PBM, and the reported depth is 2.
    // Nine pixels need two bytes a row, so one is short.
    const std::vector<ReadCase> cases = {
        {"10 wide",
         B({0, 0, 10, 1, 0xA0, 0x40}),
         0,
         10,
         1,
         2,
         {0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 0xFFFFFF}},
        {"width in two bytes", B({0, 0, 0x81, 0x48, 1}) + std::string(25, '\xFF'), 0, 200, 1, 2,
         std::vector<uint32_t>(200, 0xFFFFFF)},
        {"type 1", B({1, 0, 1, 1, 0x80}), 2, 0, 0, 0, {}},
        {"header byte 1", B({0, 1, 1, 1, 0x80}), 2, 0, 0, 0, {}},
        {"number past 32 bits", B({0, 0, 0x9F, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0}), 2, 0, 0, 0, {}},
        {"number cut short", B({0, 0, 0x81}), 2, 0, 0, 0, {}},
        {"short row", B({0, 0, 9, 1, 0xFF}), 2, 0, 0, 0, {}},
    };
    RunReadCases(DecodeWbmpImage, cases);
}

TEST(WbmpImage, WriterNumbersBitsAndDithering)
{
    LImageBuffer white, black;
    MakeRgb(&white, 200, 2, std::vector<uint32_t>(400, 0xFFFFFF));
    MakeRgb(&black, 100, 1, std::vector<uint32_t>(100, 0x000000));
    // A width of 200 needs two bytes and 100 fits in one. Two rows of 200 pixels fill 50 bytes
    // exactly; one row of 100 needs 12.5 and is rounded up to 13.
    EXPECT_EQ(Encode(EncodeWbmpImage, white), B({0, 0, 0x81, 0x48, 2}) + std::string(50, '\xFF'));
    EXPECT_EQ(Encode(EncodeWbmpImage, black), B({0, 0, 0x64, 1}) + std::string(13, '\0'));
    LImageBuffer ten;
    MakeRgb(&ten, 10, 1, std::vector<uint32_t>(10, 0xFFFFFF));
    // Ten white pixels set eight bits and then two, 0xFF 0xC0; the unused six bits stay zero
    // although the picture is white.
    EXPECT_EQ(Encode(EncodeWbmpImage, ten), B({0, 0, 10, 1, 0xFF, 0xC0}));

    // Mid gray: about half the bits set, differently for different seeds.
    LImageBuffer gray;
    MakeRgb(&gray, 64, 64, std::vector<uint32_t>(64 * 64, 0x808080));
    std::vector<std::string> outputs;
    EnsureRandomSeeded(); // the writer's own seeding, done before ours
    for (unsigned seed : {1u, 2u, 3u}) {
        // Must follow the call above: a first-time seeding inside the writer would replace this
        // seed and make the outputs depend on the run.
        std::srand(seed);
        const std::string file = Encode(EncodeWbmpImage, gray);
        // Both sizes are below 128, so the header is four bytes, and 64 pixels make rows of 8
        // bytes.
        ASSERT_EQ(file.size(), 4u + 64u * 8u);
        int set = 0;
        for (size_t i = 4; i < file.size(); ++i)
            set += __builtin_popcount(uint8_t(file[i]));
        // Of 4096 pixels, more than 1638 and fewer than 2457 must be white. The band is wide
        // because the dithering is random, and the exact count is not fixed.
        EXPECT_GT(set, 4096 * 4 / 10) << seed;
        EXPECT_LT(set, 4096 * 6 / 10) << seed;
        outputs.push_back(file);
    }
    EXPECT_NE(outputs[0], outputs[1]);
    EXPECT_NE(outputs[1], outputs[2]);
}

TEST_F(RasterFilesTest, WbmpOfNetpbmReadsAndOursReadsInNetpbm)
{
    ASSERT_EQ(RunToolCapture({"sh", "-c", "pbmmake -gray 19 7 | pbmtowbmp > " + Out("gray.wbmp")}).status, 0);
    ExpectSameAsImageMagick(DecodeWbmpImage, Out("gray.wbmp"), 2);
    LImageBuffer image;
    MakeRampImage(&image, 19, 7, false);
    const std::string path = Out("ours.wbmp");
    WriteFile(path, Encode(EncodeWbmpImage, image));
    const ToolResult plain = RunToolCapture({"sh", "-c", "wbmptopbm " + path + " | pnmtoplainpnm"});
    ASSERT_EQ(plain.status, 0);
    // Only the size is compared with netpbm's output. The writer dithers, so there are no fixed
    // pixels to expect; instead our reader and ImageMagick must see the same ones in the file.
    EXPECT_EQ(plain.out.substr(0, 8), "P1\n19 7\n");
    ExpectSameAsImageMagick(DecodeWbmpImage, path, 2);
}

// ---- BMP ----

std::string Le32(uint32_t v)
{
    return B({int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255), int(v >> 24)});
}

// Keeps the low 16 bits and drops the rest.
std::string Le16(uint32_t v)
{
    return B({int(v & 255), int((v >> 8) & 255)});
}

// A 40-byte info header.
std::string Dib(int32_t width, int32_t height, int bits, uint32_t compression, uint32_t used)
{
    // Negative sizes keep their bit pattern in the cast, so a height of -2 is written as FE FF FF
    // FF, which marks a top-down picture. The image size field is 0, so the reader has to work out
    // the length itself.
    return Le32(40) + Le32(uint32_t(width)) + Le32(uint32_t(height)) + Le16(1) + Le16(uint32_t(bits)) +
           Le32(compression) + Le32(0) + Le32(2835) + Le32(2835) + Le32(used) + Le32(0);
}

// The file header in front of a bitmap, its pixels right after the header and palette.
std::string Bmp(const std::string& dibAndPalette, const std::string& pixels)
{
    // Both the total size and the pixel offset are computed here. One column of two 24-bit pixels
    // has its pixels at 14 + 40 = 54 and a total size of 62. Colour masks are passed together with
    // the header, like a palette, so that the offset counts them.
    return B({'B', 'M'}) + Le32(uint32_t(14 + dibAndPalette.size() + pixels.size())) + Le32(0) +
           Le32(uint32_t(14 + dibAndPalette.size())) + dibAndPalette + pixels;
}

TEST(BmpImage, ReaderLayoutsMasksAndRefusals)
{
    const std::string twoColours = B({0, 0, 255, 0, 255, 0, 0, 0}); // red, blue
    // Rows are padded to four bytes, so one 24-bit pixel is followed by a zero. With 32 bits the
    // alpha counts only if some pixel has a non-zero one; otherwise the picture is opaque. The
    // overlapping green mask 0x1FE0 shares the bits 0x1800 with the red 0xF800. INT_MIN is refused
    // for both sizes: it has no positive counterpart in 32 bits.
    const std::vector<ReadCase> cases = {
        {"reversed magic",
         B({'M', 'B'}) + Bmp(Dib(1, 1, 24, 0, 0), B({1, 2, 3, 0})).substr(2),
         2,
         0,
         0,
         0,
         {}},
        {"bottom up",
         Bmp(Dib(1, 2, 24, 0, 0), B({1, 2, 3, 0, 4, 5, 6, 0})),
         0,
         1,
         2,
         24,
         {0x060504, 0x030201}},
        {"top down",
         Bmp(Dib(1, -2, 24, 0, 0), B({1, 2, 3, 0, 4, 5, 6, 0})),
         0,
         1,
         2,
         24,
         {0x030201, 0x060504}},
        {"top-down RLE8", Bmp(Dib(1, -1, 8, 1, 2) + twoColours, B({1, 0, 0, 1})), 2, 0, 0, 0, {}},
        {"32 bits, alpha all 0: opaque",
         Bmp(Dib(2, 1, 32, 0, 0), B({1, 2, 3, 0, 4, 5, 6, 0})),
         0,
         2,
         1,
         32,
         {0xFF030201, 0xFF060504}},
        {"32 bits, one alpha: kept",
         Bmp(Dib(2, 1, 32, 0, 0), B({1, 2, 3, 0, 4, 5, 6, 9})),
         0,
         2,
         1,
         32,
         {0x00030201, 0x09060504}},
        {"16 bits 0x7FFF white", Bmp(Dib(1, 1, 16, 0, 0), B({0xFF, 0x7F, 0, 0})), 0, 1, 1, 16, {0xFFFFFF}},
        {"5-6-5 bit fields, 0xF800 red",
         Bmp(Dib(1, 1, 16, 3, 0) + Le32(0xF800) + Le32(0x07E0) + Le32(0x001F), B({0x00, 0xF8, 0, 0})),
         0,
         1,
         1,
         16,
         {0xFF0000}},
        {"overlapping masks",
         Bmp(Dib(1, 1, 16, 3, 0) + Le32(0xF800) + Le32(0x1FE0) + Le32(0x001F), B({0, 0, 0, 0})),
         2,
         0,
         0,
         0,
         {}},
        {"32-bit mask",
         Bmp(Dib(1, 1, 32, 3, 0) + Le32(0xFFFFFFFF) + Le32(0) + Le32(0), B({0, 0, 0, 0})),
         2,
         0,
         0,
         0,
         {}},
        {"width INT_MIN", Bmp(Dib(INT32_MIN, 1, 24, 0, 0), B({0, 0, 0, 0})), 2, 0, 0, 0, {}},
        {"height INT_MIN", Bmp(Dib(1, INT32_MIN, 24, 0, 0), B({0, 0, 0, 0})), 2, 0, 0, 0, {}},
        {"palette index past the map", Bmp(Dib(2, 1, 8, 0, 2) + twoColours, B({1, 2, 0, 0})), 2, 0, 0, 0, {}},
        {"palette indices",
         Bmp(Dib(3, 1, 4, 0, 2) + twoColours, B({0x10, 0x10, 0, 0})),
         0,
         3,
         1,
         4,
         {0x0000FF, 0xFF0000, 0x0000FF}},
        {"truncated pixels", Bmp(Dib(2, 2, 24, 0, 0), B({1, 2, 3, 4, 5, 6, 0, 0, 7})), 2, 0, 0, 0, {}},
        // Bottom row: a run of three; top row: an absolute run of three and its pad byte.
        {"RLE8",
         Bmp(Dib(3, 2, 8, 1, 2) + twoColours, B({3, 1, 0, 0, 0, 3, 0, 1, 1, 0, 0, 0, 0, 1})),
         0,
         3,
         2,
         8,
         {0xFF0000, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF}},
        {"RLE8 run past the row",
         Bmp(Dib(3, 1, 8, 1, 2) + twoColours, B({4, 1, 0, 0, 0, 1})),
         2,
         0,
         0,
         0,
         {}},
        {"RLE8 end of line mid-row",
         Bmp(Dib(3, 1, 8, 1, 2) + twoColours, B({2, 1, 0, 0, 0, 1})),
         2,
         0,
         0,
         0,
         {}},
        {"RLE8 delta", Bmp(Dib(3, 1, 8, 1, 2) + twoColours, B({0, 2, 1, 0, 3, 1, 0, 1})), 2, 0, 0, 0, {}},
        {"RLE8 without an end code", Bmp(Dib(1, 1, 8, 1, 2) + twoColours, B({1, 1, 0, 0})), 2, 0, 0, 0, {}},
        {"RLE4 absolute 3: two bytes, no padding",
         Bmp(Dib(3, 1, 4, 2, 2) + twoColours, B({0, 3, 0x10, 0x10, 0, 0, 0, 1})),
         0,
         3,
         1,
         4,
         {0x0000FF, 0xFF0000, 0x0000FF}},
        {"RLE4 absolute 5: three bytes and a pad",
         Bmp(Dib(5, 1, 4, 2, 2) + twoColours, B({0, 5, 0x11, 0x00, 0x10, 0xEE, 0, 0, 0, 1})),
         0,
         5,
         1,
         4,
         {0x0000FF, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF}},
        {"12-byte header, offset inside the palette",
         B({'B', 'M'}) + Le32(0) + Le32(0) + Le32(14 + 12 + 4) + Le32(12) + Le16(1) + Le16(1) + Le16(1) +
             Le16(8) + twoColours + B({0, 0, 0, 0}),
         2,
         0,
         0,
         0,
         {}},
    };
    // Compressed rows must be filled exactly: a run that goes too far, a line ended early, a delta
    // and a missing end code are refused. An absolute run is padded to an even number of bytes.
    // Five 4-bit pixels take three bytes, so 0xEE is skipped; three take two and need no pad. The
    // pixels 0x11 0x00 0x10 are the indices 1 1 0 0 1, and the last half-byte is unused.
    RunReadCases(DecodeBmpImage, cases);
}

// The writer's return value is not asserted but handed out through the optional pointer, so that
// an unsupported depth can be tested. The background is the colour that pictures with alpha are
// flattened over when the file has none; it defaults to white.
std::string EncodeBmp(const LImageBuffer& image, int depth, uint32_t background = 0xFFFFFFFFu,
                      int* result = nullptr)
{
    ImageEncodeOptions options;
    options.bmpDepth = depth;
    options.background = background;
    LByteBlock block;
    LMemoryOutputStream out(&block);
    LNullTaskContext ctx;
    const int r = EncodeBmpImage(&ctx, &image, &options, &out);
    if (result)
        *result = r;
    return std::string(reinterpret_cast<const char*>(block.data), size_t(block.count));
}

// The bytes are made unsigned first, because char may be signed and 0xFF would then spread ones
// over the higher bytes. Four bytes must exist from the given position on; callers check the file
// size beforehand.
uint32_t Le32At(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

TEST(BmpImage, WriterHeadersSizesAndDepths)
{
    LImageBuffer image;
    MakeRampImage(&image, 5, 3, true);
    struct Case
    {
        int depth;
        uint32_t header, bits, compression;
        uint64_t rowBytes;
    };
    // Five pixels take 20 bytes at 32 bits, and 15 padded to 16 at 24 bits. The alpha file is
    // therefore 14 + 124 + 60 = 198 bytes and the others 14 + 40 + 48 = 102.
    for (const Case& c : {Case{2, 124, 32, 3, 20}, Case{1, 40, 24, 0, 16}, Case{0, 40, 24, 0, 16}}) {
        SCOPED_TRACE(c.depth);
        const std::string file = EncodeBmp(image, c.depth);
        const uint32_t offset = 14 + c.header;
        ASSERT_EQ(file.size(), offset + c.rowBytes * 3);
        EXPECT_EQ(file.substr(0, 2), "BM");
        EXPECT_EQ(Le32At(file, 2), file.size());
        EXPECT_EQ(Le32At(file, 10), offset);
        EXPECT_EQ(Le32At(file, 14), c.header);
        // The bit count is a two-byte field, and the mask removes the start of the compression
        // field that follows it at 30.
        EXPECT_EQ(Le32At(file, 28) & 0xFFFF, c.bits);
        EXPECT_EQ(Le32At(file, 30), c.compression);
        EXPECT_EQ(Le32At(file, 34), c.rowBytes * 3);
        if (c.depth == 2) {
            // Byte 54 is where a 40-byte header would end. The longer one goes on with the masks
            // for red, green, blue and alpha.
            EXPECT_EQ(file.substr(54, 20), Le32(0x00FF0000) + Le32(0x0000FF00) + Le32(0x000000FF) +
                                               Le32(0xFF000000) + Le32(0x73524742));
            // The rest of the 124-byte header, up to the pixels at 138, is zero.
            EXPECT_EQ(file.substr(74, 64), std::string(64, '\0'));
        }
        // Our reader takes it back: alpha with 32 bits, flattened over white otherwise.
        Decoded d;
        Decode(DecodeBmpImage, file, &d);
        ASSERT_EQ(d.result, 0);
        // The last pixel of the top row. Index 4 in the decoded list is the same pixel only if the
        // rows come back in the right order and the padding is skipped.
        const uint8_t* source = PixelAt(image, 4, 0);
        const std::vector<uint32_t> back = Colours(d.image);
        if (c.depth == 2) {
            EXPECT_EQ(back[4], uint32_t(source[3]) << 24 | uint32_t(source[2]) << 16 |
                                   uint32_t(source[1]) << 8 | source[0]);
        } else if (c.depth == 1) {
            // White gets the weight 127 and the pixel 128, and the sum is divided by 256, not 255:
            // a sample of 255 gives 254 and a sample of 0 gives 126. Depth 0 flattens too, but it
            // also reduces the colours, so it is not compared here.
            auto flat = [&](int v) { return uint32_t((127 * 255 + v * 128) / 256); };
            EXPECT_EQ(back[4], 0xFF000000u | flat(source[2]) << 16 | flat(source[1]) << 8 | flat(source[0]));
        }
    }
    int result = 0;
    // Depth 3 is not one of the choices and must be refused, not replaced by another.
    EncodeBmp(image, 3, 0xFFFFFFFFu, &result);
    EXPECT_EQ(result, 2);

    // Choice 0: 32 reds, 64 greens and 32 blues at most over a full ramp.
    LImageBuffer ramp;
    // The 256 pixels run through every gray from 0 to 255, so each channel offers all its values.
    // What survives are 5, 6 and 5 bits of red, green and blue, although the file itself still has
    // 24 bits a pixel.
    ASSERT_TRUE(ramp.Create(LImageFormat::Make(kPixelFormatBGR24, 256, 1)));
    for (int x = 0; x < 256; ++x)
        std::memset(ramp.GetPixels() + x * 3, x, 3);
    Decoded d;
    Decode(DecodeBmpImage, EncodeBmp(ramp, 0), &d);
    ASSERT_EQ(d.result, 0);
    std::set<uint32_t> reds, greens, blues;
    for (uint32_t c : Colours(d.image))
        reds.insert((c >> 16) & 255), greens.insert((c >> 8) & 255), blues.insert(c & 255);
    EXPECT_EQ(reds.size(), 32u);
    EXPECT_EQ(greens.size(), 64u);
    EXPECT_EQ(blues.size(), 32u);
}

TEST_F(RasterFilesTest, BmpFilesOfImageMagickReadAndOursReadInImageMagick)
{
    // 24 wide: ImageMagick's RLE runs cover the row padding of other widths,
    // which a run past its row refuses.
    const std::string png = MakeRamp("24x9");
    struct Fixture
    {
        std::vector<std::string> options;
        std::string file;
        uint32_t bits;
    };
    // The prefix before the path tells ImageMagick which header to write, the old one for BMP3. It
    // is not part of the file name and is cut off again below.
    const Fixture fixtures[] = {
        {{"-type", "TrueColor"}, "BMP3:" + Out("v3.bmp"), 24},
        {{"-type", "TrueColor"}, "BMP:" + Out("v5.bmp"), 24},
        {{"-type", "TrueColorAlpha", "-alpha", "on"}, "BMP:" + Out("v5a.bmp"), 32},
        {{"-colors", "16", "-compress", "RLE"}, "BMP3:" + Out("rle.bmp"), 8},
        {{"-colors", "16", "-compress", "None"}, "BMP3:" + Out("pal.bmp"), 8},
        {{"-define", "bmp:subtype=RGB565"}, "BMP:" + Out("565.bmp"), 16},
    };
    for (const Fixture& f : fixtures) {
        std::vector<std::string> argv{"convert", png};
        // The options stand after the input and before the output, because ImageMagick applies
        // them in the order given to the picture already read.
        argv.insert(argv.end(), f.options.begin(), f.options.end());
        argv.push_back(f.file);
        ASSERT_EQ(RunToolCapture(argv).status, 0) << f.file;
        const std::string path = f.file.substr(f.file.find(':') + 1);
        // The expected depth comes from the file's own header, where the bit count starts at byte
        // 28. Its low byte is enough for depths up to 32.
        const uint32_t bits = uint32_t(uint8_t(ReadFile(path)[28]));
        SCOPED_TRACE(f.file + " bits " + std::to_string(bits));
        ExpectSameAsImageMagick(DecodeBmpImage, path, bits);
    }
    LImageBuffer image;
    MakeRampImage(&image, 13, 5, false);
    for (int depth : {1, 2}) {
        const std::string path = Out("ours" + std::to_string(depth) + ".bmp");
        WriteFile(path, EncodeBmp(image, depth));
        ExpectSameAsImageMagick(DecodeBmpImage, path, depth == 2 ? 32 : 24);
        EXPECT_NE(FileType(path).find(depth == 2 ? "Windows 98/2000 and newer format" : "Windows 3.x format"),
                  std::string::npos)
            << FileType(path);
    }
}

// ---- PSD ----

std::string Be16(uint32_t v)
{
    // High byte first; anything above 16 bits is dropped, which is why Be32 masks only for clarity
    // of its lower half.
    return B({int((v >> 8) & 255), int(v & 255)});
}

std::string Be32(uint32_t v)
{
    return Be16(v >> 16) + Be16(v & 0xFFFF);
}

// A document with empty resource and layer sections around the merged data.
std::string Psd(int channels, uint32_t width, uint32_t height, int depth, int mode,
                const std::string& modeData, int compression, const std::string& data)
{
    // The file has the height before the width, the other way round from the parameters. The mode
    // data, empty except for indexed pictures, carry their length in front, and the two zero words
    // after them are the lengths of the empty sections.
    return "8BPS" + Be16(1) + std::string(6, '\0') + Be16(uint32_t(channels)) + Be32(height) + Be32(width) +
           Be16(uint32_t(depth)) + Be16(uint32_t(mode)) + Be32(uint32_t(modeData.size())) + modeData +
           Be32(0) + Be32(0) + Be16(uint32_t(compression)) + data;
}

TEST(PsdImage, ReaderModesDepthsAndPackBits)
{
    // The map holds 256 reds, then 256 greens, then 256 blues. Entry 1 is thus spread over the
    // bytes 1, 257 and 513 and reads as 0x112233.
    std::string indexedMap(768, '\0');
    indexedMap[1] = char(0x11), indexedMap[256 + 1] = char(0x22), indexedMap[512 + 1] = char(0x33);
    // Channels are stored one after another, so raw 1 2 3 4 5 6 for two pixels means reds 1 2,
    // greens 3 4 and blues 5 6. A fifth channel is ignored in the picture but counted in the 40
    // bits. CMYK samples count down from white, so black at 128 about halves them: 200, 100, 50
    // become 100, 50, 25. The picture 30001 wide has its full data, so only the width can be the
    // reason for the refusal.
    const std::vector<ReadCase> cases = {
        {"RGB raw", Psd(3, 2, 1, 8, 3, "", 0, B({1, 2, 3, 4, 5, 6})), 0, 2, 1, 24, {0x010305, 0x020406}},
        {"RGB with five channels: the fourth is alpha",
         Psd(5, 1, 1, 8, 3, "", 0, B({1, 2, 3, 4, 9})),
         0,
         1,
         1,
         40,
         {0x04010203}},
        {"16-bit gray: high bytes",
         Psd(1, 2, 1, 16, 1, "", 0, B({0x12, 0x34, 0xAB, 0xCD})),
         0,
         2,
         1,
         16,
         {0x121212, 0xABABAB}},
        {"gray with alpha", Psd(2, 1, 1, 8, 1, "", 0, B({0x40, 0x80})), 0, 1, 1, 16, {0x80404040}},
        {"indexed", Psd(1, 2, 1, 8, 2, indexedMap, 0, B({1, 0})), 0, 2, 1, 8, {0x112233, 0x000000}},
        {"indexed map of 767", Psd(1, 1, 1, 8, 2, indexedMap.substr(1), 0, B({1})), 2, 0, 0, 0, {}},
        {"CMYK: black multiplies",
         Psd(4, 1, 1, 8, 4, "", 0, B({200, 100, 50, 128})),
         0,
         1,
         1,
         32,
         {0x643219}},
        {"bitmap mode 0", Psd(1, 1, 1, 1, 0, "", 0, B({1})), 2, 0, 0, 0, {}},
        {"Lab mode 9", Psd(3, 1, 1, 8, 9, "", 0, B({1, 2, 3})), 2, 0, 0, 0, {}},
        {"width 30001", Psd(3, 30001, 1, 8, 3, "", 0, std::string(90003, '\1')), 2, 0, 0, 0, {}},
        {"RGB with two channels", Psd(2, 1, 1, 8, 3, "", 0, B({1, 2})), 2, 0, 0, 0, {}},
        // Row counts skipped; -128 skipped, 0 one literal, -2 three repeats.
        {"PackBits",
         Psd(3, 3, 1, 8, 3, "", 1,
             Be16(0) + Be16(0) + Be16(0) + B({0x80, 0, 7, 0xFE, 9, 0x01, 1, 2, 0, 3, 0xFF, 5})),
         0,
         3,
         1,
         24,
         {0x070903, 0x090105, 0x090205}},
        {"compression 2", Psd(3, 1, 1, 8, 3, "", 2, B({1, 2, 3})), 2, 0, 0, 0, {}},
        {"short data", Psd(3, 2, 1, 8, 3, "", 0, B({1, 2, 3, 4, 5})), 2, 0, 0, 0, {}},
        {"reserved not zero",
         "8BPS" + Be16(1) + B({0, 0, 0, 0, 0, 1}) + Be16(3) + Be32(1) + Be32(1) + Be16(8) + Be16(3) +
             Be32(0) + Be32(0) + Be32(0) + Be16(0) + B({1, 2, 3}),
         2,
         0,
         0,
         0,
         {}},
    };
    // In the PackBits case the bytes expand to 7, 9 9 9, 1 2, 3, 5 5. The three nines run from the
    // red plane into the green: reds 7 9 9, greens 9 1 2, blues 3 5 5. The row counts are zero,
    // which shows that the reader does not use them.
    RunReadCases(DecodePsdImage, cases);
}

TEST(PsdImage, WriterLayerBlocksPackBitsAndRoundTrip)
{
    struct Case
    {
        int width, height;
        bool layerChannelsPacked;
    };
    for (const Case& c : {Case{4, 3, false}, Case{40, 7, true}}) {
        SCOPED_TRACE(c.width);
        LImageBuffer image;
        MakeRampImage(&image, c.width, c.height, true);
        const std::string file = Encode(EncodePsdImage, image);
        ASSERT_GT(file.size(), 26u);
        EXPECT_EQ(file.substr(0, 26), "8BPS" + Be16(1) + std::string(6, '\0') + Be16(4) +
                                          Be32(uint32_t(c.height)) + Be32(uint32_t(c.width)) + Be16(8) +
                                          Be16(3));
        // One layer named "Layer 0", with its Unicode name and colour blocks.
        const size_t name = file.find(B({7}) + "Layer 0");
        ASSERT_NE(name, std::string::npos);
        // The Unicode block has 18 bytes of data: a four-byte count of 7 and seven two-byte
        // characters. With the 12 bytes of tag and length it is 30 long.
        EXPECT_EQ(file.substr(name + 8, 20), "8BIMluni" + Be32(18) + Be32(7) + Be16('L') + Be16('a'));
        // At 28 stands the last character of the name, and the colour block begins directly after
        // it. Six of its eight zero bytes fit into the 20 compared.
        EXPECT_EQ(file.substr(name + 8 + 28, 20), Be16('0') + "8BIMlclr" + Be32(8) + std::string(6, '\0'));
        // The length is 66: two empty four-byte fields, the 8 bytes of the name, and the blocks of
        // 30 and 20. The 255 in front is full opacity.
        EXPECT_NE(file.find("8BIMnorm" + B({255, 0, 0, 0}) + Be32(45 + 7 + 0 + 14)), std::string::npos);
        // The layer's red channel is packed (1) only when packing pays; 4 wide never does.
        const size_t red = name + 8 + 30 + 20;
        EXPECT_EQ(file.substr(red, 2), Be16(c.layerChannelsPacked ? 1 : 0));
        Decoded d;
        Decode(DecodePsdImage, file, &d);
        ASSERT_EQ(d.result, 0);
        EXPECT_EQ(d.bits, 32u);
        std::vector<uint32_t> want;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const uint8_t* p = PixelAt(image, x, y);
                want.push_back(uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
            }
        EXPECT_EQ(Colours(d.image), want);
    }
}

TEST_F(RasterFilesTest, PsdFilesOfImageMagickReadAndOursReadInImageMagick)
{
    const std::string png = MakeRamp("21x9");
    struct Fixture
    {
        std::vector<std::string> options;
        std::string file;
        uint32_t bits;
    };
    const Fixture fixtures[] = {
        {{"-type", "TrueColor"}, "rgb.psd", 24},
        {{"-type", "TrueColor", "-compress", "RLE"}, "rgb_rle.psd", 24},
        {{"-type", "TrueColor", "-depth", "16"}, "rgb16.psd", 48},
        {{"-colorspace", "gray"}, "gray.psd", 8},
    };
    for (const Fixture& f : fixtures) {
        std::vector<std::string> argv{"convert", png};
        argv.insert(argv.end(), f.options.begin(), f.options.end());
        argv.push_back(Out(f.file));
        ASSERT_EQ(RunToolCapture(argv).status, 0) << f.file;
        // The index picks the merged picture. Without it ImageMagick could print the layers as
        // well, and the size check would fail. The quotes keep the shell from reading the brackets
        // as a file pattern.
        ExpectSameAsReference(DecodePsdImage, Out(f.file), f.bits,
                              "convert '" + Out(f.file) + "[0]' -depth 8 rgb:-");
    }
    LImageBuffer image;
    MakeRampImage(&image, 23, 6, true);
    const std::string path = Out("ours.psd");
    WriteFile(path, Encode(EncodePsdImage, image));
    // The merged picture's colours, and the layer's colours with its alpha.
    for (const char* index : {"[0]", "[1]"}) {
        SCOPED_TRACE(index);
        // The character after the bracket is the image number: 0 is the merged picture, 1 the
        // layer.
        const bool layer = index[1] == '1';
        const ToolResult rgba = RunToolCapture({"convert", path + index, "-depth", "8", "rgba:-"});
        ASSERT_EQ(rgba.status, 0);
        ASSERT_EQ(rgba.out.size(), 23u * 6u * 4u);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 23; ++x) {
                const auto* got = reinterpret_cast<const uint8_t*>(rgba.out.data()) + (y * 23 + x) * 4;
                const uint8_t* want = PixelAt(image, x, y);
                // Alpha is compared for the layer only; for the merged picture both sides get 0,
                // so just the colours count. These must come through unblended even where the
                // source is partly transparent.
                ASSERT_EQ(B({got[0], got[1], got[2], layer ? got[3] : 0}),
                          B({want[2], want[1], want[0], layer ? want[3] : 0}))
                    << x << "," << y;
            }
    }
}

} // namespace
