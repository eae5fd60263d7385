/*
 * Drives the view dialogs through a small subclass whose hooks write their names to a log, so a
 * test can compare which hooks ran and in what order. Without a host, the tests call OnCreate,
 * HandleEvent and OnChildCommand directly and read endCode, focusChild and the children's bounds.
 * With a host, they attach dialogs to a toolkit window, or run them modally while a run loop timer
 * ends the dialog from inside the blocking call. A command reaches the dialog first, which may ask
 * a validate hook, then record the word as its end code or, for the command dialog, hand it on to
 * the host.
 */
#include "platform/runloop/run_loop.h"
#include "platform/ui/event_keys.h"
#include "platform/ui/headless/inject.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/dialogs/view_dialog.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/paint/widgets/button_views.h"
#include "toolkit/paint/widgets/control_views.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;

constexpr uint32_t kOk = uint32_t(kCmdOK), kCancel = uint32_t(kCmdCancel);

// A dialog of a label, a disabled button and an enabled one (id 3), laid
// out by its table; logs the base's calls in order.
template <class Base>
class SmallDialog : public Base
{
public:
    // Children 1 and 2 are there to be passed over when the focus is chosen. The layout table
    // names child 3 alone, so it is the one whose bounds follow the dialog.
    void BuildLayout() override
    {
        log.push_back("build");
        // Base is a template parameter, so its members are found only through this->.
        this->AddLabelView(1, {0, 0, 10, 10});
        LViewButton* off = this->AddButtonView(2, {0, 0, 10, 10});
        LTypedValue disable(kSetEnabled, 0, 0);
        off->HandleEvent(disable);
        this->AddButtonView(3, {0, 0, 10, 10});
        this->layout.Reset(&this->layoutOwner);
        this->layout.BeginRow();
        this->layout.AddCell(new LControlLayoutViewCell(3, 40, 20, 100, 100));
        this->layout.EndRow();
    }
    void FitToContent() override
    {
        log.push_back("fit");
        // Reads the bounds at the time of the call, so they must be set first: with bounds of 200
        // by 100 the single cell gives button 3 the box {0, 0, 200, 100}.
        this->layout.Place(0, 0, int32_t(this->bounds.Width()), int32_t(this->bounds.Height()));
    }
    bool ValidateOK() override
    {
        log.push_back("validate ok");
        return okAnswer;
    }
    bool ValidateCancel() override
    {
        log.push_back("validate cancel");
        return cancelAnswer;
    }
    void ShowHelp() override { log.push_back("help"); }

    std::vector<std::string> log;
    // Both answers start as yes, so a dialog a test does not configure can end on either word.
    bool okAnswer = true, cancelAnswer = true;
};

// Looks at direct children and returns the first match, or null. The callers dereference the
// result unchecked, so they must ask for an id that BuildLayout adds.
LView* Child(LViewContainer& c, int32_t id)
{
    for (LView* v : c.Children())
        if (v->id == id)
            return v;
    return nullptr;
}

TEST(ViewDialogBase, WithoutAHostUnitsAreZeroAndEndingOnlyRecords)
{
    SmallDialog<LViewDialog> d;
    EXPECT_EQ(d.UnitsToPixelsX(3.0f), 0);
    EXPECT_EQ(d.UnitsToPixelsY(3.0f), 0);
    EXPECT_EQ(d.endCode, LViewDialog::kNoEndCode);

    // Each refusal keeps the dialog open; a yes ends it with its word.
    struct Row
    {
        uint32_t command;
        bool okAnswer, cancelAnswer;
        uint32_t endCode;
        const char* logged;
    } rows[] = {
        {kCancel, true, false, LViewDialog::kNoEndCode, "validate cancel"},
        {kOk, false, true, LViewDialog::kNoEndCode, "validate ok"},
        {uint32_t(kCmdHelp), false, false, LViewDialog::kNoEndCode, "help"},
        {uint32_t(FourCharCode("xtra")), false, false, LViewDialog::kNoEndCode, nullptr},
        {kCancel, true, true, kCancel, "validate cancel"},
        {kOk, true, true, kOk, "validate ok"},
    };
    // A fresh dialog for each row keeps an end code or log entry from carrying over to the next.
    for (const Row& r : rows) {
        SmallDialog<LViewDialog> dialog;
        dialog.okAnswer = r.okAnswer;
        dialog.cancelAnswer = r.cancelAnswer;
        dialog.OnChildCommand(int32_t(r.command), 0);
        EXPECT_EQ(dialog.endCode, r.endCode) << r.command;
        // A null entry stands for an empty log. It is tested first because a std::string must not
        // be built from a null pointer.
        EXPECT_EQ(dialog.log, r.logged ? std::vector<std::string>{r.logged} : std::vector<std::string>{})
            << r.command;
    }
}

TEST(ViewDialogBase, CreationBuildsFocusesTheFirstFocusableChildAndFits)
{
    SmallDialog<LViewDialog> d;
    float b[4] = {0, 0, 200, 100};
    // The record is the four floats x, y, width and height, hence 16 bytes.
    LTypedValue size = LTypedValue::Record(kSetBounds, b, 16);
    // The qualified call skips virtual dispatch, so the bounds are stored without any handling a
    // more derived class adds. The log is then cleared, leaving just what OnCreate does.
    d.LViewContainerScrollable::HandleEvent(size);
    d.log.clear();
    d.OnCreate();
    ASSERT_EQ(d.log.size(), 2u);
    EXPECT_EQ(d.log[0], "build");
    EXPECT_EQ(d.log[1], "fit");
    // The label cannot take the focus and button 2 is disabled.
    EXPECT_EQ(d.focusChild, Child(d, 3)->handle);
    EXPECT_EQ(Child(d, 3)->bounds, (LViewBox{0, 0, 200, 100})) << "the table placed the button";

    // A new size fits again.
    d.log.clear();
    float b2[4] = {0, 0, 300, 80};
    LTypedValue resize = LTypedValue::Record(kSetBounds, b2, 16);
    // This time the call is virtual and reaches the dialog's own handling. The log must hold "fit"
    // alone: a resize does not build the children again.
    d.HandleEvent(resize);
    EXPECT_EQ(d.log, (std::vector<std::string>{"fit"}));
    EXPECT_EQ(Child(d, 3)->bounds, (LViewBox{0, 0, 300, 80}));

    // The command dialog only builds.
    SmallDialog<LViewCommandDialog> c;
    c.OnCreate();
    EXPECT_EQ(c.log, (std::vector<std::string>{"build"}));
    // Index 0 means that no child has the focus, although button 3 could have taken it.
    EXPECT_EQ(LHandleTable<LView>::IndexOf(c.focusChild), 0u);
}

class ViewDialogHosted : public ToolkitUi
{
};

// A host window recording what reaches it, with the dialog's re-entry flag.
struct HostWindow : RecordingWindow
{
    void OnCommand(int command, int extra) override
    {
        // The flag is sampled while the command is being delivered, since it is down again once
        // OnChildCommand returns. With no dialog set, it is recorded as false.
        seen.push_back({command, extra, dialog && dialog->inCommand});
        RecordingWindow::OnCommand(command, extra);
    }
    struct Seen
    {
        int command, extra;
        bool flag;
        bool operator==(const Seen& o) const { return command == o.command && extra == o.extra && flag == o.flag; }
    };
    std::vector<Seen> seen;
    // Borrowed, and must point at the dialog under test before that dialog sends a command.
    LViewWindow* dialog = nullptr;
};

TEST_F(ViewDialogHosted, CommandDialogPassesOtherCommandsToTheHostUnderItsFlag)
{
    HostWindow win;
    win.Open({100, 100, 400, 300});
    AddPaintControlHost(&win, 7);
    SmallDialog<LViewDialog> plain;
    SmallDialog<LViewCommandDialog> command;
    win.dialog = &command;
    command.AttachToHost(&win, 7);
    command.OnChildCommand(4321, 5);
    EXPECT_FALSE(command.inCommand);
    command.OnChildCommand(int32_t(kCmdHelp), 0);
    // Both dialogs use control host 7, so this one leaves before the other attaches.
    command.DetachFromHost();
    win.dialog = &plain;
    plain.AttachToHost(&win, 7);
    plain.OnChildCommand(4321, 5);
    EXPECT_EQ(plain.UnitsToPixelsX(2.5f), 20) << "two and a half 8-pixel characters";
    EXPECT_EQ(plain.UnitsToPixelsY(1.0f), 17);
    plain.DetachFromHost();
    ASSERT_EQ(win.seen.size(), 1u) << "only the command dialog's foreign command reached the host";
    EXPECT_EQ(win.seen[0], (HostWindow::Seen{4321, 5, true}));
    EXPECT_EQ(command.log, (std::vector<std::string>{"help"}));
    if (win.IsAlive())
        win.DestroyWindow();
}

TEST_F(ViewDialogHosted, ModalRunEndsWithTheButtonsWord)
{
    struct Row
    {
        int32_t word;
        bool result;
    } rows[] = {{kCmdOK, true}, {kCmdCancel, false}};
    for (const Row& r : rows) {
        SmallDialog<LViewDialog> d;
        bool hosted = false;
        // Set before the run starts, because RunViewDialogModal does not return until the dialog
        // ends. The captured locals are still alive when the timer fires inside that call.
        platform::RunLoop::AddTimer(10, [&] {
            // Sampled during the run, as the host pointer is null again by the time the call
            // returns.
            hosted = d.host != nullptr;
            // A view inside the dialog sends the word, as its button would.
            d.OnChildCommand(r.word, 0);
        });
        EXPECT_EQ(RunViewDialogModal(&d, nullptr, 30, 6), r.result);
        EXPECT_TRUE(hosted);
        EXPECT_EQ(d.endCode, uint32_t(r.word));
        EXPECT_EQ(d.host, nullptr);
        EXPECT_EQ(d.focusChild, Child(d, 3)->handle) << "focused on creation in the host";
    }
}


TEST_F(ViewDialogHosted, EndsTheHostMakesItselfAreRecordedByTheDialog)
{
    // Escape (a real key at the modal window), the host's own OK and Cancel
    // commands and its close box end the run without a view of the dialog
    // sending the word; the dialog still knows how it ended.
    struct Row
    {
        const char* what;
        std::function<void(LWindow*)> end;
        uint32_t endCode;
        bool result;
    } rows[] = {
        {"Escape", [](LWindow*) { platform::headless::KeyDown(platform::kKeyEscape); }, kCancel, false},
        {"host OK", [](LWindow* h) { h->OnCommand(kCmdOK, 0); }, kOk, true},
        {"host Cancel", [](LWindow* h) { h->OnCommand(kCmdCancel, 0); }, kCancel, false},
        {"close box", [](LWindow* h) { h->Close(); }, kCancel, false},
    };
    for (const Row& r : rows) {
        SmallDialog<LViewDialog> d;
        platform::RunLoop::AddTimer(10, [&] {
            ASSERT_NE(d.host, nullptr);
            r.end(d.host);
        });
        // Ends a run that the row's action failed to end, with a word no row expects, so the test
        // fails instead of hanging.
        auto guard = platform::RunLoop::AddTimer(3000, [&] {
            if (d.host)
                d.host->EndDialog(int32_t(FourCharCode("late")));
        });
        EXPECT_EQ(RunViewDialogModal(&d, nullptr, 30, 6), r.result) << r.what;
        // The callback refers to this iteration's dialog, so it must not stay scheduled after the
        // dialog is destroyed.
        platform::RunLoop::Cancel(guard);
        EXPECT_EQ(d.endCode, r.endCode) << r.what;
    }
}

} // namespace
