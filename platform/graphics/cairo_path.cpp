/*
 * Replays a path's elements into a throwaway cairo context and returns cairo's copy of the result,
 * which the deleter frees with cairo's own function.
 */
#include "platform/graphics/cairo_path.h"

#include "platform/graphics/geometry.h"

#include <cairo.h>

namespace platform {

void CairoPathFree::operator()(cairo_path_t* path) const
{
    cairo_path_destroy(path);
}

CairoPath ToCairoPath(const Path& path)
{
    // A 1 x 1 surface only carries the context the path is built in.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    // The new context has the identity matrix, so coordinates come out as they went in.
    cairo_t* cr = cairo_create(surface);
    cairo_new_path(cr);
    for (const Path::Element& e : path.Elements()) {
        const double* v = e.v;
        switch (e.op) {
        case Path::Op::Move:
            cairo_move_to(cr, v[0], v[1]);
            break;
        case Path::Op::Line:
            cairo_line_to(cr, v[0], v[1]);
            break;
        case Path::Op::Cubic:
            cairo_curve_to(cr, v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        case Path::Op::Arc:
            // The sixth value is the direction: non-zero runs from the start angle downwards, zero
            // upwards.
            if (v[5] != 0)
                cairo_arc_negative(cr, v[0], v[1], v[2], v[3], v[4]);
            else
                cairo_arc(cr, v[0], v[1], v[2], v[3], v[4]);
            break;
        case Path::Op::Close:
            cairo_close_path(cr);
            break;
        }
    }
    // The copy does not depend on the context, so context and surface can go before it is
    // returned.
    CairoPath out(cairo_copy_path(cr));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

} // namespace platform
