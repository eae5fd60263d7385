#pragma once

// A small styled-text store: UTF-8 text with its character attributes kept
// as a position-sorted list of changes, a font table and a colour table, the
// same shape as an RTF document. The search box edits text held here.

#include "core/text/vector.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>
#include <functional>
#include <string>

// Change kinds; their RTF control words are kStyledTextControlWords[kind].
enum LStyledTextKind : uint32_t
{
    kStyleFont = 0,
    kStyleSize = 1, // half points
    kStyleColour = 2,
    kStyleBold = 3,
    kStyleItalic = 4,
    kStyleUnderline = 5,
    kStyleKindCount = 13,
};

struct LStyledTextControlWord
{
    const char* word;
    int flag;
};
extern const LStyledTextControlWord kStyledTextControlWords[kStyleKindCount];

constexpr uint64_t kStyledTextNone = UINT64_MAX;

struct LStyledTextChange
{
    LStyledTextChange* next = nullptr;
    uint32_t kind = 0;
    uint64_t position = 0; // byte offset where the value takes effect
    uint32_t value = 0;
};

struct LStyledTextAttributes
{
    char fontName[260] = {};
    int size = 0; // half points
    int bold = 0;
    int italic = 0;
    int underline = 0;
    LRGBColor colour;
    int horizontal = 0;
    int vertical = 0;
};

// Bytes of the UTF-8 character by its lead byte (1 to 6).
inline uint64_t StyledCharLength(uint8_t lead)
{
    return lead < 192 ? 1 : lead < 224 ? 2 : lead < 240 ? 3 : lead < 248 ? 4 : lead < 252 ? 5 : 6;
}
// The length of the longest valid UTF-8 prefix of the n bytes (stops at NUL).
uint64_t ValidUTF8Prefix(const char* text, uint64_t n);

class LStyledText
{
public:
    LStyledText() = default;
    ~LStyledText() { Clear(); }
    LStyledText(const LStyledText&) = delete;
    LStyledText& operator=(const LStyledText&) = delete;

    void SetFont(uint64_t index, const char* name);
    void SetColour(uint64_t index, LRGBColor colour);
    uint64_t FindOrAddFont(const char* name);
    uint64_t FindOrAddColour(LRGBColor colour);
    // After every change whose position is not greater.
    void AddChange(uint64_t position, uint32_t kind, uint32_t value);
    // Removes [from, to); the last removed value of each kind is put back at
    // `to` (unless that kind already changes there) when text follows it.
    void RemoveChanges(uint64_t from, uint64_t to);
    // Changes at or after max(position, 1) move by inserted - removed.
    void ShiftChanges(uint64_t position, uint64_t removed, uint64_t inserted);
    // The text becomes [0, position) + the n bytes + [position + removed, length).
    bool SpliceText(uint64_t position, uint64_t removed, const char* text, uint64_t n);
    void RemoveAllChanges();
    void Clear();

    // Empty for an index out of range or an unset entry; black likewise.
    const char* FontName(int64_t index) const;
    LRGBColor Colour(int64_t index) const;
    // Kinds 0 to 5 of the changes at 0, in list order, stopping at another kind:
    // {font, size, colour, bold, italic, underline}.
    void GetStartAttributes(int out[6]) const;
    const char* Text() const { return text ? text : ""; }

    char* text = nullptr;
    uint64_t length = 0;
    uint64_t capacity = 0;
    LStyledTextChange* changes = nullptr;
    LVector<char*> fonts;
    LVector<LRGBColor> colours;
};

// The PostScript name of the first member of a font family; empty when the
// family is unknown. The default asks fontconfig's family list.
using LFontFamilyPostScriptLookup = std::function<std::string(const std::string& family)>;
std::string FirstMemberPostScriptName(const std::string& family);

// The RTF of [lo, hi) of the document, whose attributes at lo are given.
std::string ExportStyledTextRTF(const LStyledText& document, const LStyledTextAttributes& atStart,
                                uint64_t lo, uint64_t hi,
                                const LFontFamilyPostScriptLookup& lookup = FirstMemberPostScriptName);
