#pragma once

// One e-mail delivery's record and the message on the wire: the header
// block, the text part and Base64 attachments in Internet message format with
// MIME, written onto an SMTP connection after the server took DATA. Also the
// RFC 2047 header encoder and the Base64 line writer the SMTP login uses.
// Results: 0 done, 1 cancelled, 2 failed.

#include "core/text/string_long.h"

#include <cstddef>
#include <cstdint>
#include <string>

class LTaskContext;
struct LSocketConnection;

// The caller owns the strings; they live until the delivery returns.
struct LSmtpRequest
{
    const char* to = "";      // addresses separated by commas, blanks allowed after a comma
    const char* from = "";    // sender (the reply address); may be empty
    const char* subject = ""; // UTF-8
    const char* body = "";    // UTF-8; CR LF ends a line
    const char* const* attachments = nullptr;
    uint64_t attachmentCount = 0;
    const char* smtpHost = ""; // relay "host[:port]"; empty for direct delivery
    const char* userName = "";
    const char* password = "";
    bool directFallback = false; // deliver directly when the relay cannot be reached
    bool useTls = false;         // STARTTLS when the server offers it
    int32_t busyRetries = 0;     // restarts after busy replies; the caller sets 0
};

// Starting boundary of multipart/mixed messages.
constexpr const char* kMailBoundary = "gc0p4Jq0M2Yt08jU534c";

// "Tue, 05 Mar 2024 14:03:09 +0100": local time of t with its offset from UTC.
void FormatEmailDate(int64_t t, char out[64]);

// A header value as it may go out: unchanged when every byte is plain ASCII,
// else one "=?utf-8?q?...?=" word in which blanks, controls, '?', '_', '=',
// '"' and bytes from 0x80 are "=XX". CR and LF always force the encoded
// form, so they never reach a header line; with quotedParameter a '"' does
// too (the value goes between double quotes). At most 779 bytes are kept.
void EncodeHeaderWord(char out[780], const char* text, bool quotedParameter = false);

// The characters after the last '/' or '\' (at most 259).
void AttachmentFileName(const char* path, char out[260]);
// "audio/wav" for ".wav", "audio/mpeg" for ".mp3" (any case), with
// pdfType also "application/pdf" for ".pdf"; else "application/octet-stream".
const char* AttachmentContentType(const char* path, bool pdfType);

// An attachment opened for reading under a shared lock (waiting at most
// 1000 ms), with its size; closed by the destructor.
struct LAttachmentFile
{
    int fd = -1;
    uint64_t size = 0;
    LAttachmentFile() = default;
    LAttachmentFile(const LAttachmentFile&) = delete;
    LAttachmentFile& operator=(const LAttachmentFile&) = delete;
    ~LAttachmentFile();
    bool Open(const char* path);
};

// Opens every attachment of the request once; the first that cannot be
// opened, locked or sized is reported with its path and gives 2.
int CheckAttachmentsReadable(LTaskContext* ctx, const LSmtpRequest* request);

// The text as it goes out: CR LF kept, a lone CR or LF made CR LF, so no
// bare line end reaches the server (nor ends DATA early).
std::string NormalizeLineEnds(const char* text);

int SendBase64Lines(LTaskContext* ctx, LSocketConnection* connection, const void* data, size_t length);
int SendTextBody(LTaskContext* ctx, LSocketConnection* connection, const char* text);
int SendMimeMessage(LTaskContext* ctx, const LSmtpRequest* request, LSocketConnection* connection,
                    const char* sender);
