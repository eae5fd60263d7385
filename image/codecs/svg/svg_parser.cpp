/*
 * Reads SVG text into the flat node list of an SvgDocument. The XML tree is walked depth first
 * with a stack of records: entering an element copies its parent's record, the attributes
 * overwrite fields of the copy, and a handler resolves percentages and paints before it builds a
 * node from the record. Elements with an id are registered as their attributes are applied, and
 * gradients, clip paths, uses and text paths are read again from that registry into the record
 * that needs them. The record's mode decides whether a shape becomes a node, adds an outline to
 * the working path or is only registered. Leaving an element drops its record, after text
 * positions and gradient stops have been handed up. If no svg element declares a usable size, the
 * extent gathered during the walk supplies it.
 */
#include "image/codecs/svg/svg_document.h"

#include "core/files/file_lock.h"
#include "core/formats/xml_document.h"
#include "core/settings/base64.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "image/codecs/image_decoder.h"
#include "image/codecs/image_file_type.h"
#include "image/processing/image_buffer.h"
#include "platform/graphics/font.h"
#include "platform/graphics/glyph_outline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Magnitudes up to this count as zero when the code asks whether a size, a box, a gradient vector
// or a dash sum is missing.
constexpr float kEpsilon = 1.1920929e-7f;
// A byte limit shared by trimming, text runs, font families and class rules. Longer input is cut
// there and not rejected.
constexpr int kMaxText = 259;
// Numbers read from one dash list; the reading stops there and ignores the rest.
constexpr int kMaxDashes = 100;
// Each use expands its target inside the use's own record; a file that
// references its own ancestor would otherwise recurse until the stack ends.
constexpr int kMaxUseDepth = 32;
constexpr ImageKind kSvgPngKind = 4; // the in-memory picture kind of PNG

// The order matters, because SetAttribute and ParsePath refuse modes above kModeDraw. In Defs an
// attribute list yields nothing but the id. In Reference attributes apply, but geometry goes to
// the working path or into a gradient, and no node is made. In Draw shapes become nodes. Children
// inherit the mode with the record.
enum SvgStateMode : uint32_t
{
    kModeDefs = 0,
    kModeReference = 1,
    kModeDraw = 2,
};

// The glyph position lists of text elements.
enum SvgPositionList
{
    kListX,
    kListY,
    kListDx,
    kListDy,
    kListRotate,
    // Must stay last, since it sizes the array of lists.
    kListCount,
};
using SvgPositionLists = std::array<std::deque<float>, kListCount>;

// A percentage is held as a fraction until its reference length is known. With a viewBox 200 wide,
// an x of 50% is stored as 0.5 with percent set, and ResolvePercentages turns it into 100 and
// clears the flag. Code that reads value directly must therefore run after that call.
struct SvgLength
{
    float value = 0.0f;
    bool percent = false;
};

// The parse-time record of one element; copying it is inheritance.
struct SvgStyleState
{
    SvgLength width, height;
    // Origin x and y, then width and height. The last two are the reference for percentages, also
    // in descendants that give no viewBox of their own.
    float viewBox[4] = {};
    bool viewBoxPresent = false;
    uint32_t mode = kModeDraw;
    // -1 not given, 0 user space, 1 relative to the object's box. Only 1 changes the reference
    // that percentages are resolved against.
    int32_t units = -1;
    std::string id;
    std::string href;
    // True when href holds an id of this document; false when it holds another address or a base64
    // payload.
    bool hrefLocal = false;
    std::string urlTarget;
    std::string fillGradientId;
    std::string strokeGradientId;
    // Fill starts on and stroke off, so an element that names no paint is filled and not outlined.
    bool fillOn = true;
    bool fillIsGradient = false;
    bool strokeOn = false;
    bool strokeIsGradient = false;
    SvgColor fillColour;
    uint32_t fillRule = 0;
    SvgColor strokeColour;
    SvgLength strokeWidth{1.0f, false};
    SvgMatrix matrix = SvgIdentity();
    SvgLength x, y;
    uint32_t lineJoin = 0;
    float miterLimit = 4.0f;
    uint32_t lineCap = 0;
    uint32_t dashKind = 0;
    std::vector<float> dashArray;
    SvgLength cx, cy, r, fx, fy, rx, ry, x1, y1, x2, y2;
    int32_t fontWeight = 400;
    float fontSize = 16.0f;
    std::string fontFamily = "Arial";
    bool italic = false, underline = false, lineThrough = false;
    uint32_t textAnchor = 0; // 0 start, 1 middle, 2 end
    bool inText = false;
    // Set on a text's record once an inner text element has ended. Character data before that
    // point was already laid out by ParseText, so WalkChildren lays out only the pieces that
    // follow and the leading text does not appear twice.
    bool afterSpan = false;
    bool onPath = false;
    float rotate = 0.0f;
    float pathPen[3] = {}; // x, y and the advance of text laid along a path
    // The positions still to use inside the current text, one value of each
    // list for each run: the parent's that were left when this record was
    // made, overridden one by one by this element's own. Runs laid out here
    // and in children count in consumed, which the parent skips on return.
    SvgPositionLists pending;
    uint32_t consumed = 0;
    uint32_t align = 0; // preserveAspectRatio: 0 none, 1 xMinYMin .. 9 xMaxYMax
    bool defer = false;
    bool meet = true;
    bool hasClipPath = false;     // geometry is flattened through the matrix
    bool embeddedPicture = false; // href holds a base64 picture
    // -1 when the subtype names no known file type; ParseImage then tries PNG.
    int32_t pictureType = -1;
    // x, y, width and height of the box that object-relative gradients refer to. ParseShape and
    // ParsePoints fill it before they call ResolvePaints, which needs it.
    float objectBox[4] = {};
    struct Stop
    {
        SvgColor colour; // alpha unused: the opacity below
        float offset = 0.0f;
        float opacity = 1.0f;
    };
    // Grows through inheritance: a stop element starts with a copy of the list gathered so far,
    // appends its own entry and hands the whole list back on PopState. With A already read, the
    // record of the next stop holds A and B, and that list replaces the gradient's.
    std::vector<Stop> stops;
    uint32_t gradientKind = 0; // 2 linear, 3 radial once a gradient was read into this record
    uint32_t spreadMethod = 0;
    SvgMatrix gradientMatrix = SvgIdentity();
    // Resolved paints: not inherited.
    SvgPaint fillPaint;
    SvgPaint strokePaint;

    void ResolvePercentages();
    void GradientToPaint(SvgPaint* paint);
};

// Converts the gradient last read into this record into a paint. ResolvePercentages must have run
// before, because the lengths are taken here as plain numbers.
void SvgStyleState::GradientToPaint(SvgPaint* paint)
{
    paint->kind = gradientKind;
    if (gradientKind != 2 && gradientKind != 3)
        return;
    float ox = viewBox[0], oy = viewBox[1];
    // Resolved lengths are distances from an origin, which is added here. For a linear gradient on
    // a box at x 10 with width 100, an x2 of 100% has become 100 and ends at 110.
    if (units != 0) {
        ox = gradientKind == 2 ? objectBox[0] : x.value;
        oy = gradientKind == 2 ? objectBox[1] : y.value;
    }
    if (gradientKind == 2) {
        paint->geometry[0] = x1.value + ox, paint->geometry[1] = y1.value + oy;
        paint->geometry[2] = x2.value + ox, paint->geometry[3] = y2.value + oy;
    } else {
        paint->geometry[0] = cx.value + ox, paint->geometry[1] = cy.value + oy;
        paint->geometry[2] = paint->geometry[3] = r.value;
    }
    paint->gradientMatrix = gradientMatrix;
    if (stops.size() < 2)
        return; // one stop: a paint without stops, the stop stays here
    // Stops beyond the paint's fixed arrays are dropped.
    uint32_t count = uint32_t(std::min<size_t>(stops.size(), SvgPaint::kMaxStops));
    for (uint32_t i = 0; i < count; ++i) {
        paint->stopOffsets[i] = stops[i].offset;
        SvgColor c = stops[i].colour;
        // Only bits 8 to 15 of each channel are kept.
        c.r &= 0xFF00, c.g &= 0xFF00, c.b &= 0xFF00;
        // Rounded, unlike the opacity of plain paints: 0.5 gives 128 here, while SetAttribute
        // truncates it to 127.
        c.alpha = uint8_t(std::clamp(std::floor(stops[i].opacity * 255.0f + 0.5f), 0.0f, 255.0f));
        paint->stopColours[i] = c;
    }
    paint->stopCount = count;
    // Taken out, so a stroke gradient of the same element gathers its own.
    stops.clear();
    gradientMatrix = SvgIdentity();
}

// Turns fractions into lengths: horizontal values by the width, vertical ones by the height,
// stroke width and radius by the diagonal mean. The percent flag is cleared with the
// multiplication, so a second call leaves resolved values alone and handlers may call it again on
// inherited ones.
void SvgStyleState::ResolvePercentages()
{
    SvgLength* horizontal[] = {&width, &x, &cx, &fx, &rx, &x1, &x2};
    SvgLength* vertical[] = {&height, &y, &cy, &fy, &ry, &y1, &y2};
    SvgLength* diagonal[] = {&strokeWidth, &r};
    float w = viewBox[2], h = viewBox[3];
    if (units == 1) {
        // An object box without extent would reduce each percentage to 0, so the record's width
        // and height stand in for it.
        bool emptyBox = std::fabs(objectBox[2]) <= kEpsilon && std::fabs(objectBox[3]) <= kEpsilon;
        w = emptyBox ? width.value : objectBox[2];
        h = emptyBox ? height.value : objectBox[3];
    }
    // The root mean square of both sides, SVG's reference for lengths that are neither horizontal
    // nor vertical. A 200 by 100 box gives about 158.1, so a stroke width of 10% becomes about
    // 15.8.
    float d = std::sqrt((w * w + h * h) / 2.0f);
    auto resolve = [](SvgLength* l, float reference) {
        if (l->percent) {
            l->value *= reference;
            l->percent = false;
        }
    };
    for (SvgLength* l : horizontal)
        resolve(l, w);
    for (SvgLength* l : vertical)
        resolve(l, h);
    for (SvgLength* l : diagonal)
        resolve(l, d);
}

// Strips blanks and control bytes from both ends. The cut to the limit comes first, so leading
// blanks use up part of it. Null gives an empty string.
std::string Trimmed(const char* text, size_t limit = kMaxText)
{
    std::string s(text ? text : "");
    if (s.size() > limit)
        s.resize(limit);
    size_t begin = 0, end = s.size();
    while (begin < end && (unsigned char)s[begin] < 33)
        ++begin;
    while (end > begin && (unsigned char)s[end - 1] < 33)
        --end;
    return s.substr(begin, end - begin);
}

// An element's own values replace those it inherited, position by position.
void OverridePositions(const std::deque<float>& own, std::deque<float>* pending)
{
    // With own {5} and inherited {1, 2, 3} the result is {5, 2, 3}. Own values beyond the
    // inherited length are appended.
    for (size_t i = 0; i < own.size(); ++i) {
        if (i < pending->size())
            (*pending)[i] = own[i];
        else
            pending->push_back(own[i]);
    }
}

// Each value serves one run. Once a list is used up the fallback applies, which for x and y is the
// pen left by the previous run.
float TakeFront(std::deque<float>& list, float fallback)
{
    if (list.empty())
        return fallback;
    float v = list.front();
    list.pop_front();
    return v;
}

// The state of one parse. Handlers work on the top record and hold references to it across nested
// walks; this relies on stack_ being a deque, where pushing and popping at the end does not move
// the other records.
class SvgParser
{
public:
    SvgParser(SvgDocument* document, LTaskContext* task) : document_(document), task_(task) {}

    int Load(const char* text);

private:
    // Needs at least one record. The walk at document level runs with an empty stack, which is why
    // WalkChildren tests for that before it looks here.
    SvgStyleState& Top() { return stack_.back(); }
    // Copying the whole record is how inheritance works, so a new field is inherited unless
    // ResetOwnFields clears it.
    void PushState() { stack_.push_back(stack_.empty() ? SvgStyleState() : Top()), ResetOwnFields(); }
    SvgStyleState* Parent() { return stack_.size() >= 2 ? &stack_[stack_.size() - 2] : nullptr; }
    // A stop element's stop reaches the gradient's record when the stop ends.
    // Only a stop hands its list up: a one-stop gradient's leftover stop would
    // otherwise travel to the parent and into the next gradient read there.
    void PopState(bool stopElement = false)
    {
        // The outermost record has no parent to hand anything to.
        if (stack_.size() >= 2) {
            SvgStyleState& parent = stack_[stack_.size() - 2];
            if (stopElement)
                parent.stops = std::move(Top().stops);
            // Text runs continue where the child's text ended, with the
            // positions it left.
            if (parent.inText) {
                parent.x = Top().x, parent.y = Top().y;
                parent.rotate = Top().rotate;
                for (std::deque<float>& list : parent.pending)
                    list.erase(list.begin(), list.begin() + std::min<size_t>(list.size(), Top().consumed));
                // Counted on upwards, so that when this parent ends in turn, its own parent skips
                // the runs of the inner element as well.
                parent.consumed += Top().consumed;
            }
            // The pen along a path returns to the parent too, so text after an inner span goes on
            // where the span stopped.
            if (parent.onPath)
                std::copy(Top().pathPen, Top().pathPen + 3, parent.pathPen);
        }
        stack_.pop_back();
    }
    void ResetOwnFields()
    {
        SvgStyleState& s = Top();
        s.fillPaint = SvgPaint();
        s.strokePaint = SvgPaint();
        s.consumed = 0;
        // Positions pass only from a text element to what stands inside it. A text below a group
        // starts with empty lists.
        if (SvgStyleState* parent = Parent(); parent && parent->inText)
            s.pending = parent->pending;
        else
            s.pending = {};
    }

    int WalkChildren(const LXmlElement* element);
    int Dispatch(const LXmlElement* element);
    void ApplyAttributes(const LXmlElement* element, bool stop = false);
    void SetAttribute(const char* name, const char* value, const char* elementName, bool stop);
    void ParseStyleAttribute(const char* text, const char* elementName, bool stop);
    void ParseStyleSheet(const char* text);
    void ParseSvgElement(const LXmlElement* element);
    int ParseGroup(const LXmlElement* element);
    int ParseClipPath(const LXmlElement* element);
    int ParseUse(const LXmlElement* element);
    void ParseShape(const LXmlElement* element, SvgNodeKind kind);
    void ParsePath(const LXmlElement* element);
    void ParsePoints(const LXmlElement* element, SvgNodeKind kind);
    void ParseText(const LXmlElement* element);
    void ParseTextReference(const LXmlElement* element);
    // The source's text, laid out with the top record's settings.
    void LayOutTextOf(const LXmlElement* source);
    void ParseTextPath(const LXmlElement* element);
    void ParseImage(const LXmlElement* element);
    void LayoutText(const std::string& text);
    void LayoutTextRuns(SvgStyleState& r, const std::string& text, const SvgFontSpec& font, float* height,
                        SvgNode* node);
    void LayoutTextOnPath(const std::string& text);
    void ReadLengthList(const char* value, std::deque<float>* list, float percentOf);
    void ResolvePaints();
    void LoadGradient(bool fill);
    int ParseGradient(const LXmlElement* element, bool radial);
    void ExtendBounds(float x, float y);
    std::unique_ptr<SvgNode> MakeNode(SvgNodeKind kind);
    SvgNode* NewNode(SvgNodeKind kind);
    const LXmlElement* FindId(const std::string& id) const;
    float ReadLength(const char* value, SvgLength* out);

    SvgDocument* document_;
    LTaskContext* task_;
    std::deque<SvgStyleState> stack_; // references to records stay valid while handlers push
    // Copies of the elements whose attributes have been applied so far; the first holder of an id
    // keeps it. Since the walk fills this map, a reference finds only ids met before it.
    std::map<std::string, std::unique_ptr<LXmlElement>> ids_;
    // Declaration text by selector. A key is a class name or the form "element.class", and
    // SetAttribute looks both up when it meets a class attribute.
    std::map<std::string, std::string> classStyles_;
    std::set<std::string> expanding_;     // ids of use targets being expanded
    std::set<std::string> gradientsOpen_; // gradients whose href chain is being followed
    // True once an svg element has given a width and a height that are both nonzero as whole
    // numbers. While it is false, Load takes the size from bounds_.
    bool sizeKnown_ = false;
    int declaredWidth_ = 0, declaredHeight_ = 0;
    float viewBox_[4] = {};
    // The extent of the drawing with the transforms applied, grown by ExtendBounds.
    SvgBounds bounds_;
    platform::Path workingPath_; // clip outlines being gathered
    // Copied into each node whose record has hasClipPath set. WalkChildren empties it on leaving
    // the outermost clipped element.
    platform::Path currentClip_;
    platform::Path textPath_; // the outline text on a path follows
    // Ids of clip paths being read, so that one whose content refers back to it ends there.
    std::set<std::string> clipsOpen_;

    void AddOutline(SvgNodeKind kind, const float* g);
    void ApplyClipPath(const char* value);
};

// Outlines in the coordinates the shape's geometry already has (flattened).
void SvgParser::AddOutline(SvgNodeKind kind, const float* g)
{
    platform::Path& p = workingPath_;
    if (kind == kSvgLine) {
        p.MoveTo(g[0], g[1]);
        p.LineTo(g[2], g[3]);
    } else if (kind == kSvgRect) {
        p.AddRect({g[0], g[1], g[2], g[3]});
    } else {
        // From the top, clockwise on screen.
        constexpr float k = 0.5522848f;
        // Four cubic curves, one for each quarter. k is 4/3 of (square root of 2, less 1), the
        // control distance with which a cubic follows a quarter circle closely: for a radius of
        // 100 the control points lie about 55.2 from the end points.
        float cx = g[0], cy = g[1], rx = g[2], ry = kind == kSvgCircle ? g[2] : g[3];
        p.MoveTo(cx, cy - ry);
        p.CubicTo(cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
        p.CubicTo(cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
        p.CubicTo(cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
        p.CubicTo(cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
        p.Close();
    }
}

// The clip path element's shapes add their flattened outlines to the working
// path, which then clips every node this element and its children make.
void SvgParser::ApplyClipPath(const char* value)
{
    std::string id;
    if (!ParseUrl(value, &id))
        return;
    const LXmlElement* clip = FindId(id);
    // An unknown id, a clip path already being read and too deep a nesting all leave the record as
    // it was.
    if (!clip || clipsOpen_.count(id) || clipsOpen_.size() >= size_t(kMaxUseDepth))
        return;
    clipsOpen_.insert(id);
    SvgStyleState& s = Top();
    // Set before the push, so the clip's shapes inherit the flag along with this element's matrix
    // and flatten their geometry through it. Without that the outline would stay in the shapes'
    // own coordinates.
    s.hasClipPath = true;
    uint32_t mode = s.mode;
    // In Reference the clip's children add outlines to the working path and make no nodes. The old
    // mode returns below, since the element itself may still have to draw.
    s.mode = kModeReference;
    workingPath_ = {};
    // A record of its own keeps the clip path's attributes out of the clipped element.
    PushState();
    ApplyAttributes(clip);
    WalkChildren(clip);
    PopState();
    Top().mode = mode;
    currentClip_ = std::move(workingPath_);
    workingPath_ = {};
    clipsOpen_.erase(id);
}

// Lengths one after another until one cannot be read.
void SvgParser::ReadLengthList(const char* value, std::deque<float>* list, float percentOf)
{
    const char* p = value;
    while (*p) {
        float v = 0.0f;
        bool found = false, percent = false;
        int used = ParseLength(p, Top().fontSize, kSvgDotsPerInch, &v, &found, &percent);
        // Stops at the first unreadable piece. The test on used also ends the loop when nothing
        // was consumed, where it would otherwise never finish.
        if ((!found && !percent) || used <= 0)
            break;
        // Percentages are resolved at once, because the lists hold plain numbers without a flag.
        list->push_back(percent ? v * percentOf : v);
        p += used;
    }
}

// Leaves out untouched when the text holds no number at all. Callers with a value to preserve,
// such as the miter limit and the stop offset, load it into out first. For a percentage the
// returned value is the fraction.
float SvgParser::ReadLength(const char* value, SvgLength* out)
{
    float v = 0.0f;
    bool found = false, percent = false;
    ParseLength(value, Top().fontSize, kSvgDotsPerInch, &v, &found, &percent);
    if (found || percent) {
        out->value = v;
        out->percent = percent;
    } else {
        // A number with an unknown unit is still the number in pixels.
        const char* p = value;
        float n = 0.0f;
        if (ParseNumber(&p, &n))
            out->value = n, out->percent = false;
    }
    return out->value;
}

// Null for an id not registered so far. The pointer belongs to the map and is valid until ids_ is
// cleared.
const LXmlElement* SvgParser::FindId(const std::string& id) const
{
    auto it = ids_.find(id);
    return it == ids_.end() ? nullptr : it->second.get();
}

// Widens the point by half the stroke width before mapping it, so the transform scales the stroke
// too. Point (10, 10) with a stroke of 4 and a scale of 2 extends the box from (16, 16) to (24,
// 24). The record's matrix must be the one that belongs to the coordinates passed.
void SvgParser::ExtendBounds(float x, float y)
{
    float h = Top().strokeWidth.value * 0.5f;
    float px, py, qx, qy;
    SvgMapPoint(Top().matrix, x - h, y - h, &px, &py);
    SvgMapPoint(Top().matrix, x + h, y + h, &qx, &qy);
    // fmin and fmax return the other operand when one is NaN, so a broken coordinate does not wipe
    // out the extent.
    bounds_.minX = std::fmin(bounds_.minX, px);
    bounds_.minY = std::fmin(bounds_.minY, py);
    bounds_.maxX = std::fmax(bounds_.maxX, qx);
    bounds_.maxY = std::fmax(bounds_.maxY, qy);
}

void SvgParser::ApplyAttributes(const LXmlElement* element, bool stop)
{
    const char* elementName = element->name ? element->name : "";
    // Taken before the others whatever its place in the element, because clip-path and
    // stroke-width already use the matrix while the attributes are being applied.
    if (const char* transform = element->attributes.Get("transform"))
        SetAttribute("transform", transform, elementName, stop);
    for (LStringMapNode* n = element->attributes.First(); n; n = LStringMap::Next(n)) {
        if (n->key == "transform")
            continue;
        const char* value = n->value ? n->value->c_str() : "";
        // An empty id would register the element under an empty key and overwrite the inherited
        // id.
        if (n->key == "id" && !value[0])
            continue;
        // Registration comes before the children are walked, so a descendant can refer to its own
        // ancestor. The sets expanding_, gradientsOpen_ and clipsOpen_ exist to end such circles.
        if (n->key == "id" && !ids_.count(value)) {
            auto copy = std::make_unique<LXmlElement>();
            LXmlElement::CopyFrom(copy.get(), element);
            ids_.emplace(value, std::move(copy));
        }
        SetAttribute(n->key.c_str(), value, elementName, stop);
    }
}

// The one place where values enter a record. XML attributes, style declarations and class rules
// all arrive here, and a later call overwrites an earlier one.
void SvgParser::SetAttribute(const char* name, const char* value, const char* elementName, bool stop)
{
    SvgStyleState& s = Top();
    // Inside defs nothing is drawn, and a definition is read in full only when something refers to
    // it.
    if (s.mode == kModeDefs) {
        if (!std::strcmp(name, "id"))
            s.id = value;
        return;
    }
    if (s.mode > kModeDraw)
        return;
    auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
    // Unreadable text counts as opaque. Values are limited to 0 to 1 and truncated, so 0.5 gives
    // 127.
    auto opacity = [value]() {
        const char* p = value;
        float v = 1.0f;
        if (!ParseNumber(&p, &v))
            v = 1.0f;
        return v > 0.0f ? uint8_t(std::fmin(v, 1.0f) * 255.0f) : uint8_t(0);
    };
    if (is("width"))
        ReadLength(value, &s.width);
    else if (is("height"))
        ReadLength(value, &s.height);
    else if (is("viewBox")) {
        // All four numbers or nothing: a shorter list leaves the inherited viewBox in force.
        float v[4];
        const char* p = value;
        int count = 0;
        while (count < 4 && ParseNumber(&p, &v[count]))
            ++count;
        if (count == 4) {
            std::copy(v, v + 4, s.viewBox);
            s.viewBoxPresent = true;
        }
    } else if (is("id"))
        s.id = value;
    else if (is("style"))
        ParseStyleAttribute(value, elementName, stop);
    else if (is("fill") || is("stroke")) {
        bool fill = is("fill");
        if (!std::strcmp(value, "none")) {
            (fill ? s.fillOn : s.strokeOn) = false;
            (fill ? s.fillIsGradient : s.strokeIsGradient) = false;
        } else if (!std::strncmp(value, "url", 3)) {
            ParseUrl(value, &s.urlTarget);
            // Only the id is noted here. The gradient is read later by ResolvePaints, when the
            // shape's box is known. An id that is not registered leaves the paint as it was.
            if (FindId(s.urlTarget)) {
                (fill ? s.fillGradientId : s.strokeGradientId) = s.urlTarget;
                (fill ? s.fillIsGradient : s.strokeIsGradient) = true;
            }
        } else {
            // A colour replaces an inherited gradient: the later paint wins.
            (fill ? s.fillIsGradient : s.strokeIsGradient) = false;
            (fill ? s.fillOn : s.strokeOn) = true;
            ParseColor(value, fill ? &s.fillColour : &s.strokeColour);
        }
    } else if (is("fill-opacity") || is("opacity"))
        s.fillColour.alpha = opacity();
    else if (is("stroke-opacity"))
        s.strokeColour.alpha = opacity();
    else if (is("fill-rule")) {
        if (!std::strcmp(value, "nonzero"))
            s.fillRule = 0;
        else if (!std::strcmp(value, "evenodd"))
            s.fillRule = 1;
    } else if (is("stroke-width")) {
        ReadLength(value, &s.strokeWidth);
        // Flattened geometry carries the scale: the width takes its mean.
        float mean = (std::fabs(s.matrix[0]) + std::fabs(s.matrix[5])) / 2.0f;
        // Scales of 2 and 4 have a mean of 3, so a width of 2 becomes 6. A mean of 0 leaves the
        // width unscaled.
        if (s.hasClipPath && mean > 0.0f)
            s.strokeWidth.value *= mean;
    } else if (is("clip-path")) {
        ApplyClipPath(value);
    } else if (is("stroke-linecap")) {
        // The index becomes the code in SvgNode::lineCap, so the order of the names must match the
        // values there.
        const char* names[] = {"butt", "square", "round"};
        for (uint32_t i = 0; i < 3; ++i)
            if (!std::strcmp(value, names[i]))
                s.lineCap = i;
    } else if (is("stroke-linejoin")) {
        // The order follows the codes of SvgNode::lineJoin, where bevel stands before round.
        const char* names[] = {"miter", "bevel", "round"};
        for (uint32_t i = 0; i < 3; ++i)
            if (!std::strcmp(value, names[i]))
                s.lineJoin = i;
    } else if (is("stroke-miterlimit")) {
        // Starts from the current limit, so unreadable text keeps it. The result is raised to at
        // least 1, the lowest limit SVG allows.
        SvgLength l{s.miterLimit, false};
        ReadLength(value, &l);
        s.miterLimit = std::fmax(l.value, 1.0f);
    } else if (is("stroke-dasharray")) {
        if (!std::strcmp(value, "none")) {
            s.dashKind = 0;
            return;
        }
        std::vector<float> dashes;
        const char* p = value;
        float v = 0.0f, sum = 0.0f;
        while (int(dashes.size()) < kMaxDashes && ParseNumber(&p, &v))
            dashes.push_back(v), sum += v;
        // An empty list, or one whose lengths add up to nothing, has no extent to repeat along the
        // outline and counts as a solid line.
        if (dashes.empty() || std::fabs(sum) <= kEpsilon) {
            s.dashKind = 0;
            return;
        }
        if (dashes.size() % 2)
            dashes.insert(dashes.end(), dashes.begin(), dashes.end());
        s.dashArray = std::move(dashes);
        s.dashKind = 5;
    } else if (is("transform"))
        ParseTransform(value, &s.matrix);
    else if (is("gradientTransform"))
        ParseTransform(value, &s.gradientMatrix);
    else if (is("spreadMethod")) {
        std::string method = Trimmed(value);
        if (method == "pad")
            s.spreadMethod = 0;
        else if (method == "reflect")
            s.spreadMethod = 1;
        else if (method == "repeat")
            s.spreadMethod = 2;
    } else if (stop && !s.stops.empty() && (is("offset") || is("stop-color") || is("stop-opacity"))) {
        // The entry Dispatch appended for the stop element now being read.
        SvgStyleState::Stop& last = s.stops.back();
        if (is("offset")) {
            // A percentage arrives as a fraction, so an offset of 40% and one of 0.4 both store
            // 0.4.
            SvgLength l{last.offset, false};
            ReadLength(value, &l);
            last.offset = l.value;
        } else if (is("stop-color")) {
            SvgColor c;
            ParseColor(value, &c);
            last.colour = c;
        } else {
            const char* p = value;
            float v = 1.0f;
            if (!ParseNumber(&p, &v))
                v = 1.0f;
            last.opacity = std::clamp(v, 0.0f, 1.0f);
        }
    } else if (is("x") || is("y")) {
        bool horizontal = is("x");
        SvgLength& field = horizontal ? s.x : s.y;
        if (!s.inText) {
            ReadLength(value, &field);
            return;
        }
        // In text a list: one position for each run, the first one the record's.
        std::deque<float> list;
        // An x of "10 30" puts the first run at 10 and the next one, here or in an inner span, at
        // 30; runs after that follow the pen. For plain text a run is a whole chunk, on a path a
        // single character.
        ReadLengthList(value, &list, horizontal ? s.viewBox[2] : s.viewBox[3]);
        if (!list.empty())
            field = {list.front(), false};
        OverridePositions(list, &s.pending[horizontal ? kListX : kListY]);
    } else if (is("dx") || is("dy")) {
        // Shifts go only into the pending lists: each is used for one run and has no lasting value
        // in the record.
        bool horizontal = is("dx");
        std::deque<float> list;
        ReadLengthList(value, &list, horizontal ? s.viewBox[2] : s.viewBox[3]);
        OverridePositions(list, &s.pending[horizontal ? kListDx : kListDy]);
    } else if (is("rotate")) {
        if (s.inText) {
            std::deque<float> list;
            ReadLengthList(value, &list, 1.0f);
            if (!list.empty())
                s.rotate = list.front();
            OverridePositions(list, &s.pending[kListRotate]);
        } else {
            SvgLength l{s.rotate, false};
            s.rotate = ReadLength(value, &l);
        }
    } else if (is("preserveAspectRatio")) {
        std::vector<std::string> words;
        std::string word;
        for (const char* p = value;; ++p) {
            if (!*p || *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ',') {
                if (!word.empty())
                    words.push_back(std::move(word));
                // A moved-from string has no guaranteed content, so it is emptied before the next
                // word is gathered.
                word.clear();
                if (!*p)
                    break;
            } else {
                word.push_back(*p);
            }
        }
        s.defer = !std::strncmp(value, "defer", 5);
        // Skips a leading "defer". In "defer xMidYMid slice" the align word is at index 1 and the
        // meet-or-slice word at index 2.
        size_t at = s.defer && !words.empty() && words[0] == "defer" ? 1 : 0;
        // The order is part of the encoding: three columns for each of three rows, stored as index
        // plus 1. ParseImage splits it again by a division by 3. An unlisted word, "none"
        // included, leaves 0.
        const char* aligns[] = {"xMinYMin", "xMidYMin", "xMaxYMin", "xMinYMid", "xMidYMid",
                                "xMaxYMid", "xMinYMax", "xMidYMax", "xMaxYMax"};
        s.align = 0;
        for (uint32_t i = 0; at < words.size() && i < 9; ++i)
            if (words[at] == aligns[i])
                s.align = i + 1;
        s.meet = !(at + 1 < words.size() && words[at + 1] == "slice");
    } else if (is("cx") || is("cy") || is("r") || is("fx") || is("fy") || is("rx") || is("ry") || is("x1") ||
             is("y1") || is("x2") || is("y2")) {
        struct Field
        {
            const char* name;
            SvgLength* field;
        };
        const Field fields[] = {{"cx", &s.cx}, {"cy", &s.cy}, {"r", &s.r},   {"fx", &s.fx},
                                {"fy", &s.fy}, {"rx", &s.rx}, {"ry", &s.ry}, {"x1", &s.x1},
                                {"y1", &s.y1}, {"x2", &s.x2}, {"y2", &s.y2}};
        for (const Field& f : fields)
            if (is(f.name))
                ReadLength(value, f.field);
    } else if (is("font-weight")) {
        // "bolder" and "lighter" step by 100 from the inherited weight and stay within 100 to 900.
        if (!std::strcmp(value, "normal"))
            s.fontWeight = 400;
        else if (!std::strcmp(value, "bold"))
            s.fontWeight = 700;
        else if (!std::strcmp(value, "bolder"))
            s.fontWeight = std::min(s.fontWeight + 100, 900);
        else if (!std::strcmp(value, "lighter"))
            s.fontWeight = std::max(s.fontWeight - 100, 100);
        else {
            // Numbers must be whole hundreds from 100 to 900 with nothing behind them; "450" or
            // "700px" keeps the inherited weight.
            char* end = nullptr;
            long w = std::strtol(value, &end, 10);
            if (end != value && !*end && w >= 100 && w <= 900 && w % 100 == 0)
                s.fontWeight = int32_t(w);
        }
    } else if (is("font-family")) {
        s.fontFamily = Trimmed(value);
    } else if (is("font-style")) {
        if (!std::strcmp(value, "normal"))
            s.italic = false;
        else if (!std::strcmp(value, "italic") || !std::strcmp(value, "oblique"))
            s.italic = true;
    } else if (is("text-anchor")) {
        // The index is the code kept in textAnchor, so "middle" becomes 1 and "end" 2.
        const char* names[] = {"start", "middle", "end"};
        for (uint32_t i = 0; i < 3; ++i)
            if (!std::strcmp(value, names[i]))
                s.textAnchor = i;
    } else if (is("text-decoration")) {
        if (!std::strcmp(value, "none"))
            s.underline = s.lineThrough = false;
        else if (!std::strcmp(value, "underline"))
            s.underline = true;
        else if (!std::strcmp(value, "line-through"))
            s.lineThrough = true;
    } else if (is("font-size")) {
        const char* p = value;
        float v = 0.0f;
        if (ParseNumber(&p, &v))
            s.fontSize = v;
    } else if (is("xlink:href") && std::strstr(value, "data:image")) {
        // "data:image/<subtype>[;base64],<payload>": the subtype names the decoder.
        s.embeddedPicture = true;
        const char* subtype = std::strstr(value, "data:image/");
        s.pictureType = -1;
        if (subtype) {
            subtype += std::strlen("data:image/");
            // The subtype ends at the first semicolon or comma. "data:image/jpeg;base64," gives
            // ".jpeg", which is looked up like a file extension.
            std::string extension = "." + std::string(subtype, std::strcspn(subtype, ";,"));
            GetImageFileType(&s.pictureType, extension.c_str());
        }
        const char* semicolon = std::strchr(value, ';');
        if (semicolon && !std::strncmp(semicolon + 1, "base64", 6)) {
            // 8 is the length of ";base64,", so href begins at the first payload character.
            const char* payload = std::strstr(semicolon, ";base64,");
            s.href = payload ? payload + 8 : "";
        }
        s.hrefLocal = false;
    } else if (is("xlink:href")) {
        s.embeddedPicture = false;
        // What follows the hash is the id. A hash with nothing behind it changes nothing.
        const char* hash = std::strchr(value, '#');
        if (hash && hash[1]) {
            s.href = hash + 1;
            s.hrefLocal = true;
        } else if (!hash) {
            s.href = value;
            s.hrefLocal = false;
        }
    } else if (is("gradientUnits") || is("maskUnits")) {
        // Any value other than userSpaceOnUse selects the object's box.
        s.units = Trimmed(value) == "userSpaceOnUse" ? 0 : 1;
    } else if (is("class")) {
        std::string classes(value);
        size_t pos = 0;
        while (pos < classes.size()) {
            size_t end = classes.find(' ', pos);
            if (end == std::string::npos)
                end = classes.size();
            std::string cls = classes.substr(pos, std::min<size_t>(end - pos, kMaxText));
            // Steps over the separating blank; doubled blanks give empty names, which are skipped.
            pos = end + 1;
            if (cls.empty())
                continue;
            // Copies: a rule may add to the map while it is applied.
            auto it = classStyles_.find(cls);
            if (it != classStyles_.end()) {
                std::string text = it->second.substr(0, kMaxText);
                ParseStyleAttribute(text.c_str(), elementName, stop);
            }
            if (elementName[0]) {
                // The rule for this element type is applied after the general class rule, so its
                // declarations win.
                auto typed = classStyles_.find(std::string(elementName) + "." + cls);
                if (typed != classStyles_.end()) {
                    std::string text = typed->second.substr(0, kMaxText);
                    ParseStyleAttribute(text.c_str(), elementName, stop);
                }
            }
        }
    }
}

// Splits declarations at semicolons and sends each through SetAttribute, so a style value
// overrides whatever was set before it. Only the first colon separates name and value, which
// leaves later colons in the value. Empty names and pieces without a colon are skipped.
void SvgParser::ParseStyleAttribute(const char* text, const char* elementName, bool stop)
{
    constexpr size_t kMaxDeclaration = 271;
    std::string all(text);
    size_t pos = 0;
    while (pos <= all.size()) {
        size_t end = all.find(';', pos);
        if (end == std::string::npos)
            end = all.size();
        std::string declaration = all.substr(pos, end - pos);
        pos = end + 1;
        size_t colon = declaration.find(':');
        if (colon == std::string::npos)
            continue; // no value to apply
        std::string name = Trimmed(declaration.substr(0, colon).c_str(), kMaxDeclaration);
        std::string value = Trimmed(declaration.substr(colon + 1).c_str(), kMaxDeclaration);
        if (!name.empty())
            SetAttribute(name.c_str(), value.c_str(), elementName, stop);
    }
}

// Reads flat "selectors { declarations }" blocks and stores their text under each selector of the
// comma-separated group. Reading ends at the first block without both braces; the blocks before it
// stay.
void SvgParser::ParseStyleSheet(const char* text)
{
    const char* p = text;
    for (;;) {
        while (*p && (unsigned char)*p < 33)
            ++p;
        const char* open = std::strchr(p, '{');
        if (!*p || !open)
            return;
        const char* close = std::strchr(open, '}');
        if (!close)
            return;
        std::string selectors = Trimmed(std::string(p, open).c_str());
        std::string block(open + 1, close);
        p = close + 1;
        size_t pos = 0;
        while (pos <= selectors.size()) {
            size_t comma = selectors.find(',', pos);
            if (comma == std::string::npos)
                comma = selectors.size();
            std::string selector = Trimmed(selectors.substr(pos, comma - pos).c_str());
            pos = comma + 1;
            // Also protects the "*." case below: substr(2) would throw for a selector of one
            // character.
            if (selector.size() < 2)
                continue;
            std::string key;
            if (std::isalpha((unsigned char)selector[0]))
                key = selector;
            else if (selector[0] == '.')
                key = selector.substr(1);
            else if (selector[0] == '*')
                key = selector.substr(2);
            else
                continue;
            // The earlier rule's text goes last, so its declarations win.
            std::string& entry = classStyles_[key];
            std::string value = block;
            if (!entry.empty()) {
                // Without the separator the last declaration of one block would run into the first
                // of the other.
                if (value.empty() || value.back() != ';')
                    value += ';';
                value += entry.substr(0, kMaxText);
            }
            entry = value;
        }
    }
}

// Reads the gradient into the current record without pushing a new one, so its lengths, units and
// stops are at hand when ResolvePaints converts them into a paint.
void SvgParser::LoadGradient(bool fill)
{
    SvgStyleState& s = Top();
    // A copy, because the gradient's attributes are written into this same record, while the erase
    // at the end must name the id that was inserted.
    std::string id = fill ? s.fillGradientId : s.strokeGradientId;
    const LXmlElement* gradient = FindId(id);
    // Elements inside a gradient inherit the paint that is loading it: a
    // gradient being read is not read again.
    if (!gradient || !gradient->name || gradientsOpen_.count(id))
        return;
    gradientsOpen_.insert(id);
    uint32_t mode = s.mode;
    // In this mode ParseGradient reads the whole gradient; in the others it stops after the
    // attributes.
    s.mode = kModeReference;
    if (!std::strcmp(gradient->name, "linearGradient"))
        ParseGradient(gradient, false);
    else if (!std::strcmp(gradient->name, "radialGradient"))
        ParseGradient(gradient, true);
    Top().mode = mode;
    gradientsOpen_.erase(id);
}

// Applies the gradient's attributes and stops to the top record, then follows its href, and fills
// in the defaults last. Returns 2 when the href names an unregistered id, else the status of the
// walk.
int SvgParser::ParseGradient(const LXmlElement* element, bool radial)
{
    ApplyAttributes(element);
    if (Top().mode != kModeReference)
        return 0; // met in the walk: only its id is registered
    int status = WalkChildren(element);
    if (status != 0)
        return status;
    SvgStyleState& s = Top();
    if (s.hrefLocal) {
        const LXmlElement* target = FindId(s.href);
        if (!target)
            return 2;
        // Cleared before the target is read, so the target follows a link only if it carries one
        // of its own.
        s.hrefLocal = false;
        std::string id = s.href;
        // An href chain that returns to a gradient being read ends here.
        if (!gradientsOpen_.count(id) && gradientsOpen_.size() < size_t(kMaxUseDepth) && target->name) {
            gradientsOpen_.insert(id);
            // The target's attributes go into the same record and would replace those of the
            // referring gradient. Its transform, and for a radial one its centre and radius, are
            // saved here and put back afterwards.
            SvgMatrix kept = s.gradientMatrix;
            SvgLength keptCx = s.cx, keptCy = s.cy, keptR = s.r;
            bool linearTarget = !std::strcmp(target->name, "linearGradient");
            bool radialTarget = !std::strcmp(target->name, "radialGradient");
            // A radial gradient may draw on either kind, a linear one only on another linear one.
            if (linearTarget || (radial && radialTarget))
                status = ParseGradient(target, radialTarget);
            SvgStyleState& t = Top();
            t.gradientMatrix = kept;
            if (radial) {
                // 0 counts as not given, and the target's value then stands.
                if (keptCx.value != 0.0f)
                    t.cx = keptCx;
                if (keptCy.value != 0.0f)
                    t.cy = keptCy;
                if (keptR.value != 0.0f)
                    t.r = keptR;
            }
            gradientsOpen_.erase(id);
        }
    }
    SvgStyleState& t = Top();
    // Set after the chain was followed, since the target has written its own kind here. A radial
    // gradient that borrows from a linear one thus stays radial.
    t.gradientKind = radial ? 3 : 2;
    if (t.units == -1)
        t.units = 1;
    auto zero = [](const SvgLength& l) { return std::fabs(l.value) <= kEpsilon; };
    // No vector was given: the SVG default runs from 0% to 100% of the width at height 0. On a box
    // 80 wide, x2 resolves to 80.
    if (!radial && zero(t.x1) && zero(t.y1) && zero(t.x2) && zero(t.y2)) {
        t.x1 = {0.0f, true}, t.y1 = {0.0f, true}, t.x2 = {1.0f, true}, t.y2 = {0.0f, true};
    } else if (radial && t.gradientMatrix == SvgIdentity()) {
        for (SvgLength* l : {&t.cx, &t.cy, &t.r})
            if (zero(*l))
                *l = {0.5f, true};
    }
    return status;
}

// Builds both paints of the top record and must run before MakeNode copies them. Fill goes first.
// Gradients for both are read into the same record, so the first one's result is converted before
// the second is loaded.
void SvgParser::ResolvePaints()
{
    for (bool fill : {true, false}) {
        SvgStyleState& s = Top();
        SvgPaint& paint = fill ? s.fillPaint : s.strokePaint;
        paint = SvgPaint();
        if (fill ? s.fillIsGradient : s.strokeIsGradient) {
            LoadGradient(fill);
            SvgStyleState& t = Top();
            // The gradient has just brought new lengths and perhaps other units into the record,
            // so they are resolved before the conversion.
            t.ResolvePercentages();
            if (t.gradientKind == 2 || t.gradientKind == 3)
                t.GradientToPaint(fill ? &t.fillPaint : &t.strokePaint);
            continue;
        }
        if (fill ? s.fillOn : s.strokeOn) {
            paint.kind = 1;
            paint.colour = fill ? s.fillColour : s.strokeColour;
        }
    }
}

// The pointer stays valid while further nodes are added, because the vector holds owning pointers
// and not the nodes themselves.
SvgNode* SvgParser::NewNode(SvgNodeKind kind)
{
    document_->nodes.push_back(MakeNode(kind));
    return document_->nodes.back().get();
}

// Copies the record's current state into a node that is not in the document yet. LayoutText
// depends on this: for clip text it uses the node only to gather runs and then drops it.
std::unique_ptr<SvgNode> SvgParser::MakeNode(SvgNodeKind kind)
{
    const SvgStyleState& s = Top();
    auto node = std::make_unique<SvgNode>();
    node->kind = kind;
    node->id = s.id;
    node->matrix = s.matrix;
    // Lines and polylines keep the default fill: none.
    if (kind != kSvgLine && kind != kSvgPolyline)
        node->fill = s.fillPaint;
    node->stroke = s.strokePaint;
    node->strokeWidth = s.strokeWidth.value;
    node->lineJoin = s.lineJoin;
    node->miterLimit = s.miterLimit;
    node->lineCap = s.lineCap;
    node->dashKind = s.dashKind;
    node->dashArray = s.dashArray;
    node->fillRule = s.fillRule;
    if (s.hasClipPath)
        node->clip = currentClip_;
    node->spreadMethod = s.spreadMethod;
    return node;
}

// Runs twice for an outermost svg element, first in the size pass of Load and again in the walk.
void SvgParser::ParseSvgElement(const LXmlElement* element)
{
    ApplyAttributes(element);
    SvgStyleState& s = Top();
    s.ResolvePercentages();
    if (s.viewBoxPresent) {
        std::copy(s.viewBox, s.viewBox + 4, viewBox_);
        // A missing or zero width takes the viewBox's width, and the height below is treated
        // alike. A file with only a viewBox of "0 0 24 24" is therefore 24 by 24.
        if (std::fabs(s.width.value) <= kEpsilon)
            s.width.value = s.viewBox[2];
        if (std::fabs(s.height.value) <= kEpsilon)
            s.height.value = s.viewBox[3];
    }
    // The first svg element whose width and height are both nonzero fixes the size of the drawing.
    // Nested ones cannot change it after that.
    if (!sizeKnown_ && (declaredWidth_ == 0 || declaredHeight_ == 0)) {
        declaredWidth_ = SvgTruncate(s.width.value);
        declaredHeight_ = SvgTruncate(s.height.value);
        sizeKnown_ = declaredWidth_ != 0 && declaredHeight_ != 0;
    } else {
        // Marks that stop later svg elements from setting the size.
        if (declaredWidth_ == 0)
            declaredWidth_ = 1024;
        if (declaredHeight_ == 0)
            declaredHeight_ = 768;
    }
}

int SvgParser::ParseGroup(const LXmlElement* element)
{
    ApplyAttributes(element);
    if (Top().mode != kModeReference && Top().mode != kModeDraw)
        return 0;
    // Resolved at the group, so children inherit plain lengths that a viewBox of their own no
    // longer affects.
    Top().ResolvePercentages();
    ResolvePaints();
    return WalkChildren(element);
}

// Inside defs a clip path's children are walked so that a use can name them,
// and draw nothing; met in the drawing itself it draws like a group.
int SvgParser::ParseClipPath(const LXmlElement* element)
{
    ApplyAttributes(element);
    SvgStyleState& s = Top();
    // Clip paths use user space unless told otherwise, while gradients default to the object's
    // box.
    if (s.units == -1)
        s.units = 0;
    if (s.mode == kModeDefs)
        return WalkChildren(element);
    if (s.mode != kModeReference && s.mode != kModeDraw)
        return 0;
    s.ResolvePercentages();
    ResolvePaints();
    return WalkChildren(element);
}

int SvgParser::ParseUse(const LXmlElement* element)
{
    ApplyAttributes(element);
    SvgStyleState& s = Top();
    if (s.mode == kModeDefs)
        return 0;
    s.ResolvePercentages();
    const LXmlElement* target = s.hrefLocal ? FindId(s.href) : nullptr;
    // Status 2 tells the caller that a reference was not resolved.
    if (!target)
        return 2;
    // A copy, since s.href is cleared below and the erase at the end still needs the id.
    std::string id = s.href;
    // A use of its own ancestor, or a chain deeper than any real drawing, draws nothing more.
    if (expanding_.count(id) || int(expanding_.size()) >= kMaxUseDepth)
        return 0;
    expanding_.insert(id);
    // The use's attributes act as inherited values: no new record, no href carried on.
    s.href.clear();
    s.hrefLocal = false;
    int status = 0;
    const char* name = target->name ? target->name : "";
    if (!std::strcmp(name, "path"))
        ParsePath(target);
    else if (!std::strcmp(name, "line"))
        ParseShape(target, kSvgLine);
    else if (!std::strcmp(name, "rect"))
        ParseShape(target, kSvgRect);
    else if (!std::strcmp(name, "circle"))
        ParseShape(target, kSvgCircle);
    else if (!std::strcmp(name, "ellipse"))
        ParseShape(target, kSvgEllipse);
    else if (!std::strcmp(name, "polyline"))
        ParsePoints(target, kSvgPolyline);
    else if (!std::strcmp(name, "polygon"))
        ParsePoints(target, kSvgPolygon);
    else if (!std::strcmp(name, "g"))
        status = ParseGroup(target);
    else if (!std::strcmp(name, "text")) {
        // Switched on after the use's own attributes were read, so its x is a single length, while
        // the x of the target is read as a list of positions.
        s.inText = true;
        s.afterSpan = false;
        ParseText(target);
    } else if (!std::strcmp(name, "textPath")) {
        s.onPath = true;
        ParseTextPath(target);
    }
    expanding_.erase(id);
    return status;
}

// Collects the geometry in g, in the layout SvgNode::geometry documents, and notes the object box.
// In a clip context g is flattened through the matrix. The result becomes an outline in Reference
// mode and a node in Draw mode.
void SvgParser::ParseShape(const LXmlElement* element, SvgNodeKind kind)
{
    ApplyAttributes(element);
    SvgStyleState& s = Top();
    if (s.mode == kModeDefs)
        return;
    s.ResolvePercentages();
    float g[6] = {};
    switch (kind) {
    case kSvgLine:
        g[0] = s.x1.value, g[1] = s.y1.value, g[2] = s.x2.value, g[3] = s.y2.value;
        // Has to happen here, while g is unmapped and the record still holds its matrix. Further
        // down both may have been flattened.
        ExtendBounds(g[0], g[1]);
        ExtendBounds(g[2], g[3]);
        break;
    case kSvgRect:
        g[0] = s.x.value, g[1] = s.y.value, g[2] = s.width.value, g[3] = s.height.value;
        g[4] = s.rx.value, g[5] = s.ry.value;
        s.objectBox[0] = g[0], s.objectBox[1] = g[1], s.objectBox[2] = g[2], s.objectBox[3] = g[3];
        break;
    case kSvgCircle:
        g[0] = s.cx.value, g[1] = s.cy.value, g[2] = s.r.value;
        // The box of a circle starts one radius before its centre: centre 50 and radius 20 give a
        // start of 30 and a side of 40.
        s.objectBox[0] = g[0] - g[2], s.objectBox[1] = g[1] - g[2];
        s.objectBox[2] = s.objectBox[3] = 2.0f * g[2];
        break;
    case kSvgEllipse:
        g[0] = s.cx.value, g[1] = s.cy.value, g[2] = s.rx.value, g[3] = s.ry.value;
        s.objectBox[0] = g[0] - g[2], s.objectBox[1] = g[1] - g[3];
        s.objectBox[2] = 2.0f * g[2], s.objectBox[3] = 2.0f * g[3];
        break;
    default:
        return;
    }
    if (s.hasClipPath) {
        const SvgMatrix& m = s.matrix;
        float ax, ay, bx, by;
        if (kind == kSvgLine) {
            SvgMapPoint(m, g[0], g[1], &g[0], &g[1]);
            SvgMapPoint(m, g[2], g[3], &g[2], &g[3]);
        } else if (kind == kSvgRect) {
            SvgMapPoint(m, g[0], g[1], &ax, &ay);
            // The opposite corner is mapped as well, and the new size is the difference. A width
            // of 10 under a scale of 2 becomes 20.
            SvgMapPoint(m, g[0] + g[2], g[1] + g[3], &bx, &by);
            SvgMapVector(m, g[4], g[5], &g[4], &g[5]);
            g[0] = ax, g[1] = ay, g[2] = bx - ax, g[3] = by - ay;
        } else {
            float ry = kind == kSvgCircle ? g[2] : g[3];
            SvgMapPoint(m, g[0], g[1], &ax, &ay);
            // Maps a point one diameter from the centre on each axis; half the mapped distance is
            // the new radius. A radius of 5 under a scale of 3 gives a distance of 30 and so 15.
            SvgMapPoint(m, g[0] + 2.0f * g[2], g[1] + 2.0f * ry, &bx, &by);
            g[0] = ax, g[1] = ay;
            if (kind == kSvgCircle)
                g[2] = std::fmax((bx - ax) / 2.0f, (by - ay) / 2.0f);
            else
                g[2] = (bx - ax) / 2.0f, g[3] = (by - ay) / 2.0f;
        }
        // The coordinates now contain the transform. If the matrix stayed, the node would be
        // transformed twice.
        s.matrix = SvgIdentity();
    }
    if (kind != kSvgLine) {
        const float* b = s.objectBox;
        ExtendBounds(b[0], b[1]);
        ExtendBounds(b[0] + b[2], b[1]);
        ExtendBounds(b[0], b[1] + b[3]);
        ExtendBounds(b[0] + b[2], b[1] + b[3]);
    }
    // From here on g is the reliable copy of the geometry: a gradient loaded by this call writes
    // its own x1, cx or r into the same record.
    ResolvePaints();
    if (s.mode == kModeReference) {
        AddOutline(kind, g);
        return;
    }
    SvgNode* node = NewNode(kind);
    std::copy(g, g + 6, node->geometry);
    switch (kind) {
    case kSvgLine:
        std::copy(g, g + 4, node->bounds);
        break;
    case kSvgRect:
        node->bounds[0] = g[0], node->bounds[1] = g[1], node->bounds[2] = g[0] + g[2],
        node->bounds[3] = g[1] + g[3];
        break;
    case kSvgCircle:
        node->bounds[0] = g[0] - g[2], node->bounds[1] = g[1] - g[2];
        node->bounds[2] = g[0] + g[2], node->bounds[3] = g[1] + g[2];
        break;
    default:
        node->bounds[0] = g[0] - g[2], node->bounds[1] = g[1] - g[3];
        node->bounds[2] = g[0] + g[2], node->bounds[3] = g[1] + g[3];
        break;
    }
}

// Reads the d attribute into a node's commands, or in Reference mode into the working path, which
// serves both clip outlines and the path a text follows.
void SvgParser::ParsePath(const LXmlElement* element)
{
    ApplyAttributes(element);
    SvgStyleState& s = Top();
    if (s.mode == kModeDefs || s.mode > kModeDraw)
        return;
    s.ResolvePercentages();
    ResolvePaints();
    const char* d = element->attributes.Get("d");
    if (!d)
        return;
    SvgBounds pathBounds;
    SvgPathReadState state;
    // The pen starts at the record's x and y, where values given on a use arrive, and its last
    // position is written back after the reading.
    state.x = s.x.value;
    state.y = s.y.value;
    state.bounds = &pathBounds;
    // A separate copy, because the reader only gets a pointer and the record's matrix may be reset
    // afterwards.
    SvgMatrix flatten = s.matrix;
    if (s.hasClipPath)
        state.flatten = &flatten;
    bool ok = false;
    if (s.mode == kModeReference) {
        // A clip outline: kept only when the data reads to its end.
        std::vector<SvgPathCommand> outline;
        ok = ReadSvgPathData(d, &state, &outline);
        if (ok)
            AppendSvgCommands(outline, &workingPath_);
    } else {
        // Unlike a clip outline, the node is added before the data is read and stays whatever the
        // result.
        SvgNode* node = NewNode(kSvgPath);
        if (s.hasClipPath)
            node->matrix = SvgIdentity();
        ok = ReadSvgPathData(d, &state, &node->commands);
    }
    s.x.value = state.x, s.y.value = state.y;
    if (ok && s.hasClipPath)
        s.matrix = SvgIdentity(); // the points carry the transform
    // The path's points extend the drawing's box like every other shape's.
    ExtendBounds(pathBounds.minX, pathBounds.minY);
    ExtendBounds(pathBounds.maxX, pathBounds.maxY);
}

void SvgParser::ParsePoints(const LXmlElement* element, SvgNodeKind kind)
{
    ApplyAttributes(element);
    SvgStyleState& s = Top();
    if (s.mode == kModeDefs)
        return;
    s.ResolvePercentages();
    const char* text = element->attributes.Get("points");
    if (!text)
        return;
    std::vector<float> points;
    const char* p = text;
    for (;;) {
        float x = 0.0f, y = 0.0f;
        bool gotX = ParseNumber(&p, &x);
        bool gotY = gotX && ParseNumber(&p, &y);
        if (!gotY) {
            // An odd count or a stray character: no node (the bounds keep what they got).
            if (gotX || *p || points.empty())
                return;
            break;
        }
        // Mapped while reading, so the box and the node's points below are already in flattened
        // coordinates.
        if (s.hasClipPath)
            SvgMapPoint(s.matrix, x, y, &x, &y);
        points.push_back(x), points.push_back(y);
        ExtendBounds(x, y);
        while (IsSvgSeparator(*p))
            ++p;
        if (!*p)
            break;
    }
    // There is at least one pair here, because the loop returns when it ends without any.
    float box[4] = {points[0], points[1], points[0], points[1]};
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        box[0] = std::fmin(box[0], points[i]), box[1] = std::fmin(box[1], points[i + 1]);
        box[2] = std::fmax(box[2], points[i]), box[3] = std::fmax(box[3], points[i + 1]);
    }
    // Noted before ResolvePaints, which measures object-relative gradients against it.
    s.objectBox[0] = box[0], s.objectBox[1] = box[1];
    s.objectBox[2] = box[2] - box[0], s.objectBox[3] = box[3] - box[1];
    if (s.hasClipPath)
        s.matrix = SvgIdentity();
    ResolvePaints();
    if (s.mode == kModeReference) {
        // Not closed, also for a polygon.
        for (size_t i = 0; i + 1 < points.size(); i += 2) {
            if (i == 0)
                workingPath_.MoveTo(points[i], points[i + 1]);
            else
                workingPath_.LineTo(points[i], points[i + 1]);
        }
        return;
    }
    if (s.mode != kModeDraw)
        return;
    SvgNode* node = NewNode(kind);
    node->points = std::move(points);
    std::copy(box, box + 4, node->bounds);
}

// The text of an element: its own, else its first child's (character data or CDATA).
std::string ElementText(const LXmlElement* element)
{
    // Covers only the leading text of an element. Pieces after an inner element are picked up by
    // WalkChildren.
    if (element->text && element->text[0])
        return element->text;
    const LXmlElement* first = element->children;
    if (!first)
        return {};
    if (first->text && (!first->name || !std::strcmp(first->name, "![CDATA[")))
        return first->text;
    // Here the CDATA element keeps its characters in a child of its own.
    if (first->name && !std::strcmp(first->name, "![CDATA[") && first->children && first->children->text)
        return first->children->text;
    return {};
}

// boldFrom is the weight at which the font turns bold. A weight of 600 is therefore bold in drawn
// text (from 501) but not on a path or in a clip (from 700).
SvgFontSpec RunFont(const SvgStyleState& s, int32_t boldFrom)
{
    SvgFontSpec font;
    font.family = s.fontFamily.substr(0, kMaxText);
    font.size = s.fontSize;
    font.weight = s.fontWeight;
    font.italic = s.italic;
    font.underline = s.underline;
    font.lineThrough = s.lineThrough;
    font.boldFrom = boldFrom;
    return font;
}

// Chunks of at most 259 bytes, each measured on its own and placed by the
// front values of r's lists, else where the previous one ended.
void SvgParser::LayoutTextRuns(SvgStyleState& r, const std::string& text, const SvgFontSpec& font,
                               float* height, SvgNode* node)
{
    *height = 0.0f;
    SvgPositionLists& lists = r.pending;
    for (size_t offset = 0; offset < text.size();) {
        size_t length = std::min<size_t>(text.size() - offset, kMaxText);
        std::string chunk = text.substr(offset, length);
        offset += length;
        float w = 0.0f, h = 0.0f;
        MeasureSvgText(font, chunk, &w, &h);
        // Each call removes the value from its list, so all five lists must be asked once for each
        // chunk to stay in step.
        float x = TakeFront(lists[kListX], r.x.value);
        float y = TakeFront(lists[kListY], r.y.value);
        float dx = TakeFront(lists[kListDx], 0.0f);
        float dy = TakeFront(lists[kListDy], 0.0f);
        float rotate = TakeFront(lists[kListRotate], r.rotate);
        // Tells the parent how many leading positions to drop when this record is popped.
        ++r.consumed;
        if (node)
            node->runs.push_back({std::move(chunk), x + dx, y + dy, rotate});
        // The pen for the next chunk: a start at 10 with dx 2 and a width of 30 leaves it at 42. A
        // shift thus moves the following text as well.
        r.x.value = x + dx + w;
        r.y.value = y + dy;
        r.rotate = rotate;
        *height = std::max(*height, h);
    }
}

// In Draw a text node; in a clip path the glyph outlines join the working
// path (bold from 700 there), flattened like the clip's shapes.
void SvgParser::LayoutText(const std::string& raw)
{
    // Laid out after normalising, so an element holding nothing but blanks makes no node and uses
    // up no position.
    std::string text = NormalizeSvgText(raw);
    SvgStyleState& s = Top();
    if (text.empty() || (s.mode != kModeDraw && s.mode != kModeReference))
        return;
    bool clip = s.mode == kModeReference;
    SvgFontSpec font = RunFont(s, clip ? 700 : 501);
    // The start is kept, because the advance of the whole text is known only after the layout and
    // the anchor shift is derived from it.
    float x0 = s.x.value, y0 = s.y.value, height = 0.0f;
    std::unique_ptr<SvgNode> node = MakeNode(kSvgText);
    node->font = font;
    LayoutTextRuns(s, text, font, &height, node.get());
    if (s.textAnchor == 1 || s.textAnchor == 2) {
        // Middle and end move the whole text back by half or all of its advance.
        float k = s.textAnchor == 1 ? 2.0f : 1.0f;
        // A text starting at 10 that ends at 70 moves back by 30 for middle, to a start of -20 and
        // a pen at 40, and by 60 for end.
        float shiftX = (s.x.value - x0) / k, shiftY = (s.y.value - y0) / k;
        for (SvgTextRun& run : node->runs)
            run.x -= shiftX, run.y -= shiftY;
        s.x.value -= shiftX, s.y.value -= shiftY;
        x0 -= shiftX, y0 -= shiftY;
    }
    float x1 = s.x.value, y1 = s.y.value;
    node->bounds[0] = x0, node->bounds[1] = y0 - height, node->bounds[2] = x1, node->bounds[3] = y1;
    if (clip) {
        auto platformFont = SvgFont(font);
        // Runs are placed by their baseline. Taking the outline at minus the ascent puts the
        // baseline at y 0, so the rotation below turns about the baseline point.
        double ascent = platformFont->GetMetrics().ascent;
        platform::TextOutlineStyle style;
        style.underline = font.underline;
        style.strikeThrough = font.lineThrough;
        const SvgMatrix& m = s.matrix;
        // The two-dimensional part of a 4 by 4 matrix: the axes at 0, 1, 4 and 5, the translation
        // at 12 and 13.
        platform::Affine flatten{m[0], m[1], m[4], m[5], m[12], m[13]};
        for (const SvgTextRun& run : node->runs) {
            platform::TextOutline outline =
                platform::OutlineText(*platformFont, run.text.c_str(), 0, -ascent, style);
            // The order counts: turn about the run's own origin, move it into place, then apply
            // the element's transform. The factor converts degrees to radians.
            platform::Affine place = platform::Affine::Rotation(run.rotate * 0.017453292)
                                         .Then(platform::Affine::Translation(run.x, run.y))
                                         .Then(flatten);
            AppendTransformedPath(outline.glyphs, place, &workingPath_);
            AppendTransformedPath(outline.decorations, place, &workingPath_);
        }
    } else {
        document_->nodes.push_back(std::move(node));
    }
    ExtendBounds(x0, y0);
    ExtendBounds(x1, y0);
    ExtendBounds(x1, y1 + height / 2.0f);
    ExtendBounds(x0, y1 + height / 2.0f);
}

// One run for each character, placed along the referenced path by the pen's
// advance and turned to the path's direction at the character's middle; dx
// moves along the path, dy across it. Characters past the end are not drawn.
void SvgParser::LayoutTextOnPath(const std::string& raw)
{
    std::string text = NormalizeSvgText(raw);
    SvgStyleState& s = Top();
    if (text.empty() || s.mode != kModeDraw)
        return;
    SvgNode* node = NewNode(kSvgText);
    node->font = RunFont(s, 700);
    SvgPositionLists& lists = s.pending;
    for (size_t offset = 0; offset < text.size();) {
        // A character: its lead byte and the continuation bytes of UTF-8.
        size_t length = 1;
        while (offset + length < text.size() && (text[offset + length] & 0xC0) == 0x80)
            ++length;
        std::string character = text.substr(offset, length);
        offset += length;
        float w = 0.0f, h = 0.0f;
        MeasureSvgText(node->font, character, &w, &h);
        // The first two pen values add up the dx and dy seen so far, and the third adds up the
        // character widths. A shift therefore stays in force for the characters after it.
        float x = s.pathPen[0] + TakeFront(lists[kListDx], 0.0f);
        float y = s.pathPen[1] + TakeFront(lists[kListDy], 0.0f);
        for (int i : {kListX, kListY, kListRotate})
            TakeFront(lists[i], 0.0f); // a position for each character, used or not
        ++s.consumed;
        SvgTextRun run{character, 0.0f, 0.0f, 0.0f};
        double px = 0, py = 0, angle = 0;
        // With an advance of 30, a dx of 5 and a character 10 wide, the middle lies 40 along the
        // path.
        double middle = double(s.pathPen[2]) + x + w / 2.0;
        // A character beyond the path keeps its run with visible false, and the pen still moves
        // on.
        run.visible = SvgPointAlongPath(textPath_, middle, &px, &py, &angle);
        if (run.visible) {
            double c = std::cos(angle), sn = std::sin(angle);
            // Goes back half a width from the middle point along the path's direction and by y
            // across it. At angle 0 this is px - w / 2 and py + y.
            run.x = float(px - w / 2.0 * c - y * sn);
            run.y = float(py - w / 2.0 * sn + y * c);
            run.rotate = float(angle * 57.2957795131);
        }
        node->runs.push_back(std::move(run));
        s.x.value = x, s.pathPen[0] = x;
        s.y.value = y, s.pathPen[1] = y;
        s.pathPen[2] += w;
    }
    // The text is not empty here, so there is at least one run for front and back.
    node->bounds[0] = node->runs.front().x, node->bounds[1] = node->runs.front().y;
    node->bounds[2] = node->runs.back().x, node->bounds[3] = node->runs.back().y;
}

void SvgParser::ParseText(const LXmlElement* element)
{
    ApplyAttributes(element);
    if (Top().mode != kModeDefs)
        LayOutTextOf(element);
}

void SvgParser::LayOutTextOf(const LXmlElement* source)
{
    // Both calls must come before the layout, which copies positions and paints into the node.
    Top().ResolvePercentages();
    ResolvePaints();
    if (Top().onPath)
        LayoutTextOnPath(ElementText(source));
    else
        LayoutText(ElementText(source));
}

// The referenced element's attributes act as the reference's own, and its
// text is laid out here.
void SvgParser::ParseTextReference(const LXmlElement* element)
{
    ApplyAttributes(element);
    SvgStyleState& s = Top();
    if (s.mode == kModeDefs)
        return;
    // An unresolved reference is passed over without a status, where ParseUse would return 2.
    const LXmlElement* target = s.hrefLocal ? FindId(s.href) : nullptr;
    if (!target)
        return;
    s.ResolvePercentages();
    uint32_t mode = s.mode;
    s.mode = kModeReference;
    ApplyAttributes(target);
    Top().mode = mode;
    LayOutTextOf(target);
}

// The referenced path is read in a record of its own, so its attributes stay
// with it; its transform is carried by the outline.
void SvgParser::ParseTextPath(const LXmlElement* element)
{
    ApplyAttributes(element);
    SvgStyleState& s = Top();
    // Emptied first, so a text path without a usable target does not follow the outline of an
    // earlier one.
    textPath_ = {};
    if (s.mode != kModeDraw)
        return;
    s.ResolvePercentages();
    ResolvePaints();
    const LXmlElement* target = s.hrefLocal ? FindId(s.href) : nullptr;
    if (target && target->name && !std::strcmp(target->name, "path")) {
        // ParsePath writes to the working path in Reference mode, so its present content is set
        // aside and put back afterwards.
        platform::Path gathering = std::move(workingPath_);
        workingPath_ = {};
        // A fresh record and not a pushed copy: the path inherits neither transform nor clip flag
        // from the text. Only the font size and the viewBox are passed on, because its lengths
        // depend on them.
        SvgStyleState reading;
        reading.mode = kModeReference;
        reading.fontSize = s.fontSize;
        reading.viewBox[2] = s.viewBox[2], reading.viewBox[3] = s.viewBox[3];
        stack_.push_back(std::move(reading));
        ParsePath(target);
        const SvgMatrix& m = Top().matrix;
        AppendTransformedPath(workingPath_, {m[0], m[1], m[4], m[5], m[12], m[13]}, &textPath_);
        // Removed directly and not through PopState, which would hand the path's final position to
        // the text.
        stack_.pop_back();
        workingPath_ = std::move(gathering);
    }
    LayoutTextOnPath(ElementText(element));
}

// Embedded pictures only: an href naming a file would let a picture read any
// path on the machine.
void SvgParser::ParseImage(const LXmlElement* element)
{
    ApplyAttributes(element);
    SvgStyleState& s = Top();
    float x = s.x.value, y = s.y.value;
    if (s.hasClipPath) {
        SvgMapPoint(s.matrix, x, y, &x, &y);
        s.matrix = SvgIdentity();
    }
    if (s.mode == kModeDefs)
        return;
    s.ResolvePercentages();
    float w = s.width.value, h = s.height.value;
    ExtendBounds(x, y);
    ExtendBounds(x + w, y + h);
    if (!s.embeddedPicture || s.mode != kModeDraw)
        return;
    LVector<uint8_t> bytes;
    // href holds only the payload at this point, as SetAttribute cut off everything up to the
    // comma.
    Base64Decode(s.href.c_str(), s.href.size(), &bytes);
    // The named decoders; every other subtype (SVG and WebP too) is tried as PNG.
    const ImageFileType named[] = {kImageTypeBmp, kImageTypeGif, kImageTypeJpeg, kImageTypePcx, kImageTypePng,
                                   kImageTypePnm, kImageTypePbm, kImageTypePgm,  kImageTypePpm, kImageTypePsd,
                                   kImageTypeRas, kImageTypeTga, kImageTypeTiff, kImageTypeWbmp};
    // PNG remains the choice unless the file type is in the list and one of the decoder kinds maps
    // to it.
    ImageKind kind = kSvgPngKind;
    for (ImageFileType t : named)
        if (s.pictureType == int32_t(t))
            for (ImageKind k = 0; k < kImageKindCount; ++k)
                if (ImageKindToFileType(k) == t)
                    kind = k;
    LImageBuffer decoded;
    if (!bytes.Count() || !DecodeImageFromMemory(&decoded, bytes.Data(), bytes.Count(), kind) ||
        !decoded.IsValid())
        return;
    auto picture = std::make_shared<LImageBuffer>();
    // Nodes carry BGRA32 pictures only. One already in that format is moved, any other is
    // converted, and a failed conversion drops the image.
    if (decoded.format.pixelFormat == kPixelFormatBGRA32) {
        picture->MoveFrom(decoded);
    } else {
        LImageFormat format =
            LImageFormat::Make(kPixelFormatBGRA32, decoded.format.width, decoded.format.height);
        format.ComputeStride();
        if (!picture->Create(format) || !LImageBuffer::ConvertPixels(*picture, decoded))
            return;
    }
    if (s.align != 0 && w > 0.0f && h > 0.0f) {
        // The picture keeps its shape: placed by the align word inside the
        // box, whole (meet) or covering it with the overhang cut off (slice).
        float pw = float(picture->format.width), ph = float(picture->format.height);
        // Splits the align code into shares of the free space, 0, 0.5 or 1 on each axis. Code 6,
        // xMaxYMid, gives 1 across and 0.5 down.
        float ax = float((s.align - 1) % 3) / 2.0f, ay = float((s.align - 1) / 3) / 2.0f;
        if (s.meet) {
            // A 200 by 100 picture in a 100 by 100 box is scaled by 0.5 to 100 by 50, and with
            // xMidYMid it moves down by 25.
            float k = std::min(w / pw, h / ph);
            float nw = pw * k, nh = ph * k;
            x += (w - nw) * ax, y += (h - nh) * ay;
            w = nw, h = nh;
        } else {
            // The larger factor covers the box. For a 200 by 100 picture and a 100 by 100 box it
            // is 1, so 100 columns are kept, with xMid from column 50 on.
            float k = std::max(w / pw, h / ph);
            // Held within 1 and the picture's size, so rounding can neither empty the crop nor
            // make the row copy read past the source.
            int cw = std::clamp(int(std::lround(w / k)), 1, picture->format.width);
            int ch = std::clamp(int(std::lround(h / k)), 1, picture->format.height);
            int cx = int(std::lround((pw - float(cw)) * ax)), cy = int(std::lround((ph - float(ch)) * ay));
            LImageFormat format = LImageFormat::Make(kPixelFormatBGRA32, cw, ch);
            format.ComputeStride();
            auto cropped = std::make_shared<LImageBuffer>();
            if (!cropped->Create(format) || !cropped->GetPixels())
                return;
            // Row by row, since the two images have different strides; a BGRA32 pixel takes 4
            // bytes.
            for (int row = 0; row < ch; ++row)
                std::memcpy(cropped->GetPixels() + size_t(row) * cropped->strides[0],
                            picture->Pixels() + size_t(cy + row) * picture->strides[0] + size_t(cx) * 4,
                            size_t(cw) * 4);
            picture = std::move(cropped);
        }
    }
    // Created only after decoding, conversion and cropping succeeded, so a failed picture leaves
    // no empty node behind.
    SvgNode* node = NewNode(kSvgImage);
    node->id.clear();
    node->fill = node->stroke = SvgPaint();
    node->geometry[0] = x, node->geometry[1] = y, node->geometry[2] = w, node->geometry[3] = h;
    node->bounds[0] = x, node->bounds[1] = y, node->bounds[2] = x + w, node->bounds[3] = y + h;
    node->picture = std::move(picture);
}

// Handles one element whose record is already pushed. Returns -2 when the caller should walk the
// children, -1 when they are to be skipped, and 0 or more as the status of a handler that has
// dealt with the children itself.
int SvgParser::Dispatch(const LXmlElement* child)
{
    const char* name = child->name;
    auto is = [name](const char* n) { return name && std::strcmp(name, n) == 0; };
    if (is("svg"))
        ParseSvgElement(child);
    else if (is("title") || is("metadata") || is("mask"))
        return -1; // not drawn; children not walked
    else if (is("tref")) {
        ParseTextReference(child);
        return -1;
    } else if (is("textPath")) {
        Top().onPath = true;
        ParseTextPath(child);
    }
    else if (is("image"))
        ParseImage(child);
    else if (is("text") || is("tspan")) {
        // Set before ParseText applies the attributes, because SetAttribute reads x, y and rotate
        // as lists only inside text.
        Top().inText = true;
        // The copied record may have inherited true from a text with an earlier span. Left so, the
        // leading text of this element would be laid out twice.
        Top().afterSpan = false;
        ParseText(child);
    } else if (is("linearGradient") || is("radialGradient"))
        return ParseGradient(child, is("radialGradient"));
    else if (is("stop")) {
        // The entry must exist before the attributes are applied, which write into the last stop
        // of the list.
        if (Top().mode == kModeReference || Top().mode == kModeDraw)
            Top().stops.push_back({});
        ApplyAttributes(child, true);
    } else if (is("defs"))
        Top().mode = kModeDefs;
    else if (is("style")) {
        const char* type = child->attributes.Get("type");
        // A missing type counts as CSS; any other type is passed over.
        if (type && std::strcmp(type, "text/css"))
            return -1;
        if (child->text)
            ParseStyleSheet(child->text);
        // The rules may also stand in child nodes, as unnamed character data or as CDATA.
        for (const LXmlElement* c = child->children; c; c = c->next) {
            if (!c->name)
                ParseStyleSheet(c->text ? c->text : "");
            else if (!std::strcmp(c->name, "![CDATA[") && c->text)
                ParseStyleSheet(c->text);
        }
        return -1;
    } else if (is("use"))
        return ParseUse(child);
    else if (is("path"))
        ParsePath(child);
    else if (is("line"))
        ParseShape(child, kSvgLine);
    else if (is("rect"))
        ParseShape(child, kSvgRect);
    else if (is("circle"))
        ParseShape(child, kSvgCircle);
    else if (is("ellipse"))
        ParseShape(child, kSvgEllipse);
    else if (is("polyline"))
        ParsePoints(child, kSvgPolyline);
    else if (is("polygon"))
        ParsePoints(child, kSvgPolygon);
    else if (is("clipPath"))
        return ParseClipPath(child);
    else if (is("g") || is("symbol"))
        return ParseGroup(child);
    return -2; // walk the children
}

// Gives each child its record, lets Dispatch handle it and cleans up after it. A cancelled task is
// noticed on entry, before the children are looked at, and returns 1.
int SvgParser::WalkChildren(const LXmlElement* element)
{
    if (task_ && task_->IsCancelled())
        return 1;
    int status = 0;
    for (const LXmlElement* child = element->children; child; child = child->next) {
        if (!child->name) {
            // Character data after a tspan continues the text as further runs.
            std::string text = Trimmed(child->text);
            // (Text beside the root element has no record.)
            if (!text.empty() && !stack_.empty() && Top().inText && Top().afterSpan) {
                // The piece gets a record of its own, and popping it carries the pen and the used
                // positions back to the text.
                PushState();
                if (Top().onPath)
                    LayoutTextOnPath(text);
                else
                    LayoutText(text);
                PopState();
            }
            continue;
        }
        PushState();
        int result = Dispatch(child);
        if (result >= 0)
            status = result;
        else if (result == -2 && status == 0)
            status = WalkChildren(child);
        // Read before PopState, since the record is gone afterwards.
        bool clipped = Top().hasClipPath;
        PopState(!std::strcmp(child->name, "stop"));
        if (clipped && !stack_.empty() && !Top().hasClipPath)
            currentClip_ = {};
        // Character data after any inner text element is laid out after it.
        bool innerText = !std::strcmp(child->name, "tspan") || !std::strcmp(child->name, "tref") ||
                         !std::strcmp(child->name, "textPath");
        // Set on the text's record after the pop, so the next piece of character data at this
        // level is laid out.
        if (innerText && !stack_.empty() && Top().inText)
            Top().afterSpan = true;
        // Kept until now because the spans and loose text inside the text path were laid out along
        // it by the walk.
        if (!std::strcmp(child->name, "textPath"))
            textPath_ = {};
    }
    return status;
}

// Parses the XML, makes a short pass over the outermost svg elements for size and viewBox, then
// walks the whole tree to make the nodes. The document's size fields are written only when the
// walk ends with status 0.
int SvgParser::Load(const char* text)
{
    char error[260] = {};
    LXmlReader reader(text, error, task_);
    LXmlElement root;
    LXmlElement::Parse(&root, &reader);
    for (const LXmlElement* top = root.children; top; top = top->next) {
        // With an empty stack this starts from a default record, so outermost elements inherit
        // nothing from one another.
        PushState();
        if (top->name && !std::strcmp(top->name, "svg"))
            ParseSvgElement(top);
        PopState();
    }
    ids_.clear(); // the walk registers the ids again, in document order
    int status = WalkChildren(&root);
    if (status != 0)
        return status;
    float w = float(declaredWidth_), h = float(declaredHeight_);
    // The size reaches from 0 to the largest coordinates, rounded: an extent from -5 to 94.6 gives
    // 95.
    if (!sizeKnown_) {
        // An extent that overflowed (huge coordinates or stroke widths) gives no size.
        w = std::isfinite(bounds_.maxX) ? std::round(bounds_.maxX) : 0.0f;
        h = std::isfinite(bounds_.maxY) ? std::round(bounds_.maxY) : 0.0f;
    }
    document_->width = w;
    document_->height = h;
    std::copy(viewBox_, viewBox_ + 4, document_->viewBox);
    document_->scale[0] = document_->scale[1] = kSvgMillimetresPerPixel;
    document_->pixelFormat = 32;
    return 0;
}

} // namespace

int SvgDocument::LoadFromText(const char* text, LTaskContext* task)
{
    SvgParser parser(this, task);
    // Null is read as empty text.
    return parser.Load(text ? text : "");
}

void SvgDocument::Load(int number)
{
    std::string folder = GetResourcesFolder();
    // Without a resources folder nothing is loaded and the document stays as it is.
    if (!folder.empty())
        LoadFile(folder + "/svg/" + std::to_string(number) + ".svg");
}

void SvgDocument::LoadFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::string text;
    struct stat st
    {
    };
    if (LockFileWithRetry(fd, LOCK_SH, kLockTimeoutFile) == 0 && fstat(fd, &st) == 0 && st.st_size >= 0) {
        text.resize(size_t(st.st_size));
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            // An error or an early end stops the reading, and what was read up to then is parsed.
            if (n <= 0)
                break;
            done += size_t(n);
        }
        // Cut to the bytes really read, in case the file became shorter after its size was taken.
        text.resize(done);
        flock(fd, LOCK_UN);
        ::close(fd);
        // Parsing works on the copy in memory, after the lock and the descriptor have been
        // released.
        LoadFromText(text.c_str());
        return;
    }
    ::close(fd);
}
