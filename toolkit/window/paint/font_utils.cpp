/*
 * Builds font records and offers small text, path and settings helpers. Fonts come from a face
 * name, a font description, a pixel size or a control, and the new ones are made in Set, which
 * falls back to the system font for an empty or unknown face. Pixel heights are divided by
 * GetFontHeightScale() to get points. Set leaves the underline and strike-through flags alone, so
 * its callers store them before or after the call.
 */
#include "toolkit/window/paint/font_utils.h"

#include "core/settings/xml_settings.h"
#include "core/text/string_functions.h"
#include "platform/graphics/font.h"
#include "platform/ui/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/system_font.h"
#include "toolkit/window/paint/paint_context.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

LGuiFont CopyGuiFont(const LGuiFont& source)
{
    LGuiFont copy;
    copy.systemFont = true;
    if (source.font) {
        copy.font = source.font;
        copy.systemFont = source.systemFont;
        copy.underline = source.underline;
        copy.strikeThrough = source.strikeThrough;
    }
    return copy;
}

void LGuiFont::Set(const char* face, bool bold, bool italic, int weight, double size)
{
    // Dropped first because the fallback below tests for an empty font; an old object left here
    // would be kept when no face is given.
    font.reset();
    if (face && *face && std::strcmp(face, ".AppleSystemUIFont") != 0) {
        systemFont = false;
        font = platform::Font::FromFamily(face, bold, italic, weight, size);
        if (font)
            return;
    }
    // The system font: bold, or the label font, made italic when asked.
    systemFont = true;
    // The weight goes to a named face only. If this italic lookup gives nothing, the next test
    // supplies an upright font.
    if (italic)
        font = platform::Font::FromFamily(platform::Font::System(size)->Family(), bold, true, 0, size);
    if (!font)
        font = bold ? platform::Font::System(size, true) : platform::Font::Label(size);
}

void LGuiFont::SetPixelSize(double pixels)
{
    // The sign is ignored, so at a height scale of 1.25 both 16 and -16 give 12.8 points.
    if (font)
        font = font->WithSize(std::fabs(pixels) / GetFontHeightScale());
}

void LGuiFont::MakeBold()
{
    if (font && !font->Bold())
        font = font->WithBold();
}

void LGuiFont::SetFromSpec(const LFontSpec& spec)
{
    // The size always counts as pixels, whatever unit the description names.
    double points = std::trunc(spec.size) / GetFontHeightScale();
    // Built aside and assigned whole, so no flag of the old font survives.
    LGuiFont temp;
    temp.systemFont = true;
    temp.underline = spec.style & kFontStyleUnderline;
    temp.strikeThrough = spec.style & kFontStyleStrikeThrough;
    // One byte longer than the field: a name that fills spec.face without a terminator still ends
    // in a zero.
    char face[sizeof spec.face + 1] = {};
    std::memcpy(face, spec.face, sizeof spec.face);
    temp.Set(face, spec.style & kFontStyleBold, spec.style & kFontStyleItalic, 0, points);
    *this = temp;
}

void LGuiFont::SetSystemFont(int32_t sizePixels, int32_t weight)
{
    font.reset();
    systemFont = true;
    underline = strikeThrough = false;
    Set(nullptr, false, false, weight, float(sizePixels) / GetFontHeightScale());
}

void LGuiFont::MeasureText(const char* text, int32_t n, int32_t* width, int32_t* height) const
{
    *width = *height = 0;
    if (!text)
        return;
    // A negative n takes the whole string; otherwise n is a count of characters that is turned
    // into bytes first, so a multi-byte character is not cut.
    std::string copy =
        n < 0 ? std::string(text) : std::string(text, size_t(UTF8CharsToBytes(text, uint64_t(n))));
    // Line breaks are dropped, not turned into spaces.
    copy.resize(std::strlen(RemoveAllChars(RemoveAllChars(copy.data(), '\r'), '\n')));
    if (copy.empty())
        return;
    LPaintContext context;
    context.savedFont = context.font;
    context.font = *this;
    const float unbounded[4] = {0, 0, 0, 0};
    float w = 0, h = 0;
    // Both results are rounded up below: a width of 10.2 is reported as 11, so a box of that size
    // is not narrower than the text.
    context.MeasureText(&w, &h, copy.c_str(), unbounded, LDrawTextFormat{0, 0, 1, 0, 0, true, 0.0f});
    *width = int32_t(std::ceil(w));
    *height = int32_t(std::ceil(h));
}

char* RemoveAllChars(char* text, char c)
{
    if (!text)
        return text;
    // The write position never passes the read position, so one buffer is enough: removing '-'
    // from "a-b-c" leaves "abc".
    char* out = text;
    for (const char* in = text; *in; ++in)
        if (*in != c)
            *out++ = *in;
    *out = 0;
    return text;
}

void SetRectPath(std::unique_ptr<platform::Path>& slot, int32_t left, int32_t top, int32_t right,
                 int32_t bottom)
{
    slot.reset();
    auto path = std::make_unique<platform::Path>();
    // Differences in 32 bits, as the callers' rectangles are.
    int32_t w = int32_t(uint32_t(right) - uint32_t(left)), h = int32_t(uint32_t(bottom) - uint32_t(top));
    path->AddRect({double(left), double(top), double(w), double(h)});
    slot = std::move(path);
}

int32_t ReadXmlSettingInt(const char* section, const char* name, int32_t defaultValue)
{
    const std::string path = GetSettingsXmlPath();
    char value[260];
    ReadXmlSetting(path.c_str(), section, name, "", value);
    if (!value[0])
        return defaultValue;
    return int32_t(std::strtol(value, nullptr, 10));
}

void LGuiFont::FromControl(platform::View* control, LGuiFont* out)
{
    if (!control || !out)
        return;
    // Labels and links carry their own weight and size; other controls use the
    // label font of the system size.
    auto* label = dynamic_cast<platform::TextLabel*>(control);
    double p = label && label->pointSize > 0 ? label->pointSize : platform::SystemFontSize();
    platform::FontRef native =
        label && label->bold ? platform::Font::System(p, true) : platform::Font::Label(p);
    if (!native)
        return;
    char family[260] = {};
    std::snprintf(family, sizeof family, "%s", native->Family().c_str());
    // Only a link's underline covers its whole text.
    auto* link = dynamic_cast<platform::HyperLink*>(control);
    bool underlined = link && link->underline && !link->text.empty();
    double h = GetFontHeightScale();
    double scale = GetBackingScaleFactor(control);
    // Rounded to a whole pixel height before the backing scale is applied. With 13 points, h 1.25
    // and scale 2: 16.75 becomes 16, then 32 pixels, and 32 / 1.25 is 25.6 points.
    double px = std::trunc(scale * std::trunc(native->PointSize() * h + 0.5));
    LGuiFont font;
    font.Set(family, native->Bold(), native->Italic(), 0, px / h);
    font.underline = underlined;
    font.strikeThrough = false;
    *out = CopyGuiFont(font);
    // CopyGuiFont carries the flags only along with a font object, so they are stored again here.
    out->underline = font.underline;
    out->strikeThrough = font.strikeThrough;
}

void LGuiFont::CreateVariant(LGuiFont* out, platform::View* control, const char* face, int bold, int italic,
                             int underline, int strikeOut, float factor)
{
    if (!out)
        return;
    LGuiFont temp;
    if (control)
        FromControl(control, &temp);
    const platform::Font* base = temp.font.get();
    // A choice of 0 keeps the control's style, 2 turns the style on and other values turn it off.
    auto pick = [](int choice, bool kept) { return choice == 0 ? kept : choice == 2; };
    bool b = pick(bold, base && base->Bold());
    bool i = pick(italic, base && base->Italic());
    bool u = pick(underline, base && temp.underline);
    bool s = pick(strikeOut, base && temp.strikeThrough);
    // Without a control font the system size is the base, so a factor of 1.5 still has something
    // to scale.
    float size = float((base ? base->PointSize() : platform::SystemFontSize()) * factor);
    out->Set(face, b, i, 0, size);
    out->underline = u;
    out->strikeThrough = s;
}
