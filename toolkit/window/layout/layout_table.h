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

class LGUILayoutCell
{
public:
    LGUILayoutCell() = default;
    LGUILayoutCell(int32_t minW, int32_t minH, int32_t hWeight, int32_t vWeight, int32_t hAlign = 0,
                   int32_t vAlign = 0);
    LGUILayoutCell(const LGUILayoutCell& other);
    LGUILayoutCell& operator=(const LGUILayoutCell&) = delete;

    virtual ~LGUILayoutCell() = default;
    virtual void Measure() {}
    virtual void Measure(double threshold);
    virtual void FitToWidth(int32_t) {}
    virtual void Layout(LWindow*, int32_t, int32_t, int32_t, int32_t) {}
    virtual void Show(LWindow*, bool) {}
    virtual bool IsShown(LWindow*) { return false; }
    virtual int32_t GetPlacedWidth() { return 0; }
    virtual int32_t GetPlacedHeight() { return 0; }
    virtual LGUILayoutCell* FindCell(int32_t) { return nullptr; }
    virtual int32_t GetId() { return -1; }
    virtual void CollectCellsWithId(int32_t, std::vector<LGUILayoutCell*>*) {}
    virtual void CollectIds(std::vector<int32_t>*) {}
    virtual LGUILayoutCell* Clone() const;
    virtual double GetStartThreshold(LWindow* owner, int32_t width);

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
    LGUILayoutCell* next = nullptr;
    double priority = 2.0;
    bool isRoot = true;
    bool visible = true;
};

// One row; owns its cells through their next links.
class LGUILayoutRow
{
public:
    explicit LGUILayoutRow(LWindow* owner) : owner(owner) {}
    LGUILayoutRow(const LGUILayoutRow&) = delete;
    LGUILayoutRow& operator=(const LGUILayoutRow&) = delete;

    virtual ~LGUILayoutRow();
    virtual void Show(LWindow* window, bool show);
    virtual bool IsShown(LWindow* window);
    virtual void Measure();
    virtual void Measure(double threshold);
    virtual LGUILayoutRow* Clone() const;

    int32_t CellCount() const;
    void Append(LGUILayoutCell* cell);

    LGUILayoutRow* next = nullptr;
    LGUILayoutCell* firstCell = nullptr;
    LWindow* owner;
};

template <class TWindow> using LGUILayoutHorizontalTemplate = LGUILayoutRow;

struct LGUILayoutTableColumnAttributes
{
    bool visible = true;
    bool hasPriority = false;
    double priority = 2.0;
    bool changed = false;
};

// A control of the owner window addressed by its id.
class LGUILayoutControlCell : public LGUILayoutCell
{
public:
    LGUILayoutControlCell(int32_t id, int32_t minW, int32_t minH, int32_t hWeight, int32_t vWeight,
                          int32_t hAlign = 1, int32_t vAlign = 1)
        : LGUILayoutCell(minW, minH, hWeight, vWeight, hAlign, vAlign), controlId(id)
    {
    }
    void Layout(LWindow* owner, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void Show(LWindow* owner, bool show) override;
    bool IsShown(LWindow* owner) override;
    LGUILayoutCell* FindCell(int32_t id) override { return id == controlId ? this : nullptr; }
    int32_t GetId() override { return controlId; }
    void CollectCellsWithId(int32_t id, std::vector<LGUILayoutCell*>* list) override;
    void CollectIds(std::vector<int32_t>* list) override { list->push_back(controlId); }
    LGUILayoutCell* Clone() const override { return new LGUILayoutControlCell(*this); }

    int32_t controlId;
};

class LGUILayoutAlternativeCell;

class LGUILayoutTable : public LGUILayoutCell
{
public:
    explicit LGUILayoutTable(LWindow* owner = nullptr);
    LGUILayoutTable(const LGUILayoutTable& other);
    ~LGUILayoutTable() override;

    void Measure() override { Measure(2.0); }
    void Measure(double threshold) override;
    void FitToWidth(int32_t width) override;
    void Layout(LWindow* owner, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void Show(LWindow* owner, bool show) override;
    bool IsShown(LWindow* owner) override;
    int32_t GetPlacedWidth() override { return lastPlacedWidth; }
    int32_t GetPlacedHeight() override { return lastPlacedHeight; }
    LGUILayoutCell* FindCell(int32_t id) override;
    void CollectCellsWithId(int32_t id, std::vector<LGUILayoutCell*>* list) override;
    void CollectIds(std::vector<int32_t>* list) override;
    LGUILayoutCell* Clone() const override { return new LGUILayoutTable(*this); }

    virtual void Reset(LWindow* owner);
    virtual void CloseRow();
    virtual void DeleteRows();
    virtual void BeginRow();
    virtual void EndRow();
    virtual LGUILayoutCell* AddCell(LGUILayoutCell* cell);

    // Building.
    LGUILayoutControlCell* AddControl(int32_t id, int32_t width, int32_t height, int32_t hWeight,
                                      int32_t vWeight);
    LGUILayoutCell* AddStandardSpacing();
    LGUILayoutCell* AddSpacer(int32_t width, int32_t vWeight);
    LGUILayoutTable* AddNestedTable(LWindow* owner);
    LGUILayoutTable* AddStackingTable(LWindow* owner, double stackThreshold);
    LGUILayoutAlternativeCell* AddAlternativeControl(int32_t id, const LGUILayoutCell& first,
                                                     const LGUILayoutCell& second, double threshold);
    LGUILayoutAlternativeCell* AddAlternativeCell(double threshold);
    LGUILayoutTable* AddMarginTable(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Resets with the owner and surrounds an inner table (returned) with margins.
    LGUILayoutTable* ResetWithMargins(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void AddDialogButtonRow(bool ok, bool cancel, bool help, int32_t extraId, int32_t okWidth,
                            int32_t cancelWidth, int32_t extraWidth);
    int32_t GetMaxCellsPerRow() const;

    // Column attributes (grown on demand).
    LGUILayoutTableColumnAttributes* ColumnAttributes(int32_t column);
    int32_t ColumnAttributeCount() const { return int32_t(columns.size()); }
    LGUILayoutRow* FirstRow() const { return rows; }
    int32_t RowCount() const { return rowCount; }
    int32_t ColumnCount() const { return columnCount; }
    const std::vector<int32_t>& ColumnMinPositions() const { return columnMinPos; }
    const std::vector<int32_t>& RowMinPositions() const { return rowMinPos; }

    LGUILayoutRow* openRow = nullptr;
    bool measured = false;
    LWindow* owner;
    bool stackingEnabled = false;
    double stackThreshold = 2.0;
    bool stacked = false;
    int32_t thresholdMode = 0;

protected:
    virtual LGUILayoutRow* NewRow() { return new LGUILayoutRow(owner); }
    bool ColumnShown(int32_t column) const;
    void SearchThreshold(LWindow* window, int32_t width);
    void Positions(const std::vector<int32_t>& minPos, const std::vector<int32_t>& cumWeights, int32_t total,
                   int32_t minTotal, int32_t weight, std::vector<int32_t>* out) const;
    void ShowChangedColumns(LWindow* window);

    int32_t rowCount = 0;
    int32_t columnCount = 0;
    std::vector<int32_t> columnMinPos, columnWeights, columnPos;
    std::vector<int32_t> rowMinPos, rowWeights, rowPos;
    LGUILayoutRow* rows = nullptr;
    int32_t lastPlacedWidth = 0;
    int32_t lastPlacedHeight = 0;
    std::vector<LGUILayoutTableColumnAttributes> columns;

    friend class LGUILayoutAlternativeCell;
};

// A horizontal group: one row, listed by the first BeginRow.
class LGUILayoutNestedTable : public LGUILayoutTable
{
public:
    explicit LGUILayoutNestedTable(LWindow* owner) : LGUILayoutTable(owner) {}
    LGUILayoutNestedTable(const LGUILayoutNestedTable&) = default;
    LGUILayoutCell* Clone() const override { return new LGUILayoutNestedTable(*this); }
    void BeginRow() override;
    void EndRow() override {}
};

// A horizontal group that stacks vertically at or below its threshold.
class LGUILayoutStackingTable : public LGUILayoutNestedTable
{
public:
    LGUILayoutStackingTable(LWindow* owner, double threshold) : LGUILayoutNestedTable(owner)
    {
        stackingEnabled = true;
        stackThreshold = threshold;
    }
    LGUILayoutStackingTable(const LGUILayoutStackingTable&) = default;
    LGUILayoutCell* Clone() const override { return new LGUILayoutStackingTable(*this); }
};

// Two arrangements of the same content; the second below the threshold.
class LGUILayoutAlternativeCell : public LGUILayoutCell
{
public:
    explicit LGUILayoutAlternativeCell(double changeOver);
    LGUILayoutAlternativeCell(const LGUILayoutAlternativeCell& other);
    ~LGUILayoutAlternativeCell() override;

    void Measure() override { Measure(2.0); }
    void Measure(double threshold) override;
    void FitToWidth(int32_t width) override;
    void Layout(LWindow* owner, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void Show(LWindow* owner, bool show) override;
    bool IsShown(LWindow* owner) override;
    LGUILayoutCell* FindCell(int32_t id) override;
    void CollectCellsWithId(int32_t id, std::vector<LGUILayoutCell*>* list) override;
    void CollectIds(std::vector<int32_t>* list) override;
    LGUILayoutCell* Clone() const override { return new LGUILayoutAlternativeCell(*this); }
    virtual LGUILayoutCell* SetFirst(LGUILayoutCell* cell);
    virtual LGUILayoutCell* SetSecond(LGUILayoutCell* cell);

    LGUILayoutCell* Active() const { return useSecond ? second : first; }

    LGUILayoutCell* first = nullptr;
    LGUILayoutCell* second = nullptr;
    double changeOverThreshold;
    bool useSecond = false;
    bool measured = false;
};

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
