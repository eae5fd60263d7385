// The SMTP conversation against a scripted server: reply codes, restarts,
// login steps and the texts reported for each failure.

#include "net/mail/smtp_client.h"

#include "core/net/socket_connection.h"
#include "core/settings/settings_fixture_helper.h"
#include "tests/net/mail/smtp_server_helper.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>

namespace {

using mailtest::ScriptedPeer;
using mailtest::ScriptedSmtpServer;

// A server that greets, answers each command by its verb from the table
// (a missing verb: "250 OK"), and takes a message after DATA.
ScriptedSmtpServer::Script Answering(std::map<std::string, std::string> replies,
                                     std::string greeting = "220 hi\r\n")
{
    return [replies, greeting](ScriptedPeer& peer, int) {
        peer.Write(greeting);
        std::string line;
        while (peer.ReadLine(&line)) {
            std::string verb = line.substr(0, line.find_first_of(" :"));
            auto it = replies.find(verb);
            std::string reply = it != replies.end() ? it->second : "250 OK\r\n";
            if (verb == "DATA" && reply.rfind("354", 0) == 0) {
                peer.Write(reply);
                std::string data;
                if (!peer.ReadData(&data))
                    return;
                auto end = replies.find(".");
                peer.Write(end != replies.end() ? end->second : "250 queued\r\n");
                continue;
            }
            peer.Write(reply);
            if (verb == "QUIT")
                return;
        }
    };
}

class SmtpClient : public SettingsSandbox
{
protected:
    LSmtpRequest Request(const std::string& host)
    {
        host_ = host;
        LSmtpRequest request;
        request.to = "rcpt@example.test";
        request.from = "me@example.test";
        request.subject = "Subject";
        request.body = "Body\r\n";
        request.smtpHost = host_.c_str();
        return request;
    }
    std::string host_;
    mailtest::MailTaskContext ctx;
};

const char* const kLimit =
    "The email server has reached its maximum connection limit, please retry at a later time";

TEST_F(SmtpClient, FourBusyRepliesGiveFourNewConversationsAndTheFifthTheLimit)
{
    ScriptedSmtpServer server(Answering({{"MAIL", "421 busy\r\n"}}));
    LSmtpRequest request = Request(server.HostPort());
    EXPECT_EQ(SendEmailSmtp(&ctx, &request), 2);
    EXPECT_EQ(server.connections(), 5);
    EXPECT_EQ(ctx.sleeps, std::vector<uint32_t>(4, 5000));
    EXPECT_EQ(ctx.messages, std::vector<std::string>{kLimit});
    EXPECT_EQ(request.busyRetries, 5);
    for (const auto& commands : server.Commands()) {
        ASSERT_GE(commands.size(), 2u);
        EXPECT_EQ(commands[1], "MAIL FROM:<me@example.test>");
    }
}

TEST_F(SmtpClient, BusyAtEachStepRestartsAndThenDelivers)
{
    for (const char* step : {"MAIL", "RCPT", "."}) {
        SCOPED_TRACE(step);
        std::atomic<int> seen{0};
        ScriptedSmtpServer server([&](ScriptedPeer& peer, int connection) {
            std::map<std::string, std::string> replies;
            if (connection < 2)
                replies[step] = "421 busy\r\n";
            replies["DATA"] = "354 go\r\n";
            ++seen;
            Answering(replies)(peer, connection);
        });
        LSmtpRequest request = Request(server.HostPort());
        mailtest::MailTaskContext context;
        EXPECT_EQ(SendEmailSmtp(&context, &request), 0);
        EXPECT_EQ(server.connections(), 3);
        EXPECT_EQ(context.sleeps.size(), 2u);
        EXPECT_TRUE(context.messages.empty());
    }
}

TEST_F(SmtpClient, CancelDuringTheBusyPauseEndsWithOne)
{
    ScriptedSmtpServer server(Answering({{"MAIL", "421 busy\r\n"}}));
    LSmtpRequest request = Request(server.HostPort());
    struct Cancelling : mailtest::MailTaskContext
    {
        int Sleep(uint32_t) override { return 1; }
    } context;
    EXPECT_EQ(SendEmailSmtp(&context, &request), 1);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_TRUE(context.messages.empty());
}

TEST_F(SmtpClient, ConversationWithoutUserNameSaysHeloAndSendsTheMessage)
{
    ScriptedSmtpServer server(Answering({{"DATA", "354 go\r\n"}}));
    LSmtpRequest request = Request(server.HostPort());
    request.to = "a@example.test, b@example.test";
    ASSERT_EQ(SendEmailSmtp(&ctx, &request), 0);
    auto commands = server.Commands();
    ASSERT_EQ(commands.size(), 1u);
    std::vector<std::string> c = commands[0];
    ASSERT_EQ(c.size(), 7u);
    EXPECT_EQ(c[0].rfind("HELO ", 0), 0u);
    EXPECT_EQ(c[1], "MAIL FROM:<me@example.test>");
    EXPECT_EQ(c[2], "RCPT TO:<a@example.test>");
    EXPECT_EQ(c[3], "RCPT TO:<b@example.test>");
    EXPECT_EQ(c[4], "DATA");
    EXPECT_EQ(c[5], ".");
    EXPECT_EQ(c[6], "QUIT");
    EXPECT_TRUE(ctx.messages.empty());
    EXPECT_EQ(ctx.lines.front(), "0:To: a@example.test, b@example.test");
    EXPECT_EQ(ctx.progress.back(), 0.95);
}

TEST_F(SmtpClient, EmptySenderTakesTheRelayHostWithItsPort)
{
    ScriptedSmtpServer server(Answering({{"DATA", "354 go\r\n"}}));
    LSmtpRequest request = Request(server.HostPort());
    request.from = "";
    ASSERT_EQ(SendEmailSmtp(&ctx, &request), 0);
    EXPECT_EQ(server.Commands()[0][1], "MAIL FROM:<Klangor@" + server.HostPort() + ">");
}

TEST_F(SmtpClient, FirstRecipientRefusedSecondAcceptedGoesOnToData)
{
    ScriptedSmtpServer server([](ScriptedPeer& peer, int) {
        peer.Write("220 hi\r\n");
        std::string line;
        int rcpt = 0;
        while (peer.ReadLine(&line)) {
            if (line.rfind("RCPT", 0) == 0)
                peer.Write(rcpt++ == 0 ? "550 no such user\r\n" : "250 OK\r\n");
            else if (line == "DATA") {
                peer.Write("354 go\r\n");
                std::string data;
                peer.ReadData(&data);
                peer.Write("250 queued\r\n");
            } else
                peer.Write(line == "QUIT" ? "221 bye\r\n" : "250 OK\r\n");
        }
    });
    LSmtpRequest request = Request(server.HostPort());
    request.to = "gone@example.test, here@example.test";
    EXPECT_EQ(SendEmailSmtp(&ctx, &request), 0);
    EXPECT_TRUE(ctx.messages.empty());
}

struct FailureCase
{
    std::map<std::string, std::string> replies;
    std::string greeting;
    std::string message;
};

TEST_F(SmtpClient, EachRefusalReportsItsTextOnce)
{
    const std::string to = "rcpt@example.test";
    const FailureCase cases[] = {
        {{}, "554 go away\r\n", "Mail server not responding: " + to + " (554)"},
        {{{"HELO", "504 bad\r\n"}},
         "220 hi\r\n",
         "Mail host server error (HELO not accepted, error code 504) for destination email " + to +
             " - usually this means the email address is not valid."},
        {{{"HELO", "501 bad\r\n"}},
         "220 hi\r\n",
         "Mail host server error (HELO not accepted): 501 emailto: " + to},
        {{{"MAIL", "553 5.1.8 sender: refused\r\n"}},
         "220 hi\r\n",
         "Mail host server error (MAIL FROM not accepted). Please check your Email Settings. me@example.test "
         "- (553 - "
         " refused\n)"},
        {{{"RCPT", "550 no\r\n"}},
         "220 hi\r\n",
         "Error while trying to send email. Email address may be wrong or your SMTP server may require a "
         "username "
         "or password. Please check address again and see Email Settings. (550): " +
             to},
        {{{"DATA", "451 later\r\n"}}, "220 hi\r\n", "Mail host server error (DATA not accepted)"},
        {{{"DATA", "354 go\r\n"}, {".", "552 too big\r\n"}},
         "220 hi\r\n",
         "The email exceeds the size limits set for this account. (Subject Subject)"},
        {{{"DATA", "354 go\r\n"}, {".", "554 rejected\r\n"}},
         "220 hi\r\n",
         "The recipient's email server rejected this email because of an unspecified reason.  Try using an "
         "SMTP "
         "account for sending email to this address."},
        {{{"DATA", "354 go\r\n"}, {".", "550 5.7.1: policy\r\n"}},
         "220 hi\r\n",
         "The recipient's email server does not allow email to be received in this manner.  Please use an "
         "SMTP "
         "account for sending email to this address. emailto: " +
             to + " mailhost: HOST error:  policy\n"},
        {{{"DATA", "354 go\r\n"}, {".", "451 try later\r\n"}},
         "220 hi\r\n",
         "Mail host server error (data terminator not accepted) emailto: " + to +
             " mailhost: HOST error: 451"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.message);
        ScriptedSmtpServer server(Answering(c.replies, c.greeting));
        LSmtpRequest request = Request(server.HostPort());
        mailtest::MailTaskContext context;
        EXPECT_EQ(SendEmailSmtp(&context, &request), 2);
        std::string want = c.message;
        size_t at = want.find("HOST");
        if (at != std::string::npos)
            want.replace(at, 4, server.HostPort());
        EXPECT_EQ(context.messages, std::vector<std::string>{want});
    }
}

TEST_F(SmtpClient, LoginAfter503SaysHelloAgainAndSendsBothNamesInBase64)
{
    ScriptedSmtpServer server([](ScriptedPeer& peer, int) {
        peer.Write("220 hi\r\n");
        std::string line;
        int auth = 0;
        while (peer.ReadLine(&line)) {
            if (line == "AUTH LOGIN")
                peer.Write(auth++ == 0 ? "503 say hello first\r\n" : "334 VXNlcm5hbWU6\r\n");
            else if (line == "dXNlcg==")
                peer.Write("334 UGFzc3dvcmQ6\r\n");
            else if (line == "cGFzcw==")
                peer.Write("235 welcome\r\n");
            else if (line == "DATA") {
                peer.Write("354 go\r\n");
                std::string data;
                peer.ReadData(&data);
                peer.Write("250 queued\r\n");
            } else
                peer.Write("250 OK\r\n");
        }
    });
    LSmtpRequest request = Request(server.HostPort());
    request.userName = "user";
    request.password = "pass";
    ASSERT_EQ(SendEmailSmtp(&ctx, &request), 0) << (ctx.messages.empty() ? "" : ctx.messages[0]);
    std::vector<std::string> c = server.Commands()[0];
    ASSERT_GE(c.size(), 6u);
    EXPECT_EQ(c[0].rfind("EHLO ", 0), 0u);
    EXPECT_EQ(c[1], "AUTH LOGIN");
    EXPECT_EQ(c[2], c[0]);
    EXPECT_EQ(c[3], "AUTH LOGIN");
    EXPECT_EQ(c[4], "dXNlcg==");
    EXPECT_EQ(c[5], "cGFzcw==");
}

TEST_F(SmtpClient, StartTlsRefusedWithAUserNameEndsBeforeAnyPassword)
{
    ScriptedSmtpServer server(Answering(
        {{"EHLO", "250-hi there\r\n250-STARTTLS\r\n250 SIZE 1000\r\n"}, {"STARTTLS", "454 not now\r\n"}}));
    LSmtpRequest request = Request(server.HostPort());
    request.userName = "user";
    request.password = "pass";
    request.useTls = true;
    EXPECT_EQ(SendEmailSmtp(&ctx, &request), 2);
    std::vector<std::string> c = server.Commands()[0];
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[1], "STARTTLS");
    ASSERT_EQ(ctx.messages.size(), 1u);
    EXPECT_NE(ctx.messages[0].find("secure connection"), std::string::npos);
}

TEST_F(SmtpClient, FailedHandshakeIsNotContinuedOnItsSocket)
{
    // The server says yes to STARTTLS and then speaks plain text.
    ScriptedSmtpServer server(
        Answering({{"HELO", "250-hi\r\n250 STARTTLS\r\n"}, {"STARTTLS", "220 go ahead\r\n"}}));
    LSmtpRequest request = Request(server.HostPort());
    request.useTls = true;
    EXPECT_EQ(SendEmailSmtp(&ctx, &request), 2);
    std::vector<std::string> c = server.Commands()[0];
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(c[1], "STARTTLS");
    for (const std::string& line : c)
        EXPECT_EQ(line.find("MAIL FROM"), std::string::npos);
    EXPECT_EQ(ctx.messages.size(), 1u);
}

TEST_F(SmtpClient, StartTlsOfferedButNotAskedForStaysPlain)
{
    ScriptedSmtpServer server(Answering({{"HELO", "250-hi\r\n250 STARTTLS\r\n"}, {"DATA", "354 go\r\n"}}));
    LSmtpRequest request = Request(server.HostPort());
    ASSERT_EQ(SendEmailSmtp(&ctx, &request), 0);
    std::vector<std::string> c = server.Commands()[0];
    for (const std::string& line : c)
        EXPECT_NE(line, "STARTTLS");
}

TEST_F(SmtpClient, Login530AsksForEncryption)
{
    ScriptedSmtpServer server(Answering({{"AUTH", "530 Must issue a STARTTLS command first\r\n"}}));
    LSmtpRequest request = Request(server.HostPort());
    request.userName = "user";
    request.password = "pass";
    EXPECT_EQ(SendEmailSmtp(&ctx, &request), 2);
    EXPECT_EQ(ctx.messages,
              std::vector<std::string>{
                  "Encryption required for requested Email server. Please check your Email Settings."});
}

TEST_F(SmtpClient, DirectDeliveryHasOneConversationPerRecipient)
{
    ScriptedSmtpServer server(Answering({{"DATA", "354 go\r\n"}}));
    std::string list = "a@" + server.HostPort() + ", b@" + server.HostPort();
    LSmtpRequest request = Request("");
    request.to = list.c_str();
    ASSERT_EQ(SendEmailSmtp(&ctx, &request), 0) << (ctx.messages.empty() ? "" : ctx.messages[0]);
    auto commands = server.Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0][2], "RCPT TO:<a@" + server.HostPort() + ">");
    EXPECT_EQ(commands[1][2], "RCPT TO:<b@" + server.HostPort() + ">");
    EXPECT_EQ(commands[0].size(), commands[1].size());
    std::vector<std::string> heads;
    for (const std::string& line : ctx.lines)
        if (line.rfind("0:To: ", 0) == 0)
            heads.push_back(line);
    EXPECT_EQ(heads, (std::vector<std::string>{"0:To: " + list, "0:To: a@" + server.HostPort(),
                                               "0:To: b@" + server.HostPort()}));
}

TEST_F(SmtpClient, UnreachableRelayWithoutFallbackAndUnreachableExchanger)
{
    // A port that was just free: nothing listens there.
    std::string closed;
    {
        ScriptedSmtpServer probe(Answering({}));
        closed = probe.HostPort();
    }
    LSmtpRequest request = Request(closed);
    EXPECT_EQ(SendEmailSmtp(&ctx, &request), 2);
    EXPECT_EQ(ctx.messages, std::vector<std::string>{"Unable to connect to mail server \"" + closed +
                                                     "\" when sending an email to \"rcpt@example.test\"."});

    mailtest::MailTaskContext direct;
    std::string to = "x@" + closed;
    request = Request("");
    request.to = to.c_str();
    EXPECT_EQ(SendEmailSmtp(&direct, &request), 2);
    EXPECT_EQ(direct.sleeps, std::vector<uint32_t>{5000});
    EXPECT_EQ(direct.messages,
              std::vector<std::string>{"Unable to connect to mail server \"" + closed + "\"."});
}

TEST_F(SmtpClient, UnreachableRelayWithFallbackDeliversToEachRecipientDirectly)
{
    std::string closed;
    {
        ScriptedSmtpServer probe(Answering({}));
        closed = probe.HostPort();
    }
    ScriptedSmtpServer server(Answering({{"DATA", "354 go\r\n"}}));
    std::string list = "a@" + server.HostPort() + ", b@" + server.HostPort();
    LSmtpRequest request = Request(closed);
    request.to = list.c_str();
    request.directFallback = true;
    ASSERT_EQ(SendEmailSmtp(&ctx, &request), 0) << (ctx.messages.empty() ? "" : ctx.messages[0]);
    EXPECT_TRUE(ctx.messages.empty());
    auto commands = server.Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0][1], "MAIL FROM:<me@example.test>");
    EXPECT_EQ(commands[1][2], "RCPT TO:<b@" + server.HostPort() + ">");
    // The list's run and one run per recipient, each from the top (relay first).
    size_t connecting = 0;
    for (const std::string& line : ctx.lines)
        connecting += line == "1:Connecting to server";
    EXPECT_EQ(connecting, 3u);
}

TEST_F(SmtpClient, AddressesThatWouldAddCommandsAreRefusedBeforeConnecting)
{
    ScriptedSmtpServer server(Answering({}));
    for (const char* to : {"a@example.test\r\nRSET", "a@example.test,b@x>\r\nDATA", "<a@example.test>"}) {
        LSmtpRequest request = Request(server.HostPort());
        request.to = to;
        mailtest::MailTaskContext context;
        EXPECT_EQ(SendEmailSmtp(&context, &request), 2) << to;
        EXPECT_EQ(context.messages.size(), 1u);
    }
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(SmtpClient, UnreadableAttachmentFailsTheSendNamingIt)
{
    ScriptedSmtpServer server(Answering({{"DATA", "354 go\r\n"}}));
    LSmtpRequest request = Request(server.HostPort());
    const char* missing[] = {"/nonexistent/folder/take.wav"};
    request.attachments = missing;
    request.attachmentCount = 1;
    EXPECT_EQ(SendEmailSmtp(&ctx, &request), 2);
    ASSERT_EQ(ctx.messages.size(), 1u);
    EXPECT_NE(ctx.messages[0].find("/nonexistent/folder/take.wav"), std::string::npos);
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(SmtpClient, CancelWhileAttachmentsGoOutEndsWithoutTheTerminator)
{
    nettest::TempFolder folder;
    std::string path = folder.File("long.wav");
    {
        std::string bytes(200000, 'a');
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    const char* attachments[] = {path.c_str()};
    ScriptedSmtpServer server(Answering({{"DATA", "354 go\r\n"}}));
    LSmtpRequest request = Request(server.HostPort());
    request.attachments = attachments;
    request.attachmentCount = 1;
    // Stops once the attachments have begun (progress 0.3).
    struct CancelInAttachments : mailtest::MailTaskContext
    {
        bool IsCancelled() override
        {
            std::lock_guard<std::mutex> lock(mutex);
            return !progress.empty() && progress.back() >= 0.3;
        }
    } context;
    EXPECT_EQ(SendEmailSmtp(&context, &request), 1);
    EXPECT_TRUE(context.messages.empty());
    std::vector<std::string> c = server.Commands()[0];
    EXPECT_NE(std::find(c.begin(), c.end(), "DATA"), c.end());
    EXPECT_EQ(std::find(c.begin(), c.end(), "."), c.end());
    EXPECT_EQ(std::find(c.begin(), c.end(), "QUIT"), c.end());
}

TEST_F(SmtpClient, EmptyRecipientListIsReported)
{
    LSmtpRequest request = Request("");
    request.to = "";
    EXPECT_EQ(SendEmailSmtp(&ctx, &request), 2);
    EXPECT_EQ(ctx.messages, std::vector<std::string>{"No recipients listed to receive email."});
}

// Replies as they arrive in pieces.
TEST(SmtpReply, LinesSplitAcrossReceivesStillGiveTheLastLinesCode)
{
    struct Case
    {
        std::vector<std::string> pieces;
        int code;
        std::string text;
    };
    const Case cases[] = {
        {{"250-first line\r\n25", "0 second: ok\r\n"}, 250, " ok\n"},
        {{"220 ready\r\n"}, 220, ""},
        {{"250\r\n"}, 250, ""},
        {{"250-a\r\n250-b\r\n", "250 c\r\n"}, 250, ""},
        {{"550 5.1.1 <x>: Recipient address rejected\r\n"}, 550, " Recipient address rejected\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pieces[0]);
        ScriptedSmtpServer server([&](ScriptedPeer& peer, int) {
            for (const std::string& piece : c.pieces) {
                peer.Write(piece);
                usleep(100000);
            }
        });
        LSocketConnection connection;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server.port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        nettest::TestTaskContext context;
        ASSERT_EQ(connection.ConnectAddress(&context, "127.0.0.1", address, 5000), 0);
        int code = -1;
        char text[260];
        EXPECT_EQ(ReadSmtpReply(&context, &connection, &code, text), 0);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(std::string(text), c.text);
    }
}

TEST(SmtpReply, HelloScanFindsTheStartTlsLine)
{
    struct Case
    {
        std::string reply;
        int code;
        bool offered;
    };
    const Case cases[] = {
        {"250-mx.example.test\r\n250-STARTTLS\r\n250 SIZE 1000\r\n", 250, true},
        {"250-mx.example.test\r\n250 STARTTLS\r\n", 250, true},
        {"250-mx.example.test\r\n250-STARTTLS \r\n250 OK\r\n", 250, true},
        {"250-mx.example.test\r\n250-STARTTLSX\r\n250 OK\r\n", 250, false},
        {"250-mx.example.test\r\n250-starttls\r\n250 OK\r\n", 250, false},
        {"502 no\r\n", 502, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        ScriptedSmtpServer server([&](ScriptedPeer& peer, int) { peer.Write(c.reply); });
        LSocketConnection connection;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server.port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        nettest::TestTaskContext context;
        ASSERT_EQ(connection.ConnectAddress(&context, "127.0.0.1", address, 5000), 0);
        int code = -1;
        bool offered = !c.offered;
        EXPECT_EQ(ReadSmtpHelloReply(&context, &connection, &code, &offered), 0);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(offered, c.offered);
    }
}

TEST(EmailAddressTokenizer, CommaSeparatedListsAndTheirEnds)
{
    struct Case
    {
        const char* list;
        std::vector<std::string> addresses;
    };
    const Case cases[] = {
        {"a@x.test, b@y.test", {"a@x.test", "b@y.test"}},
        {"a@x.test,b@y.test ,  c@z.test", {"a@x.test", "b@y.test", "c@z.test"}},
        {"a@x.test b@y.test", {"a@x.test"}},
        {"  a@x.test", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        LEmailAddressTokenizer tokens;
        std::vector<std::string> got;
        for (tokens.Begin(c.list); tokens.address[0]; tokens.Next())
            got.push_back(tokens.address);
        EXPECT_EQ(got, c.addresses) << c.list;
    }
}

TEST(EmailDomain, TextAfterTheLastAt)
{
    char out[260] = "unchanged";
    EXPECT_FALSE(GetEmailDomain("nobody", out));
    EXPECT_STREQ(out, "unchanged");
    EXPECT_FALSE(GetEmailDomain("nobody@", out));
    EXPECT_TRUE(GetEmailDomain("a@b@mail.example.test:2525", out));
    EXPECT_STREQ(out, "mail.example.test:2525");
}

TEST(MailExchanger, DomainWithAPortIsUsedWithoutAQuery)
{
    sockaddr_in out{};
    char host[260];
    FindMailExchanger(&out, "127.0.0.1:2525", host);
    EXPECT_EQ(ntohs(out.sin_port), 2525);
    EXPECT_EQ(out.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_STREQ(host, "127.0.0.1");
}

TEST(OAuthSmtpHost, XOAuth2CarriesNameAndBearerTokenBetweenTheirMarks)
{
    // Oracle: Python's base64 of the documented initial response.
    EXPECT_EQ(XOAuth2Command("someone@example.test", "ya29.vF9dft4qmTc2Nvb3RlckBhdHRhdmlzdGEuY29tCg"),
              "AUTH XOAUTH2 "
              "dXNlcj1zb21lb25lQGV4YW1wbGUudGVzdAFhdXRoPUJlYXJlciB5YTI5LnZGOWRmdDRxbVRjMk52YjNSbGNrQmhkSFJoZG"
              "1semRHRXVZMj"
              "l0Q2cBAQ==\r\n");
}

TEST(OAuthSmtpHost, OnlyTheThreeHostsExactly)
{
    EXPECT_TRUE(IsOAuthSmtpHost("smtp.gmail.com"));
    EXPECT_TRUE(IsOAuthSmtpHost("smtp.office365.com"));
    EXPECT_TRUE(IsOAuthSmtpHost("smtp-mail.outlook.com"));
    EXPECT_FALSE(IsOAuthSmtpHost("smtp.gmail.com:587"));
    EXPECT_FALSE(IsOAuthSmtpHost("SMTP.GMAIL.COM"));
}

} // namespace
