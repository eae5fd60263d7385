#pragma once

// The main window's keys: the search field while it is typed in, the
// shortcuts that work without a file, user macro keys, the transport,
// navigation, fade and selection keys of the active file, held keys that
// repeat and the release of the rewind and forward keys. A key is sent on
// to the key targets handed in, one per concern (tests hand stand-ins); the
// facet answers which window has the keyboard itself; the transport's
// steps go to the transport calls handed in, the player's state to the host,
// commands and the shortcut table to the toolkit window; the tool windows a
// key may be in are the events facet's.

#include "app/mainwindow/dispatch/fade_key_targets.h"
#include "app/mainwindow/dispatch/key_targets.h"
#include "app/mainwindow/dispatch/keys_facet_host.h"
#include "editor/furniture/menus/macro_keys.h"
#include "toolkit/window/base/keys.h"

#include <cstdint>
#include <memory>

class LAppSearchBar;
class LDocumentHostMainWindow;
class LWindow;
class MainDialogCreationFacet;
class MainDialogEventsFacet;
class MainDialogFrameFacet;
class MainDialogPlayFacet;
class MainDialogToolEventsFacet;
class MainDialogTransportCalls;
class MainDialogWindowTabsFacet;
using LSoundTime = int64_t;

class MainDialogKeysFacet : public MainDialogKeyWindowTargets
{
public:
    MainDialogKeysFacet(LDocumentHostMainWindow& window, MainDialogKeysHost& host,
                        MainDialogTransportCalls& transport, MainDialogCreationFacet& creation,
                        MainDialogFrameFacet& frame, MainDialogEventsFacet& events,
                        MainDialogWindowTabsFacet& windowTabs, MainDialogPlayFacet& play,
                        const MainDialogKeyTargetSet& targets, MainDialogFadeKeyTargets& fades,
                        MainDialogToolEventsFacet& toolEvents)
        : window_(window), host_(host), transport_(transport), creation_(creation), frame_(frame),
          events_(events), windowTabs_(windowTabs), play_(play), windowTargets_(targets), targets_(targets),
          fadeTargets_(fades), fades_(&fades), toolEvents_(toolEvents)
    {
    }
    MainDialogKeysFacet(const MainDialogKeysFacet&) = delete;
    MainDialogKeysFacet& operator=(const MainDialogKeysFacet&) = delete;

    // Where keys go from now on; null gives back the ones handed to the constructor.
    void SetTargets(const MainDialogKeyTargetSet* targets) { targets_ = targets ? *targets : windowTargets_; }
    // Who answers the questions about the key window from now on; null: the facet itself.
    void SetKeyWindowTargets(MainDialogKeyWindowTargets* keyWindow) { keyWindow_ = keyWindow ? keyWindow : this; }
    // Where the Option-key fades go from now on; null likewise.
    void SetFadeTargets(MainDialogFadeKeyTargets* fades) { fades_ = fades ? fades : &fadeTargets_; }

    bool OnCharacter(uint16_t character);
    bool OnKeyDown(LKey key);
    bool OnKeyRepeat(LKey key);
    bool OnKeyUp(LKey key);
    // Installs the key handler in front of the window's views.
    void InstallKeyHandler();

    // Which of the window's own windows has the keyboard.
    KeyWindowKind ActiveKeyWindowKind() override;
    bool FocusIsTextField() override;
    bool RegionListHasKeyFocus() { return keyWindow_->ActiveKeyWindowKind() == KeyWindowKind::RegionList; }
    // One of the tool windows has the keyboard: the bookmark list or the
    // speech window as the key window itself, a pane (region list, history,
    // file and temporal analysis, effect chain) as the key window's view.
    bool IsToolWindowKey();
    // The tool window that is the key window (or holds the key view), in the
    // order Close looks at them; null when none is.
    std::unique_ptr<LWindow>* KeyToolWindow();
    // Closes the key tool window as its close box does and counts
    // "ClsToolWin"; false when no tool window is key.
    bool CloseKeyToolWindow();
    // The search field and the player's buttons.
    bool SearchBarKey(LKey key) override;
    void ReleasePlayerButton(int32_t id) override;

    using MacroKey = LKRMacroKeys;
    using MacroKeysManager = KRMacroKeysManager;
    MacroKeysManager macroKeys;
    LAppSearchBar* searchBar = nullptr;
    LSoundTime selectionAnchor = 0;
    uint64_t keyMonitor = 0;
    std::unique_ptr<LKeyHandler> keyHandler;

private:
    // The transcript editor's window has the keyboard: its page and buttons take
    // their keys (Delete, Undo, Redo, Escape, Tab) before the file's shortcuts.
    bool TranscriptEditorKey(LKey key);

    LDocumentHostMainWindow& window_;
    MainDialogKeysHost& host_;
    MainDialogTransportCalls& transport_;
    MainDialogCreationFacet& creation_;
    MainDialogFrameFacet& frame_;
    MainDialogEventsFacet& events_;
    MainDialogWindowTabsFacet& windowTabs_;
    MainDialogPlayFacet& play_;
    const MainDialogKeyTargetSet windowTargets_;
    MainDialogKeyTargetSet targets_;
    MainDialogKeyWindowTargets* keyWindow_ = this;
    MainDialogFadeKeyTargets& fadeTargets_;
    MainDialogFadeKeyTargets* fades_;
    // The transcript editor a key may go to.
    MainDialogToolEventsFacet& toolEvents_;
};
