#pragma once

// What the web links tell about the machine's network: the class of its
// private IPv4 address and a hardware address for the install id. Linux
// stands in for the system interfaces through getifaddrs.

#include "platform/net/local_address.h"

#include <cstdint>

// The class letter by the first byte: 1-126 "A", 128-191 "B", 192-223 "C",
// otherwise (0, 127, 224 and up) "".
const char* NetworkClassLetter(uint32_t addressNetworkOrder);

// The six bytes of the first non-loopback interface's hardware address in
// interface order; all zero when there is none.
void GetPrimaryHardwareAddress(uint8_t out[6]);
