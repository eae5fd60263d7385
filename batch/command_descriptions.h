#pragma once

// The one-line description of a command's settings that the command list
// editor shows in its "Settings" column; an empty one means the command has
// no settings to change ("Settings..." stays disabled).

#include "editor/commands/lists/command_data_item.h"

#include <cstdint>
#include <string>

class LWindow;
struct KRBatchStateData;

// Descriptions longer than this widen the "Settings" column.
constexpr size_t kCommandSummaryWideAfter = 28;

// The command's description from its block (or the stored values that
// stand in for a short or missing one).
std::string DescribeCommand(const CommandDataItem& item);

// ms as "h:mm:ss.hh" rounded to the nearest hundredth ("time"), and as
// "h:mm:ss.mmm" ("length"); a leading "-" for negative values.
std::string FormatCommandTime(int64_t ms);
std::string FormatCommandLength(int64_t ms);

// The split commands' level: "%ddB", "--dB" for -128.
std::string FormatSplitLevel(int8_t db);

// The threshold the engine's auto trim applies ("Settings"/
// "AutoTrimThreshold" under its rules: -20 unset).
int32_t ShownAutoTrimThreshold();

// The row's data value names the command in state.commands; sets its second
// column and, when longer than 28 characters, re-fits the list's columns to
// 28 and 150. Nothing for a row without a command.
void SetCommandSummary(LWindow* page, int32_t listId, int32_t row, const KRBatchStateData& state);
