// The time entry pop-up headless: opened through RunTimeEntryPopup above a
// paint view, typed into with injected keys from inside its nested loop.

#include "editor/filewindow/time_entry_popup.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/event_keys.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/paint/host/paint_control.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace hl = platform::headless;

// Looks the key code up by digit, because the codes do not run in digit order: 5 has 23 and 6 has
// 22. The index is not checked, so the caller must pass '0' to '9' only, as Type does.
uint16_t DigitKey(char c)
{
    static const uint16_t kCodes[10] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
    return kCodes[c - '0'];
}

// Paints nothing; it exists for its view, which serves as the pop-up's owner and gives the
// position the pop-up opens at.
struct Host : LPaintControl
{
    void Paint(LPaintContext&) override {}
};

// Drives a pop-up whose opening call blocks until it closes. Input is therefore queued up
// beforehand as steps, and what the fields show is collected in seen while the pop-up is still
// open.
class TimeEntry : public ToolkitUi
{
protected:
    void SetUp() override
    {
        ToolkitUi::SetUp();
        win.Open({100, 100, 400, 300});
        AddPaintControlHost(&win, 3);
        host.Attach(&win, 3);
        ASSERT_TRUE(host.view);
        win.PlaceSubview(host.view.get(), 30, 40, 200, 20);
    }
    void TearDown() override
    {
        host.Detach();
        win.DestroyWindow();
        ToolkitUi::TearDown();
    }

    // Runs the pop-up; each step runs from inside its loop, one per turn.
    bool Run(int64_t minimum, int64_t value, int64_t maximum, std::vector<std::function<void()>> steps)
    {
        size_t next = 0;
        std::function<void()> tick = [&] {
            if (next < steps.size())
                steps[next++]();
            // Rescheduling stops once a step has closed the pop-up. The timer refers to locals of
            // Run, so none may be left over after it returns. The last step has to close the
            // pop-up, or the ticks go on and Run never returns.
            if (popup.IsAlive())
                platform::RunLoop::AddTimer(1, tick);
        };
        // Has to be armed before the next call, which does not return until the pop-up is closed.
        platform::RunLoop::AddTimer(1, tick);
        bool opened = RunTimeEntryPopup(&popup, host.view.get(), minimum, value, maximum);
        // Runs what closing left queued, so that results are read, or the next case starts, with
        // nothing pending.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        return opened;
    }
    // Empties the focused field and types the text; then the field's text.
    std::function<void()> Type(const char* text)
    {
        // Keeps only the pointer, so the text must live until the step runs; literals do.
        return [this, text] {
            // Four presses empty a field of up to four characters, enough for the values used
            // here.
            for (int i = 0; i < 4; ++i)
                hl::KeyDown(platform::kKeyDelete);
            // Whatever is not a digit is sent as the A key, so "a" is the one letter that is typed
            // as written.
            for (const char* p = text; *p; ++p)
                hl::KeyDown(*p >= '0' && *p <= '9' ? DigitKey(*p) : uint16_t(platform::kKeyA));
        };
    }
    std::function<void()> Read(int32_t id)
    {
        return [this, id] {
            char buffer[260];
            LTextField::GetText(&popup, id, buffer, sizeof buffer);
            // Appended in the order the steps run, so a test that loops over cases has to clear
            // the list first.
            seen.push_back(buffer);
        };
    }
    std::function<void()> Return()
    {
        return [] { hl::KeyDown(platform::kKeyReturn); };
    }

    RecordingWindow win;
    Host host;
    TimeEntryPopup popup;
    std::vector<std::string> seen;
};

TEST_F(TimeEntry, FieldsAreLimitedAsTyped)
{
    // The first maximum is 2 h 45 min 30 s 500 ms, so each field is cut to its part once the
    // fields before it stand at their own limit. In the second case one hour is below the maximum
    // of five, so only the 59 limit applies: 3600000 + 3540000 + 59000 + 5 = 7199005. The last
    // value, 2520000000, exceeds a signed 32-bit integer, which is why its factors are LL.
    struct Case
    {
        const char* what;
        int64_t minimum, value, maximum;
        const char* typed[4];
        std::vector<std::string> shown;
        int64_t result;
    } cases[] = {
        {"hours above the maximum, then minutes limited by it", 0, 300000, 9930500, {"9", "50", "40", "999"},
         {"2", "45", "30", "500"}, 9930500},
        {"minutes above 59", 0, 0, 5 * 3600000, {"1", "75", "99", "5"}, {"1", "59", "59", "5"}, 7199005},
        {"below the minimum's hours and minutes", 3723000, 3723000, 9 * 3600000, {"0", "1", "0", "0"},
         {"1", "2", "3", "0"}, 3723000},
        {"past 596 hours the sum still fits", 0, 0, 700 * 3600000LL, {"700", "0", "0", "0"}, {"700", "0", "0", "0"},
         700 * 3600000LL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        // Each Read comes before the Return that leaves the field, which proves the limit is
        // applied while typing and not on leaving.
        ASSERT_TRUE(Run(c.minimum, c.value, c.maximum,
                        {Type(c.typed[0]), Read(kTimeEntryHours), Return(), Type(c.typed[1]), Read(kTimeEntryMinutes),
                         Return(), Type(c.typed[2]), Read(kTimeEntrySeconds), Return(), Type(c.typed[3]),
                         Read(kTimeEntryMilliseconds), Return()}));
        EXPECT_FALSE(popup.IsAlive()) << "Return in the milliseconds closes it";
        EXPECT_EQ(seen, c.shown);
        EXPECT_EQ(popup.valueMs, c.result);
        // Tells that the entry was accepted, not that the value differs: the third case ends on
        // the value it began with and still expects 1.
        EXPECT_EQ(popup.changed, 1u);
    }
}

TEST_F(TimeEntry, LettersAndEmptyFieldsReadAsZero)
{
    // The hours open at 1 and the deletes clear them. Unlike a typed 0, which is raised at once,
    // the empty field stays empty until the value is taken. The four Returns walk through the
    // fields and close the pop-up.
    ASSERT_TRUE(Run(3600000, 3600000, 7200000,
                    {Type("a"), Read(kTimeEntryHours), Return(), Return(), Return(), Return()}));
    // The numeric field refuses the letter; the emptied field reads 0, raised to the minimum.
    EXPECT_EQ(seen, (std::vector<std::string>{""}));
    EXPECT_EQ(popup.valueMs, 3600000);
}

TEST_F(TimeEntry, LayoutOpensAtTheOwnerAndDisablesLeadingFields)
{
    // A field is enabled only if the maximum reaches one of its units, so exactly 3600000 enables
    // the hours and 3599000 does not. The hour field takes as many digits as the largest hour has,
    // 12 giving 2 and 150 giving 3, and never fewer than one.
    struct Case
    {
        int64_t maximum;
        bool enabled[4];
        uint32_t hourLength;
    } cases[] = {
        {59 * 60000 + 59000, {false, true, true, true}, 1},
        {45000, {false, false, true, true}, 1},
        {999, {false, false, false, true}, 1},
        {3600000, {true, true, true, true}, 1},
        {12 * 3600000LL, {true, true, true, true}, 2},
        {150 * 3600000LL, {true, true, true, true}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximum);
        bool enabled[4] = {};
        uint64_t hourLength = 0;
        int px = -1, py = -1, ox = 0, oy = 0, cw = 0, ch = 0;
        double dux = 0, duy = 0;
        platform::Rect hours, millis;
        // Everything is measured in a single step inside the loop, because the controls have to be
        // looked up while the pop-up is open.
        ASSERT_TRUE(Run(0, 0, c.maximum, {[&] {
                            // Relies on the four field ids being consecutive, starting with the
                            // hours.
                            for (int i = 0; i < 4; ++i)
                                enabled[i] = LControl::Find(popup.view.get(), kTimeEntryHours + i)->IsEnabled();
                            // The length limit may sit in either of two formatter types. If
                            // neither is found, hourLength stays 0 and the comparison below fails.
                            auto* f = dynamic_cast<platform::TextField*>(LControl::Find(popup.view.get(), kTimeEntryHours));
                            if (auto* m = f ? dynamic_cast<LTextMaxLengthFormatter*>(f->GetFormatter()) : nullptr)
                                hourLength = m->maximumTextLength();
                            else if (auto* n = f ? dynamic_cast<LNumberValueFormatter*>(f->GetFormatter()) : nullptr)
                                hourLength = n->maximumTextLength();
                            popup.GetScreenPosition(&px, &py);
                            win.GetViewScreenPosition(host.view.get(), &ox, &oy);
                            popup.GetSize(&cw, &ch);
                            dux = popup.charWidthPixels;
                            duy = popup.charHeightPixels;
                            hours = LControl::Find(popup.view.get(), kTimeEntryHours)->Frame();
                            millis = LControl::Find(popup.view.get(), kTimeEntryMilliseconds)->Frame();
                            // Closes the pop-up without any typing; as the only step it must do so
                            // itself.
                            popup.EndDialog(0);
                        }}));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(enabled[i], c.enabled[i]) << "field " << i;
        EXPECT_EQ(hourLength, c.hourLength);
        EXPECT_EQ(px, ox);
        EXPECT_EQ(py, oy);
        // Dialog units of the pop-up: client round(25.4 dux) x round(4 duy); the hours
        // field at round(2 dux); milliseconds trunc(1.65 round(3.7 dux)) wide.
        EXPECT_EQ(cw, int(25.4 * dux + 0.5));
        EXPECT_EQ(ch, int(4 * duy + 0.5));
        EXPECT_NEAR(hours.x, int(2 * dux + 0.5), 1);
        // The inner width is rounded before it is scaled and the product is cut: with a dux of 7,
        // 25.9 becomes 26 and 42.9 becomes 42. One pixel of tolerance is left for placing the
        // field.
        EXPECT_NEAR(millis.width, int(1.65 * int(3.7 * dux + 0.5)), 1);
    }
}

} // namespace
