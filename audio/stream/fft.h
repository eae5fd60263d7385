#pragma once

// The application's one complex FFT: radix-2, in place on separate real and
// imaginary float arrays. Forward is scaled by 1/n so spectra compare across
// sizes; inverse is unscaled, so Inverse(Forward(x)) == x.

#include <cstdint>

namespace fft_avx2 {
struct Tables;
}

// The widest instructions the transforms may use; the plain path is the
// oracle the others are checked against.
enum class LFFTPath { kPlain, kSSE, kAVX2 };

class LFFT
{
public:
    LFFT() = default;
    LFFT(const LFFT&) = delete;
    LFFT& operator=(const LFFT&) = delete;
    ~LFFT() { Free(); }

    // Builds the tables for size 2^order. False (and no tables) when the
    // order is above kMaxOrder or memory is refused.
    bool Init(uint64_t order);
    void Free();

    // In-place transforms of Size() complex values in natural order. Nothing
    // happens with a null array or before Init.
    void Forward(float* re, float* im) const;
    void Inverse(float* re, float* im) const;

    // The plain path, whatever the processor offers; the vector path must
    // agree with it.
    void ForwardPlain(float* re, float* im) const;
    void InversePlain(float* re, float* im) const;

    uint64_t Order() const { return order_; }
    uint64_t Size() const { return size_; }

    static constexpr uint64_t kMaxOrder = 30;

    // The path Forward and Inverse take: the widest the processor runs,
    // unless "KLANGOR_FFT_PATH" (plain, sse or avx2) names a narrower one.
    static LFFTPath ActivePath();
    // Narrows (or restores) the path for the whole process; false, and no
    // change, when the processor cannot run it.
    static bool UsePath(LFFTPath path);

private:
    void Stages(float* re, float* im, bool inverse, bool vector) const;
    void Reorder(float* re, float* im, bool scale) const;
    void RadixTail(float* re, float* im, bool inverse) const;
    bool InitWideTables();
    bool Wide() const;
    bool FourWide(const float* re, const float* im) const;
    fft_avx2::Tables WideTables() const;

    uint64_t order_ = 0;
    uint64_t size_ = 0;
    void* bitReverseAllocated_ = nullptr;
    uint64_t* bitReverse_ = nullptr;
    void* cosineAllocated_ = nullptr;
    float* cosine_ = nullptr;
    void* sineAllocated_ = nullptr;
    float* sine_ = nullptr;
    // Sequential twiddle tables of the 8-wide path; null where it is unused.
    void* wideAllocated_[4] = {};
    float* stageRe_ = nullptr;
    float* stageIm_ = nullptr;
    float* tailRe_ = nullptr;
    float* tailIm_ = nullptr;
};

// Circular cross-correlation by two forward transforms and one inverse:
// out[m] = (1/n) * sum_j a[(j + m) mod n] * b[j].
class LCrossCorrelator
{
public:
    LCrossCorrelator() = default;
    LCrossCorrelator(const LCrossCorrelator&) = delete;
    LCrossCorrelator& operator=(const LCrossCorrelator&) = delete;
    ~LCrossCorrelator() { Free(); }

    // n must be a power of two of at least 8; false otherwise or when memory
    // is refused.
    bool Init(uint64_t n);
    void Correlate(const float* a, const float* b, float* out);
    void Free();

    uint64_t Length() const { return length_; }
    const LFFT& Transform() const { return fft_; }

private:
    uint64_t length_ = 0;
    LFFT fft_;
    void* allocated_[6] = {};
    float* aRe_ = nullptr;
    float* aIm_ = nullptr;
    float* bRe_ = nullptr;
    float* bIm_ = nullptr;
    float* pRe_ = nullptr;
    float* pIm_ = nullptr;
};

// A zero-filled array of count 8-byte records, or null when refused by the
// same guard as AllocateSampleArray. Free with FreeRecordArray.
uint64_t* AllocateRecordArray(uint64_t count);
void FreeRecordArray(uint64_t* records);
