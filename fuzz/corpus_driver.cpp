// Runs a fuzz target without a fuzzing engine: every file named (directories
// are read one level deep) goes through LLVMFuzzerTestOneInput, then, with
// --mutations N, N deterministic mutations of them (bit flips, absurd size
// fields, truncations, spliced chunks). Used where libFuzzer is not at hand,
// for instance in the GCC sanitizer build.
// With --keep FILE each input is written to FILE before it runs, so the one
// that stopped the run is at hand.
//   wave_file_fuzz [--mutations N] [--seed S] [--keep FILE] file-or-folder...
//
// Allocation bound: while one input runs, the bytes the target holds may grow
// by at most kBoundBase + kBoundFactor x the input's size; past that the run
// stops with a message, as a reader that sizes a buffer by a length field
// before checking it against the file would. The target's own code (the
// static libraries) allocates through the wrapped malloc family (linked with
// --wrap, see fuzz/CMakeLists.txt) and through operator new, both counted here.

#include <dirent.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" {
void* __real_malloc(size_t n);
void* __real_calloc(size_t count, size_t n);
void* __real_realloc(void* p, size_t n);
void __real_free(void* p);
int __real_posix_memalign(void** out, size_t alignment, size_t n);
void* __real_aligned_alloc(size_t alignment, size_t n);
}

namespace {

constexpr int64_t kBoundBase = int64_t(64) << 20;
constexpr int64_t kBoundFactor = 256;

std::atomic<int64_t> liveBytes{0};
// Live bytes at which the running input passes its bound; INT64_MAX outside a run.
std::atomic<int64_t> boundAt{INT64_MAX};
std::atomic<size_t> runningSize{0};

void Overrun(int64_t asked)
{
    boundAt.store(INT64_MAX); // the message itself may allocate
    fprintf(stderr,
            "allocation bound: asked for %lld bytes with %lld held, over %lld + %lld x %zu input bytes\n",
            static_cast<long long>(asked), static_cast<long long>(liveBytes.load()),
            static_cast<long long>(kBoundBase), static_cast<long long>(kBoundFactor), runningSize.load());
    abort();
}

// Checked before the allocation is made, so a hostile size never reaches the heap.
void Ask(size_t n)
{
    if (int64_t(n) < 0 || liveBytes.load(std::memory_order_relaxed) + int64_t(n) > boundAt.load())
        Overrun(int64_t(n));
}

void* Counted(void* p)
{
    if (p)
        liveBytes.fetch_add(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}

void Uncount(void* p)
{
    if (p)
        liveBytes.fetch_sub(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
}

void* NewBytes(size_t n)
{
    Ask(n);
    void* p = Counted(__real_malloc(n ? n : 1));
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* NewAligned(size_t n, std::align_val_t alignment)
{
    Ask(n);
    void* p = nullptr;
    if (__real_posix_memalign(&p, std::max(sizeof(void*), size_t(alignment)), n ? n : 1) != 0)
        throw std::bad_alloc();
    return Counted(p);
}

void DeleteBytes(void* p)
{
    Uncount(p);
    __real_free(p);
}

} // namespace

extern "C" {
void* __wrap_malloc(size_t n)
{
    Ask(n);
    return Counted(__real_malloc(n));
}
void* __wrap_calloc(size_t count, size_t n)
{
    if (n && count > SIZE_MAX / n)
        return nullptr;
    Ask(count * n);
    return Counted(__real_calloc(count, n));
}
void* __wrap_realloc(void* p, size_t n)
{
    Ask(n);
    int64_t old = p ? int64_t(malloc_usable_size(p)) : 0;
    void* q = __real_realloc(p, n);
    if (q || n == 0) {
        liveBytes.fetch_sub(old, std::memory_order_relaxed);
        Counted(q);
    }
    return q;
}
void __wrap_free(void* p)
{
    DeleteBytes(p);
}
int __wrap_posix_memalign(void** out, size_t alignment, size_t n)
{
    Ask(n);
    int result = __real_posix_memalign(out, alignment, n);
    if (result == 0)
        Counted(*out);
    return result;
}
void* __wrap_aligned_alloc(size_t alignment, size_t n)
{
    Ask(n);
    return Counted(__real_aligned_alloc(alignment, n));
}
}

void* operator new(size_t n)
{
    return NewBytes(n);
}
void* operator new[](size_t n)
{
    return NewBytes(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    try {
        return NewBytes(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept
{
    try {
        return NewBytes(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new(size_t n, std::align_val_t a)
{
    return NewAligned(n, a);
}
void* operator new[](size_t n, std::align_val_t a)
{
    return NewAligned(n, a);
}
// The nothrow aligned forms too: left to the runtime's own, what they give
// would come back through our delete, a mismatch the sanitizer stops on.
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try {
        return NewAligned(n, a);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try {
        return NewAligned(n, a);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    DeleteBytes(p);
}
void operator delete[](void* p) noexcept
{
    DeleteBytes(p);
}
void operator delete(void* p, size_t) noexcept
{
    DeleteBytes(p);
}
void operator delete[](void* p, size_t) noexcept
{
    DeleteBytes(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    DeleteBytes(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    DeleteBytes(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    DeleteBytes(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    DeleteBytes(p);
}

namespace {

bool ReadFile(const std::string& path, std::vector<uint8_t>& out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

void Collect(const std::string& path, std::vector<std::vector<uint8_t>>& corpus)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        DIR* dir = opendir(path.c_str());
        if (!dir)
            return;
        std::vector<std::string> names;
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.')
                names.push_back(path + "/" + e->d_name);
        closedir(dir);
        std::sort(names.begin(), names.end()); // the same order, the same mutations
        for (const std::string& n : names) {
            std::vector<uint8_t> bytes;
            if (stat(n.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ReadFile(n, bytes))
                corpus.push_back(std::move(bytes));
        }
        return;
    }
    std::vector<uint8_t> bytes;
    if (ReadFile(path, bytes))
        corpus.push_back(std::move(bytes));
}

const uint32_t kInteresting[] = {0,          1,          2,          3,          4,         8,
                                 15,         16,         17,         18,         40,        255,
                                 256,        8192,       8193,       196000,     200000,    0x7FFFFFFF,
                                 0x80000000, 0xFFFFFF01, 0xFFFFFFD9, 0xFFFFFFFE, 0xFFFFFFFF};

void Mutate(std::vector<uint8_t>& b, const std::vector<std::vector<uint8_t>>& corpus, std::mt19937& rng)
{
    auto pick = [&rng](size_t n) { return n ? size_t(rng() % n) : 0; };
    int steps = 1 + int(rng() % 4);
    for (int i = 0; i < steps; i++) {
        switch (rng() % 6) {
        case 0: // flip a bit
            if (!b.empty())
                b[pick(b.size())] ^= uint8_t(1u << (rng() % 8));
            break;
        case 1: // a random byte
            if (!b.empty())
                b[pick(b.size())] = uint8_t(rng());
            break;
        case 2: // a size or format field with a value readers trip over
            if (b.size() >= 4) {
                size_t at = pick(b.size() - 3) & ~size_t(1);
                uint32_t v = kInteresting[pick(std::size(kInteresting))];
                for (int k = 0; k < 4; k++)
                    b[at + size_t(k)] = uint8_t(v >> (8 * k));
            }
            break;
        case 3: // truncate
            b.resize(pick(b.size() + 1));
            break;
        case 4: { // splice a piece of another input in
            const std::vector<uint8_t>& other = corpus[pick(corpus.size())];
            if (other.empty())
                break;
            size_t from = pick(other.size());
            size_t len = 1 + pick(std::min<size_t>(64, other.size() - from));
            b.insert(b.begin() + ptrdiff_t(pick(b.size() + 1)), other.begin() + ptrdiff_t(from),
                     other.begin() + ptrdiff_t(from + len));
            break;
        }
        default: { // a chunk header with an absurd size
            static const char* ids[] = {"data", "fmt ", "LIST", "fact", "RIFF"};
            const char* id = ids[pick(5)];
            uint32_t v = kInteresting[pick(std::size(kInteresting))];
            uint8_t h[8] = {uint8_t(id[0]), uint8_t(id[1]),  uint8_t(id[2]),   uint8_t(id[3]),
                            uint8_t(v),     uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
            b.insert(b.begin() + ptrdiff_t(pick(b.size() + 1)), h, h + 8);
            break;
        }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    long mutations = 0;
    unsigned seed = 1;
    const char* keep = nullptr;
    std::vector<std::vector<uint8_t>> corpus;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--mutations") == 0 && i + 1 < argc)
            mutations = strtol(argv[++i], nullptr, 10);
        else if (strcmp(argv[i], "--keep") == 0 && i + 1 < argc)
            keep = argv[++i];
        else if (strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
            seed = unsigned(strtoul(argv[++i], nullptr, 10));
        else
            Collect(argv[i], corpus);
    }
    if (corpus.empty()) {
        fprintf(stderr, "no corpus files\n");
        return 2;
    }
    auto run = [keep](const std::vector<uint8_t>& input) {
        if (keep)
            std::ofstream(keep, std::ios::binary)
                .write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size()));
        runningSize.store(input.size());
        boundAt.store(liveBytes.load() + kBoundBase + kBoundFactor * int64_t(input.size()));
        LLVMFuzzerTestOneInput(input.data(), input.size());
        boundAt.store(INT64_MAX);
    };
    for (const std::vector<uint8_t>& input : corpus)
        run(input);
    std::mt19937 rng(seed);
    for (long i = 0; i < mutations; i++) {
        std::vector<uint8_t> b = corpus[rng() % corpus.size()];
        Mutate(b, corpus, rng);
        run(b);
    }
    printf("ran %zu corpus files and %ld mutations\n", corpus.size(), mutations);
    return 0;
}
