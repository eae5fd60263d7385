/*
 * Asks the resolver for a domain's MX records and walks the raw reply by hand up to the first one.
 * The walk is separate from the query and needs only a buffer and its length. The name server
 * override is shared by all threads through two atomics, read anew for each query.
 */
#include "platform/net/mail_exchanger.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

#include <atomic>
#include <cstring>

namespace platform {

namespace {

// The answer buffer of the query; longer answers are walked as far as they fit.
constexpr int kAnswerSize = 512;

std::atomic<uint32_t> g_serverAddress{0};
std::atomic<uint16_t> g_serverPort{0};

uint16_t Read16(const unsigned char* p)
{
    // DNS numbers are big-endian: bytes 0x01 0x2C give 300.
    return uint16_t(p[0] << 8 | p[1]);
}

} // namespace

void SetMailExchangerNameServer(uint32_t address, uint16_t port)
{
    // The address goes in before the port, because a non-zero port is what switches the override
    // on: a query that sees the new port sees its address too.
    g_serverAddress = address;
    g_serverPort = port;
}

bool FirstMailExchangerInAnswer(const unsigned char* answer, size_t length, char host[260])
{
    if (!answer || length < HFIXEDSZ)
        return false;
    const unsigned char* end = answer + length;
    unsigned questions = Read16(answer + 4);
    unsigned answers = Read16(answer + 6);
    const unsigned char* p = answer + HFIXEDSZ;
    for (unsigned i = 0; i < questions; ++i) {
        int n = dn_skipname(p, end);
        // Checks that the name and the fixed fields after it (type and class, 4 bytes) are all
        // there before stepping over them.
        if (n < 0 || end - p < n + QFIXEDSZ)
            return false;
        p += n + QFIXEDSZ;
    }
    for (unsigned i = 0; i < answers; ++i) {
        int n = dn_skipname(p, end);
        if (n < 0 || end - p < n + RRFIXEDSZ)
            return false;
        p += n;
        unsigned type = Read16(p);
        // The fixed part of a record is type, class, time to live and data length, 2 + 2 + 4 + 2
        // bytes, which puts the length at offset 8.
        unsigned dataLength = Read16(p + 8);
        p += RRFIXEDSZ;
        if (size_t(end - p) < dataLength)
            return false;
        // MX data is a two-byte preference followed by the name, hence p + 2 below. Other records,
        // such as a CNAME ahead of the MX, are stepped over by their length.
        if (type == ns_t_mx && dataLength > 2) {
            char name[NS_MAXDNAME];
            // The name may point back into the message, but never past this record.
            if (dn_expand(answer, p + dataLength, p + 2, name, sizeof(name)) < 0)
                return false;
            size_t nameLength = std::strlen(name);
            if (nameLength > 259)
                nameLength = 259;
            std::memcpy(host, name, nameLength);
            host[nameLength] = 0;
            // The root name expands to an empty string, so a domain whose exchange is "." gives
            // false, with host set to empty.
            return nameLength > 0;
        }
        p += dataLength;
    }
    return false;
}

bool LookUpFirstMailExchanger(const char* domain, char host[260])
{
    struct __res_state state;
    // res_ninit expects a cleared state.
    std::memset(&state, 0, sizeof(state));
    if (res_ninit(&state) != 0)
        return false;
    uint16_t port = g_serverPort;
    if (port) {
        state.nscount = 1;
        state.nsaddr_list[0].sin_family = AF_INET;
        state.nsaddr_list[0].sin_port = htons(port);
        state.nsaddr_list[0].sin_addr.s_addr = g_serverAddress;
        state.retry = 1;
    }
    unsigned char answer[kAnswerSize];
    int n = res_nquery(&state, domain, ns_c_in, ns_t_mx, answer, sizeof(answer));
    // Closed before the result is looked at, so a failed query releases the state as well.
    res_nclose(&state);
    if (n <= 0)
        return false;
    // A truncated answer reports its whole length; only the buffer is there.
    size_t length = n > kAnswerSize ? size_t(kAnswerSize) : size_t(n);
    return FirstMailExchangerInAnswer(answer, length, host);
}

} // namespace platform
