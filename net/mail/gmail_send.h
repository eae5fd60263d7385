#pragma once

// Sending through the Gmail interface ("messages/send" with the whole
// message in "raw") when the relay is the Gmail SMTP host: the message has a
// form of its own (LF line ends, a fixed boundary, attachments read whole).

#include "core/text/string_long.h"

#include <string>

class LTaskContext;
struct LSmtpRequest;

// The message text; 2 (reported with the path) when an attachment cannot be
// opened, locked or read whole. An empty attachment is left out.
int BuildGmailMessage(LTaskContext* ctx, const LSmtpRequest* request, std::string* message);

// Base64 with the URL alphabet ('-' and '_') and no '=' fill, as the
// interface takes "raw".
std::string GmailRawValue(const std::string& message);

// "https://<Servers/GoogleApi host>/gmail/v1/users/me/messages/send".
std::string GmailSendUrl();

// 0 when the interface accepted the message (a 2xx status and an empty body
// or one holding "SENT"), 1 cancelled, 2 failed or when the relay host is not
// the Gmail SMTP host.
int SendEmailGmailApi(LTaskContext* ctx, const LSmtpRequest* request);
