// Finding controls by id: which containers are entered, which match wins,
// a scroll view's document and the editor of a focused text field.

#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/edit_view.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/frames/scroll_view.h"

namespace {

class ControlLookup : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        win = std::make_unique<RecordingWindow>();
        win->Open({100, 100, 400, 300});
    }
    void TearDown() override
    {
        win.reset();
        ToolkitUi::TearDown();
    }
    platform::View* view() { return win->view.get(); }
    platform::Ref<platform::View> Tagged(platform::View* parent, int32_t id)
    {
        auto v = platform::MakeRef<platform::View>();
        v->SetTag(id);
        parent->AddSubview(v.get());
        return v;
    }
    std::unique_ptr<RecordingWindow> win;
};

TEST_F(ControlLookup, OnlyUpDownsAndRadioGroupsAreEnteredAndTheFirstMatchWins)
{
    LInputUpDown::CreateAt(win.get(), 10, 0, 0, 0, 80, 0);         // field 11 inside
    LButton::CreateRadioButton(win.get(), 20, "A", 0, 40, 60, 18); // inside a radio group
    auto box = Tagged(view(), 30);
    auto nested = Tagged(box.get(), 31);    // inside a plain view: not found
    auto deeper = Tagged(nested.get(), 32); // two levels down: not found
    auto first = Tagged(view(), 40);
    auto second = Tagged(view(), 40);
    auto u = dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(view(), 10));
    ASSERT_NE(u, nullptr);
    struct Case
    {
        platform::View* from;
        int32_t id;
        platform::View* expected;
    } cases[] = {
        {view(), 11, u->textField.get()},
        {view(), 31, nullptr},
        {view(), 32, nullptr},
        {view(), 40, first.get()},
        // From inside the box: its own subviews, then its siblings.
        {box.get(), 31, nested.get()},
        {box.get(), 40, first.get()},
        {box.get(), 11, nullptr}, // a sibling's part is not searched
        {nullptr, 40, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LControl::Find(c.from, c.id), c.expected) << c.id;
    auto* radio = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(view(), 20));
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->Superview(), radio->getRadioButtonGroup()); // found one level down
    (void)second;
    (void)deeper;
}

TEST_F(ControlLookup, ContentViewOfAToolkitScrollViewIsItsDocument)
{
    auto scroll = platform::MakeRef<LCustomCocoaScrollView>(platform::Rect{0, 0, 100, 100}, 50);
    auto document = platform::MakeRef<platform::View>(platform::Rect{0, 0, 300, 300});
    scroll->SetSubView(document.get());
    view()->AddSubview(scroll.get());
    auto plainScroll = platform::MakeRef<platform::ScrollView>(platform::Rect{0, 0, 100, 100});
    plainScroll->SetTag(51);
    plainScroll->SetDocumentView(platform::MakeRef<platform::View>().get());
    view()->AddSubview(plainScroll.get());
    auto other = Tagged(view(), 52);
    EXPECT_EQ(LControl::FindContentView(view(), 50), document.get());
    EXPECT_EQ(LControl::FindContentView(view(), 51), plainScroll.get()); // not the toolkit's
    EXPECT_EQ(LControl::FindContentView(view(), 52), other.get());
    EXPECT_EQ(LControl::FindContentView(view(), 53), nullptr);
    // A multi-line editor lives in such a scroll view.
    LCocoaEditViewImpl* editor = LEditView::Create(win.get(), 60, LEditFlags{}, 0, 120, 200, 80);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(LControl::FindContentView(view(), 60), editor);
}

TEST_F(ControlLookup, FieldEditorIsTheFocusedFieldOnly)
{
    LTextInput::CreateAt(win.get(), 70, 0, 10, 10, 120);
    LTextInput::CreateAt(win.get(), 71, 0, 10, 40, 120);
    LButton::CreatePushButtonAt(win.get(), 72, "OK", 10, 70, 80, 24);
    LCocoaEditViewImpl* editor = LEditView::Create(win.get(), 73, LEditFlags{}, 10, 100, 200, 80);
    auto* field = dynamic_cast<platform::TextField*>(LControl::Find(view(), 70));
    ASSERT_TRUE(field && editor);
    platform::Window* native = view()->GetWindow();
    EXPECT_EQ(LTextField::FindFieldEditor(view(), 70), nullptr); // nothing focused
    ASSERT_TRUE(native->MakeFirstResponder(field));
    EXPECT_EQ(LTextField::FindFieldEditor(view(), 70), field);
    EXPECT_EQ(LTextField::FindFieldEditor(view(), 71), nullptr);
    EXPECT_EQ(LTextField::FindFieldEditor(view(), 72), nullptr); // a button
    // Focus in a multi-line editor belongs to no text field.
    ASSERT_TRUE(native->MakeFirstResponder(editor));
    EXPECT_EQ(LTextField::FindFieldEditor(view(), 70), nullptr);
}

} // namespace
