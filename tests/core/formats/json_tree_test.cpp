/*
 * Checks a JSON reader that keeps scalar values as the text they were written in, so numbers, true
 * and null are compared as strings. Tree parses in its constructor and releases the members in its
 * destructor through FreeContents. Input the reader can't follow ends the reading early without an
 * error code; the tests see this only from which members are there.
 */
#include "core/formats/json_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A parsed document that frees itself.
struct Tree
{
    explicit Tree(const std::string& text) : source(text)
    {
        const char* cursor = source.c_str();
        // Parse moves the cursor on as it reads, and rest keeps what it left unread.
        LJsonTreeObject::Parse(&cursor, &root);
        rest = cursor;
    }
    ~Tree() { root.FreeContents(); }
    const char* Text(const char* name) const
    {
        // Null stands for a missing member, so it can be told from a member whose value is empty.
        LJsonTreeMember* m = root.FindMember(name);
        return m ? m->text.Text() : nullptr;
    }
    std::string source;
    LJsonTreeObject root;
    std::string rest;
};

TEST(JsonTree, WrappedListAllowsIndexedPaths)
{
    // The byte order mark, the blanks and the words before the first brace are all skipped.
    Tree tree("\xEF\xBB\xBF  HTTP junk {\"data\": [{\"title\":\"One\",\"id\":1},{\"title\":\"Two\",\"id\":2},"
              "{\"title\":\"Three\",\"id\":3, \"duration\": 12.5}], \"next\": null}");
    LJsonTreeMember* data = tree.root.FindMember("data");
    ASSERT_NE(data, nullptr);
    const char* titles[] = {"One", "Two", "Three"};
    for (uint64_t i = 0; i < 3; ++i) {
        LJsonTreeObject* item = data->ObjectAt(i);
        ASSERT_NE(item, nullptr) << i;
        EXPECT_STREQ(item->FindMember("title")->text.Text(), titles[i]);
        EXPECT_STREQ(item->FindMember("id")->text.Text(), std::to_string(i + 1).c_str());
    }
    EXPECT_EQ(data->ObjectAt(3), nullptr);
    EXPECT_STREQ(data->ObjectAt(2)->FindMember("duration")->text.Text(), "12.5");
    EXPECT_STREQ(tree.Text("next"), "null");
}

TEST(JsonTree, ValuesStayAsWritten)
{
    Tree tree("{\"q\":\"say \\\"hi\\\"\",\"empty\":\"\",\"n\":42\n,\"nested\":{\"inner\":\"x\"},"
              "\"grid\":[[1,2],[3]],\"last\":true}");
    // Nothing is decoded: the backslashes stay in q, n keeps the line break that stands before its
    // comma, and grid loses only its outer brackets.
    EXPECT_STREQ(tree.Text("q"), "say \\\"hi\\\"");
    EXPECT_STREQ(tree.Text("empty"), "");
    EXPECT_NE(tree.root.FindMember("empty"), nullptr);
    EXPECT_STREQ(tree.Text("n"), "42\n");
    LJsonTreeMember* nested = tree.root.FindMember("nested");
    ASSERT_NE(nested, nullptr);
    ASSERT_NE(nested->object, nullptr);
    EXPECT_STREQ(nested->object->FindMember("inner")->text.Text(), "x");
    EXPECT_STREQ(tree.Text("grid"), "[1,2],[3]");
    EXPECT_STREQ(tree.Text("last"), "true");
}

TEST(JsonTree, UnreadableInputEndsTheReading)
{
    // An array of numbers stops the object: the members after it are missing.
    Tree numbers("{\"a\":[1,2],\"b\":\"x\"}");
    ASSERT_NE(numbers.root.FindMember("a"), nullptr);
    EXPECT_EQ(numbers.root.FindMember("b"), nullptr);
    // A plain list of strings gives members without names or values.
    Tree strings("{\"tags\":[\"x\",\"y\"],\"after\":1}");
    LJsonTreeMember* tags = strings.root.FindMember("tags");
    ASSERT_NE(tags, nullptr);
    ASSERT_NE(tags->array, nullptr);
    ASSERT_NE(tags->array->members, nullptr);
    // The strings themselves are lost, but a member is still made, so a caller can meet an empty
    // name.
    EXPECT_STREQ(tags->array->members->name, "");
    // No brace at all: an empty root.
    Tree none("just text");
    EXPECT_EQ(none.root.members, nullptr);
    // Text that ends inside a member keeps what came before.
    Tree cut("{\"a\":\"1\",\"b\":");
    EXPECT_STREQ(cut.Text("a"), "1");
    EXPECT_EQ(cut.root.FindMember("b"), nullptr);
}

TEST(JsonTree, HostileNestingIsCutNotFatal)
{
    std::string deep;
    // None of these levels is ever closed. The parse must come back without using up the stack,
    // keep the outermost member, and leave a tree the destructor can free.
    for (int i = 0; i < 100000; ++i)
        deep += "{\"a\":";
    Tree objects(deep);
    EXPECT_NE(objects.root.FindMember("a"), nullptr);
    std::string arrays = "{";
    for (int i = 0; i < 100000; ++i)
        arrays += "\"a\":[";
    Tree lists(arrays);
    EXPECT_NE(lists.root.FindMember("a"), nullptr);
}

TEST(JsonTree, CopyTokenUntil)
{
    LStringLongTemplate<char> out;
    // The old text shows that each call replaces the output, even when nothing stands before the
    // separator. The result is the number of characters copied, without the separator.
    out.Assign("old");
    EXPECT_EQ(CopyTokenUntil("abc,def", ",", &out), 3u);
    EXPECT_STREQ(out.Text(), "abc");
    EXPECT_EQ(CopyTokenUntil("tail", ",", &out), 4u);
    EXPECT_STREQ(out.Text(), "tail");
    EXPECT_EQ(CopyTokenUntil(",x", ",", &out), 0u);
    EXPECT_STREQ(out.Text(), "");
}

} // namespace
