// libFuzzer target for the JSON document parser: the input is parsed leniently
// (as the service clients do) and strictly, and the tree walked by member
// name and element. Built like wave_file_fuzz (see fuzz/CMakeLists.txt).

#include "core/formats/json_document.h"
#include "core/threads/task_context.h"
#include "fuzz/fuzz_support.h"

#include <string>

namespace {

// Counts the nodes; the tree can never hold more values than input bytes + 1.
size_t Visit(const LJsonValue& v, int depth)
{
    FUZZ_CHECK(depth <= kJsonMaxDepth + 1);
    size_t n = 1;
    if (v.type == kJsonNumber)
        (void)v.NumberAsDouble();
    if (v.type == kJsonString)
        (void)v.text.Length();
    for (const LJsonMember* m = v.members; m; m = m->next) {
        FUZZ_CHECK(memchr(m->name, 0, sizeof m->name));
        n += Visit(m->value, depth + 1);
        FUZZ_CHECK(v.FindMember(m->name));
    }
    for (uint64_t i = 0; i < v.ElementCount(); i++)
        n += Visit(v.Element(i), depth + 1);
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text = fuzz::Text(data, size);
    {
        LNullTaskContext ctx;
        LJsonParser parser;
        LJsonMember root;
        parser.Parse(&ctx, &root, text.c_str());
        FUZZ_CHECK(Visit(root.value, 0) <= 4 * size + 2);
    }
    {
        LJsonParser parser;
        LJsonMember root;
        if (parser.ParseStrict(&root, text.c_str()) == 0)
            FUZZ_CHECK(Visit(root.value, 0) <= 4 * size + 2);
        else
            FUZZ_CHECK(memchr(parser.error, 0, sizeof parser.error));
    }
    return 0;
}
