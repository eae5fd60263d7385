#include "audio/io/flac/flac_encoder.h"

#include "audio/io/flac/flac_clones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr int kBaseOrder = 8;
constexpr uint32_t kCoefficientBits = 14;
constexpr uint8_t kPartitionOrder = 4;
// Zeros after the windowed block: the autocorrelation reads up to 3 + 32
// samples past its end.
constexpr int64_t kWindowPad = 40;

// A residual that needs more than this is not Rice-coded: the channel is
// written verbatim instead, so no code or escape field can truncate it.
constexpr int64_t kResidualLimit = int64_t(1) << 30;

// value holds no bits above the low n (1..32). The accumulator keeps fewer
// than 32 pending bits between calls; whole 32-bit words go out big-endian,
// and bits above the pending ones are never read, so they need no clearing.
inline void PutBitsFast(FlacBitWriter32& w, uint32_t value, uint32_t n)
{
    w.acc = (w.acc << n) | value;
    w.accBits += n;
    if (w.accBits >= 32) {
        w.accBits -= 32;
        const uint32_t word = uint32_t(w.acc >> w.accBits);
        if (w.used + 4 <= w.bytes.size()) {
            uint8_t* p = w.bytes.data() + w.used;
            p[0] = uint8_t(word >> 24);
            p[1] = uint8_t(word >> 16);
            p[2] = uint8_t(word >> 8);
            p[3] = uint8_t(word);
            w.used += 4;
        } else {
            w.overflow = true;
        }
    }
}

void PutSigned(FlacBitWriter32& w, int32_t v, uint32_t bits)
{
    FlacPutBits(w, uint32_t(v) & (bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1), bits);
}

// q zero bits, a one and the k low bits of u; codes longer than 32 bits are
// split so nothing is lost.
void PutRice(FlacBitWriter32& w, uint32_t u, uint32_t k)
{
    uint32_t q = u >> k;
    if (q + k + 1 <= 32) {
        PutBitsFast(w, (u & ((1u << k) - 1)) | (1u << k), q + k + 1);
        return;
    }
    while (q > 32) {
        FlacPutBits(w, 0, 32);
        q -= 32;
    }
    FlacPutBits(w, 0, q);
    FlacPutBits(w, 1, 1);
    if (k)
        FlacPutBits(w, u & ((1u << k) - 1), k);
}

// The Rice codes of u[first..end) with parameter k (below 15). The writer's
// fields live in locals here: byte stores may alias them, which would make
// every code reload them.
void PutRicePartition(FlacBitWriter32& w, const uint32_t* u, int64_t first, int64_t end, uint32_t k)
{
    uint64_t acc = w.acc;
    uint32_t pending = w.accBits;
    uint8_t* const base = w.bytes.data();
    size_t used = w.used;
    const size_t room = w.bytes.size();
    const uint32_t mask = (1u << k) - 1;
    for (int64_t i = first; i < end; ++i) {
        const uint32_t q = u[i] >> k;
        if (q + k + 1 > 32 || used + 8 > room) {
            w.acc = acc, w.accBits = pending, w.used = used;
            PutRice(w, u[i], k);
            acc = w.acc, pending = w.accBits, used = w.used;
            continue;
        }
        const uint32_t n = q + k + 1;
        acc = (acc << n) | ((u[i] & mask) | (1u << k));
        pending += n;
        if (pending >= 32) {
            pending -= 32;
            const uint32_t word = uint32_t(acc >> pending);
            uint8_t* p = base + used;
            p[0] = uint8_t(word >> 24);
            p[1] = uint8_t(word >> 16);
            p[2] = uint8_t(word >> 8);
            p[3] = uint8_t(word);
            used += 4;
        }
    }
    w.acc = acc, w.accBits = pending, w.used = used;
}

// The format's variable-length frame number.
void PutFrameNumber(FlacBitWriter32& w, uint32_t n)
{
    if (n < 0x80) {
        FlacPutBits(w, n, 8);
        return;
    }
    int extra = n < 0x800 ? 1 : n < 0x10000 ? 2 : n < 0x200000 ? 3 : n < 0x4000000 ? 4 : 5;
    uint32_t leadMarks = (0xFF00u >> (extra + 1)) & 0xFF; // 110xxxxx, 1110xxxx, ...
    FlacPutBits(w, leadMarks | (n >> (6 * extra)), 8);
    for (int i = extra - 1; i >= 0; --i)
        FlacPutBits(w, 0x80 | ((n >> (6 * i)) & 0x3F), 8);
}

const double* Taper(FlacEncoderState* s, int64_t n, int64_t* count)
{
    const int64_t h = n - int64_t(double(n) * 0.5);
    const int64_t t = h / 2;
    *count = t;
    int slot = 12;
    for (int i = 0; i < 12; ++i)
        if ((int64_t(16) << i) == n && n >= 32)
            slot = i;
    std::vector<double>& w = s->window[slot];
    if (slot != 12 && !w.empty() && w[0] != -1.0)
        return w.data();
    if (int64_t(w.size()) < t + 1)
        w.assign(size_t(t + 1), 0.0);
    for (int64_t k = 0; k < t; ++k)
        w[size_t(k)] = (std::cos(2.0 * M_PI * double(k) / double(h) + M_PI) + 1.0) * 0.5;
    if (t == 0)
        w[0] = 0.0;
    return w.data();
}

// The window over the whole block: the tapers, and ones between them (a
// product with one is exact, so one pass gives the tapered block).
const double* WholeWindow(FlacEncoderState* s, int64_t n)
{
    std::vector<double>& whole = s->wholeWindow;
    if (s->wholeWindowLength == n)
        return whole.data();
    int64_t t = 0;
    const double* w = Taper(s, n, &t);
    whole.assign(size_t(n), 1.0);
    for (int64_t k = 0; k < t; ++k) {
        whole[size_t(k)] = w[k];
        whole[size_t(n - 1 - k)] = w[k];
    }
    s->wholeWindowLength = n;
    return whole.data();
}

void ApplyWindow(FlacEncoderState* s, const double* __restrict x, int64_t n)
{
    const double* __restrict w = WholeWindow(s, n);
    double* __restrict y = s->windowed.data();
    for (int64_t k = 0; k < n; ++k)
        y[k] = x[k] * w[k];
    std::fill(y + n, y + n + kWindowPad, 0.0);
}

// Four doubles side by side: one AVX register, two SSE2 ones; every
// operation is lane by lane, so both give the same values.
typedef double V4 __attribute__((vector_size(32)));

// Always inlined, so how a vector would pass between functions with or
// without AVX (what -Wpsabi warns of, up to the end of Residual) never matters.
// Filled through a pointer, not returned: Clang refuses a 32-byte vector
// return in the clone built without AVX even when it is inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
__attribute__((always_inline)) inline void Load4(V4* v, const double* p)
{
    std::memcpy(v, p, sizeof *v);
}

// Lags first..first+L-1 in one pass, each lag's products summed in four
// lanes by sample number modulo 4 and the lanes added in a fixed order, so
// the sums are the same with or without vector instructions. The zeros after
// the block make products past its end vanish, with no tail loop.
template <int L> __attribute__((always_inline)) inline void LagSums(const double* y, int64_t n, int first, double* autoc)
{
    V4 sum[L] = {};
    for (int64_t i = 0; i < n; i += 4) {
        V4 yi, yl;
        Load4(&yi, y + i);
        for (int l = 0; l < L; ++l) {
            Load4(&yl, y + i + first + l);
            sum[l] += yi * yl;
        }
    }
    for (int l = 0; l < L; ++l)
        autoc[first + l] = (sum[l][0] + sum[l][1]) + (sum[l][2] + sum[l][3]);
}

// Lags 0..p, nine at a time so the sums stay in registers.
KLANGOR_AVX2_CLONES void Autocorrelate(FlacEncoderState* s, int64_t n, int p)
{
    const double* y = s->windowed.data();
    for (int first = 0; first <= p; first += 9) {
        switch (std::min(p - first + 1, 9)) {
        case 1: LagSums<1>(y, n, first, s->autoc); break;
        case 2: LagSums<2>(y, n, first, s->autoc); break;
        case 3: LagSums<3>(y, n, first, s->autoc); break;
        case 4: LagSums<4>(y, n, first, s->autoc); break;
        case 5: LagSums<5>(y, n, first, s->autoc); break;
        case 6: LagSums<6>(y, n, first, s->autoc); break;
        case 7: LagSums<7>(y, n, first, s->autoc); break;
        case 8: LagSums<8>(y, n, first, s->autoc); break;
        default: LagSums<9>(y, n, first, s->autoc); break;
        }
    }
}

// Levinson-Durbin; the set after each step i is kept in lpc[i]. A prediction
// error that reaches zero (or stops being a number) ends the recursion and the
// higher orders repeat the last good set.
void LevinsonDurbin(FlacEncoderState* s, int p)
{
    double a[kFlacMaxLpcOrder + 1] = {1.0};
    for (int i = 0; i <= p; ++i)
        std::fill(s->lpc[i], s->lpc[i] + kFlacMaxLpcOrder + 1, 0.0);
    s->lpc[0][0] = 1.0;
    const double* r = s->autoc;
    double e = r[0];
    s->lpcError[0] = e;
    int i = 1;
    if (p > 0 && r[0] != 0.0) {
        for (; i <= p; ++i) {
            if (!(e > 0.0) || !std::isfinite(e))
                break;
            double acc = 0.0;
            for (int j = 0; j < i; ++j)
                acc += a[j] * r[i - j];
            double k = -acc / e;
            if (!std::isfinite(k))
                break;
            for (int j = 0; j <= i / 2; ++j) {
                double lo = a[j], hi = a[i - j];
                a[j] = lo + k * hi;
                a[i - j] = hi + k * lo;
            }
            e *= 1.0 - k * k;
            std::copy(a, a + i + 1, s->lpc[i]);
            s->lpcError[i] = e;
        }
    }
    for (; i <= p; ++i) {
        std::copy(s->lpc[i - 1], s->lpc[i - 1] + kFlacMaxLpcOrder + 1, s->lpc[i]);
        s->lpcError[i] = s->lpcError[i - 1];
    }
}

// Quantises lpc[p] into quantised[1..p] and returns the shift.
uint32_t Quantise(FlacEncoderState* s, int p)
{
    const double* a = s->lpc[p];
    double c = 0.0;
    for (int j = 1; j <= p; ++j)
        c = std::max(c, std::fabs(a[j]));
    uint32_t shift = 0;
    for (uint32_t t = 13; t >= 1; --t)
        if (c * double(1u << t) < 8192.0) {
            shift = t;
            break;
        }
    // With no shift left a coefficient could pass 14 bits: it is limited,
    // and the residual is computed with the limited value.
    for (int j = 1; j <= p; ++j) {
        double q = std::trunc(-a[j] * double(1u << shift));
        s->quantised[j] = std::isfinite(q) ? int32_t(std::clamp(q, -8192.0, 8191.0)) : 0;
    }
    return shift;
}

// The folded residual of the quantised set into out[p..n), and the sum of
// the residuals' magnitudes; false when one passes kResidualLimit. The sums
// of products are formed in doubles a coefficient at a time, so the loop runs
// over the block in vector lanes: every product and partial sum is an integer
// below 2^53 (25-bit samples, 14-bit coefficients, 32 terms), so each is exact
// and equals the 64-bit integer sum. The shift is a product with a power of
// two and a floor, exact as the integer shift is.
// Cloned for AVX2 (no FMA, so every machine sums alike), picked at load.
KLANGOR_AVX2_CLONES bool Residual(FlacEncoderState* s, int64_t n, int p, uint32_t shift,
                                                              uint32_t* out, uint64_t* magnitude)
{
    // Sixteen sums at a time stay in registers while every coefficient
    // passes over them.
    constexpr int64_t kRun = 16;
    const double* __restrict x = s->samples.data();
    const double scale = 1.0 / double(1u << shift);
    const double limit = double(kResidualLimit);
    double c[kFlacMaxLpcOrder + 1];
    for (int j = 1; j <= p; ++j)
        c[j] = double(s->quantised[j]);
    uint64_t total = 0;
    int32_t outside = 0;
    for (int64_t from = p; from < n; from += kRun) {
        V4 sum[kRun / 4], xs;
        for (int k = 0; k < kRun / 4; ++k) {
            Load4(&xs, x + from + 4 * k - 1);
            sum[k] = c[1] * xs;
        }
        for (int j = 2; j <= p; ++j)
            for (int k = 0; k < kRun / 4; ++k) {
                Load4(&xs, x + from + 4 * k - j);
                sum[k] += c[j] * xs;
            }
        double acc[kRun];
        std::memcpy(acc, sum, sizeof acc);
        const int64_t count = std::min(kRun, n - from);
        for (int64_t k = 0; k < count; ++k) {
            const int64_t i = from + k;
            // Held to one step past the limit on each side, so it converts to 32 bits.
            const double r = std::clamp(x[i] - std::floor(acc[k] * scale), -limit - 1.0, limit);
            const int32_t v = int32_t(r);
            outside |= int32_t(v >= int32_t(kResidualLimit)) | int32_t(v < -int32_t(kResidualLimit));
            total += uint32_t(v < 0 ? -v : v);
            out[i] = (uint32_t(v) << 1) ^ uint32_t(v >> 31);
        }
    }
    *magnitude = total;
    return outside == 0;
}
#pragma GCC diagnostic pop

// The magnitude sums of the fixed predictors' residuals, orders 0 to 4, over
// samples 4..n (so every order is measured on the same samples). Inputs of up
// to 25 bits keep every residual within 32 bits.
KLANGOR_AVX2_CLONES void FixedMagnitudes(const int32_t* __restrict x, int64_t n,
                                                                     uint64_t* total)
{
    uint64_t t0 = 0, t1 = 0, t2 = 0, t3 = 0, t4 = 0;
    for (int64_t i = 4; i < n; ++i) {
        const int32_t r0 = x[i];
        const int32_t r1 = r0 - x[i - 1];
        const int32_t r2 = r1 - (x[i - 1] - x[i - 2]);
        const int32_t r3 = r2 - (x[i - 1] - 2 * x[i - 2] + x[i - 3]);
        const int32_t r4 = r3 - (x[i - 1] - 3 * x[i - 2] + 3 * x[i - 3] - x[i - 4]);
        t0 += uint32_t(r0 < 0 ? -r0 : r0);
        t1 += uint32_t(r1 < 0 ? -r1 : r1);
        t2 += uint32_t(r2 < 0 ? -r2 : r2);
        t3 += uint32_t(r3 < 0 ? -r3 : r3);
        t4 += uint32_t(r4 < 0 ? -r4 : r4);
    }
    total[0] = t0, total[1] = t1, total[2] = t2, total[3] = t3, total[4] = t4;
}

// The folded residual of the fixed predictor of the order into out[order..n).
KLANGOR_AVX2_CLONES void FixedResidual(const int32_t* __restrict x, int64_t n,
                                                                   int order, uint32_t* __restrict out)
{
    auto put = [&](int64_t i, int32_t r) { out[i] = (uint32_t(r) << 1) ^ uint32_t(r >> 31); };
    switch (order) {
    case 0:
        for (int64_t i = 0; i < n; ++i)
            put(i, x[i]);
        break;
    case 1:
        for (int64_t i = 1; i < n; ++i)
            put(i, x[i] - x[i - 1]);
        break;
    case 2:
        for (int64_t i = 2; i < n; ++i)
            put(i, x[i] - 2 * x[i - 1] + x[i - 2]);
        break;
    case 3:
        for (int64_t i = 3; i < n; ++i)
            put(i, x[i] - 3 * x[i - 1] + 3 * x[i - 2] - x[i - 3]);
        break;
    default:
        for (int64_t i = 4; i < n; ++i)
            put(i, x[i] - 4 * x[i - 1] + 6 * x[i - 2] - 4 * x[i - 3] + x[i - 4]);
        break;
    }
}

// The bits of count folded residuals summing to total in one Rice partition
// at its best parameter, each code taken as (u >> k) + k + 1 bits with the
// sum shifted whole: an estimate good enough to choose between predictors.
uint64_t RiceBitsEstimate(uint64_t total, int64_t count)
{
    uint64_t best = UINT64_MAX;
    for (uint32_t k = 0; k <= 14; ++k)
        best = std::min(best, uint64_t(count) * (k + 1) + (total >> k));
    return best;
}

// Bits a residual of this order should take, from the recursion's error
// (a Laplacian residual of that power), plus its warm-up and coefficients.
double EstimatedBits(const FlacEncoderState* s, int64_t n, int order, uint32_t bits)
{
    const double e = s->lpcError[order];
    double perSample = 0.0;
    if (e > 0.0 && std::isfinite(e))
        perSample = std::max(0.0, 0.5 * std::log2(e * 0.5 / double(n)));
    return perSample * double(n - order) + double(order) * double(bits + kCoefficientBits);
}

int32_t Unfold(uint32_t u)
{
    return (u & 1) ? -int32_t(u >> 1) - 1 : int32_t(u >> 1);
}

void WriteVerbatim(FlacBitWriter32& w, const int32_t* x, int64_t n, uint32_t bits, FlacSubframeChoice* c)
{
    c->type = 1;
    c->order = 0;
    FlacPutBits(w, 0x02, 8);
    for (int64_t i = 0; i < n; ++i)
        PutSigned(w, x[i], bits);
}

// Bits a two's-complement field needs for every value.
uint32_t SignedWidth(const uint32_t* folded, int64_t first, int64_t end)
{
    uint32_t width = 1;
    for (int64_t i = first; i < end; ++i) {
        int32_t v = Unfold(folded[i]);
        uint32_t mag = v < 0 ? uint32_t(~v) : uint32_t(v);
        uint32_t need = 1;
        while (mag) {
            ++need;
            mag >>= 1;
        }
        width = std::max(width, need);
    }
    return width;
}

// The partition order (0 to 4) whose Rice codes, each partition at its best
// parameter by the shifted-sum estimate plus its 4-bit parameter, total
// least: a steady residual takes one partition, one whose level jumps takes
// many. A short block keeps only the orders that divide it with every
// partition longer than the warm-up.
uint32_t ChoosePartitionOrder(const uint32_t* folded, int64_t n, int p)
{
    uint32_t top = kPartitionOrder;
    while (top > 0 && (n % (int64_t(1) << top) != 0 || (n >> top) <= p))
        --top;
    if (top == 0)
        return 0;
    uint64_t sums[1 << kPartitionOrder];
    const int64_t part = n >> top;
    for (int64_t k = 0; k < (int64_t(1) << top); ++k) {
        uint64_t t = 0;
        for (int64_t i = k == 0 ? p : k * part; i < (k + 1) * part; ++i)
            t += folded[i];
        sums[k] = t;
    }
    uint32_t best = top;
    uint64_t bestBits = UINT64_MAX;
    for (uint32_t order = top;; --order) {
        const int64_t count = int64_t(1) << order;
        const int64_t length = n >> order;
        uint64_t bits = 0;
        for (int64_t k = 0; k < count; ++k)
            bits += RiceBitsEstimate(sums[k], length - (k == 0 ? p : 0)) + 4;
        if (bits < bestBits)
            bestBits = bits, best = order;
        if (order == 0)
            break;
        for (int64_t k = 0; k < count / 2; ++k)
            sums[k] = sums[2 * k] + sums[2 * k + 1];
    }
    return best;
}

// The residual of a subframe of predictor order p: method 0, the partition
// order, and each partition's Rice parameter and codes (or its escape).
void WriteResidual(FlacEncoderState* s, const uint32_t* folded, int64_t n, int p, uint32_t bits,
                   FlacSubframeChoice* c)
{
    FlacBitWriter32& w = s->writer;
    const uint32_t order = ChoosePartitionOrder(folded, n, p);
    c->partitionOrder = uint8_t(order);
    FlacPutBits(w, 0, 2);
    FlacPutBits(w, order, 4);
    const int64_t part = n >> order;
    for (int64_t k = 0; k < (int64_t(1) << order); ++k) {
        const int64_t first = k == 0 ? p : k * part;
        const int64_t end = (k + 1) * part;
        uint8_t rice = FlacChooseRiceParameter(s->level, folded, first, end);
        if (rice >= kFlacRiceEscape) {
            // The side channel needs one bit more than the stream; a wider
            // residual widens the escape rather than being cut.
            uint32_t width = std::max(bits, SignedWidth(folded, first, end));
            c->rice[k] = kFlacRiceEscape;
            FlacPutBits(w, kFlacRiceEscape, 4);
            FlacPutBits(w, width, 5);
            for (int64_t i = first; i < end; ++i)
                PutSigned(w, Unfold(folded[i]), width);
            continue;
        }
        c->rice[k] = rice;
        FlacPutBits(w, rice, 4);
        PutRicePartition(w, folded, first, end, rice);
    }
}

// Codes the channel with its LPC set unless the estimate says the fixed
// predictor's fixedBits are fewer; false when nothing was written.
bool WriteLpcUnlessFixedWins(FlacEncoderState* s, int64_t n, uint32_t bits, bool search, FlacSubframeChoice* c,
                             uint64_t fixedBits)
{
    // Levels 3 and 4 look as far as the reference encoder's do (orders up
    // to 6 and 8).
    int top = s->level == 3 ? 6 : kBaseOrder;
    top = int(std::min<int64_t>(top, n - 1));
    const int32_t* x = s->channel.data();
    FlacBitWriter32& w = s->writer;
    double* xd = s->samples.data();
    for (int64_t i = 0; i < n; ++i)
        xd[i] = double(x[i]);
    ApplyWindow(s, xd, n);
    Autocorrelate(s, n, top);
    LevinsonDurbin(s, top);
    int p = kBaseOrder;
    uint32_t* folded = s->folded.data();
    uint32_t shift = 0;
    uint64_t magnitude = 0;
    bool fits = true;
    if (s->level <= 4) {
        // The one order the recursion's error rates best is coded, as the
        // reference encoder does at these levels.
        p = 1;
        double pBits = EstimatedBits(s, n, 1, bits);
        for (int order = 2; order <= top; ++order) {
            const double b = EstimatedBits(s, n, order, bits);
            if (b < pBits)
                p = order, pBits = b;
        }
        shift = Quantise(s, p);
        fits = Residual(s, n, p, shift, folded, &magnitude);
    } else if (search) {
        // The two orders the recursion's error rates best are coded in full;
        // the smaller residual wins.
        int first = 4, second = -1;
        double firstBits = EstimatedBits(s, n, 4, bits), secondBits = 0.0;
        for (int order = 5; order <= top; ++order) {
            const double b = EstimatedBits(s, n, order, bits);
            if (b < firstBits) {
                second = first, secondBits = firstBits;
                first = order, firstBits = b;
            } else if (second < 0 || b < secondBits) {
                second = order, secondBits = b;
            }
        }
        p = first;
        shift = Quantise(s, p);
        fits = Residual(s, n, p, shift, folded, &magnitude);
        if (second >= 0) {
            int32_t kept[kFlacMaxLpcOrder + 1];
            std::copy(s->quantised, s->quantised + kFlacMaxLpcOrder + 1, kept);
            const uint32_t otherShift = Quantise(s, second);
            uint64_t otherMagnitude = 0;
            uint32_t* trial = s->trial.data();
            const bool otherFits = Residual(s, n, second, otherShift, trial, &otherMagnitude);
            if ((otherFits && !fits) || (otherFits == fits && otherMagnitude < magnitude)) {
                p = second;
                shift = otherShift;
                fits = otherFits;
                magnitude = otherMagnitude;
                std::copy(trial + p, trial + n, folded + p);
            } else {
                std::copy(kept, kept + kFlacMaxLpcOrder + 1, s->quantised);
            }
        }
    } else {
        shift = Quantise(s, p);
        fits = Residual(s, n, p, shift, folded, &magnitude);
    }
    const uint64_t lpcBits =
        fits ? RiceBitsEstimate(2 * magnitude, n - p) + uint64_t(p) * (bits + kCoefficientBits) + 9 : UINT64_MAX;
    if (fixedBits < lpcBits)
        return false;
    c->type = 3;
    c->order = uint8_t(p);
    c->shift = uint8_t(shift);
    FlacPutBits(w, uint32_t(2 * p - 2) | 0x40, 8);
    for (int i = 0; i < p; ++i)
        PutSigned(w, x[i], bits);
    FlacPutBits(w, kCoefficientBits - 1, 4);
    FlacPutBits(w, shift, 5);
    for (int j = 1; j <= p; ++j)
        PutSigned(w, s->quantised[j], kCoefficientBits);
    WriteResidual(s, folded, n, p, bits, c);
    return true;
}

void EncodeChannel(FlacEncoderState* s, int64_t n, uint32_t bits, bool search, FlacSubframeChoice* c)
{
    const int32_t* x = s->channel.data();
    FlacBitWriter32& w = s->writer;
    c->bits = uint8_t(bits);
    c->shift = 0;
    c->partitionOrder = 0;
    std::fill(c->rice, c->rice + 16, 0);
    // One value throughout (silence, or the side of equal channels): a
    // constant subframe, one sample for the whole block. A single sample
    // costs the same verbatim.
    if (n > 1 && std::all_of(x + 1, x + n, [&](int32_t v) { return v == x[0]; })) {
        c->type = 0;
        c->order = 0;
        FlacPutBits(w, 0x00, 8);
        PutSigned(w, x[0], bits);
        return;
    }
    if (n <= kBaseOrder) {
        WriteVerbatim(w, x, n, bits, c);
        return;
    }
    // The fixed predictors cost no coefficients: on noise, or on the side of
    // nearly equal channels, one of them beats the LPC set.
    uint64_t fixedTotal[5];
    FixedMagnitudes(x, n, fixedTotal);
    int fixedOrder = 0;
    for (int o = 1; o <= 4; ++o)
        if (fixedTotal[o] < fixedTotal[fixedOrder])
            fixedOrder = o;
    uint32_t* folded = s->folded.data();
    // Levels 0 to 2 code the fixed predictors only, as the reference
    // encoder's do: the LPC analysis costs more than its few bytes there.
    if (s->level >= 3 &&
        WriteLpcUnlessFixedWins(s, n, bits, search, c,
                                RiceBitsEstimate(2 * fixedTotal[fixedOrder], n - 4) + uint64_t(fixedOrder) * bits))
        return;
    FixedResidual(x, n, fixedOrder, folded);
    c->type = 2;
    c->order = uint8_t(fixedOrder);
    FlacPutBits(w, 0x10 | uint32_t(fixedOrder << 1), 8);
    for (int i = 0; i < fixedOrder; ++i)
        PutSigned(w, x[i], bits);
    WriteResidual(s, folded, n, fixedOrder, bits, c);
}

} // namespace

void FlacBitWriter32::Reset()
{
    // Every byte up to used is written again, so nothing needs clearing.
    used = 0;
    acc = 0;
    accBits = 0;
    overflow = false;
}

void FlacBitWriter32::Flush()
{
    while (accBits >= 8) {
        accBits -= 8;
        if (used < bytes.size())
            bytes[used++] = uint8_t(acc >> accBits);
        else
            overflow = true;
    }
}

void FlacBitWriter32::Align()
{
    if (accBits % 8)
        FlacPutBits(*this, 0, 8 - accBits % 8);
    Flush();
}

void FlacPutBits(FlacBitWriter32& w, uint32_t value, uint32_t n)
{
    if (n == 0 || n > 32)
        return;
    PutBitsFast(w, n == 32 ? value : value & ((1u << n) - 1), n);
}

uint8_t FlacCrc8(const uint8_t* bytes, size_t count)
{
    uint8_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x80) ? uint8_t((crc << 1) ^ 0x07) : uint8_t(crc << 1);
    }
    return crc;
}

uint16_t FlacCrc16(const uint8_t* bytes, size_t count)
{
    // Eight bytes a step: table k holds a byte's effect followed by k zero
    // bytes, so the eight lookups of a step do not wait on each other.
    static const auto tables = [] {
        std::array<std::array<uint16_t, 256>, 8> t{};
        for (uint32_t v = 0; v < 256; ++v) {
            uint16_t crc = uint16_t(v << 8);
            for (int b = 0; b < 8; ++b)
                crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x8005) : uint16_t(crc << 1);
            t[0][v] = crc;
        }
        for (int k = 1; k < 8; ++k)
            for (uint32_t v = 0; v < 256; ++v)
                t[k][v] = uint16_t(t[k - 1][v] << 8) ^ t[0][t[k - 1][v] >> 8];
        return t;
    }();
    uint16_t crc = 0;
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const uint8_t* p = bytes + i;
        crc = tables[7][p[0] ^ (crc >> 8)] ^ tables[6][p[1] ^ (crc & 0xFF)] ^ tables[5][p[2]] ^ tables[4][p[3]] ^
              tables[3][p[4]] ^ tables[2][p[5]] ^ tables[1][p[6]] ^ tables[0][p[7]];
    }
    for (; i < count; ++i)
        crc = uint16_t(crc << 8) ^ tables[0][(crc >> 8) ^ bytes[i]];
    return crc;
}

uint8_t FlacChooseRiceParameter(uint8_t level, const uint32_t* folded, int64_t first, int64_t end)
{
    const int64_t n = end - first;
    if (n <= 0)
        return 0;
    uint32_t total = 0;
    int32_t most = int32_t(folded[first]);
    for (int64_t i = first; i < end; ++i) {
        total += folded[i];
        most = std::max(most, int32_t(folded[i]));
    }
    uint32_t k0 = 0;
    while (k0 < 32 && (most >> k0) + int32_t(k0) > 31)
        ++k0;
    if (most < 0)
        k0 = 32; // beyond 31 bits: escaped
    if (level >= 3 && level <= 4) {
        // The total of parameter k, n(k + 1) + sum(u >> k), is convex in k
        // (its steps sum ceil((u >> k) / 2) - n, which never fall), so the
        // first k whose total stops falling is the leftmost least total: it
        // is found walking from the mean's guess in a few passes, not one
        // pass per k up from 0. A k whose longest code passes 32 bits is
        // skipped, and those are the ks below the first that fits.
        uint32_t fit = 0;
        while (fit <= 14 && uint64_t(uint32_t(most) >> fit) + fit + 1 > 32)
            ++fit;
        if (most < 0 || fit > 14)
            return kFlacRiceEscape;
        auto totalOf = [&](uint32_t k) {
            uint64_t t = 0;
            for (int64_t i = first; i < end; ++i)
                t += folded[i] >> k;
            return t + uint64_t(n) * (k + 1);
        };
        const uint32_t mean = uint32_t(std::min<uint64_t>(total / uint64_t(n), 0xFFFFFFFFu));
        uint32_t k = 0;
        while (k < 14 && (uint64_t(mean) >> (k + 1)) > 0)
            ++k;
        k = std::max(k, fit);
        uint64_t here = totalOf(k);
        while (k > fit) {
            const uint64_t left = totalOf(k - 1);
            if (left > here)
                break;
            --k, here = left;
        }
        while (k < 14) {
            const uint64_t right = totalOf(k + 1);
            if (right >= here)
                break;
            ++k, here = right;
        }
        return uint8_t(k);
    }
    // Estimate rule (levels 0 to 2 and 5 or above). It replaced a rule
    // from the mean alone at 0 and 1, whose files were 2-3 % larger than
    // the reference encoder's at the same level.
    if (k0 > 14)
        return uint8_t(std::min<uint32_t>(k0, 255));
    const int32_t mean = int32_t(int64_t(int32_t(total)) / n);
    uint32_t v = 0;
    for (int64_t i = first; i < end; ++i) {
        uint32_t d = folded[i] - uint32_t(mean);
        v += d * d;
    }
    int64_t spread = int64_t(int32_t(v)) / n;
    // A sum that wrapped negative has no root: taken as no spread.
    int64_t root = spread > 0 ? int64_t(std::sqrt(double(spread))) : 0;
    const int64_t e = root * 59 / 100 + mean;
    if ((e >> k0) + k0 > 31)
        return uint8_t(k0);
    uint32_t k = k0;
    while (k < 14 && (e >> (k + 1)) + int64_t(k + 1) < (e >> k) + int64_t(k))
        ++k;
    return uint8_t(k);
}

void InitFlacEncoderState(FlacEncoderState* state, uint8_t channels, uint8_t bitsPerSample, uint8_t level)
{
    state->level = level;
    state->channels = channels;
    state->bitsPerSample = bitsPerSample;
    state->channel.assign(kFlacEncodeBlock, 0);
    state->folded.assign(kFlacEncodeBlock, 0);
    state->windowed.assign(kFlacEncodeBlock + kWindowPad, 0.0);
    // Sums of the last run of a block read up to 15 samples past its end.
    state->samples.assign(kFlacEncodeBlock + 16, 0.0);
    state->trial.assign(kFlacEncodeBlock, 0);
    // Worst case: every sample a 33-bit code, plus headers per channel.
    state->writer.bytes.assign(size_t(channels) * (kFlacEncodeBlock * 5 + 1024) + 64, 0);
    for (int i = 0; i < 12; ++i)
        state->window[i].assign(size_t(16) << i, 0.0), state->window[i][0] = -1.0;
    state->window[12].assign(kFlacEncodeBlock, 0.0);
}

void EncodeFlacFrameBytes(FlacEncoderState* s, int32_t* block, int64_t firstSample, int64_t frames)
{
    FlacBitWriter32& w = s->writer;
    w.Reset();
    const int channels = s->channels;
    const uint32_t bits = s->bitsPerSample;
    s->firstSample = firstSample;

    bool midSide = false;
    // Level 3 codes the channels as they are, as the reference encoder's does.
    if (channels == 2 && s->level >= 1 && s->level != 3) {
        const int64_t limit = int64_t(1) << bits;
        bool fits = true;
        uint32_t er = 0, es = 0;
        for (int64_t i = 0; i < frames; ++i) {
            int64_t l = block[2 * i], r = block[2 * i + 1];
            int64_t side = l - r;
            // Both signs: a side beyond one bit more than the stream is not coded.
            if (side > limit || side < -limit) {
                fits = false;
                break;
            }
            er += (uint32_t(r) * uint32_t(r)) >> 12;
            es += (uint32_t(side) * uint32_t(side)) >> 12;
        }
        midSide = fits && es <= er;
    }
    if (midSide)
        for (int64_t i = 0; i < frames; ++i) {
            int32_t l = block[2 * i], r = block[2 * i + 1];
            block[2 * i] = int32_t((int64_t(l) + r) >> 1);
            block[2 * i + 1] = int32_t(int64_t(l) - r);
        }
    s->assignment = midSide ? 3 : 0;

    const bool full = frames == kFlacEncodeBlock;
    FlacPutBits(w, 0xFFF8, 16);
    FlacPutBits(w, full ? 12 : 7, 4);
    FlacPutBits(w, 0, 4);
    FlacPutBits(w, midSide ? 10 : uint32_t(channels - 1), 4);
    FlacPutBits(w, 0, 3);
    FlacPutBits(w, 0, 1);
    PutFrameNumber(w, uint32_t(firstSample / kFlacEncodeBlock));
    if (!full)
        FlacPutBits(w, uint32_t(frames - 1), 16);
    w.Flush();
    FlacPutBits(w, FlacCrc8(w.bytes.data(), w.used), 8);

    const bool search = s->level >= 5 && !midSide;
    for (int c = 0; c < channels; ++c) {
        for (int64_t i = 0; i < frames; ++i)
            s->channel[size_t(i)] = block[i * channels + c];
        const uint32_t subBits = bits + (midSide && c == 1 ? 1 : 0);
        EncodeChannel(s, frames, subBits, search, &s->choice[c]);
    }
    w.Align();
    const uint16_t crc = FlacCrc16(w.bytes.data(), w.used);
    FlacPutBits(w, crc, 16);
    w.Flush();
    s->frameSize = uint32_t(w.used);
}
