/*
 * Checks the list widget at three levels: messages sent straight to it, mouse input through a test
 * root that records commands, and injected clicks on a list hosted in a toolkit window. The
 * ViewList fixture holds the root and the current list, which Make has to create before the other
 * helpers are used. The expected positions come from that root's units, so kHeader and kRow hold
 * only there, and the hosted test works out its own. Sorting is compared with a slow reference
 * sort and with strcasecmp, and painting is read back pixel by pixel from a bitmap.
 */
#include "platform/graphics/raster.h"
#include "platform/ui/headless/inject.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/views/view_window.h"
#include "toolkit/paint/widgets/list_view.h"

#include "core/text/string_long.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;
using viewtest::Bitmap;
using viewtest::TestRoot;
using Rgb = std::array<int, 3>;

// The test root's units are 8 pixels across and 16 down, so the header is
// 0.7 x 16 rounded (11) plus the 16-pixel font: 27; a row is the font plus
// twice 0.3 x 16 rounded (5): 26.
constexpr int kHeader = 27;
constexpr int kRow = 26;
constexpr int32_t kListId = 40;

class ViewList : public testing::Test
{
protected:
    // Text is drawn with a pinned font, so pixels and measurements do not depend on the fonts
    // installed.
    void SetUp() override { testfonts::PinDejaVu(); }
    // The modifier flags live in the headless platform, outside the fixture; clearing them keeps
    // one test's keys out of the next.
    void TearDown() override { platform::headless::FlagsChanged(0); }

    // A 240 x 160 list at (10, 10) of the root.
    LViewList* Make(std::vector<const char*> titles)
    {
        // The height of 160 leaves the scroller 132: less 27 for the header and 1 for the frame.
        // The scrolling tests count on that number.
        list = root.AddChild<LViewList>(kListId, LViewBox{10, 10, 250, 170});
        SetTitles(titles);
        return list;
    }
    uint32_t SetTitles(std::vector<const char*> texts)
    {
        // The texts are taken by value, so the ending null goes into this copy and the caller's
        // vector stays as it was.
        texts.push_back(nullptr);
        LTypedValue m(kListSetTitles, uint64_t(reinterpret_cast<uintptr_t>(texts.data())), 0);
        return list->HandleEvent(m);
    }
    uint32_t Append(std::vector<const char*> texts, const uint64_t* data = nullptr, bool withData = false)
    {
        // The closing null is what tells the list how many texts there are; a wrong number for the
        // columns gets the row refused.
        texts.push_back(nullptr);
        // The value's address travels in the second parameter. Passing withData without data
        // builds the incomplete message that the list must refuse.
        LTypedValue m(withData ? kListAppendRowWithData : kListAppendRow,
                      uint64_t(reinterpret_cast<uintptr_t>(texts.data())), uint64_t(reinterpret_cast<uintptr_t>(data)));
        return list->HandleEvent(m);
    }
    int32_t AskInt(uint32_t code)
    {
        // A start value that no question here answers with, so an answer that was never written
        // shows up.
        int32_t v = -99;
        LTypedValue m = LTypedValue::Record(code, &v, 4);
        EXPECT_EQ(list->HandleEvent(m), kHandled);
        return v;
    }
    std::string Cell(int32_t row, int32_t column, uint32_t* result = nullptr)
    {
        // The text already in the buffer shows whether a refused request wrote anything. The size
        // of 260 is the 259-byte limit for a cell and its terminator.
        char buffer[260] = "untouched";
        // Row first, then column; the message carries the address of this pair.
        int32_t rc[2] = {row, column};
        LTypedValue m(kListGetCellText, uint64_t(reinterpret_cast<uintptr_t>(buffer)),
                      uint64_t(reinterpret_cast<uintptr_t>(rc)));
        uint32_t r = list->HandleEvent(m);
        if (result)
            *result = r;
        return buffer;
    }
    // The first cells, top to bottom.
    std::string Column0()
    {
        std::string s;
        for (LViewListRow* r = list->rows.head; r; r = r->next)
            s += std::string(r->cells[0].text) + " ";
        return s;
    }
    std::string Selection()
    {
        std::string s;
        for (LViewListRow* r = list->rows.head; r; r = r->next)
            s += r->selected ? '#' : '.';
        return s;
    }
    // Sets the flags directly, with no message, repaint or command. The pattern needs at least one
    // character per row, since its length is not checked.
    void Select(const char* pattern)
    {
        int i = 0;
        for (LViewListRow* r = list->rows.head; r; r = r->next, ++i)
            r->selected = pattern[i] == '#';
    }
    // Input through the root, in root coordinates.
    void Send(uint32_t code, int x, int y)
    {
        LTypedValue m = LTypedValue::Point(code, x, y);
        root.OnInput(m);
    }
    void Click(int x, int y)
    {
        Send(kLButtonDown, x, y);
        Send(kLButtonUp, x, y);
    }
    // A click on row i, well inside it.
    void ClickRow(int i, uint32_t flags = 0)
    {
        // The point message has no room for modifier keys here, so they are set as the platform's
        // current flags around the click and cleared afterwards.
        platform::headless::FlagsChanged(flags);
        // For row 2 this is 10 + 27 + 52 + 13 = 102, the middle of the row in root coordinates.
        Click(60, 10 + kHeader + i * kRow + kRow / 2);
        platform::headless::FlagsChanged(0);
    }
    LViewListScroller* Scroller() { return static_cast<LViewListScroller*>(list->Scroller()); }
    LViewListRows* Rows() { return static_cast<LViewListRows*>(list->RowsView()); }

    TestRoot root{300, 200};
    LViewList* list = nullptr;
};

// The list holds a scroller with id 1, which holds the rows view with id 10. The test follows
// bounds, fonts and settings from the list down through both.
TEST_F(ViewList, FourViewsAndTheirPlaces)
{
    Make({"Name", "Size"});
    ASSERT_EQ(list->Children().size(), 1u);
    LView* scroller = list->Children()[0];
    EXPECT_EQ(scroller->id, 1);
    EXPECT_EQ(scroller, list->Scroller());
    auto* sc = static_cast<LViewContainer*>(scroller);
    ASSERT_EQ(sc->Children().size(), 1u);
    EXPECT_EQ(sc->Children()[0]->id, 10);
    EXPECT_EQ(sc->Children()[0], list->RowsView());
    EXPECT_EQ(list->font.size, 16.0f);
    EXPECT_EQ(list->HeaderHeight(), kHeader);
    EXPECT_EQ(Rows()->rowHeight, float(kRow));
    EXPECT_EQ(Rows()->columnCount, 2u) << "the titles' count reached the rows view";

    // Below the header, a pixel of frame left free at the right and bottom.
    EXPECT_EQ(scroller->bounds, (LViewBox{0, kHeader, 239, 159}));
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Append({"a", "b"}), kHandled);
    // The rows view is as high as its rows, 3 x 26 = 78, which is less than the scroller's 132, so
    // no bar is needed.
    EXPECT_EQ(Rows()->bounds, (LViewBox{0, 0, 239, 3 * kRow}));
    EXPECT_FALSE(Scroller()->vBarShown) << "three rows fit";

    // Row messages the list hands down: the height factor lays the rows out
    // again (16 + 2 x 0.5 x 16), the alignment and the font reach the rows
    // view, whose font may be in any unit; the header keeps the list's font.
    float half = 0.5f;
    uint32_t bits;
    // The message parameter is an integer holding the bits of the float. Converting the value
    // instead would turn 0.5 into 0.
    std::memcpy(&bits, &half, 4);
    LTypedValue factor(kListSetRowHeightFactor, bits, 0);
    list->HandleEvent(factor);
    EXPECT_EQ(Rows()->rowHeight, 32.0f);
    EXPECT_EQ(Rows()->bounds, (LViewBox{0, 0, 239, 3 * 32}));
    LTypedValue align(kListSetRowAlignment, 2, 0);
    list->HandleEvent(align);
    EXPECT_EQ(Rows()->textAlignment, 2);
    LFontSpec points{{}, 20.0f, kFontSizePoints, 1.0f, 0};
    LTypedValue font = LTypedValue::Record(kSetFont, &points, sizeof points);
    EXPECT_EQ(list->HandleEvent(font), kHandled);
    EXPECT_EQ(Rows()->font.size, 20.0f);
    EXPECT_EQ(list->font.size, 16.0f);
    // The record claims 100 bytes, which is not the size of a font record, so it is refused as a
    // whole.
    LTypedValue shortFont = LTypedValue::Record(kSetFont, &points, 100);
    EXPECT_EQ(list->HandleEvent(shortFont), kPayloadError);
    EXPECT_EQ(shortFont.error, kErrorWrongSize);
    // Sent to the rows view alone: the list still owns its rows, but the view has lost its pointer
    // to them from here on.
    LTypedValue noRows = LTypedValue::Record(kListSetRows, &list->rows, 4);
    Rows()->HandleEvent(noRows);
    EXPECT_EQ(Rows()->rows, nullptr) << "a rows pointer of another size clears it";

    // A new size places the scroller again; a list shorter than its header has an empty one.
    viewtest::SetBoundsOf(list, 10, 10, 110, 30);
    // The new height is 20, less than the header's 27. The bottom edge is held at 27, so the
    // scroller gets height 0 and not a negative one.
    EXPECT_EQ(scroller->bounds, (LViewBox{0, kHeader, 99, kHeader}));
}

TEST_F(ViewList, StringListMessages)
{
    Make({"Name", "Size", "Kind"});
    EXPECT_EQ(AskInt(kListGetColumnCount), 3);
    uint8_t empty = 0;
    // The message holds the address of the answer, so the same one is sent again below after rows
    // were added.
    LTypedValue askEmpty = LTypedValue::Record(kListIsEmpty, &empty, 1);
    list->HandleEvent(askEmpty);
    EXPECT_EQ(empty, 1);

    // A row must have one string per column.
    EXPECT_EQ(Append({"one", "1"}), kNotHandled);
    EXPECT_EQ(Append({"one", "1", "x", "extra"}), kNotHandled);
    EXPECT_EQ(AskInt(kListGetRowCount), 0) << "refused rows change nothing";
    EXPECT_EQ(Append({"one", "1", "x"}), kHandled);
    uint64_t data = 0x1122334455667788ull;
    EXPECT_EQ(Append({"two", "2", "y"}, &data, true), kHandled);
    EXPECT_EQ(Append({"three", "3", "z"}, nullptr, true), kNotHandled) << "user data without its value";
    EXPECT_EQ(AskInt(kListGetRowCount), 2);
    list->HandleEvent(askEmpty);
    EXPECT_EQ(empty, 0);

    uint32_t r = 0;
    EXPECT_EQ(Cell(1, 0, &r), "two");
    EXPECT_EQ(r, kHandled);
    EXPECT_EQ(Cell(0, 2), "x");
    // One row past the end, a negative row and one column past the end; each is refused and leaves
    // the caller's buffer alone.
    for (auto rc : {std::pair{2, 0}, std::pair{-1, 0}, std::pair{0, 3}}) {
        EXPECT_EQ(Cell(rc.first, rc.second, &r), "untouched");
        EXPECT_EQ(r, kNotHandled) << rc.first << "," << rc.second;
    }

    // User data read and written by row; rows out of range are ignored.
    int32_t row = 1;
    uint64_t got = 0;
    // The row is passed by address, so assigning to the variable later points this same message at
    // another row.
    LTypedValue get(kListGetUserData, uint64_t(reinterpret_cast<uintptr_t>(&got)), uint64_t(reinterpret_cast<uintptr_t>(&row)));
    EXPECT_EQ(list->HandleEvent(get), kHandled);
    EXPECT_EQ(got, data);
    uint64_t put = 77;
    row = 0;
    LTypedValue set(kListSetUserData, uint64_t(reinterpret_cast<uintptr_t>(&put)), uint64_t(reinterpret_cast<uintptr_t>(&row)));
    EXPECT_EQ(list->HandleEvent(set), kHandled);
    EXPECT_EQ(list->rows.head->userData, 77u);
    // A missing value is a payload error, unlike a row out of range, which is accepted and
    // ignored.
    LTypedValue bare(kListSetUserData, 0, uint64_t(reinterpret_cast<uintptr_t>(&row)));
    EXPECT_EQ(list->HandleEvent(bare), kPayloadError);
    row = 5;
    got = 1;
    // The result is kHandled even for a missing row, so a caller cannot tell from it whether a
    // value was written.
    EXPECT_EQ(list->HandleEvent(get), kHandled);
    EXPECT_EQ(got, 1u) << "nothing written for a missing row";

    // Cell texts: cut at 259 bytes on a character boundary, ignored past the row's cells.
    std::string longText(257, 'x');
    longText += "\xC3\xA9\xC3\xA9"; // é é: the first ends at byte 259, the second would not fit
    struct CellText
    {
        uint64_t column;
        const char* text;
    } edit{1, longText.c_str()};
    // The message carries the address of this pointer, one step further away than the struct.
    // Changing the struct in place therefore changes what the same message says.
    const CellText* editPointer = &edit;
    row = 0;
    LTypedValue setCell(kListSetCellText, uint64_t(reinterpret_cast<uintptr_t>(&editPointer)),
                        uint64_t(reinterpret_cast<uintptr_t>(&row)));
    EXPECT_EQ(list->HandleEvent(setCell), kHandled);
    // 257 letters and one two-byte character make exactly 259 bytes; the second would end at 261
    // and is dropped whole.
    EXPECT_EQ(Cell(0, 1), longText.substr(0, 259));
    edit = {3, "beyond"};
    EXPECT_EQ(list->HandleEvent(setCell), kHandled);
    // Column 3 would be a fourth cell. The message is accepted, but the row does not grow.
    EXPECT_EQ(list->rows.head->cells.size(), 3u);
    LTypedValue noCell(kListSetCellText, 0, uint64_t(reinterpret_cast<uintptr_t>(&row)));
    EXPECT_EQ(list->HandleEvent(noCell), kPayloadError);

    // A row message without its row is a row out of range.
    uint8_t untouched = 7;
    LTypedValue rowless(kListIsRowSelected, uint64_t(reinterpret_cast<uintptr_t>(&untouched)), 0);
    EXPECT_EQ(list->HandleEvent(rowless), kHandled);
    EXPECT_EQ(untouched, 7);
    char buffer[260] = "untouched";
    // Without its row and column this request answers kNotHandled, while the selection question
    // above answers kHandled in the same situation.
    LTypedValue cellless(kListGetCellText, uint64_t(reinterpret_cast<uintptr_t>(buffer)), 0);
    EXPECT_EQ(list->HandleEvent(cellless), kNotHandled);
    EXPECT_STREQ(buffer, "untouched");

    // Selection by message.
    EXPECT_EQ(AskInt(kListGetFirstSelected), -1);
    row = 1;
    LTypedValue pick(kListSetRowSelected, 1, uint64_t(reinterpret_cast<uintptr_t>(&row)));
    list->HandleEvent(pick);
    EXPECT_EQ(AskInt(kListGetFirstSelected), 1);
    uint8_t sel = 0;
    LTypedValue askSel(kListIsRowSelected, uint64_t(reinterpret_cast<uintptr_t>(&sel)), uint64_t(reinterpret_cast<uintptr_t>(&row)));
    list->HandleEvent(askSel);
    EXPECT_EQ(sel, 1);

    // A deep copy into the caller's list, its old rows freed first.
    LList<LViewListRow> copy;
    // A row made with new is put in beforehand, because the copy has to free what the caller's
    // list holds before it fills it.
    copy.head = new LViewListRow;
    LTypedValue copyAll = LTypedValue::Record(kListCopyRows, &copy, 8);
    EXPECT_EQ(list->HandleEvent(copyAll), kHandled);
    ASSERT_TRUE(copy.head && copy.head->next);
    EXPECT_EQ(copy.head->next->next, nullptr);
    EXPECT_STREQ(copy.head->cells[0].text, "one");
    // Different addresses show that the rows themselves were copied and not shared with the list.
    EXPECT_NE(copy.head, list->rows.head);
    EXPECT_TRUE(copy.head->next->selected);
    LTypedValue narrow = LTypedValue::Record(kListCopyRows, &copy, 4);
    // The length is checked before the old rows are freed, so a refused copy leaves the earlier
    // one whole.
    EXPECT_EQ(list->HandleEvent(narrow), kPayloadError);
    EXPECT_EQ(narrow.error, kErrorWrongSize);
    EXPECT_STREQ(copy.head->cells[0].text, "one") << "nothing copied";
    // The copied rows belong to the caller, who has to free them.
    FreeListRows(copy);

    // Deleting one row by index, then all.
    LTypedValue dropFirst(kListDeleteRow, 0, 0);
    list->HandleEvent(dropFirst);
    EXPECT_EQ(Column0(), "two ");
    LTypedValue dropMissing(kListDeleteRow, 4, 0);
    // Deleting a row that does not exist is accepted and removes nothing.
    EXPECT_EQ(list->HandleEvent(dropMissing), kHandled);
    LTypedValue dropAll(kListDeleteAll, 0, 0);
    list->HandleEvent(dropAll);
    EXPECT_EQ(AskInt(kListGetRowCount), 0);
    // A tail left pointing at a freed row would make the next append write to it, so the test
    // appends once more after this.
    EXPECT_EQ(list->rows.tail, nullptr);
    EXPECT_EQ(Append({"again", "1", "x"}), kHandled) << "the list appends after emptying";
    EXPECT_EQ(Column0(), "again ");
}

// Calls the payload readers directly, without a list, to check how they cut text and what they
// leave in the output when they refuse.
TEST(ViewListStringList, GetterCutsAndRefusesOtherTypes)
{
    std::string longText(258, 'y');
    longText += "\xE2\x82\xAC"; // €: would end at byte 261
    const char* texts[] = {"a", longText.c_str(), "", nullptr};
    // Starts with more elements than there are texts, so the test sees the vector being shortened
    // to 3.
    std::vector<LStringShortTemplate<char>> out(5);
    LTypedValue m(kListAppendRow, uint64_t(reinterpret_cast<uintptr_t>(texts)), 0);
    EXPECT_EQ(LTypedValue::GetStringList(m, &out), 3u);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_STREQ(out[0].data, "a");
    // 258 bytes and a three-byte character would make 261. Cutting at 259 would split it, so the
    // text ends at 258.
    EXPECT_EQ(std::string(out[1].data), std::string(258, 'y'));
    EXPECT_STREQ(out[2].data, "");
    // kErrorSent is the state of a message read without trouble, not a failure.
    EXPECT_EQ(m.error, kErrorSent);

    // A caption message does not carry a string list, so nothing is read and the output is emptied
    // of its earlier texts.
    LTypedValue wrong(kSetCaption, uint64_t(reinterpret_cast<uintptr_t>(texts)), 0);
    EXPECT_EQ(LTypedValue::GetStringList(wrong, &out), 0u);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(wrong.error, kErrorWrongType);
    LTypedValue none(kListAppendRow, 0, 0);
    EXPECT_EQ(LTypedValue::GetStringList(none, &out), 0u);
    // A list whose first pointer is the end: no strings, and no error.
    const char* empty[] = {nullptr};
    out.resize(2);
    LTypedValue emptyList(kListAppendRow, uint64_t(reinterpret_cast<uintptr_t>(empty)), 0);
    EXPECT_EQ(LTypedValue::GetStringList(emptyList, &out), 0u);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(emptyList.error, kErrorSent);

    // A text answer from UTF-16: a null text is the empty one, pairs become one character.
    LStringLongTemplate<char> answer("before");
    // The answer starts with other text, so the null source below must clear it and not just leave
    // it alone.
    LTypedValue text = LTypedValue::Record(kTypeGetLongText | 0x101, &answer, sizeof answer);
    LTypedValue::GetLongText(text, nullptr);
    EXPECT_STREQ(answer.Text(), "");
    // 0xD834 and 0xDD1E are a surrogate pair for U+1D11E, which takes four bytes in UTF-8: F0 9D
    // 84 9E. Converting the halves one by one would give invalid text.
    const uint16_t clef[] = {'a', 0xD834, 0xDD1E, 0};
    LTypedValue::GetLongText(text, clef);
    EXPECT_STREQ(answer.Text(), "a\xF0\x9D\x84\x9E");

    LViewListRow row;
    row.cells.resize(4);
    row.cells[3].value = 9;
    // Setting texts also sets the number of cells: four become two, so no old cell stays behind
    // the new ones.
    row.SetCellTexts({LStringShortTemplate<char>("p"), LStringShortTemplate<char>("q")});
    ASSERT_EQ(row.cells.size(), 2u);
    EXPECT_STREQ(row.cells[1].text, "q");
    EXPECT_EQ(row.cells[1].value, 0u);
}

// A sort needs press and release on the same column. Clicking the sorted column flips the
// direction, and another column starts ascending.
TEST_F(ViewList, HeaderClicksSortAndFlip)
{
    Make({"Name", "Size"});
    for (auto texts : {std::pair{"b", "2"}, std::pair{"C", "1"}, std::pair{"a", "3"}})
        Append({texts.first, texts.second});
    // Columns are 120 wide; the header runs from y 11 to 37 in the root.
    const int header = 10 + kHeader / 2;
    struct Row
    {
        // Column 0 covers x 10 to 130 and column 1 the next 120 pixels, so 30 and 50 lie in the
        // first and 200 in the second.
        int pressX, releaseX;
        const char* order; // first cells after the click
        int sorted;
        bool ascending;
        const char* what;
    } rows[] = {
        {30, 40, "a b C ", 0, true, "first click: ascending, case ignored"},
        {50, 20, "C b a ", 0, false, "again: descending"},
        {200, 190, "C b a ", 1, true, "the other column: ascending by size"},
        {30, 200, "C b a ", 1, true, "released on another column: nothing"},
        {200, 200, "a b C ", 1, false, "size descending"},
    };
    // The steps share one list, so each expected order depends on the clicks before it. The sizes
    // are b 2, C 1 and a 3, which makes "C b a" ascending by size.
    for (const Row& r : rows) {
        Send(kLButtonDown, r.pressX, header);
        Send(kLButtonUp, r.releaseX, header);
        EXPECT_EQ(Column0(), r.order) << r.what;
        EXPECT_EQ(list->sortedColumn, r.sorted) << r.what;
        EXPECT_EQ(list->ascending, r.ascending) << r.what;
    }
    // Rows appended later go to the end, unsorted.
    Append({"0", "9"});
    // "0" would come first if the list sorted again, so its place at the end shows that appending
    // leaves the order alone.
    EXPECT_EQ(Column0(), "a b C 0 ");
    // A release on the header without a press there sorts nothing.
    Send(kLButtonUp, 200, header);
    EXPECT_EQ(list->sortedColumn, 1);
    EXPECT_FALSE(list->ascending);

    // A disabled list only sends its command.
    LTypedValue off(kSetEnabled, 0, 0);
    // Disabling is sent to the list and has to reach the rows view too, which handles its own
    // clicks.
    list->HandleEvent(off);
    EXPECT_FALSE(Rows()->enabled) << "the list's enabled state reaches the rows";
    root.commands.clear();
    Click(30, header);
    EXPECT_EQ(Column0(), "a b C 0 ");
    EXPECT_EQ(list->sortedColumn, 1);
    ASSERT_FALSE(root.commands.empty());
    for (auto& c : root.commands)
        EXPECT_EQ(c, (std::pair<int32_t, uint64_t>{kListId, 0}));
    ClickRow(1);
    EXPECT_EQ(Selection(), "....") << "a disabled list's rows do not select";
}

// A plain click replaces the selection, Command toggles one row, and Shift adds the range between
// an anchor row and the clicked one.
TEST_F(ViewList, RowClicksSelect)
{
    Make({"Name"});
    // Five rows are 130 pixels high and fit into the scroller's 132, so nothing scrolls and
    // ClickRow's positions hold.
    for (const char* t : {"r0", "r1", "r2", "r3", "r4"})
        Append({t});
    struct Row
    {
        const char* before;
        int row;
        uint32_t flags;
        // Shift only adds rows. In "##.#." with a click on row 4 the anchor is row 3, so rows 3
        // and 4 are selected while 0 and 1 stay as they were.
        const char* after;
        const char* what;
    } rows[] = {
        {"#..#.", 2, 0, "..#..", "a plain click selects only that row"},
        {"#..#.", 3, platform::kFlagCommand, "#....", "Command toggles one row off"},
        {"#....", 2, platform::kFlagCommand, "#.#..", "Command toggles one row on"},
        {".....", 3, platform::kFlagShift, "####.", "Shift with nothing selected: from the first row"},
        {".#...", 3, platform::kFlagShift, ".###.", "Shift: from the last selected row above"},
        {"##.#.", 4, platform::kFlagShift, "##.##", "the nearest selected row above is the anchor"},
        {"...#.", 1, platform::kFlagShift, ".###.", "nothing above: the first selected row below"},
        {"..#..", 2, platform::kFlagShift, "..#..", "Shift on the anchor itself"},
        {"#.#..", 5, 0, ".....", "a click below the last row only deselects"},
    };
    for (const Row& r : rows) {
        // Each case sets its own selection first, so the cases do not depend on their order.
        Select(r.before);
        root.commands.clear();
        if (r.row < 5) {
            ClickRow(r.row, r.flags);
        } else {
            // Just under the last row: still within the rows view's reach.
            Click(60, 10 + kHeader + 5 * kRow + 2);
        }
        EXPECT_EQ(Selection(), r.after) << r.what;
        ASSERT_FALSE(root.commands.empty()) << r.what;
        for (auto& c : root.commands)
            EXPECT_EQ(c, (std::pair<int32_t, uint64_t>{kListId, 0})) << r.what;
        // The pressed row is forgotten after the release, so a later release cannot pair with an
        // old press.
        EXPECT_EQ(Rows()->pressedRow, -1);
    }

    // A press on one row and a release on another changes nothing, but still reports.
    Select("#....");
    root.commands.clear();
    // Pressed in the middle of row 0 and released in the middle of row 3.
    Send(kLButtonDown, 60, 10 + kHeader + kRow / 2);
    Send(kLButtonUp, 60, 10 + kHeader + 3 * kRow + kRow / 2);
    EXPECT_EQ(Selection(), "#....");
    EXPECT_FALSE(root.commands.empty());

    // A double click selects the row under the pointer alone.
    Select("##...");
    // Sent without a press before it: the double click selects by itself and clears the other
    // rows.
    Send(kLButtonDblClk, 60, 10 + kHeader + 4 * kRow + 3);
    EXPECT_EQ(Selection(), "....#");

    // Hover follows the pointer and leaves with it.
    Send(kMouseMove, 60, 10 + kHeader + 2 * kRow + 3);
    EXPECT_EQ(Rows()->hoverRow, 2);
    LTypedValue left(kMouseLeft, 0, 0);
    // Leaving sets the hovered row to -1; otherwise a row would stay highlighted with the pointer
    // gone.
    root.OnInput(left);
    EXPECT_EQ(Rows()->hoverRow, -1);
}

TEST_F(ViewList, ChildCommandsBecomeTheListsCommand)
{
    Make({"Name"});
    struct Row
    {
        int32_t child;
        uint64_t extra;
        // The rows view, id 10, has its extra passed on unchanged. Children 2 and 3 arrive as
        // extra 1 and 2, so the receiver can tell scrolling from row clicks although the id is the
        // list's in each case.
        uint64_t expected;
    } rows[] = {{10, 0, 0}, {2, 0, 1}, {3, 0, 2}, {10, 5, 5}};
    for (const Row& r : rows) {
        root.commands.clear();
        // Called directly, as if the child had sent it, so each id can be tried without drawing or
        // clicking a bar.
        Scroller()->OnChildCommand(r.child, r.extra);
        ASSERT_EQ(root.commands.size(), 1u) << r.child;
        EXPECT_EQ(root.commands[0], (std::pair<int32_t, uint64_t>{kListId, r.expected})) << r.child;
    }
}

TEST_F(ViewList, DeletingSelectedRowsKeepsOrderAndShortensTheScrollRange)
{
    Make({"Name"});
    // The scroller is 132 high: five rows fit, twelve need the bar.
    for (int i = 0; i < 12; ++i)
        Append({std::to_string(i).c_str()});
    // Twelve rows are 312 pixels high against 132 visible.
    EXPECT_TRUE(Scroller()->vBarShown);
    EXPECT_EQ(Scroller()->contentBounds.Height(), float(12 * kRow));
    // Offsets are negative when scrolled down. The cast to a signed 64-bit value first keeps the
    // sign in the unsigned parameter.
    LTypedValue bottom(kSetContentOffsetY, uint64_t(int64_t(-1000)), 0);
    Scroller()->HandleEvent(bottom);
    // The request for -1000 is limited to the lowest position, -(312 - 132) = -180.
    EXPECT_EQ(Scroller()->contentOffsetY, -(12 * kRow - 132));

    // Marks rows 0, 2, 4, 6, 8 and 9, so the deletion meets the first row, single rows and two
    // neighbours.
    Select("#.#.#.#.##..");
    LTypedValue drop(kListDeleteSelected, 0, 0);
    list->HandleEvent(drop);
    EXPECT_EQ(Column0(), "1 3 5 7 10 11 ");
    EXPECT_EQ(Scroller()->contentBounds.Height(), float(6 * kRow));
    // Six rows are 156 high, so the offset must move from -180 to -24. Left where it was, the view
    // would show empty space below the last row.
    EXPECT_EQ(Scroller()->contentOffsetY, -(6 * kRow - 132)) << "the last row stays at the bottom edge";
    LTypedValue dropOne(kListDeleteRow, 0, 0);
    list->HandleEvent(dropOne);
    // With 5 x 26 = 130 pixels everything fits, so the bar goes and the offset returns to 0.
    EXPECT_FALSE(Scroller()->vBarShown) << "five rows fit again";
    EXPECT_EQ(Scroller()->contentOffsetY, 0);
}

// Tests the container the way a control is used: focus, caption and font messages, then a click
// that it handles itself and also passes to its child.
TEST(ViewListContainerControl, ControlMessagesClickLogicAndRouting)
{
    TestRoot root(300, 200);
    auto* c = root.AddChild<LViewContainerControl>(5, LViewBox{10, 10, 110, 60});
    std::vector<std::string> log;
    auto* child = c->AddChild<viewtest::LogView>(6, &log, "child");
    viewtest::SetBoundsOf(child, 0, 0, 50, 20);
    // Drops whatever the set-up logged, so the final comparison sees only the two mouse messages.
    log.clear();
    EXPECT_EQ(c->font.size, 16.0f) << "one character height";
    EXPECT_EQ(c->font.sizeUnit, kFontSizePixels);
    EXPECT_EQ(c->value, 50.0f) << "the height at construction";

    uint8_t answer = 9;
    LTypedValue canFocus = LTypedValue::Record(kCanTakeFocus, &answer, 1);
    c->HandleEvent(canFocus);
    EXPECT_EQ(answer, 1);
    LTypedValue off(kSetEnabled, 0, 0);
    c->HandleEvent(off);
    c->HandleEvent(canFocus);
    EXPECT_EQ(answer, 0) << "a disabled control refuses the focus";
    LTypedValue caption(kSetCaption, uint64_t(reinterpret_cast<uintptr_t>("Results")), 0);
    c->HandleEvent(caption);
    char out[260] = {};
    LTypedValue get = LTypedValue::Record(kGetCaption, out, sizeof out);
    EXPECT_EQ(c->HandleEvent(get), kHandled);
    EXPECT_STREQ(out, "Results");
    LFontSpec points{{}, 30.0f, kFontSizePoints, 1.0f, 0};
    LTypedValue font = LTypedValue::Record(kSetFont, &points, sizeof points);
    EXPECT_EQ(c->HandleEvent(font), kHandled);
    // The message counts as handled although the font is not taken. The list's rows view differs:
    // it accepts a font in points.
    EXPECT_EQ(c->font.size, 16.0f) << "a font in points is ignored";
    LTypedValue noTip = LTypedValue::Record(kHasToolTip, &answer, 1);
    c->HandleEvent(noTip);
    EXPECT_EQ(answer, 0) << "no tool tip of its own";

    // The click logic runs, then the children still get the input.
    LTypedValue down = LTypedValue::Point(kLButtonDown, 15, 15);
    root.OnInput(down);
    // The control was disabled above and not enabled again, so this also shows that press, release
    // and command still work while it is disabled.
    EXPECT_TRUE(c->pressed);
    LTypedValue up = LTypedValue::Point(kLButtonUp, 15, 15);
    root.OnInput(up);
    EXPECT_FALSE(c->pressed);
    // The child gets the point relative to its parent: 15 less the container's origin of 10 gives
    // 5 on both axes.
    EXPECT_EQ(log, (std::vector<std::string>{"child in 4401 5,5", "child in 4402 5,5"}));
    EXPECT_EQ(root.commands, (std::vector<std::pair<int32_t, uint64_t>>{{5, 0}}));
}

// ---- sorting ----

// The order the list must produce: repeatedly find, from the head, the first
// adjacent pair in the wrong order, swap it and start again.
void SwapSort(LViewListRowList& rows, uint64_t column, bool ascending)
{
    auto wrong = [&](const LViewListRow* a, const LViewListRow* b) {
        int c = strcasecmp(a->SortText(column), b->SortText(column));
        // The comparison is strict, so equal texts are never swapped. That keeps their original
        // order, and it also lets the loop end.
        return ascending ? c > 0 : c < 0;
    };
    for (bool swapped = true; swapped;) {
        swapped = false;
        // The walk holds the address of the pointer that leads to the pair, so a swap at the head
        // needs no case of its own.
        for (LViewListRow** link = &rows.head; *link && (*link)->next; link = &(*link)->next) {
            LViewListRow* a = *link;
            LViewListRow* b = a->next;
            if (wrong(a, b)) {
                a->next = b->next;
                b->next = a;
                *link = b;
                swapped = true;
                // Starts again from the head after each swap. For b, C, a ascending this gives b a
                // C, then a b C, then a pass with no swap.
                break;
            }
        }
    }
    // The swaps change only the links between rows, so the tail is found again by walking to the
    // end.
    rows.tail = rows.head;
    while (rows.tail && rows.tail->next)
        rows.tail = rows.tail->next;
}

// Reads the user data, which the random test sets to each row's original index, so rows with equal
// texts can still be told apart.
std::vector<uint64_t> Order(const LViewListRowList& rows)
{
    std::vector<uint64_t> ids;
    for (LViewListRow* r = rows.head; r; r = r->next)
        ids.push_back(r->userData);
    return ids;
}

TEST(ViewListSort, MatchesTheSwapSortOnRandomRows)
{
    // A fixed seed makes a failing trial repeat with the same rows.
    std::mt19937 rng(82);
    // Few letters, mixed case and short texts: many equal keys.
    const char alphabet[] = "aAbB_[z";
    auto text = [&] {
        std::string s;
        // The loop includes 0, so texts have one to three characters and are never empty.
        for (int n = int(rng() % 3); n >= 0; --n)
            s += alphabet[rng() % (sizeof alphabet - 1)];
        return s;
    };
    for (int trial = 0; trial < 40; ++trial) {
        LViewListRowList ours, oracle;
        int n = 1 + int(rng() % 60);
        for (int i = 0; i < n; ++i) {
            // Some rows have fewer cells: a missing column reads the first cell, none reads "".
            int cells = int(rng() % 4);
            // Both lists get rows of their own, since each sort relinks the rows it is given.
            for (LViewListRowList* list : {&ours, &oracle}) {
                auto* r = new LViewListRow;
                r->userData = uint64_t(i);
                list->Append(r);
            }
            for (int k = 0; k < cells; ++k) {
                LViewListCell cell;
                // Made once and stored in both lists; a second call would draw another text and
                // the lists would differ.
                std::string t = text();
                std::snprintf(cell.text, sizeof cell.text, "%s", t.c_str());
                ours.tail->cells.push_back(cell);
                oracle.tail->cells.push_back(cell);
            }
        }
        // Column 3 is past the last cell of each row here, which has three at most, so a quarter
        // of the values drawn test the missing column.
        uint64_t column = rng() % 4;
        bool ascending = rng() % 2;
        SortListRows(ours, column, ascending);
        SwapSort(oracle, column, ascending);
        // Comparing the ids and not the texts also checks that equal rows keep their order.
        ASSERT_EQ(Order(ours), Order(oracle)) << "trial " << trial << " column " << column << " ascending "
                                              << ascending;
        EXPECT_EQ(ours.count, uint64_t(n));
        // Appending relies on the tail, so the sort must leave it on the last row, with nothing
        // linked after it.
        ASSERT_TRUE(ours.tail);
        EXPECT_EQ(ours.tail->next, nullptr);
        EXPECT_EQ(ours.tail->userData, Order(ours).back());
    }
}

TEST(ViewListSort, ComparisonFoldsCaseAsTheCLibraryDoes)
{
    std::mt19937 rng(7);
    auto text = [&] {
        std::string s;
        // Printable ASCII from 0x20 to 0x7E, in texts of zero to three characters, so empty texts
        // and prefixes occur too.
        for (int n = int(rng() % 4); n > 0; --n)
            s += char(0x20 + rng() % 0x5F);
        return s;
    };
    // strcasecmp promises only the sign of its result, so the two functions are compared by sign
    // and not by value.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (int i = 0; i < 5000; ++i) {
        std::string a = text(), b = text();
        ASSERT_EQ(sign(CompareListTexts(a.c_str(), b.c_str())), sign(strcasecmp(a.c_str(), b.c_str())))
            << "'" << a << "' vs '" << b << "'";
    }
    EXPECT_LT(CompareListTexts("abc", "ABD"), 0);
    EXPECT_EQ(CompareListTexts("MiXeD", "mixed"), 0);
    // 0xC3 is 195 and 'z' is 122. Compared as signed characters the first would be -61 and sort
    // before it.
    EXPECT_GT(CompareListTexts("\xC3\xA9", "z"), 0) << "other bytes by value, unsigned";
}

// ---- painting ----

TEST_F(ViewList, PaintsTheHeaderArrowAndRows)
{
    Make({"A", "B"});
    for (const char* t : {"x", "y", "z"})
        Append({t, t});
    const Rgb background{0x22, 0x22, 0x28}, white{0xff, 0xff, 0xff};
    // Column 0: the title box runs from 10 + 6 to 124 (0.8 units inset), the
    // arrow is its last 16 pixels (108..124, tip at 116); the header's middle
    // is y 10 + 13, a quarter of the header is 6.
    struct Row
    {
        int sorted;
        bool ascending;
        // Probed at y 26 and y 20, either side of the middle at 23. The arrow reaches 6 pixels
        // from there, so y 30 is already outside it.
        Rgb belowMiddle, aboveMiddle, otherColumn;
        const char* what;
    } rows[] = {
        {-1, true, background, background, background, "unsorted: no arrow"},
        {0, true, white, background, background, "ascending points down"},
        {0, false, background, white, background, "descending points up"},
    };
    for (const Row& r : rows) {
        // The fields are set directly, so the arrow is drawn while the rows keep their order.
        list->sortedColumn = r.sorted;
        list->ascending = r.ascending;
        // Each case gets a new bitmap, so an arrow painted for the case before cannot show
        // through.
        Bitmap bmp(300, 200);
        root.Paint(bmp.ctx);
        EXPECT_EQ(bmp.Rgb(116, 26), r.belowMiddle) << r.what;
        EXPECT_EQ(bmp.Rgb(116, 20), r.aboveMiddle) << r.what;
        EXPECT_EQ(bmp.Rgb(116, 30), background) << r.what << ": the tip stops a quarter below";
        EXPECT_EQ(bmp.Rgb(104, 26), background) << r.what << ": left of the arrow";
        // x 236 is 116 + 120, the same place in the second column, which must stay without an
        // arrow.
        EXPECT_EQ(bmp.Rgb(236, 26), r.otherColumn) << r.what;
        EXPECT_EQ(bmp.Rgb(236, 20), r.otherColumn) << r.what;
    }

    // Header background, separator, rows: selected and hovered.
    uint16_t blue[3] = {0x1000, 0x2000, 0x8000};
    // Three 16-bit channels make 6 bytes. The bitmap shows the upper byte of each, so 0x1000 is
    // read back as 0x10.
    LTypedValue headerColour = LTypedValue::Record(kListSetHeaderBackground, blue, 6);
    list->HandleEvent(headerColour);
    Select(".#.");
    // The pointer goes to row 2 while row 1 is selected, so one painting shows both row colours.
    Send(kMouseMove, 100, 10 + kHeader + 2 * kRow + 5);
    Bitmap bmp(300, 200);
    root.Paint(bmp.ctx);
    EXPECT_EQ(bmp.Rgb(60, 14), (Rgb{0x10, 0x20, 0x80})) << "header background";
    // x 130 is 10 + 120, where the second column begins.
    EXPECT_EQ(bmp.Rgb(130, 80), (Rgb{0x64, 0x64, 0x64})) << "the second column's separator";
    EXPECT_EQ(bmp.Rgb(100, 10 + kHeader + kRow / 2), background) << "row 0";
    EXPECT_EQ(bmp.Rgb(100, 10 + kHeader + kRow + kRow / 2), (Rgb{0x41, 0x43, 0x4c})) << "row 1 selected";
    EXPECT_EQ(bmp.Rgb(100, 10 + kHeader + kRow), background) << "the selected band starts a pixel down";
    EXPECT_EQ(bmp.Rgb(100, 10 + kHeader + 2 * kRow + kRow / 2), (Rgb{0x30, 0x31, 0x37})) << "row 2 hovered";
    EXPECT_EQ(bmp.Rgb(100, 10 + kHeader + 3 * kRow + kRow / 2), background) << "below the rows";
    auto raster = platform::Raster::Copy(300, 200, platform::PixelLayout::PremultipliedBGRA(), 300 * 4,
                                         bmp.pixels.data());
    ASSERT_TRUE(raster);
    // Written for looking at only; nothing compares this picture.
    platform::WritePng(*raster, testing::TempDir() + "list_view.png");

    // Disabled: the darker face; without columns only the background.
    LTypedValue off(kSetEnabled, 0, 0);
    list->HandleEvent(off);
    Bitmap grey(300, 200);
    root.Paint(grey.ctx);
    EXPECT_EQ(grey.Rgb(100, 10 + kHeader + kRow / 2), (Rgb{0x40, 0x40, 0x40}));
    // An empty title list takes away the columns, and with none neither header nor rows are drawn.
    SetTitles({});
    EXPECT_EQ(list->columnCount, 0u);
    Bitmap bare(300, 200);
    root.Paint(bare.ctx);
    EXPECT_EQ(bare.Rgb(60, 14), (Rgb{0x40, 0x40, 0x40})) << "no header";
    // The same pixel had the selection colour earlier; now only the disabled face is there.
    EXPECT_EQ(bare.Rgb(100, 10 + kHeader + kRow + kRow / 2), (Rgb{0x40, 0x40, 0x40})) << "no rows";
}


// ---- hosted in a window, driven by injected input ----

struct CommandsWindow : RecordingWindow
{
    // Records the command and then passes it on, so the base class still handles it.
    void OnCommand(int command, int extra) override
    {
        commands.push_back({command, extra});
        RecordingWindow::OnCommand(command, extra);
    }
    std::vector<std::pair<int, int>> commands;
};

class ViewListHosted : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        testfonts::PinDejaVu();
        win.Open({100, 100, 400, 300});
        // The same id 7 is used to attach the view window on the next line, so the host has to
        // exist by then.
        AddPaintControlHost(&win, 7);
        vw.AttachToHost(&win, 7);
        win.PlaceSubview(vw.adapter.view.get(), 0, 0, 300, 200);
    }
    void TearDown() override
    {
        // The view window leaves its host before the host window is destroyed, and the base
        // fixture is taken down last.
        vw.DetachFromHost();
        if (win.IsAlive())
            win.DestroyWindow();
        ToolkitUi::TearDown();
    }
    // A press and release at a pixel of the view window, apart in time.
    void Click(int x, int y, uint32_t flags = 0)
    {
        platform::Point p = platform::headless::PixelPoint(vw.adapter.view.get(), x, y);
        // The clock moves on by 2 with each press, so two clicks at one place do not count as a
        // double click.
        platform::headless::Press(vw.adapter.view->GetWindow(), p, platform::headless::Button::Left, flags, clock += 2);
        platform::headless::Release(vw.adapter.view->GetWindow(), p, platform::headless::Button::Left, flags);
    }

    CommandsWindow win;
    LViewWindow vw;
    double clock = 100;
};

// Takes the same behaviour through the whole path: injected events in the platform view, the view
// window, the list, and the host window's OnCommand.
TEST_F(ViewListHosted, RealClicksSortSelectScrollAndReachTheHostAsTheListsCommand)
{
    auto* list = vw.AddChild<LViewList>(kListId, LViewBox{0, 0, 280, 190});
    const char* titles[] = {"Name", nullptr};
    LTypedValue setTitles(kListSetTitles, uint64_t(reinterpret_cast<uintptr_t>(titles)), 0);
    list->HandleEvent(setTitles);
    for (const char* t : {"c", "A", "b", "d"}) {
        const char* cells[] = {t, nullptr};
        LTypedValue add(kListAppendRow, uint64_t(reinterpret_cast<uintptr_t>(cells)), 0);
        ASSERT_EQ(list->HandleEvent(add), kHandled);
    }
    // The header and row heights by their formulas in this window's units.
    const int header = vw.UnitsToPixelsY(0.7f) + vw.UnitsToPixelsY(1.0f);
    const int row = vw.UnitsToPixelsY(1.0f) + 2 * vw.UnitsToPixelsY(0.3f);
    ASSERT_GT(row, 0);
    auto order = [&] {
        std::string s;
        for (LViewListRow* r = list->rows.head; r; r = r->next)
            s += r->cells[0].text;
        return s;
    };
    auto selection = [&] {
        std::string s;
        for (LViewListRow* r = list->rows.head; r; r = r->next)
            s += r->selected ? '#' : '.';
        return s;
    };
    auto rowY = [&](int i) { return header + i * row + row / 2; };

    Click(100, header / 2);
    EXPECT_EQ(order(), "Abcd");
    Click(100, rowY(1));
    EXPECT_EQ(selection(), ".#..");
    Click(100, rowY(3), platform::kFlagCommand);
    EXPECT_EQ(selection(), ".#.#") << "Control (the Command key here) adds a row";
    Click(100, rowY(2), platform::kFlagCommand);
    // Command switches row 2 on and then row 1 off: ".#.#" becomes ".###" and then "..##".
    Click(100, rowY(1), platform::kFlagCommand);
    EXPECT_EQ(selection(), "..##");
    // Nothing is selected above row 0, so the range runs down to the first selected row, 2, and
    // row 3 stays selected.
    Click(100, rowY(0), platform::kFlagShift);
    EXPECT_EQ(selection(), "####") << "from the first selected row below";
    ASSERT_FALSE(win.commands.empty());
    for (auto& c : win.commands)
        EXPECT_EQ(c, (std::pair<int, int>{kListId, 0}));

    // Enough rows for the bar; its forward arrow scrolls by a line step and
    // the host hears the list with extra 1.
    for (int i = 0; i < 20; ++i) {
        const char* cells[] = {"more", nullptr};
        LTypedValue add(kListAppendRow, uint64_t(reinterpret_cast<uintptr_t>(cells)), 0);
        list->HandleEvent(add);
    }
    auto* scroller = static_cast<LViewListScroller*>(list->Scroller());
    ASSERT_TRUE(scroller->vBarShown);
    const LViewBarRect& arrow = scroller->vBar->forwardArrow;
    // The arrow's rectangle is relative to the bar, and the bar to the scroller. The list sits at
    // 0,0 in the view window, so adding these origins gives the pixel to click.
    int ax = int(scroller->bounds.x1 + scroller->vBar->bounds.x1 + (arrow.left + arrow.right) / 2);
    int ay = int(scroller->bounds.y1 + scroller->vBar->bounds.y1 + (arrow.top + arrow.bottom) / 2);
    win.commands.clear();
    Click(ax, ay);
    // One click on the arrow moves the content up by 20, which is a negative offset.
    EXPECT_EQ(scroller->contentOffsetY, -20);
    ASSERT_FALSE(win.commands.empty());
    // Extra 1 marks scrolling by the vertical bar, where the clicks on header and rows above sent
    // 0.
    EXPECT_EQ(win.commands.front(), (std::pair<int, int>{kListId, 1}));
}

} // namespace
