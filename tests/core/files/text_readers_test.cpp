/*
 * Checks command-line splitting, CSV reading and writing, line reading from a descriptor and a bit
 * reader over a ring buffer. The line and bit readers take descriptors, so their tests first write
 * the bytes into a TempFolder and then open the file. The folder is declared before the handle, so
 * the handle goes out of scope first.
 */
#include "core/files/text_readers.h"

#include "core/files/file_handle.h"
#include "core/files/bit_ring_buffer.h"
#include "core/files/temp_folder_helper.h"

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

TEST(CommandLineTokenizer, QuotesAndEscapedSpaces)
{
    LCommandLineTokenizer t("  -i \"My File.wav\" -q a\\ b \"x\\y\"");
    std::vector<std::string> tokens;
    while (t.Next())
        tokens.push_back(t.Token());
    EXPECT_EQ(tokens, (std::vector<std::string>{"-i", "My File.wav", "-q", "a b", "x\\y"}));
}

TEST(CsvFields, QuotedDoubledAndBlankFields)
{
    LCsvParser p("a,\"b \"\"x\"\"\", ,c");
    std::vector<std::string> fields;
    // The constructor reads no field yet, so NextField has to run before the first AtEnd or Field.
    // After Begin the first field is already there, and the loop in the next test starts without
    // that call.
    for (p.NextField(); !p.AtEnd(); p.NextField())
        fields.push_back(p.Field());
    EXPECT_EQ(fields, (std::vector<std::string>{"a", "b \"x\"", "", "c"}));

    // Blanks at the very start stay when the constructor takes the text, but blanks around a later
    // field go: " trail  " gives "trail". Whatever stands between a closing quote and the comma is
    // dropped, so "q"junk gives q.
    LCsvParser q("  lead, trail  ,\"q\"junk,last");
    fields.clear();
    for (q.NextField(); !q.AtEnd(); q.NextField())
        fields.push_back(q.Field());
    EXPECT_EQ(fields, (std::vector<std::string>{"  lead", "trail", "q", "last"}));
}

TEST(CsvFields, BeginSkipsLeadingControlBytesAndTakesNullAsEmpty)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> fields;
    } cases[] = {
        {nullptr, {}},
        {"", {}},
        {" \t\r\n", {}},
        {"\n\t 2107,4053, 9405", {"2107", "4053", "9405"}},
        {"\x01\x1F\"a,b\",c", {"a,b", "c"}},
    };
    // The last row shows that control bytes are skipped before the opening quote is looked for;
    // the comma in "a,b" therefore still counts as quoted and the row gives two fields, not three.
    for (const Case& c : cases) {
        LCsvParser p;
        p.Begin(c.text);
        std::vector<std::string> fields;
        for (; !p.AtEnd(); p.NextField())
            fields.push_back(p.Field());
        EXPECT_EQ(fields, c.fields) << (c.text ? c.text : "(null)");
    }
    // Begin starts over on a parser that had reached its end.
    LCsvParser again("x");
    // Two calls are needed: the first takes x, and only the second finds nothing left and sets the
    // end.
    again.NextField();
    again.NextField();
    ASSERT_TRUE(again.AtEnd());
    again.Begin("y,z");
    EXPECT_FALSE(again.AtEnd());
    EXPECT_STREQ(again.Field(), "y");
    LCsvParser none(nullptr);
    none.NextField();
    EXPECT_TRUE(none.AtEnd());
}

TEST(CsvFields, WriterQuotesAndRoundTrips)
{
    LStringLongTemplate<char> line;
    AppendCsvField(&line, "a\"b");
    EXPECT_STREQ(line.Text(), "\"a\"\"b\"");
    // The second call adds the separating comma itself. It also turns the tab into a blank, so a
    // tab doesn't survive the round trip below.
    AppendCsvField(&line, "tab\there, comma");
    EXPECT_STREQ(line.Text(), "\"a\"\"b\",\"tab here, comma\"");
    LCsvParser p(line.Text());
    p.NextField();
    EXPECT_STREQ(p.Field(), "a\"b");
    p.NextField();
    EXPECT_STREQ(p.Field(), "tab here, comma");
    p.NextField();
    EXPECT_TRUE(p.AtEnd());

    LStringLongTemplate<char> out;
    // The result is the number of characters before the stop character, or the whole length when
    // it doesn't occur.
    EXPECT_EQ(CopyUntilChar("key=value", '=', &out), 3u);
    EXPECT_STREQ(out.Text(), "key");
    EXPECT_EQ(CopyUntilChar("none", '=', &out), 4u);
}

TEST(TextLineOnDescriptor, LineEndPairsAndPushBack)
{
    TempFolder dir;
    dir.Write("t", std::string("a\n\rb\r\nc\rd\n\n") + std::string(300, 'x') + "\nlast");
    LFileHandle file(open(dir.File("t").c_str(), O_RDONLY));
    char out[260];
    std::vector<std::string> lines;
    // Of the 300 x's, 259 fit into the 260-byte buffer beside the terminator. The other 41 are
    // dropped, not given as a line of their own, so the count is seven, with the unended "last"
    // included.
    while (ReadTextLine(file, out))
        lines.push_back(out);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "a"); // LF CR is one pair
    EXPECT_EQ(lines[1], "b");
    EXPECT_EQ(lines[2], "c");
    EXPECT_EQ(lines[3], "d"); // the byte after "c\r" was pushed back
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], std::string(259, 'x'));
    EXPECT_EQ(lines[6], "last");
    LFileHandle none;
    EXPECT_FALSE(ReadTextLine(none, out));
}

// Whole lines up to the limit; a longer one is refused without reading on,
// so a source that never ends a line (/dev/zero) costs the limit, no more.
TEST(TextLineOnDescriptor, WholeLinesUpToTheLimitAndNoFurther)
{
    TempFolder dir;
    dir.Write("t",
              std::string(300, 'x') + "\r\n" + std::string(8, 'y') + "\n" + std::string(9, 'z') + "\nafter");
    LFileHandle file(open(dir.File("t").c_str(), O_RDONLY));
    std::string line;
    struct Step
    {
        size_t limit;
        LTextLineResult result;
        std::string line;
    };
    const Step steps[] = {
        {300, LTextLineResult::kLine, std::string(300, 'x')}, // whole, not cut at 259
        {8, LTextLineResult::kLine, std::string(8, 'y')},     // exactly the limit
        {8, LTextLineResult::kTooLong, std::string(8, 'z')},  // one byte over
    };
    // The steps share one descriptor and each reads on where the one before stopped, so their
    // order must follow the file. The limit doesn't count the line end: 300 x's pass with a limit
    // of 300 although CR LF follows.
    for (const Step& step : steps) {
        EXPECT_EQ(ReadTextLine(file, line, step.limit), step.result) << step.line;
        EXPECT_EQ(line, step.line);
    }
    LFileHandle zeros(open("/dev/zero", O_RDONLY));
    ASSERT_GE(zeros.Descriptor(), 0);
    EXPECT_EQ(ReadTextLine(zeros, line, PATH_MAX), LTextLineResult::kTooLong);
    // The line holds zero bytes here, so its size is compared and not its text.
    EXPECT_EQ(line.size(), size_t(PATH_MAX));

    LFileHandle none;
    EXPECT_EQ(ReadTextLine(none, line, 10), LTextLineResult::kEnd);
    dir.Write("e", "");
    LFileHandle empty(open(dir.File("e").c_str(), O_RDONLY));
    EXPECT_EQ(ReadTextLine(empty, line, 10), LTextLineResult::kEnd);
}

TEST(BitRingBuffer, MostSignificantFirstAcrossRefillsAndWrap)
{
    TempFolder dir;
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += char(i * 37 + 0xA5);
    dir.Write("b", bytes);
    LFileHandle file(open(dir.File("b").c_str(), O_RDONLY));
    LBitRingBuffer r(48); // smaller than the data, so the ring wraps
    r.Fill(file.Descriptor(), 48);
    uint32_t v = 0;
    ASSERT_TRUE(r.ReadBits(&v, 3));
    EXPECT_EQ(v, 5u); // 0xA5 = 101 00101
    ASSERT_TRUE(r.ReadBits(&v, 5));
    EXPECT_EQ(v, 5u);
    // Read the rest as 32-, 17- and 7-bit pieces and compare with the bytes.
    std::string bits;
    // Starts at byte 1 because the 3 and 5 bits read above used up byte 0.
    for (size_t i = 1; i < bytes.size(); ++i)
        for (int b = 7; b >= 0; --b)
            bits += ((unsigned char)bytes[i] >> b & 1) ? '1' : '0';
    std::string got;
    const uint32_t sizes[] = {32, 17, 7, 1, 0, 23};
    // Stops while 32 bits, the largest piece, are still left, so no read runs past the data. One
    // round of sizes takes 80 bits, and the 0 must succeed without adding any.
    for (size_t k = 0; got.size() + 32 <= bits.size(); ++k) {
        uint32_t n = sizes[k % 6];
        if (r.FreeRoom() >= 16)
            r.Fill(file.Descriptor(), r.FreeRoom());
        ASSERT_TRUE(r.ReadBits(&v, n));
        for (int b = int(n) - 1; b >= 0; --b)
            got += (v >> b & 1) ? '1' : '0';
    }
    EXPECT_EQ(got, bits.substr(0, got.size()));
    EXPECT_FALSE(r.ReadBits(&v, 33));
}

TEST(BitRingBuffer, DryRingAnswersFalse)
{
    LBitRingBuffer r(16);
    // Starts as 7 so that the 0 expected below can only come from the failed read.
    uint32_t v = 7;
    EXPECT_FALSE(r.ReadBits(&v, 1));
    EXPECT_EQ(v, 0u);
    r.Fill(-1, 4); // nothing read, nothing enters the ring
    EXPECT_EQ(r.Buffered(), 0u);
    EXPECT_TRUE(r.ReadBits(&v, 0));
}

} // namespace
