// A reader that trusts a length field, as a mistake would look: it allocates
// what bytes 1..4 (little-endian) ask for, by the route byte 0 names, and it
// exists to show that the corpus driver's allocation bound stops such a
// reader whichever way it allocates (fuzz/run_bound_check.sh):
//   M malloc, C calloc, R realloc, P posix_memalign, A aligned operator new[],
//   V std::vector, N (or anything else) operator new[],
//   G the length held as pieces of 4 KiB, each one well within the bound.

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

// Where the buffer goes, so the compiler cannot drop the allocation.
void* volatile held;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    uint32_t length =
        uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16 | uint32_t(data[4]) << 24;
    switch (data[0]) {
    case 'M':
        held = std::malloc(length);
        std::free(held);
        break;
    case 'C':
        held = std::calloc(length, 1);
        std::free(held);
        break;
    case 'R':
        held = std::realloc(std::malloc(16), length);
        std::free(held);
        break;
    case 'P': {
        void* p = nullptr;
        if (posix_memalign(&p, 64, length) == 0)
            std::free(p);
        held = p;
        break;
    }
    case 'A': {
        char* p = new (std::align_val_t(64)) char[length];
        held = p;
        ::operator delete[](p, std::align_val_t(64));
        break;
    }
    case 'V': {
        std::vector<uint8_t> v(length);
        held = v.data();
        break;
    }
    case 'G': {
        std::vector<void*> pieces;
        pieces.reserve(length / 4096 + 1);
        for (uint32_t n = 0; n < length / 4096; n++)
            pieces.push_back(std::malloc(4096));
        held = pieces.empty() ? nullptr : pieces.back();
        for (void* p : pieces)
            std::free(p);
        break;
    }
    default:
        held = new char[length];
        delete[] static_cast<char*>(held);
        break;
    }
    return 0;
}
