#pragma once

// The SVG reader's result: the drawing size, its viewBox and a flat list of
// drawable nodes in document order, each carrying its resolved transform,
// paints and stroke settings. Nothing of the XML tree survives the load.

#include "image/codecs/svg/svg_path_data.h"
#include "image/codecs/svg/svg_values.h"
#include "platform/graphics/geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LImageBuffer;
class LTaskContext;

enum SvgNodeKind : int32_t
{
    kSvgCircle = 0,
    kSvgEllipse = 1,
    kSvgLine = 2,
    kSvgPolygon = 3,
    kSvgPolyline = 4,
    kSvgRect = 5,
    kSvgPath = 6,
    kSvgImage = 7,
    kSvgText = 8,
};

// One run of a text node: at most 259 bytes at a baseline position.
struct SvgTextRun
{
    std::string text;
    float x = 0.0f;
    float y = 0.0f;      // the baseline
    float rotate = 0.0f; // degrees, about (x, y)
    bool visible = true; // false: a glyph placed beyond the end of its path
};

struct SvgFontSpec
{
    std::string family = "Arial";
    float size = 16.0f; // pixels
    int32_t weight = 400;
    bool italic = false;
    bool underline = false;
    bool lineThrough = false;
    int32_t boldFrom = 501; // text on a path and in clips turns bold from 700
};

struct SvgPaint
{
    static constexpr int kMaxStops = 20;

    uint32_t kind = 0; // 0 none, 1 solid colour, 2 linear gradient, 3 radial gradient
    SvgColor colour;
    float geometry[4] = {}; // linear: x1, y1, x2, y2; radial: cx, cy, r, r (origin added)
    float stopOffsets[kMaxStops] = {};
    SvgColor stopColours[kMaxStops];
    uint32_t stopCount = 0; // 0, or 2..20
    SvgMatrix gradientMatrix = SvgIdentity();
};

struct SvgNode
{
    SvgNodeKind kind = kSvgRect;
    std::string id;
    SvgMatrix matrix = SvgIdentity();
    float bounds[4] = {};
    SvgPaint fill;
    SvgPaint stroke;
    float strokeWidth = 1.0f;
    uint32_t lineJoin = 0; // 0 miter, 1 bevel, 2 round
    float miterLimit = 4.0f;
    uint32_t lineCap = 0;  // 0 butt, 1 square, 2 round
    uint32_t dashKind = 0; // 0 solid, 5 dashed
    std::vector<float> dashArray;
    uint32_t fillRule = 0;     // 0 nonzero, 1 evenodd
    uint32_t spreadMethod = 0; // 0 pad, 1 reflect, 2 repeat
    // circle: cx, cy, r; ellipse: cx, cy, rx, ry; line: x1, y1, x2, y2;
    // rect: x, y, width, height, rx, ry.
    float geometry[6] = {};
    std::vector<float> points; // polygon and polyline: x, y pairs
    std::vector<SvgPathCommand> commands;
    SvgFontSpec font; // text
    std::vector<SvgTextRun> runs;
    // image: the decoded picture (BGRA32), drawn into x, y, width, height of the geometry.
    std::shared_ptr<LImageBuffer> picture;
    // The clip outline in the node's (flattened) coordinates, glyphs of clip
    // text included; empty: none. Applied by the even-odd rule.
    platform::Path clip;
};

constexpr float kSvgMillimetresPerPixel = 0.26458332f; // 25.4 / 96

struct SvgRenderSize
{
    int32_t width = 0; // below 1: the document's own width at this resolution
    int32_t height = 0;
    int32_t dotsPerInch = 96;
};

class SvgDocument
{
public:
    // The interface picture's resource number.
    static constexpr int kLogoResource = 639;

    // Reads "svg/<number>.svg" of the resources folder (GetResourcesFolder,
    // whose override the tests set).
    void Load(int number = kLogoResource);
    // Reads one file under a shared lock (3,000 ms of retries). A file that
    // cannot be opened or locked leaves the document as it was.
    void LoadFile(const std::string& path);
    // The reader itself; returns the walk status (0 done, 1 stopped, 2 a
    // reference could not be resolved). A status other than 0 leaves the size
    // fields as they were; the nodes made before stay.
    int LoadFromText(const char* text, LTaskContext* task = nullptr);

    // Replaces output by the drawing fitted into the requested box (the image
    // takes the fitted size). A cancel after a node keeps what was drawn.
    void Render(LTaskContext* task, LImageBuffer* output, const SvgRenderSize& size) const;
    // The size Render gives the image; false when it would draw nothing (a
    // drawn area without extent, or a side beyond what a canvas takes).
    bool FittedSize(const SvgRenderSize& size, int* width, int* height) const;

    float width = 0.0f;
    float height = 0.0f;
    float viewBox[4] = {};
    float scale[2] = {1.0f, 1.0f}; // millimetres per pixel
    SvgMatrix rootMatrix = SvgIdentity();
    uint32_t pixelFormat = 0;
    std::vector<std::unique_ptr<SvgNode>> nodes;

private:
    bool Fit(const SvgRenderSize& size, int* width, int* height, float* pixelsPerUnit,
             float* baseFactor) const;
};

namespace platform {
struct Shading;
class Font;
} // namespace platform
// The platform font of a text node; bold from the given weight on (below 0:
// the spec's own threshold). Never null: an unknown family falls back to the
// system font.
std::shared_ptr<const platform::Font> SvgFont(const SvgFontSpec& spec, int32_t boldFrom = -1);
// The font's ascent in pixels (pango's metric).
float GetFontAscent(const SvgFontSpec& spec);
// Width and height of one run of text in the font.
void MeasureSvgText(const SvgFontSpec& spec, const std::string& text, float* width, float* height);
// The point at a distance along the outline (moves between sub-paths add
// nothing) and the direction there in radians; false beyond either end.
bool SvgPointAlongPath(const platform::Path& path, double distance, double* x, double* y, double* angle);
// Line feeds removed, tabs and other control bytes made spaces, runs of
// spaces collapsed, the ends trimmed.
std::string NormalizeSvgText(const std::string& text);
// The ramp a gradient paint draws with; false for other paints. Radial stops
// come reversed (offset t becomes 1 - t), running from the rim to the centre.
bool SvgPaintToShading(const SvgPaint& paint, uint32_t spreadMethod, platform::Shading* out);

// Renders a resource SVG into image at a pixel size (the fitted size inside
// width x height); false when the file could not be read or drew nothing.
bool RenderSvgResource(int number, int width, int height, LImageBuffer* image);
