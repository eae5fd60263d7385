/*
 * Checks that a redirect address from the browser reaches the code waiting for it. A waiter is
 * registered under a name; HandleRedirectURL accepts an orvo.klangor address, finds the waiter by
 * the name at its start, stores the decoded text from that name on in url and sets the signal.
 * WaitForBrowserRedirect waits on that signal through a task context, which can also end the wait
 * by a cancel. Registration outlives a single test and refers to the waiter by address, so every
 * test takes its names out again before its waiters go out of scope.
 */
#include "core/net/browser_redirect.h"

#include "core/threads/task_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records status lines and indeterminate calls; waits through the null context.
class RecordingTaskContext : public LNullTaskContext
{
public:
    // The line number goes in front of the text, so one comparison such as "0Waiting..." checks
    // both.
    void SetStatusText(const char* text, int line) override { lines.push_back(std::to_string(line) + text); }
    void BeginIndeterminateProgress() override { ++begins; }
    void EndIndeterminateProgress() override { ++ends; }
    std::vector<std::string> lines;
    int begins = 0, ends = 0;
};

// Cancels every wait at once.
class CancelledTaskContext : public LNullTaskContext
{
public:
    bool IsCancelled() override { return true; }
    int Wait(const LSignalObject&, uint32_t) override { return kWaitCancelled; }
};

void MakeWaiter(BrowserRedirectWaiter* waiter, const char* name)
{
    std::strcpy(waiter->name, name);
}

TEST(BrowserRedirect, SchemeUrlReachesTheWaiterRegisteredUnderItsName)
{
    BrowserRedirectWaiter waiter;
    MakeWaiter(&waiter, "dropboxauth");
    RegisterRedirectHandler(waiter.name, &waiter);
    EXPECT_FALSE(HandleRedirectURL("orvo.klangor://other/?code=1"));
    EXPECT_FALSE(waiter.signal.IsSet());
    // Decoding turns "+" into a space and "%26" into "&"; the slash after the name and the "#top"
    // part are kept.
    EXPECT_TRUE(HandleRedirectURL("orvo.klangor://dropboxauth/?code=a+b%26c#top"));
    EXPECT_TRUE(waiter.signal.IsSet());
    EXPECT_STREQ(waiter.url.Text(), "dropboxauth/?code=a b&c#top");
    UnregisterRedirectHandler("dropboxauth");
    // Clears the signal left by the first redirect, so the check below can only see a new one.
    waiter.signal.Drain();
    EXPECT_FALSE(HandleRedirectURL("orvo.klangor:dropboxauth?code=2"));
    EXPECT_FALSE(waiter.signal.IsSet());
    EXPECT_FALSE(HandleRedirectURL("https://dropboxauth/"));
}

TEST(BrowserRedirect, RegisteringANameAgainReplacesItsWaiter)
{
    BrowserRedirectWaiter first, second;
    MakeWaiter(&first, "authsoundcloud");
    MakeWaiter(&second, "authsoundcloud");
    RegisterRedirectHandler("authsoundcloud", &first);
    RegisterRedirectHandler("authsoundcloud", &second);
    EXPECT_TRUE(DispatchBrowserRedirect("authsoundcloud", "authsoundcloud?x=1"));
    EXPECT_FALSE(first.signal.IsSet());
    EXPECT_TRUE(second.signal.IsSet());
    UnregisterRedirectHandler("authsoundcloud");
    EXPECT_FALSE(DispatchBrowserRedirect("authsoundcloud", "authsoundcloud"));
    UnregisterRedirectHandler("authsoundcloud"); // nothing left: no effect
}

TEST(BrowserRedirect, WaitEndsWhenTheRedirectArrivesOrTheUserCancels)
{
    BrowserRedirectWaiter waiter;
    MakeWaiter(&waiter, "signin");
    RegisterRedirectHandler(waiter.name, &waiter);
    RecordingTaskContext context;
    // The redirect may come before or after the wait begins. The signal stays set until it is
    // taken, so both orders end in kWaitReady.
    std::thread browser([] { HandleRedirectURL("orvo.klangor:/signin?token=t"); });
    EXPECT_EQ(WaitForBrowserRedirect(&waiter, &context), kWaitReady);
    browser.join();
    EXPECT_STREQ(waiter.url.Text(), "signin?token=t");
    EXPECT_EQ(context.begins, 1);
    EXPECT_EQ(context.ends, 1);
    ASSERT_EQ(context.lines.size(), 2u);
    EXPECT_EQ(context.lines[0], "0Waiting for redirect from web browser");
    EXPECT_EQ(context.lines[1], "1Click Cancel if there is a problem in the browser.");
    UnregisterRedirectHandler("signin");

    // This waiter is not registered, so no redirect can reach it and only the cancel ends the
    // wait.
    BrowserRedirectWaiter idle;
    CancelledTaskContext cancelled;
    EXPECT_EQ(WaitForBrowserRedirect(&idle, &cancelled), kWaitCancelled);
}

} // namespace
