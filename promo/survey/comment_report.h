#pragma once

// The feedback form's comment report: a form body posted over HTTPS, the
// report host's certificate verified, to "/cgi-bin/report.exe" on the report
// host ("Servers"/"ReportHost"). No answer is read and nothing is shown; a
// comment shorter than 11 bytes is dropped. The whole exchange (connection,
// handshake, head and body) has one bound, kCommentReportTimeoutMs.

#include <cstdint>
#include <string>

inline constexpr size_t kMinimumCommentBytes = 11;
inline constexpr uint32_t kCommentReportTimeoutMs = 23194;

// "software=Klangor&version=24.62&report=COMMENT&text=COMMENT-<comment
// URL-encoded byte by byte>&language=en&platform=Mac<usage statistics>".
std::string MakeCommentReportBody(const char* comment);
std::string MakeCommentReportHeader(const char* path, const char* host, size_t bodyLength);

// True when the report was sent whole; blocks for the exchange.
bool SendCommentReport(const char* comment);
// The same on a thread of its own (the form's Submit): returns at once, true
// when a report was started.
bool StartCommentReport(const char* comment);
// Waits up to ms for the started reports to end; true when none is left.
bool WaitForCommentReports(uint32_t ms);
// On the way out: waits up to ms for the reports in flight (a report sent
// just before quitting still arrives), then tells those left to stop and
// waits up to kEndReportsMs for them; true when none is left.
inline constexpr uint32_t kEndReportsMs = 1000;
bool EndCommentReports(uint32_t ms = kCommentReportTimeoutMs);
