// The Keys page, its list of macros and built-in shortcuts, and the macro
// dialog.

#include "editor/furniture/menus/keys_page.h"

#include "core/settings/feature_flags.h"
#include "core/text/formatter.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/dialogs/key_capture_dialog.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/menus/menu.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Tested once per run.
bool BuiltinRowsShown()
{
    // The answer is fixed at the first call. Build picks the column set from it and the page's
    // constructor picks the row shape, so both must see the same value or cells would land under
    // the wrong headings.
    static const bool on = IsFeatureVariantOn("Zv0i");
    return on;
}

// Column order must match the cells BuildKeysPageRows makes. The "Index Number" cell holds a
// macro's position as text; MacroIndexOfRow reads it as column 3 here and as column 2 in the plain
// set. The null name ends the table.
const LVColDynamicGlobal kColumnsWithType[] = {
    {"Type", 20, 0, false},        {"Keys", 10, 0, false}, {"Macros", 20, 0, true},
    {"Index Number", 0, 0, false}, {nullptr, 0, 0, false},
};
const LVColDynamicGlobal kColumnsPlain[] = {
    {"Keys", 20, 0, false},
    {"Macros", 10, 0, true},
    {"Index Number", 0, 0, false},
    {nullptr, 0, 0, false},
};
const LVColDynamicGlobal kCommandColumn[] = {
    {"Command", 20, 0, true},
    {nullptr, 0, 0, false},
};

// The buffer starts zeroed, so a key for which nothing is written gives an empty string.
std::string KeyText(LKey key)
{
    char text[kMenuTitleSize] = {};
    FormatShortcutText(key, text);
    return text;
}

// Without a name callback a command has an empty name, and rows are still made for it.
std::string NameOf(int32_t command, const KeysPageServices& services)
{
    return services.commandName ? services.commandName(command) : std::string();
}

// A capture function in the services takes the place of the key dialog. Callers treat false as a
// cancel and leave the key they had alone.
bool CaptureKey(platform::View* owner, const KeysPageServices& services, LKey* key)
{
    if (services.captureKey)
        return services.captureKey(owner, key);
    return CaptureKeyCombination(owner, key);
}

void ShowMessage(platform::View* owner, const char* text, const char* title)
{
    LMessageBox box(owner, text, title);
    box.Show();
}

} // namespace

// Category 8 has no heading of its own and falls to "Undefined", as does the -1 that
// BuildKeysPageRows passes when there is no category callback.
const char* ShortcutCategoryName(int category)
{
    switch (category) {
    case 0:
        return "File Operations";
    case 1:
        return "Play Operations";
    case 2:
        return "Move and Select Operations";
    case 3:
        return "Edit Operations";
    case 4:
        return "Zoom Operations";
    case 5:
        return "Bookmarks and Regions";
    case 6:
        return "Fade Operations";
    case 7:
        return "Effects";
    case 9:
        return "Help";
    default:
        return "Undefined";
    }
}

// The arrow goes before every command but the first: commands named A, B and C give "A->B->C", one
// command gives just its name, and an empty macro gives an empty string.
std::string MacroCommandsText(const LKRMacroKeys& macro, const KeysPageServices& services)
{
    std::string text;
    for (size_t i = 0; i < macro.commands.size(); ++i) {
        if (i)
            text += "->";
        text += NameOf(macro.commands[i], services);
    }
    return text;
}

// Keys are compared by code alone. The exception is matched by address, so it must point at an
// element of this same vector; a copy of the macro would not be skipped. A null built-in table
// limits the test to the user's macros.
bool IsMacroKeyTaken(uint32_t code, const std::vector<LKRMacroKeys>& macros, const LKeyToCommandMap* builtins,
                     size_t builtinCount, const LKRMacroKeys* except)
{
    for (const LKRMacroKeys& m : macros)
        if (&m != except && m.key.code == code)
            return true;
    for (size_t i = 0; builtins && i < builtinCount; ++i)
        if (builtins[i].key.code == code)
            return true;
    return false;
}

// Rows have four cells with built-ins and three without, and the last cell is the macro's index in
// the vector, or -1 for a row that is not a macro. The index is written before sorting, so a row
// still leads back to its macro wherever it ends up.
std::vector<KeysPageRow> BuildKeysPageRows(const std::vector<LKRMacroKeys>& macros,
                                           const LKeyToCommandMap* builtins, size_t builtinCount,
                                           bool withBuiltins, const KeysPageServices& services)
{
    std::vector<KeysPageRow> rows;
    for (size_t i = 0; i < macros.size(); ++i) {
        KeysPageRow row;
        if (withBuiltins)
            row.push_back("Custom");
        row.push_back(KeyText(macros[i].key));
        row.push_back(MacroCommandsText(macros[i], services));
        row.push_back(std::to_string(i));
        rows.push_back(std::move(row));
    }
    if (withBuiltins) {
        // A null table only skips this loop; the three fixed mouse and Alt rows below are added
        // whenever built-ins are shown.
        for (size_t i = 0; builtins && i < builtinCount; ++i) {
            const int category =
                services.commandCategory ? services.commandCategory(builtins[i].command) : -1;
            rows.push_back({ShortcutCategoryName(category), KeyText(builtins[i].key),
                            NameOf(builtins[i].command, services), "-1"});
        }
        rows.push_back({"File Operations", "Alt", "Show Full Menu", "-1"});
        rows.push_back({"Move and Select Operations", "Ctrl+Drag", "Copy, Drag, and Paste", "-1"});
        rows.push_back({"Move and Select Operations", "Ctrl+Shift+Drag", "Cut, Drag, and Paste", "-1"});
    }
    // By the first column; rows of one heading keep their order.
    std::stable_sort(rows.begin(), rows.end(), [](const KeysPageRow& a, const KeysPageRow& b) {
        // With built-ins the first cell is the heading, so "Custom" rows come after "Bookmarks and
        // Regions" and before "Edit Operations". Without them it is the key text, so macros are
        // ordered by key.
        return strcasecmp(a[0].c_str(), b[0].c_str()) < 0;
    });
    return rows;
}

// ---- the page

KRKeysOptionsPage::KRKeysOptionsPage(std::vector<LKRMacroKeys> copy, KRMacroKeysManager* manager,
                                     const LKeyToCommandMap* builtins, size_t builtinCount,
                                     KeysPageServices services)
    : KROptionsPage(kOptionsKeysPage), macros(std::move(copy)), manager(manager), builtins(builtins), builtinCount(builtinCount),
      services(std::move(services)), withBuiltins(BuiltinRowsShown())
{
}

LDialogGenData KRKeysOptionsPage::Record()
{
    LDialogGenData record;
    SetDialogGenData(&record, kKeysPageWidth, kKeysPageHeight, "Keys", false, Build);
    return record;
}

// Works from the window it is handed, not from a page's fields, which is why it asks
// BuiltinRowsShown again instead of reading withBuiltins. Rows are added later by Create.
// Positions are offsets from x and y.
void KRKeysOptionsPage::Build(LWindow* w, int x, int y, bool)
{
    if (!w)
        return;
    ApplyDarkTheme(w);
    LTextStatic::CreateAt(w, kKeysTitleId, "User Assigned Keys / Macros", {}, x + 18, y + 14, 552, 21);
    LListFlags flags;
    flags.sortableHeader = true;
    LListView::CreateAt(w, kKeysListId, flags, BuiltinRowsShown() ? kColumnsWithType : kColumnsPlain, nullptr,
                        x + 18, y + 40, 552, 425);
    LButton::CreatePushButtonAt(w, kKeysAddId, "Add...", x + 18, y + 475, 180, 21);
    LButton::CreatePushButtonAt(w, kKeysChangeId, "Change...", x + 204, y + 475, 180, 21);
    LButton::CreatePushButtonAt(w, kKeysDeleteId, "Delete...", x + 390, y + 475, 180, 21);
}

void KRKeysOptionsPage::Create()
{
    if (!view)
        return;
    // The page itself is the list's sorter: sorting by a header goes through Compare.
    if (LCocoaListViewManager* m = LListView::Manager(view.get(), kKeysListId))
        m->pSorter = this;
    FillList();
    // Attached after the first fill, so selection changes reach UpdateControls through OnCommand
    // only once the rows are in place.
    LListView::SetSelectionChangeCommand(this, kKeysListId, kKeysSelectionCommand);
}

// Ignores case like the sort in BuildKeysPageRows. A null cell counts as empty text and so sorts
// first.
int KRKeysOptionsPage::Compare(const char* a, const char* b)
{
    return strcasecmp(a ? a : "", b ? b : "");
}

// Rebuilds every row from the macros. It must run after each change to them, because the index
// cells are positions in the vector: after a removal, an old cell could name a different macro.
void KRKeysOptionsPage::FillList()
{
    if (!view)
        return;
    platform::View* v = view.get();
    LListView::DeleteAllRows(v, kKeysListId);
    for (const KeysPageRow& row : BuildKeysPageRows(macros, builtins, builtinCount, withBuiltins, services)) {
        // The cells are passed as a list ended by a null pointer, so each row shape needs its own
        // call.
        if (row.size() == 4)
            LListView::AddRow(this, kKeysListId, row[0].c_str(), row[1].c_str(), row[2].c_str(),
                              row[3].c_str(), nullptr);
        else
            LListView::AddRow(this, kKeysListId, row[0].c_str(), row[1].c_str(), row[2].c_str(), nullptr);
    }
    LListView::EndUpdates(this, kKeysListId);
}

// Goes through the row's index cell because the list's order is not the vector's order. The result
// is -1 for no row, an empty cell, a built-in row or an index past the end: with three macros, "2"
// gives 2 while "3" and "-1" give -1.
int KRKeysOptionsPage::MacroIndexOfRow(int32_t row) const
{
    if (!view || row < 0)
        return -1;
    char text[260] = {};
    LListView::GetItemTextAt(view.get(), kKeysListId, row, withBuiltins ? 3 : 2, text);
    if (!text[0])
        return -1;
    const long index = strtol(text, nullptr, 10);
    return index >= 0 && size_t(index) < macros.size() ? int(index) : -1;
}

void KRKeysOptionsPage::UpdateControls()
{
    if (!view)
        return;
    platform::View* v = view.get();
    // Only the first selected row decides whether the selection counts as macros. If it is a
    // built-in row the count becomes 0 and both buttons go off. Otherwise one selected row enables
    // both, and three enable Delete alone.
    int n = LListView::GetSelectedCount(v, kKeysListId);
    if (MacroIndexOfRow(LListView::GetFirstSelectedRow(v, kKeysListId)) < 0)
        n = 0;
    LControl::Enable(this, kKeysChangeId, n == 1);
    LControl::Enable(this, kKeysDeleteId, n >= 1);
}

void KRKeysOptionsPage::ShowDuplicate()
{
    ShowMessage(view.get(), kDuplicatedKeyText, kDuplicatedKeyTitle);
}

// The captions are cut to fit the box's fixed buffers. The box's result is passed on, and
// DeleteMacros goes ahead only on 1.
int KRKeysOptionsPage::Ask(const char* text, const char* title, const char* first, const char* second)
{
    LMessageBox box(view.get(), text, title);
    snprintf(box.button1, sizeof box.button1, "%s", first);
    snprintf(box.button2, sizeof box.button2, "%s", second);
    return box.Show();
}

// The new macro stays in a local until every check has passed, so leaving at any step keeps the
// page's list as it was.
void KRKeysOptionsPage::AddMacro()
{
    LKRMacroKeys macro;
    if (!CaptureKey(view.get(), services, &macro.key))
        return;
    // Asks again until the key is free among both the macros and the built-ins, or the user
    // cancels.
    while (IsMacroKeyTaken(macro.key.code, macros, builtins, builtinCount)) {
        ShowDuplicate();
        if (!CaptureKey(view.get(), services, &macro.key))
            return;
    }
    // The dialog edits the local macro in place and reads the page's list through a pointer, so
    // the list may only be changed after Run returns.
    KRMacroKeysDialog dialog(&macro, &macros, builtins, builtinCount, &services);
    if (!dialog.Run(view.get()))
        return;
    // The dialog can change the key, so it is tested again before the macro joins the list, this
    // time against the user's macros alone.
    if (IsMacroKeyTaken(macro.key.code, macros, nullptr, 0)) {
        ShowDuplicate();
        return;
    }
    if (macro.commands.empty()) {
        ShowMessage(view.get(), "No command is linked to this key.", kCommandEmptyTitle);
        return;
    }
    macros.push_back(std::move(macro));
    FillList();
    UpdateControls();
}

void KRKeysOptionsPage::ChangeMacro()
{
    if (!view || LListView::GetSelectedCount(view.get(), kKeysListId) != 1)
        return;
    const int index = MacroIndexOfRow(LListView::GetFirstSelectedRow(view.get(), kKeysListId));
    if (index < 0)
        return;
    // The dialog works on a copy, so a cancel or a duplicate key leaves the stored macro
    // untouched.
    LKRMacroKeys copy = macros[size_t(index)];
    KRMacroKeysDialog dialog(&copy, &macros, builtins, builtinCount, &services);
    if (dialog.Run(view.get())) {
        // The exception is the element in the list, not the copy. Without it a macro whose key was
        // left alone would be found as its own duplicate.
        if (IsMacroKeyTaken(copy.key.code, macros, nullptr, 0, &macros[size_t(index)]))
            ShowDuplicate();
        else
            macros[size_t(index)] = std::move(copy);
    }
    FillList();
    UpdateControls();
}

void KRKeysOptionsPage::DeleteMacros()
{
    if (!view)
        return;
    if (Ask("Remove selected key(s)?", "Confirm Remove", "Remove", "Cancel") != 1)
        return;
    std::vector<int> doomed;
    {
        // All indices are collected before anything is erased, since they are read from the rows
        // and FillList replaces those.
        LListViewSelectionIterator it(view.get(), kKeysListId);
        for (size_t i = 0; it.selected && i < it.selected->size(); ++i) {
            it.position = int32_t(i);
            const int index = MacroIndexOfRow(it.Row());
            // Built-in rows in a mixed selection give -1 and are passed over, so only macros are
            // removed.
            if (index >= 0)
                doomed.push_back(index);
        }
        it.position = -1;
    }
    // From the back, so the indices still name the same macros.
    std::sort(doomed.begin(), doomed.end());
    // An index listed twice would erase a second, unrelated macro, so duplicates are dropped;
    // unique needs the sorted order for that.
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    // With 1 and 3 selected, 3 goes first and 1 still fits. The other way round, the macro at 3
    // would have moved to 2 by the time its turn came.
    for (auto i = doomed.rbegin(); i != doomed.rend(); ++i)
        macros.erase(macros.begin() + *i);
    FillList();
    UpdateControls();
}

void KRKeysOptionsPage::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case kKeysAddId:
        AddMacro();
        break;
    case kKeysChangeId:
        ChangeMacro();
        break;
    case kKeysDeleteId:
        DeleteMacros();
        break;
    case kKeysSelectionCommand:
        UpdateControls();
        break;
    default:
        KROptionsPage::OnCommand(command, extraDetail);
        break;
    }
}

bool KRKeysOptionsPage::OnOK()
{
    // Written first: a file that cannot be replaced keeps the old macros
    // everywhere, on disk and in the running window.
    if (!WriteMacroKeysFile(services.keysFilePath.c_str(), macros)) {
        ShowMessage(
            view.get(),
            "Klangor Audio Editor cannot open this file. The file does not exist or may be corrupted.",
            "File Error");
        // Returns before the manager is touched, and the page keeps its edited macros.
        return false;
    }
    // Without a manager the macros are only written to the file.
    if (manager) {
        // Confirmed from inside a macro: it stops after its current command.
        // The running loop holds its own copy of the commands, so the list
        // can go now.
        if (manager->state == 1)
            manager->state = 2;
        manager->macros = std::move(macros);
        // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
        macros.clear();
    }
    return true;
}

// ---- the macro dialog

KRMacroKeysDialog::KRMacroKeysDialog(LKRMacroKeys* macro, const std::vector<LKRMacroKeys>* macros,
                                     const LKeyToCommandMap* builtins, size_t builtinCount,
                                     const KeysPageServices* services)
    : macro(macro), macros(macros), builtins(builtins), builtinCount(builtinCount), services(services)
{
}

LDialogGenData KRMacroKeysDialog::Record()
{
    LDialogGenData record;
    SetDialogGenData(&record, 480, 309, "Select Keys/Macros", true, BuildControls);
    return record;
}

// The button row is optional: when buttons is false only the key and macro groups are made,
// without Help, OK and Cancel.
void KRMacroKeysDialog::BuildControls(LWindow* w, int x, int y, bool buttons)
{
    if (!w)
        return;
    ApplyDarkTheme(w);
    LGroup::CreateAt(w, kMacroKeyGroupId, "Key Combination", x + 18, y + 14, 444, 62);
    LTextInput::CreateAt(w, kMacroKeyTextId, kTextInputReadOnly, x + 30, y + 40, 322);
    LButton::CreatePushButtonAt(w, kMacroKeyChangeId, "Change...", x + 360, y + 40, 88, 21);
    LGroup::CreateAt(w, kMacroGroupId, "Macros", x + 18, y + 86, 444, 176);
    LListFlags flags;
    LListView::CreateAt(w, kMacroListId, flags, kCommandColumn, nullptr, x + 30, y + 112, 242, 136);
    LSeparator::CreateAt(w, kMacroSeparatorId, x + 280, y + 112, 1, 136);
    LButton::CreatePushButtonAt(w, kMacroAddId, "Add...", x + 288, y + 112, 160, 21);
    LButton::CreatePushButtonAt(w, kMacroRemoveId, "Remove", x + 288, y + 144, 160, 21);
    if (!buttons)
        return;
    LButton::CreatePushButtonAt(w, kCmdHelp, "", x + 18, y + 272, 21, 21);
    LButton::CreatePushButtonAt(w, kCmdOK, "OK", x + 362, y + 272, 100, 21);
    LButton::CreatePushButtonAt(w, kCmdCancel, "Cancel", x + 248, y + 272, 100, 21);
    if (w->view) {
        LButton::SetCancelKey(w->view.get());
        LButton::SetDefaultKey(w->view.get(), kCmdOK);
    }
}

// The edits go straight into the caller's macro while the dialog runs, so the caller passes a
// scratch copy and uses it only when this returns true.
bool KRMacroKeysDialog::Run(platform::View* ownerView)
{
    return RunDialog(ownerView, Record());
}

void KRMacroKeysDialog::Create()
{
    if (!view)
        return;
    LTextField::SetText(this, kMacroKeyTextId, KeyText(macro->key).c_str());
    FillCommands();
    LListView::SetSelectionChangeCommand(this, kMacroListId, kKeysSelectionCommand);
    // Commands come only from the picker.
    LControl::Enable(this, kMacroAddId, bool(services->pickCommands));
    LControl::SetFocus(this, kMacroKeyChangeId);
}

// Shows the commands in the order the macro holds them. Each row also carries its command number,
// so RemoveCommands need not work back from the name, which may be empty or shared.
void KRMacroKeysDialog::FillCommands()
{
    if (!view)
        return;
    LListView::DeleteAllRows(view.get(), kMacroListId);
    for (int32_t command : macro->commands) {
        const std::string name = NameOf(command, *services);
        const int32_t row = LListView::AddRow(this, kMacroListId, name.c_str(), nullptr);
        // The step through uint32_t keeps a negative number from filling the upper half: -1 is
        // stored as 0xFFFFFFFF, and the cast to int32_t in RemoveCommands gives -1 back.
        if (row >= 0)
            LListView::SetItemData(view.get(), kMacroListId, row, uint64_t(uint32_t(command)));
    }
    LListView::EndUpdates(this, kMacroListId);
}

void KRMacroKeysDialog::UpdateControls()
{
    if (view)
        LControl::Enable(this, kMacroRemoveId, LListView::GetSelectedCount(view.get(), kMacroListId) > 0);
}

// A taken key is reported and dropped, and the macro keeps its old one. Unlike AddMacro this does
// not ask again; the user presses Change once more.
void KRMacroKeysDialog::ChangeKey()
{
    LKey key;
    if (!CaptureKey(view.get(), *services, &key))
        return;
    if (IsMacroKeyTaken(key.code, *macros, builtins, builtinCount)) {
        ShowMessage(view.get(), kDuplicatedKeyText, kDuplicatedKeyTitle);
        return;
    }
    macro->key = key;
    LTextField::SetText(this, kMacroKeyTextId, KeyText(key).c_str());
}

void KRMacroKeysDialog::AddCommands()
{
    if (!services->pickCommands)
        return;
    // The picker starts from a copy of the present commands and its result replaces the whole
    // list, so a cancelled pick changes nothing.
    std::vector<int32_t> picked = macro->commands;
    if (!services->pickCommands(view.get(), &picked))
        return;
    // The file holds at most 255 commands a macro; the rest are not taken.
    if (picked.size() > kMaxMacroCommands)
        picked.resize(kMaxMacroCommands);
    // A pick of 300 commands arrives here as its first 255.
    macro->commands = std::move(picked);
    FillCommands();
    UpdateControls();
}

void KRMacroKeysDialog::RemoveCommands()
{
    if (!view)
        return;
    // The numbers are gathered while the rows still stand, because FillCommands deletes the rows
    // along with their data.
    std::vector<int32_t> ids;
    {
        LListViewSelectionIterator it(view.get(), kMacroListId);
        for (size_t i = 0; it.selected && i < it.selected->size(); ++i) {
            it.position = int32_t(i);
            if (it.Row() >= 0)
                ids.push_back(int32_t(LListView::GetItemData(view.get(), kMacroListId, it.Row())));
        }
        it.position = -1;
    }
    for (int32_t id : ids) {
        auto found = std::find(macro->commands.begin(), macro->commands.end(), id);
        if (found != macro->commands.end())
            macro->commands.erase(found);
    }
    FillCommands();
    UpdateControls();
}

void KRMacroKeysDialog::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case kMacroKeyChangeId:
        ChangeKey();
        break;
    case kMacroAddId:
        AddCommands();
        break;
    case kMacroRemoveId:
        RemoveCommands();
        break;
    // The page uses this same command number for its own list; the two do not mix because each
    // window handles it in its own OnCommand.
    case kKeysSelectionCommand:
        UpdateControls();
        break;
    default:
        LLayoutWindow::OnCommand(command, extraDetail);
        break;
    }
}

// Refuses OK while the macro has no commands. The key is not tested here: ChangeKey checks a new
// one as it is chosen, and the page checks again after Run.
bool KRMacroKeysDialog::OnOK()
{
    if (macro->commands.empty()) {
        ShowMessage(view.get(), "Please add at least one macro command to this key.", kCommandEmptyTitle);
        return false;
    }
    return true;
}

void KRMacroKeysDialog::ShowHelp()
{
    OpenHelpTopic("macroskeys");
}
