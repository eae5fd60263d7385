// libFuzzer target for the SDF chunk reader: the input is opened as a file of
// any type, every chunk is walked (containers to a fixed depth), read whole
// and as the small typed values, the trailer checked; then sdfdump's walk runs
// over the same file. Built like wave_file_fuzz (see fuzz/CMakeLists.txt).

#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_types.h"
#include "devtools/sdfdump/sdf_dump.h"
#include "fuzz/fuzz_support.h"

#include <fcntl.h>

#include <vector>

namespace {

void Walk(LSDFReader& r, LSDFChunkIterator& it, int depth, size_t inputSize)
{
    do {
        const LSDFChunk c = it.Current();
        if (c.type == kSDFContainer) {
            LSDFChunkIterator child;
            if (depth < 64 && r.BeginChildren(&child, c))
                Walk(r, child, depth + 1, inputSize);
            continue;
        }
        switch (c.id % 5) {
        case 0: {
            std::vector<uint8_t> data;
            if (r.ReadData(c, &data))
                FUZZ_CHECK(data.size() <= inputSize);
            break;
        }
        case 1: {
            uint32_t v;
            r.ReadUInt32(c, &v);
            break;
        }
        case 2: {
            uint64_t v;
            r.ReadUInt64(c, &v);
            break;
        }
        case 3: {
            static uint8_t record[LSDFReader::kFixedRecordSize];
            r.ReadFixedRecord(c, record);
            break;
        }
        default:
            r.Skip(c);
            break;
        }
    } while (r.Usable() && it.Next());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = fuzz::ScratchPath("sdf_fuzz", ".sdf");
    if (!fuzz::WriteScratch(path, data, size))
        return 0;
    {
        LFileHandle file(open(path, O_RDONLY | O_CLOEXEC));
        LBufferedFile buffered(file.Descriptor());
        LSDFReader r;
        uint32_t type = size >= 10 ? uint32_t(data[6] | data[7] << 8 | data[8] << 16 | uint32_t(data[9]) << 24) : 0;
        if (r.Open(&buffered, type)) {
            FUZZ_CHECK(r.Root().length <= size);
            LSDFChunkIterator it;
            if (r.BeginRoot(&it))
                Walk(r, it, 0, size);
            r.CheckTrailer();
        }
    }
    static FILE* sink = fopen("/dev/null", "w");
    DumpSdfFile(path, sink, sink);
    return 0;
}
