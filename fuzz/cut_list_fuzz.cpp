// libFuzzer target for the edit list's stored form (rate, channels, flag and
// segment records): the input is read as a project would read it, then the
// list is measured, edited and copied. Built like wave_file_fuzz (see
// fuzz/CMakeLists.txt).

#include "audio/storage/cut_list.h"
#include "fuzz/fuzz_cache_folder.h"

#include <fcntl.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CacheFile(1, ".aud"); // the segments' references need a cache folder
    const char* path = fuzz::ScratchPath("cut_list_fuzz", ".bin");
    if (!fuzz::WriteScratch(path, data, size))
        return 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    LCutListAudio list;
    list.ReadBinary(fd);
    close(fd);
    FUZZ_CHECK(list.SegmentCount() <= size / 22);

    LSoundTime length = list.GetLength();
    FUZZ_CHECK(length >= 0);
    LCutListAudio copy(list);
    copy.DeleteRange(length / 3, length / 2);
    copy.InsertSilence(length / 4, 1000);
    copy.Crop(1, length);
    LCutListAudio part;
    list.CopyRangeTo(length / 5, length / 2, &part);
    list.Insert(length / 2, part);
    list.ScaleGain(0.5f);
    return 0;
}
