// libFuzzer target for the XML document reader: the input is parsed (with and
// without kept blanks), written back, parsed again and written again. The two
// written texts must agree but for blanks (kept blanks of mixed content gain
// the writer's line breaks on each save), so what the reader understood
// survives a save; this holds for texts read without complaint.
// Built like wave_file_fuzz (see fuzz/CMakeLists.txt).

#include "core/formats/xml_document.h"
#include "fuzz/fuzz_support.h"

#include <string>

namespace {

std::string ParseAndWrite(const char* text, uint8_t preserveSpace, int indent, bool* clean)
{
    char error[260] = {};
    LXmlReader reader(text, error);
    LXmlElement root;
    root.preserveSpace = preserveSpace;
    LXmlElement::Parse(&root, &reader);
    FUZZ_CHECK(memchr(error, 0, sizeof error));
    *clean = !error[0];
    std::string out;
    for (LXmlElement* e = root.children; e; e = e->next)
        LXmlElement::Write(e, &out, indent);
    return out;
}

std::string WithoutBlanks(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            out.push_back(c);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text = fuzz::Text(data, size);
    for (uint8_t preserve = 0; preserve < 2; preserve++) {
        bool clean = false;
        std::string once = ParseAndWrite(text.c_str(), preserve, preserve ? 0 : -1, &clean);
        bool cleanAgain = false;
        std::string twice = ParseAndWrite(once.c_str(), preserve, preserve ? 0 : -1, &cleanAgain);
        // Names the reader makes of damaged text (blanks, quotes, '<' inside)
        // are written as they are, so only clean documents must come back.
        if (clean) {
            FUZZ_CHECK(cleanAgain);
            FUZZ_CHECK(WithoutBlanks(once) == WithoutBlanks(twice));
        }
    }
    return 0;
}
