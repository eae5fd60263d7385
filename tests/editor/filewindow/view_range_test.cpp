/*
 * Checks how a view range orders, clamps, zooms and reports itself, and how its positions become
 * ruler labels. A range holds the current start, end and cursor next to the values last notified,
 * and listeners hear of a change only when the two differ. The tests therefore start from a range
 * whose two sets of ends agree, then change it and read a log shared by two listeners. The label
 * tests use the same range type, because the length of the view, the sample rate and the display
 * mode together decide what text a position gets.
 */
#include "editor/filewindow/time_format.h"
#include "editor/filewindow/view_range.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes "<name>:<what>" into a shared log so the order across listeners shows.
struct LoggingListener : ViewRangeListener
{
    // The log is borrowed and must outlive the listener. The name is copied and put before each
    // entry, which tells the listeners apart in the shared log.
    LoggingListener(std::vector<std::string>* log, const char* name) : log(log), name(name) {}
    void OnRangeChanged() override { Add("range"); }
    void OnRangeAndCursorChanged() override { Add("range+cursor"); }
    void OnCursorChanged() override { Add("cursor"); }
    void OnDragEnded() override { Add("drag-ended"); }
    void OnSelectionStartDropped() override { Add("start-dropped"); }
    void OnDisplayModeChanged(int32_t mode) override { Add("mode " + std::to_string(mode)); }
    void Add(const std::string& what) { log->push_back(name + ":" + what); }
    std::vector<std::string>* log;
    std::string name;
};

// Setting the notified ends too makes this the state already reported, so the first notification
// comes from a change the test makes. The lower bound keeps its default, which the clamping rows
// show to be 0.
ViewRange Range(int64_t max, int64_t start, int64_t end)
{
    ViewRange r;
    r.max = max;
    r.start = r.notifiedStart = start;
    r.end = r.notifiedEnd = end;
    return r;
}

// The ends are put in order and clamped first, and only then compared. 2000 and 3000 both clamp to
// 1000, so they end up equal and the view becomes the whole 0 to 1000, just as for 300 and 300. An
// empty view cannot result.
TEST(ViewRangeSetRange, OrdersClampsAndWidensEqualEnds)
{
    struct Case
    {
        int64_t a, b, start, end;
    } cases[] = {
        {100, 200, 100, 200}, {200, 100, 100, 200}, {-50, 300, 0, 300},   {500, 2000, 500, 1000},
        {300, 300, 0, 1000},  {2000, 3000, 0, 1000}, {-9, -1, 0, 1000},  {0, 1000, 0, 1000},
    };
    for (const Case& c : cases) {
        ViewRange r = Range(1000, 0, 1000);
        r.SetRange(c.a, c.b);
        EXPECT_EQ(r.start, c.start) << c.a << "," << c.b;
        EXPECT_EQ(r.end, c.end) << c.a << "," << c.b;
    }
}

TEST(ViewRangeNotify, ListenersInOrderOnlyOnChange)
{
    std::vector<std::string> log;
    LoggingListener a(&log, "a"), b(&log, "b");
    ViewRange r = Range(1000, 0, 1000);
    // The order of adding is the order of the calls, which the expected logs below rely on.
    r.AddListener(&a);
    r.AddListener(&b);
    r.SetRange(0, 1000);
    r.NotifyIfChanged();
    EXPECT_TRUE(log.empty()) << "no change, no call";
    r.SetRange(100, 200);
    r.NotifyIfChanged();
    // The second call must add nothing, because the first one stored 100 and 200 as notified.
    r.NotifyIfChanged();
    EXPECT_EQ(log, (std::vector<std::string>{"a:range", "b:range"}));
    EXPECT_EQ(r.notifiedStart, 100);
    EXPECT_EQ(r.notifiedEnd, 200);

    log.clear();
    r.cursor = 50;
    // The listener passed in is left out, usually the one that caused the change. The new cursor
    // counts as reported all the same, so the next call with nobody left out stays silent and the
    // log holds b alone.
    r.NotifyCursorIfChanged(&a);
    r.NotifyCursorIfChanged(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"b:cursor"}));

    // Same range: only the cursor is told, the skipped listener left out.
    log.clear();
    // 100 to 200 is the present range, so this comes down to a cursor change from 50 to 70.
    r.SetRangeAndCursor(70, 100, 200, &b);
    EXPECT_EQ(log, (std::vector<std::string>{"a:cursor"}));
    // New range: one combined call each, the cursor stored without its own call.
    log.clear();
    // With a new range the listener to leave out is told as well, since the combined call carries
    // more than the cursor.
    r.SetRangeAndCursor(5000, 300, 400, &b);
    EXPECT_EQ(log, (std::vector<std::string>{"a:range+cursor", "b:range+cursor"}));
    EXPECT_EQ(r.cursor, 1000) << "clamped to max";
    EXPECT_EQ(r.notifiedCursor, 1000);

    log.clear();
    r.NotifyDragEnded();
    r.NotifySelectionStartDropped();
    r.SetDisplayMode(kDisplayModeTime);
    EXPECT_EQ(log, (std::vector<std::string>{"a:drag-ended", "b:drag-ended", "a:start-dropped", "b:start-dropped",
                                             "a:mode 2", "b:mode 2"}));
}

// The length is limited first, then laid around the centre, then the whole view is moved inside
// the bounds without being shortened. With the cursor at 10 and a length of 100, -40 to 60 becomes
// 0 to 100. An odd length of 101 takes half of it rounded up, 51, on both sides and gives 102
// samples.
TEST(ViewRangeZoom, ZoomToLengthClampsAndSlides)
{
    struct Case
    {
        int64_t start, end, cursor, length, newStart, newEnd;
    } cases[] = {
        {0, 1000, 500, 100, 450, 550},    // centred on the cursor
        {0, 1000, 10, 100, 0, 100},       // slid right at min
        {0, 1000, 990, 100, 900, 1000},   // slid left at max
        {0, 1000, 500, 5000, 0, 1000},    // limited to max
        {400, 600, 500, 0, 499, 501},     // limited to 2
        {400, 600, 900, 50, 475, 525},    // cursor outside: the middle of the view
        {400, 600, 500, 200, 400, 600},   // already that long: nothing
        {400, 600, 500, 101, 449, 551},   // odd length rounds up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " cursor " << c.cursor << " length "
                                        << c.length);
        ViewRange r = Range(1000, c.start, c.end);
        r.cursor = c.cursor;
        r.ZoomToLengthAroundCursor(c.length);
        EXPECT_EQ(r.start, c.newStart);
        EXPECT_EQ(r.end, c.newEnd);
        // The zoom reports its own change, so the notified start has to match without a separate
        // notify call.
        EXPECT_EQ(r.notifiedStart, c.newStart);
    }
}

TEST(RulerTime, LabelTable)
{
    // The LL keeps the product in 64 bits: 44100 x 100000 is 4410000000, too much for 32. The view
    // of ten seconds is long enough for labels in time rather than sample numbers.
    ViewRange r = Range(44100 * 100000LL, 0, 44100 * 10);
    r.sampleRate = 44100;
    r.displayMode = kDisplayModeTime;
    struct Case
    {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0"},           {0.5, "0.5s"},           {0.25, "250ms"},      {0.001, "1ms"},
        {5, "5s"},          {5.5, "5s.5"},           {5.25, "5s.25"},      {5.125, "5s.125"},
        {90, "1m:30s"},     {120, "2m"},             {61.5, " 1m:01s.500"}, {3600, "1h"},
        {3660, "1h:01m"},   {3661, "1:01:01"},       {3661.5, "1:01:01.500"}, {86400, "1d"},
        {90000, "1d,1h"},   {86460, "1d,0h:01m"},    {86401, "1d,0:00:01"}, {86400.25, "1d,0:00:00.250"},
        {725.5, "12m:05s.500"},
    };
    // Fractions are written differently by size: 5.5 drops its trailing zeros and gives "5s.5",
    // while 61.5 keeps three digits and gives ".500".
    for (const Case& c : cases) {
        char out[260] = "untouched";
        // Positions of whole milliseconds: the sample that starts the millisecond.
        int64_t position = (int64_t(c.seconds * 1000 + 0.5) * 44100 + 999) / 1000;
        // The position was rounded up to a whole sample on purpose. One millisecond is 44.1
        // samples: sample 45 lies at 1.02 ms and reads "1ms", whereas sample 44 lies at 0.998 ms
        // and would fall short of it.
        FormatRulerTime(r, position, out);
        EXPECT_STREQ(out, c.text) << c.seconds << " s";
    }
}

TEST(RulerTime, SampleNumbersAndOtherModes)
{
    ViewRange r = Range(44100, 1000, 1000 + 881); // 881 < trunc(0.02 x 44100) = 882
    r.sampleRate = 44100;
    r.displayMode = kDisplayModeTime;
    char out[260] = {};
    FormatRulerTime(r, 1234, out);
    EXPECT_STREQ(out, "1234");
    // One sample more reaches the limit of 882, so the labels turn from sample numbers to times
    // and 44100 reads "1s".
    r.end = 1000 + 882;
    FormatRulerTime(r, 44100, out);
    EXPECT_STREQ(out, "1s");
    r.displayMode = 0;
    // In a mode that is not handled the buffer is left as it was, so a caller must not expect it
    // to be emptied.
    char untouched[260] = "keep";
    FormatRulerTime(r, 44100, untouched);
    EXPECT_STREQ(untouched, "keep");
}

} // namespace
