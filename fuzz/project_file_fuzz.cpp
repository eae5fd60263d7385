// libFuzzer target for the project reader: every input is read as a project
// file and as an auto-save (the chunk layout or the old byte layout), which
// must never crash, hang or allocate what the file cannot hold. Built like
// the other readers' targets (fuzz/CMakeLists.txt).

#include "editor/projects/project_reader.h"
#include "editor/files/file_names.h"
#include "fuzz/fuzz_cache_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CacheFile(1, ".aud"); // embedded samples become caches
    const char* path = fuzz::ScratchPath("project_fuzz", ".krp");
    if (!fuzz::WriteScratch(path, data, size))
        return 0;
    for (bool autoSave : {false, true}) {
        KRProject project;
        ProjectLoadRequest request;
        request.path = path;
        request.project = &project;
        request.autoSave = autoSave;
        const int result = ReadProjectFile(nullptr, request);
        FUZZ_CHECK(result >= 0 && result <= 2);
        FUZZ_CHECK(project.documents.size() <= size);
    }
    return 0;
}
