#pragma once

// Cells that effect dialogs add to the table layout: a control with a wide and
// a narrow form chosen by the width its column gets, and an embedded child
// window placed as one cell.

#include "toolkit/window/layout/layout_table.h"

class LEmbeddedWindow;

// The second form when the available width is at or below the threshold
// (pixels), the first above it. Until a width is known the first is used.
template <class TOwner> class LLayoutChoiceCellT : public LLayoutTwoFormCellT<TOwner>
{
public:
    using Base = LLayoutTwoFormCellT<TOwner>;
    using Base::first, Base::second, Base::useSecond, Base::measured, Base::Active, Base::HasBothForms;
    using Base::GetStartThreshold;
    using Base::isRoot, Base::minWidth, Base::minHeight, Base::horizontalWeight, Base::verticalWeight;
    explicit LLayoutChoiceCellT(double threshold) : threshold(threshold) {}
    LLayoutChoiceCellT(const LLayoutChoiceCellT<TOwner>& other);

    void Measure() override { Measure(2.0); }
    void Measure(double priorityThreshold) override;
    void FitToWidth(int32_t width) override;
    void Layout(TOwner* owner, int32_t x, int32_t y, int32_t width, int32_t height) override;
    LLayoutCellT<TOwner>* Clone() const override { return new LLayoutChoiceCellT<TOwner>(*this); }

    // Measures for the given available width.
    void MeasureForWidth(int32_t width);

    double threshold;
    int32_t availableWidth = kLayoutUnlimited;

private:
    // Chooses by the width; a change of form measures the new one.
    void Choose(int32_t width);
    double lastPriorityThreshold_ = 2.0;
};

using LGUILayoutChoiceCell = LLayoutChoiceCellT<LWindow>;
using LControlLayoutChoiceCell = LLayoutChoiceCellT<LControlLayoutOwner>;

// A child window of the dialog as one cell; the child is not owned. A child
// that is gone (out of its superview, or being destroyed) is not shown and
// takes no requests.
//
// With sizeFromChild the cell is as large as the child's own layout table
// needs (its given sizes stay a floor) and takes that table's weights; with
// maxWidthFromChild and maxHeightFromChild also the table's largest sizes.
// A child without rows in its table, or with the flag clear, keeps the
// given sizes and weights (slider panels lay themselves out).
class LGUILayoutWindowCell : public LGUILayoutCell
{
public:
    LGUILayoutWindowCell(LEmbeddedWindow* child, int32_t minW, int32_t minH, int32_t hWeight, int32_t vWeight)
        : LGUILayoutCell(minW, minH, hWeight, vWeight), child(child), given_{minW, minH, hWeight, vWeight}
    {
    }
    LGUILayoutWindowCell(const LGUILayoutWindowCell&) = default;

    void Measure() override { Measure(2.0); }
    void Measure(double threshold) override;
    void FitToWidth(int32_t width) override;
    void Layout(LWindow* owner, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void Show(LWindow* owner, bool show) override;
    bool IsShown(LWindow* owner) override;
    LGUILayoutCell* Clone() const override { return new LGUILayoutWindowCell(*this); }

    bool ChildAlive() const;

    LEmbeddedWindow* child;
    bool sizeFromChild = false;
    bool maxWidthFromChild = false, maxHeightFromChild = false;

private:
    // The child's table when the cell takes its sizes from it.
    LGUILayoutTable* ChildTable() const;
    struct Given
    {
        int32_t minWidth, minHeight, horizontalWeight, verticalWeight;
    } given_;
};

// A nested table standing as one cell of an outer row with a stretch weight
// of its own (0.3 gives the weight 30 of 100 whatever its cells carry).
// Rows go into one row object, begun only when none is open.
class LGUIWeightedNestedTable : public LGUILayoutNestedTable
{
public:
    LGUIWeightedNestedTable(LWindow* owner, double weight);
    LGUIWeightedNestedTable(const LGUIWeightedNestedTable&) = default;
    void Measure() override { Measure(2.0); }
    void Measure(double threshold) override;
    void FitToWidth(int32_t width) override;
    void Layout(LWindow* owner, int32_t x, int32_t y, int32_t width, int32_t height) override;
    LGUILayoutCell* Clone() const override { return new LGUIWeightedNestedTable(*this); }

    double weight;

private:
    // Its own columns share its width by their weights, not by the weight
    // it shows the outer row.
    int32_t ShownWeight() const;
    void BeginPlacing();
    void EndPlacing();
    int32_t columnWeightSum_ = 0;
    bool placing_ = false;
};

// Appends a weighted nested table to the open row of the table (one is begun
// when none is open) and answers it; the outer row stays open.
LGUIWeightedNestedTable* AddWeightedNestedTable(LGUILayoutTable* table, LWindow* owner, double weight);

// The name some dialogs use for it.
using LEmbeddedWindowCell = LGUILayoutWindowCell;

// A cell's size record: minimum sizes (pixels), width and height
// percentages (100 takes the full extent), alignments and maximum sizes.
struct LGUILayoutCellSizes
{
    int32_t minWidth = 0, minHeight = 0;
    int32_t widthPercent = 0, heightPercent = 0;
    int32_t horizontalAlignment = 0, verticalAlignment = 0;
    int32_t maxWidth = kLayoutUnlimited, maxHeight = kLayoutUnlimited;
};

// The value column of a label-and-control row: the control one pixel lower
// than the cell and 1.23 of the owner's lines high, so lists and fields sit
// on their labels' text line.
class LGUILayoutValueCell : public LGUILayoutControlCell
{
public:
    LGUILayoutValueCell(int32_t id, int32_t minW, int32_t minH, int32_t hWeight, int32_t vWeight)
        : LGUILayoutControlCell(id, minW, minH, hWeight, vWeight, 0, 1)
    {
    }
    explicit LGUILayoutValueCell(int32_t id, const LGUILayoutCellSizes& sizes);
    void Layout(LWindow* owner, int32_t x, int32_t y, int32_t width, int32_t height) override;
    LGUILayoutCell* Clone() const override { return new LGUILayoutValueCell(*this); }
};

// Appends up to count cells to the open row of the table (one is begun when
// none is open), stopping at the first null cell. Before every cell but the
// first, when either gap is asked for, a spacer 1.25 average character
// widths wide (horizontal gap) and 0.59 lines high (vertical gap) goes
// first. Nothing happens without cells, without an owner or with a count
// below 1; cells not appended stay the caller's. Answers how many were.
int32_t AppendCells(LGUILayoutTable* table, LGUILayoutCell* const* cells, int32_t count, bool horizontalGap,
                    bool verticalGap);

// A label cell and a value cell with the given size records (weight 2.0),
// appended with AppendCells.
void AddLabelControlRow(LGUILayoutTable* table, int32_t labelId, const LGUILayoutCellSizes& labelSizes,
                        int32_t controlId, const LGUILayoutCellSizes& controlSizes, bool horizontalGap,
                        bool verticalGap);

// Label rows of effect dialogs. A line is the owner's line height; the gap
// is the standard spacing. Each answers the nested table it made.
//
// The label at the width of its text and 1.23 lines high, the gap, and the
// control 1.23 lines high over the rest (placed one pixel lower).
LGUILayoutTable* AddLabelControlRow(LWindow* dialog, LGUILayoutTable* table, int32_t labelId,
                                    int32_t controlId);
// A nested table of the weight holding the label (given width), the gap and
// the child window (given height, the rest of the width).
LGUILayoutTable* AddLabelWindowRowWeighted(LGUILayoutTable* table, LWindow* owner, int32_t labelId,
                                           int32_t labelWidth, LEmbeddedWindow* child, int32_t childHeight,
                                           int32_t weight);
// The same with the weight 60 (0.6).
LGUILayoutTable* AddLabelWindowRow(LGUILayoutTable* table, LWindow* owner, int32_t labelId,
                                   int32_t labelWidth, LEmbeddedWindow* child, int32_t childHeight);
// The label, the gap and the control (given height, the rest of the width).
LGUILayoutTable* AddLabelControlRowWeighted(LGUILayoutTable* table, LWindow* owner, int32_t labelId,
                                            int32_t labelWidth, int32_t controlId, int32_t controlHeight,
                                            int32_t weight);
// As above with the one-line control cell (1.23 lines, one pixel lower).
LGUILayoutTable* AddLabelLineControlRowWeighted(LGUILayoutTable* table, LWindow* owner, int32_t labelId,
                                                int32_t labelWidth, int32_t controlId, int32_t controlHeight,
                                                int32_t weight);
