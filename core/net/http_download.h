#pragma once

// GET clients that fetch a resource into a file or into memory with progress
// reported to the task context (0 to 1). Results: 0 done, 1 cancelled, 2 failed.
// A download goes to a temporary file beside the target and replaces the
// target only when complete: a failed or cancelled download leaves no partial
// file and an existing file untouched.

#include "core/net/http_request.h"
#include "core/net/tcp.h"

#include "core/text/string_long.h"

#include <string>

class LTaskContext;

// Every download names its cap: a body past maxBytes (declared or as it
// comes), or one that would leave the target's volume with less than
// kDownloadFreeSpaceReserve free, fails (2) with a message through the task
// context and leaves no temporary behind.
constexpr uint64_t kDownloadFreeSpaceReserve = 64ull << 20;
// The status line and every header of HttpGetDownload's answer are due
// within this wait from the send, a redirect's included.
constexpr uint32_t kDownloadHeadMs = 30000;
// The same for HttpGet: its whole head within this wait from the send.
constexpr uint32_t kHttpGetHeadMs = 20000;

// TLS or plain by the scheme; query (without "?") and extra header lines are
// optional. With a response string the body is appended to it (memory mode:
// 0 only for a 2xx status, the body is read all the same; a body past
// maxResponseBytes, or one the memory left cannot take, gives 2 and an empty
// response); otherwise it is written to filePath, following one redirect
// when followRedirects is set, with maxResponseBytes as the download's cap.
int HttpGet(LTaskContext* ctx, const char* url, const char* query, const char* extraHeaders,
            const char* filePath, LStringLongTemplate<char>* response, int* status, bool followRedirects,
            uint64_t maxResponseBytes = kHttpMemoryBodyLimit);

// HTTP/1.0 GET into a file of at most maxBytes, following at most one
// redirect when asked.
int HttpGetDownload(LTaskContext* ctx, const char* url, const char* filePath, bool followRedirects,
                    uint64_t maxBytes);

// The address a Location value points to, seen from the requested URL
// (which counts as a folder). False when "../" climbs above the host.
bool ResolveRedirectLocation(const char* requested, const char* location, char out[260]);
// The same without the 259-byte limit for absolute locations; a relative one
// that would pass it is refused (false) rather than cut.
bool ResolveRedirectLocation(const char* requested, const char* location, std::string* out);
