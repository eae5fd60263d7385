#include "promo/survey/survey_schedule.h"

#include "core/files/app_folders.h"
#include "core/files/folders.h"
#include "core/files/replace_file.h"
#include "promo/promo_services.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

bool (*gProbe)() = nullptr;

const char* const kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::string TimerName()
{
    return SurveyAgentLabel() + ".timer";
}

// A word of ExecStart: quoted, with backslash, quote and the specifier and
// variable signs escaped, so no path can add an argument or expand.
std::string ExecWord(const std::string& word)
{
    std::string out = "\"";
    for (char c : word) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '%')
            out += '%';
        if (c == '$')
            out += '$';
        if (c == '\n' || c == '\r')
            continue; // a line break would end the setting
        out += c;
    }
    return out + "\"";
}

bool WriteUnit(const std::string& path, const std::string& text)
{
    if (!WriteFileReplacing(path.c_str(), text.data(), text.size()))
        return false;
    return chmod(path.c_str(), 0644) == 0;
}

std::vector<std::string> Systemctl(std::initializer_list<std::string> words)
{
    std::vector<std::string> argv{"systemctl", "--user"};
    argv.insert(argv.end(), words.begin(), words.end());
    return argv;
}

} // namespace

std::string SurveyAgentLabel()
{
    char label[260];
    snprintf(label, sizeof label, "com.orvosoftware.klangor.schedule.%s", "LikeSurvey");
    return label;
}

std::string SurveyAgentFolder()
{
    const char* config = getenv("XDG_CONFIG_HOME");
    std::string home;
    if (config && *config == '/')
        return std::string(config) + "/systemd/user";
    if (GetHomeFolder(home))
        return home + "/.config/systemd/user";
    return {};
}

std::string MakeSurveyTimerUnit(const SurveySchedule& schedule, int64_t moment)
{
    time_t t = time_t(moment);
    struct tm local = {};
    localtime_r(&t, &local);
    char when[64];
    std::string lines;
    if (schedule.daily) {
        snprintf(when, sizeof when, "*-*-* %02d:%02d:00", local.tm_hour, local.tm_min);
        lines = std::string("OnCalendar=") + when + "\n";
    } else if (schedule.weekly) {
        for (int i = 0; i < 7; ++i) {
            if (!(schedule.weekdayMask & (1u << i)))
                continue;
            snprintf(when, sizeof when, "%s %02d:%02d:00", kWeekdays[i], local.tm_hour, local.tm_min);
            lines += std::string("OnCalendar=") + when + "\n";
        }
    } else {
        snprintf(when, sizeof when, "*-%02d-%02d %02d:%02d:00", local.tm_mon + 1, local.tm_mday,
                 local.tm_hour, local.tm_min);
        lines = std::string("OnCalendar=") + when + "\n";
    }
    return "[Unit]\nDescription=Klangor survey launch\n\n[Timer]\n" + lines + "Unit=" + SurveyAgentLabel() +
           ".service\n\n[Install]\nWantedBy=timers.target\n";
}

std::string MakeSurveyServiceUnit(const char* executable)
{
    return "[Unit]\nDescription=Klangor survey launch\n\n[Service]\nType=exec\nExecStart=" +
           ExecWord(executable ? executable : "") + " " + ExecWord("-scheduled_launch") + " " +
           ExecWord("-surveysched") + "\n";
}

void ScheduleSurveyLaunch(const SurveySchedule& schedule, const char* executable, const int64_t* moment)
{
    if (!moment || !executable || !*executable || !IsUserSystemdAvailable())
        return;
    const std::string folder = SurveyAgentFolder();
    if (folder.empty())
        return;
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
        CreateDirectoryPath(folder.c_str());
        chmod(folder.c_str(), 0700);
    }
    const std::string base = folder + "/" + SurveyAgentLabel();
    if (!WriteUnit(base + ".service", MakeSurveyServiceUnit(executable)) ||
        !WriteUnit(base + ".timer", MakeSurveyTimerUnit(schedule, *moment)))
        return;
    // A timer already enabled is stopped first, so the new moment counts.
    RunPromoCommand(Systemctl({"disable", "--now", TimerName()}));
    RunPromoCommand(Systemctl({"daemon-reload"}));
    RunPromoCommand(Systemctl({"enable", "--now", TimerName()}));
}

void RemoveSurveySchedule()
{
    if (!IsUserSystemdAvailable())
        return;
    const std::string folder = SurveyAgentFolder();
    if (folder.empty())
        return;
    if (RunPromoCommand(Systemctl({"is-active", "--quiet", TimerName()})) == 0)
        RunPromoCommand(Systemctl({"disable", "--now", TimerName()}));
    const std::string base = folder + "/" + SurveyAgentLabel();
    const bool timer = unlink((base + ".timer").c_str()) == 0;
    const bool service = unlink((base + ".service").c_str()) == 0;
    if (timer || service)
        RunPromoCommand(Systemctl({"daemon-reload"}));
}

bool IsUserSystemdAvailable()
{
    if (gProbe)
        return gProbe();
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    struct stat st;
    return stat((std::string(runtime) + "/systemd/private").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

void SetUserSystemdProbe(bool (*probe)())
{
    gProbe = probe;
}
