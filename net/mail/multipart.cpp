#include "net/mail/multipart.h"

#include "core/text/text_utilities.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool HoldsHeaderBreaker(const char* text)
{
    return text && std::strpbrk(text, "\r\n\"") != nullptr;
}

bool Occurs(const char* content, size_t contentLength, const LStringLongTemplate<char>& boundary)
{
    if (!content)
        return false;
    std::string_view haystack(content, contentLength);
    return haystack.find(std::string_view(boundary.Text(), boundary.Length())) != std::string_view::npos;
}

// The boundary goes out unquoted in "boundary=%s", where only a token is
// safe: letters and digits need no quoting anywhere.
constexpr char kBoundaryAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

char RandomBoundaryChar()
{
    static const bool seeded = (SeedRandom(), true);
    (void)seeded;
    return kBoundaryAlphabet[std::rand() % (sizeof(kBoundaryAlphabet) - 1)];
}

uint64_t FileSize(const char* path)
{
    struct stat st;
    if (stat(path, &st) != 0 || st.st_size < 0)
        return 0;
    return uint64_t(st.st_size);
}

} // namespace

uint64_t FormatMultipartPart(const LMultipartField& field, const char* boundary,
                             LStringLongTemplate<char>* out)
{
    if (!field.name || !field.value)
        return 0;
    if (HoldsHeaderBreaker(field.name) || HoldsHeaderBreaker(field.contentType) ||
        (field.isFile && !field.dataLength && HoldsHeaderBreaker(field.value)))
        return 0;
    const char* type = field.contentType ? field.contentType : "";
    if (field.dataLength) {
        out->Format("--%s\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"dummy.dum\" \r\n"
                    "Content-Type: %s\r\n\r\n",
                    boundary, field.name, type);
        return out->Length() + field.dataLength + 2;
    }
    if (!field.isFile) {
        out->Format("--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s\r\n", boundary, field.name,
                    field.value);
        return out->Length();
    }
    uint64_t size = FileSize(field.value);
    out->Format(
        "--%s\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"%s\"\r\nContent-Type: %s\r\n\r\n",
        boundary, field.name, field.value, type);
    return out->Length() + size + 2;
}

void MakeBoundaryUnique(const char* content, size_t contentLength, LStringLongTemplate<char>* boundary)
{
    size_t start = boundary->Length();
    if (start >= kMaxBoundaryLength || !Occurs(content, contentLength, *boundary))
        return;
    std::string original(boundary->Text(), start);
    for (;;) {
        for (size_t n = start; n < kMaxBoundaryLength; ++n) {
            boundary->AppendChar(RandomBoundaryChar());
            if (!Occurs(content, contentLength, *boundary))
                return;
        }
        boundary->Assign(original.c_str());
    }
}

uint64_t MultipartBodyLength(uint64_t partsLength, const char* boundary)
{
    return partsLength + std::strlen(boundary) + 6;
}
