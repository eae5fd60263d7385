// A reader that trusts a length field, as a mistake would look: it allocates
// what bytes 1..4 (little-endian) ask for, through malloc when byte 0 is 'M'
// and through new[] otherwise. It exists to show that the corpus driver's
// allocation bound stops such a reader (fuzz/run_bound_check.sh).

#include <cstdint>
#include <cstdlib>

// Where the buffer goes, so the compiler cannot drop the allocation.
void* volatile held;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    uint32_t length =
        uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16 | uint32_t(data[4]) << 24;
    if (data[0] == 'M') {
        held = std::malloc(length);
        std::free(held);
    } else {
        held = new char[length];
        delete[] static_cast<char*>(held);
    }
    return 0;
}
