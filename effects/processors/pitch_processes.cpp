/*
 * Provides the pitch shift and vocal reduction effects with their settings. The pitch shift runs
 * in two stages, a shifter followed by a time stretch whose factor is derived from the same ratio,
 * so that pitch changes while the length stays. Vocal reduction passes its settings on to its
 * source, and a loader fills them from the settings store.
 */
#include "effects/processors/pitch_processes.h"

#include "audio/stream/rate_relabel.h"
#include "audio/stream/time_stretch.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "core/settings/settings_store.h"
#include "effects/processors/chunk_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint16_t kRatioChunk = 8192;
constexpr double kLowestRatio = 0.1;

} // namespace

double PitchShiftProcess::SpeedFactor(int32_t rate, double ratio)
{
    if (rate <= 0 || !(ratio > 0.0))
        return 1.0;
    // The divided rate is cut to whole Hz before it becomes a factor: 44100 at ratio 1.3 gives
    // 33923 / 44100, slightly less than 1 / 1.3.
    return std::trunc(double(rate) / ratio) / double(rate);
}

void PitchShiftProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    // Written as a negated comparison so that NaN is caught along with 0 and negative ratios. The
    // raised value stays in the member, so later reads and saves see it too.
    if (!(ratio >= kLowestRatio))
        ratio = kLowestRatio;
    LSoundSource pitched;
    PitchShifterProcess(ratio, uint8_t(option == 0)).CreateStream(pitched, input);
    // The option keeps the speed change's length on its own time line, so
    // the result is as long as the input.
    CreateTimeStretchSource(out, pitched, SpeedFactor(pitched->GetRate(), ratio), option);
}

void PitchShiftProcess::GetName(char* text, size_t size) const
{
    CopyEffectName(text, size, "Pitch Shifter");
}

LSoundProcess* PitchShiftProcess::Clone() const
{
    return new PitchShiftProcess(ratio, option);
}

void PitchShiftProcess::SetParam(int32_t index, const void* value)
{
    // Copies as many bytes as the member has, so value must point to the same type. The range is
    // not checked here; CreateStream raises ratios that are too low.
    if (index == 0 && value)
        std::memcpy(&ratio, value, sizeof ratio);
}

void PitchShiftProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    if (index != 0)
        return;
    info.SetReal(LSoundProcessParamInfo::kReal, 0.6, 2.0, "Pitch Shift", "");
    info.current.Put(ratio);
}

void PitchShiftProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    // Stored in single precision, so 1.1 comes back as roughly 1.10000002. The option is not
    // written beside it, and ReadSettings leaves it as it is.
    writer.WriteFloat(kRatioChunk, float(ratio));
}

void PitchShiftProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        if (c.id != kRatioChunk)
            return false;
        ratio = ChunkFloatOrZero(reader, c);
        return true;
    });
}

void PitchShiftProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    LPlainChunkRun run(reader, it);
    run.Next(); // the chunk before the ratio
    ratio = run.Float();
}

void PitchShiftProcess::SetDefaults()
{
    ratio = 1.0;
    option = 0;
}

void ReduceVocalsProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    CreateVocalReductionSource(out, input, settings);
}

void LoadReduceVocalsSettings(ReduceVocalsProcess& process)
{
    const char* section = "RemVocal";
    // Clamping comes before the narrowing casts, which would otherwise wrap: a stored 200 would
    // turn into a pan of -56.
    process.settings.pan = int8_t(std::clamp(ReadSettingInt(section, "PanPos", 0), -128, 127));
    process.settings.width = uint8_t(std::clamp(ReadSettingInt(section, "PanWidth", 10), 0, 255));
    const int32_t level = ReadSettingInt(section, "VocalLevel", -35);
    // The lower end is -127 rather than the type's -128: -126 is kept, and anything below it
    // becomes -127.
    process.settings.level = int8_t(level > 127 ? 127 : level < -126 ? -127 : level);
    process.settings.bass = uint16_t(std::clamp(ReadSettingInt(section, "BassLimit", 120), 0, 65535));
}
