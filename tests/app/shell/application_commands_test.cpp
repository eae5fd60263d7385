// The application commands the shell takes from the main window frame: the
// pages they open (exact addresses), the problem report and share links,
// hiding the program's windows, help through the installed opener, the
// promotion in the message bar and the related-programs launcher count.

#include "app/shell/application_commands.h"

#include "app/crash/crash_reports.h"
#include "app/mainwindow/events/notice_poller.h"
#include "app/mainwindow/main_dialog.h"
#include "app/shell/promotion.h"
#include "app/shell/shell_sandbox_helper.h"
#include "app/shell/update_check.h"
#include "app/shell/web_links.h"
#include "core/settings/settings_store.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/window.h"
#include "toolkit/window/menus/menu.h"

#include "platform/runloop/run_loop.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <string>
#include <vector>

namespace {

// The fixture drives application commands in a sandbox where opened pages are collected in a list
// instead of being shown. Setup keeps the current frame services, installs the shell's own and
// writes test host names into the settings, from which the expected addresses are formed. Commands
// go in either straight through HandleApplicationCommand or through a window's OnCommand, which
// also proves that the installed services are reached. The services, launcher, update runner, help
// opener and delivered notice outlive a single test, so teardown puts each back before the sandbox
// itself is taken down.
class ApplicationCommands : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // The services must be saved before the install call replaces them, or teardown would
        // restore the shell's set instead of the earlier one.
        saved_ = GetMainFrameServices();
        InstallApplicationShellServices();
        // Four different hosts are used so that an address built from the wrong setting fails the
        // comparison.
        WriteSettingString(kSettingsCurrentUser, "Servers", "WebSite", "www.example.test");
        WriteSettingString(kSettingsCurrentUser, "Servers", "SecondWebSite", "second.example.test");
        WriteSettingString(kSettingsCurrentUser, "Servers", "ForumSite", "forum.example.test");
        WriteSettingString(kSettingsCurrentUser, "Servers", "HelpSite", "help.example.test");
    }
    void TearDown() override
    {
        ForgetDeliveredNotification();
        SetRelatedProgramsLauncher(nullptr);
        SetMainFrameServices(saved_);
        SetUpdateCheckRunner(nullptr);
        SetHelpTopicOpener(nullptr);
        ShellSandbox::TearDown();
    }
    // Runs one command against an emptied list and gives back its page. Any count other than one
    // comes back as the count in angle brackets, such as "<0>" or "<2>", so a command that opened
    // nothing or too much fails with a readable value. The command must also be reported as taken.
    std::string OpenedBy(int command, LMainWindow* window = nullptr)
    {
        OpenedShellUrls().clear();
        EXPECT_TRUE(HandleApplicationCommand(window, command, 0)) << command;
        return OpenedShellUrls().size() == 1 ? OpenedShellUrls()[0]
                                             : "<" + std::to_string(OpenedShellUrls().size()) + ">";
    }
    LMainFrameServices saved_;
};

TEST_F(ApplicationCommands, LinksOpenTheirPages)
{
    // The share links carry the home page inside a query value, so its colon and slashes have to
    // be percent-encoded here.
    const char* encodedHome = "https%3A%2F%2Fwww.example.test%2Fklangor%2Findex.html";
    struct Case
    {
        int command;
        std::string url;
    } cases[] = {
        {9005, "https://www.example.test/klangor/index.html"},
        {9006, "https://www.example.test/klangor/support.html"},
        {9016, "http://www.example.test/klangor/faq.html"},
        {9012, "https://www.example.test/software/audio.html"},
        {9014, "https://forum.example.test/index.php?/forum/6-klangor/"},
        {9009, "https://www.example.test/index.html"},
        {9007, "https://www.example.test/suggestions/index.html?software=Klangor&version=24.62"},
        {9030, "https://www.facebook.com/OrvoSoftware"},
        {9320, "https://www.facebook.com/OrvoSoftware"},
        {9031, "https://twitter.com/OrvoSoftware"},
        {9321, "https://www.facebook.com/groups/klangor"},
        {9033, "https://www.example.test/klangor/android.html"},
        {9034, "https://www.example.test/klangor/kindle.html"},
        {9035, "https://www.example.test/klangor/ios.html"},
        {9310, std::string("https://www.facebook.com/sharer/sharer.php?u=") + encodedHome},
        {9311,
         std::string("https://twitter.com/?status=I%20just%20downloaded%20Klangor%20Audio%20Editor.%20Try%20"
                     "it%20here%3A%20") +
             encodedHome},
        {9316, std::string("https://www.linkedin.com/shareArticle?url=") + encodedHome +
                   "&title=ORVO+Software&mini=true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpenedBy(c.command), c.url) << c.command;
    // Just the start of this address is compared, since the rest of the query is not fixed by this
    // test. The host is the second site, unlike the other software pages.
    std::string newsletter = OpenedBy(9010);
    EXPECT_EQ(newsletter.rfind("https://second.example.test/software/newsletter.html?software=Klangor", 0),
              0u)
        << newsletter;
}

// An empty and a null suggestion both leave the parameter out altogether, rather than sending it
// with no value.
TEST_F(ApplicationCommands, SuggestionPageCarriesTheEncodedSuggestionOnly)
{
    const struct
    {
        const char* suggestion;
        const char* url;
    } cases[] = {
        {"", "https://www.example.test/suggestions/index.html?software=Klangor&version=24.62"},
        {nullptr, "https://www.example.test/suggestions/index.html?software=Klangor&version=24.62"},
        // A '&', '=' or '#' in the text adds no query value of its own.
        {"more & better=yes #1",
         "https://www.example.test/suggestions/index.html?software=Klangor&version=24.62"
         "&suggestion=more%20%26%20better%3Dyes%20%231"},
    };
    for (const auto& c : cases) {
        OpenedShellUrls().clear();
        OpenSuggestionPage(c.suggestion);
        EXPECT_EQ(OpenedShellUrls(), std::vector<std::string>{c.url})
            << (c.suggestion ? c.suggestion : "null");
    }
}

TEST_F(ApplicationCommands, EncodedSuggestionIsCutAt259Bytes)
{
    // Room for 259 characters and the terminating zero, the size EncodeSuggestion fills at most.
    char out[260];
    // 100 blanks encode to 300 bytes: 86 whole escapes and the first byte of the 87th.
    EncodeSuggestion(std::string(100, ' ').c_str(), out);
    EXPECT_EQ(std::strlen(out), 259u);
    EXPECT_EQ(std::string(out, 6), "%20%20");
    // The cut goes by bytes and may split an escape: 86 escapes take 258 bytes, so index 258 holds
    // a lone percent sign.
    EXPECT_EQ(out[258], '%');
    EncodeSuggestion("a~b!c", out);
    EXPECT_STREQ(out, "a~b!c");
    // Plain letters are one byte each in the output, so here the same limit keeps 259 of the 300
    // letters.
    EncodeSuggestion(std::string(300, 'x').c_str(), out);
    EXPECT_EQ(std::string(out), std::string(259, 'x'));
}

TEST_F(ApplicationCommands, ProblemReportCarriesTheInstallIdAndTheEncodedData)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "IID", "ABCDEFGHIJK");
    // Both parameters are built by the same functions the command relies on, so the test checks
    // how the address is put together and not what the data says. They must give the same text on
    // both calls for the comparison to hold.
    char data[8193], rdf[260];
    BuildSystemInfoParameter(data);
    BuildDebugRecordParameter(rdf);
    std::string url = OpenedBy(9008);
    EXPECT_EQ(url,
              std::string("https://www.example.test/software/bug.html?software=Klangor&version=24.62&iid="
                          "ABCDEFGHIJK&data=") +
                  data + "&rdf=" + rdf + "&appbits=64");
    // A bare ampersand in the data would end its query value early and turn the remainder into
    // further parameters.
    EXPECT_EQ(std::string(data).find('&'), std::string::npos) << "the data is encoded";
}

TEST_F(ApplicationCommands, HideIconifiesTheProgramsWindowsAndTheOthersAreDisabled)
{
    MainDialog window;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 800, 600, platform::kStyleTitled | platform::kStyleClosable,
                                              false, nullptr));
    LWindow::Show(&window, true);
    // The item states checked below are read from the main menu, so the menus have to exist before
    // the command is sent.
    window.CreateApplicationMenus();
    window.OnCommand(kCmdHideApp, 0);
    for (platform::Window* w : platform::Application::Shared().Windows()) {
        // Windows that are not visible are passed over, as hiding has nothing to do for them. The
        // test's own window is checked separately below, so the loop cannot pass merely by finding
        // nothing.
        if (w->IsVisible()) {
            EXPECT_TRUE(w->IsMiniaturized());
        }
    }
    EXPECT_TRUE(window.nsWindow->IsMiniaturized());
    EXPECT_TRUE(LCocoaMenuImpl::IsItemEnabled(GetMainMenu(), kCmdHideApp));
    EXPECT_FALSE(LCocoaMenuImpl::IsItemEnabled(GetMainMenu(), kCmdHideOthers));
    EXPECT_FALSE(LCocoaMenuImpl::IsItemEnabled(GetMainMenu(), kCmdShowAll));
    // Taken, and nothing happens.
    EXPECT_TRUE(HandleApplicationCommand(&window, kCmdHideOthers, 0));
    EXPECT_TRUE(HandleApplicationCommand(&window, kCmdShowAll, 0));
    // An unknown command must be refused, so that the caller can tell it from one that was taken
    // without effect.
    EXPECT_FALSE(HandleApplicationCommand(&window, 12345, 0));
}

TEST_F(ApplicationCommands, HelpOpensThePageThroughTheInstalledOpener)
{
    MainDialog window;
    // The two commands are separate ids for the same result, and each must open exactly one page.
    for (int command : {int(kCmdHelp), int(kCmdHelpContents)}) {
        OpenedShellUrls().clear();
        window.OnCommand(command, 0);
        ASSERT_EQ(OpenedShellUrls().size(), 1u) << command;
        const std::string& url = OpenedShellUrls()[0];
        // Either the page on the configured help host or a local help index is accepted, as which
        // of them is opened depends on the surroundings of the run.
        EXPECT_TRUE(url.rfind("http://help.example.test/help/en/klangor/mac/index.html", 0) == 0 ||
                    url.find("/help/index.html") != std::string::npos)
            << url;
    }
}

TEST_F(ApplicationCommands, HelpMenuListsTheCommandsAndDisablesTheExtras)
{
    MainDialog window;
    // Set before Create, so that the window is built with a preset folder inside the sandbox
    // rather than the user's own.
    window.creationFacet.presetFolder = folder_ + "/none";
    window.Create();
    platform::Menu* help = FindMenuByTitle("Help");
    ASSERT_NE(help, nullptr);
    // Looking for each id, not for positions, lets the menu be reordered without breaking the
    // test.
    for (int command : {9020, 9005, 9006, 9007, 9008, 9010, 9030, 9031, 9033, 9034, 9035, 9002, 9009, 9405})
        EXPECT_NE(LCocoaMenuImpl::FindFirstItem(help, command), nullptr) << command;
    char title[kMenuTitleSize];
    ASSERT_TRUE(LCocoaMenuImpl::GetItemTitle(help, 9405, title));
    EXPECT_STREQ(title, "Check for New Version");
    EXPECT_FALSE(LCocoaMenuImpl::IsItemEnabled(help, 9002)) << "no extras are offered here";
    EXPECT_TRUE(LCocoaMenuImpl::IsItemEnabled(help, 9405));
}

TEST_F(ApplicationCommands, TheDeliveredNoticeShowsInTheMessageBarAndItsButtonsAct)
{
    MainDialog window;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 800, 600, platform::kStyleTitled | platform::kStyleClosable,
                                              false, nullptr));
    // The notice is handed over first and shown by command 810 afterwards. Its two buttons are
    // then bound to 811 and 812, and the close button to 813, whatever actions the notice gave
    // them.
    PushNotification notice;
    notice.id = "spring";
    notice.body = "Try the stock sounds";
    notice.buttons[0].action = kNoticeActionWebPage;
    notice.buttons[0].label = "Browse";
    notice.buttons[0].data = "https://www.example.test/stock";
    notice.buttons[1].action = kNoticeActionLater;
    notice.buttons[1].label = "Later";
    HandOverNotification(notice);
    window.OnCommand(810, 0);
    EXPECT_TRUE(window.messageBar.IsShown());
    EXPECT_EQ(window.messageBar.Text(), "Try the stock sounds");
    EXPECT_EQ(window.messageBar.buttons[0].text, "Browse");
    EXPECT_EQ(window.messageBar.buttons[0].command, 811);
    EXPECT_EQ(window.messageBar.buttons[1].text, "Later");
    EXPECT_EQ(window.messageBar.buttons[1].command, 812);
    EXPECT_EQ(window.messageBar.closeButton.command, 813);
    EXPECT_EQ(window.messageBar.style, 0);

    auto state = [](const char* name) {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "PushNotifications/spring/", name, "<none>", value);
        return std::string(value);
    };
    // 811: the first button opens its page and marks the notice viewed;
    // afterwards the notice is forgotten, so a second 811 does nothing.
    EXPECT_EQ(OpenedBy(811, &window), "https://www.example.test/stock");
    EXPECT_NE(state("Viewed"), "<none>");
    EXPECT_EQ(DeliveredNotification(), nullptr);
    // The command is still taken when no notice is left, as OpenedBy checks, but it opens nothing.
    EXPECT_EQ(OpenedBy(811, &window), "<0>");
    // 812: remind later.
    HandOverNotification(notice);
    EXPECT_TRUE(HandleApplicationCommand(&window, 812, 0));
    EXPECT_NE(state("RemindLater"), "<none>");
    // Viewed was written by the first button above, so its absence shows that the earlier mark was
    // cleared on the way to this state. The close box below is checked the same way in the other
    // direction: at most one of the two marks remains.
    EXPECT_EQ(state("Viewed"), "<none>");
    // 813, the close box: viewed.
    HandOverNotification(notice);
    EXPECT_TRUE(HandleApplicationCommand(&window, 813, 0));
    EXPECT_NE(state("Viewed"), "<none>");
    EXPECT_EQ(state("RemindLater"), "<none>");
    EXPECT_EQ(DeliveredNotification(), nullptr);
}

// A launch without a window counts under "oe", and one from a window under "oi". One call with
// null and two through the window therefore give 1 and 2.
TEST_F(ApplicationCommands, LauncherCountsWhereItWasStartedFrom)
{
    // Static storage lets the lambda reach the list without capturing it. The list outlives the
    // test body, so it is emptied before use.
    static std::vector<LWindow*> owners;
    owners.clear();
    SetRelatedProgramsLauncher([](LWindow* owner) { owners.push_back(owner); });
    EXPECT_TRUE(HandleApplicationCommand(nullptr, 98, 0));
    EXPECT_EQ(ReadSettingInt("SuiteUsage", "oe", 0), 1);
    MainDialog window;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 800, 600, platform::kStyleTitled | platform::kStyleClosable,
                                              false, nullptr));
    window.OnCommand(98, 0);
    window.OnCommand(98, 0);
    EXPECT_EQ(ReadSettingInt("SuiteUsage", "oi", 0), 2);
    EXPECT_EQ(owners, (std::vector<LWindow*>{nullptr, &window, &window}));
}

} // namespace

namespace {

// 'abou' on the main window reaches the installed about box service: the
// box comes up over the window with the shell's texts and closes again.
TEST_F(ApplicationCommands, AboutCommandShowsTheBoxWithTheShellsTexts)
{
    MainDialog window;
    ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window, 800, 600, platform::kStyleTitled | platform::kStyleClosable,
                                              false, nullptr));
    std::string title, version;
    int width = 0, height = 0;
    // The function refers to itself to set the next timer, so it needs a named variable captured
    // by reference and not a plain lambda.
    std::function<void()> poll;
    platform::RunLoop::Id timer{};
    poll = [&] {
        platform::Window* modal = platform::Application::Shared().ModalWindow();
        LWindow* bound = modal && modal->ContentView() ? GetBoundWindow(modal->ContentView()) : nullptr;
        // The modal window may not be up yet at the first tick. Only a bound window other than the
        // main one counts as the box; until then another try follows in 10 ms.
        if (bound && bound != &window) {
            title = bound->title;
            char text[260];
            // The texts and the size are copied while the box is open, since the box's window is
            // gone once it has closed.
            LControl::GetText(bound, LAboutBox::kVersion, text);
            version = text;
            width = int(bound->view->Frame().width);
            height = int(bound->view->Frame().height);
            modal->PerformClose();
            return;
        }
        timer = platform::RunLoop::AddTimer(10, poll);
    };
    // The timer has to be running before the command, because the box is modal and the checks
    // below expect it to have closed by the time OnCommand returns.
    timer = platform::RunLoop::AddTimer(10, poll);
    window.OnCommand(kCmdAbout, 0);
    // If no box ever came up, the poll would still be pending and would later run on local
    // variables that no longer exist.
    platform::RunLoop::Cancel(timer);
    EXPECT_EQ(title, "About Klangor");
    EXPECT_EQ(version, "Version 24.62");
    EXPECT_EQ(width, 340);
    EXPECT_EQ(height, 255);
    EXPECT_EQ(window.aboutBox.window, nullptr) << "the box's window went with the box";
}

} // namespace
