// libFuzzer target for the SWF tag records: every input is written to a
// file and read as a whole SWF file (header, then records to the end of the
// file) and as a bare record list; no length in it may make the reader read
// past the file, allocate by its say or recurse without bound.

#include "audio/io/ffmpeg/swf_tags.h"
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = fuzz::ScratchPath("swf_tags_fuzz", ".swf");
    if (!fuzz::WriteScratch(path, data, size))
        return 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    SwfFileHeader header;
    if (ReadSwfFileHeader(fd, &header)) {
        SwfTagList tags;
        ReadSwfFileTags(fd, tags);
    }
    lseek(fd, 0, SEEK_SET);
    SwfTagList list;
    ReadSwfTagList(fd, list);
    close(fd);
    return 0;
}
