/*
 * Checks the text that goes into the program's web links, from single query values up to whole
 * addresses. The first tests need no settings: they decode URL text, sort IPv4 addresses into
 * classes and encode an install id. The fixture tests write settings, run one query piece or page
 * opener, and compare the result with the expected text or with the addresses in OpenedShellUrls.
 * The kernel number is worked out at run time and the network class is compared by its start,
 * since both depend on the machine; random picks are drawn many times.
 */
#include "app/shell/web_links.h"

#include "app/shell/network_address.h"
#include "app/shell/shell_sandbox_helper.h"
#include "app/shell/url_decode.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "core/text/string_long.h"

#include <arpa/inet.h>
#include <sys/utsname.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// The links name the kernel this test runs on: the release's leading numbers.
std::string RunningKernel()
{
    utsname u{};
    uname(&u);
    std::cmatch m;
    // A release such as "6.8.0-45-generic" gives "6.8.0", and one without leading digits gives
    // "0". The match points into u.release, so its text is copied out before u goes away.
    return std::regex_search(u.release, m, std::regex("^[0-9]+(\\.[0-9]+)*")) ? m.str() : "0";
}

// Runs one query piece into a zeroed buffer.
template <class F> std::string Query(F piece)
{
    std::vector<char> buffer(8193, 0);
    // The limit is one below the buffer size, so the last byte stays zero and the text is
    // terminated even when a piece fills the space.
    LFormatOutput out{buffer.data(), 0, buffer.size() - 1};
    piece(&out);
    return buffer.data();
}

void Set(const char* section, const char* name, const char* value)
{
    WriteSettingString(kSettingsCurrentUser, section, name, value);
}

// A missing value and an empty one both come back as an empty string.
std::string Get(const char* section, const char* name)
{
    char out[260];
    ReadSettingString(kSettingsCurrentUser, section, name, "", out);
    return out;
}

TEST(ShellUrlDecode, DecodesAndCountsConsumedCharacters)
{
    struct Case
    {
        const char* text;
        const char* stops; // null: to the end
        const char* decoded;
        // Counts input characters, not output. In the first row a, + and b take one each, %41
        // three and the cut-off %4 two, which makes 8 for the four characters decoded.
        uint64_t consumed;
    };
    const Case cases[] = {
        {"a+b%41%4", nullptr, "a bA", 8},                            // '%4' at the end consumes two
        {"ab%", nullptr, "ab", 3},        {"%00x", nullptr, "x", 4}, // a decoded 0 is dropped
        {"%zz%4g", nullptr, "@", 6},                                 // non-hex digits count as 0
        {"key=val", "=", "key", 3},       {"=val", "=", "", 0},
        {"%3D=x", "=", "=", 3}, // stops are tested on the input only
        {"name?q#f", "?#", "name", 4},    {"%2", "?", "", 2},
    };
    for (const Case& c : cases) {
        LStringLongTemplate<char> out;
        out.Assign("");
        uint64_t n = c.stops ? URLDecodeUntilAny(&out, c.text, c.stops) : URLDecode(&out, c.text);
        EXPECT_STREQ(out.Text(), c.decoded) << c.text;
        EXPECT_EQ(n, c.consumed) << c.text;
    }
    // Decoded text is appended to what is there, and the stop character is neither stored nor
    // counted.
    LStringLongTemplate<char> out("pre:");
    EXPECT_EQ(URLDecodeUntil(&out, "key=val", '='), 3u);
    EXPECT_STREQ(out.Text(), "pre:key");
}

TEST(ShellUrlDecode, GrowsForLongText)
{
    std::string text(100000, 'x');
    text += "%41";
    LStringLongTemplate<char> out;
    EXPECT_EQ(URLDecode(&out, text.c_str()), text.size());
    EXPECT_EQ(out.Length(), 100001u);
    EXPECT_EQ(out.Text()[100000], 'A');
}

// The private block from 172.16 to 172.31 is tested just inside and just outside its ends.
// Link-local 169.254 is put in class B as well, while the unspecified, loopback and multicast
// addresses get an empty letter.
TEST(ShellNetworkClass, ClassifiesPrivateAddresses)
{
    const std::pair<const char*, const char*> cases[] = {
        {"10.1.2.3", "A"},    {"172.16.0.1", "B"}, {"172.31.255.1", "B"}, {"169.254.3.4", "B"},
        {"192.168.1.5", "C"}, {"0.0.0.0", ""},     {"127.0.0.1", ""},     {"224.0.0.1", ""},
    };
    for (const auto& [text, letter] : cases) {
        in_addr a{};
        ASSERT_EQ(inet_pton(AF_INET, text, &a), 1);
        EXPECT_STREQ(NetworkClassLetter(a.s_addr), letter) << text;
    }
    const std::pair<const char*, bool> ranges[] = {
        {"10.0.0.1", true},    {"172.15.0.1", false},  {"172.32.0.1", false},
        {"192.168.0.1", true}, {"192.169.0.1", false}, {"8.8.8.8", false},
    };
    for (const auto& [text, isPrivate] : ranges) {
        in_addr a{};
        ASSERT_EQ(inet_pton(AF_INET, text, &a), 1);
        EXPECT_EQ(IsPrivateIPv4Address(a.s_addr), isPrivate) << text;
    }
}

TEST(ShellInstallId, EncodesAddressAndClock)
{
    const uint8_t address[6] = {0x00, 0x1b, 0x63, 0xfe, 0xfb, 0x3e};
    char id[12];
    MakeInstallId(address, 0x12345678, id);
    EXPECT_STREQ(id, "VjQ0005jGwA");
    const uint8_t ones[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    // Each slash becomes "0", which keeps the id to letters and digits, so it can stand in a link
    // unescaped.
    MakeInstallId(ones, 0xFFFFFFFF, id); // "//////////8" before the replacement
    EXPECT_STREQ(id, "00000000008");
}

using ShellWebLinks = ShellSandbox;

// The first call makes the id and stores it as "IID". The second has to return the stored one, or
// the links of one installation would carry different ids.
TEST_F(ShellWebLinks, InstallIdIsMadeOnceAndKept)
{
    char first[260];
    GetInstallId(first);
    EXPECT_EQ(std::strlen(first), 11u);
    EXPECT_EQ(std::strspn(first, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"), 11u);
    EXPECT_EQ(Get("Software", "IID"), first);
    char second[260];
    GetInstallId(second);
    EXPECT_STREQ(first, second);
}

TEST_F(ShellWebLinks, LinkQueryLeavesOutEmptyValues)
{
    Set("Software", "IID", "ABCDEFGHIJK");
    EXPECT_EQ(Query(AppendLinkQuery),
              "?software=Klangor&appname=Klangor&version=24.62&appbits=64&base=klangor&domain=orvo"
              "&instby=dl&iid=ABCDEFGHIJK&help=0&osver=" + RunningKernel());
    // Ref adds a field that was left out before, while InstalledBy and HelpOpens replace the
    // defaults dl and 0.
    Set("Software", "Ref", "R17");
    Set("Software", "InstalledBy", "web");
    Set("Software", "HelpOpens", "3");
    Set("Software", "SVar", "QwauKLANGORFademenuon");
    EXPECT_EQ(Query(AppendLinkQuery),
              "?software=Klangor&appname=Klangor&version=24.62&appbits=64&base=klangor&domain=orvo"
              "&ref=R17&instby=web&iid=ABCDEFGHIJK&help=3&osver=" + RunningKernel() + "&svar=QwauKLANGORFademenuon");
}

TEST_F(ShellWebLinks, UsageParametersAppendOnlyWhatIsPresent)
{
    // The two failure values are not reported as usage counts, and a day count of 0 is treated as
    // absent, so the query stays empty.
    Set("UsageStats", "LastFailed", "7");
    Set("UsageStats", "LastFailedReason", "12");
    Set("Settings", "DaysUsedProgram", "0");
    EXPECT_EQ(Query(AppendUsageParameters), "");

    // The low 16 bits of the code are sent, 0x51234 giving 1234, and a count above 255 is capped,
    // 300 giving FF.
    const UsageCountEntry entry{0x51234, 300};
    SetUsageCounts(&entry, 1);
    Set("UsageStats", "CmSaveAll", "5");
    Set("UsageStatsChoice", "PlaySpeed", "-2");
    Set("Settings", "DaysUsedProgram", "9");
    Set("Settings", "UsedKeys", "a b&c");
    EXPECT_EQ(Query(AppendUsageParameters),
              "&usage=1234FF&usagestats=CmSaveAll%285%29"
              "&usechoice=PlaySpeed%28-2%29&daysusedprogram=9&usedkeys=a%20b%26c");
}

// The used part of the table ends at the first entry whose code is zero,
// whatever its count says.
TEST_F(ShellWebLinks, TheUsageTableEndsAtTheFirstZeroCode)
{
    struct Case
    {
        std::vector<UsageCountEntry> table;
        // The pick is random, so a row lists the codes that may come out. A count of zero does not
        // end the table: in the third row 0x22 with count 0 can still be picked.
        std::set<std::string> possible;
    } cases[] = {
        {{{0, 7}, {0x21, 3}}, {""}},
        {{{0x11, 2}, {0, 9}, {0x22, 4}}, {"&usage=001102"}},
        {{{0x11, 2}, {0x22, 0}, {0, 0}}, {"&usage=001102", "&usage=002200"}},
    };
    for (const Case& c : cases) {
        SetUsageCounts(c.table.data(), int(c.table.size()));
        for (int i = 0; i < 40; ++i) {
            char code[260];
            FormatUsageCode(code);
            EXPECT_EQ(c.possible.count(code), 1u) << code;
        }
    }
}

TEST_F(ShellWebLinks, RandomPickChoosesAmongNonExcludedNames)
{
    // Filled beforehand to show that a failed pick clears both outputs.
    char name[260] = "x";
    uint32_t number = 9;
    EXPECT_FALSE(PickRandomSettingValue(name, &number, "UsageStats", nullptr));
    EXPECT_STREQ(name, "");
    EXPECT_EQ(number, 0u);
    Set("UsageStats", "CmFadeIn", "4");
    Set("UsageStats", "SetBkmark", "8");
    Set("UsageStats", "LastFailed", "1");
    // This section name merely begins with "UsageStats", so its value must not be picked.
    Set("UsageStatsX", "Other", "1");
    static const char* const kExcluded[] = {"LastFailed", nullptr};
    bool seen[2] = {false, false};
    // Stops as soon as both names have come up; 200 draws make it practically impossible to miss
    // one of two.
    for (int i = 0; i < 200 && !(seen[0] && seen[1]); ++i) {
        ASSERT_TRUE(PickRandomSettingValue(name, &number, "UsageStats", kExcluded));
        if (std::strcmp(name, "CmFadeIn") == 0) {
            EXPECT_EQ(number, 4u);
            seen[0] = true;
        } else {
            EXPECT_STREQ(name, "SetBkmark");
            EXPECT_EQ(number, 8u);
            seen[1] = true;
        }
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(ShellWebLinks, DaysRunsRefDataAndInstallerValue)
{
    Set("Settings", "Runs", "4");
    // The link counts the run in progress, the stored 4 becoming 5, without writing the setting
    // back.
    EXPECT_EQ(Query([](LFormatOutput* out) { AppendDaysAndRuns(out, 7); }), "&days=7&runs=5");
    EXPECT_EQ(Get("Settings", "Runs"), "4");
    EXPECT_EQ(Query(AppendRefData), "");
    EXPECT_EQ(Query(AppendInstallerSVar), "");
    Set("Software", "RefData", "src=a b/~");
    Set("Software", "InstallerSVar", "Qwai");
    EXPECT_EQ(Query(AppendRefData), "&refdata=src%3Da%20b%2F~");
    EXPECT_EQ(Query(AppendInstallerSVar), "&instsvar=Qwai");
    std::string network = Query(AppendNetworkClass);
    EXPECT_EQ(network.rfind("&osclass=2&ipprivclass=", 0), 0u) << network;
}

TEST_F(ShellWebLinks, DaysSinceInstallRoundsToWholeDays)
{
    uint32_t days = 5;
    EXPECT_FALSE(GetDaysSinceInstall(&days));
    EXPECT_EQ(days, 0u);
    // Three days and 50000 seconds are 3.58 days. 50000 is more than half a day, 43200, so
    // rounding gives 4 where cutting off would give 3.
    Set("Settings", "InstallDateFirst", std::to_string(time(nullptr) - 86400 * 3 - 50000).c_str());
    EXPECT_TRUE(GetDaysSinceInstall(&days));
    EXPECT_EQ(days, 4u); // 3.58 days
}

TEST_F(ShellWebLinks, CountersAndChoices)
{
    // A missing counter starts from 0, so two calls give 2. A choice is overwritten instead of
    // added up, and may be negative.
    IncrementUsageCounter("CmSaveAll");
    IncrementUsageCounter("CmSaveAll");
    RecordUsageChoice("PlaySpeed", 3);
    RecordUsageChoice("PlaySpeed", -1);
    EXPECT_EQ(Get("UsageStats", "CmSaveAll"), "2");
    EXPECT_EQ(Get("UsageStatsChoice", "PlaySpeed"), "-1");
    EXPECT_FALSE(IsComponentUsed("Stock"));
    Set("Software\\Orvo Software\\Components\\Stock", "USED", "1");
    EXPECT_TRUE(IsComponentUsed("Stock"));
}

TEST_F(ShellWebLinks, MakerPagesUseTheHostSettings)
{
    char url[260];
    MakeMakerPageURL(url, "index");
    EXPECT_STREQ(url, "https://www.orvosoftware.com/index.html");
    Set("Servers", "SecondWebSite", "second.example");
    // A leading plus picks the host in "SecondWebSite" and is dropped from the page name.
    MakeMakerPageURL(url, "+news");
    EXPECT_STREQ(url, "https://second.example/news.html");
    // A host setting with a path or query in it is ignored, and the default host is used.
    Set("Servers", "WebSite", "evil.example/x?");
    MakeMakerPageURL(url, "index");
    EXPECT_STREQ(url, "https://www.orvosoftware.com/index.html");
}

TEST_F(ShellWebLinks, OnlineHelpCarriesTheQueryAndCountsOpens)
{
    Set("Software", "IID", "ABCDEFGHIJK");
    Set("Servers", "HelpSite", "help.example");
    // runs=2 below is this 1 plus the current run, and days=0 comes from the missing install date.
    Set("Settings", "Runs", "1");
    OpenHelpTopicPage("no_such_topic_xyz");
    ASSERT_EQ(OpenedShellUrls().size(), 1u);
    EXPECT_EQ(OpenedShellUrls()[0],
              "http://help.example/help/en/klangor/mac/no_such_topic_xyz.html"
              "?software=Klangor&appname=Klangor&version=24.62&appbits=64&base=klangor&domain=orvo"
              "&instby=dl&iid=ABCDEFGHIJK&help=1&osver=" + RunningKernel() + "&days=0&runs=2");
    // The counter goes up before the link is built, since this first opening already carries
    // help=1.
    EXPECT_EQ(Get("Software", "HelpOpens"), "1");
}

TEST_F(ShellWebLinks, NewsletterPageCarriesRefData)
{
    Set("Software", "RefData", "x y");
    OpenNewsletterPage();
    ASSERT_EQ(OpenedShellUrls().size(), 1u);
    EXPECT_EQ(OpenedShellUrls()[0], "https://www.orvo.com/software/newsletter.html?software=Klangor"
                                    "&appname=Klangor&version=24.62&refdata=x%20y");
}

TEST_F(ShellWebLinks, ServerUrlsOpenOnlyWhenWebAddresses)
{
    // The scheme is matched without regard to case, and text without one is refused instead of
    // being completed. A space inside the address is refused too.
    const std::pair<const char*, bool> cases[] = {
        {"https://www.example.com/info", true},
        {"HTTP://example.com/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/x", false},
        {"www.example.com", false},
        {"/usr/bin/xterm", false},
        {"", false},
        {"https://a b", false},
    };
    for (const auto& [url, opens] : cases) {
        OpenedShellUrls().clear();
        EXPECT_EQ(OpenServerURL(url), opens) << url;
        EXPECT_EQ(OpenedShellUrls().size(), opens ? 1u : 0u) << url;
    }
}

} // namespace
