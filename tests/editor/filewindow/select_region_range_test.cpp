// "Select Region Range" headless: the fields a sound's length enables, the
// conversions both ways, an untouched OK, sample numbers past 2^31 frames and
// the remembered mode. The sound is an edit list of silence, which needs no
// cache file however long it is.

#include "editor/filewindow/select_region_range_dialog.h"

#include "core/settings/settings_store.h"
#include "editor/filewindow/waveform_view.h"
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

// Opens the region dialog without a screen and answers it from a callback, which reads and sets
// the fields and then presses OK or Cancel. SetSound gives the view a length, and that length
// decides which time fields are enabled. Respond has to be called before the dialog is run, and
// values seen inside the callback are carried out in local variables. The return value tells
// whether the region was changed, and the region itself is checked for swapped ends and exact
// frame numbers.
class SelectRegionRange : public ToolkitUiWithSettings
{
protected:
    // A view whose sound is that many frames of silence at the rate.
    void SetSound(LSoundTime frames, int32_t rate = 44100)
    {
        // A new list drops any earlier sound; otherwise the silence would only be put in front of
        // it.
        view.cutList = LCutListAudio();
        view.cutList.SetFormat(rate, 1);
        view.cutList.InsertSilence(0, frames);
    }
    static bool FieldEnabled(LWindow& d, int32_t id)
    {
        // The cast gives null for a missing control or one of another kind, and the answer is then
        // false.
        auto* u = dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(d.view.get(), id));
        return u && u->isEnabled();
    }
    // A double holds whole numbers exactly up to 2^53, so large sample numbers come through
    // unchanged.
    static double Value(LWindow& d, int32_t id) { return LInputUpDown::GetValueDouble(d.view.get(), id); }

    KRWaveformView view;
};

TEST(RegionConversions, MillisecondsAndFramesWithoutOverflow)
{
    EXPECT_EQ(RegionFramesToMs(44100, 44100), 1000);
    EXPECT_EQ(RegionFramesToMs(12345, 44100), 279); // 12345000 / 44100 = 279.9
    // 279 x 44.1 = 12303.9, cut down to 12303. Going from 12345 to milliseconds and back thus
    // loses 42 frames, which is why the dialog test below insists on an untouched region.
    EXPECT_EQ(RegionMsToFrames(279, 44100), 12303);
    // A rate of 0 gives 0 in both directions instead of a division by zero.
    EXPECT_EQ(RegionFramesToMs(100, 0), 0);
    EXPECT_EQ(RegionMsToFrames(100, 0), 0);
    // 30 hours at 192 kHz: the integer parts first keep it exact.
    const LSoundTime frames = LSoundTime(30) * 3600 * 192000 + 96000;
    // The 96000 extra frames are half a second at 192 kHz, the 500 ms. The count is over
    // 20736000000, so the cast to LSoundTime has to come first in the product, before an int could
    // overflow.
    EXPECT_EQ(RegionFramesToMs(frames, 192000), int64_t(30) * 3600000 + 500);
    EXPECT_EQ(RegionMsToFrames(int64_t(30) * 3600000 + 500, 192000), frames);
}

// OK without an edit must not send the region through the millisecond fields, which would move its
// start from 12345 to 12303.
TEST_F(SelectRegionRange, ThirtySecondsDisableHoursAndMinutesAndAnUntouchedOkKeepsTheRegion)
{
    SetSound(30 * 44100);
    // Neither end falls on a whole millisecond.
    RegionRange region{12345, 567891, 44100};
    bool timeMode = false, samplesOff = false, hours = true, minutes = true, seconds = false, ms = false;
    double startSeconds = -1, endMs = -1, startSample = -1;
    std::string title;
    Respond<SelectRegionRangeDialog>([&](SelectRegionRangeDialog& d) {
        title = d.nsWindow->Title();
        timeMode = LButton::GetState(d.view.get(), kRegionTimeModeId) == 1;
        samplesOff = !FieldEnabled(d, kRegionStartSampleId) && !FieldEnabled(d, kRegionEndSampleId);
        // Joined with "or", so a false result means that both ends are off. The seconds and
        // milliseconds below are joined with "and", so true means that both are on.
        hours = FieldEnabled(d, kRegionStartHoursId) || FieldEnabled(d, kRegionEndHoursId);
        minutes = FieldEnabled(d, kRegionStartMinutesId) || FieldEnabled(d, kRegionEndMinutesId);
        seconds = FieldEnabled(d, kRegionStartSecondsId) && FieldEnabled(d, kRegionEndSecondsId);
        ms = FieldEnabled(d, kRegionStartMillisecondsId) && FieldEnabled(d, kRegionEndMillisecondsId);
        startSeconds = Value(d, kRegionStartSecondsId);
        endMs = Value(d, kRegionEndMillisecondsId);
        startSample = Value(d, kRegionStartSampleId);
        Press(d, kCmdOK);
    });
    // False although OK was pressed: nothing was changed.
    EXPECT_FALSE(RunSelectRegionRangeDialog(nullptr, &view, &region));
    EXPECT_EQ(title, "Select Region Range");
    EXPECT_TRUE(timeMode) << "time mode when nothing is stored";
    EXPECT_TRUE(samplesOff);
    EXPECT_FALSE(hours);
    EXPECT_FALSE(minutes);
    EXPECT_TRUE(seconds);
    EXPECT_TRUE(ms);
    EXPECT_EQ(startSeconds, 0); // 279 ms
    EXPECT_EQ(endMs, 877);      // 567891 frames = 12.877 s
    EXPECT_EQ(startSample, 12345);
    EXPECT_EQ(region.start, 12345);
    EXPECT_EQ(region.end, 567891);
}

// The start is moved past the end, and the dialog gives the two back in ascending order.
TEST_F(SelectRegionRange, ChangedTimesBecomeFramesInOrder)
{
    SetSound(30 * 44100);
    RegionRange region{10 * 44100, 12 * 44100, 44100};
    double samplesAfterEdit = -1;
    Respond<SelectRegionRangeDialog>([&](SelectRegionRangeDialog& d) {
        // The start moved past the end: 20.250 s.
        LInputUpDown::SetValue(d.view.get(), kRegionStartSecondsId, 20);
        LInputUpDown::SetValue(d.view.get(), kRegionStartMillisecondsId, 250);
        // Read before OK, so the sample field must have followed the edits by itself: 20.25 x
        // 44100 = 893025.
        samplesAfterEdit = Value(d, kRegionStartSampleId); // command 200 at each edit
        Press(d, kCmdOK);
    });
    EXPECT_TRUE(RunSelectRegionRangeDialog(nullptr, &view, &region));
    EXPECT_EQ(samplesAfterEdit, 20.25 * 44100);
    // The old end of 12 s is the smaller value and becomes the start.
    EXPECT_EQ(region.start, 12 * 44100);
    EXPECT_EQ(region.end, LSoundTime(20.25 * 44100));
}

TEST_F(SelectRegionRange, SampleNumbersPastTwoToTheThirtyFirstAreReadWhole)
{
    // Twenty hours at 44.1 kHz: beyond what 32-bit sample fields could hold.
    const LSoundTime length = LSoundTime(20) * 3600 * 44100;
    SetSound(length);
    // Stored before the dialog opens, so that it starts in sample mode and the sample fields can
    // be edited.
    WriteSettingString(kSettingsCurrentUser, "StoredValues", "IsRegionSelectTimeBased", "0");
    RegionRange region{0, 1000, 44100};
    // Both numbers are above 2147483647, the largest 32-bit signed value, and below the sound's
    // length of 3175200000.
    const LSoundTime start = 2500000000, end = 3000000123;
    bool sampleMode = false, timesOff = false;
    double hours = -1, minutes = -1;
    uint64_t maxLength = 0;
    Respond<SelectRegionRangeDialog>([&](SelectRegionRangeDialog& d) {
        sampleMode = LButton::GetState(d.view.get(), kRegionSampleModeId) == 1;
        timesOff = !FieldEnabled(d, kRegionStartHoursId) && !FieldEnabled(d, kRegionEndMillisecondsId);
        // The fields take as many digits as the sound's length has.
        if (auto* u =
                dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(d.view.get(), kRegionStartSampleId)))
            maxLength = u->formatter()->maximumTextLength();
        // The start goes in first, while the end is still 1000; the order of the two matters only
        // at OK.
        LInputUpDown::SetValue(d.view.get(), kRegionStartSampleId, double(start));
        LInputUpDown::SetValue(d.view.get(), kRegionEndSampleId, double(end));
        // Command 201 filled the time fields: 2.5e9 frames = 15:44:49.
        hours = Value(d, kRegionStartHoursId);
        minutes = Value(d, kRegionStartMinutesId);
        Press(d, kCmdOK);
    });
    EXPECT_TRUE(RunSelectRegionRangeDialog(nullptr, &view, &region));
    EXPECT_TRUE(sampleMode);
    EXPECT_TRUE(timesOff);
    // 3175200000 has ten digits, and the field allows just as many.
    EXPECT_EQ(maxLength, 10u) << "3175200000 frames";
    EXPECT_EQ(hours, 15);
    EXPECT_EQ(minutes, 44);
    EXPECT_EQ(region.start, start);
    // The odd 123 at the end survives, so the frames were not taken from the millisecond fields.
    EXPECT_EQ(region.end, end);
}

// The mode is stored as soon as it is chosen, so it outlasts a Cancel, while the region does not
// change.
TEST_F(SelectRegionRange, TheModeChosenLastOpensNextTime)
{
    SetSound(2 * 3600 * 44100);
    RegionRange region{0, 44100, 44100};
    bool hoursOn = false;
    Respond<SelectRegionRangeDialog>([&](SelectRegionRangeDialog& d) {
        hoursOn = FieldEnabled(d, kRegionStartHoursId);
        // The command is sent straight to the dialog, in place of a click on the mode button.
        d.OnCommand(kRegionSampleModeId, 0);
        Press(d, kCmdCancel);
    });
    EXPECT_FALSE(RunSelectRegionRangeDialog(nullptr, &view, &region));
    EXPECT_TRUE(hoursOn) << "a two-hour sound enables the hours";
    char stored[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "StoredValues", "IsRegionSelectTimeBased", "", stored);
    EXPECT_STREQ(stored, "0");
    bool sampleMode = false;
    Respond<SelectRegionRangeDialog>([&](SelectRegionRangeDialog& d) {
        // Both buttons are read, since exactly one of the two modes may be on.
        sampleMode = LButton::GetState(d.view.get(), kRegionSampleModeId) == 1 &&
                     LButton::GetState(d.view.get(), kRegionTimeModeId) == 0;
        // Switching back in the second dialog shows that the other value, 1, is stored in the same
        // way.
        d.OnCommand(kRegionTimeModeId, 0);
        Press(d, kCmdCancel);
    });
    RunSelectRegionRangeDialog(nullptr, &view, &region);
    EXPECT_TRUE(sampleMode);
    ReadSettingString(kSettingsCurrentUser, "StoredValues", "IsRegionSelectTimeBased", "", stored);
    EXPECT_STREQ(stored, "1");
}

} // namespace
