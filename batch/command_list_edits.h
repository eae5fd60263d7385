#pragma once

// The command list's edits that keep "Select Specified Time" and the
// commands that depend on it together: a selection command's block is the
// position of its "Select Specified Time" in the list, and every removal and
// move keeps it naming the same command.

#include "editor/commands/lists/command_data_item.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The position a selection command's block names; -1 without a block.
int32_t SelectTimePositionOf(const CommandDataItem& item);
void SetSelectTimePosition(CommandDataItem* item, int32_t position);

// The last "Select Specified Time" before `before` (the whole list when
// before is its size); -1 when none.
int32_t FindSelectTimeBefore(const std::vector<CommandDataItem>& commands, size_t before);

// Takes the command at position out, moving the positions that named later
// commands down by one.
void EraseCommandAt(std::vector<CommandDataItem>* commands, size_t position);

struct CommandRemoval
{
    bool refused = false;
    // The first command that needs the "Select Specified Time" that could not go.
    uint32_t blockingCommand = 0;
    std::vector<size_t> removed; // positions before the removal, in visiting order
};

// Removes the commands at the positions (ascending). A "Select Specified
// Time" with dependents goes only when an earlier one can take them over;
// otherwise the visit stops there and `refused` names the first dependent.
CommandRemoval RemoveCommands(std::vector<CommandDataItem>* commands, const std::vector<size_t>& positions);

// Moves the commands at the positions (ascending) before the command that
// stood at dropRow (to the end when dropRow is past the last), keeping their
// order; answers their new positions.
std::vector<size_t> MoveCommands(std::vector<CommandDataItem>* commands, const std::vector<size_t>& positions,
                                 size_t dropRow);
