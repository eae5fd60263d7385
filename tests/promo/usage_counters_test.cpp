// The quit's counting: run length, days, the long-term page, the run count
// with its rating prompt (or a pending survey instead), the related-programs
// offer, the usage-count file and the launch-at-login question at a system
// quit.

#include "promo/usage_counters.h"

#include "app/shell/scripted_dialogs_helper.h"
#include "core/settings/xml_settings.h"
#include "lock_holder.h"
#include "platform/ui/headless/inject.h"
#include "promo/promo_sandbox_helper.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

namespace {

class UsageCounters : public PromoSandbox
{
protected:
    void SetUp() override
    {
        PromoSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // No survey shows in these tests unless one asks for it: the holdout
        // with its variant on ends the survey before its window.
        Set("Software", "TestNoSurvey", "1");
        Set("Software", "SVar", "Xr9kFG5tCFRo");
    }
    // Plays one quit at the sandbox's current time, with the start placed runSeconds before it. It
    // does not move the clock, so a test that needs time to pass changes `now` itself.
    void Quit(int64_t runSeconds, bool system = false)
    {
        QuitCountersInput input;
        input.startTime = now - runSeconds;
        input.systemQuit = system;
        RunQuitCounters(input);
    }
    static int64_t LocalTime(int year, int month, int day, int hour, int minute)
    {
        struct tm t = {};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_isdst = -1;
        return int64_t(mktime(&t));
    }
    std::string Shared(const char* name)
    {
        char value[260];
        ReadSharedSetting("Settings", name, "<none>", value);
        return value;
    }
    // A missing file gives no bytes at all, which differs from the four zero bytes of an empty
    // table.
    std::vector<uint8_t> CountFile()
    {
        std::ifstream in(UsageCountFilePath(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(UsageCounters, TheFirstNormalQuitOfAFreshInstall)
{
    // 125 seconds are 2.08 minutes and count as 2. The second quit's 40 seconds round up to 1,
    // which makes 3.
    Quit(125);
    EXPECT_EQ(Setting("Settings", "FirstRunDurationSeconds"), "125");
    EXPECT_EQ(Setting("Settings", "MinutesRunSinceLastInstall"), "2");
    EXPECT_EQ(Setting("Settings", "DaysUsedProgram"), "1");
    EXPECT_EQ(Setting("Settings", "DayFirstRunDate"), std::to_string(now));
    EXPECT_EQ(Setting("Settings", "Runs"), "1");
    EXPECT_EQ(Setting("Settings", "RunsSinceLastInstall"), "1");
    EXPECT_EQ(Shared("RelatedRuns"), "1");
    ASSERT_EQ(OpenedUrls().size(), 1u) << "the post-install page, once";
    EXPECT_EQ(OpenedUrls()[0],
              "https://www.orvosoftware.com/software/thanks.html?query&usage=000102&secsfr=125"
              "&active10s=0&refdata=R");
    // The second quit: the first run's length stays, no page opens again.
    now += 40;
    Quit(40);
    EXPECT_EQ(Setting("Settings", "FirstRunDurationSeconds"), "125");
    EXPECT_EQ(Setting("Settings", "MinutesRunSinceLastInstall"), "3");
    EXPECT_EQ(Setting("Settings", "Runs"), "2");
    EXPECT_EQ(Shared("RelatedRuns"), "2");
    EXPECT_EQ(OpenedUrls().size(), 1u);
}

TEST_F(UsageCounters, RunLengthRoundsToTheNearestMinute)
{
    // The half minute rounds up, as with adding 30 and dividing by 60: 89 gives 119 / 60 = 1 and
    // 90 gives 120 / 60 = 2.
    const struct
    {
        int64_t seconds;
        const char* minutes;
    } cases[] = {{29, "0"}, {30, "1"}, {89, "1"}, {90, "2"}, {0, "0"}};
    for (const auto& c : cases) {
        // Minutes are added to the stored sum, so each case has to start without one.
        DeleteSetting("Settings", "MinutesRunSinceLastInstall");
        Quit(c.seconds);
        EXPECT_EQ(Setting("Settings", "MinutesRunSinceLastInstall"), c.minutes) << c.seconds << " s";
    }
    // Without a start time nothing is counted.
    DeleteSetting("Settings", "MinutesRunSinceLastInstall");
    QuitCountersInput unrecorded;
    RunQuitCounters(unrecorded);
    // Absent, not "0": a run of zero seconds does store a "0", as the last case above shows.
    EXPECT_EQ(Setting("Settings", "MinutesRunSinceLastInstall"), "<none>");
}

TEST_F(UsageCounters, ALocalDayCountsOnce)
{
    now = LocalTime(2027, 5, 10, 23, 58);
    Quit(10);
    now = LocalTime(2027, 5, 10, 23, 59);
    Quit(10);
    EXPECT_EQ(Setting("Settings", "DaysUsedProgram"), "1") << "the same day";
    // Only two minutes after the previous quit, but on another calendar date, so it counts as a
    // new day. Elapsed hours play no part.
    now = LocalTime(2027, 5, 11, 0, 1);
    Quit(10);
    EXPECT_EQ(Setting("Settings", "DaysUsedProgram"), "2") << "just after midnight";
    // The date moves along with each newly counted day. It is the time of the quit that counted
    // the latest day, not of the first day ever.
    EXPECT_EQ(Setting("Settings", "DayFirstRunDate"), std::to_string(now));
}

TEST_F(UsageCounters, TheLongTermPageOpensAfter180AndAfter365Days)
{
    // With the post-install page marked as shown and the run count far past the ninth, the
    // long-term page is the only one these quits could open.
    Set("Settings", "Thanks", "1");
    Set("Settings", "Runs", "20");
    hasInstallDate = true;
    // The page opens when the days pass 180 or 365 since the stored value: 200 to 300 passes
    // neither, 200 to 365 passes the second. Going from 0 straight to 400 passes both and still
    // opens one page. The stored value changes only when a page opens.
    const struct
    {
        const char* stored;
        uint32_t days;
        bool opens;
        const char* after;
    } cases[] = {
        {"200", 300, false, "200"}, {"200", 365, true, "365"}, {"0", 179, false, "0"},
        {"0", 180, true, "180"},    {"0", 400, true, "400"},   {"365", 800, false, "365"},
    };
    for (const auto& c : cases) {
        OpenedUrls().clear();
        Set("Settings", "LongTermDays", c.stored);
        daysSinceInstall = c.days;
        Quit(10);
        EXPECT_EQ(Setting("Settings", "LongTermDays"), c.after) << c.stored << " at " << c.days;
        if (c.opens) {
            ASSERT_EQ(OpenedUrls().size(), 1u) << c.stored << " at " << c.days;
            EXPECT_EQ(OpenedUrls()[0],
                      "https://www.orvosoftware.com/software/thanksforusing.html?query&usage=000102"
                      "&days=" +
                          std::to_string(c.days) + "&refdata=R");
        } else {
            EXPECT_TRUE(OpenedUrls().empty()) << c.stored << " at " << c.days;
        }
    }
    // Without an install date nothing opens.
    OpenedUrls().clear();
    // The install age is still 800 days from the last case and the stored value is put back to 0,
    // so only the missing date can keep the page away.
    hasInstallDate = false;
    Set("Settings", "LongTermDays", "0");
    Quit(10);
    EXPECT_TRUE(OpenedUrls().empty());
}

TEST_F(UsageCounters, TheNinthRunAsksForARating)
{
    Set("Settings", "Thanks", "1");
    ScriptedDialogs dialogs;
    // Down 0..3 and Return chooses 5000..5003; Escape and the close box give -1.
    const struct
    {
        TaskDialogAnswer answer;
        int rating;
    } cases[] = {
        {{TaskDialogAnswer::kChoose, 0}, 1}, {{TaskDialogAnswer::kChoose, 1}, 2},
        {{TaskDialogAnswer::kChoose, 2}, 3}, {{TaskDialogAnswer::kChoose, 3}, 4},
        {{TaskDialogAnswer::kEscape, 0}, 0}, {{TaskDialogAnswer::kCloseBox, 0}, 0},
    };
    for (const auto& c : cases) {
        OpenedUrls().clear();
        dialogs.taskDialogs.clear();
        dialogs.taskAnswers = {c.answer};
        // The quit counts first and asks afterwards, so a stored 8 becomes 9 and brings the
        // prompt. It is set back for each answer.
        Set("Settings", "Runs", "8");
        Quit(10);
        EXPECT_EQ(Setting("Settings", "Runs"), "9");
        ASSERT_EQ(dialogs.taskDialogs.size(), 1u);
        const ShownTaskDialog& shown = dialogs.taskDialogs[0];
        EXPECT_EQ(shown.title, "Rate Klangor");
        EXPECT_EQ(shown.heading, "Enjoying Klangor?");
        EXPECT_EQ(shown.ids, (std::vector<int>{5000, 5001, 5002, 5003}));
        EXPECT_EQ(shown.captions,
                  (std::vector<std::string>{"I Love It", "It's OK", "It Needs Work", "I Hate It"}));
        EXPECT_EQ(shown.descriptions[3], "If you don't like Klangor");
        if (c.rating == 0) {
            EXPECT_TRUE(OpenedUrls().empty());
            continue;
        }
        ASSERT_EQ(OpenedUrls().size(), 1u);
        EXPECT_EQ(OpenedUrls()[0], "https://www.orvosoftware.com/software/rateit.html?software=Klangor"
                                   "&appname=Klangor%20Audio%20Editor&version=24.62&rating=" +
                                       std::to_string(c.rating) +
                                       "&os=Mac&lang=en&appbits=64&base=klangor&domain=orvo&instby=dl"
                                       "&iid=IID12345678&svar=Xr9kFG5tCFRo&refdata=R&usage=000102");
    }
    // The tenth run asks nothing.
    dialogs.taskDialogs.clear();
    // The last case left the count at 9, so this quit makes it 10.
    Quit(10);
    EXPECT_TRUE(dialogs.taskDialogs.empty());
}

TEST_F(UsageCounters, APendingSurveyRunsInsteadOfTheCount)
{
    Set("Settings", "Thanks", "1");
    Set("Settings", "Runs", "8");
    // The quit turns this mark into ShowSurveyNow and runs the survey in place of the run count.
    // The fixture's holdout then ends the survey before its window, which is why ShowSurveyNow is
    // still there to be checked.
    Set("Software", "ShowSurvey", "1");
    ScriptedDialogs dialogs;
    Quit(10);
    EXPECT_EQ(Setting("Settings", "Runs"), "8") << "not counted";
    EXPECT_EQ(Setting("Settings", "RunsSinceLastInstall"), "<none>");
    EXPECT_EQ(Setting("Software", "ShowSurvey"), "<none>");
    EXPECT_EQ(Setting("Software", "ShowSurveyNow"), "1") << "the held-out survey never consumed it";
    EXPECT_TRUE(dialogs.taskDialogs.empty()) << "no rating prompt either";
    // "0" is no pending survey.
    Set("Software", "ShowSurvey", "0");
    // This quit reaches the ninth run, where the rating prompt comes, so `dialogs` still has to be
    // in scope to take it.
    Quit(10);
    EXPECT_EQ(Setting("Settings", "Runs"), "9");
}

TEST_F(UsageCounters, TheRelatedProgramsOfferComesOnlyFromThreeToFour)
{
    Set("Settings", "Thanks", "1");
    // A run count well past nine keeps the rating prompt out of these quits.
    Set("Settings", "Runs", "20");
    // The offer needs three things at once: the step from 3 to 4, a missing program, and a variant
    // ending in CFRc. The count goes up to 4 even when one of the others fails, and then stays
    // there, so a chance passed over does not come back.
    const struct
    {
        const char* stored;
        int missing;
        const char* svar;
        const char* after;
        int offers;
    } cases[] = {
        {"", 1, "CFRc", "1", 0},  {"2", 1, "CFRc", "3", 0}, {"3", 1, "CFRc", "4", 1},
        {"3", 0, "CFRc", "4", 0}, {"3", 1, "CFRo", "4", 0}, {"4", 1, "CFRc", "4", 0},
    };
    for (const auto& c : cases) {
        relatedOffers = 0;
        if (c.stored[0])
            WriteSharedSetting("Settings", "RelatedRuns", c.stored);
        else
            WriteSharedSetting("Settings", "RelatedRuns", "");
        missingRelatedPrograms = c.missing;
        // Only the last four characters vary. The fixture's own value ends in CFRo, which makes no
        // offer, so the other tests are not disturbed by one.
        Set("Software", "SVar", (std::string("Xr9kFG5t") + c.svar).c_str());
        Quit(10);
        EXPECT_EQ(Shared("RelatedRuns"), c.after) << c.stored << " " << c.svar << " " << c.missing;
        EXPECT_EQ(relatedOffers, c.offers) << c.stored << " " << c.svar << " " << c.missing;
    }
}

TEST_F(UsageCounters, ASystemQuitCountsMinutesOnlyAndAsksOnceAboutTheLoginEntry)
{
    Quit(90, true);
    EXPECT_EQ(Setting("Settings", "MinutesRunSinceLastInstall"), "2");
    EXPECT_EQ(Setting("Settings", "FirstRunDurationSeconds"), "90");
    // A system quit leaves the days, the run count and the post-install mark untouched, so the
    // next normal quit still does all of that.
    for (const char* name : {"DaysUsedProgram", "Runs", "Thanks"})
        EXPECT_EQ(Setting("Settings", name), "<none>") << name;
    EXPECT_EQ(Shared("RelatedRuns"), "<none>");
    EXPECT_TRUE(OpenedUrls().empty());
    EXPECT_EQ(loginQuestions, 1) << "no answer: asked again next time";
    EXPECT_EQ(loginAgentWrites, 0);

    // No: remembered, never asked again.
    loginAnswer = 0;
    Quit(90, true);
    EXPECT_EQ(Setting("Settings", "DisableLaunchAtLogin"), "1");
    Quit(90, true);
    // The counter runs through the whole test: one question without an answer and one answered No
    // make 2, and the quit after the No added none.
    EXPECT_EQ(loginQuestions, 2);
    EXPECT_EQ(loginAgentWrites, 0);

    // Yes (on another install): the entry is written.
    DeleteSetting("Settings", "DisableLaunchAtLogin");
    loginAnswer = 1;
    Quit(90, true);
    EXPECT_EQ(loginAgentWrites, 1);
    EXPECT_EQ(Setting("Settings", "MacLaunchAtLogin"), "1");
    EXPECT_EQ(Setting("Settings", "DisableLaunchAtLogin"), "<none>");
    // Installed: nothing more; once the post-install page was shown neither.
    loginAgentInstalled = true;
    Quit(90, true);
    // Switched off again so that the entry is not what holds back the question at the next quit,
    // where the post-install mark is set.
    loginAgentInstalled = false;
    Set("Settings", "Thanks", "1");
    Quit(90, true);
    // The third question was the one answered Yes. Neither of the last two quits asked.
    EXPECT_EQ(loginQuestions, 3);
    EXPECT_EQ(loginAgentWrites, 1);
}

TEST_F(UsageCounters, TheUsageCountFileIsRewrittenWholeAtEveryQuit)
{
    Set("Settings", "Thanks", "1");
    // Absent: a file holding n = 0.
    Quit(10);
    EXPECT_EQ(CountFile(), (std::vector<uint8_t>{0, 0, 0, 0}));
    // A longer old table is cut to the new one.
    std::vector<uint8_t> longer(4 + 8 * 5, 0xEE);
    {
        std::ofstream out(UsageCountFilePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(longer.data()), std::streamsize(longer.size()));
    }
    usageCounts = {{0x0102, 0, 7}, {0xBEEF, 0, 300}};
    Quit(10);
    // Numbers are stored low byte first: the count 2 in four bytes, then for each entry two bytes,
    // two bytes and four bytes. 0xBEEF appears as EF BE, and 300, which is 0x012C, as 2C 01 00 00.
    EXPECT_EQ(CountFile(), (std::vector<uint8_t>{2, 0, 0,    0,    0x02, 0x01, 0,    0,    7, 0,
                                                 0, 0, 0xEF, 0xBE, 0,    0,    0x2C, 0x01, 0, 0}));
    // While another process holds the table, it stays whole.
    const std::vector<uint8_t> before = CountFile();
    {
        // A shared lock, such as a reader takes, is already enough to refuse the save, so the
        // writer has to hold the file exclusively.
        ForeignLockHolder holder(UsageCountFilePath(), LOCK_SH);
        // An empty table would shrink the file to four bytes, so a save that cut the file before
        // getting the lock could not go unnoticed.
        usageCounts.clear();
        EXPECT_FALSE(SaveUsageCountFile(usageCounts));
        EXPECT_EQ(CountFile(), before) << "never truncated before the lock";
    }
    // The holder went out of scope and gave up its lock, so the very same save now succeeds.
    EXPECT_TRUE(SaveUsageCountFile(usageCounts));
    EXPECT_EQ(CountFile(), (std::vector<uint8_t>{0, 0, 0, 0}));
}

} // namespace
