#pragma once

// Lays out a styled text into runs and rows: every character is measured on
// its own in its run's font; rows break at line feeds and, at word starts,
// at the width. Answers the editor's geometric questions.

#include "toolkit/controls/styledtext/styled_text.h"

class LPaintContext;
struct LFontSpec;

struct LStyledTextRun
{
    int font = 0;
    int size = 0; // half points
    int bold = 0;
    int italic = 0;
    int underline = 0;
    int colour = 0;
    uint32_t start = 0;
    uint32_t end = 0; // exclusive
    float x = 0;      // from the row's left, before its alignment offset
    float y = 0;      // top of its row
    float height = 0; // ascent of its font
    uint32_t row = 0;
};

struct LStyledTextRow
{
    float width = 0;
    float bottom = 0;
    float height = 0;
    float xOffset = 0;
    uint64_t firstRun = 0;
    uint64_t lastRun = 0;
    uint64_t start = 0;   // byte offset of the row's first character
    bool hasRuns = false; // a blank line between two line feeds has none
};

class LStyledTextLayout
{
public:
    LStyledTextLayout();
    LStyledTextLayout(const LStyledTextLayout&) = delete;
    LStyledTextLayout& operator=(const LStyledTextLayout&) = delete;

    void Layout(float width, float height);
    const LStyledTextRun* FindRun(uint64_t position) const;
    // -1: the start attributes; else the run's, else the start attributes.
    void GetRunAt(int64_t position, int out[6]);
    const int* GetStartAttributes();
    float GetVerticalOffset(float height) const;
    float GetTextHeight() const;
    void GetCaretPoint(uint64_t position, float* x, float* y) const;
    uint64_t CharIndexAtX(const LStyledTextRun* run, float x) const;
    uint64_t VerticalMove(uint64_t position, bool up, float x) const;
    void ReplaceRange(uint64_t position, uint64_t count, const char* text, uint64_t n);
    LStyledTextAttributes GetAttributesAt(uint64_t position) const;
    LFontSpec MakeFontSpec(const int attributes[6]) const;
    // Width of the characters [from, to) measured one by one in the run's font.
    float MeasureRange(const LStyledTextRun& run, uint64_t from, uint64_t to) const;

    const LStyledTextRun& Run(uint64_t i) const { return runs[i]; }
    uint64_t RunCount() const { return runs.Count(); }

    int horizontal = 0; // 0 left, 1 centre, 2 right
    int vertical = 0;   // 0 top, 1 centre, 2 bottom
    LStyledText text;
    float scale = 1;
    LPaintContext* measure; // process-wide
    bool dirty = true;
    LVector<LStyledTextRun> runs;
    LVector<LStyledTextRow> rows;
    float lastWidth = 0;
    float verticalOffset = 0;
    int startAttributes[6] = {};

private:
    float RowXOffset(float rowWidth, float width) const;
    void MeasureChar(const char* s, uint64_t len, float* w, float* h) const;
    uint64_t CharIndexInRow(const LStyledTextRow& row, float x) const;
};

// The shared measuring context (made on first use).
LPaintContext* StyledTextMeasuringContext();
