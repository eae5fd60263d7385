// "BPM Updated" headless: the value in bold, "Update" confirms, Cancel not.

#include "editor/commands/dialogs/bpm_dialog.h"

#include "platform/ui/controls.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using rawdialogs::Press;
using rawdialogs::Respond;

using BpmDialog = ToolkitUiWithSettings;

// Respond gets its callback before RunBpmUpdatedDialog opens the dialog, so the callback reads the
// controls while they exist and copies them into locals. The checks run after the call returns,
// when only those copies are used.
TEST_F(BpmDialog, TheValueShowsInBoldAndUpdateConfirms)
{
    for (int32_t button : {kCmdOK, kCmdCancel}) {
        std::string title, value, okText;
        bool bold = false;
        Respond<BpmUpdatedDlg>([&](BpmUpdatedDlg& d) {
            char text[260];
            title = d.nsWindow->Title();
            value = LControl::GetText(&d, kBpmValueId, text);
            okText = LControl::GetText(&d, kCmdOK, text);
            // Find hands back a general view, so the cast yields null for a missing or different
            // control. The label test then leaves bold false, and the check below fails without a
            // null access.
            auto* label = dynamic_cast<platform::TextLabel*>(LControl::Find(d.view.get(), kBpmValueId));
            bold = label && label->bold;
            Press(d, button);
        });
        EXPECT_EQ(RunBpmUpdatedDialog(nullptr, "128.5"), button == kCmdOK);
        EXPECT_EQ(title, "BPM Updated");
        EXPECT_EQ(value, "128.5");
        EXPECT_EQ(okText, "Update");
        EXPECT_TRUE(bold);
    }
}

} // namespace
