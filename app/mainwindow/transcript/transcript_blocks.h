#pragma once

// The blocks of the transcript page: one recognised word or phrase, or one
// "(Silence)" pause, with its time range in ms. Blocks flow as a paragraph
// over rows of one line height, paint themselves, answer hit tests and
// carry the two edge markers that sit in the gaps between blocks (drop
// targets and click-to-play points).

#include "toolkit/paint/views/typed_value.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class LPaintContext;

// In whole pixels, set by the page from its font units.
struct LSndTranscriptDlgMetrics
{
    int32_t leftMargin = 0;
    int32_t lineHeight = 0;
    int32_t padding = 0;
    int32_t gap = 0;
    int32_t markerWidth = 0;
};

constexpr const char* kTranscriptSilenceCaption = "(Silence)";

// Measured widths of word texts in one font: a transcript repeats its words,
// and every refresh builds all blocks again.
struct LSndTranscriptDlgWidthCache
{
    std::unordered_map<std::string, float> widths;
};

// Colours, 16-bit components.
constexpr LRGBColor kTranscriptSelectedColour{0x4100, 0x4300, 0x4C00};
constexpr LRGBColor kTranscriptHoveredColour{0x4D00, 0x5000, 0x5A00};
constexpr LRGBColor kTranscriptDraggedColour{0xA000, 0xA000, 0xA000};
constexpr LRGBColor kTranscriptTextColour{0xFF00, 0xFF00, 0xFF00};

struct LSndTranscriptDlgEdgeMarker
{
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int64_t time = 0;
    bool hot = false;   // the drop target of a drag
    bool hover = false; // under the pointer
    bool stateA = true;
    bool stateB = false;
    LDrawTextFormat format{1, 1, 0, 0};
    const LSndTranscriptDlgMetrics* metrics = nullptr;

    // Centred on x, one line high on the row.
    void Place(float centreX, int32_t row);
    bool Contains(float x, float y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
    float CentreX() const { return (x1 + x2) / 2; }
    float CentreY() const { return (y1 + y2) / 2; }
    LViewBox Box() const { return {x1, y1, x2, y2}; }
    // "|" when hot; when only hovered, "|" in state A, "+" in state B.
    const char* Glyph() const;
    void Paint(LPaintContext& context) const;
};

struct LSndTranscriptDlgWord
{
    int32_t x = 0;
    int32_t width = 0;
    char text[260] = {};
};

struct LSndTranscriptDlgLine
{
    std::vector<LSndTranscriptDlgWord> words;
};

class LSndTranscriptDlgBlock
{
public:
    LSndTranscriptDlgBlock(int64_t start, int64_t end, const LSndTranscriptDlgMetrics* metrics);
    virtual ~LSndTranscriptDlgBlock() = default;
    LSndTranscriptDlgBlock(const LSndTranscriptDlgBlock&) = delete;
    LSndTranscriptDlgBlock& operator=(const LSndTranscriptDlgBlock&) = delete;

    // Returns the x where the block ends.
    virtual int32_t Layout(int32_t x, int32_t firstRow, int32_t maximumX) = 0;
    virtual void Paint(LPaintContext& context, const LDrawTextFormat& format) = 0;
    // The text only, moved, in the dragged colour; the colour goes back to white.
    virtual void PaintDragged(LPaintContext& context, const LDrawTextFormat& format, int32_t dx, int32_t dy) = 0;
    virtual bool IsSilence() const = 0;
    // Whole pixels, edges included.
    virtual bool HitTest(int32_t x, int32_t y) const = 0;
    virtual LViewBox GetBounds() const = 0;
    // Centred above the block, or below it when there is no room above.
    void GetActionBarPosition(const LViewBox& bar, float* x, float* y) const;
    virtual uint32_t GetLineCount() const = 0;
    virtual bool StartsOnNewRow() const = 0;
    virtual bool HasSameContent(const LSndTranscriptDlgBlock& other) const = 0;

    // Every block made in the process, counting from 0.
    static uint32_t SerialsIssued();

    LSndTranscriptDlgBlock* next = nullptr;
    LSndTranscriptDlgEdgeMarker startMarker;
    LSndTranscriptDlgEdgeMarker endMarker;
    int64_t start;
    int64_t end;
    bool hovered = false;
    bool selected = false;
    uint32_t serial;
    const LSndTranscriptDlgMetrics* metrics;

protected:
    // The background by the selected and hovered rule, truncated to pixels.
    void FillBackground(LPaintContext& context, const LViewBox& box) const;
};

class LSndTranscriptDlgWordBlock : public LSndTranscriptDlgBlock
{
public:
    // The text is cut at bytes <= 32 into words measured in the context's
    // font; a trailing run of such bytes gives one empty word.
    LSndTranscriptDlgWordBlock(int64_t start, int64_t end, const char* text, const LSndTranscriptDlgMetrics* metrics,
                               LPaintContext* measure, LSndTranscriptDlgWidthCache* cache = nullptr);

    int32_t Layout(int32_t x, int32_t firstRow, int32_t maximumX) override;
    void Paint(LPaintContext& context, const LDrawTextFormat& format) override;
    void PaintDragged(LPaintContext& context, const LDrawTextFormat& format, int32_t dx, int32_t dy) override;
    bool IsSilence() const override { return false; }
    bool HitTest(int32_t x, int32_t y) const override;
    LViewBox GetBounds() const override;
    uint32_t GetLineCount() const override;
    bool StartsOnNewRow() const override;
    bool HasSameContent(const LSndTranscriptDlgBlock& other) const override;

    int32_t FirstRow() const { return firstRow_; }
    const std::vector<LSndTranscriptDlgLine>& Lines() const { return lines_; }
    // The line's rectangle (empty for a line without words).
    LViewBox LineBox(size_t index) const;

private:
    void DrawWords(LPaintContext& context, const LDrawTextFormat& format, int32_t dx, int32_t dy) const;

    std::vector<LSndTranscriptDlgLine> lines_;
    int32_t firstRow_ = 0;
};

class LSndTranscriptDlgSilenceBlock : public LSndTranscriptDlgBlock
{
public:
    LSndTranscriptDlgSilenceBlock(int64_t start, int64_t end, const LSndTranscriptDlgMetrics* metrics);

    int32_t Layout(int32_t x, int32_t firstRow, int32_t maximumX) override;
    void Paint(LPaintContext& context, const LDrawTextFormat& format) override;
    void PaintDragged(LPaintContext& context, const LDrawTextFormat& format, int32_t dx, int32_t dy) override;
    bool IsSilence() const override { return true; }
    bool HitTest(int32_t x, int32_t y) const override;
    LViewBox GetBounds() const override;
    uint32_t GetLineCount() const override { return 2; }
    bool StartsOnNewRow() const override { return true; }
    bool HasSameContent(const LSndTranscriptDlgBlock& other) const override;

private:
    float left_ = 0, right_ = 0;
    int32_t firstRow_ = 0;
};
