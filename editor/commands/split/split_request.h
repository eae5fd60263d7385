#pragma once

// The split request: what to cut a document into and where the parts go. A
// batch script stores it for its split commands as a fixed 872-byte record,
// a file format (see kSplitRequestBlobSize).

#include "editor/filewindow/edit_document.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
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

// The run-time request. Its texts are whole; only the stored form below has
// fixed 260-byte fields.
struct KRSplitRequest
{
    uint32_t kind = 0;
    uint8_t saveToFiles = 1; // 0: the caller opens each part in a new window
    std::string folder;
    std::string baseName;
    std::string extension; // ".wav"; selects the writer
    int64_t intervalMs = 0;
    uint32_t partCount = 1;
    const BookmarkList* bookmarks = nullptr; // run time
    int32_t silenceMs = 0;
    signed char silenceThresholdDb = 0;
    KREditDocument* document = nullptr; // run time
    uint8_t byQuantity = 1;
    KRSplitRange* ranges = nullptr; // run time; the runner owns the list
    int64_t partLength = 0;         // run time: frames per fixed-length part
    uint32_t fixedPartCount = 0;    // run time
    platform::View* owner = nullptr;    // run time
};

// The stored request: 872 bytes, little-endian, as batch scripts have always
// kept it. Offsets: kind 0 (4 bytes), saveToFiles 4 (1), folder 5, baseName
// 265 and extension 525 (260 each, NUL-ended), intervalMs 792 (8), partCount
// 800 (4), silenceMs 816 (4), silenceThresholdDb 820 (1), byQuantity 832 (1);
// the places of the run-time fields (808, 824, 840, 848, 856, 864) hold zeros.
constexpr size_t kSplitRequestBlobSize = 872;
constexpr size_t kSplitStoredTextSize = 260;

// A request from stored bytes: false unless there are exactly 872. The
// run-time fields (never pointers or counts from a file) are cleared and the
// three texts end within their fields.
bool SplitRequestFromBlob(const void* data, size_t size, KRSplitRequest* out);
// The stored bytes of a request, its run-time fields zero. False, out
// untouched, when a text does not fit its field (259 bytes and the NUL).
bool SplitRequestToBlob(const KRSplitRequest& request, uint8_t out[kSplitRequestBlobSize]);
