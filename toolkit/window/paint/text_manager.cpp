/*
 * Measures and draws text for a paint context through a text manager that wraps one platform text
 * layout. Each LPaintContext call checks its input, converts UTF-16 to UTF-8 where needed, and
 * passes the text, box and format to the manager chosen by WithTextManager. The manager then takes
 * the context, text, bounding box and format in that order, because SetFormat already measures the
 * text to find its vertical offset. Font and colours are read from the context again at each
 * measurement and drawing. On the main thread one manager serves all contexts, so its layout
 * settings last from call to call.
 */
#include "toolkit/window/paint/text_manager.h"

#include "core/text/string_functions.h"
#include "core/text/utf_conversion.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"
#include "platform/runloop/run_loop.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_context.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

using platform::TextLayout;

namespace {

constexpr float kLargestFloat = FLT_MAX;

// Only the high byte of each colour channel counts: 0x8000 gives 128, or about 0.502.
platform::Colour ToColour(const LGuiColorAlpha& c)
{
    return {c.rgb.Red8() * kChannelScale, c.rgb.Green8() * kChannelScale, c.rgb.Blue8() * kChannelScale,
            c.alpha * kChannelScale};
}

// The first n units of a UTF-16 text as UTF-8 (unpaired surrogates as U+FFFD).
std::string Utf16ToUtf8(const char16_t* s, size_t n)
{
    // Copied so that a terminator can follow the first n units even when the text itself goes on.
    std::vector<uint16_t> units(s, s + n);
    units.push_back(0);
    // Three bytes a unit are enough: a single unit needs at most three, and a surrogate pair, two
    // units, needs four. The extra byte holds the terminator.
    std::string out(3 * n + 1, '\0');
    UTF16ToUTF8(out.data(), units.data(), out.size());
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Counts UTF-16 units up to the terminator, so a surrogate pair counts as two.
size_t Utf16Length(const char16_t* s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

// The thread rule: the shared object on the main thread, a private one elsewhere.
template <typename F> auto WithTextManager(LPaintContext* context, F f)
{
    if (platform::RunLoop::IsMainThread())
        return f(LCocoaTextManagerImpl::SharedTextManager());
    // This manager and its layout last for one call, so no setting carries over from earlier text
    // as it does on the main thread.
    LCocoaTextManagerImpl own(context);
    return f(own);
}

} // namespace

LCocoaTextManagerImpl::LCocoaTextManagerImpl(LPaintContext* paintData)
    : layout_(std::make_unique<TextLayout>()), paintData_(paintData)
{
}

LCocoaTextManagerImpl::~LCocoaTextManagerImpl() = default;

LCocoaTextManagerImpl& LCocoaTextManagerImpl::SharedTextManager()
{
    // Created once on first use and never deleted, so it remains usable while other statics are
    // being destroyed.
    static LCocoaTextManagerImpl* shared;
    static std::once_flag once;
    std::call_once(once, [] { shared = new LCocoaTextManagerImpl(nullptr); });
    return *shared;
}

void LCocoaTextManagerImpl::SetText(const std::string& utf8)
{
    text_ = utf8;
    layout_->SetText(utf8);
}

// The size goes to the layout and is kept for vertical alignment; the origin is applied only in
// Draw.
void LCocoaTextManagerImpl::SetBoundingRect(const platform::Rect& rect)
{
    container_ = {rect.width, rect.height};
    layout_->SetContainer(rect.width, rect.height);
    origin_ = {rect.x, rect.y};
}

// Needs the context, text and container to be set already, since the vertical offset comes from
// measuring them. In a container 40 high, text 10 high gets an offset of 15 when centred and 30 at
// the bottom. Text taller than its container gets a negative offset and starts above the box.
void LCocoaTextManagerImpl::SetFormat(const LDrawTextFormat& format)
{
    layout_->SetAlignment(format.horizontal == 0   ? platform::TextAlignment::Left
                          : format.horizontal == 1 ? platform::TextAlignment::Centre
                          : format.horizontal == 2 ? platform::TextAlignment::Right
                                                   : platform::TextAlignment::Natural);
    // With wrapping on, lines break at words and lineBreak governs only the last line. Without it,
    // lineBreak chooses the paragraph's own clipping or truncation.
    if (format.wrap) {
        layout_->SetParagraphBreak(platform::LineBreak::WordWrap);
        layout_->SetLastLineBreak(format.lineBreak == 2   ? platform::LineBreak::WordWrap
                                  : format.lineBreak == 3 ? platform::LineBreak::TruncateTail
                                  : format.lineBreak == 1 ? platform::LineBreak::CharWrap
                                                          : platform::LineBreak::Clip);
    } else {
        // Mode 0 keeps whatever the previous call left.
        if (format.lineBreak == 1 || format.lineBreak == 2)
            layout_->SetParagraphBreak(platform::LineBreak::Clip);
        else if (format.lineBreak == 3)
            layout_->SetParagraphBreak(platform::LineBreak::TruncateTail);
        layout_->SetLastLineBreak(platform::LineBreak::Clip);
    }
    // Measured with this call's breaking, so the offset matches what is drawn.
    double h = Measure().height;
    double lineHeight = 0;
    if (paintData_ && paintData_->font.font)
        lineHeight = paintData_->font.font->GetMetrics().lineHeight;
    else
        lineHeight = platform::Font::System(platform::SystemFontSize())->GetMetrics().lineHeight;
    verticalOffset_ = lineHeight < 1.0 ? h : 0;
    if (format.vertical == 1)
        verticalOffset_ += (container_.height - h) * 0.5;
    else if (format.vertical == 2)
        verticalOffset_ += container_.height - h;
}

// Builds a fresh style from the context, so an outline is present only while the context's
// outlineText is set. Without a context the layout keeps the style it had.
void LCocoaTextManagerImpl::UpdateFont()
{
    if (!paintData_)
        return;
    platform::TextStyle style;
    style.font = paintData_->font.font;
    style.colour = ToColour(paintData_->textColour);
    style.underline = paintData_->font.underline;
    style.strikeThrough = paintData_->font.strikeThrough;
    if (paintData_->outlineText) {
        style.outlineColour = ToColour(paintData_->outlineColour);
        style.outlineWidth = -paintData_->outlineWidth;
    }
    layout_->SetStyle(style);
}

platform::Size LCocoaTextManagerImpl::Measure()
{
    UpdateFont();
    platform::Size used = layout_->Measure();
    // A missing font gives size 0, which the size > 0 test below keeps out of the sub-point case.
    double size = paintData_ && paintData_->font.font ? paintData_->font.font->PointSize() : 0;
    if (paintData_ && used.height < 1.0 && size < 1.0 && size > 0) {
        // Sub-point fonts: the layout reports next to nothing, so give each line its size and a gap.
        int n = layout_->LineCount();
        used.height = size * n + std::floor(size / 3) * (n + 1);
    }
    return used;
}

void LCocoaTextManagerImpl::Draw()
{
    UpdateFont();
    if (!paintData_ || !paintData_->canvas)
        return;
    platform::Canvas& canvas = *paintData_->canvas;
    // Antialiasing is turned on for the text alone; the saved state brings back the surface's own
    // setting, which LGuiImagePaintContext turns off.
    canvas.SaveState();
    canvas.SetAntialias(true);
    layout_->Draw(canvas, {origin_.x, origin_.y + verticalOffset_});
    canvas.RestoreState();
}

platform::Size LCocoaTextManagerImpl::MeasureText(const std::string& text, LPaintContext* context,
                                                  const LDrawTextFormat& format, const float box[4])
{
    SetPaintData(context);
    SetText(text);
    // The box holds left, top, right and bottom edges. Unless both sides are positive the text is
    // measured without bounds, so a box 200 wide and 0 high does not limit the width either.
    double w = box[2] - box[0], h = box[3] - box[1];
    if (w > 0 && h > 0)
        SetBoundingRect({box[0], box[1], w, h});
    else
        SetBoundingRect({0, 0, DBL_MAX, DBL_MAX});
    SetFormat(format);
    return Measure();
}

void LCocoaTextManagerImpl::DrawText(const std::string& text, LPaintContext* context,
                                     const LDrawTextFormat& format, const float box[4], bool transparent)
{
    SetPaintData(context);
    SetText(text);
    // Unlike MeasureText, this has no fallback for an empty box; the LPaintContext callers return
    // before reaching it.
    SetBoundingRect({box[0], box[1], double(box[2]) - box[0], double(box[3]) - box[1]});
    SetFormat(format);
    SetTransparentBackground(transparent);
    Draw();
}

void LPaintContext::MeasureText(float* width, float* height, const char* text, const float box[4],
                                const LDrawTextFormat& format)
{
    *width = *height = 0;
    // Both results are already 0 here, so null or empty text measures 0 x 0. No canvas is needed,
    // unlike in MeasureTextN.
    if (!text || !*text)
        return;
    auto size = WithTextManager(
        this, [&](LCocoaTextManagerImpl& tm) { return tm.MeasureText(text, this, format, box); });
    *width = float(size.width);
    *height = float(size.height);
}

void LPaintContext::DrawText(const char* text, int horizontal, int vertical, int wrap, int lineBreak,
                             bool transparent, float x, float y, float w, float h)
{
    // Written as !(w > 0) so that NaN sizes are turned away along with zero and negative ones.
    if (!text || !*text || !(w > 0) || !(h > 0))
        return;
    LDrawTextFormat format{horizontal, vertical, wrap, lineBreak, 0, true, 0.0f};
    // The managers take edges rather than a size: 10, 20, 100, 30 becomes 10, 20, 110, 50.
    float box[4] = {x, y, x + w, y + h};
    WithTextManager(this, [&](LCocoaTextManagerImpl& tm) {
        tm.DrawText(text, this, format, box, transparent);
        return 0;
    });
}

void LPaintContext::DrawTextInRect(const char* text, const float box[4], const int format[4],
                                   const LGuiSolidBrush& brush)
{
    // The brush colour stays in the context for later text, and is set even when DrawText then
    // finds nothing to draw. The four format values are horizontal, vertical, wrap and line break.
    textColour = brush.colour;
    DrawText(text, format[0], format[1], format[2], format[3], true, box[0], box[1], box[2] - box[0],
             box[3] - box[1]);
}

void LPaintContext::DrawOutlinedText(const char* text, const float box[4], const int format[4],
                                     const LGuiSolidBrush& outline, const LGuiSolidBrush& textBrush,
                                     float width)
{
    if (canvas)
        canvas->SaveState();
    // A width of 0 or less leaves the context's outline fields alone, so an outline set by an
    // earlier call still applies.
    if (width > 0) {
        // These stay set for later text in this context.
        outlineColour = outline.colour;
        outlineText = true;
        outlineWidth = width;
    }
    DrawTextInRect(text, box, format, textBrush);
    if (canvas)
        canvas->RestoreState();
}

void LPaintContext::DrawTextW(const char16_t* text, const float box[4], const int format[4])
{
    if (!text || !*text || !(box[2] - box[0] > 0) || !(box[3] - box[1] > 0))
        return;
    // Converted only after the checks, which also ensure a non-empty text. The colour is whatever
    // the context's textColour holds at the time.
    std::string utf8 = Utf16ToUtf8(text, Utf16Length(text));
    LDrawTextFormat f{format[0], format[1], format[2], format[3], 0, true, 0.0f};
    WithTextManager(this, [&](LCocoaTextManagerImpl& tm) {
        tm.DrawText(utf8, this, f, box, true);
        return 0;
    });
}

void LPaintContext::MeasureTextN(float* width, float* height, const char* text, size_t n)
{
    *width = *height = 0;
    if (!canvas || !text)
        return;
    // A box this large counts as a real one in the manager's MeasureText but puts no practical
    // limit on the text.
    const float box[4] = {0, 0, kLargestFloat, kLargestFloat};
    // n = 0 answers the height of one line.
    std::string s = n == 0 ? std::string("A") : std::string(text, UTF8CharsToBytes(text, n));
    // Reached with an empty text and n above 0, which leaves 0 x 0 rather than a line's height.
    if (s.empty())
        return;
    auto size = WithTextManager(
        this, [&](LCocoaTextManagerImpl& tm) { return tm.MeasureText(s, this, defaultFormat, box); });
    *width = n == 0 ? 0.0f : float(size.width);
    *height = float(size.height);
}

float LPaintContext::MeasureTextWidthW(const char16_t* text, size_t n)
{
    if (!canvas || !text || !*text || n == 0)
        return 0;
    // Clamped so that the conversion does not read past the terminator. n counts UTF-16 units, so
    // a limit that splits a surrogate pair measures a replacement character for the half that is
    // left.
    n = std::min(n, Utf16Length(text));
    std::string s = Utf16ToUtf8(text, n);
    const float box[4] = {0, 0, kLargestFloat, kLargestFloat};
    auto size = WithTextManager(
        this, [&](LCocoaTextManagerImpl& tm) { return tm.MeasureText(s, this, defaultFormat, box); });
    return float(size.width);
}

int LPaintContext::TextHeightForWidth(const char* text, int width)
{
    if (!canvas || !text || !*text)
        return 0;
    // The height must be positive for the width to count, hence the huge bottom edge. A width of 0
    // or less makes the manager measure without bounds.
    const float box[4] = {0, 0, float(width), kLargestFloat};
    auto size = WithTextManager(
        this, [&](LCocoaTextManagerImpl& tm) { return tm.MeasureText(text, this, defaultFormat, box); });
    // Rounded up so the last line fits whole: 14.2 becomes 15.
    return int(std::ceil(size.height));
}
