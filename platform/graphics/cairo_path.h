#pragma once

// A path handed to code that draws with cairo directly: a cairo path copy the
// holder owns and frees.

#include <memory>

typedef struct cairo_path cairo_path_t;

namespace platform {

class Path;

struct CairoPathFree
{
    void operator()(cairo_path_t* path) const;
};
using CairoPath = std::unique_ptr<cairo_path_t, CairoPathFree>;

// The path's moves, lines, cubic curves and closes as a new cairo path; arcs
// become cairo's curves.
CairoPath ToCairoPath(const Path& path);

} // namespace platform
