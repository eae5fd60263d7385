// The voice presets the build ships in resources/install/presets: each one
// read back through the presets' own reader holds, in order, the effects and
// settings its recipe line gives (the table is read here with a parser of its
// own, not the tool's), the titles are exactly the presets an install
// replaces, and each preset run as the program runs it (the radio-style
// operation for "CB Radio") changes two seconds of sox-made noise, the
// difference measured by sox.

#include "editor/commands/effects/effect_chain_presets.h"

#include "audio/stream/sound_process.h"
#include "core/files/folders.h"
#include "core/text/paths.h"
#include "effects/processors/sound_process_multi.h"
#include "tests/editor/commands/sox_sound_fixture.h"
#include "tests/editor/filewindow/document_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifndef KLANGOR_SOURCE_DIR
// Without the build's definition the table path is relative to the working directory, so the tests
// find the recipes only when run from the source root.
#define KLANGOR_SOURCE_DIR "."
#endif

namespace {

// One table line after parsing. The settings keep the order of the line, and a line whose fourth
// field is empty leaves them empty.
struct Effect
{
    int type = 0;
    std::string name;
    std::vector<std::pair<std::string, double>> settings;
};

// Consecutive table lines with the same title, gathered in line order. That order is the order the
// effects must have in the preset's chain.
struct Recipe
{
    std::string title;
    std::vector<Effect> effects;
};

// A carriage return is trimmed at the end only, which lets a table with Windows line ends read the
// same. A string of blanks alone comes back empty.
std::string Strip(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return s.substr(i);
}

std::vector<std::string> Fields(const std::string& line, char separator)
{
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, separator))
        out.push_back(Strip(field));
    // getline gives no field after a final separator: "Angel | 8 | Reverb |" would yield three
    // fields. The added empty one makes four, so an effect without settings passes the field count
    // in ReadTable.
    if (!line.empty() && line.back() == separator)
        out.push_back("");
    return out;
}

std::vector<Recipe> ReadTable()
{
    std::ifstream in(std::string(KLANGOR_SOURCE_DIR) + "/devtools/make_voice_presets/recipes.txt");
    EXPECT_TRUE(in.good()) << "the recipe table is missing";
    std::vector<Recipe> recipes;
    std::string line;
    while (std::getline(in, line)) {
        line = Strip(line);
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> f = Fields(line, '|');
        // The expectation reports a malformed line without ending the test. The check below then
        // skips it, which keeps f[3] within range and lets later lines be read.
        EXPECT_EQ(f.size(), 4u) << line;
        if (f.size() != 4)
            continue;
        Effect effect;
        effect.type = std::atoi(f[1].c_str());
        effect.name = f[2];
        if (!f[3].empty())
            for (const std::string& setting : Fields(f[3], ',')) {
                // "Gain Percentage=50" becomes the pair "Gain Percentage" and 50.0. Blanks around
                // the name are dropped, as the lookup by name later needs an exact match.
                const size_t eq = setting.find('=');
                effect.settings.emplace_back(Strip(setting.substr(0, eq)),
                                             std::atof(setting.substr(eq + 1).c_str()));
            }
        // A title other than the last one starts a new recipe. The loop catches a title that comes
        // back after another, as in Angel, Robot, Angel: it would make two recipes, each too short
        // for the one preset file.
        if (recipes.empty() || recipes.back().title != f[0]) {
            for (const Recipe& r : recipes)
                EXPECT_NE(r.title, f[0]) << "a preset's lines belong together";
            recipes.push_back(Recipe{f[0], {}});
        }
        recipes.back().effects.push_back(effect);
    }
    return recipes;
}

// Reads the value as the type its kind and size call for, then widens it to double. Sign matters
// for single bytes: the byte 0xE2 is -30 as a decibel value but 226 as an unsigned one.
double Current(const LSoundProcessParamInfo& info)
{
    const LSoundProcessParamValue& v = info.current;
    switch (info.kind) {
    case LSoundProcessParamInfo::kReal:
        return v.As<double>();
    case LSoundProcessParamInfo::kFloat:
        return v.As<float>();
    case LSoundProcessParamInfo::kInteger64:
        return double(v.As<int64_t>());
    default:
        if (info.size == 1)
            return info.kind == LSoundProcessParamInfo::kDecibel ? v.As<int8_t>() : v.As<uint8_t>();
        return v.As<int32_t>();
    }
}

std::string PresetFolder()
{
    return GetResourcesFolder() + "/install/presets";
}

std::string PresetPath(const std::string& title)
{
    return PresetFolder() + "/" + title + ".ecf";
}

class ShippedVoicePresets : public DocumentFixture
{
};

TEST_F(ShippedVoicePresets, EveryInstalledPresetHasARecipeAndNothingElseShips)
{
    const std::vector<Recipe> recipes = ReadTable();
    std::set<std::string> titles;
    for (const Recipe& r : recipes) {
        titles.insert(r.title);
        EXPECT_TRUE(IsReplaceableDefaultFile(("presets/" + r.title + ".ecf").c_str())) << r.title;
    }
    // The install list has 51 presets; distinct titles all on it are that list.
    EXPECT_EQ(titles.size(), 51u);

    std::set<std::string> shipped;
    LDirectoryIterator list;
    ASSERT_TRUE(list.Open(PresetFolder().c_str(), "*")) << PresetFolder();
    // Open already stands on the first entry, so the name is taken before Next is called; a plain
    // while loop would lose that entry.
    do {
        const std::string name = list.Name();
        if (name != "." && name != "..")
            shipped.insert(name);
    } while (list.Next());
    std::set<std::string> expected;
    for (const std::string& t : titles)
        expected.insert(t + ".ecf");
    // Comparing whole sets fails both for a recipe without a file and for a stray file in the
    // folder.
    EXPECT_EQ(shipped, expected);
}

TEST_F(ShippedVoicePresets, EachPresetReadsBackAsItsRecipe)
{
    for (const Recipe& recipe : ReadTable()) {
        SCOPED_TRACE(recipe.title);
        KRSoundProcessMulti chain;
        ASSERT_EQ(ReadEffectChainPreset(PresetPath(recipe.title).c_str(), &chain), ChainPresetFile::kRead);
        // The counts must agree before the two lists are walked in step; otherwise an extra effect
        // at the end of the chain would go unnoticed.
        ASSERT_EQ(chain.Count(), recipe.effects.size());
        const LSoundProcess* effect = chain.First();
        for (const Effect& want : recipe.effects) {
            ASSERT_NE(effect, nullptr);
            char name[260] = {};
            effect->GetName(name, sizeof name);
            EXPECT_EQ(effect->GetTypeId(), want.type);
            EXPECT_EQ(name, want.name);
            EXPECT_EQ(effect->bypass, 0);
            EXPECT_TRUE(effect->IsUsable());
            for (const auto& [param, value] : want.settings) {
                bool found = false;
                // Settings are found by name, so the table may list them in another order than the
                // effect does. A parameter the recipe leaves out is not compared.
                for (int32_t i = 0; i < effect->GetParamCount(); ++i) {
                    LSoundProcessParamInfo info;
                    effect->GetParamInfo(i, info);
                    if (param != info.name)
                        continue;
                    found = true;
                    // The tolerance grows with the value: 1e-4 up to a magnitude of 1, and 0.05
                    // for a setting of 500.
                    EXPECT_NEAR(Current(info), value, 1e-4 * std::max(1.0, std::fabs(value)))
                        << want.name << " " << param;
                }
                EXPECT_TRUE(found) << want.name << " has no " << param;
            }
            effect = effect->next;
        }
    }
}

// sox's RMS of the first two seconds of a minus b.
double DifferenceRms(const std::string& a, const std::string& b)
{
    // The factor -1 inverts the second sound, so equal samples cancel in the mix. The stat effect
    // prints to the error stream, hence the redirection, and trim leaves out anything a longer
    // sound has after two seconds.
    const std::string command = "sox -m -v 1 '" + a + "' -v -1 '" + b + "' -n trim 0 2 stat 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    char line[256];
    // The value stays -1 if sox prints no such line. That fails the checks for near zero as well
    // as the one for at least 0.01.
    double rms = -1;
    while (fgets(line, sizeof line, p))
        sscanf(line, "RMS     amplitude: %lf", &rms);
    pclose(p);
    return rms;
}

TEST_F(ShippedVoicePresets, EachPresetChangesNoiseAsTheProgramAppliesIt)
{
    LCutListAudio noise;
    ASSERT_NO_FATAL_FAILURE(soxsound::Make(root_, "-r 44100 -c 2", "synth 2 whitenoise vol 0.5", &noise, "noise"));
    const std::string noiseWav = root_ + "/noise.wav";
    // Silent noise would make the comparisons below meaningless, so its level is checked first.
    ASSERT_GT(soxsound::Stat(noiseWav, "0 2", "RMS     amplitude"), 0.1);
    // The measure itself: the noise against itself, and against its copy
    // saved as the processed sounds are, differs by nothing.
    EXPECT_NEAR(DifferenceRms(noiseWav, noiseWav), 0, 1e-6);
    EXPECT_NEAR(DifferenceRms(noiseWav, soxsound::Save(root_, noise, "copy")), 0, 1e-4);
    for (const Recipe& recipe : ReadTable()) {
        SCOPED_TRACE(recipe.title);
        const std::string path = PresetPath(recipe.title);
        KRSoundProcessMulti chain;
        ASSERT_EQ(ReadEffectChainPreset(path.c_str(), &chain), ChainPresetFile::kRead);
        std::unique_ptr<KRNamedChainOperation> operation;
        if (IsRadioChainPreset(path))
            operation = std::make_unique<KRRadioChainOperation>(chain, recipe.title, RadioEndingSoundPath());
        else
            operation = std::make_unique<KRNamedChainOperation>(chain, recipe.title);
        // Each preset starts from the unprocessed noise, so no effect adds to that of an earlier
        // preset.
        LCutListAudio sound = noise;
        ASSERT_EQ(operation->Process(nullptr, &sound), kEffectDone);
        EXPECT_EQ(sound.GetRate(), 44100);
        ASSERT_EQ(sound.GetChannels(), 2);
        const std::string out = soxsound::Save(root_, sound, "preset");
        // The bound is a hundred times what saving alone may add, 1e-4 above, so rounding cannot
        // pass for an effect.
        EXPECT_GE(DifferenceRms(noiseWav, out), 0.01);
    }
}

TEST_F(ShippedVoicePresets, OnlyTheCbRadioPresetTakesTheRadioOperationWithItsEnding)
{
    // The count shows that exactly one recipe is taken as radio; the check after it shows which
    // one.
    int radio = 0;
    for (const Recipe& recipe : ReadTable())
        radio += IsRadioChainPreset(PresetPath(recipe.title)) ? 1 : 0;
    EXPECT_EQ(radio, 1);
    EXPECT_TRUE(IsRadioChainPreset(PresetPath("CB Radio")));
    EXPECT_TRUE(FileExists(RadioEndingSoundPath().c_str())) << RadioEndingSoundPath();
}

// The tool beside the test program refuses a table the effects cannot take
// and then writes nothing, leaving the presets already in the folder.
TEST_F(ShippedVoicePresets, TheToolRefusesARecipeTheEffectsCannotTake)
{
    // readlink writes no terminating zero. The cleared array and the byte held back from the size
    // provide it.
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string tool = GetFolderOfPath(self) + "/make_voice_presets";
    const struct
    {
        // The second line of the table, and a piece of the message the tool must print for it.
        const char* line;
        const char* said;
    } kCases[] = {
        {"Angel | 24 | Voice Pitch Shifter | Pitch=500", "must lie in"},
        {"Angel | 24 | Reverb |", "is \"Voice Pitch Shifter\""},
        {"Angel | 8 | Reverb | Loudness=3", "no parameter"},
        {"Angel | 8 | Reverb | Decay=10.5", "whole numbers"},
        {"Angel | 18 | Unknown |", "has no effect"},
        {"My Voice | 1 | Amplify |", "not one of the presets"},
        {"Angel | 1 | Amplify", "a line is"},
    };
    const std::string folder = root_ + "/out";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // tool runs.
    std::ofstream(folder + "/Robot.ecf") << "earlier";
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        const std::string table = root_ + "/recipes.txt";
        // The first line is valid and names the preset already in the folder. A tool that wrote
        // while still reading would replace that file before it met the bad second line.
        std::ofstream(table) << "Robot | 1 | Amplify | Gain Percentage=50\n" << c.line << "\n";
        const std::string command = "'" + tool + "' '" + table + "' '" + folder + "' 2>&1";
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string said;
        char buffer[512];
        while (fgets(buffer, sizeof buffer, p))
            said += buffer;
        const int status = pclose(p);
        // Exactly 1 is required, so a crash or the shell's 127 for a tool it cannot find does not
        // count as a refusal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(said.find("recipes.txt:2"), std::string::npos) << said;
        std::ifstream kept(folder + "/Robot.ecf");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "earlier");
    }
}

} // namespace
