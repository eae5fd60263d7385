// Property lists in both forms as Python's plistlib writes them (the same
// values, the expected figures are the ones handed to it), damaged and
// hostile files refused whole: bad XML entries, truncated binary files,
// references outside the file, counts that would wrap, reference cycles and
// nesting past the limit.

#include "core/formats/property_list.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Gives each test a temporary folder of its own. Python writes files into it, Bytes loads one of
// them back, and Read hands the bytes to the reader under test.
class PropertyLists : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters with the name it picked, so this has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/klangor-plist-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + folder_ + "'").c_str()), 0); }

    // Runs the script with plistlib imported and `folder` set; true on success.
    bool Python(const std::string& script)
    {
        const std::string file = folder_ + "/make.py";
        // The stream is a temporary that is destroyed at the end of this statement, so the script
        // is flushed and closed before the interpreter opens it on the next line.
        std::ofstream(file) << "import plistlib, datetime, sys\nfolder = sys.argv[1]\n" << script;
        return system(("/usr/bin/python3 '" + file + "' '" + folder_ + "'").c_str()) == 0;
    }
    std::vector<uint8_t> Bytes(const std::string& name)
    {
        // A file that cannot be opened gives an empty vector, not an error. Binary mode and the
        // stream buffer iterator keep bytes that formatted reading would skip, such as blanks and
        // line breaks.
        std::ifstream in(folder_ + "/" + name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    static bool Read(const std::vector<uint8_t>& bytes, LPropertyListValue* out)
    {
        return ReadPropertyList(bytes.data(), bytes.size(), out);
    }
    // Reports only whether the text is accepted; the value read is dropped, so tests that care
    // about it call ReadPropertyList themselves.
    static bool Read(const std::string& text)
    {
        LPropertyListValue v;
        return ReadPropertyList(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &v);
    }

    std::string folder_;
};

// One value is dumped twice, so a single set of expectations serves both forms. sort_keys=False
// keeps the insertion order, which the test compares. "big" is above the signed 64-bit range on
// purpose.
const char kValues[] = R"(
value = {
    "name": "Warm Pad \u2603",
    "type": 0x61756678,
    "subtype": 0x64656C79,
    "manufacturer": 0x4B6C6E67,
    "negative": -5,
    "big": 2**63 + 5,
    "real": 0.25,
    "on": True,
    "off": False,
    "data": bytes(range(256)),
    "when": datetime.datetime(2024, 2, 29, 12, 30, 15),
    "list": [1, "two", [3.5], {"k": "v"}],
    "nested": {"inner": {"deep": 7}},
}
for name, fmt in (("v.xml", plistlib.FMT_XML), ("v.bin", plistlib.FMT_BINARY)):
    with open(folder + "/" + name, "wb") as f:
        plistlib.dump(value, f, fmt=fmt, sort_keys=False)
)";

TEST_F(PropertyLists, BothFormsReadAsPlistlibWroteThem)
{
    ASSERT_TRUE(Python(kValues)) << "python3 is missing";
    // tm counts years from 1900 and months from 0, so 124 and 1 stand for February 2024. timegm
    // reads the fields as UTC whatever the machine's time zone, and the subtraction moves the
    // start from 1970 to 2001, where property list dates begin.
    struct tm when = {};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 1;
    when.tm_mday = 29;
    when.tm_hour = 12;
    when.tm_min = 30;
    when.tm_sec = 15;
    const double since2001 = double(timegm(&when) - 978307200);
    // Built byte by byte because the first byte is zero, which would end a string made from a C
    // literal.
    std::string everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte.push_back(char(i));

    for (const char* name : {"v.xml", "v.bin"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = Bytes(name);
        ASSERT_FALSE(bytes.empty());
        LPropertyListValue v;
        ASSERT_TRUE(Read(bytes, &v));
        ASSERT_EQ(v.kind, LPropertyListValue::kDictionary);
        std::vector<std::string> keys;
        // The entries are compared as a sequence: the reader must keep the order of the file and
        // not sort the keys.
        for (const auto& e : v.entries)
            keys.push_back(e.first);
        EXPECT_EQ(keys,
                  (std::vector<std::string>{"name", "type", "subtype", "manufacturer", "negative", "big",
                                            "real", "on", "off", "data", "when", "list", "nested"}));
        EXPECT_EQ(v.Find("name")->text, "Warm Pad \xE2\x98\x83");
        int64_t n = 0;
        ASSERT_TRUE(v.Find("type")->GetInteger(&n));
        EXPECT_EQ(n, 0x61756678);
        ASSERT_TRUE(v.Find("manufacturer")->GetInteger(&n));
        EXPECT_EQ(n, 0x4B6C6E67);
        ASSERT_TRUE(v.Find("negative")->GetInteger(&n));
        EXPECT_EQ(n, -5);
        ASSERT_TRUE(v.Find("big")->GetInteger(&n));
        // GetInteger has only a signed result, so 2^63 + 5 comes back as the negative number with
        // the same 64 bits; casting to unsigned restores it.
        EXPECT_EQ(uint64_t(n), (uint64_t(1) << 63) + 5);
        EXPECT_EQ(v.Find("real")->kind, LPropertyListValue::kReal);
        EXPECT_EQ(v.Find("real")->real, 0.25);
        // A real converts by dropping its fraction, 0.25 to 0. As n still held the large value
        // from above, the 0 shows that the call stored something.
        ASSERT_TRUE(v.Find("real")->GetInteger(&n));
        EXPECT_EQ(n, 0);
        EXPECT_TRUE(v.Find("on")->boolean);
        EXPECT_EQ(v.Find("off")->kind, LPropertyListValue::kBoolean);
        EXPECT_FALSE(v.Find("off")->boolean);
        // Unlike a real, a boolean does not count as a number, so the call fails.
        EXPECT_FALSE(v.Find("off")->GetInteger(&n));
        EXPECT_EQ(v.Find("data")->kind, LPropertyListValue::kData);
        // Raw data shares the text field with strings, and a date shares the real field with
        // reals; kind tells them apart.
        EXPECT_EQ(v.Find("data")->text, everyByte);
        EXPECT_EQ(v.Find("when")->kind, LPropertyListValue::kDate);
        EXPECT_EQ(v.Find("when")->real, since2001);
        const LPropertyListValue* list = v.Find("list");
        // The sizes are asserted, not just expected, because the lines below index into the
        // vectors.
        ASSERT_EQ(list->items.size(), 4u);
        EXPECT_EQ(list->items[1].text, "two");
        ASSERT_EQ(list->items[2].items.size(), 1u);
        EXPECT_EQ(list->items[2].items[0].real, 3.5);
        EXPECT_EQ(list->items[3].Find("k")->text, "v");
        const LPropertyListValue* deep = v.Find("nested")->Find("inner")->Find("deep");
        ASSERT_NE(deep, nullptr);
        EXPECT_EQ(deep->integer, 7);
        EXPECT_EQ(v.Find("absent"), nullptr);
        // Find on a value that is not a dictionary, here a string, returns null as it does for an
        // absent key.
        EXPECT_EQ(v.Find("name")->Find("name"), nullptr);
    }
}

TEST_F(PropertyLists, NestingPastTheLimitIsRefusedInBothForms)
{
    // nest(n) wraps the number 1 in n arrays. 200 levels must read and 300 must not, in either
    // form, so the reader's limit has to stay between the two.
    ASSERT_TRUE(Python(R"(
def nest(n):
    v = 1
    for _ in range(n):
        v = [v]
    return v
for n in (200, 300):
    for name, fmt in (("xml", plistlib.FMT_XML), ("bin", plistlib.FMT_BINARY)):
        with open("%s/%d.%s" % (folder, n, name), "wb") as f:
            plistlib.dump(nest(n), f, fmt=fmt)
)"));
    for (const char* ext : {"xml", "bin"}) {
        SCOPED_TRACE(ext);
        LPropertyListValue v;
        EXPECT_TRUE(Read(Bytes(std::string("200.") + ext), &v));
        EXPECT_FALSE(Read(Bytes(std::string("300.") + ext), &v));
    }
}

TEST_F(PropertyLists, TruncatedBinaryFilesAreRefused)
{
    ASSERT_TRUE(Python(kValues));
    const std::vector<uint8_t> whole = Bytes("v.bin");
    // Tries each shorter length, from nothing at all up to one byte less than the file. At n = 0
    // the reader gets a size of 0, and the pointer may be null.
    for (size_t n = 0; n < whole.size(); ++n) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(n));
        LPropertyListValue v;
        EXPECT_FALSE(Read(cut, &v)) << n << " of " << whole.size() << " bytes";
    }
}

// A binary list of one-byte offsets and references: the objects after the
// header, then the table and the trailer.
std::vector<uint8_t> Binary(const std::vector<std::vector<uint8_t>>& objects, uint8_t top = 0,
                            uint64_t tableShift = 0)
{
    // The eight header bytes come first, so object 0 is always at offset 8; offsets count from the
    // start of the file.
    std::vector<uint8_t> out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<uint8_t> offsets;
    for (const auto& o : objects) {
        // Offsets are stored in one byte, so each object must start below 256. The largest list
        // here, 60 arrays of three bytes and an integer, starts its last object at 8 + 180 = 188.
        offsets.push_back(uint8_t(out.size()));
        out.insert(out.end(), o.begin(), o.end());
    }
    // The shift changes only the position recorded in the trailer; the table itself still follows
    // the objects directly.
    const uint64_t table = out.size() + tableShift;
    out.insert(out.end(), offsets.begin(), offsets.end());
    std::vector<uint8_t> trailer(32, 0);
    // These two bytes give the width of an offset and of a reference, one byte each. The object
    // count, the top object and the table position are 8-byte big-endian fields, so a small number
    // goes in the last byte of its field: 15, 23 and 31.
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = uint8_t(objects.size());
    trailer[23] = top;
    // Most significant byte first: one two-byte object and a shift of 1000 give 10 + 1000 = 1010 =
    // 0x03F2, which puts 0x03 in byte 30 and 0xF2 in byte 31.
    for (int i = 0; i < 8; ++i)
        trailer[size_t(24 + i)] = uint8_t(table >> (8 * (7 - i)));
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

TEST_F(PropertyLists, HandMadeBinaryListsOutsideTheRulesAreRefused)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
    };
    // The integer 7, used as the harmless second object; the numbers after an array's first byte
    // are indexes into the object list, so 1 refers to this one.
    const std::vector<uint8_t> one{0x10, 0x07};
    const Case cases[] = {
        {"an array holding the same integer twice", Binary({{0xA2, 1, 1}, one}), true},
        {"an array holding itself", Binary({{0xA1, 0}}), false},
        {"two arrays holding each other", Binary({{0xA1, 1}, {0xA1, 0}}), false},
        {"a reference past the objects", Binary({{0xA1, 5}, one}), false},
        {"a top object past the objects", Binary({one}, 3), false},
        {"an offset table past the end", Binary({one}, 0, 1000), false},
        {"an array count that wraps",
         Binary({{0xAF, 0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1}, one}), false},
        {"a string longer than the file", Binary({{0x5F, 0x10, 0xF0, 'a'}}), false},
        {"a dictionary key that is no string", Binary({{0xD1, 1, 1}, one}), false},
        {"the null marker", Binary({{0x00}}), false},
        {"a 4-byte real", Binary({{0x22, 0x3E, 0x80, 0x00, 0x00}}), true},
    };
    // The accepted cases matter as much as the refused ones: a shared object is legal, so the
    // reader may not treat a second visit to an object as a cycle.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LPropertyListValue v;
        EXPECT_EQ(Read(c.bytes, &v), c.ok);
    }
    // Each array holding the next one twice: 2^60 values out of 61 objects.
    std::vector<std::vector<uint8_t>> doubling;
    // References only point forward, so there is no cycle, and 60 levels are fewer than the 200
    // accepted above. What must stop this file is a bound on the number of values it expands to.
    for (uint8_t i = 0; i < 60; ++i)
        doubling.push_back({0xA2, uint8_t(i + 1), uint8_t(i + 1)});
    doubling.push_back(one);
    LPropertyListValue v;
    EXPECT_FALSE(Read(Binary(doubling), &v));
    // A few levels of it stay within what such a file can spell out.
    doubling.erase(doubling.begin(), doubling.end() - 5);
    // The erase keeps the last five objects, whose references still carry the old indexes 57 to
    // 60. They are renumbered to 1 to 4, which makes 2^4 = 16 copies of the integer.
    for (uint8_t i = 0; i < 4; ++i)
        doubling[i] = {0xA2, uint8_t(i + 1), uint8_t(i + 1)};
    ASSERT_TRUE(Read(Binary(doubling), &v));
    // Four index steps pass the four array levels; mixing 0 and 1 shows that both references were
    // expanded in full.
    EXPECT_EQ(v.items[1].items[0].items[1].items[0].integer, 7);
    ASSERT_TRUE(Read(Binary({{0x22, 0x3E, 0x80, 0x00, 0x00}}), &v));
    // The four bytes are the big-endian float 0x3E800000, which is 0.25 and widens to double
    // without rounding.
    EXPECT_EQ(v.real, 0.25);
}

TEST_F(PropertyLists, MalformedXmlIsRefusedWhole)
{
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC "
        "\"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
    // Puts a body inside a valid prologue and root. The cases about the root itself and about a
    // missing end build on head directly.
    auto plist = [&](const std::string& body) {
        return head + "<plist version=\"1.0\">" + body + "</plist>\n";
    };
    struct Case
    {
        const char* what;
        std::string text;
        bool ok;
    };
    // The accepted bodies prove that the shared wrapper is valid, so a refusal below is due to the
    // body.
    const Case cases[] = {
        {"a dictionary", plist("<dict><key>a</key><integer>1</integer><!-- note --></dict>"), true},
        {"an empty dictionary", plist("<dict/>"), true},
        {"hexadecimal and signed integers",
         plist("<array><integer>0x10</integer><integer>-3</integer></array>"), true},
        {"a key without a value", plist("<dict><key>a</key></dict>"), false},
        {"a value without a key", plist("<dict><integer>1</integer></dict>"), false},
        {"text inside a dictionary", plist("<dict>x<key>a</key><integer>1</integer></dict>"), false},
        {"an unknown element", plist("<dict><key>a</key><number>1</number></dict>"), false},
        {"a number with letters after it", plist("<integer>12x</integer>"), false},
        {"an empty integer", plist("<integer></integer>"), false},
        {"an integer too large", plist("<integer>99999999999999999999</integer>"), false},
        {"a real that is no number", plist("<real>fast</real>"), false},
        {"a date of another form", plist("<date>29.02.2024</date>"), false},
        {"data that is not base64", plist("<data>AAE*</data>"), false},
        {"text in a boolean", plist("<true>yes</true>"), false},
        {"two values at the top", plist("<integer>1</integer><integer>2</integer>"), false},
        {"no value at all", plist(""), false},
        {"another root", head + "<dict><key>a</key><integer>1</integer></dict>", false},
        {"an element never closed", head + "<plist version=\"1.0\"><dict><key>a</key>", false},
        {"not XML", "Hello", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(c.text), c.ok);
    }
    // The table above tells only that such integers are accepted; here their values are checked,
    // 0x10 as 16 and the sign kept.
    LPropertyListValue v;
    const std::string hex = plist("<array><integer>0x10</integer><integer>-3</integer></array>");
    ASSERT_TRUE(ReadPropertyList(reinterpret_cast<const uint8_t*>(hex.data()), hex.size(), &v));
    EXPECT_EQ(v.items[0].integer, 16);
    EXPECT_EQ(v.items[1].integer, -3);
}

} // namespace
