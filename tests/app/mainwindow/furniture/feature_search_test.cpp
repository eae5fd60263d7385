// The feature search: trimming and case-free finding, the word list, the
// order and de-duplication of results, the limit, the last search and the
// search log, and the help site's search page.

#include "app/mainwindow/furniture/feature_search.h"

#include "core/files/process.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "tests/app/shell/shell_sandbox_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The text helpers are tested first on tables of inputs, without any settings. The rest runs
// SearchFeatures over a small hand-made index and compares results by command and path.
// SearchFeatures also writes the last search to the settings, so those tests run in the shell
// sandbox and read the store back. The last test builds the help site's address and follows it
// through to a script that takes the place of the browser.
constexpr int32_t kPref = 0x70726566; // 'pref'

std::string LastSearch()
{
    char value[260];
    // The default differs from an empty text, so a value that was never written can be told from
    // one stored as empty.
    ReadSettingString(kSettingsCurrentUser, "Search", "LastSearch", "<none>", value);
    return value;
}

std::string SearchLog()
{
    // Read through the long string type because the log may grow far beyond a fixed buffer; one
    // test adds 5000 bytes to it.
    LStringLongTemplate<char> value;
    ReadSettingLongString(kSettingsCurrentUser, "Search", "Logs", "<none>", &value);
    return value.Text();
}

AppSearchItem Entry(int32_t command, const char* name, const char* description, const char* path,
                    std::vector<std::string> keywords = {})
{
    // The constructor leaves the keywords empty, so they are set afterwards. The parent menu is -1
    // for each entry made here.
    AppSearchItem e(command, name, description, path, -1);
    e.keywords = std::move(keywords);
    return e;
}

// A small index shaped like the window's: the same command in two places,
// three entries with keywords, names and tool tips to match.
std::vector<AppSearchItem> SmallIndex()
{
    // Positions matter, because finds for the same word come out in index order. The capitals in
    // "combine MP3 files" matter too: keywords are compared by their bytes with lower-cased words,
    // so "mp3" does not find it but "files" does.
    return {
        Entry(3029, "Rec Option", "Recording options", "Toolbar - Home", {"audio hose"}),
        Entry(4061, "Reduce Reverb", "Remove the echo of a room", "Toolbar - Effects", {"remove echo"}),
        Entry(4003, "Equalizer", "Adjust EQ bands", "Toolbar - Effects"),
        Entry(4003, "Equalizer", "", "Menu - Effects"),
        Entry(4004, "Echo", "Add an echo", "Menu - Effects"),
        Entry(4030, "Noise Removal", "Remove noise", "Menu - Effects"),
        Entry(1006, "Audio Mixer", "", "Menu - Tools"),
        Entry(kPref, "Settings...", "", "Menu - File", {"audio setup"}),
        Entry(kPref, "Settings...", "", "Toolbar - Home"),
        Entry(4075, "Graphic eQualizer", "", "Menu - Effects"),
        Entry(9000, "\xC3\x89QUALISER", "", "Menu - Effects"),
        Entry(2045, "Join", "", "Toolbar - Home", {"combine MP3 files"}),
    };
}

// Two results count as equal when command and path agree, whatever their names or tool tips say.
struct Found
{
    int32_t command;
    std::string path;
    bool operator==(const Found& o) const { return command == o.command && path == o.path; }
};

std::ostream& operator<<(std::ostream& os, const Found& f)
{
    return os << "{" << f.command << ", " << f.path << "}";
}

std::vector<Found> FoundOf(const std::vector<AppSearchItem>& results)
{
    std::vector<Found> out;
    for (const AppSearchItem& r : results)
        out.push_back({r.command, r.path});
    return out;
}

} // namespace

TEST(FeatureSearchText, TrimBlanksDropsControlBytesAndBlanksAtBothEnds)
{
    // Bytes up to 32 go from both ends and stay in the middle. The comparison must treat bytes as
    // unsigned: as a signed char 0xC3 is negative and would be trimmed as a blank. The literals
    // around "a" are split because "\x7Fa" would be read as one longer hex escape.
    const struct
    {
        std::string in, out;
    } cases[] = {
        {"  eq  ", "eq"},
        {"\t\r\neq\x01", "eq"},
        {" two words ", "two words"},
        {"    ", ""},
        {"", ""},
        {"\x7F"
         "a"
         "\x7F",
         "\x7F"
         "a"
         "\x7F"},                   // 127 is no blank
        {" \xC3\xA9 ", "\xC3\xA9"}, // bytes above 127 stay
        {"\x21!", "\x21!"},         // 33 is the first kept byte
    };
    for (const auto& c : cases) {
        // TrimBlanks edits in place, so it gets a copy and the input remains for the failure
        // message.
        std::string s = c.in;
        TrimBlanks(&s);
        EXPECT_EQ(s, c.out) << "[" << c.in << "]";
    }
}

TEST(FeatureSearchText, FindNoCaseFoldsOnlyAsciiLetters)
{
    // The last two pairs, and É against é, differ by exactly 0x20, just as "A" and "a" do: '[' is
    // 0x5B and '{' is 0x7B, 0x89 becomes 0xA9. Folding by that bit alone would match them wrongly.
    const struct
    {
        const char* text;
        const char* pattern;
        int at; // -1: not found
    } cases[] = {
        {"Graphic Equalizer", "equal", 8},
        {"Graphic Equalizer", "EQUAL", 8},
        {"eq", "EQ", 0},
        {"abc", "abcd", -1},                  // longer than the text
        {"\xC3\x89QUAL", "\xC3\xA9qual", -1}, // É and é are different bytes
        {"\xC3\x89QUAL", "\xC3\x89qual", 0},
        {"a[b", "A{B", -1}, // '[' and '{' are not letters
        {"x@y", "X`Y", -1},
    };
    for (const auto& c : cases) {
        // The result points into the text, or is null; the test turns it into an offset, such as 8
        // for "Equalizer" after "Graphic ".
        const char* got = FindNoCase(c.text, c.pattern);
        EXPECT_EQ(got ? int(got - c.text) : -1, c.at) << c.text << " / " << c.pattern;
    }
}

TEST(FeatureSearchText, TheWordListIsThePhraseThenEachWord)
{
    const std::string longWord(300, 'W');
    // The phrase is trimmed and lower-cased but keeps its inner blanks, so "Remove  Echo" starts
    // with "remove  echo". A single word appears twice, as phrase and as word. Blanks alone give
    // one empty phrase and no words. A control byte inside the text splits words yet stays in the
    // phrase. Phrase and word are each cut at 259 bytes.
    const struct
    {
        std::string in;
        std::vector<std::string> words;
    } cases[] = {
        {"Remove  Echo", {"remove  echo", "remove", "echo"}},
        {"fade", {"fade", "fade"}},
        {"   ", {""}},
        {std::string("\tMP3\x01") + "files ", {std::string("mp3\x01") + "files", "mp3", "files"}},
        {"\xC3\x89Q", {"\xC3\x89q", "\xC3\x89q"}},
        {longWord, {std::string(259, 'w'), std::string(259, 'w')}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchWords(c.in.c_str()), c.words) << "[" << c.in << "]";
}

// Adds nothing to the sandbox but a suite name; the sandbox is needed because a search writes to
// the settings.
class FeatureSearch : public ShellSandbox
{
};

TEST_F(FeatureSearch, ResultsComeKeywordFindsFirstThenWordByWord)
{
    // Keyword finds and name or tool tip finds form two lists, filled word by word and joined with
    // the keywords first. For "Audio Setup" the phrase finds the preferences keyword, then "audio"
    // finds the keyword of 3029 and the name of 1006. "setup" meets the preferences again and adds
    // nothing.
    const std::vector<AppSearchItem> index = SmallIndex();
    const struct
    {
        const char* text;
        std::vector<Found> expected;
    } cases[] = {
        // The phrase's keyword entry, then "audio" in a keyword, then "audio" in a name.
        {"Audio Setup", {{kPref, "Menu - File"}, {3029, "Toolbar - Home"}, {1006, "Menu - Tools"}}},
        // Keyword first; then "remove" in a tool tip; then "echo" in a name.
        {"remove echo", {{4061, "Toolbar - Effects"}, {4030, "Menu - Effects"}, {4004, "Menu - Effects"}}},
        // Each place of a command is its own result; letters without case.
        {"EQ", {{4003, "Toolbar - Effects"}, {4003, "Menu - Effects"}, {4075, "Menu - Effects"}}},
        // Typed words are lower-cased, keywords compared by their bytes.
        {"HOSE", {{3029, "Toolbar - Home"}}},
        {"MP3", {}},
        {"mp3 FILES", {{2045, "Toolbar - Home"}}},
        // Bytes from 128 are not folded.
        {"\xC3\xA9qualiser", {}},
        {"\xC3\x89qualiser", {{9000, "Menu - Effects"}}},
        {"nothing like it", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoundOf(SearchFeatures(index, c.text, -1)), c.expected) << c.text;

    std::vector<AppSearchItem> results = SearchFeatures(index, "remove echo", 0);
    // Stops the test before results[0] is read from an empty list.
    ASSERT_FALSE(results.empty());
    EXPECT_TRUE(results[0].keywords.empty()) << "results carry no keywords";
    EXPECT_STREQ(results[0].name, "Reduce Reverb");
    EXPECT_STREQ(results[0].description, "Remove the echo of a room");
}

TEST_F(FeatureSearch, BlanksFindExactlyTheKeywordEntriesAndStoreAnEmptyLastSearch)
{
    // A value is stored beforehand so that the empty text read afterwards proves it was
    // overwritten.
    WriteSettingString(kSettingsCurrentUser, "Search", "LastSearch", "fade");
    // The blanks shrink to one empty phrase. An empty pattern occurs in each keyword, so entries
    // with keywords match, while names and tool tips are not matched by it; otherwise the whole
    // index would come back.
    EXPECT_EQ(FoundOf(SearchFeatures(SmallIndex(), "  \t ", -1)),
              (std::vector<Found>{{3029, "Toolbar - Home"},
                                  {4061, "Toolbar - Effects"},
                                  {kPref, "Menu - File"},
                                  {2045, "Toolbar - Home"}}));
    EXPECT_EQ(LastSearch(), "");
}

TEST_F(FeatureSearch, TheSameFeatureInTheSamePlaceIsListedOnce)
{
    std::vector<AppSearchItem> index = SmallIndex();
    // Same command and path as the Echo entry already there, so it is dropped despite its
    // different tool tip. The next one differs in its path and is kept.
    index.push_back(Entry(4004, "Echo", "Another tool tip", "Menu - Effects"));
    index.push_back(Entry(4004, "Echo", "", "Menu - Effects - Delay"));
    EXPECT_EQ(FoundOf(SearchFeatures(index, "echo", -1)),
              (std::vector<Found>{
                  {4061, "Toolbar - Effects"}, {4004, "Menu - Effects"}, {4004, "Menu - Effects - Delay"}}));
}

TEST_F(FeatureSearch, TheLimitCountsBothListsAndKeepsKeywordFindsFirst)
{
    std::vector<AppSearchItem> index;
    for (int i = 0; i < 6; ++i)
        index.push_back(Entry(100 + i, ("Mix " + std::to_string(i)).c_str(), "", "Menu - Tools"));
    index.push_back(Entry(200, "Join", "", "Menu - File", {"join all"}));
    // Entry 105 is missing because the limit of five is reached at 104.
    const std::vector<Found> mixes = {{100, "Menu - Tools"},
                                      {101, "Menu - Tools"},
                                      {102, "Menu - Tools"},
                                      {103, "Menu - Tools"},
                                      {104, "Menu - Tools"}};

    EXPECT_EQ(FoundOf(SearchFeatures(index, "mix join", 5)), mixes)
        << "the fifth result ends the search before \"join\" reaches its keyword";
    // "all" finds the keyword "join all" first, which takes one of the five places and leaves four
    // for "mix".
    EXPECT_EQ(FoundOf(SearchFeatures(index, "all mix", 5)), (std::vector<Found>{{200, "Menu - File"},
                                                                                {100, "Menu - Tools"},
                                                                                {101, "Menu - Tools"},
                                                                                {102, "Menu - Tools"},
                                                                                {103, "Menu - Tools"}}))
        << "a keyword find already made stays first";
    // Without a limit the six Mix entries and Join all come back.
    EXPECT_EQ(SearchFeatures(index, "mix join", 0).size(), 7u) << "0 is no limit";
    EXPECT_EQ(SearchFeatures(index, "mix join", -1).size(), 7u);
}

TEST_F(FeatureSearch, TheLastSearchIsTheTrimmedTextOnlyWhenSomethingWasFound)
{
    const std::vector<AppSearchItem> index = SmallIndex();
    // "zzz" finds nothing and so stores an empty text over the old one. Two blanks do find the
    // keyword entries, but their trimmed text is empty as well.
    const struct
    {
        const char* text;
        const char* stored;
    } cases[] = {
        {"  Echo  ", "Echo"},
        {"zzz", ""},
        {"\tAudio Setup\n", "Audio Setup"},
        {"  ", ""},
    };
    for (const auto& c : cases) {
        // Seeded anew on each pass, so a value left by the case before cannot pass for this one's.
        WriteSettingString(kSettingsCurrentUser, "Search", "LastSearch", "before");
        SearchFeatures(index, c.text, -1);
        EXPECT_EQ(LastSearch(), c.stored) << "[" << c.text << "]";
    }
    WriteSettingString(kSettingsCurrentUser, "Search", "LastSearch", "before");
    // Unlike blanks, an empty text ends the search before the store is touched.
    EXPECT_TRUE(SearchFeatures(index, "", -1).empty());
    EXPECT_EQ(LastSearch(), "before") << "an empty text leaves the store alone";
}

TEST_F(FeatureSearch, TheLogJoinsTheTextsAsTyped)
{
    EXPECT_EQ(SearchLog(), "<none>");
    // The first text brings the " SearchItems:" prefix with it; later ones are joined on with an
    // underscore. Empty and null texts add neither text nor underscore, and blanks around a text
    // are kept.
    LogFeatureSearch("a");
    EXPECT_EQ(SearchLog(), " SearchItems:a");
    LogFeatureSearch("b");
    EXPECT_EQ(SearchLog(), " SearchItems:a_b");
    LogFeatureSearch("");
    LogFeatureSearch(nullptr);
    LogFeatureSearch("  Fade In ");
    EXPECT_EQ(SearchLog(), " SearchItems:a_b_  Fade In ");
    const std::string longText(5000, 'q');
    LogFeatureSearch(longText.c_str());
    EXPECT_EQ(SearchLog(), " SearchItems:a_b_  Fade In _" + longText) << "the log is never cut";
}

// The browser is a recording xdg-open first on PATH, so the address goes
// through the real opener as one argument.
TEST_F(FeatureSearch, SearchOnlineOpensTheHelpSitesSearchPageWithTheTextEncoded)
{
    // With no substitute opener set, the call goes on to the xdg-open program found on PATH.
    SetURLOpener(nullptr);
    const std::string bin = folder_ + "/bin", record = folder_ + "/opened.txt";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    {
        // The inner scope closes the file, so the script is completely written before anything
        // runs it.
        std::ofstream script(bin + "/xdg-open");
        // The script writes its argument count and then each argument, each followed by a bar. It
        // writes to a temporary name and renames the file, so the loop below cannot read half a
        // record.
        script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << record << ".tmp'\nmv '" << record
               << ".tmp' '" << record << "'\n";
    }
    ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0700), 0);
    // Copied into a string, because the pointer from getenv may not survive the setenv call that
    // follows.
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    // The old directories stay behind the new one, since the script still needs mv from them.
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    WriteSettingString(kSettingsCurrentUser, "Servers", "HelpSite", "help.example.test");

    // Encoded by Python's urllib.parse.quote(text, safe='!').
    const char* text = "eq & fade/50%";
    // The fixed words "Klangor help " come before the text and are encoded with it. The ampersand,
    // slash and percent sign become %26, %2F and %25; a bare ampersand would end the q parameter
    // early.
    EXPECT_EQ(FeatureSearchOnlineUrl(text),
              "https://help.example.test/search/index.html?q=Klangor%20help%20eq%20%26%20fade%2F50%25"
              "#fq=Languages:English");
    EXPECT_TRUE(SearchFeaturesOnline(text));
    std::string got;
    // The browser runs as a separate process, so the record may appear late. The loop polls up to
    // 500 times, 10 ms apart, about five seconds in all; a missing file simply reads as empty.
    for (int i = 0; i < 500 && got.empty(); ++i) {
        std::ifstream in(record);
        std::stringstream s;
        s << in.rdbuf();
        got = s.str();
        if (got.empty())
            usleep(10000);
    }
    // Restored before the result is checked, so that later tests do not find the recording script
    // on PATH.
    setenv("PATH", oldPath.c_str(), 1);
    // The leading 1 shows that the address arrived as a single argument.
    EXPECT_EQ(got, "1|https://help.example.test/search/index.html?q=Klangor%20help%20eq%20%26%20fade%2F50%25"
                   "#fq=Languages:English|");
    // Encoding works byte by byte, so the two bytes of Ü give %C3%9C, while "~", "_", ".", "-" and
    // "!" pass through unchanged.
    EXPECT_EQ(FeatureSearchOnlineUrl("\xC3\x9Cn ~x_y.z-!"),
              "https://help.example.test/search/index.html?q=Klangor%20help%20%C3%9Cn%20~x_y.z-!"
              "#fq=Languages:English");
}
