// The scheduled survey launch as a user systemd timer and service: the unit
// texts, their files and modes, the commands run, and nothing at all
// without a user systemd.

#include "promo/survey/survey_schedule.h"

#include "promo/promo_sandbox_helper.h"

#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <sstream>

namespace {

class SurveyScheduleTest : public PromoSandbox
{
protected:
    // Builds a moment in the machine's own time zone, because a calendar line without a zone is
    // read as local time. The year is fixed at 2027, months count from 1 here but from 0 in struct
    // tm, and tm_isdst = -1 lets mktime work out summer time.
    static int64_t LocalTime(int month, int day, int hour, int minute, int second = 0)
    {
        struct tm t = {};
        t.tm_year = 2027 - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        t.tm_isdst = -1;
        return int64_t(mktime(&t));
    }
    // A file that cannot be opened reads as an empty string, which then differs from the unit text
    // expected.
    std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string Base()
    {
        return folder_ + "/config/systemd/user/com.orvosoftware.klangor.schedule.LikeSurvey";
    }
    static std::vector<std::string> Ctl(std::vector<std::string> words)
    {
        words.insert(words.begin(), {"systemctl", "--user"});
        return words;
    }
};

TEST_F(SurveyScheduleTest, TheCalendarOfEachForm)
{
    // The third number is a set of weekdays with Sunday as bit 0 and Saturday as bit 6: 0b0011010
    // has bits 1, 3 and 4, so Monday, Wednesday and Thursday get a line each. An empty set writes
    // no calendar line. The first form names month and day and leaves the year open.
    const struct
    {
        SurveySchedule schedule;
        std::string lines;
    } cases[] = {
        {{0, 0, 0}, "OnCalendar=*-03-03 14:05:00\n"},
        {{1, 0, 0}, "OnCalendar=*-*-* 14:05:00\n"},
        {{0, 1, 0b1000001}, "OnCalendar=Sun 14:05:00\nOnCalendar=Sat 14:05:00\n"},
        {{0, 1, 0b0011010}, "OnCalendar=Mon 14:05:00\nOnCalendar=Wed 14:05:00\nOnCalendar=Thu 14:05:00\n"},
        {{0, 1, 0}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeSurveyTimerUnit(c.schedule, LocalTime(3, 3, 14, 5, 42)),
                  "[Unit]\nDescription=Klangor survey launch\n\n[Timer]\n" + c.lines +
                      "Unit=com.orvosoftware.klangor.schedule.LikeSurvey.service\n\n[Install]\n"
                      "WantedBy=timers.target\n")
            << c.lines;
}

TEST_F(SurveyScheduleTest, TheServiceStartsThisProgramWithTheTwoArguments)
{
    EXPECT_EQ(MakeSurveyServiceUnit("/opt/klangor/klangor"),
              "[Unit]\nDescription=Klangor survey launch\n\n[Service]\nType=exec\n"
              "ExecStart=\"/opt/klangor/klangor\" \"-scheduled_launch\" \"-surveysched\"\n");
    // A path cannot add an argument, expand a variable or a specifier, or end the line.
    EXPECT_EQ(MakeSurveyServiceUnit("/opt/a \"b\" $HOME %h\\x\nExecStop=/bin/rm"),
              "[Unit]\nDescription=Klangor survey launch\n\n[Service]\nType=exec\n"
              "ExecStart=\"/opt/a \\\"b\\\" $$HOME %%h\\\\xExecStop=/bin/rm\" \"-scheduled_launch\" "
              "\"-surveysched\"\n");
}

TEST_F(SurveyScheduleTest, SchedulingWritesBothUnitsAndEnablesTheTimer)
{
    const int64_t moment = LocalTime(3, 3, 14, 5);
    ScheduleSurveyLaunch(SurveySchedule{}, "/opt/klangor/klangor", &moment);
    EXPECT_EQ(Read(Base() + ".timer"), MakeSurveyTimerUnit(SurveySchedule{}, moment));
    EXPECT_EQ(Read(Base() + ".service"), MakeSurveyServiceUnit("/opt/klangor/klangor"));
    struct stat st;
    ASSERT_EQ(stat((folder_ + "/config/systemd/user").c_str(), &st), 0);
    // The mask 07777 keeps the permission bits along with set-user, set-group and sticky, so a
    // stray special bit fails the check as well.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    for (const char* ext : {".timer", ".service"}) {
        ASSERT_EQ(stat((Base() + ext).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u) << ext;
    }
    const std::string timer = "com.orvosoftware.klangor.schedule.LikeSurvey.timer";
    // The order matters: an earlier timer is stopped first, systemd then reads the unit files
    // again, and only then is the timer enabled, so it starts from the new text. The disable is
    // sent even though nothing was scheduled before.
    EXPECT_EQ(Commands(),
              (std::vector<std::vector<std::string>>{Ctl({"disable", "--now", timer}), Ctl({"daemon-reload"}),
                                                     Ctl({"enable", "--now", timer})}));
}

TEST_F(SurveyScheduleTest, RemovingDeletesTheFilesWhetherOrNotTheTimerRan)
{
    const std::string timer = "com.orvosoftware.klangor.schedule.LikeSurvey.timer";
    // "systemctl is-active" exits with 0 for an active unit and 3 for an inactive one.
    for (int active : {0, 3}) {
        const int64_t moment = now + 45;
        ScheduleSurveyLaunch(SurveySchedule{}, "/opt/klangor/klangor", &moment);
        // The commands sent by scheduling are forgotten here, so the list below holds those of the
        // removal alone.
        Commands().clear();
        commandStatus = active; // what "is-active" answers
        RemoveSurveySchedule();
        struct stat st;
        EXPECT_NE(stat((Base() + ".timer").c_str(), &st), 0) << active;
        EXPECT_NE(stat((Base() + ".service").c_str(), &st), 0) << active;
        std::vector<std::vector<std::string>> expected{Ctl({"is-active", "--quiet", timer})};
        if (active == 0)
            expected.push_back(Ctl({"disable", "--now", timer}));
        // The reload follows in both cases, because systemd would otherwise keep the deleted units
        // in memory.
        expected.push_back(Ctl({"daemon-reload"}));
        EXPECT_EQ(Commands(), expected) << active;
        commandStatus = 0;
    }
}

TEST_F(SurveyScheduleTest, WithoutAUserSystemdNothingHappens)
{
    userSystemd = false;
    const int64_t moment = now + 45;
    ScheduleSurveyLaunch(SurveySchedule{}, "/opt/klangor/klangor", &moment);
    RemoveSurveySchedule();
    struct stat st;
    // The parent folder is checked, not the unit files, so even an empty folder left behind would
    // fail.
    EXPECT_NE(stat((folder_ + "/config/systemd").c_str(), &st), 0);
    EXPECT_TRUE(Commands().empty());
}

} // namespace
