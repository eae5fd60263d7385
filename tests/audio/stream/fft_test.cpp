/*
 * Checks an in-place FFT on separate real and imaginary arrays, then the cross-correlator built on
 * it and a record array allocator. Forward scales by 1/n and the inverse doesn't scale, so one
 * after the other restores the input. The plain path is held against known spectra and FFTW, and
 * the vector paths against the plain one. The active path is shared by the whole process, so tests
 * that switch it hold a PathGuard.
 */
#include "audio/stream/fft.h"

#include <gtest/gtest.h>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// 16-byte aligned so Forward takes the vector path where there is one.
struct AlignedSignal
{
    explicit AlignedSignal(size_t n) : re(n), im(n) {}
    struct Deleter
    {
        // Memory from aligned_alloc has to go back through free; the default deleter would call
        // delete.
        void operator()(float* p) const { std::free(p); }
    };
    struct Buffer
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so the byte count is
        // rounded up: 9 floats are 36 bytes and become 48.
        explicit Buffer(size_t n)
            : data(static_cast<float*>(std::aligned_alloc(16, ((n * sizeof(float) + 15) / 16) * 16)))
        {
            // aligned_alloc leaves the memory uninitialised, and the known-spectrum test fills
            // only the real part, relying on zeros in the imaginary one.
            for (size_t i = 0; i < n; ++i)
                data.get()[i] = 0.0f;
        }
        float& operator[](size_t i) { return data.get()[i]; }
        float* get() { return data.get(); }
        std::unique_ptr<float, Deleter> data;
    };
    Buffer re;
    Buffer im;
};

// Finds the smallest order with 2^order >= n, so 8 gives 3. A length that isn't a power of two is
// rounded up, which the size check after Init would catch.
uint64_t OrderOf(size_t n)
{
    uint64_t order = 0;
    while ((size_t{1} << order) < n)
        ++order;
    return order;
}

struct BinCase
{
    // Becomes part of the gtest name, so it must be unique and use only letters, digits and
    // underscores.
    const char* name;
    size_t n;
    // Input real part as a function of j.
    double (*signal)(size_t j, size_t n);
    // Expected real part of bin k (imaginary parts all zero).
    double (*expected)(size_t k, size_t n);
};

// All three signals are real and even around index 0, which is why the imaginary parts vanish.
// With the 1/n scale the impulse gives 1/8 in each bin, and three cosine cycles over 32 samples
// give 0.5 in bins 3 and 29.
const BinCase kBinCases[] = {
    {"ImpulseGivesFlatSpectrum", 8, [](size_t j, size_t) { return j == 0 ? 1.0 : 0.0; },
     [](size_t, size_t n) { return 1.0 / double(n); }},
    {"ConstantGivesBinZero", 16, [](size_t, size_t) { return 1.0; },
     [](size_t k, size_t) { return k == 0 ? 1.0 : 0.0; }},
    {"CosineSplitsIntoTwoBins", 32,
     [](size_t j, size_t n) { return std::cos(2 * kPi * 3 * double(j) / double(n)); },
     [](size_t k, size_t n) { return (k == 3 || k == n - 3) ? 0.5 : 0.0; }},
};

class FftKnownSpectra : public testing::TestWithParam<BinCase>
{
};

TEST_P(FftKnownSpectra, BothPathsGiveTheExpectedBinsAndInverseRestores)
{
    const BinCase& c = GetParam();
    LFFT fft;
    ASSERT_TRUE(fft.Init(OrderOf(c.n)));
    ASSERT_EQ(fft.Size(), c.n);
    for (bool plain : {false, true}) {
        AlignedSignal x(c.n);
        for (size_t j = 0; j < c.n; ++j)
            x.re[j] = float(c.signal(j, c.n));
        if (plain)
            fft.ForwardPlain(x.re.get(), x.im.get());
        else
            fft.Forward(x.re.get(), x.im.get());
        for (size_t k = 0; k < c.n; ++k) {
            EXPECT_NEAR(x.re[k], c.expected(k, c.n), 1e-6) << "bin " << k << " plain " << plain;
            EXPECT_NEAR(x.im[k], 0.0, 1e-6) << "bin " << k << " plain " << plain;
        }
        // Works on the spectrum just checked, in the same buffers. No extra scaling is needed,
        // because the forward transform already divided by n.
        if (plain)
            fft.InversePlain(x.re.get(), x.im.get());
        else
            fft.Inverse(x.re.get(), x.im.get());
        for (size_t j = 0; j < c.n; ++j) {
            EXPECT_NEAR(x.re[j], c.signal(j, c.n), 1e-6) << "sample " << j;
            EXPECT_NEAR(x.im[j], 0.0, 1e-6) << "sample " << j;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FftKnownSpectra, testing::ValuesIn(kBinCases),
                         [](const testing::TestParamInfo<BinCase>& info) { return info.param.name; });

// The fixed seed repeats the same noise on every run, so a failure can be reproduced. Callers use
// different seeds for the real and imaginary parts to keep them unrelated.
std::vector<float> Noise(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& f : v)
        f = dist(rng);
    return v;
}

// Puts the process-wide path back however a test ends.
class PathGuard
{
public:
    // Records the path active now, so the guard must be declared before the first UsePath of a
    // test.
    PathGuard() : saved_(LFFT::ActivePath()) {}
    ~PathGuard() { LFFT::UsePath(saved_); }

private:
    LFFTPath saved_;
};

// Finds the usable paths by switching to each: UsePath returns false for one the processor lacks.
// The guard undoes the switching before the caller goes on.
std::vector<LFFTPath> VectorPaths()
{
    std::vector<LFFTPath> paths;
    PathGuard guard;
    for (LFFTPath path : {LFFTPath::kSSE, LFFTPath::kAVX2})
        if (LFFT::UsePath(path))
            paths.push_back(path);
    return paths;
}

const char* PathName(LFFTPath path)
{
    return path == LFFTPath::kAVX2 ? "avx2" : path == LFFTPath::kSSE ? "sse" : "plain";
}

// Gives the largest magnitude in the spectrum, the scale for the relative error limits below.
double Largest(const float* re, const float* im, size_t n)
{
    double largest = 0;
    for (size_t i = 0; i < n; ++i)
        largest = std::max(largest, std::hypot(double(re[i]), double(im[i])));
    return largest;
}

// Takes the distance between complex values, so errors in the real and imaginary parts count
// together, and returns the worst element rather than an average.
double WorstDifference(const float* aRe, const float* aIm, const float* bRe, const float* bIm, size_t n)
{
    double worst = 0;
    for (size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::hypot(double(aRe[i]) - bRe[i], double(aIm[i]) - bIm[i]));
    return worst;
}

// Every vector path against the plain one at every order the editor can ask
// for, on noise and on an off-centre impulse (a full complex spectrum), both
// directions; then a round trip through the vector path.
TEST(FftPaths, VectorPathsAgreeWithThePlainPathAtEveryOrder)
{
    PathGuard guard;
    const std::vector<LFFTPath> paths = VectorPaths();
    // Without this check a machine with no vector path would pass the test without comparing
    // anything.
    ASSERT_FALSE(paths.empty());
    // Runs from 2 points, fewer than a 4-wide register holds, up to 1048576.
    for (uint64_t order = 1; order <= 20; ++order) {
        const size_t n = size_t{1} << order;
        LFFT fft;
        ASSERT_TRUE(fft.Init(order));
        for (bool impulse : {false, true}) {
            std::vector<float> re = Noise(n, unsigned(order)), im = Noise(n, unsigned(order + 100));
            if (impulse) {
                std::fill(re.begin(), re.end(), 0.0f);
                std::fill(im.begin(), im.end(), 0.0f);
                // Just before the three-quarter mark: index 5 for n = 8. For n = 2 it is 1 + 0 - 1
                // = 0, still inside the array.
                re[n / 2 + n / 4 - 1] = 1.0f;
            }
            for (LFFTPath path : paths) {
                ASSERT_TRUE(LFFT::UsePath(path));
                for (bool inverse : {false, true}) {
                    // Both transforms overwrite their input, so each needs its own copy of it.
                    AlignedSignal v(n), p(n);
                    for (size_t i = 0; i < n; ++i) {
                        v.re[i] = p.re[i] = re[i];
                        v.im[i] = p.im[i] = im[i];
                    }
                    if (inverse) {
                        fft.Inverse(v.re.get(), v.im.get());
                        fft.InversePlain(p.re.get(), p.im.get());
                    } else {
                        fft.Forward(v.re.get(), v.im.get());
                        fft.ForwardPlain(p.re.get(), p.im.get());
                    }
                    const double worst = WorstDifference(v.re.get(), v.im.get(), p.re.get(), p.im.get(), n);
                    // The limit has to be relative. The forward spectrum of the impulse has
                    // magnitude 1/n, about 9.5e-7 at order 20, so a fixed 2e-6 would accept even
                    // all zeros.
                    ASSERT_LE(worst, 2e-6 * Largest(p.re.get(), p.im.get(), n))
                        << PathName(path) << " order " << order << " impulse " << impulse << " inverse " << inverse;
                    // The 4-wide path does the plain path's arithmetic in the same order.
                    if (path == LFFTPath::kSSE) {
                        // ASSERT_FLOAT_EQ allows four units in the last place per element, far
                        // tighter than the limit above, which is the only one the AVX2 path has to
                        // meet.
                        for (size_t i = 0; i < n; ++i) {
                            ASSERT_FLOAT_EQ(v.re[i], p.re[i]) << "order " << order << " i " << i;
                            ASSERT_FLOAT_EQ(v.im[i], p.im[i]) << "order " << order << " i " << i;
                        }
                    }
                }
                // The round trip is compared with the input itself, so it doesn't depend on the
                // plain path being right.
                AlignedSignal x(n);
                for (size_t i = 0; i < n; ++i) {
                    x.re[i] = re[i];
                    x.im[i] = im[i];
                }
                fft.Forward(x.re.get(), x.im.get());
                fft.Inverse(x.re.get(), x.im.get());
                double worst = 0, largest = 0;
                for (size_t i = 0; i < n; ++i) {
                    worst = std::max(worst, std::hypot(double(x.re[i]) - re[i], double(x.im[i]) - im[i]));
                    largest = std::max(largest, std::hypot(double(re[i]), double(im[i])));
                }
                ASSERT_LE(worst, 1e-6 * largest) << PathName(path) << " order " << order << " impulse " << impulse;
            }
        }
    }
}

// Callers hand in arrays at any float boundary (a frame inside a larger
// buffer); the wide path must not need more than float alignment.
TEST(FftPaths, UnalignedArraysGiveTheSameSpectrum)
{
    PathGuard guard;
    for (LFFTPath path : VectorPaths()) {
        ASSERT_TRUE(LFFT::UsePath(path));
        for (uint64_t order : {3u, 6u, 12u}) {
            const size_t n = size_t{1} << order;
            LFFT fft;
            ASSERT_TRUE(fft.Init(order));
            const std::vector<float> re = Noise(n, 31), im = Noise(n, 32);
            // The base is 16-byte aligned, so starting one float in puts the arrays 4 bytes past a
            // boundary; the extra element makes room for that.
            AlignedSignal shifted(n + 1), p(n);
            for (size_t i = 0; i < n; ++i) {
                shifted.re[i + 1] = p.re[i] = re[i];
                shifted.im[i + 1] = p.im[i] = im[i];
            }
            fft.Forward(shifted.re.get() + 1, shifted.im.get() + 1);
            fft.ForwardPlain(p.re.get(), p.im.get());
            EXPECT_LE(WorstDifference(shifted.re.get() + 1, shifted.im.get() + 1, p.re.get(), p.im.get(), n),
                      2e-6 * Largest(p.re.get(), p.im.get(), n))
                << PathName(path) << " order " << order;
            // Element 0 lies just before the array handed in. A store rounded down to an aligned
            // address would overwrite it.
            EXPECT_EQ(shifted.re[0], 0.0f);
            EXPECT_EQ(shifted.im[0], 0.0f);
        }
    }
}

TEST(FftPaths, PathsBeyondTheProcessorAreRefused)
{
    PathGuard guard;
    EXPECT_TRUE(LFFT::UsePath(LFFTPath::kPlain));
    EXPECT_EQ(LFFT::ActivePath(), LFFTPath::kPlain);
    // The AVX2 path needs FMA as well, so a processor with only one of the two must refuse it.
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    EXPECT_EQ(LFFT::UsePath(LFFTPath::kAVX2), avx2);
    // A refused request leaves the active path alone, here the plain one set above.
    EXPECT_EQ(LFFT::ActivePath(), avx2 ? LFFTPath::kAVX2 : LFFTPath::kPlain);
}

// FFTW in double precision is the reference: forward e^-i, which we scale by
// 1/n, and backward e^+i unscaled.
TEST(FftPaths, MatchesFftwAt4096)
{
    const size_t n = 4096;
    LFFT fft;
    ASSERT_TRUE(fft.Init(12));
    const std::vector<float> re = Noise(n, 7), im = Noise(n, 8);
    fftw_complex* io = fftw_alloc_complex(n);
    for (int sign : {FFTW_FORWARD, FFTW_BACKWARD}) {
        fftw_plan plan = fftw_plan_dft_1d(int(n), io, io, sign, FFTW_ESTIMATE);
        // The plan works in place, so the first direction has overwritten io and the input is
        // filled in again for the second.
        for (size_t i = 0; i < n; ++i) {
            io[i][0] = re[i];
            io[i][1] = im[i];
        }
        fftw_execute(plan);
        fftw_destroy_plan(plan);
        const double scale = sign == FFTW_FORWARD ? 1.0 / double(n) : 1.0;
        double largest = 0;
        for (size_t i = 0; i < n; ++i)
            largest = std::max(largest, std::hypot(io[i][0], io[i][1]) * scale);
        for (bool plain : {false, true}) {
            AlignedSignal x(n);
            for (size_t i = 0; i < n; ++i) {
                x.re[i] = re[i];
                x.im[i] = im[i];
            }
            if (sign == FFTW_FORWARD)
                plain ? fft.ForwardPlain(x.re.get(), x.im.get()) : fft.Forward(x.re.get(), x.im.get());
            else
                plain ? fft.InversePlain(x.re.get(), x.im.get()) : fft.Inverse(x.re.get(), x.im.get());
            double worst = 0;
            for (size_t i = 0; i < n; ++i)
                worst = std::max(worst, std::hypot(x.re[i] - io[i][0] * scale, x.im[i] - io[i][1] * scale));
            EXPECT_LT(worst / largest, 1e-6) << "sign " << sign << " plain " << plain;
        }
    }
    fftw_free(io);
}

TEST(FftPaths, NullArraysAndUninitialisedTransformAreIgnored)
{
    LFFT fft;
    float re[8] = {1, 2, 3, 4, 5, 6, 7, 8}, im[8] = {};
    fft.Forward(re, im); // not initialised
    // Neither a call before Init nor one with a null array may touch the data it was given.
    EXPECT_EQ(re[1], 2.0f);
    ASSERT_TRUE(fft.Init(3));
    fft.Forward(nullptr, im);
    fft.Inverse(re, nullptr);
    EXPECT_EQ(re[1], 2.0f);
    // A failed Init also discards the earlier one: the size goes from 8 to 0.
    EXPECT_FALSE(fft.Init(LFFT::kMaxOrder + 1));
    EXPECT_EQ(fft.Size(), 0u);
}

// Accepted lengths are powers of two, but 4 is one and is still refused. The order is compared for
// accepted lengths only; 1024 = 2^10 gives 10.
TEST(FftCrossCorrelator, InitPicksTheFftSizeAndRefusesOddLengths)
{
    struct Case
    {
        uint64_t n;
        bool ok;
        uint64_t order;
    } cases[] = {{1024, true, 10}, {8, true, 3}, {4, false, 0}, {1000, false, 0}, {0, false, 0}};
    for (const Case& c : cases) {
        LCrossCorrelator corr;
        EXPECT_EQ(corr.Init(c.n), c.ok) << c.n;
        if (c.ok) {
            EXPECT_EQ(corr.Transform().Order(), c.order);
            EXPECT_EQ(corr.Length(), c.n);
        }
    }
}

// Correlate gives out[m] = 1/n times the sum of a[(j + m) % n] x b[j]. As b is a delayed by 37
// around the ring, the two line up at m = -37, which is index 256 - 37 = 219.
TEST(FftCrossCorrelator, ShiftedCopyPeaksAtMinusShift)
{
    const size_t n = 256;
    const size_t shift = 37;
    LCrossCorrelator corr;
    ASSERT_TRUE(corr.Init(n));
    const std::vector<float> a = Noise(n, 3);
    std::vector<float> b(n);
    for (size_t j = 0; j < n; ++j)
        b[(j + shift) % n] = a[j];
    std::vector<float> out(n);
    corr.Correlate(a.data(), b.data(), out.data());

    double energy = 0;
    for (float v : a)
        energy += double(v) * v;
    size_t best = 0;
    for (size_t m = 1; m < n; ++m)
        if (out[m] > out[best])
            best = m;
    EXPECT_EQ(best, n - shift);
    // At the matching lag each product is a sample times itself, so the peak is the mean square of
    // a.
    EXPECT_NEAR(out[best], energy / double(n), 1e-5);

    // Every lag against the direct sum.
    for (size_t m = 0; m < n; ++m) {
        double sum = 0;
        for (size_t j = 0; j < n; ++j)
            sum += double(a[(j + m) % n]) * b[j];
        EXPECT_NEAR(out[m], sum / double(n), 1e-5) << "lag " << m;
    }
}

TEST(FftRecordArray, ZeroFilledAndHugeRequestsRefused)
{
    uint64_t* records = AllocateRecordArray(1000);
    ASSERT_NE(records, nullptr);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(records[i], 0u);
    // The array goes back through its own release function, not free or delete.
    FreeRecordArray(records);
    // At 8 bytes a record this byte count doesn't fit in 64 bits. The 2^60 records below are 2^63
    // bytes, which do fit, so that request has to be refused on size and not on overflow.
    EXPECT_EQ(AllocateRecordArray(UINT64_MAX / 4), nullptr);
    EXPECT_EQ(AllocateRecordArray(uint64_t{1} << 60), nullptr);
}

} // namespace
