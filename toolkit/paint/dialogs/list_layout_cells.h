#pragma once

// Layout-table cells of dialogs made of native controls: a control placed by
// id through the control move (which allows for bezels), a list view cell
// that hides columns in compact layouts and keeps the user's column widths
// over resizes, and a table drawn inside a group box with its margins.

#include "toolkit/window/layout/layout_table.h"

#include <cstdint>
#include <string>
#include <vector>

class LControlCell : public LGUILayoutControlCell
{
public:
    LControlCell(int32_t id, int32_t minW, int32_t minH, int32_t hWeight, int32_t vWeight, int32_t hAlign = 1,
                 int32_t vAlign = 1)
        : LGUILayoutControlCell(id, minW, minH, hWeight, vWeight, hAlign, vAlign)
    {
    }
    void Layout(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) override;
    LGUILayoutCell* Clone() const override { return new LControlCell(*this); }
};

class LListViewColumnsCell : public LControlCell
{
public:
    struct Column
    {
        double hideLevel = 2.0; // 2.0: never hides
        bool hidden = false;
    };

    // key: where the list keeps its column widths; empty for nowhere.
    LListViewColumnsCell(int32_t id, int32_t minW, int32_t minH, int32_t hWeight, int32_t vWeight,
                         bool moveControl, const char* key);
    // One entry per list column, in order.
    void AddColumn(double hideLevel) { columns.push_back({hideLevel, false}); }

    void Measure(double level) override;
    void Layout(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) override;
    LGUILayoutCell* Clone() const override { return new LListViewColumnsCell(*this); }

    bool moveControl;
    std::string columnWidthsKey;
    std::vector<Column> columns;
};

class LGroupBoxTable : public LGUILayoutTable
{
public:
    LGroupBoxTable(LWindow* owner, int32_t groupBoxId);

    // Fills the margins left 0 from the owner's font, starts over and adds
    // the top margin row.
    void Begin(LWindow* owner);
    void BeginRow() override;
    void EndRow() override;
    // The bottom margin row.
    void End();

    void Layout(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void Show(LWindow* window, bool show) override;
    void CollectIds(std::vector<int32_t>* list) override;
    LGUILayoutCell* Clone() const override { return new LGroupBoxTable(*this); }

    int32_t sideIndent = 0;   // 0: 1.75 average character widths
    int32_t topMargin = 0;    // 0: 1.29 line heights
    int32_t bottomMargin = 0; // 0: 0.82 line heights
    int32_t groupBoxId;
};

// A group box table as a row of its own in the table; the caller fills it
// between Begin and End.
LGroupBoxTable* AddSubTableRow(LGUILayoutTable* table, int32_t groupBoxId);
