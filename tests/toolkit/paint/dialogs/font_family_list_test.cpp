// The font family list against fontconfig's own listing (fc-list), the byte
// sort of string lists, and vector paths handed over as cairo paths.

#include "tests/installed_package.h"
#include "tests/pinned_fonts.h"
#include "toolkit/paint/dialogs/font_family_list.h"
#include "toolkit/window/paint/vector_path.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

// The first family name of every line fontconfig's fc-list prints.
std::set<std::string> FcListFirstFamilies(bool* ran)
{
    std::set<std::string> out;
    // The shell starts even where fc-list is missing, so popen succeeding proves little; the exit
    // status from pclose settles whether the listing is usable.
    FILE* pipe = popen("fc-list : family 2>/dev/null", "r");
    *ran = pipe != nullptr;
    if (!pipe)
        return out;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        // Names are separated by unescaped commas.
        std::string first;
        for (size_t i = 0; i < s.size(); ++i) {
            // A backslash makes the next character literal, so "A\,B,C" gives "A,B". A backslash
            // at the very end has nothing to escape and is kept as it is.
            if (s[i] == '\\' && i + 1 < s.size()) {
                first += s[++i];
                continue;
            }
            if (s[i] == ',')
                break;
            first += s[i];
        }
        // A blank line, or one that starts with a comma, adds no family.
        if (!first.empty())
            out.insert(first);
    }
    *ran = pclose(pipe) == 0 && *ran;
    return out;
}

TEST(FontFamilyList, SortedByBytesWithoutDuplicatesHoldingEveryFamilyOfFcList)
{
    LFontFamilyList list;
    list.Load();
    std::vector<std::string> names = list.Names();
    ASSERT_FALSE(names.empty());
    // Strictly less for each neighbouring pair proves both the order and the absence of
    // duplicates.
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(std::strcmp(names[i - 1].c_str(), names[i].c_str()), 0)
            << names[i - 1] << " / " << names[i];
    EXPECT_EQ(list.cursor, list.first);
    bool ran = false;
    std::set<std::string> oracle = FcListFirstFamilies(&ran);
    // Has to come before the comparison: with an empty listing the loop below would pass without
    // checking a single family.
    KLANGOR_NEED_PACKAGE(ran, "fontconfig");
    std::set<std::string> ours(names.begin(), names.end());
    for (const std::string& family : oracle)
        EXPECT_TRUE(ours.count(family)) << family << " is missing";
    // Each listed family was found above, so equal sizes also mean that the list holds no extra
    // ones.
    EXPECT_EQ(ours.size(), oracle.size());
}

TEST(FontFamilyList, PinnedFontsGiveTheirFacesPlainFirst)
{
    // Pinned before Load, so that the list is read with these fonts in place.
    testfonts::PinDejaVu();
    LFontFamilyList list;
    list.Load();
    const auto* faces = list.Members("DejaVu Sans");
    ASSERT_NE(faces, nullptr);
    ASSERT_FALSE(faces->empty());
    EXPECT_EQ(faces->front().postScriptName, "DejaVuSans");
    EXPECT_EQ(faces->front().slant, 0);
    bool bold = false;
    for (const auto& f : *faces)
        bold = bold || f.postScriptName == "DejaVuSans-Bold";
    EXPECT_TRUE(bold);
}

TEST(FontFamilyList, TheSameNameTwiceAppearsOnce)
{
    // The second Zeta has no faces and the input is unsorted, so LoadFrom has to do both the
    // sorting and the merging.
    platform::FontFamily a{"Zeta", {{"Zeta-Regular", 80, 0}}}, b{"Alpha", {}}, again{"Zeta", {}},
        accent{"\xC3\x89toile", {}}, lower{"alpha", {}};
    LFontFamilyList list;
    list.LoadFrom({a, b, again, accent, lower});
    // Byte order: upper case before lower case before the two-byte É.
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"Alpha", "Zeta", "alpha", "\xC3\x89toile"}));
}

TEST(FontFamilyList, SortStringListNeedsTwoNodes)
{
    // No list, an empty list and a single node each report false, as there is nothing to sort.
    EXPECT_FALSE(SortStringList(nullptr));
    LStringNode* none = nullptr;
    EXPECT_FALSE(SortStringList(&none));
    LStringNode one;
    std::strcpy(one.text, "x");
    LStringNode* head = &one;
    EXPECT_FALSE(SortStringList(&head));
    LStringNode two, three;
    std::strcpy(two.text, "b");
    std::strcpy(three.text, "b");
    one.next = &two;
    two.next = &three;
    // x, b, b becomes b, b, x. Equal texts both stay: dropping duplicates is not part of this
    // sort.
    EXPECT_TRUE(SortStringList(&head));
    EXPECT_STREQ(head->text, "b");
    EXPECT_STREQ(head->next->text, "b");
    EXPECT_STREQ(head->next->next->text, "x");
    // The former head is now the tail, so its link must be cleared; a stale link to the next node
    // would make the list circular.
    EXPECT_EQ(head->next->next->next, nullptr);
}

// Counts of the path data kinds of a cairo path.
struct Kinds
{
    int moves = 0, lines = 0, curves = 0, closes = 0;
};
Kinds Count(const cairo_path_t* p)
{
    Kinds k;
    // The length counts the header and its points: 2 for a move or line, 4 for a curve, 1 for a
    // close. Adding it lands on the next header.
    for (int i = 0; i < p->num_data; i += p->data[i].header.length) {
        switch (p->data[i].header.type) {
        case CAIRO_PATH_MOVE_TO:
            ++k.moves;
            break;
        case CAIRO_PATH_LINE_TO:
            ++k.lines;
            break;
        case CAIRO_PATH_CURVE_TO:
            ++k.curves;
            break;
        case CAIRO_PATH_CLOSE_PATH:
            ++k.closes;
            break;
        }
    }
    return k;
}

TEST(VectorPathCairo, ASixPointPolyCurveGivesTwoCurves)
{
    LVectorPath path;
    path.MoveTo(0, 0);
    // Three points as x, y pairs, which is why AddLines gets 3 and not 6.
    const float corners[6] = {10, 0, 10, 10, 0, 10};
    path.AddLines(corners, 3);
    path.Close();
    platform::CairoPath before = path.GetCGPath();
    Kinds k = Count(before.get());
    EXPECT_EQ(k.moves, 1 + 1) << "cairo adds a move after a close";
    EXPECT_EQ(k.lines, 3);
    EXPECT_EQ(k.closes, 1);

    LVectorPath curves;
    curves.MoveTo(0, 0);
    // A cubic curve takes two control points and an end point, so six points make two curves,
    // ending at (3, 3) and (6, 6).
    const float six[12] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
    curves.AddPolyCurve(six, 6);
    // The points are held as one run and split into single curves only in the cairo path.
    ASSERT_EQ(curves.Elements().back().op, kPathCurveRun);
    platform::CairoPath c = curves.GetCGPath();
    Kinds ck = Count(c.get());
    EXPECT_EQ(ck.moves, 1);
    EXPECT_EQ(ck.curves, 2);
    // The end points come through unchanged.
    const cairo_path_data_t* last = &c->data[c->num_data - 4];
    // The final curve fills the last four entries: its header, two control points and, at last[3],
    // the end point.
    ASSERT_EQ(last->header.type, CAIRO_PATH_CURVE_TO);
    EXPECT_DOUBLE_EQ(last[3].point.x, 6);
    EXPECT_DOUBLE_EQ(last[3].point.y, 6);
}

TEST(VectorPathCairo, EachCallGivesItsOwnCopyAndAnEmptyPathIsEmpty)
{
    LVectorPath empty;
    platform::CairoPath e = empty.GetCGPath();
    // An empty path still gives a valid handle, one with no data in it.
    ASSERT_TRUE(e);
    EXPECT_EQ(e->num_data, 0);
    LVectorPath path;
    path.MoveTo(1, 2);
    path.LineTo(3, 4);
    platform::CairoPath a = path.GetCGPath(), b = path.GetCGPath();
    EXPECT_TRUE(path.HasCachedPath());
    ASSERT_NE(a.get(), b.get());
    ASSERT_EQ(a->num_data, b->num_data);
    // The data arrays must differ as well as the structs, or freeing one copy would destroy the
    // other's points.
    EXPECT_NE(a->data, b->data);
    for (int i = 0; i < a->num_data; i += a->data[i].header.length) {
        ASSERT_EQ(a->data[i].header.type, b->data[i].header.type);
        // Reading entry i + 1 is valid because this path has only a move and a line, each with one
        // point.
        EXPECT_DOUBLE_EQ(a->data[i + 1].point.x, b->data[i + 1].point.x);
        EXPECT_DOUBLE_EQ(a->data[i + 1].point.y, b->data[i + 1].point.y);
    }
}

} // namespace
