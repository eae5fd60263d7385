/*
 * Runs the window in which a chain of effects is put together: a tree of available effects, a list
 * of applied ones, a settings pane and a button bar. The panels hold no chain logic; they send
 * commands to the dialog, whose OnCommand and OnMessage change the linked chain. Adding, removing
 * and moving change the chain first and then have RebuildList make the rows from it. Tree rows
 * carry one running index over prototypes, VST entries and Audio Unit entries, so Fill must run
 * again whenever one of those lists changes. Guard flags mark the changes the code makes to its
 * own controls, so they are not taken for the user's.
 */
#include "effects/plugins/chain/effect_chain_dialog.h"

#include "audio/stream/sound_process.h"
#include "core/formats/rounding.h"
#include "core/settings/feature_flags.h"
#include "core/settings/usage_counter.h"
#include "core/threads/task_context.h"
#include "effects/plugins/audio_unit_entry.h"
#include "effects/plugins/chain/effect_chain_file.h"
#include "effects/plugins/chain/effect_settings_pane.h"
#include "effects/plugins/chain/plugin_lists.h"
#include "effects/plugins/host/sound_plugin.h"
#include "effects/plugins/host/vst_search.h"
#include "effects/processors/effect_registry.h"
#include "effects/processors/sound_process_multi.h"
#include "toolkit/controls/tree_view.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr int32_t kHelpCommand = kCmdHelp;
constexpr int32_t kHelpButtonId = FourCharCode("plha");
constexpr int32_t kCancelCommand = kCmdCancel;
constexpr uint32_t kFirstScanTimer = 1;
// Type ids from here up belong to plug-in entries; lower ids are the program's own effects.
constexpr int32_t kFirstPluginTypeId = 16384;
constexpr int32_t kVSTTypeId = 32767;
constexpr size_t kFolderNameLimit = 259;
constexpr const char* kAddTip = "Please select an effect to add";

std::string NameOf(const LSoundProcess* effect)
{
    return SoundProcessName(effect);
}

bool IsPluginEntry(const LSoundProcess* effect)
{
    // Null counts as not being a plug-in.
    return effect && effect->GetTypeId() >= kFirstPluginTypeId;
}

// The rows of the chain's list: what a row shows for an effect.
std::string RowText(const LSoundProcess* effect)
{
    const std::string name = NameOf(effect);
    if (effect->IsUsable())
        return name;
    // An entry that cannot be used still gets a readable row: "Echo" becomes "Echo (not
    // available)", and one without a name becomes "Plug-in (not available)".
    return (name.empty() ? std::string("Plug-in") : name) + " (not available)";
}

// The array is handed over without a length, so the row with the null title ends it.
const LVColDynamicGlobal kAppliedColumns[] = {
    {"Applied Effects", 16, 0, true},
    {nullptr, 0, 0, false},
};

struct PrototypeRow
{
    int32_t type;
};

// The tree's order of the program's own effects.
constexpr int32_t kPrototypeTypes[] = {28, 1,  14, 4,  2,  5, 3,  27, 8,  7,
                                       29, 19, 20, 21, 22, 6, 15, 10, 11, 12};

// Ties an effect type to the counter raised and the message sent when such an effect is added to a
// chain.
struct UsageRow
{
    int32_t type;
    const char* counter;
    int32_t message;
};

constexpr UsageRow kUsage[] = {
    {1, "MEWAmp", 7900},
    {2, "MEWComp", 7901},
    {3, "MEWEcho", 7902},
    {4, "MEWChrus", 7903},
    {5, "MEWDstr", 7904},
    {6, "MEWHpass", 7905},
    {7, "MEWFlangr", 7906},
    {8, "MEWRevrb", 7907},
    {9, "MEWPtLstEQ", 7908},
    {10, "MEWParEQ", 7909},
    {11, "MEWGrphEQ", 7910},
    {12, "MEWPtLnEQ", 7911},
    {13, "MEWPtchSpd", 7915},
    {14, "MEWPtch", 7914},
    {15, "MEWLPass", 7916},
    {16, "MEWEQSmpl", 7917},
    {17, "MEWEQSmpl3Bnd", 7918},
    {19, "MEWTrem", 7919},
    {20, "MEWVib", 7920},
    {21, "MEWDpler", 7921},
    {22, "MEWWahWah", 7922},
    {23, "MEWPtLnComp", 7912},
    {24, "MEWVoicPtch", 7913},
    {27, "MEWPhasr", 7923},
    {28, "MEWAMRad", 7924},
    {29, "MEWTel", 7925},
    {30, "MEWNoisGat", 7926},
    {31, "MEWMNoisGt", 7927},
    {32, "MEWClckPp", 7928},
    {33, "MEWDeesr", 7929},
    // The separate-channel amplify reports with the de-esser's message.
    {39, "MEWAmpmul", 7929},
    {40, "MEWDelay", 7932},
};

// One folder of the scan: its progress runs from start up to 0.75.
class FolderTask : public LSubTaskContext
{
public:
    // The second number is a span and not an end: a folder that starts at 0.5 gets 0.25, so it
    // finishes at 0.75.
    FolderTask(LTaskContext* parent, double start) : LSubTaskContext(parent, start, 0.75 - start) {}
};

} // namespace

ChainUsage ChainUsageForType(int32_t type)
{
    for (const UsageRow& row : kUsage)
        if (row.type == type)
            return {row.counter, row.message};
    // A type without a row gives an empty counter and message 0; CountUse tests for both and then
    // does nothing.
    return {"", 0};
}

std::vector<int32_t> ChainPrototypeTypes()
{
    return std::vector<int32_t>(std::begin(kPrototypeTypes), std::end(kPrototypeTypes));
}

// ---- the VST folder scan ----

uint32_t ScanVSTFolderList(LTaskContext* task, platform::View* owner, const std::string& folders,
                           std::vector<std::string>* unsupported)
{
    // Set for the length of the scan and set back to 0 after the loop. The loop is left by break
    // and not by return, so that reset and the saving of the list are reached on cancel too.
    SetValidatorWindow(uint64_t(reinterpret_cast<uintptr_t>(owner)));
    uint32_t result = 0;
    size_t at = 0;
    // Uses <= because at is one past the last separator. For "a;b" the ends are 1 and 3, so at
    // goes 0, 2, 4, and 4 is beyond the size of 3.
    for (int k = 0; at <= folders.size(); ++k) {
        // find gives npos when no separator is left, and min turns that into the end of the text.
        const size_t end = std::min(folders.find(';', at), folders.size());
        std::string folder = folders.substr(at, end - at);
        at = end + 1;
        if (folder.size() > kFolderNameLimit)
            folder.resize(kFolderNameLimit);
        // An empty name ends the list, which also covers an empty text and a separator at the very
        // end.
        if (folder.empty())
            break;
        // The start rises with the folder number but stays below 0.75 for any number of folders:
        // 0, then 0.375, 0.5 and 0.5625.
        const double start = k * 0.75 / (k + 1);
        if (task)
            task->SetProgress(start);
        if (task && task->IsCancelled()) {
            result = 1;
            break;
        }
        FolderTask folderTask(task ? task : nullptr, start);
        VSTSearchRequest request;
        request.path = folder;
        request.recurse = false;
        // Hits go straight into the program's shared list, so what was found before a cancel stays
        // in it.
        request.plugins = &ProgramVSTList();
        request.unsupported = unsupported;
        // Without a task the search gets an empty context instead, so it has one to work with in
        // either case.
        LNullTaskContext none;
        if (SearchVSTFolderTree(task ? static_cast<LTaskContext*>(&folderTask) : &none, request) == 1) {
            result = 1;
            break;
        }
    }
    SetValidatorWindow(0);
    // Stored after a cancelled scan as well, so the stored list matches the one in memory.
    WriteVSTList(ProgramVSTList(), kVSTListSection);
    return result;
}

void ScanVSTFolders(platform::View* owner, const std::string& folders, std::vector<std::string>* unsupported)
{
    // Returns the scan's own result, 0 or 1; -1 is kept for the case in which the scan did not
    // run.
    const int status = RunFunctionWithProgress(
        nullptr, owner, "Searching VST Plugins",
        [&](LTaskContext* task) { return int(ScanVSTFolderList(task, owner, folders, unsupported)); }, -1);
    // A window that could not be made still stores the list it had.
    if (status == -1) {
        SetValidatorWindow(0);
        WriteVSTList(ProgramVSTList(), kVSTListSection);
    }
}

// ---- the tree of effects ----

EffectListPanel::~EffectListPanel()
{
    // The timer and the window go while this is still a whole EffectListPanel, so virtual calls
    // made during the teardown reach this class.
    KillAllTimers();
    if (IsAlive())
        DestroyWindow();
    DestroyPrototypes();
}

void EffectListPanel::DestroyPrototypes()
{
    for (LSoundProcess* p : prototypes)
        delete p;
    // Cleared after the deletes, because OnDestroy and the destructor both come here and the
    // second pass must find nothing.
    prototypes.clear();
}

void EffectListPanel::Create()
{
    const LTreeFlags flags = 0;
    LTreeView::Create(this, kChainTreeId, &flags);
    LTreeView::InitManager(this, kChainTreeId);
    if (LCocoaTreeViewManager* tree = LTreeView::Manager(view.get(), kChainTreeId)) {
        // The tree reports a double click, a click and a selection change as three separate
        // commands, which OnCommand below filters before passing them to the parent.
        tree->setDoubleClickCommand(kChainTreeDoubleClick);
        tree->setClickCommand(kChainTreeClick);
    }
    LTreeView::SetSelectionChangeCommand(view.get(), kChainTreeId, kChainTreeSelection);
    // A stored list, even an empty one, was searched already: searching the
    // folders again each time a window opens would cost minutes every time.
    if (!ProgramVSTList().empty() || SettingsSectionExists(kVSTListSection))
        Fill();
    else
        SetTimer(kFirstScanTimer, 0); // the first scan runs once the window shows
}

void EffectListPanel::OnTimer(uint32_t id)
{
    if (id != kFirstScanTimer)
        return;
    // The timer is meant to fire once, so it is stopped before the scan, which can take long.
    KillTimer(kFirstScanTimer);
    // The parent's view is preferred as the owner of the progress window; the panel's own view
    // serves when there is no parent.
    ScanVSTFolders(parent ? parent->view.get() : view.get(), vstFolders);
    Fill();
}

void EffectListPanel::OnDestroy()
{
    KillAllTimers();
    // These point at nodes of the tree, which goes away with the window.
    builtInGroup = vstGroup = audioUnitGroup = nullptr;
    DestroyPrototypes();
    LEmbeddedWindow::OnDestroy();
}

void EffectListPanel::OnLayout(int, int, int width, int height)
{
    MoveControl(this, kChainTreeId, 0, 0, width, height);
}

void EffectListPanel::Fill()
{
    LCocoaTreeViewManager* tree = view ? LTreeView::Manager(view.get(), kChainTreeId) : nullptr;
    if (!tree)
        return;
    // Deleting rows can change the selection. While this flag is set OnCommand drops that change,
    // so the dialog does not react to a half-emptied tree.
    clearing = true;
    LTreeView::DeleteAllItems(view.get(), kChainTreeId);
    clearing = false;
    uint64_t index = 0;
    char group[260];
    snprintf(group, sizeof group, "%s Effects", "Klangor");
    // Group rows carry the data 0, the same as the first prototype. The number alone cannot tell
    // them apart, which is why IsGroupSelected compares texts.
    builtInGroup = tree->addItemLast(group, nullptr, -1, 0);
    // The index runs on through the three loops, and AddSelectedEffect takes it apart in the same
    // order. Change both together.
    for (LSoundProcess* p : prototypes)
        tree->addItemLast(NameOf(p).c_str(), builtInGroup, -1, index++);
    vstGroup = tree->addItemLast(kVSTGroupText, nullptr, -1, 0);
    const std::vector<LSoundPluginInfo>& vsts = ProgramVSTList();
    const std::vector<LSoundPluginInfo>& units = ProgramAudioUnitList();
    // An entry without a record still gets a row with an empty name; skipping it would shift the
    // index of every row after it.
    for (const LSoundPluginInfo& info : vsts)
        tree->addItemLast(info.Get() ? info.Get()->GetName() : "", vstGroup, -1, index++);
    // Worked out before the Audio Unit rows are added, since the refresh row must come after them
    // in number. With 20 prototypes, 3 VST entries and 2 units, the VST rows are 20 to 22, the
    // units 23 and 24, and the refresh row 25.
    const uint64_t refreshIndex = index + units.size();
    audioUnitGroup = tree->addItemLast(kAudioUnitGroupText, nullptr, -1, 0);
    for (const LSoundPluginInfo& info : units)
        tree->addItemLast(info.Get() ? info.Get()->GetName() : "", audioUnitGroup, -1, index++);
    // "Refresh VST List" ends the VST group, one past the last entry.
    LTreeNode* lastVST = nullptr;
    // Walks to the last child of the group; lastVST stays null when the group has no entries.
    for (LTreeNode* n = tree->firstChildOfItem(vstGroup); n; n = tree->nextSiblingOfItem(n))
        lastVST = n;
    tree->addItem(kRefreshVSTListText, vstGroup, lastVST, -1, refreshIndex);
    tree->expandItem(builtInGroup);
    tree->expandItem(vstGroup);
    tree->expandItem(audioUnitGroup);
    tree->selectItem(builtInGroup);
}

bool EffectListPanel::Selected(std::string* text, uint64_t* data)
{
    LCocoaTreeViewManager* tree = view ? LTreeView::Manager(view.get(), kChainTreeId) : nullptr;
    LTreeNode* node = tree ? tree->getSelectedItem() : nullptr;
    // Without a view, a tree or a selection the answer is false and the caller's variables are
    // left alone. Either pointer may be null when that value is not wanted.
    if (!node)
        return false;
    char buffer[260] = {};
    tree->getText(buffer, node);
    if (text)
        *text = buffer;
    if (data)
        *data = tree->dataForItem(node);
    return true;
}

bool EffectListPanel::IsPluginGroupSelected()
{
    std::string text;
    if (!Selected(&text, nullptr))
        return false;
    // Compared by text and without regard to case, since group rows have no index of their own.
    return strcasecmp(text.c_str(), kVSTGroupText) == 0 || strcasecmp(text.c_str(), kAudioUnitGroupText) == 0;
}

bool EffectListPanel::IsGroupSelected()
{
    std::string text;
    if (!Selected(&text, nullptr))
        return false;
    LCocoaTreeViewManager* tree = LTreeView::Manager(view.get(), kChainTreeId);
    char group[260] = {};
    // The built-in group's title is read back from the tree, so it need not be built a second time
    // here.
    if (tree && builtInGroup)
        tree->getText(group, builtInGroup);
    return text == group || IsPluginGroupSelected();
}

bool EffectListPanel::PluginGroupsEmpty()
{
    return ProgramVSTList().empty() && ProgramAudioUnitList().empty();
}

void EffectListPanel::Rescan()
{
    // A scan shows a progress window and can last long, so a further request that arrives
    // meanwhile is dropped.
    if (busy)
        return;
    busy = true;
    clearing = true;
    // Lists and rows are emptied together, because the rows' indices refer to the lists. The node
    // pointers below are reset for the same reason.
    ProgramVSTList().clear();
    ProgramAudioUnitList().clear();
    if (view)
        LTreeView::DeleteAllItems(view.get(), kChainTreeId);
    builtInGroup = vstGroup = audioUnitGroup = nullptr;
    clearing = false;
    ScanVSTFolders(parent ? parent->view.get() : view.get(), vstFolders);
    busy = false;
    // The folder scan fills the VST list alone, so the Audio Unit list is rebuilt here, before
    // Fill numbers the rows.
    EnumerateAudioUnits(ProgramAudioUnitList());
    Fill();
}

void EffectListPanel::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case kChainListSelection:
    case kChainTreeDoubleClick:
        if (parent)
            SendCommandToWindow(command, 0, parent);
        return;
    case kChainTreeClick:
        // A click is passed on only when a row is selected, so one on empty space does nothing.
        if (parent && Selected(nullptr, nullptr))
            SendCommandToWindow(command, 0, parent);
        return;
    case kChainTreeSelection:
        // Selection changes caused by emptying the tree stop here.
        if (parent && !clearing)
            SendCommandToWindow(command, 0, parent);
        return;
    default:
        LEmbeddedWindow::OnCommand(command, extraDetail);
    }
}

// ---- the list of applied effects ----

AppliedEffectsPanel::~AppliedEffectsPanel()
{
    if (IsAlive())
        DestroyWindow();
}

void AppliedEffectsPanel::Create()
{
    LListFlags flags;
    LListView::Create(this, kChainListId, flags, kAppliedColumns, "EffectChainAppliedList");
    LListView::SetHasCheckboxColumn(view.get(), kChainListId);
    LListView::SetSelectionChangeCommand(this, kChainListId, kChainListSelection);
    LListView::SetCheckStateChangeCommand(this, kChainListId, kChainListCheck);
    // The panel is its own drag handler: OnBeginDrag notes the row and OnDropRow reports where it
    // went.
    LListView::SetDragHandler(this, kChainListId, this);
}

void AppliedEffectsPanel::OnDestroy()
{
    if (view)
        LListView::Destroy(this, kChainListId);
    LEmbeddedWindow::OnDestroy();
}

void AppliedEffectsPanel::OnLayout(int, int, int width, int height)
{
    LListView::SetRect(this, kChainListId, 0, 0, width, height);
    // The rows fill the scroller's content area; the list does not follow
    // its scroller by itself.
    if (LCocoaListViewImpl* list = LListView::Find(view.get(), kChainListId))
        if (LCustomCocoaScrollView* scroller = list->scrollView()) {
            const platform::Size content = scroller->ContentSize();
            const platform::Rect now = list->Frame();
            if (now.width != content.width || now.height != content.height)
                list->SetFrame({0, 0, content.width, content.height});
        }
}

void AppliedEffectsPanel::OnCommand(int command, int extraDetail)
{
    if (command == kChainListSelection) {
        // The dialog sets this guard while it selects or rebuilds rows itself. Without it those
        // changes would come back as if the user had made them.
        if (!selectionGuard && parent)
            SendCommandToWindow(command, 0, parent);
        return;
    }
    if (command == kChainListCheck) {
        if (!checkGuard && parent)
            SendCommandToWindow(command, 0, parent);
        return;
    }
    LEmbeddedWindow::OnCommand(command, extraDetail);
}

void AppliedEffectsPanel::OnBeginDrag(int32_t)
{
    // The first selected row is the one moved, even when several are selected.
    dragged_ = LListView::GetFirstSelectedRow(view.get(), kChainListId);
}

void AppliedEffectsPanel::OnDropRow(int32_t, int32_t row)
{
    // Goes to the dialog's OnMessage, with the old row and the drop row as its two values, and
    // from there to MoveEffect. The remembered row is cleared afterwards so that a later drop
    // cannot reuse it.
    if (parent && parent->view)
        SendInterWinMessage(parent->view.get(), kChainReordered, dragged_, row);
    dragged_ = -1;
}

// ---- the button bars ----

EffectChainButtonBar::~EffectChainButtonBar()
{
    if (IsAlive())
        DestroyWindow();
}

void EffectChainButtonBar::Create()
{
    controlOwner = this;
    struct Button
    {
        int32_t id;
        const char* text;
        int32_t image;
    };
    static const Button kButtons[] = {
        {kChainRefreshId, "Refresh", 453},        {kChainAddId, "Add Effect", 451},
        {kChainRemoveId, "Remove Effect", 452},   {kChainSaveId, "Save Effect Chain", 454},
        {kChainLoadId, "Load Effect Chain", 455},
    };
    // The feature flag picks the kind of button; ids, titles and the hover border are the same for
    // both.
    const bool images = IsFeatureVariantOn("Ju6f");
    for (const Button& b : kButtons) {
        if (images)
            LButton::CreateCoolTextButton(this, b.id, b.text);
        else
            LButton::CreateCoolButton(this, b.id, b.text);
        LButton::SetBorderOnlyOnHover(this, b.id, true);
    }
    LButtonStyle help;
    help.kind = 3;
    LButton::Create(this, kHelpButtonId, "", help);
    buttonWidth = 0;
    // The widest of the three main buttons sets the common width.
    for (int32_t id : {kChainAddId, kChainRemoveId, kChainRefreshId})
        buttonWidth = std::max(buttonWidth, LButton::GetIdealWidth(this, id));
    // Called last, as the hook through which a derived bar adds its own buttons. The base's are
    // complete by then.
    AddExtraButtons();
}

void EffectChainButtonBar::OnDestroy()
{
    controlOwner = nullptr;
    LEmbeddedWindow::OnDestroy();
}

std::vector<int32_t> EffectChainButtonBar::Order() const
{
    // Extra buttons come first and the help button last, whatever the order in which they were
    // created.
    std::vector<int32_t> order(extraIds);
    for (int32_t id : {int32_t(kChainAddId), int32_t(kChainRemoveId), int32_t(kChainRefreshId),
                       int32_t(kChainSaveId), int32_t(kChainLoadId), kHelpButtonId})
        order.push_back(id);
    return order;
}

std::vector<std::vector<std::pair<int32_t, int>>> EffectChainButtonBar::Rows(int width) const
{
    // Each button as wide as its title wants; a row takes buttons while
    // they fit and the next one starts a new row, so no title is cut.
    const int rowH = RoundHalfAwayFromZero(1.23 * charHeightPixels);
    std::vector<std::vector<std::pair<int32_t, int>>> rows(1);
    int used = 0;
    for (int32_t id : Order()) {
        const int w =
            id == kHelpButtonId ? rowH : LButton::GetIdealWidth(const_cast<EffectChainButtonBar*>(this), id);
        const int cell = w + kButtonGap;
        // A button that alone is wider than the bar still goes into an empty row, so no row stays
        // empty and the loop moves on. With a width of 300 and cells of 120, two fit (240) and the
        // third starts a new row.
        if (!rows.back().empty() && used + cell > width) {
            rows.emplace_back();
            used = 0;
        }
        rows.back().push_back({id, w});
        used += cell;
    }
    return rows;
}

int EffectChainButtonBar::BarHeight(int width) const
{
    const int rows = int(Rows(width).size());
    const int rowH = RoundHalfAwayFromZero(1.23 * charHeightPixels);
    // Margins, rows and the gaps between rows. With a character height of 20 a row is 25, the
    // margins together 24 and a gap 6, so two rows need 24 + 50 + 6 = 80. OnLayout must use the
    // same row and gap sizes, or the rows would not fit the height given here.
    return RoundHalfAwayFromZero(2 * 0.59 * charHeightPixels) + rows * rowH +
           (rows - 1) * RoundHalfAwayFromZero(0.3 * charHeightPixels);
}

void EffectChainButtonBar::OnLayout(int, int, int width, int height)
{
    const std::vector<std::vector<std::pair<int32_t, int>>> rows = Rows(width);
    const int rowH = RoundHalfAwayFromZero(1.23 * charHeightPixels);
    const int rowGap = RoundHalfAwayFromZero(0.3 * charHeightPixels);
    const int n = int(rows.size());
    // Centres the block of rows: two rows of 25 with a gap of 6 take 56, so in a bar of 80 the
    // first starts at 12. A bar that is too low starts at 0.
    int y = std::max(0, (height - (n * rowH + (n - 1) * rowGap)) / 2);
    for (const auto& row : rows) {
        // The room a row leaves is shared out among its cells.
        int64_t total = 0;
        for (const auto& [id, w] : row)
            total += w + kButtonGap;
        // Integer division, so a few pixels may stay free at the right. Three cells that total 270
        // in a width of 300 get 10 more each. A row that is already too wide gets nothing.
        const int extra = total < width ? int((width - total) / int64_t(row.size())) : 0;
        int x = 0;
        for (const auto& [id, w] : row) {
            const int cell = w + kButtonGap + extra;
            // Ordinary buttons grow into the extra room while the help button keeps its size. The
            // second limit cuts a button at the bar's right edge and does not go below 0.
            const int shown = std::min(w + (id == kHelpButtonId ? 0 : extra), std::max(0, width - x));
            MoveControl(this, id, x + (cell - shown) / 2, y, shown, rowH);
            x += cell;
        }
        y += rowH + rowGap;
    }
}

void EffectChainButtonBar::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case kChainAddId:
    case kChainRemoveId:
    case kChainRefreshId:
    case kChainSaveId:
    case kChainLoadId:
        if (parent)
            SendCommandToWindow(command, 0, parent);
        return;
    // The button's own id and the general help command both reach the parent as the help command,
    // so the parent handles a single case.
    case kHelpButtonId:
    case kHelpCommand:
        if (parent)
            SendCommandToWindow(kHelpCommand, 0, parent);
        return;
    default:
        LEmbeddedWindow::OnCommand(command, extraDetail);
    }
}

void EffectChainButtonBar::ShowHelp()
{
    if (parent)
        parent->ShowHelp();
}

void EffectChainActionBar::AddExtraButtons()
{
    // Follows the same flag as the base bar, so the two added buttons look like the rest.
    const bool images = IsFeatureVariantOn("Ju6f");
    for (auto [id, text] : {std::pair<int32_t, const char*>{kChainPlayId, "Play With Effects..."},
                            std::pair<int32_t, const char*>{kChainApplyId, "Apply Effects..."}}) {
        if (images)
            LButton::CreateCoolTextButton(this, id, text);
        else
            LButton::CreateCoolButton(this, id, text);
        LButton::SetBorderOnlyOnHover(this, id, true);
        // Order() reads this list; without the entry the button would exist but get no place in
        // the rows.
        extraIds.push_back(id);
    }
}

void EffectChainActionBar::OnCommand(int command, int extraDetail)
{
    if ((command == kChainPlayId || command == kChainApplyId) && parent)
        SendCommandToWindow(command, 0, parent);
    EffectChainButtonBar::OnCommand(command, extraDetail);
}

void EffectChainActionBar::ShowHelp()
{
    OpenHelpTopic("effectchain");
}

// ---- the window ----

// ---- the panes

void EffectChainPanes::Create()
{
    LSeparator::CreateAt(this, kChainSeparatorId, 0, 0, 10);
}

int EffectChainPanes::StripHeight() const
{
    return RoundHalfAwayFromZero(0.59 * charHeightPixels);
}

void EffectChainPanes::OnLayout(int, int, int width, int height)
{
    const int side = RoundHalfAwayFromZero(1.25 * charWidthPixels);
    // The line is one point thick whatever the display scale: 1 pixel at a factor of 1 and 2 at a
    // factor of 2, but at least 1. Without a view the factor is taken as 1.
    const double s = view ? GetBackingScaleFactor(view.get()) : 1.0;
    const int line = std::max(1, RoundHalfAwayFromZero(s));
    MoveControl(this, kChainSeparatorId, side, std::max(0, (height - line) / 2),
                std::max(0, width - 2 * side), line);
}

// Divides the area above the button bar into three columns with the separator strip beneath them.
// With a character width of 10 the tree takes 0 to 180, the list 180 to 360 and the settings pane
// the rest. In a narrow window the columns are cut from the right, and widths stop at 0.
void EffectChainPanes::LayoutColumns(int width, int height)
{
    EffectChainDialog* d = chainWindow;
    if (!d)
        return;
    const double C = d->charWidthPixels;
    const int strip = StripHeight();
    const int columnH = std::max(0, height - strip);
    const int treeW = RoundHalfAwayFromZero(18 * C), listW = RoundHalfAwayFromZero(18 * C);
    // Each column lays its own controls out at its new size.
    auto place = [](LEmbeddedWindow& pane, int x, int y, int w, int h) {
        pane.SetRect(x, y, w, h);
        pane.OnLayout(0, 0, w, h);
    };
    place(d->effectList, 0, 0, std::min(treeW, width), columnH);
    place(d->appliedList, treeW, 0, std::max(0, std::min(listW, width - treeW)), columnH);
    d->PlaceSettingsPane(treeW + listW, 0, std::max(0, width - treeW - listW), columnH);
    place(*this, 0, columnH, width, strip);
    // The columns are placed on each call, but the dialog is told only when the size differs from
    // the last one, so a repeated layout does not refresh its controls again.
    if (width == laidOutWidth_ && height == laidOutHeight_)
        return;
    laidOutWidth_ = width;
    laidOutHeight_ = height;
    d->OnCommand(kChainPanesRelaidOut, 0);
}

void EffectChainPanes::ShowSettingsColumn()
{
    if (chainWindow)
        chainWindow->OnCommand(kChainPanesSettingsShown, 0);
}

void EffectChainPanes::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case kChainAddId:
    case kChainRemoveId:
    case kChainRefreshId:
    case kChainSaveId:
    case kChainLoadId:
    case kChainListSelection:
    case kChainTreeDoubleClick:
    case kChainListCheck:
    case kChainTreeSelection:
    case 1008:
    case kChainChanged:
    case kChainConfigureVST:
        // Passes the listed commands on to the dialog unchanged, as though the panel had sent them
        // there itself.
        if (chainWindow)
            chainWindow->OnCommand(command, extraDetail);
        return;
    default:
        LEmbeddedWindow::OnCommand(command, extraDetail);
    }
}

// ---- the window

EffectChainDialog::EffectChainDialog() = default;

EffectChainDialog::~EffectChainDialog()
{
    // Destroys the window while this is still a whole EffectChainDialog and its member panels
    // still exist.
    if (IsAlive())
        DestroyWindow();
}

std::unique_ptr<EffectChainButtonBar> EffectChainDialog::MakeButtonBar()
{
    return std::make_unique<EffectChainButtonBar>();
}

void EffectChainDialog::Create()
{
    // The chain must be set before the window is created; without one nothing is built.
    if (!chain)
        return;
    // MakeButtonBar is the hook for another bar. A bar that is already there is kept.
    if (!buttonBar)
        buttonBar = MakeButtonBar();
    if (frame && frame->nsWindow)
        frame->nsWindow->SetStyle(frame->nsWindow->Style() & ~uint32_t(platform::kStyleMiniaturizable));
    RegisterWindowEventHandler(this, this);
    escapeKey_.dialog = this;
    escapeKey_.window = this;
    if (auto* base = dynamic_cast<LCocoaViewBase*>(view.get()))
        base->SetKeyHandler(&escapeKey_);
    // Prototypes, VST list and Audio Unit list must all be ready before effectList is created
    // below, because its Create may fill the tree from them at once. Types for which no effect can
    // be made are left out, so a row's index is its place in this vector and not in the type
    // table.
    if (effectList.prototypes.empty())
        for (int32_t type : kPrototypeTypes)
            if (LSoundProcess* p = CreateSoundProcess(uint32_t(type)))
                effectList.prototypes.push_back(p);
    // With no stored section the list is emptied, and the tree panel then starts its first scan. A
    // list already in memory is used as it is and not read again.
    if (!SettingsSectionExists(kVSTListSection))
        ProgramVSTList().clear();
    else if (ProgramVSTList().empty())
        ReadVSTList(ProgramVSTList(), kVSTListSection);
    ProgramAudioUnitList().clear();
    EnumerateAudioUnits(ProgramAudioUnitList());

    if (!panes) {
        panes = std::make_unique<EffectChainPanes>();
        panes->chainWindow = this;
    }
    panes->AttachToParent(this);
    static_cast<LEmbeddedWindow*>(panes.get())->Create();
    panes->isOpen = true;
    effectList.AttachToParent(this);
    static_cast<LEmbeddedWindow&>(effectList).Create();
    effectList.isOpen = true;
    appliedList.AttachToParent(this);
    static_cast<LEmbeddedWindow&>(appliedList).Create();
    appliedList.isOpen = true;
    buttonBar->AttachToParent(this);
    static_cast<LEmbeddedWindow*>(buttonBar.get())->Create();
    buttonBar->isOpen = true;
    // Needs the list panel created just above, since it adds rows to that panel's view.
    RebuildList();

    shownEffect = nullptr;
    int32_t row = 0;
    // Looks for the first effect that can be used, counting rows on the way, so that row is its
    // place in the list. If there is none, shownEffect stays null and nothing is selected.
    for (LSoundProcess* e = chain->First(); e; e = e->next, ++row)
        if (e->IsUsable()) {
            shownEffect = e;
            break;
        }
    RecreatePane();
    if (shownEffect)
        SelectRow(row);
    else
        LListView::DeselectAll(appliedList.view.get(), kChainListId);
    int w = 0, h = 0;
    GetSize(&w, &h);
    OnSize(w, h);
    // The pane was already built for this effect, so this call normally just refreshes its values.
    ShowSelectedEffect();
}

void EffectChainDialog::OnDestroy()
{
    UnregisterWindowEventHandler(this);
    // Takes the key handler off only if it is still this dialog's own, so one set later by someone
    // else stays in place.
    if (auto* base = dynamic_cast<LCocoaViewBase*>(view.get()); base && base->KeyHandler() == &escapeKey_)
        base->SetKeyHandler(nullptr);
    // The pane is asked to close and is freed before the other panels go, while the rest of the
    // dialog is still there.
    if (settingsPane)
        settingsPane->CloseRequest();
    settingsPane.reset();
    if (effectList.IsAlive())
        effectList.DestroyWindow();
    if (appliedList.IsAlive())
        appliedList.DestroyWindow();
    if (buttonBar && buttonBar->IsAlive())
        buttonBar->DestroyWindow();
    if (page && page->IsAlive())
        page->DestroyWindow();
    if (panes && panes->IsAlive())
        panes->DestroyWindow();
    LMDIWindow::OnDestroy();
}

void EffectChainDialog::OnSize(int width, int height)
{
    if (!view || !buttonBar)
        return;
    // Scrolled back first, so the pane is laid out from its top position.
    ScrollSettingsToTop();
    // The bar's height depends on the width, because its buttons wrap into rows, so it is worked
    // out first and the columns get what remains.
    const int barH = buttonBar->BarHeight(width);
    const int top = std::max(0, height - barH);
    if (panes)
        panes->LayoutColumns(width, top);
    buttonBar->SetRect(0, top, width, barH);
    buttonBar->OnLayout(0, 0, width, barH);
}

void EffectChainDialog::ScrollSettingsToTop()
{
    if (!settingsPane || !settingsPane->scrollState.scrollView)
        return;
    const platform::Point at = settingsPane->scrollState.scrollView->ScrollPosition();
    if (at.x != 0 || at.y != 0)
        settingsPane->scrollState.ScrollToY(0);
}

void EffectChainDialog::PlaceSettingsPane(int x, int y, int width, int height)
{
    // The rect lays the page out within the scrollers that show.
    if (settingsPane)
        settingsPane->SetRect(x, y, width, height);
}

void EffectChainDialog::ShowHelp()
{
    OpenHelpTopic("effects");
}

LSoundProcess* EffectChainDialog::EffectAt(int32_t index) const
{
    // Null for a negative index, for one past the end and when there is no chain. Callers can pass
    // on the -1 that stands for no row.
    if (!chain || index < 0)
        return nullptr;
    LSoundProcess* e = chain->First();
    for (int32_t i = 0; e && i < index; ++i)
        e = e->next;
    return e;
}

void EffectChainDialog::Notify(int32_t id, int64_t p1, bool posted)
{
    if (!notifyTarget)
        return;
    // The posted form carries the id alone and p1 is dropped; the sent form delivers p1 and
    // returns after the target has handled it.
    if (posted)
        PostCommandToView(notifyTarget, id);
    else
        SendInterWinMessage(notifyTarget, id, p1, 0);
}

void EffectChainDialog::SelectRow(int32_t row)
{
    platform::View* v = appliedList.view.get();
    if (!v)
        return;
    appliedList.selectionGuard = true;
    // A negative row clears the selection, so callers can pass count - 1 for an empty list as it
    // is. The guard keeps either change from coming back as a selection command.
    if (row >= 0)
        LListView::SelectRow(v, kChainListId, row);
    else
        LListView::DeselectAll(v, kChainListId);
    appliedList.selectionGuard = false;
}

void EffectChainDialog::RebuildList()
{
    platform::View* v = appliedList.view.get();
    if (!chain || !v)
        return;
    const int32_t first = LListView::GetFirstSelectedRow(v, kChainListId);
    // Remembers the selected effect by its address and not by its row, so the selection follows it
    // when rows move. The value is only compared and not used as a pointer, so it does no harm if
    // that effect is gone.
    const uint64_t remembered = first >= 0 ? LListView::GetItemData(v, kChainListId, first) : 0;
    appliedList.selectionGuard = appliedList.checkGuard = true;
    LListView::DeleteAllRows(v, kChainListId);
    // An unusable built-in effect goes; plug-in entries stay as rows that
    // cannot be checked, so their settings survive a save.
    for (LSoundProcess* e = chain->First(); e;) {
        // next is read before the effect may be deleted.
        LSoundProcess* next = e->next;
        if (!e->IsUsable() && !IsPluginEntry(e) && chain->Unlink(e))
            delete e;
        e = next;
    }
    int32_t select = -1, row = 0;
    LCocoaListViewManager* m = LListView::Manager(v, kChainListId);
    for (LSoundProcess* e = chain->First(); e; e = e->next, ++row) {
        const std::string text = RowText(e);
        const int32_t r = LListView::AddRow(&appliedList, kChainListId, text.c_str(), nullptr);
        LListView::SetItemData(v, kChainListId, r, uint64_t(reinterpret_cast<uintptr_t>(e)));
        // The check mark is the reverse of bypass, and an effect that cannot be used shows
        // unchecked whatever its bypass says. UpdateBypass must therefore not read those rows
        // back.
        LListView::SetRowChecked(v, kChainListId, r, e->IsUsable() && !e->bypass);
        if (!e->IsUsable() && m) {
            LGuiColor grey;
            grey.rgb = LRGBColor::FromBytes(128, 128, 128);
            m->setTextColor(r, grey);
        }
        if (remembered && uint64_t(reinterpret_cast<uintptr_t>(e)) == remembered)
            select = row;
    }
    // If the remembered effect is gone, or nothing was selected, the first row is taken. An empty
    // list keeps select at -1.
    if (select < 0 && row > 0)
        select = 0;
    if (select >= 0)
        LListView::SelectRow(v, kChainListId, select);
    appliedList.selectionGuard = appliedList.checkGuard = false;
}

void EffectChainDialog::CountUse(const LSoundProcess* effect)
{
    const int32_t type = effect->GetTypeId();
    // Must come before the plug-in test below, because 32767 is also above 16384. A VST is counted
    // under "V" and its name, so a plug-in named "Hall" raises "VHall".
    if (type == kVSTTypeId) {
        const std::string counter = "V" + NameOf(effect);
        IncrementUsageCounter(counter.c_str());
        return;
    }
    // Other plug-ins are not counted.
    if (type >= kFirstPluginTypeId)
        return;
    const ChainUsage usage = ChainUsageForType(type);
    if (usage.counter[0])
        IncrementUsageCounter(usage.counter);
    if (usage.message && frame && frame->host && frame->host->view)
        SendInterWinMessage(frame->host->view.get(), usage.message, 0, 0);
}

bool EffectChainDialog::AddSelectedEffect()
{
    if (!chain)
        return false;
    std::string text;
    uint64_t index = 0;
    const bool any = effectList.Selected(&text, &index);
    // The refresh row is a command inside the tree, so it is recognised by its text before its
    // index is looked at. That index lies past the last entry and names no effect.
    if (any && text == kRefreshVSTListText) {
        RefreshPluginList();
        return false;
    }
    auto tip = [&] {
        LWindow::ShowControlBubbleTip(&effectList, &effectList.bubbleTip, kChainTreeId, kAddTip);
    };
    // Groups must be turned away here, since their data of 0 would otherwise pick the first
    // prototype.
    if (!any || effectList.IsGroupSelected()) {
        tip();
        return false;
    }
    const size_t p = effectList.prototypes.size();
    std::vector<LSoundPluginInfo>& vsts = ProgramVSTList();
    std::vector<LSoundPluginInfo>& units = ProgramAudioUnitList();
    LSoundProcess* added = nullptr;
    // The ranges follow the order in which Fill numbered the rows. With 20 prototypes and 3 VST
    // entries, index 21 is vsts[1] and index 23 is units[0].
    if (index < p) {
        // A clone goes into the chain, so the prototype stays in the tree and can be added again
        // with its own settings.
        added = effectList.prototypes[index]->Clone();
        if (!added)
            return false;
    } else if (index < p + vsts.size()) {
        const LSoundPluginInfoBase* record = vsts[index - p].Get();
        LSoundPlugin* process = record ? record->CreateProcess() : nullptr;
        if (!process) {
            char message[1024];
            snprintf(message, sizeof message,
                     "The VST [%s] could not be found in your current VST search paths. Please configure "
                     "the VST plugin folder to update the VST list.",
                     record ? record->GetName() : "");
            LMessageBox box(view.get(), message, "VST Plugin Error");
            box.style = 2;
            strcpy(box.button1, "Configure VST Plugin Folder");
            strcpy(box.button2, "Cancel");
            if (box.Show() == 1 && view)
                PostCommandToView(view.get(), kChainConfigureVST);
            return false;
        }
        // A plug-in that takes no input channel has nothing to work on in a chain, so it is
        // refused like an unusable one. It has not been handed to the chain yet and is deleted
        // here.
        if (!process->IsUsable() || process->GetMaxInputChannels() < 1) {
            char message[1024];
            snprintf(message, sizeof message,
                     "The VST \"%s\" under the path \"%s\" may contain some potential errors.",
                     NameOf(process).c_str(), effectList.vstFolders.c_str());
            LMessageBox box(view.get(), message, "VST Plugin Error");
            box.style = 2;
            box.Show();
            delete process;
            return false;
        }
        added = process;
    } else if (index < p + vsts.size() + units.size()) {
        const LSoundPluginInfoBase* record = units[index - p - vsts.size()].Get();
        LSoundPlugin* process = record ? record->CreateProcess() : nullptr;
        if (!process)
            return false;
        if (!process->IsUsable() || process->GetMaxInputChannels() < 1) {
            char message[1024];
            snprintf(message, sizeof message, "The plugin \"%s\" may contain some potential errors.",
                     NameOf(process).c_str());
            LMessageBox box(view.get(), message, "Plugin Error");
            box.style = 2;
            box.Show();
            delete process;
            return false;
        }
        added = process;
    } else {
        tip();
        return false;
    }
    ScrollSettingsToTop();
    // The new effect must not bring along a link from elsewhere, or Append would tie foreign nodes
    // into the chain. It also starts switched on.
    added->next = nullptr;
    added->bypass = 0;
    chain->Append(added);
    RebuildList();
    CountUse(added);
    // Append puts the effect at the end, so its row is the last one, and it is selected to show
    // its settings.
    const int32_t last = LListView::GetRowCount(appliedList.view.get(), kChainListId) - 1;
    SelectRow(last);
    // This ends in the dialog's own handler, which rebuilds the pane for the selected row; the
    // call after it then finds the right effect shown and refreshes the values. Without panes that
    // next call builds the pane itself.
    if (panes)
        panes->ShowSettingsColumn();
    ShowSelectedEffect();
    SendNotify(kChainAdded, 0);
    return true;
}

void EffectChainDialog::RemoveSelectedEffects()
{
    platform::View* v = appliedList.view.get();
    if (!chain || !v)
        return;
    if (LListView::GetSelectedCount(v, kChainListId) == 0) {
        const bool empty = LListView::GetRowCount(v, kChainListId) == 0;
        LWindow::ShowControlBubbleTip(&appliedList, &appliedList.bubbleTip, kChainListId,
                                      empty ? "No effect to remove" : "Please select an effect to remove");
        return;
    }
    LCocoaListViewImpl* list = LListView::Find(v, kChainListId);
    // A copy of the selected rows, taken before anything changes. Row numbers and chain positions
    // match, since RebuildList makes one row for each effect in order.
    const std::vector<int> rows = list ? list->SelectedRows() : std::vector<int>();
    std::vector<LSoundProcess*> removed;
    int32_t lastRemoved = -1, row = 0;
    for (LSoundProcess* e = chain->First(); e; e = e->next, ++row) {
        const bool selected = std::find(rows.begin(), rows.end(), row) != rows.end();
        if (selected) {
            // The plug-in's editor window is closed while its effect is still in the chain and
            // alive.
            e->ClosePluginEditor();
            removed.push_back(e);
            lastRemoved = row;
        }
    }
    // The pane may show one of them: it goes before they do.
    if (settingsPane && std::find(removed.begin(), removed.end(), shownEffect) != removed.end()) {
        settingsPane->CloseRequest();
        settingsPane.reset();
        shownEffect = nullptr;
    }
    for (LSoundProcess* e : removed)
        chain->Unlink(e);
    // The owner hears of the removal when the effects have left the chain but still exist, so a
    // pointer it holds can still be let go.
    SendNotify(kChainRemoved, 0);
    SendNotify(kChainChanged, 1);
    RebuildList();
    const int32_t count = LListView::GetRowCount(v, kChainListId);
    // Selects what moved up into the place of the last removed row, or the new last row. With rows
    // 1 and 3 removed from five, this is min(3, 2) = 2. An emptied list gives -1, which clears the
    // selection.
    SelectRow(std::min(lastRemoved, count - 1));
    ShowSelectedEffect();
    // Deleted last, when the chain, the rows and the pane no longer refer to them.
    for (LSoundProcess* e : removed)
        delete e;
}

void EffectChainDialog::MoveEffect(int32_t from, int32_t to)
{
    LSoundProcess* moved = EffectAt(from);
    // A drag without a valid row, such as -1, changes nothing, but the owner is still notified.
    if (!chain || !moved) {
        PostNotify(kChainReordered);
        return;
    }
    chain->Unlink(moved);
    // Counted after the unlinking, so to is the row the effect ends up on. Moving row 0 to 3 in a
    // chain of four leaves n = 3 and appends; moving it to 1 inserts it between the next two.
    const int32_t n = int32_t(chain->Count());
    if (to >= n)
        chain->Append(moved);
    else
        chain->InsertAt(moved, size_t(std::max(to, 0)));
    RebuildList();
    PostNotify(kChainReordered);
}

void EffectChainDialog::UpdateBypass()
{
    platform::View* v = appliedList.view.get();
    if (!chain || !v)
        return;
    int32_t row = 0;
    // An entry that cannot be used here keeps the bypass it was read with,
    // so it is saved back as it came.
    for (LSoundProcess* e = chain->First(); e; e = e->next, ++row)
        if (e->IsUsable())
            e->bypass = LListView::IsRowChecked(v, kChainListId, row) ? 0 : 1;
}

void EffectChainDialog::RecreatePane()
{
    if (settingsPane) {
        // The old pane is closed and freed before a new one is made, so two panes do not exist at
        // once.
        settingsPane->CloseRequest();
        settingsPane.reset();
    }
    if (!view)
        return;
    settingsPane = std::make_unique<EffectSettingsPane>(shownEffect);
    settingsPane->AttachToParent(this);
    static_cast<LEmbeddedWindow*>(settingsPane.get())->Create();
    settingsPane->isOpen = true;
    // Growing comes first, so the layout below already uses the new size. With no effect shown the
    // window keeps its size.
    if (shownEffect)
        GrowToFitSettings();
    int w = 0, h = 0;
    GetSize(&w, &h);
    OnSize(w, h);
}

void EffectChainDialog::GrowToFitSettings()
{
    // A dialog inside a frame may resize its host only when it floats; otherwise the size belongs
    // to the surrounding window.
    if (!settingsPane || !buttonBar || !view || (frame && !floating))
        return;
    LWindow* host = HostWindow();
    if (!host || host == this || !host->isTopLevel || !host->nsWindow)
        return;
    int pageW = 0, pageH = 0;
    settingsPane->PageSize(&pageW, &pageH);
    const double C = charWidthPixels;
    // The two columns of 18 characters must match LayoutColumns, and each is rounded on its own as
    // it is there. A character width of 8 gives 144 + 144 + the page's width.
    const int neededW = RoundHalfAwayFromZero(18 * C) + RoundHalfAwayFromZero(18 * C) + pageW;
    int w = 0, h = 0;
    GetSize(&w, &h);
    // The bar is measured at the width the window will have, since a wider bar may need fewer rows
    // of buttons.
    const int neededH =
        pageH + (panes ? panes->StripHeight() : 0) + buttonBar->BarHeight(std::max(w, neededW));
    // The window grows but does not shrink: a dimension that is already large enough adds 0.
    const int moreW = std::max(0, neededW - w), moreH = std::max(0, neededH - h);
    if (moreW == 0 && moreH == 0)
        return;
    int x = 0, y = 0, frameW = 0, frameH = 0;
    host->GetScreenPosition(&x, &y);
    host->GetFrameSize(&frameW, &frameH);
    int newW = frameW + moreW, newH = frameH + moreH;
    LRectangle area;
    GetScreenWorkArea(view.get(), &area);
    if (area.right > area.left && area.bottom > area.top) {
        // No larger than the work area, and moved back into it only as far
        // as the growth pushed it out.
        newW = std::max(frameW, std::min(newW, area.right - area.left));
        newH = std::max(frameH, std::min(newH, area.bottom - area.top));
        // A window at x = 1200 that grows from 800 to 1000 would end at 2200; with a work area
        // ending at 1920 it moves to 920. A dimension that did not grow is not moved, even if it
        // already reached beyond the area.
        if (newW > frameW && x + newW > area.right)
            x = std::max(area.left, area.right - newW);
        if (newH > frameH && y + newH > area.bottom)
            y = std::max(area.top, area.bottom - newH);
    }
    if (newW == frameW && newH == frameH)
        return;
    host->SetRect(x, y, newW, newH, false);
    int px = 0, py = 0;
    GetPosition(&px, &py);
    // The dialog grows by what the host really gained, which may be less than was asked for when
    // the work area was the limit.
    SetRect(px, py, w + newW - frameW, h + newH - frameH);
}

void EffectChainDialog::ShowSelectedEffect()
{
    platform::View* v = appliedList.view.get();
    if (!v)
        return;
    const int32_t count = LListView::GetSelectedCount(v, kChainListId);
    // With several rows selected the pane keeps showing what it showed.
    if (count >= 2)
        return;
    if (count == 0) {
        shownEffect = nullptr;
        RecreatePane();
        return;
    }
    LSoundProcess* effect = EffectAt(LListView::GetFirstSelectedRow(v, kChainListId));
    // A new pane is built only for another effect or when there is none. For the same effect the
    // controls stay and just take their values again.
    if (effect != shownEffect || !settingsPane) {
        shownEffect = effect;
        RecreatePane();
    } else {
        settingsPane->RefreshValues();
    }
}

void EffectChainDialog::RefreshPluginList()
{
    // The folder setup is offered only if no plug-in is listed and no search paths were ever
    // stored. The scan follows whatever the answer.
    if (effectList.PluginGroupsEmpty() && !SettingsSectionExists(kVSTSearchPathsSection))
        OfferVSTFolderSetup();
    effectList.Rescan();
}

void EffectChainDialog::OfferVSTFolderSetup()
{
    LMessageBox box(view.get(),
                    "There were no VST plugins found, do you wish to configure the VST plugin folder?",
                    "VST Plugin Folder");
    box.style = 1;
    strcpy(box.button1, "Configure Now");
    strcpy(box.button2, "No");
    // Show returns 1 for the first button. The request is posted, so the owner handles it after
    // this box and its caller are done.
    if (box.Show() == 1)
        PostNotify(kChainConfigureVST);
}

void EffectChainDialog::SaveChain()
{
    if (chain)
        SaveEffectChain(view.get(), *chain);
}

void EffectChainDialog::ChainLoaded()
{
    platform::View* v = appliedList.view.get();
    const int32_t first = v ? LListView::GetFirstSelectedRow(v, kChainListId) : -1;
    RebuildList();
    const int32_t count = v ? LListView::GetRowCount(v, kChainListId) : 0;
    // Keeps the row that was selected before loading, and takes the last row if there was none. An
    // empty chain gives -1 and so no selection.
    SelectRow(first >= 0 ? first : count - 1);
    ShowSelectedEffect();
    PostNotify(kChainChanged);
}

void EffectChainDialog::LoadChain()
{
    // The callback holds a bare pointer to this dialog, so it must not be run after the dialog is
    // gone.
    if (chain)
        LoadEffectChain(view.get(), *chain, [this] { ChainLoaded(); });
}

void EffectChainDialog::LoadChainFile(const char* path)
{
    if (chain && path)
        LoadEffectChainFile(view.get(), path, *chain, [this] { ChainLoaded(); });
}

void EffectChainDialog::OnCommand(int command, int extraDetail)
{
    switch (command) {
    case kChainAddId:
    case kChainTreeDoubleClick:
        AddSelectedEffect();
        return;
    case kChainRemoveId:
        RemoveSelectedEffects();
        return;
    case kChainRefreshId:
        RefreshPluginList();
        return;
    case kChainSaveId:
        SaveChain();
        return;
    case kChainLoadId:
        LoadChain();
        return;
    case kChainListSelection:
        ShowSelectedEffect();
        return;
    case kChainListCheck:
        UpdateBypass();
        // UpdateBypass has stored the check marks by now, so the owner finds the new bypass values
        // in the chain.
        SendNotify(kChainChanged, 0);
        return;
    case kChainTreeSelection:
        // Selecting an empty plug-in group offers the folder setup, under the same condition as a
        // refresh.
        if (effectList.IsPluginGroupSelected() && effectList.PluginGroupsEmpty() &&
            !SettingsSectionExists(kVSTSearchPathsSection))
            OfferVSTFolderSetup();
        return;
    case kChainChanged:
        PostNotify(kChainChanged);
        return;
    case kChainConfigureVST:
        PostNotify(kChainConfigureVST);
        return;
    case kChainPanesSettingsShown:
        // Forgetting the shown effect makes ShowSelectedEffect see a difference and build the pane
        // anew, even for the effect that was on display.
        shownEffect = nullptr;
        ShowSelectedEffect();
        UpdateControls();
        return;
    case kChainPanesRelaidOut:
        UpdateControls();
        return;
    case kHelpCommand:
        ShowHelp();
        return;
    case kCancelCommand:
        EndDialog(kCancelCommand);
        return;
    default:
        LMDIWindow::OnCommand(command, extraDetail);
    }
}

bool EffectChainDialog::EscapeKey::OnKeyDown(LKey key)
{
    constexpr uint8_t kEscapeKeyCode = 0x35;
    // Only the plain key closes the dialog; with a modifier held, or for any other key, false is
    // returned and the key is not consumed.
    if (!dialog || key.KeyCode() != kEscapeKeyCode || key.Modifiers() != 0)
        return false;
    dialog->EndDialog(kCancelCommand);
    return true;
}

void EffectChainDialog::OnMessage(int32_t id, int64_t p1, int64_t p2)
{
    // Sent by the list panel on a drop: p1 is the row dragged and p2 the row it was dropped on.
    if (id == kChainReordered)
        MoveEffect(int32_t(p1), int32_t(p2));
}
