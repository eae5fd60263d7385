/*
 * Runs layout dialogs from start to finish: creation from a record, layout, the modal loop, the
 * answer and the cleanup. A record carries size, title, close box and a build function; creating
 * the dialog calls that function, and OnReady then runs the test's script inside the loop. The
 * script must end the dialog, or the run would not return. What is true only during the loop is
 * copied to locals there and checked afterwards, since the native window is gone by then. Nested
 * message boxes and progress tasks are tracked through the menu suspension count, which must come
 * back to 0.
 */
#include "toolkit/window/dialogs/dialog.h"

#include "platform/ui/alert.h"
#include "platform/ui/controls.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window_manager.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/modal_loop.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

constexpr int32_t kLabelId = 200;

// What the build function lays out: one static text of this minimum size.
int32_t gLabelWidth = 100, gLabelHeight = 21;
// Counts calls of the build function, to show whether a run built its controls anew.
int gBuilds = 0;

// The label's size comes from globals because the record holds only the function and has no place
// for test data. The checks on x, y and create fix what a build function can expect to be called
// with.
void BuildLabelDialog(LWindow* window, int x, int y, bool create)
{
    ++gBuilds;
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(create);
    auto* dialog = static_cast<LLayoutWindow*>(window);
    LTextStatic::CreateStyled(window, kLabelId, "Normalize to -1 dB", {});
    LSeparator::Create(window, kDialogSeparatorId);
    AddOkCancelHelpButtons(window, "Apply");
    // Adds its row straight to the root table without resetting it, so the label starts from the
    // table's default margins.
    dialog->rootTable.BeginRow();
    dialog->rootTable.AddControl(kLabelId, gLabelWidth, gLabelHeight, 0, 0);
    dialog->rootTable.EndRow();
}

// A dialog whose OnReady (inside its modal loop) runs the test's script.
struct ScriptedDialog : LLayoutWindow
{
    std::vector<std::string> log;
    std::function<void(ScriptedDialog&)> onReady;
    std::function<void(ScriptedDialog&)> onCreate;
    void Create() override
    {
        log.push_back("create");
        if (onCreate)
            onCreate(*this);
    }
    // The entry records whether inModalLoop was already set, so the log proves that the script
    // runs inside the loop.
    void OnReady() override
    {
        log.push_back(inModalLoop ? "ready in loop" : "ready outside");
        if (onReady)
            onReady(*this);
    }
    void OnDestroy() override { log.push_back("destroy"); }
    // Gives null both for an unknown id and for a control that is not a button.
    platform::Button* ButtonWithId(int32_t id)
    {
        return dynamic_cast<platform::Button*>(LControl::Find(view.get(), id));
    }
};

// Returned by value and usually passed on as a temporary, which lives until the run it is passed
// to has returned.
LDialogGenData Record(int w, int h, const char* title = "Normalize", bool closable = true)
{
    LDialogGenData record;
    SetDialogGenData(&record, w, h, title, closable, BuildLabelDialog);
    return record;
}

// The globals are set back before each test because the size test changes them and the run count
// must start at 0.
class DialogTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        gLabelWidth = 100;
        gLabelHeight = 21;
        gBuilds = 0;
    }
};

TEST_F(DialogTest, RecordDialogRunsModallyAndIsDestroyedBeforeReturning)
{
    ScriptedDialog dialog;
    // Starts at a value the count cannot have, so a script that never ran fails the check below.
    int suspensionInLoop = -1;
    bool wasModal = false, wasVisible = false;
    std::string title;
    dialog.onReady = [&](ScriptedDialog& d) {
        suspensionInLoop = MenuSuspensionCount();
        // The dialog's own native window has to be the modal one, not just some window.
        wasModal = platform::Application::Shared().ModalWindow() == d.nsWindow.get();
        wasVisible = d.nsWindow->IsVisible() && d.isOpen;
        title = d.nsWindow->Title();
        d.ButtonWithId(kCmdOK)->PerformClick();
    };
    EXPECT_TRUE(dialog.RunDialog(nullptr, Record(300, 120)));
    EXPECT_EQ(gBuilds, 1);
    EXPECT_EQ(suspensionInLoop, 1);
    EXPECT_EQ(MenuSuspensionCount(), 0);
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(wasVisible);
    EXPECT_EQ(title, "Normalize");
    // The order matters: destruction comes after the loop and before RunDialog returns, since the
    // log is read right after it.
    EXPECT_EQ(dialog.log, (std::vector<std::string>{"create", "ready in loop", "destroy"}));
    EXPECT_FALSE(dialog.IsAlive());
    // The click's end-of-edit reset may hold the native window for one turn.
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
    EXPECT_TRUE(platform::Application::Shared().Windows().empty());
    EXPECT_EQ(dialog.rootTable.FirstRow(), nullptr) << "the layout rows go with the run";
    // The object remembers how it was made even after its window has gone.
    EXPECT_TRUE(dialog.fromDialogRecord);
}

TEST_F(DialogTest, OnlyOkAnswersTrue)
{
    struct Case
    {
        const char* how;
        std::function<void(ScriptedDialog&)> end;
        bool result;
    } cases[] = {
        {"OK button", [](ScriptedDialog& d) { d.ButtonWithId(kCmdOK)->PerformClick(); }, true},
        {"Return", [](ScriptedDialog&) { platform::headless::KeyDown(platform::kKeyReturn); }, true},
        {"Cancel button", [](ScriptedDialog& d) { d.ButtonWithId(kCmdCancel)->PerformClick(); }, false},
        {"Escape", [](ScriptedDialog&) { platform::headless::KeyDown(platform::kKeyEscape); }, false},
        {"close box", [](ScriptedDialog& d) { d.nsWindow->PerformClose(); }, false},
        {"other code", [](ScriptedDialog& d) { d.EndDialog(FourCharCode("yes!")); }, false},
    };
    // A new dialog for each case, so no ending can lean on the state left by the one before. The
    // last case ends with a code that is neither OK nor Cancel, which shows that true means
    // exactly kCmdOK.
    for (const auto& c : cases) {
        ScriptedDialog dialog;
        dialog.onReady = c.end;
        EXPECT_EQ(dialog.RunDialog(nullptr, Record(300, 120)), c.result) << c.how;
        EXPECT_FALSE(dialog.IsAlive()) << c.how;
    }
}

TEST_F(DialogTest, ClientSizeIsTheLargerOfRecordAndLayoutPlusTheButtonArea)
{
    struct Case
    {
        double scale;
        int recordW, recordH;
        int32_t labelW, labelH;
        int clientW, clientH;
    } cases[] = {
        // Button area at scale 1: round(1.23 x 17) + round(0.94 x 17) = 21 + 16.
        {1.0, 300, 120, 100, 21, 300, 120}, {1.0, 50, 20, 100, 21, 100, 58}, // the layout's minimum wins
        {1.0, 300, 40, 100, 60, 300, 97},   // the height always includes the buttons
        {2.0, 300, 120, 100, 21, 600, 240}, // points x the backing scale
        {2.0, 20, 10, 100, 40, 100, 114},   // 2 x (21 + 16) + 40
    };
    // Width and height are chosen separately. A 50 x 20 record with a 100 x 21 label gives the
    // label's width 100 and 21 + 37 = 58 for the height. The record is in points and is scaled,
    // while the label's minimum is already in pixels: at scale 2 a label 100 wide stays 100 and
    // beats 2 x 20 = 40.
    for (const auto& c : cases) {
        // Set before the dialog is constructed, because the cell size that the button area is
        // worked out from is taken then.
        platform::headless::SetScreens({1920, 1080}, c.scale);
        gLabelWidth = c.labelW;
        gLabelHeight = c.labelH;
        ScriptedDialog dialog;
        ASSERT_TRUE(dialog.CreateFromGenData(Record(c.recordW, c.recordH)));
        int w, h;
        dialog.GetSize(&w, &h);
        EXPECT_EQ(w, c.clientW) << c.scale << " " << c.recordW << "x" << c.recordH;
        EXPECT_EQ(h, c.clientH) << c.scale << " " << c.recordW << "x" << c.recordH;
        dialog.DestroyWindow();
    }
}

TEST_F(DialogTest, RecordSetsTitleCloseBoxAndButtonRow)
{
    ScriptedDialog dialog;
    ASSERT_TRUE(dialog.CreateFromGenData(Record(300, 120, "Rock & Roll.wav", false)));
    EXPECT_EQ(dialog.nsWindow->Title(), "Rock & Roll.wav");
    // Only the close box is missing; the title bar stays.
    EXPECT_EQ(dialog.nsWindow->Style() & platform::kStyleClosable, 0u);
    EXPECT_TRUE(dialog.nsWindow->Style() & platform::kStyleTitled);
    EXPECT_EQ(dialog.ButtonWithId(kCmdOK)->title, "Apply");
    EXPECT_EQ(dialog.ButtonWithId(kCmdOK)->keyEquivalent, "\r");
    EXPECT_EQ(dialog.ButtonWithId(kCmdCancel)->keyEquivalent, "\x1b");
    ASSERT_NE(dialog.ButtonWithId(kCmdHelp), nullptr);

    // OK at the right, Cancel left of it, Help at the left, all on one row
    // above the bottom margin; the separator across the width above them.
    int x, y, w, h, cx, cy, cw, ch, hx, hy, hw, hh, sx, sy, sw, sh;
    GetControlRect(&dialog, kCmdOK, &x, &y, &w, &h);
    GetControlRect(&dialog, kCmdCancel, &cx, &cy, &cw, &ch);
    GetControlRect(&dialog, kCmdHelp, &hx, &hy, &hw, &hh);
    GetControlRect(&dialog, kDialogSeparatorId, &sx, &sy, &sw, &sh);
    EXPECT_GT(x, 150) << "OK at the right";
    EXPECT_LE(x + w, 300);
    EXPECT_LE(y + h, 120);
    // The button area is 37 pixels here, so the row must start below 120 - 37 - 4 = 79, with 4
    // pixels of slack for the button's frame.
    EXPECT_GT(y, 120 - dialog.GetButtonAreaHeight() - 4);
    EXPECT_LE(cx + cw, x) << "Cancel left of OK";
    EXPECT_EQ(cy, y);
    EXPECT_LT(hx, cx) << "Help at the left";
    EXPECT_LT(hx, 20);
    EXPECT_EQ(hy, y);
    // Leaves room for a margin of two 8-pixel cells at each side, so at least 268 of the 300
    // pixels.
    EXPECT_GE(sw, 300 - 2 * 16);
    EXPECT_LT(sy, y);
    // The label laid out by the root table above the button area.
    int lx, ly, lw, lh;
    GetControlRect(&dialog, kLabelId, &lx, &ly, &lw, &lh);
    EXPECT_EQ(lw, 100);
    EXPECT_GE(ly, 0);
    // The label must end at or above 120 - 37 = 83, where the button area begins.
    EXPECT_LE(ly + lh, 120 - dialog.GetButtonAreaHeight());
    dialog.DestroyWindow();
}

TEST_F(DialogTest, SetTitleShowsTheTextAsGivenWithBadBytesReplaced)
{
    ScriptedDialog dialog;
    ASSERT_TRUE(dialog.CreateFromGenData(Record(300, 120)));
    // Ampersands and tabs are no mnemonics in a title; bytes that are not
    // UTF-8 show as U+FFFD and the rest of the name stays.
    struct Case
    {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Rock & Roll.wav", "Rock & Roll.wav"},
        {"A && B\tC", "A && B\tC"},
        {"take\xff\xfe"
         "2.wav",
         "take\xef\xbf\xbd\xef\xbf\xbd"
         "2.wav"},
        {"caf\xc3\xa9 \xc3(.wav", "caf\xc3\xa9 \xef\xbf\xbd(.wav"},
        {"", ""},
    };
    // Each bad byte is replaced on its own, so 0xff 0xfe gives two marks. In the fourth case 0xc3
    // opens a two-byte character but a bracket follows: only the 0xc3 is replaced and the bracket
    // is kept.
    for (const Case& c : cases) {
        dialog.SetTitle(c.text);
        EXPECT_EQ(dialog.nsWindow->Title(), c.shown) << c.text;
        // The dialog's own copy keeps the bytes as given; only the native title is repaired.
        EXPECT_EQ(dialog.title, c.text);
    }
    dialog.DestroyWindow();
}

TEST_F(DialogTest, CentredOnTheScreenUnlessCreatePlacedIt)
{
    ScriptedDialog centred;
    platform::Rect frame;
    centred.onReady = [&](ScriptedDialog& d) {
        // Read during the loop, as the native window no longer exists after the run.
        frame = d.nsWindow->Frame();
        d.EndDialog(kCmdCancel);
    };
    centred.RunDialog(nullptr, Record(300, 120));
    platform::Rect area = platform::Screen::All()[0].VisibleFrame();
    // Half a point of tolerance, since a centred origin may be rounded to a whole one.
    EXPECT_NEAR(frame.x + frame.width / 2, area.x + area.width / 2, 0.5);
    EXPECT_NEAR(frame.y + frame.height / 2, area.y + area.height / 2, 0.5);

    ScriptedDialog placed;
    placed.onCreate = [](ScriptedDialog& d) { d.SetRect(40, 50, 300, 150, true); };
    placed.onReady = [&](ScriptedDialog& d) {
        frame = d.nsWindow->Frame();
        d.EndDialog(kCmdCancel);
    };
    placed.RunDialog(nullptr, Record(300, 120));
    EXPECT_DOUBLE_EQ(frame.x, 40);
    // The toolkit's y counts down from the top of the screen and the platform's frame counts up
    // from the bottom. A window placed at y 50 therefore has its top edge at 1080 - 50 = 1030.
    EXPECT_DOUBLE_EQ(frame.y + frame.height, 1080 - 50);
}

TEST_F(DialogTest, RunsAsChildOfItsOwnerAndRestoresAMiniaturisedOwner)
{
    RecordingWindow owner;
    owner.Open({200, 300, 800, 500});
    // A miniaturised owner could not show a child, so running the dialog has to bring it back
    // first.
    owner.nsWindow->Miniaturize();
    ASSERT_TRUE(owner.nsWindow->IsMiniaturized());
    ScriptedDialog dialog;
    platform::Window* parent = nullptr;
    bool ownerVisible = false;
    platform::Rect frame;
    dialog.onReady = [&](ScriptedDialog& d) {
        parent = d.nsWindow->Parent();
        ownerVisible = owner.nsWindow->IsVisible() && !owner.nsWindow->IsMiniaturized();
        frame = d.nsWindow->Frame();
        d.EndDialog(kCmdOK);
    };
    // Created and run in two steps because DoModal is the call that takes the owner and the
    // position.
    ASSERT_TRUE(dialog.CreateFromGenData(Record(300, 120)));
    EXPECT_TRUE(dialog.DoModal(&owner, kPositionOnOwner));
    EXPECT_EQ(parent, owner.nsWindow.get());
    EXPECT_TRUE(ownerVisible);
    platform::Rect o = owner.nsWindow->Frame();
    EXPECT_NEAR(frame.x + frame.width / 2, o.x + o.width / 2, 0.5);
    EXPECT_NEAR(frame.y + frame.height / 2, o.y + o.height / 2, 0.5);
    // The link to the owner lasts only as long as the run.
    EXPECT_TRUE(owner.nsWindow->Children().empty());
}

TEST_F(DialogTest, ADialogEndingItselfInCreateIsNotRun)
{
    ScriptedDialog dialog;
    dialog.onCreate = [](ScriptedDialog& d) { d.EndDialog(kCmdOK); };
    ASSERT_TRUE(dialog.CreateFromGenData(Record(300, 120)));
    // The code was kCmdOK, yet the answer is false because no loop ran. The checks below make sure
    // that giving up early leaves neither a menu suspension nor a modal window behind.
    EXPECT_FALSE(dialog.DoModal(nullptr, kPositionOnScreen));
    EXPECT_EQ(MenuSuspensionCount(), 0);
    EXPECT_EQ(platform::Application::Shared().ModalWindow(), nullptr);
}

TEST_F(DialogTest, AMessageBoxInsideADialogKeepsTheMenusSuspended)
{
    std::vector<int> counts;
    platform::SetAlertPresenter([&](platform::Alert& alert) {
        // Read while the box is up: one suspension from the dialog and one from the box make 2.
        // Back in the dialog it must be 1, not 0, or the menus would come alive under a running
        // dialog.
        counts.push_back(MenuSuspensionCount());
        alert.Respond(platform::kAlertFirstButton);
    });
    ScriptedDialog dialog;
    dialog.onReady = [&](ScriptedDialog& d) {
        LMessageBox box(d.view.get(), "Replace the selection?", "Paste");
        EXPECT_EQ(box.Show(), 1);
        counts.push_back(MenuSuspensionCount());
        d.EndDialog(kCmdOK);
    };
    EXPECT_TRUE(dialog.RunDialog(nullptr, Record(300, 120)));
    platform::SetAlertPresenter(nullptr);
    EXPECT_EQ(counts, (std::vector<int>{2, 1}));
    EXPECT_EQ(MenuSuspensionCount(), 0);
}

TEST_F(DialogTest, TheObjectCanBeRunAgainWithANewWindow)
{
    ScriptedDialog dialog;
    dialog.onReady = [](ScriptedDialog& d) { d.EndDialog(kCmdOK); };
    EXPECT_TRUE(dialog.RunDialog(nullptr, Record(300, 120)));
    EXPECT_TRUE(dialog.RunDialog(nullptr, Record(300, 120)));
    // The second run calls the build function again, so nothing of the first window is reused.
    EXPECT_EQ(gBuilds, 2);
}

TEST_F(DialogTest, RunModalCreatesA400PointWindowForSelfBuildingDialogs)
{
    platform::headless::SetScreens({1920, 1080}, 2.0);
    ScriptedDialog dialog;
    int w = 0, h = 0;
    dialog.onReady = [&](ScriptedDialog& d) {
        d.GetSize(&w, &h);
        d.EndDialog(kCmdCancel);
    };
    // Without a record there is no build function and no size, so the default applies: 400 points
    // x 2 = 800 pixels each way.
    EXPECT_FALSE(dialog.RunModal(nullptr));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 800);
}

// A progress task whose body is the test's.
struct NestedTask : LTaskWorker
{
    std::function<void(NestedTask&)> body;
    // Names no owner, so the owner checked in the test below is one the task found for itself.
    explicit NestedTask(const char* title) : LTaskWorker(nullptr, title, 0) {}
    void Run() override
    {
        if (body)
            body(*this);
    }
};

TEST_F(DialogTest, ProgressWindowsNestInsideADialogWithoutEndingEachOthersSession)
{
    ScriptedDialog dialog;
    std::vector<int> counts;
    bool outerLiveAfterInner = false, outerOwnedByDialog = false, innerOwnedByOuter = false;
    dialog.onReady = [&](ScriptedDialog& d) {
        NestedTask outer("Applying effect");
        outer.body = [&](NestedTask& o) {
            // The task was given no owner, so this shows that it attached itself to the dialog
            // running at that moment; the inner task attaches to the outer one in the same way.
            outerOwnedByDialog = o.owner == &d;
            counts.push_back(MenuSuspensionCount());
            NestedTask inner("Reading");
            inner.body = [&](NestedTask& i) {
                innerOwnedByOuter = i.owner == &o;
                counts.push_back(MenuSuspensionCount());
                // A new task must not start out cancelled because of the sessions around it.
                EXPECT_FALSE(i.IsCancelled());
            };
            inner.RunWithProgress(nullptr);
            // The inner task's end leaves the outer session running.
            outerLiveAfterInner = !o.IsCancelled() && o.session != nullptr &&
                                  platform::Application::Shared().ModalWindow() == o.nsWindow.get();
            counts.push_back(MenuSuspensionCount());
        };
        outer.RunWithProgress(nullptr);
        counts.push_back(MenuSuspensionCount());
        EXPECT_TRUE(d.IsAlive());
        // When the outer task ends, the dialog must be the modal window again, or the click below
        // could not end it properly.
        EXPECT_EQ(platform::Application::Shared().ModalWindow(), d.nsWindow.get());
        d.ButtonWithId(kCmdOK)->PerformClick();
    };
    EXPECT_TRUE(dialog.RunDialog(nullptr, Record(300, 120)));
    EXPECT_TRUE(outerOwnedByDialog);
    EXPECT_TRUE(innerOwnedByOuter);
    EXPECT_TRUE(outerLiveAfterInner);
    // In order: 2 with the outer task inside the dialog, 3 with the inner task added, 2 after the
    // inner one ends and 1 after the outer one. Each level gives back just its own suspension.
    EXPECT_EQ(counts, (std::vector<int>{2, 3, 2, 1}));
    EXPECT_EQ(MenuSuspensionCount(), 0);
}

// A plain TEST, since filling a record needs no window or application.
TEST(DialogGenData, TitleIsCutAtACharacterBoundary)
{
    std::string title(258, 'a');
    // The title is 258 + 2 = 260 bytes. A cut at 259 would leave half of the last character, so
    // the whole character goes and 258 bytes remain.
    title += "\xc3\xa9"; // a two-byte character across the 259-byte limit
    LDialogGenData record;
    // A null build function is fine here because no dialog is made from the record.
    SetDialogGenData(&record, 10, 20, title.c_str(), false, nullptr);
    EXPECT_EQ(strlen(record.title), 258u);
    EXPECT_EQ(record.width, 10);
    EXPECT_EQ(record.height, 20);
    EXPECT_FALSE(record.closable);
}

} // namespace
