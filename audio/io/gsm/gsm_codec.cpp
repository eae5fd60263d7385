#include "audio/io/gsm/gsm_codec.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int16_t kA[8] = {20480, 20480, 20480, 20480, 13964, 15360, 8534, 9036};
constexpr int16_t kB[8] = {0, 0, 2048, -2560, 94, -1792, -341, -1144};
constexpr int16_t kMIC[8] = {-32, -32, -16, -16, -8, -8, -4, -4};
constexpr int16_t kMAC[8] = {31, 31, 15, 15, 7, 7, 3, 3};
constexpr int16_t kQLB[4] = {3277, 11469, 21299, 32767};
constexpr int16_t kH[11] = {-134, -374, 0, 2054, 5741, 8192, 5741, 2054, 0, -374, -134};
constexpr int32_t kNRFAC[8] = {29128, 26215, 23832, 21846, 20165, 18725, 17476, 16384};
constexpr int kLarBits[8] = {6, 6, 5, 5, 4, 4, 3, 3};

// The stated widths wrap; the conversions from unsigned are modular.
inline int16_t W16(int64_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v)));
}

inline int32_t W32(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

inline int16_t MultR(int32_t a, int32_t b)
{
    return W16((int64_t{a} * b + 16384) >> 15);
}

// The decoder's arithmetic is the standard's: 16-bit sums saturate, and the
// rounded product of -32768 by itself is 32767.
inline int16_t Sat16(int64_t v)
{
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

inline int16_t MultRSat(int16_t a, int16_t b)
{
    return a == -32768 && b == -32768 ? 32767 : MultR(a, b);
}

// Shifts right for n > 0 and left for n < 0, as the standard's asr.
inline int16_t ShiftRight(int16_t a, int n)
{
    if (n >= 16)
        return a < 0 ? -1 : 0;
    if (n < 0)
        return W16(int32_t{a} << -n);
    return int16_t(a >> n);
}

void ExpMant(uint16_t xmaxc, int* exp, int* mant)
{
    int e = xmaxc > 15 ? (xmaxc >> 3) - 1 : 0;
    int m = xmaxc - (e << 3);
    if (m == 0) {
        e = -4;
        m = 7;
    } else {
        while (m <= 7) {
            m = m << 1 | 1;
            --e;
        }
        m -= 8;
    }
    *exp = e;
    *mant = m;
}

// LARpp = 2 x R(INVA x ((LARc + MIC) x 2^10 - 2B)), INVA = 2^18 / A.
void DecodeLar(const uint16_t LARc[8], int16_t LARpp[8])
{
    static constexpr int16_t kInvA[8] = {13107, 13107, 13107, 13107, 19223, 17476, 31454, 29708};
    for (int i = 0; i < 8; ++i) {
        const int16_t t = Sat16(int32_t{W16(int32_t{Sat16(int32_t{int16_t(LARc[i])} + kMIC[i])} << 10)} - 2 * kB[i]);
        const int16_t r = MultRSat(kInvA[i], t);
        LARpp[i] = Sat16(int32_t{r} + r);
    }
}

// The coefficient set of samples 0-12, 13-26, 27-39 and 40-159.
void InterpolateToRp(const int16_t prev[8], const int16_t cur[8], int band, int16_t rp[8])
{
    for (int i = 0; i < 8; ++i) {
        const int32_t p = prev[i];
        const int32_t c = cur[i];
        int32_t larp;
        switch (band) {
        case 0:
            larp = Sat16(Sat16((p >> 2) + (c >> 2)) + (p >> 1));
            break;
        case 1:
            larp = Sat16((p >> 1) + (c >> 1));
            break;
        case 2:
            larp = Sat16(Sat16((p >> 2) + (c >> 2)) + (c >> 1));
            break;
        default:
            larp = c;
            break;
        }
        const int16_t l = int16_t(larp);
        int32_t t = l < 0 ? (l == -32768 ? 32767 : -int32_t{l}) : l;
        if (t < 11059)
            t *= 2;
        else if (t < 20070)
            t += 11059;
        else
            t = Sat16((t >> 2) + 26112);
        rp[i] = W16(l < 0 ? -t : t);
    }
}

constexpr int kBandStart[5] = {0, 13, 27, 40, 160};

} // namespace

void GsmDecoderState::Reset()
{
    std::memset(this, 0, sizeof *this);
    nrp = 40;
}

void GsmEncoderState::Reset()
{
    std::memset(this, 0, sizeof *this);
}

int32_t GsmExcitation(uint16_t xmaxc, uint16_t xMc)
{
    int exp = 0;
    int mant = 0;
    ExpMant(xmaxc, &exp, &mant);
    // R(FAC x (2 xMc - 7) x 2^12), FAC = 2048 (9 + mant) - 1, rounded down by 6 - exp.
    const int16_t fac = int16_t(2048 * (9 + mant) - 1);
    const int shift = 6 - exp;
    const int16_t half = shift > 0 ? int16_t(1 << (shift - 1)) : 0;
    const int16_t t = MultRSat(fac, int16_t((2 * int32_t{xMc} - 7) * 4096));
    return ShiftRight(Sat16(int32_t{t} + half), shift);
}

void GsmDecodeParams(GsmDecoderState& s, const GsmFrameParams& params, float* out)
{
    for (int j = 0; j < 4; ++j) {
        const GsmFrameParams::SubFrame& sub = params.sub[j];
        const int nr = (sub.Nc < 40 || sub.Nc > 120) ? s.nrp : sub.Nc;
        s.nrp = int16_t(nr);
        int16_t* drp = s.drp + 120 + 40 * j;
        const int32_t brp = kQLB[sub.bc & 3];
        for (int k = 0; k < 40; ++k)
            drp[k] = MultRSat(int16_t(brp), drp[k - nr]);
        const int mc = sub.Mc & 3;
        for (int i = 0; i < 13; ++i)
            drp[mc + 3 * i] = Sat16(int64_t{drp[mc + 3 * i]} + GsmExcitation(sub.xmaxc & 63, sub.xMc[i] & 7));
    }

    int16_t LARpp[8];
    DecodeLar(params.LARc, LARpp);
    const int16_t* wt = s.drp + 120;
    for (int band = 0; band < 4; ++band) {
        int16_t rp[8];
        InterpolateToRp(s.LARpp, LARpp, band, rp);
        for (int k = kBandStart[band]; k < kBandStart[band + 1]; ++k) {
            int16_t sri = wt[k];
            for (int i = 7; i >= 0; --i) {
                sri = Sat16(int32_t{sri} - MultRSat(rp[i], s.v[i]));
                s.v[i + 1] = Sat16(int32_t{s.v[i]} + MultRSat(rp[i], sri));
            }
            s.v[0] = sri;
            // De-emphasis, then the 13 bits upscaled to 16; the program's 16-bit scale.
            const int16_t msr = Sat16(int32_t{sri} + MultRSat(int16_t(s.deemphasis), 28180));
            s.deemphasis = msr;
            out[k] = float(int16_t(Sat16(2 * int32_t{msr}) & 0xFFF8)) / 32767.0f;
        }
    }
    std::memcpy(s.LARpp, LARpp, sizeof LARpp);
    std::memmove(s.drp, s.drp + 160, 120 * sizeof(int16_t));
}

namespace {

// Lags 0-8 with a product shift that grows whenever a sum nears the top of
// 31 bits; finished lags are halved with it so all stay on one scale.
void Autocorrelation(const int16_t so[160], int64_t acf[9])
{
    int shift = 2;
    for (int lag = 0; lag < 9; ++lag) {
        int64_t sum = 0;
        int count = 0;
        for (int k = lag; k < 160; ++k) {
            sum += (int64_t{so[k]} * so[k - lag]) >> shift;
            if (++count % 4 != 0)
                continue;
            while (sum >= 0x3FFFFFFF || sum <= -0x3FFFFFFF) {
                ++shift;
                sum >>= 1;
                for (int m = 0; m < lag; ++m)
                    acf[m] >>= 1;
            }
        }
        acf[lag] = sum;
    }
}

void Schur(const int64_t acf[9], int16_t r[8])
{
    std::memset(r, 0, 8 * sizeof(int16_t));
    if (acf[0] == 0)
        return;
    int n = 0;
    while ((acf[0] << n) < (int64_t{1} << 30))
        ++n;
    int16_t ACF[9];
    for (int i = 0; i < 9; ++i)
        ACF[i] = W16(W32(acf[i] * (int64_t{1} << n)) >> 16);
    int16_t P[9];
    int16_t K[9] = {};
    for (int i = 0; i < 9; ++i)
        P[i] = ACF[i];
    for (int i = 1; i <= 7; ++i)
        K[9 - i] = ACF[i];
    for (int step = 1; step <= 8; ++step) {
        const int32_t magnitude = P[1] < 0 ? -int32_t{P[1]} : P[1];
        // P[0] == 0 here only when P[1] is 0 too: the standard's 0 / 0 is 0.
        if (P[0] < magnitude || P[0] == 0)
            return;
        int64_t rr = -(int64_t{P[1]} * 32768) / P[0];
        if (rr == 32768)
            rr = 32767;
        r[step - 1] = int16_t(rr);
        if (step == 8)
            return;
        P[0] = W16(int32_t{P[0]} + MultR(P[1], int32_t(rr)));
        for (int m = 1; m <= 8 - step; ++m) {
            P[m] = W16(int32_t{P[m + 1]} + MultR(K[m], int32_t(rr)));
            K[m] = W16(int32_t{K[m]} + MultR(P[m + 1], int32_t(rr)));
        }
    }
}

void QuantiseLar(const int16_t r[8], uint16_t LARc[8])
{
    for (int i = 0; i < 8; ++i) {
        int32_t t = r[i] < 0 ? -int32_t{r[i]} : r[i];
        if (t < 22118)
            t >>= 1;
        else if (t < 31130)
            t -= 11059;
        else
            t = (t - 26112) * 4;
        const int16_t lar = W16(r[i] < 0 ? -t : t);
        int32_t q = (int32_t{kA[i]} * lar) >> 15;
        q = W16(q + kB[i] + 256) >> 9;
        LARc[i] = uint16_t(q > kMAC[i] ? kMAC[i] - kMIC[i] : q < kMIC[i] ? 0 : q - kMIC[i]);
    }
}

int BitLength(int32_t v)
{
    int bits = 0;
    while (v > 0) {
        ++bits;
        v >>= 1;
    }
    return bits;
}

int32_t ScaleInput(float x)
{
    const double v = std::trunc(double(x) * 524288.0);
    if (!(v == v))
        return 0;
    // Far outside +-2.0 the arithmetic is out of range anyway; the limit only
    // keeps the conversion defined.
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int32_t(v);
}

} // namespace

void GsmEncodeParams(GsmEncoderState& s, const float* in, GsmFrameParams& params)
{
    int16_t so[160];
    for (int k = 0; k < 160; ++k) {
        const int32_t x = ScaleInput(in[k]);
        s.offsetAccumulator = W32(int64_t{W32(int64_t{x} - s.previousInput)} * 1024 + s.offsetAccumulator);
        s.previousInput = x;
        const int32_t s1 = W32(int64_t{s.offsetAccumulator} + 512) >> 10;
        s.offsetAccumulator = W32(int64_t{s.offsetAccumulator} - s1);
        const int32_t emphasis = W32(int64_t{s.previousCompensated} * 880 + 512) >> 10;
        so[k] = W16(W32(int64_t{s1} - emphasis + 16) >> 5);
        s.previousCompensated = s1;
    }

    int64_t acf[9];
    Autocorrelation(so, acf);
    int16_t r[8];
    Schur(acf, r);
    QuantiseLar(r, params.LARc);
    int16_t LARpp[8];
    DecodeLar(params.LARc, LARpp);

    int16_t* d = s.dp + 120;
    for (int band = 0; band < 4; ++band) {
        int16_t rp[8];
        InterpolateToRp(s.LARpp, LARpp, band, rp);
        for (int k = kBandStart[band]; k < kBandStart[band + 1]; ++k) {
            int16_t di = so[k];
            int16_t sav = di;
            for (int i = 0; i < 8; ++i) {
                const int16_t ui = s.u[i];
                s.u[i] = sav;
                sav = W16(int32_t{ui} + MultR(rp[i], di));
                di = W16(int32_t{di} + MultR(rp[i], ui));
            }
            d[k] = di;
        }
    }
    std::memcpy(s.LARpp, LARpp, sizeof LARpp);

    for (int j = 0; j < 4; ++j) {
        GsmFrameParams::SubFrame& sub = params.sub[j];
        int16_t* dp = s.dp + 120 + 40 * j; // d now, the reconstruction after
        int32_t dmax = 0;
        for (int k = 0; k < 40; ++k) {
            const int32_t a = dp[k] < 0 ? -int32_t{dp[k]} : dp[k];
            dmax = a > dmax ? a : dmax;
        }
        int scal = 0;
        while (((int64_t{120} * dmax) >> scal) > 65535)
            ++scal;
        int16_t wt[40];
        for (int k = 0; k < 40; ++k)
            wt[k] = int16_t(dp[k] >> scal);
        int64_t best = 0;
        int nc = 40;
        for (int lambda = 40; lambda <= 120; ++lambda) {
            int64_t sum = 0;
            for (int k = 0; k < 40; ++k)
                sum += int64_t{wt[k]} * dp[k - lambda];
            if (sum > best) {
                best = sum;
                nc = lambda;
            }
        }
        const int64_t lmax = best >> (6 - scal);
        int64_t power = 0;
        for (int k = 0; k < 40; ++k) {
            const int64_t v = dp[k - nc] >> 3;
            power += v * v;
        }
        int bc;
        if (lmax <= power / 5)
            bc = 0;
        else if (lmax <= power >> 1)
            bc = 1;
        else if (lmax > power - power / 5)
            bc = 3;
        else
            bc = 2;
        sub.Nc = uint16_t(nc);
        sub.bc = uint16_t(bc);

        int16_t e[40];
        for (int k = 0; k < 40; ++k) {
            const int16_t dpp = W16((int64_t{kQLB[bc]} * dp[k - nc] + 16384) >> 15);
            e[k] = W16(int32_t{dp[k]} - dpp);
            dp[k] = dpp;
        }
        int32_t x[40];
        for (int k = 0; k < 40; ++k) {
            int64_t sum = 4096;
            for (int i = 0; i < 11; ++i) {
                const int at = k + 5 - i;
                if (at >= 0 && at < 40)
                    sum += int64_t{kH[i]} * e[at];
            }
            int64_t v = sum >> 13;
            v = v > 32767 ? 32767 : v < -32767 ? -32767 : v;
            x[k] = int32_t(v);
        }
        uint32_t bestEnergy = 0;
        int mc = 0;
        for (int m = 0; m < 4; ++m) {
            uint32_t energy = 0;
            for (int i = 0; i < 13; ++i)
                energy += uint32_t(x[m + 3 * i] * x[m + 3 * i]) >> 2;
            if (energy > bestEnergy) {
                bestEnergy = energy;
                mc = m;
            }
        }
        sub.Mc = uint16_t(mc);
        int32_t xmax = 0;
        for (int i = 0; i < 13; ++i) {
            const int32_t a = x[mc + 3 * i] < 0 ? -x[mc + 3 * i] : x[mc + 3 * i];
            xmax = a > xmax ? a : xmax;
        }
        int exp = BitLength(xmax >> 9);
        exp = exp > 6 ? 6 : exp;
        sub.xmaxc = uint16_t((xmax >> (exp + 5)) + (exp << 3));
        int mant = 0;
        ExpMant(sub.xmaxc, &exp, &mant);
        for (int i = 0; i < 13; ++i) {
            const int64_t q = ((int64_t{x[mc + 3 * i]} * (kNRFAC[mant] << (6 - exp))) >> 27) + 4;
            sub.xMc[i] = uint16_t(q < 0 ? 0 : q > 7 ? 7 : q);
        }
        for (int i = 0; i < 13; ++i)
            dp[mc + 3 * i] = W16(int64_t{dp[mc + 3 * i]} + GsmExcitation(sub.xmaxc, sub.xMc[i]));
    }
    std::memmove(s.dp, s.dp + 160, 120 * sizeof(int16_t));
}

namespace {

// Calls put(value, bits) for every field in frame order.
template <typename Put> void ForEachField(const GsmFrameParams& p, Put put)
{
    for (int i = 0; i < 8; ++i)
        put(p.LARc[i], kLarBits[i]);
    for (const GsmFrameParams::SubFrame& sub : p.sub) {
        put(sub.Nc, 7);
        put(sub.bc, 2);
        put(sub.Mc, 2);
        put(sub.xmaxc, 6);
        for (uint16_t x : sub.xMc)
            put(x, 3);
    }
}

template <typename Get> void ForEachFieldIn(GsmFrameParams& p, Get get)
{
    for (int i = 0; i < 8; ++i)
        p.LARc[i] = get(kLarBits[i]);
    for (GsmFrameParams::SubFrame& sub : p.sub) {
        sub.Nc = get(7);
        sub.bc = get(2);
        sub.Mc = get(2);
        sub.xmaxc = get(6);
        for (uint16_t& x : sub.xMc)
            x = get(3);
    }
}

} // namespace

void GsmPackFrame(const GsmFrameParams& params, uint8_t out[kGsmFrameBytes])
{
    std::memset(out, 0, kGsmFrameBytes);
    int pos = 0;
    auto put = [&](uint32_t value, int bits) {
        for (int b = bits - 1; b >= 0; --b, ++pos)
            out[pos / 8] |= uint8_t(((value >> b) & 1) << (7 - pos % 8));
    };
    put(0xD, 4);
    ForEachField(params, put);
}

void GsmUnpackFrame(const uint8_t in[kGsmFrameBytes], GsmFrameParams& params)
{
    int pos = 4; // the signature is not checked
    ForEachFieldIn(params, [&](int bits) {
        uint16_t v = 0;
        for (int b = 0; b < bits; ++b, ++pos)
            v = uint16_t(v << 1 | ((in[pos / 8] >> (7 - pos % 8)) & 1));
        return v;
    });
}

void GsmPackBlock(const GsmFrameParams& first, const GsmFrameParams& second, uint8_t out[kGsmBlockBytes])
{
    std::memset(out, 0, kGsmBlockBytes);
    int pos = 0;
    auto put = [&](uint32_t value, int bits) {
        for (int b = 0; b < bits; ++b, ++pos)
            out[pos / 8] |= uint8_t(((value >> b) & 1) << (pos % 8));
    };
    ForEachField(first, put);
    ForEachField(second, put);
}

void GsmUnpackBlock(const uint8_t in[kGsmBlockBytes], GsmFrameParams& first, GsmFrameParams& second)
{
    int pos = 0;
    auto get = [&](int bits) {
        uint16_t v = 0;
        for (int b = 0; b < bits; ++b, ++pos)
            v = uint16_t(v | ((in[pos / 8] >> (pos % 8)) & 1) << b);
        return v;
    };
    ForEachFieldIn(first, get);
    ForEachFieldIn(second, get);
}
