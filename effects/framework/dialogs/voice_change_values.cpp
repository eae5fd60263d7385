#include "effects/framework/dialogs/voice_change_values.h"

#include "core/settings/settings_store.h"
#include "core/text/number_text.h"

#include <cmath>
#include <string>

namespace {

struct Preset
{
    const char* name;
    double percent;
};

const Preset kPresets[] = {
    {"Original", 100},  {"Bass", 50},       {"Treble", 300},     {"Big Guy", 67.18},  {"Child", 176.58},
    {"Female", 135},    {"Male", 82},       {"Old Man", 50},     {"Old Woman", 135.5}, {"Teenager", 125},
};

constexpr const char* kSection = "VoiceChange";

// The limit cases where cents would take the pitch past two octaves.
bool PastTheLimit(int32_t semitones, int32_t cents)
{
    return (semitones == 24 && cents > 0) || (semitones == -24 && cents < 0);
}

double PercentOf(int32_t semitones, int32_t cents)
{
    return std::pow(2.0, (100.0 * semitones + cents) / 1200.0) * 100.0;
}

} // namespace

double VoicePitchCents(double percent)
{
    return 1200.0 * std::log10(percent / 100.0) / 0.3010299956639812;
}

void VoicePitchFromPercent(double percent, int32_t* semitones, int32_t* cents)
{
    const double x = VoicePitchCents(percent);
    const int64_t t = int64_t(std::trunc(x));
    *cents = int32_t(t - 100 * (t / 100));
    *semitones = int32_t(std::trunc(x / 100.0));
}

double VoicePercentFromSemitones(int32_t semitones, int32_t* cents)
{
    if (PastTheLimit(semitones, *cents))
        *cents = 0;
    return PercentOf(semitones, *cents);
}

double VoicePercentFromCents(int32_t semitones, int32_t cents)
{
    return PercentOf(semitones, PastTheLimit(semitones, cents) ? 0 : cents);
}

const char* VoiceChangePresetName(int32_t index)
{
    return index >= 1 && index <= 10 ? kPresets[index - 1].name : nullptr;
}

double VoiceChangePresetPercent(int32_t index)
{
    return index >= 1 && index <= 10 ? kPresets[index - 1].percent : 0.0;
}

VoiceChangeValues VoiceChangeValues::Read()
{
    VoiceChangeValues v;
    v.percent = ReadSettingDouble(kSection, "VoiceChangePitchChangeDouble", 100.0);
    v.semitones = ReadSettingInt(kSection, "VoiceChangePitchChangeSemitone", 0);
    v.cents = ReadSettingInt(kSection, "VoiceChangePitchChangeCents", 0);
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kSection, "PitchMethod", "", text);
    v.preserveFormants = text[0] != '0';
    return v;
}

void VoiceChangeValues::Write() const
{
    char text[kSettingTextSize];
    FormatDouble(text, 16, 'f', percent);
    WriteSettingString(kSettingsCurrentUser, kSection, "VoiceChangePitchChangeDouble", text);
    WriteSettingInt(kSection, "VoiceChangePitchChangeSemitone", semitones);
    WriteSettingInt(kSection, "VoiceChangePitchChangeCents", cents);
    WriteSettingString(kSettingsCurrentUser, kSection, "PitchMethod", preserveFormants ? "1" : "0");
}
