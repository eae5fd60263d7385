// The effect command table and the stored values its rows read and write.

#include "app/mainwindow/commands/effect_commands.h"

#include "audio/storage/cache_streams.h"
#include "audio/stream/chorus.h"
#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_types.h"
#include "core/settings/settings_store.h"
#include "editor/commands/effects/noise_reduction.h"
#include "editor/commands/effects/sound_operations.h"
#include "editor/commands/effects/stream/chorus_operation.h"
#include "editor/commands/effects/stream/deesser_operation.h"
#include "editor/commands/effects/stream/distortion_operation.h"
#include "editor/commands/effects/stream/doppler_operation.h"
#include "editor/commands/effects/stream/flanger_operation.h"
#include "editor/commands/effects/stream/high_pass_operation.h"
#include "editor/commands/effects/stream/noise_gate_operation.h"
#include "editor/commands/effects/stream/noise_level_reduction_operation.h"
#include "editor/commands/effects/stream/phaser_operation.h"
#include "editor/commands/effects/stream/reverb_operation.h"
#include "editor/commands/effects/stream/speed_pitch_operation.h"
#include "editor/commands/effects/stream/tremolo_operation.h"
#include "editor/commands/effects/stream/vibrato_operation.h"
#include "editor/commands/effects/stream/wah_wah_operation.h"
#include "effects/processors/de_esser.h"
#include "effects/processors/delay_echo.h"
#include "effects/processors/distortion.h"
#include "effects/processors/level_measure.h"
#include "effects/processors/radio_effects.h"
#include "effects/processors/sound_process_multi.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One-letter names keep the table rows short: F, C and N fill the input column, T and P the undo
// column.
constexpr EffectInput F = EffectInput::kFrequencyAware;
constexpr EffectInput C = EffectInput::kCropped;
constexpr EffectInput N = EffectInput::kNone;
constexpr EffectUndo T = EffectUndo::kTransaction;
constexpr EffectUndo P = EffectUndo::kPoint;

// Needs the process made for EchoProcess::kTypeId, because the cast is unchecked, and both values
// present in the order of the echo row's settings, because the indexes are unchecked too. The
// row's defaults "50" and "1000" give gain 50 and time 1000; a text without a leading number gives
// 0.
void ConfigureEcho(LSoundProcess* process, const std::vector<std::string>& values)
{
    auto* echo = static_cast<EchoProcess*>(process);
    echo->gain = int32_t(strtol(values[0].c_str(), nullptr, 10));
    echo->time = strtoll(values[1].c_str(), nullptr, 10);
}

// Built on the first call and kept until the program ends, so pointers to its rows stay valid for
// callers of FindEffectCommandRow.
const std::vector<EffectCommandRow>& Rows()
{
    using D = EffectDialog;
    // The order of a row's settings is a contract: ReadEffectSettings returns the texts in that
    // order, and ConfigureEcho and CreateEffectRowOperation pick them by index. Inserting or
    // swapping a setting here means renumbering there. The titles are not unique ("Noise Gate"
    // stands at 4010 and 4043), so rows are told apart by id.
    static const std::vector<EffectCommandRow> rows = {
        {4003, 4003, C, D::kEqualizer, "Equalizer", P, "Equalizer", 0, nullptr, EffectStore::kOnConfirm, {}},
        {4004,
         4004,
         F,
         D::kEcho,
         "Echo",
         T,
         "CmEcho",
         EchoProcess::kTypeId,
         ConfigureEcho,
         EffectStore::kOnConfirm,
         {{"StoredValues", "EchoGain", "50"}, {"StoredValues", "EchoTime", "1000"}}},
        {4005,
         4005,
         F,
         D::kReverb,
         "Reverb",
         T,
         "CmReverb",
         0,
         nullptr,
         EffectStore::kOnConfirm,
         {{"StoredValues", "ReverbDecay", "250"},
          {"StoredValues", "ReverbPredelay", "25"},
          {"StoredValues", "ReverbDiffusion", "50"},
          {"StoredValues", "dbWet", "0"},
          {"StoredValues", "dbDry", "0"}}},
        {4008,
         4008,
         C,
         D::kEnvelope,
         "Envelope",
         P,
         "CmEnvelope",
         0,
         nullptr,
         EffectStore::kOnConfirm,
         {{"Settings", "EnvInterPolation", "0"}}},
        {4009,
         4009,
         N,
         D::kNone,
         "Automatic Gain Control",
         T,
         "AuGainCtrl",
         0,
         nullptr,
         EffectStore::kNever,
         {}},
        {4010,
         -1,
         N,
         D::kNoiseGateLevel,
         "Noise Gate",
         T,
         "NRdMulband",
         0,
         nullptr,
         EffectStore::kOnConfirm,
         {{"StoredValues", "NoiseGateLevel", "-30"}}},
        {4011,
         -1,
         F,
         D::kHighPass,
         "High-Pass Filter",
         T,
         "CmHighPass",
         0,
         nullptr,
         EffectStore::kOnConfirm,
         {{"StoredValues", "LowCutFreq", "250"}}},
        {4012,
         4012,
         F,
         D::kCompressor,
         "Dynamic Range Compressor",
         T,
         "Compressor",
         0,
         nullptr,
         EffectStore::kOnConfirm,
         {}},
        {4014,
         4014,
         C,
         D::kPitchSpeedProfile,
         "Pitch Speed Profile",
         P,
         "PtchSpdPrf",
         0,
         nullptr,
         EffectStore::kOnConfirm,
         {{"Settings", "PSProfile_Mode", "0"}}},
        {4015,
         4015,
         C,
         D::kSpeedAndPitch,
         "Speed and Pitch Change",
         P,
         "AdjSpdPtch",
         0,
         nullptr,
         EffectStore::kOnConfirm,
         {{"StoredValues", "ConstPitchSpeed", "100000"}}},
        {4016,
         -1,
         C,
         D::kSpeedChange,
         "Speed Change",
         P,
         "AdjustSpd",
         0,
         nullptr,
         EffectStore::kOnConfirm,
         {{"StoredValues", "ConstSpeed", "100000"}}},
        {4018, -1, N, D::kNone, "DC Offset Correction", P, "DCOffCorr", 0, nullptr, EffectStore::kNever, {}},
        {4019, 4019, N, D::kNone, "Reverse", T, "CmReverse", 0, nullptr, EffectStore::kNever, {}},
        {4023, 4023, C, D::kStereoPan, "Stereo Pan", P, "StereoPan", 0, nullptr, EffectStore::kOnConfirm, {}},
        {4024,
         4024,
         N,
         D::kNoiseProportion,
         "Noise Reduction (Auto Spectral Subtraction)",
         T,
         "NRdAuSpec",
         0,
         nullptr,
         EffectStore::kOnConfirm,
         {{"StoredValues", "SSNoiseThreshold", "30"}}},
        {4031,
         -1,
         C,
         D::kPhaser,
         "Phaser...",
         P,
         "CmPhaser",
         0,
         nullptr,
         EffectStore::kNever,
         {{"Phaser", "Time", "5"}, {"Phaser", "Gain", "100"}}},
        {4032,
         -1,
         C,
         D::kFlanger,
         "Flanger...",
         P,
         "CmFlanger",
         0,
         nullptr,
         EffectStore::kAfterSuccess,
         {{"Flanger", "FlangerDelayMS", "5"},
          {"Flanger", "FlangerModulation", "0.5"},
          {"Flanger", "FlangerDepth", "70"},
          {"Flanger", "FlangerGainPercent", "60"}}},
        {4033,
         -1,
         C,
         D::kVibrato,
         "Vibrato",
         P,
         "CmVibrato",
         0,
         nullptr,
         EffectStore::kAfterSuccess,
         {{"Vibrato", "VibratoModFreq", "10.0"}, {"Vibrato", "VibratoDepthSemiTones", "0.19"}}},
        {4034,
         -1,
         C,
         D::kTremolo,
         "Tremolo",
         P,
         "CmTremolo",
         0,
         nullptr,
         EffectStore::kAfterSuccess,
         {{"Tremolo", "TremoloModFreq", "5.0"}, {"Tremolo", "TremoloDepth", "50"}}},
        {4035,
         -1,
         C,
         D::kDoppler,
         "Doppler",
         P,
         "CmDoppler",
         0,
         nullptr,
         EffectStore::kAfterSuccess,
         {{"Doppler", "DopplerRelVelocity", "100.0"},
          {"Doppler", "DopplerRelListHorzPos", "10"},
          {"Doppler", "DopplerRelListVertPos", "10"},
          {"Doppler", "DopplerEnvChange", ""}}},
        {4036,
         -1,
         C,
         D::kWahWah,
         "Wah-Wah",
         P,
         "CmWahWah",
         0,
         nullptr,
         EffectStore::kAfterSuccess,
         {{"WahWah", "WahwahResonance", "80"},
          {"WahWah", "WahwahDepth", "100"},
          {"WahWah", "WahwahCenterFreq", "500"},
          {"WahWah", "WahwahWahFreq", "5.0"}}},
        {4037,
         4037,
         C,
         D::kChorus,
         "Chorus...",
         P,
         "CmChorus",
         0,
         nullptr,
         EffectStore::kAfterSuccess,
         {{"Chorus", "ChorusDelay", "40"},
          {"Chorus", "ChorusModHz", "0.5"},
          {"Chorus", "ChorusDepthPercent", "5"},
          {"Chorus", "ChorusGainPercent", "70"}}},
        {4038,
         -1,
         C,
         D::kDistortion,
         "Distortion...",
         P,
         "CmDistort",
         0,
         nullptr,
         EffectStore::kAfterSuccess,
         {{"Distortion", "DistortionDegree", "0.5"},
          {"Distortion", "DistortionLevel", "0.1"},
          {"Distortion", "DistortionGain", "100"}}},
        {4039,
         kNoOpenFileCheck,
         N,
         D::kNone,
         "AM Radio Effect",
         P,
         "AMRdoEff",
         AMRadioProcess::kTypeId,
         nullptr,
         EffectStore::kNever,
         {}},
        {4040,
         kNoOpenFileCheck,
         N,
         D::kNone,
         "Telephone Effect",
         P,
         "TlphoneEff",
         TelephoneProcess::kTypeId,
         nullptr,
         EffectStore::kNever,
         {}},
        {4043,
         4043,
         F,
         D::kNoiseGate,
         "Noise Gate",
         T,
         "NRdMulbdEx",
         0,
         nullptr,
         EffectStore::kOnConfirm,
         {{"NoiseGate", "Hold", "200"},
          {"NoiseGate", "Release", "0"},
          {"NoiseGate", "Attack", "0"},
          {"NoiseGate", "Threshold", "-30"},
          {"NoiseGate", "Attenuate", "-127"}}},
        {4045,
         -1,
         F,
         D::kLowPass,
         "Low-Pass Filter",
         T,
         "CmLowPass",
         0,
         nullptr,
         EffectStore::kAfterSuccess,
         {{"Settings", "LowPassFrequency", "1600"}}},
        {4047,
         -1,
         N,
         D::kDeEsser,
         "De-essing",
         P,
         "Deesser",
         0,
         nullptr,
         EffectStore::kNever,
         {{"Settings", "DeesserAuto", ""},
          {"Settings", "DeesserAnalysisFrequency", "2700"},
          {"Settings", "DeesserDetectionThreshold", "0.95"},
          {"Settings", "DeesserCompressionRate", "0.33"}}},
        {4082,
         4082,
         F,
         D::kMultibandCompressor,
         "Multiband Compressor",
         T,
         "MulBanComp",
         0,
         nullptr,
         EffectStore::kNever,
         {}},
        {4601,
         -1,
         F,
         D::kBandPass,
         "Band-Pass Filter",
         T,
         "CmBandPass",
         0,
         nullptr,
         EffectStore::kOnConfirm,
         {}},
    };
    return rows;
}

} // namespace

// Several command ids can start one effect; this maps the extra ones to the id that is looked up.
// One step is enough, as no result is itself an alias: 4067 becomes 4043 and 4043 stays. An id
// without an alias comes back unchanged. 4800 and 4801 lead to 4002 and 4001, which have no row in
// the table above.
int32_t EffectCommandAlias(int32_t id)
{
    switch (id) {
    case 4075:
        return 4003;
    case 4087:
        return 4019;
    case 4800:
        return 4002;
    case 4801:
        return 4001;
    case 4067:
        return 4043;
    default:
        return id;
    }
}

namespace {

// The fallback covers only a missing or empty text. Anything else is parsed: "12abc" gives 12,
// "abc" gives 0 and not the fallback, and a number too large for 64 bits stops at the limit.
int64_t ValueInt(const std::vector<std::string>& values, size_t i, int64_t fallback)
{
    return i < values.size() && !values[i].empty() ? strtoll(values[i].c_str(), nullptr, 10) : fallback;
}

// Clamped before the narrowing cast, so a stored 200 becomes 127 instead of wrapping to -56. The
// lower end here is -128, one below that of ClampDbByte.
LdB<signed char> ValueDb(const std::vector<std::string>& values, size_t i, int64_t fallback)
{
    return LdB<signed char>(static_cast<signed char>(std::clamp<int64_t>(ValueInt(values, i, fallback), -128, 127)));
}

// The same rule as ValueInt: a text that is there but holds no number gives 0, not the fallback.
// The result is not limited to a range.
double ValueDouble(const std::vector<std::string>& values, size_t i, double fallback)
{
    return i < values.size() && !values[i].empty() ? strtod(values[i].c_str(), nullptr) : fallback;
}

// Limits instead of wrapping: -5 becomes 0, and 70000 becomes 65535 where a bare cast would give
// 4464.
uint16_t ValueU16(const std::vector<std::string>& values, size_t i, int64_t fallback)
{
    return uint16_t(std::clamp<int64_t>(ValueInt(values, i, fallback), 0, UINT16_MAX));
}

// Here 3000000000 becomes 2147483647; a bare cast would turn it negative.
int32_t ValueI32(const std::vector<std::string>& values, size_t i, int64_t fallback)
{
    return int32_t(std::clamp<int64_t>(ValueInt(values, i, fallback), INT32_MIN, INT32_MAX));
}

// An object operation that owns its effect object.
template <class Operation> std::unique_ptr<KREffectOperation> WithObject(LSoundProcess* object)
{
    // The object lives in the derived part, which C++ destroys before the Operation base, so a
    // base destructor must not use `effect` any more.
    struct Owning : Operation
    {
        std::unique_ptr<LSoundProcess> owned;
    };
    auto op = std::make_unique<Owning>();
    // From here `owned` frees the object and `effect` is only a plain pointer to it. The caller
    // must not delete the object or hand the same one to a second operation.
    op->owned.reset(object);
    op->effect = object;
    return op;
}

// Shared by 4015 with mode 0 and 4016 with mode 1; both read a single value. The default 100000 is
// 100 percent, no change, and 94500 is 94.5, since the division is done in double and keeps the
// fraction.
std::unique_ptr<KREffectOperation> SpeedPitch(const std::vector<std::string>& values, int64_t mode)
{
    auto op = std::make_unique<SpeedPitchOperation>();
    // Stored in thousandths of a percent.
    op->percent = double(ValueInt(values, 0, 100000)) / 1000.0;
    op->mode = mode;
    return op;
}

} // namespace

// Takes the texts in the order of the row's settings. The fallbacks repeat the defaults of the
// table, so a short or empty list still gives a usable operation; change a default in both places.
// The id must be a row's own: aliases are not resolved here, so 4067 gives null where 4043 gives
// the noise gate.
std::unique_ptr<KREffectOperation> CreateEffectRowOperation(int32_t id, const std::vector<std::string>& values)
{
    switch (id) {
    case 4005: {
        auto op = std::make_unique<ReverbOperation>();
        op->decayMs = int32_t(ValueInt(values, 0, 250));
        op->predelayMs = int32_t(ValueInt(values, 1, 25));
        // The field is one byte, so 300 is held at 255 instead of wrapping to 44.
        op->diffusion = uint8_t(std::clamp<int64_t>(ValueInt(values, 2, 50), 0, 255));
        // Limited once more although ReadEffectSettings does so too, because the values may also
        // come from elsewhere, and a bare cast of 200 to int8_t would give -56.
        op->wetDb = int8_t(ClampDbByte(ValueInt(values, 3, 0)));
        op->dryDb = int8_t(ClampDbByte(ValueInt(values, 4, 0)));
        return op;
    }
    case 4009:
        return std::make_unique<AGCOperation>();
    case 4010: {
        auto op = std::make_unique<NoiseLevelReductionOperation>();
        op->level = int32_t(std::clamp<int64_t>(ValueInt(values, 0, -30), INT32_MIN, INT32_MAX));
        return op;
    }
    case 4024: {
        auto op = std::make_unique<AutoNoiseReductionOperation>();
        // The lower limit is 1, so a stored 0, or a text that parses to 0, becomes 1.
        op->percentile = uint8_t(std::clamp<int64_t>(ValueInt(values, 0, 30), 1, 100));
        return op;
    }
    case 4011: {
        auto op = std::make_unique<HighPassOperation>();
        op->cutoffHz = int32_t(ValueInt(values, 0, 250));
        return op;
    }
    case 4015:
        return SpeedPitch(values, 0);
    case 4016:
        return SpeedPitch(values, 1);
    case 4018:
        return std::make_unique<DCOffsetOperation>();
    case 4019:
        return std::make_unique<ReverseOperation>();
    case 4031: {
        // This operation holds its process as a member, so the values are set in place and nothing
        // has to be freed separately.
        auto op = std::make_unique<PhaserOperation>();
        op->process.delay_ms = ValueI32(values, 0, 5);
        op->process.gain_percent = ValueI32(values, 1, 100);
        return op;
    }
    case 4032: {
        // Unlike the phaser, this operation reaches its process through a pointer. The object is
        // therefore made on the heap, filled first and then given to WithObject, which ties its
        // life to the operation. The chorus, distortion and de-esser cases do the same.
        auto* flanger = new FlangerProcess;
        flanger->delay_ms = ValueI32(values, 0, 5);
        flanger->frequency = ValueDouble(values, 1, 0.5);
        flanger->depth_percent = ValueI32(values, 2, 70);
        flanger->gain_percent = ValueI32(values, 3, 60);
        return WithObject<FlangerOperation>(flanger);
    }
    case 4033: {
        auto op = std::make_unique<VibratoOperation>();
        op->process.frequency = ValueDouble(values, 0, 10.0);
        op->process.depth = ValueDouble(values, 1, 0.19);
        return op;
    }
    case 4034: {
        auto op = std::make_unique<TremoloOperation>();
        op->process.frequency = ValueDouble(values, 0, 5.0);
        op->process.depth = ValueU16(values, 1, 50);
        return op;
    }
    case 4035: {
        // The factor 5 / 18 turns km/h into metres per second: the default 100 becomes about 27.8.
        // The envelope test further down reads the first character of a text that may be empty; a
        // std::string gives a null character there, which is not '0', so the envelope stays on.
        auto op = std::make_unique<DopplerOperation>();
        // Stored in km/h.
        op->process.velocity = ValueDouble(values, 0, 100.0) * 5.0 / 18.0;
        op->process.horizontal = ValueU16(values, 1, 10);
        op->process.vertical = ValueU16(values, 2, 10);
        // Only a text starting with '0' turns the envelope off.
        op->process.envelope = values.size() > 3 && values[3][0] == '0' ? 0 : 1;
        return op;
    }
    case 4036: {
        auto op = std::make_unique<WahWahOperation>();
        op->process.resonance = ValueU16(values, 0, 80);
        op->process.depth = ValueU16(values, 1, 100);
        op->process.centre = ValueU16(values, 2, 500);
        op->process.wah_frequency = ValueDouble(values, 3, 5.0);
        return op;
    }
    case 4037:
        // The constructor takes its arguments by position, in the order of the row's settings:
        // delay, modulation frequency, depth percent, gain percent.
        return WithObject<ChorusOperation>(
            new ChorusProcess(ValueI32(values, 0, 40), ValueDouble(values, 1, 0.5), ValueI32(values, 2, 5),
                              ValueI32(values, 3, 70)));
    case 4038: {
        auto* distortion = new DistortionProcess;
        distortion->degree = ValueDouble(values, 0, 0.5);
        distortion->level = float(ValueDouble(values, 1, 0.1));
        // Limited before the unsigned cast: -5 becomes 0 instead of 4294967291.
        distortion->gain = uint32_t(std::clamp<int64_t>(ValueInt(values, 2, 100), 0, UINT32_MAX));
        return WithObject<DistortionOperation>(distortion);
    }
    case 4047: {
        // "Auto" measures the selection for its frequency and threshold; the
        // manual values are the stored threshold and rate (1 - percent / 100).
        if (values.empty() || values[0][0] != '0')
            return WithObject<DeesserOperation>(new DeEsserAutoProcess);
        // Reached only when the first text starts with '0', so that one exists, but the later ones
        // may still be missing and then take their fallbacks. The frequency is kept at 1 or above.
        return WithObject<DeesserOperation>(new DeEsserFactorsProcess(
            uint32_t(std::clamp<int64_t>(ValueInt(values, 1, 2700), 1, UINT32_MAX)),
            float(ValueDouble(values, 2, 0.95)), float(ValueDouble(values, 3, 0.33))));
    }
    case 4043: {
        auto op = std::make_unique<NoiseGateOperation>();
        // These three fields are unsigned, so a negative number is raised to 0 first; -1 would
        // otherwise become 4294967295.
        op->values.hold = uint32_t(std::max<int64_t>(ValueInt(values, 0, 200), 0));
        op->values.release = uint32_t(std::max<int64_t>(ValueInt(values, 1, 0), 0));
        op->values.attack = uint32_t(std::max<int64_t>(ValueInt(values, 2, 0), 0));
        op->values.threshold = ValueDb(values, 3, -30);
        op->values.attenuation = ValueDb(values, 4, -127);
        return op;
    }
    default:
        // Null is a normal answer that a caller must test for. A row in the table does not promise
        // a case here: 4004, 4039 and 4040 name a process type instead, and others such as 4003,
        // 4012 and 4045 end here as well.
        return nullptr;
    }
}

// Resolves the alias first, so 4075 finds the equalizer row of 4003. The row belongs to the table:
// callers may keep the pointer but must not free it. Null means that no row has the id, as for
// 4800, which becomes 4002.
const EffectCommandRow* FindEffectCommandRow(int32_t id)
{
    id = EffectCommandAlias(id);
    for (const EffectCommandRow& row : Rows())
        if (row.id == id)
            return &row;
    return nullptr;
}

// Keeps a decibel value in the symmetric range -127 to 127, so -128 becomes -127. The comparison
// runs on the full 64 bits and narrows only afterwards, so a huge number ends at a limit and does
// not wrap.
int32_t ClampDbByte(int64_t value)
{
    if (value > 127)
        return 127;
    if (value <= -127)
        return -127;
    return int32_t(value);
}

// Returns one text for each setting of the row, in row order, which is what lets
// CreateEffectRowOperation use fixed indexes. A row without settings gives an empty list.
std::vector<std::string> ReadEffectSettings(const EffectCommandRow& row)
{
    std::vector<std::string> values;
    for (const EffectSetting& setting : row.settings) {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, setting.section, setting.key, setting.defaultValue, text);
        // strcmp gives 0 for equal texts, hence the negation. The two decibel settings are found
        // by key and rewritten as clean numbers, so whoever gets the texts sees the limited value:
        // "-200" becomes "-127" and "abc" becomes "0".
        if (!strcmp(setting.key, "dbWet") || !strcmp(setting.key, "dbDry"))
            snprintf(text, sizeof text, "%d", ClampDbByte(strtoll(text, nullptr, 10)));
        values.emplace_back(text);
    }
    return values;
}

// Pairs values with settings by position and stops at the shorter list: surplus values are
// ignored, and settings without a value keep what is stored. Texts are written as given, without
// limits, and the row's EffectStore is not looked at, so the caller decides whether and when to
// store.
void WriteEffectSettings(const EffectCommandRow& row, const std::vector<std::string>& values)
{
    for (size_t i = 0; i < row.settings.size() && i < values.size(); ++i)
        WriteSettingString(kSettingsCurrentUser, row.settings[i].section, row.settings[i].key,
                           values[i].c_str());
}

// All or nothing: a single bad count, point or end gives an empty list, never a partial curve, so
// callers need only test for empty.
std::vector<EqCurvePoint> ReadStoredEqualiserCurve()
{
    std::vector<EqCurvePoint> points;
    const int32_t count = ReadSettingInt("EQPoints", "NumPoints", 0);
    // A curve needs at least its two end points, which also makes front() and back() below valid.
    // The upper bound keeps a damaged count from driving a long loop of reads.
    if (count < 2 || count > 64)
        return {};
    for (int32_t i = 0; i < count; ++i) {
        char freqKey[32], ampKey[32];
        snprintf(freqKey, sizeof freqKey, "Point%uFreq", unsigned(i));
        snprintf(ampKey, sizeof ampKey, "Point%uAmp", unsigned(i));
        // The defaults lie outside the accepted ranges on purpose of the next test: a missing
        // frequency reads as 0, below 10, and a missing amplitude as 100, above 20, so a point
        // with a gap in it rejects the curve.
        const EqCurvePoint p{ReadSettingDouble("EQPoints", freqKey, 0),
                             ReadSettingDouble("EQPoints", ampKey, 100)};
        if (p.frequency < 10 || p.frequency > 20000 || p.amplitude < -60 || p.amplitude > 20)
            return {};
        points.push_back(p);
    }
    // The curve must reach exactly from 10 to 20000. Comparing doubles for equality works here
    // because both whole numbers are represented exactly.
    if (points.front().frequency != 10 || points.back().frequency != 20000)
        return {};
    return points;
}

// Gives the level in decibels relative to the reference, so a level below it comes out negative: a
// peak of 0.5 gives about -6.02, and a peak of 1.0 gives 0. The sign of the sample does not
// matter. The level must not be 0, whose logarithm is minus infinity; MeasureMakeupGain turns that
// away beforehand.
float CompressorMakeupGain(float level, bool peak)
{
    // 0.7071 is 1 / √2, the RMS level of a sine wave with peak 1.0, so such a sine gives 0 dB in
    // either mode.
    const float reference = peak ? 1.0f : 0.70710677f;
    return float(20.0 * std::log10(std::fabs(double(level)) / double(reference)));
}

// Measures the whole input and converts the level with CompressorMakeupGain. On false *gain is
// left untouched, so a caller must set it beforehand or not read it.
bool MeasureMakeupGain(const LCutListAudio& input, bool peak, float* gain)
{
    LSoundSource source;
    CreateCutListSource(source, input);
    float level = 0;
    // A nonzero result means there is no usable level. Level 0, as silence gives, is refused as
    // well because it has no finite decibel value.
    if (MeasureStreamLevel(nullptr, &source, &level, peak ? 0 : 1, "Finding Peak", nullptr, 0.95f) != 0 ||
        level == 0)
        return false;
    *gain = CompressorMakeupGain(level, peak);
    return true;
}

// Drops the started second: 110250 samples at 44100 are 2.5 seconds and give 2. A rate of 0 or
// less gives 0, which also avoids dividing by zero. An end before the start is not caught and can
// give a negative count.
int64_t SelectionWholeSeconds(LSoundTime start, LSoundTime end, int32_t rate)
{
    if (rate <= 0)
        return 0;
    return int64_t((end - start) / rate);
}

// Ten entries, or eleven with One Click Master, which then stands second. Without audio the
// entries are still listed, each carrying hasAudio as false, so the menu keeps its shape.
std::vector<EffectMenuItem> MasteringMenuItems(bool oneClickMaster, bool hasAudio)
{
    std::vector<EffectMenuItem> items = {{4610, "Audio Enhancer", hasAudio}};
    if (oneClickMaster)
        items.push_back({4619, "One Click Master", hasAudio});
    // The noise gate is listed under 4067, which EffectCommandAlias turns into 4043, the row with
    // the full set of gate values. Not every id here has a row in the effect table: 4002, 1030 and
    // 1058 have none, so FindEffectCommandRow gives null for them.
    const EffectMenuItem rest[] = {{4002, "Normalize...", hasAudio},
                                   {4004, "Ech&o...", hasAudio},
                                   {4005, "&Reverb...", hasAudio},
                                   {4003, "Equalizer...", hasAudio},
                                   {4012, "Dynamic Range Co&mpressor...", hasAudio},
                                   {4037, "Chorus...", hasAudio},
                                   {4067, "Noise gate...", hasAudio},
                                   {1030, "Export to Video", hasAudio},
                                   {1058, "Upload File to Sound Cloud", hasAudio}};
    items.insert(items.end(), std::begin(rest), std::end(rest));
    return items;
}

// Both ids have rows in the effect table, but only 4011 has a case in CreateEffectRowOperation;
// 4045 gets null there.
std::vector<EffectMenuItem> PassFilterMenuItems(bool hasAudio)
{
    return {{4011, "High-Pass Filter...", hasAudio}, {4045, "Low-Pass Filter...", hasAudio}};
}
