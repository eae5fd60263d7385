// Text accessors by id: which settings report a change, text copies cut at
// character boundaries, focus, static-text backgrounds and the transcript
// editor's selection in characters and bytes.

#include "platform/ui/controls.h"
#include "platform/ui/outline_view.h"
#include "platform/ui/object.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/edit_view.h"
#include "toolkit/controls/hyper_link.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <cstring>
#include <string>

namespace {

// Drives the text controls through accessors that take a window or view and a numeric id, and
// compares the answers with the state of the native views behind them. SetUp opens a new window
// for each test, and the tests fill it with controls under small ids. view() and Get() lead to the
// native side of those controls, so a value set through one route can be checked through the
// other. TearDown drops the window before the base class shuts the toolkit down.
class TextAccessors : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        win = std::make_unique<RecordingWindow>();
        win->Open({100, 100, 500, 400});
    }
    void TearDown() override
    {
        win.reset();
        ToolkitUi::TearDown();
    }
    platform::View* view() { return win->view.get(); }
    platform::View* Get(int32_t id) { return LControl::Find(view(), id); }
    std::unique_ptr<RecordingWindow> win;
};

// 129 two-byte characters and a one-byte one: byte 259 falls inside the
// 130th character.
std::string TwoByteText()
{
    // The single leading byte puts each later character on an odd offset: the k-th "é" fills bytes
    // 2k-1 and 2k, counted from 0. The last one ends at byte 258, which makes 259 bytes in all and
    // leaves one byte of a 260-byte buffer for the terminator.
    std::string s = "a";
    for (int i = 0; i < 129; ++i)
        s += "\xC3\xA9"; // é
    return s;
}

TEST_F(TextAccessors, SettingTextReportsItForInputsOnly)
{
    LTextInput::CreateAt(win.get(), 1, 0, 10, 10, 100);
    LTextStatic::CreateAt(win.get(), 2, "Gain", {}, 10, 40, 100, 17);
    LTextInput::CreateAt(win.get(), 3, kTextInputPassword, 10, 70, 100);
    std::vector<int> senders;
    auto token = platform::NotificationCenter::Default().AddObserver(
        kTextInputSetTextNotification, nullptr, [&](const platform::Notification& n) {
            // The cast is unchecked, so the notification has to be posted with the control's view
            // as its sender. The tag is the id the control was created with.
            senders.push_back(static_cast<platform::View*>(n.sender)->Tag());
        });
    // Four sets, one expected report: the plain input, id 1, speaks up. The static text stays
    // silent whichever class sets it, and so does the password input.
    LTextField::SetText(win.get(), 1, "one");
    LTextStatic::SetText(win.get(), 2, "two");
    LTextField::SetText(win.get(), 2, "three");
    LTextField::SetText(win.get(), 3, "secret");
    // The lambda holds a reference to the local vector, so the observer must be gone before the
    // test returns. Left registered, it would write into a dead vector on the next set.
    platform::NotificationCenter::Default().RemoveObserver(token);
    EXPECT_EQ(senders, std::vector<int>{1});
    char buffer[260];
    EXPECT_STREQ(LTextField::GetText(win.get(), 1, buffer, sizeof buffer), "one");
}

TEST_F(TextAccessors, CopiesCutAtACharacterBoundary)
{
    const std::string two = TwoByteText(); // 259 bytes fit 1 + 2 x 129
    // 259 + 2 + 3 = 264 bytes, more than the 260-byte form can hold. The added "é" starts exactly
    // where the text part of such a buffer ends.
    const std::string longer = two + "\xC3\xA9xyz";
    LTextStatic::CreateAt(win.get(), 1, longer.c_str(), {}, 0, 0, 100, 17);
    LButton::CreateCheckBox(win.get(), 2, longer.c_str(), 0, 20, 100, 18);
    LHyperLink::CreateAt(win.get(), 3, longer.c_str(), "https://example.org", 0, 0, 40, 100, 17);
    LTextInput::CreateAt(win.get(), 4, 0, 0, 60, 100);
    LTextField::SetText(win.get(), 4, longer.c_str());
    // One byte short: the last character does not fit and goes whole.
    const std::string cut258 = two.substr(0, 257);
    struct Case
    {
        const char* name;
        int32_t id;
        size_t size; // 0: the 260-byte form
        std::string expected;
    } cases[] = {
        {"static text", 1, 0, two},
        {"button title", 2, 0, two},
        {"link", 3, 0, two},
        {"input, 260", 4, 260, two},
        {"input, 259", 4, 259, cut258},
        {"input, size 1", 4, 1, ""},
        // A caller's larger buffer takes the whole text.
        {"input, 400", 4, 400, longer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[400];
        // With no zero byte in the buffer beforehand, the terminator has to come from the call
        // itself, also for size 1, where it is all that is written.
        std::memset(buffer, 'x', sizeof buffer);
        // The form without a size is expected to stop at 260 bytes although this buffer has 400.
        // The field form goes by the size it is given, so 400 takes all 264 bytes.
        const char* r = c.size ? LTextField::GetText(win.get(), c.id, buffer, c.size)
                               : LControl::GetText(win.get(), c.id, buffer);
        // The answer has to be the caller's own buffer. The text is then read from that buffer,
        // not from the returned pointer.
        ASSERT_EQ(r, buffer);
        EXPECT_EQ(std::string(buffer), c.expected);
    }
    // Controls without a text of that kind: empty, and null for the field form.
    char buffer[260] = "old";
    LTextInput::CreateAt(win.get(), 5, 0, 0, 90, 100);
    EXPECT_STREQ(LControl::GetText(win.get(), 5, buffer), "");
    // The call before has emptied the buffer. Without a new old text the last check would pass
    // even if the field form wrote nothing.
    std::strcpy(buffer, "old");
    // Id 2 is the check box, which has a title but is no text field.
    EXPECT_EQ(LTextField::GetText(win.get(), 2, buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "");
}

TEST_F(TextAccessors, HasFocusByKind)
{
    LTextInput::CreateAt(win.get(), 1, 0, 10, 10, 100);
    LTextInput::CreateAt(win.get(), 2, 0, 10, 40, 100);
    LEditView::Create(win.get(), 3, LEditFlags{}, 10, 70, 200, 60);
    LTextStatic::CreateAt(win.get(), 4, "Gain", {}, 10, 140, 100, 17);
    // A control that takes the focus without being a text.
    auto picker = platform::MakeRef<platform::OutlineView>(platform::Rect{10, 170, 150, 60});
    // The tag makes the view reachable by id, like the toolkit's own controls. Get(5) in the cases
    // and HasFocus(5) in the loop both depend on it.
    picker->SetTag(5);
    view()->AddSubview(picker.get());
    platform::Window* native = view()->GetWindow();
    struct Case
    {
        const char* name;
        platform::View* focus;
        std::vector<int> focused; // ids 1..5 answering true
    } cases[] = {
        {"first input", Get(1), {1}},
        {"second input", Get(2), {2}},
        {"editor", LEditView::Find(view(), 3), {3}},
        {"outline", Get(5), {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused focus must stop the test here, or the loop below would be judging the focus
        // left by the previous case.
        ASSERT_TRUE(native->MakeFirstResponder(c.focus));
        ASSERT_EQ(native->FirstResponder(), c.focus);
        std::vector<int> focused;
        // Runs one past the last control, so an id nobody has must answer false as well. The
        // static text, id 4, is asked each time and never expected.
        for (int id = 1; id <= 6; ++id)
            if (LControl::HasFocus(win.get(), id))
                focused.push_back(id);
        EXPECT_EQ(focused, c.focused);
    }
    EXPECT_FALSE(LControl::HasFocus(nullptr, 1));
}

TEST_F(TextAccessors, TransparentBackgroundStopsDrawingAndKeepsTheColour)
{
    LTextStatic::CreateAt(win.get(), 1, "Gain", {}, 10, 10, 100, 17);
    auto* label = dynamic_cast<platform::TextLabel*>(Get(1));
    ASSERT_NE(label, nullptr);
    LGuiColorAlpha red{LRGBColor::FromBytes(200, 10, 20), 128};
    LTextStatic::SetBackground(view(), 1, &red);
    EXPECT_TRUE(label->drawsBackground);
    EXPECT_DOUBLE_EQ(label->backgroundRed, 200 / 255.0);
    // Fully transparent, but with three components that all differ from the red above. The later
    // checks can tell a newly stored colour from one that was left standing.
    LGuiColorAlpha clear{LRGBColor::FromBytes(0, 40, 80), 0};
    LTextStatic::SetBackground(view(), 1, &clear);
    EXPECT_FALSE(label->drawsBackground);
    EXPECT_TRUE(label->hasBackgroundColor);
    EXPECT_DOUBLE_EQ(label->backgroundRed, 0);
    EXPECT_DOUBLE_EQ(label->backgroundGreen, 40 / 255.0);
    EXPECT_DOUBLE_EQ(label->backgroundBlue, 80 / 255.0);
    EXPECT_EQ(label->text, "Gain");
}

TEST_F(TextAccessors, TranscriptSelectionTakesCharactersAndReportsBytes)
{
    LEditView::Create(win.get(), LEditView::kTranscriptId, LEditFlags{}, 10, 10, 300, 80);
    auto* editor = LEditView::Find(view(), LEditView::kTranscriptId);
    ASSERT_NE(editor, nullptr);
    // "é" 2 bytes, "€" 3 bytes, "𝄞" a surrogate pair of 4 bytes.
    editor->setText("a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E" "b");
    // 1 + 1 + 1 + 2 + 1 units, against 1 + 2 + 3 + 4 + 1 = 11 bytes in UTF-8.
    ASSERT_EQ(LEditView::GetTextLength(win.get()), 6); // UTF-16 units
    struct Case
    {
        int from, to;          // characters (UTF-16 units)
        int byteFrom, byteTo;  // what GetSelection reports
    } cases[] = {
        {1, 3, 1, 6},  // "é€"
        {0, 2, 0, 3},  // "aé"
        {3, 5, 6, 10}, // the pair
        {5, 6, 10, 11},
    };
    for (const Case& c : cases) {
        // The two directions use different units, so a pair from GetSelection can't be handed back
        // to SetSelection unless the text before it is plain ASCII. For {3, 5} the bytes before
        // the pair are 1 + 2 + 3 = 6, and the pair's 4 bytes lead to 10.
        LEditView::SetSelection(view(), c.from, c.to);
        EXPECT_EQ(editor->SelectionStart(), size_t(c.from));
        EXPECT_EQ(editor->SelectionEnd(), size_t(c.to));
        // Neither end can be -1 in a correct answer, so an output that was not written shows up.
        int from = -1, to = -1;
        LEditView::GetSelection(view(), &from, &to);
        EXPECT_EQ(from, c.byteFrom) << c.from;
        EXPECT_EQ(to, c.byteTo) << c.to;
    }
    // Equal ends: a caret, one character long after a selection, else empty.
    LEditView::SetSelection(view(), 2, 2);
    EXPECT_EQ(editor->SelectionStart(), 2u);
    EXPECT_EQ(editor->SelectionEnd(), 3u);
    // Removes the selection on the editor itself, so the next caret starts from an empty one and
    // stays 1 to 1.
    editor->SetSelection(0, 0);
    LEditView::SetSelection(view(), 1, 1);
    EXPECT_EQ(editor->SelectionStart(), 1u);
    EXPECT_EQ(editor->SelectionEnd(), 1u);
}

TEST_F(TextAccessors, SelectAllAndResetOnTheFieldBeingTypedIn)
{
    LTextInput::CreateAt(win.get(), 1, 0, 10, 10, 100);
    LTextField::SetText(win.get(), 1, "12x");
    auto* field = dynamic_cast<platform::TextField*>(Get(1));
    // Not being typed in: nothing happens.
    field->SetSelection(1, 1);
    LTextField::SelectAllText(win.get(), 1);
    EXPECT_EQ(field->SelectionEnd(), 1u);
    view()->GetWindow()->MakeFirstResponder(field);
    LTextField::SelectAllText(win.get(), 1);
    EXPECT_EQ(field->SelectionStart(), 0u);
    EXPECT_EQ(field->SelectionEnd(), 3u);
    // Only the equality of both ends is required, not the side on which the caret lands.
    LTextField::ResetSelection(win.get(), 1);
    EXPECT_EQ(field->SelectionStart(), field->SelectionEnd());
    EXPECT_EQ(field->StringValue(), "12x");
}

TEST_F(TextAccessors, AStaticTextTallerThan24PointsDrawsWrapped)
{
    struct Case
    {
        const char* text;
        // The height limit is inclusive, so 24 still gives one line and 25 does not. Height alone
        // is not enough: at 17 points a text too wide for its label wraps, and an empty text does
        // not count as one line either.
        double width, height;
        bool oneLine;
    } cases[] = {
        {"Gain", 100, 17, true},
        {"Gain", 100, 24, true},
        {"Gain", 100, 25, false}, // wrapped from the top, not centred
        {"A text far wider than its forty points", 40, 17, false},
        {"", 100, 17, false},
    };
    for (const Case& c : cases) {
        // The rule is asked of a bare label with no window or id, so it depends on nothing but the
        // label's frame and its text.
        platform::TextLabel label(platform::Rect{0, 0, c.width, c.height});
        label.text = c.text;
        EXPECT_EQ(platform::DrawsOnOneLine(label), c.oneLine) << c.text << " " << c.height;
    }
}

} // namespace
