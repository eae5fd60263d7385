#pragma once

// The "d" attribute of a path element, read into absolute commands, and the
// endpoint-to-centre conversion of elliptical arcs.

#include "image/codecs/svg/svg_values.h"

#include <cstdint>
#include <vector>

namespace platform {
class Path;
struct Affine;
} // namespace platform

enum SvgPathCode : uint32_t
{
    kSvgPathMove = 0,   // x, y
    kSvgPathLine = 2,   // x, y
    kSvgPathCubic = 4,  // x1, y1, x2, y2, x, y
    kSvgPathQuad = 6,   // x1, y1, x, y
    kSvgPathArc = 12,   // rx, ry, rotation (degrees), large-arc 0/1, sweep 0/1, x, y
    kSvgPathClose = 14, // none
};

struct SvgPathCommand
{
    uint32_t code = 0;
    std::vector<float> args;
};

// The extent of what the reader has met; it always holds the origin.
struct SvgBounds
{
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    void Extend(float x, float y);
};

struct SvgPathReadState
{
    float x = 0.0f; // current point: in the element's x and y, updated by the read
    float y = 0.0f;
    const SvgMatrix* flatten = nullptr; // non-null: every coordinate is mapped through it
    SvgBounds* bounds = nullptr;        // optional, extended by the points read
};

// Appends the commands of d to out in absolute coordinates. Returns false when
// the data ended at a fault (a missing number, an unknown letter, F, f, P, p,
// numbers after a close); the commands appended before it stay.
bool ReadSvgPathData(const char* d, SvgPathReadState* state, std::vector<SvgPathCommand>* out);

struct SvgArcCenter
{
    double rx = 0.0, ry = 0.0; // corrected radii
    double cx = 0.0, cy = 0.0;
    float startAngle = 0.0f; // degrees
    float sweepAngle = 0.0f; // degrees, negative when counter-clockwise
};

// The endpoint-to-centre conversion of elliptical arcs. False when the arc
// degenerates (a zero radius, or the end equal to the start): it is then a
// straight line to the end point (or nothing), not an ellipse.
bool SvgArcToCenter(double x0, double y0, double x1, double y1, bool largeArc, bool sweep, double rx,
                    double ry, double rotation, SvgArcCenter* out);

// An elliptical arc as cubics of at most 90 degrees each, continuing the path
// from its current point. Angles in degrees; the sweep runs clockwise on
// screen when positive.
void AppendSvgArc(platform::Path* path, double cx, double cy, double rx, double ry, double rotation,
                  double startDegrees, double sweepDegrees);
// Appends the commands as an outline. A line or curve after a close starts a
// new sub-path; an arc with a zero radius is a straight line to its end.
void AppendSvgCommands(const std::vector<SvgPathCommand>& commands, platform::Path* path);
// The outline with every point mapped through m.
void AppendTransformedPath(const platform::Path& source, const platform::Affine& m, platform::Path* target);
