/*
 * Keeps a delay and a gain and leaves the sound itself to a FlangerProcess set up without
 * modulation. The same two values pass through every other method: parameter access by index,
 * saving and loading as two chunks, and a small preset table. Presets are not remembered by number
 * but recognised by comparing values.
 */
#include "effects/plugins/chain/phaser_process.h"

#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "effects/processors/flanger.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

struct PhaserPreset
{
    const char* name;
    uint32_t delay;
    uint32_t gain;
};

// GetPresetCount returns a fixed 3, so it has to change along with this table.
const PhaserPreset kPhaserPresets[] = {{"Strong", 3, 100}, {"Medium", 5, 50}, {"Soft", 7, 50}};

} // namespace

void PhaserProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    // The flanger is a local filled from the present values, so a later SetParam does not reach a
    // stream already made.
    FlangerProcess flanger;
    flanger.delay_ms = int32_t(delay);
    flanger.frequency = 0.0;
    flanger.depth_percent = 0;
    flanger.gain_percent = int32_t(gain);
    flanger.CreateStream(out, input);
}

void PhaserProcess::GetName(char* text, size_t size) const
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "Phaser");
}

LSoundProcess* PhaserProcess::Clone() const
{
    // A field added to the class must be copied here as well.
    auto* copy = new PhaserProcess;
    copy->delay = delay;
    copy->gain = gain;
    return copy;
}

void PhaserProcess::SetParam(int32_t index, const void* v)
{
    if (!v)
        return;
    // Copies four bytes as they come, whatever the pointer's alignment. Keeping to the limits
    // given by GetParamInfo is up to the caller.
    if (index == 0)
        std::memcpy(&delay, v, sizeof delay);
    else if (index == 1)
        std::memcpy(&gain, v, sizeof gain);
}

void PhaserProcess::GetParamInfo(int32_t index, LSoundProcessParamInfo& info) const
{
    if (index == 0) {
        info.Set(LSoundProcessParamInfo::kInteger, 0, 10, "Delay", "ms");
        info.current.Put(delay);
    } else if (index == 1) {
        info.Set(LSoundProcessParamInfo::kInteger, 0, 100, "Gain", "%");
        info.current.Put(gain);
    }
}

void PhaserProcess::WriteSettings(LSDFWriter& writer) const
{
    WriteHeader(writer);
    // Delay goes before gain, the order in which ReadSettingsPositional takes them.
    writer.WriteUInt32(kDelayChunk, delay);
    writer.WriteUInt32(kGainChunk, gain);
}

void PhaserProcess::ReadSettings(LSDFReader& reader, const LSDFChunk& level)
{
    // Chunks are matched by id, so their order does not matter, and a value whose chunk is absent
    // stays as it was.
    ReadLevel(reader, level, [this, &reader](const LSDFChunk& c) {
        if (c.id == kDelayChunk)
            ReadChunkValue(reader, c, &delay);
        else if (c.id == kGainChunk)
            ReadChunkValue(reader, c, &gain);
        else
            return false;
        return true;
    });
}

void PhaserProcess::ReadSettingsPositional(LSDFReader& reader, LSDFChunkIterator& it)
{
    bool have = it.HasCurrent();
    uint32_t v = 0;
    delay = have && ReadChunkValue(reader, it.Current(), &v) ? v : 0;
    // Moves on even if the delay could not be read, so the gain still comes from the second chunk.
    // A lone delay chunk of 7 gives delay 7 and gain 7; no chunk at all gives 0 and 0.
    have = have && it.Next();
    gain = have && ReadChunkValue(reader, it.Current(), &v) ? v : delay;
}

void PhaserProcess::GetPresetName(int32_t index, char* name) const
{
    if (!name)
        return;
    // An index outside the table yields an empty name.
    name[0] = 0;
    if (index >= 0 && index < int32_t(std::size(kPhaserPresets)))
        std::snprintf(name, kPresetNameSize, "%s", kPhaserPresets[index].name);
}

void PhaserProcess::ApplyPreset(int32_t index)
{
    if (index < 0 || index >= int32_t(std::size(kPhaserPresets)))
        return;
    delay = kPhaserPresets[index].delay;
    gain = kPhaserPresets[index].gain;
}

int32_t PhaserProcess::FindMatchingPreset() const
{
    // Both values must match exactly. The defaults, 5 and 100, match no preset, since Medium has 5
    // and 50.
    for (int32_t i = 0; i < int32_t(std::size(kPhaserPresets)); ++i)
        if (kPhaserPresets[i].delay == delay && kPhaserPresets[i].gain == gain)
            return i;
    return kNoMatchingPreset;
}

void PhaserProcess::SetDefaults()
{
    // The same values as the member initialisers, so a new effect and a reset one agree.
    delay = 5;
    gain = 100;
}
