#pragma once

// The free space an edit of a document may use: the volume of the
// document's folder, or the working folder for a document not saved yet.

#include <cstdint>

class KREditDocument;

// Free bytes; kFreeSpaceUnknown (audio/analysis/cache_retention.h) when the
// volume cannot be asked. The probe that tests set answers here too.
uint64_t GetFreeDiskBytesForDocument(const KREditDocument* document);
