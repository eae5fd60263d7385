// libFuzzer target for the JSON path reader: the input is read into the
// look-up tree and every member, object and array position walked. Built like
// wave_file_fuzz (see fuzz/CMakeLists.txt).

#include "core/formats/json_tree.h"
#include "fuzz/fuzz_support.h"

#include <string>

namespace {

// Declared ahead because the two visitors call each other: an object visits its members, and a
// member visits its nested object and array entries. Each returns its own node plus all those
// below it.
size_t VisitObject(const LJsonTreeObject* o, int depth);

size_t VisitMember(const LJsonTreeMember* m, int depth)
{
    size_t n = 1;
    // The terminator must lie within the name array, since the name is later passed to FindMember
    // on its own, without a length.
    FUZZ_CHECK(memchr(m->name, 0, sizeof m->name));
    (void)m->text.Length();
    if (m->object)
        n += VisitObject(m->object, depth + 1);
    if (m->array) {
        uint64_t i = 0;
        for (const LJsonTreeObject* o = m->array->objects; o; o = o->next, i++) {
            FUZZ_CHECK(m->ObjectAt(i) == o);
            n += VisitObject(o, depth + 1);
        }
        // Here i equals the number of objects walked, so with two objects index 2 must give null.
        FUZZ_CHECK(m->ObjectAt(i) == nullptr);
        for (const LJsonTreeMember* q = m->array->members; q; q = q->next)
            n += VisitMember(q, depth + 1);
    }
    return n;
}

size_t VisitObject(const LJsonTreeObject* o, int depth)
{
    size_t n = 1;
    for (const LJsonTreeMember* m = o->members; m; m = m->next) {
        n += VisitMember(m, depth);
        // Checks only that something is found, not that it is m, so repeated names pass.
        FUZZ_CHECK(o->FindMember(m->name));
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text = fuzz::Text(data, size);
    const char* cursor = text.c_str();
    LJsonTreeObject root;
    LJsonTreeObject::Parse(&cursor, &root);
    FUZZ_CHECK(cursor >= text.c_str() && cursor <= text.c_str() + size);
    // The root counts as one node, so empty input leaves room for one more.
    FUZZ_CHECK(VisitObject(&root, 0) <= 4 * size + 2);
    root.FreeContents();
    return 0;
}
