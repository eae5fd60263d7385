/*
 * Converts a pitch between percentage, semitones and cents, reads and writes the Voice Change
 * settings, and finds the chain files behind the voice presets. Conversions go through cents, 1200
 * to the octave, and cut to whole numbers, so a round trip can lose a fraction. For a voice,
 * VoicePresetFolder gives the folder, ListVoicePresetFiles its sorted paths and
 * FindVoicePresetFile the first match by name, which ReadEffectChainFile then loads.
 */
#include "effects/framework/dialogs/voice_change_values.h"

#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/file_lock.h"
#include "core/files/folders.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_types.h"
#include "core/settings/settings_store.h"
#include "core/text/number_text.h"
#include "effects/plugins/chain/effect_chain_file.h"
#include "effects/processors/sound_process_multi.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

struct Preset
{
    const char* name;
    double percent;
};

// The order is that of the pull-down's rows from 1 on. The names also serve to find the voice
// files, so a renamed voice needs a file title that contains the new name. A new entry must also
// be counted in kVoiceChangeBuiltInPresets and the index checks below.
const Preset kPresets[] = {
    {"Original", 100},  {"Bass", 50},       {"Treble", 300},     {"Big Guy", 67.18},  {"Child", 176.58},
    {"Female", 135},    {"Male", 82},       {"Old Man", 50},     {"Old Woman", 135.5}, {"Teenager", 125},
};

constexpr const char* kSection = "VoiceChange";

// The limit cases where cents would take the pitch past two octaves.
bool PastTheLimit(int32_t semitones, int32_t cents)
{
    // 24 semitones are 400% and -24 are 25%. Only these ends need the test: cents stop at 100, and
    // 23 semitones with 100 cents just reach 24.
    return (semitones == 24 && cents > 0) || (semitones == -24 && cents < 0);
}

double PercentOf(int32_t semitones, int32_t cents)
{
    // 12 semitones and 0 cents give 2 to the power 1, so 200%.
    return std::pow(2.0, (100.0 * semitones + cents) / 1200.0) * 100.0;
}

} // namespace

double VoicePitchCents(double percent)
{
    // The inverse of PercentOf: the division turns the base-10 logarithm into base 2, so 50% gives
    // about -1200. percent must be above 0.
    return 1200.0 * std::log10(percent / 100.0) / 0.3010299956639812;
}

void VoicePitchFromPercent(double percent, int32_t* semitones, int32_t* cents)
{
    const double x = VoicePitchCents(percent);
    // Both parts are cut towards zero and so share a sign: 82% is -343.56 cents, which gives -3
    // semitones and -43 cents.
    const int64_t t = int64_t(std::trunc(x));
    *cents = int32_t(t - 100 * (t / 100));
    *semitones = int32_t(std::trunc(x / 100.0));
}

double VoicePercentFromSemitones(int32_t semitones, int32_t* cents)
{
    // Written back through the pointer, so the caller can show the cents that were really used.
    if (PastTheLimit(semitones, *cents))
        *cents = 0;
    return PercentOf(semitones, *cents);
}

// cents comes by value, so past the limit it counts as 0 in the result only.
double VoicePercentFromCents(int32_t semitones, int32_t cents)
{
    return PercentOf(semitones, PastTheLimit(semitones, cents) ? 0 : cents);
}

const char* VoiceChangePresetName(int32_t index)
{
    // Index 1 is the first array entry. Row 0 and user presets give null, so callers must be ready
    // for it.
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
    // Only a text starting with '0' turns formants off, which matches the "0" and "1" that Write
    // stores.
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

const char* PeoplePresetName(int32_t index)
{
    return IsVoicePresetIndex(index) ? VoiceChangePresetName(index) : nullptr;
}

std::string VoicePresetFolder()
{
    std::string path;
    GetSharedFolderPath("en", path);
    GetSharedFolderPath("en/presets", path);
    return path;
}

std::vector<std::string> ListVoicePresetFiles(const char* folder, bool keepUnreadable)
{
    std::vector<std::string> names;
    DIR* dir = folder ? opendir(folder) : nullptr;
    if (!dir)
        return {};
    while (const dirent* entry = readdir(dir)) {
        const std::string file = entry->d_name;
        // The size test rejects a bare ".ecf", which has no title. The comparison is
        // case-sensitive.
        if (file.size() < 5 || file.compare(file.size() - 4, 4, ".ecf") != 0)
            continue;
        struct stat st;
        // A failed stat drops the file unless keepUnreadable is set; directories are dropped
        // either way.
        if (stat((std::string(folder) + "/" + file).c_str(), &st) != 0 ? !keepUnreadable
                                                                       : S_ISDIR(st.st_mode))
            continue;
        names.push_back(file);
    }
    closedir(dir);
    // readdir promises no order; sorting makes the first match in FindVoicePresetFile predictable.
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names)
        paths.push_back(std::string(folder) + "/" + name);
    return paths;
}

std::string FindVoicePresetFile(const std::vector<std::string>& files, const char* name)
{
    if (!name || !*name)
        return "";
    for (const std::string& path : files) {
        const size_t slash = path.find_last_of('/');
        std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
        const size_t dot = title.find_last_of('.');
        if (dot != std::string::npos)
            title.resize(dot);
        // The name may stand anywhere in the title: "Child" finds "01 Child.ecf". Case counts, so
        // "Male" does not match "Female.ecf".
        if (title.find(name) != std::string::npos)
            return path;
    }
    return "";
}

std::string FindPeoplePresetFile(const char* folder, const char* name)
{
    return FindVoicePresetFile(ListVoicePresetFiles(folder), name);
}

bool ReadEffectChainFile(const char* path, KRSoundProcessMulti* chain, bool* opened)
{
    KRSoundProcessMulti unused;
    // This calls the overload that takes a reference. With a null chain the effects go to a
    // throwaway object: opened is still reported, but the result is false.
    const LChainFileRead read = ReadEffectChainFile(path, chain ? *chain : unused);
    if (opened)
        *opened = read != LChainFileRead::kCannotOpen;
    // A damaged file still counts if at least one effect was read from it.
    return chain && (read == LChainFileRead::kRead || read == LChainFileRead::kDamaged) && chain->Count() > 0;
}
