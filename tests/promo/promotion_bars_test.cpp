// Promotional messages on the main window's message bar (hourly unless
// forced) and what a notice's buttons and close box leave stored.

#include "promo/promotion_bars.h"

#include "core/settings/settings_store.h"
#include "net/notify/notification_poller.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/window.h"
#include "promo/promo_sandbox_helper.h"
#include "toolkit/window/frames/main_window.h"

namespace {

// A main window with its document actions left empty, enough to carry a real message bar.
struct BarFrame : LDocumentHostMainWindow
{
    void ShowPreferences() override {}
    void ProcessCommandLine(const char* const*, int) override {}
    void OpenDocument(const char*) override {}
    ~BarFrame() override
    {
        // Closed here, while the object is still a BarFrame: once this destructor has finished,
        // virtual calls would no longer reach the overrides above.
        if (IsAlive())
            DestroyWindow();
    }
};

// Adds a headless screen to the sandbox, so windows can be created without a display, and short
// ways to make a notice and read what was stored for it.
class PromotionBars : public PromoSandbox
{
protected:
    void SetUp() override
    {
        PromoSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
    }
    PushNotification Notice(const char* id)
    {
        PushNotification n;
        n.id = id;
        n.body = "News";
        return n;
    }
    // Each notice keeps its state in a section derived from its id, so notices with different ids
    // can be checked separately.
    std::string State(const char* id, const char* name)
    {
        return Setting(NotificationSection(id).c_str(), name);
    }
};

// The stored time of the last message decides. Shown at 1800000000, a message 600 seconds later is
// refused; a forced one is shown and stores 1800000600. The hour then runs from the forced one,
// and exactly 3600 seconds later the next is let through.
TEST_F(PromotionBars, MarketingMessagesAreHourlyUnlessForced)
{
    BarFrame w;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&w, 800, 600, platform::kStyleTitled | platform::kStyleClosable, false,
                                              nullptr));
    now = 1800000000;
    EXPECT_TRUE(ShowMarketingMessage(&w, "Try the recorder", "Open", 4001, "Not now", false));
    EXPECT_TRUE(w.messageBar.IsShown());
    EXPECT_EQ(w.messageBar.Text(), "Try the recorder");
    EXPECT_EQ(w.messageBar.buttons[0].text, "Open");
    EXPECT_EQ(w.messageBar.buttons[0].command, 4001);
    EXPECT_EQ(w.messageBar.buttons[1].text, "Not now");
    // The refusing button and the close box send the same command, so both simply close the bar.
    EXPECT_EQ(w.messageBar.buttons[1].command, kCmdCloseMessageBar);
    EXPECT_EQ(w.messageBar.closeButton.command, kCmdCloseMessageBar);
    EXPECT_EQ(Setting("Marketing", "LastDisplayed"), "1800000000");

    now += 600;
    EXPECT_FALSE(ShowMarketingMessage(&w, "Second", "Open", 4001, "Not now", false)) << "10 minutes later";
    // A refused message must leave the bar's text and the stored time alone; storing the time
    // would push the next message back with each attempt.
    EXPECT_EQ(w.messageBar.Text(), "Try the recorder");
    EXPECT_EQ(Setting("Marketing", "LastDisplayed"), "1800000000");
    EXPECT_TRUE(ShowMarketingMessage(&w, "Second", "Open", 4001, "Not now", true)) << "forced";
    EXPECT_EQ(w.messageBar.Text(), "Second");
    EXPECT_EQ(Setting("Marketing", "LastDisplayed"), "1800000600");
    now += 3600;
    EXPECT_TRUE(ShowMarketingMessage(&w, "Third", "Open", 4001, "Not now", false)) << "an hour after";
}

// Viewed and RemindLater each hold the time of the action, and storing one deletes the other, so a
// notice is not in both states at once.
TEST_F(PromotionBars, NoticeActionsLeaveOneOfViewedAndRemindLater)
{
    PushNotification notice = Notice("n1");
    now = 1800000100;
    PushNotificationButton later;
    // Action 3 is the remind-later button.
    later.action = 3;
    MarkNotificationViewed(notice);
    EXPECT_EQ(State("n1", "Viewed"), "1800000100");
    now += 50;
    RunNotificationButton(notice, later);
    EXPECT_EQ(State("n1", "RemindLater"), "1800000150");
    EXPECT_EQ(State("n1", "Viewed"), "<none>") << "remind later removes viewed";
    now += 50;
    MarkNotificationViewed(notice);
    EXPECT_EQ(State("n1", "Viewed"), "1800000200");
    EXPECT_EQ(State("n1", "RemindLater"), "<none>");
}

// An address opens when it starts with http or https, in upper or lower case. File addresses,
// plain paths, scripts and an empty string open nothing, but the notice still counts as viewed.
TEST_F(PromotionBars, AWebButtonOpensOnlyWebAddressesAndMarksViewed)
{
    const struct
    {
        const char* address;
        bool opens;
    } cases[] = {
        {"https://www.example.test/offer", true},
        {"HTTP://www.example.test/", true},
        {"", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
    };
    int i = 0;
    for (const auto& c : cases) {
        OpenedUrls().clear();
        // A new id for each case, so a Viewed mark found below cannot come from an earlier one.
        const std::string id = "web" + std::to_string(i++);
        PushNotification notice = Notice(id.c_str());
        PushNotificationButton open;
        open.action = 1;
        open.data = c.address;
        RunNotificationButton(notice, open);
        EXPECT_EQ(OpenedUrls(), c.opens ? std::vector<std::string>{c.address} : std::vector<std::string>{})
            << c.address;
        EXPECT_NE(State(id.c_str(), "Viewed"), "<none>") << c.address << ": viewed either way";
    }
}

TEST_F(PromotionBars, AProgramButtonMarksViewedOnlyWhenTheProgramRan)
{
    // Static because the service lambda captures nothing. They outlive the test body, so runs is
    // emptied before use.
    static std::vector<std::string> runs;
    static int result;
    runs.clear();
    PromoServices services = GetPromoServices();
    services.runRelatedProgram = [](const char* key) {
        runs.push_back(key);
        return result;
    };
    SetPromoServices(services);
    PushNotificationButton run;
    run.action = 2;
    run.data = "install&key=mixer";
    run.key = "mixer";
    // A result other than 0 means the program did not run, so the notice stays unviewed. With 0
    // below, the same button on the same notice marks it.
    result = 2; // the install fails, as it does on Linux
    RunNotificationButton(Notice("p1"), run);
    // The service is given the bare program key, not the whole text in data.
    EXPECT_EQ(runs, std::vector<std::string>{"mixer"});
    EXPECT_EQ(State("p1", "Viewed"), "<none>") << "left for the poller to offer again";
    result = 0;
    RunNotificationButton(Notice("p1"), run);
    EXPECT_NE(State("p1", "Viewed"), "<none>");
    // Other types do nothing.
    PushNotificationButton none;
    // An action the code does not know stores neither Viewed nor RemindLater.
    none.action = 7;
    RunNotificationButton(Notice("p2"), none);
    EXPECT_EQ(State("p2", "Viewed"), "<none>");
    EXPECT_EQ(State("p2", "RemindLater"), "<none>");
}

// An id with a path in it must not lead to another section: "../Software" leaves no mark in
// Software, nor in the PushNotifications section itself.
TEST_F(PromotionBars, AnIdThatCannotNameASectionStoresNothing)
{
    MarkNotificationViewed(Notice("../Software"));
    EXPECT_EQ(Setting("Software", "Viewed"), "<none>");
    EXPECT_EQ(Setting("PushNotifications", "Viewed"), "<none>");
}

} // namespace
