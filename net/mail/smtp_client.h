#pragma once

// Delivery of one e-mail over SMTP: to the user's relay (587, then 25; TLS
// from the start on 465; STARTTLS; AUTH LOGIN or XOAUTH2), or straight to
// each recipient's mail exchanger. The Gmail relay hands the message to the
// Gmail interface instead. Results: 0 accepted, 1 cancelled, 2 failed; every
// failure worth telling is reported once through the task context.

#include "net/mail/mime_message.h"

#include <netinet/in.h>

#include <cstdint>
#include <string>

class LTaskContext;
struct LSocketConnection;

constexpr const char* kOutlookSmtpHost = "smtp-mail.outlook.com";
constexpr const char* kOffice365SmtpHost = "smtp.office365.com";
constexpr const char* kGmailSmtpHost = "smtp.gmail.com";
constexpr const char* kGmailAuthSection = "GmailAuthCache";

// Pauses and waits of a delivery.
constexpr uint32_t kSmtpConnectMs = 60000;
constexpr uint32_t kSmtpCommandMs = 20000;
constexpr uint32_t kSmtpReplyMs = 90000;
constexpr uint32_t kSmtpHelloScanMs = 40000;
constexpr uint32_t kSmtpRetryPauseMs = 5000;
// Busy (421) replies restart the delivery at most this often.
constexpr int32_t kSmtpBusyRestarts = 4;

// Walks a recipient list: addresses end at a blank, tab or comma, and only a
// comma leads to the next one.
struct LEmailAddressTokenizer
{
    const char* cursor = "";
    char address[260] = {};
    void Begin(const char* list);
    void Next();
};

// The text after the last '@' (at most 259); false when there is none.
bool GetEmailDomain(const char* address, char out[260]);

// An address that may go into an SMTP command: not empty, at most 259 bytes,
// without blanks, controls, '<' or '>'.
bool IsSafeSmtpAddress(const char* address);

// One reply: its number (0 when none was read) and, when text is given (260
// bytes), what follows the first ':' of each received block. 0, or the
// receive's 1 or 2.
int ReadSmtpReply(LTaskContext* ctx, LSocketConnection* connection, int* code, char* text);
// The hello reply read line by line: startTls tells whether a "250-STARTTLS"
// or "250 STARTTLS" line was among them.
int ReadSmtpHelloReply(LTaskContext* ctx, LSocketConnection* connection, int* code, bool* startTls);

// IPv4 address of the mail exchanger of a domain (port 25), or of the domain
// itself when it names a port or has no MX record; mxHost receives the host
// the address belongs to (the name a TLS certificate must carry).
void FindMailExchanger(sockaddr_in* out, const char* domain, char mxHost[260]);

bool IsOAuthSmtpHost(const char* host);
std::string OutlookSmtpScope();
std::string GmailSendScope();
// 0 when a usable access token for the OAuth host is stored (or was renewed
// now), 1 cancelled, 2 when none could be had.
int ValidateSmtpOAuthToken(LTaskContext* ctx, const char* host);

// "AUTH XOAUTH2 " and the one-line Base64 of "user=" name 0x01
// "auth=Bearer " token 0x01 0x01, with its CR LF.
std::string XOAuth2Command(const char* userName, const std::string& token);

int SendEmailSmtp(LTaskContext* ctx, LSmtpRequest* request);
