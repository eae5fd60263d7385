#include "net/mail/send_file_task.h"

#include "core/files/file_io.h"
#include "core/net/tcp.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "core/threads/task_context.h"
#include "net/ftp/ftp_client.h"
#include "net/mail/email_settings.h"
#include "net/mail/mime_message.h"
#include "net/mail/send_email.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kNoServer = "The FTP server has not been set.";
constexpr const char* kLoginFailed = "Unable to log onto server \"%s\"";
constexpr const char* kFolderFailed = "Unable to change to FTP directory \"%s\"";

constexpr uint32_t kCommandSendMs = 20000;
constexpr uint32_t kReplyMs = 60000;
constexpr uint32_t kDataConnectMs = 20000;
constexpr uint32_t kBlockSendMs = 20000;
constexpr uint32_t kAbortReplyMs = 2000;
constexpr size_t kBlockSize = 1024;

std::string ReadText(const char* section, const char* name)
{
    LStringLongTemplate<char> value;
    ReadSettingLongString(kSettingsCurrentUser, section, name, "", &value);
    return std::string(value.Data() ? value.Data() : "", value.Length());
}

// The whole file, or empty when it cannot be read.
std::string ReadMessageFile(const std::string& path)
{
    LStringLongTemplate<char> text;
    if (path.empty() || !ReadWholeFile(path.c_str(), &text) || !text.Data())
        return std::string();
    return std::string(text.Data(), text.Length());
}

uint64_t NowMs()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int SendLine(LTaskContext* ctx, LSocketConnection* connection, const std::string& line)
{
    return connection->SendAll(ctx, line.data(), line.size(), kCommandSendMs);
}

int ConnectData(LTaskContext* ctx, LSocketConnection* data, const char* address)
{
    char host[260];
    uint16_t port = SplitHostPort(address, host, 21);
    LHostAddressList list;
    ResolveHostAddresses(&list, host);
    return data->ConnectResolved(ctx, host, list, port, kDataConnectMs);
}

// PASV, a data connection to it, then STOR and its reply.
int StartStore(LTaskContext* ctx, LFtpConnection* control, LSocketConnection* data, const std::string& stor,
               uint16_t* code)
{
    *code = 0;
    char address[260];
    int result = FtpPassive(ctx, control, address);
    if (result != 0)
        return result;
    result = ConnectData(ctx, data, address);
    if (result != 0)
        return result;
    result = SendLine(ctx, control, stor);
    if (result != 0)
        return result;
    char text[260];
    return FtpReadReply(ctx, control, code, text, kReplyMs);
}

// The cancelled transfer is aborted; the server's word decides between
// cancelled (226, 426) and failed.
int AbortTransfer(LFtpConnection* control)
{
    LNullTaskContext never;
    if (SendLine(&never, control, "ABOR\r\n") != 0)
        return 2;
    uint16_t code = 0;
    char text[260];
    if (FtpReadReply(&never, control, &code, text, kAbortReplyMs) != 0)
        return 2;
    if (code == 226 || code == 426)
        return 1;
    if (code == 425)
        FtpReadReply(&never, control, &code, text, kReplyMs);
    return 2;
}

// What the server holds under the name is the whole file.
int RemoteSizeMatches(LTaskContext* ctx, LFtpConnection* control, const char* remoteName, uint64_t localSize)
{
    uint64_t remote = 0;
    int result = FtpGetFileSize(ctx, control, remoteName, &remote);
    if (result == 1)
        return 1;
    return result == 0 && remote == localSize ? 0 : 2;
}

int Upload(LTaskContext* ctx, LFtpConnection* control, const char* path, const LFtpUploadAccount& account,
           const LFtpUploadTimings& timings)
{
    ctx->SetStatusText("Connecting to...", 0);
    ctx->SetStatusText(account.server.c_str(), 1);
    if (FtpConnectAndLogin(ctx, control, account.server.c_str(), account.userName.c_str(),
                           account.password.c_str()) != 0) {
        ShowFormatted(ctx, kLoginFailed, account.server.c_str());
        return 2;
    }

    if (!account.folder.empty()) {
        ctx->SetStatusText("Changing directory", 0);
        ctx->SetStatusText(account.folder.c_str(), 1);
        int result = FtpChangeFolder(ctx, control, account.folder.c_str());
        if (result == 1)
            return 1;
        if (result != 0) {
            ShowFormatted(ctx, kFolderFailed, account.folder.c_str());
            return 2;
        }
    }

    char remoteName[260];
    AttachmentFileName(path, remoteName);
    ctx->SetStatusText("Uploading file...", 0);
    ctx->SetStatusText(remoteName, 1);
    // A name holding a line break would add a command of its own.
    if (std::strpbrk(remoteName, "\r\n"))
        return 2;
    const std::string stor = std::string("STOR ") + remoteName + "\r\n";

    int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 2;
    struct Closer
    {
        int fd;
        ~Closer() { close(fd); }
    } closer{file};
    struct stat st;
    if (fstat(file, &st) != 0)
        return 2;
    const uint64_t localSize = uint64_t(st.st_size);

    int result = FtpCommand(ctx, control, "TYPE I\r\n", nullptr, nullptr);
    if (result != 0)
        return result;
    LSocketConnection data;
    uint16_t code = 0;
    result = StartStore(ctx, control, &data, stor, &code);
    if (result == 0 && code == 550) {
        // A refusal that may pass: once more on a new data connection.
        data.Close();
        result = StartStore(ctx, control, &data, stor, &code);
    }
    if (result == 1)
        return 1;
    if (result != 0 || code < 100 || code > 199)
        return 2;

    const uint64_t blocks = (localSize + kBlockSize - 1) / kBlockSize;
    uint64_t counter = 0;
    double progress = 0;
    ctx->SetProgress(0);
    uint64_t (*now)() = timings.clock ? timings.clock : NowMs;
    uint64_t lastKeepAlive = now();
    bool owed = false;
    bool cancelled = false;
    bool failed = false;
    bool first = true;
    char block[kBlockSize];
    char text[260];
    for (;;) {
        ssize_t n = read(file, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;

        if (now() - lastKeepAlive > timings.keepAliveMs) {
            int sent = SendLine(ctx, control, "NOOP\r\n");
            if (sent == 1) {
                cancelled = true;
                break;
            }
            if (sent == 0) {
                uint16_t reply = 0;
                int read = FtpReadReply(ctx, control, &reply, text, timings.keepAliveReplyMs);
                if (read == 1) {
                    owed = true;
                    cancelled = true;
                    break;
                }
                if (read != 0) {
                    owed = true;
                } else if (reply == 451) {
                    failed = true;
                    break;
                }
            }
            lastKeepAlive = now();
        }

        result = data.SendAll(ctx, block, size_t(n), kBlockSendMs);
        if (result == 1) {
            int aborted = AbortTransfer(control);
            return aborted;
        }
        if (result != 0) {
            failed = true;
            break;
        }

        const double before = progress;
        if (blocks < 100) {
            progress += double(kBlockSize) / double(localSize);
        } else if (++counter > blocks / 100) {
            progress += 0.01;
            counter = 0;
        }
        if (progress != before || first) {
            char status[300];
            std::snprintf(status, sizeof status, "%s: %2.0f%%", remoteName, (before < 1 ? before : 1) * 100);
            ctx->SetStatusText(status, 1);
            ctx->SetProgress(progress < 1 ? progress : 1);
        }
        first = false;
    }
    data.Close();
    if (cancelled)
        return 1;
    if (failed)
        return 2;

    uint16_t closing = 0;
    bool answered = false;
    if (!owed) {
        result = FtpReadReply(ctx, control, &closing, text, kReplyMs);
        if (result == 1)
            return 1;
        answered = result == 0;
    } else {
        // The keep-alive replies still to come stand before the closing one.
        for (;;) {
            uint16_t reply = 0;
            result = FtpReadReply(ctx, control, &reply, text, timings.owedReplyMs);
            if (result == 1)
                return 1;
            if (result != 0)
                break;
            if (reply == 226 || reply == 426 || reply == 451) {
                closing = reply;
                answered = true;
            }
        }
    }
    // No closing word, a broken transfer (426), or a refusal that may stand for
    // an unanswered keep-alive: only a remote file of the local size counts.
    if (!answered || closing == 426 || (owed && closing == 451)) {
        result = RemoteSizeMatches(ctx, control, remoteName, localSize);
        if (result != 0)
            return result;
    } else if (closing < 200 || closing > 399) {
        return 2;
    }

    FtpSetModificationTime(ctx, control, remoteName, st.st_mtime);
    return 0;
}

} // namespace

LFtpUploadAccount ReadFtpUploadAccount()
{
    LFtpUploadAccount account;
    account.server = ReadText(kSendFtpSection, kSendFtpServer);
    account.userName = ReadText(kSendFtpSection, kSendFtpUserName);
    LStringLongTemplate<char> password;
    ReadEncipheredLongSetting(kSendFtpSection, kSendFtpPassword, &password);
    account.password.assign(password.Data() ? password.Data() : "", password.Length());
    account.folder = ReadText(kSendFtpSection, kSendFtpDirectory);
    return account;
}

int UploadFileByFtp(LTaskContext* ctx, const char* path, const LFtpUploadAccount& account,
                    const LFtpUploadTimings& timings)
{
    if (account.server.empty()) {
        ctx->ShowMessage(kNoServer);
        return 2;
    }
    LFtpConnection control;
    int result = Upload(ctx, &control, path, account, timings);
    control.Close();
    return result;
}

int SendFileByEmail(LTaskContext* ctx, const char* path)
{
    std::string to = ReadText(kSendEmailSection, kSendEmailAddress);
    std::string subject = ReadText(kSendEmailSection, kSendEmailSubject);
    if (subject.empty()) {
        char generated[260];
        std::snprintf(generated, sizeof generated, kGeneratedSubjectFormat, kGeneratedSubjectProduct);
        subject = generated;
    }
    std::string body = ReadMessageFile(ReadText(kSendEmailSection, kSendEmailContentsFile));
    ApplyEmailDefaults();
    const char* attachments[] = {path};
    LEmailMessage message;
    message.to = to.c_str();
    message.subject = subject.c_str();
    message.body = body.c_str();
    message.attachments = attachments;
    message.attachmentCount = 1;
    message.from = ReadReplyToAddress();
    return SendEmailMessage(ctx, message);
}

SendFileTask::SendFileTask(LWindow* owner, const char* title, const SendFileRequest& request)
    : LTaskWorker(owner, title, 0), request_(request)
{
}

void SendFileTask::Run()
{
    if (request_.useFtp == 1)
        result_ = UploadFileByFtp(this, request_.path.c_str(), ReadFtpUploadAccount());
    else
        result_ = SendFileByEmail(this, request_.path.c_str());
}
