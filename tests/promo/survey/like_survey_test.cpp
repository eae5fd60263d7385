// The survey wizard run headless, driven through its own commands as clicks
// deliver them: the holdout, the fourth choice, what each way out stores and
// opens, and the comment report from the second page.

#include "promo/survey/like_survey.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/headless/inject.h"
#include "promo/promo_sandbox_helper.h"
#include "core/net/net_test_helper.h"
#include "platform/net/tls_client.h"
#include "promo/survey/comment_report.h"
#include "toolkit/controls/command_link.h"
#include "toolkit/controls/edit_view.h"
#include "toolkit/window/base/geometry.h"

#include <chrono>
#include <functional>
#include <memory>

#include <unistd.h>

namespace {

using Step = std::function<void(LWizard*)>;

// Steps still to be played, front first. Run() replaces the whole list, so steps left over from a
// survey that showed no window do not reach the next one.
std::vector<Step> gSteps;
LWizard* gWizard = nullptr;
int gShown = 0;
std::string gFourth;
int gFourthId = 0;
std::string gWindowTitle, gPageTitle;

LWizardPage* Current(LWizard* w)
{
    return w->tabView->getCurrentWizardPage();
}

// Plays one step for each timer tick, so the wizard's own loop gets a turn between two commands,
// for instance to change the page. With gWizard null, as Run() leaves it, a tick does nothing.
void RunNextStep()
{
    if (gSteps.empty() || !gWizard)
        return;
    // The step is copied and taken off the list before it runs, because the erase would destroy
    // the function being called.
    Step step = gSteps.front();
    gSteps.erase(gSteps.begin());
    step(gWizard);
    if (!gSteps.empty())
        platform::RunLoop::AddTimer(20, RunNextStep);
}

void Shown(LWizard* wizard)
{
    ++gShown;
    gWizard = wizard;
    gWindowTitle = wizard->wizardTitle;
    // The page is read from a timer, not in the hook itself, so the hook returns first and both
    // the reading and the steps happen inside the wizard's running loop.
    platform::RunLoop::AddTimer(20, [] {
        if (!gWizard)
            return;
        LWizardPage* page = Current(gWizard);
        gPageTitle = page && page->pageViewItem ? page->pageViewItem->title->text : "";
        // The fourth link has one of two ids. Looking for both and recording the one found lets a
        // test check the choice and its caption together.
        for (int id : {kSurveyRunAgainId, kSurveyAskNextTimeId})
            if (platform::View* v = page ? LControl::Find(page->view.get(), id) : nullptr)
                if (auto* link = dynamic_cast<LCocoaCommandLinkButton*>(v)) {
                    gFourthId = id;
                    gFourth = link->CmdLinkBtn()->caption;
                }
        RunNextStep();
    });
}

class LikeSurvey : public PromoSandbox
{
protected:
    void SetUp() override
    {
        PromoSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        gSteps.clear();
        gWizard = nullptr;
        gShown = 0;
        gFourth.clear();
        gFourthId = 0;
        SetSurveyShownHook(Shown);
        // A draw of 50 falls outside the holdout, so the window appears unless a test sets another
        // draw or stores the holdout.
        SetSurveyDraw([] { return 50; });
        Set("Software", "SVar", "Xr9k");
    }
    void TearDown() override
    {
        SetSurveyShownHook(nullptr);
        SetSurveyDraw(nullptr);
        PromoSandbox::TearDown();
    }
    // Sends the command to the page, as its links do. The page is looked up when the step runs,
    // not when it is built, so a step after a page change reaches the new page.
    static Step Command(int id)
    {
        return [id](LWizard* w) { Current(w)->OnCommand(id, 0); };
    }
    // Sends the command to the wizard itself, which handles the buttons common to its pages, such
    // as Cancel and finish.
    static Step Wizard(int id)
    {
        return [id](LWizard* w) { w->OnCommand(id, 0); };
    }
    // Returns only after the survey has ended, the steps having been played from timers meanwhile.
    // The pointer is then cleared so that a late timer finds no wizard to act on.
    bool Run(std::vector<Step> steps)
    {
        gSteps = std::move(steps);
        const bool result = RunLikeSurvey();
        gWizard = nullptr;
        return result;
    }
};

TEST_F(LikeSurvey, TheHoldoutIsDrawnOnceAndKeepsTheWindowAway)
{
    // With nothing stored, the draw decides and the result is stored: 3 and 104 are held out, 5 is
    // not, which fits a remainder by 100 compared with 5 (104 leaves 4). A stored value is kept
    // whatever the draw. A stored "1" keeps the window away under Xr9k but not under Xr9w.
    const struct
    {
        const char* stored;
        int draw;
        const char* svar;
        const char* after;
        bool shown;
    } cases[] = {
        {"", 3, "Xr9k", "1", false},   {"", 104, "Xr9k", "1", false}, {"", 5, "Xr9k", "0", true},
        {"1", 50, "Xr9k", "1", false}, {"1", 50, "Xr9w", "1", true},  {"0", 3, "Xr9k", "0", true},
    };
    for (const auto& c : cases) {
        gShown = 0;
        // Being static, the variable can be read by the lambda below without a capture.
        static int draw;
        draw = c.draw;
        SetSurveyDraw([] { return draw; });
        // Each case writes or deletes the setting, since the survey stores its own result there
        // and the next case would otherwise start from it.
        if (c.stored[0])
            Set("Software", "TestNoSurvey", c.stored);
        else
            DeleteSetting("Software", "TestNoSurvey");
        Set("Software", "SVar", c.svar);
        Commands().clear();
        // The result is false whether the window was cancelled or never shown, so gShown has to
        // tell the two apart. The Cancel step is played only if a window appears.
        EXPECT_FALSE(Run({Wizard(kCmdCancel)})) << c.stored << c.draw << c.svar;
        EXPECT_EQ(Setting("Software", "TestNoSurvey"), c.after) << c.stored << c.draw << c.svar;
        EXPECT_EQ(gShown, c.shown ? 1 : 0) << c.stored << c.draw << c.svar;
        ASSERT_FALSE(Commands().empty()) << "the schedule is removed first in every case";
        // Words 0 and 1 are "systemctl" and "--user", so word 2 is the verb. Removing a schedule
        // begins by asking whether its timer is active.
        EXPECT_EQ(Commands()[0][2], "is-active");
    }
}

TEST_F(LikeSurvey, TheFourthChoiceFollowsShowSurveyNow)
{
    Run({Wizard(kCmdCancel)});
    EXPECT_EQ(gWindowTitle, "Rate Klangor");
    EXPECT_EQ(gPageTitle, "You recently downloaded the program Klangor Audio Editor");
    EXPECT_EQ(gFourthId, kSurveyRunAgainId);
    EXPECT_EQ(gFourth, "I don't remember (run it for me again now).");
    // Set only for the second run. The survey deletes it while choosing the fourth link, so a
    // third run would offer "run it for me again now" once more.
    Set("Software", "ShowSurveyNow", "1");
    Run({Wizard(kCmdCancel)});
    EXPECT_EQ(gFourthId, kSurveyAskNextTimeId);
    EXPECT_EQ(gFourth, "Ask me next time.");
    EXPECT_EQ(Setting("Software", "ShowSurveyNow"), "<none>") << "consumed";
}

TEST_F(LikeSurvey, EachWayOutStoresAndOpensItsOwn)
{
    const struct
    {
        const char* what;
        std::vector<Step> steps;
        bool result;
        const char* showSurvey;
        bool likeItPage;
    } cases[] = {
        {"cancel", {Wizard(kCmdCancel)}, false, "<none>", false},
        {"ask me later", {Wizard(kCmdWizardFinish)}, false, "1", false},
        {"liked", {Command(kSurveyLikedId)}, false, "<none>", true},
        {"liked, then closed", {Command(kSurveyLikedId), Wizard(kCmdCancel)}, false, "<none>", true},
        {"run it again", {Command(kSurveyRunAgainId)}, true, "<none>", false},
    };
    // A referrer is stored so that the address below can be seen to carry it, as ref=partner.
    Set("Software", "Ref", "partner");
    for (const auto& c : cases) {
        // Opened addresses pile up over the cases, and the comparison below wants exactly the one
        // opened by this case.
        OpenedUrls().clear();
        DeleteSetting("Software", "ShowSurvey");
        EXPECT_EQ(Run(c.steps), c.result) << c.what;
        EXPECT_EQ(Setting("Software", "ShowSurvey"), c.showSurvey) << c.what;
        if (c.likeItPage)
            EXPECT_EQ(
                OpenedUrls(),
                std::vector<std::string>{"https://www.orvosoftware.com/software/likeit.html?software=Klangor"
                                         "&version=24.62&appname=Klangor%20Audio%20Editor&domain=orvo"
                                         "&base=klangor&email=&ref=partner&svar=Xr9k&usage=000102"})
                << c.what;
        else
            EXPECT_TRUE(OpenedUrls().empty()) << c.what;
    }
}

class LikeSurveyReport : public LikeSurvey
{
protected:
    void SetUp() override
    {
        LikeSurvey::SetUp();
        authority_ = std::make_unique<nettest::TestAuthority>("Report CA");
        platform::SetTlsExtraTrustFile(authority_->WritePem(folder_.path(), "ca.pem").c_str());
    }
    void TearDown() override
    {
        // Reports go on in the background after the wizard has ended. They must finish before the
        // trust file and the sandbox's settings are taken away from under them.
        EXPECT_TRUE(WaitForCommentReports(30000));
        platform::SetTlsExtraTrustFile(nullptr);
        LikeSurvey::TearDown();
    }
    // Starts a host and points the ReportHost setting at it. The caller owns the server and must
    // keep the pointer for as long as a report may arrive. The handler adds nothing of its own, as
    // the tests read what came in through Requests().
    std::unique_ptr<nettest::TestServer> Host(nettest::TestServer::Mode mode = nettest::TestServer::kNormal)
    {
        auto server = std::make_unique<nettest::TestServer>(
            [](nettest::TestPeer&, const nettest::TestRequest&) {}, authority_->MakeServerContext("IP:127.0.0.1"),
            mode);
        Set("Servers", "ReportHost", server->HostPort().c_str());
        return server;
    }
    static Step Type(const char* text)
    {
        return [text](LWizard* w) {
            // Recorded when the step runs, after the command before it has led to the second page,
            // so the test can check which page took the text.
            pageAfter = Current(w)->pageViewItem->title->text;
            LEditView::Find(Current(w)->view.get(), kFeedbackTextId)->setText(text);
        };
    }
    // Static because the step is made by a static function and has no fixture object to write to.
    static inline std::string pageAfter;
    std::unique_ptr<nettest::TestAuthority> authority_;
    // Hides the sandbox's member of the same name, so code in this class that says folder_ gets
    // this temporary folder.
    nettest::TempFolder folder_;
};

TEST_F(LikeSurveyReport, NotLikingItLeadsToTheCommentReport)
{
    auto server = Host();
    // This comment has 11 bytes, one more than the longest shown here to be dropped, so it is the
    // one that must arrive.
    EXPECT_FALSE(Run({Command(kSurveyNotLikedId), Type("a b c d e f"), Wizard(kCmdWizardFinish)}));
    EXPECT_EQ(pageAfter, "Please let us know what problems you found or why you didn't like it:");
    EXPECT_EQ(Setting("Software", "ShowSurvey"), "<none>") << "the survey page was answered";
    // A 10-byte comment, and "I don't want to tell you", send nothing.
    Run({Command(kSurveyNotLikedId), Type("a b c d e "), Wizard(kCmdWizardFinish)});
    Run({Command(kSurveyNotLikedId), Type("a long comment never sent"), Wizard(kCmdCancel)});
    ASSERT_TRUE(WaitForCommentReports(10000));
    // The host may note the request slightly after the client has finished, so the test allows it
    // up to 500 x 10 ms, or 5 seconds.
    for (int i = 0; i < 500 && server->Requests().empty(); ++i)
        usleep(10000);
    const std::vector<nettest::TestRequest> requests = server->Requests();
    // Exactly one request after three runs shows that the short comment and the cancelled one sent
    // nothing.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "software=Klangor&version=24.62&report=COMMENT&text=COMMENT-a%20b%20c%20d"
                                "%20e%20f&language=en&platform=Mac&usage=000102");
}

// A report host that accepts and never answers: Submit still ends the
// wizard at once, and the run loop goes on serving while the report waits.
TEST_F(LikeSurveyReport, ASilentHostHoldsNeitherSubmitNorTheRunLoop)
{
    auto silent = Host(nettest::TestServer::kStallBeforeHandshake);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Run({Command(kSurveyNotLikedId), Type("a b c d e f"), Wizard(kCmdWizardFinish)}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "Submit waited for the host";
    // The timer can fire only if the run loop turns. Were the report holding this thread, the flag
    // would stay false or Run() would not come back.
    bool turned = false;
    platform::RunLoop::AddTimer(10, [&] {
        turned = true;
        platform::RunLoop::Quit();
    });
    platform::RunLoop::Run();
    EXPECT_TRUE(turned);
    // False means the 200 ms ran out with a report still pending, which also shows that one was
    // really started.
    EXPECT_FALSE(WaitForCommentReports(200)) << "the report is still waiting for the host";
    // TearDown expects the reports to end within its own wait, so the host has to go before the
    // test body returns.
    silent.reset(); // the host hangs up: the report ends
}

} // namespace
