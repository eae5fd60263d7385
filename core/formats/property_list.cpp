/*
 * Reads a property list into a tree of LPropertyListValue. ReadPropertyList picks the form; the
 * XML path parses the text into elements and converts them recursively with ReadXmlValue, while
 * the binary path lets BinaryPlist check the trailer and then follow object references from the
 * top object. Both recursions carry a depth that starts at 1 and is held to
 * kMaxPropertyListNesting. The public readers build into a local value and move it to the caller's
 * only after complete success, so a failed read leaves the caller's value untouched.
 */
#include "core/formats/property_list.h"

#include "core/formats/xml_document.h"
#include "core/settings/base64.h"
#include "core/text/utf_conversion.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

LPropertyListValue::LPropertyListValue() = default;
LPropertyListValue::LPropertyListValue(const LPropertyListValue&) = default;
LPropertyListValue::LPropertyListValue(LPropertyListValue&&) noexcept = default;
LPropertyListValue& LPropertyListValue::operator=(const LPropertyListValue&) = default;
LPropertyListValue& LPropertyListValue::operator=(LPropertyListValue&&) noexcept = default;
LPropertyListValue::~LPropertyListValue() = default;

// Scans in file order. The readers keep duplicate keys, so the first entry with a given key is the
// one found.
const LPropertyListValue* LPropertyListValue::Find(const char* key) const
{
    if (kind != kDictionary || !key)
        return nullptr;
    for (const auto& entry : entries)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

bool LPropertyListValue::GetInteger(int64_t* out) const
{
    if (kind == kInteger) {
        *out = integer;
        return true;
    }
    // The bounds sit just inside the int64_t range (about 9.22e18), since converting a double
    // beyond it is undefined. A date also lives in real but is refused here because its kind
    // differs.
    if (kind == kReal && std::isfinite(real) && real > -9.2e18 && real < 9.2e18) {
        *out = int64_t(real);
        return true;
    }
    return false;
}

bool ReadPropertyList(const uint8_t* data, size_t size, LPropertyListValue* out)
{
    if (!data || !out)
        return false;
    // Only six bytes are compared, so a binary list of another version still goes to the binary
    // reader, which refuses it, rather than being parsed as XML.
    if (size >= 8 && std::memcmp(data, "bplist", 6) == 0)
        return ReadBinaryPropertyList(data, size, out);
    return ReadXmlPropertyList(data, size, out);
}

// ---- XML form

namespace {

// The element's text (its text children, joined); false when it holds an element.
bool ElementText(const LXmlElement* e, std::string* out)
{
    out->clear();
    for (const LXmlElement* c = e->children; c; c = c->next) {
        // A comment counts as a named child too, so one inside a scalar element makes the read
        // fail.
        if (c->name)
            return false;
        if (c->text)
            out->append(c->text);
    }
    return true;
}

bool IsMarkup(const LXmlElement* e)
{
    // Comments, declarations and processing instructions.
    return e->name && (e->name[0] == '!' || e->name[0] == '?');
}

// Accepts decimal or 0x-prefixed hexadecimal with an optional sign, and blanks or tabs around it.
// The base is given explicitly, so 010 reads as ten and not as octal eight.
bool ParseXmlInteger(const std::string& text, int64_t* out)
{
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t')
        ++s;
    const bool negative = *s == '-';
    const char* digits = negative || *s == '+' ? s + 1 : s;
    int base = 10;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        base = 16;
    if (!*digits)
        return false;
    char* end = nullptr;
    errno = 0;
    // The two signs need different parsers: strtoll covers the range down to -2^63, while strtoull
    // takes values up to 2^64 - 1, so 18446744073709551615 is stored as -1. Overflow shows up
    // through errno, hence its reset above.
    if (negative) {
        const long long v = std::strtoll(s, &end, base);
        if (errno || end == s)
            return false;
        *out = v;
    } else {
        // Unsigned 64-bit values keep their bits.
        const unsigned long long v = std::strtoull(digits, &end, base);
        if (errno || end == digits)
            return false;
        *out = int64_t(v);
    }
    while (*end == ' ' || *end == '\t')
        ++end;
    return *end == 0;
}

bool ParseXmlReal(const std::string& text, double* out)
{
    if (text == "nan") {
        *out = NAN;
        return true;
    }
    if (text == "+infinity" || text == "infinity" || text == "-infinity") {
        *out = text[0] == '-' ? -INFINITY : INFINITY;
        return true;
    }
    const char* s = text.c_str();
    char* end = nullptr;
    *out = std::strtod(s, &end);
    // Fails on empty text and on anything left after the number.
    return end != s && *end == 0;
}

// "YYYY-MM-DDTHH:MM:SSZ" as seconds since 2001-01-01 UTC.
bool ParseXmlDate(const std::string& text, double* out)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, n = 0;
    // The %n is stored only once the Z has matched and does not count towards the six fields. n
    // therefore stays 0 when the Z is missing, and the size comparison rejects that as well as
    // trailing text. Second 60 is admitted for leap seconds.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &y, &mo, &d, &h, &mi, &s, &n) != 6 ||
        size_t(n) != text.size() || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60)
        return false;
    // Days from the civil date (proleptic Gregorian).
    const int yy = y - (mo <= 2);
    // Years are counted from March, which puts the leap day last, and grouped into eras of 400
    // years or 146097 days. For 2001-01-01, yy is 2000, era 5, yoe 0 and doy 306, so days becomes
    // 730485 + 306 - 719468 = 11323, and the result below is 0 seconds.
    const int era = (yy >= 0 ? yy : yy - 399) / 400;
    const int yoe = yy - era * 400;
    const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = int64_t(era) * 146097 + doe - 719468; // since 1970-01-01
    *out = double((days - 11323) * 86400 + h * 3600 + mi * 60 + s);
    return true;
}

// Fills out in place and may leave it half built on failure, so callers pass a fresh value and
// discard it when false comes back.
bool ReadXmlValue(const LXmlElement* e, int depth, LPropertyListValue* out)
{
    if (!e->name || depth > kMaxPropertyListNesting)
        return false;
    const std::string name = e->name;
    std::string text;
    if (name == "dict") {
        out->kind = LPropertyListValue::kDictionary;
        std::string key;
        bool haveKey = false;
        // Children must alternate between key and value; haveKey tells which one is due, with
        // markup skipped in either state.
        for (const LXmlElement* c = e->children; c; c = c->next) {
            if (IsMarkup(c))
                continue;
            if (!c->name)
                return false; // text between entries
            if (!haveKey) {
                if (std::strcmp(c->name, "key") != 0 || !ElementText(c, &key))
                    return false;
                haveKey = true;
                continue;
            }
            LPropertyListValue value;
            if (!ReadXmlValue(c, depth + 1, &value))
                return false;
            out->entries.emplace_back(key, std::move(value));
            haveKey = false;
        }
        // A key with no value after it fails the dictionary.
        return !haveKey;
    }
    if (name == "array") {
        out->kind = LPropertyListValue::kArray;
        for (const LXmlElement* c = e->children; c; c = c->next) {
            if (IsMarkup(c))
                continue;
            LPropertyListValue value;
            if (!c->name || !ReadXmlValue(c, depth + 1, &value))
                return false;
            out->items.push_back(std::move(value));
        }
        return true;
    }
    if (name == "true" || name == "false") {
        out->kind = LPropertyListValue::kBoolean;
        out->boolean = name == "true";
        return e->children == nullptr;
    }
    // From here on the element must be a scalar, whose content is plain text.
    if (!ElementText(e, &text))
        return false;
    if (name == "string") {
        out->kind = LPropertyListValue::kString;
        out->text = std::move(text);
        return true;
    }
    if (name == "integer") {
        out->kind = LPropertyListValue::kInteger;
        return ParseXmlInteger(text, &out->integer);
    }
    if (name == "real") {
        out->kind = LPropertyListValue::kReal;
        return ParseXmlReal(text, &out->real);
    }
    if (name == "date") {
        out->kind = LPropertyListValue::kDate;
        return ParseXmlDate(text, &out->real);
    }
    if (name == "data") {
        out->kind = LPropertyListValue::kData;
        // The alphabet is checked before decoding, so a stray character fails the read whatever
        // the decoder would do with it. The casts matter because the ctype functions are undefined
        // for negative char values.
        for (char c : text)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=' ||
                  std::isspace(static_cast<unsigned char>(c))))
                return false;
        LVector<uint8_t> bytes;
        Base64Decode(text.data(), text.size(), &bytes);
        // An empty data element is valid and leaves text empty.
        if (bytes.Count() > 0)
            out->text.assign(reinterpret_cast<const char*>(bytes.Data()), size_t(bytes.Count()));
        return true;
    }
    return false;
}

} // namespace

bool ReadXmlPropertyList(const uint8_t* data, size_t size, LPropertyListValue* out)
{
    if (!data || !out)
        return false;
    // The reader works on a terminated text; a NUL inside is malformed.
    if (std::memchr(data, 0, size))
        return false;
    std::string text(reinterpret_cast<const char*>(data), size);
    // Parse has its result checked through this buffer: a non-empty message means failure.
    char error[260] = {};
    LXmlReader reader(text.c_str(), error);
    LXmlElement root;
    LXmlElement::Parse(&root, &reader);
    if (error[0])
        return false;
    const LXmlElement* plist = nullptr;
    // Exactly one plist element may stand at the top level, and below it exactly one value; markup
    // around either is ignored.
    for (const LXmlElement* c = root.children; c; c = c->next) {
        if (IsMarkup(c))
            continue;
        if (!c->name || std::strcmp(c->name, "plist") != 0 || plist)
            return false;
        plist = c;
    }
    if (!plist)
        return false;
    const LXmlElement* top = nullptr;
    for (const LXmlElement* c = plist->children; c; c = c->next) {
        if (IsMarkup(c))
            continue;
        if (!c->name || top)
            return false;
        top = c;
    }
    LPropertyListValue value;
    if (!top || !ReadXmlValue(top, 1, &value))
        return false;
    *out = std::move(value);
    return true;
}

// ---- binary form

namespace {

// Decoder for one binary list. Read validates the trailer first, and the other methods rely on the
// sizes and table position it stored. File-supplied lengths are compared by subtraction or
// division instead of being added or multiplied first, so a huge value cannot wrap round and pass
// a bounds check.
class BinaryPlist
{
public:
    BinaryPlist(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Read(LPropertyListValue* out)
    {
        // Room for the 8-byte header and the 32-byte trailer, which also keeps size_ - 32 from
        // wrapping.
        if (size_ < 8 + 32 || std::memcmp(data_, "bplist00", 8) != 0)
            return false;
        const uint8_t* trailer = data_ + size_ - 32;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        count_ = BigEndian(trailer + 8, 8);
        const uint64_t top = BigEndian(trailer + 16, 8);
        tableAt_ = BigEndian(trailer + 24, 8);
        const uint64_t tableEnd = size_ - 32;
        // The order counts: offsetSize_ is known to be non-zero before the division, and tableAt_
        // to be no larger than tableEnd before the subtraction. The last test proves that the
        // whole offset table is in the file, which also bounds the allocation of active_.
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || count_ == 0 ||
            top >= count_ || tableAt_ < 8 || tableAt_ > tableEnd ||
            count_ > (tableEnd - tableAt_) / offsetSize_)
            return false;
        active_.assign(size_t(count_), false);
        // Objects may be shared: arrays of two references to the next array
        // would make 2^n values out of n objects. A tree larger than the file
        // could spell out is refused.
        budget_ = 4 * size_ + 64;
        return ReadObject(top, 1, out);
    }

private:
    // n is at most 8 at the calls here; a longer run would push its leading bytes out of the
    // result.
    static uint64_t BigEndian(const uint8_t* p, size_t n)
    {
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v = v << 8 | p[i];
        return v;
    }

    // Bytes [at, at + n) inside the objects, before the offset table.
    bool Fits(uint64_t at, uint64_t n) const { return at <= tableAt_ && n <= tableAt_ - at; }

    bool Offset(uint64_t object, uint64_t* at) const
    {
        // Keeps the table read below inside the offset table. The offset found must then point
        // past the header and before the table, so ReadAt can fetch the marker byte without a
        // check of its own.
        if (object >= count_)
            return false;
        *at = BigEndian(data_ + tableAt_ + object * offsetSize_, offsetSize_);
        return *at >= 8 && *at < tableAt_;
    }

    // The count of a container marker: its low nibble, or an integer object after it.
    bool Count(uint8_t marker, uint64_t* at, uint64_t* count) const
    {
        *count = marker & 0x0F;
        if (*count != 0x0F)
            return true;
        if (!Fits(*at, 1))
            return false;
        // A nibble of 15 means that an integer object with the real count follows. For marker 0x5F
        // with 0x10 0x14 after it, the count is 20 and at moves on by two bytes to the first
        // character.
        const uint8_t intMarker = data_[*at];
        if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3)
            return false;
        const uint64_t n = uint64_t(1) << (intMarker & 0x0F);
        if (!Fits(*at + 1, n))
            return false;
        *count = BigEndian(data_ + *at + 1, size_t(n));
        *at += 1 + n;
        return true;
    }

    // Every reference is followed through here, so the depth, budget and cycle checks cover the
    // whole tree. Offset has to run before active_ is indexed, as it establishes that object is in
    // range.
    bool ReadObject(uint64_t object, int depth, LPropertyListValue* out)
    {
        uint64_t at = 0;
        if (depth > kMaxPropertyListNesting || budget_ == 0 || !Offset(object, &at) || active_[size_t(object)])
            return false;
        --budget_;
        active_[size_t(object)] = true;
        const bool ok = ReadAt(at, depth, out);
        // The mark covers just the path from the top object down to this one. Clearing it lets
        // siblings share an object, while an object that contains itself is met with its mark
        // still set.
        active_[size_t(object)] = false;
        return ok;
    }

    bool ReadAt(uint64_t at, int depth, LPropertyListValue* out)
    {
        const uint8_t marker = data_[at++];
        const uint8_t low = marker & 0x0F;
        switch (marker >> 4) {
        // Only false (0x08) and true (0x09) are taken from this group; null and fill bytes fail.
        case 0x0:
            if (marker != 0x08 && marker != 0x09)
                return false;
            out->kind = LPropertyListValue::kBoolean;
            out->boolean = marker == 0x09;
            return true;
        case 0x1: {
            if (low > 4)
                return false;
            // The low nibble is a power of two: 0 to 4 stand for 1, 2, 4, 8 or 16 bytes. Shorter
            // integers are zero-extended, so the single byte 0xFF gives 255, and a negative result
            // needs at least 8 bytes.
            const uint64_t n = uint64_t(1) << low;
            if (!Fits(at, n))
                return false;
            out->kind = LPropertyListValue::kInteger;
            // A 16-byte integer: its low 64 bits.
            out->integer = int64_t(BigEndian(data_ + at + (n > 8 ? n - 8 : 0), size_t(n > 8 ? 8 : n)));
            return true;
        }
        case 0x2:
        case 0x3: {
            const bool date = marker >> 4 == 0x3;
            // A date has to be an 8-byte double; a real may be 4 or 8 bytes.
            if (date ? marker != 0x33 : (low != 2 && low != 3))
                return false;
            const uint64_t n = uint64_t(1) << low;
            if (!Fits(at, n))
                return false;
            const uint64_t bits = BigEndian(data_ + at, size_t(n));
            if (n == 4) {
                float f;
                const uint32_t b32 = uint32_t(bits);
                // The bits are copied, not converted: the integer holds the IEEE pattern of the
                // number.
                std::memcpy(&f, &b32, 4);
                out->real = f;
            } else {
                std::memcpy(&out->real, &bits, 8);
            }
            out->kind = date ? LPropertyListValue::kDate : LPropertyListValue::kReal;
            return true;
        }
        case 0x4:
        // Data and single-byte strings share a layout of count bytes, copied unchanged; just the
        // kind differs.
        case 0x5: {
            uint64_t count = 0;
            if (!Count(marker, &at, &count) || !Fits(at, count))
                return false;
            out->kind = marker >> 4 == 0x4 ? LPropertyListValue::kData : LPropertyListValue::kString;
            out->text.assign(reinterpret_cast<const char*>(data_ + at), size_t(count));
            return true;
        }
        case 0x6: {
            uint64_t count = 0;
            // The count is in 16-bit units. The division test comes first so that count * 2 cannot
            // overflow.
            if (!Count(marker, &at, &count) || count > tableAt_ / 2 || !Fits(at, count * 2))
                return false;
            // The extra zero unit is converted along with the text and terminates it, which the
            // assignment from a plain char pointer below depends on. Four bytes per code point is
            // the longest UTF-8 form.
            std::vector<uint16_t> units(size_t(count) + 1, 0);
            for (uint64_t i = 0; i < count; ++i)
                units[size_t(i)] = uint16_t(BigEndian(data_ + at + 2 * i, 2));
            std::vector<uint32_t> points(size_t(count) + 1, 0);
            UTF16ToUTF32(points.data(), units.data(), count + 1);
            std::vector<char> utf8(size_t(count) * 4 + 1, 0);
            UTF32ToUTF8(utf8.data(), points.data(), utf8.size());
            out->kind = LPropertyListValue::kString;
            out->text = utf8.data();
            return true;
        }
        case 0x8: {
            // A UID stores its byte count less one, so 0x81 is followed by two bytes. It has no
            // kind of its own and comes out as an integer.
            const uint64_t n = uint64_t(low) + 1;
            if (n > 8 || !Fits(at, n))
                return false;
            out->kind = LPropertyListValue::kInteger;
            out->integer = int64_t(BigEndian(data_ + at, size_t(n)));
            return true;
        }
        // Sets (0xC) are read like arrays and become kArray, in stored order.
        case 0xA:
        case 0xC: {
            uint64_t count = 0;
            if (!Count(marker, &at, &count) || count > tableAt_ / refSize_ || !Fits(at, count * refSize_))
                return false;
            out->kind = LPropertyListValue::kArray;
            for (uint64_t i = 0; i < count; ++i) {
                LPropertyListValue item;
                if (!ReadObject(BigEndian(data_ + at + i * refSize_, refSize_), depth + 1, &item))
                    return false;
                out->items.push_back(std::move(item));
            }
            return true;
        }
        case 0xD: {
            uint64_t count = 0;
            if (!Count(marker, &at, &count) || count > tableAt_ / (2 * refSize_) ||
                !Fits(at, count * 2 * refSize_))
                return false;
            out->kind = LPropertyListValue::kDictionary;
            // The key references all come before the value references. With three entries and
            // one-byte references, entry 1 takes its key from at + 1 and its value from at + 4.
            for (uint64_t i = 0; i < count; ++i) {
                LPropertyListValue key, value;
                if (!ReadObject(BigEndian(data_ + at + i * refSize_, refSize_), depth + 1, &key) ||
                    key.kind != LPropertyListValue::kString ||
                    !ReadObject(BigEndian(data_ + at + (count + i) * refSize_, refSize_), depth + 1, &value))
                    return false;
                out->entries.emplace_back(std::move(key.text), std::move(value));
            }
            return true;
        }
        // Unassigned marker groups fail the read instead of being skipped.
        default:
            return false;
        }
    }

    // Borrowed from the caller; the bytes must outlive the reader.
    const uint8_t* data_;
    uint64_t size_;
    uint8_t offsetSize_ = 0, refSize_ = 0;
    uint64_t count_ = 0, tableAt_ = 0;
    // Object visits still allowed; a shared object costs one for every reference followed.
    uint64_t budget_ = 0;
    // One flag per object, set while that object is being read.
    std::vector<bool> active_;
};

} // namespace

bool ReadBinaryPropertyList(const uint8_t* data, size_t size, LPropertyListValue* out)
{
    if (!data || !out)
        return false;
    LPropertyListValue value;
    BinaryPlist reader(data, size);
    if (!reader.Read(&value))
        return false;
    *out = std::move(value);
    return true;
}
