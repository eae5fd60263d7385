// libFuzzer target for the check an opened file passes before a tag is
// written into it: the first input byte picks the extension (the order of
// file_tags_fuzz, whose seeds it shares), the rest is the file. No length in
// a chunk, block, page or frame may make it read past the bytes, and what it
// keeps as sound is never more than the file held.

#include "editor/files/source_tag_write_back.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kExtensions[] = {".wav", ".mp3", ".m4a", ".ogg", ".opus", ".flac", ".aiff"};
constexpr size_t kKinds = sizeof kExtensions / sizeof kExtensions[0];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    LSoundPayload payload;
    if (!ReadSoundPayload(data + 1, size - 1, kExtensions[data[0] % kKinds], &payload))
        return 0;
    size_t kept = 0;
    for (const std::string& piece : payload.pieces)
        if (piece.compare(0, 8, "granule ") != 0)
            kept += piece.size();
    if (kept > size - 1)
        abort();
    return 0;
}
