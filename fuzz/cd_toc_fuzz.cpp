// libFuzzer target for a drive's READ TOC answer: a parsed table never holds
// more than 254 tracks, its lengths add up from the first start to the
// lead-out, and a refused answer leaves no tracks. Built like wave_file_fuzz
// (see fuzz/CMakeLists.txt).

#include "fuzz/fuzz_support.h"
#include "platform/system/cd_drive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::DiscToc toc;
    if (!platform::ParseReadTocAnswer(data, size, &toc)) {
        FUZZ_CHECK(toc.tracks.empty());
        return 0;
    }
    FUZZ_CHECK(toc.tracks.size() <= platform::kMaxTocTracks);
    uint64_t total = 0;
    for (const platform::DiscTocEntry& e : toc.tracks)
        total += e.length;
    if (!toc.tracks.empty())
        FUZZ_CHECK(total == uint64_t(toc.leadOut) - toc.tracks[0].start);
    return 0;
}
