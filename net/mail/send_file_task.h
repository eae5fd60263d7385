#pragma once

// Delivery of one file chosen in the Send File dialog: as the attachment of
// an e-mail built from the "SendEmail" settings, or as an upload over plain
// FTP to the server, account and folder stored under "SendFTP". Results:
// 0 delivered, 1 cancelled, 2 failed.

#include "toolkit/window/dialogs/progress_window.h"

#include <cstdint>
#include <string>

class LTaskContext;

constexpr const char* kSendEmailSection = "SendEmail";
constexpr const char* kSendEmailAddress = "Address";
constexpr const char* kSendEmailSubject = "Subject";
constexpr const char* kSendEmailContentsFile = "ContentsInFile"; // path of the file holding the text
constexpr const char* kSendFtpSection = "SendFTP";
constexpr const char* kSendFtpServer = "FtpServer"; // "host" or "host:port"
constexpr const char* kSendFtpUserName = "FtpUserName";
constexpr const char* kSendFtpPassword = "FtpPassword"; // enciphered
constexpr const char* kSendFtpDirectory = "FtpDirectory";

// The subject of a mail whose stored subject is empty, with the product name.
constexpr const char* kGeneratedSubjectFormat = "%s Generated Email";
constexpr const char* kGeneratedSubjectProduct = "Klangor Audio Editor";

struct SendFileRequest
{
    std::string path;
    uint32_t useFtp = 0; // 0 e-mail, 1 FTP
};

// The e-mail branch: "SendEmail"/"Address" as recipient, "Subject" (or the
// generated one), the text of the file "ContentsInFile" names as body, the
// file as the one attachment.
int SendFileByEmail(LTaskContext* ctx, const char* path);

// Where an upload goes.
struct LFtpUploadAccount
{
    std::string server; // "host" or "host:port" (21)
    std::string userName;
    std::string password;
    std::string folder; // changed into first unless empty
};
// The account stored under "SendFTP" (the password deciphered).
LFtpUploadAccount ReadFtpUploadAccount();

// The waits of an upload that a long transfer meets; tests shorten them.
struct LFtpUploadTimings
{
    uint32_t keepAliveMs = 30000;     // NOOP after this long without one
    uint32_t keepAliveReplyMs = 5000; // the NOOP's reply is waited for this long
    uint32_t owedReplyMs = 10000;     // each reply read after unanswered NOOPs
    uint64_t (*clock)() = nullptr;    // milliseconds; null: the monotonic clock
};

// The FTP branch: logs in, changes folder, stores the file under its own
// name in 1024-byte blocks, sets the remote modification time.
int UploadFileByFtp(LTaskContext* ctx, const char* path, const LFtpUploadAccount& account,
                    const LFtpUploadTimings& timings = LFtpUploadTimings());

// The task the Send File dialog runs titled "Sending File...".
class SendFileTask : public LTaskWorker
{
public:
    SendFileTask(LWindow* owner, const char* title, const SendFileRequest& request);
    void Run() override;
    int result() const { return result_; }

private:
    SendFileRequest request_;
    int result_ = 2;
};
