/*
 * Runs scripted dialogs through RunViewDialogModal and checks what the host window does for them.
 * Each dialog starts a short timer when it is created, and its script then runs inside the modal
 * loop, sending keys, commands or an end code directly to the host. The dialog records what
 * reaches it, and since the modal call returns only after the dialog has ended, most results are
 * compared afterwards. The script has to be set before each run and must end the dialog itself, as
 * no guard timer is set here.
 */
#include "platform/runloop/run_loop.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;

// Records creation, keys, questions and face colours, and answers the OK and Cancel questions from
// two switches that the script may flip while the dialog is open.
class ScriptedDialog : public LViewWindow
{
public:
    void OnCreate() override
    {
        LViewWindow::OnCreate();
        // One entry for each creation, saying whether the host was already set. A single true
        // therefore proves both that it was created once and that it was hosted by then.
        created.push_back(host != nullptr);
        createdBounds = bounds;
        // The script runs inside the modal loop.
        platform::RunLoop::AddTimer(10, [this] { script(); });
    }
    uint32_t OnInput(LTypedValue& m) override
    {
        // Character messages are kept as value and size and end here. Other input goes on to the
        // base class.
        if (m.code == kChar)
            keys.push_back({uint32_t(m.value), m.size});
        return m.code == kChar ? kHandled : LViewWindow::OnInput(m);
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
    uint32_t HandleEvent(LTypedValue& m) override
    {
        // Only a message carrying three 16-bit channels, six bytes in all, is read as a colour.
        // The null check protects the read through the pointer, and the message still goes on to
        // the base class.
        if (m.code == kSetBackground && m.value && m.size == 6) {
            const auto* rgb = static_cast<const uint16_t*>(m.Pointer());
            colours.push_back({rgb[0], rgb[1], rgb[2], uint16_t(m.error)});
        }
        return LViewWindow::HandleEvent(m);
    }

    // Called without a check by the timer started in OnCreate, and calling an empty std::function
    // throws.
    std::function<void()> script;
    std::vector<bool> created;
    LViewBox createdBounds;
    std::vector<std::pair<uint32_t, uint64_t>> keys;
    std::vector<std::string> log;
    bool okAnswer = true, cancelAnswer = true;
    // Each face colour sent: red, green, blue and the message's count field.
    std::vector<std::vector<uint16_t>> colours;
};

class ViewDialogModal : public ToolkitUi
{
};

TEST_F(ViewDialogModal, HostSizesInUnitsPassesKeysAndAsksTheDialog)
{
    ScriptedDialog dialog;
    LViewDialogHostWindow* seenHost = nullptr;
    dialog.script = [&] {
        seenHost = static_cast<LViewDialogHostWindow*>(dialog.host);
        // Inside a lambda this leaves only the script, not the test function.
        ASSERT_NE(seenHost, nullptr);
        // A key at the host's key handler reaches the dialog as a character message.
        LKey key = LKey::Raw(0x00000000 | 'q', true);
        EXPECT_TRUE(seenHost->keys.OnKeyDown(key));
        seenHost->OnCommand(kCmdHelp, 0);
        // The switches are set before each command, because the host asks the dialog while
        // handling it. The refused Cancel, the refused OK and the accepted OK put three entries in
        // the log after the help entry.
        dialog.cancelAnswer = false;
        seenHost->OnCommand(kCmdCancel, 0);
        dialog.okAnswer = false;
        seenHost->OnCommand(kCmdOK, 0);
        EXPECT_TRUE(seenHost->IsAlive()) << "both refusals keep the dialog open";
        dialog.okAnswer = true;
        seenHost->OnCommand(kCmdOK, 0);
    };
    EXPECT_TRUE(RunViewDialogModal(&dialog, nullptr, 50, 9));
    EXPECT_EQ(dialog.created, (std::vector<bool>{true})) << "created once, while hosted";
    // 50 x 8 and 9 x 17 pixels: the host's character cell.
    EXPECT_EQ(dialog.createdBounds, (LViewBox{0, 0, 400, 153}));
    EXPECT_EQ(dialog.keys, (std::vector<std::pair<uint32_t, uint64_t>>{{'q', 1}}));
    EXPECT_EQ(dialog.log,
              (std::vector<std::string>{"help", "validate cancel", "validate ok", "validate ok"}));
    EXPECT_EQ(dialog.host, nullptr) << "detached when the host goes";
    EXPECT_FALSE(dialog.adapter.view) << "the paint adapter let its view go";
}

TEST_F(ViewDialogModal, OnlyOkAnswersTrue)
{
    // Ends the dialog directly with a code instead of sending the host a command. Of Cancel, an
    // arbitrary code and OK, only the last may make the run return true.
    for (int32_t end : {kCmdCancel, int32_t(FourCharCode("fin!")), kCmdOK}) {
        ScriptedDialog dialog;
        dialog.script = [&] { dialog.host->EndDialog(end); };
        EXPECT_EQ(RunViewDialogModal(&dialog, nullptr, 20, 5), end == kCmdOK) << end;
        EXPECT_EQ(dialog.host, nullptr);
    }
}

// The host over an owner: centred on it, one paint control (id 1) over the
// whole client area, the dialog given its face colour once; closing it with
// its close box asks the dialog first; afterwards the dialog's handle
// resolves to the null view and the dialog has no host.
TEST_F(ViewDialogModal, TheHostCentresOnItsOwnerColoursTheDialogAndLetsItsHandleGo)
{
    RecordingWindow owner;
    // A cell that differs from the 8 by 17 used without an owner, so the size check below shows
    // whose cell was taken: 65 by 5 gives 455 by 75 here, but would give 520 by 85 there.
    owner.charWidthPixels = 7;
    owner.charHeightPixels = 15;
    owner.Open({300, 200, 900, 600});
    ScriptedDialog dialog;
    // Kept separately because the old handle is looked up again after the run, when the dialog may
    // carry a different one.
    const LHandle handle = dialog.handle;
    ASSERT_EQ(LHandleTable<LView>::Get().Lookup(handle), &dialog);
    // Declared outside the script so that the measurements, taken while the host exists, can be
    // compared after it has gone.
    int frameX = 0, frameY = 0, frameW = 0, frameH = 0, ownerX = 0, ownerY = 0, ownerW = 0, ownerH = 0;
    int clientW = 0, clientH = 0, controlX = -1, controlY = -1, controlW = 0, controlH = 0;
    dialog.script = [&] {
        LWindow* host = dialog.host;
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(dialog.hostControlId, 1);
        host->GetScreenPosition(&frameX, &frameY);
        host->GetFrameSize(&frameW, &frameH);
        owner.GetScreenPosition(&ownerX, &ownerY);
        owner.GetFrameSize(&ownerW, &ownerH);
        host->GetSize(&clientW, &clientH);
        GetControlRect(host, 1, &controlX, &controlY, &controlW, &controlH);
        dialog.cancelAnswer = false;
        // Closing goes through the Cancel question. The first attempt is refused and leaves the
        // window alive, the second is accepted, which accounts for the two log entries.
        host->nsWindow->PerformClose();
        EXPECT_TRUE(host->IsAlive()) << "the dialog refused the close";
        dialog.cancelAnswer = true;
        host->nsWindow->PerformClose();
    };
    EXPECT_FALSE(RunViewDialogModal(&dialog, &owner, 65, 5));
    // 65 characters by 5 lines of the owner's cell.
    EXPECT_EQ(clientW, 65 * 7);
    EXPECT_EQ(clientH, 5 * 15);
    // Centring may land on half a pixel: a width difference of 445 halves to 222.5, hence the
    // tolerance of one.
    EXPECT_NEAR(frameX + frameW / 2.0, ownerX + ownerW / 2.0, 1.0);
    EXPECT_NEAR(frameY + frameH / 2.0, ownerY + ownerH / 2.0, 1.0);
    EXPECT_EQ(controlX, 0);
    EXPECT_EQ(controlY, 0);
    EXPECT_EQ(controlW, clientW);
    EXPECT_EQ(controlH, clientH);
    // A list with one entry also proves that the colour was sent only once during the run.
    EXPECT_EQ(dialog.colours, (std::vector<std::vector<uint16_t>>{{0x3700, 0x3800, 0x4000, 2}}));
    EXPECT_EQ(dialog.log, (std::vector<std::string>{"validate cancel", "validate cancel"}));
    EXPECT_EQ(dialog.host, nullptr);
    // An old handle resolves to the shared null view and not to the dialog, although the dialog
    // object itself still exists.
    EXPECT_EQ(LHandleTable<LView>::Get().Lookup(handle), LView::GetNullView());

    // Shown again, the dialog is reachable by a handle of its own again.
    dialog.script = [&] {
        EXPECT_EQ(LHandleTable<LView>::Get().Lookup(dialog.handle), &dialog);
        dialog.host->EndDialog(kCmdOK);
    };
    EXPECT_TRUE(RunViewDialogModal(&dialog, &owner, 20, 5));
    // The record is kept across both runs, so two entries mean one colour message for each
    // showing.
    EXPECT_EQ(dialog.colours.size(), 2u);
}

} // namespace
