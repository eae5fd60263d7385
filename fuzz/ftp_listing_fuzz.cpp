// libFuzzer target for the LIST line parser: the input is a listing, cut into
// lines as the size query cuts them (259 bytes each). An accepted line gives
// a non-empty name of at most 259 bytes taken from the line; a refused one
// leaves the entry cleared; the same line always gives the same entry. The
// size and token readers run on every token of the line. Built like
// wave_file_fuzz (see fuzz/CMakeLists.txt).

#include "fuzz/fuzz_support.h"
#include "net/ftp/ftp_listing.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes = fuzz::Text(data, size);
    size_t start = 0;
    while (start <= bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start).substr(0, 259);
        line = line.substr(0, std::strlen(line.c_str())); // the caller's text ends at a NUL
        start = end + 1;

        LFtpListEntry entry;
        bool accepted = ParseListLine(line.c_str(), &entry);
        const char* nameEnd = static_cast<const char*>(std::memchr(entry.name, 0, sizeof(entry.name)));
        FUZZ_CHECK(nameEnd != nullptr);
        if (accepted) {
            FUZZ_CHECK(entry.name[0] != 0);
            FUZZ_CHECK(line.find(entry.name) != std::string::npos);
        } else {
            LFtpListEntry cleared;
            std::memset(&cleared, 0, sizeof(cleared));
            FUZZ_CHECK(std::memcmp(&entry, &cleared, sizeof(entry)) == 0);
        }
        LFtpListEntry again;
        FUZZ_CHECK(ParseListLine(line.c_str(), &again) == accepted);
        FUZZ_CHECK(std::memcmp(&entry, &again, sizeof(entry)) == 0);

        uint64_t position = 0;
        uint64_t length = 0;
        uint64_t tokens = 0;
        while (const char* token = NextListingToken(line.c_str(), line.size(), &length, &position)) {
            FUZZ_CHECK(token >= line.c_str() && token + length <= line.c_str() + line.size());
            FUZZ_CHECK(position <= line.size() || length == 0);
            uint64_t value = 0;
            ParseListingSize(token, length, &value);
            std::string word(token, length);
            LookupMonthName(word.c_str());
            FUZZ_CHECK(++tokens <= line.size() + 1);
            if (length == 0 && position >= line.size())
                break;
        }
        if (end == bytes.size())
            break;
    }
    return 0;
}
