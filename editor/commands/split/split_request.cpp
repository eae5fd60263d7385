/*
 * Manages the linked list of split ranges and converts a split request to and from its fixed
 * stored record. Both conversions use the same byte offsets, so a change to one must be made in
 * the other. Each works on a local copy and writes to out only once nothing can be refused any
 * more.
 */
#include "editor/commands/split/split_request.h"

#include <cstring>

// Walks the link slots rather than the nodes, so an empty list needs no special case: the slot
// filled is then *head itself.
void AppendSplitRange(KRSplitRange** head, int64_t start, int64_t end)
{
    KRSplitRange** at = head;
    while (*at)
        at = &(*at)->next;
    *at = new KRSplitRange{nullptr, start, end};
}

void FreeSplitRanges(KRSplitRange** head)
{
    while (*head) {
        // Read before the delete, since the node is gone afterwards. *head ends up null, so a
        // second call does nothing.
        KRSplitRange* next = (*head)->next;
        delete *head;
        *head = next;
    }
}

uint32_t CountSplitRanges(const KRSplitRange* head)
{
    uint32_t n = 0;
    for (; head; head = head->next)
        ++n;
    return n;
}

namespace {

// The fields adjoin: 5 + 260 = 265 and 265 + 260 = 525.
constexpr size_t kFolderAt = 5, kBaseNameAt = 265, kExtensionAt = 525;

// Works byte by byte, so neither host byte order nor alignment matters: 68 03 00 00 (hex) reads as
// 0x368 = 872.
uint64_t GetLE(const uint8_t* at, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | at[i];
    return v;
}

void PutLE(uint8_t* at, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

// Stops after 259 bytes even when the field holds no NUL.
std::string GetText(const uint8_t* at)
{
    const char* text = reinterpret_cast<const char*>(at);
    return std::string(text, strnlen(text, kSplitStoredTextSize - 1));
}

} // namespace

bool SplitRequestFromBlob(const void* data, size_t size, KRSplitRequest* out)
{
    if (!data || size != kSplitRequestBlobSize)
        return false;
    const uint8_t* b = static_cast<const uint8_t*>(data);
    KRSplitRequest r;
    r.kind = uint32_t(GetLE(b, 4));
    r.saveToFiles = b[4];
    r.folder = GetText(b + kFolderAt);
    r.baseName = GetText(b + kBaseNameAt);
    r.extension = GetText(b + kExtensionAt);
    r.intervalMs = int64_t(GetLE(b + 792, 8));
    r.partCount = uint32_t(GetLE(b + 800, 4));
    r.silenceMs = int32_t(uint32_t(GetLE(b + 816, 4)));
    r.silenceThresholdDb = static_cast<signed char>(b[820]);
    r.byQuantity = b[832];
    *out = std::move(r);
    return true;
}

bool SplitRequestToBlob(const KRSplitRequest& request, uint8_t out[kSplitRequestBlobSize])
{
    // A text with an embedded NUL is refused because GetText would return it cut short.
    for (const std::string* text : {&request.folder, &request.baseName, &request.extension})
        if (text->size() >= kSplitStoredTextSize || text->find('\0') != std::string::npos)
            return false;
    // The zero fill supplies the NUL after each text, which the copies below leave out.
    uint8_t b[kSplitRequestBlobSize] = {};
    PutLE(b, request.kind, 4);
    b[4] = request.saveToFiles;
    std::memcpy(b + kFolderAt, request.folder.data(), request.folder.size());
    std::memcpy(b + kBaseNameAt, request.baseName.data(), request.baseName.size());
    std::memcpy(b + kExtensionAt, request.extension.data(), request.extension.size());
    PutLE(b + 792, uint64_t(request.intervalMs), 8);
    PutLE(b + 800, request.partCount, 4);
    PutLE(b + 816, uint32_t(request.silenceMs), 4);
    b[820] = uint8_t(request.silenceThresholdDb);
    b[832] = request.byQuantity;
    std::memcpy(out, b, sizeof b);
    return true;
}
