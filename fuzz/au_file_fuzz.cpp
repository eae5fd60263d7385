// libFuzzer target for the AU reader (".au" files and Audacity block files):
// every input is opened, read in full and seeked. Built like the other
// readers' targets (fuzz/CMakeLists.txt).

#include "audio/io/au/au_file.h"
#include "fuzz/fuzz_sound_source.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = fuzz::ScratchPath("au_fuzz", ".au");
    if (!fuzz::WriteScratch(path, data, size))
        return 0;
    LSoundSource s;
    OpenAuFile(s, path);
    fuzz::ReadAndSeek(s);
    return 0;
}
