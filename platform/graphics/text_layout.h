#pragma once

// One block of text in one style, laid out in a container: the layout
// manager, text storage and text container of the callers, on pango. A layout
// belongs to one thread.

#include "platform/graphics/colour.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"

#include <memory>
#include <string>

namespace platform {

class Canvas;

// The text as shown: each byte that is not part of valid UTF-8 becomes U+FFFD,
// as GLib shows file names, so a bad byte never hides the rest of a name.
std::string DisplayText(const std::string& utf8);

struct TextStyle
{
    FontRef font; // null = the system font at its default size
    Colour colour{0, 0, 0, 1};
    bool underline = false;
    bool strikeThrough = false;
    Colour outlineColour{0, 0, 0, 1};
    // Outline stroke width in percent of the point size; 0 = no outline.
    double outlineWidth = 0;
};

enum class TextAlignment
{
    Left,
    Centre,
    Right,
    Natural
};
enum class LineBreak
{
    WordWrap,
    CharWrap,
    Clip,
    TruncateTail
};

class TextLayout
{
public:
    // Container sizes at or above this are unbounded.
    static constexpr double kUnbounded = 1e6;

    TextLayout();
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    void SetText(const std::string& utf8);
    const std::string& Text() const { return text_; }
    void SetStyle(const TextStyle& style);
    void SetAlignment(TextAlignment alignment);
    // How each paragraph breaks: wrapping at the container width, or one line cut or
    // ellipsised there.
    void SetParagraphBreak(LineBreak mode);
    LineBreak ParagraphBreak() const { return paragraph_; }
    // What the last line that fits the container height does (truncate tail ellipsises it).
    void SetLastLineBreak(LineBreak mode);
    void SetContainer(double width, double height);

    // Used size of the lines that fit the container (a trailing line feed adds a line).
    Size Measure();
    int LineCount();
    // Glyphs upright from origin in y-down space.
    void Draw(Canvas& canvas, Point origin);

private:
    struct Impl;
    void Update();
    std::unique_ptr<Impl> impl_;
    std::string text_;
    TextStyle style_;
    TextAlignment alignment_ = TextAlignment::Natural;
    LineBreak paragraph_ = LineBreak::WordWrap;
    LineBreak lastLine_ = LineBreak::WordWrap;
    double width_ = kUnbounded, height_ = kUnbounded;
};

} // namespace platform
