// libFuzzer target for the stock catalogue reader: the input is an
// "index.csv" as the server sends it, read from a cache folder of this
// process. Every folder and sound name handed on must be safe to join under
// the cache, and no more entries come out than the input has lines (long lines counted
// per 259 bytes). The
// input is descrambled too, as a downloaded ".ns" would be. Built like
// wave_file_fuzz (see fuzz/CMakeLists.txt).

#include "promo/stock/stock_catalogue.h"

#include "core/threads/task_context.h"
#include "fuzz/fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

struct CheckingSink : StockLoadSink
{
    uint64_t AddFolderItem(uint64_t, const std::string& name) override
    {
        if (!IsSafeStockName(name, true) || name.size() > 259)
            abort();
        return ++entries;
    }
    void AddSoundRow(uint64_t, const std::string&, const StockSoundLine& s, const char*) override
    {
        if (!IsSafeStockName(s.name, false) || s.name.size() > 259 || s.composer.size() > 259 ||
            s.publisher.size() > 259)
            abort();
        ++entries;
    }
    uint64_t entries = 0;
};

const std::string& CacheFolder()
{
    static const std::string folder = [] {
        const char* tmp = getenv("TMPDIR");
        std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/stock_fuzz_XXXXXX";
        if (!mkdtemp(t.data()))
            abort();
        static std::string keep;
        keep = t;
        atexit([] {
            unlink((keep + "/index.csv").c_str());
            unlink((keep + "/out.wav").c_str());
            rmdir(keep.c_str());
        });
        return t;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StockService service;
    service.baseUrl = "http://127.0.0.1:1/stock"; // never asked: the catalogue is cached
    service.cache = CacheFolder();
    const std::string index = service.cache + "/index.csv";
    FILE* f = fopen(index.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);

    CheckingSink sink;
    StockLoadRequest request;
    request.sink = &sink;
    LNullTaskContext task;
    if (LoadStockFolder(&task, service, request) != 0)
        abort();
    uint64_t lines = 1;
    for (size_t i = 0; i < size; ++i)
        lines += data[i] == '\n' || data[i] == '\r';
    // A line longer than 259 bytes may read as more than one.
    if (sink.entries > lines + size / 259)
        abort();

    const std::string out = service.cache + "/out.wav";
    unlink(out.c_str());
    const bool done = DescrambleStockFile(out.c_str(), index.c_str());
    if (done != (size >= kStockScrambleHeader))
        abort();
    return 0;
}
