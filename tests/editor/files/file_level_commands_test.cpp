// Save All's names, the surround layout a conversion prepares and puts back,
// and the burner's list file and arguments, against a real settings file in
// a temporary XDG folder.

#include "editor/files/file_level_commands.h"

#include "core/settings/settings_store.h"
#include "tests/toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Read(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "<none>", value);
    return value;
}

// Returns nothing because ASSERT_TRUE needs a void function. A failed write ends only this helper;
// the calling test records the failure and carries on.
void Put(const char* section, const char* name, const char* value)
{
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, section, name, value));
}

using FileLevelCommands = ToolkitUiWithSettings;

TEST(SaveAllNames, PrefixCounterAndExtension)
{
    // The counter is printed as plain decimal without padding, so "take" and 10 give "take10.aif".
    // Zero is still printed, an empty prefix leaves just the number, and the trailing space in
    // "mix " is kept.
    struct Case
    {
        const char* prefix;
        int counter;
        const char* extension;
        const char* name;
    } cases[] = {
        {"take", 0, ".wav", "take0.wav"},   {"take", 1, ".wav", "take1.wav"},
        {"take", 10, ".aif", "take10.aif"}, {"", 3, ".wav", "3.wav"},
        {"mix ", 2, "", "mix 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveAllFileName(c.prefix, c.counter, c.extension), c.name) << c.name;
}

// The surround keys as the editor finds them and as they are after a cancel.
struct SurroundState
{
    std::map<std::string, std::string> values;
    bool operator==(const SurroundState& o) const { return values == o.values; }
};

// The argument is how many source sections to look at, whatever SourceNum says. Pass more than the
// conversion fills, so that leftover sections show up in the comparison.
SurroundState ReadSurround(int sources)
{
    SurroundState s;
    for (const char* name : {"SpeakerNum", "SourceNum", "Type", "InitSpeakerPositions"})
        s.values[name] = Read("SurroundSoundEdit", name);
    for (int n = 0; n < sources; ++n)
        s.values["Selected" + std::to_string(n)] = Read(SurroundSourceSection(size_t(n)).c_str(), "Selected");
    return s;
}

TEST_F(FileLevelCommands, SurroundSourceSectionsAreNumberedFromZero)
{
    EXPECT_EQ(SurroundSourceSection(0), "SurroundSoundEdit\\Source\\0");
    EXPECT_EQ(SurroundSourceSection(31), "SurroundSoundEdit\\Source\\31");
}

TEST_F(FileLevelCommands, StereoToFiveOneOpensTheEditorFreshAndACancelPutsEverythingBack)
{
    Put("SurroundSoundEdit", "SpeakerNum", "2");
    const SurroundState before = ReadSurround(4);

    SurroundSettingsGuard guard;
    // Remember has to come before Prepare, which overwrites the very keys that Restore puts back.
    guard.Remember();
    guard.Prepare(6, 2);
    const SurroundState shown = ReadSurround(4);
    EXPECT_EQ(shown.values.at("SpeakerNum"), "6");
    EXPECT_EQ(shown.values.at("Type"), "Surround 5.1");
    EXPECT_EQ(shown.values.at("InitSpeakerPositions"), "1");
    EXPECT_EQ(shown.values.at("SourceNum"), "2");
    EXPECT_EQ(shown.values.at("Selected0"), "1");
    EXPECT_EQ(shown.values.at("Selected1"), "1");
    // Two channels fill sections 0 and 1 only, so section 2 must stay absent.
    EXPECT_EQ(shown.values.at("Selected2"), "<none>");

    guard.Restore();
    SurroundState after = ReadSurround(4);
    // Restore leaves this key at "0" instead of its earlier value. It is checked alone, then
    // overwritten in the local copy so that the map comparison covers the other keys.
    EXPECT_EQ(after.values.at("InitSpeakerPositions"), "0");
    after.values["InitSpeakerPositions"] = before.values.at("InitSpeakerPositions");
    EXPECT_EQ(after.values, before.values) << "every changed key is back, the new sources are gone";
}

TEST_F(FileLevelCommands, CancelRestoresEveryLayoutItChanged)
{
    // A null pointer means the key is absent before the conversion, and "selected" fills the
    // source sections from 0 up. In the first case the flags 0, 1, 0 become 1, 1, 0 for a stereo
    // file and must return to 0, 1, 0. In the last, SourceNum must come back as the text "-3", and
    // the two sources added must vanish.
    struct Case
    {
        const char* name;
        const char* speakers;
        const char* sources;
        const char* type;
        std::vector<const char*> selected;
        int target, channels;
        const char* shownType;
    } cases[] = {
        {"7.1 with three sources to 5.1 from stereo",
         "8",
         "3",
         "Surround 7.1",
         {"0", "1", "0"},
         6,
         2,
         "Surround 5.1"},
        {"quad from a mono file, nothing stored", nullptr, nullptr, nullptr, {}, 4, 1, "Custom"},
        {"same speakers: only the sources change", "6", "1", "Surround 5.1", {"0"}, 6, 2, "Surround 5.1"},
        {"negative source count counts as none", "2", "-3", "Custom", {}, 8, 2, "Surround 7.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one settings file, and the previous Restore left InitSpeakerPositions at
        // "0", so each case starts by clearing the keys.
        for (const char* name : {"SpeakerNum", "SourceNum", "Type", "InitSpeakerPositions"})
            DeleteSetting("SurroundSoundEdit", name);
        // Eight matches the ReadSurround(8) calls below; a case with more channels needs all of
        // these raised together.
        for (size_t n = 0; n < 8; ++n)
            DeleteSetting(SurroundSourceSection(n).c_str(), "Selected");
        if (c.speakers)
            Put("SurroundSoundEdit", "SpeakerNum", c.speakers);
        if (c.sources)
            Put("SurroundSoundEdit", "SourceNum", c.sources);
        if (c.type)
            Put("SurroundSoundEdit", "Type", c.type);
        for (size_t n = 0; n < c.selected.size(); ++n)
            Put(SurroundSourceSection(n).c_str(), "Selected", c.selected[n]);
        const SurroundState before = ReadSurround(8);

        SurroundSettingsGuard guard;
        guard.Remember();
        guard.Prepare(c.target, c.channels);
        const SurroundState shown = ReadSurround(8);
        EXPECT_EQ(shown.values.at("SpeakerNum"), std::to_string(c.target));
        EXPECT_EQ(shown.values.at("Type"), c.shownType);
        for (int n = 0; n < c.channels; ++n)
            EXPECT_EQ(shown.values.at("Selected" + std::to_string(n)), "1");

        guard.Restore();
        SurroundState after = ReadSurround(8);
        EXPECT_EQ(after.values.at("InitSpeakerPositions"), "0");
        after.values["InitSpeakerPositions"] = before.values.at("InitSpeakerPositions");
        EXPECT_EQ(after.values, before.values);
    }
}

std::string FileText(const std::string& path)
{
    // Binary mode asks for the bytes as stored, since the callers compare the line endings
    // exactly. A file that can't be opened yields an empty string, which then fails the
    // comparison.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(FileLevelCommands, BurnListHoldsEachPathWithCarriageReturnLineFeed)
{
    // Spaces, quotes and UTF-8 bytes must reach the list with no quoting or escaping. A hex escape
    // takes in every hex digit after it; the "t" and "." here end it, but a letter such as "e"
    // would be absorbed.
    const std::vector<std::string> paths = {"/music/a b.wav", "/music/it's \"here\".aif",
                                            "/x/\xC3\xA9t\xC3\xA9.wav"};
    std::string list;
    ASSERT_TRUE(WriteBurnList(folder_, paths, &list));
    EXPECT_EQ(list, folder_ + "/burn.txt");
    EXPECT_EQ(FileText(list), "/music/a b.wav\r\n/music/it's \"here\".aif\r\n/x/\xC3\xA9t\xC3\xA9.wav\r\n");

    // Rewritten whole; no temporary file is left beside it.
    ASSERT_TRUE(WriteBurnList(folder_, {"/one.wav"}, &list));
    EXPECT_EQ(FileText(list), "/one.wav\r\n");
    int entries = 0;
    DIR* dir = opendir(folder_.c_str());
    ASSERT_NE(dir, nullptr);
    // Comparing only the first eight characters also counts names that merely begin with
    // "burn.txt", such as one with a suffix added.
    while (dirent* e = readdir(dir))
        entries += strncmp(e->d_name, "burn.txt", 8) == 0 ? 1 : 0;
    closedir(dir);
    EXPECT_EQ(entries, 1);

    // A folder that doesn't exist makes the call fail, and the output string must then keep its
    // earlier value.
    std::string untouched = "unchanged";
    EXPECT_FALSE(WriteBurnList(folder_ + "/missing", paths, &untouched));
    EXPECT_EQ(untouched, "unchanged");
}

TEST(BurnerArguments, FiveArgumentsWithTheDiscType)
{
    EXPECT_EQ(BurnerArguments(true, "/c/burn.txt"),
              (std::vector<std::string>{"-clear", "-type", "data", "-list", "/c/burn.txt"}));
    // The path with a space stays a single element with no quotes added, as each element is one
    // whole argument.
    EXPECT_EQ(BurnerArguments(false, "/c d/burn.txt"),
              (std::vector<std::string>{"-clear", "-type", "audio", "-list", "/c d/burn.txt"}));
}

} // namespace
