// libFuzzer target for the MOH decoder: every input is written to a file and
// opened (which decodes every part), then read and seeked.

#include "audio/io/moh/moh_file.h"
#include "fuzz/fuzz_sound_source.h"
#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The part files go to a private folder of the caches folder: keep that
    // in the scratch area, away from the user's own caches.
    static const bool cacheSet = [] {
        const char* home = fuzz::ScratchPath("moh_cache");
        atexit([] {
            const std::string home = fuzz::ScratchPath("moh_cache");
            rmdir((home + "/klangor").c_str());
            rmdir(home.c_str());
        });
        return setenv("XDG_CACHE_HOME", home, 1) == 0;
    }();
    (void)cacheSet;
    const char* path = fuzz::ScratchPath("moh_fuzz", ".moh");
    if (!fuzz::WriteScratch(path, data, size))
        return 0;
    LSoundSource s;
    OpenMohFile(s, path);
    fuzz::ReadAndSeek(s);
    return 0;
}
