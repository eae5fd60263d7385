/*
 * Lays out and draws one styled text block with pango. The setters only store values; Measure,
 * LineCount and Draw each call Update first, which rebuilds the pango layout from those values,
 * and then FitLines, which decides how many lines the container shows. Because all three share
 * that path, measured size and drawn lines agree. When the last visible line must clip instead of
 * wrap, Update also builds a second one-line layout, the tail, which FitLines measures and Draw
 * paints in place of that line.
 */
#include "platform/graphics/text_layout.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/canvas_private.h"
#include "platform/graphics/pango_private.h"

#include <algorithm>
#include <cmath>

namespace platform {

// Owns one reference to each pango object and gives it back on destruction.
struct TextLayout::Impl
{
    PangoContext* ctx = nullptr;
    PangoLayout* layout = nullptr;
    // A clipped last line: the rest of its paragraph on one line, which
    // stands in for wrapped line tailLine and everything after it.
    PangoLayout* tail = nullptr;
    // Zero-based index of the replaced line; -1 goes with a null tail, and the two change
    // together.
    int tailLine = -1;
    void DropTail()
    {
        if (tail)
            g_object_unref(tail);
        tail = nullptr;
        tailLine = -1;
    }
    ~Impl()
    {
        DropTail();
        if (layout)
            g_object_unref(layout);
        if (ctx)
            g_object_unref(ctx);
    }
};

namespace {

// How many lines of the layout fit the height (at least the first is tried).
int FitLineCount(PangoLayout* l, double maxHeight)
{
    int n = 0;
    PangoLayoutIter* it = pango_layout_get_iter(l);
    do {
        int y0, y1;
        pango_layout_iter_get_line_yrange(it, &y0, &y1);
        // Pango counts in units of 1/1024, and the small slack keeps a line that ends exactly at
        // the limit from being lost to rounding.
        if (y1 / double(PANGO_SCALE) > maxHeight + 1e-6)
            break;
        ++n;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    return n;
}

} // namespace

// The context comes first because the layout is created from it.
TextLayout::TextLayout() : impl_(std::make_unique<Impl>())
{
    impl_->ctx = NewPangoContext();
    impl_->layout = pango_layout_new(impl_->ctx);
}

TextLayout::~TextLayout() = default;

void TextLayout::SetText(const std::string& utf8)
{
    text_ = utf8;
}
void TextLayout::SetStyle(const TextStyle& style)
{
    style_ = style;
}
void TextLayout::SetAlignment(TextAlignment alignment)
{
    alignment_ = alignment;
}
void TextLayout::SetParagraphBreak(LineBreak mode)
{
    paragraph_ = mode;
}
void TextLayout::SetLastLineBreak(LineBreak mode)
{
    lastLine_ = mode;
}
void TextLayout::SetContainer(double width, double height)
{
    width_ = width;
    height_ = height;
}

// Zero, negative and NaN sizes count as unbounded too, so an unset container never squeezes the
// text to nothing.
static bool Bounded(double v)
{
    return v > 0 && v < TextLayout::kUnbounded;
}

// Every property is set again on each call, since the same pango layout is reused and would
// otherwise keep settings from the previous style or break mode.
void TextLayout::Update()
{
    PangoLayout* l = impl_->layout;
    FontRef font = style_.font ? style_.font : Font::System(SystemFontSize());
    PangoFontDescription* d = NewFontDescription(*font);
    pango_layout_set_font_description(l, d);
    // The layout keeps its own copy of the description, and its own reference to the attribute
    // list below, so both are released here.
    pango_font_description_free(d);

    PangoAttrList* attrs = pango_attr_list_new();
    if (style_.underline)
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (style_.strikeThrough)
        pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(l, attrs);
    pango_attr_list_unref(attrs);
    // Pango refuses invalid UTF-8 as a whole.
    const std::string shown = DisplayText(text_);
    pango_layout_set_text(l, shown.data(), int(shown.size()));

    bool boundedW = Bounded(width_), boundedH = Bounded(height_);
    // Width in pango units, so 100 becomes 102400; -1 means no width, and therefore no wrapping.
    int pw = boundedW ? int(std::lround(width_ * PANGO_SCALE)) : -1;
    // Clears what an earlier truncating pass may have left, before the switch turns on only what
    // the present mode needs.
    pango_layout_set_height(l, -1);
    pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_NONE);
    switch (paragraph_) {
    case LineBreak::WordWrap:
    case LineBreak::CharWrap:
        pango_layout_set_width(l, pw);
        // Word wrapping falls back to breaking between characters when a single word is wider than
        // the container.
        pango_layout_set_wrap(l, paragraph_ == LineBreak::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
        // Pango ellipsises wrapped text only when it also has a height to stop at, so both bounds
        // are required.
        if (boundedW && boundedH && lastLine_ == LineBreak::TruncateTail) {
            pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
            pango_layout_set_height(l, int(height_ * PANGO_SCALE));
        }
        break;
    case LineBreak::Clip:
        // The line runs on at full length here; Draw's clip rectangle does the cutting.
        pango_layout_set_width(l, -1);
        break;
    case LineBreak::TruncateTail:
        pango_layout_set_width(l, pw);
        pango_layout_set_ellipsize(l, boundedW ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
        break;
    }
    PangoAlignment a = alignment_ == TextAlignment::Centre  ? PANGO_ALIGN_CENTER
                       : alignment_ == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                            : PANGO_ALIGN_LEFT;
    pango_layout_set_alignment(l, a);
    // With automatic direction pango swaps the meaning of left for right-to-left paragraphs, which
    // gives natural alignment. An explicit alignment switches that off.
    pango_layout_set_auto_dir(l, alignment_ == TextAlignment::Natural);

    // Wrapped text whose last line clips: the last line that fits takes the
    // rest of its paragraph unwrapped, cut at the container's right edge.
    impl_->DropTail();
    bool wraps = paragraph_ == LineBreak::WordWrap || paragraph_ == LineBreak::CharWrap;
    if (wraps && lastLine_ == LineBreak::Clip && boundedW && boundedH) {
        int fitting = FitLineCount(l, height_);
        // With no fitting line there is nothing to replace, and when all lines fit nothing is cut,
        // so neither case needs a tail.
        if (fitting > 0 && fitting < pango_layout_get_line_count(l)) {
            PangoLayoutLine* line = pango_layout_get_line_readonly(l, fitting - 1);
            // Pango's index counts bytes in the text it was given, so it must be applied to shown
            // and not to text_, whose bytes may differ after repair.
            size_t start = size_t(line->start_index);
            size_t end = shown.find('\n', start);
            std::string rest =
                shown.substr(start, end == std::string::npos ? std::string::npos : end - start);
            PangoLayout* tail = pango_layout_new(impl_->ctx);
            pango_layout_set_font_description(tail, pango_layout_get_font_description(l));
            pango_layout_set_attributes(tail, pango_layout_get_attributes(l));
            pango_layout_set_width(tail, -1);
            pango_layout_set_text(tail, rest.data(), int(rest.size()));
            impl_->tail = tail;
            impl_->tailLine = fitting - 1;
        }
    }
}

// Valid text comes back unchanged. Otherwise GLib allocates a repaired string, which is copied and
// freed. The length is passed explicitly, so validation does not stop at a terminator.
std::string DisplayText(const std::string& utf8)
{
    if (g_utf8_validate(utf8.data(), gssize(utf8.size()), nullptr))
        return utf8;
    gchar* valid = g_utf8_make_valid(utf8.data(), gssize(utf8.size()));
    std::string out(valid);
    g_free(valid);
    return out;
}

namespace {

struct Fit
{
    double width = 0, height = 0;
    int lines = 0;
};

// The lines that fit the container height, as the text container lays out
// only those; with a tail, its one line stands for line tailLine, cut at width.
Fit FitLines(PangoLayout* l, double maxHeight, PangoLayout* tail = nullptr, int tailLine = -1,
             double width = 0)
{
    // Height is the bottom of the last accepted line, not a sum, while width is the widest
    // accepted line.
    Fit fit;
    PangoLayoutIter* it = pango_layout_get_iter(l);
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        int y0, y1;
        pango_layout_iter_get_line_yrange(it, &y0, &y1);
        double bottom = y1 / double(PANGO_SCALE);
        if (bottom > maxHeight + 1e-6)
            break;
        double w = logical.width / double(PANGO_SCALE);
        if (tail && fit.lines == tailLine) {
            PangoRectangle t;
            pango_layout_get_extents(tail, nullptr, &t);
            // The unwrapped tail can be far longer than the container, but no more than the
            // container width is visible.
            w = std::min(t.width / double(PANGO_SCALE), width);
        }
        fit.width = std::max(fit.width, w);
        fit.height = bottom;
        // Counting comes before the loop test, so lines - 1 is the line just taken and the walk
        // ends after the tail line. Without a tail the compared value is -1, which is never
        // reached.
        ++fit.lines;
    } while (fit.lines - 1 != tailLine && pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    return fit;
}

} // namespace

Size TextLayout::Measure()
{
    Update();
    // An unbounded height is passed as a huge number, so no line is rejected.
    Fit fit =
        FitLines(impl_->layout, Bounded(height_) ? height_ : 1e300, impl_->tail, impl_->tailLine, width_);
    return {fit.width, fit.height};
}

int TextLayout::LineCount()
{
    Update();
    return FitLines(impl_->layout, Bounded(height_) ? height_ : 1e300, impl_->tail, impl_->tailLine, width_)
        .lines;
}

void TextLayout::Draw(Canvas& canvas, Point origin)
{
    Update();
    PangoLayout* l = impl_->layout;
    Fit fit = FitLines(l, Bounded(height_) ? height_ : 1e300, impl_->tail, impl_->tailLine, width_);
    if (fit.lines == 0)
        return;
    cairo_t* cr = CairoOf(canvas);
    double alpha = canvas.Alpha();
    // Stays at the origin unless an unwrapped block is centred or right-aligned below: a 120-wide
    // block in a 200-wide container moves by 40 or 80. A block wider than the container gets a
    // negative shift and is clipped.
    double x = origin.x;
    // Without a layout width pango aligns to the widest line; place that block in the container.
    if (pango_layout_get_width(l) < 0 && Bounded(width_)) {
        PangoRectangle logical;
        pango_layout_get_extents(l, nullptr, &logical);
        double lw = logical.width / double(PANGO_SCALE);
        if (alignment_ == TextAlignment::Centre)
            x += (width_ - lw) * 0.5;
        else if (alignment_ == TextAlignment::Right)
            x += width_ - lw;
    }
    const Colour& c = style_.colour;
    // Paints one layout within a horizontal band of the container, so that the body and the tail
    // can each be cut at their own top and bottom. Clip, colours and line settings are undone by
    // the restore.
    auto paint = [&](PangoLayout* layout, double px, double py, double clipTop, double clipBottom) {
        cairo_save(cr);
        cairo_new_path(cr);
        // cairo keeps coordinates in 24.8 fixed point: a wider clip would wrap and hide everything.
        double clipW = Bounded(width_) ? width_ : 4e6;
        cairo_rectangle(cr, origin.x, clipTop, clipW, clipBottom - clipTop);
        cairo_clip(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        cairo_move_to(cr, px, py);
        if (style_.outlineWidth != 0) {
            FontRef font = style_.font ? style_.font : Font::System(SystemFontSize());
            pango_cairo_layout_path(cr, layout);
            cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha);
            // The glyph path is kept after filling so that the outline can be stroked over the
            // same shapes.
            cairo_fill_preserve(cr);
            const Colour& o = style_.outlineColour;
            cairo_set_source_rgba(cr, o.r, o.g, o.b, o.a * alpha);
            cairo_set_line_width(cr, std::fabs(style_.outlineWidth) / 100.0 * font->PointSize());
            cairo_set_dash(cr, nullptr, 0, 0);
            cairo_stroke(cr);
        } else {
            cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha);
            pango_cairo_show_layout(cr, layout);
        }
        cairo_restore(cr);
        // The current path is not part of what cairo_restore brings back, so it is cleared
        // separately.
        cairo_new_path(cr);
    };
    // Clipping at the fitted height hides the lines that pango laid out beyond the container.
    double bottom = origin.y + fit.height;
    if (!impl_->tail) {
        paint(l, x, origin.y, origin.y, bottom);
        return;
    }
    // Steps to the replaced line to learn where it starts; the tail is drawn from that height.
    PangoLayoutIter* it = pango_layout_get_iter(l);
    for (int i = 0; i < impl_->tailLine; ++i)
        pango_layout_iter_next_line(it);
    int y0, y1;
    pango_layout_iter_get_line_yrange(it, &y0, &y1);
    pango_layout_iter_free(it);
    double tailTop = origin.y + y0 / double(PANGO_SCALE);
    // The whole body is painted but cut above the replaced line, leaving its band free for the
    // tail.
    paint(l, x, origin.y, origin.y, tailTop);
    paint(impl_->tail, origin.x, tailTop, tailTop, bottom);
}

} // namespace platform
