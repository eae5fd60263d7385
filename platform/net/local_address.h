#pragma once

// What this machine looks like on the network: its private IPv4 address, the
// name it greets mail servers with, and whether a default route exists.

#include <cstdint>

// The first IPv4 address (network byte order) of an interface that is up and
// running, neither loopback nor point-to-point, in 10/8, 172.16/12,
// 192.168/16 or 169.254/16; 0 when there is none.
void GetPrivateIPv4Address(uint32_t* address);

// True for an address in one of the private ranges above.
bool IsPrivateIPv4Address(uint32_t addressNetworkOrder);

// The name of the mail greeting: the reverse look-up of the private address,
// else the canonical name of the host name, else "127.0.0.1". out holds 260
// bytes; only letters, digits, '-', '.' and '_' are kept from a looked-up name
// (the greeting goes out as a command line), else the next source is used.
void GetMailGreetingName(char out[260]);

// True when the routing table holds a default route (destination 0.0.0.0)
// that is up.
bool IsNetworkReachable();
