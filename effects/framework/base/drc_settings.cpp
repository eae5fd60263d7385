/*
 * Loads the compressor settings once, in the constructor, and hands them to each stream made
 * later. Numbers are clamped on reading, so a damaged store cannot push them out of range.
 */
#include "effects/framework/base/drc_settings.h"

#include "core/settings/settings_store.h"

#include <algorithm>
#include <cstring>

const char* const kDRCSettingsSection = "DRCSettings";

namespace {

int32_t ReadClamped(const char* name, int32_t def, int32_t lo, int32_t hi)
{
    // A stored "Release" of 7000 becomes 5000.
    return std::clamp(ReadSettingInt(kDRCSettingsSection, name, def), lo, hi);
}

} // namespace

DRCSettingsProcess::DRCSettingsProcess(const DRCCurve* curve, bool makeupGainDefault, const uint32_t* extra,
                                       bool useDefaults)
    : curve(curve), makeupGain(makeupGainDefault ? 1 : 0), extraWord(extra ? *extra : 0)
{
    // Leaves the member initializers from the class in force, with makeup gain as the caller
    // passed it.
    if (useDefaults)
        return;
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kDRCSettingsSection, "PeakNotRMSResponse", "", text);
    // The stored flag means peak, so it is inverted here: only the exact text "0" turns the RMS
    // response on.
    rmsResponse = std::strcmp(text, "0") == 0 ? 1 : 0;
    attack = ReadClamped("Attack", 20, 0, 1000);
    release = ReadClamped("Release", 500, 0, 5000);
    lookAhead = ReadClamped("LookAhead", 0, 0, 100);
    rmsWindow = ReadClamped("RMSWindowLength", 20, 10, 50);
    lowBand = LdB<signed char>(static_cast<signed char>(ReadClamped("LowBandFilter", 0, -20, 20)));
    midBand = LdB<signed char>(static_cast<signed char>(ReadClamped("MidBandFilter", 0, -20, 20)));
    highBand = LdB<signed char>(static_cast<signed char>(ReadClamped("HighBandFilter", 0, -20, 20)));
    ReadSettingString(kSettingsCurrentUser, kDRCSettingsSection, "MakeupGain", "", text);
    // A stored text overrides the caller's makeup gain default.
    if (text[0])
        makeupGain = std::strcmp(text, "0") != 0 ? 1 : 0;
}

void DRCSettingsProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    float attenuation;
    // Copies the bits unchanged; a cast would convert the integer's value instead.
    std::memcpy(&attenuation, &extraWord, sizeof attenuation);
    out = LSoundSource(new DRCStream(input, curve, BlockModeForResponse(rmsResponse == 0), uint32_t(attack),
                                     uint32_t(release), lookAhead, rmsWindow, &lowBand, &midBand, &highBand,
                                     makeupGain, &attenuation));
}

DRCSettingsProcess BuildCompressorParameters(const DRCCurve* settings, uint8_t flag, int32_t value)
{
    // Keeps the bit pattern, which CreateStream later reads as a float.
    const uint32_t word = uint32_t(value);
    return DRCSettingsProcess(settings, flag != 0, &word, false);
}
