#include "net/mail/send_email.h"

#include "core/files/file_lock.h"
#include "core/files/process.h"
#include "core/files/shell_command.h"
#include "core/settings/base64.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "core/text/string_long.h"
#include "core/threads/task_context.h"
#include "net/mail/email_settings.h"
#include "net/mail/mime_message.h"
#include "net/mail/smtp_client.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

constexpr const char* kSubjectEmpty = "Subject must not be empty";
constexpr const char* kAttachmentMissing = "The attachment \"%s\" does not exist";
constexpr const char* kAddressEmpty = "Email address must not be empty";
constexpr const char* kAddressEmptySend = "Email address must not be empty when we are using the send action";
constexpr const char* kOpenerMissing =
    "The script for sending the email was not found in the application bundle";
constexpr const char* kOpenerFailed = "There was a problem running the script";
constexpr const char* kSendmailNotStarted =
    "Unable to run the unix \"sendmail\" tool to send the email. We suggest you try selecting the SMTP email "
    "option using Email Settings.";
constexpr const char* kSendmailFailed =
    "The unix \"sendmail\" tool could not send the email (exit status %d).";
constexpr const char* kSendmailStopped =
    "The unix \"sendmail\" tool stopped reading the email before its end.";
constexpr const char* kHeaderLineBreak = "The %s of the email must not hold a line break.";
constexpr const char* kAddressLikeOption = "Please enter a valid email address.";

constexpr size_t kBase64Block = 57;
// A sendmail that stops reading for this long is taken as stuck.
constexpr uint32_t kChildWriteMs = 60000;
constexpr uint32_t kChildExitPollMs = 20;

std::string Formatted(const char* format, const char* text)
{
    int n = std::snprintf(nullptr, 0, format, text);
    std::string out(n > 0 ? size_t(n) : 0, '\0');
    std::snprintf(out.data(), out.size() + 1, format, text);
    return out;
}

// At most 259 bytes of text, never ending inside a UTF-8 character.
std::string Cut259(const char* text)
{
    std::string s(text ? text : "");
    if (s.size() <= 259)
        return s;
    size_t n = 259;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}

bool HoldsLineBreak(const char* text)
{
    return text && std::strpbrk(text, "\r\n");
}

// The recipients of a list: the texts between blanks, tabs and commas.
std::vector<std::string> SplitRecipients(const char* to)
{
    std::vector<std::string> out;
    std::string current;
    for (const char* p = to ? to : "";; ++p) {
        if (*p == 0 || *p == ' ' || *p == '\t' || *p == ',') {
            if (!current.empty())
                out.push_back(current);
            current.clear();
            if (*p == 0)
                break;
        } else {
            current += *p;
        }
    }
    return out;
}

// Writes everything to the child's input. The descriptor is one end of a
// socket pair, so a child that went away is EPIPE here, never SIGPIPE.
int WriteAllToChild(LTaskContext* ctx, int fd, const void* data, size_t length)
{
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        if (ctx->IsCancelled())
            return 1;
        ssize_t n = send(fd, p, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            p += n;
            length -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            LPollSet set;
            set.entries[0] = {fd, POLLOUT, 0};
            set.count = 1;
            int w = ctx->WaitAny(&set, kChildWriteMs);
            if (w == kWaitCancelled)
                return 1;
            if (w != kWaitReady)
                return 2;
            continue;
        }
        return 2;
    }
    return 0;
}

int WriteText(LTaskContext* ctx, int fd, const std::string& text)
{
    return WriteAllToChild(ctx, fd, text.data(), text.size());
}

// The running sendmail: its process group is ended and reaped before its
// input is closed, so a message cut short is never delivered.
struct SendmailChild
{
    pid_t pid = -1;
    int input = -1;

    ~SendmailChild() { Kill(); }

    bool Start(const char* program, const char* from)
    {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return false;
        // The child only reads: its end takes no writes back.
        shutdown(fds[0], SHUT_WR);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        const char* argv[] = {program, "-f", from, "-oi", "-t", nullptr};
        pid_t child = -1;
        int rc = posix_spawn(&child, program, &actions, &attributes, const_cast<char* const*>(argv), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[0]);
        if (rc != 0) {
            close(fds[1]);
            return false;
        }
        pid = child;
        input = fds[1];
        return true;
    }

    void Kill()
    {
        if (pid > 0) {
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            pid = -1;
        }
        if (input >= 0) {
            close(input);
            input = -1;
        }
    }

    // Closes the input (the message is complete) and waits for the exit.
    // 0 with the exit status, 1 cancelled (the child is ended).
    int Finish(LTaskContext* ctx, int* exitStatus)
    {
        close(input);
        input = -1;
        *exitStatus = -1;
        for (;;) {
            int status = 0;
            pid_t w = waitpid(pid, &status, WNOHANG);
            if (w == pid) {
                pid = -1;
                *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return 0;
            }
            if (w < 0 && errno != EINTR) {
                pid = -1;
                return 0;
            }
            if (ctx->Sleep(kChildExitPollMs) == kWaitCancelled) {
                Kill();
                return 1;
            }
        }
    }
};

std::vector<const char*> NonEmptyAttachments(const char* const* attachments, uint64_t count)
{
    std::vector<const char*> out;
    for (uint64_t i = 0; attachments && i < count; ++i)
        if (attachments[i] && attachments[i][0])
            out.push_back(attachments[i]);
    return out;
}

} // namespace

void ShowFormatted(LTaskContext* ctx, const char* format, const char* text)
{
    ctx->ShowMessage(Formatted(format, text).c_str());
}

std::string ReadReplyToAddress()
{
    LStringLongTemplate<char> value;
    ReadSettingLongString(kSettingsCurrentUser, kEmailSection, kEmailReplyTo, "", &value);
    return std::string(value.Data() ? value.Data() : "", value.Length());
}

std::string ChooseMailBoundary(const char* body)
{
    const char* text = body ? body : "";
    char boundary[32];
    for (int k = 0;; ++k) {
        std::snprintf(boundary, sizeof boundary, "%s%d", kMailBoundary, k);
        if (k == 99 || !std::strstr(text, boundary))
            return boundary;
    }
}

namespace {

// WriteBase64Attachment; writeFailed tells a failed write from an unreadable file.
int WriteBase64Part(LTaskContext* ctx, int fd, const char* path, double progressBase, double progressSpan,
                    bool* writeFailed)
{
    *writeFailed = false;
    int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 2;
    struct Closer
    {
        int fd;
        ~Closer() { close(fd); } // also drops the lock
    } closer{file};
    int locked = LockFileWithRetry(ctx, file, LOCK_SH, kLockTimeoutSmallFile);
    if (locked == 1)
        return 1;
    struct stat st;
    if (locked != 0 || fstat(file, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return 2;
    const uint64_t size = uint64_t(st.st_size);
    uint64_t position = 0;
    unsigned char block[kBase64Block];
    LStringLongTemplate<char> line;
    for (;;) {
        size_t got = 0;
        while (got < kBase64Block) {
            ssize_t n = read(file, block + got, kBase64Block - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return 2;
            if (n == 0)
                break;
            got += size_t(n);
        }
        if (got == 0)
            break;
        Base64Encode(block, got, &line, kBase64NoLineBreaks);
        std::string text(line.Data(), line.Length());
        text += "\r\n";
        int written = WriteText(ctx, fd, text);
        if (written != 0) {
            *writeFailed = written == 2;
            return written;
        }
        position += got;
        if (ctx->IsCancelled())
            return 1;
        ctx->SetProgress(progressBase + double(position) * progressSpan / double(size));
        if (got < kBase64Block)
            break;
    }
    return 0;
}

} // namespace

int WriteBase64Attachment(LTaskContext* ctx, int fd, const char* path, double progressBase,
                          double progressSpan)
{
    bool writeFailed = false;
    return WriteBase64Part(ctx, fd, path, progressBase, progressSpan, &writeFailed);
}

int SendEmailViaSendmail(LTaskContext* ctx, const LSmtpRequest* request)
{
    const char* to = request->to ? request->to : "";
    const char* from = request->from ? request->from : "";
    const char* subject = request->subject ? request->subject : "";
    const char* body = request->body ? request->body : "";
    std::vector<const char*> attachments =
        NonEmptyAttachments(request->attachments, request->attachmentCount);

    ctx->SetStatusText("Sending Email", 0);
    ctx->SetStatusText(Cut259(to).c_str(), 1);

    // Every header value is checked before sendmail starts: a line break
    // would let the text add headers (a "Bcc:" line) of its own.
    struct
    {
        const char* what;
        const char* value;
    } headers[] = {{"sender", from}, {"recipient", to}, {"subject", subject}};
    for (const auto& h : headers)
        if (HoldsLineBreak(h.value)) {
            ShowFormatted(ctx, kHeaderLineBreak, h.what);
            return 2;
        }
    std::vector<std::string> names;
    std::vector<uint64_t> sizes;
    for (const char* path : attachments) {
        char name[260];
        AttachmentFileName(path, name);
        if (HoldsLineBreak(name)) {
            ShowFormatted(ctx, kHeaderLineBreak, "attachment name");
            return 2;
        }
        LAttachmentFile file;
        if (!file.Open(path)) {
            ShowFormatted(ctx, kAttachmentMissing, path);
            return 2;
        }
        names.push_back(name);
        sizes.push_back(file.size);
    }

    SendmailChild child;
    if (!child.Start(SendmailProgramPath(), from)) {
        ctx->ShowMessage(kSendmailNotStarted);
        return 2;
    }

    const std::string boundary = ChooseMailBoundary(body);
    std::string head = "Mime-Version: 1.0\nFrom: ";
    head += from;
    head += "\nTo: ";
    head += to;
    head += "\nSubject: ";
    head += subject;
    head += "\n";
    if (!attachments.empty())
        head += "Content-Type: multipart/mixed; boundary=" + boundary + "\n\n--" + boundary + "\n";
    head += "Content-Type: text/plain; charset=\"utf-8\"\n\n";
    head += body;
    bool writeFailed = false;
    int result = WriteText(ctx, child.input, head);
    writeFailed = result == 2;
    const double n = double(attachments.size());
    for (size_t i = 0; result == 0 && i < attachments.size(); ++i) {
        std::string part =
            "\n--" + boundary + "\nContent-Type: application/octet-stream; name=\"" + names[i] +
            "\"\nContent-Transfer-Encoding: base64\nContent-Disposition: attachment; filename=\"" + names[i] +
            "\"\n\n";
        result = WriteText(ctx, child.input, part);
        writeFailed = result == 2;
        if (result != 0 || sizes[i] == 0)
            continue; // an empty file is an empty part
        result = WriteBase64Part(ctx, child.input, attachments[i], 0.3 + 0.6 * double(i) / n, 0.6 / n,
                                 &writeFailed);
        if (result == 2 && !writeFailed)
            ShowFormatted(ctx, kAttachmentMissing, attachments[i]);
    }
    if (result == 0 && !attachments.empty()) {
        result = WriteText(ctx, child.input, "\n--" + boundary + "--\n");
        writeFailed = result == 2;
    }
    if (result == 2 && writeFailed)
        ctx->ShowMessage(kSendmailStopped);
    if (result != 0)
        return result; // the child is ended before its input closes

    int exitStatus = -1;
    if (child.Finish(ctx, &exitStatus) == 1)
        return 1;
    if (exitStatus != 0) {
        char text[200];
        std::snprintf(text, sizeof text, kSendmailFailed, exitStatus);
        ctx->ShowMessage(text);
        return 2;
    }
    return 0;
}

int SendEmailViaMailProgram(LTaskContext* ctx, const LEmailMessage& message)
{
    const char* subject = message.subject ? message.subject : "";
    const char* body = message.body && message.body[0] ? message.body : " ";
    const char* to = message.to ? message.to : "";
    std::vector<const char*> attachments = NonEmptyAttachments(message.attachments, message.attachmentCount);
    if (!subject[0]) {
        ctx->ShowMessage(kSubjectEmpty);
        return 2;
    }
    std::vector<std::string> recipients = SplitRecipients(to);
    if (!attachments.empty()) {
        for (const char* path : attachments)
            if (!FileExists(path)) {
                ShowFormatted(ctx, kAttachmentMissing, path);
                return 2;
            }
        if (recipients.empty()) {
            ctx->ShowMessage(kAddressEmpty);
            return 2;
        }
    } else if (recipients.empty()) {
        ctx->ShowMessage(kAddressEmptySend);
        return 2;
    }
    // A recipient is never read as one of the opener's options.
    for (const std::string& r : recipients)
        if (r[0] == '-') {
            ctx->ShowMessage(kAddressLikeOption);
            return 2;
        }
    std::string opener;
    if (!FindProgramOnPath(kMailProgramOpener, &opener)) {
        ctx->ShowMessage(kOpenerMissing);
        return 2;
    }
    std::vector<const char*> argv = {opener.c_str(), "--subject", subject, "--body", body};
    for (const char* path : attachments) {
        argv.push_back("--attach");
        argv.push_back(path);
    }
    for (const std::string& r : recipients)
        argv.push_back(r.c_str());
    argv.push_back(nullptr);
    int32_t exitStatus = -1;
    int result = RunProgramAndWait(ctx, argv.data(), kWaitForever, &exitStatus);
    if (result == 1)
        return 1;
    if (result != 0 || exitStatus != 0) {
        ctx->ShowMessage(kOpenerFailed);
        return 2;
    }
    return 0;
}

int SendEmailMessage(LTaskContext* ctx, const LEmailMessage& message)
{
    ctx->SetStatusText(("To: " + Cut259(message.to)).c_str(), 0);
    ctx->SetStatusText("Preparing message", 1);

    std::vector<const char*> attachments = NonEmptyAttachments(message.attachments, message.attachmentCount);
    LEmailMessage m = message;
    m.attachments = attachments.empty() ? nullptr : attachments.data();
    m.attachmentCount = attachments.size();

    LSmtpRequest request;
    request.to = m.to ? m.to : "";
    request.from = m.from.c_str();
    request.subject = m.subject ? m.subject : "";
    request.body = m.body ? m.body : "";
    request.attachments = m.attachments;
    request.attachmentCount = m.attachmentCount;

    // The first method that applies is the only one tried.
    EmailSendMethod method = ReadEmailSendMethod();
    if (method == EmailSendMethod::kMailProgram)
        return SendEmailViaMailProgram(ctx, m);
    if (method == EmailSendMethod::kSendmail)
        return SendEmailViaSendmail(ctx, &request);

    char host[kSettingTextSize] = "";
    char user[kSettingTextSize] = "";
    LStringLongTemplate<char> password;
    if (method == EmailSendMethod::kSmtpRelay) {
        ReadSettingString(kSettingsCurrentUser, kEmailSection, kEmailSmtpHost, "", host);
        ReadSettingString(kSettingsCurrentUser, kEmailSection, kEmailSmtpUserName, "", user);
        ReadEncipheredLongSetting(kEmailSection, kEmailSmtpPassword, &password);
        request.directFallback = ReadEmailFlag(kEmailSendDirect, true);
        request.useTls = ReadEmailFlag(kEmailUseTls);
    } else {
        request.directFallback = true;
        request.useTls = false;
    }
    std::string passwordText(password.Data() ? password.Data() : "", password.Length());
    request.smtpHost = host;
    request.userName = user;
    request.password = passwordText.c_str();
    request.busyRetries = 0;
    return SendEmailSmtp(ctx, &request);
}

KRSendEmailTask::KRSendEmailTask(LWindow* owner, const char* title, const LEmailMessage& message)
    : LTaskWorker(owner, title, 0), to_(message.to ? message.to : ""),
      subject_(message.subject ? message.subject : ""), body_(message.body ? message.body : ""),
      from_(message.from)
{
    for (uint64_t i = 0; message.attachments && i < message.attachmentCount; ++i)
        attachments_.emplace_back(message.attachments[i] ? message.attachments[i] : "");
}

void KRSendEmailTask::Run()
{
    std::vector<const char*> paths;
    for (const std::string& a : attachments_)
        paths.push_back(a.c_str());
    LEmailMessage message;
    message.to = to_.c_str();
    message.subject = subject_.c_str();
    message.body = body_.c_str();
    message.attachments = paths.empty() ? nullptr : paths.data();
    message.attachmentCount = paths.size();
    message.from = from_;
    result_ = SendEmailMessage(this, message);
}
