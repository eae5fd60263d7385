#pragma once

// The "Keys" page of the options: the user's macros (and, with the variant
// "Zv0i", the built-in shortcuts for reference), with Add, Change and
// Delete, and the "Select Keys/Macros" dialog that edits one macro. The page
// edits a copy; confirming the options writes "keys.dat" and hands the copy
// to the main window's manager.

#include "editor/furniture/menus/macro_keys.h"
#include "toolkit/controls/list_view.h"
#include "editor/furniture/options/options_sheet.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr int32_t kKeysPageWidth = 588;
inline constexpr int32_t kKeysPageHeight = 507;

inline constexpr int32_t kKeysTitleId = 39600;
inline constexpr int32_t kKeysListId = 39601;
inline constexpr int32_t kKeysAddId = 39604;
inline constexpr int32_t kKeysChangeId = 39605;
inline constexpr int32_t kKeysDeleteId = 39606;
inline constexpr int32_t kKeysSelectionCommand = 1001;

inline constexpr int32_t kMacroKeyGroupId = 101;
inline constexpr int32_t kMacroKeyTextId = 102;
inline constexpr int32_t kMacroKeyChangeId = 103;
inline constexpr int32_t kMacroGroupId = 104;
inline constexpr int32_t kMacroSeparatorId = 106;
inline constexpr int32_t kMacroListId = 107;
inline constexpr int32_t kMacroAddId = 109;
inline constexpr int32_t kMacroRemoveId = 110;

inline constexpr const char* kDuplicatedKeyText =
    "This key has already been used, please select another one.";
inline constexpr const char* kDuplicatedKeyTitle = "Duplicated key";
inline constexpr const char* kCommandEmptyTitle = "Command is empty";

// What the page needs of the world around it. Empty functions: command names
// and categories are unknown, the key capture is the toolkit's dialog, and
// without a command picker the macro dialog's "Add..." is disabled.
struct KeysPageServices
{
    // The command table's name of an id; empty when not in the table.
    std::function<std::string(int32_t command)> commandName;
    // The command table's category number of an id; -1 when not in the table.
    std::function<int(int32_t command)> commandCategory;
    // Fills the key; false when cancelled or no key.
    std::function<bool(platform::View* owner, LKey* key)> captureKey;
    // "Add Commands": appends the chosen ids; true on OK.
    std::function<bool(platform::View* owner, std::vector<int32_t>* commands)> pickCommands;
    // Where "keys.dat" is written.
    std::string keysFilePath;
};

// The category heading of the built-in rows.
const char* ShortcutCategoryName(int category);
// The macro's command names joined by "->".
std::string MacroCommandsText(const LKRMacroKeys& macro, const KeysPageServices& services);
// The key code is held by a macro of the list (other than `except`) or by a
// built-in shortcut.
bool IsMacroKeyTaken(uint32_t code, const std::vector<LKRMacroKeys>& macros, const LKeyToCommandMap* builtins,
                     size_t builtinCount, const LKRMacroKeys* except = nullptr);

// One row of the page's list, column by column; the last column is the
// macro's index in the page's list ("-1" for built-in rows).
using KeysPageRow = std::vector<std::string>;
// The rows of the list in their shown order.
std::vector<KeysPageRow> BuildKeysPageRows(const std::vector<LKRMacroKeys>& macros,
                                           const LKeyToCommandMap* builtins, size_t builtinCount,
                                           bool withBuiltins, const KeysPageServices& services);

class KRKeysOptionsPage : public KROptionsPage, public LListViewSorter
{
public:
    KRKeysOptionsPage(std::vector<LKRMacroKeys> copy, KRMacroKeysManager* manager,
                      const LKeyToCommandMap* builtins, size_t builtinCount, KeysPageServices services);

    using LPropertyPage::Create;
    void Create() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    int Compare(const char* textA, const char* textB) override;

    void BuildControls(int x, int y) override { Build(this, x, y, false); }
    // The page on its own (tests): 588 x 507, "Keys", Build.
    static LDialogGenData Record();
    static void Build(LWindow* window, int x, int y, bool buttons);

    void FillList();
    // The macro index of a row; -1 for built-in rows or no row.
    int MacroIndexOfRow(int32_t row) const;
    void AddMacro();
    void ChangeMacro();
    void DeleteMacros();

    std::vector<LKRMacroKeys> macros;
    KRMacroKeysManager* manager;
    const LKeyToCommandMap* builtins;
    size_t builtinCount;
    KeysPageServices services;
    bool withBuiltins;

private:
    void ShowDuplicate();
    int Ask(const char* text, const char* title, const char* first, const char* second);
};

// "Select Keys/Macros": edits one macro against the page's list and the
// built-in shortcuts.
class KRMacroKeysDialog : public LLayoutWindow
{
public:
    KRMacroKeysDialog(LKRMacroKeys* macro, const std::vector<LKRMacroKeys>* macros,
                      const LKeyToCommandMap* builtins, size_t builtinCount,
                      const KeysPageServices* services);

    void Create() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;

    static LDialogGenData Record();
    static void BuildControls(LWindow* window, int x, int y, bool buttons);
    bool Run(platform::View* ownerView);

    void FillCommands();
    void ChangeKey();
    void AddCommands();
    void RemoveCommands();

    LKRMacroKeys* macro;
    const std::vector<LKRMacroKeys>* macros;
    const LKeyToCommandMap* builtins;
    size_t builtinCount;
    const KeysPageServices* services;
};
