/*
 * Parses short XML strings into element trees and checks names, attributes, text, messages and the
 * written form. Many tests make a round trip: parse, write, parse the result again and compare.
 * Others check how reading is cancelled through a task context, how trees are copied and edited,
 * and how the ordered map behind the attributes stays sorted and balanced.
 */
#include "core/formats/xml_document.h"

#include "core/threads/task_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Parses in the constructor and keeps the results. The root is only a holder: top-level elements,
// the declaration included, are its children, chained through next.
struct ParsedDoc
{
    LXmlElement root;
    // Not set here; comparisons with "" rely on the reader leaving an empty string when nothing is
    // wrong.
    char error[260];

    // The reader lives only for this call, while the tree and the message are members and are
    // inspected after it is gone.
    explicit ParsedDoc(const char* text, LTaskContext* ctx = nullptr)
    {
        LXmlReader reader(text, error, ctx);
        LXmlElement::Parse(&root, &reader);
    }

    std::string Written() const
    {
        std::string out;
        // Starts at the root's children because the holder has no markup of its own; each
        // top-level element is written at indentation level 0.
        for (const LXmlElement* e = root.children; e; e = e->next)
            LXmlElement::Write(e, &out, 0);
        return out;
    }
};

// Counts direct children only. Text is an element too, one without a name, so stray white space
// would raise the count.
int CountChildren(const LXmlElement* e)
{
    int n = 0;
    for (const LXmlElement* c = e->children; c; c = c->next)
        ++n;
    return n;
}

} // namespace

TEST(XmlDocumentRead, DeclarationRoundTrips)
{
    ParsedDoc doc("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a x=\"1\"/>\n");
    EXPECT_STREQ(doc.error, "");
    // The declaration is an ordinary element whose name keeps the question mark, and it comes
    // before the document's own root element.
    LXmlElement* decl = doc.root.children;
    ASSERT_NE(decl, nullptr);
    EXPECT_STREQ(decl->name, "?xml");
    EXPECT_STREQ(decl->attributes.Get("version"), "1.0");
    EXPECT_STREQ(decl->attributes.Get("encoding"), "UTF-8");
    EXPECT_EQ(doc.Written(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a x=\"1\"/>\n");
}

TEST(XmlDocumentRead, IndentationWithTabsLeavesNoTextButBlanksDo)
{
    // A line break followed by tabs leaves nothing behind, so just the two elements are counted.
    // With blanks the line break goes but the blanks stay, as a nameless text element in front of
    // <a>.
    ParsedDoc tabs("<r>\n\t<a/>\n\t<b/>\n</r>");
    EXPECT_EQ(CountChildren(tabs.root.children), 2);

    ParsedDoc blanks("<r>\n  <a/>\n</r>");
    LXmlElement* first = blanks.root.children->children;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, nullptr);
    EXPECT_STREQ(first->text, "  ");
}

TEST(XmlDocumentRead, EntitiesDecodeAndEscapeBack)
{
    // An unknown reference such as &nbsp; leaves a bare ampersand and loses its name, without a
    // message. Numeric references become UTF-8, so 0xE9 gives the two bytes C3 A9, while the
    // surrogate 0xD800 yields nothing.
    struct Case
    {
        const char* input;
        const char* text;
    } cases[] = {
        {"<t>a &lt; b</t>", "a < b"}, {"<t>&amp;&gt;&quot;&apos;</t>", "&>\"'"},
        {"<t>x&nbsp;y</t>", "x&y"},   {"<t>&#65;&#x42;&#xe9;</t>", "AB\xC3\xA9"},
        {"<t>&#xD800;z</t>", "z"},
    };
    for (const auto& c : cases) {
        ParsedDoc doc(c.input);
        ASSERT_NE(doc.root.children, nullptr) << c.input;
        ASSERT_NE(doc.root.children->children, nullptr) << c.input;
        EXPECT_STREQ(doc.root.children->children->text, c.text) << c.input;
        EXPECT_STREQ(doc.error, "") << c.input;
    }
    ParsedDoc lt("<t>a &lt; b</t>");
    EXPECT_EQ(lt.Written(), "<t>a &lt; b</t>\n");
}

TEST(XmlDocumentRead, AttributeFormsAndXmlSpace)
{
    // One blank before the equals sign is accepted, two are not: "four" then ends up with an empty
    // value, and the quoted string after it does not become a name either.
    ParsedDoc doc("<a one='1' two=\"a&amp;b\" three = \"3\" four  =\"lost\" flag/>");
    const LXmlElement* a = doc.root.children;
    EXPECT_STREQ(a->attributes.Get("one"), "1");
    EXPECT_STREQ(a->attributes.Get("two"), "a&b");
    EXPECT_STREQ(a->attributes.Get("three"), "3");
    EXPECT_STREQ(a->attributes.Get("four"), "");
    EXPECT_EQ(a->attributes.Find("lost"), nullptr);
    EXPECT_STREQ(a->attributes.Get("flag"), "");

    // The attribute is matched without regard to case and used up by the reader, so it is not
    // found afterwards. It affects only its own element here: <q> loses the line breaks at both
    // ends of its text.
    ParsedDoc keep("<p XML:Space=\"preserve\">\nline\n</p><q>\nline\n</q>");
    EXPECT_EQ(keep.root.children->attributes.Find("XML:Space"), nullptr);
    EXPECT_STREQ(keep.root.children->children->text, "\nline\n");
    EXPECT_STREQ(keep.root.children->next->children->text, "line");
}

TEST(XmlDocumentRead, SpecialElementsKeepContentVerbatim)
{
    // Three endings are tested closely: an empty comment still gets a text child, the first of the
    // three brackets belongs to the CDATA content, and a '>' inside the square brackets does not
    // end the DOCTYPE.
    ParsedDoc doc("<!---->\n<!-- a <b> -->\n<![CDATA[x<y]]]>\n<!DOCTYPE r [<!ENTITY e \"v\">]>\n<r/>");
    EXPECT_STREQ(doc.error, "");
    const LXmlElement* e = doc.root.children;
    ASSERT_STREQ(e->name, "!--");
    EXPECT_STREQ(e->children->text, "");
    e = e->next;
    EXPECT_STREQ(e->children->text, " a <b> ");
    e = e->next;
    ASSERT_STREQ(e->name, "![CDATA[");
    EXPECT_STREQ(e->children->text, "x<y]");
    e = e->next;
    ASSERT_STREQ(e->name, "!DOCTYPE");
    EXPECT_STREQ(e->children->text, " r [<!ENTITY e \"v\">]");
    EXPECT_EQ(doc.Written(),
              "<!---->\n<!-- a <b> -->\n<![CDATA[x<y]]]>\n<!DOCTYPE r [<!ENTITY e \"v\">]>\n<r/>\n");
}

// Only the upper-case spelling is special. In lower case it is an ordinary start tag that waits
// for an end tag, so <r/> does not become its sibling and the input ends with a message.
TEST(XmlDocumentRead, LowerCaseDoctypeSwallowsTheRest)
{
    ParsedDoc doc("<!doctype html>\n<r/>");
    ASSERT_STREQ(doc.root.children->name, "!doctype");
    EXPECT_EQ(doc.root.children->next, nullptr);
    // The message text has to start right after the position. Only the length of that prefix, 13
    // characters, is checked, not the line and column in it.
    EXPECT_EQ(std::string(doc.error).find("(EOF) Element <!doctype>"), std::string("Ln 2, Col 5: ").size());
}

// Positions count from 1 and name the place the reader had reached: "<b></c>" has 7 characters, so
// the column is 8. In the last case <c> is never closed either, but the earlier message about </b>
// stays.
TEST(XmlDocumentRead, MessagesCarryLineAndColumnAndFirstWins)
{
    struct Case
    {
        const char* input;
        const char* error;
    } cases[] = {
        {"<a>\n<b></c>\n</a>",
         "Ln 2, Col 8: Element <b> should be terminated with </b>, was with c. Check you "
         "have terminated your element properly."},
        {"<a>",
         "Ln 1, Col 4: (EOF) Element <a> should be terminated with </a>. Check you have terminated your "
         "element properly."},
        {"</x>", "Ln 1, Col 5: Misplaced </x> which does not match a <x>."},
        {"<a>< b</a>", "Ln 1, Col 6: Misplaced < without name. Use &lt; instead of < if appropriate."},
        {"<a b=\"1\"", "Ln 1, Col 9: Tag <a> does not have a closing '>'"},
        {"<a>x &y z</a>",
         "Ln 1, Col 9: Strings starting with an ampersand (&) must end with a semicolon (;). "
         "Either replace the '&' with '&amp;' or add a ';' at the end of the control string."},
        {"<a>\n</b>\n<c>",
         "Ln 2, Col 5: Element <a> should be terminated with </a>, was with b. Check you have "
         "terminated your element properly."},
    };
    for (const auto& c : cases) {
        ParsedDoc doc(c.input);
        EXPECT_STREQ(doc.error, c.error) << c.input;
    }
}

// The wrong end tag still closes <a>, so <c/> becomes its sibling and </r> finds its own start
// tag; one slip does not shift the rest of the tree.
TEST(XmlDocumentRead, MismatchedEndTagEndsOnlyTheChild)
{
    ParsedDoc doc("<r><a></b><c/></r>");
    const LXmlElement* r = doc.root.children;
    ASSERT_STREQ(r->name, "r");
    ASSERT_EQ(CountChildren(r), 2);
    EXPECT_STREQ(r->children->next->name, "c");
    EXPECT_EQ(CountChildren(&doc.root), 1);
}

TEST(XmlDocumentRead, DeepNestingIsRefused)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    ParsedDoc doc(deep.c_str());
    EXPECT_NE(std::string(doc.error).find("nested too deeply"), std::string::npos) << doc.error;

    std::string fine;
    // Exactly kMaxXmlNesting levels must still read without a message, so the limit itself is
    // allowed.
    for (int i = 0; i < kMaxXmlNesting; ++i)
        fine += "<a>";
    for (int i = 0; i < kMaxXmlNesting; ++i)
        fine += "</a>";
    ParsedDoc ok(fine.c_str());
    EXPECT_STREQ(ok.error, "");
}

namespace {

// Counts the questions the reader asks and answers yes from question cancelAfter + 1 on. With 0
// the first one cancels; the default is far beyond what these inputs reach. The waiting methods
// return at once.
class CountingContext : public LTaskContext
{
public:
    int calls = 0;
    int cancelAfter = 1 << 30;
    bool IsCancelled() override { return ++calls > cancelAfter; }
    int Sleep(uint32_t) override { return 0; }
    int Wait(const LSignalObject&, uint32_t) override { return 0; }
    int WaitAny(LPollSet*, uint32_t) override { return 0; }
};

} // namespace

TEST(XmlDocumentRead, AsksTaskContextOncePer512BytesAndStops)
{
    // 3 + 5000 + 4 + 8 = 5015 characters, a little under ten times 512. The bounds of 9 and 11
    // leave room for one question more or less at the ends.
    std::string text = "<r>" + std::string(5000, 'x') + "</r><after/>";
    CountingContext counting;
    ParsedDoc all(text.c_str(), &counting);
    EXPECT_GE(counting.calls, 9);
    EXPECT_LE(counting.calls, 11);
    EXPECT_NE(LXmlElement::FindSibling(all.root.children, "after"), nullptr);

    // The trailing element marks whether reading got to the end: it is present in the uncancelled
    // run and must be missing when the first question is answered with yes.
    CountingContext stopping;
    stopping.cancelAfter = 0;
    ParsedDoc stopped(text.c_str(), &stopping);
    EXPECT_EQ(LXmlElement::FindSibling(stopped.root.children, "after"), nullptr);
}

TEST(XmlDocumentWrite, LayoutOfNestedAndTextElements)
{
    // Inside a value '<' and the double quote are escaped and the apostrophe is not. The line
    // ending in the text is written as a plain newline, and an element holding only blanks is
    // written as empty.
    ParsedDoc doc("<s a=\"x&lt;&quot;'\"><v value=\"1\"/><t>one\r\ntwo</t><e>  </e></s>");
    EXPECT_EQ(doc.Written(), "<s a=\"x&lt;&quot;'\">\n\t<v value=\"1\"/>\n\t<t>one\ntwo</t>\n\t<e/>\n</s>\n");
    std::string flat;
    // Level -1 turns the indentation off, yet a newline still follows the text element and the
    // outermost one.
    LXmlElement::Write(doc.root.children, &flat, -1);
    EXPECT_EQ(flat, "<s a=\"x&lt;&quot;'\"><v value=\"1\"/><t>one\ntwo</t>\n<e/></s>\n");

    // A text element of white space alone writes nothing, and Write reports that by returning
    // false.
    LXmlElement blank;
    blank.SetText(" \t\r\n");
    std::string out;
    EXPECT_FALSE(LXmlElement::Write(&blank, &out, 0));
    EXPECT_EQ(out, "");
}

// The reader decodes references and takes quotes inside names; such names
// once went out raw and read back as other names, attributes or text.
TEST(XmlDocumentWrite, NamesReadFromReferencesAndQuotesReadBackTheSame)
{
    const char* cases[] = {
        "<a c&lt;d=\"1\" e&amp;f='2'/>",
        "<a 'x y'=\"3\" \"p=q\"=\"4\" 's/t'=\"5\"/>",
        "<\"n m\" v=\"6\"><\"a>b\"/></\"n m\">",
        "<a&quot;b>text</a&quot;b>",
    };
    // Comparing the two written forms is not enough, because something lost in the first write
    // would be missing from both. So the names and attributes of the two trees are compared as
    // well.
    for (const char* text : cases) {
        ParsedDoc doc(text);
        ASSERT_STREQ(doc.error, "") << text;
        std::string once = doc.Written();
        ParsedDoc again(once.c_str());
        EXPECT_STREQ(again.error, "") << text << " written as " << once;
        EXPECT_EQ(again.Written(), once) << text;
        const LXmlElement* a = doc.root.children;
        const LXmlElement* b = again.root.children;
        ASSERT_TRUE(a && b) << text;
        EXPECT_STREQ(b->name, a->name) << text;
        LStringMapNode* x = a->attributes.First();
        LStringMapNode* y = b->attributes.First();
        // Both maps are walked in key order, which pairs equal names whatever their order in the
        // text. The check after the loop catches an attribute that only one side has.
        for (; x && y; x = LStringMap::Next(x), y = LStringMap::Next(y)) {
            EXPECT_EQ(y->key, x->key) << text;
            EXPECT_EQ(*y->value, *x->value) << text;
        }
        EXPECT_TRUE(!x && !y) << text;
    }
    // Names of well-formed files are written as they are.
    ParsedDoc plain("<ns:a-b_c.d e:f=\"1\"/>");
    EXPECT_EQ(plain.Written(), "<ns:a-b_c.d e:f=\"1\"/>\n");
}

// The declaration's version is a value like any other: references read in
// it are escaped again on writing, so a save neither fails to read back nor
// swallows the elements after it into the value.
TEST(XmlDocumentWrite, DeclarationVersionIsEscapedLikeOtherValues)
{
    const struct
    {
        const char* text;
        const char* version;
        const char* written;
    } cases[] = {
        {"<?xml version=\"&amp;\"?><a/>", "&", "<?xml version=\"&amp;\"?>\n<a/>\n"},
        {"<?xml version=\"&;\"?><a/>", "&", "<?xml version=\"&amp;\"?>\n<a/>\n"},
        {"<?xml version='1&quot;0' encoding=\"UTF-8\"?><a/>", "1\"0",
         "<?xml version=\"1&quot;0\" encoding=\"UTF-8\"?>\n<a/>\n"},
        {"<?xml version=\"&lt;b/&gt;\"?><a/>", "<b/>", "<?xml version=\"&lt;b/&gt;\"?>\n<a/>\n"},
    };
    for (const auto& c : cases) {
        ParsedDoc doc(c.text);
        ASSERT_STREQ(doc.error, "") << c.text;
        EXPECT_STREQ(doc.root.children->attributes.Get("version"), c.version) << c.text;
        std::string once = doc.Written();
        EXPECT_EQ(once, c.written) << c.text;
        ParsedDoc again(once.c_str());
        EXPECT_STREQ(again.error, "") << once;
        EXPECT_STREQ(again.root.children->attributes.Get("version"), c.version) << once;
        // The declaration and <a/>. A value that ran on past its closing quote would take <a/> in
        // and leave fewer elements.
        EXPECT_EQ(CountChildren(&again.root), 2) << once;
        EXPECT_EQ(again.Written(), once) << c.text;
    }
}

// A processing instruction without attributes reads with its closing '?' in
// the name; each save once added another one.
TEST(XmlDocumentWrite, InstructionsWithoutAttributesKeepTheirForm)
{
    for (const char* text : {"<?php?>", "<?xml?>", "<?x version=\"1.0\"?>", "<?p a=\"1\" b?>"}) {
        ParsedDoc doc(text);
        std::string once = doc.Written();
        ParsedDoc again(once.c_str());
        // The second save is compared with the first and not with the input, so a one-time tidying
        // would pass but a name that grows with each save would not.
        EXPECT_EQ(again.Written(), once) << text;
        EXPECT_STREQ(again.root.children->name, doc.root.children->name) << text;
    }
    ParsedDoc php("<?php?>");
    EXPECT_EQ(php.Written(), "<?php?>\n");
}

TEST(XmlDocumentTree, CopyAndIterators)
{
    ParsedDoc doc("<r><a n=\"1\"/><b/><a n=\"2\">t</a></r>");
    LXmlElement copy;
    LXmlElement::CopyFrom(&copy, doc.root.children);
    std::string a, b;
    LXmlElement::Write(doc.root.children, &a, 0);
    LXmlElement::Write(&copy, &b, 0);
    EXPECT_EQ(a, b);
    // The copy has nodes of its own, which is why the unlinking below can free them without
    // touching doc.
    EXPECT_NE(copy.children, doc.root.children->children);

    LXmlChildIterator it;
    std::string seen;
    // The iterator stops only at children with the given name, so <b/> is passed over and the
    // values 1 and 2 are collected in document order.
    for (LXmlChildIterator::Begin(&it, &copy, "a"); it.current; LXmlChildIterator::Next(&it))
        seen += it.current->attributes.Get("n");
    EXPECT_EQ(seen, "12");

    // Unlink every "a" through the link iterator.
    LXmlLinkIterator link;
    // Holds the address of the pointer that leads to the current element, so an element can be
    // taken out without knowing the one before it.
    LXmlLinkIterator::Begin(&link, &copy, "a");
    while (LXmlElement* cur = link.Current()) {
        *link.link = cur->next;
        // Cut off from its followers first, so that FreeList does not run on into elements that
        // still belong to the copy.
        cur->next = nullptr;
        LXmlElement::FreeList(cur);
        // After an unlink the link already leads to the next element. Advancing without this check
        // would skip an "a" directly behind the removed one. Here the link leads to <b/>, so Next
        // moves on to the second "a"; once that is gone the link is null and the loop ends.
        if (*link.link && strcmp((*link.link)->name, "a") != 0)
            LXmlLinkIterator::Next(&link);
    }
    ASSERT_EQ(CountChildren(&copy), 1);
    EXPECT_STREQ(copy.children->name, "b");
}

TEST(StringMapTree, OrderedWalkReplaceAndBalance)
{
    LStringMap map;
    map.Set("b", "1");
    map.Set("a", "2");
    map.Set("c", "3");
    std::string order;
    for (LStringMapNode* n = map.First(); n; n = LStringMap::Next(n))
        order += n->key;
    EXPECT_EQ(order, "abc");
    map.Set("b", "replaced");
    EXPECT_STREQ(map.Get("b"), "replaced");
    // A null key is stored under the empty string.
    map.Set(nullptr, "empty");
    EXPECT_STREQ(map.Get(""), "empty");

    // Red-black: root black, no red node with a red child, equal black height.
    LStringMap big;
    // 7919 shares no factor with 1000, so the products hit each remainder from 0 to 999 exactly
    // once, in scattered order: 0, 919, 838 and so on. That makes 1000 distinct keys and forces
    // rebalancing.
    for (int i = 0; i < 1000; ++i)
        big.Set(std::to_string(i * 7919 % 1000).c_str(), "v");
    // Returns the number of black nodes on the way down, counting a null child as one; colour 1 is
    // red and 0 is black. It is a std::function because it calls itself by name.
    std::function<int(LStringMapNode*)> check = [&](LStringMapNode* n) -> int {
        if (!n)
            return 1;
        if (n->colour == 1) {
            EXPECT_FALSE(n->left && n->left->colour == 1);
            EXPECT_FALSE(n->right && n->right->colour == 1);
        }
        int l = check(n->left), r = check(n->right);
        // Equal counts at each node mean that no path down is more than about twice as long as
        // another.
        EXPECT_EQ(l, r);
        return l + (n->colour == 0);
    };
    EXPECT_EQ(big.Root()->colour, 0);
    check(big.Root());
    int count = 0;
    std::string prev;
    for (LStringMapNode* n = big.First(); n; n = LStringMap::Next(n), ++count) {
        // Strictly rising keys rule out duplicates as well as disorder. The order is that of
        // strings, so "10" comes before "2".
        EXPECT_LT(prev, n->key);
        prev = n->key;
    }
    EXPECT_EQ(count, 1000);
}
