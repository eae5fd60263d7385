#include "app/shell/network_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>

#include <cstring>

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
