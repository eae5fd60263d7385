// "Select Specified Time" headless: the fields a sound's length allows, the
// hidden cursor row, the refusals at their bubble targets, the live update
// the owner receives (event 400, unchanged pairs skipped) and a preview on
// the null device reporting positions (event 402) from the cursor on. The
// sounds are edit lists of silence.

#include "editor/commands/dialogs/select_time_dialog.h"

#include "editor/commands/lists/command_list_steps.h"
#include "editor/filewindow/edit_document.h"
#include "platform/audio/audio_unit.h"
#include "platform/audio/device_table.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/effects/framework/framework_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace pa = platform::audio;

namespace {

using rawdialogs::Press;
using rawdialogs::Respond;

// Drives the time selection dialog over silent sounds and checks its limits, refusals, live
// updates, preview and stored command record. A script given to Respond works the open dialog
// during the following RunSelectRegionDialog or EditSelectTimeCommandData call, and its captured
// locals are checked afterwards. The fixture's state supplies the sound and receives the
// selection, while its owner window records the events the dialog sends. The plain tests check the
// conversion between milliseconds and frames and the placeholder silence without a dialog. These
// offsets, added to a row's hours id, give the ids of its four fields.
constexpr int32_t kHours = 0, kMinutes = 2, kSeconds = 4, kMs = 6;

// The product is cut to a whole frame, not rounded. Seconds(0.5) is 22050 at the default rate;
// another rate must be passed in.
LSoundTime Seconds(double s, int32_t rate = 44100)
{
    return LSoundTime(s * rate);
}

class SelectSpecifiedTime : public ToolkitUiWithSettings
{
protected:
    // The device table is installed by address, so it is filled first and must stay in place until
    // TearDown removes it. Its one entry is a two-channel output, which gives the preview
    // something to play on.
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        pa::testing::ResetAll();
        pa::Device dev;
        dev.id = 31;
        dev.uid = "speakers";
        dev.name = "Speakers";
        dev.outputChannels = 2;
        table.push_back(dev);
        pa::testing::SetDeviceTable(&table);
    }
    void TearDown() override
    {
        // Only tests that called MakeOwner have a live window here. It goes first, and the events
        // still pending are dispatched before the base class takes the toolkit down.
        if (owner.IsAlive())
            owner.DestroyWindow();
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
        DispatchPendingEvents();
        ToolkitUiWithSettings::TearDown();
    }
    void SetSound(LSoundTime frames, int32_t rate = 44100)
    {
        // Starting from a new edit list keeps the silence of an earlier case from adding to this
        // one. With 0 frames the sound stays empty.
        state.sound = LCutListAudio();
        state.sound.SetFormat(rate, 1);
        state.sound.InsertSilence(0, frames);
    }
    // The owner is registered as its own event handler, so what the dialog sends to it lands in
    // owner.messages. A failed ASSERT_TRUE leaves only this helper, not the test that called it.
    void MakeOwner()
    {
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 300, 200, platform::kStyleTitled, false, nullptr));
        RegisterWindowEventHandler(&owner, &owner);
    }
    // Gives null for an id that is absent or not a number field. The tests use the result
    // unchecked, so pass a row's hours id plus one of the offsets, or the id of another number
    // field.
    static LCocoaInputUpDownImpl* Field(LWindow& d, int32_t id)
    {
        return dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(d.view.get(), id));
    }
    // The parameter hours is the row's base id and h its value: 0, 0, 20, 500 puts 20 into id + 4
    // and 500 into id + 6. The fields are written one after another and the dialog reacts to
    // changes, so it can see ranges that are only half entered.
    static void SetRow(LWindow& d, int32_t hours, int h, int m, int s, int ms)
    {
        platform::View* v = d.view.get();
        LInputUpDown::SetValue(v, hours + kHours, h);
        LInputUpDown::SetValue(v, hours + kMinutes, m);
        LInputUpDown::SetValue(v, hours + kSeconds, s);
        LInputUpDown::SetValue(v, hours + kMs, ms);
    }

    // A member rather than a local of SetUp, because the audio layer is handed its address.
    std::vector<pa::Device> table;
    KREditState state;
    fwtest::Owner owner;
};

TEST(SelectTimeConversions, WholeSecondsFirstAndNoExtraFrame)
{
    struct Case
    {
        // The 30-hour case comes to over 20 billion frames, far past 32 bits. A rate of 0 must
        // give 0 frames rather than a division by zero.
        int64_t ms;
        int32_t rate;
        LSoundTime frames;
    } cases[] = {
        {0, 44100, 0},        // a start of 0 selects from the first frame
        {1000, 44100, 44100}, // not 44,101: OK on shown times keeps the selection
        {1000, 48000, 48000},
        {1500, 22050, 33075},
        {279, 44100, 12303}, // 279 x 44.1 = 12303.9
        {int64_t(30) * 3600000 + 500, 192000, LSoundTime(30) * 3600 * 192000 + 96000},
        {1000, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SelectTimeMsToFrames(c.ms, c.rate), c.frames) << c.ms << " ms at " << c.rate;
        // 279 ms cannot make the round trip: it is cut to frame 12303, which is 278.98 ms and
        // reads back as 278. A rate of 0 has no way back either.
        if (c.rate > 0 && c.ms != 279) {
            EXPECT_EQ(SelectTimeFramesToMs(c.frames, c.rate), c.ms) << c.frames << " frames at " << c.rate;
        }
    }
    // 12345 frames are 279.93 ms, so this direction cuts the fraction off as well.
    EXPECT_EQ(SelectTimeFramesToMs(12345, 44100), 279);
}

TEST_F(SelectSpecifiedTime, LimitsFollowTheLengthAndOkOnTheShownTimesKeepsTheSelection)
{
    struct Case
    {
        const char* name;
        LSoundTime length;
        bool hours, minutes, seconds;
        // Only the largest unit the length reaches is capped by it: 2 h 10 min limits the hours to
        // 2 but leaves the minutes at 59, since 1:59 is a valid time. At 0.5 s the milliseconds
        // are that unit and stop at 500.
        double hourMax, minuteMax, secondMax, msMax;
    } cases[] = {
        {"45 s", Seconds(45), false, false, true, 23, 59, 45, 999},
        {"5 min", Seconds(300), false, true, true, 23, 5, 59, 999},
        {"0.5 s", Seconds(0.5), false, false, false, 23, 59, 59, 500},
        {"2 h 10 min", Seconds(7800), true, true, true, 2, 59, 59, 999},
    };
    for (const Case& c : cases) {
        SetSound(c.length);
        // A quarter, a third and a half of the length keep the cursor inside the selection, so OK
        // has nothing to refuse.
        state.selectionStart = c.length / 4;
        state.selectionEnd = c.length / 2;
        state.cursor = c.length / 3;
        bool hours = true, minutes = true, seconds = true;
        double hourMax = -1, minuteMax = -1, secondMax = -1, msMax = -1;
        std::string title, okText;
        Respond<SelectSpecifiedTimeDlg>([&](SelectSpecifiedTimeDlg& d) {
            title = d.nsWindow->Title();
            char text[260];
            okText = LControl::GetText(&d, kCmdOK, text);
            // The fields are picked from different rows on purpose of coverage: the same limits
            // have to hold for the start, the end and the cursor.
            hours = Field(d, kSelTimeStartHoursId)->isEnabled();
            minutes = Field(d, kSelTimeStartHoursId + kMinutes)->isEnabled();
            seconds = Field(d, kSelTimeEndHoursId + kSeconds)->isEnabled();
            hourMax = Field(d, kSelTimeCursorHoursId)->max();
            minuteMax = Field(d, kSelTimeEndHoursId + kMinutes)->max();
            secondMax = Field(d, kSelTimeStartHoursId + kSeconds)->max();
            msMax = Field(d, kSelTimeEndMsId)->max();
            Press(d, kCmdOK);
        });
        // Kept before the run, because OK writes the times read from the fields back into state.
        const LSoundTime start = state.selectionStart, end = state.selectionEnd;
        EXPECT_TRUE(RunSelectRegionDialog(nullptr, &state, 44100, true, true, nullptr, true)) << c.name;
        EXPECT_EQ(title, "Select Specified Time") << c.name;
        EXPECT_EQ(okText, "Select") << c.name;
        EXPECT_EQ(hours, c.hours) << c.name;
        EXPECT_EQ(minutes, c.minutes) << c.name;
        EXPECT_EQ(seconds, c.seconds) << c.name;
        // With the hours disabled their maximum is not compared, so the 23 in those cases is never
        // tested.
        if (c.hours) {
            EXPECT_EQ(hourMax, c.hourMax) << c.name;
        }
        EXPECT_EQ(minuteMax, c.minuteMax) << c.name;
        EXPECT_EQ(secondMax, c.secondMax) << c.name;
        EXPECT_EQ(msMax, c.msMax) << c.name;
        // The shown milliseconds read back to the frame of that millisecond.
        EXPECT_EQ(state.selectionStart, SelectTimeMsToFrames(SelectTimeFramesToMs(start, 44100), 44100));
        // Frames between two milliseconds are lost on the way through the fields. In the 0.5 s
        // case the start, frame 5512, is shown as 124 ms and comes back as 5468.
        EXPECT_EQ(state.selectionEnd, SelectTimeMsToFrames(SelectTimeFramesToMs(end, 44100), 44100));
        EXPECT_LE(end - state.selectionEnd, 44) << "within one millisecond";
    }
}

TEST_F(SelectSpecifiedTime, RefusalsKeepTheDialogOpenWithTheirTextAtTheirTarget)
{
    struct Case
    {
        const char* name;
        bool cursorRow, allowEmpty;
        // Hours, minutes, seconds and milliseconds, as SetRow takes them. The first case ends at
        // 5:30 in a 5-minute sound: 5 and 30 each fit their own field, so only the check of the
        // whole time can refuse it.
        int cursor[4], start[4], end[4];
        const char* message;
        int32_t target;
    } cases[] = {
        {"end past a 5-minute file",
         true,
         true,
         {0, 1, 0, 0},
         {0, 0, 5, 0},
         {0, 5, 30, 0},
         "Please specify a valid selection range, selection end time can not be later than 0:05:00.000",
         kSelTimeEndMsId},
        {"end before start",
         true,
         true,
         {0, 1, 0, 0},
         {0, 2, 0, 0},
         {0, 1, 0, 0},
         "Please specify a valid selection range, selection end time cannot be earlier than its start time!",
         kSelTimeEndMsId},
        {"cursor outside",
         true,
         true,
         {0, 4, 0, 0},
         {0, 1, 0, 0},
         {0, 2, 0, 0},
         "Please input a cursor position within selection range!",
         kSelTimeCursorMsId},
        {"empty range for an edit",
         false,
         false,
         {0, 0, 0, 0},
         {0, 1, 0, 0},
         {0, 1, 0, 0},
         "Please specify a valid selection range. End Time cannot be equal to Start Time!",
         kSelTimeEndLabelId},
    };
    for (const Case& c : cases) {
        SetSound(Seconds(300));
        state.selectionStart = state.selectionEnd = state.cursor = 0;
        std::string message;
        int32_t target = 0;
        bool stillOpen = false;
        Respond<SelectSpecifiedTimeDlg>([&](SelectSpecifiedTimeDlg& d) {
            SetRow(d, kSelTimeStartHoursId, c.start[0], c.start[1], c.start[2], c.start[3]);
            SetRow(d, kSelTimeEndHoursId, c.end[0], c.end[1], c.end[2], c.end[3]);
            // Last: a range change holds the cursor inside the range.
            if (c.cursorRow)
                SetRow(d, kSelTimeCursorHoursId, c.cursor[0], c.cursor[1], c.cursor[2], c.cursor[3]);
            // Filling the rows can pass through ranges that are refused on the way, and a message
            // left by one of them must not be taken for the answer to OK.
            d.lastMessage.clear();
            Press(d, kCmdOK);
            message = d.lastMessage;
            target = d.lastMessageTarget;
            stillOpen = d.IsShown();
            // The refusal has left the dialog open, so the script ends it here, after the message,
            // target and visibility have been copied.
            Press(d, kCmdCancel);
        });
        EXPECT_FALSE(RunSelectRegionDialog(nullptr, &state, 44100, true, c.cursorRow,
                                           c.cursorRow ? nullptr : "Cut", c.allowEmpty))
            << c.name;
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(target, c.target) << c.name;
        EXPECT_TRUE(stillOpen) << c.name;
        EXPECT_EQ(state.selectionEnd, 0) << c.name << ": Cancel leaves the state";
    }
}

TEST_F(SelectSpecifiedTime, AnActionWordNamesTheDialogAndTheHiddenCursorRowClosesUp)
{
    SetSound(Seconds(60));
    std::string title, okText;
    bool cursorHidden = false, previewShown = false;
    // The two positions start out different, so their comparison fails if the script never ran.
    int height = 0, startY = -1, cursorLabelY = -2;
    Respond<SelectSpecifiedTimeDlg>([&](SelectSpecifiedTimeDlg& d) {
        title = d.nsWindow->Title();
        char text[260];
        okText = LControl::GetText(&d, kCmdOK, text);
        platform::View* row = LControl::Find(d.view.get(), kSelTimeCursorLabelId);
        cursorHidden = row && row->IsHidden();
        platform::View* preview = LControl::Find(d.view.get(), kSelTimePreviewId);
        previewShown = preview && !preview->IsHidden();
        height = int(d.view->Frame().height);
        startY = int(LControl::Find(d.view.get(), kSelTimeStartLabelId)->Frame().y);
        // A hidden control still has its frame, which marks the place the start row must move up
        // to.
        cursorLabelY = int(row->Frame().y);
        SetRow(d, kSelTimeStartHoursId, 0, 0, 10, 0);
        SetRow(d, kSelTimeEndHoursId, 0, 0, 20, 500);
        Press(d, kCmdOK);
    });
    ASSERT_TRUE(RunSelectRegionDialog(nullptr, &state, 44100, true, false, "Delete", false));
    EXPECT_EQ(title, "Select Region to Delete");
    EXPECT_EQ(okText, "Delete");
    EXPECT_TRUE(cursorHidden);
    EXPECT_TRUE(previewShown);
    EXPECT_EQ(startY, cursorLabelY) << "the start row takes the cursor row's place";
    EXPECT_EQ(height, kSelectTimeHeight - kSelectTimeRowStep);
    EXPECT_EQ(state.selectionStart, 10 * 44100);
    // 20.5 s is 882000 + 22050 = 904050 frames, so the milliseconds count towards the end as well.
    EXPECT_EQ(state.selectionEnd, 20 * 44100 + 22050);
}

TEST_F(SelectSpecifiedTime, WithoutLivePreviewAnAllZeroRangeIsTakenSilently)
{
    SetSound(0);
    state.selectionStart = state.selectionEnd = state.cursor = 0;
    // Starts as a text so that an empty message afterwards shows that the script ran and OK had no
    // complaint.
    std::string message = "none";
    bool previewHidden = false;
    Respond<SelectSpecifiedTimeDlg>([&](SelectSpecifiedTimeDlg& d) {
        previewHidden = LControl::Find(d.view.get(), kSelTimePreviewId)->IsHidden();
        Press(d, kCmdOK);
        message = d.lastMessage;
    });
    EXPECT_TRUE(RunSelectRegionDialog(nullptr, &state, 44100, false, true, nullptr, true));
    EXPECT_TRUE(message.empty());
    EXPECT_TRUE(previewHidden);
}

TEST_F(SelectSpecifiedTime, LiveUpdatesSendTheRangeWithTheCursorHeldInsideAndSkipAnUnchangedPair)
{
    MakeOwner();
    SetSound(Seconds(30));
    state.selectionStart = Seconds(1);
    state.selectionEnd = Seconds(2);
    state.cursor = Seconds(1.5);
    // Drops what creating the window may have recorded, leaving only the events of this dialog
    // run.
    owner.messages.clear();
    double cursorSeconds = -1;
    Respond<SelectSpecifiedTimeDlg>([&](SelectSpecifiedTimeDlg& d) {
        // The start moves to 5 s: past the cursor, which follows it.
        LInputUpDown::SetValue(d.view.get(), kSelTimeStartHoursId + kSeconds, 5);
        // The start alone made the range 5 to 2 s, which sends nothing. This change makes it 5 to
        // 8 s, the first new valid pair, and so the one update that is counted below.
        LInputUpDown::SetValue(d.view.get(), kSelTimeEndHoursId + kSeconds, 8);
        cursorSeconds = LInputUpDown::GetValueDouble(d.view.get(), kSelTimeCursorHoursId + kSeconds);
        // The same pair again: nothing new reaches the owner.
        const size_t before = owner.messages.size();
        // Calls the handler directly, as if the end field had reported a change, while the times
        // are still 5 and 8 s.
        d.OnCommand(kSelTimeEndChanged, 0);
        EXPECT_EQ(owner.messages.size(), before);
        Press(d, kCmdCancel);
    });
    EXPECT_FALSE(RunSelectRegionDialog(owner.view.get(), &state, 44100, true, true, nullptr, true));
    // 5..2 is refused (end before start); then 5..8 with the cursor at 5.
    ASSERT_EQ(owner.Count(kEventSelectTimeRange), 1);
    // Element 0 of a recorded message is the event and element 2 its value, here the cursor in
    // frames: 5 s is 220500.
    EXPECT_EQ(owner.messages.back()[2], Seconds(5)) << "the cursor held at the start";
    EXPECT_EQ(cursorSeconds, 5);
    EXPECT_EQ(state.selectionStart, Seconds(1)) << "Cancel leaves the state";
}

TEST_F(SelectSpecifiedTime, PreviewOnTheNullDeviceReportsPositionsFromTheCursorThenOneUpdate)
{
    // The preview runs from the cursor at 2.2 s to the end at 2.5 s, so about 0.3 s of sound is
    // played at its natural pace.
    pa::testing::SetClock(pa::testing::Clock::kRealTime);
    MakeOwner();
    SetSound(Seconds(10));
    state.selectionStart = Seconds(2);
    state.selectionEnd = Seconds(2.5);
    state.cursor = Seconds(2.2);
    bool stopped = false;
    Respond<SelectSpecifiedTimeDlg>([&](SelectSpecifiedTimeDlg& d) {
        owner.messages.clear();
        Press(d, kSelTimePreviewId);
        owner.messages.clear(); // the update the button sends before playing
        // Waiting for more than one position comes first for a reason: before playback begins the
        // player may already look idle, and the other two conditions alone could end the wait too
        // early.
        stopped = fwtest::WaitFor([&] {
            return owner.Count(kEventSelectTimePreviewPosition) > 1 && !d.player.IsPlaying() &&
                   d.player.output.state.load() == 0;
        });
        // The update may arrive after the player has stopped, so the dialog is kept open for it.
        // The result is not needed here, as the count at the end fails if none came.
        fwtest::WaitFor([&] { return owner.Count(kEventSelectTimeRange) > 0; });
        Press(d, kCmdCancel);
    });
    RunSelectRegionDialog(owner.view.get(), &state, 44100, true, true, nullptr, true);
    ASSERT_TRUE(stopped);
    std::vector<int64_t> positions;
    // Remembers where the last position stands in the log, so that the updates after it can be
    // counted on their own.
    size_t lastPosition = 0;
    for (size_t i = 0; i < owner.messages.size(); ++i)
        if (owner.messages[i][0] == kEventSelectTimePreviewPosition) {
            positions.push_back(owner.messages[i][2]);
            lastPosition = i;
        }
    ASSERT_GE(positions.size(), 2u);
    EXPECT_GE(positions.front(), Seconds(2.2));
    // Neighbouring reports may repeat a position but not go back; the check after the loop asks
    // for growth over the whole run.
    for (size_t i = 1; i < positions.size(); ++i)
        EXPECT_GE(positions[i], positions[i - 1]);
    EXPECT_GT(positions.back(), positions.front()) << "the position grows";
    EXPECT_LE(positions.back(), Seconds(2.5)) << "the preview ends at the range's end";
    int updatesAfter = 0;
    // Counting from the last position on leaves out updates sent during playback and catches a
    // second one sent after the stop.
    for (size_t i = lastPosition; i < owner.messages.size(); ++i)
        updatesAfter += owner.messages[i][0] == kEventSelectTimeRange;
    EXPECT_EQ(updatesAfter, 1) << "one live update when the preview stopped";
}

} // namespace

namespace {

TEST_F(SelectSpecifiedTime, TheCommandListStoresItsRangeInMillisecondsAndTakesAllZerosSilently)
{
    SetSound(0);
    struct Case
    {
        const char* name;
        // Without a record the command reaches the editor with no data, and the editor has to
        // allocate and fill one itself.
        bool withRecord;
        SelectTimeCommandRecord in;
        int typedEndSeconds; // -1: untouched
        // Typing 7 into the seconds turns 3500 into 7500, because the milliseconds field keeps its
        // 500. The sound is empty, yet 7.5 s is accepted, so its length does not limit a stored
        // command.
        SelectTimeCommandRecord out;
    } cases[] = {
        {"all zero", false, {}, -1, {0, 0, 0}},
        {"a stored record", true, {1000, 3500, 2000}, -1, {1000, 3500, 2000}},
        {"an end typed", true, {1000, 3500, 2000}, 7, {1000, 7500, 2000}},
    };
    for (const Case& c : cases) {
        CommandDataItem command;
        command.command = 2014;
        if (c.withRecord) {
            // The buffer has to exist at the record's size before the bytes are copied into it.
            command.AllocateData(sizeof c.in);
            std::memcpy(command.Data(), &c.in, sizeof c.in);
        }
        bool changed = false;
        std::string message = "none";
        Respond<SelectSpecifiedTimeDlg>([&](SelectSpecifiedTimeDlg& d) {
            if (c.typedEndSeconds >= 0)
                LInputUpDown::SetValue(d.view.get(), kSelTimeEndHoursId + kSeconds, c.typedEndSeconds);
            Press(d, kCmdOK);
            message = d.lastMessage;
        });
        EXPECT_TRUE(EditSelectTimeCommandData(nullptr, &command, &changed, &state)) << c.name;
        // OK reports a change even for the stored record that comes back with the same three
        // times.
        EXPECT_TRUE(changed) << c.name;
        EXPECT_TRUE(message.empty()) << c.name;
        // Three times of 8 bytes each. The size is checked first, and with ASSERT, because the
        // copy below reads a whole record from the buffer.
        ASSERT_EQ(command.DataSize(), 24u) << c.name;
        SelectTimeCommandRecord out;
        std::memcpy(&out, command.Data(), sizeof out);
        EXPECT_EQ(out.startMs, c.out.startMs) << c.name;
        EXPECT_EQ(out.endMs, c.out.endMs) << c.name;
        EXPECT_EQ(out.cursorMs, c.out.cursorMs) << c.name;
    }
}

TEST(PlaceholderSilence, OneSecondAtTheStateRate)
{
    // At 8000 Hz, 44100 / 8000 s is cut to 5512 ms, which gives 40000 + 4096 = 44096 frames. At
    // 48000 Hz it is 918 ms, or 44064 frames. The length thus stays near 44100 frames whatever the
    // rate.
    for (int32_t rate : {44100, 48000, 8000, 22050}) {
        KREditState state;
        state.sound.SetFormat(rate, 1);
        InsertPlaceholderSilence(&state);
        // 44100 / r seconds in whole ms, back to frames: one second's worth at 44.1 kHz.
        const int64_t ms = int64_t(44100 / rate) * 1000 + int64_t(44100 % rate) * 1000 / rate;
        // Whole seconds and the remaining milliseconds are converted separately, and the division
        // by 1000 comes last so that the remainder is not lost.
        EXPECT_EQ(state.sound.GetLength(), ms / 1000 * rate + ms % 1000 * rate / 1000) << rate;
    }
    // At 44100 Hz nothing is cut, so the length is checked against a plain number that does not
    // depend on the formula above.
    KREditState state;
    state.sound.SetFormat(44100, 1);
    InsertPlaceholderSilence(&state);
    EXPECT_EQ(state.sound.GetLength(), 44100);
}

} // namespace
