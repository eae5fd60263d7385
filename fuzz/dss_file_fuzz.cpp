// libFuzzer target for the DSS parser: blocks, header counts and frames
// carried across blocks, on any input.

#include "audio/io/dictation/dss_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = fuzz::ScratchPath("dss_fuzz", ".ds2");
    if (!fuzz::WriteScratch(path, data, size))
        return 0;
    ParseDssFile(path);
    return 0;
}
