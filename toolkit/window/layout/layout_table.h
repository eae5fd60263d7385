#pragma once

// The table layout engine of layout windows: rows of cells (controls,
// spacers, nested tables, alternatives), measured against a priority
// threshold so that narrow windows hide optional columns, stack groups and
// switch alternatives until the content fits. Integer backing pixels, origin
// top left, y down.

#include <cstdint>
#include <vector>

class LWindow;

inline constexpr int32_t kLayoutUnlimited = 2147483647;

// What a view container of a custom-drawn dialog answers to its layout
// table (LControlLayoutTable): its own average character width, asked with
// a rounding offset, its line height, and its child controls by id. Pixels.
class LControlLayoutOwner
{
public:
    virtual int32_t GetAverageCharWidth(float roundingOffset) = 0;
    virtual float GetLineHeight() = 0;
    virtual void PlaceControl(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void ShowControl(int32_t id, bool show) = 0;
    virtual bool IsControlShown(int32_t id) = 0;

protected:
    ~LControlLayoutOwner() = default;
};

template <class TOwner> class LLayoutCellT
{
public:
    LLayoutCellT() = default;
    LLayoutCellT(int32_t minW, int32_t minH, int32_t hWeight, int32_t vWeight, int32_t hAlign = 0,
                 int32_t vAlign = 0);
    LLayoutCellT(const LLayoutCellT<TOwner>& other);
    LLayoutCellT<TOwner>& operator=(const LLayoutCellT<TOwner>&) = delete;

    virtual ~LLayoutCellT() = default;
    virtual void Measure() {}
    virtual void Measure(double threshold);
    virtual void FitToWidth(int32_t) {}
    virtual void Layout(TOwner*, int32_t, int32_t, int32_t, int32_t) {}
    virtual void Show(TOwner*, bool) {}
    virtual bool IsShown(TOwner*) { return false; }
    virtual int32_t GetPlacedWidth() { return 0; }
    virtual int32_t GetPlacedHeight() { return 0; }
    virtual LLayoutCellT<TOwner>* FindCell(int32_t) { return nullptr; }
    virtual int32_t GetId() { return -1; }
    virtual void CollectCellsWithId(int32_t, std::vector<LLayoutCellT<TOwner>*>*) {}
    virtual void CollectIds(std::vector<int32_t>*) {}
    virtual LLayoutCellT<TOwner>* Clone() const;
    virtual double GetStartThreshold(TOwner* owner, int32_t width);

    int32_t WantedWidth() const { return horizontalWeight != 0 ? maxWidth : minWidth; }
    int32_t WantedHeight() const { return verticalWeight != 0 ? maxHeight : minHeight; }

    int32_t minWidth = 0;
    int32_t minHeight = 0;
    int32_t horizontalWeight = 0;
    int32_t verticalWeight = 0;
    int32_t horizontalAlignment = 0; // 0 left, 1 centre, 2 right
    int32_t verticalAlignment = 0;   // 0 top, 1 centre, 2 bottom
    int32_t columnSpan = 1;
    int32_t rowSpan = 1;
    int32_t maxWidth = kLayoutUnlimited;
    int32_t maxHeight = kLayoutUnlimited;
    LLayoutCellT<TOwner>* next = nullptr;
    double priority = 2.0;
    bool isRoot = true;
    bool visible = true;
};

// One row; owns its cells through their next links.
template <class TOwner> class LLayoutRowT
{
public:
    explicit LLayoutRowT(TOwner* owner) : owner(owner) {}
    LLayoutRowT(const LLayoutRowT<TOwner>&) = delete;
    LLayoutRowT<TOwner>& operator=(const LLayoutRowT<TOwner>&) = delete;

    virtual ~LLayoutRowT();
    virtual void Show(TOwner* window, bool show);
    virtual bool IsShown(TOwner* window);
    virtual void Measure();
    virtual void Measure(double threshold);
    virtual LLayoutRowT<TOwner>* Clone() const;

    int32_t CellCount() const;
    void Append(LLayoutCellT<TOwner>* cell);

    LLayoutRowT<TOwner>* next = nullptr;
    LLayoutCellT<TOwner>* firstCell = nullptr;
    TOwner* owner;
};

struct LGUILayoutTableColumnAttributes
{
    bool visible = true;
    bool hasPriority = false;
    double priority = 2.0;
    bool changed = false;
};

// A control of the owner window addressed by its id.
template <class TOwner> class LLayoutControlCellT : public LLayoutCellT<TOwner>
{
public:
    LLayoutControlCellT(int32_t id, int32_t minW, int32_t minH, int32_t hWeight, int32_t vWeight,
                        int32_t hAlign = 1, int32_t vAlign = 1)
        : LLayoutCellT<TOwner>(minW, minH, hWeight, vWeight, hAlign, vAlign), controlId(id)
    {
    }
    void Layout(TOwner* owner, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void Show(TOwner* owner, bool show) override;
    bool IsShown(TOwner* owner) override;
    LLayoutCellT<TOwner>* FindCell(int32_t id) override { return id == controlId ? this : nullptr; }
    int32_t GetId() override { return controlId; }
    void CollectCellsWithId(int32_t id, std::vector<LLayoutCellT<TOwner>*>* list) override;
    void CollectIds(std::vector<int32_t>* list) override { list->push_back(controlId); }
    LLayoutCellT<TOwner>* Clone() const override { return new LLayoutControlCellT<TOwner>(*this); }

    int32_t controlId;
};

template <class TOwner> class LLayoutAlternativeCellT;

template <class TOwner> class LLayoutTableT : public LLayoutCellT<TOwner>
{
public:
    using Cell = LLayoutCellT<TOwner>;
    using Cell::GetStartThreshold;
    using Cell::horizontalAlignment, Cell::verticalAlignment, Cell::columnSpan, Cell::rowSpan;
    using Cell::maxWidth, Cell::maxHeight, Cell::next, Cell::priority, Cell::isRoot, Cell::visible;
    using Cell::minWidth, Cell::minHeight, Cell::horizontalWeight, Cell::verticalWeight;
    explicit LLayoutTableT(TOwner* owner = nullptr);
    LLayoutTableT(const LLayoutTableT<TOwner>& other);
    ~LLayoutTableT() override;

    void Measure() override { Measure(2.0); }
    void Measure(double threshold) override;
    void FitToWidth(int32_t width) override;
    void Layout(TOwner* owner, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void Show(TOwner* owner, bool show) override;
    bool IsShown(TOwner* owner) override;
    int32_t GetPlacedWidth() override { return lastPlacedWidth; }
    int32_t GetPlacedHeight() override { return lastPlacedHeight; }
    LLayoutCellT<TOwner>* FindCell(int32_t id) override;
    void CollectCellsWithId(int32_t id, std::vector<LLayoutCellT<TOwner>*>* list) override;
    void CollectIds(std::vector<int32_t>* list) override;
    LLayoutCellT<TOwner>* Clone() const override { return new LLayoutTableT<TOwner>(*this); }

    virtual void Reset(TOwner* owner);
    virtual void CloseRow();
    virtual void DeleteRows();
    virtual void BeginRow();
    virtual void EndRow();
    virtual LLayoutCellT<TOwner>* AddCell(LLayoutCellT<TOwner>* cell);

    // Building.
    LLayoutControlCellT<TOwner>* AddControl(int32_t id, int32_t width, int32_t height, int32_t hWeight,
                                            int32_t vWeight);
    LLayoutCellT<TOwner>* AddStandardSpacing();
    LLayoutCellT<TOwner>* AddSpacer(int32_t width, int32_t vWeight);
    LLayoutTableT<TOwner>* AddNestedTable(TOwner* owner);
    LLayoutTableT<TOwner>* AddStackingTable(TOwner* owner, double stackThreshold);
    LLayoutAlternativeCellT<TOwner>* AddAlternativeControl(int32_t id, const LLayoutCellT<TOwner>& first,
                                                           const LLayoutCellT<TOwner>& second,
                                                           double threshold);
    LLayoutAlternativeCellT<TOwner>* AddAlternativeCell(double threshold);
    LLayoutTableT<TOwner>* AddMarginTable(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Resets with the owner and surrounds an inner table (returned) with margins.
    LLayoutTableT<TOwner>* ResetWithMargins(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void AddDialogButtonRow(bool ok, bool cancel, bool help, int32_t extraId, int32_t okWidth,
                            int32_t cancelWidth, int32_t extraWidth);
    int32_t GetMaxCellsPerRow() const;

    // Column attributes (grown on demand).
    LGUILayoutTableColumnAttributes* ColumnAttributes(int32_t column);
    int32_t ColumnAttributeCount() const { return int32_t(columns.size()); }
    LLayoutRowT<TOwner>* FirstRow() const { return rows; }
    int32_t RowCount() const { return rowCount; }
    int32_t ColumnCount() const { return columnCount; }
    const std::vector<int32_t>& ColumnMinPositions() const { return columnMinPos; }
    const std::vector<int32_t>& RowMinPositions() const { return rowMinPos; }

    LLayoutRowT<TOwner>* openRow = nullptr;
    bool measured = false;
    TOwner* owner;
    bool stackingEnabled = false;
    double stackThreshold = 2.0;
    bool stacked = false;
    int32_t thresholdMode = 0;

protected:
    virtual LLayoutRowT<TOwner>* NewRow() { return new LLayoutRowT<TOwner>(owner); }
    bool ColumnShown(int32_t column) const;
    void SearchThreshold(TOwner* window, int32_t width);
    void Positions(const std::vector<int32_t>& minPos, const std::vector<int32_t>& cumWeights, int32_t total,
                   int32_t minTotal, int32_t weight, std::vector<int32_t>* out) const;
    void ShowChangedColumns(TOwner* window);

    int32_t rowCount = 0;
    int32_t columnCount = 0;
    std::vector<int32_t> columnMinPos, columnWeights, columnPos;
    std::vector<int32_t> rowMinPos, rowWeights, rowPos;
    LLayoutRowT<TOwner>* rows = nullptr;
    int32_t lastPlacedWidth = 0;
    int32_t lastPlacedHeight = 0;
    std::vector<LGUILayoutTableColumnAttributes> columns;

    template <class> friend class LLayoutAlternativeCellT;
};

// A horizontal group: one row, listed by the first BeginRow.
template <class TOwner> class LLayoutNestedTableT : public LLayoutTableT<TOwner>
{
public:
    using Table = LLayoutTableT<TOwner>;
    using Table::openRow;
    explicit LLayoutNestedTableT(TOwner* owner) : LLayoutTableT<TOwner>(owner) {}
    LLayoutNestedTableT(const LLayoutNestedTableT<TOwner>&) = default;
    LLayoutCellT<TOwner>* Clone() const override { return new LLayoutNestedTableT<TOwner>(*this); }
    void BeginRow() override;
    void EndRow() override {}

protected:
    using Table::NewRow;
    using Table::rows;
};

// A horizontal group that stacks vertically at or below its threshold.
template <class TOwner> class LLayoutStackingTableT : public LLayoutNestedTableT<TOwner>
{
public:
    LLayoutStackingTableT(TOwner* owner, double threshold) : LLayoutNestedTableT<TOwner>(owner)
    {
        this->stackingEnabled = true;
        this->stackThreshold = threshold;
    }
    LLayoutStackingTableT(const LLayoutStackingTableT<TOwner>&) = default;
    LLayoutCellT<TOwner>* Clone() const override { return new LLayoutStackingTableT<TOwner>(*this); }
};

// The shared handling of cells with two forms of the same content: the
// forms are owned, set once, and only the chosen one is shown, placed and
// searched; both are listed. Nothing happens until both forms are set.
template <class TOwner> class LLayoutTwoFormCellT : public LLayoutCellT<TOwner>
{
public:
    using Cell = LLayoutCellT<TOwner>;
    using Cell::GetStartThreshold;
    using Cell::horizontalAlignment, Cell::verticalAlignment, Cell::columnSpan, Cell::rowSpan;
    using Cell::maxWidth, Cell::maxHeight, Cell::next, Cell::priority, Cell::isRoot, Cell::visible;
    using Cell::minWidth, Cell::minHeight, Cell::horizontalWeight, Cell::verticalWeight;
    LLayoutTwoFormCellT() : LLayoutCellT<TOwner>(0, 0, 100, 100, 1, 1) {}
    LLayoutTwoFormCellT(const LLayoutTwoFormCellT<TOwner>& other);
    ~LLayoutTwoFormCellT() override;

    void Show(TOwner* owner, bool show) override;
    bool IsShown(TOwner* owner) override;
    LLayoutCellT<TOwner>* FindCell(int32_t id) override;
    void CollectCellsWithId(int32_t id, std::vector<LLayoutCellT<TOwner>*>* list) override;
    void CollectIds(std::vector<int32_t>* list) override;
    // Takes the cell when the slot is empty, else deletes it; answers the form kept.
    virtual LLayoutCellT<TOwner>* SetFirst(LLayoutCellT<TOwner>* cell);
    virtual LLayoutCellT<TOwner>* SetSecond(LLayoutCellT<TOwner>* cell);

    bool HasBothForms() const { return first && second; }
    LLayoutCellT<TOwner>* Active() const { return useSecond ? second : first; }

    LLayoutCellT<TOwner>* first = nullptr;
    LLayoutCellT<TOwner>* second = nullptr;
    bool useSecond = false;
    bool measured = false;

protected:
    // The chosen form's size and weights, all 0 when it is hidden.
    void CopyActiveSize();
};

// Two arrangements of the same content; the second below the threshold.
template <class TOwner> class LLayoutAlternativeCellT : public LLayoutTwoFormCellT<TOwner>
{
public:
    using Base = LLayoutTwoFormCellT<TOwner>;
    using Base::first, Base::second, Base::useSecond, Base::measured, Base::Active;
    using Base::isRoot, Base::priority, Base::minWidth, Base::minHeight, Base::GetStartThreshold;
    explicit LLayoutAlternativeCellT(double changeOver);
    LLayoutAlternativeCellT(const LLayoutAlternativeCellT<TOwner>& other) = default;

    void Measure() override { Measure(2.0); }
    void Measure(double threshold) override;
    void FitToWidth(int32_t width) override;
    void Layout(TOwner* owner, int32_t x, int32_t y, int32_t width, int32_t height) override;
    LLayoutCellT<TOwner>* Clone() const override { return new LLayoutAlternativeCellT<TOwner>(*this); }

    double changeOverThreshold;
};

// The two instantiations: tables of a window's native controls, and tables
// of the child controls of a custom-drawn dialog's view container.
using LGUILayoutCell = LLayoutCellT<LWindow>;
using LGUILayoutRow = LLayoutRowT<LWindow>;
template <class TWindow> using LGUILayoutHorizontalTemplate = LLayoutRowT<TWindow>;
using LGUILayoutControlCell = LLayoutControlCellT<LWindow>;
using LGUILayoutTable = LLayoutTableT<LWindow>;
using LGUILayoutNestedTable = LLayoutNestedTableT<LWindow>;
using LGUILayoutStackingTable = LLayoutStackingTableT<LWindow>;
using LGUILayoutTwoFormCell = LLayoutTwoFormCellT<LWindow>;
using LGUILayoutAlternativeCell = LLayoutAlternativeCellT<LWindow>;

using LControlLayoutCell = LLayoutCellT<LControlLayoutOwner>;
using LControlLayoutRow = LLayoutRowT<LControlLayoutOwner>;
using LControlLayoutControlCell = LLayoutControlCellT<LControlLayoutOwner>;
using LControlLayoutTable = LLayoutTableT<LControlLayoutOwner>;
using LControlLayoutNestedTable = LLayoutNestedTableT<LControlLayoutOwner>;
using LControlLayoutStackingTable = LLayoutStackingTableT<LControlLayoutOwner>;
using LControlLayoutAlternativeCell = LLayoutAlternativeCellT<LControlLayoutOwner>;

// A window's root table: the threshold search starts from the window width
// while the mode is 1.
template <class TWindow> class LGUILayoutRootTableTemplate : public LGUILayoutTable
{
public:
    explicit LGUILayoutRootTableTemplate(TWindow* window) : LGUILayoutTable(window)
    {
        horizontalWeight = verticalWeight = 100;
        horizontalAlignment = verticalAlignment = 1;
        thresholdMode = 1;
    }
    double GetStartThreshold(LWindow* window, int32_t width) override
    {
        return thresholdMode == 1 ? LGUILayoutTable::GetStartThreshold(window, width) : 2.0;
    }
    // A row of its own with a 0 x 0 cell taking all remaining space.
    void AddFillerRow()
    {
        BeginRow();
        AddCell(new LGUILayoutCell(0, 0, 100, 100));
        EndRow();
    }
};

using LGUILayoutRootTable = LGUILayoutRootTableTemplate<LWindow>;

// The standard threshold for a width: from the owner's average character width.
double LayoutStartThreshold(float charWidthPixels, int32_t width);
// The same from a character width already in whole pixels.
double LayoutStartThresholdForUnit(int32_t charWidth, int32_t width);
