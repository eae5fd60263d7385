// RTF for the editor: written as one group per run of identical character
// style and a \pard per paragraph; read back with the same control words
// (and the common alternatives other writers use).

#include "toolkit/controls/edit_view.h"

#include "platform/ui/text_field.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Maps a 0..1 colour component to 0..255, rounding to nearest, so 0.5 gives 128. Out-of-range
// values are clamped first, and a NaN becomes 0 because fmax returns its other operand.
int Byte(double component)
{
    return int(std::lround(std::fmin(1.0, std::fmax(0.0, component)) * 255.0));
}

// RTF measures paragraph distances in twentieths of a point: 12.5 points become 250. The reader
// divides by 20 again, so finer fractions are lost.
int Twips(double points)
{
    return int(std::lround(points * 20.0));
}

// Writes the UTF-16 units in [start, end) as pure ASCII RTF text. The caller must already have
// ended any control word before it, or the first characters would be read as part of that word.
void AppendEscaped(std::string& out, const std::u16string& text, size_t start, size_t end)
{
    for (size_t i = start; i < end; ++i) {
        char16_t c = text[i];
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c == u'\t') {
            // The space ends the control word and is swallowed on reading. Without it a following
            // letter would lengthen the word and a digit would become its parameter.
            out += "\\tab ";
        } else if (c >= 0x20 && c < 0x80) {
            out += char(c);
        } else if (c < 0x20) {
            // Other control characters carry nothing in this editor.
        } else {
            out += "\\u" + std::to_string(int(int16_t(c))) + "?";
        }
    }
}

} // namespace

// The body is built first, because the font and colour tables fill up as runs refer to them, yet
// must stand before the body in the output. Style vectors shorter than the text are allowed:
// positions past their end get default styles.
std::string StyledTextToRtf(const platform::StyledText& text, const std::string& defaultFamily, double defaultSize)
{
    // Entry 0 stands for text without a family of its own, which gets no \f at all. A run that
    // names the same family as the default still gets its own entry, since the reader turns index
    // 0 back into "no family".
    std::vector<std::string> fonts{defaultFamily.empty() ? std::string("Sans") : defaultFamily};
    std::vector<platform::TextRgb> colours;
    auto fontIndex = [&](const std::string& family) {
        // Entry 0 is the editor's own font: a named family never uses it.
        for (size_t i = 1; i < fonts.size(); ++i)
            if (fonts[i] == family)
                return int(i);
        fonts.push_back(family);
        return int(fonts.size() - 1);
    };
    // Numbers start at 1 because the table opens with an empty entry 0, the automatic colour. Text
    // and background colours share the one table.
    auto colourIndex = [&](const platform::TextRgb& c) {
        for (size_t i = 0; i < colours.size(); ++i)
            if (colours[i] == c)
                return int(i + 1);
        colours.push_back(c);
        return int(colours.size());
    };
    (void)defaultSize;

    std::string body;
    const std::u16string& t = text.text;
    size_t i = 0;
    bool paragraphStart = true;
    while (i < t.size()) {
        if (paragraphStart) {
            const platform::ParaStyle& p = i < text.paras.size() ? text.paras[i] : platform::ParaStyle{};
            // \pard clears what the previous paragraph set, so a paragraph without settings of its
            // own does not inherit them.
            body += "\\pard";
            if (p.set) {
                body += p.alignment == 1 ? "\\qc" : p.alignment == 2 ? "\\qr" : "\\ql";
                body += "\\fi" + std::to_string(Twips(p.firstLineHeadIndent));
                body += "\\sb" + std::to_string(Twips(p.spaceBefore));
                body += "\\sa" + std::to_string(Twips(p.spaceAfter));
            }
            // Ends the last control word, so that the paragraph's text cannot run into it.
            body += ' ';
            paragraphStart = false;
        }
        if (platform::IsLineBreak(t[i])) {
            body += "\\par\n";
            // A CR LF pair is one paragraph end and must yield one \par. It is read back as a
            // single LF, so such a text comes back shorter and its positions shift.
            if (t[i] == 13 && i + 1 < t.size() && t[i + 1] == 10)
                ++i;
            ++i;
            paragraphStart = true;
            continue;
        }
        // One run: identical style, up to the paragraph's end.
        const platform::CharStyle& s = i < text.chars.size() ? text.chars[i] : platform::CharStyle{};
        // The character at i is no line break and matches its own style, so the run holds at least
        // one character and the outer loop moves on.
        size_t end = i;
        while (end < t.size() && !platform::IsLineBreak(t[end]) &&
               (end < text.chars.size() ? text.chars[end] : platform::CharStyle{}) == s)
            ++end;
        body += '{';
        size_t controlsAt = body.size();
        if (!s.family.empty())
            body += "\\f" + std::to_string(fontIndex(s.family));
        // \fs counts half points: 10.5 becomes \fs21. A size of 0 means none was set and is left
        // out.
        if (s.size > 0)
            body += "\\fs" + std::to_string(int(std::lround(s.size * 2)));
        if (s.bold)
            body += "\\b";
        if (s.italic)
            body += "\\i";
        if (s.underline)
            body += "\\ul";
        if (s.strike)
            body += "\\strike";
        if (s.color)
            body += "\\cf" + std::to_string(colourIndex(*s.color));
        if (s.backColor)
            body += "\\cb" + std::to_string(colourIndex(*s.backColor));
        // The space ends the last control word; without one it would be text.
        if (body.size() > controlsAt)
            body += ' ';
        AppendEscaped(body, t, i, end);
        body += '}';
        i = end;
    }

    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
    for (size_t f = 0; f < fonts.size(); ++f) {
        out += "{\\f" + std::to_string(f) + "\\fnil ";
        AppendEscaped(out, platform::ToUtf16(fonts[f]), 0, platform::ToUtf16(fonts[f]).size());
        out += ";}";
    }
    out += "}{\\colortbl;";
    for (const platform::TextRgb& c : colours)
        out += "\\red" + std::to_string(Byte(c.r)) + "\\green" + std::to_string(Byte(c.g)) + "\\blue" +
               std::to_string(Byte(c.b)) + ";";
    out += "}\n" + body + "}";
    return out;
}

namespace {

// The settings that belong to a group. Read() saves a copy at each '{' and restores it at the
// matching '}', which is how bold or a skipped destination ends with its group.
struct ReaderState
{
    platform::CharStyle chars;
    platform::ParaStyle para;
    int skip = 0; // 1: an ignored destination
    int fontTable = 0, colourTable = 0;
    int unicodeSkip = 1;
};

// Reads the source in one pass, collecting the text and one character and one paragraph style for
// each UTF-16 unit. Its tables and results are not cleared between reads, so one object serves one
// read.
class RtfReader
{
public:
    explicit RtfReader(const std::string& rtf) : s_(rtf) {}

    // Answers false, with the output untouched, unless the data starts with "{\rtf" after optional
    // white space. Past that check it is lenient: unknown words are ignored, and data that breaks
    // off early still yields the text read so far.
    bool Read(platform::StyledText* out)
    {
        size_t start = s_.find_first_not_of(" \t\r\n");
        if (start == std::string::npos || s_.compare(start, 5, "{\\rtf") != 0)
            return false;
        pos_ = start;
        std::vector<ReaderState> stack;
        ReaderState state;
        int pendingSkip = 0;
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == '{') {
                stack.push_back(state);
                // Groups inside the font table stay part of it. The values 1 and 2 are both tested
                // only as nonzero.
                state.fontTable = state.fontTable ? 2 : 0;
                ++pos_;
                continue;
            }
            if (c == '}') {
                // A font entry may close without its ';', in which case the name gathered so far
                // is stored here.
                if (state.fontTable && !fontName_.empty())
                    EndFont();
                if (stack.empty())
                    break;
                ReaderState inner = state;
                state = stack.back();
                stack.pop_back();
                // Paragraph settings outlast groups in this writer's output.
                state.para = inner.para;
                ++pos_;
                continue;
            }
            // Raw line breaks only lay out the source, like the one the writer puts after \par.
            // Real paragraph ends come from control words or an escaped line break.
            if (c == '\r' || c == '\n') {
                ++pos_;
                continue;
            }
            if (c != '\\') {
                ++pos_;
                if (pendingSkip > 0) {
                    --pendingSkip;
                    continue;
                }
                // The unsigned cast keeps bytes from 0x80 up in U+0080..U+00FF; a signed char
                // would be sign-extended to 0xFFxx.
                Text(state, char16_t(static_cast<unsigned char>(c)));
                continue;
            }
            // A control word or symbol.
            ++pos_;
            if (pos_ >= s_.size())
                break;
            char n = s_[pos_];
            if (!std::isalpha(static_cast<unsigned char>(n))) {
                ++pos_;
                if (n == '\'') {
                    int v = 0;
                    if (pos_ + 2 <= s_.size())
                        v = int(strtol(s_.substr(pos_, 2).c_str(), nullptr, 16));
                    // Moves on even when fewer than two digits are left; the position then lies
                    // past the end and the loop stops.
                    pos_ += 2;
                    if (pendingSkip > 0)
                        --pendingSkip;
                    else
                        Text(state, char16_t(v)); // the Latin-1 half of code page 1252
                } else if (n == '*') {
                    // \* marks a destination that readers may ignore. Everything up to the end of
                    // the group is dropped, and the '}' restores the old flag.
                    state.skip = 1;
                } else if (n == '~') {
                    Text(state, 0xA0);
                } else if (n == '\\' || n == '{' || n == '}') {
                    Text(state, char16_t(n));
                } else if (n == '\n' || n == '\r') {
                    // A backslash before a line break is a paragraph end. With CR LF the CR gives
                    // the break and the LF is then skipped as layout.
                    Text(state, u'\n');
                }
                continue;
            }
            std::string word;
            while (pos_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[pos_])))
                word += s_[pos_++];
            bool hasParam = false;
            long param = 0;
            size_t numStart = pos_;
            if (pos_ < s_.size() && (s_[pos_] == '-' || std::isdigit(static_cast<unsigned char>(s_[pos_])))) {
                ++pos_;
                while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])))
                    ++pos_;
                param = strtol(s_.substr(numStart, pos_ - numStart).c_str(), nullptr, 10);
                hasParam = true;
            }
            // Just one space belongs to the control word as its delimiter; a second one is text.
            if (pos_ < s_.size() && s_[pos_] == ' ')
                ++pos_;
            pendingSkip = 0;
            Control(state, word, hasParam, param, &pendingSkip);
        }
        out->text = text_;
        out->chars = chars_;
        out->paras = paras_;
        return true;
    }

private:
    // Sends a character where the current destination wants it: nowhere, into a font name, into
    // the colour table or into the text. Text, character styles and paragraph styles grow
    // together, so the three stay equally long.
    void Text(ReaderState& state, char16_t c)
    {
        if (state.skip)
            return;
        if (state.fontTable) {
            if (c == u';')
                EndFont();
            else
                fontName_ += c;
            return;
        }
        if (state.colourTable) {
            if (c == u';') {
                // Each ';' closes a colour, even one without components. The leading ';' therefore
                // creates entry 0 and the first real colour gets index 1, as the writer numbers
                // them.
                colours_.push_back(colour_);
                colour_ = {};
            }
            return;
        }
        text_.push_back(c);
        chars_.push_back(state.chars);
        paras_.push_back(state.para);
        // A paragraph's style is the one its text was read under.
        if (c == u'\n')
            paraStart_ = text_.size();
        else
            for (size_t i = paraStart_; i < paras_.size(); ++i)
                paras_[i] = state.para;
    }

    // Files the gathered name under the number from the last \f, then resets both. Without a
    // number the name is dropped. Numbers left out of the table keep an empty name, which reads as
    // the editor's own font.
    void EndFont()
    {
        std::string name = platform::ToUtf8(fontName_);
        while (!name.empty() && name.front() == ' ')
            name.erase(name.begin());
        if (fontNumber_ >= 0) {
            if (fonts_.size() <= size_t(fontNumber_))
                fonts_.resize(size_t(fontNumber_) + 1);
            fonts_[size_t(fontNumber_)] = name;
        }
        fontName_.clear();
        fontNumber_ = -1;
    }

    // The order of the tests matters. Destinations come first, then the colour table takes its
    // components, and \f is handled before the branch that swallows words in the font table,
    // because there it numbers the entry instead of choosing a font.
    void Control(ReaderState& state, const std::string& w, bool hasParam, long p, int* pendingSkip)
    {
        // A switch without a parameter turns on: \b and \b1 set bold, \b0 clears it.
        bool on = !hasParam || p != 0;
        if (w == "fonttbl") {
            state.fontTable = 1;
        } else if (w == "colortbl") {
            state.colourTable = 1;
            colours_.clear();
            colour_ = {};
        } else if (w == "stylesheet" || w == "info" || w == "pict" || w == "header" || w == "footer" ||
                   w == "footnote" || w == "listtable" || w == "listoverridetable" || w == "generator") {
            state.skip = 1;
        } else if (state.colourTable) {
            if (w == "red")
                colour_.r = double(p) / 255.0;
            else if (w == "green")
                colour_.g = double(p) / 255.0;
            else if (w == "blue")
                colour_.b = double(p) / 255.0;
        } else if (w == "f") {
            if (state.fontTable)
                fontNumber_ = int(p);
            else
                state.chars.family = FontName(int(p));
        } else if (state.fontTable || state.skip) {
            // Font families and charsets are not kept.
        } else if (w == "par" || w == "line") {
            Text(state, u'\n');
        } else if (w == "tab") {
            Text(state, u'\t');
        } else if (w == "u") {
            // The casts bring signed and unsigned spellings to the same unit: -255 and 65281 both
            // give U+FF01.
            Text(state, char16_t(uint16_t(int16_t(p))));
            *pendingSkip = state.unicodeSkip;
        } else if (w == "uc") {
            state.unicodeSkip = int(p);
        } else if (w == "plain") {
            state.chars = platform::CharStyle{};
        } else if (w == "pard") {
            // Resets the paragraph only; character formatting stays until \plain or the end of the
            // group.
            state.para = platform::ParaStyle{};
        } else if (w == "fs") {
            state.chars.size = double(p) / 2.0;
        } else if (w == "b") {
            state.chars.bold = on;
        } else if (w == "i") {
            state.chars.italic = on;
        } else if (w == "ul") {
            state.chars.underline = on;
        } else if (w == "ulnone") {
            state.chars.underline = false;
        } else if (w == "strike") {
            state.chars.strike = on;
        } else if (w == "cf") {
            state.chars.color = Colour(int(p));
        } else if (w == "cb" || w == "highlight") {
            state.chars.backColor = Colour(int(p));
        } else if (w == "ql" || w == "qc" || w == "qr" || w == "qj") {
            // Justified text has no code of its own here and is read as left-aligned.
            Para(state).alignment = w == "qc" ? 1 : w == "qr" ? 2 : 0;
        } else if (w == "fi") {
            Para(state).firstLineHeadIndent = double(p) / 20.0;
        } else if (w == "sb") {
            Para(state).spaceBefore = double(p) / 20.0;
        } else if (w == "sa") {
            Para(state).spaceAfter = double(p) / 20.0;
        }
    }

    // Marks the paragraph as having settings, without which the writer would leave them out.
    platform::ParaStyle& Para(ReaderState& state)
    {
        state.para.set = true;
        return state.para;
    }

    // No value for index 0 or one outside the table, so \cf0 removes a colour set earlier.
    std::optional<platform::TextRgb> Colour(int index) const
    {
        // Entry 0 (before the first ';') is the automatic colour.
        if (index <= 0 || size_t(index) >= colours_.size())
            return std::nullopt;
        return colours_[size_t(index)];
    }

    std::string FontName(int index) const
    {
        // The default font (0) is the editor's own.
        if (index <= 0 || size_t(index) >= fonts_.size())
            return {};
        return fonts_[size_t(index)];
    }

    // A reference, not a copy: the source string must outlive the reader.
    const std::string& s_;
    size_t pos_ = 0;
    std::u16string text_;
    std::vector<platform::CharStyle> chars_;
    std::vector<platform::ParaStyle> paras_;
    // Where the current paragraph starts in the text. Text() restyles from here on, so a setting
    // that arrives in mid-paragraph also reaches the characters before it.
    size_t paraStart_ = 0;
    std::vector<std::string> fonts_;
    std::u16string fontName_;
    int fontNumber_ = -1;
    std::vector<platform::TextRgb> colours_;
    platform::TextRgb colour_;
};

} // namespace

bool RtfToStyledText(const std::string& rtf, platform::StyledText* out)
{
    if (!out)
        return false;
    RtfReader reader(rtf);
    return reader.Read(out);
}
