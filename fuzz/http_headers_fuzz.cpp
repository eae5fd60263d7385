// libFuzzer target for the one reader of HTTP response headers that every
// request and download path uses: the input is a head (and whatever follows
// it) sent over a socket pair whose far end then closes. Names match in any
// case, so the same input with every header name in capitals must read the
// same; no field may hold more than the input gave.

#include "core/net/http_request.h"
#include "core/net/socket_connection.h"
#include "core/threads/task_context.h"
#include "fuzz/fuzz_support.h"

#include <string>

namespace {

struct Outcome
{
    int result = -1;
    LHttpHeaders headers;
};

Outcome Read(const std::string& bytes)
{
    Outcome o;
    const int fd = fuzz::SocketWithBytes(bytes.data(), bytes.size());
    if (fd < 0)
        return o;
    LNullTaskContext ctx;
    LSocketConnection c;
    c.fd = fd;
    o.result = ReadHttpHeaders(&ctx, &c, 1000, &o.headers);
    return o;
}

// Every header name (the bytes before a line's first colon) in capitals; a
// line that starts with a blank continues a value and stays as it is.
std::string NamesInCapitals(std::string text)
{
    bool inName = true;
    for (size_t i = 0; i < text.size(); ++i) {
        char& ch = text[i];
        if (ch == '\n')
            inName = i + 1 < text.size() && text[i + 1] != ' ' && text[i + 1] != '\t';
        else if (ch == ':')
            inName = false;
        else if (inName && i == 0 && (ch == ' ' || ch == '\t'))
            inName = false;
        else if (inName && ch >= 'a' && ch <= 'z')
            ch = char(ch - 'a' + 'A');
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        size = 65536; // what one send into the pair surely takes
    std::string input = fuzz::Text(data, size);
    Outcome a = Read(input);
    FUZZ_CHECK(a.result == 0 || a.result == 2);
    FUZZ_CHECK(a.headers.location.size() <= size);
    if (a.result == 0 && a.headers.hasLength)
        FUZZ_CHECK(input.find(':') != std::string::npos);

    Outcome b = Read(NamesInCapitals(input));
    FUZZ_CHECK(b.result == a.result);
    if (a.result == 0) {
        FUZZ_CHECK(b.headers.hasLength == a.headers.hasLength);
        FUZZ_CHECK(b.headers.contentLength == a.headers.contentLength);
        FUZZ_CHECK(b.headers.chunked == a.headers.chunked);
        FUZZ_CHECK(b.headers.compressed == a.headers.compressed);
        FUZZ_CHECK(b.headers.location == a.headers.location);
    }
    return 0;
}
