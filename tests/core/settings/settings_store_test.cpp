/*
 * Checks the settings store from key building through to the file on disk. A section and a name
 * are joined into one key, values are kept as text, and integers are parsed from that text when
 * read. Most tests write through the store and read back through the Read helper, whose fixed
 * buffer also shows where long text is cut. Two tests go further and check that a write is visible
 * at once to another thread and to another process. All store tests rely on the fixture's empty
 * folder, so a setting is absent until the test writes it.
 */
#include "core/settings/settings_store.h"

#include "core/settings/settings_fixture_helper.h"
#include "core/settings/usage_counter.h"
#include "core/text/string_long.h"
#include "platform/prefs/preferences.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

using SettingsStore = SettingsSandbox;

// The unusual default lets a test tell an absent setting from one stored as empty text.
std::string Read(const char* section, const char* name, const char* def = "<default>")
{
    char out[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, def, out);
    return out;
}

TEST(SettingsKey, SectionAndNameJoin)
{
    struct Case
    {
        const char* section;
        const char* name;
        const char* key;
    } cases[] = {
        {"Settings", "ShowDBLines", "Settings/ShowDBLines"},
        {"Recent/", "File1", "Recent/File1"},
        {"Settings", "", "Settings/"},
        {"EffectPresets\\Echo\\A", "Delay", "EffectPresets\\Echo\\A/Delay"},
    };
    for (const Case& c : cases) {
        char key[kSettingKeySize];
        MakeSettingKey(key, c.section, c.name);
        EXPECT_STREQ(key, c.key);
    }
    std::string longSection(600, 's');
    char key[kSettingKeySize];
    // The joined key is cut to 519 bytes, so a section of 600 bytes fills it and the slash and the
    // name are lost.
    MakeSettingKey(key, longSection.c_str(), "n");
    EXPECT_EQ(std::string(key), std::string(519, 's'));
}

TEST_F(SettingsStore, WrittenValuesAreInTheDomainFile)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowDBLines", "1");
    // A fresh read of the file, not the cache.
    ASSERT_TRUE(platform::prefs::Synchronize(kSettingsDomain));
    EXPECT_EQ(platform::prefs::CopyValue(kSettingsDomain, "Settings/ShowDBLines"), std::string("1"));
    EXPECT_EQ(platform::prefs::DomainFile(kSettingsDomain), folder_ + "/com.orvosoftware.klangor.plist");
    EXPECT_TRUE(SettingExists(kSettingsCurrentUser, "Settings/ShowDBLines"));
    EXPECT_FALSE(SettingExists(kSettingsCurrentUser, "Settings/Other"));
}

TEST_F(SettingsStore, AbsentGivesDefaultEmptyGivesEmptyText)
{
    EXPECT_EQ(Read("S", "missing"), "<default>");
    WriteSettingString(kSettingsCurrentUser, "S", "empty", "");
    EXPECT_EQ(Read("S", "empty"), "");
    // Empty text counts as a value when read as a string, but an integer read falls back to its
    // default.
    EXPECT_EQ(ReadSettingInt("S", "empty", 42), 42);
    EXPECT_EQ(ReadSettingInt("S", "missing", -7), -7);
    std::string longDefault(400, 'd');
    // A default is held to the same limit as a stored value: 400 bytes come back as 259.
    EXPECT_EQ(Read("S", "missing", longDefault.c_str()), std::string(259, 'd'));
}

TEST_F(SettingsStore, IntegersReadLikeStrtolLow32Bits)
{
    struct Case
    {
        const char* text;
        int32_t want;
    } cases[] = {
        {"12abc", 12}, {"abc", 0}, {"4294967297", 1}, {"  -15", -15}, {"2147483648", INT32_MIN}, {"+7", 7},
    };
    // Text without digits gives 0, not the default 99, because the setting does exist. Larger
    // numbers keep their low 32 bits: 4294967297 is 2^32 + 1 and gives 1, while 2147483648 is 2^31
    // and turns into INT32_MIN.
    for (const Case& c : cases) {
        WriteSettingString(kSettingsCurrentUser, "Num", "v", c.text);
        EXPECT_EQ(ReadSettingInt("Num", "v", 99), c.want) << c.text;
    }
    WriteSettingInt("Num", "w", -123);
    EXPECT_EQ(Read("Num", "w"), "-123");
}

TEST_F(SettingsStore, LongValuesAreCutOnACharacterBoundary)
{
    std::string twoByte;
    for (int i = 0; i < 150; ++i)
        twoByte += "\xC3\xA9"; // 300 bytes
    WriteSettingString(kSettingsCurrentUser, "Cut", "two", twoByte.c_str());
    // The limit of 259 bytes would split the 130th two-byte character, so the text ends after 129
    // of them, at 258 bytes.
    EXPECT_EQ(Read("Cut", "two"), twoByte.substr(0, 258));

    // A three-byte character that ends exactly at byte 259 stays.
    std::string exact = std::string(256, 'a') + "\xE2\x82\xAC" + "zz";
    WriteSettingString(kSettingsCurrentUser, "Cut", "exact", exact.c_str());
    EXPECT_EQ(Read("Cut", "exact"), exact.substr(0, 259));

    // A long ASCII value keeps all 259 bytes.
    std::string ascii(300, 'x');
    WriteSettingString(kSettingsCurrentUser, "Cut", "ascii", ascii.c_str());
    EXPECT_EQ(Read("Cut", "ascii"), std::string(259, 'x'));
}

TEST_F(SettingsStore, MalformedUtf8IsStoredUpToTheFirstBadSequence)
{
    // The byte C3 opens a two-byte character, but "(" cannot continue it, so only "ok" before it
    // is stored.
    WriteSettingString(kSettingsCurrentUser, "Bad", "v", "ok\xC3(rest");
    EXPECT_EQ(Read("Bad", "v"), "ok");
    WriteSettingString(kSettingsCurrentUser, "Bad", "w", "a\xED\xA0\x80z"); // an encoded surrogate
    EXPECT_EQ(Read("Bad", "w"), "a");
}

TEST_F(SettingsStore, DeleteSettingRemovesTheEncipheredTwin)
{
    WriteSettingString(kSettingsCurrentUser, "Mail", "SMTPPassword", "x");
    WriteSettingString(kSettingsCurrentUser, "Mail", "__SMTPPassword", "y");
    WriteSettingString(kSettingsCurrentUser, "Mail", "Server", "z");
    // The twin has the same name with two underscores in front. One call removes both, and other
    // names in the section stay.
    DeleteSetting("Mail", "SMTPPassword");
    EXPECT_FALSE(SettingExists(kSettingsCurrentUser, "Mail/SMTPPassword"));
    EXPECT_FALSE(SettingExists(kSettingsCurrentUser, "Mail/__SMTPPassword"));
    EXPECT_TRUE(SettingExists(kSettingsCurrentUser, "Mail/Server"));
    RemoveSettingValue(kSettingsCurrentUser, "Mail", "Server");
    EXPECT_EQ(Read("Mail", "Server"), "<default>");
}

TEST_F(SettingsStore, WriteFromAnotherThreadIsSeenAtOnce)
{
    std::thread t([] { WriteSettingInt("T", "v", 5); });
    t.join();
    EXPECT_EQ(ReadSettingInt("T", "v", 0), 5);
}

TEST_F(SettingsStore, SecondProcessReadsAtOnceWhatTheFirstWrote)
{
    WriteSettingString(kSettingsCurrentUser, "P", "v", "before");
    // Reading before the fork means that both processes have already seen the old value, so a
    // stale copy kept in memory would show up below.
    EXPECT_EQ(Read("P", "v"), "before");
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        char c;
        // The child blocks here until the parent has written its value, which makes the order of
        // write and read certain.
        if (read(toChild[0], &c, 1) != 1)
            _exit(2);
        // A failed expectation in the child would not reach the parent's test result, so the
        // outcome travels in the exit status: 0 for the new value, 1 for another one, 2 if no byte
        // came.
        bool saw = Read("P", "v") == "from parent";
        WriteSettingString(kSettingsCurrentUser, "P", "reply", "from child");
        (void)!write(toParent[1], "d", 1);
        // Leaving with _exit keeps the child from running the remaining tests or flushing output
        // buffers copied from the parent.
        _exit(saw ? 0 : 1);
    }
    WriteSettingString(kSettingsCurrentUser, "P", "v", "from parent");
    ASSERT_EQ(write(toChild[1], "g", 1), 1);
    char c;
    // The byte arrives only after the child has written its reply, so the read that follows cannot
    // come too early.
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    // The child's write is visible here before it even exits.
    EXPECT_EQ(Read("P", "reply"), "from child");
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        close(fd);
}

TEST_F(SettingsStore, UsageCounterCounts)
{
    // The counter does not exist yet, so the first call has to count from zero.
    IncrementUsageCounter("LowDiskSpc");
    IncrementUsageCounter("LowDiskSpc");
    EXPECT_EQ(Read("UsageStats", "LowDiskSpc"), "2");
}

} // namespace

namespace {

TEST_F(SettingsStore, LongStringHasNoCutAndCopiesTheDefault)
{
    // Far beyond the 259 bytes that a fixed buffer returns, so any cut on the way in or out would
    // show.
    std::string big(5000, 'q');
    WriteSettingString(kSettingsCurrentUser, "L", "v", big.c_str());
    LStringLongTemplate<char> out;
    ReadSettingLongString(kSettingsCurrentUser, "L", "v", "def", &out);
    EXPECT_EQ(std::string(out.Text()), big);
    ReadSettingLongString(kSettingsCurrentUser, "L", "missing", "def", &out);
    EXPECT_EQ(std::string(out.Text()), "def");
    WriteSettingString(kSettingsCurrentUser, "L", "e", "");
    ReadSettingLongString(kSettingsCurrentUser, "L", "e", "def", &out);
    EXPECT_EQ(std::string(out.Text()), "");
}

} // namespace
