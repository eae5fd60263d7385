#pragma once

// The names of the main window's commands, the commands a command list may
// hold, and the "Add Commands" picker that lists names of a caller's ids.
// Lookups scan from the first row and take the first match: rows with an id
// seen before are never reached by an id lookup.

#include "toolkit/window/base/window.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class View;
}

struct CommandTableRow
{
    uint64_t command; // a 32-bit id
    const char* name;
    int32_t category; // 0..9; 8 has no group name
};
constexpr size_t kCommandTableCount = 178;
extern const CommandTableRow CommandTable[kCommandTableCount];

struct BatchCommandRow
{
    uint32_t command;
    const char* name;
    // The editor opens the settings when the command is added ("VST" always,
    // also when its row is rebuilt: see `IsSettingsAskedOnEveryRowBuild`).
    bool askSettingsOnAdd;
};
constexpr size_t kBatchCommandTableCount = 70;
extern const BatchCommandRow BatchCommandTable[kBatchCommandTableCount];

// The ids the command list editor hands to the picker; 7015 a separator.
constexpr size_t kBatchPickerCommandCount = 80;
extern const uint32_t BatchPickerCommands[kBatchPickerCommandCount];

constexpr uint32_t kCommandSeparatorId = 7015;
// 72 hyphens.
extern const char kCommandSeparatorText[];

constexpr uint32_t kCmdSelectSpecifiedTime = 2014;
constexpr uint32_t kCmdVstEffect = 4021;

// The name of the first row with the id into a 260-byte buffer; "" when the
// id is not in the table. Returns name.
char* GetCommandName(uint32_t command, char name[260]);
std::string GetCommandName(uint32_t command);
// The id of the first row whose name equals text, ASCII letters compared
// without case; 0 when none (a separator's text gives 0).
uint32_t CommandIdFromName(const char* text);
// The first row's category; -1 when the id is not in the table.
int32_t GetCommandCategory(uint32_t command);
// The group heading of a category: "Undefined" for 8 and for -1.
const char* GetCommandCategoryName(int32_t category);

// The first `BatchCommandTable` row with the id; null when a list may not
// hold it.
const BatchCommandRow* FindBatchCommand(uint32_t command);
// "VST" chooses its plug-in again whenever its row is built.
inline bool IsSettingsAskedOnEveryRowBuild(uint32_t command)
{
    return command == kCmdVstEffect;
}
// Commands working on the selection of the "Select Specified Time" before
// them (their block is its position in the list): 2010, 2017, 2018, 2019,
// 2025.
bool IsSelectionCommand(uint32_t command);
// Commands working at its cursor (their block holds their own settings):
// 2028, 2031.
bool IsCursorCommand(uint32_t command);

// The split group of the picker, drawn once per process at the first
// filling of any picker ("KLANGORSplitbatchon"/"KLANGORSplitbatchoff").
bool IsSplitBatchVariantOn();
// Tests: forget the drawn answer so the next filling draws again.
void ResetSplitBatchVariantForTesting();

// The picker's rows for an id list, after the filters: "Remove Clipping"
// only with "ED7d", "One Click Master" by its variant pair, the split group
// by the variant above (off: its separator goes too), ids without a name
// skipped, 7015 as `kCommandSeparatorText`.
std::vector<std::string> CommandPickerRows(const uint32_t* ids, size_t count);

// Control ids of the picker.
constexpr int32_t kPickerTextId = 101;
constexpr int32_t kPickerListId = 102;
constexpr int32_t kPickerSeparatorId = 9501;

// "Add Commands": lists the names of the caller's ids; OK appends one id per
// selected row (0 for a separator row) to the caller's list.
class CommandPickerDialog : public LLayoutWindow
{
public:
    CommandPickerDialog(std::vector<uint32_t>* out, const uint32_t* ids, size_t count);

    void Create() override;
    void OnDestroy() override;
    bool OnOK() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;

    // {480 x 307, "Add Commands", BuildControls}.
    static LDialogGenData Record();
    static void BuildControls(LWindow* window, int x, int y, bool buttons);

    std::vector<uint32_t>* out;
    const uint32_t* ids;
    size_t count;
};

// Runs the picker over owner; true when it ended with OK (ids appended).
bool RunCommandPicker(platform::View* owner, const uint32_t* ids, size_t count, std::vector<uint32_t>* out);
