#include "core/formats/zlib_library.h"

#include "core/settings/system_info.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

const char* const kZlibFunctionNames[kZlibFunctionCount] = {
    "deflateInit_", "deflate", "deflateEnd", "inflateInit_", "inflateInit2_", "inflate", "inflateEnd",
};

namespace {

std::atomic<const char*> g_libraryName{nullptr};

// The z_stream of the 64-bit library: 112 bytes, the size inflateInit2_ checks.
struct ZStream
{
    const unsigned char* nextIn;
    unsigned availIn;
    unsigned long totalIn;
    unsigned char* nextOut;
    unsigned availOut;
    unsigned long totalOut;
    const char* msg;
    void* state;
    void* zalloc;
    void* zfree;
    void* opaque;
    int dataType;
    unsigned long adler;
    unsigned long reserved;
};
static_assert(sizeof(ZStream) == 112, "z_stream layout of the 64-bit library");

constexpr int kZFinish = 4;
constexpr int kZStreamEnd = 1;
constexpr int kZOk = 0;
constexpr int kWindowBitsAnyHeader = 47;

using InflateInit2Fn = int (*)(ZStream*, int, const char*, int);
using InflateFn = int (*)(ZStream*, int);
using InflateEndFn = int (*)(ZStream*);

struct Library
{
    void* handle = nullptr;
    ~Library()
    {
        if (handle)
            dlclose(handle);
    }
};

} // namespace

void SetZlibLibraryNameForTesting(const char* name)
{
    g_libraryName = name;
}

bool InflateZlibOrGzip(const void* data, uint64_t length, LStringLongTemplate<char>* out)
{
    if (length > UINT32_MAX)
        return false;
    const char* name = g_libraryName.load();
    Library library;
    library.handle = dlopen(name ? name : kZlibLibraryName, RTLD_LAZY | RTLD_LOCAL);
    if (!library.handle)
        return false;
    void* functions[kZlibFunctionCount];
    for (size_t i = 0; i < kZlibFunctionCount; ++i) {
        functions[i] = dlsym(library.handle, kZlibFunctionNames[i]);
        if (!functions[i])
            return false;
    }
    auto inflateInit2 = reinterpret_cast<InflateInit2Fn>(functions[4]);
    auto inflate = reinterpret_cast<InflateFn>(functions[5]);
    auto inflateEnd = reinterpret_cast<InflateEndFn>(functions[6]);

    uint64_t capacity = 11 * length + 12;
    auto* block = static_cast<unsigned char*>(AllocateLimited(capacity));
    if (!block)
        return false;
    ZStream stream;
    std::memset(&stream, 0, sizeof stream);
    bool ok = false;
    if (inflateInit2(&stream, kWindowBitsAnyHeader, "1.2.8", int(sizeof stream)) == kZOk) {
        stream.nextIn = static_cast<const unsigned char*>(data);
        stream.availIn = unsigned(length);
        stream.nextOut = block;
        // The block is at most 11 x 4 GiB + 12; zlib counts in 32 bits.
        stream.availOut = capacity > UINT32_MAX ? UINT32_MAX : unsigned(capacity);
        ok = inflate(&stream, kZFinish) == kZStreamEnd;
        uint64_t produced = stream.totalOut;
        inflateEnd(&stream);
        LStringLongTemplate<char> decoded;
        if (ok)
            ok = decoded.AppendBytesLimited(block, produced);
        if (ok)
            *out = std::move(decoded);
    }
    free(block);
    return ok;
}
