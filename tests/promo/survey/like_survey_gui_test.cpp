// Under X (xvfb-run): the survey wizard on screen. The first page is
// photographed with its three command links, Cancel disabled and "Ask Me
// Later"; a real click on "Ask Me Later" ends it with the survey asked again
// at the next quit. Photographs go to the build folder.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "promo/survey/like_survey.h"

#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/headless/inject.h"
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

// The shown hook fills this in from inside RunLikeSurvey, and TearDown clears it. Page() and
// ShownAndMapped() test it for null, because they may be asked before a wizard exists.
LWizard* gWizard = nullptr;
// RunLikeSurvey keeps the test body waiting until the wizard has ended, so the body cannot act on
// the window itself. It leaves its steps here beforehand, and the shown hook starts them.
std::function<void()> gScript;

class LikeSurveyGui : public PromoSandbox
{
protected:
    void SetUp() override
    {
        PromoSandbox::SetUp();
        testfonts::PinDejaVu();
        platform::headless::SetScreens({1280, 1024}, 1.0);
        // A skip here leaves SetUp early, yet gtest still calls TearDown, which is why TearDown
        // asks IsRunning() before it stops the backend.
        if (!platform::gtk::Start())
            GTEST_SKIP() << "no X display";
        // Clicks are aimed in the display's own screen coordinates.
        platform::gtk::UseDisplayScreens();
        ASSERT_TRUE(input.Usable()) << "libXtst is missing";
        // A stored "0" settles the holdout in favour of showing the window, so no random draw can
        // keep the wizard away.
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
        // The script holds references to locals of the test body, which are gone by now, so it
        // must not stay behind for a later wizard.
        gScript = nullptr;
        gWizard = nullptr;
        if (platform::gtk::IsRunning()) {
            platform::gtk::Sync();
            platform::gtk::Stop();
        }
        PromoSandbox::TearDown();
    }
    LWizardPage* Page() { return gWizard ? gWizard->tabView->getCurrentWizardPage() : nullptr; }
    // A real click in the middle of a view of the wizard, then a wait for
    // what it does.
    void ClickView(platform::View* v, const std::function<bool()>& until, const std::string& step)
    {
        platform::gtk::Sync();
        GtkWidget* widget = platform::gtk::ControlWidget(v);
        if (widget) {
            EXPECT_TRUE(xtest::ClickWidget(input, widget, 0.5, until, step));
        } else {
            const platform::Rect screen = platform::Screen::All()[0].Frame();
            // Frame() is given in the superview's coordinates, so the middle of the view is
            // converted through the superview first, then to the window, then to the screen.
            const platform::Rect f = v->Frame();
            const platform::Point inWindow =
                v->Superview()->ConvertPointToWindow({f.x + f.width / 2, f.y + f.height / 2});
            const platform::Point onScreen = gWizard->nsWindow->ConvertPointToScreen(inWindow);
            // Screen points count y upwards from the bottom while X counts it downwards from the
            // top, so y is turned over. On a screen 1024 high, a point at y = 300 is clicked at
            // 1024 - 300 = 724.
            input.Click(int(onScreen.x), int(screen.height - onScreen.y));
            EXPECT_TRUE(xtest::Await(until)) << step << ": the click did not bring the state it waits for";
        }
    }
    // Polled by Await, so it syncs with the display at each call and answers false, rather than
    // failing, while the wizard, its GTK widget or its current page is still absent.
    bool ShownAndMapped()
    {
        platform::gtk::Sync();
        GtkWidget* w =
            gWizard && gWizard->nsWindow ? platform::gtk::WindowWidget(gWizard->nsWindow.get()) : nullptr;
        return w && gtk_widget_get_mapped(w) && Page();
    }
    xtest::Input input;
};

TEST_F(LikeSurveyGui, TheFirstPageOnScreenAndAskMeLaterThroughARealClick)
{
    CaptureServer server;
    // A report sent by mistake would arrive at this local server, and the check of Accepted() at
    // the end would count it.
    Set("Servers", "ReportHost", ("127.0.0.1:" + std::to_string(server.port)).c_str());
    std::string title, firstPageTitle, finishTitle, link112, link114;
    // Both flags start at the value the checks below reject, so a script that never ran cannot
    // pass for a correct page.
    bool nextHidden = false, cancelEnabled = true;
    gScript = [&] {
        // Posting lets the hook return first. The steps then run from the run loop that serves the
        // wizard, and write to the test's locals while RunLikeSurvey is still on the stack.
        platform::RunLoop::Post([&] {
            ASSERT_TRUE(xtest::Await([&] { return ShownAndMapped(); }, 10000));
            // A mapped window may still be blank, so the photograph also has to wait for a redraw.
            ASSERT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(gWizard->nsWindow.get())))
                << "the first page was never drawn";
            title = gWizard->nsWindow->Title();
            firstPageTitle = Page()->pageViewItem->title->text;
            char text[260];
            finishTitle = LControl::GetText(gWizard, kCmdWizardFinish, text);
            platform::View* next = LControl::Find(gWizard->view.get(), kCmdOK);
            nextHidden = next && next->IsHiddenOrHasHiddenAncestor();
            platform::View* cancel = LControl::Find(gWizard->view.get(), kCmdCancel);
            cancelEnabled = cancel && cancel->IsEnabled();
            // A missing control, or one of another class, gives an empty caption, so the
            // comparison fails with a readable message instead of a crash.
            auto caption = [&](int id) {
                auto* v = dynamic_cast<LCocoaCommandLinkButton*>(LControl::Find(Page()->view.get(), id));
                return v && v->CmdLinkBtn() ? std::string(v->CmdLinkBtn()->caption) : std::string();
            };
            link112 = caption(kSurveyLikedId);
            link114 = caption(kSurveyRunAgainId);
            ASSERT_TRUE(platform::gtk::SaveScreenshot(testfonts::SnapshotPath("like_survey_gui.png").c_str()));

            // A real click on "Ask Me Later".
            LWizard* wizard = gWizard;
            // On this page the finish command is the "Ask Me Later" button. The wait ends once the
            // wizard marks itself as closing.
            ClickView(
                LControl::Find(gWizard->view.get(), kCmdWizardFinish), [wizard] { return wizard->closing; },
                "Ask Me Later");
        });
    };
    EXPECT_FALSE(RunLikeSurvey());
    EXPECT_EQ(title, "Rate Klangor");
    EXPECT_EQ(firstPageTitle, "You recently downloaded the program Klangor Audio Editor");
    EXPECT_EQ(link112, "Yes, I liked Klangor.");
    EXPECT_EQ(link114, "I don't remember (run it for me again now).");
    EXPECT_TRUE(nextHidden);
    EXPECT_FALSE(cancelEnabled) << "the first page cannot be cancelled";
    EXPECT_EQ(finishTitle, "Ask Me Later");
    EXPECT_EQ(Setting("Software", "ShowSurvey"), "1") << "asked again at the next quit";
    EXPECT_EQ(server.Accepted(), 0);
}

} // namespace
