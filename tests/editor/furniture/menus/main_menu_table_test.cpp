/*
 * Checks the flat record list that describes the main menu, for different sets of feature flags. A
 * submenu is a record with command -1 and a title, closed by a -1 record without one, so nesting
 * is carried by order alone. The helpers turn each record into a "command|title" line, which is
 * compared in order with golden text files, or as an unordered collection with the list built with
 * all flags off. The golden files are found from the location of the running binary, which
 * therefore has to sit in a folder directly below the source folder.
 */
#include "editor/furniture/menus/main_menu_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// tests/golden beside the build folder that holds the test binary.
std::string GoldenPath(const char* name)
{
    char exe[4096];
    // readlink adds no terminating zero, so the string is built from the returned length. With a
    // binary at /src/build/tests, the two cuts below leave /src/build and then /src.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path = n > 0 ? std::string(exe, size_t(n)) : std::string();
    path = path.substr(0, path.rfind('/')); // the build folder
    path = path.substr(0, path.rfind('/')); // the source folder
    return path + "/tests/golden/" + name;
}

// A file that cannot be opened gives no lines, which the caller reports together with the path it
// tried.
std::vector<std::string> ReadGolden(const char* name)
{
    std::ifstream in(GoldenPath(name));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A code made of four printable characters has at least 0x20 in its top byte, so large values are
// spelled out from the highest byte down: 0x63757420 gives 'cut '. Ordinary ids and negative ones
// such as -1 stay decimal.
std::string CommandText(int32_t command)
{
    // Four-character codes as the menus name them: 'cut ', 'pref'.
    if (command > 0x20000000) {
        std::string code = "'";
        for (int shift = 24; shift >= 0; shift -= 8)
            code += char((command >> shift) & 0xFF);
        return code + "'";
    }
    return std::to_string(command);
}

// A null title is written as empty text, so an end mark reads "-1|" and a separator "0|".
std::vector<std::string> Dump(const LMenuDescription& list)
{
    std::vector<std::string> lines;
    for (const LMenuTableEntry& e : list)
        lines.push_back(CommandText(e.command) + "|" + (e.title ? e.title : ""));
    return lines;
}

// Each flag is assigned by name. One that is not listed here keeps its default in both the on and
// the off list.
MainMenuFlags AllFlags(bool on)
{
    MainMenuFlags f;
    f.fadeSubmenu = f.oneClickMaster = f.aiVocalCleanup = f.aiVoiceCleanup = on;
    f.removeClipping = f.updateBpm = f.onlineDrumIsolation = f.onlineDrumRemoval = on;
    f.speechSubmenu = on;
    return f;
}

// The golden lines: "*" stands for any text (the related programs' names).
void ExpectMatchesGolden(const LMenuDescription& list, const char* golden)
{
    const std::vector<std::string> want = ReadGolden(golden);
    ASSERT_FALSE(want.empty()) << GoldenPath(golden);
    const std::vector<std::string> got = Dump(list);
    // A fatal check, because the loop below indexes both lists by the same position.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        // For a line such as "7050|*" only "7050|" is compared, and something must follow it.
        // Keeping the bar in the prefix stops a longer id with the same first digits from
        // matching.
        if (want[i].size() > 1 && want[i].substr(want[i].size() - 2) == "|*") {
            const std::string id = want[i].substr(0, want[i].size() - 1);
            EXPECT_EQ(got[i].substr(0, id.size()), id) << "record " << i;
            EXPECT_GT(got[i].size(), id.size()) << "record " << i << " has no text";
            continue;
        }
        EXPECT_EQ(got[i], want[i]) << "record " << i;
    }
    for (const LMenuTableEntry& e : list)
        EXPECT_EQ(e.image, -1);
}

TEST(MainMenuDescription, EveryFlagOnAndEveryFlagOffMatchTheirTrees)
{
    LMenuDescription on, off;
    ASSERT_TRUE(FillMainMenuDescription(AllFlags(true), &on));
    ASSERT_TRUE(FillMainMenuDescription(AllFlags(false), &off));
    // The 15 extra records are the net effect of the flags: 4 from the speech submenu, 3 each from
    // the fade submenu and the vocal cleanup, 1 each from five others, and 0 from the voice
    // cleanup, which only renames a line.
    EXPECT_EQ(on.count, 409u);
    EXPECT_EQ(off.count, 394u);
    ExpectMatchesGolden(on, "main_menu_all_flags_on.txt");
    ExpectMatchesGolden(off, "main_menu_all_flags_off.txt");
}

// The records between a submenu's header and its end mark, nested ones
// included, in order.
std::vector<std::string> SubmenuOf(const LMenuDescription& list, const std::string& title)
{
    std::vector<std::string> out;
    // -1 means the header has not been met yet, 0 is directly inside the wanted submenu, and
    // higher values are nested levels. A title that never appears gives an empty result.
    int depth = -1;
    for (const LMenuTableEntry& e : list) {
        if (depth < 0) {
            if (e.command == -1 && e.title && title == e.title)
                depth = 0;
            continue;
        }
        // The depth drops only on an end mark, as the earlier conditions are tested first. At
        // depth 0 that mark closes the wanted submenu and is left out; at depth 1 it closes a
        // nested one, the depth becomes 0 and the mark is recorded below.
        if (e.command == -1 && !e.title && depth-- == 0)
            break;
        if (e.command == -1 && e.title)
            ++depth;
        out.push_back(CommandText(e.command) + "|" + (e.title ? e.title : ""));
    }
    return out;
}

// A multiset keeps repeated records, such as the two "7050|AI Vocal Cleanup" lines, but ignores
// position, which the golden files cover.
std::multiset<std::string> Records(const LMenuDescription& list)
{
    std::vector<std::string> d = Dump(list);
    return {d.begin(), d.end()};
}

TEST(MainMenuDescription, EachFlagAddsOrRenamesOnlyItsOwnItems)
{
    struct Case
    {
        const char* name;
        bool MainMenuFlags::*flag;
        std::vector<std::string> added, removed;
    } cases[] = {
        {"one click master", &MainMenuFlags::oneClickMaster, {"4619|One Click Master..."}, {}},
        {"Hkvg",
         &MainMenuFlags::aiVocalCleanup,
         {"7050|AI Vocal Cleanup", "7050|AI Vocal Cleanup", "7055|AI Vocal Cleanup"},
         {}},
        {"CCFd", &MainMenuFlags::aiVoiceCleanup, {"7035|AI Voice Cleanup"}, {"7035|Noise Cleanup"}},
        {"ED7d", &MainMenuFlags::removeClipping, {"4450|Remove Clipping"}, {}},
        {"VTti", &MainMenuFlags::updateBpm, {"1033|Update Beats per Minute (BPM)"}, {}},
        {"ZRod", &MainMenuFlags::onlineDrumIsolation, {"7042|Isolate Drums (Online)"}, {}},
        {"GYPk", &MainMenuFlags::onlineDrumRemoval, {"7043|Remove Drums (Online)"}, {}},
        {"fade submenu", &MainMenuFlags::fadeSubmenu, {"-1|Fade", "-1|", "0|"}, {}},
        {"speech submenu",
         &MainMenuFlags::speechSubmenu,
         {"-1|Navigate Speech", "-1|", "-7011|Navigate speech on separate window",
          "-7016|Speech to Text in Wave Window", "7017|Refresh Speech Phrases"},
         {"7011|Navigate Speech"}},
    };
    LMenuDescription base;
    ASSERT_TRUE(FillMainMenuDescription(AllFlags(false), &base));
    const std::multiset<std::string> before = Records(base);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainMenuFlags f = AllFlags(false);
        // The flag under test is reached through a member pointer, so one loop serves all cases,
        // with the other flags off.
        f.*c.flag = true;
        LMenuDescription list;
        ASSERT_TRUE(FillMainMenuDescription(f, &list));
        std::multiset<std::string> after = Records(list);
        std::multiset<std::string> expected = before;
        for (const std::string& r : c.removed) {
            auto found = expected.find(r);
            ASSERT_NE(found, expected.end()) << r;
            // Erasing by iterator takes out one copy; erasing by value would drop every equal
            // record.
            expected.erase(found);
        }
        expected.insert(c.added.begin(), c.added.end());
        EXPECT_EQ(after, expected);
    }
}

TEST(MainMenuDescription, TheFadeGroupIsASubmenuOrLooseLinesInEffects)
{
    MainMenuFlags f = AllFlags(false);
    LMenuDescription loose;
    ASSERT_TRUE(FillMainMenuDescription(f, &loose));
    std::vector<std::string> effects = SubmenuOf(loose, "&Effects");
    // Titles are compared whole, so "Fade Out Type" does not count as "Fade".
    EXPECT_TRUE(SubmenuOf(loose, "Fade").empty());
    // No separator between the Fade Out Type submenu and the crossfades.
    auto crossfade = std::find(effects.begin(), effects.end(), "4022|Crossfade Selection...");
    ASSERT_NE(crossfade, effects.end());
    // SubmenuOf keeps the end marks of nested submenus, which makes the record just before the
    // crossfade visible here. A separator would read "0|".
    EXPECT_EQ(*(crossfade - 1), "-1|") << "the end of Fade Out Type";

    f.fadeSubmenu = true;
    LMenuDescription nested;
    ASSERT_TRUE(FillMainMenuDescription(f, &nested));
    std::vector<std::string> fade = SubmenuOf(nested, "Fade");
    // Guards the step of four back from the end in the next check.
    ASSERT_GE(fade.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(fade.end() - 4, fade.end()),
              (std::vector<std::string>{"0|", "4022|Crossfade Selection...",
                                        "4050|Crossfade to Other Clip...", "4056|Crossfade Loop..."}));
}

TEST(MainMenuDescription, TheListNeverWritesPastItsCapacity)
{
    LMenuDescription list;
    // Filling adds to what the list already holds and does not clear it, so these 100 records use
    // up the room the menu needs.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(list.Append(0, nullptr));
    EXPECT_FALSE(FillMainMenuDescription(AllFlags(true), &list)) << "409 more do not fit";
    // The refused fill still leaves its first records in place, up to the last slot. A caller has
    // to treat the list as incomplete and clear it before trying again, as done below.
    EXPECT_EQ(list.count, kMenuDescriptionCapacity);
    EXPECT_FALSE(list.Append(1, "one more"));
    EXPECT_EQ(list.count, kMenuDescriptionCapacity);
    list.Clear();
    EXPECT_TRUE(FillMainMenuDescription(AllFlags(true), &list));
    EXPECT_EQ(list.count, 409u);
}

} // namespace
