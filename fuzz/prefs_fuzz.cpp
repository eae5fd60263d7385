// libFuzzer target for the preferences property-list file: the input is a
// domain's file; its keys and values are read through the cache, one value is
// set (a rewrite under the lock), and every key read before must keep its
// value unless the file was unreadable, in which case it is kept aside whole.
// The text parser alone also round-trips through the formatter. Built like
// wave_file_fuzz (see fuzz/CMakeLists.txt).

#include "fuzz/fuzz_support.h"
#include "platform/prefs/preferences.h"

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

namespace prefs = platform::prefs;

namespace {

const char kDomain[] = "fuzz.domain";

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
    static std::string file = [] {
        std::string folder = fuzz::ScratchPath("prefs_fuzz");
        mkdir(folder.c_str(), 0700);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        std::string path = prefs::DomainFile(kDomain);
        FUZZ_CHECK(path.rfind(folder, 0) == 0);
        atexit([] {
            std::string f = prefs::DomainFile(kDomain);
            unlink(f.c_str());
            unlink((f + ".damaged").c_str());
            unlink((f + ".lck").c_str());
            rmdir(f.substr(0, f.rfind('/')).c_str());
        });
        return path;
    }();
    std::string text = fuzz::Text(data, size);

    std::vector<std::pair<std::string, std::string>> parsed;
    if (prefs::ParsePropertyList(text, &parsed)) {
        std::vector<std::pair<std::string, std::string>> again;
        FUZZ_CHECK(prefs::ParsePropertyList(prefs::FormatPropertyList(parsed), &again));
        std::map<std::string, std::string> a(parsed.begin(), parsed.end()), b(again.begin(), again.end());
        FUZZ_CHECK(a == b);
    }

    const std::string aside = file + ".damaged";
    unlink(aside.c_str());
    if (!fuzz::WriteScratch(file.c_str(), data, size))
        return 0;
    bool readable = prefs::Synchronize(kDomain);
    std::map<std::string, std::string> before;
    for (const std::string& key : prefs::CopyKeyList(kDomain)) {
        std::optional<std::string> v = prefs::CopyValue(kDomain, key);
        FUZZ_CHECK(v.has_value());
        before[key] = *v;
    }
    if (!prefs::SetValue(kDomain, "fuzz.written", std::string("new value")))
        return 0;
    FUZZ_CHECK(prefs::Synchronize(kDomain));
    FUZZ_CHECK(prefs::CopyValue(kDomain, "fuzz.written") == std::optional<std::string>("new value"));
    if (readable) {
        for (const auto& kv : before)
            if (kv.first != "fuzz.written")
                FUZZ_CHECK(prefs::CopyValue(kDomain, kv.first) == kv.second);
    } else {
        FUZZ_CHECK(ReadAll(aside) == std::vector<uint8_t>(data, data + size));
    }
    return 0;
}
