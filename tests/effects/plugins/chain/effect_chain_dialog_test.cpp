// The effect chain window without a display: the tree and its indices, adding
// copies of the built-in effects, bypass by check box, removing and moving
// rows with the selection that follows, the tips for a missing selection, the
// first VST scan and its progress, and plug-in entries that cannot be used
// here kept and saved back byte for byte.

#include "effects/plugins/chain/effect_chain_dialog.h"

#include "audio/stream/sound_process.h"
#include "core/settings/settings_store.h"
#include "core/text/string_long.h"
#include "core/threads/task_context.h"
#include "effects/framework/equaliser/eq_dialog_base.h"
#include "effects/framework/equaliser/eq_panel_makers.h"
#include "effects/plugins/chain/effect_chain_file.h"
#include "effects/plugins/chain/effect_settings_pane.h"
#include "effects/plugins/chain/generic_param_editor.h"
#include "effects/plugins/chain/plugin_lists.h"
#include "effects/plugins/chain/plugin_preset_panel.h"
#include "effects/plugins/host/vst_search.h"
#include "effects/processors/sound_process_multi.h"
#include "platform/graphics/font.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/outline_view.h"
#include "tests/effects/plugins/vst/vst_fixture_helper.h"
#include "tests/effects/processors/effect_files_helper.h"
#include "toolkit/controls/text_static.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/controls/tree_view.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// The window told of the chain's changes: posted commands and sent messages, in order.
struct NotifyTarget : LLayoutWindow, LWindowEventHandler
{
    // Keeps just the command number; the second argument is dropped and p1 is stored as 0. The
    // words "posted" and "sent" record which of the two handlers was reached, so a test can tell a
    // command from a message.
    void OnCommand(int command, int) override { heard.push_back({"posted", command, 0}); }
    void OnMessage(int32_t id, int64_t p1, int64_t) override { heard.push_back({"sent", id, p1}); }
    ~NotifyTarget() override
    {
        // TearDown destroys the target's window itself, so this covers only a target that is still
        // alive when the object goes.
        if (IsAlive())
            LWindow::DestroyWindow();
    }
    struct Note
    {
        std::string how;
        int32_t id;
        int64_t p1;
        // Lets a test compare the whole list of notes at once, so an extra note, a missing one or
        // a changed order fails.
        bool operator==(const Note& o) const { return how == o.how && id == o.id && p1 == o.p1; }
    };
    std::vector<Note> heard;
};

// Gives gtest a readable form for a note when such a comparison fails, for example "sent 5 (1)".
std::ostream& operator<<(std::ostream& os, const NotifyTarget::Note& n)
{
    return os << n.how << " " << n.id << " (" << n.p1 << ")";
}

// Records where the scan puts the progress bar; cancels after a number of tests.
struct RecordingTask : LNullTaskContext
{
    void SetProgress(double f) override { progress.push_back(f); }
    // Counts before comparing: with cancelAfter 0 the first test already cancels, with 2 the third
    // does.
    bool IsCancelled() override { return ++tests > cancelAfter; }
    std::vector<double> progress;
    int tests = 0;
    // Large enough that a scan in these tests runs to its end unless the test sets a smaller
    // number.
    int cancelAfter = 1 << 30;
};

// Posted commands reach their window only when the run loop turns, so tests call this before
// reading target.heard, and again before clearing it so that late notes of earlier steps do not
// leak into the next check.
void Drain()
{
    // The limit of 50 turns ends the loop even if handling one post keeps making another.
    for (int i = 0; i < 50 && platform::RunLoop::PendingPosts() > 0; ++i)
        platform::RunLoop::Step(false);
}

// Puts a real dialog over a chain the test owns, with a separate window listening for its notices.
// Effects may be put in the chain before Open or added through the dialog afterwards; either way
// the tests read the results straight from chain, from the list control and from target.heard.
class ChainWindow : public vstfix::Fixtures
{
protected:
    void SetUp() override
    {
        vstfix::Fixtures::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Answers each alert at once with its second button and keeps its texts, so no test waits
        // for a user. Tests that need the first button install their own presenter.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton + 1);
        });
        // These lists belong to the whole program, so entries left by another test would otherwise
        // appear in this one's tree.
        ProgramVSTList().clear();
        ProgramAudioUnitList().clear();
        RegisterEQPanelMakers();
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&owner, 1000, 600, platform::kStyleTitled, false, nullptr));
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&target, 200, 200, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&owner, true);
        // The dialog is only given the target's view; this registration is what brings commands
        // and messages for that window to NotifyTarget's handlers.
        RegisterWindowEventHandler(&target, &target);
    }
    // The order matters: the dialog goes first because it points at the chain and at the target's
    // view, then the handler is unregistered before its window is destroyed. Draining comes after
    // that, so posts still waiting are used up here and not in the next test.
    void TearDown() override
    {
        // The dialog is null if the test never called Open, and its window may already have been
        // destroyed by the test.
        if (dialog) {
            if (dialog->IsAlive())
                dialog->DestroyWindow();
            dialog.reset();
        }
        UnregisterWindowEventHandler(&target);
        target.LWindow::DestroyWindow();
        owner.LWindow::DestroyWindow();
        Drain();
        // The presenter captures this fixture, so it must not stay installed after the test ends.
        platform::SetAlertPresenter(nullptr);
        ProgramVSTList().clear();
        ProgramAudioUnitList().clear();
        vstfix::Fixtures::TearDown();
    }
    // A stored VST list with one entry: the window shows it and does not scan.
    void StoreOneVST()
    {
        // Call this before Open. The entry goes both into the list in memory and into the
        // settings, because the presence of the stored section is what keeps the window from
        // scanning when it is created.
        LSoundPluginInfoBase* record = CreatePluginInfo(1);
        record->SetName("Stored Gain");
        ProgramVSTList().emplace_back(record);
        WriteVSTList(ProgramVSTList(), kVSTListSection);
    }
    void Open()
    {
        dialog = std::make_unique<EffectChainDialog>();
        // Both pointers are set before the window is created, since creation already fills the
        // list from the chain. The dialog uses the fixture's chain itself, so what a test does to
        // either is seen by the other.
        dialog->chain = &chain;
        dialog->notifyTarget = target.view.get();
        dialog->CreateAtPlaceholder(&owner, 1);
        dialog->SetRect(0, 0, 1000, 600);
    }
    // Looked up on each call, because a test may close the dialog and open another.
    LCocoaTreeViewManager* Tree() { return LTreeView::Manager(dialog->effectList.view.get(), kChainTreeId); }
    // Selects the tree item with the text (children of every group searched).
    void SelectTree(const std::string& text)
    {
        LCocoaTreeViewManager* tree = Tree();
        ASSERT_NE(tree, nullptr);
        // Goes through each group and then its children, in tree order, and stops at the first
        // match; a text that occurs twice therefore means the upper one.
        for (LTreeNode* g = tree->getRoot(); g; g = tree->nextSiblingOfItem(g)) {
            char t[260];
            tree->getText(t, g);
            if (text == t) {
                tree->selectItem(g);
                return;
            }
            for (LTreeNode* c = tree->firstChildOfItem(g); c; c = tree->nextSiblingOfItem(c)) {
                tree->getText(t, c);
                if (text == t) {
                    tree->selectItem(c);
                    return;
                }
            }
        }
        // FAIL leaves only this helper. The test is marked as failed but goes on, so a command
        // sent next, as in Add, still works on the old selection.
        FAIL() << "no tree item " << text;
    }
    std::vector<std::string> Children(LTreeNode* group)
    {
        std::vector<std::string> out;
        LCocoaTreeViewManager* tree = Tree();
        for (LTreeNode* c = tree->firstChildOfItem(group); c; c = tree->nextSiblingOfItem(c)) {
            char t[260];
            tree->getText(t, c);
            out.push_back(t);
        }
        return out;
    }
    platform::View* List() { return dialog->appliedList.view.get(); }
    int32_t Rows() { return LListView::GetRowCount(List(), kChainListId); }
    int32_t SelectedRow() { return LListView::GetFirstSelectedRow(List(), kChainListId); }
    void Add(const std::string& name)
    {
        // Takes the same way as a user: select in the tree, then the Add command. The command is
        // handled before OnCommand returns, so the chain can be read right after.
        SelectTree(name);
        dialog->OnCommand(kChainAddId, 0);
    }
    std::string Tip(LWindow* w)
    {
        LCocoaTooltipImpl* tip = GetTipWindow(&w->bubbleTip);
        // A tip that was never made and one that is hidden both give an empty string, so matching
        // a text also proves that the tip is showing.
        return tip && tip->isShown() ? tip->text() : std::string();
    }
    std::string Name(const LSoundProcess* p)
    {
        // Zeroed so that an effect which writes nothing reads as an empty name. The buffer holds
        // 259 bytes of text, so longer names need another way of comparing.
        char n[260] = {};
        p->GetName(n, sizeof n);
        return n;
    }
    std::string Header()
    {
        auto* text = dynamic_cast<LCocoaTextStaticImpl*>(
            LControl::Find(dialog->settingsPane->view.get(), kSettingsHeaderId));
        return text ? text->text : "<none>";
    }

    LLayoutWindow owner;
    NotifyTarget target;
    // Declared before the dialog so that it is destroyed after it; the dialog holds a plain
    // pointer to it.
    KRSoundProcessMulti chain;
    std::unique_ptr<EffectChainDialog> dialog;
    std::vector<std::string> alerts;
};

} // namespace

TEST_F(ChainWindow, TheTreeListsTheBuiltInsThenVSTThenAudioUnitsWithRunningIndices)
{
    StoreOneVST();
    Open();
    // Timer 1 is the one that starts the first scan, so its absence means none is waiting.
    EXPECT_FALSE(dialog->effectList.HasTimer(1)) << "a stored list needs no scan";
    LCocoaTreeViewManager* tree = Tree();
    ASSERT_NE(tree, nullptr);
    std::vector<std::string> groups;
    for (LTreeNode* g = tree->getRoot(); g; g = tree->nextSiblingOfItem(g)) {
        char t[260];
        tree->getText(t, g);
        groups.push_back(t);
    }
    EXPECT_EQ(groups, (std::vector<std::string>{"Klangor Effects", "VST Effects", "Audio Units"}));
    // The order is part of the check: a name's place here is its index in the tree and in the
    // prototypes. "Echo" is the seventh name, which makes it index 6.
    EXPECT_EQ(Children(dialog->effectList.builtInGroup),
              (std::vector<std::string>{"AM Radio", "Amplify", "Pitch Shifter", "Chorus", "Compressor", "Distortion",
                                        "Echo", "Phaser", "Reverb", "Flanger", "Telephone", "Tremolo", "Vibrato",
                                        "Doppler", "Wah-Wah", "High Pass", "Low Pass", "Parametric EQ",
                                        "Graphic EQ", "Visual EQ"}));
    EXPECT_EQ(Children(dialog->effectList.vstGroup), (std::vector<std::string>{"Stored Gain", kRefreshVSTListText}));
    // Built-ins 0..19, the VST entry 20, "Refresh VST List" one past the last.
    LTreeNode* vst = tree->firstChildOfItem(dialog->effectList.vstGroup);
    // The index runs on across groups. With 20 built-ins the first plug-in gets 20, and the
    // refresh line takes the next number though it stands for no effect.
    EXPECT_EQ(tree->dataForItem(vst), 20u);
    EXPECT_EQ(tree->dataForItem(tree->nextSiblingOfItem(vst)), 21u);
    // The built-in group is selected; a group adds nothing and says why.
    EXPECT_TRUE(dialog->effectList.IsGroupSelected());
    for (const char* group : {"Klangor Effects", "VST Effects", "Audio Units"}) {
        SelectTree(group);
        // A double click in the tree arrives as a command and takes the same path as the Add
        // button, so it must refuse a group in the same way.
        dialog->OnCommand(kChainTreeDoubleClick, 0);
        EXPECT_EQ(chain.Count(), 0u) << group;
        EXPECT_EQ(Tip(&dialog->effectList), "Please select an effect to add") << group;
    }
}

TEST_F(ChainWindow, TwoEchoCopiesAreIndependentAndEachAddIsCountedAndTold)
{
    StoreOneVST();
    Open();
    Add("Echo");
    Add("Echo");
    ASSERT_EQ(chain.Count(), 2u);
    LSoundProcess* a = chain.First();
    LSoundProcess* b = a->next;
    ASSERT_NE(a, b);
    // Index 6 is Echo's place among the built-ins. The prototype is what copies are made from and
    // must never be in the chain itself.
    LSoundProcess* prototype = dialog->effectList.prototypes[6];
    EXPECT_EQ(Name(prototype), "Echo");
    EXPECT_NE(a, prototype);
    LSoundProcessParamInfo before, info;
    prototype->GetParamInfo(0, before);
    a->GetParamInfo(0, info);
    // Starts from the current value and adds 7, so the new value differs from the default whatever
    // that is. If the copies shared their settings, the second one or the prototype would show the
    // change below.
    const int32_t changed = info.current.As<int32_t>() + 7;
    a->SetParam(0, &changed);
    b->GetParamInfo(0, info);
    EXPECT_EQ(info.current.As<int32_t>(), before.current.As<int32_t>());
    prototype->GetParamInfo(0, info);
    EXPECT_EQ(info.current.As<int32_t>(), before.current.As<int32_t>());
    // The new row is selected and shown.
    EXPECT_EQ(Rows(), 2);
    // Rows count from 0, so 1 is the second copy, the one just added.
    EXPECT_EQ(SelectedRow(), 1);
    EXPECT_EQ(dialog->shownEffect, b);
    EXPECT_EQ(Header(), "Echo");
    // The counter goes up by one for each add, so two copies of the same effect count as two.
    EXPECT_EQ(ReadSettingInt("UsageStats", "MEWEcho", 0), 2);
    Drain();
    EXPECT_EQ(target.heard, (std::vector<NotifyTarget::Note>{{"sent", kChainAdded, 0}, {"sent", kChainAdded, 0}}));
}

// An effect whose name runs past 259 bytes: its row and the pane's header
// show it whole.
TEST_F(ChainWindow, ALongEffectNameShowsWholeInItsRowAndTheHeader)
{
    // The smallest effect that can sit in a chain: it hands its input on as its output and has a
    // name of any length.
    struct NamedEffect : LSoundProcess
    {
        std::string name;
        void CreateStream(LSoundSource& out, const LSoundSource& input) override { out = input; }
        void GetName(char* text, size_t size) const override
        {
            // Follows GetName's contract: a null or zero-sized buffer is left alone, and a name
            // that is too long is cut but still terminated.
            if (text && size > 0)
                std::snprintf(text, size, "%s", name.c_str());
        }
    };
    auto* effect = new NamedEffect;
    // 150 characters of two bytes make 300 bytes, more than a 260-byte buffer holds. As 259 is
    // odd, a cut there would also split a character in half.
    for (int i = 0; i < 150; ++i)
        effect->name += "\xC3\xA9"; // 300 bytes of two-byte characters
    const std::string name = effect->name;
    // Appended before Open, so the row comes from filling the list with an existing chain and not
    // from the Add command.
    chain.Append(effect);
    StoreOneVST();
    Open();
    ASSERT_EQ(Rows(), 1);
    LCocoaListViewImpl* list = LListView::Find(List(), kChainListId);
    ASSERT_NE(list, nullptr);
    // The growing string is needed here; the fixed 260-byte arrays used in other tests could not
    // hold the 300 bytes.
    LStringLongTemplate<char> row;
    list->listManager()->getItemLongText(&row, 0, 0);
    EXPECT_EQ(std::string(row.Text()), name);
    EXPECT_EQ(dialog->shownEffect, effect);
    EXPECT_EQ(Header(), name);
}

TEST_F(ChainWindow, UncheckingARowBypassesItTellsTheTargetAndSavesBypassOne)
{
    StoreOneVST();
    Open();
    Add("Phaser");
    Add("Echo");
    Drain();
    target.heard.clear();
    // Setting the box from code is followed by an explicit check command, which is what makes the
    // window carry the boxes over to the effects.
    LListView::SetRowChecked(List(), kChainListId, 0, false);
    SendCommandToWindow(kChainListCheck, 0, &dialog->appliedList);
    EXPECT_EQ(chain.First()->bypass, 1);
    EXPECT_EQ(chain.First()->next->bypass, 0);
    Drain();
    EXPECT_EQ(target.heard, (std::vector<NotifyTarget::Note>{{"sent", kChainChanged, 0}}));
    ASSERT_TRUE(WriteEffectChainFile(Path("saved.ecf").c_str(), chain));
    // The first value in the header is the bypass flag, 1 here because the row was unchecked. The
    // two numbers after it, 5 and 100, are the Phaser's untouched settings.
    const std::string phaser = sdf::Entry(27, sdf::Header(1, 0) + sdf::UInt32(8193, 5) + sdf::UInt32(8194, 100));
    // Skips the 24 bytes that come before the first entry and compares only that entry; the Echo
    // behind it is not looked at.
    EXPECT_EQ(Bytes("saved.ecf").substr(12 + 12, phaser.size()), phaser);
    // While the list is rebuilt its check commands do not reach the window.
    dialog->appliedList.checkGuard = true;
    // The same two calls as above, now with the guard raised. The box changes but bypass stays 1;
    // without the guard, setting boxes during a rebuild would write back into the effects.
    LListView::SetRowChecked(List(), kChainListId, 0, true);
    SendCommandToWindow(kChainListCheck, 0, &dialog->appliedList);
    EXPECT_EQ(chain.First()->bypass, 1);
    dialog->appliedList.checkGuard = false;
}

TEST_F(ChainWindow, RemovingSelectsTheRowThatTakesTheRemovedPlace)
{
    StoreOneVST();
    Open();
    // The chain is empty, and that is reported before a missing selection is, so this tip differs
    // from the one further down.
    dialog->OnCommand(kChainRemoveId, 0);
    EXPECT_EQ(Tip(&dialog->appliedList), "No effect to remove");
    Add("Amplify");
    Add("Echo");
    Add("Phaser");
    LSoundProcess* first = chain.First();
    LSoundProcess* second = first->next;
    // Needed because each Add leaves its new row selected.
    LListView::DeselectAll(List(), kChainListId);
    dialog->OnCommand(kChainRemoveId, 0);
    EXPECT_EQ(Tip(&dialog->appliedList), "Please select an effect to remove");
    EXPECT_EQ(chain.Count(), 3u);

    Drain();
    target.heard.clear();
    // Row 2 is the last of three, so no row moves up into its place and the selection falls back
    // to row 1.
    LListView::SelectRow(List(), kChainListId, 2);
    dialog->OnCommand(kChainRemoveId, 0);
    ASSERT_EQ(chain.Count(), 2u);
    EXPECT_EQ(chain.First(), first);
    EXPECT_EQ(chain.First()->next, second);
    EXPECT_EQ(SelectedRow(), 1);
    EXPECT_EQ(dialog->shownEffect, second);
    Drain();
    // A removal is told in two messages, in this order: the removal itself, then a change that
    // carries 1, unlike the 0 sent when a check box changes.
    EXPECT_EQ(target.heard,
              (std::vector<NotifyTarget::Note>{{"sent", kChainRemoved, 0}, {"sent", kChainChanged, 1}}));

    // The first row: the new first is selected.
    LListView::SelectRow(List(), kChainListId, 0);
    // The old row 1 moves up to row 0 and takes over the selection.
    dialog->OnCommand(kChainRemoveId, 0);
    EXPECT_EQ(chain.First(), second);
    EXPECT_EQ(SelectedRow(), 0);
    // The last one: the pane shows no effect.
    dialog->OnCommand(kChainRemoveId, 0);
    // No row was selected by hand for this removal; it relies on the previous one having left row
    // 0 selected.
    EXPECT_EQ(chain.Count(), 0u);
    EXPECT_EQ(dialog->shownEffect, nullptr);
    EXPECT_EQ(Header(), "No Effect Selected");
}

TEST_F(ChainWindow, DraggedRowsMoveToTheDropRowTheEndOrTheStart)
{
    StoreOneVST();
    Open();
    Add("Amplify");
    Add("Echo");
    Add("Phaser");
    // Reads the order from the chain itself, while the loop further down reads it from the list
    // control. Both must agree after each move.
    auto order = [&] {
        std::vector<std::string> names;
        for (LSoundProcess* p = chain.First(); p; p = p->next)
            names.push_back(Name(p));
        return names;
    };
    struct Case
    {
        // The cases run one after another on the same chain, so each starts from the order the one
        // before left behind.
        int64_t from, to;
        std::vector<std::string> after;
    };
    // From Amplify, Echo, Phaser: 0 to 99 lies past the end, so Amplify goes last. 2 to -4 lies
    // before the start and brings it back to the front. 0 to 1 then leaves Amplify on row 1, with
    // Echo moving up to row 0.
    const Case cases[] = {
        {0, 99, {"Echo", "Phaser", "Amplify"}},
        {2, -4, {"Amplify", "Echo", "Phaser"}},
        {0, 1, {"Echo", "Amplify", "Phaser"}},
        {7, 0, {"Echo", "Amplify", "Phaser"}}, // no such row: only told
    };
    for (const Case& c : cases) {
        Drain();
        target.heard.clear();
        SendInterWinMessage(dialog->view.get(), kChainReordered, c.from, c.to);
        EXPECT_EQ(order(), c.after) << c.from << " -> " << c.to;
        std::vector<std::string> rows;
        for (int32_t r = 0; r < Rows(); ++r) {
            char t[260];
            LListView::GetItemText(List(), kChainListId, r, t);
            rows.push_back(t);
        }
        EXPECT_EQ(rows, c.after);
        Drain();
        // The target hears one posted command for each drop, also for row 7, which does not exist
        // and moves nothing.
        EXPECT_EQ(target.heard, (std::vector<NotifyTarget::Note>{{"posted", kChainReordered, 0}}));
    }
}

TEST_F(ChainWindow, ARowDraggedWithTheMousePastTheLastRowGoesLast)
{
    StoreOneVST();
    Open();
    Add("Amplify");
    Add("Echo");
    Add("Phaser");
    LCocoaListViewImpl* list = LListView::Find(List(), kChainListId);
    ASSERT_NE(list, nullptr);
    // The rows must be in place before the mouse points below are worked out from their positions.
    list->listManager()->ReloadAndRestoreSelectionsNow();
    Drain();
    target.heard.clear();
    // Middle of a row, taking rows of 20 pixels under the header: row 0 is 10 pixels below the
    // header, row 1 is 30.
    auto rowPoint = [](int row) { return platform::Point{40, platform::OutlineView::kHeaderHeight + row * 20 + 10}; };
    const platform::Point start = platform::headless::ViewPoint(list, rowPoint(0));
    // Three rows end 60 pixels below the header; this point is another 60 below that, in the empty
    // part of the list.
    const platform::Point end = platform::headless::ViewPoint(list, {40, platform::OutlineView::kHeaderHeight + 3 * 20 + 60});
    // Without this, a press left over from earlier could make this one count as a double click.
    platform::headless::ResetClickCount();
    platform::headless::Press(owner.nsWindow.get(), start, platform::headless::Button::Left, 0, 500);
    platform::headless::Drag(owner.nsWindow.get(), {start.x, start.y + 6});
    platform::headless::Drag(owner.nsWindow.get(), end);
    platform::headless::Release(owner.nsWindow.get(), end);
    Drain();
    std::vector<std::string> names;
    for (LSoundProcess* p = chain.First(); p; p = p->next)
        names.push_back(Name(p));
    // The same result as the message with a target row past the end, here reached through the
    // list's own mouse handling.
    EXPECT_EQ(names, (std::vector<std::string>{"Echo", "Phaser", "Amplify"}));
    EXPECT_EQ(target.heard, (std::vector<NotifyTarget::Note>{{"posted", kChainReordered, 0}}));
}

TEST_F(ChainWindow, WithoutAStoredListOneScanRunsOnceTheWindowShows)
{
    // The test depends on this: with the section present the window would not scan.
    EXPECT_FALSE(SettingsSectionExists(kVSTListSection));
    Open();
    // The scan is put off to a timer, so Open returns before it has run and the tree has no root
    // yet.
    EXPECT_TRUE(dialog->effectList.HasTimer(1));
    EXPECT_EQ(Tree()->getRoot(), nullptr) << "the tree fills after the scan";
    // At most 100 turns, so a timer that never ends fails the check below and does not hang the
    // test.
    for (int i = 0; i < 100 && dialog->effectList.HasTimer(1); ++i)
        platform::RunLoop::Step(false);
    EXPECT_FALSE(dialog->effectList.HasTimer(1));
    EXPECT_TRUE(SettingsSectionExists(kVSTListSection)) << "the (empty) list is stored";
    EXPECT_EQ(Children(dialog->effectList.vstGroup), (std::vector<std::string>{kRefreshVSTListText}));
    EXPECT_TRUE(dialog->effectList.IsGroupSelected());

    // The stored empty list counts as searched: the next window does not scan.
    dialog->DestroyWindow();
    // A new dialog has to be made for this, as the decision whether to scan is taken while the
    // window is created.
    dialog.reset();
    Open();
    EXPECT_FALSE(dialog->effectList.HasTimer(1)) << "an empty stored list needs no scan either";
    EXPECT_EQ(Children(dialog->effectList.vstGroup), (std::vector<std::string>{kRefreshVSTListText}));
}

TEST_F(ChainWindow, TheScanGivesEachFolderItsShareAndStopsAtAnEmptyNameOrACancel)
{
    // The folders exist but are empty, so the scan finds nothing and only its progress and its
    // return value are of interest.
    mkdir(Path("one").c_str(), 0755);
    mkdir(Path("two").c_str(), 0755);
    mkdir(Path("three").c_str(), 0755);
    {
        RecordingTask task;
        const std::string folders = Path("one") + ";" + Path("two") + ";" + Path("three") + ";";
        EXPECT_EQ(ScanVSTFolderList(&task, nullptr, folders), 0u);
        // Collects the different progress values in the order they first appear, since the same
        // value may be reported more than once.
        std::vector<double> starts;
        for (double p : task.progress)
            if (std::find(starts.begin(), starts.end(), p) == starts.end())
                starts.push_back(p);
        ASSERT_GE(starts.size(), 3u);
        EXPECT_DOUBLE_EQ(starts[0], 0.0);
        // The starts fit 0.75 * i / (i + 1) for folder i: 0, then 0.375, then 0.5. Each further
        // folder gets a smaller share, and the search as a whole does not pass 0.75.
        EXPECT_DOUBLE_EQ(starts[1], 0.375);
        EXPECT_DOUBLE_EQ(starts[2], 0.5);
        for (double p : task.progress)
            EXPECT_LE(p, 0.75);
        EXPECT_TRUE(SettingsSectionExists(kVSTListSection));
    }
    {
        // Two names each followed by ";": the empty third ends the list.
        RecordingTask task;
        ScanVSTFolderList(&task, nullptr, Path("one") + ";" + Path("two") + ";;" + Path("three"));
        // 0.5 is where a third folder would begin. Its absence shows that the folder named after
        // the empty entry was not reached.
        EXPECT_EQ(std::count(task.progress.begin(), task.progress.end(), 0.5), 0);
    }
    {
        RecordingTask task;
        // Already the first test for cancelling says yes. The scan returns 1 where a full run
        // returned 0, and the only progress reported is the start of the first folder.
        task.cancelAfter = 0;
        EXPECT_EQ(ScanVSTFolderList(&task, nullptr, Path("one") + ";" + Path("two")), 1u);
        EXPECT_EQ(task.progress, std::vector<double>{0.0});
    }
}

TEST_F(ChainWindow, PluginEntriesThatCannotBeUsedStayAsDisabledRowsAndSaveBackUnchanged)
{
    const std::string foreign = Fresh("gain"); // never validated
    Validate({});
    const std::string path = Path("unusable.ecf");
    // Describes the plug-in by name and by path. The '\0' is added to a std::string, so the
    // closing zero byte becomes part of the stored chunk and counts in its length.
    const std::string identity =
        sdf::UInt32(16385, 1) +
        sdf::Container(16384, sdf::Container(16384, sdf::UInt32(16385, 1) +
                                                        sdf::Chunk(16386, 6, std::string("Their Gain") + '\0')) +
                                  sdf::Chunk(8192, 6, foreign + '\0'));
    // A usable Phaser stands between two plug-in entries that cannot be used, so rows 0 and 2 are
    // the disabled ones. Both carry saved data that has to survive: 20 equal bytes in the first, a
    // float of 0.75 in the last.
    const std::string file = sdf::File(
        sdf::Entry(32766, sdf::Header(0, 3) + sdf::Chunk(8196, 2, std::string(20, '\x07'))) +
        sdf::Entry(27, sdf::Header(0, 0) + sdf::UInt32(8193, 5) + sdf::UInt32(8194, 100)) +
        sdf::Entry(32767, sdf::Container(4096, sdf::Header(0, 9) + sdf::Container(16384, identity)) +
                              sdf::Chunk(8192, 6, foreign + '\0') + sdf::Float(8193, 0.75f)));
    Put("unusable.ecf", file);
    // Read into the chain before Open, so the window meets these entries when it first fills its
    // list.
    ASSERT_EQ(ReadEffectChainFile(path.c_str(), chain), LChainFileRead::kRead);
    ASSERT_EQ(chain.Count(), 3u);
    StoreOneVST();
    Open();
    ASSERT_EQ(Rows(), 3) << "every entry has its row";
    // The entry's stored bypass flag is 0, so the row is unchecked because the plug-in cannot be
    // used, not because it was saved as bypassed.
    EXPECT_FALSE(LListView::IsRowChecked(List(), kChainListId, 0));
    EXPECT_TRUE(LListView::IsRowChecked(List(), kChainListId, 1));
    EXPECT_FALSE(LListView::IsRowChecked(List(), kChainListId, 2));
    char text[260];
    LListView::GetItemText(List(), kChainListId, 2, text);
    EXPECT_NE(std::string(text).find("not available"), std::string::npos) << text;
    // The first usable effect is shown: the Phaser on row 1.
    EXPECT_EQ(SelectedRow(), 1);
    EXPECT_EQ(Header(), "Phaser");
    // A check box change elsewhere leaves the entries as they came.
    LListView::SetRowChecked(List(), kChainListId, 1, false);
    SendCommandToWindow(kChainListCheck, 0, &dialog->appliedList);
    LListView::SetRowChecked(List(), kChainListId, 1, true);
    SendCommandToWindow(kChainListCheck, 0, &dialog->appliedList);
    ASSERT_TRUE(WriteEffectChainFile(Path("again.ecf").c_str(), chain));
    EXPECT_EQ(Bytes("again.ecf"), file);
    EXPECT_FALSE(vstfix::IsMapped(foreign)) << "its code never ran";
}

TEST_F(ChainWindow, TheSettingsPaneShowsThePageOfTheEffectsKind)
{
    StoreOneVST();
    Open();
    EXPECT_EQ(Header(), "No Effect Selected");
    EXPECT_EQ(dialog->settingsPane->presetBar, nullptr);
    // Telephone has nothing to set: the pane shows a text in place of controls, with neither a
    // preset bar nor a generated page.
    Add("Telephone");
    EXPECT_EQ(Header(), "Telephone");
    auto* none = LControl::Find(dialog->settingsPane->view.get(), kNoParametersTextId);
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->IsHidden());
    EXPECT_EQ(dialog->settingsPane->presetBar, nullptr);
    EXPECT_EQ(dialog->settingsPane->genericPage, nullptr);

    Add("Phaser");
    EffectSettingsPane* pane = dialog->settingsPane.get();
    EXPECT_EQ(Header(), "Phaser");
    ASSERT_NE(pane->genericPage, nullptr);
    ASSERT_NE(pane->presetBar, nullptr);
    // The text control stays in the pane and is only hidden when a page takes its place.
    EXPECT_TRUE(LControl::Find(pane->view.get(), kNoParametersTextId)->IsHidden());
    // A factory preset from the bar: the effect, its controls and the chain window's owner hear it.
    Drain();
    target.heard.clear();
    SendInterWinMessage(pane->view.get(), kPresetMessageFactory, 0, 0); // "Strong": 3 ms, 100 %
    LSoundProcessParamInfo info;
    dialog->shownEffect->GetParamInfo(0, info);
    // The Phaser starts at 5, so reading 3 proves that the preset reached the effect itself.
    EXPECT_EQ(info.current.As<int32_t>(), 3);
    // at(0) throws if the page made no integer control, so this line also checks that there is
    // one.
    EXPECT_EQ(pane->genericPage->integers.at(0).panel != nullptr, true);
    Drain();
    // Changes to settings arrive as posted commands, while adding, removing and checking rows send
    // messages; hence the drain before this check.
    EXPECT_EQ(target.heard, (std::vector<NotifyTarget::Note>{{"posted", kChainChanged, 0}}));

    // A change on the generated page reaches the owner the same way.
    target.heard.clear();
    SendCommandToWindow(kSettingsChanged, 0, pane);
    Drain();
    EXPECT_EQ(target.heard, (std::vector<NotifyTarget::Note>{{"posted", kChainChanged, 0}}));

    // The equaliser panels edit their effect in place, without the preset bar.
    for (const char* name : {"Parametric EQ", "Graphic EQ", "Visual EQ"}) {
        Add(name);
        EXPECT_EQ(Header(), name);
        ASSERT_NE(dialog->settingsPane->eqPage, nullptr) << name;
        // The panel holds the very effect in the chain, not a copy, so its edits need no step that
        // carries them back.
        EXPECT_EQ(dialog->settingsPane->eqPage->process, dialog->shownEffect);
        EXPECT_EQ(dialog->settingsPane->presetBar, nullptr) << name;
    }
    // Their change notice (10) reaches the owner as a settings change.
    Drain();
    target.heard.clear();
    SendInterWinMessage(dialog->settingsPane->view.get(), 10, 0, 0);
    Drain();
    EXPECT_EQ(target.heard, (std::vector<NotifyTarget::Note>{{"posted", kChainChanged, 0}}));
}

// The pane's header, with no effect and for each kind of page: the effect's
// name centred in the system font made bold at 1.4 times its size, 1.25
// average character widths in from either side and 0.59 line heights below
// the top, its own height 1.4 x 1.3 lines; the page starts below that band.
TEST_F(ChainWindow, TheHeaderNamesTheEffectBoldAcrossThePaneAboveThePage)
{
    StoreOneVST();
    Open();
    // The empty name stands for no effect and has to come first, while the chain is still empty.
    // Each later name is added and thereby selected, which switches the page.
    for (const char* name : {"", "Telephone", "Phaser", "Graphic EQ"}) {
        const std::string shown = name[0] ? name : "No Effect Selected";
        SCOPED_TRACE(shown);
        if (name[0])
            Add(name);
        EffectSettingsPane* pane = dialog->settingsPane.get();
        ASSERT_NE(pane, nullptr);
        // Lays the pane out directly at 400 by 500, so the expected frames do not depend on the
        // size of the dialog.
        pane->OnLayout(0, 0, 400, 500);
        EXPECT_EQ(Header(), shown);
        auto* text = dynamic_cast<platform::TextLabel*>(LControl::Find(pane->view.get(), kSettingsHeaderId));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->bold);
        EXPECT_EQ(text->alignment, 1);
        EXPECT_DOUBLE_EQ(text->pointSize, 1.4 * platform::SystemFontSize());
        const double C = pane->charWidthPixels, L = pane->charHeightPixels;
        int wantedW = 0, wantedH = 0;
        pane->PageSize(&wantedW, &wantedH);
        // A page that needs more than 400 pixels widens the pane, and the header widens with it.
        const int width = std::max(400, wantedW);
        // Each distance is rounded by itself and the sums use the rounded values. With C = 8 and L
        // = 16 the side is 10, the top 9 and the height 29, so the band is 2 * 9 + 29 = 47 pixels
        // high.
        const int side = int(std::lround(1.25 * C)), top = int(std::lround(0.59 * L));
        const platform::Rect frame = text->Frame();
        EXPECT_EQ(frame.x, side);
        EXPECT_EQ(frame.y, top);
        EXPECT_EQ(frame.width, width - 2 * side);
        EXPECT_EQ(frame.height, int(std::lround(1.4 * L * 1.3)));
        EXPECT_EQ(pane->HeaderBlockHeight(), 2 * top + frame.height);
        // Only a generated page, such as the Phaser's, is checked here; it has to start exactly
        // where the header's band ends.
        if (pane->genericPage)
            EXPECT_EQ(pane->genericPage->view->Frame().y, 2 * top + frame.height);
    }
}

TEST_F(ChainWindow, SaveAndLoadGoThroughTheChainFileAndLoadingTellsTheTarget)
{
    StoreOneVST();
    Open();
    std::string chosen;
    // Answers both the save and the load panel with whatever path chosen holds at that moment, so
    // the test only changes the string between commands.
    platform::SetFilePanelPresenter([&](platform::FilePanel& p) { p.Confirm({chosen}); });
    Add("Phaser");
    Add("Echo");
    chosen = Path("two.ecf");
    dialog->OnCommand(kChainSaveId, 0);
    // What the window saved reads back as the same two effects.
    KRSoundProcessMulti back;
    ASSERT_EQ(ReadEffectChainFile(chosen.c_str(), back), LChainFileRead::kRead);
    ASSERT_EQ(back.Count(), 2u);
    // 27 is the Phaser's type number and 3 the Echo's, in the order they were added.
    EXPECT_EQ(back.First()->GetTypeId(), 27);
    EXPECT_EQ(back.First()->next->GetTypeId(), 3);

    // Loading appends after what is there, keeps the selected row and tells the target.
    LListView::SelectRow(List(), kChainListId, 0);
    Drain();
    target.heard.clear();
    dialog->OnCommand(kChainLoadId, 0);
    // The file holds the same two effects that are already there, so loading it makes 2 + 2 = 4.
    EXPECT_EQ(chain.Count(), 4u);
    EXPECT_EQ(Rows(), 4);
    EXPECT_EQ(SelectedRow(), 0);
    Drain();
    EXPECT_EQ(target.heard, (std::vector<NotifyTarget::Note>{{"posted", kChainChanged, 0}}));

    // Header flags other than 1: nothing is added, but the list is rebuilt and the target told.
    Put("flags.ecf", sdf::File(sdf::Entry(27, sdf::Header(0, 0)), 11, 0));
    chosen = Path("flags.ecf");
    target.heard.clear();
    dialog->OnCommand(kChainLoadId, 0);
    EXPECT_EQ(chain.Count(), 4u);
    Drain();
    EXPECT_EQ(target.heard, (std::vector<NotifyTarget::Note>{{"posted", kChainChanged, 0}}));
    // The presenter refers to a local string, so it has to be removed before the test returns.
    platform::SetFilePanelPresenter(nullptr);
}

TEST_F(ChainWindow, WithoutPluginsOrAFolderTheWindowOffersToConfigureOne)
{
    Open();
    // No list is stored here, so the scan has to finish before the plug-in groups can be judged
    // empty.
    for (int i = 0; i < 100 && dialog->effectList.HasTimer(1); ++i)
        platform::RunLoop::Step(false);
    ASSERT_TRUE(dialog->effectList.PluginGroupsEmpty());
    Drain();
    target.heard.clear();
    // Replaces the fixture's presenter, which answers with the second button; this test needs the
    // first.
    platform::SetAlertPresenter([this](platform::Alert& alert) {
        alerts.push_back(alert.messageText + "|" + alert.informativeText);
        alert.Respond(platform::kAlertFirstButton); // "Configure Now"
    });
    SelectTree("VST Effects");
    // Selecting the empty group is enough to bring up the question. The exact comparison also
    // shows that the scan before it raised no alert of its own.
    EXPECT_EQ(alerts, std::vector<std::string>{"VST Plugin Folder|There were no VST plugins found, do you wish to "
                                               "configure the VST plugin folder?"});
    Drain();
    EXPECT_EQ(target.heard, (std::vector<NotifyTarget::Note>{{"posted", kChainConfigureVST, 0}}));
}

TEST_F(ChainWindow, AVSTEntryThatCannotBeMadeShowsTheErrorAndAddsNothing)
{
    LSoundPluginInfoBase* record = CreatePluginInfo(1); // no path: nothing to load
    record->SetName("Missing Gain");
    ProgramVSTList().emplace_back(record);
    WriteVSTList(ProgramVSTList(), kVSTListSection);
    Open();
    platform::SetAlertPresenter([this](platform::Alert& alert) {
        // Also keeps the first button's text, since the offer to configure the folder is part of
        // what is checked.
        alerts.push_back(alert.messageText + "|" + alert.informativeText + "|" + alert.buttons.at(0));
        alert.Respond(platform::kAlertFirstButton); // "Configure VST Plugin Folder"
    });
    Drain();
    target.heard.clear();
    SelectTree("Missing Gain");
    // The entry has a name and so appears in the tree; that it cannot be loaded only comes out
    // when it is to be added.
    dialog->OnCommand(kChainTreeDoubleClick, 0);
    EXPECT_EQ(chain.Count(), 0u);
    EXPECT_EQ(alerts, std::vector<std::string>{
                          "VST Plugin Error|The VST [Missing Gain] could not be found in your current VST search "
                          "paths. Please configure the VST plugin folder to update the VST list.|Configure VST "
                          "Plugin Folder"});
    Drain();
    EXPECT_EQ(target.heard, (std::vector<NotifyTarget::Note>{{"posted", kChainConfigureVST, 0}}));
}

// Needs no window or fixture, because the lookup depends on the type number alone.
TEST(ChainUsage, CountersAndHostMessagesByType)
{
    struct Case
    {
        int32_t type;
        std::string counter;
        int32_t message;
    };
    // The message number cannot be worked out from the type: 33 and 39 have their own counters but
    // share 7929. An empty counter with message 0 means the type has neither, as for 18, 34 and
    // 32766.
    const Case cases[] = {{1, "MEWAmp", 7900},     {23, "MEWPtLnComp", 7912}, {14, "MEWPtch", 7914},
                          {33, "MEWDeesr", 7929},  {39, "MEWAmpmul", 7929},   {40, "MEWDelay", 7932},
                          {18, "", 0},             {34, "", 0},               {32766, "", 0}};
    for (const Case& c : cases) {
        const ChainUsage u = ChainUsageForType(c.type);
        EXPECT_EQ(u.counter, c.counter) << c.type;
        EXPECT_EQ(u.message, c.message) << c.type;
    }
    // Matches the 20 built-in names in the tree, whose indices 0 to 19 push the first plug-in to
    // 20.
    EXPECT_EQ(ChainPrototypeTypes().size(), 20u);
}
