#pragma once

// Layout cells that put their children on top of each other: an overlay lays
// every child out over its whole rectangle; a page stack shows only one of
// them (the page of a tab view) while all keep their place.

#include "toolkit/window/layout/layout_table.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class LGUILayoutOverlay : public LGUILayoutCell
{
public:
    LGUILayoutOverlay() : LGUILayoutCell(0, 0, 100, 100) {}
    LGUILayoutOverlay(const LGUILayoutOverlay& other);
    ~LGUILayoutOverlay() override;

    // The largest of the visible children's sizes.
    void Measure() override { Measure(2.0); }
    void Measure(double threshold) override;
    void FitToWidth(int32_t width) override;
    // Every visible child gets the whole rectangle.
    void Layout(LWindow* owner, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void Show(LWindow* owner, bool show) override;
    bool IsShown(LWindow* owner) override;
    LGUILayoutCell* FindCell(int32_t id) override;
    void CollectCellsWithId(int32_t id, std::vector<LGUILayoutCell*>* list) override;
    void CollectIds(std::vector<int32_t>* list) override;
    LGUILayoutCell* Clone() const override { return new LGUILayoutOverlay(*this); }

    // Takes the cell (a new empty one when null) at the end; answers it.
    LGUILayoutCell* AddChild(LGUILayoutCell* cell = nullptr);
    size_t ChildCount() const { return children.size(); }

    std::vector<LGUILayoutCell*> children; // owned
};

class LGUILayoutPageStack : public LGUILayoutOverlay
{
public:
    LGUILayoutPageStack() = default;
    LGUILayoutPageStack(const LGUILayoutPageStack&) = default;

    // Showing shows the selected page only; hiding hides all.
    void Show(LWindow* owner, bool show) override;
    LGUILayoutCell* Clone() const override { return new LGUILayoutPageStack(*this); }

    // A new index; while a page is shown the chosen one takes its place.
    void SelectPage(uint64_t index, LWindow* owner);
    uint64_t SelectedPage() const { return page; }

    uint64_t page = 0;
};
