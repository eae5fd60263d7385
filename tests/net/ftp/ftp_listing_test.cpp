/*
 * Feeds hand-written listing lines, month words, size tokens and raw text to the FTP listing
 * parser and compares what comes back with expected values. Whole lines go through ParseListLine;
 * the other tests call LookupMonthName, ParseListingSize and NextListingToken directly, so a
 * failing row can be narrowed down to the helper behind it. The tests share no state, and new
 * cases are added as table rows.
 */
#include "net/ftp/ftp_listing.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

namespace {

// For a refused row the fields after accepted are not used: the test then checks the entry against
// fixed cleared values, so such rows just carry an empty name and zeros.
struct ListCase
{
    const char* line;
    bool accepted;
    // What is left in the name differs between line forms. A link with owner and group keeps
    // "song.mp3 -> target.mp3", while the same link without a group yields "song.mp3". In that
    // shorter form a trailing '*' is dropped too, but '@' stays.
    const char* name;
    // Units count in steps of 1024: "1.5K" is 1.5 * 1024 = 1536 and "1.25M" is 1.25 * 1048576 =
    // 1310720. A DOS "<DIR>" row has size 0, but a Unix directory row keeps the number it shows,
    // here 5.
    uint64_t size;
    bool isDirectory;
    bool isLink;
};

// Rows that the strict rules cannot read must still come out of the
// tokenised or DOS rules with the same entry.
const ListCase kListCases[] = {
    {"-rw-r--r--   1 owner    group     1234567 Jan 01 12:00 song.mp3", true, "song.mp3", 1234567, false,
     false},
    {"-rw-r--r--   1 owner    group     1234567 Jan 01  2020 song.mp3", true, "song.mp3", 1234567, false,
     false},
    {"  -rw-r--r-- 1 owner group 1234567 Jan 01 12:00 song.mp3", true, "song.mp3", 1234567, false, false},
    {"lrwxrwxrwx 1 owner group 7 Jan 01 12:00 song.mp3 -> target.mp3", true, "song.mp3 -> target.mp3", 7,
     false, true},
    {"lrwxrwxrwx 1 owner 7 Jan 01 12:00 song.mp3 -> target.mp3", true, "song.mp3", 7, false, true},
    {"-rwxr-xr-x 1 owner 7 Jan 01 12:00 song.mp3*", true, "song.mp3", 7, false, false},
    {"-rwxr-xr-x 1 owner 7 Jan 01 12:00 song.mp3@", true, "song.mp3@", 7, false, false},
    {"-rw-r--r-- 1 owner Domain Users 1234567 Jan 01 2020 song.mp3", true, "song.mp3", 1234567, false, false},
    {"-rw-r--r-- 1 owner staff1234567 Jan 01 2020 song.mp3", true, "song.mp3", 1234567, false, false},
    {"-rw-r--r-- 1 owner group 1.5K Jan 01 12:00 song.mp3", true, "song.mp3", 1536, false, false},
    {"-rw-r--r-- 1 owner group 15K Jan 01 12:00 song.mp3", true, "song.mp3", 15360, false, false},
    {"-rw-r--r-- 1 owner group 15.K Jan 01 12:00 song.mp3", true, "song.mp3", 15360, false, false},
    {"-rw-r--r-- 1 owner group 1.25M Jan 01 12:00 song.mp3", true, "song.mp3", 1310720, false, false},
    {"- [RWCEAFMS] owner 1234567 Jan 01 12:00 song.mp3", true, "song.mp3", 1234567, false, false},
    {"drwxr-xr-x folder 5 Jun 04 12:00 song.mp3", true, "song.mp3", 5, true, false},
    {"-rw-r--r-- 1 owner group 1234567 31 Jan 12:00 song.mp3", true, "song.mp3", 1234567, false, false},
    {"-rw-r--r-- 1 owner group 1234567 31. Jan 12:00 song.mp3", true, "song.mp3", 1234567, false, false},
    {"-rw-r--r-- 1 owner group 1234567 Jan. 31 12:00 song.mp3", true, "song.mp3", 1234567, false, false},
    {"-rw-r--r-- 1 owner group 1234567 janv. 01 12:00 song.mp3", true, "song.mp3", 1234567, false, false},
    {"-rw-r--r-- 1 owner group 1234567 31-01-2020 12:00 song.mp3", true, "song.mp3", 1234567, false, false},
    {"-rw-r--r-- 1 owner group 1234567 01-31-2020 12:00 song.mp3", true, "song.mp3", 1234567, false, false},
    {"-rw-r--r-- 1 owner group 1234567 2020/01/31 12:00 song.mp3", true, "song.mp3", 1234567, false, false},
    {"-rw-r--r-- 1 owner group 1234567 2020-01-31 12:00 song.mp3", true, "song.mp3", 1234567, false, false},
    {"-rw-r--r-- 1 owner group 1234567 Jan 31, 2020 12:00 song.mp3", true, "song.mp3", 1234567, false, false},
    {"-rw-r--r-- 1 owner group 1234567 31 Jan 12.00 song.mp3", true, "song.mp3", 1234567, false, false},
    {"-rw-r--r-- 1 owner group 1234567 Jan 31 song.mp3", false, "", 0, false, false},
    {"-rw-r--r-- 1 owner group 1234567 2020/12/31 song.mp3", false, "", 0, false, false},
    {"01-31-20  02:15PM  1234567 song.mp3", true, "song.mp3", 1234567, false, false},
    {"31.01.2020  14:15  1234567 song.mp3", true, "song.mp3", 1234567, false, false},
    {"2020-01-31  14:15  1,234,567 song.mp3", true, "song.mp3", 1234567, false, false},
    {"01-31-20  02:15PM  <DIR>  song.mp3", true, "song.mp3", 0, true, false},
    {"01-31-20  02:15PM  <dir>  song.mp3", true, "song.mp3", 0, false, false},
    {"01-31-20  25:15  1234567 song.mp3", false, "", 0, false, false},
    {"01-31-20  14:60  1234567 song.mp3", false, "", 0, false, false},
    {"32.01.2020  14:15  1234567 song.mp3", false, "", 0, false, false},
    {"1899-01-01  14:15  1234567 song.mp3", false, "", 0, false, false},
    {"001-01-2020  14:15  1234567 song.mp3", false, "", 0, false, false},
    {"01-31-20  14:15  1234567", false, "", 0, false, false},
    {"01/31/2020  02:15 PM  1,234,567 song.mp3", true, "1,234,567 song.mp3", 0, false, false},
    {"01-31-20  14:15  1234567  song.mp3   ", true, "song.mp3   ", 1234567, false, false},
    {"01-31-20  14:15  1234567  song.mp3\r", true, "song.mp3", 1234567, false, false},
    {"2020  05:05  1234567 song.mp3", false, "", 0, false, false},
    {"", false, "", 0, false, false},
    {"total 12", false, "", 0, false, false},
};

// Each row is parsed into an entry full of old bytes, so the checks cover both what the parser
// writes and what it has to clear.
TEST(FtpListing, EveryRowOfTheTableParsesAsTabled)
{
    for (const ListCase& c : kListCases) {
        SCOPED_TRACE(c.line);
        LFtpListEntry entry;
        // Non-zero filler makes a field the parser forgot to set show up as a wrong value. With a
        // zeroed entry, a missing write of false or 0 would pass unnoticed.
        std::memset(&entry, 0x5A, sizeof(entry));
        // A mismatch here ends the whole test, so the rows after it are not run. The field checks
        // below report and carry on.
        ASSERT_EQ(ParseListLine(c.line, &entry), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(entry.name[0], 0) << "a refused line leaves the entry cleared";
            EXPECT_EQ(entry.size, 0u);
            continue;
        }
        EXPECT_STREQ(entry.name, c.name);
        EXPECT_EQ(entry.size, c.size);
        EXPECT_EQ(entry.isDirectory, c.isDirectory);
        EXPECT_EQ(entry.isLink, c.isLink);
    }
}

TEST(FtpListing, MonthNamesInEveryLanguageAndCodePage)
{
    // Pins the number of words in the table, so adding or removing a month name needs this figure
    // changed as well.
    EXPECT_EQ(MonthNameTableSize(), 168u);
    // Words written here as UTF-8 and turned into the servers' code pages by
    // iconv, so the table's byte escapes are checked against the system's
    // converters rather than against themselves.
    struct Word
    {
        const char* utf8;
        const char* codePage;
        // 1 to 12; the lookup answers 0 for a word it does not know.
        int month;
    };
    const Word words[] = {
        {"mär", "ISO-8859-1", 3},  {"märz", "ISO-8859-1", 3},  {"jän", "ISO-8859-1", 1},
        {"féb", "ISO-8859-1", 2},  {"fév", "ISO-8859-1", 2},   {"févr", "ISO-8859-1", 2},
        {"aoû", "ISO-8859-1", 8},  {"août", "ISO-8859-1", 8},  {"déc", "ISO-8859-1", 12},
        {"kesä", "ISO-8859-1", 6}, {"heinä", "ISO-8859-1", 7}, {"янв", "CP1251", 1},
        {"фев", "CP1251", 2},      {"мар", "CP1251", 3},       {"апр", "CP1251", 4},
        {"май", "CP1251", 5},      {"июн", "CP1251", 6},       {"июл", "CP1251", 7},
        {"авг", "CP1251", 8},      {"сен", "CP1251", 9},       {"окт", "CP1251", 10},
        {"ноя", "CP1251", 11},     {"дек", "CP1251", 12},      {"1月", "SHIFT_JIS", 1},
        {"7月", "SHIFT_JIS", 7},   {"12月", "SHIFT_JIS", 12},  {"1월", "EUC-KR", 1},
        {"10월", "EUC-KR", 10},    {"12월", "EUC-KR", 12},
    };
    for (const Word& w : words) {
        SCOPED_TRACE(w.utf8);
        iconv_t cd = iconv_open(w.codePage, "UTF-8");
        // iconv_open reports failure as (iconv_t)-1, not as null, for instance when the system
        // lacks the converter.
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
        // iconv takes a pointer to non-const input, so the literal is copied into a writable
        // buffer first.
        char in[64];
        std::strcpy(in, w.utf8);
        char out[64] = {};
        char* inPtr = in;
        char* outPtr = out;
        size_t inLeft = std::strlen(in);
        // One byte is held back so that the zero-filled buffer still ends in a terminator after
        // the conversion; LookupMonthName gets no length.
        size_t outLeft = sizeof(out) - 1;
        ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1));
        iconv_close(cd);
        EXPECT_EQ(LookupMonthName(out), w.month);
        // For "mär" the table holds the single byte E4 for the umlaut, while UTF-8 has C3 A4, so
        // the unconverted word must not match.
        EXPECT_EQ(LookupMonthName(w.utf8), 0) << "UTF-8 text is not what these servers send";
    }
    const struct
    {
        const char* word;
        // "Jan" gives 0, so the lookup expects lower case from its caller. A digit after a known
        // name does no harm ("jan1" is 1), but numbers above twelve are refused ("13" is 0).
        int month;
    } plain[] = {{"jan", 1},   {"june", 6},    {"sept", 9},      {"01", 1},          {"9", 9},
                 {"12", 12},   {"mrz", 3},     {"okt", 10},      {"janv", 1},        {"mrs", 3},
                 {"jui", 7},   {"gen", 1},     {"ab", 4},        {"dbre", 12},       {"pa", 10},
                 {"mrt", 3},   {"out", 10},    {"jan1", 1},      {"oct0", 10},       {"avg", 8},
                 {"tammi", 1}, {"marras", 11}, {"1\xC6\xD4", 1}, {"12\xC6\xD4", 12}, {"Jan", 0},
                 {"13", 0},    {"", 0}};
    for (const auto& p : plain)
        EXPECT_EQ(LookupMonthName(p.word), p.month) << p.word;
}

TEST(FtpListing, SizesWithUnits)
{
    const struct
    {
        const char* token;
        bool isSize;
        // Lower-case units count as well: "2g" is 2 * 1024^3 = 2147483648. A lone "K" is a size of
        // 0, yet ".5K" is refused, and a number too large for 64 bits is refused rather than
        // wrapped.
        uint64_t size;
    } cases[] = {
        {"1234567", true, 1234567}, {"1.5K", true, 1536},
        {"15K", true, 15360},       {"15.K", true, 15360},
        {"1.25M", true, 1310720},   {"K", true, 0},
        {"2g", true, 2147483648u},  {"1t", true, 1099511627776u},
        {".5K", false, 0},          {"", false, 0},
        {"Jan", false, 0},          {"1x5K", false, 0},
        {"-5K", false, 0},          {"99999999999999999999999T", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        uint64_t size = 0;
        EXPECT_EQ(ParseListingSize(c.token, std::strlen(c.token), &size), c.isSize);
        // Nothing is asserted about the output value of a refused token.
        if (c.isSize) {
            EXPECT_EQ(size, c.size);
        }
    }
}

TEST(FtpListing, TokensSkipLowBytesAndEndAtBlanksTabsAndLineEnds)
{
    const char text[] = "  ab\tcd\r\nef  ";
    uint64_t length = std::strlen(text);
    uint64_t position = 0;
    uint64_t n = 0;
    std::string seen;
    // The position carries the scan from call to call, and n gives the token's length, since the
    // token points into the text without a terminator. "\r\n" produces no empty token between "cd"
    // and "ef", but the blanks at the end give one last token of length 0 before null stops the
    // loop.
    while (const char* token = NextListingToken(text, length, &n, &position))
        seen += "[" + std::string(token, n) + "]";
    EXPECT_EQ(seen, "[ab][cd][ef][]");
    // The scan has to consume the trailing blanks too, ending at 13, the full length.
    EXPECT_EQ(position, length);
}

} // namespace
