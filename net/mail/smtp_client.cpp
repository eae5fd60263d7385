#include "net/mail/smtp_client.h"

#include "core/net/socket_connection.h"
#include "core/net/tcp.h"
#include "core/settings/base64.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "core/text/text_utilities.h"
#include "core/threads/task_context.h"
#include "net/cloud/google_auth.h"
#include "net/cloud/microsoft_auth.h"
#include "net/mail/gmail_send.h"
#include "platform/net/local_address.h"
#include "platform/net/mail_exchanger.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kReceiveSize = 512;
constexpr size_t kReplyLineMax = 258;
constexpr size_t kReplyTextMax = 259;

void CopyCut(char out[260], const char* text)
{
    size_t n = text ? std::strlen(text) : 0;
    if (n > 259)
        n = 259;
    if (n)
        std::memcpy(out, text, n);
    out[n] = 0;
}

bool IsEmpty(const char* text)
{
    return !text || !*text;
}

int LeadingNumber(const char* line)
{
    return int(std::strtol(line, nullptr, 10));
}

// The reply reader shared by the plain read and the hello scan. Lines end at
// LF and keep at most 258 characters; a line whose fourth character is not
// '-' ends the reply.
int ReadReply(LTaskContext* ctx, LSocketConnection* c, uint32_t timeoutMs, int* code, char* text,
              bool* startTls)
{
    *code = 0;
    if (text)
        text[0] = 0;
    if (startTls)
        *startTls = false;
    size_t textLength = 0;
    char line[kReplyLineMax + 1];
    size_t lineLength = 0;
    char block[kReceiveSize];
    for (;;) {
        size_t got = 0;
        int result = c->Receive(ctx, block, sizeof(block), &got, timeoutMs);
        if (result == kNetDone && got == 0)
            result = kNetFailed; // the server closed in the middle of a reply
        if (result != kNetDone) {
            if (startTls)
                *code = 0; // the scan counts an unfinished reply as none
            return result;
        }
        if (text) {
            const char* colon = static_cast<const char*>(std::memchr(block, ':', got));
            if (colon)
                for (const char* p = colon + 1; p < block + got && textLength < kReplyTextMax; ++p)
                    if (*p != '\r')
                        text[textLength++] = *p;
            text[textLength] = 0;
        }
        for (size_t i = 0; i < got; ++i) {
            char ch = block[i];
            if (ch != '\n') {
                if (lineLength < kReplyLineMax)
                    line[lineLength++] = ch;
                continue;
            }
            line[lineLength] = 0;
            if (startTls && lineLength >= 12 && std::strncmp(line, "250", 3) == 0 &&
                (line[3] == '-' || line[3] == ' ') && std::strncmp(line + 4, "STARTTLS", 8) == 0 &&
                (line[12] == 0 || line[12] == '\r' || line[12] == ' '))
                *startTls = true;
            if (lineLength < 4 || line[3] != '-') {
                *code = LeadingNumber(line);
                return kNetDone;
            }
            lineLength = 0;
        }
        if (!startTls && lineLength >= 4 && *code == 0) {
            line[lineLength] = 0;
            *code = LeadingNumber(line); // provisional until the line ends
        }
    }
}

int Send(LTaskContext* ctx, LSocketConnection* c, const std::string& command)
{
    return c->SendAll(ctx, command.data(), command.size(), kSmtpCommandMs);
}

void ReportTlsFailure(LTaskContext* ctx, const char* host)
{
    ShowMessageFormatted(
        ctx, "Unable to make a secure connection to the email server \"%s\". The email was not sent.", host);
}

// Every address of the list, checked before anything is sent.
bool CheckRecipients(LTaskContext* ctx, const char* to)
{
    LEmailAddressTokenizer tokens;
    for (tokens.Begin(to); tokens.address[0]; tokens.Next())
        if (!IsSafeSmtpAddress(tokens.address)) {
            ShowMessageFormatted(ctx, "Invalid email address to send to: %s", tokens.address);
            return false;
        }
    return true;
}

class SmtpDelivery
{
public:
    SmtpDelivery(LTaskContext* ctx, LSmtpRequest* request) : ctx_(ctx), r_(request) {}
    int Run();

private:
    int ConnectRelay(bool* connected);
    int DeliverToEachRecipient();
    int ConnectDirect();
    int Converse();
    int Busy();
    int Authenticate(bool* handedOver);
    int Hello(int* code);

    LTaskContext* ctx_;
    LSmtpRequest* r_;
    LSocketConnection c_;
    bool relay_ = false;
    bool implicitTls_ = false;
    char relayHost_[260] = {};
    char address_[260] = {};
    char domain_[260] = {};
    std::string hello_;
};

int SmtpDelivery::Run()
{
    ctx_->BeginIndeterminateProgress();
    if (IsEmpty(r_->to)) {
        ctx_->ShowMessage("No recipients listed to receive email.");
        return kNetFailed;
    }
    char status[260];
    CopyCut(status, r_->to);
    char line[300];
    FormatToBuffer(line, int32_t(sizeof(line)), "To: %s", status);
    ctx_->SetStatusText(line, 0);
    ctx_->SetStatusText("Connecting to server", 1);
    ctx_->SetProgress(0.0);
    if (!CheckRecipients(ctx_, r_->to))
        return kNetFailed;
    if (!IsEmpty(r_->from) && !IsSafeSmtpAddress(r_->from)) {
        ShowMessageFormatted(ctx_, "Invalid sender email address: %s", r_->from);
        return kNetFailed;
    }
    int result = CheckAttachmentsReadable(ctx_, r_);
    if (result != kNetDone)
        return result;

    if (!IsEmpty(r_->smtpHost)) {
        bool connected = false;
        result = ConnectRelay(&connected);
        if (result == kNetCancelled)
            return result;
        if (connected) {
            relay_ = true;
            return Converse();
        }
        if (!r_->directFallback) {
            ShowMessageFormatted(ctx_,
                                 "Unable to connect to mail server \"%s\" when sending an email to \"%s\".",
                                 r_->smtpHost, r_->to);
            return kNetFailed;
        }
        implicitTls_ = false;
    }
    return DeliverToEachRecipient();
}

int SmtpDelivery::ConnectRelay(bool* connected)
{
    *connected = false;
    uint16_t port = SplitHostPort(r_->smtpHost, relayHost_, 587);
    implicitTls_ = port == 465;
    LHostAddressList list;
    ResolveHostAddresses(&list, relayHost_);
    int result = c_.ConnectResolved(ctx_, relayHost_, list, port, kSmtpConnectMs);
    if (result == kNetFailed && port == 587) {
        implicitTls_ = false;
        ResolveHostAddresses(&list, relayHost_);
        result = c_.ConnectResolved(ctx_, relayHost_, list, 25, kSmtpConnectMs);
    }
    *connected = result == kNetDone;
    return result;
}

int SmtpDelivery::DeliverToEachRecipient()
{
    LEmailAddressTokenizer tokens;
    tokens.Begin(r_->to);
    std::memcpy(address_, tokens.address, sizeof(address_));
    tokens.Next();
    if (tokens.address[0]) {
        // One conversation per recipient, each from the top.
        LEmailAddressTokenizer each;
        std::string list = r_->to;
        int result = kNetFailed;
        for (each.Begin(list.c_str()); each.address[0]; each.Next()) {
            char one[260];
            std::memcpy(one, each.address, sizeof(one));
            r_->to = one;
            result = SendEmailSmtp(ctx_, r_);
            if (result == kNetCancelled)
                return result;
        }
        return result;
    }
    return ConnectDirect();
}

int SmtpDelivery::ConnectDirect()
{
    if (!GetEmailDomain(address_, domain_)) {
        ShowMessageFormatted(ctx_, "Invalid email address to send to: %s", address_);
        return kNetFailed;
    }
    sockaddr_in exchanger{};
    char mxHost[260];
    FindMailExchanger(&exchanger, domain_, mxHost);
    int result = c_.ConnectAddress(ctx_, mxHost, exchanger, kSmtpConnectMs);
    if (result == kNetFailed) {
        if (ctx_->Sleep(kSmtpRetryPauseMs) == kWaitCancelled)
            return kNetCancelled;
        result = c_.ConnectAddress(ctx_, mxHost, exchanger, kSmtpConnectMs);
    }
    if (result == kNetCancelled)
        return result;
    if (result != kNetDone) {
        if (!IsEmpty(r_->smtpHost))
            ShowMessageFormatted(
                ctx_, "Unable to connect to either mail server \"%s\" or the mail server at \"%s\".",
                r_->smtpHost, domain_);
        else
            ShowMessageFormatted(ctx_, "Unable to connect to mail server \"%s\".", domain_);
        return kNetFailed;
    }
    return Converse();
}

int SmtpDelivery::Busy()
{
    int32_t before = r_->busyRetries++;
    if (before >= kSmtpBusyRestarts) {
        ctx_->ShowMessage(
            "The email server has reached its maximum connection limit, please retry at a later time");
        return kNetFailed;
    }
    if (ctx_->Sleep(kSmtpRetryPauseMs) == kWaitCancelled)
        return kNetCancelled;
    // This conversation stays open until the new one has ended.
    return SendEmailSmtp(ctx_, r_);
}

int SmtpDelivery::Hello(int* code)
{
    int result = Send(ctx_, &c_, hello_);
    if (result != kNetDone)
        return result;
    return ReadSmtpReply(ctx_, &c_, code, nullptr);
}

int SmtpDelivery::Converse()
{
    ctx_->SetProgress(0.1);
    ctx_->SetStatusText("Connected to server", 1);
    const char* serverName = relay_ ? r_->smtpHost : domain_;
    if (implicitTls_) {
        int tls = c_.StartTls(ctx_, kWaitForever);
        if (tls == kNetCancelled)
            return tls;
        if (tls != kNetDone) {
            ReportTlsFailure(ctx_, serverName);
            return kNetFailed;
        }
    }
    int code = 0;
    int result = ReadSmtpReply(ctx_, &c_, &code, nullptr);
    if (result == kNetCancelled)
        return result;
    if (code != 220) {
        ShowMessageFormatted(ctx_, "Mail server not responding: %s (%d)", r_->to, code);
        return kNetFailed;
    }

    char name[260];
    GetMailGreetingName(name);
    hello_ = std::string(IsEmpty(r_->userName) ? "HELO " : "EHLO ") + name + "\r\n";
    result = Send(ctx_, &c_, hello_);
    if (result != kNetDone)
        return result;
    bool offered = false;
    if (!implicitTls_ && !r_->useTls)
        result = ReadSmtpReply(ctx_, &c_, &code, nullptr);
    else
        result = ReadSmtpHelloReply(ctx_, &c_, &code, &offered);
    if (result == kNetCancelled)
        return result;
    if (code != 250) {
        if (code == 504)
            ShowMessageFormatted(
                ctx_,
                "Mail host server error (HELO not accepted, error code 504) for destination email "
                "%s - usually this means the email address is not valid.",
                r_->to);
        else
            ShowMessageFormatted(ctx_, "Mail host server error (HELO not accepted): %d emailto: %s", code,
                                 r_->to);
        return kNetFailed;
    }

    // Credentials never cross an unencrypted connection the user asked to secure.
    bool sendsCredentials = relay_ && !IsEmpty(r_->userName);
    if (!implicitTls_ && r_->useTls) {
        bool secured = false;
        if (offered) {
            result = Send(ctx_, &c_, "STARTTLS\r\n");
            if (result == kNetCancelled)
                return result;
            if (result == kNetDone) {
                result = ReadSmtpReply(ctx_, &c_, &code, nullptr);
                if (result == kNetCancelled)
                    return result;
                if (code == 220) {
                    int tls = c_.StartTls(ctx_, kWaitForever);
                    if (tls == kNetCancelled)
                        return tls;
                    if (tls != kNetDone) {
                        // The socket is in an unknown state of the handshake.
                        ReportTlsFailure(ctx_, serverName);
                        return kNetFailed;
                    }
                    result = Hello(&code);
                    if (result != kNetDone)
                        return result;
                    secured = true;
                }
            }
        }
        if (!secured && sendsCredentials) {
            ReportTlsFailure(ctx_, serverName);
            return kNetFailed;
        }
    }

    if (relay_) {
        bool handedOver = false;
        result = Authenticate(&handedOver);
        if (result != kNetDone || handedOver)
            return result;
    }

    char sender[300];
    if (!IsEmpty(r_->from)) {
        CopyCut(sender, r_->from);
    } else {
        char host[260];
        bool ok = true;
        if (!IsEmpty(r_->smtpHost))
            CopyCut(host, r_->smtpHost);
        else
            ok = GetEmailDomain(r_->to, host);
        if (!ok) {
            ShowMessageFormatted(ctx_, "Invalid email address to send to: %s", r_->to);
            return kNetFailed;
        }
        FormatToBuffer(sender, int32_t(sizeof(sender)), "Klangor@%s", host);
    }
    if (!IsSafeSmtpAddress(sender)) {
        ShowMessageFormatted(ctx_, "Invalid sender email address: %s", sender);
        return kNetFailed;
    }

    char text[260];
    result = Send(ctx_, &c_, std::string("MAIL FROM:<") + sender + ">\r\n");
    if (result != kNetDone)
        return result;
    result = ReadSmtpReply(ctx_, &c_, &code, text);
    if (result == kNetCancelled)
        return result;
    if (code == 421)
        return Busy();
    if (code != 250) {
        ShowMessageFormatted(
            ctx_,
            "Mail host server error (MAIL FROM not accepted). Please check your Email Settings. "
            "%s - (%d - %s)",
            sender, code, text);
        return kNetFailed;
    }

    int accepted = 0;
    LEmailAddressTokenizer tokens;
    for (tokens.Begin(r_->to); tokens.address[0]; tokens.Next()) {
        result = Send(ctx_, &c_, std::string("RCPT TO:<") + tokens.address + ">\r\n");
        if (result != kNetDone)
            return result;
        result = ReadSmtpReply(ctx_, &c_, &code, nullptr);
        if (result != kNetDone)
            return result;
        if (code == 250 || code == 251)
            ++accepted;
        else if (code == 421)
            return Busy();
    }
    if (!accepted) {
        if (ctx_->IsCancelled())
            return kNetCancelled;
        ShowMessageFormatted(
            ctx_,
            "Error while trying to send email. Email address may be wrong or your SMTP server may "
            "require a username or password. Please check address again and see Email Settings. "
            "(%d): %s",
            code, r_->to);
        return kNetFailed;
    }

    ctx_->EndIndeterminateProgress();
    result = Send(ctx_, &c_, "DATA\r\n");
    if (result != kNetDone)
        return result;
    result = ReadSmtpReply(ctx_, &c_, &code, nullptr);
    if (result == kNetCancelled)
        return result;
    if (code != 354) {
        ctx_->ShowMessage("Mail host server error (DATA not accepted)");
        return kNetFailed;
    }
    result = SendMimeMessage(ctx_, r_, &c_, sender);
    if (result != kNetDone)
        return result;
    if (ctx_->IsCancelled())
        return kNetCancelled;
    result = Send(ctx_, &c_, "\r\n.\r\n");
    if (result != kNetDone)
        return result;
    result = ReadSmtpReply(ctx_, &c_, &code, text);
    if (result == kNetCancelled)
        return result;
    if (code == 250) {
        ctx_->SetProgress(0.95);
        ctx_->SetStatusText("Email sent", 1);
        result = Send(ctx_, &c_, "QUIT\r\n");
        if (result != kNetDone)
            return result;
        result = ReadSmtpReply(ctx_, &c_, &code, nullptr);
        return result == kNetCancelled ? kNetCancelled : kNetDone;
    }
    if (ctx_->IsCancelled())
        return kNetCancelled;
    const char* host = r_->smtpHost ? r_->smtpHost : "";
    switch (code) {
    case 552:
        ShowMessageFormatted(ctx_, "The email exceeds the size limits set for this account. (Subject %s)",
                             r_->subject ? r_->subject : "");
        break;
    case 554:
        ctx_->ShowMessage(
            "The recipient's email server rejected this email because of an unspecified reason.  Try "
            "using an SMTP account for sending email to this address.");
        break;
    case 550:
        ShowMessageFormatted(
            ctx_,
            "The recipient's email server does not allow email to be received in this manner.  "
            "Please use an SMTP account for sending email to this address. emailto: %s mailhost: %s "
            "error: %s",
            r_->to, host, text);
        break;
    case 421:
        return Busy();
    default:
        ShowMessageFormatted(
            ctx_, "Mail host server error (data terminator not accepted) emailto: %s mailhost: %s error: %d",
            r_->to, host, code);
        break;
    }
    return kNetFailed;
}

int SmtpDelivery::Authenticate(bool* handedOver)
{
    int code = 0;
    int result;
    if (IsOAuthSmtpHost(r_->smtpHost)) {
        result = ValidateSmtpOAuthToken(ctx_, r_->smtpHost);
        if (result != kNetDone)
            return result;
        bool gmail = std::strcmp(r_->smtpHost, kGmailSmtpHost) == 0;
        std::string token;
        if (gmail) {
            LStringLongTemplate<char> stored;
            ReadEncipheredLongSetting(kGmailAuthSection, "AccessToken", &stored);
            token.assign(stored.Text(), stored.Length());
        } else {
            token = ReadMicrosoftAccessToken();
        }
        if (token.empty())
            return kNetFailed;
        if (gmail) {
            // The message goes through the Gmail interface; this conversation ends without QUIT.
            c_.Close();
            *handedOver = true;
            return SendEmailGmailApi(ctx_, r_);
        }
        result = Send(ctx_, &c_, XOAuth2Command(r_->userName, token));
        if (result != kNetDone)
            return result;
        result = ReadSmtpReply(ctx_, &c_, &code, nullptr);
        if (result != kNetDone)
            return result;
        return code == 235 ? kNetDone : kNetFailed;
    }
    if (IsEmpty(r_->userName))
        return kNetDone;
    result = Send(ctx_, &c_, "AUTH LOGIN\r\n");
    if (result != kNetDone)
        return result;
    result = ReadSmtpReply(ctx_, &c_, &code, nullptr);
    if (result == kNetCancelled)
        return result;
    if (code == 503) {
        result = Hello(&code);
        if (result != kNetDone)
            return result;
        if (code == 250) {
            result = Send(ctx_, &c_, "AUTH LOGIN\r\n");
            if (result != kNetDone)
                return result;
            result = ReadSmtpReply(ctx_, &c_, &code, nullptr);
            if (result == kNetCancelled)
                return result;
        }
    }
    if (code == 530) {
        ctx_->ShowMessage(
            "Encryption required for requested Email server. Please check your Email Settings.");
        return kNetFailed;
    }
    if (code != 334)
        return kNetDone;
    result = SendBase64Lines(ctx_, &c_, r_->userName, std::strlen(r_->userName));
    if (result != kNetDone)
        return result;
    result = ReadSmtpReply(ctx_, &c_, &code, nullptr);
    if (result == kNetCancelled)
        return result;
    if (code != 334)
        return kNetDone;
    const char* password = r_->password ? r_->password : "";
    result = SendBase64Lines(ctx_, &c_, password, std::strlen(password));
    if (result != kNetDone)
        return result;
    result = ReadSmtpReply(ctx_, &c_, &code, nullptr);
    if (result == kNetCancelled)
        return result;
    if (code != 235) {
        ShowMessageFormatted(ctx_, "Email authentication username or password not accepted (%d): %s", code,
                             r_->to);
        return kNetFailed;
    }
    return kNetDone;
}

} // namespace

void LEmailAddressTokenizer::Begin(const char* list)
{
    cursor = list ? list : "";
    cursor += CopyUntilAny(cursor, " \t,", address);
    while (*cursor && static_cast<unsigned char>(*cursor) < 33)
        ++cursor;
}

void LEmailAddressTokenizer::Next()
{
    if (!address[0])
        return;
    if (*cursor != ',') {
        address[0] = 0;
        return;
    }
    ++cursor;
    while (*cursor && static_cast<unsigned char>(*cursor) < 33)
        ++cursor;
    cursor += CopyUntilAny(cursor, " \t,", address);
    while (*cursor && static_cast<unsigned char>(*cursor) < 33)
        ++cursor;
}

bool GetEmailDomain(const char* address, char out[260])
{
    const char* at = address ? std::strrchr(address, '@') : nullptr;
    if (!at || !at[1])
        return false;
    CopyCut(out, at + 1);
    return true;
}

bool IsSafeSmtpAddress(const char* address)
{
    if (IsEmpty(address) || std::strlen(address) > 259)
        return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(address); *p; ++p)
        if (*p < 33 || *p == 127 || *p == '<' || *p == '>')
            return false;
    return true;
}

int ReadSmtpReply(LTaskContext* ctx, LSocketConnection* connection, int* code, char* text)
{
    return ReadReply(ctx, connection, kSmtpReplyMs, code, text, nullptr);
}

int ReadSmtpHelloReply(LTaskContext* ctx, LSocketConnection* connection, int* code, bool* startTls)
{
    return ReadReply(ctx, connection, kSmtpHelloScanMs, code, nullptr, startTls);
}

void FindMailExchanger(sockaddr_in* out, const char* domain, char mxHost[260])
{
    char host[260];
    uint16_t port = SplitHostPort(domain, host, 0);
    CopyCut(mxHost, host);
    if (port == 0) {
        port = 25;
        char exchanger[260];
        if (platform::LookUpFirstMailExchanger(host, exchanger))
            CopyCut(mxHost, exchanger);
    }
    LHostAddressList list;
    ResolveHostAddresses(&list, mxHost);
    std::memset(out, 0, sizeof(*out));
    out->sin_family = AF_INET;
    out->sin_port = htons(port);
    out->sin_addr.s_addr = list.count ? list.addresses[0] : 0;
}

bool IsOAuthSmtpHost(const char* host)
{
    return host && (std::strcmp(host, kOutlookSmtpHost) == 0 || std::strcmp(host, kOffice365SmtpHost) == 0 ||
                    std::strcmp(host, kGmailSmtpHost) == 0);
}

std::string OutlookSmtpScope()
{
    return "https://outlook.office.com/SMTP.Send offline_access";
}

std::string GmailSendScope()
{
    return "https://www.googleapis.com/auth/gmail.send";
}

int ValidateSmtpOAuthToken(LTaskContext* ctx, const char* host)
{
    bool microsoft =
        host && (std::strcmp(host, kOutlookSmtpHost) == 0 || std::strcmp(host, kOffice365SmtpHost) == 0);
    bool gmail = host && std::strcmp(host, kGmailSmtpHost) == 0;
    int status = microsoft ? ValidateMicrosoftAccessToken(ctx) : kNetFailed;
    if (gmail) {
        ctx->SetStatusText("Validating Access Token", 0);
        LStringLongTemplate<char> token;
        ReadEncipheredLongSetting(kGmailAuthSection, "AccessToken", &token);
        int64_t expires = ReadSettingInt64(kGmailAuthSection, "AccessTokenExpires", 0);
        if (ctx->IsCancelled())
            status = kNetCancelled;
        else if (token.IsEmpty() || expires < 1 || expires - GoogleAuthNow() < 1200)
            status = kNetFailed;
        else
            status = kNetDone;
    }
    if (status != kNetFailed)
        return status;
    if (microsoft)
        return RefreshMicrosoftAccessToken(ctx, OutlookSmtpScope().c_str());
    if (gmail)
        return RefreshGoogleAccessToken(ctx, kGmailAuthSection, GmailSendScope().c_str());
    return kNetFailed;
}

std::string XOAuth2Command(const char* userName, const std::string& token)
{
    std::string login =
        std::string("user=") + (userName ? userName : "") + '\x01' + "auth=Bearer " + token + "\x01\x01";
    LStringLongTemplate<char> encoded;
    Base64Encode(login.data(), login.size(), &encoded, kBase64NoLineBreaks);
    return std::string("AUTH XOAUTH2 ") + encoded.Text() + "\r\n";
}

int SendEmailSmtp(LTaskContext* ctx, LSmtpRequest* request)
{
    SmtpDelivery delivery(ctx, request);
    return delivery.Run();
}
