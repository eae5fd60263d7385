#include "app/delegate/app_delegate.h"

#include "app/crash/crash_reports.h"
#include "app/delegate/command_line_text.h"
#include "app/delegate/desktop_entry.h"
#include "app/delegate/launch_checks.h"
#include "app/delegate/related_programs.h"
#include "app/delegate/start_arguments.h"
#include "app/entry/process_entry.h"
#include "app/launch/program_launch.h"
#include "app/mainwindow/main_dialog.h"
#include "app/startup/install_housekeeping.h"
#include "app/startup/process_state.h"
#include "audio/storage/cache_ids.h"
#include "core/files/app_folders.h"
#include "core/settings/settings_store.h"
#include "core/settings/system_info.h"
#include "core/settings/unattended_run.h"
#include "core/text/date_time.h"
#include "core/text/paths.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "promo/pages.h"
#include "promo/survey/comment_report.h"
#include "promo/survey/like_survey.h"
#include "toolkit/paint/host/launch_application.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window_manager.h"
#include "toolkit/window/dialogs/message_box.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <sys/time.h>
#include <unistd.h>

std::string gApplicationPath;
bool gScheduledLaunch = false;

namespace {

bool IsSetFlag(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] && value[0] != '0';
}

// The window styles of the main window: titled, closable, miniaturizable, resizable.
constexpr uint32_t kMainWindowStyle = 15;

} // namespace

namespace {

// The housekeeping thread while its referrer request runs on after launch.
std::unique_ptr<KRInstallHousekeepingThread> gBackgroundHousekeeping;

} // namespace

void FinishBackgroundHousekeeping()
{
    gBackgroundHousekeeping.reset();
}

bool RunFirstRunSteps()
{
    // The desktop entry first: the housekeeping makes it the project files'
    // handler. Desktop registration (xdg-mime on the person's mimeapps.list)
    // is left to a start with a person.
    std::unique_ptr<KRInstallHousekeepingThread> housekeeping;
    if (!IsUnattendedRun()) {
        WriteDesktopEntry();
        FinishBackgroundHousekeeping();
        housekeeping = std::make_unique<KRInstallHousekeepingThread>();
        housekeeping->AddHandlerRegistration([](LTaskContext* task) { RegisterUrlSchemeHandler(task); });
        housekeeping->Start(kThreadPriorityBackground);
    }
    WriteSettingString(kSettingsCurrentUser, "Settings", "ContinueInstallAtExit", "1");
    DeleteSetting("Software", "SVar");
    std::string caches;
    GetCachesFolder(caches);
    unlink((caches + "/KlangorCounts.txt").c_str());
    // No language editions or related programs are offered on Linux, so the
    // first-run wizard has no page and is not shown.
    bool languagePage = false;
    bool extrasPage = CountAvailableExtras() >= 1;
    (void)languagePage;
    (void)extrasPage;
    LNullTaskContext mainThread;
    // The local steps are waited for; the handler registrations and the
    // network request (a 22 s connect time-out, and more) finish in the
    // background.
    if (housekeeping && housekeeping->StartedSignal().IsSet())
        mainThread.Wait(housekeeping->SettledSignal(), kWaitForever);
    if (housekeeping)
        gBackgroundHousekeeping = std::move(housekeeping);
    return true;
}

void DetectUncleanShutdown()
{
    if (IsUnattendedRun()) {
        // Nobody could answer: a marker a run left behind stays for the next
        // start with a person, and this run makes none in its place.
        std::string marker;
        GetRunMarkerPath(marker);
        // A marker a running instance holds is that run's, not a left-over:
        // nothing to tell, and it stays theirs.
        if (IsRunMarkerHeld())
            return;
        if (access(marker.c_str(), F_OK) == 0) {
            ReportUnattendedAnswer(marker, "a run that did not end properly left this; kept for the next start "
                                           "with a person (\"Abnormal Termination Detected\" not asked)");
            return;
        }
    }
    timeval tv{};
    gettimeofday(&tv, nullptr);
    time_t now = time(nullptr);
    RunMarkerRecord record = MakeRunMarkerRecord(
        int64_t(now), int64_t(tv.tv_usec) + (int64_t(tv.tv_sec) - int64_t(now)) * 1000000);
    RunMarkerRecord previous{};
    if (CreateRunMarker(record, &previous) != RunMarkerOutcome::kLeftBehind)
        return;
    if (!IsPlausibleRunMarker(previous, record))
        return;
    if (!ShowAbnormalTerminationBox(
            "Did Klangor hang or crash when last run?\r\n\r\nClick 'It Crashed' if Klangor failed. Click "
            "'Something Else' if it was because of something else (a hard logoff for example) or if you did "
            "not notice anything wrong or don't remember.",
            "It Crashed", "Something Else"))
        return;
    usleep(600 * 1000);
    if (ShowAbnormalTerminationBox(kCrashHandlerQuestion, "Report Bug", "No"))
        UploadCrashReport(true);
}

LAppDelegate::~LAppDelegate()
{
    delete pMainDialog;
    FinishBackgroundHousekeeping();
}

void LAppDelegate::RequestTermination()
{
    terminate_ = true;
    platform::RunLoop::Quit();
}

void LAppDelegate::EndOnSignal()
{
    terminate_ = true;
    platform::Application::Shared().EndModalLoopsForTermination(platform::kAlertDismissed);
    platform::RunLoop::QuitAll();
}

void LAppDelegate::WillFinishLaunching()
{
    gApplicationPath = GetApplicationBundle();
    SetApplicationPathForLaunch(gApplicationPath);
    // Installing itself into an applications folder has no Linux form: the
    // program runs from where it was built or installed, so nothing starts
    // the recorded path yet.
    if (IsFirstRunOfVersion(ReadFirstRunFacts()) && !RunFirstRunSteps()) {
        RequestTermination();
        return;
    }
    auto* window = new MainDialog;
    InitCacheFolder();
    pMainDialog = window;
}

void LAppDelegate::DidFinishLaunching()
{
    if (!pMainDialog)
        return;
    if (!FinishLaunching(pMainDialog)) {
        RequestTermination();
        return;
    }
    LWindow::Show(pMainDialog, true);
}

bool LAppDelegate::FinishLaunching(MainDialog* window)
{
    // 1. Another instance takes the command line and this one ends. Its
    // working folder is not ours: file arguments go as absolute paths. A
    // run that works through its command line by itself works alone: its
    // outputs, its status and its standard error are its own, and a
    // person's instance must not open, save or close anything for it.
    const bool alone = IsUnattendedRun();
    ResolveProgramArguments();
    if (alone) {
        // The whole command line is judged before the first file opens.
        const std::string refused = RefusedUnattendedCommandLine(gProgramArgCount, gProgramArgs);
        if (!refused.empty()) {
            ReportCommandLineRefused(refused);
            return false;
        }
    } else {
        // A person's start opens what it can and says what it did not take.
        for (const std::string& word : UnknownCommandLineOptions(gProgramArgCount, gProgramArgs))
            fprintf(stderr, "klangor: unknown option \"%s\" not taken\n", word.c_str());
        if (HandToRunningInstance(gProgramArgCount, gProgramArgs))
            return false;
    }
    // 2.
    if (gProgramArgCount >= 2 && strcmp(gProgramArgs[1], "-scheduled_launch") == 0)
        gScheduledLaunch = true;
    // 3. The listener takes over a socket file left by a crashed instance.
    // A run alone takes no later start's words: they go to a person's window.
    if (!alone)
        window->StartSocketListener();
    // 4. Minimum system (the behaves-as version always passes).
    uint8_t major = 0, minor = 0, patch = 0;
    GetSystemVersion(&major, &minor, &patch);
    if (major == 10 && minor <= 8) {
        LMessageBox box(nullptr, "Klangor requires OS X version 10.9 or later.", "Unsupported macOS version");
        box.style = 2;
        strcpy(box.button1, "Quit");
        box.Show();
        return false;
    }
    // 5.
    VersionCheckInput check;
    check.now = int64_t(time(nullptr));
    check.buildDate = GetVersionCheckBuildDate();
    check.systemMajor = major;
    check.systemMinor = minor;
    if (!RunVersionAndSystemCheck(check) || terminate_)
        return false;
    // 6.
    DeleteSetting("Settings", "OSCheckRequired");
    // 7. The scheduled survey: asked "now" it waits for the next quit;
    // otherwise it runs, and the program starts only when the user asked
    // for that.
    for (int i = 1; i < gProgramArgCount; ++i) {
        if (strcmp(gProgramArgs[i], "-surveysched") != 0)
            continue;
        gScheduledLaunch = true;
        if (IsSetFlag("Software", "ShowSurveyNow")) {
            WriteSettingString(kSettingsCurrentUser, "Software", "ShowSurvey", "1");
            return false;
        }
        if (!RunLikeSurvey()) {
            WriteSettingString(kSettingsCurrentUser, "Software", "ShowSurvey", "0");
            return false;
        }
        for (int j = i; j + 1 < gProgramArgCount; ++j)
            gProgramArgs[j] = gProgramArgs[j + 1];
        --gProgramArgCount;
        break;
    }
    // 8. The native window, as large as the screen area.
    window->darkTheme = true;
    int width = 1024, height = 768;
    if (const platform::Screen* screen = platform::Screen::Main()) {
        platform::Rect area = screen->ConvertRectToBacking(screen->VisibleFrame());
        width = int(area.width);
        height = int(area.height);
    }
    if (!LWindow::CreateTopLevelWindow(window, width, height, kMainWindowStyle, false, nullptr))
        return false;
    // 9. The application menus.
    window->CreateApplicationMenus();
    // 10. The status bar; the message bar stays hidden until it has something to say.
    window->statusBar.Create(window->view.get());
    // 12. A termination signal may come while its question is shown.
    DetectUncleanShutdown();
    if (terminate_)
        return false;
    // 13.
    PostCommand(kStartupCommand, window);
    // 14. Size in character units, then the stored placement, then the contents.
    int unitsWide = 127, unitsHigh = 25;
    char stored[kSettingTextSize], storedHeight[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "MainWindow", "Width", "", stored);
    ReadSettingString(kSettingsCurrentUser, "MainWindow", "Height", "", storedHeight);
    if (!stored[0] && !storedHeight[0]) {
        if (const platform::Screen* screen = platform::Screen::Main()) {
            platform::Rect work = screen->ConvertRectToBacking(screen->VisibleFrame());
            unitsWide = int(work.width / 8);
            unitsHigh = int(work.height / 17);
        }
    }
    int defaultWidth = int(window->charWidthPixels * unitsWide + 0.5);
    int defaultHeight = int(window->charHeightPixels * unitsHigh + 0.5);
    int minWidth = int(window->charWidthPixels * 128 + 0.5);
    int minHeight = int(window->charHeightPixels * 25 + 0.5);
    window->AttachResizeHandler();
    window->SetMinimumSize(minWidth, minHeight);
    window->RestorePlacement("MainWindow", defaultWidth, defaultHeight, minWidth, minHeight);
    window->Create();
    // 15.
    WriteSettingString(kSettingsCurrentUser, "Settings", "FirstRun", "1");
    window->cmdlineFacet.ready = true;
    window->UpdateControls();
    LResizable::FitToScreen(window, window);
    // 16.
    char shown[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "MainWindowShownAtStartup", "", shown);
    if (shown[0] != '0')
        LWindow::Show(window, true);
    // The window's post-creation steps, after the start-up command.
    PostCommand(kCmdWindowReady, window);
    // 17. A start at login through the entry the last system quit wrote:
    // the post-install page, and the entry goes again.
    if (!IsSetFlag("Settings", "Thanks") && IsSetFlag("Settings", "MacLaunchAtLogin") &&
        IsLaunchAgentInstalled()) {
        ShowPostInstallPage();
        RemoveLaunchAgentFile();
        WriteSettingString(kSettingsCurrentUser, "Settings", "MacLaunchAtLogin", "0");
    }
    // 18.
    if (window->cmdlineFacet.deferredStartup) {
        window->cmdlineFacet.deferredStartup = false;
        PostCommand(kStartupCommand, window);
    }
    return true;
}

void LAppDelegate::WillTerminate()
{
    if (IsSetFlag("Settings", "ContinueInstallAtExit")) {
        AddApplicationToDock();
        WriteSettingString(kSettingsCurrentUser, "Settings", "ContinueInstallAtExit", "0");
    }
    delete pMainDialog;
    pMainDialog = nullptr;
    // An unfinished referrer request is cancelled; the next first run asks again.
    FinishBackgroundHousekeeping();
    // A comment sent from the survey just before quitting still goes out.
    EndCommentReports();
    // A refused or used entry goes; the refusal stays, so the question is
    // not asked again.
    if (IsSetFlag("Settings", "DisableLaunchAtLogin"))
        RemoveLaunchAgentFile();
}

bool LAppDelegate::ShouldTerminateAfterLastWindowClosed() const
{
    if (!pMainDialog || !pMainDialog->view || !pMainDialog->view->GetWindow())
        return true;
    return !pMainDialog->IsAlive();
}

void LAppDelegate::WillHide()
{
    if (!pMainDialog)
        return;
    LWindow::HideBubbleTip(pMainDialog, &pMainDialog->bubbleTip);
    pMainDialog->OnMinimize();
}

void LAppDelegate::WillUnhide()
{
    if (pMainDialog)
        pMainDialog->OnRestore();
}

void LAppDelegate::OpenApplication(bool, const char* launchProperty)
{
    MainDialog* window = pMainDialog;
    if (!window)
        return;
    char shown[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "MainWindowShownAtStartup", "", shown);
    platform::Window* native = window->nsWindow.get();
    if (shown[0] != '0' || (native && native->IsMiniaturized())) {
        if (native && native->IsMiniaturized())
            native->Deminiaturize();
        if (native)
            native->MakeKeyAndOrderFront();
    }
    if (launchProperty && launchProperty[0]) {
        window->cmdlineFacet.launchProperty = launchProperty;
        window->cmdlineFacet.hasLaunchProperty = true;
    }
}

void LAppDelegate::OpenDocuments(std::vector<std::string> paths)
{
    if (pMainDialog)
        pMainDialog->cmdlineFacet.QueueOpenDocuments(std::move(paths));
}

void LAppDelegate::Quit(bool bySystem)
{
    MainDialog* window = pMainDialog;
    if (!window)
        return;
    window->systemQuit = bySystem;
    if (platform::Window* native = window->nsWindow.get()) {
        if (native->IsMiniaturized())
            native->Deminiaturize();
        native->MakeKeyAndOrderFront();
    }
    if (!LWindow::TryClose(window))
        window->systemQuit = false;
}

void LAppDelegate::OpenUrl(const char* url)
{
    if (!pMainDialog || !url)
        return;
    std::string text = std::string("Klangor ") + url;
    HandleCommandLineText(pMainDialog, text.c_str());
}
