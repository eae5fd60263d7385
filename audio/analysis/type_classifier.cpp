/*
 * Tells voice from music by the loudness levels of a peak file, without touching the samples.
 * ReadTypeLevels turns the records into levels, and ClassifyTypeLevels brings them to a common
 * time step, cuts trailing silence and lets windows vote on how much quiet they hold and how
 * lopsided their level histogram is. If the votes are not clear enough, the periodicity of the
 * envelope decides instead. The thresholds belong to that common step, so levels at another rate
 * must go through the conversion first.
 */
#include "audio/analysis/type_classifier.h"

#include "audio/stream/fft.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr double kPeakScale = 4134.916;
constexpr uint64_t kWindowMs = 15000;
constexpr uint64_t kFramesPerLevel = 256;
constexpr int kQuietLevels = 12;
constexpr float kContinuousQuietFraction = 0.08f;
constexpr float kSymmetricSkewness = 1.3f;
constexpr float kSureConfidence = 0.75f;
constexpr int kPeakNeighbourhood = 25;
constexpr float kVoicePeriodicity = 1.04f;
constexpr float kMusicPeriodicity = 1.21f;
// The votes and the periodicity check were tuned on records of 256 frames at
// this rate; other rates are read on the same time step.
constexpr uint32_t kLevelStepRate = 22050;

uint8_t LevelOf(uint16_t a, uint16_t b)
{
    // A peak of 1000 gives level 61, and anything from about 4135 up is held at 255; without that
    // limit the cast to a byte would be undefined. Peaks up to 16 become level 0 and count as
    // silence.
    const float la = std::min(255.0f, static_cast<float>(a / kPeakScale * 255.0));
    const float lb = std::min(255.0f, static_cast<float>(b / kPeakScale * 255.0));
    return static_cast<uint8_t>(std::max(la, lb));
}

} // namespace

bool ReadTypeLevels(const char* grfPath, uint32_t channels, std::vector<uint8_t>* levels)
{
    levels->clear();
    if (channels == 0 || channels > 255)
        return false;
    const int fd = open(grfPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    const uint64_t recordBytes = uint64_t{channels} * 4;
    // The division drops an incomplete record at the end of the file, and a failed fstat gives no
    // records at all.
    const uint64_t records = fstat(fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) / recordBytes : 0;
    std::vector<uint8_t> record(recordBytes);
    bool started = false;
    for (uint64_t r = 0; r < records; ++r) {
        std::fill(record.begin(), record.end(), 0);
        uint64_t got = 0;
        while (got < recordBytes) {
            const ssize_t n = read(fd, record.data() + got, recordBytes - got);
            if (n <= 0)
                break;
            got += static_cast<uint64_t>(n);
        }
        uint16_t a = 0, b = 0;
        for (uint32_t c = 0; c < channels; ++c) {
            const uint8_t* e = record.data() + c * 4;
            // Each record holds two little-endian 16-bit values per channel. The largest of each
            // across the channels is kept, so a sound on one channel only is not diluted by the
            // silent ones.
            a = std::max<uint16_t>(a, static_cast<uint16_t>(e[0] | (e[1] << 8)));
            b = std::max<uint16_t>(b, static_cast<uint16_t>(e[2] | (e[3] << 8)));
        }
        const uint8_t level = LevelOf(a, b);
        if (level != 0)
            started = true;
        if (started)
            levels->push_back(level);
    }
    close(fd);
    return true;
}

LTypeVotes CountTypeVotes(const uint8_t* levels, uint64_t n, uint32_t rate)
{
    LTypeVotes votes;
    // At rate 22050 this is 22 * 15000 / 256 = 1289 levels, just under 15 seconds. A shorter sound
    // is cut into quarters, so 1000 levels give windows of 250. Fewer than 4 levels, or a rate
    // below 1000, give no votes.
    const uint64_t w = std::min<uint64_t>(n / 4, (uint64_t{rate / 1000} * kWindowMs) / kFramesPerLevel);
    if (w == 0)
        return votes;
    // The last window takes the remainder: a window of a few records would
    // vote as much as one of 15 seconds, and the tail of a sound, its
    // trailing silence cut, reads as continuous.
    const uint64_t windows = n / w;
    for (uint64_t k = 0; k < windows; ++k) {
        const uint64_t start = k * w;
        // With 6000 levels and windows of 1289 there are 4 windows, the last holding 6000 - 3867 =
        // 2133 levels.
        const uint64_t count = k + 1 == windows ? n - start : w;
        uint64_t h[256] = {};
        for (uint64_t i = 0; i < count; ++i)
            ++h[levels[start + i]];
        // A wholly silent window casts this one vote while any other casts two, which is why the
        // confidence formulas count silent windows double.
        if (h[0] == count) {
            ++votes.silent;
            continue;
        }
        const float N = static_cast<float>(count);
        uint64_t quiet = 0;
        for (int i = 0; i < kQuietLevels; ++i)
            quiet += h[i];
        const float q = static_cast<float>(quiet) / N;
        float mean = 0;
        for (int i = 0; i < 256; ++i)
            mean += static_cast<float>(i) * static_cast<float>(h[i]);
        mean /= N;
        float m2 = 0, m3 = 0;
        for (int i = 0; i < 256; ++i) {
            const float d = static_cast<float>(i) - mean;
            m2 += static_cast<float>(h[i]) * d * d;
            m3 += static_cast<float>(h[i]) * d * d * d;
        }
        m2 /= N;
        m3 /= N;
        // Skewness of the levels: strongly positive when most are low and a few are loud. Equal
        // levels have no variance, and the test for 0 avoids dividing by it; such a window counts
        // as symmetric.
        const float g = (m2 == 0.0f || m3 == 0.0f) ? 0.0f : m3 / std::pow(m2, 1.5f);
        // In a window of 1289 levels, 104 levels below 12 are enough for pausing, 103 are not.
        if (q < kContinuousQuietFraction)
            ++votes.continuous;
        else
            ++votes.pausing;
        if (std::fabs(g) < kSymmetricSkewness)
            ++votes.symmetric;
        else
            ++votes.skewed;
    }
    return votes;
}

uint32_t DecideTypeFromVotes(const LTypeVotes& v, float* confidence)
{
    const uint32_t music = v.continuous + v.symmetric;
    const uint32_t voice = v.pausing + v.skewed;
    *confidence = 0.0f;
    // One continuous, three pausing, one symmetric and three skewed votes give voice 6 to 2 with
    // confidence 6 / 8 = 0.75, just enough to stand. One silent window more lowers it to 6 / 10,
    // and the periodicity check takes over.
    if (music != voice) {
        *confidence =
            static_cast<float>(std::max(music, voice)) / static_cast<float>(2 * v.silent + music + voice);
        return voice > music ? kAudioTypeVoice : kAudioTypeMusic;
    }
    // On a tie the quiet fraction alone decides, ahead of the skewness.
    if (v.continuous != v.pausing) {
        *confidence = static_cast<float>(std::max(v.continuous, v.pausing)) /
                      static_cast<float>(2 * v.silent + v.continuous + v.pausing);
        return v.pausing > v.continuous ? kAudioTypeVoice : kAudioTypeMusic;
    }
    // With both pairs even, the confidence cannot exceed 0.5, so this music answer holds only for
    // sounds too short for the periodicity check.
    const uint32_t total = 2 * v.silent + 2 * music;
    if (total == 0)
        return kAudioTypeNone;
    *confidence = static_cast<float>(music) / static_cast<float>(total);
    return kAudioTypeMusic;
}

uint32_t TypeFromPeriodicity(const uint8_t* levels, uint64_t n)
{
    if (n < 6)
        return kAudioTypeNone;
    // Each envelope point averages four levels and moves on by two. The last one reads up to index
    // 2x + 3, which is at most n - 1, so this count keeps the loop inside the levels.
    const uint64_t x = (n - 4) / 2;
    uint64_t size = 8;
    if (n - 4 >= 6) {
        uint64_t power = 1;
        while (power < x)
            power *= 2;
        // At least half the buffer stays zero, which keeps the lags below x clear of wrap-around
        // in an FFT correlation: 1004 levels give x = 500 and size 1024.
        size = 2 * power;
    }
    std::vector<float> e(size, 0.0f), a(size, 0.0f);
    LCrossCorrelator correlator;
    if (!correlator.Init(size))
        return kAudioTypeNone;
    float previous = 0.0f;
    for (uint64_t k = 0; k < x; ++k) {
        float sum = 0;
        for (uint64_t i = 2 * k + 2; i <= 2 * k + 5; ++i)
            sum += static_cast<float>(levels[i]);
        const float mean = sum * 0.25f;
        // The changes of the envelope are correlated, not its height, so a steady loudness adds
        // nothing. The first entry is the first mean itself.
        e[k] = mean - previous;
        previous = mean;
    }
    correlator.Correlate(e.data(), e.data(), a.data());
    float largest = 0.0f;
    for (float v : a)
        largest = std::max(largest, v);
    if (largest == 0.0f)
        return kAudioTypeNone;
    for (uint64_t j = 0; j < x; ++j)
        a[j] /= largest;
    float peaks = 0.0f;
    // Lag 0 is left out because any signal matches itself there.
    for (uint64_t j = 1; j + 2 <= x; ++j) {
        if (a[j] < 0.0f)
            continue;
        const uint64_t low = j > kPeakNeighbourhood ? j - kPeakNeighbourhood : 0;
        const uint64_t high = std::min<uint64_t>(j + kPeakNeighbourhood, x);
        bool peak = true;
        // A peak has no larger value from 25 lags before it to 24 after; equal values do not rule
        // each other out.
        for (uint64_t i = low; i < high && peak; ++i)
            peak = i == j || !(a[i] > a[j]);
        if (peak)
            peaks += a[j];
    }
    // Scaled to peaks per 1000 lags so that length does not matter. With x = 1000, a peak sum of
    // 1.0 reads as voice, 1.1 as mixed and 1.3 as music.
    const float p = peaks * 1000.0f / static_cast<float>(x);
    if (p <= kVoicePeriodicity)
        return kAudioTypeVoice;
    if (p >= kMusicPeriodicity)
        return kAudioTypeMusic;
    return kAudioTypeMixed;
}

std::vector<uint8_t> LevelsOnCommonStep(const std::vector<uint8_t>& levels, uint32_t rate)
{
    if (rate == 0 || rate == kLevelStepRate || levels.empty())
        return levels;
    // Record i spans [i, i + 1) x 256 / rate seconds, step j [j, j + 1) x
    // 256 / 22050: a step takes the loudest of the records it overlaps.
    const uint64_t n = levels.size();
    // Rounded up so that the last records are not lost: 5 records at 44100 Hz become 3 steps,
    // taken from records 0-1, 2-3 and 4. At 11025 Hz each record fills two steps.
    const uint64_t steps = (n * kLevelStepRate + rate - 1) / rate;
    std::vector<uint8_t> out(steps);
    for (uint64_t j = 0; j < steps; ++j) {
        const uint64_t first = j * rate / kLevelStepRate;
        const uint64_t end = std::min<uint64_t>(n, ((j + 1) * rate + kLevelStepRate - 1) / kLevelStepRate);
        uint8_t loudest = 0;
        for (uint64_t i = first; i < std::max(end, first + 1) && i < n; ++i)
            loudest = std::max(loudest, levels[i]);
        out[j] = loudest;
    }
    return out;
}

uint32_t ClassifyTypeLevels(std::vector<uint8_t> levels, uint32_t rate)
{
    levels = LevelsOnCommonStep(levels, rate);
    // An unknown rate stays 0, which yields no votes and confidence 0, so from 6 levels on the
    // periodicity check decides alone.
    rate = rate == 0 ? 0 : kLevelStepRate;
    if (levels.size() < 2)
        return kAudioTypeNone;
    while (!levels.empty() && levels.back() == 0)
        levels.pop_back();
    const uint64_t n = std::max<uint64_t>(levels.size(), 1);
    if (levels.empty())
        return kAudioTypeNone;
    float confidence = 0.0f;
    uint32_t type = DecideTypeFromVotes(CountTypeVotes(levels.data(), n, rate), &confidence);
    if (confidence < kSureConfidence && n >= 6)
        type = TypeFromPeriodicity(levels.data(), n);
    return type;
}
