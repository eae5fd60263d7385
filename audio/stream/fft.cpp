/*
 * Computes in-place complex FFTs on separate real and imaginary arrays, and a circular
 * cross-correlation built on them. Init fills the bit-reversal and sine and cosine tables, which
 * the transforms then only read. Forward and Inverse pass the arrays to the AVX2 code when its
 * tables exist and that path is active; otherwise Stages runs the butterflies, 4-wide where
 * FourWide allows, and Reorder brings the result into natural order. The active path is one
 * process-wide value shared by all LFFT objects.
 */
#include "audio/stream/fft.h"

#include "audio/stream/fft_avx2.h"
#include "audio/stream/sample_array.h"
#include "core/settings/system_info.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define KLANGOR_FFT_VECTOR 1
#else
#define KLANGOR_FFT_VECTOR 0
#endif

namespace {

constexpr uint64_t kAlignment = 16;
constexpr uint64_t kWideAlignment = 32;

// Allocates bytes + alignment and hands back the aligned address inside; the
// allocated one is what gets freed.
template <typename T> T* AllocateAligned(uint64_t count, void** allocated, uint64_t alignment = kAlignment)
{
    *allocated = nullptr;
    // The limit leaves room for the alignment bytes too, so the size given to calloc cannot wrap
    // round to a small one.
    if (count > (UINT64_MAX - alignment) / sizeof(T))
        return nullptr;
    void* block = std::calloc(1, count * sizeof(T) + alignment);
    if (!block)
        return nullptr;
    *allocated = block;
    auto address = reinterpret_cast<uintptr_t>(block);
    // Rounds up to the next multiple: 0x1008 becomes 0x1010 for an alignment of 16. The mask needs
    // a power of two.
    address = (address + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
    return reinterpret_cast<T*>(address);
}

LFFTPath WidestPath()
{
    if (fft_avx2::Available())
        return LFFTPath::kAVX2;
    return KLANGOR_FFT_VECTOR ? LFFTPath::kSSE : LFFTPath::kPlain;
}

// The environment variable can only lower the path. An unknown name, or "sse" where only the plain
// path exists, leaves the widest one.
LFFTPath StartPath()
{
    LFFTPath path = WidestPath();
    if (const char* named = std::getenv("KLANGOR_FFT_PATH")) {
        if (std::strcmp(named, "plain") == 0)
            path = LFFTPath::kPlain;
        else if (std::strcmp(named, "sse") == 0 && path >= LFFTPath::kSSE)
            path = LFFTPath::kSSE;
    }
    return path;
}

std::atomic<LFFTPath>& CurrentPath()
{
    // Initialised on first use, so the environment is read once; after that only UsePath changes
    // the value.
    static std::atomic<LFFTPath> path{StartPath()};
    return path;
}

void FreeAligned(void** allocated)
{
    std::free(*allocated);
    *allocated = nullptr;
}

// Mirrors the lowest `bits` bits: with 3 bits, 1 (001) becomes 4 (100) and 6 (110) becomes 3
// (011).
uint64_t ReverseBits(uint64_t value, uint64_t bits)
{
    uint64_t result = 0;
    for (uint64_t b = 0; b < bits; ++b) {
        result = (result << 1) | (value & 1);
        value >>= 1;
    }
    return result;
}

} // namespace

// May be called again, since it frees the old tables first. After a failure the size is 0, and the
// transforms return without touching their arrays.
bool LFFT::Init(uint64_t order)
{
    Free();
    if (order > kMaxOrder)
        return false;
    const uint64_t n = uint64_t{1} << order;
    bitReverse_ = AllocateAligned<uint64_t>(n, &bitReverseAllocated_);
    cosine_ = AllocateAligned<float>(n, &cosineAllocated_);
    sine_ = AllocateAligned<float>(n, &sineAllocated_);
    if (!bitReverse_ || !cosine_ || !sine_) {
        Free();
        return false;
    }
    order_ = order;
    size_ = n;
    for (uint64_t i = 0; i < n; ++i)
        bitReverse_[i] = ReverseBits(i, order);
    for (uint64_t k = 0; k < n; ++k) {
        // Each angle is computed on its own in double precision, so rounding errors don't build up
        // along the table.
        const double theta = 2.0 * M_PI * static_cast<double>(k) / static_cast<double>(n);
        cosine_[k] = static_cast<float>(std::cos(theta));
        sine_[k] = static_cast<float>(std::sin(theta));
    }
    // Depends on what the processor offers and not on the active path, so a later UsePath(kAVX2)
    // also works for objects that already exist.
    if (order >= fft_avx2::kMinOrder && fft_avx2::Available() && !InitWideTables()) {
        Free();
        return false;
    }
    return true;
}

// Group g of every stage takes the twiddle at reverse(2g); the tail table
// repeats the last three stages' twiddles in the lane order the transposed
// blocks have there.
bool LFFT::InitWideTables()
{
    const uint64_t n = size_;
    const uint64_t middle = n / 64;
    const uint64_t tailCount = middle * fft_avx2::kTailSlots * 8;
    stageRe_ = AllocateAligned<float>(n / 2, &wideAllocated_[0], kWideAlignment);
    stageIm_ = AllocateAligned<float>(n / 2, &wideAllocated_[1], kWideAlignment);
    tailRe_ = AllocateAligned<float>(tailCount, &wideAllocated_[2], kWideAlignment);
    tailIm_ = AllocateAligned<float>(tailCount, &wideAllocated_[3], kWideAlignment);
    if (!stageRe_ || !stageIm_ || !tailRe_ || !tailIm_)
        return false;
    for (uint64_t g = 0; g < n / 2; ++g) {
        stageRe_[g] = cosine_[bitReverse_[2 * g]];
        stageIm_[g] = sine_[bitReverse_[2 * g]];
    }
    static constexpr uint64_t kReverse3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (uint64_t b = 0; b < middle; ++b) {
        for (uint64_t slot = 0; slot < fft_avx2::kTailSlots; ++slot) {
            for (uint64_t lane = 0; lane < 8; ++lane) {
                const uint64_t block = kReverse3[lane] * middle + b;
                // Slot 0 serves the stage with h = 4, slots 1 and 2 the two groups of h = 2 in the
                // same block, and the later slots those of h = 1. For n = 64, b = 0 and lane 1,
                // the block is 4, so slot 0 takes group 4, slots 1 and 2 take 8 and 9, and slot 3
                // takes 16.
                const uint64_t group = slot == 0 ? block : slot <= 2 ? 2 * block + slot - 1 : 4 * block + slot - 3;
                const uint64_t at = (b * fft_avx2::kTailSlots + slot) * 8 + lane;
                tailRe_[at] = stageRe_[group];
                tailIm_[at] = stageIm_[group];
            }
        }
    }
    return true;
}

LFFTPath LFFT::ActivePath()
{
    return CurrentPath().load(std::memory_order_relaxed);
}

bool LFFT::UsePath(LFFTPath path)
{
    // This and the other path comparisons rely on the enumerators being ordered from plain to
    // widest.
    if (path > WidestPath())
        return false;
    CurrentPath().store(path, std::memory_order_relaxed);
    return true;
}

bool LFFT::Wide() const
{
    return stageRe_ && ActivePath() == LFFTPath::kAVX2;
}

fft_avx2::Tables LFFT::WideTables() const
{
    return fft_avx2::Tables{order_, stageRe_, stageIm_, tailRe_, tailIm_};
}

void LFFT::Free()
{
    FreeAligned(&bitReverseAllocated_);
    FreeAligned(&cosineAllocated_);
    FreeAligned(&sineAllocated_);
    for (void*& block : wideAllocated_)
        FreeAligned(&block);
    stageRe_ = stageIm_ = tailRe_ = tailIm_ = nullptr;
    bitReverse_ = nullptr;
    cosine_ = nullptr;
    sine_ = nullptr;
    order_ = 0;
    size_ = 0;
}

// Decimation in frequency: natural order in, bit-reversed order out, one
// twiddle per group taken at the bit-reversed group index.
void LFFT::Stages(float* re, float* im, bool inverse, bool vector) const
{
    const uint64_t n = size_;
    // The vector loop handles 4 elements at a time, so it stops after h = 4 and leaves h = 2 and h
    // = 1 to RadixTail. The plain loop goes down to h = 1 itself.
    const uint64_t lastVectorSpan = vector ? 4 : 1;
    for (uint64_t h = n / 2; h >= lastVectorSpan && h >= 1; h /= 2) {
        for (uint64_t base = 0, g = 0; base < n; base += 2 * h, ++g) {
            // The index doesn't depend on h, so group g has the same twiddle in each stage. For n
            // = 8, groups 0 to 3 take entries 0, 2, 1 and 3; 2g is even, so the reversed index
            // stays below n / 2.
            const uint64_t k = bitReverse_[2 * g];
            const float c = cosine_[k];
            const float s = inverse ? -sine_[k] : sine_[k];
            float* aRe = re + base;
            float* aIm = im + base;
            float* bRe = re + base + h;
            float* bIm = im + base + h;
#if KLANGOR_FFT_VECTOR
            if (vector) {
                const __m128 vc = _mm_set1_ps(c);
                const __m128 vs = _mm_set1_ps(s);
                for (uint64_t i = 0; i < h; i += 4) {
                    const __m128 ar = _mm_load_ps(aRe + i);
                    const __m128 ai = _mm_load_ps(aIm + i);
                    const __m128 br = _mm_load_ps(bRe + i);
                    const __m128 bi = _mm_load_ps(bIm + i);
                    // b times (c - i*s), the forward rotation; the inverse gets the opposite one
                    // through the negated s. Both halves are loaded before either is stored,
                    // because the result overwrites them.
                    const __m128 tr = _mm_add_ps(_mm_mul_ps(br, vc), _mm_mul_ps(bi, vs));
                    const __m128 ti = _mm_sub_ps(_mm_mul_ps(bi, vc), _mm_mul_ps(br, vs));
                    _mm_store_ps(bRe + i, _mm_sub_ps(ar, tr));
                    _mm_store_ps(bIm + i, _mm_sub_ps(ai, ti));
                    _mm_store_ps(aRe + i, _mm_add_ps(ar, tr));
                    _mm_store_ps(aIm + i, _mm_add_ps(ai, ti));
                }
                continue;
            }
#endif
            for (uint64_t i = 0; i < h; ++i) {
                const float tr = bRe[i] * c + bIm[i] * s;
                const float ti = bIm[i] * c - bRe[i] * s;
                const float ar = aRe[i];
                const float ai = aIm[i];
                bRe[i] = ar - tr;
                bIm[i] = ai - ti;
                aRe[i] = ar + tr;
                aIm[i] = ai + ti;
            }
        }
        if (h == 1)
            break;
    }
    if (vector)
        RadixTail(re, im, inverse);
}

// Stages h = 2 and h = 1 fused per block of four elements, which the wide
// stages have left independent of each other.
void LFFT::RadixTail(float* re, float* im, bool inverse) const
{
#if KLANGOR_FFT_VECTOR
    // These signs turn one addition into a + t and a - t across the lanes: the halves (0,1) and
    // (2,3) for h = 2, and neighbours for h = 1.
    const __m128 sign2 = _mm_setr_ps(1.0f, 1.0f, -1.0f, -1.0f);
    const __m128 sign1 = _mm_setr_ps(1.0f, -1.0f, 1.0f, -1.0f);
    const float sineSign = inverse ? -1.0f : 1.0f;
    for (uint64_t base = 0, q = 0; base < size_; base += 4, ++q) {
        __m128 xr = _mm_load_ps(re + base);
        __m128 xi = _mm_load_ps(im + base);

        // h = 2: one twiddle for the block; a = elements 0,1, b = elements 2,3.
        uint64_t k = bitReverse_[2 * q];
        __m128 c = _mm_set1_ps(cosine_[k]);
        __m128 s = _mm_set1_ps(sineSign * sine_[k]);
        // Repeats the low pair as x0, x1, x0, x1 and, below, the high pair as x2, x3, x2, x3, so
        // each lane holds the operands of its own output.
        __m128 ar = _mm_movelh_ps(xr, xr);
        __m128 ai = _mm_movelh_ps(xi, xi);
        __m128 br = _mm_movehl_ps(xr, xr);
        __m128 bi = _mm_movehl_ps(xi, xi);
        __m128 tr = _mm_add_ps(_mm_mul_ps(br, c), _mm_mul_ps(bi, s));
        __m128 ti = _mm_sub_ps(_mm_mul_ps(bi, c), _mm_mul_ps(br, s));
        xr = _mm_add_ps(ar, _mm_mul_ps(sign2, tr));
        xi = _mm_add_ps(ai, _mm_mul_ps(sign2, ti));

        // h = 1: groups 2q and 2q + 1, pairs (0,1) and (2,3).
        const uint64_t k0 = bitReverse_[4 * q];
        const uint64_t k1 = bitReverse_[4 * q + 2];
        c = _mm_setr_ps(cosine_[k0], cosine_[k0], cosine_[k1], cosine_[k1]);
        s = _mm_setr_ps(sineSign * sine_[k0], sineSign * sine_[k0], sineSign * sine_[k1],
                        sineSign * sine_[k1]);
        ar = _mm_shuffle_ps(xr, xr, _MM_SHUFFLE(2, 2, 0, 0));
        ai = _mm_shuffle_ps(xi, xi, _MM_SHUFFLE(2, 2, 0, 0));
        br = _mm_shuffle_ps(xr, xr, _MM_SHUFFLE(3, 3, 1, 1));
        bi = _mm_shuffle_ps(xi, xi, _MM_SHUFFLE(3, 3, 1, 1));
        tr = _mm_add_ps(_mm_mul_ps(br, c), _mm_mul_ps(bi, s));
        ti = _mm_sub_ps(_mm_mul_ps(bi, c), _mm_mul_ps(br, s));
        _mm_store_ps(re + base, _mm_add_ps(ar, _mm_mul_ps(sign1, tr)));
        _mm_store_ps(im + base, _mm_add_ps(ai, _mm_mul_ps(sign1, ti)));
    }
#else
    (void)re;
    (void)im;
    (void)inverse;
#endif
}

void LFFT::Reorder(float* re, float* im, bool scale) const
{
    const float factor = static_cast<float>(1.0 / static_cast<double>(size_));
    for (uint64_t i = 0; i < size_; ++i) {
        const uint64_t r = bitReverse_[i];
        // Reversal pairs the indices, so swapping only when r > i moves each pair once; swapping
        // at both ends would undo it. Element i is final after this step, so it is also scaled
        // exactly once.
        if (r > i) {
            float t = re[i];
            re[i] = re[r];
            re[r] = t;
            t = im[i];
            im[i] = im[r];
            im[r] = t;
        }
        if (scale) {
            re[i] *= factor;
            im[i] *= factor;
        }
    }
}

void LFFT::Forward(float* re, float* im) const
{
    if (!re || !im || size_ == 0)
        return;
    if (Wide()) {
        fft_avx2::Transform(re, im, WideTables(), false);
        return;
    }
    Stages(re, im, false, FourWide(re, im));
    // The 1/n factor belongs to the forward direction alone. Bin 0 therefore holds the mean of the
    // input, and Inverse restores the samples without scaling.
    Reorder(re, im, true);
}

void LFFT::Inverse(float* re, float* im) const
{
    if (!re || !im || size_ == 0)
        return;
    if (Wide()) {
        fft_avx2::Transform(re, im, WideTables(), true);
        return;
    }
    Stages(re, im, true, FourWide(re, im));
    Reorder(re, im, false);
}

// The 4-wide loads need 16-byte aligned arrays; others take the plain path.
bool LFFT::FourWide(const float* re, const float* im) const
{
    const bool aligned =
        ((reinterpret_cast<uintptr_t>(re) | reinterpret_cast<uintptr_t>(im)) & (kAlignment - 1)) == 0;
    // Size 8 is the smallest with a 4-wide stage. Without SSE2 this has to be false, because
    // RadixTail is then empty and the last two stages would be lost. The >= lets transforms too
    // small for the wide tables run 4-wide while the AVX2 path is active.
    return KLANGOR_FFT_VECTOR && aligned && size_ >= 8 && ActivePath() >= LFFTPath::kSSE;
}

// Uses the scalar loops whatever the active path or the alignment of the arrays.
void LFFT::ForwardPlain(float* re, float* im) const
{
    if (!re || !im || size_ == 0)
        return;
    Stages(re, im, false, false);
    Reorder(re, im, true);
}

void LFFT::InversePlain(float* re, float* im) const
{
    if (!re || !im || size_ == 0)
        return;
    Stages(re, im, true, false);
    Reorder(re, im, false);
}

bool LCrossCorrelator::Init(uint64_t n)
{
    Free();
    // Accepts only powers of two from 8 up; n & (n - 1) clears the lowest set bit and leaves 0 for
    // those alone.
    if (n < 8 || (n & (n - 1)) != 0)
        return false;
    uint64_t order = 3;
    // For a power of two this ends at log2(n): with n = 16 the bound is 12, so 8 is too small and
    // order 4 is taken. The transform length thus equals the buffer length.
    while ((uint64_t{1} << order) < n - n / 4)
        ++order;
    if (!fft_.Init(order))
        return false;
    float** buffers[6] = {&aRe_, &aIm_, &bRe_, &bIm_, &pRe_, &pIm_};
    for (int i = 0; i < 6; ++i) {
        *buffers[i] = AllocateAligned<float>(n, &allocated_[i]);
        if (!*buffers[i]) {
            Free();
            return false;
        }
    }
    length_ = n;
    return true;
}

// Element L of the result is the mean over t of a[t + L] * b[t], with indices wrapping at n;
// negative lags appear at n - L. With n = 8 and single ones at a[3] and b[1], out[2] is 0.125 and
// the rest about 0. The work buffers are members, so one object can't serve two calls at once.
void LCrossCorrelator::Correlate(const float* a, const float* b, float* out)
{
    if (length_ == 0 || !a || !b || !out)
        return;
    const uint64_t n = length_;
    std::memcpy(aRe_, a, n * sizeof(float));
    std::memset(aIm_, 0, n * sizeof(float));
    std::memcpy(bRe_, b, n * sizeof(float));
    std::memset(bIm_, 0, n * sizeof(float));
    fft_.Forward(aRe_, aIm_);
    fft_.Forward(bRe_, bIm_);
    for (uint64_t k = 0; k < n; ++k) {
        // The product of A and the conjugate of B. Conjugating A instead would mirror the lags.
        pRe_[k] = aIm_[k] * bIm_[k] + aRe_[k] * bRe_[k];
        pIm_[k] = -(aRe_[k] * bIm_[k] - bRe_[k] * aIm_[k]);
    }
    fft_.Inverse(pRe_, pIm_);
    // The output is written last, after both inputs have been copied, so it may be the same array
    // as a or b.
    std::memcpy(out, pRe_, n * sizeof(float));
}

void LCrossCorrelator::Free()
{
    for (void*& block : allocated_)
        FreeAligned(&block);
    aRe_ = aIm_ = bRe_ = bIm_ = pRe_ = pIm_ = nullptr;
    fft_.Free();
    length_ = 0;
}

// Returns zeroed records, or null when the byte count would overflow, the memory check refuses it
// or the allocation fails. FreeRecordArray releases them.
uint64_t* AllocateRecordArray(uint64_t count)
{
    if (count > UINT64_MAX / sizeof(uint64_t))
        return nullptr;
    const uint64_t bytes = count * sizeof(uint64_t);
    if (!IsAllocationAllowed(bytes, GetAvailableMemory()))
        return nullptr;
    // A count of 0 still allocates one element, so null means failure and not an empty array.
    return static_cast<uint64_t*>(std::calloc(count == 0 ? 1 : count, sizeof(uint64_t)));
}

void FreeRecordArray(uint64_t* records)
{
    std::free(records);
}
