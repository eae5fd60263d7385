// libFuzzer target for the Audacity project import: every input is the
// ".aup" XML of a project beside a data folder "song_data" of two AU block
// files (made once, "e00010001.au" of floats and "e00020002.au" of 16-bit
// samples), imported as documents or (an odd last byte) opened as one sound
// through the open dispatch. What the import renders goes to a private cache folder emptied
// after every input.

#include "audio/io/open/open_sound_file.h"
#include "audio/io/au/au_file.h"
#include "editor/projects/aup_import.h"
#include "audio/stream/sound_source.h"
#include "editor/files/file_names.h"
#include "fuzz/fuzz_cache_folder.h"
#include "fuzz/fuzz_sound_source.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace {

void Block(const std::string& data, int n, uint32_t encoding, const std::string& samples)
{
    char sub[16], name[32];
    snprintf(sub, sizeof sub, "/e00/d%02x", n);
    snprintf(name, sizeof name, "/e00%02x%04x.au", n, n);
    mkdir((data + "/e00").c_str(), 0700);
    mkdir((data + sub).c_str(), 0700);
    std::string bytes = "dns.";
    for (uint32_t v : {44u, uint32_t(samples.size()), encoding, 44100u, 1u})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char(v >> (8 * i)));
    bytes += "AudacityBlockFile112" + samples;
    fuzz::WriteScratch((data + sub + name).c_str(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string Folder()
{
    const std::string folder = fuzz::ScratchPath("aup_fuzz");
    mkdir(folder.c_str(), 0700);
    const std::string data = folder + "/song_data";
    mkdir(data.c_str(), 0700);
    const float floats[] = {0.5f, -0.25f, 1.0f, -1.0f, 0.125f, 0.0f, 0.75f, -0.5f};
    Block(data, 1, 6, std::string(reinterpret_cast<const char*>(floats), sizeof floats));
    Block(data, 2, 3, std::string("\x10\x00\xf0\xff\x00\x40\x00\xc0", 8));
    LOpenStages stages = GetOpenStages();
    stages.au = OpenAuFile;
    stages.aup = OpenAupAsSound;
    SetOpenStages(stages);
    atexit([] { system(("rm -rf '" + std::string(fuzz::ScratchPath("aup_fuzz")) + "'").c_str()); });
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = Folder();
    fuzz::CacheFile(1, ".aud"); // sets the private cache folder
    const std::string caches = fuzz::ScratchPath("cache_folder");
    const std::string path = folder + "/song.aup";
    if (!fuzz::WriteScratch(path.c_str(), data, size))
        return 0;
    if (size == 0 || (data[size - 1] & 1) == 0) {
        KRProject project;
        AupImportRequest request;
        request.project = &project;
        request.path = path;
        fuzz::CancelAfterAsking task;
        const int result = ImportAupProject(&task, request);
        FUZZ_CHECK(result == 0 || result == 1 || result == 2);
        FUZZ_CHECK(project.documents.size() <= size);
    } else {
        LSoundSource sound;
        fuzz::CancelAfterAsking task;
        OpenAupAsSound(sound, &task, path.c_str());
        if (sound.Get() && sound->GetStatus() == kStreamOk && sound->GetChannels() > 0)
            fuzz::ReadAndSeek(sound);
    }
    fuzz::RemoveFolderFiles(caches);
    return 0;
}
