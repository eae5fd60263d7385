#pragma once

// Helpers the Dropbox client's files share: reply reading and the request on
// a connection of its own.

#include "core/text/string_long.h"

#include <cstdint>
#include <string>

class LTaskContext;
class LJsonValue;
struct LJsonMember;

namespace dropbox_internal {

// At most 259 bytes of text into out[260].
void CopyText259(char* out, const LStringLongTemplate<char>& text);
// {"cursor":cursor}: the body that asks a listing's next page.
LStringLongTemplate<char> CursorBody(const char* cursor);
// A reply parsed with the parser's positioned message through ctx.
int ParseReply(LTaskContext* ctx, const LStringLongTemplate<char>& reply, LJsonMember* root);
// One POST on a connection of its own (HTTP/1.0, TLS by the scheme): the
// header lines, then length bytes read from fd in blocks, each after a
// cancellation test, reported to blockProgress up to 0.9. The reply (when
// given) is read whatever the status, which goes to status (0 when none
// arrived). 0 for a 2xx status.
int SendOnOwnConnection(LTaskContext* ctx, const std::string& url, const std::string& headerLines,
                        uint64_t length, int fd, LTaskContext* blockProgress,
                        LStringLongTemplate<char>* reply, int* status);

} // namespace dropbox_internal
