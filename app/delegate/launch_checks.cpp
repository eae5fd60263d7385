/*
 * Turns stored settings, the executable's time and the system version into yes or no answers for
 * the launch. Reading the first-run facts is kept apart from judging them, so the judgement
 * depends on its argument alone. The version check tries its early exits first, then compares
 * version numbers, and asks the user only when a newer version is known. What it learns goes back
 * into the settings and shortens later launches.
 */
#include "app/delegate/launch_checks.h"

#include "app/entry/process_entry.h"
#include "app/launch/program_launch.h"
#include "app/shell/update_check.h"
#include "app/shell/web_links.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "core/text/date_time.h"
#include "core/text/formatter.h"
#include "toolkit/window/dialogs/message_box.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// Only the first character counts: "1" and "yes" are set, while "", "0" and "01" are not.
bool IsSetFlag(const char* text)
{
    return text[0] && text[0] != '0';
}

constexpr double kCurrentVersion = 24.62;

void OpenProductPage()
{
    char host[260], url[600];
    GetMakerHost(MakerHost::kWebSite, host);
    FormatToBuffer(url, sizeof url, "https://%s/klangor/index.html", host);
    OpenServerURL(url);
}

} // namespace

FirstRunFacts ReadFirstRunFacts()
{
    FirstRunFacts facts;
    facts.installDate = ReadSettingInt64("Settings", "InstallDate", -1);
    ReadSettingString(kSettingsCurrentUser, "Settings", "CurrentVersion", "", facts.currentVersion);
    std::string exe = GetExecutablePath();
    struct stat st;
    // A failed stat gives 0, which is not newer than a positive install date, so it does not by
    // itself make a first run.
    facts.executableTime = stat(exe.c_str(), &st) == 0 ? int64_t(st.st_mtime) : 0;
    facts.launchedByInstaller = gLaunchedByInstaller;
    return facts;
}

bool IsFirstRunOfVersion(const FirstRunFacts& facts)
{
    // The version texts must match exactly, so going back to an older version is a first run too.
    bool sameInstall = facts.installDate != -1 && strcmp(facts.currentVersion, kProgramVersionText) == 0 &&
                       facts.executableTime <= facts.installDate && !facts.launchedByInstaller;
    return !sameInstall;
}

int64_t GetVersionCheckBuildDate()
{
    int64_t t = 0;
    MakeLocalTime(&t, 2026, 10, 27, 0, 0, 0);
    return t;
}

int64_t GetSystemReleaseDate(uint8_t major, uint8_t minor)
{
    struct Row
    {
        int major, minor; // the first row at or below the running system
        int year, month, day;
    };
    static const Row kRows[] = {
        {15, 0, 2024, 9, 16},  {14, 0, 2023, 9, 26},  {13, 0, 2022, 10, 24},  {12, 0, 2021, 10, 25},
        {11, 0, 2020, 11, 12}, {10, 15, 2019, 10, 7}, {10, 14, 2018, 9, 24},  {10, 13, 2017, 9, 25},
        {10, 12, 2016, 9, 20}, {10, 11, 2015, 9, 30}, {10, 10, 2014, 10, 16}, {10, 9, 2013, 10, 22},
    };
    if (major >= 16)
        return 0;
    const Row* row = nullptr;
    // Rows run from newest to oldest, so the first match is the nearest one: 14.5 takes the 14.0
    // row, while 10.8 matches none and gets the 2012 date below.
    for (const Row& r : kRows) {
        if (major > r.major || (major == r.major && minor >= r.minor)) {
            row = &r;
            break;
        }
    }
    int64_t t = 0;
    if (row)
        MakeLocalTime(&t, row->year, row->month, row->day, 0, 0, 0);
    else
        MakeLocalTime(&t, 2012, 7, 25, 0, 0, 0);
    return t;
}

bool RunVersionAndSystemCheck(const VersionCheckInput& in)
{
    // 14.5 becomes 1405; this number is what "OSCheck" remembers.
    const int os = in.systemMajor * 100 + in.systemMinor;
    char required[kSettingTextSize], afterCrash[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "OSCheckRequired", "", required);
    ReadSettingString(kSettingsCurrentUser, "Settings", "VersionCheckAfterCrash", "", afterCrash);
    afterCrash[2] = 0; // its first two bytes are what counts
    // Deleted before any return, so a request left by a crash counts for one launch only.
    DeleteSetting("Settings", "VersionCheckAfterCrash");

    // The request is honoured when the build is over six months old or the last such check is more
    // than 28 days back (2419200 seconds). A missing "LastCrashCheck" reads as 0 and passes.
    bool crashRequest = (in.now > AddMonths(in.buildDate, 6) ||
                         ReadSettingInt64("Settings", "LastCrashCheck", 0) < in.now - 2419200) &&
                        afterCrash[0] && strcmp(afterCrash, "0") != 0;
    bool tooNew = false;
    if (crashRequest) {
        char text[32];
        FormatToBuffer(text, sizeof text, "%lld", (long long)in.now);
        WriteSettingString(kSettingsCurrentUser, "Settings", "LastCrashCheck", text);
    } else {
        // Without a crash request, a build dated 27 October 2026 is not checked before 27 April
        // 2028, nor later on a system already recorded.
        if (in.now < AddMonths(in.buildDate, 18))
            return true;
        if (ReadSettingInt("Settings", "OSCheck", 0) == os)
            return true;
    }
    if (IsSetFlag(required) && in.systemMajor > 15) {
        tooNew = true;
    } else {
        // A system released at least 60 months ago passes; 0 means no known date, so the check
        // goes on.
        int64_t released = GetSystemReleaseDate(in.systemMajor, in.systemMinor);
        if (released != 0 && in.now >= AddMonths(released, 60))
            return true;
    }

    // Stored in hundredths: 2470 means 24.7, which is above 24.62 and makes a new update check
    // unnecessary.
    int32_t stored = ReadSettingInt("Settings", "NewerVersion", 0);
    double known = stored != 0 ? stored / 100.0 : 0;
    double inUse = known;
    if (!(known > kCurrentVersion)) {
        UpdateCheckResult result;
        int status = RunUpdateCheck(&result);
        if (status == kUpdateCheckDone) {
            inUse = result.version;
            WriteSettingInt("Settings", "NewerVersion", int32_t(result.version * 100));
        } else if (status == kUpdateCheckCancelled) {
            return false;
        } else if (status == kUpdateCheckFailed) {
            // A failed check lets the launch go on but leaves "OSCheck" alone, so a later launch
            // can try again.
            return true;
        }
    }
    // With nothing newer to offer, even a system marked too new may launch.
    if (kCurrentVersion >= inUse) {
        WriteSettingInt("Settings", "OSCheck", os);
        return true;
    }

    char host[260];
    GetMakerHost(MakerHost::kWebSite, host);
    if (tooNew) {
        LStringLongTemplate<char> text;
        text.Format("This version of %s (v %s) will only work on macOS %s or earlier. A newer version is "
                    "available for download on %s.",
                    "Klangor Audio Editor", kProgramVersionText, "15.1", host);
        LMessageBox box(nullptr, text.Text(), "Updated Version Required");
        strcpy(box.button1, "Get New Version");
        strcpy(box.button2, "Cancel");
        if (box.Show() == 1)
            OpenProductPage();
        // Ends the launch whichever button was chosen, with "OSCheck" unwritten, so this system is
        // not recorded as checked.
        return false;
    }
    // Recorded before the offer, so "Maybe later" also keeps later launches on this system quiet,
    // unless a crash request is honoured.
    WriteSettingInt("Settings", "OSCheck", os);
    char disabled[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "PromptUpdateDisabled", "", disabled);
    if (IsSetFlag(disabled))
        return true;
    LStringLongTemplate<char> text;
    text.Format("New features and bug fixes have been added to Klangor.\n\nDownload the new version from %s.",
                host);
    LMessageBox box(nullptr, text.Text(), "Updated Version Available");
    strcpy(box.button1, "Get New Version");
    strcpy(box.button2, "Maybe later");
    if (box.Show() == 1) {
        OpenProductPage();
        return false;
    }
    return true;
}
