// The real program, a survey pending, quit by the user (Ctrl+Q): the survey
// it shows on the way out is answered through XTest ("No, I did not like it",
// a comment typed, Submit), and the comment reaches its report host although
// the host answers the connection only a second later and the quit goes on
// at once after Submit. The program exits cleanly.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "core/net/net_test_helper.h"
#include "platform/prefs/preferences.h"
#include "tests/app/main_window_on_display_helper.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const kDomain = "com.orvosoftware.klangor";

class SurveyReportAtQuitGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* was = getenv("SSL_CERT_FILE"))
            savedCertFile_ = was;
    }
    void TearDown() override
    {
        savedCertFile_ ? setenv("SSL_CERT_FILE", savedCertFile_->c_str(), 1) : unsetenv("SSL_CERT_FILE");
    }
    std::optional<std::string> savedCertFile_;
};

TEST_F(SurveyReportAtQuitGui, ACommentSubmittedAtTheQuitReachesItsHost)
{
    onscreen::MainWindowSession session;
    std::string why;
    if (!onscreen::XDisplay())
        GTEST_SKIP() << "no X display";
    ASSERT_TRUE(session.Prepare(&why)) << why;

    // The report host: TLS under an authority of the test's own, which the
    // program trusts through OpenSSL's SSL_CERT_FILE; verification stays on.
    nettest::TestAuthority authority("Report CA");
    setenv("SSL_CERT_FILE", authority.WritePem(session.folder.File(""), "ca.pem").c_str(), 1);
    nettest::TestServer host(
        [](nettest::TestPeer& peer, const nettest::TestRequest&) {
            peer.Write("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
        },
        authority.MakeServerContext("IP:127.0.0.1"), nettest::TestServer::kHandshakeAfterASecond);
    // A survey is due at this quit, and this user is not held out of it.
    ASSERT_TRUE(platform::prefs::SetValue(kDomain, "Software/ShowSurvey", "1"));
    ASSERT_TRUE(platform::prefs::SetValue(kDomain, "Software/TestNoSurvey", "0"));
    ASSERT_TRUE(platform::prefs::SetValue(kDomain, "Servers/ReportHost", host.HostPort()));

    ASSERT_TRUE(session.Start(&why)) << why;
    onscreen::Focus(session.main);
    session.input.Tap(XK_q, true);

    onscreen::TopWindow survey;
    const bool shown = onscreen::Within(30000, [&] { return session.program->FindWindow("Rate Klangor", &survey); });
    if (!shown)
        session.Snap("survey_at_quit_none");
    ASSERT_TRUE(shown) << "Ctrl+Q showed no survey";
    ASSERT_TRUE(onscreen::AwaitSettled(survey, 20000));
    onscreen::Word link;
    ASSERT_TRUE(session.AwaitWord("problems", survey.x, survey.y, survey.width, survey.height, &link, 30000))
        << "no \"No, I did not like it or had problems.\" link";
    ASSERT_TRUE(onscreen::AwaitReadyForInput(session.input, survey, link.CentreX(), link.CentreY()));
    session.input.Click(link.CentreX(), link.CentreY());

    // The comment page: the edit lies above its note.
    onscreen::Word note;
    const bool paged =
        session.AwaitWord("optional", survey.x, survey.y, survey.width, survey.height, &note, 30000);
    session.Snap("survey_at_quit_comment_page");
    ASSERT_TRUE(paged) << "the link did not lead to the comment page";
    session.input.Click(note.CentreX(), note.y - 60);
    // Blanks too: the space bar is the window's play key everywhere but in
    // a text being edited.
    session.input.Type("meters lag behind");
    onscreen::Word typed;
    const bool written =
        session.AwaitWord("behind", survey.x, survey.y, survey.width, note.y - survey.y, &typed, 20000);
    onscreen::Word submit;
    const bool offered = session.AwaitWord("Submit", survey.x, survey.y, survey.width, survey.height, &submit);
    session.Snap("survey_at_quit_typed");
    ASSERT_TRUE(written) << "the typed comment is not in the edit";
    ASSERT_TRUE(offered) << "no Submit button";
    session.input.Click(submit.CentreX(), submit.CentreY());

    // The quit goes on by itself; the report is waited for on the way out.
    const bool exited = onscreen::Within(60000, [&] { return session.program->Exited(); });
    if (!exited)
        session.Snap("survey_at_quit_still_running");
    ASSERT_TRUE(exited) << "the program did not end after Submit";
    EXPECT_EQ(session.program->ExitCode(), 0);
    // What the program sent before it ended may still be on its way in.
    std::vector<nettest::TestRequest> requests;
    onscreen::Within(10000, [&] { return !(requests = host.Requests()).empty(); });
    ASSERT_EQ(requests.size(), 1u) << "the report host got no report";
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/cgi-bin/report.exe");
    EXPECT_NE(requests[0].body.find("&text=COMMENT-meters%20lag%20behind&"), std::string::npos)
        << requests[0].body;
}

} // namespace
