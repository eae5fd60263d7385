#include "net/mail/mime_message.h"

#include "core/files/file_io.h"
#include "core/files/file_lock.h"
#include "core/net/socket_connection.h"
#include "core/settings/base64.h"
#include "core/text/formatter.h"
#include "core/threads/task_context.h"
#include "net/mail/multipart.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace {

constexpr uint32_t kHeaderSendMs = 20000;
constexpr uint32_t kLineSendMs = 30000;
constexpr size_t kHeaderBufferSize = 2048;
// One Base64 line of 76 characters holds 57 bytes.
constexpr size_t kLineBytes = 57;
// Lines read and sent together; the wire text is the same line by line.
constexpr size_t kLinesPerRead = 64;
constexpr size_t kLongLine = 701;
constexpr size_t kPieceLength = 700;

const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

uint64_t NowMs()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// At most 259 bytes, without CR and LF.
void CopyHeaderValue(char out[260], const char* text)
{
    size_t n = 0;
    for (size_t i = 0; text && text[i] && i < 259; ++i)
        if (text[i] != '\r' && text[i] != '\n')
            out[n++] = text[i];
    out[n] = 0;
}

int SendText(LTaskContext* ctx, LSocketConnection* c, const char* text, size_t length, uint32_t ms)
{
    return c->SendAll(ctx, text, length, ms);
}

// One line or piece with its dot-stuffing and, when asked, its CR LF.
int SendBodyPiece(LTaskContext* ctx, LSocketConnection* c, const char* piece, size_t length, bool lineEnd)
{
    std::string out;
    out.reserve(length + 3);
    if (length && piece[0] == '.')
        out += '.';
    out.append(piece, length);
    if (lineEnd)
        out += "\r\n";
    if (out.empty())
        return kNetDone;
    return SendText(ctx, c, out.data(), out.size(), kLineSendMs);
}

// A line without its CR LF; lineEnd tells whether one followed it.
int SendBodyLine(LTaskContext* ctx, LSocketConnection* c, const char* line, size_t length, bool lineEnd)
{
    while (length >= kLongLine) {
        size_t cut = kPieceLength;
        for (size_t i = kPieceLength - 1; i >= 1; --i)
            if (line[i] == ' ') {
                cut = i + 1;
                break;
            }
        int result = SendBodyPiece(ctx, c, line, cut, true);
        if (result != kNetDone)
            return result;
        line += cut;
        length -= cut;
    }
    return SendBodyPiece(ctx, c, line, length, lineEnd);
}

void ReportUnreadable(LTaskContext* ctx, const char* path)
{
    ShowMessageFormatted(ctx, "Unable to read the email attachment \"%s\".", path);
}

} // namespace

void FormatEmailDate(int64_t t, char out[64])
{
    time_t value = time_t(t);
    tm local{};
    localtime_r(&value, &local);
    long offset = local.tm_gmtoff;
    char sign = offset >= 0 ? '+' : '-';
    if (offset < 0)
        offset = -offset;
    char signText[2] = {sign, 0};
    FormatToBuffer(out, 64, "%s, %.2d %s 20%.2d %.2d:%.2d:%.2d %s%.2d%.2d", kDays[local.tm_wday % 7],
                   local.tm_mday, kMonths[local.tm_mon % 12], (local.tm_year + 1900) % 100, local.tm_hour,
                   local.tm_min, local.tm_sec, signText, int(offset / 3600), int((offset / 60) % 60));
}

void EncodeHeaderWord(char out[780], const char* text, bool quotedParameter)
{
    if (!text)
        text = "";
    bool encode = false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p >= 0x80 || *p == '\r' || *p == '\n' || (quotedParameter && *p == '"'))
            encode = true;
    if (!encode) {
        size_t n = std::strlen(text);
        if (n > 779)
            n = 779;
        std::memcpy(out, text, n);
        out[n] = 0;
        return;
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::string word = "=?utf-8?q?";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        unsigned char c = *p;
        if (c >= 33 && c <= 127 && c != '?' && c != '_' && c != '=' && c != '"') {
            word += char(c);
        } else {
            word += '=';
            word += kHex[c >> 4];
            word += kHex[c & 15];
        }
    }
    word += "?=";
    size_t n = word.size() > 779 ? 779 : word.size();
    std::memcpy(out, word.data(), n);
    out[n] = 0;
}

void AttachmentFileName(const char* path, char out[260])
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    size_t n = std::strlen(name);
    if (n > 259)
        n = 259;
    std::memcpy(out, name, n);
    out[n] = 0;
}

const char* AttachmentContentType(const char* path, bool pdfType)
{
    char name[260];
    AttachmentFileName(path, name);
    const char* dot = std::strrchr(name, '.');
    if (dot) {
        if (strcasecmp(dot, ".wav") == 0)
            return "audio/wav";
        if (strcasecmp(dot, ".mp3") == 0)
            return "audio/mpeg";
        if (pdfType && strcasecmp(dot, ".pdf") == 0)
            return "application/pdf";
    }
    return "application/octet-stream";
}

LAttachmentFile::~LAttachmentFile()
{
    if (fd >= 0)
        close(fd);
}

bool LAttachmentFile::Open(const char* path)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
    size = 0;
    fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (LockFileWithRetry(fd, LOCK_SH, kLockTimeoutSmallFile) != 0 || fstat(fd, &st) != 0 || st.st_size < 0 ||
        S_ISDIR(st.st_mode)) {
        close(fd);
        fd = -1;
        return false;
    }
    size = uint64_t(st.st_size);
    return true;
}

int CheckAttachmentsReadable(LTaskContext* ctx, const LSmtpRequest* request)
{
    if (!request->attachments)
        return kNetDone;
    for (uint64_t i = 0; i < request->attachmentCount; ++i) {
        const char* path = request->attachments[i] ? request->attachments[i] : "";
        LAttachmentFile file;
        if (!file.Open(path)) {
            ReportUnreadable(ctx, path);
            return kNetFailed;
        }
    }
    return kNetDone;
}

std::string NormalizeLineEnds(const char* text)
{
    std::string out;
    if (!text)
        return out;
    size_t n = std::strlen(text);
    out.reserve(n + n / 32 + 2);
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < n && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

int SendBase64Lines(LTaskContext* ctx, LSocketConnection* connection, const void* data, size_t length)
{
    if (!length)
        return kNetDone;
    LStringLongTemplate<char> text;
    Base64Encode(data, length, &text, kBase64NoLineBreaks);
    if (text.Length() < Base64EncodedLength(length, kBase64NoLineBreaks))
        return kNetFailed;
    // The lines go out together: the same bytes, one send.
    std::string lines;
    lines.reserve(size_t(text.Length() + text.Length() / 38 + 2));
    const char* p = text.Text();
    uint64_t left = text.Length();
    while (left) {
        size_t n = left < 76 ? size_t(left) : 76;
        lines.append(p, n);
        lines += "\r\n";
        p += n;
        left -= n;
    }
    return SendText(ctx, connection, lines.data(), lines.size(), kHeaderSendMs);
}

int SendTextBody(LTaskContext* ctx, LSocketConnection* connection, const char* text)
{
    static const char kHeader[] = "Content-Type: text/plain; charset=\"utf-8\"\r\n\r\n";
    int result = SendText(ctx, connection, kHeader, sizeof(kHeader) - 1, kHeaderSendMs);
    if (result != kNetDone || !text || !*text)
        return result;
    std::string body = NormalizeLineEnds(text);
    size_t at = 0;
    while (at < body.size()) {
        size_t end = body.find("\r\n", at);
        bool lineEnd = end != std::string::npos;
        if (!lineEnd)
            end = body.size();
        result = SendBodyLine(ctx, connection, body.data() + at, end - at, lineEnd);
        if (result != kNetDone)
            return result;
        at = lineEnd ? end + 2 : end;
    }
    return kNetDone;
}

int SendMimeMessage(LTaskContext* ctx, const LSmtpRequest* request, LSocketConnection* connection,
                    const char* sender)
{
    ctx->SetProgress(0.2);
    ctx->SetStatusText("Sending Message Text", 1);
    char date[64];
    FormatEmailDate(int64_t(time(nullptr)), date);
    char from[260], to[260], subject[260], encodedSubject[780];
    CopyHeaderValue(from, sender);
    CopyHeaderValue(to, request->to);
    CopyHeaderValue(subject, request->subject);
    EncodeHeaderWord(encodedSubject, subject);

    char header[kHeaderBufferSize];
    uint64_t length = FormatToBuffer(
        header, int32_t(sizeof(header)),
        "MIME-Version: 1.0\r\nFrom: %s\r\nTo: %s\r\nSubject: %s\r\nDate: %s\r\nX-Mailer: Klangor\r\n", from,
        to, encodedSubject, date);
    int result = SendText(ctx, connection, header, size_t(length), kHeaderSendMs);
    if (result != kNetDone)
        return result;
    if (!request->attachmentCount || !request->attachments)
        return SendTextBody(ctx, connection, request->body);

    const char* body = request->body ? request->body : "";
    LStringLongTemplate<char> boundary(kMailBoundary);
    MakeBoundaryUnique(body, std::strlen(body), &boundary);
    length = FormatToBuffer(header, int32_t(sizeof(header)), "Content-Type: %s; boundary=%s\r\n\r\n--%s\r\n",
                            "multipart/mixed", boundary.Text(), boundary.Text());
    result = SendText(ctx, connection, header, size_t(length), kHeaderSendMs);
    if (result == kNetDone)
        result = SendTextBody(ctx, connection, body);
    if (result != kNetDone)
        return result;
    ctx->SetProgress(0.3);
    ctx->SetStatusText("Sending Message Attachment(s)", 1);

    uint64_t count = request->attachmentCount;
    uint8_t buffer[kLineBytes * kLinesPerRead];
    for (uint64_t i = 0; i < count; ++i) {
        const char* path = request->attachments[i] ? request->attachments[i] : "";
        char name[260], encodedName[780];
        AttachmentFileName(path, name);
        EncodeHeaderWord(encodedName, name, true);
        length = FormatToBuffer(
            header, int32_t(sizeof(header)),
            "\r\n--%s\r\nContent-Type: %s; name=\"%s\"\r\nContent-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment; filename=\"%s\"\r\n\r\n",
            boundary.Text(), AttachmentContentType(path, false), encodedName, encodedName);
        result = SendText(ctx, connection, header, size_t(length), kHeaderSendMs);
        if (result != kNetDone)
            return result;
        // A part without its data would be delivered as if it were the file.
        LAttachmentFile file;
        if (!file.Open(path)) {
            ReportUnreadable(ctx, path);
            return kNetFailed;
        }
        if (!file.size)
            continue;
        double base = 0.3 + 0.6 * double(i) / double(count);
        double scale = 0.6 / double(count) / double(file.size);
        ctx->SetProgress(base);
        uint64_t lastUpdate = NowMs();
        uint64_t position = 0;
        while (position < file.size) {
            size_t want =
                file.size - position < sizeof(buffer) ? size_t(file.size - position) : sizeof(buffer);
            if (ReadFully(file.fd, buffer, want) != want) {
                ReportUnreadable(ctx, path);
                return kNetFailed;
            }
            result = SendBase64Lines(ctx, connection, buffer, want);
            if (result != kNetDone)
                return result;
            position += want;
            if (ctx->IsCancelled())
                return kNetCancelled;
            uint64_t now = NowMs();
            if (now - lastUpdate > 500) {
                lastUpdate = now;
                ctx->SetProgress(base + double(position) * scale);
            }
        }
    }
    length = FormatToBuffer(header, int32_t(sizeof(header)), "\r\n--%s--\r\n", boundary.Text());
    return SendText(ctx, connection, header, size_t(length), kHeaderSendMs);
}
