// Drop-down lists: the box's messages and their results, where the popup
// goes (its height cut to a share of the work area, below the box or above
// it), separators in a row counting as one, the arrow's pixel rows, and, in
// a window of the headless backend, a popup that opens as a window above or
// below its box and hands the choice back to the box and its window.

#include "platform/ui/headless/inject.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "tests/toolkit/paint/widgets/popup_window_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/widgets/drop_down_list.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/view_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;
using viewtest::Bitmap;
using viewtest::TestRoot;
using Rgb = std::array<int, 3>;

// Units of 8 x 16 pixels: an item is 1.4 + 0.4 units high (22 + 6 = 28), a
// separator 0.4 units (6) with 0.2 units (3) above and below it in the
// popup's height; 60 units across are 480 pixels, 30 down 480.
constexpr float kItem = 28, kRule = 6, kMargin = 3;
// The id given to the box under test; Commands() later looks for it in the window's log, so the
// two must stay in step.
constexpr int32_t kBoxId = 30;

// Messages carry pointers inside 64-bit integer fields, so an address goes through uintptr_t
// first. The object pointed to has to live at least until the message has been handled.
uint64_t Address(const void* p)
{
    return uint64_t(reinterpret_cast<uintptr_t>(p));
}

// snprintf cuts a text that is too long for the record's field and still ends it with a zero. The
// "%s" format keeps a percent sign in the text from being read as a directive.
LViewDropDownItem Record(const char* text, uint64_t data)
{
    LViewDropDownItem r;
    std::snprintf(r.text, sizeof r.text, "%s", text);
    r.data = data;
    return r;
}

// The popup goes below only while the box's bottom plus the offset plus the height stays strictly
// under the work area's bottom. With the box at 959 that is 979 + 100 = 1079 < 1080, so below; at
// 960 the sum is 1080 and it goes above. With an offset of -20 the box at 970 gives 990 - 20 + 100
// = 1070, below again. The last case gives 910 + 100 = 1010 against a bottom of 1000.
TEST(DropDownPlacement, HeightIsAShareOfTheWorkAreaAndThePopupGoesBelowUnlessItWouldPassTheBottom)
{
    struct Case
    {
        // Printed with a failed expectation, since the cases share one loop and a line number
        // alone would not tell them apart.
        const char* what;
        float list;
        LRectangle work;
        float boxTop; // screen; the box is 20 high, 120 wide
        int32_t oy;
        float height;
        bool below;
    } cases[] = {
        {"short list, room below", 100, {0, 0, 1920, 1080}, 500, 0, 100, true},
        {"long list on an ordinary screen: 40 %", 1000, {0, 0, 1920, 1080}, 100, 0, 432, true},
        {"work area 480 wide is small: 90 %", 1000, {0, 0, 480, 1080}, 50, 0, 972, true},
        {"work area 480 high is small: 90 %", 1000, {0, 0, 1920, 480}, 10, 0, 432, true},
        {"wider than 60 and taller than 30 units", 1000, {0, 0, 481, 500}, 10, 0, 200, true},
        {"ends one pixel above the bottom", 100, {0, 0, 1920, 1080}, 959, 0, 100, true},
        {"ends on the bottom: above", 100, {0, 0, 1920, 1080}, 960, 0, 100, false},
        {"near the bottom: above", 300, {0, 0, 1920, 1080}, 900, 0, 300, false},
        {"the scroll offset moves the test", 100, {0, 0, 1920, 1080}, 970, -20, 100, true},
        {"a work area that starts lower down", 100, {0, 600, 1920, 1000}, 890, 0, 100, false},
    };
    for (const Case& c : cases) {
        LViewBox screen{10, c.boxTop, 130, c.boxTop + 20};
        // 120 and 20 are the box's size, and 0 and oy the scroll offset. The two 480s are the
        // limits for a small work area: a width or height of 480 still gets the 90 % share (0.9 x
        // 1080 = 972), while 481 x 500 gets 40 % (0.4 x 500 = 200).
        LDropDownPlacement p = PlaceDropDownPopup(c.list, screen, 120, 20, 0, c.oy, c.work, 480, 480);
        EXPECT_FLOAT_EQ(p.height, c.height) << c.what;
        EXPECT_EQ(p.below, c.below) << c.what;
        float oy = float(c.oy);
        // The rectangle is relative to the box, not to the screen. Below, it starts at 21, one
        // pixel past the 20-pixel box; above, it ends exactly at the box's top edge.
        LViewBox expected =
            c.below ? LViewBox{0, oy + 21, 120, oy + 21 + c.height} : LViewBox{0, oy - c.height, 120, oy};
        EXPECT_EQ(p.rect, expected) << c.what;
    }
}

// A y on a boundary belongs to the row above it: 28 is still A and 29 is the separator. The second
// of two adjacent separators has no height, so index 2 comes up for no y, yet B after it is 3. A y
// past the end gives the last item, and an empty list gives -1.
TEST(DropDownRows, SeparatorsInARowTakeTheRoomOfOneAndStillCountAsIndexes)
{
    LViewDropDownItemList items;
    for (const char* t : {"A", "", "", "B", "", "C"})
        items.Append(t, 0);
    // A 0..28, the separators 28..34 (the second adds nothing), B 34..62,
    // the separator 62..68, C 68..96.
    struct Case
    {
        float y;
        int64_t index;
    } cases[] = {{0, 0}, {28, 0}, {29, 1}, {34, 1}, {35, 3}, {62, 3}, {63, 4}, {69, 5}, {96, 5}, {500, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(DropDownItemAtY(items.head, {kItem, kRule}, c.y), c.index) << c.y;
    // Here each run of separators also gets its margins: 3 x 28 + 2 x 12 = 108, against the 96
    // that the rows cover in the hit test above.
    EXPECT_EQ(DropDownItemAtY(nullptr, {kItem, kRule}, 10), -1);
    // The popup's height: three items and two separators of 6 + 2 x 3.
    EXPECT_FLOAT_EQ(DropDownListHeight(items.head, kItem, kRule, kMargin),
                    3 * kItem + 2 * (kRule + 2 * kMargin));
}

class DropDownMessages : public testing::Test
{
protected:
    // The font is pinned before the box exists, so that whatever is measured or drawn from it does
    // not depend on the fonts of the machine.
    void SetUp() override
    {
        testfonts::PinDejaVu();
        box = root.AddChild<LViewDropDownList>(kBoxId, LViewBox{10, 10, 210, 40});
    }
    // The handler reports its error in the message itself, so the error is read after HandleEvent
    // and before the local message goes away.
    uint32_t Send(uint32_t code, uint64_t value = 0, uint64_t size = 0, uint32_t* error = nullptr)
    {
        LTypedValue m(code, value, size);
        uint32_t r = box->HandleEvent(m);
        if (error)
            *error = m.error;
        return r;
    }
    uint32_t SendText(uint32_t code, const char* text) { return Send(code, Address(text)); }
    // The start value of -99 differs from each expected answer, so a handler that returns kHandled
    // without writing anything is still caught. The 4 is the size of the int32_t it fills.
    int32_t Int(uint32_t code)
    {
        int32_t v = -99;
        EXPECT_EQ(Send(code, Address(&v), 4), kHandled);
        return v;
    }
    // Flattens the linked list into one string, such as "Linear|-|linear", so that one comparison
    // checks texts, order and separators together.
    std::string Texts()
    {
        std::string out;
        for (LViewDropDownItem* i = box->items.head; i; i = i->next)
            out += std::string(out.empty() ? "" : "|") + (i->IsSeparator() ? "-" : i->text);
        return out;
    }

    TestRoot root{240, 60};
    LViewDropDownList* box = nullptr;
};

// The steps build on each other: each one works on the items and the selection left by those
// before it, so moving a step changes the indexes expected further down.
TEST_F(DropDownMessages, ItemsAddSelectAndAnswerAsTheTableSays)
{
    // The array ends with a null pointer, which is how the handler can tell its length: the size
    // sent with it is that of one pointer, 8, not of the array.
    const char* texts[] = {"Linear", "Logarithmic", nullptr};
    uint32_t error = 0;
    EXPECT_EQ(Send(kDropDownAppendTexts, Address(texts), 4, &error), kNotHandled) << "a wrong size";
    EXPECT_EQ(error, kErrorWrongSize);
    EXPECT_EQ(Send(kDropDownAppendTexts, Address(texts), 8), kHandled);
    EXPECT_EQ(SendText(kDropDownAppendText, "Exponential"), kHandled);
    EXPECT_EQ(Send(kDropDownAppendSeparator), kHandled);
    // Two texts from the array, one single text and one separator make 4; the message with the
    // wrong size must have added nothing.
    EXPECT_EQ(Int(kDropDownGetCount), 4);
    EXPECT_EQ(Int(kDropDownGetSelected), 0);

    // Selecting by text ignores case; no match answers 0 and keeps the selection.
    EXPECT_EQ(SendText(kDropDownSelectText, "EXPONENTIAL"), kHandled);
    EXPECT_EQ(Int(kDropDownGetSelected), 2);
    EXPECT_EQ(SendText(kDropDownSelectText, "Sinusoidal"), kNotHandled);
    EXPECT_EQ(Int(kDropDownGetSelected), 2);
    char text[260] = {};
    EXPECT_EQ(Send(kDropDownGetSelectedText, Address(text), sizeof text), kHandled);
    EXPECT_STREQ(text, "Exponential");

    // Item records: the exact text updates the data, another case is another item.
    LViewDropDownItem rec = Record("Logarithmic", 77);
    // A record whose text matches an item exactly changes that item in place, so the count stays
    // at 4. The next two records match nothing that way and are appended, which brings it to 6.
    EXPECT_EQ(Send(kDropDownSetItem, Address(&rec), 280), kHandled);
    rec = Record("linear", 5);
    EXPECT_EQ(Send(kDropDownSetItem, Address(&rec), 280), kHandled);
    rec = Record("", 9);
    EXPECT_EQ(Send(kDropDownSetItem, Address(&rec), 280), kHandled);
    EXPECT_EQ(Texts(), "Linear|Logarithmic|Exponential|-|linear|-");
    EXPECT_EQ(box->items.At(1)->data, 77u);
    EXPECT_EQ(box->items.At(4)->data, 5u);
    EXPECT_EQ(box->items.At(5)->data, 9u) << "a separator keeps the record's data";
    error = 0;
    // A refused record answers 4 here, unlike the kNotHandled of a wrongly sized
    // kDropDownAppendTexts, so callers cannot test both messages against the same value.
    EXPECT_EQ(Send(kDropDownSetItem, Address(&rec), 279, &error), 4u) << "a wrong size";
    EXPECT_EQ(error, kErrorWrongSize);
    EXPECT_EQ(Send(kDropDownSetItem, 0, 280), 4u) << "no record";
    EXPECT_EQ(Int(kDropDownGetCount), 6);

    // Data and texts by index; the index is where the size field points.
    uint64_t data = 0;
    EXPECT_EQ(Send(kDropDownSetSelected, 1), kHandled);
    EXPECT_EQ(Send(kDropDownGetSelectedData, Address(&data), 8), kHandled);
    EXPECT_EQ(data, 77u);
    int32_t index = 4;
    EXPECT_EQ(Send(kDropDownGetDataAt, Address(&data), Address(&index)), kHandled);
    EXPECT_EQ(data, 5u);
    EXPECT_EQ(Send(kDropDownGetDataAt, Address(&data), 0), kPayloadError5) << "no index: -1";
    // Six items have the indexes 0 to 5, so 6 is the first one out of range.
    index = 6;
    EXPECT_EQ(Send(kDropDownGetDataAt, Address(&data), Address(&index)), kPayloadError5);
    // The answer is a pointer written into at, whereas kDropDownGetSelectedText fills a character
    // buffer of the caller's.
    const char* at = nullptr;
    index = 2;
    EXPECT_EQ(Send(kDropDownGetTextAt, Address(&at), Address(&index)), kHandled);
    ASSERT_TRUE(at);
    EXPECT_STREQ(at, "Exponential");
    // Setting the selection does not check it against the count: 40 is accepted with six items,
    // and the miss only shows when the selected item's data is asked for.
    EXPECT_EQ(Send(kDropDownSetSelected, 40), kHandled);
    EXPECT_EQ(Send(kDropDownGetSelectedData, Address(&data), 8), kPayloadError5);

    // A separator after an item; none past the end.
    EXPECT_EQ(Send(kDropDownInsertSeparatorAfter, 0), kHandled);
    EXPECT_EQ(Texts(), "Linear|-|Logarithmic|Exponential|-|linear|-");
    // The insertion above made seven items, so 7 is one past the last index.
    EXPECT_EQ(Send(kDropDownInsertSeparatorAfter, 7), kPayloadError);

    // Starts as true so that the expected false has to come from the handler.
    bool open = true;
    EXPECT_EQ(Send(kDropDownIsOpen, Address(&open), 1), kHandled);
    EXPECT_FALSE(open);
    EXPECT_EQ(Send(kDropDownDeleteAll), kHandled);
    EXPECT_EQ(Int(kDropDownGetCount), 0);
    // The selection was last set to 40, so a 0 here is not just its starting value left alone.
    EXPECT_EQ(Int(kDropDownGetSelected), 0);
}

// The press goes through the root, as real input does, at a point inside the box. The owner still
// hears of it as a command with the value 0, but the popup gets no children.
TEST_F(DropDownMessages, ADisabledBoxSendsItsCommandAndOpensNothing)
{
    SendText(kDropDownAppendText, "One");
    EXPECT_EQ(Send(kSetEnabled, 0), kHandled);
    LTypedValue press = LTypedValue::Point(kLButtonDown, 20, 20);
    EXPECT_EQ(root.OnInput(press), kHandled);
    EXPECT_EQ(root.commands, (std::vector<std::pair<int32_t, uint64_t>>{{kBoxId, 0}}));
    EXPECT_FALSE(box->IsPopupOpen());
    EXPECT_TRUE(box->popup.children.empty());
}

TEST_F(DropDownMessages, TheArrowIsATriangleOfWholePixelRows)
{
    SendText(kDropDownAppendText, "One");
    // 3 units across (24), 0.4 down (6 rows); centre x = 210 - 12, the
    // bottom row at the integer above 25 + 3.
    struct Case
    {
        bool enabled;
        Rgb arrow;
    } cases[] = {{true, {235, 235, 235}}, {false, {135, 135, 135}}};
    for (const Case& c : cases) {
        Send(kSetEnabled, c.enabled ? 1 : 0);
        Bitmap bitmap(240, 60);
        box->Paint(bitmap.ctx);
        Rgb back = c.enabled ? Rgb{0x22, 0x22, 0x28} : Rgb{0x40, 0x40, 0x40};
        const int cx = 198, bottom = 28;
        // Row k counts upwards from the tip and is 2k + 1 pixels wide: 1 pixel at y 28, 11 pixels
        // (193 to 203) at y 23. Checking the pixel on either side as well pins the exact width.
        for (int k = 0; k < 6; ++k) {
            int y = bottom - k;
            for (int x = cx - k; x <= cx + k; ++x)
                EXPECT_EQ(bitmap.Rgb(x, y), c.arrow) << "row " << y << " x " << x;
            EXPECT_EQ(bitmap.Rgb(cx - k - 1, y), back) << "left of row " << y;
            EXPECT_EQ(bitmap.Rgb(cx + k + 1, y), back) << "right of row " << y;
        }
        EXPECT_EQ(bitmap.Rgb(cx, bottom + 1), back) << "below the tip";
        EXPECT_EQ(bitmap.Rgb(cx, bottom - 6), back) << "above the top row";
    }
}

// The rows view is driven here without a box or popup: it gets its list, hovered row and
// background by message, as the checks below need nothing else.
TEST(DropDownItemsPaint, TwoSeparatorsInARowDrawAsOneAndTheHoveredRowIsHighlightedAcross)
{
    testfonts::PinDejaVu();
    TestRoot root(200, 120);
    LViewDropDownItemList items;
    for (const char* t : {"A", "", "", "B"})
        items.Append(t, 0);
    auto* rows = root.AddChild<LViewDropDownItems>(LViewDropDownItems::kId, LViewBox{0, 0, 199, 119});
    // The list is handed over by address; 8 is the size of that pointer.
    LTypedValue set = LTypedValue::Record(kDropDownSetItems, &items, 8);
    rows->HandleEvent(set);
    // In this view the selected index is what marks the highlighted row, so selecting 0 stands in
    // for moving the mouse over A.
    LTypedValue hover(kDropDownSetSelected, 0, 0);
    rows->HandleEvent(hover);
    // Colours travel as three 16-bit channels, 6 bytes in all; the high byte is the 8-bit value
    // seen in the bitmap, so 0x2200 becomes 0x22.
    uint16_t back[3] = {0x2200, 0x2200, 0x2800};
    LTypedValue b = LTypedValue::Record(kSetBackground, back, 6);
    rows->HandleEvent(b);
    Bitmap bitmap(200, 120);
    rows->Paint(bitmap.ctx);
    const Rgb background{0x22, 0x22, 0x28}, bar{0x4d, 0x50, 0x5a}, highlight{0x30, 0x31, 0x37};
    // The bar of the first separator at 28 + 3, from 2 + 1 units in; none for
    // the second (it would be at 34 + 3).
    EXPECT_EQ(bitmap.Rgb(100, 31), bar);
    EXPECT_EQ(bitmap.Rgb(24, 31), bar);
    EXPECT_EQ(bitmap.Rgb(23, 31), background);
    EXPECT_EQ(bitmap.Rgb(100, 37), background);
    EXPECT_EQ(bitmap.Rgb(100, 30), background);
    // A's row (0..28) is hovered: the band spans the whole width.
    EXPECT_EQ(bitmap.Rgb(1, 1), highlight);
    EXPECT_EQ(bitmap.Rgb(198, 27), highlight);
    EXPECT_EQ(bitmap.Rgb(1, 29), background);
    EXPECT_EQ(bitmap.Rgb(1, 40), background);
    // items is declared after root and is therefore destroyed before it. Taking the list away
    // first leaves the view without a pointer to a dead object.
    LTypedValue clear(kDropDownSetItems, 0, 0);
    rows->HandleEvent(clear);
}

// ---- in a window ----

class DropDownWindow : public PopupWindowUi
{
protected:
    // The box 120 x 20 at (10, boxTop) of the window's view.
    void Make(double y, int items, float boxTop = 20)
    {
        // Closing first lets a test call Make several times, once per case, with a fresh window
        // each time.
        CloseWindow();
        OpenWindow(y);
        box = tree->AddChild<LViewDropDownList>(kBoxId, LViewBox{10, boxTop, 130, boxTop + 20});
        for (int i = 0; i < items; ++i) {
            std::string t = "Item " + std::to_string(i);
            // The string lives for one pass of the loop only, so its address is good just for the
            // HandleEvent call that follows.
            LTypedValue m(kDropDownAppendText, Address(t.c_str()), 0);
            box->HandleEvent(m);
        }
    }
    void ClickBox() { ClickTree(30, int(box->bounds.y1) + 10); }
    std::vector<int> HostFrame() { return PopupWindowUi::HostFrame(box->popup); }
    int Commands()
    {
        // Whole log lines are compared, so commands of other ids are not counted.
        return int(std::count(win->log.begin(), win->log.end(), "command " + std::to_string(kBoxId)));
    }

    LViewDropDownList* box = nullptr;
};

// The expected frame is worked out from the work area the backend reports, not from fixed screen
// numbers. Five items need 5 x 28 = 140 pixels and forty need 1120, which the 40 % share then
// cuts.
TEST_F(DropDownWindow, NearTheBottomEdgeThePopupOpensAboveItsBoxElseBelow)
{
    struct Case
    {
        const char* what;
        double y; // points above the screen's bottom
        int items;
        float boxTop;
    } cases[] = {
        {"room below", 500, 5, 20},
        {"at the bottom edge", 0, 5, 260},
        {"a long list", 500, 40, 20},
    };
    for (const Case& c : cases) {
        Make(c.y, c.items, c.boxTop);
        LRectangle work{};
        GetScreenWorkArea(win->view.get(), &work);
        LViewBox screen = box->GetScreenRect();
        float h = std::min(float(c.items) * kItem, 0.4f * float(work.bottom - work.top));
        bool below = screen.y2 + h < float(work.bottom);
        ClickBox();
        ASSERT_TRUE(box->IsPopupOpen()) << c.what;
        EXPECT_EQ(box->lastPlacement.below, below) << c.what;
        int top = below ? int(screen.y1 + 21) : int(screen.y1 - h);
        EXPECT_EQ(HostFrame(), (std::vector<int>{int(screen.x1), top, 120, int(h)})) << c.what;
        if (c.y == 0) {
            EXPECT_FALSE(below) << "the bottom edge leaves no room below";
        }
        platform::Window* native = box->popup.popupHost->nsWindow.get();
        // The popup is a window of its own, attached to the window that holds the box.
        EXPECT_EQ(native->Parent(), win->nsWindow.get());
        auto* scroller = static_cast<LViewDropDownScroller*>(box->popup.children.at(0));
        // The vertical bar belongs only to a list that was cut: with 140 pixels needed and 140
        // given there is none.
        EXPECT_EQ(scroller->vBarShown, float(c.items) * kItem > h) << c.what;
        // A press outside closes it and chooses nothing.
        Click(win->nsWindow.get(), tree->adapter.view.get(), 300, 250);
        EXPECT_FALSE(box->IsPopupOpen()) << c.what;
        EXPECT_EQ(Commands(), 0) << c.what;
        CloseWindow();
    }
}

TEST_F(DropDownWindow, AClickOnAnItemSelectsItAndSendsTheCommandASeparatorKeepsThePopupOpen)
{
    Make(500, 0);
    for (const char* t : {"A", "", "", "B"}) {
        LTypedValue m(kDropDownAppendText, Address(t), 0);
        box->HandleEvent(m);
    }
    ClickBox();
    ASSERT_TRUE(box->IsPopupOpen());
    platform::Window* native = box->popup.popupHost->nsWindow.get();
    // The popup's height counts one separator (6 + 2 x 3) for the two.
    EXPECT_EQ(HostFrame().at(3), int(2 * kItem + kRule + 2 * kMargin));
    const platform::View* content = box->popup.adapter.view.get();
    // The rows measure themselves when they are first drawn.
    auto* rows = static_cast<LViewDropDownItems*>(tree->table->Lookup(box->itemsViewHandle));
    // Painting into a bitmap off screen is enough to make the rows measure themselves; the clicks
    // below rely on the item height of 28 that this sets.
    Bitmap bitmap(120, 80);
    rows->Paint(bitmap.ctx);
    ASSERT_EQ(rows->itemHeight, kItem);
    // On the separators (28..34): nothing chosen, still open.
    Click(native, content, 40, 31);
    EXPECT_TRUE(box->IsPopupOpen());
    EXPECT_EQ(Commands(), 0);
    EXPECT_EQ(box->selected, 0);
    // On B, index 3: the second separator counts as an index.
    Click(native, content, 40, 45);
    EXPECT_FALSE(box->IsPopupOpen());
    EXPECT_EQ(box->selected, 3);
    EXPECT_EQ(Commands(), 1);
    EXPECT_EQ(LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture(), nullptr);
    // It opens again, with the selection shown in the list.
    ClickBox();
    ASSERT_TRUE(box->IsPopupOpen());
    // Looked up again by handle, because the pointer from the first opening belongs to a popup
    // that has since closed.
    rows = static_cast<LViewDropDownItems*>(tree->table->Lookup(box->itemsViewHandle));
    EXPECT_EQ(rows->selected, 3);
    LTypedValue close(kDropDownClosePopup, 0, 0);
    EXPECT_EQ(box->HandleEvent(close), kHandled);
    EXPECT_FALSE(box->IsPopupOpen());
    EXPECT_EQ(Commands(), 1) << "closing by message chooses nothing";
}

TEST_F(DropDownWindow, ABoxRemovedWhileItsPopupIsOpenTakesTheWindowAndTheCaptureWithIt)
{
    Make(500, 3);
    ClickBox();
    ASSERT_TRUE(box->IsPopupOpen());
    // Holding a reference keeps the native window alive after the box is gone, so that its
    // visibility can still be asked.
    platform::Ref<platform::Window> native = box->popup.popupHost->nsWindow;
    tree->RemoveChild(box->handle);
    // The pointer must not be used once the child is removed; Commands() below reads only the
    // window's log.
    box = nullptr;
    EXPECT_FALSE(native->IsVisible());
    EXPECT_EQ(LCocoaMouseCaptureImpl::SharedMouseCapture().GetCapture(), nullptr);
    // The owner window takes presses as before.
    Click(win->nsWindow.get(), tree->adapter.view.get(), 300, 250);
    EXPECT_EQ(Commands(), 0);
}

} // namespace
