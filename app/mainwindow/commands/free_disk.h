#pragma once

// The free space an edit of a document may grow into.

#include <cstdint>

class KREditDocument;

// Free bytes on the volume of the cache folder the document's audio is kept
// in (GetFreeDiskSpace, so the tests' probe answers); kFreeSpaceUnknown when
// the query fails.
uint64_t GetFreeDiskBytesForDocument(const KREditDocument* document);
