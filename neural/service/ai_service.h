#pragma once

// The client of the maker's AI processing service: one POST per call over
// HTTPS (TLS 1.2 or newer, the peer's certificate and host name verified),
// the whole answer read into memory. Connections race over the host's
// addresses and the winner is remembered per host in the settings section
// "TCPConnection": the host part of the URL holds the winning address,
// "_lastcheck" the time of the race and "_checkcount" how often in a row the
// same address won (0 to 3). While that record is fresh (302,400 s x
// 2^checkcount) the client connects directly instead of racing.
// Results: 0 a complete exchange (whatever the status), 1 cancelled, 2 failed.

#include "core/text/vector.h"

#include <cstdint>
#include <functional>
#include <netinet/in.h>

class LTaskContext;

constexpr uint32_t kAiServiceRaceMs = 60000;
constexpr int64_t kAiServiceRecordSeconds = 302400;
// Answers longer than this fail (2) rather than exhausting memory.
constexpr uint64_t kAiServiceAnswerLimit = 268435456;

// One address of the host: what the race records and where it connects.
struct LAiServiceAddress
{
    uint32_t address = 0; // IPv4, network byte order
    sockaddr_in connectTo{};
};
// Resolves a host into at most six addresses (count answered). The system's
// look-up unless a test installs its own; null restores the system's.
using LAiServiceResolver = std::function<uint64_t(const char* host, uint16_t port, LAiServiceAddress out[6])>;
void SetAiServiceResolver(LAiServiceResolver resolver);

// url: "https://host[:port]/path?query" (443 when no port is given). Any
// other scheme fails (2) before a connection is made.
int PostToAiService(LTaskContext* task, const char* url, const void* body, uint64_t bodyLength, uint32_t* status,
                    LVector<uint8_t>* response, uint32_t sendTimeoutMs, uint32_t receiveTimeoutMs);

// The base address of the service ("Settings"/"SeparationHost" when set, else
// "Servers"/"AiService"; an https address
// without a trailing '/').
void GetAiServiceBase(char out[260]);

// Quick reachability probe: a connection to one of two well-known web hosts
// ("Servers"/"ProbeHost1" within 750 ms, "Servers"/"ProbeHost2" within 250 ms).
bool IsInternetReachable();

// Stem separation by the service. A file is sent only when it holds 1 to
// kStemSeparationLimit bytes.
constexpr uint64_t kStemSeparationLimit = 62914560;

enum : uint32_t
{
    kStemDetailNone = 0,
    kStemDetailExchangeFailed = 1, // or a status other than 200
    kStemDetailTooLarge = 2,
    kStemDetailNoMemory = 3,
    kStemDetailNoData = 4, // missing, empty or short file, or an empty answer
    kStemDetailCancelled = 5,
};

bool CanSendForStemSeparation(const char* path);
// Posts the file to "<base>/stemseparator?stemop=<operation>" with time-outs
// of size + 15,000 ms. 0 done, 1 cancelled, 2 failed (detail says why; the
// failure is recorded as "SepNoData" or "SepProcF").
int RequestStemSeparation(LTaskContext* task, const char* path, int stemOperation, LVector<uint8_t>* response,
                          uint32_t* detail);
