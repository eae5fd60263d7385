#include "promo/survey/comment_report.h"

#include "core/net/tcp.h"
#include "core/settings/maker_hosts.h"
#include "core/threads/task_context.h"
#include "promo/promo_services.h"

#include <cstring>

namespace {

const char kHex[] = "0123456789ABCDEF";

void AppendEncoded(std::string* out, const char* text)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const unsigned char c = *p;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            std::strchr("!-._~", c)) {
            *out += char(c);
        } else {
            *out += '%';
            *out += kHex[c >> 4];
            *out += kHex[c & 15];
        }
    }
}

} // namespace

std::string MakeCommentReportBody(const char* comment)
{
    std::string body;
    body.reserve(8194);
    body = "software=Klangor&version=";
    body += kProgramVersion;
    body += "&report=COMMENT&text=COMMENT-";
    AppendEncoded(&body, comment ? comment : "");
    body += "&language=en&platform=Mac";
    PromoUrl usage;
    usage.AppendUsageStatistics();
    body += usage.Text();
    return body;
}

std::string MakeCommentReportHeader(const char* path, const char* host, size_t bodyLength)
{
    return std::string("POST ") + path + " HTTP/1.0\r\nHost: " + host +
           "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(bodyLength) + "\r\n\r\n";
}

bool SendCommentReport(const char* comment)
{
    if (!comment || std::strlen(comment) < kMinimumCommentBytes)
        return false;
    const std::string body = MakeCommentReportBody(comment);
    char reportHost[260];
    GetMakerHost(MakerHost::kReportHost, reportHost);
    const std::string address = std::string("http://") + reportHost + "/cgi-bin/report.exe";
    char host[260], path[2048];
    SplitHostAndPath(address.c_str(), host, path, sizeof path);
    LNullTaskContext none;
    int fd = -1;
    if (ConnectTcp(&none, &fd, host, kCommentReportTimeoutMs) != 0)
        return false;
    const std::string header = MakeCommentReportHeader(path, host, body.size());
    const bool sent = SendAllPlain(&none, fd, header.data(), header.size(), kCommentReportTimeoutMs) == 0 &&
                      SendAllPlain(&none, fd, body.data(), body.size(), kCommentReportTimeoutMs) == 0;
    CloseSocket(&fd);
    return sent;
}
