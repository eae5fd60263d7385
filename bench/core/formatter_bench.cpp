// The formatter sits on every message, path and key: the bare %d and %s paths
// must stay free of parsing and allocation, and only floating point may reach
// the C library.

#include "core/text/formatter.h"
#include "core/text/number_text.h"
#include "core/text/string_long.h"

#include <benchmark/benchmark.h>

#include <cstdio>

static void BM_FormatKeyBounded(benchmark::State& state)
{
    char buf[260];
    for (auto _ : state) {
        FormatToBuffer(buf, sizeof buf, "%s/%s", "Settings", "WindowWidth");
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_FormatKeyBounded);

static void BM_FormatIntegersBounded(benchmark::State& state)
{
    char buf[260];
    int64_t v = 1234567890123;
    for (auto _ : state) {
        FormatToBuffer(buf, sizeof buf, "%d %lld %08x", 48000, v, 0xBEEF);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_FormatIntegersBounded);

static void BM_SnprintfIntegersForComparison(benchmark::State& state)
{
    char buf[260];
    long long v = 1234567890123;
    for (auto _ : state) {
        std::snprintf(buf, sizeof buf, "%d %lld %08x", 48000, v, 0xBEEF);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_SnprintfIntegersForComparison);

static void BM_AppendFormatGrowable(benchmark::State& state)
{
    for (auto _ : state) {
        LStringLongTemplate<char> s;
        for (int i = 0; i < 100; ++i)
            s.AppendFormat("line %d: %s\n", i, "text");
        benchmark::DoNotOptimize(s.Data());
    }
}
BENCHMARK(BM_AppendFormatGrowable);

static void BM_StringToDoubleFastPath(benchmark::State& state)
{
    double v;
    for (auto _ : state) {
        StringToDouble("0.7071067811865476", &v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_StringToDoubleFastPath);
