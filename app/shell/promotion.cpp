#include "app/shell/promotion.h"

#include "app/delegate/related_programs.h"
#include "app/entry/process_entry.h"
#include "app/launch/program_launch.h"
#include "app/mainwindow/events/notice_poller.h"
#include "app/shell/web_links.h"
#include "core/files/app_folders.h"
#include "core/text/formatter.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "promo/pages.h"
#include "promo/promo_services.h"
#include "promo/promotion_bars.h"
#include "promo/survey/like_survey.h"
#include "promo/survey/survey_schedule.h"
#include "promo/usage_counters.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"
#include "toolkit/window/frames/main_window.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

void (*gLauncher)(LWindow*) = nullptr;
constexpr int64_t kSurveyRetrySeconds = 120;

std::vector<PromoUsageCount> UsageCountsForFile()
{
    std::vector<UsageCountEntry> entries(kUsageCountEntries);
    const int n = GetUsageCounts(entries.data());
    std::vector<PromoUsageCount> out;
    for (int i = 0; i < n; ++i)
        out.push_back({uint16_t(entries[size_t(i)].code), uint16_t(entries[size_t(i)].code >> 16),
                       entries[size_t(i)].count});
    return out;
}

std::vector<std::string> ProcessArguments()
{
    std::vector<std::string> args;
    for (int i = 0; i < gProgramArgCount; ++i)
        args.emplace_back(gProgramArgs[i]);
    return args;
}

void QuitSteps(LMainWindow*, bool systemQuit, int64_t startTime)
{
    QuitCountersInput input;
    input.startTime = startTime;
    input.systemQuit = systemQuit;
    RunQuitCounters(input);
}

void CloseEnded(LMainWindow*)
{
    DeleteCrashMarkerFiles();
}

// A dialog over the main window postpones the survey by two minutes.
void ScheduledSurveyArrived(bool dialogOpen)
{
    if (!dialogOpen) {
        RunLikeSurvey();
        return;
    }
    RemoveSurveySchedule();
    const int64_t moment = PromoNow() + kSurveyRetrySeconds;
    ScheduleSurveyLaunch(SurveySchedule{}, GetPromoServices().executablePath.c_str(), &moment);
}

} // namespace

void ShowDeliveredNotice(LMainWindow* window)
{
    const PushNotification* notice = DeliveredNotification();
    if (!window || !window->view || !notice)
        return;
    if (!window->messageBar.BarView())
        window->messageBar.Create(window);
    if (!window->messageBar.BarView())
        return;
    const std::string& first = notice->buttons[0].label;
    const std::string& second = notice->buttons[1].label;
    window->messageBar.Show(notice->body.c_str(), first.empty() ? nullptr : first.c_str(),
                            first.empty() ? -1 : 811, second.empty() ? nullptr : second.c_str(),
                            second.empty() ? -1 : 812, nullptr, -1, 813, 0);
    int width = 0, height = 0;
    window->GetSize(&width, &height);
    window->LayoutFrame(width, height);
}

void RunDeliveredNoticeButton(int index)
{
    if (const PushNotification* notice = DeliveredNotification(); notice && index >= 0 && index < 2) {
        const PushNotification copy = *notice;
        RunNotificationButton(copy, copy.buttons[index]);
    }
    ForgetDeliveredNotification();
}

void DismissDeliveredNotice()
{
    if (const PushNotification* notice = DeliveredNotification())
        MarkNotificationViewed(PushNotification(*notice));
    ForgetDeliveredNotification();
}

void SetRelatedProgramsLauncher(void (*launcher)(LWindow* owner))
{
    gLauncher = launcher;
}

void RunRelatedProgramsLauncher(LWindow* owner)
{
    if (gLauncher)
        gLauncher(owner);
}

int RunRelatedProgramTask(const char* programKey)
{
    const std::string key = programKey ? programKey : "";
    char title[300];
    FormatToBuffer(title, sizeof title, "Run %s", key.c_str());
    LMainWindow* window = GetMainWindow();
    auto run = [key](LTaskContext* task) {
        RelatedProgramRequest request;
        request.name = key.c_str();
        if (!FindApplicationByName(key.c_str())) {
            request.installedByMarker = "pn";
            const int installed = DownloadAndInstallRelatedProgram(task, request);
            if (installed != 0)
                return installed;
        }
        return LaunchRelatedProgram(task, request);
    };
    return RunFunctionWithProgress(window, window && window->view ? window->view.get() : nullptr, title, run,
                                   2);
}

int AskLaunchAtLogin()
{
    if (!platform::Screen::Main())
        return -1;
    LMessageBox box(nullptr, "Start Klangor automatically when you log in?", "Klangor");
    box.style = 1;
    std::strcpy(box.button1, "Yes");
    std::strcpy(box.button2, "No");
    const int answer = box.Show();
    return answer == 1 ? 1 : answer == 2 ? 0 : -1;
}

void DeleteCrashMarkerFiles()
{
    std::string support;
    if (!GetAppSupportFolder(support) || support.empty())
        return;
    for (const char* name : {"Klangor_IP_883857.dmp", "Klangor_HM_883857.dmp"})
        unlink((support + "/" + name).c_str());
}

void InstallPromotionServices()
{
    PromoServices services;
    services.appendWebQuery = AppendLinkQuery;
    services.appendUsageStatistics = AppendUsageParameters;
    services.appendRefData = AppendRefData;
    services.appendDaysAndRuns = AppendDaysAndRuns;
    services.daysSinceInstall = GetDaysSinceInstall;
    services.installId = GetInstallId;
    services.usageCounts = UsageCountsForFile;
    services.countMissingRelatedPrograms = CountAvailableExtras;
    services.runRelatedProgram = RunRelatedProgramTask;
    services.isLoginAgentInstalled = IsLaunchAgentInstalled;
    services.writeLoginAgent = WriteLaunchAtLoginAgent;
    services.askLaunchAtLogin = AskLaunchAtLogin;
    services.processArguments = ProcessArguments;
    services.executablePath = GetExecutablePath();
    SetPromoServices(services);

    LMainFrameServices frame = GetMainFrameServices();
    frame.quitSteps = QuitSteps;
    frame.closeEnded = CloseEnded;
    frame.scheduledSurvey = ScheduledSurveyArrived;
    frame.thanksForTheWeekCheck = ShowThanksForTheWeek;
    SetMainFrameServices(frame);
}
