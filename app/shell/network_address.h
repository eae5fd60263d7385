#pragma once

// What the web links tell about the machine's network: the class of its
// private IPv4 address and a hardware address for the install id. Linux
// stands in for the system interfaces through getifaddrs.

#include <cstdint>

// The first IPv4 address (network byte order) of an interface that is up and
// running, neither loopback nor point-to-point, in 10/8, 172.16/12,
// 192.168/16 or 169.254/16; 0 when there is none.
void GetPrivateIPv4Address(uint32_t* address);

// The class letter by the first byte: 1-126 "A", 128-191 "B", 192-223 "C",
// otherwise (0, 127, 224 and up) "".
const char* NetworkClassLetter(uint32_t addressNetworkOrder);

// True for an address in one of the private ranges above.
bool IsPrivateIPv4Address(uint32_t addressNetworkOrder);

// The six bytes of the first non-loopback interface's hardware address in
// interface order; all zero when there is none.
void GetPrimaryHardwareAddress(uint8_t out[6]);
