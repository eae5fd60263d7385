// The post-install page (its host, its parameters, the survey sampling) and
// the thanks-for-the-week page (its window and the launches that never show
// it).

#include "promo/pages.h"

#include "core/text/date_time.h"
#include "promo/promo_sandbox_helper.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <iterator>

namespace {

// Adds to the sandbox a default variant that keeps the survey out of the page tests, and a check
// for the survey's timer file.
class Pages : public PromoSandbox
{
protected:
    void SetUp() override
    {
        // The sandbox must be set up first: it chooses the settings folder that the next line
        // writes to.
        PromoSandbox::SetUp();
        Set("Software", "SVar", "FG5t"); // no survey sampling unless a test asks
    }
    // Scheduling is judged by the file it leaves in the private config folder, so a timer from an
    // earlier case has to be removed before the next check.
    bool TimerWritten()
    {
        struct stat st;
        return stat((folder_ + "/config/systemd/user/com.orvosoftware.klangor.schedule.LikeSurvey.timer")
                        .c_str(),
                    &st) == 0;
    }
};

// The secure host needs both a ref with a value and a refdate, in either order and with other
// parameters between them. An empty ref does not count, and neither does xref, since names are
// matched whole. The refdata=R at the end of the address is the sandbox's fixed piece and does not
// vary with RefData.
TEST_F(Pages, ThePostInstallPageOpensOnceOnItsHost)
{
    const struct
    {
        const char* refData;
        const char* host;
    } cases[] = {
        {"ref=abc&refdate=2027-01-01", "secure.orvosoftware.com"},
        {"x=1&ref=abc&kw=q&refdate=20270101", "secure.orvosoftware.com"},
        {"ref=abc", "www.orvosoftware.com"},
        {"ref=&refdate=2027", "www.orvosoftware.com"},
        {"refdate=2027&xref=abc", "www.orvosoftware.com"},
        {"", "www.orvosoftware.com"},
    };
    for (const auto& c : cases) {
        OpenedUrls().clear();
        // The Thanks setting is what stops a second showing, so it is removed to let each case
        // open the page again.
        DeleteSetting("Settings", "Thanks");
        Set("Software", "RefData", c.refData);
        ShowPostInstallPage();
        // The second call finds Thanks set to 1 and must open nothing, hence the single address
        // expected below.
        ShowPostInstallPage();
        ASSERT_EQ(OpenedUrls().size(), 1u) << c.refData;
        EXPECT_EQ(OpenedUrls()[0], std::string("https://") + c.host +
                                       "/software/thanks.html?query&usage=000102&active10s=0&refdata=R")
            << c.refData;
        EXPECT_EQ(Setting("Settings", "Thanks"), "1");
    }
}

// A duration of 0 drops the secsfr parameter altogether, while active10s is sent in both calls.
// Thanks is deleted in between, or the second call would open no page.
TEST_F(Pages, TheFirstRunsSecondsGoOnlyWhenCounted)
{
    Set("Settings", "FirstRunDurationSeconds", "0");
    Set("Settings", "FirstRunActive10sec", "7");
    ShowPostInstallPage();
    DeleteSetting("Settings", "Thanks");
    Set("Settings", "FirstRunDurationSeconds", "312");
    ShowPostInstallPage();
    ASSERT_EQ(OpenedUrls().size(), 2u);
    EXPECT_EQ(OpenedUrls()[0],
              "https://www.orvosoftware.com/software/thanks.html?query&usage=000102&active10s=7"
              "&refdata=R");
    EXPECT_EQ(OpenedUrls()[1],
              "https://www.orvosoftware.com/software/thanks.html?query&usage=000102&secsfr=312"
              "&active10s=7&refdata=R");
}

// One launch in k is sampled, going by the clock: now must divide by k, with k 2 at one day after
// the build and 10 at thirty days. If now / k is even, the survey is set for 45 seconds later and
// ShowSurveyNow is stored; if odd, it is set for 172800 seconds later, which is two days, and the
// setting stays absent.
TEST_F(Pages, SurveySamplingSchedulesALaunch)
{
    const int64_t build = GetBuildDate();
    const struct
    {
        int64_t sinceBuild; // seconds, rounded to the wanted remainder below
        int k;
        int remainder;
        int q; // parity of now / k
        bool scheduled;
        int64_t delay;
        bool now;
    } cases[] = {
        {86400, 2, 0, 0, true, 45, true},
        {86400, 2, 0, 1, true, 172800, false},
        {86400, 2, 1, 0, false, 0, false},
        {30 * 86400, 10, 0, 0, true, 45, true},
        {30 * 86400, 10, 0, 1, true, 172800, false},
        {30 * 86400, 10, 5, 0, false, 0, false},
    };
    for (const auto& c : cases) {
        DeleteSetting("Settings", "Thanks");
        DeleteSetting("Software", "ShowSurveyNow");
        Set("Software", "SVar", "FG5h");
        Commands().clear();
        int64_t t = build + c.sinceBuild;
        // Rounding down to a multiple of 2k makes now / k even, and adding k x q then sets the
        // parity. For k 10 and q 1 the time ends up 10 past a multiple of 20, so now / 10 is odd.
        // At most 19 seconds are lost, which hardly changes the age since the build.
        t -= t % (2 * c.k); // now / k even
        t += c.k * c.q + c.remainder;
        now = t;
        ShowPostInstallPage();
        EXPECT_EQ(TimerWritten(), c.scheduled) << c.k << " " << c.remainder << " " << c.q;
        EXPECT_EQ(Setting("Software", "ShowSurveyNow"), c.now ? "1" : "<none>") << c.k << " " << c.q;
        if (c.scheduled) {
            EXPECT_EQ(Commands().size(), 3u);
            // The timer holds the local time of the moment, seconds dropped.
            const time_t moment = time_t(t + c.delay);
            struct tm local;
            localtime_r(&moment, &local);
            char line[64];
            // The calendar line has a star for the year, and tm_mon counts from 0, hence the + 1.
            snprintf(line, sizeof line, "OnCalendar=*-%02d-%02d %02d:%02d:00", local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min);
            std::ifstream in(folder_ +
                             "/config/systemd/user/com.orvosoftware.klangor.schedule.LikeSurvey.timer");
            std::string text((std::istreambuf_iterator<char>(in)), {});
            EXPECT_NE(text.find(line), std::string::npos) << line;
            // Without this the next case would find the old file and take it for a newly written
            // timer.
            unlink((folder_ + "/config/systemd/user/com.orvosoftware.klangor.schedule.LikeSurvey.timer")
                       .c_str());
        }
    }
    // Without the variant nothing is sampled.
    DeleteSetting("Settings", "Thanks");
    Set("Software", "SVar", "FG5t");
    // One day after the build and a multiple of 4, which is the first case above and would be
    // sampled. The variant is thus the one thing that can hold the timer back.
    now = build + 86400 - (build + 86400) % 4;
    ShowPostInstallPage();
    EXPECT_FALSE(TimerWritten());
}

// The page belongs to the days from the seventh up to, but not including, the fourteenth after
// installation. The three switches block it as the first argument; after a file name, -sevendays
// no longer does.
TEST_F(Pages, ThanksForTheWeekOpensOnlyInItsWindow)
{
    const int64_t installed = 1700000000;
    Set("Settings", "InstallDate", std::to_string(installed).c_str());
    const struct
    {
        int64_t since;
        std::vector<std::string> args;
        bool opens;
    } cases[] = {
        {6 * 86400 + 23 * 3600, {"klangor"}, false},
        {14 * 86400, {"klangor"}, false},
        {7 * 86400, {"klangor", "-sevendays"}, false},
        {7 * 86400, {"klangor", "-surveysched"}, false},
        {7 * 86400, {"klangor", "-downgrade"}, false},
        {7 * 86400, {"klangor", "/tmp/a.wav", "-sevendays"}, true},
        {7 * 86400, {"klangor"}, true},
        {13 * 86400, {"klangor"}, false}, // already shown
    };
    for (const auto& c : cases) {
        OpenedUrls().clear();
        // The 13-day case is inside the window and is held back by the flag that the case before
        // it stored, so these two must stay in this order.
        const bool shownBefore = c.since == 13 * 86400;
        if (!shownBefore)
            DeleteSetting("Settings", "ThanksWeekShown");
        now = installed + c.since;
        arguments = c.args;
        ShowThanksForTheWeek();
        EXPECT_EQ(OpenedUrls().size(), c.opens ? 1u : 0u) << c.since << " " << c.args.back();
        if (c.opens) {
            EXPECT_EQ(OpenedUrls()[0], "https://www.orvosoftware.com/software/thanksfortheweek.html?query"
                                       "&usage=000102&refdata=R");
        }
        if (!c.opens && !shownBefore) {
            // A launch that shows nothing must not store the flag, or a later launch inside the
            // window would lose its page.
            EXPECT_EQ(Setting("Settings", "ThanksWeekShown"), "<none>") << c.since << " " << c.args.back();
        }
    }
}

// A name has to match in full, at the start or after an ampersand, so xref does not answer for
// ref. A name that is not found gives an empty string, and a value of 400 characters is cut to
// 259.
TEST_F(Pages, RefDataValues)
{
    EXPECT_EQ(FindRefDataValue("ref=abc&refdate=x", "ref"), "abc");
    EXPECT_EQ(FindRefDataValue("a=1&ref=abc", "ref"), "abc");
    EXPECT_EQ(FindRefDataValue("xref=abc", "ref"), "");
    EXPECT_EQ(FindRefDataValue(("ref=" + std::string(400, 'r')).c_str(), "ref"), std::string(259, 'r'));
}

} // namespace
