// libFuzzer target for the HTTP response reader: the input is what a server
// answers (status line, headers, body framed by Content-Length, chunks or
// nothing), sent over a socket pair whose far end then closes. The body read
// must fit the cap and be no longer than the input. Built like wave_file_fuzz
// (see fuzz/CMakeLists.txt).

#include "core/net/http_request.h"
#include "core/net/socket_connection.h"
#include "core/threads/task_context.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // What one send into the pair's buffer surely takes; longer answers add nothing.
    if (size > 65536)
        size = 65536;
    size_t sent = 0;
    const int fd = fuzz::SocketWithBytes(data, size, &sent);
    if (fd < 0)
        return 0;

    LNullTaskContext ctx;
    LSocketConnection c;
    c.fd = fd;
    LStringLongTemplate<char> response;
    // Odd first bytes read under a small cap, so the cap's edges are reached too.
    uint64_t cap = size && (data[0] & 1) ? 1000 : kHttpMemoryBodyLimit;
    int result = ReadHttpResponse(&ctx, &c, &response, cap);
    FUZZ_CHECK(result == 0 || result == 2);
    FUZZ_CHECK(response.Length() <= cap && response.Length() <= sent);
    return 0;
}
