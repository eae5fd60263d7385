/*
 * Draws in a y-up coordinate space onto a y-down cairo image surface, either directly in the
 * caller's memory or in a private surface that Flush converts back. Settings are kept in
 * impl_->state; colours and stroke settings reach cairo just before a drawing call, while the
 * matrix and antialiasing go there at once. The current path lives in the cairo context, and
 * filling, stroking or clipping uses it up. Rasters and shadings become temporary cairo surfaces
 * or patterns, released after each call. SaveState and RestoreState keep our state stack and
 * cairo's in step.
 */
#include "platform/graphics/canvas.h"
#include "platform/graphics/raster_scaling.h"

#include "platform/graphics/canvas_private.h"
#include "platform/graphics/image.h"
#include "platform/graphics/pixel_ops.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

std::atomic<bool> gFailNext{false};

bool TakeFailure()
{
    // Reads and clears the flag in one step, so one request fails one creation.
    return gFailNext.exchange(false);
}

cairo_matrix_t ToCairo(const Affine& m)
{
    cairo_matrix_t c;
    // The order is cairo's xx, yx, xy, yy, x0, y0: x' = a*x + c*y + tx and y' = b*x + d*y + ty.
    cairo_matrix_init(&c, m.a, m.b, m.c, m.d, m.tx, m.ty);
    return c;
}

// Byte index of each of B, G, R, A for the 32-bit layouts a canvas can write.
struct Order
{
    int b, g, r, a;
    bool premultiplied;
};

bool OrderOf(const PixelLayout& l, Order* o)
{
    if (l.model != PixelLayout::Model::RGB || l.bitsPerComponent != 8 || l.bitsPerPixel != 32)
        return false;
    // The accepted values differ in where blue and red lie and in whether colours are already
    // multiplied by alpha. Other values are refused, and with them the canvas.
    switch (l.bitmapInfo) {
    case 0x2002:
        *o = {0, 1, 2, 3, true};
        return true;
    case 0x2004:
        *o = {0, 1, 2, 3, false};
        return true;
    case 0x0001:
        *o = {2, 1, 0, 3, true};
        return true;
    case 0x0003:
        *o = {2, 1, 0, 3, false};
        return true;
    }
    return false;
}

// The caller owns the result, even when it is a surface in an error state; such a surface still
// has to be destroyed.
cairo_surface_t* SurfaceFromRaster(const Raster& raster)
{
    int w = raster.Width(), h = raster.Height();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
        return s;
    cairo_surface_flush(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    // This layout has the same bytes as cairo's ARGB32 on a little-endian machine, so rows are
    // copied whole. They go one by one because the two sides may pad their rows differently.
    if (raster.Layout().bitmapInfo == 0x2002 && raster.Layout().bitsPerPixel == 32 &&
        raster.Layout().model == PixelLayout::Model::RGB) {
        for (int y = 0; y < h; ++y)
            std::memcpy(data + y * stride, raster.Pixels() + y * raster.RowBytes(), size_t(w) * 4);
    } else {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // ReadPixel gives red first and colours not multiplied by alpha; cairo wants blue
                // first and multiplied.
                uint8_t rgba[4];
                raster.ReadPixel(x, y, rgba);
                uint8_t* d = data + y * stride + x * 4;
                d[0] = PremultiplyChannel(rgba[2], rgba[3]);
                d[1] = PremultiplyChannel(rgba[1], rgba[3]);
                d[2] = PremultiplyChannel(rgba[0], rgba[3]);
                d[3] = rgba[3];
            }
    }
    // The pixels were written behind cairo's back; it has to be told before it uses the surface as
    // a source.
    cairo_surface_mark_dirty(s);
    return s;
}

cairo_operator_t ToCairo(CompositeOp op)
{
    switch (op) {
    case CompositeOp::Copy:
        return CAIRO_OPERATOR_SOURCE;
    case CompositeOp::Clear:
        return CAIRO_OPERATOR_CLEAR;
    default:
        return CAIRO_OPERATOR_OVER;
    }
}

cairo_pattern_t* PatternOf(const Shading& s)
{
    cairo_pattern_t* p = s.radial ? cairo_pattern_create_radial(s.p0.x, s.p0.y, s.r0, s.p1.x, s.p1.y, s.r1)
                                  : cairo_pattern_create_linear(s.p0.x, s.p0.y, s.p1.x, s.p1.y);
    // Stops beyond kMaxStops are ignored.
    size_t n = std::min(s.stops.size(), size_t(Shading::kMaxStops));
    for (size_t i = 0; i < n; ++i) {
        const auto& st = s.stops[i];
        cairo_pattern_add_color_stop_rgba(p, st.t, st.colour.r, st.colour.g, st.colour.b, st.colour.a);
    }
    // cairo extends both ends or neither; an end that is not extended is clipped away
    // by the caller's geometry below.
    cairo_pattern_set_extend(p, (s.extendStart || s.extendEnd) ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    if (!s.space.IsIdentity()) {
        // A cairo pattern matrix goes from user space to pattern space, the opposite way to
        // s.space. If space doubles lengths, user x = 10 must look up shading x = 5.
        cairo_matrix_t m = ToCairo(s.space.Inverted()); // user -> shading space
        cairo_pattern_set_matrix(p, &m);
    }
    return p;
}

// Tiles of the image, repeated; tileSpace maps tile space to the canvas's y-up device
// space (null: the y-down device space itself).
cairo_pattern_t* TilePattern(cairo_t* cr, cairo_surface_t* s, const Affine* tileSpace, int height)
{
    cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m); // user -> y-down device
    if (tileSpace) {
        // Tile space to y-down device space: with a height of 100, tile y = 10 lands on device y =
        // 90.
        Affine toDevice = tileSpace->Then(Affine{1, 0, 0, -1, 0, double(height)});
        Affine user{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
        // User to device, then back into tile space. The drawing matrix cancels out, so tiles stay
        // fixed to the canvas whatever the current transform is. Without a tileSpace, an
        // 8-pixel-wide tile shows its column 2 at device column 10.
        m = ToCairo(user.Then(toDevice.Inverted()));
    }
    cairo_pattern_set_matrix(p, &m); // user -> tile space
    return p;
}

bool Paintable(const Shading& s)
{
    // PatternOf inverts the space, which needs a finite determinant other than zero.
    return s.space.Determinant() != 0 && std::isfinite(s.space.Determinant());
}

} // namespace

Canvas::Impl::~Impl()
{
    // Either may still be null when setting up stopped early.
    if (cr)
        cairo_destroy(cr);
    if (surface)
        cairo_surface_destroy(surface);
}

void Canvas::Impl::ApplyMatrix()
{
    // The current transform first, then the flip y' = height - y: with a height of 100, y = 10 is
    // drawn 90 pixels below the top edge.
    Affine m = state.ctm.Then(Affine{1, 0, 0, -1, 0, double(height)});
    cairo_matrix_t c = ToCairo(m);
    if (m.Determinant() == 0)
        return; // cairo refuses singular matrices; drawing under one shows nothing anyway
    cairo_set_matrix(cr, &c);
}

void Canvas::Impl::SetSource(const Colour& c)
{
    // The canvas alpha multiplies the colour's own: 0.5 and 0.5 draw at 0.25. cairo has one source
    // for fills and strokes, so this runs before each of them.
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * state.alpha);
}

void Canvas::Impl::ApplyStroke()
{
    double w = state.lineWidth;
    if (w == 0) {
        // One device pixel: the shorter user-space length of a device unit.
        double dx = 1, dy = 0, ex = 0, ey = 1;
        // With x scaled by 2 and y by 4, one device unit is 0.5 and 0.25 in user space, so the
        // width becomes 0.25. This relies on cairo already holding the drawing matrix.
        cairo_device_to_user_distance(cr, &dx, &dy);
        cairo_device_to_user_distance(cr, &ex, &ey);
        w = std::min(std::hypot(dx, dy), std::hypot(ex, ey));
    }
    cairo_set_line_width(cr, w);
    cairo_set_line_cap(cr, state.cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                           : state.cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                          : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, state.join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                            : state.join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                            : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, state.miterLimit);
    double sum = 0;
    bool valid = true;
    for (double d : state.dash) {
        sum += d;
        // {3, 0} passes, with a sum of 3; {0, 0} and {4, -1} do not and give a solid line.
        valid = valid && d >= 0;
    }
    // cairo puts the context into a permanent error state for an all-zero or negative
    // dash, so such a pattern strokes solid.
    if (state.dash.empty() || !valid || sum <= 0)
        cairo_set_dash(cr, nullptr, 0, 0);
    else
        cairo_set_dash(cr, state.dash.data(), int(state.dash.size()), state.dashPhase);
}

Canvas::Canvas(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Canvas::~Canvas()
{
    // Writes a private surface back to the caller's pixels, so the memory given to ForPixels must
    // outlive the canvas.
    Flush();
}

// Takes over the surface: on failure it is released here or by the Impl's destructor, so the
// caller never frees it.
static std::unique_ptr<Canvas::Impl> MakeImpl(cairo_surface_t* s, int w, int h)
{
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    auto impl = std::make_unique<Canvas::Impl>();
    impl->surface = s;
    impl->cr = cairo_create(s);
    impl->width = w;
    impl->height = h;
    if (cairo_status(impl->cr) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    impl->ApplyMatrix();
    return impl;
}

std::unique_ptr<Canvas> Canvas::ForPixels(uint8_t* memory, int width, int height, size_t rowBytes,
                                          const PixelLayout& layout)
{
    Order order;
    // TakeFailure stands first, so a requested failure is used up even by a call whose arguments
    // are bad. kMaxSide also bounds the sizes computed from width and height below.
    if (TakeFailure() || !memory || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        rowBytes < size_t(width) * 4 || !OrderOf(layout, &order))
        return nullptr;
    // cairo needs rows whose length is a multiple of 4 and fits an int. For a width of 10, a row
    // of 42 bytes is long enough but not a multiple of 4, so that canvas works on a private copy.
    bool inPlace = layout.bitmapInfo == 0x2002 && rowBytes % 4 == 0 && rowBytes <= size_t(INT32_MAX);
    cairo_surface_t* s = inPlace ? cairo_image_surface_create_for_data(memory, CAIRO_FORMAT_ARGB32, width,
                                                                       height, int(rowBytes))
                                 : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    auto impl = MakeImpl(s, width, height);
    if (!impl)
        return nullptr;
    impl->memory = memory;
    impl->rowBytes = rowBytes;
    impl->layout = layout;
    impl->inPlace = inPlace;
    if (!inPlace) {
        // The existing pixels are loaded into the private surface, so that drawing blends with
        // them and Flush does not wipe out what was not drawn on.
        cairo_surface_flush(impl->surface);
        uint8_t* data = cairo_image_surface_get_data(impl->surface);
        int stride = cairo_image_surface_get_stride(impl->surface);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = memory + y * rowBytes + x * 4;
                uint8_t* d = data + y * stride + x * 4;
                uint8_t a = p[order.a];
                auto ch = [&](int i) { return order.premultiplied ? p[i] : PremultiplyChannel(p[i], a); };
                d[0] = ch(order.b), d[1] = ch(order.g), d[2] = ch(order.r), d[3] = a;
            }
        cairo_surface_mark_dirty(impl->surface);
    }
    return std::unique_ptr<Canvas>(new Canvas(std::move(impl)));
}

std::unique_ptr<Canvas> Canvas::ForMeasuring()
{
    if (TakeFailure())
        return nullptr;
    // One pixel is enough for a context to measure with. No memory is attached, so Flush has
    // nowhere to copy to and stops early.
    auto impl = MakeImpl(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1), 1, 1);
    if (!impl)
        return nullptr;
    return std::unique_ptr<Canvas>(new Canvas(std::move(impl)));
}

void Canvas::FailNextCreationForTesting()
{
    gFailNext = true;
}

int Canvas::Width() const
{
    return impl_->width;
}
int Canvas::Height() const
{
    return impl_->height;
}

void Canvas::Flush()
{
    cairo_surface_flush(impl_->surface);
    // In-place drawing is already in the caller's memory once cairo has flushed.
    if (impl_->inPlace || !impl_->memory)
        return;
    Order order;
    if (!OrderOf(impl_->layout, &order))
        return;
    // The reverse of the loading in ForPixels. The whole canvas is converted at each flush, and
    // changes the caller made to the memory in between are overwritten.
    const uint8_t* data = cairo_image_surface_get_data(impl_->surface);
    int stride = cairo_image_surface_get_stride(impl_->surface);
    for (int y = 0; y < impl_->height; ++y)
        for (int x = 0; x < impl_->width; ++x) {
            const uint8_t* s = data + y * stride + x * 4;
            uint8_t* p = impl_->memory + y * impl_->rowBytes + x * 4;
            uint8_t a = s[3];
            auto ch = [&](int i) { return order.premultiplied ? s[i] : UnpremultiplyChannel(s[i], a); };
            p[order.b] = ch(0), p[order.g] = ch(1), p[order.r] = ch(2), p[order.a] = a;
        }
}

std::shared_ptr<Raster> Canvas::MakeRaster() const
{
    // cairo may still hold drawing back; its pixels are complete after the flush.
    cairo_surface_flush(impl_->surface);
    return Raster::Copy(impl_->width, impl_->height, PixelLayout::PremultipliedBGRA(),
                        size_t(cairo_image_surface_get_stride(impl_->surface)),
                        cairo_image_surface_get_data(impl_->surface));
}

void Canvas::ReadPixel(int x, int row, uint8_t rgba[4]) const
{
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
    // Outside the canvas the answer stays transparent black.
    if (x < 0 || row < 0 || x >= impl_->width || row >= impl_->height)
        return;
    cairo_surface_flush(impl_->surface);
    // Rows count from the top of the surface, so row 0 is the highest y of the drawing space. The
    // colours are given back without alpha multiplied in.
    const uint8_t* p = cairo_image_surface_get_data(impl_->surface) +
                       row * cairo_image_surface_get_stride(impl_->surface) + x * 4;
    rgba[0] = UnpremultiplyChannel(p[2], p[3]);
    rgba[1] = UnpremultiplyChannel(p[1], p[3]);
    rgba[2] = UnpremultiplyChannel(p[0], p[3]);
    rgba[3] = p[3];
}

void Canvas::SaveState()
{
    // Pushed together with cairo's own state, which holds the clip. The two stacks must keep the
    // same depth, so a cairo_save inside a drawing method is undone before that method returns.
    impl_->saved.push_back(impl_->state);
    cairo_save(impl_->cr);
}

void Canvas::RestoreState()
{
    if (impl_->saved.empty())
        return; // unbalanced restore: Core Graphics ignores it too
    impl_->state = impl_->saved.back();
    impl_->saved.pop_back();
    // cairo keeps the path (in device space) outside its saved state, as Core Graphics does.
    cairo_restore(impl_->cr);
    impl_->ApplyMatrix();
}

Affine Canvas::GetCTM() const
{
    return impl_->state.ctm;
}

// Path points already added stay where they are in device space.
static void SetMatrixKeepingPath(Canvas::Impl* impl, const Affine& m)
{
    impl->state.ctm = m;
    impl->ApplyMatrix();
}

void Canvas::SetCTM(const Affine& m)
{
    SetMatrixKeepingPath(impl_.get(), m);
}
void Canvas::ConcatCTM(const Affine& m)
{
    // The new matrix acts on points first, then the old one: scaling by 2 on top of a shift by 10
    // takes x = 3 to 6 and then to 16.
    SetMatrixKeepingPath(impl_.get(), m.Then(impl_->state.ctm));
}

void Canvas::SetAlpha(double alpha)
{
    impl_->state.alpha = std::clamp(alpha, 0.0, 1.0);
}
double Canvas::Alpha() const
{
    return impl_->state.alpha;
}

void Canvas::SetAntialias(bool on)
{
    impl_->state.antialias = on;
    // Set in both places; cairo's own save and restore carry its half along.
    cairo_set_antialias(impl_->cr, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}
bool Canvas::Antialias() const
{
    return impl_->state.antialias;
}

void Canvas::SetFillColour(const Colour& c)
{
    // Just recorded; Fill hands it to cairo, together with the alpha in force at that time.
    impl_->state.fill = c;
}
void Canvas::SetStrokeColour(const Colour& c)
{
    impl_->state.stroke = c;
}
Colour Canvas::FillColour() const
{
    return impl_->state.fill;
}
Colour Canvas::StrokeColour() const
{
    return impl_->state.stroke;
}
void Canvas::SetLineWidth(double width)
{
    // A negative width becomes 0, which ApplyStroke draws as a line of about one device pixel.
    impl_->state.lineWidth = std::max(0.0, width);
}
double Canvas::LineWidth() const
{
    return impl_->state.lineWidth;
}
void Canvas::SetLineCap(LineCap cap)
{
    impl_->state.cap = cap;
}
LineCap Canvas::GetLineCap() const
{
    return impl_->state.cap;
}
void Canvas::SetLineJoin(LineJoin join)
{
    impl_->state.join = join;
}
LineJoin Canvas::GetLineJoin() const
{
    return impl_->state.join;
}
void Canvas::SetMiterLimit(double limit)
{
    impl_->state.miterLimit = limit;
}

void Canvas::SetLineDash(double phase, const double* lengths, size_t count)
{
    impl_->state.dashPhase = phase;
    // Null lengths give an empty range whatever the count, which clears the dash.
    impl_->state.dash.assign(lengths, lengths ? lengths + count : lengths);
}
size_t Canvas::DashCount() const
{
    return impl_->state.dash.size();
}
void Canvas::GetLineDash(double* phase, double* lengths) const
{
    if (phase)
        *phase = impl_->state.dashPhase;
    // The array must have room for DashCount() values.
    if (lengths)
        std::copy(impl_->state.dash.begin(), impl_->state.dash.end(), lengths);
}

void Canvas::BeginPath()
{
    cairo_new_path(impl_->cr);
}
void Canvas::MoveTo(double x, double y)
{
    cairo_move_to(impl_->cr, x, y);
}
void Canvas::LineTo(double x, double y)
{
    // A line without a current point just sets the start, so the first LineTo of a path draws
    // nothing by itself.
    if (!cairo_has_current_point(impl_->cr))
        cairo_move_to(impl_->cr, x, y);
    else
        cairo_line_to(impl_->cr, x, y);
}
void Canvas::CubicTo(double x1, double y1, double x2, double y2, double x, double y)
{
    // Without a current point the curve starts at its first control point.
    if (!cairo_has_current_point(impl_->cr))
        cairo_move_to(impl_->cr, x1, y1);
    cairo_curve_to(impl_->cr, x1, y1, x2, y2, x, y);
}
void Canvas::Arc(double cx, double cy, double radius, double start, double end, bool clockwise)
{
    // In y-up space "clockwise" runs the angle down; cairo_arc runs it up.
    if (clockwise)
        cairo_arc_negative(impl_->cr, cx, cy, radius, start, end);
    else
        cairo_arc(impl_->cr, cx, cy, radius, start, end);
}
void Canvas::AddRect(const Rect& r)
{
    // Becomes a closed subpath of its own; what was in the path before stays.
    cairo_rectangle(impl_->cr, r.x, r.y, r.width, r.height);
}
void Canvas::AddEllipse(const Rect& r)
{
    Path p;
    p.AddEllipse(r);
    AddPath(p);
}
void Canvas::ClosePath()
{
    cairo_close_path(impl_->cr);
}

void Canvas::AddPath(const Path& path)
{
    // Replayed through the canvas's own calls, so points pass through the current matrix and the
    // rules for a missing current point hold here too.
    for (const auto& e : path.Elements()) {
        const double* v = e.v;
        switch (e.op) {
        case Path::Op::Move:
            MoveTo(v[0], v[1]);
            break;
        case Path::Op::Line:
            LineTo(v[0], v[1]);
            break;
        case Path::Op::Cubic:
            CubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        case Path::Op::Arc:
            Arc(v[0], v[1], v[2], v[3], v[4], v[5] != 0);
            break;
        case Path::Op::Close:
            ClosePath();
            break;
        }
    }
}

bool Canvas::PathIsEmpty() const
{
    // cairo reports the path's contents through a copy. If the context is in an error state the
    // copy has no data, and the path reads as empty.
    cairo_path_t* p = cairo_copy_path(impl_->cr);
    bool empty = p->num_data == 0;
    cairo_path_destroy(p);
    return empty;
}

static void SetRule(cairo_t* cr, FillRule rule)
{
    cairo_set_fill_rule(cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
}

void Canvas::Fill(FillRule rule)
{
    SetRule(impl_->cr, rule);
    impl_->SetSource(impl_->state.fill);
    // Uses up the path; a caller that wants to stroke the same shape must build it again.
    cairo_fill(impl_->cr);
}

void Canvas::Stroke()
{
    impl_->ApplyStroke();
    impl_->SetSource(impl_->state.stroke);
    cairo_stroke(impl_->cr);
}

void Canvas::FillRect(const Rect& r)
{
    // Filling uses up the path, so the caller's unfinished one is set aside and put back. The copy
    // is in user space and returns to the same place because the matrix does not change in
    // between.
    cairo_path_t* path = cairo_copy_path(impl_->cr);
    cairo_new_path(impl_->cr);
    AddRect(r);
    Fill();
    cairo_append_path(impl_->cr, path);
    cairo_path_destroy(path);
}

void Canvas::StrokeRect(const Rect& r)
{
    cairo_path_t* path = cairo_copy_path(impl_->cr);
    cairo_new_path(impl_->cr);
    AddRect(r);
    Stroke();
    cairo_append_path(impl_->cr, path);
    cairo_path_destroy(path);
}

void Canvas::ClearRect(const Rect& r)
{
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    // Within the clip this sets pixels to fully transparent, whatever the fill colour or alpha.
    // The save and restore keep the operator from reaching later drawing.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
    cairo_restore(cr);
}

void Canvas::Clip(FillRule rule)
{
    SetRule(impl_->cr, rule);
    // Intersects with the clip already there and uses up the path. A clip can only shrink;
    // RestoreState brings back the larger one.
    cairo_clip(impl_->cr);
}

void Canvas::ClipToRect(const Rect& r)
{
    cairo_path_t* path = cairo_copy_path(impl_->cr);
    cairo_new_path(impl_->cr);
    AddRect(r);
    Clip();
    cairo_append_path(impl_->cr, path);
    cairo_path_destroy(path);
}

void Canvas::DrawShading(const Shading& shading)
{
    if (!Paintable(shading))
        return;
    cairo_t* cr = impl_->cr;
    cairo_pattern_t* p = PatternOf(shading);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_set_source(cr, p);
    // Covers the whole clip, so a caller limits a shading by clipping first. The stops keep their
    // own alpha and the canvas alpha comes on top.
    cairo_paint_with_alpha(cr, impl_->state.alpha);
    cairo_restore(cr);
    cairo_pattern_destroy(p);
}

void Canvas::StrokeWithShading(const Shading& shading)
{
    if (!Paintable(shading))
        return;
    cairo_t* cr = impl_->cr;
    cairo_pattern_t* p = PatternOf(shading);
    impl_->ApplyStroke();
    // cairo can paint with an extra alpha but not stroke with one, so the stroke is drawn at full
    // strength into a group and the group is painted with the canvas alpha.
    cairo_push_group(cr);
    cairo_set_source(cr, p);
    cairo_stroke(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, impl_->state.alpha);
    cairo_pattern_destroy(p);
}

void Canvas::FillWithTiles(const Raster& tile, FillRule rule, const Affine* tileSpace)
{
    cairo_t* cr = impl_->cr;
    // Such a tile space cannot be inverted. Nothing is drawn, but the path is used up as by a
    // normal fill.
    if (tileSpace && tileSpace->Determinant() == 0) {
        cairo_new_path(cr);
        return;
    }
    cairo_surface_t* s = SurfaceFromRaster(tile);
    cairo_pattern_t* p = TilePattern(cr, s, tileSpace, impl_->height);
    SetRule(cr, rule);
    cairo_set_source(cr, p);
    cairo_save(cr);
    // Filling has no extra alpha either, so the path becomes a clip and the tiles are painted
    // through it. The restore that follows takes the clip away again.
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, impl_->state.alpha);
    cairo_restore(cr);
    cairo_new_path(cr);
    // cairo holds its own references to the pattern and surface while they are the source, so ours
    // can be dropped.
    cairo_pattern_destroy(p);
    cairo_surface_destroy(s);
}

void Canvas::StrokeWithTiles(const Raster& tile, const Affine* tileSpace)
{
    cairo_t* cr = impl_->cr;
    if (tileSpace && tileSpace->Determinant() == 0)
        return;
    cairo_surface_t* s = SurfaceFromRaster(tile);
    cairo_pattern_t* p = TilePattern(cr, s, tileSpace, impl_->height);
    // Line settings go in before the group starts, while cairo's matrix is the canvas's own, which
    // the hairline width is measured with.
    impl_->ApplyStroke();
    cairo_push_group(cr);
    cairo_set_source(cr, p);
    cairo_stroke(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, impl_->state.alpha);
    cairo_pattern_destroy(p);
    cairo_surface_destroy(s);
}

// Draws the src part of a surface, given in its pixels, into dst, given in user space. Nothing is
// drawn for an empty rectangle or a surface in an error state, so callers need not check what
// SurfaceFromRaster returned.
static void PaintSurface(Canvas::Impl* impl, cairo_surface_t* s, const Rect& src, int sw, int sh,
                         const Rect& dst, double alpha, CompositeOp op, bool upright, bool interpolate)
{
    if (dst.IsEmpty() || src.IsEmpty() || cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
        return;
    cairo_t* cr = impl->cr;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, dst.x, dst.y, dst.width, dst.height);
    cairo_clip(cr);
    // A part 50 pixels wide drawn 200 units wide gives 4 units for each pixel.
    double sx = dst.width / src.width, sy = dst.height / src.height;
    if (upright) {
        cairo_translate(cr, dst.x, dst.y);
        cairo_scale(cr, sx, sy);
    } else {
        // Surface rows run down while y runs up, so the origin goes to the upper edge and y is
        // negated. With dst.y = 10, a height of 20 and 40 source rows, row 0 lies at y = 30 and
        // row 40 at y = 10. The upright branch lets rows follow growing y instead.
        cairo_translate(cr, dst.x, dst.y + dst.height);
        cairo_scale(cr, sx, -sy);
    }
    // Brings the corner of the source part, not of the whole surface, onto the corner of dst.
    cairo_translate(cr, -src.x, -src.y);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_pattern_t* p = cairo_get_source(cr);
    cairo_pattern_set_filter(p, interpolate ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    // Padding keeps scaled edges from fading into transparency.
    bool whole = src.x == 0 && src.y == 0 && src.width == sw && src.height == sh;
    cairo_pattern_set_extend(p, whole ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_set_operator(cr, ToCairo(op));
    if (op == CompositeOp::SourceOver)
        cairo_paint_with_alpha(cr, alpha);
    else if (op == CompositeOp::Clear)
        cairo_paint(cr);
    else {
        // Copy replaces the destination inside the rectangle, transparency included.
        cairo_push_group(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr),
                                 interpolate ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
        cairo_pattern_set_extend(cairo_get_source(cr), whole ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        cairo_paint_with_alpha(cr, alpha);
        cairo_pop_group_to_source(cr);
        // Painting with alpha straight onto the canvas in this mode would mix the old pixels back
        // in. With the alpha already in the group, an opaque image at 0.5 leaves pixels of alpha
        // 0.5 and nothing of what was there.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
    }
    cairo_restore(cr);
}

void Canvas::DrawRaster(const Raster& raster, const Rect& rect, CompositeOp op)
{
    cairo_surface_t* s = SurfaceFromRaster(raster);
    // The whole raster is the source, and its first row goes to the upper edge of rect.
    PaintSurface(impl_.get(), s, {0, 0, double(raster.Width()), double(raster.Height())}, raster.Width(),
                 raster.Height(), rect, impl_->state.alpha, op, false, raster.Interpolate());
    cairo_surface_destroy(s);
}

void Canvas::DrawImage(const Image& image, const Rect& dst, const Rect& src, double alpha, CompositeOp op,
                       bool upright)
{
    // Pick the representation by the destination's size in device pixels.
    double dx = dst.width, dy = 0, ex = 0, ey = dst.height;
    cairo_user_to_device_distance(impl_->cr, &dx, &dy);
    cairo_user_to_device_distance(impl_->cr, &ex, &ey);
    // The lengths of the transformed sides are used, so rotation does not matter: 100 x 50 units
    // under a scale of 2 asks for 200 x 100 pixels.
    const Raster* raster = image.BestFor(std::hypot(dx, dy), std::hypot(ex, ey));
    if (!raster)
        return;
    Size pts = image.GetSize();
    // An empty source rectangle stands for the whole image.
    Rect part = src.IsEmpty() ? Rect{0, 0, pts.width, pts.height} : src;
    // Source rectangles are in points; scale them to this representation's pixels.
    double kx = pts.width > 0 ? raster->Width() / pts.width : 1,
           ky = pts.height > 0 ? raster->Height() / pts.height : 1;
    // For an image 100 points wide with a raster of 200 pixels, kx is 2, and a part at x = 10 of
    // width 30 becomes pixels 20 to 80.
    Rect px{part.x * kx, part.y * ky, part.width * kx, part.height * ky};
    cairo_surface_t* s = SurfaceFromRaster(*raster);
    PaintSurface(impl_.get(), s, px, raster->Width(), raster->Height(), dst,
                 std::clamp(alpha, 0.0, 1.0) * impl_->state.alpha, op, upright, raster->Interpolate());
    cairo_surface_destroy(s);
}

std::shared_ptr<Raster> ScaleRasterSmooth(const Raster& raster, int width, int height)
{
    // Refused sizes and surfaces that cannot be made both give null.
    if (width <= 0 || height <= 0 || width > Canvas::kMaxSide || height > Canvas::kMaxSide || raster.Width() <= 0 ||
        raster.Height() <= 0)
        return nullptr;
    cairo_surface_t* source = SurfaceFromRaster(raster);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    std::shared_ptr<Raster> out;
    if (cairo_surface_status(source) == CAIRO_STATUS_SUCCESS && cairo_surface_status(target) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_mark_dirty(source);
        cairo_t* cr = cairo_create(target);
        // Must come before the source is set, because cairo ties the source to the matrix of that
        // moment. From 400 to 100 pixels the factor is 0.25.
        cairo_scale(cr, double(width) / raster.Width(), double(height) / raster.Height());
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        // Padding keeps the edges from fading into transparency.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        // Writes the scaled pixels as they are, transparency included, instead of blending them.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(target);
        out = Raster::Copy(width, height, PixelLayout::PremultipliedBGRA(), size_t(cairo_image_surface_get_stride(target)),
                           cairo_image_surface_get_data(target));
    }
    // Reached on failure as well; cairo accepts surfaces in an error state here.
    cairo_surface_destroy(source);
    cairo_surface_destroy(target);
    return out;
}

} // namespace platform
