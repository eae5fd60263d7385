#include "image/codecs/svg/svg_document.h"

#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"

std::shared_ptr<const platform::Font> SvgFont(const SvgFontSpec& spec, int32_t boldFrom)
{
    bool bold = spec.weight >= boldFrom;
    double size = spec.size > 0.0f && spec.size < 10000.0f ? spec.size : 16.0;
    auto font = platform::Font::FromFamily(spec.family, bold, spec.italic, spec.weight, size);
    return font ? font : platform::Font::System(size, bold);
}

float GetFontAscent(const SvgFontSpec& spec)
{
    return float(SvgFont(spec)->GetMetrics().ascent);
}

void MeasureSvgText(const SvgFontSpec& spec, const std::string& text, float* width, float* height)
{
    platform::TextLayout layout;
    platform::TextStyle style;
    style.font = SvgFont(spec);
    layout.SetStyle(style);
    layout.SetParagraphBreak(platform::LineBreak::Clip);
    layout.SetContainer(platform::TextLayout::kUnbounded, platform::TextLayout::kUnbounded);
    layout.SetText(text);
    platform::Size size = layout.Measure();
    *width = float(size.width);
    *height = float(size.height);
}

std::string NormalizeSvgText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            continue;
        bool blank = (unsigned char)c < 33;
        if (blank) {
            if (!out.empty() && out.back() != ' ')
                out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}
