// Every accessor against a missing id and against a control of another
// class: setters change nothing, index getters give -1, counts, states and
// values 0, text getters an emptied buffer (the families' own exceptions
// named in the table).

#include "platform/ui/controls.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/edit_view.h"
#include "toolkit/controls/hyper_link.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/tab_view.h"
#include "toolkit/window/frames/scroll_view.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

// Two table-driven tests send calls to three ids in one window: an id nothing was created with, a
// separator and a label. The fixture gives each test a fresh window holding just those two
// controls. The getter test turns each answer into a string and compares it with the table's; the
// setter test notes the window's state, runs the whole table and compares the state afterwards.
// Entries receive both the window and its view, because some accessors are addressed through one
// and some through the other.
constexpr int32_t kMissing = 999, kSeparator = 5, kLabel = 6;

class AccessorContract : public ToolkitUi
{
protected:
    void SetUp() override
    {
        // The base fixture starts first here and ends last in TearDown, so the window lives
        // entirely between the two.
        ToolkitUi::SetUp();
        win = std::make_unique<RecordingWindow>();
        win->Open({100, 100, 400, 300});
        LSeparator::CreateAt(win.get(), kSeparator, 10, 10, 100);
        LTextStatic::CreateAt(win.get(), kLabel, "Label", {}, 10, 30, 100, 17);
    }
    void TearDown() override
    {
        // Destroyed by hand: left to the member's own destructor, the window would go only with
        // the fixture object, after the base TearDown had already run.
        win.reset();
        ToolkitUi::TearDown();
    }
    // Borrowed from win, so it must not be used once TearDown has reset the window.
    platform::View* view() { return win->view.get(); }
    std::unique_ptr<RecordingWindow> win;
};

// A text getter's result: "null", or the buffer's text.
std::string Text(const char* result, const char* buffer)
{
    // Building a string from a null pointer is undefined, so null becomes a word. A pointer that
    // is not the caller's buffer is reported without being read. An expected "" therefore means
    // two things: the getter returned the buffer it was given, and it emptied it. A getter that
    // returned the buffer untouched would yield "stale".
    return result ? (result == buffer ? std::string(buffer) : "other pointer") : "null";
}

TEST_F(AccessorContract, GettersOnAMissingOrForeignControl)
{
    using Get = std::function<std::string(LWindow*, platform::View*, int32_t, char*)>;
    // Answers of type int, pointer and text all become strings, so one table and one comparison
    // serve them all. A new getter needs only a row here, with its numbers passed through
    // std::to_string.
    struct Case
    {
        const char* name;
        Get get;
        const char* expected;
    } cases[] = {
        {"LButton::GetState",
         [](LWindow*, platform::View* v, int32_t id, char*) { return std::to_string(LButton::GetState(v, id)); },
         "0"},
        {"LButton::GetIdealWidth",
         [](LWindow* w, platform::View*, int32_t id, char*) {
             return std::to_string(LButton::GetIdealWidth(w, id));
         },
         "0"},
        {"LControl::GetTextLength",
         [](LWindow* w, platform::View*, int32_t id, char*) {
             return std::to_string(LControl::GetTextLength(w, id));
         },
         "0"},
        {"LPullDownList::AddItem",
         [](LWindow*, platform::View* v, int32_t id, char*) {
             return std::to_string(LPullDownList::AddItem(v, id, "a"));
         },
         "-1"},
        {"LPullDownList::InsertItem",
         [](LWindow*, platform::View* v, int32_t id, char*) {
             return std::to_string(LPullDownList::InsertItem(v, id, "a", 0));
         },
         "-1"},
        // The one count that answers -1.
        {"LPullDownList::GetItemCount",
         [](LWindow*, platform::View* v, int32_t id, char*) {
             return std::to_string(LPullDownList::GetItemCount(v, id));
         },
         "-1"},
        {"LPullDownList::GetSelectedIndex",
         [](LWindow*, platform::View* v, int32_t id, char*) {
             return std::to_string(LPullDownList::GetSelectedIndex(v, id));
         },
         "-1"},
        {"LPullDownList::FindItem",
         [](LWindow*, platform::View* v, int32_t id, char*) {
             return std::to_string(LPullDownList::FindItem(v, id, "a"));
         },
         "-1"},
        {"LPullDownList::FindItemWithData",
         [](LWindow*, platform::View* v, int32_t id, char*) {
             return std::to_string(LPullDownList::FindItemWithData(v, id, 7));
         },
         "-1"},
        {"LPullDownList::GetItemData",
         [](LWindow*, platform::View* v, int32_t id, char*) {
             return std::to_string(LPullDownList::GetItemData(v, id, 0));
         },
         "0"},
        {"LPullDownList::GetItemText",
         [](LWindow*, platform::View* v, int32_t id, char* b) {
             return Text(LPullDownList::GetItemText(v, id, 0, b), b);
         },
         ""},
        {"LPullDownList::GetSelectedText",
         [](LWindow* w, platform::View*, int32_t id, char* b) {
             return Text(LPullDownList::GetSelectedText(w, id, b), b);
         },
         ""},
        {"LComboBox::AddItem",
         [](LWindow*, platform::View* v, int32_t id, char*) {
             return std::to_string(LComboBox::AddItem(v, id, "a"));
         },
         "-1"},
        {"LComboBox::GetSelectedIndex",
         [](LWindow*, platform::View* v, int32_t id, char*) {
             return std::to_string(LComboBox::GetSelectedIndex(v, id));
         },
         "-1"},
        {"LComboBox::GetText",
         [](LWindow*, platform::View* v, int32_t id, char* b) { return Text(LComboBox::GetText(v, id, b), b); },
         ""},
        // Null when there is no text field with the id, the buffer emptied.
        {"LTextField::GetText",
         [](LWindow* w, platform::View*, int32_t id, char* b) {
             // "null" alone would not tell whether the buffer was emptied, so its text is appended
             // after a bar. The buffer is read after the call has run: null with an emptied buffer
             // gives "null|", null with an untouched one gives "null|stale". The 260 must match
             // the size of the buffer declared in the loop below.
             return Text(LTextField::GetText(w, id, b, 260), b) + "|" + b;
         },
         "null|"},
        {"LTextField::GetInt",
         [](LWindow* w, platform::View*, int32_t id, char*) { return std::to_string(LTextField::GetInt(w, id)); },
         "0"},
        {"LScrollBar::GetPos",
         [](LWindow*, platform::View* v, int32_t id, char*) { return std::to_string(LScrollBar::GetPos(v, id)); },
         "0"},
        {"LScrollBar::GetPageSize",
         [](LWindow*, platform::View* v, int32_t id, char*) {
             return std::to_string(LScrollBar::GetPageSize(v, id));
         },
         "0"},
        {"LTrackBar::GetValue",
         [](LWindow*, platform::View* v, int32_t id, char*) {
             return std::to_string(LTrackBar::GetValue(v, id));
         },
         "0"},
        {"LInputUpDown::GetValue",
         [](LWindow*, platform::View* v, int32_t id, char*) {
             return std::to_string(LInputUpDown::GetValue(v, id));
         },
         "0"},
        {"LVolumeSlider::GetLevel",
         [](LWindow*, platform::View* v, int32_t id, char*) {
             return std::to_string(LVolumeSlider::GetLevel(v, id));
         },
         "0"},
        {"LTabView::GetTabLabel",
         [](LWindow*, platform::View* v, int32_t id, char*) { return LTabView::GetTabLabel(v, id, 0); }, ""},
        {"LEditView::Find",
         [](LWindow*, platform::View* v, int32_t id, char*) {
             // The pointer is reduced to a word, since its value could not stand in the table.
             return std::string(LEditView::Find(v, id) ? "found" : "null");
         },
         "null"},
        {"LTextField::FindFieldEditor",
         [](LWindow*, platform::View* v, int32_t id, char*) {
             return std::string(LTextField::FindFieldEditor(v, id) ? "found" : "null");
         },
         "null"},
    };
    for (int32_t id : {kMissing, kSeparator, kLabel})
        for (const Case& c : cases) {
            char buffer[260];
            // Refilled before every call, so an earlier getter that emptied the buffer cannot hide
            // a later one that leaves it alone.
            std::strcpy(buffer, "stale");
            // EXPECT rather than ASSERT, so one wrong accessor does not hide the rest of the
            // table; the message names the accessor and the id. The std::string on the left makes
            // this a comparison of text, not of pointers.
            EXPECT_EQ(c.get(win.get(), view(), id, buffer), c.expected) << c.name << " on id " << id;
        }
    // A null view or window is a missing control too.
    char buffer[260] = "stale";
    EXPECT_EQ(LPullDownList::GetSelectedIndex(nullptr, 1), -1);
    // Without the bar used in the table, this result covers only the returned pointer, so the
    // emptied buffer gets its own check on the next line.
    EXPECT_EQ(Text(LTextField::GetText(nullptr, 1, buffer, sizeof buffer), buffer), "null");
    EXPECT_STREQ(buffer, "");
}

TEST_F(AccessorContract, SettersOnAMissingOrForeignControlChangeNothing)
{
    using Set = std::function<void(LWindow*, platform::View*, int32_t)>;
    // The wrappers give setters of different signatures one type. Values are chosen to be visible
    // if they land on the wrong control: the text "x", for one, differs from the label's "Label",
    // so a text setter that reached the label would fail the text check at the end.
    const Set setters[] = {
        [](LWindow*, platform::View* v, int32_t id) { LButton::SetText(v, id, "x"); },
        [](LWindow*, platform::View* v, int32_t id) { LButton::SetState(v, id, 1); },
        [](LWindow* w, platform::View*, int32_t id) { LButton::SetToggled(w, id, true); },
        [](LWindow* w, platform::View*, int32_t id) { LButton::SetCommandUp(w, id, 77); },
        [](LWindow*, platform::View* v, int32_t id) { LPullDownList::SetSelectedIndex(v, id, 0); },
        [](LWindow*, platform::View* v, int32_t id) { LPullDownList::DeleteAllItems(v, id); },
        [](LWindow*, platform::View* v, int32_t id) { LPullDownList::AddSeparator(v, id); },
        [](LWindow*, platform::View* v, int32_t id) { LPullDownList::SetItemData(v, id, 0, 9); },
        [](LWindow*, platform::View* v, int32_t id) { LComboBox::SetSelectedIndex(v, id, 0); },
        [](LWindow* w, platform::View*, int32_t id) { LComboBox::SetText(w, id, "x"); },
        [](LWindow*, platform::View* v, int32_t id) { LScrollBar::SetRange(v, id, 100); },
        [](LWindow*, platform::View* v, int32_t id) { LScrollBar::SetPos(v, id, 5); },
        [](LWindow*, platform::View* v, int32_t id) { LTrackBar::SetRange(v, id, 0, 10); },
        [](LWindow*, platform::View* v, int32_t id) { LTrackBar::SetValue(v, id, 5); },
        [](LWindow*, platform::View* v, int32_t id) { LInputUpDown::SetValue(v, id, 3); },
        [](LWindow*, platform::View* v, int32_t id) { LVolumeSlider::SetLevel(v, id, 3); },
        [](LWindow*, platform::View* v, int32_t id) { LGroup::SetTitle(v, id, "x"); },
        [](LWindow*, platform::View* v, int32_t id) { LHyperLink::SetText(v, id, "x"); },
        [](LWindow* w, platform::View*, int32_t id) { LTextField::SetText(w, id, "x"); },
        [](LWindow* w, platform::View*, int32_t id) { LTextField::SetInt(w, id, 4); },
        [](LWindow*, platform::View* v, int32_t id) { LTabView::SelectTab(v, id, 0); },
        [](LWindow*, platform::View* v, int32_t id) { LProgressBar::SetValue(v, id, 0.5); },
    };
    platform::View* separator = LControl::Find(view(), kSeparator);
    // The cast gives access to the label's text and yields null for a control of another type,
    // which the assertion below catches before either pointer is used.
    auto* label = dynamic_cast<platform::TextLabel*>(LControl::Find(view(), kLabel));
    ASSERT_TRUE(separator && label);
    // Copies taken before any setter runs; comparing the controls with themselves afterwards would
    // prove nothing.
    const platform::Rect separatorFrame = separator->Frame(), labelFrame = label->Frame();
    const size_t subviews = view()->Subviews().size();
    int n = 0;
    for (int32_t id : {kMissing, kSeparator, kLabel})
        for (const Set& set : setters) {
            set(win.get(), view(), id);
            ++n;
        }
    // Shows that the loops covered the whole table: 22 setters on 3 ids make 66 calls. The state
    // is compared only after all of them, so a failure below does not say which setter caused it;
    // to find out, move the checks into the loop.
    EXPECT_EQ(n, 3 * int(std::size(setters)));
    // Catches a setter that adds a control for the missing id or removes one of the two present.
    EXPECT_EQ(view()->Subviews().size(), subviews);
    EXPECT_EQ(separator->Frame(), separatorFrame);
    EXPECT_EQ(label->Frame(), labelFrame);
    EXPECT_EQ(label->text, "Label");
    // The count above covers only the view's direct children; this one catches an item or part
    // attached to the separator itself.
    EXPECT_TRUE(separator->Subviews().empty());
    // The log is not cleared after SetUp, so this also requires that opening the window and
    // creating the two controls recorded nothing.
    EXPECT_TRUE(win->log.empty());
}

} // namespace
