// The date and time picker on the headless backend: code sets it without a
// command, the person's change sends the date-changed command, and the
// accessors find the tag editor's picker by its fixed id.

#include "platform/runloop/run_loop.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/command_keys.h"
#include "toolkit/controls/date_time.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <ctime>

namespace {

class DateTimeTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        win.darkTheme = false;
        win.Open({100, 100, 400, 300});
    }
    void TearDown() override
    {
        if (win.IsAlive())
            win.DestroyWindow();
        ToolkitUi::TearDown();
    }
    RecordingWindow win;
};

TEST_F(DateTimeTest, CodeSetsTheDateSilentlyAndThePersonsChangeIsReported)
{
    int64_t before = int64_t(time(nullptr));
    LCocoaDateTimeImpl* p = LDateTimePicker::CreateAt(&win, LDateTimePicker::kTagEditorDateId, 10, 10, 200, 40);
    ASSERT_TRUE(p);
    // It starts at the current moment.
    EXPECT_GE(p->Value(), before);
    EXPECT_LE(p->Value(), int64_t(time(nullptr)));

    struct Case
    {
        const char* name;
        std::function<void()> change;
        int64_t value;
        std::vector<std::string> log;
    } cases[] = {
        {"setDateTime", [&] { p->setDateTime(1000000000); }, 1000000000, {}},
        {"LDateTimePicker::SetTime", [&] { LDateTimePicker::SetTime(win.view.get(), 1234567890); }, 1234567890,
         {}},
        {"LDateTime::Set",
         [&] {
             LDateTime t{86400};
             LDateTime::Set(win.view.get(), &t);
         },
         86400, {}},
        // No command is stored for the key: the window only updates (once
        // for the validation of the proposed date, once for the action).
        {"the person's change", [&] { p->SetValueFromUser(2000000000); }, 2000000000, {"update", "update"}},
    };
    for (const Case& c : cases) {
        win.log.clear();
        c.change();
        EXPECT_EQ(p->Value(), c.value) << c.name;
        EXPECT_EQ(LDateTimePicker::GetTime(win.view.get()), c.value) << c.name;
        EXPECT_EQ(win.log, c.log) << c.name;
    }
    // With a command stored under the key, the change sends it.
    SetCommandId(p, 77, &kCommandKeyDateChanged);
    win.log.clear();
    p->SetValueFromUser(2000000060);
    ASSERT_FALSE(win.log.empty());
    EXPECT_EQ(win.log.front(), "command 77");
    win.log.clear();
    p->setDateTime(5);
    EXPECT_TRUE(win.log.empty());
    // Disabled: the person changes nothing.
    LControl::Enable(&win, LDateTimePicker::kTagEditorDateId, false);
    p->SetValueFromUser(99);
    EXPECT_EQ(p->Value(), 5);
    EXPECT_TRUE(win.log.empty());
}

TEST_F(DateTimeTest, SetNowAndAMissingPickerAreHarmless)
{
    // No picker with the fixed id: nothing happens, the time reads 0.
    LDateTimePicker::SetTime(win.view.get(), 42);
    LDateTime::SetNow(win.view.get());
    EXPECT_EQ(LDateTimePicker::GetTime(win.view.get()), 0);
    LCocoaDateTimeImpl* p = LDateTimePicker::CreateAt(&win, LDateTimePicker::kTagEditorDateId, 10, 10, 200, 40);
    p->setDateTime(0);
    int64_t before = int64_t(time(nullptr));
    LDateTimePicker::SetNow(win.view.get());
    EXPECT_GE(p->Value(), before);
}

TEST_F(DateTimeTest, LocalDatesNormaliseAsTheCalendarDoes)
{
    struct Case
    {
        platform::LocalDateTime in, out;
    } cases[] = {
        {{2023, 2, 29, 12, 0, 0}, {2023, 3, 1, 12, 0, 0}}, // no 29 February in 2023
        {{2024, 2, 29, 12, 0, 0}, {2024, 2, 29, 12, 0, 0}},
        {{2024, 12, 31, 23, 59, 60}, {2025, 1, 1, 0, 0, 0}},
        {{2024, 13, 1, 6, 30, 0}, {2025, 1, 1, 6, 30, 0}},
    };
    for (const Case& c : cases) {
        platform::LocalDateTime got = platform::ToLocal(platform::FromLocal(c.in));
        EXPECT_EQ(got.year, c.out.year);
        EXPECT_EQ(got.month, c.out.month);
        EXPECT_EQ(got.day, c.out.day);
        EXPECT_EQ(got.hour, c.out.hour);
        EXPECT_EQ(got.minute, c.out.minute);
        EXPECT_EQ(got.second, c.out.second);
    }
}

} // namespace
