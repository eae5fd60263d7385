// Sending through the Gmail interface against an HTTPS stand-in on 127.0.0.1:
// the message form, the "raw" value, the answers that count as sent, and the
// token check before it.

#include "net/mail/gmail_send.h"
#include "net/mail/smtp_client.h"

#include "core/net/net_test_helper.h"
#include "core/settings/base64.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_fixture_helper.h"
#include "core/settings/settings_store.h"
#include "net/cloud/google_auth.h"
#include "platform/net/tls_client.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace {

// Maps the URL alphabet back to the standard one and decodes the result. No '=' padding is put
// back, so this relies on Base64Decode taking an unpadded tail. The string is built with the
// decoded length, so zero bytes in a message survive.
std::string FromRaw(const std::string& raw)
{
    std::string text = raw;
    for (char& c : text)
        c = c == '-' ? '+' : c == '_' ? '/' : c;
    LVector<uint8_t> bytes;
    Base64Decode(text.data(), text.size(), &bytes);
    return std::string(reinterpret_cast<const char*>(bytes.Data()), size_t(bytes.Count()));
}

// The server's handler reads answerStatus and answerBody when a request arrives, so a test can
// change them between two sends without starting a new server.
class GmailSend : public SettingsSandbox
{
protected:
    void SetUp() override
    {
        SettingsSandbox::SetUp();
        nettest::TestAuthority authority("Klangor Gmail test authority");
        platform::SetTlsExtraTrustFile(authority.WritePem(folder.path(), "ca.pem").c_str());
        server = std::make_unique<nettest::TestServer>(
            [this](nettest::TestPeer& peer, const nettest::TestRequest& request) {
                std::string body;
                int status = 200;
                // The token path gives 200 and a new token whatever answerStatus says, so a test
                // of failing sends does not also break the refresh.
                if (request.target == "/token") {
                    body = R"({"access_token":"fresh-token","expires_in":3599,"scope":")" + GmailSendScope() +
                           "\"}";
                } else {
                    status = answerStatus;
                    body = answerBody;
                }
                peer.Write("HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            },
            authority.MakeServerContext("DNS:localhost,IP:127.0.0.1"));
        // The three names point at one server, which is why Posts has to tell the requests apart
        // by their target.
        for (const char* name : {"GoogleApi", "GoogleToken", "GoogleAccounts"})
            WriteSettingString(kSettingsCurrentUser, "Servers", name, server->HostPort().c_str());
        // With 3600 seconds left the stored token is well above the 1200-second limit tested at
        // the end, so the send tests use "stored-token" as it is.
        WriteEncipheredSetting(kGmailAuthSection, "AccessToken", "stored-token");
        WriteEncipheredSetting(kGmailAuthSection, "RefreshToken", "refresh-token");
        WriteSettingString(kSettingsCurrentUser, kGmailAuthSection, "Scopes", GmailSendScope().c_str());
        SetAccessTokenExpiry(kGmailAuthSection, GoogleAuthNow() + 3600);
    }
    // The server goes first because its handler holds a pointer to this fixture. The trust file
    // setting is cleared next, since it outlives the fixture and would name a file in a folder
    // about to go.
    void TearDown() override
    {
        server.reset();
        platform::SetTlsExtraTrustFile(nullptr);
        SettingsSandbox::TearDown();
    }
    // Uses EXPECT rather than ASSERT because a fatal assertion cannot stand in a function that
    // returns a value.
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        std::string path = folder.File(name);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(fd);
        return path;
    }
    // Filters by target alone; a test that cares about the method checks it itself.
    std::vector<nettest::TestRequest> Posts(const std::string& target)
    {
        std::vector<nettest::TestRequest> out;
        for (const auto& r : server->Requests())
            if (r.target == target)
                out.push_back(r);
        return out;
    }
    // The accent in the subject forces the encoded-word form, so the tests that compare the
    // message text cover header encoding too.
    LSmtpRequest Request()
    {
        LSmtpRequest request;
        request.to = "friend@example.test";
        request.subject = "Caf\xC3\xA9";
        request.body = "Hello\nthere";
        request.smtpHost = kGmailSmtpHost;
        return request;
    }

    nettest::TempFolder folder;
    std::unique_ptr<nettest::TestServer> server;
    int answerStatus = 200;
    std::string answerBody = R"({"id":"1","threadId":"1","labelIds":["SENT"]})";
    nettest::TestTaskContext ctx;
};

const char* const kSendPath = "/gmail/v1/users/me/messages/send";

TEST_F(GmailSend, MessageWithAttachmentsInItsOwnFormAsRawBase64Url)
{
    std::string pdf = WriteFile("notes.PDF", "%PDF-1");
    // An empty file gets no part: the expected text goes straight from the PDF part to the WAV
    // part.
    std::string empty = WriteFile("empty.wav", "");
    std::string wav = WriteFile("take \"1\".wav", "RIFF");
    const char* attachments[] = {pdf.c_str(), empty.c_str(), wav.c_str()};
    LSmtpRequest request = Request();
    request.attachments = attachments;
    request.attachmentCount = 3;
    ASSERT_EQ(SendEmailGmailApi(&ctx, &request), 0);
    auto posts = Posts(kSendPath);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].headers["authorization"], "Bearer stored-token");
    EXPECT_EQ(posts[0].headers["content-type"], "application/json");
    const std::string& body = posts[0].body;
    ASSERT_EQ(body.rfind("{\"raw\":\"", 0), 0u);
    ASSERT_EQ(body.substr(body.size() - 2), "\"}");
    // The opening {"raw":" is 8 characters and the closing "} is 2, so the value is the body less
    // 10.
    std::string raw = body.substr(8, body.size() - 10);
    EXPECT_EQ(raw.find_first_of("+/="), std::string::npos);
    // Lines end in a bare LF here. The upper-case ".PDF" still selects application/pdf, while the
    // file name keeps its case. The quotes in the WAV's name force an encoded word, as they would
    // otherwise end the filename parameter.
    EXPECT_EQ(FromRaw(raw), "To: friend@example.test\nSubject: =?utf-8?q?Caf=C3=A9?=\n"
                            "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"boundarymixed\"\n\n"
                            "--boundarymixed\nContent-Type: text/plain; charset=\"UTF-8\"\n\nHello\nthere"
                            "\n\n--boundarymixed\nContent-Type: application/pdf\n"
                            "Content-Disposition: attachment; filename=\"notes.PDF\"\n"
                            "Content-Transfer-Encoding: base64\n\nJVBERi0x\n\n"
                            "\n\n--boundarymixed\nContent-Type: audio/wav\n"
                            "Content-Disposition: attachment; filename=\"=?utf-8?q?take=20=221=22.wav?=\"\n"
                            "Content-Transfer-Encoding: base64\n\nUklGRg==\n\n"
                            "--boundarymixed--");
}

TEST_F(GmailSend, WithoutAttachmentsOnlyTheHeadersTextTypeAndBody)
{
    LSmtpRequest request = Request();
    // These bytes are not valid UTF-8 and must pass unchanged. After 98 bytes of headers they
    // bring out '_' in the encoded text, and the message's 103 bytes would need "==" in padded
    // Base64, so both checks on the alphabet have something to catch.
    request.body = "\xfb\xff\xfe\xfb\xff";
    ASSERT_EQ(SendEmailGmailApi(&ctx, &request), 0);
    auto posts = Posts(kSendPath);
    ASSERT_EQ(posts.size(), 1u);
    std::string raw = posts[0].body.substr(8, posts[0].body.size() - 10);
    EXPECT_EQ(FromRaw(raw), "To: friend@example.test\nSubject: =?utf-8?q?Caf=C3=A9?=\n"
                            "Content-Type: text/plain; charset=\"UTF-8\"\n\n\xfb\xff\xfe\xfb\xff");
    // The URL alphabet stands where the standard one has '+' and '/'.
    EXPECT_NE(raw.find_first_of("-_"), std::string::npos);
    EXPECT_EQ(raw.find_first_of("+/="), std::string::npos);
}

TEST_F(GmailSend, OnlyASuccessStatusWithAnEmptyOrSentAnswerCounts)
{
    struct Case
    {
        int status;
        std::string body;
        int result;
    };
    // The 400 answer holds the word SENT and still fails, so the status has to pass before the
    // text counts. Likewise an empty answer is a success with 200 but not with 401.
    const Case cases[] = {
        {200, R"({"labelIds":["SENT"]})", 0},
        {200, "", 0},
        {200, R"({"id":"1"})", 2},
        {400, R"({"error":"SENT is not a reason"})", 2},
        {401, "", 2},
    };
    for (const Case& c : cases) {
        answerStatus = c.status;
        answerBody = c.body;
        LSmtpRequest request = Request();
        EXPECT_EQ(SendEmailGmailApi(&ctx, &request), c.result) << c.status << " " << c.body;
    }
    // The five sends, failures included, show no message; the result is the sole sign of what
    // happened.
    EXPECT_TRUE(ctx.messages.empty());
}

TEST_F(GmailSend, RefusalsBeforeAnythingIsSent)
{
    LSmtpRequest request = Request();
    request.smtpHost = "smtp.example.test";
    EXPECT_EQ(SendEmailGmailApi(&ctx, &request), 2);
    EXPECT_TRUE(ctx.messages.empty());
    // Starting from a fresh request leaves one fault per step, so each refusal has a single cause.
    request = Request();
    request.to = "";
    EXPECT_EQ(SendEmailGmailApi(&ctx, &request), 2);
    EXPECT_EQ(ctx.messages, std::vector<std::string>{"No recipients listed to receive email."});
    std::string missing = folder.File("gone.wav");
    const char* attachments[] = {missing.c_str()};
    request = Request();
    request.attachments = attachments;
    request.attachmentCount = 1;
    EXPECT_EQ(SendEmailGmailApi(&ctx, &request), 2);
    // Messages pile up in the shared context: the wrong host added none, the empty recipient the
    // first, the missing file the second.
    ASSERT_EQ(ctx.messages.size(), 2u);
    EXPECT_NE(ctx.messages[1].find(missing), std::string::npos);
    EXPECT_TRUE(Posts(kSendPath).empty());
}

TEST_F(GmailSend, TokenWith1200SecondsLeftIsUsedAnd1199IsRefreshed)
{
    SetAccessTokenExpiry(kGmailAuthSection, GoogleAuthNow() + 1200);
    EXPECT_EQ(ValidateSmtpOAuthToken(&ctx, kGmailSmtpHost), 0);
    EXPECT_TRUE(Posts("/token").empty());
    SetAccessTokenExpiry(kGmailAuthSection, GoogleAuthNow() + 1199);
    EXPECT_EQ(ValidateSmtpOAuthToken(&ctx, kGmailSmtpHost), 0);
    EXPECT_EQ(Posts("/token").size(), 1u);
    LStringLongTemplate<char> token;
    // The new token must have replaced the stored one, as later sends read it from the settings.
    ReadEncipheredLongSetting(kGmailAuthSection, "AccessToken", &token);
    EXPECT_EQ(nettest::Str(token), "fresh-token");
    EXPECT_EQ(ValidateSmtpOAuthToken(&ctx, "smtp.example.test"), 2);
}

} // namespace
