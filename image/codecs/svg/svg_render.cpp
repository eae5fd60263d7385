/*
 * Paints a loaded drawing into an image. Fit settles the pixel size and the scale factors; Render
 * builds the canvas transform from them, paints the nodes in order, converts the pixels to
 * straight alpha and hands the image over. Each drawing helper saves the canvas state, sets the
 * node's clip, then its matrix, and restores the state, so one node's settings do not reach the
 * next. Early returns in Render leave the caller's buffer untouched.
 */
#include "image/codecs/svg/svg_document.h"

#include "core/threads/task_context.h"
#include "image/processing/image_buffer.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
constexpr double kMaxRenderPixels = 150000000.0;

platform::Affine ToAffine(const SvgMatrix& m)
{
    return {m[0], m[1], m[4], m[5], m[12], m[13]};
}

// Colour channels are wider than a byte and lose their low 8 bits: 0x80FF gives 128/255. Alpha is
// on a 0 to 255 scale already.
platform::Colour ToColour(const SvgColor& c)
{
    return {(c.r >> 8) / 255.0, (c.g >> 8) / 255.0, (c.b >> 8) / 255.0, c.alpha / 255.0};
}

void AddRoundedRect(platform::Path& path, double x, double y, double w, double h, double r)
{
    // One radius for every corner: the larger of rx and ry.
    r = std::min({r, w / 2.0, h / 2.0});
    // Each line ends where the next corner arc starts, since AppendSvgArc continues from the
    // current point. With y down, 270 degrees is the top: the first arc runs from (x+w-r, y) to
    // (x+w, y+r). The limit on r keeps opposite corners from overlapping: 10 by 40 with radius 20
    // gets 5.
    path.MoveTo(x + r, y);
    path.LineTo(x + w - r, y);
    AppendSvgArc(&path, x + w - r, y + r, r, r, 0, 270, 90);
    path.LineTo(x + w, y + h - r);
    AppendSvgArc(&path, x + w - r, y + h - r, r, r, 0, 0, 90);
    path.LineTo(x + r, y + h);
    AppendSvgArc(&path, x + r, y + h - r, r, r, 0, 90, 90);
    path.LineTo(x, y + r);
    AppendSvgArc(&path, x + r, y + r, r, r, 0, 180, 90);
    path.Close();
}

// The node's outline; false when it has none.
bool BuildOutline(const SvgNode& node, platform::Path* path)
{
    // The meaning of g depends on the kind: centre and radii for circle and ellipse, two end
    // points for a line, and x, y, width, height and two radii for a rectangle.
    const float* g = node.geometry;
    switch (node.kind) {
    case kSvgCircle:
        path->AddEllipse({g[0] - g[2], g[1] - g[2], 2.0 * g[2], 2.0 * g[2]});
        return g[2] > 0;
    case kSvgEllipse:
        path->AddEllipse({g[0] - g[2], g[1] - g[3], 2.0 * g[2], 2.0 * g[3]});
        return g[2] > 0 && g[3] > 0;
    case kSvgLine:
        path->MoveTo(g[0], g[1]);
        path->LineTo(g[2], g[3]);
        return true;
    case kSvgPolygon:
    case kSvgPolyline:
        for (size_t i = 0; i + 1 < node.points.size(); i += 2) {
            if (i == 0)
                path->MoveTo(node.points[i], node.points[i + 1]);
            else
                path->LineTo(node.points[i], node.points[i + 1]);
        }
        if (node.kind == kSvgPolygon)
            path->Close();
        return node.points.size() >= 2;
    case kSvgRect:
        if (!(g[2] > 0) || !(g[3] > 0))
            return false;
        if (std::fabs(g[4]) <= kEpsilon && std::fabs(g[5]) <= kEpsilon)
            path->AddRect({g[0], g[1], g[2], g[3]});
        else
            AddRoundedRect(*path, g[0], g[1], g[2], g[3], std::max(g[4], g[5]));
        return true;
    case kSvgPath:
        AppendSvgCommands(node.commands, path);
        return !node.commands.empty();
    case kSvgText:
    case kSvgImage:
        return false;
    }
    return false;
}

} // namespace

bool SvgPaintToShading(const SvgPaint& paint, uint32_t spreadMethod, platform::Shading* out)
{
    // Other kinds leave out untouched, and DrawShape uses the result as its test for a gradient.
    if (paint.kind != 2 && paint.kind != 3)
        return false;
    platform::Shading shading;
    const float* g = paint.geometry;
    // The list runs from 0 to 1: the first and last colours are repeated at the ends.
    std::vector<platform::Shading::Stop> stops;
    uint32_t n = std::min<uint32_t>(paint.stopCount, SvgPaint::kMaxStops);
    if (n + 2 <= uint32_t(SvgPaint::kMaxStops)) {
        // Stops at 0.25 and 0.75 become 0, 0.25, 0.75 and 1, so the colour is flat outside them.
        // Without stops both ends are opaque black.
        platform::Colour first = n ? ToColour(paint.stopColours[0]) : platform::Colour{0, 0, 0, 1};
        platform::Colour last = n ? ToColour(paint.stopColours[n - 1]) : platform::Colour{0, 0, 0, 1};
        stops.push_back({0.0, first});
        for (uint32_t i = 0; i < n; ++i)
            stops.push_back({paint.stopOffsets[i], ToColour(paint.stopColours[i])});
        stops.push_back({1.0, last});
    } else {
        // More than 18 stops: the brush keeps its defaults, black to white.
        stops = {{0.0, {0, 0, 0, 1}}, {1.0, {1, 1, 1, 1}}};
    }
    if (paint.kind == 2) {
        shading.p0 = {g[0], g[1]};
        shading.p1 = {g[2], g[3]};
        shading.extendStart = shading.extendEnd = spreadMethod != 2;
        shading.space = ToAffine(paint.gradientMatrix);
        shading.stops = std::move(stops);
    } else {
        // Stops reversed (1 - t) run from the rim (t 0) to the centre (t 1).
        shading.radial = true;
        shading.p0 = shading.p1 = {g[0], g[1]};
        shading.r0 = g[2];
        shading.r1 = 0.0;
        // Walking backwards keeps t ascending. A stop at offset 0.2 lands at 0.8, where the radius
        // has shrunk from g[2] to a fifth of it.
        for (auto it = stops.rbegin(); it != stops.rend(); ++it)
            shading.stops.push_back({1.0 - it->t, it->colour});
        shading.extendStart = shading.extendEnd = true;
    }
    *out = std::move(shading);
    return true;
}

namespace {

// Clips by the even-odd rule. Clip outlines are flattened into the drawing's
// space when read, so the clip goes on before the node's own transform (the
// flattened shapes have none; text keeps its own). The caller's state restore
// undoes it.
void ApplyClip(platform::Canvas& canvas, const SvgNode& node)
{
    if (node.clip.IsEmpty())
        return;
    canvas.BeginPath();
    canvas.AddPath(node.clip);
    canvas.Clip(platform::FillRule::EvenOdd);
    canvas.BeginPath();
}

void DrawShape(platform::Canvas& canvas, const SvgNode& node)
{
    canvas.SaveState();
    ApplyClip(canvas, node);
    canvas.ConcatCTM(ToAffine(node.matrix));
    // The fill always comes before the stroke.
    platform::FillRule rule = node.fillRule == 1 ? platform::FillRule::EvenOdd : platform::FillRule::NonZero;
    platform::Shading shading;
    platform::Path outline;
    // Built once for both fill and stroke. setOutline loads it afresh for each, so neither depends
    // on the path the other left behind.
    bool hasOutline = BuildOutline(node, &outline);
    auto setOutline = [&]() {
        canvas.BeginPath();
        canvas.AddPath(outline);
        return hasOutline;
    };
    if (node.fill.kind == 1 && setOutline()) {
        canvas.SetFillColour(ToColour(node.fill.colour));
        canvas.Fill(rule);
    } else if (SvgPaintToShading(node.fill, node.spreadMethod, &shading) && setOutline()) {
        // The gradient is limited to the shape by a clip. The inner save and restore removes that
        // clip again; otherwise the stroke would lose the half of its width that lies outside the
        // outline.
        canvas.SaveState();
        canvas.Clip(rule);
        canvas.DrawShading(shading);
        canvas.RestoreState();
    }
    bool strokeShading = SvgPaintToShading(node.stroke, node.spreadMethod, &shading);
    if ((node.stroke.kind == 1 || strokeShading) && node.strokeWidth > 0 && setOutline()) {
        if (node.stroke.kind == 1)
            canvas.SetStrokeColour(ToColour(node.stroke.colour));
        canvas.SetLineWidth(node.strokeWidth);
        // Codes 0, 1 and 2 index these tables in this order; larger ones are held at 2, round, so
        // the lookup stays inside.
        const platform::LineCap caps[] = {platform::LineCap::Butt, platform::LineCap::Square,
                                          platform::LineCap::Round};
        const platform::LineJoin joins[] = {platform::LineJoin::Miter, platform::LineJoin::Bevel,
                                            platform::LineJoin::Round};
        canvas.SetLineCap(caps[std::min(node.lineCap, 2u)]);
        canvas.SetLineJoin(joins[std::min(node.lineJoin, 2u)]);
        canvas.SetMiterLimit(node.miterLimit);
        if (node.dashKind == 5 && !node.dashArray.empty()) {
            std::vector<double> dashes(node.dashArray.begin(), node.dashArray.end());
            canvas.SetLineDash(0, dashes.data(), dashes.size());
        }
        if (strokeShading)
            canvas.StrokeWithShading(shading);
        else
            canvas.Stroke();
    }
    canvas.BeginPath();
    canvas.RestoreState();
}

// Straight BGRA for the image; what nothing covered is transparent white.
void Unpremultiply(LImageBuffer* image)
{
    uint8_t* pixels = image->GetPixels();
    for (int y = 0; y < image->format.height; ++y) {
        uint8_t* p = pixels + size_t(y) * image->strides[0];
        for (int x = 0; x < image->format.width; ++x, p += 4) {
            int a = p[3];
            if (a == 0) {
                p[0] = p[1] = p[2] = 255;
            } else if (a < 255) {
                // Divides with rounding: 64 at alpha 128 gives (64*255+64)/128 = 128. A channel
                // above its alpha would pass 255 and wrap in the byte cast, as 130 at alpha 128
                // gives 259, so the result is capped.
                for (int i = 0; i < 3; ++i)
                    p[i] = uint8_t(std::min(255, (p[i] * 255 + a / 2) / a));
            }
        }
    }
}

void DrawPicture(platform::Canvas& canvas, const SvgNode& node)
{
    const LImageBuffer* picture = node.picture.get();
    const float* g = node.geometry;
    if (!picture || !picture->Pixels() || !(g[2] > 0) || !(g[3] > 0))
        return;
    auto raster = platform::Raster::Copy(picture->format.width, picture->format.height,
                                         platform::PixelLayout::StraightBGRA(), size_t(picture->strides[0]),
                                         picture->Pixels());
    if (!raster)
        return;
    canvas.SaveState();
    ApplyClip(canvas, node);
    canvas.ConcatCTM(ToAffine(node.matrix));
    // The raster's row 0 goes to the top of a y-up rectangle: flip locally.
    canvas.Translate(g[0], g[1] + g[3]);
    // For a picture at y 20 with height 10, local 0 now falls at 30 and local 10 at 20, so the top
    // of the y-up rectangle meets the picture's top edge in the drawing.
    canvas.Scale(1, -1);
    canvas.DrawRaster(*raster, {0, 0, g[2], g[3]});
    canvas.RestoreState();
}

// Runs at their baselines: the layout's top goes to the baseline minus the
// ascent, turned about the run's origin on the baseline. A fill that is not a
// colour draws black.
void DrawText(platform::Canvas& canvas, const SvgNode& node)
{
    platform::TextStyle style;
    style.font = SvgFont(node.font);
    style.colour = node.fill.kind == 1 ? ToColour(node.fill.colour) : platform::Colour{0, 0, 0, 1};
    style.underline = node.font.underline;
    style.strikeThrough = node.font.lineThrough;
    if (node.stroke.kind == 1 && node.strokeWidth > 0 && style.font->PointSize() > 0) {
        style.outlineColour = ToColour(node.stroke.colour);
        // The outline width is a percentage of the font size: a stroke of 2 at 40 points gives 5.
        // The size test above guards this division.
        style.outlineWidth = node.strokeWidth / style.font->PointSize() * 100.0;
    }
    float ascent = float(style.font->GetMetrics().ascent);
    for (const SvgTextRun& run : node.runs) {
        if (!run.visible)
            continue;
        platform::TextLayout layout;
        layout.SetStyle(style);
        layout.SetParagraphBreak(platform::LineBreak::Clip);
        layout.SetContainer(platform::TextLayout::kUnbounded, platform::TextLayout::kUnbounded);
        layout.SetText(run.text);
        canvas.SaveState();
        ApplyClip(canvas, node);
        canvas.ConcatCTM(ToAffine(node.matrix));
        // Translation before rotation makes the run turn about its own origin. Unrotated, with an
        // ascent of 12 and y 50, the layout's top sits at 38 and the baseline at 50.
        canvas.Translate(run.x, run.y);
        if (run.rotate != 0.0f)
            canvas.Rotate(run.rotate * 0.017453292);
        layout.Draw(canvas, {0, -ascent});
        canvas.RestoreState();
    }
}

} // namespace

// Shares its calculation with Render, so a caller can learn the size ahead of drawing. The outputs
// are written only on success.
bool SvgDocument::FittedSize(const SvgRenderSize& size, int* outWidth, int* outHeight) const
{
    float perUnit = 0.0f, f0 = 0.0f;
    return Fit(size, outWidth, outHeight, &perUnit, &f0);
}

bool SvgDocument::Fit(const SvgRenderSize& size, int* outW, int* outH, float* perUnitOut, float* f0Out) const
{
    double dpi = size.dotsPerInch;
    // A side below 1 asks for the natural size: units times scale (millimetres per unit) over
    // 25.4, times dpi.
    int w = size.width, h = size.height;
    // Float products on purpose: 100 units at 192 dpi ask for 199 pixels (199.99998).
    if (w < 1)
        w = SvgTruncate(width * (scale[0] / 25.4f * float(dpi)));
    if (h < 1)
        h = SvgTruncate(height * (scale[1] / 25.4f * float(dpi)));
    // Scaling both sides by the root keeps the proportions: 20000 by 10000 shrinks by 0.866 to
    // 17320 by 8660, just under the limit.
    if (double(w) * double(h) > kMaxRenderPixels) {
        double shrink = std::sqrt(kMaxRenderPixels / (double(w) * double(h)));
        w = int(w * shrink);
        h = int(h * shrink);
    }
    float vw = std::fabs(viewBox[2]) <= kEpsilon ? width : viewBox[2];
    float vh = std::fabs(viewBox[3]) <= kEpsilon ? height : viewBox[3];
    if (!(vw > 0) || !(vh > 0) || !(width > 0) || !(height > 0))
        return false;
    float perUnit = std::min(scale[0], scale[1]) / 25.4f * float(dpi);
    // f0 is the pixels per view box unit at natural size, f the same for the requested size. A 100
    // by 50 view box in a 200 by 100 drawing with perUnit 1 has f0 2; asked for 400 by 200, f is 4
    // and the result 400 by 200.
    float f0 = std::min(width / vw, height / vh) * perUnit;
    float f = f0;
    if (w > 0 && h > 0)
        f *= std::min(float(w) / (width * perUnit), float(h) / (height * perUnit));
    double fittedW = std::max(1.0, std::floor(double(vw) * f)),
           fittedH = std::max(1.0, std::floor(double(vh) * f));
    // Checked before the casts, as a double outside the range of int has no defined conversion.
    if (!(fittedW <= platform::Canvas::kMaxSide) || !(fittedH <= platform::Canvas::kMaxSide))
        return false;
    *outW = int(fittedW);
    *outH = int(fittedH);
    *perUnitOut = perUnit;
    *f0Out = f0;
    return true;
}

void SvgDocument::Render(LTaskContext* task, LImageBuffer* output, const SvgRenderSize& size) const
{
    int outW = 0, outH = 0;
    float perUnit = 0.0f, f0 = 0.0f;
    if (!Fit(size, &outW, &outH, &perUnit, &f0))
        return;
    LImageFormat format =
        LImageFormat::Make(pixelFormat == 32 ? kPixelFormatBGRA32 : kPixelFormatBGR24, outW, outH);
    format.ComputeStride();
    LImageBuffer image;
    if (!image.Create(format))
        return;
    {
        // Drawn premultiplied in place (a new store starts zeroed), then made straight below.
        uint8_t* pixels = image.GetPixels();
        auto canvas = pixels ? platform::Canvas::ForPixels(pixels, outW, outH, size_t(image.strides[0]),
                                                           platform::PixelLayout::PremultipliedBGRA())
                             : nullptr;
        if (!canvas)
            return;
        // The canvas's origin is bottom left with y up; the drawing's is top left.
        canvas->Translate(0, outH);
        canvas->Scale(1, -1);
        // Based on the size really chosen, after flooring. With the numbers of the example in Fit,
        // 400 / (200 * 1) * 2 gives 4 pixels per view box unit.
        float sx = float(outW) / (width * perUnit) * f0;
        float sy = float(outH) / (height * perUnit) * f0;
        if (std::fabs(sx - 1.0f) > kEpsilon || std::fabs(sy - 1.0f) > kEpsilon)
            canvas->Scale(sx, sy);
        // Later calls act on the coordinates first: root matrix, then view box origin, then scale,
        // then the flip.
        if (std::fabs(viewBox[0]) > kEpsilon || std::fabs(viewBox[1]) > kEpsilon)
            canvas->Translate(-viewBox[0], -viewBox[1]);
        canvas->ConcatCTM(ToAffine(rootMatrix));
        double progress = 0.0;
        for (const auto& node : nodes) {
            if (node->kind == kSvgText)
                DrawText(*canvas, *node);
            else if (node->kind == kSvgImage)
                DrawPicture(*canvas, *node);
            else
                DrawShape(*canvas, *node);
            // Cancelling ends only the loop: the nodes painted so far still reach output, so the
            // caller must ask the task whether the picture is complete.
            if (task && task->IsCancelled())
                break;
            progress += 1.0 / double(nodes.size());
            if (task)
                task->SetProgress(progress);
        }
        // Pending drawing has to reach the pixels before Unpremultiply reads them.
        canvas->Flush();
    }
    Unpremultiply(&image);
    output->MoveFrom(image);
}

bool RenderSvgResource(int number, int width, int height, LImageBuffer* image)
{
    SvgDocument document;
    document.Load(number);
    if (document.nodes.empty())
        return false;
    SvgRenderSize size{width, height, 96};
    document.Render(nullptr, image, size);
    // Render reports nothing and leaves image alone when it gives up, so image must come in empty
    // for this test to tell success from failure.
    return image->IsValid();
}
