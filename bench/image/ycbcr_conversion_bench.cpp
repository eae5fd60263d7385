// One 1920 x 1080 frame per iteration: BGRA32 to I420 (the fast path, and the
// integer path the same cell takes from BGR24), NV12 to I420, beside a plain
// memcpy of the BGRA32 frame.

#include "image/processing/pixel_conversion.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Times conversions of one frame to I420 and, as a yardstick, a memory copy. ToI420 is the shared
// body of the two packed RGB cases: it fills a source, looks up the function for the format pair
// and calls it through the returned pointer. Rates count source bytes, so cases with different
// source formats compare better by time per frame than by bytes per second.
constexpr int kWidth = 1920, kHeight = 1080;

void Pattern(LImageBuffer& image)
{
    uint8_t* p = image.GetPixels();
    for (uint64_t i = 0; i < image.GetByteSize(); ++i)
        p[i] = uint8_t(i * 131 + (i >> 9));
}

void ToI420(benchmark::State& state, int32_t from)
{
    LImageBuffer src, dst;
    src.Create(LImageFormat::Make(from, kWidth, kHeight));
    dst.Create(LImageFormat::Make(kPixelFormatI420, kWidth, kHeight));
    Pattern(src);
    // Looked up once before the loop, so the timing covers the conversion and not the lookup.
    LImageConvertFunction cell = LookUpImageConversion(from, kPixelFormatI420);
    for (auto _ : state)
        benchmark::DoNotOptimize(cell(&dst, &src));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.GetByteSize()));
}

void BGRA32ToI420(benchmark::State& state)
{
    ToI420(state, kPixelFormatBGRA32);
}
void BGR24ToI420(benchmark::State& state)
{
    ToI420(state, kPixelFormatBGR24);
}

void NV12ToI420(benchmark::State& state)
{
    // Only src gets a format here; dst enters the first conversion default-constructed, whereas
    // ToI420 creates its destination beforehand.
    LImageBuffer src, dst;
    src.Create(LImageFormat::Make(kPixelFormatNV12, kWidth, kHeight));
    Pattern(src);
    for (auto _ : state)
        benchmark::DoNotOptimize(ConvertNV12ToI420(&dst, &src));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.GetByteSize()));
}

void FrameMemcpy(benchmark::State& state)
{
    // a must be declared before b, which takes its size from it: 1920 * 1080 * 4 = 8294400 bytes.
    std::vector<uint8_t> a(size_t(kWidth) * kHeight * 4, 7), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}

} // namespace

BENCHMARK(BGRA32ToI420)->Unit(benchmark::kMillisecond);
BENCHMARK(BGR24ToI420)->Unit(benchmark::kMillisecond);
BENCHMARK(NV12ToI420)->Unit(benchmark::kMillisecond);
BENCHMARK(FrameMemcpy)->Unit(benchmark::kMillisecond);
