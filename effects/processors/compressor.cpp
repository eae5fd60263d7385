#include "effects/processors/compressor.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

enum : uint16_t
{
    kOldThresholdChunk = 8192, // u32 amplitude, 2^-24 units (at the effect's own level)
    kFactorChunk = 8193,       // f32
    kAttackChunk = 8194,       // u32 ms
    kOldLimitChunk = 8195,     // u32 amplitude, 2^-24 units
    kThresholdChunk = 8196,    // f32 amplitude
    kLimitChunk = 8197,        // f32 amplitude
    kReleaseChunk = 8198,      // u32 ms
};

// Above the limit the output stays at the limit's level: -1 dB per dB.
constexpr double kTailStep = 0.8913;

// A short body reads as 0.
float ChunkFloat(LSDFReader& reader, const LSDFChunk& chunk)
{
    float v = 0.0f;
    if (!ReadChunkValue(reader, chunk, &v))
        return 0.0f;
    return v;
}

uint32_t ChunkU32(LSDFReader& reader, const LSDFChunk& chunk)
{
    uint32_t v = 0;
    if (!ReadChunkValue(reader, chunk, &v))
        return 0;
    return v;
}

LdB<signed char> FixedPointLevel(uint32_t v)
{
    return LdB<signed char>::FromAmplitude(static_cast<double>(v) * 0x1p-24);
}

signed char ToWholeDb(float v)
{
    // Nearest whole dB, halves away from zero; silence at -127 and below.
    const float r = std::round(v);
    if (r >= 127.0f)
        return 127;
    if (r <= -127.0f)
        return LdB<signed char>::kSilence;
    return static_cast<signed char>(r);
}

} // namespace

// --- stream ---

CompressorStream::CompressorStream(const LSoundSource& input, LdB<signed char> threshold, double factor,
                                   LdB<signed char> limit, int32_t attack, int32_t release)
    : LSoundFilterSource(input), attack_(attack), release_(release)
{
    if (rate_ < 1) {
        rate_ = kDefaultSampleRate;
        SetStatus(kStreamBadFormat);
    }
    if (channels_ == 0) {
        channels_ = 1;
        SetStatus(kStreamBadFormat);
    }
    if (input.IsEmpty() || input->GetStatus() != kStreamOk)
        SetStatus(kStreamInputMissing);
    peak_bound_ = kPeakBound;

    // Below the threshold one boost; from the threshold to the limit the
    // boost falls by the ratio per dB; above the limit -1 dB per dB.
    const int t = threshold.value;
    const int l = limit.value;
    const int d = std::clamp(l - t, -127, 127);
    double g = std::pow(factor, -static_cast<double>(d));
    int i = 0;
    for (; i <= t + 127 && i < 256; ++i)
        table_[i] = static_cast<float>(g);
    for (; i <= l + 127 && i < 256; ++i) {
        table_[i] = static_cast<float>(g);
        g *= factor;
    }
    for (; i < 256; ++i) {
        table_[i] = static_cast<float>(g);
        g *= kTailStep;
    }

    // At least one frame, or Read would never move on.
    block_ = std::clamp<LSoundTime>(rate_ / 50, 1, kMaxBlockFrames);
    current_.assign(static_cast<size_t>(block_ * channels_), 0.0f);
    lookahead_.assign(static_cast<size_t>(block_ * channels_), 0.0f);
    position_ = block_;
}

LdB<signed char> CompressorStream::BlockLevel(const float* block) const
{
    const LSoundTime n = block_ * channels_;
    double sum = 0.0;
    for (LSoundTime i = 0; i < n; ++i)
        sum += static_cast<double>(block[i]) * block[i];
    const double m = sum / static_cast<double>(n);
    if (!(m > 0.0))
        return LdB<signed char>(LdB<signed char>::kSilence);
    // A full-scale sine measures 0 dB.
    const double level = std::trunc(10.0 * std::log10(2.0 * m));
    if (level > 127.0)
        return LdB<signed char>(127);
    if (level <= -127.0)
        return LdB<signed char>(LdB<signed char>::kSilence);
    return LdB<signed char>(static_cast<signed char>(level));
}

LdB<signed char> CompressorStream::TableGain(LdB<signed char> level) const
{
    const int index = std::max<int>(level.value, LdB<signed char>::kSilence) + 128;
    return LdB<signed char>::FromAmplitude(table_[index]);
}

void CompressorStream::ReadBlock(float* into)
{
    if (input_.IsEmpty())
        std::fill(into, into + block_ * channels_, 0.0f);
    else
        input_->Read(into, block_);
}

void CompressorStream::Refill()
{
    if (priming_) {
        ReadBlock(current_.data());
        const LdB<signed char> level = BlockLevel(current_.data());
        const LdB<signed char> gain = TableGain(level);
        start_gain_ = gain_ = gain.Amplitude();
        target_gain_ = gain_;
        increment_ = 0.0f;
        previous_level_ = level;
        previous_gain_ = gain;
        priming_ = false;
    } else {
        current_.swap(lookahead_);
        start_gain_ = target_gain_;
    }
    const LSoundTime remaining =
        input_.IsEmpty() ? 0 : input_->GetLength() - input_->GetPosition();
    ReadBlock(lookahead_.data());
    if (remaining >= block_) {
        // The ramp over this block aims at what the block after it needs.
        const LdB<signed char> level = BlockLevel(lookahead_.data());
        const LdB<signed char> table = TableGain(level);
        float next;
        if (level.value < previous_level_.value)
            next = std::min(static_cast<float>(table.value),
                            static_cast<float>(previous_gain_.value) +
                                static_cast<float>(kBlockMs) / static_cast<float>(release_) * 10.0f);
        else
            next = std::max(static_cast<float>(table.value),
                            static_cast<float>(previous_gain_.value) -
                                static_cast<float>(kBlockMs) / static_cast<float>(attack_) * 10.0f);
        const LdB<signed char> chosen(ToWholeDb(next));
        previous_level_ = level;
        previous_gain_ = chosen;
        target_gain_ = chosen.Amplitude();
        const float b = static_cast<float>(block_);
        if (gain_ > target_gain_)
            increment_ = (target_gain_ - gain_) / static_cast<float>(block_ + block_ / 4);
        else
            increment_ = ((target_gain_ + start_gain_) / 2.0f - gain_) / (2.0f * b);
    } else {
        // Less than a block of input is left: hold the gain rather than let
        // the last ramp run on past its target (a falling ramp would cross 0).
        increment_ = 0.0f;
        target_gain_ = gain_;
    }
    position_ = 0;
}

void CompressorStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int ch = channels_;
    if (GetStatus() != kStreamOk) {
        std::fill(buffer, buffer + frames * ch, 0.0f);
        return;
    }
    LSoundTime done = 0;
    while (done < frames) {
        const LSoundTime n = std::min(block_ - position_, frames - done);
        const float* in = current_.data() + position_ * ch;
        float* out = buffer + done * ch;
        for (LSoundTime f = 0; f < n; ++f) {
            for (int c = 0; c < ch; ++c)
                out[f * ch + c] = in[f * ch + c] * gain_;
            gain_ += increment_;
        }
        position_ += n;
        done += n;
        if (position_ >= block_)
            Refill();
    }
}

LSoundTime CompressorStream::GetPosition()
{
    const LSoundTime input = input_.IsEmpty() ? 0 : input_->GetPosition();
    if (priming_)
        return input;
    return input - 2 * block_ + position_;
}

LSoundTime CompressorStream::GetLength()
{
    if (input_.IsEmpty())
        return 0;
    const LSoundTime length = input_->GetLength();
    return input_->IsGrowing() ? length - 2 * block_ : length;
}

void CompressorStream::Seek(LSoundTime frame)
{
    LSoundFilterSource::Seek(frame);
    position_ = block_;
    priming_ = true;
}

// --- effect object ---

double CompressorProcess::FactorOfRatio(double ratio)
{
    return std::pow(10.0, -ratio / 20.0);
}

void CompressorProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    if (bypass || (threshold.value >= 0 && limit.value >= 0 && factor == 1.0)) {
        out = input;
        return;
    }
    out = LSoundSource(new CompressorStream(input, threshold, factor, limit, static_cast<int32_t>(attack),
                                            static_cast<int32_t>(release)));
}

void CompressorProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "Compressor");
}

LSoundProcess* CompressorProcess::Clone() const
{
    auto* copy = new CompressorProcess;
    copy->threshold = threshold;
    copy->factor = factor;
    copy->attack = attack;
    copy->release = release;
    copy->limit = limit;
    return copy;
}

void CompressorProcess::SetParam(int32_t index, const void* value)
{
    if (!value)
        return;
    switch (index) {
    case 0: {
        signed char v;
        std::memcpy(&v, value, 1);
        threshold = LdB<signed char>(v);
        break;
    }
    case 1: {
        double r;
        std::memcpy(&r, value, sizeof r);
        factor = FactorOfRatio(r);
        break;
    }
    case 2:
    case 4: {
        int32_t ms;
        std::memcpy(&ms, value, sizeof ms);
        (index == 2 ? attack : release) = ms;
        break;
    }
    case 3: {
        signed char v;
        std::memcpy(&v, value, 1);
        limit = LdB<signed char>(v);
        break;
    }
    default:
        break;
    }
}

void CompressorProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    switch (index) {
    case 0:
        info.Set(LSoundProcessParamInfo::kDecibel, -60, 0, "Threshold", "dB");
        info.current.Put<int32_t>(threshold.value);
        break;
    case 1: {
        info.SetReal(LSoundProcessParamInfo::kReal, 1.0, 5.0, "Ratio", "");
        const double r = -20.0 * std::log10(factor);
        info.current.Put<double>(r > 1.0 ? std::min(r, 5.0) : 1.0);
        break;
    }
    case 2:
        info.Set64(LSoundProcessParamInfo::kInteger64, 1, 1000, "Attack Time", "ms");
        info.current.Put<int64_t>(attack);
        break;
    case 3:
        info.Set(LSoundProcessParamInfo::kDecibel, -60, 0, "Limit", "dB");
        info.current.Put<int32_t>(limit.value);
        break;
    case 4:
        info.Set64(LSoundProcessParamInfo::kInteger64, 1, 1000, "Release Time", "ms");
        info.current.Put<int64_t>(release);
        break;
    default:
        break;
    }
}

void CompressorProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    writer.WriteFloat(kThresholdChunk, threshold.Amplitude());
    writer.WriteFloat(kFactorChunk, static_cast<float>(factor));
    writer.WriteUInt32(kAttackChunk, static_cast<uint32_t>(attack));
    writer.WriteUInt32(kReleaseChunk, static_cast<uint32_t>(release));
    writer.WriteFloat(kLimitChunk, limit.Amplitude());
}

void CompressorProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        switch (c.id) {
        case kThresholdChunk:
            threshold = LdB<signed char>::FromAmplitude(ChunkFloat(reader, c));
            return true;
        case kLimitChunk:
            limit = LdB<signed char>::FromAmplitude(ChunkFloat(reader, c));
            return true;
        case kOldThresholdChunk:
            threshold = FixedPointLevel(ChunkU32(reader, c));
            return true;
        case kOldLimitChunk:
            limit = FixedPointLevel(ChunkU32(reader, c));
            return true;
        case kFactorChunk:
            factor = ChunkFloat(reader, c);
            return true;
        case kAttackChunk:
            attack = ChunkU32(reader, c);
            return true;
        case kReleaseChunk:
            release = ChunkU32(reader, c);
            return true;
        default:
            return false;
        }
    });
}

void CompressorProcess::ReadFourChunks(LSDFReader& reader, LSDFChunkIterator& it, bool signed_attack)
{
    if (!it.HasCurrent())
        return;
    threshold = LdB<signed char>::FromAmplitude(ChunkFloat(reader, it.Current()));
    if (!it.Next())
        return;
    factor = ChunkFloat(reader, it.Current());
    if (!it.Next())
        return;
    const uint32_t a = ChunkU32(reader, it.Current());
    attack = signed_attack ? static_cast<int64_t>(static_cast<int32_t>(a)) : static_cast<int64_t>(a);
    if (!it.Next())
        return;
    limit = LdB<signed char>::FromAmplitude(ChunkFloat(reader, it.Current()));
}

void CompressorProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    ReadFourChunks(reader, it, true);
}

void CompressorProcess::ReadLegacySettings(LSDFReader& reader, LSDFChunkIterator& it)
{
    ReadFourChunks(reader, it, false);
}

const std::vector<CompressorProcess::Preset>& CompressorProcess::Presets() const
{
    if (!presets_) {
        presets_ = std::make_unique<std::vector<Preset>>();
        // Limits above the parameter range: blocks are measured against a
        // full-scale sine and may read above 0 dB.
        Preset voice{1.0f, LdB<signed char>(-10), LdB<signed char>(4), 100, 500, {}};
        std::snprintf(voice.name, sizeof voice.name, "%s", "General Voice Level");
        Preset advert{1.0f, LdB<signed char>(-6), LdB<signed char>(3), 100, 500, {}};
        std::snprintf(advert.name, sizeof advert.name, "%s", "TV / Radio Advertisement");
        presets_->push_back(voice);
        presets_->push_back(advert);
    }
    return *presets_;
}

void CompressorProcess::GetPresetName(int32_t index, char* name) const
{
    const auto& list = Presets();
    if (name && index >= 0 && index < static_cast<int32_t>(list.size()))
        std::snprintf(name, kPresetNameSize, "%s", list[static_cast<size_t>(index)].name);
}

void CompressorProcess::ApplyPreset(int32_t index)
{
    const auto& list = Presets();
    if (index < 0 || index >= static_cast<int32_t>(list.size()))
        return;
    const Preset& p = list[static_cast<size_t>(index)];
    threshold = p.threshold;
    limit = p.limit;
    attack = p.attack;
    release = p.release;
    factor = FactorOfRatio(p.ratio);
}

int32_t CompressorProcess::FindMatchingPreset() const
{
    const auto& list = Presets();
    for (size_t i = 0; i < list.size(); ++i) {
        const Preset& p = list[i];
        if (p.threshold.value == threshold.value && p.attack == attack && p.release == release &&
            p.limit.value == limit.value && std::fabs(FactorOfRatio(p.ratio) - factor) <= 0.01)
            return static_cast<int32_t>(i);
    }
    return kNoMatchingPreset;
}

void CompressorProcess::SetDefaults()
{
    threshold = LdB<signed char>(-60);
    factor = FactorOfRatio(1.0);
    attack = 20;
    release = 500;
    limit = LdB<signed char>(0);
}
