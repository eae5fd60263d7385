// Writes the voice presets: one effect chain file per title of the recipe
// table, through the program's own effect objects and chain writer, into the
// folder given. Run at build time, so the install's "presets" folder holds
// chains of our own making.
//
//   make_voice_presets <recipes.txt> <folder>
//
// Earlier ".ecf" files in the folder are removed first, so a title taken out
// of the table does not linger. Any line the effects cannot take (unknown
// type, a name that is not the type's, an unknown parameter, a value out of
// range or one the effect does not keep) stops the tool with status 1 before
// anything is written; so does a file that cannot be written.

#include "audio/stream/sound_process.h"
#include "core/files/folders.h"
#include "effects/plugins/chain/effect_chain_file.h"
#include "effects/processors/effect_registry.h"
#include "effects/processors/sound_process_multi.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Strips spaces, tabs and carriage returns from both ends, so a recipe file with CRLF line ends
// reads the same as one with LF. Text made up only of these characters gives an empty string.
std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Keeps empty parts: "a||b" gives three, a trailing separator adds an empty last one, and an empty
// string gives one empty part. ReadRecipes relies on this to count four fields even when the
// settings are left blank.
std::vector<std::string> Split(const std::string& s, char separator)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = s.find(separator, from);
        parts.push_back(Trim(s.substr(from, at == std::string::npos ? std::string::npos : at - from)));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

// For messages only: %g keeps six significant digits, so 1234567 prints as 1.23457e+06.
std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

struct Failure
{
    std::string text;
};

// Being noreturn, it lets callers go on after a check as if the condition held. The throw unwinds
// to main, freeing the half-built chains on the way.
[[noreturn]] void Fail(const std::string& where, const std::string& what)
{
    throw Failure{where + ": " + what};
}

// The parameter's value as a double, whatever width it is kept in.
double CurrentValue(const LSoundProcessParamInfo& info, const LSoundProcessParamValue& v)
{
    if (info.kind == LSoundProcessParamInfo::kReal)
        return v.As<double>();
    if (info.kind == LSoundProcessParamInfo::kFloat)
        return v.As<float>();
    if (info.kind == LSoundProcessParamInfo::kInteger64)
        return double(v.As<int64_t>());
    // One-byte values are signed only for decibels: the byte 0xF4 reads as -12 there and as 244
    // for other kinds.
    if (info.size == 1)
        return info.kind == LSoundProcessParamInfo::kDecibel ? double(v.As<int8_t>()) : double(v.As<uint8_t>());
    return double(v.As<int32_t>());
}

bool IsWhole(const LSoundProcessParamInfo& info)
{
    return info.kind != LSoundProcessParamInfo::kReal && info.kind != LSoundProcessParamInfo::kFloat;
}

// One "name=value" setting on the effect; the value must be kept as given.
void Apply(LSoundProcess& effect, const std::string& setting, const std::string& where)
{
    const size_t eq = setting.find('=');
    if (eq == std::string::npos)
        Fail(where, "\"" + setting + "\" is not name=value");
    const std::string name = Trim(setting.substr(0, eq));
    const std::string text = Trim(setting.substr(eq + 1));
    char* end = nullptr;
    // strtod sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number. The test of *end refuses trailing text such as "12dB".
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end || errno)
        Fail(where, "\"" + text + "\" is not a number");
    int32_t index = -1;
    LSoundProcessParamInfo info;
    for (int32_t i = 0; i < effect.GetParamCount(); ++i) {
        LSoundProcessParamInfo candidate;
        effect.GetParamInfo(i, candidate);
        if (name == candidate.name) {
            index = i;
            info = candidate;
            break;
        }
    }
    if (index < 0)
        Fail(where, "the effect has no parameter \"" + name + "\"");
    // Checked before the integer casts below, which would silently turn 3.5 into 3; "3.0" passes.
    if (IsWhole(info) && value != std::floor(value))
        Fail(where, name + " takes whole numbers");
    const double low = CurrentValue(info, info.minimum);
    const double high = CurrentValue(info, info.maximum);
    if (value < low || value > high)
        Fail(where, name + " must lie in " + Number(low) + " .. " + Number(high));

    // The width and sign chosen here must match what CurrentValue reads for the same kind and
    // size, or the check after SetParam compares different bytes. The range test has already run,
    // so the narrowing casts get values within the parameter's own limits.
    LSoundProcessParamValue v;
    if (info.kind == LSoundProcessParamInfo::kReal)
        v.Put<double>(value);
    else if (info.kind == LSoundProcessParamInfo::kFloat)
        v.Put<float>(float(value));
    else if (info.kind == LSoundProcessParamInfo::kInteger64)
        v.Put<int64_t>(int64_t(value));
    else if (info.size == 1 && info.kind == LSoundProcessParamInfo::kDecibel)
        v.Put<int8_t>(int8_t(value));
    else if (info.size == 1)
        v.Put<uint8_t>(uint8_t(value));
    else
        v.Put<int32_t>(int32_t(value)); // byte and 16-bit readers take the low bytes
    effect.SetParam(index, v.bytes);

    // Reads the parameter back from the effect, since an effect may round or clamp what it is
    // handed.
    LSoundProcessParamInfo after;
    effect.GetParamInfo(index, after);
    const double kept = CurrentValue(after, after.current);
    // The tolerance is absolute up to 1 and relative above: 0.000001 for 0.5, but 0.02 for 20000.
    // This lets through float rounding, as when 0.1 is kept in a float.
    if (std::fabs(kept - value) > 1e-6 * std::max(1.0, std::fabs(value)))
        Fail(where, name + " was set to " + text + " but the effect keeps " + Number(kept));
}

struct Preset
{
    std::string title;
    std::unique_ptr<KRSoundProcessMulti> chain = std::make_unique<KRSoundProcessMulti>();
};

// Builds every chain in memory, in order of each title's first line, so main can run it before
// touching the folder.
std::vector<Preset> ReadRecipes(const char* path)
{
    std::ifstream in(path);
    if (!in)
        Fail(path, "cannot be read");
    std::vector<Preset> presets;
    std::map<std::string, size_t> byTitle;
    std::string line;
    // Blank and comment lines count too, so the number in a message matches the line in the file.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        const std::string where = std::string(path) + ":" + std::to_string(number);
        const std::vector<std::string> fields = Split(trimmed, '|');
        if (fields.size() != 4)
            Fail(where, "a line is: title | chain type | effect name | settings");
        const std::string& title = fields[0];
        if (title.empty())
            Fail(where, "no title");
        if (!IsReplaceableDefaultFile(("presets/" + title + ".ecf").c_str()))
            Fail(where, "\"" + title + "\" is not one of the presets an install ships");
        char* end = nullptr;
        const long type = std::strtol(fields[1].c_str(), &end, 10);
        if (fields[1].empty() || *end || type <= 0 || uint32_t(type) == kEndOfChainType)
            Fail(where, "\"" + fields[1] + "\" is not a chain type");
        std::unique_ptr<LSoundProcess> effect(CreateSoundProcess(uint32_t(type)));
        if (!effect || dynamic_cast<UnknownProcess*>(effect.get()))
            Fail(where, "chain type " + fields[1] + " has no effect");
        char name[260] = {};
        effect->GetName(name, sizeof name);
        // The name cross-checks the number: a mistyped type that picks another effect is caught
        // here.
        if (fields[2] != name)
            Fail(where, "chain type " + fields[1] + " is \"" + name + "\", not \"" + fields[2] + "\"");
        // Splitting an empty field would give one empty setting, which Apply refuses, so an effect
        // with no settings skips the loop.
        if (!fields[3].empty())
            for (const std::string& setting : Split(fields[3], ','))
                Apply(*effect, setting, where);

        // Lines sharing a title extend one chain in file order: titles A, B, A give indexes 0, 1,
        // 0, and A ends with two effects. The map holds indexes because push_back may move the
        // presets.
        auto found = byTitle.find(title);
        if (found == byTitle.end()) {
            found = byTitle.emplace(title, presets.size()).first;
            presets.push_back(Preset{title});
        }
        // Ownership passes to the chain only once all settings have held; until then the
        // unique_ptr frees the effect on failure.
        presets[found->second].chain->Append(effect.release());
    }
    if (presets.empty())
        Fail(path, "holds no preset");
    return presets;
}

void RemoveOldPresets(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        Fail(folder, "cannot be listed");
    // Paths are gathered first and deleted after closedir, so the folder does not change while it
    // is being read.
    std::vector<std::string> old;
    while (dirent* entry = readdir(dir)) {
        const size_t n = std::strlen(entry->d_name);
        // The match is case-sensitive, and a file named just ".ecf" is left alone.
        if (n > 4 && std::strcmp(entry->d_name + n - 4, ".ecf") == 0)
            old.push_back(folder + "/" + entry->d_name);
    }
    closedir(dir);
    for (const std::string& path : old)
        if (unlink(path.c_str()) != 0)
            Fail(path, "cannot be removed");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_voice_presets <recipes.txt> <folder>\n");
        return 2;
    }
    try {
        // Must come before RemoveOldPresets: a bad recipe then leaves the previous presets in
        // place.
        std::vector<Preset> presets = ReadRecipes(argv[1]);
        const std::string folder = argv[2];
        // A failed creation is accepted if the path already exists; if that is not a folder,
        // opendir reports it next.
        if (!CreateDirectoryPath(folder.c_str()) && access(folder.c_str(), F_OK) != 0)
            Fail(folder, "cannot be made");
        RemoveOldPresets(folder);
        for (const Preset& preset : presets) {
            const std::string path = folder + "/" + preset.title + ".ecf";
            if (!WriteEffectChainFile(path.c_str(), *preset.chain))
                Fail(path, "cannot be written");
        }
    } catch (const Failure& failure) {
        std::fprintf(stderr, "make_voice_presets: %s\n", failure.text.c_str());
        return 1;
    }
    return 0;
}
