/*
 * Turns the type id of a chain entry into a new effect object by searching one table of ids and
 * creator functions. The two end markers give null, and an id the table lacks gives an object that
 * just carries the id, so callers can tell the end of a level from an effect that is not known.
 * The placeholder for hosted plug-ins adds its own cloning, so that copies stay placeholders.
 */
#include "effects/processors/effect_registry.h"

#include "audio/stream/chorus.h"
#include "audio/stream/one_pole_filter.h"
#include "audio/stream/rate_relabel.h"
#include "audio/stream/voice_pitch_shift.h"
#include "effects/framework/base/channel_gain.h"
#include "effects/plugins/chain/phaser_process.h"
#include "effects/plugins/vst/vst_plugin_process.h"
#include "effects/processors/amplify.h"
#include "effects/processors/band_eq.h"
#include "effects/processors/click_removal.h"
#include "effects/processors/compressor.h"
#include "effects/processors/de_esser.h"
#include "effects/processors/delay_echo.h"
#include "effects/processors/distortion.h"
#include "effects/processors/doppler.h"
#include "effects/processors/equalizer.h"
#include "effects/processors/flanger.h"
#include "effects/processors/graphic_compressor.h"
#include "effects/processors/modulation.h"
#include "effects/processors/multiband_gate.h"
#include "effects/processors/noise_gate.h"
#include "effects/processors/pitch_processes.h"
#include "effects/processors/radio_effects.h"
#include "effects/processors/reverb.h"
#include "effects/processors/three_band_eq.h"
#include "effects/processors/visual_eq.h"

namespace {

// One row of the table. Ids are matched by value, not by place, so gaps such as 18 or 34 to 38
// need no filler rows, but each id must appear once because the first match wins.
struct EffectType
{
    uint32_t id;
    // A plain function pointer, so the lambdas in the table cannot capture anything; whatever an
    // effect needs at creation must be a constant or be fetched inside the call, as the row for
    // type 5 does.
    LSoundProcess* (*create)();
};

// Rows for the effects that are here; every other id is kept as unknown.
const EffectType kEffectTypes[] = {
    {1, []() -> LSoundProcess* { return new AmplifyProcess; }},
    {2, []() -> LSoundProcess* { return new CompressorProcess; }},
    {3, []() -> LSoundProcess* { return new EchoProcess; }},
    {4, []() -> LSoundProcess* { return new ChorusProcess(40, 0.5, 5, 70); }},
    {5, []() -> LSoundProcess* { return DistortionProcess::CreateFromSettings(); }},
    {6, []() -> LSoundProcess* { return new HighPassProcess; }},
    {7, []() -> LSoundProcess* { return new FlangerProcess; }},
    {8, []() -> LSoundProcess* { return new ReverbProcess; }},
    {9, []() -> LSoundProcess* { return new EqualizerProcess; }},
    {10, []() -> LSoundProcess* { return new ParametricEQProcess; }},
    {11, []() -> LSoundProcess* { return new GraphicEQProcess; }},
    {12, []() -> LSoundProcess* { return new VisualEQProcess; }},
    {13, []() -> LSoundProcess* { return new PitchShifterProcess(1.0, 0); }},
    {14, []() -> LSoundProcess* { return new PitchShiftProcess(1.0, 1); }},
    {15, []() -> LSoundProcess* { return new LowPassProcess; }},
    {16, []() -> LSoundProcess* { return new ThreeBandEQBaseProcess; }},
    {17, []() -> LSoundProcess* { return new ThreeBandEQProcess(0, 0, 0); }},
    {19, []() -> LSoundProcess* { return new TremoloProcess; }},
    {20, []() -> LSoundProcess* { return new VibratoProcess; }},
    {21, []() -> LSoundProcess* { return new DopplerProcess; }},
    {22, []() -> LSoundProcess* { return new WahWahProcess; }},
    {23, []() -> LSoundProcess* { return new GraphicCompressorProcess; }},
    {24, []() -> LSoundProcess* { return new VoicePitchShifterProcess; }},
    {27, []() -> LSoundProcess* { return new PhaserProcess; }},
    {28, []() -> LSoundProcess* { return new AMRadioProcess; }},
    {29, []() -> LSoundProcess* { return new TelephoneProcess; }},
    {30, []() -> LSoundProcess* { return new NoiseGateProcess; }},
    {31, []() -> LSoundProcess* { return new MultibandNoiseGatingProcess; }},
    {32, []() -> LSoundProcess* { return new ClickPopRemovalProcess; }},
    {33, []() -> LSoundProcess* { return new DeEsserProcess; }},
    {39, []() -> LSoundProcess* { return new ChannelGainProcess; }},
    {40, []() -> LSoundProcess* { return new DelayProcess; }},
    {kAudioUnitPluginType,
     []() -> LSoundProcess* { return new PluginPlaceholderProcess(kAudioUnitPluginType); }},
    // Loads nothing until its settings name a plug-in the user's search validated.
    {kVSTPluginType, []() -> LSoundProcess* { return VSTPluginProcess::Unloaded(""); }},
};

} // namespace

LSoundProcess* CreateSoundProcess(uint32_t type)
{
    // Tested before the search, since these ids have no row and would otherwise come back as an
    // UnknownProcess, hiding the end of the level.
    if (type == kNoEffectType || type == kEndOfChainType)
        return nullptr;
    for (const EffectType& row : kEffectTypes)
        if (row.id == type)
            return row.create();
    // Reached for id 18, for example, which has no row.
    return new UnknownProcess(type);
}

LSoundProcess* PluginPlaceholderProcess::Clone() const
{
    // Built as this class rather than as its base, so that the copy keeps the IsUsable override
    // and stays out of the chain streams. The type id goes through the constructor and the chunks
    // are copied separately.
    auto* copy = new PluginPlaceholderProcess(TypeId());
    CopyChunksTo(*copy);
    return copy;
}
