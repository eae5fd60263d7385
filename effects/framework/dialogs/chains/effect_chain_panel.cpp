/*
 * Runs the chain editor as a panel docked in a host frame and links it to a page of chain presets.
 * A choice in the pull-down goes from the page to the panel as a command, is turned back into a
 * file name there and ends in LoadChainFile. Whatever the frame must know leaves through ToHost,
 * often after the base dialog has handled the same command. Create and OnDestroy bracket a stored
 * flag, so the old value has to be tested before it is cleared. Layout asks the page for its
 * separator and row sizes, so that both fit the gaps left around the chain list.
 */
#include "effects/framework/dialogs/chains/effect_chain_panel.h"

#include "core/formats/rounding.h"
#include "core/text/paths.h"
#include "effects/framework/dialogs/voice_change_values.h"
#include "effects/plugins/chain/effect_settings_pane.h"
#include "effects/plugins/chain/plugin_lists.h"
#include "effects/plugins/host/vst_search.h"
#include "effects/processors/sound_process_multi.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kExtension = ".ecf";

struct PresetLabel
{
    const char* fileName;
    const char* label;
};
// Read in both directions, so file names and labels must each be unique, and no label may equal
// the file name of another preset; otherwise a chosen label would lead to the wrong file.
constexpr PresetLabel kPresetLabels[] = {
    {"Professional Broadcast Male", "Broadcasting (Male)"},
    {"Professional Broadcast Female", "Broadcasting (Female)"},
};

// The panel's default and smallest size, in average characters.
constexpr double kPanelColumns = 137, kPanelLines = 24;

} // namespace

std::vector<std::string> ListChainPresets(const char* folder)
{
    std::vector<std::string> names;
    for (const std::string& path : ListVoicePresetFiles(folder, true)) {
        const size_t slash = path.rfind('/');
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        // Relies on each listed path ending in the four-character extension: "/p/Hall.ecf" becomes
        // "Hall.ecf" and then "Hall".
        name.resize(name.size() - std::strlen(kExtension));
        names.push_back(std::move(name));
    }
    return names;
}

std::string ChainPresetLabel(const std::string& fileName)
{
    for (const PresetLabel& p : kPresetLabels)
        if (fileName == p.fileName)
            return p.label;
    // A name outside the table is its own label, and ChainPresetFileName hands it back unchanged
    // in the same way.
    return fileName;
}

std::string ChainPresetFileName(const std::string& label)
{
    for (const PresetLabel& p : kPresetLabels)
        if (label == p.label)
            return p.fileName;
    return label;
}

// ---- the preset page ----

EffectChainPresetPage::~EffectChainPresetPage()
{
    if (IsAlive())
        DestroyWindow();
}

void EffectChainPresetPage::Create()
{
    LSeparator::Create(this, kChainPresetSeparatorId);
    LPullDownList::Create(this, kChainPresetListId);
    LPullDownList::SetSelectionChangeCommand(view.get(), kChainPresetListId, kChainPresetChosen);
}

void EffectChainPresetPage::OnCommand(int command, int extraDetail)
{
    if (command == kChainPresetChosen) {
        // The page knows no chain, so the loading is left to the panel that owns it; the return
        // keeps the command from the base class.
        SendCommandToOwner(view.get(), kChainPresetChosen);
        return;
    }
    LEmbeddedWindow::OnCommand(command, extraDetail);
}

int EffectChainPresetPage::PresetRowHeight() const
{
    return RoundAddHalfTruncate(1.23 * charHeightPixels);
}

int EffectChainPresetPage::SeparatorWidth() const
{
    // At least 2, so that sep / 2 keeps the one-pixel line off the page's left edge; characters 7
    // pixels wide give 3.5, rounded to 4.
    return std::max(2, RoundAddHalfTruncate(0.5 * charWidthPixels));
}

void EffectChainPresetPage::OnLayout(int, int, int width, int height)
{
    // The separator runs down the left edge between the effect browser and
    // the chain; the pull-down sits under the chain list.
    const int sep = SeparatorWidth(), row = PresetRowHeight();
    MoveControl(this, kChainPresetSeparatorId, sep / 2, 0, 1, height);
    MoveControl(this, kChainPresetListId, sep, std::max(0, height - row), std::max(0, width - sep), row);
}

// ---- the panel ----

EffectChainPanel::EffectChainPanel(KRSoundProcessMulti* edited)
{
    chain = edited;
    // The search a crash mark starts goes through the user's folders; an
    // empty text would store an empty plug-in list over the user's.
    GetVSTSearchPaths(effectList.vstFolders);
}

EffectChainPanel::~EffectChainPanel()
{
    // Done here because virtual calls made from a base destructor no longer reach this class's
    // overrides, OnDestroy among them.
    if (IsAlive())
        DestroyWindow();
}

std::unique_ptr<EffectChainButtonBar> EffectChainPanel::MakeButtonBar()
{
    return std::make_unique<EffectChainActionBar>();
}

EffectChainPresetPage* EffectChainPanel::PresetPage() const
{
    // The cast is unchecked: page must hold the type that Create makes, and may be null before
    // that.
    return static_cast<EffectChainPresetPage*>(page.get());
}

void EffectChainPanel::ToHost(int32_t id)
{
    if (frame && frame->view)
        SendInterWinMessage(frame->view.get(), id, 0, 0);
}

// Step 3 needs the view made in step 2, since FillPresetList returns at once without one. A bar or
// page that already exists is kept.
void EffectChainPanel::Create()
{
    // 1.
    if (!buttonBar)
        buttonBar = MakeButtonBar();
    // 2.
    if (!page)
        page = std::make_unique<EffectChainPresetPage>();
    page->AttachToParent(this);
    static_cast<LEmbeddedWindow*>(page.get())->Create();
    page->isOpen = true;
    // 3.
    FillPresetList();
    // 4.
    EffectChainDialog::Create();
    if (buttonBar)
        buttonBar->UpdateControls();
    // 5.
    if (frame && frame->view && frame->nsWindow) {
        // Characters of 7 by 16 pixels give 959 by 384.
        const int w = RoundAddHalfTruncate(kPanelColumns * frame->charWidthPixels);
        const int h = RoundAddHalfTruncate(kPanelLines * frame->charHeightPixels);
        frame->SetMinimumSize(w, h);
        frame->RestorePlacement(kChainPanelPlacement, w, h, w, h);
    }
    // 6. A "0" left behind: the last panel went down with the program.
    if (!PluginWindowClosedSafely())
        CheckPluginList();
    // Cleared only after the test above; the other way round, each opening would look like one
    // after a crash.
    SetPluginWindowClosedSafely(false);
    // 7.
    UpdateControls();
}

void EffectChainPanel::OnDestroy()
{
    if (page && page->view)
        LPullDownList::DeleteAllItems(page->view.get(), kChainPresetListId);
    if (frame && frame->view && frame->nsWindow)
        frame->SavePlacement(kChainPanelPlacement);
    EffectChainDialog::OnDestroy();
    // Set last, so that a program ending during the teardown above still leaves the flag false.
    SetPluginWindowClosedSafely(true);
}

void EffectChainPanel::UpdateControls()
{
    platform::View* list = appliedList.view.get();
    // Counts the rows shown, not the chain's effects, so this must run after the list has changed.
    // Without a list view both buttons are disabled.
    const bool any = list && LListView::GetRowCount(list, kChainListId) > 0;
    if (buttonBar && buttonBar->view) {
        LControl::Enable(buttonBar.get(), kChainPlayId, any);
        LControl::Enable(buttonBar.get(), kChainApplyId, any);
    }
}

void EffectChainPanel::FillPresetList()
{
    platform::View* v = page ? page->view.get() : nullptr;
    if (!v)
        return;
    LPullDownList::DeleteAllItems(v, kChainPresetListId);
    // The heading takes row 0, which is why LoadChosenPreset acts only on an index above 0.
    LPullDownList::AddItem(v, kChainPresetListId, kPresetEffectsText);
    const std::vector<std::string> names = ListChainPresets(VoicePresetFolder().c_str());
    for (const std::string& name : names)
        LPullDownList::AddItem(v, kChainPresetListId, ChainPresetLabel(name).c_str());
    LPullDownList::SetSelectedIndex(v, kChainPresetListId, 0);
    LControl::Enable(page.get(), kChainPresetListId, !names.empty());
}

void EffectChainPanel::LoadChosenPreset()
{
    platform::View* v = page ? page->view.get() : nullptr;
    const int chosen = v ? LPullDownList::GetSelectedIndex(v, kChainPresetListId) : -1;
    if (chosen > 0) {
        char text[260] = {};
        LPullDownList::GetItemText(v, kChainPresetListId, chosen, text);
        // The label "Broadcasting (Male)" leads to "Professional Broadcast Male.ecf" in the preset
        // folder.
        const std::string path =
            JoinPath(VoicePresetFolder().c_str(), ChainPresetFileName(text).c_str(), kExtension);
        // A preset removed since the list was filled is passed over.
        struct stat st;
        if (stat(path.c_str(), &st) == 0)
            LoadChainFile(path.c_str());
    }
    if (buttonBar)
        buttonBar->UpdateControls();
    UpdateControls();
}

void EffectChainPanel::GrowToFitChain()
{
    // Ten line heights stand in for the pane's height while there is no settings pane.
    int paneW = 0, paneH = RoundAddHalfTruncate(10 * charHeightPixels);
    if (settingsPane)
        settingsPane->PreferredSize(&paneW, &paneH);
    int w = 0, h = 0;
    GetSize(&w, &h);
    // Without a bar 2.41 line heights stand in: at 16 pixels a line that is 38.56, rounded to 39,
    // so with the ten-line pane 199 pixels are needed.
    const int needed = paneH + (buttonBar ? buttonBar->BarHeight(w)
                                          : RoundAddHalfTruncate((1.23 + 2 * 0.59) * charHeightPixels));
    // The panel only grows; a higher one keeps its size, and position and width stay as they are.
    if (h < needed) {
        int x = 0, y = 0;
        GetPosition(&x, &y);
        SetRect(x, y, w, needed);
    }
    if (buttonBar)
        buttonBar->UpdateControls();
    ToHost(kChainPanelGrown);
}

void EffectChainPanel::OnCommand(int command, int extraDetail)
{
    // Commands in this first switch are handled here alone and skip the base dialog. The second
    // switch adds the panel's reaction to commands the base has already seen.
    switch (command) {
    case kChainAddId:
    case kChainTreeDoubleClick:
        if (AddSelectedEffect())
            GrowToFitChain();
        UpdateControls();
        return;
    case kChainRemoveId:
        // Sent before the removal, so the frame hears it while the effects are still in the chain.
        ToHost(kChainPanelRemoving);
        RemoveSelectedEffects();
        // An emptied chain no longer stands for a preset, so the pull-down returns to its heading.
        if (chain && chain->Count() == 0 && page && page->view)
            LPullDownList::SetSelectedIndex(page->view.get(), kChainPresetListId, 0);
        UpdateControls();
        return;
    case kChainRefreshId:
        GetVSTSearchPaths(effectList.vstFolders);
        RefreshPluginLists();
        return;
    default:
        break;
    }
    EffectChainDialog::OnCommand(command, extraDetail);
    switch (command) {
    case kChainPlayId:
        ToHost(kChainPanelPlay);
        return;
    case kChainApplyId:
        ToHost(kChainPanelApply);
        return;
    case kChainListCheck:
    case kChainChanged:
        ToHost(kChainPanelChanged);
        return;
    case kChainPresetChosen:
        LoadChosenPreset();
        return;
    default:
        return;
    }
}

void EffectChainPanel::ShowHelp()
{
    OpenHelpTopic("effectchain");
}

void EffectChainPanel::OnActivate()
{
    ToHost(kChainPanelActivated);
    Redraw();
}

void EffectChainPanel::OnDeactivate()
{
    ToHost(kChainPanelDeactivated);
}

void EffectChainPanel::EndDialog(int)
{
    // The panel does not close itself; the frame is told and the code is dropped.
    ToHost(kChainPanelEnded);
}

void EffectChainPanel::OnLayout(int, int, int width, int height)
{
    // The children are placed first, so the frame hears of a finished layout.
    OnSize(width, height);
    ToHost(kChainPanelRelaidOut);
}

void EffectChainPanel::OnSize(int width, int height)
{
    if (!page || !page->view) {
        EffectChainDialog::OnSize(width, height);
        return;
    }
    if (!view || !buttonBar)
        return;
    const double C = charWidthPixels;
    const int barH = buttonBar->BarHeight(width);
    const int top = std::max(0, height - barH);
    const int treeW = RoundAddHalfTruncate(18 * C), listW = RoundAddHalfTruncate(18 * C);
    const int sep = PresetPage()->SeparatorWidth(), row = PresetPage()->PresetRowHeight();
    // The settings pane takes what is left: a width of 1000 with 7-pixel characters leaves 1000 -
    // 126 - 4 - 126 = 744.
    const int paneW = std::max(0, width - treeW - sep - listW);
    auto place = [](LEmbeddedWindow& pane, int x, int y, int w, int h) {
        pane.SetRect(x, y, w, h);
        pane.OnLayout(0, 0, w, h);
    };
    place(effectList, 0, 0, treeW, top);
    // The page under the chain list: the separator left of it and the
    // pull-down below it.
    place(*page, treeW, 0, sep + listW, top);
    // The list lies over the upper part of the page and ends one row early, leaving the page's
    // pull-down uncovered.
    place(appliedList, treeW + sep, 0, listW, std::max(0, top - row));
    PlaceSettingsPane(treeW + sep + listW, 0, paneW, top);
    place(*buttonBar, 0, top, width, barH);
    // The preset page's separator stands in for the panes' strip.
    if (panes && panes->view)
        LWindow::Show(panes.get(), false);
}
