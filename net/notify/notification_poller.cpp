#include "net/notify/notification_poller.h"

#include "core/files/app_folders.h"
#include "core/net/http_download.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "core/text/date_time.h"
#include "core/text/formatter.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

const NotificationPollerTimes* NotificationPoller::testTimes = nullptr;
NoticeEnvironment (*NotificationPoller::testEnvironment)() = nullptr;

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// Leading digits with an optional sign; none gives 0. Clamped to 32 bits.
int32_t ReadNumber(const std::string& text)
{
    const long long v = strtoll(text.c_str(), nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int32_t(v);
}

int32_t TableIndex(const std::string& text, const char* const* table, int count)
{
    for (int i = 0; i < count; i++)
        if (text == table[i])
            return i;
    return -1;
}

int64_t StoredTime(const std::string& section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section.c_str(), name, "", value);
    return strtoll(value, nullptr, 10);
}

// (a, b) against (c, d), major first.
int CompareVersions(int32_t a, int32_t b, int32_t c, int32_t d)
{
    if (a != c)
        return a < c ? -1 : 1;
    return b < d ? -1 : b > d ? 1 : 0;
}

NoticeEnvironment CurrentEnvironment()
{
    if (NotificationPoller::testEnvironment)
        return NotificationPoller::testEnvironment();
    NoticeEnvironment env;
    env.now = int64_t(time(nullptr));
    GetNoticeSystemVersion(&env.systemMajor, &env.systemMinor);
    return env;
}

} // namespace

std::string DecodeQueryText(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%' && i + 2 < text.size()) {
            c = char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
            if (c == 0)
                continue;
        }
        out += c;
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> ParseQueryPairs(const std::string& line)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t at = 0;
    while (at <= line.size()) {
        size_t end = line.find('&', at);
        if (end == std::string::npos)
            end = line.size();
        const std::string pair = line.substr(at, end - at);
        const size_t eq = pair.find('=');
        const std::string key = DecodeQueryText(pair.substr(0, eq));
        const std::string value = eq == std::string::npos ? std::string() : DecodeQueryText(pair.substr(eq + 1));
        if (!key.empty()) {
            bool replaced = false;
            for (auto& p : pairs)
                if (p.first == key) {
                    p.second = value;
                    replaced = true;
                }
            if (!replaced)
                pairs.push_back({key, value});
        }
        at = end + 1;
    }
    return pairs;
}

void ParseNotificationButtonData(PushNotificationButton* button)
{
    if (button->action != kNoticeActionInstall)
        return;
    for (const auto& p : ParseQueryPairs(button->data)) {
        if (p.first == "comp")
            button->component = p.second.substr(0, 259);
        else if (p.first == "key")
            button->key = p.second.substr(0, 259);
        else if (p.first == "swift")
            button->installFlag = !p.second.empty() && p.second[0] == '1';
    }
}

PushNotification ParseNotificationLine(const std::string& line)
{
    static const char* const kOs[] = {"", "mac", "win", "linux"};
    static const char* const kActions[] = {"", "webpage", "install", "later"};
    PushNotification r;
    for (const auto& [key, value] : ParseQueryPairs(line)) {
        const std::string shortValue = value.substr(0, 259);
        if (key == "id")
            r.id = shortValue;
        else if (key == "os")
            r.os = TableIndex(value, kOs, 4);
        else if (key == "osmin")
            r.osmin = ReadNumber(value);
        else if (key == "osmax")
            r.osmax = ReadNumber(value);
        else if (key == "appmin")
            r.appmin = ReadNumber(value);
        else if (key == "appmax")
            r.appmax = ReadNumber(value);
        else if (key == "svnmin")
            r.svnmin = ReadNumber(value);
        else if (key == "svnmax")
            r.svnmax = ReadNumber(value);
        else if (key == "datemin")
            r.datemin = shortValue;
        else if (key == "datemax")
            r.datemax = shortValue;
        else if (key == "vital")
            r.vital = value;
        else if (key == "body")
            r.body = shortValue;
        else if (key == "btn1act" || key == "btn2act")
            r.buttons[key[3] - '1'].action = TableIndex(value, kActions, 4);
        else if (key == "btn1label" || key == "btn2label")
            r.buttons[key[3] - '1'].label = shortValue;
        else if (key == "btn1data" || key == "btn2data")
            r.buttons[key[3] - '1'].data = value;
        else
            r.unrecognised.push_back(key);
    }
    for (PushNotificationButton& b : r.buttons)
        ParseNotificationButtonData(&b);
    return r;
}

std::vector<PushNotification> ParseNotificationList(const std::string& bytes, const std::function<bool()>& stop)
{
    std::vector<PushNotification> records;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", at);
        const std::string line = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.empty())
            break;
        records.push_back(ParseNotificationLine(line));
        if (stop && stop())
            break;
        if (end == std::string::npos)
            break;
        // CR LF and LF CR are one line end.
        at = end + 1;
        if (at < bytes.size() && (bytes[at] == '\r' || bytes[at] == '\n') && bytes[at] != bytes[end])
            at++;
    }
    return records;
}

bool LacksVitalKey(const PushNotification& record)
{
    size_t at = 0;
    while (at <= record.vital.size()) {
        size_t end = record.vital.find(',', at);
        if (end == std::string::npos)
            end = record.vital.size();
        const std::string item = record.vital.substr(at, std::min<size_t>(end - at, 259));
        if (item.empty())
            return false;
        for (const std::string& key : record.unrecognised)
            if (key == item)
                return true;
        at = end + 1;
    }
    return false;
}

void GetNoticeSystemVersion(int32_t* major, int32_t* minor)
{
    *major = *minor = 0;
    utsname name;
    if (uname(&name) == 0)
        sscanf(name.release, "%d.%d", major, minor);
}

std::string NotificationSection(const std::string& id)
{
    return "PushNotifications/" + id + "/";
}

bool NotificationApplies(const PushNotification& r, const NoticeEnvironment& env)
{
    // An id that cannot name a settings level has no stored state.
    if (IsSettingsLevelName(r.id.c_str())) {
        const std::string section = "PushNotifications/" + r.id;
        if (StoredTime(section, "Viewed") > 0)
            return false;
        const int64_t later = StoredTime(section, "RemindLater");
        if (later >= 1 && later + kNoticeRemindSeconds > env.now)
            return false;
    }
    // This build takes notices for any system and for Linux.
    if (r.os != 0 && r.os != 3)
        return false;
    if (r.osmin > 0 && CompareVersions(env.systemMajor, env.systemMinor, r.osmin / 100, r.osmin % 100) < 0)
        return false;
    if (r.osmax != INT_MAX && CompareVersions(env.systemMajor, env.systemMinor, r.osmax / 100, r.osmax % 100) > 0)
        return false;
    if (r.appmin >= 1 && r.appmin > kNoticeProgramVersion)
        return false;
    if (r.appmax != INT_MAX && r.appmax < kNoticeProgramVersion)
        return false;
    if (r.svnmin > 0 && r.svnmin > kNoticeBuildNumber)
        return false;
    if (r.svnmax != INT_MAX && r.svnmax < kNoticeBuildNumber)
        return false;
    int64_t t = 0;
    if (!r.datemin.empty() && ParseDateTime(&t, r.datemin.c_str(), "00:00:00") && env.now < t)
        return false;
    if (!r.datemax.empty() && ParseDateTime(&t, r.datemax.c_str(), "23:59:59") && env.now > t)
        return false;
    return true;
}

NotificationPoller::NotificationPoller(NoticeDelivery deliver, std::string listPath, std::string url,
                                       NotificationPollerTimes times)
    : deliver_(std::move(deliver)), listPath_(std::move(listPath)), url_(std::move(url)),
      times_(testTimes ? *testTimes : times)
{
}

NotificationPoller::~NotificationPoller()
{
    StopAndWait();
}

void NotificationPoller::Run()
{
    if (Sleep(times_.startDelayMs) != kWaitReady)
        return;
    const int64_t now = CurrentEnvironment().now;
    const int64_t polled = StoredTime("PushNotifications", "Polled");
    if (polled < 1 || polled + kNoticePollSeconds < now) {
        // The download replaces the list only when complete.
        const int result = HttpGetDownload(this, url_.c_str(), listPath_.c_str(), false, kNoticeListLimit);
        if (result == 1 || IsCancelled())
            return;
        char text[32];
        FormatToBuffer(text, sizeof text, "%lld", static_cast<long long>(now));
        WriteSettingString(kSettingsCurrentUser, "PushNotifications", "Polled", text);
        if (result != 0)
            return;
    }
    std::ifstream in(listPath_, std::ios::binary);
    if (!in)
        return;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::vector<PushNotification> records = ParseNotificationList(bytes.str(), [this] { return IsCancelled(); });
    if (IsCancelled())
        return;
    std::vector<PushNotification> kept;
    for (PushNotification& r : records)
        if (!LacksVitalKey(r))
            kept.push_back(std::move(r));
    if (kept.empty())
        return;
    for (;;) {
        const NoticeEnvironment env = CurrentEnvironment();
        const PushNotification* candidate = nullptr;
        for (const PushNotification& r : kept)
            if (NotificationApplies(r, env)) {
                candidate = &r;
                break;
            }
        if (candidate) {
            current_ = *candidate;
            const int delivered = deliver_ ? deliver_(current_) : 2;
            if (delivered == 0 || delivered == 2)
                return;
        }
        if (Sleep(times_.retryMs) != kWaitReady)
            return;
    }
}

std::string DefaultNotificationListPath()
{
    std::string folder;
    if (!GetAppSupportFolder(folder))
        return std::string();
    return folder + "/notifications-en.txt";
}

std::string DefaultNotificationUrl()
{
    char host[260];
    GetMakerHost(MakerHost::kNoticeHost, host);
    return std::string("https://") + host + "/components/notifications/klangor.txt";
}
