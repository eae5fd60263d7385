#pragma once

// The maker's notices: a list file fetched at most once a week, one notice
// per line as a query string, filtered by this system, program version,
// dates and what the user already did with each, and the first due one
// handed to the main window. The poller is a thread of the main window; it
// never touches windows itself: delivery goes through its host's function.

#include "core/threads/thread.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum : int32_t
{
    kNoticeActionNone = 0,
    kNoticeActionWebPage = 1,
    kNoticeActionInstall = 2,
    kNoticeActionLater = 3,
};

struct PushNotificationButton
{
    int32_t action = 0;
    std::string label;
    std::string data;
    std::string component; // "install": the "comp" of the data
    std::string key;       // "install": the "key" of the data
    bool installFlag = false;
};

struct PushNotification
{
    std::string id;
    int32_t os = 0; // 0 any, 1 "mac", 2 "win", 3 "linux", -1 other
    int32_t osmin = 0, osmax = INT_MAX;
    int32_t appmin = 0, appmax = INT_MAX;
    int32_t svnmin = 0, svnmax = INT_MAX;
    std::string datemin, datemax;
    std::string vital;
    std::string body;
    PushNotificationButton buttons[2];
    std::vector<std::string> unrecognised; // keys this program does not know
};

constexpr int32_t kNoticeProgramVersion = 2462;
constexpr int32_t kNoticeBuildNumber = 883857;
constexpr int64_t kNoticePollSeconds = 604800;
// The notice list is a few records: a download past this is refused.
constexpr uint64_t kNoticeListLimit = 1ull << 20;
constexpr int64_t kNoticeRemindSeconds = 43200;

// "+" a blank, "%hh" that byte (a non-hex digit counts as 0, a NUL is dropped).
std::string DecodeQueryText(const std::string& text);
// Pairs by "&"; keys up to "=" or "&"; empty keys ignored; a later key wins.
std::vector<std::pair<std::string, std::string>> ParseQueryPairs(const std::string& line);
// One line into a record.
PushNotification ParseNotificationLine(const std::string& line);
// "webpage" keeps the address; "install" reads "comp", "key" and "swift".
void ParseNotificationButtonData(PushNotificationButton* button);
// The lines of the list: CR, LF, CR LF and LF CR end one line; the first
// empty line ends the list. stop() is asked after each record.
std::vector<PushNotification> ParseNotificationList(const std::string& bytes, const std::function<bool()>& stop);
// A record whose "vital" list names a key of its own that is unrecognised.
bool LacksVitalKey(const PushNotification& record);

// What a record is tested against.
struct NoticeEnvironment
{
    int64_t now = 0;
    int32_t systemMajor = 0, systemMinor = 0;
};
// The system version (the kernel's major and minor release).
void GetNoticeSystemVersion(int32_t* major, int32_t* minor);
// Stored state ("PushNotifications/<id>/" "Viewed", "RemindLater"), "os",
// system, program and build versions and the dates, in that order.
bool NotificationApplies(const PushNotification& record, const NoticeEnvironment& env);
// "PushNotifications/<id>/": the section of a notice's state.
std::string NotificationSection(const std::string& id);

// 0 delivered, 1 not now (retry later), 2 the main window is gone.
using NoticeDelivery = std::function<int(const PushNotification&)>;

struct NotificationPollerTimes
{
    uint32_t startDelayMs = 300000;
    uint32_t retryMs = 60000;
};

class NotificationPoller : public LThread
{
public:
    // listPath: where the list is kept; url: the https address it comes from.
    NotificationPoller(NoticeDelivery deliver, std::string listPath, std::string url,
                       NotificationPollerTimes times = {});
    ~NotificationPoller() override;

    // The notice handed over; written before the delivery, never after.
    const PushNotification& Current() const { return current_; }

    // Tests: shorter delays for the next pollers made (null: the real ones).
    static const NotificationPollerTimes* testTimes;
    // Tests: the environment's clock and system version (null: the real ones).
    static NoticeEnvironment (*testEnvironment)();

protected:
    void Run() override;

private:
    NoticeDelivery deliver_;
    std::string listPath_, url_;
    NotificationPollerTimes times_;
    PushNotification current_;
};

// The list file in the support folder and the address on the notice host.
std::string DefaultNotificationListPath();
std::string DefaultNotificationUrl();
