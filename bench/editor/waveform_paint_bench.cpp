// The main waveform view's paint of a 1920 x 400 view over a 60 s stereo
// tone: the whole view, and the strip around a moved cursor, beside a bare
// cairo loop that strokes 1920 vertical lines in one path on the same size of
// image. The gap between the full paint and the bare loop is what the layers
// around the columns cost.

#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_writer.h"
#include "audio/stream/sound_source.h"
#include "editor/filewindow/waveform_view.h"
#include "image/processing/image_buffer.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 400;
constexpr LSoundTime kFrames = 44100LL * 60;

class ToneSource : public LSoundSourceBase
{
public:
    ToneSource() : LSoundSourceBase(44100, 2, 1.0f) {}
    void Read(float* buffer, LSoundTime frames) override
    {
        for (LSoundTime f = 0; f < frames; ++f) {
            const double t = double(position_ + f) / 44100.0;
            // A swelling tone, so the columns differ in height.
            const float v = float(0.8 * std::sin(2 * M_PI * 440.0 * t) * (0.5 + 0.5 * std::sin(2 * M_PI * 0.5 * t)));
            buffer[2 * f] = v;
            buffer[2 * f + 1] = -v;
        }
        position_ += frames;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return kFrames; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    LSoundTime position_ = 0;
};

struct OffscreenView : KRWaveformView
{
    void Invalidate(int, int, int, int) override {}
};

// One view and one image for every benchmark of the run.
struct Fixture
{
    std::string folder;
    LCutListAudio sound;
    OffscreenView view;
    LImageBuffer image;
    std::unique_ptr<LImageBufferPaintContext> surface;

    Fixture()
    {
        char tmpl[] = "/tmp/waveform_bench_XXXXXX";
        folder = mkdtemp(tmpl) ? tmpl : "/tmp";
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        SetCacheFolder(folder.c_str());
        LSoundSource tone(new ToneSource());
        RenderStreamToNewCache(nullptr, tone.Get(), &sound);
        view.width = kWidth;
        view.height = kHeight;
        view.SetSound(sound, 0);
        view.SetViewRange(kFrames / 2, 0, kFrames, true);
        view.SetSelection(SelectionRange{kFrames / 4, kFrames / 3, 0, 0, 0});
        LImageFormat f;
        f.pixelFormat = kPixelFormatBGRA32;
        f.width = kWidth;
        f.height = kHeight;
        image.Create(f);
        surface = std::make_unique<LImageBufferPaintContext>(&image);
    }
    ~Fixture()
    {
        surface.reset();
        SetCacheFolder("");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

void BM_FullViewPaint(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        f.view.PaintToContext(f.surface->paint, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(f.image.PrepareAndGetPixels());
    }
    state.SetItemsProcessed(state.iterations() * kWidth);
}
BENCHMARK(BM_FullViewPaint)->Unit(benchmark::kMicrosecond);

// What a cursor move redraws: a strip of 24 columns around the cursor.
void BM_CursorStripPaint(benchmark::State& state)
{
    Fixture& f = Shared();
    const int c = f.view.SampleToColumn(f.view.cursor);
    for (auto _ : state) {
        f.view.PaintToContext(f.surface->paint, c - 12, 0, 24, kHeight);
        benchmark::DoNotOptimize(f.image.PrepareAndGetPixels());
    }
}
BENCHMARK(BM_CursorStripPaint)->Unit(benchmark::kMicrosecond);

// The peer: 1920 vertical lines of the same heights stroked in one cairo path.
void BM_BareCairoLines(benchmark::State& state)
{
    Fixture& f = Shared();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(s);
    std::vector<std::pair<double, double>> spans(kWidth);
    for (int x = 0; x < kWidth; ++x) {
        const float hi = x < f.view.columnCount ? f.view.upperColumns[0][size_t(x)] : 0;
        const float lo = x < f.view.columnCount ? f.view.lowerColumns[0][size_t(x)] : 0;
        spans[size_t(x)] = {200.5 - hi * 200, 201.5 - lo * 200};
    }
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 20 / 255.0, 20 / 255.0, 20 / 255.0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 34 / 255.0, 234 / 255.0, 208 / 255.0);
        cairo_set_line_width(cr, 1);
        for (int x = 0; x < kWidth; ++x) {
            cairo_move_to(cr, x + 0.5, spans[size_t(x)].first);
            cairo_line_to(cr, x + 0.5, spans[size_t(x)].second);
        }
        cairo_stroke(cr);
        cairo_surface_flush(s);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    state.SetItemsProcessed(state.iterations() * kWidth);
}
BENCHMARK(BM_BareCairoLines)->Unit(benchmark::kMicrosecond);

} // namespace
