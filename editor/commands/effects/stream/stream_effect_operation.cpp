#include "editor/commands/effects/stream/stream_effect_operation.h"

#include "audio/storage/cache_streams.h"
#include "audio/stream/band_pass.h"
#include "audio/stream/biquad.h"
#include "audio/stream/channel_convert.h"
#include "audio/stream/channel_difference.h"
#include "audio/stream/peak_limiter.h"
#include "audio/stream/rate_relabel.h"
#include "audio/stream/resample.h"
#include "audio/stream/sound_process.h"
#include "audio/stream/surround.h"
#include "audio/stream/time_stretch.h"
#include "core/threads/task_context.h"
#include "effects/framework/base/drc_settings.h"
#include "effects/processors/click_removal.h"
#include "effects/processors/delay_echo.h"
#include "effects/processors/equalizer.h"
#include "effects/processors/multiband_gate.h"
#include "effects/processors/pitch_processes.h"
#include "effects/processors/radio_effects.h"
#include "effects/processors/room_reverb.h"

#include <algorithm>

namespace {

// Both channels of a stereo stream with their sign turned.
class PhaseInvertSource : public LSoundFilterSource
{
public:
    using LSoundFilterSource::LSoundFilterSource;
    void Read(float* buffer, LSoundTime frames) override
    {
        input_->Read(buffer, frames);
        for (LSoundTime i = 0; i < frames * channels_; ++i)
            buffer[i] = -buffer[i];
    }
};

bool IsStereo(const LSoundSource& input)
{
    return !input.IsEmpty() && input->GetStatus() == kStreamOk && input->GetChannels() == 2;
}

} // namespace

void KRStreamEffectOperation::WrapStream(LTaskContext*, LSoundSource& out, const LSoundSource& input)
{
    CreateStream(out, input);
}

int KRStreamEffectOperation::Process(LTaskContext* task, LCutListAudio* sound)
{
    if (!sound)
        return kEffectFailed;
    LSoundSource input, stream;
    CreateCutListSource(input, *sound);
    if (task && task->IsCancelled())
        return kEffectCancelled;
    WrapStream(task, stream, input);
    if (task && task->IsCancelled())
        return kEffectCancelled;
    if (stream.IsEmpty() || stream->GetStatus() != kStreamOk)
        return kEffectFailed;
    LCutListAudio rendered;
    const int status = RenderStreamToAudio(task, {&rendered, stream.Get()});
    if (status != 0)
        return status;
    *sound = rendered;
    return kEffectDone;
}

int TrimSilencesOperation::Process(LTaskContext* task, LCutListAudio* sound)
{
    if (!settings || !sound)
        return kEffectFailed;
    return int(TrimSilences(task, {settings, sound}));
}

void NormalizeOperation::WrapStream(LTaskContext* task, LSoundSource& out, const LSoundSource& input)
{
    NormalizeJob job;
    static_cast<NormalizeSettings&>(job) = settings;
    out = input;
    job.stream = &out;
    if (NormalizeStream(task, &job) != 0)
        out.Reset(); // cancelled or not measurable: nothing to render
}

void EqualizeOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    if (!curve) {
        out.Reset();
        return;
    }
    MakeEqualizerStream(out, input, *curve);
}

void StereoPanOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    StereoPanProcess pan;
    if (points)
        pan.points = *points;
    pan.CreateStream(out, input);
}

void HighPassOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    HighPassBiquadProcess(cutoffHz).CreateStream(out, input);
}

void NoiseGateOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    NoiseGateFilterProcess process;
    process.values = values;
    process.CreateStream(out, input);
}

void ClickRepairOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    const ClickRepairParams defaults;
    const ClickRepairParams& p = params ? *params : defaults;
    ClickPopRemovalProcess process;
    process.sensitivity = p.sensitivity;
    process.max_length = p.maxLengthMs;
    process.CreateStream(out, input);
}

void EchoOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    EchoProcess echo;
    echo.gain = int32_t(gain);
    echo.time = std::clamp<int64_t>(timeMs, 1, 4000);
    echo.CreateStream(out, input);
}

void ReverbOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    RoomReverbProcess reverb;
    RoomReverbSettings& s = reverb.settings;
    s.decay_ms = decayMs;
    s.predelay_ms = predelayMs;
    s.diffusion = diffusion;
    s.band_limits = 20ull | 200ull << 16 | 800ull << 32 | 16000ull << 48;
    s.length_factors[0] = s.length_factors[1] = s.length_factors[2] = 1.0;
    s.wet = LdB<signed char>(wetDb);
    s.dry = LdB<signed char>(dryDb);
    reverb.CreateStream(out, input);
}

void AMRadioOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    AMRadioProcess().CreateStream(out, input);
}

void TelephoneOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    TelephoneProcess().CreateStream(out, input);
}

void NoiseLevelReductionOperation::BandLevels(int32_t level, LdB<signed char> out[4])
{
    const int32_t l = std::clamp(level, -127, 127);
    out[0] = LdB<signed char>(static_cast<signed char>(std::min(l + 3, 127)));
    out[1] = LdB<signed char>(static_cast<signed char>(l));
    out[2] = LdB<signed char>(static_cast<signed char>(std::max(l - 3, -127)));
    out[3] = LdB<signed char>(static_cast<signed char>(l));
}

void NoiseLevelReductionOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    NoiseReductionFilterProcess reduction;
    BandLevels(level, reduction.levels);
    reduction.CreateStream(out, input);
}

const char* SpeedPitchOperation::GetName() const
{
    switch (mode) {
    case 1:
        return "Speed Change";
    case 2:
        return "Pitch Change";
    default:
        return "Speed and Pitch Change";
    }
}

void SpeedPitchOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    const double f = percent / 100.0;
    switch (mode) {
    case 1:
        CreateTimeStretchSource(out, input, f, 1);
        break;
    case 2:
        // The shifter raises the pitch at the new speed; the speed change
        // brings the length back.
        PitchShiftProcess(std::max(0.1, f), 1).CreateStream(out, input);
        break;
    default:
        PitchShifterProcess(f, 1).CreateStream(out, input);
        break;
    }
}

void VocalRemovalOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    LSoundSource difference;
    CreateChannelDifferenceSource(difference, input);
    ConvertSourceFormat(difference->GetRate(), 2, difference);
    out = difference;
}

void ChannelSwapOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    if (!IsStereo(input)) {
        out.Reset();
        return;
    }
    const int32_t map[] = {1, 0};
    out = LSoundSource(new LChannelRouteSource(input, 2, map, 2));
}

void PhaseInversionOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    if (!IsStereo(input)) {
        out.Reset();
        return;
    }
    out = LSoundSource(new PhaseInvertSource(input));
}

void BandPassOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    BandPassProcess band;
    band.low_hz = double(lowHz);
    band.high_hz = double(highHz);
    band.sections = order;
    band.CreateStream(out, input);
}

void MultibandCompressorOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    MultibandCompressorProcess(&settings, 80).CreateStream(out, input);
}

void CompressorOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    if (!settings) {
        out.Reset();
        return;
    }
    BuildCompressorParameters(settings, flag, value).CreateStream(out, input);
}

void PeakLimiterOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    PeakLimiterProcess(threshold).CreateStream(out, input);
}

void EffectObjectOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    if (!effect) {
        out.Reset();
        return;
    }
    effect->CreateStream(out, input);
}

void ChorusOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    EffectObjectOperation::CreateStream(out, input);
    if (!out.IsEmpty() && out->GetStatus() == kStreamOk && !input.IsEmpty())
        ConvertSourceFormat(input->GetRate(), input->GetChannels(), out);
}

void PluginOperation::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    if (!effect || input.IsEmpty() || pluginChannels < 1 || pluginChannels >= input->GetChannels()) {
        EffectObjectOperation::CreateStream(out, input);
        return;
    }
    LSoundSource narrowed, processed;
    ChannelConvertProcess(uint8_t(pluginChannels)).CreateStream(narrowed, input);
    effect->CreateStream(processed, narrowed);
    ChannelConvertProcess(uint8_t(input->GetChannels())).CreateStream(out, processed);
}

PhaserOperation::PhaserOperation()
{
    process.delay_ms = 5;
    process.gain_percent = 100;
    process.frequency = 0.0;
    process.depth_percent = 0;
}
