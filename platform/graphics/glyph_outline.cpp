/*
 * Lays text out with Pango and collects its glyph shapes and decoration bars as paths. OutlineText
 * first measures the lines to find the widest, then places them from top to bottom, copying each
 * line's Cairo path through AppendCairoPath. Nothing is painted; the Cairo context serves to build
 * paths.
 */
#include "platform/graphics/glyph_outline.h"

#include "platform/graphics/pango_private.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {

namespace {

void AppendCairoPath(const cairo_path_t* cp, Path& out)
{
    // A Cairo path element is a header followed by its points, and header.length counts both. The
    // points therefore start at d[1], and the step lands on the next header.
    for (int i = 0; i < cp->num_data; i += cp->data[i].header.length) {
        const cairo_path_data_t* d = &cp->data[i];
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
            out.MoveTo(d[1].point.x, d[1].point.y);
            break;
        case CAIRO_PATH_LINE_TO:
            out.LineTo(d[1].point.x, d[1].point.y);
            break;
        case CAIRO_PATH_CURVE_TO:
            out.CubicTo(d[1].point.x, d[1].point.y, d[2].point.x, d[2].point.y, d[3].point.x, d[3].point.y);
            break;
        case CAIRO_PATH_CLOSE_PATH:
            out.Close();
            break;
        }
    }
}

// The lowest underline position (most negative) of the fonts the line's runs use.
double LowestUnderline(PangoLayoutLine* line, double position)
{
    // Runs of one line can use different fallback fonts, so taking the minimum puts one straight
    // bar under the whole line, low enough for each of them.
    for (GSList* r = line->runs; r; r = r->next) {
        auto* run = static_cast<PangoGlyphItem*>(r->data);
        if (!run->item || !run->item->analysis.font)
            continue;
        PangoFontMetrics* m = pango_font_get_metrics(run->item->analysis.font, nullptr);
        double p = pango_font_metrics_get_underline_position(m) / double(PANGO_SCALE);
        pango_font_metrics_unref(m);
        position = std::min(position, p);
    }
    return position;
}

} // namespace

TextOutline OutlineText(const Font& font, const char* text, double x, double y, const TextOutlineStyle& style)
{
    TextOutline out;
    if (!text || !*text)
        return out;
    Font::Metrics metrics = font.GetMetrics();
    double ascent = metrics.ascent;
    double underline = metrics.underlinePosition;
    // A position on or above the baseline is replaced: an ascent of 12 gives -1.5.
    if (underline >= 0)
        underline = -0.125 * ascent;
    double thickness = metrics.underlineThickness;

    // Cairo needs a target surface to create a context; one pixel is enough because the path is
    // not cut to the surface.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    PangoContext* ctx = NewPangoContext();
    PangoFontDescription* desc = NewFontDescription(font);
    PangoLayout* layout = pango_layout_new(ctx);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, text, int(std::strlen(text)));

    // Alignment depends on the widest line, so the widths must be known before the first line is
    // placed.
    std::vector<PangoRectangle> extents;
    int widest = 0;
    for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
        PangoRectangle logical;
        pango_layout_line_get_extents(static_cast<PangoLayoutLine*>(l->data), nullptr, &logical);
        extents.push_back(logical);
        widest = std::max(widest, logical.width);
    }
    size_t index = 0;
    double top = y;
    for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next, ++index) {
        auto* line = static_cast<PangoLayoutLine*>(l->data);
        const PangoRectangle& logical = extents[index];
        double x0 = x;
        // With a widest line of 100 and this one 60, right alignment shifts by 40 and centring by
        // 20.
        if (style.alignment == 2)
            x0 += double(widest - logical.width) / PANGO_SCALE;
        else if (style.alignment == 1)
            x0 += double(widest - logical.width) / PANGO_SCALE / 2;
        // Clears the previous line's path, which would otherwise be copied into the result again.
        cairo_new_path(cr);
        cairo_move_to(cr, x0, top + ascent);
        pango_cairo_layout_line_path(cr, line);
        cairo_path_t* cp = cairo_copy_path(cr);
        AppendCairoPath(cp, out.glyphs);
        cairo_path_destroy(cp);

        double left = x0 + double(logical.x) / PANGO_SCALE, span = double(logical.width) / PANGO_SCALE;
        // An empty line has no width and gets no bars, but still advances top below.
        if (span > 0) {
            if (style.strikeThrough)
                out.decorations.AddRect({left, top + 0.75 * ascent, span, thickness});
            if (style.underline) {
                double position = LowestUnderline(line, underline);
                // The position is negative below the baseline, so subtracting it moves the bar
                // down: top 0, ascent 12 and position -1.5 give y = 13.5.
                out.decorations.AddRect({left, top + ascent - position, span, thickness});
            }
        }
        top += ascent + metrics.descent + metrics.leading;
    }
    if (!out.glyphs.IsEmpty())
        out.glyphs.Close();
    if (!out.decorations.IsEmpty())
        out.decorations.Close();

    // The lines walked above belong to the layout, so it is released after both loops.
    g_object_unref(layout);
    pango_font_description_free(desc);
    g_object_unref(ctx);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

} // namespace platform
