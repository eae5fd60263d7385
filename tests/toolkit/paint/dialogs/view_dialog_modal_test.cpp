#include "platform/runloop/run_loop.h"
#include "tests/toolkit/paint/views/views_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/window/base/command_routing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace viewmsg;

class ScriptedDialog : public LViewWindow
{
public:
    void OnCreate() override
    {
        LViewWindow::OnCreate();
        created.push_back(host != nullptr);
        createdBounds = bounds;
        // The script runs inside the modal loop.
        platform::RunLoop::AddTimer(10, [this] { script(); });
    }
    uint32_t OnInput(LTypedValue& m) override
    {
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

    std::function<void()> script;
    std::vector<bool> created;
    LViewBox createdBounds;
    std::vector<std::pair<uint32_t, uint64_t>> keys;
    std::vector<std::string> log;
    bool okAnswer = true, cancelAnswer = true;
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
        ASSERT_NE(seenHost, nullptr);
        // A key at the host's key handler reaches the dialog as a character message.
        LKey key = LKey::Raw(0x00000000 | 'q', true);
        EXPECT_TRUE(seenHost->keys.OnKeyDown(key));
        seenHost->OnCommand(kCmdHelp, 0);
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
    for (int32_t end : {kCmdCancel, int32_t(FourCharCode("fin!")), kCmdOK}) {
        ScriptedDialog dialog;
        dialog.script = [&] { dialog.host->EndDialog(end); };
        EXPECT_EQ(RunViewDialogModal(&dialog, nullptr, 20, 5), end == kCmdOK) << end;
        EXPECT_EQ(dialog.host, nullptr);
    }
}

} // namespace
