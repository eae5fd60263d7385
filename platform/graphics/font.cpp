/*
 * Builds shared font values and turns them into Pango objects when something has to be measured.
 * The factories fill a mutable Font and hand it out as a pointer to const, so the With methods
 * work on a copy. The measuring methods build their own context with NewPangoContext and
 * description with NewFontDescription, then release both before returning; nothing is cached in
 * the font. FromFamily checks names against a family set read once per process, while FontFamilies
 * reads a new font map on each call.
 */
#include "platform/graphics/font.h"

#include <hb-ot.h>

#include "platform/graphics/pango_private.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

namespace platform {

namespace {

const char kSystemFamily[] = "Sans";

// Folds byte by byte. The unsigned char parameter matters because std::tolower is undefined for
// negative values, which UTF-8 bytes above 0x7F would give where char is signed.
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The font set is read once per process.
const std::set<std::string>& InstalledFamilies()
{
    static std::set<std::string> families;
    static std::once_flag once;
    // call_once lets several threads ask first at the same time. A family installed after this has
    // run stays unknown to FromFamily until the process restarts.
    std::call_once(once, [] {
        PangoFontMap* map = pango_cairo_font_map_new();
        PangoFontFamily** list = nullptr;
        int n = 0;
        pango_font_map_list_families(map, &list, &n);
        for (int i = 0; i < n; ++i)
            families.insert(Lower(pango_font_family_get_name(list[i])));
        // Frees the array alone: the families in it belong to the map, so their names are copied
        // into the set before the map is released.
        g_free(list);
        g_object_unref(map);
    });
    return families;
}

} // namespace

double SystemFontSize()
{
    return 13;
}
double SmallSystemFontSize()
{
    return 11;
}
double LabelFontSize()
{
    return 10;
}

// The caller owns the returned context and releases it with g_object_unref.
PangoContext* NewPangoContext()
{
    // Per-thread default font map: pango's cairo font maps are not shared across threads.
    PangoContext* ctx = pango_font_map_create_context(pango_cairo_font_map_get_default());
    pango_cairo_context_set_resolution(ctx, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // Without hinting, and with metrics hinting off, advances are not snapped to whole pixels, so
    // text measured at one size stays in proportion at another.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(ctx, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(ctx, FALSE);
    return ctx;
}

// The caller owns the result and frees it with pango_font_description_free.
PangoFontDescription* NewFontDescription(const Font& font)
{
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, font.Family().c_str());
    // An explicit weight wins over the bold flag: 500 stays 500 either way, while weight 0 means
    // unset and gives 700 for bold or 400 otherwise.
    int weight = font.Weight() > 0 ? font.Weight() : (font.Bold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_weight(d, PangoWeight(weight));
    pango_font_description_set_style(d, font.Italic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // Absolute size in device units: at 72 dpi one point is one unit.
    pango_font_description_set_absolute_size(d, font.PointSize() * PANGO_SCALE);
    return d;
}

// weight_ keeps its 0 here, so the bold flag alone decides the weight in NewFontDescription.
FontRef Font::System(double size, bool bold)
{
    auto f = std::make_shared<Font>();
    f->family_ = kSystemFamily;
    f->size_ = size;
    f->bold_ = bold;
    f->system_ = true;
    return f;
}

FontRef Font::Label(double size)
{
    return System(size, false);
}

FontRef Font::FromFamily(const std::string& family, bool bold, bool italic, int weight, double size)
{
    std::string key = Lower(family);
    // The three generic names are accepted by hand, since fontconfig resolves them to a real
    // family even when the list does not contain them.
    bool known = InstalledFamilies().count(key) > 0 || key == "sans" || key == "serif" || key == "monospace";
    // A size of zero or less also gives null, so callers must check the result even for a family
    // they know is installed.
    if (!known || size <= 0)
        return nullptr;
    auto f = std::make_shared<Font>();
    f->family_ = family;
    f->size_ = size;
    f->bold_ = bold || weight >= 600;
    f->italic_ = italic;
    f->weight_ = weight;
    return f;
}

FontRef Font::WithSize(double size) const
{
    auto f = std::make_shared<Font>(*this);
    f->size_ = size;
    return f;
}

FontRef Font::WithBold() const
{
    auto f = std::make_shared<Font>(*this);
    f->bold_ = true;
    // An explicit weight would hide the bold flag, so a light one is raised: 300 becomes 700, 800
    // stays, and 0 stays 0 because the flag then decides.
    if (f->weight_ > 0 && f->weight_ < 600)
        f->weight_ = 700;
    return f;
}

Font::Metrics Font::GetMetrics() const
{
    Metrics m;
    PangoContext* ctx = NewPangoContext();
    PangoFontDescription* d = NewFontDescription(*this);
    PangoFontMetrics* pm = pango_context_get_metrics(ctx, d, nullptr);
    m.ascent = pango_font_metrics_get_ascent(pm) / double(PANGO_SCALE);
    m.descent = pango_font_metrics_get_descent(pm) / double(PANGO_SCALE);
    m.underlinePosition = pango_font_metrics_get_underline_position(pm) / double(PANGO_SCALE);
    m.underlineThickness = pango_font_metrics_get_underline_thickness(pm) / double(PANGO_SCALE);
    pango_font_metrics_unref(pm);
    PangoLayout* layout = pango_layout_new(ctx);
    pango_layout_set_font_description(layout, d);
    pango_layout_set_text(layout, "A", 1);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    m.lineHeight = logical.height / double(PANGO_SCALE);
    // The line height comes from laying out one letter, and leading is what it has beyond ascent
    // and descent: 16 - 12 - 3 gives 1. The clamp keeps it from going negative when the line is
    // shorter than that sum.
    m.leading = std::max(0.0, m.lineHeight - m.ascent - m.descent);
    g_object_unref(layout);
    pango_font_description_free(d);
    g_object_unref(ctx);
    return m;
}

bool Font::HasCharacter(char32_t c) const
{
    PangoContext* ctx = NewPangoContext();
    PangoFontDescription* d = NewFontDescription(*this);
    PangoFont* font = pango_context_load_font(ctx, d);
    // Asks the one loaded face, without the fallback fonts a layout would turn to. If no font
    // loads, the answer is false.
    bool has = font && pango_font_has_char(font, gunichar(c));
    if (font)
        g_object_unref(font);
    pango_font_description_free(d);
    g_object_unref(ctx);
    return has;
}

// Both outputs are written together on success and left untouched when the result is false.
bool Font::CapHeightAndAscender(double* capHeight, double* ascender) const
{
    PangoContext* ctx = NewPangoContext();
    PangoFontDescription* d = NewFontDescription(*this);
    PangoFont* font = pango_context_load_font(ctx, d);
    bool ok = false;
    // The HarfBuzz font belongs to the PangoFont, so it is not destroyed here and must not be used
    // after the unref below.
    if (hb_font_t* hb = font ? pango_font_get_hb_font(font) : nullptr) {
        int xs = 0, ys = 0;
        hb_font_get_scale(hb, &xs, &ys);
        hb_position_t cap = 0, asc = 0;
        if (ys != 0 && hb_ot_metrics_get_position(hb, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap) &&
            hb_ot_metrics_get_position(hb, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &asc)) {
            // The font's scale is its em; the em is the point size.
            *capHeight = double(cap) / ys * size_;
            *ascender = double(asc) / ys * size_;
            ok = true;
        }
    }
    if (font)
        g_object_unref(font);
    pango_font_description_free(d);
    g_object_unref(ctx);
    return ok;
}

std::string Font::DescriptionText() const
{
    PangoFontDescription* d = NewFontDescription(*this);
    char* s = pango_font_description_to_string(d);
    std::string out = s;
    g_free(s);
    pango_font_description_free(d);
    return out;
}

std::vector<std::string> FontFamilies()
{
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoFontFamily** list = nullptr;
    int n = 0;
    pango_font_map_list_families(map, &list, &n);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back(pango_font_family_get_name(list[i]));
    g_free(list);
    g_object_unref(map);
    // Sorts by byte value, so names starting with a capital come before those starting with a
    // small letter.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace platform
