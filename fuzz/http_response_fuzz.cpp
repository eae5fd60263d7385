// libFuzzer target for the HTTP response reader: the input is what a server
// answers (status line, headers, body framed by Content-Length, chunks or
// nothing), sent over a socket pair whose far end then closes. The body read
// must fit the cap and be no longer than the input. Built like wave_file_fuzz
// (see fuzz/CMakeLists.txt).

#include "core/net/http_request.h"
#include "core/net/socket_connection.h"
#include "core/threads/task_context.h"
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <sys/socket.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // What one send into the pair's buffer surely takes; longer answers add nothing.
    if (size > 65536)
        size = 65536;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    int buffer = 1 << 18;
    setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = send(fds[1], data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);

    LNullTaskContext ctx;
    LSocketConnection c;
    c.fd = fds[0];
    LStringLongTemplate<char> response;
    // Odd first bytes read under a small cap, so the cap's edges are reached too.
    uint64_t cap = size && (data[0] & 1) ? 1000 : kHttpMemoryBodyLimit;
    int result = ReadHttpResponse(&ctx, &c, &response, cap);
    FUZZ_CHECK(result == 0 || result == 2);
    FUZZ_CHECK(response.Length() <= cap && response.Length() <= sent);
    return 0;
}
