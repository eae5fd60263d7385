/*
 * Turns an equaliser curve into the gains of a frequency-response filter, moves its points between
 * plot pixels and frequency and dB, and packs its arrays into bytes. Band mode sums Gaussians in
 * dB and converts the sum to percent, while point mode converts each point to percent first and
 * draws straight lines between them. Counts can exceed the fixed arrays, so the code here limits
 * or rejects them before indexing. The byte readers overlay new data on the present contents,
 * which lets a short record change only its own part.
 */
#include "effects/processors/eq_curve.h"

#include "core/settings/settings_store.h"
#include "effects/processors/frequency_response.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr double kDefaultRate = 44100.0;
constexpr int64_t kLastBin = kResponseBins - 1; // 2048

// 0 dB gives 100, -20 dB gives 10 and 20 dB gives 1000.
float Percent(float db)
{
    return 100.0f * std::pow(10.0f, db / 20.0f);
}

// trunc(2 f / rate x 2049), held within -1 .. 2050 so a wild frequency from a
// file cannot overflow the conversion; the rules below only look inside 0..2049.
int64_t BinOf(double f, double rate)
{
    // At 44100 Hz a frequency of 1000 gives 92.9, so bin 92.
    const double v = 2.0 * f / rate * 2049.0;
    // NaN fails both comparisons below and would reach the cast, where converting it is undefined.
    if (std::isnan(v))
        return 0;
    if (v <= -1.0)
        return -1;
    if (v >= 2050.0)
        return 2050;
    return static_cast<int64_t>(v);
}

// Segments start 10 Hz below their first point.
int64_t StartOf(double f, double rate)
{
    // Below 10 Hz the subtraction would go negative, so the segment starts at bin 0.
    return f >= 10.0 ? BinOf(f - 10.0, rate) : 0;
}

// Truncates toward zero and saturates at the ends of the range, since casting a double that does
// not fit is undefined.
int32_t TruncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Shifts put the low byte first on any machine, which keeps the stored layout independent of the
// processor.
void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint16_t GetU16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint32_t FloatBits(float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

float BitsFloat(uint32_t v)
{
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// Decodes whole and partial records alike: bytes past `size` keep the array's
// own bytes, as a raw chunk shorter than its field leaves the rest unchanged.
template <size_t N, typename Encode, typename Decode>
void Overlay(const uint8_t* bytes, size_t size, Encode encode, Decode decode)
{
    // The present contents are encoded first, then overwritten from the front. Four bytes of band
    // data thus change only the centre of the first band; bytes beyond N are ignored.
    uint8_t buffer[N];
    encode(buffer);
    std::memcpy(buffer, bytes, std::min(size, N));
    decode(buffer);
}

} // namespace

void AddGaussianBand(double* gains, int32_t gain, int32_t centre, float q, double rate)
{
    const float width = static_cast<float>(centre) / q;
    const float square = width * width;
    // Chosen so that the gain in dB falls to half at width / 2 from the centre. A 12 dB band at
    // 1000 Hz with q 2 has a width of 500 and adds 6 dB at 750 and 1250 Hz.
    const double w = static_cast<double>(square) / (4.0 * std::log(2.0));
    // A band of no width has no shape; it would only put NaN into the sums.
    if (!(w > 0.0))
        return;
    for (int k = 0; k < kResponseBins; ++k) {
        // At 44100 Hz the bins lie about 10.76 Hz apart.
        const double x = k / 4098.0 * rate - centre;
        gains[k] += gain * std::exp(-x * x / w);
    }
}

void LEQCurve::FillFrequencyResponse(LFrequencyResponseProcess& process, double rate) const
{
    const double r = rate > 0.0 ? rate : kDefaultRate;
    double* g = process.gains.data();
    // A count above the array size is cut to it; a negative one fails the test below and falls
    // back to the points.
    const int32_t bands = std::min(BandCount, kMaxBands);
    if (BandMode && bands >= 3) {
        std::fill(g, g + kResponseBins, 0.0);
        for (int32_t b = 0; b < bands; ++b)
            AddGaussianBand(g, Bands[b].gain, Bands[b].centre, Bands[b].q, r);
        // Converted only after all bands are summed, as adding in dB multiplies the bands' gains.
        for (int k = 0; k < kResponseBins; ++k)
            g[k] = 100.0 * std::pow(10.0, g[k] / 20.0);
        return;
    }

    // No points reads as one: the curve is flat at the first point's gain.
    FillPointResponse(Points, std::max<uint64_t>(std::min(PointCount, kMaxPoints), 1), g, r);
}

// With 0 dB at 100 Hz and -20 dB at 1000 Hz at a rate of 44100, bins 0 to 7 hold 100, bins 8 to 91
// fall in a line towards 10, passing 55 at bin 50, and bins from 92 on hold 10.
void FillPointResponse(const LEQPoint* points, uint64_t count, double* g, double rate)
{
    const double r = rate > 0.0 ? rate : kDefaultRate;
    if (count == 0) {
        std::fill(g, g + kResponseBins, 100.0);
        return;
    }
    const LEQPoint& first = points[0];
    // The first bin still to be filled; the flat tail starts here after the loop.
    int64_t b = 0;
    if (first.frequency > 10.0f) {
        b = StartOf(first.frequency, r);
        const float pct = Percent(first.gain);
        for (int64_t k = 0; k < std::min<int64_t>(b, kResponseBins); ++k)
            g[k] = pct;
    }
    for (uint64_t i = 1; i < count; ++i) {
        const int64_t s = StartOf(points[i - 1].frequency, r);
        const int64_t e = BinOf(points[i].frequency, r);
        const double from = Percent(points[i - 1].gain);
        const double to = Percent(points[i].gain);
        // Percent per bin, taken over the unclipped bin span, so that clipping at the last bin
        // does not steepen the line. The test also avoids dividing by zero.
        const double slope = s < e ? (to - from) / static_cast<double>(e - s) : 0.0;
        const int64_t end = std::min<int64_t>(e, kResponseBins);
        if (s < end) {
            for (int64_t k = s; k < end; ++k)
                g[k] = from + static_cast<double>(k - s) * slope;
            b = end;
        } else {
            // Nothing was drawn, either because both ends share a bin or because the segment
            // starts past the last bin. The tail then starts at s, or is skipped if s is out of
            // range.
            b = s;
        }
    }
    if (b <= kLastBin) {
        const float pct = Percent(points[count >= 2 ? count - 1 : 0].gain);
        for (int64_t k = std::max<int64_t>(b, 0); k <= kLastBin; ++k)
            g[k] = pct;
    }
}

double GraphAxisFrequency(double p, bool logarithmic)
{
    if (p <= 0.25) {
        // u runs from 0 to 1 within the quarter. At p = 0.125 it is 0.5, which gives 55 Hz on the
        // linear axis and about 31.6 Hz on the logarithmic one.
        const double u = 4.0 * p;
        return logarithmic ? std::pow(10.0, 1.0 + u) : 10.0 + 90.0 * u;
    }
    if (p <= 0.5) {
        const double u = 4.0 * (p - 0.25);
        return logarithmic ? std::pow(10.0, 2.0 + u) : 100.0 + 900.0 * u;
    }
    if (p <= 0.75) {
        const double u = 4.0 * (p - 0.5);
        return logarithmic ? std::pow(10.0, 3.0 + u) : 1000.0 + 9000.0 * u;
    }
    // The last logarithmic quarter measures the distance above 10000 Hz.
    const double u = 4.0 * (p - 0.75);
    return logarithmic ? 10000.0 + std::pow(10.0, 3.0 + u) : 10000.0 + 10000.0 * u;
}

bool ScreenToCurvePoint(int32_t x, int32_t y, bool logarithmic, uint16_t w, uint16_t h, uint16_t m, float* f,
                        float* d)
{
    const int32_t width = int32_t(w) - 2 * int32_t(m);
    const int32_t height = int32_t(h) - 2 * int32_t(m);
    if (width <= 0 || height <= 0)
        return false;
    float p = static_cast<float>(x - int32_t(m)) / static_cast<float>(width);
    // Pixels left or right of the plot are held to its edges.
    p = p <= 0.0001f ? 0.0001f : std::min(p, 1.0f);
    *f = static_cast<float>(GraphAxisFrequency(p, logarithmic));
    // Nearest whole dB, halves away from zero, in integers.
    const int32_t num = 80 * (int32_t(h) - int32_t(m) - y);
    // The plot spans 80 dB, from -60 at the bottom to 20 at the top. With h 220, m 10 and y 60,
    // num is 12000 and height 200, so q is 60 and the result 0 dB.
    const int32_t q = num >= 0 ? (2 * num + height) / (2 * height) : -((-2 * num + height) / (2 * height));
    // Unlike x, y is not held to the plot; the result passes through a signed byte and -128
    // becomes -127.
    int8_t db = static_cast<int8_t>(q - 60);
    if (db == -128)
        db = -127;
    *d = db;
    return true;
}

void LEQCurve::ScreenToCurve(uint16_t w, uint16_t h, uint16_t m)
{
    const uint64_t count = std::min(PointCount, kMaxPoints);
    // Failure depends only on the plot size, so it shows at the first point and never leaves the
    // points half converted.
    for (uint64_t i = 0; i < count; ++i)
        if (!ScreenToCurvePoint(ScreenPoints[i].x, ScreenPoints[i].y, LogFrequencyScale != 0, w, h, m,
                                &Points[i].frequency, &Points[i].gain))
            return;
}

// The reverse of ScreenToCurvePoint: finds the quarter, then the position r within it. On the
// logarithmic axis 1000 Hz gives quarter 1 and r = 1, the middle of the plot.
void CurveToScreen(double f, double d, bool logarithmic, uint16_t w, uint16_t h, uint16_t m, int32_t* x,
                   int32_t* y)
{
    const double width = double(int32_t(w) - 2 * int32_t(m));
    const double height = double(int32_t(h) - 2 * int32_t(m));
    int quarter;
    double r;
    if (f <= 100.0) {
        quarter = 0;
        const double g = std::max(f, 10.0);
        r = logarithmic ? 1.0 - std::log10(100.0 / g) : (g - 10.0) / 90.0;
    } else if (f <= 1000.0) {
        quarter = 1;
        r = logarithmic ? 1.0 - std::log10(1000.0 / f) : (f - 100.0) / 900.0;
    } else if (f <= 10000.0) {
        quarter = 2;
        r = logarithmic ? 1.0 - std::log10(10000.0 / f) : (f - 1000.0) / 9000.0;
    } else {
        quarter = 3;
        const double g = std::min(f, 20000.0);
        // Logarithmic positions between 10000 and 11000 Hz would come out negative, so they are
        // drawn at the start of the quarter.
        r = std::max(0.0, logarithmic ? 1.0 - std::log10(10000.0 / (g - 10000.0)) : (g - 10000.0) / 10000.0);
    }
    const double p = quarter / 4.0 + r / 4.0;
    // Either output pointer may be null when only one coordinate is wanted.
    if (x)
        *x = int32_t(m) + TruncToInt(p * width);
    if (y)
        *y = int32_t(m) + TruncToInt(height - (d + 60.0) / 80.0 * height);
}

void WriteEQPointsSettings(const LEQCurve& curve)
{
    // Too many points store nothing at all, rather than a shortened curve.
    if (curve.PointCount > LEQCurve::kMaxPoints)
        return;
    static const char* const kSection = "EQPoints";
    WriteSettingInt(kSection, "NumPoints", static_cast<int32_t>(curve.PointCount));
    for (uint64_t i = 0; i < curve.PointCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Point%uFreq", unsigned(i));
        WriteSettingInt(kSection, name, TruncToInt(curve.Points[i].frequency));
        std::snprintf(name, sizeof name, "Point%uAmp", unsigned(i));
        // The store holds whole numbers, cut toward zero: -3.7 dB is kept as -3.
        WriteSettingInt(kSection, name, TruncToInt(curve.Points[i].gain));
    }
}

void LEQCurve::ScreenPointsToBytes(uint8_t out[kScreenPointsBytes]) const
{
    for (uint64_t i = 0; i < kMaxPoints; ++i) {
        PutU16(out + 4 * i, ScreenPoints[i].x);
        PutU16(out + 4 * i + 2, ScreenPoints[i].y);
    }
}

// Eight bytes a point, frequency then gain, each as the raw bits of a 32-bit float.
// PointsFromBytes must use the same offsets, as Overlay runs both on one buffer.
void LEQCurve::PointsToBytes(uint8_t out[kPointsBytes]) const
{
    for (uint64_t i = 0; i < kMaxPoints; ++i) {
        PutU32(out + 8 * i, FloatBits(Points[i].frequency));
        PutU32(out + 8 * i + 4, FloatBits(Points[i].gain));
    }
}

// All kMaxBands entries are written whatever BandCount says, so the record has a fixed size.
void LEQCurve::BandsToBytes(uint8_t out[kBandsBytes]) const
{
    for (int32_t i = 0; i < kMaxBands; ++i) {
        PutU32(out + 12 * i, uint32_t(Bands[i].centre));
        PutU32(out + 12 * i + 4, uint32_t(Bands[i].gain));
        PutU32(out + 12 * i + 8, FloatBits(Bands[i].q));
    }
}

void LEQCurve::ScreenPointsFromBytes(const uint8_t* bytes, size_t size)
{
    Overlay<kScreenPointsBytes>(
        bytes, size, [this](uint8_t* b) { ScreenPointsToBytes(b); },
        [this](const uint8_t* b) {
            for (uint64_t i = 0; i < kMaxPoints; ++i)
                ScreenPoints[i] = {GetU16(b + 4 * i), GetU16(b + 4 * i + 2)};
        });
}

void LEQCurve::PointsFromBytes(const uint8_t* bytes, size_t size)
{
    Overlay<kPointsBytes>(
        bytes, size, [this](uint8_t* b) { PointsToBytes(b); },
        [this](const uint8_t* b) {
            for (uint64_t i = 0; i < kMaxPoints; ++i)
                Points[i] = {BitsFloat(GetU32(b + 8 * i)), BitsFloat(GetU32(b + 8 * i + 4))};
        });
}

void LEQCurve::BandsFromBytes(const uint8_t* bytes, size_t size)
{
    Overlay<kBandsBytes>(
        bytes, size, [this](uint8_t* b) { BandsToBytes(b); },
        [this](const uint8_t* b) {
            for (int32_t i = 0; i < kMaxBands; ++i)
                Bands[i] = {int32_t(GetU32(b + 12 * i)), int32_t(GetU32(b + 12 * i + 4)),
                            BitsFloat(GetU32(b + 12 * i + 8))};
        });
}
