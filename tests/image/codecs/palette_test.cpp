/*
 * Checks palette generation and the conversion to indexed pixels on small pictures whose results
 * can be worked out by hand. Pictures are built from literal values, Generate makes a palette from
 * them, and Indices maps a picture onto a palette and returns one index per pixel. Colours are
 * written as 0xRRGGBB in the tests, while palette entries hold blue first, so the helpers
 * translate between the two. Pseudo-random input comes from fixed seeds and is the same on each
 * run.
 */
#include "core/threads/task_context.h"
#include "image/codecs/palette.h"
#include "image/processing/image_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// A picture of the given 0xAARRGGBB pixels, row by row, in BGRA32 or RGBA32.
void MakePicture(LImageBuffer* image, int width, int height, const std::vector<uint32_t>& pixels,
                 int32_t format = kPixelFormatBGRA32)
{
    // A fatal assertion is allowed only in a function returning void, so the picture is handed
    // back through the pointer.
    ASSERT_TRUE(image->Create(LImageFormat::Make(format, width, height)));
    uint8_t* base = image->GetPixels();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = pixels[size_t(y * width + x)];
            // Rows are found through rowStride, which may be larger than width x 4. The value
            // 0xFF123456 is stored as 56 34 12 FF in BGRA and as 12 34 56 FF in RGBA.
            uint8_t* p = base + size_t(y) * image->format.rowStride + size_t(x) * 4;
            const uint8_t r = uint8_t(c >> 16), g = uint8_t(c >> 8), b = uint8_t(c), a = uint8_t(c >> 24);
            if (format == kPixelFormatRGBA32) {
                p[0] = r, p[1] = g, p[2] = b, p[3] = a;
            } else {
                p[0] = b, p[1] = g, p[2] = r, p[3] = a;
            }
        }
}

// Sets blue, green and red to the same level, so the error in all three channels is equal and the
// expected indices can be worked out with one number per pixel. The format has no alpha, so no
// pixel can count as transparent.
void MakeGrey(LImageBuffer* image, int width, int height, const std::vector<uint8_t>& levels)
{
    ASSERT_TRUE(image->Create(LImageFormat::Make(kPixelFormatBGR24, width, height)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memset(image->GetPixels() + size_t(y) * image->format.rowStride + size_t(x) * 3,
                        levels[size_t(y * width + x)], 3);
}

// Entries as 0xRRGGBB in palette order.
std::vector<uint32_t> Colours(const IndexedPalette& palette)
{
    // Entries take three bytes each and carry no alpha, so the transparent entry appears here as
    // an ordinary colour.
    std::vector<uint32_t> out;
    for (uint64_t i = 0; i < palette.Count(); ++i) {
        const uint8_t* e = &palette.entries[i * 3];
        out.push_back(uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0]);
    }
    return out;
}

// By default up to 256 entries are asked for by median cut, with a transparent entry allowed;
// method 0 selects the octree.
int Generate(LImageBuffer* source, IndexedPalette* palette, uint64_t maximum = 256,
             bool noTransparency = false, uint32_t method = kPaletteMedianCut)
{
    LNullTaskContext ctx;
    PaletteRequest request{source, maximum, method, noTransparency, palette};
    return GeneratePalette(&ctx, &request);
}

// A dither of 0 picks the nearest entry for each pixel by itself. The conversion is checked with a
// non-fatal assertion because this function returns a value.
std::vector<uint8_t> Indices(LImageBuffer* source, const IndexedPalette& palette, uint32_t dither)
{
    LNullTaskContext ctx;
    LImageBuffer indexed;
    IndexedConversionRequest request{source, &palette, &indexed, dither};
    EXPECT_EQ(ConvertToIndexed(&ctx, &request), 0);
    std::vector<uint8_t> out;
    for (int y = 0; y < indexed.format.height; ++y)
        for (int x = 0; x < indexed.format.width; ++x)
            out.push_back(indexed.Pixels()[size_t(y) * indexed.format.rowStride + size_t(x)]);
    return out;
}

// Keeps the messages in the order they were shown, so a test can check both their texts and their
// number.
class MessageTask : public LNullTaskContext
{
public:
    void ShowMessage(const char* text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

TEST(Palette, MedianCutKeepsExactColoursAndDropsRepeatedAverages)
{
    // 64 x 64 of two colours: the boxes split all the way to the target, every
    // box ends holding one colour, and the repeats are dropped.
    std::vector<uint32_t> pixels(64 * 64);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (i % 7 < 3) ? 0xFF123456u : 0xFFFEDCBAu;
    LImageBuffer image;
    MakePicture(&image, 64, 64, pixels);
    IndexedPalette palette;
    ASSERT_EQ(Generate(&image, &palette), 0);
    const std::vector<uint32_t> colours = Colours(palette);
    // The set makes the order irrelevant but would also hide repeats, so the number of entries is
    // checked separately.
    EXPECT_EQ(std::set<uint32_t>(colours.begin(), colours.end()), (std::set<uint32_t>{0x123456, 0xFEDCBA}));
    EXPECT_EQ(colours.size(), 2u);
    EXPECT_FALSE(palette.HasTransparent());

    // One pixel: one box, one entry.
    LImageBuffer one;
    MakePicture(&one, 1, 1, {0xFF808080u});
    // The palette still holds the two colours from before; expecting exactly one entry also proves
    // that generating replaces the old contents.
    ASSERT_EQ(Generate(&one, &palette), 0);
    EXPECT_EQ(Colours(palette), (std::vector<uint32_t>{0x808080}));
}

TEST(Palette, HistogramCutSplitsTheWidestChannelAtTheMedianCount)
{
    // Four colours for two entries: green spans 4 levels, red 200, so red is
    // split (the histogram's own order is by green first); each half averages
    // value x 4 over its pixel counts. The second half, no narrower, goes first.
    LImageBuffer image;
    MakePicture(&image, 2, 2, {0xFF000800u, 0xFFC80800u, 0xFF000C00u, 0xFFC80C00u});
    IndexedPalette palette;
    // At 6 bits the greens 8 and 12 become 2 and 3. Multiplying before dividing gives (2 x 4 + 3 x
    // 4) / 2 = 10, the 0x0A expected; dividing first would give 8.
    ASSERT_EQ(Generate(&image, &palette, 2, true), 0);
    EXPECT_EQ(Colours(palette), (std::vector<uint32_t>{0xC80A00, 0x000A00}));

    // 300 colours distinct at 6 bits for 256 entries: one entry per box, the
    // values multiples of the 6-bit steps.
    std::vector<uint32_t> many;
    // Red and green move in steps of 4, so no two colours fall together at 6 bits: 65 gives red 4
    // and green 4. Blue is 0x40 throughout, and no averaging may change it.
    for (uint32_t i = 0; i < 300; ++i)
        many.push_back(0xFF000000u | (i % 64) << 18 | (i / 64) << 10 | 0x40);
    LImageBuffer wide;
    MakePicture(&wide, 30, 10, many);
    ASSERT_EQ(Generate(&wide, &palette, 256, true), 0);
    EXPECT_EQ(palette.Count(), 256u);
    for (uint32_t c : Colours(palette))
        EXPECT_EQ(c & 0xFF, 0x40u) << std::hex << c;
}

TEST(Palette, TransparentPixelsShareOneAveragedEntryWithinTheMaximum)
{
    struct Case
    {
        int32_t format;
        bool noTransparency;
        uint64_t maximum;
    };
    // Both byte orders must give the same averaged colour. A maximum of 4 shows that the
    // transparent entry counts towards the limit and leaves at most three for opaque colours.
    const Case cases[] = {
        {kPixelFormatBGRA32, false, 256},
        {kPixelFormatRGBA32, false, 256},
        {kPixelFormatBGRA32, true, 256},
        {kPixelFormatBGRA32, false, 4},
    };
    // 256 opaque colours distinct at 6 bits, and four transparent pixels whose
    // colours average to 23.5, 43 and 64.
    std::vector<uint32_t> pixels;
    for (uint32_t i = 0; i < 256; ++i)
        pixels.push_back(0xFF000000u | (i % 16) << 20 | (i / 16) << 12 | 0x80);
    for (uint32_t c : {0x00102030u, 0x00152A3Cu, 0x001A2F41u, 0x001F3353u})
        pixels.push_back(c);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format * 1000 + int(c.maximum) + (c.noTransparency ? 100000 : 0));
        LImageBuffer image;
        // 20 x 13 is 260, the 256 opaque pixels followed by the four transparent ones.
        MakePicture(&image, 20, 13, pixels, c.format);
        IndexedPalette palette;
        ASSERT_EQ(Generate(&image, &palette, c.maximum, c.noTransparency), 0);
        EXPECT_LE(palette.Count(), c.maximum);
        if (c.noTransparency) {
            EXPECT_FALSE(palette.HasTransparent());
            continue;
        }
        ASSERT_TRUE(palette.HasTransparent());
        // The transparent entry comes last. With a maximum of 256 this leaves 255 places for 256
        // distinct opaque colours, so it must be reserved before those are reduced.
        EXPECT_EQ(palette.transparentIndex, palette.Count() - 1);
        EXPECT_EQ(Colours(palette).back(), 0x172B40u); // 23, 43, 64: truncated
    }
}

TEST(Palette, OctreeGivesExactColoursUpToTheTargetAndMergesBeyond)
{
    std::vector<uint32_t> pixels;
    // Red rises while green falls, giving 64 different colours; the second is 0x04FB11. With room
    // for 256 entries none of them may be merged.
    for (uint32_t i = 0; i < 64; ++i)
        pixels.push_back(0xFF000000u | (i * 4) << 16 | (255 - i * 4) << 8 | 0x11);
    LImageBuffer image;
    MakePicture(&image, 8, 8, pixels);
    IndexedPalette palette;
    ASSERT_EQ(Generate(&image, &palette, 256, true, 0), 0);
    std::set<uint32_t> expected;
    for (uint32_t p : pixels)
        expected.insert(p & 0xFFFFFF);
    const std::vector<uint32_t> exact = Colours(palette);
    EXPECT_EQ(std::set<uint32_t>(exact.begin(), exact.end()), expected);
    EXPECT_EQ(exact.size(), 64u);

    // Far more colours than wanted: reduced to at most the target.
    std::vector<uint32_t> noise;
    uint32_t state = 12345;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1103515245u + 12345u;
        noise.push_back(0xFF000000u | (state >> 8));
    }
    LImageBuffer busy;
    MakePicture(&busy, 64, 64, noise);
    ASSERT_EQ(Generate(&busy, &palette, 16, true, 0), 0);
    // Merging can bring the number below the target, so a range is checked and not an exact count.
    EXPECT_GE(palette.Count(), 1u);
    EXPECT_LE(palette.Count(), 16u);
}

TEST(Palette, InvalidSourcesAndPalettesFailWithTheirMessages)
{
    // One context serves both calls, so the final comparison also proves that each failure shows
    // exactly one message.
    MessageTask ctx;
    LImageBuffer empty;
    IndexedPalette palette;
    PaletteRequest request{&empty, 256, kPaletteMedianCut, false, &palette};
    EXPECT_EQ(GeneratePalette(&ctx, &request), 2);
    LImageBuffer image, indexed;
    MakePicture(&image, 2, 1, {0xFF000000u, 0xFFFFFFFFu});
    IndexedPalette none;
    IndexedConversionRequest convert{&image, &none, &indexed, kDitherDiffusion};
    EXPECT_EQ(ConvertToIndexed(&ctx, &convert), 2);
    EXPECT_EQ(ctx.messages, (std::vector<std::string>{"Invalid source image", "Invalid color palette"}));
}

TEST(IndexedConversion, DiffusionSpreadsSevenThreeFiveOneSixteenthsFloored)
{
    IndexedPalette blackWhite;
    blackWhite.Append(0, 0, 0);
    blackWhite.Append(255, 255, 255);
    struct Case
    {
        int width, height;
        std::vector<uint8_t> levels;
        uint32_t dither;
        std::vector<uint8_t> indices;
    };
    // Rounding down matters in the first case: -7 / 16 truncated to 0 would leave 128 unchanged,
    // which is nearer white. In the 2 x 2 case the last pixel ends at 100 + 6 - 35 + 48 = 119,
    // still nearer black. Shares that would fall outside the picture are dropped, which the single
    // row and the single pixel exercise.
    const Case cases[] = {
        // 254 leaves -1; -1 x 7 >> 4 is -1, so 128 becomes 127 and goes black.
        {2, 1, {254, 128}, kDitherDiffusion, {1, 0}},
        {2, 1, {254, 128}, 0, {1, 1}},
        // 100 spreads +43 right, +31 below, +6 below right; 143 goes white and
        // spreads -21 below left and -35 below; 110 gives +48 to 71.
        {2, 2, {100, 100, 100, 100}, kDitherDiffusion, {0, 1, 0, 0}},
        {2, 2, {100, 100, 100, 100}, 0, {0, 0, 0, 0}},
        // Exact colours leave no error behind.
        {3, 1, {255, 0, 255}, kDitherDiffusion, {1, 0, 1}},
        {1, 1, {200}, kDitherDiffusion, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.levels) +
                     (c.dither == kDitherDiffusion ? " diffused" : " nearest"));
        LImageBuffer image;
        MakeGrey(&image, c.width, c.height, c.levels);
        EXPECT_EQ(Indices(&image, blackWhite, c.dither), c.indices);
    }
}

TEST(IndexedConversion, TheTransparentEntryIsOnlyForTransparentPixels)
{
    // Black is the transparent entry: an opaque black pixel takes the red one.
    IndexedPalette palette;
    // Append takes blue, green and red in that order, so this entry is red.
    palette.Append(0, 0, 255);
    palette.Append(0, 0, 0);
    palette.transparentIndex = 1;
    LImageBuffer image;
    MakePicture(&image, 3, 1, {0xFF000000u, 0x00000000u, 0xFFFF0000u});
    for (uint32_t dither : {kDitherDiffusion, 0u})
        EXPECT_EQ(Indices(&image, palette, dither), (std::vector<uint8_t>{0, 1, 0})) << dither;
    // The search itself passes over the transparent entry, although black would match it exactly.
    EXPECT_EQ(FindNearestPaletteEntry(palette, 0, 0, 0), 0u);

    // A palette of the transparent entry alone: opaque pixels get index 0.
    IndexedPalette lone;
    MakePicture(&image, 2, 1, {0x00000000u, 0xFF00FF00u});
    // With a maximum of 1 the transparent pixel takes the only place, and nothing is left for the
    // opaque green.
    ASSERT_EQ(Generate(&image, &lone, 1), 0);
    ASSERT_EQ(lone.Count(), 1u);
    EXPECT_EQ(lone.transparentIndex, 0u);
    // With no opaque entry to choose, the search answers with the marker value; the conversion
    // below has to turn that into index 0, as the marker is not a position in the palette.
    EXPECT_EQ(FindNearestPaletteEntry(lone, 0, 255, 0), uint32_t(kNoTransparentIndex));
    for (uint32_t dither : {kDitherDiffusion, 0u})
        EXPECT_EQ(Indices(&image, lone, dither), (std::vector<uint8_t>{0, 0})) << dither;
}

TEST(IndexedConversion, TheCacheAnswersAsTheSearchDoes)
{
    IndexedPalette palette;
    uint32_t state = 99;
    for (int i = 0; i < 40; ++i) {
        state = state * 1103515245u + 12345u;
        palette.Append(uint8_t(state >> 8), uint8_t(state >> 16), uint8_t(state >> 24));
    }
    NearestColorCache cache(palette);
    // Without its table the cache would have nothing to look up in, and the comparison below would
    // prove little.
    ASSERT_TRUE(cache.HasTable());
    for (int i = 0; i < 5000; ++i) {
        state = state * 1103515245u + 12345u;
        const uint8_t b = uint8_t(state >> 8), g = uint8_t(state >> 16), r = uint8_t(state >> 24);
        // Each colour is asked for twice in a row, so the answer is checked both when the colour
        // is new and when it has just been looked up. A cell shared by several colours must not
        // give one the answer of another.
        ASSERT_EQ(cache.Lookup(b, g, r), FindNearestPaletteEntry(palette, b, g, r)) << i;
        ASSERT_EQ(cache.Lookup(b, g, r), FindNearestPaletteEntry(palette, b, g, r)) << i;
    }
}

} // namespace
