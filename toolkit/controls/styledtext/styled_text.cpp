/*
 * Stores UTF-8 text beside a list of attribute changes sorted by byte position, and turns a range
 * of it into RTF. Font and colour changes hold indexes into tables, so an entry must keep its
 * place while a change refers to it. Text and changes are edited separately: SpliceText leaves
 * positions as they were, and RemoveChanges and ShiftChanges bring them into line. The export
 * builds a second store for the range, with its own tables, then walks its text and changes
 * together.
 */
#include "toolkit/controls/styledtext/styled_text.h"

#include "toolkit/paint/dialogs/font_family_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Indexed by change kind, so the order must follow LStyledTextKind. A size of 24 is exported as
// \fs24, which is 12 points.
const LStyledTextControlWord kStyledTextControlWords[kStyleKindCount] = {
    {"f", 0},    {"fs", 0},   {"cf", 0},   {"b", 1},        {"i", 1},        {"ul", 1},        {"hl", 1},
    {"pict", 1}, {"picw", 1}, {"pich", 1}, {"picwgoal", 1}, {"pichgoal", 1}, {"highlight", 1},
};

uint64_t ValidUTF8Prefix(const char* text, uint64_t n)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    uint64_t i = 0;
    while (i < n && s[i]) {
        uint8_t c = s[i];
        uint64_t len = c < 0x80             ? 1
                       : (c & 0xE0) == 0xC0 ? 2
                       : (c & 0xF0) == 0xE0 ? 3
                       : (c & 0xF8) == 0xF0 ? 4
                                            : 0;
        // Rejects stray continuation bytes, the leads C0 and C1 that could only begin overlong
        // forms, leads above F4, and a character cut off by n.
        if (len == 0 || (len == 2 && c < 0xC2) || (len == 4 && c > 0xF4) || i + len > n)
            return i;
        // The mask keeps the payload bits of the lead byte. For E2 82 AC, len is 3 and cp goes
        // through 0x2, 0x82 and 0x20AC.
        uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (uint64_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past the Unicode range.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += len;
    }
    return i;
}

void LStyledText::SetFont(uint64_t index, const char* name)
{
    uint64_t old = fonts.Count();
    if (index >= old) {
        if (!fonts.SetCount(index + 1))
            return;
        // New slots must be null before the free below; an index well past the end also leaves
        // unset slots in between.
        for (uint64_t i = old; i < fonts.Count(); ++i)
            fonts[i] = nullptr;
    }
    free(fonts[index]);
    // The table owns a zeroed copy of 260 bytes, so a longer name is cut to 259 bytes and the NUL.
    char* copy = static_cast<char*>(calloc(1, 260));
    if (copy && name)
        snprintf(copy, 260, "%s", name);
    fonts[index] = copy;
}

void LStyledText::SetColour(uint64_t index, LRGBColor colour)
{
    uint64_t old = colours.Count();
    if (index >= old) {
        if (!colours.SetCount(index + 1))
            return;
        for (uint64_t i = old; i < colours.Count(); ++i)
            colours[i] = LRGBColor{};
    }
    colours[index] = colour;
}

uint64_t LStyledText::FindOrAddFont(const char* name)
{
    for (uint64_t i = 0; i < fonts.Count(); ++i)
        if (fonts[i] && strcmp(fonts[i], name) == 0)
            return i;
    uint64_t index = fonts.Count();
    SetFont(index, name);
    return index;
}

uint64_t LStyledText::FindOrAddColour(LRGBColor colour)
{
    for (uint64_t i = 0; i < colours.Count(); ++i)
        if (colours[i].red == colour.red && colours[i].green == colour.green &&
            colours[i].blue == colour.blue)
            return i;
    uint64_t index = colours.Count();
    SetColour(index, colour);
    return index;
}

void LStyledText::AddChange(uint64_t position, uint32_t kind, uint32_t value)
{
    // Changes at equal positions keep their order of insertion, so the latest of a kind wins when
    // the list is applied from the front.
    auto* node = new LStyledTextChange{nullptr, kind, position, value};
    LStyledTextChange** link = &changes;
    while (*link && (*link)->position <= position)
        link = &(*link)->next;
    node->next = *link;
    *link = node;
}

void LStyledText::RemoveChanges(uint64_t from, uint64_t to)
{
    // The nodes are deleted during the walk, so remembered is only tested for null and the values
    // are copied out.
    const LStyledTextChange* remembered[kStyleKindCount] = {};
    uint32_t values[kStyleKindCount] = {};
    bool atTo[kStyleKindCount] = {};
    LStyledTextChange** link = &changes;
    while (*link) {
        LStyledTextChange* c = *link;
        if (c->position >= from && c->position < to) {
            if (c->kind < kStyleKindCount) {
                remembered[c->kind] = c;
                values[c->kind] = c->value;
            }
            *link = c->next;
            delete c;
            continue;
        }
        if (c->position == to && c->kind < kStyleKindCount)
            atTo[c->kind] = true;
        link = &c->next;
    }
    // Text after the removed range keeps its look: removing [2, 5) with bold 1 set at 3 puts bold
    // 1 at 5, provided the text is longer than 5 bytes and has no bold change there already.
    if (to == kStyledTextNone || length <= to)
        return;
    for (uint32_t kind = 0; kind < kStyleKindCount; ++kind)
        if (remembered[kind] && !atTo[kind])
            AddChange(to, kind, values[kind]);
}

void LStyledText::ShiftChanges(uint64_t position, uint64_t removed, uint64_t inserted)
{
    if (removed == inserted)
        return;
    // Changes at 0 hold the starting attributes and stay put, even when text is inserted at 0. For
    // a net removal, changes inside the removed range must be gone first, or the sort order can
    // break: with changes at 3 and 5, removing 5 bytes at 4 would take the second to 0, behind the
    // one at 3.
    uint64_t first = std::max<uint64_t>(position, 1);
    for (LStyledTextChange* c = changes; c; c = c->next) {
        // A change at the largest value marks "after all text" and stays there.
        if (c->position < first || c->position == kStyledTextNone)
            continue;
        if (inserted >= removed)
            c->position += inserted - removed;
        else
            c->position -= std::min(c->position, removed - inserted);
    }
}

bool LStyledText::SpliceText(uint64_t position, uint64_t removed, const char* inserted, uint64_t n)
{
    // The position is clamped first, since length - position could otherwise wrap around.
    position = std::min(position, length);
    removed = std::min(removed, length - position);
    uint64_t newLength = length - removed + n;
    uint64_t newCapacity = std::max<uint64_t>(260, newLength + 1);
    // The result is built in a new buffer and the old text freed last, so a failed allocation
    // leaves the document as it was, and inserted may point into the old text.
    char* buffer = static_cast<char*>(malloc(newCapacity));
    if (!buffer)
        return false;
    // Empty pieces are skipped because text is null in an empty document, and memcpy must not be
    // given null even for no bytes.
    if (position)
        memcpy(buffer, text, position);
    if (n)
        memcpy(buffer + position, inserted, n);
    if (length - position - removed)
        memcpy(buffer + position + n, text + position + removed, length - position - removed);
    buffer[newLength] = 0;
    free(text);
    text = buffer;
    length = newLength;
    capacity = newCapacity;
    return true;
}

void LStyledText::RemoveAllChanges()
{
    while (changes) {
        LStyledTextChange* next = changes->next;
        delete changes;
        changes = next;
    }
}

void LStyledText::Clear()
{
    for (char* name : fonts)
        free(name);
    fonts.SetCount(0);
    colours.SetCount(0);
    RemoveAllChanges();
    free(text);
    text = nullptr;
    length = capacity = 0;
}

const char* LStyledText::FontName(int64_t index) const
{
    if (index < 0 || uint64_t(index) >= fonts.Count() || !fonts[uint64_t(index)])
        return "";
    return fonts[uint64_t(index)];
}

LRGBColor LStyledText::Colour(int64_t index) const
{
    if (index < 0 || uint64_t(index) >= colours.Count())
        return {};
    return colours[uint64_t(index)];
}

void LStyledText::GetStartAttributes(int out[6]) const
{
    for (int i = 0; i < 6; ++i)
        out[i] = 0;
    for (const LStyledTextChange* c = changes; c && c->position == 0; c = c->next) {
        // The kind indexes out directly, so a larger one would write past its six entries.
        if (c->kind > kStyleUnderline)
            break;
        out[c->kind] = int(c->value);
    }
}

std::string FirstMemberPostScriptName(const std::string& family)
{
    static std::mutex lock;
    static LFontFamilyList* list = nullptr;
    // The lock covers the first load as well as the lookup, and the name is copied out before it
    // is released.
    std::lock_guard<std::mutex> guard(lock);
    if (!list) {
        list = new LFontFamilyList; // kept for the life of the process
        list->Load();
    }
    const std::vector<platform::FontFace>* faces = list->Members(family);
    return faces && !faces->empty() ? (*faces)[0].postScriptName : std::string();
}

namespace {

void AppendF(std::string& out, const char* format, long long value)
{
    char buffer[64];
    snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
}

uint32_t DecodeChar(const uint8_t* s, uint64_t len)
{
    if (len == 1)
        return s[0];
    uint32_t cp = s[0] & (0x7F >> len);
    for (uint64_t k = 1; k < len; ++k)
        cp = (cp << 6) | (s[k] & 0x3F);
    return cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? 0xFFFD : cp;
}

} // namespace

std::string ExportStyledTextRTF(const LStyledText& document, const LStyledTextAttributes& atStart,
                                uint64_t lo, uint64_t hi, const LFontFamilyPostScriptLookup& lookup)
{
    lo = std::min(lo, document.length);
    hi = std::min(std::max(hi, lo), document.length);
    LStyledText part;
    part.SpliceText(0, 0, document.text ? document.text + lo : "", hi - lo);
    part.SetFont(0, atStart.fontName);
    uint64_t colour = part.FindOrAddColour(atStart.colour);
    // These six stand for everything in force at lo, so the loop below skips changes at or before
    // lo. Later ones are rebased: with lo at 10, a change at 14 goes to 4.
    part.AddChange(0, kStyleFont, 0);
    part.AddChange(0, kStyleSize, uint32_t(atStart.size));
    part.AddChange(0, kStyleColour, uint32_t(colour));
    part.AddChange(0, kStyleBold, uint32_t(atStart.bold));
    part.AddChange(0, kStyleItalic, uint32_t(atStart.italic));
    part.AddChange(0, kStyleUnderline, uint32_t(atStart.underline));
    for (const LStyledTextChange* c = document.changes; c; c = c->next) {
        if (c->position <= lo)
            continue;
        uint32_t value = c->value;
        // Table indexes of the document do not hold in part, so fonts and colours are looked up by
        // value and renumbered.
        if (c->kind == kStyleFont)
            value = uint32_t(part.FindOrAddFont(document.FontName(c->value)));
        else if (c->kind == kStyleColour)
            value = uint32_t(part.FindOrAddColour(document.Colour(c->value)));
        part.AddChange(c->position - lo, c->kind, value);
    }

    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\cocoartf1348\\cocoasubrtf170\\cocoascreenfonts1";
    if (part.fonts.Count()) {
        out += "{\\fonttbl";
        for (uint64_t i = 0; i < part.fonts.Count(); ++i) {
            out += "{";
            const char* name = part.FontName(int64_t(i));
            if (*name) {
                std::string postScript = lookup ? lookup(name) : std::string();
                if (!postScript.empty()) {
                    AppendF(out, "\\f%lli ", (long long)i);
                    out += postScript + ";";
                }
            }
            out += "}";
        }
        out += "}";
    }
    if (part.colours.Count()) {
        out += "{\\colortbl ";
        for (const LRGBColor& c : part.colours) {
            // The shift keeps the high byte, so 0xFFFF becomes 255. Entries go out in table order
            // because \cf refers to them by position.
            AppendF(out, "\\red%lli", c.red >> 8);
            AppendF(out, "\\green%lli", c.green >> 8);
            AppendF(out, "\\blue%lli;", c.blue >> 8);
        }
        out += "}";
    }

    const auto* s = reinterpret_cast<const uint8_t*>(part.Text());
    const LStyledTextChange* due = part.changes;
    bool wroteUnicode = false;
    uint8_t firstBreak = 0;
    for (uint64_t offset = 0; offset < part.length;) {
        uint64_t len = std::min(StyledCharLength(s[offset]), part.length - offset);
        bool wrote = false;
        // Changes at or past the end of the exported text are in this list too, but never come
        // due, as offset stays below part.length.
        for (; due && due->position <= offset; due = due->next) {
            out += "\\";
            out += kStyledTextControlWords[due->kind < kStyleKindCount ? due->kind : 0].word;
            AppendF(out, "%lli", (long long)int32_t(due->value));
            wrote = true;
        }
        if (s[offset] >= 0x80 && !wroteUnicode) {
            out += "\\uc0";
            wroteUnicode = true;
        }
        // The space ends the last control word, so that a letter or digit of the text is not read
        // as part of it.
        if (wrote)
            out += " ";
        uint8_t c = s[offset];
        // Only the kind of break met first makes a paragraph, so a CR LF pair gives one \par, not
        // two.
        if (c == 10 || c == 13) {
            if (!firstBreak)
                firstBreak = c;
            if (c == firstBreak)
                out += "\\par ";
        } else if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
        } else if (c < 0x80) {
            out += char(c);
        } else {
            uint32_t cp = DecodeChar(s + offset, len);
            // Characters above U+FFFF are written as a surrogate pair: U+1F600 leaves 0xF600,
            // which gives 0xD83D and 0xDE00, both in decimal.
            if (cp >= 0x10000) {
                cp -= 0x10000;
                AppendF(out, "\\u%lli ", 0xD800 + (cp >> 10));
                AppendF(out, "\\u%lli ", 0xDC00 + (cp & 0x3FF));
            } else {
                AppendF(out, "\\u%lli ", cp);
            }
        }
        offset += len;
    }
    out += "}";
    return out;
}
