/*
 * Picks a private IPv4 address from the interface list, turns it into a greeting name through the
 * resolver, and reads the kernel's route table for a default route. The greeting tries its sources
 * in order, and a looked-up name has to pass one character filter before it reaches the caller's
 * buffer. The look-ups may block while the resolver waits for an answer.
 */
#include "platform/net/local_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/route.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

bool IsPrivateIPv4Address(uint32_t addressNetworkOrder)
{
    uint32_t a = ntohl(addressNetworkOrder);
    return (a >> 24) == 10 || (a >> 20) == ((172u << 4) | 1) || (a >> 16) == ((192u << 8) | 168) ||
           (a >> 16) == ((169u << 8) | 254);
}

void GetPrivateIPv4Address(uint32_t* address)
{
    *address = 0;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        // An interface without an address is listed with a null ifa_addr.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET)
            continue;
        unsigned flags = it->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK) ||
            (flags & IFF_POINTOPOINT))
            continue;
        uint32_t a = reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr;
        if (IsPrivateIPv4Address(a)) {
            *address = a;
            break;
        }
    }
    freeifaddrs(list);
}

namespace {

// A name a server may be greeted with: host-name characters only, so nothing
// a resolver answers can add a line or a command.
bool TakeGreetingName(char out[260], const char* name)
{
    size_t n = std::strlen(name);
    if (n == 0 || n > 259)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = name[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '.' || c == '_';
        if (!ok)
            return false;
    }
    // Copied only once the whole name has passed, terminator included, so a refused name leaves
    // out untouched for the next source.
    std::memcpy(out, name, n + 1);
    return true;
}

} // namespace

void GetMailGreetingName(char out[260])
{
    uint32_t address = 0;
    GetPrivateIPv4Address(&address);
    if (address) {
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = address;
        char name[NI_MAXHOST];
        // NI_NAMEREQD makes the look-up fail when there is no name; otherwise it would answer with
        // the address as text, which the filter would accept.
        if (getnameinfo(reinterpret_cast<const sockaddr*>(&sin), sizeof(sin), name, sizeof(name), nullptr, 0,
                        NI_NAMEREQD) == 0 &&
            TakeGreetingName(out, name))
            return;
    }
    char host[256];
    if (gethostname(host, sizeof(host)) == 0) {
        // A host name that was cut to fit may come back without a terminator.
        host[sizeof(host) - 1] = 0;
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_flags = AI_CANONNAME;
        addrinfo* found = nullptr;
        if (getaddrinfo(host, nullptr, &hints, &found) == 0) {
            // The canonical name lives inside the list, so it is copied before the list is freed.
            bool taken = found && found->ai_canonname && TakeGreetingName(out, found->ai_canonname);
            freeaddrinfo(found);
            if (taken)
                return;
        }
    }
    std::strcpy(out, "127.0.0.1");
}

bool IsNetworkReachable()
{
    FILE* f = std::fopen("/proc/net/route", "re");
    if (!f)
        return false;
    char line[512];
    bool reachable = false;
    bool header = true;
    while (!reachable && std::fgets(line, sizeof(line), f)) {
        if (header) {
            header = false;
            continue;
        }
        char name[64];
        unsigned destination = 0, gateway = 0, flags = 0;
        // The first four columns are interface, destination, gateway and flags, the numbers in
        // hex. A zero destination reads the same in either byte order. A line that does not parse
        // leaves reachable false and the loop goes on.
        if (std::sscanf(line, "%63s %x %x %x", name, &destination, &gateway, &flags) == 4)
            reachable = destination == 0 && (flags & RTF_UP);
    }
    std::fclose(f);
    return reachable;
}
