/*
 * Checks a lenient JSON parser, its strict form, the value tree they fill and a writer for the
 * same format. Most tests go through ParseText, which runs one parse with a RecordingContext and
 * returns the result code, the root and the last message. The codes seen are 0 for success, 1 for
 * cancelled and 2 for failure. Parse shows its errors through the context, while ParseStrict takes
 * no context and leaves the text in the parser's error field. The last test feeds the writer's
 * output back to the parser.
 */
#include "core/formats/json_document.h"

#include "core/threads/task_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingContext : public LTaskContext
{
public:
    // The count goes up on every question, even with cancelling off. With cancelAfter at 2 the
    // third question is the first answered with true; with -1 the second condition keeps the
    // answer false.
    bool IsCancelled() override { return ++tests > cancelAfter && cancelAfter >= 0; }
    int Sleep(uint32_t) override { return 0; }
    int Wait(const LSignalObject&, uint32_t) override { return 0; }
    int WaitAny(LPollSet*, uint32_t) override { return 0; }
    // The text is copied into a std::string, so it needs to live no longer than this call.
    void ShowMessage(const char* text) override { messages.push_back(text); }
    std::vector<std::string> messages;
    int tests = 0;
    int cancelAfter = -1;
};

// What one parse left behind. An empty message means that nothing was shown, which is how a silent
// failure is told from a reported one.
struct Parsed
{
    int result;
    LJsonMember root;
    std::string message;
};

std::unique_ptr<Parsed> ParseText(const char* text)
{
    // Made on the heap and filled in place, so the tree under root is never copied or moved on its
    // way to the caller.
    auto parsed = std::make_unique<Parsed>();
    RecordingContext ctx;
    LJsonParser parser;
    parsed->result = parser.Parse(&ctx, &parsed->root, text);
    if (!ctx.messages.empty())
        parsed->message = ctx.messages.back();
    return parsed;
}

TEST(JsonParse, RootValues)
{
    auto array = ParseText("[1, 2]");
    ASSERT_EQ(array->result, 0);
    EXPECT_EQ(array->root.value.type, kJsonArray);
    ASSERT_EQ(array->root.value.ElementCount(), 2u);
    // The way a number is written decides its kind: 2 and 42 are integers, -0.5 is floating.
    EXPECT_EQ(array->root.value.Element(1).numberKind, kJsonInteger);
    EXPECT_EQ(array->root.value.Element(1).scalar.integer, 2);

    auto object = ParseText("{}");
    ASSERT_EQ(object->result, 0);
    EXPECT_EQ(object->root.value.type, kJsonObject);
    // An empty object has no member list at all, so code that walks members must expect null.
    EXPECT_EQ(object->root.value.members, nullptr);

    auto number = ParseText("42");
    ASSERT_EQ(number->result, 0);
    EXPECT_EQ(number->root.value.type, kJsonNumber);
    EXPECT_EQ(number->root.value.numberKind, kJsonInteger);
    EXPECT_EQ(number->root.value.scalar.integer, 42);

    auto negative = ParseText("-0.5");
    ASSERT_EQ(negative->result, 0);
    EXPECT_EQ(negative->root.value.numberKind, kJsonFloating);
    EXPECT_EQ(negative->root.value.scalar.floating, -0.5);
}

TEST(JsonParse, FailuresAndTheirPositions)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    // Positions are line and column, and the column is the number of bytes already consumed on
    // that line: "" fails at 1:0, [tru] at 1:4. CR LF counts as one line end, and so does a lone
    // CR, so both {} pairs fail at 2:2. An unclosed string is reported where it opens, a bad hex
    // digit only after the closing quote. A lone string is refused as the root, unlike a lone
    // number.
    const Case cases[] = {
        {"", "Error near(1:0): Must be exactly one root value."},
        {"  \n ", "Error near(2:1): Must be exactly one root value."},
        {"{}\r\n{}", "Error near(2:2): Must be exactly one root value."},
        {"{}\r{}", "Error near(2:2): Must be exactly one root value."},
        {"[1,,2]", "Error near(1:3): "},
        {"[tru]", "Error near(1:4): Failed to parse value."},
        {"[\"\\u00G1\"]", "Error near(1:9): Character isn't in range [0; F]"},
        {"[\"open", "Error near(1:1): String isn't delimited by double quote."},
        {"\"just a string\"", "Error near(1:15): Must be exactly one root value."},
    };
    for (const Case& c : cases) {
        auto parsed = ParseText(c.text);
        EXPECT_EQ(parsed->result, 2) << c.text;
        EXPECT_EQ(parsed->message, c.message) << c.text;
    }
}

TEST(JsonParse, ScalarRule)
{
    // The lenient cases: truex still counts as true, a lone minus is 0, and integers beyond 64
    // bits are clamped. The lower clamp is -INT64_MAX, one above INT64_MIN.
    auto parsed =
        ParseText("[truex, false, null, -, 99999999999999999999, -99999999999999999999, 1.5e3, \"s\"]");
    ASSERT_EQ(parsed->result, 0);
    const LJsonValue& v = parsed->root.value;
    ASSERT_EQ(v.ElementCount(), 8u);
    EXPECT_TRUE(v.Element(0).IsTrue());
    EXPECT_EQ(v.Element(1).type, kJsonBoolean);
    EXPECT_FALSE(v.Element(1).IsTrue());
    EXPECT_EQ(v.Element(2).type, kJsonNull);
    EXPECT_EQ(v.Element(3).scalar.integer, 0);
    EXPECT_EQ(v.Element(4).scalar.integer, INT64_MAX);
    EXPECT_EQ(v.Element(5).scalar.integer, -INT64_MAX);
    EXPECT_EQ(v.Element(6).numberKind, kJsonFloating);
    EXPECT_EQ(v.Element(6).NumberAsDouble(), 1500.0);
    EXPECT_EQ(v.Element(7).type, kJsonString);
    EXPECT_STREQ(v.Element(7).text.Text(), "s");
}

TEST(JsonParse, StringEscapes)
{
    // D83D and DE00 join to 0x10000 + (0x3D << 10) + 0x200 = U+1F600, four bytes in UTF-8. A high
    // half on its own adds nothing, and an unknown escape such as \q loses both its characters, so
    // a\qb gives ab.
    auto parsed = ParseText(
        "[\"\\uD83D\\uDE00\", \"\\uD83D\", \"a\\qb\", \"\\\"\\/\\\\\\b\\f\\n\\r\\t\", \"\\u00e9\"]");
    ASSERT_EQ(parsed->result, 0);
    const LJsonValue& v = parsed->root.value;
    ASSERT_EQ(v.ElementCount(), 5u);
    EXPECT_STREQ(v.Element(0).text.Text(), "\xF0\x9F\x98\x80");
    EXPECT_STREQ(v.Element(1).text.Text(), "");
    EXPECT_STREQ(v.Element(2).text.Text(), "ab");
    EXPECT_STREQ(v.Element(3).text.Text(), "\"/\\\b\f\n\r\t");
    EXPECT_STREQ(v.Element(4).text.Text(), "\xC3\xA9");
}

TEST(JsonParse, SurrogatesPairOnlyWithALowHalf)
{
    // A half without its partner is dropped, but the unit after it still counts. In D83D D83D DE00
    // only the first half is lost; the second pairs with DE00.
    struct Case
    {
        const char* literal; // the JSON string, quotes included
        const char* utf8;
    } cases[] = {
        {"\"\\uD83D\\u0041\"", "A"},                               // a high half before a plain unit
        {"\"\\uD83D\\uD83D\\uDE00\"", "\xF0\x9F\x98\x80"},         // a high half before a whole pair
        {"\"\\uD83D\\u00e9x\"", "\xC3\xA9x"},                      // before a two-byte character
        {"\"\\uDE00\\uD83D\"", ""},                                // a low half first, a high half last
        {"\"\\uD800\\uDC00\"", "\xF0\x90\x80\x80"},                // U+10000
        {"\"\\uDBFF\\uDFFF\"", "\xF4\x8F\xBF\xBF"},                // U+10FFFF
        {"\"\\uD83D\\uDE00\\uD83D\\uDE00\"", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        // Wrapped in brackets because a string alone isn't accepted as the root.
        std::string text = std::string("[") + c.literal + "]";
        auto parsed = ParseText(text.c_str());
        ASSERT_EQ(parsed->result, 0) << c.literal;
        ASSERT_EQ(parsed->root.value.ElementCount(), 1u) << c.literal;
        // A string whose units were all dropped may have a null Text(), and EXPECT_STREQ treats
        // null and "" as different, so null is turned into "" first.
        EXPECT_STREQ(parsed->root.value.Element(0).text.Text() ? parsed->root.value.Element(0).text.Text() : "",
                     c.utf8)
            << c.literal;
    }
}

TEST(JsonParse, LenientNamesAndMerging)
{
    // No colon but a blank: the 1 stands in for the colon and the name is dropped.
    auto blank = ParseText("{\"a\" 1}");
    ASSERT_EQ(blank->result, 0);
    EXPECT_EQ(blank->root.value.members, nullptr);
    // Any single byte stands for the colon.
    auto byte = ParseText("{\"a\"=1}");
    ASSERT_EQ(byte->result, 0);
    ASSERT_NE(byte->root.value.FindMember("a"), nullptr);
    EXPECT_EQ(byte->root.value.FindMember("a")->value.scalar.integer, 1);
    // Repeated names merge: containers add their items, scalars overwrite.
    auto merged = ParseText("{\"a\":[1],\"b\":1,\"a\":[2],\"b\":\"x\"}");
    ASSERT_EQ(merged->result, 0);
    LJsonMember* a = merged->root.value.FindMember("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->value.ElementCount(), 2u);
    EXPECT_EQ(a->value.Element(1).scalar.integer, 2);
    // The repeated a and b went into the members already there, so the list ends after b.
    EXPECT_EQ(a->next->next, nullptr); // two members only
    EXPECT_EQ(merged->root.value.FindMember("b")->value.type, kJsonString);
    // A wrong closing bracket closes whatever is open; a nameless value in braces is an element.
    auto mixed = ParseText("{\"list\":[1,2}, 3]");
    // The } ends the inner list and the final ] ends the outer object, which is how 3 becomes an
    // element of the object itself.
    ASSERT_EQ(mixed->result, 0);
    EXPECT_EQ(mixed->root.value.FindMember("list")->value.ElementCount(), 2u);
    EXPECT_EQ(mixed->root.value.ElementCount(), 1u);
    // A name with a colon inside brackets makes a member of the array.
    auto named = ParseText("[\"k\": 5, 6]");
    ASSERT_EQ(named->result, 0);
    EXPECT_EQ(named->root.value.FindMember("k")->value.scalar.integer, 5);
    // The 5 went to member k and only the 6 counts as an element: members and elements are kept
    // apart in one value.
    EXPECT_EQ(named->root.value.ElementCount(), 1u);
}

TEST(JsonParse, LongNamesNeverMatch)
{
    std::string name(300, 'n');
    std::string text = "{\"" + name + "\":1,\"" + name + "\":2}";
    auto parsed = ParseText(text.c_str());
    ASSERT_EQ(parsed->result, 0);
    int count = 0;
    for (LJsonMember* m = parsed->root.value.members; m; m = m->next) {
        // Names are stored cut to 259 characters. The two are equal as stored, yet they stay
        // separate members instead of merging as short repeated names do.
        EXPECT_EQ(std::strlen(m->name), 259u);
        ++count;
    }
    EXPECT_EQ(count, 2);
}

TEST(JsonParse, SingleTopLevelMemberFailsWithoutMessage)
{
    // A name at the top level fails the parse without any message, so a caller has to go by the
    // result code and not by whether a message came.
    auto parsed = ParseText("\"a\": 1");
    EXPECT_EQ(parsed->result, 2);
    EXPECT_EQ(parsed->message, "");
}

TEST(JsonParse, StrictRefusesBareValuesAmongObjectItems)
{
    LJsonParser parser;
    LJsonMember root;
    // The lenient parser would keep this 2 as an element of the object. Strict parsing still takes
    // plain values inside an array, but refuses a bare number as the root, which Parse accepts.
    EXPECT_EQ(parser.ParseStrict(&root, "{\"a\":1, 2}"), 2);
    EXPECT_STREQ(parser.error, "Unexpected symbol.");
    // A new parser and root for each text, so no error or tree from the parse before can carry
    // over.
    LJsonParser arrays;
    LJsonMember root2;
    EXPECT_EQ(arrays.ParseStrict(&root2, "[1, 2]"), 0);
    EXPECT_EQ(root2.value.ElementCount(), 2u);
    LJsonParser number;
    LJsonMember root3;
    EXPECT_EQ(number.ParseStrict(&root3, "42"), 2);
}

TEST(JsonParse, CancelledBetweenElements)
{
    RecordingContext ctx;
    // Five elements give the parser enough chances to ask a third time, which is the first to
    // answer true. Cancelling isn't an error, so no message may appear.
    ctx.cancelAfter = 2;
    LJsonParser parser;
    LJsonMember root;
    EXPECT_EQ(parser.Parse(&ctx, &root, "[1,2,3,4,5]"), 1);
    EXPECT_TRUE(ctx.messages.empty());
}

TEST(JsonParse, DeepNestingFailsInsteadOfOverflowing)
{
    // 200,000 open brackets must end in an error and not use up the stack, while 100 levels must
    // still pass. The limit itself isn't fixed here, only that it lies between the two.
    std::string deep(200000, '[');
    auto parsed = ParseText(deep.c_str());
    EXPECT_EQ(parsed->result, 2);
    EXPECT_NE(parsed->message.find("Too deeply nested."), std::string::npos);
    std::string fine = std::string(100, '[') + std::string(100, ']');
    EXPECT_EQ(ParseText(fine.c_str())->result, 0);
}

TEST(JsonParse, ManyElementsStayLinear)
{
    std::string text = "[";
    // If each append walked the list from its head, this would take about 20 billion steps. No
    // time is checked; a slow append would show as a test that hardly ends. The closing 0 makes
    // the count 200,001.
    for (int i = 0; i < 200000; ++i)
        text += std::to_string(i) + ",";
    text += "0]";
    auto parsed = ParseText(text.c_str());
    ASSERT_EQ(parsed->result, 0);
    EXPECT_EQ(parsed->root.value.ElementCount(), 200001u);
    EXPECT_EQ(parsed->root.value.Element(199999).scalar.integer, 199999);
}

TEST(JsonValue, TakeElement)
{
    auto parsed = ParseText("[10, 20, 30]");
    LJsonValue& v = parsed->root.value;
    // An index past the end or below zero gives null and leaves the array as it was.
    EXPECT_EQ(v.TakeElement(3), nullptr);
    EXPECT_EQ(v.TakeElement(-1), nullptr);
    EXPECT_EQ(v.ElementCount(), 3u);
    auto middle = v.TakeElement(1);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(middle->scalar.integer, 20);
    // The gap closes after the take: 30 moves from index 2 to index 1.
    ASSERT_EQ(v.ElementCount(), 2u);
    EXPECT_EQ(v.Element(0).scalar.integer, 10);
    EXPECT_EQ(v.Element(1).scalar.integer, 30);
    LJsonValue item;
    item.type = kJsonString;
    item.text.Assign("moved");
    // The content moves into the array. The item passed in is left with empty text and the type
    // kJsonObject, so only the returned pointer still leads to "moved".
    LJsonValue* stored = v.AppendElement(&item);
    EXPECT_STREQ(stored->text.Text(), "moved");
    EXPECT_EQ(item.type, kJsonObject);
    EXPECT_TRUE(item.text.IsEmpty());
}

TEST(JsonWriter, CompactOutputWithEscapes)
{
    LStringLongTemplate<char> out;
    LJsonWriter writer(&out);
    // The writer sets the commas itself; the caller only has to nest Begin and End calls properly.
    // Inside an object the calls take a name, inside an array they take none.
    writer.BeginObject();
    writer.WriteString("title", "say \"hi\"\n");
    writer.BeginArray("parents");
    writer.BeginObject();
    writer.WriteString("id", "x");
    writer.EndObject();
    writer.EndArray();
    writer.WriteBool("shared", true);
    writer.WriteInteger("n", -5);
    // 4000000000 doesn't fit a signed 32-bit integer, so a narrowing on the way would show as a
    // wrong or negative number.
    writer.WriteUnsigned("u", 4000000000u);
    writer.BeginArray("tags");
    writer.WriteStringElement("a");
    writer.WriteStringElement("\x01");
    writer.EndArray();
    writer.EndObject();
    EXPECT_STREQ(out.Text(),
                 "{\"title\":\"say \\\"hi\\\"\\n\",\"parents\":[{\"id\":\"x\"}],\"shared\":true,\"n\":-5,"
                 "\"u\":4000000000,\"tags\":[\"a\",\"\\u0001\"]}");
    // What the writer makes, the parser reads back.
    RecordingContext ctx;
    LJsonParser parser;
    LJsonMember root;
    ASSERT_EQ(parser.Parse(&ctx, &root, out.Text()), 0);
    EXPECT_STREQ(root.value.FindMember("title")->value.text.Text(), "say \"hi\"\n");
    EXPECT_STREQ(root.value.FindMember("parents")->value.Element(0).FindMember("id")->value.text.Text(), "x");
}

} // namespace
