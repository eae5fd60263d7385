#include "app/shell/network_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>

#include <cstring>

bool IsPrivateIPv4Address(uint32_t addressNetworkOrder)
{
    uint32_t a = ntohl(addressNetworkOrder);
    return (a >> 24) == 10 || (a >> 20) == ((172u << 4) | 1) || (a >> 16) == ((192u << 8) | 168) ||
           (a >> 16) == ((169u << 8) | 254);
}

const char* NetworkClassLetter(uint32_t addressNetworkOrder)
{
    uint32_t first = ntohl(addressNetworkOrder) >> 24;
    if (first >= 1 && first <= 126)
        return "A";
    if (first >= 128 && first <= 191)
        return "B";
    if (first >= 192 && first <= 223)
        return "C";
    return "";
}

void GetPrivateIPv4Address(uint32_t* address)
{
    *address = 0;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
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

void GetPrimaryHardwareAddress(uint8_t out[6])
{
    std::memset(out, 0, 6);
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET || (it->ifa_flags & IFF_LOOPBACK))
            continue;
        const sockaddr_ll* link = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
        if (link->sll_halen != 6)
            continue;
        bool zero = true;
        for (int i = 0; i < 6; ++i)
            zero = zero && link->sll_addr[i] == 0;
        if (!zero) {
            std::memcpy(out, link->sll_addr, 6);
            break;
        }
    }
    freeifaddrs(list);
}
