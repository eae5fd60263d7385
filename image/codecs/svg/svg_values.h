#pragma once

// Readers of SVG attribute values: numbers in lists, lengths with units,
// parenthesised number lists, colours, transform lists and url references.

#include <array>
#include <cstdint>
#include <string>

// 16-bit components carry the 8-bit value in their high byte.
struct SvgColor
{
    uint16_t r = 0;
    uint16_t g = 0;
    uint16_t b = 0;
    uint8_t alpha = 255;
    bool operator==(const SvgColor&) const = default;
};

// 4x4 in column order: x' = m[0]x + m[4]y + m[12], y' = m[1]x + m[5]y + m[13].
using SvgMatrix = std::array<float, 16>;

SvgMatrix SvgIdentity();
// a x b: b acts first, then a.
SvgMatrix SvgMultiply(const SvgMatrix& a, const SvgMatrix& b);
void SvgMapPoint(const SvgMatrix& m, float x, float y, float* outX, float* outY);
// The linear part only (relative offsets).
void SvgMapVector(const SvgMatrix& m, float x, float y, float* outX, float* outY);

constexpr float kSvgDotsPerInch = 96.0f;

// Truncation toward zero that saturates at the int32 range (NaN gives 0):
// sizes read from a file may be anything.
int32_t SvgTruncate(double v);

bool IsSvgSeparator(char c);
bool IsSvgNumberChar(char c);

// Reads one number at *cursor, skipping separators before and after it.
// False at the end of the text or at a character that cannot start a number.
bool ParseNumber(const char** cursor, float* out);

// A length with an optional unit ("px", "em", "ex", "pt", "pc", "cm", "mm",
// "in", "%"). Returns the count of characters used. found is 0 when no number
// was read or an unknown unit follows; a percentage gives a fraction with
// percent set.
int ParseLength(const char* text, float fontSize, float dotsPerInch, float* out, bool* found, bool* percent);

// Numbers between the first '(' and the next ')'. Returns the position of the
// ')' or -1 (no parentheses, or more numbers than maxCount: those before stay
// counted).
int ParseNumberList(const char* text, float* out, int maxCount, int* count);

// Writes colour only when the text is understood (#rgb, #rrggbb, rgb(...),
// one of the 147 keywords in any case).
void ParseColor(const char* text, SvgColor* colour);
int SvgColorKeywordCount();

// Multiplies each function of the list onto target from the right, so they
// act in the order written. skewX and skewY are not supported and skipped.
void ParseTransform(const char* text, SvgMatrix* target);

// "url(#id)": sets target to the id; anything else leaves it as it was.
// Returns whether target was set.
bool ParseUrl(const char* text, std::string* target);
