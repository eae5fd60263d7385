// Under X (xvfb-run): the survey wizard through real clicks. The first page
// is photographed with its three command links and "Ask Me Later"; a click on
// "No, I did not like it or had problems." moves to the comment page, the
// comment is typed with real keys, and a click on "Submit" posts it to a
// server on 127.0.0.1. Photographs go to the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "promo/survey/like_survey.h"

#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "promo/promo_sandbox_helper.h"
#include "promo/survey/capture_server_helper.h"
#include "tests/pinned_fonts.h"
#include "tests/xtest_input.h"
#include "toolkit/controls/command_link.h"
#include "toolkit/controls/edit_view.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <X11/keysym.h>

namespace {

LWizard* gWizard = nullptr;
std::function<void()> gScript;

class LikeSurveyGui : public PromoSandbox
{
protected:
    void SetUp() override
    {
        PromoSandbox::SetUp();
        testfonts::PinDejaVu();
        plat::headless::SetScreens({1280, 1024}, 1.0);
        if (!plat::gtk::Start())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        Set("Software", "TestNoSurvey", "0");
        SetSurveyShownHook([](LWizard* wizard) {
            gWizard = wizard;
            if (gScript)
                gScript();
        });
    }
    void TearDown() override
    {
        SetSurveyShownHook(nullptr);
        gScript = nullptr;
        gWizard = nullptr;
        if (plat::gtk::IsRunning()) {
            plat::gtk::Sync();
            plat::gtk::Stop();
        }
        PromoSandbox::TearDown();
    }
    LWizardPage* Page() { return gWizard ? gWizard->tabView->getCurrentWizardPage() : nullptr; }
    // A real click in the middle of a view of the wizard.
    void ClickView(plat::View* v)
    {
        plat::gtk::Sync();
        const plat::Rect screen = plat::Screen::All()[0].Frame();
        const plat::Rect f = v->Frame();
        const plat::Point inWindow =
            v->Superview()->ConvertPointToWindow({f.x + f.width / 2, f.y + f.height / 2});
        const plat::Point onScreen = gWizard->nsWindow->ConvertPointToScreen(inWindow);
        input.Click(int(onScreen.x), int(screen.height - onScreen.y));
        xtest::RunFor(300);
    }
    bool ShownAndMapped()
    {
        plat::gtk::Sync();
        GtkWidget* w =
            gWizard && gWizard->nsWindow ? plat::gtk::WindowWidget(gWizard->nsWindow.get()) : nullptr;
        return w && gtk_widget_get_mapped(w) && Page();
    }
    xtest::Input input;
};

TEST_F(LikeSurveyGui, NotLikingItAndSubmittingACommentThroughRealClicks)
{
    CaptureServer server;
    Set("Servers", "ReportHost", ("127.0.0.1:" + std::to_string(server.port)).c_str());
    std::string title, firstPageTitle, secondPageTitle, finishTitle, cancelTitle, link112, link114;
    bool nextHidden = false, cancelEnabled = true;
    gScript = [&] {
        platform::RunLoop::Post([&] {
            ASSERT_TRUE(xtest::Await([&] { return ShownAndMapped(); }, 10000));
            xtest::RunFor(400);
            title = gWizard->nsWindow->Title();
            firstPageTitle = Page()->pageViewItem->title->text;
            char text[260];
            finishTitle = LControl::GetText(gWizard, kCmdWizardFinish, text);
            plat::View* next = LControl::Find(gWizard->view.get(), kCmdOK);
            nextHidden = next && next->IsHiddenOrHasHiddenAncestor();
            plat::View* cancel = LControl::Find(gWizard->view.get(), kCmdCancel);
            cancelEnabled = cancel && cancel->IsEnabled();
            auto caption = [&](int id) {
                auto* v = dynamic_cast<LCocoaCommandLinkButton*>(LControl::Find(Page()->view.get(), id));
                return v && v->CmdLinkBtn() ? std::string(v->CmdLinkBtn()->caption) : std::string();
            };
            link112 = caption(kSurveyLikedId);
            link114 = caption(kSurveyRunAgainId);
            ASSERT_TRUE(plat::gtk::SaveScreenshot(testfonts::SnapshotPath("like_survey_gui.png").c_str()));

            ClickView(LControl::Find(Page()->view.get(), kSurveyNotLikedId));
            ASSERT_TRUE(xtest::Await([&] { return Page() && dynamic_cast<FeedbackPage*>(Page()); }));
            xtest::RunFor(300);
            secondPageTitle = Page()->pageViewItem->title->text;
            cancelTitle = LControl::GetText(gWizard, kCmdCancel, text);
            finishTitle += "|" + std::string(LControl::GetText(gWizard, kCmdWizardFinish, text));
            // The comment typed with real keys into the text edit.
            ClickView(LControl::Find(Page()->view.get(), kFeedbackTextId));
            input.Type("a b c d e f");
            xtest::RunFor(300);
            ASSERT_TRUE(
                plat::gtk::SaveScreenshot(testfonts::SnapshotPath("like_survey_feedback_gui.png").c_str()));
            ClickView(LControl::Find(gWizard->view.get(), kCmdWizardFinish));
        });
    };
    EXPECT_FALSE(RunLikeSurvey());
    EXPECT_EQ(title, "Rate Klangor");
    EXPECT_EQ(firstPageTitle, "You recently downloaded the program Klangor Audio Editor");
    EXPECT_EQ(link112, "Yes, I liked Klangor.");
    EXPECT_EQ(link114, "I don't remember (run it for me again now).");
    EXPECT_TRUE(nextHidden);
    EXPECT_FALSE(cancelEnabled) << "the first page cannot be cancelled";
    EXPECT_EQ(secondPageTitle, "Please let us know what problems you found or why you didn't like it:");
    EXPECT_EQ(finishTitle, "Ask Me Later|Submit");
    EXPECT_EQ(cancelTitle, "I don't want to tell you");
    EXPECT_EQ(Setting("Software", "ShowSurvey"), "<none>");
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("&text=COMMENT-a%20b%20c%20d%20e%20f&language=en&platform=Mac"),
              std::string::npos)
        << requests[0];
}

} // namespace
