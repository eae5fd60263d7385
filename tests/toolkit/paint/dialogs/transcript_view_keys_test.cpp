// The transcript view's keys: Return and Escape as OK and Cancel, Tab and the
// arrows moving the focus, each left to a focused child that asks for it,
// key-ups taken without effect; and the embedded form stopping its threads.

#include "tests/toolkit/paint/views/views_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/dialogs/transcript_view_keys.h"
#include "toolkit/paint/widgets/control_views.h"
#include "toolkit/window/base/command_routing.h"
#include "core/threads/thread.h"
#include "platform/ui/event_keys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;
using viewtest::LogView;

// Stands in for a real transcript view: the two validation answers are plain switches, and
// commands are written down by name instead of being carried out, so a case can compare exactly
// what a key sent.
class KeyView : public LTranscriptKeyView
{
public:
    bool ValidateOK() override { return okAllowed; }
    bool ValidateCancel() override { return cancelAllowed; }
    void OnStandardCommand(int32_t command, uint64_t) override
    {
        // A command that is neither OK nor Cancel is still recorded, so an unexpected one makes
        // the comparison fail instead of passing unseen.
        commands.push_back(command == kCmdOK ? "ok" : command == kCmdCancel ? "cancel" : "other");
    }
    bool okAllowed = true, cancelAllowed = true;
    std::vector<std::string> commands;
};

class TranscriptKeys : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        win.Open({100, 100, 400, 300});
        AddPaintControlHost(&win, 7);
        view = std::make_unique<KeyView>();
        // The id must be the one the paint control was just added with, and the window must be
        // open before the view is attached to it.
        view->AttachToHost(&win, 7);
        // a and c want nothing; b (a text field) wants Return, Tab and the arrows.
        for (const char* name : {"a", "b", "c"}) {
            // Ids run from 1 because the size is read before the push below: a gets 1, b gets 2, c
            // gets 3.
            LogView* v = view->AddChild<LogView>(int32_t(children.size() + 1), &log, name);
            const bool wants = std::string(name) == "b";
            // A question is answered by writing 1 into the byte the message points at and
            // returning kHandled. All three children accept the focus, otherwise Tab could not
            // reach them; only b also claims Return, Tab and the arrows. Other messages go to the
            // base class handling.
            v->onEvent = [wants, v](LTypedValue& m) -> uint32_t {
                if (m.code == kCanTakeFocus || (wants && (m.code == kWantsReturn || m.code == kWantsTab ||
                                                          m.code == kWantsArrows))) {
                    *static_cast<uint8_t*>(m.Pointer()) = 1;
                    return kHandled;
                }
                return v->LView::HandleEvent(m);
            };
            // Each child takes whatever input reaches it, so a key passed down to a child comes
            // back as handled.
            v->onInput = [](LTypedValue&) { return kHandled; };
            children.push_back(v);
        }
    }
    void TearDown() override
    {
        // The view lets go of its host while the window still exists. Only then are the view and
        // the window destroyed, with the fixture's own teardown last.
        view->DetachFromHost();
        view.reset();
        if (win.IsAlive())
            win.DestroyWindow();
        ToolkitUi::TearDown();
    }
    std::string Focused() const
    {
        // The focus is held as a handle, so it is matched against each child's handle and turned
        // into a letter: index 1 gives "b". "-" means that none of the three has it.
        for (size_t i = 0; i < children.size(); ++i)
            if (view->focusChild == children[i]->handle)
                return std::string(1, char('a' + i));
        return "-";
    }
    // Whether the focused child saw the key.
    bool ChildGotKey() const
    {
        // The text may stand anywhere in a line. The log is emptied before each key, so a match
        // belongs to the key under test.
        for (const std::string& line : log)
            if (line.find(" in 980") != std::string::npos)
                return true;
        return false;
    }

    RecordingWindow win;
    std::unique_ptr<KeyView> view;
    std::vector<LogView*> children;
    std::vector<std::string> log;
};

TEST_F(TranscriptKeys, KeysGoToTheChildThatWantsThemElseOkCancelOrTheFocus)
{
    const uint32_t shift = kLKeyShift;
    struct Case
    {
        const char* what;
        int focus; // child index
        uint32_t message;
        uint8_t key;
        uint32_t modifiers;
        bool okAllowed;
        const char* command; // "" none
        const char* focusAfter;
        bool child;
        bool handled;
    } cases[] = {
        {"Return sends OK", 0, kKeyDown, platform::kKeyReturn, 0, true, "ok", "a", false, true},
        {"Return refused by the OK test", 0, kKeyDown, platform::kKeyReturn, 0, false, "", "a", false, true},
        {"Return in the child that wants it", 1, kKeyDown, platform::kKeyReturn, 0, true, "", "b", true, true},
        {"Return up is taken without effect", 0, kKeyUp, platform::kKeyReturn, 0, true, "", "a", false, true},
        {"Escape sends Cancel even from the child", 1, kKeyDown, platform::kKeyEscape, 0, true, "cancel", "b", false, true},
        {"Escape up", 0, kKeyUp, platform::kKeyEscape, 0, true, "", "a", false, true},
        {"Tab moves on", 0, kKeyDown, platform::kKeyTab, 0, true, "", "b", false, true},
        {"Shift+Tab moves back", 2, kKeyDown, platform::kKeyTab, shift, true, "", "b", false, true},
        {"Tab in the child that wants it", 1, kKeyDown, platform::kKeyTab, 0, true, "", "b", true, true},
        {"Tab up", 0, kKeyUp, platform::kKeyTab, 0, true, "", "a", false, true},
        {"Right moves on", 0, kKeyDown, platform::kKeyRight, 0, true, "", "b", false, true},
        {"Down moves on", 0, kKeyDown, platform::kKeyDown, 0, true, "", "b", false, true},
        {"Left moves back", 2, kKeyDown, platform::kKeyLeft, 0, true, "", "b", false, true},
        {"Up moves back", 2, kKeyDown, platform::kKeyUp, 0, true, "", "b", false, true},
        {"arrows in the child that wants them", 1, kKeyDown, platform::kKeyLeft, 0, true, "", "b", true, true},
        {"arrow up", 2, kKeyUp, platform::kKeyLeft, 0, true, "", "c", false, true},
        {"Shift+Left is no navigation key", 2, kKeyDown, platform::kKeyLeft, shift, true, "", "c", true, true},
        {"a letter goes to the child", 0, kKeyDown, 0, 0, true, "", "a", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The focus is set before the log is cleared, so messages caused by moving it here are not
        // mistaken for the key.
        children[size_t(c.focus)]->SetFocus(children[size_t(c.focus)]->handle, true);
        log.clear();
        view->commands.clear();
        view->okAllowed = c.okAllowed;
        // The key byte goes into the top eight bits, with the modifiers combined in below. When a
        // case has no key byte, the character x fills the low bits instead: the letter case gives
        // 0x78, while Return gives its key byte shifted left by 24 and no character.
        const LKey key = LKey::Raw((uint32_t(c.key) << 24) | c.modifiers | (c.key == 0 ? 'x' : 0));
        LTypedValue m(c.message, key.code, 0);
        EXPECT_EQ(view->OnInput(m), kHandled);
        // An empty expectation becomes an empty list, so a case also fails when a command is sent
        // that should not have been, or when one is sent twice.
        EXPECT_EQ(view->commands, c.command[0] ? std::vector<std::string>{c.command} : std::vector<std::string>{});
        EXPECT_EQ(Focused(), c.focusAfter);
        EXPECT_EQ(ChildGotKey(), c.child);
    }
}

// Counts living thread objects, not running loops: the constructor adds one and the destructor
// takes it away. A count of zero therefore proves deletion and not merely that Run returned.
class CountingThread : public LDetachedThread
{
public:
    explicit CountingThread(std::atomic<int>* alive) : alive_(alive) { ++*alive_; }
    ~CountingThread() override { --*alive_; }
    void Run() override
    {
        // Run ends only by cancellation, so the thread cannot finish by itself and make the
        // teardown look right.
        while (!IsCancelled())
            Sleep(5);
    }

private:
    std::atomic<int>* alive_;
};

TEST(TranscriptKeyViewTeardown, TheEmbeddedViewStopsItsThreadsFirst)
{
    // Declared outside the inner block because the threads keep a pointer to it and their
    // destructors write to it while the view goes.
    std::atomic<int> alive{0};
    {
        auto view = std::make_unique<LEmbeddedTranscriptView<LTranscriptKeyView>>();
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE((new CountingThread(&alive))->StartDetached(&view->detachedThreads, 20));
        // This holds without waiting for the threads to get going, since the count rises in the
        // constructor.
        EXPECT_EQ(alive.load(), 2);
        view.reset();
    }
    // Read straight after the reset with no wait, so the view's destruction must itself have
    // waited for both threads.
    EXPECT_EQ(alive.load(), 0) << "stopped, joined and deleted with the view";
}

} // namespace
