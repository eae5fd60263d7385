#include "promo/pages.h"

#include "core/files/process.h"
#include "core/settings/feature_flags.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "core/text/date_time.h"
#include "core/text/string_long.h"
#include "promo/promo_services.h"
#include "promo/survey/survey_schedule.h"

#include <cstring>

namespace {

constexpr int64_t kYoungBuildSeconds = 1814400; // 21 days
constexpr int64_t kWeekSeconds = 604800;

} // namespace

std::string FindRefDataValue(const char* refData, const char* key)
{
    if (!refData)
        return {};
    const std::string lead = std::string(key) + "=";
    const char* start = nullptr;
    if (std::strncmp(refData, lead.c_str(), lead.size()) == 0) {
        start = refData + lead.size();
    } else if (const char* found = std::strstr(refData, ("&" + lead).c_str())) {
        start = found + lead.size() + 1;
    }
    if (!start)
        return {};
    const char* end = std::strchr(start, '&');
    std::string value(start, end ? size_t(end - start) : std::strlen(start));
    if (value.size() > 259)
        value.resize(259);
    return value;
}

void ShowPostInstallPage()
{
    if (IsPromoSettingSet("Settings", "Thanks"))
        return;
    WriteSettingString(kSettingsCurrentUser, "Settings", "Thanks", "1");

    LStringLongTemplate<char> refData;
    ReadSettingLongString(kSettingsCurrentUser, "Software", "RefData", "", &refData);
    const bool referred = !FindRefDataValue(refData.Text(), "ref").empty() &&
                          !FindRefDataValue(refData.Text(), "refdate").empty();
    char host[260];
    GetMakerHost(referred ? MakerHost::kSecureWebSite : MakerHost::kWebSite, host);

    PromoUrl url;
    url.Append("https://%s/software/thanks.html", host);
    url.AppendQuery();
    url.AppendUsageStatistics();
    const int32_t firstRun = ReadSettingInt("Settings", "FirstRunDurationSeconds", 0);
    if (firstRun > 0)
        url.Append("&secsfr=%d", firstRun);
    url.Append("&active10s=%d", ReadSettingInt("Settings", "FirstRunActive10sec", 0));
    url.AppendRefData();
    OpenURL(url.Text());

    if (!IsFeatureVariantOn("FG5h"))
        return;
    const int64_t current = PromoNow();
    const int32_t now = int32_t(current);
    const int32_t k = current - GetBuildDate() < kYoungBuildSeconds ? 2 : 10;
    if (now % k != 0)
        return;
    const int32_t q = now / k;
    int64_t moment;
    if (q % 2 != 0) {
        moment = current + 172800;
    } else {
        moment = current + 45;
        WriteSettingString(kSettingsCurrentUser, "Software", "ShowSurveyNow", "1");
    }
    ScheduleSurveyLaunch(SurveySchedule{}, GetPromoServices().executablePath.c_str(), &moment);
}

void ShowThanksForTheWeek()
{
    if (IsPromoSettingSet("Settings", "ThanksWeekShown"))
        return;
    const int64_t installed = ReadSettingInt64("Settings", "InstallDate", 0);
    const int64_t now = PromoNow();
    if (!(installed + kWeekSeconds <= now && now < installed + 2 * kWeekSeconds))
        return;
    const PromoServices& services = GetPromoServices();
    const std::vector<std::string> args =
        services.processArguments ? services.processArguments() : std::vector<std::string>{};
    if (args.size() >= 2 && (args[1] == "-sevendays" || args[1] == "-surveysched" || args[1] == "-downgrade"))
        return;
    WriteSettingString(kSettingsCurrentUser, "Settings", "ThanksWeekShown", "1");
    char host[260];
    GetMakerHost(MakerHost::kWebSite, host);
    PromoUrl url;
    url.Append("https://%s/software/thanksfortheweek.html", host);
    url.AppendQuery();
    url.AppendUsageStatistics();
    url.AppendRefData();
    OpenURL(url.Text());
}
