#pragma once

// Crash reports after the fact: finding our newest report, the bug-report
// page with the diagnostic data, the upload of the report to the crash-dump
// server (HTTPS, verified certificate, multipart form in 4096-byte blocks),
// the last-failure record, and the "-crashhandler" process job.

#include "core/text/formatter.h"

#include <cstdint>
#include <string>

class LTaskContext;

// The newest report of this program (the same executable and version) in
// the crash report folder; false when the newest examined entry does not
// qualify.
bool FindLatestCrashReport(std::string& out);

// "&memphys=%lu&cpu=%s&disp=%s".
void AppendSystemInfo(LFormatOutput* text);
void BuildSystemInfoParameter(char out[8193]);
// The encoded last-failure parameter; empty when none was recorded.
void BuildDebugRecordParameter(char out[260]);
void WriteDebugRecord(const char* id);

// The bug-report page for the diagnostic data (with the remote name of the
// report when one is sent), cut at 8192 characters.
void BuildBugReportURL(const char* dumpName, char out[8193]);
// "Mac_Klangor_<UTC date>-<UTC time>-NNNN.crash".
void MakeRemoteDumpName(int64_t now, char out[260]);

// Opens the bug page and, with a report, uploads and then deletes it. The
// task is the caller's progress context; null builds the progress window.
void UploadCrashReport(bool sendFile, LTaskContext* task = nullptr);
// Uploads one report file as "https://<CrashDumpServer>/minidumpupload";
// 0 done, 1 cancelled, 2 failed. The HTTP status is read but not acted on.
int UploadCrashReportFile(LTaskContext* task, const char* reportPath, const char* remoteName);

// The "-crashhandler" job: waits up to 60 s for a report at most 10 s old,
// asks the user and reports the bug. Exit status 0.
int RunCrashHandlerJob();

// The question after an abnormal termination (informative text).
inline constexpr const char* kCrashHandlerQuestion =
    "Oops! Klangor had an abnormal termination. Help us fix this problem by clicking 'Report Bug' "
    "below and entering a bug report for our developers.\r\n\r\nWe appreciate your help!";
// Tests shorten the 5-second pause between looks (ms).
void SetCrashReportPollIntervalForTesting(uint32_t ms);
