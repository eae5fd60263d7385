#include "net/notify/notification_poller.h"

#include "core/net/net_test_helper.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "core/text/date_time.h"
#include "platform/net/tls_client.h"
#include "run_loop_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using nettest::TestAuthority;
using nettest::TestPeer;
using nettest::TestRequest;
using nettest::TestServer;

std::vector<std::string> Bodies(const std::string& list)
{
    std::vector<std::string> out;
    for (const PushNotification& r : ParseNotificationList(list, nullptr))
        out.push_back(r.body);
    return out;
}

void Store(const std::string& id, const char* name, int64_t value)
{
    WriteSettingString(kSettingsCurrentUser, ("PushNotifications/" + id).c_str(), name,
                       std::to_string(value).c_str());
}

NoticeEnvironment At(int64_t now, int major = 6, int minor = 1)
{
    NoticeEnvironment env;
    env.now = now;
    env.systemMajor = major;
    env.systemMinor = minor;
    return env;
}

} // namespace

TEST(NotificationList, LineEndsAndTheFirstEmptyLine)
{
    const struct
    {
        std::string list;
        std::vector<std::string> bodies;
    } cases[] = {
        {"body=a\r\nbody=b\n\rbody=c\rbody=d\nbody=e", {"a", "b", "c", "d", "e"}},
        // Two LFs end a line and give an empty one, which ends the list.
        {"body=a\n\nbody=b", {"a"}},
        {"body=a\r\n\r\nbody=b", {"a"}},
        {"body=a\r\rbody=b", {"a"}},
        {"\nbody=a", {}},
        {"body=a\n", {"a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bodies(c.list), c.bodies) << c.list;
}

TEST(NotificationList, QueryPairsAndDecoding)
{
    const PushNotification r = ParseNotificationLine(
        "id=n1&body=first&body=Hello+w%6Frld%21&&=x&os=linux&osmin=1013&appmax=-5x&btn1act=install&btn1label=Get&"
        "btn1data=comp%3DSpeech%26key%3Dk1%26swift%3D1y&btn2act=webpage&btn2data=https%3A%2F%2Fa.test%2F&odd&"
        "vital=odd&a%00b=1&pct=%zz%4");
    EXPECT_EQ(r.id, "n1");
    EXPECT_EQ(r.body, "Hello world!"); // the later value wins
    EXPECT_EQ(r.os, 3);
    EXPECT_EQ(r.osmin, 1013);
    EXPECT_EQ(r.appmax, -5);
    EXPECT_EQ(r.buttons[0].action, kNoticeActionInstall);
    EXPECT_EQ(r.buttons[0].label, "Get");
    EXPECT_EQ(r.buttons[0].component, "Speech");
    EXPECT_EQ(r.buttons[0].key, "k1");
    EXPECT_TRUE(r.buttons[0].installFlag);
    EXPECT_EQ(r.buttons[1].action, kNoticeActionWebPage);
    EXPECT_EQ(r.buttons[1].data, "https://a.test/");
    EXPECT_TRUE(r.buttons[1].component.empty());
    EXPECT_EQ(r.unrecognised, (std::vector<std::string>{"odd", "ab", "pct"}));
    EXPECT_EQ(DecodeQueryText("%zz%4"), std::string("\0%4", 3).substr(1)); // NUL dropped, short escape kept
    EXPECT_EQ(ParseNotificationLine("os=mac").os, 1);
    EXPECT_EQ(ParseNotificationLine("os=win").os, 2);
    EXPECT_EQ(ParseNotificationLine("os=beos").os, -1);
    EXPECT_EQ(ParseNotificationLine("btn2act=dance").buttons[1].action, -1);
}

TEST(NotificationList, VitalKeys)
{
    const struct
    {
        const char* line;
        bool dropped;
    } cases[] = {
        {"body=x&newkey=1&vital=newkey", true},
        {"body=x&newkey=1&vital=body,newkey", true},
        {"body=x&vital=newkey", false},  // the record does not carry it
        {"body=x&newkey=1&vital=body", false},
        {"body=x&newkey=1&vital=,newkey", false}, // the first empty item ends the list
        {"body=x&newkey=1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LacksVitalKey(ParseNotificationLine(c.line)), c.dropped) << c.line;
}

TEST(NotificationTests, FiltersInOrder)
{
    DeleteSettingsSection(kSettingsCurrentUser, "PushNotifications");
    const int64_t now = 2000000000;
    int64_t dayEnd = 0, dayStart = 0;
    ASSERT_TRUE(ParseDateTime(&dayEnd, "2024-03-10", "23:59:59"));
    ASSERT_TRUE(ParseDateTime(&dayStart, "2024-03-10", "00:00:00"));
    const struct
    {
        const char* line;
        NoticeEnvironment env;
        bool applies;
    } cases[] = {
        {"id=a", At(now), true},
        {"id=a&os=mac", At(now), false},
        {"id=a&os=win", At(now), false},
        {"id=a&os=linux", At(now), true},
        {"id=a&os=other", At(now), false},
        {"id=a&osmin=1013", At(now, 10, 13), true},
        {"id=a&osmin=1013", At(now, 10, 12), false},
        {"id=a&osmin=1013", At(now, 11, 0), true},
        {"id=a&osmax=1015", At(now, 10, 15), true},
        {"id=a&osmax=1015", At(now, 11, 0), false},
        {"id=a&appmin=2462", At(now), true},
        {"id=a&appmin=2463", At(now), false},
        {"id=a&appmax=2462", At(now), true},
        {"id=a&appmax=2461", At(now), false},
        {"id=a&svnmin=883857", At(now), true},
        {"id=a&svnmin=883858", At(now), false},
        {"id=a&svnmax=883856", At(now), false},
        {"id=a&datemax=2024-03-10", At(dayEnd), true},
        {"id=a&datemax=2024-03-10", At(dayEnd + 1), false},
        {"id=a&datemin=2024-03-10", At(dayStart - 1), false},
        {"id=a&datemin=2024-03-10", At(dayStart), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NotificationApplies(ParseNotificationLine(c.line), c.env), c.applies) << c.line;

    // Stored state: viewed never again; reminded later waits 12 hours.
    Store("seen", "Viewed", now - 100000);
    EXPECT_FALSE(NotificationApplies(ParseNotificationLine("id=seen"), At(now)));
    Store("later", "RemindLater", now - 11 * 3600);
    EXPECT_FALSE(NotificationApplies(ParseNotificationLine("id=later"), At(now)));
    EXPECT_TRUE(NotificationApplies(ParseNotificationLine("id=later"), At(now + 2 * 3600)));
    DeleteSettingsSection(kSettingsCurrentUser, "PushNotifications");
}

namespace {

// The poller against a notice list served over TLS on 127.0.0.1, with
// delays shortened through the seam and a fixed clock.
class PollerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        DeleteSettingsSection(kSettingsCurrentUser, "PushNotifications");
        platform::SetTlsExtraTrustFile(authority_.WritePem(folder_.path(), "ca.pem").c_str());
        server_ = std::make_unique<TestServer>(
            [this](TestPeer& peer, const TestRequest&) {
                if (flood_) {
                    // No length, and no end: the list's cap must stop it.
                    const std::string block(65536, 'x');
                    if (peer.Write("HTTP/1.0 200 OK\r\n\r\nid=f&body="))
                        while (!peer.Stopping() && peer.Write(block)) {
                        }
                    return;
                }
                std::lock_guard<std::mutex> hold(mutex_);
                peer.Write("HTTP/1.0 " + std::to_string(status_) + " X\r\nContent-Length: " +
                           std::to_string(list_.size()) + "\r\n\r\n" + list_);
            },
            authority_.MakeServerContext("IP:127.0.0.1"));
        times_.startDelayMs = 5;
        times_.retryMs = 20;
        NotificationPoller::testTimes = &times_;
        NotificationPoller::testEnvironment = [] { return At(Now()); };
        Now() = 2000000000;
        listPath_ = folder_.File("notifications-en.txt");
    }
    void TearDown() override
    {
        NotificationPoller::testTimes = nullptr;
        NotificationPoller::testEnvironment = nullptr;
        platform::SetTlsExtraTrustFile(nullptr);
        DeleteSettingsSection(kSettingsCurrentUser, "PushNotifications");
    }
    static std::atomic<int64_t>& Now()
    {
        static std::atomic<int64_t> now{0};
        return now;
    }
    void Serve(const std::string& list, int status = 200)
    {
        std::lock_guard<std::mutex> hold(mutex_);
        list_ = list;
        status_ = status;
    }
    std::unique_ptr<NotificationPoller> Make(std::function<int(const PushNotification&)> deliver)
    {
        return std::make_unique<NotificationPoller>(
            std::move(deliver), listPath_, server_->Url("/components/notifications/klangor.txt", true));
    }
    // Runs a poller to its end (at most 5 s).
    std::vector<std::string> RunPoller(std::function<int(const PushNotification&)> deliver = nullptr)
    {
        std::vector<std::string> delivered;
        std::mutex m;
        auto poller = Make([&](const PushNotification& n) {
            std::lock_guard<std::mutex> hold(m);
            delivered.push_back(n.body);
            return deliver ? deliver(n) : 0;
        });
        poller->Start(kThreadPriorityBackground);
        for (int i = 0; i < 500 && poller->IsRunning(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(poller->IsRunning());
        poller->StopAndWait();
        return delivered;
    }
    int64_t Polled()
    {
        char out[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "PushNotifications", "Polled", "0", out);
        return strtoll(out, nullptr, 10);
    }

    nettest::TempFolder folder_;
    TestAuthority authority_{"Klangor Notice Authority"};
    std::unique_ptr<TestServer> server_;
    std::mutex mutex_;
    std::string list_;
    int status_ = 200;
    std::atomic<bool> flood_{false};
    NotificationPollerTimes times_;
    std::string listPath_;
};

} // namespace

TEST_F(PollerTest, DownloadsAtMostWeeklyAndDeliversTheFirstDueNotice)
{
    Serve("id=w&os=win&body=windows\nid=m&body=first\nid=n&body=second\n");
    EXPECT_EQ(RunPoller(), std::vector<std::string>{"first"});
    EXPECT_EQ(server_->Requests().size(), 1u);
    EXPECT_EQ(server_->Requests()[0].target, "/components/notifications/klangor.txt");
    EXPECT_EQ(Polled(), Now());
    EXPECT_EQ(nettest::ReadWholeFile(listPath_), "id=w&os=win&body=windows\nid=m&body=first\nid=n&body=second\n");

    // Six days later the kept list serves; past seven days it is fetched again.
    Serve("id=z&body=newer\n");
    Now() += 6 * 86400;
    EXPECT_EQ(RunPoller(), std::vector<std::string>{"first"});
    EXPECT_EQ(server_->Requests().size(), 1u);
    Now() += 2 * 86400;
    EXPECT_EQ(RunPoller(), std::vector<std::string>{"newer"});
    EXPECT_EQ(server_->Requests().size(), 2u);
}

TEST_F(PollerTest, AFailedDownloadStillCountsAsAPoll)
{
    Serve("not found", 404);
    EXPECT_TRUE(RunPoller().empty());
    EXPECT_EQ(server_->Requests().size(), 1u);
    EXPECT_EQ(Polled(), Now());
    EXPECT_FALSE(nettest::FileExists(listPath_));
}

TEST_F(PollerTest, AListThatNeverEndsStopsAtItsCapAndLeavesNothing)
{
    flood_ = true;
    const std::vector<std::string> before = nettest::FolderEntries(folder_.path());
    nettest::FolderSizeWatch watch(folder_.path());
    EXPECT_TRUE(RunPoller().empty());
    EXPECT_LE(watch.Stop(), kNoticeListLimit + (1u << 20) + 4096); // the list's cap, a MiB, the ca.pem
    EXPECT_EQ(nettest::FolderEntries(folder_.path()), before);
    EXPECT_FALSE(nettest::FileExists(listPath_));
    EXPECT_EQ(Polled(), Now());
}

TEST_F(PollerTest, RemindLaterElevenHoursAgoWaitsThirteenDelivers)
{
    Serve("id=r&body=reminded\n");
    Store("r", "RemindLater", Now() - 11 * 3600);
    std::atomic<int> delivered{0};
    auto poller = Make([&](const PushNotification& n) {
        EXPECT_EQ(n.body, "reminded");
        delivered++;
        return 0;
    });
    poller->Start(kThreadPriorityBackground);
    // Several retries pass with nothing due.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(delivered.load(), 0);
    EXPECT_TRUE(poller->IsRunning());
    Now() += 2 * 3600;
    for (int i = 0; i < 500 && poller->IsRunning(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(delivered.load(), 1);
    EXPECT_FALSE(poller->IsRunning());
}

TEST_F(PollerTest, RetriesUntilTheWindowTakesItAndStopsOnRequest)
{
    Serve("id=a&body=one\n");
    int asked = 0;
    // Not now twice (window not key, bar busy), then taken.
    EXPECT_EQ(RunPoller([&](const PushNotification&) { return ++asked < 3 ? 1 : 0; }),
              (std::vector<std::string>{"one", "one", "one"}));
    // The main window gone ends the poller.
    EXPECT_EQ(RunPoller([](const PushNotification&) { return 2; }), std::vector<std::string>{"one"});

    // A poller that waits to retry is stopped by its owner at once.
    times_.retryMs = 600000;
    auto poller = Make([](const PushNotification&) { return 1; });
    poller->Start(kThreadPriorityBackground);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto before = std::chrono::steady_clock::now();
    poller->StopAndWait();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
}
