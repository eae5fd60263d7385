#pragma once

// One e-mail with attachments sent the way the "Email" settings choose: the
// user's mail program (handed the message by xdg-email), the local sendmail
// program, or SMTP (a relay or direct delivery). Runs inside a long operation
// and reports through its task context. Results: 0 handed on, 1 cancelled,
// 2 failed, the failure's message already shown through ShowMessage.

#include "toolkit/window/dialogs/progress_window.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class LTaskContext;
struct LSmtpRequest;

// One e-mail to send; the caller owns the strings until SendEmailMessage returns.
struct LEmailMessage
{
    const char* to = ""; // one address or several separated by blanks, tabs or commas
    const char* subject = "";
    const char* body = "";                    // UTF-8
    const char* const* attachments = nullptr; // whole paths
    uint64_t attachmentCount = 0;
    std::string from; // the sender, from "Email"/"ReplyToEmail"
};

// Sends by the method chosen in the "Email" settings, read afresh each call,
// in the order mail program, sendmail, SMTP; the first that applies is the
// only one tried.
int SendEmailMessage(LTaskContext* ctx, const LEmailMessage& message);

// Shows format with its one "%s" filled by text through the task's message.
void ShowFormatted(LTaskContext* ctx, const char* format, const char* text);

// "Email"/"ReplyToEmail".
std::string ReadReplyToAddress();

// The mail-program method: the checks, then xdg-email (found on PATH) with
// --subject, --body, --attach per file and the recipients as its arguments.
int SendEmailViaMailProgram(LTaskContext* ctx, const LEmailMessage& message);

// The sendmail method: the message written to the standard input of the
// sendmail program (SendmailProgramPath) started as {path, "-f", from,
// "-oi", "-t"}. Only to, from, subject, body and the attachments are read.
int SendEmailViaSendmail(LTaskContext* ctx, const LSmtpRequest* request);

// The part of an attachment after its headers: 57-byte blocks of the file
// as 76-character Base64 lines, each ended by CR LF, written to fd, with
// progress from progressBase over progressSpan. 0 written, 1 cancelled, 2
// when the file cannot be opened or locked (1000 ms) or is empty, or a
// write failed (nothing written for the first three).
int WriteBase64Attachment(LTaskContext* ctx, int fd, const char* path, double progressBase,
                          double progressSpan);

// The multipart boundary for a body: "gc0p4Jq0M2Yt08jU534c%d" with the first
// k from 0 whose text does not occur in the body; k = 99 is taken whatever.
std::string ChooseMailBoundary(const char* body);

// The task a progress window runs: result() gives SendEmailMessage's answer
// (2 until it ran). The message's strings are copied.
class KRSendEmailTask : public LTaskWorker
{
public:
    KRSendEmailTask(LWindow* owner, const char* title, const LEmailMessage& message);
    void Run() override;
    int result() const { return result_; }

private:
    std::string to_, subject_, body_, from_;
    std::vector<std::string> attachments_;
    int result_ = 2;
};
