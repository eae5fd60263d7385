/*
 * Converts between character sets with iconv and turns text of unknown origin into UTF-8.
 * ConvertTextEncoding does one bounded conversion and reports whether all input went through.
 * MakeUnicodeText tries its readings in a fixed order, and the first that works fills out.
 * DecodeMacRoman links the two by sizing out's buffer for the longest possible result.
 */
#include "core/text/text_encoding.h"

#include "core/text/string_long.h"
#include "core/text/string_short.h"
#include "core/text/utf_conversion.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <strings.h>

namespace {

bool IsUTF8Name(const char* code)
{
    return code && (strcasecmp(code, "UTF-8") == 0 || strcasecmp(code, "UTF8") == 0);
}

// Cuts a UTF-8 text of n bytes back to the last complete character.
uint64_t CutToCharacterBoundary(const char* text, uint64_t n)
{
    uint64_t i = n;
    // Step back over continuation bytes to the lead byte of the last character.
    while (i > 0 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80)
        --i;
    // Continuation bytes alone show no character start to cut at, so the length is kept.
    if (i == 0)
        return n;
    unsigned char lead = static_cast<unsigned char>(text[i - 1]);
    uint64_t need = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // For "a" followed by E2 82, n is 3 and i stops at 2. E2 needs 3 bytes and has 2, so 1 is
    // returned and just "a" remains.
    return n - (i - 1) >= need ? n : i - 1;
}

bool IsValidUTF8(const char* text)
{
    return UTF8ValidPrefixLength(text) == std::strlen(text);
}

bool DecodeMacRoman(LStringLongTemplate<char>* out, const char* text)
{
    uint64_t n = std::strlen(text);
    // Every Mac Roman byte becomes at most three UTF-8 bytes.
    uint64_t size = n * 3 + 1;
    if (!out->Reserve(size))
        return false;
    bool ok = ConvertTextEncoding(out->Data(), text, size, "UTF-8", kMacRomanEncoding);
    // The conversion wrote straight into the buffer, so the string has to learn its length from
    // the text.
    out->SetLength(std::strlen(out->Data()));
    return ok;
}

} // namespace

bool ConvertTextEncoding(char* out, const char* text, uint64_t size, const char* toCode, const char* fromCode)
{
    if (!out || size == 0)
        return false;
    out[0] = 0;
    if (!text || !toCode || !fromCode)
        return false;
    iconv_t cd = iconv_open(toCode, fromCode);
    if (cd == iconv_t(-1))
        return false;
    char* in = const_cast<char*>(text);
    size_t inLeft = std::strlen(text) + 1;
    char* o = out;
    size_t outLeft = size;
    size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    bool complete = r != size_t(-1) && inLeft == 0;
    iconv_close(cd);
    uint64_t written = uint64_t(o - out);
    // A full buffer leaves no room for the terminator, so the last byte gives way. After a
    // complete UTF-8 conversion that byte is the converted zero; after a partial one it may belong
    // to a character, which is then removed whole.
    if (written >= size) {
        written = size - 1;
        if (!complete && IsUTF8Name(toCode))
            written = CutToCharacterBoundary(out, written);
    }
    out[written] = 0;
    return complete;
}

void MakeUnicodeText(LStringLongTemplate<char>* out, const char* text)
{
    // text must not lie in out's buffer, since this puts a NUL at its start.
    out->Clear();
    if (!text)
        return;
    if (IsValidUTF8(text)) {
        out->Assign(text);
        return;
    }
    // A text cut inside a character by a 259-byte field often loses only its tail.
    LStringShortTemplate<char> cut(text);
    uint64_t n = cut.Length();
    // Stops after the last ASCII byte: "abc" with a lone C3 behind it becomes "abc". A text
    // without ASCII leaves n at 0 and goes on to Mac Roman.
    while (n > 0 && static_cast<unsigned char>(cut.data[n - 1]) >= 0x80)
        --n;
    cut.data[n] = 0;
    if (n > 0 && IsValidUTF8(cut.data)) {
        out->Assign(cut.data);
        return;
    }
    if (DecodeMacRoman(out, text))
        return;
    if (n > 0 && DecodeMacRoman(out, cut.data))
        return;
    // A failed conversion may have left partial text in out.
    out->Clear();
}
