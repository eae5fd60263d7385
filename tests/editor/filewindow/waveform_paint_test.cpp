// The waveform view's picture, painted into real cairo image surfaces and
// read back pixel by pixel: the shared theme, the order of the layers inside
// the dirty columns, the dB scale with labels measured in the pinned fonts,
// the columns and their colour schemes, and the markers. Sounds are sox-made
// cache files.

#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/waveform_theme.h"
#include "editor/filewindow/waveform_view.h"

#include "core/settings/settings_store.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/pinned_fonts.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/menus/menu.h"
#include "image/processing/image_buffer.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

Rgb Of(const LGuiColor& c)
{
    return {c.rgb.Red8(), c.rgb.Green8(), c.rgb.Blue8()};
}

const Rgb kBackground{20, 20, 20};
const Rgb kMarkerFill{1, 2, 3};

// A BGRA image the view paints into; filled with a colour no layer uses, so
// untouched pixels show.
struct Picture
{
    LImageBuffer buffer;
    int w, h;
    Picture(int width, int height) : w(width), h(height)
    {
        LImageFormat f;
        f.pixelFormat = kPixelFormatBGRA32;
        f.width = width;
        f.height = height;
        EXPECT_TRUE(buffer.Create(f));
        uint8_t* p = buffer.PrepareAndGetPixels();
        for (int i = 0; i < width * height; ++i)
            p[i * 4] = uint8_t(kMarkerFill.b), p[i * 4 + 1] = uint8_t(kMarkerFill.g),
                  p[i * 4 + 2] = uint8_t(kMarkerFill.r), p[i * 4 + 3] = 255;
    }
    Rgb At(int x, int y)
    {
        const uint8_t* p = buffer.PrepareAndGetPixels() + y * buffer.format.rowStride + x * 4;
        return {p[2], p[1], p[0]};
    }
};

struct PaintView : KRWaveformView
{
    PaintView(int w, int h)
    {
        width = w;
        height = h;
        hostDux = 8;
        hostDuy = 17;
    }
    void Invalidate(int, int, int, int) override {}
    void PaintAll(Picture& p) { PaintArea(p, 0, 0, width, height); }
    void PaintArea(Picture& p, double x, double y, double w, double h)
    {
        LImageBufferPaintContext surface(&p.buffer);
        ASSERT_NE(surface.paint.canvas, nullptr);
        PaintToContext(surface.paint, x, y, w, h);
        surface.Flush();
    }
};

int16_t Pcm(double v)
{
    return int16_t(std::lround(v * 32767.0));
}

class WaveformPaint : public DocumentFixture
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        DocumentFixture::SetUp();
        // Both variants decided off, so the built colours are drawn.
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "FPJrQwau");
        // The process's one table as built: views other tests attached (an
        // overview brightens the wave) and their edits stay in it otherwise.
        BuildWaveformTheme(&SharedWaveformTheme(), false);
    }
    // Alternating +hi / lo in every channel.
    void MakeLevels(size_t frames, int channels, double hi, double lo, LCutListAudio* out)
    {
        std::vector<int16_t> s;
        for (size_t i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                s.push_back(Pcm(i % 2 ? lo : hi));
        MakeTakeFromSamples(s, channels, out, ("levels" + std::to_string(counter_++)).c_str());
    }
    int counter_ = 0;
};

bool IsRed(const Rgb& c)
{
    return c.r > 200 && c.g < 40 && c.b < 40;
}

} // namespace

// ---- Theme ----

TEST(WaveformTheme, BuiltTableThenEveryAttachRecolour)
{
    WaveformTheme t;
    BuildWaveformTheme(&t, false);
    EXPECT_EQ(Of(t.wave.colour), (Rgb{34, 177, 159}));
    EXPECT_EQ(Of(t.selectedWave.colour), (Rgb{34, 234, 208}));
    EXPECT_EQ(t.fullScaleLimit.width, 2);
    EXPECT_EQ(t.levelMark.width, 2);
    for (const WaveformPen* dashed : {&t.frameGrid, &t.bookmarkLine, &t.beatLine, &t.regionEdge,
                                      &t.activeRegionEdge, &t.editMarker, &t.editMarkerInSelection,
                                      &t.suggestionEdge})
        EXPECT_EQ(dashed->dashed, 1);
    for (const WaveformPen* solid : {&t.wave, &t.selectedWave, &t.cursor, &t.dbLine, &t.bookmarkBoxEdge})
        EXPECT_EQ(solid->dashed, 0);
    EXPECT_STREQ(t.messageLine1, "Push F5 to start recording");
    char shortcut[kMenuTitleSize];
    FormatShortcutText(LKey::Raw(kLKeyCommand | 'V'), shortcut);
    EXPECT_EQ(std::string(t.messageLine2), "press " + std::string(shortcut) + " to Paste Audio");
    EXPECT_STRNE(shortcut, "");
    EXPECT_STREQ(t.messageLine3, "or Drag and Drop files here");

    // The main view's attach whitens the selected wave only; the overview's
    // also brightens the wave.
    AdjustWaveformThemeAtAttach(&t, false, false);
    EXPECT_EQ(Of(t.wave.colour), (Rgb{34, 177, 159}));
    EXPECT_EQ(Of(t.selectedWave.colour), (Rgb{255, 255, 255}));
    AdjustWaveformThemeAtAttach(&t, true, false);
    EXPECT_EQ(Of(t.wave.colour), (Rgb{34, 234, 208}));
    AdjustWaveformThemeAtAttach(&t, true, true);
    EXPECT_EQ(Of(t.wave.colour), (Rgb{106, 189, 255}));
}

TEST(WaveformTheme, ClipTypeTintsMixWithWhite)
{
    struct Case
    {
        uint32_t clipType;
        Rgb base, tint;
    } cases[] = {
        {4, {34, 234, 208}, {233, 252, 250}}, {1, {34, 234, 134}, {233, 252, 243}},
        {2, {34, 184, 234}, {233, 248, 252}}, {6, {103, 31, 237}, {240, 233, 253}},
        {3, {34, 234, 208}, {233, 252, 250}}, {9, {34, 234, 208}, {233, 252, 250}},
    };
    WaveformTheme t;
    BuildWaveformTheme(&t, false);
    for (const Case& c : cases) {
        const ClipTypeColours& pair = t.clipTypes[ClipTypeTableOf(c.clipType)][0];
        EXPECT_EQ(Of(pair.base), c.base) << c.clipType;
        EXPECT_EQ(Of(pair.tint), c.tint) << c.clipType;
    }
}

TEST(WaveformTheme, TheBlueVariantKeepsLuminosity)
{
    // Expected from the hue, chroma-limit and sector blend mixed at weight
    // 254, worked outside this code.
    EXPECT_EQ(Of(BlendColourKeepLuminosity(WaveColour(34, 234, 208), WaveColour(106, 189, 255))),
              (Rgb{105, 189, 254}));
    EXPECT_EQ(Of(BlendColourKeepLuminosity(WaveColour(34, 234, 208), WaveColour(99, 142, 229))),
              (Rgb{130, 174, 254}));
    WaveformTheme t;
    BuildWaveformTheme(&t, true);
    EXPECT_EQ(Of(t.clipTypes[kClipTableDefault][0].base), (Rgb{105, 189, 254}));
    // The tint is made after the re-colouring.
    EXPECT_EQ(Of(t.clipTypes[kClipTableDefault][0].tint),
              (Rgb{TintComponent(105), TintComponent(189), TintComponent(254)}));
    EXPECT_EQ(Of(t.outsideSelectedWave.colour), (Rgb{148, 156, 173}));
    EXPECT_EQ(Of(t.channel0Selected.colour), (Rgb{116, 132, 158}));
    // The other clip tables are left alone.
    EXPECT_EQ(Of(t.clipTypes[kClipTableType6][0].base), (Rgb{103, 31, 237}));
}

TEST(WaveformTheme, EveryViewSharesOneTable)
{
    PaintView a(10, 10), b(10, 10);
    ASSERT_EQ(a.theme, b.theme);
    ASSERT_EQ(a.theme, &SharedWaveformTheme());
    const int width = a.theme->dbLine.width;
    a.theme->dbLine.width = 3;
    EXPECT_EQ(b.theme->dbLine.width, 3);
    a.theme->dbLine.width = width;
    // Images come from the resources made at build time.
    EXPECT_FALSE(a.theme->cursorHead.IsEmpty());
    EXPECT_FALSE(a.theme->cursorHeadAtTop.IsEmpty());
}

// ---- Paint order and geometry ----

TEST_F(WaveformPaint, OnlyTheDirtyColumnsAreDrawn)
{
    LCutListAudio take;
    MakeLevels(8000, 1, 0.5, -0.5, &take);
    PaintView v(101, 60);
    v.SetSound(take, 0);
    v.SetViewRange(5000, 0, 8000, true);
    {
        Picture p(101, 60);
        v.PaintArea(p, 10, 0, 0.4, 60);
        for (int x = 0; x < 101; x += 10)
            EXPECT_EQ(p.At(x, 30), kMarkerFill) << x;
    }
    Picture p(101, 60);
    v.PaintArea(p, 20, 0, 30, 60);
    EXPECT_EQ(p.At(19, 2), kMarkerFill);
    EXPECT_EQ(p.At(50, 2), kMarkerFill);
    EXPECT_EQ(p.At(20, 2), kBackground);
    EXPECT_EQ(p.At(49, 2), kBackground);
    // The wave of a lane centred at row 30 (before any attach: the built colour).
    EXPECT_EQ(p.At(35, 30), (Rgb{34, 177, 159}));
}

// A trim suggestion over the whole sound, as a file loud from its first frame
// got it: the first paint after the load shows the wave over the band, and
// the band where no wave is.
TEST_F(WaveformPaint, SuggestionBandsLieUnderTheWaveform)
{
    LCutListAudio take;
    MakeLevels(80000, 1, 0.5, -0.5, &take);
    for (int32_t type : {1, 2, 0}) {
        PaintView v(801, 300);
        v.SetSound(take, 0);
        v.SetViewRange(0, 0, 80000, true);
        WaveformSuggestion s;
        s.type = type;
        s.start = 0;
        s.end = 80000;
        v.suggestions.push_back(s);
        Picture p(801, 300);
        v.PaintAll(p);
        const Rgb wave{34, 177, 159}, band{36, 37, 44};
        // Lane centre 150, wave at +-0.5: rows 75 to 225; the label hangs
        // around row 75 (a quarter of the height), so look below it.
        int waveColumns = 0;
        for (int x = 2; x < 799; ++x)
            if (p.At(x, 200) == wave)
                ++waveColumns;
        EXPECT_EQ(waveColumns, 797) << type;
        EXPECT_EQ(p.At(400, 280), band) << type; // below the wave
    }
}

TEST_F(WaveformPaint, TheCursorOneRightOfTheMiddleIsDrawnInTheMiddle)
{
    LCutListAudio take;
    MakeLevels(79900, 1, 0.05, -0.05, &take);
    // W = 800: 799 columns of 100 frames.
    struct Case
    {
        LSoundTime cursor;
        int drawnAt, notAt;
    } cases[] = {{40100, 400, 401}, {40200, 402, 401}, {39900, 399, 400}};
    for (const Case& c : cases) {
        PaintView v(800, 100);
        v.SetSound(take, 0);
        v.SetViewRange(c.cursor, 0, 79900, true);
        ASSERT_EQ(v.SampleToColumn(c.cursor), c.drawnAt == 400 ? 401 : c.drawnAt);
        Picture p(800, 100);
        v.PaintAll(p);
        EXPECT_TRUE(IsRed(p.At(c.drawnAt, 20))) << c.cursor << " " << p.At(c.drawnAt, 20);
        EXPECT_FALSE(IsRed(p.At(c.notAt, 20))) << c.cursor;
    }
}

// A picture of the view: the cursor drawn is the one given, not the view's
// own (with the middle rule), -1 draws none; the view takes the picture's
// size and its columns follow.
TEST_F(WaveformPaint, RenderToImageDrawsTheGivenCursorAtThePicturesSize)
{
    LCutListAudio take;
    MakeLevels(79900, 1, 0.05, -0.05, &take);
    const struct
    {
        int viewWidth;
        LSoundTime cursor;
        int redAt; // -1: no red column anywhere
    } cases[] = {
        {800, 20000, 200},  // 799 columns of 100 frames: (20000 / 100)
        {800, 40100, 400},  // one right of the middle is drawn in the middle
        {400, 20000, 200},  // a 400-wide view drawn at 800 takes its width
        {800, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cursor);
        PaintView v(c.viewWidth, 100);
        v.SetSound(take, 0);
        v.SetViewRange(60000, 0, 79900, true); // the view's own cursor elsewhere
        Picture p(800, 100);
        {
            LImageBufferPaintContext surface(&p.buffer);
            ASSERT_NE(surface.paint.canvas, nullptr);
            v.RenderToImage(surface.paint, 0, 0, 800, 100, c.cursor);
            surface.Flush();
        }
        EXPECT_EQ(v.width, 800);
        EXPECT_EQ(v.height, 100);
        EXPECT_EQ(v.columnCount, 799);
        int redColumns = 0;
        for (int x = 0; x < 800; ++x)
            redColumns += IsRed(p.At(x, 20));
        EXPECT_FALSE(IsRed(p.At(600, 20))); // never the view's own cursor
        if (c.redAt < 0) {
            EXPECT_EQ(redColumns, 0);
        } else {
            EXPECT_TRUE(IsRed(p.At(c.redAt, 20))) << p.At(c.redAt, 20);
            EXPECT_EQ(redColumns, 1);
        }
    }
    // A rectangle without width or height draws nothing.
    PaintView v(800, 100);
    v.SetSound(take, 0);
    v.SetViewRange(0, 0, 79900, true);
    Picture p(800, 100);
    {
        LImageBufferPaintContext surface(&p.buffer);
        v.RenderToImage(surface.paint, 0, 0, 0.5, 100, 100);
        surface.Flush();
    }
    EXPECT_EQ(p.At(10, 10), kMarkerFill);
    EXPECT_EQ(v.width, 800);
}

TEST_F(WaveformPaint, ColumnsAreStrokedOncePerRangeAndEveryColumnOfAWideViewIsDrawn)
{
    LCutListAudio take;
    MakeLevels(90000, 1, 0.5, -0.5, &take);
    // 9000 columns of 10 frames: more than 8192 segments in one range.
    PaintView v(9001, 40);
    v.SetSound(take, 0);
    v.SetViewRange(0, 0, 90000, true);
    {
        Picture p(9001, 40);
        v.PaintAll(p);
        EXPECT_EQ(v.segmentStrokes, 1);
        for (int x : {10, 4000, 8191, 8192, 8500, 8998})
            EXPECT_EQ(p.At(x, 20), (Rgb{34, 177, 159})) << x;
    }
    // A selection splits the lane into three ranges: three strokes.
    v.segmentStrokes = 0;
    v.SetSelection(SelectionRange{30000, 60000, 0, 0, 0});
    Picture p(9001, 40);
    v.PaintAll(p);
    EXPECT_EQ(v.segmentStrokes, 3);
    EXPECT_EQ(p.At(4500, 20), (Rgb{34, 234, 208}));
    // The selection band spans the full-scale band.
    EXPECT_EQ(p.At(4500, 1), (Rgb{57, 59, 69}));
}

TEST_F(WaveformPaint, OverviewFrameCoversTheOutermostPixelsOfTheWindow)
{
    LCutListAudio take;
    MakeLevels(10000, 1, 0.01, -0.01, &take);
    PaintView v(101, 30);
    v.overview = true;
    v.showWindow = false; // the frame alone, not the window over it
    v.SetSound(take, 0);
    v.SetViewRange(0, 0, 10000, true);
    v.SetOverviewWindow(2000, 5000); // columns 20 and 50
    Picture p(101, 30);
    v.PaintAll(p);
    // Between columns 20 and 49 and rows 0 and 29: the pixels [20, 49) x [0, 29).
    const Rgb frame{192, 215, 224};
    EXPECT_EQ(p.At(20, 10), frame);
    EXPECT_EQ(p.At(48, 10), frame);
    EXPECT_EQ(p.At(35, 0), frame);
    EXPECT_EQ(p.At(35, 28), frame);
    EXPECT_NE(p.At(19, 10), frame);
    EXPECT_NE(p.At(49, 10), frame);
    EXPECT_NE(p.At(35, 1), frame);
    EXPECT_NE(p.At(35, 29), frame);
}

TEST_F(WaveformPaint, AnEmptySoundPaintsTheBackgroundAndTheMessageOnly)
{
    for (int channels : {1, 0}) {
        LCutListAudio empty;
        empty.SetFormat(44100, uint8_t(channels));
        PaintView v(400, 200);
        v.SetSound(empty, 0);
        v.cursor = 0;
        Picture p(400, 200);
        v.PaintAll(p);
        // Three lines of u = nearest(1.077 x 17) = 18 with gaps of 4: a block
        // of 62 rows centred at 69.
        int text = 0, other = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 400; ++x) {
                const Rgb c = p.At(x, y);
                if (c == kBackground)
                    continue;
                if (y >= 69 && y < 69 + 62 + 18)
                    ++text;
                else
                    ++other;
            }
        EXPECT_GT(text, 100) << channels;
        EXPECT_EQ(other, 0) << channels;
        // No cursor over an empty sound.
        EXPECT_EQ(p.At(0, 100), kBackground);
    }
}

TEST_F(WaveformPaint, MissingImagesLeaveTheirRoleUndrawnAndTheRestPainted)
{
    LGuiImage::SetResourceFolder(root_); // holds no pictures
    // A table of its own: the shared one has its images from earlier views.
    WaveformTheme missing;
    BuildWaveformTheme(&missing, false);
    LCutListAudio take;
    MakeLevels(10000, 1, 0.2, -0.2, &take);
    PaintView v(101, 60);
    v.theme = &missing;
    ASSERT_TRUE(v.theme->cursorHead.IsEmpty());
    v.SetSound(take, 0);
    v.SetViewRange(5000, 0, 10000, true);
    Picture p(101, 60);
    v.PaintAll(p);
    LGuiImage::SetResourceFolder("");
    EXPECT_TRUE(IsRed(p.At(50, 12)));    // the cursor line
    EXPECT_EQ(p.At(49, 3), kBackground); // no head
    EXPECT_EQ(p.At(20, 30), (Rgb{34, 177, 159}));
}

// ---- dB scale ----

TEST_F(WaveformPaint, PositiveDbLinesFollowTheAmplitudeRange)
{
    LCutListAudio take;
    MakeLevels(10000, 1, 0.001, -0.001, &take);
    const int H = 400, W = 201;
    struct Case
    {
        float range;
        std::vector<float> drawn, absent;
    } cases[] = {
        {1.5f, {1.412538f}, {1.995262f}},
        {2.5f, {1.995262f}, {1.412538f, 3.981072f}},
        {16.0f, {1.995262f, 3.981072f, 7.943282f, 15.84893f}, {1.412538f}},
    };
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowDBLines", "1");
    for (const Case& c : cases) {
        PaintView v(W, H);
        v.SetSound(take, 0);
        v.ReadViewSettings();
        v.SetHeadroom(c.range);
        v.SetViewRange(0, 0, 10000, true);
        Picture p(W, H);
        v.PaintAll(p);
        const int centre = v.halfLaneHeight;
        for (float level : c.drawn) {
            const int d = int(std::floor(float(H) * (level / c.range) / 2.0f + 0.5f));
            EXPECT_EQ(p.At(W - 3, centre - d), (Rgb{255, 0, 0})) << c.range << " " << level;
            EXPECT_EQ(p.At(W - 3, centre + d), (Rgb{255, 0, 0})) << c.range << " " << level;
        }
        for (float level : c.absent) {
            const int d = int(std::floor(float(H) * (level / c.range) / 2.0f + 0.5f));
            if (d < centre) {
                EXPECT_NE(p.At(W - 3, centre - d), (Rgb{255, 0, 0})) << c.range << " " << level;
            }
        }
    }
}

TEST_F(WaveformPaint, LowDbPairsOnlyWhenTheLabelFits)
{
    LCutListAudio take;
    MakeLevels(10000, 1, 0.0001, -0.0001, &take);
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowDBLines", "1");
    const Rgb line{138, 153, 169};
    // -24 dB sits 6 pixels from the centre at H = 200 (no label fits) and
    // 63 at H = 2000 (every label fits); -18 dB is drawn at both.
    for (int H : {200, 2000}) {
        PaintView v(101, H);
        v.SetSound(take, 0);
        v.ReadViewSettings();
        v.SetViewRange(0, 0, 10000, true);
        Picture p(101, H);
        v.PaintAll(p);
        const int centre = v.halfLaneHeight;
        auto offset = [&](float level) { return int(std::floor(float(H) * level / 2.0f + 0.5f)); };
        EXPECT_EQ(p.At(99, centre - offset(0.1258925f)), line) << H;
        EXPECT_EQ(p.At(99, centre + offset(0.1258925f)), line) << H;
        if (H == 200) {
            EXPECT_NE(p.At(99, centre - offset(0.06309573f)), line);
        } else {
            EXPECT_EQ(p.At(99, centre - offset(0.06309573f)), line);
            // A label hangs below the upper 0 dB line at x = 2.
            int labelPixels = 0;
            for (int y = centre - offset(1.0f) + 1; y < centre - offset(1.0f) + 14; ++y)
                for (int x = 2; x < 30; ++x)
                    labelPixels += p.At(x, y).r > 120 && p.At(x, y).b > 120;
            EXPECT_GT(labelPixels, 10);
        }
    }
}

// ---- Columns ----

TEST_F(WaveformPaint, OverRangePartsAreRedAndRaiseTheFullScaleFlags)
{
    LCutListAudio take;
    MakeLevels(10000, 1, 0.1, -0.1, &take);
    struct Case
    {
        float max, min;
        bool above, below;
    } cases[] = {{1.2f, -0.3f, true, false}, {0.3f, -1.2f, false, true}, {1.2f, -1.2f, true, true}};
    for (bool overview : {false, true})
        for (const Case& c : cases) {
            PaintView v(101, 201);
            v.overview = overview;
            v.showWindow = false;
            v.SetSound(take, 0);
            v.SetHeadroom(2.0f);
            v.SetViewRange(0, 0, 10000, true);
            v.upperColumns[0][60] = c.max;
            v.lowerColumns[0][60] = c.min;
            Picture p(101, 201);
            v.PaintAll(p);
            // Centre 100; full scale 50 rows either side; 1.2 reaches 60.
            const Rgb wave{34, 177, 159};
            if (c.max > 1) {
                EXPECT_TRUE(IsRed(p.At(60, 45))) << c.max << " " << p.At(60, 45);
                EXPECT_EQ(p.At(60, 70), wave);
            }
            if (c.min < -1) {
                EXPECT_TRUE(IsRed(p.At(60, 156))) << c.min;
                EXPECT_EQ(p.At(60, 130), wave);
            }
            EXPECT_EQ(v.aboveFullScale != 0, !overview && c.above) << overview;
            EXPECT_EQ(v.belowFullScale != 0, !overview && c.below) << overview;
            // The limit line goes across the whole lane once raised.
            EXPECT_EQ(IsRed(p.At(20, 50)), !overview && c.above) << overview;
            EXPECT_EQ(IsRed(p.At(20, 151)), !overview && c.below) << overview;
        }
    // The flags stay until the range changes.
    PaintView v(101, 201);
    v.SetSound(take, 0);
    v.SetHeadroom(2.0f);
    v.SetViewRange(0, 0, 10000, true);
    v.upperColumns[0][60] = 1.2f;
    Picture p(101, 201);
    v.PaintAll(p);
    v.upperColumns[0][60] = 0.1f;
    v.SetHeadroom(2.0f);
    EXPECT_EQ(v.aboveFullScale, 1);
    v.SetHeadroom(3.0f);
    EXPECT_EQ(v.aboveFullScale, 0);
}

TEST_F(WaveformPaint, MulticolourChannelsInTheirOwnPens)
{
    std::vector<int16_t> s;
    for (int i = 0; i < 10000; ++i) {
        s.push_back(Pcm(i % 2 ? -0.8 : 0.8));
        s.push_back(Pcm(i % 2 ? -0.4 : 0.4));
    }
    LCutListAudio take;
    MakeTakeFromSamples(s, 2, &take, "stereo");
    WriteSettingString(kSettingsCurrentUser, "Settings", "MulticolorMode", "1");
    const Rgb ch0{82, 99, 126}, ch1{119, 88, 139}, wave{34, 177, 159};
    // Mode 0: channel 0 alone at 0.6, both at 0.2 (the wave pen over them).
    {
        PaintView v(101, 201);
        v.SetSound(take, 0);
        v.SetViewRange(0, 0, 10000, true);
        ASSERT_TRUE(v.multicolour);
        Picture p(101, 201);
        v.PaintAll(p);
        EXPECT_EQ(p.At(50, 100 - 60), ch0);
        EXPECT_EQ(p.At(50, 100 - 20), wave);
        EXPECT_EQ(p.At(50, 100 + 20), wave);
    }
    // Mode 1: the upper half in channel 0's pen, the lower in channel 1's.
    {
        PaintView v(101, 201);
        v.SetSound(take, 1);
        v.SetViewRange(0, 0, 10000, true);
        Picture p(101, 201);
        v.PaintAll(p);
        EXPECT_EQ(p.At(50, 100 - 60), ch0);
        EXPECT_EQ(p.At(50, 100 + 20), ch1);
    }
}

TEST_F(WaveformPaint, ClipTypeColoursComeFromEachSegmentsType)
{
    LCutListAudio a, b;
    MakeLevels(5000, 1, 0.5, -0.5, &a);
    MakeLevels(5000, 1, 0.5, -0.5, &b);
    LCutListAudio both = a;
    both.Insert(5000, b);
    ASSERT_EQ(both.SegmentCount(), 2u);
    PaintView v(101, 60);
    v.SetSound(both, 0);
    v.clipTypeColouring = true;
    v.SetSegmentClipType(both.GetSegments().front().id, 2);
    v.SetSegmentClipType(both.GetSegments().back().id, 6);
    v.SetViewRange(0, 0, 10000, true);
    v.SetSelection(SelectionRange{7000, 9000, 0, 0, 0});
    Picture p(101, 60);
    v.PaintAll(p);
    EXPECT_EQ(p.At(20, 30), (Rgb{34, 184, 234}));
    EXPECT_EQ(p.At(60, 30), (Rgb{103, 31, 237}));
    EXPECT_EQ(p.At(80, 30), (Rgb{240, 233, 253})); // the selected colour: the tint
}

// ---- Markers ----

TEST_F(WaveformPaint, BookmarksSitAtTheirSampleAndKeepTheirBoxInside)
{
    LCutListAudio take;
    MakeLevels(100000, 1, 0.01, -0.01, &take);
    const Rgb line{0, 191, 255};
    // One frame per column from 66000: 1500 ms of 44.1 kHz is sample 66150.
    PaintView v(801, 100);
    v.SetSound(take, 0);
    v.SetViewRange(0, 66000, 800, true);
    v.showEditMarkers = false;
    v.bookmarks = {{7, 1500}};
    Picture p(801, 100);
    v.PaintAll(p);
    EXPECT_EQ(p.At(150, 7), line);
    EXPECT_NE(p.At(149, 7), line);
    EXPECT_NE(p.At(151, 7), line);

    // Box widths along the box's middle row: "99" is measured below 100.
    auto boxWidth = [&](int number, int ms, int* left) {
        PaintView w(801, 100);
        w.SetSound(take, 0);
        w.SetViewRange(0, 0, 80000, true);
        w.showEditMarkers = false;
        w.bookmarks = {{number, ms}};
        Picture q(801, 100);
        w.PaintAll(q);
        int first = -1, last = -1;
        // Inside the box (rows 86 to 99, c = nearest(0.82 x 17) = 14) below
        // the end of the dashed line at row 94.
        const int row = 96;
        for (int x = 0; x < 801; ++x)
            if (q.At(x, row) == line || q.At(x, row) == Rgb{0, 0, 0}) {
                if (first < 0)
                    first = x;
                last = x;
            }
        *left = first;
        return last - first + 1;
    };
    int left7 = 0, left42 = 0, left123 = 0, leftEdge = 0;
    const int w7 = boxWidth(7, 500, &left7), w42 = boxWidth(42, 500, &left42), w123 = boxWidth(123, 500, &left123);
    EXPECT_EQ(w7, w42);
    EXPECT_GT(w123, w7);
    // 500 ms at 100 frames per column: column 221 (the line's and box's left).
    EXPECT_EQ(left7, 221);
    // At the last column the box ends one pixel inside the view.
    const int wEdge = boxWidth(7, 1813, &leftEdge); // sample 79953: column 800
    EXPECT_EQ(leftEdge + wEdge - 1, 801 - 2);
}

TEST_F(WaveformPaint, ProjectRegionsOfTheFileAreDrawnInTheirPaletteColours)
{
    LCutListAudio take;
    MakeLevels(100000, 1, 0.01, -0.01, &take);
    PaintView v(801, 100);
    v.SetSound(take, 0);
    v.SetViewRange(0, 0, 80000, true); // 100 frames per column
    v.showEditMarkers = false;
    auto region = [](uint32_t id, LSoundTime start, LSoundTime end, int32_t colour, const char* file) {
        RegionNode r;
        r.id = id, r.start = start, r.end = end, r.colourId = colour, r.fileName = file;
        return r;
    };
    // Sky Blue; an unknown colour id falls back to Chocolate; another file's
    // region is not this view's.
    const RegionList list = {region(1, 20000, 40000, 139, "take.wav"), region(2, 50000, 60000, 0, "take.wav"),
                             region(3, 0, 10000, 141, "other.wav")};
    v.RebuildRegionOverlays(list, "take.wav", false);
    ASSERT_EQ(v.regions.size(), 2u);
    Picture p(801, 100);
    v.PaintAll(p);
    // Columns 200-400 and 500-600; handles nearest(2.7 x 8) = 22 px wide
    // and high, the title bar between them in the body (middle) colour.
    const Rgb skyBlue{52, 101, 164}, chocolate{193, 125, 17};
    const Rgb edge = Of(SharedWaveformTheme().regionEdge.colour);
    EXPECT_EQ(p.At(300, 10), skyBlue);
    EXPECT_EQ(p.At(210, 10), skyBlue) << "start handle";
    EXPECT_EQ(p.At(390, 10), skyBlue) << "end handle";
    EXPECT_EQ(p.At(550, 10), chocolate);
    EXPECT_NE(p.At(300, 40), skyBlue) << "the bar is only as high as the handles";
    const Rgb scarlet{204, 0, 0};
    EXPECT_NE(p.At(50, 10), scarlet) << "another file's region";
    int edgeRows = 0;
    for (int y = 23; y < 100; ++y)
        edgeRows += p.At(200, y) == edge;
    EXPECT_GT(edgeRows, 10) << "the dashed start line runs down the view";
}

TEST_F(WaveformPaint, BeatMarksAreThinnedByTheGap)
{
    LCutListAudio take;
    MakeLevels(10000, 1, 0.01, -0.01, &take);
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowBeatMarks", "1");
    PaintView v(201, 60);
    v.hostDux = 6; // gap = nearest(4.8) + nearest(3) = 8
    v.SetSound(take, 0);
    v.ReadViewSettings();
    v.SetViewRange(0, 0, 2000, true); // 10 frames per column: lines are drawn
    v.showEditMarkers = false;
    for (int x = 30; x <= 120; x += 3)
        v.beatMarks.push_back(LSoundTime(x) * 10);
    Picture p(201, 60);
    v.PaintAll(p);
    const Rgb beat{255, 157, 66};
    for (int x = 30; x <= 120; x += 3)
        EXPECT_EQ(p.At(x, 7) == beat, (x - 30) % 9 == 0) << x;
}

TEST_F(WaveformPaint, EditMarkersFromTheCutListZoomedInAndNoneAtTheLastColumn)
{
    LCutListAudio a, b;
    MakeLevels(4000, 1, 0.01, -0.01, &a);
    MakeLevels(6000, 1, 0.01, -0.01, &b);
    LCutListAudio both = a;
    both.Insert(4000, b);
    const Rgb marker{128, 128, 128};
    PaintView v(101, 60);
    v.SetSound(both, 0);
    v.SetViewRange(0, 0, 10000, true); // 100 frames per column
    Picture p(101, 60);
    v.PaintAll(p);
    EXPECT_EQ(p.At(40, 1), marker);
    // The end of the audio is at column 100 = W - 1: no marker there.
    EXPECT_NE(p.At(100, 1), marker);
    // Turned off by the setting.
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowEditMarkers", "0");
    v.ReadViewSettings();
    Picture q(101, 60);
    v.PaintAll(q);
    EXPECT_NE(q.At(40, 1), marker);
}

TEST_F(WaveformPaint, ChannelLabelsAndHeaderRecordsInSeparateLanes)
{
    // The label font is 2 x duy = 34 pixels high in DejaVu Sans, whose line
    // is 2384 units (ascent 1901, descent 483) and whose advances are 1141
    // units for "L", 1423 for "R" and 1303 for every digit.
    auto advance = [](double units) { return int(std::ceil(34.0 * units / 2384.0)); };
    struct Case
    {
        int channels;
        std::vector<int> widths;
        const char* tip0;
        const char* secondTip0;
    } cases[] = {
        {2, {advance(1141), advance(1423)}, "Click to listen to Left channel only", "Click to unmute Right channel"},
        {6,
         std::vector<int>(6, advance(1303)),
         "Click to mute other channels",
         "Click to listen to all channels"},
    };
    for (const Case& c : cases) {
        LCutListAudio take;
        MakeLevels(4000, c.channels, 0.3, -0.3, &take);
        PaintView v(201, 120 * c.channels);
        v.SetSound(take, 2);
        v.SetViewRange(0, 0, 4000, true);
        Picture p(201, 120 * c.channels);
        v.PaintAll(p);
        ASSERT_EQ(v.channelHeaders.size(), size_t(c.channels));
        EXPECT_STREQ(v.channelHeaders[0].tip, c.tip0);
        EXPECT_STREQ(v.channelHeaders[0].secondTip, c.secondTip0);
        for (int i = 0; i < c.channels; ++i) {
            const ChannelHeaderRecord& r = v.channelHeaders[size_t(i)];
            EXPECT_EQ(r.left, 2);
            EXPECT_NEAR(r.right - r.left, c.widths[size_t(i)], 1) << c.channels << " lane " << i;
            EXPECT_EQ(r.bottom - r.top, 34);
            // Label pixels in the lane's grey inside its rectangle.
            int grey = 0;
            for (int y = std::max(r.top, 0); y < r.bottom && y < p.h; ++y)
                for (int x = r.left; x < r.right; ++x)
                    grey += p.At(x, y) == Rgb{75, 75, 75};
            EXPECT_GT(grey, 10) << c.channels << " lane " << i << " rect " << r.top << ".." << r.bottom
                                << " sample " << p.At(r.left + 2, r.top + 20);
        }
    }
    // The second stereo record names the other side.
    LCutListAudio take;
    MakeLevels(4000, 2, 0.3, -0.3, &take);
    PaintView v(201, 240);
    v.SetSound(take, 2);
    v.SetViewRange(0, 0, 4000, true);
    Picture p(201, 240);
    v.PaintAll(p);
    EXPECT_STREQ(v.channelHeaders[1].tip, "Click to listen to Right channel only");
    EXPECT_STREQ(v.channelHeaders[1].secondTip, "Click to unmute Left channel");
}

TEST_F(WaveformPaint, ZoomedOutSegmentEdgesSnapToAnEditMarkerWithinThreeColumns)
{
    LCutListAudio a, b;
    MakeLevels(30000, 1, 0.5, -0.5, &a);
    MakeLevels(30000, 1, 0.5, -0.5, &b);
    LCutListAudio both = a;
    both.Insert(30000, b);
    const Rgb first{34, 184, 234}, second{103, 31, 237};
    // 300 frames per column: the boundary at 30000 is column 100.
    struct Case
    {
        int32_t marker;
        Rgb at101;
    } cases[] = {{102, first}, {104, second}, {98, second}};
    for (const Case& c : cases) {
        PaintView v(201, 60);
        v.SetSound(both, 0);
        v.clipTypeColouring = true;
        v.showEditMarkers = false;
        v.SetSegmentClipType(both.GetSegments().front().id, 2);
        v.SetSegmentClipType(both.GetSegments().back().id, 6);
        v.SetViewRange(0, 0, 60000, true);
        v.segmentBoundaries.clear();
        v.segmentBoundaries[30000] = c.marker;
        Picture p(201, 60);
        v.PaintAll(p);
        EXPECT_EQ(p.At(101, 30), c.at101) << c.marker;
        EXPECT_EQ(p.At(99, 30), c.marker == 98 ? second : first) << c.marker;
        EXPECT_EQ(p.At(110, 30), second) << c.marker;
    }
}
