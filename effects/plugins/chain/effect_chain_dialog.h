#pragma once

// The effect chain window: on the left the tree of everything that can be
// added (the program's effects, VST plug-ins, Audio Units), in the middle
// "Applied Effects" with one checked row per effect of the chain, on the
// right the settings of the selected effect, and a bar of buttons below.
// It edits a chain its owner gives it and tells a notify target of every
// change; what the chain is used for is the owner's business.
//
// Plug-in entries that cannot be used here (Audio Units, VST plug-ins not
// loaded) stay in the chain as disabled, unchecked rows named "not
// available", so row indices count every effect and a save keeps them.

#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/event_timer_owner.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/frames/embedded_window.h"
#include "toolkit/window/frames/mdi_window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EffectSettingsPane;
class KRSoundProcessMulti;
class LSoundProcess;
class LTaskContext;
struct LTreeNode;

enum : int32_t
{
    kChainTreeId = 100,
    kChainAddId = 101,
    kChainListId = 102,
    kChainRemoveId = 103,
    kChainRefreshId = 104,
    kChainSaveId = 106,
    kChainLoadId = 107,
    kChainPlayId = 121,
    kChainApplyId = 122,
    kChainListSelection = 1000,
    kChainTreeDoubleClick = 1001,
    kChainListCheck = 1002,
    kChainTreeClick = 1003,
    kChainTreeSelection = 1004,
    kChainChanged = 2000,
    kChainReordered = 2001,
    kChainConfigureVST = 2002,
    kChainAdded = 2003,
    kChainRemoved = 2004,
};

inline constexpr const char* kRefreshVSTListText = "Refresh VST List";
inline constexpr const char* kVSTGroupText = "VST Effects";
inline constexpr const char* kAudioUnitGroupText = "Audio Units";

// The counter and the host message an added built-in effect of the type
// counts; an empty counter for types that count nothing.
struct ChainUsage
{
    const char* counter;
    int32_t message; // 0: none
};
ChainUsage ChainUsageForType(int32_t type);

// The built-in effects the tree offers, in the tree's order.
std::vector<int32_t> ChainPrototypeTypes();

// Scans the folders of a ";"-separated list (each cut to 259 characters, an
// empty name ends it) into list, reporting folder k from k x 0.75 / (k + 1)
// up to 0.75; stops on a cancel. The list is stored in "VST Plugins" on
// every way out. 0 finished, 1 cancelled. Names of plug-ins that do not
// work go to the front of unsupported when it is given.
uint32_t ScanVSTFolderList(LTaskContext* task, platform::View* owner, const std::string& folders,
                           std::vector<std::string>* unsupported = nullptr);
// The same under a "Searching VST Plugins" progress window over the owner.
void ScanVSTFolders(platform::View* owner, const std::string& folders,
                    std::vector<std::string>* unsupported = nullptr);

// The tree of effects to add.
class EffectListPanel : public LEmbeddedWindow, public LEventTimerOwner
{
public:
    EffectListPanel() = default;
    ~EffectListPanel() override;
    using LEmbeddedWindow::Create;
    void Create() override;
    void OnDestroy() override;
    void OnCommand(int command, int extraDetail) override;
    void OnLayout(int x, int y, int width, int height) override;

    void Fill();
    void Rescan();
    bool IsPluginGroupSelected();
    bool IsGroupSelected();
    // The selected item's text and data; false when none is selected.
    bool Selected(std::string* text, uint64_t* data);
    bool PluginGroupsEmpty();
    // Owned; every one is destroyed with the panel.
    std::vector<LSoundProcess*> prototypes;
    std::string vstFolders;
    bool busy = false;
    bool clearing = false;
    LTreeNode* builtInGroup = nullptr;
    LTreeNode* vstGroup = nullptr;
    LTreeNode* audioUnitGroup = nullptr;

protected:
    void OnTimer(uint32_t id) override;

private:
    void DestroyPrototypes();
};

// The "Applied Effects" list: its commands reach the chain window unless the
// window is rebuilding it.
class AppliedEffectsPanel : public LEmbeddedWindow, public LListViewDragHandler
{
public:
    AppliedEffectsPanel() = default;
    ~AppliedEffectsPanel() override;
    using LEmbeddedWindow::Create;
    void Create() override;
    void OnDestroy() override;
    void OnCommand(int command, int extraDetail) override;
    void OnLayout(int x, int y, int width, int height) override;
    void OnBeginDrag(int32_t listId) override;
    void OnDropRow(int32_t listId, int32_t row) override;

    bool selectionGuard = false;
    bool checkGuard = false;

private:
    int32_t dragged_ = -1;
};

class EffectChainButtonBar : public LEmbeddedWindow
{
public:
    EffectChainButtonBar() = default;
    ~EffectChainButtonBar() override;
    using LEmbeddedWindow::Create;
    void Create() override;
    void OnDestroy() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    void OnLayout(int x, int y, int width, int height) override;
    // The bar's height in pixels at a width: 1.23 line heights a row of
    // buttons, plus 2 x 0.59; a second row where one does not hold them.
    int BarHeight(int width) const;

    LWindow* controlOwner = nullptr;
    int buttonWidth = 0;
    std::vector<int32_t> extraIds;

protected:
    virtual void AddExtraButtons() {}

private:
    static constexpr int kButtonGap = 4;
    // The buttons left to right, then the help button.
    std::vector<int32_t> Order() const;
    // The rows of (button, width) at a bar width.
    std::vector<std::vector<std::pair<int32_t, int>>> Rows(int width) const;
};

// The bar of the main window's chain window: "Play With Effects..." (121)
// and "Apply Effects..." (122) before the others.
class EffectChainActionBar : public EffectChainButtonBar
{
public:
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;

protected:
    void AddExtraButtons() override;
};

class EffectChainDialog;

inline constexpr int32_t kChainSeparatorId = 108;
// The panes' two page changes, as commands to the chain window.
inline constexpr int32_t kChainPanesSettingsShown = 10000, kChainPanesRelaidOut = 10001;

// The chain window's columns: the panes lay the tree, the list and the
// settings pane out in the chain window, and are themselves the strip under
// them holding separator 108 over the button bar. The settings column is as
// wide as the window leaves it; a page wider or taller than that scrolls
// inside it. Commands that reach the panes go on to the chain window.
class EffectChainPanes : public LEmbeddedWindow
{
public:
    using LEmbeddedWindow::Create;
    void Create() override;
    void OnCommand(int command, int extraDetail) override;
    void OnLayout(int x, int y, int width, int height) override;
    // The strip's height in pixels.
    int StripHeight() const;
    // Lays the columns out over the chain window's width and the height
    // above the button bar, the strip at its foot; a new size is told to
    // the chain window (10001).
    void LayoutColumns(int width, int height);
    // Makes the settings column the one shown (10000 to the chain window).
    void ShowSettingsColumn();

    EffectChainDialog* chainWindow = nullptr;

private:
    int laidOutWidth_ = -1, laidOutHeight_ = -1;
};

class EffectChainDialog : public LMDIWindow, public LWindowEventHandler
{
public:
    EffectChainDialog();
    ~EffectChainDialog() override;

    void Create() override;
    void OnDestroy() override;
    void UpdateControls() override {}
    void OnCommand(int command, int extraDetail) override;
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override;
    void ShowHelp() override;
    void OnSize(int width, int height) override;

    void RebuildList();
    bool AddSelectedEffect();
    void RemoveSelectedEffects();
    void MoveEffect(int32_t from, int32_t to);
    void ShowSelectedEffect();
    // When neither plug-in list has an entry and no VST folder is set, offers
    // to configure one; then searches the plug-ins again.
    void RefreshPluginList();
    void CheckPluginList() { RefreshPluginList(); }
    // Searches the folders of the search-path text again, asking nothing.
    void RefreshPluginLists() { effectList.Rescan(); }
    void OfferVSTFolderSetup();
    // Appends the effects of a chain file, as Load does with a chosen one.
    void LoadChainFile(const char* path);
    void UpdateBypass();
    // Scrolls the settings pane back to its top when it is scrolled.
    void ScrollSettingsToTop();
    // The settings pane in its column: the column's size, the page inside
    // at its preferred size when larger.
    void PlaceSettingsPane(int x, int y, int width, int height);
    // A settings page larger than its column grows the window that holds
    // the chain window (and the chain window with it) until the column
    // holds the page, as far as the screen's work area allows; what still
    // does not fit scrolls. Never shrinks; a pane docked in a frame leaves
    // the document window as it is.
    void GrowToFitSettings();
    // The effect at a chain index (every effect counted); null past the end.
    LSoundProcess* EffectAt(int32_t index) const;

    KRSoundProcessMulti* chain = nullptr;
    platform::View* notifyTarget = nullptr;
    EffectListPanel effectList;
    AppliedEffectsPanel appliedList;
    std::unique_ptr<EffectSettingsPane> settingsPane;
    std::unique_ptr<EffectChainButtonBar> buttonBar;
    std::unique_ptr<EffectChainPanes> panes;
    // A page a derived window lays its own controls on; owned.
    std::unique_ptr<LEmbeddedWindow> page;
    LSoundProcess* shownEffect = nullptr;

protected:
    // The bar the window makes; the main window's variant adds its actions.
    virtual std::unique_ptr<EffectChainButtonBar> MakeButtonBar();
    // Tells the notify target: a posted command, or a sent window message
    // with p1. A window that is its own owner takes them here instead.
    virtual void Notify(int32_t id, int64_t p1, bool posted);

private:
    void PostNotify(int32_t id) { Notify(id, 0, true); }
    void SendNotify(int32_t id, int64_t p1) { Notify(id, p1, false); }
    void SelectRow(int32_t row);
    void RecreatePane();
    void SaveChain();
    // Escape anywhere in the window ends it ('not!'); other keys go on.
    struct EscapeKey : LKeyHandler
    {
        bool OnKeyDown(LKey key) override;
        EffectChainDialog* dialog = nullptr;
    } escapeKey_;
    void LoadChain();
    void ChainLoaded();
    void CountUse(const LSoundProcess* effect);
};
