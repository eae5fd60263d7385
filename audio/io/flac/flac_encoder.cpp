#include "audio/io/flac/flac_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr int kBaseOrder = 8;
constexpr uint32_t kCoefficientBits = 14;
constexpr uint8_t kPartitionOrder = 4;

// A residual that needs more than this is not Rice-coded: the channel is
// written verbatim instead, so no code or escape field can truncate it.
constexpr int64_t kResidualLimit = int64_t(1) << 30;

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
        FlacPutBits(w, (k == 0 ? 0 : (u & ((1u << k) - 1))) | (1u << k), q + k + 1);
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

void ApplyWindow(FlacEncoderState* s, const int32_t* x, int64_t n)
{
    int64_t t = 0;
    const double* w = Taper(s, n, &t);
    double* y = s->windowed.data();
    for (int64_t k = 0; k < n; ++k)
        y[k] = double(x[k]);
    for (int64_t k = 0; k < t; ++k) {
        y[k] = double(x[k]) * w[k];
        y[n - 1 - k] = double(x[n - 1 - k]) * w[k];
    }
}

// Every lag in one pass over the block: each lag's sum still adds its
// products in order of i, so the values are those of one pass per lag,
// while the lags' sums no longer wait on each other.
__attribute__((target_clones("avx2", "default"))) void Autocorrelate(FlacEncoderState* s, int64_t n, int p)
{
    const double* y = s->windowed.data();
    double sum[kFlacMaxLpcOrder + 1] = {};
    const int64_t full = n - p;
    for (int64_t i = 0; i < full; ++i) {
        const double yi = y[i];
        for (int l = 0; l <= p; ++l)
            sum[l] += yi * y[i + l];
    }
    for (int64_t i = std::max<int64_t>(full, 0); i < n; ++i)
        for (int l = 0; l <= p && i + l < n; ++l)
            sum[l] += y[i] * y[i + l];
    for (int l = 0; l <= p; ++l)
        s->autoc[l] = sum[l];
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

uint32_t Fold(int64_t r);

// The folded residual of the quantised set into out[p..n), and the sum of
// the residuals' magnitudes; false when one passes kResidualLimit. The sums
// of products are formed in doubles a coefficient at a time, so the loop runs
// over the block in vector lanes: every product and partial sum is an integer
// below 2^53 (25-bit samples, 14-bit coefficients, 32 terms), so each is exact
// and equals the 64-bit integer sum.
// Cloned for AVX2 (no FMA, so every machine sums alike), picked at load.
__attribute__((target_clones("avx2", "default"))) bool Residual(FlacEncoderState* s, int64_t n, int p, uint32_t shift,
                                                              uint32_t* out, uint64_t* magnitude)
{
    const double* __restrict x = s->samples.data();
    double* __restrict acc = s->predicted.data();
    std::fill(acc + p, acc + n, 0.0);
    for (int j = 1; j <= p; ++j) {
        const double c = double(s->quantised[j]);
        const double* __restrict from = x - j;
        for (int64_t i = p; i < n; ++i)
            acc[i] += c * from[i];
    }
    const int32_t* xi = s->channel.data();
    uint64_t total = 0;
    bool fits = true;
    for (int64_t i = p; i < n; ++i) {
        // The sum is a whole number, so the conversion is exact and the
        // arithmetic shift floors as the decoder does.
        const int64_t r = int64_t(xi[i]) - (int64_t(acc[i]) >> shift);
        fits &= r < kResidualLimit && r >= -kResidualLimit;
        total += uint64_t(r < 0 ? -r : r);
        out[i] = Fold(r);
    }
    *magnitude = total;
    return fits;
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

uint32_t Fold(int64_t r)
{
    return r >= 0 ? uint32_t(r) << 1 : uint32_t((-r) << 1) - 1;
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
    int top = kBaseOrder;
    if (search)
        top = s->level == 3 ? 20 : s->level == 4 ? 32 : 8;
    top = int(std::min<int64_t>(top, n - 1));
    ApplyWindow(s, x, n);
    Autocorrelate(s, n, top);
    LevinsonDurbin(s, top);
    double* xd = s->samples.data();
    for (int64_t i = 0; i < n; ++i)
        xd[i] = double(x[i]);
    int p = kBaseOrder;
    uint32_t* folded = s->folded.data();
    uint32_t shift = 0;
    uint64_t magnitude = 0;
    bool fits = true;
    if (search) {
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
                std::copy(trial + p, trial + n, folded + p);
            } else {
                std::copy(kept, kept + kFlacMaxLpcOrder + 1, s->quantised);
            }
        }
    } else {
        shift = Quantise(s, p);
        fits = Residual(s, n, p, shift, folded, &magnitude);
    }
    if (!fits) {
        WriteVerbatim(w, x, n, bits, c);
        return;
    }
    uint32_t order = kPartitionOrder;
    while (order > 0 && (n % (int64_t(1) << order) != 0 || (n >> order) <= p))
        --order;

    c->type = 3;
    c->order = uint8_t(p);
    c->shift = uint8_t(shift);
    c->partitionOrder = uint8_t(order);
    FlacPutBits(w, uint32_t(2 * p - 2) | 0x40, 8);
    for (int i = 0; i < p; ++i)
        PutSigned(w, x[i], bits);
    FlacPutBits(w, kCoefficientBits - 1, 4);
    FlacPutBits(w, shift, 5);
    for (int j = 1; j <= p; ++j)
        PutSigned(w, s->quantised[j], kCoefficientBits);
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
        for (int64_t i = first; i < end; ++i)
            PutRice(w, folded[i], rice);
    }
}

} // namespace

void FlacBitWriter32::Reset()
{
    std::fill(bytes.begin(), bytes.begin() + std::min(bytes.size(), used + 8), 0);
    used = 0;
    acc = 0;
    accBits = 0;
    overflow = false;
}

void FlacBitWriter32::Align()
{
    if (accBits % 8)
        FlacPutBits(*this, 0, 8 - accBits % 8);
}

void FlacPutBits(FlacBitWriter32& w, uint32_t value, uint32_t n)
{
    if (n == 0 || n > 32)
        return;
    const uint64_t mask = n == 32 ? 0xFFFFFFFFull : (uint64_t(1) << n) - 1;
    w.acc = (w.acc << n) | (uint64_t(value) & mask);
    w.accBits += n;
    while (w.accBits >= 8) {
        w.accBits -= 8;
        if (w.used < w.bytes.size())
            w.bytes[w.used++] = uint8_t(w.acc >> w.accBits);
        else
            w.overflow = true;
    }
    w.acc &= (uint64_t(1) << w.accBits) - 1;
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
    // A byte at a time through a table of the 256 byte steps.
    static const auto table = [] {
        std::array<uint16_t, 256> t{};
        for (uint32_t v = 0; v < 256; ++v) {
            uint16_t crc = uint16_t(v << 8);
            for (int b = 0; b < 8; ++b)
                crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x8005) : uint16_t(crc << 1);
            t[v] = crc;
        }
        return t;
    }();
    uint16_t crc = 0;
    for (size_t i = 0; i < count; ++i)
        crc = uint16_t(crc << 8) ^ table[(crc >> 8) ^ bytes[i]];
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
        uint64_t best = 0;
        int bestK = -1;
        for (uint32_t k = 0; k <= 14; ++k) {
            uint64_t bitsTotal = 0;
            bool tooLong = false;
            for (int64_t i = first; i < end; ++i) {
                uint64_t len = uint64_t(folded[i] >> k) + k + 1;
                if (len > 32) {
                    tooLong = true;
                    break;
                }
                bitsTotal += len;
            }
            if (tooLong)
                continue;
            if (bestK >= 0 && bitsTotal >= best)
                break;
            best = bitsTotal;
            bestK = int(k);
        }
        return bestK < 0 ? kFlacRiceEscape : uint8_t(bestK);
    }
    if (level <= 1) {
        if (k0 > 14)
            return uint8_t(std::min<uint32_t>(k0, 255));
        const uint32_t mean = total / uint32_t(n);
        uint32_t bestCost = 15;
        uint32_t bestK = k0;
        for (uint32_t k = k0; k <= 14; ++k) {
            uint32_t cost = (mean >> k) + k + 1;
            if (cost < bestCost) {
                bestCost = cost;
                bestK = k;
            }
        }
        return uint8_t(bestK);
    }
    // Estimate rule (level 2 and 5 or above).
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
    state->windowed.assign(kFlacEncodeBlock, 0.0);
    state->samples.assign(kFlacEncodeBlock, 0.0);
    state->predicted.assign(kFlacEncodeBlock, 0.0);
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
    if (channels == 2 && s->level >= 1) {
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
    FlacPutBits(w, FlacCrc8(w.bytes.data(), w.used), 8);

    const bool search = s->level >= 3 && !midSide;
    for (int c = 0; c < channels; ++c) {
        for (int64_t i = 0; i < frames; ++i)
            s->channel[size_t(i)] = block[i * channels + c];
        const uint32_t subBits = bits + (midSide && c == 1 ? 1 : 0);
        EncodeChannel(s, frames, subBits, search, &s->choice[c]);
    }
    w.Align();
    const uint16_t crc = FlacCrc16(w.bytes.data(), w.used);
    FlacPutBits(w, crc, 16);
    s->frameSize = uint32_t(w.used);
}
