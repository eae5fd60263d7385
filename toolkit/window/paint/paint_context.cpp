/*
 * Implements the drawing context over a platform canvas, together with the gradient tables and
 * fonts it needs. Points pass through the caller's transform and then baseTransform, which
 * SetTransform appends and RelativeTransform takes off again. Fills build a path and paint it by
 * brush kind; gradients become a platform ramp made from LGradientStopTable. Clips share one saved
 * canvas state, marked by clipDepth, which PopClip or BeginPath gives back. FillPathWithBrush,
 * SetPatternFillAndFill and SaveClip expect a canvas, which their callers have tested.
 */
#include "toolkit/window/paint/paint_context.h"

#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/graphics/glyph_outline.h"
#include "platform/graphics/raster.h"
#include "toolkit/window/base/system_font.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/path_shape.h"
#include "toolkit/window/paint/vector_path.h"

#include <cmath>
#include <cstring>
#include <mutex>

using platform::Affine;
using platform::Colour;

namespace {

// Stands in when the system font reports no height, so later divisions by the ratio stay valid.
constexpr double kDefaultHeightRatio = 1.3076923;
// Further entries of a custom dash pattern are ignored.
constexpr size_t kMaxCustomDash = 20;

Colour ToColour(LRGBColor c, int alpha)
{
    // Colour channels use their high byte; alpha is an int, so it is limited to 0..255 before
    // scaling.
    return {c.Red8() * kChannelScale, c.Green8() * kChannelScale, c.Blue8() * kChannelScale,
            std::clamp(alpha, 0, 255) * kChannelScale};
}

Affine FromMatrix(const float m[16])
{
    // Takes the plane part of a 4 x 4 matrix: elements 0, 1, 4 and 5 are the linear part, 12 and
    // 13 the translation. The others are ignored.
    return {m[0], m[1], m[4], m[5], m[12], m[13]};
}

constexpr double kSingleEpsilon = 1.1920929e-7; // 2^-23

Colour EntryColour(const float e[5])
{
    return {e[0], e[1], e[2], e[3]};
}

// The table's stops as the platform's ramp. Positions below 0 (and, for linear
// gradients, above 1) widen the ramp's reach instead of being cut, so the colours
// match the table's lookup everywhere; both ends are padded.
platform::Shading ShadingOf(const LGradientStopTable& table, bool radial, double* lo, double* hi)
{
    platform::Shading s;
    s.radial = radial;
    s.extendStart = s.extendEnd = true;
    *lo = std::min(0.0, double(table.entries[0][4]));
    *hi = radial ? 1.0 : std::max(1.0, double(table.entries[kGradientStops - 1][4]));
    // Positions are rescaled from lo..hi to 0..1. With a first position of -0.5 and a last of 1, a
    // stop at 0.25 lands at 0.75 / 1.5 = 0.5. The divisor is at least 1, because lo is never above
    // 0 nor hi below 1.
    for (const auto& e : table.entries) {
        // Reached by radial tables, whose hi is fixed at 1; for ascending linear positions hi
        // already covers the last stop.
        if (e[4] > *hi)
            break;
        s.stops.push_back({(e[4] - *lo) / (*hi - *lo), EntryColour(e)});
    }
    if (s.stops.size() < kGradientStops) {
        // A radial table running past the centre: the colour the lookup gives there.
        double c[4];
        table.Evaluate(*hi, c);
        s.stops.push_back({1.0, {c[0], c[1], c[2], c[3]}});
    }
    return s;
}

platform::Shading LinearShadingOf(const LGuiSolidBrush& b)
{
    double lo, hi;
    platform::Shading s = ShadingOf(LGradientStopTable(b), false, &lo, &hi);
    double dx = double(b.endX) - b.startX, dy = double(b.endY) - b.startY;
    // The axis is stretched by the same lo and hi as the stops, so each colour stays where the
    // brush put it. With x from 10 to 110 and lo -0.5, the ramp starts at -40.
    s.p0 = {b.startX + lo * dx, b.startY + lo * dy};
    s.p1 = {b.startX + hi * dx, b.startY + hi * dy};
    s.space = b.transform;
    return s;
}

// An ellipse as a circle of radius x in a space scaled by (1, radius y / radius x):
// position 0 on the rim, 1 at the centre. A radius x of 0 leaves a flat space that shows nothing.
platform::Shading RadialShadingOf(const LGuiSolidBrush& b)
{
    double lo, hi;
    platform::Shading s = ShadingOf(LGradientStopTable(b), true, &lo, &hi);
    double scale = 0, cy = 0;
    if (std::fabs(b.radiusX) >= kSingleEpsilon) {
        scale = double(b.radiusY) / b.radiusX;
        // The centre is divided by the scale because the space multiplies it again. Radii 20 and
        // 10 give a scale of 0.5, so a centre y of 40 is stored as 80. A radius y of 0 skips the
        // division.
        cy = scale != 0 ? b.centreY / scale : 0;
    }
    double r = std::fabs(double(b.radiusX));
    s.p0 = s.p1 = {double(b.centreX), cy};
    // A lo below 0 lies outside the rim: with radius 20 and lo -0.5 the outer circle is 30. As hi
    // is 1 here, r1 is 0, the centre.
    s.r0 = r * (1 - lo);
    s.r1 = r * (1 - hi);
    s.space = platform::Affine::Scaling(1, scale);
    return s;
}

platform::Shading GradientOf(const LGuiSolidBrush& b)
{
    return b.kind == kBrushRadialGradient ? RadialShadingOf(b) : LinearShadingOf(b);
}

// The system size rounded to a whole pixel height.
double DefaultFontSize()
{
    double h = SystemFontHeightRatio();
    // With a size of 13 and a ratio of 1.25, 16.25 pixels round to 16, which gives 12.8 points.
    return std::trunc(platform::SystemFontSize() * h + 0.5) / h;
}

} // namespace

LRGBColor LRGBColor::FromComponents(double r, double g, double b)
{
    // Components are expected in 0..1. The fraction is cut and the byte is put in the high half,
    // where Red8 and its companions find it: 0.5 becomes 127, stored as 0x7F00.
    return {uint16_t(int(r * 255) << 8), uint16_t(int(g * 255) << 8), uint16_t(int(b * 255) << 8)};
}

double SystemFontHeightRatio()
{
    // Measured on the first call and kept for the life of the program. Initialisation of a local
    // static is thread-safe, so concurrent first calls measure once.
    static double ratio = [] {
        double size = platform::SystemFontSize();
        auto m = platform::Font::System(size)->GetMetrics();
        double h = m.ascent + m.descent;
        return h > 0 ? h / size : kDefaultHeightRatio;
    }();
    return ratio;
}

LGuiFont SystemGuiFont()
{
    LGuiFont f;
    f.font = platform::Font::System(DefaultFontSize());
    f.systemFont = true;
    return f;
}

LGuiFont MakeGuiFont(const LFontSpec& spec)
{
    double size;
    // The units are brought to points. Millimetres go through inches, so 10 mm is about 28.3
    // points; pixels are cut to a whole number and divided by the height ratio; an unknown unit
    // uses the system size.
    switch (spec.sizeUnit) {
    case kFontSizeSystemMultiple:
        size = spec.size * platform::SystemFontSize();
        break;
    case kFontSizePoints:
    case kFontSizePoints2:
        size = spec.size;
        break;
    case kFontSizePixels:
        size = std::trunc(spec.size) / SystemFontHeightRatio();
        break;
    case kFontSizeMillimetres:
        size = spec.size / 25.4 * 72;
        break;
    default:
        size = platform::SystemFontSize();
        break;
    }
    bool bold = spec.style & kFontStyleBold, italic = spec.style & kFontStyleItalic;
    // The extra zero byte ends a name that fills the whole field.
    char face[sizeof spec.face + 1] = {};
    std::memcpy(face, spec.face, sizeof spec.face);
    LGuiFont f;
    if (face[0] && std::strcmp(face, ".AppleSystemUIFont") != 0)
        f.font = platform::Font::FromFamily(face, bold, italic, 0, size);
    if (!f.font) {
        // The system font stands in for an empty or unknown face, as the platform's own lookup does.
        auto sys = platform::Font::FromFamily("Sans", bold, italic, 0, size);
        f.font = sys ? sys : platform::Font::System(size, bold);
        f.systemFont = true;
    }
    f.underline = spec.style & kFontStyleUnderline;
    f.strikeThrough = spec.style & kFontStyleStrikeThrough;
    return f;
}

void LGuiSolidBrush::Apply(LPaintContext& context) const
{
    // Sets the brush's plain colour whatever its kind, so gradients and patterns need the paths
    // that look at kind.
    context.SetFillColour(colour.rgb, colour.alpha);
}
// Nothing is undone here: the fill colour stays set on the canvas. Derived brushes can override
// the pair.
void LGuiSolidBrush::Unapply(LPaintContext&) const {}

void LGuiSolidBrush::AddStop(float position, LGuiColorAlpha stopColour)
{
    if (stopCount >= kGradientStops)
        return;
    stopPositions[stopCount] = position;
    stopColours[stopCount] = stopColour;
    ++stopCount;
}

LGradientStopTable::LGradientStopTable(const LGuiSolidBrush& b)
{
    // The count is limited because stopCount is a public field that can be set without AddStop.
    size_t count = size_t(std::min<uint64_t>(b.stopCount, kGradientStops));
    // The table is filled to its full length, so its readers can loop over a fixed size. With two
    // stops, entries 2 to 19 repeat stop 1.
    for (size_t i = 0; i < kGradientStops; ++i) {
        // Without stops the brush colour is the only one.
        LGuiColorAlpha c = count ? b.stopColours[std::min(i, count - 1)] : b.colour;
        float pos = count ? b.stopPositions[std::min(i, count - 1)] : 0.0f;
        // A position that is not a number sits on the one before it.
        if (std::isnan(pos))
            pos = i ? entries[i - 1][4] : 0.0f;
        entries[i][0] = float(c.rgb.Red8() * kChannelScale);
        entries[i][1] = float(c.rgb.Green8() * kChannelScale);
        entries[i][2] = float(c.rgb.Blue8() * kChannelScale);
        entries[i][3] = float(c.alpha * kChannelScale);
        entries[i][4] = pos;
    }
}

void LGradientStopTable::Evaluate(double t, double rgba[4]) const
{
    auto take = [&](size_t i) {
        for (int k = 0; k < 4; ++k)
            rgba[k] = entries[i][k];
    };
    // A t that is not a number would fail the comparisons below, so it is moved to the first stop.
    if (std::isnan(t))
        t = entries[0][4];
    if (t <= entries[0][4])
        return take(0);
    size_t j = 1;
    // Finds the first entry at or after t and stops at the last one, so j stays a valid index when
    // t lies past the end.
    while (j < kGradientStops - 1 && entries[j][4] < t)
        ++j;
    // An exact hit takes the entry itself. Where two stops share a position, t equal to it takes
    // the first one's colour, and any larger t mixes from the second.
    if (t >= entries[j][4])
        return take(j);
    double d = double(entries[j][4]) - entries[j - 1][4];
    // The share of the way from the entry before: at t 0.25 between stops at 0 and 0.5, f is 0.5.
    // A gap too small to divide by keeps the earlier colour.
    double f = std::fabs(d) < kSingleEpsilon ? 0.0 : (t - entries[j - 1][4]) / d;
    for (int k = 0; k < 4; ++k)
        rgba[k] = entries[j - 1][k] + f * (double(entries[j][k]) - entries[j - 1][k]);
}

LPaintContext::LPaintContext()
{
    font = SystemGuiFont();
    savedFont = font;
}

LPaintContext::~LPaintContext() = default;

void LPaintContext::GetPixelSize(int* width, int* height) const
{
    // Without a view the size comes from the area, with no backing scale applied.
    if (!view.view) {
        *width = int(area.width);
        *height = int(area.height);
        return;
    }
    // The bounds are cut to whole units before scaling: 100.7 at scale 1.5 becomes 100, then 150.
    int w = int(view.boundsWidth), h = int(view.boundsHeight);
    if (view.backingScale > 1.0) {
        w = int(w * view.backingScale);
        h = int(h * view.backingScale);
    }
    *width = w;
    *height = h;
}

void LPaintContext::SetFillColour(LRGBColor c, int alpha)
{
    if (canvas)
        canvas->SetFillColour(ToColour(c, alpha));
}

void LPaintContext::SetStrokeColour(LRGBColor c, int alpha)
{
    if (canvas)
        canvas->SetStrokeColour(ToColour(c, alpha));
}

void LPaintContext::SelectFont(const LFontSpec& spec)
{
    // One level deep: a second selection overwrites the font saved by the first.
    savedFont = font;
    font = MakeGuiFont(spec);
}

void LPaintContext::SelectRelativeFont(bool bigger)
{
    // The base is the view's font, never the current one, so repeated calls
    // do not compound; without one, the label font at the system size.
    auto base = view.view && view.font ? view.font : platform::Font::Label(platform::SystemFontSize());
    savedFont = font;
    // Only the font object changes; the underline, strike-through and system flags stay. From a
    // 12-point base the sizes are 15 and 10.2.
    font.font = base->WithSize(base->PointSize() * (bigger ? 1.25 : 0.85));
}

Affine LPaintContext::RelativeTransform() const
{
    if (!canvas)
        return {};
    Affine ctm = canvas->GetCTM();
    // The canvas holds the caller's transform followed by the base, so applying the inverse of the
    // base leaves the caller's part.
    return baseTransform.IsIdentity() ? ctm : ctm.Then(baseTransform.Inverted());
}

void LPaintContext::ApplyStrokeStyle(const LStrokeStyle* style, float width)
{
    if (!canvas)
        return;
    double w = width;
    // Width 0 asks for a hairline. The width is divided by the smaller axis scale, so the line is
    // at least one base unit thick both ways: with scales 2 and 4 w is 0.5, which shows as 1 and
    // 2. A scale of 0 falls back to 1.
    if (width == 0) {
        Affine m = RelativeTransform();
        double sx = std::sqrt(m.a * m.a + m.b * m.b), sy = std::sqrt(m.c * m.c + m.d * m.d);
        double s = std::min(sx, sy);
        w = s > 0 ? 1.0 / s : 1.0;
    }
    canvas->SetLineWidth(w);
    // Without a style the canvas keeps its present cap, dash and join.
    if (!style)
        return;

    platform::LineCap cap = style->cap == 1   ? platform::LineCap::Square
                            : style->cap == 2 ? platform::LineCap::Round
                                              : platform::LineCap::Butt;
    // For a dashed line the dash cap wins over the line cap when it asks for round.
    if (style->dashStyle != kDashSolid && style->dashCap == 1)
        cap = platform::LineCap::Round;
    canvas->SetLineCap(cap);
    bool capped = cap != platform::LineCap::Butt;

    std::vector<double> d;
    double phase = style->dashOffset;
    // Caps add w/2 at both ends of a dash, so the capped tables shorten the dashes by w and widen
    // the gaps by w. For w = 2 a plain dash is 6 on and 2 off; capped it is 4 and 4, which paints
    // the same 6 and 2.
    switch (style->dashStyle) {
    case kDashDash:
        d = capped ? std::vector<double>{2 * w, 2 * w} : std::vector<double>{3 * w, w};
        break;
    case kDashDot:
        // With caps a dot has length 0, and the two caps alone make it w long.
        d = capped ? std::vector<double>{0, 2 * w} : std::vector<double>{w, w};
        break;
    case kDashDashDot:
        d = capped ? std::vector<double>{2 * w, 2 * w, 0, 2 * w} : std::vector<double>{3 * w, w, w, w};
        break;
    case kDashDashDotDot:
        d = capped ? std::vector<double>{2 * w, 2 * w, 0, 2 * w, 0, 2 * w}
                   : std::vector<double>{3 * w, w, w, w, w, w};
        break;
    case kDashCustom: {
        // A missing array counts as no entries, whatever customDashCount says.
        size_t n = style->customDash ? std::min<uint64_t>(style->customDashCount, kMaxCustomDash) : 0;
        bool on = true;
        for (size_t i = 0; i < n; ++i) {
            // Custom lengths are multiples of the line width, and even entries are dashes. With w
            // = 2, entries 3 and 1 give 6 and 2, or 4 and 4 when capped. A dash shorter than its
            // caps becomes length 0.
            double len = style->customDash[i] * w;
            if (!capped)
                d.push_back(len);
            else if (on)
                d.push_back(len >= w ? len - w : 0);
            else
                d.push_back(len + w);
            on = !on;
        }
        break;
    }
    default:
        break;
    }
    // A capped dash grows by w/2 at each end, so the pattern starts half a width back.
    bool tableDash = style->dashStyle >= kDashDash && style->dashStyle <= kDashDashDotDot;
    if (capped && tableDash)
        phase -= w / 2;
    canvas->SetLineDash(phase, d.data(), d.size());

    canvas->SetLineJoin(style->join == 2   ? platform::LineJoin::Round
                        : style->join == 1 ? platform::LineJoin::Bevel
                                           : platform::LineJoin::Miter);
    // The limit matters for mitred corners only, and that is the join chosen for values other than
    // 1 and 2.
    if (style->join != 1 && style->join != 2)
        canvas->SetMiterLimit(style->miterLimit);
}

void LPaintContext::SetTransform(const float m[16])
{
    // Replaces the caller's transform and does not add to it; the base is appended again because
    // SetCTM overwrites both.
    if (canvas)
        canvas->SetCTM(FromMatrix(m).Then(baseTransform));
}

void LPaintContext::GetCurrentTransform(float m[16]) const
{
    // Writes six of the sixteen elements. The caller must have filled the rest, as
    // DrawShapeTextWith does with an identity matrix.
    Affine r = RelativeTransform();
    m[0] = float(r.a), m[1] = float(r.b), m[4] = float(r.c), m[5] = float(r.d);
    m[12] = float(r.tx), m[13] = float(r.ty);
}

void LPaintContext::PopClip()
{
    if (!canvas || clipDepth == 0)
        return;
    // Read before the restore, which would bring back the transform from the time of the first
    // clip.
    Affine relative = RelativeTransform();
    canvas->RestoreState();
    --clipDepth;
    // A transform set after the clip survives the pop.
    canvas->SetCTM(relative.Then(baseTransform));
}

void LPaintContext::SaveClip()
{
    // Saves once, before the first clip. Later clips narrow the same state further, so a single
    // PopClip removes them all together.
    if (clipDepth == 0) {
        canvas->SaveState();
        clipDepth = 1;
    }
}

void LPaintContext::DrawLine(int x1, int y1, int x2, int y2)
{
    if (!canvas)
        return;
    // The same offset is added to both ends. Colour and width are whatever the canvas holds now.
    double o = HalfPixel();
    canvas->BeginPath();
    canvas->MoveTo(x1 + o, y1 + o);
    canvas->LineTo(x2 + o, y2 + o);
    canvas->Stroke();
}

void LPaintContext::DrawLineWithBrush(const LGuiSolidBrush& brush, float x1, float y1, float x2, float y2,
                                      float width)
{
    if (!canvas)
        return;
    double o = HalfPixel();
    // The saved state keeps this line's colour and width from reaching later drawing. Only the
    // brush's plain colour is used, so its kind has no effect here.
    canvas->SaveState();
    ApplyStrokeStyle(nullptr, width);
    canvas->SetStrokeColour(ToColour(brush.colour.rgb, brush.colour.alpha));
    canvas->BeginPath();
    canvas->MoveTo(x1 + o, y1 + o);
    canvas->LineTo(x2 + o, y2 + o);
    canvas->Stroke();
    canvas->RestoreState();
}

void LPaintContext::DrawLineRGB(uint16_t r, uint16_t g, uint16_t b, float x1, float y1, float x2, float y2)
{
    if (!canvas)
        return;
    // No state is saved here: the stroke colour and the width of 1 stay set on the canvas
    // afterwards.
    canvas->SetStrokeColour(ToColour({r, g, b}, 255));
    canvas->SetLineWidth(1);
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
    canvas->Stroke();
}

void LPaintContext::DrawPolyline(const LPoint* points, size_t count)
{
    if (!canvas || !points || count == 0)
        return;
    double o = HalfPixel();
    canvas->BeginPath();
    // The points form an open line; the last one is not joined back to the first.
    canvas->MoveTo(points[0].x + o, points[0].y + o);
    for (size_t i = 1; i < count; ++i)
        canvas->LineTo(points[i].x + o, points[i].y + o);
    canvas->Stroke();
}

void LPaintContext::StrokeRect(float l, float t, float r, float b, const LGuiSolidBrush& brush,
                               const LStrokeStyle* style)
{
    if (!canvas)
        return;
    canvas->SaveState();
    ApplyStrokeStyle(style, 1.0f);
    canvas->SetStrokeColour(ToColour(brush.colour.rgb, brush.colour.alpha));
    // Edges become a size: l 10 and r 30 give a width of 20. No half-pixel offset is added, unlike
    // in DrawLine.
    canvas->StrokeRect({l, t, r - l, b - t});
    canvas->RestoreState();
}

void LPaintContext::StrokeEllipse(const LGuiSolidBrush& brush, float x, float y, float w, float h,
                                  float width)
{
    if (!canvas)
        return;
    canvas->SaveState();
    ApplyStrokeStyle(nullptr, width);
    canvas->SetStrokeColour(ToColour(brush.colour.rgb, brush.colour.alpha));
    canvas->BeginPath();
    canvas->AddEllipse({x, y, w, h});
    canvas->Stroke();
    canvas->RestoreState();
}

void LPaintContext::StrokeEllipseRGB(uint16_t r, uint16_t g, uint16_t b, float l, float t, float right,
                                     float bottom)
{
    if (!canvas)
        return;
    canvas->SetStrokeColour(ToColour({r, g, b}, 255));
    canvas->SetLineWidth(1);
    canvas->BeginPath();
    canvas->AddEllipse({l, t, right - l, bottom - t});
    canvas->Stroke();
}

void LPaintContext::StrokeRoundedRect(LGuiColor colour, bool topLeft, bool topRight, bool bottomLeft,
                                      bool bottomRight, float x, float y, float w, float h, float radius)
{
    LVectorPath shape;
    shape.AddRoundedRect(topLeft, topRight, bottomLeft, bottomRight, x, y, w, h, radius);
    // Only the rgb part of the colour is taken; the outline is drawn opaque.
    LGuiSolidBrush brush({colour.rgb, 255});
    StrokeShape(brush, shape, nullptr, 1.0f);
}

void LPaintContext::StrokeShape(const LGuiSolidBrush& brush, const LVectorPath& shape,
                                const LStrokeStyle* style, float width)
{
    // Unknown kinds leave before any state is saved or the shape's path is built.
    if (!canvas || brush.kind < kBrushSolid || brush.kind > kBrushPattern)
        return;
    canvas->SaveState();
    ApplyStrokeStyle(style, width);
    canvas->BeginPath();
    canvas->AddPath(shape.CreatePlatformPath());
    switch (brush.kind) {
    case kBrushSolid:
        canvas->SetStrokeColour(ToColour(brush.colour.rgb, brush.colour.alpha));
        canvas->Stroke();
        break;
    case kBrushLinearGradient:
    case kBrushRadialGradient:
        canvas->StrokeWithShading(GradientOf(brush));
        break;
    case kBrushPattern:
        if (brush.pattern) {
            platform::Affine tiles = PatternSpace(brush);
            canvas->StrokeWithTiles(*brush.pattern, &tiles);
        }
        break;
    }
    // Drops the path, which is still pending when a pattern brush has no tile and nothing was
    // stroked.
    canvas->BeginPath();
    canvas->RestoreState();
}

void LPaintContext::StrokeShapeRGB(LGuiColor colour, const LVectorPath& shape, float width)
{
    if (!canvas)
        return;
    canvas->SetLineWidth(width);
    canvas->SetStrokeColour(ToColour(colour.rgb, 255));
    canvas->AddPath(shape.CreatePlatformPath());
    canvas->Stroke();
}

void LPaintContext::FillPathWithBrush(const LGuiSolidBrush& brush, bool evenOdd)
{
    // The caller has already put the path on the canvas; this method uses it up and leaves an
    // empty one.
    auto rule = evenOdd ? platform::FillRule::EvenOdd : platform::FillRule::NonZero;
    switch (brush.kind) {
    case kBrushSolid:
        brush.Apply(*this);
        canvas->Fill(rule);
        brush.Unapply(*this);
        break;
    case kBrushLinearGradient:
    case kBrushRadialGradient:
        // A ramp has no edge of its own, so the path becomes a clip. The save and restore around
        // it keep that clip from limiting later drawing.
        canvas->SaveState();
        canvas->Clip(rule);
        canvas->DrawShading(GradientOf(brush));
        canvas->RestoreState();
        break;
    case kBrushPattern:
        SetPatternFillAndFill(brush, rule);
        break;
    default:
        break;
    }
    canvas->BeginPath();
}

void LPaintContext::FillEllipse(const LGuiSolidBrush& brush, float x, float y, float w, float h)
{
    if (!canvas)
        return;
    canvas->BeginPath();
    canvas->AddEllipse({x, y, w, h});
    FillPathWithBrush(brush, false);
}

void LPaintContext::FillRectRGBA(uint16_t r, uint16_t g, uint16_t b, int alpha, float x, float y, float w,
                                 float h)
{
    if (!canvas)
        return;
    canvas->SetFillColour(ToColour({r, g, b}, alpha));
    canvas->FillRect({x, y, w, h});
}

void LPaintContext::FillPolygon6(const LGuiSolidBrush& brush, const LPoint points[6])
{
    if (!canvas)
        return;
    double o = HalfPixel();
    // Goes through the brush's Apply, so a plain brush fills with its colour whatever its kind.
    brush.Apply(*this);
    canvas->BeginPath();
    canvas->MoveTo(points[0].x + o, points[0].y + o);
    for (int i = 1; i < 6; ++i)
        canvas->LineTo(points[i].x + o, points[i].y + o);
    canvas->ClosePath();
    canvas->Fill();
    brush.Unapply(*this);
}

void LPaintContext::FillRect(const LGuiSolidBrush& brush, float x, float y, float w, float h)
{
    if (!canvas)
        return;
    canvas->BeginPath();
    canvas->AddRect({x, y, w, h});
    FillPathWithBrush(brush, false);
}

void LPaintContext::FillTriangle(const LGuiSolidBrush& brush, int x1, int y1, int x2, int y2, int x3, int y3)
{
    if (!canvas)
        return;
    double o = HalfPixel();
    brush.Apply(*this);
    canvas->BeginPath();
    canvas->MoveTo(x1 + o, y1 + o);
    canvas->LineTo(x2 + o, y2 + o);
    canvas->LineTo(x3 + o, y3 + o);
    // No closing line is needed, as a fill closes an open outline by itself.
    canvas->Fill();
    brush.Unapply(*this);
}

void LPaintContext::DrawLinearShading(const LGuiSolidBrush& brush)
{
    // Draws with no path to bound it: both ends of the ramp are extended, so the current clip
    // alone limits what is covered.
    if (canvas)
        canvas->DrawShading(LinearShadingOf(brush));
}

void LPaintContext::DrawRadialShading(const LGuiSolidBrush& brush)
{
    if (canvas)
        canvas->DrawShading(RadialShadingOf(brush));
}

platform::Affine LPaintContext::PatternSpace(const LGuiSolidBrush& brush) const
{
    // Tiles live in the base space: the current transform does not move them.
    return brush.transform.Then(baseTransform);
}

void LPaintContext::SetPatternFillAndFill(const LGuiSolidBrush& brush, platform::FillRule rule)
{
    if (!brush.pattern || brush.pattern->Width() <= 0 || brush.pattern->Height() <= 0) {
        canvas->BeginPath(); // an empty tile shows nothing
        return;
    }
    platform::Affine tiles = PatternSpace(brush);
    canvas->FillWithTiles(*brush.pattern, rule, &tiles);
}

void LPaintContext::FillGradient(LGuiColorAlpha start, LGuiColorAlpha end, bool vertical, int x, int y, int w,
                                 int h)
{
    if (!canvas)
        return;
    // The axis runs along one side of the rectangle, so the start colour sits at the left or top
    // edge and the end colour at the right or bottom.
    platform::Point to =
        vertical ? platform::Point{double(x), double(y + h)} : platform::Point{double(x + w), double(y)};
    auto shading = platform::Shading::Axial({double(x), double(y)}, to, ToColour(start.rgb, start.alpha),
                                            ToColour(end.rgb, end.alpha));
    canvas->SaveState();
    // Hard edges keep the border pixels from being half covered. The setting and the clip both end
    // with the restore.
    canvas->SetAntialias(false);
    canvas->BeginPath();
    canvas->AddRect({double(x), double(y), double(w), double(h)});
    canvas->Clip();
    canvas->DrawShading(shading);
    canvas->RestoreState();
}

void LPaintContext::FillShape(const LGuiSolidBrush& brush, const LVectorPath& shape)
{
    if (!canvas)
        return;
    canvas->BeginPath();
    canvas->AddPath(shape.CreatePlatformPath());
    // A fillRule of 0 means even-odd; other values mean non-zero.
    FillPathWithBrush(brush, shape.fillRule == 0);
    // Text runs add nothing to the outline; they are filled after it.
    for (const LPathElement& e : shape.Elements()) {
        // A text element needs its x and y, so one with fewer than two numbers is passed over.
        if (e.op != kPathText || e.text.empty() || e.points.size() < 2)
            continue;
        const LFontSpec spec = e.font.value_or(LFontSpec{});
        LGuiFont font = MakeGuiFont(spec);
        if (!font.font)
            continue;
        platform::TextOutlineStyle style;
        const int horizontal = e.format ? e.format->horizontal : 0;
        // Alignments outside 0..2 become 0.
        style.alignment = horizontal >= 0 && horizontal <= 2 ? horizontal : 0;
        style.underline = spec.style & kFontStyleUnderline;
        style.strikeThrough = spec.style & kFontStyleStrikeThrough;
        platform::TextOutline outline = platform::OutlineText(*font.font, e.text.c_str(), e.points[0], e.points[1], style);
        // Glyphs and decorations are filled one after the other, because FillPathWithBrush uses up
        // the path. Both take the same brush, so a gradient runs on from the outline into the
        // text.
        for (const platform::Path* part : {&outline.glyphs, &outline.decorations}) {
            if (part->IsEmpty())
                continue;
            canvas->BeginPath();
            canvas->AddPath(*part);
            FillPathWithBrush(brush, false);
        }
    }
}

void LPaintContext::FillShape(const LGuiSolidBrush& brush, const LPathShape& shape)
{
    if (!canvas)
        return;
    auto rule = shape.nonZeroFill ? platform::FillRule::NonZero : platform::FillRule::EvenOdd;
    switch (brush.kind) {
    case kBrushSolid:
        canvas->BeginPath();
        canvas->AddPath(shape.BuildPath());
        // Must come before the text: DrawShapeText passes no pattern, so its fill uses the colour
        // the canvas holds.
        SetFillColour(brush.colour.rgb, brush.colour.alpha);
        canvas->Fill(rule);
        DrawShapeText(shape, false);
        break;
    case kBrushLinearGradient:
    case kBrushRadialGradient:
        canvas->SaveState();
        canvas->BeginPath();
        canvas->AddPath(shape.BuildPath());
        canvas->Clip(rule);
        canvas->DrawShading(GradientOf(brush));
        canvas->RestoreState();
        break;
    case kBrushPattern:
        canvas->SaveState();
        canvas->BeginPath();
        canvas->AddPath(shape.BuildPath());
        SetPatternFillAndFill(brush, rule);
        DrawShapeTextWith(shape, false, &brush);
        canvas->RestoreState();
        break;
    default:
        break;
    }
}

void LPaintContext::FillRoundRect(LRGBColor colour, bool tl, bool tr, bool bl, bool br, float x, float y,
                                  float w, float h, float radius)
{
    LPathShape shape;
    shape.nonZeroFill = false;
    shape.AddRoundRect(tl, tr, bl, br, x, y, w, h, radius);
    // The fill is opaque and uses the even-odd rule set above.
    FillShape(LGuiSolidBrush({colour, 255}), shape);
}

void LPaintContext::DrawShapeText(const LPathShape& shape, bool stroke)
{
    DrawShapeTextWith(shape, stroke, nullptr);
}

namespace {

void BuildTextOutlines(LShapeText& t)
{
    const LShapeTextStyle& st = t.style;
    // Whole pixels, then the system label font for an empty or unknown face.
    double points = std::trunc(st.size) / GetFontHeightScale();
    LGuiFont font;
    font.Set(st.face.c_str(), st.flags & kShapeTextBold, st.flags & kShapeTextItalic, 0, points);
    platform::TextOutlineStyle style;
    style.alignment = t.alignment;
    style.underline = st.flags & kShapeTextUnderline;
    style.strikeThrough = st.flags & kShapeTextStrikeThrough;
    platform::TextOutline outline;
    if (font.font)
        outline = platform::OutlineText(*font.font, t.text.c_str(), t.x, t.y, style);
    // Both paths are stored even when they are empty, so a text without a usable font is not built
    // again at each drawing. Once stored they are reused, so a change of text, style or position
    // needs glyphPath cleared.
    t.glyphPath = std::make_shared<platform::Path>(std::move(outline.glyphs));
    t.decorationPath = std::make_shared<platform::Path>(std::move(outline.decorations));
}

} // namespace

void LPaintContext::DrawShapeTextWith(const LPathShape& shape, bool stroke, const LGuiSolidBrush* pattern)
{
    if (!canvas)
        return;
    auto rule = shape.nonZeroFill ? platform::FillRule::NonZero : platform::FillRule::EvenOdd;
    for (const LShapeElement& e : shape.Elements()) {
        if (e.kind != kShapeText || !e.text || e.text->text.empty())
            continue;
        // Keep the current transform to come back to, unless it is singular.
        std::array<float, 16> saved = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // Fills the six plane elements; the identity values above supply the others.
        GetCurrentTransform(saved.data());
        bool pushed = Affine{saved[0], saved[1], saved[4], saved[5], saved[12], saved[13]}.Determinant() != 0;
        if (pushed)
            pushedTransforms.push_front(saved);
        canvas->ConcatCTM(FromMatrix(shape.transform));

        // The outlines are cached in the text object behind the pointer, which is why a const
        // shape can still be filled in here.
        if (!e.text->glyphPath)
            BuildTextOutlines(*e.text);

        bool wasAntialiased = canvas->Antialias();
        canvas->SetAntialias(shapeTextAntialias);
        // Under a singular transform the outlines collapse and nothing shows.
        bool visible = canvas->GetCTM().Determinant() != 0;
        for (const auto& path : {e.text->glyphPath, e.text->decorationPath}) {
            if (!visible || !path || path->IsEmpty())
                continue;
            canvas->BeginPath();
            canvas->AddPath(*path);
            // Stroking wins over a pattern; with neither, the current fill colour is used.
            if (stroke)
                canvas->Stroke();
            else if (pattern)
                SetPatternFillAndFill(*pattern, rule);
            else
                canvas->Fill(rule);
        }
        canvas->BeginPath();

        if (pushed) {
            // The saved matrix is relative to the base, which is the form SetTransform takes.
            // Pushing and popping at the front makes the list a stack.
            SetTransform(pushedTransforms.front().data());
            pushedTransforms.pop_front();
        }
        canvas->SetAntialias(wasAntialiased);
    }
}

void LPaintContext::ClipPath(const LVectorPath& shape)
{
    ClipToShape(shape);
}

void LPaintContext::ClipPath(const platform::Path& path)
{
    ClipToPathEO(path);
}

void LPaintContext::ClipToShape(const LVectorPath& shape)
{
    if (!canvas)
        return;
    // The state has to be saved before the clip is narrowed, since a clip can be widened again
    // only by restoring.
    SaveClip();
    canvas->AddPath(shape.CreatePlatformPath());
    canvas->Clip(shape.fillRule == 0 ? platform::FillRule::EvenOdd : platform::FillRule::NonZero);
}

void LPaintContext::ExcludeClipShape(const LVectorPath& shape)
{
    if (!canvas)
        return;
    SaveClip();
    canvas->AddPath(shape.CreatePlatformPath());
    // Under the even-odd rule the endless rectangle turns the shape inside out: a point in the
    // shape is covered twice and drops out, a point outside is covered once and stays. Where the
    // shape overlaps itself, three layers keep the point in.
    canvas->AddRect(platform::Rect::Infinite());
    canvas->Clip(platform::FillRule::EvenOdd);
}

void LPaintContext::ClipToPathEO(const platform::Path& path)
{
    if (!canvas)
        return;
    SaveClip();
    canvas->AddPath(path);
    canvas->Clip(platform::FillRule::EvenOdd);
}

void LPaintContext::BeginPath()
{
    // Starting a path also ends the clips. The canvas test belongs in the loop: without a canvas
    // PopClip returns without lowering clipDepth, and the loop would not end.
    while (clipDepth > 0 && canvas)
        PopClip();
    if (canvas)
        canvas->BeginPath();
}

LMeasuringPaintContext::LMeasuringPaintContext(const LFontSpec& spec, bool aa)
{
    ownCanvas_ = platform::Canvas::ForMeasuring();
    // The base class's pointer only borrows the canvas; ownCanvas_ holds it for the life of this
    // object.
    canvas = ownCanvas_.get();
    if (canvas)
        area = {0, 0, 1, 1};
    // Selecting keeps the default system font in savedFont, and it works without a canvas as well.
    SelectFont(spec);
    antialias = aa;
    if (canvas)
        canvas->SetAntialias(aa);
}

LMeasuringPaintContext::~LMeasuringPaintContext() = default;
