#pragma once

// Fonts as immutable shared values on fontconfig and pango. One point is one
// user unit (pango at 72 dpi); metrics do not depend on a transform.

#include <memory>
#include <string>
#include <vector>

namespace platform {

double SystemFontSize();      // 13
double SmallSystemFontSize(); // 11
double LabelFontSize();       // 10

class Font;
using FontRef = std::shared_ptr<const Font>;

class Font
{
public:
    struct Metrics
    {
        double ascent = 0;
        double descent = 0; // positive
        double leading = 0;
        double underlinePosition = 0; // negative below the baseline
        double underlineThickness = 0;
        double lineHeight = 0; // default line height of one line of text
    };

    // The system family ("Sans" through fontconfig).
    static FontRef System(double size, bool bold = false);
    static FontRef Label(double size);
    // Null when no installed family has that name (fontconfig aliases count as installed).
    static FontRef FromFamily(const std::string& family, bool bold, bool italic, int weight, double size);

    FontRef WithSize(double size) const;
    // The same font with the bold trait (a lighter explicit weight becomes bold).
    FontRef WithBold() const;

    const std::string& Family() const { return family_; }
    double PointSize() const { return size_; }
    bool Bold() const { return bold_; }
    bool Italic() const { return italic_; }
    int Weight() const { return weight_; }
    bool IsSystem() const { return system_; }
    Metrics GetMetrics() const;
    // Whether the face the family resolves to has a glyph for the character.
    bool HasCharacter(char32_t c) const;
    // Cap height and ascender of that face in points; false when the face
    // gives no cap height.
    bool CapHeightAndAscender(double* capHeight, double* ascender) const;
    // pango's font description text ("DejaVu Sans Bold 12px" style), for the layout code.
    std::string DescriptionText() const;

private:
    std::string family_;
    double size_ = 13;
    bool bold_ = false, italic_ = false, system_ = false;
    int weight_ = 0;
};

std::vector<std::string> FontFamilies();

} // namespace platform
