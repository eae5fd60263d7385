#pragma once

// A layout table that is one column: every cell added goes into a row of its
// own (an open row is closed first), so option rows stack under each other
// whatever the caller's row calls. Spacer rows between them come from
// AddSpacerCell.

#include "toolkit/window/layout/layout_table.h"

template <class TOwner> class LLayoutColumnTableT : public LLayoutTableT<TOwner>
{
public:
    explicit LLayoutColumnTableT(TOwner* owner = nullptr) : LLayoutTableT<TOwner>(owner) {}
    LLayoutColumnTableT(const LLayoutColumnTableT<TOwner>&) = default;
    LLayoutCellT<TOwner>* Clone() const override { return new LLayoutColumnTableT<TOwner>(*this); }

    LLayoutCellT<TOwner>* AddCell(LLayoutCellT<TOwner>* cell) override
    {
        // A row the caller opened and left empty would be a row without a cell.
        if (this->openRow && !this->openRow->firstCell) {
            delete this->openRow;
            this->openRow = nullptr;
        }
        this->CloseRow();
        this->BeginRow();
        LLayoutCellT<TOwner>* added = LLayoutTableT<TOwner>::AddCell(cell);
        this->EndRow();
        return added;
    }
};

using LGUILayoutColumnTable = LLayoutColumnTableT<LWindow>;

// A row of empty space: no minimum width, the given minimum height, the
// whole width and the given percentage of spare height.
template <class TOwner>
LLayoutCellT<TOwner>* AddSpacerCell(LLayoutTableT<TOwner>* table, int32_t minHeight, int32_t heightPercent)
{
    return table->AddCell(new LLayoutCellT<TOwner>(0, minHeight, 100, heightPercent));
}
