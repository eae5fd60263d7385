#include "net/mail/gmail_send.h"

#include "core/net/http_request.h"
#include "core/net/tcp.h"
#include "core/settings/base64.h"
#include "core/settings/enciphered_setting.h"
#include "core/text/vector.h"
#include "core/threads/task_context.h"
#include "net/cloud/google_auth.h"
#include "net/mail/mime_message.h"
#include "net/mail/smtp_client.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

constexpr uint32_t kGmailPostMs = 240000;

std::string WithoutLineBreaks(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p)
        if (*p != '\r' && *p != '\n')
            out += *p;
    return out;
}

bool ReadWhole(int fd, std::string* out, uint64_t size)
{
    out->resize(size_t(size));
    size_t done = 0;
    while (done < size) {
        ssize_t got = read(fd, out->data() + done, size_t(size) - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

} // namespace

int BuildGmailMessage(LTaskContext* ctx, const LSmtpRequest* request, std::string* message)
{
    char subject[780];
    EncodeHeaderWord(subject, request->subject);
    std::string& m = *message;
    m = "To: " + WithoutLineBreaks(request->to) + "\nSubject: " + subject + "\n";
    bool multipart = request->attachmentCount != 0;
    if (multipart)
        m += "MIME-Version: 1.0\nContent-Type: multipart/mixed; "
             "boundary=\"boundarymixed\"\n\n--boundarymixed\n";
    m += "Content-Type: text/plain; charset=\"UTF-8\"\n\n";
    m += request->body ? request->body : "";
    for (uint64_t i = 0; multipart && request->attachments && i < request->attachmentCount; ++i) {
        const char* path = request->attachments[i] ? request->attachments[i] : "";
        char name[260], encodedName[780];
        AttachmentFileName(path, name);
        EncodeHeaderWord(encodedName, name, true);
        LAttachmentFile file;
        std::string bytes;
        if (!file.Open(path) || (file.size && !ReadWhole(file.fd, &bytes, file.size))) {
            ShowMessageFormatted(ctx, "Unable to read the email attachment \"%s\".", path);
            return kNetFailed;
        }
        if (bytes.empty())
            continue;
        LStringLongTemplate<char> encoded;
        Base64Encode(bytes.data(), bytes.size(), &encoded, 0);
        if (encoded.Length() < Base64EncodedLength(bytes.size(), 0))
            return kNetFailed;
        m += "\n\n--boundarymixed\nContent-Type: ";
        m += AttachmentContentType(path, true);
        m += "\nContent-Disposition: attachment; filename=\"";
        m += encodedName;
        m += "\"\nContent-Transfer-Encoding: base64\n\n";
        m.append(encoded.Text(), size_t(encoded.Length()));
        m += "\n\n";
    }
    if (multipart)
        m += "--boundarymixed--";
    return kNetDone;
}

std::string GmailRawValue(const std::string& message)
{
    LStringLongTemplate<char> encoded;
    Base64Encode(message.data(), message.size(), &encoded, kBase64NoPadding | kBase64NoLineBreaks);
    std::string raw(encoded.Text(), size_t(encoded.Length()));
    for (char& c : raw) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    return raw;
}

std::string GmailSendUrl()
{
    return "https://" + GoogleApiHostPort() + "/gmail/v1/users/me/messages/send";
}

int SendEmailGmailApi(LTaskContext* ctx, const LSmtpRequest* request)
{
    if (!request->smtpHost || std::strcmp(request->smtpHost, kGmailSmtpHost) != 0)
        return kNetFailed;
    ctx->BeginIndeterminateProgress();
    ctx->SetStatusText("Validating Credentials", 1);
    if (!request->to || !*request->to) {
        ctx->ShowMessage("No recipients listed to receive email.");
        return kNetFailed;
    }
    ctx->SetStatusText("Creating Email", 1);
    LStringLongTemplate<char> token;
    ReadEncipheredLongSetting(kGmailAuthSection, "AccessToken", &token);
    std::string message;
    int result = BuildGmailMessage(ctx, request, &message);
    if (result != kNetDone)
        return result;
    std::string body = "{\"raw\":\"" + GmailRawValue(message) + "\"}";
    message.clear();
    ctx->SetStatusText("Sending Email", 1);
    std::string headers =
        std::string("Content-Type: application/json\r\nAuthorization: Bearer ") + token.Text();
    LSubTaskContext post(ctx, 0.0, 0.1);
    int status = 0;
    LVector<uint8_t> response;
    result = HttpRequestSimple(&post, "POST", GmailSendUrl().c_str(), headers.c_str(), body.data(),
                               body.size(), &status, &response, kGmailPostMs, kGmailPostMs);
    if (result != kNetDone)
        return result;
    if (status < 200 || status > 299)
        return kNetFailed;
    std::string_view answer(reinterpret_cast<const char*>(response.Data()), size_t(response.Count()));
    if (answer.empty() || answer.find("SENT") != std::string_view::npos)
        return kNetDone;
    return kNetFailed;
}
