// libFuzzer target for the property-list reader (".aupreset" files): the
// input is read in whichever form its first bytes name and also as each form
// by force; a tree that was read is walked, and it never holds more values
// than the bound the reader keeps for shared objects nor nests past its
// limit. Built like wave_file_fuzz (see fuzz/CMakeLists.txt).

#include "core/formats/property_list.h"
#include "fuzz/fuzz_support.h"

#include <string>

namespace {

size_t Visit(const LPropertyListValue& v, int depth)
{
    FUZZ_CHECK(depth <= kMaxPropertyListNesting);
    size_t n = 1;
    int64_t i = 0;
    if (v.kind == LPropertyListValue::kInteger || v.kind == LPropertyListValue::kReal)
        FUZZ_CHECK(v.GetInteger(&i) || v.kind == LPropertyListValue::kReal);
    for (const auto& item : v.items)
        n += Visit(item, depth + 1);
    for (const auto& entry : v.entries) {
        // Keys of the binary form may hold a NUL, which a C string cannot ask for.
        FUZZ_CHECK(entry.first.find('\0') != std::string::npos || v.Find(entry.first.c_str()) != nullptr);
        n += Visit(entry.second, depth + 1);
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LPropertyListValue v;
    if (ReadPropertyList(data, size, &v))
        FUZZ_CHECK(Visit(v, 1) <= 4 * size + 64);
    LPropertyListValue x;
    if (ReadXmlPropertyList(data, size, &x))
        FUZZ_CHECK(Visit(x, 1) <= size);
    LPropertyListValue b;
    if (ReadBinaryPropertyList(data, size, &b))
        FUZZ_CHECK(Visit(b, 1) <= 4 * size + 64);
    return 0;
}
