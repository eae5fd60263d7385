#pragma once

// The HTTP client of the service calls. No connection reuse: every call
// opens a connection, writes one request, reads one response and closes.
// Results: 0 done, 1 cancelled, 2 failed. Request lines, hosts and header
// texts holding CR, LF (other than between header lines) or blanks where none
// belong are refused with 2 before anything is sent.

#include "core/net/tcp.h"

#include "core/text/string_long.h"
#include "core/text/vector.h"
#include "core/threads/task_context.h"

#include <cstddef>
#include <cstdint>
#include <string>

class LTaskContext;
struct LSocketConnection;

// An address taken apart: "HTTPS" in any case means TLS and port 443.
struct LHttpUrl
{
    bool tls = false;
    char host[260] = {}; // without port
    uint16_t port = 80;
    std::string target; // from the first "/" or "?", "/" when nothing follows the host
};
bool ParseHttpUrl(const char* url, LHttpUrl* out);
// Resolves the host, connects within connectMs and, for https, completes the
// TLS handshake (within handshakeMs); 0 done, 1 cancelled, 2 failed.
int ConnectHttpUrl(LTaskContext* ctx, LSocketConnection* c, const LHttpUrl& address, uint32_t connectMs,
                   uint32_t handshakeMs = kWaitForever);

// The number after "HTTP/1.x "; 0 when the line has no "HTTP/1.".
int ParseHttpStatusCode(const char* line);
// A Content-Length value: decimal digits, blanks around, 64 bits; false for anything else.
bool ParseContentLength(const char* text, uint64_t* length);
// What a response's header lines say about its body and where it moved to.
struct LHttpHeaders
{
    bool hasLength = false;
    uint64_t contentLength = 0;
    bool chunked = false;    // the last transfer coding is "chunked": it frames the body
    bool compressed = false; // gzip or deflate named as a transfer or content coding
    std::string location;
};
// One header line into out. Names match in any case and blanks around the
// value are skipped, as HTTP has it. False for a Content-Length that is not a
// number or that differs from an earlier one (the body's end would be a guess),
// and for a blank between a name and its colon, which readers split on
// differently.
bool TakeHttpHeaderLine(const char* line, LHttpHeaders* out);
// Reads the header lines of a response up to the empty one, all of them
// within headMs (or by the deadline, which may include the status line); a
// line that starts with a blank continues the one before (the old folding),
// joined by one blank. 0 done, 1 cancelled, 2 failed, a bad header (a line
// without "Name:" among them) or a head cut short. Every reader of response
// headers goes through here. A head of more than kMaxHttpHeadLines lines or
// kMaxHttpHeadBytes bytes fails: a server cannot hold the call line by line.
constexpr size_t kMaxHttpHeadLines = 128;
constexpr size_t kMaxHttpHeadBytes = 4 * kMaxLineLength; // a longest line and some
int ReadHttpHeaders(LTaskContext* ctx, LSocketConnection* c, uint32_t headMs, LHttpHeaders* out);
int ReadHttpHeaders(LTaskContext* ctx, LSocketConnection* c, const LNetDeadline& deadline, LHttpHeaders* out);
// The body the headers frame: chunks, a Content-Length, or bytes to the
// orderly end of the connection. More than cap bytes, a body that ends early
// or a refused growth fails it (2). The body is due within pieceMs and the
// time its length allows at a slow link's pace (for chunks, each chunk's
// size; to the end, the bytes already come): a trickle past that fails.
int ReadHttpBody(LTaskContext* ctx, LSocketConnection* c, const LHttpHeaders& headers,
                 LStringLongTemplate<char>* body, uint64_t cap, uint32_t pieceMs);
// The pace a body must keep: past its first wait, each byte may take
// 1/kHttpBodyMinBytesPerSecond s, so a server trickling it cannot hold the call.
constexpr uint64_t kHttpBodyMinBytesPerSecond = 1024;
uint64_t HttpBodyAllowanceMs(uint64_t bytes);
// Receives exactly n bytes by the deadline, however they are cut; total
// counts what came.
int ReceiveExactBy(LTaskContext* ctx, LSocketConnection* c, void* buffer, size_t n, size_t* total,
                   const LNetDeadline& deadline);
// A method, target or host: printable, no blanks, CR or LF.
bool IsSafeRequestToken(const char* text);
// Extra header lines joined by CR LF, each "Name: value", no trailing line break.
bool IsSafeHeaderText(const char* text);

// Response bodies read into memory end here unless the caller gives its own
// cap: a longer body, or growth the memory left cannot take, fails the
// request (2) with an empty response rather than ending the process.
constexpr uint64_t kHttpMemoryBodyLimit = 268435456;
// Appends a piece of such a body; false when it would pass the cap or the
// growth is refused (the body is then unchanged).
bool AppendHttpBody(LStringLongTemplate<char>* body, const void* bytes, uint64_t n, uint64_t cap);

// HTTP/1.1 request with a body from memory (body) or from a file (uploadPath,
// when body is null). Answers 0 for a 2xx status and 2 for any other, with
// the response body read all the same; a null response skips headers and body.
int HttpRequest(LTaskContext* ctx, const char* method, const char* url, const char* trailer,
                const char* extraHeaders, const char* uploadPath, const LStringLongTemplate<char>* body,
                LStringLongTemplate<char>* response, const char* contentType,
                uint64_t maxResponseBytes = kHttpMemoryBodyLimit);
// How long HttpRequest waits for the head of its answer, status line and
// headers together, from the end of the send: two minutes, as a server may
// work that long on an upload before it answers.
constexpr uint32_t kHttpAnswerHeadMs = 120000;
// The response part of HttpRequest over an open connection: status line and
// headers (both within headMs), then a Content-Length, chunked or unframed
// body into response (skipped when null). 0 for a 2xx status, 2 for any other
// or a bad answer; status (when given) receives the number, 0 before one was read.
int ReadHttpResponse(LTaskContext* ctx, LSocketConnection* c, LStringLongTemplate<char>* response,
                     uint64_t maxResponseBytes = kHttpMemoryBodyLimit, uint32_t headMs = kHttpAnswerHeadMs,
                     int* status = nullptr);
int HttpDelete(LTaskContext* ctx, const char* url, const char* trailer, const char* extraHeaders);

// HTTP/1.0 POST over TLS; the response body, framed as its headers say (the
// status is not examined), goes to response; a bad head or a body past 200 MB
// fails (2) with response empty.
int HttpPost(LTaskContext* ctx, const char* url, const char* body, LStringLongTemplate<char>* response,
             uint32_t timeoutMs, const char* contentType, const char* extraHeaders);

// HTTP/1.0 request over TLS with a byte body; the status number goes to
// status (it does not change the result) and the body to response.
int HttpRequestSimple(LTaskContext* ctx, const char* method, const char* url, const char* extraHeaders,
                      const void* body, size_t bodyLength, int* status, LVector<uint8_t>* response,
                      uint32_t sendTimeoutMs, uint32_t receiveTimeoutMs);

// HTTP/1.1 GET of a short text: the status line, ReadHttpHeaders and
// ReadHttpBody (chunks, a length or to the end; at most cap bytes). The
// connect, the send and the whole head (from the send) each within waitMs,
// the body by ReadHttpBody's rule; ctx's cancel ends any of the waits. TLS with a verified certificate for "https". 0 for a
// 2xx status with the body in body; 2 for another status (body empty) or a
// bad answer; 1 cancelled.
int HttpGet(LTaskContext* ctx, const char* url, LStringLongTemplate<char>* body, uint64_t cap, uint32_t waitMs);

// HTTP/1.0 GET storing the raw response (status line, headers, body),
// NUL-terminated, in buffer; at most size - 1 bytes are read. TLS with a
// verified certificate for "https", plain otherwise. 1 when cancelled; a
// failed connect or handshake 2; an answer cut short still gives 0.
int HttpGetToBuffer(LTaskContext* ctx, const char* url, char* buffer, size_t size, uint32_t timeoutMs);

bool IsValidEmailAddress(const char* text);
