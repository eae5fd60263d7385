#include "promo/usage_counters.h"

#include "core/files/app_folders.h"
#include "core/files/file_lock.h"
#include "core/files/process.h"
#include "core/settings/feature_flags.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "core/settings/unattended_run.h"
#include "core/settings/xml_settings.h"
#include "core/text/date_time.h"
#include "core/text/string_long.h"
#include "promo/pages.h"
#include "promo/survey/like_survey.h"
#include "toolkit/paint/dialogs/task_dialog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kRatingRun = 9;
constexpr int kRelatedRunsOffer = 3;
constexpr int kRelatedRunsLast = 4;
constexpr uint32_t kCountFileLockMs = 1000;

void AddToSetting(const char* section, const char* name, int32_t amount)
{
    WriteSettingInt(section, name, ReadSettingInt(section, name, 0) + amount);
}

void CountRunLength(int64_t startTime, int64_t now)
{
    if (startTime <= 0)
        return;
    const double d = difftime(time_t(now), time_t(startTime));
    if (ReadSettingInt("Settings", "FirstRunDurationSeconds", 0) == 0)
        WriteSettingInt("Settings", "FirstRunDurationSeconds", int32_t(d));
    AddToSetting("Settings", "MinutesRunSinceLastInstall", int32_t(std::trunc((d + 30) / 60)));
}

void CountDay(int64_t now)
{
    char last[kDateTextSize], today[kDateTextSize];
    FormatDate(ReadSettingInt64("Settings", "DayFirstRunDate", 0), last);
    FormatDate(now, today);
    if (std::strcmp(last, today) == 0)
        return;
    AddToSetting("Settings", "DaysUsedProgram", 1);
    char text[32];
    snprintf(text, sizeof text, "%lld", static_cast<long long>(now));
    WriteSettingString(kSettingsCurrentUser, "Settings", "DayFirstRunDate", text);
}

void OpenLongTermPage()
{
    const int32_t stored = ReadSettingInt("Settings", "LongTermDays", 0);
    uint32_t days = 0;
    const PromoServices& services = GetPromoServices();
    if (stored >= 365 || !services.daysSinceInstall || !services.daysSinceInstall(&days))
        return;
    const int32_t d = int32_t(days);
    if (d < 180 || (stored >= 180 && d < 365))
        return;
    char host[260];
    GetMakerHost(MakerHost::kWebSite, host);
    PromoUrl url;
    url.Append("https://%s/software/thanksforusing.html", host);
    url.AppendQuery();
    url.AppendUsageStatistics();
    url.AppendDaysAndRuns(d);
    url.AppendRefData();
    OpenURL(url.Text());
    WriteSettingInt("Settings", "LongTermDays", d);
}

void CountRunOrRunSurvey()
{
    if (!IsPromoSettingSet("Software", "ShowSurvey")) {
        const int32_t runs = ReadSettingInt("Settings", "Runs", 0) + 1;
        WriteSettingInt("Settings", "Runs", runs);
        AddToSetting("Settings", "RunsSinceLastInstall", 1);
        if (runs == kRatingRun)
            RunRatingPrompt();
        return;
    }
    DeleteSetting("Software", "ShowSurvey");
    WriteSettingString(kSettingsCurrentUser, "Software", "ShowSurveyNow", "1");
    RunLikeSurvey();
}

void CountRelatedRuns()
{
    const int n = ReadRelatedRuns();
    if (n < kRelatedRunsLast) {
        char text[16];
        snprintf(text, sizeof text, "%d", n + 1);
        WriteSharedSetting("Settings", "RelatedRuns", text);
    }
    const PromoServices& services = GetPromoServices();
    if (n == kRelatedRunsOffer && services.countMissingRelatedPrograms &&
        services.countMissingRelatedPrograms() >= 1 && IsFeatureVariantOn("CFRc") &&
        services.runRelatedProgramsOffer)
        services.runRelatedProgramsOffer();
}

// Linux form: the entry is offered, never installed unasked.
void OfferLaunchAtLogin()
{
    const PromoServices& services = GetPromoServices();
    if (IsPromoSettingSet("Settings", "Thanks") || IsPromoSettingSet("Settings", "DisableLaunchAtLogin"))
        return;
    if (!services.isLoginAgentInstalled || services.isLoginAgentInstalled())
        return;
    const int answer = services.askLaunchAtLogin ? services.askLaunchAtLogin() : -1;
    if (answer == 0) {
        WriteSettingString(kSettingsCurrentUser, "Settings", "DisableLaunchAtLogin", "1");
        return;
    }
    if (answer != 1 || !services.writeLoginAgent)
        return;
    DeleteSetting("Settings", "DisableLaunchAtLogin");
    if (services.writeLoginAgent())
        WriteSettingString(kSettingsCurrentUser, "Settings", "MacLaunchAtLogin", "1");
}

} // namespace

int ReadRelatedRuns()
{
    char text[260];
    ReadSharedSetting("Settings", "RelatedRuns", "", text);
    return text[0] ? atoi(text) : 0;
}

std::string MakeRatingPageURL(int rating)
{
    char host[260];
    GetMakerHost(MakerHost::kWebSite, host);
    PromoUrl url;
    url.Append(
        "https://%s/software/rateit.html?software=Klangor&appname=%s&version=%s&rating=%d&os=Mac&lang=en"
        "&appbits=64&base=klangor&domain=orvo",
        host, "Klangor%20Audio%20Editor", kProgramVersion, rating);
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Software", "Ref", "", text);
    if (text[0])
        url.Append("&ref=%s", text);
    // No system mail account on Linux: "&email=" is never added.
    ReadSettingString(kSettingsCurrentUser, "Software", "InstalledBy", "dl", text);
    url.Append("&instby=%s", text);
    char iid[260] = "";
    if (GetPromoServices().installId)
        GetPromoServices().installId(iid);
    url.Append("&iid=%s", iid);
    LStringLongTemplate<char> svar;
    ReadSettingLongString(kSettingsCurrentUser, "Software", "SVar", "", &svar);
    if (!svar.IsEmpty())
        url.Append("&svar=%s", svar.Text());
    url.AppendRefData();
    url.AppendUsageStatistics();
    return url.Text();
}

void RunRatingPrompt()
{
    static const TaskDialogButton kChoices[] = {
        {5000, "I Love It", "This is a really good program"},
        {5001, "It's OK", "This is an acceptable program"},
        {5002, "It Needs Work", "It is usable but could be improved"},
        {5003, "I Hate It", "If you don't like Klangor"},
        {0, nullptr, nullptr},
    };
    TaskDialog dialog(nullptr, "Rate Klangor", "Enjoying Klangor?", "", kChoices, 5000);
    const int32_t chosen = dialog.Run();
    if (chosen < 5000 || chosen > 5003)
        return;
    OpenURL(MakeRatingPageURL(chosen - 4999).c_str());
}

std::string UsageCountFilePath()
{
    std::string caches;
    if (!GetCachesFolder(caches) || caches.empty())
        return {};
    return caches + "/KlangorCounts.txt";
}

bool SaveUsageCountFile(const std::vector<PromoUsageCount>& entries)
{
    const std::string path = UsageCountFilePath();
    if (path.empty())
        return false;
    // No O_TRUNC: the old table stays readable until the lock is ours.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = LockFileWithRetry(fd, LOCK_EX, kCountFileLockMs) == 0;
    if (ok) {
        std::vector<uint8_t> bytes(4 + entries.size() * sizeof(PromoUsageCount));
        const uint32_t n = uint32_t(entries.size());
        std::memcpy(bytes.data(), &n, 4);
        if (!entries.empty())
            std::memcpy(bytes.data() + 4, entries.data(), entries.size() * sizeof(PromoUsageCount));
        size_t done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t w = pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            if (ok)
                done += size_t(w);
        }
        ok = ok && ftruncate(fd, off_t(bytes.size())) == 0;
    }
    close(fd); // lets go of the lock
    return ok;
}

void RunQuitCounters(const QuitCountersInput& input)
{
    const int64_t now = PromoNow();
    // A system quit counts the run's minutes only, and so does a run nobody
    // watched: its pages and questions, the run count and a pending survey
    // wait for a quit with a person at it.
    CountRunLength(input.startTime, now);
    if (!input.systemQuit && !IsUnattendedRun()) {
        CountDay(now);
        OpenLongTermPage();
        ShowPostInstallPage();
        ShowThanksForTheWeek();
        CountRunOrRunSurvey();
        CountRelatedRuns();
    }
    const PromoServices& services = GetPromoServices();
    SaveUsageCountFile(services.usageCounts ? services.usageCounts() : std::vector<PromoUsageCount>{});
    if (input.systemQuit)
        OfferLaunchAtLogin();
}
