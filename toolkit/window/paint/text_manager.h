#pragma once

// The text-layout object that measures and draws all text the program paints
// itself, on behalf of a paint context (font, colours, outline settings). One
// shared object serves the main thread; other threads make their own per call.

#include "platform/graphics/geometry.h"
#include "toolkit/window/paint/paint_types.h"

#include <memory>
#include <string>

namespace platform {
class TextLayout;
}
class LPaintContext;

class LCocoaTextManagerImpl
{
public:
    explicit LCocoaTextManagerImpl(LPaintContext* paintData = nullptr);
    ~LCocoaTextManagerImpl();
    LCocoaTextManagerImpl(const LCocoaTextManagerImpl&) = delete;
    LCocoaTextManagerImpl& operator=(const LCocoaTextManagerImpl&) = delete;

    // Main thread only; made once, on first use, with no paint context.
    static LCocoaTextManagerImpl& SharedTextManager();

    void SetPaintData(LPaintContext* paintData) { paintData_ = paintData; }
    LPaintContext* PaintData() const { return paintData_; }
    void SetText(const std::string& utf8);
    const std::string& Text() const { return text_; }
    // Box size becomes the container size; the origin is where glyphs are drawn.
    void SetBoundingRect(const platform::Rect& rect);
    void SetFormat(const LDrawTextFormat& format);
    void SetTransparentBackground(bool transparent) { transparent_ = transparent; }
    // Applies the paint context's font, colours and outline to the whole text.
    void UpdateFont();
    platform::Size Measure();
    void Draw();
    double VerticalOffset() const { return verticalOffset_; }
    platform::Size ContainerSize() const { return container_; }

    platform::Size MeasureText(const std::string& text, LPaintContext* context, const LDrawTextFormat& format,
                               const float box[4]);
    void DrawText(const std::string& text, LPaintContext* context, const LDrawTextFormat& format,
                  const float box[4], bool transparent);

private:
    std::unique_ptr<platform::TextLayout> layout_;
    platform::Point origin_;
    double verticalOffset_ = 0;
    std::string text_;
    platform::Size container_;
    LPaintContext* paintData_ = nullptr;
    bool transparent_ = true;
};
