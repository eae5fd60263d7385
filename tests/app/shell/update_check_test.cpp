/*
 * Tests how the program learns of a newer version: first the parser on plain strings, then the
 * whole download against loopback servers. The fixture adds a test authority so that the HTTPS
 * handshake can succeed, and writes the server's address into the "DownloadServer" setting, where
 * the check finds it. Some tests run an LUpdateCheckTask with their own context, to watch progress
 * or to cancel; others call RunUpdateCheck, which hands the task to the installed runner or,
 * without one, runs it with no window. The runner and the extra trust file outlive a test unless
 * they are set back to null.
 */
#include "app/shell/update_check.h"

#include "app/shell/shell_sandbox_helper.h"
#include "core/net/net_test_helper.h"
#include "core/settings/settings_store.h"
#include "platform/net/tls_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using nettest::TestAuthority;
using nettest::TestPeer;
using nettest::TestRequest;
using nettest::TestServer;
using nettest::TestTaskContext;

// Fields are looked for in the order version, info, download, and a search starts where the last
// one ended. In the second row the search for info passes over download, which then stays empty.
// In the third no info follows the version, so the parse stops before download. Values read up to
// that point are kept.
TEST(ShellUpdateCheckParse, ReadsFieldsForwardOnly)
{
    struct Case
    {
        const char* text;
        // 0 when the three fields were found, 2 when one is missing, out of order or empty at the
        // very end. A version that is not a number reads as 0.0 and still gives 0.
        int status;
        double version;
        const char* info;
        // The last field takes the rest of the text, a line break included.
        const char* download;
    };
    const Case cases[] = {
        {"version=24.70&info=https://x/i&download=https://x/d", 0, 24.70, "https://x/i", "https://x/d"},
        {"version=24.70&download=https://x/d&info=https://x/i", 2, 24.70, "https://x/i", ""},
        {"info=https://x/i&version=24.70&download=https://x/d", 2, 24.70, "", ""}, // info only behind
        {"version=24.70&info=a&download=", 2, 24.70, "a", ""},                     // a field at the very end
        {"version=abc&info=a&download=b\n", 0, 0.0, "a", "b\n"},
        {"nothing here", 2, 0.0, "", ""},
    };
    for (const Case& c : cases) {
        UpdateCheckResult result;
        EXPECT_EQ(ParseUpdateVersionFile(c.text, &result), c.status) << c.text;
        EXPECT_DOUBLE_EQ(result.version, c.version) << c.text;
        EXPECT_STREQ(result.info, c.info) << c.text;
        EXPECT_STREQ(result.download, c.download) << c.text;
    }
}

TEST(ShellUpdateCheckParse, CutsLongValues)
{
    std::string text = "version=1&info=" + std::string(400, 'i') + "&download=d";
    UpdateCheckResult result;
    EXPECT_EQ(ParseUpdateVersionFile(text.c_str(), &result), 0);
    // 259 characters and the terminating zero are kept. The rest of the value is skipped and the
    // search goes on, so download is still found.
    EXPECT_EQ(std::strlen(result.info), 259u);
    EXPECT_STREQ(result.download, "d");
}

// Checks run without a window unless a test installs a runner. TearDown does not reset the runner,
// so such a test has to do it.
class ShellUpdateCheck : public ShellSandbox
{
protected:
    void SetUp() override
    {
        ShellSandbox::SetUp();
        authority_ = std::make_unique<TestAuthority>("Update Check CA");
        platform::SetTlsExtraTrustFile(authority_->WritePem(folder_, "ca.pem").c_str());
    }
    void TearDown() override
    {
        server_.reset();
        platform::SetTlsExtraTrustFile(nullptr);
        ShellSandbox::TearDown();
    }
    // A loopback download server answering every request with this response
    // over HTTPS, with a certificate of the trusted test authority or not.
    void Serve(std::string response, bool trusted = true)
    {
        // Both certificates name the right address. The second comes from an authority the client
        // has not been given, so its issuer is the one reason to refuse it.
        SSL_CTX* tls = trusted ? authority_->MakeServerContext("IP:127.0.0.1")
                               : TestAuthority("Someone Else").MakeServerContext("IP:127.0.0.1");
        server_ = std::make_unique<TestServer>(
            [response](TestPeer& peer, const TestRequest&) { peer.Write(response); }, tls);
        WriteSettingString(kSettingsCurrentUser, "Servers", "DownloadServer", server_->HostPort().c_str());
    }
    std::unique_ptr<TestAuthority> authority_;
    std::unique_ptr<TestServer> server_;
};

// A plain answer that comes before any question, as from someone on the path.
class PlainAnswerer
{
public:
    // Binds port 0 so that the system picks a free port, reads the port back, and starts the
    // thread last, when fd_ and port_ are set. The thread writes its answer without reading what
    // the client sends.
    explicit PlainAnswerer(std::string answer)
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(fd_, 4), 0);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, answer] {
            int peer;
            while ((peer = accept(fd_, nullptr, nullptr)) >= 0) {
                ++answered;
                EXPECT_EQ(write(peer, answer.data(), answer.size()), ssize_t(answer.size()));
                close(peer);
            }
        });
    }
    ~PlainAnswerer()
    {
        // The order matters: shutdown makes accept fail, which ends the thread's loop, join waits
        // for the thread, and close comes last so that the thread cannot use a descriptor number
        // that has been given out again.
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
        close(fd_);
    }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
    std::atomic<int> answered{0};

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

// Anyone on the path could answer a plain request with "a newer version":
// the version file comes only from a server whose certificate checks out.
TEST_F(ShellUpdateCheck, OnlyAVerifiedServerIsBelieved)
{
    const char* newer = "HTTP/1.0 200 OK\r\n\r\nversion=99&info=https://evil.example/&download=x";
    {
        PlainAnswerer plain(newer);
        WriteSettingString(kSettingsCurrentUser, "Servers", "DownloadServer", plain.HostPort().c_str());
        UpdateCheckResult result;
        EXPECT_EQ(RunUpdateCheck(&result), kUpdateCheckFailed);
        EXPECT_NE(result.version, 99.0);
        // One connection shows that the check did reach this server and failed on its answer, not
        // on a missing listener.
        EXPECT_EQ(plain.answered, 1);
    }
    Serve(newer, false);
    UpdateCheckResult result;
    EXPECT_EQ(RunUpdateCheck(&result), kUpdateCheckFailed);
    EXPECT_NE(result.version, 99.0);
    // The client gave up during the handshake, so not even the request was sent.
    EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(ShellUpdateCheck, ReadsTheVersionFileFromTheDownloadServer)
{
    Serve("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n"
          "version=24.70&info=https://www.example.com/new.html&download=https://dl.example.com/k.deb");
    UpdateCheckResult result;
    LUpdateCheckTask task(&result);
    TestTaskContext context;
    // A cancelled check returns true as well, so the outcome has to be read from status().
    EXPECT_TRUE(task.Run(&context));
    EXPECT_EQ(task.status(), kUpdateCheckDone);
    EXPECT_DOUBLE_EQ(result.version, 24.70);
    EXPECT_STREQ(result.info, "https://www.example.com/new.html");
    EXPECT_STREQ(result.download, "https://dl.example.com/k.deb");
    ASSERT_EQ(server_->Requests().size(), 1u);
    // The setting supplies host and port; the path is fixed by the check.
    EXPECT_EQ(server_->Requests()[0].target, "/versions/klangor_mac.txt");
    ASSERT_FALSE(context.progress.empty());
    EXPECT_DOUBLE_EQ(context.progress.front(), 0.0);
    EXPECT_DOUBLE_EQ(context.progress.back(), 1.0);

    UpdateCheckResult again;
    EXPECT_EQ(RunUpdateCheck(&again), kUpdateCheckDone); // without a window
    EXPECT_DOUBLE_EQ(again.version, 24.70);
    EXPECT_TRUE(OpenUpdateInfoPage(again));
    ASSERT_EQ(OpenedShellUrls().size(), 1u);
    EXPECT_EQ(OpenedShellUrls()[0], "https://www.example.com/new.html");
}

// The answer is framed as its head says: chunk sizes are not text, a length
// in lower case ends the body while the server holds the connection, and a
// head without end fails at its bound.
TEST_F(ShellUpdateCheck, TheAnswerIsFramedAsItsHeadSays)
{
    const std::string file = "version=24.70&info=https://www.example.com/new.html&download=https://dl.example.com/k.deb";
    struct Case
    {
        const char* what;
        std::string answer;
    } cases[] = {
        {"chunked, split inside a name",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nvers\r\n" +
             [&] {
                 char size[16];
                 // Chunk sizes are hexadecimal. The file has 89 characters, so after the 4 of
                 // "vers" the second chunk holds 85 and its size line reads 55.
                 std::snprintf(size, sizeof size, "%zx", file.size() - 4);
                 return std::string(size);
             }() +
             "\r\n" + file.substr(4) + "\r\n0\r\n\r\n"},
        {"lower-case length", "HTTP/1.1 200 OK\r\ncontent-length: " + std::to_string(file.size()) + "\r\n\r\n" +
                                  file + "\r\n0 stray bytes past the length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string answer = c.answer;
        server_ = std::make_unique<TestServer>(
            [answer](TestPeer& peer, const TestRequest&) {
                peer.Write(answer);
                // With the connection held open the client cannot wait for its end, and has to
                // stop at the last chunk or at the given length.
                peer.WaitForClientOrStop();
            },
            authority_->MakeServerContext("IP:127.0.0.1"));
        WriteSettingString(kSettingsCurrentUser, "Servers", "DownloadServer", server_->HostPort().c_str());
        UpdateCheckResult result;
        ASSERT_EQ(RunUpdateCheck(&result), kUpdateCheckDone);
        EXPECT_DOUBLE_EQ(result.version, 24.70);
        EXPECT_STREQ(result.info, "https://www.example.com/new.html");
        // This field runs to the end of the body, so stray bytes taken in past the length would
        // show up here.
        EXPECT_STREQ(result.download, "https://dl.example.com/k.deb");
    }
    server_ = std::make_unique<TestServer>(
        [](TestPeer& peer, const TestRequest&) {
            if (!peer.Write("HTTP/1.1 200 OK\r\n"))
                return;
            // Sends head lines until the client hangs up and Write fails, or until the server is
            // being stopped. The blank line that would end the head is not sent.
            while (!peer.Stopping() && peer.Write("X-Pad: 0123456789\r\n")) {
            }
        },
        authority_->MakeServerContext("IP:127.0.0.1"));
    WriteSettingString(kSettingsCurrentUser, "Servers", "DownloadServer", server_->HostPort().c_str());
    UpdateCheckResult result;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunUpdateCheck(&result), kUpdateCheckFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// The first body would parse, so the 404 status has to reject it. The second has its fields in the
// wrong order, and the third is empty.
TEST_F(ShellUpdateCheck, ServerFilesThatAreNotUsableFail)
{
    const char* responses[] = {
        "HTTP/1.0 404 Not Found\r\n\r\nversion=99&info=a&download=b", // an error page
        "HTTP/1.0 200 OK\r\n\r\ninfo=a&version=24.70&download=b",
        "HTTP/1.0 200 OK\r\n\r\n",
    };
    for (const char* response : responses) {
        Serve(response);
        UpdateCheckResult result;
        LUpdateCheckTask task(&result);
        TestTaskContext context;
        task.Run(&context);
        EXPECT_EQ(task.status(), kUpdateCheckFailed) << response;
        EXPECT_NE(result.version, 99.0);
    }
}

TEST_F(ShellUpdateCheck, RefusedConnectionFails)
{
    Serve("");
    std::string host = server_->HostPort();
    server_.reset(); // nothing listens there any more
    WriteSettingString(kSettingsCurrentUser, "Servers", "DownloadServer", host.c_str());
    UpdateCheckResult result;
    EXPECT_EQ(RunUpdateCheck(&result), kUpdateCheckFailed);
}

TEST_F(ShellUpdateCheck, CancelBeforeTheDownloadLeavesTheResult)
{
    Serve("HTTP/1.0 200 OK\r\n\r\nversion=24.70&info=a&download=b");
    UpdateCheckResult result;
    // A mark to show that a cancelled run leaves the caller's result as it was.
    std::strcpy(result.info, "kept");
    LUpdateCheckTask task(&result);
    TestTaskContext context;
    context.cancel = true;
    EXPECT_TRUE(task.Run(&context));
    EXPECT_EQ(task.status(), kUpdateCheckCancelled);
    EXPECT_STREQ(result.info, "kept");
    EXPECT_EQ(server_->connections(), 0);
}

// The check itself succeeds, because the parser does not judge the info text. The address is
// tested when the page is to be opened.
TEST_F(ShellUpdateCheck, InformationPagesOtherThanWebAddressesAreNotOpened)
{
    Serve("HTTP/1.0 200 OK\r\n\r\nversion=30&info=file:///etc/passwd&download=b");
    UpdateCheckResult result;
    EXPECT_EQ(RunUpdateCheck(&result), kUpdateCheckDone);
    EXPECT_FALSE(OpenUpdateInfoPage(result));
    EXPECT_TRUE(OpenedShellUrls().empty());
}

// Has the signature of a runner and does the part of a progress window: it runs the task with a
// context and hands back the task's status.
int RunInFakeWindow(LUpdateCheckTask* task, const char* caption)
{
    EXPECT_STREQ(caption, "Checking for Updates");
    TestTaskContext context;
    context.cancel = true; // the user closed the window at once
    task->Run(&context);
    return task->status();
}

TEST_F(ShellUpdateCheck, RunnerSeamDecidesHowTheTaskRuns)
{
    Serve("HTTP/1.0 200 OK\r\n\r\nversion=24.70&info=a&download=b");
    SetUpdateCheckRunner(RunInFakeWindow);
    UpdateCheckResult result;
    EXPECT_EQ(RunUpdateCheck(&result), kUpdateCheckCancelled);
    // Set back here because TearDown does not do it. The check above is an EXPECT, so a failure
    // there does not skip this line.
    SetUpdateCheckRunner(nullptr);
    EXPECT_EQ(server_->connections(), 0);
}

} // namespace
