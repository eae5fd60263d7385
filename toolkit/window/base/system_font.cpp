/*
 * Measures a sample text in the system font and derives the ratio of line height to font size. The
 * ratio is kept for later calls once a measurement succeeds.
 */
#include "toolkit/window/base/system_font.h"

#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"

#include <cmath>

namespace {
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kFallbackScale = 1.3076923f;
float gHeightScale = 0;
} // namespace

LFontSample MeasureSystemFontSample()
{
    static const char kSample[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    platform::TextLayout layout;
    platform::TextStyle style;
    style.font = platform::Font::System(platform::SystemFontSize());
    layout.SetStyle(style);
    layout.SetParagraphBreak(platform::LineBreak::Clip);
    layout.SetText(kSample);
    platform::Size size = layout.Measure();
    return {size.width / 62.0, size.height};
}

float GetFontHeightScale()
{
    if (gHeightScale > 0)
        return gHeightScale;
    double size = platform::SystemFontSize();
    if (std::fabs(size) < kEpsilon)
        return kFallbackScale;
    float ratio = float(MeasureSystemFontSample().lineHeight / size);
    if (std::fabs(ratio) < kEpsilon)
        return kFallbackScale;
    // Only a measured ratio is stored; after a fallback the next call measures again. A height of
    // 17 at size 13 gives about 1.3076923.
    gHeightScale = ratio;
    return ratio;
}
