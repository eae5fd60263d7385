#pragma once

// The split request: what to cut a document into and where the parts go. Its
// 872 bytes are also what a batch script stores for its split commands, so
// the layout is a file format (little-endian; offsets checked below).

#include "editor/filewindow/edit_document.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace plat {
class View;
}

// One range to keep, in frames; nodes are 24 bytes in order.
struct KRSplitRange
{
    KRSplitRange* next = nullptr;
    int64_t start = 0;
    int64_t end = 0; // exclusive
};
static_assert(sizeof(KRSplitRange) == 24);

// Appends [start, end) after the last node of *head.
void AppendSplitRange(KRSplitRange** head, int64_t start, int64_t end);
void FreeSplitRanges(KRSplitRange** head);
uint32_t CountSplitRanges(const KRSplitRange* head);

enum : uint32_t
{
    kSplitAtSilences = 0,
    kSplitAtBookmarks = 1,
    kSplitFixedLength = 2,
    kSplitAutomatic = 3,
};

struct KRSplitRequest
{
    uint32_t kind = 0;
    uint8_t saveToFiles = 1; // 0: the caller opens each part in a new window
    char folder[260] = {};
    char baseName[260] = {};
    char extension[260] = {}; // ".wav"; selects the writer
    uint8_t pad0[7] = {};
    int64_t intervalMs = 0;
    uint32_t partCount = 1;
    uint8_t pad1[4] = {};
    const BookmarkList* bookmarks = nullptr; // run time
    int32_t silenceMs = 0;
    signed char silenceThresholdDb = 0;
    uint8_t pad2[3] = {};
    KREditDocument* document = nullptr; // run time
    uint8_t byQuantity = 1;
    uint8_t pad3[7] = {};
    KRSplitRange* ranges = nullptr; // run time; the runner owns the list
    int64_t partLength = 0;         // run time: frames per fixed-length part
    uint32_t fixedPartCount = 0;    // run time
    uint8_t pad4[4] = {};
    plat::View* owner = nullptr; // run time
};

static_assert(sizeof(void*) == 8 && std::endian::native == std::endian::little,
              "the stored request is the 64-bit little-endian layout");
static_assert(sizeof(KRSplitRequest) == 872);
static_assert(offsetof(KRSplitRequest, kind) == 0);
static_assert(offsetof(KRSplitRequest, saveToFiles) == 4);
static_assert(offsetof(KRSplitRequest, folder) == 5);
static_assert(offsetof(KRSplitRequest, baseName) == 265);
static_assert(offsetof(KRSplitRequest, extension) == 525);
static_assert(offsetof(KRSplitRequest, intervalMs) == 792);
static_assert(offsetof(KRSplitRequest, partCount) == 800);
static_assert(offsetof(KRSplitRequest, bookmarks) == 808);
static_assert(offsetof(KRSplitRequest, silenceMs) == 816);
static_assert(offsetof(KRSplitRequest, silenceThresholdDb) == 820);
static_assert(offsetof(KRSplitRequest, document) == 824);
static_assert(offsetof(KRSplitRequest, byQuantity) == 832);
static_assert(offsetof(KRSplitRequest, ranges) == 840);
static_assert(offsetof(KRSplitRequest, partLength) == 848);
static_assert(offsetof(KRSplitRequest, fixedPartCount) == 856);
static_assert(offsetof(KRSplitRequest, owner) == 864);

constexpr size_t kSplitRequestBlobSize = sizeof(KRSplitRequest);

// A request from stored bytes: false unless there are exactly 872. The
// run-time fields (never pointers or counts from a file) are cleared and the
// three texts ended within their fields.
bool SplitRequestFromBlob(const void* data, size_t size, KRSplitRequest* out);
// The stored bytes of a request, its run-time fields zero.
void SplitRequestToBlob(const KRSplitRequest& request, uint8_t out[kSplitRequestBlobSize]);
