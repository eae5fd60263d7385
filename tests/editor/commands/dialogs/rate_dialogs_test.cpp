// "Convert Sample Rate" headless: the range refusal at the combo box, the
// exact-text test of the common rates and the question for other texts.

#include "editor/commands/dialogs/rate_dialogs.h"

#include "platform/ui/alert.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rawdialogs::Press;
using rawdialogs::Respond;

// Types rates into the sample rate dialog and checks which are taken, refused or questioned. The
// fixture replaces the alert presenter, so a question is recorded and answered at once from the
// proceed flag. Each case sets that flag, scripts the dialog through Respond, and then lets
// RunSampleRateDialog carry the script out. The caller's rate may change only when the dialog is
// accepted.
class RateDialogs : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        // The lambda holds this fixture's address, so TearDown must take the presenter out again
        // before the fixture goes away.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            questions.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(proceed ? platform::kAlertFirstButton : platform::kAlertFirstButton + 1);
        });
    }
    void TearDown() override
    {
        platform::SetAlertPresenter(nullptr);
        ToolkitUiWithSettings::TearDown();
    }
    std::vector<std::string> questions;
    bool proceed = true;
};

TEST_F(RateDialogs, TheRateTextIsCheckedExactly)
{
    struct Case
    {
        // The last case has a leading space: its number is in range and common, but the text
        // differs from the common rate's, so the question still comes.
        const char* typed;
        bool proceed;
        bool ok;
        int32_t rate; // the caller's value after
        const char* bubble;
        const char* question;
    } cases[] = {
        {"5000", true, false, 22050, "Sample rates must be between 6000 and 192000 samples per second.", ""},
        {"200000", true, false, 22050, "Sample rates must be between 6000 and 192000 samples per second.",
         ""},
        {"44100", true, true, 44100, "", ""},
        {"44000", true, true, 44000, "",
         "Uncommon Sample Rate|44000 is not a common sample rate. Do you wish to proceed?"},
        {" 44100", false, false, 22050, "",
         "Uncommon Sample Rate| 44100 is not a common sample rate. Do you wish to proceed?"},
    };
    for (const Case& c : cases) {
        proceed = c.proceed;
        questions.clear();
        // 22050 is both the text the combo box must open with and the value that must survive a
        // refusal.
        int32_t rate = 22050;
        std::string title, okText, shown, bubble;
        bool stillOpen = false;
        Respond<ConvertSampleRateDlg>([&](ConvertSampleRateDlg& d) {
            char text[260] = {};
            title = d.nsWindow->Title();
            okText = LControl::GetText(&d, kCmdOK, text);
            LComboBox::GetText(d.view.get(), kRateComboId, text);
            shown = text;
            LComboBox::SetText(&d, kRateComboId, c.typed);
            Press(d, kCmdOK);
            bubble = d.lastMessage;
            stillOpen = d.IsShown();
            // A refused OK leaves the dialog open, so the script has to close it, and the run then
            // returns false.
            if (!c.ok)
                Press(d, kCmdCancel);
        });
        EXPECT_EQ(RunSampleRateDialog(nullptr, &rate), c.ok) << c.typed;
        EXPECT_EQ(title, "Convert Sample Rate");
        EXPECT_EQ(okText, "Convert");
        EXPECT_EQ(shown, "22050");
        if (!c.ok) {
            EXPECT_TRUE(stillOpen) << c.typed;
        }
        EXPECT_EQ(rate, c.rate) << c.typed;
        EXPECT_EQ(bubble, c.bubble) << c.typed;
        // An empty question in the table means that no alert came up, so the expected list is
        // empty rather than holding one empty string.
        EXPECT_EQ(questions,
                  c.question[0] ? std::vector<std::string>{c.question} : std::vector<std::string>{})
            << c.typed;
    }
}

} // namespace
