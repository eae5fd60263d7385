#include "editor/commands/split/split_request.h"

#include <cstring>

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

void ClearRunTimeFields(KRSplitRequest* request)
{
    request->bookmarks = nullptr;
    request->document = nullptr;
    request->ranges = nullptr;
    request->partLength = 0;
    request->fixedPartCount = 0;
    request->owner = nullptr;
}

} // namespace

bool SplitRequestFromBlob(const void* data, size_t size, KRSplitRequest* out)
{
    if (!data || size != kSplitRequestBlobSize)
        return false;
    std::memcpy(static_cast<void*>(out), data, kSplitRequestBlobSize);
    ClearRunTimeFields(out);
    out->folder[259] = 0;
    out->baseName[259] = 0;
    out->extension[259] = 0;
    return true;
}

void SplitRequestToBlob(const KRSplitRequest& request, uint8_t out[kSplitRequestBlobSize])
{
    KRSplitRequest copy;
    std::memcpy(static_cast<void*>(&copy), &request, kSplitRequestBlobSize);
    ClearRunTimeFields(&copy);
    std::memcpy(out, &copy, kSplitRequestBlobSize);
}
