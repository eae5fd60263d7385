// libFuzzer target for the tag readers by file type: the first input byte
// picks the extension, the rest is the file. No length in a chunk, block,
// page, atom or tag may make a reader read past the file, allocate by its
// say or loop without end; the MP4 chunk-offset patcher runs over the same
// bytes as an ".m4a".

#include "audio/meta/tags/file_tags.h"
#include "audio/meta/tags/mp4_tags.h"
#include "audio/meta/tags/tag_set.h"
#include "fuzz/fuzz_support.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kExtensions[] = {".wav", ".mp3", ".m4a", ".ogg", ".opus", ".flac", ".aiff"};
constexpr size_t kKinds = sizeof kExtensions / sizeof kExtensions[0];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = [] {
        // Pictures found in the input are copied under the scratch folder.
        const char* tmp = getenv("TMPDIR");
        setenv("XDG_CACHE_HOME", tmp && *tmp ? tmp : "/tmp", 1);
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    const size_t kind = data[0] % kKinds;
    const std::string tag = std::string("file_tags_fuzz") + kExtensions[kind];
    const char* path = fuzz::ScratchPath(tag.c_str(), kExtensions[kind]);
    if (!fuzz::WriteScratch(path, data + 1, size - 1))
        return 0;
    {
        TagSet tags;
        ReadFileTags(&tags, path);
    }
    if (kind == 2)
        PatchChunkOffsets(path, 1000);
    return 0;
}
