// The survey wizard run headless, driven through its own commands as clicks
// deliver them: the holdout, the fourth choice, what each way out stores and
// opens, and the comment report from the second page.

#include "promo/survey/like_survey.h"

#include "platform/runloop/run_loop.h"
#include "platform/ui/headless/inject.h"
#include "promo/promo_sandbox_helper.h"
#include "promo/survey/capture_server_helper.h"
#include "toolkit/controls/command_link.h"
#include "toolkit/controls/edit_view.h"
#include "toolkit/window/base/geometry.h"

#include <functional>

namespace {

using Step = std::function<void(LWizard*)>;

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

void RunNextStep()
{
    if (gSteps.empty() || !gWizard)
        return;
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
    platform::RunLoop::AddTimer(20, [] {
        if (!gWizard)
            return;
        LWizardPage* page = Current(gWizard);
        gPageTitle = page && page->pageViewItem ? page->pageViewItem->title->text : "";
        for (int id : {kSurveyRunAgainId, kSurveyAskNextTimeId})
            if (plat::View* v = page ? LControl::Find(page->view.get(), id) : nullptr)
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
        plat::headless::SetScreens({1920, 1080}, 1.0);
        gSteps.clear();
        gWizard = nullptr;
        gShown = 0;
        gFourth.clear();
        gFourthId = 0;
        SetSurveyShownHook(Shown);
        SetSurveyDraw([] { return 50; });
        Set("Software", "SVar", "Xr9k");
    }
    void TearDown() override
    {
        SetSurveyShownHook(nullptr);
        SetSurveyDraw(nullptr);
        PromoSandbox::TearDown();
    }
    static Step Command(int id)
    {
        return [id](LWizard* w) { Current(w)->OnCommand(id, 0); };
    }
    static Step Wizard(int id)
    {
        return [id](LWizard* w) { w->OnCommand(id, 0); };
    }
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
        static int draw;
        draw = c.draw;
        SetSurveyDraw([] { return draw; });
        if (c.stored[0])
            Set("Software", "TestNoSurvey", c.stored);
        else
            DeleteSetting("Software", "TestNoSurvey");
        Set("Software", "SVar", c.svar);
        Commands().clear();
        EXPECT_FALSE(Run({Wizard(kCmdCancel)})) << c.stored << c.draw << c.svar;
        EXPECT_EQ(Setting("Software", "TestNoSurvey"), c.after) << c.stored << c.draw << c.svar;
        EXPECT_EQ(gShown, c.shown ? 1 : 0) << c.stored << c.draw << c.svar;
        ASSERT_FALSE(Commands().empty()) << "the schedule is removed first in every case";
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
    Set("Software", "Ref", "partner");
    for (const auto& c : cases) {
        OpenedUrls().clear();
        DeleteSetting("Software", "ShowSurvey");
        EXPECT_EQ(Run(c.steps), c.result) << c.what;
        EXPECT_EQ(Setting("Software", "ShowSurvey"), c.showSurvey) << c.what;
        if (c.likeItPage)
            EXPECT_EQ(
                OpenedUrls(),
                std::vector<std::string>{"https://www.orvosoftware.com/software/likeit.html?software=Klangor"
                                         "&version=24.62MAC&appname=Klangor%20Audio%20Editor&domain=orvo"
                                         "&base=klangor&email=&ref=partner&svar=Xr9k&usage=000102"})
                << c.what;
        else
            EXPECT_TRUE(OpenedUrls().empty()) << c.what;
    }
}

TEST_F(LikeSurvey, NotLikingItLeadsToTheCommentReport)
{
    CaptureServer server;
    Set("Servers", "ReportHost", ("127.0.0.1:" + std::to_string(server.port)).c_str());
    static std::string pageAfter;
    auto type = [](const char* text) {
        return [text](LWizard* w) {
            pageAfter = Current(w)->pageViewItem->title->text;
            LEditView::Find(Current(w)->view.get(), kFeedbackTextId)->setText(text);
        };
    };
    EXPECT_FALSE(Run({Command(kSurveyNotLikedId), type("a b c d e f"), Wizard(kCmdWizardFinish)}));
    EXPECT_EQ(pageAfter, "Please let us know what problems you found or why you didn't like it:");
    EXPECT_EQ(Setting("Software", "ShowSurvey"), "<none>") << "the survey page was answered";
    // A 10-byte comment, and "I don't want to tell you", send nothing.
    Run({Command(kSurveyNotLikedId), type("a b c d e "), Wizard(kCmdWizardFinish)});
    Run({Command(kSurveyNotLikedId), type("a long comment never sent"), Wizard(kCmdCancel)});
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(
        requests[0].find("\r\n\r\nsoftware=Klangor&version=24.62&report=COMMENT&text=COMMENT-a%20b%20c%20d"
                         "%20e%20f&language=en&platform=Mac&usage=000102"),
        std::string::npos)
        << requests[0];
}

} // namespace
