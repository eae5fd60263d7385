// "Jump to Location" headless: the fields a length enables and their
// ranges, times set back to the length as they change, and jumps past the
// end landing at the end.

#include "editor/commands/dialogs/jump_dialog.h"

#include "core/settings/settings_store.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using rawdialogs::Press;
using rawdialogs::Respond;

// Runs the jump dialog without a user and checks what its fields allow and where the cursor ends
// up. Respond takes a callback that acts on the open dialog, and the RunJumpToLocationDialog call
// after it is what sets the callback going. The callbacks therefore copy what they see into
// locals, which are checked once the dialog has returned. The stored IsJumpTimeBased value,
// written before a run, picks sample or time entry.
class JumpDialog : public ToolkitUiWithSettings
{
protected:
    // The cast reaches isEnabled() and max(), and gives null if the id is absent or names another
    // kind of control. Callers use the result at once, so the id must be that of a number field.
    static LCocoaInputUpDownImpl* Field(LWindow& d, int32_t id)
    {
        return dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(d.view.get(), id));
    }
};

TEST_F(JumpDialog, FieldsFollowTheLength)
{
    struct Case
    {
        const char* name;
        LSoundTime length;
        // A unit is enabled once the length reaches it: 30 s holds no full minute, while 2.5 h is
        // 9000 s, so the hours go up to 9000 / 3600 = 2.
        bool hours, minutes, seconds;
        double msMax, hourMax;
    } cases[] = {
        {"30 s", 30 * 44100, false, false, true, 999, 0},
        {"0.5 s", 22050, false, false, false, 500, 0},
        {"2.5 h", LSoundTime(9000) * 44100, true, true, true, 999, 2},
    };
    for (const Case& c : cases) {
        // ms and samples start opposite to what each case expects, and the maxima at -1, so those
        // checks fail if the callback never runs.
        bool hours = true, minutes = true, seconds = true, ms = false, samples = true;
        double msMax = -1, hourMax = -1, sampleMax = -1;
        std::string okText;
        Respond<JumpToLocationDlg>([&](JumpToLocationDlg& d) {
            char text[260];
            okText = LControl::GetText(&d, kCmdOK, text);
            hours = Field(d, kJumpHoursId)->isEnabled();
            minutes = Field(d, kJumpMinutesId)->isEnabled();
            seconds = Field(d, kJumpSecondsId)->isEnabled();
            ms = Field(d, kJumpMsId)->isEnabled();
            samples = Field(d, kJumpSampleId)->isEnabled();
            msMax = Field(d, kJumpMsId)->max();
            hourMax = Field(d, kJumpHoursId)->max();
            sampleMax = Field(d, kJumpSampleId)->max();
            Press(d, kCmdCancel);
        });
        LSoundTime cursor = 0;
        EXPECT_FALSE(RunJumpToLocationDialog(nullptr, c.length, 44100, &cursor)) << c.name;
        EXPECT_EQ(okText, "Jump");
        EXPECT_EQ(hours, c.hours) << c.name;
        EXPECT_EQ(minutes, c.minutes) << c.name;
        EXPECT_EQ(seconds, c.seconds) << c.name;
        EXPECT_TRUE(ms) << c.name;
        EXPECT_FALSE(samples) << c.name << ": time entry when nothing is stored";
        EXPECT_EQ(msMax, c.msMax) << c.name;
        EXPECT_EQ(hourMax, c.hourMax) << c.name;
        EXPECT_EQ(sampleMax, double(c.length)) << c.name;
    }
}

TEST_F(JumpDialog, JumpsPastTheEndLandAtTheEnd)
{
    // Sample entry: 10,000,000 in a 1,000,000-frame file.
    WriteSettingString(kSettingsCurrentUser, "StoredValues", "IsJumpTimeBased", "0");
    LSoundTime cursor = 100;
    Respond<JumpToLocationDlg>([&](JumpToLocationDlg& d) {
        LInputUpDown::SetValue(d.view.get(), kJumpSampleId, 10000000);
        Press(d, kCmdOK);
    });
    ASSERT_TRUE(RunJumpToLocationDialog(nullptr, 1000000, 44100, &cursor));
    EXPECT_EQ(cursor, 1000000);

    // Time entry: 0:00:25 on a 20-second file is set back to 0:00:20.000 at once.
    WriteSettingString(kSettingsCurrentUser, "StoredValues", "IsJumpTimeBased", "1");
    double seconds = -1;
    Respond<JumpToLocationDlg>([&](JumpToLocationDlg& d) {
        LInputUpDown::SetValue(d.view.get(), kJumpMsId, 250);
        LInputUpDown::SetValue(d.view.get(), kJumpSecondsId, 25);
        // Read before OK is pressed, so the 20 must come from the change itself and not from
        // closing the dialog.
        seconds = LInputUpDown::GetValueDouble(d.view.get(), kJumpSecondsId);
        Press(d, kCmdOK);
    });
    ASSERT_TRUE(RunJumpToLocationDialog(nullptr, 20 * 48000, 48000, &cursor));
    EXPECT_EQ(seconds, 20);
    EXPECT_EQ(cursor, 20 * 48000);

    // Within the sound: 1.5 s at 44.1 kHz.
    Respond<JumpToLocationDlg>([&](JumpToLocationDlg& d) {
        // Entry is still by time from the value stored above: 1 s gives 44100 frames and 500 ms
        // another 22050, together 66150.
        LInputUpDown::SetValue(d.view.get(), kJumpSecondsId, 1);
        LInputUpDown::SetValue(d.view.get(), kJumpMsId, 500);
        Press(d, kCmdOK);
    });
    cursor = 0;
    ASSERT_TRUE(RunJumpToLocationDialog(nullptr, 10 * 44100, 44100, &cursor));
    EXPECT_EQ(cursor, 66150);
}

} // namespace
