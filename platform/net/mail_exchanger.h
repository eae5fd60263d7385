#pragma once

// The DNS question of direct mail delivery: the mail exchanger (MX record) of
// a domain, asked of the system's resolver.

#include <cstddef>
#include <cstdint>

namespace platform {

// The exchange name of the first MX record in the answer to an IN MX query
// for domain, whatever its preference. False when the query fails or the
// answer holds no MX record. host holds 260 bytes.
bool LookUpFirstMailExchanger(const char* domain, char host[260]);

// The same walk over an answer already received: the question entries are
// skipped and the first answer record of type MX gives the name. Every read
// stays within the length given.
bool FirstMailExchangerInAnswer(const unsigned char* answer, size_t length, char host[260]);

// Sends the queries to one IPv4 name server (address in network byte order,
// port in host order) instead of the system's configuration; port 0 goes
// back to the system's. For a test's own responder.
void SetMailExchangerNameServer(uint32_t address, uint16_t port);

} // namespace platform
