// The frequency graph's paint at 1920 x 1080 over two channels of a made
// spectrum: the whole panel (grids, curves), and the same with the grids off
// as the graph export draws it, into an image paint context.

#include "tools/analysis/fft_panel.h"
#include "image/processing/image_buffer.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Fixture
{
    FftPanel panel;
    LImageBuffer image;
    std::unique_ptr<LImageBufferPaintContext> surface;

    Fixture()
    {
        std::vector<std::vector<int8_t>> spectra(2, std::vector<int8_t>(kFftPanelBins));
        for (int c = 0; c < 2; ++c)
            for (int b = 0; b < kFftPanelBins; ++b)
                spectra[size_t(c)][size_t(b)] = int8_t(-20 - (b / 20) % 60 - c * 7 - int(10 * std::sin(b * 0.3)));
        panel.SetDimensions(44100, 2, spectra);
        panel.SetSize(kWidth, kHeight);
        LImageFormat f;
        f.pixelFormat = kPixelFormatBGRA32;
        f.width = kWidth;
        f.height = kHeight;
        image.Create(f);
        surface = std::make_unique<LImageBufferPaintContext>(&image);
        surface->paint.area = {0, 0, double(kWidth), double(kHeight)};
    }
};

void BM_FftPanelPaint(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        f.panel.Paint(f.surface->paint);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FftPanelPaint)->Unit(benchmark::kMillisecond);

void BM_FftPanelPaintWithoutGrids(benchmark::State& state)
{
    Fixture f;
    FftPaintState own;
    for (auto _ : state) {
        f.panel.PaintWith(f.surface->paint, own, false, false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FftPanelPaintWithoutGrids)->Unit(benchmark::kMillisecond);

} // namespace
