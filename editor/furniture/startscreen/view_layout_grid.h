#pragma once

// A table layout for the retained child views of one container. A grid holds
// rows, a row holds items, an item is a spacer, a reference to a child view
// (by id) or another grid. Grids measure minimum sizes, hand spare room to
// columns and rows by weight, align items in their slots, hide whole columns
// by flag and can fall back to one stacked column. Views are only sent
// messages; the grid owns none of them.

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

template <class P>
class LViewContainerTemplate;
class LPaintControlPrePaint;
using LViewLayoutContext = LViewContainerTemplate<LPaintControlPrePaint>;

inline constexpr int32_t kLayoutUnbounded = INT32_MAX;

class LViewLayoutItem
{
public:
    LViewLayoutItem() = default;
    LViewLayoutItem(const LViewLayoutItem&) = default;
    virtual ~LViewLayoutItem() = default;

    virtual void MeasureHook(double) {}
    virtual void Measure(double scale) { MeasureHook(scale); }
    virtual void HeightForWidth(int32_t) {}
    virtual void Place(LViewLayoutContext*, int32_t, int32_t, int32_t, int32_t) {}
    virtual void Show(LViewLayoutContext*, bool) {}
    virtual bool IsShown(LViewLayoutContext*) { return false; }
    virtual int32_t LastWidth() const { return 0; }
    virtual int32_t LastHeight() const { return 0; }
    virtual LViewLayoutItem* FindItem(int32_t) { return nullptr; }
    virtual int32_t GetId() const { return -1; }
    virtual void CollectById(int32_t, std::vector<LViewLayoutItem*>&) {}
    virtual void Visit(const std::function<void(LViewLayoutItem&)>&) {}
    virtual std::unique_ptr<LViewLayoutItem> Clone() const { return std::make_unique<LViewLayoutItem>(*this); }
    // The scale the container's width in horizontal units calls for.
    virtual double ScaleForWidth(LViewLayoutContext* context, int32_t width);

    // The width and height it takes when it does not stretch (or at most, when it does).
    int32_t OwnWidth() const { return hweight ? maxWidth : width; }
    int32_t OwnHeight() const { return vweight ? maxHeight : height; }

    int32_t width = 0;
    int32_t height = 0;
    int32_t hweight = 0;
    int32_t vweight = 0;
    int32_t halign = 0; // 0 left, 1 centre, 2 right
    int32_t valign = 0; // 0 top, 1 centre, 2 bottom
    int32_t colspan = 1;
    int32_t rowspan = 1;
    int32_t maxWidth = kLayoutUnbounded;
    int32_t maxHeight = kLayoutUnbounded;
    double scaleBound = 2.0;
    bool root = true;
    bool visible = true;
};

// Positions the container's child with the id.
class LViewLayoutViewItem : public LViewLayoutItem
{
public:
    explicit LViewLayoutViewItem(int32_t id = 0) : viewId(id) {}

    void Place(LViewLayoutContext* context, int32_t x, int32_t y, int32_t w, int32_t h) override;
    void Show(LViewLayoutContext* context, bool shown) override;
    // True also when the container has no child with the id.
    bool IsShown(LViewLayoutContext* context) override;
    int32_t GetId() const override { return viewId; }
    void CollectById(int32_t id, std::vector<LViewLayoutItem*>& out) override;
    std::unique_ptr<LViewLayoutItem> Clone() const override { return std::make_unique<LViewLayoutViewItem>(*this); }

    int32_t viewId;
};

struct LViewLayoutRow
{
    std::vector<std::unique_ptr<LViewLayoutItem>> items;
    LViewLayoutContext* context = nullptr;

    void Show(LViewLayoutContext* context, bool shown);
    bool IsShown(LViewLayoutContext* context);
};

struct LViewLayoutColumnFlags
{
    bool shown = true;
    bool hasThreshold = false;
    double threshold = 0;
    bool dirty = false;
};

class LViewLayoutTable : public LViewLayoutItem
{
public:
    LViewLayoutTable() = default;
    LViewLayoutTable(const LViewLayoutTable& other);

    void MeasureHook(double) override { Measure(2.0); }
    void Measure(double scale) override;
    void HeightForWidth(int32_t width) override;
    // Lays the grid out; a root grid first finds the scale that fits the width.
    void Place(LViewLayoutContext* context, int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        Layout(context, x, y, w, h);
    }
    void Show(LViewLayoutContext* context, bool shown) override;
    bool IsShown(LViewLayoutContext* context) override;
    int32_t LastWidth() const override { return lastWidth; }
    int32_t LastHeight() const override { return lastHeight; }
    LViewLayoutItem* FindItem(int32_t id) override;
    void CollectById(int32_t id, std::vector<LViewLayoutItem*>& out) override;
    void Visit(const std::function<void(LViewLayoutItem&)>& visitor) override;
    std::unique_ptr<LViewLayoutItem> Clone() const override { return std::make_unique<LViewLayoutTable>(*this); }
    double ScaleForWidth(LViewLayoutContext* context, int32_t width) override;

    void Reset(LViewLayoutContext* context);
    void EndPendingRow();
    void Clear();
    void BeginRow();
    void EndRow();
    // Null adds an empty spacer. Answers the item as added.
    LViewLayoutItem* AddItem(std::unique_ptr<LViewLayoutItem> item);
    LViewLayoutTable* AddNestedTable();
    LViewLayoutViewItem* AddViewItem(int32_t viewId, int32_t width, int32_t height, int32_t hweight = 0,
                                     int32_t vweight = 0, int32_t halign = 0, int32_t valign = 0);
    // A spacer of the size and weights.
    LViewLayoutItem* AddGap(int32_t width, int32_t height, int32_t hweight = 0, int32_t vweight = 0);

    void Layout(LViewLayoutContext* context, int32_t x, int32_t y, int32_t w, int32_t h);
    // The flags entry of a column, the vector grown to reach it.
    LViewLayoutColumnFlags& ColumnFlags(int32_t column);

    std::unique_ptr<LViewLayoutRow> pendingRow;
    bool measured = false;
    LViewLayoutContext* context = nullptr;
    int32_t rowCount = 0;
    int32_t columnCount = 0;
    std::vector<int32_t> colBounds, colWeightPos, colPlaced;
    std::vector<int32_t> rowBounds, rowWeightPos, rowPlaced;
    std::vector<std::unique_ptr<LViewLayoutRow>> rows;
    int32_t lastWidth = 0;
    int32_t lastHeight = 0;
    std::vector<LViewLayoutColumnFlags> columnFlags;
    bool collapseEnabled = false;
    double collapseThreshold = 2.0;
    bool collapsed = false;

private:
    bool ColumnShown(int32_t c) const { return c >= int32_t(columnFlags.size()) || columnFlags[size_t(c)].shown; }
    // Calls f(item, row, column) for every visible item.
    void ForEachVisible(const std::function<void(LViewLayoutItem&, int32_t, int32_t)>& f) const;
    void Distribute(std::vector<int32_t>& placed, const std::vector<int32_t>& bounds,
                    const std::vector<int32_t>& weightPos, int32_t size) const;
};

// Units of width (integer division by the container's horizontal unit) to a
// scale: below 31 0.3, below 61 0.6, below 101 1.0, below 126 1.25, else 1.5.
double LayoutScaleForUnits(int32_t width, int32_t unitPixels);
