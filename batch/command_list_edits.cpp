/*
 * Edits the command list in place and repairs the index that selection commands store in their
 * data whenever entries shift. RemoveCommands hands dependents to an earlier "Select Specified
 * Time" before EraseCommandAt takes the entry out and renumbers, while MoveCommands works out the
 * full new order first and then translates the stored indices in one pass.
 */
#include "batch/command_list_edits.h"

#include "batch/command_table.h"

#include <algorithm>
#include <cstring>

int32_t SelectTimePositionOf(const CommandDataItem& item)
{
    // An empty or shorter block names no position, and the copy below would read past its end.
    if (item.DataSize() < sizeof(int32_t))
        return -1;
    int32_t position = 0;
    memcpy(&position, item.Data(), sizeof position);
    return position;
}

void SetSelectTimePosition(CommandDataItem* item, int32_t position)
{
    item->AllocateData(sizeof position);
    memcpy(item->Data(), &position, sizeof position);
}

int32_t FindSelectTimeBefore(const std::vector<CommandDataItem>& commands, size_t before)
{
    // The test comes before the decrement, so index 0 is still visited and the unsigned counter is
    // not used after it wraps. A start past the end is cut to the size.
    for (size_t i = std::min(before, commands.size()); i-- > 0;)
        if (uint32_t(commands[i].command) == kCmdSelectSpecifiedTime)
            return int32_t(i);
    return -1;
}

void EraseCommandAt(std::vector<CommandDataItem>* commands, size_t position)
{
    if (position >= commands->size())
        return;
    commands->erase(commands->begin() + long(position));
    for (CommandDataItem& item : *commands) {
        if (!IsSelectionCommand(uint32_t(item.command)))
            continue;
        // After position 2 is erased, a stored 5 becomes 4 and a stored 1 stays.
        const int32_t named = SelectTimePositionOf(item);
        if (named > int32_t(position))
            SetSelectTimePosition(&item, named - 1);
    }
}

CommandRemoval RemoveCommands(std::vector<CommandDataItem>* commands, const std::vector<size_t>& positions)
{
    CommandRemoval result;
    size_t removedSoFar = 0;
    for (size_t original : positions) {
        // Relies on ascending positions: for 1 and 3, once 1 is gone the old 3 stands at 2.
        const size_t p = original - removedSoFar; // where it stands now
        if (p >= commands->size())
            break;
        if (uint32_t((*commands)[p].command) == kCmdSelectSpecifiedTime) {
            std::vector<size_t> dependents;
            // The next "Select Specified Time" ends the reach of this one, so commands behind it
            // are not dependents.
            for (size_t i = p + 1; i < commands->size(); ++i) {
                const uint32_t id = uint32_t((*commands)[i].command);
                if (id == kCmdSelectSpecifiedTime)
                    break;
                if (IsSelectionCommand(id) || IsCursorCommand(id))
                    dependents.push_back(i);
            }
            if (!dependents.empty()) {
                int32_t earlier = -1;
                for (size_t i = dependents.front(); i-- > 0;)
                    if (i != p && uint32_t((*commands)[i].command) == kCmdSelectSpecifiedTime) {
                        earlier = int32_t(i);
                        break;
                    }
                // Commands removed earlier in the same call stay removed and listed in the result.
                if (earlier < 0) {
                    result.refused = true;
                    result.blockingCommand = uint32_t((*commands)[dependents.front()].command);
                    return result;
                }
                // The new index lies before p, so the erase below does not shift it. Cursor
                // commands can block a removal but get no index written.
                for (size_t i : dependents)
                    if (IsSelectionCommand(uint32_t((*commands)[i].command)))
                        SetSelectTimePosition(&(*commands)[i], earlier);
            }
        }
        EraseCommandAt(commands, p);
        result.removed.push_back(original);
        ++removedSoFar;
    }
    return result;
}

std::vector<size_t> MoveCommands(std::vector<CommandDataItem>* commands, const std::vector<size_t>& positions,
                                 size_t dropRow)
{
    const size_t n = commands->size();
    std::vector<bool> moving(n, false);
    for (size_t p : positions)
        if (p < n)
            moving[p] = true;
    // The new order as old positions: the others with the moved ones put
    // in before the command that stood at dropRow.
    std::vector<size_t> order;
    auto putMoved = [&] {
        for (size_t i = 0; i < n; ++i)
            if (moving[i])
                order.push_back(i);
    };
    bool placed = false;
    // With four commands, 0 moving and dropRow 2, the order becomes 1, 0, 2, 3.
    for (size_t i = 0; i < n; ++i) {
        if (i == dropRow && !placed) {
            putMoved();
            placed = true;
        }
        if (!moving[i])
            order.push_back(i);
    }
    if (!placed)
        putMoved();
    std::vector<int32_t> newPlace(n, -1);
    for (size_t j = 0; j < order.size(); ++j)
        newPlace[order[j]] = int32_t(j);
    std::vector<CommandDataItem> moved;
    moved.reserve(n);
    for (size_t old : order)
        moved.push_back(std::move((*commands)[old]));
    // newPlace is looked up by old position: in that example a stored 0 becomes 1. A negative or
    // too large index is left as it is.
    for (CommandDataItem& item : moved) {
        if (!IsSelectionCommand(uint32_t(item.command)))
            continue;
        const int32_t named = SelectTimePositionOf(item);
        if (named >= 0 && size_t(named) < n)
            SetSelectTimePosition(&item, newPlace[size_t(named)]);
    }
    *commands = std::move(moved);
    std::vector<size_t> result;
    for (size_t j = 0; j < order.size(); ++j)
        if (moving[order[j]])
            result.push_back(j);
    return result;
}
