/*
 * Turns the text of SVG attributes into numbers, colours, matrices and ids, and supplies the
 * matrix arithmetic that transform lists need. Number text is first delimited by a scan over
 * IsSvgNumberChar and then converted by ConvertNumber, so the scans decide where a number ends.
 * ParseNumberList serves both rgb colours and transform functions. The readers take NUL-terminated
 * text and keep no state; the caller's defaults survive in ParseColor, ParseTransform and ParseUrl
 * when nothing usable is found.
 */
#include "image/codecs/svg/svg_values.h"

#include "core/text/number_text.h"
#include "core/text/text_utilities.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

// The longest number text kept; the rest of a longer run is still consumed.
constexpr int kMaxNumberText = 259;
// One less than the size of ColorKeyword::name, which leaves room for the terminator. A longer
// keyword needs both raised together.
constexpr int kMaxColorName = 21;
constexpr float kDegreesToRadians = 0.017453292f;

struct ColorKeyword
{
    char name[22];
    uint8_t red, green, blue, alpha;
};

// Sorted by name for the binary search.
constexpr ColorKeyword kColorKeywords[] = {
    {"aliceblue", 240, 248, 255, 255},
    {"antiquewhite", 250, 235, 215, 255},
    {"aqua", 0, 255, 255, 255},
    {"aquamarine", 127, 255, 212, 255},
    {"azure", 240, 255, 255, 255},
    {"beige", 245, 245, 220, 255},
    {"bisque", 255, 228, 196, 255},
    {"black", 0, 0, 0, 255},
    {"blanchedalmond", 255, 235, 205, 255},
    {"blue", 0, 0, 255, 255},
    {"blueviolet", 138, 43, 226, 255},
    {"brown", 165, 42, 42, 255},
    {"burlywood", 222, 184, 135, 255},
    {"cadetblue", 95, 158, 160, 255},
    {"chartreuse", 127, 255, 0, 255},
    {"chocolate", 210, 105, 30, 255},
    {"coral", 255, 127, 80, 255},
    {"cornflowerblue", 100, 149, 237, 255},
    {"cornsilk", 255, 248, 220, 255},
    {"crimson", 220, 20, 60, 255},
    {"cyan", 0, 255, 255, 255},
    {"darkblue", 0, 0, 139, 255},
    {"darkcyan", 0, 139, 139, 255},
    {"darkgoldenrod", 184, 134, 11, 255},
    {"darkgray", 169, 169, 169, 255},
    {"darkgreen", 0, 100, 0, 255},
    {"darkgrey", 169, 169, 169, 255},
    {"darkkhaki", 189, 183, 107, 255},
    {"darkmagenta", 139, 0, 139, 255},
    {"darkolivegreen", 85, 107, 47, 255},
    {"darkorange", 255, 140, 0, 255},
    {"darkorchid", 153, 50, 204, 255},
    {"darkred", 139, 0, 0, 255},
    {"darksalmon", 233, 150, 122, 255},
    {"darkseagreen", 143, 188, 143, 255},
    {"darkslateblue", 72, 61, 139, 255},
    {"darkslategray", 47, 79, 79, 255},
    {"darkslategrey", 47, 79, 79, 255},
    {"darkturquoise", 0, 206, 209, 255},
    {"darkviolet", 148, 0, 211, 255},
    {"deeppink", 255, 20, 147, 255},
    {"deepskyblue", 0, 191, 255, 255},
    {"dimgray", 105, 105, 105, 255},
    {"dimgrey", 105, 105, 105, 255},
    {"dodgerblue", 30, 144, 255, 255},
    {"firebrick", 178, 34, 34, 255},
    {"floralwhite", 255, 250, 240, 255},
    {"forestgreen", 34, 139, 34, 255},
    {"fuchsia", 255, 0, 255, 255},
    {"gainsboro", 220, 220, 220, 255},
    {"ghostwhite", 248, 248, 255, 255},
    {"gold", 255, 215, 0, 255},
    {"goldenrod", 218, 165, 32, 255},
    {"gray", 128, 128, 128, 255},
    {"green", 0, 128, 0, 255},
    {"greenyellow", 173, 255, 47, 255},
    {"grey", 128, 128, 128, 255},
    {"honeydew", 240, 255, 240, 255},
    {"hotpink", 255, 105, 180, 255},
    {"indianred", 205, 92, 92, 255},
    {"indigo", 75, 0, 130, 255},
    {"ivory", 255, 255, 240, 255},
    {"khaki", 240, 230, 140, 255},
    {"lavender", 230, 230, 250, 255},
    {"lavenderblush", 255, 240, 245, 255},
    {"lawngreen", 124, 252, 0, 255},
    {"lemonchiffon", 255, 250, 205, 255},
    {"lightblue", 173, 216, 230, 255},
    {"lightcoral", 240, 128, 128, 255},
    {"lightcyan", 224, 255, 255, 255},
    {"lightgoldenrodyellow", 250, 250, 210, 255},
    {"lightgray", 211, 211, 211, 255},
    {"lightgreen", 144, 238, 144, 255},
    {"lightgrey", 211, 211, 211, 255},
    {"lightpink", 255, 182, 193, 255},
    {"lightsalmon", 255, 160, 122, 255},
    {"lightseagreen", 32, 178, 170, 255},
    {"lightskyblue", 135, 206, 250, 255},
    {"lightslategray", 119, 136, 153, 255},
    {"lightslategrey", 119, 136, 153, 255},
    {"lightsteelblue", 176, 196, 222, 255},
    {"lightyellow", 255, 255, 224, 255},
    {"lime", 0, 255, 0, 255},
    {"limegreen", 50, 205, 50, 255},
    {"linen", 250, 240, 230, 255},
    {"magenta", 255, 0, 255, 255},
    {"maroon", 128, 0, 0, 255},
    {"mediumaquamarine", 102, 205, 170, 255},
    {"mediumblue", 0, 0, 205, 255},
    {"mediumorchid", 186, 85, 211, 255},
    {"mediumpurple", 147, 112, 219, 255},
    {"mediumseagreen", 60, 179, 113, 255},
    {"mediumslateblue", 123, 104, 238, 255},
    {"mediumspringgreen", 0, 250, 154, 255},
    {"mediumturquoise", 72, 209, 204, 255},
    {"mediumvioletred", 199, 21, 133, 255},
    {"midnightblue", 25, 25, 112, 255},
    {"mintcream", 245, 255, 250, 255},
    {"mistyrose", 255, 228, 225, 255},
    {"moccasin", 255, 228, 181, 255},
    {"navajowhite", 255, 222, 173, 255},
    {"navy", 0, 0, 128, 255},
    {"oldlace", 253, 245, 230, 255},
    {"olive", 128, 128, 0, 255},
    {"olivedrab", 107, 142, 35, 255},
    {"orange", 255, 165, 0, 255},
    {"orangered", 255, 69, 0, 255},
    {"orchid", 218, 112, 214, 255},
    {"palegoldenrod", 238, 232, 170, 255},
    {"palegreen", 152, 251, 152, 255},
    {"paleturquoise", 175, 238, 238, 255},
    {"palevioletred", 219, 112, 147, 255},
    {"papayawhip", 255, 239, 213, 255},
    {"peachpuff", 255, 218, 185, 255},
    {"peru", 205, 133, 63, 255},
    {"pink", 255, 192, 203, 255},
    {"plum", 221, 160, 221, 255},
    {"powderblue", 176, 224, 230, 255},
    {"purple", 128, 0, 128, 255},
    {"red", 255, 0, 0, 255},
    {"rosybrown", 188, 143, 143, 255},
    {"royalblue", 65, 105, 225, 255},
    {"saddlebrown", 139, 69, 19, 255},
    {"salmon", 250, 128, 114, 255},
    {"sandybrown", 244, 164, 96, 255},
    {"seagreen", 46, 139, 87, 255},
    {"seashell", 255, 245, 238, 255},
    {"sienna", 160, 82, 45, 255},
    {"silver", 192, 192, 192, 255},
    {"skyblue", 135, 206, 235, 255},
    {"slateblue", 106, 90, 205, 255},
    {"slategray", 112, 128, 144, 255},
    {"slategrey", 112, 128, 144, 255},
    {"snow", 255, 250, 250, 255},
    {"springgreen", 0, 255, 127, 255},
    {"steelblue", 70, 130, 180, 255},
    {"tan", 210, 180, 140, 255},
    {"teal", 0, 128, 128, 255},
    {"thistle", 216, 191, 216, 255},
    {"tomato", 255, 99, 71, 255},
    {"turquoise", 64, 224, 208, 255},
    {"violet", 238, 130, 238, 255},
    {"wheat", 245, 222, 179, 255},
    {"white", 255, 255, 255, 255},
    {"whitesmoke", 245, 245, 245, 255},
    {"yellow", 255, 255, 0, 255},
    {"yellowgreen", 154, 205, 50, 255},
};

// The keyword table has to be in the order this comparison gives, since the binary search relies
// on it.
int CompareColorName(const char* a, const char* b)
{
    return std::strcmp(a, b);
}

// The source text is not terminated where the number ends, so the run is copied and closed with a
// NUL first. The result is 0 when StringToDouble leaves value untouched.
float ConvertNumber(const char* begin, size_t length)
{
    char buffer[kMaxNumberText + 1];
    size_t kept = std::min(length, size_t(kMaxNumberText));
    std::memcpy(buffer, begin, kept);
    buffer[kept] = 0;
    double value = 0.0;
    StringToDouble(buffer, &value);
    return float(value);
}

// Reading p[1] stays inside the text because p[0] has already been found not to be the terminator.
// Only a lower-case second letter counts, so "2e3" remains a number.
bool IsUnitStart(const char* p)
{
    return (p[0] == 'e' || p[0] == 'E') && (p[1] == 'm' || p[1] == 'x');
}

// Also sets alpha to 255, so a colour that is understood comes out opaque. A component of 128 is
// stored as 32768.
void SetComponents(SvgColor* colour, int red, int green, int blue)
{
    // Clamped before the widening: 300 x 256 would not fit the 16-bit component.
    colour->r = uint16_t(std::clamp(red, 0, 255) * 256);
    colour->g = uint16_t(std::clamp(green, 0, 255) * 256);
    colour->b = uint16_t(std::clamp(blue, 0, 255) * 256);
    colour->alpha = 255;
}

} // namespace

SvgMatrix SvgIdentity()
{
    SvgMatrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

// Each cell is a row of a times a column of b; with column order, a[k * 4 + row] walks along the
// row. The result is built apart from the inputs, so a caller may assign it back to one of them.
SvgMatrix SvgMultiply(const SvgMatrix& a, const SvgMatrix& b)
{
    SvgMatrix out{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[col * 4 + k];
            out[col * 4 + row] = sum;
        }
    return out;
}

// Only the six planar cells are read: there is no perspective divide. The coordinates come in by
// value, so outX and outY may point at the caller's own x and y.
void SvgMapPoint(const SvgMatrix& m, float x, float y, float* outX, float* outY)
{
    *outX = m[0] * x + m[4] * y + m[12];
    *outY = m[1] * x + m[5] * y + m[13];
}

void SvgMapVector(const SvgMatrix& m, float x, float y, float* outX, float* outY)
{
    *outX = m[0] * x + m[4] * y;
    *outY = m[1] * x + m[5] * y;
}

int32_t SvgTruncate(double v)
{
    // NaN is the one value that differs from itself. This and the range tests must precede the
    // cast, because converting NaN or an out-of-range double to int32_t is undefined. 3.9 gives 3
    // and -3.9 gives -3.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int32_t(v);
}

// The terminator is not a separator, so loops that skip separators stop at the end of the text.
bool IsSvgSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',';
}

// Tests single characters, not grammar: a lone "-" or "e" also passes as number text and reaches
// ConvertNumber.
bool IsSvgNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// Splits numbers written without separators, as path data allows. On false neither the cursor nor
// out has changed, even if separators were passed over.
bool ParseNumber(const char** cursor, float* out)
{
    const char* p = *cursor;
    while (IsSvgSeparator(*p))
        ++p;
    if (!*p || !IsSvgNumberChar(*p))
        return false;
    const char* begin = p;
    bool seenPoint = false;
    for (; IsSvgNumberChar(*p); ++p) {
        if (*p == '.') {
            // A second point starts the next number: "1.5.5" reads as 1.5 and then .5.
            if (seenPoint)
                break;
            seenPoint = true;
        } else if ((*p == '+' || *p == '-') && p != begin && p[-1] != 'e' && p[-1] != 'E') {
            // A sign ends the number unless it opens it or follows an exponent letter: "10-5"
            // gives 10 and then -5, while "1e-5" stays whole.
            break;
        }
    }
    *out = ConvertNumber(begin, size_t(p - begin));
    // Skipping trailing separators leaves the cursor on the next number or on the terminator, so a
    // caller can test for the end directly.
    while (IsSvgSeparator(*p))
        ++p;
    *cursor = p;
    return true;
}

int ParseLength(const char* text, float fontSize, float dotsPerInch, float* out, bool* found, bool* percent)
{
    *found = false;
    *percent = false;
    const char* p = text;
    while (IsSvgSeparator(*p))
        ++p;
    if (!*p || !IsSvgNumberChar(*p))
        return int(p - text);
    const char* begin = p;
    // "2em" is a unit, not an exponent.
    while (IsSvgNumberChar(*p) && !IsUnitStart(p))
        ++p;
    float n = ConvertNumber(begin, size_t(p - begin));
    *found = true;
    *out = n;
    // A bare number is complete here, with out already holding the unscaled value.
    if (!*p)
        return int(p - text);
    // The separator is counted as used, so "12 " returns 3.
    if (IsSvgSeparator(*p))
        return int(p - text) + 1;
    // "50%" gives 0.5 and returns 3; percent tells the caller to scale the fraction by its own
    // reference size.
    if (*p == '%') {
        *out = n * 0.01f;
        *percent = true;
        return int(p - text) + 1;
    }
    struct Unit
    {
        const char* name;
        float factor;
    };
    // Factors turn one unit into pixels. At 96 dots per inch "12pt" gives 12 * 96 / 72 = 16, and
    // with a font size of 16 "2em" gives 32.
    const Unit units[] = {
        {"px", 1.0f},
        {"em", fontSize},
        {"ex", fontSize * 0.5f},
        {"pt", dotsPerInch / 72.0f},
        {"pc", dotsPerInch / 72.0f * 12.0f},
        {"cm", dotsPerInch / 2.54f},
        {"mm", dotsPerInch / 25.4f},
        {"in", dotsPerInch},
    };
    // Two characters must be present for a unit to match, and the comparison is case-sensitive.
    // Whatever follows them is left for the caller.
    if (p[1]) {
        for (const Unit& unit : units)
            if (p[0] == unit.name[0] && p[1] == unit.name[1]) {
                *out = n * unit.factor;
                return int(p - text) + 2;
            }
    }
    *found = false;
    return int(p - text);
}

int ParseNumberList(const char* text, float* out, int maxCount, int* count)
{
    *count = 0;
    // The search runs from text to the first parenthesis wherever it stands, so callers can pass
    // the start of the function name.
    const char* open = std::strchr(text, '(');
    if (!open)
        return -1;
    const char* close = std::strchr(open, ')');
    if (!close)
        return -1;
    const char* p = open + 1;
    while (p < close) {
        // Anything that cannot belong to a number is stepped over, which covers commas and blanks
        // alike.
        if (!IsSvgNumberChar(*p)) {
            ++p;
            continue;
        }
        const char* begin = p;
        while (p < close && IsSvgNumberChar(*p))
            ++p;
        // Checked before the write, so out never receives more than maxCount values; the ones
        // already stored stay valid despite the -1.
        if (*count >= maxCount)
            return -1;
        out[(*count)++] = ConvertNumber(begin, size_t(p - begin));
    }
    return int(close - text);
}

void ParseColor(const char* text, SvgColor* colour)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text == '#') {
        int digits = 0;
        // Digits are counted apart from the conversion because the count decides the form. Counts
        // other than 3 and 6 leave the colour alone.
        while (std::isxdigit((unsigned char)text[1 + digits]))
            ++digits;
        uint32_t v = ParseHex(text + 1);
        if (digits == 6)
            SetComponents(colour, int(v >> 16) & 0xFF, int(v >> 8) & 0xFF, int(v) & 0xFF);
        else if (digits == 3)
            SetComponents(colour, int((v >> 8) & 0xF) * 0x11, int((v >> 4) & 0xF) * 0x11,
                          int(v & 0xF) * 0x11);
        return;
    }
    if (std::strncmp(text, "rgb", 3) == 0) {
        // Components the list does not supply stay 0: rgb(10,20) gives 10, 20, 0. A fourth number
        // makes ParseNumberList return -1, but the first three are already in c, so the result is
        // not needed.
        float c[3] = {};
        int count = 0;
        ParseNumberList(text, c, 3, &count);
        // Truncation toward zero first, then the clamp: NaN and huge values stay in range.
        auto component = [](float v) {
            if (!(v > 0.0f))
                return 0;
            return v >= 255.0f ? 255 : int(v);
        };
        SetComponents(colour, component(c[0]), component(c[1]), component(c[2]));
        return;
    }
    // The caller's colour is the inherited one, so leaving it unchanged is the whole effect.
    if (std::strcmp(text, "inherit") == 0)
        return;
    size_t length = std::strlen(text);
    // This bound protects the copy into lower, and no longer text could equal a table name anyway.
    if (length > size_t(kMaxColorName))
        return;
    char lower[kMaxColorName + 1];
    // Runs to i == length so that the terminator is copied too. Only A to Z change, without regard
    // to the locale.
    for (size_t i = 0; i <= length; ++i)
        lower[i] = char(text[i] >= 'A' && text[i] <= 'Z' ? text[i] - 'A' + 'a' : text[i]);
    const ColorKeyword* end = std::end(kColorKeywords);
    const ColorKeyword* found =
        std::lower_bound(std::begin(kColorKeywords), end, lower, [](const ColorKeyword& k, const char* n) {
            return CompareColorName(k.name, n) < 0;
        });
    // lower_bound gives the first name not below the text, which may be the end or a different
    // keyword, so both are ruled out first.
    if (found != end && CompareColorName(found->name, lower) == 0)
        SetComponents(colour, found->red, found->green, found->blue);
}

int SvgColorKeywordCount()
{
    return int(std::size(kColorKeywords));
}

// Scans for lower-case letters that begin a known name and steps over everything else, so unknown
// words and stray punctuation do not stop later functions from being applied.
void ParseTransform(const char* text, SvgMatrix* target)
{
    const char* p = text;
    while (*p) {
        if (*p < 'a' || *p > 'z') {
            ++p;
            continue;
        }
        if (std::strncmp(p, "skewX", 5) == 0 || std::strncmp(p, "skewY", 5) == 0) {
            p += 5;
            continue;
        }
        struct Function
        {
            const char* name;
            int maxCount;
        };
        // None of these names is a prefix of another, so at most one matches. The largest maxCount
        // has to fit the array v below.
        static const Function functions[] = {{"matrix", 6}, {"translate", 2}, {"rotate", 3}, {"scale", 2}};
        const Function* function = nullptr;
        for (const Function& f : functions)
            if (std::strncmp(p, f.name, std::strlen(f.name)) == 0)
                function = &f;
        if (!function) {
            ++p;
            continue;
        }
        float v[6] = {};
        int count = 0;
        // Too many numbers count as unreadable, so rotate with four values applies nothing.
        int close = ParseNumberList(p, v, function->maxCount, &count);
        if (close < 0) {
            // An unreadable list applies nothing; the scan goes on after the name.
            p += std::strlen(function->name);
            continue;
        }
        SvgMatrix m = SvgIdentity();
        bool apply = true;
        switch (function->name[0]) {
        case 'm':
            // With fewer than six numbers the cells below are filled from zeros in v, but apply
            // keeps that matrix from being used.
            apply = count == 6;
            m[0] = v[0], m[1] = v[1], m[4] = v[2], m[5] = v[3], m[12] = v[4], m[13] = v[5];
            break;
        case 't':
            apply = count >= 1;
            m[12] = v[0];
            // A single number moves along x only.
            m[13] = count == 2 ? v[1] : 0.0f;
            break;
        case 'r': {
            apply = count == 1 || count == 3;
            float a = v[0] * kDegreesToRadians;
            m[0] = std::cos(a), m[1] = std::sin(a), m[4] = -std::sin(a), m[5] = std::cos(a);
            // Moves the centre to the origin, turns, and moves it back. With rotate(90,10,0) the
            // point (11,0) becomes (1,0), then (0,1), then (10,1), while (10,0) stays put.
            if (count == 3) {
                SvgMatrix to = SvgIdentity(), back = SvgIdentity();
                to[12] = v[1], to[13] = v[2];
                back[12] = -v[1], back[13] = -v[2];
                m = SvgMultiply(SvgMultiply(to, m), back);
            }
            break;
        }
        case 's':
            apply = count >= 1;
            m[0] = v[0];
            // One number scales both axes alike.
            m[5] = count == 2 ? v[1] : v[0];
            break;
        }
        // For "translate(10) scale(2)" the point (1,0) is scaled to 2 and then moved to 12;
        // multiplying from the left would give 22.
        if (apply)
            *target = SvgMultiply(*target, m);
        // close is an offset from p, so the scan resumes at the ')', which the test at the top of
        // the loop then skips.
        p += close;
    }
}

bool ParseUrl(const char* text, std::string* target)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    if (std::strncmp(text, "url", 3) != 0)
        return false;
    const char* open = std::strchr(text, '(');
    if (!open)
        return false;
    // Each search starts where the last one ended, so the parenthesis, the hash and the closing
    // parenthesis must come in this order.
    const char* hash = std::strchr(open, '#');
    if (!hash)
        return false;
    const char* close = std::strchr(hash, ')');
    if (!close)
        return false;
    const char* begin = hash + 1;
    const char* end = close;
    // Blanks around the id are dropped: "url(# a )" gives "a". The begin < end tests stop both
    // loops when nothing but blanks is there, which gives an empty id and still returns true.
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    target->assign(begin, end);
    return true;
}
