// libFuzzer target for the XML settings file: the input is the file; values
// are read, one is written through the locked rewrite, and every value found
// before must read the same afterwards (a damaged file is kept aside whole); a
// refused write leaves the file as it was.
// Built like wave_file_fuzz (see fuzz/CMakeLists.txt).

#include "core/settings/xml_settings.h"
#include "fuzz/fuzz_support.h"

#include <string>
#include <vector>

namespace {

const char* const kNames[][2] = {{"Fuzz", "Value"}, {"Fuzz", "Other"}, {"Library", "Folder"}, {"a", "b"}};

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        int c;
        while ((c = fgetc(f)) != EOF)
            bytes.push_back(uint8_t(c));
        fclose(f);
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = fuzz::ScratchPath("xml_settings_fuzz", ".xml");
    static const std::string aside = std::string(path) + ".damaged";
    static const std::string lock = std::string(path) + ".lck";
    static bool cleanup = [] {
        atexit([] {
            unlink(aside.c_str());
            unlink(lock.c_str());
        });
        return true;
    }();
    (void)cleanup;
    unlink(aside.c_str());
    if (!fuzz::WriteScratch(path, data, size))
        return 0;

    std::vector<std::string> before;
    for (const auto& n : kNames) {
        char out[260];
        ReadXmlSetting(path, n[0], n[1], "\x01missing", out);
        FUZZ_CHECK(memchr(out, 0, sizeof out));
        before.push_back(out);
    }
    if (!WriteXmlSetting(path, "Fuzz", "Written", "new value")) {
        // Refused: the file is as it was.
        FUZZ_CHECK(ReadAll(path) == std::vector<uint8_t>(data, data + size));
        FUZZ_CHECK(access(aside.c_str(), F_OK) != 0);
        return 0;
    }
    char out[260];
    ReadXmlSetting(path, "Fuzz", "Written", "", out);
    FUZZ_CHECK(strcmp(out, "new value") == 0);
    for (size_t i = 0; i < std::size(kNames); i++) {
        ReadXmlSetting(path, kNames[i][0], kNames[i][1], "\x01missing", out);
        // Names the forgiving reader made of damaged text are written as they
        // are and may read back as something else; a value that was there stays.
        if (before[i] != "\x01missing")
            FUZZ_CHECK(before[i] == out);
    }
    if (access(aside.c_str(), F_OK) == 0)
        FUZZ_CHECK(ReadAll(aside) == std::vector<uint8_t>(data, data + size));
    return 0;
}
