/*
 * Compresses a sound by looking up a gain for its level in a table baked from a curve of points.
 * FillCurveGainTable builds the table, and the side chain supplies the level that CurveGainDb
 * looks up. Read hands out the current block and calls Refill when it runs out; Refill holds one
 * more block read ahead, so a gain change can start before the block that causes it. The dry sound
 * and the side chain share one input, so both keep their own position on it and restore it before
 * reading. The curve's points can also be loaded from and stored in the settings.
 */
#include "effects/processors/curve_compressor.h"

#include "audio/stream/sample_array.h"
#include "audio/stream/sound_source.h"
#include "core/settings/settings_store.h"
#include "effects/processors/frequency_response.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// The extern declaration in the header gives this constant external linkage; without it a
// namespace-scope const would be private to this file.
const char* const kDRCPointsSection = "DRCPoints";

namespace {

constexpr int kAbsentLevel = 100; // what an absent point key reads as: never valid

bool InRange(int32_t db)
{
    return db >= -60 && db <= 0;
}

// Truncates towards zero, so -12.7 becomes -12. NaN becomes 0, because converting it to an integer
// is undefined.
int32_t TruncDb(float v)
{
    if (std::isnan(v))
        return 0;
    // 2147483520 is the largest float below 2^31; a limit of 2147483647 would round up to 2^31 and
    // overflow the cast.
    return static_cast<int32_t>(std::clamp(v, -2147483648.0f, 2147483520.0f));
}

} // namespace

void ReadDRCCurvePoints(LEQCurve& curve, const char* section)
{
    const int32_t n = ReadSettingInt(section, "NumPoints", 0);
    curve.PointCount = static_cast<uint64_t>(static_cast<int64_t>(n));
    // The count is checked before the loop, so an oversized one cannot index past Points.
    bool valid = n >= 2 && n <= static_cast<int32_t>(LEQCurve::kMaxPoints);
    for (int32_t i = 0; valid && i < n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Point%uDBIn", unsigned(i));
        const int32_t in = ReadSettingInt(section, name, kAbsentLevel);
        // An absent key reads as 100 and fails InRange here. Rising order is not checked;
        // FillCurveGainTable skips pairs that do not rise.
        if ((i == 0 && in != -60) || !InRange(in) || (i == n - 1 && in != 0)) {
            valid = false;
            break;
        }
        curve.Points[i].frequency = static_cast<float>(in);
        std::snprintf(name, sizeof name, "Point%uDBOut", unsigned(i));
        const int32_t out = ReadSettingInt(section, name, kAbsentLevel);
        if (!InRange(out)) {
            valid = false;
            break;
        }
        curve.Points[i].gain = static_cast<float>(out);
    }
    if (valid)
        return;
    // The fallback line has equal input and output levels, which bakes to a gain of 1.0
    // throughout.
    curve.Points[0] = {-60.0f, -60.0f};
    curve.Points[1] = {0.0f, 0.0f};
    curve.PointCount = 2;
}

void WriteDRCCurvePoints(const LEQCurve& curve)
{
    if (curve.PointCount > LEQCurve::kMaxPoints)
        return;
    // Keys of a longer curve stored earlier are not removed; the reader stops at NumPoints, so
    // they do no harm.
    WriteSettingInt(kDRCPointsSection, "NumPoints", static_cast<int32_t>(curve.PointCount));
    for (uint64_t i = 0; i < curve.PointCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Point%uDBIn", unsigned(i));
        WriteSettingInt(kDRCPointsSection, name, TruncDb(curve.Points[i].frequency));
        std::snprintf(name, sizeof name, "Point%uDBOut", unsigned(i));
        WriteSettingInt(kDRCPointsSection, name, TruncDb(curve.Points[i].gain));
    }
}

void FillCurveGainTable(const LEQPoint* points, uint64_t count, float table[kCurveTableSize])
{
    // Marks entries computed from a pair of points. Entries filled in afterwards stay unmarked, so
    // the nearest-entry search measures from computed ones.
    bool set[kCurveTableSize] = {};
    bool any = false;
    for (uint64_t p = 0; points && count >= 2 && p + 1 < count; ++p) {
        // Inputs outside -60..0 dB would index outside the table.
        const double x0 = std::clamp<double>(points[p].frequency, -60.0, 0.0);
        const double x1 = std::clamp<double>(points[p + 1].frequency, -60.0, 0.0);
        const double y0 = points[p].gain;
        const double y1 = points[p + 1].gain;
        // std::clamp lets NaN through, and casting it to an index would be undefined.
        if (std::isnan(x0) || std::isnan(x1))
            continue;
        // Table indices of the pair's ends. An input of -30 dB gives 30 / 0.234375 = 128, and 0 dB
        // gives 256, one past the last entry.
        const int k0 = static_cast<int>((x0 + 60.0) / kCurveTableStep);
        const int k1 = static_cast<int>((x1 + 60.0) / kCurveTableStep);
        // Vertical steps, falling pairs and pairs inside a single table step cover no entry; going
        // on with equal indices would divide by zero below.
        if (k1 <= k0)
            continue;
        // The end index is left to the next pair. For (-30, -30) to (0, -15), entry 192 has j =
        // 64, x = -15 and y = -22.5, so its gain is -7.5 dB, or about 0.42.
        for (int j = 0; j < k1 - k0 && k0 + j < kCurveTableSize; ++j) {
            const double x = x0 + j * (x1 - x0) / (k1 - k0);
            const double y = y0 + j * (y1 - y0) / (k1 - k0);
            const float g = static_cast<float>(std::pow(10.0, y / 20.0) / std::pow(10.0, x / 20.0));
            table[k0 + j] = std::isfinite(g) ? g : 1.0f;
            set[k0 + j] = true;
            any = true;
        }
    }
    if (!any) {
        std::fill(table, table + kCurveTableSize, 1.0f);
        return;
    }
    // Unset entries take the nearest set one (the lower one on a tie).
    int last = -1;
    for (int k = 0; k < kCurveTableSize; ++k) {
        if (set[k]) {
            last = k;
            continue;
        }
        // With entries 10 and 14 computed and 11 to 13 not, 11 and 12 take entry 10 and 13 takes
        // entry 14.
        int next = k + 1;
        while (next < kCurveTableSize && !set[next])
            ++next;
        // Before the first computed entry, next is a valid index, because at least one entry is
        // known to be set.
        if (last < 0)
            table[k] = table[next];
        else if (next >= kCurveTableSize || k - last <= next - k)
            table[k] = table[last];
        else
            table[k] = table[next];
    }
}

float CurveGainDb(const float table[kCurveTableSize], float level_db)
{
    float p = (level_db + 60.0f) / 60.0f * 256.0f;
    // The negated test also catches NaN. Holding p within 1..255 keeps both i - 1 and i inside the
    // table; a level of minus infinity, from a zero sample, lands on entry 0.
    if (!(p > 1.0f))
        p = 1.0f;
    else
        p = std::min(p, 255.0f);
    const int i = static_cast<int>(p);
    // Interpolates linearly between two neighbours: p = 128.5 gives the value halfway between
    // entries 127 and 128.
    const float g = table[i - 1] + (table[i] - table[i - 1]) * (p - static_cast<float>(i));
    if (!(g > 0.0f))
        return -127.0f;
    return 20.0f * std::log10(g);
}

// --- stream ---

CurveCompressorStream::CurveCompressorStream(const LSoundSource& input, const LEQCurve* curve,
                                             uint32_t block_mode, uint32_t attack, uint32_t release,
                                             int32_t lookahead, int32_t window,
                                             const LdB<signed char>* low, const LdB<signed char>* middle,
                                             const LdB<signed char>* high, uint8_t output_gain_enabled,
                                             const float* attenuation_db)
    : LSoundFilterSource(input)
{
    // A null curve gets the flat table too. PointCount is checked first because FillCurveGainTable
    // trusts it as the length of Points.
    if (curve && curve->PointCount <= LEQCurve::kMaxPoints)
        FillCurveGainTable(curve->Points, curve->PointCount, table_);
    else
        std::fill(table_, table_ + kCurveTableSize, 1.0f);
    CurveCompressorSettings s;
    s.block_mode = block_mode != 0;
    s.attack = attack;
    s.release = release;
    s.lookahead = lookahead;
    s.window = window;
    s.low = low ? *low : LdB<signed char>(0);
    s.middle = middle ? *middle : LdB<signed char>(0);
    s.high = high ? *high : LdB<signed char>(0);
    Init(s);
    output_gain_enabled_ = output_gain_enabled != 0;
    // An attenuation of 6 dB gives about 0.5 and -6 dB about 2. With a null pointer the gain keeps
    // its initial 1.0.
    if (output_gain_enabled_ && attenuation_db)
        output_gain_ = static_cast<float>(1.0 / std::pow(10.0, *attenuation_db / 20.0));
}

CurveCompressorStream::CurveCompressorStream(const LSoundSource& input, const float table[kCurveTableSize],
                                             const CurveCompressorSettings& settings)
    : LSoundFilterSource(input)
{
    // The size is taken from the member: the parameter is really a pointer, and its sizeof would
    // be that of a pointer. The caller must supply a full table.
    std::memcpy(table_, table, sizeof table_);
    Init(settings);
}

// Shared tail of both constructors. The block size must be settled before the buffers are sized,
// and the input's position noted before the side chain is created.
void CurveCompressorStream::Init(const CurveCompressorSettings& s)
{
    // A substitute rate or channel count keeps the later divisions and buffer sizes valid, while
    // the bad status makes Read return silence.
    if (rate_ < 1) {
        rate_ = kDefaultSampleRate;
        SetStatus(kStreamBadFormat);
    }
    if (channels_ == 0) {
        channels_ = 1;
        SetStatus(kStreamBadFormat);
    }
    peak_bound_ = kPeakBound;
    bands_[0] = s.low;
    bands_[1] = s.middle;
    bands_[2] = s.high;
    window_ = s.window;
    block_mode_ = s.block_mode;
    attack_ = static_cast<int32_t>(s.attack);
    release_ = static_cast<int32_t>(s.release);
    channel_gains_.assign(channels_, 0.0f);

    // A window of 0 ms still moves on one frame at a time.
    const int64_t frames = MillisecondsToFrames(window_, rate_);
    block_ = std::clamp<LSoundTime>(frames, 1, kMaxBlockFrames);
    // A position at the block's end makes the first Read call Refill.
    position_ = block_;
    const size_t samples = static_cast<size_t>(block_ * channels_);
    dry_.assign(samples, 0.0f);
    dry_next_.assign(samples, 0.0f);
    side_block_.assign(samples, 0.0f);
    side_next_.assign(samples, 0.0f);

    const bool reads = !input_.IsEmpty() && input_->GetStatus() == kStreamOk;
    // The side chain reads ahead when built; the restart seeks both back.
    dry_position_ = side_position_ = input_.IsEmpty() ? 0 : input_->GetPosition();
    if (reads && GetStatus() == kStreamOk) {
        LEQCurve weighting;
        weighting.LogFrequencyScale = 1;
        const float gains[3] = {float(bands_[0].IsSilence() ? -127 : bands_[0].value),
                                float(bands_[1].IsSilence() ? -127 : bands_[1].value),
                                float(bands_[2].IsSilence() ? -127 : bands_[2].value)};
        // The repeated frequencies at 200 and 2000 Hz turn the curve into three flat bands with
        // steps between them, rather than slopes.
        const LEQPoint pts[6] = {{10.0f, gains[0]},   {200.0f, gains[0]},  {200.0f, gains[1]},
                                 {2000.0f, gains[1]}, {2000.0f, gains[2]}, {20000.0f, gains[2]}};
        weighting.PointCount = 6;
        std::copy(pts, pts + 6, weighting.Points);
        LFrequencyResponseProcess response;
        weighting.FillFrequencyResponse(response, rate_);
        response.CreateStream(side_, input_);
        has_side_ = side_->GetStatus() == kStreamOk;
    }
    lookahead_ = MillisecondsToFrames(s.lookahead, rate_);
}

float CurveCompressorStream::BlockLevel(const float* block) const
{
    const float m = MeanSquare(block, block_, channels_);
    // Silence, and a NaN mean, get the floor level instead of reaching the logarithm.
    if (!(m > 0.0f))
        return -127.0f;
    // The factor of 2 puts a full-scale sine, whose mean square is 0.5, at 0 dB.
    return 10.0f * std::log10(2.0f * m);
}

void CurveCompressorStream::ReadDry(float* into)
{
    if (input_.IsEmpty()) {
        std::fill(into, into + block_ * channels_, 0.0f);
        return;
    }
    // The side chain has moved the shared input since the last dry read, so the dry position is
    // restored first.
    input_->Seek(dry_position_);
    input_->Read(into, block_);
    dry_position_ = input_->GetPosition();
}

void CurveCompressorStream::ReadSide(float* into)
{
    if (!has_side_) {
        std::fill(into, into + block_ * channels_, 0.0f);
        return;
    }
    // The side chain continues from where it left the input.
    input_->Seek(side_position_);
    side_->Read(into, block_);
    side_position_ = input_->GetPosition();
}

void CurveCompressorStream::Refill()
{
    // After a seek the current block has to be read as well as the next one; otherwise the next
    // block of the last call becomes the current one.
    if (restart_) {
        ReadDry(dry_.data());
        if (has_side_) {
            // The filter's own seek refills its look-ahead from the new place.
            side_->Seek(side_position_ + lookahead_);
            side_->Read(side_block_.data(), block_);
            side_position_ = input_->GetPosition();
        } else {
            std::fill(side_block_.begin(), side_block_.end(), 0.0f);
        }
        if (block_mode_) {
            const float level = BlockLevel(side_block_.data());
            const float g = CurveGainDb(table_, level);
            // The first block takes its gain directly, with no attack or release limit, since
            // there is no earlier block to move from.
            previous_block_gain_ = gain_ = std::pow(10.0f, g / 20.0f);
            previous_level_ = level;
            previous_gain_ = g;
        }
        restart_ = false;
    } else {
        dry_.swap(dry_next_);
        side_block_.swap(side_next_);
        if (block_mode_)
            previous_block_gain_ = next_block_gain_;
    }
    ReadDry(dry_next_.data());
    ReadSide(side_next_.data());
    position_ = 0;
    if (!block_mode_)
        return;
    const float level = BlockLevel(side_next_.data());
    const float g = CurveGainDb(table_, level);
    // The attack limits every fall of the gain and the release every rise,
    // whichever way the level moved: keyed on the level alone, a level that
    // dips slightly under a loud block would let the gain drop at once, and a
    // steady level after a loud passage would let it jump back up.
    float chosen;
    if (g < previous_gain_)
        chosen = std::max(g, previous_gain_ - 10.0f * window_ / static_cast<float>(attack_));
    else
        chosen = std::min(g, previous_gain_ + 10.0f * window_ / static_cast<float>(release_));
    if (std::isnan(chosen))
        chosen = g;
    previous_level_ = level;
    previous_gain_ = chosen;
    next_block_gain_ = std::pow(10.0f, chosen / 20.0f);
    float end;
    LSoundTime ramp;
    // A falling gain covers 80% of the way within this block: from 1.0 towards 0.5 it ends at 0.6.
    // A rising one is slower: from 0.5, with a previous gain of 0.5 and a next of 0.7, it heads
    // for 0.6 over two blocks and ends at 0.55.
    if (gain_ > next_block_gain_) {
        end = next_block_gain_;
        ramp = block_ + block_ / 4;
    } else {
        end = (previous_block_gain_ + next_block_gain_) / 2.0f;
        ramp = 2 * block_;
    }
    // gain_ itself is not reset, so the ramp goes on from where the last block ended and there is
    // no jump at the border.
    increment_ = (end - gain_) / static_cast<float>(ramp);
}

void CurveCompressorStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int ch = channels_;
    if (GetStatus() != kStreamOk) {
        std::fill(buffer, buffer + frames * ch, 0.0f);
        return;
    }
    // Gain steps in dB per frame for peak mode. An attack of 20 ms at 48000 Hz gives about 0.0104
    // dB, which is 10 dB over 960 frames.
    const float a = 10.0f / static_cast<float>(attack_) * 1000.0f / static_cast<float>(rate_);
    const float r = 10.0f / static_cast<float>(release_) * 1000.0f / static_cast<float>(rate_);
    LSoundTime done = 0;
    while (done < frames) {
        if (position_ >= block_)
            Refill();
        // A piece ends at the block's end or the request's end, whichever comes first, so requests
        // need not match the block size.
        const LSoundTime n = std::min(block_ - position_, frames - done);
        const float* in = dry_.data() + position_ * ch;
        const float* side = side_block_.data() + position_ * ch;
        float* out = buffer + done * ch;
        if (block_mode_) {
            for (LSoundTime f = 0; f < n; ++f) {
                for (int c = 0; c < ch; ++c)
                    out[f * ch + c] = gain_ * in[f * ch + c];
                gain_ += increment_;
            }
        } else {
            for (LSoundTime f = 0; f < n; ++f) {
                for (int c = 0; c < ch; ++c) {
                    const float s = side[f * ch + c];
                    const float g = CurveGainDb(table_, 20.0f * std::log10(std::fabs(s)));
                    const float p = channel_gains_[c];
                    // A wanted gain more than one attack step below is approached by that step.
                    // Otherwise the gain goes straight to it, or rises by at most one release
                    // step.
                    const float next = (p - a < g) ? std::min(g, p + r) : p - a;
                    channel_gains_[c] = next;
                    out[f * ch + c] = std::pow(10.0f, next / 20.0f) * in[f * ch + c];
                }
            }
        }
        position_ += n;
        done += n;
    }
    if (output_gain_enabled_)
        for (LSoundTime i = 0; i < frames * ch; ++i)
            buffer[i] *= output_gain_;
}

LSoundTime CurveCompressorStream::GetPosition()
{
    if (input_.IsEmpty())
        return 0;
    // After Refill dry_position_ is two blocks past the start of the current one. With 960-frame
    // blocks, a start at 0 and position_ at 100, that is 1920 + 100 - 1920 = 100 before the
    // input's mapping.
    const LSoundTime offset = restart_ ? 0 : position_ - 2 * block_;
    return dry_position_ + input_->MapOffset(offset, dry_position_);
}

LSoundTime CurveCompressorStream::GetLength()
{
    if (input_.IsEmpty())
        return 0;
    const LSoundTime length = input_->GetLength();
    return input_->IsGrowing() ? length - 2 * block_ : length;
}

void CurveCompressorStream::Seek(LSoundTime frame)
{
    dry_position_ = side_position_ = frame;
    if (!input_.IsEmpty())
        input_->Seek(frame);
    // Marks the current block as used up, so the next Read refills. With restart_ set, that refill
    // reads both blocks anew and in block mode also sets the gain anew.
    position_ = block_;
    restart_ = true;
}
