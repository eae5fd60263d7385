// libFuzzer target for the Layron project import: every input is the ".lyrp"
// SDF file of a project beside its ".ProjectData" folder of two float cache
// files (made once, "1.aud" and "2.aud"), imported as one of the three
// document types (the input's last byte picks it). What the import copies and
// renders goes to a private cache folder emptied after every input.

#include "editor/projects/layron_import.h"
#include "core/threads/task_context.h"
#include "editor/files/file_names.h"
#include "fuzz/fuzz_cache_folder.h"

#include <sys/stat.h>

#include <string>

namespace {

std::string Folder()
{
    const std::string folder = fuzz::ScratchPath("layron_fuzz");
    mkdir(folder.c_str(), 0700);
    const std::string data = folder + "/mix.lyrp.ProjectData";
    mkdir(data.c_str(), 0700);
    const float one[] = {0.5f, -0.25f, 1.0f, -1.0f, 0.125f, 0.0f, 0.75f, -0.5f};
    const float two[] = {0.25f, 0.25f, -0.75f, 0.5f};
    fuzz::WriteScratch((data + "/1.aud").c_str(), reinterpret_cast<const uint8_t*>(one), sizeof one);
    fuzz::WriteScratch((data + "/2.aud").c_str(), reinterpret_cast<const uint8_t*>(two), sizeof two);
    atexit([] { system(("rm -rf '" + std::string(fuzz::ScratchPath("layron_fuzz")) + "'").c_str()); });
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = Folder();
    fuzz::CacheFile(1, ".aud"); // sets the private cache folder
    const std::string caches = fuzz::ScratchPath("cache_folder");
    const std::string path = folder + "/mix.lyrp";
    if (!fuzz::WriteScratch(path.c_str(), data, size))
        return 0;
    {
        const uint32_t type = size ? data[size - 1] % 3 : 0;
        KRProject project;
        LayronImportRequest request;
        request.project = &project;
        request.path = path;
        request.type = type;
        // A MIDI clip renders through the synthesiser, fuzzed by its own target.
        request.renderMidi = false;
        fuzz::CancelAfterAsking task;
        const int result = ImportLayronProject(&task, request);
        FUZZ_CHECK(result >= 0 && result <= 2);
        FUZZ_CHECK(project.documents.size() <= size);
    }
    fuzz::RemoveFolderFiles(caches);
    return 0;
}
