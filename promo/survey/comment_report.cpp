#include "promo/survey/comment_report.h"

#include "core/net/http_request.h"
#include "core/net/socket_connection.h"
#include "core/net/tcp.h"
#include "core/settings/maker_hosts.h"
#include "core/threads/task_context.h"
#include "platform/system/signal_stack.h"
#include "promo/promo_services.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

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

namespace {

std::mutex gRunningLock;
std::condition_variable gRunningChanged;
int gRunning = 0;
std::atomic<bool> gEndReports{false};

// The report threads, joined once they have ended; none is left to run on
// while the process takes itself apart. Declared after the lock they use, so
// destroyed before it: a report still running at exit is told to stop and
// joined.
struct ReportThreads
{
    std::vector<platform::Thread> threads; // under gRunningLock
    ~ReportThreads()
    {
        gEndReports = true;
        for (platform::Thread& t : threads)
            if (t.joinable())
                t.join();
    }
} gThreads;

// Joins the threads when every report has ended (each ends right after its
// count goes down). Called without the lock held.
void JoinEndedReports()
{
    std::vector<platform::Thread> ended;
    {
        std::lock_guard<std::mutex> lock(gRunningLock);
        if (gRunning != 0)
            return;
        ended.swap(gThreads.threads);
    }
    for (platform::Thread& t : ended)
        t.join();
}

// Quiet, and told to stop when the program ends the reports still running.
class LReportTask : public LNullTaskContext
{
public:
    bool IsCancelled() override { return gEndReports.load(); }
};

uint32_t MsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? uint32_t(left.count()) : 0;
}

// The report over verified TLS, the whole exchange within one bound.
bool PostReport(const std::string& url, const std::string& header, const std::string& body)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCommentReportTimeoutMs);
    LHttpUrl address;
    if (!ParseHttpUrl(url.c_str(), &address) || !address.tls)
        return false;
    LReportTask none;
    LSocketConnection c;
    if (ConnectHttpUrl(&none, &c, address, MsLeft(deadline), MsLeft(deadline)) != kNetDone)
        return false;
    const bool sent = c.SendAll(&none, header.data(), header.size(), MsLeft(deadline)) == kNetDone &&
                      c.SendAll(&none, body.data(), body.size(), MsLeft(deadline)) == kNetDone;
    c.Close();
    return sent;
}

struct Report
{
    std::string url, header, body;
};

bool PrepareReport(const char* comment, Report* out)
{
    if (!comment || std::strlen(comment) < kMinimumCommentBytes)
        return false;
    out->body = MakeCommentReportBody(comment);
    char reportHost[260];
    GetMakerHost(MakerHost::kReportHost, reportHost);
    // The typed comment and the usage figures go only to the verified host.
    out->url = std::string("https://") + reportHost + "/cgi-bin/report.exe";
    char host[260], path[2048];
    SplitHostAndPath(out->url.c_str(), host, path, sizeof path);
    out->header = MakeCommentReportHeader(path, host, out->body.size());
    return true;
}

} // namespace

bool SendCommentReport(const char* comment)
{
    Report report;
    return PrepareReport(comment, &report) && PostReport(report.url, report.header, report.body);
}

bool StartCommentReport(const char* comment)
{
    // The settings are read here, on the caller's thread; the worker only talks.
    Report report;
    if (!PrepareReport(comment, &report))
        return false;
    JoinEndedReports();
    std::lock_guard<std::mutex> lock(gRunningLock);
    ++gRunning;
    gThreads.threads.push_back(platform::StartThread([report = std::move(report)] {
        PostReport(report.url, report.header, report.body);
        std::lock_guard<std::mutex> lock(gRunningLock);
        --gRunning;
        gRunningChanged.notify_all();
    }));
    return true;
}

bool WaitForCommentReports(uint32_t ms)
{
    {
        std::unique_lock<std::mutex> lock(gRunningLock);
        if (!gRunningChanged.wait_for(lock, std::chrono::milliseconds(ms), [] { return gRunning == 0; }))
            return false;
    }
    JoinEndedReports();
    return true;
}

bool EndCommentReports(uint32_t ms)
{
    if (WaitForCommentReports(ms))
        return true;
    // Past their own bound: told to stop, they end within a wait slice.
    gEndReports = true;
    const bool ended = WaitForCommentReports(kEndReportsMs);
    // One that still runs stays told to stop; the threads' owner joins it at exit.
    if (ended)
        gEndReports = false;
    return ended;
}
