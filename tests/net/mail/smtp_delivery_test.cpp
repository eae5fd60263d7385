// Deliveries to a real SMTP server (aiosmtpd) over STARTTLS with AUTH LOGIN.

#include "net/mail/smtp_client.h"

#include "core/settings/settings_fixture_helper.h"
#include "tests/net/mail/smtp_server_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <regex>

namespace {

class SmtpDelivery : public SettingsSandbox
{
protected:
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        std::string path = folder.File(name);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(fd);
        return path;
    }
    static std::string MaskDate(const std::string& message)
    {
        return std::regex_replace(message, std::regex("\r\nDate: [^\r\n]*\r\n"), "\r\nDate: MASKED\r\n");
    }

    nettest::TempFolder folder;
};

TEST_F(SmtpDelivery, AttachmentOverStartTlsAndLoginArrivesAsTheGoldenMessage)
{
    mailtest::AiosmtpdServer server("alice", "s3cret pass");
    ASSERT_TRUE(server.Started()) << server.error();
    std::string bytes;
    for (int i = 0; i < 58; ++i)
        bytes += char(i);
    std::string attachment = WriteFile("clip 1.WAV", bytes);
    const char* attachments[] = {attachment.c_str()};
    std::string host = server.HostPort();

    LSmtpRequest request;
    request.to = "rcpt@example.test";
    request.from = "sender@example.test";
    request.subject = "Take \xC3\xA9 two";
    request.body = "Hello,\r\n.the dotted line\r\n";
    request.attachments = attachments;
    request.attachmentCount = 1;
    request.smtpHost = host.c_str();
    request.userName = "alice";
    request.password = "s3cret pass";
    request.useTls = true;
    mailtest::MailTaskContext ctx;
    ASSERT_EQ(SendEmailSmtp(&ctx, &request), 0) << (ctx.messages.empty() ? "" : ctx.messages[0]);
    EXPECT_TRUE(ctx.messages.empty());

    std::vector<std::string> messages = server.Messages(1);
    ASSERT_EQ(messages.size(), 1u);
    std::string golden = nettest::ReadWholeFile(mailtest::SourceFile("golden/mail_starttls_delivery.eml"));
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(MaskDate(messages[0]), golden);
    // The date went out in its full form.
    EXPECT_TRUE(
        std::regex_search(messages[0], std::regex("\r\nDate: (Sun|Mon|Tue|Wed|Thu|Fri|Sat), [0-9]{2} "
                                                  "[A-Z][a-z]{2} 20[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
                                                  "[+-][0-9]{4}\r\n")));
}

TEST_F(SmtpDelivery, WrongPasswordIsReportedOnceAndNothingArrives)
{
    mailtest::AiosmtpdServer server("alice", "s3cret pass");
    ASSERT_TRUE(server.Started()) << server.error();
    std::string host = server.HostPort();
    LSmtpRequest request;
    request.to = "rcpt@example.test";
    request.from = "sender@example.test";
    request.body = "text";
    request.smtpHost = host.c_str();
    request.userName = "alice";
    request.password = "wrong";
    request.useTls = true;
    mailtest::MailTaskContext ctx;
    EXPECT_EQ(SendEmailSmtp(&ctx, &request), 2);
    ASSERT_EQ(ctx.messages.size(), 1u);
    EXPECT_EQ(ctx.messages[0],
              "Email authentication username or password not accepted (535): rcpt@example.test");
    EXPECT_TRUE(server.Messages(0).empty());
}

// The server wants TLS before AUTH (538): the delivery goes on without
// logging in, and the server refuses the sender.
TEST_F(SmtpDelivery, WithoutTlsTheLoginIsRefusedAndSoIsTheSender)
{
    mailtest::AiosmtpdServer server("alice", "s3cret pass");
    ASSERT_TRUE(server.Started()) << server.error();
    std::string host = server.HostPort();
    LSmtpRequest request;
    request.to = "rcpt@example.test";
    request.from = "sender@example.test";
    request.body = "text";
    request.smtpHost = host.c_str();
    request.userName = "alice";
    request.password = "s3cret pass";
    request.useTls = false;
    mailtest::MailTaskContext ctx;
    EXPECT_EQ(SendEmailSmtp(&ctx, &request), 2);
    ASSERT_EQ(ctx.messages.size(), 1u);
    EXPECT_EQ(ctx.messages[0],
              "Mail host server error (MAIL FROM not accepted). Please check your Email Settings. "
              "sender@example.test - (530 - )");
    EXPECT_TRUE(server.Messages(0).empty());
}

} // namespace
