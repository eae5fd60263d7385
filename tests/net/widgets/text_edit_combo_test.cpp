// The text field with a list of earlier entries: where its popup goes (the
// field and the list capped to a share of the work area, upward near the
// bottom with the copy of the field at the popup's bottom), its messages, and
// in a window of the headless backend a popup that writes the chosen row, or
// what is typed in its copy, back into the field.

#include "net/widgets/text_edit_combo.h"

#include "platform/ui/headless/inject.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "tests/toolkit/paint/widgets/popup_window_test_helper.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;
using viewtest::TestRoot;

uint64_t Address(const void* p)
{
    return uint64_t(reinterpret_cast<uintptr_t>(p));
}

// Units of 8 x 16 pixels: a row 6 + 22 = 28, a separator 6 + 2 x 3 = 12.
constexpr float kRow = 28, kSeparator = 12;

TEST(ComboPlacement, FieldAndListCappedAndUpwardWhenTheyWouldLeaveTheWorkArea)
{
    struct Case
    {
        const char* what;
        float list;
        LRectangle work;
        float fieldTop; // screen; the field is 20 high, 200 wide
        float height;
        bool upward;
    } cases[] = {
        {"room below", 100, {0, 0, 1920, 900}, 100, 120, false},
        {"50 above the bottom of 900: upward, 40 % of 900", 2000, {0, 0, 1920, 900}, 830, 360, true},
        {"a short list near the bottom", 60, {0, 0, 1920, 900}, 830, 80, true},
        {"ends exactly on the bottom: downward", 80, {0, 0, 1920, 900}, 800, 100, false},
        {"a narrow work area: 90 %", 2000, {0, 0, 480, 900}, 10, 810, false},
        {"a low work area: 90 %", 2000, {0, 0, 1920, 480}, 10, 432, false},
    };
    for (const Case& c : cases) {
        LViewBox screen{10, c.fieldTop, 210, c.fieldTop + 20};
        LComboPlacement p = PlaceComboPopup(c.list, screen, 200, 20, 0, 0, c.work, 480, 480);
        EXPECT_FLOAT_EQ(c.height, p.rect.Height()) << c.what;
        EXPECT_EQ(c.upward, p.upward) << c.what;
        if (c.upward)
            EXPECT_EQ((LViewBox{0, 20 - c.height, 200, 20}), p.rect) << c.what << ": its bottom is the field's";
        else
            EXPECT_EQ((LViewBox{0, 0, 200, c.height}), p.rect) << c.what << ": its top is the field's";
    }
}

class ComboMessages : public testing::Test
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        field = AddTextEditComboView(&root, 1000, {10, 10, 210, 30});
    }
    uint32_t Send(uint32_t code, uint64_t value = 0, uint64_t size = 0, uint32_t* error = nullptr)
    {
        LTypedValue m(code, value, size);
        uint32_t r = field->HandleEvent(m);
        if (error)
            *error = m.error;
        return r;
    }
    int32_t Count()
    {
        int32_t n = -1;
        Send(kComboGetCount, Address(&n));
        return n;
    }
    TestRoot root{400, 200};
    TextEditComboView* field = nullptr;
};

TEST_F(ComboMessages, ItemsAreAppendedAndTheListStaysClosedWithoutAWindowOrItems)
{
    EXPECT_EQ(0, Count());
    Send(kComboOpen);
    EXPECT_FALSE(field->IsListOpen()) << "no items: nothing opens";
    EXPECT_EQ(0, field->dropDown.children.size());

    EXPECT_EQ(kHandled, Send(kComboAppendItem, Address("one@example.org")));
    const char* more[] = {"two@example.org", "", "three@example.org", nullptr};
    const char* const* list = more;
    EXPECT_EQ(kHandled, Send(kComboAppendItems, Address(&list), 8));
    EXPECT_EQ(4, Count());
    EXPECT_STREQ("three@example.org", field->items.At(3)->text);
    EXPECT_TRUE(field->items.At(2)->IsSeparator());

    uint32_t error = 0;
    EXPECT_EQ(kNotHandled, Send(kComboAppendItems, Address(&list), 16, &error)) << "another size";
    EXPECT_EQ(kErrorWrongSize, error);
    EXPECT_EQ(kNotHandled, Send(kComboAppendItems, 0, 8)) << "no array";
    EXPECT_EQ(4, Count());

    // A long entry keeps its first 259 bytes.
    std::string longText(300, 'x');
    Send(kComboAppendItem, Address(longText.c_str()));
    EXPECT_EQ(259u, std::strlen(field->items.At(4)->text));

    uint8_t open = 7;
    EXPECT_EQ(kHandled, Send(kComboIsOpen, Address(&open)));
    EXPECT_EQ(0, open);

    Send(kComboDeleteAll);
    EXPECT_EQ(0, Count());
}

TEST_F(ComboMessages, SettingTheTextPutsTheCaretAtItsEndWithoutASelection)
{
    Send(kSetText, Address("first text"));
    field->MoveCaret(2, false, false);
    field->MoveCaret(5, true, false);
    Send(kSetText, Address("someone@example.org"));
    EXPECT_EQ("someone@example.org", std::string(field->TextUtf8().Text()));
    EXPECT_FALSE(field->HasSelection());
    EXPECT_EQ(field->Length(), field->caret);
    EXPECT_EQ(0u, field->firstVisible);
}

// ---- in a window ----

class ComboWindow : public PopupWindowUi
{
protected:
    // The field 200 x 20 at (10, fieldTop) of the window's view.
    void Make(double y, const std::vector<const char*>& entries, float fieldTop = 20)
    {
        OpenWindow(y);
        field = AddTextEditComboView(tree.get(), 1000, LViewBox{10, fieldTop, 210, fieldTop + 20});
        for (const char* e : entries) {
            LTypedValue m(kComboAppendItem, Address(e), 0);
            field->HandleEvent(m);
        }
    }
    void ClickField() { ClickTree(40, int(field->bounds.y1) + 10); }
    std::vector<int> HostFrame() { return PopupWindowUi::HostFrame(field->dropDown); }
    LViewTextEdit* Copy()
    {
        for (LView* child : field->dropDown.children)
            if (child->id == ComboDropDownWindow::kFieldId)
                return static_cast<LViewTextEdit*>(child);
        return nullptr;
    }
    int Commands()
    {
        return int(std::count(win->log.begin(), win->log.end(), "command 1000"));
    }

    TextEditComboView* field = nullptr;
};

TEST_F(ComboWindow, AClickOpensTheListUnderACopyOfTheFieldAndAChosenRowFillsBoth)
{
    Make(500, {"ann@example.org", "", "", "bob@example.org"});
    LTypedValue set(kSetText, Address("typed"), 0);
    field->HandleEvent(set);
    LViewBox screen = field->GetScreenRect();
    ClickField();
    ASSERT_TRUE(field->IsListOpen());
    EXPECT_FALSE(field->opensUpward);
    // The field, two rows and one separator for the two.
    EXPECT_EQ((std::vector<int>{int(screen.x1), int(screen.y1), 200, int(20 + 2 * kRow + kSeparator)}), HostFrame());
    LViewTextEdit* copy = Copy();
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ((LViewBox{0, 0, 200, 20}), copy->bounds) << "the copy at the top";
    EXPECT_EQ("typed", std::string(copy->TextUtf8().Text()));
    EXPECT_TRUE(copy->HasSelection()) << "its whole text selected";
    EXPECT_EQ(copy->handle, field->dropDown.focusChild);

    // Typing in the copy writes through and keeps the list open.
    LTypedValue key(kChar, 'X', 0);
    copy->OnInput(key);
    EXPECT_EQ("X", std::string(field->TextUtf8().Text()));
    EXPECT_TRUE(field->IsListOpen());
    EXPECT_EQ(0, Commands());

    // Choosing bob (below the separator) fills both and closes.
    const platform::View* content = field->dropDown.adapter.view.get();
    platform::Window* native = field->dropDown.popupHost->nsWindow.get();
    Click(native, content, 40, int(20 + kRow + kSeparator + kRow / 2));
    EXPECT_EQ("bob@example.org", std::string(field->TextUtf8().Text()));
    EXPECT_FALSE(field->IsListOpen());
    EXPECT_EQ(1, Commands()) << "the host hears of the choice";

    // Closing and deleting by message.
    LTypedValue open(kComboOpen, 0, 0);
    field->HandleEvent(open);
    ASSERT_TRUE(field->IsListOpen());
    LTypedValue clear(kComboDeleteAll, 0, 0);
    field->HandleEvent(clear);
    EXPECT_FALSE(field->IsListOpen());
    EXPECT_EQ(2, Commands());
    field->HandleEvent(open);
    EXPECT_FALSE(field->IsListOpen()) << "no items left";
}

TEST_F(ComboWindow, NearTheBottomOfANineHundredPixelWorkAreaItOpensUpwardAtMost360High)
{
    platform::headless::SetScreens({1920, 900}, 1.0);
    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i)
        many.push_back("person" + std::to_string(i) + "@example.org");
    std::vector<const char*> entries;
    for (const std::string& s : many)
        entries.push_back(s.c_str());
    Make(0, entries, 260);
    LRectangle work{};
    GetScreenWorkArea(win->view.get(), &work);
    LViewBox screen = field->GetScreenRect();
    ASSERT_LE(float(work.bottom) - screen.y2, 60) << "the field sits near the bottom";
    ClickField();
    ASSERT_TRUE(field->IsListOpen());
    EXPECT_TRUE(field->opensUpward);
    std::vector<int> frame = HostFrame();
    ASSERT_EQ(4u, frame.size());
    float cap = 0.4f * float(work.bottom - work.top);
    EXPECT_EQ(int(cap), frame[3]);
    EXPECT_LE(frame[3], 360);
    EXPECT_EQ(int(screen.y2), frame[1] + frame[3]) << "the popup ends at the field's bottom";
    LViewTextEdit* copy = Copy();
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(float(frame[3]), copy->bounds.y2) << "the copy at the popup's bottom";
    EXPECT_EQ(float(frame[3]) - 20, copy->bounds.y1);
    auto* scroller = static_cast<LViewDropDownScroller*>(field->dropDown.children.at(0));
    EXPECT_EQ(float(frame[3]) - 20, scroller->bounds.y2) << "the list above it";
    EXPECT_TRUE(scroller->vBarShown) << "the list scrolls beyond";
    // A press outside closes it.
    ClickTree(380, 10);
    EXPECT_FALSE(field->IsListOpen());
}

TEST(LabelAndTextEdit, AddsALabelAndAFieldWithEmptyFrames)
{
    testfonts::PinDejaVu();
    TestRoot root(400, 200);
    AddLabelAndTextEdit(&root, 1000, 1001, "Send To:");
    ASSERT_EQ(2u, root.Children().size());
    auto* label = dynamic_cast<LViewLabel*>(root.Children()[0]);
    auto* edit = dynamic_cast<LViewTextEdit*>(root.Children()[1]);
    ASSERT_NE(nullptr, label);
    ASSERT_NE(nullptr, edit);
    EXPECT_STREQ("Send To:", label->caption);
    EXPECT_EQ(1001, label->id);
    EXPECT_EQ(1000, edit->id);
    EXPECT_TRUE(label->bounds.IsEmpty());
    EXPECT_TRUE(edit->bounds.IsEmpty());
}

} // namespace
