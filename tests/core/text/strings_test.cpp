/*
 * Pins down the storage rules of the string, list and vector types and the results of the text and
 * path helpers. The container tests check exact capacities as well as contents, so a change to a
 * growth formula fails here even if the text stays right. They also check what happens to the old
 * content when a request is refused, cut or made with a piece of the object's own buffer. The
 * helper tests are mostly tables of input and expected output, with both slash styles and names
 * longer than 259 bytes among them.
 */
#include "core/text/paths.h"
#include "core/text/string_functions.h"
#include "core/text/string_list.h"
#include "core/text/string_long.h"
#include "core/text/string_short.h"
#include "core/text/vector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(StringLong, AssignAllocatesExactlyAndKeepsTheTerminator)
{
    LStringLongTemplate<char> s;
    // A new string owns no buffer, so Data is null while Text still gives an empty text that can
    // be read.
    EXPECT_EQ(s.Data(), nullptr);
    EXPECT_STREQ(s.Text(), "");
    s.Assign("hello");
    EXPECT_EQ(s.Length(), 5u);
    // Assign takes exactly the 5 characters and the terminator, with no reserve for later growth.
    EXPECT_EQ(s.Capacity(), 6u);
    EXPECT_EQ(s.Data()[5], 0);
    LStringLongTemplate<char> copy(s);
    EXPECT_STREQ(copy.Text(), "hello");
    EXPECT_NE(copy.Data(), s.Data());
}

TEST(StringLong, AppendCharOnEmptyStringAllocates260)
{
    LStringLongTemplate<char> s;
    s.AppendChar('a');
    EXPECT_EQ(s.Capacity(), 260u);
    EXPECT_STREQ(s.Text(), "a");
    // With the first character this makes 259, which together with the terminator fills the 260
    // bytes exactly.
    for (int i = 0; i < 258; ++i)
        s.AppendChar('b');
    EXPECT_EQ(s.Length(), 259u);
    EXPECT_EQ(s.Capacity(), 260u);
    s.AppendChar('c');
    // The new size is 259 + 2 + 260 = 521, so the buffer roughly doubles.
    EXPECT_EQ(s.Capacity(), 259u + 2 + 260u) << "length + 2 + capacity";
    EXPECT_EQ(s.Data()[260], 0);
}

TEST(StringLong, AppendAndAppendBytesGrowByTheirRules)
{
    LStringLongTemplate<char> s;
    s.Append("abc");
    EXPECT_EQ(s.Capacity(), 260u);
    EXPECT_EQ(s.Length(), 3u);
    EXPECT_EQ(s.Data()[3], 0);
    std::string big(300, 'x');
    s.AppendBytes(big.data(), big.size());
    // The new size is the length, the added bytes, the terminator and the old capacity: 3 + 300 +
    // 1 + 260 = 564.
    EXPECT_EQ(s.Capacity(), 3u + 300u + 1u + 260u);
    EXPECT_EQ(s.Length(), 303u);
    // Appending a piece of itself survives the buffer being replaced.
    LStringLongTemplate<char> t("0123456789");
    // The string holds 10 characters in exactly 11 bytes, so adding 3 forces a new buffer while
    // the source still points into the old one. The old bytes must be copied before they are
    // freed.
    t.AppendBytes(t.Data() + 2, 3);
    EXPECT_STREQ(t.Text(), "0123456789234");
}

TEST(StringLong, LimitedAppendGrowsLikeAppendBytesAndRefusesWithoutAborting)
{
    LStringLongTemplate<char> s("abc");
    std::string big(300, 'x');
    ASSERT_TRUE(s.AppendBytesLimited(big.data(), big.size()));
    // The same rule as in AppendBytes, where the 4 is the old capacity of "abc" with its
    // terminator.
    EXPECT_EQ(s.Capacity(), 303u + 1u + 4u);
    EXPECT_EQ(s.Length(), 303u);
    // A size no memory can hold is refused before a byte is read, and the
    // string stays as it was.
    const char* text = s.Data();
    // The first size is merely too large to allocate. The other two wrap around when the length of
    // 303 and the terminator are added, so an unchecked sum would look small.
    for (uint64_t n : {uint64_t(1) << 62, UINT64_MAX - 1, UINT64_MAX}) {
        EXPECT_FALSE(s.AppendBytesLimited("y", n)) << n;
        EXPECT_EQ(s.Length(), 303u) << n;
        EXPECT_EQ(s.Data(), text) << n;
    }
    // A piece of itself survives the buffer being replaced.
    LStringLongTemplate<char> t("0123456789");
    ASSERT_TRUE(t.AppendBytesLimited(t.Data() + 2, 3));
    EXPECT_STREQ(t.Text(), "0123456789234");
}

TEST(StringLong, SetMidTakesARangeOrFreesTheBuffer)
{
    const char src[] = "abcdef";
    LStringLongTemplate<char> s;
    // The arguments are the source, its length, the start and the count: three characters from
    // offset 2 are cde.
    s.SetMid(src, 6, 2, 3);
    EXPECT_STREQ(s.Text(), "cde");
    EXPECT_EQ(s.Capacity(), 4u);
    // Only two characters are left from offset 4, so the count of 10 is cut to 2.
    s.SetMid(src, 6, 4, 10);
    EXPECT_STREQ(s.Text(), "ef");
    // A start at the end leaves an empty range, which frees the buffer. Data is then null, not an
    // empty text.
    s.SetMid(src, 6, 6, 1);
    EXPECT_EQ(s.Data(), nullptr);
    EXPECT_EQ(s.Capacity(), 0u);
    s.Assign("x");
    s.SetMid(src, 6, 0, 0);
    EXPECT_EQ(s.Data(), nullptr);
}

TEST(StringLong, ReserveKeepsContentsAndNeverShrinks)
{
    LStringLongTemplate<char> s("abc");
    EXPECT_TRUE(s.Reserve(100));
    EXPECT_EQ(s.Capacity(), 100u);
    EXPECT_STREQ(s.Text(), "abc");
    // A request below the current capacity succeeds and changes nothing.
    EXPECT_TRUE(s.Reserve(10));
    EXPECT_EQ(s.Capacity(), 100u);
    LStringLongTemplate<char> empty;
    // A buffer made by Reserve alone is terminated at once, so Data is an empty text.
    EXPECT_TRUE(empty.Reserve(8));
    ASSERT_NE(empty.Data(), nullptr);
    EXPECT_EQ(empty.Data()[0], 0);
}

TEST(StringLong, FormatIntoFillsOnlyAStringThatHasStorage)
{
    const std::string long_word(400, 'x');
    struct Case
    {
        // A null pointer and an empty text differ here: assigning "" gives the string a buffer,
        // and only a string with a buffer is written to.
        const char* before; // nullptr: never held a buffer
        const char* format;
        std::string want;
        // 403 is the long word of 400, the space, the 7 and the terminator.
        uint64_t minCapacity;
    } cases[] = {
        {nullptr, "%d files", "", 0},
        {"", "%d files", "7 files", 260},
        {"an old and longer text", "%d files", "7 files", 260},
        {"a", "%s %d", long_word + " 7", 403},
    };
    for (const Case& c : cases) {
        LStringLongTemplate<char> s;
        if (c.before)
            s.Assign(c.before);
        // The two formats take different arguments, so the letter after the first percent sign
        // picks the call.
        const uint64_t n = c.format[1] == 's'
                               ? LStringLongTemplate<char>::FormatInto(&s, c.format, long_word, 7)
                               : LStringLongTemplate<char>::FormatInto(&s, c.format, 7);
        EXPECT_EQ(n, c.want.size()) << c.format;
        EXPECT_EQ(s.Length(), c.want.size());
        EXPECT_STREQ(s.Text(), c.want.c_str());
        if (!c.before) {
            EXPECT_EQ(s.Data(), nullptr) << "no buffer is made";
            EXPECT_EQ(s.Capacity(), 0u);
        } else {
            EXPECT_GE(s.Capacity(), c.minCapacity);
            EXPECT_EQ(s.Data()[s.Length()], 0);
        }
    }
    // A string whose buffer is kept but emptied is still formatted into.
    LStringLongTemplate<char> cleared("abc");
    // Clear sets the length to 0 but keeps the storage, which is what FormatInto looks for.
    cleared.Clear();
    LStringLongTemplate<char>::FormatInto(&cleared, "%s", "new");
    EXPECT_STREQ(cleared.Text(), "new");
    EXPECT_EQ(LStringLongTemplate<char>::FormatInto(nullptr, "%s", "x"), 0u);
}

TEST(StringShort, AssignCutsAt259Bytes)
{
    LStringShortTemplate<char> s(std::string(400, 'a').c_str());
    EXPECT_EQ(s.Length(), 259u);
    // A null pointer empties the string.
    s.Assign(nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(StringList, SlotArrayGrowsTo8TimesCountPlus8AndStaysNullTerminated)
{
    LStringListTemplate<char> list;
    list.AddEmpty(16);
    // The array gets 8 * count + 8 slots, and one is kept for the closing null pointer. With count
    // 0 that is 8 slots, of which 7 are usable.
    EXPECT_EQ(list.Capacity(), 7u);
    for (int i = 1; i < 7; ++i)
        list.Add("x");
    EXPECT_EQ(list.Capacity(), 7u);
    EXPECT_EQ(list.Items()[7], nullptr);
    list.Add("eighth");
    // The list is full at 7 entries, so it grows to 8 * 7 + 8 = 64 slots, 63 of them usable.
    EXPECT_EQ(list.Capacity(), 63u);
    EXPECT_EQ(list.Count(), 8u);
    EXPECT_STREQ(list[7], "eighth");
    EXPECT_EQ(list.Items()[8], nullptr);
}

TEST(StringList, FindRemoveAtAndClear)
{
    LStringListTemplate<char> list;
    list.Add("a");
    list.Add("b");
    list.Add("c");
    EXPECT_EQ(list.Find("b"), 1u);
    // The search is case-sensitive.
    EXPECT_EQ(list.Find("B"), kStringListNotFound);
    // The not-found value is unsigned but negative as a 32-bit integer, so callers may test for it
    // either way.
    EXPECT_LT(int32_t(list.Find("zz")), 0);
    list.RemoveAt(0);
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_STREQ(list[0], "b");
    EXPECT_STREQ(list[1], "c");
    EXPECT_EQ(list.Items()[2], nullptr);
    // An index past the end is ignored.
    list.RemoveAt(5);
    EXPECT_EQ(list.Count(), 2u);
    // The copy must own its texts, because the original is cleared before the copy is read.
    LStringListTemplate<char> copy(list);
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    // The slot array outlives Clear, with the closing null pointer moved to its front.
    EXPECT_EQ(list.Items()[0], nullptr);
    EXPECT_STREQ(copy[1], "c");
}

TEST(VectorGrowth, SetCountDoublesAndSetCapacityKeepsThePrefix)
{
    LVector<int> v;
    EXPECT_TRUE(v.SetCount(3));
    EXPECT_EQ(v.Capacity(), 3u);
    v[0] = 1, v[1] = 2, v[2] = 3;
    EXPECT_TRUE(v.SetCount(4));
    // The first request got exactly 3. One more than that doubles the capacity to 6 and keeps the
    // elements.
    EXPECT_EQ(v.Capacity(), 6u);
    EXPECT_EQ(v[2], 3);
    // Unlike Reserve on a string, SetCapacity also shrinks, and the count is cut to fit.
    EXPECT_TRUE(v.SetCapacity(2));
    EXPECT_EQ(v.Count(), 2u);
    EXPECT_EQ(v[1], 2);
    EXPECT_TRUE(v.SetCapacity(0));
    EXPECT_EQ(v.Data(), nullptr);
    EXPECT_EQ(v.Count(), 0u);
}

TEST(VectorGrowth, RefusedGrowthKeepsTheVectorAsItWas)
{
    LVector<uint8_t> v;
    ASSERT_TRUE(v.SetCount(10));
    for (uint8_t i = 0; i < 10; ++i)
        v[i] = uint8_t(i + 1);
    const uint8_t* data = v.Data();
    struct Grow
    {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers and both ways to
        // grow share one table.
        bool (*step)(LVector<uint8_t>&);
    } refused[] = {
        {"SetCapacity", [](LVector<uint8_t>& x) { return x.SetCapacity(uint64_t(1) << 62); }},
        {"SetCount", [](LVector<uint8_t>& x) { return x.SetCount(uint64_t(1) << 62); }},
    };
    for (const Grow& g : refused) {
        uint64_t count = v.Count(), capacity = v.Capacity();
        EXPECT_FALSE(g.step(v)) << g.what;
        // Fatal on failure, because the elements are read through the vector further down.
        ASSERT_EQ(v.Data(), data) << g.what;
        EXPECT_EQ(v.Capacity(), capacity) << g.what;
        EXPECT_EQ(v.Count(), count) << g.what;
        for (uint8_t i = 0; i < 10; ++i)
            ASSERT_EQ(v[i], i + 1) << g.what;
    }
    LVector<uint64_t> wide;
    ASSERT_TRUE(wide.Add(7));
    EXPECT_FALSE(wide.SetCount(uint64_t(1) << 61)) << "the byte size would wrap to 0";
    EXPECT_EQ(wide.Count(), 1u);
    EXPECT_EQ(wide[0], 7u);
    // ResetCapacity drops the contents by design; refused, it leaves nothing.
    EXPECT_FALSE(v.ResetCapacity(uint64_t(1) << 62));
    EXPECT_EQ(v.Capacity(), 0u);
    EXPECT_EQ(v.Count(), 0u);
    EXPECT_TRUE(v.ResetCapacity(16));
    EXPECT_EQ(v.Capacity(), 16u);
    EXPECT_EQ(v.Count(), 0u);
}

TEST(StringFunctions, SkipPastReplaceAndTrim)
{
    const char* text = "key=value;next";
    const char* c = text;
    EXPECT_TRUE(SkipPast(&c, "="));
    EXPECT_STREQ(c, "value;next");
    // When the separator is missing, the cursor moves to the end of the text and does not stay
    // where it was.
    EXPECT_FALSE(SkipPast(&c, "#"));
    EXPECT_EQ(*c, 0);
    // ReplaceChar and TrimSpaces get arrays, not literals, because text is changed in place.
    char path[] = "a\\b\\c";
    EXPECT_STREQ(ReplaceChar(path, '\\', '/'), "a/b/c");
    char padded[] = "   a\t ";
    // Only spaces are trimmed, so the tab stays.
    EXPECT_STREQ(TrimSpaces(padded), "a\t");
    char blanks[] = "    ";
    EXPECT_STREQ(TrimSpaces(blanks), "");
}

TEST(StringFunctions, CharacterCountsFollowTheLeadByte)
{
    // The characters take 1 + 2 + 3 + 4 + 1 = 11 bytes, which is also where a count of 99
    // characters stops.
    const char* text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5z"; // a e-acute euro note z
    EXPECT_EQ(UTF8CharCount(text), 5u);
    EXPECT_EQ(UTF8CharsToBytes(text, 0), 0u);
    EXPECT_EQ(UTF8CharsToBytes(text, 2), 3u);
    EXPECT_EQ(UTF8CharsToBytes(text, 99), 11u);
    EXPECT_EQ(UTF8BytesToChars(text, 0), 0u);
    EXPECT_EQ(UTF8BytesToChars(text, 2), 2u) << "the e-acute extends past byte 2";
    EXPECT_EQ(UTF8BytesToChars(text, 3), 2u);
    EXPECT_EQ(UTF8CharCount("\x80\x80"), 2u) << "stray continuation bytes count";
    EXPECT_EQ(UTF8CharCount("\xE2\x82"), 1u) << "a truncated sequence stops at the NUL";
}

TEST(StringFunctions, EllipsizeMiddle)
{
    struct Case
    {
        const char* text;
        // A text stays whole only if it has fewer characters than this: 12 letters pass at 13 but
        // are shortened at 12. At 10, the three dots leave 7 characters, three from the start and
        // four from the end. The rows for 4, 3 and 1 give one dot fewer than the limit. Characters
        // are counted, not bytes, so the last row keeps an e-acute whole on both sides.
        int32_t maxChars;
        const char* expected;
    } cases[] = {
        {"abcdefghijkl", 10, "abc...ijkl"},
        {"abcdefghijkl", 12, "abcd...hijkl"},
        {"abcdefghijkl", 13, "abcdefghijkl"},
        {"abcdefghijkl", 3, ".."},
        {"abcdefghijkl", 1, ""},
        {"abcdefghijkl", 4, "..."},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 5, "\xC3\xA9...\xC3\xA9"},
    };
    for (const Case& c : cases) {
        char out[260];
        EllipsizeMiddle(out, c.text, c.maxChars);
        EXPECT_STREQ(out, c.expected) << c.text << " / " << c.maxChars;
    }
}

TEST(Paths, JoinPath)
{
    struct Case
    {
        // A folder that already ends in a slash or backslash gets no second separator, and an
        // empty or null folder gives the bare name.
        const char* folder;
        const char* expected;
    } cases[] = {
        {"/a/b", "/a/b/c.wav"}, {"/a/b/", "/a/b/c.wav"}, {"C:\\x\\", "C:\\x\\c.wav"},
        {"", "c.wav"},          {nullptr, "c.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinPath(c.folder, "c", ".wav"), c.expected);
    // Whole however long: a folder of about 240 bytes keeps every part's name.
    std::string longFolder(300, 'f');
    EXPECT_EQ(JoinPath(longFolder.c_str(), "interview_1", ".wav"), longFolder + "/interview_1.wav");
    EXPECT_EQ(JoinPath("/tmp", "x", nullptr), "/tmp/x");
}

TEST(Paths, TitleAndExtension)
{
    struct Case
    {
        const char* path;
        const char* title;
        // Only a dot behind the last separator counts, so "/x/y.z/file" has no extension. A name
        // whose only dot comes first is given whole as both title and extension.
        const char* extension;
    } cases[] = {
        {"/x/y/song.mp3", "song", ".mp3"},
        {"/x/y/archive.tar.gz", "archive.tar", ".gz"},
        {"/x/.hidden", ".hidden", ".hidden"},
        {"a\\b\\c.txt", "c", ".txt"},
        {"/x/y.z/file", "file", ""},
        {"/x/file.WAV", "file", ".WAV"},
        {"file.", "file", "."},
    };
    for (const Case& c : cases) {
        char title[260], ext[260];
        GetFileTitle(title, c.path);
        GetFileExtension(ext, c.path);
        EXPECT_STREQ(title, c.title) << c.path;
        EXPECT_STREQ(ext, c.extension) << c.path;
    }
    char title[260];
    EXPECT_EQ(GetFileTitle(title, "/x/song.mp3"), 4u);
    // The result is 0 here although the buffer gets the whole name, as the table above shows, so 0
    // does not mean an empty title.
    EXPECT_EQ(GetFileTitle(title, "/x/.hidden"), 0u);
}

// The std::string forms answer as the buffer forms do, and whole.
TEST(Paths, StringFormsOfNameTitleAndExtension)
{
    // Longer than the 260-byte buffers of the test above, so it shows that the string forms do not
    // cut.
    const std::string longName(400, 'n');
    const struct
    {
        std::string path, name, title, extension;
    } cases[] = {
        {"a/b.c.wav", "b.c.wav", "b.c", ".wav"},
        {"/x/.hidden", ".hidden", ".hidden", ".hidden"},
        {"dir/", "", "", ""},
        {"v1.2\\take", "take", "take", ""},
        {"a\\b/c\\d.mp3", "d.mp3", "d", ".mp3"},
        {"plain", "plain", "plain", ""},
        {"/x/" + longName + ".flac", longName + ".flac", longName, ".flac"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileName(c.path), c.name) << c.path;
        EXPECT_EQ(FileTitle(c.path), c.title) << c.path;
        EXPECT_EQ(FileExtension(c.path), c.extension) << c.path;
    }
}

TEST(Paths, FolderOfPath)
{
    struct Case
    {
        std::string path;
        // The separator before the name is dropped, except for a file in the root, whose folder is
        // the slash itself.
        std::string folder;
    } cases[] = {
        {"/x/y/song.mp3", "/x/y"},
        {"a\\b\\c.txt", "a\\b"},
        {"/song.mp3", "/"},
        {"song.mp3", ""},
        {"/x/y/", "/x/y"},
        {"", ""},
        // Whole paths, however long.
        {std::string(300, 'd') + "/" + std::string(200, 'e') + "/f.wav",
         std::string(300, 'd') + "/" + std::string(200, 'e')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFolderOfPath(c.path.c_str()), c.folder) << c.path;
    EXPECT_EQ(GetFolderOfPath(nullptr), "");
}

TEST(Paths, FileNamePartIsTheWholeLastComponent)
{
    struct Case
    {
        std::string path;
        std::string name;
    } cases[] = {
        {"/music/take.wav", "take.wav"},
        {"a\\b\\c.txt", "c.txt"},
        {"mixed/dir\\x.wav", "x.wav"},
        {"take.wav", "take.wav"},
        {"/x/y/", ""},
        {"", ""},
        // Not cut to a short buffer.
        {"/x/" + std::string(400, 'n') + ".wav", std::string(400, 'n') + ".wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(GetFileNamePart(c.path.c_str())), c.name) << c.path;
    // A null path gives an empty text, so the result can be used as a string without a check.
    EXPECT_STREQ(GetFileNamePart(nullptr), "");
}

TEST(Paths, FileExistsSeesRealFiles)
{
    // mkdtemp writes the real name over the X characters, so this must be a writable array.
    char dir[] = "/tmp/klangor-paths-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // The string must stay alive for the whole test, because the pointer below points into it.
    const std::string whole = JoinPath(dir, "a", ".txt");
    const char* file = whole.c_str();
    EXPECT_FALSE(FileExists(file));
    FILE* f = fopen(file, "w");
    ASSERT_NE(f, nullptr);
    // Nothing was written, so a file of 0 bytes counts as existing.
    fclose(f);
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(""));
    // The file goes first, because rmdir removes only an empty directory.
    remove(file);
    rmdir(dir);
}

} // namespace
