// One 3840 x 2160 frame scaled to 1920 x 1080 per iteration: our separable
// scaler on BGRA32 and on the three I420 planes, beside libswscale on the
// same frames (bilinear BGRA through the codec component's scaler, bicubic
// I420 through the per-call route).

#include "image/processing/image_scaling.h"
#include "platform/media/codec_component.h"

#include <benchmark/benchmark.h>

namespace {

// Each benchmark builds its source and destination before the timed loop, so an iteration holds
// one scaling call. The LImageBuffer cases get their frames from Frames, while the BGRA32
// libswscale case allocates Picture objects and fills the source through the same Pattern. Both
// libswscale cases make one trial call first and skip with an error if it fails. Throughput counts
// source bytes, not scaled output.
constexpr int kFromW = 3840, kFromH = 2160, kToW = 1920, kToH = 1080;

void Pattern(uint8_t* p, uint64_t n)
{
    // The shifted term keeps the bytes from repeating every 256: i * 131 alone gives 0 at byte 0
    // and at byte 512, but adding i >> 9 makes byte 512 a 1.
    for (uint64_t i = 0; i < n; ++i)
        p[i] = uint8_t(i * 131 + (i >> 9));
}

void Frames(LImageBuffer& src, LImageBuffer& dst, int32_t format)
{
    src.Create(LImageFormat::Make(format, kFromW, kFromH));
    dst.Create(LImageFormat::Make(format, kToW, kToH));
    Pattern(src.GetPixels(), src.GetByteSize());
}

void OursBGRA32(benchmark::State& state)
{
    LImageBuffer src, dst;
    Frames(src, dst, kPixelFormatBGRA32);
    for (auto _ : state)
        benchmark::DoNotOptimize(ScaleImageVImage(&dst, &src));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.GetByteSize()));
}

void OursI420(benchmark::State& state)
{
    LImageBuffer src, dst;
    Frames(src, dst, kPixelFormatI420);
    for (auto _ : state)
        benchmark::DoNotOptimize(ScalePlanarImageVImage(&dst, &src));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.GetByteSize()));
}

void LibswscaleI420(benchmark::State& state)
{
    LImageBuffer src, dst;
    Frames(src, dst, kPixelFormatI420);
    if (!ScaleImageSwscale(&dst, &src, 4)) {
        state.SkipWithError("libswscale is not available");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ScaleImageSwscale(&dst, &src, 4));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.GetByteSize()));
}

void LibswscaleBGRA32(benchmark::State& state)
{
    using namespace platform::media;
    Picture src, dst;
    if (!src.Allocate(PixelFormat::kBgra, kFromW, kFromH) || !dst.Allocate(PixelFormat::kBgra, kToW, kToH)) {
        state.SkipWithError("libswscale is not available");
        return;
    }
    Pattern(src.Plane(0), uint64_t(src.Stride(0)) * kFromH);
    Scaler scaler;
    // This trial runs untimed, so whatever the scaler sets up on first use stays out of the
    // figures; the loop reuses the same object.
    if (!scaler.Scale(src, dst)) {
        state.SkipWithError("libswscale is not available");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(scaler.Scale(src, dst));
    // The cast comes first because 33177600 bytes a frame would pass the int32 range at 65
    // iterations.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFromW) * kFromH * 4);
}

} // namespace

BENCHMARK(OursBGRA32)->Unit(benchmark::kMillisecond);
BENCHMARK(LibswscaleBGRA32)->Unit(benchmark::kMillisecond);
BENCHMARK(OursI420)->Unit(benchmark::kMillisecond);
BENCHMARK(LibswscaleI420)->Unit(benchmark::kMillisecond);
