// The feedback form's report, captured by a server on 127.0.0.1: the exact
// request, the byte-by-byte encoding, and the shortest comment sent.

#include "promo/survey/comment_report.h"

#include "core/settings/settings_store.h"
#include "promo/promo_sandbox_helper.h"
#include "promo/survey/capture_server_helper.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class CommentReport : public PromoSandbox
{
};

TEST_F(CommentReport, ElevenBytesArriveAsTheExactPost)
{
    CaptureServer server;
    const std::string host = "127.0.0.1:" + std::to_string(server.port);
    Set("Servers", "ReportHost", host.c_str());

    EXPECT_FALSE(SendCommentReport("a b c d e ")) << "10 bytes";
    EXPECT_TRUE(SendCommentReport("a b c d e f"));
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u) << "the 10-byte comment made no connection";
    const std::string body =
        "software=Klangor&version=24.62&report=COMMENT&text=COMMENT-a%20b%20c%20d%20e%20f"
        "&language=en&platform=Mac&usage=000102";
    EXPECT_EQ(requests[0], "POST /cgi-bin/report.exe HTTP/1.0\r\nHost: " + host +
                               "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n" + body);
}

TEST_F(CommentReport, TheCommentIsEncodedByteByByte)
{
    const struct
    {
        const char* comment;
        const char* encoded;
    } cases[] = {
        {"a b", "a%20b"},
        {"keep!-._~AZaz09", "keep!-._~AZaz09"},
        {"x&report=SPAM=1+2", "x%26report%3DSPAM%3D1%2B2"},
        {"line\r\nnext/?#", "line%0D%0Anext%2F%3F%23"},
        {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeCommentReportBody(c.comment),
                  std::string("software=Klangor&version=24.62&report=COMMENT"
                              "&text=COMMENT-") +
                      c.encoded + "&language=en&platform=Mac&usage=000102")
            << c.comment;
}

TEST_F(CommentReport, AnUnreachableHostDropsTheReport)
{
    // A port nobody listens on: the connection fails at once.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(probe, reinterpret_cast<sockaddr*>(&a), &n);
    close(probe);
    Set("Servers", "ReportHost", ("127.0.0.1:" + std::to_string(ntohs(a.sin_port))).c_str());
    EXPECT_FALSE(SendCommentReport("a comment long enough"));
}

} // namespace
