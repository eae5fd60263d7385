/*
 * Picks a font for an SVG text description, measures text with it, tidies raw text and finds
 * positions along a path. Ascent and text size both go through SvgFont with its default threshold,
 * so they describe the same face. Nothing here keeps state between calls: each function works from
 * its arguments alone.
 */
#include "image/codecs/svg/svg_document.h"

#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"

#include <cmath>

std::shared_ptr<const platform::Font> SvgFont(const SvgFontSpec& spec, int32_t boldFrom)
{
    bool bold = spec.weight >= (boldFrom < 0 ? spec.boldFrom : boldFrom);
    // A size of zero or less, of 10000 or more, or NaN becomes 16; NaN fails both comparisons.
    double size = spec.size > 0.0f && spec.size < 10000.0f ? spec.size : 16.0;
    // Regular or bold by the threshold alone: the weight picks no face of its own.
    auto font = platform::Font::FromFamily(spec.family, bold, spec.italic, 0, size);
    // The fallback keeps the size and boldness but drops the family and italic.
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
        // Newlines vanish instead of becoming blanks, so "a\nb" gives "ab" while "a\r\nb" gives "a
        // b".
        if (c == '\n')
            continue;
        // The cast keeps UTF-8 bytes of 128 and up from counting as blanks where char is signed.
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

bool SvgPointAlongPath(const platform::Path& path, double distance, double* x, double* y, double* angle)
{
    if (!(distance >= 0.0))
        return false;
    constexpr int kCurveSteps = 32;
    double cx = 0, cy = 0, sx = 0, sy = 0, travelled = 0;
    // Walks one straight piece; true when the distance falls on it.
    auto piece = [&](double x1, double y1) {
        double dx = x1 - cx, dy = y1 - cy, length = std::hypot(dx, dy);
        // Zero-length pieces are passed over, which avoids dividing by zero. For (0,0) to (10,0)
        // to (10,10) and distance 15, the second piece gives t = 0.5, the point (10,5) and an
        // angle of pi/2.
        if (length > 0.0 && travelled + length >= distance) {
            double t = (distance - travelled) / length;
            *x = cx + t * dx;
            *y = cy + t * dy;
            *angle = std::atan2(dy, dx);
            return true;
        }
        travelled += length;
        cx = x1, cy = y1;
        return false;
    };
    using Op = platform::Path::Op;
    for (const platform::Path::Element& e : path.Elements()) {
        const double* v = e.v;
        switch (e.op) {
        case Op::Move:
            // A jump adds nothing to travelled; sx and sy keep the start for Close.
            cx = sx = v[0], cy = sy = v[1];
            break;
        case Op::Line:
            if (piece(v[0], v[1]))
                return true;
            break;
        case Op::Cubic: {
            // The start is saved because piece moves cx and cy after each chord.
            double x0 = cx, y0 = cy;
            for (int i = 1; i <= kCurveSteps; ++i) {
                double t = double(i) / kCurveSteps, u = 1.0 - t;
                double bx = u * u * u * x0 + 3 * u * u * t * v[0] + 3 * u * t * t * v[2] + t * t * t * v[4];
                double by = u * u * u * y0 + 3 * u * u * t * v[1] + 3 * u * t * t * v[3] + t * t * t * v[5];
                if (piece(bx, by))
                    return true;
            }
            break;
        }
        case Op::Close:
            if (piece(sx, sy))
                return true;
            break;
        case Op::Arc:
            break;
        }
    }
    return false;
}
